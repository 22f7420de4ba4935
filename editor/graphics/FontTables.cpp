// Font and character tables.
#include "FontTables.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "AppAlerts.h"
#include "platform/codepage/CodePage.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "AlertIds.h"

namespace {

// Big-endian reading that stops at the end instead of running past it.
class Reader {
public:
    Reader(const std::uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Each method that advances position_ asks here first, so position_ stays at or below size_
    // and Left() cannot wrap below zero.
    bool Has(size_t n) const { return position_ + n <= size_; }
    size_t Left() const { return size_ - position_; }
    size_t Position() const { return position_; }
    bool Byte(std::uint8_t& out)
    {
        if (!Has(1)) return false;
        out = data_[position_++];
        return true;
    }
    bool Word(std::uint16_t& out)
    {
        if (!Has(2)) return false;
        // The high byte comes first: bytes 01 02 give 0x0102.
        out = static_cast<std::uint16_t>(data_[position_] << 8 | data_[position_ + 1]);
        position_ += 2;
        return true;
    }
    bool SignedWord(std::int16_t& out)
    {
        std::uint16_t w = 0;
        if (!Word(w)) return false;
        // The same 16 bits are taken as two's complement, so bytes FF FE give -2.
        out = static_cast<std::int16_t>(w);
        return true;
    }
    bool Long(std::uint32_t& out)
    {
        if (!Has(4)) return false;
        // The bytes are widened before the shift, because a byte of 0x80 or more shifted left by
        // 24 would not fit in a signed int.
        out = static_cast<std::uint32_t>(data_[position_]) << 24 | static_cast<std::uint32_t>(data_[position_ + 1]) << 16 |
              static_cast<std::uint32_t>(data_[position_ + 2]) << 8 | data_[position_ + 3];
        position_ += 4;
        return true;
    }
    bool Skip(size_t n)
    {
        if (!Has(n)) return false;
        position_ += n;
        return true;
    }
    const std::uint8_t* Here() const { return data_ + position_; }

private:
    // Borrowed from the caller: the bytes must outlive the Reader and any pointer taken from
    // Here().
    const std::uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// The file a setting names, a relative name taken from the program folder;
// empty when the setting is empty.
std::string SettingFile(IniDbase* settings, int key, const std::string& folder, TextString& named)
{
    // named hands back the setting's own text, which callers show in their alerts, while the
    // return value is the path to open.
    named.Empty();
    if (!settings || !settings->GetString(641, key, named, RegistryStore::kHiveUserThenMachine) || named.IsEmpty()) return std::string();
    const std::string name = named.str();
    // The two parts are joined without a separator, so folder has to end with its own slash.
    return name[0] == '/' ? name : folder + name;
}

// Reads a count word and then that many 6-byte triples. The flag decides what a list cut short
// means: with a count of 3 and only 12 bytes left, whileRoom true yields two triples and success,
// false yields failure. A missing count fails in both cases and leaves out as it was.
bool ReadTriples(Reader& in, std::vector<GlyphTriple>& out, bool whileRoom)
{
    std::uint16_t count = 0;
    if (!in.Word(count)) return false;
    out.clear();
    for (std::uint16_t i = 0; i < count; ++i) {
        if (whileRoom && !in.Has(6)) break;
        GlyphTriple t{};
        if (!in.SignedWord(t[0]) || !in.SignedWord(t[1]) || !in.SignedWord(t[2])) return false;
        out.push_back(t);
    }
    return true;
}

// The spacing accents that stand for combining marks and the program's
// own accent codes.
std::uint16_t SpacingAccent(std::uint16_t code)
{
    // The result 0 means that the code has no spacing form; MapAccent tests for it. Several codes
    // may share one form: the marks 0x0307 and 0x0323 both become 0x02D9.
    switch (code) {
    case 0x0300:
    case 0xE0C4: return 0x0060;
    case 0x0301:
    case 0xE0C0: return 0x00B4;
    case 0x0302:
    case 0xE0C7: return 0x02C6;
    case 0x0303:
    case 0xE0C8: return 0x02DC;
    case 0x0305: return 0x00AF;
    case 0x0306:
    case 0xE0C2: return 0x02D8;
    case 0x0307:
    case 0x0323:
    case 0xE0C5: return 0x02D9;
    case 0x0308:
    case 0x0324:
    case 0xE0C6: return 0x00A8;
    case 0x030B: return 0x02DD;
    case 0x030C:
    case 0xE0C3: return 0x02C7;
    case 0x0327: return 0x00B8;
    case 0x0328: return 0x02DB;
    case 0x0338: return 0x002F;
    default: return 0;
    }
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out)
{
    // Opening at the end lets tellg report the size, so the buffer can be sized once before the
    // read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    // An empty file counts as a success with no bytes. A read that ends early returns false,
    // though out already has the full size, so callers must go by the result.
    return size == 0 || static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

std::uint16_t NameHash(const char* name, size_t length)
{
    // Rounded up, so 5 bytes make three words; a length of 0 makes none and the hash stays 0.
    const size_t words = (length + 1) / 2;
    std::uint16_t hash = 0;
    for (size_t i = 0; i < words; ++i) {
        const std::uint8_t low = static_cast<std::uint8_t>(name[2 * i]);
        const std::uint8_t high = 2 * i + 1 < length ? static_cast<std::uint8_t>(name[2 * i + 1]) : 0;
        const std::uint16_t word = static_cast<std::uint16_t>(low | high << 8);
        if (i == 0) {
            hash = word;
        } else {
            // For "Abc" the words are 0x6241 and 0x0063: the hash starts as 0x6241, the exclusive
            // or gives 0x6222, and the shift left for word 1 gives 0xC444. Bits pushed out of the
            // 16 are lost.
            hash ^= word;
            hash = i % 2 ? static_cast<std::uint16_t>(hash << 1) : static_cast<std::uint16_t>(hash >> 1);
        }
    }
    return hash;
}

std::uint32_t CodeTableSize(std::uint32_t entries)
{
    static const std::uint32_t kPrimes[] = {211,  401,  601,  809,  1009, 1201, 1409, 1601, 1801,
                                            2003, 2203, 2411, 2609, 3001, 3511, 4001, 5003, 6007};
    // A quarter is added as spare room, then the next listed prime is taken: 100 entries give 125
    // and so 211 buckets. 5000 entries give 6250, which is past the last prime and is returned
    // unchanged.
    std::uint32_t size = entries + entries / 4;
    // Even an empty table gets one bucket, so that the code % size in CodeTable has a divisor.
    if (size == 0) return 1;
    if (size < 2) return size;
    for (std::uint32_t prime : kPrimes)
        if (prime >= size) return prime;
    return size;
}

// ---- Coverage ----------------------------------------------------------------------

CharacterCoverage::CharacterCoverage() { Clear(); }

void CharacterCoverage::Clear()
{
    // These lengths must agree with the range tests in Set and Get, which index without a further
    // check; 0x5200, for example, is 0xA000 - 0x4E00.
    latin_.assign(0x600, 0);
    cjkSym_.assign(0x400, 0);
    cjk_.assign(0x5200, 0);
    forms_.assign(0x100, 0);
    others_.clear();
    version_ = 0;
}

void CharacterCoverage::Set(std::uint16_t code, std::uint32_t mask)
{
    if (code < 0x600) latin_[code] = mask;
    else if (code >= 0x3000 && code < 0x3400) cjkSym_[code - 0x3000u] = mask;
    else if (code >= 0x4E00 && code < 0xA000) cjk_[code - 0x4E00u] = mask;
    else if (code >= 0xFF00) forms_[code - 0xFF00u] = mask;
    else {
        // The files list codes in order: most go on at the end.
        const auto at = std::lower_bound(others_.begin(), others_.end(), code,
                                         [](const auto& item, std::uint16_t c) { return item.first < c; });
        // Both ways of adding keep others_ sorted by code, which the binary searches here and in
        // Get depend on.
        if (at == others_.end()) others_.emplace_back(code, mask);
        else if (at->first != code) others_.insert(at, {code, mask});
    }
}

std::uint32_t CharacterCoverage::Get(std::uint16_t code) const
{
    // The ranges mirror those in Set. A code that was never set gives 0, meaning no code page.
    if (code < 0x600) return latin_[code];
    if (code >= 0x3000 && code < 0x3400) return cjkSym_[code - 0x3000u];
    if (code >= 0x4E00 && code < 0xA000) return cjk_[code - 0x4E00u];
    if (code >= 0xFF00) return forms_[code - 0xFF00u];
    const auto found = std::lower_bound(others_.begin(), others_.end(), code,
                                        [](const auto& item, std::uint16_t c) { return item.first < c; });
    return found == others_.end() || found->first != code ? 0 : found->second;
}

const std::array<unsigned, 22>& CoverageCodePages()
{
    // The position of a page is its bit number, so the order and the zero fillers matter: 932
    // stands at index 17 and therefore sets bit 0x20000.
    static const std::array<unsigned, 22> kPages = {1252, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258, 0,   0,
                                                    0,    0,    0,    0,    0,    874,  932,  936,  949,  950, 1361};
    return kPages;
}

void ComputeCoverageFromCodePages(CharacterCoverage& coverage)
{
    // Every character a code page's bytes decode to is in its set.
    std::vector<std::uint32_t> masks(0x10000, 0);
    const auto& pages = CoverageCodePages();
    for (size_t bit = 0; bit < pages.size(); ++bit) {
        const unsigned page = pages[bit];
        // A page the conversion library does not support is passed over, and its bit then stays
        // clear for every character.
        if (!page || !lwp::IsValidCodePage(page)) continue;
        const std::uint32_t flag = 1u << bit;
        const auto add = [&](const char* bytes, int n) {
            char16_t out[4];
            // Only bytes that decode to exactly one UTF-16 unit count; the replacement character
            // 0xFFFD marks bytes without a meaning and is left out.
            if (lwp::MultiByteToWide(page, bytes, n, out, 4) == 1 && out[0] != 0xFFFD) masks[out[0]] |= flag;
        };
        for (int b = 0; b < 256; ++b) {
            const char single = static_cast<char>(b);
            // A lead byte is only half of a character; it is tried with its trail bytes below.
            if (lwp::IsDbcsCodePage(page) && lwp::IsDbcsLeadByte(static_cast<unsigned char>(b), page)) continue;
            add(&single, 1);
        }
        if (!lwp::IsDbcsCodePage(page)) continue;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            if (!lwp::IsDbcsLeadByte(static_cast<unsigned char>(lead), page)) continue;
            // The range is wider than the valid trail bytes of a page; pairs that do not decode to
            // one character are dropped by add.
            for (int trail = 0x30; trail <= 0xFE; ++trail) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                add(pair, 2);
            }
        }
    }
    // Codes go in from low to high, so those kept in others_ are always appended and never
    // inserted in the middle.
    coverage.Clear();
    for (std::uint32_t code = 0; code < 0x10000; ++code)
        if (masks[code]) coverage.Set(static_cast<std::uint16_t>(code), masks[code]);
}

void CharacterCoverage::LoadDefaults()
{
    ComputeCoverageFromCodePages(*this);
    // Version 0 marks the built-in list; a loaded file sets 1.
    version_ = 0;
}

void CharacterCoverage::Load(IniDbase* settings, const std::string& programFolder)
{
    TextString named;
    const std::string path = SettingFile(settings, 649, programFolder, named);
    std::vector<std::uint8_t> bytes;
    // Each failure below shows its alert and falls through to LoadDefaults at the end; only a file
    // that was accepted returns early.
    if (path.empty()) {
        ShowAlert(AlertWarning, alertid::kNoCoverageFile);
    } else if (!ReadWholeFile(path, bytes)) {
        ShowAlert(AlertWarning, alertid::kCoverageUnreadable, named.c_str());
    } else {
        Reader in(bytes.data(), bytes.size());
        std::uint32_t version = 0;
        if (!in.Long(version) || version != 1) {
            ShowAlert(AlertWarning, alertid::kCoverageVersion);
        } else {
            Clear();
            // This has to follow Clear, which sets the version back to 0.
            version_ = 1;
            // The rest is 6-byte items, a code word and a mask long, up to the end of the data; an
            // incomplete last item is dropped without an alert.
            std::uint16_t code = 0;
            std::uint32_t mask = 0;
            while (in.Word(code) && in.Long(mask)) Set(code, mask);
            return;
        }
    }
    LoadDefaults();
}

// ---- The tables ----------------------------------------------------------------------

FontTables::FontTables(IniDbase* settings, const std::string& programFolder, std::uint8_t defaultCharset, bool eastAsian,
                       std::uint8_t inputCharset)
    : settings_(settings), programFolder_(programFolder), defaultCharset_(defaultCharset), eastAsian_(eastAsian),
      inputCharset_(inputCharset)
{
    // Gives each map the blank face and an empty one-bucket table, so lookups simply find nothing
    // when the map file cannot be read.
    for (CharacterMap& map : maps_) {
        map.faces.assign(1, CharacterFace{});
        map.faces[0].charset = inputCharset_;
        map.entries.Reset(0);
    }
    ReadMetricsFile();
    ReadMapFile();
    ReadOptions();
    coverage_.Load(settings_, programFolder_);
}

void FontTables::ReadMetricsFile()
{
    TextString named;
    const std::string path = SettingFile(settings_, 645, programFolder_, named);
    std::vector<std::uint8_t> bytes;
    if (path.empty()) ShowAlert(AlertWarning, alertid::kNoFontMetricsFile);
    else if (!ReadWholeFile(path, bytes)) ShowAlert(AlertWarning, alertid::kFontMetricsUnreadable, named.c_str());
    else ReadMetricsBytes(bytes);
}

bool FontTables::ReadMetricsBytes(const std::vector<std::uint8_t>& bytes)
{
    // Everything from an earlier read is dropped first. If the header then proves too short, no
    // record is selected and ScaleMetric returns 0.
    for (auto& record : records_) record.reset();
    recordCount_ = 0;
    current_ = kNoRecord;
    metricsLoaded_ = false;
    Reader in(bytes.data(), bytes.size());
    std::uint8_t count = 0;
    if (!in.Skip(2) || !in.Word(base_)) return false;
    for (std::uint16_t& scale : scales_)
        if (!in.Word(scale)) return false;
    if (!in.Byte(count)) return false;
    // The header is complete, so ScaleMetric works from here on even if none of the records can be
    // used.
    metricsLoaded_ = true;
    for (int r = 0; r < count && recordCount_ < kMaxRecords; ++r) {
        std::uint32_t length = 0;
        if (!in.Long(length)) break;
        // Only the low 16 bits count as the length: 0x00010020 is read as 0x20.
        length &= 0xFFFF;
        if (!in.Has(length)) break;
        // The record gets a reader limited to its own bytes, and the outer one moves past it at
        // once. A damaged record can then be left with continue and reading resumes at the next
        // one.
        Reader body(in.Here(), length);
        in.Skip(length);
        auto record = std::make_unique<FontMetricsRecord>();
        std::uint8_t nameLength = 0;
        if (!body.Word(record->keptWord) || !body.SignedWord(record->designAscent) || !body.SignedWord(record->designDescent) ||
            !body.Byte(nameLength) || !body.Has(nameLength))
            continue;
        record->faceName = TextString(reinterpret_cast<const char*>(body.Here()), nameLength);
        body.Skip(nameLength);
        // Must be made with the same function as the hash in SelectFace, or the name would not be
        // found.
        record->nameHash = NameHash(record->faceName.c_str(), static_cast<size_t>(record->faceName.GetLength()));
        std::uint16_t pairs = 0;
        if (!body.Word(pairs)) continue;
        record->extentIndex.Reset(pairs);
        bool whole = true;
        for (std::uint16_t i = 0; i < pairs && whole; ++i) {
            std::uint16_t code = 0, index = 0;
            whole = body.Word(code) && body.Word(index);
            if (whole) record->extentIndex.Insert(code, index);
        }
        // The extents must be complete too: a record with fewer triples than its count is left out
        // entirely.
        if (!whole || !ReadTriples(body, record->extents, false)) continue;
        // The slot number grows only for a whole record, so slots 0 to recordCount_ - 1 are filled
        // without gaps. SelectFace and GlyphExtent dereference them without a null test.
        records_[static_cast<size_t>(recordCount_++)] = std::move(record);
    }
    // The first record is the choice until SelectFace is called.
    if (recordCount_ > 0) current_ = 0;
    return true;
}

void FontTables::ReadMapFile()
{
    TextString named;
    const std::string path = SettingFile(settings_, 646, programFolder_, named);
    std::vector<std::uint8_t> bytes;
    if (path.empty()) ShowAlert(AlertWarning, alertid::kNoCharacterMapFile);
    else if (!ReadWholeFile(path, bytes)) ShowAlert(AlertWarning, alertid::kCharacterMapUnreadable, named.c_str());
    else ReadMapBytes(bytes);
}

bool FontTables::ReadMapBytes(const std::vector<std::uint8_t>& bytes)
{
    Reader in(bytes.data(), bytes.size());
    if (!in.Skip(2)) return false;
    for (CharacterMap& map : maps_) {
        // Face 0 has id 0 and no name. An entry with face id 0 therefore resolves to it and takes
        // the input character set, since FindInMap stops at the first matching id.
        map.faces.assign(1, CharacterFace{});
        map.faces[0].charset = inputCharset_;
        map.entries.Reset(0);
        map.extents.clear();
        std::uint32_t blockLength = 0;
        // The block length includes its own four bytes: a length of 100 leaves 96 for the body.
        // The test for less than 4 keeps the subtraction from wrapping.
        if (!in.Long(blockLength) || blockLength < 4 || !in.Has(blockLength - 4)) continue;
        Reader body(in.Here(), blockLength - 4);
        in.Skip(blockLength - 4);
        std::uint16_t faces = 0;
        if (!body.Word(faces)) continue;
        for (std::uint16_t i = 0; i < faces; ++i) {
            CharacterFace face;
            if (!body.Word(face.id)) break;
            // The search is limited to the bytes left in the block, so a name without a
            // terminating zero ends the face list.
            const void* end = std::memchr(body.Here(), 0, body.Left());
            if (!end) break;
            const size_t n = static_cast<size_t>(static_cast<const std::uint8_t*>(end) - body.Here());
            face.name.assign(reinterpret_cast<const char*>(body.Here()), n);
            body.Skip(n + 1);
            // A face with an empty name consists of its id and the zero only; the design sizes,
            // character set and flags follow only after a real name.
            face.hasName = n > 0;
            if (face.hasName) {
                std::uint16_t charset = 0;
                if (!body.SignedWord(face.designAscent) || !body.SignedWord(face.designDescent) || !body.Word(charset) ||
                    !body.Long(face.flags))
                    break;
                // The file holds the character set as a word, of which the low byte is used.
                face.charset = static_cast<std::uint8_t>(charset & 0xFF);
            }
            map.faces.push_back(face);
        }
        std::uint16_t count = 0;
        if (!body.Word(count)) continue;
        map.entries.Reset(count);
        // One test covers the whole 8-byte entry, so the four reads below cannot fail and their
        // results are not looked at. A list cut short keeps the entries before the cut.
        for (std::uint16_t i = 0; i < count && body.Has(8); ++i) {
            std::uint16_t code = 0;
            CharacterEntry entry;
            body.Word(code);
            body.Word(entry.faceId);
            body.Word(entry.glyph);
            body.Word(entry.extentIndex);
            map.entries.Insert(code, entry);
        }
        ReadTriples(body, map.extents, true);
    }
    return true;
}

bool FontTables::ReadOptions()
{
    const std::uint8_t before = options_;
    // Rebuilt from nothing, so a key that is missing or 0 switches its option off. With only 931
    // and 933 set to nonzero values the result is 1 | 4 = 5.
    options_ = 0;
    const std::pair<int, std::uint8_t> keys[3] = {{931, kUseMap2}, {932, kUseMap1}, {933, kUseAccentMap}};
    for (const auto& [key, bit] : keys) {
        int value = 0;
        if (settings_ && settings_->GetInt(930, key, value, RegistryStore::kHiveUserThenMachine) && value != 0) options_ |= bit;
    }
    return options_ != before;
}

int FontTables::ScaleMetric(int index, int value) const
{
    // The file holds nineteen factors, hence 0 to 18. The test of base_ prevents a division by
    // zero.
    if (index < 0 || index > 18 || !metricsLoaded_ || base_ == 0) return 0;
    // Half the base is added to round to the nearest unit: value 10 with factor 250 and base 1000
    // gives (2500 + 500) / 1000 = 3.
    return (value * static_cast<int>(scales_[static_cast<size_t>(index)]) + base_ / 2) / static_cast<int>(base_);
}

void FontTables::SelectFace(const char* name)
{
    if (recordCount_ == 0) {
        current_ = kNoRecord;
        return;
    }
    // Record 0 is the fallback: it stays selected for a null name, for a name that no record has,
    // and whenever it is the only record.
    current_ = 0;
    if (recordCount_ == 1 || !name) return;
    const std::uint16_t hash = NameHash(name, std::strlen(name));
    for (int i = 0; i < recordCount_; ++i) {
        const FontMetricsRecord& record = *records_[static_cast<size_t>(i)];
        // The hash rules out most records cheaply; the string comparison decides, because
        // different names can share a hash.
        if (record.nameHash == hash && std::strcmp(record.faceName.c_str(), name) == 0) {
            current_ = i;
            return;
        }
    }
}

void FontTables::ScaleExtent(int ascent, int descent, int designAscent, int designDescent, int& height, int& depth)
{
    // A design size of 0 gives 0 instead of a division by zero. The division drops the fraction.
    const auto scale = [](int value, int by, int design) { return design ? value * by / design : 0; };
    // The sign picks the ratio: a positive height scales with the ascent, a negative one with the
    // descent, and depth does the reverse. With ascent 20 and design ascent 800, a height of 500
    // becomes 10000 / 800 = 12 and a depth of -100 becomes -2.
    height = height > 0 ? scale(height, ascent, designAscent) : height < 0 ? scale(height, descent, designDescent) : 0;
    depth = depth > 0 ? scale(depth, descent, designDescent) : depth < 0 ? scale(depth, ascent, designAscent) : 0;
}

void FontTables::GlyphExtent(std::uint16_t code, int ascent, int descent, int& height, int& depth, int& third) const
{
    // Cleared first, so every early return below reports an empty extent.
    height = depth = third = 0;
    if (current_ == kNoRecord) return;
    const FontMetricsRecord& record = *records_[static_cast<size_t>(current_)];
    const std::uint16_t* index = record.extentIndex.Find(code);
    // The index comes from the file and may point past the triples that were read.
    if (!index || *index >= record.extents.size()) return;
    const GlyphTriple& t = record.extents[*index];
    height = t[0];
    depth = t[1];
    // The third value is passed on in design units; only height and depth are scaled.
    third = t[2];
    ScaleExtent(ascent, descent, record.designAscent, record.designDescent, height, depth);
}

void FontTables::ScaleGlyphExtent(std::uint16_t code, int ascent, int descent, int designAscent, int designDescent, int& height, int& depth,
                                  int& third) const
{
    // Height and depth both 0 mean that the caller brings no extent, so it is looked up by code in
    // the current record. Otherwise the given values are scaled in place and third is left alone.
    if (height == 0 && depth == 0) {
        GlyphExtent(code, ascent, descent, height, depth, third);
        return;
    }
    // If either design size is below 1, both are replaced, so that the pair comes from one source.
    // Without a current record the given values are used as they are.
    if ((designAscent < 1 || designDescent < 1) && current_ != kNoRecord) {
        designAscent = records_[static_cast<size_t>(current_)]->designAscent;
        designDescent = records_[static_cast<size_t>(current_)]->designDescent;
    }
    ScaleExtent(ascent, descent, designAscent, designDescent, height, depth);
}

bool FontTables::FindInMap(int n, std::uint16_t code, MappedGlyph& out) const
{
    // n counts from 1 to 4, the array from 0.
    const CharacterMap& map = maps_[static_cast<size_t>(n - 1)];
    const CharacterEntry* entry = map.entries.Find(code);
    // A miss leaves out untouched, which lets MapGlyph and MapAccent try one map after another on
    // the same result.
    if (!entry) return false;
    out.glyph = entry->glyph;
    // If no face has the entry's id, the glyph is still replaced, while the face name and
    // character set keep what the caller put there.
    for (const CharacterFace& face : map.faces) {
        if (face.id != entry->faceId) continue;
        out.face = TextString(face.name.c_str());
        out.charset = face.charset;
        out.flags = face.flags;
        out.designAscent = face.designAscent;
        out.designDescent = face.designDescent;
        break;
    }
    if (entry->extentIndex < map.extents.size()) out.extent = map.extents[entry->extentIndex];
    return true;
}

void FontTables::FinishMapping(MappedGlyph& out) const
{
    // Coverage is looked up by the final glyph code, and only when the character set is the
    // default one; otherwise the mask stays 0. This is why it runs after all mapping.
    if (out.charset == defaultCharset_) out.coverage = Coverage(out.glyph);
}

MappedGlyph FontTables::MapGlyph(std::uint16_t code) const
{
    MappedGlyph out;
    out.glyph = code;
    out.charset = defaultCharset_;
    // The first map that has the code wins, in the order 2, 1, 4, and the later ones are not
    // searched. When none has it, out keeps the code itself with no face name and the default
    // character set.
    const bool found = ((options_ & kUseMap2) && FindInMap(2, code, out)) || ((options_ & kUseMap1) && FindInMap(1, code, out)) ||
                       (eastAsian_ && FindInMap(4, code, out));
    (void)found;
    FinishMapping(out);
    return out;
}

MappedGlyph FontTables::MapAccent(std::uint16_t code) const
{
    MappedGlyph out;
    out.glyph = code;
    out.charset = defaultCharset_;
    // Map 3 needs its option and map 4 an East Asian setup. Only when neither supplies the code do
    // the built-in spacing accents apply: 0x0301 then becomes 0x00B4.
    if (!((options_ & kUseAccentMap) && FindInMap(3, code, out)) && !(eastAsian_ && FindInMap(4, code, out))) {
        if (const std::uint16_t spacing = SpacingAccent(code)) out.glyph = spacing;
        else FindInMap(3, code, out);
    }
    FinishMapping(out);
    return out;
}
