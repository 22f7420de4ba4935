// Alerts and the alert sink.
#include "AlertSink.h"

#include <QApplication>
#include <QWidget>

#include <cstdarg>

#include "EngineRequest.h"
#include "TextConvert.h"
#include "platform/afx/Afx.h"

namespace {

// Turns alert types into message boxes and decides when they may appear. Text from ShowAlert goes
// through ShowOrQueue, which opens the box at once or puts it in a queue; posted text always goes
// to the queue. Hold counters raised by EnterMode and lowered by LeaveMode keep alerts and view
// requests waiting, and showing_ counts the boxes now open. Releasing the last request hold hands
// the requests back to their views and then shows the waiting alerts. With no ShellAlertSink, the
// direct sink opens boxes immediately and drops posted text.
ShellAlertSink* gSink = nullptr;

// Until the sink exists alerts are shown directly.
class DirectAlerts : public AppAlertSink {
public:
    int ShowAlert(int type, unsigned, const TextString& text) override
    {
        return AlertMessageBox(nullptr, static_cast<unsigned>(type), text);
    }
    void PostAlertString(int, unsigned, const TextString&) override {}
};

// The object lives until the process ends, so the pointer given to SetAppAlertSink stays valid
// after the shell sink is gone.
DirectAlerts& Direct()
{
    static DirectAlerts direct;
    return direct;
}

// Cancel and any button not listed give 0, so a caller can treat 0 as "do nothing".
AlertAnswerCode AnswerOf(int button)
{
    switch (button) {
    case afx::IDOK: return 1;
    case afx::IDYES: return 2;
    case afx::IDNO: return 3;
    case afx::IDRETRY: return 4;
    default: return 0;
    }
}

// An id without a string gives an empty text, which PostAlert then drops.
TextString FormatAlert(unsigned stringId, va_list args)
{
    TextString format;
    if (!LoadResText(format, stringId)) return TextString();
    return FormatTextV(format.c_str(), args);
}

}  // namespace

// titleId is used only when the box has an owner. With answers false, AlertMessageBox returns 0
// even after OK, so an AlertError never looks like a confirmed choice.
AlertStyle AlertStyleOf(unsigned type)
{
    using namespace afx;
    switch (type) {
    case AlertError: return {MB_ICONERROR | MB_OK, 4149, false};
    case AlertWarning: return {MB_ICONWARNING | MB_OK, 4150, false};
    case AlertWarnYesNo: return {MB_ICONWARNING | MB_YESNO, 4150, true};
    case AlertWarnYesNoDefNo: return {MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2, 4150, true};
    case AlertOkCancel: return {MB_ICONQUESTION | MB_OKCANCEL, 4150, true};
    case AlertOkCancelDefCancel: return {MB_ICONQUESTION | MB_OKCANCEL | MB_DEFBUTTON2, 4150, true};
    case AlertAskYesNo: return {MB_ICONQUESTION | MB_YESNO, 4151, true};
    case AlertAskYesNoDefNo: return {MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2, 4151, true};
    case AlertYesNoCancel: return {MB_ICONQUESTION | MB_YESNOCANCEL, 4150, true};
    case AlertYesNoCancelDefNo: return {MB_ICONQUESTION | MB_YESNOCANCEL | MB_DEFBUTTON2, 4150, true};
    case AlertYesNoCancelDefCancel: return {MB_ICONQUESTION | MB_YESNOCANCEL | MB_DEFBUTTON3, 4150, true};
    case AlertRetryCancel: return {MB_ICONQUESTION | MB_RETRYCANCEL, 4150, true};
    default: return {MB_ICONINFORMATION | MB_OK, 4151, false};
    }
}

AlertAnswerCode AlertMessageBox(QWidget* owner, unsigned type, const TextString& text)
{
    const AlertStyle style = AlertStyleOf(type);
    const unsigned flags = style.style | afx::MB_TASKMODAL;
    int button = 0;
    if (owner) {
        button = afx::MessageBoxWithCaption(owner, text.c_str(), GetResText(style.titleId).c_str(), flags);
    } else {
        // The application's message box chooses the caption by the icon.
        button = afx::AfxMessageBox(text.c_str(), flags, 0);
    }
    return style.answers ? AnswerOf(button) : 0;
}

// ---- The sink ---------------------------------------------------------------------------

ShellAlertSink::ShellAlertSink() = default;
// Defined here because destroying the request queue deletes EngineRequest objects, and the header
// only declares that class.
ShellAlertSink::~ShellAlertSink() = default;

AlertAnswerCode ShellAlertSink::ShowOrQueue(QWidget* owner, unsigned type, const TextString& text)
{
    if (text.IsEmpty()) return 0;
    AlertAnswerCode answer = 0;
    // These types appear even while work is going on or other alerts wait. The other types are
    // queued then, and the caller gets 0 because FlushAlerts discards the button pressed.
    const bool urgent = type == AlertError || type == AlertOkCancel || type == AlertAskYesNo || type == AlertYesNoCancel;
    // The queue must be empty as well, or a new alert would overtake older ones. If it is not, the
    // new alert joins the end and the flush below shows them all in order.
    if (urgent || (IsIdle() && alerts_.empty())) {
        // While the box is open the sink is not idle, so a less urgent alert raised from its
        // message loop is queued instead of opening on top of it.
        ++showing_;
        answer = AlertMessageBox(owner, type, text);
        --showing_;
    } else {
        QueueAlert(type, text);
    }
    if (IsIdle() && !alerts_.empty()) FlushAlerts();
    return answer;
}

void ShellAlertSink::QueueAlert(unsigned type, const TextString& text) { alerts_.push_back({type, text}); }

// showing_ also stops a nested call from the box's message loop, which would otherwise show the
// front alert again, since it leaves the queue only after its box has closed.
void ShellAlertSink::FlushAlerts()
{
    // The hold count is tested after every alert: an alert whose message
    // loop starts new work stops the flush.
    while (holdAlerts_ <= 0 && showing_ <= 0 && !alerts_.empty()) {
        const QueuedAlert alert = alerts_.front();
        ++showing_;
        AlertMessageBox(nullptr, alert.type, alert.text);
        --showing_;
        alerts_.pop_front();
    }
}

bool ShellAlertSink::QueueRequest(ViewRequestEntry* view, const EngineRequest& request, int mode)
{
    // Stores its own copy, so the caller's request need not outlive the call.
    requests_.push_back({view, std::make_unique<EngineRequest>(request), mode});
    return true;
}

void ShellAlertSink::FlushRequests(int level)
{
    if (holdRequests_ <= 0) {
        // The entries that go, in the order they were queued.
        std::deque<QueuedRequest> going;
        for (auto it = requests_.begin(); it != requests_.end();) {
            // A request of this mode stays queued while its view still has a paint pending; level
            // 4 or above releases it regardless. Without a paintPending callback nothing waits.
            if (it->mode == kRunAfterPaint && level < 4 && it->view && paintPending && paintPending(it->view)) {
                ++it;
                continue;
            }
            going.push_back(std::move(*it));
            it = requests_.erase(it);
        }
        // A view runs what it was handed last first: handed back newest
        // first, the requests run in the order they were queued (keys
        // typed during a long operation are typed as they were pressed).
        while (!going.empty()) {
            // With A, B and C queued, C is posted first and A last, so the view runs A, B, C. If a
            // hold begins after C was posted, B and then A go back to the front, which leaves A, B
            // ahead of requests that stayed or came in meanwhile.
            QueuedRequest entry = std::move(going.back());
            going.pop_back();
            if (entry.view && entry.request) entry.view->PostRequest(*entry.request, ViewRequestEntry::kPostQueued);
            if (holdRequests_ > 0) {
                // Held again: what was not handed back waits, in its order.
                while (!going.empty()) {
                    requests_.push_front(std::move(going.back()));
                    going.pop_back();
                }
                break;
            }
        }
    }
    if (level >= 2) FlushAlerts();
}

void ShellAlertSink::Clear()
{
    requests_.clear();
    alerts_.clear();
}

// Bit 1 holds alerts and bit 2 holds requests, so 3 holds both. The holds are counted and may
// nest; LeaveMode must be given the same bits to balance them.
void ShellAlertSink::EnterMode(int bits)
{
    if (bits & 1) ++holdAlerts_;
    if (bits & 2) ++holdRequests_;
}

void ShellAlertSink::LeaveMode(int bits)
{
    if (bits & 1) --holdAlerts_;
    if (bits & 2) --holdRequests_;
    // Releasing only the alert hold shows nothing while requests are still held; the alerts then
    // wait for the last request hold to go.
    if (holdRequests_ <= 0) {
        FlushRequests(2);
        if (holdAlerts_ <= 0) FlushAlerts();
    }
}

int ShellAlertSink::ShowAlert(int type, unsigned, const TextString& text)
{
    return ShowOrQueue(nullptr, static_cast<unsigned>(type), text);
}

// Only queues, even when the sink is idle: the alert appears at the next flush.
void ShellAlertSink::PostAlertString(int type, unsigned, const TextString& text)
{
    if (!text.IsEmpty()) QueueAlert(static_cast<unsigned>(type), text);
}

// ---- The process's sink -------------------------------------------------------------------

ShellAlertSink* GetShellAlertSink() { return gSink; }

ShellAlertSink* CreateShellAlertSink()
{
    if (!gSink) {
        gSink = new ShellAlertSink;
        SetAppAlertSink(gSink);
    }
    return gSink;
}

// The direct sink is registered before the delete, so the application never holds a pointer to a
// destroyed sink. Clearing first means waiting alerts are lost, not shown.
void DestroyShellAlertSink()
{
    if (!gSink) return;
    gSink->Clear();
    SetAppAlertSink(&Direct());
    delete gSink;
    gSink = nullptr;
}

// Does nothing once the shell sink exists, so a late call cannot take alerts away from it.
void InstallDirectAlerts()
{
    if (!gSink) SetAppAlertSink(&Direct());
}

AlertAnswerCode ShowAlertForWindow(QWidget* owner, unsigned type, unsigned stringId, ...)
{
    va_list args;
    va_start(args, stringId);
    const TextString text = FormatAlert(stringId, args);
    va_end(args);
    return AlertMessageBox(owner, type, text);
}

void PostAlert(unsigned type, unsigned stringId, ...)
{
    if (!gSink) return;
    va_list args;
    va_start(args, stringId);
    // The text is formatted now, not when the alert is shown, so string arguments need to live
    // only until this call returns.
    const TextString text = FormatAlert(stringId, args);
    va_end(args);
    if (!text.IsEmpty()) gSink->QueueAlert(type, text);
}

void ErrorBeep() { QApplication::beep(); }
