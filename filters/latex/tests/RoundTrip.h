// A document through a loaded latex filter and back: read it as the editor
// does (tokens by part, document information, front matter), lay out the
// "Abstract" and "MAIN" parts as the editor's import does, write them
// through the writing exports as the editor's save does, and read the
// written file again.
//
// What the round trip checks:
//  1. every word of the source body is in the written file;
//  2. the written file reads into as many paragraphs, with the same words;
//  3. writing the re-read document gives the same bytes again.
#pragma once

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "ByteBuffer.h"
#include "EnvironmentStack.h"
#include "FileSpec.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "TextString.h"
#include "TokenDump.h"

namespace roundtrip {

namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Document {
    std::vector<std::string> abstract;  // token texts of the "Abstract" part
    std::vector<std::string> main;  // token texts of "MAIN"
    std::unique_ptr<FilterInfo> info = std::make_unique<FilterInfo>();
    int finalCode = -1;
    bool opened = false;
};

// The header the editor's import gives a front-matter paragraph.
inline std::string FrontMatterToken(const std::string& et, const std::string& body)
{
    std::string header = "<p type=\"texpara\" tag=\"Body Text\" et=\"" + et + "\" >";
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(header.size() + 3) % 1000);
    return digits + header + body;
}

inline bool Read(const tokendump::BoundFilter& filter, const fs::path& path, const FileSpec& settings, Document& doc)
{
    auto open = filter.Get<FFilterOpenFileProc>(1);
    auto getToken = filter.Get<FFilterGetTokenProc>(2);
    auto close = filter.Get<FFilterCloseFileProc>(4);
    auto getDocInfo = filter.Get<FFilterGetDocInfoProc>(7);
    auto getFrontMatter = filter.Get<FFilterGetFrontMatterProc>(8);
    FilterOptions options;
    ByteBuffer hostBuffer;
    const int kind = open(FileSpec(TextString(path.string().c_str())), settings, kFilterRead, TextString(), TextString(), &options,
                          &hostBuffer, TextString());
    if (kind <= 0) return false;
    doc.opened = true;
    std::vector<std::string> abstractTokens;
    for (int guard = 0; guard < 2000000; ++guard) {
        TokenRecord* token = getToken();
        if (token == nullptr) break;
        doc.finalCode = token->code;
        if (token->code == kTokenEnd || token->code >= kTokenUnreadable) break;
        if (token->code == kTokenEmpty || token->text == nullptr) continue;
        std::string text(token->text->GetData(), token->text->GetLength());
        while (!text.empty() && text.back() == '\0') text.pop_back();
        if (token->part.str() == "Abstract") abstractTokens.push_back(std::move(text));
        else doc.main.push_back(std::move(text));
    }
    FilterInfo* info = nullptr;
    if (getDocInfo(&info) && info != nullptr) doc.info->CopyFrom(*info);
    // The import's front matter: before the abstract records up to the
    // abstract node, after them from there on.
    std::vector<std::string> before;
    std::vector<std::string> after;
    bool afterAbstract = false;
    for (TextNode* node = getFrontMatter(); node != nullptr; node = node->next) {
        if (node->code == 110) {
            // An abstract without text keeps a blank paragraph of its own
            // in the mark's place.
            if (!afterAbstract && abstractTokens.empty()) before.push_back(FrontMatterToken("abstract", " "));
            afterAbstract = true;
            continue;
        }
        if (node->code < 100) continue;
        const std::string et = "f_" + std::to_string(node->code - 100);
        std::vector<std::string>& target = afterAbstract ? after : before;
        std::string body = node->text ? std::string(node->text, static_cast<std::size_t>(node->length)) : std::string();
        if (node->code >= 111 && node->code <= 115) body.clear();
        std::size_t p = 0;
        bool any = false;
        while (true) {
            const std::size_t cut = body.find("\\\\", p);
            target.push_back(FrontMatterToken(et, body.substr(p, cut == std::string::npos ? std::string::npos : cut - p)));
            any = true;
            if (cut == std::string::npos) break;
            p = cut + 2;
        }
        (void)any;
    }
    int value = 0;
    close(kFilterRead, &value);
    doc.abstract = before;
    doc.abstract.insert(doc.abstract.end(), abstractTokens.begin(), abstractTokens.end());
    doc.abstract.insert(doc.abstract.end(), after.begin(), after.end());
    return true;
}

struct WriteResult {
    bool ok = false;
    int closeResult = -1;
    int flags = 0;
    std::string failure;
};

// The editor's save: the head, the abstract bin, the main bin with the
// bibliography's second pass, the close.
inline WriteResult Write(const tokendump::BoundFilter& filter, const fs::path& target, const FileSpec& settings, const Document& doc,
                         const FilterOptions* given = nullptr)
{
    WriteResult result;
    auto open = filter.Get<FFilterOpenFileProc>(1);
    auto putToken = filter.Get<FFilterPutTokenProc>(3);
    auto close = filter.Get<FFilterCloseFileProc>(4);
    auto putDocInfo = filter.Get<FFilterPutDocInfoProc>(9);
    auto changeBin = filter.Get<FFilterChangeBinProc>(10);
    FilterOptions options;
    if (given) options = *given;
    ByteBuffer hostBuffer;
    if (open(FileSpec(TextString(target.string().c_str())), settings, kFilterWrite, TextString(), TextString(), &options, &hostBuffer,
             TextString()) != 1) {
        result.failure = "open for writing failed";
        return result;
    }
    bool ok = putDocInfo(doc.info.get()) != 0;
    if (!ok) result.failure = "head";
    ok = ok && changeBin(0, 1) != 0;
    for (std::size_t i = 0; ok && i < doc.abstract.size(); ++i) {
        ByteBuffer buffer(doc.abstract[i].c_str());
        if (putToken(&buffer, 1, 1) == 0) {
            ok = false;
            result.failure = "abstract token " + std::to_string(i);
        }
    }
    ok = ok && changeBin(1, 0) != 0 && changeBin(0, 2) != 0;
    int pass = 1;
    long remembered = -1;
    bool wentBack = false;
    for (std::size_t i = 0; ok && i <= doc.main.size();) {
        if (i == doc.main.size()) {
            // The document ended inside the bibliography's first pass.
            if (remembered >= 0 && !wentBack) {
                i = static_cast<std::size_t>(remembered);
                pass = 2;
                wentBack = true;
                continue;
            }
            break;
        }
        ByteBuffer buffer(doc.main[i].c_str());
        const int answer = putToken(&buffer, 2, pass);
        if (answer == 0) {
            ok = false;
            result.failure = "main token " + std::to_string(i);
        } else if (answer == 2) {
            remembered = static_cast<long>(i);
            ++i;
        } else if (answer == 3 && remembered >= 0 && !wentBack) {
            i = static_cast<std::size_t>(remembered);
            pass = 2;
            wentBack = true;
        } else {
            ++i;
        }
    }
    ok = ok && changeBin(2, 0) != 0;
    int flags = 0;
    result.closeResult = close(kFilterWrite, &flags);
    result.flags = flags;
    result.ok = ok && result.closeResult == 0;
    if (ok && result.closeResult != 0) result.failure = "close";
    return result;
}

// The words of a body that must survive: runs of three or more ASCII
// letters outside control-sequence names and definitions.
inline std::set<std::string> BodyWords(const std::string& source)
{
    std::string body = source;
    const std::size_t begin = body.find("\\begin{document}");
    if (begin != std::string::npos) body = body.substr(begin + 16);
    const std::size_t end = body.find("\\end{document}");
    if (end != std::string::npos) body.resize(end);
    std::set<std::string> words;
    std::size_t i = 0;
    while (i < body.size()) {
        const char c = body[i];
        if (c == '%') {
            // Comments are the reader's to keep or drop.
            const std::size_t lf = body.find('\n', i);
            i = lf == std::string::npos ? body.size() : lf + 1;
            continue;
        }
        if (c == '\\') {
            std::size_t j = i + 1;
            while (j < body.size() && std::isalpha(static_cast<unsigned char>(body[j]))) ++j;
            i = j == i + 1 ? i + 2 : j;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c))) {
            std::size_t j = i;
            while (j < body.size() && std::isalpha(static_cast<unsigned char>(body[j]))) ++j;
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

// A paragraph's words (letter runs of its body), for comparing texts.
inline std::string ParagraphWords(const std::string& token)
{
    const int header = token.size() >= 3 ? std::atoi(token.substr(0, 3).c_str()) : 0;
    const std::string body = header > 0 && static_cast<std::size_t>(header) <= token.size() ? token.substr(static_cast<std::size_t>(header))
                                                                                            : token;
    std::string words;
    std::size_t i = 0;
    while (i < body.size()) {
        if (std::isalpha(static_cast<unsigned char>(body[i]))) {
            std::size_t j = i;
            while (j < body.size() && std::isalpha(static_cast<unsigned char>(body[j]))) ++j;
            words += body.substr(i, j - i);
            words.push_back(' ');
            i = j;
        } else {
            ++i;
        }
    }
    return words;
}

// A fragment of a document meant to be input by another: no line begins the
// document body and none names a parent document. The filter opens no such
// file (the program says so and leaves it alone).
inline bool IsFragment(const std::string& text)
{
    if (text.find("%WYRDATA{LaTeXparent=") != std::string::npos || text.find("\\LaTeXparent") != std::string::npos) return false;
    for (std::size_t at = text.find("\\begin"); at != std::string::npos; at = text.find("\\begin", at + 6)) {
        std::size_t p = at + 6;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (text.compare(p, 10, "{document}") == 0) return false;
    }
    return true;
}

struct Outcome {
    bool read = false;
    bool wordsKept = false;
    bool sameParagraphs = false;
    bool stable = false;
    std::string detail;
    bool AllHeld() const { return read && wordsKept && sameParagraphs && stable; }
};

inline std::vector<std::string> AllParagraphs(const Document& doc)
{
    std::vector<std::string> all = doc.abstract;
    all.insert(all.end(), doc.main.begin(), doc.main.end());
    return all;
}

// The library loaded for one read or one write and unloaded after it, as
// the editor loads a filter for each file it opens or saves (the settings
// lists are read once per load).
struct LoadedFilter {
    tokendump::BoundFilter filter;
    bool ok = false;
    explicit LoadedFilter(const std::string& path) { ok = tokendump::BindFilter(path, filter); }
    ~LoadedFilter()
    {
        if (ok) lwp::FreeLibrary(filter.library);
    }
};

inline bool Read(const std::string& library, const fs::path& path, const FileSpec& settings, Document& doc)
{
    LoadedFilter loaded(library);
    return loaded.ok && Read(loaded.filter, path, settings, doc);
}

inline WriteResult Write(const std::string& library, const fs::path& target, const FileSpec& settings, const Document& doc,
                         const FilterOptions* given = nullptr)
{
    LoadedFilter loaded(library);
    if (!loaded.ok) {
        WriteResult failed;
        failed.failure = "library not loaded";
        return failed;
    }
    return Write(loaded.filter, target, settings, doc, given);
}

// Runs the round trip of one document; the written files go to folder.
// The packages and classes a document keeps beside itself, which the
// reader reads (their verbatim-like environments, their macros).
inline std::vector<fs::path> OwnStyleFiles(const fs::path& source)
{
    std::vector<fs::path> files;
    std::error_code error;
    const fs::path parent = source.parent_path().empty() ? fs::path(".") : source.parent_path();
    for (const auto& entry : fs::directory_iterator(parent, error))
        if (entry.is_regular_file(error) && (entry.path().extension() == ".sty" || entry.path().extension() == ".cls"))
            files.push_back(entry.path());
    return files;
}

// The written file is read again as it is where it replaces its original:
// beside the same packages. roundTrip(writeFolder) makes the round trip,
// writing its files NAME.*.tex into writeFolder: for a document with
// packages of its own a folder of its own holding copies of them, whose
// written files are then copied into folder beside the other documents'.
template <class RoundTrip> auto BesideOwnStyles(const fs::path& source, const fs::path& folder, RoundTrip roundTrip)
{
    const std::vector<fs::path> styles = OwnStyleFiles(source);
    if (styles.empty()) return roundTrip(folder);
    const std::string stem = source.stem().string();
    const fs::path beside = folder / (stem + ".beside");
    std::error_code error;
    fs::create_directories(beside, error);
    for (const fs::path& style : styles) fs::copy_file(style, beside / style.filename(), fs::copy_options::overwrite_existing, error);
    auto outcome = roundTrip(beside);
    for (const auto& entry : fs::directory_iterator(beside, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(stem + ".") && entry.path().extension() == ".tex")
            fs::copy_file(entry.path(), folder / name, fs::copy_options::overwrite_existing, error);
    }
    return outcome;
}

inline Outcome Run(const std::string& filter, const fs::path& source, const FileSpec& settings, const fs::path& folder)
{
    return BesideOwnStyles(source, folder, [&](const fs::path& writeFolder) {
        Outcome outcome;
        Document first;
        if (!Read(filter, source, settings, first) || first.finalCode != kTokenEnd) {
            outcome.detail = "not read to its end (code " + std::to_string(first.finalCode) + ")";
            return outcome;
        }
        outcome.read = true;
        const fs::path written = writeFolder / (source.stem().string() + ".written.tex");
        const fs::path again = writeFolder / (source.stem().string() + ".again.tex");
        const WriteResult w1 = Write(filter, written, settings, first);
        if (!w1.ok) {
            outcome.detail = "write failed: " + w1.failure;
            return outcome;
        }
        const std::string writtenText = ReadAll(written);
        std::vector<std::string> missing;
        for (const std::string& word : BodyWords(ReadAll(source))) {
            if (writtenText.find(word) == std::string::npos) missing.push_back(word);
        }
        outcome.wordsKept = missing.empty();
        if (!missing.empty()) outcome.detail += std::to_string(missing.size()) + " words missing (" + missing.front() + "); ";

        Document second;
        if (!Read(filter, written, settings, second) || second.finalCode != kTokenEnd) {
            outcome.detail += "written file not read to its end";
            return outcome;
        }
        const std::vector<std::string> a = AllParagraphs(first);
        const std::vector<std::string> b = AllParagraphs(second);
        outcome.sameParagraphs = a.size() == b.size();
        if (!outcome.sameParagraphs) {
            outcome.detail += std::to_string(a.size()) + " paragraphs became " + std::to_string(b.size()) + "; ";
        } else {
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (ParagraphWords(a[i]) != ParagraphWords(b[i])) {
                    outcome.sameParagraphs = false;
                    outcome.detail += "paragraph " + std::to_string(i + 1) + " changed its text; ";
                    break;
                }
            }
        }
        const WriteResult w2 = Write(filter, again, settings, second);
        outcome.stable = w2.ok && ReadAll(again) == writtenText;
        if (!outcome.stable) outcome.detail += w2.ok ? "second write differs" : "second write failed: " + w2.failure;
        return outcome;
    });
}

// What does not hold for a test document in the round trip, and why;
// everything else must hold.
struct KnownGap {
    const char* document;
    bool words;
    bool paragraphs;
    bool stable;
};

inline constexpr KnownGap kKnownGaps[] = {
    {nullptr, false, false, false},  // none at present
};

// The known gap of a document (by file name), or null.
inline const KnownGap* FindKnownGap(const std::string& name)
{
    for (const KnownGap& gap : kKnownGaps)
        if (gap.document != nullptr && name == gap.document) return &gap;
    return nullptr;
}

}  // namespace roundtrip
