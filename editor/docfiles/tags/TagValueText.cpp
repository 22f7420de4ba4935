// Values of tag properties and their text forms: parsing, normalising,
// formatting for the screen-tag file, built-in defaults, conversion to a
// requested type, access by position and property blocks.
#include "TagPropertyStore.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "TextConvert.h"

namespace {

constexpr unsigned kNoColourText = 4050;
constexpr unsigned kDefaultTagText = 4208;
constexpr unsigned kSettingsTagTextA = 4209;
constexpr unsigned kSettingsTagTextB = 4210;

const TextString& NoColourWord()
{
    // Loaded on the first call and kept for the rest of the run, so a later change of the resource
    // text is not seen. A missing or empty resource gives NONE, which keeps the word from matching
    // empty text in ParseColour.
    static const TextString word = [] {
        TextString text;
        if (!LoadResText(text, kNoColourText) || text.IsEmpty()) text = "NONE";
        return text;
    }();
    return word;
}

template <std::size_t N> bool Listed(const int (&list)[N], int p)
{
    for (int q : list)
        if (q == p) return true;
    return false;
}

// The lists below group property ids by the default they share in BuiltInDefault. These have the
// text Times New Roman.
constexpr int kTimes[] = {5559, 5560, 5562, 5563, 5565, 5567, 5569, 5571, 5573, 5575, 5577, 5579};
// These default to the unset word, as text and not as the unset number.
constexpr int kUnsetText[] = {5561, 5564, 5566, 5570, 5572, 5574, 5576, 5578};
constexpr int k400[] = {5553, 5636, 5639, 5642, 5645, 5677, 5680, 5683, 5688, 5691, 5694, 5698, 5705, 5712, 5719, 5726, 5733};
// Default 0x8000, which FormatColour writes as R:0 G:128 B:0.
constexpr int kGreen[] = {5590, 5599, 5601, 5602, 5632};

bool UnsetNumberDefault(int p)
{
    // Both ends of a range are included, so a single id is written twice, as in {5638, 5638}.
    static const int ranges[][2] = {{5587, 5589}, {5591, 5592}, {5594, 5595}, {5603, 5612}, {5614, 5617}, {5619, 5630}, {5638, 5638},
                                    {5641, 5641}, {5644, 5644}, {5651, 5651}, {5679, 5679}, {5682, 5682}, {5685, 5687}, {5690, 5690},
                                    {5696, 5697}, {5700, 5704}, {5707, 5711}, {5714, 5718}, {5721, 5725}, {5728, 5732}};
    for (const auto& r : ranges)
        if (p >= r[0] && p <= r[1]) return true;
    return false;
}

// The decimal digits after the first capital letter in the text.
int Component(const TextString& text, char letter)
{
    const int at = text.Find(letter);
    // A missing letter counts as 0, as does a letter with no digits after it.
    if (at < 0) return 0;
    int i = at + 1;
    while (i < text.GetLength() && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    long value = 0;
    // Reducing at each digit keeps the value in 0 to 255 and stops long digit runs from
    // overflowing: 300 goes 3, 30, 44.
    for (; i < text.GetLength() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) value = (value * 10 + (text[i] - '0')) % 256;
    return static_cast<int>(value);
}

std::vector<TextString> Split(const TextString& text, char separator)
{
    std::vector<TextString> parts;
    int start = 0;
    // Runs once more after the last separator, so the result has at least one part; empty text
    // gives a single empty part, and parts between adjacent separators are kept as empty ones.
    for (;;) {
        const int at = text.Find(separator, start);
        TextString part = at >= 0 ? text.MidCount(start, at - start) : text.Mid(start);
        part.Trim();
        parts.push_back(part);
        if (at < 0) break;
        start = at + 1;
    }
    return parts;
}

}  // namespace

TextString TagPropertyStore::KeyText(int property)
{
    TextString key;
    LoadResText(key, static_cast<unsigned>(property));
    return key;
}

std::int32_t TagPropertyStore::ParseColour(const TextString& text)
{
    // The unset word must match exactly, the no-colour word in any case; both give the same unset
    // number.
    if (text == UnsetWord() || text.CompareNoCase(NoColourWord().c_str()) == 0) return TypedValue::kUnsetNumber;
    // Red is the lowest byte: R:255 G:128 B:0 gives 255 + 128 * 256 = 33023. Text with none of the
    // three letters gives 0, which is black.
    return Component(text, 'R') + Component(text, 'G') * 256 + Component(text, 'B') * 65536;
}

TextString TagPropertyStore::FormatColour(std::int32_t colour)
{
    // Any negative number is written as the no-colour word, so the components below are taken from
    // non-negative values only. Bits 24 to 30 are ignored.
    if (colour < 0) return NoColourWord();
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "R:%d G:%d B:%d", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return buffer;
}

std::int32_t TagPropertyStore::ParseWords(int property, const TextString& text) const
{
    const WordList* words = WordsOf(property);
    if (words == nullptr) return 0;
    if (property == TagProp::kListNumbering || property == TagProp::kListBullets) return ParseLevelWords(property, text);
    TextString trimmed = text;
    trimmed.Trim();
    int index = 0;
    // The kind is a single word index, not a mask. An unknown word gives 0, the same as no kind.
    if (property == TagProp::kKind) return words->Find(trimmed, index) ? index : 0;
    std::int32_t mask = 0;
    // A word's index in the list is its bit number: words 0 and 2 give 1 + 4 = 5. Unknown words
    // are dropped, and so are words from index 32 on, which have no bit in the mask.
    for (const TextString& part : Split(trimmed, '|'))
        if (words->Find(part, index) && index < 32) mask |= static_cast<std::int32_t>(1u << index);
    return mask;
}

std::int32_t TagPropertyStore::ParseLevelWords(int property, const TextString& text) const
{
    const WordList* words = WordsOf(property);
    if (words == nullptr) return 0;
    std::uint32_t value = 0;
    int level = 0;
    // Each known word fills the next byte, lowest first: word 1, an unknown word and word 3 give
    // 0x0301, with word 3 at the second level. Words after the fourth known one are ignored, and
    // unfilled levels stay 0.
    for (const TextString& part : Split(text, ',')) {
        int index = 0;
        if (level >= 4 || !words->Find(part, index)) continue;  // unknown words use no byte
        value |= (static_cast<std::uint32_t>(index) & 0xFF) << (8 * level);
        ++level;
    }
    return static_cast<std::int32_t>(value);
}

TextString TagPropertyStore::FormatWords(int property, std::int32_t value) const
{
    const WordList* words = WordsOf(property);
    TextString out;
    if (words == nullptr) return out;
    if (property == TagProp::kListNumbering || property == TagProp::kListBullets) return FormatLevelWords(property, value);
    if (property == TagProp::kKind) {
        words->Word(out, value);
        return out;
    }
    // Taken as unsigned so that bit 31 can be tested like the others. Bits are visited from the
    // lowest up, so a mask of 5 gives words 0 and 2 joined by a bar, the form ParseWords splits
    // again.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int bit = 0; bit < 32; ++bit) {
        if (!(bits & (1u << bit))) continue;
        TextString word;
        words->Word(word, bit);
        if (!out.IsEmpty()) out += "|";
        out += word;
        if (property == TagProp::kDocFlags) break;  // only the lowest set bit
    }
    return out;
}

TextString TagPropertyStore::FormatLevelWords(int property, std::int32_t value) const
{
    const WordList* words = WordsOf(property);
    TextString out;
    if (words == nullptr) return out;
    // Four levels are written whatever the value, since a zero byte cannot be told from word 0:
    // 0x0301 gives words 1, 3, 0 and 0.
    for (int level = 0; level < 4; ++level) {
        TextString word;
        words->Word(word, static_cast<int>((static_cast<std::uint32_t>(value) >> (8 * level)) & 0xFF));
        if (level > 0) out += ",";
        out += word;
    }
    return out;
}

TypedValue TagPropertyStore::ParseValue(int property, const TextString& text)
{
    // Tested once for the factor, word and number forms. Colours make their own test in
    // ParseColour, while pool text and plain text pass the unset word on as ordinary text.
    const bool unset = text == UnsetWord();
    switch (PropertyForm(property)) {
    case kFormPoolText: {
        // Parsing pool text changes the store, which is why this method is not const; the value
        // returned is the offset and not the text.
        const std::int32_t offset = StoreText(text);
        if (offset == -1) return {};  // the pool is full: nothing stored
        return TypedValue::Number(offset);
    }
    case kFormColour: return TypedValue::Number(ParseColour(text));
    case kFormFactor: return TypedValue::Factor(unset ? TypedValue::kUnsetFactor : TextToDouble(text.c_str()));
    case kFormWords: return TypedValue::Number(unset ? TypedValue::kUnsetNumber : ParseWords(property, text));
    case kFormPlainText: return TypedValue::Text(text);
    default: return TypedValue::Number(unset ? TypedValue::kUnsetNumber : TextToInt(text.c_str()));
    }
}

TypedValue TagPropertyStore::NormalizeValue(int property, const TypedValue& value)
{
    if (value.type != TypedValue::kText) return value;
    const int form = PropertyForm(property);
    // Only these two forms have their text turned into a number here. Text given for any other
    // form comes back as it was, and ConvertValue then accepts it for plain text alone.
    if (form == kFormPoolText || form == kFormWords) return ParseValue(property, value.text);
    return value;
}

bool TagPropertyStore::ConvertValue(int property, const TypedValue& stored, TypedValue& value) const
{
    // On each false return the caller's value is left untouched.
    if (property == 0 || stored.type == TypedValue::kNone) return false;
    switch (PropertyForm(property)) {
    case kFormPoolText: {
        // Pool text may arrive as the text itself or as an offset into the pool; both leave as
        // text. A factor becomes empty text and so is refused below, like a property whose text is
        // empty.
        TextString text = stored.type == TypedValue::kText     ? stored.text
                          : stored.type == TypedValue::kNumber ? PoolText(stored.number)
                                                               : TextString();
        if (text.IsEmpty()) return false;
        value = TypedValue::Text(text);
        return true;
    }
    case kFormFactor:
        if (stored.type != TypedValue::kFactor) return false;
        value = stored;
        return true;
    case kFormWords:
        if (stored.type != TypedValue::kNumber) return false;
        // The type that value has on entry is the caller's request: text asks for the words
        // spelled out, anything else gets the stored mask. The caller must therefore set it before
        // the call.
        if (value.type == TypedValue::kText) {
            value = stored.number == TypedValue::kUnsetNumber ? TypedValue::Text(UnsetWord())
                                                              : TypedValue::Text(FormatWords(property, stored.number));
        } else {
            value = stored;
        }
        return true;
    case kFormPlainText:
        if (stored.type != TypedValue::kText) return false;
        value = stored;
        return true;
    default:
        if (stored.type != TypedValue::kNumber) return false;
        value = stored;
        return true;
    }
}

void TagPropertyStore::FormatValue(int property, const TypedValue& given, TextString& key, TextString& text, TextString& extraKey) const
{
    key = KeyText(property);
    text.Empty();
    extraKey.Empty();
    if (given.type == TypedValue::kNone) return;
    const int form = PropertyForm(property);
    // Pool text has a second unset mark, an offset equal to kPoolUnset, which is tested separately
    // from IsUnset.
    const bool unset = given.IsUnset() || (form == kFormPoolText && given.type == TypedValue::kNumber && given.number == kPoolUnset);
    // A colour property that accepts the unset value goes through FormatColour even when unset,
    // instead of taking the suffixed key below.
    if (!unset || (form == kFormColour && AcceptsUnsetValue(property))) {
        switch (form) {
        case kFormColour: text = FormatColour(given.number); break;
        case kFormFactor: text = DoubleToText(given.factor); break;
        case kFormWords: text = FormatWords(property, given.number); break;
        case kFormPoolText:
        case kFormPlainText: text = given.type == TypedValue::kText ? given.text : PoolText(given.number); break;
        default: text = IntToText(given.number); break;
        }
        return;
    }
    // An unset value is written under the key with the suffix and the text 1. The plain key must
    // be saved before the suffix is added, so that the caller receives both.
    extraKey = key;
    key += UnsetSuffix();
    text = "1";
}

TypedValue TagPropertyStore::BuiltInDefault(int p) const
{
    // Ids outside the number slots have no default, which differs from ids inside them that are
    // not named below: those get the number 0.
    if (p < TagProp::kFirstNumberSlot || p > TagProp::kLastNumberSlot) return {};
    if (Listed(kTimes, p)) return TypedValue::Text("Times New Roman");
    if (p == 5568) return TypedValue::Text("Arial");
    if (Listed(kUnsetText, p)) return TypedValue::Text(UnsetWord());
    if (p == TagProp::kDefaultTagName) return TypedValue::Text(GetResText(kDefaultTagText));
    if (p == TagProp::kSettingsTagA || p == TagProp::kSettingsTagB) {
        const int section = p == TagProp::kSettingsTagA ? TagStoreSettings::kTagValuesA : TagStoreSettings::kTagValuesB;
        // The first non-empty name in the settings section wins; without settings or such an
        // entry, the resource text is used.
        if (services_.settings) {
            std::vector<std::pair<TextString, TextString>> values;
            services_.settings->SectionValues(section, values);
            const TextString nameKey = KeyText(TagProp::kName);
            for (const auto& [k, v] : values)
                if (k == nameKey && !v.IsEmpty()) return TypedValue::Text(v);
        }
        return TypedValue::Text(GetResText(p == TagProp::kSettingsTagA ? kSettingsTagTextA : kSettingsTagTextB));
    }
    // The list defaults are words and not packed bytes; ParseValue or NormalizeValue turns them
    // into the level number.
    if (p == TagProp::kListNumbering) return TypedValue::Text("ARABIC,LOWERCASE,SMALLROMAN,UPPERCASE");
    if (p == TagProp::kListBullets) return TypedValue::Text("BIGBULLET,BOX,RIGHTARROWHEAD,LEFTARROWHEAD");
    std::int32_t n = 0;
    // The first match decides, and the unset ranges are tried last. Numbers used as colours have
    // red in the low byte: 0xC0FFFF is R:255 G:255 B:192.
    if (p == 5550) n = 2;
    else if (p == 5552 || p == 5633 || p == 5659) n = 1;
    else if (Listed(k400, p)) n = 400;
    else if (p == 5554) n = 700;
    else if (p == 5635 || p == 5676) n = 12;
    else if (p == 5647 || p == 5693) n = 8;
    else if (p == 5648 || p == 5654) n = 18;
    else if (p == 5649 || p == 5675) n = 3;
    else if (p == 5660) n = 70;
    else if (p == 5661) n = 50;
    else if (p == 5662) n = 120;
    else if (p == 5663) n = 150;
    else if (p == 5580 || p == 5581) n = -1;
    else if (p == 5583 || p == 5597) n = 255;
    else if (p == 5584 || p == 5598 || p == 5613 || p == 5618) n = 0x808080;
    else if (Listed(kGreen, p)) n = 0x8000;
    else if (p == 5593) n = 0xC0FFFF;
    else if (p == 5600) n = 0xC0C0C0;
    else if (p == 5631) n = 0xFFFFFF;
    else if (UnsetNumberDefault(p)) n = TypedValue::kUnsetNumber;
    return TypedValue::Number(n);
}

// ---- Access by position ------------------------------------------------------------

namespace {
int IdAt(int kind, int position)
{
    // 0 means no property, for a position out of range as well as for a zero entry in the list, so
    // callers test the id before using it. The kind is not checked here.
    if (position < 0 || position >= kPositionCount) return 0;
    return GetPropertyIdList(kind)[position];
}
}  // namespace

bool TagPropertyStore::GetTagValueAt(int tag, int position, int kind, TypedValue& value, bool acceptUnset) const
{
    const int id = IdAt(kind, position);
    // When the position has no property the store is not asked, and value keeps what it held; the
    // other getters by position work the same way.
    return id != 0 && GetTagValueById(tag, id, value, acceptUnset);
}

bool TagPropertyStore::GetTagIntAt(int tag, int position, int kind, std::int32_t& out) const
{
    const int id = IdAt(kind, position);
    return id != 0 && GetTagInt(tag, id, out);
}

bool TagPropertyStore::GetTagDoubleAt(int tag, int position, int kind, double& out) const
{
    const int id = IdAt(kind, position);
    return id != 0 && GetTagDouble(tag, id, out);
}

bool TagPropertyStore::SetTagValueAt(int tag, int position, int kind, const TypedValue& value)
{
    const int id = IdAt(kind, position);
    return id != 0 && SetTagProperty(tag, id, value);
}

bool TagPropertyStore::SetTagWeightAt(int tag, int kind, bool bold, bool clear, bool unset)
{
    // Position 2 is the weight and position 3 the slant in the id list of a kind.
    const int id = IdAt(kind, 2);
    return id != 0 && SetTagWeight(tag, id, bold, clear, unset);
}

bool TagPropertyStore::SetTagSlantAt(int tag, int kind, bool italic, bool clear, bool unset)
{
    const int id = IdAt(kind, 3);
    return id != 0 && SetTagSlant(tag, id, italic, clear, unset);
}

bool TagPropertyStore::SetTagSecondWeightAt(int tag, int kind, bool bold, bool clear, bool unset)
{
    // The second weight and slant sit at positions 11 and 12 and use the same setters as the first
    // pair; only the id differs.
    const int id = IdAt(kind, 11);
    return id != 0 && SetTagWeight(tag, id, bold, clear, unset);
}

bool TagPropertyStore::SetTagSecondSlantAt(int tag, int kind, bool italic, bool clear, bool unset)
{
    const int id = IdAt(kind, 12);
    return id != 0 && SetTagSlant(tag, id, italic, clear, unset);
}

bool TagPropertyStore::GetDefaultValueAt(int position, int kind, TypedValue& value, bool acceptUnset) const
{
    const int id = IdAt(kind, position);
    return id != 0 && GetDefaultValue(id, value, acceptUnset);
}

bool TagPropertyStore::GetDefaultIntAt(int position, int kind, std::int32_t& out) const
{
    const int id = IdAt(kind, position);
    return id != 0 && GetDefaultInt(id, out);
}

bool TagPropertyStore::GetDefaultDoubleAt(int position, int kind, double& out) const
{
    const int id = IdAt(kind, position);
    return id != 0 && GetDefaultDouble(id, out);
}

bool TagPropertyStore::SetDefaultValueAt(int position, int kind, const TypedValue& value)
{
    const int id = IdAt(kind, position);
    return id != 0 && SetDefaultProperty(id, value);
}

bool TagPropertyStore::SetDefaultWeightAt(int kind, bool bold, bool unset)
{
    // Same positions as for tags, but the default setters take no clear flag.
    const int id = IdAt(kind, 2);
    return id != 0 && SetDefaultWeight(id, bold, unset);
}

bool TagPropertyStore::SetDefaultSecondWeightAt(int kind, bool bold, bool unset)
{
    const int id = IdAt(kind, 11);
    return id != 0 && SetDefaultWeight(id, bold, unset);
}

bool TagPropertyStore::SetDefaultSlantAt(int kind, bool italic, bool unset)
{
    const int id = IdAt(kind, 3);
    return id != 0 && SetDefaultSlant(id, italic, unset);
}

bool TagPropertyStore::SetDefaultSecondSlantAt(int kind, bool italic, bool unset)
{
    const int id = IdAt(kind, 12);
    return id != 0 && SetDefaultSlant(id, italic, unset);
}

// ---- Property blocks --------------------------------------------------------------

namespace {
constexpr int kFactorPositions[] = {14, 15, 16, 17, 18, 19};
// Slant (3) comes before weight (2). FontBlock::Complete reads the entries by index, so a change
// of order here must be made there too.
constexpr int kFontPositions[] = {0, 1, 3, 2, 4};
}  // namespace

// The position array is kept by pointer and must outlive the block. No values exist until Reset or
// ClearValues has run.
PropertyBlock::PropertyBlock(const int* positions, int count) : positions_(positions), count_(count) {}
PropertyBlock::~PropertyBlock() = default;
// Hook for derived blocks that work out further fields; FillPropertyBlock calls it once the values
// are in place.
void PropertyBlock::Complete(TagPropertyStore&) {}

// Leaves entries without a type, whereas ClearValues gives each one a zero or empty text of its
// position's type.
void PropertyBlock::Reset() { values_.assign(static_cast<std::size_t>(count_), TypedValue()); }

void PropertyBlock::ClearValues()
{
    // A new block has no entries yet, so they must be made before the loop indexes them.
    if (values_.size() != static_cast<std::size_t>(count_)) Reset();
    for (int i = 0; i < count_; ++i) {
        const int type = PositionValueType(positions_[i]);
        values_[static_cast<std::size_t>(i)] = type == 1   ? TypedValue::Text(TextString())
                                               : type == 3 ? TypedValue::Factor(0.0)
                                                           : TypedValue::Number(0);
    }
}

FactorBlock::FactorBlock() : PropertyBlock(kFactorPositions, 6) {}
FontBlock::FontBlock() : PropertyBlock(kFontPositions, 5) {}

void FontBlock::Complete(TagPropertyStore& store)
{
    // Positions 3 and 2 (slant, weight) are entries 2 and 3 of the block.
    const TypedValue& slant = ValueAt(2);
    const TypedValue& weight = ValueAt(3);
    // A weight or slant that is not a number is passed on as 0.
    bold = store.IsBoldWeight(weight.type == TypedValue::kNumber ? weight.number : 0);
    slanted = store.IsSlanted(slant.type == TypedValue::kNumber ? slant.number : 0);
}

int TagPropertyStore::FillPropertyBlock(int context, int kind, PropertyBlock& block)
{
    // Gives entries that are not found below a typed zero, and keeps values of an earlier fill
    // from showing through.
    block.ClearValues();
    int found = 0;
    for (int i = 0; i < block.Count(); ++i) {
        const int position = block.PositionAt(i);
        const int id = IdAt(kind, position);
        if (id == 0) continue;
        TypedValue value;
        if (GetContextValue(context, id, PositionValueType(position), value, false)) {
            block.ValueAt(i) = value;
            ++found;
        }
    }
    // Runs even when nothing was found, so that derived fields such as bold match the cleared
    // values.
    block.Complete(*this);
    return found;
}

bool TagPropertyStore::CopyContextValues(int context, int kind, const int* positions, int count, int tag)
{
    if (!ValidTag(tag)) return false;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        const int id = IdAt(kind, positions[i]);
        if (id == 0) continue;
        TypedValue value;
        // The setter stands before the or, so it runs for each value found; with the operands
        // swapped, copying would stop after the first success.
        if (GetContextValue(context, id, PositionValueType(positions[i]), value, true)) any = SetTagProperty(tag, id, value) || any;
    }
    return any;
}

namespace {

// A context tag carries the kind's appearance in the roles of plain text.
void CopyContextAppearance(TagPropertyStore& store, int context, int kind, int tag)
{
    // Stops at 13, so the factor positions 14 to 19 are not copied. Position 2 of the kind goes to
    // position 2 of kind 0, and so on. A value the context lacks leaves the tag's property as it
    // was.
    for (int position = 0; position <= 13; ++position) {
        const int id = IdAt(kind, position);
        const int plainId = IdAt(0, position);
        if (id == 0 || plainId == 0) continue;
        TypedValue value;
        if (store.GetContextValue(context, id, PositionValueType(position), value, true)) store.SetTagProperty(tag, plainId, value);
    }
}

}  // namespace

int TagPropertyStore::MakeContextTag(int context, int kind, const TextString& text)
{
    const TextString name = ContextPathName(context, text);
    AddTagDefinition(name, TextString(), kKindContextTag, TextString(), true);
    // The result of the definition is not looked at; finding the tag by name decides whether there
    // is one to fill.
    const int tag = FindTagByName(name);
    if (tag == 0) return 0;
    CopyContextAppearance(*this, context, kind, tag);
    return tag;
}

int TagPropertyStore::UpdateContextTag(int context, int kind, const TextString& text, int tag)
{
    const TextString name = ContextPathName(context, text);
    TextString current;
    // The tag is reused only while its name still equals the context's path name. Otherwise the
    // work goes to a tag of the new name, and the caller must take the returned id; the old tag is
    // not removed here.
    if (tag != 0 && GetTagName(tag, current, false) > 0 && current == name) {
        CopyContextAppearance(*this, context, kind, tag);
        return tag;
    }
    return MakeContextTag(context, kind, text);
}

bool IsNumberedListTag(const TagPropertyStore& store, int tag, const TextString& environment)
{
    std::int32_t value = 0;
    // Only the presence of the property counts, not its value. It is enough by itself, whatever
    // the environment, so a tag with both list properties passes this test and the bullet one.
    return store.GetTagInt(tag, TagProp::kListNumbering, value) || environment == "enumerate";
}

bool IsBulletListTag(const TagPropertyStore& store, int tag, const TextString& environment)
{
    std::int32_t value = 0;
    return store.GetTagInt(tag, TagProp::kListBullets, value) || environment == "itemize";
}
