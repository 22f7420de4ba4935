// Property sheets in frames: opened beside the document, they block its
// windows until OK (Enter) or Cancel (Escape, the close box) closes them,
// and hand OK and Cancel to the pages opened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPointer>
#include <QTabWidget>

#include <memory>
#include <string>
#include <vector>

#include "AppResources.h"
#include "DialogsTestSupport.h"
#include "FramedSheet.h"

namespace {

// Writes the calls a page gets into a log shared by the pages of one sheet, so the log shows both
// which pages were told and in what order. The page keeps a reference, so the log has to outlive
// it.
class CountingPage : public CLWZPropertyPage {
public:
    CountingPage(unsigned templateId, std::vector<std::string>& log, std::string name)
        : CLWZPropertyPage(templateId, 0), log_(log), name_(std::move(name))
    {}
    void OnOK() override { log_.push_back(name_ + " OK"); }
    void OnCancel() override { log_.push_back(name_ + " Cancel"); }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

// The main window is a member and is built before the constructor's body runs, so its MDI client
// exists when the view is made. The view is a child of that client, and Qt deletes it with its
// parent.
struct Owner {
    Owner() { view = new QWidget(main.MDIClient()); }
    afx::CMDIFrameWnd main;
    QWidget* view;
};

void Key(QWidget* target, int key)
{
    // sendEvent() delivers the key before it returns, so the caller can check the effect at once
    // without an event loop, and the event may live on the stack.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

TEST(FramedSheet, BlocksItsOwnersUntilOkOrCancelClosesIt)
{
    dialogs_test::Qt();
    std::unique_ptr<lwp::ResModule> module = lwp::LoadResourceModule("lwz550ENU");
    ASSERT_NE(module, nullptr);
    SetAppResourceHandle(module.get());
    // A page never opened hears nothing: the second one appears in the log only in the last case,
    // which opens it first. The close box counts as Cancel.
    struct Case {
        const char* how;
        std::vector<std::string> log;
    } cases[] = {
        {"Enter", {"first OK"}},
        {"Escape", {"first Cancel"}},
        {"close box", {"first Cancel"}},
        {"OK after opening the second page", {"first OK", "second OK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Owner owner;
        std::vector<std::string> log;
        auto* sheet = new CPSheetFramed(4232, owner.view);
        sheet->AddPage(new CountingPage(6331, log, "first"));
        sheet->AddPage(new CountingPage(6332, log, "second"));
        EXPECT_EQ(sheet->DoModal(), 0);
        EXPECT_FALSE(sheet->isVisible()) << "never modal";
        ASSERT_TRUE(sheet->CreateInFrame(nullptr));
        // The pointer turns null by itself if closing deletes the frame, so the checks below hold
        // whether the frame is gone or just hidden.
        QPointer<CPSFrameWnd> frame = sheet->Frame();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_FALSE(owner.main.MDIClient()->isEnabled());
        EXPECT_EQ(frameblock::BlockCount(&owner.main), 1);
        EXPECT_EQ(frameblock::Blocker(&owner.main), frame.data());

        // A std::string, because == on two char pointers would compare addresses instead of text.
        const std::string how = c.how;
        if (how == "Enter") Key(sheet->Tabs(), Qt::Key_Return);
        else if (how == "Escape") Key(sheet->Tabs(), Qt::Key_Escape);
        else if (how == "close box") frame->close();
        else {
            ASSERT_TRUE(sheet->SetActivePage(1));
            sheet->OnOkAll();
        }
        EXPECT_EQ(log, c.log);
        EXPECT_TRUE(owner.main.MDIClient()->isEnabled());
        EXPECT_EQ(frameblock::BlockCount(&owner.main), 0);
        EXPECT_EQ(frameblock::Blocker(&owner.main), nullptr);
        EXPECT_TRUE(!frame || !frame->isVisible());
        // Deletes a frame that was only hidden. If it is already gone, the pointer is null and the
        // delete does nothing.
        delete frame.data();
    }
    // The module is freed when the test returns, so the application's handle must let go of it
    // first.
    SetAppResourceHandle(nullptr);
}

TEST(FramedSheet, NoFrameWithoutAView)
{
    dialogs_test::Qt();
    CPSheetFramed sheet(4232, nullptr);
    EXPECT_FALSE(sheet.CreateInFrame(nullptr));
    EXPECT_EQ(sheet.Frame(), nullptr);
    CPSFrameWnd frame;
    EXPECT_FALSE(frame.CreateFrame(nullptr));
}

}  // namespace
