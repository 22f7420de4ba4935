#include "LengthAssignments.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "AsciiText.h"
#include "DocumentMacros.h"
#include "TexUnits.h"

namespace filtercore {

namespace {

// TeX's own dimen, skip and muskip parameters, and the lengths LaTeX's
// kernel and its standard classes allocate.
constexpr std::string_view kRegisters[] = {
    "\\abovedisplayshortskip",
    "\\abovedisplayskip",
    "\\arraycolsep",
    "\\arrayrulewidth",
    "\\baselineskip",
    "\\belowdisplayshortskip",
    "\\belowdisplayskip",
    "\\bigskipamount",
    "\\boxmaxdepth",
    "\\columnsep",
    "\\columnseprule",
    "\\columnwidth",
    "\\dblfloatsep",
    "\\dbltextfloatsep",
    "\\delimitershortfall",
    "\\displayindent",
    "\\displaywidth",
    "\\doublerulesep",
    "\\emergencystretch",
    "\\evensidemargin",
    "\\fboxrule",
    "\\fboxsep",
    "\\floatsep",
    "\\footnotesep",
    "\\footskip",
    "\\hangindent",
    "\\headheight",
    "\\headsep",
    "\\hfuzz",
    "\\hoffset",
    "\\hsize",
    "\\intextsep",
    "\\itemindent",
    "\\itemsep",
    "\\jot",
    "\\labelsep",
    "\\labelwidth",
    "\\leftmargin",
    "\\leftmargini",
    "\\leftmarginii",
    "\\leftmarginiii",
    "\\leftmarginiv",
    "\\leftmarginv",
    "\\leftmarginvi",
    "\\leftskip",
    "\\lineskip",
    "\\lineskiplimit",
    "\\linewidth",
    "\\listparindent",
    "\\marginparpush",
    "\\marginparsep",
    "\\marginparwidth",
    "\\mathindent",
    "\\mathsurround",
    "\\maxdepth",
    "\\medmuskip",
    "\\medskipamount",
    "\\nulldelimiterspace",
    "\\oddsidemargin",
    "\\overfullrule",
    "\\parfillskip",
    "\\parindent",
    "\\parsep",
    "\\parskip",
    "\\partopsep",
    "\\rightmargin",
    "\\rightskip",
    "\\scriptspace",
    "\\smallskipamount",
    "\\spaceskip",
    "\\splittopskip",
    "\\tabbingsep",
    "\\tabcolsep",
    "\\tabskip",
    "\\textfloatsep",
    "\\textheight",
    "\\textwidth",
    "\\thickmuskip",
    "\\thinmuskip",
    "\\topmargin",
    "\\topsep",
    "\\topskip",
    "\\unitlength",
    "\\vfuzz",
    "\\voffset",
    "\\vsize",
    "\\xspaceskip",
};

// TeX's integer parameters a document sets in its text ("\\hangafter=1",
// "\\penalty 10000"): their number is no text either.
constexpr std::string_view kNumbers[] = {
    "\\brokenpenalty", "\\clubpenalty",      "\\displaywidowpenalty", "\\exhyphenpenalty",    "\\hangafter",
    "\\hyphenpenalty", "\\interlinepenalty", "\\linepenalty",         "\\looseness",          "\\penalty",
    "\\pretolerance",  "\\tolerance",        "\\widowpenalty",        "\\postdisplaypenalty", "\\predisplaypenalty"};

constexpr std::string_view kSkips[] = {"\\hglue", "\\hskip", "\\kern", "\\mkern", "\\mskip", "\\vglue", "\\vskip"};

constexpr std::string_view kLengthCommands[] = {"\\addtolength", "\\setlength", "\\settodepth", "\\settoheight", "\\settowidth"};

// A horizontal space from this width on reads as a blank between words
// (the blank between words of ten-point type is 3.33pt, shrinking to
// 2.22pt); a thinner one, or one taken back, joins them.
constexpr double kWordSpacePoints = 2.0;

template <std::size_t N> bool Listed(const std::string_view (&names)[N], std::string_view command)
{
    return std::find(std::begin(names), std::end(names), command) != std::end(names);
}

std::size_t SkipBlanks(std::string_view text, std::size_t i)
{
    while (i < text.size() && asciitext::IsBlank(text[i])) ++i;
    return i;
}

// The control word at text[i] ("\parskip"), or empty.
std::string_view ControlWordAt(std::string_view text, std::size_t i)
{
    if (i + 1 >= text.size() || text[i] != '\\' || !asciitext::IsCommandLetter(text[i + 1])) return {};
    std::size_t end = i + 1;
    while (end < text.size() && asciitext::IsCommandLetter(text[end])) ++end;
    return text.substr(i, end - i);
}

}  // namespace

bool IsKernelLengthRegister(std::string_view command) { return Listed(kRegisters, command); }

bool TakesLengthAfter(std::string_view command) { return Listed(kSkips, command); }

bool IsIntegerParameter(std::string_view command) { return Listed(kNumbers, command); }

bool IsLengthCommand(std::string_view command) { return Listed(kLengthCommands, command); }

std::size_t LengthEnd(std::string_view text, std::size_t at, bool advance, bool number)
{
    std::size_t from = at;
    if (advance) {
        const std::size_t name = SkipBlanks(text, at);
        const std::string_view target = ControlWordAt(text, name);
        if (target.empty()) return at;
        from = SkipBlanks(text, name + target.size());
        if (text.substr(from, 2) == "by" || text.substr(from, 2) == "BY") from += 2;
    }
    // A number, a length or a glue starts with a sign, a digit, a point or
    // comma, a character code or a register: most commands of the text are
    // followed by none of these, and need no reading.
    std::size_t first = SkipBlanks(text, from);
    if (first < text.size() && text[first] == '=') first = SkipBlanks(text, first + 1);
    if (first >= text.size() || std::string_view("0123456789.,+-'\"`\\").find(text[first]) == std::string_view::npos) return at;
    const std::size_t end = texunits::QuantityEnd(text, from, number ? texunits::Quantity::kNumber : texunits::Quantity::kGlue);
    return end == from ? at : end;
}

bool IsLengthAssignment(std::string_view kept)
{
    const std::string_view text = asciitext::TrimView(kept);
    const std::string_view name = ControlWordAt(text, 0);
    if (name.empty()) return false;
    if (IsLengthCommand(name)) return true;
    const bool advance = name == "\\advance";
    const bool number = IsIntegerParameter(name);
    const std::size_t end = LengthEnd(text, name.size(), advance, number);
    if (end == name.size() || SkipBlanks(text, end) != text.size()) return false;
    if (number || IsKernelLengthRegister(name) || TakesLengthAfter(name)) return true;
    if (advance && IsKernelLengthRegister(ControlWordAt(text, SkipBlanks(text, name.size())))) return true;
    // Another control word: a length only with a number in it (a register
    // of a package's; "\string\label" is no assignment).
    return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(name.size()), text.end(), [](char c) { return asciitext::IsDigit(c); });
}

bool SetsBlank(std::string_view kept)
{
    const std::string_view text = asciitext::TrimView(kept);
    const std::string_view name = ControlWordAt(text, 0);
    if (name != "\\hskip" && name != "\\hglue" && name != "\\kern") return false;
    if (!IsLengthAssignment(text)) return false;
    std::size_t at = SkipBlanks(text, name.size());
    if (at < text.size() && text[at] == '=') at = SkipBlanks(text, at + 1);
    texunits::Length length;
    if (!texunits::ReadLength(text.substr(at), length)) {
        // A register or a factor of one ("\\hskip\\parindent",
        // "\\hskip 0.5\\textwidth"): a space, unless taken back.
        return at < text.size() && text[at] != '-';
    }
    // em and ex have no size of their own: those of ten-point type.
    const double points = length.unit == texunits::kEm        ? length.value * 10
                          : length.unit == texunits::kEx      ? length.value * 4.3
                          : texunits::IsAbsolute(length.unit) ? length.value * texunits::Points(length.unit)
                                                              : length.value;  // fil: stretches
    return points >= kWordSpacePoints;
}

void KeepLengthsWithTheirCommands(std::string& tex)
{
    if (tex.find('\\') == std::string::npos) return;
    const std::vector<bool> formula = FormulaOrVerbatimBytes(tex);
    std::string out;
    std::size_t copied = 0;
    for (std::size_t at = tex.find('\\'); at != std::string::npos; at = tex.find('\\', at)) {
        std::size_t e = at + 1;
        while (e < tex.size() && asciitext::IsLetter(tex[e])) ++e;
        const std::string_view name = std::string_view(tex).substr(at, e - at);
        if (e == at + 1) {
            at += 2;  // a control symbol
            continue;
        }
        if (formula[at]) {
            at = e;
            continue;
        }
        if (name == "\\QTO") {
            // Kept already: its name and text go by as they are.
            std::size_t end = e;
            for (int groups = 0; groups < 2 && end < tex.size() && tex[end] == '{'; ++groups) {
                int depth = 0;
                for (; end < tex.size(); ++end) {
                    if (tex[end] == '\\') ++end;
                    else if (tex[end] == '{') ++depth;
                    else if (tex[end] == '}' && --depth == 0) break;
                }
                ++end;
            }
            at = std::min(end, tex.size());
            continue;
        }
        const bool lift = name == "\\raise" || name == "\\lower" || name == "\\moveleft" || name == "\\moveright";
        const std::size_t end = lift || TakesLengthAfter(name) ? LengthEnd(tex, e) : e;
        if (end == e) {
            at = e;
            continue;
        }
        out.append(tex, copied, at - copied);
        out += "\\QTO{" + std::string(name.substr(1)) + "}{" + tex.substr(at, end - at) + "}";
        copied = end;
        at = end;
    }
    if (copied == 0) return;
    out.append(tex, copied, std::string::npos);
    tex = std::move(out);
}

}  // namespace filtercore
