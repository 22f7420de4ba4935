#include "DocumentCommands.h"

#include <spawn.h>

#include <cstring>
#include <string>
#include <vector>

#include "AlertSink.h"
#include "AppAlerts.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "MainFrame.h"

extern char** environ;

namespace {

constexpr unsigned kCommandSendMail = 0xE10C;
constexpr unsigned kCannotStart = 5151;

// The desktop's mail composer with the file attached, started from an
// argument vector: the file name never reaches a shell.
bool ComposeMail(const TextString& path) {
    std::string program = "xdg-email";
    std::string attach = "--attach";
    std::string file = path.c_str();
    std::vector<char*> argv = {program.data(), attach.data(), file.data(), nullptr};
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (result != 0) {
        ShowAlert(AlertInfo, kCannotStart, program.c_str(), std::strerror(result));
        return false;
    }
    return true;
}

}  // namespace

void ConnectDocumentCommands(LumenwriteApp& app) {
    LumenwriteDoc::SetMailSender(ComposeMail);
    app.MainFrame()->SetCommandHandler(kCommandSendMail, [&app] { app.OnDocumentCommand(kCommandSendMail); });
}

void DisconnectDocumentCommands() { LumenwriteDoc::SetMailSender(nullptr); }
