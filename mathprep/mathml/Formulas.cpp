#include "mathprep/mathml/Formulas.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "mathprep/engine/Engine.h"
#include "mathprep/nodes/Nodes.h"
#include "platform/dynlib/DynLib.h"

namespace mathprep {

FormulaStats g_formulaStats;

namespace {

using ReplyFn = int (*)(int, const char*);
using InitializeFn = int (*)(const char*, const char*, const char* const*);
using ConvertFn = int (*)(const char*, ReplyFn, int);
using UsePackagesFn = int (*)(const char*);
using IndexedReplyFn = int (*)(int, int, const char*);
using ConvertManyFn = int (*)(int, const char* const*, const int*, IndexedReplyFn);
using ConvertAheadFn = int (*)(int, const char* const*, const int*);

const char* const kOptions[20] = {
    "200",
    "<mml:math class=\"displayedmathml\" mode=\"display\" display=\"block\">",
    "<mml:math class=\"inlinemathml\" display=\"inline\">",
    "mml:",
    "fontfamily=\"Times New Roman\" fontsize=\"120%\"",
    "mathcolor=\"gray\"",
    "mathcolor=\"green\"",
    "mathcolor=\"black\"",
    "mathcolor=\"green\"",
    "true",
    "false",
    "false",
    "0",
    "1",
    "1",
    "(%theequation%)",
    "false",
    "2",
    "true",
    "<mml:mtext class=\"fix-IE-bug\">&ZeroWidthSpace;</mml:mtext></mml:math>",
};

const char kInlineTag[] = "<mml:math>";
const char kDisplayTag[] = "<mml:math class=\"displayedmathml\" mode=\"display\" display=\"block\">";

lwp::LibraryHandle g_library = nullptr;
bool g_initialized = false;
bool g_unavailableReported = false;
ConvertFn g_inline = nullptr;
ConvertFn g_display = nullptr;
UsePackagesFn g_usePackages = nullptr;
ConvertManyFn g_convertMany = nullptr;
ConvertAheadFn g_convertAhead = nullptr;

// Formulas handed over together: each has its place in the lists (an
// empty literal text) that its MathML fills when the batch comes back.
struct PendingFormula {
    std::string text;  // as written, kept when the converter fails
    std::string utf8;  // as the converter gets it
    bool display;
    const char* openingTag;
    TagNode* place;
};
std::vector<PendingFormula> g_pending;
std::vector<std::string> g_batchReplies;
std::vector<char> g_batchMessages;
constexpr size_t kBatchSize = 2000;
// Formulas waiting are handed to the converter in steps of this many while
// the engine reads on, so converting overlaps reading instead of following
// it; the batch at the end then only collects the answers.
constexpr size_t kAheadStep = 128;
size_t g_handedAhead = 0;
// The package list the converter was last given; no text can equal the
// initial value, so each run tells the converter its own list.
const char kNotSent[] = "\x01";
std::string g_packagesSent = kNotSent;
std::string g_folder;
std::string g_reply;
bool g_replyHadMessage = false;
std::map<std::string, bool> g_commandsLacked;
// The replies of the commands asked about together, as one MathML text each.
std::vector<std::string>* g_probeReplies = nullptr;

int CollectProbe(int index, int code, const char* text)
{
    if (!g_probeReplies || index < 0 || static_cast<size_t>(index) >= g_probeReplies->size()) return 1;
    if (code < 1000) {
        (*g_probeReplies)[static_cast<size_t>(index)] += '\n';
        (*g_probeReplies)[static_cast<size_t>(index)] += text ? text : "";
    }
    return 1;
}

int CollectIndexed(int index, int code, const char* text)
{
    if (index < 0 || static_cast<size_t>(index) >= g_batchReplies.size()) return 1;
    if (code < 1000) {
        g_batchReplies[index] += '\n';
        g_batchReplies[index] += text ? text : "";
    } else {
        g_batchMessages[index] = 1;
    }
    return 1;
}

void ReportUnavailable()
{
    if (!g_unavailableReported) {
        Message("\n-- MathML library not available: formulas are kept as TeX" + Location());
        g_unavailableReported = true;
    }
}

int CollectMathML(int code, const char* text)
{
    if (code < 1000) {
        g_reply += '\n';
        g_reply += text ? text : "";
    } else {
        g_replyHadMessage = true;
    }
    return 1;
}

std::string ProgramFolder()
{
    if (!g_folder.empty()) return g_folder;
    char path[501];
    ssize_t n = ::readlink("/proc/self/exe", path, 500);
    if (n <= 0) return std::string();
    std::string p(path, static_cast<size_t>(n));
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

struct Finished {
    NodeList list;
    std::string route;
};

Finished TakeFormula()
{
    Finished f{std::move(g_lists.current), g_lists.hasRoute ? g_lists.route : std::string()};
    g_lists.current = NodeList();
    PopNest();
    return f;
}

std::string FormulaText(const NodeList& list, int delimiter, int count)
{
    std::string text;
    TextWriter w(&text);
    for (int i = 0; i < count && delimiter; ++i) w.AppendByte(static_cast<uint8_t>(delimiter));
    WriteNodes(list, w);
    for (int i = 0; i < count && delimiter; ++i) w.AppendByte(static_cast<uint8_t>(delimiter));
    w.FlushWriter();
    return text;
}

// Hands every formula waiting to the converter to be converted meanwhile.
// The whole list each time: the converter skips those it has answered and
// stops at the first one that changes its state, so no formula is answered
// ahead of a definition that comes before it.
void HandAhead()
{
    std::vector<const char*> texts;
    std::vector<int> display;
    texts.reserve(g_pending.size());
    display.reserve(g_pending.size());
    for (const PendingFormula& f : g_pending) {
        texts.push_back(f.utf8.c_str());
        display.push_back(f.display ? 1 : 0);
    }
    g_convertAhead(static_cast<int>(texts.size()), texts.data(), display.data());
    g_handedAhead = g_pending.size();
}

std::string Latin1ToUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Trimmed(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\n");
    size_t e = s.find_last_not_of(" \t\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// What the document said about itself in its \usepackage lines, kept by
// the format file as "[options]{names}" items: the package names (for the
// converter, comma-separated) and whether inputenc was given utf8.
struct DocumentSettings {
    std::string packages;
    bool utf8 = false;
};

DocumentSettings ReadDocumentSettingsFromList()
{
    DocumentSettings out;
    out.utf8 = g_params.utf8 != 0;
    if (!g_params.packages) return out;
    const std::string items = TokenListText(*g_params.packages.get());
    size_t at = 0;
    while ((at = items.find('[', at)) != std::string::npos) {
        size_t optEnd = items.find(']', at);
        if (optEnd == std::string::npos) break;
        size_t open = items.find('{', optEnd);
        size_t close = open == std::string::npos ? open : items.find('}', open);
        if (close == std::string::npos) break;
        const std::string options = items.substr(at + 1, optEnd - at - 1);
        std::string names = items.substr(open + 1, close - open - 1);
        size_t from = 0;
        while (from <= names.size()) {
            size_t comma = names.find(',', from);
            if (comma == std::string::npos) comma = names.size();
            std::string name = Trimmed(names.substr(from, comma - from));
            if (!name.empty()) {
                if (!out.packages.empty()) out.packages += ',';
                out.packages += name;
                if (name == "inputenc" && options.find("utf8") != std::string::npos) out.utf8 = true;
            }
            from = comma + 1;
        }
        at = close + 1;
    }
    return out;
}

// Read once per change of the list, not once per formula: a long preamble
// and many formulas would otherwise cost their product. A list only grows
// in place, so the same list at the same length is the same text.
DocumentSettings ReadDocumentSettings()
{
    static uint64_t serial = 0;
    static size_t length = 0;
    static int32_t utf8 = -1;
    static DocumentSettings settings;
    const uint64_t nowSerial = g_params.packages ? g_params.packages->Serial() : 0;
    const size_t nowLength = g_params.packages ? g_params.packages->tokens.size() : 0;
    if (serial != nowSerial || length != nowLength || utf8 != g_params.utf8) {
        settings = ReadDocumentSettingsFromList();
        serial = nowSerial;
        length = nowLength;
        utf8 = g_params.utf8;
    }
    return settings;
}

// Converts the text through the export; a formula the converter cannot take
// stays in the document as TeX, so nothing is lost.
void Convert(const std::string& text, bool display, const char* openingTag)
{
    if (text.size() == 2) {
        ++g_formulaStats.empty;
        return;
    }
    if (!g_initialized) LoadMathMLLibrary();
    ConvertFn fn = display ? g_display : g_inline;
    g_reply.clear();
    g_replyHadMessage = false;
    const DocumentSettings settings = ReadDocumentSettings();
    if (g_initialized && g_usePackages && settings.packages != g_packagesSent) {
        // Formulas before the change are converted with the packages of
        // their time.
        FinishFormulas();
        g_usePackages(settings.packages.c_str());
        g_packagesSent = settings.packages;
    }
    const std::string utf8 = settings.utf8 ? text : Latin1ToUtf8(text);
    if (g_initialized && g_convertMany) {
        const size_t before = g_lists.current.size();
        AppendText(std::string());
        if (g_lists.current.size() != before) {
            g_pending.push_back({text, utf8, display, openingTag, static_cast<TagNode*>(g_lists.current.back())});
            if (g_pending.size() >= kBatchSize) FinishFormulas();
            else if (g_convertAhead && g_pending.size() - g_handedAhead >= kAheadStep) HandAhead();
        }
        return;
    }
    if (!g_initialized || !fn || fn(utf8.c_str(), &CollectMathML, 2) != 0) {
        ReportUnavailable();
        ++g_formulaStats.unconverted;
        AppendText(text);
        g_reply.clear();
        return;
    }
    ++g_formulaStats.converted;
    if (g_replyHadMessage) ++g_formulaStats.withErrors;
    AppendText(std::string(openingTag) + g_reply + "</mml:math>");
    g_reply.clear();
}

// A formula inside another one (in the text of an \hbox of a formula) is
// part of the outer formula's TeX: the outer one is converted whole.
bool InsideFormula()
{
    if (g_lists.mode == MathMode) return true;
    for (const NestEntry& e : g_lists.nest)
        if (e.mode == MathMode) return true;
    return false;
}

void BeginMath(uint8_t inner)
{
    PushNest();
    g_lists.mode = MathMode;
    g_lists.inner = inner;
    g_lists.route = g_params.inlineProc ? TokenListText(*g_params.inlineProc.get()) : std::string();
    g_lists.hasRoute = true;
}

}  // namespace

void FinishFormulas()
{
    if (g_pending.empty()) return;
    const size_t n = g_pending.size();
    std::vector<const char*> texts;
    std::vector<int> display;
    for (const PendingFormula& f : g_pending) {
        texts.push_back(f.utf8.c_str());
        display.push_back(f.display ? 1 : 0);
    }
    g_batchReplies.assign(n, std::string());
    g_batchMessages.assign(n, 0);
    const bool ok = g_convertMany(static_cast<int>(n), texts.data(), display.data(), &CollectIndexed) == 0;
    if (!ok) ReportUnavailable();
    for (size_t i = 0; i < n; ++i) {
        PendingFormula& f = g_pending[i];
        if (ok) {
            ++g_formulaStats.converted;
            if (g_batchMessages[i]) ++g_formulaStats.withErrors;
            f.place->text = std::string(f.openingTag) + g_batchReplies[i] + "</mml:math>";
        } else {
            ++g_formulaStats.unconverted;
            f.place->text = f.text;
        }
    }
    g_pending.clear();
    g_handedAhead = 0;
    g_batchReplies.clear();
    g_batchMessages.clear();
}

void SetMathMLLibraryFolder(const std::string& folder) { g_folder = folder; }

namespace {

// The converter is asked with the command alone as a formula: one it lacks
// comes back as an undefined command (its name shown in red text, or an
// error saying so); one it has comes back as its symbol or as a complaint
// about a missing argument. Asking it keeps the answer true for the
// converter actually installed, whatever its version.
bool LacksFromReply(const std::string& name, const std::string& reply)
{
    return reply.find("Undefined control sequence") != std::string::npos ||
           (reply.find("mathcolor=\"red\"") != std::string::npos && reply.find(">\\" + name + "</") != std::string::npos);
}

void AskConverterAbout(const std::vector<std::string>& names)
{
    std::vector<std::string> probes;
    for (const std::string& name : names)
        if (!g_commandsLacked.count(name) && std::find(probes.begin(), probes.end(), "\\" + name) == probes.end())
            probes.push_back("\\" + name);
    if (probes.empty()) return;
    if (!LoadMathMLLibrary() || !g_inline) {
        for (const std::string& p : probes) g_commandsLacked.emplace(p.substr(1), false);
        return;
    }
    // Many at once: the converter's processes share them, one round trip
    // for all (a document defines hundreds of commands).
    if (g_convertMany && probes.size() > 1) {
        std::vector<const char*> texts;
        for (const std::string& p : probes) texts.push_back(p.c_str());
        const std::vector<int> inline_(probes.size(), 0);
        std::vector<std::string> replies(probes.size());
        g_probeReplies = &replies;
        const bool ok = g_convertMany(static_cast<int>(probes.size()), texts.data(), inline_.data(), &CollectProbe) == 0;
        g_probeReplies = nullptr;
        for (size_t i = 0; i < probes.size(); ++i) {
            const std::string name = probes[i].substr(1);
            g_commandsLacked.emplace(name, ok && LacksFromReply(name, replies[i]));
        }
        return;
    }
    for (const std::string& p : probes) {
        g_reply.clear();
        g_replyHadMessage = false;
        const std::string name = p.substr(1);
        g_commandsLacked.emplace(name, g_inline(p.c_str(), &CollectMathML, 2) == 0 && LacksFromReply(name, g_reply));
        g_reply.clear();
        g_replyHadMessage = false;
    }
}

}  // namespace

bool ConverterLacksCommand(const std::string& name)
{
    AskConverterAbout({name});
    return g_commandsLacked.at(name);
}

void AskConverterAboutCommands(const std::vector<std::string>& names) { AskConverterAbout(names); }

void ResetFormulas()
{
    g_formulaStats = FormulaStats();
    g_reply.clear();
    g_unavailableReported = false;
    g_packagesSent = kNotSent;
    // The places of formulas still waiting belong to lists that are gone.
    g_pending.clear();
    g_handedAhead = 0;
    g_commandsLacked.clear();
}

bool LoadMathMLLibrary()
{
    if (g_initialized) return true;
    if (!g_library) {
        std::string folder = ProgramFolder();
        g_library = lwp::LoadLibraryPath(folder + "mlbridge.dll");
        if (!g_library) return false;
        auto init = reinterpret_cast<InitializeFn>(lwp::GetProcByName(g_library, "Initialize"));
        if (!init) return false;
        g_inline = reinterpret_cast<ConvertFn>(lwp::GetProcByName(g_library, "ConvertInline"));
        g_display = reinterpret_cast<ConvertFn>(lwp::GetProcByName(g_library, "ConvertDisplay"));
        // Optional: a converter that can switch packages on is told the
        // document's packages before its first formula.
        g_usePackages = reinterpret_cast<UsePackagesFn>(lwp::GetProcByName(g_library, "UsePackages"));
        // Optional too: a converter that takes many formulas at once gets
        // them in batches, without a round trip per formula.
        g_convertMany = reinterpret_cast<ConvertManyFn>(lwp::GetProcByName(g_library, "ConvertMany"));
        // And one that converts formulas handed over ahead gets them while
        // the document is still being read.
        g_convertAhead = g_convertMany ? reinterpret_cast<ConvertAheadFn>(lwp::GetProcByName(g_library, "ConvertAhead")) : nullptr;
        // Initialize is tried once: a converter that cannot start would
        // cost a start for every formula.
        g_initialized = init(folder.c_str(), "mml:", kOptions) == 0;
    }
    return g_initialized;
}

void BeginInlineMath() { BeginMath(1); }
void BeginDisplayMath() { BeginMath(0); }

void ConvertInlineMath()
{
    Finished f = TakeFormula();
    int delimiter = g_params.dollar;
    bool nested = InsideFormula() && f.route == "kqv";
    if (f.route == "pass" || nested) {
        ++(nested ? g_formulaStats.nested : g_formulaStats.kept);
        if (delimiter) AppendCharNode(static_cast<uint32_t>(delimiter));
        g_lists.current.push_back(NewNode<HListNode>(std::move(f.list)));
        if (delimiter) AppendCharNode(static_cast<uint32_t>(delimiter));
    } else if (f.route == "kqv") {
        Convert(FormulaText(f.list, delimiter, 1), false, kInlineTag);
    } else {
        ++g_formulaStats.dropped;
    }
}

void ConvertDisplayMath()
{
    Finished f = TakeFormula();
    int delimiter = g_params.dollar;
    bool nested = InsideFormula() && f.route == "kqv";
    if (f.route == "pass" || nested) {
        ++(nested ? g_formulaStats.nested : g_formulaStats.kept);
        AppendText(FormulaText(f.list, delimiter, 2));
    } else if (f.route == "kqv") {
        Convert(FormulaText(f.list, delimiter, 2), true, kDisplayTag);
    } else {
        ++g_formulaStats.dropped;
    }
}

void ConvertPlainMath()
{
    Finished f = TakeFormula();
    if (f.route == "kqv" && InsideFormula()) {
        ++g_formulaStats.nested;
        g_lists.current.push_back(NewNode<HListNode>(std::move(f.list)));
    } else if (f.route == "kqv") Convert(FormulaText(f.list, 0, 0), false, kInlineTag);
    else ++g_formulaStats.dropped;
}

}  // namespace mathprep
