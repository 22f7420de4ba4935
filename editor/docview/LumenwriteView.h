// The editing view as far as a document's window needs it to open, take
// requests and close: it keeps the document's editing executor over a
// measuring device of the window's size and runs every request through one
// entry (ExecuteRequest), with the checks before it and the follow-up after
// a change. Painting and keyboard handling are the editing view's own work.
#pragma once

#include <QBasicTimer>
#include <QEvent>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Clipboard.h"
#include "CommandTarget.h"
#include "DrawFacade.h"
#include "EngineRequest.h"
#include "PageSetup.h"
#include "SubDocumentFiles.h"
#include "ViewCommands.h"
#include "platform/metafile/Metafile.h"

class EditController;
class KeyboardHandler;
class QDialog;
class QImage;
class QScrollBar;
class SpaceSpec;
class QPrinter;
class EditDisplay;
class PrintLayout;
class PrintPreviewWindow;
struct PrintJobInfo;
struct LayoutSource;
class OptionSlots;
class IniDbase;
class PaneEditorFactory;
class LumenwriteDoc;
class WYRMDIChildWnd;
namespace lwp {
class DeviceContext;
}

class LumenwriteView : public QWidget, public ViewRequestEntry, public CLumenwriteView {
public:
    // The view's own command that drains its request queue.
    static constexpr unsigned kDrainCommand = viewcmd::kDrainRequests;

    LumenwriteView(LumenwriteDoc& document, WYRMDIChildWnd* frame);
    ~LumenwriteView() override;

    LumenwriteDoc& GetDocument() const { return document_; }
    WYRMDIChildWnd* Frame() const { return frame_; }
    EditController* Controller() const { return controller_.get(); }
    // Binds the executor to the document's content (first showing).
    void OnInitialUpdate();
    // A new editing executor with the caret (and the other end of a
    // selection) at these location texts, else at the document's start.
    void StartEditing(const char* caret, const char* otherEnd);
    void OnTitleChanged();
    // The document is closing: the executor goes now, the frame later; the
    // view no longer touches the document afterwards.
    void CloseFrame();
    // Runs the requests queued with PostRequest mode 1.
    void DrainRequestQueue();

    // ---- ViewRequestEntry ----
    bool ExecuteRequest(EngineRequest& request) override;
    // Request 167: the view waits, without stopping the program, while a
    // plot viewer opened for work is open (polling the request's test);
    // afterwards it is repainted, the plot's picture being outdated.
    bool WaitForViewer(const EngineRequest& request);
    int ViewerWaits() const { return viewerWaits_; }
    bool PostRequest(EngineRequest& request, int type) override;
    CLumenwriteDoc* Document() override;

    // ---- What the drawing facade asks of the view ----
    DeviceMetricsList* GetDrawContext(DeviceKey key) override;
    DeviceKey OwnControllerKey() override;
    bool IsDocumentBusy() override { return false; }
    bool ControllerTest(EditController*) override { return false; }
    bool IsAlertSinkBatching() override;
    std::uint32_t MainFrameOptions() override;
    DocumentCommandTarget* DocumentModel() override;
    std::uint32_t DocumentKind() override;
    bool IsFrameActive() override;
    DrawPoint PointerPoint(DeviceKey) override;
    void FlushMouseClicks() override;
    void UpdateWindow() override;
    void Redraw() override;
    void InvalidateRect(const DrawRect& rect) override;
    void ImageChanged(const DrawRect& rect) override;
    void NotifyObserversBrief(DeviceKey) override {}
    void SetScrollBar(bool vertical, std::int32_t position, std::int32_t page) override;
    void FreeDrawContexts(DeviceKey key) override;
    std::int32_t DefaultColour() override;
    std::int32_t MathParameter(int id) override;
    char16_t AccentGlyph(char16_t mark) override;
    std::string TableFace(char32_t code) override;
    int ChooseFont(DeviceKey key, lwp::DeviceContext& dc, const lwp::FontSpec& spec) override;
    bool MeasureStretchyGlyph(DeviceKey key, int font, char16_t code, DrawExtent& box) override;
    bool DrawStretchyGlyph(DeviceKey key, int font, char16_t code, DrawPoint origin, const DrawExtent& box) override;
    bool GetIntSetting(int section, int key, std::int32_t& out) override;
    void SetCursor(int cursor, int resourceId) override;
    void CreateSystemCaret(std::int32_t width, std::int32_t height, bool narrow) override;
    void ShowSystemCaret(DrawPoint point) override;
    void HideSystemCaret() override;
    std::int32_t CaretWidth() override;
    void KillTimer(int id) override;

    // ---- Keyboard, mouse, caret, scrolling and magnification (ViewInput.cpp) ----
    KeyboardHandler& Keys();
    // Widget pixels to the editing layer's logical units (y negative
    // downward from the top, x shifted by the horizontal scroll) and back,
    // by the screen device's mapping at the zoom.
    DrawPoint PixelToLogical(QPoint pixel) const;
    QPoint LogicalToPixel(DrawPoint point) const;
    std::int32_t UnitsPerPixel() const { return input_.unitsPerPixel; }
    // The caret in widget pixels, while shown.
    QRect CaretRect() const { return input_.caretRect; }
    bool CaretVisible() const { return input_.caretVisible; }
    int GetZoom() const;
    // The display options of the view (bits of what it shows).
    std::uint32_t DisplayFlags() const { return record_.displayFlags; }
    // The key draws on the view's window (not on a page or a picture).
    bool DrawsOnScreen(DeviceKey key) { return device_ && GetDrawContext(key) == &record_; }
    // New display options: the document is measured and laid out again
    // with them, the view redrawn and the options kept as the defaults of
    // new windows. Nothing when they are the same.
    void SetDisplayFlags(std::uint32_t flags);
    // 50 to 400 percent; anything else is ignored.
    void SetZoom(int percent);
    // After the look of the document's tags changed: every paragraph is
    // measured and laid out again and the view redrawn.
    void RelayoutForNewLook();
    // Scroll-bar actions: 0 line up/left, 1 line down/right, 2 page up,
    // 3 page down, 4 to the position, 5 the thumb dragged.
    void OnVScroll(int code, int position);
    void OnHScroll(int code, int position);
    // Horizontal scrolling of the page area (kind 0 line left, 1 line
    // right, 2 page left, 3 page right, 4 to the thumb); true when it moved.
    bool ScrollHorizontally(int kind, int thumb);
    std::int32_t HorizontalOffset() const { return input_.hScroll; }
    QScrollBar* VerticalBar() const { return input_.vBar; }
    QScrollBar* HorizontalBar() const { return input_.hBar; }
    // The system clipboard behind cut, copy and paste (ViewClipboard.cpp),
    // the editor's markup in its private format.
    static void InstallSystemClipboard();

    // ---- Printing and pictures (ViewPrinting.cpp) ----
    // The print steps in the order a print job runs them; the job's page
    // layout lives from OnBeginPrinting to OnEndPrinting.
    bool OnPreparePrinting(PrintJobInfo& info);
    void OnBeginPrinting(lwp::DeviceContext* dc, PrintJobInfo& info);
    void UpdateContinuePrinting(PrintJobInfo& info);
    void OnPrint(lwp::DeviceContext* dc, PrintJobInfo& info);
    void OnEndPrinting(lwp::DeviceContext* dc, PrintJobInfo& info);
    // The document printed into a PDF of pages of the given size (logical
    // units); false, with a message in error and no file at path, when it
    // cannot be printed.
    bool PrintToPdf(const std::string& path, std::int32_t pageWidth, std::int32_t pageHeight, std::string& error);
    // The document drawn as a picture `width` logical units wide (margins
    // of the page setup around it) at dpi; null with a message when there
    // is nothing to draw or no image can be made.
    std::unique_ptr<lwp::DeviceContext> RenderAsPicture(std::int32_t width, int dpi, std::string& error);
    // File > Print Preview: the preview window of the document's pages.
    void PrintPreviewCommand();
    PrintPreviewWindow* OpenPreview() const;
    void ClosePreview();
    // The print job's pages on dc: all of them, or those of the range
    // from-to (counted from the first page printed; 0: open end). False,
    // with a message in error, when nothing was printed.
    bool PrintPages(lwp::DeviceContext& dc, int from, int to, std::string& error);

    // ---- Painting and drawing contexts (ViewDrawing.cpp) ----
    // The drawing context of another device (a printer page, a picture):
    // the one already bound to dc, else a new one; the key is registered
    // in it. Null without a device. FreeDrawContexts(key) gives it up.
    DeviceMetricsList* PrepareDrawContext(DeviceKey key, lwp::DeviceContext* dc);
    // Painting waits (only gathering the area to paint) until the
    // document's idle refresh (OnIdleRefresh) after a change of the document.
    void OnUpdate() { updatePending_ = true; }
    void OnIdleRefresh();
    // Lays the document out again for this view and draws it (after a
    // setting of the layout or the drawing changed).
    void RefreshLayout();
    // The screen's drawing device (its image is what the window shows).
    lwp::DeviceContext* ScreenDevice() const { return device_.get(); }
    // The marker colour setting's text ("255r0g128b") as 0x00BBGGRR.
    static std::int32_t ParseMarkerColour(const char* text);
    // The colour of the view's marks changes (the view is drawn again).
    void SetMarkerColour(std::int32_t colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The menu key, Shift+F10 or a right click: the menu of what applies
    // at the caret.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Draws the area (widget pixels) into the screen device; false when
    // nothing could be drawn (no controller, an empty area, painting held).
    bool PaintScreen(const QRect& area);
    // Brings the screen context to the window's size; true when it changed.
    bool FitScreenToWindow();
    void FillBackground(const QRect& area);

public:
    // ---- Commands, their menu states, the context menu and the dialogs run
    // from the view (ViewCommands.cpp, InsertCommands.cpp,
    // SubDocumentCommands.cpp) ----
    // Runs a view command; false when the view has none of that id.
    bool OnViewCommand(unsigned id);
    viewcmd::CommandState CommandStateOf(unsigned id);
    // The context menu's items for a right-button descriptor, or (null) the
    // keyboard's menu at the caret; empty when no menu can be built.
    std::vector<viewcmd::MenuItem> ContextMenuItems(const OptionSlots* descriptor);
    // Shows the menu at a point of the window and runs the chosen command;
    // the command, 0 when none.
    int ShowContextMenu(const OptionSlots* descriptor, QPoint client);
    void OnContextMenuAtCaret();
    // Runs a dialog from the view; 2 while its frame is minimised.
    int DoModalFromView(const std::function<int()>& run);
    // A request changed the document: it is marked modified; a view in a
    // dialog tells its dialog, any other view repaints the document's other
    // views.
    void NotifyDocumentChanged();
    // Before a dialog that keeps its own frame opens from the view: a
    // minimised document window is restored, so that the dialog's owner
    // stays in sight; unless forced, a read-only document refuses it with
    // the read-only alert. True when the dialog may open.
    bool PrepareDialogFrame(bool force);
    // The frame whose commands the view takes part in: the dialog frame or
    // framed sheet it sits in, else the main window.
    QWidget* FindCommandFrame() const;
    bool HasSelection() const;
    // Commands that change the document may run (it is not read-only, or
    // the selection may be edited all the same).
    bool MayChange();
    bool IsInDialogFrame() const;
    // The selection as marked-up text (a fragment) and as plain text.
    std::string SelectionMarkup();
    std::string SelectionText();
    // The sub-document and bibliography buttons, new (null) or the one the
    // request designates.
    void EditSubDocument(EngineRequest* invoking);
    void EditBibliography(EngineRequest* invoking);
    // What the sub-document dialog starts from: the parent (this document),
    // and for a button being edited its name, folder and exclusion.
    SubDocumentSpec SubDocumentToEdit(const EngineRequest* invoking);
    // The dialog's answer: a new file gets its parent line, an existing one
    // gets it again when update is set (a read-only one is told, and
    // nothing changes), then the button is inserted or, editing, changed.
    void PlaceSubDocument(const SubDocumentSpec& spec, bool update, bool editing);
    // An object dialog (brackets, operator, matrix, table, fraction, label,
    // decoration), new (null) or changing the object the request names.
    void ObjectDialog(unsigned id, EngineRequest* invoking);
    // Keeps the view's state as the defaults of new windows: whether its
    // frame is maximised and, where the document keeps none of its own, its
    // display flags and magnification.
    void SaveViewDefaults();
    // Applies the tag of that name as a tag of its kind (1-9).
    void ApplyTagByName(const TextString& name, int kind);
    // The object dialogs that a request of an edit code opens (a double
    // click on an object, for one); false for the other codes.
    bool RunEditCode(EngineRequest& request);
    // Whether a request that an object answers Properties with opens
    // something here (its dialog, a plot's sheet or viewer).
    static bool OpensFromProperties(const EngineRequest& request);
    // Whether the object at the caret or selection answers Properties with
    // something that opens: asked without delivering anything.
    bool HasPropertiesAtCaret();
    // The last answer of the properties probe, for the caret place and the
    // document state (its current undo record) it was asked at.
    struct PropertiesProbe {
        bool valid = false;
        std::string key;
        bool answer = false;
    } propertiesProbe_;

    // ---- Page setup, the print dialog, the selection as a picture, paste
    // special and the magnification dialog (ViewSetupCommands.cpp) ----
    // Runs one of these commands; false for any other id.
    bool RunSetupCommand(unsigned id);
    // The computation commands that ask their options in a modal dialog
    // first; false for any other command.
    bool RunComputeOptionDialog(unsigned id);

    // ---- The computation dialogs (ComputeDialogCommands.cpp) ----
    // The computation commands that ask something in a dialog of their own
    // (a probability, a count and bound, a dimension, the argument typed as
    // mathematics); false for any other command.
    bool RunComputeDialogCommand(unsigned id);
    // The requests by which a computation asks for more (codes 156 to 163):
    // answered by their dialog, which sends the computation again; false
    // for any other code.
    bool AnswerComputeRequest(EngineRequest& request);
    // Starts a dialog that stays open beside the document and sends its
    // own request; deleted at once when the view cannot take work.
    void StartComputeDialog(QDialog* dialog);
    // The page setup's menu state; handled false for any other id (the
    // others' states are the view's command table's).
    viewcmd::CommandState SetupCommandState(unsigned id);
    // The page setup's paper in logical units.
    std::int32_t PaperWidth();
    std::int32_t PaperHeight();
    // The document printed on the printer as the print dialog left it
    // (its page range included); false with a message in error.
    bool PrintOnPrinter(QPrinter& printer, std::string& error);
    // The selection drawn as a picture at dpi, as wide as the page
    // setup's text (margins around it); null with a message when there is
    // no selection or nothing to draw (ViewPrinting.cpp).
    std::unique_ptr<lwp::DeviceContext> RenderSelection(int dpi, std::string& error);
    // Marked-up text as the clipboard's copy holds it (one part's text, or
    // parts each after "\n\t\n" and their header) drawn the same way.
    std::unique_ptr<lwp::DeviceContext> RenderMarkup(const std::string& markup, int dpi, std::string& error);
    // The selection drawn into a Windows or enhanced metafile (its shapes
    // and text as records, not as a bitmap), sized as RenderSelection's
    // picture; an invalid metafile with a message when it cannot be made.
    // A picture too large for the records' coordinates is recorded in
    // coarser units; when they lose much detail, warning gets the alert.
    // units (may be null) gets the picture's size in its own units and
    // those units to the inch, which a Windows metafile's file carries in
    // its placeable header.
    struct MetafileUnits {
        std::int32_t width = 0, height = 0, perInch = 0;
    };
    lwp::Metafile RenderSelectionMetafile(lwp::MetafileKind kind, std::string& error, std::string* warning = nullptr,
                                          MetafileUnits* units = nullptr);
    // Marked-up text (as RenderMarkup takes it) drawn the same way; with
    // cropToInk the picture holds only what the text inks, with a small
    // margin.
    lwp::Metafile RenderMarkupMetafile(const std::string& markup, lwp::MetafileKind kind, std::string& error,
                                       std::string* warning = nullptr, bool cropToInk = false, MetafileUnits* units = nullptr);
    // The rectangle of the image that is not white, with a margin of two
    // pixels; the whole image when it is blank.
    static QRect InkOf(const QImage& image);
    // The page setup of pictures of a selection or of markup: the
    // document's, with the margins (points: left, right, top, bottom) of
    // the picture settings, 1, 1, 0 and 0 where they set none.
    PageSetup PicturePageSetup();
    // The picture of the selection into path (its type by its extension:
    // a bitmap, or a metafile for .emf and .wmf), written through a
    // temporary file; false with a message.
    bool SaveSelectionPicture(const std::string& path, std::string& error);
    // The picture of the selection on the system clipboard.
    bool CopySelectionPicture(std::string& error);

    // ---- The view towards the main frame, the session and the document's
    // idle work (ViewState.cpp) ----
    // The view's window became the active one: it takes the focus, and the
    // main frame shows its document's state (read-only, zoom bounds).
    void OnActivateView();
    // Writes view entry viewNumber of the session record: show state, the
    // frame's rectangle, the numbers of the saved-position texts (from
    // positionCounter on, which moves past them) and the magnification.
    void SaveViewForSession(int viewNumber, int& positionCounter, IniDbase& settings);
    // Places the window and sets the magnification as view entry viewNumber says.
    void RestoreViewFromSession(int viewNumber, IniDbase& settings);
    // The editing executor has layout work for idle time.
    bool IsWorkPending();
    // Whether an idle request would be carried out now: not while the
    // window is minimised, the view detached or batch work holds requests.
    bool TakesIdleWork();
    // One slice of the layout's idle work (request ReqIdle).
    void RunIdleSlice();
    // The editors of header and footer panes whose content is a document
    // part: made on the view's document, with its commands' target.
    PaneEditorFactory* PaneEditors() override;
    bool UpdatePending() const { return updatePending_; }

    // ---- The spelling check (ViewSpelling.cpp) ----
    // Enabled while a current spelling language is set and the document
    // may change.
    bool SpellCheckEnabled();
    // Checks the files of the language, finds the document's language,
    // asks the scope and runs the check over the document with the word
    // window for each questioned word.
    void SpellCheckCommand();
    // The kind of the record that Undo takes back (its name in the Edit
    // menu); -1 when there is none.
    int LastChangeKind();

private:
    // Runs draw with a layout source of marked-up text (a part of its own
    // in the document's file, held for the call) and the page setup's text
    // width; false with a message when the text cannot be taken.
    using MarkupDrawing = std::function<void(const LayoutSource& source, std::int32_t width)>;
    bool WithMarkupSource(const std::string& markup, const MarkupDrawing& draw, std::string& error);
    bool AllowsWhileReadOnly() const;
    int UndoKind();
    int PasteState();
    OptionSlots* CaretContext();
    bool ComputationAvailable() const;
    bool RefuseReadOnly(unsigned id);
    bool RunPlainCommand(unsigned id);
    void InsertFileCommand();
    void InsertFragmentCommand();
    void SaveFragmentCommand();
    void InsertPictureCommand();
    void GoToMarker();
    void GoToNumber();
    bool CountParts(int& current, int& count);
    void RunUserTool(int tool);
    void InsertLinesDialog(bool rows);
    // Buttons, fields and function names, new (null) or changing the one
    // the request names.
    void ButtonDialog(unsigned id, EngineRequest* invoking);
    void FormFieldDialog(EngineRequest& invoking);
    // Horizontal and vertical spaces, rules and breaks.
    void SpaceDialog(unsigned id, EngineRequest* invoking);
    // Codes 92 and 93: the space the editor may put in by itself in an
    // editing situation, asked about until told not to.
    void AutomaticSpace(EngineRequest& invoking);
    void InsertAutomaticSpace(SpaceSpec& space);
    // The break dialog on given (a new break when null); false on Cancel.
    bool BreakDialog(SpaceSpec* given, bool change, int section, int key);
    void ApplyTagDialog();
    void RadicalDialog(EngineRequest& request);
    void FractionStyleDialog(EngineRequest& request);
    void MatrixAlignmentDialog(EngineRequest& request);
    // A table's properties (request ReqTableProperties): its alignment, lines and column
    // width; each page opened sends its change.
    void TablePropertiesSheet(EngineRequest& request);
    void AccentDialog(EngineRequest& request);
    // Request 80: where the counters of a document with a LaTeX parent
    // start; integer 0 of the request is set to 0 on OK.
    void CounterStartDialog(EngineRequest& request);
    // The on/off switch of the object at the caret (request ReqNodeAction24 after OK).
    void SwitchDialog(EngineRequest& request);

    struct InputState {
        std::unique_ptr<KeyboardHandler> keys;
        bool leftDown = false;
        bool rightDown = false;
        bool pointerMoved = false;
        QBasicTimer autoScroll;
        QPoint lastPointer;
        bool composing = false;
        std::int32_t unitsPerPixel = 12;
        // The screen's pixels an inch at the zoom: the one mapping of
        // widget pixels to logical units that the painting and the input
        // share (the screen device's resolution).
        int pixelDpi = 96;
        // The page area's logical size the executor was last given.
        QSize sentExtent;
        std::int32_t hScroll = 0;
        QRect caretRect;
        bool caretVisible = false;
        std::int32_t caretWidth = 0;
        std::int32_t caretHeight = 0;
        QScrollBar* vBar = nullptr;
        QScrollBar* hBar = nullptr;
    };
    void InitInput();
    // A pointer request (40) for an event word at a widget point.
    bool SendPointer(std::int32_t word, QPoint at, bool viaRoute, std::int32_t* answer = nullptr, void** descriptor = nullptr);
    bool ProcessKey(QKeyEvent* event);
    // The key is a menu's (and the key map is not in the middle of a
    // sequence or a typed name).
    bool KeyIsTheMenus(const QKeyEvent& key);
    bool TypeCharacters(const QString& text, bool alt, bool ctrl, bool shift);
    // The vertical scroll bar from the executor's visible lines.
    void SyncVerticalBar();
    void ApplyMapping(int percent, bool redraw);
    // The page area's size (the window without its scroll bars) to the
    // executor, when it changed: the one resize path of the view.
    void SendExtent();
    QRect ClientRect() const;
    InputState input_;

    LumenwriteDoc& document_;
    WYRMDIChildWnd* frame_;
    std::unique_ptr<lwp::DeviceContext> device_;
    DeviceMetricsList record_;
    std::unique_ptr<DrawFacade> facade_;
    std::unique_ptr<EditDisplay> display_;
    std::unique_ptr<EditController> controller_;
    std::vector<std::unique_ptr<EngineRequest>> queue_;
    bool detached_ = false;
    // Other devices' drawing contexts (PrepareDrawContext), each with its
    // device's serial (the device may be gone before its context).
    struct DrawContext {
        std::unique_ptr<DeviceMetricsList> record;
        std::uint64_t serial = 0;
    };
    std::vector<DrawContext> contexts_;
    QRect pendingRect_;  // widget pixels waiting to be painted
    // After a change: the caret's line is painted first, the whole window
    // by this event, posted behind that paint.
    static constexpr QEvent::Type kWholeUpdateEvent = static_cast<QEvent::Type>(QEvent::User + 62);
    bool wholeUpdatePending_ = false;
    void UpdateCaretLineFirst(const QRect& caretBefore);
    bool updatePending_ = false;  // OnUpdate until the idle refresh
    bool painting_ = false;  // a paint is running (nested paints wait)
    bool idleStalled_ = false;  // the last idle slice laid out nothing
    std::int32_t markerColour_ = 0;
    // The editors of page panes (they outlive the print job's layout that
    // uses them) and the document file they were made on.
    std::unique_ptr<PaneEditorFactory> paneEditors_;
    const void* paneEditorsFile_ = nullptr;
    // The print job's page layout (goes first: it lays out the document).
    std::unique_ptr<PrintLayout> printLayout_;
    // The preview window open on this view (it ends its job when it goes,
    // so it goes before the view).
    QPointer<PrintPreviewWindow> preview_;
    int viewerWaits_ = 0;
};
