// Browsing a BibTeX database: which entries are listed under a filter,
// what each line shows, how entries fall on pages of 17, the page of each
// initial letter, and pages read again once they left the cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BibDatabase.h"

namespace {

// Keeps the text of each line and drops its offset, so a page can be compared with plain strings.
std::vector<std::string> Texts(const std::vector<BibLine>& lines)
{
    std::vector<std::string> texts;
    for (const BibLine& line : lines) texts.push_back(line.text);
    return texts;
}

// Lets three entry types through. The field is both the one shown and the one searched, and an
// empty text means no search.
BibFilter Filter(const std::string& field, const std::string& text = "", bool caseSensitive = false)
{
    return BibFilter{{"article", "book", "misc"}, field, text, caseSensitive};
}

// A database of keys "k" + index, whose initials follow `initials`.
std::string WriteDatabase(const std::string& name, const std::string& initials, int perInitial)
{
    const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / name;
    std::ofstream out(path);
    // The number runs on across the initials: "bc" with 2 per initial gives bkey0, bkey1, ckey2
    // and ckey3. An entry's number is therefore its place in the file, which the page tests rely
    // on.
    int n = 0;
    for (char initial : initials)
        for (int i = 0; i < perInitial; ++i, ++n)
            out << "@book{" << initial << "key" << n << ",\n  author = {Writer " << n << "},\n  year = 2000\n}\n\n";
    // The stream is closed on leaving the function, so the file is completely written before a
    // test opens it.
    return path.string();
}

TEST(BibDatabaseTest, ListsTheEntriesTheFilterLetThroughWithTheFieldAsWritten)
{
    struct Case {
        const char* name;
        BibFilter filter;
        std::vector<std::string> lines;
    };
    // Values keep their braces or quotes, and one spread over several lines is joined with single
    // spaces. Without search text an entry lacking the field is listed by its key alone, like
    // zeta99 in the first case; with search text such entries drop out, as in the last case.
    const Case cases[] = {
        {"all types, authors shown",
         Filter("author"),
         {"knuth84\t{Donald E. Knuth}", "lamport86\t{Leslie {Lamport} and Others}", "mittelbach04\t\"Frank Mittelbach\"", "zeta99"}},
        {"a type left out", {{"book"}, "year", "", false}, {"knuth84\t1984"}},
        {"no type at all", {{}, "author", "", false}, {}},
        {"search in a value over three lines", Filter("author", "lamport"), {"lamport86\t{Leslie {Lamport} and Others}"}},
        {"search with case", Filter("author", "lamport", true), {}},
        {"search a quoted value with an escaped quote", Filter("journal", "news"), {"lamport86\t\"TUGboat \\\"news\\\"\""}},
        {"search text nowhere", Filter("title", "Nowhere"), {}},
        {"field the entry lacks", Filter("note", "author"), {"zeta99\t{no author here}"}},
    };
    for (const Case& c : cases) {
        BibDatabase database;
        ASSERT_TRUE(database.Open(std::string(LW_TESTDATA_DIR) + "/bib/refs.bib"));
        database.SetFilter(c.filter);
        // The filter is set before the scan, and totals and pages are read after it.
        database.Scan();
        EXPECT_EQ(database.Total(), static_cast<int>(c.lines.size())) << c.name;
        // Page 0 is enough, since no case expects more lines than the 17 of one page.
        EXPECT_EQ(Texts(database.Page(0)), c.lines) << c.name;
    }
}

TEST(BibDatabaseTest, AnEntryIsShownWholeFromItsFirstLine)
{
    BibDatabase database;
    ASSERT_TRUE(database.Open(std::string(LW_TESTDATA_DIR) + "/bib/refs.bib"));
    database.SetFilter(Filter("author"));
    database.Scan();
    // Checked with ASSERT because the second line of the page is indexed next.
    ASSERT_EQ(database.Page(0).size(), 4u);
    std::vector<std::string> lines;
    // The offset kept with the listed line leads back to the entry, here lamport86, whose lines
    // come with their indentation, unlike the joined value in the list.
    ASSERT_TRUE(database.EntryLines(database.Page(0)[1].offset, lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"@article{lamport86,", "  title = {Document Preparation},", "  author = {Leslie",
                                               "            {Lamport} and", "            Others},", "  journal = \"TUGboat \\\"news\\\"\",",
                                               "  year = 1986", "}"}));
    // The key is what stands before the tab, so a line that starts with the tab has an empty key.
    EXPECT_EQ(BibDatabase::KeyOfLine("lamport86\t{Leslie}"), "lamport86");
    EXPECT_EQ(BibDatabase::KeyOfLine("\t{Leslie}"), "");
}

TEST(BibDatabaseTest, EntriesFallOnPagesOfSeventeen)
{
    struct Case {
        int entries;
        int pages;
    };
    // Counts on both sides of a page border: 51 entries fill 3 pages exactly, while 52 need a
    // fourth that holds 52 - 3 * 17 = 1 entry.
    for (const Case c : {Case{17, 1}, Case{18, 2}, Case{51, 3}, Case{52, 4}}) {
        // Each round has its own database, gone before the next round writes count.bib again.
        BibDatabase database;
        ASSERT_TRUE(database.Open(WriteDatabase("count.bib", "a", c.entries)));
        database.SetFilter(Filter("author"));
        database.Scan();
        EXPECT_EQ(database.Total(), c.entries);
        EXPECT_EQ(database.PageCount(), c.pages) << c.entries;
        EXPECT_EQ(database.Page(c.pages - 1).size(), static_cast<std::size_t>(c.entries - (c.pages - 1) * 17)) << c.entries;
    }
}

TEST(BibDatabaseTest, PagesPastTheCacheAreReadAgainFromTheirPlace)
{
    // 6 initials of 17 keys: page n holds the keys of initial n.
    BibDatabase database;
    ASSERT_TRUE(database.Open(WriteDatabase("pages.bib", "bcdfgh", 17)));
    database.SetFilter(Filter("author"));
    database.Scan();
    ASSERT_EQ(database.PageCount(), 6);
    // The order jumps about and returns to page 5 after four other pages, so a page must come out
    // right whatever was read before it.
    for (int page : {5, 0, 3, 4, 1, 5, 2}) {
        const std::vector<BibLine>& lines = database.Page(page);
        ASSERT_EQ(lines.size(), 17u) << page;
        // Page 3, for example, starts with entry 51 and the initial f, so its first line is
        // fkey51, a tab and {Writer 51}.
        const int first = page * 17;
        EXPECT_EQ(lines.front().text,
                  std::string(1, "bcdfgh"[page]) + "key" + std::to_string(first) + "\t{Writer " + std::to_string(first) + "}");
    }
}

TEST(BibDatabaseTest, ALetterLeadsToThePageOfTheFirstKeyWithIt)
{
    BibDatabase database;
    // With 17 keys per initial every letter starts a new page: b is page 0, c page 1, d page 2, f
    // page 3, g page 4 and h page 5.
    ASSERT_TRUE(database.Open(WriteDatabase("letters.bib", "bcdfgh", 17)));
    database.SetFilter(Filter("author"));
    database.Scan();
    // Within a letter the numbers rise by value, so bkey9 stands before bkey10. Sorted must accept
    // this although it is not plain string order.
    ASSERT_TRUE(database.Sorted());
    struct Case {
        char letter;
        int page;
    };
    // Before the first key, a missing letter (the next one present), after
    // the last key's letter (the last page), any case.
    for (const Case c : {Case{'a', 0}, Case{'B', 0}, Case{'c', 1}, Case{'e', 3}, Case{'F', 3}, Case{'h', 5}, Case{'z', 5}})
        EXPECT_EQ(database.LetterPage(c.letter), c.page) << c.letter;
    // A character that is not a letter has no page, even in a sorted database.
    EXPECT_EQ(database.LetterPage('1'), -1);

    BibDatabase unsorted;
    // The a keys come after the c keys, which breaks the order. LetterPage then gives -1 even for
    // b, which the file does contain.
    ASSERT_TRUE(unsorted.Open(WriteDatabase("unsorted.bib", "bcadef", 4)));
    unsorted.SetFilter(Filter("author"));
    unsorted.Scan();
    EXPECT_FALSE(unsorted.Sorted());
    EXPECT_EQ(unsorted.LetterPage('b'), -1);
}

}  // namespace
