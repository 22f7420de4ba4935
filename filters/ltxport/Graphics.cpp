// Graphics frames: the picture files the host writes, kept in a macro
// record with an \includegraphics expansion placed inline, centred or in
// a float; a DVI and a PDF variant chosen when the document is typeset.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "LineLayout.h"
#include "TexUnits.h"
#include "Translator.h"

namespace ltxport {

using writerframe::OutputText;

namespace {

// The index is the unit code kept in the frame record, so the order must agree with the codes in
// ParseDimension's table: 8 is "cm" and 10 is "sp".
constexpr const char* kUnitNames[] = {"pt", "in", "mm", "pc", "em", "ex", "cc", "dd", "cm", "bp", "sp"};

// A code outside 0 to 10 prints as "pt", so the table is never read past its ends.
const char* UnitName(int code) { return code >= 0 && code <= 10 ? kUnitNames[code] : "pt"; }

// The number, and the unit when one follows it ("0.5\\linewidth" keeps the
// unit it had).
void ParseDimension(std::string_view text, double& value, int& unit)
{
    // When ReadLength refuses the text, strtod still takes the leading number, so "0.5\linewidth"
    // gives 0.5, and text without a number gives 0.
    texunits::Length length;
    if (!texunits::ReadLength(text, length)) {
        value = std::strtod(std::string(text).c_str(), nullptr);
        return;
    }
    value = length.value;
    static constexpr std::pair<texunits::Unit, int> kUnits[] = {{texunits::kPt, 0}, {texunits::kIn, 1}, {texunits::kCm, 8},
                                                                {texunits::kMm, 2}, {texunits::kPc, 3}, {texunits::kDd, 7},
                                                                {texunits::kBp, 9}, {texunits::kSp, 10}};
    // A unit that is not in the table leaves the caller's code alone, just as a missing unit does.
    for (const auto& [read, code] : kUnits)
        if (length.unit == read) unit = code;
}

std::string Lowered(std::string t)
{
    // tolower is undefined for negative values, so bytes above 127 have to pass through unsigned
    // char first.
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

std::string Fixed(double v)
{
    // "%f" prints six decimals and no exponent, which TeX could not read in a dimension: 4.5
    // becomes "4.500000".
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", v);
    return buffer;
}

// The text between the first pair of the quote character after "name".
std::string QuotedAfter(std::string_view properties, std::string_view name, char quote)
{
    // The name is found as a plain substring and its first occurrence decides. A missing name,
    // opening quote or closing quote gives an empty string, which callers take as "not given".
    const auto at = properties.find(name);
    if (at == std::string_view::npos) return {};
    const auto open = properties.find(quote, at + name.size());
    if (open == std::string_view::npos) return {};
    const auto close = properties.find(quote, open + 1);
    if (close == std::string_view::npos) return {};
    return std::string(properties.substr(open + 1, close - open - 1));
}

}  // namespace

// Puts captions, labels, crop values and sizes back to their defaults, so that nothing of one
// frame is carried into the next.
void Translator::ResetFrameRecord() { frame_ = FrameRecord{}; }

void Translator::ResetCropValues()
{
    // The unit codes stay as they were.
    frame_.cropLeft = 0;
    // Left and bottom at 0 with right and top at 1 mean the whole picture; WriteIncludeGraphics
    // tests for exactly these numbers before it writes a trim. A size of 0 means that no original
    // size is known, and ParseFrameArguments then fills in the displayed one.
    frame_.cropRight = 1;
    frame_.cropTop = 1;
    frame_.cropBottom = 0;
    frame_.widthValue = 0;
    frame_.heightValue = 0;
}

// Does two things with one property: writes it back as "key value; " into the current fragment for
// the native form, and keeps the crop and original-size numbers in the frame record for the
// expansion. It has to run before ParseFrameArguments, which only fills sizes that are still 0.
void Translator::RecordFrameProperty(std::string_view key, std::string_view value)
{
    OutputText& cur = *current_;
    cur.Write(key);
    cur.AddSeparatorSpace();
    cur.Write(value);
    cur.Write(";");
    cur.AddSeparatorSpace();
    const std::string name = Lowered(std::string(key));
    // The first character of the value, its opening quote, is skipped, and strtod stops at the
    // closing one: "0.25" in quotes gives 0.25. An empty value counts as 0, without calling
    // substr(1) on it, which would throw.
    auto number = [&] { return value.empty() ? 0.0 : std::strtod(std::string(value.substr(1)).c_str(), nullptr); };
    if (name == "cropleft") frame_.cropLeft = number();
    else if (name == "cropright") frame_.cropRight = number();
    else if (name == "croptop") frame_.cropTop = number();
    else if (name == "cropbottom") frame_.cropBottom = number();
    else if (name == "original-height") ParseDimension(value.substr(value.empty() ? 0 : 1), frame_.heightValue, frame_.heightUnit);
    else if (name == "original-width") ParseDimension(value.substr(value.empty() ? 0 : 1), frame_.widthValue, frame_.widthUnit);
}

// The caption goes two ways: a copy stays in the frame record for the expansion that EmitFrame or
// EmitFloat writes later, and the \Qct or \Qcb form goes into the current fragment for the native
// form.
void Translator::StoreCaption(bool top, const OutputText& shortForm, const OutputText& text)
{
    (top ? frame_.topCaption : frame_.bottomCaption) = text;
    (top ? frame_.topShort : frame_.bottomShort) = shortForm;
    current_->Write(top ? "\\Qct" : "\\Qcb");
    WriteOptional(&shortForm, true);
    WriteGroup(text);
}

namespace {

// Splits the kind argument into flags, one letter each and case-sensitive: "f" is a float, "F" the
// figure environment. EmitFrame, EmitFloat and EmitEmptyFrame all start here. For example "ftbpF"
// sets floating and figureEnv and gives the placement "ptb", since the letters are collected in
// the fixed order p, t, b, h.
void ParseFrameArguments(Translator::FrameRecord& f, std::string_view kind, std::string_view width, std::string_view height,
                         std::string_view depth)
{
    auto has = [&](char c) { return kind.find(c) != std::string_view::npos; };
    f.kind = kind;
    f.floating = has('f');
    f.display = has('d');
    f.figureEnv = has('F');
    f.tableEnv = has('T');
    f.showTop = has('O');
    f.showBottom = has('U');
    f.framed = has('X');
    f.noPicture = has('w');
    // A float across both columns (figure*), the "!" that lets LaTeX set
    // a float where its limits would not and the float package's "H":
    // without them the float lands elsewhere and the text around it moves.
    f.spanning = has('*');
    // Cleared first because the letters are appended below; a frame that does not float ends with
    // no placement.
    f.placement.clear();
    if (f.floating) {
        if (has('!')) f.placement += '!';
        for (char c : std::string_view("ptbh"))
            if (has(c)) f.placement += c;
        // The float package's "here and nowhere else": alone, as the
        // package wants it.
        if (has('H')) f.placement = "H";
    }
    f.width = width;
    f.height = height;
    f.depth = depth;
    // An original size from the properties wins. Only when it is still 0 does the displayed size
    // stand in, so a width of "3in" gives 3 with unit code 1.
    if (f.widthValue == 0) ParseDimension(width, f.widthValue, f.widthUnit);
    if (f.heightValue == 0) ParseDimension(height, f.heightValue, f.heightUnit);
}

// Turns a Windows path into one TeX can read: backslashes, which would start commands, become
// slashes, and the extension is lowered or dropped. "Pics\Plot.WMF" becomes "Pics/Plot.wmf", or
// "Pics/Plot" without extensions.
std::string GraphicFileText(const std::string& path, bool noExtension)
{
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    const auto slash = p.rfind('/');
    const auto dot = p.rfind('.');
    // A dot before the last slash belongs to a folder name, so "a.b/plot" has no extension and is
    // left alone.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        if (noExtension) p.erase(dot);
        else p.replace(dot, std::string::npos, Lowered(p.substr(dot)));
    }
    return p;
}

}  // namespace

// Writes a frame in two forms: the native \FRAME, and an expansion that plain LaTeX can typeset.
// The picture names come from the host's export hook or, failing that, from the frame's own
// filename property. Outside any record both forms go into a macro record; inside one, the current
// fragment gets only the expansion and the native form travels along as its follower.
void Translator::EmitFrame(const grammar::Symbols& rhs)
{
    OutputText& cur = *current_;
    FrameRecord& f = frame_;
    ParseFrameArguments(f, Frag(rhs, 2).text, Frag(rhs, 3).text, Frag(rhs, 4).text, Frag(rhs, 5).text);
    std::string properties = Frag(rhs, 13).text;
    // Read before the hook may replace the properties, so the type is the one in the document,
    // while the filename test further down sees the replaced text.
    const std::string type = QuotedAfter(properties, "type", '"');
    FrameFiles files;
    bool produced = false;
    if (st_.options.exportFrame) {
        const bool plot = Lowered(type).find("plot") != std::string::npos;
        produced = st_.options.exportFrame(st_.frameCounter, plot, properties, files);
        if (produced && !files.properties.empty()) properties = files.properties;
    }
    std::string dvi = produced ? GraphicFileText(files.dviFile, st_.options.noGraphicsExtensions) : "";
    std::string pdf = produced && files.pdfWanted && !files.pdfFile.empty()
                          ? GraphicFileText(files.pdfFile, st_.options.noGraphicsExtensions)
                          : "";
    // The counter moves on only when the host delivered a file. This stands before the filename
    // fallback, so a picture that is merely named uses up no number.
    if (!dvi.empty() || !pdf.empty()) ++st_.frameCounter;
    const bool hasFileName = properties.find("filename") != std::string::npos;
    if (hasFileName) {
        const std::string given = QuotedAfter(properties, "filename", '\'');
        if (!given.empty()) {
            // The frame's own filename, in single quotes, fills only the names the host left
            // empty.
            if (dvi.empty()) dvi = GraphicFileText(given, st_.options.noGraphicsExtensions);
            if (files.pdfWanted && pdf.empty()) pdf = GraphicFileText(given, st_.options.noGraphicsExtensions);
        }
    }
    // For these types the expansion stays empty and only the native form is written. A MAPLEPLOT
    // that names a file still gets its picture. The comparison is case-sensitive.
    const bool typeFlag = type.find("greybox") != std::string::npos || type.find("postscript") != std::string::npos ||
                          (type.find("MAPLEPLOT") != std::string::npos && !hasFileName);

    // The record of the native form.
    if (st_.recordingDepth == 0) BeginMacroRecord();
    cur.Write("\\FRAME");
    // A construct nested in argument 6 leaves its expansion in the fragment and its native form in
    // the follower. The follower is preferred here because this part has to repeat the native
    // source.
    for (int k = 2; k <= 8; ++k) {
        const OutputText& a = Frag(rhs, k);
        WriteGroup(k == 6 && a.follower ? *a.follower : a);
    }
    cur.Write("{\\special");
    {
        OutputText list;
        std::size_t start = 0;
        // A line may end after each "; ", which stays with the property before it: "a; b; c" gets
        // marks in front of b and c. The last property is written after the loop, without a mark.
        for (auto at = properties.find("; "); at != std::string::npos; at = properties.find("; ", start)) {
            list.Write(std::string_view(properties).substr(start, at + 2 - start));
            AddMark(list, false, true, false, 1);
            start = at + 2;
        }
        list.Write(std::string_view(properties).substr(start));
        WriteGroup(list);
    }
    cur.Write("}");
    std::unique_ptr<OutputText> detached;
    // Outside a record the native form is closed off as a comment. Inside one it is moved out of
    // the fragment, so that what follows starts from empty text.
    if (st_.recordingDepth == 0) EndMacroRecordHead();
    else detached = DetachNativeForm();

    if (!typeFlag) {
        // The PDF variant counts as wanted only when there is a name for it, so WriteGraphicSwitch
        // never writes a PDF branch without a file. The host's flags are dropped when the host
        // produced nothing.
        const FrameFiles chosen{dvi, produced ? files.dviFlags : 0, files.pdfWanted && !pdf.empty(),
                                pdf, produced ? files.pdfFlags : 0, {}};
        // A picture named only by the frame may be missing where the
        // export is typeset (the editor drew its frame without it): the
        // frame's empty box stands in for it then.
        const bool guarded = !produced && !f.noPicture && !dvi.empty();
        // The parts nest as \fbox{\IfFileExists{file}{picture}{empty box}}, with the outer two
        // written only when needed. The test looks at the DVI name alone.
        auto graphic = [&] {
            if (f.framed) cur.Write("\\fbox{");
            if (guarded) {
                cur.Write("\\IfFileExists");
                WriteBracedText(dvi);
                cur.Write("{");
            }
            WriteGraphicSwitch(chosen);
            if (guarded) {
                cur.Write("}{");
                WriteEmptyBox();
                cur.Write("}");
            }
            if (f.framed) cur.Write("}");
        };
        // An empty label writes nothing, since \label{} would define an empty key.
        auto label = [&](const std::string& l) {
            if (l.empty()) return;
            cur.WriteControlWord("label");
            WriteBracedText(l);
            Brk(true, true, false, 1);
        };
        auto caption = [&](const OutputText& text, const OutputText& shortForm) {
            cur.WriteControlWord("caption");
            WriteOptional(&shortForm, true);
            WriteGroup(text);
            Brk(true, false, false, 1);
        };
        // Display is tested before floating, so a kind with both letters is centred in the text.
        // Captions are set as plain lines ended by "\\" because \caption works only inside a
        // float.
        if (f.display) {
            BeginEnvironment("center");
            if (f.showTop && !f.topCaption.text.empty()) {
                cur.Append(f.topCaption);
                cur.Write("\\\\");
                Brk(true, true, false, 1);
            }
            label(f.topLabel);
            graphic();
            if (f.showBottom && !f.bottomCaption.text.empty()) {
                cur.Write("\\\\");
                Brk(true, true, false, 1);
                cur.Append(f.bottomCaption);
                Brk(true, true, false, 1);
            }
            label(f.bottomLabel);
            EndEnvironment("center");
        } else if (f.floating) {
            cur.Write(f.spanning ? "\\begin{figure*}" : "\\begin{figure}");
            OutputText placement;
            placement.Write(f.placement);
            WriteOptional(&placement, false);
            Brk(true, true, false, 1);
            cur.Write("\\begin{center}");
            Brk(true, true, false, 1);
            // The caption has to come before its label: \label picks up the number that \caption
            // has just stepped, and in the other order references would show the wrong number.
            if (f.showTop && !f.topCaption.text.empty()) caption(f.topCaption, f.topShort);
            label(f.topLabel);
            graphic();
            if (f.showBottom && !f.bottomCaption.text.empty()) caption(f.bottomCaption, f.bottomShort);
            label(f.bottomLabel);
            // The line end inside this string becomes a forced mark in HardLineEnds when the
            // fragment is laid out.
            cur.Write(f.spanning ? "\\end{center}\r\n\\end{figure*}" : "\\end{center}\r\n\\end{figure}");
            Brk(true, true, false, 1);
        } else {
            // An empty depth or exactly "0in" needs no \raisebox. Both branches leave one brace
            // open, which the "}" after the picture closes.
            const bool raised = !f.depth.empty() && f.depth != "0in";
            if (raised) {
                if (st_.protect) cur.WriteControlWord("protect");
                cur.WriteControlWord("raisebox");
                cur.Write("{");
                // The depth says how far the picture reaches below the baseline, while \raisebox
                // takes a height, so the sign is turned: "0.5in" becomes "-0.5in" and "-2pt"
                // becomes "2pt".
                cur.Write(f.depth.front() == '-' ? f.depth.substr(1) : "-" + f.depth);
                cur.Write("}{");
            } else {
                cur.Write("{");
            }
            const bool captions = !f.topCaption.text.empty() || !f.bottomCaption.text.empty();
            if (captions) {
                // An inline picture with a caption needs a box of the frame's width, or the "\\"
                // lines would break the surrounding paragraph. The box opens when either caption
                // has text; showTop and showBottom then decide which one is printed.
                cur.Write("\\parbox[b]");
                WriteBracedText(f.width);
                cur.Write("{\\begin{center}");
                Brk(true, true, false, 1);
                if (f.showTop && !f.topCaption.text.empty()) {
                    cur.Append(f.topCaption);
                    cur.Write("\\\\");
                    Brk(true, true, false, 1);
                }
            }
            graphic();
            if (captions) {
                if (f.showBottom && !f.bottomCaption.text.empty()) {
                    cur.Write("\\\\");
                    Brk(true, true, false, 1);
                    cur.Append(f.bottomCaption);
                    Brk(true, true, false, 1);
                }
                cur.Write("\\end{center}}");
            }
            cur.Write("}");
            Brk(true, false, false, 1);
        }
    }
    if (st_.recordingDepth == 0) EndMacroRecord();
    // Empty when the record was written in place, which also clears a follower left from before.
    cur.follower = std::move(detached);
}

// \ifcase takes its first branch when \zkspdfoutput is 0, so the DVI picture comes first and any
// other value reaches the PDF picture after \else. Without a PDF variant the DVI picture is
// written with no test around it.
void Translator::WriteGraphicSwitch(const FrameFiles& files)
{
    OutputText& cur = *current_;
    if (files.pdfWanted) {
        cur.Write("\\ifcase\\zkspdfoutput");
        Brk(true, true, false, 1);
    }
    WriteIncludeGraphics(files.dviFile, files.dviFile, files.dviFlags);
    if (files.pdfWanted) {
        Brk(true, true, false, 1);
        cur.Write("\\else");
        Brk(true, true, false, 1);
        // The DVI name goes along with the PDF file because the choice to write natural sizes
        // depends on it.
        WriteIncludeGraphics(files.pdfFile, files.dviFile, files.pdfFlags);
        cur.Write("\\fi");
        Brk(true, true, false, 1);
    }
}

// No picture (or none written): an empty box of the frame's size.
void Translator::WriteEmptyBox()
{
    OutputText& cur = *current_;
    // \phantom takes up the room of the rule without printing it, so the text around keeps its
    // place. \rule needs two dimensions, hence "0pt" for a missing one.
    cur.Write("\\phantom{\\rule");
    WriteBracedText(frame_.width.empty() ? "0pt" : frame_.width);
    WriteBracedText(frame_.height.empty() ? "0pt" : frame_.height);
    cur.Write("}");
}

void Translator::WriteIncludeGraphics(const std::string& file, const std::string& dviFile, int flags)
{
    OutputText& cur = *current_;
    const FrameRecord& f = frame_;
    if (f.noPicture || file.empty()) {
        WriteEmptyBox();
        return;
    }
    if (st_.protect) cur.WriteControlWord("protect");
    cur.Write("\\includegraphics[");
    Brk(true, true, false, 1);
    // Exact comparison is enough, since ResetCropValues stores these very numbers for an uncropped
    // picture.
    const bool cropped = f.cropLeft != 0 || f.cropRight != 1 || f.cropTop != 1 || f.cropBottom != 0;
    // Bit 0x02 takes the natural size from the displayed width and height. Bit 0x01 suppresses the
    // trim, and a cropped picture then uses the displayed size too.
    bool fromTexts = (flags & 0x02) != 0;
    if (cropped && (flags & 0x01) == 0) {
        const float w = static_cast<float>(f.widthValue);
        const float h = static_cast<float>(f.heightValue);
        // The trim key wants what to cut off in the order left, bottom, right, top, while the
        // record holds edges as fractions of the original size. With a width of 4in, cropLeft 0.1
        // and cropRight 0.9, both sides come to 0.400000in.
        cur.Write("trim=" + Fixed(static_cast<float>(f.cropLeft) * w) + UnitName(f.widthUnit) + " " +
                  Fixed(static_cast<float>(f.cropBottom) * h) + UnitName(f.heightUnit) + " " +
                  Fixed((1 - static_cast<float>(f.cropRight)) * w) + UnitName(f.widthUnit) + " " +
                  Fixed((1 - static_cast<float>(f.cropTop)) * h) + UnitName(f.heightUnit) + ",");
        Brk(true, true, false, 1);
    } else if (cropped) {
        fromTexts = true;
    }
    // LaTeX reads the size of a PostScript file from its bounding box; other formats need
    // natheight and natwidth spelled out in a DVI run. When extensions are left off the names, the
    // sizes are normally written as well.
    if (dviFile.find(".eps") == std::string::npos && dviFile.find(".ps") == std::string::npos) {
        double height = f.heightValue, width = f.widthValue;
        int heightUnit = f.heightUnit, widthUnit = f.widthUnit;
        if (fromTexts) {
            ParseDimension(f.height, height, heightUnit);
            ParseDimension(f.width, width, widthUnit);
        }
        cur.Write("natheight=" + Fixed(height) + UnitName(heightUnit) + ",");
        Brk(true, true, false, 1);
        cur.Write("natwidth=" + Fixed(width) + UnitName(widthUnit) + ",");
        Brk(true, true, false, 1);
    }
    cur.Write("height=" + f.height + ",");
    Brk(true, true, false, 1);
    cur.Write("width=" + f.width);
    Brk(true, true, false, 1);
    cur.Write("]");
    Brk(true, false, false, 1);
    cur.hasBracketArgument = true;
    WriteBracedText(file);
    Brk(true, true, false, 1);
}

// Writes a float whose body is text, from symbols 11 and 12, straight into the output with no
// macro record. Captions appear whenever they have text; unlike in EmitFrame, showTop and
// showBottom are not asked.
void Translator::EmitFloat(const grammar::Symbols& rhs)
{
    OutputText& cur = *current_;
    FrameRecord& f = frame_;
    ParseFrameArguments(f, Frag(rhs, 2).text, Frag(rhs, 3).text, Frag(rhs, 4).text, Frag(rhs, 5).text);
    // A table wins when both letters are present: a kind with "T", "F" and "*" gives table*. With
    // neither letter no environment is opened, and the closing line tests the same pointer so that
    // the two stay paired.
    const char* env = f.tableEnv ? "table" : f.figureEnv ? "figure" : nullptr;
    const char* star = f.spanning ? "*" : "";
    if (env) cur.Write(std::string("\\begin{") + env + star + "}");
    OutputText placement;
    placement.Write(f.placement);
    WriteOptional(&placement, false);
    Brk(true, true, false, 1);
    auto caption = [&](const OutputText& text, const OutputText& shortForm) {
        if (text.text.empty()) return;
        cur.WriteControlWord("caption");
        WriteOptional(&shortForm, true);
        WriteGroup(text);
        Brk(true, false, false, 1);
    };
    auto label = [&](const std::string& l) {
        if (l.empty()) return;
        cur.WriteControlWord("label");
        WriteBracedText(l);
        Brk(true, true, false, 1);
    };
    // Caption before label here too, so that the label refers to the caption's number.
    caption(f.topCaption, f.topShort);
    label(f.topLabel);
    cur.Append(Frag(rhs, 11));
    cur.Append(Frag(rhs, 12));
    caption(f.bottomCaption, f.bottomShort);
    label(f.bottomLabel);
    if (env) cur.Write(std::string("\\end{") + env + star + "}");
}

// Keeps a frame without contents as a record whose expansion is empty, so the native form survives
// and nothing is typeset.
void Translator::EmitEmptyFrame(const grammar::Symbols& rhs)
{
    OutputText& cur = *current_;
    ParseFrameArguments(frame_, Frag(rhs, 2).text, Frag(rhs, 3).text, Frag(rhs, 4).text, Frag(rhs, 5).text);
    // Inside another record nothing is written, though the frame record has already taken the
    // arguments.
    if (st_.recordingDepth > 0) return;
    BeginMacroRecord();
    cur.Write("\\FRAME");
    for (int k = 2; k <= 8; ++k) WriteGroup(Frag(rhs, k));
    cur.Write("{}");
    EndMacroRecordHead();
    EndMacroRecord();
}

}  // namespace ltxport
