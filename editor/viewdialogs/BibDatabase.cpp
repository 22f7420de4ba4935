#include "BibDatabase.h"

#include <algorithm>
#include <cctype>
#include "AsciiText.h"

namespace {

using asciitext::IsBlank;
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

std::string TrimmedEnd(std::string text)
{
    while (!text.empty() && IsBlank(text.back())) text.pop_back();
    return text;
}

std::string Trimmed(const std::string& text) { return asciitext::Trimmed(text); }

// The key after '{' at `at`: up to the first character at or below the
// blank or a comma.
std::string KeyAt(const std::string& line, std::size_t at)
{
    while (at < line.size() && IsBlank(line[at])) ++at;
    std::size_t end = at;
    while (end < line.size() && static_cast<unsigned char>(line[end]) > ' ' && line[end] != ',') ++end;
    return line.substr(at, end - at);
}

}  // namespace

bool BibDatabase::Open(const std::string& path)
{
    file_.close();
    file_.clear();
    file_.open(path, std::ios::binary);
    return file_.is_open();
}

void BibDatabase::SetFilter(const BibFilter& filter)
{
    filter_ = filter;
    upper_.clear();
    lower_.clear();
    if (!filter_.text.empty() && !filter_.caseSensitive) {
        for (char c : filter_.text) {
            upper_ += Upper(c);
            lower_ += Lower(c);
        }
    }
}

bool BibDatabase::ReadLine(std::string& line, std::int64_t* offset)
{
    if (!file_.good()) return false;
    const std::int64_t at = static_cast<std::int64_t>(file_.tellg());
    if (!std::getline(file_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kLineLimit) line.resize(kLineLimit);
    if (offset) *offset = at;
    return true;
}

bool BibDatabase::Contains(const std::string& value) const
{
    const std::string& text = filter_.text;
    if (value.size() < text.size()) return false;
    if (filter_.caseSensitive) return value.find(text) != std::string::npos;
    for (std::size_t start = 0; start + text.size() <= value.size(); ++start) {
        std::size_t j = 0;
        while (j < text.size() && (value[start + j] == upper_[j] || value[start + j] == lower_[j])) ++j;
        if (j == text.size()) return true;
    }
    return false;
}

// Walks the fields of the entry from `at` (just after the key) and gives
// the raw value of the filter's field. Lines are joined by one blank (their
// indentation dropped) as they are needed, up to the entry limit.
bool BibDatabase::FindField(std::string buffer, std::size_t at, std::string& value)
{
    const auto more = [&] {
        if (buffer.size() >= kEntryLimit) return false;
        std::string next;
        if (!ReadLine(next)) return false;
        buffer += ' ';
        buffer += Trimmed(next);
        if (buffer.size() > kEntryLimit) buffer.resize(kEntryLimit);
        return true;
    };
    // The character at position i, reading more lines when needed; 0 at
    // the end of the entry's text.
    const auto at_ = [&](std::size_t i) -> char {
        while (i >= buffer.size())
            if (!more()) return 0;
        return buffer[i];
    };
    const auto skipBlanks = [&](std::size_t& i) {
        while (IsBlank(at_(i))) ++i;
    };
    std::size_t i = at;
    for (;;) {
        skipBlanks(i);
        const char c = at_(i);
        if (c != ',') return false;  // '}' ends the entry; anything else is not a field
        ++i;
        skipBlanks(i);
        std::size_t nameEnd = i;
        while (at_(nameEnd) && !IsBlank(at_(nameEnd)) && at_(nameEnd) != '=' && at_(nameEnd) != '}' && at_(nameEnd) != ',') ++nameEnd;
        if (nameEnd == i) return false;
        const std::string name = buffer.substr(i, nameEnd - i);
        i = nameEnd;
        skipBlanks(i);
        if (at_(i) != '=') return false;
        ++i;
        skipBlanks(i);
        const std::size_t start = i;
        const char open = at_(i);
        if (open == 0) return false;
        if (open == '"') {
            ++i;
            while (at_(i) && !(at_(i) == '"' && buffer[i - 1] != '\\')) ++i;
            if (!at_(i)) return false;
            ++i;
        } else if (open == '{') {
            int depth = 0;
            for (;;) {
                const char d = at_(i);
                if (d == 0) return false;
                if (d == '\\') {
                    i += 2;
                    continue;
                }
                ++i;
                if (d == '{') ++depth;
                else if (d == '}' && --depth == 0) break;
            }
        } else {
            while (at_(i) && !IsBlank(at_(i)) && at_(i) != ',' && at_(i) != '}') ++i;
        }
        if (SameIgnoringCase(name, filter_.field)) {
            value = buffer.substr(start, i - start);
            return true;
        }
    }
}

bool BibDatabase::TestEntry(const std::string& line, bool wantText, std::string& key, std::string& text)
{
    if (line.empty() || line[0] != '@' || filter_.types.empty()) return false;
    const std::size_t brace = line.find('{');
    if (brace == std::string::npos) return false;
    const std::string type = TrimmedEnd(line.substr(1, brace - 1));
    if (std::none_of(filter_.types.begin(), filter_.types.end(), [&](const std::string& t) { return SameIgnoringCase(t, type); }))
        return false;
    std::string buffer = line;
    key = KeyAt(line, brace + 1);
    std::size_t after = 0;
    if (!key.empty()) {
        after = line.find(key, brace + 1) + key.size();
    } else {
        // The key on a line of its own.
        std::string next;
        while (key.empty()) {
            if (!ReadLine(next)) return false;
            next = Trimmed(next);
            key = KeyAt(next, 0);
        }
        buffer = next;
        after = key.size();
    }
    std::string value;
    bool found = false;
    if (!filter_.field.empty() && (!filter_.text.empty() || wantText)) found = FindField(buffer, after, value);
    if (!filter_.text.empty() && (!found || !Contains(value))) return false;
    if (wantText) {
        text = key;
        if (found) {
            text += '\t';
            text += value;
        }
        if (text.size() > kShownLimit) text.resize(kShownLimit);
    }
    return true;
}

void BibDatabase::Scan()
{
    total_ = 0;
    lastPage_ = 0;
    unsorted_ = false;
    stamp_ = 0;
    letterPage_.fill(-1);
    pageOffsets_.clear();
    for (Slot& slot : slots_) slot = Slot();
    if (!file_.is_open()) return;
    file_.clear();
    file_.seekg(0);
    char lastLetter = '@';
    int inPage = 0;
    std::string line, key, text;
    std::int64_t offset = 0;
    while (ReadLine(line, &offset)) {
        const bool wantText = total_ < kCachedPages * kPageLines;
        if (!TestEntry(line, wantText, key, text)) continue;
        if (total_ == 0) {
            pageOffsets_.push_back(offset);
        } else if (inPage == kPageLines) {
            ++lastPage_;
            pageOffsets_.push_back(offset);
            inPage = 0;
        }
        const char first = key[0];
        if (!unsorted_ && std::isalpha(static_cast<unsigned char>(first))) {
            const char letter = Upper(first);
            if (letter > lastLetter) {
                for (char c = static_cast<char>(lastLetter + 1); c <= letter; ++c)
                    if (c >= 'A' && c <= 'Z') letterPage_[static_cast<std::size_t>(c - 'A')] = lastPage_;
                lastLetter = letter;
            } else if (letter < lastLetter) {
                unsorted_ = true;
            }
        }
        ++inPage;
        ++total_;
        if (wantText) {
            Slot& slot = slots_[static_cast<std::size_t>(lastPage_)];
            slot.page = lastPage_;
            slot.lines.push_back({text, offset});
        }
    }
    if (!unsorted_)
        for (int c = 25; c >= 0 && letterPage_[static_cast<std::size_t>(c)] == -1; --c)
            letterPage_[static_cast<std::size_t>(c)] = lastPage_;
}

int BibDatabase::LetterPage(char letter) const
{
    if (unsorted_ || total_ == 0 || !std::isalpha(static_cast<unsigned char>(letter))) return -1;
    return letterPage_[static_cast<std::size_t>(Upper(letter) - 'A')];
}

std::vector<BibLine>& BibDatabase::Load(int page)
{
    for (Slot& slot : slots_)
        if (slot.page == page) return slot.lines;
    Slot* oldest = &slots_[0];
    for (Slot& slot : slots_)
        if (slot.stamp < oldest->stamp) oldest = &slot;
    file_.clear();
    file_.seekg(pageOffsets_[static_cast<std::size_t>(page)]);
    if (!file_.good()) return none_;
    oldest->lines.clear();
    oldest->page = page;
    std::string line, key, text;
    std::int64_t offset = 0;
    while (static_cast<int>(oldest->lines.size()) < kPageLines && ReadLine(line, &offset))
        if (TestEntry(line, true, key, text)) oldest->lines.push_back({text, offset});
    return oldest->lines;
}

const std::vector<BibLine>& BibDatabase::Page(int page)
{
    if (page < 0 || page >= PageCount()) return none_;
    std::vector<BibLine>& lines = Load(page);
    for (Slot& slot : slots_)
        if (slot.page == page) slot.stamp = ++stamp_;
    return lines;
}

bool BibDatabase::EntryLines(std::int64_t offset, std::vector<std::string>& lines)
{
    lines.clear();
    if (!file_.is_open()) return false;
    file_.clear();
    file_.seekg(offset);
    std::string line;
    int depth = 0;
    while (ReadLine(line)) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\') ++i;
            else if (line[i] == '{') ++depth;
            else if (line[i] == '}') --depth;
        }
        lines.push_back(TrimmedEnd(line));
        if (depth <= 0) break;
    }
    return !lines.empty();
}

std::string BibDatabase::KeyOfLine(const std::string& line)
{
    const std::size_t tab = line.find('\t');
    if (tab == 0) return std::string();
    return tab == std::string::npos ? line : line.substr(0, tab);
}
