// Pictures and equation objects: the hexadecimal forms, the compound file
// of the equation object read back by an independent reader (olefile), the
// object group and the formula and frame writers with a host renderer of
// the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "ByteBuffer.h"
#include "CompoundFile.h"
#include "FilterInterface.h"
#include "GraphicsState.h"
#include "Parser.h"
#include "Pictures.h"
#include "RtfTables.h"
#include "StyleSections.h"
#include "FileSpec.h"
#include "FilterInfo.h"
#include "TextString.h"
#include "RtfWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace rtfemit;

// Checks the hexadecimal and compound-file output for formulas, equation objects and frames
// against expected strings and an independent storage reader. The storage tests turn an object's
// hex back into bytes, and ReadStorage passes them through a script to learn the size and content
// of its streams. The formula tests install a renderer and an equation library of their own, then
// change the shared Host, which those plain callbacks reach through gHost, to steer what succeeds.
// Options and entry points are lasting state of the writer, so they are registered before a
// formula is written and withdrawn before the Host goes.
std::string Hex(std::string_view text)
{
    std::string out;
    // The unsigned type matters: where plain char is signed, a byte such as 0xf4 would shift to a
    // negative index into the digits.
    for (unsigned char c : text) {
        static const char* digits = "0123456789abcdef";
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Stream name -> (size, content in hex) as olefile reads the file, and
// the root's class; empty when olefile cannot read it.
struct Storage {
    std::string rootClass;
    std::string geometry;
    // The keys are names as the script prints them, with control characters and blanks escaped
    // ("\x01Ole", "Equation\x20Native"), so that a name stays one word for the parsing below.
    std::map<std::string, std::pair<std::size_t, std::string>> streams;
};

// Writes the bytes to a temporary file, runs the reader script on it and picks the "class",
// "sector" and "stream" lines out of what it prints. Other lines are ignored.
Storage ReadStorage(const Bytes& file)
{
    // The process id keeps test programs running side by side apart. Calls within one process
    // reuse the name, so they must not overlap.
    const fs::path path = fs::temp_directory_path() / ("lw_rtfstorage_" + std::to_string(::getpid()) + ".bin");
    // The stream is a temporary that closes at the end of this statement, which puts the whole
    // file on disk before the script opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    Storage storage;
    // Error output is merged into the pipe, so a Python traceback ends up in the failure message
    // below.
    const std::string command = std::string(LW_SYSTEM_PYTHON " ") + LW_READ_STORAGE_SCRIPT + " " + path.string() + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // The exit status is known only once the pipe is closed. A pipe that did not open counts as -1
    // and fails the same check.
    const int status = pipe ? ::pclose(pipe) : -1;
    fs::remove(path);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns a Storage.
    EXPECT_EQ(status, 0) << output;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "class") words >> storage.rootClass;
        if (kind == "sector") storage.geometry = line;
        if (kind == "stream") {
            std::string name, hex;
            std::size_t size = 0;
            // A stream without content has no third word, which leaves hex empty and the size 0.
            words >> name >> size >> hex;
            storage.streams[name] = {size, hex};
        }
    }
    return storage;
}

// Undoes the line-broken hex of the writers: everything that is not a hex digit is dropped, and
// the rest is read in pairs. Pass nothing but data, since letters a to f in a control word would
// count as digits.
Bytes FromHexLines(const std::string& hex)
{
    Bytes bytes;
    std::string digits;
    for (char c : hex)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    // The bound i + 1 leaves out a last digit without a partner, so "0a1" gives the one byte 0x0a.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The 42 digits are the 21 bytes of equation data in the template. Shorter data overwrites only
// their beginning, so the size test needs the tail of this string as well.
const std::string kPlaceholder = "0301010301"
                                 "0a01128378"
                                 "0002861222"
                                 "0288310000"
                                 "00";

}  // namespace

TEST(PicturesTest, HexadecimalForms)
{
    // 127 bytes are the fewest that show a line break: 126 bytes fill a line of 252 digits, then
    // come the two characters of the break and two digits for the last byte.
    Bytes bytes(127);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 0xA0);
    const std::string lines = RtfBytesToHex(bytes.data(), bytes.size());
    ASSERT_EQ(lines.size(), 252u + 2 + 2);
    EXPECT_EQ(lines.substr(252, 2), "\r\n");
    EXPECT_EQ(lines.substr(0, 4), "a0a7");
    EXPECT_EQ(lines.substr(254), "12") << "byte 126: 126*7+0xa0 = 0x412";
    EXPECT_EQ(BytesToHexUnbroken(bytes.data(), 8), "a0a7aeb5bcc3cad1");
    const Bytes header = EquationHeader(3);
    // The first byte, 0x1c, equals the header size of 28 checked below. The data length 3 stands
    // in bytes 8 to 11, lowest byte first, hence 03000000.
    EXPECT_EQ(RtfBytesToHex(header.data(), 12), "1c0000000200dfc003000000");
    EXPECT_EQ(header.size(), 28u);
}

TEST(PicturesTest, TemplateReadsBackAsTheEquationStorage)
{
    const Bytes& file = EquationTemplate();
    // 3072 bytes are six times the 512-byte sector named in the geometry line below.
    ASSERT_EQ(file.size(), 3072u);
    const Storage s = ReadStorage(file);
    EXPECT_EQ(s.rootClass, "0002CE02-0000-0000-C000-000000000046");
    EXPECT_EQ(s.geometry, "sector 512 mini 64 cutoff 4096");
    ASSERT_EQ(s.streams.size(), 4u);
    // at() throws for a missing name, so a renamed stream fails the test here instead of comparing
    // as an empty one.
    EXPECT_EQ(s.streams.at("\\x01Ole"), std::make_pair(std::size_t{20}, "01000002" + std::string(32, '0')));
    // Each text is preceded by a four-byte length that counts its closing zero: "Microsoft
    // Equation 3.0" has 22 characters, so 23 = 0x17. The total is 28 bytes in front, 27 + 16 + 15
    // for the three texts and 16 behind, which makes 102.
    const std::string compObj = "0100feff030a0000ffffffff"
                                "02ce020000000000c000000000000046" +
                                ("17000000" + Hex("Microsoft Equation 3.0") + "00") + ("0c000000" + Hex("DS Equation") + "00") +
                                ("0b000000" + Hex("Equation.3") + "00") + "f439b271" + std::string(24, '0');
    EXPECT_EQ(s.streams.at("\\x01CompObj"), std::make_pair(std::size_t{102}, compObj));
    EXPECT_EQ(s.streams.at("\\x03ObjInfo"), std::make_pair(std::size_t{4}, std::string("00000300")));
    // 49 bytes are the 28 of the header and the 21 of the placeholder, whose length is the 0x15 in
    // the header.
    EXPECT_EQ(s.streams.at("Equation\\x20Native"),
              std::make_pair(std::size_t{49}, "1c0000000200dfc015000000" + std::string(32, '0') + kPlaceholder));
}

TEST(PicturesTest, EquationObjectSizesFollowTheDataLength)
{
    struct Case {
        std::size_t digits;
        std::size_t fileSize;
    };
    // The cases sit on both sides of each step. 456 digits are 228 bytes, with the 28-byte header
    // exactly 256, which still fits the template's 3072. One byte more needs another 512, and so
    // does every further 512 bytes of stream: 7624 digits make 3840 bytes, seven steps above 256,
    // so 3072 + 7 * 512 = 6656.
    const Case cases[] = {{2, 3072}, {456, 3072}, {458, 3584}, {1480, 3584}, {1482, 4096}, {7624, 6656}};
    for (const Case& c : cases) {
        std::string hex;
        for (std::size_t i = 0; i < c.digits / 2; ++i) hex += "9c";
        const Bytes file = FromHexLines(MakeEquationObject(hex));
        ASSERT_EQ(file.size(), c.fileSize) << c.digits;
        const Storage s = ReadStorage(file);
        ASSERT_EQ(s.streams.size(), 4u) << c.digits;
        // Header with the data length, the data, then what is left of the
        // template's longer stream.
        char length[40];
        // The length goes in lowest byte first. For 7624 digits it is 3812 = 0x0ee4, written as
        // e40e0000. Two bytes are enough for all the cases.
        std::snprintf(length, sizeof length, "%02zx%02zx0000", (c.digits / 2) & 0xff, (c.digits / 2) >> 8);
        std::string native = "1c0000000200dfc0" + std::string(length) + std::string(32, '0');
        for (std::size_t i = 0; i < c.digits / 2; ++i) native += "9c";
        // 98 digits are the template's 49 bytes and 56 are the header. With one byte of data
        // native has 58 digits, so the placeholder is taken from its digit 2 on, and its last 20
        // bytes remain in the stream.
        if (native.size() < 98) native += kPlaceholder.substr(native.size() - 56);
        EXPECT_EQ(s.streams.at("Equation\\x20Native").second, native) << c.digits;
    }
}

namespace {

// The host's side: a renderer that writes a small picture file (or an
// enhanced metafile in memory) for any text, and an equation library that
// answers with data for every formula but those containing "\bad".
struct Host {
    GraphicsState graphics;
    PictureServices services;
    FilterOptions options;
    // What a renderer was handed last, recorded even when it then refuses, so a test can see which
    // text was tried in vain.
    std::string lastText;
    // -1 stands for "not called yet", which neither flag value used here can be mistaken for.
    int lastMetafileFlag = -1;
    std::string equationData = "0a0b";
    // Set to false to make both renderers refuse everything. It stays so until the test sets it
    // back.
    bool renders = true;
};
// The renderers and the equation functions are plain function pointers without a context argument
// for the test, so they find the running test's Host here. It is valid only between SetUp and
// TearDown.
Host* gHost = nullptr;

// Answers 1 with a picture in place and 0 for none. A text containing "nopicture" is refused,
// which lets one document hold both drawn and undrawn pictures.
int RenderFormula(GraphicsState* state, ByteBuffer* text, ByteBuffer*, int metafile)
{
    gHost->lastText = text->GetData();
    gHost->lastMetafileFlag = metafile;
    if (!gHost->renders || gHost->lastText.empty() || gHost->lastText.find("nopicture") != std::string::npos) return 0;
    if (metafile) {
        // The metafile comes back as bytes in the state and no file is written. The tests expect
        // these three as 0102fe.
        state->current.metafile = {0x01, 0x02, 0xfe};
    } else {
        // The three letters show up as 504943 in the expected RTF. The temporary stream closes
        // here, so the file is complete when the writer reads it.
        std::ofstream(state->FullPath(), std::ios::binary) << "PIC";
        state->current.resultKind = 2;
    }
    return 1;
}

// Frames share the formula renderer and its records, so lastText holds whichever of the two kinds
// was asked for last.
int RenderFrame(FilterOptions*, ByteBuffer* text, ByteBuffer* result, int flag)
{
    return RenderFormula(gHost->services.graphics, text, result, flag);
}

// Answers 0, which means started, only for the prefix "mml:" and a font size of 0. Any other
// arguments from the writer would make the registration in SetUp fail.
int InitializeEquations(const char*, const char* prefix, int, const char*, int, const EqBridgeArguments* block)
{
    return std::string(prefix) == "mml:" && block->fontSize == 0 ? 0 : 1;
}

// Returns 0 for converted and unconverted formulas alike. A failure shows only in that no data
// arrives through output.
int ConvertEquation(char* tex, EquationOutputProc output, const EqBridgeArguments*)
{
    if (std::string(tex).find("\\bad") != std::string::npos) return 0;
    // The writer must take the data from code 0 alone. If it also took this message, its text
    // would turn up in the object and the comparisons would fail.
    output(1000, "message, not data");
    output(0, gHost->equationData.c_str());
    return 0;
}

class FormulaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("lw_rtfpict_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        host_ = std::make_unique<Host>();
        // Has to be set before a formula is written, because the renderers read it without a null
        // check.
        gHost = host_.get();
        host_->graphics.basePath = (folder_ / "doc.rtf").string();
        host_->graphics.defaults.extension = ".png";
        // The services and options hold addresses inside the Host. They stay valid because the
        // Host lives on the heap and is not replaced during a test.
        host_->services.graphics = &host_->graphics;
        host_->services.formulaRenderer = &RenderFormula;
        host_->services.frameRenderer = &RenderFrame;
        host_->options.pictures = &host_->services;
        RtfSetFilterOptions(&host_->options);
        // ASSERT in SetUp keeps the test body from running when the equation library was not
        // accepted.
        ASSERT_TRUE(RtfUseEquationEntryPoints({&InitializeEquations, &ConvertEquation, &ConvertEquation}));
    }
    void TearDown() override
    {
        // Withdraws the entry points and options first, since the writer would otherwise keep
        // pointers into a Host that is destroyed with the fixture.
        RtfUseEquationEntryPoints({});
        RtfSetFilterOptions(nullptr);
        gHost = nullptr;
        fs::remove_all(folder_);
    }
    // Writes one formula with whatever options and entry points are in force at the moment, so a
    // test can change the Host between two calls and compare.
    std::string Formula(const std::string& tex)
    {
        std::string out;
        RtfWriteFormula(out, tex, 24);
        return out;
    }
    // The document the tokens make, written through the export into a file
    // of the folder and read back; empty when the export fails.
    std::string Exported(const std::string& name, const std::vector<std::string>& tokens)
    {
        // Style sections and tables are global. They are reset before and after the export so that
        // neither an earlier test's entries nor this one's reach another document.
        StyleSections().clear();
        RtfTables() = RtfTableState();
        const fs::path target = folder_ / name;
        std::string text;
        if (RtfOpenOutput(FileSpec(TextString(target.string().c_str())), FileSpec(),
                          TextString((std::string(LW_TESTDATA_DIR) + "/rtfemit").c_str()), TextString(), TextString()) == 1 &&
            // The test's equation data, not that of whatever library lies beside the program.
            RtfUseEquationEntryPoints({&InitializeEquations, &ConvertEquation, &ConvertEquation})) {
            FilterInfo info;
            info.SetText(26, "documents.cst", 13);
            RtfPutDocInfo(&info);
            for (const std::string& token : tokens) {
                ByteBuffer buffer(token.c_str());
                buffer.AppendByte(0);
                RtfPutToken(&buffer, 0, 0);
            }
            int count = 0;
            // The file is read only after closing has answered 1. A failed close gives the same
            // empty text as a failed open.
            if (RtfCloseOutput(&count) == 1) {
                std::ifstream written(target, std::ios::binary);
                std::ostringstream file;
                file << written.rdbuf();
                text = file.str();
            }
        }
        StyleSections().clear();
        RtfTables() = RtfTableState();
        return text;
    }

    fs::path folder_;
    std::unique_ptr<Host> host_;
};

}  // namespace

TEST_F(FormulaTest, FormulaIsAnObjectAroundItsPicture)
{
    const std::string picture = "{\\pict\\pngblip 504943}";
    // The expected object comes from the writer's own EquationObjectGroup, so this test covers
    // only what is put around and inside it. The group itself is checked in
    // ObjectGroupChoosesClassAndSize.
    const std::string object = EquationObjectGroup(1, "0a0b", picture);
    EXPECT_EQ(Formula("$x$"), " " + object + " ");
    EXPECT_EQ(host_->lastText, "$x$");
    // A display formula is a centred paragraph of its own, where an inline one only gets a blank
    // on each side.
    EXPECT_EQ(Formula("\\EQN{x}"), "{\\par\\qc" + object + "\\par}");
    host_->services.equationKind = 0;
    EXPECT_EQ(Formula("$x$"), " " + picture + " ") << "kind 0: the picture alone";
    // Objects are switched on again first. Otherwise the next line would get the bare picture
    // because of the kind and prove nothing about the failed conversion.
    host_->services.equationKind = 1;
    EXPECT_EQ(Formula("$\\bad$"), " " + picture + " ") << "not converted: the picture alone";
    host_->renders = false;
    // The subscript is what brings in \dn5, which lowers the picture; "$x$" above has none.
    // 89504e47 is the start of the PNG signature.
    EXPECT_NE(Formula("$x_{1}$").find("{\\result{\\dn5{\\pict\\pngblip\\picw1\\pich1 89504e47"), std::string::npos)
        << "an object whose picture is not rendered gets a blank pixel";
    // As text the formula must be escaped for RTF: the backslash is doubled and both braces get
    // one.
    EXPECT_EQ(Formula("$\\bad_{1}$"), " $\\\\bad_\\{1\\}$ ") << "nothing rendered, nothing converted: the TeX text";
    RtfSetFilterOptions(nullptr);
    RtfUseEquationEntryPoints({});
    EXPECT_EQ(Formula("$x$"), " $x$ ") << "no host, no library: the TeX text";
}

TEST_F(FormulaTest, MetafilePictureGoesInLines)
{
    host_->graphics.defaults.extension = ".EMF";
    // BlipKeyword does not know the upper-case spelling and gives an empty word, which is why
    // "\pict\" is followed directly by a blank.
    EXPECT_EQ(Formula("$x$"), " " + EquationObjectGroup(1, "0a0b", "{\\pict\\ 0102fe}") + " ");
    EXPECT_EQ(host_->lastMetafileFlag, 1) << "the extension is compared ignoring case, the keyword exactly";
}

TEST_F(FormulaTest, ObjectGroupChoosesClassAndSize)
{
    struct Case {
        int kind;
        std::size_t digits;
        const char* size;
        bool object;
    };
    // The size column holds the upper three bytes of a four-byte size, lowest first: 3584 = 0x0e00
    // is 000e0000, without its leading 00 "0e0000". 7624 digits are the most that still give an
    // object; two more would make a stream of 3841 bytes, and the picture stands alone.
    const Case cases[] = {
        {1, 2, "0c0000", true},   {1, 456, "0c0000", true},  {1, 458, "0e0000", true},
        {2, 458, "0e0000", true}, {1, 7624, "1a0000", true}, {1, 7626, nullptr, false},
    };
    for (const Case& c : cases) {
        host_->services.equationKind = c.kind;
        host_->equationData = std::string(c.digits, 'c');
        const std::string out = Formula("$y$");
        ASSERT_EQ(out.find("{\\object\\objemb") != std::string::npos, c.object) << c.digits;
        if (!c.object) continue;
        const std::string cls = c.kind == 2 ? "Equation.DSMT4" : "Equation.3";
        EXPECT_NE(out.find("{\\*\\objclass " + cls + "}{\\*\\objdata 0105000002000000"), std::string::npos);
        const std::size_t data = out.find("{\\*\\objdata ");
        const std::size_t size = out.find("\r\n", data);
        // The first line of the object data ends with the size field, so its last eight digits are
        // the four bytes of the size.
        EXPECT_EQ(out.substr(size - 8, 8), "00" + std::string(c.size)) << c.digits;
        // The native data is as long as its size field says; the presentation follows.
        const Bytes native = FromHexLines(MakeEquationObject(host_->equationData));
        // The lowest size byte is 0 in all the cases, so the first two digits times 256 give the
        // whole: 0x1a * 256 = 6656.
        EXPECT_EQ(native.size(), static_cast<std::size_t>(std::stoul(std::string(c.size).substr(0, 2), nullptr, 16)) * 256);
        // The search starts behind the size, so it finds the second header and not something in
        // the first.
        const std::size_t presentation = out.find("0105000005000000", size);
        ASSERT_NE(presentation, std::string::npos);
        const std::string tail = out.substr(presentation, out.find('}', presentation) - presentation);
        const Bytes p = FromHexLines(tail);
        const std::size_t metafile = c.kind == 2 ? 1442 : 314;
        EXPECT_EQ(p.size(), 37 + 8 + metafile) << "header, picture header and placeholder metafile";
        // A metafile header keeps the file size in 16-bit words at offset 6, lowest byte first.
        // 314 bytes are 157 words = 0x9d; 1442 are 721 = 0x2d1, of which 0xd1 is compared.
        EXPECT_EQ(p[37 + 8 + 6], metafile / 2 & 0xff) << "the metafile's own size in words";
        EXPECT_EQ(tail.substr(tail.size() - 2) == "\r\n", c.kind == 2);
    }
}

TEST(PicturesPiecesTest, KeywordsAndDisplayValues)
{
    const std::pair<const char*, const char*> keywords[] = {
        {".png", "pngblip"}, {".emf", "emfblip"}, {".jpg", "jpegblip"}, {".PNG", ""}, {".wmf", ""}};
    for (const auto& [extension, keyword] : keywords) EXPECT_EQ(BlipKeyword(extension), keyword) << extension;
    // ICON, USEDEF and FULL are replaced, an unknown value stays. The fourth pair shows that the
    // search goes on behind an unknown value, the last that a value without quotes is not touched.
    const std::pair<const char*, const char*> specials[] = {
        {"type \"GRAPHIC\";display \"ICON\";w 1", "type \"GRAPHIC\";display \"PICT\";w 1"},
        {"display \"USEDEF\";", "display \"PICT\";"},
        {"display \"OTHER\";", "display \"OTHER\";"},
        {"display \"OTHER\"; x display \"FULL\"", "display \"OTHER\"; x display \"PICT\""},
        {"display ICON", "display ICON"},
    };
    for (const auto& [in, out] : specials) EXPECT_EQ(ForceDisplayPict(in), out) << in;
}

TEST_F(FormulaTest, FramesBecomePicturesOrTheirAlternative)
{
    // Parses one paragraph, converts the frames inside the tree and then writes only child 5, the
    // paragraph's text. The conversion has to come first, as the writing works on the changed
    // tree.
    const auto convert = [](const std::string& body) {
        Parser parser;
        std::unique_ptr<Composite> tree(parser.Parse(("038<p type=\"texpara\" tag=\"Body Text\" >" + body).c_str()));
        RtfConvertFrames(tree.get());
        std::string out;
        RtfWriteContent(tree->ChildAt(5), 0, out);
        return out;
    };
    const std::string special = "\\special{language \"Lumenwrite\";display \"ICON\";filename 'pic.eps';}";
    const std::string frame = "\\FRAME{fdtbp}{1in}{2in}{0pt}{}{}{pic.eps}{" + special + "}";
    EXPECT_EQ(convert("A " + frame + " B"), "A {\\par\\qc\\*\\shppict{\\pict\\pngblip\n504943}} B");
    EXPECT_EQ(host_->lastText, "language \"Lumenwrite\";display \"ICON\";filename 'pic.eps';")
        << "the frame renderer first gets the special as it stood";
    host_->renders = false;
    // Two attempts are made before the file name is used. lastText keeps the second, where the
    // placement fdtbp has become iitbp and ICON has become PICT.
    EXPECT_EQ(convert("A " + frame + " B"), "A [pic.eps] B") << "no picture: the file name";
    EXPECT_EQ(host_->lastText, "\n\t\n047<p type=\"texpara\" tag=\"Body Text\" grfx=\"1\" >\\FRAME{iitbp}{1in}{2in}{0pt}{}{}{pic.eps}"
                               "{\\special{language \"Lumenwrite\";display \"PICT\";filename 'pic.eps';}}")
        << "then the rebuilt frame as a paragraph token";
    const std::string floatFrame = "\\FRAME{ftbpF}{}{}{}{\\Qcb{The caption}}{}{}{\\PARA{038<p type=\"texpara\" "
                                   "tag=\"Body Text\" >Inside words}}";
    const std::string out = convert(floatFrame);
    // Needed before the order check: a missing caption gives npos, the largest value, and the
    // comparison below would hold for the wrong reason.
    ASSERT_NE(out.find("The caption"), std::string::npos) << out;
    EXPECT_LT(out.find("Inside words"), out.find("The caption")) << out;
    // With \Qct the caption stands above the content, with \Qcb as before it stands below.
    const std::string tableFloat = "\\FRAME{ftbpF}{}{}{}{\\Qct{Numbers}}{}{}{\\PARA{038<p type=\"texpara\" "
                                   "tag=\"Body Text\" >\\TABLE{1,2}{c}\\VR{,,,}{,,,}{,,,}\\HR{,}\\CELL{alpha}\\CELL{beta}}}";
    const std::string table = convert(tableFloat);
    EXPECT_NE(table.find("alpha\\cell"), std::string::npos) << "a float's table keeps its cells: " << table;
    EXPECT_LT(table.find("Numbers"), table.find("beta")) << table;
}

// A small document with formulas and frames through the whole writer,
// compared with a file read by
// eye (LW_UPDATE_GOLDEN=1 writes it anew): an inline formula and a short
// display as objects around their pictures, a frame drawn, a frame that
// cannot be drawn as its file name, a float as its text and caption.
TEST_F(FormulaTest, PicturesGolden)
{
    const std::string h = "038<p type=\"texpara\" tag=\"Body Text\" >";
    const std::vector<std::string> tokens = {
        h + "Inline $x^{2}$ and a display:",
        h + "\\EQN{ a+b }{}",
        h + "A picture \\FRAME{itbpF}{1in}{1in}{0pt}{}{}{pic.eps}{\\special{language \"Lumenwrite\";"
            "display \"USEDEF\";filename 'pic.eps';}} and none \\FRAME{itbpF}{1in}{1in}{0pt}{}{}{nopicture.eps}"
            "{\\special{language \"Lumenwrite\";display \"USEDEF\";filename 'nopicture.eps';}}.",
        h + "\\FRAME{ftbpF}{}{}{}{\\Qcb{A caption}}{}{nopicture}{\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >"
            "Inside the float.}}",
    };
    const std::string written = Exported("out.rtf", tokens);
    // Stops here when the export failed, so that an update run cannot replace the golden file with
    // an empty one.
    ASSERT_FALSE(written.empty());
    const fs::path golden = fs::path(LW_TESTDATA_DIR) / "rtfemit" / "pictures.rtf";
    // The new file is closed by the end of this statement and then read as the expectation, so an
    // update run compares the output with itself.
    if (std::getenv("LW_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << written;
    std::ifstream in(golden, std::ios::binary);
    std::ostringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(written, expected.str());
}

TEST_F(FormulaTest, AnEquationLibraryThatDoesNotStartLeavesPictures)
{
    // "Initialize" answering other than 0, or no "Initialize": no library,
    // and the export goes on with pictures alone.
    const auto refuse = [](const char*, const char*, int, const char*, int, const EqBridgeArguments*) { return 1; };
    // SetUp had registered a working library. The plain picture on the next line shows that a
    // refused registration also drops the earlier one.
    EXPECT_FALSE(RtfUseEquationEntryPoints({refuse, &ConvertEquation, &ConvertEquation}));
    EXPECT_EQ(Formula("$x$"), " {\\pict\\pngblip 504943} ");
    EXPECT_FALSE(RtfUseEquationEntryPoints({nullptr, &ConvertEquation, &ConvertEquation}));
    EXPECT_EQ(Formula("\\EQN{x}"), "{\\par\\qc{\\pict\\pngblip 504943}\\par}");
}

TEST_F(FormulaTest, AFormulaFirstInATableRowIsOfficeMathAroundItsObject)
{
    // LibreOffice drops an object in a cell but keeps Office Math, which its
    // reader sets at the start of the row: a formula standing there is
    // written as Office Math with its object inside; one after text or in
    // a later cell stays the object alone, in its place.
    host_->equationData = "03010103010a01028378000000";  // the formula "x"
    host_->renders = false;
    const std::string text = Exported("cells.rtf", {"038<p type=\"texpara\" tag=\"Body Text\" >$x$ before \\TABLE{2,2}{c}\\VR{}\\HR{}"
                                                    "\\CELL{$x$ first}\\CELL{$x$ second}\\CELL{third $x$}\\CELL{fourth}"});
    ASSERT_FALSE(text.empty());
    const std::string object = EquationObjectGroup(1, host_->equationData, "");
    // Only the part before the result is compared, because the picture in it is a filler when
    // nothing is rendered, while the expected object was built with an empty one.
    const std::string objectStart = object.substr(0, object.find("{\\result"));
    const std::size_t first = text.find("\\pard\\intbl  {\\mmath{\\*\\moMath {\\mr x}}{\\mmathPict " + objectStart);
    EXPECT_NE(first, std::string::npos) << text;
    // The first and the last occurrence are the same, so there is exactly one; the check before
    // rules out that there is none.
    EXPECT_EQ(text.find("{\\mmath{"), text.rfind("{\\mmath{")) << "one formula stands first in its row";
    EXPECT_NE(text.find("\\pard\\intbl  " + objectStart), std::string::npos) << "the second cell's formula is an object";
    // One of the two blanks belongs to the cell's text, the other is the one an inline formula
    // starts with.
    EXPECT_NE(text.find("\\pard\\intbl third  " + objectStart), std::string::npos) << "a formula after text is an object";
    EXPECT_LT(text.find(objectStart), text.find("before")) << "outside a table a formula is an object";
}
