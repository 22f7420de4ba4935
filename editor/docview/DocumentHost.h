// What a document and its views need of the application above them, kept
// narrow: the application implements it and installs it once.
#pragma once

#include <QRect>

#include <cstdint>
#include <memory>

#include "EditorServices.h"
#include "TextString.h"

class EngineRequest;
class FileTypeList;
class FontTables;
class IniDbase;
class KeyedStringTable;
class KeyedTableStore;
class LumenwriteDoc;
class LumenwriteView;
class PagedStore;
struct DocumentFormat;

class DocumentHost {
public:
    virtual ~DocumentHost();

    // Folders by id (10004 filters, 10007 temporary ...), ending in "/".
    virtual TextString FolderPath(int id) = 0;
    // The settings database; null: every setting at its default.
    virtual IniDbase* Settings() = 0;
    // The mathematics font tables; null when the program has none.
    virtual FontTables* MathFonts() { return nullptr; }
    virtual PagedStore& Pages() = 0;
    virtual KeyedTableStore* SharedStore() = 0;
    virtual KeyedStringTable* FunctionKeys() = 0;
    // The format that the next open or new document takes.
    virtual const DocumentFormat& PendingFormat() = 0;
    // The open-and-save file types (settings section 744), and the types a
    // document with these properties flags can be exported to (made anew
    // for each export; valid until the next call).
    virtual FileTypeList* SaveTypes() = 0;
    virtual FileTypeList* ExportTypes(std::uint32_t documentFlags) = 0;
    // The types the Insert File command reads and the picture types it
    // inserts (null when there are none).
    virtual FileTypeList* InsertTypes() { return nullptr; }
    virtual FileTypeList* PictureTypes() { return nullptr; }
    // A computation engine runs and computation is not blocked.
    virtual bool ComputationAvailable() { return false; }
    // 0 normally, 1 while Save All runs, 2 in the emergency save.
    virtual int SavingAllMode() = 0;
    // After an unhandled failure: saves go beside the files as ".dmp".
    virtual bool Crashed() = 0;
    // Whether a saved or opened path goes into the recent-file list.
    virtual bool ShouldRecordFile(const TextString& path) = 0;
    virtual void AddToRecentFiles(const TextString& path) = 0;
    // The lowest document number no other open document uses (from 1).
    virtual int FreeDocumentNumber(const LumenwriteDoc* asking) = 0;
    // The Save As dialog: proposed name and the index of the preselected
    // type of the list; false when cancelled, else the chosen path, type
    // index and read-only box. codePageMode: the options of the code-page
    // list (1 greyed, 2 the format has no code page), or -1 for the export
    // dialog (no list, no box; the type follows the chosen extension).
    virtual bool AskSaveAsPath(LumenwriteDoc& document, const TextString& proposed, FileTypeList& types, int& typeIndex, TextString& chosen,
                               bool& readOnly, int codePageMode) = 0;
    // Follows a link "file#target" from a view with an open mode (8.106).
    virtual void FollowLink(LumenwriteView* from, const TextString& link, int mode) = 0;
    // The active editing view (null when none).
    virtual LumenwriteView* ActiveView() = 0;
    // A view outside the document windows (in a dialog) took the keyboard
    // focus: the typing and the requests go to it until another view takes
    // it; null hands them back to the active document window's view.
    virtual void EditViewActivated(LumenwriteView* view) { (void)view; }
    // An activated view's state for the main frame: its document is
    // read-only, and the bounds of its zoom (percent).
    virtual void SetFrameViewState(bool readOnly, int maximumZoom, int minimumZoom)
    {
        (void)readOnly, (void)maximumZoom, (void)minimumZoom;
    }
    // The main frame's modeless unit panel (dialog 6462): handed the
    // request of a unit's properties (null from the menu command) and shown
    // when hidden; false without a frame.
    virtual bool ShowDialog6462(const EngineRequest* request)
    {
        (void)request;
        return false;
    }
    virtual bool HasDialog6462() { return false; }
    // The current keyboard layout handed on after a view's activation.
    virtual void UpdateKeyboardLayout() {}
    // The paint-in-progress state every view shares: false around a paint
    // or print (nested paints wait), true again after it; the previous
    // state. Without a frame the views keep their own.
    virtual bool SetPaintIdle(bool idle)
    {
        (void)idle;
        return true;
    }
    virtual bool PaintInProgress() { return false; }
    // Where a new document window goes and its size; an empty rectangle
    // leaves the place to the window area.
    virtual QRect NextDocumentPosition(bool firstWindowOfDocument)
    {
        (void)firstWindowOfDocument;
        return QRect();
    }
    // A read-only document opened: the oldest read-only documents close
    // while more than the limit are open.
    virtual void CloseLeastRecentDocuments() = 0;
    // A document is going: it is no longer a request target.
    virtual void DocumentClosing(LumenwriteDoc* document) = 0;
    virtual void SetStatusText(const TextString& text) = 0;
    virtual void NestWaitCursor(bool enter) = 0;

    // The program's spelling service over its settings, made by the first
    // spelling check (ViewSpelling.cpp); it lives as long as the program.
    struct Spelling;
    std::shared_ptr<Spelling> spelling;
};

inline DocumentHost* GetDocumentHost() { return Services().documentHost; }
