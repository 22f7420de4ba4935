/*
 * Edits a table's alignment, lines and column width on the three pages of one property sheet. The
 * pages read their starting values from the numbered slots of a shared opening request and note
 * what the user touches. On OK a page copies the opening request through ChangeRequest, fills in
 * its own slots and passes the result to the send callback, so one OK can send several requests,
 * none built on another page's answer. The alignment page also serves matrices. The lines page is
 * the intricate one: its ticks belong to the selected style and must be stored before that style
 * changes.
 */
#include "TableSheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>

#include "DialogHelpers.h"
#include "DateStamp.h"
#include "SpinEdit.h"
#include "UnitCombos.h"
#include "grid/GridCell.h"
#include "grid/GridNode.h"
#include "settings/IniDbase.h"
#include "DialogIds.h"
#include "RequestCodes.h"

namespace {

// The answers' object: a table, or a matrix when the alignment page serves
// a matrix's dialog (the opening's slot 7 is 0 then).
constexpr std::int32_t kTableObject = 18;
constexpr std::int32_t kMatrixObject = 2;
// Modes of the change request.
constexpr std::int32_t kModeAlign = 2;
constexpr std::int32_t kModeLines = 3;
constexpr std::int32_t kModeWidth = 6;
// Lengths are held in sixteenths of a big point in the requests and in
// twips in the page: twips = value * 20 / 16.
constexpr int kLengthFactor = 16;
constexpr int kMaxWidthTwips = 11520;  // 8 inches
constexpr int kReadHive = 6;
constexpr int kWriteHive = 2;

// Button ids in the group are offsets from firstId, so checkedId() gives 0 to count - 1, or -1
// when nothing is checked. A radio missing from the template is left out, and button(i) is then
// null; the pages that call button(i) need the radio to be there. The page owns the group.
QButtonGroup* GroupRadios(QWidget* page, unsigned firstId, int count)
{
    // The template's radios are siblings; each group is exclusive on its own.
    auto* group = new QButtonGroup(page);
    for (int i = 0; i < count; ++i)
        if (auto* radio = dlgitem::Item<QRadioButton>(page, firstId + static_cast<unsigned>(i))) group->addButton(radio, i);
    return group;
}

void SetEnabled(QWidget* page, std::initializer_list<unsigned> ids, bool on)
{
    for (unsigned id : ids)
        if (QWidget* w = afx::GetDlgItem(page, id)) w->setEnabled(on);
}

// Whether the slot held an integer is not reported: the fallback is what remains when GetInteger
// writes nothing. Choose one that cannot be mistaken for a real answer where that matters.
std::int32_t IntegerOf(const EngineRequest& request, int slot, std::int32_t fallback)
{
    std::int32_t value = fallback;
    request.GetInteger(slot, value);
    return value;
}

// The cast is unchecked, so T must be the type the slot was filled with: CellRange for slot 2,
// RuleCounts for slot 4. The result still belongs to the request, and is null when the slot has no
// pointer.
template <class T> const T* PointerOf(const EngineRequest& request, int slot)
{
    void* pointer = nullptr;
    return request.GetPointer(slot, pointer) ? static_cast<const T*>(pointer) : nullptr;
}

// The answer every page starts from: the opening request with its own
// copies of the selection and the current lines.
EngineRequest ChangeRequest(const EngineRequest& opening, std::int32_t object, std::int32_t mode)
{
    EngineRequest request(opening);
    request.SetCode(req::ReqModifyObject);
    if (const auto* range = PointerOf<CellRange>(opening, 2)) request.SetOwnedPointer(2, std::make_unique<CellRange>(*range));
    if (const auto* lines = PointerOf<RuleCounts>(opening, 4)) request.SetOwnedPointer(4, std::make_unique<RuleCounts>(*lines));
    // The opening's slot 0 moves to slot 1, since slot 0 now names the object. Slot 7 is replaced
    // too, so a page that needs the opening's matrix mark or column count must read it from the
    // opening and not from this copy.
    request.SetInteger(1, IntegerOf(opening, 0, 0));
    request.SetPair(0, IdPair(object, 1));
    request.SetInteger(7, mode);
    return request;
}

}  // namespace

// ---- Alignment page ---------------------------------------------------------------------

CTableAlignPg::CTableAlignPg(EngineRequest& opening, TableRequestSender send)
    : CLWZPropertyPage(dialogid::kTableAlignPg, 0), opening_(opening), send_(std::move(send))
{
    columns_ = GroupRadios(this, kFirstColumn, 3);
    baselines_ = GroupRadios(this, kFirstBaseline, 3);
    // idClicked comes from the user's clicks and not from setChecked, so the preselection in
    // OnInitDialog does not count as a change. Clicking the radio that is already checked does.
    connect(columns_, &QButtonGroup::idClicked, this, [this] { columnChanged_ = true; });
    connect(baselines_, &QButtonGroup::idClicked, this, [this] { baselineChanged_ = true; });
}

void CTableAlignPg::OnInitDialog()
{
    // Both choices share one integer, the column in the high half and the baseline in the low
    // half, each counted from 1. 0x00030001 checks the third column radio and the first baseline
    // radio; a half outside 1 to 3 checks nothing.
    const std::int32_t alignments = IntegerOf(opening_, 3, 0);
    const int baseline = alignments & 0xFFFF, column = (alignments >> 16) & 0xFFFF;
    if (baseline >= 1 && baseline <= 3) baselines_->button(baseline - 1)->setChecked(true);
    if (column >= 1 && column <= 3) {
        columns_->button(column - 1)->setChecked(true);
        columns_->button(column - 1)->setFocus();
    }
    // Only the whole table has a place against the baseline.
    if ((IntegerOf(opening_, 0, 0) & 6) != 6)
        for (unsigned id : {kBaselineGroup, kFirstBaseline, kFirstBaseline + 1, kFirstBaseline + 2})
            if (QWidget* w = afx::GetDlgItem(this, id)) w->hide();
}

void CTableAlignPg::OnOK()
{
    if (!IsOpened()) return;
    // With no integer in slot 7 the fallback 1 makes the object a table.
    const bool matrix = IntegerOf(opening_, 7, 1) == 0;
    EngineRequest request = ChangeRequest(opening_, matrix ? kMatrixObject : kTableObject, kModeAlign);
    request.ClearSlot(10);
    // A group the user did not click sends 0, even if it shows a preselected radio. Clicking only
    // the third column radio gives 3 << 16, or 0x30000, with the baseline half left at 0.
    const int column = columnChanged_ && columns_->checkedId() >= 0 ? columns_->checkedId() + 1 : 0;
    const int baseline = baselineChanged_ && baselines_->checkedId() >= 0 ? baselines_->checkedId() + 1 : 0;
    // Nothing chosen: nothing to send (the table would take it as a change
    // and the document would count as modified with nothing to undo).
    if (column == 0 && baseline == 0) return;
    request.SetInteger(8, (column << 16) | baseline);
    if (send_) send_(request);
}

// ---- Lines page -------------------------------------------------------------------------

class TableLinesPreview : public QWidget {
public:
    TableLinesPreview(CTableLinesPg& page, QWidget* parent) : QWidget(parent), page_(page) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const int w = width(), h = height();
        painter.fillRect(rect().adjusted(2, 2, -2, -2), Qt::white);
        painter.setPen(QPen(QColor(128, 128, 128), 1));
        painter.drawLine(0, h / 4, w, h / 4);
        painter.drawLine(0, 3 * h / 4, w, 3 * h / 4);
        painter.drawLine(w / 4, 0, w / 4, h);
        painter.drawLine(3 * w / 4, 0, 3 * w / 4, h);
        painter.setPen(QPen(Qt::black, 2));
        const int x0 = w / 4, x1 = 3 * w / 4, y0 = h / 4, y1 = 3 * h / 4;
        for (int side = 0; side < 4; ++side) {
            // The style number is used as a count of strokes, each 3 pixels further into the cell.
            // In a preview 80 pixels wide, style 2 draws the left side at x = 20 and 23 and the
            // right side at x = 60 and 57.
            const int style = page_.PreviewStyle(side);
            for (int line = 0; line < style; ++line) {
                const int in = line * 3;
                switch (side) {
                case 0: painter.drawLine(x0 + in, y0, x0 + in, y1); break;
                case 1: painter.drawLine(x0, y0 + in, x1, y0 + in); break;
                case 2: painter.drawLine(x1 - in, y0, x1 - in, y1); break;
                default: painter.drawLine(x0, y1 - in, x1, y1 - in); break;
                }
            }
        }
    }

private:
    CTableLinesPg& page_;
};

CTableLinesPg::CTableLinesPg(EngineRequest& opening, TableRequestSender send)
    : CLWZPropertyPage(dialogid::kTableLinesPg, 0), opening_(opening), send_(std::move(send))
{
    styles_ = GroupRadios(this, kFirstStyle, 3);
    connect(styles_, &QButtonGroup::idClicked, this, [this](int id) { OnStyle(id); });
    // The box ids must be consecutive, from kAllSides through the four sides to kInner, because
    // boxes_ is indexed by id - kAllSides throughout the page.
    for (unsigned id = kAllSides; id <= kInner; ++id) {
        auto* box = dlgitem::Item<QCheckBox>(this, id);
        if (!box) continue;
        // The page sets every box itself after a click.
        box->setTristate(true);
        // boxes_ holds the real state, and the handlers write it back over whatever Qt's own
        // three-state cycle has just shown. Listening to clicked keeps that write-back from
        // calling the handlers again.
        connect(box, &QCheckBox::clicked, this, [this, id] {
            if (id == kAllSides) OnAllSides();
            else if (id == kInner) OnInnerLines();
            else OnSide(id);
        });
    }
    // The preview takes the place the template keeps for it.
    if (QWidget* place = afx::GetDlgItem(this, kPreview)) {
        preview_ = new TableLinesPreview(*this, this);
        preview_->setGeometry(place->geometry());
        preview_->setAccessibleName(QStringLiteral("Preview"));
        delete place;
        preview_->setObjectName(QString::number(kPreview));
    }
}

// Gives the index used by current_, fresh_ and the preview: left, top, right, bottom. An id that
// is not one of the first three falls through to bottom, so pass only side boxes.
int CTableLinesPg::SideOfBox(unsigned id)
{
    switch (id) {
    case kLeft: return 0;
    case kTop: return 1;
    case kRight: return 2;
    default: return 3;
    }
}

// These bits do not follow the side indexes: right is 2 and top is 4, while their indexes are 2
// and 1. OnOK translates between the two orders.
int CTableLinesPg::TouchedBitOfBox(unsigned id)
{
    switch (id) {
    case kLeft: return 1;
    case kRight: return 2;
    case kTop: return 4;
    default: return 8;
    }
}

void CTableLinesPg::OnInitDialog()
{
    if (const auto* lines = PointerOf<RuleCounts>(opening_, 4)) {
        current_[0] = lines->left;
        current_[1] = lines->top;
        current_[2] = lines->right;
        current_[3] = lines->bottom;
    }
    for (auto& value : fresh_) value = kUnchanged;
    const auto* range = PointerOf<CellRange>(opening_, 2);
    // The selection covers whole rows when it starts at column 0 and its endColumn equals the low
    // half of slot 1: with 5 there, a range from 0 to 5 does. Without a range the answer is false,
    // which restricts the double line.
    wholeRows_ = range && range->firstColumn == 0 && range->endColumn == (IntegerOf(opening_, 1, 0) & 0xFFFF);
    style_ = 0;
    styles_->button(0)->setChecked(true);
    SetBoxesFor(0);
    pending_ = false;
    touched_ = 0;
    inner_ = -1;
}

// Rebuilds the ticks for one style: checked means the style was given in this dialog, mixed that
// the table already has it, cleared neither. If all four sides have it, the all-sides box stands
// for them and their own boxes are cleared. With current_ {1, 1, 0, 1} and nothing new, style 1
// shows left, top and bottom mixed and right cleared.
void CTableLinesPg::SetBoxesFor(int style)
{
    const auto has = [&](int i) { return fresh_[i] == style || (fresh_[i] == kUnchanged && current_[i] == style); };
    bool all = true, anyUnchanged = false;
    for (int i = 0; i < 4; ++i) {
        all = all && has(i);
        anyUnchanged = anyUnchanged || fresh_[i] == kUnchanged;
    }
    if (all) {
        boxes_[0] = anyUnchanged ? kMixed : kChecked;
        for (unsigned id = kLeft; id <= kBottom; ++id) boxes_[id - kAllSides] = kCleared;
    } else {
        boxes_[0] = kCleared;
        for (unsigned id = kLeft; id <= kBottom; ++id) {
            const int side = SideOfBox(id);
            boxes_[id - kAllSides] = fresh_[side] == style                                   ? kChecked
                                     : fresh_[side] == kUnchanged && current_[side] == style ? kMixed
                                                                                             : kCleared;
        }
    }
    boxes_[kInner - kAllSides] = kCleared;
    // A double line across part of the rows cannot be drawn above, below
    // or between them.
    SetEnabled(this, {kAllSides, kTop, kBottom, kInner}, !(style == 2 && !wholeRows_));
    ShowBoxes();
}

// Stores the ticks as new values for the given style, which must be the one they were made under.
// A mixed box changes nothing.
void CTableLinesPg::ApplyBoxes(int style)
{
    const int all = boxes_[0];
    if (all == kChecked) {
        for (auto& value : fresh_) value = static_cast<std::uint16_t>(style);
    } else if (all == kCleared) {
        for (unsigned id = kLeft; id <= kBottom; ++id) {
            const int side = SideOfBox(id);
            const int box = boxes_[id - kAllSides];
            // Unticking removes a line only from a side with no new value yet or with this very
            // style; a side given another style earlier keeps it. Sides that were never clicked
            // can also become 0 here, and only the touched_ mask in OnOK keeps those zeros out of
            // the request.
            if (box == kChecked) fresh_[side] = static_cast<std::uint16_t>(style);
            else if (box == kCleared && style != 0 && (fresh_[side] == kUnchanged || fresh_[side] == style)) fresh_[side] = 0;
        }
    }
    // 0 is a real choice for the inner lines (remove them), so -1 stands for no choice.
    if (boxes_[kInner - kAllSides] == kChecked) inner_ = style;
    else if (inner_ == style) inner_ = -1;
}

void CTableLinesPg::ShowBoxes()
{
    for (unsigned id = kAllSides; id <= kInner; ++id)
        if (auto* box = dlgitem::Item<QCheckBox>(this, id)) {
            const int state = boxes_[id - kAllSides];
            box->setCheckState(state == kChecked ? Qt::Checked : state == kMixed ? Qt::PartiallyChecked : Qt::Unchecked);
        }
    if (preview_) preview_->update();
}

void CTableLinesPg::OnStyle(int style)
{
    // The pending ticks belong to the old style and must be stored before style_ and the boxes
    // change. With left ticked under style 1, a click on style 2 first sets fresh_[0] to 1 and
    // then rebuilds the boxes for 2.
    if (pending_) ApplyBoxes(style_);
    if (style != style_) {
        SetBoxesFor(style);
        style_ = style;
    }
    pending_ = false;
    ShowBoxes();
}

void CTableLinesPg::OnAllSides()
{
    pending_ = true;
    // A mixed box becomes checked first; the next click clears it. Cleared this way under style 1
    // or 2, with all four sides marked as touched, it takes lines of that style off every side.
    if (boxes_[0] != kChecked) {
        boxes_[0] = kChecked;
        for (unsigned id = kLeft; id <= kBottom; ++id) boxes_[id - kAllSides] = kCleared;
    } else {
        boxes_[0] = kCleared;
    }
    touched_ = 15;
    ShowBoxes();
}

void CTableLinesPg::OnSide(unsigned id)
{
    int& clicked = boxes_[id - kAllSides];
    // While the all-sides box is checked or mixed, the four side boxes are cleared, so ticking the
    // other three leaves the clicked one as the only side without a tick.
    if (boxes_[0] != kCleared) {
        // The clicked side is taken out of the all-sides choice.
        for (unsigned other = kLeft; other <= kBottom; ++other)
            if (other != id) boxes_[other - kAllSides] = kChecked;
        boxes_[0] = kCleared;
    } else {
        clicked = clicked == kChecked ? kCleared : kChecked;
        // Four ticks are folded back into the all-sides box: with left, top and right ticked, a
        // click on bottom checks that box and clears the four. A mixed side does not count as
        // ticked.
        bool four = true;
        for (unsigned other = kLeft; other <= kBottom; ++other) four = four && boxes_[other - kAllSides] == kChecked;
        if (four) {
            boxes_[0] = kChecked;
            for (unsigned other = kLeft; other <= kBottom; ++other) boxes_[other - kAllSides] = kCleared;
        }
    }
    pending_ = true;
    // The bits add up across style changes and are reset only when the page is initialised.
    touched_ |= TouchedBitOfBox(id);
    ShowBoxes();
}

void CTableLinesPg::OnInnerLines()
{
    int& box = boxes_[kInner - kAllSides];
    // The inner lines have no bit in touched_; their choice travels through inner_ alone.
    box = box == kChecked ? kCleared : kChecked;
    pending_ = true;
    ShowBoxes();
}

int CTableLinesPg::PreviewStyle(int side) const
{
    int sideBox = kCleared;
    for (unsigned id = kLeft; id <= kBottom; ++id)
        if (SideOfBox(id) == side) sideBox = boxes_[id - kAllSides];
    int style = 0;
    if (boxes_[0] != kCleared || boxes_[kInner - kAllSides] != kCleared || sideBox == kChecked) {
        style = style_;
    } else {
        // A value stored earlier in this dialog goes before the table's own line.
        style = fresh_[side] != kUnchanged ? fresh_[side] : current_[side];
        // An unticked side loses the chosen style.
        if (style == style_) style = 0;
    }
    // The marker can still come from current_ and must not reach the preview, which would draw
    // that many strokes.
    return style == kUnchanged ? 0 : style;
}

void CTableLinesPg::OnOK()
{
    if (!IsOpened()) return;
    EngineRequest request = ChangeRequest(opening_, kTableObject, kModeLines);
    // Ticks made since the last style click are still only in boxes_, so they have to be stored
    // before fresh_ is read.
    if (pending_) ApplyBoxes(style_);
    static constexpr int kTouchedBits[4] = {1, 4, 2, 8};  // left, top, right, bottom
    RuleCounts fresh;
    std::uint16_t* values[4] = {&fresh.left, &fresh.top, &fresh.right, &fresh.bottom};
    // With only top ticked under style 1 on a table without lines, fresh_ is {0, 1, 0, 0} and
    // touched_ is 4, so top is sent as 1 and the other sides as kUnchanged.
    for (int i = 0; i < 4; ++i) *values[i] = (touched_ & kTouchedBits[i]) ? fresh_[i] : kUnchanged;
    request.SetOwnedPointer(8, std::make_unique<RuleCounts>(fresh));
    // Slot 9 tells whether slot 10 carries an inner style, since a 0 there is a choice as well.
    request.SetInteger(9, inner_ != -1 ? 1 : 0);
    if (inner_ != -1) request.SetInteger(10, inner_);
    else request.ClearSlot(10);
    if (send_) send_(request);
}

// ---- Width page -------------------------------------------------------------------------

CTableColWidthPg::CTableColWidthPg(EngineRequest& opening, TableRequestSender send)
    : CLWZPropertyPage(dialogid::kTableColWidthPg, 0), opening_(opening), send_(std::move(send))
{
    // The template's plain edit and list give their places to the spin
    // edit and the unit list.
    width_ = new CSpinEdit(this);
    width_->CreateSpinButton(kWidthEdit, this, kArrows);
    // The comparison with width_ keeps the new spin edit from being deleted if the lookup finds it
    // under this id.
    if (QWidget* place = afx::GetDlgItem(this, kWidthEdit); place && place != width_) {
        width_->Holder()->setGeometry(place->geometry());
        delete place;
    }
    width_->setObjectName(QString::number(kWidthEdit));
    units_ = new CLabelCombo(this);
    if (QWidget* place = afx::GetDlgItem(this, kUnitCombo)) {
        units_->setGeometry(place->geometry());
        delete place;
    }
    units_->setObjectName(QString::number(kUnitCombo));
    if (auto* label = dlgitem::Item<QLabel>(this, kWidthLabel)) label->setBuddy(width_);
    if (auto* label = dlgitem::Item<QLabel>(this, 6013)) label->setBuddy(units_);
    places_ = GroupRadios(this, kFirstPlace, 3);
    connect(places_, &QButtonGroup::idClicked, this, [this] { changed_ = true; });
    if (auto* box = dlgitem::Item<QCheckBox>(this, kNoWidth))
        connect(box, &QCheckBox::clicked, this, [this](bool on) {
            EnableWidth(!on);
            changed_ = true;
        });
    connect(units_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        const int unit = units_->GetUnit();
        if (unit == 0) return;
        // The typed text is taken in before the unit changes, so that it is read in the unit it
        // was typed in. A change of unit alone does not set changed_.
        width_->ParseText();
        unit_ = unit;
        width_->ApplyUnit(unit_, -1, 0);
    });
    connect(width_, &QLineEdit::textEdited, this, [this] {
        width_->ParseText();
        changed_ = true;
    });
}

// The kNoWidth box is not among these controls, so the user can still untick it and bring the
// width back.
void CTableColWidthPg::EnableWidth(bool on)
{
    SetEnabled(this, {6148, kFirstPlace, kFirstPlace + 1, kFirstPlace + 2, 6013, kWidthLabel}, on);
    width_->setEnabled(on);
    width_->Holder()->setEnabled(on);
    units_->setEnabled(on);
}

void CTableColWidthPg::OnInitDialog()
{
    std::int32_t width = 0;
    // An integer in slot 6 means the column has a fixed width; without one the page opens with the
    // kNoWidth box checked.
    const bool fixed = opening_.GetInteger(6, width);
    // 1152 sixteenths, which is 72 big points, become 1440 twips. A negative width counts as 0,
    // and SetRange below caps the result at 11520.
    const int twips = MulDivRound(std::max(width, 0), 20, kLengthFactor);
    int unit = 1;
    if (IniDbase* settings = CLWZPropertySheet::Settings()) settings->GetInt(kUnitSection, kUnitKey, unit, kReadHive);
    if (unit < 1 || unit > 4) unit = 1;
    unit_ = unit;
    units_->FillAndSelectUnit(unit_);
    width_->SetRange(0, kMaxWidthTwips, std::min(twips, kMaxWidthTwips), false, MeasureFlags::kPoint, unit_);
    width_->ApplyUnit(unit_, -1, 0);
    const std::int32_t place = IntegerOf(opening_, 5, 1);
    places_->button(place >= 1 && place <= 3 ? place - 1 : 0)->setChecked(true);
    dlgitem::Check(this, kNoWidth, !fixed);
    EnableWidth(fixed);
    changed_ = false;
}

bool CTableColWidthPg::OnKillActive()
{
    // The width field is disabled in this case, so its contents must not hold the user on the
    // page.
    if (dlgitem::Checked(this, kNoWidth)) return true;
    if (!width_->FormatValueWithUnit(widthText_, -1)) {
        width_->ReportOutOfRange(this, kWidthLabel);
        return false;
    }
    return true;
}

void CTableColWidthPg::OnOK()
{
    // Written before the early return so that the chosen unit is remembered even when the width
    // was not changed.
    if (IniDbase* settings = CLWZPropertySheet::Settings()) settings->WriteInt(kUnitSection, kUnitKey, unit_, kWriteHive);
    if (!IsOpened() || !changed_) return;
    EngineRequest request = ChangeRequest(opening_, kTableObject, kModeWidth);
    if (dlgitem::Checked(this, kNoWidth)) {
        // No fixed width is expressed by the absence of both slots, matching how OnInitDialog
        // reads slot 6.
        request.ClearSlot(6);
        request.ClearSlot(8);
    } else {
        // The letters are the LaTeX paragraph column types in the order of the place radios. The
        // second radio with the text 2cm gives m{2cm}; with no radio checked, the first letter is
        // used.
        static constexpr char kLetters[3] = {'p', 'm', 'b'};
        const int place = std::max(places_->checkedId(), 0);
        int twips = 0;
        width_->GetValueIn(&twips, 0);
        // The text is formatted anew because the unit or the width may have changed since
        // OnKillActive last filled widthText_.
        width_->FormatValueWithUnit(widthText_, -1);
        const std::string column = std::string(1, kLetters[place]) + "{" + widthText_ + "}";
        request.SetTextString(8, TextString(column.c_str()));
        // This reverses the conversion in OnInitDialog: 1440 twips go back to 1152 sixteenths.
        request.SetInteger(6, MulDivRound(twips, kLengthFactor, 20));
    }
    if (send_) send_(request);
}

// ---- Sheet ------------------------------------------------------------------------------

CRevTable::CRevTable(EngineRequest& opening, QWidget* owner, TableRequestSender send) : CLWZPropertySheet(kCaption, owner, 0)
{
    // The three pages get the same opening request and a copy each of the send callback.
    align_ = new CTableAlignPg(opening, send);
    lines_ = new CTableLinesPg(opening, send);
    width_ = new CTableColWidthPg(opening, send);
    AddPage(align_);
    AddPage(lines_);
    AddPage(width_);
    SetPageMemory(kPageSection, kPageKey);
}
