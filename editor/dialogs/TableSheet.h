// The table properties sheet: the alignment of the selected columns and of
// the table against the baseline, the lines around and inside the
// selection, and a fixed width of the selected columns. It is opened with
// the table's properties request (ReqTableProperties) and answers with one change
// request (ReqModifyObject) for each page the author opened, handed to the sender
// the caller gives; the pages never touch the table themselves.
#pragma once

#include <cstdint>
#include <functional>

#include "EngineRequest.h"
#include "PropertySheet.h"

class CLabelCombo;
class CSpinEdit;
class QButtonGroup;
class QCheckBox;

using TableRequestSender = std::function<void(EngineRequest&)>;

// The columns' alignment (left, centred, right) and, for the whole table,
// its place against the baseline (top, middle, bottom).
class CTableAlignPg : public CLWZPropertyPage {
public:
    static constexpr unsigned kFirstColumn = 6078, kFirstBaseline = 6081, kBaselineGroup = 6147;
    CTableAlignPg(EngineRequest& opening, TableRequestSender send);
    void OnInitDialog() override;
    void OnOK() override;

private:
    EngineRequest& opening_;
    TableRequestSender send_;
    QButtonGroup* columns_ = nullptr;
    QButtonGroup* baselines_ = nullptr;
    bool columnChanged_ = false;
    bool baselineChanged_ = false;
};

// Lines on the selected cells: a style (none, single, double) is chosen
// first, then the sides that get it; a preview shows the middle cell.
class CTableLinesPg : public CLWZPropertyPage {
public:
    static constexpr unsigned kFirstStyle = 6087, kAllSides = 6104, kLeft = 6105, kRight = 6106, kTop = 6107, kBottom = 6108, kInner = 6109,
                              kPreview = 6011;
    static constexpr std::uint16_t kUnchanged = 255;
    CTableLinesPg(EngineRequest& opening, TableRequestSender send);
    void OnInitDialog() override;
    void OnOK() override;

    // What the preview draws for a side (0 left, 1 top, 2 right, 3 bottom):
    // 0 nothing, 1 a single line, 2 a double one.
    int PreviewStyle(int side) const;

private:
    friend class TableLinesPreview;
    enum BoxState { kCleared = 0, kChecked = 1, kMixed = 2 };
    void SetBoxesFor(int style);
    void ApplyBoxes(int style);
    void OnStyle(int style);
    void OnAllSides();
    void OnSide(unsigned id);
    void OnInnerLines();
    void ShowBoxes();
    static int SideOfBox(unsigned id);
    static int TouchedBitOfBox(unsigned id);

    EngineRequest& opening_;
    TableRequestSender send_;
    std::uint16_t current_[4] = {0, 0, 0, 0};
    std::uint16_t fresh_[4] = {kUnchanged, kUnchanged, kUnchanged, kUnchanged};
    bool wholeRows_ = false;
    int style_ = 0;
    bool pending_ = false;
    int touched_ = 0;
    int inner_ = -1;
    // The six boxes 6104-6109, as the page sets them.
    int boxes_[6] = {};
    QButtonGroup* styles_ = nullptr;
    QWidget* preview_ = nullptr;
};

// A fixed width of the selected columns (up to 8 inches) with the place of
// the text in their cells, or none.
class CTableColWidthPg : public CLWZPropertyPage {
public:
    static constexpr unsigned kNoWidth = 6110, kWidthEdit = 6039, kArrows = 6211, kUnitCombo = 6136, kWidthLabel = 6178, kFirstPlace = 6084;
    // The width page's unit in the settings.
    static constexpr int kUnitSection = 1086, kUnitKey = 1087;
    CTableColWidthPg(EngineRequest& opening, TableRequestSender send);
    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;
    CSpinEdit& WidthEdit() { return *width_; }
    CLabelCombo& UnitList() { return *units_; }

private:
    void EnableWidth(bool on);

    EngineRequest& opening_;
    TableRequestSender send_;
    CSpinEdit* width_ = nullptr;
    CLabelCombo* units_ = nullptr;
    QButtonGroup* places_ = nullptr;
    int unit_ = 1;
    bool changed_ = false;
    std::string widthText_;
};

class CRevTable : public CLWZPropertySheet {
public:
    static constexpr unsigned kCaption = 4229;
    static constexpr int kPageKey = 1252;
    // The opening request stays the caller's; send takes each answer.
    CRevTable(EngineRequest& opening, QWidget* owner, TableRequestSender send);
    CTableAlignPg& AlignPage() { return *align_; }
    CTableLinesPg& LinesPage() { return *lines_; }
    CTableColWidthPg& WidthPage() { return *width_; }

private:
    CTableAlignPg* align_;
    CTableLinesPg* lines_;
    CTableColWidthPg* width_;
};
