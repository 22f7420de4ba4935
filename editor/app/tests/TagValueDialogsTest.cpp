// The paragraph, mathematics and colours of a tag changed in their dialogs
// as a person does it, from the tag appearance command of the running program:
// the preview and the sample drawn, an attribute taken from the document
// defaults until its line is ticked, a number that cannot be taken refused
// with the dialog kept open, and OK writing the tag and redrawing the
// document.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ColourCombo.h"
#include "DocumentWindowFixture.h"
#include "SpinEdit.h"
#include "TagAppearanceDialog.h"
#include "TagPropertyStore.h"
#include "TagCatalogue.h"
#include "TagValueDialogs.h"
#include "TypedValue.h"
#include "ViewDialogs.h"
#include "platform/afx/Afx.h"

using namespace tagappearance;

namespace tag_value_dialogs_test {
namespace {

constexpr int kFirstIndentProperty = 5654, kScriptSizeProperty = 5660;

using DialogStep = std::function<int(QDialog&)>;

// The text bars of the paragraph's six lines, left and right edges.
std::vector<std::pair<int, int>> TextBars(const ParagraphValue& value)
{
    std::vector<std::pair<int, int>> bars;
    for (const PreviewFill& fill : ParagraphPreviewFills(1224, 180, value))
        if (fill.brush == PreviewFill::kText) bars.emplace_back(fill.rect.left(), fill.rect.left() + fill.rect.width());
    return bars;
}

TEST(TagParagraphPreview, LinesFollowTheIndentsAndTheAlignment)
{
    // 1224 pixels wide: a twip is a tenth of a pixel, the margins are 76.
    struct Case {
        const char* name;
        int choice;
        std::int32_t left, right, first;
        std::vector<std::pair<int, int>> bars;
    } cases[] = {
        {"full lines", 0, 0, 0, 0, {{76, 1148}, {76, 1148}, {76, 1148}, {76, 1148}, {76, 1148}, {76, 1148}}},
        {"justified: only the last line is short", 4, 0, 0, 0, {{76, 1148}, {76, 1148}, {76, 1148}, {76, 1148}, {76, 1148}, {76, 612}}},
        {"ragged right", 1, 0, 0, 0, {{76, 1081}, {76, 947}, {76, 1148}, {76, 1014}, {76, 1081}, {76, 478}}},
        {"ragged left", 3, 0, 0, 0, {{143, 1148}, {277, 1148}, {76, 1148}, {210, 1148}, {143, 1148}, {746, 1148}}},
        {"centred", 2, 0, 0, 0, {{109, 1115}, {176, 1048}, {76, 1148}, {143, 1081}, {109, 1115}, {411, 813}}},
        // A hanging first line further out than the left indent starts at
        // the preview's edge.
        {"hanging first line", 0, 200, 0, -2000, {{0, 1148}, {96, 1148}, {96, 1148}, {96, 1148}, {96, 1148}, {96, 1148}}},
        // The right indent leaves the first line's end where it was.
        {"right indent", 0, 0, 1000, 0, {{76, 1148}, {76, 1048}, {76, 1048}, {76, 1048}, {76, 1048}, {76, 1048}}},
    };
    for (const Case& c : cases) {
        ParagraphValue value;
        value.paraChoice = c.choice;
        value.lengthA = c.left;
        value.lengthB = c.right;
        value.length1 = c.first;
        EXPECT_EQ(TextBars(value), c.bars) << c.name;
    }
    // The neighbours: three lines before (the last one short) and four
    // after, grey; the paragraph's block in its background.
    int grey = 0, background = 0;
    for (const PreviewFill& fill : ParagraphPreviewFills(1224, 180, ParagraphValue())) {
        grey += fill.brush == PreviewFill::kGrey;
        background += fill.brush == PreviewFill::kBackground;
        if (fill.brush == PreviewFill::kGrey && fill.rect.top() == 40) {
            EXPECT_EQ(fill.rect.width(), 1148 / 3 - 76) << "the line before ends short";
        }
    }
    EXPECT_EQ(grey, 7);
    EXPECT_EQ(background, 7);
}

int CountColour(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour;
    return count;
}

QListWidgetItem* Line(QListWidget* list, const char* text)
{
    const QList<QListWidgetItem*> found = list->findItems(QString::fromUtf8(text), Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

class TagValueDialogs : public app_test::DocumentWindows {
protected:
    void TearDown() override
    {
        SetViewModalHook(nullptr);
        DocumentWindows::TearDown();
    }
    // The tag appearance command, with the steps answering the dialogs it
    // opens in order; the number of dialogs opened.
    int Run(std::vector<DialogStep> steps)
    {
        std::size_t next = 0;
        SetViewModalHook([&](QDialog& dialog) {
            if (next >= steps.size()) return 0;
            return steps[next++](dialog);
        });
        EXPECT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kTagAppearance));
        SetViewModalHook(nullptr);
        return static_cast<int>(next);
    }
    LumenwriteView* Open()
    {
        return StartShown(WriteDocument("para.tex", "\\section{A heading long enough to run over to a second line of the window, "
                                                    "so that its first line can be seen indented}\n\n"
                                                    "A first paragraph of the body with enough words to fill more than one line of "
                                                    "the window, so that its first line can be seen indented.\n\n"
                                                    "A second paragraph of the body, also long enough to run over to a second line "
                                                    "of the window.\n"));
    }
    std::int32_t BodyInt(LumenwriteView& view, int property, bool& present)
    {
        TagPropertyStore* tags = view.GetDocument().Tags();
        std::int32_t value = 0;
        present = tags->GetTagInt(tags->FindTagByName("section"), property, value);
        return value;
    }
};

// In the tag appearance dialog: the entry and property chosen, Edit
// pressed (the next step answers its dialog), then the buttons named.
DialogStep EditProperty(const char* entry, int property, std::vector<unsigned> buttons)
{
    return [entry, property, buttons](QDialog& d) {
        auto& dialog = dynamic_cast<CTagAppearanceDlg&>(d);
        EXPECT_TRUE(dialog.SelectEntry(entry));
        EXPECT_TRUE(dialog.ChooseProperty(property));
        dialog.Button(6071)->click();
        for (unsigned id : buttons) dialog.Button(id)->click();
        return dialog.result();
    };
}

TEST_F(TagValueDialogs, AParagraphIndentTickedAndSetIsWrittenAndDrawn)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    const QImage before = app_test::PageArea(*view);
    bool present = true;
    BodyInt(*view, kFirstIndentProperty, present);
    ASSERT_FALSE(present) << "the body text takes its indent from the defaults";

    const auto paragraph = [](QDialog& d) {
        auto& dialog = dynamic_cast<CTagParagraphDlg&>(d);
        dialog.show();
        QApplication::processEvents();
        // The preview shows the neighbours in grey and the paragraph in the
        // tag's text colour.
        const QImage preview = dialog.Preview()->grab().toImage();
        EXPECT_GT(CountColour(preview, QColor(Qt::lightGray).rgb()), 100);
        EXPECT_GT(CountColour(preview, QColor(Qt::black).rgb()), 100);

        // The first-line indent is the defaults': unticked, its field off.
        QListWidgetItem* line = Line(dialog.CheckList(), "First line indent");
        EXPECT_NE(line, nullptr);
        if (!line) return 0;
        EXPECT_EQ(line->checkState(), Qt::Unchecked);
        EXPECT_FALSE(dialog.Spin(2)->isEnabled());
        line->setCheckState(Qt::Checked);
        EXPECT_TRUE(dialog.Spin(2)->isEnabled());
        dialog.Spin(2)->setText("36");
        dialog.Spin(2)->setModified(true);
        dialog.accept();
        return dialog.result();
    };
    answers_ = {1};
    EXPECT_EQ(Run({EditProperty("section", kPropertyParagraph, {1}), paragraph}), 2);
    QApplication::processEvents();
    EXPECT_EQ(BodyInt(*view, kFirstIndentProperty, present), 36);
    EXPECT_TRUE(present);
    EXPECT_NE(app_test::PageArea(*view), before) << "the paragraphs are drawn with the new indent";
}

TEST_F(TagValueDialogs, ANumberThatCannotBeTakenKeepsTheDialogAndCancelChangesNothing)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    struct Case {
        int property;
        const char* line;
        std::function<CSpinEdit*(QDialog&)> field;
        const char* text;
    } cases[] = {
        {kPropertyParagraph, "First line indent", [](QDialog& d) { return dynamic_cast<CTagParagraphDlg&>(d).Spin(2); }, "abc"},
        {kPropertyParagraph, "Space before", [](QDialog& d) { return dynamic_cast<CTagParagraphDlg&>(d).Spin(5); }, "500"},
        {kPropertyMath, "Size of scripts", [](QDialog& d) { return dynamic_cast<CTagMathDlg&>(d).Spin(0); }, "10"},
    };
    for (const Case& c : cases) {
        shown_.clear();
        const auto refuse = [&c](QDialog& d) {
            auto* list = d.findChild<QListWidget*>(QStringLiteral("6064"));
            QListWidgetItem* line = list ? Line(list, c.line) : nullptr;
            EXPECT_NE(line, nullptr) << c.line;
            if (!line) return 0;
            line->setCheckState(Qt::Checked);
            CSpinEdit* field = c.field(d);
            EXPECT_TRUE(field->isEnabled()) << "the tag's own now";
            field->setText(c.text);
            field->setModified(true);
            d.accept();
            EXPECT_NE(d.result(), QDialog::Accepted) << c.text;
            EXPECT_EQ(field->selectedText(), QString::fromUtf8(c.text)) << "the field is given back to be typed again";
            d.reject();
            return d.result();
        };
        EXPECT_EQ(Run({EditProperty("section", c.property, {2}), refuse}), 2);
        EXPECT_EQ(shown_.size(), 1u) << c.text << ": one message for the field";
        bool present = true;
        BodyInt(*view, c.property == kPropertyMath ? kScriptSizeProperty : kFirstIndentProperty, present);
        EXPECT_FALSE(present) << c.text;
    }
}

TEST_F(TagValueDialogs, TheDefaultsParagraphHasNoIndentsOfItsOwnAndInheritsNothing)
{
    ASSERT_NE(Open(), nullptr);
    const auto paragraph = [](QDialog& d) {
        auto& dialog = dynamic_cast<CTagParagraphDlg&>(d);
        EXPECT_FALSE(dialog.SameIndents()->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.Spin(0)->Holder()->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.Spin(1)->Holder()->isVisibleTo(&dialog));
        // The first-line indent moves up into the left indent's row.
        EXPECT_EQ(dialog.Spin(2)->Holder()->y(), dialog.Spin(0)->Holder()->y());
        for (int row = 0; row < dialog.CheckList()->count(); ++row)
            EXPECT_FALSE(dialog.CheckList()->item(row)->flags() & Qt::ItemIsEnabled) << row;
        d.reject();
        return d.result();
    };
    EXPECT_EQ(Run({EditProperty("Document defaults", kPropertyParagraph, {2}), paragraph}), 2);
}

TEST_F(TagValueDialogs, TheMathSampleFollowsTheItalicBoxAndTheScriptSizeIsWritten)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    const auto math = [](QDialog& d) {
        auto& dialog = dynamic_cast<CTagMathDlg&>(d);
        dialog.show();
        QApplication::processEvents();
        const auto sample = [&dialog] { return dialog.Sample()->grab().toImage(); };
        const QImage first = sample();
        // Something is drawn on the white.
        EXPECT_LT(CountColour(first, QColor(Qt::white).rgb()), first.width() * first.height());
        QListWidgetItem* italic = Line(dialog.CheckList(), "Italic variables");
        QListWidgetItem* scripts = Line(dialog.CheckList(), "Size of scripts");
        EXPECT_TRUE(italic && scripts);
        if (!italic || !scripts) return 0;
        italic->setCheckState(Qt::Checked);
        dialog.Italic()->click();
        EXPECT_NE(sample(), first) << "the variables change their slant";
        scripts->setCheckState(Qt::Checked);
        dialog.Spin(0)->setText("50");
        dialog.Spin(0)->setModified(true);
        dialog.accept();
        return dialog.result();
    };
    answers_ = {1};
    EXPECT_EQ(Run({EditProperty("section", kPropertyMath, {1}), math}), 2);
    bool present = false;
    EXPECT_EQ(BodyInt(*view, kScriptSizeProperty, present), 50);
    EXPECT_TRUE(present);
}

// An element's colour ticked as the tag's own and chosen, and the colour of
// its mathematics made the tag's own and its unset mark turned over: OK
// writes both to the tag.
TEST_F(TagValueDialogs, AnElementsColourIsChosenAndItsMathColourUnsetMarkTurnedOver)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    bool wasUnset = false;
    const auto colours = [&wasUnset](QDialog& d) {
        auto& dialog = dynamic_cast<CTagColoursDlg&>(d);
        QListWidgetItem* own = Line(dialog.CheckList(), "Element colour");
        QListWidgetItem* math = Line(dialog.CheckList(), "Colour of mathematics");
        EXPECT_TRUE(own && math);
        if (!own || !math) return 0;
        EXPECT_FALSE(dialog.Colour(3)->isEnabled()) << "inherited from the defaults";
        own->setCheckState(Qt::Checked);
        EXPECT_TRUE(dialog.Colour(3)->isEnabled());
        dialog.Colour(3)->SelectColour(0x0000FF);

        auto* unset = dynamic_cast<QCheckBox*>(afx::GetDlgItem(&dialog, 6105));
        EXPECT_NE(unset, nullptr);
        if (!unset) return 0;
        EXPECT_FALSE(unset->isEnabled()) << "an inherited colour cannot be marked unset";
        math->setCheckState(Qt::Checked);
        EXPECT_TRUE(unset->isEnabled());
        // The box shows whether the colour is unset (it follows the tag's
        // mathematics, its combo off); a click turns that over.
        wasUnset = unset->isChecked();
        EXPECT_EQ(dialog.Colour(0)->isEnabled(), !wasUnset);
        unset->click();
        EXPECT_EQ(dialog.Colour(0)->isEnabled(), wasUnset);
        dialog.accept();
        return dialog.result();
    };
    const auto edit = [](QDialog& d) {
        auto& dialog = dynamic_cast<CTagAppearanceDlg&>(d);
        EXPECT_TRUE(dialog.SelectEntry("Body Text"));
        EXPECT_TRUE(dialog.ChooseProperty(kPropertyComponents, 7));
        dialog.Button(6071)->click();
        dialog.Button(1)->click();
        return dialog.result();
    };
    answers_ = {1};
    EXPECT_EQ(Run({edit, colours}), 2);
    TagPropertyStore* tags = view->GetDocument().Tags();
    const int body = tags->FindTagByName("Body Text");
    std::int32_t colour = 0;
    EXPECT_TRUE(tags->GetTagInt(body, GetPropertyIdList(7)[13], colour));
    EXPECT_EQ(colour, 0x0000FF);
    TypedValue math = TypedValue::Of(TypedValue::kNumber);
    ASSERT_TRUE(tags->GetTagValueById(body, GetPropertyIdList(7)[5], math, true)) << "the tag's own now";
    EXPECT_EQ(math.IsUnset(), !wasUnset);
}

// A text tag's mathematics: the same colours without an element colour or
// a font of the element.
TEST_F(TagValueDialogs, ATextTagsMathColoursHaveNoElementColour)
{
    ASSERT_NE(Open(), nullptr);
    const auto colours = [](QDialog& d) {
        auto& dialog = dynamic_cast<CTagColoursDlg&>(d);
        EXPECT_EQ(dialog.Colour(3), nullptr);
        EXPECT_EQ(afx::GetDlgItem(&dialog, 6068), nullptr);
        EXPECT_EQ(Line(dialog.CheckList(), "Element colour"), nullptr);
        EXPECT_NE(Line(dialog.CheckList(), "Italic variables"), nullptr);
        d.reject();
        return d.result();
    };
    EXPECT_EQ(Run({EditProperty("bf", kPropertyMathStyle, {2}), colours}), 2);
}

// The document defaults' own values: the default tag chosen among the
// paragraph tags, a numbering format typed for each of two levels (the one
// shown is kept when another level is chosen), the right indent following
// the left, and a level out of range refused while it has the focus.
TEST_F(TagValueDialogs, TheDocumentsValuesAreEditedLevelByLevelAndWritten)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    const auto chooseLevel = [](QComboBox* box, int level) {
        box->setCurrentIndex(box->findData(level));
        Q_EMIT box->activated(box->currentIndex());
    };
    const auto document = [&](QDialog& d) {
        auto& dialog = dynamic_cast<CTagDocumentDlg&>(d);
        dialog.show();
        QApplication::processEvents();
        EXPECT_EQ(dialog.TagBox()->currentText(), "Body Text");
        EXPECT_GE(dialog.TagBox()->findText("section"), 0) << "a heading may be the default";
        EXPECT_LT(dialog.TagBox()->findText("bf"), 0) << "a text tag may not";
        dialog.TagBox()->setCurrentIndex(dialog.TagBox()->findText("section"));

        EXPECT_FALSE(dialog.NumberingBox()->isEditable()) << "the store's formats only";
        // Chosen by the names shown, kept by the store's words.
        dialog.NumberingBox()->setCurrentText("I. II. III.");
        chooseLevel(dialog.NumberingLevelBox(), 2);
        EXPECT_EQ(dialog.NumberingBox()->currentText(), "a. b. c.") << "the second level's own";
        dialog.NumberingBox()->setCurrentText("A. B. C.");
        chooseLevel(dialog.NumberingLevelBox(), 1);
        EXPECT_EQ(dialog.NumberingBox()->currentText(), "I. II. III.") << "kept when the level was left";
        EXPECT_LT(dialog.BulletBox()->findText("DIAMOND"), 0) << "a store's word shown";
        dialog.BulletBox()->setCurrentIndex(dialog.BulletBox()->findText("\u25c6 Diamond"));
        EXPECT_EQ(dialog.BulletBox()->currentData().toString(), "DIAMOND");

        // No indents in the file: the same on both sides, the right one off.
        EXPECT_TRUE(dialog.SameBox()->isChecked());
        EXPECT_FALSE(dialog.LengthEdit(1)->isEnabled());
        dialog.SameBox()->click();
        EXPECT_TRUE(dialog.LengthEdit(1)->isEnabled());
        dialog.LengthEdit(1)->setText("30");
        dialog.LengthEdit(1)->setModified(true);
        dialog.LengthEdit(0)->setText("12");
        dialog.LengthEdit(0)->setModified(true);
        dialog.SameBox()->click();
        EXPECT_FALSE(dialog.LengthEdit(1)->isEnabled());

        dialog.LevelEdit()->setText("9");
        dialog.LevelEdit()->setModified(true);
        dialog.activateWindow();
        dialog.LevelEdit()->setFocus();
        QApplication::processEvents();
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << "a level of 9 is refused";
        EXPECT_EQ(shown_.size(), 1u);
        dialog.LevelEdit()->setText("2");
        dialog.LevelEdit()->setModified(true);
        dialog.accept();
        return dialog.result();
    };
    answers_ = {1};
    EXPECT_EQ(Run({EditProperty("Document defaults", kPropertyDocument, {1}), document}), 2);
    TagPropertyStore* tags = view->GetDocument().Tags();
    TextString text;
    EXPECT_TRUE(tags->GetDefaultText(DocumentValue::kDefaultTagProperty, text));
    EXPECT_EQ(text, "section");
    std::int32_t number = 0;
    EXPECT_TRUE(tags->GetDefaultInt(DocumentValue::kLevelProperty, number));
    EXPECT_EQ(number, 2);
    EXPECT_TRUE(tags->GetDefaultInt(DocumentValue::kLengthBProperty, number));
    EXPECT_EQ(number, 12) << "the right indent the same as the left";
    EXPECT_TRUE(tags->GetDefaultInt(5738, number));
    EXPECT_EQ(tags->FormatWords(5738, number), "ROMAN,UPPERCASE,SMALLROMAN,UPPERCASE");
    EXPECT_TRUE(tags->GetDefaultInt(5739, number));
    EXPECT_EQ(tags->FormatWords(5739, number), "DIAMOND,BOX,RIGHTARROWHEAD,LEFTARROWHEAD");
}

// The tag font dialog: what the tag defines itself is ticked, the rest is
// the defaults' and cannot be changed; the style offers what keeps the
// inherited weight or slant; the sample follows the font; a size that is
// not a whole number is refused; a mathematics font has no colour.
TEST_F(TagValueDialogs, TheFontDialogEditsWhatTheTagDefinesWithItsSample)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    const auto font = [this](QDialog& d) {
        auto& dialog = dynamic_cast<CTagFontDlg&>(d);
        dialog.show();
        QApplication::processEvents();
        EXPECT_EQ(dialog.CheckList()->count(), 5);
        for (int row = 0; row < dialog.CheckList()->count(); ++row)
            EXPECT_EQ(dialog.CheckList()->item(row)->checkState(), Qt::Unchecked) << "the body text defines no font of its own";
        EXPECT_FALSE(dialog.FaceBox()->isEnabled());
        EXPECT_FALSE(dialog.SizeEdit()->isEnabled());
        EXPECT_FALSE(dialog.StyleBox()->isEnabled());
        EXPECT_FALSE(dialog.ColourBox()->isEnabled());
        const QImage regular = dialog.Sample()->grab().toImage();
        EXPECT_LT(CountColour(regular, QColor(Qt::white).rgb()), regular.width() * regular.height() - 50) << "the sample is drawn";

        // Bold defined, the slant still inherited: two styles, upright.
        Line(dialog.CheckList(), "Bold")->setCheckState(Qt::Checked);
        EXPECT_TRUE(dialog.StyleBox()->isEnabled());
        EXPECT_EQ(dialog.StyleBox()->count(), 2);
        dialog.StyleBox()->setCurrentIndex(dialog.StyleBox()->findText("Bold"));
        Q_EMIT dialog.StyleBox()->activated(dialog.StyleBox()->currentIndex());
        QApplication::processEvents();
        EXPECT_NE(dialog.Sample()->grab().toImage(), regular) << "drawn bold";

        Line(dialog.CheckList(), "Size")->setCheckState(Qt::Checked);
        EXPECT_TRUE(dialog.SizeEdit()->isEnabled());
        for (const char* refused : {"12.5", "012"}) {
            shown_.clear();
            dialog.SizeEdit()->setText(refused);
            dialog.accept();
            EXPECT_NE(dialog.result(), QDialog::Accepted) << refused;
            EXPECT_EQ(shown_.size(), 1u) << refused;
            const std::string message = shown_.empty() ? std::string() : shown_[0];
            EXPECT_NE(message.find("for Size"), std::string::npos) << "the message names its field: " << message;
        }
        dialog.SizeEdit()->setText("14");
        dialog.accept();
        return dialog.result();
    };
    answers_ = {1};
    EXPECT_EQ(Run({EditProperty("Body Text", kPropertyFont, {1}), font}), 2);
    TagPropertyStore* tags = view->GetDocument().Tags();
    const int body = tags->FindTagByName("Body Text");
    std::int32_t number = 0;
    EXPECT_TRUE(tags->GetTagInt(body, TagProp::kSize, number));
    EXPECT_EQ(number, 14);
    EXPECT_TRUE(tags->GetTagInt(body, TagProp::kWeight, number));
    EXPECT_TRUE(tags->IsBoldWeight(number));
    EXPECT_FALSE(tags->GetTagInt(body, TagProp::kSlant, number)) << "the slant stays the defaults'";

    MathStyleValue style;
    CTagFontDlg math(style.ToFont(), CTagFontDlg::Context{}, nullptr);
    EXPECT_EQ(math.CheckList()->count(), 4);
    EXPECT_EQ(math.ColourBox(), nullptr);
    EXPECT_FALSE(math.UnsetBox(FontValue::kColour)->isVisibleTo(&math));
}

// A list's labels: the width ticked as the tag's own and set, the
// placement given back to the defaults and taken again, centred; the store
// gets both (the width in points).
TEST_F(TagValueDialogs, AListsLabelWidthAndPlacementAreWritten)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    const auto edit = [](QDialog& d) {
        auto& dialog = dynamic_cast<CTagAppearanceDlg&>(d);
        EXPECT_TRUE(dialog.SelectEntry("enumerate"));
        EXPECT_TRUE(dialog.ChooseProperty(kPropertyComponents, 1));
        dialog.Button(6071)->click();
        dialog.Button(1)->click();
        return dialog.result();
    };
    const auto labels = [](QDialog& d) {
        auto& dialog = dynamic_cast<CTagComponent1Dlg&>(d);
        // The four of the labels, their colour and their mathematics' four.
        EXPECT_EQ(dialog.CheckList()->count(), 9);
        QListWidgetItem* colour = Line(dialog.CheckList(), "Element colour");
        EXPECT_NE(colour, nullptr);
        if (!colour) return 0;
        colour->setCheckState(Qt::Unchecked);
        EXPECT_FALSE(dialog.Colour(3)->isEnabled()) << "the defaults' labels' colour while unticked";
        colour->setCheckState(Qt::Checked);
        EXPECT_TRUE(dialog.Colour(3)->isEnabled());
        dialog.Colour(3)->SelectColour(0x0000FF);
        Line(dialog.CheckList(), "Label width")->setCheckState(Qt::Checked);
        EXPECT_TRUE(dialog.LengthEdit(0)->isEnabled());
        dialog.LengthEdit(0)->setText("30");
        dialog.LengthEdit(0)->setModified(true);
        // The program's tags set the labels at the right.
        QListWidgetItem* placement = Line(dialog.CheckList(), "Placement");
        EXPECT_EQ(placement->checkState(), Qt::Checked);
        EXPECT_TRUE(dialog.Placement(1)->isChecked());
        placement->setCheckState(Qt::Unchecked);
        EXPECT_FALSE(dialog.Placement(2)->isEnabled()) << "the defaults' while unticked";
        placement->setCheckState(Qt::Checked);
        EXPECT_TRUE(dialog.Placement(2)->isEnabled());
        dialog.Placement(2)->setChecked(true);
        dialog.accept();
        return dialog.result();
    };
    answers_ = {1};
    EXPECT_EQ(Run({edit, labels}), 2);
    TagPropertyStore* tags = view->GetDocument().Tags();
    const int list = tags->FindTagByName("enumerate");
    std::int32_t number = 0;
    EXPECT_TRUE(tags->GetTagInt(list, ListValue::kLength1Property, number));
    EXPECT_EQ(number, 30);
    EXPECT_TRUE(tags->GetTagInt(list, ListValue::kPlacementProperty, number));
    EXPECT_EQ(number, 2) << "centred";
    EXPECT_TRUE(tags->GetTagInt(list, GetPropertyIdList(1)[13], number));
    EXPECT_EQ(number, 0x0000FF) << "the labels' colour";
}

// In the tag appearance dialog: a component of an entry chosen, Edit
// pressed (the next steps answer its dialogs), then the button named.
DialogStep EditComponent(const char* entry, int component, unsigned button)
{
    return [entry, component, button](QDialog& d) {
        auto& dialog = dynamic_cast<CTagAppearanceDlg&>(d);
        EXPECT_TRUE(dialog.SelectEntry(entry));
        EXPECT_TRUE(dialog.ChooseProperty(kPropertyComponents, component));
        dialog.Button(6071)->click();
        dialog.Button(button)->click();
        return dialog.result();
    };
}

TEST_F(TagValueDialogs, ASpacingsPercentagesAndLeastSpacesAreWrittenWhereTicked)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    SetTagDialogUnit(4);
    struct Case {
        int component;
        const char* title;
        int lines;
        int spin;  // the dialog's field
        const char* line;
        const char* typed;
        int attribute;  // where the store keeps it
        double stored;
    } cases[] = {
        {4, "Table spacing", 6, 2, "Horizontal spacing", "150", 16, 1.5},
        {5, "Matrix spacing", 6, 4, "Least horizontal space", "3", 18, 3},
        {5, "Matrix spacing", 6, 1, "Vertical cell margin", "80", 15, 0.8},
        // A display keeps no least horizontal space: its field is not shown.
        {6, "Display spacing", 5, 0, "Horizontal cell margin", "125", 14, 1.25},
    };
    TagPropertyStore* tags = view->GetDocument().Tags();
    const int section = tags->FindTagByName("section");
    for (const Case& c : cases) {
        const auto spacing = [&c](QDialog& d) {
            auto& dialog = dynamic_cast<CTagComponent456Dlg&>(d);
            EXPECT_EQ(dialog.windowTitle().toStdString(), c.title);
            EXPECT_EQ(dialog.CheckList()->count(), c.lines) << c.title;
            EXPECT_EQ(dialog.Spin(4)->Holder()->isHidden(), c.component == 6) << c.title;
            QListWidgetItem* line = Line(dialog.CheckList(), c.line);
            EXPECT_NE(line, nullptr) << c.line;
            if (!line) return 0;
            // A field is open exactly while the tag defines it.
            EXPECT_EQ(dialog.Spin(c.spin)->isEnabled(), line->checkState() == Qt::Checked) << c.line;
            line->setCheckState(Qt::Unchecked);
            EXPECT_FALSE(dialog.Spin(c.spin)->isEnabled()) << c.line;
            line->setCheckState(Qt::Checked);
            EXPECT_TRUE(dialog.Spin(c.spin)->isEnabled()) << c.line;
            dialog.Spin(c.spin)->setText(c.typed);
            dialog.Spin(c.spin)->setModified(true);
            dialog.accept();
            return dialog.result();
        };
        answers_ = {1};
        EXPECT_EQ(Run({EditComponent("section", c.component, 1), spacing}), 2) << c.title;
        const int property = GetPropertyIdList(c.component)[c.attribute];
        double stored = 0;
        if (c.attribute >= 18) {
            std::int32_t points = 0;
            EXPECT_TRUE(tags->GetTagInt(section, property, points)) << c.title;
            stored = points;
        } else {
            EXPECT_TRUE(tags->GetTagDouble(section, property, stored)) << c.title;
        }
        EXPECT_DOUBLE_EQ(stored, c.stored) << c.title << ": " << c.line;
    }
}

TEST_F(TagValueDialogs, TheDefaultsSpacingIsTheirOwnAndGoesToTheDocumentDefaults)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    const auto spacing = [](QDialog& d) {
        auto& dialog = dynamic_cast<CTagComponent456Dlg&>(d);
        // The defaults inherit from nothing: every field open, no line to
        // change.
        for (int row = 0; row < dialog.CheckList()->count(); ++row) {
            EXPECT_EQ(dialog.CheckList()->item(row)->checkState(), Qt::Checked);
            EXPECT_FALSE(dialog.CheckList()->item(row)->flags() & Qt::ItemIsEnabled);
        }
        for (int i = 0; i < 6; ++i) EXPECT_TRUE(dialog.Spin(i)->isEnabled()) << i;
        dialog.Spin(3)->setText("175");
        dialog.Spin(3)->setModified(true);
        dialog.accept();
        return dialog.result();
    };
    answers_ = {1};
    EXPECT_EQ(Run({EditComponent("Document defaults", 4, 1), spacing}), 2);
    double factor = 0;
    EXPECT_TRUE(view->GetDocument().Tags()->GetDefaultDouble(GetPropertyIdList(4)[17], factor));
    EXPECT_DOUBLE_EQ(factor, 1.75) << "the vertical spacing of tables";
}

TEST_F(TagValueDialogs, AMatrixIsDrawnWithTheDefaultsMatrixSpacing)
{
    LumenwriteView* view = StartShown(WriteDocument("matrix.tex", "Words before a matrix $\\left( \\begin{array}{cc} a & b \\\\ c & d "
                                                                  "\\end{array} \\right) $ and words after it.\n"));
    ASSERT_NE(view, nullptr);
    const QImage before = app_test::PageArea(*view);
    const auto spacing = [](QDialog& d) {
        auto& dialog = dynamic_cast<CTagComponent456Dlg&>(d);
        dialog.Spin(2)->setText("600");
        dialog.Spin(2)->setModified(true);
        dialog.accept();
        return dialog.result();
    };
    answers_ = {1};
    EXPECT_EQ(Run({EditComponent("Document defaults", 5, 1), spacing}), 2);
    QApplication::processEvents();
    EXPECT_NE(app_test::PageArea(*view), before) << "the matrix's columns stand further apart";
}

TEST_F(TagValueDialogs, TheElementInsideASpacingIsTakenOnlyWhenBothDialogsEndWithOK)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    TagPropertyStore* tags = view->GetDocument().Tags();
    const int section = tags->FindTagByName("section");
    const int property = GetPropertyIdList(13)[13];
    std::int32_t before = 0;
    const bool had = tags->GetTagInt(section, property, before);
    ASSERT_FALSE(had && before == 0x00FF00);

    const auto element = [](QDialog& d) {
        auto& dialog = dynamic_cast<CTagColoursDlg&>(d);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Fraction element");
        QListWidgetItem* own = Line(dialog.CheckList(), "Element colour");
        EXPECT_NE(own, nullptr);
        if (!own) return 0;
        own->setCheckState(Qt::Checked);
        dialog.Colour(3)->SelectColour(0x00FF00);
        dialog.accept();
        return dialog.result();
    };
    // The spacing dialog of component 2 opens its element and ends with
    // the button given; component 3 alone has a font of its own text.
    const auto spacing = [](unsigned button) {
        return [button](QDialog& d) {
            auto& dialog = dynamic_cast<CTagComponent23Dlg&>(d);
            EXPECT_EQ(dialog.windowTitle().toStdString(), "Fraction spacing");
            EXPECT_EQ(dialog.CheckList()->count(), 5);
            EXPECT_TRUE(afx::GetDlgItem(&dialog, 6069)->isHidden()) << "no font of its own";
            dynamic_cast<QPushButton*>(afx::GetDlgItem(&dialog, 6068))->click();
            if (button == 1) dialog.accept();
            else dialog.reject();
            return dialog.result();
        };
    };
    // Cancelled in the spacing dialog: nothing changed, nothing asked.
    EXPECT_EQ(Run({EditComponent("section", 2, 1), spacing(2), element}), 3);
    std::int32_t colour = 0;
    EXPECT_EQ(tags->GetTagInt(section, property, colour), had);
    EXPECT_EQ(colour, had ? before : 0);

    answers_ = {1};
    EXPECT_EQ(Run({EditComponent("section", 2, 1), spacing(1), element}), 3);
    EXPECT_TRUE(tags->GetTagInt(section, property, colour));
    EXPECT_EQ(colour, 0x00FF00);

    const auto script = [](QDialog& d) {
        auto& dialog = dynamic_cast<CTagComponent23Dlg&>(d);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Script spacing");
        EXPECT_FALSE(afx::GetDlgItem(&dialog, 6069)->isHidden()) << "the script spacing's own text has a font";
        dialog.reject();
        return dialog.result();
    };
    EXPECT_EQ(Run({EditComponent("section", 3, 2), script}), 2);
}

// The caption that a template makes: the first piece the format, the marks
// of the others standing for the component's name and for the tag named
// with its kind; a kind without a name (lists' contexts) or not in the
// table (the defaults) names no tag, component 0 names no component.
TEST_F(TagValueDialogs, ACaptionIsMadeFromItsTemplate)
{
    ASSERT_NE(Open(), nullptr);
    const auto entry = [](int kind, const char* name) {
        TagIdentity identity;
        identity.name = name;
        identity.kind = kind;
        return TagAppearanceEntry(1, identity);
    };
    struct Case {
        const char* format;
        int kind;
        int component;
        const char* caption;
    } cases[] = {
        {"%s of %s|<component>|<tag>", 4, 4, "Table spacing of the heading section"},
        {"%s of %s| <component> | <tag> ", 1, 13, "Fraction element of the text tag bf"},
        {"%s: %s|<tag>|<component>, <component>", 9, 1, "the list itemize: List labels, List labels"},
        {"Font of <tag> and <component> 100%%", 4, 2, "Font of <tag> and <component> 100%"},
        {"[%s][%s]|<tag>|<component>", 10, 0, "[][]"},
        {"[%s][%s]|<tag>|<component>", 11, 2, "[][Fraction spacing]"},
        {"[%s]|<tag>", kDefaultsKind, 0, "[]"},
        {"%s %s %s|a", 3, 0, "a  "},
        {"%d %x|<tag>", 3, 0, "%d %x"},
    };
    for (const Case& c : cases) {
        const TagAppearanceEntry made = entry(c.kind, c.kind == 1 ? "bf" : c.kind == 9 ? "itemize" : "section");
        EXPECT_EQ(std::string(BuildCaption(c.format, made, c.component).c_str()), c.caption) << c.format << " " << c.kind;
    }
}

// Each dialog opened from the tag appearance dialog names what it edits:
// the caption its template gives for a tag or for the document defaults.
TEST_F(TagValueDialogs, EachDialogsCaptionNamesTheTagAndTheComponent)
{
    ASSERT_NE(Open(), nullptr);
    // What the caption templates, laid at the top of the dialog, show.
    const auto shown = [](QDialog& dialog) {
        std::vector<std::string> texts;
        const QLabel* first = qobject_cast<QLabel*>(afx::GetDlgItem(&dialog, 6011));
        if (!first) return texts;
        for (unsigned id = 6011; id <= 6020; ++id)
            if (auto* label = qobject_cast<QLabel*>(afx::GetDlgItem(&dialog, id));
                label && label->geometry() == first->geometry() && !label->isHidden())
                texts.push_back(label->text().toStdString());
        return texts;
    };
    struct Case {
        const char* entry;
        int property, component;
        std::vector<std::string> captions;
    } cases[] = {
        {"section", kPropertyParagraph, 0, {"Paragraph of the heading section"}},
        {"Document defaults", kPropertyParagraph, 0, {"Paragraph of the document defaults"}},
        {"section", kPropertyMath, 0, {"Mathematics of the heading section"}},
        {"section", kPropertyFont, 0, {"Font of the heading section"}},
        {"Document defaults", kPropertyFont, 0, {"Font of the document defaults"}},
        {"section", kPropertyComponents, 4, {"Table spacing of the heading section"}},
        {"Document defaults", kPropertyComponents, 6, {"Display spacing of the document defaults"}},
        {"section", kPropertyComponents, 2, {"Fraction spacing of the heading section"}},
        {"itemize", kPropertyComponents, 1, {"List labels of the list itemize"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> captions;
        const auto edit = [&c](QDialog& d) {
            auto& dialog = dynamic_cast<CTagAppearanceDlg&>(d);
            EXPECT_TRUE(dialog.SelectEntry(c.entry));
            EXPECT_TRUE(dialog.ChooseProperty(c.property, c.component));
            dialog.Button(6071)->click();
            dialog.Button(2)->click();
            return dialog.result();
        };
        // Each label's letter (Alt and it) still reaches its field where a
        // spin box or a colour list took the template's place.
        std::vector<std::string> astray;
        const auto look = [&](QDialog& d) {
            captions = shown(d);
            for (const QLabel* label : d.findChildren<QLabel*>())
                if (label->text().contains('&') && !label->buddy()) astray.push_back(label->text().toStdString());
            return 0;
        };
        EXPECT_EQ(Run({edit, look}), 2) << c.entry << " " << c.property;
        EXPECT_EQ(captions, c.captions) << c.entry << " " << c.property << " " << c.component;
        EXPECT_EQ(astray, std::vector<std::string>()) << c.entry << " " << c.property << " " << c.component;
    }
}

}  // namespace
}  // namespace tag_value_dialogs_test
