// Automation objects served to other programs over the session bus. Every
// object has its own path under /org/lumenwrite/Automation and answers one
// interface, org.lumenwrite.Automation.Dispatch:
//
//   GetIDsOfNames(s name) -> i id
//   Invoke(i id, q flags, av args) -> (q type, v value)
//   InvokeByName(s name, q flags, av args) -> (q type, v value)
//   Enumerate() -> av                       the items of a collection
//   Release()                               drops one reference the server
//                                           handed out with a result
//
// A collection's enumerator (what its member _NewEnum, id -4, answers, as
// an Unknown value) has its own path and also answers
// org.lumenwrite.Automation.Enumerator:
//
//   Next(u count) -> (i status, av items)   status 0: all given, 1: ended first
//   Skip(u count) -> i status               the same statuses
//   Reset() -> i status
//   Clone() -> o                            a new enumerator at the same place
//
// flags are CallFlags. Argument values by bus type: n short, i long, y
// byte, d double, s text, b boolean, o an object of this server ("/" for
// null). Results carry their value type and the value; an object is its
// path, Empty an int32 0. Every failure is a bus error named
// org.lumenwrite.Automation.Error.<Name> whose message begins with the
// result code in hexadecimal; a malformed call never reaches an object.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>

#include <map>
#include <memory>
#include <string>

#include "platform/automation/Dispatch.h"

namespace lwp::automation {

class AutomationBus : public QDBusVirtualObject {
public:
    static constexpr const char* kInterface = "org.lumenwrite.Automation.Dispatch";
    static constexpr const char* kEnumeratorInterface = "org.lumenwrite.Automation.Enumerator";
    static constexpr const char* kRoot = "/org/lumenwrite/Automation";

    explicit AutomationBus(QDBusConnection connection);
    ~AutomationBus() override;

    // Serves the objects below kRoot; false when the bus refuses.
    bool Start();
    // A top-level object at kRoot + "/" + name (held until Withdraw).
    void Publish(const std::string& name, std::shared_ptr<DispatchObject> object);
    void Withdraw(const std::string& name);
    // The path of an object handed out, registering it (one reference).
    std::string PathOf(const std::shared_ptr<DispatchObject>& object);
    // Objects handed out and not yet released.
    std::size_t HandedOutCount() const { return handedOut_.size(); }

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // The bus error name of a result code.
    static QString ErrorName(HResult result);

private:
    struct Held {
        std::shared_ptr<DispatchObject> object;
        int references = 0;
    };
    std::shared_ptr<DispatchObject> Find(const std::string& path) const;
    bool ToVariant(const QVariant& in, Variant& out) const;
    QList<QVariant> Reply(const Variant& value);
    bool HandleEnumerator(const QDBusMessage& message, const QDBusConnection& connection, DispatchObject& object);

    QDBusConnection connection_;
    bool registered_ = false;
    std::map<std::string, std::shared_ptr<DispatchObject>> published_;
    std::map<std::string, Held> handedOut_;
    std::map<const DispatchObject*, std::string> pathOfObject_;
    std::uint64_t nextId_ = 1;
};

}  // namespace lwp::automation
