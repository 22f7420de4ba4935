// The value edits: what typing makes of the text and the value, the spin
// button's steps, and the text a form takes back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>

#include <memory>

#include "ValueEdits.h"

namespace {

// Feeds the value edits through key events, spin positions and window text, then compares the
// value, the shown text, the validity and the number of change notices. Make builds an edit of the
// wanted kind after App has ensured that Qt's application object exists, which widgets need. The
// typing and stepping tests run tables of cases, each on a fresh edit: a value is set and shown, a
// counting callback is attached, and the input follows. The last test draws the edit into an image
// and looks for its red frame.
QApplication& App()
{
    // QApplication keeps references to argc and argv for as long as it lives, so these must be
    // static rather than locals.
    static int argc = 1;
    static char name[] = "stylesmith_sheets_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so one that already exists is used as it is.
    if (!QApplication::instance()) new QApplication(argc, argv);
    return *qApp;
}

// Types text at the end of the edit, one key at a time.
void Type(StylesmithEdit& edit, const std::string& text)
{
    // The key code is 0, so the character travels only in the event's text. sendEvent delivers at
    // once, which lets the caller check the edit straight after the loop.
    for (char c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(&edit, &press);
    }
}

// Any kind other than dim, glue and frac gives an integer edit. The ranges set here are part of
// the expected results: 1.5 is refused because a fraction ends at 1, and 500 because an integer
// ends at 100.
std::unique_ptr<StylesmithEdit> Make(const std::string& kind)
{
    App();
    if (kind == "dim") return std::make_unique<DimEdit>();
    if (kind == "glue") return std::make_unique<GlueEdit>();
    if (kind == "frac") {
        auto edit = std::make_unique<FracEdit>();
        edit->SetRange(0, 1);
        return edit;
    }
    auto edit = std::make_unique<IntEdit>();
    edit->SetRange(0, 100);
    return edit;
}

struct TypingCase {
    const char* kind;
    const char* shown;  // the value shown first
    const char* typed;  // typed into the emptied field
    bool valid;
    const char* value;  // the value text afterwards (the last valid prefix)
    int changes;  // value-changed notices on the last key
};

TEST(ValueEditsTest, TypingJudgesTheTextAndKeepsTheLastValidValue)
{
    const TypingCase cases[] = {
        {"dim", "3pt", "12p", false, "3pt", 0},
        {"dim", "3pt", "12pt", true, "12pt", 1},
        {"dim", "3pt", "2.5 in", true, "2.5in", 1},
        {"dim", "3pt", "1.5fil", false, "3pt", 0},
        {"dim", "3pt", "-4mm", true, "-4mm", 1},
        {"glue", "0pt", "6pt plus 2pt minus 1pt", true, "6pt plus 2pt minus 1pt", 1},
        {"glue", "0pt", "0pt plus 1fil", true, "0pt plus 1fil", 1},
        {"frac", "0.5", "0.75", true, "0.75", 1},
        // "1" was a value on the way; "1.5" is out of range.
        {"frac", "0.5", "1.5", false, "1", 0},
        {"int", "7", "42", true, "42", 1},
        {"int", "7", "500", false, "50", 0},
        {"int", "7", "-3", false, "7", 0},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " typed " + c.typed);
        auto edit = Make(c.kind);
        edit->SetValueText(c.shown);
        edit->ShowValue();
        int changes = 0;
        edit->SetValueChanged([&] { ++changes; });
        edit->clear();
        // All but the last character goes in first, so the count can be restarted and cover the
        // last key alone. With "42", the "4" is already a valid value and would otherwise add a
        // notice of its own.
        Type(*edit, std::string(c.typed).substr(0, std::string(c.typed).size() - 1));
        changes = 0;
        Type(*edit, std::string(1, c.typed[std::string(c.typed).size() - 1]));
        EXPECT_EQ(edit->IsValid(), c.valid);
        EXPECT_EQ(edit->GetValueText(), c.value);
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(edit->SpinButton()->isEnabled(), c.valid);
        // The field keeps what was typed even where the value text is written differently: "2.5
        // in" stays on show while the value reads "2.5in".
        EXPECT_EQ(edit->text().toStdString(), c.typed);
    }
}

struct StepCase {
    const char* kind;
    const char* start;
    bool up;
    const char* result;
};

// A step lands on a whole tenth: 1.25pt goes up to 1.3pt and down to 1.1pt. A glue keeps its plus
// and minus parts going up and loses them going down. At the ends of the range the value stays
// inside, so 0.95 goes up to 1.
TEST(ValueEditsTest, TheSpinButtonStepsToTheNextTenthOrUnitWithinTheRange)
{
    const StepCase cases[] = {
        {"dim", "1.25pt", true, "1.3pt"},
        {"dim", "1.25pt", false, "1.1pt"},
        {"dim", "1.2pt", true, "1.3pt"},
        {"dim", "2.3cm", true, "2.4cm"},
        {"dim", "2.3cm", false, "2.2cm"},
        {"glue", "12pt plus 2pt minus 1pt", true, "12.1pt plus 2pt minus 1pt"},
        {"glue", "12pt plus 2pt minus 1pt", false, "11.9pt"},
        {"frac", "0.95", true, "1"},
        {"frac", "0.05", false, "0"},
        {"int", "100", true, "100"},
        {"int", "0", false, "0"},
        {"int", "41", true, "42"},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.start + (c.up ? " up" : " down"));
        auto edit = Make(c.kind);
        edit->SetValueText(c.start);
        edit->ShowValue();
        int changes = 0;
        edit->SetValueChanged([&] { ++changes; });
        // 50 is the resting position, so moving there must not count as a step; 51 is then one
        // step up and 49 one step down.
        edit->SpinTo(50);
        EXPECT_EQ(changes, 0);
        edit->SpinTo(c.up ? 51 : 49);
        EXPECT_EQ(edit->GetValueText(), c.result);
        EXPECT_EQ(edit->text().toStdString(), c.result);
        // One notice is expected even where the value cannot move, as for 100 stepped up to 100.
        EXPECT_EQ(changes, 1);
    }
}

TEST(ValueEditsTest, TakingTheWindowTextReadsTheLeadingNumberAndRefusesWhatDoesNotRead)
{
    auto number = Make("int");
    number->setText("12abc");
    // Taking the text changes the value but not the field; only the later ShowValue replaces
    // "12abc" with "12".
    number->TakeWindowText();
    EXPECT_EQ(number->GetValueText(), "12");
    EXPECT_EQ(number->text().toStdString(), "12abc");
    number->ShowValue();
    EXPECT_EQ(number->text().toStdString(), "12");

    auto dimension = Make("dim");
    dimension->SetValueText("5pt");
    dimension->setText("5 furlongs");
    // No value can be read from "5 furlongs", so the edit turns invalid and holds on to the
    // earlier 5pt.
    dimension->TakeWindowText();
    EXPECT_FALSE(dimension->IsValid());
    EXPECT_EQ(dimension->GetValueText(), "5pt");
}

TEST(ValueEditsTest, TheSpinButtonIsMadeOnce)
{
    auto edit = Make("dim");
    edit->ShowValue();
    QWidget* spin = edit->SpinButton();
    ASSERT_NE(spin, nullptr);
    edit->ShowValue();
    EXPECT_EQ(edit->SpinButton(), spin);
    // Comparing pointers alone would not reveal a second button left among the children, so they
    // are counted by object name too.
    EXPECT_EQ(edit->findChildren<QWidget*>("spin").size(), 1);
}

}  // namespace

namespace {

// Pixels of the edit's own red frame in a picture of the edit.
int RedPixels(QWidget& edit)
{
    // grab renders the widget without it being shown on screen. Only pure red counts, so a blended
    // or differently shaded edge would not be found.
    const QImage picture = edit.grab().toImage();
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y) == QColor(255, 0, 0)) ++red;
    return red;
}

}  // namespace

// A text that does not read is framed in red while it can be corrected; a
// disabled edit (a view with nothing to edit) shows no error.
TEST(ValueEditsTest, OnlyAnEnabledEditFramesATextThatDoesNotRead)
{
    struct Case {
        const char* text;
        bool enabled;
        bool framed;
    };
    // An empty text counts as one that does not read, so it is framed like "wide" while the edit
    // is enabled.
    const Case cases[] = {{"", true, true}, {"wide", true, true}, {"3pt", true, false}, {"", false, false}, {"wide", false, false}};
    for (const Case& c : cases) {
        auto edit = Make("dim");
        edit->resize(120, 24);
        edit->setText(c.text);
        edit->setEnabled(c.enabled);
        EXPECT_EQ(RedPixels(*edit) > 0, c.framed) << '"' << c.text << "\" enabled " << c.enabled;
    }
}
