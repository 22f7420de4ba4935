// Member tables: ids by position and name, the default member, the kinds
// of property, argument conversion, and failures that answer codes.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/automation/Dispatch.h"

using namespace lwp::automation;

namespace {

class Sample : public DispatchObject {
public:
    std::u16string caption = u"first";
    const DispatchTable& Table() const override {
        static const DispatchTable table({
            Member::PropertyOf("Name", Member::Kind::ReadOnly, VarType::Bstr,
             [](DispatchObject&, const std::vector<Variant>&, Variant& r) { r = Variant::Bstr(u"Sample"); return hr::kOk; }),
            Member::PropertyOf("Caption", Member::Kind::Property, VarType::Bstr,
             [](DispatchObject& s, const std::vector<Variant>&, Variant& r) {
                 r = Variant::Bstr(static_cast<Sample&>(s).caption);
                 return hr::kOk;
             },
             [](DispatchObject& s, const std::vector<Variant>&, const Variant& v) {
                 static_cast<Sample&>(s).caption = v.text;
                 return hr::kOk;
             }),
            Member::DefaultOf("name"),
            Member::MethodOf("Add", {VarType::I2, VarType::I2}, VarType::I4,
             [](DispatchObject&, const std::vector<Variant>& a, Variant& r) {
                 r = Variant::I4(static_cast<std::int32_t>(a[0].integer + a[1].integer));
                 return hr::kOk;
             }),
            Member::PropertyOf("StatusBar", Member::Kind::WritesIgnored, VarType::Bstr,
             [](DispatchObject&, const std::vector<Variant>&, Variant& r) { r = Variant::Bstr(u""); return hr::kOk; }),
            Member::MethodOf("Boom", {}, VarType::Empty,
             [](DispatchObject&, const std::vector<Variant>&, Variant&) -> HResult { throw std::runtime_error("x"); }),
        });
        return table;
    }
};

}  // namespace

TEST(Dispatch, IdsArePositionsAndNamesIgnoreCase) {
    Sample s;
    EXPECT_EQ(s.Table().IdOfName("Name"), 1);
    EXPECT_EQ(s.Table().IdOfName("ADD"), 4);
    EXPECT_EQ(s.Table().IdOfName("boom"), 6);
    EXPECT_EQ(s.Table().IdOfName("Nope"), -1);
    EXPECT_EQ(s.Table().MemberOf(3), nullptr);  // the default entry has no member of its own
    Variant r;
    ASSERT_EQ(s.Invoke(kDispIdValue, kCallGet, {}, r), hr::kOk);
    EXPECT_EQ(r.text, u"Sample");
}

TEST(Dispatch, CallsAnswerResultsOrCodes) {
    Sample s;
    const struct {
        int id; std::uint16_t flags; std::vector<Variant> args; HResult result;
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
        SCOPED_TRACE(c.id);
        Variant r;
        EXPECT_EQ(s.Invoke(c.id, c.flags, c.args, r), c.result);
    }
    Variant r;
    ASSERT_EQ(s.Invoke(4, kCallMethod, {Variant::I4(2), Variant::R8(3.0)}, r), hr::kOk);
    EXPECT_EQ(r.type, VarType::I4);
    EXPECT_EQ(r.integer, 5);
    ASSERT_EQ(s.Invoke(2, kCallPut, {Variant::Bstr(u"second")}, r), hr::kOk);
    ASSERT_EQ(s.Invoke(2, kCallGet, {}, r), hr::kOk);
    EXPECT_EQ(r.text, u"second");
}
