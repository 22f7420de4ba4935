// Graphics frames saved for a typesetting target: the frame's markup stays
// in a "%WYRMACRO{" comment, and plain LaTeX that includes the exported
// file follows between "%BeginExpansion" and "%EndExpansion".
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "FilterFile.h"
#include "FilterInterface.h"
#include "WriterInternal.h"

namespace {

// Cuts blanks and control characters, that is bytes up to ' ', from both ends. The bytes are
// compared as unsigned, so bytes of 0x80 and above are kept as text even where char is signed.
std::string Trim(std::string_view s)
{
    std::size_t a = 0;
    std::size_t b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return std::string(s.substr(a, b - a));
}

// The "key value;" properties of a frame's property list. A ';' inside a
// quoted value ('...' or "...") belongs to the value: a file name may hold
// one. In a value, a backslash before a quote or a backslash stands for
// that character; any other backslash is kept (a folder separator).
std::vector<std::pair<std::string, std::string>> Properties(std::string_view body)
{
    // The pairs keep the order of the list, and repeated keys are all returned, so the caller
    // decides which one counts. Text after the last ';' outside quotes gives no pair.
    std::vector<std::pair<std::string, std::string>> out;
    std::string property;  // the key, the blank and the value unquoted
    char quote = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (quote) {
            // The pre-increment consumes the escaped character together with its backslash, so an
            // escaped quote is never tested as the end of the value.
            if (c == '\\' && i + 1 < body.size() && (body[i + 1] == quote || body[i + 1] == '\\')) property.push_back(body[++i]);
            else if (c == quote) quote = 0;
            else property.push_back(c);
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            continue;
        }
        if (c != ';') {
            property.push_back(c);
            continue;
        }
        // The quotes are already gone here, so blanks at the ends of a quoted value are trimmed
        // too. For example, filename ' a;b.wmf '; gives the pair "filename" and "a;b.wmf".
        const std::string whole = Trim(property);
        property.clear();
        const std::size_t blank = whole.find(' ');
        // The key ends at the first blank, and later blanks stay in the value. A property without
        // a blank becomes a key with an empty value.
        out.emplace_back(whole.substr(0, blank), blank == std::string::npos ? std::string() : Trim(whole.substr(blank + 1)));
    }
    return out;
}

// A length split into number and unit. While valid is false the value is 0 and the unit is empty,
// so arithmetic on an unread length gives 0.
struct Dimension {
    bool valid = false;
    double value = 0;
    std::string unit;
};

// Splits off the trailing letters as the unit and parses what stands before them: "1.5in" gives
// 1.5 and "in". A plain number is valid with an empty unit, while empty text or letters alone are
// not valid.
Dimension ReadDimension(const std::string& text)
{
    Dimension d;
    const std::string t = Trim(text);
    std::size_t e = t.size();
    while (e > 0 && std::isalpha(static_cast<unsigned char>(t[e - 1]))) --e;
    if (e == 0) return d;
    char* end = nullptr;
    const std::string number = t.substr(0, e);
    d.value = std::strtod(number.c_str(), &end);
    // strtod leaves end at the start when it found no number, which tells a real 0 from unreadable
    // text.
    if (end == number.c_str()) return d;
    d.unit = t.substr(e);
    d.valid = true;
    return d;
}

// Always writes fixed notation, as TeX does not read exponents in a length. The sign is added
// separately, so a negative zero comes out without a minus; -0.25 and "in" give "-0.2500000000in".
std::string WriteDimension(double value, const std::string& unit)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10f", std::fabs(value));
    std::string out = value < 0 ? "-" : "";
    out += buffer;
    return out + unit;
}

// A \FRAME in parsed form. Sizes stay as text so that they can be written back unchanged, and are
// parsed only where a calculation needs them. The kind is 'f' for a float, 'i' for a graphic in
// the line and 'd', the default, for a centred one.
struct Frame {
    char kind = 'd';
    std::string floatPlacement;
    bool boxed = false;
    std::string width, height, depth, originalWidth, originalHeight;
    // Crop edges are fractions of the original size, measured from the left and from the bottom.
    // These defaults mean the whole picture and lead to no trim option.
    std::string cropLeft = "0", cropRight = "1", cropTop = "1", cropBottom = "0";
    std::string fileName;
    std::string topShort, topCaption, bottomShort, bottomCaption;
    bool hasTop = false, hasBottom = false;
    std::string topLabel, bottomLabel;
};

// Finds the command in the argument and reads the braced groups after it. With two groups the
// first is the short text and the second the full caption; a single group is the full caption. The
// flag is set only when some text was found, so an empty caption counts as none.
void ReadCaption(std::string_view arg, const char* command, bool& has, std::string& shortText, std::string& text)
{
    const std::size_t at = arg.find(command);
    if (at == std::string_view::npos) return;
    const int n = static_cast<int>(arg.size());
    // The commands passed in are four characters long, so this is the position just after the
    // command.
    int p = static_cast<int>(at + 4);
    nativewriter::Arg first = nativewriter::NextBraced(arg.data(), p, n);
    if (!first.Present()) return;
    nativewriter::Arg second = nativewriter::NextBraced(arg.data(), first.end + 1, n);
    if (second.Present()) {
        shortText = std::string(first.Inner(arg.data()));
        text = std::string(second.Inner(arg.data()));
    } else {
        text = std::string(first.Inner(arg.data()));
    }
    has = !shortText.empty() || !text.empty();
}

// Returns the braced text after the four-character command, or an empty string when the command or
// its group is absent. The callers take empty as "no label".
std::string ReadLabel(std::string_view arg, const char* command)
{
    const std::size_t at = arg.find(command);
    if (at == std::string_view::npos) return {};
    nativewriter::Arg a = nativewriter::NextBraced(arg.data(), static_cast<int>(at + 4), static_cast<int>(arg.size()));
    return a.Present() ? std::string(a.Inner(arg.data())) : std::string();
}

// Needs at least eight arguments, which FramePlainLaTeX ensures before the call. Arguments 0, 4, 5
// and 7 are used: placement, captions, labels and property list.
Frame ReadFrame(const std::vector<std::string>& args)
{
    Frame f;
    const std::string& placement = args[0];
    // The order of the tests matters: an 'i' wins over an 'f', and with neither the kind stays
    // 'd'.
    if (placement.find('i') != std::string::npos) {
        f.kind = 'i';
    } else if (placement.find('f') != std::string::npos) {
        f.kind = 'f';
        std::string letters;
        // The letters come out in this fixed order, whatever their order in the markup: "ftbp"
        // gives "[ptb]".
        for (char c : {'h', 'p', 't', 'b'}) {
            if (placement.find(c) != std::string::npos) letters.push_back(c);
        }
        if (!letters.empty()) f.floatPlacement = "[" + letters + "]";
    }
    f.boxed = placement.find('X') != std::string::npos;
    ReadCaption(args[4], "\\Qct", f.hasTop, f.topShort, f.topCaption);
    ReadCaption(args[4], "\\Qcb", f.hasBottom, f.bottomShort, f.bottomCaption);
    f.bottomLabel = ReadLabel(args[5], "\\Qlb");
    f.topLabel = ReadLabel(args[5], "\\Qlt");
    // The property list: between the first "{" and the last "}".
    const std::string& list = args[7];
    const std::size_t open = list.find('{');
    const std::size_t close = list.rfind('}');
    if (open != std::string::npos && close != std::string::npos && close > open) {
        const std::string body = list.substr(open + 1, close - open - 1);
        // For a repeated key the last value wins, except for the file name, where the first
        // non-empty one of the two keys is kept.
        for (const auto& [key, value] : Properties(body)) {
            if (key == "width") f.width = value;
            else if (key == "height") f.height = value;
            else if (key == "depth") f.depth = value;
            else if (key == "original-width") f.originalWidth = value;
            else if (key == "original-height") f.originalHeight = value;
            else if (key == "cropleft") f.cropLeft = value;
            else if (key == "cropright") f.cropRight = value;
            else if (key == "croptop") f.cropTop = value;
            else if (key == "cropbottom") f.cropBottom = value;
            else if ((key == "filename" || key == "tempfilename") && f.fileName.empty()) f.fileName = value;
        }
    }
    // Without an original size the displayed size stands in, so natwidth, natheight and the trim
    // amounts have something to work from. This has to wait until the whole list is read, as the
    // keys may come in any order.
    if (f.originalWidth.empty()) f.originalWidth = f.width;
    if (f.originalHeight.empty()) f.originalHeight = f.height;
    return f;
}

// Turns folder separators into '/', which TeX expects, then drops the extension or puts it in
// lower case. "pics\Plot.WMF" becomes "pics/plot-free" only if so named; otherwise it gives
// "pics/Plot.wmf" or, suppressed, "pics/Plot".
std::string IncludeName(std::string name, bool suppressExtension)
{
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    // A dot before the last '/' belongs to a folder name, so "a.b/plot" has no extension and stays
    // as it is.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        if (suppressExtension) {
            name.erase(dot);
        } else {
            for (std::size_t i = dot; i < name.size(); ++i) name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
        }
    }
    return name;
}

}  // namespace

// Parses the first \FRAME in the markup and builds the LaTeX from the outside in: opening wrapper,
// top caption and label, graphic, bottom caption and label, closing wrapper. Returns an empty
// string when there is no \FRAME or fewer than eight braced arguments follow it.
std::string FramePlainLaTeX(const std::string& frameMarkup, const std::string& includeFile, bool protect, bool suppressExtension,
                            bool trimAllowed)
{
    using nativewriter::Arg;
    const char* text = frameMarkup.c_str();
    const int end = static_cast<int>(frameMarkup.size());
    std::vector<std::string> args;
    int p = static_cast<int>(frameMarkup.find("\\FRAME"));
    if (p < 0) return {};
    p += 6;
    for (int i = 0; i < 8; ++i) {
        Arg a = nativewriter::NextBraced(text, p, end);
        if (!a.Present()) return {};
        args.emplace_back(a.Inner(text));
        p = a.end + 1;
    }
    const Frame f = ReadFrame(args);
    const std::string prot = protect ? "\\protect" : "";
    const std::string br = "\r\n";
    std::string open, close;
    if (f.kind == 'f') {
        open = "\\begin{figure}" + f.floatPlacement + "\\begin{center}";
        close = "\\end{center}\\end{figure}";
    } else if (f.kind == 'd') {
        open = prot + "\\begin{center}";
        close = prot + "\\end{center}";
    } else {
        const Dimension depth = ReadDimension(f.depth);
        const bool raise = depth.valid && depth.value != 0;
        if (raise) {
            open = prot + "\\raisebox{" + WriteDimension(-depth.value, depth.unit) + "}{";
            close = "}";
        }
        // A caption needs its own lines, which a graphic within a text line cannot give, so
        // graphic and caption go into a box as wide as the frame.
        if ((f.hasTop || f.hasBottom) && !f.width.empty()) {
            open += prot + "\\parbox[b]{" + f.width + "}{" + prot + "\\begin{center}";
            // The closing text is put in front of the existing one, so the inner box ends before
            // the \raisebox around it.
            close = prot + "\\end{center}}" + close;
        }
    }
    std::string out;
    if (!open.empty()) out += open + br;
    // Only a float can carry \caption. Elsewhere the caption is plain text, set apart by a line
    // break after it at the top or before it at the bottom, and the short text is not used.
    auto caption = [&](bool has, const std::string& shortText, const std::string& captionText, bool top) {
        if (!has) return;
        if (f.kind == 'f') {
            out += "\\caption";
            if (!shortText.empty()) out += "[" + shortText + "]";
            out += "{" + captionText + "}" + br;
        } else if (top) {
            out += captionText + "\\\\" + br;
        } else {
            out += "\\\\" + br + captionText + br;
        }
    };
    caption(f.hasTop, f.topShort, f.topCaption, true);
    // The label follows the caption because \label refers to the number that \caption has just
    // set.
    if (!f.topLabel.empty()) out += "\\label{" + f.topLabel + "}" + br;
    // The graphic.
    std::string graphic = f.boxed ? "\\fbox{" : "";
    graphic += prot + "\\includegraphics[";
    const Dimension ow = ReadDimension(f.originalWidth);
    const Dimension oh = ReadDimension(f.originalHeight);
    const double cl = std::atof(f.cropLeft.c_str()), cr = std::atof(f.cropRight.c_str());
    const double ct = std::atof(f.cropTop.c_str()), cb = std::atof(f.cropBottom.c_str());
    if (trimAllowed && (cl != 0 || cr != 1 || cb != 0 || ct != 1)) {
        // The trim option takes its amounts in the order left, bottom, right, top. With an
        // original width of 4in, a cropleft of 0.1 and a cropright of 0.75, the left amount is
        // 0.4in and the right one 4 * (1 - 0.75) = 1in.
        graphic += "trim=" + WriteDimension(ow.value * cl, ow.unit) + " " + WriteDimension(oh.value * cb, oh.unit) + " " +
                   WriteDimension(ow.value * (1 - cr), ow.unit) + " " + WriteDimension(oh.value * (1 - ct), oh.unit) + ",";
    }
    out += graphic + br;
    // Completes the option list whose '[' was written with \includegraphics, so the trim option,
    // when present, must end in a comma.
    out += "natheight=" + f.originalHeight + ", natwidth=" + f.originalWidth + ", height=" + f.height + ", width=" + f.width + "]" + br;
    out += "{" + IncludeName(includeFile.empty() ? f.fileName : includeFile, suppressExtension) + "}" + (f.boxed ? "}" : "") + br;
    caption(f.hasBottom, f.bottomShort, f.bottomCaption, false);
    if (!f.bottomLabel.empty()) out += "\\label{" + f.bottomLabel + "}" + br;
    if (!close.empty()) out += close + br;
    return out;
}

namespace nativewriter {

namespace {
// Graphics exported since the library was loaded.
int gExportedGraphics = 0;
}  // namespace

// A \FRAME graphic in a save for a typesetting target: the host exports
// its picture through its graphics record and gives the new property text;
// the frame's markup follows (kept in its macro comment), then the plain
// LaTeX that includes the exported file between "%BeginExpansion" and
// "%EndExpansion" (empty when nothing was exported).
int WriteGraphicsFrame(const char* text, int start, int end)
{
    WriterState& w = W();
    Arg args[8];
    int p = start + 6;  // after "\FRAME"
    // Markup without all eight arguments is passed on unchanged as body text.
    if (!NextBracedRun(text, p, end, args, 8)) {
        AddBody(std::string(text + start, static_cast<std::size_t>(end - start)), 0);
        return end;
    }
    const std::string_view eighth = args[7].Inner(text);
    const std::size_t special = eighth.find("\\special");
    std::string properties = special == std::string_view::npos ? std::string() : std::string(eighth.substr(special + 8));
    std::string includeFile;
    int mode = 0;
    const FilterOptions* options = CurrentFilterFile().Options();
    auto* record = options ? static_cast<GraphicsExportRecord*>(options->graphicsExport1) : nullptr;
    // Without a record or a property list the mode stays 0: nothing is exported and the expansion
    // stays empty.
    if (record && !properties.empty()) {
        record->PrepareRequest(gExportedGraphics, 0);
        ByteBuffer converted;
        record->ConvertProperties(properties.data(), static_cast<int>(properties.size()), converted, CurrentFilterFile().CodePage());
        mode = record->GraphicsMode();
        // Modes 0 and 1 mean that no file was exported. The counter moves on only after an export,
        // so the next request gets a new number only then.
        if (mode != 0 && mode != 1) {
            includeFile = record->ExportedFile().str();
            ++gExportedGraphics;
            record->FileExported(TextString(includeFile.c_str()));
        }
        properties = converted.GetLength() ? std::string(converted.GetData(), converted.GetLength()) : std::string();
    }
    // The frame's markup with the property list the host returned.
    std::string markup(text + start, static_cast<std::size_t>(args[7].start + 1 - start));
    // The copied text ends with the opening brace of the eighth argument, so the property list and
    // the closing brace complete it. Other text in that argument is not carried over.
    if (!properties.empty()) markup += "\\special" + properties;
    markup += "}";
    ++w.graphics;
    AddPiece(3, markup, 0, 2001, 2001);
    std::string expansion = "%BeginExpansion\r\n";
    if (mode != 0 && mode != 1) {
        const bool pdfBranch = (w.saveMode & 3) == 3;
        // \ifcase takes the first branch, the frame's markup, when the number is 0, and the \else
        // branch with the plain LaTeX otherwise. The \fi below must be written under the same
        // condition.
        if (pdfBranch) expansion += "\\ifcase\\zkspdfoutput\r\n" + markup + "\r\n\\else\r\n";
        // Reads the rebuilt markup, so sizes and crop come from the list the host returned. The
        // record cannot be null here, since the mode leaves 0 only through it.
        expansion += FramePlainLaTeX(markup, includeFile, false, w.suppressGfxExt, !record->TrimForbidden());
        if (pdfBranch) expansion += "\\fi\r\n";
    }
    expansion += "%EndExpansion\r\n";
    AddBody(expansion, PieceFlag::kNewLine | PieceFlag::kHasLineBreaks);
    return end;
}

}  // namespace nativewriter
