/*
 * Delivers requests to whichever part of the running application should answer them, and gives the
 * editor free functions over the application object. Routing asks the active probe first, then the
 * view, the document and the application, and stops at the first one present. The functions fetch
 * the application anew through App() and fall back to a neutral result such as zero, null or an
 * empty text without one. The request queue, the parser table cache and the jump history hold
 * their own state and do not touch the application here.
 */
#include "RequestRouting.h"

#include <cstring>

#include "OptionSlots.h"
#include "ResIdTable.h"
#include "TextConvert.h"
#include "TextRun.h"
#include "RequestCodes.h"

namespace {

// The running application, from the installed services (null without one).
CLumenwriteApp* App() { return Services().app; }

// The innermost living probe. Each probe remembers the one before it and puts it back when
// destroyed, so probes must end in the reverse order of their creation, as local objects do.
RequestProbe* activeProbe = nullptr;

// Status panes the application functions write.
constexpr int kMessagePane = 6;
constexpr int kPane4 = 4;

// User-interface strings of the settings-file name.
constexpr unsigned kDefaultUserNameId = 4077;
constexpr unsigned kSettingsFileFormatId = 4256;
constexpr int kUserFolderId = 10002;
// The login name is asked with a buffer that doubles up to this many
// characters while the system wants more room.
constexpr std::uint32_t kFirstNameRoom = 256;
constexpr std::uint32_t kMaxNameRoom = 0x40000;

// Sixteenths of a TeX point per 144000 twips (100 inches).
constexpr std::int32_t kTwipsPer100In = 144000;
constexpr std::int32_t kSixteenthsPer100In = 16 * 7227;

// A format with exactly one "%s" and otherwise only "%%": anything else in
// a resource text would read arguments that are not there.
bool TakesOneText(const TextString& format)
{
    // Stepping over the character after each percent sign keeps "%%s" from counting as a text: it
    // is a literal percent followed by an s. A lone percent at the end sees the zero and is
    // refused.
    int texts = 0;
    for (int i = 0; i < format.GetLength(); ++i) {
        if (format[i] != '%') continue;
        const char next = i + 1 < format.GetLength() ? format[i + 1] : '\0';
        if (next == 's') ++texts;
        else if (next != '%') return false;
        ++i;
    }
    return texts == 1;
}

void ShowMessage(const TextString& text)
{
    // The last argument tells the application to clear the pane, so an empty text clears it
    // instead of showing a blank message.
    if (App()) App()->SetStatusText(kMessagePane, text.c_str(), text.IsEmpty());
}

}  // namespace

// ---- Routing ----------------------------------------------------------------------

RequestProbe::RequestProbe() : previous_(activeProbe) { activeProbe = this; }
RequestProbe::~RequestProbe() { activeProbe = previous_; }
bool RequestProbe::IsProbing() { return activeProbe != nullptr; }

bool RouteRequest(EngineRequest& request, bool queued)
{
    // Tested before the application is looked up, so a probe records and answers true even when no
    // application runs. It keeps a copy, which stays valid after the caller's request is gone.
    if (activeProbe) {
        activeProbe->routed_.push_back(std::make_unique<EngineRequest>(request));
        return true;
    }
    if (!App()) return false;
    // The first target found has the final word: a false from the view is returned as it is, and
    // the document is not tried after it.
    if (ViewRequestEntry* view = App()->GetActiveEditView()) {
        return queued ? view->PostRequest(request, ViewRequestEntry::kPostQueued) : view->ExecuteRequest(request);
    }
    const int mode = queued ? CLumenwriteDoc::kQueued : CLumenwriteDoc::kImmediate;
    if (CLumenwriteDoc* document = App()->GetRequestTarget()) return document->ExecuteRequest(mode, request);
    return App()->ExecuteRequest(mode, request);
}

void RequestQueue::Append(const EngineRequest& request) { items_.push_back(std::make_unique<EngineRequest>(request)); }

int RequestQueue::RunQueued(const std::function<bool(EngineRequest&)>& execute, const std::function<bool()>& keepGoing)
{
    int run = 0;
    // The newest request runs first. With A and B waiting, B runs, and if B queues C, then C runs
    // before A. keepGoing is asked before each request is taken, so whatever remains when it turns
    // false stays in the queue.
    while (!items_.empty() && (!keepGoing || keepGoing())) {
        // Taken off before it runs: what it queues itself goes on the end.
        std::unique_ptr<EngineRequest> request = std::move(items_.back());
        items_.pop_back();
        // The request is owned by the local pointer by now, so execute may append to the queue or
        // clear it without destroying the request it is working on. Without an execute function
        // the request is dropped but still counted.
        if (execute) execute(*request);
        ++run;
    }
    return run;
}

// ---- Parser tables ------------------------------------------------------------------

const void* ParserTableCache::Acquire(int type, int id)
{
    if (type != kLexerTables && type != kParserTables) return nullptr;
    for (Entry& entry : entries_) {
        if (entry.type == type && entry.id == id) {
            ++entry.uses;
            return entry.table;
        }
    }
    // A failed load leaves no entry behind, so the next Acquire for the same type and id asks the
    // loader again.
    const void* table = loader_ ? loader_(type, id) : nullptr;
    if (!table) return nullptr;
    entries_.push_back(Entry{type, id, table, 1});
    return table;
}

int ParserTableCache::Release(int type, const void* table)
{
    for (Entry& entry : entries_) {
        if (entry.type == type && entry.table == table && table != nullptr) {
            // The count stops at zero and the entry stays, so a later Acquire finds the tables
            // without loading them. Surplus releases return 0, unlike the -1 for unknown tables.
            if (entry.uses > 0) --entry.uses;
            return entry.uses;
        }
    }
    return -1;
}

int ParserTableCache::UseCount(int type, int id) const
{
    for (const Entry& entry : entries_)
        if (entry.type == type && entry.id == id) return entry.uses;
    return 0;
}

// ---- Jump history -------------------------------------------------------------------

bool JumpHistory::Record(const LinkTarget& from, const LinkTarget& to, bool skip)
{
    // A jump with a known origin is recorded only from a place of kind 2 and without skip. The
    // origin goes in as well unless it is already the newest entry, so that Back can return to it.
    if (from.kind != 0) {
        if (skip || from.kind != 2) return false;
        if (!NewestIs(from)) {
            Append(from);
            Append(to);
        } else if (!NewestIs(to)) {
            Append(to);
        }
        // Entries after the current one are not cut off; new ones go on the end. With A, B, C and
        // the user back at A, a jump from A to D gives A, B, C, A, D with index 4 current.
        current_ = Count() - 1;
        return true;
    }
    if (to.kind == 3) {
        // Without an origin, a repeated link target is dropped only while the newest entry is
        // current. After going back, the same target is appended again.
        const bool atNewest = !entries_.empty() && current_ == Count() - 1;
        if (atNewest && to.path == CurrentPath() && entries_.back()->location == to.location) return true;
        Append(to);
    } else if (to.kind == 2) {
        if (!NewestIs(to)) Append(to);
    } else {
        return false;
    }
    current_ = Count() - 1;
    return true;
}

void JumpHistory::RemoveLast()
{
    if (!entries_.empty()) entries_.pop_back();
    // Wherever the user stood, the newest remaining entry becomes current; an emptied history
    // gives -1.
    current_ = Count() - 1;
}

JumpEntry* JumpHistory::Forward()
{
    // An empty history stops here too, since both sides are then -1.
    if (current_ >= Count() - 1) return nullptr;
    ++current_;
    return entries_[static_cast<size_t>(current_)].get();
}

JumpEntry* JumpHistory::Back()
{
    if (current_ <= 0 || entries_.empty()) return nullptr;
    --current_;
    return entries_[static_cast<size_t>(current_)].get();
}

const char* JumpHistory::ListText(ByteBuffer& buffer) const
{
    buffer.SetLength(0);
    // Entries (a, One) and (b, Two) give "b: Two", a zero, "a: One", a zero. The position in this
    // list is the index EntryFromNewest takes.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        buffer.AppendText((*it)->path.c_str());
        buffer.AppendText(": ");
        buffer.AppendTextZ((*it)->title.c_str());
    }
    return buffer.GetData();
}

JumpEntry* JumpHistory::EntryFromNewest(int i) const
{
    if (i < 0 || i >= Count()) return nullptr;
    return entries_[static_cast<size_t>(Count() - 1 - i)].get();
}

TextString JumpHistory::CurrentPath() const
{
    if (current_ < 0 || current_ >= Count()) return TextString();
    return entries_[static_cast<size_t>(current_)]->path;
}

// ---- Application functions ---------------------------------------------------------------

void SetAppGlobal(std::uint8_t value)
{
    if (App()) App()->SetAppGlobalValue(value);
}

std::uint8_t GetAppGlobal() { return App() ? App()->AppGlobal() : 0; }

void ShowStatusText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ShowMessage(format ? FormatTextV(format, args) : TextString());
    va_end(args);
}

void FormatMessageText(unsigned id, ...)
{
    TextString format;
    // Returning before the pane is touched leaves the earlier message standing when the string is
    // missing. Id 0 skips the loading and goes on with an empty format, which clears the pane.
    if (id != 0 && (!LoadResText(format, id) || format.IsEmpty())) return;
    va_list args;
    va_start(args, id);
    ShowMessage(format.IsEmpty() ? TextString() : FormatTextV(format.c_str(), args));
    va_end(args);
}

void ShowFormattedMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ShowMessage(format ? FormatTextV(format, args) : TextString());
    va_end(args);
}

void ShowStatusPane4(const char* text)
{
    // Here the clear flag follows the pointer and not the text: an empty string is passed on with
    // the flag off, unlike in pane 6.
    if (App()) App()->SetStatusText(kPane4, text ? text : "", text == nullptr);
}

void BeginWaitCursor()
{
    if (App()) App()->BeginWaitCursor();
}

void EndWaitCursor()
{
    if (App()) App()->EndWaitCursor();
}

std::int32_t SetBusyOn()
{
    if (!App()) return 0;
    // Calls nest through the count kept in the application. Two SetBusyOn calls give 1 and 2, and
    // the display switches only at 1; it goes off when the second SetBusyOff brings the count to
    // 0.
    const std::int32_t count = App()->BusyCount() + 1;
    App()->SetBusyCount(count);
    if (count == 1) App()->SetBusyDisplay(true);
    return count;
}

std::int32_t SetBusyOff()
{
    if (!App()) return 0;
    // An unmatched SetBusyOff must not drive the counter below zero, or the
    // next busy phase would never show.
    if (App()->BusyCount() <= 0) return 0;
    const std::int32_t count = App()->BusyCount() - 1;
    App()->SetBusyCount(count);
    if (count == 0) App()->SetBusyDisplay(false);
    return count;
}

bool UserAbort() { return App() && App()->UserAbort(); }

void ShowCaretContext(const OptionSlots* slots, bool withMessage)
{
    if (App() && slots) App()->CaretContextDisplay(*slots, withMessage);
}

const char* ActiveViewProductName()
{
    // Takes the document from the active view, while the tag properties and the document name
    // below come from the request target and so do not need a view.
    if (!App()) return nullptr;
    ViewRequestEntry* view = App()->GetActiveEditView();
    CLumenwriteDoc* document = view ? view->Document() : nullptr;
    return document ? document->ProductName() : nullptr;
}

OptionSlots* AppOptionSlots() { return App() ? &App()->AppOptionSlots() : nullptr; }

int StatusTextId(int type)
{
    switch (type) {
    case 1:
    case 2: return 4134;
    case 3:
    case 9: return 4135;
    case 4: return 4136;
    case 5: return 4137;
    case 6: return 4138;
    case 7: return 4139;
    case 8: return 4140;
    default: return 0;
    }
}

TagProperties* ActiveTagProperties()
{
    CLumenwriteDoc* document = App() ? App()->GetRequestTarget() : nullptr;
    return document ? document->GetTagProperties() : nullptr;
}

TextString ActiveDocumentName()
{
    CLumenwriteDoc* document = App() ? App()->GetRequestTarget() : nullptr;
    return document ? document->PathName() : TextString();
}

TextString GetAppFolderPath(int id) { return App() ? App()->GetFolderPath(id) : TextString(); }

bool UserSettingsFile(FileSpec& out)
{
    TextString name;
    if (App()) {
        std::uint32_t room = kFirstNameRoom;
        for (;;) {
            // The extra byte gives the terminator set below a place even when the name fills the
            // whole room.
            std::vector<char> buffer(room + 1, '\0');
            // The size is passed by reference, so it is set again for each try.
            std::uint32_t size = room;
            const int status = App()->GetLoginName(buffer.data(), size);
            if (status == 0) {
                buffer[room] = '\0';
                name = buffer.data();
                break;
            }
            // Only status 1 asks for more room; another failure ends the search at once. The room
            // doubles from 256 up to 262144, and a failure at that size leaves the name empty, so
            // the default name is used.
            if (status != 1 || room >= kMaxNameRoom) break;
            room = room * 2 < kMaxNameRoom ? room * 2 : kMaxNameRoom;
        }
    }
    if (name.IsEmpty()) LoadResText(name, kDefaultUserNameId);
    TextString format;
    // The format is checked before use because it comes from a resource and is about to be given
    // exactly one argument.
    if (name.IsEmpty() || !LoadResText(format, kSettingsFileFormatId) || !TakesOneText(format)) {
        out.Clear();
        return false;
    }
    // The name is only ever an argument, never part of the format.
    TextString fileName = FormatText(format.c_str(), name.c_str());
    out = FileSpec(FileSpec(GetAppFolderPath(kUserFolderId)), fileName);
    return !out.IsEmpty();
}

const void* AcquireParserTable(int type, int id)
{
    ParserTableCache* cache = App() ? App()->ParserTables() : nullptr;
    return cache ? cache->Acquire(type, id) : nullptr;
}

void ReleaseParserTable(int type, const void* table)
{
    if (ParserTableCache* cache = App() ? App()->ParserTables() : nullptr) cache->Release(type, table);
}

bool QueueEngineEvent(std::int32_t value, bool flag)
{
    CLumenwriteDoc* document = App() ? App()->GetRequestTarget() : nullptr;
    DocumentCommandTarget* target = document ? document->CommandTarget() : nullptr;
    // Without a target no request is built. The request goes out queued, so it does not run inside
    // this call, and a living probe only records it.
    if (!target) return false;
    EngineRequest request(req::ReqEngineEvent, target);
    request.SetInteger(0, value);
    request.SetInteger(2, flag ? 1 : 0);
    return RouteRequest(request, true);
}

int GetFieldOfBarList(char* buffer, int size, const char* text, int n)
{
    if (!buffer || size <= 0) return 0;
    const char* start = text ? text : "";
    // Field 1 of "a|b|c" is "b". When the bars run out, start moves to the closing zero, so field
    // 3 comes out empty. An n of zero or less skips the loop and gives the first field.
    for (int i = 0; i < n; ++i) {
        const char* bar = std::strchr(start, '|');
        if (!bar) {
            start += std::strlen(start);
            break;
        }
        start = bar + 1;
    }
    const char* end = std::strchr(start, '|');
    size_t length = end ? static_cast<size_t>(end - start) : std::strlen(start);
    // One byte is held back for the zero, so a size of 4 keeps at most three characters.
    if (length > static_cast<size_t>(size - 1)) length = static_cast<size_t>(size - 1);
    std::memcpy(buffer, start, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

bool IsNumberText(const char* text)
{
    if (!text) return false;
    const char* p = text;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (*p == ' ') ++p;
    if (*p == '-') ++p;
    // Digits on both sides of the point are counted together: "5." and ".5" pass, "." alone does
    // not.
    int digits = 0;
    while (isDigit(*p)) ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (isDigit(*p)) ++p, ++digits;
    }
    if (digits == 0) return false;
    if (*p == 'E' || *p == 'e') {
        ++p;
        if (*p == '-') ++p;
        // An exponent needs a digit of its own, so "1e" and "1e-" are refused. A plus sign is
        // accepted neither here nor in front.
        if (!isDigit(*p)) return false;
        while (isDigit(*p)) ++p;
    }
    while (*p == ' ') ++p;
    return *p == '\0';
}

std::int32_t KeyboardLayoutFlag() { return App() ? App()->GetKeyboardLayoutFlag() : 0; }

void KeyboardLayoutInfo(std::int32_t& first, std::int32_t& second)
{
    std::int32_t a = 1;
    std::int32_t b = 1;
    // Both values are set again on failure, since the call may have changed one of them before
    // giving up.
    if (App() && !App()->GetKeyboardLayoutInfo(a, b)) a = b = 1;
    first = a;
    second = b;
}

std::int32_t LayoutCodePage() { return App() ? App()->GetLayoutCodePage() : 0; }

int WideToKeyboardBytes(char16_t ch, char* buffer, int size, std::uint32_t flags)
{
    if (!App() || !buffer || size <= 0) return 0;
    return App()->WideCharToKeyboardBytes(ch, buffer, size, flags);
}

TextString ResIdText(unsigned id)
{
    TextString text;
    if (ResIdTable* table = App() ? App()->ResIds() : nullptr) table->GetText(id, text);
    return text;
}

unsigned ResIdName(const TextString& text)
{
    ResIdTable* table = App() ? App()->ResIds() : nullptr;
    return table ? table->FindName(text) : 0;
}

bool ResolveParentFile(const FileSpec& spec, FileSpec& out)
{
    FileSpec result(spec);
    if (!spec.IsUrl()) {
        FileSpec parent;
        // A failed read may leave parent partly filled, so it is cleared and the emptiness test
        // below decides. The output is written only at the end, which lets spec and out be the
        // same object.
        if (!App() || !App()->ReadParentSpec(spec, parent)) parent.Clear();
        result = parent;
    }
    if (result.IsEmpty()) {
        out.Clear();
        return false;
    }
    out = result;
    return true;
}

bool OpenTexCompanion(const TextString& name, int mode) { return App() && App()->OpenTexCompanion(name, mode); }

int MapAlignmentToTable(int code)
{
    // Codes 1 and 2 share table code 2, which MapAlignmentFromTable turns back into 1, so a 2 does
    // not survive the round trip. Codes 0 and 3 do.
    switch (code) {
    case 0: return 1;
    case 1:
    case 2: return 2;
    case 3: return 3;
    default: return 4;
    }
}

int MapAlignmentFromTable(int code)
{
    switch (code) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 3;
    default: return 4;
    }
}

void ScaleValuesToTwips(std::int32_t* values, std::uint16_t count)
{
    if (!values) return;
    // One TeX point is 16 units: 16 x 144000 / 115632 is 19.93, stored as 20 twips. Scaling 20
    // back gives 16.06, stored as 16. Rounding can lose a little, so repeated conversions should
    // be avoided.
    for (std::uint16_t i = 0; i < count; ++i) values[i] = MulDivRound(values[i], kTwipsPer100In, kSixteenthsPer100In);
}

void ScaleValuesToPoints(std::int32_t* values, std::uint16_t count)
{
    if (!values) return;
    for (std::uint16_t i = 0; i < count; ++i) values[i] = MulDivRound(values[i], kSixteenthsPer100In, kTwipsPer100In);
}

bool InsertFileAsPaste(const TextString& path, DocumentCommandTarget* context)
{
    TextString resolved;
    if (!App() || !App()->ResolveFragmentFile(path, resolved)) return false;
    EngineRequest request(req::ReqPaste, context);
    request.SetTextString(0, resolved);
    // Only the lowest bit of the document kind is passed on; without a context it is 0.
    request.SetInteger(1, context ? (context->DocumentKind() & 1) : 0);
    return RouteRequest(request, false);
}

int SetContentText(const TextString& text, ContentTextReader* context)
{
    if (!context) return -1;
    ByteBuffer buffer;
    // The length is given explicitly, so the copy does not depend on where a zero byte stands in
    // the text.
    buffer.Append(text.c_str(), static_cast<std::uint32_t>(text.GetLength()));
    return context->ReadContentText(buffer);
}

int SetRunText(const TextString& text, RunTextTarget* node)
{
    if (!node) return -1;
    // The scanner lives only for this call, so the node must finish with it before returning.
    TextRun run(text.c_str(), text.GetLength(), ActiveTagProperties());
    return node->ReplaceFromRun(run);
}
