/*
 * Lets the user pick fonts out of the current font scheme and maintain the scheme and family files
 * themselves. CFontSelect narrows a family to shape, weight and size and writes the choice to its
 * style item on OK. CFSSelect switches the style to another scheme, then collects the fonts whose
 * family that scheme lacks and has FontSubstitutionList ask for replacements, using CFontSelect
 * again, and apply them to the style. CFSSheet joins the scheme page and the family page, whose
 * commands pass list rows on as catalogue positions, so those lists must keep the order in which
 * they were filled. Font and scheme texts cross to and from Qt as Latin-1.
 */
#include "FontDialogs.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ExpertDialogs.h"
#include "FontSchemes.h"
#include "StyleBase.h"
#include "StyleItem.h"
#include "StyleItems.h"
#include "StyleSettings.h"
#include "platform/afx/Afx.h"

namespace {

// Stands for a value left open. It ends the list of the combos that Fill loads, and as a shape or
// weight it matches every font when the lists below it are built. Comparisons with it are
// case-sensitive.
constexpr const char* kInherit = "Inherit";
constexpr int kHelpFontSelect = 69;
constexpr int kHelpSchemeSheet = 151;
constexpr int kHelpSchemeEditor = 186;
constexpr int kHelpCreateFamily = 226;
constexpr int kHelpEditFamily = 114;
constexpr int kHelpAddFont = 122;
constexpr int kHelpEditFont = 189;

// Refills a combo with the distinct values in order of first appearance, then "Inherit".
// Duplicates are expected, because a family has one entry per font: Roman, Italic, Roman becomes
// Roman, Italic, Inherit. The caller selects an entry afterwards, as clearing loses the old
// selection.
void Fill(QComboBox* combo, const std::vector<std::string>& values)
{
    combo->clear();
    for (const std::string& v : values) {
        if (combo->findText(QString::fromLatin1(v.c_str()), Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            combo->addItem(QString::fromLatin1(v.c_str()));
    }
    combo->addItem(kInherit);
}

std::string Text(const QComboBox* combo) { return combo->currentText().toLatin1().toStdString(); }

// Returns one shape per font, repeats included, since Fill removes them. A null family gives an
// empty list, which leaves the combo with just "Inherit".
std::vector<std::string> Shapes(const FontFamily* family)
{
    std::vector<std::string> values;
    for (int i = 0; family && i < family->EntryCount(); ++i) values.push_back(family->GetEntry(i).shape);
    return values;
}

// Weights of the fonts that have the given shape; with "Inherit" as the shape, the weights of the
// whole family.
std::vector<std::string> Weights(const FontFamily* family, const std::string& shape)
{
    std::vector<std::string> values;
    for (int i = 0; family && i < family->EntryCount(); ++i) {
        const FontFamilyEntry e = family->GetEntry(i);
        if (shape == kInherit || e.shape == shape) values.push_back(e.weight);
    }
    return values;
}

// Narrows by shape and weight together, where "Inherit" lifts that condition. Shape "Inherit" with
// weight "Bold" lists the sizes of the bold fonts in whatever shape they come.
std::vector<std::string> Sizes(const FontFamily* family, const std::string& shape, const std::string& weight)
{
    std::vector<std::string> values;
    for (int i = 0; family && i < family->EntryCount(); ++i) {
        const FontFamilyEntry e = family->GetEntry(i);
        if ((shape == kInherit || e.shape == shape) && (weight == kInherit || e.weight == weight)) values.push_back(e.logicalSize);
    }
    return values;
}

// Wires only Cancel. The caller connects accepted, because most dialogs here have work to do
// before closing, and helpRequested when it asks for a Help button.
QDialogButtonBox* Buttons(QDialog* dialog, bool help)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    if (help) buttons->addButton(QDialogButtonBox::Help);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// The first entry of a list that begins with the text, case ignored; -1
// when none does.
int FindPrefix(const QListWidget* list, const std::string& text)
{
    // An empty text is a prefix of everything and so finds the first entry. Where one entry begins
    // with the whole of another, the earlier row wins.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith(QString::fromLatin1(text.c_str()), Qt::CaseInsensitive)) return i;
    return -1;
}

}  // namespace

// ---- Font selection ------------------------------------------------------------------

CFontSelect::CFontSelect(const std::string& title, CFontNFSS* item, QWidget* parent) : QDialog(parent), item_(item)
{
    setWindowTitle(QString::fromLatin1(title.c_str()));
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Holds the address of the member pointer rather than the combo itself, so that the loop can
    // create the four combos and store them in the members.
    struct Row {
        QComboBox** combo;
        const char* label;
        const char* name;
    };
    for (const Row& row : {Row{&familyCombo, "&Family:", "family"}, Row{&shapeCombo, "&Shape:", "shape"},
                           Row{&weightCombo, "&Weight:", "weight"}, Row{&sizeCombo, "Si&ze:", "size"}}) {
        *row.combo = new QComboBox(this);
        (*row.combo)->setObjectName(row.name);
        auto* label = new QLabel(row.label);
        label->setBuddy(*row.combo);
        form->addRow(label, *row.combo);
    }
    column->addLayout(form);
    QDialogButtonBox* buttons = Buttons(this, true);
    column->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowSheetHelp(kHelpFontSelect); });
    // activated fires for a choice by the user and not for changes made by the program, so the
    // refilling and selecting done in these handlers does not call them again.
    QObject::connect(familyCombo, &QComboBox::activated, this, [this] { OnFamilyChosen(); });
    QObject::connect(shapeCombo, &QComboBox::activated, this, [this] { OnShapeChosen(); });
    QObject::connect(weightCombo, &QComboBox::activated, this, [this] { OnWeightChosen(); });
    QObject::connect(sizeCombo, &QComboBox::activated, this, [this] { OnSizeChosen(); });

    FontScheme& scheme = GetCurrentFontScheme();
    // The scheme the style names is loaded before its families are listed, so the choices belong
    // to this style.
    LoadSchemeByName(GetFontSchemeName());
    std::vector<std::string> families;
    for (int i = 0; i < scheme.FamilyCount(); ++i) families.push_back(scheme.FamilyAt(i)->GetDescriptor());
    Fill(familyCombo, families);
    // The four strings are the dialog's working copy of the item's font. The item itself is
    // written in OnOK and nowhere else in this class, so Cancel leaves it alone.
    item_->GetFamily(family);
    item_->GetShape(shape);
    item_->GetSeries(weight);
    item_->GetSize(size);
    // "Inherit" is no family of the scheme and has no fonts to list. The shapes, weights and sizes
    // offered are then those of "Serif", while the family string stays "Inherit".
    const std::string offered = family == kInherit ? "Serif" : family;
    FontFamily* found = nullptr;
    // If the family is unknown the constructor stops here, with the family combo filled and the
    // other three still empty. The strings already hold the item's values.
    if (!scheme.FindFamily(offered, found)) {
        ReportWarning("Can't find font family " + offered + ".\nThe font scheme may be inappropriate for the style");
        return;
    }
    offered_ = found;
    Refill(true, true);
    SelectCurrent();
}

// The lists depend on each other downwards: weights on the shape, sizes on shape and weight. A
// change therefore refills the lists below it, and the sizes in every case. The filters are the
// strings and not the combos, so a handler must update its strings before calling this.
void CFontSelect::Refill(bool shapes, bool weights)
{
    if (shapes) Fill(shapeCombo, Shapes(offered_));
    if (weights) Fill(weightCombo, Weights(offered_, shape));
    Fill(sizeCombo, Sizes(offered_, shape, weight));
}

// Moves the combos to the values in the strings, which is needed after every Refill. A value that
// is not offered shows the first entry, and an empty combo gets index -1.
void CFontSelect::SelectCurrent()
{
    const std::pair<QComboBox*, const std::string*> order[4] = {
        {sizeCombo, &size}, {weightCombo, &weight}, {familyCombo, &family}, {shapeCombo, &shape}};
    for (const auto& [combo, text] : order) {
        const int at = combo->findText(QString::fromLatin1(text->c_str()), Qt::MatchExactly | Qt::MatchCaseSensitive);
        combo->setCurrentIndex(at >= 0 ? at : (combo->count() > 0 ? 0 : -1));
    }
}

// Shape, weight and size strings are kept across the change, so SelectCurrent finds them again if
// the new family offers the same values.
void CFontSelect::OnFamilyChosen()
{
    family = Text(familyCombo);
    const std::string offered = family == kInherit ? "Serif" : family;
    FontFamily* found = nullptr;
    // A family the scheme does not hold offers no shapes, weights or sizes
    // beyond "Inherit".
    offered_ = GetCurrentFontScheme().FindFamily(offered, found) ? found : nullptr;
    Refill(true, true);
    SelectCurrent();
}

// The shapes depend on the family alone, so their list stays as it is; weights and sizes are
// rebuilt for the new shape.
void CFontSelect::OnShapeChosen()
{
    family = Text(familyCombo);
    shape = Text(shapeCombo);
    Refill(false, true);
    SelectCurrent();
}

// Takes up all three choices above the size and rebuilds just the size list.
void CFontSelect::OnWeightChosen()
{
    family = Text(familyCombo);
    shape = Text(shapeCombo);
    weight = Text(weightCombo);
    Refill(false, false);
    SelectCurrent();
}

// Nothing depends on the size, so no list is rebuilt.
void CFontSelect::OnSizeChosen() { size = Text(sizeCombo); }

void CFontSelect::OnOK()
{
    item_->SetFamily(family);
    item_->SetShape(shape);
    item_->SetSeries(weight);
    item_->SetSize(size);
    accept();
}

// ---- Substitution --------------------------------------------------------------------

namespace {
// Two fonts are the same when all four parts agree exactly, case included. The list uses this test
// both to avoid duplicates and to find the fonts to replace.
bool Same(const CFontNFSS& item, const std::string& family, const std::string& shape, const std::string& series, const std::string& size)
{
    return item.Family.Value() == family && item.Shape.Value() == shape && item.Series.Value() == series && item.Size.Value() == size;
}
}  // namespace

bool FontSubstitutionList::Contains(const CFontNFSS& item) const
{
    for (const auto& r : records_)
        if (Same(item, r->family, r->shape, r->series, r->size)) return true;
    return false;
}

// Keeps the records distinct, so the user is asked once for a font however many items use it. The
// new values stay unset until Resolve.
void FontSubstitutionList::Add(const CFontNFSS& item)
{
    if (Contains(item)) return;
    auto record = std::make_unique<FontSubstitution>();
    record->family = item.Family.Value();
    record->shape = item.Shape.Value();
    record->series = item.Series.Value();
    record->size = item.Size.Value();
    records_.push_back(std::move(record));
}

// Works in two passes: first it asks for a substitute for each record, then it walks the style and
// rewrites the fonts that match a record's old values. The style's items are not touched while the
// dialogs run.
void FontSubstitutionList::Resolve()
{
    // A scratch item for CFontSelect to write into, since that dialog edits a style item. It is
    // released through DestroyStyleItem once the answers are copied out.
    auto* temporary = new CFontNFSS("@@@");
    for (const auto& r : records_) {
        // Reset for each record, so that one answer does not become the next one's starting point.
        // If the user cancels, the four values remain "Inherit" and that becomes the substitute.
        temporary->SetFamily(kInherit);
        temporary->SetShape(kInherit);
        temporary->SetSeries(kInherit);
        temporary->SetSize(kInherit);
        {
            CFontSelect dialog("Substitute for " + r->family + ", " + r->shape + ", " + r->series + ", " + r->size, temporary);
            dialog.DoModal();
        }
        r->newFamily = temporary->Family.Value();
        r->newShape = temporary->Shape.Value();
        r->newSeries = temporary->Series.Value();
        r->newSize = temporary->Size.Value();
    }
    DestroyStyleItem(temporary);
    StyleItemSet* style = GetCurrentStyle();
    // Without a current style the answers stay in the records and nothing is rewritten.
    if (!style) return;
    for (CStyleItem* candidate : *style) {
        // A style mixes several kinds of item; the cast picks out the fonts and skips the rest.
        auto* font = dynamic_cast<CFontNFSS*>(candidate);
        if (!font) continue;
        for (const auto& r : records_) {
            if (!Same(*font, r->family, r->shape, r->series, r->size)) continue;
            font->SetFamily(r->newFamily);
            font->SetShape(r->newShape);
            font->SetSeries(r->newSeries);
            font->SetSize(r->newSize);
        }
    }
}

// Lists the style's fonts whose family the current scheme does not hold, so the new scheme must
// already be loaded. Records are per font and not per family: a missing family used in two sizes
// gives two records, and two questions.
std::unique_ptr<FontSubstitutionList> CollectMissingFonts(StyleItemSet& style)
{
    auto list = std::make_unique<FontSubstitutionList>();
    for (CStyleItem* candidate : style) {
        auto* font = dynamic_cast<CFontNFSS*>(candidate);
        if (!font || list->Contains(*font)) continue;
        FontFamily* found = nullptr;
        // "Inherit" refers to no family of its own and so cannot be missing.
        if (font->Family.Value() != kInherit && !GetCurrentFontScheme().FindFamily(font->Family.Value(), found)) list->Add(*font);
    }
    return list;
}

// ---- Choosing the style's scheme -----------------------------------------------------

CFSSelect::CFSSelect() : QDialog(nullptr)
{
    setWindowTitle("Select Font Scheme");
    auto* column = new QVBoxLayout(this);
    m_listSchemes = new QListWidget(this);
    m_listSchemes->setObjectName("schemes");
    column->addWidget(m_listSchemes);
    QDialogButtonBox* buttons = Buttons(this, false);
    okButton = buttons->button(QDialogButtonBox::Ok);
    column->addWidget(buttons);
    // The dialog closes only if OnOK succeeds, so after a failed load the user can choose another
    // scheme.
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (OnOK()) accept();
    });
    std::vector<std::string> descriptions;
    // Without a scheme list the dialog opens empty, and OnOK then refuses because nothing can be
    // chosen.
    if (!FillSchemeList(descriptions)) return;
    for (const std::string& d : descriptions) m_listSchemes->addItem(QString::fromLatin1(d.c_str()));
    std::string description;
    // The style stores a file name while the list shows descriptions, so the name is translated
    // first and then searched for as the start of a row.
    const int at = FindSchemeDescription(GetFontSchemeName(), description) ? FindPrefix(m_listSchemes, description) : -1;
    if (at >= 0) {
        m_listSchemes->setCurrentRow(at);
    } else {
        ReportWarning("Couldn't find this style's font scheme!");
    }
}

bool CFSSelect::OnOK()
{
    // Both tests below are needed: a list can have a current row, for instance after merely
    // receiving the focus, without that row being selected.
    const int index = m_listSchemes->currentRow();
    // Nothing chosen: there is no scheme to switch to.
    if (index < 0 || m_listSchemes->selectedItems().isEmpty()) return false;
    // The row serves as the scheme's index here and in SchemeFileName, so this list must not be
    // sorted or filtered.
    if (!LoadSchemeByIndex(index)) {
        ReportWarning("Couldn't load font scheme");
        return false;
    }
    // The style keeps the name without its three-character ending: "ARTICLE.FS" has ten characters
    // and the first seven, "ARTICLE", are stored. A name of three characters or fewer gives an
    // empty string. This must come before Resolve, whose CFontSelect dialogs load the scheme by
    // the stored name.
    const std::string file = SchemeFileName(index);
    SetFontSchemeName(file.size() > 3 ? file.substr(0, file.size() - 3) : std::string());
    if (StyleItemSet* style = GetCurrentStyle()) {
        // Collected after the load, because what counts as missing is judged against the scheme
        // now current.
        std::unique_ptr<FontSubstitutionList> missing = CollectMissingFonts(*style);
        if (missing->Count() > 0) {
            afx::MessageBoxWithCaption(this,
                                       "This style uses " + std::to_string(missing->Count()) +
                                           " distinct fonts that are not in the new font scheme.\n"
                                           "You will now be asked to provide a substitute for each.",
                                       "Select Font Scheme", afx::MB_OK);
            missing->Resolve();
        }
    }
    return true;
}

// ---- The scheme editor ---------------------------------------------------------------

CSchemeName::CSchemeName(QWidget* parent) : QDialog(parent)
{
    // Gathers two texts and checks neither. The caller reads them from the line edits after the
    // dialog returns, while the dialog object still exists.
    setWindowTitle("Font Scheme Name");
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    fileName = new QLineEdit(this);
    fileName->setObjectName("fileName");
    description = new QLineEdit(this);
    description->setObjectName("description");
    form->addRow("File name:", fileName);
    form->addRow("Descriptive name:", description);
    column->addLayout(form);
    QDialogButtonBox* buttons = Buttons(this, false);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    column->addWidget(buttons);
}

// Edits which families belong to one scheme file. The scheme is read into an object of the
// editor's own, separate from the current scheme used by the font dialogs.
CFSEditor::CFSEditor(const std::string& schemeFile, QWidget* parent)
    : QDialog(parent), file_(schemeFile), scheme_(std::make_unique<FontScheme>())
{
    setWindowTitle("Font Scheme Editor");
    auto* column = new QVBoxLayout(this);
    fileLabel = new QLabel(QString::fromLatin1(("Font scheme file: " + schemeFile).c_str()), this);
    column->addWidget(fileLabel);
    auto* prompt = new QLabel("&Select font families:", this);
    column->addWidget(prompt);
    families = new QListWidget(this);
    prompt->setBuddy(families);
    families->setObjectName("families");
    // A scheme holds several families, so each click toggles one row and leaves the others as they
    // are.
    families->setSelectionMode(QAbstractItemView::MultiSelection);
    column->addWidget(families);
    QDialogButtonBox* buttons = Buttons(this, true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowSheetHelp(kHelpSchemeEditor); });
    column->addWidget(buttons);
    // LoadSelection fills the list and marks the families the file names; the last call reads the
    // file into scheme_, which OnOK writes back with the new selection.
    LoadSelection();
    LoadFamilyLibrary();
    ReadFontScheme(*scheme_, file_);
}

// Defined here, where FontScheme is a complete type, as the unique_ptr needs in order to delete
// it.
CFSEditor::~CFSEditor() = default;

// Lists the families of the system and selects those that the scheme file names. If the file's
// header cannot be read, the list stays without a selection.
void CFSEditor::LoadSelection()
{
    families->clear();
    for (const std::string& text : FamilyListTexts()) families->addItem(QString::fromLatin1(text.c_str()));
    std::string description;
    if (!ReadSchemeHeader(file_, FontSchemeLocation(), description)) return;
    std::string bytes;
    ReadWholeFile(SchemeFolderFile(file_), bytes);
    std::vector<std::string> lines;
    std::size_t at = 0;
    // Splits the file into lines, accepting both LF and CRLF. The test is <= so that the rest
    // after the last newline counts as a line: "A\nB" gives A and B, and "A\n" gives A and an
    // empty line.
    while (at <= bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    // The family names start at the third line and end at the first blank one. A name is turned
    // into the text its row should have: the name ABC with descriptor Serif looks for "Serif
    // (ABC.FAM)".
    for (std::size_t i = 2; i < lines.size() && !lines[i].empty(); ++i) {
        std::string descriptor;
        ReadFamilyDescriptor(lines[i], descriptor);
        const int row = FindPrefix(families, descriptor + " (" + lines[i] + ".FAM)");
        if (row < 0) {
            // The first name without a row ends the search; families found before it stay
            // selected.
            ReportWarning("There's something wrong with the font scheme.");
            return;
        }
        families->item(row)->setSelected(true);
    }
}

// Asks before writing. Both answers close the editor, but only Yes writes the file.
void CFSEditor::OnOK()
{
    CVerifyDlg question("Save changes in font scheme?", this);
    if (question.DoModal() == 1) {
        // Families are passed on as row numbers, which works because the rows are in the order of
        // FamilyListTexts.
        std::vector<int> selected;
        for (int i = 0; i < families->count(); ++i)
            if (families->item(i)->isSelected()) selected.push_back(i);
        WriteFontScheme(*scheme_, selected);
    }
    accept();
}

CFSEdPg::CFSEdPg(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel("Font schemes in system:", this));
    schemes = new QListWidget(this);
    schemes->setObjectName("schemes");
    column->addWidget(schemes);
    // Pairs a button's text with the member function it runs, so that one loop builds all three
    // buttons.
    struct Button {
        const char* text;
        void (CFSEdPg::*handler)();
    };
    for (const Button& b : {Button{"&Create a font scheme...", &CFSEdPg::OnCreate}, Button{"&Modify a font scheme...", &CFSEdPg::OnModify},
                            Button{"&Delete a font scheme", &CFSEdPg::OnDelete}}) {
        auto* button = new QPushButton(b.text, this);
        // Copied out because the table entry is gone once the loop ends, while the connection
        // lives as long as the button.
        const auto handler = b.handler;
        QObject::connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        column->addWidget(button);
    }
}

// Reloads the list from the catalogue, dropping the old selection. With the flag set the style's
// scheme is selected if it is found; otherwise it is the first row. If there are no schemes, no
// row becomes current, which is why the commands test for a negative row.
void CFSEdPg::Refill(bool selectStyleScheme)
{
    schemes->clear();
    std::vector<std::string> descriptions;
    if (!FillSchemeList(descriptions)) return;
    for (const std::string& d : descriptions) schemes->addItem(QString::fromLatin1(d.c_str()));
    int row = 0;
    std::string description;
    if (selectStyleScheme && FindSchemeDescription(GetFontSchemeName(), description)) {
        row = FindPrefix(schemes, description);
        if (row < 0) row = 0;
    }
    schemes->setCurrentRow(row);
}

void CFSEdPg::OnInitDialog() { Refill(false); }

// Cancel creates nothing. After a creation the selection goes to the scheme of the style, not to
// the new one.
void CFSEdPg::OnCreate()
{
    CSchemeName name(this);
    if (RunModal(name) != 1) return;
    CreateSchemeFile(name.fileName->text().toLatin1().toStdString(), name.description->text().toLatin1().toStdString());
    Refill(true);
}

// The selected row is the index SchemeFileName expects, so the list must match the catalogue's
// order.
void CFSEdPg::OnModify()
{
    const int row = schemes->currentRow();
    if (row < 0) return;
    CFSEditor editor(SchemeFileName(row), this);
    RunModal(editor);
}

// The file name is looked up before anything is deleted, since the row is valid only for the
// present catalogue; the list is rebuilt afterwards because the rows have moved.
void CFSEdPg::OnDelete()
{
    const int row = schemes->currentRow();
    if (row < 0) return;
    const std::string file = SchemeFileName(row);
    // The catalogue's names are in upper case, a style may spell its
    // scheme otherwise: the scheme in use is never deleted.
    if (QString::fromLatin1(file.c_str()).compare(QString::fromLatin1(GetFontSchemeName()) + ".FS", Qt::CaseInsensitive) == 0) {
        ReportWarning("I cannot delete the font scheme. It is in use by the style.");
        return;
    }
    DeleteSchemeFile(file);
    Refill(false);
}

// ---- The family editor -----------------------------------------------------------------

CFamEdPg::CFamEdPg(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    auto* prompt = new QLabel("Font Families in System:", this);
    column->addWidget(prompt);
    families = new QListWidget(this);
    families->setObjectName("families");
    prompt->setBuddy(families);
    column->addWidget(families);
    struct Button {
        const char* text;
        void (CFamEdPg::*handler)();
    };
    for (const Button& b :
         {Button{"&Create a font family...", &CFamEdPg::OnCreate}, Button{"&Modify selected font family...", &CFamEdPg::OnModify},
          Button{"&Delete selected font family", &CFamEdPg::OnDelete}}) {
        auto* button = new QPushButton(b.text, this);
        const auto handler = b.handler;
        QObject::connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        column->addWidget(button);
    }
    // A double click does the same as the Modify button.
    QObject::connect(families, &QListWidget::itemDoubleClicked, this, [this] { OnModify(); });
}

void CFamEdPg::OnInitDialog() { Refresh(); }

// Rebuilds the list and selects the first family, so that Modify and Delete have a target whenever
// there is one.
void CFamEdPg::Refresh()
{
    families->clear();
    for (const std::string& text : FamilyListTexts()) families->addItem(QString::fromLatin1(text.c_str()));
    if (families->count() > 0) families->setCurrentRow(0);
}

// The dialog leaves its result in three strings, which are valid once it has returned 1. The list
// is rebuilt to take in the new file.
void CFamEdPg::OnCreate()
{
    CCreateFamilyDlg dialog(this);
    if (dialog.DoModal() != 1) return;
    CreateFamilyFile(dialog.nameText, dialog.descriptorText, dialog.encodingText);
    Refresh();
}

void CFamEdPg::OnModify()
{
    QListWidgetItem* item = families->currentItem();
    if (families->count() == 0 || !item) return;
    // Hands over the whole row text, out of which CEditFamily takes the file name between the
    // brackets.
    CEditFamily dialog(item->text().toLatin1().toStdString(), this);
    dialog.DoModal();
}

void CFamEdPg::OnDelete()
{
    const int row = families->currentRow();
    if (row < 0) return;
    // The file is removed from disk, so the user is asked first, and any answer but Yes stops
    // here. The row is the family's position for DeleteFamilyFile.
    if (afx::AfxMessageBox("This will delete the selected font family\nfrom your hard drive.  Proceed?", afx::MB_YESNO) != afx::IDYES)
        return;
    DeleteFamilyFile(row);
    Refresh();
}

CCreateFamilyDlg::CCreateFamilyDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Create Font Family");
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    descriptor = new QLineEdit(this);
    descriptor->setObjectName("descriptor");
    name = new QLineEdit(this);
    name->setObjectName("name");
    // The family's file name: at most five characters.
    name->setMaxLength(5);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(name);
    nameRow->addWidget(new QLabel("(5 character max.)", this));
    encodings = new QListWidget(this);
    encodings->setObjectName("encodings");
    // Sorting is harmless in this list, as the encoding is taken by its text and not by its row.
    encodings->setSortingEnabled(true);
    auto* descriptorLabel = new QLabel("&Descriptor:", this);
    descriptorLabel->setBuddy(descriptor);
    auto* nameLabel = new QLabel("&Name:", this);
    nameLabel->setBuddy(name);
    auto* encodingLabel = new QLabel("&Encoding:", this);
    encodingLabel->setBuddy(encodings);
    form->addRow(descriptorLabel, descriptor);
    form->addRow(nameLabel, nameRow);
    form->addRow(encodingLabel, encodings);
    column->addLayout(form);
    QDialogButtonBox* buttons = Buttons(this, true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowSheetHelp(kHelpCreateFamily); });
    column->addWidget(buttons);
}

// Fills the controls from the strings and must run before the dialog is shown, as DoModal ensures.
// Name and descriptor may be preset by the caller, but the encoding is set to T1 on each run.
void CCreateFamilyDlg::OnInitDialog()
{
    encodings->clear();
    // Settings are numbered from 1 and the first empty one ends the list, so the numbers must have
    // no gap: with 1, 2 and 4 present, only two encodings appear.
    for (int key = 1;; ++key) {
        const std::string value = ReadSetting("Encoding", std::to_string(key).c_str(), "");
        if (value.empty()) break;
        encodings->addItem(QString::fromLatin1(value.c_str()));
    }
    encodingText = "T1";
    name->setText(QString::fromLatin1(nameText.c_str()));
    descriptor->setText(QString::fromLatin1(descriptorText.c_str()));
    const QList<QListWidgetItem*> found = encodings->findItems("T1", Qt::MatchExactly);
    // T1 is preselected if the settings list it; otherwise no encoding is chosen.
    if (!found.isEmpty()) encodings->setCurrentItem(found.front());
}

int CCreateFamilyDlg::DoModal()
{
    OnInitDialog();
    return RunModal(*this);
}

void CCreateFamilyDlg::OnOK()
{
    nameText = name->text().toLatin1().toStdString();
    descriptorText = descriptor->text().toLatin1().toStdString();
    QListWidgetItem* item = encodings->currentItem();
    // With no encoding chosen the text becomes empty, replacing the T1 set at the start.
    encodingText = item ? item->text().toLatin1().toStdString() : std::string();
    accept();
}

// Edits the fonts of one family, given its row text from the family list. The file name is what
// stands between the first brackets: in "Serif (ABC.FAM)" they are at 6 and 14, so seven
// characters from position 7 give "ABC.FAM". If no family is found the dialog still opens, with
// family_ null, and the methods below test for that.
CEditFamily::CEditFamily(const std::string& listText, QWidget* parent) : QDialog(parent), listText_(listText)
{
    setWindowTitle("Modify Font Family");
    const std::size_t open = listText.find('(');
    const std::size_t close = listText.find(')');
    if (open != std::string::npos && close != std::string::npos && close > open)
        family_ = FindFamilyByFile(listText.substr(open + 1, close - open - 1));
    if (!family_) ReportWarning("Internal Error. Can't find font family");

    auto* column = new QVBoxLayout(this);
    auto* familyRow = new QHBoxLayout;
    familyRow->addWidget(new QLabel("Family: ", this));
    familyText = new QLabel(this);
    familyText->setObjectName("family");
    familyRow->addWidget(familyText, 1);
    column->addLayout(familyRow);
    fonts = new QTreeWidget(this);
    fonts->setObjectName("fonts");
    fonts->setRootIsDecorated(false);
    fonts->setHeaderLabels({"Shape", "Weight", "Size", "TFM", "Scale size", "Leading"});
    for (int column = 0; column < 6; ++column) fonts->setColumnWidth(column, column == 4 ? 80 : 86);
    column->addWidget(fonts);
    auto* buttonRow = new QHBoxLayout;
    addButton = new QPushButton("&Add font...", this);
    editButton = new QPushButton("&Edit font...", this);
    deleteButton = new QPushButton("&Delete font", this);
    for (QPushButton* b : {addButton, editButton, deleteButton}) {
        // Keeps Enter for the dialog's default button even when one of these has the focus.
        b->setAutoDefault(false);
        buttonRow->addWidget(b);
    }
    column->addLayout(buttonRow);
    QObject::connect(addButton, &QPushButton::clicked, this, [this] { OnAddFont(); });
    QObject::connect(editButton, &QPushButton::clicked, this, [this] { OnEditFont(); });
    QObject::connect(deleteButton, &QPushButton::clicked, this, [this] { OnDeleteFont(); });
    QDialogButtonBox* buttons = Buttons(this, true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowSheetHelp(kHelpEditFamily); });
    column->addWidget(buttons);
    // Without a family the font commands have nothing to act on.
    for (QPushButton* b : {addButton, editButton, deleteButton}) b->setEnabled(family_ != nullptr);
    resize(560, 320);
}

// Fills the controls just before the dialog runs and selects the first line, which is the blank
// one if the family has no fonts.
int CEditFamily::DoModal()
{
    familyText->setText(QString::fromLatin1(listText_.c_str()));
    Refill();
    SelectLine(0);
    return RunModal(*this);
}

// One line per font, in the family's order (identical fonts too, so that a
// line's position is always its font's), then a blank line.
void CEditFamily::Refill()
{
    fonts->clear();
    for (int i = 0; family_ && i < family_->EntryCount(); ++i) {
        const FontFamilyEntry e = family_->GetEntry(i);
        QStringList cells;
        for (const std::string* field : {&e.shape, &e.weight, &e.logicalSize, &e.fontFile, &e.scaledSize, &e.leading})
            cells << QString::fromLatin1(field->c_str());
        fonts->addTopLevelItem(new QTreeWidgetItem(cells));
    }
    fonts->addTopLevelItem(new QTreeWidgetItem(QStringList{}));
}

// Returns the position of the current line, which is also the font's index in the family, or -1 if
// there is none.
int CEditFamily::SelectedLine() const
{
    QTreeWidgetItem* item = fonts->currentItem();
    return item ? fonts->indexOfTopLevelItem(item) : -1;
}

// A line outside the list leaves the selection as it is.
void CEditFamily::SelectLine(int line)
{
    if (QTreeWidgetItem* item = fonts->topLevelItem(line)) fonts->setCurrentItem(item);
}

// The selected line tells CFontEntry the position for the new font. The list is rebuilt after a
// successful entry, which loses the selection, so the same position is selected again.
void CEditFamily::OnAddFont()
{
    if (!family_) return;
    const int line = SelectedLine();
    CFontEntry entry("Add Font", family_, true, line, this);
    if (entry.DoModal() != 1) return;
    Refill();
    SelectLine(line);
}

void CEditFamily::OnEditFont()
{
    const int line = SelectedLine();
    if (!family_ || line < 0 || line >= fonts->topLevelItemCount() - 1) return;
    CFontEntry entry("Edit Font", family_, false, line, this);
    if (entry.DoModal() != 1) return;
    Refill();
    SelectLine(line);
}

void CEditFamily::OnDeleteFont()
{
    const int line = SelectedLine();
    if (!family_ || line < 0 || line >= fonts->topLevelItemCount() - 1) return;
    // Line and index agree only until the family changes, so the list must be refilled straight
    // after this.
    family_->RemoveEntry(line);
    Refill();
    SelectLine(0);
}

// The font commands have already changed the family object by now; the question decides whether it
// is also written to its file. The dialog closes after either answer.
void CEditFamily::OnOK()
{
    CVerifyDlg question("Do you want to save changes to the font family?", this);
    if (question.DoModal() == 1 && family_) WriteFontFamily(*family_);
    accept();
}

// Serves both for adding a font and for editing one. index is a position in the family: where to
// add, or which font to edit. The family is not owned and may be null, in which case OK does
// nothing.
CFontEntry::CFontEntry(const std::string& title, FontFamily* family, bool adding, int index, QWidget* parent)
    : QDialog(parent), title_(title), family_(family), adding_(adding), index_(index)
{
    auto* column = new QVBoxLayout(this);
    auto* familyRow = new QHBoxLayout;
    familyRow->addWidget(new QLabel("Family: ", this));
    auto* descriptor = new QLabel(QString::fromLatin1(family ? family->GetDescriptor().c_str() : ""), this);
    descriptor->setObjectName("family");
    familyRow->addWidget(descriptor, 1);
    column->addLayout(familyRow);
    auto* form = new QFormLayout;
    auto addRow = [this, form](const char* text, QWidget* field, const char* objectName) {
        field->setObjectName(objectName);
        auto* label = new QLabel(text, this);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    shape = new QComboBox(this);
    weight = new QComboBox(this);
    logicalSize = new QComboBox(this);
    // The user may type a value no font has yet. NoInsert keeps typed text from being added to the
    // drop-down list.
    for (QComboBox* combo : {shape, weight, logicalSize}) {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
    }
    fontFile = new QLineEdit(this);
    scaledSize = new QLineEdit(this);
    leading = new QLineEdit(this);
    addRow("&Shape:", shape, "shape");
    addRow("&Weight:", weight, "weight");
    addRow("&Logical size:", logicalSize, "logicalSize");
    addRow("&TFM/VFM filename:", fontFile, "fontFile");
    addRow("&Scaled size:", scaledSize, "scaledSize");
    addRow("Default &leading:", leading, "leading");
    column->addLayout(form);
    QDialogButtonBox* buttons = Buttons(this, true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowSheetHelp(adding_ ? kHelpAddFont : kHelpEditFont); });
    column->addWidget(buttons);
}

// Offers the shapes, weights and sizes found in the current scheme. For a new font the fields
// start blank; for an existing one they show its values.
void CFontEntry::OnInitDialog()
{
    setWindowTitle(QString::fromLatin1(title_.c_str()));
    const FontScheme& scheme = GetCurrentFontScheme();
    // Takes the values by copy so that it can sort them. Shapes and weights are sorted, but sizes
    // keep the order they come in, since sorted as text "10" would stand before "8".
    auto fill = [](QComboBox* combo, std::vector<std::string> values, bool sorted) {
        if (sorted) std::sort(values.begin(), values.end());
        combo->clear();
        for (const std::string& v : values) combo->addItem(QString::fromLatin1(v.c_str()));
        // The first item added becomes current by itself, so the selection and text are cleared to
        // leave the field blank.
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
    };
    fill(shape, SchemeShapes(scheme), true);
    fill(weight, SchemeWeights(scheme), true);
    fill(logicalSize, SchemeSizes(scheme), false);
    if (!adding_ && family_ && index_ >= 0 && index_ < family_->EntryCount()) {
        const FontFamilyEntry e = family_->GetEntry(index_);
        shape->setEditText(QString::fromLatin1(e.shape.c_str()));
        weight->setEditText(QString::fromLatin1(e.weight.c_str()));
        logicalSize->setEditText(QString::fromLatin1(e.logicalSize.c_str()));
        fontFile->setText(QString::fromLatin1(e.fontFile.c_str()));
        scaledSize->setText(QString::fromLatin1(e.scaledSize.c_str()));
        leading->setText(QString::fromLatin1(e.leading.c_str()));
        // A font's shape, weight and size name it: to change them the
        // font is deleted and added again.
        for (QComboBox* combo : {shape, weight, logicalSize}) combo->setEnabled(false);
    }
}

int CFontEntry::DoModal()
{
    OnInitDialog();
    return RunModal(*this);
}

// Checks, stores and closes, in that order: a blank field gives a warning and keeps the dialog
// open with nothing stored.
void CFontEntry::OnOK()
{
    auto text = [](const QString& t) { return t.toLatin1().toStdString(); };
    const std::string s = text(shape->currentText()), w = text(weight->currentText()), z = text(logicalSize->currentText()),
                      f = text(fontFile->text()), c = text(scaledSize->text()), l = text(leading->text());
    for (const std::string* field : {&s, &w, &z, &f, &c, &l}) {
        if (field->empty()) {
            ReportWarning("Don't leave anything blank");
            return;
        }
    }
    if (!family_) return;
    // Adding passes all six texts. Editing passes the file, scaled size and leading alone, because
    // the three naming fields are locked in that mode.
    if (adding_) {
        family_->AddEntry(index_, s, w, z, f, c, l);
    } else {
        family_->SetEntryFiles(index_, f, c, l);
    }
    accept();
}

// The two pages are members of the sheet. Both are filled here, whichever is shown first, because
// nothing else in the sheet calls their OnInitDialog.
CFSSheet::CFSSheet(const std::string& caption, QWidget* parent, int firstPage) : CPropertySheet(caption, parent)
{
    AddPage(&schemes, "Edit Font Schemes");
    AddPage(&families, "Edit Font Families");
    schemes.OnInitDialog();
    families.OnInitDialog();
    SetActivePage(firstPage);
}

// One help topic serves both pages.
void CFSSheet::OnHelp() { ShowSheetHelp(kHelpSchemeSheet); }
