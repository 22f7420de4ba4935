// The portable LaTeX filter library as the editor meets it: loaded by
// path, bound by ordinals 1 to 12, then driven through an export.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "TextString.h"
#include "platform/dynlib/DynLib.h"

namespace {

namespace fs = std::filesystem;

struct Export {
    std::string preamble;
    int fileFlags = 0;
    std::vector<std::string> tokens;
};

class LtxportLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library_ = lwp::LoadLibraryPath(std::string(LW_RUNTIME_DIR) + "/ltxport.so");
        ASSERT_NE(library_, nullptr) << lwp::LastLibraryError();
        for (int ordinal = 1; ordinal <= kFilterOrdinalCount; ++ordinal) {
            procs_[ordinal - 1] = lwp::GetProcByOrdinal(library_, ordinal);
            ASSERT_NE(procs_[ordinal - 1], nullptr) << ordinal;
        }
        std::string pattern = (fs::temp_directory_path() / "lw_ltxport_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        if (library_) lwp::FreeLibrary(library_);
        fs::remove_all(dir_);
    }

    template <typename T>
    T Get(int ordinal) const
    {
        return reinterpret_cast<T>(procs_[ordinal - 1]);
    }

    // Runs an export to target; returns FFilterOpenFile's answer and the
    // close's result flags through flags.
    int Run(const fs::path& target, const Export& e, int* flags = nullptr)
    {
        FilterOptions options;
        ByteBuffer tokenBuffer;
        const FileSpec path(TextString(target.string().c_str()));
        const FileSpec settings(TextString((std::string(LW_RUNTIME_DIR) + "/ltxport.dat").c_str()));
        const int opened = Get<FFilterOpenFileProc>(1)(path, settings, kFilterWrite,
                                                       TextString(dir_.string().c_str()),
                                                       TextString(), &options, &tokenBuffer,
                                                       TextString());
        if (opened != 1) return opened;
        FilterInfo info;
        info.SetText(16, nullptr, e.fileFlags);
        info.SetText(27, e.preamble.c_str(), static_cast<int>(e.preamble.size()));
        EXPECT_EQ(Get<FFilterPutDocInfoProc>(9)(&info), 1);
        EXPECT_EQ(Get<FFilterChangeBinProc>(10)(0, 1), 1);
        for (const std::string& t : e.tokens) {
            ByteBuffer token;
            token.Append(t.data(), static_cast<std::uint32_t>(t.size()));
            EXPECT_EQ(Get<FFilterPutTokenProc>(3)(&token, 1, 0), 1);
        }
        int result = 0;
        EXPECT_EQ(Get<FFilterCloseFileProc>(4)(kFilterWrite, &result), 0);
        if (flags) *flags = result;
        return opened;
    }

    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    lwp::LibraryHandle library_ = nullptr;
    lwp::LibraryProc procs_[kFilterOrdinalCount] = {};
    fs::path dir_;
};

}  // namespace

TEST_F(LtxportLibraryTest, AnswersAsThePortableFilter)
{
    EXPECT_EQ(Get<FFilterGetTypeProc>(12)(), kFilterTypePortableLatex);
    EXPECT_EQ(Get<FFilterDataProc>(5)(), 0x00642007u);
}

TEST_F(LtxportLibraryTest, DocumentEndsAsItsKindAsks)
{
    struct Case { int fileFlags; bool endsDocument; };
    for (const Case& c : {Case{0, true}, Case{0x20, false}}) {
        const fs::path target = dir_ / "out.tex";
        Export e;
        e.fileFlags = c.fileFlags;
        ASSERT_EQ(Run(target, e), 1);
        const std::string text = Read(target);
        EXPECT_EQ(text.find("\\end{document}") != std::string::npos, c.endsDocument)
            << c.fileFlags;
        for (const auto& entry : fs::directory_iterator(dir_))
            EXPECT_EQ(entry.path().filename(), "out.tex") << "no temporary file is left";
    }
}

TEST_F(LtxportLibraryTest, ParagraphsAreReadWhateverTheyHold)
{
    const fs::path target = dir_ / "doc.tex";
    Export e;
    e.tokens = {std::string("037<p tag=\"Body Text\">Hel\0lo", 28), "037<p tag=\"Body Text\">{open"};
    ASSERT_EQ(Run(target, e), 1);
    const std::string text = Read(target);
    EXPECT_NE(text.find("Hello"), std::string::npos) << text;
    // A paragraph the grammar cannot read is kept, behind a comment.
    const auto bad = text.find("{open");
    ASSERT_NE(bad, std::string::npos) << text;
    EXPECT_NE(text.rfind("\r\n%", bad), std::string::npos) << text;
}

TEST_F(LtxportLibraryTest, DocumentTableAddsCommands)
{
    std::ofstream(dir_ / "extra.tbl") << "\\mycite #1 modeless \"\\cite{#1}\" CIT\n";
    struct Case { const char* preamble; int flags; };
    const Case cases[] = {
        {"\\cmdtableadd{extra.tbl}", 0x20 | 0x80},
        {"\\cmdtableadd{extra.tbl", 0x80},  // no closing brace: ignored
        {"", 0x80},
    };
    for (const Case& c : cases) {
        Export e;
        e.preamble = c.preamble;
        e.tokens = {"037<p tag=\"Body Text\">\\mycite{a}\\index{b}"};
        int flags = -1;
        ASSERT_EQ(Run(dir_ / "t.tex", e, &flags), 1);
        EXPECT_EQ(flags, c.flags) << c.preamble;
    }
}

TEST_F(LtxportLibraryTest, UnwritableTargetLeavesNothing)
{
    const fs::path target = dir_ / "missing" / "out.tex";
    EXPECT_EQ(Run(target, Export{}), 0);
    EXPECT_FALSE(fs::exists(target));
}
