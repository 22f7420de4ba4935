#include "TexToMtef.h"

#include "Symbols.h"

#include <cctype>
#include <utility>
#include "AsciiText.h"

namespace eqbridge {
namespace {

// Record tags of the format (low nibble) and their option bits (high nibble).
constexpr std::uint8_t kEnd = kRecordEnd;
constexpr std::uint8_t kLine = kRecordLine;
constexpr std::uint8_t kNullLine = 0x11;
constexpr std::uint8_t kChar = kRecordChar;
constexpr std::uint8_t kCharEmbellished = 0x20;
constexpr std::uint8_t kTmpl = kRecordTemplate;
constexpr std::uint8_t kPile = kRecordPile;
constexpr std::uint8_t kMatrix = kRecordMatrix;
constexpr std::uint8_t kEmbell = kRecordEmbellishment;
constexpr std::uint8_t kFull = kRecordFullSize;

// Fence variations: both sides, the left or the right one alone.
constexpr std::uint8_t kFenceBoth = 0;
constexpr std::uint8_t kFenceLeftOnly = 1;
constexpr std::uint8_t kFenceRightOnly = 2;
// Script variations.
constexpr std::uint8_t kScriptSup = 0;
constexpr std::uint8_t kScriptSub = 1;
constexpr std::uint8_t kScriptBoth = 2;
// Variations of the big operators with limits over and under: the lower
// limit alone, both limits, none (integrals beside their sign: none, the
// lower alone, both; a contour integral without limits or with a lower one).
constexpr std::uint8_t kOpLowerOnly = 0;
constexpr std::uint8_t kOpBothLimits = 1;
constexpr std::uint8_t kOpNoLimits = 2;
constexpr std::uint8_t kIntNoLimits = 0;
constexpr std::uint8_t kIntLowerOnly = 1;
constexpr std::uint8_t kIntBothLimits = 2;
constexpr std::uint8_t kIntContour = 3;
constexpr std::uint8_t kIntContourLower = 4;
constexpr std::uint8_t kIntBelowBoth = 0;
constexpr std::uint8_t kIntBelowLowerOnly = 1;
// The limit template: upper, lower or both limits.
constexpr std::uint8_t kLimitUpper = 0;
constexpr std::uint8_t kLimitLower = 1;
constexpr std::uint8_t kLimitBoth = 2;

constexpr std::uint8_t kAlignLeft = 1;
constexpr std::uint8_t kAlignCenter = 2;
constexpr std::uint8_t kAlignRight = 3;

constexpr int kMaxDepth = 150;

// Where a list of objects ends, besides the end of the text.
enum Stop : unsigned {
    kStopBrace = 1,  // a closing brace
    kStopRight = 2,  // \right
    kStopCell = 4,  // & and \\ (cells and rows of an environment)
    kStopEnd = 8,  // \end
    kStopRelation = 16,  // a relation (the operand of a big operator)
    kStopAtOnce = 32,  // a lone argument: a big operator in it takes no operand
};

struct Refused {
    std::string reason;
};

[[noreturn]] void Refuse(std::string reason) { throw Refused{std::move(reason)}; }

using asciitext::IsDigit;
using asciitext::IsLetter;

// The kinds of fence a delimiter opens or closes.
enum class Fence { None, Paren, Bracket, Brace, Bar, DoubleBar, Angle, Floor, Ceiling, Invalid };

struct Delim {
    Fence fence = Fence::Invalid;
    bool opening = true;
    std::uint8_t face = kFaceText;
    std::uint16_t code = 0;
};

class Reader {
public:
    explicit Reader(std::string_view text) : t_(text) {}

    std::vector<std::uint8_t> Run()
    {
        std::string_view body = Trim(t_);
        Header();
        Put(kFull);
        if (body.empty()) Refuse("an empty formula");
        const std::size_t start = static_cast<std::size_t>(body.data() - t_.data());
        p_ = start;
        limit_ = start + body.size();
        if (StartsWith("\\EQN")) {
            p_ += 4;
            Equation(true);
        } else {
            StripDollars();
            Line([&] { List(0); });
        }
        SkipSpace();
        if (p_ != limit_) Refuse("text after the formula");
        if (out_.back() == kNullLine) Refuse("an empty formula");
        Put(kEnd);
        return std::move(out_);
    }

private:
    // ---- Output ----
    void Put(std::uint8_t b) { out_.push_back(b); }

    void Header()
    {
        // Format version 3, written on Windows by the equation editor, version 3.1.
        for (std::uint8_t b : {3, 1, 1, 3, 1}) Put(b);
    }

    void Char(std::uint8_t face, std::uint16_t code)
    {
        lastChar_ = out_.size();
        lastCode_ = code;
        Put(kChar);
        Put(static_cast<std::uint8_t>(face + 128));
        Put(static_cast<std::uint8_t>(code & 0xFF));
        Put(static_cast<std::uint8_t>(code >> 8));
        lastEnd_ = out_.size();
        lastEmbellished_ = false;
    }

    // A character beyond 16 bits is two records; an embellishment would
    // hold only its second half, and word processors then refuse the whole
    // file: such a character gets its prime or accent as a character or a
    // template instead.
    bool CanEmbellish() const { return lastChar_ != kNone && lastEnd_ == out_.size() && !(lastCode_ >= 0xDC00 && lastCode_ < 0xE000); }

    // Adds an embellishment to the character written last. Its embellishment
    // records are followed by two ends, the form that readers of the format
    // take as closing the character.
    void Embellish(std::uint8_t type)
    {
        if (!CanEmbellish()) Refuse("an accent without a character");
        if (lastEmbellished_) {
            out_.resize(out_.size() - 2);
        } else {
            out_[lastChar_] |= kCharEmbellished;
        }
        Put(kEmbell);
        Put(type);
        Put(kEnd);
        Put(kEnd);
        lastEnd_ = out_.size();
        lastEmbellished_ = true;
    }

    void Template(std::uint8_t selector, std::uint8_t variation)
    {
        Put(kTmpl);
        Put(selector);
        Put(variation);
        Put(0);  // template options
    }

    // A slot: a line of objects; an empty one is written as a null line.
    template <typename F> void Line(F&& body)
    {
        const std::size_t at = out_.size();
        Put(kLine);
        body();
        if (out_.size() == at + 1) {
            out_[at] = kNullLine;
        } else {
            Put(kEnd);
        }
        lastChar_ = kNone;
    }

    void NullLine() { Put(kNullLine); }

    // Runs body with a fresh output and answers what it wrote.
    template <typename F> std::vector<std::uint8_t> Capture(F&& body)
    {
        std::vector<std::uint8_t> saved;
        saved.swap(out_);
        const std::size_t lastChar = lastChar_, lastEnd = lastEnd_;
        const bool embellished = lastEmbellished_;
        lastChar_ = kNone;
        try {
            body();
        } catch (...) {
            out_.swap(saved);
            throw;
        }
        out_.swap(saved);
        lastChar_ = lastChar;
        lastEnd_ = lastEnd;
        lastEmbellished_ = embellished;
        return saved;
    }

    void Append(const std::vector<std::uint8_t>& bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

    // ---- Input ----
    bool AtEnd() const { return p_ >= limit_; }
    char Peek(std::size_t ahead = 0) const { return p_ + ahead < limit_ ? t_[p_ + ahead] : '\0'; }
    bool StartsWith(std::string_view s) const { return t_.substr(p_, limit_ - p_).substr(0, s.size()) == s; }

    static std::string_view Trim(std::string_view s)
    {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
        return s;
    }

    void SkipSpace()
    {
        while (!AtEnd() && std::isspace(static_cast<unsigned char>(t_[p_]))) ++p_;
    }

    // The outer $...$, $$...$$ or \[...\] of an inline or display formula.
    void StripDollars()
    {
        const std::string_view body = t_.substr(p_, limit_ - p_);
        for (std::string_view open : {"$$", "$", "\\["}) {
            const std::string_view close = open == "\\[" ? "\\]" : open;
            if (body.size() >= open.size() + close.size() && body.substr(0, open.size()) == open &&
                body.substr(body.size() - close.size()) == close) {
                p_ += open.size();
                limit_ -= close.size();
                return;
            }
        }
    }

    // Reads a command name at a backslash (without consuming it when peek).
    std::string_view CommandAt(std::size_t at) const
    {
        if (at >= limit_ || t_[at] != '\\' || at + 1 >= limit_) return {};
        std::size_t e = at + 1;
        if (!IsLetter(t_[e])) return t_.substr(e, 1);
        while (e < limit_ && IsLetter(t_[e])) ++e;
        return t_.substr(at + 1, e - at - 1);
    }

    std::string_view ReadCommand()
    {
        const std::string_view name = CommandAt(p_);
        if (name.empty()) Refuse("a lone backslash");
        p_ += 1 + name.size();
        if (IsLetter(name.front())) SkipSpace();
        return name;
    }

    bool NextIsCommand(std::string_view name)
    {
        SkipSpace();
        return CommandAt(p_) == name;
    }

    void Expect(char c)
    {
        SkipSpace();
        if (Peek() != c) Refuse(std::string("expected ") + c);
        ++p_;
    }

    // A braced group's raw text, without the braces.
    std::string_view RawGroup()
    {
        Expect('{');
        const std::size_t start = p_;
        int level = 1;
        while (!AtEnd()) {
            const char c = t_[p_];
            if (c == '\\') {
                p_ += 2;
                continue;
            }
            if (c == '{') ++level;
            if (c == '}' && --level == 0) {
                ++p_;
                return t_.substr(start, p_ - 1 - start);
            }
            ++p_;
        }
        Refuse("an unclosed group");
    }

    struct DepthGuard {
        explicit DepthGuard(int& d) : depth(d)
        {
            if (++depth > kMaxDepth) Refuse("nested too deeply");
        }
        ~DepthGuard() { --depth; }
        int& depth;
    };

    // ---- Formulas ----

    bool AtRelation()
    {
        SkipSpace();
        const char c = Peek();
        if (c == '=' || c == '<' || c == '>') return true;
        if (c != '\\') return false;
        const Symbol* s = FindSymbol(CommandAt(p_));
        return s && s->role == Role::Relation;
    }

    // Reads objects into the current line up to a stop.
    void List(unsigned stops)
    {
        DepthGuard guard(depth_);
        const std::size_t start = out_.size();
        // A prime or accent at the list's start must not reach back to a
        // character before it: \over would split that character's records.
        lastChar_ = kNone;
        for (;;) {
            SkipSpace();
            if (AtEnd()) {
                if (stops & (kStopBrace | kStopRight | kStopEnd)) Refuse("an unclosed group");
                return;
            }
            const char c = Peek();
            if (c == '}') {
                if (stops & kStopBrace) return;
                Refuse("an unbalanced closing brace");
            }
            if (c == '&') {
                if (stops & kStopCell) return;
                ++p_;  // an alignment point of a display: the format has none
                continue;
            }
            if (c == '\\') {
                const std::string_view name = CommandAt(p_);
                if (name == "\\") {
                    if (stops & kStopCell) return;
                    Refuse("a line break outside rows");
                }
                if (name == "right") {
                    if (stops & kStopRight) return;
                    Refuse("\\right without \\left");
                }
                if (name == "end") {
                    if (stops & kStopEnd) return;
                    Refuse("\\end without \\begin");
                }
            }
            if ((stops & kStopRelation) && AtRelation()) return;
            if (c == '\\') {
                const std::string_view name = CommandAt(p_);
                if (name == "over" || name == "atop" || name == "choose" || name == "brack" || name == "brace") return Infix(start, stops);
            }
            Atom(stops);
            Scripts();
        }
    }

    // Plain TeX's a \over b (\atop, \choose, \brack, \brace): what the group holds so far is
    // the upper part, the rest of the group the lower one.
    void Infix(std::size_t start, unsigned stops)
    {
        const std::string_view name = ReadCommand();
        const std::vector<std::uint8_t> upper(out_.begin() + static_cast<std::ptrdiff_t>(start), out_.end());
        out_.resize(start);
        const auto lower = Capture([&] { Line([&] { List(stops & ~kStopRelation); }); });
        auto line = [&](const std::vector<std::uint8_t>& body) {
            if (body.empty()) return NullLine();
            Put(kLine);
            Append(body);
            Put(kEnd);
        };
        if (name == "over") {
            Template(kTmplFraction, 0);
            line(upper);
            Append(lower);
            return Finish();
        }
        if (name != "atop") Template(name == "choose" ? kTmplParen : name == "brack" ? kTmplBracket : kTmplBrace, kFenceBoth);
        auto pile = [&] {
            Put(kPile);
            Put(kAlignCenter);
            Put(1);
            line(upper);
            Append(lower);
            Put(kEnd);
        };
        if (name != "atop") {
            Put(kLine);
            pile();
            Put(kEnd);
            return Finish();
        }
        pile();
        lastChar_ = kNone;
    }

    // One object and what belongs to it (the operand of a big operator).
    void Atom(unsigned stops)
    {
        DepthGuard guard(depth_);
        SkipSpace();
        const char c = Peek();
        const auto uc = static_cast<unsigned char>(c);
        if (c == '^' || c == '_') return;  // scripts without a base
        ++p_;
        if (c == '{') {
            const std::uint8_t font = font_;
            List(kStopBrace);
            Expect('}');
            font_ = font;
            return;
        }
        if (IsLetter(c)) return Letter(uc);
        if (IsDigit(c)) return Char(font_ == kFaceVector ? kFaceVector : kFaceNumber, uc);
        switch (c) {
        case '.': return Char(IsDigit(Peek()) ? kFaceNumber : kFaceText, '.');
        case '+':
        case '=':
        case '<':
        case '>': return Char(kFaceSymbol, uc);
        case '-': return Char(kFaceSymbol, 0x2212);
        case '*': return Char(kFaceSymbol, 0x2217);
        case '(':
        case ')':
        case '[':
        case ']':
        case '|':
        case ',':
        case ';':
        case ':':
        case '!':
        case '?':
        case '/':
        case '@':
        case '"':
        case '`': return Char(kFaceText, uc);
        case '~': return;  // a space: the format spaces by itself
        case '\'': return Primes(1);
        case '\\': --p_; return Command(stops);
        default: break;
        }
        if (uc >= 0xA0) {  // the upper half of the code page: letters as variables
            const bool letter = uc >= 0xC0 && uc != 0xD7 && uc != 0xF7;
            return Char(letter ? std::uint8_t{kFaceVariable} : std::uint8_t{kFaceText}, uc);
        }
        Refuse(std::string("the character ") + c);
    }

    void Primes(int count)
    {
        while (Peek() == '\'') {
            ++p_;
            ++count;
        }
        if (count > 3) Refuse("more than three primes");
        static constexpr std::uint8_t kPrimes[] = {kEmbPrime, kEmbDoublePrime, kEmbTriplePrime};
        if (CanEmbellish()) return Embellish(kPrimes[count - 1]);
        for (int i = 0; i < count; ++i) Char(kFaceSymbol, 0x2032);
    }

    // A superscript made only of primes: f^{\prime\prime}.
    int PrimeScript()
    {
        std::size_t q = p_;
        auto skip = [&] {
            while (q < limit_ && std::isspace(static_cast<unsigned char>(t_[q]))) ++q;
        };
        skip();
        const bool braced = q < limit_ && t_[q] == '{';
        if (braced) ++q;
        int count = 0;
        for (;;) {
            skip();
            if (CommandAt(q) != "prime") break;
            q += 6;
            ++count;
            if (!braced) break;
        }
        skip();
        if (braced) {
            if (q >= limit_ || t_[q] != '}') return 0;
            ++q;
        }
        if (count == 0 || count > 3) return 0;
        p_ = q;
        return count;
    }

    // An argument of a script or command: a group, a command or a character.
    void Argument()
    {
        SkipSpace();
        if (AtEnd()) Refuse("a missing argument");
        const char c = Peek();
        if (c == '}' || c == '^' || c == '_' || c == '&') Refuse("a missing argument");
        Atom(kStopAtOnce);
    }

    void Scripts()
    {
        SkipSpace();
        if (Peek() != '^' && Peek() != '_') return;
        std::vector<std::uint8_t> sub, sup;
        bool hasSub = false, hasSup = false;
        while (Peek() == '^' || Peek() == '_') {
            const bool upper = Peek() == '^';
            ++p_;
            if ((upper && hasSup) || (!upper && hasSub)) Refuse("a double script");
            if (upper && !hasSub && CanEmbellish()) {
                if (const int primes = PrimeScript()) {
                    static constexpr std::uint8_t kPrimes[] = {kEmbPrime, kEmbDoublePrime, kEmbTriplePrime};
                    Embellish(kPrimes[primes - 1]);
                    SkipSpace();
                    continue;
                }
            }
            (upper ? sup : sub) = Capture([&] { Line([&] { Argument(); }); });
            (upper ? hasSup : hasSub) = true;
            SkipSpace();
        }
        if (!hasSub && !hasSup) return;
        Template(kTmplScript, hasSub && hasSup ? kScriptBoth : hasSub ? kScriptSub : kScriptSup);
        if (hasSub) Append(sub);
        else NullLine();
        if (hasSup) Append(sup);
        else NullLine();
        Put(kEnd);
        lastChar_ = kNone;
    }

    void Command(unsigned stops)
    {
        const std::string_view name = ReadCommand();
        if (const Symbol* s = FindSymbol(name)) {
            switch (s->role) {
            case Role::BigOp: return BigOperator(*s, stops);
            case Role::Function: return Function(name, LimitLike(name));
            default: return Char(s->face, s->code);
            }
        }
        if (name == "frac" || name == "dfrac" || name == "tfrac" || name == "cfrac") {
            Template(kTmplFraction, 0);
            Line([&] { Argument(); });
            Line([&] { Argument(); });
            return Finish();
        }
        if (name == "binom" || name == "dbinom" || name == "tbinom") {
            Template(kTmplParen, kFenceBoth);
            Line([&] {
                Put(kPile);
                Put(kAlignCenter);
                Put(1);
                Line([&] { Argument(); });
                Line([&] { Argument(); });
                Put(kEnd);
            });
            return Finish();
        }
        if (name == "sqrt") {
            SkipSpace();
            std::vector<std::uint8_t> index;
            if (Peek() == '[') {
                ++p_;
                index = Capture([&] { Line([&] { BracketList(); }); });
            }
            Template(kTmplRoot, index.empty() ? 0 : 1);
            Line([&] { Argument(); });
            if (index.empty()) NullLine();
            else Append(index);
            return Finish();
        }
        if (name == "root") {
            const auto index = Capture([&] { Line([&] { Argument(); }); });
            if (!NextIsCommand("of")) Refuse("\\root without \\of");
            ReadCommand();
            Template(kTmplRoot, 1);
            Line([&] { Argument(); });
            Append(index);
            return Finish();
        }
        if (name == "left") return Fenced();
        if (name == "big" || name == "Big" || name == "bigg" || name == "Bigg" || name == "bigl" || name == "bigr" || name == "Bigl" ||
            name == "Bigr" || name == "biggl" || name == "biggr" || name == "Biggl" || name == "Biggr" || name == "bigm" ||
            name == "Bigm") {
            const Delim d = ReadDelimiter();
            if (d.fence == Fence::None || d.fence == Fence::Invalid) Refuse("a sized delimiter");
            return Char(d.face, d.code);
        }
        if (const std::uint8_t emb = AccentOf(name)) return Accent(name, emb);
        if (name == "overline" || name == "underline" || name == "overrightarrow") {
            Template(name == "overline" ? kTmplOverbar : name == "underline" ? kTmplUnderbar : kTmplArrow, 0);
            Line([&] { Argument(); });
            return Finish();
        }
        // Arrows over or under their argument that the format has no
        // template for: the arrow set over or under it as a limit.
        if (name == "overleftarrow" || name == "overleftrightarrow") return OverMark(name == "overleftarrow" ? 0x2190 : 0x2194);
        if (name == "underleftarrow" || name == "underrightarrow" || name == "underleftrightarrow") {
            const auto base = Capture([&] { Line([&] { Argument(); }); });
            Template(kTmplLimit, kLimitLower);
            Append(base);
            Line([&] { Char(kFaceSymbol, name == "underleftarrow" ? 0x2190 : name == "underrightarrow" ? 0x2192 : 0x2194); });
            NullLine();
            return Finish();
        }
        if (name == "xrightarrow" || name == "xleftarrow") return LabelledArrow(name == "xrightarrow" ? 0x2192 : 0x2190);
        if (name == "overbrace" || name == "underbrace") return Brace(name == "overbrace");
        if (name == "text" || name == "textrm" || name == "mbox" || name == "textnormal" || name == "hbox" || name == "textup")
            return Text(kFaceText);
        if (name == "texttt" || name == "textsf") return Text(kFaceText);  // the face is the object's own
        if (name == "mathtt" || name == "mathsf") return Font(kFaceText);
        if (name == "textit") return Text(kFaceVariable);
        if (name == "textbf") return Text(kFaceVector);
        if (name == "operatorname") {
            Text(kFaceFunction);
            SkipSpace();
            return OperatorSpace();
        }
        if (name == "mathrm" || name == "mathup") return Font(kFaceFunction);
        if (name == "mathit" || name == "mathnormal") return Font(kFaceVariable);
        if (name == "mathbf" || name == "boldsymbol" || name == "bm") return Font(kFaceVector);
        if (name == "rm") return void(font_ = kFaceFunction);
        if (name == "it") return void(font_ = kFaceVariable);
        if (name == "bf") return void(font_ = kFaceVector);
        if (name == "mathbb") return Lettered(Alphabet::DoubleStruck);
        if (name == "mathcal" || name == "mathscr") return Lettered(Alphabet::Script);
        if (name == "mathfrak") return Lettered(Alphabet::Fraktur);
        if (name == "textcolor") {  // the format has no colour: the text keeps its letters
            RawGroup();
            return Argument();
        }
        if (name == "color") return void(RawGroup());
        if (name == "raise" || name == "lower") return Dimension();
        if (name == "acute" || name == "grave" || name == "breve" || name == "check")
            return OverMark(name == "acute" ? 0x00B4 : name == "grave" ? 0x0060 : name == "breve" ? 0x02D8 : 0x02C7);
        if (name == "not") return Negated();
        if (name == "pmod") {
            Char(kFaceText, '(');
            for (char ch : std::string_view("mod")) Char(kFaceFunction, static_cast<unsigned char>(ch));
            lastChar_ = kNone;
            Argument();
            return Char(kFaceText, ')');
        }
        if (name == "U") return Unicode();
        if (name == "unicode") return CharacterByNumber();
        if (name == "QATOP" || name == "QTATOP" || name == "QDATOP" || name == "QATOPD" || name == "QTATOPD" || name == "QDATOPD" ||
            name == "QOVERD" || name == "QTOVERD" || name == "QDOVERD" || name == "QABOVE" || name == "QTABOVE" || name == "QDABOVE" ||
            name == "QABOVED" || name == "QTABOVED" || name == "QDABOVED")
            return Generalised(name);
        if (name == "QTR") return Styled();
        if (name == "QTO") {
            // A command the editor's reader kept as written: \QTO{name}{the command}.
            // Read as it stands; what this reader does not know is refused there.
            // A kept \penalty or \kern leaves its number or size after the group.
            const std::string_view kept = Trim(RawGroup());
            if (kept == "penalty" || kept == "kern" || kept == "mkern" || kept == "mskip" || kept == "hskip") {
                RawGroup();
                return kept == "penalty" ? Number() : Dimension();
            }
            SkipSpace();
            if (Peek() != '{') Refuse("\\QTO without its command");
            return Atom(stops);
        }
        if (name == "QCOM") {  // a comment kept by the editor: \QCOM{count}{text}
            RawGroup();
            return void(RawGroup());
        }
        if (name == "func") return Function(Trim(RawGroup()), false);
        if (name == "limfunc") return Function(Trim(RawGroup()), true);
        if (name == "TEXTsymbol") return Text(kFaceText);
        if (name == "overset" || name == "stackrel" || name == "underset") {
            const bool over = name != "underset";
            const auto mark = Capture([&] { Line([&] { Argument(); }); });
            const auto base = Capture([&] { Line([&] { Argument(); }); });
            Template(kTmplLimit, over ? kLimitUpper : kLimitLower);
            Append(base);
            if (over) NullLine();
            Append(mark);
            if (!over) NullLine();
            return Finish();
        }
        if (name == "EQN") return Equation(false);
        if (name == "phantom" || name == "hphantom" || name == "vphantom" || name == "hspace" || name == "vspace")
            return void(RawGroup());  // room only: the format spaces by itself
        if (name == "mathop") {
            // An operator of the document's own (\mathop{Wait}\nolimits):
            // a letter after it is set apart, as after a function name.
            Argument();
            SkipSpace();
            for (const std::string_view limits : {std::string_view("\\nolimits"), std::string_view("\\limits")})
                if (t_.substr(p_, limits.size()) == limits && !IsLetter(Peek(limits.size()))) {
                    p_ += limits.size();
                    SkipSpace();
                }
            return OperatorSpace();
        }
        // TeX's other math classes set their argument with the spacing of a
        // relation, a binary sign...: the format spaces by itself.
        if (name == "mathbin" || name == "mathrel" || name == "mathord" || name == "mathopen" || name == "mathclose" ||
            name == "mathpunct" || name == "mathinner")
            return Argument();
        // LaTeX's \ensuremath (a document's command that is right in text
        // and in formulas) is its argument in a formula.
        if (name == "ensuremath") return Argument();
        if (name == "smash" || name == "mathstrut" || name == "strut") {
            if (name == "smash") Argument();
            return;
        }
        if (name == "begin") return Environment();
        if (name == "MATRIX") return Matrix();
        if (name == "label" || name == "tag" || name == "tag*") return void(RawGroup());
        // amsmath's and LaTeX's eqnarray's row head that juts out to the
        // left: its formula, the format places it by itself.
        if (name == "lefteqn") return Argument();
        // TeX's glue, kerns and penalties and the line break marks set no
        // sign: the format spaces by itself.
        if (name == "kern" || name == "mkern" || name == "mskip" || name == "hskip") return Dimension();
        if (name == "penalty") return Number();
        if (name == "nobreak" || name == "allowbreak" || name == "relax" || name == "protect" || name == "/") return;
        if (IsSpaceCommand(name) || name == "nonumber" || name == "notag" || name == "displaystyle" || name == "textstyle" ||
            name == "scriptstyle" || name == "scriptscriptstyle" || name == "limits" || name == "nolimits" || name == "left.")
            return;
        Refuse("the command \\" + std::string(name));
    }

    // A function name; lim, max and the like take a limit under them.
    void Function(std::string_view name, bool limitLike)
    {
        if (name.empty()) Refuse("a function without a name");
        for (char ch : name)
            if (!IsLetter(ch) && ch != ' ') Refuse("a function name that is not letters");
        SkipSpace();
        if (!limitLike || Peek() != '_') {
            for (char ch : name) Char(kFaceFunction, static_cast<unsigned char>(ch));
            lastChar_ = kNone;
            return OperatorSpace();
        }
        ++p_;
        const auto lower = Capture([&] { Line([&] { Argument(); }); });
        SkipSpace();
        if (Peek() == '^') Refuse("an upper limit on a function name");
        Template(kTmplLimit, kLimitLower);
        Line([&] {
            for (char ch : name) Char(kFaceFunction, static_cast<unsigned char>(ch));
        });
        Append(lower);
        NullLine();
        Finish();
    }

    // TeX sets a thin space between an operator word and a letter or digit
    // after it (\sin x, \operatorname{Wait} t); without it a reader of the
    // format runs the two into one word ("Waitt"). Written as the format's
    // thin space character, which readers take as a space, not as a sign.
    void OperatorSpace()
    {
        if (!IsLetter(Peek()) && !IsDigit(Peek())) return;
        Char(kFaceText, kThinSpace);
        lastChar_ = kNone;  // nothing embellishes a space
    }

    static bool LimitLike(std::string_view name)
    {
        return name == "lim" || name == "max" || name == "min" || name == "sup" || name == "inf" || name == "det" || name == "gcd" ||
               name == "Pr" || name == "limsup" || name == "liminf";
    }

    // The editor's style markup \QTR{style}{...}: the styles the format has.
    void Styled()
    {
        const std::string style(Trim(RawGroup()));
        if (style == "group") return Font(font_);
        if (style == "rm" || style == "mathrm" || style == "textrm" || style == "up" || style == "textup") return Font(kFaceFunction);
        if (style == "bf" || style == "mathbf" || style == "textbf" || style == "boldsymbol" || style == "bs") return Font(kFaceVector);
        if (style == "it" || style == "mathit" || style == "textit" || style == "emph") return Font(kFaceVariable);
        if (style == "Bbb" || style == "mathbb") return Lettered(Alphabet::DoubleStruck);
        if (style == "cal" || style == "mathcal" || style == "mathscr") return Lettered(Alphabet::Script);
        if (style == "frak" || style == "mathfrak") return Lettered(Alphabet::Fraktur);
        if (style == "text" || style == "textnormal") return Text(kFaceText);
        if (style == "tt" || style == "sf" || style == "mathtt" || style == "mathsf" || style == "texttt" || style == "textsf")
            return Font(kFaceText);
        Refuse("the style " + style);
    }

    void Finish()
    {
        Put(kEnd);
        lastChar_ = kNone;
    }

    static bool IsSpaceCommand(std::string_view n)
    {
        return n == "," || n == ":" || n == ";" || n == "!" || n == ">" || n == " " || n == "quad" || n == "qquad" || n == "enspace" ||
               n == "thinspace" || n == "medspace" || n == "thickspace" || n == "negthinspace";
    }

    // The index of \sqrt[...]: up to the closing bracket.
    void BracketList()
    {
        DepthGuard guard(depth_);
        for (;;) {
            SkipSpace();
            if (AtEnd()) Refuse("an unclosed root index");
            if (Peek() == ']') {
                ++p_;
                return;
            }
            if (Peek() == '}') Refuse("an unbalanced closing brace");
            Atom(0);
            Scripts();
        }
    }

    void BigOperator(const Symbol& s, unsigned stops)
    {
        bool below = s.limitsBelow;
        for (;;) {
            if (NextIsCommand("limits")) {
                ReadCommand();
                below = true;
            } else if (NextIsCommand("nolimits")) {
                ReadCommand();
                below = false;
            } else {
                break;
            }
        }
        std::vector<std::uint8_t> lower, upper;
        SkipSpace();
        while (Peek() == '_' || Peek() == '^') {
            const bool up = Peek() == '^';
            ++p_;
            if (!(up ? upper : lower).empty()) Refuse("a double limit");
            (up ? upper : lower) = Capture([&] { Line([&] { Argument(); }); });
            SkipSpace();
        }
        const auto operand = Capture([&] {
            Line([&] {
                if (!(stops & kStopAtOnce)) List(stops | kStopRelation);
            });
        });
        const bool limits = !lower.empty() || !upper.empty();
        std::uint8_t selector = s.selector, variation = 0;
        if (s.selector == kTmplIntegral) {
            if (s.signs == 3) {
                if (!upper.empty()) Refuse("a contour integral with an upper limit");
                variation = limits ? kIntContourLower : kIntContour;
            } else if (below && limits) {
                selector = static_cast<std::uint8_t>(kTmplIntegralBelow + s.signs);
                variation = upper.empty() ? kIntBelowLowerOnly : kIntBelowBoth;
            } else {
                selector = static_cast<std::uint8_t>(kTmplIntegral + s.signs);
                variation = !limits ? kIntNoLimits : upper.empty() ? kIntLowerOnly : kIntBothLimits;
            }
        } else {
            if (!below) ++selector;
            variation = !limits ? kOpNoLimits : upper.empty() ? kOpLowerOnly : kOpBothLimits;
        }
        Template(selector, variation);
        Append(operand);
        if (lower.empty()) NullLine();
        else Append(lower);
        if (upper.empty()) NullLine();
        else Append(upper);
        Char(s.face, s.code);
        Finish();
    }

    Delim ReadDelimiter()
    {
        SkipSpace();
        const char c = Peek();
        if (AtEnd()) Refuse("a missing delimiter");
        if (c == '\\') {
            const std::string_view name = ReadCommand();
            static constexpr struct {
                std::string_view name;
                Fence fence;
                bool opening;
            } kNamed[] = {
                {"{", Fence::Brace, true},         {"lbrace", Fence::Brace, true},   {"}", Fence::Brace, false},
                {"rbrace", Fence::Brace, false},   {"lbrack", Fence::Bracket, true}, {"rbrack", Fence::Bracket, false},
                {"langle", Fence::Angle, true},    {"rangle", Fence::Angle, false},  {"lfloor", Fence::Floor, true},
                {"rfloor", Fence::Floor, false},   {"lceil", Fence::Ceiling, true},  {"rceil", Fence::Ceiling, false},
                {"vert", Fence::Bar, true},        {"|", Fence::DoubleBar, true},    {"Vert", Fence::DoubleBar, true},
                {"lvert", Fence::Bar, true},       {"rvert", Fence::Bar, true},      {"lVert", Fence::DoubleBar, true},
                {"rVert", Fence::DoubleBar, true},
            };
            for (const auto& n : kNamed)
                if (n.name == name) {
                    const Symbol* s = FindSymbol(name);
                    return {n.fence, n.opening, s->face, s->code};
                }
            Refuse("the delimiter \\" + std::string(name));
        }
        ++p_;
        switch (c) {
        case '.': return {Fence::None, true, 0, 0};
        case '(': return {Fence::Paren, true, kFaceText, '('};
        case ')': return {Fence::Paren, false, kFaceText, ')'};
        case '[': return {Fence::Bracket, true, kFaceText, '['};
        case ']': return {Fence::Bracket, false, kFaceText, ']'};
        case '|': return {Fence::Bar, true, kFaceText, '|'};
        case '<': return {Fence::Angle, true, kFaceSymbol, 0x2329};
        case '>': return {Fence::Angle, false, kFaceSymbol, 0x232A};
        case '/': return {Fence::Invalid, true, kFaceText, '/'};
        default: break;
        }
        Refuse(std::string("the delimiter ") + c);
    }

    static std::uint8_t FenceSelector(Fence f)
    {
        switch (f) {
        case Fence::Paren: return kTmplParen;
        case Fence::Bracket: return kTmplBracket;
        case Fence::Brace: return kTmplBrace;
        case Fence::Bar: return kTmplBar;
        case Fence::DoubleBar: return kTmplDoubleBar;
        case Fence::Angle: return kTmplAngle;
        case Fence::Floor: return kTmplFloor;
        case Fence::Ceiling: return kTmplCeiling;
        default: return 0xFF;
        }
    }

    // \left ... \right.
    void Fenced()
    {
        const Delim left = ReadDelimiter();
        const auto body = Capture([&] { Line([&] { List(kStopRight); }); });
        ReadCommand();  // \right
        WriteFence(left, ReadDelimiter(), body);
    }

    // A fence template round a line, or for mixed pairs the ones the format
    // has; other pairs stay characters around the contents.
    void WriteFence(const Delim& left, const Delim& right, const std::vector<std::uint8_t>& body)
    {
        if (left.fence == Fence::Invalid || right.fence == Fence::Invalid) Refuse("an unknown fence");
        std::uint8_t selector = 0xFF, variation = 0;
        if (left.fence == Fence::None && right.fence == Fence::None) {
            selector = 0xFE;
        } else if (left.fence == Fence::None || right.fence == Fence::None || left.fence == right.fence) {
            // A single side, or a matching pair.
            const Fence f = left.fence == Fence::None ? right.fence : left.fence;
            const bool upright = left.fence == Fence::None || left.opening || left.fence == Fence::Bar || left.fence == Fence::DoubleBar;
            const bool closing = right.fence == Fence::None || !right.opening || right.fence == Fence::Bar ||
                                 right.fence == Fence::DoubleBar;
            if (upright && closing) {
                selector = FenceSelector(f);
                variation = left.fence == Fence::None ? kFenceRightOnly : right.fence == Fence::None ? kFenceLeftOnly : kFenceBoth;
            } else if (f == Fence::Bracket) {
                selector = left.opening ? kTmplBracketBracket : !right.opening ? kTmplRBracketRBracket : kTmplRBracketBracket;
                variation = kFenceBoth;
            }
        } else if (left.fence == Fence::Paren && right.fence == Fence::Bracket && left.opening && !right.opening) {
            selector = kTmplParenBracket;
        } else if (left.fence == Fence::Bracket && right.fence == Fence::Paren && left.opening && !right.opening) {
            selector = kTmplBracketParen;
        }
        const std::vector<std::uint8_t> inner = body.size() > 1 ? std::vector<std::uint8_t>(body.begin() + 1, body.end() - 1)
                                                                : std::vector<std::uint8_t>();
        if (selector == 0xFE) {  // \left. ... \right.
            Append(inner);
            lastChar_ = kNone;
            return;
        }
        if (selector == 0xFF) {
            Char(left.face, left.code);
            Append(inner);
            Char(right.face, right.code);
            return;
        }
        Template(selector, variation);
        Append(body);
        Finish();
    }

    // The editor's generalised fractions: \QATOP{a}{b}, \QABOVE{rule}{a}{b},
    // and with delimiters \QATOPD ( ) {a}{b}, \QOVERD ( ) {a}{b},
    // \QABOVED ( ) {rule}{a}{b} (T and D forms alike).
    void Generalised(std::string_view name)
    {
        const bool delimited = name.back() == 'D' && name != "QATOP";
        std::string_view kind = name.substr(name.size() >= 2 && (name[1] == 'T' || name[1] == 'D') && name.substr(2, 1) != "V" ? 2 : 1);
        if (delimited) kind.remove_suffix(1);
        Delim left{Fence::None, true, 0, 0}, right{Fence::None, false, 0, 0};
        if (delimited) {
            left = ReadDelimiter();
            right = ReadDelimiter();
        }
        if (kind == "ABOVE") RawGroup();  // the rule's thickness
        const auto upper = Capture([&] { Line([&] { Argument(); }); });
        const auto lower = Capture([&] { Line([&] { Argument(); }); });
        const auto body = Capture([&] {
            Line([&] {
                if (kind == "ATOP") {
                    Put(kPile);
                    Put(kAlignCenter);
                    Put(1);
                    Append(upper);
                    Append(lower);
                    Put(kEnd);
                } else {
                    Template(kTmplFraction, 0);
                    Append(upper);
                    Append(lower);
                    Put(kEnd);
                }
            });
        });
        WriteFence(left, right, body);
    }

    static std::uint8_t AccentOf(std::string_view n)
    {
        if (n == "hat" || n == "widehat") return kEmbHat;
        if (n == "tilde" || n == "widetilde") return kEmbTilde;
        if (n == "bar") return kEmbOverbar;
        if (n == "vec") return kEmbRightArrow;
        if (n == "dot") return kEmbDot;
        if (n == "ddot") return kEmbDoubleDot;
        if (n == "dddot") return kEmbTripleDot;
        return 0;
    }

    // An accent: on one character an embellishment, over more a template
    // where the format has one.
    void Accent(std::string_view name, std::uint8_t embellishment)
    {
        auto arg = Capture([&] { Argument(); });
        if (arg.size() == 4 && arg[0] == kChar) {
            Append(arg);
            lastChar_ = out_.size() - 4;
            lastEnd_ = out_.size();
            lastEmbellished_ = false;
            return Embellish(embellishment);
        }
        if (name == "bar") {
            Template(kTmplOverbar, 0);
        } else if (name == "vec") {
            Template(kTmplArrow, 0);
        } else {
            return OverMark(name == "hat" || name == "widehat"       ? 0x02C6
                            : name == "tilde" || name == "widetilde" ? 0x02DC
                            : name == "dot"                          ? 0x02D9
                            : name == "ddot"                         ? 0x00A8
                                                                     : 0x2026,
                            arg);
        }
        Put(kLine);
        Append(arg);
        Put(kEnd);
        Finish();
    }

    // \overbrace{...}^{label}, \underbrace{...}_{label}.
    void Brace(bool over)
    {
        const auto body = Capture([&] { Line([&] { Argument(); }); });
        SkipSpace();
        std::vector<std::uint8_t> label;
        if (Peek() == (over ? '^' : '_')) {
            ++p_;
            label = Capture([&] { Line([&] { Argument(); }); });
        }
        Template(over ? kTmplOverbrace : kTmplUnderbrace, 0);
        Append(body);
        if (label.empty()) NullLine();
        else Append(label);
        Finish();
    }

    // Text of \text{...}: characters as they stand, blanks kept; text commands
    // inside take their own face, \raise/\lower lose their shift and $...$
    // inside is read as a formula again.
    void Text(std::uint8_t face)
    {
        const std::string_view text = RawGroup();
        const std::size_t from = static_cast<std::size_t>(text.data() - t_.data());
        const std::size_t savedEnd = limit_, savedAt = p_;
        p_ = from;
        limit_ = from + text.size();
        TextRun(face);
        limit_ = savedEnd;
        p_ = savedAt;
        lastChar_ = kNone;
    }

    static std::uint8_t TextFaceOf(std::string_view n)
    {
        if (n == "text" || n == "textrm" || n == "mbox" || n == "hbox" || n == "textnormal" || n == "textup" || n == "texttt" ||
            n == "textsf")
            return kFaceText;
        if (n == "textit" || n == "emph") return kFaceVariable;
        if (n == "textbf") return kFaceVector;
        return 0;
    }

    void TextRun(std::uint8_t face)
    {
        DepthGuard guard(depth_);
        while (!AtEnd()) {
            const auto c = static_cast<unsigned char>(t_[p_++]);
            if (c == '\\') {
                const char next = Peek();
                if (next != '\0' && std::string_view("%&_#${} ").find(next) != std::string_view::npos) {
                    Char(face, static_cast<unsigned char>(next));
                    ++p_;
                    continue;
                }
                --p_;
                const std::string_view name = ReadCommand();
                if (name == "U") {  // a character by its code
                    Char(face, CodeOf(RawGroup()));
                } else if (const std::uint8_t inner = TextFaceOf(name)) {
                    SkipSpace();
                    Text(inner);
                } else if (name == "raise" || name == "lower") {
                    Dimension();
                } else if (IsSpaceCommand(name)) {
                    Char(face, ' ');
                } else {
                    Refuse("a command in text");
                }
                continue;
            }
            if (c == '$') {  // a formula inside the text
                const std::size_t close = t_.find('$', p_);
                if (close == std::string_view::npos || close >= limit_ || close == p_) Refuse("markup in text");
                const std::size_t saved = limit_;
                limit_ = close;
                List(0);
                SkipSpace();
                if (p_ != limit_) Refuse("markup in text");
                limit_ = saved;
                p_ = close + 1;
                lastChar_ = kNone;
                continue;
            }
            if (c == '{' || c == '}') continue;
            if (c == '^' || c == '_' || c == '~' || c == '%' || c == '#') Refuse("markup in text");
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') Refuse("a control character in text");
            if (c >= 0x80 && c < 0xA0) Refuse("a character outside the code page");
            Char(face, c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
        }
    }

    // The shift of \raise or \lower (a signed number and its unit): not kept.
    void Dimension()
    {
        SkipSpace();
        if (Peek() == '-' || Peek() == '+') ++p_;
        const std::size_t digits = p_;
        while (IsDigit(Peek()) || Peek() == '.') ++p_;
        if (p_ == digits || !IsLetter(Peek()) || !IsLetter(Peek(1))) Refuse("a shift without a size");
        p_ += 2;
    }

    // A TeX number (\penalty10000): its sign and digits.
    void Number()
    {
        SkipSpace();
        if (Peek() == '-' || Peek() == '+') ++p_;
        const std::size_t digits = p_;
        while (IsDigit(Peek())) ++p_;
        if (p_ == digits) Refuse("a penalty without a number");
    }

    void Font(std::uint8_t face)
    {
        const std::uint8_t saved = font_;
        font_ = face;
        Argument();
        font_ = saved;
    }

    // \mathbb, \mathcal, \mathfrak: the letters the format's symbol characters hold
    // (the letter-like block); others keep their letter, double-struck ones bold.
    enum class Alphabet : std::uint8_t { None, DoubleStruck, Script, Fraktur };

    void Lettered(Alphabet alphabet)
    {
        const Alphabet saved = alphabet_;
        alphabet_ = alphabet;
        Argument();
        alphabet_ = saved;
    }

    void Letter(unsigned char c)
    {
        struct Special {
            Alphabet alphabet;
            char letter;
            std::uint16_t code;
        };
        static constexpr Special kLetters[] = {
            {Alphabet::DoubleStruck, 'C', 0x2102}, {Alphabet::DoubleStruck, 'H', 0x210D}, {Alphabet::DoubleStruck, 'N', 0x2115},
            {Alphabet::DoubleStruck, 'P', 0x2119}, {Alphabet::DoubleStruck, 'Q', 0x211A}, {Alphabet::DoubleStruck, 'R', 0x211D},
            {Alphabet::DoubleStruck, 'Z', 0x2124}, {Alphabet::Script, 'B', 0x212C},       {Alphabet::Script, 'E', 0x2130},
            {Alphabet::Script, 'F', 0x2131},       {Alphabet::Script, 'H', 0x210B},       {Alphabet::Script, 'I', 0x2110},
            {Alphabet::Script, 'L', 0x2112},       {Alphabet::Script, 'M', 0x2133},       {Alphabet::Script, 'R', 0x211B},
            {Alphabet::Script, 'e', 0x212F},       {Alphabet::Script, 'g', 0x210A},       {Alphabet::Script, 'o', 0x2134},
            {Alphabet::Fraktur, 'C', 0x212D},      {Alphabet::Fraktur, 'H', 0x210C},      {Alphabet::Fraktur, 'I', 0x2111},
            {Alphabet::Fraktur, 'R', 0x211C},      {Alphabet::Fraktur, 'Z', 0x2128},
        };
        if (alphabet_ != Alphabet::None)
            for (const auto& l : kLetters)
                if (l.alphabet == alphabet_ && static_cast<unsigned char>(l.letter) == c) return Char(kFaceSymbol, l.code);
        if (alphabet_ == Alphabet::DoubleStruck) return Char(kFaceVector, c);
        Char(font_ ? font_ : std::uint8_t{kFaceVariable}, c);
    }

    // A mark the format has no embellishment for (or over more than one
    // character): the mark set over its argument as a limit.
    void OverMark(std::uint16_t mark)
    {
        OverMark(mark, Capture([&] { Argument(); }));
    }

    void OverMark(std::uint16_t mark, const std::vector<std::uint8_t>& base)
    {
        Template(kTmplLimit, kLimitUpper);
        Line([&] { Append(base); });
        NullLine();
        Line([&] { Char(kFaceText, mark); });
        Finish();
    }

    // amsmath's \xrightarrow[below]{above}: the arrow with its labels
    // over and under it as limits.
    void LabelledArrow(std::uint16_t arrow)
    {
        SkipSpace();
        std::vector<std::uint8_t> below;
        if (Peek() == '[') {
            ++p_;
            below = Capture([&] { Line([&] { BracketList(); }); });
        }
        const auto above = Capture([&] { Line([&] { Argument(); }); });
        // An empty label is no label: its line is a null line.
        const auto given = [](const std::vector<std::uint8_t>& line) { return !line.empty() && line[0] != kNullLine; };
        const bool hasAbove = given(above);
        const bool hasBelow = given(below);
        Template(kTmplLimit, hasAbove && hasBelow ? kLimitBoth : hasBelow ? kLimitLower : kLimitUpper);
        Line([&] { Char(kFaceSymbol, arrow); });
        if (hasBelow) Append(below);
        else NullLine();
        if (hasAbove || !hasBelow) Append(above);
        else NullLine();
        Finish();
    }

    // \not before a relation: its negated character, where there is one.
    void Negated()
    {
        SkipSpace();
        std::string_view what;
        if (Peek() == '\\') {
            what = ReadCommand();
        } else if (!AtEnd()) {
            what = t_.substr(p_++, 1);
        }
        static constexpr struct {
            std::string_view of;
            std::uint16_t code;
        } kNegated[] = {
            {"=", 0x2260},        {"<", 0x226E},        {">", 0x226F},      {"in", 0x2209},       {"equiv", 0x2262},
            {"sim", 0x2241},      {"simeq", 0x2244},    {"approx", 0x2249}, {"cong", 0x2247},     {"le", 0x2270},
            {"leq", 0x2270},      {"ge", 0x2271},       {"geq", 0x2271},    {"subset", 0x2284},   {"supset", 0x2285},
            {"subseteq", 0x2288}, {"supseteq", 0x2289}, {"mid", 0x2224},    {"parallel", 0x2226}, {"ni", 0x220C},
        };
        for (const auto& n : kNegated)
            if (n.of == what) return Char(kFaceSymbol, n.code);
        Refuse("\\not before something without a negated sign");
    }

    // \U{hex}: a character by its code.
    void Unicode() { Char(kFaceSymbol, CodeOf(Trim(RawGroup()))); }

    // \unicode{x1F383} or \unicode{127875}: a character by its number,
    // hexadecimal after an "x". The format's characters are 16-bit units:
    // one beyond them is written as its two UTF-16 units, each a
    // character record, as wide text holds it.
    void CharacterByNumber()
    {
        const std::string_view number = Trim(RawGroup());
        const bool hex = !number.empty() && (number[0] == 'x' || number[0] == 'X');
        const std::string_view digits = hex ? number.substr(1) : number;
        if (digits.empty() || digits.size() > 7) Refuse("a character number out of range");
        std::uint32_t code = 0;
        for (char c : digits) {
            const int v = IsDigit(c)               ? c - '0'
                          : !hex                   ? -1
                          : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                   : -1;
            if (v < 0) Refuse("a character number that is no number");
            code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
        }
        if (code < 0x20 || (code >= 0x7F && code < 0xA0) || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF)
            Refuse("a character number that names no character");
        if (code <= 0xFFFF) return Char(kFaceSymbol, static_cast<std::uint16_t>(code));
        code -= 0x10000;
        Char(kFaceSymbol, static_cast<std::uint16_t>(0xD800 + (code >> 10)));
        Char(kFaceSymbol, static_cast<std::uint16_t>(0xDC00 + (code & 0x3FF)));
    }

    static std::uint16_t CodeOf(std::string_view digits)
    {
        digits = Trim(digits);
        if (digits.empty() || digits.size() > 4) Refuse("a character code out of range");
        std::uint16_t code = 0;
        for (char c : digits) {
            const int v = IsDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (v < 0) Refuse("a character code that is not hexadecimal");
            code = static_cast<std::uint16_t>(code * 16 + v);
        }
        if (code < 0x20 || (code >= 0x80 && code < 0xA0)) Refuse("a control character");
        return code;
    }

    // ---- Matrices, environments and displays ----

    using Row = std::vector<std::vector<std::uint8_t>>;

    static std::uint8_t AlignOf(char letter) { return letter == 'l' ? kAlignLeft : letter == 'r' ? kAlignRight : kAlignCenter; }

    // A matrix record of lines, in its fence (by the environment letter).
    void WriteMatrix(const std::vector<Row>& rows, std::size_t columns, char kind, std::uint8_t align)
    {
        if (rows.empty() || columns == 0) Refuse("an empty matrix");
        if (rows.size() > 255 || columns > 255) Refuse("a matrix too large");
        std::uint8_t selector = 0xFF, variation = kFenceBoth;
        switch (kind) {
        case 'p': selector = kTmplParen; break;
        case 'b': selector = kTmplBracket; break;
        case 'B': selector = kTmplBrace; break;
        case 'v': selector = kTmplBar; break;
        case 'V': selector = kTmplDoubleBar; break;
        case 'c':
            selector = kTmplBrace;
            variation = kFenceLeftOnly;
            break;
        default: break;
        }
        auto matrix = [&] {
            Put(kMatrix);
            Put(1);  // vertical alignment: centred on the axis
            Put(align);  // column justification
            Put(0);  // row justification: baseline
            Put(static_cast<std::uint8_t>(rows.size()));
            Put(static_cast<std::uint8_t>(columns));
            // No partition lines between rows or columns: two bits per line.
            for (std::size_t i = 0; i < (2 * (rows.size() + 1) + 7) / 8; ++i) Put(0);
            for (std::size_t i = 0; i < (2 * (columns + 1) + 7) / 8; ++i) Put(0);
            for (const Row& row : rows)
                for (std::size_t c = 0; c < columns; ++c)
                    if (c < row.size()) Append(row[c]);
                    else NullLine();
            Put(kEnd);
        };
        if (selector == 0xFF) {
            matrix();
        } else {
            Template(selector, variation);
            Put(kLine);
            matrix();
            Put(kEnd);
            Finish();
        }
        lastChar_ = kNone;
    }

    // Rows of cells up to \end{name}: & between cells, \\ between rows.
    std::vector<Row> Cells()
    {
        std::vector<Row> rows(1);
        for (;;) {
            rows.back().push_back(Capture([&] { Line([&] { List(kStopCell | kStopEnd); }); }));
            SkipSpace();
            if (Peek() == '&') {
                ++p_;
                continue;
            }
            if (AtEnd()) Refuse("an unclosed environment");
            const std::string_view name = ReadCommand();
            if (name == "\\") {
                if (Peek() == '[') {  // a row spacing
                    while (!AtEnd() && Peek() != ']') ++p_;
                    ++p_;
                }
                rows.emplace_back();
                continue;
            }
            break;  // \end
        }
        // A trailing \\ leaves an empty last row.
        if (rows.size() > 1 && rows.back().size() == 1 && rows.back()[0].size() == 1 && rows.back()[0][0] == kNullLine) rows.pop_back();
        return rows;
    }

    void Environment()
    {
        const std::string name(Trim(RawGroup()));
        char kind = 'm';
        bool pile = false;
        if (name == "pmatrix") kind = 'p';
        else if (name == "bmatrix") kind = 'b';
        else if (name == "Bmatrix") kind = 'B';
        else if (name == "vmatrix") kind = 'v';
        else if (name == "Vmatrix") kind = 'V';
        else if (name == "cases") kind = 'c';
        else if (name == "matrix" || name == "smallmatrix") kind = 'm';
        else if (name == "array") RawGroup();
        else if (name == "aligned" || name == "gathered" || name == "split") pile = true;
        else Refuse("the environment " + name);
        std::vector<Row> rows = Cells();
        if (Trim(RawGroup()) != name) Refuse("a mismatched \\end");
        if (pile) return Pile(rows);
        std::size_t columns = 0;
        for (const Row& r : rows) columns = std::max(columns, r.size());
        WriteMatrix(rows, columns, kind, kind == 'c' ? kAlignLeft : kAlignCenter);
    }

    // Rows of a display, one line each, their cells joined.
    void Pile(const std::vector<Row>& rows)
    {
        if (rows.size() == 1) {
            for (const auto& cell : rows[0])
                if (cell.size() > 2) Append(std::vector<std::uint8_t>(cell.begin() + 1, cell.end() - 1));
            lastChar_ = kNone;
            return;
        }
        Put(kPile);
        Put(kAlignCenter);
        Put(1);
        for (const Row& row : rows) {
            Line([&] {
                for (const auto& cell : row)
                    if (cell.size() > 2) Append(std::vector<std::uint8_t>(cell.begin() + 1, cell.end() - 1));
            });
        }
        Put(kEnd);
        lastChar_ = kNone;
    }

    // The editor's matrix: \MATRIX[type]{columns,rows}{position}\VR{...}...\HR{...}\CELL{...}...
    void Matrix()
    {
        SkipSpace();
        char kind = 'a';
        if (Peek() == '[') {
            ++p_;
            SkipSpace();
            if (IsLetter(Peek())) kind = Peek();
            while (!AtEnd() && Peek() != ']') ++p_;
            if (AtEnd()) Refuse("an unclosed matrix type");
            ++p_;
        }
        const std::string_view size = RawGroup();
        std::size_t columns = 0, rowCount = 0, i = 0;
        auto number = [&](std::size_t& v) {
            while (i < size.size() && size[i] == ' ') ++i;
            const std::size_t start = i;
            while (i < size.size() && IsDigit(size[i]) && v < 1000) v = v * 10 + (size[i++] - '0');
            if (i == start) Refuse("a matrix without its size");
        };
        number(columns);
        if (i < size.size() && size[i] == ',') ++i;
        number(rowCount);
        RawGroup();  // position
        std::uint8_t align = kind == 'c' ? kAlignLeft : kAlignCenter;
        if (NextIsCommand("VR")) {
            ReadCommand();
            bool first = true;
            SkipSpace();
            while (Peek() == '{') {
                const std::string_view format = RawGroup();
                // The third field of the first column's entry is its alignment letter.
                std::size_t commas = 0, k = 0;
                while (k < format.size() && commas < 2) commas += format[k++] == ',';
                if (first && k < format.size()) align = AlignOf(format[k]);
                first = false;
                SkipSpace();
            }
        }
        if (NextIsCommand("HR")) {
            ReadCommand();
            RawGroup();
        }
        if (columns == 0 || rowCount == 0 || columns > 255 || rowCount > 255) Refuse("a matrix size out of range");
        std::vector<Row> rows(rowCount);
        for (std::size_t n = 0; n < columns * rowCount; ++n) {
            if (!NextIsCommand("CELL")) Refuse("a matrix with too few cells");
            ReadCommand();
            SkipSpace();
            if (Peek() == '[') {  // cell options
                while (!AtEnd() && Peek() != ']') ++p_;
                ++p_;
            }
            Expect('{');
            rows[n / columns].push_back(Capture([&] { Line([&] { List(kStopBrace); }); }));
            Expect('}');
        }
        WriteMatrix(rows, columns, kind, align);
    }

    // \EQN{kind}{columns}{label}{numbering}{rows}, rows of \RD{cells}{...}{...}{...}{...};
    // or the short form \EQN{body}{label}. At the top a line or a pile; inside
    // a line (a display nested in a display) its objects or a pile.
    void Equation(bool top)
    {
        DepthGuard guard(depth_);
        SkipSpace();
        const std::size_t first = p_;
        RawGroup();
        const std::size_t afterFirst = p_;
        RawGroup();
        SkipSpace();
        if (Peek() != '{') {  // the short form
            const std::size_t end = p_;
            p_ = first + 1;
            const std::size_t saved = limit_;
            limit_ = afterFirst - 1;
            if (top) Line([&] { List(0); });
            else List(0);
            SkipSpace();
            if (p_ != limit_) Refuse("text after a display");
            limit_ = saved;
            p_ = end;
            return;
        }
        RawGroup();  // label
        RawGroup();  // numbering
        Expect('{');
        std::vector<Row> rows;
        while (NextIsCommand("RD")) {
            ReadCommand();
            Expect('{');
            Row row;
            while (NextIsCommand("CELL")) {
                ReadCommand();
                Expect('{');
                row.push_back(Capture([&] { Line([&] { List(kStopBrace); }); }));
                Expect('}');
            }
            Expect('}');
            for (int k = 0; k < 4; ++k) {
                SkipSpace();
                if (Peek() == '{') RawGroup();
            }
            rows.push_back(std::move(row));
        }
        Expect('}');
        if (rows.empty()) Refuse("a display without rows");
        if (rows.size() == 1 && top) {
            Line([&] { Pile(rows); });
        } else {
            Pile(rows);
        }
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::string_view t_;
    std::size_t p_ = 0;
    std::size_t limit_ = 0;
    int depth_ = 0;
    std::uint8_t font_ = 0;
    Alphabet alphabet_ = Alphabet::None;
    std::vector<std::uint8_t> out_;
    std::size_t lastChar_ = kNone;
    std::uint16_t lastCode_ = 0;
    std::size_t lastEnd_ = kNone;
    bool lastEmbellished_ = false;
};

}  // namespace

Conversion ConvertTex(std::string_view tex)
{
    Conversion result;
    if (tex.size() > kMaxTexLength) {
        result.reason = "the formula is too long";
        return result;
    }
    try {
        Reader reader(tex);
        result.data = reader.Run();
        result.ok = true;
    } catch (const Refused& r) {
        result.reason = r.reason;
    }
    return result;
}

std::string ToHex(const std::vector<std::uint8_t>& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

}  // namespace eqbridge
