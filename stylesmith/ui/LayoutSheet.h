// The page layout sheet: a page setup edited on a work copy that the
// style holds under the name "TEMP1234" while the sheet is open; OK gives
// the edited item the work copy's values, Cancel drops the copy.
#pragma once

#include <string>

#include <QWidget>

#include "ItemControls.h"
#include "PropertySheet.h"
#include "ValueEdits.h"

class CCompListParam;
class CGlobalParams;
class CInline;
class CPageSetup;
class CStyleItem;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;

// Field codes of the margins page: which dimension changed, and which one
// each direction calculates.
enum MarginField { kTopMargin = 0, kBottomMargin = 1, kLeftMargin = 2, kRightMargin = 3, kTypeHeight = 4, kTypeWidth = 5, kNoField = 6 };

class CMarginPage : public QWidget {
public:
    explicit CMarginPage(QWidget* parent = nullptr);

    void SetItem(CPageSetup* workCopy) { item_ = workCopy; }
    void SetGlobalParameters(CGlobalParams* global) { global_ = global; }
    void OnInitDialog();
    bool IsInitialized() const { return initialized_; }
    bool SaveItem();
    bool Recalculate(int changed, bool reportErrors);
    void ShowValues(int skip);
    void UpdateAutoFields();

    DimEdit* Edit(int code) { return &edits_[code]; }
    QLabel* Label(int code) { return labels_[code]; }
    QRadioButton* VerticalChoice(int index) { return vertical_[index]; }
    QRadioButton* HorizontalChoice(int index) { return horizontal_[index]; }
    QRadioButton* EvenChoice(int index) { return even_[index]; }
    QLabel* TrimHeightText() const { return trimHeight_; }
    QLabel* TrimWidthText() const { return trimWidth_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void TakeChoices();
    void ShowChoices();
    void ChooseAuto(bool verticalGroup, int index);

    CPageSetup* item_ = nullptr;
    CGlobalParams* global_ = nullptr;
    bool initialized_ = false;
    bool busy_ = false;
    int verticalIndex_ = -1, horizontalIndex_ = -1, evenChoice_ = 0;
    int verticalCode_ = kNoField, horizontalCode_ = kNoField;
    DimEdit edits_[6];
    QLabel* labels_[6] = {};
    QRadioButton* vertical_[3] = {};
    QRadioButton* horizontal_[3] = {};
    QRadioButton* even_[2] = {};
    QLabel* trimHeight_ = nullptr;
    QLabel* trimWidth_ = nullptr;
};

// Two-column text and the margin column.
class CColumnPage : public QWidget {
public:
    explicit CColumnPage(QWidget* parent = nullptr);
    void SetItem(CPageSetup* workCopy) { item_ = workCopy; }
    void OnInitDialog();
    bool IsInitialized() const { return initialized_; }
    // Throws LogicError (reported) when a dimension does not read.
    bool SaveItem();

    QCheckBox* twoColumn = nullptr;
    QCheckBox* marginColumn = nullptr;
    QCheckBox* reverse = nullptr;
    DimEdit columnSep;
    DimEdit marginParWidth;
    DimEdit marginParSep;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyEnabling();
    CPageSetup* item_ = nullptr;
    bool initialized_ = false;
    QLabel* columnSepLabel_ = nullptr;
    QLabel* widthLabel_ = nullptr;
    QLabel* sepLabel_ = nullptr;
};

// What is printed at the twelve places of the running heads and feet. A
// place names an inline element, whose components, font and colour the
// page edits in place; a place that names no inline element of the style
// has its own components edited instead (font and colour then disabled).
class CHeaders : public QWidget {
public:
    explicit CHeaders(QWidget* parent = nullptr);
    void SetItem(CPageSetup* workCopy) { item_ = workCopy; }
    void OnInitDialog();
    bool IsInitialized() const { return initialized_; }
    // Throws LogicError (reported) when the components do not read.
    bool SaveItem();
    void SelectElement(const std::string& name);
    void StoreElement();
    // A place button (0..11 in the order of PlaceParameter) and a built-in
    // choice (0..5: Title, Author, Page No., Empty, Pri. Div., Sec. Div.).
    void OnPlace(int place);
    void OnBuiltIn(int choice);
    CCompListParam* PlaceParameter(int place);

    QPushButton* placeButtons[12] = {};
    QPushButton* builtInButtons[6] = {};
    CCompEdit components;
    CFontControl font;
    QLabel* fontText = nullptr;
    CColorControl colour;
    QWidget* swatch = nullptr;
    QGroupBox* details = nullptr;
    const std::string& PlaceName() const { return placeName_; }
    CInline* Element() const { return element_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    CPageSetup* item_ = nullptr;
    bool initialized_ = false;
    int place_ = 0;
    std::string placeName_;
    std::string elementName_;
    CInline* element_ = nullptr;
};

// The five vertical dimensions of the type area; one of them is
// calculated so that they add up to the type area height.
class CHeadFootDimPg : public QWidget {
public:
    explicit CHeadFootDimPg(QWidget* parent = nullptr);
    void SetItem(CPageSetup* workCopy) { item_ = workCopy; }
    void SetGlobalParameters(CGlobalParams* global) { global_ = global; }
    void OnInitDialog();
    bool IsInitialized() const { return initialized_; }
    bool SaveItem();
    // typing: the field the user is typing in, left as typed (-1: none).
    bool Recalculate(bool reportErrors, int typing = -1);
    void ShowValues(int skip = -1);
    void UpdateAutoFields();
    void ChooseAuto(int index);

    // In the order of AutoHead: head height, space after head, text
    // height, foot height, space after foot.
    DimEdit edits[5];
    QLabel* labels[5] = {};
    QRadioButton* autoChoice[5] = {};
    QLabel* typeHeight = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnValueChanged(int typing);
    CPageSetup* item_ = nullptr;
    CGlobalParams* global_ = nullptr;
    bool initialized_ = false;
    bool busy_ = false;
    int autoIndex_ = -1;
};

class CFNotePage : public QWidget {
public:
    explicit CFNotePage(QWidget* parent = nullptr);
    void SetItem(CPageSetup* workCopy) { item_ = workCopy; }
    void OnInitDialog();
    bool IsInitialized() const { return initialized_; }
    // False (after the warning) when a text does not read.
    bool SaveItem();

    CParControl paragraph;
    CFontControl font;
    DimEdit separation;
    DimEdit markSkip;
    DimEdit ruleLength;
    DimEdit ruleWidth;
    QComboBox* symbol = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CPageSetup* item_ = nullptr;
    bool initialized_ = false;
};

class CMarNotePage : public QWidget {
public:
    explicit CMarNotePage(QWidget* parent = nullptr);
    void SetItem(CPageSetup* workCopy) { item_ = workCopy; }
    void OnInitDialog();
    bool IsInitialized() const { return initialized_; }
    // Throws LogicError (reported) when the spacing does not read.
    bool SaveItem();

    CParControl paragraph;
    QLabel* paragraphText = nullptr;
    CFontControl font;
    QLabel* fontText = nullptr;
    DimEdit push;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CPageSetup* item_ = nullptr;
    bool initialized_ = false;
};

class CLayoutSheet : public CPropertySheet {
public:
    CLayoutSheet(const std::string& caption, CPageSetup* item, CStyleItem* global, QWidget* parent, int firstPage, int unused);
    ~CLayoutSheet() override;

    bool OnOK() override;
    void OnHelp() override;
    bool SaveAll();
    CPageSetup* WorkCopy() const { return work_; }

    CMarginPage margins;
    CColumnPage columns;
    CHeaders headers;
    CHeadFootDimPg headFoot;
    CFNotePage footnotes;
    CMarNotePage marginNotes;

private:
    CPageSetup* item_;
    CPageSetup* work_ = nullptr;
};
