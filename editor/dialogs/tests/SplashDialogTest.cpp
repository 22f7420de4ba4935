// The splash window with and without its picture library.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AppAlerts.h"
#include "AppResources.h"
#include "DialogsTestSupport.h"
#include "SplashDialog.h"
#include "platform/res/Resources.h"

namespace {

using dialogs_test::Qt;

// Checks a splash window built with its picture library, with a folder that lacks the library, and
// without a resource module. The fixture loads the module and publishes it as the application's
// resource handle before each test, then withdraws the handle before the module is freed.
// Meanwhile a recording sink takes the alerts, keeps their type, id and text and answers 1, so a
// test can inspect a warning after the window is created. Its destructor puts the previous sink
// back.
class Recording : public AppAlertSink {
public:
    Recording() { previous_ = SetAppAlertSink(this); }
    ~Recording() override { SetAppAlertSink(previous_); }
    int ShowAlert(int type, unsigned id, const TextString& text) override
    {
        alerts.push_back({type, id, text.str()});
        return 1;
    }
    void PostAlertString(int, unsigned, const TextString&) override {}
    struct Alert {
        int type;
        unsigned id;
        std::string text;
    };
    std::vector<Alert> alerts;

private:
    AppAlertSink* previous_ = nullptr;
};

class Splash : public ::testing::Test {
protected:
    void SetUp() override
    {
        Qt();
        module_ = lwp::LoadResourceModule("lwz550ENU");
        ASSERT_NE(module_, nullptr);
        SetAppResourceHandle(module_.get());
    }
    void TearDown() override { SetAppResourceHandle(nullptr); }
    std::unique_ptr<lwp::ResModule> module_;
    Recording recording_;
};

TEST_F(Splash, ThePictureTakesTheWindowOverItsParent)
{
    QWidget parent;
    parent.setGeometry(100, 100, 800, 600);
    CSplashDlg splash;
    ASSERT_TRUE(splash.CreateSplash(&parent, module_.get(), std::string(LW_RUNTIME_DIR) + "/"));
    EXPECT_TRUE(recording_.alerts.empty());
    ASSERT_FALSE(splash.Bitmap().isNull());
    EXPECT_EQ(splash.size(), splash.Bitmap().size());
    EXPECT_EQ(splash.parentWidget(), &parent);
    EXPECT_FALSE(splash.isModal());
    // Halving odd sizes can move a centre by a pixel in x and in y, so a combined distance of 2
    // still counts as centred.
    EXPECT_LE((splash.geometry().center() - parent.geometry().center()).manhattanLength(), 2) << "centred";
    for (QLabel* text : splash.findChildren<QLabel*>()) EXPECT_TRUE(text->isHidden());
}

TEST_F(Splash, WithoutItsLibraryTheWindowShowsItsTextsAfterAWarning)
{
    // The folder keeps its trailing slash because the warning is expected to hold the folder
    // followed directly by the library's name.
    const std::string folder = std::filesystem::temp_directory_path().string() + "/lw-no-art/";
    CSplashDlg splash;
    ASSERT_TRUE(splash.CreateSplash(nullptr, module_.get(), folder));
    EXPECT_TRUE(splash.Bitmap().isNull());
    ASSERT_EQ(recording_.alerts.size(), 1u);
    EXPECT_EQ(recording_.alerts[0].id, 5200u);
    EXPECT_EQ(recording_.alerts[0].type, 1);
    EXPECT_NE(recording_.alerts[0].text.find(folder + "lwz550art"), std::string::npos) << recording_.alerts[0].text;
    bool texts = false;
    for (QLabel* text : splash.findChildren<QLabel*>()) texts |= text->text() == "Starting...";
    EXPECT_TRUE(texts);

    // A null module makes CreateSplash fail outright, unlike a missing picture library, which
    // costs only the picture.
    CSplashDlg none;
    EXPECT_FALSE(none.CreateSplash(nullptr, nullptr, folder)) << "no template, no window";
}

}  // namespace
