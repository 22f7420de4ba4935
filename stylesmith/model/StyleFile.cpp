/*
 * Reads a style file into a set of items, writes the set back, and keeps the catalogue of longer
 * warning texts. Reading creates one item per block, lets it read its own contents, then adds what
 * older files lack and reports names that were used but never defined. Writing follows a fixed
 * order of kinds, with counters and theorems sorted so that an item comes after the one it depends
 * on where that is possible. Both directions make the set the current style for their duration.
 * The warning texts must be loaded before ShowCatalogueWarning can find them.
 */
#include "StyleFile.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/res/Resources.h"

namespace {

// Sets the style current while it is read or written and restores the
// previous one afterwards.
class CurrentStyleScope {
public:
    // Scopes may nest, since each remembers the style it replaced. The destructor also runs when a
    // LogicError unwinds a failed read, so the previous style comes back then too. The set must
    // outlive the scope.
    explicit CurrentStyleScope(StyleItemSet& set) : previous_(GetCurrentStyle()) { SetCurrentStyle(&set); }
    ~CurrentStyleScope() { SetCurrentStyle(previous_); }

private:
    StyleItemSet* previous_;
};

// The keyword written here is what ReadStyleFile hands to CreateItemForKeyword, so the table and
// that function have to agree. The kind is used as an index without a check.
void WriteBlock(CStyleItem* item, StyleOutput& out)
{
    out.PutCommand(ItemKeywords[item->GetKind()]);
    out.PutChar('{');
    out.PutLineEnd();
    item->Write(out);
    out.PutChar('}');
    out.PutLineEnd();
}

void WriteKind(StyleItemSet& set, int kind, StyleOutput& out)
{
    for (CStyleItem* item : set) {
        if (item->GetKind() == kind) WriteBlock(item, out);
    }
}

// Writes a counter only after the counter that resets it, by passing over the set until a pass
// writes nothing. If A resets on B and B on a fixed reset, with A first in the set, pass one
// writes B, pass two A, and pass three ends the loop. CCounter::Write has to set written, or the
// same counter would be written without end.
void WriteCounters(StyleItemSet& set, StyleOutput& out)
{
    for (CStyleItem* item : set) {
        if (auto* c = dynamic_cast<CCounter*>(item)) c->written = 0;
    }
    bool wrote = true;
    while (wrote) {
        wrote = false;
        for (CStyleItem* item : set) {
            auto* c = dynamic_cast<CCounter*>(item);
            if (!c || c->written) continue;
            const std::string& reset = c->ResetOn.Value();
            bool ready = IsFixedReset(reset);
            if (!ready) {
                for (CStyleItem* other : set) {
                    if (other->Name() == reset) {
                        auto* r = dynamic_cast<CCounter*>(other);
                        // A name that belongs to another kind of item gives null here, so the
                        // counter is left for the last loop.
                        ready = r && r->written;
                        break;
                    }
                }
            }
            if (ready) {
                c->Write(out);
                wrote = true;
            }
        }
    }
    // Counters whose reset chain reaches no fixed reset (an unknown name,
    // another kind, a cycle) are saved after the others, not lost.
    for (CStyleItem* item : set) {
        if (auto* c = dynamic_cast<CCounter*>(item); c && !c->written) c->Write(out);
    }
}

// Works like WriteCounters, but only a theorem that is still unwritten holds another back. A
// reference to "Document", to an unknown name or to another kind of item is ready at once, so the
// last loop meets only cycles and what hangs on them.
void WriteTheorems(StyleItemSet& set, StyleOutput& out)
{
    for (CStyleItem* item : set) {
        if (auto* t = dynamic_cast<CTheorem*>(item)) t->written = 0;
    }
    bool wrote = true;
    while (wrote) {
        wrote = false;
        for (CStyleItem* item : set) {
            auto* t = dynamic_cast<CTheorem*>(item);
            if (!t || t->written) continue;
            const std::string& ref = t->CounterRef.Value();
            bool ready = ref == "Document";
            if (!ready) {
                CTheorem* shared = nullptr;
                for (CStyleItem* other : set) {
                    if (other->Name() == ref) {
                        shared = dynamic_cast<CTheorem*>(other);
                        break;
                    }
                }
                ready = shared == nullptr || shared->written;
            }
            if (ready) {
                t->Write(out);
                wrote = true;
            }
        }
    }
    // Theorems whose counters share in a cycle are saved all the same.
    for (CStyleItem* item : set) {
        if (auto* t = dynamic_cast<CTheorem*>(item); t && !t->written) t->Write(out);
    }
}

std::map<std::string, std::string>& ShortTexts()
{
    static std::map<std::string, std::string> m;
    return m;
}
std::map<std::string, std::string>& Explanations()
{
    static std::map<std::string, std::string> m;
    return m;
}
StatusWarningSink& StatusSink()
{
    static StatusWarningSink sink;
    return sink;
}
std::string& WarningsFile()
{
    static std::string path;
    return path;
}

}  // namespace

// Expects blocks of a keyword, an opening brace, the Name entry, the item's own contents and a
// closing brace. Malformed input throws LogicError, and items defined up to then stay in the set.
void ReadStyleFile(StyleItemSet& set, std::string_view input)
{
    CurrentStyleScope scope(set);
    RegisterStandardHandlers();
    // The body-text references are the new style's from here on.
    SetBodyTextFont(nullptr);
    SetBodyTextParagraph(nullptr);
    StyleTokenizer tokenizer(input);
    // Noted before ReadCommand, which already moves on to the next token, so that an unknown
    // keyword is reported with the line where its block begins.
    int blockLine = tokenizer.Line();
    std::string command = tokenizer.ReadCommand();
    // Also reached when the input begins with anything other than a command.
    if (command.empty()) ThrowLogicError("Empty File!");
    while (!command.empty()) {
        tokenizer.ExpectOpen();
        tokenizer.SkipBlanks();
        if (tokenizer.ReadCommand() != "Name") tokenizer.ThrowStyleError();
        tokenizer.ExpectOpen();
        const std::string name = tokenizer.ReadWord();
        // ReadWord yields only permitted letters, so what this catches is an empty name. A digit
        // inside a name stops the word early and fails at ExpectClose.
        if (!IsValidItemName(name)) tokenizer.ThrowStyleError();
        tokenizer.ExpectClose();
        tokenizer.SkipBlanks();
        CStyleItem* item = CreateItemForKeyword(command, name);
        if (item == nullptr) { ThrowLogicError("Unknown item kind \"" + command + "\" in input file, line " + std::to_string(blockLine)); }
        item->Read(tokenizer);
        // When the set refuses the item it is still ours and has to be destroyed here.
        if (!set.DefineItem(item)) DestroyStyleItem(item);
        tokenizer.ExpectClose();
        tokenizer.SkipBlanks();
        blockLine = tokenizer.Line();
        command = tokenizer.ReadCommand();
    }
    // A file without its style information is of an old format, but the
    // style is written in today's: it gets the information that says so,
    // or what is written would be read again as the old format and refused
    // (a trailer's external file, a parameter of a later version).
    if (std::none_of(set.begin(), set.end(), [](const CStyleItem* item) { return item->GetKind() == kKindStyleInfo; })) {
        auto* info = new CStyleInfo("StyleInfo");
        info->Version.Store(3.5);
        set.DefineItem(info);
    }
    const double version = GetStyleFileVersion();
    // The small tolerance absorbs rounding in versions parsed from decimal text. A file of version
    // 2.1 gets the trailer and the two counters, one of 3.0 only the counters, and one of 3.5
    // neither.
    if (version < 2.2 - 1e-9) set.DefineItem(new CTrailer("Trailer"));
    if (version < 3.5 - 1e-9) {
        ShowCatalogueWarning("Converting old style");
        for (const char* name : {"figureCount", "tableCount"}) {
            auto* counter = new CCounter(name);
            counter->SetDefaults();
            set.DefineItem(counter);
        }
    }
    CStyleItem* theoremFont = set.FindItem("TheoremBodyFont");
    // An UnknownItem stands for a name that was referred to but not defined. Replacing it before
    // the check below keeps this font out of the undefined names.
    if (theoremFont == nullptr || dynamic_cast<UnknownItem*>(theoremFont)) {
        auto* font = new CFontNFSS("TheoremBodyFont");
        font->SetDefaults();
        set.DefineItem(font);
    }
    // Names the file refers to but never defines: each is reported with the
    // line of its first use, unless the global parameters excuse it as a
    // macro defined outside the style. The reference keeps the name, so
    // nothing of the file is lost.
    std::string excused;
    if (auto* global = dynamic_cast<CGlobalParams*>(set.FindItem("GlobalParameters"))) excused = global->ExtMacroNames.Value();
    for (const auto& [name, line] : set.ReferencedNames()) {
        if (name.empty() || !dynamic_cast<UnknownItem*>(set.FindItem(name))) continue;
        if (!excused.empty() && excused.find(name) != std::string::npos) continue;
        ReportWarning("The following name was used but never defined: " + name + " (line " + std::to_string(line) + ")");
    }
}

// Items of a kind that appears in none of these lists or calls are not written, so a new kind must
// be added here or it is lost on saving. Within one kind the order of the set is kept, apart from
// counters and theorems.
void WriteStyleFile(StyleItemSet& set, StyleOutput& out)
{
    CurrentStyleScope scope(set);
    for (CStyleItem* item : set) {
        // Written without WriteBlock, as are counters and theorems, so these classes must write
        // their own keyword and braces.
        if (item->GetKind() == kKindStyleInfo) item->Write(out);
    }
    for (int kind : {kKindGlobalParams, kKindShellDescriptor, kKindDocumentVariable, kKindStyleVariable, kKindRule}) {
        WriteKind(set, kind, out);
    }
    WriteCounters(set, out);
    for (int kind : {kKindFont, kKindInline, kKindDisplay, kKindVertical, kKindDivision, kKindList, kKindFloat, kKindParagraph,
                     kKindPageSetup, kKindContentsLevel, kKindIndex, kKindMath}) {
        WriteKind(set, kind, out);
    }
    WriteTheorems(set, out);
    for (int kind : {kKindBibliography, kKindEnvironment, kKindException, kKindTextTag, kKindTrailer}) { WriteKind(set, kind, out); }
}

std::string WriteStyleText(StyleItemSet& set)
{
    StyleOutput out;
    WriteStyleFile(set, out);
    return std::move(out.Text());
}

// ---- Warning catalogue ---------------------------------------------------------------------------

void LoadWarningCatalogue(std::string_view text)
{
    // The text counts only up to the first zero byte, which drops any padding after it.
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    size_t pos = 0;
    while (true) {
        // An empty line ends each entry, the last one included; text after the final separator is
        // not stored.
        const size_t sep = text.find("\r\n\r\n", pos);
        if (sep == std::string_view::npos) break;
        const std::string_view entry = text.substr(pos, sep - pos);
        pos = sep + 4;
        const size_t first = entry.find("\r\n");
        const std::string title(entry.substr(0, first));
        std::string shortLine, explanation;
        if (first != std::string_view::npos) {
            // The first line is the title, the second the short text, the rest the explanation. In
            // "T\r\nS\r\nE" first is 1 and second is 4, so the short text has 4 - 1 - 2 = 1
            // character. An entry with fewer lines leaves the missing parts empty.
            const size_t second = entry.find("\r\n", first + 2);
            shortLine = std::string(
                entry.substr(first + 2, second == std::string_view::npos ? std::string_view::npos : second - first - 2));
            if (second != std::string_view::npos) {
                for (char c : entry.substr(second + 2)) {
                    if (c != '\r') explanation.push_back(c);
                }
            }
        }
        // A title that occurs again replaces the earlier text, and repeated loads add to the same
        // maps.
        ShortTexts()[title] = shortLine;
        Explanations()[title] = explanation;
    }
}

bool LoadWarningCatalogueResource()
{
    // Loaded once and kept for the rest of the run. A failed load is remembered as well, so later
    // calls return false without trying again.
    static std::unique_ptr<lwp::ResModule> module = lwp::LoadResourceModule("stylesmithres");
    if (!module) return false;
    lwp::ResourceHandle found = lwp::FindResource(module.get(), 294, 257);
    if (!found) return false;
    lwp::ResourceData data = lwp::LoadResource(module.get(), found);
    const auto* bytes = reinterpret_cast<const char*>(lwp::LockResource(data));
    // The size is passed along because the data need not end in a zero byte. The texts are copied
    // into the maps, so nothing points into the resource afterwards.
    LoadWarningCatalogue(std::string_view(bytes, lwp::SizeofResource(module.get(), found)));
    return true;
}

void SetStatusWarningSink(StatusWarningSink sink) { StatusSink() = std::move(sink); }
void SetWarningsFilePath(const std::string& path) { WarningsFile() = path; }
const std::string& GetWarningsFilePath() { return WarningsFile(); }

std::string CatalogueShortText(const std::string& title)
{
    // Uses find, because operator[] would add an empty entry for each unknown title.
    auto it = ShortTexts().find(title);
    return it == ShortTexts().end() ? std::string() : it->second;
}

std::string CatalogueExplanation(const std::string& title)
{
    auto it = Explanations().find(title);
    return it == Explanations().end() ? std::string() : it->second;
}

// Sends the short text to the status sink and appends the explanation to the warnings file, each
// only if it is set. An unknown title passes on empty text. The switch behind SetWarningsEnabled
// is not consulted here.
void ShowCatalogueWarning(const std::string& title)
{
    if (StatusSink()) StatusSink()(CatalogueShortText(title));
    if (WarningsFile().empty()) return;
    // Append mode keeps earlier warnings. If the file cannot be opened, the explanation is dropped
    // and the caller is not told.
    if (FILE* f = std::fopen(WarningsFile().c_str(), "a")) {
        const std::string text = CatalogueExplanation(title) + "\n\n";
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}
