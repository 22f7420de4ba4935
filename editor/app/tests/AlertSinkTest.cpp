// Alerts: shown at once or held while work runs, in the order raised; view
// requests held and handed back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>
#include <QWidget>

#include <string>
#include <vector>

#include "AlertSink.h"
#include "AppResources.h"
#include "AppTestSupport.h"
#include "EngineRequest.h"
#include "TextConvert.h"
#include "platform/afx/Afx.h"

namespace {

// One message box as the hook received it. style holds the raw flag word, so the tests mask out
// the button type or default button before comparing.
struct Shown {
    std::string text;
    std::string caption;
    unsigned style;
};

// Replaces the message box with a hook that records each call in shown_ and returns answer_, so no
// test waits for a user. Every test starts with a new sink.
class Alerts : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_test::Qt();
        afx::SetMessageBoxHook([this](const std::string& text, const std::string& caption, unsigned style) {
            shown_.push_back({text, caption, style});
            return answer_;
        });
        // Alert texts come from the resources. A failure here ends SetUp before the sink exists;
        // the test body is then skipped, but TearDown still runs.
        ASSERT_NE(GetAppResourceHandle(), nullptr);
        sink_ = CreateShellAlertSink();
    }
    void TearDown() override
    {
        // Also reached after a test that destroyed the sink itself, so the call has to work when
        // there is none.
        DestroyShellAlertSink();
        // The hook captures the fixture, which is gone after the test, so it must not stay
        // installed.
        afx::SetMessageBoxHook(nullptr);
    }

    std::vector<Shown> shown_;
    int answer_ = afx::IDOK;
    ShellAlertSink* sink_ = nullptr;
};

// A view that counts the requests handed back to it.
class CountingView : public ViewRequestEntry {
public:
    // Codes in order of arrival through PostRequest. ExecuteRequest records nothing, so a request
    // delivered that way would be missing here.
    std::vector<int> codes;
    bool ExecuteRequest(EngineRequest&) override { return true; }
    bool PostRequest(EngineRequest& request, int type) override
    {
        EXPECT_EQ(type, kPostQueued);
        codes.push_back(request.Code());
        return true;
    }
    CLumenwriteDoc* Document() override { return nullptr; }
};

TEST_F(Alerts, UrgentAlertsShowAtOnceOthersWaitForTheWork)
{
    // Mode 3 holds back both the warning and the info alert, while the error goes straight to the
    // hook. A held alert returns 0 to its caller at once.
    sink_->EnterMode(3);
    EXPECT_EQ(ShowAlert(AlertError, 5169), 0);
    ASSERT_EQ(shown_.size(), 1u) << "an error is shown while work runs";
    EXPECT_EQ(ShowAlert(AlertWarning, 5167), 0);
    EXPECT_EQ(ShowAlert(AlertInfo, 5169), 0);
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_EQ(sink_->QueuedAlertCount(), 2);
    sink_->LeaveMode(3);
    // Index 0 is the error shown during the hold; the two released alerts follow at 1 and 2. The
    // info alert uses the same id as the error and is still shown.
    ASSERT_EQ(shown_.size(), 3u);
    EXPECT_EQ(shown_[1].text, GetResText(5167).c_str()) << "queued alerts keep their order";
    EXPECT_EQ(shown_[2].text, GetResText(5169).c_str());
    EXPECT_EQ(sink_->QueuedAlertCount(), 0);
}

TEST_F(Alerts, LeavingTheAlertHoldWhileRequestsAreHeldShowsNothing)
{
    // Modes 1 and 2 are entered separately and left one at a time: the warning raised under both
    // stays queued after 1 is left and appears when 2 is left.
    sink_->EnterMode(1);
    sink_->EnterMode(2);
    ShowAlert(AlertWarning, 5167);
    sink_->LeaveMode(1);
    EXPECT_TRUE(shown_.empty());
    sink_->LeaveMode(2);
    EXPECT_EQ(shown_.size(), 1u);
}

TEST_F(Alerts, QuestionsAnswerByTheButtonAndCaptionsFollowTheType)
{
    // The button the hook returns is mapped to the alert's own answer code: No gives 3, Yes 2,
    // Retry 4 and Cancel 0.
    answer_ = afx::IDNO;
    EXPECT_EQ(ShowAlert(AlertAskYesNo, 5169), 3);
    answer_ = afx::IDYES;
    EXPECT_EQ(ShowAlert(AlertWarnYesNoDefNo, 5169), 2);
    answer_ = afx::IDRETRY;
    EXPECT_EQ(ShowAlert(AlertRetryCancel, 5169), 4);
    answer_ = afx::IDCANCEL;
    EXPECT_EQ(ShowAlert(AlertYesNoCancel, 5169), 0);
    answer_ = afx::IDOK;
    EXPECT_EQ(ShowAlert(AlertWarning, 5169), 0) << "a type without a choice answers 0";
    ASSERT_EQ(shown_.size(), 5u);
    // shown_[1] is the AlertWarnYesNoDefNo box, whose second button, No, must be the default.
    EXPECT_EQ(shown_[1].style & afx::MB_DEFMASK, afx::MB_DEFBUTTON2);

    // 40 stands for a type outside the known ones: it takes the style of AlertInfo and expects no
    // answer.
    const AlertStyle high = AlertStyleOf(40);
    const AlertStyle info = AlertStyleOf(AlertInfo);
    EXPECT_EQ(high.style, info.style);
    EXPECT_EQ(high.titleId, 4151u);
    EXPECT_FALSE(high.answers);
    EXPECT_EQ(AlertStyleOf(AlertError).titleId, 4149u);
    EXPECT_EQ(AlertStyleOf(AlertOkCancel).titleId, 4150u);
}

// A window whose drawing fails: every paint raises an error and a question,
// as a picture that cannot be made would.
class FailingPaint : public QWidget {
public:
    int paints = 0;
    // True only while paintEvent runs. The test's hook reads it to tell whether a box was opened
    // from inside the paint.
    bool painting = false;
    std::vector<int> answers;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painting = true;
        ++paints;
        answers.push_back(ShowAlert(AlertError, 5169));
        answers.push_back(ShowAlert(AlertAskYesNo, 5167));
        painter.fillRect(rect(), Qt::white);
        painting = false;
    }
};

TEST_F(Alerts, AlertsRaisedWhilePaintingAreShownOnceAfterThePaint)
{
    FailingPaint window;
    window.resize(120, 80);
    std::vector<bool> shownWhilePainting;
    // Takes the place of the fixture's hook for this test: it also notes whether the window was
    // painting, and answers Yes whatever answer_ holds.
    afx::SetMessageBoxHook([&](const std::string& text, const std::string& caption, unsigned style) {
        shown_.push_back({text, caption, style});
        shownWhilePainting.push_back(window.painting);
        return afx::IDYES;
    });
    // Showing the window may already paint it and raise alerts. Those are let through and the
    // records cleared, so that the counts below come from the two repaints alone.
    window.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    shown_.clear();
    shownWhilePainting.clear();
    window.answers.clear();
    const int before = window.paints;

    // repaint() paints before it returns, without the event loop, so two calls give two paints and
    // four alerts while nothing can be shown in between.
    window.repaint();
    window.repaint();
    ASSERT_EQ(window.paints, before + 2) << "the window was not painted";
    EXPECT_TRUE(shown_.empty()) << "a message box ran its loop inside the paint";
    // Nobody answered: the question gets the answer of a box closed unanswered.
    EXPECT_EQ(window.answers, (std::vector<int>{0, 3, 0, 3}));

    // Back in the event loop the held alerts come out. Four were raised, but the second paint's
    // pair repeats the first, so two boxes remain, the error before the question.
    QCoreApplication::processEvents();
    ASSERT_EQ(shown_.size(), 2u) << "each failure once, not once per paint";
    EXPECT_EQ(shown_[0].text, GetResText(5169).c_str());
    EXPECT_EQ(shown_[1].text, GetResText(5167).c_str());
    EXPECT_EQ(shown_[1].style & afx::MB_TYPEMASK, afx::MB_YESNO);
    EXPECT_EQ(shownWhilePainting, (std::vector<bool>{false, false}));

    // Outside a paint an alert is shown at once, as before.
    EXPECT_EQ(ShowAlert(AlertAskYesNo, 5167), 2);
    EXPECT_EQ(shown_.size(), 3u);
}

TEST_F(Alerts, AnIdWithoutAStringShowsNothing)
{
    // An error would be shown at once even during a hold, so an empty shown_ means that the
    // missing text stopped it and not a queue.
    EXPECT_EQ(ShowAlert(AlertError, 64999), 0);
    EXPECT_TRUE(shown_.empty());
}

TEST_F(Alerts, PostedAlertsWaitForTheFlushAndAreDroppedWithoutASink)
{
    // No mode is entered here: a posted alert queues even when nothing is held, unlike one raised
    // with ShowAlert, and the flush at level 2 shows it.
    PostAlert(AlertWarning, 5168, "/x/report.log");
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(sink_->QueuedAlertCount(), 1);
    sink_->FlushRequests(2);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].text.find("/x/report.log"), std::string::npos);

    DestroyShellAlertSink();
    // The sink is gone, so the pointer must not be used again; the posts below go through the free
    // functions.
    sink_ = nullptr;
    PostAlert(AlertWarning, 5168, "/x/report.log");
    PostAlertString(AlertWarning, 5167);
    EXPECT_EQ(shown_.size(), 1u);
    // Without a sink ShowAlert opens its box directly.
    ShowAlert(AlertWarning, 5167);
    EXPECT_EQ(shown_.size(), 2u);
}

TEST_F(Alerts, RequestsWaitingForAPaintGoOnlyAtTheIdleLevel)
{
    CountingView view;
    bool painting = true;
    // painting stays true for the whole test, so the second request is not released by a finished
    // paint but by the level of the last flush.
    sink_->paintPending = [&](ViewRequestEntry*) { return painting; };
    sink_->EnterMode(2);
    EngineRequest first(11, nullptr), second(12, nullptr), third(13, nullptr);
    sink_->QueueRequest(&view, first, ShellAlertSink::kRunWhenFree);
    sink_->QueueRequest(&view, second, ShellAlertSink::kRunAfterPaint);
    // A request without a view reaches nobody. It is not in the count of 1 checked after
    // LeaveMode, so it does not stay in the queue.
    sink_->QueueRequest(nullptr, third, ShellAlertSink::kRunWhenFree);
    sink_->FlushRequests(16);
    EXPECT_TRUE(view.codes.empty()) << "nothing goes while requests are held";
    // Leaving the mode hands over 11 by itself, without a flush. 12 was queued with kRunAfterPaint
    // and stays back while paintPending reports true.
    sink_->LeaveMode(2);
    EXPECT_EQ(view.codes, std::vector<int>{11});
    EXPECT_EQ(sink_->QueuedRequestCount(), 1) << "the request waits for the paint";
    // The same level 16 that did nothing during the hold now delivers 12, although paintPending
    // still returns true.
    sink_->FlushRequests(16);
    EXPECT_EQ(view.codes, (std::vector<int>{11, 12}));
    EXPECT_EQ(sink_->QueuedRequestCount(), 0);
}

TEST_F(Alerts, ClearDropsEverythingUnshown)
{
    CountingView view;
    sink_->EnterMode(3);
    ShowAlert(AlertWarning, 5167);
    EngineRequest request(5, nullptr);
    sink_->QueueRequest(&view, request, ShellAlertSink::kRunWhenFree);
    // Called while mode 3 is still on, when both the warning and the request are waiting. Leaving
    // the mode afterwards would release them if either queue had kept its entry.
    sink_->Clear();
    sink_->LeaveMode(3);
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(view.codes.empty());
}

}  // namespace
