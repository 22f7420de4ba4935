// The resource compiler: script reader and id table generator.
#include "RcCompiler.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <set>
#include <utility>

namespace rescomp {
namespace {

// Turns a resource script into bundle items, each a type, an id and bytes. CompileScript runs a
// Parser, which pulls tokens one at a time from a Lexer and dispatches on the resource keyword;
// each resource reader collects its bytes and hands them to Add. The first error stops the reading
// and is reported with source name and line. An id table is first read into entries, which
// BuildIdTable then lays out as two hash arrays, by id and by name, that point into shared
// records.
constexpr uint16_t kEmptySlot = 0xFFFF;
// Distance between the slots tried after a collision. As 79 is prime, probing reaches every slot
// unless the slot count is a multiple of 79.
constexpr unsigned kProbeStep = 79;
// Counted in bytes without the closing zero. The message in BuildIdTable spells out 127, so the
// two have to change together.
constexpr size_t kMaxNameLength = 127;
// Three 16-bit words: the id slot count, the name slot count and a zero.
constexpr size_t kHeaderSize = 6;

// Overwrites two bytes in place, high byte first, so 0x1234 becomes 12 34. The vector must already
// reach at + 1. The parser's Put16 differs on both counts: it appends, low byte first.
void PutBig16(std::vector<unsigned char>& out, size_t at, uint16_t v)
{
    out[at] = static_cast<unsigned char>(v >> 8);
    out[at + 1] = static_cast<unsigned char>(v & 0xFF);
}

bool IsPrime(unsigned n)
{
    if (n < 2) return false;
    for (unsigned d = 2; d * d <= n; ++d) {
        if (n % d == 0) return false;
    }
    return true;
}

// A prime of at least twice the entries, never the probe step itself (a
// multiple of the step would let probing visit a single slot).
unsigned ChooseSlots(size_t count)
{
    // Ten entries start at 21 and get 23 slots. With 39 entries the search starts at 79, which is
    // prime but equals the step, so it goes on to 83. No entries at all still give 3, which keeps
    // the modulo in Place away from zero.
    unsigned n = static_cast<unsigned>(std::max<size_t>(2 * count + 1, 3));
    while (!IsPrime(n) || n % kProbeStep == 0) ++n;
    return n;
}

// Places key in the array of slots (id, offset) by open addressing.
bool Place(std::vector<std::pair<uint16_t, uint16_t>>& slots, unsigned home, uint16_t id, uint16_t offset)
{
    const unsigned size = static_cast<unsigned>(slots.size());
    unsigned index = home % size;
    const unsigned start = index;
    // Walks in steps of 79 until it is back at the start. With 23 slots and home 5 it tries 5, 15,
    // 2 and so on through all of them. With 158 slots, which a script may ask for, it sees only
    // two and can fail while others are free.
    do {
        // A slot is free when its id is 0xFFFF, which is why that id can't be used for an entry.
        if (slots[index].first == kEmptySlot) {
            slots[index] = {id, offset};
            return true;
        }
        index = (index + kProbeStep) % size;
    } while (index != start);
    return false;
}

// ---- Script reading ---------------------------------------------------------

enum class Tok { End, Number, String, Word, Comma, Begin, Close, Error };

struct Token {
    // Next returns a token with this default untouched when the text is used up.
    Tok kind = Tok::End;
    int line = 0;
    // Wider than 32 bits, so both 0xFFFFFFFF and negative numbers fit; the parser checks the range
    // for each use.
    long long number = 0;
    // Set by an L suffix. RcData then writes four bytes instead of two.
    bool isLong = false;
    std::string text;  // string bytes or word
};

// Splits the script into tokens on demand. It refers to the text without copying it, so the text
// must outlive it. Once an error is set, each further call to Next returns an Error token.
class Lexer {
public:
    explicit Lexer(const std::string& text) : s_(text) {}

    Token Next()
    {
        SkipSpaceAndComments();
        Token t;
        // Taken after the skipping, so it is the line on which the token itself starts.
        t.line = line_;
        // This has to come before the end test: an unterminated comment moves the position to the
        // end of the text and would otherwise pass for a normal end.
        if (!error_.empty()) {
            t.kind = Tok::Error;
            return t;
        }
        if (pos_ >= s_.size()) return t;
        const char c = s_[pos_];
        if (c == ',') {
            ++pos_;
            t.kind = Tok::Comma;
            return t;
        }
        if (c == '{') {
            ++pos_;
            t.kind = Tok::Begin;
            return t;
        }
        if (c == '}') {
            ++pos_;
            t.kind = Tok::Close;
            return t;
        }
        if (c == '"') return ReadString(t);
        // A minus sign belongs to the number and needs a digit right after it, so "- 5" is
        // refused.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') return ReadNumber(t);
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = pos_;
            while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) ++pos_;
            t.text = s_.substr(start, pos_ - start);
            // BEGIN and END give the same tokens as the braces, so the parser need not tell them
            // apart. Only the upper-case spelling is recognised.
            if (t.text == "BEGIN") t.kind = Tok::Begin;
            else if (t.text == "END") t.kind = Tok::Close;
            else t.kind = Tok::Word;
            return t;
        }
        return Fail(t, std::string("unexpected character '") + c + "'");
    }

    const std::string& error() const { return error_; }

private:
    Token Fail(Token& t, const std::string& message)
    {
        error_ = message;
        t.kind = Tok::Error;
        return t;
    }

    void SkipSpaceAndComments()
    {
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (std::isspace(static_cast<unsigned char>(c))) ++pos_;
            else if (s_.compare(pos_, 2, "//") == 0) {
                while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
            } else if (s_.compare(pos_, 2, "/*") == 0) {
                const size_t end = s_.find("*/", pos_ + 2);
                if (end == std::string::npos) {
                    error_ = "unterminated comment";
                    pos_ = s_.size();
                    return;
                }
                // Line breaks inside the comment are counted here, or the line numbers in later
                // errors would be too low.
                line_ += static_cast<int>(std::count(s_.begin() + static_cast<long>(pos_), s_.begin() + static_cast<long>(end), '\n'));
                pos_ = end + 2;
            } else break;
        }
    }

    // Reads an optional minus, decimal or 0x digits and an optional L. A leading zero does not
    // mean octal: 010 is ten.
    Token ReadNumber(Token& t)
    {
        bool negative = false;
        if (s_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        if (pos_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[pos_]))) return Fail(t, "bad number");
        int base = 10;
        if (s_.compare(pos_, 2, "0x") == 0 || s_.compare(pos_, 2, "0X") == 0) {
            base = 16;
            pos_ += 2;
        }
        unsigned long long value = 0;
        size_t digits = 0;
        while (pos_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[pos_]))) {
            const char d = s_[pos_];
            int v = std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : (std::tolower(d) - 'a' + 10);
            // A hex letter ends a decimal number here; the check after the suffix then refuses the
            // whole of "12ab".
            if (v >= base) break;
            value = value * static_cast<unsigned>(base) + static_cast<unsigned>(v);
            // Tested after each digit, so the 64-bit value cannot overflow however long the number
            // is.
            if (value > 0xFFFFFFFFull) return Fail(t, "number too large");
            ++pos_;
            ++digits;
        }
        // Catches "0x" with no hex digit after it.
        if (digits == 0) return Fail(t, "bad number");
        if (pos_ < s_.size() && (s_[pos_] == 'L' || s_[pos_] == 'l')) {
            t.isLong = true;
            ++pos_;
        }
        // Without this "12xyz" would be split into a number and a word.
        if (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) return Fail(t, "bad number");
        t.kind = Tok::Number;
        t.number = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
        return t;
    }

    // Returns the bytes between the quotes with the escapes resolved; they may include zero bytes.
    // A line break ends the string with an error, even after a backslash. A quote inside is
    // written with a backslash, since a doubled quote ends one string and starts another.
    Token ReadString(Token& t)
    {
        ++pos_;  // opening quote
        std::string out;
        while (true) {
            if (pos_ >= s_.size() || s_[pos_] == '\n') return Fail(t, "unterminated string");
            char c = s_[pos_++];
            if (c == '"') break;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size()) return Fail(t, "unterminated string");
            c = s_[pos_++];
            switch (c) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case '\'': out += '\''; break;
            case '?': out += '?'; break;
            case 'x': {
                int value = 0, n = 0;
                // Two hex digits at most, so \x41B gives the byte 0x41 followed by the letter B.
                while (n < 2 && pos_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[pos_]))) {
                    const char d = s_[pos_++];
                    value = value * 16 + (std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : std::tolower(d) - 'a' + 10);
                    ++n;
                }
                if (n == 0) return Fail(t, "bad \\x escape");
                out += static_cast<char>(value);
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    int value = c - '0', n = 1;
                    // Up to three octal digits, the first already taken: \101 is 65. Three digits
                    // can reach 511, hence the check against 255 below.
                    while (n < 3 && pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '7') {
                        value = value * 8 + (s_[pos_++] - '0');
                        ++n;
                    }
                    if (value > 255) return Fail(t, "octal escape out of range");
                    out += static_cast<char>(value);
                } else {
                    return Fail(t, std::string("unknown escape \\") + c);
                }
            }
        }
        t.kind = Tok::String;
        t.text = std::move(out);
        return t;
    }

    const std::string& s_;
    size_t pos_ = 0;
    int line_ = 1;
    std::string error_;
};

// Reads by recursive descent with one token of look-ahead in cur_. Each reader starts on its first
// token and, when it succeeds, leaves cur_ on the one after its end. After a failure ok_ stays
// false and the readers back out. Items are appended to the caller's vector as they are completed,
// so those read before an error stay in it.
class Parser {
public:
    Parser(const std::string& text, const std::string& source, std::vector<lwp::BundleItem>& items)
        : lexer_(text), source_(source), items_(items)
    {
        // Loads the first token. This may already fail, which is fine since all members are
        // initialised before the body runs.
        Advance();
    }

    bool Run(std::string& error)
    {
        while (ok_ && cur_.kind != Tok::End) Statement();
        if (!ok_) error = error_;
        return ok_;
    }

private:
    void Advance()
    {
        cur_ = lexer_.Next();
        // cur_ already holds the Error token, so the message gets that token's line: for an
        // unterminated comment, the line where it opens.
        if (cur_.kind == Tok::Error) Fail(lexer_.error());
    }

    void Fail(const std::string& message)
    {
        // Keeps the first error; those that follow from it while the readers back out are dropped.
        if (!ok_) return;
        ok_ = false;
        error_ = source_ + ":" + std::to_string(cur_.line) + ": " + message;
        // An End token matches none of the things a reader expects, so nothing more is taken from
        // the failed token.
        cur_.kind = Tok::End;
    }

    // Only checks and does not move on, so the caller can still take the text from cur_ before it
    // calls Advance.
    bool Expect(Tok kind, const char* what)
    {
        if (!ok_) return false;
        if (cur_.kind != kind) {
            Fail(std::string("expected ") + what);
            return false;
        }
        return true;
    }

    // Checks kind and range, both limits included, and moves past the number. It returns ok_
    // because reading the next token may fail even when this number was good.
    bool Number(long long low, long long high, const char* what, long long& value)
    {
        if (!Expect(Tok::Number, what)) return false;
        if (cur_.number < low || cur_.number > high) {
            Fail(std::string(what) + " out of range");
            return false;
        }
        value = cur_.number;
        Advance();
        return ok_;
    }

    // Makes a comma optional at this place: an id and its string may be separated by a comma or
    // just by space.
    void SkipComma()
    {
        if (ok_ && cur_.kind == Tok::Comma) Advance();
    }

    void Add(uint32_t type, uint32_t id, std::vector<unsigned char> data)
    {
        // Only the pair of type and id must be unique, so a menu and a dialog may share an id.
        // Items already in the vector when the parser was made are compared too.
        for (const lwp::BundleItem& item : items_) {
            if (item.type == type && item.id == id) {
                Fail("resource " + std::to_string(id) + " of type " + std::to_string(type) + " defined twice");
                return;
            }
        }
        items_.push_back({type, id, std::move(data)});
    }

    void Statement()
    {
        // A string table has no id of its own, so it is recognised before the number that opens
        // the other resources.
        if (cur_.kind == Tok::Word && cur_.text == "STRINGTABLE") {
            Advance();
            StringTable();
            return;
        }
        long long id = 0;
        if (!Number(0, 0xFFFF, "resource id", id)) return;
        // A resource of a type of the program's own, given by its number:
        // data as for RCDATA.
        if (cur_.kind == Tok::Number) {
            long long type = 0;
            // The range begins at 256 because Windows resource numbering keeps the values up to
            // 255 for the system's types.
            if (!Number(256, 0xFFFF, "resource type", type)) return;
            RcData(static_cast<uint32_t>(id), static_cast<uint32_t>(type));
            return;
        }
        if (!Expect(Tok::Word, "resource type")) return;
        const std::string type = cur_.text;
        Advance();
        if (type == "RCDATA") RcData(static_cast<uint32_t>(id));
        else if (type == "IDTABLE") IdTable(static_cast<uint32_t>(id));
        else if (type == "MENU") Menu(static_cast<uint32_t>(id));
        else if (type == "ACCELERATORS") Accelerators(static_cast<uint32_t>(id));
        else if (type == "BITMAP") ImageFile(lwp::kResTypeBitmap, static_cast<uint32_t>(id));
        else if (type == "CURSOR") ImageFile(lwp::kResTypeCursor, static_cast<uint32_t>(id));
        else if (type == "DIALOG") Dialog(static_cast<uint32_t>(id));
        else Fail("unknown resource type " + type);
    }

    void StringTable()
    {
        if (!Expect(Tok::Begin, "BEGIN")) return;
        Advance();
        while (ok_ && cur_.kind != Tok::Close) {
            long long id = 0;
            if (!Number(0, 0xFFFF, "string id", id)) return;
            SkipComma();
            if (!Expect(Tok::String, "string")) return;
            // Each string becomes an item of its own, without a closing zero; its length is that
            // of the data. An id used again in another STRINGTABLE is therefore a duplicate.
            Add(lwp::kResTypeString, static_cast<uint32_t>(id), std::vector<unsigned char>(cur_.text.begin(), cur_.text.end()));
            Advance();
        }
        if (ok_) Advance();
    }

    // Joins strings and numbers into one run of bytes. Unlike in the other resources the commas
    // are required. Strings get no closing zero, and an empty block gives an empty resource.
    void RcData(uint32_t id, uint32_t type = lwp::kResTypeRcData)
    {
        if (!Expect(Tok::Begin, "BEGIN")) return;
        Advance();
        std::vector<unsigned char> data;
        bool first = true;
        while (ok_ && cur_.kind != Tok::Close) {
            if (!first) {
                if (!Expect(Tok::Comma, "','")) return;
                Advance();
                if (cur_.kind == Tok::Close) break;  // a trailing comma
            }
            first = false;
            if (cur_.kind == Tok::String) {
                data.insert(data.end(), cur_.text.begin(), cur_.text.end());
                Advance();
            } else if (Expect(Tok::Number, "text or number")) {
                // Copied first, because Number moves cur_ on to the next token.
                const bool isLong = cur_.isLong;
                long long value = 0;
                // The range covers both the signed and the unsigned reading of the width: -32768
                // to 65535 for two bytes, and the same idea for four.
                if (!Number(isLong ? -0x80000000LL : -0x8000, isLong ? 0xFFFFFFFFLL : 0xFFFF, "number", value)) return;
                const uint32_t v = static_cast<uint32_t>(value);
                // Low byte first: 258 becomes 02 01, and 258L becomes 02 01 00 00. A negative
                // number goes in as two's complement, -2 as FE FF.
                for (int shift = 0; shift < (isLong ? 32 : 16); shift += 8) {
                    data.push_back(static_cast<unsigned char>((v >> shift) & 0xFF));
                }
            }
        }
        if (!ok_) return;
        Advance();
        Add(type, id, std::move(data));
    }

    void IdTable(uint32_t id)
    {
        // Zero means that the script gave no SLOTS, and BuildIdTable then picks the counts. The
        // script itself cannot ask for zero.
        long long idSlots = 0, nameSlots = 0;
        if (cur_.kind == Tok::Word && cur_.text == "SLOTS") {
            Advance();
            if (!Number(1, 0xFFFF, "id slot count", idSlots)) return;
            SkipComma();
            if (!Number(1, 0xFFFF, "name slot count", nameSlots)) return;
        }
        if (!Expect(Tok::Begin, "BEGIN")) return;
        Advance();
        std::vector<IdTableEntry> entries;
        while (ok_ && cur_.kind != Tok::Close) {
            long long entryId = 0, value = 0;
            if (!Number(0, 0xFFFE, "entry id", entryId)) return;
            SkipComma();
            if (!Expect(Tok::String, "name")) return;
            std::string name = cur_.text;
            Advance();
            SkipComma();
            if (!Number(0, 255, "value", value)) return;
            entries.push_back({static_cast<uint16_t>(entryId), std::move(name), static_cast<uint8_t>(value)});
        }
        if (!ok_) return;
        // Advance moves cur_ past the END, so its line is kept and put back for an error that
        // concerns the table as a whole.
        const int line = cur_.line;
        Advance();
        std::vector<unsigned char> table;
        std::string message;
        if (!BuildIdTable(entries, static_cast<unsigned>(idSlots), static_cast<unsigned>(nameSlots), table, message)) {
            cur_.line = line;
            Fail("id table " + std::to_string(id) + ": " + message);
            return;
        }
        Add(lwp::kResTypeIdTable, id, std::move(table));
    }

    // Appends the low 16 bits, low byte first, and drops the rest. 0x1234 becomes 34 12.
    static void Put16(std::vector<unsigned char>& out, uint32_t v)
    {
        out.push_back(static_cast<unsigned char>(v & 0xFF));
        out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    }
    static void Put32(std::vector<unsigned char>& out, uint32_t v)
    {
        Put16(out, v & 0xFFFF);
        Put16(out, v >> 16);
    }
    static void PutText(std::vector<unsigned char>& out, const std::string& text)
    {
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }

    // Looks at the current token without moving past it; case matters.
    bool IsWord(const char* word) const { return cur_.kind == Tok::Word && cur_.text == word; }

    // MENU: POPUP "text" BEGIN ... END, MENUITEM "text", id [, GRAYED]
    // [, CHECKED], MENUITEM SEPARATOR.
    void Menu(uint32_t id)
    {
        std::vector<unsigned char> data;
        // Two zero words stand before the first item, also when the menu has no pop-ups.
        Put16(data, 0);
        Put16(data, 0);
        if (!MenuItems(data, 0)) return;
        Add(lwp::kResTypeMenu, id, std::move(data));
    }

    // Reads one BEGIN ... END level and calls itself for each pop-up, appending to the same data.
    // Level 0 is the menu itself, so pop-ups may be nested eight deep. Each level needs at least
    // one item, because the last one has to carry the end mark.
    bool MenuItems(std::vector<unsigned char>& data, int depth)
    {
        if (depth > 8) {
            Fail("menu nested too deeply");
            return false;
        }
        if (!Expect(Tok::Begin, "BEGIN")) return false;
        Advance();
        size_t lastFlags = std::string::npos;
        while (ok_ && cur_.kind != Tok::Close) {
            if (!Expect(Tok::Word, "POPUP or MENUITEM")) return false;
            const std::string word = cur_.text;
            Advance();
            // Remembers where the item's flags begin. It is an index, not a pointer, since the
            // vector may move as it grows. It is local to the level, so the items of a nested
            // pop-up don't disturb it.
            lastFlags = data.size();
            if (word == "POPUP") {
                if (!Expect(Tok::String, "pop-up text")) return false;
                const std::string text = cur_.text;
                Advance();
                // A pop-up is written as flags and text only, without a command id; its own items
                // follow directly.
                Put16(data, lwp::kMenuPopup);
                PutText(data, text);
                if (!MenuItems(data, depth + 1)) return false;
            } else if (word == "MENUITEM") {
                if (IsWord("SEPARATOR")) {
                    Advance();
                    // A separator has zero flags, a zero id and an empty text. Ordinary items must
                    // have an id from 1 up, so the two stay distinct.
                    Put16(data, 0);
                    Put16(data, 0);
                    PutText(data, "");
                    continue;
                }
                if (!Expect(Tok::String, "item text")) return false;
                const std::string text = cur_.text;
                Advance();
                SkipComma();
                long long command = 0;
                if (!Number(1, 0xFFFF, "command id", command)) return false;
                uint16_t flags = 0;
                while (ok_ && cur_.kind == Tok::Comma) {
                    Advance();
                    if (IsWord("GRAYED")) flags |= lwp::kMenuGrayed;
                    else if (IsWord("CHECKED")) flags |= lwp::kMenuChecked;
                    else {
                        Fail("unknown menu option");
                        return false;
                    }
                    Advance();
                }
                Put16(data, flags);
                // The id is read before the options but written after the flags, which is why the
                // item is put together only here.
                Put16(data, static_cast<uint32_t>(command));
                PutText(data, text);
            } else {
                Fail("expected POPUP or MENUITEM");
                return false;
            }
        }
        if (!ok_) return false;
        if (lastFlags == std::string::npos) {
            Fail("empty menu");
            return false;
        }
        // Put16 wrote the low byte first, so this sets the mark in the low half of the last item's
        // flags. For a pop-up that is its own flags word, not one of its children's.
        data[lastFlags] |= lwp::kMenuEnd;
        Advance();
        return true;
    }

    // ACCELERATORS: key, command [, VIRTKEY] [, CONTROL] [, SHIFT] [, ALT];
    // key is "X" (a character, or with VIRTKEY a key's letter or digit) or
    // a virtual-key number or name (VK_F1 ... VK_F12, VK_DELETE, ...).
    void Accelerators(uint32_t id)
    {
        // Names for the Windows virtual-key codes. A name only supplies the code; the virtual-key
        // flag comes from VIRTKEY in the options.
        static const std::map<std::string, uint16_t> kKeys = {
            {"VK_BACK", 0x08}, {"VK_TAB", 0x09},    {"VK_RETURN", 0x0D}, {"VK_ESCAPE", 0x1B}, {"VK_SPACE", 0x20}, {"VK_PRIOR", 0x21},
            {"VK_NEXT", 0x22}, {"VK_END", 0x23},    {"VK_HOME", 0x24},   {"VK_LEFT", 0x25},   {"VK_UP", 0x26},    {"VK_RIGHT", 0x27},
            {"VK_DOWN", 0x28}, {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E}, {"VK_CANCEL", 0x03}, {"VK_F1", 0x70},    {"VK_F2", 0x71},
            {"VK_F3", 0x72},   {"VK_F4", 0x73},     {"VK_F5", 0x74},     {"VK_F6", 0x75},     {"VK_F7", 0x76},    {"VK_F8", 0x77},
            {"VK_F9", 0x78},   {"VK_F10", 0x79},    {"VK_F11", 0x7A},    {"VK_F12", 0x7B}};
        if (!Expect(Tok::Begin, "BEGIN")) return;
        Advance();
        std::vector<unsigned char> data;
        size_t last = std::string::npos;
        while (ok_ && cur_.kind != Tok::Close) {
            uint16_t key = 0;
            bool fromText = false;
            if (cur_.kind == Tok::String) {
                // The size is in bytes, so a character that takes several bytes in UTF-8 is
                // refused as well.
                if (cur_.text.size() != 1) {
                    Fail("an accelerator key is one character");
                    return;
                }
                key = static_cast<unsigned char>(cur_.text[0]);
                fromText = true;
                Advance();
            } else if (cur_.kind == Tok::Word) {
                const auto found = kKeys.find(cur_.text);
                if (found == kKeys.end()) {
                    Fail("unknown key " + cur_.text);
                    return;
                }
                key = found->second;
                Advance();
            } else {
                long long number = 0;
                if (!Number(1, 0xFFFF, "key", number)) return;
                key = static_cast<uint16_t>(number);
            }
            SkipComma();
            long long command = 0;
            if (!Number(1, 0xFFFF, "command id", command)) return;
            uint16_t flags = 0;
            while (ok_ && cur_.kind == Tok::Comma) {
                Advance();
                if (IsWord("VIRTKEY")) flags |= lwp::kAccelVirtKey;
                else if (IsWord("ASCII")) {
                } else if (IsWord("CONTROL")) flags |= lwp::kAccelControl;
                else if (IsWord("SHIFT")) flags |= lwp::kAccelShift;
                else if (IsWord("ALT")) flags |= lwp::kAccelAlt;
                else {
                    Fail("unknown accelerator option");
                    return;
                }
                Advance();
            }
            // Virtual-key codes for letters are those of the capitals, so "c" with VIRTKEY changes
            // from 0x63 to 0x43. It has to wait until here because the options come after the key.
            if (fromText && (flags & lwp::kAccelVirtKey) && key >= 'a' && key <= 'z') key = static_cast<uint16_t>(key - 'a' + 'A');
            last = data.size();
            // Each entry takes eight bytes: flags, key, command and a zero word.
            Put16(data, flags);
            Put16(data, key);
            Put16(data, static_cast<uint32_t>(command));
            Put16(data, 0);
        }
        if (!ok_) return;
        if (last == std::string::npos) {
            Fail("empty accelerator table");
            return;
        }
        // The last entry is marked in its flags, as no count is stored; an empty table would have
        // nowhere to put the mark.
        data[last] |= lwp::kAccelEnd;
        Advance();
        Add(lwp::kResTypeAccelerator, id, std::move(data));
    }

    // BITMAP "file" and CURSOR "file", hotX, hotY: the file's bytes, a path
    // relative to the script's folder.
    void ImageFile(uint32_t type, uint32_t id)
    {
        if (!Expect(Tok::String, "file name")) return;
        std::string path = cur_.text;
        Advance();
        std::vector<unsigned char> data;
        // For a cursor the hot spot goes in front of the image as two 16-bit words. A bitmap holds
        // the image bytes alone.
        if (type == lwp::kResTypeCursor) {
            long long x = 0, y = 0;
            SkipComma();
            if (!Number(0, 255, "hot-spot x", x)) return;
            SkipComma();
            if (!Number(0, 255, "hot-spot y", y)) return;
            Put16(data, static_cast<uint32_t>(x));
            Put16(data, static_cast<uint32_t>(y));
        }
        // With the script "res/app.rc", "a.png" becomes "res/a.png". If the script's name has no
        // slash, the path stays relative to the working directory.
        if (path.empty() || path[0] != '/') {
            const size_t slash = source_.rfind('/');
            if (slash != std::string::npos) path = source_.substr(0, slash + 1) + path;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            Fail("cannot read " + path);
            return;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string content = bytes.str();
        static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        // The size is tested first so that the comparison never reads past a file shorter than the
        // signature. Only these eight bytes are checked, not the image behind them.
        if (content.size() < 8 || !std::equal(kPng, kPng + 8, reinterpret_cast<const unsigned char*>(content.data()))) {
            Fail(path + " is not a PNG image");
            return;
        }
        data.insert(data.end(), content.begin(), content.end());
        Add(type, id, std::move(data));
    }

    // DIALOG x, y, width, height [CAPTION "text"] [STYLE n] BEGIN controls END
    //   LTEXT | RTEXT | CTEXT | PUSHBUTTON | DEFPUSHBUTTON | CHECKBOX |
    //   RADIOBUTTON | GROUPBOX "text", id, x, y, width, height [, style]
    //   EDITTEXT | COMBOBOX | LISTBOX id, x, y, width, height [, style]
    //   CONTROL "text", id, "class", style, x, y, width, height
    void Dialog(uint32_t id)
    {
        static const std::map<std::string, uint16_t> kTextKinds = {{"LTEXT", lwp::kCtlLeftText},
                                                                   {"RTEXT", lwp::kCtlRightText},
                                                                   {"CTEXT", lwp::kCtlCenterText},
                                                                   {"PUSHBUTTON", lwp::kCtlPushButton},
                                                                   {"DEFPUSHBUTTON", lwp::kCtlDefPushButton},
                                                                   {"CHECKBOX", lwp::kCtlCheckBox},
                                                                   {"RADIOBUTTON", lwp::kCtlRadioButton},
                                                                   {"GROUPBOX", lwp::kCtlGroupBox}};
        static const std::map<std::string, uint16_t> kPlainKinds = {
            {"EDITTEXT", lwp::kCtlEdit}, {"COMBOBOX", lwp::kCtlComboBox}, {"LISTBOX", lwp::kCtlListBox}};
        long long box[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            if (i) SkipComma();
            if (!Number(0, 0x7FFF, "dialog position or size", box[i])) return;
        }
        std::string caption;
        long long style = 0;
        // CAPTION and STYLE may come in either order or be left out; one given twice takes the
        // later value. BEGIN is not a Word token, so it ends the loop.
        while (ok_ && cur_.kind == Tok::Word) {
            if (IsWord("CAPTION")) {
                Advance();
                if (!Expect(Tok::String, "caption")) return;
                caption = cur_.text;
                Advance();
            } else if (IsWord("STYLE")) {
                Advance();
                if (!Number(0, 0xFFFFFFFFLL, "style", style)) return;
            } else {
                Fail("expected CAPTION, STYLE or BEGIN");
                return;
            }
        }
        if (!Expect(Tok::Begin, "BEGIN")) return;
        Advance();
        // Collected apart from the dialog's own data, because their number has to be written ahead
        // of them.
        std::vector<unsigned char> controls;
        unsigned count = 0;
        while (ok_ && cur_.kind != Tok::Close) {
            if (!Expect(Tok::Word, "control")) return;
            const std::string word = cur_.text;
            Advance();
            uint16_t kind = 0;
            std::string text, className;
            long long controlId = 0, controlStyle = 0;
            long long rect[4] = {0, 0, 0, 0};
            const auto readRect = [&]() {
                for (int i = 0; i < 4; ++i) {
                    SkipComma();
                    // Controls may have negative positions, unlike the dialog itself; they are
                    // stored as 16-bit two's complement.
                    if (!Number(-0x8000, 0x7FFF, "control position or size", rect[i])) return false;
                }
                return true;
            };
            if (const auto k = kTextKinds.find(word); k != kTextKinds.end()) {
                kind = k->second;
                if (!Expect(Tok::String, "control text")) return;
                text = cur_.text;
                Advance();
                SkipComma();
                // An id of -1 is allowed and is later masked to 0xFFFF.
                if (!Number(-1, 0xFFFF, "control id", controlId)) return;
                if (!readRect()) return;
            } else if (const auto p = kPlainKinds.find(word); p != kPlainKinds.end()) {
                kind = p->second;
                if (!Number(-1, 0xFFFF, "control id", controlId)) return;
                if (!readRect()) return;
            } else if (word == "CONTROL") {
                kind = lwp::kCtlCustom;
                if (!Expect(Tok::String, "control text")) return;
                text = cur_.text;
                Advance();
                SkipComma();
                if (!Number(-1, 0xFFFF, "control id", controlId)) return;
                SkipComma();
                if (!Expect(Tok::String, "control class")) return;
                className = cur_.text;
                Advance();
                SkipComma();
                if (!Number(0, 0xFFFFFFFFLL, "style", controlStyle)) return;
                if (!readRect()) return;
            } else {
                Fail("unknown control " + word);
                return;
            }
            // CONTROL has already given its style ahead of the rectangle, so only the other kinds
            // may add one at the end.
            if (kind != lwp::kCtlCustom && cur_.kind == Tok::Comma) {
                Advance();
                if (!Number(0, 0xFFFFFFFFLL, "style", controlStyle)) return;
            }
            Put16(controls, kind);
            Put16(controls, static_cast<uint32_t>(controlId) & 0xFFFF);
            for (long long v : rect) Put16(controls, static_cast<uint32_t>(v) & 0xFFFF);
            Put32(controls, static_cast<uint32_t>(controlStyle));
            PutText(controls, text);
            // Kinds without a text or a class still get the closing zero, so that the fields come
            // in the same order in each control.
            PutText(controls, className);
            ++count;
        }
        if (!ok_) return;
        Advance();
        std::vector<unsigned char> data;
        Put16(data, 1);
        for (long long v : box) Put16(data, static_cast<uint32_t>(v));
        Put32(data, static_cast<uint32_t>(style));
        PutText(data, caption);
        Put16(data, count);
        data.insert(data.end(), controls.begin(), controls.end());
        Add(lwp::kResTypeDialog, id, std::move(data));
    }

    Lexer lexer_;
    std::string source_;
    std::vector<lwp::BundleItem>& items_;
    Token cur_;
    bool ok_ = true;
    std::string error_;
};

}  // namespace

// Folds the name into 16 bits, two bytes at a time. For "ABC" the pair gives 65 * 128 + 66 = 8386,
// and the odd last byte 67 << 2 = 268; combined by exclusive or they make 8654. The bytes are
// taken as unsigned so that the result does not depend on the platform's char. An empty name gives
// 0. A change here moves names to other slots, so code that looks them up must hash the same way.
uint16_t IdTableNameHash(const std::string& name)
{
    const size_t n = name.size();
    const auto b = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(name[i])); };
    unsigned h = 0;
    for (size_t k = 0; k + 1 < n; k += 2) h ^= ((b(k) * 128 + b(k + 1)) >> (k % 4)) & 0xFFFF;
    if (n % 2 == 1) h ^= (b(n - 1) << ((n - 1) % 4)) & 0xFFFF;
    return static_cast<uint16_t>(h);
}

// Checks the entries, places each in both hash arrays, and writes header, arrays and records in
// that order. A slot count of zero lets ChooseSlots decide. The output table is touched only once
// everything has succeeded; on failure error says why.
bool BuildIdTable(const std::vector<IdTableEntry>& entries, unsigned idSlots, unsigned nameSlots, std::vector<unsigned char>& table,
                  std::string& error)
{
    std::set<uint16_t> ids;
    std::set<std::string> names;
    for (const IdTableEntry& e : entries) {
        if (e.id == kEmptySlot) {
            error = "the id 65535 marks empty slots";
            return false;
        }
        if (e.name.empty()) {
            error = "empty name for id " + std::to_string(e.id);
            return false;
        }
        if (e.name.size() > kMaxNameLength) {
            error = "name longer than 127 bytes: " + e.name.substr(0, 20) + "...";
            return false;
        }
        // Names end with a zero byte in the records, so one inside a name would cut it short.
        if (e.name.find('\0') != std::string::npos) {
            error = "name with a zero byte for id " + std::to_string(e.id);
            return false;
        }
        if (!ids.insert(e.id).second) {
            error = "id " + std::to_string(e.id) + " repeated";
            return false;
        }
        if (!names.insert(e.name).second) {
            error = "name \"" + e.name + "\" repeated";
            return false;
        }
    }
    const unsigned I = idSlots ? idSlots : ChooseSlots(entries.size());
    const unsigned N = nameSlots ? nameSlots : ChooseSlots(entries.size());
    // The counts are written as 16-bit words in the header. Counts from a script already fit, but
    // those chosen for very many entries might not.
    if (I > 0xFFFF || N > 0xFFFF) {
        error = "too many slots";
        return false;
    }
    if (entries.size() > I || entries.size() > N) {
        error = "more entries than slots";
        return false;
    }

    // Each slot takes four bytes, an id and an offset. One entry with chosen counts gives 3 slots
    // in each array, so its record starts at 6 + 12 + 12 = 30.
    const size_t recordsStart = kHeaderSize + 4 * static_cast<size_t>(I) + 4 * static_cast<size_t>(N);
    std::vector<std::pair<uint16_t, uint16_t>> idArray(I, {kEmptySlot, 0});
    std::vector<std::pair<uint16_t, uint16_t>> nameArray(N, {kEmptySlot, 0});
    std::vector<unsigned char> records;
    for (const IdTableEntry& e : entries) {
        const size_t offset = recordsStart + records.size();
        // Offsets count from the start of the table and are stored in 16 bits. The limit applies
        // to where a record starts, not where it ends.
        if (offset > 0xFFFF) {
            error = "records beyond the first 64 KB";
            return false;
        }
        const uint16_t off16 = static_cast<uint16_t>(offset);
        if (!Place(idArray, e.id % I, e.id, off16)) {
            error = "id " + std::to_string(e.id) + " finds no free slot (probing visits too few slots)";
            return false;
        }
        // The name array also holds the id and the offset; the name itself is found only in the
        // record. On a collision the entry that comes first in the script keeps the home slot.
        if (!Place(nameArray, IdTableNameHash(e.name) % N, e.id, off16)) {
            error = "name \"" + e.name + "\" finds no free slot (probing visits too few slots)";
            return false;
        }
        // A record is the value byte, the name and a zero. The name "ab" takes four bytes, so
        // after a record at 30 the next one starts at 34.
        records.push_back(e.value);
        records.insert(records.end(), e.name.begin(), e.name.end());
        records.push_back(0);
    }

    // Makes room for header and arrays up front, because PutBig16 overwrites and does not append.
    table.assign(recordsStart, 0);
    PutBig16(table, 0, static_cast<uint16_t>(I));
    PutBig16(table, 2, static_cast<uint16_t>(N));
    PutBig16(table, 4, 0);
    size_t at = kHeaderSize;
    // Ids first, then names. Unused slots are written too, as 0xFFFF and 0, so the arrays fill
    // exactly the space up to recordsStart.
    for (const auto* array : {&idArray, &nameArray}) {
        for (const auto& slot : *array) {
            PutBig16(table, at, slot.first);
            PutBig16(table, at + 2, slot.second);
            at += 4;
        }
    }
    table.insert(table.end(), records.begin(), records.end());
    return true;
}

// Appends the script's resources to items. On failure it returns false with the message in error,
// and items may already hold what was read before it. The source name serves both for the messages
// and as the base folder for image files.
bool CompileScript(const std::string& text, const std::string& sourceName, std::vector<lwp::BundleItem>& items, std::string& error)
{
    Parser parser(text, sourceName, items);
    return parser.Run(error);
}

}  // namespace rescomp
