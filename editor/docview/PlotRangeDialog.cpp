/*
 * Edits the default ranges, point counts, animation timing and styles of plots, each kept as a
 * comma-separated string in the user's settings or in a slot of the document. Rows and the timing
 * group load fields of such a string into controls, check what was typed and put it back; nothing
 * reaches the settings or the document before the dialog's accept. A document's string has one
 * more field in front, a flag where 0 means its own values count and 1 the user's. The rows share
 * one PlotRangeDefaults, whose documentMode decides which strings they read and write, so it must
 * change only between storing and loading.
 */
#include "PlotRangeDialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>

#include "AppAlerts.h"
#include "AppResources.h"
#include "ColourCombo.h"
#include "ComputeSettings.h"
#include "DocumentProperties.h"
#include "EngineManager.h"
#include "MeasureValue.h"
#include "PlotColour.h"
#include "ResIdTable.h"
#include "RequestRouting.h"
#include "SpinEdit.h"
#include "TextConvert.h"
#include "ViewFiles.h"
#include "AlertIds.h"
#include "DialogIds.h"

namespace {

constexpr int kSection = 1180;
constexpr int kWholeNumber = 5;  // the spin edit's unit of whole numbers
constexpr int kNumberTenths = 6;  // the spin edit's unit of numbers with a decimal

// Takes the text of a label, button or edit by its id. Id 0, a missing control or a control of
// another class gives an empty text, which the callers take as "no label".
std::string WindowText(QWidget* parent, unsigned id)
{
    if (!parent || id == 0) return {};
    QWidget* w = afx::GetDlgItem(parent, id);
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().toStdString();
    return {};
}

void SetWindowText(QWidget* w, const std::string& text)
{
    const QString q = QString::fromStdString(text);
    if (auto* label = qobject_cast<QLabel*>(w)) label->setText(q);
    else if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setText(q);
    else if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(q);
}

// The empty text is ruled out here before IsNumberText is asked, so an empty bound counts as no
// number.
bool IsNumber(const std::string& text) { return !text.empty() && IsNumberText(text.c_str()); }

// %g writes at most six significant digits and no trailing zeros: 10.0 becomes "10" and 0.25 stays
// "0.25". A value with more digits is rounded when it goes through the string.
std::string Number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

bool EngineRuns() { return EngineManager::Instance().EngineKind() != 0; }

// Slot 0 stands for "no slot" and reads as empty, as does a missing document. Callers rely on this
// where a kind has no slot or the dialog edits only the user's values.
std::string SlotString(DocumentProperties* properties, int slot)
{
    TextString value;
    if (!properties || slot == 0 || !properties->GetSlotString(slot, value)) return {};
    return value.c_str();
}

// Does nothing without a document or with slot 0, so the save paths need no check of their own.
void StoreSlotString(DocumentProperties* properties, int slot, const std::string& text)
{
    if (properties && slot != 0)
        properties->SetSlot(slot, text.c_str(), static_cast<int>(text.size()), DocumentProperties::kKindText, true);
}

// The message names the field by the text of its label in the dialog, so labelId must be a control
// of parent.
void Alert(QWidget* parent, unsigned labelId) { ShowAlert(AlertWarning, alertid::kBadValue, WindowText(parent, labelId).c_str()); }

}  // namespace

namespace plotrange {

// Roles 1 and 2 share the first range and 3 and 4 the second, so a string has the same layout
// whichever of the pair a kind uses. Any other role gives 7, outside the range RangeBit and
// SlotOfRole accept.
int RangeIndexOfRole(int role)
{
    switch (role) {
    case 1:
    case 2: return 0;
    case 3:
    case 4: return 1;
    case 5: return 2;
    case 6: return 3;
    default: return 7;
    }
}

// Indexes 0 to 3 give 1, 2, 4 and 8. The 7 of an unknown role gives 0, so or-ing the result in
// marks nothing.
std::uint32_t RangeBit(int index) { return index >= 0 && index <= 3 ? 1u << index : 0u; }

// Fields count from 1. In "1,0,6,20" field 3 is "6"; field 5 does not exist and reads as empty,
// the same as a field that is there but blank.
std::string ListField(const std::string& list, int n)
{
    if (n < 1) return {};
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) {
        const std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) return {};
        start = comma + 1;
    }
    const std::size_t end = list.find(',', start);
    return list.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Replaces field n in place and leaves the others as they are. Setting field 3 of "a" to "x" first
// adds two commas and gives "a,,x". The text must hold no comma itself, or the later fields would
// move.
void SetListField(std::string& list, int n, const std::string& text)
{
    if (n < 1) return;
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) {
        const std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) {
            // The missing fields are added empty.
            list += ',';
            start = list.size();
        } else {
            start = comma + 1;
        }
    }
    const std::size_t end = list.find(',', start);
    list.replace(start, end == std::string::npos ? std::string::npos : end - start, text);
}

}  // namespace plotrange

// ---- A row of range controls ----------------------------------------------------------------------

PlotRangeRow::~PlotRangeRow() = default;

CSpinEdit* PlotRangeRow::PointsEdit() const { return pointsEdit_; }

// Id 0 means the row has no such control. Rows without a table and indexes out of range give it
// too, so callers test the id and need not know the table.
unsigned PlotRangeRow::ControlId(int index) const { return controls && index >= 0 && index < kControls ? controls[index] : 0; }

// Takes over the role and the values only. The controls and the spin edit stay the row's own, so
// the copied values appear only after Show.
void PlotRangeRow::CopyValues(const PlotRangeRow& other)
{
    role = other.role;
    points = other.points;
    minimum = other.minimum;
    maximum = other.maximum;
}

// Fills the row's copies from wherever the derived class keeps its values. Read compares the
// controls with these copies to find out what changed.
void PlotRangeRow::Load()
{
    minimum = MinText();
    maximum = MaxText();
    points = Points();
}

void PlotRangeRow::Setup(QWidget* parent)
{
    Load();
    Show(parent);
}

// Goes through the row's control indexes: 1 is the role's label, 2 and 4 the lower and upper
// bound, 6 the points' label, 7 and 8 the points' edit and arrows. ControlState decides for each:
// 0 hides it, 1 shows it disabled, 2 lets it be edited. It may be called again, and then uses the
// spin edit it made the first time.
void PlotRangeRow::Show(QWidget* parent)
{
    for (int i = 0; i < kControls; ++i) {
        const int s = ControlState(i);
        const unsigned id = ControlId(i);
        QWidget* w = parent && id ? afx::GetDlgItem(parent, id) : nullptr;
        if (s != 0) {
            switch (i) {
            case 0:
                if (w && !Caption().empty()) SetWindowText(w, Caption());
                break;
            case 1:
                if (w) {
                    const std::string label = RoleLabel(parent);
                    if (!label.empty()) SetWindowText(w, label);
                }
                break;
            case 2:
            case 4: {
                const std::string& text = i == 2 ? minimum : maximum;
                if (w && !text.empty()) SetWindowText(w, text);
                break;
            }
            case 6:
                if (w) SetWindowText(w, PointsLabel(parent));
                break;
            case 8: {
                // The spin edit is made once, from the edit at index 7 and the arrows at index 8.
                // That is why it is set up at 8 and not at 7, where it does not exist yet on the
                // first pass.
                if (!pointsEdit_ && parent && ControlId(7) && ControlId(8)) {
                    int low = 1, high = 999;
                    PointsRange(low, high);
                    pointsEdit_ = compsettings::AttachSpin(parent, ControlId(7), ControlId(8), low, high, points, 5);
                }
                if (pointsEdit_) {
                    // The limits are asked for again on each call, as they depend on the row's
                    // kind. The count is clamped into them: with limits 2 to 999 a stored 0 is
                    // shown as 2.
                    int low = 1, high = 999;
                    PointsRange(low, high);
                    pointsEdit_->SetRange(low, high, std::max(low, std::min(points, high)), false, 0, kWholeNumber);
                    pointsEdit_->Holder()->setVisible(true);
                    pointsEdit_->Holder()->setEnabled(s == 2);
                    // Goes on with the next control, since the spin edit's holder has been shown
                    // and enabled here and the plain widget must not be touched below.
                    continue;
                }
                break;
            }
            case 9:
                if (role == 6)
                    if (auto* radio = qobject_cast<QRadioButton*>(w)) radio->setChecked(true);
                break;
            default: break;
            }
        }
        // Once the spin edit exists, its holder is what is shown or hidden in place of the
        // template's edit control.
        if (i == 7 && pointsEdit_) {
            pointsEdit_->Holder()->setVisible(s != 0);
            pointsEdit_->Holder()->setEnabled(s == 2);
            continue;
        }
        if (w) {
            w->setVisible(s != 0);
            w->setEnabled(s == 2);
        }
    }
}

// Shows the message first, then selects the faulty text and puts the focus on it, so that typing
// replaces it. editIndex is an index into the row's controls, not a control id.
void PlotRangeRow::Refuse(QWidget* parent, unsigned labelId, unsigned editIndex)
{
    Alert(parent, labelId);
    if (auto* edit = qobject_cast<QLineEdit*>(afx::GetDlgItem(parent, ControlId(static_cast<int>(editIndex))))) {
        edit->selectAll();
        edit->setFocus();
    }
}

// On entry low and high hold the row's present bounds; only an enabled edit replaces them. Both
// texts must be numbers and in order, where equal bounds pass. The order is compared by value,
// since as texts "10" would come before "9".
bool PlotRangeRow::ReadBounds(QWidget* parent, std::string& low, std::string& high)
{
    // A bound shown disabled cannot be mended: it is taken as it stands.
    const bool lowUsed = ControlState(2) == 2, highUsed = ControlState(4) == 2;
    if (lowUsed)
        if (auto* edit = qobject_cast<QLineEdit*>(afx::GetDlgItem(parent, ControlId(2)))) low = edit->text().trimmed().toStdString();
    if (highUsed)
        if (auto* edit = qobject_cast<QLineEdit*>(afx::GetDlgItem(parent, ControlId(4)))) high = edit->text().trimmed().toStdString();
    if (!lowUsed && !highUsed) return true;
    if (IsNumber(low) && IsNumber(high)) {
        if (std::atof(high.c_str()) < std::atof(low.c_str())) {
            // The lower bound is the one to mend.
            Refuse(parent, OrderLabelId(), 2);
            return false;
        }
        return true;
    }
    // Reached when at least one bound is no number. The lower is refused first; a disabled one is
    // let through, since the user could not correct it.
    if (!IsNumber(low)) {
        if (!lowUsed) return true;
        Refuse(parent, NumberLabelId(), 2);
        return false;
    }
    if (!highUsed) return true;
    Refuse(parent, NumberLabelId(), 4);
    return false;
}

// Reads and checks the controls and takes the new values only when all of them are good, so a
// refused row keeps its old ones. changed and rangeBits are only ever added to: the caller clears
// them first and ignores them when false is returned. Roles outside 1 to 9 mean an unused row and
// read as good.
bool PlotRangeRow::Read(QWidget* parent, std::uint32_t& rangeBits, bool& changed)
{
    if (role < 1 || role > 9) return true;
    std::string low = minimum, high = maximum;
    if (!ReadBounds(parent, low, high)) return false;
    // Compares the texts, not the numbers: "1" replaced by "1.0" counts as a change. An empty
    // bound does not.
    if ((!low.empty() && low != minimum) || (!high.empty() && high != maximum)) {
        changed = true;
        rangeBits |= plotrange::RangeBit(plotrange::RangeIndexOfRole(role));
    }
    // The points have no bit in rangeBits; a new count sets only changed. Rows whose arrows are
    // hidden, such as the animation's, keep the count they have.
    int value = points;
    if (pointsEdit_ && ControlState(8) != 0) {
        pointsEdit_->ParseText();
        if (!pointsEdit_->GetValue(&value)) {
            ReportInvalidPoints(parent);
            return false;
        }
        if (value != points) changed = true;
    }
    minimum = low;
    maximum = high;
    points = value;
    return true;
}

// Puts the values Read has taken into the derived class's store. Call it only after Read has
// returned true, or it writes the old values back.
void PlotRangeRow::Store()
{
    if (role < 1 || role > 9) return;
    StoreMin();
    StoreMax();
    StorePoints();
}

// ---- The strings of a kind's rows -------------------------------------------------------------------

namespace {

// The row slot of a role: 0-2 the variables, 3 the animation; -1 none.
int SlotOfRole(int role)
{
    const int index = plotrange::RangeIndexOfRole(role);
    return index <= 3 ? index : -1;
}

}  // namespace

// Reads the user's string for each key, 0 meaning no key, and for a document its single string
// with all rows in it. The fourth key belongs to the animation, whatever row of the dialog shows
// it.
void PlotRangeDefaults::Load(DocumentProperties* props, int documentSlot, const int rowKeys[4], bool inDocument)
{
    properties = props;
    slot = documentSlot;
    documentMode = inDocument;
    for (int i = 0; i < 4; ++i) {
        keys[i] = rowKeys[i];
        user[i] = keys[i] ? viewfiles::ReadText(kSection, keys[i]) : std::string();
    }
    document.clear();
    if (!inDocument) return;
    document = SlotString(properties, slot);
    if (document.empty()) {
        // A document without its own values starts from the user's.
        document = "1";
        // Each user string becomes three fields after the flag, and an empty one adds three empty
        // fields so that the later rows keep their places. Users' "0,6,20" and "", for example,
        // give "1,0,6,20,,," for the first two rows.
        for (const std::string& u : user) document += u.empty() ? std::string(",,,") : "," + u;
    }
}

// n is 1 for the minimum, 2 for the maximum and 3 for the points. The user has one string for each
// row; the document has all rows in one, after the flag. The maximum of role 3, in row slot 1, is
// thus field 2 of the user's second string and field 2 + 1 + 3 = 6 of the document's.
std::string PlotRangeDefaults::GetField(int role, int n) const
{
    const int s = SlotOfRole(role);
    if (s < 0) return {};
    return documentMode ? plotrange::ListField(document, n + 1 + 3 * s) : plotrange::ListField(user[s], n);
}

// Must place fields just as GetField finds them. It changes the string in memory only; SaveUser or
// SaveDoc writes it out.
void PlotRangeDefaults::SetField(int role, int n, const std::string& text)
{
    const int s = SlotOfRole(role);
    if (s < 0) return;
    if (documentMode) plotrange::SetListField(document, n + 1 + 3 * s, text);
    else plotrange::SetListField(user[s], n, text);
}

int PlotRangeDefaults::DocFlag() const { return std::atoi(plotrange::ListField(document, 1).c_str()); }

void PlotRangeDefaults::SetDocFlag(int flag) { plotrange::SetListField(document, 1, std::to_string(flag)); }

void PlotRangeDefaults::SaveUser() const
{
    for (int i = 0; i < 4; ++i)
        if (keys[i]) viewfiles::WriteText(kSection, keys[i], user[i]);
}

// Takes the stored string again and so drops edits not yet saved. A document that has none keeps
// the string built by Load.
void PlotRangeDefaults::ReloadDoc()
{
    const std::string current = SlotString(properties, slot);
    if (!current.empty()) document = current;
}

void PlotRangeDefaults::SaveDoc() const { StoreSlotString(properties, slot, document); }

// Only the flag changes in what the document has stored, so its own values are there when the user
// chooses them again. Reloading first keeps edits made in the dialog out of it.
void PlotRangeDefaults::RevertDocToDefaults()
{
    ReloadDoc();
    SetDocFlag(1);
    SaveDoc();
}

// ---- A row bound to the defaults ------------------------------------------------------------------

std::string DefaultRangeRow::MinText() const { return defaults ? defaults->GetField(role, 1) : std::string(); }
std::string DefaultRangeRow::MaxText() const { return defaults ? defaults->GetField(role, 2) : std::string(); }
void DefaultRangeRow::StoreMin()
{
    if (defaults) defaults->SetField(role, 1, minimum);
}
void DefaultRangeRow::StoreMax()
{
    if (defaults) defaults->SetField(role, 2, maximum);
}

int DefaultRangeRow::Points() const { return defaults ? std::atoi(defaults->GetField(role, 3).c_str()) : 0; }

void DefaultRangeRow::StorePoints()
{
    // The animation parameter has no points of its own.
    if (defaults && role != 6) defaults->SetField(role, 3, std::to_string(points));
}

// The upper limit is 9999 for kind 3, 99 for kinds 5, 9 and 11, and 999 for the others; only kind
// 6 needs at least 2 points.
void DefaultRangeRow::PointsRange(int& low, int& high) const
{
    low = kind == 6 ? 2 : 1;
    high = kind == 3 ? 9999 : (kind == 5 || kind == 9 || kind == 11) ? 99 : 999;
}

void DefaultRangeRow::ReportInvalidPoints(QWidget* parent)
{
    if (pointsEdit_) pointsEdit_->ReportInvalidValue(parent, 6186);
}

// The label's words are taken from another control of the same dialog. The kinds below replace the
// general choice by role; roles 2 and 4 have no words, and Show then leaves the template's label
// as it stands.
std::string DefaultRangeRow::RoleLabel(QWidget* parent) const
{
    unsigned id = role == 1 ? 6178 : role == 3 ? 6179 : role == 5 ? 6180 : role == 6 ? 6183 : 0;
    if (kind == 1 || kind == 12) {
        if (role == 1) id = 6183;
        if (role == 6) id = 6190;
    } else if (kind == 4 && role == 1) {
        id = 6181;
    } else if (kind == 8) {
        if (role == 1) id = 6181;
        if (role == 3) id = 6182;
    } else if (kind == 10) {
        if (role == 1) id = 6181;
        if (role == 3) id = 6180;
    }
    return WindowText(parent, id);
}

std::string DefaultRangeRow::PointsLabel(QWidget* parent) const { return WindowText(parent, role == 6 ? 6191 : 6186); }

// A row without a role shows nothing, which hides the spare rows of kinds with fewer variables.
// The animation's row has no points edit or arrows. What is left can be edited only while an
// engine runs and is shown disabled otherwise.
int DefaultRangeRow::ControlState(int index) const
{
    if (role == 0 || ControlId(index) == 0) return 0;
    if (role == 6 && (index == 5 || index == 7 || index == 8)) return 0;
    if (role != 6 && index == 5) return 0;
    if ((kind == 1 || kind == 12) && index == 1) return 0;
    if (kind == 6 && (role == 1 || role == 3) && index == 1) return 0;
    return EngineRuns() ? 2 : 1;
}

// ---- The animation's timing -------------------------------------------------------------------------

namespace {
// Three controls each for start, end and rate, in the order label, edit, arrows; then two unused
// places and the radio buttons for the user's and the document's timing.
constexpr unsigned kGroupControls[DefaultAnimationGroup::kControls] = {6023, 6050, 6215, 6024, 6051, 6216, 6025,
                                                                       6052, 6217, 0,    0,    6079, 6080};
constexpr unsigned kStartLabel = 6192, kEndLabel = 6193, kRateLabel = 6194, kOrderLabel = 6203;
}  // namespace

PlotAnimationGroup::~PlotAnimationGroup() = default;

unsigned PlotAnimationGroup::ControlId(int index) const { return controls_ && index >= 0 && index < kControls ? controls_[index] : 0; }

DefaultAnimationGroup::DefaultAnimationGroup() : PlotAnimationGroup(kGroupControls) {}

unsigned DefaultAnimationGroup::StartLabelId() const { return kStartLabel; }
unsigned DefaultAnimationGroup::EndLabelId() const { return kEndLabel; }
unsigned DefaultAnimationGroup::RateLabelId() const { return kRateLabel; }
unsigned DefaultAnimationGroup::OrderLabelId() const { return kOrderLabel; }
bool DefaultAnimationGroup::IsUserMode() const { return !documentFlag; }

// In the document's dialog the fields are locked while the user's timing is chosen, so the
// defaults can be seen there but not edited. The radio buttons, from index 11, appear only in that
// dialog.
int DefaultAnimationGroup::ControlState(int index) const
{
    if (ControlId(index) == 0) return 0;
    if (index <= 8) return documentVersion && !documentFlag ? 1 : 2;
    if (index >= 11) return documentVersion ? 2 : 0;
    return 0;
}

// The document's string has its flag first, so the timing starts at field 2 there and at field 1
// in the user's: "0,0,10,5" in a document is start 0, end 10, rate 5. An empty string leaves the
// present numbers alone.
void DefaultAnimationGroup::LoadSettings()
{
    const std::string& text = documentFlag ? document : user;
    if (text.empty()) return;
    const int first = documentFlag ? 2 : 1;
    // An empty field reads as 0.
    start = std::atof(plotrange::ListField(text, first).c_str());
    end = std::atof(plotrange::ListField(text, first + 1).c_str());
    rate = std::atof(plotrange::ListField(text, first + 2).c_str());
}

// Writes into the string documentFlag selects, so the flag must still be the one under which the
// numbers were read. Writing the document's timing also marks it as the one in use.
void DefaultAnimationGroup::SaveSettings()
{
    std::string& text = documentFlag ? document : user;
    const int first = documentFlag ? 2 : 1;
    plotrange::SetListField(text, first, Number(start));
    plotrange::SetListField(text, first + 1, Number(end));
    plotrange::SetListField(text, first + 2, Number(rate));
    if (documentFlag) plotrange::SetListField(text, 1, "0");
}

void DefaultAnimationGroup::LoadUser() { user = key ? viewfiles::ReadText(kSection, key) : std::string(); }
void DefaultAnimationGroup::LoadDocument() { document = SlotString(properties, slot); }
void DefaultAnimationGroup::SaveUser() const
{
    if (key) viewfiles::WriteText(kSection, key, user);
}
void DefaultAnimationGroup::SaveDocument() const { StoreSlotString(properties, slot, document); }

// Keeps the timing the document has stored and turns only its flag to 1. Edits made in the dialog
// but not saved are dropped by taking the stored string again.
void DefaultAnimationGroup::RevertToDefaults()
{
    const std::string current = SlotString(properties, slot);
    if (!current.empty()) document = current;
    plotrange::SetListField(document, 1, "1");
    SaveDocument();
}

void PlotAnimationGroup::Initialize(QWidget* parent)
{
    LoadSettings();
    ShowControls(parent);
}

// Shows start, end and rate and the radio buttons; the states mean the same as in a row. It can be
// called again after the numbers or documentFlag change.
void PlotAnimationGroup::ShowControls(QWidget* parent)
{
    for (int i = 0; i < kControls; ++i) {
        const int s = ControlState(i);
        QWidget* w = ControlId(i) ? afx::GetDlgItem(parent, ControlId(i)) : nullptr;
        if (s != 0 && (i == 2 || i == 5 || i == 8)) {
            // Indexes 2, 5 and 8 are the arrows, and dividing by 3 gives the spin edits 0, 1 and
            // 2. As in a row, the edit is made when its arrows come up, from the control before
            // them and the arrows themselves.
            QPointer<CSpinEdit>& edit = edits_[i / 3];
            if (!edit && parent && ControlId(i - 1) && ControlId(i))
                edit = compsettings::AttachSpin(parent, ControlId(i - 1), ControlId(i), 0, 1, 0, 12);
            if (edit) {
                const double value = i == 2 ? start : i == 5 ? end : rate;
                // Start and end take a sign and decimals; the rate decimals.
                if (i == 8) edit->SetRangeFromText("0.1", "25", Number(value), false, MeasureFlags::kPoint, kNumberTenths);
                else
                    edit->SetRangeFromText("-500", "500", Number(value), false, MeasureFlags::kMinus | MeasureFlags::kPoint, kNumberTenths);
                edit->setText(QString::fromStdString(Number(value)));
                edit->Holder()->setVisible(true);
                edit->Holder()->setEnabled(s == 2);
                continue;
            }
        }
        // The plain edit controls at 1, 4 and 7 lead to the same spin edits by the same division.
        if ((i == 1 || i == 4 || i == 7) && edits_[i / 3]) {
            edits_[i / 3]->Holder()->setVisible(s != 0);
            edits_[i / 3]->Holder()->setEnabled(s == 2);
            continue;
        }
        // Index 11 is checked in user mode and 12 otherwise, so one comparison serves both
        // buttons.
        if (s != 0 && i >= 11)
            if (auto* radio = qobject_cast<QRadioButton*>(w)) radio->setChecked((i == 11) == IsUserMode());
        if (w) {
            w->setVisible(s != 0);
            w->setEnabled(s == 2);
        }
    }
}

// Checks all the fields before it takes any, so a refusal leaves start, end and rate as they were.
// Without the start and end edits there is nothing to read and the timing passes unchanged.
bool PlotAnimationGroup::ReadControls(QWidget* parent, bool& changed)
{
    CSpinEdit* startEdit = edits_[0];
    CSpinEdit* endEdit = edits_[1];
    CSpinEdit* rateEdit = edits_[2];
    if (!startEdit || !endEdit) return true;
    std::string startText, endText, rateText;
    // A field left empty is no number (the edit alone would read it as 0).
    auto read = [parent](CSpinEdit* edit, std::string& text, unsigned label) {
        const bool typed = !edit->text().trimmed().isEmpty();
        edit->ParseText();
        if (typed && edit->FormatValue(text, -1)) return true;
        edit->ReportOutOfRange(parent, label);
        return false;
    };
    if (!read(startEdit, startText, StartLabelId())) return false;
    if (!read(endEdit, endText, EndLabelId())) return false;
    const double newStart = std::atof(startText.c_str()), newEnd = std::atof(endText.c_str());
    // Equal times are let through; only an end before the start is refused, and the start is then
    // the field to correct.
    if (newEnd < newStart) {
        Alert(parent, OrderLabelId());
        startEdit->FocusAndSelect();
        return false;
    }
    if (newStart != start || newEnd != end) changed = true;
    double newRate = rate;
    if (rateEdit && ControlState(8) != 0) {
        if (!read(rateEdit, rateText, RateLabelId())) {
            // A new start or end may already have set the flag. It is cleared because none of the
            // numbers are taken.
            changed = false;
            return false;
        }
        newRate = std::atof(rateText.c_str());
        if (newRate != rate) changed = true;
    }
    if (changed) {
        start = newStart;
        end = newEnd;
        rate = newRate;
    }
    return true;
}

// ---- The dialog -----------------------------------------------------------------------------------------

namespace {

// One row for each kind: the keys of the user's row strings, the document's slot for them, the key
// and slot of the timing, and the roles as bits of mask. needsEngine marks kinds that get their
// keys only while MathEngineRuns is true.
struct KindRow {
    int keys[4];
    int rowsSlot, groupKey, groupSlot;
    std::uint32_t mask;
    bool needsEngine;
};
constexpr KindRow kKindRows[CPlotRangeDlg::kKinds] = {
    {{1186, 0, 0, 1187}, 49, 1223, 62, 66, false},    {{1188, 0, 0, 1189}, 50, 1224, 63, 66, false},
    {{1190, 1191, 0, 1192}, 51, 1225, 64, 74, false}, {{1193, 1194, 0, 1195}, 86, 1226, 87, 74, false},
    {{1196, 0, 0, 1197}, 52, 1227, 65, 66, false},    {{1198, 1199, 0, 1200}, 53, 1228, 66, 74, false},
    {{1201, 1202, 0, 1203}, 54, 1229, 67, 84, true},  {{1204, 1205, 0, 1206}, 55, 1230, 68, 74, false},
    {{1207, 1208, 0, 1209}, 56, 1231, 69, 74, false}, {{1210, 1211, 1212, 1213}, 57, 1232, 70, 106, true},
    {{1214, 1215, 0, 1216}, 58, 1233, 71, 74, true},  {{1217, 1218, 1219, 1220}, 59, 1234, 72, 106, true},
    {{1221, 0, 0, 1222}, 60, 1235, 73, 66, true}};

bool MathEngineRuns()
{
    const int kind = EngineManager::Instance().EngineKind();
    return kind == 1 || kind == 4;
}

}  // namespace

// False only for a kind out of range. A kind whose engine is not running gives true with keys and
// slots left at 0, and then nothing is read or saved for it.
bool CPlotRangeDlg::KindKeys(int kind, int rowKeys[4], int& rowsSlot, int& groupKey, int& groupSlot)
{
    for (int i = 0; i < 4; ++i) rowKeys[i] = 0;
    rowsSlot = groupKey = groupSlot = 0;
    if (kind < 0 || kind >= kKinds) return false;
    const KindRow& k = kKindRows[kind];
    if (k.needsEngine && !MathEngineRuns()) {
        // Kind 10 keeps its first key without such an engine.
        if (kind == 10) rowKeys[0] = k.keys[0];
        return true;
    }
    for (int i = 0; i < 4; ++i) rowKeys[i] = k.keys[i];
    rowsSlot = k.rowsSlot;
    groupKey = k.groupKey;
    groupSlot = k.groupSlot;
    return true;
}

// Bit n of the mask stands for role n, and the roles fill the rows from the top. Mask 74 is 64 + 8
// + 2 and gives 1, 3, 6 and an empty fourth row, so the animation's place on the dialog differs
// between kinds while its key does not.
void CPlotRangeDlg::KindRoles(int kind, int roles[4])
{
    const std::uint32_t mask = kind >= 0 && kind < kKinds ? kKindRows[kind].mask : 0;
    int r = 0;
    for (int i = 0; i < 4; ++i) roles[i] = 0;
    for (int bit = 1; bit < 32 && r < 4; ++bit)
        if (mask & (1u << bit)) roles[r++] = bit;
}

// Mode 2 edits a document's values, any other mode the user's. The strings are loaded first, then
// the rows, then the timing, because each Setup or Initialize shows its values at once.
CPlotRangeDlg::CPlotRangeDlg(int mode, int dimension, int kind, const std::string& buttonCaption, DocumentProperties* properties,
                             QWidget* parent)
    : QDialog(parent), mode_(mode), dimension_(dimension), kind_(kind)
{
    const unsigned templateId = mode == 2 ? dialogid::kPlotRangeDlgDocument : dialogid::kPlotRangeDlgUser;
    if (afx::LoadDialogTemplate(GetAppResourceHandle(), templateId, template_)) setFixedSize(afx::BuildDialogControls(template_, this));
    // The caption: the dialog's own, the dimension and the opening
    // button's caption without its access key and dots.
    std::string tail;
    for (char c : buttonCaption)
        if (c != '&' && c != '.') tail += c;
    setWindowTitle(QString::fromStdString(template_.caption + (dimension == 3 ? " - 3D " : " - 2D ") + tail));

    int keys[4], rowsSlot = 0, groupKey = 0, groupSlot = 0;
    KindKeys(kind, keys, rowsSlot, groupKey, groupSlot);
    defaults_.Load(properties, rowsSlot, keys, mode == 2);
    // DocFlag reads the document's string, so it needs the Load above. Only then can documentMode
    // be set for what the rows are to show.
    rowsUseDefaults_ = mode != 2 || defaults_.DocFlag() != 0;
    // Rows on the defaults show the user's values.
    defaults_.documentMode = !rowsUseDefaults_;
    int roles[4];
    KindRoles(kind, roles);
    for (int r = 0; r < 4; ++r) {
        // The ids follow a pattern: each row lies 3 further on, its arrows 1. Row 1 has the label
        // 6014, the minimum 6041, the maximum 6042, the points 6043 and the arrows 6212. The zeros
        // are controls this dialog does not have.
        const unsigned table[PlotRangeRow::kControls] = {0, 6011u + 3 * r, 6038u + 3 * r, 6012u + 3 * r, 6039u + 3 * r,
                                                         0, 6013u + 3 * r, 6040u + 3 * r, 6211u + r,     0};
        std::copy(std::begin(table), std::end(table), tables_[r]);
        DefaultRangeRow& row = rows_[r];
        row.role = row.firstRole = roles[r];
        // The row keeps a pointer to the table, so the table is a member of the dialog and not the
        // local array.
        row.controls = tables_[r];
        row.kind = kind;
        row.defaults = &defaults_;
        row.dialog = this;
        // The role, table, kind and defaults must be set by now, as Setup asks for all of them.
        row.Setup(this);
    }
    group_.key = groupKey;
    group_.slot = groupSlot;
    group_.kind = kind;
    group_.properties = properties;
    group_.documentFlag = !rowsUseDefaults_;
    group_.documentVersion = mode == 2;
    group_.LoadUser();
    if (mode == 2) {
        group_.LoadDocument();
        // The timing has a flag of its own: a document can keep its own ranges and still use the
        // user's timing, or the other way round.
        group_.documentFlag = plotrange::ListField(group_.document, 1) == "0";
    }
    group_.Initialize(this);

    if (auto* ok = findChild<QPushButton*>(QStringLiteral("1"))) {
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    }
    if (auto* cancel = findChild<QPushButton*>(QStringLiteral("2"))) connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    if (mode == 2) {
        // Qt makes radio buttons with the same parent exclude each other. Two groups keep the
        // choice for the rows apart from the choice for the timing.
        auto* rowsGroup = new QButtonGroup(this);
        auto* timingGroup = new QButtonGroup(this);
        for (unsigned id : {kUseDefaults, kDocumentValues})
            if (auto* radio = findChild<QRadioButton*>(QString::number(id))) rowsGroup->addButton(radio);
        for (unsigned id : {6079u, 6080u})
            if (auto* radio = findChild<QRadioButton*>(QString::number(id))) timingGroup->addButton(radio);
        if (auto* radio = findChild<QRadioButton*>(QString::number(kUseDefaults)))
            connect(radio, &QRadioButton::clicked, this, [this] { RowsUseDefaults(); });
        if (auto* radio = findChild<QRadioButton*>(QString::number(kDocumentValues)))
            connect(radio, &QRadioButton::clicked, this, [this] { RowsUseDocument(); });
        if (auto* radio = findChild<QRadioButton*>(QStringLiteral("6079")))
            connect(radio, &QRadioButton::clicked, this, [this] { GroupRadio(false); });
        if (auto* radio = findChild<QRadioButton*>(QStringLiteral("6080")))
            connect(radio, &QRadioButton::clicked, this, [this] { GroupRadio(true); });
        if (auto* radio = findChild<QRadioButton*>(QString::number(rowsUseDefaults_ ? kUseDefaults : kDocumentValues)))
            radio->setChecked(true);
        EnableRows(!rowsUseDefaults_);
    }
}

CPlotRangeDlg::~CPlotRangeDlg() = default;

// Reads each row and the timing and puts them into the strings in memory. It stops at the first
// refusal, after the message; rows before it have then been stored in those strings, but nothing
// is saved. Reading the timing again for each row changes nothing after the first time.
bool CPlotRangeDlg::Validate()
{
    for (DefaultRangeRow& row : rows_) {
        std::uint32_t bits = 0;
        bool changed = false;
        if (!row.Read(this, bits, changed)) return false;
        bool timing = false;
        if (!group_.ReadControls(this, timing)) return false;
        row.Store();
        group_.SaveSettings();
    }
    return true;
}

void CPlotRangeDlg::EnableRows(bool enable)
{
    // The labels and edits of the rows; the fourth row (kinds with three
    // variables) follows them too.
    if (QWidget* w = afx::GetDlgItem(this, 6002)) w->setEnabled(enable);
    for (int r = 0; r < 4; ++r) {
        for (int i = 0; i < PlotRangeRow::kControls; ++i) {
            // The arrows belong to the spin edit and follow its holder, which index 7 takes care
            // of.
            if (i == 8) continue;
            if (i == 7 && rows_[r].PointsEdit()) {
                rows_[r].PointsEdit()->Holder()->setEnabled(enable && rows_[r].ControlState(7) == 2);
                continue;
            }
            if (QWidget* w = rows_[r].ControlId(i) ? afx::GetDlgItem(this, rows_[r].ControlId(i)) : nullptr)
                w->setEnabled(enable && rows_[r].ControlState(i) == 2);
        }
    }
}

void CPlotRangeDlg::RowsUseDefaults()
{
    // What the rows show is kept as the document's values when it reads;
    // the rows then show the user's defaults.
    Validate();
    defaults_.documentMode = false;
    for (DefaultRangeRow& row : rows_) row.Setup(this);
    // Must follow Setup, whose Show enables the controls by their state and would undo the lock.
    EnableRows(false);
    rowsUseDefaults_ = true;
}

// Nothing is read back first, since the rows were locked while they showed the defaults. Setup
// then loads the document's values into them.
void CPlotRangeDlg::RowsUseDocument()
{
    EnableRows(true);
    defaults_.documentMode = true;
    for (DefaultRangeRow& row : rows_) row.Setup(this);
    rowsUseDefaults_ = false;
}

void CPlotRangeDlg::GroupRadio(bool document)
{
    setUpdatesEnabled(false);
    bool changed = false;
    // Puts the shown numbers into the group. If the string chosen next is empty, LoadSettings
    // leaves them, so a document without a timing of its own starts from what was on the screen.
    group_.ReadControls(this, changed);
    group_.documentFlag = document;
    group_.LoadSettings();
    group_.ShowControls(this);
    setUpdatesEnabled(true);
    update();
}

// In a document, rows and timing are settled one after the other by their own choice. Own values
// are saved with the flag 0; on the defaults the user's strings are saved and the document's flag
// is turned to 1.
void CPlotRangeDlg::accept()
{
    if (mode_ != 2) {
        if (!Validate()) return;
        defaults_.SaveUser();
        group_.SaveUser();
        QDialog::accept();
        return;
    }
    if (!rowsUseDefaults_) {
        // A refused OK leaves the document as it was.
        if (!Validate()) return;
        defaults_.SetDocFlag(0);
        defaults_.SaveDoc();
    } else {
        defaults_.SaveUser();
        defaults_.RevertDocToDefaults();
    }
    if (!group_.documentFlag) {
        group_.SaveUser();
        group_.RevertToDefaults();
    } else {
        plotrange::SetListField(group_.document, 1, "0");
        group_.SaveDocument();
    }
    QDialog::accept();
}

// ---- The styles of approximate integrals, conformal maps and inequalities ----------------------------

namespace {

// A field of a member's string: a keyword chosen in a combo box (its list
// of words; the words shown are in the next list), a number in a spin
// edit, or a colour.
struct StyleField {
    // Place in the user's string, counted from 1; in a document's string it is one higher because
    // of the flag.
    int field;
    char kind;  // 'k' keyword, 'n' number, 'c' colour
    unsigned control;
    unsigned list;  // keywords; for numbers the arrows
    int low, high;
    unsigned label;
};
// The order of these tables matters: the spin edits and colour combos are numbered in the order
// their fields come up here, and the label of entry i has the id 6011 + i.
constexpr StyleField kApproxFields[] = {{1, 'k', 6138, 10038, 0, 0, 0}, {2, 'n', 6038, 6211, 1, 999, 6178}, {3, 'k', 6139, 10040, 0, 0, 0},
                                        {4, 'c', 6136, 0, 0, 0, 0},     {5, 'c', 6137, 0, 0, 0, 0},         {6, 'k', 6140, 10042, 0, 0, 0},
                                        {7, 'k', 6141, 10042, 0, 0, 0}};
constexpr StyleField kConformalFields[] = {
    {1, 'c', 6136, 0, 0, 0, 0}, {2, 'c', 6137, 0, 0, 0, 0}, {3, 'n', 6038, 6211, 2, 999, 6178}, {4, 'n', 6039, 6212, 2, 999, 6179}};
constexpr StyleField kInequalityFields[] = {{1, 'c', 6136, 0, 0, 0, 0}, {2, 'c', 6137, 0, 0, 0, 0}, {3, 'k', 6138, 10042, 0, 0, 0}};

struct MemberRow {
    unsigned userTemplate, documentTemplate;
    int key, slot;
    const StyleField* fields;
    int count;
};
// Indexed by Member, so the rows must stay in the order of that enumeration.
const MemberRow kMembers[3] = {
    {6498, 6499, 1236, 84, kApproxFields, 7}, {6503, 6504, 1238, 88, kConformalFields, 4}, {6501, 6502, 1237, 85, kInequalityFields, 3}};

// An empty text means the list has no entry for the value. The constructor uses this to leave gaps
// out of the combo boxes.
std::string KeywordText(unsigned list, int value)
{
    TextString text;
    return LoadRcDataText(list, static_cast<unsigned>(value), text) ? std::string(text.c_str()) : std::string();
}

// A colour as the plot model writes it (0x00RRGGBB) from the colour
// combo's value (0x00BBGGRR), and back; a field that names no colour the
// model knows reads 0.
std::uint32_t SwapRedBlue(std::uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// The field is read as a number first and as a colour name second. A number is in the plot model's
// order and is swapped; the table's value is returned as it is, ready for the colour combo.
std::uint32_t FieldColour(const std::string& text)
{
    PlotValueList list;
    list.ParseText(text);
    std::uint32_t rgb = 0;
    if (list.GetAt(rgb, 0)) return SwapRedBlue(rgb);
    std::uint32_t value = 0;
    const ColourTable* table = ColourTable::Shared();
    return table && table->ValueOf(text, value) ? value : 0;
}

}  // namespace

int CPlotStyleDefaultsDlg::Key(Member member) { return kMembers[member].key; }
int CPlotStyleDefaultsDlg::Slot(Member member) { return kMembers[member].slot; }

// Having a document at all decides between the two templates. The controls are made first and
// filled by ShowFields afterwards, the same way as on each later switch.
CPlotStyleDefaultsDlg::CPlotStyleDefaultsDlg(Member member, DocumentProperties* document, QWidget* parent)
    : QDialog(parent), member_(member), properties_(document), documentVersion_(document != nullptr)
{
    const MemberRow& row = kMembers[member];
    if (afx::LoadDialogTemplate(GetAppResourceHandle(), document ? row.documentTemplate : row.userTemplate, template_))
        setFixedSize(afx::BuildDialogControls(template_, this));
    setWindowTitle(QString::fromStdString(template_.caption));
    user_ = viewfiles::ReadText(kSection, row.key);
    if (document) {
        document_ = SlotString(properties_, row.slot);
        // An empty flag counts as the defaults.
        const std::string flag = plotrange::ListField(document_, 1);
        // "0,..." uses the document's own styles; "1,...", ",..." and an empty string use the
        // user's.
        documentFlag_ = !document_.empty() && !flag.empty() && std::atoi(flag.c_str()) == 0;
    }
    int colour = 0, number = 0;
    for (int i = 0; i < row.count; ++i) {
        const StyleField& f = row.fields[i];
        if (f.kind == 'k') {
            if (auto* combo = findChild<QComboBox*>(QString::number(f.control)))
                for (int value = 0; value < 32; ++value) {
                    // The words shown are in the list after the stored ones: 10039 goes with
                    // 10038. The value is kept as the item's data because a gap in the list makes
                    // it differ from the item's position.
                    const std::string shown = KeywordText(f.list + 1, value);
                    if (!shown.empty()) combo->addItem(QString::fromStdString(shown), value);
                }
        } else if (f.kind == 'n') {
            numbers_[number++] = compsettings::AttachSpin(this, f.control, f.list, f.low, f.high, f.low, 4);
        } else if (auto* place = findChild<QComboBox*>(QString::number(f.control))) {
            // The template's combo box only marks the place. Its geometry is taken before it is
            // deleted, and the colour combo gets the same object name so that it is found under
            // the same id.
            const QRect box = place->geometry();
            delete place;
            auto* combo = new CColorCombo(f.control, 20, 26, this);
            combo->setObjectName(QString::number(f.control));
            combo->Holder()->setGeometry(box.x(), box.y(), box.width(), std::max(box.height(), 22));
            combo->Init(0);
            combo->Holder()->show();
            colours_[colour++] = combo;
        }
    }
    if (auto* ok = findChild<QPushButton*>(QStringLiteral("1"))) {
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    }
    if (auto* cancel = findChild<QPushButton*>(QStringLiteral("2"))) connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    if (documentVersion_) {
        auto* group = new QButtonGroup(this);
        for (unsigned id : {6079u, 6080u})
            if (auto* radio = findChild<QRadioButton*>(QString::number(id))) {
                group->addButton(radio);
                connect(radio, &QRadioButton::clicked, this, [this, id] { Choose(id == 6080); });
            }
        // setChecked does not emit clicked, so Choose does not run while the dialog is being
        // built.
        if (auto* radio = findChild<QRadioButton*>(QString::number(documentFlag_ ? 6080 : 6079))) radio->setChecked(true);
    }
    ShowFields();
    Enable();
}

void CPlotStyleDefaultsDlg::ShowFields()
{
    const MemberRow& row = kMembers[member_];
    // The document's own values when it keeps them, else the user's.
    const bool inDocument = documentFlag_ && !document_.empty();
    const std::string& text = inDocument ? document_ : user_;
    const int offset = inDocument ? 1 : 0;
    int colour = 0, number = 0;
    for (int i = 0; i < row.count; ++i) {
        const StyleField& f = row.fields[i];
        const std::string field = plotrange::ListField(text, f.field + offset);
        if (f.kind == 'k') {
            // An empty field selects value 0. A value the box does not hold gives index -1, so
            // nothing is selected and ReadControls leaves the field's word as it was.
            if (auto* combo = findChild<QComboBox*>(QString::number(f.control)))
                combo->setCurrentIndex(combo->findData(field.empty() ? 0 : static_cast<int>(FindRcDataId(f.list, field.c_str()))));
        } else if (f.kind == 'n') {
            // An empty or unreadable field counts as 0 and is raised to the lowest value allowed,
            // which is 2 for the conformal fields.
            if (CSpinEdit* edit = numbers_[number++]) edit->SetValue(std::max(f.low, std::min(f.high, std::atoi(field.c_str()))), true);
        } else if (CColorCombo* combo = colours_[colour++]) {
            combo->SelectColour(FieldColour(field));
        }
    }
}

// Writes the controls straight into the string in use. On a refused number the fields before it
// have already been changed, but only in memory; accept saves nothing then.
bool CPlotStyleDefaultsDlg::ReadControls()
{
    const MemberRow& row = kMembers[member_];
    std::string& text = Selected();
    const int offset = documentFlag_ ? 1 : 0;
    // A document without values of its own starts from the user's.
    if (documentFlag_ && text.empty()) text = "0," + user_;
    int colour = 0, number = 0;
    for (int i = 0; i < row.count; ++i) {
        const StyleField& f = row.fields[i];
        const int at = f.field + offset;
        if (f.kind == 'k') {
            auto* combo = findChild<QComboBox*>(QString::number(f.control));
            if (combo && combo->currentIndex() >= 0) plotrange::SetListField(text, at, KeywordText(f.list, combo->currentData().toInt()));
        } else if (f.kind == 'n') {
            CSpinEdit* edit = numbers_[number++];
            int value = 0;
            if (!edit) continue;
            edit->ParseText();
            if (!edit->GetValue(&value)) {
                edit->ReportInvalidValue(this, f.label);
                return false;
            }
            plotrange::SetListField(text, at, std::to_string(value));
        } else if (CColorCombo* combo = colours_[colour++]) {
            // A colour left as it was keeps the words it was written with.
            const std::uint32_t value = combo->GetComboSelectionData() & 0xFFFFFF;
            if (combo->currentIndex() >= 0 && value != FieldColour(plotrange::ListField(text, at))) {
                char written[32];
                // The combo's 0x0000FF, which is red, is written as [flat::RGB:0x00ff0000]. It has
                // no comma, so it can stand in the list, and with its end mark it takes 23 of the
                // 32 bytes.
                std::snprintf(written, sizeof written, "[flat::RGB:0x%08x]", SwapRedBlue(value));
                plotrange::SetListField(text, at, written);
            }
        }
    }
    return true;
}

// The fields are open when the user's defaults are edited by themselves, or when the document uses
// its own styles. The user's styles shown in a document's dialog are locked.
void CPlotStyleDefaultsDlg::Enable()
{
    const bool on = !documentVersion_ || documentFlag_;
    const MemberRow& row = kMembers[member_];
    int colour = 0, number = 0;
    for (int i = 0; i < row.count; ++i) {
        const StyleField& f = row.fields[i];
        if (QWidget* label = afx::GetDlgItem(this, 6011u + static_cast<unsigned>(i))) label->setEnabled(on);
        if (f.kind == 'k') {
            if (QWidget* w = afx::GetDlgItem(this, f.control)) w->setEnabled(on);
        } else if (f.kind == 'n') {
            if (CSpinEdit* edit = numbers_[number++]) edit->Holder()->setEnabled(on);
        } else if (CColorCombo* combo = colours_[colour++]) {
            combo->Holder()->setEnabled(on);
        }
    }
    if (documentVersion_ && !properties_)
        if (QWidget* w = afx::GetDlgItem(this, 6080)) w->setEnabled(false);
}

void CPlotStyleDefaultsDlg::Choose(bool document)
{
    // What is shown goes into the string it came from when it reads.
    ReadControls();
    documentFlag_ = document;
    ShowFields();
    Enable();
}

// Saves only the string that is in use. CommitColours is called on the combos once the fields have
// been read without a refusal.
void CPlotStyleDefaultsDlg::accept()
{
    if (!ReadControls()) return;
    const MemberRow& row = kMembers[member_];
    for (CColorCombo* combo : colours_)
        if (combo) combo->CommitColours();
    if (documentFlag_) {
        plotrange::SetListField(document_, 1, "0");
        StoreSlotString(properties_, row.slot, document_);
    } else {
        viewfiles::WriteText(kSection, row.key, user_);
        // The document goes back to the defaults: its own values stay
        // for the next time.
        std::string current = SlotString(properties_, row.slot);
        // Without a document, or when it has no styles of its own, the text is empty and there is
        // no flag to turn. The stored string is taken here, not document_, so edits made before
        // switching to the defaults are not saved.
        if (!current.empty()) {
            plotrange::SetListField(current, 1, "1");
            StoreSlotString(properties_, row.slot, current);
        }
    }
    QDialog::accept();
}
