/*
 * Turns the text of an \includegraphics command into a picture frame with a size, and turns the
 * frame back into text. Reading stores the two brace groups as they came, splits the command into
 * its parts, links the picture file and only then works out the size, because a missing width or
 * height comes from the picture's own proportions. The size reached at that point is kept as
 * formatted text. Writing compares the frame's present size with that text to choose between the
 * stored group and a rebuilt command.
 */
#include "IncludedGraphic.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AsciiText.h"
#include "ByteBuffer.h"
#include "NodeFactory.h"
#include "ObjectText.h"
#include "TextRun.h"
#include "TexUnits.h"

namespace {

constexpr char16_t kRawTexCode = 63122;
constexpr char kCommand[] = "\\includegraphics";

using asciitext::IsBlank;

using asciitext::Trimmed;

// The options split at the commas outside braces, each trimmed.
std::vector<std::string> SplitOptions(const std::string& options)
{
    std::vector<std::string> parts;
    std::string current;
    int depth = 0;
    for (char c : options) {
        if (c == '{') ++depth;
        // A closing brace without its opener leaves the depth at zero; a negative depth would keep
        // the commas after it from splitting. With "trim={1,2},scale=2" the comma inside the
        // braces stays and the result is two options.
        if (c == '}' && depth > 0) --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(Trimmed(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // A blank tail is dropped, so "scale=2," gives one option, while an empty piece between two
    // commas is kept as an empty string.
    if (!Trimmed(current).empty()) parts.push_back(Trimmed(current));
    return parts;
}

std::string KeyOf(const std::string& option)
{
    const std::size_t equals = option.find('=');
    // An option without '=' is its own key: find gives npos and substr then takes the whole text,
    // as for a bare "keepaspectratio".
    return Trimmed(option.substr(0, equals));
}

std::string ValueOf(const std::string& option)
{
    const std::size_t equals = option.find('=');
    return equals == std::string::npos ? std::string() : Trimmed(option.substr(equals + 1));
}

// A length the frame can hold: a number and one of TeX's absolute units.
// Lengths relative to the page (\textwidth, \linewidth) or the font (em,
// ex) are left to TeX; the frame takes the picture's natural size then.
bool IsPlainLength(const std::string& text)
{
    texunits::Length length;
    // The first character must be a digit or a point, which refuses signed lengths such as "-2cm".
    // The end test below refuses a value with more text after its unit.
    const bool unsignedNumber = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.');
    return unsignedNumber && texunits::ReadLength(text, length) && length.end == text.size() && texunits::IsAbsolute(length.unit);
}

TextString MillimetreText(double hundredths)
{
    char text[32];
    // The argument counts hundredths of a millimetre, so 1234 becomes "12.34mm".
    std::snprintf(text, sizeof text, "%.2fmm", hundredths / 100.0);
    return TextString(text);
}

TextString Formatted(const DimenValue& value)
{
    TextString text;
    value.FormatText(text, false);
    return text;
}

// A size written into the command: in points.
std::string PointText(const DimenValue& value)
{
    // The unit is changed on a copy, so writing a command does not alter the unit of the frame's
    // own size.
    DimenValue points(value);
    points.SetUnit(kUnitPt);
    return Formatted(points).str();
}

struct CommandParts {
    std::string star, options, file, after;
    bool hasOptions = false;
};

// \includegraphics, an optional star, [options], {file}: false without
// the file group.
bool ParseCommand(const std::string& command, CommandParts& parts)
{
    std::size_t pos = std::strlen(kCommand);
    if (command.compare(0, pos, kCommand) != 0) return false;
    if (pos < command.size() && command[pos] == '*') {
        parts.star = "*";
        ++pos;
    }
    // A letter here belongs to a longer command name, so "\includegraphicsx{a}" is refused.
    if (pos < command.size() && std::isalpha(static_cast<unsigned char>(command[pos]))) return false;
    while (pos < command.size() && IsBlank(command[pos])) ++pos;
    int at = static_cast<int>(pos);
    const int length = static_cast<int>(command.size());
    TextString group;
    if (pos < command.size() && command[pos] == '[') {
        // The reader moves the position past the group it has read, so the scan for the file group
        // goes on from there. An option group that cannot be read refuses the whole command.
        if (!objtext::ReadBracedArgument(command.c_str(), length, at, group, false, true)) return false;
        parts.options = group.str();
        parts.hasOptions = true;
        while (at < length && IsBlank(command[static_cast<std::size_t>(at)])) ++at;
    }
    if (at >= length || command[static_cast<std::size_t>(at)] != '{' ||
        !objtext::ReadBracedArgument(command.c_str(), length, at, group, false))
        return false;
    parts.file = Trimmed(group.str());
    parts.after = command.substr(static_cast<std::size_t>(at));
    // A blank file name counts as no command. The parts may be partly filled when the result is
    // false, so they are used only after true.
    return !parts.file.empty();
}

}  // namespace

IncludedGraphicNode::IncludedGraphicNode(std::uint16_t style) : FrameNode(style) {}

IncludedGraphicNode::IncludedGraphicNode(const IncludedGraphicNode& other, DocumentContext* context)
    : FrameNode(other, context), nameGroup_(other.nameGroup_), commandGroup_(other.commandGroup_), star_(other.star_),
      options_(other.options_), file_(other.file_), afterFile_(other.afterFile_), readWidth_(other.readWidth_),
      readHeight_(other.readHeight_)
{}

bool IncludedGraphicNode::IsIncludedGraphicText(const char* text, int length)
{
    int pos = 0;
    TextString name, command;
    // The same two groups and the same ParseCommand as in ReadContent decide here, so both agree
    // on which commands name a picture. The content of the first group is not looked at.
    if (!text || !objtext::ReadBracedArgument(text, length, pos, name, false)) return false;
    if (!objtext::ReadBracedArgument(text, length, pos, command, false)) return false;
    CommandParts parts;
    return ParseCommand(command.str(), parts);
}

std::unique_ptr<Element> IncludedGraphicNode::Clone(DocumentContext* context) const
{
    return std::make_unique<IncludedGraphicNode>(*this, context);
}

std::uint16_t IncludedGraphicNode::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    scanner->Token().consumed = 1;
    readContext_ = context;
    if (!objtext::ReadBracedArgument(*scanner, nameGroup_, false) || !objtext::ReadBracedArgument(*scanner, commandGroup_, false))
        return kReadMalformed;
    placement_.Parse("i", 1, Kind(), (style >> 8) != 0);
    // A picture drawn as itself; the frame keeps its aspect unless the
    // command gives both sizes.
    flags_ = (flags_ & ~(kDisplayMask | kUseDefaultDisplay)) | 2u | kFileValid | kKeepAspect;
    depth_ = DimenValue("0pt", 3);
    depthText_ = "0pt";

    CommandParts parts;
    // A command that does not parse is no read error: the file name stays empty, no picture is
    // linked, and GetRangeText writes the stored group back unchanged.
    if (ParseCommand(commandGroup_.str(), parts)) {
        star_ = parts.star;
        options_ = parts.options;
        file_ = parts.file;
        afterFile_ = parts.after;
    }
    // The picture must be located first, since the sizing asks for its natural size.
    LocatePicture(context);
    SizeFromOptions();
    return 0;
}

void IncludedGraphicNode::LocatePicture(DocumentContext* context)
{
    if (file_.empty()) return;
    FrameGraphicLink& link = EnsureLink(context);
    // A name without an extension stands for the first picture TeX's
    // graphics package would find.
    const std::size_t slash = file_.find_last_of('/');
    const std::size_t dot = file_.find_last_of('.');
    // A dot counts only after the last slash: "fig.v2/plot" has no extension, "fig/plot.png" has
    // one.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (!hasExtension) {
        static const char* const kExtensions[] = {".pdf", ".png", ".jpg", ".jpeg", ".eps"};
        for (const char* extension : kExtensions) {
            // Each try points the link at another candidate, and the first one with a positive
            // size stays set on return.
            if (!link.SetFileFromPath(TextString((file_ + extension).c_str()), 0, context)) continue;
            std::int32_t w = 0, h = 0;
            link.GetPictureSize(w, h);
            if (w > 0 && h > 0) return;
        }
    }
    // Found or not, the frame names the file as the command does: a
    // missing picture draws a placeholder and is found once it is there.
    link.SetFileFromPath(TextString(file_.c_str()), 0, context);
}

void IncludedGraphicNode::SizeFromOptions()
{
    std::string width, height;
    double scale = 1;
    bool keepAspect = false;
    for (const std::string& option : SplitOptions(options_)) {
        const std::string key = KeyOf(option), value = ValueOf(option);
        // A later option replaces an earlier one of the same key, but a value the frame cannot
        // hold is passed over and leaves the earlier one in force.
        if (key == "width" && IsPlainLength(value)) width = value;
        else if ((key == "height" || key == "totalheight") && IsPlainLength(value)) height = value;
        else if (key == "scale") scale = std::atof(value.c_str()) > 0 ? std::atof(value.c_str()) : 1;
        else if (key == "keepaspectratio") keepAspect = value.empty() || value == "true";
    }
    std::int32_t pw = 0, ph = 0;
    PictureNaturalSize(pw, ph);
    const bool natural = pw > 0 && ph > 0;
    if (!width.empty()) width_ = DimenValue(width.c_str(), static_cast<int>(width.size()));
    if (!height.empty()) height_ = DimenValue(height.c_str(), static_cast<int>(height.size()));
    if (!width.empty() && !height.empty()) {
        // Two explicit sizes may distort the picture, so the frame is released from its aspect
        // unless the command asks to keep it.
        if (!keepAspect) flags_ &= ~kKeepAspect;
        if (keepAspect && natural) {
            // The largest box of the picture's shape inside the two sizes.
            const double byWidth = static_cast<double>(width_.Value()) * ph / pw;
            if (byWidth <= height_.Value())
                height_.SetValue(height_.Unit(), DimenFromScaled(height_.Unit(), static_cast<std::int32_t>(byWidth)));
            else
                width_.SetValue(width_.Unit(),
                                DimenFromScaled(width_.Unit(), static_cast<std::int32_t>(static_cast<double>(height_.Value()) * pw / ph)));
        }
    } else if (!width.empty() && natural) {
        // The product is formed in double because it may not fit in 32 bits. A width of 60mm on a
        // 400 by 300 picture gives a height of 45mm, in the unit of the width.
        const auto scaled = static_cast<std::int32_t>(static_cast<double>(width_.Value()) * ph / pw);
        height_.SetValue(width_.Unit(), DimenFromScaled(width_.Unit(), scaled));
    } else if (!height.empty() && natural) {
        const auto scaled = static_cast<std::int32_t>(static_cast<double>(height_.Value()) * pw / ph);
        width_.SetValue(height_.Unit(), DimenFromScaled(height_.Unit(), scaled));
    } else if (natural) {
        // The scale counts only here, where neither size was given: 4000 hundredths at scale 0.5
        // give "20.00mm".
        width_ = DimenValue(MillimetreText(pw * scale), 0);
        height_ = DimenValue(MillimetreText(ph * scale), 0);
    }
    widthText_.Empty();
    heightText_.Empty();
    // Taken after the last change to the sizes; taken earlier, an untouched frame would look
    // resized to GetRangeText.
    readWidth_ = Formatted(width_);
    readHeight_ = Formatted(height_);
}

std::string IncludedGraphicNode::ResizedCommand() const
{
    std::string kept;
    for (const std::string& option : SplitOptions(options_)) {
        const std::string key = KeyOf(option);
        // The frame's width and height replace all of these keys. A scale or keepaspectratio left
        // in could make TeX arrive at another size. "angle=90,scale=2" keeps "angle=90," in front
        // of the new sizes.
        if (key == "width" || key == "height" || key == "totalheight" || key == "scale" || key == "keepaspectratio") continue;
        kept += option + ",";
    }
    return std::string(kCommand) + star_ + "[" + kept + "width=" + PointText(width_) + ",height=" + PointText(height_) + "]{" + file_ +
           "}" + afterFile_;
}

int IncludedGraphicNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain*, AttrChain*)
{
    const std::uint32_t before = buffer.GetLength();
    objtext::AppendControlWord(buffer, kRawTexCode);
    buffer.AppendText("{");
    objtext::Append(buffer, nameGroup_);
    buffer.AppendText("}{");
    // Unresized, or a command whose picture could not be named: as read.
    const bool resized = !file_.empty() && (!(Formatted(width_) == readWidth_) || !(Formatted(height_) == readHeight_));
    if (resized) objtext::Append(buffer, TextString(ResizedCommand().c_str()));
    else objtext::Append(buffer, commandGroup_);
    buffer.AppendText("}");
    state.separator = 0;
    return static_cast<int>(buffer.GetLength() - before);
}
