#include "PortableWriter.h"

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "AuthorTex.h"
#include "ShortEquations.h"
#include "ByteBuffer.h"
#include "CommandTable.h"
#include "DocumentKeys.h"
#include "FontCommands.h"
#include "DocumentMacros.h"
#include "FileSpec.h"
#include "FilterFile.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "LineLayout.h"
#include "OutputFile.h"
#include "OutputText.h"
#include "ParagraphGrammar.h"
#include "PortableHead.h"
#include "TextString.h"
#include "Translator.h"
#include "platform/fs/FileSystem.h"

namespace ltxport {

namespace {

// The preamble declarations of the document information.
constexpr int kPreambleSlot = 27;
constexpr int kPreambleDataSlot = 5;
// The \QTagDef lines the reader found in the document's head.
constexpr int kTagDefinitionSlot = 18;

// The last paragraph closes whatever environments and lists are open.
constexpr std::string_view kClosingParagraph = "037<p type=\"texpara\" tag=\"Body Text\">";

struct Patch {
    std::unique_ptr<writerframe::DeferredPatch> patch;
    std::int64_t filePosition = -1;
};

struct WriterState {
    filtercore::OutputFile out;
    bool open = false;
    std::string settingsPath;
    std::string tableFolder;
    // The folder of the document exported (its own packages lie there).
    std::string documentFolder;
    std::string preamble;
    std::string head;  // the head token, as made before its translation
    bool child = false;
    bool noPackages = false;
    bool noExtensions = false;
    int paragraphCount = 0;
    int resultFlags = 0;
    writerframe::CommandMap commands;
    grammar::CommandIndex commandIndex;
    ExportState translation;
    // The code TeX reads before the body (the class's and packages' files):
    // what an environment of theirs is.
    filtercore::DocumentCode documentCode;
    bool tableRead = false;
    std::vector<Patch> patches;
    std::string lastText;
    // The head's text from its \begin{document} on, held until the body
    // writes its first text (ExportState::headOpen).
    bool holdHeadEnd = false;
    std::string headEnd;
};

std::unique_ptr<WriterState>& State()
{
    static std::unique_ptr<WriterState> state = std::make_unique<WriterState>();
    return state;
}

WriterState& W() { return *State(); }

// Everything of one export is forgotten, so the next starts afresh.
void ResetWriter() { State() = std::make_unique<WriterState>(); }

std::optional<std::string> NativePath(const std::string& path) { return lwp::ToNativePath(path); }

// The settings file first, then the first "\cmdtableadd{...}" of the
// preamble declarations, whose entries replace those of the same name.
void BuildCommandTable(WriterState& w)
{
    if (w.tableRead) return;
    w.tableRead = true;
    w.commands.clear();
    if (auto path = NativePath(w.settingsPath)) ReadCommandTableFile(*path, w.commands);
    if (const auto added = writerframe::AddedCommandTable(w.preamble, w.tableFolder))
        if (auto path = NativePath(*added)) ReadCommandTableFile(*path, w.commands);
    w.commandIndex = grammar::IndexCommands(w.commands);
}

}  // namespace

int OpenWriter(const FileSpec& path, const FileSpec& settings, const TextString& tableFolder, const TextString& sourcePath,
               const TextString&)
{
    ResetWriter();
    WriterState& w = W();
    w.settingsPath = settings.GetText().str();
    w.tableFolder = tableFolder.str();
    if (const auto source = NativePath(sourcePath.str()); source && !sourcePath.IsEmpty())
        if (const std::size_t slash = source->rfind('/'); slash != std::string::npos) w.documentFolder = source->substr(0, slash);
    const std::optional<std::string> target = NativePath(path.GetText().str());
    if (!target || target->empty() || !w.out.Open(*target)) {
        w.out.Abandon();
        return 0;
    }
    w.open = true;
    return 1;
}

int PutDocumentInfo(FilterInfo* info)
{
    WriterState& w = W();
    if (!w.open || !info) return 0;
    const char* preamble = info->Text(kPreambleSlot);
    w.preamble = preamble ? preamble : "";
    // The reader keeps the document's tag definitions apart from the
    // declarations; the front-matter writers look for them in the latter.
    if (const char* tags = info->Text(kTagDefinitionSlot); tags != nullptr && *tags != '\0') {
        if (!w.preamble.empty() && w.preamble.back() != '\n') w.preamble += "\r\n";
        w.preamble += tags;
    }
    const char* preambleData = info->Text(kPreambleDataSlot);
    w.translation.preambleData = preambleData ? preambleData : "";
    const char* packageLines = info->Text(FilterInfo::kPackageLines);
    if (const char* classLine = info->Text(3); classLine != nullptr && *classLine != '\0') {
        w.documentCode.Reset(std::string(packageLines ? packageLines : "") + "\n" + w.translation.preambleData, classLine,
                             w.documentFolder);
        w.translation.documentCode = &w.documentCode;
    }
    w.translation.verbatimNames = VerbatimDefinitionNames(w.translation.preambleData) +
                                  filtercore::OwnPackageVerbatimNames(
                                      std::string(packageLines ? packageLines : "") + "\n" + w.translation.preambleData, w.documentFolder);
    HeadOptions options;
    const FilterFileState& file = CurrentFilterFile();
    options.boxForU = file.Options() && file.Options()->settingsByte != 0;
    options.driverTest = file.HasExtraPreamble();
    options.driverTestText = file.ExtraPreamble().str();
    options.documentFolder = w.documentFolder;
    PortableHead head = BuildPortableHead(*info, options, [](std::string_view token) {
        ConvertTokenToLatex(token, false);
        // The head ends each definition's line itself.
        std::string text = LastParagraphText();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    });
    w.child = head.child;
    w.noPackages = head.noPackages;
    w.noExtensions = head.noExtensions;
    w.head = std::move(head.token);
    w.holdHeadEnd = !w.child;
    const bool ok = w.out.Write(head.straight) && ConvertTokenToLatex(w.head, true);
    w.paragraphCount = 0;
    return ok ? 1 : 0;
}

namespace {

// An index entry with an index name (\index[name]{entry}, memoir's and
// imakeidx's): the reader knows \index with one argument and keeps the
// entry's braces as its group mark, "\index[name]\QTR{group}{entry}"; the
// group is the entry's argument again.
void JoinNamedIndexEntries(std::string& text)
{
    constexpr std::string_view kGroup = "\\QTR{group}";
    for (const std::string_view command : {"\\index[", "\\glossary["}) {
        for (std::size_t at = text.find(command); at != std::string::npos; at = text.find(command, at + 1)) {
            const std::size_t close = text.find(']', at + command.size());
            if (close != std::string::npos && std::string_view(text).substr(close + 1, kGroup.size()) == kGroup)
                text.erase(close + 1, kGroup.size());
        }
    }
}

// A "%" the reader kept as a character inside the kept text of a command
// that reads a URL (\url{a%20b}; isUrl(name) for its name) would be read as
// a comment running over the field's closing brace: it stands as this mark
// while the paragraph is read, and is the sign again in the written text.
// In any other kept command's text a "%" is the comment the author wrote.
constexpr std::string_view kKeptPercentMark = "LWkeptPERCENTsign";

void MarkKeptPercentSigns(std::string& text, const std::function<bool(std::string_view name)>& isUrl)
{
    constexpr std::string_view kKept = "\\QTO{";
    for (std::size_t at = text.find(kKept); at != std::string::npos; at = text.find(kKept, at + 1)) {
        const std::size_t nameEnd = filtercore::BraceGroupEnd(text, at + kKept.size() - 1);
        if (nameEnd == std::string::npos || nameEnd >= text.size() || text[nameEnd] != '{') continue;
        if (!isUrl(std::string_view(text).substr(at + kKept.size(), nameEnd - 1 - (at + kKept.size())))) continue;
        std::size_t end = filtercore::BraceGroupEnd(text, nameEnd);
        if (end == std::string::npos) continue;
        for (std::size_t i = nameEnd + 1; i + 1 < end; ++i) {
            if (text[i] == '\\') {
                // A counted block (verbatim text, a comment) is passed whole.
                for (const std::string_view block :
                     {std::string_view("\\QTv{"), std::string_view("\\QTvs{"), std::string_view("\\QCOM{")}) {
                    if (text.compare(i, block.size(), block) != 0) continue;
                    const std::size_t close = text.find('}', i + block.size());
                    if (close != std::string::npos) i = close + 1 + std::strtoul(text.c_str() + i + block.size(), nullptr, 10);
                    break;
                }
                ++i;
                continue;
            }
            if (text[i] != '%') continue;
            text.replace(i, 1, kKeptPercentMark);
            end += kKeptPercentMark.size() - 1;
            i += kKeptPercentMark.size() - 1;
        }
    }
}

// The paragraph the reader writes for a list's arguments,
// "\listdeflabel{label} \listdecls{declarations}" after its header, as the
// arguments of the list's \begin ("{label}{declarations}"); false, the
// text unchanged, for any other paragraph.
bool TakeListArguments(std::string_view text, std::string& arguments)
{
    const std::size_t header = text.find('>');
    std::size_t at = filtercore::SkipBlanks(text, header == std::string_view::npos ? 0 : header + 1);
    std::string taken;
    for (const std::string_view name : {std::string_view("\\listdeflabel"), std::string_view("\\listdecls")}) {
        at = filtercore::SkipBlanks(text, at);
        if (text.compare(at, name.size(), name) != 0) return false;
        const std::size_t open = filtercore::SkipBlanks(text, at + name.size());
        const std::size_t end = filtercore::BraceGroupEnd(text, open);
        if (end == std::string_view::npos) return false;
        taken += text.substr(open, end - open);
        at = end;
    }
    if (text.find_first_not_of(" \t\r\n", at) != std::string_view::npos) return false;
    arguments = taken;
    return true;
}

}  // namespace

bool ConvertTokenToLatex(std::string_view text, bool write)
{
    WriterState& w = W();
    BuildCommandTable(w);
    ExportState& state = w.translation;
    state.commands = &w.commands;
    state.commandIndex = &w.commandIndex;
    state.preamble = w.preamble;
    state.paragraphCount = w.paragraphCount;
    // A paragraph that does not parse must not leave half its structure
    // changes behind.
    const ExportState before = state;
    std::string expanded(text);
    // An inline listing is written as it stands, its marked braces as the
    // braces; one whose text holds a "%" is written as verbatim text of
    // its characters: kept as written, the sign would be read as a comment
    // running over the rest of the paragraph's line.
    KeptInlineListingsAsVerbatim(expanded, KeptListings::kWithCommentSign);
    MarkKeptPercentSigns(expanded, [&](std::string_view name) { return w.documentCode.ReadsUrl("\\" + std::string(name)); });
    writerframe::PrepareParagraph(expanded);
    if (TakeListArguments(expanded, state.listArguments)) {
        w.lastText.clear();
        return true;
    }
    JoinNamedIndexEntries(expanded);
    writerframe::OutputText fragment;
    std::vector<std::unique_ptr<writerframe::DeferredPatch>> patches;
    int commandFlags = 0;
    auto translate = [&](const std::string& source) {
        grammar::ParseState parse(source, &w.commands, nullptr);
        parse.SetCommandIndex(&w.commandIndex);
        Translator translator(state, parse);
        parse.SetSink(&translator);
        if (!parse.Parse()) {
            state = before;
            return false;
        }
        fragment.Swap(translator.Output());
        patches = translator.TakePatches();
        commandFlags = parse.CommandFlags();
        return true;
    };
    // A group the reader leaves open at the paragraph's end (a size
    // declaration whose group ran over an empty line) is closed there.
    auto closed = [&] {
        int open = 0;
        for (std::size_t i = 0; i < expanded.size(); ++i) {
            if (expanded[i] == '\\') ++i;
            else if (expanded[i] == '{') ++open;
            else if (expanded[i] == '}') --open;
        }
        return open > 0 ? expanded + std::string(static_cast<std::size_t>(open), '}') : std::string();
    };
    std::string repaired;
    if (!translate(expanded) && ((repaired = closed()).empty() || !translate(repaired))) {
        // Never dropped, and never breaking the typesetting: what cannot be
        // read is kept as comment lines behind a comment that says so.
        fragment.Write("\r\n% The next lines could not be read and are kept as comments.\r\n%");
        // They hold the author's TeX, not the editor's markup.
        const auto header = text.find('>');
        const std::string body = filtercore::AuthorTex(header == std::string_view::npos ? text : text.substr(header + 1));
        for (std::size_t i = 0; i < body.size(); ++i) {
            const char c = body[i];
            if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') continue;
            if (c == '\r' || c == '\n') fragment.Write("\r\n%");
            else fragment.WriteChar(c);
        }
    }
    std::string& out = fragment.text;
    for (std::size_t at = out.find(kKeptPercentMark); at != std::string::npos; at = out.find(kKeptPercentMark, at + 1))
        out.replace(at, kKeptPercentMark.size(), "%");
    if (!out.empty() && out.substr(out.size() - std::min<std::size_t>(2, out.size())) != "\r\n") out += "\r\n";
    w.lastText = out;
    if (!write) return true;
    if (std::exchange(w.holdHeadEnd, false)) {
        const std::size_t begin = out.rfind("\\begin{document}");
        if (begin != std::string::npos && patches.empty() && fragment.anchors.empty()) {
            w.headEnd = out.substr(begin);
            out.erase(begin);
            state.headOpen = true;
        }
    } else if (state.headOpen && !out.empty()) {
        // The body's first text: the title's fields, then the head's end.
        const std::string end = state.headFields + (state.headFields.empty() ? "" : "\r\n") + w.headEnd;
        state.headOpen = false;
        state.headFields.clear();
        w.headEnd.clear();
        if (!w.out.Write(end)) return false;
    }
    for (auto& patch : patches) w.patches.push_back(Patch{std::move(patch), -1});
    for (writerframe::DeferredPatch* a : fragment.anchors) {
        for (Patch& p : w.patches)
            if (p.patch.get() == a) p.filePosition = w.out.Tell() + a->position;
    }
    w.resultFlags |= commandFlags;
    ++w.paragraphCount;
    return w.out.Write(out);
}

const std::string& LastParagraphText() { return W().lastText; }

void SetPortableOptions(const PortableOptions& options) { W().translation.options = options; }

int PutWriterText(ByteBuffer* token)
{
    WriterState& w = W();
    if (!w.open) return 0;
    if (!token || token->GetLength() == 0) return 1;
    const char* bytes = token->LockRead();
    if (!bytes) return 0;
    std::string copy;
    copy.reserve(token->GetLength());
    for (const char *p = bytes, *end = bytes + token->GetLength(); p < end;) {
        const void* nul = std::memchr(p, '\0', static_cast<std::size_t>(end - p));
        const char* stop = nul ? static_cast<const char*>(nul) : end;
        copy.append(p, stop);
        p = stop + 1;
    }
    token->UnlockRead();
    return ConvertTokenToLatex(copy, true) ? 1 : 0;
}

int CloseWriter(int* resultFlags)
{
    WriterState& w = W();
    if (!w.open) {
        if (resultFlags) *resultFlags = 0;
        return -1;
    }
    bool ok = ConvertTokenToLatex(kClosingParagraph, true);
    // A body that wrote no text still has its head's end.
    if (w.translation.headOpen) {
        ok = ok && w.out.Write(w.translation.headFields + (w.translation.headFields.empty() ? "" : "\r\n") + w.headEnd);
        w.translation.headOpen = false;
    }
    if (w.translation.subequationsOpen) ok = ok && w.out.Write("\r\n\\end{subequations}");
    if (!w.child) ok = ok && w.out.Write("\r\n\\end{document}\r\n");
    // Written over the "{9}" that opens the placeholder: never shorter.
    std::string width = BibliographyWidthText(w.translation);
    if (width.size() < 3) width.resize(3, ' ');
    for (const Patch& p : w.patches)
        if (p.filePosition >= 0) ok = ok && w.out.WriteAt(p.filePosition, width);
    w.resultFlags |= w.translation.resultFlags;
    ok = ok && !w.out.Failed() && w.out.Commit();
    if (!ok) w.out.Abandon();
    if (resultFlags) *resultFlags = w.resultFlags;
    ResetWriter();
    return ok ? 0 : -1;
}

void RegisterWriter()
{
    static const NativeWriterEntry entry = {&OpenWriter, &CloseWriter};
    CurrentFilterFile().SetNativeWriter(&entry);
}

}  // namespace ltxport
