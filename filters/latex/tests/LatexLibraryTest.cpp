// The latex filter library as the editor meets it: loaded by path, bound by
// ordinals 1 to 12, then driven through the filter interface.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "TextString.h"
#include "platform/dynlib/DynLib.h"

namespace {

namespace fs = std::filesystem;

// Loads the built latex filter for each fixture test and calls its exports through function
// pointers cast from the ordinal table. The fixture pairs a freshly bound library with a scratch
// directory, so no document or written file passes from one test to the next. Reading tests write
// a small document, open it, pull tokens and then query and close; the writing test goes through
// the same open and close exports in write mode. The last two tests use no fixture, so they run
// without loading the filter first.
const std::string kLibraryPath = std::string(LW_RUNTIME_DIR) + "/latex.so";

struct BoundFilter {
    lwp::LibraryHandle library = nullptr;
    lwp::LibraryProc procs[kFilterOrdinalCount] = {};

    // Ordinals count from 1 and the array from 0, so Get(12) reads procs[11]. The cast is
    // unchecked: T must be the signature belonging to that ordinal.
    template <typename T> T Get(int ordinal) const { return reinterpret_cast<T>(procs[ordinal - 1]); }
};

// Binds all twelve ordinals; a library missing one is unloaded again.
bool BindFilter(const std::string& path, BoundFilter& filter)
{
    filter.library = lwp::LoadLibraryPath(path);
    if (!filter.library) return false;
    for (int ordinal = 1; ordinal <= kFilterOrdinalCount; ++ordinal) {
        filter.procs[ordinal - 1] = lwp::GetProcByOrdinal(filter.library, ordinal);
        if (!filter.procs[ordinal - 1]) {
            lwp::FreeLibrary(filter.library);
            // Clears the handle together with the pointers already bound, which would otherwise
            // point into the unloaded library. Callers can then take a null library to mean that
            // nothing is bound.
            filter = BoundFilter{};
            return false;
        }
    }
    return true;
}

class LatexLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BindFilter(kLibraryPath, filter_)) << lwp::LastLibraryError();
        std::string pattern = (fs::temp_directory_path() / "lw_latexlib_XXXXXX").string();
        // mkdtemp replaces the six X characters in place, hence the writable string; dir_ is set
        // only once the directory exists.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp failed, and the handle is null if binding did not succeed.
        if (filter_.library) lwp::FreeLibrary(filter_.library);
        fs::remove_all(dir_);
    }

    FileSpec WriteFile(const std::string& name, const std::string& content)
    {
        const fs::path path = dir_ / name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the filter opens it.
        std::ofstream(path, std::ios::binary) << content;
        return FileSpec(TextString(path.string().c_str()));
    }
    // Only names a path in the scratch directory and creates nothing, so it serves for absent
    // files and for write targets.
    FileSpec Spec(const std::string& name) const { return FileSpec(TextString((dir_ / name).string().c_str())); }

    BoundFilter filter_;
    fs::path dir_;
};

TEST_F(LatexLibraryTest, OrdinalsAndNamesReachTheSameFunctions)
{
    for (int ordinal = 1; ordinal <= kFilterOrdinalCount; ++ordinal) {
        const char* name = kFilterExportNames[ordinal - 1];
        EXPECT_EQ(lwp::GetProcByName(filter_.library, name), filter_.procs[ordinal - 1]) << name;
    }
    // One past the last ordinal must give null, not whatever lies behind the table.
    EXPECT_EQ(lwp::GetProcByOrdinal(filter_.library, 13), nullptr);
    // The base library inside the filter is not exported.
    EXPECT_EQ(lwp::GetProcByName(filter_.library, "_ZN10TextStringC1Ev"), nullptr);
}

// Both exports answer with no document open, since SetUp only loads the library.
TEST_F(LatexLibraryTest, ReportsItsTypeAndCapabilities)
{
    EXPECT_EQ(filter_.Get<FFilterGetTypeProc>(12)(), kFilterTypeLatex);
    EXPECT_EQ(filter_.Get<FFilterDataProc>(5)(), 0x00642007u);
}

TEST_F(LatexLibraryTest, ATheoremDefinitionGivesItsTitleWhateverCounterItShares)
{
    auto open = filter_.Get<FFilterOpenFileProc>(1);
    auto getToken = filter_.Get<FFilterGetTokenProc>(2);
    auto close = filter_.Get<FFilterCloseFileProc>(4);
    auto nextEnv = filter_.Get<FFilterGetNextEnvTagProc>(6);
    const FileSpec doc = WriteFile("theorems.tex", "\\documentclass{article}\n\\newtheorem{thm}{Theorem}\n"
                                                   "\\newtheorem{lem}[thm]{Lemma}\n\\newtheorem{ax}{Axiom}[section]\n"
                                                   "\\begin{document}\n\\begin{lem}True.\\end{lem}\n\\end{document}\n");
    const FileSpec settings(TextString((std::string(LW_RUNTIME_DIR) + "/lwz.ini").c_str()));
    FilterOptions options;
    ByteBuffer hostBuffer;
    ASSERT_EQ(open(doc, settings, kFilterRead, TextString(), TextString(), &options, &hostBuffer, TextString()), 1);
    // The document is read to its end before its environments are asked for.
    while (getToken()->code != kTokenEnd) {}
    std::map<std::string, std::string> titles;
    std::intptr_t cursor = 0;
    // Zero both starts the walk and ends it, so the test comes after the call. The call that
    // returns 0 may still have filled in an entry, which is why the name is stored before the
    // cursor is checked.
    do {
        char name[64] = "";
        char text[64] = "";
        int kind = 0;
        cursor = nextEnv(cursor, name, text, sizeof name, &kind);
        if (name[0]) titles[name] = text;
    } while (cursor != 0);
    EXPECT_EQ(titles["thm"], "Theorem");
    // The optional [thm] stands between name and title and must not be taken for the title. A name
    // never reported would give an empty string here and fail.
    EXPECT_EQ(titles["lem"], "Lemma");
    EXPECT_EQ(titles["ax"], "Axiom");
    int features = 0;
    close(kFilterRead, &features);
}

TEST_F(LatexLibraryTest, ReadingOpensClassifiesAndCloses)
{
    auto open = filter_.Get<FFilterOpenFileProc>(1);
    auto getToken = filter_.Get<FFilterGetTokenProc>(2);
    auto close = filter_.Get<FFilterCloseFileProc>(4);
    auto getDocInfo = filter_.Get<FFilterGetDocInfoProc>(7);
    auto frontMatter = filter_.Get<FFilterGetFrontMatterProc>(8);
    auto nextEnv = filter_.Get<FFilterGetNextEnvTagProc>(6);

    const FileSpec doc = WriteFile("small.tex", "\\documentclass{article}\n\\begin{document}\nHello.\n\\end{document}\n");
    const FileSpec settings(TextString((std::string(LW_RUNTIME_DIR) + "/lwz.ini").c_str()));
    FilterOptions options;
    ByteBuffer hostBuffer;
    EXPECT_EQ(open(doc, settings, kFilterRead, TextString(), TextString(), &options, &hostBuffer, TextString()), 1);

    TokenRecord* token = getToken();
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->code, kTokenTextParagraph);
    ASSERT_NE(token->text, nullptr);
    const std::string text(token->text->GetData(), token->text->GetLength());
    // The three digits give the header's length including themselves: 3 plus the 35 characters
    // from <p to > make 38, so the text starts at offset 38.
    EXPECT_EQ(text, "038<p type=\"texpara\" tag=\"Body Text\" >Hello.");
    EXPECT_EQ(getToken(), token);  // one record, reused
    EXPECT_EQ(token->code, kTokenEnd);
    EXPECT_EQ(getToken()->code, kTokenEnd);  // and it stays ended

    // The buffers start non-empty so that the check below proves the call itself cleared the name.
    char name[8] = "x";
    char envText[8] = "x";
    int kind = -1;
    EXPECT_EQ(nextEnv(0, name, envText, sizeof name, &kind), 0);
    EXPECT_STREQ(name, "");
    FilterInfo* info = nullptr;
    EXPECT_EQ(getDocInfo(&info), 1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Value(FilterInfo::kBibliographyScheme), 1);
    EXPECT_EQ(info->Value(FilterInfo::kCrossReferenceLevel), 1);
    EXPECT_EQ(frontMatter(), nullptr);
    // Package management stays on for a document that uses no amsmath
    // display without loading amsmath.
    EXPECT_EQ(info->Value(FilterInfo::kFileFlags) & FilterInfo::kFileSuppressPackageManagement, 0);

    int value = 0;
    EXPECT_EQ(close(kFilterRead, &value), 0);
    EXPECT_EQ(value & 1, 1);

    // Not a document, and no such file.
    const FileSpec plain = WriteFile("plain.tex", "no document here\n");
    EXPECT_EQ(open(plain, settings, kFilterRead, TextString(), TextString(), &options, &hostBuffer, TextString()), 0);
    // Closing after a refused open must also succeed, and the next open must still work.
    EXPECT_EQ(close(kFilterRead, &value), 0);
    EXPECT_EQ(open(Spec("absent.tex"), settings, kFilterRead, TextString(), TextString(), &options, &hostBuffer, TextString()), 0);
    EXPECT_EQ(close(kFilterRead, &value), 0);
}

TEST_F(LatexLibraryTest, FileIsValidNeedsNoOpenFile)
{
    auto isValid = filter_.Get<FFilterFileIsValidProc>(11);
    struct Case {
        // A null content means the file is not written, which gives the absent case.
        const char* name;
        const char* content;
        int kind;
    };
    const Case cases[] = {
        {"main.tex", "\\begin{document}\n", 1},
        {"child.tex", "%WYRDATA{LaTeXparent=main.tex}\n", 2},
        {"none.tex", "text\n", 0},
        {"absent.tex", nullptr, -1},
    };
    for (const Case& c : cases) {
        const FileSpec path = c.content ? WriteFile(c.name, c.content) : Spec(c.name);
        EXPECT_EQ(isValid(path, 0, nullptr), c.kind) << c.name;
    }
    FilterOptions options;
    // main.tex is still there from the first case of the loop; passing options instead of null
    // must not change the answer.
    EXPECT_EQ(isValid(Spec("main.tex"), 0, &options), 1);
}

TEST_F(LatexLibraryTest, WritingWithoutAHeadLeavesNoFile)
{
    auto open = filter_.Get<FFilterOpenFileProc>(1);
    auto putToken = filter_.Get<FFilterPutTokenProc>(3);
    auto close = filter_.Get<FFilterCloseFileProc>(4);
    auto putDocInfo = filter_.Get<FFilterPutDocInfoProc>(9);
    auto changeBin = filter_.Get<FFilterChangeBinProc>(10);

    FilterOptions options;
    ByteBuffer links;
    EXPECT_EQ(open(Spec("out.tex"), Spec("latex.dat"), kFilterWrite, TextString(), TextString(), &options, &links, TextString()), 1);
    // Null document information is refused, so no head is written; the bin change after it is
    // still accepted.
    EXPECT_EQ(putDocInfo(nullptr), 0);
    EXPECT_EQ(changeBin(0, 2), 1);
    // 007 counts its own three digits and the four characters of the header, so the text starts at
    // offset 7.
    ByteBuffer token("007<p >text");
    EXPECT_EQ(putToken(&token, 2, 1), 0);  // no type attribute
    int value = 0;
    // Closing reports the failure as a negative value, where closing a read gives 0.
    EXPECT_LT(close(kFilterWrite, &value), 0);
    EXPECT_FALSE(fs::exists(dir_ / "out.tex"));
}

TEST(LatexLibraryBindingTest, ALibraryMissingAnOrdinalIsRefused)
{
    BoundFilter filter;
    // Ordinals 1 to 8 bind before the ninth comes back null, so this also covers dropping a
    // half-filled table.
    EXPECT_FALSE(BindFilter(LW_PARTIAL_FILTER, filter));
    EXPECT_EQ(filter.library, nullptr);
    // Here the load itself fails, before any ordinal is looked up.
    EXPECT_FALSE(BindFilter(std::string(LW_RUNTIME_DIR) + "/no_such_filter.so", filter));
}

TEST(LatexLibraryBindingTest, SettingsFileLiesBesideTheLibrary)
{
    EXPECT_TRUE(fs::is_regular_file(fs::path(LW_RUNTIME_DIR) / "latex.so"));
    EXPECT_TRUE(fs::is_regular_file(fs::path(LW_RUNTIME_DIR) / "latex.dat"));
}

}  // namespace
