// Commands through the command table, characters, scripts and notes.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "FontCommands.h"
#include "LineLayout.h"
#include "Translator.h"
#include "AsciiText.h"

namespace ltxport {

using writerframe::OutputText;

namespace {

bool StartsWith(std::string_view t, std::string_view prefix) { return t.substr(0, prefix.size()) == prefix; }

// True when the text ends in a backslash and letters, such as "\alpha"; "\{", "\c{C}" and plain
// letters give false. A letter written next would become part of such a name, so callers record
// the result in pendingControlWord.
bool EndsInControlWord(std::string_view t)
{
    std::size_t i = t.size();
    while (i > 0 && asciitext::IsLetter(t[i - 1])) --i;
    return i < t.size() && i > 0 && t[i - 1] == '\\';
}

// A hexadecimal code point, skipping a "0x", "U+" or similar prefix.
unsigned ParseHexCodePoint(std::string_view t)
{
    // This prefix has to go first because its "0" is a hexadecimal digit and would stop the loop
    // below, which passes over prefixes such as "U+".
    if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2);
    std::size_t i = 0;
    while (i < t.size() && !std::isxdigit(static_cast<unsigned char>(t[i]))) ++i;
    unsigned value = 0;
    for (; i < t.size() && std::isxdigit(static_cast<unsigned char>(t[i])); ++i) {
        const char c = t[i];
        // Setting bit 0x20 turns a capital into a small letter, so "B" and "b" both give 11.
        const unsigned d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = (value << 4) | d;
        // Giving up at once also keeps the shift from overflowing on a long run of digits. A text
        // without digits gives 0 as well.
        if (value > 0x10FFFF) return 0;
    }
    return value;
}

struct Symbol {
    unsigned code;
    const char* text;
    // The mode in which the text can stand unwrapped; CodePointToOutput wraps it for the other
    // one.
    bool math;
};

// Characters that standard LaTeX and the AMS packages write; a math
// symbol in text goes inside \ensuremath.
constexpr Symbol kSymbols[] = {
    {0xA0, "~", false},
    {0xA1, "!`", false},
    {0xA2, "\\textcent", false},
    {0xA3, "\\pounds", false},
    {0xA4, "\\textcurrency", false},
    {0xA5, "\\textyen", false},
    {0xA7, "\\S", false},
    {0xA9, "\\copyright", false},
    {0xAE, "\\textregistered", false},
    {0xAB, "\\guillemotleft", false},
    {0xAC, "\\neg", true},
    {0xB0, "^{\\circ}", true},
    {0xB1, "\\pm", true},
    {0xB5, "\\mu", true},
    {0xB6, "\\P", false},
    {0xB7, "\\cdot", true},
    {0xBB, "\\guillemotright", false},
    {0xBF, "?`", false},
    {0xC6, "\\AE", false},
    {0xD7, "\\times", true},
    {0xD8, "\\O", false},
    {0xDF, "\\ss", false},
    {0xE6, "\\ae", false},
    {0xF7, "\\div", true},
    {0xF8, "\\o", false},
    {0x131, "\\i", false},
    {0x141, "\\L", false},
    {0x142, "\\l", false},
    {0x152, "\\OE", false},
    {0x153, "\\oe", false},
    {0x391, "A", true},
    {0x392, "B", true},
    {0x393, "\\Gamma", true},
    {0x394, "\\Delta", true},
    {0x398, "\\Theta", true},
    {0x39B, "\\Lambda", true},
    {0x39E, "\\Xi", true},
    {0x3A0, "\\Pi", true},
    {0x3A3, "\\Sigma", true},
    {0x3A5, "\\Upsilon", true},
    {0x3A6, "\\Phi", true},
    {0x3A8, "\\Psi", true},
    {0x3A9, "\\Omega", true},
    {0x3B1, "\\alpha", true},
    {0x3B2, "\\beta", true},
    {0x3B3, "\\gamma", true},
    {0x3B4, "\\delta", true},
    {0x3B5, "\\epsilon", true},
    {0x3B6, "\\zeta", true},
    {0x3B7, "\\eta", true},
    {0x3B8, "\\theta", true},
    {0x3B9, "\\iota", true},
    {0x3BA, "\\kappa", true},
    {0x3BB, "\\lambda", true},
    {0x3BC, "\\mu", true},
    {0x3BD, "\\nu", true},
    {0x3BE, "\\xi", true},
    {0x3C0, "\\pi", true},
    {0x3C1, "\\rho", true},
    {0x3C2, "\\varsigma", true},
    {0x3C3, "\\sigma", true},
    {0x3C4, "\\tau", true},
    {0x3C5, "\\upsilon", true},
    {0x3C6, "\\phi", true},
    {0x3C7, "\\chi", true},
    {0x3C8, "\\psi", true},
    {0x3C9, "\\omega", true},
    {0x2013, "--", false},
    {0x2014, "---", false},
    {0x2018, "`", false},
    {0x2019, "'", false},
    {0x201C, "``", false},
    {0x201D, "''", false},
    {0x2020, "\\dag", false},
    {0x201A, "\\quotesinglbase", false},
    {0x201E, "\\quotedblbase", false},
    {0x2021, "\\ddag", false},
    {0x2022, "\\textbullet", false},
    {0x2026, "\\ldots", false},
    {0x2032, "\\prime", true},
    {0x2039, "\\guilsinglleft", false},
    {0x203A, "\\guilsinglright", false},
    {0x20A4, "\\textlira", false},
    {0x20A7, "\\textpeseta", false},
    {0x20AC, "\\texteuro", false},
    {0x2112, "\\mathcal{L}", true},
    {0x2113, "\\ell", true},
    {0x2122, "\\texttrademark", false},
    {0x2131, "\\mathcal{F}", true},
    {0x2190, "\\leftarrow", true},
    {0x2191, "\\uparrow", true},
    {0x2192, "\\rightarrow", true},
    {0x2193, "\\downarrow", true},
    {0x2194, "\\leftrightarrow", true},
    {0x21D0, "\\Leftarrow", true},
    {0x21D2, "\\Rightarrow", true},
    {0x21D4, "\\Leftrightarrow", true},
    {0x2200, "\\forall", true},
    {0x2202, "\\partial", true},
    {0x2203, "\\exists", true},
    {0x2205, "\\emptyset", true},
    {0x2207, "\\nabla", true},
    {0x2208, "\\in", true},
    {0x2209, "\\notin", true},
    {0x220B, "\\ni", true},
    {0x220F, "\\prod", true},
    {0x2211, "\\sum", true},
    {0x2212, "-", true},
    {0x2213, "\\mp", true},
    {0x2218, "\\circ", true},
    {0x221A, "\\surd", true},
    {0x221D, "\\propto", true},
    {0x221E, "\\infty", true},
    {0x2227, "\\wedge", true},
    {0x2228, "\\vee", true},
    {0x2229, "\\cap", true},
    {0x222A, "\\cup", true},
    {0x222B, "\\int", true},
    {0x222E, "\\oint", true},
    {0x223C, "\\sim", true},
    {0x2243, "\\simeq", true},
    {0x2245, "\\cong", true},
    {0x2248, "\\approx", true},
    {0x2260, "\\neq", true},
    {0x2261, "\\equiv", true},
    {0x2264, "\\leq", true},
    {0x2265, "\\geq", true},
    {0x226A, "\\ll", true},
    {0x226B, "\\gg", true},
    {0x2282, "\\subset", true},
    {0x2283, "\\supset", true},
    {0x2286, "\\subseteq", true},
    {0x2287, "\\supseteq", true},
    {0x2295, "\\oplus", true},
    {0x2297, "\\otimes", true},
    {0x22A5, "\\perp", true},
    {0x22C5, "\\cdot", true},
    {0x22EF, "\\cdots", true},
    {0xFB01, "fi", false},
    {0xFB02, "fl", false},
};

// Accented Latin letters from U+00C0 to U+00FF as accent commands; a
// blank entry has its own symbol above.
constexpr const char* kLatin1Accents[64] = {
    "\\`A",   "\\'A", "\\^A",  "\\~A", "\\\"A", "\\AA",   "",       "\\c{C}", "\\`E",    "\\'E",  "\\^E",  "\\\"E", "\\`I",
    "\\'I",   "\\^I", "\\\"I", "D",    "\\~N",  "\\`O",   "\\'O",   "\\^O",   "\\~O",    "\\\"O", "",      "",      "\\`U",
    "\\'U",   "\\^U", "\\\"U", "\\'Y", "Th",    "",       "\\`a",   "\\'a",   "\\^a",    "\\~a",  "\\\"a", "\\aa",  "",
    "\\c{c}", "\\`e", "\\'e",  "\\^e", "\\\"e", "\\`\\i", "\\'\\i", "\\^\\i", "\\\"\\i", "d",     "\\~n",  "\\`o",  "\\'o",
    "\\^o",   "\\~o", "\\\"o", "",     "",      "\\`u",   "\\'u",   "\\^u",   "\\\"u",   "\\'y",  "th",    "\\\"y",
};

// The LaTeX for a code point in the given mode; false when there is none.
bool CodePointToOutput(unsigned code, bool math, std::string& out)
{
    // The sources are asked in a fixed order: ASCII, the accent table, kSymbols, then the reader's
    // own table. The first one that knows the code decides, and on failure the result stays empty.
    out.clear();
    if (code >= 0x20 && code < 0x7F) {
        const char c = static_cast<char>(code);
        switch (c) {
        case '#':
        case '$':
        case '%':
        case '&':
        case '_':
        case '{':
        case '}': out = std::string("\\") + c; return true;
        case '\\': out = math ? "\\backslash" : "\\textbackslash"; return true;
        // In text these are accent commands. The empty group gives the accent nothing to stand
        // over, so it does not take the next character.
        case '^': out = math ? "\\hat{}" : "\\^{}"; return true;
        case '~': out = math ? "\\sim" : "\\~{}"; return true;
        default: out = std::string(1, c); return true;
        }
    }
    // The code minus 0xC0 is the index: 0xC9 gives entry 9, "\'E". A blank entry such as 0xD7
    // falls through to kSymbols, where it is "\times". Accent commands belong to text, hence the
    // \text in a formula.
    if (code >= 0xC0 && code <= 0xFF && *kLatin1Accents[code - 0xC0]) {
        if (math) out = std::string("\\text{") + kLatin1Accents[code - 0xC0] + "}";
        else out = kLatin1Accents[code - 0xC0];
        return true;
    }
    for (const Symbol& s : kSymbols) {
        if (s.code != code) continue;
        // For example, 0x3B1 in text becomes "\ensuremath{\alpha}", 0xA7 in a formula becomes
        // "\text{\S}", and a symbol already in its own mode is written bare.
        if (s.math && !math) out = std::string("\\ensuremath{") + s.text + "}";
        else if (!s.math && math) out = std::string("\\text{") + s.text + "}";
        else out = s.text;
        return true;
    }
    // The reader's own table of character forms ("m,t,<math><text>": the
    // accented letters of Latin Extended-A, \v{Z} and the like), which
    // made the character of the document's command.
    if (const char* entry = CharacterFormEntry(code)) {
        // An entry holds two decimal lengths and then both forms without a separator. One reading
        // "0,5,\v{Z}" would have no math form and a text form of 5 characters, so a formula would
        // get "\text{\v{Z}}".
        std::string_view e(entry);
        std::size_t lengths[2] = {0, 0};
        for (std::size_t& length : lengths) {
            const std::size_t comma = e.find(',');
            // A length needs one to six digits, which also keeps the sum below from overflowing.
            if (comma == 0 || comma == std::string_view::npos || comma > 6) return false;
            for (char c : e.substr(0, comma)) {
                if (c < '0' || c > '9') return false;
                length = length * 10 + static_cast<std::size_t>(c - '0');
            }
            e.remove_prefix(comma + 1);
        }
        // At least one form must be there, because the lines below wrap the one that exists when
        // the other is empty.
        if (lengths[0] + lengths[1] > e.size() || lengths[0] + lengths[1] == 0) return false;
        const std::string mathForm(e.substr(0, lengths[0]));
        const std::string textForm(e.substr(lengths[0], lengths[1]));
        auto trimmed = [](std::string t) {
            while (!t.empty() && t.back() == ' ') t.pop_back();
            return t;
        };
        if (math) out = mathForm.empty() ? "\\text{" + trimmed(textForm) + "}" : trimmed(mathForm);
        else out = textForm.empty() ? "\\ensuremath{" + trimmed(mathForm) + "}" : trimmed(textForm);
        return true;
    }
    return false;
}

// The characters a document head makes active, as short verbs
// (\MakeShortVerb\|, \MakeShortVerb{\|}, \DefineShortVerb, listings'
// \lstMakeShortInline) or by hand (\catcode`\|=\active or =13); "%"
// comments out the rest of a line.
std::string ActiveCharacters(std::string_view head)
{
    // Each character is kept once, in the order found; blanks and control characters are never
    // kept. WriteVerb uses the result to rule out delimiters.
    std::string found;
    auto note = [&](char c) {
        if (c != '\0' && static_cast<unsigned char>(c) > ' ' && found.find(c) == std::string::npos) found.push_back(c);
    };
    // The character of a short-verb declaration at p: "\|", "{\|}", "|",
    // after any "*" and "[options]".
    auto characterAt = [&](std::size_t p) -> char {
        if (p < head.size() && head[p] == '*') ++p;
        while (p < head.size() && head[p] == ' ') ++p;
        if (p < head.size() && head[p] == '[') {
            const std::size_t close = head.find(']', p);
            if (close == std::string_view::npos) return '\0';
            p = close + 1;
        }
        while (p < head.size() && head[p] == ' ') ++p;
        if (p < head.size() && head[p] == '{') ++p;
        if (p < head.size() && head[p] == '\\') ++p;
        return p < head.size() ? head[p] : '\0';
    };
    // Looks from the start of the line up to the position for a "%". The character after a
    // backslash is jumped over, so "\%" does not start a comment.
    auto commented = [&](std::size_t at) {
        const std::size_t line = head.rfind('\n', at);
        for (std::size_t i = line == std::string_view::npos ? 0 : line + 1; i < at; ++i) {
            if (head[i] == '\\') ++i;
            else if (head[i] == '%') return true;
        }
        return false;
    };
    for (std::string_view command : {"\\MakeShortVerb", "\\DefineShortVerb", "\\lstMakeShortInline"}) {
        for (std::size_t at = head.find(command); at != std::string_view::npos; at = head.find(command, at + 1)) {
            const std::size_t end = at + command.size();
            // A letter right after the name means that this is another, longer command.
            if ((end < head.size() && asciitext::IsLetter(head[end])) || commented(at)) continue;
            note(characterAt(end));
        }
    }
    for (std::size_t at = head.find("\\catcode`"); at != std::string_view::npos; at = head.find("\\catcode`", at + 1)) {
        // Nine characters make up the searched text with its backquote; the character itself may
        // follow with or without a backslash.
        std::size_t p = at + 9;
        if (p < head.size() && head[p] == '\\') ++p;
        if (p >= head.size() || commented(at)) continue;
        const char c = head[p];
        std::size_t q = p + 1;
        while (q < head.size() && head[q] == ' ') ++q;
        if (q < head.size() && head[q] == '=') ++q;
        while (q < head.size() && head[q] == ' ') ++q;
        const std::string_view value = head.substr(q);
        // "13" counts only when no further digit follows, so a value such as 130 does not make the
        // character active.
        if (value.starts_with("\\active") ||
            (value.starts_with("13") && (value.size() == 2 || !std::isdigit(static_cast<unsigned char>(value[2])))))
            note(c);
    }
    return found;
}

}  // namespace

// Writes a template from the command table to the current output. "#2" puts in argument 2, "$2"
// writes it as an optional argument, and "@" becomes \protect where st_.protect asks for it and
// vanishes otherwise. The array must hold n pointers, of which any may be null.
void Translator::ExpandTemplate(std::string_view t, const OutputText* const* args, int n)
{
    OutputText& cur = *current_;
    std::string_view s = t;
    // Handled ahead of the loop because the loop takes a mark in last place for plain text, and a
    // template may consist of "@" alone.
    if (!s.empty() && s.front() == '@') {
        if (st_.protect) cur.WriteControlWord("protect");
        s.remove_prefix(1);
    }
    for (;;) {
        const auto d = s.find_first_of("#$@");
        // A mark needs a character after it; one at the very end is written as it stands by the
        // last Write.
        if (d == std::string_view::npos || d + 1 >= s.size()) break;
        const char c = s[d];
        if (c == '@') {
            cur.Write(s.substr(0, d));
            if (st_.protect) cur.WriteControlWord("protect");
            s.remove_prefix(d + 1);
            continue;
        }
        const char digit = s[d + 1];
        // Without a digit from 1 to 9 the mark is ordinary text, so the dollar signs of "$x$"
        // survive. Only the mark is consumed, since the character behind it could be a mark as
        // well.
        if (digit < '1' || digit > '9') {
            cur.Write(s.substr(0, d + 1));
            s.remove_prefix(d + 1);
            continue;
        }
        const int k = digit - '0';
        cur.Write(s.substr(0, d));
        // The mark and its digit are dropped before the argument is looked at, so a missing
        // argument leaves no trace of them.
        s.remove_prefix(d + 2);
        // An argument the construct does not have is left out.
        if (k > n || !args[k - 1]) continue;
        if (c == '#') cur.Append(*args[k - 1]);
        else WriteOptional(args[k - 1], true);
    }
    cur.Write(s);
}

bool IsIndexCommand(std::string_view command) { return command == "\\index" || command == "\\glossary"; }

// Finds the table entry that fits the command and its arguments best, then writes either the
// command itself or its template. An editor macro is written twice, in its native form and as its
// expansion, so that the document can be typeset and the macro still be read back. The native form
// of a nested macro travels in follower until an enclosing command writes it.
void Translator::TranslateCommand(std::string_view command, const OutputText* const* args, int n)
{
    OutputText& cur = *current_;
    // The arguments arrive already translated, so the index entry they stood in ends here.
    if (n > 0 && IsIndexCommand(command) && indexDepth_ > 0) --indexDepth_;
    // In a verbatim block a character the reader wrote as a symbol command
    // is the character itself: the block prints what it holds.
    if (tagKind_ == kVerbatimTagKind && command == "\\TEXTsymbol" && n == 1) {
        // The reader's argument is a command name, and inside a verbatim block it would be printed
        // letter by letter.
        static constexpr std::pair<std::string_view, std::string_view> kCharacters[] = {
            {"\\backslash", "\\"}, {"\\textbackslash", "\\"}, {"\\textasciitilde", "~"}, {"\\textasciicircum", "^"},
            {"\\textbar", "|"},    {"\\vert", "|"},           {"\\textless", "<"},       {"\\textgreater", ">"}};
        for (const auto& [name, character] : kCharacters)
            if (args[0]->text == name) {
                cur.Write(character);
                return;
            }
        // A character the reader kept as written ("<" in a block whose
        // class makes "<<" a shorthand) is written as it stands too.
        if (args[0]->text.size() == 1 && args[0]->text.front() != '\\') {
            cur.Write(args[0]->text);
            return;
        }
    }
    const writerframe::CommandRecord* entry = Command(command);
    std::unique_ptr<OutputText> tagged;
    // While something outside is recording, a \QTR also gets a native form with its tag, built
    // from the argument's own native form where there is one. It is attached to the output only at
    // the end.
    if (st_.recordingDepth > 0 && n > 0 && StartsWith(command, "\\QTR")) {
        tagged = std::make_unique<OutputText>();
        tagged->Write(command);
        tagged->Write("{");
        tagged->Append(args[0]->follower ? *args[0]->follower : *args[0]);
        tagged->Write("}");
    }
    // A tag without an entry of its own is treated by the general entry for unknown tags.
    if (!entry && StartsWith(command, "\\QTR")) entry = Command("\\QTR{UNKNOWN}");
    // The key grows by one argument at a time: "\X", then "\X{a}", then "\X{a}{b}". The last key
    // with an entry wins, and the first one without ends the search, so an entry for two arguments
    // is reached only if the one for the first exists.
    std::string key(command);
    for (int i = 0; entry && i < n; ++i) {
        // The flags have kMaxCommandParameters places; further arguments share the last flag,
        // which keeps the index within the array.
        if (entry->optional[static_cast<std::size_t>(std::min(i, writerframe::kMaxCommandParameters - 1))]) {
            if (!args[i]->text.empty()) key += "[" + args[i]->text + "]";
        } else {
            key += "{" + args[i]->text + "}";
        }
        const writerframe::CommandRecord* refined = Command(key);
        if (!refined) break;
        entry = refined;
    }

    const writerframe::CommandTranslation* record = entry ? &Translation(*entry) : nullptr;
    // A command the table does not know is written like one marked PASS, so nothing of the
    // document is lost.
    const bool pass = !record || (record->text == "PASS");
    if (pass) {
        // Written as it stands: the command and its arguments.
        cur.Write(command);
        if (EndsInControlWord(command)) cur.pendingControlWord = true;
        for (int i = 0; i < n; ++i) {
            const bool optional = entry && entry->optional[static_cast<std::size_t>(std::min(i, writerframe::kMaxCommandParameters - 1))];
            if (optional) WriteOptional(args[i], true);
            else WriteGroup(*args[i]);
        }
        if (tagged) cur.follower = std::move(tagged);
        return;
    }

    std::unique_ptr<OutputText> detached;
    if (record->editorMacro) {
        // Only the outermost macro opens a record. All tests of recordingDepth in this method
        // belong together: at depth 0 the record is begun, its head ended and the record closed,
        // while at greater depth the native form is detached instead. Changing one of them alone
        // would leave a record half open.
        if (st_.recordingDepth == 0) BeginMacroRecord();
        cur.Write(command);
        if (EndsInControlWord(command)) cur.pendingControlWord = true;
        for (int i = 0; i < n; ++i) {
            // The head takes the native form of each argument, while the template further down
            // takes the translated one. Mixing them up would put expansions into the part meant
            // for reading back.
            const OutputText& native = args[i]->follower ? *args[i]->follower : *args[i];
            if (entry->optional[static_cast<std::size_t>(std::min(i, writerframe::kMaxCommandParameters - 1))])
                WriteOptional(&native, true);
            else WriteGroup(native);
        }
        if (st_.recordingDepth > 0) detached = DetachNativeForm();
        else EndMacroRecordHead();
    } else if (record->breakBefore) {
        Brk(true, false, false, 1);
    }
    ExpandTemplate(record->text, args, n);
    if (record->editorMacro) {
        if (record->endsInControlWord) cur.AddSeparatorSpace();
        Brk(false, false, false, 1);
        if (st_.recordingDepth == 0) EndMacroRecord();
    } else {
        if (record->endsInControlWord) cur.pendingControlWord = true;
        if (record->breakAfter) Brk(true, false, false, 1);
        else Brk(false, false, false, 1);
    }
    // A detached macro form goes before the tagged one. With neither, follower is cleared, or the
    // form of an earlier command would be taken for that of this one.
    if (detached) cur.follower = std::move(detached);
    else if (tagged) cur.follower = std::move(tagged);
    else cur.follower.reset();
}

// Tries four ways in turn: a table entry for exactly this character, the built-in tables of
// CodePointToOutput, the general entry for "\U", and at last a small black box. The earlier ways
// write ordinary LaTeX; a record is needed only when the "\U" entry is an editor macro or is
// absent.
void Translator::WriteUnicodeCharacter(std::string_view command, std::string_view arg)
{
    OutputText& cur = *current_;
    const std::string key = std::string(command) + "{" + std::string(arg) + "}";
    if (Command(key)) {
        // The argument is already part of the key, so none is passed. With n at 0 the null pointer
        // is never read.
        TranslateCommand(key, nullptr, 0);
        return;
    }
    std::string_view digits = arg;
    // The argument of \UNICODE carries two characters ahead of its digits.
    if (command == "\\UNICODE" && digits.size() >= 2) digits.remove_prefix(2);
    std::string text;
    if (CodePointToOutput(ParseHexCodePoint(digits) & 0xFFFF, Mode() == 1, text)) {
        cur.Write(text);
        if (EndsInControlWord(text)) {
            cur.needsControlSpace = true;
            cur.pendingControlWord = true;
        }
        return;
    }
    const writerframe::CommandRecord* u = Command("\\U");
    const writerframe::CommandTranslation* record = u ? &Translation(*u) : nullptr;
    OutputText argument;
    argument.Write(arg);
    const OutputText* args[1] = {&argument};
    // An entry that is no editor macro is expanded without a record.
    if (record && !record->editorMacro) {
        ExpandTemplate(record->text, args, 1);
        return;
    }
    // From here on the steps are those of an editor macro in TranslateCommand: native form, end of
    // the head or detaching, expansion, end of the record.
    if (st_.recordingDepth == 0) BeginMacroRecord();
    cur.WriteControlWord("U");
    WriteBracedText(arg);
    std::unique_ptr<OutputText> detached;
    if (st_.recordingDepth > 0) detached = DetachNativeForm();
    else EndMacroRecordHead();
    if (record) ExpandTemplate(record->text, args, 1);
    else cur.Write("\\protect\\rule{.1in}{.1in}");
    if (st_.recordingDepth == 0) EndMacroRecord();
    // At depth 0 nothing was detached, and the null pointer clears a follower left from before.
    cur.follower = std::move(detached);
}

// An operator is a command whose limits and scripts follow it instead of being arguments in
// braces. A template can place them itself, with the limits as "#1" and the scripts as "#2";
// without a template they are written behind the name in that order.
void Translator::TranslateOperator(std::string_view name, const OutputText& limits, const OutputText& scripts)
{
    OutputText& cur = *current_;
    const writerframe::CommandRecord* entry = Command(name);
    const writerframe::CommandTranslation* record = entry ? &Translation(*entry) : nullptr;
    const bool macro = record && record->editorMacro;
    std::unique_ptr<OutputText> detached;
    if (macro) {
        if (st_.recordingDepth == 0) BeginMacroRecord();
        cur.Write(name);
        // The blank ends the name, so that limits or scripts beginning with a letter do not run
        // into it.
        cur.AddSeparatorSpace();
        cur.Append(limits);
        cur.Append(scripts);
        if (st_.recordingDepth > 0) detached = DetachNativeForm();
        else EndMacroRecordHead();
    }
    if (record && record->text != "PASS") {
        const OutputText* args[2] = {&limits, &scripts};
        ExpandTemplate(record->text, args, 2);
        if (record->endsInControlWord) cur.pendingControlWord = true;
    } else if (!macro) {
        // Passed through: the operator keeps its limits and scripts.
        cur.Write(name);
        cur.pendingControlWord = EndsInControlWord(name);
        cur.Append(limits);
        cur.Append(scripts);
    }
    if (macro && st_.recordingDepth == 0) EndMacroRecord();
    cur.follower = std::move(detached);
}

// Writes the mark and then the argument, with or without braces. With an unknown form, "2" in text
// gives "^2" and in a formula "^{2}", while "10" gets braces in both, since TeX would raise only
// its first digit.
void Translator::WriteScript(char mark, const OutputText& arg, ScriptForm form)
{
    current_->Write(std::string_view(&mark, 1));
    // A script keeps the form the document gave it: packages that read
    // formulas as token lists (a variable "A_C") tell "A_C" from "A_{C}",
    // and outside mathematics (a definition's text) "^{N}" prints apart
    // from "^N". Where the form is not known, only a single character goes
    // without braces, and only outside mathematics.
    const bool braced = form == ScriptForm::kBraced || (form == ScriptForm::kUnknown && (Mode() == 1 || arg.text.size() > 1));
    if (braced) WriteGroup(arg);
    else current_->Append(arg);
}

namespace {

// Where the column format of an array with three columns of c, l
// and r ends (the position after its "}"), 0 when the content is not such
// an array standing alone.
std::size_t ThreeColumnArray(std::string_view t)
{
    // Every failed test returns 0. That value is free for "no", because a real position lies
    // behind the whole header.
    std::size_t i = t.find_first_not_of(" \t\r\n");
    if (i == std::string_view::npos) return 0;
    // A \protect before the array is allowed, with or without blanks behind it.
    if (t.substr(i, 8) == "\\protect") i = t.find_first_not_of(" \t\r\n", i + 8);
    constexpr std::string_view kBegin = "\\begin{array}";
    if (i == std::string_view::npos || t.substr(i, kBegin.size()) != kBegin) return 0;
    const std::size_t end = t.find_last_not_of(" \t\r\n");
    constexpr std::string_view kEnd = "\\end{array}";
    // The array must also be the last thing in the text. The size is compared first, since the
    // subtraction on unsigned numbers would wrap around for a short text.
    if (end + 1 < kEnd.size() || t.substr(end + 1 - kEnd.size(), kEnd.size()) != kEnd) return 0;
    std::size_t j = t.find_first_not_of(" \t\r\n", i + kBegin.size());
    // An optional position such as "[t]" between the header and the columns is passed over.
    if (j != std::string_view::npos && t[j] == '[') {
        j = t.find(']', j);
        if (j != std::string_view::npos) j = t.find_first_not_of(" \t\r\n", j + 1);
    }
    // The format has to be exactly five characters, as in "{lcr}"; one with a rule, such as
    // "{c|c}", is refused by the loop.
    if (j == std::string_view::npos || j + 5 > t.size() || t[j] != '{' || t[j + 4] != '}') return 0;
    for (std::size_t k = j + 1; k < j + 4; ++k)
        if (t[k] != 'c' && t[k] != 'l' && t[k] != 'r') return 0;
    return j + 5;
}

// The array becomes a cases environment: the header and the second
// column separator of each row are blanked (the text keeps its length, so
// the break marks keep their places).
void RewriteAsCases(std::string& t, std::size_t specEnd)
{
    const std::size_t begin = t.find("\\begin{array}");
    // "\begin{array}" and "\begin{cases}" both have 13 characters, and the two \end forms have 11,
    // so the positions found earlier stay valid.
    t.replace(begin, 13, "\\begin{cases}");
    // Blanks cover the column format and any "[t]", which cases does not take.
    for (std::size_t k = begin + 13; k < specEnd; ++k) t[k] = ' ';
    const std::size_t end = t.rfind("\\end{array}");
    t.replace(end, 11, "\\end{cases}");
    // Only separators of the array itself count, that is, those outside all braces, and the count
    // starts again in each row.
    int depth = 0, ampersands = 0;
    for (std::size_t k = specEnd; k < end; ++k) {
        const char c = t[k];
        // The character after a backslash is passed over, so "\&" is no separator and "\{" does
        // not change the depth, while a double backslash begins a new row.
        if (c == '\\' && k + 1 < end) {
            if (t[k + 1] == '\\') ampersands = 0;
            ++k;
            continue;
        }
        if (c == '{') ++depth;
        else if (c == '}') --depth;
        else if (c == '&' && depth == 0 && ++ampersands == 2) {
            t[k] = ' ';
            // With "\text{if} &" the blank behind the brace changes places with it and gives
            // "\text{if }". A blank between formula parts prints nothing, but inside the text
            // group it is seen.
            if (k >= 2 && t[k - 2] == '}') std::swap(t[k - 2], t[k - 1]);
        }
    }
}

}  // namespace

// Writes a \left and \right pair around content that is already translated. One shape is treated
// apart: a three-column array with "\{" on its left and "." on its right, which is the usual way
// to write a case distinction.
void Translator::WriteLeftRight(std::string_view left, const OutputText& content, std::string_view right)
{
    OutputText& cur = *current_;
    if (const std::size_t specEnd = left == "\\{" && right == "." ? ThreeColumnArray(content.text) : 0) {
        // Kept as written in a record, typeset as cases.
        BeginMacroRecord();
        cur.WriteControlWord("left");
        cur.Write(left);
        cur.Append(content);
        cur.WriteControlWord("right");
        cur.Write(right);
        EndMacroRecordHead();
        // The rewriting works on a copy, because the record head has to hold the array as it was.
        // specEnd fits the copy too, since its text is the same. No \left is written here, as
        // cases draws its own brace.
        OutputText cases = content;
        RewriteAsCases(cases.text, specEnd);
        cur.Append(cases);
        EndMacroRecord();
        return;
    }
    cur.WriteControlWord("left");
    cur.Write(left);
    if (EndsInControlWord(left)) cur.pendingControlWord = true;
    // The blank keeps a delimiter that is a command, such as "\langle", apart from a letter the
    // content may begin with.
    cur.AddSeparatorSpace();
    cur.Append(content);
    cur.WriteControlWord("right");
    cur.Write(right);
    if (EndsInControlWord(right)) cur.pendingControlWord = true;
    cur.AddSeparatorSpace();
}

void Translator::WriteSymbolCommand(const OutputText& arg)
{
    // Inside a verbatim block \symbol would be printed as a word, so the codes 94 and 126 are
    // replaced by the characters they stand for in ASCII.
    if (tagKind_ == kVerbatimTagKind && (arg.text == "94" || arg.text == "126")) {
        current_->Write(arg.text == "94" ? "^" : "~");
        return;
    }
    current_->WriteControlWord("symbol");
    WriteGroup(arg);
}

void Translator::WriteObjectText(std::string_view text)
{
    // An empty text must leave the state of the output as it is, including a pending control word.
    if (text.empty()) return;
    current_->Write(text);
    if (EndsInControlWord(text)) current_->pendingControlWord = true;
}

// Writes the declaration between two requested breaks. The second matters most when the line is
// commented out, because "%" swallows everything up to the end of its line.
void Translator::WriteNewTheorem(const OutputText& name, const OutputText& counter, const OutputText& title)
{
    OutputText& cur = *current_;
    Brk(true, true, false, 1);
    // LaTeX refuses to declare the same theorem twice, so one that the preamble already holds is
    // kept only as a comment.
    if (st_.preamble.find("\\newtheorem{" + name.text) != std::string::npos) cur.Write("%\\newtheorem");
    else cur.WriteControlWord("newtheorem");
    WriteGroup(name);
    WriteOptional(&counter, true);
    WriteGroup(title);
    Brk(true, true, false, 1);
}

// The same sign opens and closes a formula, so the current mode decides which it is: 1 is
// mathematics and 0 is text. On closing, Brk is called while the mode is still 1, and only then
// does the mode change.
void Translator::WriteMathShift()
{
    current_->Write("$");
    if (Mode() == 1) {
        Brk(false, false, false, 1);
        mode_.SetMode(0);
    } else {
        mode_.SetMode(1);
    }
}

// The first letter of kind selects the command: "b" for mark and text together, "m" for the mark
// alone, "t" for the text alone. A number above 0 becomes the optional argument, so "b" with 3
// gives "\footnote[3]" and the text; 0 leaves the numbering to LaTeX.
void Translator::WriteNote(int number, std::string_view kind, const OutputText& text)
{
    OutputText& cur = *current_;
    const char first = kind.empty() ? '\0' : kind.front();
    const int code = context_.frontMatterCode;
    // In a tabular LaTeX prints the mark of a \footnote but loses its text. Only the mark is
    // written here, and the text waits in tableNotes_ together with its number.
    if (first == 'b' && !tableStack_.empty() && table_.name.starts_with("tabular")) {
        cur.WriteControlWord("footnotemark");
        if (number > 0) {
            OutputText digits;
            digits.Write(std::to_string(number));
            WriteOptional(&digits, true);
        }
        tableNotes_.emplace_back(number, text);
        st_.noteFlag = false;
        return;
    }
    // Front matter with the codes 100 to 102 takes its notes as \thanks.
    if (first == 'b') cur.WriteControlWord(code >= 100 && code <= 102 ? "thanks" : "footnote");
    else if (first == 'm') cur.WriteControlWord("footnotemark");
    else if (first == 't') cur.WriteControlWord("footnotetext");
    if (number > 0) {
        OutputText digits;
        digits.Write(std::to_string(number));
        WriteOptional(&digits, true);
    }
    // A mark alone has no text, and a group after it would be printed in the running text.
    if (first != 'm') WriteGroup(text);
    st_.noteFlag = false;
}

namespace {
// Verbatim text as typewriter text: what \verb prints, in a form TeX takes
// inside a command's argument. A character TeX reads as its own (and a
// blank \verb* shows) is asked of the typewriter font by its code, as
// \verb does: the font holds the printable ASCII characters where ASCII
// puts them, a visible blank in place of the blank.
void WriteVerbatimAsText(writerframe::OutputText& out, std::string_view text, bool starred)
{
    constexpr std::string_view kSpecials = "\\{}$&#%_^~";
    out.WriteControlWord("texttt");
    out.Write("{");
    char previous = '\0';
    for (const char c : text) {
        if (kSpecials.find(c) != std::string_view::npos || (c == ' ' && starred)) {
            // A "%" becomes "\char37{}". The empty group ends the number, so a digit that follows
            // in the text is not read as part of the code.
            out.Write("\\char" + std::to_string(static_cast<unsigned char>(c)) + "{}");
        } else if (c == ' ') {
            // TeX joins several plain blanks into one, while a backslash before each of them keeps
            // them all.
            out.Write("\\ ");
        } else {
            // No ligature of the typewriter font ("!`", "?`") forms across
            // characters \verb prints one by one.
            if ((c == '`' || c == '-' || c == '<' || c == '>' || c == '\'' || c == ',') &&
                (previous == '!' || previous == '?' || previous == c))
                out.Write("{}");
            const char one[1] = {c};
            out.Write(std::string_view(one, 1));
        }
        // The test above needs the character before: the second "-" of "--" finds the first one
        // here, and "-{}-" is written.
        previous = c;
    }
    out.Write("}");
}
}  // namespace

// Writes the text as \verb with a delimiter that does not occur in it. LaTeX does not allow \verb
// in the argument of another command, so there the text is spelled out in the typewriter font; an
// index entry is the exception and keeps its \verb.
void Translator::WriteVerb(std::string_view text, bool starred)
{
    if (argumentDepth_ > 0 && indexDepth_ == 0) {
        WriteVerbatimAsText(*current_, text, starred);
        return;
    }
    // The candidates stand in order of preference. A star is not among them, because "\verb*"
    // would be read as the starred form.
    constexpr std::string_view kDelimiters = "|+!/?=@abcdefghijklmnopqrstuvwxyz";
    // makeindex reads "|", "!", "@" and '"' in an index entry as its own.
    constexpr std::string_view kIndexSpecials = "|!@\"";
    // A character the document made active (a short verb of its own) does
    // something of its own where it stands: it delimits nothing.
    const std::string active = ActiveCharacters(st_.preambleData);
    char delimiter = 'z';
    // The first candidate to pass all three tests is taken: for "a|b" the bar is in the text, so
    // the plus sign follows and "a|b" is set between two of them. Within an index entry the
    // characters makeindex reads are left out too.
    for (char c : kDelimiters)
        if (text.find(c) == std::string_view::npos && active.find(c) == std::string::npos &&
            (indexDepth_ == 0 || kIndexSpecials.find(c) == std::string_view::npos)) {
            delimiter = c;
            break;
        }
    current_->WriteControlWord("verb");
    if (starred) current_->Write("*");
    const char d[1] = {delimiter};
    current_->Write(std::string_view(d, 1));
    current_->Write(text);
    current_->Write(std::string_view(d, 1));
}

}  // namespace ltxport
