#include "LumenwriteView.h"

#include <QTimer>

#include "ChildFrame.h"
#include "DocumentHost.h"
#include "EditController.h"
#include "EditDisplay.h"
#include "EditPane.h"
#include "KeyMap.h"
#include "LumenwriteDoc.h"
#include "OptionSlots.h"
#include "PrintLayout.h"
#include "RequestCodes.h"
#include "RequestRouting.h"
#include "ScreenFontCache.h"
#include "ViewMarks.h"
#include "ViewerWait.h"
#include "TagPropertyStore.h"
#include "platform/gdi/DeviceContext.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "editor/requests/SettingKeys.h"

namespace {

// The measuring device: screen resolution, a page wide enough for the
// page area (30720 units at 16 units a point is 6.67 inches).
constexpr int kDpi = 96;
constexpr int kDeviceWidth = 800;
constexpr int kDeviceHeight = 1000;
constexpr std::int32_t kScale = 16 << 16;

}  // namespace

LumenwriteView::LumenwriteView(LumenwriteDoc& document, WYRMDIChildWnd* frame) : document_(document), frame_(frame)
{
    setFocusPolicy(Qt::StrongFocus);
    // The paint covers every pixel it is asked for.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    document_.AddView(this);
    InstallViewMarks();
    if (DocumentHost* host = GetDocumentHost())
        if (IniDbase* settings = host->Settings()) {
            TextString text;
            if (settings->GetString(setting::kMainWindow, setting::kMainWindowMarkerColour, text, RegistryStore::kHiveUserThenMachine))
                markerColour_ = ParseMarkerColour(text.c_str());
        }
    InitInput();
}

LumenwriteView::~LumenwriteView()
{
    ClosePreview();
    controller_.reset();
    display_.reset();
    // The fonts made for the view's devices go with them.
    for (const DrawContext& context : contexts_) ScreenFonts().ForgetDevice(context.serial);
    if (device_) ScreenFonts().ForgetDC(device_.get());
    // A view whose frame closed with its document no longer has one.
    if (!detached_) document_.RemoveView(this);
}

void LumenwriteView::OnInitialUpdate()
{
    if (controller_ || !document_.File()) return;
    lwp::EnsureGuiApplication();
    device_ = lwp::DeviceContext::CreateRaster(kDeviceWidth, kDeviceHeight, kDpi);
    record_.dc = device_.get();
    record_.scale = kScale;
    record_.resolution = kDpi << 16;
    // What the view shows: the document's own display options, else the
    // defaults the last window left.
    record_.displayFlags = document_.GetViewFlags();
    record_.textColourHolder = std::make_unique<std::int32_t>(0);
    // The page's colour: the document's background colour, else the
    // system's window colour.
    std::int32_t page = -1;
    if (!document_.Tags() || !document_.Tags()->GetBackgroundColour(page) || page < 0) {
        const QColor window = palette().color(QPalette::Base);
        page = window.red() | (window.green() << 8) | (window.blue() << 16);
    }
    record_.defaultBackHolder = std::make_unique<std::int32_t>(page);
    facade_ = std::make_unique<DrawFacade>(this);
    display_ = std::make_unique<EditDisplay>(document_.File(), document_.Tags(), facade_.get(),
                                             reinterpret_cast<CursorOwner>(document_.Identity()), OwnControllerKey());
    StartEditing(nullptr, nullptr);
    // The screen mapping at the document's magnification, and the window's
    // own size from now on.
    ApplyMapping(document_.GetZoom(), false);
    SendExtent();
    OnTitleChanged();
}

void LumenwriteView::StartEditing(const char* caret, const char* otherEnd)
{
    const bool restart = controller_ != nullptr;
    controller_.reset();  // the old executor lets go of the display first
    controller_ = std::make_unique<EditController>(display_.get(), false, caret, otherEnd);
    const std::int32_t width = kDeviceWidth * 72 * 16 / kDpi;
    const std::int32_t height = kDeviceHeight * 72 * 16 / kDpi;
    controller_->Attach(facade_.get(), ViewExtent{height, 0, width});
    if (restart) {
        SendExtent();
        update();
    }
}

void LumenwriteView::OnTitleChanged()
{
    if (frame_) frame_->setWindowTitle(QString::fromUtf8(document_.Title().c_str()));
}

void LumenwriteView::CloseFrame()
{
    ClosePreview();
    controller_.reset();
    display_.reset();
    queue_.clear();
    document_.RemoveView(this);
    detached_ = true;
    if (frame_) frame_->Release();
}

CLumenwriteDoc* LumenwriteView::Document() { return &document_; }

namespace {
// How often a view waiting for a plot viewer asks whether it is still open.
constexpr int kViewerPollMs = 200;
}  // namespace

bool LumenwriteView::WaitForViewer(const EngineRequest& request)
{
    void* test = nullptr;
    void* owner = nullptr;
    std::int32_t handle = 0;
    if (!request.GetPointer(1, test) || !test || !request.GetPointer(2, owner) || !request.GetInteger(3, handle)) return false;
    const auto* open = static_cast<const ViewerOpenTest*>(test);
    auto* poll = new QTimer(this);
    ++viewerWaits_;
    connect(poll, &QTimer::timeout, this, [this, poll, open, owner, handle] {
        if (open->isOpen(owner, handle)) return;
        poll->stop();
        poll->deleteLater();
        --viewerWaits_;
        update();
    });
    poll->start(kViewerPollMs);
    return true;
}

bool LumenwriteView::ExecuteRequest(EngineRequest& request)
{
    if (detached_) return false;
    // A minimised window takes nothing.
    if (frame_ && frame_->isMinimized()) return true;
    // While batch work runs, the request waits in the alert sink.
    if (CLumenwriteApp* app = GetLumenwriteApp()) {
        AlertSink* sink = app->GetAlertSink();
        if (sink && sink->BatchCount() > 0) {
            sink->QueueRequest(this, request, 2);
            return true;
        }
    }
    bool answer = true;
    const std::int32_t code = request.Code();
    // The status line's message before the request: what the request
    // itself says there (an engine's warning or answer) outlives its
    // change of the document.
    TextString earlierMessage;
    if (CLumenwriteApp* app = GetLumenwriteApp()) app->AppOptionSlots().Message(earlierMessage);
    switch (code) {
    case req::ReqRepaint:
        if (!pendingRect_.isEmpty()) update(pendingRect_);
        return true;
    case req::ReqSaveDocument:
    case req::ReqPrintDocument:
    case req::ReqCloseDocument: return document_.ExecuteRequest(CLumenwriteDoc::kImmediate, request);
    case req::ReqNewDocument:
    case req::ReqOpenDocument:
    case req::ReqEngineEvent:
    case req::ReqShowPlotPoints:
    case req::ReqPlotPoint:
        // The application's own: File > New and Open, the engine started
        // again, and the main frame's point coordinates window.
        if (CLumenwriteApp* app = GetLumenwriteApp()) return app->ExecuteRequest(1, request);
        return false;
    case req::ReqWaitForViewer: return WaitForViewer(request);
    default: {
        if (AnswerComputeRequest(request)) return true;
        if (RunEditCode(request)) return true;
        if (!controller_) return answer;
        const std::uint64_t drawn = device_ ? device_->DrawCount() : 0;
        const QRect caretBefore = input_.caretVisible ? input_.caretRect : QRect();
        answer = controller_->Execute(request);
        // What the request drew into the screen image (a highlight, a
        // line typed into) or changed in the document reaches the window
        // by a paint of the view, which draws it all from the document
        // again: the executor's own invalidation misses lines that moved
        // (a line grown by a formula, an undo, an edit made by another
        // program through automation). Only the document's area: the
        // scroll bars over the view's edges keep their own paints (each
        // repaints itself when its position or range changes), or every
        // keystroke would draw both of them again. The caret's line is
        // painted first, on its own: the typed character reaches the screen
        // without waiting for the whole window, which follows right after.
        if (!painting_ && (request.Code() == req::ReqDocumentChanged || (device_ && device_->DrawCount() != drawn)))
            UpdateCaretLineFirst(caretBefore);
        break;
    }
    }
    if (request.Code() == req::ReqDocumentChanged) {
        // A change may leave the layout more to do.
        idleStalled_ = false;
        // The content changed: the document's modified flag follows its
        // file, and its other views show the change.
        NotifyDocumentChanged();
        if (CLumenwriteApp* app = GetLumenwriteApp()) {
            TextString message;
            app->AppOptionSlots().Message(message);
            if (message == earlierMessage) app->SetStatusText(6, "", true);
        }
    }
    return answer;
}

bool LumenwriteView::PostRequest(EngineRequest& request, int type)
{
    switch (type) {
    case kPostNow: return ExecuteRequest(request);
    case kPostQueued:
        queue_.push_back(std::make_unique<EngineRequest>(request));
        QMetaObject::invokeMethod(
            this, [this] { DrainRequestQueue(); }, Qt::QueuedConnection);
        return true;
    case 2:
    case 4:
    case 16:
        if (CLumenwriteApp* app = GetLumenwriteApp())
            if (AlertSink* sink = app->GetAlertSink()) sink->QueueRequest(this, request, type);
        return true;
    default: return true;
    }
}

void LumenwriteView::DrainRequestQueue()
{
    // Newest first, while the view still has its document.
    while (!queue_.empty() && !detached_) {
        const std::unique_ptr<EngineRequest> request = std::move(queue_.back());
        queue_.pop_back();
        ExecuteRequest(*request);
    }
}

DeviceKey LumenwriteView::OwnControllerKey() { return reinterpret_cast<DeviceKey>(this); }

bool LumenwriteView::IsAlertSinkBatching()
{
    CLumenwriteApp* app = GetLumenwriteApp();
    AlertSink* sink = app ? app->GetAlertSink() : nullptr;
    return sink && sink->BatchCount() > 0;
}

DocumentCommandTarget* LumenwriteView::DocumentModel() { return document_.CommandTarget(); }

std::uint32_t LumenwriteView::DocumentKind() { return static_cast<std::uint32_t>(document_.GetKind()); }

bool LumenwriteView::IsFrameActive() { return frame_ && frame_->isActiveWindow(); }

bool LumenwriteView::GetIntSetting(int section, int key, std::int32_t& out)
{
    DocumentHost* host = GetDocumentHost();
    IniDbase* settings = host ? host->Settings() : nullptr;
    int value = 0;
    if (!settings || !settings->GetInt(section, key, value, RegistryStore::kHiveUserThenMachine)) return false;
    out = value;
    return true;
}
