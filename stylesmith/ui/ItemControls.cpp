/*
 * Supplies the working parts of the style editor's forms: list filling, a component picker,
 * buttons that edit what a reference parameter names, a colour button and keyed combos. The
 * reference buttons edit an anonymous copy obtained through MakeReferencePrivate, so that the
 * shared item stays as it is; the font and paragraph buttons ask for it in SetParam, the page
 * button only when pressed. SameParameters and ShareUnchangedReferences work the other way and put
 * a reference back on the shared item when its copy would be written identically. The colour
 * button holds its choice until WriteText stores it in the parameter.
 */
#include "ItemControls.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <array>
#include <typeinfo>

#include "FontDialogs.h"
#include "LayoutSheet.h"
#include "ParaSheet.h"
#include "PropertySheet.h"
#include "StyleBase.h"
#include "StyleItem.h"
#include "StyleItems.h"
#include "StyleParams.h"
#include "StyleSettings.h"

namespace {

QString Latin1(const std::string& text) { return QString::fromLatin1(text.c_str()); }

// 9 points at the screen's resolution.
QFont DescriptionFont()
{
    QFont font("Arial");
    font.setPointSize(9);
    return font;
}

std::function<bool(QWidget*, unsigned&)>& ColourChooser()
{
    // Constructed on first use and kept for the whole run. While it is empty,
    // CColorControl::OnPress falls back to SystemColourDialog.
    static std::function<bool(QWidget*, unsigned&)> chooser;
    return chooser;
}

// The custom colours every colour button offers.
std::array<unsigned, 16>& CustomColours()
{
    static std::array<unsigned, 16> colours = [] {
        std::array<unsigned, 16> c{};
        // In the packing used here red is the low byte, then green, then blue, so this is red 30,
        // green 30, blue 0.
        c.fill(30 + 256 * 30);
        return c;
    }();
    return colours;
}

// Unpacks red from bits 0-7, green from 8-15 and blue from 16-23; higher bits are dropped. 33023,
// for example, is 128 * 256 + 255 and gives red 255, green 128, blue 0.
QColor ToQColor(unsigned colour) { return QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff); }
unsigned FromQColor(const QColor& c)
{
    return static_cast<unsigned>(c.red()) + 256u * static_cast<unsigned>(c.green()) + 65536u * static_cast<unsigned>(c.blue());
}

bool SystemColourDialog(QWidget* owner, unsigned& colour)
{
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, ToQColor(CustomColours()[static_cast<std::size_t>(i)]));
    const QColor chosen = QColorDialog::getColor(QColor(), owner, QString(), QColorDialog::DontUseNativeDialog);
    // The custom colours are read back before the result is tested, so those defined in a
    // cancelled dialog are kept for the next colour button too.
    for (int i = 0; i < 16; ++i) CustomColours()[static_cast<std::size_t>(i)] = FromQColor(QColorDialog::customColor(i));
    // Cancelling yields an invalid QColor; the caller's colour is then left untouched.
    if (!chosen.isValid()) return false;
    colour = FromQColor(chosen);
    return true;
}

// Like the C library's atoi: blanks, a sign, then digits as far as they go.
int AtoI(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // The bound in the loop stops the digits long before a long long could overflow. Text without
    // digits gives 0, and "-12pt" gives -12.
    long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000000000LL) value = value * 10 + (text[i++] - '0');
    return static_cast<int>(negative ? -value : value);
}

// The text between the first ':' and the first blank (or the end).
std::string FieldNumberText(const std::string& s, bool toEnd)
{
    // "R:255 G:128 B:0" gives "255". Without a colon the result is empty, which AtoI turns into 0.
    // When no blank follows the colon as the first blank of the text, the rest of the string is
    // taken.
    const std::size_t colon = s.find(':');
    if (colon == std::string::npos) return std::string();
    if (toEnd) return s.substr(colon + 1);
    const std::size_t blank = s.find(' ');
    if (blank == std::string::npos || blank < colon) return s.substr(colon + 1);
    return s.substr(colon + 1, blank - colon - 1);
}

// Steps to the next field of a colour text: "R:255 G:128 B:0" becomes "G:128 B:0". With no blank
// left the result is empty, so missing fields end up as 0.
std::string AfterFirstBlank(const std::string& s)
{
    const std::size_t blank = s.find(' ');
    return blank == std::string::npos ? std::string() : s.substr(blank + 1);
}

}  // namespace

// ---- Lists --------------------------------------------------------------------------

void StylesmithListBox::focusInEvent(QFocusEvent* event)
{
    QListWidget::focusInEvent(event);
    // Calling an empty std::function would throw, and a list need not have a callback.
    if (gained_) gained_();
}

int FillItemNameList(QListWidget& list, int kind)
{
    list.clear();
    int matched = 0;
    if (StyleItemSet* style = GetCurrentStyle()) {
        for (CStyleItem* item : *style) {
            if (item->GetKind() != kind) continue;
            // Counted before the anonymous test, so the result can be larger than the number of
            // rows; a caller must not use it as a row count.
            ++matched;
            if (!item->Name().empty() && item->Name()[0] == '@') continue;
            list.addItem(Latin1(item->Name()));
        }
    }
    if (matched > 0 && list.count() > 0) list.setCurrentRow(0);
    return matched;
}

int FillSpecialList(QListWidget& list)
{
    list.clear();
    int count = 0;
    for (const char* name = FirstComponentMacro(); name; name = NextComponentMacro()) {
        if (!IsListedComponentMacro(name)) continue;
        list.addItem(QString::fromLatin1(name));
        ++count;
    }
    if (list.count() > 0) list.setCurrentRow(0);
    return count;
}

// ---- The component list edit and its dialog ------------------------------------------

void CCompEdit::keyPressEvent(QKeyEvent* event)
{
    // Inside the component dialog F2 must not open a second dialog over the first, hence the flag.
    // The key goes on to QLineEdit in either case.
    if (event->key() == Qt::Key_F2 && !insideDialog_) OpenDialog();
    QLineEdit::keyPressEvent(event);
}

void CCompEdit::OpenDialog()
{
    CCompListDlg dialog(this, window());
    // The mask has to be set before DoModal, because OnInitDialog enables the lists from it. The
    // text comes back through OnOK, which writes straight into this edit.
    dialog.SetMask(mask_);
    dialog.DoModal();
}

CCompListDlg::CCompListDlg(CCompEdit* owner, QWidget* parent) : QDialog(parent), owner_(owner)
{
    setWindowTitle("Component List");
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    struct ListInfo {
        int index;
        const char* label;
        const char* name;
    };
    static constexpr ListInfo kLists[kListCount] = {
        {kCounter, "&Counter:", "counterList"},
        {kDocVariable, "&Document variable:", "docVariableList"},
        {kInline, "&Inline:", "inlineList"},
        {kSpecial, "&Special:", "specialList"},
        {kStyleVariable, "S&tyle variable:", "styleVariableList"},
        {kRule, "&Rule:", "ruleList"},
        {kDisplay, "Dis&play element:", "displayList"},
    };
    for (int i = 0; i < kListCount; ++i) {
        const ListInfo& info = kLists[i];
        auto* list = new StylesmithListBox(this);
        list->setObjectName(info.name);
        // Stored under its ListIndex value, not its table position, because the mask test and the
        // fill code address the lists by that index.
        lists_[info.index] = list;
        auto* label = new QLabel(info.label);
        label->setBuddy(list);
        // Four lists to a row of the dialog, each label one grid row above its list. The sixth
        // entry (i = 5) has its label in row 2 and its list in row 3, both in column 1.
        grid->addWidget(label, (i / 4) * 2, i % 4);
        grid->addWidget(list, (i / 4) * 2 + 1, i % 4);
        const int index = info.index;
        list->SetFocusGained([this, index] { OnListFocus(index); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, this, [this, index] { OnListDoubleClick(index); });
    }
    column->addLayout(grid);
    // The edit is a member, not a heap object. Members are destroyed before the QDialog base, and
    // the edit then leaves the child list, so Qt does not try to delete it as a child.
    edit_.setParent(this);
    edit_.setObjectName("components");
    edit_.SetInsideDialog(true);
    column->addWidget(&edit_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    column->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowSheetHelp(207); });
}

void CCompListDlg::OnInitDialog()
{
    // DoModal calls this and the first showing may do so again; a second pass would add the fixed
    // counters twice and overwrite text already edited.
    if (initialized_) return;
    initialized_ = true;
    auto sorted = [](QListWidget* list) { list->setSortingEnabled(true); };
    // Sorting is switched on before the list is filled, so each name is put in its place as it is
    // added.
    sorted(lists_[kStyleVariable]);
    FillItemNameList(*lists_[kStyleVariable], kKindStyleVariable);
    sorted(lists_[kRule]);
    FillItemNameList(*lists_[kRule], kKindRule);
    sorted(lists_[kDocVariable]);
    FillItemNameList(*lists_[kDocVariable], kKindDocumentVariable);
    sorted(lists_[kInline]);
    FillItemNameList(*lists_[kInline], kKindInline);
    sorted(lists_[kSpecial]);
    FillSpecialList(*lists_[kSpecial]);
    sorted(lists_[kCounter]);
    FillItemNameList(*lists_[kCounter], kKindCounter);
    // The fixed counters follow the sorted names.
    lists_[kCounter]->setSortingEnabled(false);
    for (const char* fixed : {"figureCount", "tableCount", "itemCount"}) lists_[kCounter]->addItem(fixed);
    sorted(lists_[kDisplay]);
    FillItemNameList(*lists_[kDisplay], kKindDisplay);
    for (int i = 0; i < kListCount; ++i) {
        // Filling a list selects its first row. That is undone here, so that a selection appears
        // only in the list the user goes to.
        lists_[i]->setCurrentRow(-1);
        lists_[i]->clearSelection();
        // Bit i of the mask belongs to ListIndex i, which is how CompListBits is laid out. A mask
        // of 0x11 enables the counter and style variable lists and greys out the other five.
        lists_[i]->setEnabled((mask_ & (1 << i)) != 0);
    }
    focused_ = -1;
    edit_.setText(owner_->text());
    edit_.setFocus();
}

int CCompListDlg::DoModal()
{
    OnInitDialog();
    return RunModal(*this);
}

void CCompListDlg::OnListFocus(int index)
{
    // Leaving one list for another clears the old selection, so at most one list shows a pick.
    // Focus returning to the same list, or going to the edit field, keeps it.
    if (focused_ >= 0 && focused_ != index) {
        lists_[focused_]->setCurrentRow(-1);
        lists_[focused_]->clearSelection();
    }
    focused_ = index;
}

void CCompListDlg::OnListDoubleClick(int index)
{
    // A double click reaches a list that has the focus already.
    if (focused_ != index) OnListFocus(index);
    if (focused_ < 0) return;
    const QList<QListWidgetItem*> selected = lists_[focused_]->selectedItems();
    if (selected.isEmpty()) return;
    picked_ = selected.front()->text().toStdString();
    // Goes in at the cursor and replaces any selected text; no separator is added.
    edit_.insert(Latin1(picked_));
}

void CCompListDlg::OnOK()
{
    owner_->setText(edit_.text());
    accept();
}

// ---- Reference buttons ---------------------------------------------------------------

CStyleItem* MakeReferencePrivate(CRefParam& param)
{
    // A null return means that the reference names nothing. An item whose name starts with '@' is
    // taken to be private already and is returned as it is, so repeated calls do not pile up
    // copies. Without a current style, or when no copy is made, the reference stays put and the
    // shared item itself is returned.
    ItemCell cell = param.GetRef();
    if (!cell || !*cell) return nullptr;
    if ((*cell)->Name().empty() || (*cell)->Name()[0] != '@') {
        if (StyleItemSet* style = GetCurrentStyle()) {
            if (ItemCell copy = style->DefineAnonymousCopy(cell)) {
                param.SetRef(copy);
                cell = copy;
            }
        }
    }
    return *cell;
}

bool SameParameters(CStyleItem& a, CStyleItem& b)
{
    // typeid on a reference gives the dynamic class. Items of different classes are unequal even
    // if their parameters would be written alike.
    if (typeid(a) != typeid(b)) return false;
    StyleOutput first, second;
    // Both parameter lists are written out and the texts compared, so only differences that show
    // in the written form count. The names of the two items themselves are not compared.
    for (CParameter* p : a.Parameters()) p->Write(first);
    for (CParameter* p : b.Parameters()) p->Write(second);
    return first.Text() == second.Text();
}

namespace {

void ShareUnchanged(CStyleItem& copy, CStyleItem& original, int depth)
{
    // Copies nest (a page's paragraphs, their fonts) but never deeply.
    if (depth > 4) return;
    const auto& mine = copy.Parameters();
    const auto& theirs = original.Parameters();
    // Parameters are paired by position, which is meaningful because one item was copied from the
    // other; the shorter list ends the loop.
    for (size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
        auto* ref = dynamic_cast<CRefParam*>(mine[i]);
        auto* shared = dynamic_cast<CRefParam*>(theirs[i]);
        // References that already share a cell have nothing to restore.
        if (!ref || !shared || ref->GetRef() == shared->GetRef()) continue;
        CStyleItem* item = ref->Item();
        CStyleItem* base = shared->Item();
        // Only an anonymous item can be a private copy. A reference that now names an ordinary
        // item was deliberately pointed there and is kept.
        if (!item || !base || item->Name().empty() || item->Name()[0] != '@') continue;
        // The nested references go first: once they are back on the shared items, they no longer
        // make this item's written text differ from the original's.
        ShareUnchanged(*item, *base, depth + 1);
        if (SameParameters(*item, *base)) ref->SetRef(shared->GetRef());
    }
}

}  // namespace

void ShareUnchangedReferences(CStyleItem& copy, CStyleItem& original) { ShareUnchanged(copy, original, 0); }

CFontControl::CFontControl(QWidget* parent) : QPushButton("Select...", parent)
{
    QObject::connect(this, &QPushButton::clicked, this, [this] { OnPress(); });
}

void CFontControl::Attach(QLabel* display)
{
    display_ = display;
    if (display_) display_->setFont(DescriptionFont());
}

void CFontControl::SetParam(CFontParam* param)
{
    param_ = param;
    // The item is remembered here, so SetParam has to be called again if the parameter is later
    // pointed at another item. A null parameter, or an item of another class, leaves the button
    // inert.
    item_ = param ? dynamic_cast<CFontNFSS*>(MakeReferencePrivate(*param)) : nullptr;
    ShowFont();
}

void CFontControl::ShowFont()
{
    if (!item_) return;
    std::string text;
    item_->Describe(text);
    if (display_) {
        display_->setText(Latin1(text));
    } else {
        setText(Latin1(text));
    }
}

void CFontControl::OnPress()
{
    if (!item_) return;
    CFontSelect dialog(title_, item_, nullptr);
    // The description is refreshed only when the dialog is accepted (QDialog::Accepted is 1).
    if (dialog.DoModal() == 1) ShowFont();
}

CParControl::CParControl(const std::string& caption, int kind, int further, int* pointer, QWidget* parent)
    : QPushButton("Select...", parent), caption_(caption), kind_(kind), further_(further), pointer_(pointer)
{
    QObject::connect(this, &QPushButton::clicked, this, [this] { OnPress(); });
}

void CParControl::Attach(QLabel* display) { display_ = display; }

// Looked up through the parameter on each call rather than remembered, so the button follows the
// reference wherever it points.
CParagraph* CParControl::Item() const { return param_ ? dynamic_cast<CParagraph*>(param_->Item()) : nullptr; }

void CParControl::SetParam(CParagraphParam* param)
{
    param_ = param;
    // The returned item is not needed, since Item() reads the redirected reference.
    if (param_) MakeReferencePrivate(*param_);
    ShowParagraph();
}

void CParControl::ShowParagraph()
{
    CParagraph* paragraph = Item();
    if (!paragraph) return;
    std::string text;
    paragraph->Describe(text);
    QWidget* shown = display_ ? static_cast<QWidget*>(display_) : static_cast<QWidget*>(this);
    shown->setFont(DescriptionFont());
    if (display_) {
        display_->setText(Latin1(text));
    } else {
        setText(Latin1(text));
    }
}

void CParControl::OnPress()
{
    CParagraph* paragraph = Item();
    if (!paragraph) return;
    CParaSheet sheet(caption_, paragraph, this, 0, kind_, counter_, further_, pointer_);
    if (sheet.DoModal() == 1) ShowParagraph();
}

CPageControl::CPageControl(const std::string& caption, int, int, QWidget* parent) : QPushButton(Latin1(caption), parent)
{
    QObject::connect(this, &QPushButton::clicked, this, [this] { OnPress(); });
}

void CPageControl::SetParam(CPageParam* param)
{
    param_ = param;
    if (!param_ || !param_->Item()) ReportWarning("Internal Style Editor Error.");
}

void CPageControl::OnPress()
{
    if (!param_) return;
    // Taken before MakeReferencePrivate, which may redirect the parameter; afterwards the original
    // could no longer be found from it.
    const ItemCell shared = param_->GetRef();
    auto* page = dynamic_cast<CPageSetup*>(MakeReferencePrivate(*param_));
    if (!page) {
        ReportWarning("Internal Style Editor Error.");
        return;
    }
    CLayoutSheet sheet("Division Subsequent Page Layout", page, GetGlobalParameters(), this, 0, 2);
    sheet.DoModal();
    // A private copy that the sheet left as it was goes: the division keeps
    // sharing the page setup it named.
    if (shared && *shared && param_->GetRef() != shared) {
        // The outcome of the sheet is not consulted; the comparison alone decides. Nested private
        // copies must be given back first, or an untouched page could still differ from the shared
        // one through them.
        ShareUnchangedReferences(*page, **shared);
        if (SameParameters(*page, **shared)) param_->SetRef(shared);
    }
}

// ---- Colour --------------------------------------------------------------------------

void SetColourChooser(std::function<bool(QWidget*, unsigned&)> chooser) { ColourChooser() = std::move(chooser); }

CColorControl::CColorControl(QWidget* parent) : QPushButton("Select...", parent)
{
    QObject::connect(this, &QPushButton::clicked, this, [this] { OnPress(); });
}

void CColorControl::Attach(QWidget* swatch)
{
    swatch_ = swatch;
    PaintSwatch();
}

unsigned CColorControl::ParseColour(const std::string& text)
{
    std::string s = text;
    // The fields are read by position; the letters before the colons are not checked. "R:300 G:-1
    // B:7" gives red 44 (300 - 256), green 255 and blue 7, packed as 44 + 65280 + 458752 = 524076.
    const int red = AtoI(FieldNumberText(s, false));
    s = AfterFirstBlank(s);
    const int green = AtoI(FieldNumberText(s, false));
    s = AfterFirstBlank(s);
    const int blue = AtoI(FieldNumberText(s, true));
    auto low = [](int v) { return static_cast<unsigned>(v) & 0xffu; };
    return low(red) + 256u * low(green) + 65536u * low(blue);
}

std::string CColorControl::ColourText(unsigned colour)
{
    // Writes the form that ParseColour reads, so a 24-bit colour survives the round trip: 33023
    // becomes "R:255 G:128 B:0".
    return "R:" + std::to_string(colour & 0xff) + " G:" + std::to_string((colour >> 8) & 0xff) +
           " B:" + std::to_string((colour >> 16) & 0xff);
}

void CColorControl::ReadText(CColorParam* param)
{
    param_ = param;
    // A null parameter keeps the colour held so far, and WriteText then does nothing.
    if (param_) colour_ = ParseColour(param_->Value());
    PaintSwatch();
}

void CColorControl::WriteText()
{
    if (param_) param_->SetValue(ColourText(colour_));
}

void CColorControl::OnPress()
{
    // The chooser works on a local copy, so cancelling cannot disturb the current colour.
    unsigned chosen = colour_;
    const bool ok = ColourChooser() ? ColourChooser()(this, chosen) : SystemColourDialog(this, chosen);
    if (!ok) return;
    colour_ = chosen;
    PaintSwatch();
}

void CColorControl::PaintSwatch()
{
    QWidget* target = swatch_ ? swatch_ : this;
    QPalette palette = target->palette();
    // A plain widget fills its background from the Window role, a button from Button. The fill
    // must also be switched on below, or a child widget would not paint its Window colour.
    palette.setColor(swatch_ ? QPalette::Window : QPalette::Button, ToQColor(colour_));
    target->setAutoFillBackground(true);
    target->setPalette(palette);
    target->update();
}

// ---- Keyed combos --------------------------------------------------------------------

StylesmithCombo::StylesmithCombo(Table table, std::string keyToSelect, QWidget* parent)
    : QComboBox(parent), table_(std::move(table)), keyToSelect_(std::move(keyToSelect))
{}

void StylesmithCombo::Fill()
{
    clear();
    // One row per table entry, in table order. SelectKey and GetSelectedKey use the row number as
    // table index, so the rows must not be sorted or added to separately.
    for (const auto& [key, shown] : table_) addItem(Latin1(shown));
    SelectKey(keyToSelect_);
}

void StylesmithCombo::SelectKey(const std::string& key)
{
    int index = -1;
    if (!key.empty()) {
        for (std::size_t i = 0; i < table_.size(); ++i) {
            if (table_[i].first == key) {
                index = static_cast<int>(i);
                break;
            }
        }
    }
    // An empty or unknown key clears the selection. So does a call before Fill, when the combo has
    // no rows yet to match the table.
    setCurrentIndex(index < count() ? index : -1);
}

std::optional<std::string> StylesmithCombo::GetSelectedKey() const
{
    const int index = currentIndex();
    if (index < 0 || index >= static_cast<int>(table_.size())) return std::nullopt;
    return table_[static_cast<std::size_t>(index)].first;
}

// The initial key matches no table entry, so Fill leaves nothing selected unless SetValue has
// supplied a key first. SetValue only stores the key; Fill applies it.
CounterAppCombo::CounterAppCombo(QWidget* parent)
    : StylesmithCombo({{"arabic", "1, 2, 3"},
                       {"Roman", "I, II, III"},
                       {"roman", "i, ii, iii"},
                       {"Alph", "A, B, C"},
                       {"alph", "a, b, c"},
                       {"unnumberedapp", "Unnumbered"}},
                      "TESTINGONETWOTHREE", parent)
{}
