/*
 * Reads one paragraph token into a node tree by recursive descent, with one token of lookahead.
 * NextToken cuts the text into tokens; the parse methods take them and build composites, asking
 * the command table which arguments follow a command. Lists and arguments call each other for
 * nested content, and each list stops at an end test given by its caller. Quoted values and
 * counted text move the cursor by hand and then reload the current byte before the next token. A
 * syntax error is thrown as ParseError, and the owning pointers free the nodes built so far.
 */
#include "Parser.h"

#include <functional>
#include <string>

#include "CommandTable.h"

namespace rtfemit {

namespace {

// Kinds of tokens. They are not the classes CharClassOf returns: a blank has class 6 but makes a
// token of kind 3, and 6 as a kind is an opening brace.
enum Kind {
    kEnd = 0,
    kLetter = 1,
    kDigit = 2,
    kSpace = 3,
    kWord = 4,
    kSymbol = 5,
    kOpen = 6,
    kClose = 7,
    kDollar = 8,
    kSub = 9,
    kSup = 10,
    kOther = 11,
};

// Classes: 0 the end, 1 letter, 2 digit, 3 anything else, 4 backslash, 6 blank. The '~' counts as
// a blank, so it is skipped after a command word and becomes a space elsewhere. Bytes from 0x80 up
// have class 3.
int CharClassOf(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return 1;
    if (c >= '0' && c <= '9') return 2;
    if (c == '\\') return 4;
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '~') return 6;
    if (c == 0) return 0;
    return 3;
}

// Owns a node until it is handed on, so that a ParseError frees the part
// of the tree built so far.
template <typename T> using Owned = std::unique_ptr<T, void (*)(Node*)>;

// The deleter is DeleteNode, so an Owned may hold null or a shared character node as well.
template <typename T> Owned<T> Own(T* node) { return Owned<T>(node, &DeleteNode); }

// value * base + digit, held below 2^30 so that a long run of digits
// cannot overflow; such a count never fits the text anyway.
int Grow(int value, int base, int digit)
{
    // Worked out in 64 bits, since the capped value times 16 no longer fits an int.
    const long long next = static_cast<long long>(value) * base + digit;
    return next > (1 << 30) ? (1 << 30) : static_cast<int>(next);
}

}  // namespace

// Lists nested deeper than this (braces, arguments, environments of one
// paragraph) make the paragraph unreadable.
constexpr int kMaxNesting = 500;

// The recursive-descent parser behind Parser. Between calls kind_, start_ and length_ describe the
// current token, not yet taken, while cursor_ already stands behind it; char_ and class_ mirror
// the byte at cursor_. Code that sets cursor_ itself must call Load and then NextToken to restore
// this.
class ParserImp {
public:
    // The caller owns the tree returned. The paragraph must reach to the end of the text: a stray
    // closing brace before it throws ParseError.
    Composite* Parse(const char* text)
    {
        // The nodes' spans point into this copy, which they keep alive.
        text_ = std::make_shared<const std::string>(text);
        cursor_ = text_->c_str();
        Load();
        NextToken();
        return ParseParagraph([this] { return kind_ == kEnd; }).release();
    }

private:
    using EndTest = std::function<bool()>;

    void Load()
    {
        char_ = static_cast<unsigned char>(*cursor_);
        class_ = CharClassOf(char_);
    }
    void Advance()
    {
        if (char_ != 0) ++cursor_;  // never past the terminating zero
        Load();
    }

    void NextToken()
    {
        start_ = cursor_;
        switch (class_) {
        case 0:
            // The end token does not advance, so it can be read any number of times. Its length of
            // 0 makes ExpectChar fail on it.
            kind_ = kEnd;
            length_ = 0;
            return;
        case 1:
            kind_ = kLetter;
            length_ = 1;
            Advance();
            return;
        case 2:
            kind_ = kDigit;
            length_ = 1;
            Advance();
            return;
        case 6:
            kind_ = kSpace;
            length_ = 1;
            Advance();
            return;
        case 4:
            Advance();
            if (class_ == 1) {
                kind_ = kWord;
                while (class_ == 1) Advance();
                // Measured before the blanks are skipped: "\bf  x" gives a token of length 3, and
                // the cursor ends at the x.
                length_ = static_cast<int>(cursor_ - start_);
                if (!verbatim_)
                    while (class_ == 6) Advance();
            } else {
                kind_ = kSymbol;
                length_ = 2;
                Advance();
            }
            return;
        default: break;
        }
        switch (char_) {
        case '{': kind_ = kOpen; break;
        case '}': kind_ = kClose; break;
        case '$': kind_ = kDollar; break;
        case '_': kind_ = kSub; break;
        case '^': kind_ = kSup; break;
        default: kind_ = kOther; break;
        }
        length_ = 1;
        Advance();
    }

    std::string TokenText() const { return std::string(start_, static_cast<std::size_t>(length_)); }

    void SkipSpace()
    {
        while (kind_ == kSpace) NextToken();
    }
    void ExpectKind(int k)
    {
        if (kind_ != k) throw ParseError();
        NextToken();
    }
    void ExpectChar(char c)
    {
        // Tests the length and not the kind, so letters and signs can both be expected, but a
        // command never matches.
        if (length_ != 1 || *start_ != c) throw ParseError();
        NextToken();
    }
    void ExpectText(const char* s)
    {
        // Letters and signs are tokens of one byte each, so "<p" takes two tokens.
        for (; *s; ++s) ExpectChar(*s);
    }
    bool IsCommand(const char* name) const
    {
        const std::string_view n(name);
        // The extra one is the backslash: "QIT" matches a token of length 4. The whole word must
        // match, not just its beginning.
        return kind_ == kWord && static_cast<std::size_t>(length_) == n.size() + 1 && std::string_view(start_ + 1, n.size()) == n;
    }
    void ExpectCommand(const char* name)
    {
        if (!IsCommand(name)) throw ParseError();
        NextToken();
    }
    bool IsOther(char c) const { return kind_ == kOther && *start_ == c; }

    Owned<Composite> ParseParagraph(const EndTest& end)
    {
        // The children have fixed places: the first two attributes, then ETVECTOR, QITVECTOR and
        // TEXT. Both vectors are added even when empty, so the text is child 5 in each paragraph.
        auto para = Own(new Composite("<PARAGRAPH>"));
        ExpectKind(kDigit);
        ExpectKind(kDigit);
        ExpectKind(kDigit);
        ExpectText("<p");
        std::string name, value;
        ReadAttribute(name, value);
        para->AddChild(new KeyValueNode(name, value));
        ReadAttribute(name, value);
        para->AddChild(new KeyValueNode(name, value));
        auto et = Own(new Composite("ETVECTOR"));
        while (kind_ == kLetter) {
            ReadAttribute(name, value);
            // Attributes after the second that have another name are read and dropped.
            if (name == "et") et->AddChild(new KeyValueNode(name, value));
            if (et->Count() > kMaxNesting) throw ParseError();
        }
        ExpectChar('>');
        para->AddChild(et.release());
        auto qit = Own(new Composite("QITVECTOR"));
        if (IsCommand("QIT")) {
            NextToken();
            ExpectKind(kOpen);
            ParseItems(*qit, [this] { return kind_ == kClose; });
            ExpectKind(kClose);
        }
        para->AddChild(qit.release());
        para->AddChild(ParseText(end).release());
        return para;
    }

    void ReadAttribute(std::string& name, std::string& value)
    {
        SkipSpace();
        name.clear();
        value.clear();
        while (kind_ == kLetter) {
            name += *start_;
            NextToken();
        }
        SkipSpace();
        ExpectChar('=');
        SkipSpace();
        // Without an opening quote nothing more is read and the value stays empty.
        if (length_ == 1 && *start_ == '"') {
            // Raw bytes up to the closing quote; the cursor stands after the
            // opening one.
            const char* p = cursor_;
            while (*p != '"') {
                if (*p == '\0') throw ParseError();
                ++p;
            }
            value.assign(cursor_, static_cast<std::size_t>(p - cursor_));
            // The cursor is put on the closing quote, which NextToken then makes the current
            // token. The bytes before it never become tokens, as that would lose the blanks after
            // a command word.
            cursor_ = p;
            Load();
            NextToken();
            ExpectChar('"');
        }
        SkipSpace();
    }

    Owned<Composite> ParseText(const EndTest& end)
    {
        auto text = Own(new Composite("TEXT"));
        text->SetStart(start_, text_);
        ParseItems(*text, end);
        // The span ends on the byte before the token that closed the list. For empty text that is
        // one before its start, which GetSourceText turns into "".
        text->SetEnd(start_ - 1);
        return text;
    }

    // A list that meets a '}' or the end before its end test holds fails;
    // only a one-item argument (oneItem) takes the "error" item there.
    void ParseItems(Composite& list, const EndTest& end, bool oneItem = false)
    {
        // Nesting deeper than any document has would only exhaust the stack.
        struct DepthGuard {
            int& depth;
            explicit DepthGuard(int& d) : depth(d)
            {
                // A constructor that throws gets no destructor call, so the count is taken back
                // here.
                if (++depth > kMaxNesting) {
                    --depth;
                    throw ParseError();
                }
            }
            ~DepthGuard() { --depth; }
        } guard(depth_);
        // The end test is asked exactly once before each item. ReadOrdinary counts on this, as its
        // test keeps a counter.
        while (!end()) {
            if (!oneItem && (kind_ == kClose || kind_ == kEnd)) throw ParseError();
            if (kind_ == kDollar) {
                ExpectKind(kDollar);
                auto math = Own(new Composite("INLINE MATH"));
                math->SetStart(start_, text_);
                // The inner list asks its end test first, so the second dollar closes the formula
                // and does not open another.
                ParseItems(*math, [this] { return kind_ == kDollar; });
                math->SetEnd(start_ - 1);
                ExpectKind(kDollar);
                list.AddChild(math.release());
                continue;
            }
            Node* item = ParseItem();
            auto* composite = dynamic_cast<Composite*>(item);
            if (!composite) {
                // Character nodes are shared by all trees, so they get no span.
                list.AddChild(item);
                continue;
            }
            // The current token is already the one after the command's name, so the span covers
            // only the arguments.
            composite->SetStart(start_, text_);
            // Added before its arguments are read, so that a ParseError among them frees it along
            // with the list.
            list.AddChild(composite);
            ReadArguments(*composite);
            composite->SetEnd(start_ - 1);
        }
    }

    Node* ParseItem()
    {
        switch (kind_) {
        case kLetter:
        case kDigit:
        case kOther: {
            // Copied first, because NextToken moves start_.
            const char c = *start_;
            NextToken();
            return CharNodeFor(c);
        }
        case kSpace: NextToken(); return CharNodeFor(' ');
        case kWord:
        case kSymbol: {
            auto* c = new Composite(TokenText());
            NextToken();
            return c;
        }
        // The brace stays the current token, so it is still there when the caller reads the
        // arguments listed for "group".
        case kOpen: return new Composite("group");
        case kSub: NextToken(); return new Composite("_");
        case kSup: NextToken(); return new Composite("^");
        default: return new Composite("error");  // a '}' or the end; not taken
        }
    }

    void ReadArguments(Composite& command)
    {
        // Child n is argument n, as an absent optional one is added as null. The order also
        // matters for the readers: a number leaves its value in value_ for a counted text after
        // it.
        for (ArgumentReader reader : ArgumentsOf(command.Name())) command.AddChild(ReadArgument(reader).release());
    }

    Owned<Node> ReadArgument(ArgumentReader reader)
    {
        if (reader != ArgumentReader::Paragraph) SkipSpace();
        switch (reader) {
        case ArgumentReader::Ordinary: return ReadOrdinary();
        case ArgumentReader::Optional: {
            // The '[' test takes nothing, so the token is left for the next argument.
            if (!IsOther('[')) return Own<Node>(nullptr);
            ExpectChar('[');
            auto text = Own(new Composite("TEXT"));
            ParseItems(*text, [this] { return IsOther(']'); });
            ExpectChar(']');
            return text;
        }
        case ArgumentReader::TokenText: {
            ExpectKind(kOpen);
            verbatim_ = true;
            std::string text;
            int depth = 0;
            // Inner braces are counted, so {a{b}c} gives a{b}c. An escaped brace is a symbol token
            // and does not count.
            while (depth > 0 || kind_ != kClose) {
                if (kind_ == kEnd) throw ParseError();
                if (kind_ == kOpen) ++depth;
                if (kind_ == kClose) --depth;
                text += TokenText();
                NextToken();
            }
            // Reset before the closing brace is passed, because passing it already reads the token
            // after it.
            verbatim_ = false;
            ExpectKind(kClose);
            return Own<Node>(new KeyValueNode("TOK", text));
        }
        case ArgumentReader::Decimal: {
            ExpectKind(kOpen);
            std::string digits;
            // Empty braces are accepted: the digits are then "" and the value 0.
            value_ = 0;
            while (kind_ == kDigit) {
                digits += *start_;
                value_ = Grow(value_, 10, *start_ - '0');
                NextToken();
            }
            ExpectKind(kClose);
            return Own<Node>(new KeyValueNode("DIGITS", digits));
        }
        case ArgumentReader::Hexadecimal: {
            ExpectKind(kOpen);
            std::string digits;
            value_ = 0;
            while (kind_ == kDigit || kind_ == kLetter) {
                const char c = *start_;
                digits += c;
                // Upper-case digits count as lower-case ones ("20AC" is the euro).
                const unsigned char lower = (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
                // 87 is the code of 'a' less 10, so 'a' gives 10 and 'f' 15.
                const int d = kind_ == kDigit ? c - '0' : lower - 87;
                value_ = Grow(value_, 16, d);
                NextToken();
            }
            ExpectKind(kClose);
            // "E9" is 233 and keeps its digits as written; "20AC" becomes a HEX node with the
            // decimal text "8364".
            if (value_ < 256) return Own<Node>(new KeyValueNode("DIGITS", digits));
            return Own<Node>(new KeyValueNode("HEX", std::to_string(value_)));
        }
        case ArgumentReader::CountedVerbatim: {
            // The brace is tested but not passed with ExpectKind, which would read the first raw
            // bytes as a token. The cursor already stands right behind it.
            if (kind_ != kOpen) throw ParseError();
            // The n bytes after the brace, whatever they are.
            const char* s = cursor_;
            // Every byte is looked at before the copy, so a count that runs past the end throws
            // and reads nothing beyond the text.
            for (int i = 0; i < value_; ++i)
                if (s[i] == '\0') throw ParseError();
            const std::string verb(s, static_cast<std::size_t>(value_ > 0 ? value_ : 0));
            // The byte after the counted ones must be the closing brace. With a count of 3, {a}b}
            // gives "a}b"; a count of 2 fails at the b.
            cursor_ = s + (value_ > 0 ? value_ : 0);
            Load();
            NextToken();
            ExpectKind(kClose);
            return Own<Node>(new KeyValueNode("VERB", verb));
        }
        case ArgumentReader::VerticalRules: {
            // A tabular*'s width ("[\\textwidth]") stands before the rules;
            // the RTF table is laid out to the page's width anyway.
            if (IsOther('[')) {
                ExpectChar('[');
                // Parsed only to get past it; the nodes are freed when this local goes out of
                // scope.
                Composite width("TEXT");
                ParseItems(width, [this] { return IsOther(']'); });
                ExpectChar(']');
            }
            ExpectCommand("VR");
            auto vr = Own(new Composite("VR"));
            vr->SetStart(start_, text_);
            // Each braced part becomes one TEXT child, and there may be none. A blank between two
            // parts ends the loop.
            while (kind_ == kOpen) {
                ExpectKind(kOpen);
                vr->AddChild(ParseText([this] { return kind_ == kClose; }).release());
                ExpectKind(kClose);
            }
            vr->SetEnd(start_ - 1);
            return vr;
        }
        case ArgumentReader::HorizontalRules: {
            ExpectCommand("HR");
            auto hr = Own(new Composite("HR"));
            hr->SetStart(start_, text_);
            ExpectKind(kOpen);
            hr->AddChild(ParseText([this] { return kind_ == kClose; }).release());
            ExpectKind(kClose);
            hr->SetEnd(start_ - 1);
            return hr;
        }
        case ArgumentReader::CellList: {
            auto cells = Own(new Composite("CELLLIST"));
            cells->SetStart(start_, text_);
            // Goes on while \CELL is the current token; without any the list is empty. The cell is
            // owned here until its arguments are complete.
            while (IsCommand("CELL")) {
                ExpectCommand("CELL");
                auto cell = Own(new Composite("\\CELL"));
                cell->SetStart(start_, text_);
                ReadArguments(*cell);
                cell->SetEnd(start_ - 1);
                cells->AddChild(cell.release());
            }
            cells->SetEnd(start_ - 1);
            return cells;
        }
        case ArgumentReader::Paragraph: {
            ExpectKind(kOpen);
            // The nested paragraph has its own digits, attributes and vectors. Its text goes
            // through ParseItems, so kMaxNesting bounds this recursion as well.
            auto para = ParseParagraph([this] { return kind_ == kClose; });
            ExpectKind(kClose);
            return para;
        }
        }
        return Own<Node>(nullptr);
    }

    Owned<Node> ReadOrdinary()
    {
        if (kind_ == kOpen) {
            ExpectKind(kOpen);
            auto text = ParseText([this] { return kind_ == kClose; });
            ExpectKind(kClose);
            return text;
        }
        // Without braces the argument is a single item: in x^23 the script is just the 2. A
        // command taken this way brings its own arguments along.
        auto text = Own(new Composite("TEXT"));
        text->SetStart(start_, text_);
        // Exactly one item; the list's own counter ends it.
        int count = 0;
        ParseItems(
            *text,
            [this, &count] {
                // The first call sets count to 1 and lets one item through; the second ends the
                // list.
                if (count == 1) return true;
                if (kind_ == kClose || kind_ == kEnd) {
                    count = 1;
                    return false;  // the "error" item stands in, the token stays
                }
                ++count;
                return false;
            },
            true);
        text->SetEnd(start_);
        return text;
    }

    std::shared_ptr<const std::string> text_;
    const char* cursor_ = nullptr;
    unsigned char char_ = 0;
    int class_ = 0;
    int kind_ = kEnd;
    const char* start_ = nullptr;
    int length_ = 0;
    // The last number read by a decimal or hexadecimal argument; a counted text takes its length
    // from here.
    int value_ = 0;
    bool verbatim_ = false;
    // Lists open at the moment, counted by DepthGuard.
    int depth_ = 0;
};

Parser::Parser() : imp_(std::make_unique<ParserImp>())
{
    BuiltInCommandTable();
    // Makes the shared character table now, not during the first parse.
    CharNodeFor(' ');
}

// Defined here, where ParserImp is complete, as the unique_ptr needs that to delete it.
Parser::~Parser() = default;

Composite* Parser::Parse(const char* text) { return imp_->Parse(text); }

}  // namespace rtfemit
