/*
 * Runs the view's dialogs, or passes the question to a hook when one is set. The setters fill
 * variables that the whole program shares, and each run or ask function looks at its hook on
 * entry, so a hook takes effect from the next call. For files, forms and printers the hook
 * replaces building the dialog; a modal window arrives already built, so its hook is handed the
 * dialog itself. Notices run through the same modal path, while dialogs that hold views go to the
 * opener in the application's services.
 */
#include "ViewDialogs.h"

#include <QDialog>
#include <QPointer>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStringList>

#include "TextConvert.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace {
// An empty function tests false and means the real dialog, so setting an empty hook brings the
// dialogs back.
ViewFileDialogHook gFiles;
ViewFormHook gForms;
ViewModalHook gModal;
ViewPrintHook gPrint;
}  // namespace

void SetViewModalHook(ViewModalHook hook) { gModal = std::move(hook); }

int RunViewModal(QDialog& dialog)
{
    if (gModal) return gModal(dialog);
    // exec() runs an event loop of its own in which the parent can be destroyed; the QPointer then
    // reads null instead of dangling.
    const QPointer<QWidget> owner(dialog.parentWidget());
    const int result = dialog.exec();
    // The keyboard goes back to the window the dialog was asked from: a
    // desktop that does not pick the next window itself leaves it with no
    // window (a dialog opened from a dialog left both without keys).
    if (owner && owner->isVisible()) owner->window()->activateWindow();
    return result;
}

void RunViewFrameDialog(QDialog* dialog)
{
    if (!dialog) return;
    if (gModal) {
        // The hook may delete the dialog itself. The guard is null by then, and deleting null does
        // nothing, so it is not freed twice.
        QPointer<QDialog> guard(dialog);
        gModal(*dialog);
        delete guard.data();
        return;
    }
    // From here the dialog owns itself and the function returns while it is still open, so it must
    // come from new and the caller must not delete it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    // Answered or cancelled, the dialog hands the keyboard back to the
    // window it was asked from: without that, a desktop that does not pick
    // the next window itself leaves no window taking keys, and Ctrl+S after
    // a computation's answer did nothing.
    const QPointer<QWidget> owner(dialog->parentWidget());
    // The dialog is the connection's context object, so the connection ends with it. The owner is
    // captured as a QPointer because it may go first.
    QObject::connect(dialog, &QDialog::finished, dialog, [owner] {
        if (!owner || !owner->isVisible()) return;
        owner->activateWindow();
        owner->setFocus(Qt::OtherFocusReason);
    });
    dialog->show();
    // The dialog just asked for takes the keyboard.
    dialog->raise();
    dialog->activateWindow();
}

NoticeSetting StoredNoticeSetting(IniDbase* settings, int section, int key)
{
    NoticeSetting shown;
    // Both lambdas keep the raw settings pointer, which must outlive the returned value. With null
    // settings the read reports false and the write does nothing.
    shown.read = [settings, section, key](int& value) {
        return settings && settings->GetInt(section, key, value, RegistryStore::kHiveUserThenMachine);
    };
    shown.write = [settings, section, key](int value) {
        if (settings) settings->WriteInt(section, key, value, RegistryStore::kHiveUser);
    };
    return shown;
}

int ShowViewNotice(int kind, const std::string& caption, const std::string& message, IniDbase* settings, int section, int key,
                   QWidget* parent)
{
    return ShowDismissableNoticeText(kind, caption, message, StoredNoticeSetting(settings, section, key), parent,
                                     [](QDialog& dialog) { return RunViewModal(dialog); });
}

bool HasViewDialogOpener() { return static_cast<bool>(Services().viewDialogs); }

bool OpenViewDialogFor(LumenwriteView& view, unsigned command, const EngineRequest* request)
{
    // False covers both cases: no opener installed, and an opener that did not take the command.
    return Services().viewDialogs && Services().viewDialogs(view, command, request);
}

void SetViewDialogHooks(ViewFileDialogHook files, ViewFormHook forms)
{
    gFiles = std::move(files);
    gForms = std::move(forms);
}

bool AskViewFile(QWidget* parent, FileDialogChoice& choice)
{
    // A hook that accepts but leaves the path empty counts as a cancel, as it does for the dialog
    // below.
    if (gFiles) return gFiles(choice) && !choice.path.empty();
    QStringList filters;
    // Qt takes the patterns from the brackets: the pair "Pictures" and "*.png *.jpg" becomes
    // "Pictures (*.png *.jpg)".
    for (const auto& [description, patterns] : choice.filters)
        filters << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(description.c_str()), QString::fromUtf8(patterns.c_str()));
    QFileDialog dialog(parent, QString::fromUtf8(GetResText(choice.title).c_str()), QString::fromUtf8(choice.folder.c_str()));
    dialog.setAcceptMode(choice.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(choice.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    // An index outside the list is passed over, and the dialog keeps its own first selection.
    if (choice.filterIndex >= 0 && choice.filterIndex < filters.size()) dialog.selectNameFilter(filters[choice.filterIndex]);
    dialog.setDefaultSuffix(QString::fromUtf8(choice.defaultExtension.c_str()));
    // The choice is written only after this test, so a cancelled dialog leaves the caller's path
    // and filter index as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    choice.path = dialog.selectedFiles().front().toStdString();
    // The index is found again by comparing texts, so of two identical filters the first is
    // reported, and -1 when none matches.
    choice.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    return !choice.path.empty();
}

int AskViewForm(QWidget* parent, unsigned templateId, const std::string& title, std::vector<DialogField>& fields)
{
    if (gForms) return gForms(templateId, fields);
    return RunFieldDialog(parent, title, fields);
}

void SetViewPrintHook(ViewPrintHook hook) { gPrint = std::move(hook); }

bool AskViewPrinter(QWidget* parent, QPrinter& printer)
{
    if (gPrint) return gPrint(printer);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool DefaultViewPrinter(QPrinter& printer)
{
    // The hook that answers the print dialog answers here too, so it cannot tell from its argument
    // which of the two was asked.
    if (gPrint) return gPrint(printer);
    const QPrinterInfo system = QPrinterInfo::defaultPrinter();
    if (system.isNull()) return false;
    printer.setPrinterName(system.printerName());
    return true;
}

namespace form {

DialogField Number(const std::string& label, int value, int low, int high)
{
    DialogField field;
    field.kind = DialogField::kNumber;
    field.label = label;
    field.number = value;
    field.low = low;
    field.high = high;
    return field;
}

DialogField Text(const std::string& label, const std::string& text)
{
    DialogField field;
    field.kind = DialogField::kText;
    field.label = label;
    field.text = text;
    return field;
}

DialogField Flag(const std::string& label, bool on)
{
    DialogField field;
    field.kind = DialogField::kFlag;
    field.label = label;
    field.number = on ? 1 : 0;
    return field;
}

// The selected entry travels as its index in number, the member that also carries a flag's 0 or 1
// and a number's value, so kind has to be read first.
DialogField Choice(const std::string& label, std::vector<std::string> choices, int index)
{
    DialogField field;
    field.kind = DialogField::kChoice;
    field.label = label;
    field.choices = std::move(choices);
    field.number = index;
    return field;
}

}  // namespace form
