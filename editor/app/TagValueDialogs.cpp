/*
 * Builds and runs the dialogs that edit one part of a tag's appearance each: paragraph,
 * mathematics, colours, font, list labels, spacings and document values. A constructor lays out a
 * template, replaces some of its plain controls by spin edits, colour lists and drawn samples,
 * then fills them from the value before connecting signals. Edits go back into the value while the
 * author works, and OK reads once more, complaining of a bad number. A mask binder decides which
 * attributes are inherited, unset or the tag's own, which governs what is enabled and read.
 * Lengths are kept in twips and shown in one unit shared by the dialogs.
 */
#include "TagValueDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>

#include "AlertSink.h"
#include "AppResources.h"
#include "ColourCombo.h"
#include "FontTables.h"
#include "SpinEdit.h"
#include "TagAppearanceDialog.h"
#include "TagOwnerDialogs.h"
#include "TagPropertyStore.h"
#include "TextConvert.h"
#include "UnitCombos.h"
#include "ViewDialogs.h"
#include "WordList.h"
#include "platform/afx/Afx.h"
#include "AlertIds.h"
#include "DialogIds.h"

namespace tagappearance {

namespace {

constexpr int kPlainNumber = 5;  // the spin edit's unit of whole numbers
constexpr int kPointUnit = 4;
constexpr std::uint32_t kNoColour = 0x80000000u;
constexpr unsigned kCheckList = 6064, kPreview = 6010, kCaption = 6011, kDefaultsCaption = 6012;
// Each line of the check list carries the mask bit it stands for and the address of the binder
// that added it. The second is needed because several binders may put lines into one list, where
// equal bits mean different attributes.
constexpr int kLineRole = Qt::UserRole, kBinderRole = Qt::UserRole + 1;

// One unit for the whole program run: a unit chosen in one dialog is the one the next dialog opens
// with. SetTagDialogUnit keeps it within 1 to 4; it starts at points.
int gUnit = kPointUnit;

// Gives null both when the template has no such control and when the control is of another class.
// Callers therefore either test the result or make a control of their own in its place.
template <typename T> T* Item(QWidget* parent, unsigned id) { return qobject_cast<T*>(afx::GetDlgItem(parent, id)); }

QString Shown(const TextString& text) { return QString::fromUtf8(text.c_str()); }
TextString Typed(const QString& text) { return TextString(text.toUtf8().constData()); }

// Makes the template's controls and wires its buttons; it has to run first in a constructor, since
// the lookups by id that follow search what it made. When the template cannot be loaded the dialog
// stays without them, and the callers' fallbacks take over.
void BuildFromTemplate(QDialog& dialog, unsigned templateId)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(GetAppResourceHandle(), templateId, layout)) {
        dialog.setWindowTitle(QString::fromUtf8(layout.caption.c_str()));
        dialog.resize(afx::BuildDialogControls(layout, &dialog));
    }
    // The connection names QDialog::accept, but that is a virtual method, so a dialog that
    // overrides accept has its own check run when OK is clicked.
    if (auto* ok = Item<QPushButton>(&dialog, 1)) QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    if (auto* cancel = Item<QPushButton>(&dialog, 2)) QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // The hidden texts name the fields in their messages.
    for (unsigned id = 6178; id <= 6184; ++id)
        if (auto* hidden = Item<QLabel>(&dialog, id)) hidden->hide();
}

// A spin edit in the place of the template's edit. Lengths come in twips
// and are shown in the shared unit; numbers are whole.
// A template's control given up for the one built in its place: the label
// whose mnemonic chose it chooses the new one (Alt and the letter).
void HandOver(QDialog& dialog, QWidget* place, QWidget* by)
{
    // The old control is destroyed here, so a caller must copy its geometry and tab position
    // beforehand and must not use the pointer afterwards. Without an old control there is nothing
    // to hand over.
    if (!place) return;
    // Labels are moved to the new control before the delete. A QLabel forgets a buddy that is
    // destroyed, so afterwards there would be nothing left to match against.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->buddy() == place) label->setBuddy(by);
    delete place;
}

// Limits and value are twips when length is true and plain whole numbers otherwise. The new edit
// takes over the template edit's place, its label and its position in the tab order; a template
// without that edit gives a 60 by 20 field at the dialog's corner.
CSpinEdit* PlaceSpin(QDialog& dialog, unsigned editId, unsigned arrowsId, int low, int high, int value, bool length)
{
    auto* place = Item<QLineEdit>(&dialog, editId);
    const QRect box = place ? place->geometry() : QRect(0, 0, 60, 20);
    auto* spin = new CSpinEdit(&dialog);
    if (place) {
        // The new edit is put directly after the old one in the tab order, so when the old one is
        // deleted the new one is left standing in its position.
        QWidget::setTabOrder(place, spin);
        HandOver(dialog, place, spin);
    }
    spin->CreateSpinButton(editId, &dialog, arrowsId);
    // A length may be typed with a decimal point, and with a minus sign only when the range goes
    // below zero. Limits of -5760 to 5760 allow both, 0 to 2880 only the point, and a whole number
    // neither.
    const std::uint16_t allowed = length ? MeasureFlags::kPoint | (low < 0 ? MeasureFlags::kMinus : 0) : 0;
    spin->SetRange(low, high, value, false, allowed, length ? gUnit : kPlainNumber);
    // The holder is 18 wider than the edit it replaces and at least 20 high, so a template that
    // packs controls closely to the right of an edit would be overlapped.
    spin->Holder()->setGeometry(box.x(), box.y(), box.width() + 18, std::max(box.height(), 20));
    spin->Holder()->show();
    return spin;
}

// Puts a colour list where the template has an ordinary combo box, with the given colour selected.
// With offersNone the list also has an entry for no colour, which is used for backgrounds and not
// for text or mathematics.
CColorCombo* PlaceColour(QDialog& dialog, unsigned comboId, std::uint32_t value, bool offersNone)
{
    auto* place = Item<QComboBox>(&dialog, comboId);
    const QRect box = place ? place->geometry() : QRect(0, 0, 120, 22);
    auto* combo = new CColorCombo(comboId, 20, 26, &dialog);
    HandOver(dialog, place, combo);
    combo->setObjectName(QString::number(comboId));
    combo->SetOffersTransparent(offersNone);
    combo->Holder()->setGeometry(box.x(), box.y(), box.width(), std::max(box.height(), 22));
    combo->Init(value);
    combo->Holder()->show();
    return combo;
}

// The lengths of a spin edit in the shared unit: whole points step by one,
// the other units show hundredths.
void ShowInUnit(CSpinEdit& spin)
{
    // The text is parsed before the unit is changed, while the spin edit still has the unit it was
    // typed in. Setting the unit first would leave typed digits to be taken as the new unit.
    spin.ParseText();
    if (gUnit == kPointUnit) spin.SetUnit(gUnit, "1.0", -1);
    else spin.SetUnit(gUnit, "0.01", 2);
}

// The red part is the lowest byte and the blue part the third: 0x0000FF gives pure red, 0xFF0000
// pure blue. A value with anything in the top byte, such as 0x80000000, is no plain colour and
// gives the fallback.
QColor FromColourRef(std::uint32_t colour, QColor fallback)
{
    if (colour >= 0x01000000u) return fallback;
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Of the hidden caption templates, the one for the entry (chosen) shows the
// caption built from it, or nothing when it is empty; the others are hidden.
void ShowCaptionFrom(QDialog& dialog, std::initializer_list<unsigned> templates, unsigned chosen, const TagAppearanceEntry* entry,
                     int component)
{
    // Each caption label holds its own format as its text. The format is read before the label is
    // overwritten with the finished caption, so this can be done once per dialog; a second call
    // would take the finished caption for a format.
    for (unsigned id : templates) {
        auto* label = Item<QLabel>(&dialog, id);
        if (!label) continue;
        const TextString format = Typed(label->text());
        // A label is hidden when it is not the chosen one, when there is no entry to build from,
        // or when its format is empty, so at most the chosen label stays in view.
        if (id != chosen || !entry || format.IsEmpty()) {
            label->hide();
            continue;
        }
        label->setText(Shown(BuildCaption(format, *entry, component)));
        label->show();
    }
}

// The program's defaults have a caption of their own, since they are not a tag with a name. The
// component number passes on to the caption builder; 0 is given where the dialog is about the tag
// as a whole.
void ShowCaption(QDialog& dialog, const TagAppearanceEntry& entry, int component)
{
    ShowCaptionFrom(dialog, {kCaption, kDefaultsCaption}, entry.IsDefaults() ? kDefaultsCaption : kCaption, &entry, component);
}

constexpr unsigned kTitleFormat = 4307;

// A unit combo in the place of the template's combo, showing the shared
// unit.
CLabelCombo* PlaceUnits(QDialog& dialog, unsigned comboId)
{
    // The combo takes the old one's geometry and tab position before HandOver deletes it. It is
    // filled whether or not the template has a place for it, so callers get a usable combo in both
    // cases.
    auto* units = new CLabelCombo(&dialog);
    if (auto* place = Item<QComboBox>(&dialog, comboId)) {
        units->setGeometry(place->geometry());
        QWidget::setTabOrder(place, units);
        HandOver(dialog, place, units);
        units->setObjectName(QString::number(comboId));
        units->show();
    }
    units->FillAndSelectUnit(TagDialogUnit());
    return units;
}

// The window title: the name of the component edited.
void ShowTitle(QDialog& dialog, unsigned nameId) { dialog.setWindowTitle(Shown(FormatResText(kTitleFormat, GetResText(nameId).c_str()))); }

// A surface drawn by its dialog, in the place of a template's static.
class DrawnArea : public QWidget {
public:
    // Takes over the rectangle and the id of a template control and deletes that control. Anything
    // still needed from it, such as its text, must be saved before this is constructed.
    DrawnArea(QDialog& dialog, unsigned placeId, std::function<void(QPainter&, const QRect&)> draw)
        : QWidget(&dialog), draw_(std::move(draw))
    {
        QWidget* place = afx::GetDlgItem(&dialog, placeId);
        setGeometry(place ? place->geometry() : QRect(0, 0, 160, 100));
        delete place;
        setObjectName(QString::number(placeId));
        show();
    }

protected:
    // Nothing is cached: the callback runs at each repaint and reads the dialog's value as it then
    // stands. That is why the dialogs only call update() after a change.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setClipRect(rect());
        draw_(painter, rect());
    }

private:
    // The callbacks given here capture the dialog. The area is a child of that dialog, so it is
    // destroyed with it and does not paint on its own afterwards.
    std::function<void(QPainter&, const QRect&)> draw_;
};

}  // namespace

int TagDialogUnit() { return gUnit; }
// A unit outside 1 to 4 is ignored and the old one stays. This also keeps out 5, the unit of whole
// numbers, which would make lengths lose their unit in the dialogs opened later.
void SetTagDialogUnit(int unit)
{
    if (unit >= 1 && unit <= 4) gUnit = unit;
}

// ---- Value mask binder ----------------------------------------------------------------------

ValueMaskBinder::ValueMaskBinder(QWidget& dialog, int& inheritMask, int* unsetMask, int allowedUnset, bool isDefaults,
                                 std::function<void()> resolve)
    : dialog_(dialog), inheritMask_(inheritMask), unsetMask_(unsetMask), allowedUnset_(allowedUnset), isDefaults_(isDefaults),
      resolve_(std::move(resolve))
{}

// Each item joins a mask bit to its control, its unset box and the label of its line; 0 stands for
// a part it does not have. Items without a bit are dropped, as they could match nothing in a mask.
// Items must be added before Attach, which makes lines just for those present then.
void ValueMaskBinder::AddItems(std::initializer_list<Item> items)
{
    for (const Item& item : items)
        if (item.bit != 0) items_.push_back(item);
}

// For an attribute with no single control of its own, such as one shown by a group of buttons.
// UpdateEnabled runs the call when it finds no control for an item with the same bit, and the call
// sets the enabled state itself.
void ValueMaskBinder::AddCallback(int bit, std::function<void()> call) { callbacks_.emplace_back(bit, std::move(call)); }

// Id 0 means that the item has no such control and gives null without a search, so the loops over
// the items can ask for each part and test the result.
QWidget* ValueMaskBinder::Control(unsigned id) const { return id ? afx::GetDlgItem(&dialog_, id) : nullptr; }

// Tells this binder's lines from those of other binders in the same list. Without it bit 1 of one
// mask would be switched by a line meant for bit 1 of another.
bool ValueMaskBinder::Owns(const QListWidgetItem* line) const
{
    return line && line->data(kBinderRole).value<quintptr>() == reinterpret_cast<quintptr>(this);
}

// Adds the binder's lines after those already in the list, so the order of the Attach calls is the
// order the author sees. A second call, a null list or a binder without items changes nothing, and
// the binder then works with its unset boxes alone.
void ValueMaskBinder::Attach(QListWidget* list)
{
    if (list_ || !list || items_.empty()) return;
    list_ = list;
    const QSignalBlocker quiet(list);
    for (const Item& item : items_) {
        // An item without a label gets no line. Its inherit bit is then left alone by the loops
        // over the list, and it can still enable and disable its control.
        if (item.label == 0) continue;
        auto* line = new QListWidgetItem(Shown(GetResText(item.label)), list);
        line->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        line->setData(kLineRole, item.bit);
        line->setData(kBinderRole, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
        // A tick means that the tag defines the attribute itself, the reverse of the mask, where a
        // set bit means inherited. With a mask of 5, the lines of bits 1 and 4 are clear and the
        // line of bit 2 is ticked.
        line->setCheckState((inheritMask_ & item.bit) ? Qt::Unchecked : Qt::Checked);
    }
}

// Carries the masks to the ticks and boxes. Signals are held back meanwhile, because setting a
// check state raises itemChanged and would bring the dialogs' handlers in before the other lines
// are up to date.
void ValueMaskBinder::WriteControls()
{
    if (list_) {
        const QSignalBlocker quiet(list_);
        for (int row = 0; row < list_->count(); ++row) {
            QListWidgetItem* line = list_->item(row);
            if (Owns(line)) line->setCheckState((inheritMask_ & line->data(kLineRole).toInt()) ? Qt::Unchecked : Qt::Checked);
        }
    }
    // Binders made without an unset mask have inheritance only; their dialogs have no unset boxes
    // to fill.
    if (!unsetMask_) return;
    for (const Item& item : items_)
        if (auto* box = qobject_cast<QCheckBox*>(Control(item.unsetBox))) {
            const QSignalBlocker quiet(box);
            box->setChecked((*unsetMask_ & item.bit) != 0);
        }
}

// The reverse of WriteControls: ticks and boxes go into the masks, without resolving any values.
// Once it has run, OnListChanged finds no difference, so a handler of a tick must call
// OnListChanged first or the inherited value is not fetched.
void ValueMaskBinder::ReadControls()
{
    if (list_)
        for (int row = 0; row < list_->count(); ++row) {
            QListWidgetItem* line = list_->item(row);
            if (!Owns(line)) continue;
            const int bit = line->data(kLineRole).toInt();
            if (line->checkState() == Qt::Checked) inheritMask_ &= ~bit;
            else inheritMask_ |= bit;
        }
    if (!unsetMask_) return;
    for (const Item& item : items_)
        if (auto* box = qobject_cast<QCheckBox*>(Control(item.unsetBox))) {
            if (box->isChecked()) *unsetMask_ |= item.bit;
            else *unsetMask_ &= ~item.bit;
        }
}

// Brings the inherit mask in line with the ticks and answers whether a bit changed, so that
// callers refresh only then. After a change the inherited and unset values are worked out anew
// through the resolve callback.
bool ValueMaskBinder::OnListChanged()
{
    if (!list_) return false;
    bool changed = false;
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* line = list_->item(row);
        if (!Owns(line)) continue;
        const int bit = line->data(kLineRole).toInt();
        const bool ticked = line->checkState() == Qt::Checked;
        // Tick and mask bit have opposite senses, so equal truth values mean that the two
        // disagree. A line just ticked whose bit is still set compares true with true, and the
        // exclusive or clears the bit; a line in step is passed over.
        if (ticked == ((inheritMask_ & bit) != 0)) {
            inheritMask_ ^= bit;
            changed = true;
        }
    }
    // Qt raises itemChanged for other changes of a line too, such as new flags from UpdateEnabled.
    // No tick differs from the mask then, and the caller is told that there is nothing to do.
    if (!changed) return false;
    // An attribute given back to the base shows the base's value at once.
    if (resolve_) resolve_();
    // The lines and boxes are written again from the masks, so they show the state that resolving
    // has left rather than the one the author clicked.
    WriteControls();
    return true;
}

// The counterpart of OnListChanged for the unset boxes. Here a ticked box and a set bit mean the
// same, so a box is acted on when the two differ.
bool ValueMaskBinder::OnBoxClicked()
{
    if (!unsetMask_) return false;
    bool changed = false;
    for (const Item& item : items_) {
        auto* box = qobject_cast<QCheckBox*>(Control(item.unsetBox));
        if (!box || box->isChecked() == ((*unsetMask_ & item.bit) != 0)) continue;
        *unsetMask_ ^= item.bit;
        changed = true;
    }
    if (!changed) return false;
    // An attribute just unset takes its value from the source for unset ones at once. One made the
    // tag's own again has no earlier value to return to and starts from what was last shown.
    if (resolve_) resolve_();
    WriteControls();
    return true;
}

// Works from the masks, not from the ticks, so the masks must be current when it is called. It
// also has to follow each change of them, as nothing else updates the controls' enabled state.
void ValueMaskBinder::UpdateEnabled()
{
    const int unset = unsetMask_ ? *unsetMask_ : 0;
    for (const Item& item : items_) {
        // A control can be used only when its attribute is neither inherited nor unset. With an
        // inherit mask of 2 and an unset mask of 4, the control of bit 1 is enabled and those of
        // bits 2 and 4 are not.
        if (QWidget* control = Control(item.control)) {
            control->setEnabled((inheritMask_ & item.bit) == 0 && (unset & item.bit) == 0);
            // A spin edit's arrows go with it.
            if (auto* spin = dynamic_cast<CSpinEdit*>(control)) spin->Arrows().setEnabled(control->isEnabled());
        } else {
            // An item whose control is 0, or is not in the dialog, is left to its callback. Two
            // items may share the work of one control this way, so a callback can run twice in a
            // pass and must bear it.
            for (const auto& [bit, call] : callbacks_)
                if (bit == item.bit && call) call();
        }
        // The box stays enabled while its own attribute is unset, or the author could not take the
        // tick away again. It is disabled while the attribute is inherited and where unsetting is
        // not allowed.
        if (QWidget* box = Control(item.unsetBox)) box->setEnabled((inheritMask_ & item.bit) == 0 && (allowedUnset_ & item.bit) != 0);
    }
    // The defaults inherit from nothing: every line stays as it is.
    if (isDefaults_ && list_)
        for (int row = 0; row < list_->count(); ++row)
            if (QListWidgetItem* line = list_->item(row); Owns(line)) line->setFlags(line->flags() & ~Qt::ItemIsEnabled);
}

// ---- Paragraph preview ----------------------------------------------------------------------

std::vector<PreviewFill> ParagraphPreviewFills(int width, int height, const ParagraphValue& value)
{
    // The picture is a column of rows of height e, of which f, two thirds, is filled and the rest
    // is gap; d is the side margin. A picture of 160 by 180 gives d = 10, e = 10 and f = 6.
    const int w = width, d = w / 16, e = height / 18, f = 2 * e / 3;
    std::vector<PreviewFill> fills;
    fills.push_back({QRect(0, 0, w, height), PreviewFill::kWhite});
    // The paragraph's background runs from where the omitted row 4 would end to where row 11 would
    // begin. In the 160 by 180 picture that is from 56 to 120, so the colour also fills the gaps
    // between the paragraph's own rows.
    fills.push_back({QRect(QPoint(d, 5 * e + f), QPoint(w - d, 12 * e)), PreviewFill::kBackground});
    // The picture's width stands for 12240 twips, so an indent of 720 in a picture 160 wide is 720
    // * 160 / 12240 = 9. The product is taken in 64 bits to keep large lengths from overflowing.
    const auto scaled = [w](std::int32_t twips) { return static_cast<int>(static_cast<long long>(twips) * w / 12240); };
    const int left = scaled(value.lengthA), right = scaled(value.lengthB), first = scaled(value.length1), other = scaled(value.length2);
    // How much shorter than the full line each of the rows 5 to 10 is, in sixteenths, to give the
    // text a ragged edge. Row 7 is full, and row 10, the paragraph's last, loses ten sixteenths.
    constexpr int kShortening[6] = {1, 3, 0, 2, 1, 10};
    // Rows 5 to 10 are the paragraph edited, those before and after it stand for its neighbours in
    // grey, and rows 4 and 11 are left out as the space between them.
    for (int row = 1; row <= 15; ++row) {
        if (row == 4 || row == 11) continue;
        const int top = (row + 1) * e, bottom = top + f;
        const bool own = row >= 5 && row <= 10;
        // Rectangles are given by their corners: the right and bottom edges
        // are outside, as the fills take them.
        const auto span = [top, bottom](int x0, int x1) { return QRect(x0, top, x1 - x0, bottom - top); };
        // The row's strip is painted first in the colour of its ground, and the text bar over it.
        // The order of the fills matters, since the painter draws them one after another.
        fills.push_back({span(d, w - d), own ? PreviewFill::kBackground : PreviewFill::kWhite});
        int x0 = d, x1 = w - d;
        if (row == 3) x1 = (w - d) / 3;
        // The first row is placed by the first-line indent and the following ones by the
        // other-line indent, each added to the left indent. A negative sum may reach into the
        // margin but is held at the picture's edge.
        if (row == 5) x0 = std::max(0, d + left + first);
        if (row >= 6 && row <= 10) {
            x0 = std::max(0, d + other + left);
            x1 = std::min(w, w - d - right);
        }
        if (own) {
            // The shortening is taken from the row's width after the indents. Without indents, in
            // a picture 160 wide, row 10 runs from 10 to 150 and loses 10 * 140 / 16 = 87.
            const int shortening = kShortening[row - 5] * (x1 - x0) / 16;
            // The alignment decides which end gives way. For that row 10, choice 1 leaves 10 to
            // 63, choice 2 takes 43 from both ends and leaves 53 to 107, choice 3 leaves 97 to
            // 150. Choice 4 keeps the rows full and ends the last one at its middle, 80.
            switch (value.paraChoice) {
            case 1: x1 -= shortening; break;
            case 2:
                x0 += shortening / 2;
                x1 -= shortening / 2;
                break;
            case 3: x0 += shortening; break;
            case 4:
                if (row == 10) x1 = (x0 + x1) / 2;
                break;
            default: break;
            }
        }
        // Large indents can make the two ends meet or cross; such a row has no text bar, so no
        // rectangle with a negative width is handed to the painter.
        if (x1 > x0) fills.push_back({span(x0, x1), own ? PreviewFill::kText : PreviewFill::kGrey});
    }
    return fills;
}

// ---- Paragraph dialog -----------------------------------------------------------------------

namespace {
constexpr unsigned kAlignment = 6137, kUnits = 6138, kBackground = 6139, kSameIndents = 6104;
// The fields are found by counting up from these ids: field 3 has the edit 6041, the arrows 6214
// and the message name 6181. A field added in the middle would need all three series to move
// together.
constexpr unsigned kFirstSpin = 6038, kFirstArrows = 6211, kFirstMessage = 6178;
constexpr unsigned kAlignmentNames = 4309;
// Indent and spacing fields: limits in twips.
constexpr int kParagraphLimits[7][2] = {{-5760, 5760}, {-5760, 5760}, {-5760, 5760}, {-5760, 5760}, {-2880, 2880}, {0, 2880}, {0, 2880}};
// The labels that hide with the left and right indents for the defaults.
constexpr unsigned kIndentLabels[2] = {6015, 6016};
}  // namespace

// The value is changed while the author works, not just on OK, so after Cancel it may already
// differ from what was passed in. The tag's font is needed only for the text colour of the
// preview; a tag without one gets a default font value.
CTagParagraphDlg::CTagParagraphDlg(ParagraphValue& value, const DefaultsTagAppearance& base, const TagAppearanceEntry& entry,
                                   const TagAppearance& appearance, QWidget* parent)
    : QDialog(parent), value_(value), base_(base), font_(appearance.Font() ? *appearance.Font() : FontValue()),
      defaults_(entry.IsDefaults())
{
    BuildFromTemplate(*this, dialogid::kTagParagraphDlg);
    ShowCaption(*this, entry, 0);
    alignment_ = Item<QComboBox>(this, kAlignment);
    // A control that the template lacks is made here instead, so the later code can use the
    // pointer without a test. The check list has no such stand-by, which is why it is tested
    // before it is connected.
    if (!alignment_) alignment_ = new QComboBox(this);
    alignment_->setEditable(false);
    // The item data are the numbers 1 to 4 that paraChoice holds. Reading and selecting go by
    // these data, so the names may be translated freely but their order in the resources must
    // stay.
    for (int choice = 1; choice <= 4; ++choice)
        alignment_->addItem(Shown(GetResText(kAlignmentNames + static_cast<unsigned>(choice) - 1)), choice);
    same_ = Item<QCheckBox>(this, kSameIndents);
    if (!same_) same_ = new QCheckBox(this);
    if (auto* place = Item<QComboBox>(this, kUnits)) {
        const QRect box = place->geometry();
        units_ = new CLabelCombo(this);
        HandOver(*this, place, units_);
        units_->setObjectName(QString::number(kUnits));
        units_->setGeometry(box);
        units_->show();
    } else {
        units_ = new CLabelCombo(this);
    }
    units_->FillAndSelectUnit(gUnit);
    // This order of the fields is repeated in ReadControls and WriteControls and must agree with
    // the limits and the ids. The first two are the left and right indents, the next two the
    // first-line and other-line indents.
    std::int32_t* fields[7] = {&value_.lengthA, &value_.lengthB, &value_.length1, &value_.length2,
                               &value_.length3, &value_.length4, &value_.length5};
    for (unsigned i = 0; i < 7; ++i)
        spins_[i] = PlaceSpin(*this, kFirstSpin + i, kFirstArrows + i, kParagraphLimits[i][0], kParagraphLimits[i][1], *fields[i], true);
    for (CSpinEdit* spin : spins_) ShowInUnit(*spin);
    background_ = PlaceColour(*this, kBackground, static_cast<std::uint32_t>(value_.paraColour), true);
    checks_ = Item<QListWidget>(this, kCheckList);
    // The rectangles are worked out again at each repaint from the area's present size and the
    // value. A missing background colour is drawn white and a missing text colour black.
    preview_ = new DrawnArea(*this, kPreview, [this](QPainter& painter, const QRect& area) {
        const QColor background = FromColourRef(static_cast<std::uint32_t>(value_.paraColour), Qt::white);
        const QColor text = FromColourRef(static_cast<std::uint32_t>(font_.colour), Qt::black);
        for (const PreviewFill& fill : ParagraphPreviewFills(area.width(), area.height(), value_)) {
            const QColor colour = fill.brush == PreviewFill::kGrey         ? QColor(Qt::lightGray)
                                  : fill.brush == PreviewFill::kText       ? text
                                  : fill.brush == PreviewFill::kBackground ? background
                                                                           : QColor(Qt::white);
            painter.fillRect(fill.rect, colour);
        }
    });

    // There is no unset mask here: a paragraph attribute is either the tag's own or inherited from
    // the defaults' paragraph. When a tick is removed, the callback copies the defaults' values
    // over.
    binder_ = std::make_unique<ValueMaskBinder>(*this, value_.inheritMask, nullptr, 0, defaults_,
                                                [this] { value_.InheritFrom(base_.paragraph); });
    // The left and right indents, their equal setting and the background have no item here, so
    // they have no line in the list and are the tag's own in every case.
    binder_->AddItems({{kAlignment, ParagraphValue::kChoice, 0, 4338},
                       {kFirstSpin + 2, ParagraphValue::kLength1, 0, 4339},
                       {kFirstSpin + 3, ParagraphValue::kLength2, 0, 4340},
                       {kFirstSpin + 4, ParagraphValue::kLength3, 0, 4341},
                       {kFirstSpin + 5, ParagraphValue::kLength4, 0, 4342},
                       {kFirstSpin + 6, ParagraphValue::kLength5, 0, 4343}});
    binder_->Attach(checks_);

    // The defaults have no indents of their own: those rows go, and the
    // first-line and other-line indents move up into their place.
    if (defaults_) {
        same_->hide();
        for (int i = 0; i < 2; ++i) {
            spins_[i]->Holder()->hide();
            if (QWidget* label = afx::GetDlgItem(this, kIndentLabels[i])) label->hide();
        }
        // The distance is measured from the layout and not fixed. With rows at 20, 40 and 60 it is
        // 40, and the third row lands where the first one was; the five labels that belong to the
        // moved rows go up by the same amount.
        const int shift = spins_[2]->Holder()->y() - spins_[0]->Holder()->y();
        for (unsigned i = 2; i < 7; ++i) spins_[i]->Holder()->move(spins_[i]->Holder()->x(), spins_[i]->Holder()->y() - shift);
        for (unsigned id = 6017; id <= 6021; ++id)
            if (QWidget* label = afx::GetDlgItem(this, id)) label->move(label->x(), label->y() - shift);
    }
    // The controls are filled and enabled before the signals are connected below, so that setting
    // up does not count as an edit by the author.
    WriteControls();
    UpdateEnabled();

    connect(alignment_, qOverload<int>(&QComboBox::activated), this, [this](int) { Changed(); });
    // Qt raises textEdited for the author's typing and not for text set by the program, so the
    // numbers put in by WriteControls do not come back through here.
    for (CSpinEdit* spin : spins_) connect(spin, &QLineEdit::textEdited, this, [this] { Changed(); });
    background_->onSelectionChange = [this] { Changed(); };
    connect(same_, &QCheckBox::clicked, this, [this] {
        // The reading stores the new state of the box before it gets to the numbers. It may stop
        // at a bad number, which is why the left indent is copied to the right one again here;
        // writing the controls then shows the last good values.
        ReadControls(false);
        if (value_.equalLengths) {
            value_.lengthB = value_.lengthA;
            WriteControls();
        }
        UpdateEnabled();
        preview_->update();
    });
    connect(units_, qOverload<int>(&QComboBox::activated), this, [this](int) {
        // The numbers must be read before the shared unit changes, and the fields converted after
        // it. A field with a bad number keeps the last good length in the value.
        ReadControls(false);
        SetTagDialogUnit(units_->GetUnit());
        ApplyUnit();
    });
    if (checks_)
        connect(checks_, &QListWidget::itemChanged, this, [this] {
            // The writing flag keeps out changes made by WriteControls itself. When no bit of the
            // mask changed, the controls are left alone, so that a number half typed is not
            // overwritten for nothing.
            if (writing_ || !binder_->OnListChanged()) return;
            WriteControls();
            UpdateEnabled();
            preview_->update();
        });
}

CTagParagraphDlg::~CTagParagraphDlg() = default;

// For the defaults the first two fields are hidden and keep their old unit; ReadControls passes
// over the same two, so the difference does not show in the value.
void CTagParagraphDlg::ApplyUnit()
{
    for (unsigned i = defaults_ ? 2 : 0; i < 7; ++i) ShowInUnit(*spins_[i]);
}

// Called on each keystroke, so a number may be unfinished. The failed read is ignored, and the
// preview goes on with the last good value of that field and of those after it.
void CTagParagraphDlg::Changed()
{
    if (writing_) return;
    ReadControls(false);
    preview_->update();
}

void CTagParagraphDlg::UpdateEnabled()
{
    // The binder has no item for the right indent, so its field and arrows are switched here: the
    // author can use them only while the two indents are not tied together.
    spins_[1]->setEnabled(value_.equalLengths == 0);
    spins_[1]->Arrows().setEnabled(value_.equalLengths == 0);
    binder_->UpdateEnabled();
}

// Reads in the order of the fields and stops at the first bad one. What came before it is already
// stored, so false does not mean that the value is unchanged; it means that OK must not close the
// dialog.
bool CTagParagraphDlg::ReadControls(bool validating)
{
    binder_->ReadControls();
    std::int32_t* fields[7] = {&value_.lengthA, &value_.lengthB, &value_.length1, &value_.length2,
                               &value_.length3, &value_.length4, &value_.length5};
    // For the defaults the box is hidden, and the value keeps the setting it came with.
    if (!defaults_) value_.equalLengths = same_->isChecked() ? 1 : 0;
    // What the tag inherits is the defaults' and is not read back.
    if (alignment_->currentIndex() >= 0 && !(value_.inheritMask & ParagraphValue::kChoice))
        value_.paraChoice = alignment_->currentData().toInt();
    value_.paraColour = static_cast<std::int32_t>(background_->GetComboSelectionData());
    // A zero bit matches no mask, so the two indents are read whenever their fields are in use.
    // The other fields are passed over while they are inherited.
    constexpr int kBits[7] = {0,
                              0,
                              ParagraphValue::kLength1,
                              ParagraphValue::kLength2,
                              ParagraphValue::kLength3,
                              ParagraphValue::kLength4,
                              ParagraphValue::kLength5};
    for (unsigned i = defaults_ ? 2 : 0; i < 7; ++i) {
        if (value_.inheritMask & kBits[i]) continue;
        int twips = 0;
        if (!spins_[i]->GetValue(&twips)) {
            // Only OK speaks of a bad field; while typing, the rest waits.
            if (validating) spins_[i]->ReportOutOfRange(this, kFirstMessage + i);
            return false;
        }
        *fields[i] = twips;
    }
    // The tied right indent was read from its own disabled field in the loop above; the left one
    // replaces it here, so the two cannot drift apart.
    if (!defaults_ && value_.equalLengths) value_.lengthB = value_.lengthA;
    return true;
}

// Shows the whole value, replacing whatever is in the fields. The writing flag is up meanwhile,
// because selecting colours and ticking lines can call the handlers, which would read back a
// dialog only half filled.
void CTagParagraphDlg::WriteControls()
{
    writing_ = true;
    binder_->WriteControls();
    const std::int32_t fields[7] = {value_.lengthA, value_.lengthB, value_.length1, value_.length2,
                                    value_.length3, value_.length4, value_.length5};
    same_->setChecked(value_.equalLengths != 0);
    alignment_->setCurrentIndex(alignment_->findData(value_.paraChoice));
    for (unsigned i = 0; i < 7; ++i) spins_[i]->SetValue(fields[i], true);
    background_->SelectColour(static_cast<std::uint32_t>(value_.paraColour));
    writing_ = false;
}

// The dialog stays open on a bad number, with the message given by ReadControls. The colour lists
// are told to commit only once the numbers are accepted.
void CTagParagraphDlg::accept()
{
    if (!ReadControls(true)) return;
    background_->CommitColours();
    QDialog::accept();
}

// ---- Math dialog ----------------------------------------------------------------------------

namespace {
constexpr unsigned kItalic = 6104, kMathFont = 6068;
constexpr unsigned kColourCombos[3] = {6137, 6138, 6139};
constexpr unsigned kMathSpins = 6038, kMathArrows = 6214;
// Lowest and highest value of the four numbers, in the order of the edits. The first two are used
// by the sample as percentages of the font size for the scripts, which therefore cannot be larger
// than the text.
constexpr int kMathLimits[4][2] = {{25, 100}, {25, 100}, {25, 200}, {100, 200}};

// A size computed from a small percentage can come to zero, and QFont refuses a pixel size below
// one, so it is raised to one.
QFont SampleFont(const FontValue& font, int pixels, bool italic)
{
    QFont made(Shown(font.face));
    made.setPixelSize(std::max(1, pixels));
    made.setBold(font.weight == kWeightBold);
    made.setItalic(italic);
    return made;
}

// How far an italic letter leans out over the next: its overhang taken at
// the descent, from the font's metrics.
int ItalicCorrection(const QFont& font)
{
    const QFontMetrics metrics(font);
    // Qt gives a negative right bearing for a letter that reaches beyond its advance. The sign is
    // turned, and a letter that stays within its advance counts as having no overhang.
    const int overhang = std::max(0, -metrics.rightBearing(QLatin1Char('x')));
    const int height = std::max(1, metrics.height());
    // The share of the descent in the height, rounded to the nearest pixel: an overhang of 3 with
    // a descent of 5 and a height of 20 gives (15 + 10) / 20 = 1.
    return (overhang * metrics.descent() + height / 2) / height;
}
}  // namespace

// Two values are edited at once: the four numbers of the mathematics and the style within it,
// which has its own pair of masks. The font tables may be null; the sample then uses a simple rule
// for raising scripts.
CTagMathDlg::CTagMathDlg(MathValue& value, const DefaultsTagAppearance& base, const TagAppearanceEntry& entry,
                         const TagAppearance& appearance, const FontTables* fonts, QWidget* parent)
    : QDialog(parent), value_(value), base_(base), appearance_(appearance), font_(appearance.Font() ? *appearance.Font() : FontValue()),
      fonts_(fonts), entry_(&entry), defaults_(entry.IsDefaults())
{
    BuildFromTemplate(*this, dialogid::kTagMathDlg);
    ShowCaption(*this, entry, 0);
    MathStyleValue& style = value_.mathStyle;
    italic_ = Item<QCheckBox>(this, kItalic);
    if (!italic_) italic_ = new QCheckBox(this);
    const std::int32_t colours[3] = {style.mathColour, style.colour2, style.colour3};
    for (int i = 0; i < 3; ++i) colours_[i] = PlaceColour(*this, kColourCombos[i], static_cast<std::uint32_t>(colours[i]), false);
    const std::int32_t numbers[4] = {value_.mathInt1, value_.mathInt2, value_.mathInt3, value_.mathInt4};
    for (unsigned i = 0; i < 4; ++i)
        spins_[i] = PlaceSpin(*this, kMathSpins + i, kMathArrows + i, kMathLimits[i][0], kMathLimits[i][1], numbers[i], false);
    checks_ = Item<QListWidget>(this, kCheckList);
    // Draws a short line of text and formula, moving x along by the advance of each piece. Nothing
    // is measured beforehand, so a large font simply runs out of the area and is cut off there.
    sample_ = new DrawnArea(*this, kPreview, [this](QPainter& painter, const QRect& area) {
        painter.fillRect(area, Qt::white);
        const MathStyleValue& look = value_.mathStyle;
        const bool flag = look.mathFlag == 1;
        const bool upright = font_.slant != kSlantItalic;
        // Points into pixels: 12 points on a screen of 96 dots per inch are 96 * 12 / 72 = 16
        // pixels.
        const int size = sample_->logicalDpiY() * font_.size / 72;
        const int baseline = area.height() - 10;
        int x = area.width() / 20;
        const auto draw = [&](const QFont& font, const QString& text, int rise = 0) {
            painter.setFont(font);
            painter.drawText(x, baseline - rise, text);
            return QFontMetrics(font).horizontalAdvance(text);
        };
        QFont font = SampleFont(font_, size, !upright);
        painter.setPen(FromColourRef(static_cast<std::uint32_t>(font_.colour), Qt::black));
        // Half the word's own width is added as a gap before the formula: a word 30 wide moves x
        // on by 45.
        x += draw(font, QStringLiteral("Let")) * 3 / 2;
        const QColor mathColour = FromColourRef(static_cast<std::uint32_t>(look.mathColour), Qt::black);
        painter.setPen(mathColour);
        x += draw(font, QStringLiteral("4"));
        // With the italic setting on, the letters are drawn slanted, and x is pulled back by their
        // lean wherever a piece meets an italic letter. With it off, the formula keeps the slant
        // of the tag's own font and no correction is made.
        if (flag) {
            font = SampleFont(font_, size, true);
            x -= ItalicCorrection(font);
        }
        x += draw(font, QStringLiteral("x"));
        if (flag) x -= ItalicCorrection(font);
        // The raise is taken from the font of the letter that the script stands on, so it has to
        // be computed before the font is replaced by the smaller one.
        const int raise1 = ScriptRaise(QFontMetrics(font).height());
        // Both script sizes are percentages of the full size, not of each other. With 16 pixels,
        // 70 and 50 percent give 11 and 8. The second script is lifted by the sum of both raises,
        // since it stands on the first.
        font = SampleFont(font_, size * value_.mathInt1 / 100, flag || !upright);
        if (flag) x -= ItalicCorrection(font);
        x += draw(font, QStringLiteral("x"), raise1);
        if (flag) x -= ItalicCorrection(font);
        const int raise2 = ScriptRaise(QFontMetrics(font).height());
        font = SampleFont(font_, size * value_.mathInt2 / 100, flag || !upright);
        if (flag) x -= ItalicCorrection(font);
        x += draw(font, QStringLiteral("x"), raise1 + raise2);
        if (flag) x -= ItalicCorrection(font);
        font = SampleFont(font_, size, false);
        x += draw(font, QStringLiteral("  =  "));
        // The function name has a colour of its own and is drawn upright whatever the italic
        // setting says; a sixth of the width of an M separates it from its argument.
        painter.setPen(FromColourRef(static_cast<std::uint32_t>(look.colour2), Qt::black));
        x += draw(font, QStringLiteral("sin")) + QFontMetrics(font).horizontalAdvance(QLatin1Char('M')) / 6;
        painter.setPen(mathColour);
        x += draw(font, QStringLiteral("3"));
        if (flag) {
            font = SampleFont(font_, size, true);
            x -= ItalicCorrection(font);
        } else {
            font = SampleFont(font_, size, !upright);
        }
        draw(font, QStringLiteral("a"));
    });

    const bool defaults = entry.IsDefaults();
    // Null for a tag that has no mathematics of its own; unset attributes are then left as
    // inheriting has set them. The pointer is kept by the callbacks below and must stay good while
    // the dialog is open.
    const MathStyleValue* ownStyle = appearance_.MathStyle();
    valueBinder_ = std::make_unique<ValueMaskBinder>(*this, value_.inheritMask, &value_.unsetMask, defaults ? 0 : MathValue::kAllMask,
                                                     defaults, [this, ownStyle] {
                                                         // Inheriting comes first and the unset attributes
                                                         // are filled after it. The items here have no unset
                                                         // boxes, so the author cannot change the unset mask
                                                         // in this dialog, but bits already set still disable
                                                         // their numbers.
                                                         value_.InheritFrom(base_.math);
                                                         if (ownStyle) value_.FillUnset(*ownStyle);
                                                     });
    valueBinder_->AddItems({{kMathSpins, MathValue::kInt1, 0, 4334},
                            {kMathSpins + 1, MathValue::kInt2, 0, 4335},
                            {kMathSpins + 2, MathValue::kInt3, 0, 4336},
                            {kMathSpins + 3, MathValue::kInt4, 0, 4337}});
    // A second binder for the style, since its masks are separate from those of the numbers and
    // may use the same bits.
    styleBinder_ = std::make_unique<ValueMaskBinder>(*this, style.inheritMask, &style.unsetMask, 0, defaults, [this, ownStyle] {
        value_.mathStyle.InheritFrom(base_.math.mathStyle);
        if (ownStyle) value_.mathStyle.FillUnset(*ownStyle);
    });
    styleBinder_->AddItems({{kItalic, MathStyleValue::kFlag, 0, 4330},
                            {kColourCombos[0], MathStyleValue::kMathColour, 0, 4331},
                            {kColourCombos[1], MathStyleValue::kColour2, 0, 4332},
                            {kColourCombos[2], MathStyleValue::kColour3, 0, 4333}});
    // The style's lines are attached first and so stand above those of the numbers in the shared
    // list.
    styleBinder_->Attach(checks_);
    valueBinder_->Attach(checks_);
    WriteControls();
    UpdateEnabled();

    connect(italic_, &QCheckBox::clicked, this, [this] { Changed(); });
    for (CColorCombo* combo : colours_) combo->onSelectionChange = [this] { Changed(); };
    // Only the first two numbers show in the sample and redraw it as they are typed. The other two
    // are picked up whenever the controls are next read, at the latest on OK.
    for (int i = 0; i < 2; ++i) connect(spins_[i], &QLineEdit::textEdited, this, [this] { Changed(); });
    if (auto* button = Item<QPushButton>(this, kMathFont)) connect(button, &QPushButton::clicked, this, [this] { OnMathFont(); });
    if (checks_)
        connect(checks_, &QListWidget::itemChanged, this, [this] {
            if (writing_) return;
            // Both binders are asked before the results are tested. Joined in a single condition,
            // a change found by the first would keep the second from being asked.
            const bool first = styleBinder_->OnListChanged();
            const bool second = valueBinder_->OnListChanged();
            if (!first && !second) return;
            WriteControls();
            UpdateEnabled();
            sample_->update();
        });
}

CTagMathDlg::~CTagMathDlg() = default;

int CTagMathDlg::ScriptRaise(int height) const
{
    // The tables hold the superscript shift of the math fonts; without them
    // a script rises by two fifths of the height it follows.
    const int raise = fonts_ ? fonts_->ScaleMetric(5, height) : 0;
    // A zero from the tables counts as no entry, and the simple rule is used: a height of 20
    // raises the script by 8.
    return raise > 0 ? raise : height * 2 / 5;
}

void CTagMathDlg::Changed()
{
    if (writing_) return;
    ReadControls(false);
    sample_->update();
}

void CTagMathDlg::UpdateEnabled()
{
    styleBinder_->UpdateEnabled();
    valueBinder_->UpdateEnabled();
}

// The italic setting and the colours are read without looking at the masks, the numbers only when
// they are the tag's own. A bad number ends the reading, with the style already stored.
bool CTagMathDlg::ReadControls(bool validating)
{
    styleBinder_->ReadControls();
    valueBinder_->ReadControls();
    MathStyleValue& style = value_.mathStyle;
    style.mathFlag = italic_->isChecked() ? 1 : 0;
    style.mathColour = static_cast<std::int32_t>(colours_[0]->GetComboSelectionData());
    style.colour2 = static_cast<std::int32_t>(colours_[1]->GetComboSelectionData());
    style.colour3 = static_cast<std::int32_t>(colours_[2]->GetComboSelectionData());
    std::int32_t* fields[4] = {&value_.mathInt1, &value_.mathInt2, &value_.mathInt3, &value_.mathInt4};
    // The bit of a number is found by shifting, so the bits kInt1 to kInt4 must follow each other
    // in the order of the fields.
    for (unsigned i = 0; i < 4; ++i) {
        // An inherited or unset number is not the tag's: it is not read.
        if ((value_.inheritMask | value_.unsetMask) & (MathValue::kInt1 << i)) continue;
        int number = 0;
        if (!spins_[i]->GetValue(&number)) {
            if (validating) spins_[i]->ReportInvalidValue(this, 6178 + i);
            return false;
        }
        *fields[i] = number;
    }
    return true;
}

// Shows the value in the controls with the writing flag up, so that Changed does not read a partly
// filled dialog back. The italic box is ticked for a flag of exactly 1, the same test the sample
// makes.
void CTagMathDlg::WriteControls()
{
    writing_ = true;
    styleBinder_->WriteControls();
    valueBinder_->WriteControls();
    const MathStyleValue& style = value_.mathStyle;
    italic_->setChecked(style.mathFlag == 1);
    const std::int32_t colours[3] = {style.mathColour, style.colour2, style.colour3};
    for (int i = 0; i < 3; ++i) colours_[i]->SelectColour(static_cast<std::uint32_t>(colours[i]));
    const std::int32_t numbers[4] = {value_.mathInt1, value_.mathInt2, value_.mathInt3, value_.mathInt4};
    for (unsigned i = 0; i < 4; ++i) spins_[i]->SetValue(numbers[i], true);
    writing_ = false;
}

void CTagMathDlg::OnMathFont()
{
    // What has been typed or chosen so far is taken first, because the controls are rewritten from
    // the value after the font dialog and would otherwise lose it.
    ReadControls(false);
    // Its inherited attributes are the defaults' mathematics font's.
    const MathFontValue baseFont = base_.math.mathStyle.ToFont();
    // The context points to baseFont, a local that lives until the modal dialog has closed. No
    // source for unset attributes is given here, so the font dialog does not fill them.
    CTagFontDlg::Context context;
    context.entry = entry_;
    context.base = &baseFont;
    context.document = &base_.document;
    context.defaults = defaults_;
    CTagFontDlg dialog(value_.mathStyle.ToFont(), context, this);
    // The font dialog works on a copy of the style turned into a font. On Cancel the copy is
    // dropped; on OK it goes back into the style, and the controls are written again because they
    // show part of the same style.
    if (RunViewModal(dialog) != QDialog::Accepted) return;
    value_.mathStyle.FromFont(dialog.Font());
    WriteControls();
    UpdateEnabled();
    sample_->update();
}

void CTagMathDlg::accept()
{
    if (!ReadControls(true)) return;
    for (CColorCombo* combo : colours_) combo->CommitColours();
    QDialog::accept();
}

// ---- Colour dialogs -------------------------------------------------------------------------

namespace {
constexpr unsigned kFlagBox = 6108, kFontButton = 6068, kMathFontButton = 6069, kElementColour = 6137;
constexpr unsigned kUnsetBoxes[4] = {6104, 6105, 6106, 6107};
// The two templates number their colour lists differently: in the one for an element the first
// place, 6137, belongs to the element's own colour and the three of the mathematics move up by
// one.
constexpr unsigned kTextColourCombos[3] = {6137, 6138, 6139}, kElementColourCombos[3] = {6138, 6139, 6140};
constexpr unsigned kElementColourLabel = 4329;

// The defaults' element of a component, which an element inherits from.
const ElementValue& BaseElement(const DefaultsTagAppearance& base, int component)
{
    // The elements of components 13 and 14 are kept with their spacings, not in the list of
    // elements.
    if (component == 13) return base.elementSpacing[0].element;
    if (component == 14) return base.elementSpacing[1].element;
    // Components 7 to 12 are the entries 0 to 5, so component 9 gives entry 2. A number outside is
    // held to the nearest end, which keeps the index within the list.
    return base.elements[std::clamp(component, 7, 12) - 7];
}
}  // namespace

// Edits the mathematics of the text alone. No element is given, and the methods below test for
// that before they touch the element's colour, font or binder.
CTagColoursDlg::CTagColoursDlg(MathStyleValue& style, const DefaultsTagAppearance& base, const TagAppearanceEntry& entry,
                               const TagAppearance& appearance, QWidget* parent)
    : QDialog(parent), style_(style), base_(base), appearance_(appearance), entry_(&entry), defaults_(entry.IsDefaults())
{
    Build(dialogid::kTagColoursDlgText);
}

// Edits an element together with the mathematics inside it. The style works on the element's own,
// so both forms of the dialog share the code for the colours and the italic setting.
CTagColoursDlg::CTagColoursDlg(ElementValue& element, const DefaultsTagAppearance& base, const TagAppearanceEntry& entry,
                               const TagAppearance& appearance, QWidget* parent)
    : QDialog(parent), style_(element.mathStyle), element_(&element), base_(base), appearance_(appearance), entry_(&entry),
      defaults_(entry.IsDefaults())
{
    Build(dialogid::kTagColoursDlgElement);
}

CTagColoursDlg::~CTagColoursDlg() = default;

// The common part of both constructors: the template and the ids of the colour lists differ, and
// with an element there are a fourth colour, a title and a second binder.
void CTagColoursDlg::Build(unsigned templateId)
{
    BuildFromTemplate(*this, templateId);
    ShowCaption(*this, *entry_, element_ ? element_->component : style_.component);
    italic_ = Item<QCheckBox>(this, kFlagBox);
    if (!italic_) italic_ = new QCheckBox(this);
    const unsigned* combos = element_ ? kElementColourCombos : kTextColourCombos;
    const std::int32_t colours[3] = {style_.mathColour, style_.colour2, style_.colour3};
    for (int i = 0; i < 3; ++i) colours_[i] = PlaceColour(*this, combos[i], static_cast<std::uint32_t>(colours[i]), false);
    if (element_) {
        colours_[3] = PlaceColour(*this, kElementColour, static_cast<std::uint32_t>(element_->elementColour), true);
        const int component = element_->component;
        // Components 13 and 14 have the names 4285 and 4286; components 7 to 12 follow from 4287,
        // so component 9 is called by 4289.
        ShowTitle(*this, component == 13   ? 4285u
                         : component == 14 ? 4286u
                                           : 4287u + static_cast<unsigned>(std::clamp(component, 7, 12) - 7));
    }
    checks_ = Item<QListWidget>(this, kCheckList);

    // Unset attributes follow the tag's own mathematics (the defaults' for
    // a tag that has none).
    const MathStyleValue* ownStyle = appearance_.MathStyle();
    // After this the pointer is not null, so the callbacks below may use it without a test. The
    // font taken next may be null, and they do test that.
    if (!ownStyle) ownStyle = &base_.mathStyle;
    const FontValue* ownFont = appearance_.Font();
    const int component = element_ ? element_->component : 0;
    // The source of inherited attributes: the same component's mathematics in the defaults for an
    // element, else the defaults' text mathematics. The pointers lead into the defaults, which
    // must stay in place while the dialog is open.
    const MathStyleValue* baseStyle = element_ ? &BaseElement(base_, component).mathStyle : &base_.mathStyle;
    styleBinder_ = std::make_unique<ValueMaskBinder>(*this, style_.inheritMask, &style_.unsetMask, defaults_ ? 0 : MathStyleValue::kAllMask,
                                                     defaults_, [this, ownStyle, baseStyle] {
                                                         // First the inherited attributes are copied, then
                                                         // the unset ones filled from the tag's mathematics.
                                                         // The same pair of steps runs after a tick in the
                                                         // list and after a click on an unset box.
                                                         style_.InheritFrom(*baseStyle);
                                                         style_.FillUnset(*ownStyle);
                                                     });
    styleBinder_->AddItems({{kFlagBox, MathStyleValue::kFlag, kUnsetBoxes[0], 4330},
                            {combos[0], MathStyleValue::kMathColour, kUnsetBoxes[1], 4331},
                            {combos[1], MathStyleValue::kColour2, kUnsetBoxes[2], 4332},
                            {combos[2], MathStyleValue::kColour3, kUnsetBoxes[3], 4333}});
    if (element_) {
        const ElementValue* baseElement = &BaseElement(base_, component);
        elementBinder_ = std::make_unique<ValueMaskBinder>(*this, element_->inheritMask, nullptr, 0, defaults_,
                                                           [this, baseElement, ownFont, ownStyle] {
                                                               element_->InheritFrom(*baseElement);
                                                               if (ownFont) element_->FillUnset(*ownFont, *ownStyle);
                                                           });
        elementBinder_->AddItems({{kElementColour, 1, 0, kElementColourLabel}});
        // The element's colour is attached before the mathematics and so comes first in the list.
        elementBinder_->Attach(checks_);
    }
    styleBinder_->Attach(checks_);
    WriteControls();
    UpdateEnabled();

    for (unsigned id : kUnsetBoxes)
        if (auto* box = Item<QCheckBox>(this, id))
            connect(box, &QCheckBox::clicked, this, [this] {
                if (writing_ || !styleBinder_->OnBoxClicked()) return;
                WriteControls();
                UpdateEnabled();
            });
    if (checks_)
        connect(checks_, &QListWidget::itemChanged, this, [this] {
            if (writing_) return;
            const bool first = styleBinder_->OnListChanged();
            // The second binder exists only with an element. It is asked even when the first has
            // found a change, as the results are tested afterwards.
            const bool second = elementBinder_ && elementBinder_->OnListChanged();
            if (!first && !second) return;
            WriteControls();
            UpdateEnabled();
        });
    // A colour or the italic box chosen is read at once, so that a later
    // change of the masks does not put back what was shown before.
    for (CColorCombo* combo : colours_)
        if (combo)
            combo->onSelectionChange = [this] {
                if (!writing_) ReadControls();
            };
    connect(italic_, &QCheckBox::clicked, this, [this] {
        if (!writing_) ReadControls();
    });
    if (auto* button = Item<QPushButton>(this, kFontButton)) connect(button, &QPushButton::clicked, this, [this] { OnFont(); });
    if (auto* button = Item<QPushButton>(this, kMathFontButton)) connect(button, &QPushButton::clicked, this, [this] { OnMathFont(); });
}

void CTagColoursDlg::UpdateEnabled()
{
    styleBinder_->UpdateEnabled();
    if (elementBinder_) elementBinder_->UpdateEnabled();
}

// Cannot fail, as there are no numbers here; hence it returns nothing and needs no validating
// flag. The masks are read before the colours and the italic setting.
void CTagColoursDlg::ReadControls()
{
    styleBinder_->ReadControls();
    if (elementBinder_) elementBinder_->ReadControls();
    style_.mathFlag = italic_->isChecked() ? 1 : 0;
    style_.mathColour = static_cast<std::int32_t>(colours_[0]->GetComboSelectionData());
    style_.colour2 = static_cast<std::int32_t>(colours_[1]->GetComboSelectionData());
    style_.colour3 = static_cast<std::int32_t>(colours_[2]->GetComboSelectionData());
    if (element_) element_->elementColour = static_cast<std::int32_t>(colours_[3]->GetComboSelectionData());
}

// The fourth colour list is made only for an element, so both reading and writing test for the
// element first.
void CTagColoursDlg::WriteControls()
{
    writing_ = true;
    styleBinder_->WriteControls();
    if (elementBinder_) elementBinder_->WriteControls();
    italic_->setChecked(style_.mathFlag == 1);
    const std::int32_t colours[3] = {style_.mathColour, style_.colour2, style_.colour3};
    for (int i = 0; i < 3; ++i) colours_[i]->SelectColour(static_cast<std::uint32_t>(colours[i]));
    if (element_) colours_[3]->SelectColour(static_cast<std::uint32_t>(element_->elementColour));
    writing_ = false;
}

// Does nothing in the form without an element, which has no font to edit. The element's font
// inherits from the same component of the defaults, and its unset attributes follow the tag's own
// font, if it has one.
void CTagColoursDlg::OnFont()
{
    if (!element_) return;
    ReadControls();
    CTagFontDlg::Context context;
    context.entry = entry_;
    context.base = &BaseElement(base_, element_->component).font;
    context.unsetFrom = appearance_.Font();
    context.document = &base_.document;
    context.defaults = defaults_;
    CTagFontDlg dialog(element_->font, context, this);
    if (RunViewModal(dialog) != QDialog::Accepted) return;
    // None of this dialog's controls show the element's font, so nothing has to be written again
    // after it is taken over.
    element_->font = dialog.Font();
}

void CTagColoursDlg::OnMathFont()
{
    ReadControls();
    const int component = element_ ? element_->component : 0;
    // The defaults' mathematics is turned into a font so that the font dialog can inherit from it
    // like from any other. It is a local copy, good until the modal dialog closes.
    const MathFontValue baseFont = (element_ ? BaseElement(base_, component).mathStyle : base_.mathStyle).ToFont();
    CTagFontDlg::Context context;
    context.entry = entry_;
    context.base = &baseFont;
    context.document = &base_.document;
    context.defaults = defaults_;
    CTagFontDlg dialog(style_.ToFont(), context, this);
    if (RunViewModal(dialog) != QDialog::Accepted) return;
    style_.FromFont(dialog.Font());
    WriteControls();
    UpdateEnabled();
}

// Has no check that could keep the dialog open. In the form without an element the fourth colour
// list is missing and is passed over.
void CTagColoursDlg::accept()
{
    ReadControls();
    for (CColorCombo* combo : colours_)
        if (combo) combo->CommitColours();
    QDialog::accept();
}

}  // namespace tagappearance

// ---- Tag font dialog ------------------------------------------------------------------------

using namespace tagappearance;

namespace {
constexpr unsigned kFaceBox = 1136, kStyleBox = 1137, kSizeEdit = 1138, kColourLabel = 1091, kFontColour = 6137;
constexpr unsigned kSample = 6010, kFontCaptions = 6011, kMathFontCaptions = 6017, kSizeName = 6178;
// The unset boxes and the check list's lines of face, slant, weight, size
// and colour, in this order.
constexpr unsigned kFontUnsetBoxes[5] = {6104, 6105, 6106, 6107, 6108};
constexpr unsigned kFontLines[5] = {4637, 4638, 4634, 4635, 4636};
constexpr int kFontBits[5] = {FontValue::kFace, FontValue::kSlant, FontValue::kWeight, FontValue::kSize, FontValue::kColour};
constexpr unsigned kStyleNames = 4639;  // "|"-separated: regular, italic, bold, bold italic
constexpr std::int32_t kWhiteSample = static_cast<std::int32_t>(0x80000000u);
}  // namespace

// Bold is the bit 2 and italic the bit 4 in the two values together; the index has bold as 2 and
// italic as 1. Both set give 6, which becomes 2 | 1 = 3, and italic alone gives 1.
int CTagFontDlg::StyleIndex(int weight, int slant)
{
    const int v = weight | slant;
    return (v & 2) | ((v >> 2) & 1);
}

// The reverse of StyleIndex: index 1 becomes 4, normal and italic; index 2 becomes 2, bold and
// upright; index 3 becomes 6, both. Other bits of the index are ignored.
void CTagFontDlg::StyleFromIndex(int index, std::int32_t& weight, std::int32_t& slant)
{
    const int f = (index & 1) * 4 | (index & 2);
    weight = (f & 2) ? kWeightBold : kWeightNormal;
    slant = (f & 4) ? kSlantItalic : kSlantUpright;
}

// Edits a copy of the font; the caller takes it with Font() when the dialog was accepted, so
// Cancel leaves the caller's font as it was. The pointers in the context must stay good until the
// dialog is closed.
CTagFontDlg::CTagFontDlg(const FontValue& font, const Context& context, QWidget* parent)
    : QDialog(parent), font_(font), context_(context), math_(font.IsMathFont())
{
    BuildFromTemplate(*this, dialogid::kTagFontDlg);
    // One template for each of: a tag's own font, a component's, the
    // defaults' component's and the defaults' own; the ordinary fonts' and
    // the mathematics fonts' apart.
    const bool defaults = context_.entry && context_.entry->IsDefaults();
    // For a component's font of the defaults pick is 2, which for a mathematics font chooses the
    // caption 6017 + 2 = 6019. The other seven captions are hidden.
    const unsigned pick = defaults ? (font_.component != 0 ? 2 : 3) : (font_.component != 0 ? 1 : 0);
    const unsigned first = math_ ? kMathFontCaptions : kFontCaptions;
    ShowCaptionFrom(*this,
                    {kFontCaptions, kFontCaptions + 1, kFontCaptions + 2, kFontCaptions + 3, kMathFontCaptions, kMathFontCaptions + 1,
                     kMathFontCaptions + 2, kMathFontCaptions + 3},
                    first + pick, context_.entry, font_.component);
    face_ = Item<QComboBox>(this, kFaceBox);
    style_ = Item<QComboBox>(this, kStyleBox);
    size_ = Item<QLineEdit>(this, kSizeEdit);
    if (!face_) face_ = new QComboBox(this);
    if (!style_) style_ = new QComboBox(this);
    style_->setEditable(false);
    if (!size_) size_ = new QLineEdit(this);
    face_->addItems(QFontDatabase::families());
    checks_ = Item<QListWidget>(this, kCheckList);
    // The sample's text is in the template's label, and the drawn area deletes that label. The
    // text has to be saved before the area is made.
    if (auto* place = Item<QLabel>(this, kSample)) sampleText_ = place->text();
    sample_ = new DrawnArea(*this, kSample, [this](QPainter& painter, const QRect& area) {
        // Without the document's weights and slants there is no sample.
        if (!context_.document) return;
        const std::int32_t background = context_.background;
        painter.fillRect(area,
                         background == kWhiteSample ? QColor(Qt::white) : FromColourRef(static_cast<std::uint32_t>(background), Qt::white));
        QFont shown(Shown(font_.face));
        shown.setPixelSize(std::max(1, logicalDpiY() * font_.size / 72));
        const DocumentValue& document = *context_.document;
        // The font knows only bold or not; the document says which weights and slants these stand
        // for. The weight is held to 100 to 900 before it goes to Qt, and a slant other than 0 is
        // drawn as italic.
        const int weight = font_.weight == kWeightBold ? document.boldWeight : document.normalWeight;
        shown.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
        shown.setItalic((font_.slant == kSlantItalic ? document.italicSlant : document.uprightSlant) != 0);
        painter.setFont(shown);
        painter.setPen(math_ ? QColor(Qt::black) : FromColourRef(static_cast<std::uint32_t>(font_.colour), Qt::black));
        painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, sampleText_);
    });
    // The colour list exists only for ordinary fonts; for a mathematics font colour_ stays unmade,
    // and the later code tests it before each use.
    if (!math_) {
        colour_ = PlaceColour(*this, kFontColour, static_cast<std::uint32_t>(font_.colour), false);
    } else {
        // A mathematics font takes its colour from the mathematics.
        for (unsigned id : {kFontColour, kFontUnsetBoxes[4], kColourLabel})
            if (QWidget* control = afx::GetDlgItem(this, id)) control->hide();
    }

    // Inherited attributes come from the base; unset ones follow the font
    // given for them. A mathematics font's colour is never unset.
    const int allowed = context_.defaults ? 0 : math_ ? FontValue::kAllMask & ~FontValue::kColour : FontValue::kAllMask;
    // Base and source of unset attributes are both optional. Without one of them the attributes
    // concerned simply keep the values they have.
    binder_ = std::make_unique<ValueMaskBinder>(*this, font_.inheritMask, &font_.unsetMask, allowed, context_.defaults, [this] {
        if (context_.base) font_.InheritFrom(*context_.base);
        if (context_.unsetFrom) font_.FillUnset(*context_.unsetFrom);
    });
    // Slant and weight have no control of their own here, which makes the binder run their
    // callbacks. For a mathematics font the fifth entry, the colour, gets no item and so no line
    // in the list.
    const unsigned controls[5] = {kFaceBox, 0, 0, kSizeEdit, kFontColour};
    for (int i = 0; i < (math_ ? 4 : 5); ++i) binder_->AddItems({{controls[i], kFontBits[i], kFontUnsetBoxes[i], kFontLines[i]}});
    // The style box serves weight and slant together.
    binder_->AddCallback(FontValue::kSlant, [this] { FillStyles(); });
    binder_->AddCallback(FontValue::kWeight, [this] { FillStyles(); });
    binder_->Attach(checks_);
    WriteControls();
    UpdateEnabled();

    connect(face_, qOverload<int>(&QComboBox::activated), this, [this](int) { Changed(); });
    connect(size_, &QLineEdit::textEdited, this, [this] { Changed(); });
    // The style goes straight into the font here, because ReadControls does not read the style
    // box. Weight and slant are each set only when they are the font's own; an inherited or unset
    // one keeps its value.
    connect(style_, qOverload<int>(&QComboBox::activated), this, [this](int) {
        std::int32_t weight = 0, slant = 0;
        StyleFromIndex(style_->currentData().toInt(), weight, slant);
        const int unset = font_.unsetMask;
        if (!(font_.inheritMask & FontValue::kWeight) && !(unset & FontValue::kWeight)) font_.weight = weight;
        if (!(font_.inheritMask & FontValue::kSlant) && !(unset & FontValue::kSlant)) font_.slant = slant;
        sample_->update();
    });
    if (colour_) colour_->onSelectionChange = [this] { Changed(); };
    for (unsigned id : kFontUnsetBoxes)
        if (auto* box = Item<QCheckBox>(this, id))
            connect(box, &QCheckBox::clicked, this, [this] {
                // Changed reads each edit as it is made, so the values that are written back here
                // are current. A size that was not a good number is replaced by the last good one.
                if (writing_ || !binder_->OnBoxClicked()) return;
                WriteControls();
                UpdateEnabled();
                sample_->update();
            });
    if (checks_)
        connect(checks_, &QListWidget::itemChanged, this, [this] {
            if (writing_ || !binder_->OnListChanged()) return;
            WriteControls();
            UpdateEnabled();
            sample_->update();
        });
}

CTagFontDlg::~CTagFontDlg() = default;

// Null both for a bit that is not one of the five and for a box that the template lacks.
QCheckBox* CTagFontDlg::UnsetBox(int bit) const
{
    for (int i = 0; i < 5; ++i)
        if (kFontBits[i] == bit) return Item<QCheckBox>(const_cast<CTagFontDlg*>(this), kFontUnsetBoxes[i]);
    return nullptr;
}

// Lists the styles that the author may choose just now and selects the present one. It may run
// several times in a row, since the binder calls it for slant and for weight and UpdateEnabled
// calls it again; each run builds the list anew.
void CTagFontDlg::FillStyles()
{
    const QSignalBlocker quiet(style_);
    const bool ownWeight = !(font_.inheritMask & FontValue::kWeight) && !(font_.unsetMask & FontValue::kWeight);
    const bool ownSlant = !(font_.inheritMask & FontValue::kSlant) && !(font_.unsetMask & FontValue::kSlant);
    const int bold = font_.weight == kWeightBold ? 2 : 0;
    const int italic = font_.slant == kSlantItalic ? 1 : 0;
    const QStringList names = Shown(GetResText(kStyleNames)).split('|');
    style_->clear();
    for (int index = 0; index < 4 && index < names.size(); ++index) {
        // What the font does not define itself stays as it is.
        if (ownWeight != ownSlant && ownWeight && (index & 1) != italic) continue;
        // When just one of the two is the font's own, the entries that would change the other are
        // left out. With an own weight and an inherited italic slant, italic and bold italic
        // remain, the indices 1 and 3; with an own slant and an inherited bold, 2 and 3.
        if (ownWeight != ownSlant && ownSlant && (index & 2) != bold) continue;
        style_->addItem(names[index], index);
    }
    // The present style passes both filters, so it is in the list as long as the resources name
    // all four styles. Selection goes by the data, since the row changes with the filter.
    style_->setCurrentIndex(style_->findData(bold | italic));
    style_->setEnabled(ownWeight || ownSlant);
}

void CTagFontDlg::UpdateEnabled()
{
    binder_->UpdateEnabled();
    // The colour's button goes with its list.
    if (colour_)
        for (QWidget* part : colour_->Holder()->findChildren<QWidget*>()) part->setEnabled(colour_->isEnabled());
    // Needed even though the callbacks do the same: it is the last word on the style box after the
    // binder has gone through its items.
    FillStyles();
}

void CTagFontDlg::WriteControls()
{
    writing_ = true;
    binder_->WriteControls();
    // The fixed-string match ignores case, so a face stored with other capitals still finds its
    // family.
    int at = face_->findText(Shown(font_.face), Qt::MatchFixedString);
    // A face that is not installed here is added at the top of the list, so that the document's
    // font is shown and kept instead of being replaced by an installed one.
    if (at < 0 && !font_.face.IsEmpty()) {
        face_->insertItem(0, Shown(font_.face));
        at = 0;
    }
    face_->setCurrentIndex(at >= 0 ? at : 0);
    size_->setText(QString::number(font_.size));
    if (colour_) colour_->SelectColour(static_cast<std::uint32_t>(font_.colour));
    FillStyles();
    writing_ = false;
}

// Reads only what the font defines itself. Face and colour are stored before the size is looked
// at, so a bad size does not hold them back; false speaks of the size alone.
bool CTagFontDlg::ReadControls()
{
    const auto own = [this](int bit) { return !(font_.inheritMask & bit) && !(font_.unsetMask & bit); };
    if (own(FontValue::kFace) && face_->currentIndex() >= 0) font_.face = Typed(face_->currentText());
    if (own(FontValue::kColour) && colour_) font_.colour = static_cast<std::int32_t>(colour_->GetComboSelectionData());
    if (!own(FontValue::kSize)) return true;
    // A whole number written as such: not "12.5", not "012".
    bool ok = false;
    const QString text = size_->text();
    const int size = text.toInt(&ok);
    // Sizes run from 1 to 999. Turning the number back into text and comparing refuses other
    // spellings of a good number, such as "+12" or one with a space before it.
    if (!ok || size <= 0 || size > 999 || QString::number(size) != text) return false;
    font_.size = size;
    return true;
}

void CTagFontDlg::Changed()
{
    if (writing_) return;
    ReadControls();
    sample_->update();
}

void CTagFontDlg::accept()
{
    // The message names the field by the text of a hidden label, empty when the template has none.
    // The size is then selected, so that typing replaces it.
    if (!ReadControls()) {
        const QLabel* name = Item<QLabel>(this, kSizeName);
        ShowAlert(AlertInfo, alertid::kNotANumber, (name ? Typed(name->text()) : TextString()).c_str());
        size_->setFocus();
        size_->selectAll();
        return;
    }
    if (colour_) colour_->CommitColours();
    QDialog::accept();
}

namespace tagappearance {

// ---- List labels ------------------------------------------------------------------------------

namespace {
constexpr unsigned kListSpins = 6038, kListArrows = 6211, kListUnits = 6141, kListColumn = 6109, kListFont = 6068;
constexpr unsigned kPlacementButtons[3] = {6078, 6079, 6080};
// The values do not follow the order of the buttons: the second button stands for 3 and the third
// for 2. Reading and writing both go through this table.
constexpr std::int32_t kPlacementValues[3] = {1, 3, 2};
constexpr int kListLimits[2] = {8640, 5760};
constexpr unsigned kListMessages = 6178;
constexpr unsigned kLabelColours[3] = {6137, 6138, 6139}, kLabelColour = 6140;
}  // namespace

// Edits the lengths, column setting and placement of a list, and with them the colours and
// mathematics of its labels. These have three sets of masks, so three binders share the check
// list.
CTagComponent1Dlg::CTagComponent1Dlg(ListValue& value, const DefaultsTagAppearance& base, const TagAppearanceEntry& entry,
                                     const TagAppearance& appearance, QWidget* parent)
    : QDialog(parent), value_(value), base_(base), appearance_(appearance), entry_(&entry), defaults_(entry.IsDefaults())
{
    BuildFromTemplate(*this, dialogid::kTagComponent1Dlg);
    // The labels are component 1: their element carries the number.
    ShowCaption(*this, entry, value_.element.component);
    const std::int32_t lengths[2] = {value_.listLength1, value_.listLength2};
    for (unsigned i = 0; i < 2; ++i) {
        spins_[i] = PlaceSpin(*this, kListSpins + i, kListArrows + i, 0, kListLimits[i], lengths[i], true);
        ShowInUnit(*spins_[i]);
    }
    units_ = PlaceUnits(*this, kListUnits);
    column_ = Item<QCheckBox>(this, kListColumn);
    if (!column_) column_ = new QCheckBox(this);
    for (int i = 0; i < 3; ++i) {
        placements_[i] = Item<QRadioButton>(this, kPlacementButtons[i]);
        if (!placements_[i]) placements_[i] = new QRadioButton(this);
        // Exclusive buttons under one parent allow one choice at a time, which ReadFields relies
        // on when it looks for the checked one.
        placements_[i]->setAutoExclusive(true);
    }
    ElementValue& element = value_.element;
    MathStyleValue& style = element.mathStyle;
    italic_ = Item<QCheckBox>(this, kFlagBox);
    if (!italic_) italic_ = new QCheckBox(this);
    const std::int32_t colours[3] = {style.mathColour, style.colour2, style.colour3};
    for (int i = 0; i < 3; ++i) colours_[i] = PlaceColour(*this, kLabelColours[i], static_cast<std::uint32_t>(colours[i]), false);
    colours_[3] = PlaceColour(*this, kLabelColour, static_cast<std::uint32_t>(element.elementColour), true);
    checks_ = Item<QListWidget>(this, kCheckList);

    binder_ = std::make_unique<ValueMaskBinder>(*this, value_.inheritMask, nullptr, 0, defaults_,
                                                [this] { value_.InheritFrom(base_.list); });
    binder_->AddItems({{kListSpins, ListValue::kLength1, 0, 4640},
                       {kListSpins + 1, ListValue::kLength2, 0, 4641},
                       {kListColumn, ListValue::kFlag, 0, 4642},
                       {0, ListValue::kPlacement, 0, 4643}});
    // The placement is shown by three buttons and has no control id, so the callback enables or
    // disables them together.
    binder_->AddCallback(ListValue::kPlacement, [this] {
        const bool own = !(value_.inheritMask & ListValue::kPlacement);
        for (QRadioButton* button : placements_) button->setEnabled(own);
    });
    // The labels' colour and mathematics: inherited from the defaults'
    // labels, unset ones following the tag's own font and mathematics.
    const FontValue* ownFont = appearance_.Font();
    const MathStyleValue* ownStyle = appearance_.MathStyle();
    if (!ownStyle) ownStyle = &base_.mathStyle;
    // The labels' element inherits from the defaults' labels; its unset attributes are filled only
    // for a tag with a font of its own, as the filling needs both a font and a mathematics style.
    elementBinder_ = std::make_unique<ValueMaskBinder>(*this, element.inheritMask, nullptr, 0, defaults_, [this, ownFont, ownStyle] {
        value_.element.InheritFrom(base_.list.element);
        if (ownFont) value_.element.FillUnset(*ownFont, *ownStyle);
    });
    elementBinder_->AddItems({{kLabelColour, 1, 0, kElementColourLabel}});
    styleBinder_ = std::make_unique<ValueMaskBinder>(*this, style.inheritMask, &style.unsetMask, defaults_ ? 0 : MathStyleValue::kAllMask,
                                                     defaults_, [this, ownStyle] {
                                                         value_.element.mathStyle.InheritFrom(base_.list.element.mathStyle);
                                                         value_.element.mathStyle.FillUnset(*ownStyle);
                                                     });
    styleBinder_->AddItems({{kFlagBox, MathStyleValue::kFlag, kUnsetBoxes[0], 4330},
                            {kLabelColours[0], MathStyleValue::kMathColour, kUnsetBoxes[1], 4331},
                            {kLabelColours[1], MathStyleValue::kColour2, kUnsetBoxes[2], 4332},
                            {kLabelColours[2], MathStyleValue::kColour3, kUnsetBoxes[3], 4333}});
    // The order of these calls gives the order of the lines: the list's own attributes, the
    // labels' colour, then their mathematics.
    binder_->Attach(checks_);
    elementBinder_->Attach(checks_);
    styleBinder_->Attach(checks_);
    WriteControls();
    UpdateEnabled();

    connect(units_, qOverload<int>(&QComboBox::activated), this, [this](int) {
        // Both lengths are read in the old unit before the shared one changes; ShowInUnit then
        // brings each field over to the new unit.
        ReadControls(false);
        SetTagDialogUnit(units_->GetUnit());
        for (CSpinEdit* spin : spins_) ShowInUnit(*spin);
    });
    // What is typed or chosen is taken at once, so that a later change of
    // the masks does not put back what was shown before.
    for (CSpinEdit* spin : spins_) connect(spin, &QLineEdit::textEdited, this, [this] { ReadFields(false); });
    connect(column_, &QCheckBox::clicked, this, [this] { ReadFields(false); });
    for (QRadioButton* button : placements_) connect(button, &QRadioButton::clicked, this, [this] { ReadFields(false); });
    connect(italic_, &QCheckBox::clicked, this, [this] { ReadFields(false); });
    for (CColorCombo* combo : colours_)
        combo->onSelectionChange = [this] {
            if (!writing_) ReadFields(false);
        };
    for (unsigned id : kUnsetBoxes)
        if (auto* box = Item<QCheckBox>(this, id))
            connect(box, &QCheckBox::clicked, this, [this] {
                // The fields are not read here because each of them is taken when it is changed.
                // Writing the controls after a change of the mask therefore loses nothing but a
                // length that is not a good number.
                if (writing_ || !styleBinder_->OnBoxClicked()) return;
                WriteControls();
                UpdateEnabled();
            });
    if (checks_)
        connect(checks_, &QListWidget::itemChanged, this, [this] {
            if (writing_) return;
            // Takes the fields under the old masks, and not through ReadControls: that would also
            // copy the ticks into the masks, and the binders would then find no change and not
            // fetch the inherited values.
            ReadFields(false);
            // Each binder is asked in turn and its answer kept, since a tick belongs to one of
            // them and a short-circuit could pass over the others.
            const bool list = binder_->OnListChanged();
            const bool element = elementBinder_->OnListChanged();
            const bool style = styleBinder_->OnListChanged();
            if (!list && !element && !style) return;
            WriteControls();
            UpdateEnabled();
        });
    if (auto* font = Item<QPushButton>(this, kListFont)) connect(font, &QPushButton::clicked, this, [this] { OnFont(); });
    if (auto* font = Item<QPushButton>(this, kMathFontButton)) connect(font, &QPushButton::clicked, this, [this] { OnMathFont(); });
}

CTagComponent1Dlg::~CTagComponent1Dlg() = default;

void CTagComponent1Dlg::UpdateEnabled()
{
    binder_->UpdateEnabled();
    elementBinder_->UpdateEnabled();
    styleBinder_->UpdateEnabled();
}

// The masks are read first, as ReadFields uses them to decide which controls hold values of the
// tag's own.
bool CTagComponent1Dlg::ReadControls(bool validating)
{
    if (writing_) return true;
    binder_->ReadControls();
    elementBinder_->ReadControls();
    styleBinder_->ReadControls();
    return ReadFields(validating);
}

// Goes on after a bad length, so the settings and colours below are still stored; the false result
// only tells OK to stay. While the controls are being written nothing is read, and that counts as
// success.
bool CTagComponent1Dlg::ReadFields(bool validating)
{
    if (writing_) return true;
    // What the tag inherits is the defaults' and is not read back.
    std::int32_t* fields[2] = {&value_.listLength1, &value_.listLength2};
    constexpr int kBits[2] = {ListValue::kLength1, ListValue::kLength2};
    bool all = true;
    for (int i = 0; i < 2; ++i) {
        if (value_.inheritMask & kBits[i]) continue;
        int twips = 0;
        if (spins_[i]->GetValue(&twips)) {
            *fields[i] = twips;
            continue;
        }
        if (validating) spins_[i]->ReportOutOfRange(this, kListMessages + static_cast<unsigned>(i));
        all = false;
    }
    if (!(value_.inheritMask & ListValue::kFlag)) value_.listFlag = column_->isChecked() ? 1 : 0;
    if (!(value_.inheritMask & ListValue::kPlacement))
        for (int i = 0; i < 3; ++i)
            if (placements_[i]->isChecked()) value_.listPlacement = kPlacementValues[i];
    ElementValue& element = value_.element;
    MathStyleValue& style = element.mathStyle;
    // An attribute of the labels' mathematics that is inherited or unset is not the tag's. Its
    // control shows a value from elsewhere, which must not be stored as if it had been chosen
    // here.
    const int notOwn = style.inheritMask | style.unsetMask;
    if (!(notOwn & MathStyleValue::kFlag)) style.mathFlag = italic_->isChecked() ? 1 : 0;
    std::int32_t* colours[3] = {&style.mathColour, &style.colour2, &style.colour3};
    constexpr int kColourBits[3] = {MathStyleValue::kMathColour, MathStyleValue::kColour2, MathStyleValue::kColour3};
    for (int i = 0; i < 3; ++i)
        if (!(notOwn & kColourBits[i])) *colours[i] = static_cast<std::int32_t>(colours_[i]->GetComboSelectionData());
    // The element has a single attribute of its own in this dialog, bit 1, its colour.
    if (!(element.inheritMask & 1)) element.elementColour = static_cast<std::int32_t>(colours_[3]->GetComboSelectionData());
    return all;
}

void CTagComponent1Dlg::WriteControls()
{
    writing_ = true;
    binder_->WriteControls();
    elementBinder_->WriteControls();
    styleBinder_->WriteControls();
    spins_[0]->SetValue(value_.listLength1, true);
    spins_[1]->SetValue(value_.listLength2, true);
    column_->setChecked(value_.listFlag != 0);
    // Qt does not let the checked button of an exclusive group be unchecked directly; the old
    // choice goes when the matching button is checked. A placement other than 1, 2 or 3 therefore
    // leaves the buttons as they are.
    for (int i = 0; i < 3; ++i) placements_[i]->setChecked(value_.listPlacement == kPlacementValues[i]);
    const MathStyleValue& style = value_.element.mathStyle;
    italic_->setChecked(style.mathFlag == 1);
    const std::int32_t colours[3] = {style.mathColour, style.colour2, style.colour3};
    for (int i = 0; i < 3; ++i) colours_[i]->SelectColour(static_cast<std::uint32_t>(colours[i]));
    colours_[3]->SelectColour(static_cast<std::uint32_t>(value_.element.elementColour));
    writing_ = false;
}

// The labels' font inherits from the defaults' labels, while its unset attributes follow the tag's
// own font. It is replaced only on OK, and no control of this dialog shows it.
void CTagComponent1Dlg::OnFont()
{
    ReadControls(false);
    CTagFontDlg::Context context;
    context.entry = entry_;
    context.base = &base_.list.element.font;
    context.unsetFrom = appearance_.Font();
    context.document = &base_.document;
    context.defaults = defaults_;
    CTagFontDlg dialog(value_.element.font, context, this);
    if (RunViewModal(dialog) != QDialog::Accepted) return;
    value_.element.font = dialog.Font();
}

// Reads first, so that the font dialog starts from the colours as chosen and so that the rewriting
// afterwards does not undo them.
void CTagComponent1Dlg::OnMathFont()
{
    ReadControls(false);
    const MathFontValue baseFont = base_.list.element.mathStyle.ToFont();
    CTagFontDlg::Context context;
    context.entry = entry_;
    context.base = &baseFont;
    context.document = &base_.document;
    context.defaults = defaults_;
    // The labels' mathematics is drawn on their colour.
    context.background = value_.element.elementColour;
    CTagFontDlg dialog(value_.element.mathStyle.ToFont(), context, this);
    if (RunViewModal(dialog) != QDialog::Accepted) return;
    value_.element.mathStyle.FromFont(dialog.Font());
    WriteControls();
    UpdateEnabled();
}

// ReadControls brings masks and fields up to date together and speaks of a bad length; only when
// both lengths are good are the colours committed and the dialog closed.
void CTagComponent1Dlg::accept()
{
    if (!ReadControls(true)) return;
    for (CColorCombo* combo : colours_) combo->CommitColours();
    QDialog::accept();
}

// ---- Element spacing ------------------------------------------------------------------------

namespace {
constexpr unsigned kSpacingSpins = 6038, kSpacingArrows = 6211, kSpacingUnits = 6137, kElementButton = 6068, kOwnFontButton = 6069,
                   kOwnFontLabel = 6100;
// Upper limits of the fields, which start at 0: the first for the plain factors, the second in
// twips for the lengths.
constexpr int kFactorLimit = 1000, kSpaceLimit = 5760;
constexpr unsigned kElementSpacingNames[2] = {4283, 4284};
}  // namespace

// Serves two components, told apart by whether the value has a font of its own. That choice gives
// the title, the entry of the defaults to inherit from, and whether the font button is shown.
CTagComponent23Dlg::CTagComponent23Dlg(ElementSpacingValue& value, const DefaultsTagAppearance& base, const TagAppearanceEntry& entry,
                                       const TagAppearance& appearance, QWidget* parent)
    : QDialog(parent), value_(value), base_(base), entry_(entry), appearance_(appearance), defaults_(entry.IsDefaults())
{
    BuildFromTemplate(*this, dialogid::kTagComponent23Dlg);
    ShowCaption(*this, entry, value_.component);
    const int which = value_.HasOwnFont() ? 1 : 0;
    ShowTitle(*this, kElementSpacingNames[which]);
    const std::int32_t fields[5] = {value_.scale1, value_.scale2, value_.length1, value_.length2, value_.length3};
    for (unsigned i = 0; i < 5; ++i) {
        // The first two fields are whole factors and the last three lengths. Only the lengths take
        // part in the shared unit, here and when another unit is chosen.
        const bool length = i >= 2;
        spins_[i] = PlaceSpin(*this, kSpacingSpins + i, kSpacingArrows + i, 0, length ? kSpaceLimit : kFactorLimit, fields[i], length);
        if (length) ShowInUnit(*spins_[i]);
    }
    units_ = PlaceUnits(*this, kSpacingUnits);
    checks_ = Item<QListWidget>(this, kCheckList);
    // Only the script spacing has a text of its own.
    if (!value_.HasOwnFont())
        for (unsigned id : {kOwnFontButton, kOwnFontLabel})
            if (QWidget* control = afx::GetDlgItem(this, id)) control->hide();

    // The callback below keeps this reference, which leads into the defaults and not to a local
    // copy, so it is still good after the constructor has ended.
    const ElementSpacingValue& from = base_.elementSpacing[which];
    binder_ = std::make_unique<ValueMaskBinder>(*this, value_.inheritMask, nullptr, 0, defaults_,
                                                [this, &from] { value_.InheritFrom(from); });
    binder_->AddItems({{kSpacingSpins, ElementSpacingValue::kScale1, 0, 4320},
                       {kSpacingSpins + 1, ElementSpacingValue::kScale2, 0, 4321},
                       {kSpacingSpins + 2, ElementSpacingValue::kLength1, 0, 4322},
                       {kSpacingSpins + 3, ElementSpacingValue::kLength2, 0, 4323},
                       {kSpacingSpins + 4, ElementSpacingValue::kLength3, 0, 4324}});
    binder_->Attach(checks_);
    WriteControls();
    UpdateEnabled();

    connect(units_, qOverload<int>(&QComboBox::activated), this, [this](int) {
        // Reading stops at the first bad field, so lengths after it are not stored by this call;
        // those typed earlier were already taken as they were edited.
        ReadControls(false);
        SetTagDialogUnit(units_->GetUnit());
        for (unsigned i = 2; i < 5; ++i) ShowInUnit(*spins_[i]);
    });
    for (CSpinEdit* spin : spins_)
        connect(spin, &QLineEdit::textEdited, this, [this] {
            if (!writing_) ReadControls(false);
        });
    if (checks_)
        connect(checks_, &QListWidget::itemChanged, this, [this] {
            if (writing_) return;
            // The fields were read on each keystroke, so a tick needs no reading first. Rewriting
            // then shows the defaults' number for an attribute just given back.
            if (!binder_->OnListChanged()) return;
            WriteControls();
            UpdateEnabled();
        });
    if (auto* button = Item<QPushButton>(this, kElementButton)) connect(button, &QPushButton::clicked, this, [this] { OnElement(); });
    if (auto* button = Item<QPushButton>(this, kOwnFontButton)) connect(button, &QPushButton::clicked, this, [this] { OnFont(); });
}

CTagComponent23Dlg::~CTagComponent23Dlg() = default;

void CTagComponent23Dlg::UpdateEnabled() { binder_->UpdateEnabled(); }

// A bad field ends the reading, with the earlier ones stored. While WriteControls is at work
// nothing is read and the answer is true.
bool CTagComponent23Dlg::ReadControls(bool validating)
{
    if (writing_) return true;
    // The masks are the binder's: a tick takes effect when it is made.
    std::int32_t* fields[5] = {&value_.scale1, &value_.scale2, &value_.length1, &value_.length2, &value_.length3};
    constexpr int kBits[5] = {ElementSpacingValue::kScale1, ElementSpacingValue::kScale2, ElementSpacingValue::kLength1,
                              ElementSpacingValue::kLength2, ElementSpacingValue::kLength3};
    for (unsigned i = 0; i < 5; ++i) {
        // What the tag inherits is the defaults' and is not read back.
        if (value_.inheritMask & kBits[i]) continue;
        int number = 0;
        if (!spins_[i]->GetValue(&number)) {
            if (validating) {
                // Factors and lengths have different messages: a length is reported as out of
                // range, a factor as an invalid value. The names of the fields count up from 6178.
                if (i < 2) spins_[i]->ReportInvalidValue(this, 6178 + i);
                else spins_[i]->ReportOutOfRange(this, 6178 + i);
            }
            return false;
        }
        *fields[i] = number;
    }
    return true;
}

void CTagComponent23Dlg::WriteControls()
{
    writing_ = true;
    binder_->WriteControls();
    const std::int32_t fields[5] = {value_.scale1, value_.scale2, value_.length1, value_.length2, value_.length3};
    for (unsigned i = 0; i < 5; ++i) spins_[i]->SetValue(fields[i], true);
    writing_ = false;
}

void CTagComponent23Dlg::OnElement()
{
    // Takes what is in the fields before another window opens on top; a bad number is passed over
    // here and is spoken of only on OK.
    ReadControls(false);
    // The element dialog edits a copy: the element changes only on OK there,
    // and the tag only on OK here.
    ElementValue copy = value_.element;
    CTagColoursDlg dialog(copy, base_, entry_, appearance_, this);
    if (RunViewModal(dialog) != QDialog::Accepted) return;
    value_.element = copy;
}

// Its button is hidden for the component without a font, and the test here keeps the method from
// doing anything for it. The base is entry 1 of the defaults' spacings, the one the constructor
// picks for a value with a font.
void CTagComponent23Dlg::OnFont()
{
    if (!value_.HasOwnFont()) return;
    ReadControls(false);
    CTagFontDlg::Context context;
    context.entry = &entry_;
    context.base = &base_.elementSpacing[1].font;
    context.unsetFrom = appearance_.Font();
    context.document = &base_.document;
    context.defaults = defaults_;
    CTagFontDlg dialog(value_.font, context, this);
    if (RunViewModal(dialog) != QDialog::Accepted) return;
    value_.font = dialog.Font();
}

void CTagComponent23Dlg::accept()
{
    if (!ReadControls(true)) return;
    QDialog::accept();
}

// ---- Table, matrix and display spacing ------------------------------------------------------

namespace {
constexpr unsigned kSpacingNames[3] = {4293, 4294, 4295};
// The order of the dialog's fields: the edits 6038 to 6043 with their
// arrows, the value's bit, whether a length, and the message of a bad
// number (out of range for the lengths).
struct SpacingField {
    // One row of the table below describes a field completely except for its edit id, which is the
    // row number added to the first edit's id.
    unsigned arrows;
    int bit;
    bool length;
    unsigned message;
};
// The order is that of the edits on the template, not of the value: the first field is scale2 and
// the second scale1. SpacingNumber lists the members in this same order, and the two must be
// changed together.
constexpr SpacingField kSpacingFields[6] = {{6212, SpacingValue::kScale2, false, 6178}, {6211, SpacingValue::kScale1, false, 6179},
                                            {6213, SpacingValue::kScale3, false, 6181}, {6214, SpacingValue::kScale4, false, 6180},
                                            {6215, SpacingValue::kLength1, true, 6182}, {6216, SpacingValue::kLength2, true, 6183}};
// Gives the member itself, so that the same call serves for reading and for writing. The index is
// not checked and must be 0 to 5.
std::int32_t& SpacingNumber(SpacingValue& value, int index)
{
    std::int32_t* fields[6] = {&value.scale2, &value.scale1, &value.scale3, &value.scale4, &value.length1, &value.length2};
    return *fields[index];
}
}  // namespace

// One template serves components 4, 5 and 6, which become 0, 1 and 2 in the titles and in the
// defaults' spacings. There are no unset attributes here, only inherited ones.
CTagComponent456Dlg::CTagComponent456Dlg(SpacingValue& value, const DefaultsTagAppearance& base, const TagAppearanceEntry& entry,
                                         QWidget* parent)
    : QDialog(parent), value_(value), base_(base), defaults_(entry.IsDefaults())
{
    BuildFromTemplate(*this, dialogid::kTagComponent456Dlg);
    ShowCaption(*this, entry, value_.component);
    const int which = std::clamp(value_.component, 4, 6) - 4;
    ShowTitle(*this, kSpacingNames[which]);
    for (int i = 0; i < 6; ++i) {
        const auto& field = kSpacingFields[i];
        spins_[i] = PlaceSpin(*this, kSpacingSpins + static_cast<unsigned>(i), field.arrows, 0, field.length ? kSpaceLimit : kFactorLimit,
                              SpacingNumber(value_, i), field.length);
    }
    units_ = PlaceUnits(*this, kSpacingUnits);
    // The last two fields are the lengths; the four factors before them keep their whole numbers
    // whatever unit is chosen.
    for (int i = 4; i < 6; ++i) ShowInUnit(*spins_[i]);
    checks_ = Item<QListWidget>(this, kCheckList);

    const SpacingValue& from = base_.spacing[which];
    binder_ = std::make_unique<ValueMaskBinder>(*this, value_.inheritMask, nullptr, 0, defaults_,
                                                [this, &from] { value_.InheritFrom(from); });
    // A display keeps no least horizontal space: neither its line nor its
    // field is shown.
    const bool display = value_.component == 6;
    for (int i = 0; i < 6; ++i) {
        if (display && kSpacingFields[i].bit == SpacingValue::kLength1) {
            spins_[i]->Holder()->hide();
            if (QWidget* label = afx::GetDlgItem(this, 6016)) label->hide();
            continue;
        }
        // The line's label goes by the field's number, so leaving out the hidden field of a
        // display does not shift the labels of the fields after it.
        binder_->AddItems({{kSpacingSpins + static_cast<unsigned>(i), kSpacingFields[i].bit, 0, 4318 + static_cast<unsigned>(i)}});
    }
    binder_->Attach(checks_);
    WriteControls();
    UpdateEnabled();

    connect(units_, qOverload<int>(&QComboBox::activated), this, [this](int) {
        // As in the other dialogs, the numbers are taken in the old unit before the shared unit is
        // replaced and the two lengths are shown anew.
        ReadControls(false);
        SetTagDialogUnit(units_->GetUnit());
        for (int i = 4; i < 6; ++i) ShowInUnit(*spins_[i]);
    });
    for (CSpinEdit* spin : spins_)
        connect(spin, &QLineEdit::textEdited, this, [this] {
            if (!writing_) ReadControls(false);
        });
    if (checks_)
        connect(checks_, &QListWidget::itemChanged, this, [this] {
            if (writing_) return;
            if (!binder_->OnListChanged()) return;
            WriteControls();
            UpdateEnabled();
        });
}

CTagComponent456Dlg::~CTagComponent456Dlg() = default;

void CTagComponent456Dlg::UpdateEnabled() { binder_->UpdateEnabled(); }

bool CTagComponent456Dlg::ReadControls(bool validating)
{
    if (writing_) return true;
    for (int i = 0; i < 6; ++i) {
        const auto& field = kSpacingFields[i];
        // A field hidden for a display is passed over, so its number stays as it was and cannot
        // block OK. isHidden asks about the holder itself and does not depend on the dialog being
        // on the screen.
        if ((value_.inheritMask & field.bit) || spins_[i]->Holder()->isHidden()) continue;
        int number = 0;
        if (!spins_[i]->GetValue(&number)) {
            if (validating) {
                if (field.length) spins_[i]->ReportOutOfRange(this, field.message);
                else spins_[i]->ReportInvalidValue(this, field.message);
            }
            return false;
        }
        // Stored through the same table of members that WriteControls shows, so a field cannot be
        // read into one member and shown from another.
        SpacingNumber(value_, i) = number;
    }
    return true;
}

void CTagComponent456Dlg::WriteControls()
{
    writing_ = true;
    binder_->WriteControls();
    for (int i = 0; i < 6; ++i) spins_[i]->SetValue(SpacingNumber(value_, i), true);
    writing_ = false;
}

void CTagComponent456Dlg::accept()
{
    if (!ReadControls(true)) return;
    QDialog::accept();
}

// ---- Document values ------------------------------------------------------------------------

namespace {
constexpr unsigned kDefaultTags = 6136, kDocumentUnits = 6137, kSameSides = 6104;
// The boxes come in pairs, a level box and the box with that level's text, one pair for each of
// the two kinds of list; index 0 of both belongs together.
constexpr unsigned kLevelBoxes[2] = {6138, 6140}, kTextBoxes[2] = {6139, 6141};
constexpr unsigned kDocumentSpins = 6038, kDocumentArrows = 6211, kDocumentMessages = 6178;
constexpr unsigned kListLevelNames = 4275;  // "|"-separated names of the four list levels
constexpr int kMaxSide = 5760;  // twips
constexpr int kHiddenTag = 0x40;  // tag flag of a tag the author does not choose
}  // namespace

// Edits values of the document as a whole, which inherit from nothing, so there is no mask binder
// and no check list. The table supplies the tags to choose from and the store with its list texts.
CTagDocumentDlg::CTagDocumentDlg(DocumentValue& value, TagAppearanceTable& table, QWidget* parent) : QDialog(parent), value_(value)
{
    BuildFromTemplate(*this, dialogid::kTagDocumentDlg);
    tags_ = Item<QComboBox>(this, kDefaultTags);
    if (!tags_) tags_ = new QComboBox(this);
    // Chosen among the paragraph tags, never typed.
    tags_->setEditable(false);
    // The paragraph tags, headings and verbatim ones a paragraph can take,
    // shown by their display names and kept by their internal names.
    for (const TagAppearanceEntry& entry : table.Entries()) {
        const int kind = entry.Identity().kind;
        // Left out are the defaults, tags of kinds other than 2 to 4, and tags marked as hidden
        // from the author.
        if (entry.IsDefaults() || kind < 2 || kind > 4 || (entry.Identity().tagFlags & kHiddenTag)) continue;
        tags_->addItem(Shown(entry.DisplayName()), Shown(entry.Identity().name));
    }
    same_ = Item<QCheckBox>(this, kSameSides);
    if (!same_) same_ = new QCheckBox(this);
    // The level is a whole number from 1 to 7; the two sides after it are lengths, which unlike a
    // paragraph's indents cannot be negative.
    spins_[0] = PlaceSpin(*this, kDocumentSpins, kDocumentArrows, 1, 7, value_.level, false);
    spins_[1] = PlaceSpin(*this, kDocumentSpins + 1, kDocumentArrows + 1, 0, kMaxSide, value_.lengthA, true);
    spins_[2] = PlaceSpin(*this, kDocumentSpins + 2, kDocumentArrows + 2, 0, kMaxSide, value_.lengthB, true);
    ShowInUnit(*spins_[1]);
    ShowInUnit(*spins_[2]);
    if (auto* place = Item<QComboBox>(this, kDocumentUnits)) {
        const QRect box = place->geometry();
        units_ = new CLabelCombo(this);
        HandOver(*this, place, units_);
        units_->setObjectName(QString::number(kDocumentUnits));
        units_->setGeometry(box);
        units_->show();
    } else {
        units_ = new CLabelCombo(this);
    }
    units_->FillAndSelectUnit(TagDialogUnit());
    const QStringList levelNames = Shown(GetResText(kListLevelNames)).split('|');
    const TagPropertyStore& store = table.Store();
    for (int which = 0; which < 2; ++which) {
        levelBoxes_[which] = Item<QComboBox>(this, kLevelBoxes[which]);
        textBoxes_[which] = Item<QComboBox>(this, kTextBoxes[which]);
        if (!levelBoxes_[which]) levelBoxes_[which] = new QComboBox(this);
        if (!textBoxes_[which]) textBoxes_[which] = new QComboBox(this);
        levelBoxes_[which]->setEditable(false);
        // Stops at the shorter of the number of levels and the names in the resources. Each entry
        // keeps its level number, counted from 1, as its data.
        for (int level = 1; level <= ListTextsValue::kLevels && level <= levelNames.size(); ++level)
            levelBoxes_[which]->addItem(levelNames[level - 1], level);
        // A format or bullet is one of the store's: the store keeps no
        // other word (a word it does not know would be dropped and the
        // later levels would move up).
        FillListTextCombo(*textBoxes_[which], store, Texts(which).property);
        connect(levelBoxes_[which], qOverload<int>(&QComboBox::activated), this, [this](int) {
            // The text shown goes into the level it was chosen for, then the
            // newly chosen level's text is shown.
            ReadControls(false);
            // With level 1 shown and 3 chosen, reading puts the text into the first level and
            // moves shownLevel_ to 3, and writing then shows the third level's text.
            WriteControls();
        });
    }
    WriteControls();
    UpdateEnabled();

    connect(same_, &QCheckBox::clicked, this, [this] {
        // Reading stores the state of the box, and the left side is copied to the right one while
        // they are tied. Writing then shows the copy in the right field.
        ReadControls(false);
        if (value_.equalLengths) {
            value_.lengthB = value_.lengthA;
            WriteControls();
        }
        UpdateEnabled();
    });
    connect(units_, qOverload<int>(&QComboBox::activated), this, [this](int) {
        ReadControls(false);
        SetTagDialogUnit(units_->GetUnit());
        ShowInUnit(*spins_[1]);
        ShowInUnit(*spins_[2]);
    });
}

CTagDocumentDlg::~CTagDocumentDlg() = default;

void CTagDocumentDlg::UpdateEnabled()
{
    // No binder works here, so the right side's field and its arrows are switched by hand,
    // together.
    spins_[2]->setEnabled(value_.equalLengths == 0);
    spins_[2]->Arrows().setEnabled(value_.equalLengths == 0);
}

// Unlike in the other dialogs a bad number does not end the reading: the field keeps its last good
// value, and the rest, list texts included, is still stored.
bool CTagDocumentDlg::ReadControls(bool validating)
{
    if (writing_) return true;
    value_.defaultText = tags_->currentIndex() >= 0 ? Typed(tags_->currentData().toString()) : TextString();
    value_.equalLengths = same_->isChecked() ? 1 : 0;
    std::int32_t* fields[3] = {&value_.level, &value_.lengthA, &value_.lengthB};
    bool all = true;
    for (int i = 0; i < 3; ++i) {
        // While the sides are tied, the right field is disabled and not read; the left value is
        // copied to it after the loop.
        if (i == 2 && value_.equalLengths) break;
        int number = 0;
        if (spins_[i]->GetValue(&number)) {
            *fields[i] = number;
            continue;
        }
        // A bad number stops OK only when the focus is still in its field. One that was left for
        // another control is ignored, and the last good number stays.
        if (!validating || focusWidget() != spins_[i]) continue;
        if (i == 0) spins_[i]->ReportInvalidValue(this, kDocumentMessages);
        else spins_[i]->ReportOutOfRange(this, kDocumentMessages + static_cast<unsigned>(i));
        all = false;
    }
    if (value_.equalLengths) value_.lengthB = value_.lengthA;
    for (int which = 0; which < 2; ++which) {
        // The text belongs to the level shown until now, so it is stored before shownLevel_ moves
        // on. In the other order the old level's text would land in the newly chosen one.
        Texts(which).levelText[shownLevel_[which] - 1] = ChosenListText(*textBoxes_[which]);
        const int level = levelBoxes_[which]->currentIndex() >= 0 ? levelBoxes_[which]->currentData().toInt() : 0;
        // Takes over only a level within the list's range, since shownLevel_ less one is used as
        // an index without a further check.
        if (level >= 1 && level <= ListTextsValue::kLevels) shownLevel_[which] = level;
    }
    return all;
}

void CTagDocumentDlg::WriteControls()
{
    writing_ = true;
    tags_->setCurrentIndex(tags_->findData(Shown(value_.defaultText)));
    same_->setChecked(value_.equalLengths != 0);
    spins_[0]->SetValue(value_.level, true);
    spins_[1]->SetValue(value_.lengthA, true);
    spins_[2]->SetValue(value_.lengthB, true);
    for (int which = 0; which < 2; ++which) {
        // The level box is set to the level whose text is shown beside it, so the pair stays in
        // step even when the box had no valid choice.
        levelBoxes_[which]->setCurrentIndex(levelBoxes_[which]->findData(shownLevel_[which]));
        SelectListText(*textBoxes_[which], Texts(which).levelText[shownLevel_[which] - 1]);
    }
    writing_ = false;
}

// A false answer means that a message was given for the field with the focus; the dialog then
// stays open, with the other values already stored.
void CTagDocumentDlg::accept()
{
    if (!ReadControls(true)) return;
    QDialog::accept();
}

}  // namespace tagappearance
