/*
 * Builds editor nodes from two sources, an engine request (CreateNodeFromRequest) and native text
 * (ReadNode). Both fill a NodeSeed and pass it to Make, which calls the maker registered for the
 * node class; plain words are built directly. ReadNode takes a token, lets Decide or DecideCommand
 * choose the node, then has the node read its own content from the same scanner. RefreshTagState
 * works out the text, math and tag bits at a spot, and PlaceNewNode uses such bits to wrap a node
 * in groups. The computation functions send a clone of a node through the installed services and
 * can read the reply back as nodes. Makers must be registered with SetNodeMaker beforehand:
 * without one a request gives null and the reader passes the token over.
 */
#include "NodeFactory.h"

#include <algorithm>
#include <cstring>

#include <strings.h>

#include "AsciiText.h"
#include "AttrChain.h"
#include "ByteBuffer.h"
#include "ComputeOperations.h"
#include "DocumentContext.h"
#include "EditContext.h"
#include "EngineRequest.h"
#include "IncludedGraphic.h"
#include "KeptSourceForm.h"
#include "ListNode.h"
#include "MarkupText.h"
#include "MathNode.h"
#include "PropList.h"
#include "SpecCharNode.h"
#include "TagRef.h"
#include "TextRun.h"
#include "WordNode.h"
#include "WordText.h"
#include "RequestCodes.h"

namespace {

// ---- Codes ---------------------------------------------------------------------------

constexpr char16_t kDefaultLeftDelimiter = 0xE081;
// The two fence defaults are the codes kDelimiters holds for "[" and "]", so a request without
// delimiters gives a bracket pair.
constexpr char16_t kDefaultRightDelimiter = 0xE095;
// Also the first entry of kOperatorChars, so BigOperatorCode finds it at offset 0.
constexpr char16_t kDefaultOperator = 0x222B;
constexpr char16_t kDefaultDecoration = 0xE099;
// A function request whose integer 2 equals this code sets the seed's flag.
constexpr std::int32_t kFunctionFlagCode = 0xF6FF;

// Settings section and key of the default of a function request's
// integer argument 3.
constexpr int kFunctionSettingSection = 1027;
constexpr int kFunctionSettingKey = 1030;

// Classes of the character table.
constexpr int kCharClassLetter = 0;
// IsWordCharClass accepts both letter classes, so characters of either one join words instead of
// becoming nodes of their own.
constexpr int kCharClassLetterAlt = 10;
// The reader always turns a blank into a space node. CreateNodeFromRequest does so only when
// SpaceKindOf knows the character, and otherwise puts it into a word.
constexpr int kCharClassBlank = 15;

// The private codes of the plot pattern and of the special command.
constexpr std::uint16_t kPlotWord1 = 63253;
// The three word codes are turned into control-word names through the character table at run time,
// so the pattern depends on that table having entries for them.
constexpr std::uint16_t kPlotWord2 = 63254;
constexpr std::uint16_t kPlotWord3 = 63255;
// Compared with the code that the quoted name translates to; unlike the three words it is never
// looked up as a control word.
constexpr std::uint16_t kPlotName = 63256;
// Bounds where the first word of the pattern may start, not how long the whole pattern may be.
constexpr int kPlotSpecialLimit = 100;

// Big operators: three blocks of 18 codes, one per size.
constexpr std::int32_t kOperatorBlockSize0 = 63021;
// The blocks stand in the order size 0, size 2, size 1, and one unused code follows each of the
// first two: 63021-63038, 63040-63057, 63059-63076. Range tests on these constants depend on that
// order.
constexpr std::int32_t kOperatorBlockSize2 = 63040;
constexpr std::int32_t kOperatorBlockSize1 = 63059;
constexpr int kOperatorCount = 18;
// The position in this table is the offset inside each of the three blocks, so moving an entry
// changes the meaning of three codes at once.
constexpr char16_t kOperatorChars[kOperatorCount] = {
    0x222B, 0x222C, 0x222D, 0xE070, 0xE071, 0x222E, 0x2211, 0x220F, 0x22C2,
    0x22C0, 0xE072, 0xE073, 0xE074, 0x2210, 0x22C3, 0x22C1, 0xE075, 0xE076,
};

// Maps a typed character to a delimiter code. Two characters may share a code, as "<" and 0x2329
// do, so the table cannot be turned round without choosing one of them.
struct DelimiterEntry {
    char16_t ch;
    std::uint16_t code;
};
constexpr DelimiterEntry kDelimiters[] = {
    {u'(', 0xE080},   {u'[', 0xE081},   {u'{', 0xE082},   {u'<', 0xE083},   {0x2329, 0xE083}, {0x230A, 0xE084}, {0x2308, 0xE085},
    {u'|', 0xE086},   {0x2016, 0xE087}, {u'/', 0xE088},   {u'\\', 0xE089},  {0x2195, 0xE08A}, {u'.', 0xE08B},   {0x21D5, 0xE08C},
    {0x2191, 0xE08D}, {0x21D1, 0xE08E}, {0x2193, 0xE08F}, {0x21D3, 0xE090}, {0x2309, 0xE091}, {0x230B, 0xE092}, {u'>', 0xE093},
    {0x232A, 0xE093}, {u'}', 0xE094},   {u']', 0xE095},   {u')', 0xE096},
};

// Zero can stand for "not a delimiter" because no entry of the table has the code 0; ReadDelimiter
// relies on that.
std::uint16_t DelimiterCode(char16_t ch)
{
    for (const DelimiterEntry& entry : kDelimiters) {
        if (entry.ch == ch) return entry.code;
    }
    return 0;
}

// Space types of the space commands 63093-63117 (0: no such command).
std::int32_t SpaceTypeOfCommand(int code)
{
    switch (code) {
    case 63093: return 5;
    case 63094: return 8;
    case 63095: return 3;
    case 63096: return 4;
    case 63097: return 21;
    case 63099: return 23;
    case 63101: return 25;
    case 63102: return 26;
    case 63103: return 27;
    case 63104: return 28;
    case 63105: return 29;
    case 63106: return 30;
    case 63107: return 31;
    case 63108: return 32;
    case 63109: return 33;
    case 63110: return 34;
    case 63111: return 36;
    case 63112: return 39;
    case 63113: return 37;
    case 63114: return 38;
    case 63115: return 35;
    case 63116: return 40;
    case 63117: return 41;
    // The gaps 63098 and 63100 end here as well; DecideCommand tests for a negative type before it
    // makes a space.
    default: return -1;
    }
}

// Tells DecideCommand whether the new space node must read on from the scanner. Command 63097 has
// type 21 and reads its argument, while 63093 has type 5 and takes nothing further.
bool SpaceTypeReadsArgument(std::int32_t type)
{
    return type == 21 || type == 28 || type == 34 || type == 38 || type == 35 || type == 37 || type == 39;
}

// The two form values of the fraction commands 63000-63020.
void FractionForms(int code, std::int32_t& first, std::int32_t& second)
{
    // The code must lie in 63000-63020, since the offset left over indexes a table of seven
    // without a check.
    int offset = code - 63000;
    second = 0;
    // The codes form three bands of seven with the second forms 0, 2 and 1. Code 63009 has offset
    // 9, so second is 2, the offset becomes 2 and first is kFirst[2], which is 0. Code 63020 has
    // offset 20, so second is 1, the offset becomes 6 and first is 2.
    if (offset >= 14) {
        offset -= 14;
        second = 1;
    } else if (offset >= 7) {
        offset -= 7;
        second = 2;
    }
    static constexpr std::int32_t kFirst[7] = {1, 0, 0, 2, 1, 0, 2};
    first = kFirst[offset];
}

// ---- Makers ---------------------------------------------------------------------------

NodeMaker gMakers[static_cast<int>(NodeClass::Count)] = {};

// Used by GetNodeFactoryServices while no services are installed, so callers need no null test.
NodeFactoryServices gDefaultServices;

// Null means that the class is out of range, that no maker is registered for it, or that the maker
// itself gave nothing; callers cannot tell these apart and treat them alike.
std::unique_ptr<Element> Make(NodeSeed& seed)
{
    const int index = static_cast<int>(seed.nodeClass);
    if (index < 0 || index >= static_cast<int>(NodeClass::Count) || !gMakers[index]) return nullptr;
    return gMakers[index](seed);
}

// ---- Text helpers ------------------------------------------------------------------------

using asciitext::IsLetter;

// The control-word name of a private code from the character-name table.
bool ControlWordOf(std::uint16_t code, TextString& name)
{
    // An empty name counts as a failure, because MatchControlWord with an empty name would accept
    // a lone backslash. The font the table reports is not needed.
    int font = 0;
    return GetMarkupServices().CharToEntry(code, &name, font) && !name.IsEmpty();
}

// True when text[at..] is "\" followed by exactly the control word name
// (not followed by another letter); at moves past the word.
bool MatchControlWord(const char* text, int length, int& at, const TextString& name)
{
    // The length test comes before the comparison so that memcmp stays inside the text. With the
    // name "ab", the text "\ab1" matches and at moves by 3, while "\abc" fails on the following
    // letter. at is left alone on failure.
    const int n = name.GetLength();
    if (at >= length || text[at] != '\\' || at + 1 + n > length) return false;
    if (std::memcmp(text + at + 1, name.c_str(), static_cast<size_t>(n)) != 0) return false;
    if (at + 1 + n < length && IsLetter(text[at + 1 + n])) return false;
    at += 1 + n;
    return true;
}

// Every byte up to the space counts as blank, control characters included. The cast matters where
// char is signed: bytes from 0x80 up would be negative and pass for blanks.
void SkipBlanks(const char* text, int length, int& at)
{
    while (at < length && static_cast<unsigned char>(text[at]) <= ' ') ++at;
}

// Looks at the eighth argument of a graphic frame command from the scanner's
// position (nothing is consumed) for a TeX special command; on a find the
// text after the word "special".
bool FindSpecialCommand(const TextRun& scanner, TextString& rest)
{
    // A separate cursor walks the text, and the scanner is const, so a frame made afterwards still
    // reads its arguments from their beginning.
    const char* cursor = scanner.Text() + scanner.Position();
    int remaining = scanner.Length() - scanner.Position();
    TextString argument;
    for (int i = 0; i < 8; ++i) {
        const char* before = cursor;
        // ReadGroup moves the cursor; the distance it covered is taken off remaining below. Only
        // the eighth group is collected, the seven before it are just stepped over.
        const int taken = ReadGroup(cursor, remaining, i == 7 ? &argument : nullptr, false);
        remaining -= static_cast<int>(cursor - before);
        if (taken < 0 || remaining < 0) return false;
        // No progress means there are fewer than eight arguments, so the command cannot carry the
        // eighth one.
        if (cursor == before) return false;
    }
    const char* text = argument.c_str();
    const int length = argument.GetLength();
    int at = 0;
    while (at < length) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c < '!') {
            ++at;
            continue;
        }
        // Only blanks and other backslash commands may stand before the special command; any other
        // character ends the search.
        if (c != '\\') return false;
        // Eight bytes are the backslash and the seven letters, so the comparison never reads past
        // the argument.
        if (at + 8 <= length) {
            static const char kSpecial[] = "special";
            bool same = true;
            // Setting bit 0x20 folds capitals to small letters, so "\SPECIAL" is found too.
            for (int k = 0; k < 7 && same; ++k) same = (text[at + 1 + k] | 0x20) == kSpecial[k];
            if (same) {
                rest = TextString(text + at + 8, length - at - 8);
                return true;
            }
        }
        // Steps over the backslash and one character only. After "\," the search goes on, but a
        // longer word such as "\foo" leaves "oo", which ends it on the next turn.
        at += 2;
    }
    return false;
}

// The property block this system writes for a plot: its "type" key names
// a plot.
bool IsPlotPropertyBlock(const TextString& rest)
{
    int at = 0;
    while (at < rest.GetLength() && static_cast<unsigned char>(rest[at]) <= ' ') ++at;
    // A property block has to open with a brace; testing this first keeps other special text away
    // from the parser.
    if (at >= rest.GetLength() || rest[at] != '{') return false;
    PropListParser parser(rest.c_str() + at, rest.GetLength() - at, 0, 0, nullptr, nullptr, 1252);
    PropListValue type;
    // Only the first nine letters are compared, without regard to case, so a type with something
    // after them still counts as a plot.
    return parser.FindKey(propkey::kType, type, true) && type.Text() && strncasecmp(type.Text(), "MAPLEPLOT", 9) == 0;
}

// ---- Reading -----------------------------------------------------------------------------

// What a token asks of the reader.
struct Decision {
    // kNoNode ends ReadNode with code as its answer, kAgain fetches the next token, kWord builds a
    // WordNode, and kMake sends the seed to its maker. With reads set, the new node's ReadContent
    // then continues from the scanner. A default Decision is kNoNode with code 0.
    enum What { kNoNode, kAgain, kWord, kMake } what = kNoNode;
    std::uint16_t code = 0;
    bool reads = false;
};

// Called when reading had to leave something out, so that the context counts as changed. A block
// without an edit context is allowed.
void Stamp(ReadNodeBlock& block)
{
    if (block.editContext) block.editContext->SetTimeStampFlag(true);
}

// Bit 2 of the style means mathematics; without it the mode is 0. The high byte then chooses:
// 0x0202 gives mode 2 and 0x0302 gives mode 1. Decide turns an ampersand into a space only in mode
// 2.
int ScannerMode(std::uint16_t style)
{
    if (!(style & 2)) return 0;
    return (style >> 8) < 3 ? 2 : 1;
}

// Runs after Decide has consumed the command token. The decision is preset to "make a node and let
// it read", so a branch states only what differs. Order counts for 63122: the picture test has to
// come before the general branch that takes the same code.
Decision DecideCommand(TextRun& scanner, int code, NodeSeed& seed)
{
    Decision d;
    d.what = Decision::kMake;
    d.reads = true;
    seed.code = code;
    auto make = [&](NodeClass cls) { seed.nodeClass = cls; };
    if (code >= 63000 && code <= 63020) {
        make(NodeClass::Fraction);
        FractionForms(code, seed.values[1], seed.values[2]);
    } else if (code >= 63021 && code <= 63077) {
        make(NodeClass::Operator);
        seed.values[1] = BigOperatorCharacter(code);
        // Compares from the highest block start downwards, since size 1 has the highest block.
        // Code 63046 lies in the middle block at offset 6, giving the character 0x2211 and size 2.
        seed.values[2] = code >= kOperatorBlockSize1 ? 1 : (code >= kOperatorBlockSize2 ? 2 : 0);
    } else if ((code >= 63078 && code <= 63084) || code == 63160) {
        make(NodeClass::Decor);
        seed.flag = true;
    } else if (code >= 63085 && code <= 63091) {
        make(NodeClass::Decor);
    } else if (code >= 63093 && code <= 63117) {
        const std::int32_t type = SpaceTypeOfCommand(code);
        // An empty decision ends the reading call with code 0 and no node, although the command
        // itself is already consumed.
        if (type < 0) return Decision{};
        make(NodeClass::Space);
        seed.values[1] = type;
        d.reads = SpaceTypeReadsArgument(type);
    } else if (code == 63118 || code == 63121) {
        make(NodeClass::Radical);
    } else if (code == 63119 || code == 63142 || code == 63144 || code == 63170) {
        d.what = Decision::kNoNode;
        // These commands make no node here; their own code goes back through ReadNode to the
        // caller, which has to act on it.
        d.code = static_cast<std::uint16_t>(code);
        d.reads = false;
    } else if (code == 63120) {
        make(NodeClass::Math);
        // For the Math class the seed's code selects the group: 1 is text, 2 mathematics and 4 a
        // tagged run, the same numbers PlaceNewNode gives to MakeGroupNode.
        seed.code = 1;
    } else if (code == 63122 &&
               IncludedGraphicNode::IsIncludedGraphicText(scanner.Text() + scanner.Position(), scanner.Length() - scanner.Position())) {
        // Raw TeX that places a picture: a frame, so that the picture shows.
        make(NodeClass::Frame);
        seed.flag = true;
    } else if (code == 63122 || (code >= 63125 && code <= 63127) || code == 63139 || code == 63145 || code == 63146 ||
               (code >= 63161 && code <= 63163) || code == 63258) {
        make(NodeClass::TexButton);
    } else if (code == 63164 || code == 63165) {
        // \limits and \nolimits after what is not an operator of the
        // editor's (\mathop{X}\limits, a package's \iiiint): TeX kept as it
        // stands, as a command the editor does not know. Read as an object
        // with an argument, the script after them failed and the whole
        // display was lost.
        make(NodeClass::TexButton);
        seed.code = 0;
    } else if (code >= 63156 && code <= 63159) {
        make(NodeClass::TexButton);
        d.reads = false;
    } else if (code == 63123) {
        // The search consumes nothing, so whichever node is chosen reads the whole command from
        // the same position.
        TextString rest;
        const bool plot = FindSpecialCommand(scanner, rest) && (IsPlotSpecial(rest, kPlotSpecialLimit) || IsPlotPropertyBlock(rest));
        // Where no plot frames are made the graphic frame keeps the text.
        make(plot && GetNodeMaker(NodeClass::PlotFrame) ? NodeClass::PlotFrame : NodeClass::Frame);
    } else if (code == 63131) {
        // Here the pattern is looked for straight after the command and not inside an eighth
        // argument, so the rest of the scanner's text is handed over as it stands.
        const TextString rest(scanner.Text() + scanner.Position(), scanner.Length() - scanner.Position());
        if (IsPlotSpecial(rest, kPlotSpecialLimit)) {
            make(NodeClass::PlotFrame);
        } else {
            make(NodeClass::TexButton);
            d.reads = false;
        }
    } else if (code == 63132) {
        make(NodeClass::Leadin);
    } else if (code == 63138) {
        make(NodeClass::Math);
        seed.code = 4;
    } else if (code == 63140) {
        make(NodeClass::GridFirst);
    } else if (code == 63141 || code == 63143) {
        // The written form of a multi-line script: a script node whose part
        // holds the lines; the maker reads them.
        make(NodeClass::ScriptLines);
        seed.flag = code == 63143;
        d.reads = false;
    } else if (code == 63147) {
        make(NodeClass::IndexEntry);
    } else if (code == 63148) {
        make(NodeClass::TableGrid);
    } else if (code == 63149) {
        make(NodeClass::Matrix);
    } else if (code >= 63153 && code <= 63155) {
        make(NodeClass::ComputeResult);
    } else if (code == 63181 || code == 63182) {
        make(NodeClass::Label);
        seed.values[1] = code == 63181 ? kKindLblOver : kKindLblUnder;
    } else if (code == 63183) {
        // With a delimiter present this command only reports it: the delimiter's code goes back to
        // the caller and no node is made. Otherwise ReadDelimiter has put the scanner back, and a
        // fence with the default pair is made that reads nothing.
        const std::uint16_t delimiter = ReadDelimiter(scanner);
        if (delimiter) {
            d.what = Decision::kNoNode;
            d.code = delimiter;
            d.reads = false;
        } else {
            make(NodeClass::Fence);
            seed.values[1] = kDefaultLeftDelimiter;
            seed.values[2] = kDefaultRightDelimiter;
            d.reads = false;
        }
    } else if (code == 63184) {
        // The opposite of 63183: here a delimiter is required and starts a fence that reads its
        // content. values[2] is not set here.
        const std::uint16_t delimiter = ReadDelimiter(scanner);
        if (!delimiter) return Decision{};
        make(NodeClass::Fence);
        seed.values[1] = delimiter;
    } else if (code == 63188) {
        make(NodeClass::Formula);
    } else if (code >= 63191 && code <= 63231) {
        make(NodeClass::Function);
        // The token still belongs to this command because nothing has been scanned since, so its
        // text is the function's name.
        seed.texts[1] = TextString(scanner.Token().text, scanner.Token().textLength);
    } else if (code == 63257) {
        make(NodeClass::FormField);
    } else if (code >= 63264 && code <= 63267) {
        make(NodeClass::TexLink);
    } else if (code == 63268 || code == 63269) {
        make(NodeClass::Target);
    } else if (code == 63270) {
        make(NodeClass::ZksLink);
    } else {
        return Decision{};
    }
    return d;
}

// Decides what the current token asks for; tokens are consumed here as the
// token table says.
Decision Decide(TextRun& scanner, int kind, std::uint16_t style, int mode, NodeSeed& seed)
{
    TextToken& token = scanner.Token();
    const bool math = (style & 2) != 0;
    Decision d;
    // A consumed token is finished with. Groups, scripts, words and control words are left
    // unconsumed on purpose, because the node's ReadContent starts from that same token.
    auto consume = [&token] { token.consumed = 1; };
    auto make = [&d, &seed](NodeClass cls, bool reads) {
        d.what = Decision::kMake;
        d.reads = reads;
        seed.nodeClass = cls;
    };
    switch (kind) {
    case kTokNone:
    case 6:
    case kTokAccent: consume(); return d;
    case kTokGroupOpen: make(NodeClass::Group, true); return d;
    case kTokGroupClose:
        // ReadNode has already dealt with braces of passed-over groups, so this one closes a group
        // whose reader is waiting for it.
        consume();
        d.code = kReadGroupEnd;
        return d;
    // "$$" is not the editor's own form of a display (it writes grids for
    // those), but text that holds one must not stop the reading and lose the
    // rest of the paragraph: its contents are kept as a formula.
    case kTokMathShift:
    case kTokDisplayShift:
        consume();
        // The same token closes mathematics or opens it, and only the math bit of the style tells
        // which.
        if (math) {
            d.code = kReadMathEnd;
            return d;
        }
        make(NodeClass::Math, true);
        seed.code = 2;
        return d;
    case kTokAmpersand:
        if (mode == 2) {
            consume();
            make(NodeClass::Space, false);
            seed.values[1] = 11;
            return d;
        }
        // An alignment tab outside an alignment (the body of an environment
        // of the document's own that TeX sets as a table) is TeX the editor
        // keeps as written, as a command it does not know: ending the
        // reading there lost the rest of the paragraph.
        if (GetNodeMaker(NodeClass::TexButton)) {
            // The token is rewritten in place as a control word named "&" and left unconsumed, so
            // the node's reader meets it like any other unknown command. This needs a TexButton
            // maker; without one the tab is reported to the caller instead.
            token.kind = kTokControlWord;
            token.text[0] = '&';
            token.text[1] = 0;
            token.textLength = 1;
            make(NodeClass::TexButton, true);
            return d;
        }
        consume();
        d.code = kReadAlignTab;
        return d;
    case 7:
    case 10: consume(); return d;
    case kTokSuperscript:
    case kTokSubscript:
        make(NodeClass::Script, true);
        seed.flag = kind == kTokSuperscript;
        return d;
    case kTokSpace:
        consume();
        make(NodeClass::Space, false);
        seed.values[1] = token.spaceKind;
        if (token.ch != 0) {
            seed.chars[0] = token.ch;
            seed.charCount = 1;
        }
        return d;
    case kTokComment:
        consume();
        d.what = Decision::kAgain;
        return d;
    case kTokChar:
        // The letter is not consumed: the word node reads from this token on and would otherwise
        // lose its first character.
        if (IsWordCharClass(token.charClass)) {
            d.what = Decision::kWord;
            d.reads = true;
            return d;
        }
        consume();
        if (token.charClass == kCharClassBlank) {
            make(NodeClass::Space, false);
            // SpaceKindOf can answer with a negative value for a blank it has no kind for; such a
            // blank becomes a space of type 0 that keeps its character.
            seed.values[1] = std::max(SpaceKindOf(token.ch), 0);
            seed.chars[0] = token.ch;
            seed.charCount = 1;
            return d;
        }
        make(NodeClass::SpecChar, false);
        seed.chars[0] = token.ch;
        seed.charCount = 1;
        // Accents follow the base character in chars. The limit of 64 units leaves room for 63 of
        // them, and any beyond that are dropped.
        for (int i = 0; i < token.accentCount && seed.charCount < 64; ++i) seed.chars[seed.charCount++] = token.accents[i];
        seed.values[1] = token.charClass;
        return d;
    case kTokRun:
        d.what = Decision::kWord;
        d.reads = true;
        return d;
    case kTokLineBreak:
        consume();
        make(NodeClass::Space, false);
        // The type that command 63112 also gives. reads stays false because ReadNode passes a line
        // break to FinishLineBreak, which looks for the star and the bracket.
        seed.values[1] = 39;
        return d;
    case kTokControlWord: make(NodeClass::TexButton, true); return d;
    case kTokCommand: consume(); return DecideCommand(scanner, token.command, seed);
    // Left unconsumed, so the reader enclosing this one can meet the end of the text too.
    case kTokEnd: d.code = kReadEndOfText; return d;
    default: return d;
    }
}

// The line break (class 17): a "*" makes the space starred, a "[" makes it
// read its argument. Done on the raw text after the token.
std::uint16_t FinishLineBreak(TextRun& scanner, Element* space, NodeSeed& seed, DocumentContext* context, std::uint16_t style)
{
    int at = scanner.Position();
    if (at < scanner.Length() && scanner.Text()[at] == '*') {
        scanner.SetPosition(++at);
        seed.flag = true;
    }
    // PassOver calls this without a space node. The star is then still skipped, but a bracket
    // stays in the text and is read as ordinary tokens.
    if (space && at < scanner.Length() && scanner.Text()[at] == '[') {
        if (space->ReadContent(context, style, &scanner) == kReadMalformed) return kReadMalformed;
    }
    return kReadOk;
}

// Passes over a token whose node cannot be made here: the token is taken, a
// group open is read through (its contents stay), and the context is
// stamped as changed.
void PassOver(TextRun& scanner, int kind, NodeSeed& seed, ReadNodeBlock& block, std::uint16_t style)
{
    scanner.Token().consumed = 1;
    // Counts the open brace so that ReadNode can drop its partner. With no Group maker, "{ab}"
    // raises the nesting to 1, reads the word, and the closing brace brings it back to 0 without
    // ending the caller's reading.
    if (kind == kTokGroupOpen && scanner.Nesting() < 0x7FFF) scanner.SetNesting(scanner.Nesting() + 1);
    if (kind == kTokLineBreak) FinishLineBreak(scanner, nullptr, seed, block.context, style);
    Stamp(block);
}

}  // namespace

// ---- Makers and services -----------------------------------------------------------------

NodeMaker SetNodeMaker(NodeClass nodeClass, NodeMaker maker)
{
    // Gives back the maker it replaces so that a caller can restore it later. A null maker takes
    // the class out of use; a class out of range changes nothing and also answers null.
    const int index = static_cast<int>(nodeClass);
    if (index < 0 || index >= static_cast<int>(NodeClass::Count)) return nullptr;
    NodeMaker previous = gMakers[index];
    gMakers[index] = maker;
    return previous;
}

// Also serves as a test of whether a class is available: the reader asks it before choosing a node
// that has a substitute.
NodeMaker GetNodeMaker(NodeClass nodeClass)
{
    const int index = static_cast<int>(nodeClass);
    if (index < 0 || index >= static_cast<int>(NodeClass::Count)) return nullptr;
    return gMakers[index];
}

ComputeTranslation::~ComputeTranslation() = default;
NodeFactoryServices::~NodeFactoryServices() = default;
// The base services decline everything: function settings end up as 0, and the computation
// functions below return empty text or null.
bool NodeFactoryServices::GetIntSetting(int, int, std::int32_t&) { return false; }
std::unique_ptr<ComputeTranslation> NodeFactoryServices::MakeComputeContext(EngineRequest&) { return nullptr; }
bool NodeFactoryServices::LoadSupportLibrary(ComputeTranslation&) { return false; }
bool NodeFactoryServices::Evaluate(ByteBuffer&, bool) { return false; }

// Looked up on each call, so services installed later take effect without any step here.
NodeFactoryServices& GetNodeFactoryServices() { return Services().nodeFactory ? *Services().nodeFactory : gDefaultServices; }

// ---- Codes -----------------------------------------------------------------------------------

char16_t BigOperatorCharacter(std::int32_t code)
{
    // Code 63065 lies in the size 1 block at offset 6 and gives 0x2211. A code outside the blocks,
    // such as the gap code 63039, comes back unchanged as a character.
    for (std::int32_t block : {kOperatorBlockSize0, kOperatorBlockSize2, kOperatorBlockSize1}) {
        if (code >= block && code < block + kOperatorCount) return kOperatorChars[code - block];
    }
    return static_cast<char16_t>(code);
}

// The reverse of BigOperatorCharacter: 0x2211 at size 1 gives 63059 + 6 = 63065. A character not
// in the table keeps offset 0 and gets the code of 0x222B, and a size other than 1 or 2 uses the
// size 0 block.
std::int32_t BigOperatorCode(char16_t character, int size)
{
    int offset = 0;
    for (int i = 0; i < kOperatorCount; ++i) {
        if (kOperatorChars[i] == character) {
            offset = i;
            break;
        }
    }
    const std::int32_t block = size == 1 ? kOperatorBlockSize1 : (size == 2 ? kOperatorBlockSize2 : kOperatorBlockSize0);
    return block + offset;
}

// Not the same set as SpaceTypeReadsArgument: types 35 and 37 read an argument but are not listed
// here, while 23 or 41 is listed and reads none.
bool IsSpecialSpaceType(std::int32_t type)
{
    switch (type) {
    case 17:
    case 21:
    case 23:
    case 25:
    case 26:
    case 38:
    case 39:
    case 41: return true;
    default: return type >= 28 && type <= 34;
    }
}

std::uint16_t ReadDelimiter(TextRun& scanner)
{
    // A copy of the whole scanner, token included, so that a failed attempt can be undone
    // completely. An answer of 0 therefore promises that nothing was taken.
    const TextRun saved(scanner);
    int kind = scanner.Next();
    bool group = false;
    // The delimiter may stand in braces, so "{(" is accepted like "(".
    if (kind == kTokGroupOpen) {
        scanner.Token().consumed = 1;
        group = true;
        kind = scanner.Next();
    }
    const TextToken& token = scanner.Token();
    const std::uint16_t code = kind == kTokChar ? DelimiterCode(token.ch) : 0;
    if (!code) {
        scanner = saved;
        return 0;
    }
    scanner.Token().consumed = 1;
    // The closing brace is taken when it comes next; any other token stays unconsumed for the next
    // reader.
    if (group && scanner.Next() == kTokGroupClose) scanner.Token().consumed = 1;
    return code;
}

bool IsPlotSpecial(const TextString& text, int limit)
{
    TextString word1, word2, word3, name;
    // The words come from the character table, so without an entry for each of them no text is
    // recognised as a plot.
    if (!ControlWordOf(kPlotWord1, word1) || !ControlWordOf(kPlotWord2, word2) || !ControlWordOf(kPlotWord3, word3)) return false;
    const char* s = text.c_str();
    const int length = text.GetLength();
    // Limits only where the first word may begin. The caller's limit can narrow the window but not
    // widen it past kPlotSpecialLimit, and the rest of the pattern may run on to the end of the
    // text.
    const int window = std::min({limit, kPlotSpecialLimit, length});
    int at = -1;
    for (int i = 0; i < window; ++i) {
        int probe = i;
        if (MatchControlWord(s, length, probe, word1)) {
            at = probe;
            break;
        }
    }
    if (at < 0) return false;
    SkipBlanks(s, length, at);
    if (!MatchControlWord(s, length, at, word2)) return false;
    // Up to and including the first "," or ";", or up to the first letter.
    while (at < length && !IsLetter(s[at])) {
        // The separator is needed in practice: a backslash is not a letter, so without a "," or
        // ";" this loop would run over the backslash of the third word and the match below would
        // fail.
        const char c = s[at++];
        if (c == ',' || c == ';') break;
    }
    SkipBlanks(s, length, at);
    if (!MatchControlWord(s, length, at, word3)) return false;
    SkipBlanks(s, length, at);
    if (at >= length || s[at] != '"') return false;
    const int open = ++at;
    while (at < length && s[at] != '"') ++at;
    // A name without its closing quote is refused instead of running to the end of the text.
    if (at >= length) return false;
    int font = 0;
    return GetMarkupServices().NameToChar(s + open, at - open, font) == kPlotName;
}

// ---- From requests -------------------------------------------------------------------------

bool IsWordCharClass(int charClass) { return charClass == kCharClassLetter || charClass == kCharClassLetterAlt; }

// Slot 0 holds a pair: with 1 as its second value the first is a node type, otherwise the first is
// a character. outPosition is filled only for node types, and outHandled only for a prime.
// outAccent is set to true but never cleared, so the caller must initialise it.
std::unique_ptr<Element> CreateNodeFromRequest(EngineRequest& request, std::uint16_t flags, AttrChain** outPosition,
                                               DocumentContext* context, TextDrawState* drawState, bool* outHandled, bool* outAccent)
{
    IdPair pair;
    if (!request.GetPair(0, pair)) return nullptr;
    const bool math = (flags & 2) != 0;

    NodeSeed seed;
    seed.style = flags;
    seed.request = &request;
    seed.drawState = drawState;
    seed.context = context;
    auto integer = [&request](int slot, std::int32_t fallback) {
        std::int32_t value = fallback;
        // On failure the fallback is returned itself, whatever the failed call may have left in
        // value.
        return request.GetInteger(slot, value) ? value : fallback;
    };
    // The slot number is also the index into seed.values, so integer 3 of a request lands in
    // values[3].
    auto readIntegers = [&](std::initializer_list<std::pair<int, std::int32_t>> slots) {
        for (const auto& [slot, fallback] : slots) seed.values[slot] = integer(slot, fallback);
    };
    auto text = [&request](int slot) {
        TextString out;
        const int size = request.SlotSize(slot);
        // A slot of another type or without bytes gives an empty string, so callers need only test
        // for emptiness.
        if (request.SlotType(slot) == kSlotString && size > 0) {
            std::string bytes(static_cast<size_t>(size), '\0');
            if (request.GetString(slot, bytes.data(), size)) out = TextString(bytes.data(), size);
        }
        return out;
    };
    // The prime in mathematics: a script whose second part takes the
    // character as a superscript.
    auto prime = [&]() -> std::unique_ptr<Element> {
        seed.nodeClass = NodeClass::Script;
        seed.code = 1;
        seed.flag = false;
        std::unique_ptr<Element> script = Make(seed);
        if (!script) return nullptr;
        // The same request is applied to part 2 of the new script, which is how the character gets
        // there. The script is returned even when the part did not handle it; only outHandled
        // tells.
        const std::uint16_t handled = script->ApplyRequestAt(request, 2, nullptr, flags, context, drawState, nullptr, 0, nullptr, nullptr);
        if (outHandled) *outHandled = handled != 0;
        return script;
    };

    if (pair.Second() == 1) {
        const std::int32_t type = pair.First();
        seed.code = type;
        switch (type) {
        case 0:
        case 1:
            seed.nodeClass = NodeClass::Script;
            // Type 0 sets the flag just as the reader does for a superscript token; type 1 leaves
            // it clear.
            seed.flag = type == 0;
            break;
        case 2:
            seed.nodeClass = NodeClass::Matrix;
            readIntegers({{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 0}});
            break;
        case 3:
            seed.nodeClass = NodeClass::Fraction;
            readIntegers({{1, 1}, {2, 0}, {3, 0}, {4, 0}});
            break;
        case 4:
            seed.nodeClass = NodeClass::Fence;
            readIntegers({{1, kDefaultLeftDelimiter}, {2, kDefaultRightDelimiter}});
            break;
        case 5:
            seed.nodeClass = NodeClass::Radical;
            readIntegers({{1, 0}});
            break;
        case 6:
            seed.nodeClass = NodeClass::Operator;
            readIntegers({{1, kDefaultOperator}, {2, 0}, {3, 0}});
            break;
        case 7: {
            seed.nodeClass = NodeClass::Function;
            seed.texts[1] = text(1);
            // A function cannot exist without a name, so an empty or missing text slot refuses the
            // request.
            if (seed.texts[1].IsEmpty()) return nullptr;
            // The tags come from the draw state if there is one, else from the document, and may
            // be null when the caller gives neither.
            TextRun stream(seed.texts[1].c_str(), seed.texts[1].GetLength(),
                           drawState ? drawState->Tags()
                           : context ? context->DocumentTags()
                                     : nullptr);
            seed.array = std::make_unique<WordText>(stream, true);
            seed.values[2] = integer(2, 0);
            seed.flag = seed.values[2] == kFunctionFlagCode;
            std::int32_t setting = 0;
            // The setting is asked for only when the request has no integer 3; if the services do
            // not know it either, the value is 0.
            if (!request.GetInteger(3, seed.values[3]))
                seed.values[3] = GetNodeFactoryServices().GetIntSetting(kFunctionSettingSection, kFunctionSettingKey, setting) ? setting
                                                                                                                               : 0;
            break;
        }
        case 8: {
            seed.nodeClass = NodeClass::SpecChar;
            const std::int32_t count = integer(2, 0);
            char16_t units[65] = {};
            if (count > 0 && request.GetWideString(1, units, 65)) {
                // The buffer has 65 units, of which at most 64 are kept: a count of 70 gives a
                // charCount of 64.
                seed.charCount = std::min<std::int32_t>(count, 64);
                for (int i = 0; i < seed.charCount; ++i) seed.chars[i] = units[i];
            }
            if (seed.charCount == 0 || seed.chars[0] == 0) {
                // A missing, empty or zero character becomes "!", so a special character node
                // always has something to hold.
                seed.chars[0] = u'!';
                seed.charCount = 1;
            }
            // Holds the corrected count after the limit and the fallback, not the number the
            // request sent.
            seed.values[2] = seed.charCount;
            seed.values[3] = integer(3, 0);
            // Integer 3 is the character's class: the node is made with it,
            // as the reader makes the character's node with the class it
            // reads, so a typed operator is spaced as a read one.
            seed.values[1] = seed.values[3];
            if (math && seed.chars[0] == u'\'') return prime();
            break;
        }
        case 9:
            seed.nodeClass = NodeClass::Decor;
            readIntegers({{1, kDefaultDecoration}, {2, 1}});
            seed.flag = seed.values[2] == 1;
            break;
        case 10:
            seed.nodeClass = NodeClass::Space;
            readIntegers({{1, 0}});
            if (!request.GetPointer(2, seed.pointer)) seed.pointer = nullptr;
            break;
        case 11:
            seed.nodeClass = NodeClass::Label;
            readIntegers({{1, 0}});
            // Integer 1 is an offset from kKindLblOver, so the default of 0 gives that kind
            // itself.
            seed.values[1] = kKindLblOver + seed.values[1];
            break;
        case 12: {
            const std::int32_t which = integer(1, 0);
            seed.values[1] = which;
            seed.nodeClass = (which == 7 || which == 8)    ? NodeClass::IndexEntry
                             : (which >= 9 && which <= 11) ? NodeClass::ComputeResult
                                                           : NodeClass::TexButton;
            break;
        }
        case 13:
            seed.nodeClass = NodeClass::Frame;
            for (int slot : {1, 5, 6, 7, 8}) seed.texts[slot] = text(slot);
            for (int slot = 2; slot <= 4; ++slot) {
                TextString dimension = text(slot);
                // Cut to 32 characters before parsing. The text and its parsed value both go into
                // the seed, with slots 2 to 4 landing in dimensions 0 to 2.
                if (dimension.GetLength() > 32) dimension = TextString(dimension.c_str(), 32);
                seed.texts[slot] = dimension;
                seed.dimensions[slot - 2].Parse(dimension, 0);
            }
            break;
        case 14:
            seed.nodeClass = NodeClass::GridSecond;
            readIntegers({{1, 0}});
            seed.texts[2] = text(2);
            break;
        case 15: seed.nodeClass = NodeClass::Leadin; break;
        case 16: seed.nodeClass = NodeClass::PlotFrame; break;
        case 17:
            // A pasted picture names its file as an inserted one does.
            seed.nodeClass = NodeClass::Frame;
            seed.texts[8] = text(8);
            break;
        case 18:
            seed.nodeClass = NodeClass::TableGrid;
            readIntegers({{1, 2}, {2, 2}, {3, 2}, {4, 2}});
            break;
        case 19: seed.nodeClass = NodeClass::TexLink; break;
        case 21: seed.nodeClass = NodeClass::FormField; break;
        case 22: seed.nodeClass = NodeClass::Formula; break;
        case 23: seed.nodeClass = NodeClass::Target; break;
        case 24: seed.nodeClass = NodeClass::ZksLink; break;
        // Types without a case, 20 among them, give no node.
        default: return nullptr;
        }
        std::unique_ptr<Element> node = Make(seed);
        // A position the caller already has is kept; only an empty pointer receives one.
        if (node && outPosition && !*outPosition) *outPosition = node->NewPosition(0);
        return node;
    }

    // A character.
    const char16_t ch = static_cast<char16_t>(pair.First());
    std::int32_t accentValue = 0;
    const bool accent = request.GetInteger(1, accentValue) && accentValue != 0;
    if (outAccent && accent) *outAccent = true;
    // Tested before the class lookup, so an apostrophe in mathematics becomes a script whatever
    // class the character table gives it.
    if (math && ch == u'\'') {
        seed.chars[0] = ch;
        seed.charCount = 1;
        return prime();
    }
    int charClass = 0;
    GetMarkupServices().CharToEntry(ch, nullptr, charClass);
    seed.code = ch;
    // A blank without a space kind fails this test and the next one as well, and so ends up inside
    // a word.
    if (charClass == kCharClassBlank && SpaceKindOf(ch) >= 0) {
        seed.nodeClass = NodeClass::Space;
        seed.values[1] = SpaceKindOf(ch);
        return Make(seed);
    }
    if (!IsWordCharClass(charClass) && charClass != kCharClassBlank) {
        seed.nodeClass = NodeClass::SpecChar;
        seed.chars[0] = ch;
        seed.charCount = 1;
        seed.values[1] = charClass;
        return Make(seed);
    }
    auto array = std::make_unique<WordText>();
    // The character is tried first in the mode of the style and then in the other one; only when
    // both refuse it is there no node.
    if (!array->InsertChar(0, ch, math) && !array->InsertChar(0, ch, !math)) return nullptr;
    return std::make_unique<WordNode>(std::move(array), flags);
}

// ---- From native text ----------------------------------------------------------------------

namespace {

// A word or a character of running text keeps the text it was read from
// (start to the first token it did not take), so that an edited paragraph
// writes back the author's form of what the user did not touch. A formula
// keeps it only when read from the document's file: a formula the editor
// made (an engine's answer) is written in the editor's form.
void KeepSourceForm(Element& node, const TextRun& scanner, int start)
{
    // A consumed token belongs to the node, so the source ends at the scanner's position. An
    // unconsumed one was only looked at: when it starts at offset 2, a node begun at 0 keeps bytes
    // 0 and 1.
    const int end = scanner.Token().consumed ? scanner.Position() : scanner.TokenStart();
    if (start < 0 || end <= start || end > scanner.Length()) return;
    const std::string_view source(scanner.Text() + start, static_cast<std::size_t>(end - start));
    if (node.Kind() == kKindWord) static_cast<WordNode&>(node).KeepSourceForm(source);
    else if (node.Kind() == kKindSpecChar) static_cast<SpecCharNode&>(node).KeepSourceForm(source);
    else if (node.Kind() == kKindMath && StoredTextReading::Active()) {
        // The kind alone does not settle the C++ type, so the cast is checked and a node of
        // another class keeps no source.
        if (auto* formula = dynamic_cast<MathNode*>(&node)) formula->KeepSourceForm(source);
    }
}

}  // namespace

// Leaves at most one node in block.node and returns a code. A code without a node reports
// something the caller must handle, such as a group's end or the end of the text. Clearing the
// node first keeps a result of an earlier call from passing for a new one.
std::uint16_t ReadNode(ReadNodeBlock& block)
{
    block.node.reset();
    if (!block.scanner) return kReadOk;
    TextRun& scanner = *block.scanner;
    const std::uint16_t style = block.style;
    const int mode = ScannerMode(style);

    // One token per pass; tokens read "instead" (comments) and nodes that
    // do not belong here send the reader round again. A loop, not
    // recursion: a text of many such tokens must not exhaust the stack.
    for (;;) {
        // Set again on every pass, because node readers use the same scanner between passes.
        scanner.SetMathMode(mode);
        const int kind = scanner.Next();
        TextToken& token = scanner.Token();
        // Noted before Decide, which may already move the scanner past this token.
        const int sourceStart = scanner.TokenStart();

        // A group that was passed over is read through: its contents stay,
        // its closing brace is passed over too.
        if (kind == kTokGroupClose && scanner.Nesting() > 0) {
            token.consumed = 1;
            scanner.SetNesting(scanner.Nesting() - 1);
            continue;
        }

        // A fresh seed on each pass, so that nothing set for a passed-over token reaches the next
        // node.
        NodeSeed seed;
        seed.style = style;
        seed.context = block.context;
        seed.scanner = &scanner;
        const Decision d = Decide(scanner, kind, style, mode, seed);
        if (d.what == Decision::kNoNode) return d.code;
        if (d.what == Decision::kAgain) continue;

        std::unique_ptr<Element> node;
        if (d.what == Decision::kWord) {
            // Words need no registered maker, so running text can be read even with an empty maker
            // table.
            node = std::make_unique<WordNode>(style);
        } else {
            node = Make(seed);
            if (!node) {
                // The class is not there: the token is passed over as a node
                // that does not belong here.
                PassOver(scanner, kind, seed, block, style);
                continue;
            }
        }

        std::uint16_t code = d.code;
        if (kind == kTokLineBreak) {
            code = FinishLineBreak(scanner, node.get(), seed, block.context, style);
            // The space is handed over even when its argument was malformed, so the caller gets
            // both the node and the code.
            block.node = std::move(node);
            return code;
        }
        if (d.reads) {
            const int before = scanner.Position();
            const std::uint16_t answer = node->ReadContent(block.context, style, &scanner);
            // Both answers stop the reading, and the node goes along with what it has read so far.
            // Answers other than these and kReadProblem are not passed on; the caller then gets
            // the decision's own code.
            if (answer == kReadMalformed || answer == kReadFlaggedGroupEnd) {
                block.node = std::move(node);
                return answer;
            }
            if (answer == kReadProblem) {
                // The failed node is dropped, but what it read stays consumed and the loop goes on
                // behind it. One bad object therefore does not cost the rest of the paragraph.
                node.reset();
                // A reader that took nothing must not be offered the same
                // token again.
                if (!scanner.Token().consumed && scanner.Position() == before) {
                    PassOver(scanner, kind, seed, block, style);
                } else {
                    Stamp(block);
                }
                continue;
            }
        }
        // Done before the unwrapping below, so a child taken out of its braces is not given the
        // braces as part of its source.
        KeepSourceForm(*node, scanner, sourceStart);
        if (node->Kind() == kKindGroup && node->ChildCount() == 1) {
            Element* child = node->ChildAt(1);
            // The child has to be detached first, because the reset destroys the group and would
            // take an attached child with it. In effect "{x}" yields the node of x alone, while a
            // group of two or more children stays a group.
            node->SetChildren(nullptr, block.context, 0);
            node.reset(child);
        }
        block.node = std::move(node);
        return code;
    }
}

// ---- Placing new nodes -----------------------------------------------------------------------

namespace {

// Type 1 makes a text group, 2 a math group and 4 a tagged run. All three come from the Math
// maker, and only the tagged run is given a tag.
std::unique_ptr<Element> MakeGroupNode(int type, std::uint16_t style, DocumentContext* context, const TagRef* tag)
{
    NodeSeed seed;
    seed.nodeClass = NodeClass::Math;
    seed.code = type;
    seed.style = style;
    seed.context = context;
    seed.tag = tag;
    return Make(seed);
}

// Takes the node back out of a group made for it and destroys the group;
// the group's tag goes back to the tag state.
void DissolveGroup(std::unique_ptr<Element>& group, TagState& tagState, DocumentContext* context)
{
    if (!group) return;
    // The tag is copied before the group goes, since PlaceNewNode has already emptied the tag
    // state. Detaching the children leaves the node alive and still with the caller, as a refusal
    // requires.
    if (const TagRef* tag = group->GetTag()) tagState.tag = std::make_unique<TagRef>(*tag);
    group->SetChildren(nullptr, context, 0);
    group.reset();
}

}  // namespace

// Returns 1, or 128 for a refusal, in which case the caller keeps the bare node. inOutKind brings
// in the kind of the place and takes out the kind of the outermost group added, or 0. On success
// outNode is the node to insert, which may be a group that now holds the original.
int PlaceNewNode(Element* node, Element* container, std::uint16_t style, DocumentContext* context, std::int32_t& inOutKind,
                 Element** outNode, TagState& tagState, bool keepMode)
{
    constexpr int kRefused = 128;
    if (outNode) *outNode = node;
    const std::int32_t place = inOutKind;
    inOutKind = 0;
    if (!node) return kRefused;

    // With keepMode the node's own mode is ignored, so it neither asks for a group nor causes a
    // refusal by itself.
    const std::int32_t modeBits = keepMode ? 0 : node->GetMode();
    if ((modeBits & kModeParagraphOnly) && place != kKindPara) return kRefused;
    const bool mathKind = node->IsMathKind();

    // Collects the groups to build as bits: 1 text, 2 mathematics, 4 tagged run. A math-only node
    // in a plain paragraph with style 1 and no pending flags gets 2, which the style does not
    // supply, so it goes in wrapped in a math group.
    std::uint32_t need = 0;
    if (modeBits & kModeText) {
        if (!(style & 4) || ((style & 1) && !mathKind)) need = 1;
        else return kRefused;
    } else if (modeBits & kModeMath) {
        if (!(style & 4)) {
            need = 2;
        } else if (!(container && container->IsPartListKind()) && (mathKind || !(style & 2))) {
            return kRefused;
        }
    }

    const std::uint32_t f = tagState.flags;
    auto plainRule = [&] {
        // Drops a group that the surrounding style already provides.
        if (need == 2 && (style & 2)) need = 0;
        else if (need == 1 && (style & 1)) need = 0;
    };
    if (f == 0) {
        plainRule();
    } else if ((f & ~3u) == 0) {
        // Only text or math is pending. A node without a need of its own takes the pending group
        // unless the style supplies it: f = 2 in style 1 makes need 2. A need the style already
        // meets is dropped.
        if (need == 0 && (f & style) == 0) need = f;
        else if (need != 0 && (need & style)) need = 0;
    } else if ((f & 3u) == 0) {
        if (!(f & 4)) {
            if (style & 4) return kRefused;
            plainRule();
        } else {
            // A math kind goes in without the tagged run, so bit 4 is taken off. For another node
            // with f = 4 in style 1, a need of 2 becomes 6, a tagged run inside a math group,
            // while a need of 1 is already met and becomes 4.
            const std::uint32_t t = mathKind ? f - 4 : f;
            need = need == static_cast<std::uint32_t>(style & 0xFF) ? t : need + t;
        }
    } else {
        if (!(f & 4)) {
            if (style & 4) return kRefused;
            if (need == 0) need = f & 3u;
        } else if (need == 0) {
            need = f;
        } else if (!mathKind) {
            // The node's own need decides between text and mathematics here; the pending flags add
            // only the tagged run, and not for a math kind.
            need |= 4;
        }
    }

    Element* out = node;
    std::unique_ptr<Element> tagged;
    if (need & 4) {
        tagged = MakeGroupNode(4, node->Argument(), context, tagState.tag.get());
        if (!tagged) return kRefused;
        // The tag has passed to the new run, so the state is emptied; DissolveGroup puts it back
        // if a later step refuses.
        tagState.tag.reset();
        const std::int32_t runMode = tagged->GetMode();
        bool refuse = false;
        // The run itself may demand a mode. Mode 2 asks for mathematics and is refused when the
        // node needs text that the flags did not ask for; any other nonzero mode asks for text and
        // is refused when mathematics is needed.
        if (runMode == 2) {
            if ((need & 1) && !(f & 1)) refuse = true;
            else need |= 2;
        } else if (runMode != 0) {
            if (need & 2) refuse = true;
            else need |= 1;
        }
        if (refuse) {
            DissolveGroup(tagged, tagState, context);
            return kRefused;
        }
        // The tagged run is filled first and becomes the content of the text or math group below,
        // so that group is always the outer one.
        tagged->InsertChild(out, 1, context);
        out = tagged.get();
        inOutKind = kKindTagdRun;
    }
    if (need & 3) {
        const bool mathGroup = (need & 2) != 0;
        // A math group cannot go straight into a text group, nor a text group into a math group.
        // inOutKind is set back to 0 because the tagged run may already have changed it.
        if ((mathGroup && place == kKindText) || (!mathGroup && place == kKindMath)) {
            DissolveGroup(tagged, tagState, context);
            inOutKind = 0;
            return kRefused;
        }
        std::unique_ptr<Element> group = MakeGroupNode(mathGroup ? 2 : 1, node->Argument(), context, nullptr);
        if (!group) {
            DissolveGroup(tagged, tagState, context);
            inOutKind = 0;
            return kRefused;
        }
        // From here on out carries the ownership; releasing before the insertion keeps the run
        // from being destroyed a second time when tagged goes out of scope.
        tagged.release();
        group->InsertChild(out, 1, context);
        out = group.release();
        inOutKind = mathGroup ? kKindMath : kKindText;
    } else {
        tagged.release();
    }
    if (outNode) *outNode = out;
    return 1;
}

// One math, whole-inserting, frame or GeoSpace level anywhere on the path makes the answer false.
// Levels without a node are skipped, so a null position counts as plain text.
bool PathIsPlainText(const AttrChain* position)
{
    for (const AttrChain* level = position; level != nullptr; level = level->Next()) {
        const Element* node = level->Node();
        if (node == nullptr) continue;
        if (node->IsMathKind() || node->InsertsWhole()) return false;
        if (node->Kind() == kKindFrame || node->Kind() == kKindGeoSpace) return false;
    }
    return true;
}

void RefreshTagState(Element* first, Element* last, Element* container, TagState& tagState, std::uint32_t& flags)
{
    std::uint32_t f = flags;
    // Tags are compared by store and id because the state holds a copy, never the node's own
    // object. A missing tag equals nothing, not even another missing one.
    auto sameTag = [](const TagRef* a, const TagRef* b) { return a && b && a->store == b->store && a->tagId == b->tagId; };
    // Goes down the first-child edge of first and sets a bit for each kind of group met. The state
    // is overwritten on the way, so the innermost tagged run's tag is the one that stays.
    for (Element* n = first; n && n->IsGroupKind(); n = n->PeekChild(1)) {
        if (n->Kind() == kKindTagdRun) {
            if (const TagRef* tag = n->GetTag()) tagState.tag = std::make_unique<TagRef>(*tag);
            f |= 4;
        } else if (n->Kind() == kKindMath) {
            f |= 2;
        } else if (n->Kind() == kKindText) {
            f |= 1;
        }
    }
    // Goes down the last-child edge of last, where a group cancels the same bit set by the first
    // edge. If both edges pass through one math group, 2 is set and cleared again; if only this
    // edge does, bit 1 is set.
    for (Element* n = last; n && n->IsGroupKind(); n = n->PeekChild(n->PeekChildCount())) {
        if (n->Kind() == kKindTagdRun) {
            // The tag is dropped only when the tag bit stands alone. With a text or math bit still
            // set, the state keeps both the tag and the bit.
            if (f == 4 && sameTag(n->GetTag(), tagState.tag.get())) {
                tagState.tag.reset();
                f = 0;
            } else if (!(f & 4) && !(n->Argument() & 4)) {
                f |= 8;
            }
        } else if (n->Kind() == kKindMath) {
            if (f & 2) f &= ~2u;
            else f |= 1;
        } else if (n->Kind() == kKindText) {
            if (f & 1) f &= ~1u;
            else f |= 2;
        }
    }
    if (container) {
        // The container comes last because it only fills in what the edges left open: its tag
        // counts when no bit is set, and a math or text container does not override the opposite
        // bit.
        if (container->Kind() == kKindTagdRun && f == 0) {
            if (const TagRef* tag = container->GetTag()) tagState.tag = std::make_unique<TagRef>(*tag);
            f = (container->Argument() & 0xFFu) | 4;
        } else if (container->Kind() == kKindMath) {
            if (!(f & 1)) f |= 2;
        } else if (container->Kind() == kKindText) {
            if (!(f & 2)) f |= 1;
        }
    }
    flags = f;
}

// ---- Computation -----------------------------------------------------------------------------

namespace {

constexpr int kTranslateToEngine = 2;
constexpr int kTranslateFromEngine = 32769;

// Translates a clone of the node for the engine; false when there is no
// context or it reports a failure.
bool TranslateNode(const Element& node, DocumentCommandTarget* services, DocumentContext* context, std::int32_t mode, ByteBuffer& buffer,
                   std::unique_ptr<ComputeTranslation>* keep)
{
    // The engine request is given a clone, so the translation never works on the document's own
    // node.
    std::unique_ptr<Element> clone = node.Clone(context);
    if (!clone) return false;
    EngineRequest request(req::ReqSendMathString, services);
    // Direction 1 sends a node to the engine, with the clone in slot 3. EvaluateNodeToList uses 2
    // for the way back and puts the reply buffer in that slot.
    request.SetInteger(0, 1);
    request.SetInteger(2, 1);
    request.SetInteger(4, mode);
    request.SetPointer(3, clone.get());
    std::unique_ptr<ComputeTranslation> compute = GetNodeFactoryServices().MakeComputeContext(request);
    if (!compute || compute->Failed()) return false;
    int status = 0;
    if (!compute->Translate(status, buffer, kTranslateToEngine)) return false;
    // Handed over only on success, so a failed call leaves the caller's pointer as it was.
    if (keep) *keep = std::move(compute);
    return true;
}

TextString BufferText(const ByteBuffer& buffer)
{
    if (buffer.GetLength() == 0 || !buffer.GetData()) return TextString();
    return TextString(buffer.GetData(), static_cast<int>(buffer.GetLength()));
}

// Evaluates the node's engine text; the reply is left in buffer.
bool EvaluateInto(const Element& node, DocumentCommandTarget* services, DocumentContext* context, std::int32_t mode, ByteBuffer& buffer)
{
    std::unique_ptr<ComputeTranslation> compute;
    // The buffer serves both ways: it holds the translated node first, and Evaluate then works on
    // it and leaves the reply there.
    if (!TranslateNode(node, services, context, mode, buffer, &compute)) return false;
    NodeFactoryServices& engine = GetNodeFactoryServices();
    // The result is not looked at, so the evaluation is tried even when no support library could
    // be loaded.
    engine.LoadSupportLibrary(*compute);
    return engine.Evaluate(buffer, false);
}

}  // namespace

void NodeToEngineText(TextString& out, const Element& node, DocumentCommandTarget* services, DocumentContext* context)
{
    ByteBuffer buffer;
    // Translates without evaluating. A failure clears out, so the caller cannot tell it from an
    // empty translation.
    out = TranslateNode(node, services, context, compute::kToEngineText, buffer, nullptr) ? BufferText(buffer) : TextString();
}

void EvaluateNodeText(TextString& out, const Element& node, DocumentCommandTarget* services, DocumentContext* context, std::int32_t mode)
{
    ByteBuffer buffer;
    out = EvaluateInto(node, services, context, mode, buffer) ? BufferText(buffer) : TextString();
}

// Goes from the node to engine text, to the reply, to native text and to a formula list. A failure
// at any stage returns null, and the node given is not changed.
std::unique_ptr<Element> EvaluateNodeToList(const Element& node, std::int32_t mode, DocumentCommandTarget* services, TagProperties* tags,
                                            DocumentContext* context)
{
    ByteBuffer reply;
    if (!EvaluateInto(node, services, context, mode, reply)) return nullptr;
    EngineRequest request(req::ReqSendMathString, services);
    request.SetInteger(0, 2);
    request.SetPointer(3, &reply);
    request.SetInteger(4, mode);
    std::unique_ptr<ComputeTranslation> back = GetNodeFactoryServices().MakeComputeContext(request);
    if (!back || back->Failed()) return nullptr;
    ByteBuffer text;
    int status = 0;
    // An empty translation counts as a failure, so the caller never gets a formula built from no
    // text.
    if (!back->Translate(status, text, kTranslateFromEngine) || text.GetLength() == 0) return nullptr;
    const TextString native = BufferText(text);
    std::unique_ptr<Element> list = MakeListOfKind(kKindList, 1, context, nullptr);
    if (!list) return nullptr;
    TextRun stream(native.c_str(), native.GetLength(), tags);
    const std::uint16_t answer = list->ReadContent(context, list->Argument(), &stream);
    // Any other answer means that reading stopped early, and a partly read list is thrown away
    // instead of being shown as the result.
    if (answer != kReadOk && answer != kReadEndOfText) return nullptr;
    std::unique_ptr<Element> formula = MakeListOfKind(kKindFormulaList, 0x0302, context, nullptr);
    if (!formula) return nullptr;
    formula->SetArgument(0x0302);
    // The list object itself stays owned here and is destroyed on return; the caller receives only
    // the formula.
    formula->SetChildren(list.get(), context, 1);
    return formula;
}
