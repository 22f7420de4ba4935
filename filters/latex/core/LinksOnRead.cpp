// Icons, hyperlinks and program launches on reading.
#include "LinksOnRead.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ByteBuffer.h"
#include "MacroReader.h"
#include "TokenAssembly.h"

namespace {

// FindIconSet searches this table by exact name, so the mixed case of the names is significant.
// The two sizes are the bitmap's natural ones: ConvertIcon writes them as original-width and
// original-height, while the displayed size comes from the command's own arguments.
constexpr IconSet kIconSets[] = {
    {"BITMAPSETAction", "hazardousicon2.bmp", "0.3001in", "0.1799in"},
    {"BITMAPSETMiscellaneous", "miscico1.bmp", "0.9997in", "0.5941in"},
    {"BITMAPSETLaunch", "launchicon.bmp", "0.3001in", "0.1799in"},
    {"BITMAPSETReaper", "hazardousicon.bmp", "0.3001in", "0.1799in"},
    {"BITMAPSETActivity", "activity.bmp", "0.6253in", "0.5414in"},
    {"BITMAPSETTestYourself", "testyour.bmp", "0.5068in", "0.4065in"},
    {"BITMAPSETTutorial", "tutorialicon.bmp", "0.3001in", "0.1799in"},
    {"BITMAPSETSmallTutorial", "smalltut.bmp", "0.3399in", "0.3399in"},
    {"BITMAPSETAnimation", "animatio.bmp", "0.6564in", "0.5621in"},
    {"BITMAPSETDemonstration", "demonstr.bmp", "0.4272in", "0.3200in"},
    {"BITMAPSETExploration", "explor.bmp", "0.4471in", "0.3200in"},
    {"BITMAPSETVideo", "videoicon.bmp", "0.3001in", "0.1799in"},
    {"BITMAPSETHistorical", "history.bmp", "0.3399in", "0.3329in"},
    {"BITMAPSETSolution", "solution.bmp", "0.3001in", "0.1799in"},
    {"BITMAPSETMarginHint", "hint.bmp", "0.3001in", "0.1799in"},
    {"BITMAPSETPronounciation", "pronunci.bmp", "0.5518in", "0.5838in"},
    {"BITMAPSETProbSolvHint", "pshints.bmp", "0.3001in", "0.1799in"},
    {"BITMAPSETNote", "notes.bmp", "0.3001in", "0.1799in"},
    {"BITMAPSETAnswer", "answers.bmp", "0.3001in", "0.1799in"},
    {"BITMAPSETCheckbox", "checkoff.bmp", "0.1280in", "0.1211in"},
    {"BITMAPSETRadio", "radiooff.bmp", "0.1254in", "0.1254in"},
    {"BITMAPSETactvicon", "actvicon.bmp", "0.0675in", "0.0623in"},
    {"BITMAPSETanimicon", "animicon.bmp", "0.7083in", "0.5725in"},
    {"BITMAPSETdemoicon", "demoicon.bmp", "0.0796in", "0.0623in"},
    {"BITMAPSETexplicon", "explicon.bmp", "0.0822in", "0.0631in"},
    {"BITMAPSETquote1", "quote1.bmp", "0.0796in", "0.0320in"},
    {"BITMAPSETsarrow1", "sarrow1.bmp", "0.0614in", "0.0268in"},
    {"BITMAPSETschqicon", "schqicon.bmp", "0.0675in", "0.0718in"},
    {"BITMAPSETtmm1", "tmm1.bmp", "0.1669in", "0.0199in"},
    {"BITMAPSETtutricon", "tutricon.bmp", "0.0649in", "0.0631in"},
    {"BITMAPSETvideo2", "audioicon.bmp", "0.3001in", "0.1799in"},
};

struct ProgramEntry {
    const char* description;
    const char* program;
};

// ProgramCallTarget takes the first entry whose description occurs anywhere in the call's
// description, so the order decides when several match: a text with both "Movie" and "Sound" in it
// starts mplay32.exe.
constexpr ProgramEntry kPrograms[] = {
    {"DVI Previewer", "dvishow32.exe"}, {"Freecell", "freecell.exe"},     {"Media Player", "mplay32.exe"},
    {"Minesweeper", "winmine.exe"},     {"Movie", "mplay32.exe"},         {"Solitare", "sol.exe"},
    {"Sound", "sounder.exe"},           {"Windows Help", "winhlp32.exe"}, {"Windows Notepad", "notepad.exe"},
};

// The end of an extent is its last byte, not one past it, so start equal to end is a valid
// argument of one byte.
bool Present(const ArgumentExtent& extent) { return extent.kind != ArgumentKind::kEnd && extent.start >= 0 && extent.end >= extent.start; }

// One argument group as found in the text: its opener and its inside.
struct Group {
    // Zero marks an argument that is absent; otherwise the opener is '{' or '['.
    char opener = 0;
    int first = 0;  // inside
    // The last byte of the inside, inclusive. A last below first means an empty inside, which is
    // why a default group reads as empty.
    int last = -1;
};

// The present arguments of a command in order.
std::vector<Group> Groups(const char* text, const ArgumentExtent* arguments)
{
    std::vector<Group> groups;
    // The list ends at the first kEnd or at the scanner's maximum, whichever comes first.
    for (int k = 0; k < CommandScanner::kMaxArguments && arguments[k].kind != ArgumentKind::kEnd; ++k) {
        const ArgumentExtent& extent = arguments[k];
        if (!Present(extent)) {
            // An absent argument keeps its place as an empty group, so that an index into the
            // result is still the argument's position in the command. ConvertIcon and the
            // \hyperref test of the two optional places depend on this.
            groups.push_back(Group{});
            continue;
        }
        Group group;
        group.opener = text[extent.start];
        if (group.opener == '{' || group.opener == '[') {
            // Steps inside the delimiters: "{ab}" at 5 to 8 gives 6 to 7, and "{}" at 5 to 6 gives
            // 6 to 5, which View reads as empty.
            group.first = extent.start + 1;
            group.last = extent.end - 1;
        } else {
            // An argument written without braces is treated as a braced one whose inside is the
            // whole extent, since there are no delimiters to strip.
            group.opener = '{';
            group.first = extent.start;
            group.last = extent.end;
        }
        groups.push_back(group);
    }
    return groups;
}

// The view points into text and copies nothing, so it is valid only as long as that buffer is.
// Absent and empty groups both give an empty view, and callers cannot tell them apart here.
std::string_view View(const char* text, const Group& group)
{
    if (group.opener == 0 || group.last < group.first) return {};
    return std::string_view(text + group.first, static_cast<std::size_t>(group.last - group.first + 1));
}

// Line ends replaced by blanks, then trimmed.
TextString Plain(std::string_view view)
{
    TextString text(view.data(), static_cast<int>(view.size()));
    ReplaceLineEnds(text);
    text.Trim();
    return text;
}

// Unlike Plain, this leaves line ends inside the text as they are.
TextString Trimmed(std::string_view view)
{
    TextString text(view.data(), static_cast<int>(view.size()));
    text.Trim();
    return text;
}

void Append(ByteBuffer& token, int& position, std::string_view text)
{
    // The length is set to position before appending, so the new bytes land at position even when
    // the token was longer. Position then moves to the new end, which lets plain pieces and
    // converter output follow one another through the same variable.
    token.SetLength(static_cast<std::uint32_t>(position));
    token.Append(text.data(), static_cast<std::uint32_t>(text.size()));
    position = static_cast<int>(token.GetLength());
}

// A converted text: the icon frame when it holds "\WYRIcon", else the
// reader's conversion.
bool ConvertText(std::string_view view, ByteBuffer& token, int& position, LinkTextConverter& converter)
{
    if (view.find("\\WYRIcon") != std::string_view::npos) {
        TextString frame;
        // When this fails, as for an unknown icon set, the frame is dropped, including any \QTO
        // text put in it, and the whole text goes to the reader's converter instead.
        if (ConvertIconInText(view.data(), static_cast<int>(view.size()), frame)) {
            Append(token, position, frame.view());
            return true;
        }
    }
    // An empty argument counts as converted, without running the reader over nothing.
    if (view.empty()) return true;
    return converter.Convert(view.data(), static_cast<int>(view.size()), token, position);
}

bool ContainsNoCase(std::string_view text, std::string_view what)
{
    // Answers two cases at once: an empty search text is found in everything, and one longer than
    // the text is never found. The subtraction-free loop bound below relies on neither being
    // wrapped.
    if (what.empty() || text.size() < what.size()) return what.empty();
    for (std::size_t i = 0; i + what.size() <= text.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < what.size() && same; ++k) {
            // The casts to unsigned char are needed because std::tolower is undefined for negative
            // values, which bytes above 127 are where char is signed.
            same = std::tolower(static_cast<unsigned char>(text[i + k])) == std::tolower(static_cast<unsigned char>(what[k]));
        }
        if (same) return true;
    }
    return false;
}

// A balanced "{...}" at position (after blanks): its inside; false when
// there is none.
bool ScanBraced(const char* text, int length, int& position, int& first, int& last)
{
    // Works on a copy, so position, first and last stay unchanged when the scan fails.
    int i = position;
    while (i < length && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    if (i >= length || text[i] != '{') return false;
    int depth = 0;
    for (int k = i; k < length; ++k) {
        // Skips the byte after a backslash, so "\{" and "\}" do not count towards the depth.
        if (text[k] == '\\') {
            ++k;
        } else if (text[k] == '{') {
            ++depth;
        } else if (text[k] == '}' && --depth == 0) {
            // For "{a{b}c}" at 0 the depth returns to zero at byte 6, giving first 1, last 5 and
            // position 7. For "{}" last is one below first.
            first = i + 1;
            last = k - 1;
            position = k + 1;
            return true;
        }
    }
    return false;
}

}  // namespace

// The name need not end in a zero byte, as its length is given. The pointer returned is into the
// constant table, so the caller must not free it and may keep it.
const IconSet* FindIconSet(const char* name, int length)
{
    if (name == nullptr || length <= 0) return nullptr;
    const std::string_view key(name, static_cast<std::size_t>(length));
    for (const IconSet& set : kIconSets) {
        if (key == set.name) return &set;
    }
    return nullptr;
}

bool ConvertIcon(const char* text, int commandStart, int commandEnd, const ArgumentExtent* arguments, TextString& out)
{
    if (text == nullptr || arguments == nullptr || commandEnd < commandStart) return false;
    const std::vector<Group> groups = Groups(text, arguments);
    // A missing argument and one holding only blanks both take the fallback, so "{}" for a size
    // means the default.
    auto argument = [&](std::size_t index, const char* fallback) {
        TextString value = index < groups.size() ? Trimmed(View(text, groups[index])) : TextString();
        return value.IsEmpty() ? TextString(fallback) : value;
    };
    const TextString name = argument(0, "");
    const IconSet* set = FindIconSet(name.c_str(), name.GetLength());
    // Something is appended to out even though the answer is false: the command's source, wrapped.
    // The caller decides whether to use it.
    if (set == nullptr) {
        out += "\\QTO{WYRIcon}{";
        out.AppendBytes(commandEnd - commandStart + 1, text + commandStart);
        out += "}";
        return false;
    }
    const TextString width = argument(1, "0.5in");
    const TextString height = argument(2, "0.5in");
    const TextString depth = argument(3, "0in");
    // The chosen width, height and depth are written twice, as arguments of \FRAME and again
    // inside its \special, and both must agree. For "\WYRIcon{BITMAPSETNote}{1in}" these are 1in,
    // 0.5in and 0in, with 0.3001in and 0.1799in as the original size.
    std::string frame = "\\FRAME{itbpF}{";
    frame += std::string(width.view()) + "}{" + std::string(height.view()) + "}{" + std::string(depth.view()) + "}{}{}{" + set->bitmap +
             "}{\\special{language \"Lumenwrite\";type \"GRAPHIC\";maintain-aspect-ratio TRUE;"
             "display \"PICT\";valid_file \"F\";width " +
             std::string(width.view()) + ";height " + std::string(height.view()) + ";depth " + std::string(depth.view()) +
             ";original-width " + set->width + ";original-height " + set->height +
             ";cropleft \"0\";croptop \"1\";cropright \"1\";cropbottom \"0\";filename '" + set->bitmap + "';file-properties \"XNPEU\";}}";
    out.AppendBytes(static_cast<int>(frame.size()), frame.data());
    return true;
}

bool ConvertIconInText(const char* text, int length, TextString& out)
{
    if (text == nullptr || length <= 0) return false;
    const std::string_view view(text, static_cast<std::size_t>(length));
    const std::size_t at = view.find("\\WYRIcon");
    if (at == std::string_view::npos) return false;
    // Moves past the eight bytes of "\WYRIcon" to where the first argument may begin.
    int position = static_cast<int>(at) + 8;
    // At most four slots are filled, so at least one stays as constructed. Groups reads on until
    // it meets kEnd, so that must be the kind a new extent has.
    ArgumentExtent arguments[5];
    int count = 0;
    int end = position - 1;
    for (; count < 4; ++count) {
        int first = 0;
        int last = 0;
        if (!ScanBraced(text, length, position, first, last)) break;
        arguments[count].kind = ArgumentKind::kBraced;
        // ScanBraced reports the inside, but extents include their braces, so both ends are
        // widened by one. In "\WYRIcon{A}" the inside is 9 to 9 and the extent 8 to 10, which is
        // also the command's last byte.
        arguments[count].start = first - 1;
        arguments[count].end = last + 1;
        end = last + 1;
    }
    // At least the set's name is required; missing sizes are filled in by ConvertIcon.
    if (count == 0) return false;
    return ConvertIcon(text, static_cast<int>(at), end, arguments, out);
}

int HyperrefForm(bool htmlPackage, bool hasVersionNumber, bool hasLabel, bool hasSecondOptional, int bracedCount)
{
    if (htmlPackage) {
        // The html package gives the same arguments other meanings, so its forms are settled first
        // and never fall through to the ones below. "\hyperref[a]{b}" is kHtmlLabelText with the
        // package and kToLabel without it.
        if (!hasLabel && !hasSecondOptional && bracedCount == 4) return LinkForm::kHtmlNoLabel;
        if (hasLabel && !hasSecondOptional && bracedCount == 4) return LinkForm::kHtmlLabel;
        if (hasLabel && bracedCount == 1) return LinkForm::kHtmlLabelText;
        return LinkForm::kUnknown;
    }
    // Any number of braced groups from one up will do here, since only the first is used as the
    // link's text.
    if (hasLabel && !hasSecondOptional && bracedCount >= 1) return LinkForm::kToLabel;
    if (!hasLabel && !hasSecondOptional && bracedCount == 4) { return hasVersionNumber ? LinkForm::kEditorHyperref : LinkForm::kHyperref; }
    return LinkForm::kUnknown;
}

// The argument holds a comment that ends a line inside it ("long/%" and the
// address going on on the next line): "%" before a line end. A percent
// sign inside a line ("a%20b") is part of an address.
static bool HoldsCommentLine(std::string_view argument)
{
    for (std::size_t i = 0; i < argument.size(); ++i) {
        // A backslash hides the next byte, so an escaped "\%" starts no comment.
        if (argument[i] == '\\') {
            ++i;
            continue;
        }
        if (argument[i] != '%') continue;
        // Any later line end in the argument counts, not just one directly after the percent sign.
        // "a%20b" on a single line has none and passes.
        const std::size_t lineEnd = argument.find_first_of("\r\n", i);
        if (lineEnd != std::string_view::npos) return true;
    }
    return false;
}

int ConvertHyperlink(const char* text, int commandStart, int commandEnd, int nameLength, const ArgumentExtent* arguments, ByteBuffer& token,
                     int& position, LinkTextConverter& converter, int linkKind, bool htmlPackage, bool hasVersionNumber)
{
    if (text == nullptr || arguments == nullptr || commandEnd < commandStart) return 0;
    const std::vector<Group> groups = Groups(text, arguments);
    std::vector<Group> optional;
    std::vector<Group> braced;
    for (const Group& group : groups) {
        // Absent groups have opener 0 and enter neither list, so the indexes below count only the
        // arguments present.
        if (group.opener == '[') optional.push_back(group);
        if (group.opener == '{') braced.push_back(group);
    }
    // \hyperref's places: two optional ones (the first the label), four braced.
    bool hasLabel = false;
    bool hasSecondOptional = false;
    if (linkKind == LinkKind::kHyperref) {
        // Tested by place in groups, not in the optional list, because a second optional argument
        // without a first must not be taken for the label.
        hasLabel = !groups.empty() && groups[0].opener == '[';
        hasSecondOptional = groups.size() > 1 && groups[1].opener == '[';
    }
    // A missing braced argument reads as empty text and so is written as "{}".
    auto bracedText = [&](std::size_t index) { return index < braced.size() ? View(text, braced[index]) : std::string_view(); };

    int form = LinkForm::kUnknown;
    switch (linkKind) {
    case LinkKind::kHyperref:
        form = HyperrefForm(htmlPackage, hasVersionNumber, hasLabel, hasSecondOptional, static_cast<int>(braced.size()));
        break;
    case LinkKind::kHref: form = braced.size() >= 2 ? LinkForm::kHref : LinkForm::kUnknown; break;
    case LinkKind::kHyperlink: form = braced.size() >= 2 ? LinkForm::kHyperlink : LinkForm::kUnknown; break;
    case LinkKind::kQhyperref: form = braced.size() >= 4 ? LinkForm::kQhyperref : LinkForm::kUnknown; break;
    default: break;
    }
    // A link to an address whose arguments hold comment lines is kept as
    // written: its address read with the comment joined to the next line
    // would, written back on one line, take the rest of the address and the
    // link's text into the comment.
    if (form == LinkForm::kHref) {
        // One such argument, the address or the link's text, is enough to send the command to the
        // default case, which wraps its source in \QTO.
        for (const Group& group : groups) {
            if (HoldsCommentLine(View(text, group))) form = LinkForm::kUnknown;
        }
    }

    // Both ends are included, hence the added one: a command from 10 to 19 occupies 10 bytes.
    const int consumed = commandEnd - commandStart + 1;
    auto write = [&](std::string_view piece) { Append(token, position, piece); };
    auto converted = [&](std::string_view piece) { return ConvertText(piece, token, position, converter); };
    // An address with "#": the part before it and the anchor after it.
    auto splitAddress = [](const TextString& address, TextString& before, TextString& anchor) {
        const int hash = address.Find('#');
        if (hash < 0) {
            before = address;
            anchor.Empty();
        } else {
            // "\\#" (as an address inside another command's argument must
            // be written) is the same "#": its backslash is no part of the
            // address.
            const int cut = hash > 0 && address[hash - 1] == '\\' ? hash - 1 : hash;
            // In "a.htm\#top" the "#" is at 6 and the backslash at 5, so the cut is 5: the address
            // is "a.htm" and the anchor "top". Only the first "#" splits; later ones stay in the
            // anchor.
            before = address.Left(cut);
            anchor = address.Mid(hash + 1);
        }
    };

    switch (form) {
    case LinkForm::kEditorHyperref: {
        TextString address;
        TextString anchor;
        splitAddress(Plain(bracedText(3)), address, anchor);
        write("\\ZKSHYPERREF{");
        // On failure the pieces written so far stay in the token and position has already moved,
        // so a caller that wants to recover must restore both itself.
        if (!converted(bracedText(0))) return -1;
        write("}{");
        if (!converted(bracedText(1))) return -1;
        write("}{");
        if (!converted(bracedText(2))) return -1;
        write("}{");
        write(address.view());
        write("}{");
        write(anchor.view());
        write("}");
        return consumed;
    }
    // Both forms have the same layout: three arguments copied as plain text and the fourth run
    // through the reader. Braced groups after the fourth are not written, yet they count in the
    // bytes consumed.
    case LinkForm::kHyperref:
    case LinkForm::kQhyperref:
        write("\\HYPERREF{");
        write(Plain(bracedText(0)).view());
        write("}{");
        write(Plain(bracedText(1)).view());
        write("}{");
        write(Plain(bracedText(2)).view());
        write("}{");
        if (!converted(bracedText(3))) return -1;
        write("}");
        return consumed;
    case LinkForm::kToLabel:
        write("\\HREFTOLABEL{");
        // The first optional group is certain to exist here, because HyperrefForm gives this form
        // only when hasLabel was set from it.
        write(Plain(View(text, optional[0])).view());
        write("}{");
        if (!converted(bracedText(0))) return -1;
        write("}");
        return consumed;
    // The address comes first and is split at its "#": "\href{a.htm#top}{...}" begins
    // "\HREF{a.htm}{top}{". The anchor's braces are written even when there is none, so the macro
    // has three arguments in every case.
    case LinkForm::kHref: {
        TextString address;
        TextString anchor;
        splitAddress(Plain(bracedText(0)), address, anchor);
        write("\\HREF{");
        write(address.view());
        write("}{");
        write(anchor.view());
        write("}{");
        if (!converted(bracedText(1))) return -1;
        write("}");
        return consumed;
    }
    case LinkForm::kHyperlink:
        write("\\HYPERLINK{");
        write(Plain(bracedText(0)).view());
        write("}{");
        if (!converted(bracedText(1))) return -1;
        write("}");
        return consumed;
    default: {
        // The html forms (7, 8, 9) and unknown ones keep their source.
        const int name = std::clamp(nameLength, 1, consumed);
        write("\\QTO{");
        // The name goes in without its backslash: "\href", with a name length of 5, gives "href".
        // The clamp above keeps the length between 1 and the command's size, so this view cannot
        // have a negative length or run past the command.
        write(std::string_view(text + commandStart + 1, static_cast<std::size_t>(name - 1)));
        write("}{");
        write(std::string_view(text + commandStart, static_cast<std::size_t>(consumed)));
        write("}");
        return consumed;
    }
    }
}

TextString ProgramCallTarget(const TextString& description, const TextString& category, const TextString& file)
{
    TextString target;
    TextString trimmedFile = file;
    trimmedFile.Trim();
    // A file that is named wins over the description, and the category then only picks the folder
    // put before it. An unrecognised category leaves the file as given.
    if (!trimmedFile.IsEmpty()) {
        if (ContainsNoCase(category.view(), "Video")) {
            target = "../Video/";
        } else if (ContainsNoCase(category.view(), "Sound")) {
            target = "../Sound/";
        } else if (ContainsNoCase(category.view(), "TeX Documentation")) {
            target = "../WYRTeX/doc/";
        }
        target += trimmedFile;
    } else {
        // Without a file the program is looked up from the description: "Play Freecell" gives
        // freecell.exe. When nothing matches, the target stays empty.
        for (const ProgramEntry& entry : kPrograms) {
            if (ContainsNoCase(description.view(), entry.description)) {
                target = entry.program;
                break;
            }
        }
    }
    target.Trim();
    // Done last, so it covers the file's own separators too: category "Sound" with file "a\b.wav"
    // gives "../Sound/a/b.wav".
    target.Replace("\\", "/");
    return target;
}

int ConvertProgramCall(const char* text, int commandStart, int commandEnd, const ArgumentExtent* arguments, ByteBuffer& token,
                       int& position, LinkTextConverter& converter)
{
    if (text == nullptr || arguments == nullptr || commandEnd < commandStart) return 0;
    std::vector<Group> braced;
    for (const Group& group : Groups(text, arguments)) {
        // Only braced arguments count towards the four places; a bracketed one is passed over.
        if (group.opener == '{') braced.push_back(group);
    }
    auto argument = [&](std::size_t index) { return index < braced.size() ? View(text, braced[index]) : std::string_view(); };
    const std::string_view description = argument(0);
    const std::string_view linkText = argument(1);
    // The description is passed as written because it is only searched, while category and file
    // have their line ends and outer blanks removed, as the file becomes part of the target.
    const TextString target = ProgramCallTarget(TextString(description.data(), static_cast<int>(description.size())), Plain(argument(2)),
                                                Plain(argument(3)));
    Append(token, position, "\\HREF{");
    Append(token, position, target.view());
    // The empty second argument is the place where ConvertHyperlink writes the anchor; a program
    // launch has none.
    Append(token, position, "}{}{");
    if (!ConvertText(linkText, token, position, converter)) return -1;
    Append(token, position, "}");
    return commandEnd - commandStart + 1;
}
