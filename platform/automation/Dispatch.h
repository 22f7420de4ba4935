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
        Property,  // get and set
        ReadOnly,  // a write fails with kReadOnlyProperty
        WritesIgnored,  // a write does nothing
        Default,  // stands for the member named in `target` under id 0
    };
    using Getter = std::function<HResult(DispatchObject& self, const std::vector<Variant>& args, Variant& result)>;
    using Setter = std::function<HResult(DispatchObject& self, const std::vector<Variant>& args, const Variant& value)>;

    std::string name;
    Kind kind = Kind::Method;
    std::vector<VarType> params;  // VarType::Variant takes any value unchanged
    VarType result = VarType::Empty;
    Getter get;  // the method, or the property's read
    Setter set;  // the property's write
    std::string target;  // Default: the member it stands for

    static Member MethodOf(std::string name, std::vector<VarType> params, VarType result, Getter run)
    {
        Member m;
        m.name = std::move(name);
        m.params = std::move(params);
        m.result = result;
        m.get = std::move(run);
        return m;
    }
    static Member PropertyOf(std::string name, Kind kind, VarType type, Getter get, Setter set = {}, std::vector<VarType> params = {})
    {
        Member m = MethodOf(std::move(name), std::move(params), type, std::move(get));
        m.kind = kind;
        m.set = std::move(set);
        return m;
    }
    static Member DefaultOf(std::string target)
    {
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

// Changes call arguments to the parameter types as a call does: the count
// must match; an omitted argument passes only for a Variant parameter.
// kOk, kBadParamCount, kParamNotOptional or ChangeType's answer.
HResult ConvertArguments(const std::vector<VarType>& types, const std::vector<Variant>& in, std::vector<Variant>& out);

class DispatchObject : public std::enable_shared_from_this<DispatchObject> {
public:
    virtual ~DispatchObject();
    virtual const DispatchTable& Table() const = 0;
    // Every item of a collection at once (the bus's Enumerate call): its
    // enumerator walked to the end; false when the object is no collection.
    bool Enumerate(std::vector<Variant>& items);

    // Runs member `id` with the arguments in order. Errors: kMemberNotFound
    // (unknown id or a kind of call the member lacks), kBadParamCount,
    // kTypeMismatch or kOverflow (an argument that does not convert),
    // kReadOnlyProperty, or what the member answers. A member that throws
    // answers kException; nothing escapes.
    HResult Invoke(int id, std::uint16_t flags, const std::vector<Variant>& args, Variant& result);
};

// A collection's enumerator: a place in the collection's list, which it
// takes afresh at every call (documents and views come and go between
// calls). The place is an index, so an item that goes away never leaves it
// dangling; a list that shrank below it reads as ended.
class Enumerator : public DispatchObject {
public:
    using Count = std::function<std::size_t()>;
    using Item = std::function<Variant(std::size_t index)>;
    // `owner` is held for the enumerator's life (the object whose items it walks).
    Enumerator(std::shared_ptr<DispatchObject> owner, Count count, Item item);
    const DispatchTable& Table() const override;

    // Up to `count` items from the place on, appended to `items`: kOk when
    // `count` were given, kFalse when the list ended first.
    HResult Next(std::uint32_t count, std::vector<Variant>& items);
    // Passes over up to `count` items: kOk when all were passed, kFalse when
    // the list ended first (a count of 0 at the end is kOk).
    HResult Skip(std::uint32_t count);
    // Back to the first item.
    HResult Reset();
    // A new enumerator for the same owner at the same place.
    std::shared_ptr<Enumerator> Clone() const;

private:
    bool AtEnd() const { return position_ >= count_(); }
    std::shared_ptr<DispatchObject> owner_;
    Count count_;
    Item item_;
    std::size_t position_ = 0;
};

// The result of a collection's _NewEnum: its enumerator, typed as Unknown.
Variant EnumeratorValue(std::shared_ptr<Enumerator> enumerator);

}  // namespace lwp::automation
