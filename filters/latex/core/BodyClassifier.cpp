// The body command classifier.
#include "BodyClassifier.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "AsciiText.h"
#include "DocumentKeys.h"
#include "DocumentState.h"
#include "FontCommands.h"
#include "FrontMatter.h"
#include "KeywordTables.h"
#include "TextConvert.h"

namespace {

// Codes of the keyword tables the classifier looks for.
namespace Code {
constexpr int kLeft = 136;
constexpr int kListOfFigures = 147;
constexpr int kListOfTables = 148;
constexpr int kMakeTitle = 155;
constexpr int kNewline = 177;
constexpr int kProtect = 212;
constexpr int kRight = 225;
constexpr int kTableOfContents = 268;
constexpr int kPar = 320;
constexpr int kDraft = 349;
constexpr int kOpenBrace = 356;
constexpr int kCloseBrace = 357;
constexpr int kOpenInline = 369;
constexpr int kCloseInline = 370;
constexpr int kAtSign = 381;
constexpr int kOpenDisplay = 382;
constexpr int kCloseDisplay = 385;
constexpr int kDollar = 408;
constexpr int kDoubleDollar = 409;
constexpr int kApostrophe = 419;
constexpr int kSb = 455;
constexpr int kEndSb = 456;
constexpr int kSp = 457;
constexpr int kEndSp = 458;
constexpr int kQnewcommand = 514;
constexpr int kAddress = 1002;
constexpr int kAuthor = 1018;
constexpr int kBegin = 1023;
constexpr int kBibitem = 1025;
constexpr int kBibliography = 1026;
constexpr int kBibliographyStyle = 1027;
constexpr int kCaption = 1036;
constexpr int kCite = 1044;
constexpr int kDate = 1059;
constexpr int kEnd = 1076;
constexpr int kFbox = 1079;
constexpr int kFootnote = 1088;
constexpr int kFootnoteMark = 1089;
constexpr int kFootnoteText = 1093;
constexpr int kFrame = 1095;
constexpr int kGlossary = 1099;
constexpr int kHspace = 1110;
constexpr int kHspaceStar = 1111;
constexpr int kItem = 1124;
constexpr int kLabel = 1129;
constexpr int kMarginpar = 1156;
constexpr int kNewcommand = 1172;
constexpr int kRenewcommand = 1221;
constexpr int kPageref = 1198;
constexpr int kRef = 1220;
constexpr int kRule = 1230;
constexpr int kSqrt = 1253;
constexpr int kStackrel = 1254;
constexpr int kSymbol = 1264;
constexpr int kThanks = 1277;
constexpr int kTitle = 1284;
constexpr int kVerb = 1305;
constexpr int kVerbStar = 1306;
constexpr int kVspace = 1308;
constexpr int kVspaceStar = 1309;
constexpr int kNocite = 1318;
constexpr int kCustomNote = 1337;
constexpr int kOperatorname = 1338;
constexpr int kOperatornameStar = 1339;
constexpr int kPacs = 1350;
constexpr int kLimfunc = 1498;
constexpr int kFunc = 1513;
constexpr int kSubscript = 1354;
constexpr int kSuperscript = 1355;
constexpr int kGenfrac = 1360;
constexpr int kLineBreak = 1383;
constexpr int kLineBreakStar = 1384;
constexpr int kCurraddr = 1397;
constexpr int kKeywords = 1402;
constexpr int kOverset = 1403;
constexpr int kTextStyle = 1405;
constexpr int kMathAlphabet = 1406;
constexpr int kText = 1417;
constexpr int kINDEX = 1460;
constexpr int kSUBINDEX = 1461;
constexpr int kDef = 1509;
constexpr int kBold = 1510;
constexpr int kSpecial = 1511;
constexpr int kTeXButton = 1524;
constexpr int kQTP = 1525;
constexpr int kQTR = 1526;
constexpr int kStackunder = 1537;
constexpr int kQQA = 1538;
constexpr int kQQfnmark = 1556;
constexpr int kQQfntext = 1557;
constexpr int kWyrMacro = 1559;
constexpr int kChildDefaults = 1564;
constexpr int kChildStyles = 1565;
constexpr int kQSubDoc = 1566;
constexpr int kWyrData = 1568;
constexpr int kQct = 1570;
constexpr int kQcb = 1571;
constexpr int kHyperref = 1572;
constexpr int kProgramCall = 1573;
constexpr int kUnicode = 1575;
constexpr int kHTML = 1577;
constexpr int kUnit = 1578;
constexpr int kQlb = 1596;
constexpr int kQlt = 1597;
constexpr int kEnsuremath = 1602;
constexpr int kRefStar = 1603;
constexpr int kPagerefStar = 1604;
constexpr int kAutoref = 1605;
constexpr int kHref = 1606;
constexpr int kHyperlink = 1607;
constexpr int kHypertarget = 1608;
constexpr int kHyperdef = 1609;
constexpr int kHTMLButton = 1612;
constexpr int kQhyperref = 1613;
constexpr int kCents = 8507;
constexpr int kYen = 8508;
constexpr int kTextCurrency = 8610;
constexpr int kTextPeseta = 8611;
constexpr int kEuro = 648;  // \euro and \texteuro
constexpr int kFirstTextSymbol = 8614;
constexpr int kLastTextSymbol = 8643;
}  // namespace Code

bool Present(const ArgumentExtent& extent) { return extent.kind != ArgumentKind::kEnd && extent.start >= 0 && extent.end >= extent.start; }

std::string_view Inside(const char* text, const ArgumentExtent& extent)
{
    if (!Present(extent)) return {};
    const char first = text[extent.start];
    if (first == '{' || first == '[' || first == '(') {
        return {text + extent.start + 1, static_cast<std::size_t>(extent.end - extent.start - 1)};
    }
    return {text + extent.start, static_cast<std::size_t>(extent.end - extent.start + 1)};
}

using asciitext::IsLetter;

using asciitext::IsBlank;

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsSectioning(int code)
{
    switch (code) {
    case 2039:
    case 2040:
    case 2200:
    case 2201:
    case 2206:
    case 2207:
    case 2238:
    case 2239:
    case 2257:
    case 2258:
    case 2259:
    case 2260:
    case 2261:
    case 2262: return true;
    default: return false;
    }
}

// A backslash before a control character (line ends excepted) in the
// stretch; such input cannot be read.
bool HasBadControl(const char* text, int from, int to, int bufferEnd)
{
    for (int p = from; p < to; ++p) {
        if (text[p] != '\\') continue;
        if (p + 1 >= bufferEnd) return true;
        const unsigned char next = static_cast<unsigned char>(text[p + 1]);
        if (next < ' ' && next != '\r' && next != '\n') return true;
        ++p;
    }
    return false;
}

// The value of a group that holds exactly one "\U{...}" or "\UNICODE{...}"
// form (an optional argument allowed after the name); 0 when it is none.
std::uint32_t SingleUnicodeForm(std::string_view group)
{
    group = Trimmed(group);
    std::size_t p = 0;
    if (group.starts_with("\\UNICODE")) {
        p = 8;
    } else if (group.starts_with("\\U")) {
        p = 2;
    } else {
        return 0;
    }
    if (p < group.size() && IsLetter(group[p])) return 0;
    while (p < group.size() && IsBlank(group[p])) ++p;
    if (p < group.size() && group[p] == '[') {
        const std::size_t close = group.find(']', p);
        if (close == std::string_view::npos) return 0;
        p = close + 1;
        while (p < group.size() && IsBlank(group[p])) ++p;
    }
    if (p >= group.size() || group[p] != '{') return 0;
    const std::size_t close = group.find('}', p);
    if (close == std::string_view::npos || close + 1 != group.size()) return 0;
    const std::string_view digits = group.substr(p + 1, close - p - 1);
    return HexCode(digits.data(), static_cast<int>(digits.size()));
}

// "\substack" opens the group (after blanks and any \protect).
bool StartsWithSubstack(std::string_view group)
{
    for (;;) {
        group = Trimmed(group);
        if (group.starts_with("\\protect") && (group.size() == 8 || !IsLetter(group[8]))) {
            group.remove_prefix(8);
            continue;
        }
        return group.starts_with("\\substack") && (group.size() == 9 || !IsLetter(group[9]));
    }
}

const EnvironmentDefinition* EnvironmentOf(const char* name, int length)
{
    const ReaderDictionary* dictionary = ReaderDefinitions();
    if (dictionary == nullptr || length <= 0) return nullptr;
    return dynamic_cast<const EnvironmentDefinition*>(dictionary->Find(name, length, DictionaryKind::kEnvironment));
}

const TagDefinition* TagOf(const char* name, int length)
{
    const ReaderDictionary* dictionary = ReaderDefinitions();
    if (dictionary == nullptr || length <= 0) return nullptr;
    return dynamic_cast<const TagDefinition*>(dictionary->Find(name, length, DictionaryKind::kTag));
}

// The environment name of a \begin or \end: its first argument without
// the braces. False for a name whose extent runs backwards.
bool EnvironmentName(const char* text, const ArgumentExtent* arguments, TextString& name)
{
    name.Empty();
    const ArgumentExtent& extent = arguments[0];
    if (extent.kind == ArgumentKind::kEnd || extent.start < 0) return true;
    if (extent.end < extent.start) return false;
    const std::string_view inside = Inside(text, extent);
    name.AssignBytes(static_cast<int>(inside.size()), inside.data());
    return true;
}

}  // namespace

bool IsHeadingCode(int code) { return IsSectioning(code); }

BodyClassifier::BodyClassifier(CommandScanner& scanner, DocumentState& document, FrontMatterCollector* frontMatter)
    : scanner_(scanner), document_(document), frontMatter_(frontMatter)
{}

void BodyClassifier::FinishExtents(const char* text, int code, int bufferEnd, BodyCommand& command) const
{
    int end = command.nameEnd;
    int firstArgument = -1;
    for (int i = 0; i < CommandScanner::kMaxArguments && command.arguments[i].kind != ArgumentKind::kEnd; ++i) {
        const ArgumentExtent& extent = command.arguments[i];
        if (!Present(extent)) continue;
        if (firstArgument < 0) firstArgument = extent.start;
        if (extent.end > end) end = extent.end;
    }
    if (firstArgument < 0 && code != ScanCode::kComment && text[command.start] == '\\' && command.start + 1 < bufferEnd &&
        IsLetter(text[command.start + 1]) && IsLetter(text[end])) {
        // The blanks after a control word belong to it.
        while (end + 1 < bufferEnd && (text[end + 1] == ' ' || text[end + 1] == '\t')) ++end;
    }
    command.end = end;
    command.argumentStart = firstArgument >= 0 ? firstArgument : end;
}

int BodyClassifier::AccentAction(const char* text, int code, BodyCommand& command, bool& skip)
{
    const ArgumentExtent& first = command.arguments[0];
    if (Present(first) && text[first.start] == '{') {
        const std::string_view group = Trimmed(Inside(text, first));
        std::uint32_t character = 0;
        if (group.size() == 1) {
            character = static_cast<unsigned char>(group[0]);
        } else if (group == "\\i") {
            character = 305;  // the dotless i carries the accent of an i
        } else {
            character = SingleUnicodeForm(group);
        }
        if (character != 0) {
            command.accent.code = code;
            command.accent.character = character;
            return BodyAction::kAccent;
        }
    }
    command.argumentMask = CommandArgMask(code);
    if (command.argumentMask != 0) return BodyAction::kTableCommand;
    skip = true;
    return 0;
}

int BodyClassifier::EnvironmentAction(const char* text, bool begin, bool afterBodyText, BodyCommand& command)
{
    using namespace BodyAction;
    TextString& name = command.environmentName;
    if (!EnvironmentName(text, command.arguments, name)) return kBadControl;
    if (name.IsEmpty()) return kKeepAsTeX;
    const char* n = name.c_str();
    const int length = name.GetLength();
    const std::string_view key = name.view();

    // \begin{document} has no business in the body: it stays as raw TeX,
    // as does a verbatim end that no verbatim region is waiting for.
    if (key == "document") return begin ? kKeepAsTeX : kEndDocument;

    // A display of amsmath's own in a document that does not load it: TeX
    // stops at it, so the package list is the author's to mend (the writer
    // adds nothing to it; see NativeReader).
    if (begin && !document_.ams) {
        static constexpr std::string_view kAmsDisplays[] = {"align",    "align*",    "alignat",   "alignat*", "gather",
                                                            "gather*",  "multline",  "multline*", "flalign",  "flalign*",
                                                            "xalignat", "xxalignat", "split"};
        for (std::string_view ams : kAmsDisplays)
            if (key == ams) document_.amsDisplayWithoutAmsmath = true;
    }

    const EnvironmentDefinition* definition = EnvironmentOf(n, length);
    const bool verbatim = VerbatimEnvironmentCode(n, length) == kVerbatimEnvironmentCode ||
                          (definition != nullptr && definition->sort == EnvironmentDefinition::kSortVerbatim);
    if (verbatim) return begin ? kBeginVerbatim : kKeepAsTeX;

    const bool revtex = document_.IsRevtexClass();
    // An abstract after the body has begun prints where it stands: it is
    // kept there as an environment of the body, not moved to the front
    // matter written before the body.
    const bool listLike = (definition != nullptr && definition->sort != EnvironmentDefinition::kSortVerbatim) ||
                          ListEnvironmentKind(n, revtex) != 0 || (key == "abstract" && !afterBodyText);
    if (listLike) {
        if (key == "references") name = "thebibliography";
        return begin ? kBeginList : kEndList;
    }
    if (const TagDefinition* tag = TagOf(n, length); tag != nullptr && tag->options.Find('E') >= 0) {
        name = TextString("f_") + IntToText(tag->number);
        return begin ? kBeginTagEnvironment : kEndTagEnvironment;
    }
    if (key == "letter" || key == "memo") return kKeepAsTeX;
    if (key == "math") return begin ? kBeginInlineMath : kEndInlineMath;
    if (key == "displaymath") return begin ? kBeginDisplayMath : kEndDisplayMath;
    if (IsTagMappedEnvironment(n, length)) return begin ? kBeginFontEnvironment : kEndFontEnvironment;
    // The display environments are read by the display reader, the arrays,
    // tables, cases and matrices by the table reader; "equation" has its own
    // actions below.
    const int display = DisplayMathKind(n, length);
    if (display != kNoDisplayMath && display != 0) return begin ? kBeginDisplay : kEndDisplay;
    if (IsCasesOrMatrix(n, length) || IsArrayEnvironment(n, length, true)) { return begin ? kBeginTable : kEndTable; }
    if (key == "mathletters" || key == "subequations") { return begin ? kBeginSubequations : kEndSubequations; }
    if (key == "equation") return begin ? kBeginEquation : kEndEquation;
    const int textCode = TextEnvironmentCode(n, length);
    if (textCode >= 0 && textCode != kVerbatimEnvironmentCode) { return begin ? kBeginAlignment : kEndAlignment; }
    if (key == "table" || key == "table*" || key == "figure" || key == "figure*") { return begin ? kBeginFloat : kEndFloat; }
    if (key == "Sb" || key == "Sp") return begin ? kBeginStackedRows : kEndStackedRows;
    return begin ? kBeginUnknownEnvironment : kEndUnknownEnvironment;
}

namespace {

// A control word used without arguments right after a control word the
// reader does not know ("\\cmd\\bibitem," in a manual, where the unknown
// command prints the other's name): it may be that command's argument, and
// is kept as written, which TeX reads alike either way. So are "\\[" and
// "\\]" there ("\\cmd\\[\\dots\\cmd\\]"): read as a display, they would be
// written with line ends that TeX prints as blanks after them.
bool FollowsUnknownControlWord(const char* text, int bufferEnd, const BodyCommand& command)
{
    const int start = command.start;
    const bool displayDelimiter = start >= 2 && text[start] == '\\' && start + 1 < bufferEnd &&
                                  (text[start + 1] == '[' || text[start + 1] == ']');
    if (start < 2 || text[start] != '\\' || (!IsLetter(text[start + 1]) && !displayDelimiter)) return false;
    int p = start;
    while (p > 0 && IsLetter(text[p - 1])) --p;
    if (p == start || p < 1 || text[p - 1] != '\\' || (p >= 2 && text[p - 2] == '\\')) return false;
    if (KeywordCode(text + p - 1, start - p + 1, false, start - p + 1) != 0) return false;
    // Nor does a character's command ("\\dag\\ddag", "\\S\\P", as the writer
    // puts two such characters side by side, or "\\dots\\verb|x|": the dots,
    // then the verbatim text): it prints its character.
    const std::string_view previous(text + p - 1, static_cast<std::size_t>(start - p + 1));
    if (SymbolCode(previous.data(), static_cast<int>(previous.size())) != 0 || PunctuationCommandCharacter(previous) != 0 ||
        TextFormCharacter(previous) != 0)
        return false;
    // The group delimiters take nothing after them.
    const std::string_view before(text + p, static_cast<std::size_t>(start - p));
    if (before == "bgroup" || before == "egroup" || before == "begingroup" || before == "endgroup") return false;
    if (displayDelimiter) return true;
    int after = start + 1;
    while (after < bufferEnd && IsLetter(text[after])) ++after;
    const std::string_view name(text + start, static_cast<std::size_t>(after - start));
    if (name == "\\par" || name == "\\begin" || name == "\\end") return false;
    return after >= bufferEnd || (text[after] != '{' && text[after] != '[' && text[after] != '*');
}

}  // namespace

bool BodyClassifier::UsedBefore(std::string_view name) const { return !name.empty() && usedNames_.count(std::string(name)) != 0; }

int BodyClassifier::Action(char* text, int& bufferEnd, int code, int flags, BodyCommand& command, bool& skip)
{
    using namespace BodyAction;
    skip = false;
    const bool inFootnote = (flags & ClassifyFlag::kInFootnote) != 0;
    auto note = [&](char letter, int item) {
        if (frontMatter_ != nullptr && frontMatter_->NoteFrontMatterCommand(letter, item)) { command.frontMatterCode = item; }
        return kFrontMatterCommand;
    };

    if (code == ScanCode::kUserMacro) {
        const auto* macro = static_cast<const MacroRecord*>(command.record);
        // A kept macro of delimited parameters goes to the macro's action,
        // which keeps the call up to its last delimiter.
        return macro != nullptr && macro->keep == 1 && macro->parameterText.IsEmpty() ? kKeepAsTeX : kExpandMacro;
    }
    if (code == ScanCode::kTagCommand) return kTagCommand;
    if (code == ScanCode::kHighByte) return kHighByte;
    if (scanner_.mathMode == 0 && FollowsUnknownControlWord(text, bufferEnd, command)) return kKeepAsTeX;
    if (code >= 5001 && code <= 5999) return kFontDeclaration;
    if (code >= 4001 && code <= 4999) return kFractionCommand;
    if (code == ScanCode::kUnknown) {
        // An unknown control sequence stays as raw TeX; any other unknown
        // character is text.
        if (text[command.start] == '\\') {
            int end = command.start + 1;
            while (end < bufferEnd && IsLetter(text[end])) ++end;
            if (end > command.start + 1) usedNames_.emplace(text + command.start + 1, static_cast<std::size_t>(end - command.start - 1));
            return kKeepAsTeX;
        }
        skip = true;
        return 0;
    }
    // A redefinition in the body is read as a definition: the calls after
    // it print its new meaning.
    if (code == Code::kRenewcommand) return kNewcommand;
    // The dash and quotation mark commands, and in text the commands of the
    // character form table, are how the writer writes those characters:
    // read as the characters.
    if (text[command.start] == '\\') {
        int end = command.start + 1;
        while (end < bufferEnd && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
        const std::string_view name(text + command.start, static_cast<std::size_t>(end - command.start));
        if (PunctuationCommandCharacter(name) != 0 || (scanner_.mathMode == 0 && TextFormCharacter(name) != 0)) return kTextSymbol;
    }
    if (IsKeptAsTeX(code)) return kKeepAsTeX;
    if (IsSectioning(code)) {
        // A heading whose title is not braced ("\cmd\section\marg{...}" in
        // a manual, where \section is another command's argument) is kept
        // as written: written back with a braced title it reads otherwise.
        int p = command.nameEnd + 1;
        while (p < bufferEnd && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (p < bufferEnd && text[p] != '{' && text[p] != '*' && text[p] != '[' && text[p] != '\r' && text[p] != '\n') return kKeepAsTeX;
        return kSectioning;
    }
    if (code >= Code::kFirstTextSymbol && code <= Code::kLastTextSymbol) return kTextSymbol;
    // \texteuro is what the euro sign prints (the sign is written so):
    // read as the character. eurosym's \euro prints a glyph of its own and
    // stays as written.
    if (code == Code::kEuro &&
        std::string_view(text + command.start, static_cast<std::size_t>(bufferEnd - command.start)).starts_with("\\texteuro"))
        return kTextSymbol;

    if ((flags & ClassifyFlag::kAfterBodyText) != 0 &&
        (code == Code::kMakeTitle || code == Code::kTitle || code == Code::kAuthor || code == Code::kDate || code == Code::kAddress ||
         code == Code::kThanks || code == Code::kTableOfContents || code == Code::kListOfFigures || code == Code::kListOfTables ||
         (code >= Code::kCurraddr && code <= Code::kKeywords)))
        return kKeepAsTeX;

    if ((flags & ClassifyFlag::kInShapeEnvironment) != 0 &&
        (code == Code::kTableOfContents || code == Code::kListOfFigures || code == Code::kListOfTables))
        return kKeepAsTeX;

    // \curraddr, \email, \translator, \subjclass, \dedicatory, \keywords;
    // inside another front-matter item's argument (\author{Ann \email{..}})
    // one is part of that item's text, where the class prints it: taken out
    // as an item of its own it moved before the author.
    if (code >= Code::kCurraddr && code <= Code::kKeywords) {
        if (frontMatter_ != nullptr && frontMatter_->FrontMatterSwitch()) return kKeepAsTeX;
        return kCurrentAddress + (code - Code::kCurraddr);
    }

    const int mathMode = scanner_.mathMode;
    switch (code) {
    case Code::kLeft: return kLeft;
    case Code::kRight: return kRight;
    case Code::kListOfFigures: return note('F', 112);
    case Code::kListOfTables: return note('B', 113);
    case Code::kMakeTitle: return note('T', 111);
    case Code::kTableOfContents: return note('C', 114);
    case Code::kDraft: return document_.IsRevtexClass() ? note('D', 115) : kKeepAsTeX;
    case Code::kNewline: return kNewline;
    case Code::kProtect: return kProtect;
    case Code::kPar: return kPar;
    case ScanCode::kComment: return kComment;
    case Code::kCloseBrace: return kCloseGroup;
    case Code::kOpenBrace: return kOpenGroup;
    case Code::kOpenInline: return kBeginInlineMath;
    case Code::kCloseInline: return kEndInlineMath;
    case Code::kDollar:
        if (mathMode == 0) return kBeginInlineMath;
        if (mathMode == 1) return kEndInlineMath;
        skip = true;  // a single "$" inside a display is text
        return 0;
    case Code::kOpenDisplay: return kBeginDisplayMath;
    case Code::kCloseDisplay: return kEndDisplayMath;
    case Code::kDoubleDollar:
        if (mathMode == 1) {
            command.nameEnd = command.start;  // only the first "$" closes
            return kEndInlineMath;
        }
        return mathMode == 0 ? kBeginDisplayMath : kEndDisplayMath;
    case Code::kAtSign: return kAtSign;
    case Code::kApostrophe: return kApostrophe;
    case Code::kSb:
    case Code::kSp: return kStackedRows;
    case Code::kEndSb:
    case Code::kEndSp: return kEndStackedRows;
    case Code::kQnewcommand: return kQnewcommand;
    case Code::kNewcommand: return kNewcommand;
    case Code::kDef: {
        // "\def" followed by anything but a control sequence defines
        // nothing (a manual's "\cmd\def{}" names the command): kept as
        // written where it stands.
        int p = command.start + 4;
        while (p < bufferEnd && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (p >= bufferEnd || (text[p] != '\\' && text[p] != '~')) return kKeepAsTeX;
        // A name with "@" is one only where \makeatletter is in force:
        // moved to the top of the body, it would define "\@" instead.
        int q = p + 1;
        for (; q < bufferEnd && (IsLetter(text[q]) || text[q] == '@'); ++q)
            if (text[q] == '@') return kKeepAsTeX;
        // Nor is one the text before used: TeX printed the old meaning
        // there (a \thesection redefined between sections).
        if (text[p] == '\\' && UsedBefore(std::string_view(text + p + 1, static_cast<std::size_t>(q - p - 1)))) return kKeepAsTeX;
        return kDef;
    }
    case ScanCode::kBeginExpansion: return kBeginExpansion;
    case Code::kAddress: return (document_.IsRevtexClass() || document_.amsClass) ? kAddress : kKeepAsTeX;
    case Code::kAuthor: return kAuthor;
    case Code::kTitle: return kTitle;
    case Code::kDate: return kDate;
    case Code::kBibitem:
        if (document_.bibliographyScheme == 0) document_.bibliographyScheme = 1;
        return kItem;
    case Code::kItem: return kItem;
    case Code::kBibliography:
        if (document_.bibliographyScheme == 0) document_.bibliographyScheme = 2;
        return kBibliography;
    case Code::kBibliographyStyle: return kBibliographyStyle;
    case Code::kCaption: return kCaption;
    case Code::kCite: return kCite;
    case Code::kNocite: return kNocite;
    case Code::kFbox:
    case Code::kFrame:
    case Code::kText: return kBoxCommand;
    case Code::kFootnote:
        if ((flags & ClassifyFlag::kInNoteDroppingCell) != 0) return kKeepAsTeX;
        return inFootnote ? kFootnoteInNote : kFootnote;
    case Code::kThanks: return inFootnote ? kFootnoteInNote : kThanks;
    case Code::kFootnoteMark: return kFootnoteMark;
    case Code::kFootnoteText: return kFootnoteText;
    case Code::kGlossary:
        // A class's own form with its key in parentheses
        // ("\glossary(key){term}{text}") is kept as written.
        if (command.nameEnd + 1 < bufferEnd && text[command.nameEnd + 1] == '(') return kKeepAsTeX;
        return kReference;
    case Code::kPageref:
    case Code::kRef:
    case Code::kAutoref:
    case Code::kRefStar:
    case Code::kPagerefStar: return kReference;
    case Code::kHspace:
    case Code::kHspaceStar:
    case Code::kVspace:
    case Code::kVspaceStar: return kSpace;
    case Code::kLabel: return kLabel;
    case Code::kMarginpar: return kMarginpar;
    case Code::kRule: return kRule;
    case Code::kSqrt:
        if (Present(command.arguments[0]) && text[command.arguments[0].start] == '[') return kSqrtWithIndex;
        break;
    case Code::kStackrel:
    case Code::kOverset: return kStackrel;
    case Code::kStackunder: return kStackunder;
    case Code::kVerb: return kVerb;
    case Code::kVerbStar: return kVerbStar;
    case Code::kCustomNote: return kCustomNote;
    case Code::kOperatorname:
    case Code::kFunc: return kOperatorname;
    case Code::kOperatornameStar:
    case Code::kLimfunc: return kOperatornameStar;
    case Code::kPacs: return kPacs;
    case Code::kSubscript:
    case Code::kSuperscript: {
        const ArgumentExtent& argument = command.arguments[0];
        if (Present(argument) && text[argument.start] == '{' && StartsWithSubstack(Inside(text, argument))) { return kStackedScript; }
        return kScript;
    }
    case Code::kGenfrac: return kGenfrac;
    case Code::kLineBreak: return kLineBreak;
    case Code::kLineBreakStar: return kLineBreakStar;
    case Code::kTextStyle:
    case Code::kMathAlphabet: return kStyleCommand;
    case Code::kINDEX: return kINDEX;
    case Code::kSUBINDEX: return kSUBINDEX;
    case Code::kBold: return kBold;
    case Code::kSpecial: return kSpecial;
    case Code::kTeXButton:
    case Code::kHTMLButton: return kButton;
    case Code::kQTP: return kQTP;
    case Code::kQTR: return kQTR;
    case Code::kQQA: return kQQA;
    case Code::kQQfnmark: return kFootnote;
    case Code::kQQfntext: return kQQfntext;
    case Code::kWyrMacro: return kMarkupMacro;
    case Code::kChildDefaults: return kChildDefaults;
    case Code::kWyrData:
        if (std::string_view(text, static_cast<std::size_t>(bufferEnd)).find("ChildDefault") != std::string_view::npos) {
            return kChildDefaults;
        }
        // A child's parent line met in its body (text stood before it):
        // the head reader has taken it, and the writer puts it back in
        // the head; a copy in the text would come back twice.
        if (command.start >= 0 && std::string_view(text + command.start, static_cast<std::size_t>(bufferEnd - command.start))
                                      .starts_with("%WYRDATA{LaTeXparent=")) {
            return kChildStyles;
        }
        skip = true;
        return 0;
    case Code::kChildStyles: return kChildStyles;
    case Code::kQSubDoc: document_.readerFlags |= ReaderFlag::kSubDocument; return kSubDocument;
    case Code::kQct:
    case Code::kQcb: return kCaptionMarks;
    case Code::kQlb:
    case Code::kQlt: return kLabelMarks;
    case Code::kHyperref: return kHyperref;
    case Code::kHref: return kHref;
    case Code::kHyperlink: return kHyperlink;
    case Code::kHypertarget: return kHypertarget;
    case Code::kHyperdef: return kHyperdef;
    case Code::kQhyperref: return kQhyperref;
    case Code::kEnsuremath: return kEnsuremath;
    case Code::kProgramCall: return kProgramCall;
    case Code::kUnicode: return kUnicode;
    case Code::kHTML: return kHTML;
    case Code::kUnit: return kUnit;
    case Code::kCents:
    case Code::kYen:
    case Code::kTextCurrency:
    case Code::kTextPeseta: return kTextSymbol;
    case Code::kSymbol: skip = true; return 0;
    case Code::kBegin: return EnvironmentAction(text, true, (flags & ClassifyFlag::kAfterBodyText) != 0, command);
    case Code::kEnd: return EnvironmentAction(text, false, (flags & ClassifyFlag::kAfterBodyText) != 0, command);
    default: break;
    }
    if (code >= 3001 && code <= 3999) return AccentAction(text, code, command, skip);
    if (code >= 1001 && code <= 3999) {
        command.argumentMask = CommandArgMask(code);
        if (command.argumentMask != 0) return kTableCommand;
    }
    skip = true;
    return 0;
}

int BodyClassifier::ClassifyCommand(char* text, int from, int& bufferEnd, int flags, BodyCommand& command)
{
    const bool noRead = (flags & ClassifyFlag::kNoRead) != 0;
    int position = from < 0 ? 0 : from;
    for (;;) {
        command = BodyCommand{};
        command.flags = flags & ClassifyFlag::kKeep;
        int start = 0;
        int end = 0;
        const int code = scanner_.NextCommand(text, position, noRead, start, end, command.arguments, bufferEnd,
                                              CommandScanner::kLineModeNormal);
        command.code = code;
        command.start = start;
        command.nameEnd = end;
        command.record = scanner_.LastRecord();
        if (code == ScanCode::kEndOfText) {
            command.start = command.nameEnd = command.argumentStart = command.end = bufferEnd;
            return command.action = BodyAction::kEndOfText;
        }
        if (code == ScanCode::kBadControl) {
            command.argumentStart = command.end = end;
            return command.action = BodyAction::kBadControl;
        }
        bool skip = false;
        const int action = Action(text, bufferEnd, code, flags, command, skip);
        FinishExtents(text, code, bufferEnd, command);
        if (!skip) return command.action = action;
        // Passed over: its text stays as ordinary LaTeX.
        position = command.end + 1 > start ? command.end + 1 : start + 1;
    }
}

int BodyClassifier::ClassifyRawCommand(char* text, int from, int& bufferEnd, bool noRead, BodyCommand& command)
{
    using namespace BodyAction;
    command = BodyCommand{};
    int position = from < 0 ? 0 : from;
    auto endOfText = [&]() {
        command.start = command.nameEnd = command.argumentStart = command.end = bufferEnd;
        return command.action = kEndOfText;
    };
    auto badControl = [&](int at) {
        command.start = command.nameEnd = command.argumentStart = command.end = at;
        return command.action = kBadControl;
    };
    auto firstBadControl = [&](int to) {
        for (int p = position; p < to; ++p) {
            if (text[p] == '\\') {
                if (HasBadControl(text, p, p + 1, bufferEnd)) return p;
                ++p;
            }
        }
        return -1;
    };

    switch (scanner_.rawMode) {
    case RawMode::kVerbatim: {
        if (position >= bufferEnd) return endOfText();
        int lineEnd = position;
        while (lineEnd < bufferEnd && text[lineEnd] != '\n') ++lineEnd;
        if (lineEnd >= bufferEnd) lineEnd = bufferEnd - 1;
        if (const int bad = firstBadControl(lineEnd + 1); bad >= 0) return badControl(bad);
        const std::string_view line(text + position, static_cast<std::size_t>(lineEnd + 1 - position));
        const std::string_view pending = rawEnvironment.view();
        for (std::size_t at = line.find("\\end"); at != std::string_view::npos && !pending.empty(); at = line.find("\\end", at + 4)) {
            std::size_t open = at + 4;
            while (open < line.size() && (line[open] == ' ' || line[open] == '\t')) ++open;
            if (open >= line.size() || line[open] != '{') continue;
            const std::size_t close = line.find('}', open);
            if (close == std::string_view::npos) continue;
            const std::string_view argument = line.substr(open + 1, close - open - 1);
            const std::size_t name = argument.find(pending);
            const std::size_t percent = argument.find('%');
            if (name == std::string_view::npos || (percent != std::string_view::npos && percent < name)) { continue; }
            const int base = position;
            command.start = base + static_cast<int>(at);
            command.nameEnd = command.start + 3;
            command.argumentStart = base + static_cast<int>(open);
            command.end = base + static_cast<int>(close);
            command.arguments[0] = ArgumentExtent{ArgumentKind::kBraced, command.argumentStart, command.end};
            command.arguments[1].kind = ArgumentKind::kEnd;
            command.environmentName = rawEnvironment;
            return command.action = kEndRawRegion;
        }
        // One raw line: its text runs up to the command position.
        command.start = command.argumentStart = lineEnd + 1;
        command.nameEnd = command.end = lineEnd;
        return command.action = kRawLine;
    }
    case RawMode::kExpansion: {
        const std::string_view rest(text + position, static_cast<std::size_t>(bufferEnd > position ? bufferEnd - position : 0));
        const std::size_t at = rest.find("%EndExpansion");
        const int to = at == std::string_view::npos ? bufferEnd : position + static_cast<int>(at);
        if (const int bad = firstBadControl(to); bad >= 0) return badControl(bad);
        if (at == std::string_view::npos) return endOfText();
        command.start = command.argumentStart = to;
        command.nameEnd = command.end = to + 12;
        return command.action = kEndExpansion;
    }
    case RawMode::kEnvironment: {
        for (;;) {
            command = BodyCommand{};
            int start = 0;
            int end = 0;
            const int code = scanner_.NextCommand(text, position, noRead, start, end, command.arguments, bufferEnd,
                                                  CommandScanner::kLineModeNormal);
            command.code = code;
            command.start = start;
            command.nameEnd = end;
            command.record = scanner_.LastRecord();
            if (code == ScanCode::kEndOfText) return endOfText();
            if (code == ScanCode::kBadControl) return badControl(start);
            FinishExtents(text, code, bufferEnd, command);
            if (code == ScanCode::kUserMacro) return command.action = kExpandMacro;
            if (code == Code::kBegin || code == Code::kEnd) {
                if (!EnvironmentName(text, command.arguments, command.environmentName)) { return badControl(start); }
                const std::string_view name = command.environmentName.view();
                if (!name.empty() && name == rawEnvironment.view()) {
                    if (code == Code::kBegin) {
                        if (name != "verbatim") return command.action = kBeginUnknownEnvironment;
                    } else {
                        // Both verbatim forms end their region alike.
                        if (name == "verbatim" || name == "verbatim*") { return command.action = kEndRawRegion; }
                        return command.action = kEndUnknownEnvironment;
                    }
                }
            }
            position = command.end + 1 > start ? command.end + 1 : start + 1;
        }
    }
    default: return ClassifyCommand(text, from, bufferEnd, noRead ? ClassifyFlag::kNoRead : 0, command);
    }
}

int BodyClassifier::Classify(char* text, int from, int& bufferEnd, ClassifiedCommand& command)
{
    BodyCommand body;
    const int action = scanner_.rawMode != RawMode::kNone ? ClassifyRawCommand(text, from, bufferEnd, false, body)
                                                          : ClassifyCommand(text, from, bufferEnd, 0, body);
    command = static_cast<const ClassifiedCommand&>(body);
    return action;
}

// ------------------------------------------------------------ small tests

int StartsWithRootOrFont(CommandScanner& scanner, char* text, int groupStart, int groupEnd)
{
    if (text == nullptr || groupStart < 0 || groupEnd <= groupStart || text[groupStart] != '{') return 0;
    // Scanning may cut comments: it works on a copy of the group's inside.
    std::string inside(text + groupStart + 1, static_cast<std::size_t>(groupEnd - groupStart - 1));
    char* copy = inside.data();
    int end = static_cast<int>(inside.size());
    int p = 0;
    for (;;) {
        while (p < end && IsBlank(copy[p])) ++p;
        if (p + 1 >= end || copy[p] != '\\' || !IsLetter(copy[p + 1])) return 0;
        int q = p + 1;
        while (q < end && IsLetter(copy[q])) ++q;
        const std::string_view name(copy + p, static_cast<std::size_t>(q - p));
        if (name == "\\protect") {
            p = q;
            continue;
        }
        const int code = KeywordCode(copy + p, q - p, scanner.mathMode != 0, end - p);
        if (code >= 5001 && code <= 5999) return 1;
        if (code != Code::kSqrt) return 0;
        ArgumentExtent arguments[CommandScanner::kMaxArguments + 1];
        int start = 0;
        int last = 0;
        scanner.NextCommand(copy, p, true, start, last, arguments, end, CommandScanner::kLineModeNormal);
        for (int i = 0; i < CommandScanner::kMaxArguments && arguments[i].kind != ArgumentKind::kEnd; ++i) {
            if (Present(arguments[i]) && arguments[i].end > last) last = arguments[i].end;
        }
        int after = last + 1;
        while (after < end && IsBlank(copy[after])) ++after;
        return after >= end ? 2 : 0;
    }
}

bool IsTagMappedEnvironment(const char* name, int length) { return FontCommandCode(name, length, nullptr) != 0; }

int FindTextTagInScope(const char* name, int length, const std::vector<TextString>& tagsInForce)
{
    if (!IsTagMappedEnvironment(name, length)) return -1;
    const std::string_view key(name, static_cast<std::size_t>(length));
    for (int i = static_cast<int>(tagsInForce.size()) - 1; i >= 0; --i) {
        if (tagsInForce[static_cast<std::size_t>(i)].view() == key) return i;
    }
    return -1;
}

int LookupEnvironmentKind(const char* name, int length, const DocumentState& document)
{
    if (name == nullptr || length <= 0) return 0;
    const std::string key(name, static_cast<std::size_t>(length));
    if (const int kind = ListEnvironmentKind(key.c_str(), document.IsRevtexClass())) return kind;
    const EnvironmentDefinition* definition = EnvironmentOf(name, length);
    return definition != nullptr && definition->sort == EnvironmentDefinition::kSortList ? 7 : 0;
}

bool IsIndexSpaceCode(int action, bool flag) { return !flag && (action == BodyAction::kBoxCommand || action == BodyAction::kCaptionMarks); }
