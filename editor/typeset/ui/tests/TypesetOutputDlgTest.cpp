// The question before a compile: caption and output file by the kind, each
// helper offered only where the document needs it, the choice read on OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>

#include "AppResources.h"
#include "TypesetOutputDlg.h"
#include "UiTestSupport.h"

namespace {

// Each row builds a fresh dialog, so no tick or focus carries over from the row before.
TEST(TypesetOutputDlg, OffersEachHelperWhereTheDocumentNeedsIt)
{
    App();
    // The rows show the bits at work: 0x40 in the output flags offers BibTeX, 0x80 offers
    // MakeIndex, and 0x200 in the document flags offers MakeIndex alone. Focus goes to the first
    // helper offered, BibTeX before MakeIndex, and otherwise to the control named "1".
    const struct {
        bool pdf;
        int outputFlags;
        unsigned documentFlags;
        const char* caption;
        const char* output;
        bool bibtex, makeindex;
        unsigned focus;
    } cases[] = {
        {false, 0x01, 0, "Compile", "/docs/a.dvi", false, false, 1},
        {true, 0x01, 0, "Compile PDF", "/docs/a.pdf", false, false, 1},
        {true, 0x41, 0, "Compile PDF", "/docs/a.pdf", true, false, CTypesetOutputDlg::kBibTeX},
        {false, 0x81, 0, "Compile", "/docs/a.dvi", false, true, CTypesetOutputDlg::kMakeIndex},
        // The document's own index flag offers MakeIndex without a file.
        {true, 0, 0x200, "Compile PDF", "/docs/a.pdf", false, true, CTypesetOutputDlg::kMakeIndex},
        {true, 0xC1, 0x200, "Compile PDF", "/docs/a.pdf", true, true, CTypesetOutputDlg::kBibTeX},
    };
    for (const auto& c : cases) {
        CTypesetOutputDlg dialog(c.pdf, nullptr, GetAppResourceHandle());
        dialog.SetDocumentPath("/docs/a.tex");
        dialog.SetOutputFlags(c.outputFlags);
        dialog.SetDocumentFlags(c.documentFlags);
        dialog.Prepare();
        dialog.show();
        QApplication::processEvents();
        // The label prints the flags in decimal, so the row with 0xC1 and 0x200 fails as "193/512
        // pdf".
        const std::string row = std::to_string(c.outputFlags) + "/" + std::to_string(c.documentFlags) + (c.pdf ? " pdf" : " dvi");
        EXPECT_EQ(dialog.windowTitle().toStdString(), c.caption) << row;
        EXPECT_EQ(dialog.ControlText(CTypesetOutputDlg::kDocumentPath), "/docs/a.tex") << row;
        EXPECT_EQ(dialog.ControlText(CTypesetOutputDlg::kOutputPath), c.output) << row;
        EXPECT_EQ(dialog.Check(CTypesetOutputDlg::kBibTeX)->isEnabled(), c.bibtex) << row;
        EXPECT_EQ(dialog.Check(CTypesetOutputDlg::kMakeIndex)->isEnabled(), c.makeindex) << row;
        QWidget* focus = dialog.focusWidget();
        // A fatal check, because the next line dereferences the pointer.
        ASSERT_NE(focus, nullptr) << row;
        EXPECT_EQ(focus->objectName().toStdString(), std::to_string(c.focus)) << row;
        // Both boxes ticked where they can be: OK reads what is offered.
        for (unsigned id : {CTypesetOutputDlg::kBibTeX, CTypesetOutputDlg::kMakeIndex})
            if (dialog.Check(id)->isEnabled()) dialog.Check(id)->setChecked(true);
        dialog.accept();
        // A box that was disabled was never ticked above, so the expected answer equals the
        // expected offer.
        EXPECT_EQ(dialog.RunBibTeX(), c.bibtex) << row;
        EXPECT_EQ(dialog.RunMakeIndex(), c.makeindex) << row;
    }
}

// The tick is made on a box that is really offered, since 0xC1 holds both helper bits. The answers
// must still be false, because only accepting the dialog reads the boxes.
TEST(TypesetOutputDlg, CancelChoosesNothing)
{
    App();
    CTypesetOutputDlg dialog(true, nullptr, GetAppResourceHandle());
    dialog.SetOutputFlags(0xC1);
    dialog.Prepare();
    dialog.Check(CTypesetOutputDlg::kBibTeX)->setChecked(true);
    dialog.reject();
    EXPECT_FALSE(dialog.RunBibTeX());
    EXPECT_FALSE(dialog.RunMakeIndex());
}

}  // namespace
