// File > Page Setup: a sheet of the page layout (paper, margins, headers
// and footers) and the page numbering. The pages edit one page setup
// record; the numbering page also writes its text straight into the
// document's Counters slot, which is saved with the document.
#pragma once

#include <vector>

#include "FieldDialog.h"
#include "PageSetup.h"
#include "PropertySheet.h"

class CSpinEdit;
class DocumentProperties;
class QListWidget;

// The sheet's first page: the paper, margins, headers and footers as a
// form of labelled fields; the margins and distances are lengths shown in
// the unit chosen at the top (the choice is remembered for every
// document).
class CPageLayoutPage : public CLWZPropertyPage {
public:
    static constexpr int kUnitSection = 726, kUnitKey = 732;
    static constexpr unsigned kUnitCombo = 6136, kFirstLengthLabel = 6178, kFirstLengthEdit = 6038, kFirstLengthArrows = 6211;

    explicit CPageLayoutPage(PageSetup& setup);
    bool OnKillActive() override;
    void OnOK() override;
    // The unit of the lengths: 1 inch, 2 centimetre, 3 pica, 4 point.
    int Unit() const { return unit_; }

private:
    void ApplyUnit(int unit);
    PageSetup& setup_;
    std::vector<DialogField> fields_;
    std::vector<QWidget*> editors_;
    // The length fields' spin edits, by field index (null for the others).
    std::vector<CSpinEdit*> lengths_;
    int otherPaper_ = -1;
    int unit_ = 4;
};

// The page numbering: the style of the numbers and the first page's number.
class CCountersPage : public CLWZPropertyPage {
public:
    static constexpr unsigned kStyleList = 6064, kFirstEdit = 6038, kFirstArrows = 6211, kFirstLabel = 6178;
    static constexpr unsigned kFirstStyleString = 4592, kLastStyleString = 4598;
    static constexpr int kSlot = 42;

    CCountersPage(PageSetup& setup, DocumentProperties& properties);
    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

    // The slot's text of a style and first number: "roman,3"; a style
    // outside the five counts as arabic.
    static std::string CountersText(int style, int first);

private:
    PageSetup& setup_;
    DocumentProperties& properties_;
    QListWidget* list_ = nullptr;
    CSpinEdit* first_ = nullptr;
};

class CPageSetupSheet : public CLWZPropertySheet {
public:
    static constexpr unsigned kCaption = 4539;
    static constexpr int kPageKey = 1255;

    // setup is the record the pages edit; the numbering page writes into
    // properties on OK.
    CPageSetupSheet(QWidget* parent, PageSetup& setup, DocumentProperties& properties);
    // OK also remembers the unit of the lengths.
    void OnOK() override;

private:
    CPageLayoutPage layout_;
    CCountersPage counters_;
};
