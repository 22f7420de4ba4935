/*
 * Lets the user edit the class options and the package list of a document class spec on a two-page
 * sheet. The spec holds the data: the pages read the class name, options and packages from it as
 * text, and write edits back as they are made. Package edits follow one path: the text is parsed
 * into items, the items are changed, written out again and handed to the spec's parser. Bracket
 * checks guard typed text, because the item reader stops at the first group that never closes. The
 * packages flag is the exception to immediate writing: the page holds it until OK. The chooser
 * draws its names from a sectioned list file whose path comes from the settings.
 */
#include "ClassOptionsSheet.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>

#include "AppAlerts.h"
#include "AppResources.h"
#include "AsciiText.h"
#include "ClassOptionPickerDlg.h"
#include "DocumentClassSpec.h"
#include "DocumentProperties.h"
#include "ViewDialogs.h"
#include "platform/afx/Afx.h"
#include "settings/IniDbase.h"
#include "DialogIds.h"
#include "AlertIds.h"

namespace classsheet {

namespace {

// Settings: the package list file and its folder.
constexpr int kFolderSection = 641;
// The keys pair up with the sections crosswise to their order here: PackageListPath reads kListKey
// in kFolderSection and kPackageFolderKey in kStyleSection.
constexpr int kListKey = 648;
constexpr int kStyleSection = 726;
constexpr int kPackageFolderKey = 729;
constexpr int kHiveUserThenMachine = 6;

// Past the \verb argument or comment starting at i; i itself otherwise.
std::size_t SkipVerbatim(const std::string& text, std::size_t i)
{
    // A comment runs to the end of its line, or of the text when no newline follows. An escaped
    // percent sign does not get here, since the callers step over a backslash together with the
    // character after it.
    if (text[i] == '%') {
        const std::size_t end = text.find('\n', i);
        return end == std::string::npos ? text.size() : end + 1;
    }
    // The character after \verb must not be a letter, or a longer command such as \verbatim would
    // be taken for it. That character is the delimiter: in \verb|]|x it is at 5, its partner at 7,
    // so reading goes on at 8 and the bracket between them is not counted.
    if (text.compare(i, 5, "\\verb") == 0 && i + 5 < text.size() && !std::isalpha(static_cast<unsigned char>(text[i + 5]))) {
        std::size_t at = i + 5;
        // In the starred form the delimiter is the character after the star.
        if (text[at] == '*' && at + 1 < text.size()) ++at;
        const std::size_t end = text.find(text[at], at + 1);
        // Without a closing delimiter the rest of the text counts as verbatim.
        return end == std::string::npos ? text.size() : end + 1;
    }
    return i;
}

// The balanced group opening at text[start] ("[" or "{"): its content and
// the position after its closing bracket; npos when it never closes.
std::size_t ReadGroup(const std::string& text, std::size_t start, std::string& content)
{
    // One routine serves both kinds of group. Square brackets matter only when the group is an
    // option list; in a name group they are ordinary characters.
    const bool options = text[start] == '[';
    int braces = 0;
    int brackets = 0;
    std::size_t i = start + 1;
    while (i < text.size()) {
        const std::size_t skipped = SkipVerbatim(text, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        const char c = text[i];
        if (c == '\\') {
            // Steps over the backslash and the next character, so that \{ or \] neither opens nor
            // closes anything. The position may pass the end by one, which the loop condition
            // catches.
            i += 2;
            continue;
        }
        if (c == '{') ++braces;
        else if (c == '}') {
            // A closing brace with no open one ends a name group, but inside an option list it has
            // no partner, so the list is given up as never closing. A square bracket within braces
            // does not end the list: [a={]},b] yields a={]},b and position 9.
            if (braces == 0) {
                if (options) return std::string::npos;
                content = text.substr(start + 1, i - start - 1);
                return i + 1;
            }
            --braces;
        } else if (options && c == '[') ++brackets;
        else if (options && c == ']' && braces == 0) {
            if (brackets == 0) {
                content = text.substr(start + 1, i - start - 1);
                return i + 1;
            }
            --brackets;
        }
        ++i;
    }
    return std::string::npos;
}

std::string Lower(std::string text) { return asciitext::Lowered(std::move(text)); }

}  // namespace

// Scans for an optional option group followed by a name group and ignores whatever stands between
// them, so separators, line breaks and command names are all passed over. Thus
// "[final]{graphicx};{amsmath}" gives graphicx with the option final, and amsmath with none.
std::vector<PackageItem> ReadPackageItems(const std::string& text)
{
    std::vector<PackageItem> items;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t skipped = SkipVerbatim(text, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (text[i] == '\\') {
            i += 2;
            continue;
        }
        if (text[i] != '[' && text[i] != '{') {
            ++i;
            continue;
        }
        PackageItem item;
        if (text[i] == '[') {
            i = ReadGroup(text, i, item.options);
            // A group that never closes ends the reading; the items found before it are still
            // returned.
            if (i == std::string::npos) break;
            while (i < text.size() && text[i] != '{' && text[i] != '[') ++i;
            // If another option list or the end comes before a name, the options just read are
            // dropped with this item, and the outer loop resumes at the new bracket.
            if (i >= text.size() || text[i] != '{') continue;
        }
        i = ReadGroup(text, i, item.name);
        if (i == std::string::npos) break;
        // Empty braces name no package and add no item.
        if (!item.name.empty()) items.push_back(std::move(item));
    }
    return items;
}

// The counterpart of ReadPackageItems: the separator goes between items and not after the last,
// and an item without options gets no square brackets.
std::string WritePackageItems(const std::vector<PackageItem>& items, const std::string& separator)
{
    std::string out;
    for (const PackageItem& item : items) {
        if (!out.empty()) out += separator;
        if (!item.options.empty()) out += "[" + item.options + "]";
        out += "{" + item.name + "}";
    }
    return out;
}

std::vector<PackageItem> PackagesOf(const DocumentClassSpec& spec) { return ReadPackageItems(spec.Text(5).c_str()); }

// Gives the byte offset of the fault, or -1 when all brackets pair. The stack keeps the positions
// of the open brackets, so a closer must match the innermost one: "[a{b]" fails at 4, where ]
// meets an open brace.
int UnbalancedAt(const std::string& text)
{
    std::vector<std::size_t> open;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t skipped = SkipVerbatim(text, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        const char c = text[i];
        if (c == '\\') {
            i += 2;
            continue;
        }
        if (c == '[' || c == '{') open.push_back(i);
        else if (c == ']' || c == '}') {
            if (open.empty() || text[open.back()] != (c == ']' ? '[' : '{')) return static_cast<int>(i);
            open.pop_back();
        }
        ++i;
    }
    // With openers left over, the outermost is reported: "{a[b" gives 0, not 2.
    return open.empty() ? -1 : static_cast<int>(open.front());
}

// Collects the lines under the headers that name the class, compared without regard to case. Lines
// before the first header belong to no class. A file that cannot be opened gives an empty list,
// just as an unlisted class does.
std::vector<std::string> ReadPackageListFile(const std::string& path, const std::string& className)
{
    std::vector<std::string> offered;
    std::ifstream in(path, std::ios::binary);
    if (!in) return offered;
    const std::string wanted = Lower(className);
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[') {
            const std::size_t close = line.find(']');
            if (close != std::string::npos) {
                inSection = Lower(line.substr(1, close - 1)) == wanted;
                continue;
            }
            // A line that starts with a bracket but never closes it is no header; within the
            // wanted section it ends the reading.
            if (inSection) break;
        }
        if (!inSection) continue;
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        // Trimming the end also removes the carriage return that binary reading leaves on the
        // line, so a blank line becomes empty here and is not offered.
        if (!line.empty()) offered.push_back(line);
    }
    return offered;
}

// Both settings must be present and not empty, otherwise the path is empty. Since a slash is added
// to the folder where it lacks one, the result contains at least one slash, which DescriptionFile
// relies on.
std::string PackageListPath(IniDbase* settings)
{
    TextString folder, name;
    if (!settings || !settings->GetString(kStyleSection, kPackageFolderKey, folder, kHiveUserThenMachine) ||
        !settings->GetString(kFolderSection, kListKey, name, kHiveUserThenMachine) || folder.IsEmpty() || name.IsEmpty())
        return {};
    std::string path = folder.c_str();
    if (path.back() != '/') path += '/';
    return path + name.c_str();
}

}  // namespace classsheet

namespace {

using classsheet::PackageItem;
constexpr std::uint32_t kFlagClassLine = DocumentProperties::kFlagClassLine;

// Null when the control is missing from the template or is of another class, so callers test the
// result or create a control of their own.
template <typename T> T* Item(QWidget* parent, unsigned id) { return qobject_cast<T*>(afx::GetDlgItem(parent, id)); }

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }
QString Shown(const std::string& text) { return QString::fromUtf8(text.c_str()); }

// The hidden label's text used as a printf format with the name.
std::string FormatWithName(QWidget* parent, unsigned id, const std::string& name)
{
    auto* label = Item<QLabel>(parent, id);
    if (!label) return name;
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, Utf8(label->text()).c_str(), name.c_str());
    return buffer;
}

// Builds a dialog from its template with OK and Cancel wired.
void BuildFromTemplate(QDialog& dialog, unsigned templateId)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(GetAppResourceHandle(), templateId, layout)) {
        dialog.setWindowTitle(Shown(layout.caption));
        dialog.resize(afx::BuildDialogControls(layout, &dialog));
    }
    // Identifiers 1 and 2 are the OK and Cancel buttons. QDialog::accept is virtual, so a click on
    // OK reaches the override of the derived dialog, with its checks, although the connection
    // names the base class.
    if (auto* ok = Item<QPushButton>(&dialog, 1)) QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    if (auto* cancel = Item<QPushButton>(&dialog, 2)) QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
}

void HideAll(QWidget* parent, std::initializer_list<unsigned> ids)
{
    for (unsigned id : ids)
        if (QWidget* w = afx::GetDlgItem(parent, id)) w->hide();
}

// Tells that the brackets of text do not pair, naming the line of the fault.
void ReportUnbalanced(const std::string& text)
{
    const int at = classsheet::UnbalancedAt(text);
    // Searches backwards from the fault for the line break before it. For "{a}" followed by a
    // newline and "]b" the fault is at 4 and the break at 3, so the line shown starts at 4. A
    // fault at 0 is on the first line.
    const std::size_t begin = text.rfind('\n', static_cast<std::size_t>(at < 0 ? 0 : at));
    const std::size_t from = at <= 0 || begin == std::string::npos ? 0 : begin + 1;
    std::string line = text.substr(from, text.find_first_of("\r\n", from) - from);
    // 77 characters and three dots keep the shown line at 80 bytes.
    if (line.size() > 80) line = line.substr(0, 77) + "...";
    ShowAlert(AlertWarning, alertid::kUnbalanced, line.c_str());
}

// The option description files of classes and of packages lie beside the
// package list file.
std::string DescriptionFile(int mode)
{
    const std::string list = classsheet::PackageListPath(CLWZPropertySheet::Settings());
    if (list.empty()) return {};
    const std::size_t slash = list.rfind('/');
    // Mode 1 stands for class options, as CClassOpts passes it; the packages page passes 2 and
    // gets the other file.
    return list.substr(0, slash + 1) + (mode == 1 ? "classopts.txt" : "pkgopts.txt");
}

// The options dialog over name and options; true with the edited options
// on OK. Options whose brackets do not pair are refused with the message
// and the dialog opens again on them, so nothing typed is lost.
bool EditOptionText(QWidget* parent, const std::string& name, int mode, std::string& options)
{
    // The dialog works on a copy, so Cancel leaves the caller's options as they were, even after a
    // round that was refused.
    std::string text = options;
    for (;;) {
        CClassOptionPickerDlg picker(parent, GetAppResourceHandle(), name, mode, text, DescriptionFile(mode));
        if (!picker.Message().empty()) picker.setWindowTitle(Shown(picker.Message()));
        if (RunViewModal(picker) != QDialog::Accepted) return false;
        text = picker.OptionText();
        if (classsheet::UnbalancedAt(text) < 0) break;
        ReportUnbalanced(text);
    }
    options = text;
    return true;
}

}  // namespace

// ---- Class options page ------------------------------------------------------------

CClassOpts::CClassOpts(DocumentProperties* properties) : CLWZPropertyPage(dialogid::kClassOpts, 0), properties_(properties)
{
    options_ = Item<QLineEdit>(this, 6038);
    // These labels stay hidden because they only carry the caption texts that OnInitDialog fills
    // with the class name.
    HideAll(this, {6178, 6179});
    if (auto* modify = Item<QPushButton>(this, 6068)) connect(modify, &QPushButton::clicked, this, [this] { OnModify(); });
}

void CClassOpts::OnInitDialog()
{
    if (!spec_) return;
    className_ = spec_->Text(2).c_str();
    if (className_.size() > 499) className_.resize(499);
    if (!className_.empty()) {
        const bool newer = properties_ && (properties_->Flags() & kFlagClassLine) != 0;
        if (auto* caption = Item<QLabel>(this, 6011)) caption->setText(Shown(FormatWithName(this, newer ? 6178 : 6179, className_)));
    }
    if (options_) options_->setText(Shown(spec_->Text(3).c_str()));
}

// Stores the typed options in the spec if their brackets pair. Otherwise it reports the line, puts
// the focus back in the field and returns false with the spec unchanged.
bool CClassOpts::OnKillActive()
{
    if (!spec_ || !options_) return true;
    const std::string typed = Utf8(options_->text());
    if (classsheet::UnbalancedAt(typed) >= 0) {
        ReportUnbalanced(typed);
        options_->setFocus();
        return false;
    }
    spec_->SetText(typed.c_str(), 3);
    return true;
}

// The dialog starts from the text in the field, not from the spec, so typing that has not been
// stored yet is carried into it. The result goes to both field and spec.
void CClassOpts::OnModify()
{
    if (!spec_ || !options_) return;
    std::string options = Utf8(options_->text());
    if (!EditOptionText(this, className_, 1, options)) return;
    options_->setText(Shown(options));
    spec_->SetText(options.c_str(), 3);
}

// ---- Packages page -----------------------------------------------------------------

CPkgOpts::CPkgOpts() : CLWZPropertyPage(dialogid::kPkgOpts, 0)
{
    list_ = Item<QListWidget>(this, 6064);
    options_ = Item<QLineEdit>(this, 6038);
    if (!list_) list_ = new QListWidget(this);
    if (!options_) options_ = new QLineEdit(this);
    // The field only displays. Options are changed through EditOptions, which refuses unpaired
    // brackets before they reach the spec.
    options_->setReadOnly(true);
    HideAll(this, {6178});
    connect(list_, &QListWidget::currentRowChanged, this, [this] {
        ShowSelected();
        UpdateButtons();
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { EditOptions(); });
    const std::pair<unsigned, void (CPkgOpts::*)()> buttons[] = {{6068, &CPkgOpts::MoveUp},     {6069, &CPkgOpts::MoveDown},
                                                                 {6070, &CPkgOpts::AddPackage}, {6071, &CPkgOpts::RemovePackage},
                                                                 {6072, &CPkgOpts::EditAsText}, {6073, &CPkgOpts::EditOptions}};
    for (const auto& [id, action] : buttons)
        if (auto* button = Item<QPushButton>(this, id))
            connect(button, &QPushButton::clicked, this, [this, action = action] { (this->*action)(); });
}

// The flag is copied into the page here, changed there by EditAsText, and written back by OnOK.
void CPkgOpts::OnInitDialog()
{
    FillList();
    packagesFlag_ = properties_ && (properties_->Flags() & kFlagPackages) != 0;
}

void CPkgOpts::OnOK()
{
    if (!properties_) return;
    const std::uint32_t flags = properties_->Flags();
    // Sets or clears this one bit and keeps the other flags as they are at that moment.
    properties_->SetFlags(packagesFlag_ ? flags | kFlagPackages : flags & ~kFlagPackages);
}

// The way back into the spec for the methods that change single items: the whole list is written
// as text and parsed anew, so callers must pass all packages, not just the changed one.
void CPkgOpts::SetPackages(const std::vector<PackageItem>& items)
{
    if (!spec_) return;
    const std::string list = classsheet::WritePackageItems(items, ";");
    spec_->ParsePackages(list.c_str(), static_cast<int>(list.size()));
}

void CPkgOpts::FillList()
{
    // Clearing and filling would otherwise fire the row handler on a half-built list. With the
    // signals blocked, the options field and the buttons have to be refreshed by hand at the end.
    const QSignalBlocker quiet(list_);
    list_->clear();
    if (spec_)
        for (const PackageItem& item : classsheet::PackagesOf(*spec_)) {
            const QString name = Shown(item.name);
            // MatchFixedString ignores case, so amsmath followed by AMSMath gets one row, under
            // the first spelling.
            if (list_->findItems(name, Qt::MatchFixedString).isEmpty()) list_->addItem(name);
        }
    if (list_->count() > 0) list_->setCurrentRow(0);
    ShowSelected();
    UpdateButtons();
}

// Looks the selected package up in the spec by exact name and shows the options of the first
// match. With no row selected both the field and the caption are emptied.
void CPkgOpts::ShowSelected()
{
    options_->clear();
    std::string name;
    if (QListWidgetItem* item = list_->currentItem()) {
        name = Utf8(item->text());
        if (spec_)
            for (const PackageItem& package : classsheet::PackagesOf(*spec_))
                if (package.name == name) {
                    options_->setText(Shown(package.options));
                    break;
                }
    }
    if (auto* caption = Item<QLabel>(this, 6014)) caption->setText(name.empty() ? QString() : Shown(FormatWithName(this, 6178, name)));
}

// Moving up is off on the first row and moving down on the last: with three rows and row 2
// selected, 3 equals 2 + 1. Removing and editing need just a list that is not empty.
void CPkgOpts::UpdateButtons()
{
    const int n = list_->count();
    const int s = list_->currentRow();
    const auto enable = [this](unsigned id, bool on) {
        if (QWidget* w = afx::GetDlgItem(this, id)) w->setEnabled(on);
    };
    enable(6071, n > 0);
    enable(6073, n > 0);
    enable(6068, n > 0 && s != 0);
    enable(6069, n > 0 && n != s + 1);
}

void CPkgOpts::Reorder(int selected, bool up)
{
    std::vector<PackageItem> items = spec_ ? classsheet::PackagesOf(*spec_) : std::vector<PackageItem>();
    // d is the lower place of the pair to swap. Moving row 2 up and moving row 1 down both give 2
    // and swap items 1 and 2. A pair reaching outside the list changes nothing.
    const int d = up ? selected : selected + 1;
    if (items.empty() || d - 1 < 0 || d >= static_cast<int>(items.size())) return;
    std::swap(items[static_cast<std::size_t>(d - 1)], items[static_cast<std::size_t>(d)]);
    SetPackages(items);
}

void CPkgOpts::MoveUp()
{
    const int s = list_->currentRow();
    if (s < 1) return;
    {
        // Taking the item out shifts the current row for a moment; the block keeps the handler
        // from reacting to that, and the refresh follows once the row is in place.
        const QSignalBlocker quiet(list_);
        list_->insertItem(s - 1, list_->takeItem(s));
        list_->setCurrentRow(s - 1);
    }
    ShowSelected();
    UpdateButtons();
    Reorder(s, true);
}

void CPkgOpts::MoveDown()
{
    const int s = list_->currentRow();
    if (s < 0 || s >= list_->count() - 1) return;
    {
        const QSignalBlocker quiet(list_);
        // The item is taken out before it is inserted, so s + 1 counts in the shortened list: from
        // a, b, c with b selected, a, c remain and b goes in at 2, after c.
        list_->insertItem(s + 1, list_->takeItem(s));
        list_->setCurrentRow(s + 1);
    }
    ShowSelected();
    UpdateButtons();
    Reorder(s, false);
}

void CPkgOpts::AddPackage()
{
    std::string className = spec_ ? spec_->Text(2).c_str() : "";
    if (className.size() > 127) className.resize(127);
    CPackageChooserDlg chooser(className, classsheet::PackageListPath(CLWZPropertySheet::Settings()));
    // Cancelling leaves the result empty, and nothing is added.
    if (RunViewModal(chooser) != QDialog::Accepted || chooser.Result().empty()) return;
    const QString name = Shown(chooser.Result());
    int row = -1;
    // A package already listed, in whatever case, is not added again; its row is selected instead,
    // and the spec stays as it is.
    for (int i = 0; i < list_->count() && row < 0; ++i)
        if (list_->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) row = i;
    if (row < 0) {
        list_->addItem(name);
        row = list_->count() - 1;
        std::vector<PackageItem> items = spec_ ? classsheet::PackagesOf(*spec_) : std::vector<PackageItem>();
        items.push_back({"", chooser.Result()});
        SetPackages(items);
    }
    {
        const QSignalBlocker quiet(list_);
        list_->setCurrentRow(row);
    }
    list_->setFocus();
    ShowSelected();
    UpdateButtons();
}

void CPkgOpts::RemovePackage()
{
    const int s = list_->currentRow();
    if (s < 0 || !spec_) return;
    const std::string name = Utf8(list_->item(s)->text());
    if (name.empty()) return;
    std::vector<PackageItem> kept;
    // Removal goes by exact name rather than by row number, so each item bearing this name is left
    // out of the new list.
    for (PackageItem& item : classsheet::PackagesOf(*spec_))
        if (item.name != name) kept.push_back(std::move(item));
    SetPackages(kept);
    {
        const QSignalBlocker quiet(list_);
        // takeItem hands the item over to the caller, so it must be deleted here. The selection
        // then moves to the row above, or stays at the top when the first row went.
        delete list_->takeItem(s);
        if (list_->count() > 0) list_->setCurrentRow(s > 0 ? s - 1 : 0);
    }
    ShowSelected();
    UpdateButtons();
}

// Runs from the button and from a double click alike. The new options are given to the items with
// the selected name, and the full list is then written back.
void CPkgOpts::EditOptions()
{
    QListWidgetItem* selected = list_->currentItem();
    if (!selected || !spec_) return;
    const std::string name = Utf8(selected->text());
    std::string options = Utf8(options_->text());
    if (!EditOptionText(this, name, 2, options)) return;
    options_->setText(Shown(options));
    std::vector<PackageItem> items = classsheet::PackagesOf(*spec_);
    for (PackageItem& item : items)
        if (item.name == name) item.options = options;
    SetPackages(items);
}

void CPkgOpts::EditAsText()
{
    if (!spec_) return;
    // The line break as separator puts each package on a line of its own in the editor.
    CPackageTextDlg dialog(classsheet::WritePackageItems(classsheet::PackagesOf(*spec_), "\r\n"), packagesFlag_, this);
    // Cancel returns before the spec or the flag is touched.
    if (RunViewModal(dialog) != QDialog::Accepted) return;
    spec_->ParsePackages(dialog.Text().c_str(), static_cast<int>(dialog.Text().size()));
    for (int part : {0, 1, 6, 7, 8}) spec_->SetText(nullptr, part);
    // The new flag reaches the document properties in OnOK, not here, whereas the package list is
    // already in the spec.
    packagesFlag_ = dialog.Flag();
    FillList();
}

// ---- The sheet -----------------------------------------------------------------------

CLaTeXClassDialog::CLaTeXClassDialog(QWidget* parent) : CLWZPropertySheet(kCaption, parent) { SetPageMemory(kPageSection, kPageKey); }

// Creates each page at most once, so a further call merely hands the pages another spec. The
// packages page, once made, stays even if a later spec is of another kind.
void CLaTeXClassDialog::SetClassSpec(DocumentClassSpec* spec)
{
    if (!classPage_) {
        classPage_ = new CClassOpts(properties_);
        AddPage(classPage_);
    }
    classPage_->SetSpec(spec);
    // A \documentstyle line loads no packages of its own.
    if (!packagePage_ && spec && spec->Kind() == DocumentClassSpec::kKindClass) {
        packagePage_ = new CPkgOpts();
        packagePage_->SetProperties(properties_);
        AddPage(packagePage_);
    }
    if (packagePage_) packagePage_->SetSpec(spec);
}

// Passes the properties on to pages that exist already, so it may be called after SetClassSpec;
// pages created later receive them when they are made.
void CLaTeXClassDialog::SetDocumentProperties(DocumentProperties* properties)
{
    properties_ = properties;
    if (classPage_) classPage_->SetProperties(properties);
    if (packagePage_) packagePage_->SetProperties(properties);
}

// The pages must exist before a start page can be chosen, so the spec is set first. The result is
// 1 when the sheet was accepted, and 0 when it was not or when there is no spec. It tells how the
// sheet closed, not whether the spec changed.
int RunClassOptionsSheet(QWidget* parent, DocumentClassSpec* spec, DocumentProperties* properties)
{
    if (!spec) return 0;
    CLaTeXClassDialog sheet(parent);
    sheet.SetClassSpec(spec);
    sheet.SetDocumentProperties(properties);
    sheet.ChooseStartPage();
    RunViewModal(sheet);
    return sheet.result() == QDialog::Accepted ? 1 : 0;
}

// ---- Package list as text --------------------------------------------------------------

CPackageTextDlg::CPackageTextDlg(const std::string& text, bool flag, QWidget* parent) : QDialog(parent), text_(text), flag_(flag)
{
    BuildFromTemplate(*this, dialogid::kPackageTextDlg);
    // The template's edit field becomes a many-line editor in its place.
    editor_ = new QPlainTextEdit(this);
    if (QWidget* field = afx::GetDlgItem(this, 6040)) {
        editor_->setGeometry(field->geometry());
        field->hide();
    }
    editor_->setPlainText(Shown(text));
    check_ = Item<QCheckBox>(this, 6104);
    // A check box of its own when the template has none, since accept reads it without a test.
    if (!check_) check_ = new QCheckBox(this);
    check_->setChecked(flag);
    editor_->setFocus();
}

void CPackageTextDlg::accept()
{
    std::string typed = Utf8(editor_->toPlainText());
    // A list with a bracket or brace without its partner would lose the
    // packages after it: refused, the text stays for correcting.
    if (classsheet::UnbalancedAt(typed) >= 0) {
        ReportUnbalanced(typed);
        return;
    }
    // Text and flag are taken over together once the check has passed; until then both keep the
    // values given to the constructor.
    text_ = std::move(typed);
    flag_ = check_->isChecked();
    QDialog::accept();
}

// ---- Package chooser ------------------------------------------------------------------

CPackageChooserDlg::CPackageChooserDlg(const std::string& className, const std::string& listFile, QWidget* parent) : QDialog(parent)
{
    BuildFromTemplate(*this, dialogid::kPackageChooserDlg);
    if (auto* label = Item<QLabel>(this, 6012)) label->setText(Shown(className));
    list_ = Item<QListWidget>(this, 6064);
    if (!list_) list_ = new QListWidget(this);
    for (const std::string& line : classsheet::ReadPackageListFile(listFile, className)) list_->addItem(Shown(line));
    if (list_->count() > 0) list_->setCurrentRow(0);
    // With no packages on offer for the class there is nothing to accept, so OK is disabled.
    if (QWidget* ok = afx::GetDlgItem(this, 1)) ok->setEnabled(list_->count() > 0);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    list_->setFocus();
}

void CPackageChooserDlg::accept()
{
    QListWidgetItem* item = list_->currentItem();
    // Without a selected row the dialog stays open, so an accepted dialog has taken its result
    // from a row.
    if (!item) return;
    result_ = Utf8(item->text());
    QDialog::accept();
}
