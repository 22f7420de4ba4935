// libFuzzer target over the portable LaTeX export of one paragraph.
//
// The first byte chooses the paragraph's tag; the rest is the paragraph's
// marked-up text, made into a paragraph token (three-digit header length,
// header, text) and translated as the export translates it, with the
// command table the filter ships. The same text also serves as the package
// lines and the preamble data of a document head. A paragraph that cannot
// be read is written as it stands; whatever a paragraph gives ends its line.
// Seeds: the files of testdata/ltxport (LW_FUZZ_SEEDS).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include "FileSpec.h"
#include "FilterInfo.h"
#include "PortableHead.h"
#include "PortableWriter.h"
#include "TextString.h"

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

// The writer's file lives in a folder of its own, removed at exit with
// whatever the open writer left in it (the writer is not closed then: its
// tables may already be gone).
std::string& Folder()
{
    static std::string folder;
    return folder;
}

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The writer open once, for its command table; paragraphs are
    // translated without writing, so the file stays small.
    char pattern[] = "/tmp/lw_fuzz_ltxport_XXXXXX";
    Check(mkdtemp(pattern) != nullptr);
    Folder() = pattern;
    std::atexit(RemoveFolder);
    const std::string target = Folder() + "/export.tex";
    Check(ltxport::OpenWriter(FileSpec(TextString(target.c_str())), FileSpec(TextString(LW_LTXPORT_TABLE)), TextString(), TextString(),
                              TextString()) == 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 65536) return 0;
    static const char* const kTags[] = {"Body Text",
                                        "Section",
                                        "Subsection",
                                        "Bullet List Item",
                                        "Numbered List Item",
                                        "Description List Item",
                                        "Quotation",
                                        "Verbatim",
                                        "Centered",
                                        "Abstract",
                                        "Title",
                                        "Author"};
    const char* tag = kTags[data[0] % (sizeof kTags / sizeof kTags[0])];
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string header = std::string("<p type=\"texpara\" tag=\"") + tag + "\">";
    char length[8];
    std::snprintf(length, sizeof length, "%03zu", header.size() + 3);
    const std::string token = length + header + std::string(body);
    Check(ltxport::ConvertTokenToLatex(token, false));
    const std::string& out = ltxport::LastParagraphText();
    // Whatever a paragraph gives ends its last line.
    Check(out.empty() || (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0));

    FilterInfo info;
    info.SetText(4, body.data(), static_cast<int>(body.size()));
    info.SetText(5, body.data(), static_cast<int>(body.size()));
    info.SetText(16, nullptr, (data[0] & 0x80) ? 0x20000 : 0x40000);
    const ltxport::PortableHead head = ltxport::BuildPortableHead(info, {}, {});
    Check(head.token.rfind("037<p type=\"texpara\" tag=\"Body Text\">", 0) == 0);
    Check(head.token.size() >= 10 && head.token.compare(head.token.size() - 10, 10, "ENDLITERAL") == 0);
    return 0;
}
