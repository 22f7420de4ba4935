// Late-bound automation objects: each class has one ordered member table,
// and a member's dispatch id is its 1-based position in it (the collection
// enumerator answers the fixed id -4). Clients find ids by name, without
// regard to case, and call members by id with the kind of call and the
// arguments; argument values are changed to the declared parameter types
// before the member runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/ComValues.h"

namespace lwp::automation {

constexpr int kDispIdValue = 0;
constexpr int kDispIdNewEnum = -4;

// Kinds of call, as bits (a property read may come as a method call).
enum CallFlags : std::uint16_t {
    kCallMethod = 1,
    kCallGet = 2,
    kCallPut = 4,
};

class DispatchObject;

struct Member {
    enum class Kind {
        Method,
        Property,        // get and set
        ReadOnly,        // a write fails with kReadOnlyProperty
        WritesIgnored,   // a write does nothing
        Default,         // stands for the member named in `target` under id 0
    };
    using Getter = std::function<HResult(DispatchObject& self, const std::vector<Variant>& args, Variant& result)>;
    using Setter = std::function<HResult(DispatchObject& self, const std::vector<Variant>& args, const Variant& value)>;

    std::string name;
    Kind kind = Kind::Method;
    std::vector<VarType> params;  // VarType::Variant takes any value unchanged
    VarType result = VarType::Empty;
    Getter get;                   // the method, or the property's read
    Setter set;                   // the property's write
    std::string target;           // Default: the member it stands for

    static Member MethodOf(std::string name, std::vector<VarType> params, VarType result, Getter run) {
        Member m;
        m.name = std::move(name);
        m.params = std::move(params);
        m.result = result;
        m.get = std::move(run);
        return m;
    }
    static Member PropertyOf(std::string name, Kind kind, VarType type, Getter get, Setter set = {},
                             std::vector<VarType> params = {}) {
        Member m = MethodOf(std::move(name), std::move(params), type, std::move(get));
        m.kind = kind;
        m.set = std::move(set);
        return m;
    }
    static Member DefaultOf(std::string target) {
        Member m;
        m.kind = Kind::Default;
        m.target = std::move(target);
        return m;
    }
};

class DispatchTable {
public:
    explicit DispatchTable(std::vector<Member> members) : members_(std::move(members)) {}
    // Position of the member named (any case); kDispIdNewEnum for
    // "_NewEnum", whose position is no valid id; -1 when unknown.
    int IdOfName(const std::string& name) const;
    // The member with that id; the default member resolves to its target.
    const Member* MemberOf(int id) const;
    std::size_t Size() const { return members_.size(); }

private:
    std::vector<Member> members_;
};

class DispatchObject : public std::enable_shared_from_this<DispatchObject> {
public:
    virtual ~DispatchObject();
    virtual const DispatchTable& Table() const = 0;
    // The items of a collection, for its enumerator (the bus's Enumerate
    // call); false when the object is no collection.
    virtual bool Enumerate(std::vector<Variant>& /*items*/) { return false; }

    // Runs member `id` with the arguments in order. Errors: kMemberNotFound
    // (unknown id or a kind of call the member lacks), kBadParamCount,
    // kTypeMismatch or kOverflow (an argument that does not convert),
    // kReadOnlyProperty, or what the member answers. A member that throws
    // answers kException; nothing escapes.
    HResult Invoke(int id, std::uint16_t flags, const std::vector<Variant>& args, Variant& result);
};

}  // namespace lwp::automation
