#include "Pictures.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "AuthorTex.h"
#include "ByteBuffer.h"
#include "CompoundFile.h"
#include "FilterInterface.h"
#include "GraphicsState.h"
#include "OfficeMath.h"
#include "Restructure.h"
#include "RtfTables.h"
#include "RtfWriter.h"
#include "platform/dynlib/DynLib.h"

namespace rtfemit {

namespace {

constexpr const char* kEquationLibrary = "eqbridge.so";
constexpr std::size_t kMaxEquationDigits = 7624;
// A PNG of one white pixel.
constexpr const char* kBlankPicture =
    "{\\pict\\pngblip\\picw1\\pich1 89504e470d0a1a0a0000000d49484452000000010000000108000000003a7e9b550000000a49444154789c"
    "63f80f0001010100b138f6140000000049454e44ae426082}";

struct PictureState {
    FilterOptions* options = nullptr;
    lwp::LibraryHandle library = nullptr;
    EquationEntryPoints entries;
    std::string accumulator;  // the equation data of one conversion
};

PictureState& P()
{
    static PictureState state;
    return state;
}

PictureServices* Services() { return P().options ? P().options->pictures : nullptr; }

int RtfEquationOutput(int code, const char* text)
{
    if (code < 1000 && text) P().accumulator += text;
    return 1;
}

// Font size first, then the options' equation values second, first, third.
void ConversionBlock(int fontSize, EqBridgeArguments& block)
{
    const PictureServices* s = Services();
    block.fontSize = fontSize;
    block.values[0] = s ? s->equationValues[1] : 0;
    block.values[1] = s ? s->equationValues[0] : 0;
    block.values[2] = s ? s->equationValues[2] : 0;
}

std::string ReadWholeFile(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    return ok ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

std::string Escaped(const std::string& tex)
{
    std::string out;
    for (char ch : tex) {
        if (ch == '\\' || ch == '{' || ch == '}') out += '\\';
        out += ch;
    }
    return out;
}

// A Windows metafile of exactly `size` bytes that sets its mapping and
// extents and carries a comment as filler: the presentation's placeholder.
Bytes PlaceholderMetafile(std::size_t size, int width, int height)
{
    Bytes b;
    const auto word = [&b](int v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto dword = [&word](std::uint32_t v) {
        word(static_cast<int>(v & 0xFFFF));
        word(static_cast<int>(v >> 16));
    };
    const std::size_t fixed = 18 + 8 + 10 + 10 + 6;  // header, three records, end
    const std::size_t comment = size - fixed;  // escape record, even
    word(1);
    word(9);
    word(0x0300);
    dword(static_cast<std::uint32_t>(size / 2));
    word(0);
    dword(static_cast<std::uint32_t>(comment / 2));
    word(0);
    dword(4), word(0x0103), word(8);  // mapping mode: anisotropic
    dword(5), word(0x020B), word(0), word(0);  // window origin
    dword(5), word(0x020C), word(height), word(width);  // window extent
    dword(static_cast<std::uint32_t>(comment / 2)), word(0x0626), word(15), word(static_cast<int>(comment - 10));
    b.resize(b.size() + comment - 10, 0);
    dword(3), word(0);
    return b;
}

// The presentation object: an OLE 1.0 presentation header and a placeholder
// metafile in hexadecimal lines.
std::string PresentationObject(int kind)
{
    const bool dsmt = kind == 2;
    const int width = dsmt ? 295 : 245, height = dsmt ? 639 : 459;
    const std::size_t metafileSize = dsmt ? 1442 : 314;
    Bytes b;
    const auto dword = [&b](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const auto word = [&b](int v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    dword(0x0501);
    dword(5);
    const std::string name = "METAFILEPICT";
    dword(static_cast<std::uint32_t>(name.size() + 1));
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    dword(static_cast<std::uint32_t>(width));
    dword(static_cast<std::uint32_t>(-height));
    dword(static_cast<std::uint32_t>(metafileSize + 8));
    word(8), word(width), word(height), word(0);
    const Bytes metafile = PlaceholderMetafile(metafileSize, width, height);
    b.insert(b.end(), metafile.begin(), metafile.end());
    std::string hex = RtfBytesToHex(b.data(), b.size());
    if (dsmt && (hex.size() < 2 || hex.compare(hex.size() - 2, 2, "\r\n") != 0)) hex += "\r\n";
    return hex;
}

const char* SizeDigits(std::size_t digits)
{
    static const std::pair<std::size_t, const char*> kSizes[] = {
        {456, "0c0000"},  {1480, "0e0000"}, {2504, "100000"}, {3528, "120000"},
        {4552, "140000"}, {5576, "160000"}, {6600, "180000"}, {7624, "1a0000"},
    };
    for (const auto& [limit, text] : kSizes)
        if (digits <= limit) return text;
    return nullptr;
}

// The picture of the graphics state's current picture as "{\pict...}";
// empty when nothing was rendered or the file cannot be read.
std::string FormulaPictureGroup(GraphicsState& g, bool metafile)
{
    std::string hex;
    if (metafile) {
        hex = RtfBytesToHex(g.current.metafile.data(), g.current.metafile.size());
        g.current.metafile.clear();
    } else if (g.current.resultKind >= 2) {
        hex = RtfPictureFileToHex(g.FullPath());
    }
    if (hex.empty()) return {};
    return "{\\pict\\" + BlipKeyword(g.current.extension) + " " + hex + "}";
}

bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return i == a.size() && !b[i];
}

std::string Render(const std::string& text, bool displayed, bool paragraphToken);

}  // namespace

void RtfSetFilterOptions(FilterOptions* options) { P().options = options; }

bool RtfUseEquationEntryPoints(const EquationEntryPoints& entries)
{
    P().entries = {};
    if (!entries.initialize) return false;
    const PictureServices* s = Services();
    EqBridgeArguments block{};
    ConversionBlock(0, block);
    const std::string folder = ProgramFolder();
    if (entries.initialize(folder.c_str(), "mml:", 0, s && s->equationText ? s->equationText : "", s ? s->equationKind : 1, &block) != 0)
        return false;
    P().entries = entries;
    return true;
}

bool RtfLoadEquationLibrary()
{
    RtfReleaseEquationLibrary();
    lwp::LibraryHandle library = lwp::LoadLibraryPath(ProgramFolder() + kEquationLibrary);
    if (!library) return false;
    EquationEntryPoints entries;
    entries.initialize = reinterpret_cast<EquationInitializeProc>(lwp::GetProcByName(library, "Initialize"));
    entries.convertInline = reinterpret_cast<EquationConvertProc>(lwp::GetProcByName(library, "ConvertInline"));
    entries.convertDisplay = reinterpret_cast<EquationConvertProc>(lwp::GetProcByName(library, "ConvertDisplay"));
    if (!RtfUseEquationEntryPoints(entries)) {
        lwp::FreeLibrary(library);
        return false;
    }
    P().library = library;
    return true;
}

void RtfReleaseEquationLibrary()
{
    P().entries = {};
    if (P().library) lwp::FreeLibrary(P().library);
    P().library = nullptr;
}

std::string BlipKeyword(const std::string& extension)
{
    if (extension == ".png") return "pngblip";
    if (extension == ".emf") return "emfblip";
    if (extension == ".jpg") return "jpegblip";
    return {};
}

std::string RtfPictureFileToHex(const std::string& path)
{
    bool ok = false;
    const std::string bytes = ReadWholeFile(path, ok);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // An enhanced metafile's bits go in lines, any other file unbroken.
    const bool metafile = path.size() >= 4 && path.compare(path.size() - 4, 4, ".emf") == 0;
    return metafile ? RtfBytesToHex(data, bytes.size()) : BytesToHexUnbroken(data, bytes.size());
}

std::string ForceDisplayPict(const std::string& special)
{
    static const char* const kValues[] = {"USEDEF", "FRAME", "PICT", "FULL", "ICON"};
    for (std::size_t at = special.find("display"); at != std::string::npos; at = special.find("display", at + 1)) {
        const std::size_t open = special.find('"', at);
        if (open == std::string::npos) break;
        const std::size_t close = special.find('"', open + 1);
        if (close == std::string::npos) break;
        const std::string value = special.substr(open + 1, close - open - 1);
        for (const char* v : kValues)
            if (value == v) return special.substr(0, open + 1) + "PICT" + special.substr(close);
    }
    return special;
}

std::string EquationObjectGroup(int kind, const std::string& hex, const std::string& pictureGroup)
{
    const bool dsmt = kind == 2;
    std::string out = "{\\object\\objemb";
    out += dsmt ? "{\\*\\objclass Equation.DSMT4}" : "{\\*\\objclass Equation.3}";
    out += dsmt ? "{\\*\\objdata 01050000020000000f0000004571756174696f6e2e44534d543400000000000000000000"
                : "{\\*\\objdata 01050000020000000b0000004571756174696f6e2e3300000000000000000000";
    const char* size = SizeDigits(hex.size());
    out += size ? size : "";
    out += "\r\n";
    out += MakeEquationObject(hex);
    out += PresentationObject(kind);
    out += "}{\\result{\\dn5" + pictureGroup + "}}}";
    return out;
}

namespace {

// Whether a formula sets only space (a document macro's \ensuremath{\!}):
// TeX prints no character of it, so its TeX text is no stand-in for it.
bool OnlySpace(std::string_view tex)
{
    static constexpr std::string_view kSpaces[] = {"\\quad",     "\\qquad",      "\\enspace", "\\thinspace", "\\negthinspace",
                                                   "\\medspace", "\\thickspace", "\\,",       "\\!",         "\\:",
                                                   "\\;",        "\\>",          "\\ ",       "\\(",         "\\)",
                                                   "\\[",        "\\]"};
    for (std::size_t i = 0; i < tex.size();) {
        if (tex[i] == '$' || tex[i] == ' ' || tex[i] == '{' || tex[i] == '}' || tex[i] == '\r' || tex[i] == '\n') {
            ++i;
            continue;
        }
        const auto space = std::find_if(std::begin(kSpaces), std::end(kSpaces), [&](std::string_view s) {
            return tex.compare(i, s.size(), s) == 0 && (!std::isalpha(static_cast<unsigned char>(s.back())) || i + s.size() >= tex.size() ||
                                                        !std::isalpha(static_cast<unsigned char>(tex[i + s.size()])));
        });
        if (space == std::end(kSpaces)) return false;
        i += space->size();
    }
    return true;
}

}  // namespace

void RtfWriteFormula(std::string& out, const std::string& tex, int fontSize, const std::string& number)
{
    PictureState& p = P();
    PictureServices* s = Services();
    const bool display = tex.empty() || tex[0] != '$';
    // The picture the host renders; without one the formula's TeX text
    // stands in its place, so that nothing of it is lost.
    std::string picture;
    if (s && s->graphics && s->formulaRenderer) {
        GraphicsState& g = *s->graphics;
        g.Reset();
        g.Select(0, 0);
        g.Select(1, display ? 1 : 0);
        const bool metafile = EqualsIgnoringCase(g.current.extension, ".emf");
        ByteBuffer text(tex.c_str());
        text.AppendByte(0);
        ByteBuffer result(1000);
        s->formulaRenderer(&g, &text, &result, metafile ? 1 : 0);
        picture = FormulaPictureGroup(g, metafile);
    }
    // A number stands at the right margin, as word processors set it: a
    // centre tab stop for the formula, a right one at the text's width
    // (RTF's default page: 12240 twips, 1800 of margin each side).
    const bool numbered = display && !number.empty();
    const bool rowStart = RtfAtRowStart(out);
    out += !display ? " " : numbered ? "{\\par\\pard\\tqc\\tx4320\\tqr\\tx8640\\tab " : "{\\par\\qc";
    p.accumulator.clear();
    const EquationConvertProc convert = display ? p.entries.convertDisplay : p.entries.convertInline;
    const int kind = s ? s->equationKind : 1;
    if (convert && kind != 0) {
        // The equation library knows standard commands only: the document's
        // own definitions are expanded first (the picture is the editor's own),
        // and the editor's marks inside the equation (a kept command, an
        // expansion's mark) are taken apart into the TeX they stand for; the
        // equation's own markup of rows and cells is what the library reads.
        std::string source = filtercore::AuthorTex(tex, filtercore::Equations::kKept);
        // A package's abbreviations (a character it makes active in
        // formulas) first, as TeX reads them.
        if (RtfTables().documentCode.IsReset()) RtfTables().documentCode.ExpandMathActive(source);
        RtfTables().macros.Expand(source, true);
        std::vector<char> copy(source.begin(), source.end());
        copy.push_back('\0');
        EqBridgeArguments block{};
        ConversionBlock(fontSize, block);
        convert(copy.data(), &RtfEquationOutput, &block);
        // Refused with the document's own definitions: once more with
        // those of the packages it loads.
        if (p.accumulator.empty() && RtfTables().installed.Expand(source)) {
            copy.assign(source.begin(), source.end());
            copy.push_back('\0');
            ConversionBlock(fontSize, block);
            convert(copy.data(), &RtfEquationOutput, &block);
        }
    }
    const std::size_t digits = p.accumulator.size();
    std::string formula;
    if (kind != 0 && digits > 0 && digits <= kMaxEquationDigits)
        // Without its picture an object gets a blank pixel: word processors
        // take an object only with a picture, and they draw the equation
        // themselves.
        formula = EquationObjectGroup(kind, p.accumulator, picture.empty() ? kBlankPicture : picture);
    else
        // A formula without picture or object stays its TeX text, as its
        // author wrote it.
        formula = !picture.empty() ? picture : OnlySpace(filtercore::AuthorTex(tex)) ? std::string() : Escaped(filtercore::AuthorTex(tex));
    // In a table's cell LibreOffice drops an embedded object (it keeps its
    // picture), but it keeps Office Math, with the object inside for readers
    // that know no Office Math. Its reader sets Office Math at the start of
    // the row, whichever cell holds it: a formula anywhere else in a row
    // would move, so only one that stands first in its row is written so.
    const std::string oMath = digits > 0 && rowStart ? OfficeMathFromHex(p.accumulator) : std::string();
    out += oMath.empty() ? formula : OfficeMathGroup(oMath, formula);
    if (numbered) out += "\\tab " + Escaped(number);
    out += display ? "\\par}" : " ";
}

// ------------------------------------------------------------ frames

namespace {

std::string Render(const std::string& text, bool displayed, bool paragraphToken)
{
    PictureServices* s = Services();
    if (!s || !s->graphics) return {};
    GraphicsState& g = *s->graphics;
    std::string input = text;
    if (paragraphToken) input = "\n\t\n047<p type=\"texpara\" tag=\"Body Text\" grfx=\"1\" >" + text;
    ByteBuffer buffer(input.c_str());
    buffer.AppendByte(0);
    ByteBuffer result(static_cast<int>(input.size() + std::max<std::size_t>(input.size(), 2000)));
    g.Select(1, 0);
    g.renderValues[0] = 3551;
    g.renderValues[1] = 100;
    g.current.number = 1;
    if (paragraphToken) {
        if (!s->formulaRenderer) return {};
        s->formulaRenderer(&g, &buffer, &result, 0);
    } else {
        if (!s->frameRenderer) return {};
        s->frameRenderer(P().options, &buffer, &result, 0);
    }
    if (g.current.resultKind <= 1) return {};
    bool ok = false;
    const std::string bytes = ReadWholeFile(g.FullPath(), ok);
    if (!ok) return {};
    return std::string(displayed ? "{\\par\\qc" : "{") + "\\*\\shppict{\\pict\\" + BlipKeyword(g.current.extension) + "\n" +
           BytesToHexUnbroken(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) + "}}";
}

std::string ArgumentText(const Composite* frame, int n) { return GetSourceText(frame->ChildAt(n)); }

void ReplaceFirst(std::string& text, char from, char to, bool& found)
{
    const std::size_t at = text.find(from);
    found = at != std::string::npos;
    if (found) text[at] = to;
}

// What of a frame's arguments a reader sees without its picture: the
// paragraphs of a float, the text of a caption; never a "\special".
void AppendAlternative(const Node* node, std::string& out)
{
    const auto* c = dynamic_cast<const Composite*>(node);
    if (!c || c->Name() == "\\special") return;
    if (c->Name() == "<PARAGRAPH>") return RtfParagraphToBuffer(c, out);
    // A float's paragraphs and a caption's text are inside commands that
    // the inline writer does not open.
    const auto isHolder = [](const Node* child) {
        const std::string& name = NameOf(child);
        return name == "\\PARA" || name == "\\Qcb" || name == "\\Qct";
    };
    if (c->Name() == "TEXT" && std::none_of(c->Children().begin(), c->Children().end(), isHolder)) return RtfWriteContent(c, 0, out);
    for (const Node* child : c->Children()) AppendAlternative(child, out);
}

// A frame whose picture cannot be rendered keeps its alternative: the
// float's paragraphs with the caption above or below, or the picture's
// file name in brackets.
std::string FrameAlternative(const Composite* frame)
{
    std::string caption, content;
    AppendAlternative(frame->ChildAt(5), caption);
    AppendAlternative(frame->ChildAt(8), content);
    if (content.empty() && caption.empty()) {
        const std::string file = ArgumentText(frame, 7);
        return file.empty() ? std::string() : "[" + Escaped(file) + "]";
    }
    const std::string captionSource = ArgumentText(frame, 5);
    const bool above = captionSource.find("\\Qct") != std::string::npos;
    return above ? caption + " " + content : content + " " + caption;
}

std::string FramePicture(Composite* frame)
{
    std::string placement = ArgumentText(frame, 1);
    bool found = false;
    ReplaceFirst(placement, 'f', 'i', found);
    bool displayed = false;
    ReplaceFirst(placement, 'd', 'i', displayed);
    std::string command = "\\FRAME{" + placement + "}";
    for (int n = 2; n <= 4; ++n) command += "{" + ArgumentText(frame, n) + "}";
    command += "{}{}{" + ArgumentText(frame, 7) + "}";
    const auto* last = dynamic_cast<const Composite*>(frame->ChildAt(8));
    const Node* first = last ? last->ChildAt(1) : nullptr;
    const auto* special = dynamic_cast<const Composite*>(first);
    std::string specialText;
    if (special && special->Name() == "\\special") {
        if (const auto* tok = dynamic_cast<const KeyValueNode*>(special->ChildAt(1))) specialText = tok->Value();
        command += "{\\special{" + ForceDisplayPict(specialText) + "}}";
    } else {
        command += "{}";
    }
    // A table float without a picture of its own holds text and tables:
    // they are written as text and table rows, which a reader can edit,
    // never as a drawing of the frame.
    const bool tableText = ArgumentText(frame, 1).find('T') != std::string::npos && ArgumentText(frame, 7).empty() &&
                           !(special && special->Name() == "\\special");
    std::string picture;
    if (special && !tableText) picture = Render(specialText, displayed, false);
    if (picture.empty() && !tableText) picture = Render(command, displayed, true);
    if (picture.empty()) {
        // A frame inside the float (a table with its own caption in a
        // table float) is made first, so that its text is not lost.
        if (auto* content = dynamic_cast<Composite*>(frame->ChildAt(8))) RtfConvertFrames(content);
        // The float's tables are read as tables (the frame is replaced by
        // what is made of it, so they may be taken out of it).
        RtfBuildTableNodes(frame);
        picture = FrameAlternative(frame);
    }
    return picture;
}

}  // namespace

void RtfConvertFrames(Composite* list)
{
    if (!list) return;
    for (int n = 1; n <= list->Count(); ++n) {
        auto* child = dynamic_cast<Composite*>(list->ChildAt(n));
        if (!child) continue;
        if (child->Name() != "\\FRAME") {
            RtfConvertFrames(child);
            continue;
        }
        list->ReplaceChild(n, new KeyValueNode("GRAPHIC", FramePicture(child)));
    }
}

std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string text(path, static_cast<std::size_t>(n));
    return text.substr(0, text.rfind('/') + 1);
}

}  // namespace rtfemit
