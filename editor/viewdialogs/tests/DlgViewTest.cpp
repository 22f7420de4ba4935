// The slots of a dialog with editing views, what it does without a view,
// and the paragraph form of a substitution.
#include <gtest/gtest.h>

#include <QApplication>

#include "AutoSubstDialog.h"
#include "DlgView.h"
#include "DocumentFileObject.h"

namespace {

QApplication& Qt()
{
    static int argc = 1;
    static char name[] = "viewdialogs_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

TEST(DlgView, SlotsBelowTheCountOnlyAndNothingWithoutAView)
{
    Qt();
    CDlgView dialog(6342, nullptr, 3);
    EXPECT_EQ(dialog.SlotCount(), 3);
    struct Case {
        unsigned index;
        bool defined;
    } cases[] = {{0, true}, {2, true}, {3, false}, {10, false}, {0x10001, true} /* taken as 16 bits: 1 */};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(dialog.DefineEmbeddedView(c.index, 0x3FF, nullptr, false), c.defined);
    }
    // Defined slots have no view before the window is made; past ten
    // there is never one.
    for (unsigned index : {0u, 1u, 2u, 10u, 11u}) EXPECT_EQ(dialog.GetEmbeddedView(index), nullptr);
    ByteBuffer out;
    EXPECT_FALSE(dialog.IsEmbeddedViewModified(0));
    EXPECT_FALSE(dialog.ReadEmbeddedContent(0, out));
    EXPECT_FALSE(dialog.ConvertEmbeddedContent(0, out));
    EXPECT_FALSE(dialog.CommitEmbeddedView(0));
    EXPECT_TRUE(dialog.MarkEmbeddedViewSaved(0));
    EXPECT_TRUE(dialog.ClearEmbeddedView(0));
    EXPECT_TRUE(out.IsEmpty());
    // More than ten slots are cut to ten.
    CDlgView many(6342, nullptr, 12);
    EXPECT_EQ(many.SlotCount(), CDlgView::kMaxSlots);
}

TEST(DlgView, AnOwnedContentGoesWithItsSlot)
{
    Qt();
    // The slot deletes the buffer it owns, and never one it does not.
    ByteBuffer kept("kept");
    {
        CDlgView dialog(6342, nullptr, 2);
        EXPECT_TRUE(dialog.DefineEmbeddedView(0, 0x3FF, new ByteBuffer("owned"), true));
        EXPECT_TRUE(dialog.DefineEmbeddedView(1, 0x3FF, &kept, false));
    }
    EXPECT_EQ(std::string(kept.GetData(), kept.GetLength()), "kept");
}

TEST(AutoSubstDialog, ParagraphFormOfAReplacementBothWays)
{
    const std::string opening = ParagraphGroupOpening();
    // The length (three digits) counts the whole header.
    const std::string header = "041<p type=\"texpara\" tag=\"Display Math\" >";
    ASSERT_EQ(header.size(), 41u);
    struct Case {
        std::string paragraphs;
        std::string text;
    } cases[] = {
        {opening + header + "}", ""},
        {opening + header + "$x^{2}$}", "$x^{2}$"},
        // Braces and escaped braces inside, and trailing white space.
        {opening + header + "$\\frac{a}{b}\\}$ \n}", "$\\frac{a}{b}\\}$"},
        // Two paragraphs run together.
        {opening + header + "$a$}" + opening + header + "$b$}", "$a$$b$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paragraphs);
        std::string found;
        EXPECT_EQ(CAutoSubstDlg::ReplacementOf(c.paragraphs, &found), c.text);
        EXPECT_EQ(found, header);
    }
    EXPECT_EQ(CAutoSubstDlg::ReplacementOf(CAutoSubstDlg::ParagraphsOf(header, "$y$"), nullptr), "$y$");
}

}  // namespace
