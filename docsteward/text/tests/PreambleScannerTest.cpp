/*
 * Runs the scanner over small LaTeX texts and compares what it finds with expected lists. Each
 * case writes its text to a scratch file, opens it with a new scanner, calls Scan and then reads
 * the public items in order. The first test turns each item into one string, so kind, names,
 * positions and options are compared together. The second wraps each block in a document body and
 * checks the kind, name and owning document of graphic frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PreambleScanner.h"
#include "docsteward/testsupport/ScratchFiles.h"

namespace {

// An item as "kind name|second @position/secondPosition [options] (names)".
std::string Show(const ScanItem& item)
{
    std::string s = std::to_string(item.kind) + " " + item.name.str();
    // The bar appears only with a second name, so "size1|.clo" shows two names and "chapter1" one.
    if (!item.second.IsEmpty()) s += "|" + item.second.str();
    // Both numbers are shown as soon as either is non-zero: a name with only a second position
    // prints as "@0/23", and an item with neither has no "@" part.
    if (item.position || item.secondPosition) s += " @" + std::to_string(item.position) + "/" + std::to_string(item.secondPosition);
    for (const TextString& o : item.options) s += " [" + o.str() + "]";
    for (const TextString& n : item.names) s += " (" + n.str() + ")";
    return s;
}

// Gives decimal digits, because Show prints the kind with std::to_string and the two must match:
// 0x10 | 0x20 | 0x40000 becomes "262192". Sixteen bytes hold the ten digits of the largest 32-bit
// value and the end mark.
std::string Hex(std::uint32_t v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%u", v);
    return b;
}

TEST(PreambleScanner, FindsTheNamedFiles)
{
    const auto dir = ScratchDir();
    // Each expected kind holds one of these two bits. An input also holds a bit of its own for the
    // region: 0x20 with the preamble, 0x40 with the body.
    const std::uint32_t pre = ScanItem::kInPreamble, body = ScanItem::kInBody;
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> items;
    };
    // Positions count from 1 and point at the first character of the name, not at the command: in
    // "\input {chapter1}" eight characters come before the "c", so it stands at 9. Line ends count
    // too.
    const Case cases[] = {
        {"class with options", "\\documentclass[11pt,twoside]{article}", {Hex(0x2 | pre) + " article [11pt] [twoside]"}},
        {"packages", "\\usepackage{amsmath, graphicx}", {Hex(0x4 | pre) + "  (amsmath) (graphicx)"}},
        {"point size input", "\\input{size1\\@ptsize.clo}", {Hex(0x80 | pre) + " size1|.clo"}},
        {"macro argument", "\\input{#1}", {}},
        {"blank before brace", "\\input {chapter1}", {Hex(0x10 | 0x20 | pre) + " chapter1 @9/0"}},
        {"blank after backslash", "\\ begin{document}", {}},
        {"comment lines", "%%%\\input{x}\n% \\input{y}\n", {Hex(0x10 | 0x20 | pre) + " y @23/0"}},
        {"verbatim", "\\verb|\\input{x}| \\verbatim \\input{z}", {Hex(0x10 | 0x20 | pre) + " z @35/0"}},
        {"second line position", "0123456789\n\\input{b}", {Hex(0x10 | 0x20 | pre) + " b @19/0"}},
        {"body and graphics",
         "\\begin{document}\n\\includegraphics[width=2in]{fig one.png}\\input{ch}",
         {Hex(0x4000 | body) + " ", Hex(0x120000 | body) + " fig one.png @46/0", Hex(0x10 | 0x40 | body) + " ch @65/0"}},
        {"child document",
         "%WYRDATA{LaTeXparent=main.tex}\n\\input{a}\n\\documentclass{book}",
         {Hex(0x8000 | body) + " main.tex @22/0", Hex(0x10 | 0x40 | body) + " a @39/0", Hex(0x2 | pre) + " book"}},
        {"parent with more", "\\LaTeXparent{m.tex;s1,s2}", {Hex(0x200 | body) + " m.tex|s1 @14/20", Hex(0x400 | body) + " m.tex|s2 @0/23"}},
        {"sub-document", "\\QSubDoc{Include sub}{\\input{sub.tex}}", {Hex(0x800 | body) + " sub|sub.tex @18/30"}},
        {"file name and screen tags",
         "%WYRDATA{CSTFile=tags.cst}\\FILENAME{pic.bmp}",
         {Hex(0x8 | pre) + " tags.cst @18/0", Hex(0x102000 | body) + " pic.bmp @37/0"}},
        {"a malformed command is read again as text", "\\documentclass[a]\\input{x}", {Hex(0x10 | 0x20 | pre) + " x @25/0"}},
    };
    for (const Case& c : cases) {
        const std::string path = WriteScratch(dir, "doc.tex", c.text);
        PreambleScanner scanner;
        ASSERT_TRUE(scanner.Open(FileSpec(TextString(path.c_str()))));
        EXPECT_EQ(scanner.Scan(), 0);
        std::vector<std::string> items;
        for (const ScanItem& item : scanner.items) items.push_back(Show(item));
        EXPECT_EQ(items, c.items) << c.name;
    }
}

TEST(PreambleScanner, GraphicFrames)
{
    const auto dir = ScratchDir();
    struct Case {
        const char* name;
        std::string block;
        std::vector<std::string> items;  // kind without region bits, name
    };
    // Every frame item has this bit; the bit added to it in the expected kind tells a plain file
    // (0x100000), a plot (0x400000) and the others (0x200000) apart.
    const std::uint32_t frame = ScanItem::kFrameGraphic;
    const Case cases[] = {
        {"plain file", "{filename 'pic one.eps';valid_file 'F';file-properties \"XNPEU\";}", {Hex(frame | 0x100000) + " pic one.eps"}},
        {"valid snapshot",
         "{filename 'a.eps';tempfilename 'a.wmf';valid_file 'T';type \"MAPLEPLOT\";extra {x;y};}",
         {Hex(frame | 0x400000) + " a.wmf"}},
        {"valid without snapshot", "{filename 'a.eps';valid_file 'T';}", {}},
        {"viewer file", "{VCamFile 'v.vcam';filename 'b.gif';}", {Hex(frame | 0x200000) + " v.vcam", Hex(frame | 0x200000) + " b.gif"}},
    };
    for (const Case& c : cases) {
        const std::string path = WriteScratch(dir, "doc.tex", "\\begin{document}\\special" + c.block);
        PreambleScanner scanner;
        ASSERT_TRUE(scanner.Open(FileSpec(TextString(path.c_str()))));
        scanner.Scan();
        std::vector<std::string> items;
        for (const ScanItem& item : scanner.items) {
            // The \begin{document} put before each block yields an item of its own, which is not
            // under test here.
            if (item.kind & ScanItem::kBeginDocument) continue;
            items.push_back(Hex(item.kind & ~ScanItem::kInBody) + " " + item.name.str());
            // A frame's second name is the path of the document that holds the frame, in the form
            // FileSpec gives it.
            EXPECT_EQ(item.second.str(), FileSpec(TextString(path.c_str())).GetText().str());
            EXPECT_GT(item.position, 0);
        }
        EXPECT_EQ(items, c.items) << c.name;
        EXPECT_TRUE(scanner.hasBeginDocument);
    }
}

}  // namespace
