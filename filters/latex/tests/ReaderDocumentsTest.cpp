// Whole documents through latex.so, as the editor reads them.
//
// Golden files: testdata/latex/golden/NAME.tex is read and its dump
// (TokenDump.h) compared byte for byte with NAME.tokens. Run with
// LW_UPDATE_GOLDEN=1 to write the .tokens files anew; read every changed
// one before keeping it.
//
// Real documents: testdata/latex/real/*.tex, written by others, must be
// read to the end without losing any word of their body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TokenDump.h"

namespace {

namespace fs = std::filesystem;

const fs::path kTestData = LW_TESTDATA_DIR;
const std::string kLibraryPath = std::string(LW_RUNTIME_DIR) + "/latex.so";
const std::string kSettingsPath = std::string(LW_RUNTIME_DIR) + "/latex.dat";

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<fs::path> Documents(const fs::path& folder)
{
    std::vector<fs::path> found;
    if (!fs::is_directory(folder)) return found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".tex") found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

class ReaderDocumentsTest : public ::testing::Test {
protected:
    // The library is loaded for each document, as the editor does.
    tokendump::DumpResult Read(const fs::path& path)
    {
        tokendump::DumpResult result;
        EXPECT_TRUE(
            tokendump::Dump(kLibraryPath, FileSpec(TextString(path.string().c_str())), FileSpec(TextString(kSettingsPath.c_str())), result))
            << lwp::LastLibraryError();
        return result;
    }
};

TEST_F(ReaderDocumentsTest, GoldenTokenStreams)
{
    const std::vector<fs::path> documents = Documents(kTestData / "latex" / "golden");
    ASSERT_FALSE(documents.empty());
    const char* update = std::getenv("LW_UPDATE_GOLDEN");
    const bool rewrite = update != nullptr && std::string(update) == "1";
    for (const fs::path& document : documents) {
        SCOPED_TRACE(document.filename().string());
        const tokendump::DumpResult result = Read(document);
        EXPECT_EQ(result.finalCode, kTokenEnd);
        fs::path golden = document;
        golden.replace_extension(".tokens");
        if (rewrite) {
            std::ofstream(golden, std::ios::binary) << result.text;
            continue;
        }
        ASSERT_TRUE(fs::exists(golden)) << "no golden file; run with LW_UPDATE_GOLDEN=1";
        EXPECT_EQ(result.text, ReadAll(golden));
    }
}

// The words of a document body that must survive reading: runs of three or
// more ASCII letters outside control-sequence names, environment names,
// definitions and comments of the editor's own markup.
std::set<std::string> BodyWords(const std::string& source)
{
    std::string body = source;
    const std::size_t begin = body.find("\\begin{document}");
    if (begin != std::string::npos) body = body.substr(begin + 16);
    const std::size_t end = body.find("\\end{document}");
    if (end != std::string::npos) body.resize(end);

    std::set<std::string> words;
    std::size_t i = 0;
    auto skipGroup = [&](std::size_t at) {
        // Past the braced group starting at `at` (blanks before it allowed).
        while (at < body.size() && (body[at] == ' ' || body[at] == '*')) ++at;
        if (at >= body.size() || body[at] != '{') return at;
        int depth = 0;
        for (; at < body.size(); ++at) {
            if (body[at] == '\\') {
                ++at;
                continue;
            }
            if (body[at] == '{') ++depth;
            if (body[at] == '}' && --depth == 0) return at + 1;
        }
        return at;
    };
    while (i < body.size()) {
        const char c = body[i];
        if (c == '\\') {
            std::size_t j = i + 1;
            while (j < body.size() && std::isalpha(static_cast<unsigned char>(body[j]))) ++j;
            const std::string name = body.substr(i + 1, j - i - 1);
            i = j == i + 1 ? i + 2 : j;
            if (name == "begin" && (body.compare(i, 7, "{array}") == 0 || body.compare(i, 8, "{tabular") == 0)) {
                // A table's column format text becomes its format, not text.
                i = skipGroup(i);
                while (i < body.size() && (body[i] == '{' || body[i] == '[' || body[i] == ' ')) {
                    if (body[i] == '[') {
                        const std::size_t close = body.find(']', i);
                        i = close == std::string::npos ? body.size() : close + 1;
                    } else if (body[i] == '{') {
                        i = skipGroup(i);
                    } else {
                        ++i;
                    }
                }
                continue;
            }
            if (name == "begin" || name == "end" || name == "newcommand" || name == "renewcommand" || name == "def" ||
                name == "newtheorem" || name == "newenvironment" || name == "documentclass" || name == "usepackage") {
                i = skipGroup(i);
                if (name != "begin" && name != "end") {
                    // The whole definition is kept by the reader, not in the text.
                    std::size_t k = i;
                    while (k < body.size() && (body[k] == '[' || body[k] == '{' || body[k] == ' ')) {
                        if (body[k] == '[') {
                            const std::size_t close = body.find(']', k);
                            k = close == std::string::npos ? body.size() : close + 1;
                        } else if (body[k] == '{') {
                            k = skipGroup(k);
                        } else {
                            ++k;
                        }
                    }
                    i = k;
                }
            }
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c))) {
            std::size_t j = i;
            while (j < body.size() && std::isalpha(static_cast<unsigned char>(body[j]))) ++j;
            // A word glued to 8-bit text is not a whole word.
            const bool clean = (i == 0 || static_cast<unsigned char>(body[i - 1]) < 0x80) &&
                               (j >= body.size() || static_cast<unsigned char>(body[j]) < 0x80);
            if (j - i >= 3 && clean) words.insert(body.substr(i, j - i));
            i = j;
            continue;
        }
        ++i;
    }
    return words;
}

TEST_F(ReaderDocumentsTest, RealDocumentsLoseNoText)
{
    const std::vector<fs::path> documents = Documents(kTestData / "latex" / "real");
    ASSERT_FALSE(documents.empty());
    for (const fs::path& document : documents) {
        SCOPED_TRACE(document.filename().string());
        const tokendump::DumpResult result = Read(document);
        EXPECT_EQ(result.finalCode, kTokenEnd);
        EXPECT_GT(result.tokens, 0);
        std::vector<std::string> missing;
        for (const std::string& word : BodyWords(ReadAll(document))) {
            if (result.allText.find(word) == std::string::npos) missing.push_back(word);
        }
        EXPECT_TRUE(missing.empty()) << missing.size() << " words lost, the first: " << (missing.empty() ? "" : missing.front());
    }
}

// A document that ends inside an environment, an argument or a display is
// read as far as it goes: the reader ends, it does not hang or fail.
TEST_F(ReaderDocumentsTest, TruncatedDocumentsEnd)
{
    const std::string head = "\\documentclass{article}\n\\begin{document}\nSome words here.\n\n";
    const char* tails[] = {
        "\\begin{itemize}\n\\item one\n",
        "\\footnote{never closed\n\nstill in the note\n",
        "\\begin{figure}\n\\caption{open\n",
        "$$ x + y\n",
        "\\begin{align}\n a &= b\n",
        "\\section{Title without end\n",
        "{\\bf open group\n",
        "\\begin{verbatim}\nraw text\n",
        "\\begin{unknownenv}\n text\n",
    };
    std::string pattern = (fs::temp_directory_path() / "lw_truncated_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    for (const char* tail : tails) {
        SCOPED_TRACE(tail);
        const fs::path path = dir / "doc.tex";
        std::ofstream(path, std::ios::binary) << head << tail;
        const tokendump::DumpResult result = Read(path);
        EXPECT_TRUE(result.finalCode == kTokenEnd || result.finalCode == kTokenUnreadable) << result.finalCode;
        EXPECT_NE(result.allText.find("words"), std::string::npos);
    }
    fs::remove_all(dir);
}

// Heads that end inside an argument of a data line or a front-matter command
// once made the head reader take a negative length.
TEST_F(ReaderDocumentsTest, HeadsEndingInsideAnArgumentAreRefusedCleanly)
{
    const char* documents[] = {
        "%WYRMACRO{\\footnote{\\atop\\LaTeXparent}}",
        "u\\author{\\\\LaTeXparent%",
        "\\documentclass{article}\n\\usepackage{",
        "\\documentclass[",
        "\\NeedsTeXFormat{",
    };
    std::string pattern = (fs::temp_directory_path() / "lw_badhead_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    for (const char* text : documents) {
        SCOPED_TRACE(text);
        const fs::path path = dir / "doc.tex";
        std::ofstream(path, std::ios::binary) << text;
        const tokendump::DumpResult result = Read(path);
        // Refused at the open (not a document, -1) or ended with a code.
        EXPECT_TRUE(result.finalCode == -1 || result.finalCode == kTokenEnd || result.finalCode == kTokenUnreadable ||
                    result.finalCode == kTokenBadHead || result.finalCode == kTokenTooLarge)
            << result.finalCode;
    }
    fs::remove_all(dir);
}

}  // namespace
