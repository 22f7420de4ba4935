// Request routing and the application functions.
//
// RouteRequest is the single entry through which commands, dialogs,
// automation, computation code and the editor's own handlers deliver a
// request: to the active editing view, else the active document, else the
// application, at once or queued. Beside it stand the free functions through
// which the editor reaches the application object without holding it.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ByteBuffer.h"
#include "CommandTarget.h"
#include "DateStamp.h"
#include "EngineRequest.h"
#include "FileSpec.h"
#include "TextString.h"

class OptionSlots;
class TextRun;

// ---- Routing --------------------------------------------------------------------

// Hands the request to the active view (queued: PostRequest type 1, else
// ExecuteRequest), else to the active document's entry, else to the
// application's entry (mode 2 queued, 1 immediate). The caller keeps the
// request. False when there is no application.
bool RouteRequest(EngineRequest& request, bool queued);

// While one lives, RouteRequest delivers nothing: it keeps a copy of each
// request routed and answers true. A command's state asks this way what a
// request would make an object answer (Properties is enabled only when the
// object at the caret answers with something that opens). Objects that
// would act at once instead of routing a request ask IsProbing and route
// their request instead. A probe made inside another takes the requests
// until it ends.
class RequestProbe {
public:
    RequestProbe();
    ~RequestProbe();
    RequestProbe(const RequestProbe&) = delete;
    RequestProbe& operator=(const RequestProbe&) = delete;

    static bool IsProbing();
    const std::vector<std::unique_ptr<EngineRequest>>& Routed() const { return routed_; }

private:
    friend bool RouteRequest(EngineRequest& request, bool queued);
    RequestProbe* previous_ = nullptr;
    std::vector<std::unique_ptr<EngineRequest>> routed_;
};

// A view's queue of requests to run later. Append keeps a heap copy, so the
// caller's request may go away at once; the view drains the queue from its
// posted command, never inside RouteRequest.
class RequestQueue {
public:
    RequestQueue() = default;
    RequestQueue(const RequestQueue&) = delete;
    RequestQueue& operator=(const RequestQueue&) = delete;

    void Append(const EngineRequest& request);
    int Count() const { return static_cast<int>(items_.size()); }
    // Takes the newest request, runs it through execute and destroys it,
    // while keepGoing holds (the window still exists) and the queue is not
    // empty. Requests queued while one runs join the queue. Returns the
    // number run.
    int RunQueued(const std::function<bool(EngineRequest&)>& execute, const std::function<bool()>& keepGoing);
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<EngineRequest>> items_;
};

// ---- Parser tables -------------------------------------------------------------------

// The application's reference-counted cache of the parser kit's tables
// (type 257 lexer tables, 258 parser tables), loaded by id on first use and
// kept cached when their use count drops to zero.
class ParserTableCache {
public:
    static constexpr int kLexerTables = 257;
    static constexpr int kParserTables = 258;
    // Loads the tables of a type and id from the program's resources; null
    // when there are none. The loader keeps them alive.
    using Loader = std::function<const void*(int type, int id)>;

    explicit ParserTableCache(Loader loader) : loader_(std::move(loader)) {}
    // The cached tables (one more use) or newly loaded ones; null for
    // another type or when they cannot be loaded.
    const void* Acquire(int type, int id);
    // One use less; the tables stay cached. The remaining use count, -1
    // for tables the cache does not hold.
    int Release(int type, const void* table);
    int UseCount(int type, int id) const;

private:
    struct Entry {
        int type;
        int id;
        const void* table;
        int uses;
    };
    Loader loader_;
    std::vector<Entry> entries_;
};

// ---- Jump history -------------------------------------------------------------------------

// The record a hyperlink jump produces: a place in a document.
struct LinkTarget {
    std::int32_t kind = 0;  // 2 a place in a document, 3 a place reached by a link
    TextString path;
    TextString title;
    TextString location;  // location bytes (may hold zeros)
};

class JumpEntry {
public:
    explicit JumpEntry(const LinkTarget& target) : path(target.path), title(target.title), location(target.location), kind(target.kind) {}
    virtual ~JumpEntry() = default;

    // Same path (byte for byte) and same location bytes.
    bool IsSamePlace(const TextString& otherPath, const TextString& otherLocation) const
    {
        return path == otherPath && location == otherLocation;
    }
    bool IsSamePlace(const LinkTarget& target) const { return IsSamePlace(target.path, target.location); }

    TextString path;
    TextString title;
    TextString location;
    std::int32_t kind;
};

// The places visited by hyperlink navigation, oldest first, with the index
// of the current one (-1 when empty).
class JumpHistory {
public:
    JumpHistory() = default;
    JumpHistory(const JumpHistory&) = delete;
    JumpHistory& operator=(const JumpHistory&) = delete;
    virtual ~JumpHistory() = default;

    // Records a jump from one place to another; true when accepted.
    bool Record(const LinkTarget& from, const LinkTarget& to, bool skip);
    void RemoveLast();
    JumpEntry* Forward();
    JumpEntry* Back();
    // Newest to oldest: path, ": ", title and a zero for each entry. Returns
    // the buffer's bytes.
    const char* ListText(ByteBuffer& buffer) const;
    JumpEntry* EntryFromNewest(int i) const;
    virtual TextString CurrentPath() const;

    int Count() const { return static_cast<int>(entries_.size()); }
    int Current() const { return current_; }

private:
    void Append(const LinkTarget& target) { entries_.push_back(std::make_unique<JumpEntry>(target)); }
    bool NewestIs(const LinkTarget& target) const { return !entries_.empty() && entries_.back()->IsSamePlace(target); }

    std::vector<std::unique_ptr<JumpEntry>> entries_;
    std::int32_t current_ = -1;
};

// ---- Application functions --------------------------------------------------------------

void SetAppGlobal(std::uint8_t value);
std::uint8_t GetAppGlobal();

// Status pane 6: the formatted text (an empty text clears the pane).
void ShowStatusText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The user-interface string id formatted as ShowStatusText does; nothing is
// shown when the string is empty or absent; id 0 shows the empty text.
void FormatMessageText(unsigned id, ...);
// The same for a given format; null shows the empty text.
void ShowFormattedMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Status pane 4; null clears it.
void ShowStatusPane4(const char* text);

void BeginWaitCursor();
void EndWaitCursor();
// The busy counter: the first SetBusyOn and the last SetBusyOff switch the
// busy display. Both return the counter.
std::int32_t SetBusyOn();
std::int32_t SetBusyOff();
bool UserAbort();

void ShowCaretContext(const OptionSlots* slots, bool withMessage);
const char* ActiveViewProductName();
OptionSlots* AppOptionSlots();
// Status text id of an item type: 1, 2 -> 4134; 3, 9 -> 4135; 4 -> 4136;
// 5 -> 4137; 6 -> 4138; 7 -> 4139; 8 -> 4140; others 0.
int StatusTextId(int type);
TagProperties* ActiveTagProperties();
TextString ActiveDocumentName();
TextString GetAppFolderPath(int id);
// The user's own settings file: the login name (string 4077 when there is
// none) put into format string 4256, in folder 10002. False, and an empty
// file name, when no name can be made.
bool UserSettingsFile(FileSpec& out);

const void* AcquireParserTable(int type, int id);
void ReleaseParserTable(int type, const void* table);

// Queues request ReqEngineEvent (int 0 value, int 2 flag) for the active document's
// command target; false without one.
bool QueueEngineEvent(std::int32_t value, bool flag);

// Copies field n (0-based) of a "|"-separated list into buffer (size bytes
// with the zero; a longer field is cut). With fewer fields the field is
// empty. Returns the characters copied.
int GetFieldOfBarList(char* buffer, int size, const char* text, int n);
// Optional spaces, optional "-", digits with an optional "." (one digit at
// least), an optional exponent ("E" or "e", optional "-", digits), then
// only spaces.
bool IsNumberText(const char* text);

std::int32_t KeyboardLayoutFlag();
// Both outputs are 1 when there is no layout service.
void KeyboardLayoutInfo(std::int32_t& first, std::int32_t& second);
std::int32_t LayoutCodePage();
int WideToKeyboardBytes(char16_t ch, char* buffer, int size, std::uint32_t flags);

TextString ResIdText(unsigned id);
unsigned ResIdName(const TextString& text);

// A copy of spec, or, when it is not a URL, the document-parent
// description read from it; an empty result clears out. True when out
// names a file.
bool ResolveParentFile(const FileSpec& spec, FileSpec& out);
bool OpenTexCompanion(const TextString& name, int mode);

// Alignment codes of frames to those of the property pages and back.
int MapAlignmentToTable(int code);
int MapAlignmentFromTable(int code);

// Sixteenths of a TeX point to twips (x 144000 / (16 x 7227), rounded) and
// back.
void ScaleValuesToTwips(std::int32_t* values, std::uint16_t count);
void ScaleValuesToPoints(std::int32_t* values, std::uint16_t count);

// Converts a frame property block for its property pages and back: its
// seven lengths and four bounds, its unit code, and its converted flag.
template <class Block> void ScalePointsToTwips(Block& block)
{
    std::int32_t* lengths[] = {&block.width,         &block.height,       &block.depth,         &block.pictureWidth,
                               &block.pictureHeight, &block.naturalWidth, &block.naturalHeight, &block.minWidth,
                               &block.maxWidth,      &block.minHeight,    &block.maxHeight};
    for (std::int32_t* length : lengths) ScaleValuesToTwips(length, 1);
    block.unit = static_cast<decltype(block.unit)>(MapAlignmentToTable(block.unit));
    block.converted = 1;
}

template <class Block> void ScaleTwipsToPoints(Block& block)
{
    std::int32_t* lengths[] = {&block.width,         &block.height,       &block.depth,         &block.pictureWidth,
                               &block.pictureHeight, &block.naturalWidth, &block.naturalHeight, &block.minWidth,
                               &block.maxWidth,      &block.minHeight,    &block.maxHeight};
    for (std::int32_t* length : lengths) ScaleValuesToPoints(length, 1);
    block.unit = static_cast<decltype(block.unit)>(MapAlignmentFromTable(block.unit));
    block.converted = 0;
}

// Resolves path against the fragment folders and, when the file exists,
// routes request ReqPaste (string 0 the path, int 1 the context's plain-text bit)
// at once. False when nothing was routed or the paste failed.
bool InsertFileAsPaste(const TextString& path, DocumentCommandTarget* context);

// A document part's reading of content text into a new paragraph.
class ContentTextReader {
public:
    virtual ~ContentTextReader() = default;
    virtual int ReadContentText(ByteBuffer& text) = 0;
};
// Copies the text into a byte buffer and hands it to the part's reader;
// the reader's answer (-1 without a reader).
int SetContentText(const TextString& text, ContentTextReader* context);

// A node's replacement of its content from marked-up text.
class RunTextTarget {
public:
    virtual ~RunTextTarget() = default;
    virtual int ReplaceFromRun(TextRun& run) = 0;
};
// Makes a scanner over the text (with the active document's tags) and hands
// it to the node; the node's answer (-1 without a node).
int SetRunText(const TextString& text, RunTextTarget* node);
