// The preamble dialog: escapes shown as characters where the code page has
// them, stored back in the slot's form; Cancel changes nothing.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include <QPlainTextEdit>

#include "AppResources.h"
#include "PreambleDlg.h"

namespace {


TEST(PreambleDlg, ShowsAndStoresTheSlotForm)
{
    App();
    const struct {
        const char* stored;
        QString shown;
    } cases[] = {
        {"", QString()},
        {"\\newcommand{\\R}{\\mathbb{R}}", QStringLiteral("\\newcommand{\\R}{\\mathbb{R}}")},
        // U+20AC is in code page 1252: shown as the character; U+03B1 is
        // not: it stays an escape.
        {"\\def\\eur{\\U{20ac}} \\U{3b1}", QString::fromUtf16(u"\\def\\eur{\u20AC} \\U{3b1}")},
    };
    for (const auto& c : cases) {
        TextString slot(c.stored);
        CPreambleDlg dialog(nullptr, GetAppResourceHandle(), slot);
        EXPECT_EQ(dialog.Editor()->toPlainText(), c.shown) << c.stored;
        dialog.accept();
        EXPECT_STREQ(slot.c_str(), c.stored) << "stored back unchanged";
    }
}

TEST(PreambleDlg, TypedCharactersOutsideTheCodePageBecomeEscapes)
{
    App();
    TextString slot("");
    CPreambleDlg dialog(nullptr, GetAppResourceHandle(), slot);
    dialog.Editor()->setPlainText(QString::fromUtf16(u"\\title{\u03B1 caf\u00E9}"));
    dialog.accept();
    EXPECT_STREQ(slot.c_str(), "\\title{\\U{3b1} caf\xE9}");
}

TEST(PreambleDlg, CancelKeepsTheSlot)
{
    App();
    TextString slot("\\usepackage{x}");
    CPreambleDlg dialog(nullptr, GetAppResourceHandle(), slot);
    dialog.Editor()->setPlainText("changed");
    dialog.reject();
    EXPECT_STREQ(slot.c_str(), "\\usepackage{x}");
}

}  // namespace
