// Scratch files and the tokens of an input filter library, loaded by path
// and bound by ordinal as the editor does.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "FilterInterface.h"
#include "InputShell.h"
#include "TextString.h"
#include "platform/dynlib/DynLib.h"

namespace inputtest {

namespace fs = std::filesystem;

// Gives the reader tests scratch files and a loaded filter library to read them with. A test
// writes its bytes through ScratchDir, and Library::Tokens passes the path to the open export,
// fetches records until the end code and closes, returning the texts. Expected texts start with
// the header returned here. Loaded has to be checked before any export is called, since the
// pointers are used unchecked.
inline std::string Header() { return lwinput::kParagraphHeader; }

inline FileSpec Spec(const fs::path& path) { return FileSpec(TextString(path.string().c_str())); }

class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string.
        std::string pattern = (fs::temp_directory_path() / "lw_input_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // The temporary stream is closed before the path is returned, so the bytes are already in the
    // file. Binary mode keeps line ends as given, and an earlier file of the same name is
    // replaced.
    fs::path Write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }

    fs::path dir;
};

// A filter library bound by its twelve ordinals.
class Library {
public:
    explicit Library(const std::string& name)
        : path_(std::string(LW_RUNTIME_DIR) + "/" + name + ".so"), handle_(lwp::LoadLibraryPath(path_))
    {
        // Ordinals count from 1 and the array from 0. If the library did not load, the loop does
        // not run and the pointers stay null.
        for (int ordinal = 1; handle_ && ordinal <= kFilterOrdinalCount; ++ordinal)
            procs_[ordinal - 1] = lwp::GetProcByOrdinal(handle_, ordinal);
    }
    ~Library()
    {
        if (handle_) lwp::FreeLibrary(handle_);
    }
    bool Loaded() const
    {
        for (auto* p : procs_)
            if (!p) return false;
        return handle_ != nullptr;
    }
    // The cast is unchecked: T must be the type of that export, and the ordinal must lie between 1
    // and kFilterOrdinalCount.
    template <typename T> T Get(int ordinal) const { return reinterpret_cast<T>(procs_[ordinal - 1]); }
    // FFilterOpenFile for reading with the library's own ".dat" beside it.
    int Open(const fs::path& file, const fs::path& settings = {}) const
    {
        fs::path dat = settings.empty() ? fs::path(path_).replace_extension(".dat") : settings;
        return Get<FFilterOpenFileProc>(1)(Spec(file), Spec(dat), kFilterRead, TextString(), TextString(), nullptr, nullptr, TextString());
    }
    TokenRecord* Token() const { return Get<FFilterGetTokenProc>(2)(); }
    int Close(std::uint8_t direction, int* count) const { return Get<FFilterCloseFileProc>(4)(direction, count); }

    // Every paragraph until code 0 (at most limit), then the close.
    std::vector<std::string> Tokens(const fs::path& file, const fs::path& settings = {}, int limit = 100000) const
    {
        std::vector<std::string> tokens;
        // A file that does not open gives the same empty list as one without paragraphs; tests
        // that care call Open themselves.
        if (Open(file, settings) <= 0) return tokens;
        for (TokenRecord* t = Token(); t && t->code != kTokenEnd && limit-- > 0; t = Token()) {
            EXPECT_TRUE(t->part.IsEmpty());
            // Copied by length, so zero bytes survive and the next fetch can't alter the text.
            tokens.emplace_back(t->text->GetData(), t->text->GetLength());
        }
        int count = 7;
        Close(kFilterRead, &count);
        EXPECT_EQ(count, 0);
        return tokens;
    }

private:
    // Must stay declared before the handle, which is initialised from it.
    std::string path_;
    lwp::LibraryHandle handle_;
    lwp::LibraryProc procs_[kFilterOrdinalCount] = {};
};

}  // namespace inputtest
