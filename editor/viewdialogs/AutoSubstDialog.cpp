/*
 * Runs the dialog that edits the automatic substitutions, pairs of a short name and a piece of
 * mathematics, and opens the view dialogs by command. Picking a list entry fills the name field,
 * whose change signal runs Refresh; Refresh matches the name against the list, loads the entry
 * into the embedded view and sets the buttons. AddPending and OnRemove change the dictionary and
 * the list together, and the dictionary is then saved. The refreshing_ flag is shared by these
 * methods to keep their own widget changes from coming back as user actions.
 */
#include "AutoSubstDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "NamePromptDialog.h"
#include "AppAlerts.h"
#include "AppResources.h"
#include "AutoSubstitutions.h"
#include "BibDialogs.h"
#include "CellContentDialog.h"
#include "CitationDialog.h"
#include "DisplayPropertiesDialog.h"
#include "SingleViewDialog.h"
#include "DialogHelpers.h"
#include "DocumentFileObject.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "TargetDialog.h"
#include "IndexEntryDialog.h"
#include "FormulaDialog.h"
#include "LeadinDialog.h"
#include "LeadinLevelsDialog.h"
#include "NoteDialog.h"
#include "TexLinkDialog.h"
#include "ZksLinkDialog.h"
#include "TextConvert.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "AlertIds.h"
#include "DialogIds.h"

namespace {

// Label ids of the template.
constexpr unsigned kListLabel = 6011, kNameLabel = 6012, kViewLabel = 6013;

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// casts matter: tolower is undefined for a negative char, which bytes above 127 can be.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Orders the list. The initial sort and the insertion in AddPending must both use it, or new names
// would land in the wrong row.
bool LessNoCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

QLabel* Label(const DialogTexts& texts, unsigned id, QWidget* parent)
{
    auto* label = new QLabel(texts.QText(id), parent);
    label->setObjectName(QString::number(id));
    return label;
}

std::string ItemText(const QListWidgetItem* item) { return item ? item->text().toStdString() : std::string(); }

}  // namespace

// settings and setSwitch may both be empty and are tested before use. The callback receives true
// when substitution is turned off, the reverse of the check box.
CAutoSubstDlg::CAutoSubstDlg(LumenwriteView* ownerView, AutoSubstitutions& dictionary, IniDbase* settings,
                             std::function<void(bool off)> setSwitch)
    : CDlgView(dialogid::kAutoSubstDlg, ownerView, 1), dictionary_(dictionary), settings_(settings), setSwitch_(std::move(setSwitch))
{}

// The reverse of ReplacementOf for a single paragraph. The header has to be passed as it was read,
// because it begins with its own length.
std::string CAutoSubstDlg::ParagraphsOf(const std::string& header, const std::string& replacement)
{
    return ParagraphGroupOpening() + header + replacement + "}";
}

// Joins the contents of all paragraph groups, without separators, and drops white space at the
// end. After the opening, "005ab$x$}" gives the header "005ab" and the text "$x$". The header
// returned is that of the first group; with no group at all, *header is left as it was.
std::string CAutoSubstDlg::ReplacementOf(const std::string& paragraphs, std::string* header)
{
    // Each paragraph group: its header (three digits giving the header's
    // length, digits included, then the rest of it), then its content.
    const std::string opening = ParagraphGroupOpening();
    std::string text;
    std::size_t at = 0;
    bool first = true;
    while ((at = paragraphs.find(opening, at)) != std::string::npos) {
        std::size_t i = at + opening.size();
        std::size_t digits = 0;
        while (digits < 3 && i + digits < paragraphs.size() && std::isdigit(static_cast<unsigned char>(paragraphs[i + digits]))) ++digits;
        std::size_t start = i;
        // Fewer than three digits means there is no header, and the content starts right after the
        // opening.
        if (digits == 3) {
            const std::size_t length = static_cast<std::size_t>(std::stoi(paragraphs.substr(i, 3)));
            // A length below 3 is raised to 3 so that the digits never count as content, and the
            // end of the text caps it so that substr cannot be given a start beyond it.
            start = std::min(paragraphs.size(), i + std::max<std::size_t>(length, 3));
        }
        if (first && header) *header = paragraphs.substr(i, start - i);
        first = false;
        // The opening has already consumed the group's own brace, hence 1 and not 0.
        int depth = 1;
        for (i = start; i < paragraphs.size() && depth > 0; ++i) {
            // An escaped character is stepped over whole, so \{ and \} do not change the depth.
            if (paragraphs[i] == '\\' && i + 1 < paragraphs.size()) {
                ++i;
                continue;
            }
            if (paragraphs[i] == '{') ++depth;
            else if (paragraphs[i] == '}') --depth;
        }
        // When the depth reaches 0 the loop has already moved past the closing brace, so i - 1 is
        // where the content ends. For "$x$}" the brace is at 3 and i is 4, which leaves three
        // characters. A group that is never closed is taken to the end of the text.
        text += paragraphs.substr(start, (depth == 0 ? i - 1 : i) - start);
        at = i;
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

// Gives the view's content in the form the dictionary stores, so Refresh can compare the two
// directly. A failed read gives an empty string, which the callers treat as no mathematics.
std::string CAutoSubstDlg::ViewText()
{
    ByteBuffer content;
    if (!ReadEmbeddedContent(0, content)) return std::string();
    std::string text = ReplacementOf(std::string(content.GetData() ? content.GetData() : "", content.GetLength()), nullptr);
    // A closing "$" after a space is taken without the space.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, " $") == 0) text.erase(text.size() - 2, 1);
    return text;
}

void CAutoSubstDlg::BuildControls()
{
    const DialogTexts texts(dialogid::kAutoSubstDlg);
    setWindowTitle(QString::fromStdString(texts.Caption()));
    auto* grid = new QGridLayout(this);
    auto* listLabel = Label(texts, kListLabel, this);
    grid->addWidget(listLabel, 0, 0);
    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(kList));
    listLabel->setBuddy(list_);
    grid->addWidget(list_, 1, 0, 5, 1);

    auto* nameLabel = Label(texts, kNameLabel, this);
    grid->addWidget(nameLabel, 0, 1);
    name_ = new QLineEdit(this);
    name_->setObjectName(QString::number(kName));
    nameLabel->setBuddy(name_);
    grid->addWidget(name_, 1, 1);
    viewLabel_ = Label(texts, kViewLabel, this);
    grid->addWidget(viewLabel_, 2, 1);
    // The editing view takes this placeholder's place.
    placeholder_ = new QWidget(this);
    placeholder_->setObjectName(QString::number(kFirstViewControl));
    placeholder_->setMinimumSize(260, 90);
    placeholder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(placeholder_, 3, 1);

    auto* edits = new QHBoxLayout;
    add_ = new QPushButton(texts.QText(kAdd), this);
    add_->setObjectName(QString::number(kAdd));
    remove_ = new QPushButton(texts.QText(kRemove), this);
    remove_->setObjectName(QString::number(kRemove));
    edits->addWidget(add_);
    edits->addWidget(remove_);
    edits->addStretch(1);
    grid->addLayout(edits, 4, 1);
    switch_ = new QCheckBox(texts.QText(kSwitch), this);
    switch_->setObjectName(QString::number(kSwitch));
    grid->addWidget(switch_, 5, 1);

    QDialogButtonBox* buttons = MakeOkCancelButtons(texts, ok_, cancel_);
    grid->addWidget(buttons, 6, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove_, &QPushButton::clicked, this, [this] { OnRemove(); });
    // Refresh, AddPending and OnRemove move the selection themselves; without the flag each move
    // would refill the name and reload the view.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        if (!refreshing_) OnListSelection();
    });
    // textChanged also fires when code sets the text, so picking a list entry reaches Refresh
    // through the name field.
    connect(name_, &QLineEdit::textChanged, this, [this] { Refresh(); });
    // clicked, unlike toggled, does not fire for the setChecked call in OnInitDialog, so OK is not
    // enabled merely by opening the dialog.
    connect(switch_, &QCheckBox::clicked, this, [this] {
        ok_->setEnabled(true);
        switchChanged_ = true;
    });
}

QWidget* CAutoSubstDlg::ViewPlaceholder(unsigned index) { return index == 0 ? placeholder_ : nullptr; }

bool CAutoSubstDlg::OnInitDialog()
{
    if (!CDlgView::OnInitDialog()) return false;
    // Its label's key goes to the view.
    viewLabel_->setBuddy(GetEmbeddedView(0));
    // The paragraph the view's document starts with: stored mathematics is
    // put into one like it.
    ByteBuffer empty;
    // Only the header is wanted here; the returned text is dropped. ShowEntry later puts this
    // header before each replacement it loads.
    if (ReadEmbeddedContent(0, empty)) ReplacementOf(std::string(empty.GetData() ? empty.GetData() : "", empty.GetLength()), &header_);
    ByteBuffer names;
    dictionary_.ListNames(names);
    std::vector<std::string> sorted;
    // The names arrive as one run of zero-terminated strings ended by an empty one: "ab", "cd" and
    // a further zero give two entries.
    for (const char* p = names.GetData(); p && *p; p += std::strlen(p) + 1) sorted.emplace_back(p);
    std::sort(sorted.begin(), sorted.end(), LessNoCase);
    list_->setUpdatesEnabled(false);
    for (const std::string& name : sorted) list_->addItem(QString::fromStdString(name));
    list_->setUpdatesEnabled(true);
    name_->setMaxLength(kNameLimit);
    add_->setEnabled(false);
    remove_->setEnabled(false);
    ok_->setEnabled(false);
    int off = 0;
    // The setting stores "off", so the box shows its reverse. Without settings or a stored value,
    // substitution counts as on.
    if (!settings_ || !settings_->GetInt(kSection, kKey, off, RegistryStore::kHiveUserThenMachine)) off = 0;
    switch_->setChecked(off == 0);
    offAtOpening_ = off != 0;
    return true;
}

// Compares the whole name but ignores case, so "Sin" finds "sin". Returns the row, or -1 when
// there is none.
int CAutoSubstDlg::FindExact(const std::string& name) const
{
    for (int i = 0; i < list_->count(); ++i)
        if (EqualNoCase(ItemText(list_->item(i)), name)) return i;
    return -1;
}

// Looks the entry up by the spelling in the list, not the one typed, since FindExact may have
// matched a different case. An entry without a replacement empties the view.
void CAutoSubstDlg::ShowEntry(int index)
{
    if (index < 0) return;
    const std::string name = ItemText(list_->item(index));
    const char* replacement = dictionary_.Find(name.c_str(), static_cast<std::uint32_t>(name.size()));
    if (replacement) {
        const std::string paragraphs = ParagraphsOf(header_, replacement);
        SetEmbeddedContent(0, paragraphs.data(), static_cast<std::uint32_t>(paragraphs.size()));
    } else {
        ClearEmbeddedView(0);
    }
}

void CAutoSubstDlg::OnListSelection()
{
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // Clearing the selection also raises the signal, and then there is nothing to show.
    if (selected.isEmpty()) return;
    const int index = list_->row(selected.front());
    // Tells the Refresh that setText sets off not to scroll the list away from the row just
    // picked.
    fillingFromList_ = true;
    name_->setText(selected.front()->text());
    fillingFromList_ = false;
    // Has to follow setText, because Refresh sets both buttons by its own rules.
    add_->setEnabled(true);
    remove_->setEnabled(true);
    ShowEntry(index);
    list_->setFocus();
}

// Brings the selection, the view and the buttons in line with the typed name. It does nothing
// while already running, while the dialog closes or before the list exists.
void CAutoSubstDlg::Refresh()
{
    if (refreshing_ || IsClosing() || !list_) return;
    refreshing_ = true;
    const std::string name = name_->text().left(kLongestName).toStdString();
    bool acceptable = name.size() >= 2;
    const int match = FindExact(name);
    if (match >= 0 && !fillingFromList_) list_->scrollToItem(list_->item(match), QAbstractItemView::PositionAtTop);
    const bool isNew = match < 0;
    const int selected = list_->selectedItems().isEmpty() ? -1 : list_->row(list_->selectedItems().front());
    // When the matching row is already selected the view is left alone, so edits made in it are
    // kept. A name with no match clears the selection but not the view, so the mathematics shown
    // can be stored under a new name.
    if (selected != match) {
        list_->clearSelection();
        if (match >= 0) {
            list_->setCurrentRow(match);
            ShowEntry(match);
        }
    }
    remove_->setEnabled(match >= 0);
    // Read only now, since ShowEntry above may have replaced the view's content.
    const std::string content = ViewText();
    bool changed = false;
    if (isNew && acceptable && !content.empty()) {
        for (char c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) acceptable = false;
        // A new name is refused when a shorter beginning of it, from two characters up, is already
        // an entry: for "abcd" this tries "ab" and "abc".
        for (std::size_t length = 2; acceptable && length < name.size(); ++length)
            if (FindExact(name.substr(0, length)) >= 0) acceptable = false;
    } else if (!isNew) {
        const std::string stored = ItemText(list_->item(match));
        const char* replacement = dictionary_.Find(stored.c_str(), static_cast<std::uint32_t>(stored.size()));
        changed = content != (replacement ? replacement : "");
    }
    // An existing name needs only changed mathematics; the rules on characters and beginnings
    // apply to new names alone.
    const bool canStore = (changed || (isNew && !content.empty())) && (acceptable || !isNew);
    add_->setEnabled(canStore);
    ok_->setEnabled(canStore || switchChanged_);
    refreshing_ = false;
}

// Stores the typed name with the view's mathematics, as a change or as a new entry. Mathematics
// that is too long or not enclosed in "$" raises an alert and clears accept_, which makes OnOK
// keep the dialog open. An empty view stores nothing and is not refused.
bool CAutoSubstDlg::AddPending()
{
    accept_ = true;
    const std::string name = name_->text().toStdString();
    if (name.size() < 2 || name.size() > static_cast<std::size_t>(kLongestName)) {
        name_->setFocus();
        return false;
    }
    const std::string content = ViewText();
    if (!content.empty()) {
        // The limit counts the two "$" signs as well. The size test in the next branch is needed
        // because a lone "$" would otherwise pass as both the first and the last character.
        if (content.size() > static_cast<std::size_t>(kLongestReplacement)) {
            ShowAlert(AlertInfo, alertid::kMathTooLong, kLongestReplacement);
            accept_ = false;
        } else if (content.size() < 2 || content.front() != '$' || content.back() != '$') {
            ShowAlert(AlertInfo, alertid::kNotMathematics);
            accept_ = false;
        } else {
            const int match = FindExact(name);
            const auto length = static_cast<std::uint32_t>(name.size());
            // Held over the list changes below, whose selection signals would otherwise run
            // OnListSelection.
            refreshing_ = true;
            if (match >= 0) {
                const std::string stored = ItemText(list_->item(match));
                // The change goes under the stored spelling, so typing another case does not
                // rename the entry.
                dictionary_.Change(stored.c_str(), static_cast<std::uint32_t>(stored.size()), content.c_str());
                list_->setCurrentRow(match);
            } else {
                dictionary_.Add(name.c_str(), length, content.c_str());
                // Finds the first row that does not sort before the name: with "alpha" and "gamma"
                // listed, "beta" goes to row 1.
                int row = 0;
                while (row < list_->count() && LessNoCase(ItemText(list_->item(row)), name)) ++row;
                list_->insertItem(row, QString::fromStdString(name));
                list_->setCurrentRow(row);
            }
            refreshing_ = false;
            dictionary_.BuildTrie();
        }
    }
    if (accept_) {
        add_->setEnabled(false);
        remove_->setEnabled(true);
    }
    return accept_;
}

// Runs after each click on Add or Remove, even a refused one. The dictionary is saved at once, so
// Cancel can no longer undo the edit, and its caption changes to the closing text if that resource
// exists.
void CAutoSubstDlg::AfterEdit()
{
    name_->setFocus();
    dictionary_.Save(true);
    const TextString close = GetResText(kClose);
    if (!close.IsEmpty()) cancel_->setText(QString::fromUtf8(close.c_str()));
}

void CAutoSubstDlg::OnAdd()
{
    AddPending();
    AfterEdit();
}

void CAutoSubstDlg::OnRemove()
{
    const std::string name = name_->text().toStdString();
    const int match = FindExact(name);
    if (match >= 0) {
        const std::string stored = ItemText(list_->item(match));
        dictionary_.Remove(stored.c_str(), static_cast<std::uint32_t>(stored.size()));
        refreshing_ = true;
        // takeItem hands the item over to the caller, so it must be deleted here.
        delete list_->takeItem(match);
        list_->clearSelection();
        refreshing_ = false;
        add_->setEnabled(true);
        remove_->setEnabled(false);
        ClearEmbeddedView(0);
        // Clearing the name would otherwise run Refresh, which for an empty name and view could
        // turn OK off.
        refreshing_ = true;
        name_->clear();
        refreshing_ = false;
        ok_->setEnabled(true);
    }
    AfterEdit();
}

void CAutoSubstDlg::OnOK()
{
    // Reset because an earlier refused Add may have left it false.
    accept_ = true;
    if (add_->isEnabled()) AddPending();
    dictionary_.Save(true);
    const bool off = !switch_->isChecked();
    // Compared with the state at opening, so a box clicked twice writes nothing and does not call
    // back.
    if (off != offAtOpening_) {
        if (settings_) settings_->WriteInt(kSection, kKey, off ? 1 : 0, RegistryStore::kHiveUser);
        if (setSwitch_) setSwitch_(off);
    }
    if (accept_) OnOkCancel();
}

// Returns false for an unknown command or a dialog that did not open. The dialogs taking the
// request by reference are guarded by a test of the pointer, so a null request gives false there
// instead of being dereferenced.
bool OpenViewDialog(LumenwriteView& view, unsigned command, const EngineRequest* request, const ViewDialogServices& services)
{
    using viewcmd::kAutoSubstitution, viewcmd::kCitation, viewcmd::kTarget, viewcmd::kTexLink, viewcmd::kFunctionName;
    using viewcmd::kBibliography, viewcmd::kBibliographyScheme, viewcmd::kGoToMarker;
    using viewcmd::kHypertextLink, viewcmd::kIndexEntry;
    if (command == kCitation) {
        // A BibTeX document cites the keys of its databases.
        const int scheme = bib::DocumentScheme(view.GetDocument().GetDocumentProperties());
        if (scheme == 2 || scheme == 3) return OpenBibTeXCitationDialog(view, request, scheme, services.settings);
        return OpenCitationDialog(view, request);
    }
    if (command == kBibliographyScheme) return RunBibSchemeDialog(view, services.settings);
    if (command == kBibliography) return RunBibTeXObjectDialog(view, request, services.settings);
    if (command == kTarget) return OpenTargetDialog(view, request);
    if (command == kGoToMarker) return RunNamePrompt(view);
    if (command == kTexLink) return OpenTexLinkDialog(view, request);
    if (command == kHypertextLink) return OpenZksLinkDialog(view, request);
    if (command == kIndexEntry) return OpenIndexEntryDialog(view, request);
    if (command == kFunctionName) return OpenFunctionDialog(view, request, services);
    if (command == CSingleViewDlg::kCommand) return OpenSingleViewDialog(view);
    if (command == dialogid::kDisplayPropertiesDlg) return request && OpenDisplayPropertiesDialog(view, *request);
    if (command == dialogid::kLeadinDlg) return request && OpenLeadinDialog(view, *request);
    if (command == dialogid::kLeadinLevelsDlg) return request && OpenLeadinLevelsDialog(view, *request);
    if (command == dialogid::kTexButtonNoteDlg) return OpenNoteDialog(view, request);
    if (command == dialogid::kFormulaDlg) return OpenFormulaDialog(view, request);
    if (command == dialogid::kResultViewDlg) return request && OpenResultViewer(view, *request);
    if (command == dialogid::kCellContentDlg) return request && OpenCellContentDialog(view, *request);
    // What is left is the substitution dialog, which cannot work without a dictionary.
    if (command != kAutoSubstitution || !services.substitutions) return false;
    auto* dialog = new CAutoSubstDlg(&view, *services.substitutions, services.settings, services.setSubstitutionSwitch);
    // OnInitDialog reads view 0, so the view is defined before the dialog is run.
    dialog->DefineEmbeddedView(0, CAutoSubstDlg::kViewKind, nullptr, false);
    // The dialog is deleted here only when it fails to start; after a successful start it lives on
    // past this function.
    if (!dialog->RunInFrame(true, false)) {
        delete dialog;
        return false;
    }
    return true;
}
