#include "PortableHead.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "DocumentMacros.h"
#include "FilterInfo.h"
#include "InputEncoding.h"
#include "PackageLines.h"

namespace ltxport {

namespace {

// Inside the head, a line end is this mark until the whole head is made:
// line breaks inside slot texts become spaces, the marks line ends.
constexpr std::string_view kLineMark = "ENDWYRDATA";
constexpr std::string_view kBodyTextHeader = "037<p type=\"texpara\" tag=\"Body Text\">";
constexpr std::string_view kCrLf = "\r\n";

constexpr int kFlagsSlot = 16;
constexpr int kChild = 0x20;
constexpr int kNoPackages = 0x20000;
constexpr int kNoExtensions = 0x40000;
constexpr int kSaveForModeSlot = 81;
constexpr int kPdfTest = 2;

void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The slot's bytes (its value counts them), empty when it has none.
std::string_view SlotBytes(const FilterInfo& info, int slot)
{
    const char* text = info.Text(slot);
    const int value = info.Value(slot);
    if (!text || value <= 0) return {};
    return std::string_view(text, static_cast<std::size_t>(value));
}

// The slot's text up to its first NUL byte.
std::string SlotString(const FilterInfo& info, int slot)
{
    const std::string_view bytes = SlotBytes(info, slot);
    return std::string(bytes.substr(0, bytes.find('\0')));
}

class HeadBuffer {
public:
    explicit HeadBuffer(const FilterInfo& info) : info_(info) { text_ = kBodyTextHeader; }

    std::string& Text() { return text_; }

    void AppendHeadText(std::string_view text)
    {
        text_ += text;
        if (StartsWith(text, "%WYRDATA")) text_ += kLineMark;
    }

    // One string as it stands; several packed strings each as a comment
    // line of its own.
    void AppendSlotLine(std::string_view prefix, int slot, std::string_view suffix)
    {
        const std::string_view bytes = SlotBytes(info_, slot);
        if (bytes.empty() || bytes.front() == '\0') return;
        text_ += prefix;
        if (std::strlen(info_.Text(slot)) >= bytes.size()) {
            text_ += bytes;
        } else {
            std::size_t at = 0;
            while (at < bytes.size()) {
                const std::size_t end = std::min(bytes.find('\0', at), bytes.size());
                if (end > at) {
                    text_ += '%';
                    text_ += bytes.substr(at, end - at);
                    text_ += kLineMark;
                }
                at = end + 1;
            }
        }
        text_ += suffix;
        if (StartsWith(prefix, "%WYRDATA")) text_ += kLineMark;
    }

    // Mode 1 leaves out -1, mode 0 leaves out 0.
    void AppendSlotNumberLine(int mode, std::string_view prefix, int slot, std::string_view suffix)
    {
        const int value = info_.Value(slot);
        if ((mode == 1 && value == -1) || (mode == 0 && value == 0)) return;
        text_ += prefix;
        text_ += std::to_string(value);
        text_ += suffix;
        if (StartsWith(prefix, "%WYRDATA")) text_ += kLineMark;
    }

    void AppendBibliographyScheme()
    {
        const int scheme = info_.Value(8);
        text_ += "%WYRDATA{BibliographyScheme=";
        text_ += scheme == 2 ? "BibTeX" : scheme == 3 ? "BibTeX1" : "Manual";
        text_ += "}";
        text_ += kLineMark;
    }

    // Every line of the text becomes a comment line.
    void AppendCommentBlock(std::string text)
    {
        ReplaceAll(text, "\n", std::string(kLineMark) + "%");
        text_ += text;
    }

private:
    const FilterInfo& info_;
    std::string text_;
};

std::string LeadingComment(const FilterInfo& info)
{
    const char* text = info.Text(0);
    if (!text || std::strlen(text) <= 2) return {};
    const std::string_view lines(text);
    std::string out = "%";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (lines[i] == '\n' && i + 1 < lines.size()) out += '%';
    }
    out += kCrLf;
    return out;
}

void SelectEncoding(const std::string& optionText) { SelectInputEncoding(optionText.c_str(), InputEncoding::kWriting); }

// graphicx as the head needs it: with the PDF driver, the switch that picks
// the driver when the file is typeset; otherwise nothing to add.
std::string MakeGraphicxLine(bool pdfDriver) { return pdfDriver ? GraphicxSwitch({}, {}) : std::string(); }

// Names the kernel defines that the AMS packages the head adds define
// anew, most of them typeset apart from the kernel's (amsmath's \dots and
// \cdots look ahead and space apart). The document was written for the
// meaning its class and its own packages gave them, so that meaning is kept
// over the added packages'. Names the packages' own machinery depends on
// (counters, equation numbering, fractions) are not among them.
constexpr std::string_view kKeptClassNames[] = {"arccos",
                                                "arcsin",
                                                "arctan",
                                                "arg",
                                                "cos",
                                                "cosh",
                                                "cot",
                                                "coth",
                                                "csc",
                                                "deg",
                                                "det",
                                                "dim",
                                                "exp",
                                                "gcd",
                                                "hom",
                                                "inf",
                                                "ker",
                                                "lg",
                                                "lim",
                                                "liminf",
                                                "limsup",
                                                "ln",
                                                "log",
                                                "max",
                                                "min",
                                                "Pr",
                                                "sec",
                                                "sin",
                                                "sinh",
                                                "sup",
                                                "tan",
                                                "tanh",
                                                "Longleftarrow",
                                                "Longleftrightarrow",
                                                "Longrightarrow",
                                                "longleftarrow",
                                                "longleftrightarrow",
                                                "longrightarrow",
                                                "longmapsto",
                                                "mapsto",
                                                "hookleftarrow",
                                                "hookrightarrow",
                                                "rightleftharpoons",
                                                "iff",
                                                "angle",
                                                "colon",
                                                "doteq",
                                                "dots",
                                                "ldots",
                                                "cdots",
                                                "lhd",
                                                "rhd",
                                                "unlhd",
                                                "unrhd",
                                                "mho",
                                                "sqsubset",
                                                "sqsupset",
                                                "overleftarrow",
                                                "overrightarrow",
                                                "overline",
                                                "root",
                                                "thickspace"};

// Names the AMS packages the head adds declare as new (\\newcommand,
// \\DeclareMathSymbol), which LaTeX refuses when the class or a package of
// the document defined them already (\\implies of a notation package): such
// a name is set free before the added packages and gets the document's
// meaning back after them. A name the kernel defines is left as it is.
constexpr std::string_view kNamesAmsDeclares[] = {"Bbbk",
                                                  "Bumpeq",
                                                  "Cap",
                                                  "Cup",
                                                  "Finv",
                                                  "Game",
                                                  "Lleftarrow",
                                                  "Lsh",
                                                  "Rrightarrow",
                                                  "Rsh",
                                                  "Subset",
                                                  "Supset",
                                                  "Vdash",
                                                  "Vvdash",
                                                  "approxeq",
                                                  "backepsilon",
                                                  "backprime",
                                                  "backsim",
                                                  "backsimeq",
                                                  "barwedge",
                                                  "because",
                                                  "beth",
                                                  "between",
                                                  "bigstar",
                                                  "blacklozenge",
                                                  "blacksquare",
                                                  "blacktriangle",
                                                  "blacktriangledown",
                                                  "blacktriangleleft",
                                                  "blacktriangleright",
                                                  "boxdot",
                                                  "boxminus",
                                                  "boxplus",
                                                  "boxtimes",
                                                  "bumpeq",
                                                  "centerdot",
                                                  "circeq",
                                                  "circlearrowleft",
                                                  "circlearrowright",
                                                  "circledS",
                                                  "circledast",
                                                  "circledcirc",
                                                  "circleddash",
                                                  "complement",
                                                  "curlyeqprec",
                                                  "curlyeqsucc",
                                                  "curlyvee",
                                                  "curlywedge",
                                                  "curvearrowleft",
                                                  "curvearrowright",
                                                  "daleth",
                                                  "diagdown",
                                                  "diagup",
                                                  "digamma",
                                                  "divideontimes",
                                                  "doteqdot",
                                                  "dotplus",
                                                  "dotsi",
                                                  "doublebarwedge",
                                                  "downdownarrows",
                                                  "downharpoonleft",
                                                  "downharpoonright",
                                                  "eqcirc",
                                                  "eqsim",
                                                  "eqslantgtr",
                                                  "eqslantless",
                                                  "eth",
                                                  "fallingdotseq",
                                                  "geqq",
                                                  "geqslant",
                                                  "ggg",
                                                  "gimel",
                                                  "gnapprox",
                                                  "gneq",
                                                  "gneqq",
                                                  "gnsim",
                                                  "gtrapprox",
                                                  "gtrdot",
                                                  "gtreqless",
                                                  "gtreqqless",
                                                  "gtrless",
                                                  "gtrsim",
                                                  "gvertneqq",
                                                  "hdotsfor",
                                                  "hslash",
                                                  "idotsint",
                                                  "impliedby",
                                                  "implies",
                                                  "intercal",
                                                  "intertext",
                                                  "lVert",
                                                  "leftarrowtail",
                                                  "leftleftarrows",
                                                  "leftrightarrows",
                                                  "leftrightharpoons",
                                                  "leftrightsquigarrow",
                                                  "leftroot",
                                                  "leftthreetimes",
                                                  "leqq",
                                                  "leqslant",
                                                  "lessapprox",
                                                  "lessdot",
                                                  "lesseqgtr",
                                                  "lesseqqgtr",
                                                  "lessgtr",
                                                  "lesssim",
                                                  "lll",
                                                  "lnapprox",
                                                  "lneq",
                                                  "lneqq",
                                                  "lnsim",
                                                  "looparrowleft",
                                                  "looparrowright",
                                                  "lozenge",
                                                  "ltimes",
                                                  "lvert",
                                                  "lvertneqq",
                                                  "measuredangle",
                                                  "minalignsep",
                                                  "mintagsep",
                                                  "mspace",
                                                  "multimap",
                                                  "nLeftarrow",
                                                  "nLeftrightarrow",
                                                  "nRightarrow",
                                                  "nVDash",
                                                  "nVdash",
                                                  "ncong",
                                                  "nexists",
                                                  "ngeq",
                                                  "ngeqq",
                                                  "ngeqslant",
                                                  "ngtr",
                                                  "nleftarrow",
                                                  "nleftrightarrow",
                                                  "nleq",
                                                  "nleqq",
                                                  "nleqslant",
                                                  "nless",
                                                  "nmid",
                                                  "nobreakdash",
                                                  "notag",
                                                  "nparallel",
                                                  "nprec",
                                                  "npreceq",
                                                  "nrightarrow",
                                                  "nshortmid",
                                                  "nshortparallel",
                                                  "nsim",
                                                  "nsubseteq",
                                                  "nsubseteqq",
                                                  "nsucc",
                                                  "nsucceq",
                                                  "nsupseteq",
                                                  "nsupseteqq",
                                                  "ntriangleleft",
                                                  "ntrianglelefteq",
                                                  "ntriangleright",
                                                  "ntrianglerighteq",
                                                  "nvDash",
                                                  "nvdash",
                                                  "pitchfork",
                                                  "precapprox",
                                                  "preccurlyeq",
                                                  "precnapprox",
                                                  "precneqq",
                                                  "precnsim",
                                                  "precsim",
                                                  "rVert",
                                                  "raisetag",
                                                  "rightarrowtail",
                                                  "rightleftarrows",
                                                  "rightrightarrows",
                                                  "rightsquigarrow",
                                                  "rightthreetimes",
                                                  "risingdotseq",
                                                  "rtimes",
                                                  "rvert",
                                                  "shortmid",
                                                  "shortparallel",
                                                  "smallfrown",
                                                  "smallsetminus",
                                                  "smallsmile",
                                                  "sphericalangle",
                                                  "square",
                                                  "subseteqq",
                                                  "subsetneq",
                                                  "subsetneqq",
                                                  "succapprox",
                                                  "succcurlyeq",
                                                  "succnapprox",
                                                  "succneqq",
                                                  "succnsim",
                                                  "succsim",
                                                  "supseteqq",
                                                  "supsetneq",
                                                  "supsetneqq",
                                                  "therefore",
                                                  "thetag",
                                                  "thickapprox",
                                                  "thicksim",
                                                  "triangledown",
                                                  "trianglelefteq",
                                                  "triangleq",
                                                  "trianglerighteq",
                                                  "twoheadleftarrow",
                                                  "twoheadrightarrow",
                                                  "upharpoonleft",
                                                  "upharpoonright",
                                                  "uproot",
                                                  "upuparrows",
                                                  "vDash",
                                                  "varDelta",
                                                  "varGamma",
                                                  "varLambda",
                                                  "varOmega",
                                                  "varPhi",
                                                  "varPi",
                                                  "varPsi",
                                                  "varSigma",
                                                  "varTheta",
                                                  "varUpsilon",
                                                  "varXi",
                                                  "varkappa",
                                                  "varnothing",
                                                  "varpropto",
                                                  "varsubsetneq",
                                                  "varsubsetneqq",
                                                  "varsupsetneq",
                                                  "varsupsetneqq",
                                                  "vartriangle",
                                                  "vartriangleleft",
                                                  "vartriangleright",
                                                  "veebar"};

// Written before the class line: the list of those names, a command that
// saves their meanings under a prefix, and one that gives back, after the
// added packages, the meaning they had before them; then the kernel's
// meanings are saved. allKnown: every package the document loads is among
// its package lines, so the meanings saved before the added packages are
// the original's and each defined one is given back. Otherwise a package
// loaded later in its preamble may load amsmath itself (a second load does
// nothing), and only the names the class or its packages changed from the
// kernel's get their meaning back.
std::string KeptClassNamesSetup(bool allKnown)
{
    std::string lines = "% Names the AMS packages loaded below define anew keep the meaning they\r\n"
                        "% had before them.\r\n"
                        "\\def\\zksnames{%\r\n";
    const auto list = [&lines](const auto& names) {
        std::size_t lineStart = lines.size();
        for (std::string_view name : names) {
            if (lines.size() - lineStart + name.size() > 70) {
                lines += "%\r\n";
                lineStart = lines.size();
            }
            lines += "\\do\\";
            lines += name;
        }
    };
    list(kKeptClassNames);
    // A robust command keeps its body under its name and a blank, where
    // the packages define it anew: both names are kept.
    lines += "}%\r\n"
             "\\def\\zksgobble#1{}%\r\n"
             "\\def\\zksboth#1{\\zksone#1\\expandafter\\zksone\\csname\\expandafter\\zksgobble\\string#1 \\endcsname}%\r\n"
             "\\def\\zkssave#1{{\\let\\do\\zksboth\\def\\zksone##1{%\r\n"
             "  \\expandafter\\global\\expandafter\\let\\csname#1\\string##1\\endcsname##1}%\r\n"
             "  \\zksnames}}%\r\n"
             "\\def\\zksrestore{{\\let\\do\\zksboth\\def\\zksone##1{%\r\n"
             "  \\expandafter\\let\\expandafter\\zksk\\csname zkskernel\\string##1\\endcsname\r\n"
             "  \\expandafter\\let\\expandafter\\zksc\\csname zksclass\\string##1\\endcsname\r\n";
    lines += allKnown ? "  \\ifx\\zksc\\undefined\\else\\ifx\\zksc\\relax\\else\\global\\let##1\\zksc\\fi\\fi}%\r\n"
                      : "  \\ifx\\zksk\\zksc\\else\\global\\let##1\\zksc\\fi}%\r\n";
    lines += "  \\zksnames}}%\r\n"
             "\\zkssave{zkskernel}\\expandafter\\let\\expandafter\\zksnfsstext\\csname nfss@text\\endcsname\r\n";
    // The names the added packages declare: \zksfree sets free, before
    // them, each one the class or the document's packages defined (its
    // meaning then differs from the kernel's); \zksretake gives those their
    // meaning back after them.
    lines += "\\def\\zkstaken{%\r\n";
    list(kNamesAmsDeclares);
    lines += "}%\r\n"
             "{\\def\\do#1{\\expandafter\\global\\expandafter\\let\\csname zkskernel\\string#1\\endcsname#1}\\zkstaken}%\r\n"
             "\\def\\zksfree{{\\def\\do##1{\\expandafter\\let\\expandafter\\zksk\\csname zkskernel\\string##1\\endcsname\r\n"
             "  \\ifx##1\\zksk\\else\\expandafter\\global\\expandafter\\let\\csname zkstaken\\string##1\\endcsname##1%\r\n"
             "  \\global\\let##1\\undefined\\fi}\\zkstaken}}%\r\n"
             "\\def\\zksretake{{\\def\\do##1{\\expandafter\\let\\expandafter\\zksc\\csname zkstaken\\string##1\\endcsname\r\n"
             "  \\ifx\\zksc\\relax\\else\\global\\let##1\\zksc\\fi}\\zkstaken}}%\r\n";
    return lines;
}

// Whether the preamble may load a package: a package line or a file read
// in, which may hold one (not the editor's own macro package, which the
// export leaves out).
bool PreambleLoadsFiles(std::string preamble)
{
    ReplaceAll(preamble, "\\input wyrlatex", "");
    ReplaceAll(preamble, "\\input{wyrlatex}", "");
    for (std::string_view loader : {"\\usepackage", "\\RequirePackage", "\\input", "\\include"})
        if (preamble.find(loader) != std::string::npos) return true;
    return false;
}

// \zkshold makes LaTeX's refusal of a name already defined (\@notdefinable,
// called with the name in \reserved@a) keep the name's meaning and that of
// its environment end (saved as \zkskeptend<name>, listed in \zkskept);
// \zksheld puts the refusal back and gives the ends back.
constexpr const char* kKeepDocumentDefinitions =
    "\\def\\zkskept{}\\def\\zkskeep{\\edef\\zksname{\\csname reserved@a\\endcsname}"
    "\\expandafter\\global\\expandafter\\let\\csname zkskeptend\\zksname\\expandafter\\endcsname"
    "\\csname end\\zksname\\endcsname"
    "\\edef\\zksnext{\\noexpand\\csname g@addto@macro\\noexpand\\endcsname\\noexpand\\zkskept"
    "{\\noexpand\\zksgiveback{\\zksname}}}\\zksnext}"
    "\\def\\zksgiveback#1{\\expandafter\\global\\expandafter\\let\\csname end#1\\expandafter\\endcsname"
    "\\csname zkskeptend#1\\endcsname}"
    "\\expandafter\\let\\expandafter\\zksrefuse\\csname @notdefinable\\endcsname"
    "\\expandafter\\def\\csname @notdefinable\\endcsname{\\zkskeep}";
constexpr const char* kGiveBackDocumentEnds = "\\expandafter\\let\\csname @notdefinable\\endcsname\\zksrefuse\\zkskept";

// Whether the code of a package the document loads (its file beside the
// document first, as TeX finds it) asks whether amsmath is loaded: it
// adapts to amsmath as it loads (cleveref stops the typesetting when
// amsmath comes after it), so an amsmath the export adds must come first.
bool AdaptsToAmsmath(const std::string& package, const std::string& documentFolder)
{
    const std::string file = package + ".sty";
    std::string path = documentFolder.empty() ? std::string() : documentFolder + "/" + file;
    if (path.empty() || !std::ifstream(path)) {
        const std::map<std::string, std::string> found = filtercore::FindTexFiles({file});
        const auto it = found.find(file);
        if (it == found.end()) return false;
        path = it->second;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream code;
    code << in.rdbuf();
    const std::string text = code.str();
    for (std::size_t at = text.find("\\@ifpackageloaded"); at != std::string::npos; at = text.find("\\@ifpackageloaded", at + 1)) {
        std::size_t i = at + 17;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n')) ++i;
        if (text.compare(i, 9, "{amsmath}") == 0) return true;
    }
    return false;
}

// Where the first package line of the head that loads a package adapting
// to amsmath (AdaptsToAmsmath) starts, from `from` on; npos when none does.
std::size_t FirstLineAdaptingToAmsmath(const std::string& text, std::size_t from, std::size_t to, const std::string& documentFolder)
{
    for (std::size_t at = from; at < to;) {
        const std::size_t use = text.find("\\usepackage", at);
        const std::size_t require = text.find("\\RequirePackage", at);
        const std::size_t start = std::min(use, require);
        if (start == std::string::npos || start >= to) break;
        std::size_t i = start + (start == use ? 11 : 15);
        while (i < to && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i < to && text[i] == '[') {
            const std::size_t close = text.find(']', i);
            if (close == std::string::npos) break;
            i = close + 1;
            while (i < to && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        }
        at = i + 1;
        if (i >= to || text[i] != '{') continue;
        const std::size_t close = text.find('}', i);
        if (close == std::string::npos || close > to) break;
        std::string names = text.substr(i + 1, close - i - 1);
        std::replace(names.begin(), names.end(), ',', ' ');
        std::istringstream list(names);
        for (std::string name; list >> name;)
            if (AdaptsToAmsmath(name, documentFolder)) return start;
        at = close + 1;
    }
    return std::string::npos;
}

// Completes the package lines; answers whether an AMS package was added.
// compatibility: a LaTeX 2.09 document, whose compatibility mode keeps
// \usepackage from working after the style line: \RequirePackage loads the
// added packages there. editorPackage: the document loads the editor's
// macro package, which loads graphicx.
// restoredInHead: the added AMS packages stand before a package of the
// document that adapts to amsmath (AdaptsToAmsmath), and the meanings
// they took are given back right after them, before that package loads.
bool CompletePackages(HeadBuffer& head, bool pdfDriver, bool compatibility, bool editorPackage, const std::string& documentFolder,
                      bool& restoredInHead)
{
    restoredInHead = false;
    std::string& text = head.Text();
    const std::size_t from = text.size();
    struct Completion {
        const char* lookedFor;
        const char* appended;
    };
    static constexpr Completion kCompletions[] = {
        {"{amsmath}", "\\usepackage{amsmath}"},
        {"{MaxMatrixCols}", "\\setcounter{MaxMatrixCols}{30}"},
        {"{amsfonts}", "\\usepackage{amsfonts}"},
        {"{amssymb}", "\\usepackage{amssymb}"},
    };
    bool amsAdded = false;
    for (const Completion& c : kCompletions) {
        if (text.find(c.lookedFor) != std::string::npos) continue;
        if (!amsAdded && std::string_view(c.appended).find("{ams") != std::string_view::npos) {
            // The meanings before the added packages, for \zksrestore.
            text += "\\zkssave{zksclass}\\zksfree";
            amsAdded = true;
        }
        text += c.appended;
    }
    if (text.find("{graphicx}") == std::string::npos) {
        // graphicx sets the PDF page to the class's paper size; a document
        // that did not load it (itself or through the editor's package) is
        // typeset on TeX's default page, and the export keeps that page.
        // Passed apart, the option clashes with no later \usepackage of
        // graphicx that the document makes with options of its own.
        if (!editorPackage) text += "\\PassOptionsToPackage{nosetpagesize}{graphicx}";
        std::string line = MakeGraphicxLine(pdfDriver);
        ReplaceAll(line, kCrLf, kLineMark);
        text += line.empty() ? "\\usepackage{graphicx}" : line;
    }
    if (compatibility) {
        std::string added = text.substr(from);
        ReplaceAll(added, "\\usepackage", "\\RequirePackage");
        text.replace(from, std::string::npos, added);
    }
    // A package of the document, loaded before the added AMS packages, may
    // define first a command or environment they declare (cases defines
    // \subequations when amsmath is not loaded): LaTeX stops with
    // "Command ... already defined". While the added packages load, such a
    // declaration is passed over and the document's meaning stays, an
    // environment's end with it (LaTeX's \newenvironment defines the end
    // whether or not the begin was defined), as the original, which did
    // without the added package, had it.
    const std::string before = text.substr(0, from);
    if (amsAdded && (before.find("\\usepackage") != std::string::npos || before.find("\\RequirePackage") != std::string::npos)) {
        text.insert(from, kKeepDocumentDefinitions);
        text += kGiveBackDocumentEnds;
    }
    // A package that adapts to amsmath as it loads comes after an added
    // amsmath, with the meanings the added packages took given back before
    // it.
    if (amsAdded && text.find("{amsmath}") >= from) {
        if (const std::size_t at = FirstLineAdaptingToAmsmath(text, 0, from, documentFolder); at != std::string::npos) {
            const std::string added = text.substr(from) + "\\zksrestore\\zksretake";
            text.erase(from);
            text.insert(at, added);
            restoredInHead = true;
        }
    }
    // mathtime must follow every other package.
    const std::size_t mathtime = text.find("{mathtime}");
    if (mathtime == std::string::npos) return amsAdded;
    const std::size_t start = text.rfind('\\', mathtime);
    if (start == std::string::npos) return amsAdded;
    const std::size_t end = mathtime + std::strlen("{mathtime}");
    const std::string command = text.substr(start, end - start);
    text.erase(start, end - start);
    text += command;
    return amsAdded;
}

// The class and package lines keep their line ends (CR LF or a bare line
// feed): joined into one line, a comment among them would swallow the rest.
void AppendLines(HeadBuffer& head, std::string lines)
{
    ReplaceAll(lines, kCrLf, "\n");
    ReplaceAll(lines, "\n", kLineMark);
    head.Text() += lines;
}

void AppendPackageLines(HeadBuffer& head, const FilterInfo& info, bool noPackages, bool pdfDriver)
{
    const std::string packages = SlotString(info, 4);
    if (packages.empty()) return;
    const std::size_t inputenc = packages.find("{inputenc}", 1);
    if (inputenc != std::string::npos) {
        const std::size_t from = packages.rfind("\\usepackage", inputenc);
        const std::size_t start = from == std::string::npos ? 0 : from;
        SelectEncoding(packages.substr(start, inputenc + std::strlen("{inputenc}") - start));
    }
    AppendLines(head, AdjustPackageLines(packages, noPackages, pdfDriver));
}

void AppendLinkLines(HeadBuffer& head, const FilterInfo& info)
{
    const std::string links = SlotString(info, 33);
    for (std::size_t at = links.find("<LINK"); at != std::string::npos;) {
        const std::size_t next = links.find("<LINK", at + 1);
        head.AppendHeadText("%WYRDATA{" + links.substr(at, next == std::string::npos ? next : next - at) + "}");
        at = next;
    }
}

void AppendComputeBlocks(HeadBuffer& head, const FilterInfo& info, const TranslateParagraph& translate)
{
    static constexpr std::pair<int, const char*> kBlocks[] = {
        {19, "ComputeDefs"}, {20, "MapleMappings"}, {21, "MathematicaMappings"}, {22, "MuPadMappings"}};
    for (const auto& [slot, name] : kBlocks) {
        const std::string_view bytes = SlotBytes(info, slot);
        if (bytes.empty() || bytes.front() == '\0') continue;
        std::string block = std::string("%WYRDATA{") + name + "=" + std::string(kLineMark) + "%";
        std::size_t at = 0;
        while (at < bytes.size()) {
            const std::size_t end = std::min(bytes.find('\0', at), bytes.size());
            if (end == at) break;
            std::string token(kBodyTextHeader);
            token += bytes.substr(at, end - at);
            block += translate ? translate(token) : std::string();
            block += kLineMark;
            block += "%";
            at = end + 1;
        }
        block += std::string(kLineMark) + "%}" + std::string(kLineMark);
        head.AppendCommentBlock(block);
    }
}

void AppendDataLines(HeadBuffer& head, const FilterInfo& info, int flags, const TranslateParagraph& translate)
{
    head.AppendHeadText("%WYRDATA{OutputFilter=ltxport.dll}");
    head.AppendSlotLine("%WYRDATA{Version=", 79, "}");
    head.AppendSlotLine("%WYRDATA{Codepage=", 80, "}");
    head.AppendSlotLine("%WYRDATA{", 25, "}");
    head.AppendSlotLine("%WYRDATA{CSTFile=", 31, "}");
    head.AppendSlotLine("%WYRDATA{Created=", 10, "}");
    head.AppendSlotLine("%WYRDATA{LastRevised=", 11, "}");
    static constexpr std::pair<int, const char*> kFlagLines[] = {{0x800, "%WYRDATA{FastLoad}"},
                                                                 {0x1000, "%WYRDATA{FastSave}"},
                                                                 {0x8000, "%WYRDATA{DisableOutput}"},
                                                                 {0x10000, "%WYRDATA{DisableCompute}"},
                                                                 {0x20000, "%WYRDATA{SuppressPackageManagement}"},
                                                                 {0x40000, "%WYRDATA{SuppressIncGfxExt}"}};
    for (const auto& [bit, line] : kFlagLines)
        if (flags & bit) head.AppendHeadText(line);
    struct Meta {
        const char* name;
        int slot;
        int mode;  // 1: -1 left out, 0: 0 left out
    };
    static constexpr Meta kMetaNumbers[] = {{"ViewSettings", 30, 1},     {"ViewPercent", 41, 0},  {"NoteViewSettings", 82, 1},
                                            {"NoteViewPercent", 83, 0},  {"GraphicsSave", 75, 1}, {"PrintOptions", 34, 0},
                                            {"PrintViewPercent", 35, 0}, {"SaveForMode", 81, 1}};
    auto metaPrefix = [](const char* name) { return std::string("%WYRDATA{<META NAME=\"") + name + "\" CONTENT=\""; };
    for (const Meta& m : kMetaNumbers) head.AppendSlotNumberLine(m.mode, metaPrefix(m.name), m.slot, "\">}");
    head.AppendBibliographyScheme();
    head.AppendSlotLine(metaPrefix("Title"), 76, "\">}");
    head.AppendSlotLine(metaPrefix("DocumentShell"), 78, "\">}");
    static constexpr std::pair<const char*, int> kTextLines[] = {{"Description", 9},
                                                                 {"Typist", 12},
                                                                 {"Translator", 13},
                                                                 {"Language", 14},
                                                                 {"PageSetup", 36},
                                                                 {"MapleDefsState", 44},
                                                                 {"Counters", 42},
                                                                 {"ComputeGeneralSettings", 43},
                                                                 {"ComputePlotFSettings", 45},
                                                                 {"ComputePlot2DSettings", 46},
                                                                 {"ComputePlot3DSettings", 47},
                                                                 {"ComputePlotGenSettings", 48},
                                                                 {"CompPlotApproxSettings", 84},
                                                                 {"PlotRng2DRectangular", 49},
                                                                 {"PlotRng2DParametric", 50},
                                                                 {"PlotRng2DImplicit", 51},
                                                                 {"PlotRng2DPolar", 52},
                                                                 {"PlotRng2DVectorField", 53},
                                                                 {"PlotRng2DConformal", 54},
                                                                 {"PlotRng3DRectangular", 55},
                                                                 {"PlotRng3DSpherical", 56},
                                                                 {"PlotRng3DImplicit", 57},
                                                                 {"PlotRng3DCylindrical", 58},
                                                                 {"PlotRng3DVectorField", 59},
                                                                 {"PlotRng3DTube", 60},
                                                                 {"Plot3DTubeAnimSet", 73},
                                                                 {"Plot2DPolarAnimSet", 65},
                                                                 {"Plot3DImplicitAnimSet", 70},
                                                                 {"Plot2DImplicitAnimSet", 64},
                                                                 {"Plot2DConformalAnimSet", 67},
                                                                 {"Plot3DSphericalAnimSet", 69},
                                                                 {"Plot2DParametricAnimSet", 63},
                                                                 {"Plot2DRectangularAnimSet", 62},
                                                                 {"Plot2DVectorFieldAnimSet", 66},
                                                                 {"Plot3DRectangularAnimSet", 68},
                                                                 {"Plot3DCylindricalAnimSet", 71},
                                                                 {"Plot3DVectorFieldAnimSet", 72},
                                                                 {"CompPlotInequalitySettings", 85},
                                                                 {"CompPlotConformalSettings", 88},
                                                                 {"PlotRng2DInequality", 86},
                                                                 {"Plot2DInequalityAnimSet", 87}};
    for (const auto& [name, slot] : kTextLines) head.AppendSlotLine(std::string("%WYRDATA{") + name + "=", slot, "}");
    AppendLinkLines(head, info);
    head.AppendSlotLine("%WYRDATA{", 74, "}");
    AppendComputeBlocks(head, info, translate);
    static constexpr std::pair<const char*, int> kPageLines[] = {{"AllPages", 40}, {"EvenPages", 37}, {"OddPages", 38}, {"FirstPage", 39}};
    for (const auto& [name, slot] : kPageLines)
        head.AppendSlotLine(std::string("%WYRDATA{") + name + "=" + std::string(kLineMark), slot, "%}");
}

// The names the document's own preamble defines with \newcommand,
// \newenvironment, \DeclareMathOperator or their document-command forms
// (an environment as its name;
// its end command is added by the caller).
std::vector<std::pair<std::string, bool>> OwnDefinitions(std::string_view preamble)
{
    static constexpr std::pair<std::string_view, bool> kDefiners[] = {{"\\newcommand", false},
                                                                      {"\\DeclareMathOperator", false},
                                                                      {"\\NewDocumentCommand", false},
                                                                      {"\\newenvironment", true},
                                                                      {"\\NewDocumentEnvironment", true}};
    std::vector<std::pair<std::string, bool>> names;
    for (const auto& [definer, environment] : kDefiners) {
        for (std::size_t at = preamble.find(definer); at != std::string_view::npos; at = preamble.find(definer, at + 1)) {
            const std::size_t lineStart = preamble.rfind('\n', at);
            const std::string_view before = preamble.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1,
                                                            at - (lineStart == std::string_view::npos ? 0 : lineStart + 1));
            if (before.find('%') != std::string_view::npos) continue;  // commented out
            std::size_t p = at + definer.size();
            if (p < preamble.size() && std::isalpha(static_cast<unsigned char>(preamble[p]))) continue;
            if (p < preamble.size() && preamble[p] == '*') ++p;
            while (p < preamble.size() && (preamble[p] == ' ' || preamble[p] == '\t')) ++p;
            const bool braced = p < preamble.size() && preamble[p] == '{';
            if (braced) ++p;
            if (!environment) {
                if (p >= preamble.size() || preamble[p] != '\\') continue;
                ++p;
            }
            const std::size_t start = p;
            if (braced)
                while (p < preamble.size() && preamble[p] != '}' && preamble[p] != '\\') ++p;
            else
                while (p < preamble.size() && std::isalpha(static_cast<unsigned char>(preamble[p]))) ++p;
            if (p == start || (braced && (p >= preamble.size() || preamble[p] != '}'))) continue;
            names.emplace_back(std::string(preamble.substr(start, p - start)), environment);
        }
    }
    return names;
}

// A document that typesets defines only names its class and packages leave
// free; the packages the head adds may define the same names (amsmath's
// \boxed and \text), and the document's definition must win, so those
// names are freed again before its preamble.
// amsmath's \text also sets the text inside NFSS's own commands (\nfss@text
// is made its inner command); a document's own \text takes that name over,
// so the kernel's \nfss@text, saved before the class line, is put back.
std::string FreeOwnDefinitions(std::string_view preamble, bool amsAdded)
{
    std::string lines;
    const auto free = [&lines](const std::string& name) {
        const bool letters = std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
        lines += letters ? "\\let\\" + name + "\\undefined" : "\\expandafter\\let\\csname " + name + "\\endcsname\\undefined";
    };
    for (const auto& [name, environment] : OwnDefinitions(preamble)) {
        free(name);
        if (environment) free("end" + name);
        if (amsAdded && !environment && name == "text") lines += "\\expandafter\\let\\csname nfss@text\\endcsname\\zksnfsstext";
    }
    if (!lines.empty()) lines += kCrLf;
    return lines;
}

std::string LiteralBlock(const FilterInfo& info, const HeadOptions& options, bool noExtensions, bool pdfTest, bool packagesAdded,
                         bool amsAdded, bool restoredInHead)
{
    std::string block = "%LITERAL";

    const bool extensions = noExtensions && !pdfTest;
    if (options.boxForU || extensions) {
        block += "\r\n%BeginZKSPreambleData\r\n";
        if (options.boxForU) block += "\\providecommand{\\U}[1]{\\protect\\rule{.1in}{.1in}}\r\n";
        if (extensions) block += "\\DeclareGraphicsExtensions{.eps,.EPS,.ps,.PS,.png,.jpg,.gif,.bmp}\r\n";
        block += "%EndZKSPreambleData\r\n";
    }
    const std::string preamble = SlotString(info, 5);
    if (amsAdded && !restoredInHead) block += "\\zksrestore\\zksretake\r\n";
    if (packagesAdded) block += FreeOwnDefinitions(preamble, amsAdded);
    block += preamble;
    if (pdfTest) {
        block += "\r\n%BeginZKSPreambleData\r\n";
        for (const char* line :
             {"\\ifx\\pdfoutput\\relax\\let\\pdfoutput=\\undefined\\fi", "\\newcount\\zkspdfoutput", "\\ifx\\pdfoutput\\undefined\\else",
              "\\ifcase\\pdfoutput\\else", "\\zkspdfoutput=1", "\\ifx\\paperwidth\\undefined\\else",
              "\\ifdim\\paperheight=0pt\\relax\\else\\pdfpageheight\\paperheight\\fi",
              "\\ifdim\\paperwidth=0pt\\relax\\else\\pdfpagewidth\\paperwidth\\fi", "\\fi\\fi\\fi"}) {
            block += line;
            block += kCrLf;
        }
        if (options.driverTest && !options.driverTestText.empty()) {
            block += "\\ifx\\zksdvipdf\\zksundefined\\else\r\n";
            block += options.driverTestText;
            block += "\r\n\\fi\r\n";
        }
        block += "%EndZKSPreambleData";
    }
    block += "\r\n\r\n\\begin{document}\r\nENDLITERAL";
    // A portable file never loads the editor's own macro package.
    ReplaceAll(block, "\\input wyrlatex", "");
    ReplaceAll(block, "\\input{wyrlatex}", "");
    return block;
}

}  // namespace

PortableHead BuildPortableHead(const FilterInfo& info, const HeadOptions& options, const TranslateParagraph& translate)
{
    PortableHead result;
    const int flags = info.Value(kFlagsSlot);
    result.child = (flags & kChild) != 0;
    result.noPackages = (flags & kNoPackages) != 0;
    result.noExtensions = (flags & kNoExtensions) != 0;
    const bool pdfTest = (info.Value(kSaveForModeSlot) & kPdfTest) != 0;
    const bool pdfDriver = pdfTest && options.driverTest;

    HeadBuffer head(info);
    result.straight = LeadingComment(info);

    if (result.child) {
        head.AppendHeadText("%WYRDATA{OutputFilter=ltxport.dll}");
        head.AppendSlotLine("%WYRDATA{Version=", 79, "}");
        head.AppendSlotLine("%WYRDATA{LaTeXparent=", 15, "}");
        head.AppendSlotLine("%WYRDATA{ChildDefaults=%" + std::string(kLineMark), 7, "%}");
        const std::string_view packages = SlotBytes(info, 4);
        const std::size_t inputenc = packages.find("{inputenc}");
        if (inputenc != std::string_view::npos && inputenc > 0 && packages[inputenc - 1] == ']') {
            const std::size_t open = packages.rfind('[', inputenc - 1);
            if (open != std::string_view::npos) SelectEncoding(std::string(packages.substr(open + 1, inputenc - 1 - open - 1)));
        }
        ReplaceAll(head.Text(), kLineMark, kCrLf);
        result.token = std::move(head.Text());
        return result;
    }

    const std::string_view headText = SlotBytes(info, 2);
    if (!headText.empty()) {
        result.straight += headText;
        result.straight += kCrLf;
    }
    // A LaTeX 2.09 document (\documentstyle) is typeset in LaTeX 2e's
    // compatibility mode, which stops at LaTeX 2e commands after the style
    // line (\ensuremath, \newcommand with a default argument), and the export
    // and the packages it adds use them: its check is turned off.
    const char* classLine = info.Text(3);
    const bool compatibility = classLine && std::strstr(classLine, "\\documentstyle");
    if (classLine) AppendLines(head, classLine);
    if (compatibility)
        head.Text() += "\\expandafter\\let\\csname @latex@e@error\\expandafter\\endcsname"
                       "\\csname @gobble\\endcsname";
    AppendPackageLines(head, info, result.noPackages, pdfDriver);
    bool amsAdded = false;
    bool restoredInHead = false;
    if (result.noPackages) head.Text() += "%";
    else
        amsAdded = CompletePackages(head, pdfDriver, compatibility, SlotString(info, 5).find("wyrlatex") != std::string::npos,
                                    options.documentFolder, restoredInHead);
    if (amsAdded) result.straight += KeptClassNamesSetup(!PreambleLoadsFiles(SlotString(info, 5)));
    head.Text() += kLineMark;
    AppendDataLines(head, info, flags, translate);

    std::string& text = head.Text();
    ReplaceAll(text, kCrLf, " ");
    ReplaceAll(text, "\n", " ");
    ReplaceAll(text, "\r", " ");
    ReplaceAll(text, kLineMark, kCrLf);
    text += LiteralBlock(info, options, result.noExtensions, pdfTest, !result.noPackages, amsAdded, restoredInHead);
    result.token = std::move(text);
    return result;
}

}  // namespace ltxport
