/*
 * Checks the colour combo, its button and the named colour dialog against a store held in memory.
 * Combos that are alive together share one colour table, so an entry added through one turns up in
 * the others, while the store changes when the colours are committed. The store must be in place
 * before a combo is initialised, and the shared table disappears with its last combo, which gives
 * the next one a fresh start.
 */
#include "ColourCombo.h"
#include "NamedColourDialog.h"

#include "ControlsTestSupport.h"
#include "TextConvert.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <memory>

namespace {

using controls_test::FakeStore;

// A combo owned by its holder, as a dialog's layout would own it.
struct Combo {
    // The members are initialised in the order they are declared, so combo must stay above holder:
    // Holder() is called on the new combo. Destroying the holder destroys the combo with it.
    explicit Combo(unsigned id = 6136) : combo(new CColorCombo(id)), holder(combo->Holder()) {}
    CColorCombo* combo;
    std::unique_ptr<QWidget> holder;
    CColorCombo* operator->() const { return combo; }
};

class ColourComboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controls_test::Qt();
        // Red is the lowest byte, then green, then blue. The top byte of "Glass blue" is 0x40,
        // which makes it a special colour that a plain combo leaves out.
        store_.names = {{0x0000FF, "Red"}, {0x00FF00, "Green"}, {0x40FF0000, "Glass blue"}};
        Services().colourNames = &store_;
    }
    void TearDown() override
    {
        // Both are globals that outlive the test. The store belongs to the fixture, and a test's
        // runner captures its local variables, so neither may stay set.
        Services().colourNames = nullptr;
        CColorCombo::colourDialogRunner = nullptr;
    }
    static std::vector<std::string> Shown(const CColorCombo& combo)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < combo.count(); ++i) texts.push_back(combo.ShownText(i));
        return texts;
    }
    FakeStore store_;
};

TEST_F(ColourComboTest, TheButtonTakesAThirdOfTheWidthWithinItsLimits)
{
    struct Case {
        int width, comboWidth, buttonLeft, buttonWidth;
    };
    // The combo, a gap of 6 and the button fill the width: 94 + 6 + 50 = 150. A third of 300 would
    // be 100 and is cut to 76; a third of 120 would be 40 and is raised to 50.
    for (const Case& c : {Case{150, 94, 100, 50}, Case{300, 218, 224, 76}, Case{120, 64, 70, 50}}) {
        QRect combo, button;
        CColorCombo::SplitForButton(QRect(0, 10, c.width, 20), combo, button);
        EXPECT_EQ(combo.width(), c.comboWidth) << c.width;
        EXPECT_EQ(button.left(), c.buttonLeft) << c.width;
        EXPECT_EQ(button.width(), c.buttonWidth) << c.width;
        EXPECT_EQ(button.right(), c.width - 1) << "the button keeps the combo's right edge";
        EXPECT_EQ(button.top(), 10);
        // QRect's bottom is top + height - 1, so the button is 29 high although the combo's
        // rectangle is 20.
        EXPECT_EQ(button.bottom(), 10 + 28);
    }
}

TEST_F(ColourComboTest, ListsTheTableAndKeepsSpecialColoursToCombosThatAllowThem)
{
    Combo plain;
    plain->Init(0x00FF00);
    EXPECT_EQ(Shown(*plain.combo), (std::vector<std::string>{"Red", "Green"}));
    EXPECT_EQ(plain->GetComboSelectionData(), 0x00FF00u);
    EXPECT_EQ(plain->GetSelectedColourText(), "0r,255g,0b");

    Combo special;
    special->Init(0x40FF0000);
    EXPECT_EQ(special->currentText().toStdString(), "Glass blue") << "a special colour is listed when it is the one to select";
    EXPECT_EQ(special->count(), 3);
    special->SetAllowSpecial(true);
    // The special colour was already listed because it was selected, so allowing special colours
    // must not list it twice.
    EXPECT_EQ(special->count(), 3);
    EXPECT_EQ(special->GetSelectedColourText(), "0r,0g,255b,64a");

    Combo transparent;
    // Set before Init, so that the transparent item is there when Init looks for the colour to
    // select.
    transparent->SetOffersTransparent(true);
    transparent->Init(kTransparentColour);
    EXPECT_EQ(transparent->currentIndex(), 0);
    EXPECT_EQ(transparent->ShownText(0), "<" + TransparentColourName() + ">");
    EXPECT_EQ(transparent->GetComboSelectionData(), kTransparentColour);
}

TEST_F(ColourComboTest, AColourWithoutANameReachesEveryOpenComboButNotTheSettings)
{
    Combo first, second;
    first->Init(0x0000FF);
    second->Init(0x00FF00);
    int notices = 0;
    first->onSelectionChange = [&] { ++notices; };
    ASSERT_TRUE(first->SetColourEntry("", 0x123456, true));
    EXPECT_EQ(notices, 1);
    // The first made-up name is the base name with 0 after it. The item's own text is the bare
    // name, which findText needs; the angle brackets appear in the shown text.
    const std::string madeUp = UnnamedColourBase() + "0";
    EXPECT_EQ(first->currentText().toStdString(), madeUp);
    const int inSecond = second->findText(QString::fromStdString(madeUp));
    ASSERT_GE(inSecond, 0) << "the other combo lists the new colour at once";
    EXPECT_EQ(second->ShownText(inSecond), "<" + madeUp + ">");
    EXPECT_EQ(second->GetComboSelectionData(), 0x00FF00u) << "and keeps its own choice";

    ASSERT_TRUE(second->SetColourEntry("Teal", 0x808000, false));
    EXPECT_GE(first->findText("Teal"), 0);
    // Teal was added through the second combo but is saved through the first, which shows that a
    // commit writes the shared table and not one combo's own list.
    first->CommitColours();
    EXPECT_EQ(store_.saves, 1);
    const std::map<std::uint32_t, std::string> expected = {
        {0x0000FF, "Red"}, {0x00FF00, "Green"}, {0x808000, "Teal"}, {0x40FF0000, "Glass blue"}};
    EXPECT_EQ(store_.names, expected) << "made-up names are never stored";
}

TEST_F(ColourComboTest, RenamingAndSelectingColours)
{
    Combo combo;
    combo->Init(0x0000FF);
    // Renaming a colour replaces its item; a known name with another colour takes that colour.
    ASSERT_TRUE(combo->SetColourEntry("Scarlet", 0x0000FF, true));
    EXPECT_EQ(combo->findText("Red"), -1);
    EXPECT_EQ(combo->currentText().toStdString(), "Scarlet");
    // The name is already known, so its colour moves from 0x00FF00 to 0x00EE00 and the count stays
    // at 2.
    ASSERT_TRUE(combo->SetColourEntry("Green", 0x00EE00, true));
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->GetComboSelectionData(), 0x00EE00u);
    // Selecting a colour that is not listed adds it under a made-up name.
    combo->SelectColour(0x010203);
    EXPECT_EQ(combo->GetComboSelectionData(), 0x010203u);
    EXPECT_TRUE(ColourTable::IsUnnamedName(combo->currentText().toStdString()));
}

TEST_F(ColourComboTest, TheTransparentNameIsRefusedAndAnEmptyTableOffersOneItem)
{
    Combo combo;
    combo->Init(0x0000FF);
    // Takes over the program's alerts until it goes out of scope, so the refusal is recorded
    // instead of shown.
    controls_test::AlertRecorder alerts;
    std::string name = TransparentColourName();
    // Lower case shows that the reserved name is recognised whatever its case. The cast matters
    // because tolower is undefined for negative char values.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_FALSE(combo->SetColourEntry(name, 0x112233, true));
    EXPECT_EQ(alerts.ids, std::vector<unsigned>{5234});
    EXPECT_EQ(combo->findData(QVariant::fromValue(0x112233u)), -1) << "nothing was added";

    // Removing the last combo discards the shared table. The next combo then has to load from the
    // emptied store instead of reusing the colours already in memory.
    combo.holder.reset();
    EXPECT_EQ(ColourTable::Shared(), nullptr);
    store_.names.clear();
    Combo empty;
    empty->Init(0);
    ASSERT_EQ(empty->count(), 1);
    EXPECT_EQ(empty->GetComboSelectionData(), 0u);
    TextString black;
    ASSERT_TRUE(LoadResText(black, 4054));
    EXPECT_EQ(empty->currentText().toStdString(), black.str());
}

TEST_F(ColourComboTest, TheButtonOpensTheColourDialogAndFollowsTheComboState)
{
    Combo combo;
    combo->Init(0x0000FF);
    int opened = 0;
    CColorCombo::colourDialogRunner = [&](CColorCombo& c) {
        ++opened;
        EXPECT_EQ(&c, combo.combo);
    };
    combo->Button()->click();
    EXPECT_EQ(opened, 1);
    combo->setEnabled(false);
    EXPECT_FALSE(combo->Button()->isEnabled());
    combo->setEnabled(true);
    EXPECT_TRUE(combo->Button()->isEnabled());
}

// ---- The named colour dialog ----

TEST_F(ColourComboTest, TheDialogsNameFollowsTheColour)
{
    Combo combo;
    combo->SetAllowSpecial(true);
    combo->Init(0x0000FF);
    CNamedColorDlg dialog(0x0000FF, combo.combo, combo->CollectColours());
    EXPECT_EQ(dialog.Name(), "Red");
    EXPECT_TRUE(dialog.Slider()->isVisibleTo(&dialog)) << "a combo with special colours offers the top byte";
    // This is 0x0100FF, one step of blue away from Red. The name must match the exact colour, so
    // it falls back to the base name, without a number.
    dialog.SetRgb(0xFF, 0, 1);
    EXPECT_EQ(dialog.Name(), UnnamedColourBase()) << "no colour of the map: the default name";
    dialog.SetRgb(0, 0xFF, 0);
    EXPECT_EQ(dialog.Name(), "Green");
    dialog.SetRgb(0, 0, 0);
    // Black with a top byte of 128 would be 0x80000000, so the dialog settles for 127 there.
    dialog.SetTransparency(128);
    EXPECT_EQ(dialog.Colour(), 0x7F000000u) << "black at 128 would be the transparent entry";

    Combo plain;
    plain->Init(0x0000FF);
    CNamedColorDlg noSlider(0x0000FF, plain.combo, plain->CollectColours());
    EXPECT_FALSE(noSlider.Slider()->isVisibleTo(&noSlider));
}

TEST_F(ColourComboTest, TheDialogsOkAddsRenamesOrRefuses)
{
    struct Case {
        const char* what;
        std::uint32_t colour;
        std::string typed;
        int answer;
        bool staysOpen;
        std::vector<unsigned> alerts;
        std::uint32_t selected;
        std::string selectedName;
    };
    const std::string base = UnnamedColourBase();
    // The two No answers differ. Refusing to take over another colour's name keeps the dialog open
    // and the selection on Red; refusing to rename closes it and selects the colour under its old
    // name. On Yes to the first question, "Red" moves from 0x0000FF to 0x00A5FF.
    const Case cases[] = {
        {"new name, new colour", 0x00A5FF, "Orange", 1, false, {}, 0x00A5FF, "Orange"},
        {"default name: made up", 0x00A5FF, base, 1, false, {}, 0x00A5FF, base + "0"},
        {"known colour, its own name", 0x00FF00, "green", 1, false, {}, 0x00FF00, "Green"},
        {"transparent name", 0x00A5FF, TransparentColourName(), 1, true, {5234}, 0x0000FF, "Red"},
        {"name of another colour, No", 0x00A5FF, "Red", AlertAnswer::kNo, true, {5233}, 0x0000FF, "Red"},
        {"name of another colour, Yes", 0x00A5FF, "Red", AlertAnswer::kYes, false, {5233}, 0x00A5FF, "Red"},
        {"renaming a named colour, Yes", 0x00FF00, "Lime", AlertAnswer::kYes, false, {5235}, 0x00FF00, "Lime"},
        {"renaming a named colour, No", 0x00FF00, "Lime", AlertAnswer::kNo, false, {5235}, 0x00FF00, "Green"},
    };
    for (const Case& c : cases) {
        // Each row gets a new combo and so a new table from the store; an "Orange" added by the
        // first row is gone by the next. The dialog is declared after the combo it points to and
        // is therefore destroyed before it.
        Combo combo;
        combo->Init(0x0000FF);
        CNamedColorDlg dialog(c.colour, combo.combo, combo->CollectColours());
        dialog.SetName(c.typed);
        controls_test::AlertRecorder alerts;
        alerts.answer = c.answer;
        EXPECT_EQ(dialog.OnColorOK(), c.staysOpen) << c.what;
        EXPECT_EQ(alerts.ids, c.alerts) << c.what;
        EXPECT_EQ(combo->GetComboSelectionData(), c.selected) << c.what;
        EXPECT_EQ(combo->currentText().toStdString(), c.selectedName) << c.what;
        // The two are Red and Green, as the special colour isn't listed in a plain combo.
        if (c.staysOpen) { EXPECT_EQ(combo->count(), 2) << c.what << ": nothing added"; }
    }
}

}  // namespace
