// Choosing fonts from the style's font scheme, switching a style to
// another scheme (with substitutes for the fonts it lacks), and the scheme
// editor's page: create, modify and delete scheme files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QWidget>

#include "PropertySheet.h"

class CFontNFSS;
class FontFamily;
class FontScheme;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class StyleItemSet;

class CFontSelect : public QDialog {
public:
    CFontSelect(const std::string& title, CFontNFSS* item, QWidget* parent = nullptr);
    int DoModal() { return RunModal(*this); }

    QComboBox* familyCombo = nullptr;
    QComboBox* shapeCombo = nullptr;
    QComboBox* weightCombo = nullptr;
    QComboBox* sizeCombo = nullptr;
    std::string family, shape, weight, size;

    // The user's choices in each list, as their selection-confirmed
    // notifications.
    void OnFamilyChosen();
    void OnShapeChosen();
    void OnWeightChosen();
    void OnSizeChosen();
    void SelectCurrent();

private:
    void Refill(bool shapes, bool weights);
    void OnOK();

    CFontNFSS* item_;
    const FontFamily* offered_ = nullptr;
};

struct FontSubstitution {
    std::string family, shape, series, size;
    std::string newFamily, newShape, newSeries, newSize;
};

class FontSubstitutionList {
public:
    bool Contains(const CFontNFSS& item) const;
    void Add(const CFontNFSS& item);
    int Count() const { return static_cast<int>(records_.size()); }
    const FontSubstitution& At(int index) const { return *records_.at(static_cast<std::size_t>(index)); }
    // Asks for a substitute for each missing font, then rewrites the
    // style's font items that use one.
    void Resolve();

private:
    std::vector<std::unique_ptr<FontSubstitution>> records_;
};

// The fonts of the style that the current font scheme cannot supply.
std::unique_ptr<FontSubstitutionList> CollectMissingFonts(StyleItemSet& style);

class CFSSelect : public QDialog {
public:
    CFSSelect();
    int DoModal() { return RunModal(*this); }
    QListWidget* m_listSchemes = nullptr;
    QPushButton* okButton = nullptr;

private:
    bool OnOK();
};

class CSchemeName : public QDialog {
public:
    explicit CSchemeName(QWidget* parent = nullptr);
    QLineEdit* fileName = nullptr;
    QLineEdit* description = nullptr;
};

class CFSEditor : public QDialog {
public:
    CFSEditor(const std::string& schemeFile, QWidget* parent = nullptr);
    ~CFSEditor() override;
    QListWidget* families = nullptr;
    QLabel* fileLabel = nullptr;

private:
    void LoadSelection();
    void OnOK();
    std::string file_;
    std::unique_ptr<FontScheme> scheme_;
};

class CFSEdPg : public QWidget {
public:
    explicit CFSEdPg(QWidget* parent = nullptr);
    void OnInitDialog();
    void OnCreate();
    void OnModify();
    void OnDelete();
    QListWidget* schemes = nullptr;

private:
    void Refill(bool selectStyleScheme);
};

class CFSSheet : public CPropertySheet {
public:
    CFSSheet(const std::string& caption, QWidget* parent, int firstPage);
    void OnHelp() override;
    CFSEdPg schemes;
};
