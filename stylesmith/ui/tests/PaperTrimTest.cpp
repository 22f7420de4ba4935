// The paper and trim size dialog on a style read from a file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>

#include <memory>

#include "../../model/tests/StyleTestSupport.h"
#include "PaperTrim.h"

namespace {

// Reuses an application that already exists in the process; the arguments are static because
// QApplication keeps referring to them.
QApplication& PaperApp()
{
    static int argc = 1;
    static char name[] = "stylesmith_sheets_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    return *qApp;
}

std::string Dim(const CDimensionParam& p)
{
    std::string t;
    p.GetText(t);
    return t;
}

class PaperTrimTest : public StyleTest {
protected:
    void SetUp() override
    {
        PaperApp();
        StyleTest::SetUp();
        ASSERT_TRUE(Read(TestFile("article.sty")));
        global = dynamic_cast<CGlobalParams*>(style.FindItem("GlobalParameters"));
        ASSERT_NE(global, nullptr);
        // The dialog is held by pointer because fixture members are constructed before SetUp, when
        // there may be no QApplication yet.
        owned = std::make_unique<CPaperTrim>();
        // Must be set before OnInitDialog, which takes the paper code from these globals.
        owned->m_pGlobals = global;
    }
    CGlobalParams* global = nullptr;
    std::unique_ptr<CPaperTrim> owned;
};

TEST_F(PaperTrimTest, OpensOnTheStylesPaperAndEnablesTheFieldsOnlyForCustom)
{
    CPaperTrim& dialog = *owned;
    const struct {
        const char* code;
        int index;
        bool warned;
    } cases[] = {{"USLetter", 0, false}, {"USLegal", 1, false}, {"AFour", 2, false},
                 {"Custom", 3, false},   {"Letter", 0, true},   {"afour", 0, true}};
    // The same dialog is initialised again for each code, so the enabled state must be set both
    // ways: Custom turns the fields on, and the next case must turn them off. Codes match exactly,
    // so "afour" is unknown, selects row 0 and warns.
    for (const auto& c : cases) {
        warnings.clear();
        global->PageSize.SetValue(c.code);
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.m_comboPaper->currentIndex(), c.index) << c.code;
        EXPECT_EQ(dialog.paperWidth.isEnabled(), c.index == 3) << c.code;
        EXPECT_EQ(dialog.paperHeightLabel->isEnabled(), c.index == 3) << c.code;
        EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u) << c.code;
    }
    // The warnings are cleared at the start of each case, so these are the ones from the last
    // case, "afour".
    EXPECT_EQ(warnings, std::vector<std::string>{"Bad paper size in style file.\nAssuming US Letter."});
}

TEST_F(PaperTrimTest, OkStoresThePaperAndGivesEveryPageSetupTheNewTrimSize)
{
    CPaperTrim& dialog = *owned;
    global->PageSize.SetValue("AFour");
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.paperHeight.text().toStdString(), "11in");
    // Custom keeps the values the fields showed.
    dialog.OnPaperChanged(3);
    EXPECT_TRUE(dialog.paperHeight.isEnabled());
    EXPECT_EQ(dialog.paperHeight.text().toStdString(), "11in");
    dialog.OnPaperChanged(1);
    EXPECT_FALSE(dialog.paperHeight.isEnabled());
    dialog.trimWidth.setText("7in");
    dialog.cropMarks->setChecked(true);
    // A refused OK stops the test here, as the checks below only make sense once the values are
    // stored.
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_EQ(global->PageSize.Value(), "USLegal");
    EXPECT_EQ(Dim(global->PageHeight), "11in");
    EXPECT_EQ(Dim(global->TrimWidth), "7in");
    EXPECT_TRUE(global->CropMarks.Value());
    // The type width is calculated: 7in less the two 1.25in margins.
    auto* page = dynamic_cast<CPageSetup*>(style.FindItem("DefaultPageSetup"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Dim(page->TypeWidth), "4.5in");
}

}  // namespace
