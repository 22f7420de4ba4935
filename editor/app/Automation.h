// The editor's automation objects (Application, Documents, Document, Views,
// View) served to other programs over the session bus under the name
// "org.lumenwrite.Lumenwrite"; the Application is published as
// .../Automation/Application. Document and View objects are kept per
// document and view, so two reads give the same object while it lives.
#pragma once

#include <QDBusConnection>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/AutomationBus.h"

class LumenwriteApp;
class LumenwriteDoc;
class LumenwriteView;

namespace automation {

class DispDoc;
class DispView;

class AutomationServer {
public:
    static constexpr const char* kServiceName = "org.lumenwrite.Lumenwrite";

    explicit AutomationServer(LumenwriteApp& app);
    ~AutomationServer();
    // Serves the objects on the connection and takes the service name;
    // false (and nothing served) when the bus is not there or the name is
    // taken.
    bool Start(QDBusConnection connection);
    // The document goes: its Document object lets go of it.
    void DocumentClosing(LumenwriteDoc* document);

    LumenwriteApp& App() const { return app_; }
    // Whether the document / view is still one of the program's.
    bool IsOpen(const LumenwriteDoc* document) const;
    bool IsOpen(const LumenwriteView* view) const;
    // The document's Document object, made when it has none yet.
    std::shared_ptr<DispDoc> DocumentObject(LumenwriteDoc* document);
    std::shared_ptr<DispView> ViewObject(LumenwriteView* view);
    // The same objects as their clients see them: the Application object
    // (a new one) and a view's View object.
    std::shared_ptr<lwp::automation::DispatchObject> ApplicationDispatch();
    std::shared_ptr<lwp::automation::DispatchObject> ViewDispatch(LumenwriteView* view);

private:
    LumenwriteApp& app_;
    std::unique_ptr<lwp::automation::AutomationBus> bus_;
    std::map<const LumenwriteDoc*, std::weak_ptr<DispDoc>> documents_;
    std::map<const LumenwriteView*, std::weak_ptr<DispView>> views_;
};

// The process's server, set while one runs (null otherwise).
AutomationServer* Server();

// What a View command member hands its editor command: the command's kind
// and its argument (one text, a list of texts, or a plot number).
struct EncodedCommand {
    enum class Form { None, Text, List, Number };
    int kind = 0;
    Form form = Form::None;
    std::vector<std::string> texts;  // Text: one; List: the whole list
    int number = 0;
};
// The command the View member `member` makes of the call arguments `args`
// (converted to its parameter types first, as a call does); false when the
// name is no command member or the arguments do not convert.
bool EncodeViewCommand(const std::string& member, const std::vector<lwp::automation::Variant>& args, EncodedCommand& out);

}  // namespace automation
