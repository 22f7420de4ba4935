// Maple replies read token by token: names lose the placeholder prefix,
// 'v'-names and letter-digit names come back as characters and scripted
// characters, operators join or stop as the reply grammar says, whole-reply
// answers mark the translator, and numbers keep their digits exactly.
#include <gtest/gtest.h>

#include <cstring>

#include "ComputeOperations.h"
#include "AlertRecorder.h"
#include "EngineManager.h"
#include "MathTranslator.h"
#include "TextString.h"
#include "expr/EngineNodes.h"

using namespace engine_expr;

namespace {

// The parsed list spelled node by node: C<char> characters, N<text>
// numbers, S<char>[subscript]'prime scripts, F<code> functions, /
// fractions, ^ script operators.
std::string Spell(const EngineExprNode& node);

std::string SpellList(const EngineExprList& list)
{
    std::string s;
    for (unsigned i = 1; i <= list.ChildCount(); ++i) s += (i > 1 ? " " : "") + Spell(*list.ChildAt(i));
    return s;
}

std::string Spell(const EngineExprNode& node)
{
    switch (node.Kind()) {
    case kChar: return "C" + std::to_string(static_cast<const EngineCharNode&>(node).GetChar());
    case kNumber: return "N" + static_cast<const EngineNumberNode&>(node).Text();
    case kScript: {
        const auto& script = static_cast<const EngineScriptNode&>(node);
        std::string s = "S" + std::to_string(script.GetChar());
        if (script.Subscript()) s += "[" + SpellList(*script.Subscript()) + "]";
        if (!script.Prime().empty()) s += "'" + script.Prime();
        return s;
    }
    case kFunction: return "F" + std::to_string(static_cast<const EngineFunctionNode&>(node).Code());
    case kFraction: {
        const auto& f = static_cast<const EngineFractionNode&>(node);
        return "/(" + (f.Part(1) ? SpellList(*f.Part(1)) : std::string()) + ")";
    }
    case kScriptOp: return "^";
    default: return "K" + std::to_string(node.Kind());
    }
}

struct Parsed {
    std::string spelled;
    int result = 0;
    std::vector<unsigned> alerts;
};

Parsed Parse(const std::string& reply, int stop = kStopWhole, int command = 0, std::uint16_t placeholder = 3, int dialect = kDialectMaple)
{
    AlertRecorder alerts;
    MathTranslator translator;
    translator.SetDocument(placeholder);
    translator.SetCommand(command);
    std::string text = reply;
    EngineExprList list(kTopLevel);
    std::size_t position = 0;
    Parsed parsed;
    parsed.result = dialect == kDialectMupad ? ParseMupadReply(list, nullptr, text.data(), position, text.size(), translator, stop)
                                             : ParseMapleReply(list, nullptr, text.data(), position, text.size(), translator, stop);
    parsed.spelled = SpellList(list);
    parsed.alerts = alerts.ids;
    return parsed;
}

TEST(ReplyParse, TokensBecomeNodes)
{
    struct Case {
        const char* reply;
        int stop;
        const char* spelled;
    };
    const Case cases[] = {
        {"q3x", kStopWhole, "C120"},  // the placeholder prefix goes
        {"q3", kStopWhole, "S113[N3]"},  // not longer than the prefix: a letter and digits
        {"v945", kStopWhole, "C945"},
        {"v945p2", kStopWhole, "S945'2"},
        {"x12", kStopWhole, "S120[N12]"},  // letter and digits: a subscript
        {"2*x", kStopWhole, "N2 C120"},  // the star is dropped
        {"1*x", kStopWhole, "C120"},  // and so is a factor 1
        {"x<=1", kStopWhole, "C120 C8804 N1"},
        {"x<>1", kStopWhole, "C120 C8800 N1"},
        {"x>=1", kStopWhole, "C120 C8805 N1"},
        {"x< =1", kStopWhole, "C120 C60 C61 N1"},
        {"1,2", kStopEntry, "N1"},  // stop mode 15 ends at the comma
        {"1,2", kStopWhole, "N1 C44 N2"},
        {"1..5", kStopWhole, "N1 C9004 N5"},
        {"1..5", kStopRange, "N1"},
        {"Pi+infinity", kStopWhole, "C58138 C43 C8734"},
        {"{}", kStopWhole, "C8709"},
        {"xQSUB1ESUB", kStopWhole, "S120[N1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const Parsed parsed = Parse(c.reply, c.stop);
        EXPECT_EQ(parsed.spelled, c.spelled);
        EXPECT_EQ(parsed.result, 0);
    }
}

TEST(ReplyParse, VNamesGiveTheirCharacterAndSuffix)
{
    struct Case {
        const char* word;
        bool isVName;
        int code;
        const char* suffix;
    };
    const Case cases[] = {{"v945", true, 945, ""},  {"v945p2", true, 945, "2"}, {"v68pq3ab", true, 68, "ab"}, {"v12ODE", false, 0, ""},
                          {"v12DIM", false, 0, ""}, {"va", false, 0, ""},       {"v", false, 0, ""},          {"x945", false, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        char16_t code = 0;
        std::string suffix;
        EXPECT_EQ(ReadVName(c.word, std::strlen(c.word), code, suffix), c.isVName);
        if (c.isVName) {
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(suffix, c.suffix);
        }
    }
    // A slash takes the item before it as its numerator.
    EXPECT_EQ(Parse("a/b").spelled.substr(0, 6), "/(C97)");
}

TEST(ReplyParse, WholeReplyAnswersMarkTheTranslator)
{
    struct Case {
        const char* reply;
        int command;
        bool noSolution;
        const char* spelled;
    };
    const Case cases[] = {
        {"nothing known about x", compute::kNothingKnownReply, false, ""},
        {"x NoSol", 0, true, ""},
        {"x is assumed to be: 5", compute::kAssumedReply, false, "N5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        MathTranslator translator;
        std::string text = c.reply;
        EngineExprList list(kTopLevel);
        std::size_t position = 0;
        EXPECT_EQ(ParseMapleReply(list, nullptr, text.data(), position, text.size(), translator, kStopWhole), 0);
        EXPECT_EQ(translator.Command(), c.command);
        EXPECT_EQ(translator.NoSolution(), c.noSolution);
        EXPECT_EQ(SpellList(list), c.spelled);
    }
    // Under the commands that end early, the early-end word ends the parse.
    EXPECT_EQ(Parse("x+FAIL+y", kStopWhole, compute::kSolveRecursion).spelled, "C120 C43");
}

TEST(ReplyParse, TheImaginaryUnitFollowsTheSetting)
{
    EngineManager& manager = EngineManager::Instance();
    const std::int32_t before = manager.GetOption(5, nullptr);
    for (const int j : {0, 1}) {
        SCOPED_TRACE(j);
        manager.SetOption(5, j);
        MathTranslator translator;
        translator.SetManager(&manager);
        std::string text = "2+3*I+E";
        EngineExprList list(kTopLevel);
        std::size_t position = 0;
        ASSERT_EQ(ParseMapleReply(list, nullptr, text.data(), position, text.size(), translator, kStopWhole), 0);
        EXPECT_EQ(SpellList(list), std::string("N2 C43 N3 C") + (j ? "106" : "105") + " C43 C101");
    }
    manager.SetOption(5, before);
}

TEST(ReplyParse, OperatorsWithoutAnOperandAreRefused)
{
    for (const char* reply : {"/x", "!"}) {
        SCOPED_TRACE(reply);
        const Parsed parsed = Parse(reply);
        ASSERT_EQ(parsed.alerts.size(), 1u);
        EXPECT_EQ(parsed.alerts[0], 5304u);
    }
}

TEST(ReplyParse, BadRepliesEndWithoutCrashing)
{
    // Deep nesting is refused before the stack is at risk; huge numbers
    // keep every digit.
    const std::string deep = std::string(10000, '(') + "x" + std::string(10000, ')');
    Parse(deep);
    // Subscripts nested 10,000 deep are read by the parser itself: the
    // nesting is refused with the parser's alert.
    std::string scripts = "x";
    for (int i = 0; i < 10000; ++i) scripts += "QSUBx";
    for (int i = 0; i < 10000; ++i) scripts += "ESUB";
    const Parsed refused = Parse(scripts);
    EXPECT_NE(refused.result, 0);
    EXPECT_EQ(refused.alerts, std::vector<unsigned>{5304});
    const std::string digits(10000, '7');
    const Parsed huge = Parse(digits);
    EXPECT_EQ(huge.spelled, "N" + digits);
    // The parse never runs past the end of the reply, whatever the reply.
    for (const char* reply : {"(", "x+", "[[[", "f(", "\x01\x02", ")", "q3", "v", "v99999999", "\xa2(\xc7x-1D", "D", "x[", "a<", "1.", "..",
                              "(@", "2DIM(!{x"}) {
        SCOPED_TRACE(reply);
        MathTranslator translator;
        std::string text = reply;
        EngineExprList list(kTopLevel);
        std::size_t position = 0;
        AlertRecorder alerts;
        ParseMapleReply(list, nullptr, text.data(), position, text.size(), translator, kStopWhole);
        EXPECT_LE(position, text.size());
    }
}

// MuPAD replies: the Maple grammar with MuPAD's words and signs.
TEST(ReplyParse, MupadRepliesReadInMupadsWords)
{
    struct Case {
        const char* reply;
        int stop;
        const char* spelled;
    };
    const Case cases[] = {
        {"q3x -> q3x^2", kStopWhole, "C9006"},  // a procedure is its sign alone
        {"x NoSol ->", kStopWhole, ""},  // the whole-reply answers come first
        {"linalg::det(q3A)", kStopWhole, "F8010"},  // a library word is one word
        {"PIQSUB1ESUB", kStopWhole, "S58138[N1]"},  // PI is pi ...
        {"PiQSUB1ESUB", kStopWhole, "S80[N1]"},  // ... Pi is a P
        {"PI+infinity", kStopWhole, "C58138 C43 C8734"},
        {"1...5", kStopWhole, "N1 C9004 N5"},
        {"1...5", kStopRange, "N1 C9004 N5"},  // three dots do not stop a range read
        {"1..5", kStopRange, "N1"},
        {"q3a|q3b", kStopWhole, "C97 C8739 C98"},
        {"q3A intersect q3B", kStopWhole, "C65 C8745 C66"},
        {"q3A minus q3B", kStopWhole, "C65 C8726 C66"},
        {"q3A union q3B", kStopWhole, "C65 C8746 C66"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const Parsed parsed = Parse(c.reply, c.stop, 0, 3, kDialectMupad);
        EXPECT_EQ(parsed.spelled, c.spelled);
        EXPECT_EQ(parsed.result, 0);
    }
    // The same text read as Maple: '|' is passed over, Pi is pi.
    EXPECT_EQ(Parse("q3a|q3b").spelled, "C97 C98");
    EXPECT_EQ(Parse("PiQSUB1ESUB").spelled, "S58138[N1]");
    // A reply the MuPAD reader cannot read shows its own alert.
    const Parsed refused = Parse("/x", kStopWhole, 0, 3, kDialectMupad);
    ASSERT_EQ(refused.alerts.size(), 1u);
    EXPECT_EQ(refused.alerts[0], 5305u);
}

TEST(NumberNode, EngineNumeralsKeepTheirDigitsAndComeBackAsTheSettingsSay)
{
    struct Case {
        const char* reply;
        const char* stored;
        const char* tex;  // with 10 significant digits, positional up to 5
    };
    const Case cases[] = {
        {"3.14159", "314159,-5", "3.141\\,59"},
        {".000123", "000123,-6", "0.000\\,123"},
        // Leading zeros count no significant digits: ten are shown.
        {"0.33333333333333", "033333333333333,-14", "0.333\\,333\\,333\\,\\allowbreak 3"},
        {"0.000123456789012", "0000123456789012,-15", "1.234\\,567\\,89\\times 10^{-4}"},
        {"0.0", "00,-1", "0.0"},
        {"1.0e-12", "10,-13", "1.0\\times 10^{-12}"},
        {"2.5e7", "25,6", "2.5\\times 10^{7}"},
        {"100.0", "1000,-1", "100.0"},
        {"2.5", "25,-1", "2.5"},
        {"12345", "12345", "12\\,345"},
        {"-123456", "-123456", "-123\\,456"},
        {"1234567890", "1234567890", "1\\,\\allowbreak 234\\,567\\,890"},
        {"1234", "1234", "1234"},
        {"1e-5", "1e-5", "1e-5"},
        // An exponent past any meaning is held at a bound rather than overflowing.
        {"1.5e99999999999999999999", "15,999999998", "1.5\\times 10^{999999999}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        std::string text = c.reply;
        const bool negative = text[0] == '-';
        EngineNumberNode number("");
        MathTranslator translator;
        std::size_t position = negative ? 1 : 0;
        number.ReadMapleArgs(nullptr, text.data(), position, text.size(), translator, 0);
        EXPECT_EQ(position, text.size());
        const std::string stored = (negative ? "-" : "") + number.Text();
        EXPECT_EQ(stored, c.stored);
        EngineNumberNode shown(stored);
        if (number.IsFloat()) {
            ByteBuffer out;
            number.WriteFloatTeX(out, 10, 5);
            EXPECT_EQ(std::string(out.GetData(), out.GetLength()), c.tex);
        } else {
            EXPECT_EQ(WriteExpr(shown, translator, kDialectTeX), c.tex);
        }
    }
    // 9.99 shown with two digits carries into a new first digit.
    EngineNumberNode carry("");
    std::string text = "9.99";
    std::size_t position = 0;
    MathTranslator translator;
    carry.ReadMapleArgs(nullptr, text.data(), position, text.size(), translator, 0);
    ByteBuffer out;
    carry.WriteFloatTeX(out, 2, 5);
    EXPECT_EQ(std::string(out.GetData(), out.GetLength()), "10.0");
    // The float form goes to the engine as mantissa and power of ten.
    EXPECT_EQ(WriteExpr(carry, translator, kDialectMaple), "Float(999,-2)");
}

}  // namespace
