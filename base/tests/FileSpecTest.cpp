/*
 * Tests a path type that reads Windows, share, URL, Unix and classic Macintosh spellings into one
 * canonical text plus a linked list of components, and the operations built on that list. Most
 * tests are tables that run one operation over many spellings and compare the canonical text,
 * which uses backslashes except in URLs. A path may also carry a base path, which relative forms
 * are resolved against or made from. The last tests need real files and use a temporary folder.
 */
#include "FileSpec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The component list as "kind[text] ..." so that kinds and starts are
// checked together.
std::string Describe(const FileSpec& spec)
{
    std::string out;
    const std::string text = spec.GetText().str();
    // A component stores just its start, so it ends where the next one starts and the last ends
    // with the text. That is why the closing component prints as "11[]".
    for (const PathComponent* c = spec.GetComponents(); c; c = c->next) {
        const int end = c->next ? c->next->start : static_cast<int>(text.size());
        if (!out.empty()) out += ' ';
        out += std::to_string(c->kind) + "[" + text.substr(c->start, end - c->start) + "]";
    }
    return out;
}

std::string Text(const FileSpec& spec) { return spec.GetText().str(); }

// The base has to be absolute, or SetBasePath refuses it and the returned path has no base; the
// check here makes that visible at the caller.
FileSpec WithBase(const char* path, const char* base)
{
    // The braces matter: with parentheses this line would declare a function taking a parameter
    // named path.
    FileSpec spec{TextString(path)};
    EXPECT_TRUE(spec.SetBasePath(FileSpec(TextString(base))));
    return spec;
}

TEST(FileSpecTest, ParsesAndCanonicalises)
{
    // In the component strings the number is the kind and the brackets hold its text.
    // "c:/dir/f.txt" shows a drive, its colon, a separator, a name, a separator, a name and the
    // closing entry. Some entries have no text, as "0[]", but still take a place in the list,
    // which matters when components are counted.
    struct Case {
        const char* input;
        const char* canonical;
        const char* components;
    };
    // Leading colons count levels: one is the current folder, two its parent, three the parent
    // above that, so ":::a" becomes "..\..\a". A longer word before a colon is a volume and loses
    // the colon, while a single drive letter keeps it. Server and share together form one
    // component.
    const Case cases[] = {
        {"c:/dir/f.txt", "c:\\dir\\f.txt", "2[c] 0[:] 5[\\] 7[dir] 5[\\] 7[f.txt] 11[]"},
        {"//srv/share/x/y", "\\\\srv\\share\\x\\y", "2[\\\\srv\\share] 5[\\] 7[x] 5[\\] 7[y] 11[]"},
        {"http://host.org/a/b.htm?x=1", "http://host.org/a/b.htm?x=1", "3[http://host.org] 5[/] 7[a] 5[/] 7[b.htm] 10[?x=1] 11[]"},
        {"mailto:a@b.org", "mailto:a@b.org", "3[mailto:] 7[a@b.org] 11[]"},
        {"news:comp.lang", "news:comp.lang", "3[news:] 7[comp.lang] 11[]"},
        {".profile", ".profile", "8[.] 9[profile] 11[]"},
        {"../x", "..\\x", "4[..\\] 0[] 7[x] 11[]"},
        {"./x", ".\\x", "6[.\\] 0[] 7[x] 11[]"},
        {"..", "..\\", "4[..\\] 11[]"},
        {"a/b", "a\\b", "7[a] 5[\\] 7[b] 11[]"},
        {"c:x", "c:x", "2[c] 0[:] 7[x] 11[]"},
        {"\\x/y", "\\x\\y", "1[\\] 7[x] 5[\\] 7[y] 11[]"},
        {"a\\..\\b", "a\\..\\b", "7[a] 5[\\] 4[..\\] 7[b] 11[]"},
        // Classic Macintosh forms.
        {":a:b", ".\\a\\b", "6[.\\] 7[a] 5[\\] 7[b] 11[]"},
        {"::a", "..\\a", "4[..\\] 7[a] 11[]"},
        {":::a", "..\\..\\a", "4[..\\] 4[..\\] 7[a] 11[]"},
        {"HD:Folder:f", "HD\\Folder\\f", "2[HD] 5[\\] 7[Folder] 5[\\] 7[f] 11[]"},
        {"Vol:/x", "Vol\\x", "2[Vol] 0[] 5[\\] 7[x] 11[]"},
        // A name that follows ".." directly is kept, not swallowed.
        {"a\\..b", "a\\..\\b", "7[a] 5[\\] 4[..\\] 7[b] 11[]"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const FileSpec spec{TextString(c.input)};
        EXPECT_EQ(Text(spec), c.canonical) << c.input;
        EXPECT_EQ(Describe(spec), c.components) << c.input;
    }
}

TEST(FileSpecTest, TextWithZeroByteStopsThere)
{
    // The length of 5 puts the zero byte inside the TextString; parsing still ends there. A zero
    // in first place leaves an empty path.
    const FileSpec spec{TextString("ab\0cd", 5)};
    EXPECT_EQ(Text(spec), "ab");
    EXPECT_EQ(Describe(spec), "7[ab] 11[]");
    EXPECT_EQ(Text(FileSpec(TextString("\0x", 2))), "");
}

TEST(FileSpecTest, CopiesKeepTextComponentsAndBase)
{
    FileSpec a = WithBase("c:\\a\\x\\f", "c:\\a\\");
    FileSpec b(a);
    FileSpec c;
    c = a;
    FileSpec& same = c;
    c = same;  // self-assignment changes nothing
    for (FileSpec* s : {&b, &c}) {
        EXPECT_EQ(Describe(*s), Describe(a));
        EXPECT_EQ(s->GetBaseText().str(), "c:\\a\\");
        EXPECT_TRUE(s->MakeRelativeToBase());
        EXPECT_EQ(Text(*s), "x\\f");
    }
    // Both copies were changed above, so an intact source shows that they share neither text nor
    // component list with it.
    EXPECT_EQ(Text(a), "c:\\a\\x\\f");
    a.Clear();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetComponents(), nullptr);
}

TEST(FileSpecTest, FileNameCharacters)
{
    // The short set is the stricter one: space, '+', '[', '=', ';' and ',' pass just as long
    // names. The backslash passes both sets, so a character that passes may still split a path.
    struct Case {
        char ch;
        bool longName;
        bool shortName;
    };
    const Case cases[] = {
        {'a', true, true},   {'\\', true, true},  {'.', true, true},   {'?', false, false}, {'*', false, false},
        {':', false, false}, {'|', false, false}, {'"', false, false}, {'<', false, false}, {' ', true, false},
        {'+', true, false},  {'[', true, false},  {'=', true, false},  {';', true, false},  {',', true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFileNameChar(kLongFileNameChars, c.ch), c.longName) << c.ch;
        EXPECT_EQ(IsFileNameChar(kShortFileNameChars, c.ch), c.shortName) << c.ch;
    }
}

TEST(FileSpecTest, Queries)
{
    // Relative and absolute are not opposites: ".profile" is neither, and a ".." makes "c:\a\..\f"
    // count as relative despite its drive. In these rows the depth is the number of separators,
    // less one for each ".." and less one more: "c:\a\f" has two, so 1. A depth of -1 goes with a
    // false result.
    struct Case {
        const char* path;
        bool relative, absolute, url, unc, directoryForm;
        int depth;
        bool depthOk;
    };
    const Case cases[] = {
        {"c:\\a\\f", false, true, false, false, false, 1, true},     {"c:\\a\\", false, true, false, false, true, 1, true},
        {"c:\\a\\..\\f", true, false, false, false, false, 0, true}, {"a\\b", true, false, false, false, false, 0, true},
        {"x", true, false, false, false, false, -1, false},          {"", false, true, false, false, false, -1, false},
        {"c:", false, true, false, false, true, -1, false},          {"//srv/share/x", false, true, false, true, false, 0, true},
        {"http://h/a/", false, true, true, false, true, 1, true},    {".profile", false, false, false, false, true, -1, false},
    };
    for (const Case& c : cases) {
        const FileSpec spec{TextString(c.path)};
        EXPECT_EQ(spec.IsRelative(), c.relative) << c.path;
        EXPECT_EQ(spec.IsAbsolute(), c.absolute) << c.path;
        EXPECT_EQ(spec.IsUrl(), c.url) << c.path;
        EXPECT_EQ(spec.IsUnc(), c.unc) << c.path;
        EXPECT_EQ(spec.IsDirectoryForm(), c.directoryForm) << c.path;
        // Starting from 99 shows that GetDepth also writes its result when it returns false.
        int depth = 99;
        EXPECT_EQ(spec.GetDepth(depth), c.depthOk) << c.path;
        EXPECT_EQ(depth, c.depth) << c.path;
    }
}

TEST(FileSpecTest, PartsOfAPath)
{
    // The directory keeps its trailing separator, so directory and file name can be joined
    // directly. In directory form the last folder serves as the file name, as "a" in "c:\a\". A
    // bare ".profile" is all extension and has no name, while "x\.hidden" has both. The query of a
    // URL belongs to neither part, and a URL has no root here.
    struct Case {
        const char* path;
        const char* directory;
        const char* fileName;
        const char* baseName;
        const char* extension;
        const char* root;
    };
    const Case cases[] = {
        {"c:\\a\\b.txt", "c:\\a\\", "b.txt", "b", ".txt", "c:\\"},
        {"a.b.c", "", "a.b.c", "a.b", ".c", ""},
        {".profile", "", "", "", ".profile", ""},
        {"//srv/share/x/y.tex", "\\\\srv\\share\\x\\", "y.tex", "y", ".tex", "\\\\srv\\share\\"},
        {"c:\\a\\", "c:\\a\\", "a", "a", "", "c:\\"},
        {"x\\.hidden", "x\\", ".hidden", "", ".hidden", ""},
        {"http://h/a/b.htm?x=1", "http://h/a/", "b.htm", "b", ".htm", ""},
        {"noext", "", "noext", "noext", "", ""},
        {"..\\f.c", "..\\", "f.c", "f", ".c", ""},
    };
    for (const Case& c : cases) {
        const FileSpec spec{TextString(c.path)};
        EXPECT_EQ(Text(spec.GetDirectory()), c.directory) << c.path;
        EXPECT_EQ(Text(spec.GetFileName(false)), c.fileName) << c.path;
        // True leaves the extension off: "a.b.c" gives "a.b", cut at the last dot.
        EXPECT_EQ(Text(spec.GetFileName(true)), c.baseName) << c.path;
        EXPECT_EQ(Text(spec.GetExtension()), c.extension) << c.path;
        EXPECT_EQ(Text(spec.GetRoot()), c.root) << c.path;
    }
}

TEST(FileSpecTest, SplitNamePositions)
{
    // Positions are offsets into the canonical text: in "c:\d\a.tex" the name starts at 5 and the
    // extension, dot included, at 6 with length 4. A start of -1 with length 0 marks a missing
    // part.
    struct Case {
        const char* path;
        int nameStart, nameLength, extStart, extLength;
    };
    const Case cases[] = {
        {"c:\\d\\a.tex", 5, 1, 6, 4},
        {".profile", -1, 0, 0, 8},
        {"c:\\d\\", 3, 1, -1, 0},
        {"", -1, 0, -1, 0},
    };
    for (const Case& c : cases) {
        // The value 7 matches no expected start or length, so an output left unwritten fails the
        // check.
        int ns = 7, nl = 7, es = 7, el = 7;
        FileSpec{TextString(c.path)}.SplitName(ns, nl, es, el);
        EXPECT_EQ(ns, c.nameStart) << c.path;
        EXPECT_EQ(nl, c.nameLength) << c.path;
        EXPECT_EQ(es, c.extStart) << c.path;
        EXPECT_EQ(el, c.extLength) << c.path;
    }
}

TEST(FileSpecTest, Ancestors)
{
    // Level 0 is the folder that holds the file, and each further level drops one folder. The root
    // is the last answer; going above it gives an empty path.
    const FileSpec spec{TextString("c:\\a\\b\\f.txt")};
    EXPECT_EQ(Text(spec.GetAncestor(0)), "c:\\a\\b\\");
    EXPECT_EQ(Text(spec.GetAncestor(1)), "c:\\a\\");
    EXPECT_EQ(Text(spec.GetAncestor(2)), "c:\\");
    EXPECT_EQ(Text(spec.GetAncestor(3)), "");
    EXPECT_EQ(Text(FileSpec(TextString("f.txt")).GetAncestor(0)), "");
}

TEST(FileSpecTest, PathStyles)
{
    // Styles 0 and 1 keep the canonical form of "c:\a\b", 2 and 5 use slashes and drop the drive,
    // 3 uses colons, and 4 uses slashes but keeps the drive. In style 3 a rooted "\x\y" starts
    // with a plain name, while a relative path starts with a colon.
    struct Case {
        const char* path;
        int style;
        const char* expected;
    };
    const Case cases[] = {
        {"c:\\a\\b", 4, "c:/a/b"},
        {"//srv/share/x", 4, "//srv/share/x"},
        {"c:\\a\\b", 0, "c:\\a\\b"},
        {"c:\\a\\b", 1, "c:\\a\\b"},
        {"c:\\a\\b", 2, "/a/b"},
        {"c:\\a\\b", 3, "c:a:b"},
        {"c:\\a\\b", 5, "/a/b"},
        {"\\x\\y", 2, "/x/y"},
        {"\\x\\y", 3, "x:y"},
        {".\\x", 2, "./x"},
        {"..\\x", 4, "../x"},
        {".profile", 2, ".profile"},
        {"HD:Folder:f", 3, "HD:Folder:f"},
        {":a:b", 3, ":a:b"},
        // A URL is always written in URL style.
        {"http://h/a/b.htm?q", 1, "http://h/a/b.htm?q"},
        {"http://h/a/b.htm?q", 3, "http://h/a/b.htm?q"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileSpec(TextString(c.path)).FormatPath(c.style).str(), c.expected) << c.path << " style " << c.style;
    }
}

// Messages show paths as this system writes them, never with the
// canonical "\\" separators (which read as part of one name here).
TEST(FileSpecTest, DisplayTextIsTheNativeForm)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"testdata\\latex\\unterminated.tex", "testdata/latex/unterminated.tex"},
        {"/tmp/a/b.tex", "/tmp/a/b.tex"},
        {"\\tmp\\b.tex", "/tmp/b.tex"},
        {"..\\x.tex", "../x.tex"},
        {"c:\\tmp\\b.tex", "/tmp/b.tex"},
        {"http://h/a/b.htm", "http://h/a/b.htm"},
        {"", ""},
    };
    // The native form has no place for a drive, so "c:\tmp\b.tex" is shown as "/tmp/b.tex".
    for (const Case& c : cases) EXPECT_EQ(FileSpec(TextString(c.path)).DisplayText().str(), c.expected) << c.path;
}

TEST(FileSpecTest, SubPathCountsComponents)
{
    // The first argument is a style as in FormatPath, the second the number of components to keep.
    // "c", ":" and "\" are three components, so 3 gives "c:\" and 4 adds the "a". A count of 0
    // keeps the whole path and a negative one gives an empty path. The result is canonical again,
    // whichever style was used.
    const FileSpec spec{TextString("c:\\a\\b\\f")};
    EXPECT_EQ(Text(spec.SubPath(0, 3)), "c:\\");
    EXPECT_EQ(Text(spec.SubPath(0, 4)), "c:\\a");
    EXPECT_EQ(Text(spec.SubPath(4, 0)), "c:\\a\\b\\f");
    EXPECT_EQ(Text(spec.SubPath(0, -1)), "");
    // In the Macintosh style SubPath writes a leading ".." as "::", which
    // reads back as the parent folder.
    EXPECT_EQ(Text(FileSpec(TextString("..\\x")).SubPath(3, 0)), "..\\x");
}

TEST(FileSpecTest, Compare)
{
    // Gives -1, 0 or 1 as an order, ignoring case, separator spelling and a trailing separator; a
    // path sorts before its own subfolders. The value 2 means the two forms differ in structure,
    // as "c:\a" and "c:a", so a positive result must not be read simply as "sorts after".
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"C:\\A\\f", "c:/a/F", 0},
        {"c:\\a\\", "c:\\a", 0},
        {"c:\\a", "c:\\a\\", 0},
        {"c:\\a", "c:\\a\\b", -1},
        {"c:\\a\\b", "c:\\a", 1},
        {"c:\\a", "c:\\b", -1},
        {"c:\\b", "c:\\a", 1},
        {"c:\\a", "c:a", 2},
        {"http://H/a", "http://h/A", 0},
        {"", "", 0},
        {"", "x", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileSpec(TextString(c.a)).Compare(FileSpec(TextString(c.b))), c.expected) << c.a << " vs " << c.b;
    }
}

TEST(FileSpecTest, AppendPath)
{
    // The last name counts as a folder even without a trailing separator, so "c:\a\f" plus "y"
    // gives "c:\a\f\y". Each leading ".." takes one folder off: "c:\a\b\" plus "..\x" drops "b". A
    // second path with its own drive or leading separator replaces the first completely. Surplus
    // ".." on a relative path is dropped, so "a\b" plus three of them and "x" leaves "x".
    struct Case {
        const char* path;
        const char* other;
        const char* expected;
    };
    const Case cases[] = {
        {"c:\\a\\b\\", "..\\x", "c:\\a\\x"},
        {"c:\\a\\f", "y", "c:\\a\\f\\y"},
        {"c:\\a", "d:\\z", "d:\\z"},
        {"c:\\a", "\\z", "\\z"},
        {"", "x", "x"},
        {"c:\\a", "", "c:\\a"},
        {"c:\\a\\", ".\\x", "c:\\a\\x"},
        {"c:\\a\\b\\", "..\\..\\x", "c:\\x"},
        {"a\\b", "..\\..\\..\\x", "x"},
        {"http://h/a/", "../b", "http://h/b"},
        {"http://h/a", "b", "http://h/a/b"},
        // ".." above the root stays at the root; the drive is not lost.
        {"c:\\", "..\\x", "c:\\x"},
        {"\\", "x", "\\x"},
        {"c:", "x", "c:x"},
        // A path that already ends in ".." keeps it.
        {"c:\\a\\..\\", "x", "c:\\a\\..\\x"},
    };
    for (const Case& c : cases) {
        FileSpec spec{TextString(c.path)};
        spec.AppendPath(FileSpec(TextString(c.other)));
        EXPECT_EQ(Text(spec), c.expected) << c.path << " + " << c.other;
    }
}

TEST(FileSpecTest, JoinConstructor)
{
    EXPECT_EQ(Text(FileSpec(FileSpec(TextString("c:\\a")), TextString("f.txt"))), "c:\\a\\f.txt");
    EXPECT_EQ(Text(FileSpec(FileSpec(TextString("c:\\a\\")), TextString("..\\f"))), "c:\\f");
    // A relative directory is made absolute against the current directory.
    const FileSpec joined(FileSpec(TextString("sub")), TextString("f.txt"));
    // Built from the directory the process runs in, so the test does not rely on where it is
    // started.
    const FileSpec expected{TextString((std::filesystem::current_path() / "sub" / "f.txt").c_str())};
    EXPECT_EQ(joined.Compare(expected), 0) << Text(joined);
}

TEST(FileSpecTest, Normalize)
{
    // The result does not tell whether the path was resolved: "c:\a\b\..\..\d" becomes "c:\d" and
    // still returns false, so the text has to be read. A relative path needs a base; without one
    // "a\..\b" stays as written, with "c:\x\" it becomes "c:\x\b".
    struct Case {
        const char* path;
        const char* base;  // null: none
        bool result;
        const char* expected;
    };
    const Case cases[] = {
        {"c:\\a\\b\\..\\..\\d", nullptr, false, "c:\\d"},
        {"c:\\a\\b", nullptr, true, "c:\\a\\b"},
        {"c:\\a\\..", nullptr, false, "c:\\"},
        {"", nullptr, false, ""},
        {"a\\..\\b", nullptr, false, "a\\..\\b"},
        {"a\\..\\b", "c:\\x\\", false, "c:\\x\\b"},
        {"..\\b", "c:\\x\\y\\", true, "c:\\x\\b"},
        {"b", "c:\\x\\", true, "c:\\x\\b"},
        // A ".." right behind the root has no name to remove and stays.
        {"c:\\..\\x", nullptr, false, "c:\\..\\x"},
        // A URL resolves its own ".." (and never loops through its base).
        {"http://h/a/../b", nullptr, false, "http://h/b"},
        {"http://h/a/../b", "http://h/", false, "http://h/b"},
    };
    for (const Case& c : cases) {
        FileSpec spec{TextString(c.path)};
        if (c.base) { ASSERT_TRUE(spec.SetBasePath(FileSpec(TextString(c.base)))); }
        EXPECT_EQ(spec.Normalize(), c.result) << c.path;
        EXPECT_EQ(Text(spec), c.expected) << c.path;
    }
}

TEST(FileSpecTest, SetBasePathNeedsAnAbsolutePath)
{
    FileSpec spec{TextString("x")};
    // Refused are a relative path, an empty one and one that contains "..", although the last has
    // a drive. A refused call stores no base, which the empty base text confirms.
    EXPECT_FALSE(spec.SetBasePath(FileSpec(TextString("a\\b\\"))));
    EXPECT_FALSE(spec.SetBasePath(FileSpec()));
    EXPECT_FALSE(spec.SetBasePath(FileSpec(TextString("c:\\a\\..\\"))));
    EXPECT_TRUE(spec.GetBaseText().IsEmpty());
    EXPECT_TRUE(spec.SetBasePath(FileSpec(TextString("c:\\a\\"))));
}

TEST(FileSpecTest, MakeRelativeToBase)
{
    // The shared leading folders are dropped and each base folder left over becomes one "..": from
    // "c:\a\b\c\" to "c:\a\x\f" the shared part is "c:\a\", "b" and "c" give "..\..\" and "x\f"
    // follows. With different drives, shares or hosts nothing is shared, so the call fails and the
    // path stays as it was.
    struct Case {
        const char* path;
        const char* base;
        bool result;
        const char* expected;
    };
    const Case cases[] = {
        {"c:\\a\\x\\f", "c:\\a\\", true, "x\\f"},
        {"c:\\a\\x\\f", "c:\\a\\b\\", true, "..\\x\\f"},
        {"c:\\a\\x\\f", "d:\\", false, "c:\\a\\x\\f"},
        {"c:\\a\\x", "C:\\A\\", true, "x"},
        {"c:\\a\\x\\f", "c:\\a\\b\\c\\", true, "..\\..\\x\\f"},
        {"\\\\srv\\share\\f", "c:\\a\\", false, "\\\\srv\\share\\f"},
        {"http://h/a/f", "http://other/a/", false, "http://h/a/f"},
    };
    for (const Case& c : cases) {
        FileSpec spec = WithBase(c.path, c.base);
        EXPECT_EQ(spec.MakeRelativeToBase(), c.result) << c.path << " base " << c.base;
        EXPECT_EQ(Text(spec), c.expected) << c.path << " base " << c.base;
    }
    FileSpec noBase{TextString("c:\\a\\x")};
    EXPECT_FALSE(noBase.MakeRelativeToBase());
}

TEST(FileSpecTest, IsUnderBase)
{
    // The comparison goes by whole components, so "c:\ab\f" is outside although its text begins
    // with "c:\a". The base folder itself counts as inside. Relative paths are taken from the
    // base, which puts "x\y" inside and "..\b" outside.
    struct Case {
        const char* path;
        bool expected;
    };
    const Case cases[] = {
        {"c:\\a\\x\\f", true},
        {"C:\\A\\x", true},
        {"c:\\b\\f", false},
        {"c:\\a", true},
        {"x\\y", true},
        {"..\\b", false},
        {"c:\\ab\\f", false},
        {"d:\\a\\f", false},
        // ".." is resolved before the comparison.
        {"c:\\a\\..\\b", false},
        {"c:\\a\\x\\..\\y", true},
    };
    for (const Case& c : cases) { EXPECT_EQ(WithBase(c.path, "c:\\a\\").IsUnderBase(), c.expected) << c.path; }
    // Without a base there is nothing to be under, so the answer is false.
    EXPECT_FALSE(FileSpec(TextString("c:\\a\\x")).IsUnderBase());
}

TEST(FileSpecTest, TrailingSeparators)
{
    // The results tell whether the wanted form holds, not whether the text changed: adding to
    // "c:\a\" returns true and changes nothing. Removing fails on a bare drive, share or host and
    // behind "..", but "c:\" does lose its separator. In a URL the separator goes in front of the
    // query.
    struct Case {
        const char* path;
        bool addResult;
        const char* added;
        bool removeResult;
        const char* removed;
    };
    const Case cases[] = {
        {"c:\\a", true, "c:\\a\\", true, "c:\\a"},
        {"c:\\a\\", true, "c:\\a\\", true, "c:\\a"},
        {"c:", true, "c:\\", false, "c:"},
        {"c:\\", true, "c:\\", true, "c:"},
        {"//srv/share", true, "\\\\srv\\share\\", false, "\\\\srv\\share"},
        {"http://h", true, "http://h/", false, "http://h"},
        {"http://h/a?x=1", true, "http://h/a/?x=1", true, "http://h/a?x=1"},
        {"http://h/a/?x=1", true, "http://h/a/?x=1", true, "http://h/a?x=1"},
        {"c:\\a\\..\\", true, "c:\\a\\..\\", false, "c:\\a\\..\\"},
        {".profile", false, ".profile", false, ".profile"},
        {"", false, "", false, ""},
    };
    for (const Case& c : cases) {
        FileSpec add{TextString(c.path)};
        EXPECT_EQ(add.AddTrailingSeparator(), c.addResult) << c.path;
        EXPECT_EQ(Text(add), c.added) << c.path;
        // Starts again from the input, so that removal is not tested on the text the addition
        // left.
        FileSpec remove{TextString(c.path)};
        EXPECT_EQ(remove.RemoveTrailingSeparator(), c.removeResult) << c.path;
        EXPECT_EQ(Text(remove), c.removed) << c.path;
    }
}

TEST(FileSpecTest, SetExtension)
{
    // The extension is given with its dot and replaces the part from the last dot of the name, so
    // "a.b.c" with an empty one gives "a.b". A dot in a folder name does not count: "c:\a.d\f"
    // becomes "c:\a.d\f.x". A path in directory form is left alone, and an empty path becomes just
    // the extension.
    struct Case {
        const char* path;
        const char* extension;
        const char* expected;
    };
    const Case cases[] = {
        {"c:\\a\\f.txt", ".tex", "c:\\a\\f.tex"},
        {"c:\\a\\f", ".tex", "c:\\a\\f.tex"},
        {"a.b.c", "", "a.b"},
        {"", ".tex", ".tex"},
        {"c:\\a\\", ".tex", "c:\\a\\"},
        {"c:\\a.d\\f", ".x", "c:\\a.d\\f.x"},
        {"c:f.txt", ".log", "c:f.log"},
    };
    for (const Case& c : cases) {
        FileSpec spec{TextString(c.path)};
        spec.SetExtension(c.extension);
        EXPECT_EQ(Text(spec), c.expected) << c.path;
        // The C string and TextString entry points must give the same result, so both run on a
        // fresh path.
        FileSpec viaText{TextString(c.path)};
        viaText.SetExtensionText(TextString(c.extension));
        EXPECT_EQ(Text(viaText), c.expected) << c.path;
    }
}

TEST(FileSpecTest, ReplaceRoot)
{
    // Takes just the root of the other path and drops the rest of it, so "x" in "\\srv\share\x"
    // does not appear in the result. A relative path gains the root. If the other path has no
    // root, or this one has nothing behind its own, the call fails and changes nothing.
    struct Case {
        const char* path;
        const char* other;
        bool result;
        const char* expected;
    };
    const Case cases[] = {
        {"z:\\docs\\a", "\\\\srv\\share\\x", true, "\\\\srv\\share\\docs\\a"},
        {"\\\\srv\\share\\docs", "y:\\x", true, "y:\\docs"},
        {"docs\\a", "y:\\x", true, "y:\\docs\\a"},
        {"z:\\docs", "x\\y", false, "z:\\docs"},
        {"z:", "\\\\srv\\share", false, "z:"},
    };
    for (const Case& c : cases) {
        FileSpec spec{TextString(c.path)};
        EXPECT_EQ(spec.ReplaceRoot(FileSpec(TextString(c.other))), c.result) << c.path;
        EXPECT_EQ(Text(spec), c.expected) << c.path;
        // The text could be right while the component list still held old starts or kinds, so the
        // list is compared with one parsed afresh.
        EXPECT_EQ(Describe(spec), Describe(FileSpec(TextString(c.expected)))) << c.path;
    }
}

TEST(FileSpecTest, Abbreviate)
{
    // Folders give way to "..." until the text fits. The full path has 32 characters: a limit of
    // 40 keeps it, 30 allows the 27 of "c:\documents\...\report.tex", 20 the 17 of
    // "c:\...\report.tex", and 12 just the name. If even the name is too long the result is false,
    // and keepName decides between the uncut name and an empty text.
    struct Case {
        const char* path;
        int limit;
        bool keepName;
        bool result;
        const char* expected;
    };
    const Case cases[] = {
        {"c:\\documents\\projects\\report.tex", 20, false, true, "c:\\...\\report.tex"},
        {"c:\\documents\\projects\\report.tex", 30, false, true, "c:\\documents\\...\\report.tex"},
        {"c:\\documents\\projects\\report.tex", 40, false, true, "c:\\documents\\projects\\report.tex"},
        {"c:\\documents\\projects\\report.tex", 12, false, true, "report.tex"},
        {"c:\\dir\\averyveryverylongname.txt", 10, true, false, "averyveryverylongname.txt"},
        {"c:\\dir\\averyveryverylongname.txt", 10, false, false, ""},
        {"c:\\documents\\projects\\", 10, false, true, "projects"},
        {"\\\\server\\share\\documents\\report.tex", 24, false, true, "...\\...\\report.tex"},
    };
    for (const Case& c : cases) {
        // The old content shows that the target is overwritten on failure as well.
        TextString target("junk");
        EXPECT_EQ(FileSpec(TextString(c.path)).Abbreviate(target, c.limit, c.keepName), c.result) << c.path << " limit " << c.limit;
        EXPECT_EQ(target.str(), c.expected) << c.path << " limit " << c.limit;
    }
    TextString target;
    // A bare root has no name to fall back on, so keepName cannot help and the target ends up
    // empty.
    EXPECT_FALSE(FileSpec(TextString("c:\\")).Abbreviate(target, 2, true));
    EXPECT_TRUE(target.IsEmpty());
}

// File-system tests run in a temporary folder of their own.
class FileSpecDiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/lw_filespec_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // The folder must exist already, since an ofstream creates the file but not its parent.
    void Touch(const std::string& relative) { std::ofstream(dir_ + "/" + relative) << "x"; }
    // Nothing is put between the two parts, so the argument must begin with a slash, unlike the
    // one for Touch.
    FileSpec Spec(const std::string& relative) const { return FileSpec(TextString((dir_ + relative).c_str())); }

    std::string dir_;
};

TEST_F(FileSpecDiskTest, MakeFileUrl)
{
    std::filesystem::create_directory(dir_ + "/sub");
    Touch("sub/f.htm");
    // This file is not created, so the base is taken as a file name and links start from its
    // folder.
    const FileSpec base = Spec("/index.htm");
    EXPECT_EQ(MakeFileUrl(Spec("/sub/f.htm"), base).str(), "sub/f.htm");
    // An existing folder gets its trailing separator; so does a base folder.
    EXPECT_EQ(MakeFileUrl(Spec("/sub"), base).str(), "sub/");
    // Here the base exists as a folder, so the link starts inside it and "sub/" drops out.
    EXPECT_EQ(MakeFileUrl(Spec("/sub/f.htm"), Spec("/sub")).str(), "f.htm");
    // Another root cannot be reached relatively.
    EXPECT_EQ(MakeFileUrl(FileSpec(TextString("d:\\x\\f.htm")), base).str(), "file:///d:/x/f.htm");
    EXPECT_EQ(MakeFileUrl(FileSpec(TextString("\\\\srv\\share\\f.htm")), base).str(), "file://srv/share/f.htm");
    EXPECT_EQ(MakeFileUrl(FileSpec(TextString("http://h/a.htm?q=1")), base).str(), "http://h/a.htm?q=1");
    // A path that is already relative is not measured against the base; just its separators
    // change.
    EXPECT_EQ(MakeFileUrl(FileSpec(TextString("rel\\f.htm")), base).str(), "rel/f.htm");
}

TEST_F(FileSpecDiskTest, LongPathTakesTheStoredCase)
{
    std::filesystem::create_directory(dir_ + "/Folder");
    Touch("Folder/MixedCase.txt");
    const FileSpec found = Spec("/folder/mixedcase.TXT").GetLongPath();
    // Compare ignores case, so it shows that the path is the same but not how it is spelled. The
    // text search that follows checks the stored case.
    EXPECT_EQ(found.Compare(Spec("/Folder/MixedCase.txt")), 0);
    EXPECT_NE(found.GetText().str().find("\\Folder\\MixedCase.txt"), std::string::npos) << Text(found);
    // A missing name ends the walk: the result is what was found so far.
    const FileSpec partial = Spec("/folder/missing/x.txt").GetLongPath();
    EXPECT_NE(Text(partial).find("\\Folder\\"), std::string::npos) << Text(partial);
    EXPECT_EQ(Text(partial).find("missing"), std::string::npos) << Text(partial);
}

TEST_F(FileSpecDiskTest, FullAndShortPaths)
{
    Touch("f.txt");
    // There is no folder "a" on disk, so the ".." must be resolved from the text alone.
    const FileSpec full = Spec("/a/../f.txt").GetFullPath();
    EXPECT_EQ(full.Compare(Spec("/f.txt")), 0) << Text(full);
    EXPECT_EQ(Spec("/f.txt").GetShortPath().Compare(Spec("/f.txt")), 0);
    // Without an answer from the system the text itself comes back.
    EXPECT_EQ(Text(Spec("/missing.txt").GetShortPath()), Text(Spec("/missing.txt")));
}

}  // namespace
