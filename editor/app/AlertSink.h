// Alerts by string id and the alert sink.
//
// Every message the editor shows goes through here: a string of the
// user-interface resources (a printf format) shown with one of thirteen
// alert types, which choose the icon, the buttons, the default button and
// the caption. While editing or a computation is at work the sink holds
// back the alerts that need no answer at once, and the view requests that
// must not run in the middle of that work, and releases them when the work
// ends or the program is idle.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "AppAlerts.h"
#include "CommandTarget.h"
#include "TextString.h"

class EngineRequest;
class QWidget;

// Answers: 0 none (no choice, Cancel, Abort, Ignore, or queued), 1 OK,
// 2 Yes, 3 No, 4 Retry.
using AlertAnswerCode = std::uint8_t;

// The message-box style, caption string id and whether an answer is
// returned, for a type (a type above 12 is shown as AlertInfo).
struct AlertStyle {
    unsigned style;
    unsigned titleId;
    bool answers;
};
AlertStyle AlertStyleOf(unsigned type);

// The one place where a message box is opened; owner may be null.
AlertAnswerCode AlertMessageBox(QWidget* owner, unsigned type, const TextString& text);

class ShellAlertSink : public AlertSink, public AppAlertSink {
public:
    // Request modes.
    static constexpr int kRunWhenFree = 2;
    static constexpr int kRunAfterPaint = 4;
    static constexpr int kRunWhenFreeToo = 16;

    ShellAlertSink();
    ~ShellAlertSink() override;

    // The sink's half of ShowAlert: shows at once or queues.
    AlertAnswerCode ShowOrQueue(QWidget* owner, unsigned type, const TextString& text);
    void QueueAlert(unsigned type, const TextString& text);
    void FlushAlerts();
    bool QueueRequest(ViewRequestEntry* view, const EngineRequest& request, int mode) override;
    // Hands queued requests back to their views; from level 2 on also
    // shows queued alerts.
    void FlushRequests(int level);
    // Drops every queued request and alert unshown.
    void Clear();
    void EnterMode(int bits) override;
    void LeaveMode(int bits) override;
    int BatchCount() override { return holdRequests_; }

    std::int16_t HoldAlerts() const { return holdAlerts_; }
    std::int16_t HoldRequests() const { return holdRequests_; }
    std::int16_t Showing() const { return showing_; }
    int QueuedAlertCount() const { return static_cast<int>(alerts_.size()); }
    int QueuedRequestCount() const { return static_cast<int>(requests_.size()); }

    // Whether a paint is pending for a view's window (requests of mode 4
    // wait for it); none by default.
    std::function<bool(ViewRequestEntry*)> paintPending;

    // AppAlertSink: the base library's ShowAlert and PostAlertString.
    int ShowAlert(int type, unsigned stringId, const TextString& text) override;
    void PostAlertString(int type, unsigned stringId, const TextString& text) override;

private:
    bool IsIdle() const { return holdAlerts_ <= 0 && holdRequests_ <= 0 && showing_ <= 0; }

    struct QueuedAlert {
        unsigned type;
        TextString text;
    };
    struct QueuedRequest {
        ViewRequestEntry* view;
        std::unique_ptr<EngineRequest> request;
        int mode;
    };
    std::deque<QueuedAlert> alerts_;
    std::deque<QueuedRequest> requests_;
    std::int16_t holdAlerts_ = 0;
    std::int16_t holdRequests_ = 0;
    std::int16_t showing_ = 0;
};

// The process's sink; null when there is none.
ShellAlertSink* GetShellAlertSink();
// Creates the sink when there is none (it then receives every alert).
ShellAlertSink* CreateShellAlertSink();
// Clears, deletes and forgets the sink, so that alerts are shown directly.
void DestroyShellAlertSink();
// Until a sink exists, ShowAlert opens its message box directly.
void InstallDirectAlerts();

// ShowAlert shown at once with an owner window, never through the sink.
AlertAnswerCode ShowAlertForWindow(QWidget* owner, unsigned type, unsigned stringId, ...);
// Formats the message and queues it; nothing without a sink or a string.
void PostAlert(unsigned type, unsigned stringId, ...);
// The standard beep instead of a message.
void ErrorBeep();
