/*
 * Fills, checks and stores the tabbed properties sheet of a plot, together with the ranges and
 * animation dialogs that its pages open. The sheet takes a frame block and a plot out of an engine
 * request and hands both to five pages through one record of pointers, so the pages work on the
 * same objects. A page fills its controls in OnInitDialog, checks them in OnKillActive and stores
 * them in OnOK; the items page, the logarithmic scalings and the dialogs write to the plot earlier
 * than that. OK compares the plot's written properties with the text taken at the start, sets the
 * change bits in the frame block and sends both objects back to the view. Cancel goes back by the
 * same route with a cancelled mark in place of the change bits.
 */
#include "PlotPropertiesSheet.h"

#include "RequestCodes.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "AppAlerts.h"
#include "AppResources.h"
#include "ColourCombo.h"
#include "ColourTable.h"
#include "ComputeSettings.h"
#include "EngineManager.h"
#include "EnginePlotFrame.h"
#include "EngineRequest.h"
#include "DialogHelpers.h"
#include "FrameCaption.h"
#include "FrameNode.h"
#include "FrameProperties.h"
#include "ListNode.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "PlotAttributes.h"
#include "PlotLights.h"
#include "PlotObject.h"
#include "PlotRangeDialog.h"
#include "PlotTextDialogs.h"
#include "RequestRouting.h"
#include "ResIdTable.h"
#include "SpinEdit.h"
#include "TextConvert.h"
#include "text/ObjectText.h"
#include "ViewDialogs.h"
#include "AlertIds.h"
#include "DialogIds.h"

namespace {
// What the plot pages report in the frame's block: an attribute of the
// plot changed.
constexpr std::uint16_t kPlotChanged = FrameProperties::kPictureChanged;

using dlgitem::Check;
using dlgitem::Checked;
using dlgitem::Item;

// Visibility and enabling go together here, so showing a control also enables it. Callers that
// want a shown control disabled must do that after this call, as the items page does when no
// engine runs. Ids the page does not have are skipped.
void ShowControls(QWidget* page, std::initializer_list<unsigned> ids, bool on)
{
    for (unsigned id : ids)
        if (QWidget* w = afx::GetDlgItem(page, id)) {
            w->setVisible(on);
            w->setEnabled(on);
        }
}

// Line edits are read trimmed, labels as they stand. A control that is missing or of another class
// reads as empty, so a caller cannot tell it from an empty field.
std::string Text(QWidget* page, unsigned id)
{
    QWidget* w = afx::GetDlgItem(page, id);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().trimmed().toStdString();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
    return {};
}

void SetText(QWidget* page, unsigned id, const std::string& text)
{
    if (auto* edit = Item<QLineEdit>(page, id)) edit->setText(QString::fromStdString(text));
}

// Names the refused field by the text of its label, then selects what was typed so that the next
// keystroke replaces it. It only reports: the caller must still return false to keep the page
// open.
void Refuse(QWidget* page, unsigned labelId, unsigned field)
{
    ShowAlert(AlertWarning, alertid::kBadValue, Text(page, labelId).c_str());
    if (auto* edit = Item<QLineEdit>(page, field)) {
        edit->selectAll();
        edit->setFocus();
    }
}

// The test for empty text comes first, so an empty field is refused without asking IsNumberText.
bool IsNumber(const std::string& text) { return !text.empty() && IsNumberText(text.c_str()); }

// A combo box of a keyword list's values: the words shown are in the next
// list, each entry carries its value.
void FillWords(QWidget* page, unsigned id, unsigned keywords)
{
    auto* combo = Item<QComboBox>(page, id);
    if (!combo) return;
    combo->setEditable(false);
    combo->clear();
    // Values without a word are skipped, so an entry's position need not equal its value. Code
    // that reads the combo must therefore use the item data and not the index.
    for (int value = 0; value < 32; ++value) {
        TextString shown;
        if (LoadRcDataText(keywords + 1, static_cast<unsigned>(value), shown)) combo->addItem(QString::fromUtf8(shown.c_str()), value);
    }
}

// Selects the entry whose keyword is the text (any case); none when no
// keyword is.
void SelectKeyword(QWidget* page, unsigned id, unsigned keywords, const std::string& text)
{
    auto* combo = Item<QComboBox>(page, id);
    if (!combo) return;
    combo->setCurrentIndex(-1);
    // The comparison uses the keyword looked up by the entry's value, not the word shown, which
    // comes from the other list and may differ from it.
    for (int i = 0; i < combo->count(); ++i) {
        TextString word;
        if (LoadRcDataText(keywords, static_cast<unsigned>(combo->itemData(i).toInt()), word) &&
            strcasecmp(word.c_str(), text.c_str()) == 0) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

// The keyword of the selected entry; empty when none is selected.
std::string SelectedKeyword(QWidget* page, unsigned id, unsigned keywords)
{
    auto* combo = Item<QComboBox>(page, id);
    if (!combo || combo->currentIndex() < 0) return {};
    TextString word;
    return LoadRcDataText(keywords, static_cast<unsigned>(combo->currentData().toInt()), word) ? word.c_str() : std::string();
}

// The plot's colours are 0x00RRGGBB, the colour combo's 0x00BBGGRR.
std::uint32_t SwapRedBlue(std::uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

CColorCombo* ReplaceWithColourCombo(QWidget* page, unsigned id, std::uint32_t value)
{
    auto* place = Item<QComboBox>(page, id);
    if (!place) return nullptr;
    // The placeholder's place is read before it is deleted. The new combo then takes over its id
    // as object name, so that the control can still be found by number, and its box, made at least
    // 22 high.
    const QRect box = place->geometry();
    delete place;
    auto* colour = new CColorCombo(id, 20, 26, page);
    colour->setObjectName(QString::number(id));
    colour->Holder()->setGeometry(box.x(), box.y(), box.width(), std::max(box.height(), 22));
    colour->Init(value);
    colour->Holder()->show();
    return colour;
}

// Engine kind 0 stands for no engine; the pages then show their values but leave most controls
// disabled.
bool EngineRuns() { return EngineManager::Instance().EngineKind() != 0; }

// The words naming a kind of plot.
unsigned PlotTypeNameId(int type)
{
    // Several types share one name. Types without a case, among them 4, 20 and 21, which the axes
    // page uses for linear and logarithmic scaling, get the default name.
    switch (type) {
    case 1:
    case 2:
    case 3: return 4187;
    case 6: return 4175;
    case 7: return 4176;
    case 8: return 4177;
    case 9: return 4178;
    case 10:
    case 16: return 4179;
    case 11:
    case 17: return 4180;
    case 12:
    case 18: return 4181;
    case 13: return 4184;
    case 14: return 4185;
    case 15: return 4186;
    case 19:
    case 22: return 4183;
    case 23: return 4189;
    case 24: return 4188;
    case 25: return 4182;
    default: return 4174;
    }
}

}  // namespace

// ---- The frame --------------------------------------------------------------------------------------

namespace {
// Control ids hold only within their own page: 6136 is the unit list here and the key's combo box
// on the caption page. Look an id up with the page it belongs to.
constexpr unsigned kWidthEdit = 6040, kHeightEdit = 6041, kWidthArrows = 6211, kHeightArrows = 6212;
constexpr unsigned kDepthEdit = 6042, kDepthArrows = 6213, kDepthCaption = 6016, kDepthLabel = 6182;
constexpr std::int32_t kDepthLimit = 31680;
constexpr unsigned kWidthLabel = 6180, kHeightLabel = 6181, kUnitList = 6136, kUnitNamesShown = 10045;
constexpr std::uint16_t kWholeOrPoint = 2;
constexpr int kInches = 1, kPoints = 4;
constexpr unsigned kInLine = 6079, kDisplayed = 6080, kFloating = 6081;
// Where a floating frame may go: here, page, top, bottom.
constexpr unsigned kFloatBoxes[4] = {6158, 6159, 6160, 6161};
// Runs parallel to kFloatBoxes: box i stands for bit i of this list, so the two must be changed
// together.
constexpr std::uint16_t kFloatBits[4] = {0x10, 0x20, 0x40, 0x80};
// kPlacementBits joins i, d and f (0x1, 0x2, 0x4), and kAnyFloat joins h, p, t and b (0x10 to
// 0x80).
constexpr std::uint16_t kPlacementBits = 0x7, kAnyFloat = 0xF0;
// The two further placement flags, X (0x100) and w (0x200), as radio
// buttons: X alone, neither, both, w alone.
constexpr unsigned kFlagRadios[4] = {6082, 6083, 6084, 6085};
// The display modes 3 (whole) to 0 (icon), and the editor's default.
constexpr unsigned kDisplayRadios[4] = {6148, 6149, 6150, 6151}, kDefaultDisplay = 6104;
// Parallel to kFlagRadios. The four values are all the combinations of the two bits in kXw, so a
// placement masked with kXw matches exactly one radio.
constexpr std::uint16_t kFlagBits[4] = {0x100, 0, 0x300, 0x200};
constexpr std::uint16_t kXw = 0x300;
struct Letter {
    char letter;
    std::uint16_t bit;
};
// The parser and OtherLetters both go by this table, while WritePlacementLetters spells out its
// own pairs. A letter added only here would be lost on writing, because OtherLetters no longer
// keeps it and the writer does not know it.
constexpr Letter kLetters[] = {{'i', 0x1},  {'d', 0x2},   {'f', 0x4},   {'h', 0x10},   {'p', 0x20},  {'t', 0x40},
                               {'b', 0x80}, {'X', 0x100}, {'w', 0x200}, {'T', 0x4000}, {'*', 0x8000}};
// The letters the bits do not hold, kept as they were.
std::string OtherLetters(const std::string& letters)
{
    std::string other;
    for (char c : letters)
        if (std::none_of(std::begin(kLetters), std::end(kLetters), [c](const Letter& l) { return l.letter == c; })) other += c;
    return other;
}
}  // namespace

// Repeated letters do no harm and unknown ones are ignored. For example "fht" gives 0x4 | 0x10 |
// 0x40 = 0x54, while "i" names no place to float and becomes 0x1 | 0xE0 = 0xE1. An empty text
// gives 0xE0.
std::uint16_t CPlotObjFramePage::ParsePlacementLetters(const std::string& letters)
{
    std::uint16_t bits = 0;
    for (char c : letters)
        for (const Letter& l : kLetters)
            if (l.letter == c) bits |= l.bit;
    // Without a word on where it may float, a frame may go anywhere but here.
    if ((bits & kAnyFloat) == 0) bits |= 0xE0;
    return bits;
}

// Writes one placement letter at most, f before d before i when several bits are set, then the
// places to float, then the remaining flags. For example 0x254 becomes "fhtw".
std::string CPlotObjFramePage::WritePlacementLetters(std::uint16_t bits)
{
    std::string out;
    if (bits & 0x4) out += 'f';
    else if (bits & 0x2) out += 'd';
    else if (bits & 0x1) out += 'i';
    const std::size_t before = out.size();
    for (const auto& [letter, bit] : {std::pair{'h', 0x10}, std::pair{'p', 0x20}, std::pair{'t', 0x40}, std::pair{'b', 0x80}})
        if (bits & bit) out += letter;
    // The length is unchanged when no place to float was written. The text then gets the same
    // three places that the parser assumes for such a frame, so 0x4 becomes "ftbp" and reads back
    // as 0xE4.
    if (out.size() == before) out += "tbp";
    for (const auto& [letter, bit] : {std::pair{'w', 0x200}, std::pair{'X', 0x100}, std::pair{'T', 0x4000}, std::pair{'*', 0x8000}})
        if (bits & bit) out += letter;
    return out;
}

// The record is copied, but it holds pointers, so what OnOK writes lands in the sheet's own frame
// block and size.
CPlotObjFramePage::CPlotObjFramePage(PlotSheetRecord record) : CLWZPropertyPage(dialogid::kPlotObjFramePage, 0), record_(record) {}

void CPlotObjFramePage::OnInitDialog()
{
    FrameProperties& frame = *record_.frame;
    width_ = compsettings::AttachSpin(this, kWidthEdit, kWidthArrows, frame.MinWidth(), frame.MaxWidth(), frame.width, 12);
    height_ = compsettings::AttachSpin(this, kHeightEdit, kHeightArrows, frame.MinHeight(), frame.MaxHeight(), frame.height, 12);
    // A unit outside 1 to 4 is shown as inches, so the fields and the unit list start from a unit
    // that both know.
    const int unit = frame.unit >= 1 && frame.unit <= 4 ? frame.unit : kInches;
    if (width_) width_->SetRange(frame.MinWidth(), frame.MaxWidth(), frame.width, false, kWholeOrPoint, unit);
    if (height_) height_->SetRange(frame.MinHeight(), frame.MaxHeight(), frame.height, false, kWholeOrPoint, unit);
    // The offset may lift the frame above the baseline as well.
    depth_ = compsettings::AttachSpin(this, kDepthEdit, kDepthArrows, -kDepthLimit, kDepthLimit, frame.depth, 12);
    if (depth_) depth_->SetRange(-kDepthLimit, kDepthLimit, frame.depth, false, kWholeOrPoint | 1, unit);
    if (auto* units = Item<QComboBox>(this, kUnitList)) {
        units->setEditable(false);
        for (unsigned id = 1; id <= 4; ++id) {
            TextString name;
            if (LoadRcDataText(kUnitNamesShown, id, name)) units->addItem(QString::fromUtf8(name.c_str()), static_cast<int>(id));
        }
        // Looked up by unit number, since a unit whose name could not be loaded has no entry and
        // would shift the positions. The signal is connected only afterwards, so this selection
        // does not run SetUnit; the explicit call below does.
        units->setCurrentIndex(units->findData(unit));
        connect(units, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, units](int) { SetUnit(units->currentData().toInt()); });
    }
    SetUnit(unit);
    const char* letters = frame.PlacementText();
    // Kept unchanged until OK, where it serves both as the value to compare with and as the source
    // of the bits this page does not show.
    placement_ = ParsePlacementLetters(letters ? letters : "");
    compsettings::GroupRadios(this, {kInLine, kDisplayed, kFloating});
    // A frame that may not leave its line shows only that placement.
    const bool free = frame.mayFloat != 0;
    // Tested in the order in line, displayed, floating: i wins when several letters are present,
    // and a frame with neither i nor d shows as floating.
    Check(this, !free || (placement_ & 0x1) ? kInLine : (placement_ & 0x2) ? kDisplayed : kFloating, true);
    for (unsigned id : {kDisplayed, kFloating})
        if (QWidget* radio = afx::GetDlgItem(this, id)) radio->setEnabled(free);
    // The boxes are set for a frame in the line too. They are only disabled then, so its places
    // are already there when the author turns to floating.
    for (int i = 0; i < 4; ++i) Check(this, kFloatBoxes[i], placement_ & kFloatBits[i]);
    compsettings::GroupRadios(this, {kFlagRadios[0], kFlagRadios[1], kFlagRadios[2], kFlagRadios[3]});
    for (int i = 0; i < 4; ++i) Check(this, kFlagRadios[i], (placement_ & kXw) == kFlagBits[i]);
    for (unsigned id : {kInLine, kDisplayed, kFloating})
        if (auto* radio = Item<QRadioButton>(this, id)) connect(radio, &QRadioButton::clicked, this, [this] { PlacementChosen(); });
    // Checking a radio from code does not emit clicked, so the dependent controls are brought into
    // line by hand.
    PlacementChosen();
    // Shown whole, as its picture, as a bare frame or as an icon; or as
    // the editor's default has it (the mode choice then rests).
    display_ = static_cast<std::uint32_t>(frame.displayFlags) & (FrameNode::kDisplayMask | FrameNode::kUseDefaultDisplay);
    compsettings::GroupRadios(this, {kDisplayRadios[0], kDisplayRadios[1], kDisplayRadios[2], kDisplayRadios[3]});
    // The radios run from mode 3 down to mode 0: mode 3 is the first one, 6148, and mode 0 the
    // last, 6151.
    for (unsigned mode = 0; mode < 4; ++mode) Check(this, kDisplayRadios[3 - mode], (display_ & FrameNode::kDisplayMask) == mode);
    Check(this, kDefaultDisplay, display_ & FrameNode::kUseDefaultDisplay);
    // Disabled radios keep their check mark, so the mode chosen before comes back when the default
    // box is cleared.
    auto followDefault = [this] {
        const bool own = !Checked(this, kDefaultDisplay);
        for (unsigned id : kDisplayRadios)
            if (QWidget* radio = afx::GetDlgItem(this, id)) radio->setEnabled(own);
    };
    if (auto* box = Item<QAbstractButton>(this, kDefaultDisplay)) connect(box, &QAbstractButton::clicked, this, followDefault);
    followDefault();
    // What OK compares with: the values as the fields show them.
    if (width_) width_->GetValue(&shownWidth_);
    if (height_) height_->GetValue(&shownHeight_);
    if (depth_) depth_->GetValue(&shownDepth_);
    shownUnit_ = unit;
}

// Only enables and disables; nothing is unchecked or emptied. OnKillActive and OnOK look at the
// offset only while its field is enabled, so this also decides whether the offset is checked and
// stored.
void CPlotObjFramePage::PlacementChosen()
{
    // Where it may float matters only to a floating frame, the baseline
    // offset only to a frame in the line.
    const bool floating = Checked(this, kFloating);
    for (unsigned id : kFloatBoxes)
        if (QWidget* box = afx::GetDlgItem(this, id)) box->setEnabled(floating);
    const bool inLine = Checked(this, kInLine);
    if (QWidget* caption = afx::GetDlgItem(this, kDepthCaption)) caption->setEnabled(inLine);
    if (depth_) depth_->Holder()->setEnabled(inLine);
}

// Clears the bits this page has controls for and rebuilds them from those controls; T and * pass
// through untouched. With placement_ 0x40E1, choosing floating with only the top and bottom boxes
// checked gives 0x4000 | 0x4 | 0x40 | 0x80 = 0x40C4.
std::uint16_t CPlotObjFramePage::ShownPlacement() const
{
    // The cast serves the lookup helpers; the controls are only read here.
    auto* self = const_cast<CPlotObjFramePage*>(this);
    std::uint16_t bits = placement_ & ~(kPlacementBits | kAnyFloat | kXw);
    bits |= Checked(self, kFloating) ? 0x4 : Checked(self, kDisplayed) ? 0x2 : 0x1;
    for (int i = 0; i < 4; ++i)
        if (Checked(self, kFlagRadios[i])) bits |= kFlagBits[i];
    for (int i = 0; i < 4; ++i)
        if (Checked(self, kFloatBoxes[i])) bits |= kFloatBits[i];
    return bits;
}

// Yields just the mode and the default bit, the same bits that display_ holds, so OnOK can compare
// the two directly. Without a checked radio the old mode is kept.
std::uint32_t CPlotObjFramePage::ShownDisplay() const
{
    auto* self = const_cast<CPlotObjFramePage*>(this);
    // The default's mode is taken as it stands now (a frame that follows
    // it already stays as it is).
    if (Checked(self, kDefaultDisplay))
        return (display_ & FrameNode::kUseDefaultDisplay)
                   ? display_
                   : FrameNode::kUseDefaultDisplay |
                         (static_cast<std::uint32_t>(FrameNode::DefaultDisplayMode()) & FrameNode::kDisplayMask);
    for (unsigned mode = 0; mode < 4; ++mode)
        if (Checked(self, kDisplayRadios[3 - mode])) return mode;
    return display_ & FrameNode::kDisplayMask;
}

void CPlotObjFramePage::SetUnit(int unit)
{
    // Points step by whole numbers, the other units by hundredths.
    const bool points = unit == kPoints;
    for (CSpinEdit* edit : {width_, height_, depth_})
        if (edit) {
            // What was typed is taken in while the old unit still applies. Parsed after the
            // change, the same characters would be read in the new unit.
            edit->ParseText();
            edit->SetUnit(unit, points ? "1.0" : "0.01", points ? -1 : 2);
        }
}

// Stops at the first field that does not hold a usable value and reports it under the label of
// that field. An offset that is disabled is not checked, so a leftover there cannot hold the
// author on the page.
bool CPlotObjFramePage::OnKillActive()
{
    int value = 0;
    if (width_ && (!width_->ParseText() || !width_->GetValue(&value))) {
        width_->ReportInvalidValue(this, kWidthLabel);
        return false;
    }
    if (height_ && (!height_->ParseText() || !height_->GetValue(&value))) {
        height_->ReportInvalidValue(this, kHeightLabel);
        return false;
    }
    if (depth_ && depth_->isEnabled() && (!depth_->ParseText() || !depth_->GetValue(&value))) {
        depth_->ReportInvalidValue(this, kDepthLabel);
        return false;
    }
    return true;
}

void CPlotObjFramePage::OnOK()
{
    FrameProperties& frame = *record_.frame;
    const std::uint16_t placement = ShownPlacement();
    if (placement != placement_) {
        const char* before = frame.PlacementText();
        // Letters outside the table are put back at the end. A frame with "tb!" that is moved into
        // the line becomes "itb!".
        const std::string letters = WritePlacementLetters(placement) + OtherLetters(before ? before : "");
        // The change bit depends on the frame accepting the text, so a call that returns false
        // does not mark the frame as changed.
        if (frame.SetPlacementText(letters.c_str())) frame.changes |= FrameProperties::kFrameChanged;
    }
    const std::uint32_t display = ShownDisplay();
    if (display != display_) {
        const std::uint32_t bits = FrameNode::kDisplayMask | FrameNode::kUseDefaultDisplay;
        // Only the mode and default bits are replaced; the other flags in the same field stay as
        // they were.
        frame.displayFlags = static_cast<std::int32_t>((static_cast<std::uint32_t>(frame.displayFlags) & ~bits) | display);
        frame.changes |= FrameProperties::kFrameChanged;
    }
    // Starting from the values shown makes a control the page lacks, or a disabled offset, count
    // as unchanged in the comparison below.
    int width = shownWidth_, height = shownHeight_, depth = shownDepth_, unit = shownUnit_;
    if (width_) width_->GetValue(&width);
    if (height_) height_->GetValue(&height);
    // A frame out of the line has no offset of its own to change.
    if (depth_ && depth_->isEnabled()) depth_->GetValue(&depth);
    if (auto* units = Item<QComboBox>(this, kUnitList); units && units->currentIndex() >= 0) unit = units->currentData().toInt();
    // A size left as shown stays as the frame has it (the fields round it).
    if (width == shownWidth_ && height == shownHeight_ && depth == shownDepth_ && unit == shownUnit_) return;
    // One difference writes all four values, so a change of unit alone also replaces the frame's
    // sizes with those read from the fields.
    frame.width = width;
    frame.height = height;
    frame.depth = depth;
    frame.unit = static_cast<std::uint16_t>(unit);
    frame.changes |= FrameProperties::kFrameChanged;
    // Goes to the sheet's size_, which HandBack sends only when its unit is not 0. The unit
    // written here is between 1 and 4, so a size stored here is sent.
    if (record_.size) *record_.size = {width, height, unit, depth};
}

// ---- The key, name and captions ----------------------------------------------------------------------

namespace {
constexpr unsigned kKey = 6136, kName = 6039, kAbove = 6079, kBelow = 6080, kShortText = 6104, kCaptionText = 6219;
constexpr unsigned kKeyText = 6180, kNameText = 6181;
// What a key or a name may not hold: the characters the native format
// gives a meaning.
constexpr const char* kForbidden = "#$%~\\{}";

// A missing caption and an empty one both come back as empty text, so the page treats them alike.
std::string CaptionTeX(const FrameCaption* caption, bool shortText)
{
    ListNode* list = caption ? caption->List(shortText) : nullptr;
    if (!list) return {};
    const TextString text = objtext::ListText(list);
    return std::string(text.c_str(), static_cast<std::size_t>(text.GetLength()));
}

// One caption in the captions group: "[short]{long}" after its mark.
std::string CaptionGroup(const char* mark, const std::string& longText, const std::string& shortText)
{
    // A caption with neither form leaves no group at all, not an empty pair of braces. With the
    // mark \Qct, the long text A and the short text B the result is \Qct[B]{A}; a short text alone
    // still gets its empty braces.
    if (longText.empty() && shortText.empty()) return {};
    std::string group = mark;
    if (!shortText.empty()) group += "[" + shortText + "]";
    return group + "{" + longText + "}";
}
}  // namespace

CFrameCaptionPage::CFrameCaptionPage(PlotSheetRecord record, std::vector<std::string> keys)
    : CLWZPropertyPage(dialogid::kFrameCaptionPage, 0), record_(record), keys_(std::move(keys))
{}

void CFrameCaptionPage::OnInitDialog()
{
    FrameProperties& frame = *record_.frame;
    if (auto* key = Item<QComboBox>(this, kKey)) {
        key->setEditable(true);
        for (const std::string& name : keys_) key->addItem(QString::fromStdString(name));
        // Set after the keys are added, because an editable combo box takes over the first entry
        // added to it as its text.
        key->setEditText(QString::fromUtf8(frame.label.c_str()));
    }
    SetText(this, kName, frame.name.c_str());
    // Both arrays are indexed [above][short]: [0][0] is the long caption below, [1][1] the short
    // one above. shown_ stays as loaded for the comparison at OK, and edited_ takes the changes.
    for (int above = 0; above < 2; ++above)
        for (int shortText = 0; shortText < 2; ++shortText)
            shown_[above][shortText] = edited_[above][shortText] = CaptionTeX(frame.CaptionAt(above), shortText);
    compsettings::GroupRadios(this, {kAbove, kBelow});
    // The caption above shows first when it is the only one.
    above_ = frame.CaptionAt(true) && !frame.CaptionAt(false);
    short_ = false;
    Check(this, above_ ? kAbove : kBelow, true);
    Check(this, kShortText, false);
    LoadCaption();
    for (const auto& [id, above] : {std::pair{kAbove, true}, std::pair{kBelow, false}})
        if (auto* radio = Item<QRadioButton>(this, id))
            connect(radio, &QRadioButton::clicked, this, [this, above = above] { Choose(above, short_); });
    if (auto* box = Item<QCheckBox>(this, kShortText))
        connect(box, &QCheckBox::clicked, this, [this, box] { Choose(above_, box->isChecked()); });
    UpdateStates();
    // Until this is set OnSetActive does nothing, since the caption texts and the choice between
    // them are not yet loaded.
    setUp_ = true;
}

// Whether the frame floats is asked again at each activation and not remembered from the setup.
void CFrameCaptionPage::OnSetActive()
{
    if (setUp_) UpdateStates();
}

void CFrameCaptionPage::UpdateStates()
{
    // Only a floating frame has a caption above and a short form (for the
    // list of figures).
    const bool floating = record_.frame->IsFloating();
    if (QWidget* above = afx::GetDlgItem(this, kAbove)) above->setEnabled(floating);
    if (QWidget* box = afx::GetDlgItem(this, kShortText)) box->setVisible(floating);
    // Falls back to the long caption below when the one on show is no longer offered. Choose saves
    // the field first, and the other texts stay in edited_ and still go into the captions group if
    // OK rewrites it.
    if (!floating && (above_ || short_)) Choose(false, false);
}

// One field serves all four texts, and above_ and short_ say which of them it holds at the moment.
void CFrameCaptionPage::StoreCaption() { edited_[above_][short_] = Text(this, kCaptionText); }

void CFrameCaptionPage::LoadCaption() { SetText(this, kCaptionText, edited_[above_][short_]); }

void CFrameCaptionPage::Choose(bool above, bool shortText)
{
    // Must come before the two flags change. Stored afterwards, the text in the field would
    // overwrite the caption being switched to.
    StoreCaption();
    above_ = above;
    short_ = shortText;
    // The radio and the box are set here as well because UpdateStates calls this without any
    // click.
    Check(this, above ? kAbove : kBelow, true);
    Check(this, kShortText, shortText);
    LoadCaption();
}

bool CFrameCaptionPage::OnKillActive()
{
    StoreCaption();
    FrameProperties& frame = *record_.frame;
    auto* keyCombo = Item<QComboBox>(this, kKey);
    const std::string key = keyCombo ? keyCombo->currentText().trimmed().toStdString() : std::string();
    if (!key.empty() && !IsPlainName(key)) {
        // The key sits in a combo box, which Refuse cannot select, so no field is passed and the
        // focus is set separately. An empty key is allowed and does not get here.
        Refuse(this, kKeyText, 0);
        if (keyCombo) keyCombo->setFocus();
        return false;
    }
    // Another frame's key may not be taken (the same letters in another
    // case are another key).
    if (key != frame.label.str() && !key.empty() && keyCombo && !CheckComboTextIsNew(*keyCombo, key)) return false;
    const std::string name = Text(this, kName);
    if (!name.empty() && !IsValidText(name, kForbidden, false, 1)) {
        Refuse(this, kNameText, kName);
        return false;
    }
    return true;
}

void CFrameCaptionPage::OnOK()
{
    FrameProperties& frame = *record_.frame;
    if (auto* keyCombo = Item<QComboBox>(this, kKey)) {
        const TextString key(keyCombo->currentText().trimmed().toStdString().c_str());
        if (frame.SetLabelIfDifferent(&key)) frame.changes |= FrameProperties::kFrameChanged;
    }
    const TextString name(Text(this, kName).c_str());
    if (frame.SetNameIfDifferent(&name)) frame.changes |= FrameProperties::kFrameChanged;
    // Takes the field once more, so that edited_ holds the caption on show before the comparison.
    StoreCaption();
    bool changed = false;
    for (int above = 0; above < 2; ++above)
        for (int shortText = 0; shortText < 2; ++shortText) changed = changed || edited_[above][shortText] != shown_[above][shortText];
    if (!changed) return;
    // The captions group as the frame reads it: the caption above, then
    // the one below.
    const std::string group = CaptionGroup("\\Qct", edited_[1][0], edited_[1][1]) + CaptionGroup("\\Qcb", edited_[0][0], edited_[0][1]);
    // All four texts go in, changed or not, since the new group replaces the old one whole. A long
    // caption A above and B below with the short form C gives \Qct{A}\Qcb[C]{B}.
    frame.captions = TextString(group.c_str());
    frame.changes |= FrameProperties::kCaptionsChanged;
}

// ---- The items ---------------------------------------------------------------------------------------

namespace {
// The plane and the space page come from two templates that reuse numbers: 6136 is the line style
// on one and the shading on the other. Code that touches these ids has to test plane_ first.
constexpr unsigned kIndexEdit = 6038, kIndexArrows = 6211, kIndexLabel = 6180, kTypeName = 6050, kExpression = 6219;
constexpr unsigned kLines = 6081, kPointsRadio = 6082, kLineStyle = 6136, kLineWidth = 6137, kPointStyle = 6139;
constexpr unsigned kColour = 6138, kDiscont = 6104, kRangesButton = 6071;
// These are the lists of keywords. The words shown are in the list numbered one higher, so 10032
// goes with 10033 and the next pair starts at 10034.
constexpr unsigned kLineStyleWords = 10032, kLineWidthWords = 10034, kPointStyleWords = 10036;
constexpr unsigned kSurfaceStyle = 6142, kMesh = 6143, kShading = 6136;
constexpr unsigned kSurfaceWords = 10024, kMeshWords = 10026, kShadingWords = 10028;
// Curves in space: drawn as lines or points, with the line's style and
// width or the points' symbol.
constexpr unsigned kCurveStyle = 6144, kCurveStyleLabel = 6019, kSurfaceStyleLabel = 6017, kMeshLabel = 6018;
constexpr unsigned kSpaceLineStyle = 6139, kSpaceLineWidth = 6140, kSpacePointStyle = 6141;
constexpr unsigned kSpaceLineStyleLabel = 6014, kSpaceLineWidthLabel = 6015, kSpacePointStyleLabel = 6016;
constexpr unsigned kCurveStyleWords = 10020;

// An item in space that draws a curve (not a surface): a space curve, a
// point list, a field's arrows.
bool IsCurveInSpace(const PlotObject& plot, int item)
{
    // Up to two dimensions the kind does not matter. Beyond that, a function image with one
    // variable is a curve, and one with two variables is a surface.
    const PlotItemShape shape = plot.GetItemKind(item);
    return shape.dimension <= 2 || shape.objectKind == plotkind::kExplicitList || shape.objectKind == plotkind::kVectorField ||
           (shape.objectKind == plotkind::kFunctionImage && shape.variables <= 1);
}

// The item's colour for the colour combo (0x00BBGGRR): its RGB value, else
// a colour name the combo's table knows; black otherwise.
std::uint32_t ItemColour(const PlotObject& plot, int item)
{
    std::uint32_t rgb = 0;
    if (plot.GetItemFirstColor(item, rgb)) return SwapRedBlue(rgb);
    const std::string name = PlotColourText(plot.FindItemAttributeFallback(item, plotattr::kCurveColor));
    std::uint32_t value = 0;
    const ColourTable* table = ColourTable::Shared();
    return !name.empty() && table && table->ValueOf(name, value) ? value : 0;
}

// The item's expression as its TeX text, the form the author edits.
std::string ExpressionText(const PlotObject& plot, int item)
{
    const PlotItem* it = plot.GetItem(item);
    if (!it) return {};
    // The text as typed goes before one rebuilt from the expression. StoreExpression compares the
    // field with this result, so an item the author did not touch must give the same text again.
    return it->function.empty() ? PlotNodeTex(it->expression.Get()) : it->function;
}

constexpr unsigned kAddItem = 6068, kDeleteItem = 6069, kExpressionLabel = 6182;
}  // namespace

CPlotItemsPage::CPlotItemsPage(PlotSheetRecord record, bool plane)
    : CLWZPropertyPage(plane ? dialogid::kPlotItemsPagePlane : dialogid::kPlotItemsPageSpace, 0), record_(record), plane_(plane)
{}

void CPlotItemsPage::OnInitDialog()
{
    PlotObject& plot = *record_.plot;
    // An empty plot still gets the range 1 to 1. Item 1 is then past the plot's count, which is
    // how this page marks an item being added.
    const int count = std::max(1, plot.ItemCount());
    index_ = compsettings::AttachSpin(this, kIndexEdit, kIndexArrows, 1, count, 1, 2);
    if (index_)
        connect(index_, &QLineEdit::textChanged, this, [this] {
            int n = 0;
            // ShowIndex rewrites this field while loading_ is set; without the test that would
            // start a change of item from inside another. A number that cannot be read yet is
            // passed over until more is typed.
            if (loading_ || !index_->ParseText() || !index_->GetValue(&n)) return;
            ShowItem(n);
        });
    if (auto* edit = Item<QLineEdit>(this, kTypeName)) edit->setReadOnly(true);
    if (auto* button = Item<QPushButton>(this, kAddItem)) connect(button, &QPushButton::clicked, this, [this] { AddItem(); });
    if (auto* button = Item<QPushButton>(this, kDeleteItem)) connect(button, &QPushButton::clicked, this, [this] { DeleteItem(); });
    TextString typeName = GetResText(PlotTypeNameId(plot.plotType));
    SetText(this, kTypeName, typeName.c_str());
    if (plane_) {
        compsettings::GroupRadios(this, {kLines, kPointsRadio});
        FillWords(this, kLineStyle, kLineStyleWords);
        FillWords(this, kLineWidth, kLineWidthWords);
        FillWords(this, kPointStyle, kPointStyleWords);
        // The colour given here is only a start; LoadItem selects the item's own one below.
        colour_ = ReplaceWithColourCombo(this, kColour, 0);
        // Only a colour the author picks is written.
        if (colour_)
            colour_->onSelectionChange = [this] {
                if (!loading_) colourChosen_ = true;
            };
        // Discontinuities are the first engine's to find.
        if (EngineManager::Instance().EngineKind() != 1) ShowControls(this, {kDiscont}, false);
    } else {
        FillWords(this, kSurfaceStyle, kSurfaceWords);
        FillWords(this, kMesh, kMeshWords);
        FillWords(this, kShading, kShadingWords);
        FillWords(this, kCurveStyle, kCurveStyleWords);
        FillWords(this, kSpaceLineStyle, kLineStyleWords);
        FillWords(this, kSpaceLineWidth, kLineWidthWords);
        FillWords(this, kSpacePointStyle, kPointStyleWords);
        // Lines or points, a surface drawn as points: the controls that
        // apply follow the choice.
        for (unsigned id : {kCurveStyle, kSurfaceStyle})
            if (auto* combo = Item<QComboBox>(this, id))
                connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this](int) { UpdateSpaceControls(); });
    }
    if (auto* button = Item<QPushButton>(this, kRangesButton)) connect(button, &QPushButton::clicked, this, [this] { OpenRanges(); });
    current_ = 1;
    LoadItem();
    ShowIndex();
    // Without an engine the items are only shown.
    if (!EngineRuns()) {
        // ShowControls also enables, so the loop that disables the buttons has to follow it.
        ShowControls(this, {kAddItem, kDeleteItem}, true);
        for (unsigned id : {kAddItem, kDeleteItem, kExpression})
            if (QWidget* w = afx::GetDlgItem(this, id)) w->setEnabled(false);
    }
}

// Counts an item being added although the plot does not hold it yet: with 3 items in the plot and
// current_ at 4 the count is 4.
int CPlotItemsPage::ShownCount() const { return record_.plot->ItemCount() + (current_ > record_.plot->ItemCount() ? 1 : 0); }

void CPlotItemsPage::ShowIndex()
{
    if (index_) {
        // The earlier state is put back instead of false, so a call made while loading does not
        // end the loading too early.
        const bool was = loading_;
        loading_ = true;
        index_->SetRange(1, std::max(1, ShownCount()), current_, false, 0, 5);
        loading_ = was;
    }
    // The last item shown cannot be deleted, so the page keeps an item to show.
    if (QWidget* remove = afx::GetDlgItem(this, kDeleteItem)) remove->setEnabled(EngineRuns() && ShownCount() > 1);
}

void CPlotItemsPage::AddItem()
{
    // A new item is one the author has begun to type.
    if (Text(this, kExpression).empty()) return;
    // The item on show is stored before it is left. If its text is refused, the author stays on it
    // and no new item is begun.
    if (!StoreItem()) return;
    // A number one past the count marks the new item. The plot gets nothing until StoreExpression
    // has read its text, so giving the item up needs no clean-up.
    current_ = record_.plot->ItemCount() + 1;
    // Only the expression is emptied. The style controls keep the choices of the item just left,
    // and StoreItem compares them with the new item once it exists.
    SetText(this, kExpression, {});
    ShowIndex();
    if (QWidget* field = afx::GetDlgItem(this, kExpression)) field->setFocus();
}

void CPlotItemsPage::DeleteItem()
{
    PlotObject& plot = *record_.plot;
    if (ShownCount() < 2) return;
    // An item still being typed has nothing in the plot yet.
    if (current_ <= plot.ItemCount()) plot.RemoveItem(current_);
    // The next item moves up into the freed number. Deleting item 1 of 3 leaves 1 on show with
    // what was item 2, while deleting item 3 goes back to 2.
    current_ = std::min(current_, plot.ItemCount());
    LoadItem();
    ShowIndex();
}

void CPlotItemsPage::LoadItem()
{
    const PlotObject& plot = *record_.plot;
    // Tells the handlers of the index and the colour that the changes that follow are not the
    // author's.
    loading_ = true;
    SetText(this, kExpression, ExpressionText(plot, current_));
    if (plane_) {
        const bool points = plot.IsPointCurveStyle(current_);
        Check(this, kPointsRadio, points);
        Check(this, kLines, !points);
        SelectKeyword(this, kLineStyle, kLineStyleWords, plot.GetLineStyleText(current_));
        SelectKeyword(this, kLineWidth, kLineWidthWords, plot.GetLineWidthText(current_));
        SelectKeyword(this, kPointStyle, kPointStyleWords, plot.GetPointStyleText(current_));
        if (colour_) {
            colour_->SelectColour(ItemColour(plot, current_));
            // Each item starts with no colour picked. Otherwise a pick made for the previous item
            // would have StoreItem write a colour into this one as well.
            colourChosen_ = false;
        }
        Check(this, kDiscont, plot.IsDiscontHandled(current_));
    } else {
        SelectKeyword(this, kSurfaceStyle, kSurfaceWords, plot.GetSurfaceStyleText(current_));
        SelectKeyword(this, kMesh, kMeshWords, plot.GetSurfaceMeshText(current_));
        SelectKeyword(this, kShading, kShadingWords, plot.GetShadingName(current_));
        SelectKeyword(this, kCurveStyle, kCurveStyleWords, plot.IsPointCurveStyle(current_) ? "Point" : "Line");
        SelectKeyword(this, kSpaceLineStyle, kLineStyleWords, plot.GetLineStyleText(current_));
        SelectKeyword(this, kSpaceLineWidth, kLineWidthWords, plot.GetLineWidthText(current_));
        SelectKeyword(this, kSpacePointStyle, kPointStyleWords, plot.GetPointStyleText(current_));
        // A style the item leaves unset shows the list's first entry.
        for (unsigned id : {kCurveStyle, kSpaceLineStyle, kSpaceLineWidth, kSpacePointStyle})
            if (auto* combo = Item<QComboBox>(this, id); combo && combo->currentIndex() < 0 && combo->count() > 0)
                combo->setCurrentIndex(0);
        // The lists are connected through activated, which a selection made from code does not
        // emit, so the dependent controls are updated here.
        UpdateSpaceControls();
    }
    loading_ = false;
}

// Sorts the item into one of three cases: a curve drawn as lines or points, a field's arrows, or a
// surface. The case decides which style list is shown and which controls are enabled, and
// StoreItem later reads several of these enabled states.
void CPlotItemsPage::UpdateSpaceControls()
{
    const PlotObject& plot = *record_.plot;
    const bool curve = IsCurveInSpace(plot, current_);
    // A field's arrows have no point symbol; other curves are drawn as
    // lines or as points.
    const bool arrows = plot.plotType == 16 || plot.plotType == 17;
    const bool curveMode = curve && !arrows;
    ShowControls(this, {kCurveStyleLabel, kCurveStyle}, curveMode);
    // For arrows the surface style is the list on show, but the last loop disables it, since
    // arrows count as a curve.
    ShowControls(this, {kSurfaceStyleLabel, kSurfaceStyle}, !curveMode);
    // At most one of the two becomes true. A surface can only turn on the point symbol, with its
    // Points style; arrows leave both off.
    bool lines = false, points = false;
    if (curveMode) {
        lines = SelectedKeyword(this, kCurveStyle, kCurveStyleWords) != "Point";
        points = !lines;
    } else if (!curve) {
        points = SelectedKeyword(this, kSurfaceStyle, kSurfaceWords) == "Points";
    }
    // The loops below narrow what ShowControls has just enabled, so they must stay after it.
    const bool engine = EngineRuns();
    for (unsigned id : {kSpaceLineStyleLabel, kSpaceLineStyle, kSpaceLineWidthLabel, kSpaceLineWidth})
        if (QWidget* w = afx::GetDlgItem(this, id)) w->setEnabled(lines && engine);
    for (unsigned id : {kSpacePointStyleLabel, kSpacePointStyle})
        if (QWidget* w = afx::GetDlgItem(this, id)) w->setEnabled(points && engine);
    for (unsigned id : {kSurfaceStyleLabel, kSurfaceStyle, kMeshLabel, kMesh})
        if (QWidget* w = afx::GetDlgItem(this, id)) w->setEnabled(!curve && engine);
}

bool CPlotItemsPage::StoreExpression()
{
    PlotObject& plot = *record_.plot;
    const std::string typed = Text(this, kExpression);
    if (current_ > plot.ItemCount()) {
        // The item being added: nothing typed leaves it out.
        if (typed.empty()) return true;
        // Whether the text could be read is judged by the count of items: if it has not grown, the
        // text is refused and the item remains one being added.
        const int before = plot.ItemCount();
        plot.AddItemFromText(typed, nullptr, nullptr);
        if (plot.ItemCount() == before) {
            Refuse(this, kExpressionLabel, kExpression);
            return false;
        }
        current_ = plot.ItemCount();
        ShowIndex();
        return true;
    }
    // Unchanged text is not read again, so the item keeps the expression it has.
    if (typed == ExpressionText(plot, current_)) return true;
    // Empty text gives no node and is refused in the same way as text that cannot be read. For an
    // existing item deletion is the way to remove it, not an emptied field.
    std::unique_ptr<Element> node = typed.empty() ? nullptr : ReadPlotNode(typed, plot.context, nullptr);
    if (!node) {
        // Every item is drawn from an expression.
        Refuse(this, kExpressionLabel, kExpression);
        return false;
    }
    plot.SetItemNode(current_, std::move(node));
    // The item keeps the text as typed, as the block's reader does.
    if (PlotItem* item = plot.GetItem(current_)) item->function = typed;
    return true;
}

bool CPlotItemsPage::StoreItem()
{
    // The expression goes first because it is what puts a new item into the plot; the styles below
    // need an item to be written to. A refused expression stops the styles as well.
    if (!StoreExpression()) return false;
    PlotObject& plot = *record_.plot;
    const int n = current_;
    // An item being added with nothing typed is not in the plot. It has nothing to store and is no
    // error.
    if (!plot.GetItem(n) || n < 1) return true;
    // Only what the author changed is written: a style the plot leaves to
    // the engine stays unset.
    auto store = [&](unsigned id, unsigned words, const std::string& before, auto set) {
        // A list with nothing selected gives an empty keyword and writes nothing, so a style the
        // list does not know survives.
        const std::string chosen = SelectedKeyword(this, id, words);
        if (!chosen.empty() && strcasecmp(chosen.c_str(), before.c_str()) != 0) set(chosen);
    };
    if (plane_) {
        const bool points = Checked(this, kPointsRadio);
        if (points != plot.IsPointCurveStyle(n)) plot.SetCurveStyleByName(n, points ? "Point" : "Line");
        store(kLineStyle, kLineStyleWords, plot.GetLineStyleText(n), [&](const std::string& w) { plot.SetLineStyleByName(n, w); });
        // The width is kept as a number, so the keyword is converted before it is set.
        store(kLineWidth, kLineWidthWords, plot.GetLineWidthText(n),
              [&](const std::string& w) { plot.SetLineWidth(n, std::atoi(w.c_str())); });
        store(kPointStyle, kPointStyleWords, plot.GetPointStyleText(n), [&](const std::string& w) { plot.SetPointStyleByName(n, w); });
        // A colour the author left as shown stays as the plot has it (a
        // plot without one is drawn in the engine's own colour).
        if (colour_ && colourChosen_ && colour_->currentIndex() >= 0)
            plot.SetColorAttribute(n, SwapRedBlue(colour_->GetComboSelectionData() & 0xFFFFFF), plotattr::kCurveColor);
        if (afx::GetDlgItem(this, kDiscont) && afx::GetDlgItem(this, kDiscont)->isVisible() &&
            Checked(this, kDiscont) != plot.IsDiscontHandled(n))
            plot.SetDiscontFlags(n, Checked(this, kDiscont) ? 2 : 0);
    } else {
        store(kShading, kShadingWords, plot.GetShadingName(n), [&](const std::string& w) { plot.SetShadingByName(n, w); });
        // A disabled control belongs to another kind of item, and what it happens to show must not
        // be written into this one.
        auto enabled = [this](unsigned id) {
            QWidget* w = afx::GetDlgItem(this, id);
            return w && w->isEnabled();
        };
        if (enabled(kCurveStyle)) {
            const bool points = SelectedKeyword(this, kCurveStyle, kCurveStyleWords) == "Point";
            if (points != plot.IsPointCurveStyle(n)) plot.SetCurveStyleByName(n, points ? "Point" : "Line");
        }
        // An unset style was shown as the list's first entry: left as
        // shown, it stays unset.
        auto shown = [](const std::string& before, unsigned words) {
            TextString first;
            return before.empty() && LoadRcDataText(words, 1, first) ? std::string(first.c_str()) : before;
        };
        if (enabled(kSpaceLineStyle))
            store(kSpaceLineStyle, kLineStyleWords, shown(plot.GetLineStyleText(n), kLineStyleWords),
                  [&](const std::string& w) { plot.SetLineStyleByName(n, w); });
        if (enabled(kSpaceLineWidth))
            store(kSpaceLineWidth, kLineWidthWords, shown(plot.GetLineWidthText(n), kLineWidthWords),
                  [&](const std::string& w) { plot.SetLineWidth(n, std::atoi(w.c_str())); });
        if (enabled(kSpacePointStyle))
            store(kSpacePointStyle, kPointStyleWords, shown(plot.GetPointStyleText(n), kPointStyleWords),
                  [&](const std::string& w) { plot.SetPointStyleByName(n, w); });
        if (!IsCurveInSpace(plot, n)) {
            store(kSurfaceStyle, kSurfaceWords, plot.GetSurfaceStyleText(n),
                  [&](const std::string& w) { plot.SetSurfaceStyleByName(n, w); });
            store(kMesh, kMeshWords, plot.GetSurfaceMeshText(n), [&](const std::string& w) { plot.SetSurfaceMeshByName(n, w); });
        }
    }
    return true;
}

void CPlotItemsPage::ShowItem(int n)
{
    if (n < 1 || n > ShownCount() || n == current_) return;
    if (!StoreItem()) {
        // The field already shows the new number, so it is set back to the item that stays on
        // show.
        ShowIndex();
        return;
    }
    current_ = std::min(n, record_.plot->ItemCount());
    LoadItem();
    // Also shrinks the range again when an item being added was left empty: with 3 items and
    // current_ at 4, going to item 2 brings the highest number back from 4 to 3.
    ShowIndex();
}

bool CPlotItemsPage::OnKillActive()
{
    int n = 0;
    if (index_ && (!index_->ParseText() || !index_->GetValue(&n))) {
        index_->ReportInvalidValue(this, kIndexLabel);
        return false;
    }
    // Leaving the page already writes the item into the plot, not only OK, so the other pages meet
    // the plot with this change in it.
    return StoreItem();
}

void CPlotItemsPage::OnOK()
{
    // Commits the combo's colours apart from the item's own, which StoreItem writes only if the
    // author picked one.
    if (colour_) colour_->CommitColours();
    StoreItem();
}

void CPlotItemsPage::OpenRanges()
{
    // The ranges go into the plot together with the styles shown; an item
    // being added has none before it has its expression.
    if (!StoreItem() || current_ > record_.plot->ItemCount()) return;
    // The dialog works on the same plot and stores its ranges itself, so nothing is copied back
    // when it closes.
    CPlotItemRangesDlg dialog(*record_.plot, current_, this);
    RunViewModal(dialog);
}

// ---- The axes ----------------------------------------------------------------------------------------

namespace {
constexpr unsigned kAxesStyle = 6136, kEqualScaling = 6104, kArrows = 6106, kGridLines = 6107;
constexpr unsigned kPlaneAxesWords = 10022, kSpaceAxesWords = 10030;
constexpr unsigned kLinearAxes = 6079, kLogVertical = 6080, kLogBoth = 6081;
constexpr unsigned kAutomaticTicks = 6082, kTickCounts = 6083, kNoTickLabels = 6105;
// The controls of the three axes are numbered in a row, and the code finds them as first number
// plus axis: the tick counts are 6038 to 6040, the own labels 6041 to 6043. The template has to
// keep these runs unbroken.
constexpr unsigned kFirstTickCount = 6038, kFirstTickArrows = 6211, kFirstOwnLabel = 6041;
// Per axis: the default-label radio, the own-label radio.
constexpr unsigned kLabelRadios[3][2] = {{6084, 6085}, {6086, 6087}, {6088, 6089}};
constexpr int kLinearType = 4, kLogVerticalType = 20, kLogBothType = 21;
// The range slots a logarithmic axis needs positive: the vertical view,
// the horizontal view, every item's horizontal variable.
constexpr int kVerticalView = 5, kHorizontalView = 4, kHorizontalVariable = 0;
}  // namespace

CPlotAxesPage::CPlotAxesPage(PlotSheetRecord record) : CLWZPropertyPage(dialogid::kPlotAxesPage, 0), record_(record) {}

void CPlotAxesPage::OnInitDialog()
{
    PlotObject& plot = *record_.plot;
    const unsigned words = plot.IsPlane() ? kPlaneAxesWords : kSpaceAxesWords;
    FillWords(this, kAxesStyle, words);
    // A plot without a style of its own shows what the engine draws then:
    // plane plots their axes through the origin, plots in space none.
    std::string style = plot.GetAxesStyleText();
    if (style.empty()) {
        TextString word;
        if (LoadRcDataText(words, plot.IsPlane() ? 2u : 1u, word)) style = word.c_str();
    }
    // Holds the style as shown, also when it was filled in for a plot without one. OnOK compares
    // with this, so an unset style stays unset unless the author picks another.
    shownStyle_ = style;
    SelectKeyword(this, kAxesStyle, words, style);
    Check(this, kEqualScaling, plot.constrained);
    Check(this, kArrows, plot.GetAxesArrows());
    Check(this, kGridLines, plot.GetGridLines());

    // The page works on its own copies of these three values, and the plot gets them only at OK.
    plotType_ = plot.plotType;
    tickMode_ = plot.plotTicks;
    labelOverrides_ = plot.labelOverrides;
    compsettings::GroupRadios(this, {kLinearAxes, kLogVertical, kLogBoth});
    compsettings::GroupRadios(this, {kAutomaticTicks, kTickCounts});
    for (int axis = 0; axis < 3; ++axis) {
        ticks_[static_cast<std::size_t>(axis)] = compsettings::AttachSpin(this, kFirstTickCount + static_cast<unsigned>(axis),
                                                                          kFirstTickArrows + static_cast<unsigned>(axis), 0, 100,
                                                                          plot.numTicks[static_cast<std::size_t>(axis)], 3);
        const auto* radios = kLabelRadios[axis];
        compsettings::GroupRadios(this, {radios[0], radios[1]});
        // One bit for each axis: a value of 5 means own labels for x and z and the default label
        // for y.
        const bool own = labelOverrides_ & (1 << axis);
        SetText(this, kFirstOwnLabel + static_cast<unsigned>(axis), plot.labels[static_cast<std::size_t>(axis)]);
        Check(this, radios[own ? 1 : 0], true);
        for (int choice = 0; choice < 2; ++choice)
            if (auto* radio = Item<QRadioButton>(this, radios[choice]))
                connect(radio, &QRadioButton::clicked, this, [this, axis, choice] { LabelChosen(axis, choice == 1); });
    }
    // Other plot types check the linear radio too, but the three radios are hidden for them below.
    // plotType_ then stays as read, and OnOK writes the same type back.
    Check(this, plotType_ == kLogVerticalType ? kLogVertical : plotType_ == kLogBothType ? kLogBoth : kLinearAxes, true);
    if (plotType_ == kLogVerticalType) EnableControl(kEqualScaling, false);
    const std::pair<unsigned, int> scalings[] = {{kLinearAxes, kLinearType}, {kLogVertical, kLogVerticalType}, {kLogBoth, kLogBothType}};
    for (const auto& [id, type] : scalings)
        if (auto* radio = Item<QRadioButton>(this, id))
            connect(radio, &QRadioButton::clicked, this, [this, type = type] { ScalingChosen(type); });
    Check(this, tickMode_ == 1 ? kTickCounts : kAutomaticTicks, true);
    Check(this, kNoTickLabels, plot.ticksDisabled);
    for (const auto& [id, mode] : {std::pair{kAutomaticTicks, 0}, std::pair{kTickCounts, 1}})
        if (auto* radio = Item<QRadioButton>(this, id))
            connect(radio, &QRadioButton::clicked, this, [this, mode = mode] {
                tickMode_ = mode;
                ShowTickCounts();
            });
    if (auto* combo = Item<QComboBox>(this, kAxesStyle))
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { EnableAxisControls(); });

    // Only plain function graphs choose their scaling; plane plots have no
    // z axis.
    if (plotType_ != kLinearType && plotType_ != kLogVerticalType && plotType_ != kLogBothType)
        ShowControls(this, {kLinearAxes, kLogVertical, kLogBoth}, false);
    // These calls enable what they show, so EnableAxisControls comes last and disables it all
    // again for a plot without axes.
    for (int axis = 0; axis < 3; ++axis) ShowLabelField(axis);
    ShowTickCounts();
    EnableAxisControls();
    // Without an engine nothing here can be drawn: the page only shows.
    if (!EngineRuns()) setEnabled(false);
}

bool CPlotAxesPage::ZAxis() const { return !record_.plot->IsPlane(); }

void CPlotAxesPage::EnableControl(unsigned id, bool on)
{
    if (QWidget* w = afx::GetDlgItem(this, id)) w->setEnabled(on);
}

void CPlotAxesPage::ShowLabelField(int axis)
{
    // A plane plot may carry the bit for z, but its field stays hidden all the same.
    const bool shown = (labelOverrides_ & (1 << axis)) && (axis < 2 || ZAxis());
    ShowControls(this, {kFirstOwnLabel + static_cast<unsigned>(axis)}, shown);
    if (axis == 2 && !ZAxis()) ShowControls(this, {6099, kLabelRadios[2][0], kLabelRadios[2][1]}, false);
}

// Clearing one bit leaves the other axes alone: with 5 stored, choosing the default label for x
// gives 4. The second update is needed because showing the field enables it.
void CPlotAxesPage::LabelChosen(int axis, bool own)
{
    if (own) labelOverrides_ |= 1 << axis;
    else labelOverrides_ &= ~(1 << axis);
    ShowLabelField(axis);
    EnableAxisControls();
}

void CPlotAxesPage::ShowTickCounts()
{
    for (int axis = 0; axis < 3; ++axis) {
        const bool shown = tickMode_ == 1 && (axis < 2 || ZAxis());
        ShowControls(this, {6011 + static_cast<unsigned>(axis)}, shown);
        if (CSpinEdit* edit = ticks_[static_cast<std::size_t>(axis)]) {
            edit->Holder()->setVisible(shown);
            edit->Holder()->setEnabled(shown);
        }
    }
}

void CPlotAxesPage::ScalingChosen(int type)
{
    PlotObject& plot = *record_.plot;
    // A logarithmic axis cannot show 0 or below: its ranges are made
    // positive at once.
    if (type == kLogVerticalType) {
        // Written into the plot at once, not at OK. Choosing the linear scaling again does not
        // bring the earlier range back.
        plot.MakeRangeLogSafe(kVerticalView);
    } else if (type == kLogBothType) {
        for (int slot : {kVerticalView, kHorizontalView, kHorizontalVariable}) plot.MakeRangeLogSafe(slot);
    }
    plotType_ = type;
    // Equal scaling means nothing with one axis logarithmic.
    EnableControl(kEqualScaling, type != kLogVerticalType);
}

void CPlotAxesPage::EnableAxisControls()
{
    // Without axes there are no ticks and no labels to set.
    const unsigned words = record_.plot->IsPlane() ? kPlaneAxesWords : kSpaceAxesWords;
    // With nothing selected the keyword is empty, which differs from None, so the controls stay
    // available.
    const bool axes = strcasecmp(SelectedKeyword(this, kAxesStyle, words).c_str(), "None") != 0;
    for (unsigned id : {6002u, kAutomaticTicks, kTickCounts, kNoTickLabels, 6011u, 6012u, 6013u, 6003u, 6004u, 6099u, kFirstOwnLabel,
                        kFirstOwnLabel + 1, kFirstOwnLabel + 2})
        EnableControl(id, axes);
    for (const auto& radios : kLabelRadios)
        for (unsigned id : radios) EnableControl(id, axes);
    // A hidden count field is kept disabled even when there are axes.
    for (CSpinEdit* edit : ticks_)
        if (edit) edit->Holder()->setEnabled(axes && edit->Holder()->isVisible());
    // The loops above enabled by id alone, including fields that are hidden. Running the two
    // display steps again disables those, and neither step calls back into this function.
    if (axes) {
        ShowTickCounts();
        for (int axis = 0; axis < 3; ++axis) ShowLabelField(axis);
    }
}

bool CPlotAxesPage::OnKillActive()
{
    // The counts are checked only where they are shown: with mode 1, and for z only in space.
    // Leftovers in hidden fields do not hold the author here.
    if (tickMode_ != 1) return true;
    for (int axis = 0; axis < (ZAxis() ? 3 : 2); ++axis) {
        int count = 0;
        CSpinEdit* edit = ticks_[static_cast<std::size_t>(axis)];
        if (edit && !edit->GetValue(&count)) {
            edit->ReportInvalidValue(this, 6011 + static_cast<unsigned>(axis));
            return false;
        }
    }
    return true;
}

void CPlotAxesPage::OnOK()
{
    PlotObject& plot = *record_.plot;
    const unsigned words = plot.IsPlane() ? kPlaneAxesWords : kSpaceAxesWords;
    const std::string style = SelectedKeyword(this, kAxesStyle, words);
    if (!style.empty() && strcasecmp(style.c_str(), shownStyle_.c_str()) != 0) {
        if (plot.IsPlane()) plot.SetAxesStyle2dByName(style);
        else plot.SetAxesStyle3dByName(style);
    }
    // With only the vertical axis logarithmic the flag is always stored as off, whatever the
    // disabled box still shows.
    plot.constrained = plotType_ != kLogVerticalType && Checked(this, kEqualScaling);
    if (Checked(this, kArrows) != plot.GetAxesArrows()) plot.SetAxesArrows(Checked(this, kArrows));
    if (Checked(this, kGridLines) != plot.GetGridLines()) plot.SetGridLines(Checked(this, kGridLines));
    plot.plotType = plotType_;
    plot.plotTicks = tickMode_;
    plot.ticksDisabled = Checked(this, kNoTickLabels);
    for (int axis = 0; axis < 3; ++axis) {
        int count = 0;
        // Counts are stored with automatic ticks too, so they are still there when the author
        // returns to them. A field that gives no value leaves the stored count alone.
        if (CSpinEdit* edit = ticks_[static_cast<std::size_t>(axis)]; edit && edit->GetValue(&count))
            plot.numTicks[static_cast<std::size_t>(axis)] = count;
    }
    plot.labelOverrides = labelOverrides_;
    // The label of an axis that keeps its default stays as it was stored.
    for (int axis = 0; axis < 3; ++axis)
        if (labelOverrides_ & (1 << axis))
            plot.labels[static_cast<std::size_t>(axis)] = Text(this, kFirstOwnLabel + static_cast<unsigned>(axis));
}

// ---- The view ----------------------------------------------------------------------------------------

namespace {
// The bounds are numbered in pairs from kFirstBound: axis a has its lower bound at 6040 + 2a and
// the upper one after it. So z has 6044 and 6045, which are among the controls hidden for a plane
// plot.
constexpr unsigned kAutomatic = 6105, kFirstBound = 6040, kTheta = 6038, kPhi = 6039, kThetaArrows = 6211, kPhiArrows = 6212,
                   kLighting = 6136, kBackground = 6137, kAngleLabel = 6178, kOrderText = 6181, kNumberText = 6182, kPositiveText = 6183,
                   kDefaultLighting = 6185;
// One bit for each axis, 0x100 shifted by the axis, set when the axis has a range of its own.
// Plane plots use the first two, 0x300.
constexpr std::uint32_t kViewBits = 0x700;
constexpr unsigned kAnimation = 6070, kTexts = 6071;
constexpr int kAnimatingEngine = 4;
}  // namespace

CPlotViewPage::CPlotViewPage(PlotSheetRecord record) : CLWZPropertyPage(dialogid::kPlotViewPage, 0), record_(record) {}

bool CPlotViewPage::Space() const { return !record_.plot->IsPlane(); }

void CPlotViewPage::OnInitDialog()
{
    const PlotObject& plot = *record_.plot;
    const bool space = Space();
    theta_ = compsettings::AttachSpin(this, kTheta, kThetaArrows, -360, 360, plot.GetTheta(), 5);
    phi_ = compsettings::AttachSpin(this, kPhi, kPhiArrows, -180, 180, plot.GetPhi(), 5);
    if (!space) {
        ShowControls(this, {6017, 6044, 6018, 6045, 6002, 6011, 6012, 6026, kLighting}, false);
        for (CSpinEdit* edit : {theta_, phi_})
            if (edit) {
                edit->Holder()->hide();
                edit->Holder()->setEnabled(false);
            }
    } else if (auto* lighting = Item<QComboBox>(this, kLighting)) {
        lighting->setEditable(false);
        for (const std::string& name : ListLightingSchemeNames()) lighting->addItem(QString::fromStdString(name));
        const std::string current = plot.GetLightingText();
        defaultLighting_ = Text(this, kDefaultLighting);
        if (current.empty()) {
            // A label that names no scheme stands for the engine's own light.
            const std::string base = defaultLighting_;
            // OnOK recognises this entry by its text alone, so the text must not match a real
            // scheme. If the label were Default and that name were taken, Default0 would be tried
            // next, then Default1.
            for (int i = 0; i < 1000 && lighting->findText(QString::fromStdString(defaultLighting_)) >= 0; ++i)
                defaultLighting_ = base + std::to_string(i);
            lighting->addItem(QString::fromStdString(defaultLighting_));
        }
        lighting->setCurrentIndex(lighting->findText(QString::fromStdString(current.empty() ? defaultLighting_ : current)));
    }
    const int axes = space ? 3 : 2;
    for (int axis = 0; axis < axes; ++axis) {
        // Slots 4, 5 and 6 are the view ranges of x, y and z, as opposed to the data ranges of an
        // item in slots 0 to 3.
        SetText(this, kFirstBound + 2 * axis, plot.GetRangeLowerText(4 + axis, 0, 7, false));
        SetText(this, kFirstBound + 2 * axis + 1, plot.GetRangeUpperText(4 + axis, 0, 7, false));
    }
    // Automatic is shown only when no axis has its bit set; a single axis with its own range makes
    // all the bounds editable.
    const std::uint32_t bits = plot.rangeViewFlags & (space ? kViewBits : 0x300u);
    Check(this, kAutomatic, bits == 0);
    PlotValueList colour;
    // White is what the combo shows for a plot without a background colour. OnOK starts from the
    // same value when it looks for a change.
    std::uint32_t rgb = 0xFFFFFF;
    if (plot.GetBackgroundColor(colour)) colour.GetAt(rgb, 0);
    background_ = ReplaceWithColourCombo(this, kBackground, SwapRedBlue(rgb & 0xFFFFFF));
    // Only a colour the author picks (from the list or the colour dialog).
    if (background_) background_->onSelectionChange = [this] { backgroundChosen_ = true; };
    if (auto* box = Item<QCheckBox>(this, kAutomatic)) connect(box, &QCheckBox::clicked, this, [this] { AutomaticClicked(); });
    AutomaticClicked();
    // Only the second engine animates plots: its animated plots have a timing.
    ShowControls(this, {kAnimation}, plot.animated && EngineManager::Instance().EngineKind() == kAnimatingEngine);
    if (auto* button = Item<QPushButton>(this, kAnimation)) connect(button, &QPushButton::clicked, this, [this] { OpenAnimation(); });
    if (auto* button = Item<QPushButton>(this, kTexts)) connect(button, &QPushButton::clicked, this, [this] { OpenTexts(); });
    if (!EngineRuns()) setEnabled(false);
}

void CPlotViewPage::AutomaticClicked()
{
    // The bounds are only disabled. Their text stays and is there again when the box is cleared.
    const bool own = !Checked(this, kAutomatic);
    const int axes = Space() ? 3 : 2;
    for (int i = 0; i < 2 * axes; ++i)
        if (QWidget* w = afx::GetDlgItem(this, kFirstBound + static_cast<unsigned>(i))) w->setEnabled(own);
}

void CPlotViewPage::OpenAnimation()
{
    // The dialog stores a changed timing straight into the plot's copy;
    // the sheet's OK then finds the plot changed.
    CPlotAnimationDlg dialog(*record_.plot, this);
    RunViewModal(dialog);
}

void CPlotViewPage::OpenTexts()
{
    // The dialog edits a copy of the texts; its OK puts the copy into the
    // plot's copy, which the sheet's OK then finds changed.
    CPlotTextDlg dialog(this);
    dialog.LoadFromPlot(*record_.plot);
    if (RunViewModal(dialog) == QDialog::Accepted) record_.plot->texts = dialog.Texts();
}

// Refuses on the first failing test and puts the focus on the field concerned. Both texts must be
// numbers before they are compared, because atof turns other text into 0 and would give a
// misleading order message.
bool CPlotViewPage::ValidateAxis(int axis)
{
    const unsigned low = kFirstBound + 2 * static_cast<unsigned>(axis), high = low + 1;
    const std::string a = Text(this, low), b = Text(this, high);
    if (!IsNumber(a)) return Refuse(this, kNumberText, low), false;
    if (!IsNumber(b)) return Refuse(this, kNumberText, high), false;
    // Equal bounds pass; only an upper bound below the lower one is refused, such as 5 to 2.
    if (std::atof(b.c_str()) < std::atof(a.c_str())) return Refuse(this, kOrderText, low), false;
    const int type = record_.plot->plotType;
    const bool logarithmic = (type == 20 && axis == 1) || (type == 21 && axis <= 1);
    // Testing the lower bound is enough, as the upper one is already known not to be below it.
    // Type 20 concerns the vertical axis only, type 21 both axes of the plane.
    if (logarithmic && std::atof(a.c_str()) <= 0) return Refuse(this, kPositiveText, low), false;
    return true;
}

bool CPlotViewPage::OnKillActive()
{
    // Without an engine the page is disabled, so the author could not correct a value that was
    // refused.
    if (!EngineRuns()) return true;
    if (!Checked(this, kAutomatic))
        for (int axis = 0; axis < (Space() ? 3 : 2); ++axis)
            if (!ValidateAxis(axis)) return false;
    if (!Space()) return true;
    int value = 0;
    if (theta_ && (!theta_->ParseText() || !theta_->GetValue(&value))) {
        theta_->ReportInvalidValue(this, kAngleLabel);
        return false;
    }
    if (phi_ && (!phi_->ParseText() || !phi_->GetValue(&value))) {
        phi_->ReportInvalidValue(this, kAngleLabel);
        return false;
    }
    return true;
}

void CPlotViewPage::OnOK()
{
    if (!EngineRuns()) return;
    PlotObject& plot = *record_.plot;
    const bool space = Space();
    if (Checked(this, kAutomatic)) {
        // Only the view bits are cleared; the range texts stay in the plot.
        plot.rangeViewFlags &= ~(space ? kViewBits : 0x300u);
    } else {
        for (int axis = 0; axis < (space ? 3 : 2); ++axis) {
            const unsigned low = kFirstBound + 2 * static_cast<unsigned>(axis);
            // Compared as text, read with the same arguments that filled the fields. A bound left
            // as shown is therefore not rewritten in the form the field gave it.
            if (plot.GetRangeLowerText(4 + axis, 0, 7, false) != Text(this, low) ||
                plot.GetRangeUpperText(4 + axis, 0, 7, false) != Text(this, low + 1))
                plot.SetRangeText(4 + axis, 0, Text(this, low), Text(this, low + 1), false);
            // Sets two bits for the axis: for z these are 0x400 and 0x4. Switching to automatic
            // above clears only the upper one.
            plot.rangeViewFlags |= (0x100u << axis) | (1u << axis);
        }
    }
    if (space) {
        int theta = plot.GetTheta(), phi = plot.GetPhi();
        if (theta_ && theta_->GetValue(&theta) && theta != plot.GetTheta()) plot.SetTheta(theta);
        if (phi_ && phi_->GetValue(&phi) && phi != plot.GetPhi()) plot.SetPhi(phi);
        if (auto* lighting = Item<QComboBox>(this, kLighting)) {
            const std::string chosen = lighting->currentText().toStdString();
            // The entry that stands for the engine's own light is not a scheme and must not be
            // written into the plot as one.
            if (!chosen.empty() && chosen != defaultLighting_ && chosen != plot.GetLightingText()) plot.SetLightingByName(chosen);
        }
    }
    if (background_ && backgroundChosen_ && background_->currentIndex() >= 0) {
        background_->CommitColours();
        PlotValueList before;
        std::uint32_t rgb = 0xFFFFFF;
        if (plot.GetBackgroundColor(before)) before.GetAt(rgb, 0);
        const std::uint32_t chosen = SwapRedBlue(background_->GetComboSelectionData() & 0xFFFFFF);
        // Both sides are reduced to 24 bits and in the plot's order of red and blue, so picking
        // the colour already in use writes nothing.
        if (chosen != (rgb & 0xFFFFFF)) {
            char text[16];
            // Padded to six digits, so pure blue, 0x0000FF, becomes #0000ff.
            std::snprintf(text, sizeof text, "#%06x", chosen);
            plot.SetBackgroundColorText(text);
        }
    }
}

// ---- The ranges of an item -----------------------------------------------------------------------------

// A row bound to one data range of the item and its number of points.
struct CPlotItemRangesDlg::Row : PlotRangeRow {
    // Refers to the plot the dialog was given; the row does not own it.
    PlotObject* plot = nullptr;
    int item = 0;
    int slot = 0;  // 0-3: x, y, z, the animation parameter
    // Kept inside the row because the controls pointer is set to it, so the numbers live as long
    // as the row does.
    unsigned table[kControls] = {};

    bool OmitsRoleLabel() const override { return false; }
    std::string MinText() const override { return plot->GetRangeLowerText(slot, item, 16, false); }
    std::string MaxText() const override { return plot->GetRangeUpperText(slot, item, 16, false); }
    // The storing steps do nothing on purpose: the dialog's accept reads all the rows first and
    // then writes to the plot itself.
    void StoreMin() override {}
    void StoreMax() override {}
    int Points() const override
    {
        // The animation parameter in slot 3 has no grid size, and a size the plot does not have
        // counts as 0, which makes ControlState leave out the points controls.
        const std::int32_t* n = slot < 3 ? plot->GetGridSizeAt(item, slot) : nullptr;
        return n ? *n : 0;
    }
    void StorePoints() override {}
    void PointsRange(int& low, int& high) const override
    {
        low = 1;
        high = 9999;
    }
    unsigned OrderLabelId() const override { return 6203; }
    unsigned NumberLabelId() const override { return 6204; }
    void ReportInvalidPoints(QWidget* parent) override
    {
        if (pointsEdit_) pointsEdit_->ReportInvalidValue(parent, 6186);
    }
    std::string RoleLabel(QWidget*) const override
    {
        const std::string name = plot->GetVariableText(item, slot);
        // A variable without a name gives no label, not a lone colon.
        return name.empty() ? std::string() : name + ":";
    }
    std::string PointsLabel(QWidget* parent) const override
    {
        auto* label = parent->findChild<QLabel*>("6186");
        return label ? label->text().toStdString() : std::string();
    }
    int ControlState(int index) const override
    {
        // A row without a role, or a place in the table holding 0, has no control.
        if (role == 0 || ControlId(index) == 0) return 0;
        // The animation parameter and the third variable have no points here.
        if ((index == 6 || index == 7 || index == 8) && (slot == 3 || Points() == 0)) return 0;
        return 2;
    }
};

CPlotItemRangesDlg::CPlotItemRangesDlg(PlotObject& plot, int item, QWidget* parent) : QDialog(parent), plot_(plot), item_(item)
{
    if (afx::LoadDialogTemplate(GetAppResourceHandle(), dialogid::kPlotItemRangesDlg, template_))
        setFixedSize(afx::BuildDialogControls(template_, this));
    setWindowTitle(QString::fromStdString(template_.caption));
    const std::uint32_t mask = plot.DataRangeMask();
    // Counts the rows in use, while slot runs over the data ranges. With only bits 0 and 3 in the
    // mask, x goes into the first row and the animation parameter into the second, without a gap.
    int r = 0;
    for (int slot = 0; slot < 4; ++slot) {
        auto row = std::make_unique<Row>();
        row->plot = &plot;
        row->item = item;
        row->slot = slot;
        const unsigned at = static_cast<unsigned>(r);
        // The labels and fields of a row are three numbers apart from those of the next, the
        // arrows one. The second row thus has 6014, 6041, 6015, 6042, 6016 and 6043, with arrows
        // 6212.
        const unsigned table[Row::kControls] = {0, 6011u + 3 * at, 6038u + 3 * at, 6012u + 3 * at, 6039u + 3 * at,
                                                0, 6013u + 3 * at, 6040u + 3 * at, 6211u + at,     0};
        std::copy(std::begin(table), std::end(table), row->table);
        // The pointer leads into the row itself. It stays good when the unique_ptr is moved into
        // rows_, because the row does not move in memory.
        row->controls = row->table;
        // Slots 0, 1 and 2 get the roles 1, 3 and 5, and slot 3 gets 6. Role 0 marks a range the
        // plot does not use; such a row is dropped before Setup.
        row->role = (mask & (1u << slot)) ? (slot == 3 ? 6 : 1 + 2 * slot) : 0;
        if (row->role == 0) continue;
        row->Setup(this);
        rows_[static_cast<std::size_t>(r++)] = std::move(row);
    }
    if (auto* ok = findChild<QPushButton*>(QStringLiteral("1"))) {
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    }
    if (auto* cancel = findChild<QPushButton*>(QStringLiteral("2"))) connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // The rows nobody uses stay hidden.
    for (; r < 4; ++r) {
        const unsigned at = static_cast<unsigned>(r);
        for (unsigned id : {6011u + 3 * at, 6038u + 3 * at, 6012u + 3 * at, 6039u + 3 * at, 6013u + 3 * at, 6040u + 3 * at})
            if (QWidget* w = afx::GetDlgItem(this, id)) w->hide();
    }
}

// Defined here because destroying the rows needs the complete Row type, which is known only in
// this file.
CPlotItemRangesDlg::~CPlotItemRangesDlg() = default;

void CPlotItemRangesDlg::accept()
{
    // Everything is read before anything is stored: a refused row leaves
    // the plot as it was.
    struct Read {
        Row* row;
        std::string low, high;
        int points;
    };
    std::vector<Read> reads;
    for (auto& row : rows_) {
        if (!row) continue;
        std::string low = row->minimum, high = row->maximum;
        if (!row->ReadBounds(this, low, high)) return;
        int points = row->points;
        // Where the row has no points controls the count stays as the row had it, so the second
        // loop sees no change.
        if (CSpinEdit* edit = row->PointsEdit(); edit && row->ControlState(8) != 0) {
            if (!edit->ParseText() || !edit->GetValue(&points) || points < 1) {
                row->ReportInvalidPoints(this);
                return;
            }
        }
        reads.push_back({row.get(), low, high, points});
    }
    for (const Read& r : reads) {
        // A range left as it was is neither rewritten nor flagged, so looking at the dialog and
        // pressing OK does not make the plot count as changed.
        if (r.low != r.row->minimum || r.high != r.row->maximum) {
            plot_.SetRangeText(r.row->slot, item_, r.low, r.high, false);
            // The flag has one bit for each slot: for y, slot 1, it is 2.
            plot_.SetItemRangeFlags(item_, 1u << r.row->slot, 0);
        }
        if (r.points != r.row->points && r.row->slot < 3) plot_.SetGridSizeAt(item_, r.row->slot, r.points);
    }
    QDialog::accept();
}

// ---- The animation's timing ---------------------------------------------------------------------------

int PlotObjectAnimationGroup::ControlState(int index) const
{
    // Times and rate only: the visibility boxes and the radios are not
    // the plot's to choose here.
    return plot && plot->animated && index >= 0 && index <= 8 ? 2 : 0;
}

void PlotObjectAnimationGroup::LoadSettings()
{
    const PlotAnimation* record = plot ? plot->GetAnimation(0) : nullptr;
    // Without a record the group keeps the values it already has.
    if (!record) return;
    start = record->startTime;
    end = record->endTime;
    rate = record->framesPerSecond;
    visibleBeforeStart = record->visibleBeforeStart;
    visibleAfterEnd = record->visibleAfterEnd;
}

void PlotObjectAnimationGroup::SaveSettings()
{
    if (!plot) return;
    PlotAnimation record;
    record.startTime = start;
    record.endTime = end;
    record.framesPerSecond = rate;
    // The two visibility flags cannot be edited in this dialog, but the record is built anew, so
    // they are carried over from what LoadSettings read. Left out, a change of time would reset
    // them.
    record.visibleBeforeStart = visibleBeforeStart;
    record.visibleAfterEnd = visibleAfterEnd;
    plot->SetAnimation(0, record);
}

namespace {
// The numbers fill places 0 to 8, the same places for which ControlState allows a control; the
// remaining ones are 0.
constexpr unsigned kAnimationControls[PlotAnimationGroup::kControls] = {6011, 6038, 6211, 6012, 6039, 6212, 6013, 6040, 6213, 0, 0, 0, 0};
}  // namespace

CPlotAnimationDlg::CPlotAnimationDlg(PlotObject& plot, QWidget* parent) : QDialog(parent)
{
    if (afx::LoadDialogTemplate(GetAppResourceHandle(), dialogid::kPlotAnimationDlg, template_))
        setFixedSize(afx::BuildDialogControls(template_, this));
    setWindowTitle(QString::fromStdString(template_.caption));
    // The table and the plot are set before Initialize, because ControlState answers 0 for each
    // control as long as the group has no plot.
    group_.SetControlTable(kAnimationControls);
    group_.plot = &plot;
    group_.Initialize(this);
    if (auto* ok = findChild<QPushButton*>(QStringLiteral("1"))) {
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    }
    if (auto* cancel = findChild<QPushButton*>(QStringLiteral("2"))) connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void CPlotAnimationDlg::accept()
{
    bool changed = false;
    // A value that is refused leaves the dialog open and the plot untouched.
    if (!group_.ReadControls(this, changed)) return;
    // A timing left as it was adds no record to the plot.
    if (changed) group_.SaveSettings();
    QDialog::accept();
}

// ---- The sheet ---------------------------------------------------------------------------------------------

std::vector<std::string> DocumentKeys(LumenwriteView* view)
{
    std::vector<std::string> keys;
    if (!view) return keys;
    ByteBuffer list;
    const int count = view->GetDocument().ListTargets(list, 61);
    const char* at = list.GetData();
    const char* end = at ? at + list.GetLength() : nullptr;
    // The list holds two zero-terminated texts for each target, and only the first, the key, is
    // kept. The bytes "a\0x\0b\0y\0" give a and b. Both the count and the end of the buffer limit
    // the loop.
    for (int i = 0; at && at < end && i < count; ++i) {
        keys.emplace_back(at);
        at += keys.back().size() + 1;
        // Steps over the second text, but only if the list has not ended right after the key.
        if (at < end) at += std::strlen(at) + 1;
    }
    return keys;
}

CPlotPropertiesSheet::CPlotPropertiesSheet(std::unique_ptr<EngineRequest> asking, LumenwriteView* view)
    : CPSheetFramed(kCaption, view, 0), asking_(std::move(asking)), view_(view)
{
    void* frame = nullptr;
    void* plot = nullptr;
    asking_->GetPointer(1, frame);
    asking_->GetPointer(2, plot);
    // The pages see these objects through plain pointers taken from the request, which the sheet
    // holds in asking_ while it is open.
    record_.frame = static_cast<FrameProperties*>(frame);
    record_.plot = static_cast<PlotObject*>(plot);
    record_.size = &size_;
    // The pages work with sizes in twips. OnOkAll scales the block back once the pages have stored
    // their values.
    if (!record_.frame->converted) record_.frame->ScalePointsToTwips();
    std::int32_t width = 0, height = 0, unit = 0;
    // The request's size is used only when width, height and unit are all present and both lengths
    // are positive; otherwise the block's own size stays. This follows the scaling, so these
    // values are not scaled again.
    if (asking_->GetInteger(3, width) && asking_->GetInteger(4, height) && asking_->GetInteger(5, unit) && width > 0 && height > 0) {
        // The frame's own size: the block's is rounded by the screen's units.
        record_.frame->width = width;
        record_.frame->height = height;
        record_.frame->unit = static_cast<std::uint16_t>(unit);
        std::int32_t depth = 0;
        if (asking_->GetInteger(6, depth)) record_.frame->depth = depth;
    }
    // Which items draw curves, as the engine finds them: the pages show
    // what each item draws.
    if (view) FindSpaceItemKinds(*record_.plot, view->GetDocument().DocumentNumber());
    // Taken after the kinds of the items have been found, so nothing that step sets can pass for a
    // change by the author. OnOkAll writes the properties again and compares the texts.
    record_.plot->WriteProperties(plotBefore_);
    // Each page copies the record, so its pointers and the sizes in the frame must be final before
    // the first page is made.
    AddPage(new CPlotObjFramePage(record_));
    AddPage(new CFrameCaptionPage(record_, DocumentKeys(view)));
    AddPage(new CPlotItemsPage(record_, record_.plot->IsPlane()));
    AddPage(new CPlotAxesPage(record_));
    AddPage(new CPlotViewPage(record_));
    SetPageMemory(kPageSection, kPageKey);
}

CPlotPropertiesSheet::~CPlotPropertiesSheet() = default;

void CPlotPropertiesSheet::HandBack(LumenwriteView* view)
{
    // Without a view there is nobody to hand the objects to, and the sheet is not closed from here
    // either.
    if (!view) return;
    DocumentCommandTarget* target = view->GetDocument().CommandTarget();
    EngineRequest request(req::ReqModifyObject, target);
    request.SetPair(0, IdPair(16, 1));
    request.SetPointer(1, record_.frame);
    request.SetPointer(2, record_.plot);
    // The unit is not 0 only if the frame page has stored a changed size; otherwise the request
    // goes without one.
    if (size_.unit != 0) {
        // The size as typed, which the frame keeps in the unit chosen.
        request.SetInteger(3, size_.width);
        request.SetInteger(4, size_.height);
        request.SetInteger(5, size_.unit);
        request.SetInteger(6, size_.depth);
    }
    // Carried out before the sheet closes, as the request holds only pointers to the frame block
    // and the plot.
    view->ExecuteRequest(request);
    // The sheet goes (later: its frame is deleted from the event loop).
    CloseFrame(true);
    EngineRequest done(req::ReqPlotSheetDone, target);
    done.SetInteger(1, 1);
    view->PostRequest(done, 16);
}

void CPlotPropertiesSheet::OnOkAll()
{
    CLWZPropertyPage* active = Page(ActiveIndex());
    // Only the page on show is checked here. If it refuses, nothing has been stored by OK and the
    // sheet stays open.
    if (active && active->IsOpened() && !active->OnKillActive()) return;
    SaveActivePage();
    // A page that was not opened has no controls yet. Its OnOK would find fields missing and take
    // them for empty, so it is left out.
    for (int i = 0; i < PageCount(); ++i)
        if (Page(i)->IsOpened()) Page(i)->OnOK();
    std::string after;
    // The pages and dialogs change the plot without marking it, so a change is found by comparing
    // its written form. A setting changed and then changed back counts as no change.
    record_.plot->WriteProperties(after);
    if (after != plotBefore_) record_.frame->changes |= kPlotChanged;
    // Follows the pages' OnOK, which store their sizes in twips.
    if (record_.frame->converted) record_.frame->ScaleTwipsToPoints();
    // Added to the bits already set, which tell the receiver what has changed.
    record_.frame->changes |= FrameProperties::kAccepted;
    HandBack(view_);
}

void CPlotPropertiesSheet::OnCancelAll()
{
    // Closed, not accepted: every change bit is dropped.
    record_.frame->changes = FrameProperties::kCancelled;
    SaveActivePage();
    for (int i = 0; i < PageCount(); ++i)
        if (Page(i)->IsOpened()) Page(i)->OnCancel();
    HandBack(view_);
}
