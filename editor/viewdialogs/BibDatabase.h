// A BibTeX database read for browsing: the entries of the chosen types,
// optionally only those whose field contains a search text, listed page by
// page as "key<TAB>value of the field". The file is only read. One scan
// counts the entries, records where each page starts and which page each
// initial letter starts on (when the keys are in alphabetical order); only
// three pages of lines are held, the others are read again from their
// offsets when asked for.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

struct BibFilter {
    std::vector<std::string> types;  // entry types listed (compared ignoring case)
    std::string field;  // the field shown after the key and searched
    std::string text;  // search text; empty lists every entry of the types
    bool caseSensitive = false;
};

struct BibLine {
    std::string text;  // key, a tab, the field's value as written
    std::int64_t offset = -1;  // where the entry's first line starts
};

class BibDatabase {
public:
    static constexpr int kPageLines = 17;
    static constexpr int kCachedPages = 3;
    static constexpr std::size_t kLineLimit = 20000, kEntryLimit = 19999, kShownLimit = 999;

    // False when the file cannot be read.
    bool Open(const std::string& path);
    bool IsOpen() const { return file_.is_open(); }
    void SetFilter(const BibFilter& filter);
    const BibFilter& Filter() const { return filter_; }

    // Reads the whole file once under the filter.
    void Scan();
    int Total() const { return total_; }
    int PageCount() const { return total_ == 0 ? 0 : lastPage_ + 1; }
    bool Sorted() const { return !unsorted_; }
    // The page on which keys beginning with letter (A..Z, any case) start,
    // or the next letter present; -1 when unsorted or no letter.
    int LetterPage(char letter) const;
    // The lines of a page (empty when out of range or unreadable).
    const std::vector<BibLine>& Page(int page);
    // The entry's lines from offset until its braces close (trimmed at the
    // end); false when its first line cannot be read.
    bool EntryLines(std::int64_t offset, std::vector<std::string>& lines);

    // The key of a listed line: up to its first tab (the whole line when
    // it has none, empty when the tab comes first).
    static std::string KeyOfLine(const std::string& line);

private:
    struct Slot {
        int page = -1;
        std::int64_t stamp = -1;
        std::vector<BibLine> lines;
    };
    bool ReadLine(std::string& line, std::int64_t* offset = nullptr);
    // Whether the entry starting with line passes the filter; reads more
    // lines from the file when the key or the field lies further on.
    bool TestEntry(const std::string& line, bool wantText, std::string& key, std::string& text);
    bool FindField(std::string buffer, std::size_t at, std::string& value);
    bool Contains(const std::string& value) const;
    std::vector<BibLine>& Load(int page);

    std::ifstream file_;
    BibFilter filter_;
    std::string upper_, lower_;
    int total_ = 0, lastPage_ = 0;
    bool unsorted_ = false;
    std::array<int, 26> letterPage_{};
    std::vector<std::int64_t> pageOffsets_;
    std::array<Slot, kCachedPages> slots_;
    std::int64_t stamp_ = 0;
    std::vector<BibLine> none_;
};
