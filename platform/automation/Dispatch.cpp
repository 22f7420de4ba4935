/*
 * Carries a late-bound call from a member's name to its result: the object's table turns the name
 * into an id and the id back into a member, the arguments are changed to the declared types, and
 * the member's function runs. The first step that fails ends the call with its result code.
 * Enumerators are themselves dispatch objects, with an empty table. A collection hands one out as
 * the result of its _NewEnum member, so Enumerate gets it through an ordinary Invoke and then
 * draws the items in batches.
 */
#include "platform/automation/Dispatch.h"

#include <strings.h>

namespace lwp::automation {

DispatchObject::~DispatchObject() = default;

int DispatchTable::IdOfName(const std::string& name) const
{
    // The enumerator keeps its place in the table but answers its own id.
    if (strcasecmp(name.c_str(), "_NewEnum") == 0) return kDispIdNewEnum;
    // Ids start at 1 because 0 stands for the default member. An entry of kind Default has no name
    // to match but still takes a place: with one in front, the next member answers 2.
    for (std::size_t i = 0; i < members_.size(); ++i) {
        const Member& m = members_[i];
        if (m.kind != Member::Kind::Default && strcasecmp(m.name.c_str(), name.c_str()) == 0) return static_cast<int>(i + 1);
    }
    return -1;
}

const Member* DispatchTable::MemberOf(int id) const
{
    // The recursion goes one step at most, since IdOfName never answers 0. A target that names no
    // member gives -1, which the range check below turns into null.
    if (id == kDispIdValue) {
        for (const Member& m : members_)
            if (m.kind == Member::Kind::Default) return MemberOf(IdOfName(m.target));
        return nullptr;
    }
    if (id == kDispIdNewEnum) {
        for (const Member& m : members_)
            if (strcasecmp(m.name.c_str(), "_NewEnum") == 0) return &m;
        return nullptr;
    }
    if (id < 1 || static_cast<std::size_t>(id) > members_.size()) return nullptr;
    const Member& m = members_[id - 1];
    // Both special members are reached by their fixed ids alone, so their positions are refused
    // here.
    return m.kind == Member::Kind::Default || strcasecmp(m.name.c_str(), "_NewEnum") == 0 ? nullptr : &m;
}

HResult ConvertArguments(const std::vector<VarType>& types, const std::vector<Variant>& in, std::vector<Variant>& out)
{
    if (in.size() != types.size()) return hr::kBadParamCount;
    out.resize(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i].IsMissing() && types[i] == VarType::Variant) {
            out[i] = in[i];
            continue;
        }
        if (in[i].IsMissing()) return hr::kParamNotOptional;
        const HResult r = ChangeType(in[i], types[i], out[i]);
        if (r != hr::kOk) return r;
    }
    return hr::kOk;
}

HResult DispatchObject::Invoke(int id, std::uint16_t flags, const std::vector<Variant>& args, Variant& result)
{
    result = Variant::Empty();
    try {
        const Member* m = Table().MemberOf(id);
        if (!m) return hr::kMemberNotFound;
        if (flags & kCallPut) {
            if (m->kind == Member::Kind::Method) return hr::kMemberNotFound;
            if (args.empty()) return hr::kBadParamCount;
            // A put carries the new value last, after any indices of the property.
            const std::vector<Variant> indices(args.begin(), args.end() - 1);
            std::vector<Variant> converted;
            HResult r = ConvertArguments(m->params, indices, converted);
            if (r != hr::kOk) return r;
            Variant value;
            r = ChangeType(args.back(), m->result, value);
            if (r != hr::kOk) return r;
            // Tested after the conversions, so a write with an unsuitable index or value answers
            // that error even when the property is read-only.
            if (m->kind == Member::Kind::ReadOnly) return hr::kReadOnlyProperty;
            if (m->kind == Member::Kind::WritesIgnored || !m->set) return hr::kOk;
            return m->set(*this, converted, value);
        }
        if (m->kind == Member::Kind::Method ? !(flags & kCallMethod) : !(flags & (kCallGet | kCallMethod))) return hr::kMemberNotFound;
        std::vector<Variant> converted;
        const HResult r = ConvertArguments(m->params, args, converted);
        if (r != hr::kOk) return r;
        return m->get ? m->get(*this, converted, result) : hr::kOk;
    } catch (...) {
        result = Variant::Empty();
        return hr::kException;
    }
}

bool DispatchObject::Enumerate(std::vector<Variant>& items)
{
    Variant value;
    if (Invoke(kDispIdNewEnum, kCallGet, {}, value) != hr::kOk || value.type != VarType::Unknown) return false;
    auto* enumerator = dynamic_cast<Enumerator*>(value.object.get());
    if (!enumerator) return false;
    // Next appends the items it found before reporting the end, so the last, short batch is kept:
    // 20 items come as 16 with kOk, then 4 with kFalse.
    while (enumerator->Next(16, items) == hr::kOk) {}
    return true;
}

Enumerator::Enumerator(std::shared_ptr<DispatchObject> owner, Count count, Item item)
    : owner_(std::move(owner)), count_(std::move(count)), item_(std::move(item))
{}

const DispatchTable& Enumerator::Table() const
{
    // No late-bound members: clients use Next, Skip, Reset and Clone.
    static const DispatchTable table({});
    return table;
}

HResult Enumerator::Next(std::uint32_t count, std::vector<Variant>& items)
{
    for (; count > 0; --count) {
        if (AtEnd()) return hr::kFalse;
        items.push_back(item_(position_++));
    }
    return hr::kOk;
}

HResult Enumerator::Skip(std::uint32_t count)
{
    for (; count > 0; --count) {
        if (AtEnd()) return hr::kFalse;
        ++position_;
    }
    return hr::kOk;
}

HResult Enumerator::Reset()
{
    position_ = 0;
    return hr::kOk;
}

std::shared_ptr<Enumerator> Enumerator::Clone() const
{
    auto copy = std::make_shared<Enumerator>(owner_, count_, item_);
    copy->position_ = position_;
    return copy;
}

Variant EnumeratorValue(std::shared_ptr<Enumerator> enumerator)
{
    Variant v = Variant::Dispatch(std::move(enumerator));
    v.type = VarType::Unknown;
    return v;
}

}  // namespace lwp::automation
