// The plot viewer wait: it ends when the viewer's window goes or the
// object reports a change (not when it merely opens), and Cancel closes the
// object and hides the viewer; the watcher never outlives the wait.
#include <gtest/gtest.h>

#include <QLabel>

#include "AppResources.h"
#include "UiTestSupport.h"
#include "ViewerWaitDlg.h"
#include "platform/afx/Afx.h"

namespace {

struct FakeLink : ViewerLink {
    std::vector<ViewerLinkWatcher*> watchers;
    int closed = 0;
    void Register(ViewerLinkWatcher* w) override
    {
        if (std::find(watchers.begin(), watchers.end(), w) == watchers.end()) watchers.push_back(w);
    }
    void Unregister(ViewerLinkWatcher* w) override { std::erase(watchers, w); }
    void CloseSavingChanges() override { ++closed; }
};

struct FakeWindows : ViewerWindows {
    bool visible = true;
    int hidden = 0;
    bool FindVisible() override { return visible; }
    void Hide() override
    {
        ++hidden;
        visible = false;
    }
};

TEST(ViewerWaitDlg, EndsByTheWindowTheObjectOrCancel)
{
    App();
    const struct {
        const char* what;
        int code, value;  // a notification, code 0 for none
        bool windowGoes;
        bool cancel;
        int closed, hidden;
    } cases[] = {
        {"window gone", 0, 0, true, false, 0, 0},
        {"object changed", 1, 0, false, false, 0, 0},
        {"object closed", 3, 2, false, false, 0, 0},
        {"cancel", 0, 0, false, true, 1, 1},
    };
    for (const auto& c : cases) {
        FakeLink link;
        FakeWindows windows;
        ViewerWaitDlg dialog(nullptr, GetAppResourceHandle(), "Lumenwrite");
        dialog.SetViewerWindows(&windows);
        dialog.SetViewerLink(&link);
        dialog.Start();
        auto* text = qobject_cast<QLabel*>(afx::GetDlgItem(&dialog, 6011));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->text().startsWith("Lumenwrite is waiting")) << c.what;
        ASSERT_EQ(link.watchers.size(), 1u) << c.what;
        // Opening the object and a visible viewer keep the wait going.
        link.watchers[0]->Notify(2, 2, 0);
        dialog.Tick();
        EXPECT_TRUE(dialog.Waiting()) << c.what;
        if (c.code) link.watchers[0]->Notify(c.code, c.value, 0);
        windows.visible = !c.windowGoes;
        if (c.cancel) dialog.reject();
        else dialog.Tick();
        EXPECT_FALSE(dialog.Waiting()) << c.what;
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << c.what;
        EXPECT_TRUE(link.watchers.empty()) << c.what;
        EXPECT_EQ(link.closed, c.closed) << c.what;
        EXPECT_EQ(windows.hidden, c.hidden) << c.what;
    }
}

}  // namespace
