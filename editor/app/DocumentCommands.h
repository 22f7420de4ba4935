// The document commands the application routes to the active document
// beyond opening and saving (Send Mail), and the mail sender the
// documents hand their files to.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ConfiguredExportTypes.h"

class FileTypeList;
class LumenwriteApp;

void ConnectDocumentCommands(LumenwriteApp& app);
void DisconnectDocumentCommands();

// The link history dialog's rows, newest first ("path: title"); the
// answer is the chosen row, or -1 when the dialog was cancelled. Tests
// answer it through the hook (null: the dialog is shown).
using HistoryDialogHook = std::function<int(const std::vector<std::string>& rows)>;
void SetHistoryDialogHook(HistoryDialogHook hook);


// Save and load of the settings, the document manager and the document a
// setting names, on the main frame's commands.
void ConnectToolCommands(LumenwriteApp& app);

// The file a settings command asks for (save: true for Save Settings);
// tests answer through the hook (null: the file dialog is shown). An empty
// answer cancels.
using SettingsFileHook = std::function<std::string(bool save)>;
SettingsFileHook& SettingsFileDialogHook();
