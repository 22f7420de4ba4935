// Reading a Maple reply token by token into an engine list: one node per
// token; a node reads its own arguments (calling this parser again on its
// child lists with a stop mode), and '/', '!', '^', '[' and '**' take the
// item before them.
#include <cstdio>
#include <cstring>
#include <string>

#include "AppAlerts.h"
#include "AsciiText.h"
#include "ComputeOperations.h"
#include "EngineManager.h"
#include "EngineNodes.h"
#include "EngineWords.h"
#include "ExprHelpers.h"
#include "MathTranslator.h"
#include "AlertIds.h"

using namespace engine_expr;

namespace {

// Nested reads call the parser again through the node readers; a reply
// nested deeper than this is refused rather than read at the cost of the
// stack.
constexpr int kNestingLimit = 300;
// How many ParseMapleReply calls are open on this thread. It has to live outside the function,
// because the recursion runs through the node readers and they pass no depth on.
thread_local int gNesting = 0;
// The dialect of the reply being read: the node readers call this parser
// again for their parts, and read a MuPAD reply's parts as MuPAD.
thread_local int gReplyDialect = kDialectMaple;

// The destructor takes the count back on each of the parser's many returns, the refusing one
// included.
struct NestingGuard {
    NestingGuard() { ++gNesting; }
    ~NestingGuard() { --gNesting; }
};

// The list of an exponent (a superscript).
constexpr int kSuperscriptList = 29;

using asciitext::IsLetter;
// A MuPAD word runs on over library qualifiers and underscores.
bool IsWordChar(char c, bool mupad) { return IsLetter(c) || (c >= '0' && c <= '9') || (mupad && (c == ':' || c == '_')); }
using asciitext::IsDigit;

bool InGroup(int command, std::initializer_list<int> codes)
{
    for (int c : codes)
        if (c == command) return true;
    return false;
}

// The length is compared with the end first, so a position at or close to the end answers false
// without reading past it.
bool StartsWith(const char* text, std::size_t position, std::size_t end, const char* word)
{
    const std::size_t n = std::strlen(word);
    return position + n <= end && std::memcmp(text + position, word, n) == 0;
}

// Whether the text holds a phrase anywhere.
bool Holds(const char* text, std::size_t end, const char* phrase)
{
    // The bound is written as i + n <= end because end - n would wrap round for a phrase longer
    // than the text.
    const std::size_t n = std::strlen(phrase);
    for (std::size_t i = 0; i + n <= end; ++i)
        if (std::memcmp(text + i, phrase, n) == 0) return true;
    return false;
}

// Without a manager the answer is 0, the same as for a name of no special kind. The callers here
// test for 11, read as a function, and for 7, which gets a code of its own.
int LookupKind(MathTranslator& translator, const char* word, std::size_t length)
{
    EngineManager* manager = translator.Manager();
    return manager ? manager->LookupName(word, static_cast<int>(length), translator.Document()) : 0;
}

// Bracket-syntax replies of a few commands come back in forms that the
// token grammar reads once they are rewritten: a mixed number's first
// comma becomes the space between its parts, and some commands' lists
// become sums or runs of items.
void RewriteBracketReply(char* text, std::size_t& position, std::size_t end, int command)
{
    // The text is rewritten in place, character for character, so that its length and the
    // positions in it stay valid.
    if (StartsWith(text, position, end, "mix")) {
        if (char* comma = static_cast<char*>(std::memchr(text, ',', end))) *comma = ' ';
        // The position is no longer 0 after this, so the rewriting for single commands below is
        // left out.
        position = std::min(end, position + 7);
    }
    // The rewriting below covers the whole text, so it is kept to a read that starts at its
    // beginning.
    if (position != 0) return;
    switch (command) {
    // Two bars become a comma and a blank: "x=1||x=2" is then read as "x=1, x=2".
    case compute::kPolyRoots:
        for (std::size_t i = 0; i + 1 < end; ++i)
            if (text[i] == '|' && text[i + 1] == '|') {
                text[i] = ',';
                text[i + 1] = ' ';
            }
        break;
    case compute::kPolySort:
        // Looks two places on, past the blank after the comma. In "{x^2, -3 x, 4}" the first comma
        // meets a minus and becomes a blank, because the sign already joins the terms; the second
        // becomes '+'. The read then starts behind the opening brace, and the closing one ends it.
        for (std::size_t i = 0; i < end; ++i)
            if (text[i] == ',') text[i] = i + 2 < end && text[i + 2] == '-' ? ' ' : '+';
        position = std::min<std::size_t>(end, 1);
        break;
    case compute::kPowerSeries:
    case compute::kFitCurveLinear:
    case compute::kFitCurveThroughOrigin:
    case compute::kFitCurvePolynomial:
        // The terms of a series are added up, while the results of a fit are only set side by
        // side.
        for (std::size_t i = 0; i < end; ++i)
            if (text[i] == ',') text[i] = command == compute::kPowerSeries ? '+' : ' ';
        position = std::min<std::size_t>(end, 1);
        break;
    case compute::kQuantile: position = std::min<std::size_t>(end, 1); break;
    default: break;
    }
}

// A subscripted name registered as a function (or, outside the bracket
// syntax, followed by its argument list) names an application: the
// function node that reads it, else the script node itself.
std::unique_ptr<EngineExprNode> ApplyScriptedName(std::unique_ptr<EngineScriptNode> script, ComputeContext* context, char* text,
                                                  std::size_t& position, std::size_t end, MathTranslator& translator, bool bracket,
                                                  int& result)
{
    // A name that has only a prime comes back unchanged, even if an argument list follows.
    if (!script->Subscript()) return script;
    const bool registered = EngineExprList::ClassifyName(*script, translator) == 11;
    // In the bracket syntax only a registered name is applied. Otherwise an opening bracket right
    // after the name is enough, while registration alone does not count under the numeric ODE
    // command.
    const bool applied = bracket ? registered
                                 : (registered && translator.Command() != compute::kSolveODENumeric) ||
                                       (position < end && text[position] == '(');
    if (!applied) return script;
    auto function = std::make_unique<EngineFunctionNode>(0, std::string());
    // The script node moves into the function and stands for its name, which is why the function
    // itself has code 0 and an empty name. The reader's result goes back through the reference,
    // since the return value is the node.
    result = function->ReadApplicationArgs(context, text, position, end, std::move(script), translator, bracket);
    return function;
}

// A scripted name of a bracket-syntax reply: the subscript after "[SUB"
// (the rewritten "QSUB") or between doubled brackets (an index).
int ReadBracketSubscript(EngineScriptNode& script, ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                         MathTranslator& translator)
{
    // Without a subscript the position stays where it was and 0 is returned, so this can be called
    // after any scripted or primed name.
    const bool indexed = StartsWith(text, position, end, "[[");
    if (!indexed && !StartsWith(text, position, end, "[SUB")) return 0;
    position += indexed ? 2 : 4;
    auto sub = std::make_unique<EngineExprList>(kScriptList);
    // The nested call keeps the dialect now set for the thread, so the subscript is read in the
    // bracket syntax too.
    const int result = ParseMapleReply(*sub, context, text, position, end, translator, kStopClose);
    // The read stops on the closing ']' (on the last letter of "]SUB",
    // the rewritten "ESUB").
    for (int closing = indexed ? 2 : 1; closing > 0 && position < end && (text[position] == ']' || !indexed); --closing) ++position;
    // The subscript is attached even when its read failed; the result tells the caller.
    script.SetSubscript(std::move(sub));
    return result;
}

// The token of a word in a bracket-syntax reply. Words are letters and
// digits; the engine's words are looked up in the bracket table and every
// other word is a name of the document. Answers the nested read's result,
// or kEndOfReply when the reply ends here.
constexpr int kEndOfReply = -1;

// What ReadBracketWord hands back to the main loop. The code is passed to the node's own reader,
// complete says that this reader is not to be called, and stop ends the current list without a
// node.
struct BracketToken {
    std::unique_ptr<EngineExprNode> node;
    int code = 0;
    bool complete = false;
    bool stop = false;
};

// The tests run from the special to the general: document prefix, scripted or primed name,
// character name, letter with a digit, then the engine's words. The position is left behind what
// the node no longer has to read. For a plain name it stays on the word, because the node's reader
// starts there.
int ReadBracketWord(BracketToken& token, EngineExprList& list, ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                    MathTranslator& translator, bool earlyEnd, bool columnGroup)
{
    std::size_t wordEnd = position + 1;
    while (wordEnd < end && IsWordChar(text[wordEnd], false)) ++wordEnd;
    const char* word = text + position;
    std::size_t length = wordEnd - position;
    char16_t vcode = 0;
    std::string suffix;
    const bool scripted = StartsWith(text, wordEnd, end, "[SUB") || StartsWith(text, wordEnd, end, "[[");
    // Other names keep their letters, but a character name and a
    // subscripted name come back with the document prefix that the
    // scripted name's writer gives them.
    char prefix[16];
    // "q" with the longest int takes 12 characters and its terminator, so the buffer is large
    // enough and the returned length is that of the text actually stored.
    const auto prefixLength = static_cast<std::size_t>(std::snprintf(prefix, sizeof prefix, "q%d", translator.PlaceholderNumber()));
    // The prefix goes only if a scripted or a character name is left. With placeholder number 3,
    // "q3v945" becomes "v945", while "q3abc" keeps its prefix.
    if (length > prefixLength && std::memcmp(word, prefix, prefixLength) == 0 &&
        (scripted || ReadVName(word + prefixLength, length - prefixLength, vcode, suffix))) {
        word += prefixLength;
        length -= prefixLength;
        position += prefixLength;
    }
    // Read again because the word may have lost its prefix since the last test.
    const bool vname = ReadVName(word, length, vcode, suffix);
    if ((vname && !suffix.empty()) || scripted) {
        auto script = std::make_unique<EngineScriptNode>(vname ? vcode : static_cast<char16_t>(word[0]));
        script->SetPrime(suffix);
        position = wordEnd;
        int result = ReadBracketSubscript(*script, context, text, position, end, translator);
        // The application is looked for only if the subscript was read; otherwise the bare script
        // goes back together with the error.
        if (result == 0) token.node = ApplyScriptedName(std::move(script), context, text, position, end, translator, true, result);
        else token.node = std::move(script);
        token.complete = true;
        return result;
    }
    if (vname) {
        position = wordEnd;
        // A registered function is left incomplete so that its reader takes the arguments that
        // follow. Any other character name is finished as it stands.
        if (LookupKind(translator, word, length) == 11) {
            token.node = std::make_unique<EngineFunctionNode>(vcode, std::string());
        } else {
            token.node = std::make_unique<EngineCharNode>(vcode);
            token.complete = true;
        }
        return 0;
    }
    if (length == 2 && IsDigit(word[1])) {
        // A letter and one digit: the digit is its subscript.
        auto script = std::make_unique<EngineScriptNode>(static_cast<char16_t>(word[0]));
        auto sub = std::make_unique<EngineExprList>(kScriptList);
        sub->Append(std::make_unique<EngineNumberNode>(std::string(1, word[1])));
        script->SetSubscript(std::move(sub));
        position = wordEnd;
        token.node = std::move(script);
        token.complete = true;
        return 0;
    }
    // The number answered here picks the node. 0 means that the word is not the engine's and is
    // looked up as a name of the document.
    int code = engine_words::FindEngineName(1, engine_words::kBracket, word, length);
    if (code >= 20500 && code <= 27207) code = 0;
    // Under the solve-recursion commands this word ends the answer. What follows it is dropped,
    // and the caller reports success.
    if (code == 11029 && earlyEnd) {
        position = end;
        return kEndOfReply;
    }
    if (code == 11029) code = 0;
    token.code = code;
    // For words that are a single sign. The position is still moved behind the word by the common
    // lines after the switch.
    auto character = [&](char16_t ch) {
        token.node = std::make_unique<EngineCharNode>(ch);
        token.complete = true;
    };
    switch (code) {
    case 0: {
        const int kind = LookupKind(translator, word, length);
        // D is read as a function even when it is not registered. The position moves past the
        // letter, so the reader starts at what follows it.
        if (length == 1 && (kind == 11 || word[0] == 'D')) {
            token.node = std::make_unique<EngineFunctionNode>(static_cast<unsigned char>(word[0]), std::string(1, word[0]));
            ++position;
        } else if (length == 1) {
            token.node = std::make_unique<EngineCharNode>(static_cast<char16_t>(word[0]));
        } else {
            // Kind 7 has its own code and every other longer name the general one. The code is
            // stored in the token as well, because the node's reader receives it from there.
            token.code = kind == 7 ? 8996 : 8998;
            token.node = std::make_unique<EngineFunctionNode>(token.code, std::string(word, length));
        }
        return 0;
    }
    case 8052: token.node = std::make_unique<EngineFractionNode>(); break;
    case 8076: {
        // A number's power, read at once from the word on; a power of one
        // is the number itself.
        auto power = std::make_unique<EngineScriptOpNode>();
        const int result = power->ReadBracketArgs(context, text, position, end, translator, code);
        if (!power->Exponent() && power->Base() && power->Base()->ChildCount() == 1) token.node = power->Base()->TakeLast();
        else token.node = std::move(power);
        token.complete = true;
        return result;
    }
    case 8057:
    case 8074:
    case 8075: token.node = std::make_unique<EngineFenceNode>(0, 0); break;
    // 58138 lies in the private-use area and is the same character the Maple branch gives to Pi.
    // 8734 is the infinity sign.
    case 9000: character(58138); break;
    case 9001: character(8734); break;
    // For these words the table's code serves directly as the character code.
    case 9002:
    case 9003:
    case 9005:
    case 9006:
    case 9007:
    case 9010: character(static_cast<char16_t>(code)); break;
    // An operator that takes the item before it out of the list. With nothing there that can carry
    // an index, the read of this list stops and the word stays unread.
    case 9008: {
        EngineExprNode* operand = list.Last();
        if (!operand || !expr_family::CanTakeIndex(operand)) {
            token.stop = true;
            return 0;
        }
        token.node = std::make_unique<EngineScriptOpNode>();
        token.node->TakeOperand(list.TakeLast());
        break;
    }
    case 9009: token.stop = true; return 0;
    case 10000: token.node = std::make_unique<EngineNumberNode>(std::string()); break;
    case 10001:
    case 10002:
    case 10004:
    case 10005:
    case 10013:
    case 10015:
        token.node = std::make_unique<EngineBigOpNode>(code == 10001                    ? EngineBigOpNode::kProduct
                                                       : code == 10002 || code == 10013 ? EngineBigOpNode::kSum
                                                       : code == 10015                  ? EngineBigOpNode::kLimit
                                                                                        : EngineBigOpNode::kIntegral);
        break;
    case 10007:
    case 10008:
    case 11008:
    case 11009:
        // No vector input here: the vector words read as matrices, a
        // column under the commands that take columns.
        if (columnGroup && translator.Manager()) translator.Manager()->SetVectorShape(0);
        // Starts with no rows or columns; nothing is known of its size before its arguments are
        // read.
        token.node = std::make_unique<EngineMatrixNode>(0, 0);
        break;
    // 8745 is the intersection sign, and 8746 below it the union sign.
    case 11034: character(8745); break;
    case 11036: character(8746); break;
    default: token.node = std::make_unique<EngineFunctionNode>(code, std::string(word, length)); break;
    }
    // Reached by the cases that leave the switch with break. Those that set the position
    // themselves, or want it left on the word, return before this.
    position = wordEnd;
    // After 9005 one more character is passed over. After 9006 and 9010 the rest of the reply is
    // dropped.
    if (code == 9005) position = std::min(end, position + 1);
    else if (code == 9006 || code == 9010) position = end;
    return 0;
}

}  // namespace

// Reads 'v', a decimal character code and, after a 'p', a suffix that the callers use as the
// prime. "v945pq3abc" gives code 945 and suffix "abc": behind the 'p' the "q3" is skipped. The
// word is not terminated, so the length is the only bound.
bool ReadVName(const char* word, std::size_t length, char16_t& code, std::string& suffix)
{
    // Cleared before the first test, so a caller never sees the suffix of an earlier word. The
    // code is written only once the digits have been accepted.
    suffix.clear();
    // Longer words with one of these endings are not character names, even if they begin with 'v'
    // and a digit.
    if (length > 3 && (std::memcmp(word + length - 3, "DIM", 3) == 0 || std::memcmp(word + length - 3, "ODE", 3) == 0)) return false;
    if (length < 2 || word[0] != 'v' || !IsDigit(word[1])) return false;
    std::size_t i = 1;
    unsigned value = 0;
    while (i < length && IsDigit(word[i])) {
        value = value * 10 + static_cast<unsigned>(word[i] - '0');
        // Tested after each digit, which keeps the value within 16 bits and the multiplication far
        // from overflow however many digits there are.
        if (value > 0xFFFF) return false;
        ++i;
    }
    code = static_cast<char16_t>(value);
    if (i < length && word[i] == 'p') {
        std::size_t s = i + 1;
        // The suffix loses a leading placeholder prefix ('q' and digits).
        if (s < length && word[s] == 'q') {
            ++s;
            while (s < length && IsDigit(word[s])) ++s;
        }
        suffix.assign(word + s, length - s);
    }
    return true;
}

// Saves the dialect it replaces, so scopes can be nested: a part read in one dialect gives the
// outer reply its own back when the scope ends.
ReplyDialectScope::ReplyDialectScope(int dialect) : saved_(gReplyDialect) { gReplyDialect = dialect; }
ReplyDialectScope::~ReplyDialectScope() { gReplyDialect = saved_; }

// The grammar is that of ParseMapleReply. The scope has to stay alive for the whole call, because
// the node readers inside it ask for the dialect again.
int ParseMupadReply(EngineExprList& list, ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                    MathTranslator& translator, int stop)
{
    ReplyDialectScope scope(kDialectMupad);
    return ParseMapleReply(list, context, text, position, end, translator, stop);
}

int ParseBracketReply(EngineExprList& list, ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                      MathTranslator& translator, int stop)
{
    ReplyDialectScope scope(kDialectBracket);
    return ParseMapleReply(list, context, text, position, end, translator, stop);
}

// Reads items into the list until the text ends, a closing sign turns up or the stop mode is met,
// and leaves the position on the first character not taken. Each turn picks a node from the next
// characters, lets it read its own arguments and appends it; postfix signs first take the last
// item out again. The text is rewritten in places and must be terminated by a zero. Answers 0 or a
// nested reader's error. Despite its name it serves all three dialects, using the one set for the
// thread.
int ParseMapleReply(EngineExprList& list, ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                    MathTranslator& translator, int stop)
{
    NestingGuard guard;
    const bool mupad = gReplyDialect == kDialectMupad;
    const bool bracket = gReplyDialect == kDialectBracket;
    const int wordTable = mupad ? engine_words::kMupad : engine_words::kMaple;
    const bool topLevel = list.Kind() == kTopLevel;
    // The guard has already counted this call, so 300 nested reads pass and the next is refused.
    // Moving to the end and answering 1 keeps the outer reads from going on with the rest.
    if (gNesting > kNestingLimit) {
        translator.SetFailed(true);
        position = end;
        return 1;
    }
    // Whole-reply answers (the bracket syntax has none).
    if (const char* assumed = position == 0 && !bracket ? std::strstr(text, "is assumed to be") : nullptr) {
        // The phrase has 16 characters; the 17th step passes the blank after it, so in "x is
        // assumed to be real" the read starts at "real". The limit matters when the phrase ends
        // the reply.
        position = std::min(end, static_cast<std::size_t>(assumed - text) + 17);
        translator.SetCommand(compute::kAssumedReply);
    }
    // The whole reply's answers are looked for once, not again by every
    // nested read (which would make a long reply's parse quadratic).
    if (position == 0 && !bracket && Holds(text, end, "nothing known")) {
        // The list stays empty and the result is 0. The answer is carried by the command, which
        // the caller has to look at, as it does the no-solution flag set below.
        translator.SetCommand(compute::kNothingKnownReply);
        return 0;
    }
    if (position == 0 && !bracket && Holds(text, end, "NoSol")) {
        translator.SetNoSolution(true);
        return 0;
    }
    if (mupad && position == 0 && Holds(text, end, "->")) {
        // A procedure: the answer is the procedure sign alone.
        list.Append(std::make_unique<EngineCharNode>(9006));
        position = end;
        return 0;
    }
    if (position == 0)
        for (std::size_t i = 0; i + 4 <= end; ++i) {
            // Only the first letter changes, so the markers become "[SUB" and "]SUB" at their old
            // length. The bracket cases of the loop then find them, and step over the three
            // letters left.
            if (std::memcmp(text + i, "QSUB", 4) == 0) text[i] = '[';
            else if (std::memcmp(text + i, "ESUB", 4) == 0) text[i] = ']';
        }

    // Read only now, because the assumed-reply test above may have set another command.
    const int command = translator.Command();
    if (bracket) RewriteBracketReply(text, position, end, command);
    // Under these commands a reply that opens with '{' is read as a matrix.
    const bool braceMatrix = !mupad && !bracket &&
                             InGroup(command, {compute::kSolveODEExact, compute::kSolveODELaplace, compute::kSolveODESeries});
    // Here the matrix is not announced by a bracket at all, and braces inside it are passed over.
    const bool bareMatrix = !bracket && InGroup(command, {compute::kSimplexDual, compute::kSimplexStandard});
    const bool earlyEnd = compute::IsSolveRecursion(command);
    // The commas between the results of these commands are dropped at the top level and kept
    // inside nested lists.
    const bool topComma = bracket ? InGroup(command, {compute::kQRDecomp, compute::kCompute20029, compute::kSVD})
                                  : InGroup(command, {compute::kFrobenius, compute::kJordan, compute::kCompute20029, compute::kQRDecomp,
                                                      compute::kSVD, compute::kCompute20018});
    const bool columnGroup = InGroup(command, {compute::kEigenvectors, compute::kIterates});
    // The bracket syntax keeps its words whole (no prefix, no definition
    // rule): its names come back as the writer sent them.
    const bool definition = !bracket && command == compute::kSolveODENumeric;
    char prefix[16];
    // Here a word loses this prefix whenever something is left after it, unlike in the bracket
    // syntax.
    const int prefixLength = std::snprintf(prefix, sizeof prefix, "q%d", translator.PlaceholderNumber());

    int result = 0;
    // Set when '!' or '/' has nothing before it to take.
    bool operandError = false;
    while (position < end && text[position]) {
        // Kept so that the end of the loop can see whether the token moved the position at all.
        // Without that check a reader that takes nothing would repeat for ever.
        const std::size_t tokenStart = position;
        std::unique_ptr<EngineExprNode> node;
        int code = 0;
        // Ends this list and leaves the current character to the caller, which knows whether to
        // step over it.
        bool stopRead = false;
        // Says that the node has all it needs, so its own reader is not called.
        bool complete = false;
        bool replaced = false;
        // Marks a node put in without text of its own; the position must then stay where it is, or
        // the first variable would be skipped.
        bool inserted = false;
        const char c = text[position];
        const char next = position + 1 < end ? text[position + 1] : 0;
        // The item a postfix sign would take, null at the start of a list. It still belongs to the
        // list until TakeLast.
        EngineExprNode* operand = list.Last();

        if (!bracket && position == 0 && topLevel && ((braceMatrix && c == '{') || bareMatrix || command == compute::kPolyRoots)) {
            code = 10014;
            node = std::make_unique<EngineMatrixNode>(0, 0);
            if (c == '{') ++position;
        } else if (stop == kStopDerivativeVars && list.IsEmpty()) {
            // The derivative's first mark goes in front of its first
            // variable and takes nothing of the reply.
            node = std::make_unique<EngineCharNode>(8706);
            complete = true;
            inserted = true;
        } else if (c == '_' && next == 'C' && position + 2 < end && IsDigit(text[position + 2])) {
            // The engine's arbitrary constant _C<n>: numbered again in
            // the answer by its own number.
            std::size_t digitsEnd = position + 2;
            while (digitsEnd < end && IsDigit(text[digitsEnd])) ++digitsEnd;
            // "_C12" becomes the constant's node with the number 12 as its argument. The digits
            // start two places after the underscore.
            auto constant = std::make_unique<EngineFunctionNode>(10006, "_C");
            auto number = std::make_unique<EngineExprList>(kArguments);
            number->Append(std::make_unique<EngineNumberNode>(std::string(text + position + 2, digitsEnd - position - 2)));
            constant->SetArgument(std::move(number));
            node = std::move(constant);
            position = digitsEnd;
            complete = true;
        } else if (bracket && IsLetter(c)) {
            BracketToken token;
            result = ReadBracketWord(token, list, context, text, position, end, translator, earlyEnd, columnGroup);
            // The reply ended as intended, so the caller gets success and not the marker value.
            if (result == kEndOfReply) return 0;
            node = std::move(token.node);
            code = token.code;
            complete = token.complete;
            stopRead = token.stop;
        } else if (IsLetter(c)) {
            std::size_t wordEnd = position + 1;
            while (wordEnd < end && IsWordChar(text[wordEnd], mupad)) ++wordEnd;
            if (wordEnd - position == 9 && std::memcmp(text + position, "statevalf", 9) == 0 && wordEnd < end && text[wordEnd] == '[') {
                // A distribution's name runs to the bracket of its
                // parameters (or the one closing a name without them).
                std::size_t grown = wordEnd + 1;
                while (grown < end && text[grown] != '[' && text[grown] != ']') ++grown;
                // The closing position includes the bracket: "statevalf[cdf,normald[0,1]](2)"
                // gives the word "statevalf[cdf,normald[", which is then looked up as a whole.
                // Without a further bracket the word stays "statevalf".
                if (grown < end) wordEnd = grown + 1;
            }
            std::size_t start = position;
            if (static_cast<int>(wordEnd - start) > prefixLength &&
                std::memcmp(text + start, prefix, static_cast<std::size_t>(prefixLength)) == 0)
                start += static_cast<std::size_t>(prefixLength);
            // The position moves past the prefix too, so that a node reading from here sees the
            // name without it.
            position = start;
            const std::size_t length = wordEnd - start;
            const char* word = text + start;
            const bool subscript = StartsWith(text, wordEnd, end, "[SUB");
            char16_t vcode = 0;
            std::string suffix;
            const bool vname = ReadVName(word, length, vcode, suffix);
            if (vname || subscript) {
                if (!suffix.empty() || subscript) {
                    char16_t ch = vname ? vcode : static_cast<char16_t>(word[0]);
                    if (length == 2 && std::memcmp(word, mupad ? "PI" : "Pi", 2) == 0) ch = 58138;
                    else if (length == 1 && word[0] == 'E') ch = u'e';
                    else if (length == 1 && word[0] == 'I') ch = ImaginaryUnitIsJ(translator) ? u'j' : u'i';
                    position = wordEnd;
                    auto script = std::make_unique<EngineScriptNode>(ch);
                    script->SetPrime(suffix);
                    if (StartsWith(text, position, end, "[SUB")) {
                        position += 4;
                        auto sub = std::make_unique<EngineExprList>(kScriptList);
                        // The nested read stops at "]SUB" with the position on its last letter,
                        // which leaves exactly one step to take.
                        result = ParseMapleReply(*sub, context, text, position, end, translator, kStopClose);
                        if (position < end) ++position;  // the closing ']'
                        script->SetSubscript(std::move(sub));
                    }
                    if (result == 0) node = ApplyScriptedName(std::move(script), context, text, position, end, translator, false, result);
                    else node = std::move(script);
                    complete = true;
                } else {
                    position = wordEnd;
                    const int kind = LookupKind(translator, word, length);
                    // Under the numeric ODE command a registered name is kept as a letter and
                    // takes no arguments, because there the names are recorded as definitions
                    // further down.
                    if (kind == 11 && !definition) {
                        node = std::make_unique<EngineFunctionNode>(vcode, std::string());
                    } else {
                        node = std::make_unique<EngineCharNode>(vcode);
                        complete = true;
                    }
                }
            } else if (length >= 2 && IsDigit(word[1]) && IsDigit(word[length - 1])) {
                // A letter with digits: the digits are its subscript.
                auto script = std::make_unique<EngineScriptNode>(static_cast<char16_t>(word[0]));
                auto sub = std::make_unique<EngineExprList>(kScriptList);
                // All that follows the letter goes below it, so x12 gets the subscript 12. The
                // bracket syntax does this for a single digit only.
                sub->Append(std::make_unique<EngineNumberNode>(std::string(word + 1, length - 1)));
                script->SetSubscript(std::move(sub));
                position = wordEnd;
                node = std::move(script);
                complete = true;
            } else {
                code = engine_words::FindEngineName(1, wordTable, word, length);
                if (code >= 20500 && code <= 27207) code = 0;
                if (code == 11029 && earlyEnd) {
                    position = end;
                    return 0;
                }
                // 11037 is left out of the range because the switch below reads it as a matrix in
                // either dialect. A code in the range without a symbol in the table becomes a
                // function node.
                if (mupad && (code == 9006 || code == 10020 || (code >= 11034 && code <= 11051 && code != 11037))) {
                    // MuPAD's own words: the procedure sign, the matrix and
                    // the set and logic symbols.
                    static const std::pair<int, char16_t> kSymbols[] = {{11034, 8745}, {11035, 8726}, {11036, 8746}, {11044, 8712},
                                                                        {11045, 8743}, {11046, 8744}, {11047, 172},  {11048, 8484},
                                                                        {11049, 8474}, {11050, 8477}, {11051, 8450}};
                    char16_t symbol = 0;
                    for (const auto& [wordCode, character] : kSymbols)
                        if (wordCode == code) symbol = character;
                    if (code == 9006) {
                        position = tokenStart + 1;
                        continue;
                    }
                    position = wordEnd;
                    if (code == 10020) {
                        node = std::make_unique<EngineMatrixNode>(0, 0);
                    } else if (symbol) {
                        node = std::make_unique<EngineCharNode>(symbol);
                        complete = true;
                    } else {
                        node = std::make_unique<EngineFunctionNode>(code, std::string(word, length));
                    }
                } else switch (code) {
                    case 0: {
                        int kind = LookupKind(translator, word, length);
                        // Under the numeric ODE command a registered name counts as an ordinary
                        // one, as it does for the character names above.
                        if (definition && kind == 11) kind = 0;
                        if (length == 1) {
                            // A single letter is a function if it is registered, if it is D, or if
                            // a bracket follows at once. Only then is it stepped over; the other
                            // two nodes get the position still on the letter.
                            if (kind == 11 || word[0] == 'D' || (wordEnd < end && text[wordEnd] == '(')) {
                                node = std::make_unique<EngineFunctionNode>(static_cast<unsigned char>(word[0]), std::string(1, word[0]));
                                ++position;
                            } else if (kind == 7) {
                                node = std::make_unique<EngineFunctionNode>(8996, std::string(1, word[0]));
                            } else {
                                node = std::make_unique<EngineCharNode>(static_cast<char16_t>(word[0]));
                            }
                        } else if (length == 3 && std::memcmp(word, "DIM", 3) == 0 && wordEnd < end && text[wordEnd] == '(') {
                            // A DIM call is dropped with its brackets, up to the first ')'. No
                            // node is made, so the loop simply goes on behind it, or ends if the
                            // bracket is not closed.
                            const char* close = static_cast<const char*>(std::memchr(text + wordEnd, ')', end - wordEnd));
                            position = close ? static_cast<std::size_t>(close - text) + 1 : end;
                        } else {
                            // The code tells the node and its reader what kind of name this is:
                            // registered function, kind 7, or any other. The position stays on the
                            // name, while the engine's words below are stepped over first.
                            code = kind == 11 ? 8997 : kind == 7 ? 8996 : 8998;
                            node = std::make_unique<EngineFunctionNode>(code, std::string(word, length));
                        }
                        break;
                    }
                    case 8052:
                        position = wordEnd;
                        node = std::make_unique<EngineFractionNode>();
                        break;
                    case 8057:
                    case 8074:
                    case 8075:
                        position = wordEnd;
                        node = std::make_unique<EngineFenceNode>(0, 0);
                        break;
                    case 9000:
                    case 9001:
                        position = wordEnd;
                        node = std::make_unique<EngineCharNode>(code == 9000 ? 58138 : 8734);
                        complete = true;
                        break;
                    case 10000:
                        position = wordEnd;
                        node = std::make_unique<EngineNumberNode>(std::string());
                        break;
                    case 10001:
                    case 10002:
                    case 10004:
                    case 10005:
                    case 10013:
                    case 10015:
                        position = wordEnd;
                        node = std::make_unique<EngineBigOpNode>(code == 10001                    ? EngineBigOpNode::kProduct
                                                                 : code == 10002 || code == 10013 ? EngineBigOpNode::kSum
                                                                 : code == 10015                  ? EngineBigOpNode::kLimit
                                                                                                  : EngineBigOpNode::kIntegral);
                        break;
                    case 10003:
                        position = wordEnd;
                        node = std::make_unique<EngineFractionNode>();
                        break;
                    case 10007:
                    case 10008:
                    case 11008:
                    case 11009:
                    case 11037:
                        position = wordEnd;
                        node = std::make_unique<EngineMatrixNode>(0, 0);
                        break;
                    case 10018:
                        position = wordEnd;
                        node = std::make_unique<EngineRootNode>();
                        break;
                    case 10022:
                        position = wordEnd;
                        node = std::make_unique<EngineMemberNode>();
                        break;
                    default:
                        // A distribution's name gives back the bracket it ends in.
                        position = code >= 8089 && code <= 8127 ? wordEnd - 1 : wordEnd;
                        // Only the node is given 8003 in place of 10019; the reader called below
                        // still receives the code of the word itself.
                        node = std::make_unique<EngineFunctionNode>(code == 10019 ? 8003 : code, std::string(word, length));
                        break;
                    }
            }
        } else if (mupad && c == '.' && next == '.' && position + 2 < end && text[position + 2] == '.') {
            // MuPAD's three dots give the same node as two. The test has to stand before the one
            // for "..", which would leave the third dot behind.
            node = std::make_unique<EngineCharNode>(9004);
            position += 3;
            complete = true;
        } else if (mupad && c == '|') {
            node = std::make_unique<EngineCharNode>(8739);
            ++position;
            complete = true;
        } else if (c == '.' && next == '.') {
            // When the lower end of a range is read, the dots belong to the caller and are left
            // unread.
            if (stop == kStopRange) break;
            node = std::make_unique<EngineCharNode>(9004);
            position += 2;
            complete = true;
        } else if (IsDigit(c)) {
            // A factor of one is not shown: 1*x reads as x. Only a number starting here with "1*"
            // is meant; 11*x begins with "11" and goes to the number node.
            if (c == '1' && next == '*') {
                position += 2;
                continue;
            }
            // Created empty, with the position still on the first digit; the node's reader takes
            // the digits.
            node = std::make_unique<EngineNumberNode>(std::string());
        } else if (c == '.' && IsDigit(next)) {
            node = std::make_unique<EngineNumberNode>(std::string());
        } else if (bracket && (c == '.' || c == '@' || c == '`' || c == '|' || c < 32 || c > 126)) {
            ++position;  // passed over in the bracket syntax
            continue;
        } else if (c == ':' && !bracket && Holds(text, end, "All numeric")) {
            // The rest of the reply is not part of the answer; moving to the end lets the loop
            // finish normally.
            position = end;
            continue;
        } else if (c == '$' && stop != kStopDerivativeVars) {
            // In a list of derivative variables '$' is not passed over but reaches the switch,
            // where it works like '^': in x$2 it takes the x as its operand.
            ++position;
            continue;
        } else {
            switch (c) {
            case '!': {
                if (!operand) {
                    operandError = true;
                    stopRead = true;
                    break;
                }
                auto factorial = std::make_unique<EngineFunctionNode>(10016, std::string());
                // The operand leaves the list and becomes the factorial's argument, so the node is
                // appended in the place its operand had.
                result = factorial->ReadApplicationArgs(context, text, position, end, list.TakeLast(), translator, bracket);
                node = std::move(factorial);
                complete = true;
                break;
            }
            case '^':
            case '$':
            case '*':
                // A single star adds no node: factors stand side by side. In a denominator it ends
                // the list instead, so that in a/b*c the c comes after the fraction and not below
                // it.
                if (c == '*' && next != '*') {
                    if (list.Kind() == kDenominator) stopRead = true;
                    else ++position;
                    if (!stopRead) continue;
                    break;
                }
                node = std::make_unique<EngineScriptOpNode>();
                // Unlike '!' and '/', a power sign with nothing before it is no error; the node
                // then simply has no operand.
                if (operand) node->TakeOperand(list.TakeLast());
                break;
            case '+':
            case '-':
            case '=':
                if (bracket && next == '>') {
                    // A rule's arrow reads as an equation.
                    node = std::make_unique<EngineCharNode>(u'=');
                    position += 2;
                    complete = true;
                    break;
                }
                if (bracket && c == '=' && list.Kind() != kDenominator) {
                    // The character's reader takes "==" as one sign.
                    node = std::make_unique<EngineCharNode>(u'=');
                    break;
                }
                // A sign ends the denominator and is left for the list around it: 1/x+1 has only x
                // below the line.
                if (list.Kind() == kDenominator) {
                    stopRead = true;
                    break;
                }
                node = std::make_unique<EngineCharNode>(static_cast<char16_t>(c));
                ++position;
                complete = true;
                break;
            case ',':
                // The position moves on without a node, so the results follow each other directly.
                if (topLevel && topComma) {
                    ++position;
                    continue;
                }
                if (command == compute::kExpand && !bracket && position + 3 < end && text[position + 3] == '#') {
                    position = std::min(end, position + 6);
                    continue;
                }
                if (command == compute::kExpand && bracket && position + 2 < end && text[position + 2] == '#') {
                    position = std::min(end, position + 4);
                    continue;
                }
                // In these modes the comma separates parts that the caller reads itself, so it
                // must still be there when this read returns. In the bracket syntax a quotient
                // does not stop at it.
                if (stop == kStopComma || (stop == kStopQuotient && !bracket) || stop == kStopEntry) {
                    stopRead = true;
                    break;
                }
                // Between derivative variables the comma becomes another partial sign. With the
                // one inserted at the start, "x,y" gives the sign, x, the sign, y.
                node = std::make_unique<EngineCharNode>(stop == kStopDerivativeVars ? 8706 : u',');
                ++position;
                complete = true;
                break;
            case '<':
            case '>':
                // "<>" gives 8800, "<=" gives 8804 and ">=" gives 8805, the signs for unequal, at
                // most and at least.
                if (next == '=' || (c == '<' && next == '>')) {
                    node = std::make_unique<EngineCharNode>(next == '>' ? 8800 : c == '<' ? 8804 : 8805);
                    position += 2;
                } else {
                    node = std::make_unique<EngineCharNode>(static_cast<char16_t>(c));
                    ++position;
                }
                complete = true;
                break;
            case '/':
                if (!operand) {
                    operandError = true;
                    stopRead = true;
                    break;
                }
                // A second slash goes on with the same denominator: a/b/c puts b and c together
                // below a.
                if (list.Kind() == kDenominator && !bracket) {
                    ++position;
                    continue;
                }
                // The position stays on the slash; the fraction's own reader goes on from there,
                // with the numerator already in place.
                node = std::make_unique<EngineFractionNode>();
                node->TakeOperand(list.TakeLast());
                break;
            case '(':
            case '{':
                if (bracket && c == '{' && next == '{' && command != compute::kMode) {
                    // Nested lists: a matrix.
                    if (position == 0 && position + 2 < end && text[position + 2] == '{') ++position;
                    code = 10007;
                    node = std::make_unique<EngineMatrixNode>(0, 0);
                    break;
                }
                // The outer matrix node has been made already, so the braces of its rows carry
                // nothing more.
                if (c == '{' && bareMatrix && !topLevel) {
                    ++position;
                    continue;
                }
                // An empty pair of braces is the empty set, 8709, and is taken whole so that no
                // bracket node is opened for it.
                if (c == '{' && next == '}') {
                    node = std::make_unique<EngineCharNode>(8709);
                    position += 2;
                    complete = true;
                    break;
                }
                if (c == '(' && next == '@' && !bracket) {
                    position = std::min(end, position + 4);
                    continue;
                }
                node = std::make_unique<EngineFenceNode>(static_cast<char16_t>(c), 0);
                break;
            case ')':
            // The closing sign is left unread for the caller. At the outermost level it ends the
            // reading, with no error.
            case '}': stopRead = true; break;
            case '[':
                if (bracket && command == compute::kEigenvectors) {
                    node = std::make_unique<EngineVectorNode>();
                    ++position;
                } else if (operand && expr_family::CanTakeIndex(operand) && position > 1 && text[position - 1] != '*') {
                    // An index needs an item before it and no star in between: x[1] takes the x,
                    // while in x*[1] the bracket opens a list. The star has to be looked up in the
                    // text because it leaves no node. For "[SUB" the position goes onto the 'B',
                    // so one step remains, as with a plain '['.
                    if (StartsWith(text, position + 1, end, "SUB")) position += 3;
                    node = std::make_unique<EngineScriptOpNode>();
                    node->TakeOperand(list.TakeLast());
                } else if (command == compute::kEigenvectors) {
                    node = std::make_unique<EngineVectorNode>();
                    ++position;
                } else {
                    // Nothing before it can take an index, so the bracket opens a list.
                    node = std::make_unique<EngineFenceNode>(u'[', 0);
                }
                break;
            case ']':
                if (StartsWith(text, position + 1, end, "SUB")) position += 3;  // onto the 'B', which the caller steps over
                stopRead = true;
                break;
            default: break;  // anything the grammar does not know is passed over
            }
        }

        // Completion of the token.
        if (stopRead) break;
        // No node was made, either because the character is unknown or because a construct was
        // dropped. In the second case the position has already moved and must not move again.
        if (!node) {
            if (position == tokenStart) ++position;  // a character the grammar passes over
            continue;
        }
        if (!complete) {
            // This is where the recursion happens: the node reads its parts by calling the parser
            // on its own lists. The code lets one node class serve several words.
            result = mupad     ? node->ReadMupadArgs(context, text, position, end, translator, code)
                     : bracket ? node->ReadBracketArgs(context, text, position, end, translator, code)
                               : node->ReadMapleArgs(context, text, position, end, translator, code);
            if (position > end) position = end;  // a reader never takes the parse past the reply
        }
        // A token of which nothing was taken still moves the parse on.
        if (result == 0 && position == tokenStart && !inserted) ++position;
        // A matrix with a single entry is replaced by that entry. The entry belongs to the matrix,
        // so it is copied before the assignment destroys its owner.
        if (node->Kind() == kMatrix && node->ChildCount() == 1) {
            if (EngineExprNode* only = node->ChildAt(1)) node = only->Clone();
        }
        if (definition && text[0] != 't' &&
            (node->Kind() == kScript || node->Kind() == kFunction ||
             (node->Kind() == kChar && expr_family::IsVariableLetter(static_cast<const EngineCharNode&>(*node).GetChar()))))
            EngineExprList::RecordReplyDefinition(*node, translator);
        if (!replaced) list.Append(std::move(node));
        if (stop == kStopOneItem) {
            // A bracket-syntax exponent runs on over a leading minus and
            // over powers of powers.
            const bool more = bracket && list.Kind() == kSuperscriptList &&
                              (text[tokenStart] == '-' || (position < end && text[position] == '^'));
            if (!more) break;
        }
        // A quotient's part goes on while a postfix sign can still change the item just read. In
        // b^2*c the '^' after b keeps the read going, and after b^2 the single star ends it.
        if (stop == kStopQuotient) {
            if (position < end && text[position] == '/') {
                ++position;
                continue;
            }
            const char at = position < end ? text[position] : 0;
            const bool more = at == '!' || at == '~' || at == '[' || at == '^' ||
                              (at == '*' && position + 1 < end && text[position + 1] == '*');
            if (!more) break;
        }
        // The node has been appended by now, so what was read before the error stays in the list
        // for the caller to use or drop.
        if (result != 0) break;
    }
    // An error handed up through nested reads is announced only at the top level, so it is shown
    // once. A missing operand is announced where it is found.
    if (operandError || (result != 0 && topLevel))
        ShowAlert(AlertWarning, mupad ? alertid::kMupadAnswerUnreadable : alertid::kEngineAnswerUnreadable);
    // The reply was not read: the translation fails, so that nothing of it
    // reaches the document after the alert said it could not be read.
    if (operandError) translator.SetFailed(true);
    // A missing operand does not change this value. Callers learn of it from the translator's
    // failed flag, so both have to be tested, as ReadMapleReply does.
    return result;
}

// A dialect other than MuPAD or bracket is read as Maple. The scope outlasts the call in the
// return statement, so the whole tree is read under it.
std::unique_ptr<EngineExprList> ReadEngineReply(const std::string& reply, MathTranslator& translator, ComputeContext* context, int dialect)
{
    ReplyDialectScope scope(dialect == kDialectMupad || dialect == kDialectBracket ? dialect : kDialectMaple);
    return ReadMapleReply(reply, translator, context);
}

// Reads in the dialect now set for the thread, which is Maple unless a scope is open;
// ReadEngineReply is the way to choose one.
std::unique_ptr<EngineExprList> ReadMapleReply(const std::string& reply, MathTranslator& translator, ComputeContext* context)
{
    // A copy that may be written to, because the parser rewrites markers and separators in place.
    // The added zero is for its search with strstr and is not counted in the end position passed
    // below.
    std::vector<char> text(reply.begin(), reply.end());
    text.push_back('\0');
    auto list = std::make_unique<EngineExprList>(kReplyList);
    std::size_t position = 0;
    // Null for an error or a failed translation. The flag is not reset here, so a translator that
    // has failed before gives null as well. An answer such as "no solution" is not null but a list
    // without items.
    if (ParseMapleReply(*list, context, text.data(), position, reply.size(), translator, kStopWhole) != 0 || translator.Failed())
        return nullptr;
    return list;
}
