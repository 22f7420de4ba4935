/*
 * Runs the user settings sheet: its seven pages and the sheet that holds them. A page fills its
 * controls from the settings in OnInitDialog and writes them back in OnOK; pages with something to
 * check refuse bad input in OnKillActive. Sub-dialogs and folder choices leave their results in
 * page members until OnOK, so cancelling the sheet leaves the settings as they were. Control
 * numbers repeat from page to page, so a control is looked up by its page and its number together.
 * Several OnOK methods also hand new values to running objects (views, graphics service, main
 * frame, page cache), and the sheet's own OnOK does the rest once the pages are done.
 */
#include "UserSetupSheet.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>

#include "AlertSink.h"
#include "AppAlerts.h"
#include "AppResources.h"
#include "AsciiText.h"
#include "DialogHelpers.h"
#include "ColourCombo.h"
#include "ComputeSettings.h"
#include "FileNameField.h"
#include "FileTypeList.h"
#include "FontTables.h"
#include "DefaultFrameRecord.h"
#include "frame/FrameNode.h"
#include "GraphicsService.h"
#include "RequestCodes.h"
#include "EngineRequest.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "ObjectDialogs.h"
#include "MainFrame.h"
#include "store/PagedStore.h"
#include "RecentFileList.h"
#include "ResIdTable.h"
#include "SpinEdit.h"
#include "TextConvert.h"
#include "ViewDialogs.h"
#include "ViewFiles.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "editor/requests/SettingKeys.h"
#include "DialogIds.h"
#include "AlertIds.h"

namespace {

using viewfiles::ReadInt;
using viewfiles::ReadText;
using viewfiles::WriteInt;
using viewfiles::WriteText;

using dlgitem::Check;
using dlgitem::Checked;
using dlgitem::Item;

void Enable(QWidget* page, std::initializer_list<unsigned> ids, bool on)
{
    // An id with no control on the page is passed over, so callers can list ids without testing
    // for them first.
    for (unsigned id : ids)
        if (auto* control = Item<QWidget>(page, id)) control->setEnabled(on);
}

// A spin's value when its text is a valid number in range.
bool SpinValue(CSpinEdit* spin, int& value)
{
    // A missing spin gives false and leaves value untouched, so callers that write only on true
    // keep the stored setting.
    if (!spin) return false;
    // The text is parsed before the value is asked for, so that the answer reflects what stands in
    // the field now.
    spin->ParseText();
    return spin->GetValue(&value);
}

// A spin must hold a valid number; otherwise its alert names the label and
// the spin takes the focus.
bool ValidSpin(QWidget* page, CSpinEdit* spin, unsigned label)
{
    // A spin that could not be attached counts as valid: a missing control must not hold the
    // author on the page. OnOK still writes nothing for it, because SpinValue gives false for a
    // null spin.
    if (!spin) return true;
    int value = 0;
    if (SpinValue(spin, value)) return true;
    spin->ReportInvalidValue(page, label);
    spin->FocusAndSelect();
    return false;
}

std::string Lower(std::string text) { return asciitext::Lowered(std::move(text)); }

// The settings of the interface language, which the program reads when it
// loads its interface bundle.
constexpr int kLanguageSection = 4390, kLanguageKey = 4391;

// Controls of the session record and the keys they are stored under.
constexpr int kSession = 1270, kSessionOn = 1271, kSessionAll = 1272, kSessionViews = 1273;
// Section 706 serves more than one page: General and Editing use it under this name, and the
// Pictures page uses it as kPicturesSection. A new key must be free in all of them.
constexpr int kEditing = 706, kEntriesKey = 707, kFindTextsKey = 714, kFullPathKey = 715, kListKey = 713;
constexpr int kRowsKey = 711, kColumnsKey = 712, kMatrixEntriesKey = 719;
constexpr int kTyping = 693;
// Alert numbers: the first is shown when rows times columns exceed the limit on matrix entries,
// the second when another interface language has been stored.
constexpr int kMatrixLimit = 5187, kNewLanguage = 5180;
constexpr int kWindowSection = 680, kMarkerColourKey = 685;
// This number is the colour combo on the General page only; the Files page has a file-type combo
// under the same number.
constexpr unsigned kColourCombo = 6137;

}  // namespace

// ---- General ----------------------------------------------------------------------------------

CGeneralPage::CGeneralPage() : CLWZPropertyPage(dialogid::kGeneralPage, 0) {}

std::vector<std::string> CGeneralPage::InterfaceLanguages(const std::string& folder)
{
    // The bundle names are the pattern with the language letters at its
    // question marks.
    const std::string pattern = FormatResText(4257, "lwz", "550").c_str();
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // A question mark stands for exactly one character, so only names of equal length can
            // fit. The test also keeps the indexing of both strings by the same i within bounds,
            // here and in the second pass.
            if (name.size() != pattern.size()) continue;
            bool match = true;
            for (std::size_t i = 0; i < name.size() && match; ++i)
                // Language codes are capital letters; the program's other
                // bundles (its pictures, its dialogs) have small ones.
                match = pattern[i] == '?'
                            ? name[i] >= 'A' && name[i] <= 'Z'
                            : std::tolower(static_cast<unsigned char>(pattern[i])) == std::tolower(static_cast<unsigned char>(name[i]));
            if (match) names.push_back(name);
        }
        closedir(dir);
    }
    // readdir returns entries in no promised order; sorting gives the language combo the same
    // order each time.
    std::sort(names.begin(), names.end());
    std::vector<std::string> codes;
    for (const std::string& name : names) {
        std::string code;
        // The letters sit where the pattern has its question marks, and they are joined in that
        // order even if the marks are not next to each other.
        for (std::size_t i = 0; i < pattern.size(); ++i)
            if (pattern[i] == '?') code += name[i];
        codes.push_back(code);
    }
    return codes;
}

// Writes a colour as the text that LumenwriteView::ParseMarkerColour reads back. Red is the lowest
// byte, then green, then blue: 0x000080FF becomes "255r,128g,0b". The top byte is added only when
// it is not zero, so 0x800080FF becomes "255r,128g,0b,128a".
std::string CGeneralPage::MarkerColourText(std::uint32_t colour)
{
    std::string text = std::to_string(colour & 0xFF) + "r," + std::to_string((colour >> 8) & 0xFF) + "g," +
                       std::to_string((colour >> 16) & 0xFF) + "b";
    if (colour >> 24) text += "," + std::to_string(colour >> 24) + "a";
    return text;
}

void CGeneralPage::OnInitDialog()
{
    if (auto* place = Item<QComboBox>(this, kColourCombo)) {
        // The template's plain combo only marks the place. Its geometry must be copied before the
        // delete, since the colour combo is then laid out in the same box, at least 22 high.
        const QRect box = place->geometry();
        delete place;
        colour_ = new CColorCombo(kColourCombo, 20, 26, this);
        colour_->setObjectName(QString::number(kColourCombo));
        colour_->Holder()->setGeometry(box.x(), box.y(), box.width(), std::max(box.height(), 22));
        const std::string stored = ReadText(kWindowSection, kMarkerColourKey);
        colour_->Init(static_cast<std::uint32_t>(LumenwriteView::ParseMarkerColour(stored.c_str())));
        colour_->Holder()->show();
    }
    Check(this, 6105, ReadInt(kEditing, kFindTextsKey, 0) != 0);
    Check(this, 6106, ReadInt(kEditing, kFullPathKey, 0) != 0);
    Check(this, 6107, ReadInt(kSession, kSessionOn, 0) != 0);
    // Qt treats auto-exclusive radio buttons with one parent as a single group. The two pairs need
    // a group each before they are checked, or checking one of the second pair would clear the
    // choice in the first.
    compsettings::GroupRadios(this, {6079, 6080});
    compsettings::GroupRadios(this, {6081, 6082});
    Check(this, ReadInt(kSession, kSessionAll, 0) != 0 ? 6080 : 6079, true);
    Check(this, ReadInt(kSession, kSessionViews, 0) != 0 ? 6082 : 6081, true);

    languages_ = Item<QComboBox>(this, 6136);
    if (languages_) {
        const std::vector<std::string> codes = InterfaceLanguages(ReadFolder());
        // Both sides are compared in lower case, so a stored code selects its entry whatever the
        // case of its letters.
        const std::string current = Lower(ReadText(kLanguageSection, kLanguageKey));
        for (const std::string& code : codes) {
            languages_->addItem(QString::fromStdString(code), QString::fromStdString(code));
            if (Lower(code) == current) languages_->setCurrentIndex(languages_->count() - 1);
        }
        // A choice only when there is one.
        Enable(this, {6136, 6010}, codes.size() >= 2);
    }
    EnableSessionChoices();
    if (auto* session = Item<QAbstractButton>(this, 6107))
        connect(session, &QAbstractButton::clicked, this, [this] { EnableSessionChoices(); });

    // The settings may supply their own bounds for a value. When they have none, or there are no
    // settings, 100 to 10000 holds; the bounds are assigned again after a failed call so that
    // nothing it left in them is used.
    int low = 100, high = 10000;
    if (IniDbase* settings = GetShellApp() ? GetShellApp()->Settings() : nullptr)
        if (!settings->GetIntRange(kEditing, kEntriesKey, low, high)) low = 100, high = 10000;
    entries_ = compsettings::AttachSpin(this, 6040, 6213, low, high, ReadInt(kEditing, kEntriesKey, low), 5);
    // The same variables now carry the bounds of the list limit. They are divided by five for the
    // spin, so 30 to 1000 is offered as 6 to 200.
    low = 30, high = 1000;
    if (IniDbase* settings = GetShellApp() ? GetShellApp()->Settings() : nullptr)
        if (!settings->GetIntRange(kEditing, kListKey, low, high)) low = 30, high = 1000;
    // The list limit is shown in fives.
    lists_ = compsettings::AttachSpin(this, 6042, 6215, low / 5, high / 5, ReadInt(kEditing, kListKey, 100) / 5, 4);
}

std::string CGeneralPage::ReadFolder()
{
    LumenwriteApp* app = GetShellApp();
    // Without an application object the folder is empty; opendir then fails and InterfaceLanguages
    // returns no codes, which leaves the language combo empty and disabled.
    return app ? app->GetFolderPath(10002).c_str() : std::string();
}

// The four radios and two further controls follow the session box. It is called once at the start
// and again after each click on the box, so the state never has to be kept elsewhere.
void CGeneralPage::EnableSessionChoices() { Enable(this, {6148, 6149, 6079, 6080, 6081, 6082}, Checked(this, 6107)); }

// The second spin is checked only when the first is valid, so the author sees one alert at a time
// and the focus stays on the field it names.
bool CGeneralPage::OnKillActive() { return ValidSpin(this, entries_, 6180) && ValidSpin(this, lists_, 6182); }

void CGeneralPage::OnOK()
{
    if (colour_) {
        // The combo commits its colours before the selection is read, so the value stored is the
        // one that stands after the commit.
        colour_->CommitColours();
        const std::uint32_t colour = colour_->GetComboSelectionData();
        // The colour is stored as text, and the open views below get the result of parsing that
        // same text. They therefore show what a later read of the setting would give.
        WriteText(kWindowSection, kMarkerColourKey, MarkerColourText(colour));
        // The open views draw their marks in it at once.
        if (LumenwriteApp* app = GetShellApp())
            for (LumenwriteDoc* document : app->Documents())
                for (LumenwriteView* view : document->Views())
                    view->SetMarkerColour(LumenwriteView::ParseMarkerColour(MarkerColourText(colour).c_str()));
    }
    WriteInt(kEditing, kFindTextsKey, Checked(this, 6105) ? 1 : 0);
    WriteInt(kEditing, kFullPathKey, Checked(this, 6106) ? 1 : 0);
    const bool session = Checked(this, 6107);
    WriteInt(kSession, kSessionOn, session ? 1 : 0);
    // The two dependent choices are written only while the session box is on. Switching the box
    // off leaves their stored values alone, so they come back when it is switched on again.
    if (session) {
        WriteInt(kSession, kSessionAll, Checked(this, 6080) ? 1 : 0);
        WriteInt(kSession, kSessionViews, Checked(this, 6082) ? 1 : 0);
    }
    int value = 0;
    // Validity is tested again here, because OnKillActive is asked of the active page only. A
    // field without a valid number leaves its setting unchanged.
    if (SpinValue(entries_, value)) WriteInt(kEditing, kEntriesKey, value);
    // Turns the fives back into the stored limit. A stored 100 is shown as 20 and written as 100
    // again; a stored 103 is also shown as 20, since the division drops the rest, and so becomes
    // 100.
    if (SpinValue(lists_, value)) WriteInt(kEditing, kListKey, value * 5);
    if (languages_ && languages_->currentIndex() >= 0) {
        const std::string code = languages_->currentData().toString().toStdString();
        // Case is ignored, so a stored "de" and a chosen "DE" count as the same language: nothing
        // is written and no alert appears. Only a real change is stored and announced.
        if (Lower(code) != Lower(ReadText(kLanguageSection, kLanguageKey))) {
            WriteText(kLanguageSection, kLanguageKey, code);
            ShowAlertForWindow(this, AlertInfo, kNewLanguage);
        }
    }
}

// ---- Editing ----------------------------------------------------------------------------------

namespace {

// The editing checks: control, setting, the value when the store has none,
// and whether the setting holds the opposite of the check.
struct EditCheck {
    unsigned control;
    int section, key, fallback;
    bool inverted;
};
// One table drives both reading and writing, so a new check needs only a row here. In an inverted
// row a stored 0 means a checked box: "stored" is false, and false != true gives true. The first
// row therefore starts checked when the store has no value.
constexpr EditCheck kEditChecks[] = {
    {6104, 948, 949, 0, true},     {6105, kTyping, 699, 1, false}, {6106, kTyping, 694, 1, false}, {6107, kTyping, 695, 0, false},
    {6108, kTyping, 697, 0, true}, {6109, kTyping, 698, 0, false}, {6110, kTyping, 700, 0, false},
};

}  // namespace

CEditPage::CEditPage() : CLWZPropertyPage(dialogid::kEditPage, 0) {}

void CEditPage::OnInitDialog()
{
    for (const EditCheck& check : kEditChecks) {
        const bool stored = ReadInt(check.section, check.key, check.fallback) != 0;
        // The inequality of two truth values flips the stored one exactly when the row is
        // inverted. OnOK uses the same expression the other way round, so an untouched box writes
        // back the meaning it was read with.
        Check(this, check.control, stored != check.inverted);
    }
    compsettings::GroupRadios(this, {6078, 6079});
    Check(this, ReadInt(kTyping, 696, 1) != 0 ? 6079 : 6078, true);
    rows_ = compsettings::AttachSpin(this, 6038, 6211, 1, 1000, ReadInt(kEditing, kRowsKey, 10), 4);
    columns_ = compsettings::AttachSpin(this, 6039, 6212, 1, 1000, ReadInt(kEditing, kColumnsKey, 10), 4);
}

// Checks the two numbers singly and then their product, since each may be within 1 to 1000 while
// the matrix as a whole is too large.
bool CEditPage::OnKillActive()
{
    if (!ValidSpin(this, rows_, 6178) || !ValidSpin(this, columns_, 6179)) return false;
    // The values stay 0 when a spin is missing; the product is then 0 and passes the limit.
    int rows = 0, columns = 0;
    SpinValue(rows_, rows);
    SpinValue(columns_, columns);
    const int limit = ReadInt(kEditing, kMatrixEntriesKey, 0);
    // A limit of zero or less means no limit. With a limit of 200, 10 by 20 passes and 10 by 21 is
    // refused. The largest product, 1000 by 1000, fits easily in an int.
    if (limit > 0 && rows * columns > limit) {
        ShowAlertForWindow(this, AlertInfo, kMatrixLimit, limit);
        if (rows_) rows_->FocusAndSelect();
        return false;
    }
    return true;
}

void CEditPage::OnOK()
{
    WriteInt(kTyping, 696, Checked(this, 6079) ? 1 : 0);
    for (const EditCheck& check : kEditChecks) WriteInt(check.section, check.key, Checked(this, check.control) != check.inverted ? 1 : 0);
    int value = 0;
    if (SpinValue(rows_, value)) WriteInt(kEditing, kRowsKey, value);
    if (SpinValue(columns_, value)) WriteInt(kEditing, kColumnsKey, value);
}

// ---- New documents (shell) --------------------------------------------------------------------

namespace {
constexpr int kShellSection = 733, kShellFolderKey = 734, kDefaultShellKey = 736;

// A path with "/" between its folders, whatever the file object wrote.
std::string SlashPath(const FileSpec& spec)
{
    // The root folder and the shells' paths both go through here, so that OnOK can compare the one
    // with the start of the other and the searches for "/" find the last folder.
    std::string path = spec.GetText().c_str();
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Only a dot after the last slash starts an extension: "a.b/c.shl" becomes "a.b/c", while "a.b/c"
// stays whole because its dot belongs to the folder.
std::string WithoutExtension(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
}
}  // namespace

CStylePage::CStylePage() : CLWZPropertyPage(dialogid::kStylePage, 0) {}

// Builds the map of shell folders, lists its categories and selects the stored default. If there
// is nothing to choose from, it warns, asks for the end of the sheet and leaves the page without
// entries; OnOK copes with that by writing nothing when no shell is current.
void CStylePage::OnInitDialog()
{
    categories_ = Item<QListWidget>(this, 6064);
    shells_ = Item<QListWidget>(this, 6065);
    std::string folder = ReadText(kShellSection, kShellFolderKey);
    LumenwriteApp* app = GetShellApp();
    // An empty setting is the program's own shells folder.
    if (folder.empty() && app) folder = app->GetFolderPath(10002).c_str() + std::string("shells");
    // Without shells the whole sheet ends as if cancelled. The page may be
    // opened before the sheet runs (it was in front last time): the end
    // waits for the sheet's loop.
    auto* sheet = dynamic_cast<CLWZPropertySheet*>(window());
    // The sheet is both target and context of the queued call, so Qt drops the call if the sheet
    // is destroyed before its event loop gets to it. The cast gives null when the page's window is
    // no such sheet, and then nothing is queued.
    const auto endSheet = [sheet] {
        if (sheet)
            QMetaObject::invokeMethod(
                sheet, [sheet] { sheet->OnCancel(); }, Qt::QueuedConnection);
    };
    if (folder.empty()) {
        ShowAlert(AlertWarning, alertid::kNoShellFolder);
        endSheet();
        return;
    }
    // The root ends in a slash so that cutting it from the front of a shell's path takes the
    // separator away too and leaves a path relative to the folder.
    if (folder.back() != '/') folder += '/';
    root_ = FileSpec(TextString(folder.c_str()));
    map_ = BuildShellMap(root_);
    if (map_.empty() || !categories_ || !shells_) {
        ShowAlert(AlertWarning, alertid::kNoShells, ".shl", folder.substr(0, folder.size() - 1).c_str());
        endSheet();
        return;
    }
    for (const ShellCategory& category : map_) categories_->addItem(QString::fromUtf8(category.name.c_str()));
    // The default shell: its category folder, then its name.
    const std::string chosen = ReadText(kShellSection, kDefaultShellKey);
    // The stored value has the form "Category/Name". Text without a slash gives an empty category;
    // if that matches no category name, row 0 stays chosen.
    const std::size_t slash = chosen.find('/');
    const std::string category = slash == std::string::npos ? std::string() : chosen.substr(0, slash);
    int row = 0;
    for (int i = 0; i < static_cast<int>(map_.size()); ++i)
        if (Lower(map_[i].name.c_str()) == Lower(category)) row = i;
    // The row is set and the shells are filled by hand before the signal is connected below.
    // Connected earlier, the row change would fill the list as well, and the stored shell must be
    // selected after the last filling, because FillShells puts the selection on the first row.
    categories_->setCurrentRow(row);
    FillShells(row);
    // The name is what follows the last slash, or the whole text when there is none. An extension
    // in the stored value is dropped, since the list shows names without one.
    const std::string name = WithoutExtension(chosen.substr(chosen.rfind('/') == std::string::npos ? 0 : chosen.rfind('/') + 1));
    for (int i = 0; i < shells_->count(); ++i)
        if (Lower(shells_->item(i)->text().toStdString()) == Lower(name)) shells_->setCurrentRow(i);
    connect(categories_, &QListWidget::currentRowChanged, this, [this](int r) { FillShells(r); });
}

// Shows the shells of one category. The row serves directly as index into map_, so the category
// list must keep the order in which it was filled. Qt reports row -1 when no category is current;
// the shell list is then just emptied.
void CStylePage::FillShells(int category)
{
    if (!shells_) return;
    shells_->clear();
    if (category < 0 || category >= static_cast<int>(map_.size())) return;
    for (const FileSpec& shell : map_[category].shells) {
        const std::string path = SlashPath(shell);
        const std::size_t slash = path.rfind('/');
        // The entry shows the bare name and carries the full path as user data, which OnOK reads.
        // A path without a slash also works: npos + 1 wraps to 0, so the whole path is taken as
        // the name.
        auto* item = new QListWidgetItem(QString::fromStdString(WithoutExtension(path.substr(slash + 1))), shells_);
        item->setData(Qt::UserRole, QString::fromStdString(path));
    }
    if (shells_->count() > 0) shells_->setCurrentRow(0);
}

void CStylePage::OnOK()
{
    if (!shells_ || !shells_->currentItem()) return;
    const std::string path = shells_->currentItem()->data(Qt::UserRole).toString().toStdString();
    // The path is made relative by removing the root from its front: with root "x/shells/",
    // "x/shells/Articles/Basic.shl" is stored as "Articles/Basic", the form OnInitDialog splits
    // again. A path that does not start with the root is kept in full apart from its extension.
    const std::string root = SlashPath(root_);
    // Stored relative to the shells folder, without the extension.
    const std::string relative = path.compare(0, root.size(), root) == 0 ? path.substr(root.size()) : path;
    WriteText(kShellSection, kDefaultShellKey, WithoutExtension(relative));
}

// ---- Pictures (default frame) -----------------------------------------------------------------

namespace {
constexpr unsigned kFrameWidth = 6040, kFrameHeight = 6041, kFrameOffset = 6042, kSizeLimit = 6038, kCountLimit = 6039;
constexpr unsigned kFrameUnits = 6136, kUnitNamesList = 10045;
constexpr unsigned kFrameKinds[3] = {6153, 6154, 6155};
constexpr unsigned kFloatChecks[4] = {6158, 6159, 6160, 6161};
// Alignment radios and the flag bits 0x3 they stand for.
constexpr std::pair<unsigned, std::uint16_t> kAlignments[4] = {{6148, 0x3}, {6149, 0x2}, {6150, 0x1}, {6151, 0x0}};
constexpr std::uint16_t kWholeOrPointInput = 2, kSignedInput = 3;
constexpr int kPicturesSection = 706, kSizeLimitKey = 709, kCountLimitKey = 710;
}  // namespace

CPFramePage::CPFramePage(LumenwriteApp& app) : CLWZPropertyPage(dialogid::kCPFramePage, 0), app_(app) {}

CPFramePage::~CPFramePage() = default;

// Loads the frame defaults into record_, a working copy that the controls are filled from.
// Choosing a kind or a unit changes the copy at once, the other fields reach it in OnKillActive,
// and only OnOK saves it.
void CPFramePage::OnInitDialog()
{
    record_ = std::make_unique<DefaultFrameSettings>();
    record_->Load(&viewfiles::RecordSettings());
    // Without stored flags the page shows those the program uses.
    if (GraphicsService* graphics = app_.Graphics(); graphics && ReadText(setting::kNewFrames, setting::kNewFramesDisplayFlags).empty())
        record_->SetFlags(FrameFlagsFromLetters(graphics->DefaultFrameFlags().c_str()));
    // The limits in force in the graphics service go before the stored ones, so the page shows
    // what the program is using. The settings are read only when there is no service.
    if (GraphicsService* graphics = app_.Graphics()) {
        sizeLimit_ = graphics->CacheLimitKB();
        countLimit_ = graphics->SweepThreshold();
    } else {
        sizeLimit_ = ReadInt(kPicturesSection, kSizeLimitKey, 1000);
        countLimit_ = static_cast<std::uint16_t>(ReadInt(kPicturesSection, kCountLimitKey, 0));
    }
    size_ = compsettings::AttachSpin(this, kSizeLimit, 6214, 0, 256000, sizeLimit_, 7);
    count_ = compsettings::AttachSpin(this, kCountLimit, 6215, 0, 256, countLimit_, 4);

    compsettings::GroupRadios(this, {6148, 6149, 6150, 6151});
    // The table covers the four values that two bits can have, so exactly one radio matches
    // whatever the flags hold.
    for (const auto& [radio, bits] : kAlignments)
        if ((record_->Flags() & 0x3) == bits) Check(this, radio, true);
    // The record keeps units as 4152 to 4155 and the page counts them 1 to 4, so 4155 becomes 4.
    // Codes outside that span are held to the nearest end, which keeps the unit usable for the
    // spins.
    const int unitIndex = std::clamp(record_->Unit() - 4151, 1, 4);
    if (auto* units = Item<QComboBox>(this, kFrameUnits)) {
        units->setEditable(false);
        for (unsigned id = 1; id <= 4; ++id) {
            TextString name;
            // The unit's number travels as item data. A name that fails to load leaves no entry,
            // so rows and unit numbers may differ; the unit is therefore found by its data and not
            // by its row.
            if (LoadRcDataText(kUnitNamesList, id, name)) units->addItem(QString::fromUtf8(name.c_str()), static_cast<int>(id));
        }
        units->setCurrentIndex(units->findData(unitIndex));
        connect(units, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, units](int) { ChangeUnit(units->currentData().toInt()); });
    }
    width_ = compsettings::AttachSpin(this, kFrameWidth, 6211, 20, 31680, record_->Width(), 12);
    height_ = compsettings::AttachSpin(this, kFrameHeight, 6212, 20, 31680, record_->Height(), 12);
    offset_ = compsettings::AttachSpin(this, kFrameOffset, 6213, -31680, 31680, record_->Offset(), 12);
    // The ranges are set a second time because AttachSpin is given neither the unit nor the kind
    // of input. The offset alone may go below zero, so its range is symmetric and it has its own
    // input kind.
    if (width_) width_->SetRange(20, 31680, record_->Width(), false, kWholeOrPointInput, unitIndex);
    if (height_) height_->SetRange(20, 31680, record_->Height(), false, kWholeOrPointInput, unitIndex);
    if (offset_) offset_->SetRange(-31680, 31680, record_->Offset(), false, kSignedInput, unitIndex);
    // Called by hand because the unit combo was set before its signal was connected, and because
    // the three spins had to exist first. It gives them their step and decimals and puts the unit
    // in the record.
    ChangeUnit(unitIndex);

    const std::uint16_t flags = record_->Flags(), placement = record_->Placement();
    Check(this, 6104, (flags & 0x0004) != 0);
    Check(this, 6105, (flags & 0x0008) != 0);
    Check(this, 6106, (placement & 0x0100) != 0);
    // This box shows the opposite of its bit: it is checked when 0x0200 is clear. OnKillActive
    // sets the bit when the box is unchecked, and the two lines must stay in step.
    Check(this, 6107, (placement & 0x0200) == 0);
    compsettings::GroupRadios(this, {kFrameKinds[0], kFrameKinds[1], kFrameKinds[2]});
    for (int i = 0; i < 3; ++i) {
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << i);
        // The clicked signal comes from the author's press and not from a state set by code, so
        // ChooseKind can check the radios without being called again.
        if (auto* radio = Item<QRadioButton>(this, kFrameKinds[i]))
            connect(radio, &QRadioButton::clicked, this, [this, bit] { ChooseKind(bit); });
    }
    // The four boxes stand for the bits 0x10, 0x20, 0x40 and 0x80 in the order of kFloatChecks.
    for (int i = 0; i < 4; ++i) Check(this, kFloatChecks[i], (placement & (0x10u << i)) != 0);
    // The highest kind bit set; none leaves the template as it is.
    for (int i = 2; i >= 0; --i)
        if (placement & (1u << i)) {
            ChooseKind(static_cast<std::uint16_t>(1u << i));
            break;
        }
}

// Makes one kind current in three places together: the record, the radios, and the controls that
// apply to that kind only. Both the first display and the author's clicks come through here, so
// these cannot drift apart.
void CPFramePage::ChooseKind(std::uint16_t kindBit)
{
    // Only the kind bits are replaced. The float positions and the other placement bits stay, so
    // trying another kind and coming back loses none of them.
    record_->SetPlacement(static_cast<std::uint16_t>((record_->Placement() & ~DefaultFrameSettings::kKindBits) | kindBit));
    for (int i = 0; i < 3; ++i) Check(this, kFrameKinds[i], kindBit == (1u << i));
    // The baseline offset belongs to frames in the line, the float
    // positions to floating ones; hidden controls are disabled too.
    const bool inLine = kindBit == DefaultFrameSettings::kInLine, floating = kindBit == DefaultFrameSettings::kFloating;
    auto show = [this](unsigned id, bool on) {
        if (auto* control = Item<QWidget>(this, id)) {
            control->setVisible(on);
            control->setEnabled(on);
        }
    };
    for (unsigned id : {6005u, 6016u}) show(id, inLine);
    // Enabling matters beyond the looks: OnKillActive checks and takes the offset only while its
    // spin is enabled. A hidden offset can neither block the page nor overwrite the one in the
    // record.
    if (offset_) {
        offset_->Show(inLine);
        offset_->setEnabled(inLine);
    }
    for (unsigned id : {6157u, 6158u, 6159u, 6160u, 6161u}) show(id, floating);
}

void CPFramePage::ChangeUnit(int index)
{
    // Points step by whole numbers, the other units by hundredths.
    const bool points = index == 4;
    for (CSpinEdit* edit : {width_, height_, offset_})
        if (edit) {
            // The text is parsed while the old unit still holds. Were the unit changed first, the
            // number typed in the old unit would be taken as one in the new unit.
            edit->ParseText();
            edit->SetUnit(index, points ? "1.0" : "0.01", points ? -1 : 2);
        }
    // Turns the page's number back into the record's code, so 4 is kept as 4155; OnInitDialog
    // subtracts the same 4151.
    if (record_) record_->SetUnit(static_cast<std::uint16_t>(4151 + index));
}

// Works in two stages: first the fields are checked, and only when they pass are they copied into
// the members and the record. A refused page therefore leaves the earlier values whole. Nothing is
// saved here, so it can run again whenever the page is left.
bool CPFramePage::OnKillActive()
{
    int value = 0;
    for (const auto& [spin, label] : {std::pair{size_, 6178u}, std::pair{count_, 6179u}})
        if (spin && !SpinValue(spin, value)) {
            spin->ReportOutOfRange(this, label);
            spin->FocusAndSelect();
            return false;
        }
    // Disabled spins are skipped, as the author cannot reach them to put a bad value right.
    for (const auto& [spin, label] : {std::pair{width_, 6180u}, std::pair{height_, 6181u}, std::pair{offset_, 6182u}})
        if (spin && spin->isEnabled() && !SpinValue(spin, value)) {
            spin->ReportOutOfRange(this, label);
            spin->FocusAndSelect();
            return false;
        }
    if (!record_) return true;
    if (size_ && SpinValue(size_, value)) sizeLimit_ = value;
    if (count_ && SpinValue(count_, value)) countLimit_ = static_cast<std::uint16_t>(value);
    if (width_ && SpinValue(width_, value)) record_->SetWidth(value);
    if (height_ && SpinValue(height_, value)) record_->SetHeight(value);
    if (offset_ && offset_->isEnabled() && SpinValue(offset_, value)) record_->SetOffset(value);
    // The low four bits belong to this page and are rebuilt from the controls; higher ones are
    // kept. With flags 0x0015, box 6104 checked, 6105 unchecked and radio 6149 chosen, clearing
    // gives 0x0010 and the result is 0x0016.
    std::uint16_t flags = static_cast<std::uint16_t>(record_->Flags() & ~0x000Fu);
    if (Checked(this, 6104)) flags |= 0x0004;
    if (Checked(this, 6105)) flags |= 0x0008;
    for (const auto& [radio, bits] : kAlignments)
        if (Checked(this, radio)) flags |= bits;
    record_->SetFlags(flags);
    // The mask 0x03F0 covers the four float boxes and the two bits 0x0100 and 0x0200. The kind
    // bits lie below it and are left alone, since ChooseKind has already put them in the record.
    std::uint16_t placement = static_cast<std::uint16_t>(record_->Placement() & ~0x03F0u);
    if (Checked(this, 6106)) placement |= 0x0100;
    if (!Checked(this, 6107)) placement |= 0x0200;
    for (int i = 0; i < 4; ++i)
        if (Checked(this, kFloatChecks[i])) placement |= static_cast<std::uint16_t>(0x10u << i);
    record_->SetPlacement(placement);
    return true;
}

void CPFramePage::OnOK()
{
    // The sheet asks the active page only: a page shown before takes its
    // controls here.
    if (!record_ || !OnKillActive()) return;
    record_->Save(&viewfiles::RecordSettings());
    WriteText(kPicturesSection, kSizeLimitKey, std::to_string(sizeLimit_));
    WriteInt(kPicturesSection, kCountLimitKey, countLimit_);
    GraphicsService* graphics = app_.Graphics();
    // The service takes the new limits at once; without one they are only stored and are read from
    // there when the page is next opened.
    if (graphics) {
        graphics->SetCacheLimitKB(sizeLimit_);
        graphics->SetSweepThreshold(countLimit_);
    }
    const std::string letters = FrameFlagsToLetters(record_->Flags());
    const std::string current = graphics ? std::string(graphics->DefaultFrameFlags().c_str()) : std::string("fbcm");
    // The two sets of letters are turned into flags before they are compared, so a different
    // spelling of the same flags is no change. When nothing changed, the defaults are not set
    // again and the view is spared a redraw.
    if (FrameFlagsFromLetters(letters) == FrameFlagsFromLetters(current)) return;
    if (graphics) graphics->SetDefaultFrameFlags(TextString(letters.c_str()));
    FrameNode::SetDefaultDisplayMode(record_->Flags() & 0x3);
    // The views draw frames that follow the defaults anew.
    if (LumenwriteView* view = app_.ActiveView()) {
        EngineRequest refresh(req::ReqRefresh, view->GetDocument().CommandTarget());
        view->ExecuteRequest(refresh);
    }
}

// ---- Files ------------------------------------------------------------------------------------

namespace {
constexpr int kFiles = 629, kIntervalKey = 631, kBackupKey = 632, kNetworkKey = 633, kRemovableKey = 634;
constexpr int kOpenLimitKey = 635, kCacheKey = 636, kRecentSection = 617, kRecentKey = 618;
constexpr int kTypeSection = 737, kOpenTypeKey = 739, kSaveTypeKey = 740;
constexpr unsigned kChooseFolder = 4369;
// Ties a line of the folder list to its setting: label is the resource text shown before the
// folder, section and key say where the folder is stored.
struct FolderEntry {
    unsigned label;
    int section, key;
};
constexpr FolderEntry kFolders[] = {{4104, 629, 630}, {4238, 980, 988}, {4239, 980, 987}, {4240, 964, 971}, {4247, 733, 734},
                                    {4237, 726, 727}, {4248, 650, 651}, {4249, 650, 655}, {4246, 641, 644}};

// The description of a file-type entry: the text before its pattern.
std::string Description(const QString& text)
{
    // Takes at most 255 characters, cuts at the first parenthesis and drops the blanks before it:
    // "Documents (*.abc)" becomes "Documents". Text without a parenthesis only loses its trailing
    // blanks.
    std::string s = text.left(255).toStdString();
    const std::size_t paren = s.find('(');
    if (paren != std::string::npos) s.resize(paren);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}
}  // namespace

CFilesPage::CFilesPage(LumenwriteApp& app) : CLWZPropertyPage(dialogid::kFilesPage, 0), app_(app) {}

// Gives a stored folder its display form: "C:/Work" is shown as "c:\Work". The drive letter is
// made small only when something follows the colon, so a bare "C:" stays as it is.
std::string CFilesPage::ShownFolder(const std::string& stored)
{
    std::string shown = stored;
    std::replace(shown.begin(), shown.end(), '/', '\\');
    if (shown.size() > 2 && shown[1] == ':') shown[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(shown[0])));
    return shown;
}

// Turns back the slashes but not the case of the drive letter, so it does not fully undo
// ShownFolder. Folders nobody changed are therefore not written, and keep their stored spelling.
std::string CFilesPage::StoredFolder(const std::string& shown)
{
    std::string stored = shown;
    std::replace(stored.begin(), stored.end(), '\\', '/');
    return stored;
}

void CFilesPage::OnInitDialog()
{
    const int interval = ReadInt(kFiles, kIntervalKey, 0);
    // An interval of 0 means that the automatic saving is off. The spin then offers 20, which is
    // disabled until the box is checked and is not stored unless it is.
    interval_ = compsettings::AttachSpin(this, 6038, 6211, 1, 100, interval == 0 ? 20 : interval, 3);
    Check(this, 6104, interval != 0);
    if (interval_) interval_->setEnabled(interval != 0);
    if (auto* box = Item<QAbstractButton>(this, 6104))
        connect(box, &QAbstractButton::clicked, this, [this](bool on) {
            if (interval_) interval_->setEnabled(on);
        });
    Check(this, 6105, ReadInt(kFiles, kBackupKey, 1) != 0);
    Check(this, 6106, ReadInt(kFiles, kNetworkKey, 0) != 0);
    Check(this, 6107, ReadInt(kFiles, kRemovableKey, 0) != 0);

    folderList_ = Item<QListWidget>(this, 6064);
    IniDbase* settings = app_.Settings();
    for (const FolderEntry& entry : kFolders) {
        TextString value;
        // A folder the store does not answer has no line.
        if (!settings || !settings->GetString(entry.section, entry.key, value, RegistryStore::kHiveUserThenMachine)) continue;
        // The entries are kept in the order of the list's rows, because Modify uses the row as
        // index; a folder that is skipped is missing from both. The last member starts false and
        // marks a folder as changed once the author has picked another.
        folders_.push_back({entry.label, entry.section, entry.key, ShownFolder(value.c_str()), false});
    }
    if (folderList_) {
        for (const Folder& folder : folders_)
            folderList_->addItem(QString::fromUtf8(GetResText(folder.label).c_str()) + "\t" + QString::fromStdString(folder.shown));
        folderList_->setCurrentRow(0);
        connect(folderList_, &QListWidget::itemDoubleClicked, this, [this] { Modify(); });
    }
    if (auto* button = Item<QPushButton>(this, 6068)) {
        // With no line in the list there is nothing to modify, so the button is off.
        button->setEnabled(folderList_ && folderList_->count() > 0);
        connect(button, &QPushButton::clicked, this, [this] { Modify(); });
    }
    recent_ = compsettings::AttachSpin(this, 6039, 6212, 0, 9, ReadInt(kRecentSection, kRecentKey, 6), 1);
    open_ = compsettings::AttachSpin(this, 6040, 6213, 1, 99, ReadInt(kFiles, kOpenLimitKey, 10), 2);
    cache_ = compsettings::AttachSpin(this, 6041, 6214, 5, 30, ReadInt(kFiles, kCacheKey, 10), 2);
    FillTypes(Item<QComboBox>(this, 6137), LumenwriteApp::kOpenTypes, kOpenTypeKey);
    FillTypes(Item<QComboBox>(this, 6138), LumenwriteApp::kOpenSaveTypes, kSaveTypeKey);
}

// Fills a combo with the file types of one kind and selects the stored one. A kind without a type
// list, or a missing combo, is left alone.
void CFilesPage::FillTypes(QComboBox* combo, int which, int key)
{
    FileTypeList* types = app_.FileTypes(static_cast<LumenwriteApp::FileTypeKind>(which));
    if (!combo || !types) return;
    ByteBuffer buffer;
    int position = 0;
    const int count = types->BuildFilterString(buffer, -1, position);
    // Pairs of zero-ended texts: the description with its pattern, then
    // the pattern alone.
    const char* text = buffer.GetData();
    const char* end = text + buffer.GetLength();
    // The walk ends at the count, at the end of the buffer or at an empty text, whichever comes
    // first. For "Docs (*.x)", zero, "*.x", zero, the first step passes the description and its
    // zero, the second the pattern and its zero; the test between them covers a buffer that ends
    // after a description.
    for (int i = 0; i < count && text < end && *text; ++i) {
        combo->addItem(QString::fromUtf8(text));
        text += std::strlen(text) + 1;
        if (text < end) text += std::strlen(text) + 1;
    }
    // The setting holds the description without its pattern, so an entry matches when it begins
    // with the stored text, case aside: "documents" finds "Documents (*.abc)". The first match
    // wins, and without one the combo shows no choice.
    const std::string stored = Lower(ReadText(kTypeSection, key));
    combo->setCurrentIndex(-1);
    if (!stored.empty())
        for (int i = 0; i < combo->count(); ++i)
            if (Lower(combo->itemText(i).toStdString()).rfind(stored, 0) == 0) {
                combo->setCurrentIndex(i);
                break;
            }
    // Only a choice the author makes is written.
    combo->setProperty("chosen", QString());
    // Connected only after the stored type has been selected, so that this selection does not
    // count as the author's choice. The property carries the description to OnOK.
    connect(combo, &QComboBox::currentIndexChanged, combo,
            [combo] { combo->setProperty("chosen", QString::fromStdString(Description(combo->currentText()))); });
}

// Lets the author pick another folder for the current line. The new folder is kept in folders_ and
// in the list; the setting itself is written by OnOK.
void CFilesPage::Modify()
{
    const int row = folderList_ ? folderList_->currentRow() : -1;
    if (row < 0 || row >= static_cast<int>(folders_.size())) {
        ShowAlert(AlertWarning, alertid::kUnreadableLine);
        return;
    }
    Folder& folder = folders_[row];
    // The folder dialog works with the stored form, so the shown text is converted before the call
    // and the result converted back after it. Cancelling returns before anything has changed.
    std::string chosen = StoredFolder(folder.shown);
    if (!BrowseForFolder(this, GetResText(kChooseFolder).c_str(), chosen)) return;
    folder.shown = ShownFolder(chosen);
    folder.changed = true;
    folderList_->item(row)->setText(QString::fromUtf8(GetResText(folder.label).c_str()) + "\t" + QString::fromStdString(folder.shown));
    folderList_->setCurrentRow(row);
    folderList_->setFocus();
}

bool CFilesPage::OnKillActive()
{
    // The interval counts only while its box is checked; a bad number in the disabled spin must
    // not keep the author on the page.
    if (Checked(this, 6104) && !ValidSpin(this, interval_, 6178)) return false;
    return ValidSpin(this, recent_, 6179) && ValidSpin(this, open_, 6180) && ValidSpin(this, cache_, 6181);
}

void CFilesPage::OnOK()
{
    int interval = 0;
    // An unchecked box and an invalid number both end as 0, which switches the automatic saving
    // off. Setting it here also discards whatever a failed reading left in the variable.
    if (!Checked(this, 6104) || !SpinValue(interval_, interval)) interval = 0;
    WriteInt(kFiles, kIntervalKey, interval);
    if (CMainFrame* frame = app_.MainFrame(); frame && frame->AutosaveInterval() != interval) frame->SetAutosaveInterval(interval);
    int value = 0;
    if (SpinValue(recent_, value)) WriteInt(kRecentSection, kRecentKey, value);
    if (SpinValue(open_, value)) {
        // The limit is in the settings before the call that closes documents, so that the call can
        // go by the new number.
        WriteInt(kFiles, kOpenLimitKey, value);
        app_.CloseLeastRecentDocuments();
    }
    if (SpinValue(cache_, value)) {
        WriteInt(kFiles, kCacheKey, value);
        if (PagedStore* pages = app_.PageCache()) pages->SetCacheLimit(value);
    }
    WriteInt(kFiles, kBackupKey, Checked(this, 6105) ? 1 : 0);
    WriteInt(kFiles, kNetworkKey, Checked(this, 6106) ? 1 : 0);
    WriteInt(kFiles, kRemovableKey, Checked(this, 6107) ? 1 : 0);
    for (const Folder& folder : folders_)
        if (folder.changed) WriteText(folder.section, folder.key, StoredFolder(folder.shown));
    for (auto [id, key] : {std::pair{6137u, kOpenTypeKey}, std::pair{6138u, kSaveTypeKey}})
        if (auto* combo = Item<QComboBox>(this, id)) {
            // The property is empty unless the author picked an entry, so a type that matched
            // nothing in the list is not replaced by a blank.
            const std::string chosen = combo->property("chosen").toString().toStdString();
            if (!chosen.empty()) WriteText(kTypeSection, key, chosen);
        }
}

// ---- Mathematics ------------------------------------------------------------------------------

namespace {
constexpr int kDisplay = 1027, kMarkersKey = 1028, kSpaceKey = 1029, kUnitKey = 1031;
constexpr unsigned kFirstUnitName = 4152;
constexpr int kKeys = 904, kSecondSpaceKey = 915;
constexpr int kFractionSection = 1062, kFractionBarKey = 1063, kFractionSizeKey = 1064;
constexpr int kRadicalSection = 1067, kRadicalKey = 1068;
constexpr int kFunctionSection = 1027, kFunctionPlacementKey = 1030;
constexpr int kFunctionNames = 1174, kRememberNamesKey = 1179;

// The radio groups of the keys: their setting, the value each radio stores
// and the value when the store has none.
struct KeyGroup {
    int key;
    unsigned radios[3];
    int values[3];
    int fallback;
};
// A radio and its value share a position in the row. In the second row, a stored 3 is found at
// position 1 and checks 6080, while a stored 2 is found nowhere and checks none.
constexpr KeyGroup kKeyGroups[4] = {
    {914, {6088, 6089, 6090}, {0, 1, 2}, 0},
    {906, {6079, 6080, 6081}, {1, 3, 0}, 1},
    {905, {6082, 6083, 6084}, {1, 2, 0}, 1},
    {907, {6085, 6086, 6087}, {1, 2, 3}, 3},
};

// The radio of a group that stands for value (none when no radio does).
int RadioOf(const KeyGroup& group, int value)
{
    for (int i = 0; i < 3; ++i)
        if (group.values[i] == value) return i;
    return -1;
}
}  // namespace

CMathPage::CMathPage(LumenwriteApp& app) : CLWZPropertyPage(dialogid::kMathPage, 0), app_(app) {}

void CMathPage::OnInitDialog()
{
    Check(this, 6104, ReadInt(kDisplay, kMarkersKey, 0) != 0);
    // The opening length, held within the spin's range, is kept in opened_; OnOK compares with it
    // to decide whether to write the length and redraw the views.
    opened_ = std::clamp(ReadInt(kDisplay, kSpaceKey, 0), 0, 2880);
    unit_ = std::clamp(ReadInt(kDisplay, kUnitKey, 1), 1, 4);
    space_ = compsettings::AttachSpin(this, 6038, 6211, 0, 2880, opened_, 6);
    if (space_) {
        // A decimal point is part of a length.
        space_->SetRange(0, 2880, opened_, false, MeasureFlags::kPoint, unit_);
        space_->ApplyUnit(unit_, -1, 0);
        space_->UpdateText();
    }
    secondSpace_ = ReadInt(kKeys, kSecondSpaceKey, 0) != 0 ? 1 : 0;
    Check(this, 6105, secondSpace_ != 0);
    for (int g = 0; g < 4; ++g) {
        const KeyGroup& group = kKeyGroups[g];
        compsettings::GroupRadios(this, {group.radios[0], group.radios[1], group.radios[2]});
        // The value is kept even when no radio stands for it. The group then opens with none
        // checked, and as OnOK writes only for a checked radio, the unusual value survives an
        // untouched page.
        keys_[g] = ReadInt(kKeys, group.key, group.fallback);
        const int radio = RadioOf(group, keys_[g]);
        if (radio >= 0) Check(this, group.radios[radio], true);
    }
    if (auto* button = Item<QPushButton>(this, 6068)) connect(button, &QPushButton::clicked, this, [this] { EditFractionDefaults(); });
    if (auto* button = Item<QPushButton>(this, 6069)) connect(button, &QPushButton::clicked, this, [this] { EditRadicalDefault(); });
    if (auto* button = Item<QPushButton>(this, 6070)) connect(button, &QPushButton::clicked, this, [this] { EditFunctionDefaults(); });
    units_ = Item<QComboBox>(this, 6136);
    if (!units_) return;
    // Unit i + 1 has its name at kFirstUnitName + i, and the entries are added in that order, so
    // here the row is the unit less one.
    for (int i = 0; i < 4; ++i) units_->addItem(QString::fromUtf8(GetResText(kFirstUnitName + static_cast<unsigned>(i)).c_str()), i + 1);
    units_->setCurrentIndex(unit_ - 1);
    connect(units_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0 || !space_) return;
        // The length is read in the old unit before the new one is applied, so the same length is
        // shown again in other terms.
        space_->ParseText();
        unit_ = index + 1;
        space_->ApplyUnit(unit_, -1, 0);
        space_->UpdateText();
    });
}

bool CMathPage::OnKillActive()
{
    if (!space_) return true;
    int value = 0;
    space_->ParseText();
    // The value is asked for in the same terms as in OnOK, so a length that passes here can be
    // stored there.
    if (space_->GetValueIn(&value, 0)) return true;
    space_->ReportOutOfRange(this, 6178);
    space_->FocusAndSelect();
    return false;
}

void CMathPage::OnOK()
{
    WriteInt(kDisplay, kMarkersKey, Checked(this, 6104) ? 1 : 0);
    int twips = 0;
    if (space_) {
        space_->ParseText();
        // Text that gives no valid length falls back to the opening value, which the comparison
        // below then treats as unchanged.
        if (!space_->GetValueIn(&twips, 0)) twips = opened_;
    }
    WriteInt(kDisplay, kUnitKey, unit_);
    if (space_ && twips != opened_) {
        WriteInt(kDisplay, kSpaceKey, twips);
        app_.RefreshAllViews();
    }
    // A value below zero says that the dialog was not confirmed during this visit, so its settings
    // are left alone. Bar and size are set together, and testing the one covers both. The radical
    // and the function placement below follow the same rule.
    if (fractionBar_ >= 0) {
        WriteInt(kFractionSection, kFractionBarKey, fractionBar_);
        WriteInt(kFractionSection, kFractionSizeKey, fractionSize_);
    }
    if (radical_ >= 0) WriteInt(kRadicalSection, kRadicalKey, radical_);
    if (functionPlacement_ >= 0) {
        WriteInt(kFunctionSection, kFunctionPlacementKey, functionPlacement_);
        WriteInt(kFunctionNames, kRememberNamesKey, rememberFunctions_ > 0 ? 1 : 0);
    }
    // The keys' choices only when they changed: an untouched page leaves
    // the settings as they were.
    const int second = Checked(this, 6105) ? 1 : 0;
    if (second != secondSpace_) WriteInt(kKeys, kSecondSpaceKey, second);
    for (int g = 0; g < 4; ++g) {
        const KeyGroup& group = kKeyGroups[g];
        // A write needs a radio that is checked and whose value differs from the one read at the
        // start. If the first group opened with 0 and 6090 is now checked, 2 is written; with 6088
        // still checked, nothing is.
        for (int i = 0; i < 3; ++i)
            if (Checked(this, group.radios[i]) && group.values[i] != keys_[g]) WriteInt(kKeys, group.key, group.values[i]);
    }
}

void CMathPage::EditFractionDefaults()
{
    // A choice already confirmed in this sheet goes before the stored one, so opening the dialog
    // again shows what the author last accepted there. Cancelling keeps that choice.
    CFractionDlg dialog(this, fractionBar_ >= 0 ? fractionBar_ : ReadInt(kFractionSection, kFractionBarKey, 1),
                        fractionSize_ >= 0 ? fractionSize_ : ReadInt(kFractionSection, kFractionSizeKey, 0), true);
    if (RunViewModal(dialog) != QDialog::Accepted) return;
    fractionBar_ = dialog.Bar();
    fractionSize_ = dialog.Size();
}

void CMathPage::EditRadicalDefault()
{
    // As with fractions, an earlier choice from this sheet is offered before the stored form.
    CRadicalDlg dialog(this, 2, radical_ >= 0 ? radical_ : ReadInt(kRadicalSection, kRadicalKey, 0));
    if (RunViewModal(dialog) != QDialog::Accepted) return;
    radical_ = dialog.Form();
}

namespace {
// Names typed in the function dialog are remembered unless the setting
// says otherwise (a missing value is not "no").
bool RememberFunctionNames()
{
    // Read as text because an absent value comes back empty and can so be told from a stored 0.
    const std::string stored = viewfiles::ReadText(kFunctionNames, kRememberNamesKey);
    return stored.empty() || TextToInt(stored.c_str()) != 0;
}
}  // namespace

void CMathPage::EditFunctionDefaults()
{
    CFunctionDefaultsDlg dialog(this, functionPlacement_ >= 0 ? functionPlacement_ : ReadInt(kFunctionSection, kFunctionPlacementKey, 0),
                                rememberFunctions_ >= 0 ? rememberFunctions_ != 0 : RememberFunctionNames());
    if (RunViewModal(dialog) != QDialog::Accepted) return;
    functionPlacement_ = dialog.Placement();
    // Kept as 0 or 1 so that the value below zero remains free to mean "not confirmed yet"; OnOK
    // looks at the placement to learn whether the pair is to be written.
    rememberFunctions_ = dialog.Remember() ? 1 : 0;
}

// ---- Fonts ------------------------------------------------------------------------------------

namespace {
struct FontCheck {
    unsigned control;
    int section, key, fallback;
};
// Read and written row by row like the editing checks, but without inversion: a stored value other
// than 0 is a checked box.
constexpr FontCheck kFontChecks[] = {
    {6104, 930, 931, 0}, {6105, 930, 932, 0}, {6106, 930, 933, 0}, {6107, 1339, 1340, 1}, {6108, 1339, 1341, 1}};
}  // namespace

CFontPage::CFontPage(LumenwriteApp& app) : CLWZPropertyPage(dialogid::kFontPage, 0), app_(app) {}

void CFontPage::OnInitDialog()
{
    for (const FontCheck& check : kFontChecks) Check(this, check.control, ReadInt(check.section, check.key, check.fallback) != 0);
    // Box 6108 depends on 6107 and is disabled with it. Only its availability changes; its own
    // check stays and is written by OnOK even while it is disabled.
    Enable(this, {6108}, Checked(this, 6107));
    if (auto* box = Item<QAbstractButton>(this, 6107))
        connect(box, &QAbstractButton::clicked, this, [this](bool on) { Enable(this, {6108}, on); });
}

void CFontPage::OnOK()
{
    // The settings are written before ReadOptions is called, and the views are redrawn only when
    // that call returns true.
    for (const FontCheck& check : kFontChecks) WriteInt(check.section, check.key, Checked(this, check.control) ? 1 : 0);
    // The character tables change what the views draw.
    if (FontTables* fonts = app_.Fonts(); fonts && fonts->ReadOptions()) app_.RefreshAllViews();
}

// ---- Sheet ------------------------------------------------------------------------------------

CUserSetupDlg::CUserSetupDlg(LumenwriteApp& app, QWidget* owner, int startPage)
    : CLWZPropertySheet(kCaption, owner, startPage), app_(app), frame_(app), files_(app), math_(app), font_(app)
{
    // The pages are members of the sheet, so they live as long as it does and only their addresses
    // are handed over.
    AddPage(&general_);
    AddPage(&edit_);
    AddPage(&style_);
    AddPage(&frame_);
    AddPage(&files_);
    AddPage(&math_);
    AddPage(&font_);
    SetPageMemory(kPageSection, kPageKey);
}

void CUserSetupDlg::OnOK()
{
    // The old choice must be read before the pages write theirs, or there would be nothing to
    // compare with afterwards. Only if it changed is the path of each open document set again,
    // which brings its title up to date; documents without a path are passed over.
    const bool fullPath = ReadInt(kEditing, kFullPathKey, 0) != 0;
    CLWZPropertySheet::OnOK();
    // Without acceptance, for example when a page refuses its input, nothing is taken over into
    // the running program.
    if (result() != QDialog::Accepted) return;
    // The editing options the program keeps in memory.
    app_.ReadEditingOptions();
    // The windows' titles follow the full-path choice at once.
    if ((ReadInt(kEditing, kFullPathKey, 0) != 0) != fullPath)
        for (LumenwriteDoc* document : app_.Documents())
            if (!document->GetPathName().IsEmpty()) document->SetPathName(document->GetPathName(), false);
}
