/*
 * Reads property lists, which are keys with values, separators and nested braces, and writes
 * single entries back. Text is scanned into one token at a time. Parsing walks lists and items,
 * finds each key through a hash index over the keyword table, converts the value token to the kind
 * the table gives and hands it to the consumer; a search for one id scans forward over the same
 * tokens instead. The token buffer is shared by all these steps and overwritten by the next scan,
 * so a key is looked up before the scan goes on, and a value that does not own its text is good
 * only until then.
 */
#include "PropList.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AsciiText.h"
#include "ByteBuffer.h"
#include "TextConvert.h"

namespace {

constexpr int S = T_STRING, L = T_LITERAL, D = T_DIMENSION, N = T_NUMBER, B = T_BOOLEAN;
// Lists nested deeper than this are not entered (their braces are passed
// over as stray tokens) so that a text of braces cannot exhaust the stack.
constexpr int kMaxListDepth = 64;

using asciitext::IsDigit;
using asciitext::IsLetter;
using asciitext::IsWhiteSpace;
// Gives -1 for a character that is no hex digit, which ends the digit loop of the \x escape.
int HexValue(unsigned char c)
{
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Folds ASCII letters only and stops at a zero that both texts share. The count decides between
// prefix and whole word: "TEXUX" with 5 matches a prefix, while "TRUE" with 5 also compares the
// terminating zero and so needs the whole word.
bool EqualNoCase(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
        if (!x) return true;
    }
    return true;
}

}  // namespace

// Each row holds name, id and kind. Lookups return the row position, which is not the id: "width"
// stands in row 2 with id 1. Row 0 is the answer for an unknown key, recognised by its kind 0, so
// it must stay first; the null name ends the walks over the table.
const PropKeyword PropKeywords[] = {
    {"dummy", 0, 0},
    {"type", 4, S},
    {"width", 1, D},
    {"height", 2, D},
    {"depth", 3, D},
    {"function", 5, S},
    {"radius", 6, S},
    {"language", 7, S},
    {"animated", 8, B},
    {"phi", 9, N},
    {"theta", 10, N},
    {"cameraDistance", 11, S},
    {"cameraOrientation", 12, S},
    {"cameraOrientationFixed", 13, B},
    {"focalPoint", 14, S},
    {"viewingAngle", 15, S},
    {"orthogonalProjection", 16, B},
    {"xmin", 17, S},
    {"xmax", 18, S},
    {"ymin", 19, S},
    {"ymax", 20, S},
    {"zmin", 21, S},
    {"zmax", 22, S},
    {"animationParamMin", 23, S},
    {"animationParamMax", 24, S},
    {"xviewmin", 25, S},
    {"xviewmax", 26, S},
    {"yviewmin", 27, S},
    {"yviewmax", 28, S},
    {"zviewmin", 29, S},
    {"zviewmax", 30, S},
    {"xrange", 31, S},
    {"yrange", 32, S},
    {"zrange", 33, S},
    {"animationParamRange", 34, S},
    {"var1range", 35, S},
    {"var2range", 36, S},
    {"var3range", 37, S},
    {"viewset", 38, S},
    {"rangeset", 39, S},
    {"recompute", 40, B},
    {"mustRecompute", 41, B},
    {"xis", 42, S},
    {"yis", 43, S},
    {"zis", 44, S},
    {"animationParam", 45, S},
    {"var1name", 46, S},
    {"var2name", 47, S},
    {"var3name", 48, S},
    {"animationParamList", 49, S},
    {"plottype", 50, N},
    {"plotticks", 51, N},
    {"plottickdisable", 52, B},
    {"labeloverrides", 56, N},
    {"num-x-gridlines", 61, N},
    {"num-y-gridlines", 62, N},
    {"num-z-gridlines", 63, N},
    {"num-x-ticks", 53, N},
    {"num-y-ticks", 54, N},
    {"num-z-ticks", 55, N},
    {"x-label", 57, S},
    {"y-label", 58, S},
    {"z-label", 59, S},
    {"numpoints", 60, N},
    {"numpts-xgridline", 64, N},
    {"numpts-ygridline", 65, N},
    {"boxtype", 66, N},
    {"approxIntBoxType", 67, S},
    {"numboxes", 68, N},
    {"approxIntShowInfo", 69, S},
    {"plotstyle", 70, S},
    {"surfaceStyle", 71, S},
    {"surfaceMesh", 72, S},
    {"lighting", 73, N},
    {"lightingScheme", 74, S},
    {"backgroundColor", 75, S},
    {"axesstyle", 76, S},
    {"axesstyle2d", 77, S},
    {"axesstyle3d", 78, S},
    {"axestips", 79, B},
    {"gridLines", 80, B},
    {"plotshading", 81, S},
    {"linecolor", 82, S},
    {"curveStyle", 83, S},
    {"curveColor", 84, S},
    {"surfaceColor", 85, S},
    {"fillColor", 86, S},
    {"fillColor2", 87, S},
    {"fillStyle", 88, S},
    {"fillStyle2", 89, S},
    {"curveColor2", 90, S},
    {"linestyle", 91, N},
    {"lineAttributes", 92, S},
    {"linethickness", 93, N},
    {"pointstyle", 94, S},
    {"pointplot", 95, B},
    {"constrained", 96, B},
    {"display", 97, S},
    {"fit-to-frame", 98, B},
    {"maintain-aspect-ratio", 99, B},
    {"plot-snapshots", 100, B},
    {"plot_snapshots", 101, B},
    {"snapshot-resolution", 102, N},
    {"valid-file", 103, S},
    {"valid_file", 104, S},
    {"cropleft", 105, S},
    {"croptop", 106, S},
    {"cropright", 107, S},
    {"cropbottom", 108, S},
    {"rectleft", 109, S},
    {"recttop", 110, S},
    {"rectright", 111, S},
    {"rectbottom", 112, S},
    {"filename", 113, L},
    {"file-properties", 115, S},
    {"tempfilename", 114, L},
    {"tempfile-properties", 116, S},
    {"original-width", 117, D},
    {"original-height", 118, D},
    {"file-alias", 119, S},
    {"file_alias", 120, S},
    {"temp-alias", 121, S},
    {"temp_alias", 122, S},
    {"discont", 123, B},
    {"coordinateSystem", 124, S},
    {"lastEngine", 125, S},
    {"currentAnimationTime", 126, S},
    {"animationStartTime", 127, S},
    {"animationEndTime", 128, S},
    {"animationFramesPerSecond", 129, S},
    {"animationVisibleBeforeStart", 130, B},
    {"animationVisibleAfterEnd", 131, B},
    {"plotText", 132, S},
    {"plotTextFont", 133, S},
    {"plotTextAlign", 134, S},
    {"plotTextPosition", 135, S},
    {"plotTextOrientation", 136, S},
    {"axesFont", 137, S},
    {"VCamFile", 138, L},
    {"VCamAlias", 139, S},
    {nullptr, 0, 0},
};
// The table has one row more than the count, so a row added without raising the count stops the
// build.
static_assert(sizeof(PropKeywords) / sizeof(PropKeywords[0]) == kPropKeywordCount + 1);

// ---- PropListValue ----------------------------------------------------------------

PropListValue::PropListValue(std::int32_t id_, std::uint16_t type_, std::uint16_t length_, std::uint32_t tag_, std::uint32_t context_,
                             bool ownsText_)
    : id(id_), type(type_), length(length_), tag(tag_), context(context_), ownsText(ownsText_)
{}

PropListValue::PropListValue(const PropListValue& other)
    : id(other.id), type(other.type), length(other.length), tag(other.tag), context(other.context), ownsText(other.ownsText)
{
    // The payload is not copied member by member: owned text lives in this object's own buffer,
    // and a copied pointer would still point into the other one's.
    CopyValue(other);
}

// Lets the copy choose its own ownership: an owning copy of a borrowed value outlives the token
// buffer the text came from.
PropListValue::PropListValue(const PropListValue& other, bool owns)
    : id(other.id), type(other.type), length(other.length), tag(other.tag), context(other.context), ownsText(owns)
{
    CopyValue(other);
}

PropListValue& PropListValue::operator=(const PropListValue& other)
{
    // Releasing first would destroy the source if a value were assigned to itself.
    if (this == &other) return *this;
    Release();
    id = other.id;
    type = other.type;
    length = other.length;
    tag = other.tag;
    context = other.context;
    ownsText = other.ownsText;
    // Comes after the other members because SetText goes by the type, length and ownership set
    // above.
    CopyValue(other);
    return *this;
}

void PropListValue::CopyValue(const PropListValue& source)
{
    switch (type) {
    case T_STRING:
    case T_LITERAL: SetText(source.text_); break;
    case T_DIMENSION: SetDimension(source.dimension_.get()); break;
    default: number_ = source.number_; break;
    }
}

void PropListValue::SetText(const char* text)
{
    if (type != T_STRING && type != T_LITERAL) return;
    if (ownsText) {
        // length counts the terminating zero of the token's text.
        const std::size_t n = length ? length - 1u : 0u;
        // The buffer is filled with zeros first, so a text shorter than the length says, or a null
        // one, leaves zeros behind it. A length of 5 gives 4 characters, and a longer text is cut
        // there.
        owned_.assign(n, '\0');
        if (text) {
            const std::size_t have = strnlen(text, n);
            std::memcpy(owned_.data(), text, have);
        }
        text_ = owned_.c_str();
    } else {
        // Only the pointer is kept, so the caller's text must outlive this value.
        text_ = text;
    }
}

void PropListValue::SetDimension(const TextString* dimension)
{
    dimension_ = std::make_unique<TextString>(dimension ? *dimension : TextString());
}

void PropListValue::Release()
{
    // The type, length and ownership stay as they are; Convert counts on the ownership its caller
    // has set surviving this.
    owned_.clear();
    text_ = nullptr;
    dimension_.reset();
    number_ = 0;
}

// ---- PropListParser -----------------------------------------------------------------

PropListParser::PropListParser(const char* text, int length, std::uint32_t tag, std::uint32_t context, void* consumerContext,
                               PropListConsumer consumer, unsigned codePage)
    : context_(context), tag_(tag), consumerContext_(consumerContext), consumer_(consumer), codePage_(codePage)
{
    // The parser works on its own copy. A null text or a length of zero or less gives an empty
    // list.
    if (text && length > 0) text_.assign(text, static_cast<std::size_t>(length));
    // A zero inside the text ends it, as it ends every scan.
    const std::size_t zero = text_.find('\0');
    if (zero != std::string::npos) text_.resize(zero);
    token_.reserve(32);
}

bool PropListParser::IsLeadOfCodePage(unsigned char c) const { return IsLeadByte(c, codePage_); }

namespace {

// The keys folded to upper case (as the comparison folds them) in an open
// hash table of their table positions: a key is found with one hash and
// usually one comparison instead of a walk over the whole table, which a
// plot block with many items asks for hundreds of times.
constexpr std::size_t kKeywordSlots = 512;  // a power of two, over three times the keys

// The length and six letters spread over the key: no byte-by-byte
// chain of multiplications, and the probe's comparison settles the rest.
std::uint32_t FoldedHash(const char* folded, std::size_t n)
{
    // Without this, n - 1 below would wrap around and read far outside the name.
    if (n == 0) return 0;
    const auto at = [folded](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(folded[i])); };
    std::uint32_t h = static_cast<std::uint32_t>(n) * 0x9E3779B1u;
    h ^= at(0) * 0x85EBCA77u;
    h ^= at(n / 2) * 0xC2B2AE3Du;
    h ^= at(n - 1) * 0x27D4EB2Fu;
    h ^= at(n * 3 / 4) * 0x165667B1u;
    h ^= at(n / 4) * 0x2545F491u;
    h ^= at(n > 1 ? n - 2 : 0) * 0x9E3779B9u;
    // The slot is taken from the low bits, so after the multiplication the high half is folded
    // into them.
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 16);
}

// One slot of the index: the folded name in place (no pointer to follow,
// so a probe touches one cache line) and its table position (0: empty).
struct KeywordSlot {
    std::uint16_t position = 0;
    std::uint8_t length = 0;
    // A name that fills all 29 bytes has no terminating zero, so the length goes with every
    // comparison.
    char name[29] = {};
};
constexpr std::size_t kMaxKeywordLength = sizeof KeywordSlot::name;

struct KeywordIndex {
    std::array<KeywordSlot, kKeywordSlots> slots{};
};

const KeywordIndex& Keywords()
{
    // Built on the first call and then shared by all lookups; the language makes this
    // initialisation run once even with several threads.
    static const KeywordIndex index = [] {
        KeywordIndex built;
        // Starts at row 1, so the text "dummy" is looked up like any unknown key and gives 0.
        for (int i = 1; PropKeywords[i].name; ++i) {
            std::string folded(PropKeywords[i].name);
            for (char& c : folded)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            if (folded.size() > kMaxKeywordLength) continue;  // no key is this long
            // Masking stands for the remainder because the slot count is a power of two. A taken
            // slot sends the search to the next one, wrapping at the end; a lookup must take the
            // same steps with the same hash.
            std::size_t slot = FoldedHash(folded.data(), folded.size()) & (kKeywordSlots - 1);
            auto same = [&](const KeywordSlot& k) {
                return k.length == folded.size() && std::memcmp(k.name, folded.data(), folded.size()) == 0;
            };
            while (built.slots[slot].position && !same(built.slots[slot])) slot = (slot + 1) & (kKeywordSlots - 1);
            // Equal names keep the first position.
            if (built.slots[slot].position) continue;
            built.slots[slot].position = static_cast<std::uint16_t>(i);
            built.slots[slot].length = static_cast<std::uint8_t>(folded.size());
            std::memcpy(built.slots[slot].name, folded.data(), folded.size());
        }
        return built;
    }();
    return index;
}

}  // namespace

int PropListParser::LookupKeyword(const char* name) { return name ? LookupKeyword(name, std::strlen(name)) : 0; }

int PropListParser::LookupKeyword(const char* name, std::size_t n)
{
    // This test also keeps the copy below inside the 32-byte buffer.
    if (n > kMaxKeywordLength) return 0;  // longer than any key
    // Folded eight bytes at a time: a byte from 'a' to 'z' loses 0x20.
    // (A zero inside the name folds to itself and matches no key.)
    char folded[32] = {};
    std::memcpy(folded, name, n);
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = kOnes * 0x80;
    for (std::size_t i = 0; i < sizeof folded; i += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, folded + i, 8);
        // With the top bit of each byte cleared, the additions below cannot carry into the next
        // byte: the largest sum is 0x7F + 0x1F = 0x9E.
        const std::uint64_t low7 = w & ~kHigh;
        // The top bit of each byte now tells whether it is at least 'a', and in the next sum
        // whether it is beyond 'z'. For 'a', 0x61 + 0x1F = 0x80 sets the first and 0x61 + 0x05 =
        // 0x66 leaves the second clear; '{' sets both and is not folded.
        const std::uint64_t atLeastA = low7 + kOnes * (0x80 - 'a');
        const std::uint64_t aboveZ = low7 + kOnes * (0x80 - 'z' - 1);
        const std::uint64_t lower = atLeastA & ~aboveZ & ~w & kHigh;
        // The mark 0x80 shifted by two is 0x20, the distance from lower to upper case: 0x61
        // becomes 0x41. Bytes of 0x80 and above carry no mark, thanks to ~w.
        w -= lower >> 2;
        std::memcpy(folded + i, &w, 8);
    }
    const KeywordIndex& index = Keywords();
    // An empty slot ends the search, for a stored key would have been put there at the latest.
    for (std::size_t slot = FoldedHash(folded, n) & (kKeywordSlots - 1); index.slots[slot].position;
         slot = (slot + 1) & (kKeywordSlots - 1)) {
        const KeywordSlot& candidate = index.slots[slot];
        if (candidate.length == n && std::memcmp(candidate.name, folded, n) == 0) return candidate.position;
    }
    return 0;
}

// Goes back to the start of the text. A token already peeked is forgotten too, or it would be
// delivered once more. FindKey only moves forward, so this is how a key before the current
// position is reached again.
void PropListParser::Reset()
{
    position_ = 0;
    tokenStart_ = 0;
    peeked_ = false;
    token_.clear();
    tokenKind_ = T_EOP;
    itemOffset_ = 0;
}

// A '%' hides the rest of its line, and the loop goes on since more blanks or another such line
// may follow. It runs only between tokens, so a '%' inside quotes is ordinary text.
void PropListParser::SkipBlanks()
{
    const char* t = text_.c_str();
    for (;;) {
        const unsigned char c = static_cast<unsigned char>(t[position_]);
        if (IsWhiteSpace(c)) {
            ++position_;
        } else if (c == '%') {
            while (t[position_] && t[position_] != '\n') ++position_;
            if (t[position_] == '\n') ++position_;
        } else {
            return;
        }
    }
}

// Starts on the opening quote and stops behind the closing one, or at the end of the text if that
// is missing. It appends to the token without clearing it, which lets Scan join neighbouring
// quoted pieces.
void PropListParser::ReadQuoted(char quote)
{
    const char* t = text_.c_str();
    ++position_;  // the opening quote
    for (;;) {
        const unsigned char c = static_cast<unsigned char>(t[position_]);
        if (!c) return;
        if (c == static_cast<unsigned char>(quote)) {
            ++position_;
            return;
        }
        // The second byte of a two-byte character can have the value of a backslash, as 0x5C does
        // in code page 932, so the pair is copied before any test for escapes.
        if (IsLead(c)) {
            Add(static_cast<char>(c));
            ++position_;
            if (t[position_]) Add(t[position_++]);
            continue;
        }
        if (c != '\\') {
            // A run of plain characters in one append.
            const int start = position_;
            // The byte in hand has passed the tests above, so the run covers at least one byte and
            // the outer loop always moves on.
            for (unsigned char r = c; r && r != static_cast<unsigned char>(quote) && r != '\\' && !IsLead(r);
                 r = static_cast<unsigned char>(t[++position_])) {}
            token_.append(t + start, static_cast<std::size_t>(position_ - start));
            continue;
        }
        const unsigned char e = static_cast<unsigned char>(t[position_ + 1]);
        if (!e) {  // a backslash as the last byte ends the token
            ++position_;
            return;
        }
        if (quote == '\'') {
            position_ += 2;
            Add(static_cast<char>(e));  // \' gives the quote, any other pair the character
            continue;
        }
        // Steps over the pair before the switch, because the hex and octal escapes read their
        // further digits from the new position.
        position_ += 2;
        switch (e) {
        case '"':
        case '\'':
        case '\\': Add(static_cast<char>(e)); break;
        case 'a': Add('\a'); break;
        case 'b': Add('\b'); break;
        case 'f': Add('\f'); break;
        case 'n': Add('\n'); break;
        case 'r': Add('\r'); break;
        case 't': Add('\t'); break;
        case 'v': Add('\v'); break;
        case 'x': {
            unsigned value = 0;
            bool any = false;
            // Takes as many hex digits as follow and keeps the low byte: \x41 gives 'A' and \x1234
            // gives 0x34. Without a digit nothing is added.
            for (int h; (h = HexValue(static_cast<unsigned char>(t[position_]))) >= 0; ++position_) {
                value = (value << 4) | static_cast<unsigned>(h);
                any = true;
            }
            if (any) Add(static_cast<char>(value & 0xFF));
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                unsigned value = e - '0';
                // At most three octal digits, the first being the one already read: \101 gives 65,
                // the letter 'A'.
                for (int n = 1; n < 3 && t[position_] >= '0' && t[position_] <= '7'; ++n, ++position_)
                    value = value * 8 + static_cast<unsigned>(t[position_] - '0');
                Add(static_cast<char>(value & 0xFF));
            }
            // any other character: the pair gives nothing
            break;
        }
    }
}

void PropListParser::ReadTexux()
{
    const char* t = text_.c_str();
    ++position_;  // the backslash
    // The comparison stops at the text's terminating zero.
    if (!EqualNoCase(t + position_, "TEXUX", 5)) return;
    position_ += 5;
    if (t[position_] != '{') return;
    ++position_;
    int depth = 1;
    for (;;) {
        const unsigned char c = static_cast<unsigned char>(t[position_]);
        if (!c) return;
        if (c == '}') {
            ++position_;
            // The outermost closing brace returns before it is added, so the token holds the
            // content alone: {a{b}c} gives a{b}c.
            if (--depth == 0) return;
            Add('}');
            continue;
        }
        if (c == '{') {
            ++depth;
            Add('{');
            ++position_;
            continue;
        }
        if (IsLead(c)) {
            Add(static_cast<char>(c));
            ++position_;
            if (t[position_]) Add(t[position_++]);
            continue;
        }
        if (c == '\\') {
            // The match on four letters comes first, since it proves that the byte five places on
            // still lies within the text or is its terminating zero.
            if (EqualNoCase(t + position_ + 1, "verb", 4) && t[position_ + 5]) {
                // \verb and its delimited text: braces inside do not count.
                token_.append(t + position_, 5);
                position_ += 5;
                const char delimiter = t[position_];
                Add(t[position_++]);
                while (t[position_] && t[position_] != delimiter) Add(t[position_++]);
                if (t[position_]) Add(t[position_++]);
                continue;
            }
            // The character after a backslash is copied along with it, so \{ and \} do not change
            // the depth.
            Add('\\');
            ++position_;
            if (t[position_]) Add(t[position_++]);
            continue;
        }
        const int start = position_;
        for (unsigned char r = c; r && r != '{' && r != '}' && r != '\\' && !IsLead(r); r = static_cast<unsigned char>(t[++position_])) {}
        token_.append(t + start, static_cast<std::size_t>(position_ - start));
    }
}

int PropListParser::Scan()
{
    SkipBlanks();
    token_.clear();
    // Set after the blanks, so it marks the token's first character.
    tokenStart_ = position_;
    const char* t = text_.c_str();
    const unsigned char c = static_cast<unsigned char>(t[position_]);
    if (!c) return T_EOP;
    if (c == '_' || IsLetter(c)) {
        const int start = position_;
        // Hyphens and points belong to a name, which makes "num-x-gridlines" a single token.
        while (IsLetter(static_cast<unsigned char>(t[position_])) || IsDigit(static_cast<unsigned char>(t[position_])) ||
               t[position_] == '-' || t[position_] == '.' || t[position_] == '_')
            ++position_;
        token_.append(t + start, static_cast<std::size_t>(position_ - start));
        const std::size_t length = token_.size();
        // The count includes the terminating zero, though the length test has already fixed the
        // size. Either word in any case is a truth value and is not reported as a name.
        if ((length == 4 && EqualNoCase(token_.c_str(), "TRUE", 5)) || (length == 5 && EqualNoCase(token_.c_str(), "FALSE", 6)))
            return T_BOOLEAN;
        return T_NAME;
    }
    if (c == '\\') {
        const int before = position_;
        ReadTexux();
        // The backslash and the five letters take six bytes, so a group was read only if the
        // position went beyond them and a brace stands there. A group without its closing brace
        // still counts as a string.
        if (position_ > before + 6 && t[before + 6] == '{') return T_STRING;
        return T_UNKNOWN;
    }
    if (c == '+' || c == '-' || IsDigit(c)) {
        const int start = position_;
        if (c == '+' || c == '-') ++position_;
        while (IsDigit(static_cast<unsigned char>(t[position_]))) ++position_;
        if (t[position_] == '.') {
            ++position_;
            while (IsDigit(static_cast<unsigned char>(t[position_]))) ++position_;
        }
        bool dimension = false;
        // A letter right after the number makes it a dimension, and two bytes are taken for the
        // unit: "2.5cm" is one token, while "2.5 cm" is a number and a name.
        if (IsLetter(static_cast<unsigned char>(t[position_]))) {
            dimension = true;
            for (int n = 0; n < 2 && t[position_]; ++n) ++position_;
        }
        token_.append(t + start, static_cast<std::size_t>(position_ - start));
        return dimension ? T_DIMENSION : T_NUMBER;
    }
    if (c == '"' || c == '\'') {
        // Pieces with the same quote and only blanks or comments between them form one token: "ab"
        // "cd" reads as abcd.
        for (;;) {
            ReadQuoted(static_cast<char>(c));
            SkipBlanks();
            if (static_cast<unsigned char>(t[position_]) != c) break;
        }
        return c == '"' ? T_STRING : T_LITERAL;
    }
    // Any other character is consumed as a token of its own, known or not, so the scan cannot
    // stand still.
    ++position_;
    Add(static_cast<char>(c));
    switch (c) {
    case '{': return T_LBRACE;
    case '}': return T_RBRACE;
    case ';':
    case ',': return T_SEMICOLON;
    case '=':
    case ':': return T_ASSIGN;
    default: return T_UNKNOWN;
    }
}

int PropListParser::Parse()
{
    // Starts wherever the scan stands, without a rewind; the result is 0 whatever the text holds.
    ParseList();
    return 0;
}

void PropListParser::ParseList()
{
    if (Peek() == T_RBRACE) return;
    bool opened = false;
    while (Peek() != T_EOP) {
        if (Peek() == T_LBRACE) {
            Take();
            opened = true;
        }
        ParseItem();
        // One token is taken after each item, whatever it is, so every pass moves forward and the
        // loop ends. In "{width 2in;depth 1in;}" these are the two semicolons; the closing brace
        // then ends the loop and is taken below.
        if (Peek() != T_EOP) Take();
        if (Peek() == T_RBRACE) break;
    }
    if (opened) Take();
}

void PropListParser::ParseItem()
{
    itemOffset_ = tokenStart_;
    switch (Peek()) {
    // A separator standing as an item is left to the list, which takes
    // one token after every item: taking it here as well would cost the
    // key after a dropped value.
    case T_EOP:
    case T_SEMICOLON: break;
    case T_LBRACE:
        if (depth_ < kMaxListDepth) {
            ++depth_;
            // The opening brace has only been peeked at, so the nested list takes it itself.
            ParseList();
            --depth_;
        }
        break;
    case T_NAME: ParseProperty(); break;
    default: break;
    }
}

void PropListParser::Convert(const PropKeyword& key, PropListValue& out) const
{
    // Measured up to the first zero, so a zero byte produced by an escape ends the value here. The
    // length counts the terminating zero and is capped at 16 bits, where an owned text is cut
    // accordingly.
    const std::size_t size = std::strlen(token_.c_str()) + 1;
    // Filled in place: the parser converts every key of a list, and a
    // temporary record assigned over it cost a copy each time.
    out.Release();
    out.id = key.id;
    out.type = static_cast<std::uint16_t>(key.kind);
    out.length = static_cast<std::uint16_t>(size > 0xFFFF ? 0xFFFF : size);
    out.tag = tag_;
    out.context = context_;
    switch (key.kind) {
    case T_STRING:
    // A value that does not own its text points into the token buffer from here on.
    case T_LITERAL: out.SetText(token_.c_str()); break;
    case T_DIMENSION: {
        const TextString dimension(token_.c_str());
        out.SetDimension(&dimension);
        break;
    }
    case T_NUMBER: {
        // The decimal integer the text begins with; no overflow past 32 bits.
        const char* p = token_.c_str();
        bool negative = false;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        long long value = 0;
        while (IsDigit(static_cast<unsigned char>(*p))) {
            // The cap is applied at every digit, so the 64-bit product cannot overflow however
            // long the number is. Digits stop at a point: "12.7" gives 12. A huge negative number
            // ends at -2147483647.
            value = value * 10 + (*p++ - '0');
            if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
        }
        out.SetNumber(static_cast<std::int32_t>(negative ? -value : value));
        break;
    }
    // Only TRUE, in any case, counts as true; whatever else the token holds gives false.
    case T_BOOLEAN: out.SetBoolean(EqualNoCase(token_.c_str(), "TRUE", 5)); break;
    default: break;
    }
}

void PropListParser::ParseProperty()
{
    Take();
    // Looked up before the next Peek, whose scan overwrites the token that holds the name. The
    // reference is into the static table and stays good.
    const PropKeyword& key = PropKeywords[LookupKeyword(token_.data(), token_.size())];
    const int next = Peek();
    // The mark between key and value is optional: "width=2in" and "width 2in" read alike. A value
    // or a name standing here is left in place.
    if (!(next >= T_STRING && next <= T_BOOLEAN) && next != T_NAME) Take();
    // A value of the wrong kind is left for ParseList, which takes it as the item's closing token.
    // In "width 12;" the 12 is no dimension; it goes that way, and the semicolon then passes as an
    // empty item.
    if (key.kind != 0 && Peek() != key.kind) return;
    Take();
    // The value of an unknown key has been taken by now, whatever its kind, so the list goes on
    // behind it.
    if (key.kind == 0) return;
    PropListValue value;
    // Saves a copy for each key; a consumer that keeps the text after its call needs an owning
    // copy.
    value.ownsText = false;
    Convert(key, value);
    if (consumer_) consumer_(consumerContext_, value);
}

bool PropListParser::FindKey(std::int32_t id, PropListValue& out, bool ownsText)
{
    // Goes on from the current position and pays no heed to braces, so keys inside nested lists
    // are found too.
    while (Peek() != T_EOP) {
        if (Take() != T_NAME) continue;
        const PropKeyword& key = PropKeywords[LookupKeyword(token_.data(), token_.size())];
        // The token right behind the name is converted as the value, in the name and value order
        // that WritePropListEntry uses. Its kind is not compared with the key's.
        Take();
        if (key.id != id) continue;
        if (key.kind == 0) return false;
        PropListValue value;
        // Without ownership the text handed out points into the token buffer and lasts only until
        // the next scan.
        value.ownsText = ownsText;
        Convert(key, value);
        out = value;
        return true;
    }
    return false;
}

// ---- Writing ---------------------------------------------------------------------

void WritePropListEntry(ByteBuffer& out, const PropListValue& value)
{
    const PropKeyword* key = nullptr;
    // The hash index goes by name, so an id needs this walk. An id with no row writes nothing.
    for (int i = 0; PropKeywords[i].name; ++i)
        if (PropKeywords[i].id == value.id) {
            key = &PropKeywords[i];
            break;
        }
    if (!key) return;
    out.AppendText(key->name);
    out.AppendText(" ");
    // The value's own type sets the form, not the kind in the table: "width 2in;" for a dimension,
    // "animated TRUE;" for a boolean. A null text gives an empty pair of quotes.
    switch (value.type) {
    case T_STRING:
        out.AppendText("\"");
        out.AppendText(value.Text() ? value.Text() : "");
        out.AppendText("\"");
        break;
    case T_LITERAL:
        out.AppendText("'");
        out.AppendText(value.Text() ? value.Text() : "");
        out.AppendText("'");
        break;
    case T_DIMENSION:
        if (value.Dimension()) out.AppendText(value.Dimension()->c_str());
        break;
    case T_NUMBER: out.AppendText(std::to_string(value.Number()).c_str()); break;
    case T_BOOLEAN: out.AppendText(value.Boolean() ? "TRUE" : "FALSE"); break;
    default: break;
    }
    // The semicolon is the separator that ParseList takes after an item, so entries can be written
    // one after another.
    out.AppendText(";");
}
