/*
 * Shows the docsteward window and runs its commands on the document named in the edit field. The
 * extension of the name decides which buttons are enabled. A command first checks that the file
 * exists and collects its files, then lets the user review them in a dialog, and runs only when
 * that dialog is accepted; Begin, ReviewAndRun and Finish hold these shared steps. The window also
 * serves as report host, so messages, questions and progress from the operations appear in it.
 * RunDocstewardWindow registers it for the time of the event loop.
 */
#include "MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BatchOptions.h"
#include "FileUtil.h"
#include "ProfileFile.h"
#include "QtText.h"
#include "WrapArchive.h"

namespace {

// These are ids of strings. For the window position even the section and key names in the settings
// file are loaded through them, so a changed string makes saved values unreachable.
constexpr int kStringWindowSection = 1213;
constexpr int kStringWindowLeft = 1214;
constexpr int kStringWindowTop = 1215;
constexpr int kMsgNotFound = 1250;
constexpr int kMsgCancelled = 1259;
constexpr int kMsgPreviewNotFound = 1267;
constexpr int kMsgFailed = 1268;
constexpr int kMsgNothingToClean = 1276;


// An id whose string loads as empty gives the fallback, so titles still have a text.
TextString StringOr(int id, const char* fallback)
{
    const TextString text = steward::LoadString(id);
    return text.IsEmpty() ? TextString(fallback) : text;
}

// The id becomes the Qt object name, by which findChild can reach the button. The parent widget
// owns and deletes it.
QPushButton* Button(const char* id, const char* label, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(label), parent);
    button->setObjectName(QString::fromUtf8(id));
    return button;
}

// Section and key are string ids, not names; the value is written as plain text that ReadWindowInt
// parses again.
bool WriteWindowSetting(int section, int key, const std::string& value)
{
    FileSpec settings;
    steward::SettingsFileSpec(settings);
    ProfileFile profile(settings);
    return profile.WriteString(steward::LoadString(section).c_str(), steward::LoadString(key).c_str(), value.c_str());
}

// Answers false for an empty setting and for text std::stoi rejects (no leading number, or one out
// of range); out then keeps its value. Negative numbers are accepted, as a screen to the left of
// the primary one needs them.
bool ReadWindowInt(int key, int& out)
{
    const TextString text = steward::ReadSetting(kStringWindowSection, key);
    if (text.IsEmpty()) return false;
    try {
        out = std::stoi(text.str());
        return true;
    } catch (...) {
        return false;
    }
}

// The folder title of Copy and Unwrap: first text, file name, " To...".
TextString FolderTitle(int firstId, const char* fallback, const FileSpec& document)
{
    // The blanks around the file name are part of the first and last text; none are added here.
    return StringOr(firstId, fallback) + document.GetFileName(false).GetText() + StringOr(1226, " To...");
}

// The wait cursor while the window works without a message loop.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each one set must be restored once. The destructor
    // does that on early returns and exceptions too.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Answers 0 for an empty name, 2 for a .tex document, 3 for a wrapped one (.msg or .rap) and 1 for
// anything else. Only the text is looked at, never the disk. "Thesis.TEX " gives 2, since trailing
// blanks are cut and case is ignored; "thesis.tex.bak" gives 1.
int DocumentNameKind(const TextString& name)
{
    if (name.IsEmpty()) return 0;
    const std::string text = name.str();
    // The last dot of the whole path is used. With "a.tex/readme" the extension becomes
    // "tex/readme", which matches nothing, so the answer is 1.
    const std::size_t dot = text.rfind('.');
    if (dot == std::string::npos) return 1;
    std::string extension = text.substr(dot + 1);
    while (!extension.empty() && std::isspace(static_cast<unsigned char>(extension.back()))) extension.pop_back();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "tex") return 2;
    if (extension == "msg" || extension == "rap") return 3;
    return 1;
}

// Returns the start of the file with each LF written as CR LF, or an empty text when the file
// cannot be opened.
TextString PreviewText(const FileSpec& file)
{
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.FormatPath(kPathStyleUnix).c_str(), "r"), &std::fclose);
    if (!in) return TextString();
    std::string text;
    char piece[255];
    // The limit counts pieces, not lines: fgets takes at most 254 characters, so a line of 600
    // uses up three of the 150. The text read therefore stays within 38100 bytes.
    for (int count = 0; count < 150 && std::fgets(piece, sizeof piece, in.get()); ++count) text += piece;
    std::string shown;
    for (char c : text) {
        if (c == '\n') shown += '\r';
        shown += c;
    }
    return TextString(shown.data(), static_cast<int>(shown.size()));
}

// Remembers the length without dots, which Step needs to cut the text back.
void StatusDots::SetText(const TextString& text)
{
    shown_ = text;
    baseLength_ = text.GetLength();
    dots_ = 0;
}

// Adds one dot per call up to 16; the next call drops them all and shows the bare text, so the
// display repeats every 17 calls.
void StatusDots::Step()
{
    if (dots_ == 16) {
        dots_ = 0;
        shown_ = shown_.Left(baseLength_);
    } else {
        ++dots_;
        shown_ = shown_ + ".";
    }
}

// Only the path is lower-cased and given forward slashes, the leading text stays as loaded. The
// result is for display: on a file system that respects case it need not name the file any more.
TextString SheetTitle(int textId, const char* fallback, const FileSpec& document)
{
    TextString shortPath;
    // When the path cannot be shortened to the limit the full text is shown.
    if (!document.Abbreviate(shortPath, 40, true)) shortPath = document.GetText();
    std::string lower = shortPath.str();
    for (char& c : lower) c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return StringOr(textId, fallback) + TextString(lower.c_str());
}

// ---------------------------------------------------------------- window

DocstewardWindow::DocstewardWindow(QWidget* parent) : QWidget(parent)
{
    // A fixed frame: caption, system menu and minimise box only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("docsteward"));
    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("1000"));
    QPushButton* browse = Button("1001", "Browse...", this);
    preview_ = Button("1002", "Preview", this);
    nameRow->addWidget(new QLabel(QStringLiteral("Document:"), this));
    nameRow->addWidget(name_, 1);
    nameRow->addWidget(browse);
    nameRow->addWidget(preview_);
    layout->addLayout(nameRow);

    auto* commands = new QGridLayout;
    copy_ = Button("1003", "Copy...", this);
    rename_ = Button("1047", "Rename...", this);
    del_ = Button("1004", "Delete...", this);
    cleanup_ = Button("1046", "Clean up...", this);
    wrap_ = Button("1005", "Wrap...", this);
    unwrap_ = Button("1006", "Unwrap...", this);
    commands->addWidget(copy_, 0, 0);
    commands->addWidget(rename_, 0, 1);
    commands->addWidget(del_, 0, 2);
    commands->addWidget(cleanup_, 1, 0);
    commands->addWidget(wrap_, 1, 1);
    commands->addWidget(unwrap_, 1, 2);
    layout->addLayout(commands);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("1007"));
    QPushButton* exit = Button("1", "Exit", this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(exit);
    layout->addLayout(bottom);

    // The signal also fires when code changes the text, so SetDocumentName and OnBrowse refresh
    // the buttons through it.
    connect(name_, &QLineEdit::textChanged, this, [this] { UpdateCommandButtons(); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(preview_, &QPushButton::clicked, this, [this] { OnPreview(); });
    connect(copy_, &QPushButton::clicked, this, [this] { OnCopyDocument(); });
    connect(rename_, &QPushButton::clicked, this, [this] { OnRenameDocument(); });
    connect(del_, &QPushButton::clicked, this, [this] { OnDeleteDocument(); });
    connect(cleanup_, &QPushButton::clicked, this, [this] { OnCleanupDocument(); });
    connect(wrap_, &QPushButton::clicked, this, [this] { OnWrapDocument(); });
    connect(unwrap_, &QPushButton::clicked, this, [this] { OnUnwrapDocument(); });
    connect(exit, &QPushButton::clicked, this, [this] { OnExit(); });

    // The default way to ask for a target folder. On cancel it answers false and leaves the folder
    // as it was; the given folder is the starting point only when startInFolder is set.
    chooseTarget_ = [this](FileSpec& folder, bool startInFolder, const TextString& title) {
        // Trailing slashes are cut before the dialog gets the path, "/a/b/" becoming "/a/b"; the
        // length test keeps the root "/" whole.
        QString start = ShownPath(folder);
        while (start.size() > 1 && start.endsWith(QLatin1Char('/'))) start.chop(1);
        const QString chosen = QFileDialog::getExistingDirectory(this, Q(title), startInFolder ? start : QString());
        if (chosen.isEmpty()) return false;
        folder = FileSpec(T(chosen));
        return true;
    };
    sheetDialogs_ = DefaultSheetDialogs();

    name_->setText(steward::Options().document.IsEmpty() ? QString() : ShownPath(steward::Options().document));
    // Setting an empty name on an empty field sends no textChanged, so the first button state has
    // to be set here.
    UpdateCommandButtons();
    RestoreCurrentFolder();
    adjustSize();
    // Pins the window to the size its layout asks for now; a longer status text later does not
    // widen it.
    setFixedSize(sizeHint());
}

DocstewardWindow::~DocstewardWindow() = default;

void DocstewardWindow::SetDocumentName(const TextString& name) { name_->setText(Q(name)); }
TextString DocstewardWindow::DocumentName() const { return T(name_->text()); }
QString DocstewardWindow::StatusText() const { return status_->text(); }

// Kind 1 allows the preview only, kind 2 adds the five commands for a .tex document, kind 3 adds
// Unwrap instead. Whether the file exists is tested when a command starts.
void DocstewardWindow::UpdateCommandButtons()
{
    const int kind = DocumentNameKind(DocumentName());
    preview_->setEnabled(kind > 0);
    for (QPushButton* button : {copy_, del_, wrap_, cleanup_, rename_}) button->setEnabled(kind == 2);
    unwrap_->setEnabled(kind == 3);
}

// Stores the current folder of the process, not the folder of the named document. If it cannot be
// read the old setting stays.
void DocstewardWindow::SaveCurrentFolder()
{
    char folder[PATH_MAX];
    if (!::getcwd(folder, sizeof folder)) return;
    WriteWindowSetting(steward::kSettingsSection, steward::kKeyCurrentFolder, folder);
}

// Changes the folder for the whole process, so relative paths passed to calls such as fopen
// resolve against it from then on.
void DocstewardWindow::RestoreCurrentFolder()
{
    const TextString folder = steward::ReadSetting(steward::kSettingsSection, steward::kKeyCurrentFolder);
    if (!folder.IsEmpty() && ::chdir(FileSpec(folder).FormatPath(kPathStyleUnix).c_str()) != 0) {
        // A folder that is gone leaves the current folder as it was.
    }
}

// Needs both saved numbers; if either is absent or unreadable the window is centred on the primary
// screen instead.
void DocstewardWindow::RestorePosition()
{
    int left = 0, top = 0;
    if (ReadWindowInt(kStringWindowLeft, left) && ReadWindowInt(kStringWindowTop, top)) {
        move(left, top);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Subtracting the window's own centre turns the screen centre into a top left corner: on a
        // free area of 1920 x 1080 a window of 400 x 200 goes to (959 - 199, 539 - 99) = (760,
        // 440).
        move(area.center() - rect().center());
    }
}

void DocstewardWindow::OnExit()
{
    // move() places the outer frame, so the frame's corner is what must be saved. With the inner
    // geometry the window would shift by the size of its title bar and border at each start.
    const QRect frame = frameGeometry();
    WriteWindowSetting(kStringWindowSection, kStringWindowLeft, std::to_string(frame.left()));
    WriteWindowSetting(kStringWindowSection, kStringWindowTop, std::to_string(frame.top()));
    close();
}

void DocstewardWindow::OnBrowse()
{
    TextString filter, extension;
    steward::BuildFileFilter(0x10, 0x27, filter, extension);
    // The filter text is "text|pattern|..."; Qt takes "text (pattern);;...".
    QStringList filters;
    const QStringList parts = Q(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    // Takes the first of each pair and drops an odd part at the end. From "TeX (*.tex)|*.tex|All
    // (*)|*" come "TeX (*.tex)" and "All (*)"; Qt reads the patterns from the brackets, so the
    // texts must contain them.
    for (int i = 0; i + 1 < parts.size(); i += 2) filters << parts[i];
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), name_->text(), filters.join(QStringLiteral(";;")));
    if (!chosen.isEmpty()) {
        name_->setText(chosen);
        // Must come before SaveCurrentFolder, which stores whatever the current folder is. After a
        // cancel the unchanged folder is stored.
        QDir::setCurrent(QFileInfo(chosen).absolutePath());
    }
    UpdateCommandButtons();
    SaveCurrentFolder();
}

void DocstewardWindow::OnPreview()
{
    const FileSpec name(DocumentName());
    if (!FileExists(name)) {
        steward::ShowMessage(steward::kError, kMsgPreviewNotFound, name.FormatPath(kPathStyleUnix).c_str());
        return;
    }
    QDialog dialog(this);
    auto* layout = new QVBoxLayout(&dialog);
    auto* file = new QLabel(ShownPath(name), &dialog);
    file->setObjectName(QStringLiteral("1000"));
    auto* text = new QPlainTextEdit(&dialog);
    text->setObjectName(QStringLiteral("1008"));
    text->setReadOnly(true);
    // Takes back the CR LF pairs PreviewText made, since a plain LF is the line break wanted here.
    text->setPlainText(Q(PreviewText(name)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(file);
    layout->addWidget(text);
    layout->addWidget(buttons);
    dialog.resize(600, 400);
    dialog.exec();
}

// ---------------------------------------------------------------- commands

bool DocstewardWindow::NamedFileExists(FileSpec& name, bool rename)
{
    // The name is filled in before the test, so the caller has it even when the answer is false;
    // OnUnwrapDocument takes its folder in that case too.
    name = FileSpec(DocumentName());
    if (FileExists(name)) return true;
    // Rename leaves the status line alone here, but the message box appears for every command.
    if (!rename) ShowStatusById(kMsgFailed);
    steward::ShowMessage(steward::kError, kMsgNotFound, name.FormatPath(kPathStyleUnix).c_str());
    return false;
}

// Reports a failed collection: in the status line for every command, in a message box for all but
// rename.
bool DocstewardWindow::Collected(bool ok, bool rename)
{
    if (ok) return true;
    ShowStatusById(kMsgFailed);
    if (!rename) steward::ShowMessage(steward::kError, kMsgFailed);
    return false;
}

// Reports how a reviewed command ended. A cancel or a failure always changes the status line, but
// only the cancel adds a box, and not for rename. Success is reported in both places, except for
// rename, which shows nothing.
void DocstewardWindow::Finish(bool accepted, bool ran, bool rename)
{
    if (!accepted) {
        ShowStatusById(kMsgCancelled);
        if (!rename) steward::ShowMessage(steward::kWarning, kMsgCancelled);
    } else if (!ran) {
        ShowStatusById(kMsgFailed);
    } else if (!rename) {
        ShowStatusById(kStatusFinished);
        steward::ShowMessage(steward::kInformation, kStatusFinished);
    }
}

// The common start of a command: false means that the user has already been told and the command
// must stop. The name is handed back through the first parameter and also passed to collect.
bool DocstewardWindow::Begin(FileSpec& name, bool rename, const std::function<bool(const FileSpec&)>& collect)
{
    if (!NamedFileExists(name, rename)) return false;
    bool ok;
    {
        // The inner block ends the wait cursor before Collected can open a message box.
        WaitCursor wait;
        ok = collect(name);
    }
    return Collected(ok, rename);
}

// Runs the operation only after the dialog is accepted. The dialog and the run callback work on
// the same operation object, so choices made in the review can reach the run; the caller must keep
// that object alive until this returns. The wait cursor is gone before Finish opens a box.
void DocstewardWindow::ReviewAndRun(QDialog& dialog, const std::function<bool()>& run, bool rename)
{
    const bool accepted = dialog.exec() == QDialog::Accepted;
    bool ran = false;
    if (accepted) {
        WaitCursor wait;
        ran = run();
    }
    Finish(accepted, ran, rename);
}

void DocstewardWindow::OnCopyDocument()
{
    FileSpec name;
    CopyOperation copy;
    // Collecting comes before the folder question, so a document that fails here never asks for a
    // target.
    if (!Begin(name, false, [&](const FileSpec& document) { return copy.Collect(document); })) return;
    FileSpec folder;
    if (!chooseTarget_(folder, false, FolderTitle(1225, "Copy ", name))) {
        Finish(false, false, false);
        return;
    }
    {
        WaitCursor wait;
        // The separator is added before the folder is copied into target, and the targets are
        // planned only once target is set.
        folder.AddTrailingSeparator();
        copy.target = folder;
        copy.PlanTargets();
    }
    OperationSheet sheet(SheetTitle(1227, "Copy - ", name), copy, false, sheetDialogs_);
    ReviewAndRun(
        sheet, [&] { return copy.Run(); }, false);
}

void DocstewardWindow::OnRenameDocument()
{
    FileSpec name;
    CopyOperation rename;
    const bool collected = Begin(name, true, [&](const FileSpec& document) {
        if (!rename.Collect(document)) return false;
        // A rename uses the copy operation with the document itself as target, so there is no
        // folder to ask for, and PrepareRename takes the place of PlanTargets. A false here means
        // Collect failed and nothing was prepared.
        rename.target = document;
        rename.PrepareRename();
        return true;
    });
    if (!collected) return;
    OperationSheet sheet(SheetTitle(1233, "Rename - ", name), rename, true, sheetDialogs_);
    ReviewAndRun(
        sheet, [&] { return rename.RunRename(); }, true);
}

void DocstewardWindow::OnDeleteDocument()
{
    FileSpec name;
    DeleteOperation del;
    // Delete and clean up share one operation class and the same Run; the second argument of
    // Collect, false here and true for clean up, separates them.
    if (!Begin(name, false, [&](const FileSpec& document) { return del.Collect(document, false); })) return;
    OperationSheet sheet(SheetTitle(1228, "Delete - ", name), del, sheetDialogs_);
    ReviewAndRun(
        sheet, [&] { return del.Run(); }, false);
}

void DocstewardWindow::OnCleanupDocument()
{
    FileSpec name;
    DeleteOperation del;
    if (!Begin(name, false, [&](const FileSpec& document) { return del.Collect(document, true); })) return;
    // With nothing collected the review is skipped and the user is told so; this counts as
    // information, not as failure.
    if (del.files.Set().IsEmpty()) {
        ShowStatusById(kMsgNothingToClean);
        steward::ShowMessage(steward::kInformation, kMsgNothingToClean);
        return;
    }
    CleanupDialog dialog(SheetTitle(1232, "Cleanup - ", name), del);
    ReviewAndRun(
        dialog, [&] { return del.Run(); }, false);
}

void DocstewardWindow::OnWrapDocument()
{
    FileSpec name;
    WrapOperation wrap;
    // Both folders are read before Begin, because the collect step hands the macro folder to the
    // file list before it calls Collect.
    steward::ReadSettingsFolder(steward::kKeyWrapMacroFolder, wrap.macroFolder);
    steward::ReadSettingsFolder(steward::kKeyWrapStyleFolder, wrap.styleFolder);
    const bool collected = Begin(name, false, [&](const FileSpec& document) {
        wrap.files.SetMacroFolder(wrap.macroFolder);
        return wrap.Collect(document);
    });
    if (!collected) return;
    {
        // The inner block destroys the sheet before CloseWrapArchive is called.
        OperationSheet sheet(SheetTitle(1229, "Wrap - ", name), wrap, sheetDialogs_);
        ReviewAndRun(
            sheet, [&] { return wrap.Run(); }, false);
    }
    // Whatever the outcome, the output is released.
    CloseWrapArchive();
}

void DocstewardWindow::OnUnwrapDocument()
{
    FileSpec name;
    UnwrapOperation unwrap;
    // There is no early return after this call: ReadFileList may have opened the archive, so
    // failure, cancel and success all run on to CloseWrapArchive.
    const bool collected = Begin(name, false, [&](const FileSpec& document) {
        unwrap.archive = document;
        return unwrap.ReadFileList();
    });
    // The folder dialog starts beside the wrapped document, hence the true passed to
    // chooseTarget_.
    FileSpec folder = name.GetDirectory();
    if (collected && !chooseTarget_(folder, true, FolderTitle(1230, "Unwrap ", name))) {
        Finish(false, false, false);
    } else if (collected) {
        folder.AddTrailingSeparator();
        // All three folders are set before PlanTargets, in the order document, macros, styles.
        unwrap.documentFolder = folder;
        steward::ReadSettingsFolder(steward::kKeyUnwrapMacroFolder, unwrap.macroFolder);
        steward::ReadSettingsFolder(steward::kKeyUnwrapStyleFolder, unwrap.styleFolder);
        {
            WaitCursor wait;
            unwrap.PlanTargets();
        }
        OperationSheet sheet(SheetTitle(1231, "Unwrap - ", name), unwrap, sheetDialogs_);
        ReviewAndRun(
            sheet, [&] { return unwrap.Run(); }, false);
    }
    // The wrapped document opened by the listing is released on every path.
    CloseWrapArchive();
}

// ---------------------------------------------------------------- report host

int DocstewardWindow::MessageBox(steward::MessageKind kind, const TextString& text)
{
    QMessageBox box(this);
    box.setText(Q(text));
    box.setWindowTitle(QStringLiteral("docsteward"));
    // Kinds that set no buttons get the single OK button Qt adds by itself.
    switch (kind) {
    case steward::kError: box.setIcon(QMessageBox::Critical); break;
    case steward::kWarning: box.setIcon(QMessageBox::Warning); break;
    case steward::kYesNoCancel:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case steward::kOkCancel:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    default: box.setIcon(QMessageBox::Information); break;
    }
    // Translates Qt's button values to the ids of the report interface; OK and any value not
    // listed become kIdOk.
    switch (box.exec()) {
    case QMessageBox::Yes: return steward::kIdYes;
    case QMessageBox::No: return steward::kIdNo;
    case QMessageBox::Cancel: return steward::kIdCancel;
    default: return steward::kIdOk;
    }
}

// Without offerToAll there are just Yes and Cancel. With it "Yes to all" and No are added, and No
// answers kNoToAll, so it stands for all later questions as well. Closing the box counts as
// Cancel.
int DocstewardWindow::Confirm(const TextString& text, bool offerToAll)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("docsteward"), Q(text), QMessageBox::NoButton, this);
    QPushButton* yes = box.addButton(QMessageBox::Yes);
    QPushButton* yesToAll = offerToAll ? box.addButton(QStringLiteral("Yes to all"), QMessageBox::YesRole) : nullptr;
    QPushButton* no = offerToAll ? box.addButton(QMessageBox::No) : nullptr;
    box.addButton(QMessageBox::Cancel);
    box.exec();
    // The clicked button is compared, not the result of exec, because Qt gives no standard value
    // for the added "Yes to all" button. The null tests keep a button that was not offered from
    // matching.
    if (box.clickedButton() == yes) return steward::kIdYes;
    if (yesToAll && box.clickedButton() == yesToAll) return steward::kYesToAll;
    if (no && box.clickedButton() == no) return steward::kNoToAll;
    return steward::kIdCancel;
}

void DocstewardWindow::ShowStatusById(int id) { SetStatusText(steward::LoadString(id)); }

// Restarts the dots, so progress counts from the new text.
void DocstewardWindow::SetStatusText(const TextString& text)
{
    dots_.SetText(text);
    status_->setText(Q(dots_.Shown()));
    // Draws at once: an operation runs without going back to the event loop, and a mere update
    // request would wait until it ends.
    status_->repaint();
}

void DocstewardWindow::StepProgress()
{
    dots_.Step();
    status_->setText(Q(dots_.Shown()));
    status_->repaint();
}

// Returns the exit code of the event loop, or 2 when there is no display.
int RunDocstewardWindow()
{
    // Without a display Qt would abort: say what is missing instead.
    const auto set = [](const char* name) {
        // A variable that is set but empty counts as not set.
        const char* value = std::getenv(name);
        return value && *value;
    };
    // QT_QPA_PLATFORM is accepted alone, as it can select a Qt platform that needs no display,
    // such as offscreen.
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "docsteward: no display to show the window on; give a document with /u or /w to work "
                             "without one.\n");
        return 2;
    }
    // QApplication keeps a reference to argc and the argv pointers for its whole life, so they are
    // static.
    static int argc = 1;
    static char name[] = "docsteward";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // Declared after the application object and so destroyed before it, as Qt requires of widgets.
    DocstewardWindow window;
    steward::SetReportHost(&window);
    // Lets the operations ask for a file through this window. A cancel answers false and leaves
    // the file unchanged.
    steward::SetFileChooser([&window](FileSpec& file, const TextString& filter) {
        QStringList filters;
        const QStringList parts = Q(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        for (int i = 0; i + 1 < parts.size(); i += 2) filters << parts[i];
        const QString chosen = QFileDialog::getOpenFileName(&window, QString(), ShownPath(file), filters.join(QStringLiteral(";;")));
        if (chosen.isEmpty()) return false;
        file = FileSpec(T(chosen));
        return true;
    });
    window.RestorePosition();
    window.show();
    const int code = app.exec();
    // Chooser and host both refer to the local window, so they are cleared before it goes out of
    // scope.
    steward::SetFileChooser(nullptr);
    steward::SetReportHost(nullptr);
    return code;
}
