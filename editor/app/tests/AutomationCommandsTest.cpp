// What the View's command members hand their editor commands: the kind and
// the argument each encoding makes of the call's values, after the call's
// own conversions.
#include <gtest/gtest.h>

#include "Automation.h"
#include "platform/automation/ComValues.h"

using automation::EncodedCommand;
using lwp::automation::Variant;
using Form = EncodedCommand::Form;

namespace {

// Runs tables of calls through EncodeViewCommand, which takes a member name and a list of Variant
// values and fills an EncodedCommand. The first table compares the kind, the form and the texts or
// number that come out; the second holds calls that must be refused. No program or view is
// started.
struct Case {
    const char* what;
    const char* member;
    std::vector<Variant> args;
    int kind;
    Form form;
    std::vector<std::string> texts;
    // Rows that give no number expect 0, so the field is also checked for commands that carry
    // texts or nothing.
    int number = 0;
};

}  // namespace

// The rows pin down the conversions. Only a true Bool gives "-1", while the number 5 and the text
// "1" give "0" as flags. A double of 2.5 gives "2", so the half is not rounded up, and places left
// out at the end of a list become empty texts.
TEST(AutomationCommands, MembersEncodeTheirArguments)
{
    lwp::automation::SetConversionCodePage(1252);
    const Case cases[] = {
        {"flag TRUE is -1", "Evaluate", {Variant::Bool(true)}, 103, Form::Text, {"-1"}},
        {"flag FALSE is 0", "Evaluate", {Variant::Bool(false)}, 103, Form::Text, {"0"}},
        {"flag of a number is 0", "Evaluate", {Variant::I4(5)}, 103, Form::Text, {"0"}},
        {"flag of a text is 0", "Simplify", {Variant::Bstr(u"1")}, 105, Form::Text, {"0"}},
        {"omitted flag is 0", "Evaluate", {Variant::Missing()}, 103, Form::Text, {"0"}},
        {"Expand is Evaluate", "expand", {Variant::Bool(true)}, 103, Form::Text, {"-1"}},
        {"VARIANT text whole", "SolveExact", {Variant::Bstr(u"x=1, y=2")}, 131, Form::Text, {"x=1, y=2"}},
        {"VARIANT number is empty", "SolveExact", {Variant::I4(1)}, 131, Form::Text, {""}},
        {"number, converted from long", "Rewrite", {Variant::I4(-7)}, 129, Form::Text, {"-7"}},
        {"number, rounded from a double", "MatrixReshape", {Variant::R8(2.5)}, 151, Form::Text, {"2"}},
        {"character code", "InsertChar", {Variant::Bstr(u"A")}, 1, Form::Text, {"65"}},
        {"character code above 127", "InsertChar", {Variant::Bstr(u"\u00e9t\u00e9")}, 1, Form::Text, {"233"}},
        {"character code of nothing", "InsertChar", {Variant::Bstr(u"")}, 1, Form::Text, {"0"}},
        {"list with empty places", "ApproxInt", {Variant::I2(3), Variant::I2(10)}, 126, Form::List, {"3", "10", "", ""}},
        {"Moment with a text", "Moment", {Variant::I2(2), Variant::Bstr(u"m")}, 172, Form::List, {"2", "m"}},
        {"Moment with no text is M", "Moment", {Variant::I2(2), Variant::Missing()}, 172, Form::List, {"2", "M"}},
        {"Moment with a number is M", "Moment", {Variant::I2(2), Variant::R8(1.5)}, 172, Form::List, {"2", "M"}},
        {"plot number", "Plot2DParametric", {}, 169, Form::Number, {}, 20171},
        {"plot number before the gap", "Plot2DODE", {}, 169, Form::Number, {}, 20158},
        {"no argument", "CheckEquality", {}, 113, Form::None, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each row, so that nothing left by the row before can satisfy a check.
        EncodedCommand e;
        ASSERT_TRUE(automation::EncodeViewCommand(c.member, c.args, e));
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.form, c.form);
        EXPECT_EQ(e.texts, c.texts);
        EXPECT_EQ(e.number, c.number);
    }
    // The setting outlives the test body, so 1252 must not stay in force for tests that run later
    // in the same process.
    lwp::automation::SetConversionCodePage(0);
}

// Refusal shows in the false return alone. 70000 does not fit the 16-bit number Rewrite takes,
// "many" is no number at all, and ApproxInt accepts two values with the rest left out but not one.
TEST(AutomationCommands, CallsThatMakeNoCommand)
{
    const struct {
        const char* what;
        const char* member;
        std::vector<Variant> args;
    } cases[] = {
        {"no such member", "NoSuchCommand", {}},
        {"a window member", "Activate", {}},
        {"number out of range", "Rewrite", {Variant::I4(70000)}},
        {"text for a number", "Rewrite", {Variant::Bstr(u"many")}},
        {"too few", "ApproxInt", {Variant::I2(1)}},
        {"omitted where not optional", "Rewrite", {Variant::Missing()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EncodedCommand e;
        EXPECT_FALSE(automation::EncodeViewCommand(c.member, c.args, e));
    }
}
