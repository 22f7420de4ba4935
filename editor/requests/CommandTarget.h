// What the request layer needs of the objects above it: the document's
// command target, the document, the editing view's request entry, the alert
// sink and the application. The document, view and application layers
// implement these; requests only ever reach them through these classes.
#pragma once

#include <cstdint>

#include "EditorServices.h"
#include "FileSpec.h"
#include "TextString.h"

class EngineRequest;
class OptionSlots;
class ParserTableCache;
class ResIdTable;
class TagProperties;

// The command-target object each document makes when it loads its content;
// every request built for the document carries it as its context.
class DocumentCommandTarget {
public:
    virtual ~DocumentCommandTarget() = default;
    // The document is loading or its store is busy.
    virtual bool IsDocumentBusy() = 0;
    // The document's kind word (bit 0: a plain-text document).
    virtual std::int32_t DocumentKind() = 0;
    // The document's number among the open documents (0 until the document
    // has one; a sub-document carries its parent's): the engine keeps each
    // document's names apart by it.
    virtual std::uint16_t DocumentNumber() const { return number_; }
    virtual void SetDocumentNumber(std::uint16_t number) { number_ = number; }

private:
    std::uint16_t number_ = 0;
};

// The document number a request's target carries (0 without one).
inline std::uint16_t DocumentNumberOf(const DocumentCommandTarget* target) { return target ? target->DocumentNumber() : 0; }

// The document's request entry and what the application functions read of
// a document.
class CLumenwriteDoc {
public:
    static constexpr int kImmediate = 1;
    static constexpr int kQueued = 2;

    virtual ~CLumenwriteDoc() = default;
    // mode kImmediate or kQueued.
    virtual bool ExecuteRequest(int mode, EngineRequest& request) = 0;
    // Null until the document has loaded its content.
    virtual DocumentCommandTarget* CommandTarget() = 0;
    virtual TextString PathName() = 0;
    // The product-name text of the document, or null.
    virtual const char* ProductName() = 0;
    virtual TagProperties* GetTagProperties() = 0;
};

// The request entry of an editing view. The view class implements it beside
// the drawing side it shows the facade (CLumenwriteView).
class ViewRequestEntry {
public:
    // PostRequest types.
    static constexpr int kPostNow = 0;
    static constexpr int kPostQueued = 1;

    virtual ~ViewRequestEntry() = default;
    // Executes the request at once (with the view's own checks).
    virtual bool ExecuteRequest(EngineRequest& request) = 0;
    // Type 0 executes at once; type 1 queues a copy (see RequestQueue) and
    // posts the view its drain command; types 2, 4 and 16 hand the request
    // to the alert sink.
    virtual bool PostRequest(EngineRequest& request, int type) = 0;
    virtual CLumenwriteDoc* Document() = 0;
};

// Collects alerts while edits run, and holds copies of requests that a view
// hands over while batch work runs.
class AlertSink {
public:
    virtual ~AlertSink() = default;
    virtual void EnterMode(int mode) = 0;
    virtual void LeaveMode(int mode) = 0;
    // Above 0 while batch work runs.
    virtual int BatchCount() = 0;
    // Keeps a copy of the request for the view, with type 2, 4 or 16.
    virtual bool QueueRequest(ViewRequestEntry* view, const EngineRequest& request, int type) = 0;
};

// The application object as the request layer reaches it.
class CLumenwriteApp {
public:
    virtual ~CLumenwriteApp() = default;

    // ---- Request targets ----------------------------------------------------
    virtual ViewRequestEntry* GetActiveEditView() = 0;
    virtual CLumenwriteDoc* GetRequestTarget() = 0;
    // mode 1 immediate, 2 queued.
    virtual bool ExecuteRequest(int mode, EngineRequest& request) = 0;

    // ---- Status bar, cursors, busy display -------------------------------------
    // Sets a status pane (pane 6 also keeps the text as the last message);
    // clear empties it.
    virtual void SetStatusText(int pane, const char* text, bool clear) = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // Switches the busy display on or off.
    virtual void SetBusyDisplay(bool on) = 0;
    // A stop asked by the user: a press on the status bar's cancel area or
    // Ctrl+Break (the presses are taken from the queue).
    virtual bool UserAbort() = 0;
    // Copies a changed caret context into AppOptionSlots and shows it
    // (keyboard mode, tag names, tag box, message with withMessage).
    virtual void CaretContextDisplay(const OptionSlots& slots, bool withMessage) = 0;
    virtual OptionSlots& AppOptionSlots() = 0;
    virtual AlertSink* GetAlertSink() = 0;

    // ---- Folders, files and settings ----------------------------------------------
    virtual TextString GetFolderPath(int id) = 0;
    // The login name into buffer (size characters with the zero): 0 done,
    // 1 more room needed (size may then give the room), 2 failed.
    virtual int GetLoginName(char* buffer, std::uint32_t& size) = 0;
    // Fills the fragment-folder setting (629, 630) when it is empty and
    // resolves the path against the fragment folders; true when the
    // resolved file exists.
    virtual bool ResolveFragmentFile(const TextString& path, TextString& resolved) = 0;
    // The document-parent description read from a document file; false
    // when it has none.
    virtual bool ReadParentSpec(const FileSpec& file, FileSpec& parent) = 0;
    virtual bool OpenTexCompanion(const TextString& name, int mode) = 0;

    // ---- Shared services ------------------------------------------------------------
    virtual ParserTableCache* ParserTables() = 0;
    virtual ResIdTable* ResIds() = 0;
    // Keyboard layouts: false from GetKeyboardLayoutInfo when there is no
    // layout service.
    virtual std::int32_t GetKeyboardLayoutFlag() = 0;
    virtual bool GetKeyboardLayoutInfo(std::int32_t& first, std::int32_t& second) = 0;
    virtual std::int32_t GetLayoutCodePage() = 0;
    virtual int WideCharToKeyboardBytes(char16_t ch, char* buffer, int size, std::uint32_t flags) = 0;

    // ---- Application-wide state kept here ----------------------------------------------
    std::uint8_t AppGlobal() const { return appGlobal_; }
    void SetAppGlobalValue(std::uint8_t value) { appGlobal_ = value; }
    std::int32_t BusyCount() const { return busyCount_; }
    void SetBusyCount(std::int32_t count) { busyCount_ = count; }

private:
    std::uint8_t appGlobal_ = 0;
    std::int32_t busyCount_ = 0;
};

// The program's application object from the installed services (null before
// start-up and in programs without one).
inline CLumenwriteApp* GetLumenwriteApp() { return Services().app; }
