// The head of a written document: comment lines, the reserved block that
// takes the class and package lines at close, the package lines, the
// "%WYRDATA{" data lines, the preamble text and "\begin{document}"; the
// REVTeX and AMS variants; and the write-back of the class line at close.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "DocumentKeys.h"
#include "FilterFile.h"
#include "FilterInfo.h"
#include "FrontMatter.h"
#include "InputEncoding.h"
#include "KeywordTables.h"
#include "TextString.h"
#include "WriterInternal.h"

namespace nativewriter {

using namespace PieceFlag;

namespace {

// Stands in when slot 3 holds no class line; WriteHead then works out the class family from it as
// from a given line.
constexpr const char* kDefaultClassLine = "\\documentstyle[12pt]{article}";

// When a slot has text, its value is the byte length. A null text or a length of zero or less
// gives an empty string, and NULs at the end are dropped: "abc" plus one NUL with value 4 gives
// "abc". NULs inside the text stay.
std::string SlotText(const FilterInfo* info, int slot)
{
    const char* text = info->Text(slot);
    const int value = info->Value(slot);
    if (text == nullptr || value <= 0) return {};
    std::string s(text, static_cast<std::size_t>(value));
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

// Tests pointer and length without looking at the bytes, so a slot holding just NULs passes here
// while SlotText returns an empty string for it.
bool HasText(const FilterInfo* info, int slot) { return info->Text(slot) != nullptr && info->Value(slot) > 0; }

// Drops blanks and control characters from the end. The cast matters: with a signed char, bytes of
// 128 and above would compare as negative and be cut off as if they were blanks.
std::string TrimRight(std::string s)
{
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
    return s;
}

// Removes each CR and LF wherever it stands and puts nothing in its place, so "a", CR LF, "b"
// becomes "ab". It is used for values that must fit on one data line.
std::string WithoutLineBreaks(std::string s)
{
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }), s.end());
    return s;
}

// The leading percent sign makes TeX skip the line. That holds up to the first line break, so
// callers with values that may run over several lines take the breaks out first.
bool DataLine(const std::string& content) { return WriteOutputLine("%WYRDATA{" + content + "}", 1); }

// Puts a key and its value into a data line: key ViewPercent with content 150 gives %WYRDATA{<META
// NAME="ViewPercent" CONTENT="150">}.
bool MetaLine(const char* key, const std::string& content)
{
    return DataLine(std::string("<META NAME=\"") + key + "\" CONTENT=\"" + content + "\">");
}

// An absent slot counts as success, so false means that writing failed. The key brings its own
// equals sign, as in "Counters=".
bool WriteDataSlotLine(const FilterInfo* info, int slot, const char* key)
{
    if (!HasText(info, slot)) return true;
    return DataLine(std::string(key) + TrimRight(SlotText(info, slot)));
}

// Both lines are optional. The second is tried only while ok still holds, so a failed first write
// is what gets reported. Child documents and full heads both use this.
bool WriteVersionLines(const FilterInfo* info)
{
    bool ok = true;
    if (HasText(info, 79)) ok = DataLine("Version=" + TrimRight(SlotText(info, 79)));
    if (ok && HasText(info, 80)) ok = DataLine("Codepage=" + TrimRight(SlotText(info, 80)));
    return ok;
}

// Takes the mode into w.saveMode even when write is false, which is how a child document gets its
// mode without a line for it. The slot counts as a number when its text is null, and -1 means not
// set: the mode already in w.saveMode is then kept and written.
bool WriteSaveModeLine(const FilterInfo* info, bool write)
{
    WriterState& w = W();
    if (info->Text(FilterInfo::kSaveForMode) == nullptr && info->Value(FilterInfo::kSaveForMode) != -1)
        w.saveMode = info->Value(FilterInfo::kSaveForMode);
    if (!write) return true;
    return MetaLine("SaveForMode", std::to_string(w.saveMode));
}

bool WriteBibliographySchemeLine(const FilterInfo* info)
{
    const int scheme = info->Value(FilterInfo::kBibliographyScheme);
    // Values other than 2 and 3, zero included, come out as Manual, so the line is written for
    // every full head.
    const char* name = scheme == 2 ? "BibTeX" : (scheme == 3 ? "BibTeX1" : "Manual");
    return DataLine(std::string("BibliographyScheme=") + name);
}

// The lines of a text: runs of characters of code 32 and above.
std::vector<std::string> DefinitionLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t p = 0;
    while (p < text.size()) {
        while (p < text.size() && static_cast<unsigned char>(text[p]) < 32) ++p;
        std::size_t e = p;
        while (e < text.size() && static_cast<unsigned char>(text[e]) >= 32) ++e;
        // Runs of control characters leave no empty entries. A tab is below 32 as well, so it ends
        // a line just as CR or LF does.
        if (e > p) lines.emplace_back(text.substr(p, e - p));
        p = e;
    }
    return lines;
}

// Kind and name of a definition line.
int ParseDefinitionLine(const std::string& line, std::string& name)
{
    // Cleared first so that a result of 0 goes together with an empty name, whichever return is
    // taken.
    name.clear();
    std::size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] != '\\') return 0;
    if (line.compare(p, 7, "\\REDEF{") == 0) {
        // "\\REDEF{" is seven characters long, so its brace is at p + 6 and the search for the
        // group starts right on it.
        Arg a = NextBraced(line.c_str(), static_cast<int>(p + 6), static_cast<int>(line.size()));
        if (a.Present()) name = std::string(a.Inner(line.c_str()));
        return name.empty() ? 0 : 5;
    }
    // The command is the whole run of letters after the backslash, so a longer command that merely
    // begins with "\\newtheorem" does not match below.
    std::size_t e = p + 1;
    while (e < line.size() && std::isalpha(static_cast<unsigned char>(line[e]))) ++e;
    const std::string command = line.substr(p, e - p);
    // The kind is also the second half of the key in w.definitions, so one name can stand there
    // once for each kind. "\\newtheorem{thm}{Theorem}" gives kind 1 and the name "thm"; kind 5 is
    // the \REDEF case above.
    int kind = 0;
    if (command == "\\newtheorem") kind = 1;
    else if (command == "\\newfield") kind = 2;
    else if (command == "\\QTagDef") kind = 3;
    else if (command == "\\newlist") kind = 4;
    if (kind == 0) return 0;
    int q = static_cast<int>(e);
    // Steps over the star of a starred form, so that "\\newtheorem*{note}{Note}" yields the name
    // "note".
    if (q < static_cast<int>(line.size()) && line[static_cast<std::size_t>(q)] == '*') ++q;
    Arg a = NextBraced(line.c_str(), q, static_cast<int>(line.size()));
    if (!a.Present()) return 0;
    name = std::string(a.Inner(line.c_str()));
    return name.empty() ? 0 : kind;
}

// Fills w.definitions from slot 27 once per document. The child branch, the AMS branch and
// WritePreambleData all call it; the flag makes later calls return at once, so none of them needs
// to know whether another came first.
void BuildDefinitions(const FilterInfo* info)
{
    WriterState& w = W();
    if (w.haveDefinitions || !HasText(info, 27)) return;
    w.haveDefinitions = true;
    for (const std::string& line : DefinitionLines(SlotText(info, 27))) {
        // The first line with this mark ends the list: that line and what follows it in the slot
        // are not taken in.
        if (line.find("<oLd>") != std::string::npos) break;
        std::string name;
        const int kind = ParseDefinitionLine(line, name);
        if (kind == 0) continue;
        Definition def;
        def.kind = kind;
        def.line = line;
        if (kind == 5) {
            // The first group is the name, the second the value: "\\REDEF{a}{b}" stores "b" under
            // the name "a" and kind 5. Without a second group the entry is kept with its value
            // left at the default.
            Arg a = NextBraced(line.c_str(), static_cast<int>(line.find("\\REDEF{") + 6), static_cast<int>(line.size()));
            Arg b = a.Present() ? NextBraced(line.c_str(), a.end + 1, static_cast<int>(line.size())) : Arg{};
            if (b.Present()) def.value = std::string(b.Inner(line.c_str()));
        }
        // A later line with the same name and kind replaces the earlier one.
        w.definitions[{name, kind}] = def;
        if (kind == 1) w.theorems.insert(name);
    }
}

// The theorems the reader knows: the head's \\newtheorem lines and the
// editor's default ones where the class or packages name its options.
void CollectTheorems(const FilterInfo* info)
{
    // Slot 5 is read line by line with the same parser as slot 27, but kind 1 alone is of interest
    // here. The names join those that BuildDefinitions put into w.theorems.
    WriterState& w = W();
    for (const std::string& line : DefinitionLines(SlotText(info, 5))) {
        std::string name;
        if (ParseDefinitionLine(line, name) == 1) w.theorems.insert(name);
    }
    const std::string options = SlotText(info, 3) + SlotText(info, 4);
    // A plain substring search over the class line and the package lines together, so the words
    // count wherever they stand in those two texts.
    if (options.find("thms") != std::string::npos || options.find("thmdefs") != std::string::npos) {
        for (const char* line : kDefaultTheoremLines) w.theorems.insert(std::string(DefaultTheoremName(line)));
    }
}

// Writes the preamble of a class that is neither AMS nor "{revtex}". Lines of slot 5 that define
// something already in w.definitions go out behind a percent sign, so BuildDefinitions has to run
// before the loop. The extra preamble block and the line for the macro file follow; slot 18 and
// "\\begin{document}" are left to WriteHead.
bool WritePreambleData(const FilterInfo* info)
{
    WriterState& w = W();
    BuildDefinitions(info);
    CollectTheorems(info);
    bool inputPresent = false;
    if (HasText(info, 5)) {
        std::string slot5 = SlotText(info, 5);
        while (!slot5.empty() && (slot5.back() == '\n' || slot5.back() == '\r')) slot5.pop_back();
        // Line by line, keeping empty lines as they were.
        std::size_t p = 0;
        // The test is <= so that a final empty piece is still written; the loop ends through the
        // break once no LF is left. For "a", LF, LF, "b" the pieces start at 0, 2 and 3, and the
        // middle one goes out as an empty line.
        while (p <= slot5.size()) {
            std::size_t lf = slot5.find('\n', p);
            std::string line = slot5.substr(p, lf == std::string::npos ? std::string::npos : lf - p);
            // The text is split at LF alone, so the CR of a CR LF pair would otherwise stay at the
            // end of the line.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::string name;
            const int kind = ParseDefinitionLine(line, name);
            if (IsPreambleMacroInput(line.c_str(), static_cast<int>(line.size()))) inputPresent = true;
            // Name and kind must both agree: a theorem and a field of the same name do not hide
            // each other.
            const bool known = kind != 0 && w.definitions.count({name, kind});
            if (!WriteOutputLine((known ? "%" : "") + line, 1)) return false;
            if (lf == std::string::npos) break;
            p = lf + 1;
        }
    }
    const FilterFileState& file = CurrentFilterFile();
    // Needs bit 2 of the save mode, a file state that has an extra preamble, and some text in it.
    // Otherwise no marker lines are written either.
    if ((w.saveMode & 2) && file.HasExtraPreamble() && !file.ExtraPreamble().IsEmpty()) {
        // In TeX \ifx holds for two undefined control words, so the text up to \fi is skipped when
        // neither word is defined. The two percent lines mark where the block begins and ends.
        if (!WriteOutputLine("%BeginZKSPreambleData", 1) || !WriteOutputLine("\\ifx\\zksdvipdf\\zksundefined\\else", 1) ||
            !WriteTextBlock(file.ExtraPreamble().view(), false, false, false) || !WriteOutputLine("\\fi", 1) ||
            !WriteOutputLine("%EndZKSPreambleData", 1)) {
            return false;
        }
    }
    // The macro file's line, and one empty line after the preamble text
    // whether the line stood in it or not.
    if (!WriteOutputLine(inputPresent ? "" : "\\input{wyrlatex}", inputPresent ? 1 : 2)) return false;
    return true;
}

void DeclaredPackages(const std::string& text)
{
    WriterState& w = W();
    // FinishHead tests these bits as plain numbers, and WriteHead repeats three of them for REVTeX
    // 4 options; a changed bit has to be changed in all three places.
    static const std::pair<const char*, int> kPackages[] = {{"graphicx", 1}, {"makeidx", 4},   {"amsmath", 8},    {"amssymb", 16},
                                                            {"amstex", 32},  {"amsfonts", 64}, {"hyperref", 128}, {"eurosym", 256}};
    for (const auto& [name, bit] : kPackages) {
        if (text.find(name) != std::string::npos) w.declared |= bit;
    }
    // Sets amsBased but leaves amsClass alone: a standard class that loads amsmath is AMS based
    // without getting the head of an AMS class.
    if (text.find("amsmath") != std::string::npos) w.amsBased = true;
}

// The \def lines the reader took out of the body: they follow
// "\begin{document}" in every class family (otherwise saving drops them).
bool WriteBodyDefinitions(const FilterInfo* info) { return !HasText(info, 6) || WriteTextBlock(SlotText(info, 6), false, false, true); }

// Writes slot 5 in one block, with the line for the macro file taken out and none put in, then
// opens the document body and adds the definitions of slot 6.
bool WriteRevtexHead(const FilterInfo* info)
{
    std::string slot5 = SlotText(info, 5);
    if (slot5.size() > 14) {
        const std::size_t at = slot5.substr(0, slot5.size() - 1).find("\\input wyrlatex");
        if (at != std::string::npos) {
            // "\\input wyrlatex" is 15 characters long. Blanks and line breaks after it are
            // removed too, so that no gap stays where the line stood.
            std::size_t e = at + 15;
            while (e < slot5.size() && static_cast<unsigned char>(slot5[e]) >= 1 && static_cast<unsigned char>(slot5[e]) <= 32) { ++e; }
            slot5.erase(at, e - at);
        }
    }
    if (!slot5.empty() && !WriteTextBlock(slot5, false, false, true)) return false;
    if (!WriteOutputLine("\\begin{document}", 1)) return false;
    return WriteBodyDefinitions(info);
}

// Unlike WritePreambleData this writes slot 5 in one block and puts no percent sign before known
// definitions. It also writes slot 18 and "\\begin{document}" itself, which is why WriteHead
// returns right after it.
bool WriteAmsHead(const FilterInfo* info)
{
    WriterState& w = W();
    const std::string slot5 = SlotText(info, 5);
    bool inputPresent = false;
    if (!slot5.empty()) {
        // The shortest form, "\\input wyrlatex", has 15 characters, so a shorter text cannot hold
        // the line.
        inputPresent = slot5.size() >= 15 && IsPreambleMacroInput(slot5.c_str(), static_cast<int>(slot5.size()));
        // The macro file's line follows the text directly: read back, it
        // is part of the text, which is then written as it stands.
        if (!WriteTextBlock(slot5, false, false, inputPresent)) return false;
    }
    if (!inputPresent && !WriteOutputLine("\\input{wyrlatex}", 2)) return false;
    if (HasText(info, 18) && !WriteTextBlock(SlotText(info, 18), false, false, true)) return false;
    if (!WriteOutputLine("\\begin{document}", 1)) return false;
    if (!WriteBodyDefinitions(info)) return false;
    const std::string translator = SlotText(info, 13);
    // A text over 240 bytes gets no \translator command. It is still in the file, because
    // WriteHead has already put slot 13 on the "Translator=" data line.
    if (!translator.empty() && translator.size() <= 240) {
        // The piece list and the flush kind are shared writer state, so both are reset before the
        // command is built up. The three parts gather in w.pieces and are written together by
        // FlushPieces.
        w.pieces.clear();
        w.prevFlushKind = 1;
        AddBody("\\translator{", kNewLine);
        ConvertText(translator, kBreakable | kPercentAfter);
        AddBody("}", kLineBreakAfter);
        if (!FlushPieces(w.pieces, false, 0, 1)) return false;
    }
    return true;
}

// Gathers the names in w.verbatimNames, each followed by a bar, and hands them to
// VerbatimEnvironmentList. WriteHead calls it on the child path as well as for a full head, in
// both cases before any body text is written.
void CollectVerbatimNames(const FilterInfo* info)
{
    WriterState& w = W();
    // The document's own definitions of the head make some too.
    for (int slot : {5, 27}) {
        if (info->Value(slot) != 0 && HasText(info, slot)) w.verbatimNames += VerbatimDefinitionNames(SlotText(info, slot));
    }
    VerbatimEnvironmentList() = TextString(w.verbatimNames.c_str());
    if (info->Value(27) == 0 || !HasText(info, 27)) return;
    const std::string defs = SlotText(info, 27);
    std::size_t p = 0;
    while ((p = defs.find("\\newverbatim{", p)) != std::string::npos) {
        // "\\newverbatim" has 12 characters, so this is the index of the brace;
        // "\\newverbatim{code}" adds "code|" to the names.
        const std::size_t open = p + 12;
        const std::size_t close = defs.find('}', open);
        // An unclosed group ends the search; names found before it are kept.
        if (close == std::string::npos) break;
        const std::string name = defs.substr(open + 1, close - open - 1);
        if (!name.empty()) w.verbatimNames += name + "|";
        p = close;
    }
    // The list was filled before the loop ran, so it is set again to take in the names the loop
    // has added.
    VerbatimEnvironmentList() = TextString(w.verbatimNames.c_str());
}

// A comment-mode mathematics block of the head (ComputeDefs and the like):
// entries kept as comment lines.
bool WriteCommentEntries(const FilterInfo* info, int slot, const char* key, bool convert)
{
    if (!HasText(info, slot)) return true;
    WriterState& w = W();
    // Opens the data block and leaves its brace open; the "%}" line at the end closes it. The
    // entries between them are comment lines too.
    if (!WriteOutputLine(std::string("%WYRDATA{") + key, 1)) return false;
    const char* text = info->Text(slot);
    const int value = info->Value(slot);
    int p = 0;
    while (p < value) {
        // Entries are separated by NULs. The bound keeps the last entry inside the slot when no
        // NUL follows it: with value 7 and the bytes "a=1", NUL, "b=2", the entries start at 0 and
        // 4, and p then becomes 8, which ends the loop.
        const int length = static_cast<int>(strnlen(text + p, static_cast<std::size_t>(value - p)));
        std::string entry(text + p, static_cast<std::size_t>(length));
        p += length + 1;
        // Two NULs in a row, or a NUL at the end, give an empty entry, which is passed over.
        if (entry.empty()) continue;
        // The page texts in slots 37 to 40 come this way: they are written as they stand behind a
        // percent sign, with no conversion.
        if (!convert) {
            if (!WriteOutputLine("%" + entry, 1)) return false;
            continue;
        }
        // The mathematics part through the inline writer, in comment mode.
        std::size_t split = entry.size();
        // The mathematics part ends with the second dollar sign: "$x=1$ tail" splits into "$x=1$"
        // and " tail". With no dollar sign, or just one, the whole entry is treated as mathematics
        // and rest stays empty.
        const std::size_t d1 = entry.find('$');
        if (d1 != std::string::npos) {
            const std::size_t d2 = entry.find('$', d1 + 1);
            split = d2 == std::string::npos ? entry.size() : d2 + 1;
        }
        const std::string math = entry.substr(0, split);
        const std::string rest = entry.substr(split);
        w.pieces.clear();
        w.prevFlushKind = 1;
        // Reset before and after each entry, so that an entry that leaves mathematics open does
        // not change how the next entry, or the text after this block, is converted.
        w.mathState = 0;
        ConvertText(math, rest.empty() ? (kNewLine | kBreakable) : (kNewLine | kNeverMove));
        w.mathState = 0;
        if (!FlushPieces(w.pieces, !rest.empty(), 1, 1)) return false;
        if (!rest.empty() && !WriteOutputLine(rest, 1)) return false;
    }
    return WriteOutputLine("%}", 2);
}

}  // namespace

// Walks the groups after the command name and returns the braced one at the given index, counted
// from 0. For "\\newtheorem{thm}[section]{Theorem}" index 0 gives "thm", 1 gives "Theorem" and -1
// gives "section". The walk ends at the first character that is neither a blank nor the start of a
// group.
std::string DefinitionArgument(const std::string& line, int index)
{
    // index -1: the optional argument after the name.
    std::size_t p = line.find('\\');
    if (p == std::string::npos) return {};
    ++p;
    while (p < line.size() && std::isalpha(static_cast<unsigned char>(line[p]))) ++p;
    int pos = static_cast<int>(p);
    const int end = static_cast<int>(line.size());
    int braced = 0;
    std::string optional;
    for (;;) {
        while (pos < end && line[static_cast<std::size_t>(pos)] == ' ') ++pos;
        if (pos >= end) break;
        const char c = line[static_cast<std::size_t>(pos)];
        if (c != '{' && c != '[') break;
        const int close = MatchGroup(line.c_str(), pos, end);
        // A group without its closing sign ends the walk; an optional argument found before it can
        // still be returned.
        if (close < 0) break;
        const std::string inner = line.substr(static_cast<std::size_t>(pos + 1), static_cast<std::size_t>(close - pos - 1));
        if (c == '[') {
            // Counts a bracket group only between the first and second braced ones. Bracket groups
            // elsewhere are stepped over and do not shift the index.
            if (braced == 1 && optional.empty()) optional = inner;
        } else {
            if (braced == index) return inner;
            ++braced;
        }
        pos = close + 1;
    }
    // A group that is not there gives an empty string, the same result as an empty group.
    return index == -1 ? optional : std::string();
}

// Looks a tag up by name, or by number when the name is empty; with a name given the number plays
// no part. The text of slot 18 is searched first and wins over the definitions of slot 27. It
// relies on w.slot18 and w.definitions having been filled while the head was written.
std::string FindTagDefinition(const std::string& name, int number)
{
    const WriterState& w = W();
    auto matches = [&](const std::string& line) {
        if (!name.empty() && DefinitionArgument(line, 0) == name) return true;
        // atoi gives 0 for an empty string, so without the check for an empty argument a tag line
        // lacking a number would match number 0.
        return number >= 0 && name.empty() && std::atoi(DefinitionArgument(line, 1).c_str()) == number &&
               !DefinitionArgument(line, 1).empty();
    };
    for (const std::string& line : DefinitionLines(w.slot18)) {
        if (line.find("\\QTagDef") != std::string::npos && matches(line)) return line;
    }
    for (const auto& [key, def] : w.definitions) {
        // Kind 3 is the \QTagDef kind set by ParseDefinitionLine.
        if (def.kind == 3 && matches(def.line)) return def.line;
    }
    return {};
}

// ------------------------------------------------------------ close

namespace {

// Removes each option equal to the name and joins the others again: taking "amssymb" out of
// "\\documentclass[12pt,amssymb]{article}" leaves "[12pt]". If it was the sole option, the
// brackets go as well. A line without an option list stays as it is.
void TakeOutOption(std::string& classLine, const char* name)
{
    const std::size_t open = classLine.find('[');
    const std::size_t close = open == std::string::npos ? std::string::npos : classLine.find(']', open);
    if (close == std::string::npos) return;
    std::string options = classLine.substr(open + 1, close - open - 1);
    std::vector<std::string> items;
    std::size_t p = 0;
    bool removed = false;
    while (p <= options.size()) {
        const std::size_t comma = options.find(',', p);
        std::string item = options.substr(p, comma == std::string::npos ? std::string::npos : comma - p);
        // Whole items are compared, so an option that merely contains the name stays.
        if (item == name) removed = true;
        else items.push_back(item);
        if (comma == std::string::npos) break;
        p = comma + 1;
    }
    // Returning here leaves the line exactly as the document had it when there is nothing to take
    // out.
    if (!removed) return;
    if (items.empty()) {
        classLine.erase(open, close - open + 1);
        return;
    }
    std::string joined;
    for (std::size_t i = 0; i < items.size(); ++i) joined += (i ? "," : "") + items[i];
    classLine.replace(open + 1, close - open - 1, joined);
}

// Whether the class of a class line is one of the standard classes, whose
// title is the kernel's until the document gives one.
bool KernelTitleOfClassLine(const std::string& classLine)
{
    // The search for the class name starts at the closing bracket, so braces inside the options
    // are not taken for it.
    std::size_t open = classLine.find('{', classLine.find(']') == std::string::npos ? 0 : classLine.find(']'));
    const std::size_t close = open == std::string::npos ? std::string::npos : classLine.find('}', open);
    // A line with no readable class name counts as a standard class, so it does not set headTitle
    // in WriteHead.
    if (close == std::string::npos) return true;
    return KernelTitleClass(std::string_view(classLine).substr(open + 1, close - open - 1));
}

// The options of a class line, blanks and comment lines left out.
std::vector<std::string> ClassOptions(const std::string& classLine)
{
    std::vector<std::string> options;
    const std::size_t open = classLine.find('[');
    const std::size_t close = open == std::string::npos ? std::string::npos : classLine.find(']', open);
    if (close == std::string::npos) return options;
    std::string item;
    // Stores the item without the blanks around it, and drops it when nothing but blanks is left,
    // so "[a4paper, ,12pt]" gives two options.
    auto take = [&] {
        const std::size_t a = item.find_first_not_of(" \t\r\n");
        if (a != std::string::npos) options.push_back(item.substr(a, item.find_last_not_of(" \t\r\n") + 1 - a));
        item.clear();
    };
    for (std::size_t i = open + 1; i < close; ++i) {
        // Skips from a percent sign to the end of its line, so a comma inside a comment does not
        // split an option.
        if (classLine[i] == '%') {
            while (i < close && classLine[i] != '\n') ++i;
        } else if (classLine[i] == ',') {
            take();
        } else {
            item += classLine[i];
        }
    }
    // No comma follows the last option, so it has to be taken here.
    take();
    return options;
}

// Puts an option at the front of the list for documents that are not LaTeX 2e.
// "\\documentstyle[12pt]{article}" with "amstex" becomes "\\documentstyle[amstex,12pt]{article}".
// A name already found anywhere in the line leaves it unchanged.
void InsertClassOption(std::string& classLine, const char* name)
{
    if (classLine.find(name) != std::string::npos) return;
    // "\\documentstyle" is 14 characters long, so the option list starts here if there is one. The
    // minimum keeps the insert position inside a shorter line.
    const std::size_t at = std::min<std::size_t>(14, classLine.size());
    if (at < classLine.size() && classLine[at] == '[') {
        // Empty brackets take the name without a comma, which would otherwise leave an empty
        // option behind.
        if (at + 1 < classLine.size() && classLine[at + 1] == ']') classLine.insert(at + 1, name);
        else classLine.insert(at + 1, std::string(name) + ",");
    } else {
        classLine.insert(at, std::string("[") + name + "]");
    }
}

// Adds one package line, with two exceptions: makeidx is left out for an AMS class, and graphicx
// in save mode bit 2 is replaced by the text GraphicxSwitch returns.
void AddPackageLine(std::string& buffer, const char* name)
{
    WriterState& w = W();
    if (std::strcmp(name, "makeidx") == 0 && w.amsClass) return;
    if (std::strcmp(name, "graphicx") == 0 && (w.saveMode & 2)) {
        buffer += GraphicxSwitch("", "");
        return;
    }
    buffer += std::string("\\usepackage{") + name + "}\r\n";
}

}  // namespace

// Runs once the body is written, because the counters for symbols, mathematics, graphics and the
// euro sign are complete only then. It sets the matrix column count, then builds the class line
// with the packages that are used but not yet declared, and leaves the result in w.headInsert.
// Clearing haveSavedClass makes a second call do nothing.
bool FinishHead(bool latex2e)
{
    WriterState& w = W();
    // The child path of WriteHead returns before it saves a class line, so a child document has
    // nothing to finish here.
    if (!w.haveSavedClass) return true;
    std::string prepared;
    // Ten columns is the number WriteHead puts down, so only 11 to 99 needs a change. The upper
    // bound keeps the number at two digits.
    if (w.maxMatrixCols > 10 && w.maxMatrixCols < 100) {
        prepared = "\\setcounter{MaxMatrixCols}{" + std::to_string(w.maxMatrixCols) + "}\r\n";
        if (w.maxMatrixOffset > 0) {
            // Overwrites the line WriteHead wrote at this offset. With 12 columns "{12}" replaces
            // "{10}" at the same length, so the bytes after it do not move; the CR LF is cut off
            // since the line already has its ending. Emptying prepared keeps the setting from
            // being added a second time.
            if (!w.out.WriteAt(w.maxMatrixOffset, prepared.substr(0, prepared.size() - 2))) return false;
            prepared.clear();
        }
    }
    std::string classLine = w.savedClass;
    std::string packages;
    // With package management suppressed, the class line and the document's own package lines go
    // out without any option or package being added or removed.
    if (!w.suppressPackages) {
        const char* symbol = nullptr;
        // amssymb is chosen over amsfonts when the body needs both, since it loads the other.
        if (w.amsSymbols > 0) symbol = "amssymb";
        else if (w.bbbFrak > 0) symbol = "amsfonts";
        const char* mathPackage = w.amsMath > 0 ? (latex2e ? "amsmath" : "amstex") : nullptr;
        const char* mathName = latex2e ? "amsmath" : "amstex";
        // A REVTeX 4 class loads the AMS packages its options name, in its
        // own order: the options stay, and the packages are not added again
        // (loaded once more after the class, they change what its symbols
        // print).
        const bool classLoads = latex2e && w.revtex4;
        if (!classLoads) {
            // Under LaTeX 2e all three names leave the class options, as packages come on lines of
            // their own there. In the older form an option goes when the chosen symbol package
            // makes it needless: with amssymb chosen, amsfonts is taken out and an amssymb option
            // stays.
            if (latex2e || !symbol || std::strcmp(symbol, "amsfonts") == 0) TakeOutOption(classLine, "amssymb");
            if (latex2e || !symbol || std::strcmp(symbol, "amssymb") == 0) TakeOutOption(classLine, "amsfonts");
            if (latex2e || mathPackage || !symbol) TakeOutOption(classLine, mathName);
        }
        // amssymb loads amsfonts.
        if (w.declared & 16) w.declared |= 64;
        const bool child = (w.resultFlags & WriterResult::kChildIncluded) != 0;
        // With a child document included, these packages are added whether this document's own
        // body uses them or not, unless they are declared. graphicx is added here just for save
        // mode bit 2.
        if (child && latex2e) {
            packages += "\r\n";
            if (!(w.declared & 4) && !w.amsClass) AddPackageLine(packages, "makeidx");
            if (!(w.declared & 16)) AddPackageLine(packages, "amssymb");
            if (!(w.declared & 8)) {
                AddPackageLine(packages, "amsmath");
                // MaxMatrixCols is a counter of amsmath, so its setting has to come after that
                // package line. prepared is empty when the count is out of range or was written in
                // place.
                packages += prepared;
            }
            if (!(w.declared & 256)) AddPackageLine(packages, "eurosym");
            if ((w.saveMode & 2) && !(w.declared & 1)) AddPackageLine(packages, "graphicx");
        } else {
            if (child) {
                // In the older form an included child counts as needing both packages, whatever
                // this body uses.
                symbol = "amssymb";
                mathPackage = "amstex";
            }
            if (latex2e) {
                std::string lines;
                // Tests the bit that belongs to the chosen package: 16 for amssymb, 64 for
                // amsfonts. Because of the step above, a declared amssymb satisfies both.
                if (symbol && !(w.declared & (std::strcmp(symbol, "amssymb") == 0 ? 16 : 64))) AddPackageLine(lines, symbol);
                bool matrixLine = false;
                if (mathPackage && !(w.declared & 8)) {
                    AddPackageLine(lines, mathPackage);
                    // The setting is added along with amsmath when the head has no such line of
                    // its own; an offset other than 0 means that it has one.
                    matrixLine = w.maxMatrixOffset == 0;
                }
                if (!lines.empty()) packages += "\r\n" + lines;
                // Packages the body needs.
                std::string needed;
                if ((w.graphics > 0 || child) && !(w.declared & 1)) AddPackageLine(needed, "graphicx");
                if (!w.amsClass && (w.resultFlags & WriterResult::kIndex) && !(w.declared & 4)) AddPackageLine(needed, "makeidx");
                if ((w.euro > 0 || child) && !(w.declared & 256)) AddPackageLine(needed, "eurosym");
                if (!needed.empty()) packages += "\r\n" + needed;
                // The matrix column line follows the package lines, as the
                // head writes it for a document that loads amsmath itself.
                if (matrixLine) { packages += prepared.empty() ? std::string("\\setcounter{MaxMatrixCols}{10}\r\n") : prepared; }
            } else {
                // Each insertion goes to the front, so the symbol package ends up before the
                // mathematics package: "[amssymb,amstex,12pt]".
                if (mathPackage) InsertClassOption(classLine, mathPackage);
                if (symbol) InsertClassOption(classLine, symbol);
            }
        }
    }
    // The class line and the package lines over the reserved run; lines
    // that would not fit stay out, so that nothing after the block is hit.
    std::string block = classLine + "\r\n";
    if (!w.packageText.empty()) {
        // Lines end in CR LF whatever they ended in.
        std::size_t p = 0;
        while (p < w.packageText.size()) {
            std::size_t lf = w.packageText.find('\n', p);
            std::string line = w.packageText.substr(p, lf == std::string::npos ? std::string::npos : lf - p);
            // Splitting at LF leaves the CR of a CR LF pair on the line; without this it would be
            // doubled when the new ending is put on. Empty lines inside the document's package
            // text are kept, unlike those between the added groups.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            block += line + "\r\n";
            p = lf == std::string::npos ? w.packageText.size() : lf + 1;
        }
    }
    std::size_t p = 0;
    while (p < packages.size()) {
        std::size_t lf = packages.find('\n', p);
        const std::string line = packages.substr(p, lf == std::string::npos ? std::string::npos : lf + 1 - p);
        p = lf == std::string::npos ? packages.size() : lf + 1;
        if (line == "\r\n") continue;  // the groups follow one another
        block += line;
    }
    // Nothing of the block is written to the file here. It belongs at w.reservedOffset, the
    // position WriteHead noted before it wrote its data lines.
    w.headInsert = block;
    w.haveSavedClass = false;
    return true;
}

}  // namespace nativewriter

// ------------------------------------------------------------ the head

namespace {
int WriteHead(const FilterInfo* info);
}

// Entry point for the head. Returns 1 on success and 0 on failure, and headWritten is set on
// success alone, so a head that broke off partway does not count as written.
int WriteNativePreamble(const FilterInfo* info)
{
    const int result = WriteHead(info);
    if (result) nativewriter::W().headWritten = true;
    return result;
}

namespace {
// The options of the document's inputenc lines (class line, package lines
// and the packages loaded among its own definitions), comment lines left
// out; found is false when no line loads inputenc.
std::string InputEncodingOptions(const std::string& text, bool& found)
{
    // Collects whole lines, not just the option text, since the caller merely searches the result
    // for a word. found is set here but not reset, so the caller can pass the same flag for
    // several texts.
    std::string options;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        const std::size_t comment = line.find('%');
        // The line is cut at its first percent sign, so an inputenc line that is commented out is
        // not seen.
        if (comment != std::string_view::npos) line = line.substr(0, comment);
        if (line.find("inputenc") != std::string_view::npos) {
            found = true;
            options += line;
        }
        // CR and LF each end a line, so a CR LF pair gives an empty line in between, which matches
        // nothing.
        start = end + 1;
    }
    return options;
}

// Decides in a fixed order: a code page in slot 80 comes first, then the document's inputenc
// lines, then the LaTeX version. It reads w.latex2e, so WriteHead has to set the file flags before
// calling it.
void ChooseCharacterWriting(const FilterInfo* info)
{
    using namespace nativewriter;
    WriterState& w = W();
    // A file converted to a code page after it is written (the document's
    // code page, slot 80) keeps every character the converter is to set
    // down in its bytes as the editor's escape or a TeX form.
    if (HasText(info, 80)) {
        w.characters = CharacterWriting::kCommands;
        return;
    }
    bool found = false;
    std::string options;
    for (int slot : {FilterInfo::kClassLine, FilterInfo::kPackageLines, 5}) {
        if (HasText(info, slot)) options += InputEncodingOptions(SlotText(info, slot), found);
    }
    if (found) {
        // One mention of utf8 in any of the collected lines is enough; "utf8x" contains the word
        // and counts too. Any other encoding makes the writer use commands.
        w.characters = options.find("utf8") != std::string::npos ? CharacterWriting::kUtf8 : CharacterWriting::kCommands;
    } else {
        w.characters = w.latex2e ? CharacterWriting::kUtf8WhereNoTextForm : CharacterWriting::kCommands;
    }
}

// Sets the writer state that the body depends on and writes the head in a fixed order. A child
// document gets a few data lines and returns early. A full head notes the place for the class
// line, writes the data lines, then branches to the REVTeX, AMS or plain preamble. Each failed
// write returns 0 at once and leaves what was written so far.
int WriteHead(const FilterInfo* info)
{
    using namespace nativewriter;
    WriterState& w = W();
    if (!w.open || info == nullptr) return 0;
    w.info = info;
    w.flagsWord = info->Value(FilterInfo::kFileFlags);
    w.childDocument = (w.flagsWord & FilterInfo::kFileChild) != 0;
    w.latex2e = (w.flagsWord & FilterInfo::kFileLatex2e) != 0;
    w.suppressPackages = (w.flagsWord & FilterInfo::kFileSuppressPackageManagement) != 0;
    w.suppressGfxExt = (w.flagsWord & FilterInfo::kFileSuppressIncGfxExt) != 0;
    ChooseCharacterWriting(info);
    const std::string classLine = HasText(info, 3) ? SlotText(info, 3) : std::string();
    const std::string packages = SlotText(info, 4);
    w.slot18 = SlotText(info, 18);

    if (w.childDocument) {
        if (!WriteVersionLines(info)) return 0;
        // Called for its effect on w.saveMode; with false it writes nothing and returns true, so
        // the result needs no check.
        WriteSaveModeLine(info, false);
        w.parentText = SlotText(info, 15);
        if (!WriteOutputLine("%WYRDATA{LaTeXparent=" + w.parentText + "}", 1)) return 0;
        if (!WriteOutputLine(std::string(22, ' '), 1)) return 0;
        if (HasText(info, 7)) {
            std::string defaults = SlotText(info, 7);
            while (!defaults.empty() && static_cast<unsigned char>(defaults.back()) < '!') defaults.pop_back();
            if (!WriteOutputLine("%WYRDATA{ChildDefaults=" + defaults + "}", 2)) return 0;
        }
        // No class line is written for a child, but its class and packages are still examined so
        // that the state is set as for a full document.
        if (!classLine.empty()) {
            if (!w.amsBased) w.amsBased = IsAMSBasedClass(classLine.c_str(), static_cast<int>(classLine.size()), nullptr, false);
            w.amsClass = w.amsBased;
            w.revtex4 = IsREVTeX4Class(TextString(classLine.c_str()));
            const std::string both = classLine + packages;
            if (both.find("inputenc") != std::string::npos) SelectInputEncoding(both.c_str(), 0);
            if (both.find("revtex") != std::string::npos) w.revtexMode = true;
            DeclaredPackages(packages);
            // Has to follow DeclaredPackages, which can set amsBased when the package lines name
            // amsmath.
            if (!w.revtexMode && w.amsBased) BuildDefinitions(info);
        }
        CollectVerbatimNames(info);
        return 1;
    }

    // 1. The first head text as comment lines.
    if (HasText(info, 0) && !WriteTextBlock(SlotText(info, 0), true, false, true)) return 0;
    // 2. The LaTeX 2e preamble texts.
    if (w.latex2e) {
        for (int slot : {1, 2}) {
            if (HasText(info, slot) && !WriteTextBlock(SlotText(info, slot), false, false, true)) return 0;
        }
    }
    // 3. The reserved block.
    w.savedClass = classLine.empty() ? std::string(kDefaultClassLine) : classLine;
    const std::size_t L = w.savedClass.size();
    const bool pdfPreamble = (w.saveMode & 2) && CurrentFilterFile().HasExtraPreamble();
    // The class line and the package lines are put in here when the file
    // is complete (packages the body needs are known only then).
    (void)pdfPreamble;
    // Taken before any more output, since the class line must come ahead of all that follows.
    // Nothing is written for it now, so the position is the only link to it.
    w.reservedOffset = w.out.Tell();
    w.haveSavedClass = true;
    // 4. The class family.
    if (!w.amsBased) w.amsBased = IsAMSBasedClass(w.savedClass.c_str(), static_cast<int>(L), nullptr, false);
    // Copied before the package lines are looked at. An amsmath package found further down can
    // still set amsBased, but does not turn the document into one of an AMS class.
    w.amsClass = w.amsBased;
    w.revtex4 = IsREVTeX4Class(TextString(w.savedClass.c_str()));
    if (w.latex2e && w.revtex4) {
        static const std::pair<const char*, int> kClassPackages[] = {{"amsmath", 8}, {"amssymb", 16}, {"amsfonts", 64}};
        // "\\documentclass[amsmath,amssymb]{revtex4}" sets 8 and 16 here. Options are compared
        // whole, after ClassOptions has removed blanks and comments.
        for (const std::string& option : ClassOptions(w.savedClass)) {
            for (const auto& [name, bit] : kClassPackages) {
                if (option == name) w.declared |= bit;
            }
        }
    }
    // Packages the document loads further down count as loaded too.
    if (w.latex2e && HasText(info, 5)) {
        const std::string defs = SlotText(info, 5);
        std::string loaded;
        for (std::size_t at = defs.find("\\usepackage"); at != std::string::npos; at = defs.find("\\usepackage", at + 1)) {
            loaded += defs.substr(at, defs.find('\n', at) - at);
        }
        DeclaredPackages(loaded);
        // A head that inputs a file of its own may give the title there.
        // The editor's own macro package gives none.
        std::string own = defs;
        for (const std::string_view macros : {std::string_view("\\input{wyrlatex}"), std::string_view("\\input wyrlatex")}) {
            // Removed from a copy, so that the test for \input below sees just the inputs of other
            // files while the other tests still use the full text.
            for (std::size_t at = own.find(macros); at != std::string::npos; at = own.find(macros, at)) own.erase(at, macros.size());
        }
        w.headTitle = HasControlWord(defs, "\\title") || HasControlWord(defs, "\\@title") || HasControlWord(defs, "\\maketitle") ||
                      HasControlWord(own, "\\input") || HasControlWord(defs, "\\include");
    }
    // Only the standard classes leave the title to the kernel, whose
    // \maketitle stops without one. A class of its own may set the title
    // from its own front matter (with the year and number of the issue in
    // it): an empty \title there would replace what it set.
    if (!KernelTitleOfClassLine(w.savedClass)) w.headTitle = true;
    // 5. The package lines.
    if (w.latex2e && !packages.empty()) {
        if (packages.find("inputenc") != std::string::npos) SelectInputEncoding(packages.c_str(), 0);
        DeclaredPackages(packages);
        const bool driverSwitch = (w.saveMode & 2) && pdfPreamble;
        std::string adjusted = AdjustPackageLines(packages, w.suppressPackages, driverSwitch);
        // Falls back to the document's own lines when the adjustment leaves nothing.
        if (adjusted.empty()) adjusted = packages;
        // The package lines go into the reserved block with the class line
        // at close, the packages the body needs after them: a file saved
        // again keeps its head as it was.
        while (!adjusted.empty() && (adjusted.back() == '\n' || adjusted.back() == '\r')) adjusted.pop_back();
        w.packageText = adjusted;
        // amsBased may have been set just above, by the amsmath name in these package lines.
        if (w.amsBased) {
            // The offset must be taken before the line is written, because FinishHead overwrites
            // the line from its first byte. The two digits of 10 leave room for any count up to
            // 99.
            w.maxMatrixOffset = w.out.Tell();
            if (!WriteOutputLine("\\setcounter{MaxMatrixCols}{10}", 1)) return 0;
        }
    }
    // 6 - 8.
    if (HasText(info, 25)) {
        if (!DataLine(SlotText(info, 25)) || !WriteOutputLine({}, 1)) return 0;
    }
    if (!DataLine("OutputFilter=" + (HasText(info, 77) ? SlotText(info, 77) : std::string("Latex.dll")))) return 0;
    if (!WriteVersionLines(info) || !WriteSaveModeLine(info, true) || !WriteBibliographySchemeLine(info)) return 0;
    // 9. Created and LastRevised.
    if (HasText(info, 10) && !DataLine("Created=" + WithoutLineBreaks(TrimRight(SlotText(info, 10))))) return 0;
    if (HasText(info, 11) && !DataLine("LastRevised=" + WithoutLineBreaks(TrimRight(SlotText(info, 11))))) return 0;
    // 10. Flag lines.
    static const std::pair<int, const char*> kFlagLines[] = {{0x800, "FastLoad"},
                                                             {0x1000, "FastSave"},
                                                             {0x8000, "DisableOutput"},
                                                             {0x10000, "DisableCompute"},
                                                             {0x20000, "SuppressPackageManagement"},
                                                             {0x40000, "SuppressIncGfxExt"}};
    // One line for each bit that is set, in table order: flags of 0x1800 give FastLoad and then
    // FastSave.
    for (const auto& [bit, word] : kFlagLines) {
        if ((w.flagsWord & bit) && !DataLine(word)) return 0;
    }
    // 11. META lines.
    if (info->Value(30) != -1 && !MetaLine("ViewSettings", std::to_string(info->Value(30)))) return 0;
    if (info->Value(41) != 0 && !MetaLine("ViewPercent", std::to_string(info->Value(41)))) return 0;
    if (info->Value(82) != -1 && !MetaLine("NoteViewSettings", std::to_string(info->Value(82)))) return 0;
    if (info->Value(83) != 0 && !MetaLine("NoteViewPercent", std::to_string(info->Value(83)))) return 0;
    if (!MetaLine("GraphicsSave", std::to_string(info->Value(75)))) return 0;
    if (info->Value(76) != 0 && !MetaLine("Title", SlotText(info, 76))) return 0;
    if (HasText(info, 78) && !MetaLine("DocumentShell", SlotText(info, 78))) return 0;
    // 12. Description on one line.
    if (HasText(info, 9)) {
        std::string d = SlotText(info, 9);
        std::string out;
        for (std::size_t i = 0; i < d.size(); ++i) {
            // A CR LF pair becomes a backslash and the letter n, which keeps a description of
            // several lines on one data line. The second character is skipped so that it is not
            // copied as well.
            if (d[i] == '\r' && i + 1 < d.size() && d[i + 1] == '\n') {
                out += "\\n";
                ++i;
            } else {
                out.push_back(d[i]);
            }
        }
        if (!DataLine("Description=" + TrimRight(out))) return 0;
    }
    // 13.
    if (HasText(info, 12) && !DataLine("Typist=" + WithoutLineBreaks(TrimRight(SlotText(info, 12))))) return 0;
    if (HasText(info, 13) && !DataLine("Translator=" + WithoutLineBreaks(TrimRight(SlotText(info, 13))))) return 0;
    if (HasText(info, 14) && !DataLine("Language=" + WithoutLineBreaks(TrimRight(SlotText(info, 14))))) return 0;
    // 14 - 16.
    static const std::pair<int, const char*> kDataSlots[] = {{31, "CSTFile="},
                                                             {36, "PageSetup="},
                                                             {44, "MapleDefsState="},
                                                             {43, "ComputeGeneralSettings="},
                                                             {45, "ComputePlotFSettings="},
                                                             {60, "PlotRng3DTube="},
                                                             {52, "PlotRng2DPolar="},
                                                             {57, "PlotRng3DImplicit="},
                                                             {51, "PlotRng2DImplicit="},
                                                             {54, "PlotRng2DConformal="},
                                                             {56, "PlotRng3DSpherical="},
                                                             {50, "PlotRng2DParametric="},
                                                             {49, "PlotRng2DRectangular="},
                                                             {53, "PlotRng2DVectorField="},
                                                             {55, "PlotRng3DRectangular="},
                                                             {58, "PlotRng3DCylindrical="},
                                                             {59, "PlotRng3DVectorField="},
                                                             {73, "Plot3DTubeAnimSet="},
                                                             {65, "Plot2DPolarAnimSet="},
                                                             {70, "Plot3DImplicitAnimSet="},
                                                             {64, "Plot2DImplicitAnimSet="},
                                                             {67, "Plot2DConformalAnimSet="},
                                                             {69, "Plot3DSphericalAnimSet="},
                                                             {63, "Plot2DParametricAnimSet="},
                                                             {62, "Plot2DRectangularAnimSet="},
                                                             {66, "Plot2DVectorFieldAnimSet="},
                                                             {68, "Plot3DRectangularAnimSet="},
                                                             {71, "Plot3DCylindricalAnimSet="},
                                                             {72, "Plot3DVectorFieldAnimSet="},
                                                             {46, "ComputePlot2DSettings="},
                                                             {47, "ComputePlot3DSettings="},
                                                             {48, "ComputePlotGenSettings="},
                                                             {84, "CompPlotApproxSettings="},
                                                             {85, "CompPlotInequalitySettings="},
                                                             {88, "CompPlotConformalSettings="},
                                                             {86, "PlotRng2DInequality="},
                                                             {87, "Plot2DInequalityAnimSet="},
                                                             {42, "Counters="}};
    // The lines come out in table order, not in order of slot number.
    for (const auto& [slot, key] : kDataSlots) {
        if (!WriteDataSlotLine(info, slot, key)) return 0;
    }
    // 17. Link entries.
    if (HasText(info, 33)) {
        const std::string links = SlotText(info, 33);
        // Text before the first "<LINK " is dropped. Each entry runs up to the next tag, and the
        // search goes on from at + 1 so that it does not find the same tag again.
        std::size_t at = links.find("<LINK ");
        while (at != std::string::npos) {
            const std::size_t next = links.find("<LINK ", at + 1);
            std::string entry = links.substr(at, next == std::string::npos ? std::string::npos : next - at);
            if (!DataLine(TrimRight(entry))) return 0;
            at = next;
        }
    }
    // 18, 19.
    if (info->Value(34) != 0 && info->Text(34) == nullptr && !MetaLine("PrintOptions", std::to_string(info->Value(34)))) return 0;
    if (info->Value(35) != 0 && info->Text(35) == nullptr && !MetaLine("PrintViewPercent", std::to_string(info->Value(35)))) return 0;
    if (HasText(info, 74) && !DataLine(SlotText(info, 74))) return 0;
    // 20, 21. Computation definitions and page texts.
    if (!WriteCommentEntries(info, 19, "ComputeDefs=", true) || !WriteCommentEntries(info, 20, "MapleMappings=", true) ||
        !WriteCommentEntries(info, 21, "MathematicaMappings=", true) || !WriteCommentEntries(info, 22, "MuPadMappings=", true) ||
        !WriteCommentEntries(info, 40, "AllPages=", false) || !WriteCommentEntries(info, 37, "EvenPages=", false) ||
        !WriteCommentEntries(info, 38, "OddPages=", false) || !WriteCommentEntries(info, 39, "FirstPage=", false)) {
        return 0;
    }
    // 22.
    if (!WriteOutputLine({}, 1)) return 0;
    // Has to come before any of the branches below, since each of them ends the head and the body
    // follows.
    CollectVerbatimNames(info);
    // Every class family's body tells theorems from lists: without them an
    // AMS or REVTeX document's theorems of one kind in a row were written
    // as one, the second's head lost.
    CollectTheorems(info);
    // 23. The class family's head.
    if (w.savedClass.find("{revtex}") != std::string::npos) {
        w.revtexMode = true;
        return WriteRevtexHead(info) ? 1 : 0;
    }
    w.revtexMode = false;
    if (w.amsBased) {
        // WriteAmsHead does not build the definitions itself, so this call is what fills them for
        // an AMS class. On the plain path WritePreambleData calls it again, which then changes
        // nothing.
        BuildDefinitions(info);
        if (w.amsClass) return WriteAmsHead(info) ? 1 : 0;
    }
    // 24 - 26.
    if (!WritePreambleData(info)) return 0;
    // Comes after the preamble text and the line for the macro file, and before the document body
    // opens.
    if (!w.slot18.empty() && !WriteTextBlock(w.slot18, false, false, true)) return 0;
    if (!WriteOutputLine("\\begin{document}", 2)) return 0;
    if (!WriteBodyDefinitions(info)) return 0;
    return 1;
}
}  // namespace
