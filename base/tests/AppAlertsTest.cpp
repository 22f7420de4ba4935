/*
 * Tests how alerts reach an installed sink and what happens when there is none. The fixture
 * removes any installed sink before each test and puts it back afterwards, so a test starts from a
 * known state. AnsweringSink records each call and returns a fixed answer, which lets a test check
 * both the text delivered and the answer passed back.
 */
#include "AppAlerts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Seen {
    int type;
    unsigned id;
    std::string text;
    // Tells the two entry points apart: true for PostAlertString, false for ShowAlert.
    bool posted;
};

class AnsweringSink : public AppAlertSink {
public:
    explicit AnsweringSink(int answer) : answer_(answer) {}
    int ShowAlert(int type, unsigned id, const TextString& text) override
    {
        // The text is copied into a std::string, so the record does not depend on the caller's
        // TextString.
        seen.push_back({type, id, text.str(), false});
        return answer_;
    }
    void PostAlertString(int type, unsigned id, const TextString& text) override { seen.push_back({type, id, text.str(), true}); }
    std::vector<Seen> seen;

private:
    int answer_;
};

class AppAlertsTest : public ::testing::Test {
protected:
    // SetAppAlertSink returns the sink it replaces, which is kept for TearDown.
    void SetUp() override { previous_ = SetAppAlertSink(nullptr); }
    void TearDown() override { SetAppAlertSink(previous_); }

private:
    AppAlertSink* previous_ = nullptr;
};

TEST_F(AppAlertsTest, TheSinkGetsTheFormattedTextAndGivesTheAnswer)
{
    AnsweringSink sink(AlertAnswer::kYes);
    EXPECT_EQ(SetAppAlertSink(&sink), nullptr);
    EXPECT_EQ(ShowAlert(AlertAskYesNo, 5197, "/data/doc.wrk"), AlertAnswer::kYes);
    PostAlertString(AlertInfo, 5040);
    // An ASSERT stops the test here if a call is missing, before the records are indexed.
    ASSERT_EQ(sink.seen.size(), 2u);
    EXPECT_EQ(sink.seen[0].type, 7);
    EXPECT_EQ(sink.seen[0].id, 5197u);
    EXPECT_NE(sink.seen[0].text.find("/data/doc.wrk"), std::string::npos);
    // A leftover placeholder would mean that the path was not put into the text.
    EXPECT_EQ(sink.seen[0].text.find("%s"), std::string::npos);
    EXPECT_FALSE(sink.seen[0].posted);
    EXPECT_TRUE(sink.seen[1].posted);
    EXPECT_EQ(sink.seen[1].text, "Part of the document text could not be read; it was kept as far as it could be read.");
    // The sink is a local object, so it is unhooked before it goes out of scope; the returned
    // pointer also shows that it was still the installed one.
    EXPECT_EQ(SetAppAlertSink(nullptr), &sink);
}

TEST_F(AppAlertsTest, WithoutASinkTheTextGoesToStandardErrorAndTheAnswerIsZero)
{
    struct Case {
        int type;
        unsigned id;
        const char* expected;
    } cases[] = {
        {0, 5199, "A record is too large"},
        {9, 5199, "A record is too large"},  // a question nobody can answer
        {1, 99999, "alert 99999"},  // no such string
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        // With no sink the answer is 0 for each type in the table, the question included.
        EXPECT_EQ(ShowAlert(c.type, c.id), 0);
        const std::string written = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(written.find(c.expected), std::string::npos) << written;
    }
    ::testing::internal::CaptureStderr();
    PostAlertString(AlertInfo, 5040);
    // A posted alert without a sink writes nothing, unlike ShowAlert above.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
