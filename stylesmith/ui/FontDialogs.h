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
class QTreeWidget;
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

// The families of the font-scheme folder: create, modify, delete.
class CFamEdPg : public QWidget {
public:
    explicit CFamEdPg(QWidget* parent = nullptr);
    void OnInitDialog();
    void Refresh();
    void OnCreate();
    void OnModify();
    void OnDelete();
    QListWidget* families = nullptr;
};

class CCreateFamilyDlg : public QDialog {
public:
    explicit CCreateFamilyDlg(QWidget* parent = nullptr);
    int DoModal();
    QLineEdit* name = nullptr;
    QLineEdit* descriptor = nullptr;
    QListWidget* encodings = nullptr;
    std::string nameText, descriptorText, encodingText;

private:
    void OnInitDialog();
    void OnOK();
};

class CEditFamily : public QDialog {
public:
    // listText: the family list's line, descriptor " (" file name ")".
    CEditFamily(const std::string& listText, QWidget* parent = nullptr);
    int DoModal();
    FontFamily* Family() const { return family_; }
    void OnAddFont();
    void OnEditFont();
    void OnDeleteFont();
    // The font list's line, the blank last line included.
    int SelectedLine() const;
    void SelectLine(int line);
    QTreeWidget* fonts = nullptr;
    QLabel* familyText = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* editButton = nullptr;
    QPushButton* deleteButton = nullptr;

private:
    void Refill();
    void OnOK();
    std::string listText_;
    FontFamily* family_ = nullptr;
};

class CFontEntry : public QDialog {
public:
    CFontEntry(const std::string& title, FontFamily* family, bool adding, int index, QWidget* parent = nullptr);
    int DoModal();
    QComboBox* shape = nullptr;
    QComboBox* weight = nullptr;
    QComboBox* logicalSize = nullptr;
    QLineEdit* fontFile = nullptr;
    QLineEdit* scaledSize = nullptr;
    QLineEdit* leading = nullptr;

private:
    void OnInitDialog();
    void OnOK();
    std::string title_;
    FontFamily* family_;
    bool adding_;
    int index_;
};

class CFSSheet : public CPropertySheet {
public:
    CFSSheet(const std::string& caption, QWidget* parent, int firstPage);
    void OnHelp() override;
    CFSEdPg schemes;
    CFamEdPg families;
};
