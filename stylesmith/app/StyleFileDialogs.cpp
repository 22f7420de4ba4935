/*
 * Lets the user choose a style to open, or the file, description and type to save one under. The
 * open dialog works on the shared result of a folder scan: the type list filters the style list,
 * and each style entry carries its index in the scan, which leads back to the file on OK. The save
 * dialog works on plain fields that are set before DoModal and read after it, copied to the
 * controls and back by a pair of methods. Both get paths through RunFilePrompt, which an installed
 * prompt can take over.
 */
#include "StyleFileDialogs.h"

#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "AsciiText.h"
#include "PropertySheet.h"
#include "StyleBase.h"
#include "StyleFile.h"
#include "StyleItems.h"
#include "StyleSettings.h"

namespace {

constexpr int kHelpOpen = 269;
constexpr int kHelpSaveAs = 68;

// Each byte becomes one character, and the conversion stops at the first zero byte because it goes
// through c_str. Text goes the other way; characters outside Latin-1 do not survive it.
QString Latin1(const std::string& text) { return QString::fromLatin1(text.c_str()); }
std::string Text(const QString& text) { return text.toLatin1().toStdString(); }

// A static inside the function is built on first use, so a prompt can be installed at any point of
// the program's start. The reference lets SetFilePrompt assign to it.
FilePrompt& Prompt()
{
    static FilePrompt prompt;
    return prompt;
}

// The path goes in as the starting place and comes out as the choice. With Qt's dialogs a cancel
// gives an empty string, and the path is then left as it was.
bool RunFilePrompt(QWidget* parent, bool folder, const std::string& title, std::string& path)
{
    // An installed prompt replaces Qt's dialogs entirely, and its result is returned unchanged.
    if (Prompt()) return Prompt()(folder, title, path);
    QString chosen;
    if (folder) {
        chosen = QFileDialog::getExistingDirectory(parent, Latin1(title), Latin1(path),
                                                   QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    } else {
        // Only a name is chosen here and nothing is written, so the dialog does not ask about
        // overwriting an existing file.
        chosen = QFileDialog::getSaveFileName(parent, Latin1(title), Latin1(path), "Style Editor Files (*.sty)", nullptr,
                                              QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    }
    if (chosen.isEmpty()) return false;
    path = chosen.toStdString();
    return true;
}

// The entry whose text equals the text, case ignored; -1 when none does.
int FindExact(const QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().compare(text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Tells only that something of that name exists, not that it is a folder or can be written to.
bool PathExists(const std::string& path) { return !path.empty() && ::access(path.c_str(), F_OK) == 0; }

std::string Trimmed(const std::string& text) { return asciitext::Trimmed(text); }

// Null when no style is current, when it has no such item or when the item is of another type, so
// each caller tests the result.
CStyleInfo* StyleInfo()
{
    StyleItemSet* style = GetCurrentStyle();
    return style ? dynamic_cast<CStyleInfo*>(style->FindItem("StyleInfo")) : nullptr;
}

}  // namespace

// An empty prompt brings Qt's own dialogs back, since RunFilePrompt tests it before the call.
void SetFilePrompt(FilePrompt prompt) { Prompt() = std::move(prompt); }

// ---- Open ---------------------------------------------------------------------------------

OpenStyleDlg::OpenStyleDlg(bool atStartup, QWidget* parent) : QDialog(parent), atStartup_(atStartup)
{
    // The constructor only builds and connects the widgets; the lists stay empty until
    // OnInitDialog fills them.
    setWindowTitle("Open Style Editor Style");
    auto* grid = new QGridLayout(this);
    auto* typeLabel = new QLabel("Style &type:", this);
    types = new QListWidget(this);
    types->setObjectName("types");
    typeLabel->setBuddy(types);
    auto* styleLabel = new QLabel("&Styles:", this);
    styles = new QListWidget(this);
    styles->setObjectName("styles");
    styleLabel->setBuddy(styles);
    grid->addWidget(typeLabel, 0, 0);
    grid->addWidget(types, 1, 0);
    grid->addWidget(styleLabel, 0, 1);
    grid->addWidget(styles, 1, 1);
    grid->setColumnStretch(1, 2);
    auto* form = new QFormLayout;
    fileName = new QLineEdit(this);
    fileName->setObjectName("fileName");
    path = new QLineEdit(this);
    path->setObjectName("path");
    // Both fields only show what the lists and Browse chose: drawn on the
    // dialog's own background so they do not look like fields to type into.
    for (QLineEdit* shown : {fileName, path}) {
        shown->setReadOnly(true);
        QPalette palette = shown->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        shown->setPalette(palette);
    }
    fileName->setToolTip("The file of the style chosen in the list");
    path->setToolTip("The styles folder; Browse... chooses another");
    form->addRow("&File name:", fileName);
    form->addRow("&Path:  ", path);
    grid->addLayout(form, 2, 0, 1, 2);
    auto* buttons = new QDialogButtonBox(this);
    okButton = buttons->addButton(QDialogButtonBox::Ok);
    cancelButton = buttons->addButton("E&xit", QDialogButtonBox::RejectRole);
    browseButton = buttons->addButton("&Browse...", QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Help)->setText("&Help");
    grid->addWidget(buttons, 3, 0, 1, 2);
    QObject::connect(okButton, &QPushButton::clicked, this, [this] { OnOK(); });
    QObject::connect(cancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });
    QObject::connect(browseButton, &QPushButton::clicked, this, [this] { OnBrowse(); });
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowSheetHelp(kHelpOpen); });
    // The signal comes for changes made in code as well as by the user, so the methods that fill
    // or preselect the lists block it while they work.
    QObject::connect(types, &QListWidget::currentRowChanged, this, [this] { OnTypeChanged(); });
    // A click makes the entry current before it selects it, so the file name
    // follows the selection as well as the current row.
    QObject::connect(styles, &QListWidget::currentRowChanged, this, [this] { OnStyleChanged(); });
    QObject::connect(styles, &QListWidget::itemSelectionChanged, this, [this] { OnStyleChanged(); });
    // A double click must not get past a disabled OK button.
    QObject::connect(styles, &QListWidget::itemDoubleClicked, this, [this] {
        if (okButton->isEnabled()) OnOK();
    });
    resize(560, 360);
}

void OpenStyleDlg::FillTypes()
{
    // Clearing and refilling can move the current row, which would run OnTypeChanged and rebuild
    // the style list from a half-filled type list.
    QSignalBlocker block(types);
    types->clear();
    for (int i = 0; i < GetDocumentTypeCount(); ++i) types->addItem(Latin1(GetDocumentType(i)));
}

void OpenStyleDlg::FillStyles(const QString& type)
{
    QSignalBlocker block(styles);
    styles->clear();
    for (int i = 0; i < GetStyleCount(); ++i) {
        if (Latin1(GetStyleDocumentType(i)) != type) continue;
        auto* item = new QListWidgetItem(Latin1(GetStyleDescription(i)), styles);
        // The row is not the style's index once other types are skipped. With styles 0, 1 and 2 of
        // types A, B and A, the list for A has rows 0 and 1 carrying 0 and 2. These indexes hold
        // only until the next scan, so the list has to be refilled after each one.
        item->setData(Qt::UserRole, i);
    }
}

// Selects a style entry (none: -1), shows its file name and enables OK
// only while a style is selected.
void OpenStyleDlg::SelectStyle(int row)
{
    {
        // Both list signals lead to OnStyleChanged. Blocking them and calling it once below gives
        // one update, and gives it even when the row does not change.
        QSignalBlocker block(styles);
        styles->setCurrentRow(row);
        if (row < 0) styles->clearSelection();
    }
    OnStyleChanged();
}

// The scan has to come before FillTypes, because both lists are filled from its results. The
// folder is noted first so that OnCancel can restore it after a Browse.
void OpenStyleDlg::OnInitDialog()
{
    cancelButton->setText(atStartup_ ? "E&xit" : "Cancel");
    startFolder_ = GetMacrosFolder();
    path->setText(Latin1(startFolder_));
    ScanStyleFiles();
    FillTypes();
    std::string type = ReadSetting("LastStyle", "Type", "None");
    // The type falls back in steps: the remembered one, then this default, then the first in the
    // list. With an empty list the row stays -1 and the style list is filled for no type.
    if (type == "None" || type.empty()) type = "Other Articles";
    int row = FindExact(types, Latin1(type));
    if (row < 0 && types->count() > 0) row = 0;
    {
        // Blocked so that OnTypeChanged does not select the type's first style; the remembered
        // style is looked up below instead.
        QSignalBlocker block(types);
        types->setCurrentRow(row);
    }
    FillStyles(row >= 0 ? types->item(row)->text() : QString());
    std::string style = ReadSetting("LastStyle", "Style", "None");
    if (style == "None" || style.empty()) style = "Style Editor Article";
    int styleRow = FindExact(styles, Latin1(style));
    // As for the type, the first entry stands in for a style that is not found. With no entries
    // the row stays -1, and SelectStyle then leaves OK disabled.
    if (styleRow < 0 && styles->count() > 0) styleRow = 0;
    SelectStyle(styleRow);
}

int OpenStyleDlg::DoModal()
{
    OnInitDialog();
    return RunModal(*this);
}

// A new type always starts on its first style, so OK stays usable whenever the type has one.
void OpenStyleDlg::OnTypeChanged()
{
    QListWidgetItem* type = types->currentItem();
    FillStyles(type ? type->text() : QString());
    SelectStyle(styles->count() > 0 ? 0 : -1);
}

// Works from the state of the list alone, so running it twice for one click does no harm. A
// current entry that is not selected counts as no choice.
void OpenStyleDlg::OnStyleChanged()
{
    QListWidgetItem* item = styles->currentItem();
    const bool chosen = item && item->isSelected();
    fileName->setText(chosen ? Latin1(GetStyleFileName(item->data(Qt::UserRole).toInt())) : QString());
    okButton->setEnabled(chosen);
}

void OpenStyleDlg::OnBrowse()
{
    std::string folder = Text(path->text());
    if (!RunFilePrompt(this, true, "Choose directory", folder)) return;
    path->setText(Latin1(folder));
    // The shared folder changes at once, before any OK, because the scan below has to read the new
    // one.
    SetMacrosFolder(folder);
    ScanStyleFiles();
    if (GetDocumentTypeCount() == 0) {
        {
            // With the signals blocked OnStyleChanged does not run, so the file name and the OK
            // button are reset by hand below.
            QSignalBlocker blockTypes(types);
            QSignalBlocker blockStyles(styles);
            types->clear();
            styles->clear();
        }
        fileName->clear();
        okButton->setEnabled(false);
        return;
    }
    FillTypes();
    {
        QSignalBlocker block(types);
        types->setCurrentRow(0);
    }
    // The scan found at least one type, so entry 0 exists.
    FillStyles(types->item(0)->text());
    SelectStyle(styles->count() > 0 ? 0 : -1);
}

void OpenStyleDlg::OnOK()
{
    QListWidgetItem* item = styles->currentItem();
    // OK and a double click both end here, and style_ may only be taken from an entry that is
    // really selected.
    if (!item || !item->isSelected()) return;
    SetMacrosFolder(Text(path->text()));
    style_ = item->data(Qt::UserRole).toInt();
    const std::string type = types->currentItem() ? Text(types->currentItem()->text()) : std::string();
    // Written on OK only, so a cancelled dialog leaves the remembered choice alone. OnInitDialog
    // looks up the same type and description the next time.
    WriteSetting("LastStyle", "Type", type.c_str());
    WriteSetting("LastStyle", "Style", GetStyleDescription(style_).c_str());
    WriteSetting("Paths", "Macros", GetMacrosFolder().c_str());
    // Set before accept, which ends the modal loop, so the path is ready when DoModal returns.
    stylePath_ = JoinPath(GetMacrosFolder(), GetStyleFileName(style_));
    accept();
}

void OpenStyleDlg::OnCancel()
{
    // Undoes a Browse.
    SetMacrosFolder(startFolder_);
    reject();
}

// ---- Save as --------------------------------------------------------------------------------

CSavAsDlg::CSavAsDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("File Save As");
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* fileRow = new QHBoxLayout;
    fileNameEdit = new QLineEdit(this);
    fileNameEdit->setObjectName("fileName");
    browseButton = new QPushButton("&Browse...", this);
    // Buttons in a dialog are auto-default unless told otherwise; without this, Enter could open
    // Browse instead of pressing OK.
    browseButton->setAutoDefault(false);
    fileRow->addWidget(fileNameEdit, 1);
    fileRow->addWidget(browseButton);
    auto* fileLabel = new QLabel("&File name:", this);
    fileLabel->setBuddy(fileNameEdit);
    form->addRow(fileLabel, fileRow);
    descriptionEdit = new QLineEdit(this);
    descriptionEdit->setObjectName("description");
    auto* descriptionLabel = new QLabel("&Description:", this);
    descriptionLabel->setBuddy(descriptionEdit);
    form->addRow(descriptionLabel, descriptionEdit);
    typeCombo = new QComboBox(this);
    typeCombo->setObjectName("type");
    typeCombo->setEditable(true);
    // A new type may be typed, but Enter does not add it to the list of known types.
    typeCombo->setInsertPolicy(QComboBox::NoInsert);
    auto* typeLabel = new QLabel("Style &type:", this);
    typeLabel->setBuddy(typeCombo);
    form->addRow(typeLabel, typeCombo);
    column->addLayout(form);
    writeCstBox = new QCheckBox("Write &CST file", this);
    writeShellBox = new QCheckBox("Write &shell file", this);
    column->addWidget(writeCstBox);
    column->addWidget(writeShellBox);
    auto* shellRow = new QHBoxLayout;
    shellsFolder = new QLabel(this);
    shellsFolder->setObjectName("shellsFolder");
    shellEdit = new QLineEdit(this);
    shellEdit->setObjectName("shellFile");
    shellRow->addWidget(shellsFolder);
    shellRow->addWidget(shellEdit, 1);
    column->addLayout(shellRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    okButton = buttons->button(QDialogButtonBox::Ok);
    column->addWidget(buttons);
    // When OnOK refuses the input the dialog stays open for a correction.
    QObject::connect(okButton, &QPushButton::clicked, this, [this] {
        if (OnOK()) accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowSheetHelp(kHelpSaveAs); });
    QObject::connect(browseButton, &QPushButton::clicked, this, [this] { OnBrowse(); });
    // The clicked signal comes from the user only; when the box is set in code, ShowMembers
    // adjusts the shell field itself.
    QObject::connect(writeShellBox, &QCheckBox::clicked, this, [this] { shellEdit->setEnabled(writeShellBox->isChecked()); });
    QObject::connect(shellEdit, &QLineEdit::textChanged, this, [this] { okButton->setEnabled(!shellEdit->text().isEmpty()); });
    resize(520, 240);
}

// The counterpart of ShowMembers: a control added to the dialog has to go into both, or a round
// trip through the fields loses what the user entered.
void CSavAsDlg::TakeControls()
{
    fileName = Text(fileNameEdit->text());
    description = Text(descriptionEdit->text());
    type = Text(typeCombo->currentText());
    writeCst = writeCstBox->isChecked();
    writeShell = writeShellBox->isChecked();
    shellFile = Text(shellEdit->text());
}

void CSavAsDlg::ShowMembers()
{
    fileNameEdit->setText(Latin1(fileName));
    descriptionEdit->setText(Latin1(description));
    typeCombo->setEditText(Latin1(type));
    writeCstBox->setChecked(writeCst);
    writeShellBox->setChecked(writeShell);
    shellEdit->setText(Latin1(shellFile));
    shellEdit->setEnabled(writeShell);
}

void CSavAsDlg::OnInitDialog()
{
    typeCombo->clear();
    QStringList known;
    for (int i = 0; i < GetDocumentTypeCount(); ++i) known << Latin1(GetDocumentType(i));
    known.sort(Qt::CaseInsensitive);
    typeCombo->addItems(known);
    browseOk = true;
    // Completes a shortened type to the first known one that begins with it, case ignored: "art"
    // becomes "Articles" if that is the first match. Thanks to the sorting an exact name comes
    // before longer ones, so "Book" is met before "Book Review". An empty type takes the first
    // entry, and one that matches nothing is kept as given.
    for (int i = 0; i < typeCombo->count(); ++i) {
        if (typeCombo->itemText(i).startsWith(Latin1(type), Qt::CaseInsensitive)) {
            type = Text(typeCombo->itemText(i));
            break;
        }
    }
    // A style without its style info writes neither file unless asked.
    if (CStyleInfo* info = StyleInfo()) {
        writeCst = info->SaveCST.Value();
        writeShell = info->SaveSHL.Value();
    }
    // Kept for OnOK, which compares the final description and file name with these.
    origDescription_ = description;
    origFileName_ = fileName;
    shellsFolder->setText(Latin1(GetShellsFolder()));
    ShowMembers();
    // Only a change of the shell name governs OK: an empty name at the
    // start stands for the style's own.
    okButton->setEnabled(true);
}

// The file name, description and type have to be set before this call, as OnInitDialog shows and
// remembers them.
int CSavAsDlg::DoModal()
{
    OnInitDialog();
    return RunModal(*this);
}

void CSavAsDlg::OnBrowse()
{
    // Whatever was typed has to be taken over first, because ShowMembers below rewrites all the
    // controls from the fields.
    TakeControls();
    std::string chosen = fileName;
    // Records the latest prompt only: a cancelled Browse clears the flag and leaves the file name
    // alone, and a later successful one sets it again.
    browseOk = RunFilePrompt(this, false, saveAs ? "Save As" : "Save", chosen);
    if (browseOk) fileName = chosen;
    ShowMembers();
}

bool CSavAsDlg::OnOK()
{
    TakeControls();
    if (CStyleInfo* info = StyleInfo()) {
        info->SaveCST.SetValue(writeCst);
        info->SaveSHL.SetValue(writeShell);
    }
    description = Trimmed(description);
    fileName = Trimmed(fileName);
    shellFile = Trimmed(shellFile);
    // An empty shell name stands for the style's own file name. In either case the path is then
    // rebuilt from the name part, under the shells folder.
    if (shellFile.empty()) shellFile = fileName;
    shellFile = JoinPath(GetShellsFolder(), FileNameOf(shellFile, true) + ".shl");
    const std::string folder = FolderOf(fileName);
    const std::string tested = folder.empty() ? shellFile : folder;
    if (!PathExists(tested)) {
        ShowCatalogueWarning("Save path doesn't exist");
        return false;
    }
    // The open dialog lists styles by description, so two files with the same one would look alike
    // there. Saving article.sty as report.sty with the description unchanged is refused, while
    // saving again as article.sty passes. Case is ignored, so "ARTICLE" is no new description for
    // "Article".
    if (QString::compare(Latin1(description), Latin1(origDescription_), Qt::CaseInsensitive) == 0 &&
        QString::compare(Latin1(fileName), Latin1(origFileName_), Qt::CaseInsensitive) != 0) {
        ReportWarning("Please change the description.  Otherwise\nyou won't be able to distinguish them.");
        return false;
    }
    // Done only once the checks have passed. After a refusal the controls still hold what was
    // typed, and the next OK starts from that and not from the shell path derived above.
    ShowMembers();
    return true;
}

// The caller owns the notice and must keep the pointer for as long as the work lasts; destroying
// it takes the window off the screen.
std::unique_ptr<QWidget> ShowWaitNotice()
{
    auto notice = std::make_unique<QLabel>("Please wait ...");
    notice->setWindowTitle("Style Editor");
    notice->setAlignment(Qt::AlignCenter);
    notice->setMinimumSize(220, 60);
    // Has to come before show, because changing the flags of a visible widget hides it.
    notice->setWindowFlags(Qt::Dialog);
    notice->show();
    // Drawn before the style's reading holds the program up.
    notice->repaint();
    return notice;
}
