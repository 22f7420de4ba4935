// Automation values to and from the automation layer's values (scalars,
// references, arrays of several dimensions and lower bounds) and the call
// batches: property puts, named arguments, cached member ids, failures.
#include <gtest/gtest.h>

#include "AutomationValue.h"
#include "platform/automation/Dispatch.h"

namespace {

using namespace ole;
namespace au = lwp::automation;
using au::VarType;

// Turns a VarType into its 16-bit number, so that plain types and flag combinations such as ByRef
// | Variant can be compared as numbers and are printed as such when a check fails.
std::uint16_t Bits(VarType t) { return static_cast<std::uint16_t>(t); }

// Each row goes out through ToVariant and is read back into a fresh value by FromVariant. Fields a
// type does not use are compared as well, so a conversion that leaves something behind in them
// fails too.
TEST(AutomationValues, ScalarsGoOutAsTheirTypesAndComeBackUnchanged)
{
    AutomationValue currency;
    currency.type = kValueCurrency;
    currency.text = TextString("12.5");
    AutomationValue date;
    date.type = kValueDate;
    // Three days and one hour, 3 x 86400 + 3600 = 262800: the part beyond whole days must come
    // back as well.
    date.date = DateStamp(86400 * 3 + 3600);
    AutomationValue wide;
    wide.type = kValueWideText;
    wide.wide = u"wide";
    AutomationValue error;
    error.type = kValueError;
    error.integer = 5;
    AutomationValue byte;
    byte.type = kValueByte;
    // 200 lies above 127, so a step that took the byte as signed would bring back -56.
    byte.integer = 200;
    AutomationValue nested;
    nested.type = kValueNested;
    nested.nested = std::make_shared<AutomationValue>(AutomationValue::MakeDouble(2.5));
    const struct {
        const char* name;
        AutomationValue value;
        std::uint16_t variantType;
        // The type after the return trip. It is listed apart because wide text comes back as
        // kValueText: the Bstr it travels as does not tell the two kinds of text apart.
        std::int32_t backType;
    } cases[] = {
        {"integer", AutomationValue::MakeInteger(-7), Bits(VarType::I4), kValueLong},
        {"double", AutomationValue::MakeDouble(1.25), Bits(VarType::R8), kValueDouble},
        {"boolean", AutomationValue::MakeBoolean(true), Bits(VarType::Bool), kValueBoolean},
        {"text", AutomationValue::MakeText(TextString("x y")), Bits(VarType::Bstr), kValueText},
        {"wide text", wide, Bits(VarType::Bstr), kValueText},
        {"currency", currency, Bits(VarType::Currency), kValueCurrency},
        {"date", date, Bits(VarType::Date), kValueDate},
        {"error", error, Bits(VarType::Error), kValueError},
        {"byte", byte, Bits(VarType::UI1), kValueByte},
        {"nested", nested, static_cast<std::uint16_t>(VarType::ByRef | VarType::Variant), kValueNested},
    };
    // The row is copied because the table is const and ToVariant may change its value, as it does
    // when it empties a byte block.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        Variant out;
        EXPECT_EQ(c.value.ToVariant(out), 0);
        EXPECT_EQ(Bits(out.type), c.variantType);
        AutomationValue back;
        EXPECT_EQ(back.FromVariant(out), 0);
        EXPECT_EQ(back.type, c.backType);
        // For the boolean row this covers the conversion in both directions: the variant carries
        // -1 for true, while the value that comes back must hold 1 again.
        EXPECT_EQ(back.integer, c.value.integer);
        EXPECT_DOUBLE_EQ(back.real, c.value.real);
        EXPECT_EQ(back.date.GetValue(), c.value.date.GetValue());
        // Wide text leaves from the wide field but arrives in text, so comparing it with the row's
        // own text field would look at the wrong source.
        if (c.value.type == kValueWideText) {
            EXPECT_STREQ(back.text.c_str(), "wide");
        } else {
            EXPECT_STREQ(back.text.c_str(), c.value.text.c_str());
        }
        if (c.value.nested) {
            ASSERT_TRUE(back.nested);
            EXPECT_EQ(back.nested->type, kValueDouble);
            EXPECT_DOUBLE_EQ(back.nested->real, 2.5);
        }
    }
    // Row 5, counted from 0, is the currency, whose amount is held as text. Converting the loop's
    // copy must leave the table's text as it was.
    EXPECT_STREQ(cases[5].value.text.c_str(), "12.5");
}

// Automation callers expect true as -1, all bits set, where these values hold 1. The conversion
// has to happen in all three forms, since a scalar, a reference and an array element are stored in
// different places of the variant.
TEST(AutomationValues, TrueGoesOutAsAllBitsSetInScalarsReferencesAndArrays)
{
    AutomationValue scalar = AutomationValue::MakeBoolean(true);
    Variant out;
    scalar.ToVariant(out);
    EXPECT_EQ(out.integer, -1);

    AutomationValue reference = scalar;
    // With byRef set the number sits in the variant that out.ref points to, not in out itself, and
    // the type gains the ByRef flag.
    reference.byRef = true;
    reference.ToVariant(out);
    EXPECT_EQ(Bits(out.type), VarType::ByRef | VarType::Bool);
    ASSERT_TRUE(out.ref);
    EXPECT_EQ(out.ref->integer, -1);
    AutomationValue back;
    back.FromVariant(out);
    EXPECT_TRUE(back.byRef);
    EXPECT_EQ(back.integer, 1);

    AutomationValue array;
    array.type = kValueBoolean;
    // An array value keeps its element type in type, one count and one lower bound per dimension,
    // and its elements in a single flat list.
    array.elementCounts = {2};
    array.lowerBounds = {0};
    array.elements = {AutomationValue::MakeBoolean(true), AutomationValue::MakeBoolean(false)};
    array.ToVariant(out);
    EXPECT_EQ(Bits(out.type), VarType::Array | VarType::Bool);
    ASSERT_TRUE(out.array);
    EXPECT_EQ(out.array->elements[0].integer, -1);
    EXPECT_EQ(out.array->elements[1].integer, 0);
}

// Covers both directions of the array conversion: first two dimensions, where the order of the
// indexes matters, then one dimension with a lower bound other than 0.
TEST(AutomationValues, ArraysKeepTheirShapeBoundsAndElements)
{
    // 2 x 3 integers, lower bounds 0: element (i, j) is i x 3 + j.
    std::int32_t numbers[6] = {10, 11, 12, 20, 21, 22};
    // The six numbers go in as a flat list; the next two lines give them their shape. The counts
    // must multiply to the number of elements, here 2 x 3 = 6.
    AutomationValue grid = AutomationValue::MakeArray(kValueLong, 6, numbers);
    grid.elementCounts = {2, 3};
    grid.lowerBounds = {0, 0};
    EXPECT_EQ(grid.ElementCount(), 6);
    Variant out;
    ASSERT_EQ(grid.ToVariant(out), 0);
    ASSERT_TRUE(out.array);
    for (std::int32_t i = 0; i < 2; ++i) {
        for (std::int32_t j = 0; j < 3; ++j) {
            Variant element;
            // The automation array takes its indexes in the opposite order, the last dimension
            // first. For i = 1, j = 2 the index is {2, 1} and the element numbers[1 x 3 + 2] = 22.
            ASSERT_EQ(out.array->GetElement({j, i}, element), au::hr::kOk);
            EXPECT_EQ(element.integer, numbers[i * 3 + j]) << i << "," << j;
        }
    }
    AutomationValue back;
    back.FromVariant(out);
    // Reading back must reverse the dimensions once more; otherwise the counts would come out as
    // {3, 2}.
    EXPECT_EQ(back.elementCounts, (std::vector<std::int32_t>{2, 3}));
    AutomationValue cell;
    ASSERT_TRUE(back.GetValue(cell, {1, 2}));
    EXPECT_EQ(cell.integer, 22);
    // Three refusals: row 2 is past the last row 1, one index is too few for two dimensions, and
    // an array gives no value when no index is named.
    EXPECT_FALSE(back.GetValue(cell, {2, 0}));
    EXPECT_FALSE(back.GetValue(cell, {0}));
    EXPECT_FALSE(back.GetValue(cell));

    // Texts from an array whose only dimension starts at 1.
    auto texts = au::SafeArray::Create(VarType::Bstr, {{3, 1}});
    // Three elements with lower bound 1, so the valid indexes are 1 to 3.
    ASSERT_NE(texts, nullptr);
    // Adding i to the letter a gives "b", "c" and "d". The element list of the value read back
    // still counts from 0, so index 3 here becomes elements[2].
    for (std::int32_t i = 1; i <= 3; ++i) texts->PutElement({i}, Variant::Bstr(std::u16string(1, u'a' + i)));
    Variant in;
    in.type = static_cast<VarType>(VarType::Array | VarType::Bstr);
    in.array = texts;
    back.FromVariant(in);
    EXPECT_EQ(back.type, kValueText);
    EXPECT_EQ(back.lowerBounds, std::vector<std::int32_t>{1});
    ASSERT_EQ(back.elements.size(), 3u);
    EXPECT_STREQ(back.elements[2].text.c_str(), "d");
    // And out again with its bound.
    back.ToVariant(out);
    EXPECT_EQ(out.array->bounds[0].lowerBound, 1);
    Variant last;
    // Index 3 exists only if the bound 1 went out too; with a bound of 0 the indexes would end at
    // 2.
    EXPECT_EQ(out.array->GetElement({3}, last), au::hr::kOk);
    EXPECT_EQ(last.text, u"d");
}

// A byte block leaves as a bare ByRef whose target holds an array with one element per byte.
TEST(AutomationValues, ByteBlocksMoveOutOnceAndAreNotPutIntoArrays)
{
    AutomationValue block;
    block.type = kValueBytes;
    block.block.Append("\x01\xff", 2);
    Variant out;
    EXPECT_EQ(block.ToVariant(out), 0);
    EXPECT_EQ(out.type, VarType::ByRef);
    ASSERT_TRUE(out.ref && out.ref->array);
    ASSERT_EQ(out.ref->array->elements.size(), 2u);
    // The byte 0xff must arrive as 255 and not as -1.
    EXPECT_EQ(out.ref->array->elements[1].integer, 255);
    // The conversion empties the block, so a value holding bytes can be sent only once; a second
    // conversion would find nothing in it.
    EXPECT_EQ(block.block.GetLength(), 0u);

    AutomationValue array;
    array.type = kValueBytes;
    array.elementCounts = {1};
    array.lowerBounds = {0};
    array.elements.resize(1);
    array.elements[0].type = kValueBytes;
    // An array whose elements are byte blocks is refused with code 1.
    EXPECT_EQ(array.ToVariant(out), 1);
}

// ---- Calls ------------------------------------------------------------------------------------

// An automation interface that records what it is asked.
class Recorder : public AutomationTarget {
public:
    // Numbers the names by position: the member gets 100, the first argument name 101 and so on.
    // Only the first name decides the answer, so an unknown argument name would still be reported
    // as success; names must not be empty.
    HResult GetIDsOfNames(const std::vector<std::u16string>& names, std::vector<std::int32_t>& ids) override
    {
        lookups.push_back(names);
        ids.clear();
        for (const auto& name : names) ids.push_back(name == u"Unknown" ? kDispIdUnknown : 100 + static_cast<int>(ids.size()));
        return ids[0] == kDispIdUnknown ? au::hr::kUnknownName : au::hr::kOk;
    }
    // Writes the id into the result even when answer is a failure. That lets a test see whether
    // InvokeCalls drops the result of a call that failed.
    HResult Invoke(std::int32_t id, std::uint16_t flags, const DispatchParameters& parameters, Variant& result) override
    {
        invoked.push_back({id, flags, parameters});
        result = Variant::I4(id);
        return answer;
    }
    struct Call {
        std::int32_t id;
        std::uint16_t flags;
        DispatchParameters parameters;
    };
    std::vector<std::vector<std::u16string>> lookups;
    std::vector<Call> invoked;
    HResult answer = au::hr::kOk;
};

// A put has no positional argument: its value travels under the reserved id kDispIdPropertyPut,
// and flag 4 marks the call as a property put.
TEST(AutomationCalls, APropertyPutSendsItsValueAsTheNamedPutArgument)
{
    Recorder target;
    std::vector<AutomationCall> calls(1);
    calls[0].member = TextString("Title");
    calls[0].callKind = kCallPut;
    calls[0].SetArgument(0, AutomationValue::MakeText(TextString("New")));
    EXPECT_EQ(InvokeCalls(&target, calls), 0);
    ASSERT_EQ(target.invoked.size(), 1u);
    EXPECT_EQ(target.invoked[0].flags, 4);
    EXPECT_EQ(target.invoked[0].parameters.namedIds, std::vector<std::int32_t>{kDispIdPropertyPut});
    ASSERT_EQ(target.invoked[0].parameters.values.size(), 1u);
    EXPECT_EQ(target.invoked[0].parameters.values[0].text, u"New");
}

TEST(AutomationCalls, ArgumentsGoLastFirstNamedOnesFirstAndNamesAreLookedUpOnce)
{
    Recorder target;
    std::vector<AutomationCall> calls(1);
    AutomationCall& call = calls[0];
    call.member = TextString("Plot");
    call.SetArgument(0, AutomationValue::MakeInteger(1));
    call.SetArgument(1, AutomationValue::MakeInteger(2));
    AutomationValue byName = AutomationValue::MakeInteger(3);
    byName.name = TextString("Style");
    call.SetArgument(2, byName);
    // The second number gives the argument its id directly. It therefore counts as named, yet its
    // id 77 reaches namedIds without any name being looked up.
    call.SetArgument(3, AutomationValue::MakeInteger(4, 77));

    EXPECT_EQ(InvokeCalls(&target, calls), 0);
    ASSERT_EQ(target.lookups.size(), 1u);
    EXPECT_EQ(target.lookups[0], (std::vector<std::u16string>{u"Plot", u"Style"}));
    const DispatchParameters& sent = target.invoked[0].parameters;
    EXPECT_EQ(target.invoked[0].id, 100);
    EXPECT_EQ(target.invoked[0].flags, 1);
    // Named from the last to the first, then the positional ones likewise.
    EXPECT_EQ(sent.namedIds, (std::vector<std::int32_t>{77, 101}));
    // The integers show where each argument ended up. The named ones, 4 and 3, come first and pair
    // with the ids 77 and 101 in the same order; then follow the positional ones, 2 before 1.
    std::vector<std::int64_t> order;
    for (const Variant& v : sent.values) order.push_back(v.integer);
    EXPECT_EQ(order, (std::vector<std::int64_t>{4, 3, 2, 1}));
    EXPECT_EQ(calls[0].result.type, kValueLong);
    // The recorder answers with the id it was called with, so 100 shows that the result of Invoke
    // was carried back into the call.
    EXPECT_EQ(calls[0].result.integer, 100);

    // The id is kept: the next batch names only the argument, after the member.
    EXPECT_EQ(InvokeCalls(&target, calls), 0);
    ASSERT_EQ(target.lookups.size(), 2u);
    // The member still heads the list because argument names are resolved together with the member
    // they belong to.
    EXPECT_EQ(target.lookups[1], (std::vector<std::u16string>{u"Plot", u"Style"}));
    // Without named arguments a known member is not looked up at all.
    std::vector<AutomationCall> plain(1);
    plain[0].member = TextString("Redraw");
    EXPECT_EQ(InvokeCalls(&target, plain), 0);
    EXPECT_EQ(InvokeCalls(&target, plain), 0);
    // Two lookups came from the batches with "Style" and one from the first "Redraw" batch. The
    // second "Redraw" batch passes the same calls again and adds none.
    EXPECT_EQ(target.lookups.size(), 3u);
}

// A batch is not undone when one of its calls fails: the calls before the failing one have already
// taken effect.
TEST(AutomationCalls, FailuresAnswerTheirCodesAndClearTheResult)
{
    Recorder target;
    std::vector<AutomationCall> calls(2);
    calls[0].member = TextString("Redraw");
    calls[1].member = TextString("Unknown");
    calls[1].result = AutomationValue::MakeInteger(9);
    // Code 8 stands for a member the target does not know. "Redraw" was carried out before it,
    // hence the single recorded call below, while "Unknown" never reached Invoke.
    EXPECT_EQ(InvokeCalls(&target, calls), 8);
    EXPECT_EQ(target.invoked.size(), 1u);
    // Without a target the batch answers 7 and touches no object.
    EXPECT_EQ(InvokeCalls(nullptr, calls), 7);

    target.answer = au::hr::kTypeMismatch;
    // Drops the unknown member, so that the failure now comes from Invoke itself and not from the
    // lookup.
    calls.resize(1);
    calls[0].result = AutomationValue::MakeInteger(9);
    EXPECT_EQ(InvokeCalls(&target, calls), au::HResultToErrorCode(au::hr::kTypeMismatch));
    // Neither the 9 set beforehand nor the id that the recorder wrote may remain, or a caller
    // could take it for an answer.
    EXPECT_EQ(calls[0].result.type, kValueEmpty);
}

// An object of the automation layer, reached through its interface.
class Plotter : public au::DispatchObject {
public:
    std::u16string title = u"first";
    const au::DispatchTable& Table() const override
    {
        // Built once and shared by all plotters. The functions therefore capture nothing and reach
        // the title through the object passed to them.
        static const au::DispatchTable table({
            au::Member::PropertyOf(
                "Title", au::Member::Kind::Property, VarType::Bstr,
                [](au::DispatchObject& s, const std::vector<Variant>&, Variant& r) {
                    r = Variant::Bstr(static_cast<Plotter&>(s).title);
                    return au::hr::kOk;
                },
                [](au::DispatchObject& s, const std::vector<Variant>&, const Variant& v) {
                    static_cast<Plotter&>(s).title = v.text;
                    return au::hr::kOk;
                }),
            au::Member::MethodOf("Scale", {VarType::I4, VarType::I4}, VarType::I4,
                                 [](au::DispatchObject&, const std::vector<Variant>& a, Variant& r) {
                                     // The order of the arguments matters here: 4 and 2 give 42,
                                     // while swapped they would give 24. This shows that arguments
                                     // sent last first are put back in order before the member
                                     // runs.
                                     r = Variant::I4(static_cast<std::int32_t>(a[0].integer * 10 + a[1].integer));
                                     return au::hr::kOk;
                                 }),
        });
        return table;
    }
};

TEST(AutomationCalls, AnObjectOfTheAutomationLayerTakesABatch)
{
    auto plotter = std::make_shared<Plotter>();
    DispatchObjectTarget target(plotter);
    std::vector<AutomationCall> calls(4);
    // Written in lower case on purpose: the table's member is "Title", and the put must find it
    // all the same.
    calls[0].member = TextString("title");
    calls[0].callKind = kCallPut;
    calls[0].SetArgument(0, AutomationValue::MakeText(TextString("Second")));
    calls[1].member = TextString("Title");
    calls[1].callKind = kCallGet;
    calls[2].member = TextString("Scale");
    calls[2].SetArgument(0, AutomationValue::MakeInteger(4));
    calls[2].SetArgument(1, AutomationValue::MakeInteger(2));
    calls[3].member = TextString("Scale");
    AutomationValue named = AutomationValue::MakeInteger(1);
    named.name = TextString("factor");
    calls[3].SetArgument(0, named);
    // The last call names an argument and fails, which makes the whole batch answer a failure; the
    // checks below show that the three calls before it were still carried out.
    EXPECT_NE(InvokeCalls(&target, calls), 0);  // the table names no arguments
    EXPECT_EQ(plotter->title, u"Second");
    // The get runs after the put of the same batch and sees the new title, so calls are carried
    // out in list order.
    EXPECT_STREQ(calls[1].result.text.c_str(), "Second");
    EXPECT_EQ(calls[2].result.integer, 42);
    EXPECT_EQ(calls[3].result.type, kValueEmpty);
}

}  // namespace
