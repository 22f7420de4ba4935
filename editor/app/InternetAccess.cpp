// The URL hooks over the platform's transfers.
#include "InternetAccess.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStatusBar>
#include <QWidget>
#include <QWindow>

#include <cstring>

#include "FileSpec.h"
#include "FilterLibrary.h"
#include "TextFile.h"
#include "TextConvert.h"
#include "platform/net/UrlFetch.h"

namespace {

constexpr unsigned kProgressText = 4105;

std::function<void(const std::string&)> gStatus;
std::function<QWidget*()> gCancelFrame;

// The widget a mouse event is for: its receiver, or for an event that still
// goes to a window, the widget under the pointer in that window.
QWidget* WidgetOf(QObject* receiver, const QMouseEvent& event)
{
    if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget;
    auto* window = qobject_cast<QWindow*>(receiver);
    if (!window) return nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window) {
            QWidget* child = top->childAt(event.position().toPoint());
            return child ? child : top;
        }
    return nullptr;
}

}  // namespace

bool FetchUrlToCache(const FileSpec& url, char* path)
{
    path[0] = '\0';
    lw::net::FetchOptions options;
    options.progress = [](const std::string& name, long long bytes) {
        if (!gStatus) return;
        gStatus(bytes < 0 ? std::string() : std::string(FormatResText(kProgressText, name.c_str(), bytes).c_str()));
    };
    std::unique_ptr<TransferCancelWatch> watch;
    if (QWidget* frame = gCancelFrame ? gCancelFrame() : nullptr) {
        watch = std::make_unique<TransferCancelWatch>(frame);
        options.cancelled = [&watch] { return watch->Cancelled(); };
    }
    const lw::net::FetchResult result = lw::net::Fetch(url.GetText().c_str(), options);
    watch.reset();
    if (!result.ok) return false;
    // A path cut to the buffer could name another file: a path that does
    // not fit fails the fetch instead.
    if (result.localPath.size() >= static_cast<size_t>(UrlFileHandler::kPathCapacity)) {
        lw::net::Release(url.GetText().c_str());
        return false;
    }
    std::memcpy(path, result.localPath.c_str(), result.localPath.size() + 1);
    return true;
}

void ReleaseCachedUrl(const FileSpec& url) { lw::net::Release(url.GetText().c_str()); }

void InstallUrlHooks(std::function<void(const std::string&)> status, std::function<QWidget*()> cancelFrame)
{
    gStatus = std::move(status);
    gCancelFrame = std::move(cancelFrame);
    UrlFileHandler::SetCallbacks(FetchUrlToCache, ReleaseCachedUrl);
    // The filter libraries' text files are lent the same hooks.
    FilterLibrary::SetUrlHooks({FetchUrlToCache, ReleaseCachedUrl});
}

void RemoveUrlHooks()
{
    UrlFileHandler::SetCallbacks(nullptr, nullptr);
    FilterLibrary::SetUrlHooks({});
    gStatus = nullptr;
    gCancelFrame = nullptr;
}

TransferCancelWatch::TransferCancelWatch(QWidget* frame) : frame_(frame) { qApp->installEventFilter(this); }

TransferCancelWatch::~TransferCancelWatch()
{
    qApp->removeEventFilter(this);
    for (auto& [receiver, event] : held_)
        if (receiver) QCoreApplication::postEvent(receiver, event.release());
}

bool TransferCancelWatch::Cancelled()
{
    taking_ = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    taking_ = false;
    return cancelled_;
}

bool TransferCancelWatch::AsksToStop(QObject* receiver, QEvent* event) const
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        return key->key() == Qt::Key_Cancel || (key->key() == Qt::Key_Pause && (key->modifiers() & Qt::ControlModifier));
    }
    if (event->type() != QEvent::MouseButtonPress) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !frame_) return false;
    // The frame itself or its status bar; a view or bar inside the frame is not.
    QWidget* target = WidgetOf(receiver, *mouse);
    if (target == frame_) return true;
    for (QWidget* w = target; w && w != frame_; w = w->parentWidget())
        if (qobject_cast<QStatusBar*>(w)) return frame_->isAncestorOf(w);
    return false;
}

bool TransferCancelWatch::eventFilter(QObject* receiver, QEvent* event)
{
    if (!taking_) return false;
    if (event->type() == QEvent::Timer) return true;
    if (!event->isInputEvent()) return false;
    // A shortcut test belongs to the key press it comes from; the press
    // given back later makes it anew.
    if (event->type() == QEvent::ShortcutOverride) return true;
    if (AsksToStop(receiver, event)) cancelled_ = true;
    else held_.emplace_back(receiver, event->clone());
    return true;
}
