// The About box: its title, product line and version, in both layouts,
// every control inside the window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <memory>

#include "AboutDialog.h"
#include "AppResources.h"
#include "DialogsTestSupport.h"
#include "platform/afx/Afx.h"
#include "platform/res/Resources.h"
#include "DialogIds.h"

namespace {

// Runs the same checks on both layouts: the texts found by control id, the geometry of the direct
// children, then the OK button. The version string is handed to the constructor, so the expected
// text does not follow the real build number.
TEST(AboutDialog, ShowsTheProductAndTheVersionInsideTheWindow)
{
    dialogs_test::Qt();
    std::unique_ptr<lwp::ResModule> module = lwp::LoadResourceModule("lwz550ENU");
    ASSERT_NE(module, nullptr);
    SetAppResourceHandle(module.get());
    for (unsigned layout : {dialogid::kAppAboutDlg, dialogid::kAppAboutDlgWide}) {
        SCOPED_TRACE(layout);
        CAppAboutDlg about(nullptr, layout, "5.5.0 (build 12)");
        EXPECT_EQ(about.windowTitle().toStdString(), "About Lumenwrite");
        auto* name = qobject_cast<QLabel*>(afx::GetDlgItem(&about, CAppAboutDlg::kNameField));
        auto* version = qobject_cast<QLabel*>(afx::GetDlgItem(&about, CAppAboutDlg::kVersionField));
        ASSERT_TRUE(name && version);
        EXPECT_EQ(name->text().toStdString(), "Lumenwrite for scientific and mathematical documents");
        EXPECT_EQ(version->text().toStdString(), "5.5.0 (build 12)");
        // geometry() is relative to the parent, so only direct children can be compared with the
        // dialog's own rect().
        for (QWidget* child : about.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            EXPECT_TRUE(about.rect().contains(child->geometry())) << child->objectName().toStdString();
            if (auto* label = qobject_cast<QLabel*>(child)) {
                // QLabel::text() returns mnemonic markers unprocessed, so an ampersand left in the
                // text would be found here.
                EXPECT_FALSE(label->text().contains('&'));
                // Every word of the text shows inside its field.
                const QRect need = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000),
                                                                     label->wordWrap() ? int(Qt::TextWordWrap) : 0, label->text());
                // The text was measured in a box as wide as the label and 10000 high, so a
                // wrapping label runs over in height and a single-line one in width.
                EXPECT_LE(need.width(), label->width()) << label->text().toStdString();
                EXPECT_LE(need.height(), label->height()) << label->text().toStdString();
            }
        }
        auto* ok = qobject_cast<QPushButton*>(afx::GetDlgItem(&about, 1));
        ASSERT_NE(ok, nullptr);
        about.show();
        ok->click();
        EXPECT_EQ(about.result(), QDialog::Accepted);
    }
    // module frees the resources when the test returns, so the global handle is cleared first and
    // does not outlive them.
    SetAppResourceHandle(nullptr);
}

}  // namespace
