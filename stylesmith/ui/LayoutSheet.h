// The page layout sheet: a page setup edited on a work copy that the
// style holds under the name "TEMP1234" while the sheet is open; OK gives
// the edited item the work copy's values, Cancel drops the copy.
#pragma once

#include <string>

#include <QWidget>

#include "PropertySheet.h"
#include "ValueEdits.h"

class CGlobalParams;
class CPageSetup;
class CStyleItem;
class QCheckBox;
class QLabel;
class QRadioButton;

// Field codes of the margins page: which dimension changed, and which one
// each direction calculates.
enum MarginField { kTopMargin = 0, kBottomMargin = 1, kLeftMargin = 2, kRightMargin = 3, kTypeHeight = 4,
                   kTypeWidth = 5, kNoField = 6 };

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

class CLayoutSheet : public CPropertySheet {
public:
    CLayoutSheet(const std::string& caption, CPageSetup* item, CStyleItem* global, QWidget* parent, int firstPage,
                 int unused);
    ~CLayoutSheet() override;

    bool OnOK() override;
    void OnHelp() override;
    bool SaveAll();
    CPageSetup* WorkCopy() const { return work_; }

    CMarginPage margins;
    CColumnPage columns;

private:
    CPageSetup* item_;
    CPageSetup* work_ = nullptr;
};
