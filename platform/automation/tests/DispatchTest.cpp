// Member tables: ids by position and name, the default member, the kinds
// of property, argument conversion, and failures that answer codes.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/automation/Dispatch.h"

using namespace lwp::automation;

namespace {

// The table order below fixes the ids the tests use: 1 Name, 2 Caption, 3 the default entry, 4
// Add, 5 StatusBar, 6 Boom. An entry put in the middle shifts the ids after it and breaks the
// cases that spell them as numbers, so new members belong at the end.
class Sample : public DispatchObject {
public:
    std::u16string caption = u"first";
    const DispatchTable& Table() const override
    {
        // Built once, on the first call, and shared by all Sample objects. The callbacks therefore
        // get the object as an argument and must not capture one instance.
        static const DispatchTable table({
            Member::PropertyOf("Name", Member::Kind::ReadOnly, VarType::Bstr,
                               [](DispatchObject&, const std::vector<Variant>&, Variant& r) {
                                   r = Variant::Bstr(u"Sample");
                                   return hr::kOk;
                               }),
            Member::PropertyOf(
                "Caption", Member::Kind::Property, VarType::Bstr,
                [](DispatchObject& s, const std::vector<Variant>&, Variant& r) {
                    // The cast is unchecked, so this entry must be invoked on a Sample.
                    r = Variant::Bstr(static_cast<Sample&>(s).caption);
                    return hr::kOk;
                },
                [](DispatchObject& s, const std::vector<Variant>&, const Variant& v) {
                    // Reads the text without looking at the type. It relies on the declared Bstr
                    // being enforced before the setter runs, which the I4 put on id 2 below
                    // checks.
                    static_cast<Sample&>(s).caption = v.text;
                    return hr::kOk;
                }),
            Member::DefaultOf("name"),
            Member::MethodOf("Add", {VarType::I2, VarType::I2}, VarType::I4,
                             [](DispatchObject&, const std::vector<Variant>& a, Variant& r) {
                                 // Both arguments are read as integers because they are declared
                                 // I2 and converted before the call: R8 3.0 arrives as 3. Two
                                 // 16-bit values cannot overflow the 32-bit sum.
                                 r = Variant::I4(static_cast<std::int32_t>(a[0].integer + a[1].integer));
                                 return hr::kOk;
                             }),
            Member::PropertyOf("StatusBar", Member::Kind::WritesIgnored, VarType::Bstr,
                               [](DispatchObject&, const std::vector<Variant>&, Variant& r) {
                                   r = Variant::Bstr(u"");
                                   return hr::kOk;
                               }),
            Member::MethodOf("Boom", {}, VarType::Empty,
                             [](DispatchObject&, const std::vector<Variant>&, Variant&) -> HResult { throw std::runtime_error("x"); }),
        });
        return table;
    }
};

}  // namespace

// Ids count from 1 in table order, and a name that is not in the table answers -1.
TEST(Dispatch, IdsArePositionsAndNamesIgnoreCase)
{
    Sample s;
    EXPECT_EQ(s.Table().IdOfName("Name"), 1);
    EXPECT_EQ(s.Table().IdOfName("ADD"), 4);
    EXPECT_EQ(s.Table().IdOfName("boom"), 6);
    EXPECT_EQ(s.Table().IdOfName("Nope"), -1);
    EXPECT_EQ(s.Table().MemberOf(3), nullptr);  // the default entry has no member of its own
    Variant r;
    // The default entry says "name" while the member is called "Name", so this call checks both
    // the redirection to id 1 and that its lookup ignores case.
    ASSERT_EQ(s.Invoke(kDispIdValue, kCallGet, {}, r), hr::kOk);
    EXPECT_EQ(r.text, u"Sample");
}

TEST(Dispatch, CallsAnswerResultsOrCodes)
{
    Sample s;
    // Each row is one call on the same object: member id, call flags, arguments and the expected
    // code. The rows that fail conversion or the member lookup expect a code and not an exception;
    // Boom throws, and that too must come back as a code.
    const struct {
        int id;
        std::uint16_t flags;
        std::vector<Variant> args;
        HResult result;
    } cases[] = {
        {4, kCallMethod, {Variant::I4(2), Variant::R8(3.0)}, hr::kOk},
        {4, kCallMethod, {Variant::I2(2)}, hr::kBadParamCount},
        {4, kCallMethod, {Variant::Bstr(u"2"), Variant::I2(3)}, hr::kTypeMismatch},
        {4, kCallMethod, {Variant::I4(70000), Variant::I2(3)}, hr::kOverflow},
        {4, kCallMethod, {Variant::Missing(), Variant::I2(3)}, hr::kParamNotOptional},
        {4, kCallPut, {Variant::I2(1)}, hr::kMemberNotFound},
        {1, kCallPut, {Variant::Bstr(u"x")}, hr::kReadOnlyProperty},
        {5, kCallPut, {Variant::Bstr(u"x")}, hr::kOk},
        {2, kCallPut, {Variant::I4(1)}, hr::kTypeMismatch},
        {6, kCallMethod, {}, hr::kException},
        {7, kCallGet, {}, hr::kMemberNotFound},
        {-4, kCallGet, {}, hr::kMemberNotFound},
    };
    for (const auto& c : cases) {
        // The trace shows only the id, and several rows share id 4, so tell those apart by the
        // expected code in the failure message.
        SCOPED_TRACE(c.id);
        Variant r;
        EXPECT_EQ(s.Invoke(c.id, c.flags, c.args, r), c.result);
    }
    Variant r;
    // The table above compares codes only; here the value is checked as well. I4 2 and R8 3.0 give
    // 5, typed I4 as the member declares.
    ASSERT_EQ(s.Invoke(4, kCallMethod, {Variant::I4(2), Variant::R8(3.0)}, r), hr::kOk);
    EXPECT_EQ(r.type, VarType::I4);
    EXPECT_EQ(r.integer, 5);
    // Put and get must reach the same object, since the caption lives in the instance and not in
    // the shared table.
    ASSERT_EQ(s.Invoke(2, kCallPut, {Variant::Bstr(u"second")}, r), hr::kOk);
    ASSERT_EQ(s.Invoke(2, kCallGet, {}, r), hr::kOk);
    EXPECT_EQ(r.text, u"second");
}

namespace {

// A collection of numbers whose enumerator is its _NewEnum member (id -4).
class Numbers : public DispatchObject {
public:
    // Enumerators read this list in place, so a test can change it while a walk is under way.
    std::vector<int> items;
    const DispatchTable& Table() const override
    {
        static const DispatchTable table({
            Member::PropertyOf("Count", Member::Kind::ReadOnly, VarType::I4,
                               [](DispatchObject& s, const std::vector<Variant>&, Variant& r) {
                                   r = Variant::I4(static_cast<std::int32_t>(static_cast<Numbers&>(s).items.size()));
                                   return hr::kOk;
                               }),
            Member::PropertyOf("_NewEnum", Member::Kind::ReadOnly, VarType::Unknown,
                               [](DispatchObject& s, const std::vector<Variant>&, Variant& r) {
                                   // Needs an object already owned by a shared_ptr, which is why
                                   // the tests create Numbers with make_shared, while a Sample can
                                   // live on the stack.
                                   auto self = std::static_pointer_cast<Numbers>(s.shared_from_this());
                                   // Both lambdas hold a shared_ptr copy, so the enumerator keeps
                                   // the collection alive. The size is looked up when the lambda
                                   // is called, not when the enumerator is made, which lets the
                                   // shrinking case below work.
                                   r = EnumeratorValue(std::make_shared<Enumerator>(
                                       self, [self] { return self->items.size(); },
                                       [self](std::size_t i) { return Variant::I4(self->items[i]); }));
                                   return hr::kOk;
                               }),
        });
        return table;
    }
};

std::vector<std::int64_t> Values(const std::vector<Variant>& items)
{
    std::vector<std::int64_t> values;
    for (const Variant& v : items) values.push_back(v.integer);
    return values;
}

}  // namespace

TEST(Enumerator, NextSkipResetAndCloneKeepTheirPlace)
{
    auto numbers = std::make_shared<Numbers>();
    numbers->items = {10, 20, 30};
    EXPECT_EQ(numbers->Table().IdOfName("_newenum"), kDispIdNewEnum);
    EXPECT_EQ(numbers->Table().MemberOf(2), nullptr);  // its position is no id
    Variant value;
    ASSERT_EQ(numbers->Invoke(kDispIdNewEnum, kCallGet, {}, value), hr::kOk);
    ASSERT_EQ(value.type, VarType::Unknown);
    // The cast gives null when the object is something else, hence the assertion before the first
    // use.
    auto e = std::dynamic_pointer_cast<Enumerator>(value.object);
    ASSERT_TRUE(e);

    std::vector<Variant> got;
    EXPECT_EQ(e->Skip(1), hr::kOk);
    EXPECT_EQ(e->Next(1, got), hr::kOk);
    EXPECT_EQ(Values(got), (std::vector<std::int64_t>{20}));  // Skip by one leaves Next the second
    // Taken after 10 was skipped and 20 read, so the clone stands before 30 whatever the original
    // does next.
    const std::shared_ptr<Enumerator> clone = e->Clone();
    got.clear();
    // Five are asked for and one is left: the call hands over 30 and answers kFalse, which means
    // fewer than asked, not an error.
    EXPECT_EQ(e->Next(5, got), hr::kFalse);
    EXPECT_EQ(Values(got), (std::vector<std::int64_t>{30}));
    // At the end, a request for zero items is still met in full and answers kOk; a request for one
    // more is not.
    EXPECT_EQ(e->Next(0, got), hr::kOk);
    EXPECT_EQ(e->Skip(0), hr::kOk);
    EXPECT_EQ(e->Skip(1), hr::kFalse);
    got.clear();
    EXPECT_EQ(clone->Next(1, got), hr::kOk);  // the clone kept the place it was made at
    EXPECT_EQ(Values(got), (std::vector<std::int64_t>{30}));

    EXPECT_EQ(e->Reset(), hr::kOk);
    EXPECT_EQ(e->Skip(2), hr::kOk);
    numbers->items.resize(1);  // the list shrinks below the place: it has ended
    got.clear();
    EXPECT_EQ(e->Next(1, got), hr::kFalse);
    EXPECT_TRUE(got.empty());
    numbers->items = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    // The earlier walk moved the place forward, so all 18 items can be read only after going back
    // to the start.
    e->Reset();
    got.clear();
    EXPECT_EQ(e->Next(18, got), hr::kOk);  // ending exactly with the count is not early
    EXPECT_EQ(got.size(), 18u);
}

TEST(Enumerator, EnumerateWalksTheWholeCollection)
{
    auto numbers = std::make_shared<Numbers>();
    for (int i = 1; i <= 40; ++i) numbers->items.push_back(i);  // more than one step of the walk
    std::vector<Variant> items;
    ASSERT_TRUE(numbers->Enumerate(items));
    EXPECT_EQ(items.size(), 40u);
    // The last value as well as the count is checked, so that an item repeated or dropped between
    // steps shows up.
    EXPECT_EQ(items.back().integer, 40);
    // Its table has no _NewEnum member, so there is nothing to walk and the call reports false.
    Sample notACollection;
    EXPECT_FALSE(notACollection.Enumerate(items));
}
