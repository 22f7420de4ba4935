/*
 * Turns the frames of a document into HTML: a graphic becomes an img element whose file a picture
 * host exports, and a box of paragraphs becomes a div with its captions. Labels, captions and
 * special properties are recorded in state_ as they are met, and the two Write...Frame methods
 * read them from there. BeginFrame must come before those recordings, because it sets the
 * enclosing frame's state aside; both writers finish with EndFrame, which brings that state back.
 * Output goes to Current() in the order of the calls, while hosts and caption counters come from
 * CurrentMathServices().
 */
#include "FrameWriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <strings.h>

#include "EquationRows.h"
#include "FileSpec.h"
#include "HtmlHead.h"
#include "MathOutput.h"
#include "TextString.h"
#include "TexUnits.h"
#include "WriterCurrent.h"

namespace webemit {

using writerframe::OutputText;

namespace {

void Indent(int change)
{
    writerframe::ForceLineBreak();
    writerframe::SetLastMarkIndent(change);
}

// The text between the first pair of quote characters after word.
std::string QuotedAfter(std::string_view text, std::string_view word, char quote)
{
    // An empty word is found at position 0, so the first quoted text anywhere is taken. A missing
    // word or quote gives an empty string, which callers can't tell from an empty quoted value.
    // With word "type", the text type "greybox"; gives greybox.
    const std::size_t at = text.find(word);
    if (at == std::string_view::npos) return std::string();
    const std::size_t open = text.find(quote, at + word.size());
    if (open == std::string_view::npos) return std::string();
    const std::size_t close = text.find(quote, open + 1);
    if (close == std::string_view::npos) return std::string();
    return std::string(text.substr(open + 1, close - open - 1));
}

double NumberAfterQuote(std::string_view value)
{
    // The first character is skipped without a look at what it is, and strtod stops at the closing
    // quote: "0.25" with its quotes gives 0.25. The copy is needed because a string_view need not
    // end in a null character.
    if (value.empty()) return 0;
    return std::strtod(std::string(value.substr(1)).c_str(), nullptr);
}

// The link of a file the host exported, relative to the page's folder.
std::string LinkFromPage(const std::string& file)
{
    const std::string& page = CurrentMathServices().outputPath;
    const std::size_t slash = page.rfind('/');
    // The folder keeps its final slash: /out/a/page.htm gives /out/a/. A page path without a slash
    // gives an empty folder.
    const FileSpec folder(TextString(page.substr(0, slash == std::string::npos ? 0 : slash + 1).c_str()));
    return MakeFileUrl(FileSpec(TextString(file.c_str())), folder).str();
}

// Rebuilds the \FRAME command with eight groups. The fifth and sixth stay empty, so captions and
// labels are missing from both the copy kept in the page and the source handed to the host. The
// closing "}}" ends \special and the eighth group.
std::string FrameMarkup(std::string_view placement, std::string_view width, std::string_view height, std::string_view depth,
                        std::string_view name, std::string_view properties)
{
    std::string m = "\\FRAME{";
    m.append(placement).append("}{").append(width).append("}{").append(height).append("}{");
    m.append(depth).append("}{}{}{").append(name).append("}{\\special{").append(properties);
    return m + "}}";
}

// The name and number LaTeX gives a float's caption, in front of it.
void WriteCaptionNumber(OutputText& out, bool table)
{
    MathServices& services = CurrentMathServices();
    // The counters are shared through the services and go up on each call, so call this only for a
    // caption that is really being printed.
    const int nth = table ? ++services.tableCaptions : ++services.figureCaptions;
    // The number the references to it print ("2.1" in a book's second
    // chapter); the count of captions where the numbering has none.
    std::string number = services.numbers ? services.numbers->CaptionNumber(table, nth) : std::string();
    if (number.empty()) number = std::to_string(nth);
    out.Write(std::string("<span class=\"captionNumber\">") + (table ? "Table " : "Figure ") + number + ":</span> ");
}

}  // namespace

// The number, and the unit when one follows it ("0.5\\linewidth" keeps the
// unit it had).
void ParseDimension(std::string_view text, Dimension& dimension)
{
    texunits::Length length;
    if (!texunits::ReadLength(text, length)) {
        // Without a readable length only the number is taken, 0 when there is none, and the unit
        // stays as the caller left it.
        dimension.value = std::strtod(std::string(text).c_str(), nullptr);
        return;
    }
    dimension.value = length.value;
    // Translates the units of texunits into DimensionUnit, which the rest of this class compares
    // and converts. A unit with no pair here leaves dimension.unit as it was, although the value
    // has already been replaced.
    static constexpr std::pair<texunits::Unit, int> kUnits[] = {{texunits::kPt, kPt}, {texunits::kIn, kIn}, {texunits::kCm, kCm},
                                                                {texunits::kMm, kMm}, {texunits::kPc, kPc}, {texunits::kDd, kDd},
                                                                {texunits::kBp, kBp}, {texunits::kSp, kSp}};
    for (const auto& [read, unit] : kUnits)
        if (length.unit == read) dimension.unit = unit;
}

double UnitToMillimetres(double x, int unit)
{
    // Each case is the number of millimetres in one unit, so 72 bp gives 25.4. Millimetres take
    // the default branch, and so would a unit number that has no case.
    switch (unit) {
    case kPt: return x * 0.35145980351459805;
    case kIn: return x * 25.4;
    case kPc: return x * 4.2333333333333325;
    case kDd: return x * 29387.8 * 0.00001117689833470921;
    case kCm: return x * 10;
    case kBp: return x * 0.35277777777777775;
    case kSp: return x * 25.4 * 0.00000021113586636917117;
    default: return x;
    }
}

void FrameWriter::BeginFrame()
{
    outer_.push_back(std::move(state_));
    // A moved-from state holds unspecified text, so a fresh one is assigned. It also brings back
    // the defaults, such as the uncropped range 0 to 1.
    state_ = FrameState{};
}

void FrameWriter::EndFrame()
{
    // An EndFrame without a matching BeginFrame only clears the state; calling back() on the empty
    // vector would be undefined.
    if (outer_.empty()) {
        state_ = FrameState{};
        return;
    }
    state_ = std::move(outer_.back());
    outer_.pop_back();
}

// The caption goes two ways: a copy is kept for WriteTextFrame to place above the paragraphs, and
// the text is also appended to the current output. The short form is only kept.
void FrameWriter::SetTopCaption(const OutputText& shortForm, const OutputText& caption)
{
    state_.topCaption = caption;
    state_.topShort = shortForm;
    Current().Append(caption);
}

// Handled like the top caption, but WriteTextFrame places it below the paragraphs.
void FrameWriter::SetBottomCaption(const OutputText& shortForm, const OutputText& caption)
{
    state_.bottomCaption = caption;
    state_.bottomShort = shortForm;
    Current().Append(caption);
}

void FrameWriter::ResetSpecialProperties()
{
    // The crop values are fractions with the bottom at 0 and the top at 1, so these four select
    // the whole picture.
    state_.cropLeft = 0;
    state_.cropRight = 1;
    state_.cropTop = 1;
    state_.cropBottom = 0;
    // A natural size of 0 means "not given", which lets ParseFrameOptions fill it from the frame's
    // arguments. The requested height and width and the aspect setting are not touched here; only
    // a new FrameState clears them.
    state_.naturalWidth = Dimension{};
    state_.naturalHeight = Dimension{};
}

void FrameWriter::WriteSpecialItem(const OutputText& item)
{
    Current().AddSeparatorSpace();
    Current().Append(item);
}

// Writes the property back out as key, value and semicolon, and records the ones that matter for
// size and cropping. Keys without a branch below are written but not recorded.
void FrameWriter::WriteSpecialProperty(std::string_view key, std::string_view value)
{
    OutputText& cur = Current();
    cur.Write(key);
    cur.AddSeparatorSpace();
    cur.Write(value);
    cur.Write(";");
    cur.AddSeparatorSpace();
    // Values arrive with their opening quote, which each numeric branch steps over. The test for
    // an empty value matters, since substr(1) on an empty view throws. The aspect setting accepts
    // TRUE in either letter case, with or without quotes, and anything else turns it off.
    if (key == "cropleft") state_.cropLeft = NumberAfterQuote(value);
    else if (key == "cropright") state_.cropRight = NumberAfterQuote(value);
    else if (key == "croptop") state_.cropTop = NumberAfterQuote(value);
    else if (key == "cropbottom") state_.cropBottom = NumberAfterQuote(value);
    else if (key == "original-height") ParseDimension(value.substr(value.empty() ? 0 : 1), state_.naturalHeight);
    else if (key == "original-width") ParseDimension(value.substr(value.empty() ? 0 : 1), state_.naturalWidth);
    else if (key == "height") ParseDimension(value.substr(value.empty() ? 0 : 1), state_.heightValue);
    else if (key == "width") ParseDimension(value.substr(value.empty() ? 0 : 1), state_.widthValue);
    else if (key == "maintain-aspect-ratio")
        state_.maintainAspectRatio = strcasecmp(QuotedAfter(value, "", '"').c_str(), "TRUE") == 0 ||
                                     strcasecmp(std::string(value).c_str(), "TRUE") == 0;
}

void FrameWriter::ParseFrameOptions(std::string_view placement, std::string_view width, std::string_view height, std::string_view depth)
{
    FrameState& f = state_;
    // These flags are cleared on each call, so WriteGraphicFrame has to set them from the
    // properties afterwards.
    f.plot = f.greyBox = f.postScript = false;
    const auto has = [placement](char c) { return placement.find(c) != std::string_view::npos; };
    // The letters are case-sensitive: F marks a figure and f a float, T a table and t the top
    // position. So "ftbpF" is a floating figure.
    f.figure = has('F');
    f.table = has('T');
    f.display = has('d');
    f.floating = has('f');
    // The positions are collected in the fixed order p, t, b, h, whatever order they were written
    // in: "ftbpF" gives "ptb". A frame that doesn't float gets none.
    f.floatPlacement.clear();
    if (f.floating)
        for (char c : {'p', 't', 'b', 'h'})
            if (has(c)) f.floatPlacement += c;
    f.width = width;
    f.height = height;
    f.depth = depth;
    // A natural size from the special properties wins, so those must be recorded before this call.
    // The frame's own arguments serve only where the value is still 0.
    if (f.naturalHeight.value == 0) ParseDimension(height, f.naturalHeight);
    if (f.naturalWidth.value == 0) ParseDimension(width, f.naturalWidth);
}

bool FrameWriter::ComputeFrameScale(double& heightMm, double& widthMm) const
{
    const FrameState& f = state_;
    heightMm = widthMm = 0;
    // Properties without a size leave the picture at its natural size.
    if (f.heightValue.value == 0 && f.widthValue.value == 0) return false;
    // An exact match of numbers and units needs no conversion. Both results are still 0 at this
    // point.
    if (f.heightValue.value == f.naturalHeight.value && f.heightValue.unit == f.naturalHeight.unit &&
        f.widthValue.value == f.naturalWidth.value && f.widthValue.unit == f.naturalWidth.unit)
        return false;
    heightMm = UnitToMillimetres(f.heightValue.value, f.heightValue.unit);
    widthMm = UnitToMillimetres(f.widthValue.value, f.widthValue.unit);
    const double naturalH = UnitToMillimetres(f.naturalHeight.value, f.naturalHeight.unit);
    const double naturalW = UnitToMillimetres(f.naturalWidth.value, f.naturalWidth.unit);
    // Differences of up to 5 percent don't count as scaling: for a natural height of 100 mm, 96 mm
    // is unscaled and 94 mm is scaled. One side outside the range is enough.
    const bool scaled = heightMm < 0.95 * naturalH || heightMm > 1.05 * naturalH || widthMm < 0.95 * naturalW || widthMm > 1.05 * naturalW;
    // Cleared only after the test, so the width still counts in the decision. The 0 makes
    // WriteGraphicFrame leave out the width attribute, and the browser then keeps the proportions.
    if (f.maintainAspectRatio) widthMm = 0;
    return scaled;
}

std::string FrameWriter::RenderFrameThroughHost(std::string_view placement, std::string_view width, std::string_view height,
                                                std::string_view depth, std::string_view name, std::string_view properties, int headerStart,
                                                int headerEnd, std::string_view paragraph)
{
    std::string props(properties);
    // The first display value that shows the frame's contents draws it as
    // a picture.
    for (std::size_t at = props.find("display"); at != std::string::npos; at = props.find("display", at + 7)) {
        // The offset 7 steps over the word "display" itself. If either quote is missing, the
        // search ends and the properties stay as they were.
        const std::size_t open = props.find('"', at + 7);
        const std::size_t close = open == std::string::npos ? open : props.find('"', open + 1);
        if (close == std::string::npos) break;
        const std::string value = props.substr(open + 1, close - open - 1);
        if (value == "USEDEF" || value == "FRAME" || value == "PICT" || value == "FULL" || value == "ICON") {
            // Only the text between the quotes is replaced, so display "ICON" becomes display
            // "PICT". A value outside the list is left alone and the search goes on to the next
            // "display".
            props.replace(open + 1, value.size(), "PICT");
            break;
        }
    }
    std::string source = "\n\t\n";
    // headerEnd is inclusive, hence the + 1: a span of 0 to 4 copies five characters. A negative
    // start, an end before the start, or an end beyond the paragraph adds no header.
    if (headerStart >= 0 && headerEnd >= headerStart && static_cast<std::size_t>(headerEnd) < paragraph.size())
        source += paragraph.substr(static_cast<std::size_t>(headerStart), static_cast<std::size_t>(headerEnd - headerStart + 1));
    source += FrameMarkup(placement, width, height, depth, name, props);
    PictureHost* host = CurrentMathServices().pictures;
    // An empty name tells WriteGraphicFrame that there is no picture. This uses the general
    // picture host, even when a separate one is set for frames.
    if (!host) return std::string();
    PictureInfo info;
    return host->MakePicture(source, info);
}

void FrameWriter::WriteGraphicFrame(const OutputText& placement, const OutputText& width, const OutputText& height, const OutputText& depth,
                                    const OutputText& captions, const OutputText&, const OutputText& name, const OutputText& properties,
                                    int headerStart, int headerEnd, std::string_view paragraph)
{
    OutputText& cur = Current();
    std::string props = properties.text;
    const std::string markup = FrameMarkup(placement.text, width.text, height.text, depth.text, name.text, props);
    // Written before the first early return, so the markup stays in the page even when no picture
    // can be made. Every return below calls EndFrame, otherwise the enclosing frame's state would
    // stay on the stack.
    cur.Write("\n<!-- ZKSSEMCOM " + markup + " -->\n");
    ParseFrameOptions(placement.text, width.text, height.text, depth.text);
    // Has to follow ParseFrameOptions, which clears the three flags set here.
    const std::string type = QuotedAfter(props, "type", '"');
    state_.greyBox = type == "greybox";
    state_.postScript = type == "postscript";
    state_.plot = type == "MAPLEPLOT";

    MathServices& services = CurrentMathServices();
    PictureHost* host = services.framePictures ? services.framePictures : services.pictures;
    if (state_.plot) {
        // Without this export flag a plot skips PrepareFrame and goes straight to ExportFrame.
        if (services.exportFlags2 & kExportPlotPictures) {
            if (!host || !host->PrepareFrame(NextPictureNumber(), true)) {
                EndFrame();
                return;
            }
        }
    } else if (!state_.greyBox && !state_.postScript) {
        // Ordinary graphics need a host that accepts the frame. The test for a host comes first,
        // so no picture number is taken when there is none.
        if (!host || !host->PrepareFrame(NextPictureNumber(), false)) {
            EndFrame();
            return;
        }
    }
    // Grey boxes, PostScript frames and unprepared plots can get here without a host. They count
    // as kFrameNone and try RenderFrameThroughHost.
    int kind = host ? host->ExportFrame(props) : kFrameNone;
    std::string file;
    if (kind == kFrameNumberedFile && host) {
        file = host->NumberedFileName();
    } else if (kind == kFrameNamedInProperties) {
        // The file name stands in single quotes, unlike the type above, which has double quotes.
        file = QuotedAfter(props, "filename", '\'');
        // Named from the document's folder; the page links the file itself,
        // so one that is not there gives no picture.
        if (!file.empty() && file.front() != '/' && !services.documentFolder.empty()) file = services.documentFolder + "/" + file;
        if (!file.empty() && !std::filesystem::is_regular_file(file)) file.clear();
    } else if (kind == kFrameNone) {
        file = RenderFrameThroughHost(placement.text, width.text, height.text, depth.text, name.text, props, headerStart, headerEnd,
                                      paragraph);
        // A rendered file is treated like a numbered export from here on, which lets it pass the
        // check below.
        if (!file.empty()) kind = kFrameNumberedFile;
    }
    if ((kind != kFrameNamedInProperties && kind != kFrameNumberedFile) || file.empty()) {
        EndFrame();
        return;
    }

    const std::string link = LinkFromPage(file);
    const bool displayed = state_.display || state_.floating;
    const bool captioned = !captions.text.empty();
    writerframe::ForceLineBreak();
    if (displayed) cur.Write("<br/><span class=\"displayed\">");
    if (captioned) {
        cur.Write(displayed ? "<table>" : "<table class=\"inlineTable\">");
        Indent(3);
        cur.Write("<tbody>");
        writerframe::ForceLineBreak();
        cur.Write("<tr>");
        Indent(3);
        cur.Write("<td>");
    }
    std::string alt = name.text;
    // A plot that is merely named "Plot", in either letter case, gets the link as its alternative
    // text, just as a frame without a name does.
    if (alt.empty() || (state_.plot && strcasecmp(alt.c_str(), "Plot") == 0)) alt = link;
    cur.Write("<img src=\"" + EscapeHtml(link) + "\" alt=\"" + EscapeHtml(alt) + "\"");
    double heightMm = 0, widthMm = 0;
    if (ComputeFrameScale(heightMm, widthMm) && host) {
        // Adding 0.5 before the cast rounds to the nearest pixel: 4 pixels per mm times 30.2 mm is
        // 120.8, written as 121. A density of 0 leaves the attribute out.
        if (host->PixelsPerMmY() != 0)
            cur.Write(" height=\"" + std::to_string(static_cast<long>(host->PixelsPerMmY() * heightMm + 0.5)) + "\"");
        if (widthMm != 0 && host->PixelsPerMmX() != 0)
            cur.Write(" width=\"" + std::to_string(static_cast<long>(host->PixelsPerMmX() * widthMm + 0.5)) + "\"");
    }
    // An element can carry only one id, so the bottom label wins and the top one is used only when
    // the bottom one is empty.
    const std::string& label = !state_.bottomLabel.text.empty() ? state_.bottomLabel.text : state_.topLabel.text;
    if (!label.empty()) cur.Write(" id=\"" + EscapeHtml(HtmlId(label)) + "\"");
    if (!state_.greyBox && !state_.postScript) cur.Write(" />");
    else cur.Write(">");
    if (captioned) {
        cur.Write("</td>");
        Indent(-3);
        cur.Write("</tr>");
        writerframe::ForceLineBreak();
        cur.Write("<tr>");
        Indent(3);
        cur.Write(state_.plot ? "<td class=\"plotCaption\">" : "<td class=\"graphicCaption\">");
        Indent(3);
        cur.Write("<span style=\"display: block; text-align: center\">");
        // Only floating graphics take a caption number, and it is always counted as a figure.
        if (state_.floating) WriteCaptionNumber(cur, false);
        cur.Append(captions);
        cur.Write("</span>");
        Indent(-3);
        cur.Write("</td>");
        Indent(-3);
        cur.Write("</tr>");
        cur.Write("</tbody>");
        Indent(-3);
        cur.Write("</table>");
        writerframe::SetLastMarkIndent(-6);
    }
    if (displayed) cur.Write("</span><br/>");
    // Comes after the last use of state_, since it replaces the frame's flags and labels with
    // those of the enclosing frame.
    EndFrame();
    cur.Write("\n<!-- ZKSSEMCOM ENDFRAME -->\n");
}

void FrameWriter::WriteTextFrame(const OutputText& placement, const OutputText& width, const OutputText& height, const OutputText& depth,
                                 const OutputText&, const OutputText&, const OutputText&, const OutputText& paragraphs,
                                 const OutputText& leaveOutput, int, int, std::string_view)
{
    // A floating box of paragraphs. The page holds it as a block of the
    // float's kind with its captions, not as LaTeX float markup (a reader
    // of the page would see that as text).
    OutputText& cur = Current();
    ParseFrameOptions(placement.text, width.text, height.text, depth.text);
    const bool numbered = state_.table || state_.figure;
    const bool table = state_.table;
    // Writes one caption with its label. The anchor comes first, so a link lands above the
    // caption, and it is written even when there is no caption. An empty caption takes no number.
    const auto captionAndLabel = [&](const OutputText& caption, const OutputText& shortForm, const OutputText& label) {
        if (!label.text.empty()) cur.Write("<a id=\"" + EscapeHtml(HtmlId(label.text)) + "\"></a>");
        if (!caption.text.empty()) {
            cur.Write("<div class=\"caption\">");
            if (numbered) WriteCaptionNumber(cur, table);
            // The short form (\caption[Short]{Long}) is what the list of
            // figures or tables shows: it goes with the caption, marked,
            // for the list to take (see MarkCaptions).
            if (numbered && !shortForm.text.empty()) cur.Write("<a data-lw-short=\"" + EscapeHtml(shortForm.text) + "\"></a>");
            cur.Append(caption);
            cur.Write("</div>");
            writerframe::ForceLineBreak();
        }
    };
    // A table wins when both T and F are given, which matches the kind WriteCaptionNumber prints.
    // With neither, the block is a plain textFrame and its captions carry no number.
    const char* kind = state_.table ? "table" : state_.figure ? "figure" : "textFrame";
    writerframe::ForceLineBreak();
    cur.Write(std::string("<div class=\"") + kind + "\">");
    Indent(3);
    captionAndLabel(state_.topCaption, state_.topShort, state_.topLabel);
    cur.Append(paragraphs);
    cur.Append(leaveOutput);
    captionAndLabel(state_.bottomCaption, state_.bottomShort, state_.bottomLabel);
    Indent(-3);
    cur.Write("</div>");
    writerframe::ForceLineBreak();
    // Must stay last: the captions and labels above are passed by reference straight from state_.
    EndFrame();
}

}  // namespace webemit
