// libFuzzer target over the whole RTF export of a document.
//
// The input is a document's paragraphs, separated by blank lines. A
// paragraph that starts with three digits and "<p" is a whole paragraph
// token as the reader hands it over; any other is marked-up text, given a
// header whose tag and environment tags (lists, theorem-like blocks, front
// matter, the abstract) follow from the first byte and the paragraph's
// place. The first byte also chooses the document's style file, whether
// the host renders formulas and frames (into a small metafile in memory),
// and whether equation objects are made by the equation library (compiled
// in). Each input is one export, open to close, into a file that is then
// removed: the export must finish without a memory fault, leak or
// undefined behaviour, and report a written file. Seeds: the documents of
// testdata/latex (LW_FUZZ_SEEDS), each after a first byte of choices.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ByteBuffer.h"
#include "EqBridge.h"
#include "FileSpec.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "GraphicsState.h"
#include "Pictures.h"
#include "RtfTables.h"
#include "RtfWriter.h"
#include "StyleSections.h"
#include "TextString.h"

extern "C" {
int Initialize(const char* folder, const char* prefix, int reserved, const char* text, int kind, const EqBridgeArguments* arguments);
int ConvertInline(char* tex, EqBridgeOutput output, const EqBridgeArguments* arguments);
int ConvertDisplay(char* tex, EqBridgeOutput output, const EqBridgeArguments* arguments);
}

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

// The filter passes its argument block as four 32-bit words, the layout of
// the equation library's own record.
int InitializeEquations(const char* folder, const char* prefix, int reserved, const char* text, int kind, const EqBridgeArguments* block)
{
    return Initialize(folder, prefix, reserved, text, kind, block);
}
int ConvertInlineEquation(char* tex, rtfemit::EquationOutputProc output, const EqBridgeArguments* block)
{
    return ConvertInline(tex, output, block);
}
int ConvertDisplayEquation(char* tex, rtfemit::EquationOutputProc output, const EqBridgeArguments* block)
{
    return ConvertDisplay(tex, output, block);
}

bool gRenders = false;

// The host's renderer: a small metafile in memory for any text that is not
// empty, nothing when rendering is off.
int RenderFormula(GraphicsState* state, ByteBuffer* text, ByteBuffer*, int)
{
    if (!gRenders || !text || !text->GetData() || !*text->GetData()) return 0;
    state->current.metafile = {0x01, 0x00, 0x02, 0x00, 0xfe};
    return 1;
}

struct Host {
    GraphicsState graphics;
    PictureServices services;
    FilterOptions options;
    std::string folder;
};

Host& TheHost()
{
    static Host* host = new Host;
    return *host;
}

// Every paragraph of a document: the text between blank lines.
std::vector<std::string> Paragraphs(std::string_view text)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= text.size() && out.size() < 400) {
        std::size_t end = text.find("\n\n", at);
        if (end == std::string_view::npos) end = text.size();
        if (end > at) out.emplace_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

bool IsWholeToken(const std::string& p)
{
    return p.size() > 5 && std::isdigit(static_cast<unsigned char>(p[0])) && std::isdigit(static_cast<unsigned char>(p[1])) &&
           std::isdigit(static_cast<unsigned char>(p[2])) && p.compare(3, 2, "<p") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Host& h = TheHost();
    char pattern[] = "/tmp/lw_fuzz_rtfemit_XXXXXX";
    Check(mkdtemp(pattern) != nullptr);
    h.folder = pattern;
    h.graphics.basePath = h.folder + "/doc.rtf";
    h.graphics.defaults.extension = ".png";
    h.services.graphics = &h.graphics;
    h.services.formulaRenderer = &RenderFormula;
    h.services.frameRenderer = [](FilterOptions*, ByteBuffer* text, ByteBuffer* result, int flag) {
        return RenderFormula(&TheHost().graphics, text, result, flag);
    };
    h.options.pictures = &h.services;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 65536) return 0;
    static const char* const kTags[] = {"Body Text", "section", "subsection", "quote", "verbatim", "nostyle", "Body Text*", "title"};
    static const char* const kEnvironments[] = {"",
                                                "",
                                                " et=\"itemize\"",
                                                " et=\"enumerate\" et=\"itemize\"",
                                                " et=\"description\"",
                                                " et=\"f_0\"",
                                                " et=\"f_1\"",
                                                " et=\"abstract\"",
                                                " et=\"thebibliography\"",
                                                " et=\"f_11\""};
    const unsigned choice = data[0];
    const char* styleFile = (choice & 1) ? "worked.cst" : "documents.cst";
    gRenders = (choice & 2) != 0;
    Host& h = TheHost();
    h.services.equationKind = (choice >> 2) & 3;
    if (choice & 0x10) Check(rtfemit::RtfUseEquationEntryPoints({&InitializeEquations, &ConvertInlineEquation, &ConvertDisplayEquation}));
    else rtfemit::RtfUseEquationEntryPoints({});

    // The driver leaves NUL bytes out of a token.
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::erase(text, '\0');
    const std::vector<std::string> paragraphs = Paragraphs(text);

    rtfemit::StyleSections().clear();
    rtfemit::RtfTables() = rtfemit::RtfTableState();
    rtfemit::RtfSetFilterOptions(&h.options);
    const std::string target = h.folder + "/doc.rtf";
    Check(rtfemit::RtfOpenOutput(FileSpec(TextString(target.c_str())), FileSpec(), TextString(LW_FUZZ_STYLE_FOLDER), TextString(),
                                 TextString()) == 1);
    FilterInfo info;
    info.SetText(26, styleFile, static_cast<int>(std::strlen(styleFile)));
    // A first paragraph that starts with "\documentclass" is the preamble.
    std::size_t first = 0;
    if (!paragraphs.empty() && paragraphs[0].rfind("\\documentclass", 0) == 0) {
        info.SetText(5, paragraphs[0].c_str(), static_cast<int>(paragraphs[0].size()));
        first = 1;
    }
    rtfemit::RtfPutDocInfo(&info);
    for (std::size_t i = first; i < paragraphs.size(); ++i) {
        std::string token = paragraphs[i];
        if (!IsWholeToken(token)) {
            const std::string header = std::string("<p type=\"texpara\" tag=\"") + kTags[(choice + i) % 8] + "\"" +
                                       kEnvironments[(choice / 8 + i * 3) % 10] + " >";
            char length[8];
            std::snprintf(length, sizeof length, "%03zu", header.size() + 3);
            token = length + header + token;
        }
        ByteBuffer buffer;
        buffer.Append(token.data(), static_cast<std::uint32_t>(token.size()));
        buffer.AppendByte(0);
        Check(rtfemit::RtfPutToken(&buffer, 0, 0) == 1);
    }
    int count = 0;
    Check(rtfemit::RtfCloseOutput(&count) == 1);
    rtfemit::RtfSetFilterOptions(nullptr);
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(h.folder, ignored)) std::filesystem::remove_all(entry.path(), ignored);
    return 0;
}
