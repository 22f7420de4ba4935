// The equation data as an office suite reads it: each formula is wrapped, as
// the RTF export filter wraps it, in an embedded "Equation.3" object of a
// small RTF file; LibreOffice (Debian packages libreoffice-writer-nogui and
// libreoffice-math-nogui) converts the file and the formula text it made of
// each object is compared with the expected one.
#include "TexToMtef.h"

#include "platform/proc/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lowest byte first whatever the machine's own byte order, as compound files and OLE 1 data need
// it: 0x00000A03 becomes 03 0A 00 00.
void Put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The count covers the closing zero byte too, so "Equation.3", ten characters, is written as 11,
// its characters and a 0.
void PutCounted(Bytes& b, const std::string& s)
{
    Put32(b, static_cast<std::uint32_t>(s.size() + 1));
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

// A compound file of the object's four streams: one allocation-table
// sector, two directory sectors, one mini allocation-table sector and the
// mini stream (all streams are below the mini-stream cutoff).
Bytes CompoundFile(const Bytes& equation)
{
    // Reserved allocation-table values: an unused sector, the last sector of a chain, and a sector
    // that holds the table itself.
    constexpr std::uint32_t kFree = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD;
    const Bytes classId = {0x02, 0xCE, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    Bytes ole = {1, 0, 0, 2};
    ole.resize(20, 0);
    Bytes compObj;
    Put32(compObj, 0xFFFE0001);
    Put32(compObj, 0x00000A03);
    Put32(compObj, 0xFFFFFFFF);
    compObj.insert(compObj.end(), classId.begin(), classId.end());
    PutCounted(compObj, "Microsoft Equation 3.0");
    PutCounted(compObj, "DS Equation");
    PutCounted(compObj, "Equation.3");
    for (std::uint32_t v : {0x71B239F4u, 0u, 0u, 0u}) Put32(compObj, v);
    const Bytes objInfo = {0, 0, 3, 0};
    Bytes native;
    // The header in front of the equation starts with its own length, 28. The fields written here
    // fill 12 bytes and the resize pads the rest with zeros, so the equation begins exactly at
    // offset 28. Its size, without the header, is at offset 8.
    Put16(native, 28);
    Put32(native, 0x00020000);
    Put16(native, 0xC0DF);
    Put32(native, static_cast<std::uint32_t>(equation.size()));
    native.resize(28, 0);
    native.insert(native.end(), equation.begin(), equation.end());
    // The order matters: the directory entries below are linked in it, and a compound file sorts
    // siblings by name length first, then by character. Here the lengths are 4, 8, 8 and 15, and
    // \x01 comes before \x03. The CompObj literal is split because the C would otherwise be read
    // as a further digit of the hexadecimal escape.
    const std::pair<std::u16string, const Bytes*> streams[] = {{u"\x01Ole", &ole},
                                                               {u"\x01"
                                                                u"CompObj",
                                                                &compObj},
                                                               {u"\x03ObjInfo", &objInfo},
                                                               {u"Equation Native", &native}};

    Bytes mini;
    std::vector<std::uint32_t> miniFat, starts;
    for (const auto& [name, data] : streams) {
        // Mini sectors are 64 bytes and each stream takes whole ones. The 20-byte Ole stream takes
        // one, the 102-byte CompObj two and ObjInfo one, so the starts are 0, 1, 3 and 4. An
        // equation of 40 bytes makes a native stream of 68 and takes two.
        const std::uint32_t count = std::max<std::uint32_t>(1, static_cast<std::uint32_t>((data->size() + 63) / 64));
        const auto start = static_cast<std::uint32_t>(miniFat.size());
        starts.push_back(start);
        // Each mini sector names the next one of its stream, and the last ends the chain: a
        // two-sector stream starting at 1 adds the entries 2 and end-of-chain.
        for (std::uint32_t i = 0; i < count; ++i) miniFat.push_back(i + 1 < count ? start + i + 1 : kEndOfChain);
        mini.insert(mini.end(), data->begin(), data->end());
        mini.resize(mini.size() + count * 64 - data->size(), 0);
    }
    // Taken before the padding to whole 512-byte sectors, since the root entry records the length
    // of the mini stream itself.
    const auto miniSize = static_cast<std::uint32_t>(mini.size());
    const std::uint32_t miniSectors = (miniSize + 511) / 512;
    mini.resize(miniSectors * 512, 0);

    Bytes file = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    file.resize(24, 0);
    // Minor version, major version 3, byte-order mark, then the sector sizes as powers of two: 9
    // gives 512 bytes, 6 gives 64. The arithmetic in this function depends on both.
    for (std::uint16_t v : {0x3E, 3, 0xFFFE, 9, 6}) Put16(file, v);
    file.resize(file.size() + 6, 0);
    // In order: directory sector count (zero in version 3), one table sector, directory start 1,
    // transaction number, mini-stream cutoff 4096, mini table start 3 and its count 1, no further
    // table-sector list, and last the first item of the built-in list, sector 0. With the cutoff
    // at 4096 and 28 header bytes, the equation must stay below 4068 bytes.
    for (std::uint32_t v : {0u, 1u, 1u, 0u, 4096u, 3u, 1u, kEndOfChain, 0u, 0u}) Put32(file, v);
    while (file.size() < 512) Put32(file, kFree);
    // Sector 0 the allocation table, 1-2 the directory, 3 the mini table, 4.. the mini stream.
    std::vector<std::uint32_t> fat = {kFatSector, 2, kEndOfChain, kEndOfChain};
    // Mini-stream sector i is file sector 4 + i, so its successor is 5 + i. With three sectors the
    // entries for 4, 5 and 6 are 5, 6 and end-of-chain.
    for (std::uint32_t i = 0; i < miniSectors; ++i) fat.push_back(i + 1 < miniSectors ? 5 + i : kEndOfChain);
    fat.resize(128, kFree);
    for (std::uint32_t v : fat) Put32(file, v);
    // Appends one 128-byte directory entry, four to a sector. Fields are written strictly in file
    // order, so moving a line shifts all that follow it. The left sibling is always free.
    auto entry = [&](const std::u16string& name, std::uint8_t type, std::uint32_t right, std::uint32_t child, std::uint32_t start,
                     std::uint32_t size, bool root) {
        const std::size_t at = file.size();
        for (char16_t c : name) Put16(file, c);
        // Pads the name to its fixed 64-byte field, which leaves room for 31 characters and the
        // closing zero. A longer name would be cut here while the length written next still
        // counted it.
        file.resize(at + 64, 0);
        Put16(file, static_cast<std::uint16_t>(name.empty() ? 0 : 2 * (name.size() + 1)));
        file.push_back(type);
        file.push_back(1);  // black
        for (std::uint32_t v : {kFree, right, child}) Put32(file, v);
        if (root) file.insert(file.end(), classId.begin(), classId.end());
        else file.resize(file.size() + 16, 0);
        file.resize(file.size() + 20, 0);  // state bits and times
        for (std::uint32_t v : {start, size, 0u}) Put32(file, v);
    };
    // The root is entry 0: its child is the first stream's entry, and its start and size describe
    // the mini stream, which begins at sector 4.
    entry(u"Root Entry", 5, kFree, 1, 4, miniSize, true);
    // Entries 1 to 4 hang on one another by their right links, 1 to 2 to 3 to 4, a tree without
    // left branches. Their starts count mini sectors, not file sectors.
    for (std::uint32_t i = 0; i < 4; ++i)
        entry(streams[i].first, 2, i < 3 ? i + 2 : kFree, kFree, starts[i], static_cast<std::uint32_t>(streams[i].second->size()), false);
    // Five entries are in use; three empty ones fill the second directory sector, so that the mini
    // table lands at sector 3.
    for (int i = 0; i < 3; ++i) entry(u"", 0, kFree, kFree, 0, 0, false);
    miniFat.resize(128, kFree);
    for (std::uint32_t v : miniFat) Put32(file, v);
    file.insert(file.end(), mini.begin(), mini.end());
    return file;
}

std::string Hex(const Bytes& b) { return eqbridge::ToHex(b); }

// The object group around the equation data, with a one-pixel picture as its result.
std::string ObjectGroup(const Bytes& equation)
{
    const Bytes storage = CompoundFile(equation);
    Bytes ole1;
    // The OLE 1 header: version, 2 for an embedded object, and the class name's length with its
    // closing zero. The 11 must change along with the name.
    for (std::uint32_t v : {0x0501u, 2u, 11u}) Put32(ole1, v);
    for (char c : std::string("Equation.3")) ole1.push_back(static_cast<std::uint8_t>(c));
    ole1.push_back(0);
    // Empty topic and item names, then the byte count of the compound file that follows.
    for (std::uint32_t v : {0u, 0u, static_cast<std::uint32_t>(storage.size())}) Put32(ole1, v);
    ole1.insert(ole1.end(), storage.begin(), storage.end());
    // A closing presentation part with format 0, which means there is none.
    for (std::uint32_t v : {0x0501u, 0u}) Put32(ole1, v);
    static const char kPixel[] = "89504e470d0a1a0a0000000d4948445200000001000000010800000000"
                                 "3a7e9b550000000a49444154789c636800000082008177cd72b60000000049454e44ae426082";
    return "{\\object\\objemb\\objw200\\objh200{\\*\\objclass Equation.3}{\\*\\objdata " + Hex(ole1) +
           "}{\\result{\\pict\\pngblip\\picw1\\pich1 " + kPixel + "}}}";
}

// Drops leading and trailing blanks and makes each inner run a single one: "  a   b " gives "a b".
// Only the space character counts, so line breaks have to be replaced beforehand.
std::string Squeeze(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string Unescape(std::string s)
{
    // The ampersand comes last: were it first, "&amp;lt;" would turn into "&lt;" and then wrongly
    // into "<".
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
        for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
    }
    return s;
}

// All formulas go into one RTF file and through a single soffice run. Results are matched to cases
// by position alone, so the order of objects in the output has to be that of the table.
TEST(EqBridgeOffice, FormulasReadBackAsTheirFormulaText)
{
    // The formula text LibreOffice's reader of the binary format makes of each
    // object, blanks squeezed. Its own spellings: rSub/rSup for scripts,
    // cSub/cSup for limits over and under, quotes around runs of text.
    struct Case {
        const char* tex;
        const char* formula;
    } const cases[] = {
        {"$a+b^2$", "size 12{a+b rSup {2} } {}"},
        {"$x_{i}^{2}$", "size 12{x rSub {i} rSup {2} } {}"},
        {"$\\root{3} \\of{y}$", "size 12{ nroot {3} {y} } {}"},
        {"$\\sqrt{x^2+1} \\le \\frac{1}{2}$", "size 12{ sqrt {x rSup {2} +1} <= { {1} over {2} } } {}"},
        {"$\\left( z \\right) + \\left[ 0, 1 \\right)$", "size 12{ left (z right )+ \\[0,1\\)} {}"},
        {"\\EQN{6}{1}{}{0}{\\RD{\\CELL{ \\int_0^1 x\\,dx }}{1}{}{}{}}", "size 12{ Int rSub {0} rSup {1} { ital \"xdx\"} } {}"},
        {"$\\sum_{i=1}^{n} a_i = \\prod_{k} b_k$", "size 12{ Sum cSub {i=1} cSup {n} {a rSub {i} } = Prod cSub {k} {b rSub {k} } } {}"},
        {"$\\lim_{x \\to 0} \\frac{\\sin x}{x} = 1$", "size 12{ {\"lim\"} cSub {x rightarrow 0} { {\"sin\"`x} over {x} } =1} {}"},
        {"$\\hat{x} + \\bar{y} + \\vec{v} + \\dot{q} + \\tilde{n}$",
         "size 12{ { hat {x}}+ { bar {y}}+ { vec {v}}+ { dot {q}}+ { tilde {n}}} {}"},
        {"$\\alpha,\\beta \\dots \\Omega \\ne \\infty$", "size 12{α,β dotslow %OMEGA <> infinity } {}"},
        {"$\\text{if } x \\in \\mathbb{R}$", "size 12{\"if \"x func ∈ setR } {}"},
        {"$\\MATRIX[p]{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}\\HR{ , ,}\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{4}$",
         "size 12{ left ( matrix { 1 {} # 2 {} ## 3 {} # 4{} } right )} {}"},
        {"$\\binom{n}{k}$", "size 12{ left (alignc { stack { n {} # k {} } } right )} {}"},
        {"\\EQN{2}{1}{}{}{\\RD{\\CELL{a &= b + c}}{1}{}{}{}\\RD{\\CELL{d &= e}}{1}{}{}{}}",
         "alignc { stack { size 12{a=b+c} {} # size 12{d=e} {} } } {}"},
        // The editor's own markup in formulas.
        {"${\\QATOPD [ ] {a}{ b}} + {\\QOVERD \\{ \\} {c}{d}}$",
         "size 12{ left [alignc { stack { a {} # b {} } } right ]+ left lbrace { {c} over {d} } right rbrace } {}"},
        {"$\\QTR{bf}{x} = \\QTR{rm}{d}t + \\QTR{Bbb}{R}$", "size 12{x=dt+ setR } {}"},
        {"$x_{\\text{\\U{c5}}} + \\QTO{mbox}{\\mbox{ if }} {p \\brack q}$",
         "size 12{x rSub {Å} +\" if \" left [alignc { stack { p {} # q {} } } right ]} {}"},
        {"$\\mathcal{L} + \\QTR{frak}{gR} + \\QTR{Bbb}{AZ}$", "size 12{ laplace +g Re +A setZ } {}"},
        {"$p{'\\atop q}$", "size 12{palignc { stack { ′ {} # q {} } } } {}"},  // the prime stays in its group
        {"$\\acute{a} + \\breve{u} + \\widehat{xy}$", "size 12{ {a} cSup {´} + {u} cSup {˘} + { ital \"xy\"} cSup {ˆ} } {}"},
        {"$\\textcolor{red}{x} + \\mbox{ if $x^2$ \\textbf{and}}\\raise5pt\\hbox{y}$", "size 12{x+\" if \"x rSup {2} bold \"and\"y} {}"},
        {"$\\limfunc{lim}_{n} a_n + \\func{sgn} x$", "size 12{ {\"lim\"} cSub {n} a rSub {n} +\"sgn\"`x} {}"},
        // An operator word and the letter or digit after it stay apart by
        // a thin space (LibreOffice's "`"), as TeX sets them; none before a
        // bracket or a script.
        {"$\\mathop{Wait}\\nolimits t + \\operatorname{End} 2 + \\sin(y) + \\mathop{Op}\\limits_a$",
         "size 12{ ital \"Wait\"`t+\"End\"`2+\"sin\" \\( y \\) + ital \"Op\" rSub {a} } {}"},
        {"\\EQN{ \\EQN{14}{1}{}{}{\\RD{\\CELL{a&=b}}{1}{}{}{}\\RD{\\CELL{&=c}}{1}{}{}{}} }{}",
         "size 12{alignc { stack { a=b {} # =c {} } } } {}"},
        {"$A \\xrightarrow{f} B \\xleftarrow[g]{} C \\xrightarrow[k]{h} D$",
         "size 12{A { rightarrow } cSup {f} B { leftarrow } cSub {g} C { rightarrow } cSub {k} cSup {h} D} {}"},
        {"$\\overleftarrow{AB} + \\underrightarrow{x} + \\underleftarrow{y}$",
         "size 12{ { ital \"AB\"} cSup { leftarrow } + {x} cSub { rightarrow } + {y} cSub { leftarrow } } {}"},
        // A character by its number; one beyond 16 bits is its two UTF-16
        // units, read back as the one character.
        {"$x \\unicode{x1F383} y + \\unicode{8467}$", "size 12{x\"🎃\"y\"+ℓ\"} {}"},
    };
    // The process number keeps test processes running side by side apart; removing the folder
    // first clears what an earlier process with the same number left.
    const fs::path dir = fs::temp_directory_path() / ("eqbridge-office-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\f0\n";
    for (const Case& c : cases) {
        const auto r = eqbridge::ConvertTex(c.tex);
        ASSERT_TRUE(r.ok) << c.tex << ": " << r.reason;
        rtf += "\\par " + ObjectGroup(r.data) + "\n";
    }
    rtf += "}\n";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // soffice opens it.
    std::ofstream(dir / "formulas.rtf", std::ios::binary) << rtf;

    lw::proc::StartOptions options;
    // A profile of its own keeps the run off the user's settings and away from an office instance
    // already running. The fodt format is a single uncompressed XML file, which is why the result
    // can be searched as text.
    options.argv = {"soffice",    "-env:UserInstallation=file://" + (dir / "profile").string(),
                    "--headless", "--convert-to",
                    "fodt",       "--outdir",
                    dir.string(), (dir / "formulas.rtf").string()};
    options.workingDir = dir.string();
    options.stdoutFile = (dir / "soffice.log").string();
    options.stderrToStdout = true;
    const auto office = lw::proc::Process::Start(options);
    ASSERT_TRUE(office) << "soffice (Debian package libreoffice-writer-nogui) is missing";
    ASSERT_TRUE(office->Wait(180000) && office->Status().exited && office->Status().code == 0);
    std::stringstream flat;
    // If no output file was written, the text stays empty and the count check below fails.
    flat << std::ifstream(dir / "formulas.fodt").rdbuf();
    const std::string text = flat.str();
    std::vector<std::string> read;
    // Matching up to the next '<' is enough because XML escapes that sign inside text: "<=" in a
    // formula arrives as "&lt;=" and is decoded only after the match.
    const std::regex annotation("<annotation[^>]*>([^<]*)</annotation>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), annotation); it != std::sregex_iterator(); ++it) {
        std::string f = Unescape((*it)[1].str());
        for (char& ch : f)
            if (ch == '\n') ch = ' ';
        read.push_back(Squeeze(f));
    }
    // Has to stop the test: the loop below indexes the cases by the number read, and one missing
    // object would pair later formulas with the wrong case.
    ASSERT_EQ(read.size(), std::size(cases)) << "formula objects read (libreoffice-math-nogui installed?)";
    for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], Squeeze(cases[i].formula)) << cases[i].tex;
    // A failed ASSERT above returns before this, leaving the RTF file and any log and output in
    // the folder.
    fs::remove_all(dir);
}

}  // namespace
