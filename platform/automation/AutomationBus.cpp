/*
 * Answers bus calls for automation objects through one virtual object that covers the whole path
 * tree. handleMessage finds the object by its path, turns the arguments into Variants, calls it,
 * and sends back the converted result or an error; enumerator calls branch off to
 * HandleEnumerator. An object in a result gets its path from PathOf, and the client can then call
 * that path or pass it as an argument. Three maps carry the state: published objects, objects
 * handed out with their counts, and the path recorded for an object's address. Calls arrive only
 * once Start has succeeded.
 */
#include "platform/automation/AutomationBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace lwp::automation {

namespace {

const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
const char* kUnknownObject = "org.freedesktop.DBus.Error.UnknownObject";
const char* kUnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";

// Both sides hold UTF-16 units and the copy goes by length, so surrogate pairs and embedded zeros
// come through unchanged.
std::u16string Wide(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size()); }

// The arguments of an av argument, whichever form the bus library gave.
bool ArgumentList(const QVariant& in, QList<QVariant>& out)
{
    // The form not yet unpacked: the signature is checked first, then each element is read as a
    // variant and its inner value kept.
    if (in.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument arg = in.value<QDBusArgument>();
        if (arg.currentSignature() != QLatin1String("av")) return false;
        arg.beginArray();
        while (!arg.atEnd()) {
            QDBusVariant v;
            arg >> v;
            out.append(v.variant());
        }
        arg.endArray();
        return true;
    }
    // The form already unpacked: an element may still be wrapped in a bus variant, and one layer
    // is then taken off so that both forms give the same list.
    if (in.metaType() == QMetaType::fromType<QVariantList>()) {
        for (const QVariant& v : in.toList())
            out.append(v.metaType() == QMetaType::fromType<QDBusVariant>() ? v.value<QDBusVariant>().variant() : v);
        return true;
    }
    return false;
}

// A failure as the bus error of its result code, the code first in the message.
QDBusMessage ErrorReply(const QDBusMessage& message, HResult result, const QString& what)
{
    // Padded to eight digits, so that codes have one width in the message: 1 would read
    // 0x00000001.
    return message.createErrorReply(AutomationBus::ErrorName(result),
                                    QStringLiteral("0x%1: %2").arg(static_cast<std::uint32_t>(result), 8, 16, QLatin1Char('0')).arg(what));
}

}  // namespace

AutomationBus::AutomationBus(QDBusConnection connection) : connection_(std::move(connection)) {}

AutomationBus::~AutomationBus()
{
    // Start registered the handler for all paths below the root, so the whole tree is taken off
    // again; the connection must not keep a pointer to a destroyed handler.
    if (registered_) connection_.unregisterObject(QString::fromLatin1(kRoot), QDBusConnection::UnregisterTree);
}

bool AutomationBus::Start()
{
    // A second call after success registers nothing again; after a refusal it makes another
    // attempt.
    if (!registered_) registered_ = connection_.registerVirtualObject(QString::fromLatin1(kRoot), this, QDBusConnection::SubPath);
    return registered_;
}

void AutomationBus::Publish(const std::string& name, std::shared_ptr<DispatchObject> object)
{
    const std::string path = std::string(kRoot) + "/" + name;
    // Recorded before the move below, which leaves object empty.
    pathOfObject_[object.get()] = path;
    published_[path] = std::move(object);
}

void AutomationBus::Withdraw(const std::string& name)
{
    const auto it = published_.find(std::string(kRoot) + "/" + name);
    if (it == published_.end()) return;
    // The map is keyed by address, so its entry goes while the object is still held; left behind,
    // it could match a later object at the same address.
    pathOfObject_.erase(it->second.get());
    published_.erase(it);
}

std::string AutomationBus::PathOf(const std::shared_ptr<DispatchObject>& object)
{
    // The same spelling of null that ToVariant accepts.
    if (!object) return "/";
    auto known = pathOfObject_.find(object.get());
    std::string path;
    // A known object keeps its path, so a client can tell that two results are the same object. A
    // published one is not counted, since Publish already holds it.
    if (known != pathOfObject_.end()) {
        path = known->second;
        if (published_.count(path)) return path;
    } else {
        // The counter only goes up, so the number of a released object is not dealt out again to
        // another one.
        path = std::string(kRoot) + "/o" + std::to_string(nextId_++);
        pathOfObject_[object.get()] = path;
    }
    // The first use creates the entry with zero references. An object returned twice stands at 2
    // and needs two Release calls before the server lets go of it.
    Held& held = handedOut_[path];
    held.object = object;
    ++held.references;
    return path;
}

std::shared_ptr<DispatchObject> AutomationBus::Find(const std::string& path) const
{
    if (auto it = published_.find(path); it != published_.end()) return it->second;
    if (auto it = handedOut_.find(path); it != handedOut_.end()) return it->second.object;
    return nullptr;
}

// Matches the exact metatype and converts nothing between types: one not listed here, such as an
// unsigned 32-bit integer, gives false, and handleMessage answers with a type mismatch.
bool AutomationBus::ToVariant(const QVariant& in, Variant& out) const
{
    const QMetaType t = in.metaType();
    if (t == QMetaType::fromType<short>()) out = Variant::I2(in.value<short>());
    else if (t == QMetaType::fromType<int>()) out = Variant::I4(in.toInt());
    else if (t == QMetaType::fromType<uchar>()) {
        out = Variant{};
        out.type = VarType::UI1;
        out.integer = in.value<uchar>();
    } else if (t == QMetaType::fromType<double>()) out = Variant::R8(in.toDouble());
    else if (t == QMetaType::fromType<bool>()) out = Variant::Bool(in.toBool());
    else if (t == QMetaType::fromType<QString>()) out = Variant::Bstr(Wide(in.toString()));
    else if (t == QMetaType::fromType<QDBusObjectPath>()) {
        const std::string path = in.value<QDBusObjectPath>().path().toStdString();
        auto object = Find(path);
        // Find answers null both for "/" and for a path that names no object, so the path itself
        // must decide: the first is a null object, the second is refused.
        if (!object && path != "/") return false;
        out = Variant::Dispatch(std::move(object));
    } else {
        return false;
    }
    return true;
}

// Gives two entries, the type and the value wrapped as a variant; Enumerate and Next use only the
// second. An object value goes through PathOf and may gain a reference, so call this once for each
// value actually sent.
QList<QVariant> AutomationBus::Reply(const Variant& value)
{
    QVariant v;
    switch (value.type) {
    case VarType::I2: v = QVariant::fromValue(static_cast<short>(value.integer)); break;
    case VarType::I4:
    case VarType::Error: v = QVariant::fromValue(static_cast<int>(value.integer)); break;
    case VarType::UI1: v = QVariant::fromValue(static_cast<uchar>(value.integer)); break;
    // Sent as the stored 64-bit integer, without scaling.
    case VarType::Currency: v = QVariant::fromValue(static_cast<qlonglong>(value.integer)); break;
    case VarType::R4:
    case VarType::R8:
    case VarType::Date: v = QVariant::fromValue(value.real); break;
    case VarType::Bool: v = QVariant::fromValue(value.integer != 0); break;
    case VarType::Bstr: v = QVariant::fromValue(QString::fromUtf16(value.text.data(), static_cast<qsizetype>(value.text.size()))); break;
    case VarType::Dispatch:
    case VarType::Unknown: v = QVariant::fromValue(QDBusObjectPath(QString::fromStdString(PathOf(value.object)))); break;
    // The type sent beside it still tells which kind of value this zero stands for.
    default: v = QVariant::fromValue(0); break;
    }
    return {QVariant::fromValue(static_cast<ushort>(value.type)), QVariant::fromValue(QDBusVariant(v))};
}

QString AutomationBus::ErrorName(HResult result)
{
    // Stays for result codes without a name of their own; the number in the message still tells
    // them apart.
    const char* name = "Failed";
    switch (result) {
    case hr::kMemberNotFound: name = "MemberNotFound"; break;
    case hr::kUnknownName: name = "UnknownName"; break;
    case hr::kTypeMismatch: name = "TypeMismatch"; break;
    case hr::kOverflow: name = "Overflow"; break;
    case hr::kBadParamCount: name = "BadParamCount"; break;
    case hr::kParamNotOptional: name = "ParamNotOptional"; break;
    case hr::kReadOnlyProperty: name = "ReadOnlyProperty"; break;
    case hr::kBadIndex: name = "BadIndex"; break;
    case hr::kInvalidArg: name = "InvalidArg"; break;
    case hr::kException: name = "Exception"; break;
    case hr::kObjectNotConnected: name = "ObjectNotConnected"; break;
    case hr::kNoInterface: name = "NoInterface"; break;
    default: break;
    }
    return QStringLiteral("org.lumenwrite.Automation.Error.") + QLatin1String(name);
}

bool AutomationBus::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    auto reply = [&](const QDBusMessage& r) {
        connection.send(r);
        return true;
    };
    auto fail = [&](HResult r, const QString& what) { return reply(ErrorReply(message, r, what)); };
    const QString interface = message.interface();
    // A call may leave out its interface, so an empty one is accepted. False leaves the call to
    // the bus library as not handled here.
    if (!interface.isEmpty() && interface != QLatin1String(kInterface) && interface != QLatin1String(kEnumeratorInterface)) return false;
    const std::string path = message.path().toStdString();
    // Held for the whole call, so that a Release which drops the last counted reference does not
    // destroy the object while it is in use.
    const std::shared_ptr<DispatchObject> object = Find(path);
    if (!object)
        return reply(message.createErrorReply(QString::fromLatin1(kUnknownObject),
                                              QStringLiteral("no automation object at %1").arg(message.path())));
    const QString member = message.member();
    const QString signature = message.signature();
    const QList<QVariant> args = message.arguments();
    // Without an interface these four names mean the enumerator, so on an object of another kind
    // they end in the no-interface error.
    if (interface == QLatin1String(kEnumeratorInterface) ||
        (interface.isEmpty() && QStringList{"Next", "Skip", "Reset", "Clone"}.contains(member)))
        return HandleEnumerator(message, connection, *object);

    if (member == QLatin1String("GetIDsOfNames")) {
        // The signature guarantees that args[0] exists, so it must be checked before the list is
        // indexed.
        if (signature != QLatin1String("s")) return reply(message.createErrorReply(kInvalidArgs, "expected (s)"));
        const int id = object->Table().IdOfName(args[0].toString().toStdString());
        if (id == -1) return fail(hr::kUnknownName, args[0].toString());
        return reply(message.createReply(QVariant::fromValue(id)));
    }
    if (member == QLatin1String("Invoke") || member == QLatin1String("InvokeByName")) {
        const bool byName = member == QLatin1String("InvokeByName");
        QList<QVariant> values;
        // ArgumentList runs only when the signature fits, so args[2] exists by then.
        if (signature != QLatin1String(byName ? "sqav" : "iqav") || !ArgumentList(args[2], values))
            return reply(message.createErrorReply(kInvalidArgs, byName ? "expected (s, q, av)" : "expected (i, q, av)"));
        // Only a lookup by name takes -1 as unknown; a number sent by the client goes to the
        // object as it is.
        int id = byName ? object->Table().IdOfName(args[0].toString().toStdString()) : args[0].toInt();
        if (byName && id == -1) return fail(hr::kUnknownName, args[0].toString());
        std::vector<Variant> in(values.size());
        // All arguments are converted before Invoke, so one bad value keeps the call from reaching
        // the object. The message counts from 1: values[0] is argument 1.
        for (qsizetype i = 0; i < values.size(); ++i)
            if (!ToVariant(values[i], in[i]))
                return fail(hr::kTypeMismatch, QStringLiteral("argument %1 has no automation type").arg(i + 1));
        Variant result;
        const HResult r = object->Invoke(id, args[1].value<ushort>(), in, result);
        if (r != hr::kOk) return fail(r, QStringLiteral("member %1").arg(id));
        return reply(message.createReply(Reply(result)));
    }
    if (member == QLatin1String("Enumerate")) {
        std::vector<Variant> items;
        if (!object->Enumerate(items)) return fail(hr::kMemberNotFound, QStringLiteral("not a collection"));
        QVariantList list;
        // Only the value is sent, without its type. An object among the items that is not
        // published gains a reference, which the client must release.
        for (const Variant& item : items) list.append(Reply(item)[1]);
        return reply(message.createReply(QVariant::fromValue(list)));
    }
    if (member == QLatin1String("Release")) {
        // With two references the first call leaves 1 and the object stays; the second reaches 0
        // and drops it. A path with no entry, such as that of an object that is only published,
        // still gets an ordinary empty reply.
        auto it = handedOut_.find(path);
        if (it != handedOut_.end() && --it->second.references <= 0) {
            // Must come first: the address is read through the entry that the next line erases.
            pathOfObject_.erase(it->second.object.get());
            handedOut_.erase(it);
        }
        return reply(message.createReply());
    }
    return reply(message.createErrorReply(QString::fromLatin1(kUnknownMethod), member));
}

// The object comes as a plain reference, kept alive by the caller. The cast, not the path or
// interface, decides whether it is an enumerator, since clients can name that interface on the
// path of another object.
bool AutomationBus::HandleEnumerator(const QDBusMessage& message, const QDBusConnection& connection, DispatchObject& object)
{
    auto reply = [&](const QDBusMessage& r) {
        connection.send(r);
        return true;
    };
    auto* enumerator = dynamic_cast<Enumerator*>(&object);
    if (!enumerator) return reply(ErrorReply(message, hr::kNoInterface, QStringLiteral("not an enumerator")));
    const QString member = message.member();
    const QString signature = message.signature();
    const bool counted = member == QLatin1String("Next") || member == QLatin1String("Skip");
    // Checked before arguments()[0] is read: one count for Next and Skip, nothing for other
    // members.
    if (signature != QLatin1String(counted ? "u" : ""))
        return reply(message.createErrorReply(kInvalidArgs, counted ? "expected (u)" : "expected ()"));
    if (member == QLatin1String("Next")) {
        std::vector<Variant> items;
        // The status travels in the reply and not as a bus error, because running out of items
        // early is an ordinary answer.
        const HResult status = enumerator->Next(message.arguments()[0].toUInt(), items);
        QVariantList list;
        for (const Variant& item : items) list.append(Reply(item)[1]);
        return reply(message.createReply({QVariant::fromValue(static_cast<int>(status)), QVariant::fromValue(list)}));
    }
    if (member == QLatin1String("Skip"))
        return reply(message.createReply(QVariant::fromValue(static_cast<int>(enumerator->Skip(message.arguments()[0].toUInt())))));
    if (member == QLatin1String("Reset")) return reply(message.createReply(QVariant::fromValue(static_cast<int>(enumerator->Reset()))));
    // The clone is handed out through PathOf, so the client owes it a Release of its own.
    if (member == QLatin1String("Clone"))
        return reply(message.createReply(QVariant::fromValue(QDBusObjectPath(QString::fromStdString(PathOf(enumerator->Clone()))))));
    return reply(message.createErrorReply(QString::fromLatin1(kUnknownMethod), member));
}

// The same text goes out for each path, whether or not the object there is an enumerator. A change
// to members or signatures in handleMessage or HandleEnumerator has to be repeated here, as
// nothing ties them together.
QString AutomationBus::introspect(const QString&) const
{
    return QStringLiteral(
        "<interface name=\"org.lumenwrite.Automation.Dispatch\">"
        "<method name=\"GetIDsOfNames\"><arg direction=\"in\" type=\"s\"/><arg direction=\"out\" type=\"i\"/></method>"
        "<method name=\"Invoke\"><arg direction=\"in\" type=\"i\"/><arg direction=\"in\" type=\"q\"/>"
        "<arg direction=\"in\" type=\"av\"/><arg direction=\"out\" type=\"q\"/><arg direction=\"out\" type=\"v\"/></method>"
        "<method name=\"InvokeByName\"><arg direction=\"in\" type=\"s\"/><arg direction=\"in\" type=\"q\"/>"
        "<arg direction=\"in\" type=\"av\"/><arg direction=\"out\" type=\"q\"/><arg direction=\"out\" type=\"v\"/></method>"
        "<method name=\"Enumerate\"><arg direction=\"out\" type=\"av\"/></method>"
        "<method name=\"Release\"/>"
        "</interface>"
        "<interface name=\"org.lumenwrite.Automation.Enumerator\">"
        "<method name=\"Next\"><arg direction=\"in\" type=\"u\"/><arg direction=\"out\" type=\"i\"/>"
        "<arg direction=\"out\" type=\"av\"/></method>"
        "<method name=\"Skip\"><arg direction=\"in\" type=\"u\"/><arg direction=\"out\" type=\"i\"/></method>"
        "<method name=\"Reset\"><arg direction=\"out\" type=\"i\"/></method>"
        "<method name=\"Clone\"><arg direction=\"out\" type=\"o\"/></method>"
        "</interface>");
}

}  // namespace lwp::automation
