// libFuzzer target over the HTML export of paragraphs.
//
// The first byte chooses the paragraph's tag and its environment tags
// (lists, a theorem-like block, front matter); the rest is the paragraph's
// marked-up text, made into a paragraph token (three-digit header length,
// header, text) and translated as the export translates it, with the
// command table the filter ships. Paragraphs follow each other as in one
// export, so lists and front matter carry over; the export state starts
// afresh every few hundred paragraphs. A paragraph never throws and its
// HTML holds no NUL byte (the driver leaves them out of the token). Seeds: the files of testdata/webemit/golden
// (LW_FUZZ_SEEDS).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "CommandTable.h"
#include "MathOutput.h"
#include "Translator.h"

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

struct Export {
    writerframe::CommandMap commands;
    webemit::TagTable tags = webemit::BuiltinTags();
    webemit::ExportState state;
    int paragraphs = 0;

    Export()
    {
        Check(writerframe::ReadCommandTableFile(LW_WEBEMIT_TABLE, commands));
        state.commands = &commands;
        state.tags = &tags;
        // Notes go to a folder that does not exist: nothing is written.
        state.notes.SetUp("/nonexistent/lw_fuzz_webemit/page.htm", "<html><head>", false);
    }
};

std::unique_ptr<Export>& TheExport()
{
    static std::unique_ptr<Export> e;
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    webemit::SetMathServices(webemit::MathServices{});
    TheExport() = std::make_unique<Export>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 65536) return 0;
    static const char* const kTags[] = {"Body Text", "verbatim", "em", "unknown tag"};
    static const char* const kEnvironments[] = {"",
                                                " et=\"itemize\"",
                                                " et=\"enumerate\" et=\"itemize\"",
                                                " et=\"thebibliography\"",
                                                " et=\"f_0\"",
                                                " et=\"f_1\"",
                                                " et=\"abstract\"",
                                                " et=\"f_105\""};
    const char* tag = kTags[data[0] % 4];
    const char* environments = kEnvironments[(data[0] >> 2) % 8];
    // The driver leaves NUL bytes out of a token.
    std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    std::erase(body, '\0');
    const std::string header = std::string("<p type=\"texpara\" tag=\"") + tag + "\"" + environments + ">";
    char length[8];
    std::snprintf(length, sizeof length, "%03zu", header.size() + 3);
    Export& e = *TheExport();
    if (data[0] & 0x20) e.state.preamble = "\\QTagDef{keywords}[0]{105}{x}";
    int flags = 0;
    const std::string html = webemit::TranslateParagraph(e.state, length + header + body, flags);
    Check(html.find('\0') == std::string::npos);
    ++e.state.paragraphCount;
    if (++e.paragraphs > 300) TheExport() = std::make_unique<Export>();
    return 0;
}
