// The dialogs that the editing view runs: the file dialogs of its insert
// and save commands and the forms of its object and tool dialogs. A test
// (or a script) may answer them instead of a person: the hooks, when set,
// are asked in place of the dialogs.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "EditorServices.h"
#include "FieldDialog.h"
#include "NoticeDialog.h"

class IniDbase;
class QDialog;
class QPrinter;
class QWidget;

struct FileDialogChoice {
    bool save = false;
    unsigned title = 0;  // string id
    // Description and patterns ("*.tex", or "*.png *.jpg") of each filter.
    std::vector<std::pair<std::string, std::string>> filters;
    int filterIndex = 0;  // in: the filter offered first; out: the one chosen
    std::string folder;
    std::string defaultExtension;  // without its dot
    std::string path;  // out
};

// The fields of a form.
namespace form {
DialogField Number(const std::string& label, int value, int low = 0, int high = 0);
DialogField Text(const std::string& label, const std::string& text);
DialogField Flag(const std::string& label, bool on);
DialogField Choice(const std::string& label, std::vector<std::string> choices, int index);
}  // namespace form

// Answers a file dialog: false cancels.
using ViewFileDialogHook = std::function<bool(FileDialogChoice& choice)>;
// Answers a form by its template id: 1 OK (fields then hold the answers),
// anything else cancels.
using ViewFormHook = std::function<int(unsigned templateId, std::vector<DialogField>& fields)>;
void SetViewDialogHooks(ViewFileDialogHook files, ViewFormHook forms);

// True when a path was chosen.
bool AskViewFile(QWidget* parent, FileDialogChoice& choice);
int AskViewForm(QWidget* parent, unsigned templateId, const std::string& title, std::vector<DialogField>& fields);

// Answers a modal window the view runs (the spelling windows) with its
// result: the window is made and filled but not shown. Null shows it.
using ViewModalHook = std::function<int(QDialog& dialog)>;
void SetViewModalHook(ViewModalHook hook);
int RunViewModal(QDialog& dialog);
// Whether a notice the author may switch off shows: the user's setting
// (section, key) over the machine's, written to the user's.
NoticeSetting StoredNoticeSetting(IniDbase* settings, int section, int key);
// Shows that notice over the view's windows (the modal hook answers it
// when set); 1 when it was suppressed or ended with OK.
int ShowViewNotice(int kind, const std::string& caption, const std::string& message, IniDbase* settings, int section, int key,
                   QWidget* parent);
// Starts a dialog that stays open beside the document and deletes itself
// when it closes. With the hook set, the hook answers it in place of the
// user (it is not shown) and it is deleted after.
void RunViewFrameDialog(QDialog* dialog);

// The dialogs that hold editing views of their own are made above this
// library: the application installs the opener (Services().viewDialogs), which answers whether it
// opened a dialog for the command. Without one the commands are disabled.
// request: the request that asks for the dialog (editing an object), or
// null for the menu command (inserting one).
class EngineRequest;
class LumenwriteView;
bool HasViewDialogOpener();
bool OpenViewDialogFor(LumenwriteView& view, unsigned command, const EngineRequest* request = nullptr);

// Answers the print dialog: the hook leaves the printer as the user would
// (a printer chosen, or the PDF output format with a file name); false
// cancels. Null shows the dialog.
using ViewPrintHook = std::function<bool(QPrinter& printer)>;
void SetViewPrintHook(ViewPrintHook hook);
bool AskViewPrinter(QWidget* parent, QPrinter& printer);
// The printer of a print without the dialog: the system's default printer
// (the hook answers in its place when set); false when there is none.
bool DefaultViewPrinter(QPrinter& printer);
