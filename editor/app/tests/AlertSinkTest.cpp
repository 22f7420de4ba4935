// Alerts: shown at once or held while work runs, in the order raised; view
// requests held and handed back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlertSink.h"
#include "AppResources.h"
#include "AppTestSupport.h"
#include "EngineRequest.h"
#include "TextConvert.h"
#include "platform/afx/Afx.h"

namespace {

struct Shown {
    std::string text;
    std::string caption;
    unsigned style;
};

class Alerts : public ::testing::Test {
protected:
    void SetUp() override {
        app_test::Qt();
        afx::SetMessageBoxHook([this](const std::string& text, const std::string& caption, unsigned style) {
            shown_.push_back({text, caption, style});
            return answer_;
        });
        ASSERT_NE(GetAppResourceHandle(), nullptr);
        sink_ = CreateShellAlertSink();
    }
    void TearDown() override {
        DestroyShellAlertSink();
        afx::SetMessageBoxHook(nullptr);
    }

    std::vector<Shown> shown_;
    int answer_ = afx::IDOK;
    ShellAlertSink* sink_ = nullptr;
};

// A view that counts the requests handed back to it.
class CountingView : public ViewRequestEntry {
public:
    std::vector<int> codes;
    bool ExecuteRequest(EngineRequest&) override { return true; }
    bool PostRequest(EngineRequest& request, int type) override {
        EXPECT_EQ(type, kPostQueued);
        codes.push_back(request.Code());
        return true;
    }
    CLumenwriteDoc* Document() override { return nullptr; }
};

TEST_F(Alerts, UrgentAlertsShowAtOnceOthersWaitForTheWork) {
    sink_->EnterMode(3);
    EXPECT_EQ(ShowAlert(AlertError, 5169), 0);
    ASSERT_EQ(shown_.size(), 1u) << "an error is shown while work runs";
    EXPECT_EQ(ShowAlert(AlertWarning, 5167), 0);
    EXPECT_EQ(ShowAlert(AlertInfo, 5169), 0);
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_EQ(sink_->QueuedAlertCount(), 2);
    sink_->LeaveMode(3);
    ASSERT_EQ(shown_.size(), 3u);
    EXPECT_EQ(shown_[1].text, GetResText(5167).c_str()) << "queued alerts keep their order";
    EXPECT_EQ(shown_[2].text, GetResText(5169).c_str());
    EXPECT_EQ(sink_->QueuedAlertCount(), 0);
}

TEST_F(Alerts, LeavingTheAlertHoldWhileRequestsAreHeldShowsNothing) {
    sink_->EnterMode(1);
    sink_->EnterMode(2);
    ShowAlert(AlertWarning, 5167);
    sink_->LeaveMode(1);
    EXPECT_TRUE(shown_.empty());
    sink_->LeaveMode(2);
    EXPECT_EQ(shown_.size(), 1u);
}

TEST_F(Alerts, QuestionsAnswerByTheButtonAndCaptionsFollowTheType) {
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
    EXPECT_EQ(shown_[1].style & afx::MB_DEFMASK, afx::MB_DEFBUTTON2);

    const AlertStyle high = AlertStyleOf(40);
    const AlertStyle info = AlertStyleOf(AlertInfo);
    EXPECT_EQ(high.style, info.style);
    EXPECT_EQ(high.titleId, 4151u);
    EXPECT_FALSE(high.answers);
    EXPECT_EQ(AlertStyleOf(AlertError).titleId, 4149u);
    EXPECT_EQ(AlertStyleOf(AlertOkCancel).titleId, 4150u);
}

TEST_F(Alerts, AnIdWithoutAStringShowsNothing) {
    EXPECT_EQ(ShowAlert(AlertError, 64999), 0);
    EXPECT_TRUE(shown_.empty());
}

TEST_F(Alerts, PostedAlertsWaitForTheFlushAndAreDroppedWithoutASink) {
    PostAlert(AlertWarning, 5168, "/x/report.log");
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(sink_->QueuedAlertCount(), 1);
    sink_->FlushRequests(2);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].text.find("/x/report.log"), std::string::npos);

    DestroyShellAlertSink();
    sink_ = nullptr;
    PostAlert(AlertWarning, 5168, "/x/report.log");
    PostAlertString(AlertWarning, 5167);
    EXPECT_EQ(shown_.size(), 1u);
    // Without a sink ShowAlert opens its box directly.
    ShowAlert(AlertWarning, 5167);
    EXPECT_EQ(shown_.size(), 2u);
}

TEST_F(Alerts, RequestsWaitingForAPaintGoOnlyAtTheIdleLevel) {
    CountingView view;
    bool painting = true;
    sink_->paintPending = [&](ViewRequestEntry*) { return painting; };
    sink_->EnterMode(2);
    EngineRequest first(11, nullptr), second(12, nullptr), third(13, nullptr);
    sink_->QueueRequest(&view, first, ShellAlertSink::kRunWhenFree);
    sink_->QueueRequest(&view, second, ShellAlertSink::kRunAfterPaint);
    sink_->QueueRequest(nullptr, third, ShellAlertSink::kRunWhenFree);
    sink_->FlushRequests(16);
    EXPECT_TRUE(view.codes.empty()) << "nothing goes while requests are held";
    sink_->LeaveMode(2);
    EXPECT_EQ(view.codes, std::vector<int>{11});
    EXPECT_EQ(sink_->QueuedRequestCount(), 1) << "the request waits for the paint";
    sink_->FlushRequests(16);
    EXPECT_EQ(view.codes, (std::vector<int>{11, 12}));
    EXPECT_EQ(sink_->QueuedRequestCount(), 0);
}

TEST_F(Alerts, ClearDropsEverythingUnshown) {
    CountingView view;
    sink_->EnterMode(3);
    ShowAlert(AlertWarning, 5167);
    EngineRequest request(5, nullptr);
    sink_->QueueRequest(&view, request, ShellAlertSink::kRunWhenFree);
    sink_->Clear();
    sink_->LeaveMode(3);
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(view.codes.empty());
}

}  // namespace
