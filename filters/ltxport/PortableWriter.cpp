#include "PortableWriter.h"

#include <memory>
#include <optional>
#include <vector>

#include "ByteBuffer.h"
#include "CommandTable.h"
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
#include "platform/fs/FileSystem.h"

namespace ltxport {

namespace {

// The preamble declarations of the document information.
constexpr int kPreambleSlot = 27;

// The last paragraph closes whatever environments and lists are open.
constexpr std::string_view kClosingParagraph = "037<p type=\"texpara\" tag=\"Body Text\">";

struct Patch {
    std::unique_ptr<writerframe::DeferredPatch> patch;
    std::int64_t filePosition = 0;
    std::string text;
};

struct WriterState {
    filtercore::OutputFile out;
    bool open = false;
    std::string settingsPath;
    std::string tableFolder;
    std::string preamble;
    std::string head;   // the head token, as made before its translation
    bool child = false;
    bool noPackages = false;
    bool noExtensions = false;
    int paragraphCount = 0;
    int resultFlags = 0;
    bool subequationsOpen = false;
    writerframe::CommandMap commands;
    bool tableRead = false;
    std::vector<Patch> patches;
    std::string lastText;
};

std::unique_ptr<WriterState>& State()
{
    static std::unique_ptr<WriterState> state = std::make_unique<WriterState>();
    return state;
}

WriterState& W() { return *State(); }

// Everything of one export is forgotten, so the next starts afresh.
void ResetWriter() { State() = std::make_unique<WriterState>(); }

std::optional<std::string> NativePath(const std::string& path)
{
    return lwp::ToNativePath(path);
}

// The settings file first, then the first "\cmdtableadd{...}" of the
// preamble declarations, whose entries replace those of the same name.
void BuildCommandTable(WriterState& w)
{
    if (w.tableRead) return;
    w.tableRead = true;
    w.commands.clear();
    if (auto path = NativePath(w.settingsPath)) ReadCommandTableFile(*path, w.commands);
    constexpr std::string_view kAdd = "\\cmdtableadd{";
    const auto start = w.preamble.find(kAdd);
    if (start == std::string::npos) return;
    const auto nameStart = start + kAdd.size();
    const auto close = w.preamble.find('}', nameStart);
    if (close == std::string::npos) return;
    std::string name = w.preamble.substr(nameStart, close - nameStart);
    std::string joined = w.tableFolder;
    if (!joined.empty() && joined.back() != '/' && joined.back() != '\\') joined += '/';
    joined += name;
    if (auto path = NativePath(joined)) ReadCommandTableFile(*path, w.commands);
}

// What the paragraph translation leaves in a fragment: the paragraph's
// own markup after its header, laid out as the paragraph's tag asks.
class ParagraphOutput : public grammar::ReductionSink {
public:
    void Reduce(int production, grammar::Span span) override
    {
        if (production == 5 || production == 7) bodyStart_ = span.end;
    }
    std::int32_t BodyStart() const { return bodyStart_; }

private:
    std::int32_t bodyStart_ = 0;
};

}  // namespace

int OpenWriter(const FileSpec& path, const FileSpec& settings, const TextString& tableFolder,
               const TextString&, const TextString&)
{
    ResetWriter();
    WriterState& w = W();
    w.settingsPath = settings.GetText().str();
    w.tableFolder = tableFolder.str();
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
    HeadOptions options;
    const FilterFileState& file = CurrentFilterFile();
    options.boxForU = file.Options() && file.Options()->settingsByte != 0;
    options.driverTest = file.HasExtraPreamble();
    options.driverTestText = file.ExtraPreamble().str();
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
    const bool ok = w.out.Write(head.straight) && ConvertTokenToLatex(w.head, true);
    w.paragraphCount = 0;
    return ok ? 1 : 0;
}

bool ConvertTokenToLatex(std::string_view text, bool write)
{
    WriterState& w = W();
    BuildCommandTable(w);
    ParagraphOutput sink;
    grammar::ParseState parse(text, &w.commands, &sink);
    writerframe::OutputText fragment;
    if (parse.Parse()) {
        fragment.Write(parse.Text({sink.BodyStart(), static_cast<std::int32_t>(text.size())}));
        LayOutLines(fragment, grammar::TagKind(parse.ParagraphTag()));
    } else {
        // Never dropped: what cannot be read is written as it stands,
        // behind a comment that says so.
        fragment.Write("% The next lines could not be read and are written as they stand.\r\n");
        const auto header = text.find('>');
        fragment.Write(header == std::string_view::npos ? text : text.substr(header + 1));
    }
    std::string& out = fragment.text;
    if (!out.empty() && out.substr(out.size() - std::min<std::size_t>(2, out.size())) != "\r\n")
        out += "\r\n";
    w.lastText = out;
    if (!write) return true;
    for (writerframe::DeferredPatch* a : fragment.anchors) {
        for (Patch& p : w.patches)
            if (p.patch.get() == a) p.filePosition = w.out.Tell() + a->position;
    }
    w.resultFlags |= parse.CommandFlags();
    ++w.paragraphCount;
    return w.out.Write(out);
}

const std::string& LastParagraphText() { return W().lastText; }

int PutWriterText(ByteBuffer* token)
{
    WriterState& w = W();
    if (!w.open) return 0;
    if (!token || token->GetLength() == 0) return 1;
    const char* bytes = token->LockRead();
    if (!bytes) return 0;
    std::string copy;
    copy.reserve(token->GetLength());
    for (std::uint32_t i = 0; i < token->GetLength(); ++i)
        if (bytes[i] != '\0') copy += bytes[i];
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
    if (w.subequationsOpen) ok = ok && w.out.Write("\r\n\\end{subequations}");
    if (!w.child) ok = ok && w.out.Write("\r\n\\end{document}\r\n");
    for (const Patch& p : w.patches) ok = ok && w.out.WriteAt(p.filePosition, p.text);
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
