/*
 * Shows colours as swatches with names and keeps the lists of several open combos in step through
 * one shared ColourTable. Init fills the list from that table, creating and loading it for the
 * first combo, and then registers the combo; only registered combos are rebuilt when another one
 * changes the table. An edit through SetColourEntry goes into the list first, then into the table,
 * and the other combos then list the table again. CommitColours carries the table on to the
 * program's stored names. The closed field and the rows of the list are painted by the same
 * function, so they look alike.
 */
#include "ColourCombo.h"

#include "AppAlerts.h"
#include "AsciiText.h"
#include "NamedColourDialog.h"
#include "TextConvert.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <algorithm>
#include <strings.h>
#include "AlertIds.h"

namespace {

constexpr int kItemHeight = 22;

std::string Trimmed(const std::string& text) { return asciitext::Trimmed(text, " "); }

bool SameIgnoringCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The low byte is red, the next green and the third blue: 0x00FF8040 gives red 64, green 128, blue
// 255. The top byte is dropped, so a special colour is drawn from its lower three bytes alone.
QColor SwatchColour(std::uint32_t value)
{
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>(value >> 8 & 0xFF), static_cast<int>(value >> 16 & 0xFF));
}

// Draws one item: the swatch (none for the transparent entry at the top) and
// the text at the text offset.
void DrawColourItem(QPainter& painter, const QRect& r, const CColorCombo& combo, int index, int swatchWidth, int textOffset, bool enabled,
                    const QColor& textColour)
{
    // An index of -1 means that nothing is selected, and the field then stays blank.
    if (textOffset <= 2 || index < 0) return;
    const bool transparentTop = index == 0 && combo.OffersTransparent();
    int textLeft = r.left() + 2;
    if (!transparentTop) {
        const QRect swatch(r.left() + 2, r.top() + 2, swatchWidth, r.height() - 4);
        painter.fillRect(swatch, SwatchColour(combo.ItemValue(index)));
        painter.setPen(Qt::black);
        // The frame runs one pixel outside the fill. With a 20-pixel swatch the fill covers left+2
        // to left+21 and the frame ends at left+22, clear of text that starts at left+26.
        painter.drawRect(swatch.adjusted(-1, -1, 0, 0));
        textLeft = r.left() + textOffset;
    }
    painter.setPen(enabled ? textColour : QColor(0x11, 0, 0));
    painter.drawText(QRect(textLeft, r.top() + 2, r.right() - textLeft, r.height() - 4), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(combo.ShownText(index)));
}

// Paints the rows of the drop-down list. The combo is its QObject parent, so Qt deletes the
// delegate together with the combo.
class ColourItemDelegate : public QStyledItemDelegate {
public:
    ColourItemDelegate(CColorCombo& combo, const int& swatchWidth, int textOffset)
        : QStyledItemDelegate(&combo), combo_(combo), swatchWidth_(swatchWidth), textOffset_(textOffset)
    {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        // The base class's paint is not called, so the background and the selection colour have to
        // be filled in here; DrawColourItem adds only the swatch and the text.
        painter->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        DrawColourItem(*painter, option.rect, combo_, index.row(), swatchWidth_, textOffset_, (option.state & QStyle::State_Enabled) != 0,
                       option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The width still comes from the base class; the fixed height matches the minimum height
        // of the closed combo.
        size.setHeight(kItemHeight);
        return size;
    }

private:
    CColorCombo& combo_;
    // A reference, not a copy: the variable passed in must outlive the delegate, so a temporary
    // will not do.
    const int& swatchWidth_;
    int textOffset_;
};

std::string ResourceOr(unsigned id, const char* fallback)
{
    TextString text;
    if (LoadResText(text, id) && !text.IsEmpty()) return text.str();
    return fallback;
}

}  // namespace

std::function<void(CColorCombo&)> CColorCombo::colourDialogRunner;

// The control id names the combo in its dialog's template; the combo itself
// needs nothing of it.
CColorCombo::CColorCombo(unsigned /*controlId*/, int swatchWidth, int textOffset, QWidget* parent)
    : QComboBox(parent), swatchWidth_(swatchWidth), textOffset_(textOffset)
{
    (void)TransparentColourName();  // loaded once, kept until exit
    // A swatch wider than the room before the text is narrowed for good.
    if (swatchWidth_ > textOffset_ - 2) swatchWidth_ = (textOffset_ - 2) / 2;
    // The holder takes the combo's place under parent, and combo and button become its children. A
    // dialog therefore has to lay out Holder(), not the combo itself.
    holder_ = new QWidget(parent);
    auto* row = new QHBoxLayout(holder_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    setParent(holder_);
    row->addWidget(this, 1);
    button_ = new QPushButton(QString::fromStdString(ResourceOr(4370, "More...")), holder_);
    // The button as wide as its text needs: the rest of the place is the
    // list's, whose names would be cut short otherwise.
    const int needed = button_->fontMetrics().horizontalAdvance(button_->text()) + 16;
    // A text needing 40 pixels gives a range of 40 to 50, one needing 90 gives 50 to 76, so a long
    // text can be squeezed but never takes more than 76 pixels from the list.
    button_->setMinimumWidth(std::min(50, needed));
    button_->setMaximumWidth(std::clamp(needed, 50, 76));
    row->addWidget(button_);
    QObject::connect(button_, &QPushButton::clicked, button_, [this] { OpenColourDialog(); });
    setItemDelegate(new ColourItemDelegate(*this, swatchWidth_, textOffset_));
    setMinimumHeight(kItemHeight);
    QObject::connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int) { Notify(); });
}

CColorCombo::~CColorCombo()
{
    // The last combo to unregister destroys the shared table, so the pointer must not be used
    // after this call.
    if (ColourTable* table = ColourTable::Shared()) table->Unregister(this);
}

void CColorCombo::SplitForButton(const QRect& combo, QRect& newCombo, QRect& button)
{
    button = combo;
    button.setBottom(combo.top() + 28);
    // For a combo 300 pixels wide, a third is 100 and is cut to 76; the combo keeps 218 pixels,
    // then come the gap of 6 and the button.
    const int w = std::clamp(combo.width() / 3, 50, 76);
    newCombo = combo;
    newCombo.setRight(combo.right() - (w + 6));
    button.setLeft(newCombo.right() + 1 + 6);  // six pixels clear of the combo
}

void CColorCombo::Init(std::uint32_t value)
{
    button_->setEnabled(isEnabled());
    ColourTable* table = ColourTable::Shared();
    // Other combos are already open, so the table is used as it stands, with their unsaved edits,
    // and is not loaded again.
    if (table && !table->Combos().empty()) {
        setUpdatesEnabled(false);
        std::string name;
        // The stored name is looked up as a second key: if another combo has given that name a new
        // colour, value is no longer in the table, but FillItems can still find the item by its
        // name.
        if (ColourNameStore* store = GetColourNameStore()) {
            const auto names = store->Names();
            const auto found = names.find(value);
            if (found != names.end()) name = found->second;
        }
        const int chosen = FillItems(value, name);
        setUpdatesEnabled(true);
        if (chosen < 0) SelectColour(value);
        else setCurrentIndex(chosen);
        if (count() > 0) {
            table->Register(this);
            return;
        }
    }
    // The table must exist before Refill, which dereferences it unchecked, and registration comes
    // last, once the list is complete.
    ColourTable::Acquire();
    Refill(value);
    ColourTable::Shared()->Register(this);
}

// Loads the table if it is empty and lists it. A value the list lacks gets a made-up name in both
// table and list, so the combo starts with the requested colour selected.
void CColorCombo::Refill(std::uint32_t value)
{
    ColourTable& table = *ColourTable::Shared();
    table.Load();
    setUpdatesEnabled(false);
    int chosen = FillItems(value, {});
    if (chosen < 0) {
        AddItem(table.AssignUnnamedName(value), value);
        chosen = count() - 1;
        NotifyOtherColourCombos(this);
    }
    setUpdatesEnabled(true);
    setCurrentIndex(chosen);
}

// Returns the index of the item holding value, else of the one bearing name, else -1; the caller
// sets the current item. Without a shared table the list is left as it was.
int CColorCombo::FillItems(std::uint32_t value, const std::string& name)
{
    ColourTable* table = ColourTable::Shared();
    if (!table) return -1;
    clear();
    int chosen = -1;
    int byName = -1;
    if (offersTransparent_) {
        AddItem(TransparentColourName(), kTransparentColour);
        if (value == kTransparentColour) chosen = 0;
    }
    // Made-up names may be assigned on the way: walk a copy of the values.
    std::vector<std::uint32_t> values;
    for (const auto& entry : table->Entries()) values.push_back(entry.first);
    for (std::uint32_t colour : values) {
        std::string entryName = table->NameOf(colour);
        const bool acceptable = allowsSpecial_ || !ColourTable::IsSpecial(colour);
        // A special colour is normally left out, but not when it is the wanted value or bears the
        // wanted name: otherwise a dialog opened on such a colour could not show it.
        if (!acceptable && colour != value && !(!name.empty() && name == entryName)) continue;
        if (entryName.empty()) entryName = table->AssignUnnamedName(colour);
        AddItem(Trimmed(entryName), colour);
        if (colour == value) chosen = count() - 1;
        if (!name.empty() && SameIgnoringCase(Trimmed(entryName), name)) byName = count() - 1;
    }
    // The list is never left empty once there is a table; black stands in, and counts as a match
    // only when value is 0.
    if (count() == 0) {
        AddItem(ResourceOr(4054, "Black"), 0);
        if (value == 0) chosen = 0;
    }
    return chosen >= 0 ? chosen : byName;
}

void CColorCombo::Rebuild()
{
    // The selection has to be read before clear(), which leaves no current item. If the colour is
    // gone from the table the first item is selected, and onSelectionChange is not called in
    // either case.
    const std::uint32_t value = GetComboSelectionData();
    const std::string name = GetColourNameOf(value);
    setUpdatesEnabled(false);
    clear();
    const int chosen = FillItems(value, name);
    setUpdatesEnabled(true);
    setCurrentIndex(chosen >= 0 ? chosen : 0);
}

void CColorCombo::AddItem(const std::string& name, std::uint32_t value)
{
    addItem(QString::fromStdString(name), QVariant::fromValue(static_cast<unsigned>(value)));
}

std::uint32_t CColorCombo::ItemValue(int index) const
{
    // An index out of range gives 0, which is also the value of black, so callers who must tell
    // them apart have to check the index.
    if (index < 0 || index >= count()) return 0;
    return itemData(index).toUInt();
}

std::uint32_t CColorCombo::GetComboSelectionData() const { return ItemValue(currentIndex()); }

std::string CColorCombo::GetSelectedColourText() const { return ColourToText(GetComboSelectionData()); }

std::string CColorCombo::ShownText(int index) const
{
    if (index < 0 || index >= count()) return {};
    const std::string text = itemText(index).toStdString();
    // The brackets exist only in what is painted. The item text stays bare, so FindExact and
    // CollectColours work with the plain name.
    if (ColourTable::IsUnnamedName(text) || SameIgnoringCase(text, TransparentColourName())) return "<" + text + ">";
    return text;
}

void CColorCombo::Notify()
{
    if (onSelectionChange) onSelectionChange();
}

// The name of a missing colour comes from the table or the store; only when there is none is one
// made up. That new name is written to the table, so the other combos are told to list it too.
void CColorCombo::SelectColour(std::uint32_t value)
{
    int index = -1;
    for (int i = 0; i < count(); ++i)
        if (ItemValue(i) == value) index = i;
    if (index < 0) {
        std::string name = GetColourNameOf(value);
        bool madeUp = false;
        if (name.empty() && ColourTable::Shared()) {
            name = ColourTable::Shared()->AssignUnnamedName(value);
            madeUp = true;
        }
        AddItem(name, value);
        index = count() - 1;
        if (madeUp) NotifyOtherColourCombos(this);
    }
    setCurrentIndex(index);
    Notify();
}

void CColorCombo::SetAllowSpecial(bool allow)
{
    if (allow == allowsSpecial_) return;
    allowsSpecial_ = allow;
    Rebuild();
}

int CColorCombo::FindExact(const std::string& text) const
{
    if (text.empty()) return -1;
    for (int i = 0; i < count(); ++i)
        if (itemText(i).toStdString() == text) return i;
    return -1;
}

// Keeps one item per name and per value. A known name gets the new value, and other items with
// that value go: if "Sky" holds the colour and "Sea" is passed with it, "Sea" is added and "Sky"
// removed. An empty name is replaced by a made-up one.
bool CColorCombo::SetColourEntry(const std::string& name, std::uint32_t value, bool select)
{
    if (SameIgnoringCase(name, TransparentColourName())) {
        ShowAlert(AlertWarning, alertid::kTransparentName, TransparentColourName().c_str());
        return false;
    }
    std::string text = name;
    if (text.empty() && ColourTable::Shared()) text = ColourTable::Shared()->NewUnnamedName();
    int found = FindExact(text);
    // Nothing would change, so the table and the other combos are left alone.
    if (found >= 0 && ItemValue(found) == value) {
        if (select) {
            setCurrentIndex(found);
            Notify();
        }
        return true;
    }
    setUpdatesEnabled(false);
    if (found >= 0) setItemData(found, QVariant::fromValue(static_cast<unsigned>(value)));
    // Going backwards keeps the indexes still to be visited valid. Removing an item above the
    // found one shifts it up: with found at 4, removing item 1 makes it 3. The transparent item is
    // kept even if its value matches.
    for (int i = count() - 1; i >= 0; --i) {
        if (i == found || ItemValue(i) != value) continue;
        if (SameIgnoringCase(itemText(i).toStdString(), TransparentColourName())) continue;
        removeItem(i);
        if (found > i) --found;
    }
    if (found < 0) {
        AddItem(text, value);
        found = count() - 1;
    }
    setUpdatesEnabled(true);
    if (select) setCurrentIndex(found);
    else update();
    Notify();
    if (ColourTable::Shared()) {
        // The merge must come first, because the other combos rebuild themselves from the table
        // and would otherwise list its old contents.
        MergeIntoTable();
        NotifyOtherColourCombos(this);
    }
    return true;
}

ColourTable::Names CColorCombo::CollectColours() const
{
    ColourTable::Names names;
    // This combo hides special colours, so they are taken from the table first; without them
    // MergeIntoTable, which replaces the whole map, would drop them for every combo.
    if (!allowsSpecial_ && ColourTable::Shared())
        for (const auto& [value, name] : ColourTable::Shared()->Entries())
            if (ColourTable::IsSpecial(value)) names.emplace(value, name);
    for (int i = 0; i < count(); ++i) {
        const std::string text = itemText(i).toStdString();
        if (SameIgnoringCase(text, TransparentColourName())) continue;
        names.emplace(ItemValue(i), text);  // a value already there keeps its first name
    }
    return names;
}

void CColorCombo::MergeIntoTable()
{
    if (ColourTable* table = ColourTable::Shared()) table->MutableEntries() = CollectColours();
}

void CColorCombo::CommitColours()
{
    MergeIntoTable();
    if (ColourTable* table = ColourTable::Shared()) table->Publish();
}

void CColorCombo::OpenColourDialog()
{
    if (colourDialogRunner) {
        colourDialogRunner(*this);
        return;
    }
    // With nothing selected GetComboSelectionData would return 0, the same as black, so a value
    // with all bits set is passed instead.
    const std::uint32_t colour = currentIndex() < 0 ? 0xFFFFFFFFu : GetComboSelectionData();
    CNamedColorDlg dialog(colour, this, CollectColours(), window());
    dialog.exec();
}

void CColorCombo::changeEvent(QEvent* event)
{
    // The button is null until the constructor has made it, and the combo is given its new parent
    // before that, which can already change its enabled state.
    if (event->type() == QEvent::EnabledChange && button_) button_->setEnabled(isEnabled());
    QComboBox::changeEvent(event);
}

void CColorCombo::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws only the frame and the arrow; with text and icon left in, they would appear
    // beneath the swatch and name drawn below.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    DrawColourItem(painter, field, *this, currentIndex(), swatchWidth_, textOffset_, isEnabled(), palette().color(QPalette::ButtonText));
}

void NotifyOtherColourCombos(const CColorCombo* except)
{
    ColourTable* table = ColourTable::Shared();
    if (!table) return;
    const std::vector<const void*> combos = table->Combos();
    // The table holds untyped pointers registered from a CColorCombo*, so they must be cast back
    // to exactly that type. Rebuild does not notify in turn, so the round ends here.
    for (const void* combo : combos)
        if (combo != except) const_cast<CColorCombo*>(static_cast<const CColorCombo*>(combo))->Rebuild();
    table->SetModified();
}
