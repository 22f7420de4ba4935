/*
 * Runs a spin edit inside a shown dialog, with its label and arrows, and drives it by key events,
 * mouse events and replaced text. SetRange gives the limits, the starting value and the unit,
 * after which the tests compare the shown text, the value read back, the arrows' flags and the
 * alerts raised. Length values pass as twips whatever unit is shown, and number values pass as
 * integers with the unit's implied decimals.
 */
#include "SpinEdit.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// Each test gets a fresh dialog. The dialog is the parent of what SetUp creates, so the label and
// field pointers are valid only until TearDown deletes it.
class SpinEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because Qt allows no widget before the application object exists.
        controls_test::Qt();
        dialog_ = new QDialog;
        auto* column = new QVBoxLayout(dialog_);
        label_ = new QLabel("&Width:", dialog_);
        // Object names carry the control ids. The alert tests pass 6100 and expect this label's
        // text, without its ampersand, at the start of the message.
        label_->setObjectName("6100");
        column->addWidget(label_);
        spin_ = new CSpinEdit(dialog_);
        spin_->CreateSpinButton(6101, dialog_, 6102);
        // The layout takes the holder, not the bare field.
        column->addWidget(spin_->Holder());
        dialog_->resize(200, 80);
        dialog_->show();
    }
    void TearDown() override { delete dialog_; }

    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // sendEvent delivers at once and straight to the field, so the tests need neither keyboard
        // focus nor a running event loop.
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(spin_, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(spin_, &release);
    }
    // What the user types replaces the field's text.
    void Type(const QString& text)
    {
        spin_->setText(text);
        // QLineEdit clears its modified mark in setText, so it is set again to make the text count
        // as typed.
        spin_->setModified(true);
    }
    std::string Shown() const { return spin_->text().toStdString(); }

    QDialog* dialog_ = nullptr;
    QLabel* label_ = nullptr;
    CSpinEdit* spin_ = nullptr;
};

TEST_F(SpinEditTest, ShowsValuesInTheirUnit)
{
    struct Case {
        int unit;
        int value;
        const char* shown;
    };
    // The same 1440 twips, one inch, in each length unit. Unit 4 shows no decimals although
    // SetRange is given 2, as does unit 0.
    const Case cases[] = {
        {2, 1440, "2.54"}, {4, 1440, "72"}, {1, 1440, "1.00"}, {3, 1440, "6.00"}, {0, 1440, "1440"},
    };
    for (const Case& c : cases) {
        spin_->SetRange(0, 31680, 0, false, 2, c.unit);
        spin_->SetValue(c.value, true, 0);
        EXPECT_EQ(Shown(), c.shown) << "unit " << c.unit;
        int back = 0;
        EXPECT_TRUE(spin_->GetValue(&back));
        EXPECT_NEAR(back, c.value, 1);
    }
    // In a number unit the integer has implied decimals: 5 in unit 7 is 0.05, and reading gives 5
    // again.
    spin_->SetRange(0, 1000, 0, false, 2, 7);
    spin_->SetValue(5, true, 0);
    EXPECT_EQ(Shown(), "0.05");
    int n = 0;
    EXPECT_TRUE(spin_->GetValue(&n));
    EXPECT_EQ(n, 5);
}

TEST_F(SpinEditTest, StepsSnapToMultiplesOfTheStep)
{
    spin_->SetRange(0, 1000, 30, false, 2, 7);
    // The step of 25 is in the same scale as the value, so it is 0.25 in unit 7.
    spin_->ApplyUnit(7, 2, 25);
    struct Case {
        int from;
        bool down;
        const char* shown;
    };
    // A step goes to the next multiple of 25 and does not add 25: from 30, up gives 50 and down
    // gives 25. A value already on a multiple moves a whole step, 50 to 75.
    const Case cases[] = {
        {30, false, "0.50"}, {30, true, "0.25"}, {50, false, "0.75"}, {50, true, "0.25"}, {0, false, "0.25"},
    };
    for (const Case& c : cases) {
        spin_->SetValue(c.from, true, 0);
        spin_->OnSpin(c.down);
        EXPECT_EQ(Shown(), c.shown) << c.from << (c.down ? " down" : " up");
    }
    // A step smaller than the shown precision still changes the text.
    spin_->SetRange(0, 14400, 200, false, 2, 4);  // 10pt
    // 200 twips are 10pt and .6pt is 12 twips. The next multiple is 17 * 12 = 204 twips, or
    // 10.2pt, which would look unchanged without decimals, so the field goes on to 11.
    spin_->SetUnit(4, ".6pt", 0);
    spin_->OnSpin(false);
    EXPECT_EQ(Shown(), "11") << "10.2pt would still show 10";
}

TEST_F(SpinEditTest, KeysStepAndStopAtTheLimits)
{
    spin_->SetRange(0, 3, 1, false, 0, 5);
    Key(Qt::Key_Up);
    EXPECT_EQ(Shown(), "2");
    Key(Qt::Key_Up);
    EXPECT_EQ(Shown(), "3");
    EXPECT_TRUE(spin_->Arrows().Flags() & CMicroCtl::kUpperDisabled) << "the maximum disables the upper arrow";
    Key(Qt::Key_Up);
    EXPECT_EQ(Shown(), "3");
    // Ctrl+Home jumps to the minimum and Ctrl+End to the maximum. Leaving a limit must also free
    // the arrow that it had disabled.
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Shown(), "0");
    EXPECT_TRUE(spin_->Arrows().Flags() & CMicroCtl::kLowerDisabled);
    EXPECT_FALSE(spin_->Arrows().Flags() & CMicroCtl::kUpperDisabled);
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Shown(), "3");
    Key(Qt::Key_Down);
    EXPECT_EQ(Shown(), "2");
    // Disabled, the field neither steps nor keeps its arrows.
    spin_->setEnabled(false);
    EXPECT_FALSE(spin_->IsActive());
    // The value 2 lies between the limits, so both flags here come from the field being disabled.
    EXPECT_EQ(spin_->Arrows().Flags() & (CMicroCtl::kUpperDisabled | CMicroCtl::kLowerDisabled),
              CMicroCtl::kUpperDisabled | CMicroCtl::kLowerDisabled);
    spin_->OnSpin(false);
    EXPECT_EQ(Shown(), "2");
    spin_->setEnabled(true);
    Key(Qt::Key_Up);
    EXPECT_EQ(Shown(), "3");
}

TEST_F(SpinEditTest, ArrowsStepByMouse)
{
    spin_->SetRange(0, 10, 4, false, 0, 5);
    CMicroCtl& arrows = spin_->Arrows();
    // A fixed size keeps the click points independent of the layout. The odd height leaves a
    // middle row at y = 10 that belongs to neither arrow.
    arrows.resize(16, 21);
    const QPoint upper = arrows.UpperRect().center(), lower = arrows.LowerRect().center();
    auto click = [&](QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, arrows.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&arrows, &press);
        // On release no button is held any more, so the button state is NoButton while the button
        // that changed is still the left one.
        QMouseEvent release(QEvent::MouseButtonRelease, at, arrows.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&arrows, &release);
    };
    click(upper);
    EXPECT_EQ(Shown(), "5");
    click(lower);
    click(lower);
    EXPECT_EQ(Shown(), "3");
    EXPECT_EQ(arrows.Flags() & (CMicroCtl::kUpperTracked | CMicroCtl::kLowerTracked), 0) << "release ends tracking";
    click(QPoint(8, arrows.height() / 2 - 1 + 1));  // on the dividing line
    EXPECT_EQ(Shown(), "3");
}

struct BadInputCase {
    QString typed;
    unsigned alert;
};

// Bad input is reported at the field, keeps the typed text and the value.
TEST_F(SpinEditTest, BadInputNamesTheFieldAndKeepsTheValue)
{
    controls_test::AlertRecorder alerts;
    // The range is 1 to 20 in whole numbers. "2.5" lies inside it, so its alert is about the point
    // and not the range. The 10000 digits must end as an ordinary range alert.
    const BadInputCase cases[] = {
        {"12x", 5147}, {"50", 5149}, {"-3", 5149 /* a sign is not allowed here */}, {"2.5", 5148}, {QString(10000, '7'), 5149},
    };
    for (const BadInputCase& c : cases) {
        spin_->SetRange(1, 20, 7, false, 0, 5);
        Type(c.typed);
        EXPECT_FALSE(spin_->Validate());
        spin_->ReportInvalidValue(dialog_, 6100);
        // ASSERT rather than EXPECT, because back() on an empty list is undefined.
        ASSERT_FALSE(alerts.ids.empty());
        EXPECT_EQ(alerts.ids.back(), c.alert) << c.typed.left(20).toStdString();
        EXPECT_EQ(alerts.texts.back().rfind("Width:", 0), 0u) << alerts.texts.back();
        EXPECT_EQ(spin_->text(), c.typed) << "the typed text stays for correction";
        EXPECT_TRUE(dialog_->isEnabled());
    }
    // Only the first 15 characters are read.
    spin_->SetRange(0, 31680, 0, false, 0, 5);
    // The first 15 characters are all digits and the letters start at the 16th, so the text
    // parses. The number is far above 31680, which shows that ParseText does not fail on the
    // limits.
    Type("123456789012345xyz");
    EXPECT_TRUE(spin_->ParseText());

    // A range alert of a length names the unit.
    spin_->SetRange(0, 1440, 720, false, 2, 1);
    // 3 inches against a maximum of 1440 twips, which is 1 inch.
    Type("3");
    EXPECT_FALSE(spin_->Validate());
    spin_->ReportOutOfRange(dialog_, 6100);
    EXPECT_EQ(alerts.ids.back(), 5150u);
    EXPECT_EQ(alerts.texts.back(), "Width: please enter a value from 0.00 to 1.00 inches.");
    int twips = 0;
    EXPECT_FALSE(spin_->GetValue(&twips)) << "a typed value beyond the maximum is flagged";
    EXPECT_TRUE(spin_->ErrorFlags() & MeasureFlags::kAboveMax);
}

TEST_F(SpinEditTest, ExcessTooSmallToShowIsTolerated)
{
    spin_->SetRange(0, 100, 0, false, 2, 7);  // 0 to 1.00
    // 1.001 would show as 1.00, the maximum itself, so it passes. 1.01 differs in a shown digit
    // and is refused.
    Type("1.001");
    int n = 0;
    EXPECT_TRUE(spin_->GetValue(&n));
    EXPECT_EQ(spin_->ErrorFlags() & MeasureFlags::kAboveMax, 0);
    Type("1.01");
    EXPECT_FALSE(spin_->GetValue(&n));
}

}  // namespace
