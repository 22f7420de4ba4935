// The list, bibliography, division, environment and exceptional-page
// views, driven through the main window: every control changed, reverted,
// applied and saved (the saved style differs from the opened one by exactly
// that change), what the controls do to each other, items of another kind,
// and the samples their previews typeset.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QListWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

#include "ItemChooser.h"
#include "ItemKindViews.h"
#include "ItemNameDialogs.h"
#include "PreviewRunner.h"
#include "PropertySheet.h"
#include "SectionViews.h"
#include "StyleDocument.h"
#include "StyleItems.h"
#include "StyleSettings.h"
#include "StylesmithFrame.h"
#include "platform/registry/Registry.h"
#include "StyleViewsFixture.h"
#include "UiTestSupport.h"

namespace {

namespace fs = std::filesystem;
using stylesmith_ui_test::App;
using stylesmith_ui_test::Contents;

// Adds nothing to the shared fixture but a suite name of its own. The tests below take their style
// file (path), its opening text (original), the collected warnings and Choose from the base, and
// the parameterised and preview classes derive from this one.
class SectionViewsTest : public stylesmith_ui_test::StyleViewsFixture {};
using stylesmith_ui_test::Replaced;

// One row of the control table: which view to open, how to edit it and what the saved style must
// look like afterwards. TEST_P below runs the same revert, apply and save sequence on each row, so
// a new control needs a row here and no new test body.
struct ViewCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    unsigned command;
    // The name picked in the chooser. An empty string skips the choice, which is how the
    // bibliography rows work, since that view has one item and no list to choose from.
    const char* item;
    // Runs twice in each test, once before the revert and once before the apply. It therefore has
    // to give the same edit each time when started from the loaded state.
    std::function<void(CWYRFormView&)> change;
    // Reads the edited control back as text. The result must differ from the loaded one after the
    // change, so a row touching several controls joins their values, as in "on" + "on" + "i, ii,
    // iii".
    std::function<std::string(CWYRFormView&)> shown;
    // Has to occur in the opened style even when nothing is to change, because the test looks it
    // up in either case. Neighbouring lines such as \Name{stepsA} are included where the edited
    // line alone would not say which item it belongs to.
    const char* from;  // the item's lines in the opened style
    const char* to;  // and in the saved one; none: the style is unchanged
    // The one warning that applying must give, or null when it must be silent. A null here
    // together with a null "to" means the value is dropped without a word, as for the glue "wide"
    // or the level 200000.
    const char* warning;
};

// GoogleTest finds this overload by argument type and uses it to print the parameter; without it a
// failure would show the struct as raw bytes.
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

std::string Text(const QLineEdit& edit) { return edit.text().toStdString(); }
std::string Text(const QPlainTextEdit& edit) { return edit.toPlainText().toStdString(); }
std::string On(const QAbstractButton& box) { return box.isChecked() ? "on" : "off"; }
// Gives the id of the chosen button, or "-1" when none is chosen. The ids are the same numbers
// that the rows pass to button().
std::string Checked(const QButtonGroup& group) { return std::to_string(group.checkedId()); }
std::string Combo(const QComboBox& combo) { return combo.currentText().toStdString(); }
std::string Colour(const CColorControl& c) { return CColorControl::ColourText(c.Colour()); }
// Chooses by the text the user sees, not by the stored word: "I, II, III" is saved as Roman. A
// text the combo lacks gives index -1, which clears the selection. Setting the index this way does
// not emit activated().
void Pick(QComboBox& combo, const char* shown) { combo.setCurrentIndex(combo.findText(shown)); }

// These accessors cast by reference, so a command that opens a view of another kind throws
// std::bad_cast and fails the test instead of reading the wrong object.
CVCusList& List(CWYRFormView& v) { return dynamic_cast<CVCusList&>(v); }
FVBibliog& Bib(CWYRFormView& v) { return dynamic_cast<FVBibliog&>(v); }
// The three division pages belong to one CVDivision. Edits go to a page, while the load, apply,
// revert and save messages go to the division view that owns it.
VDivGenPg& Gen(CWYRFormView& v) { return *dynamic_cast<CVDivision&>(v).general; }
VDivCntPg& Cnt(CWYRFormView& v) { return *dynamic_cast<CVDivision&>(v).counters; }
VDivEffPg& Eff(CWYRFormView& v) { return *dynamic_cast<CVDivision&>(v).effects; }
CVenvirnment& Env(CWYRFormView& v) { return dynamic_cast<CVenvirnment&>(v); }
CVEXPage& Page(CWYRFormView& v) { return dynamic_cast<CVEXPage&>(v); }

// The frame commands that open each view. They are named because the loop over all kinds has to
// tell kBib, which has no item list, from the others.
constexpr unsigned kList = 32778, kBib = 32784, kDivision = 32777, kEnvironment = 32783, kPage = 32780;

// Rows come in three forms: a change that is stored ("to" given), a value refused with a warning,
// and a value dropped silently ("to" and "warning" both null). Typed text is often normalised when
// stored: "6pt plus 2pt" is saved as "6 pt plus 2 pt", CurrentHeading as \CurrentHeading followed
// by a space, and a new line in a component list as \LineBreak.
const ViewCase kCases[] = {
    // Lists, one level at a time: the steps list shows its first level.
    {"ListSpaceAbove", kList, "steps", [](CWYRFormView& v) { List(v).spaceAbove.setText("8 pt"); },
     [](CWYRFormView& v) { return Text(List(v).spaceAbove); },
     "\\Name{stepsA}\n   \\Mode{0}\n   \\Level{1}\n   \\ItemSep{5 pt}\n   \\ItemFont{BodyTextFont}\n   \\ItemPar{BodyText}\n   \\TopSep{5 pt}",
     "\\Name{stepsA}\n   \\Mode{0}\n   \\Level{1}\n   \\ItemSep{5 pt}\n   \\ItemFont{BodyTextFont}\n   \\ItemPar{BodyText}\n   \\TopSep{8 pt}",
     nullptr},
    {"ListSpaceBelow", kList, "steps", [](CWYRFormView& v) { List(v).spaceBelow.setText("3 pt plus 1 pt"); },
     [](CWYRFormView& v) { return Text(List(v).spaceBelow); }, "\\TopSep{5 pt}\n   \\BotSep{5 pt}\n   \\LabelScheme{custom}",
     "\\TopSep{5 pt}\n   \\BotSep{3 pt plus 1 pt}\n   \\LabelScheme{custom}", nullptr},
    {"ListSpaceBetween", kList, "steps", [](CWYRFormView& v) { List(v).spaceBetween.setText("1 pt"); },
     [](CWYRFormView& v) { return Text(List(v).spaceBetween); }, "\\Name{stepsA}\n   \\Mode{0}\n   \\Level{1}\n   \\ItemSep{5 pt}",
     "\\Name{stepsA}\n   \\Mode{0}\n   \\Level{1}\n   \\ItemSep{1 pt}", nullptr},
    {"ListSpaceNotGlue", kList, "steps", [](CWYRFormView& v) { List(v).spaceBetween.setText("wide"); },
     [](CWYRFormView& v) { return Text(List(v).spaceBetween); }, "\\Name{stepsA}", nullptr, nullptr},
    {"ListSchemeBulleted", kList, "steps", [](CWYRFormView& v) { List(v).schemes.button(1)->click(); },
     [](CWYRFormView& v) { return Checked(List(v).schemes); }, "\\LabelScheme{custom}", "\\LabelScheme{bulleted}", nullptr},
    {"ListBullet", kList, "steps", [](CWYRFormView& v) { List(v).bullets.Select(3, false); },
     [](CWYRFormView& v) { return std::to_string(List(v).bullets.GetSelection()); }, "\\LabelScheme{custom}\n   \\BulletType{BulletA}",
     "\\LabelScheme{custom}\n   \\BulletType{BulletD}", nullptr},
    // The bibliography.
    {"BibliographyItemSep", kBib, "", [](CWYRFormView& v) { Bib(v).itemSep.setText("6pt plus 2pt"); },
     [](CWYRFormView& v) { return Text(Bib(v).itemSep); }, "\\ItemSep{2 pt plus 1 pt}", "\\ItemSep{6 pt plus 2 pt}", nullptr},
    {"BibliographySuperscript", kBib, "", [](CWYRFormView& v) { Bib(v).superscript->click(); },
     [](CWYRFormView& v) { return On(*Bib(v).superscript); }, "\\Superscript{false}", "\\Superscript{true}", nullptr},
    {"BibliographyRanges", kBib, "", [](CWYRFormView& v) { Bib(v).ranges->click(); }, [](CWYRFormView& v) { return On(*Bib(v).ranges); },
     "\\Ranges{true}", "\\Ranges{false}", nullptr},
    {"BibliographyComponents", kBib, "", [](CWYRFormView& v) { Bib(v).components.setText("\"(\" CiteText \")\""); },
     [](CWYRFormView& v) { return Text(Bib(v).components); }, "\\CiteComponents{[\\CiteText ]}", "\\CiteComponents{(\\CiteText )}",
     nullptr},
    {"BibliographyComponentsNotAllowed", kBib, "", [](CWYRFormView& v) { Bib(v).components.setText("CiteText }"); },
     [](CWYRFormView& v) { return Text(Bib(v).components); }, "\\CiteComponents{", nullptr, "'}' is not allowed in this context"},
    // A division's general page.
    {"DivisionHeadRunIn", kDivision, "chapter", [](CWYRFormView& v) { Gen(v).headType.button(0)->click(); },
     [](CWYRFormView& v) { return Checked(Gen(v).headType); }, "\\HeadType{Display}", "\\HeadType{Inline}", nullptr},
    {"DivisionSpaceAbove", kDivision, "chapter", [](CWYRFormView& v) { Gen(v).spaceAbove.setText("24 pt"); },
     [](CWYRFormView& v) { return Text(Gen(v).spaceAbove); }, "\\SkipBefore{20 pt}", "\\SkipBefore{24 pt}", nullptr},
    {"DivisionSpaceBelow", kDivision, "chapter", [](CWYRFormView& v) { Gen(v).spaceBelow.setText("12 pt minus 2 pt"); },
     [](CWYRFormView& v) { return Text(Gen(v).spaceBelow); }, "\\SkipAfter{10 pt}", "\\SkipAfter{12 pt minus 2 pt}", nullptr},
    {"DivisionIndent", kDivision, "chapter", [](CWYRFormView& v) { Gen(v).indent->click(); },
     [](CWYRFormView& v) { return On(*Gen(v).indent); }, "\\IndentFirstPar{false}\n   \\Position{NextOddPage}",
     "\\IndentFirstPar{true}\n   \\Position{NextOddPage}", nullptr},
    {"DivisionHeadComponents", kDivision, "chapter", [](CWYRFormView& v) { Gen(v).components.setText("CurrentHeading"); },
     [](CWYRFormView& v) { return Text(Gen(v).components); }, "\\HeadComponents{Chapter \\chapterCount \\LineBreak \\CurrentHeading }",
     "\\HeadComponents{\\CurrentHeading }", nullptr},
    {"DivisionHeadComponentsNotAllowed", kDivision, "chapter", [](CWYRFormView& v) { Gen(v).components.setText("}"); },
     [](CWYRFormView& v) { return Text(Gen(v).components); }, "\\HeadComponents{", nullptr, "'}' is not allowed in this context"},
    {"DivisionHeadColour", kDivision, "chapter", [](CWYRFormView& v) { Gen(v).color.click(); },
     [](CWYRFormView& v) { return Colour(Gen(v).color); }, "\\HeadColor{R:0 G:0 B:0}", "\\HeadColor{R:128 G:255 B:0}", nullptr},
    // Its counters page: the division's level and flags, and its counter.
    {"DivisionLevel", kDivision, "chapter", [](CWYRFormView& v) { Cnt(v).level.setText("2"); },
     [](CWYRFormView& v) { return Text(Cnt(v).level); }, "\\Level{0}\n   \\SetRightMark", "\\Level{2}\n   \\SetRightMark", nullptr},
    {"DivisionLevelOutOfRange", kDivision, "chapter", [](CWYRFormView& v) { Cnt(v).level.setText("200000"); },
     [](CWYRFormView& v) { return Text(Cnt(v).level); }, "\\Level{0}", nullptr, nullptr},
    {"DivisionOverrideFigure", kDivision, "chapter", [](CWYRFormView& v) { Cnt(v).overrides[1]->click(); },
     [](CWYRFormView& v) { return On(*Cnt(v).overrides[1]); }, "\\OverrideFigLabel{false}", "\\OverrideFigLabel{true}", nullptr},
    {"DivisionCounterAppearance", kDivision, "chapter", [](CWYRFormView& v) { Pick(Cnt(v).appearance, "I, II, III"); },
     [](CWYRFormView& v) { return Combo(Cnt(v).appearance); },
     "\\Name{chapterCount}\n   \\Mode{0}\n   \\ResetOn{Document}\n   \\Appearance{arabic}",
     "\\Name{chapterCount}\n   \\Mode{0}\n   \\ResetOn{Document}\n   \\Appearance{Roman}", nullptr},
    {"DivisionStartAtZero", kDivision, "chapter", [](CWYRFormView& v) { Cnt(v).startAtZero->click(); },
     [](CWYRFormView& v) { return On(*Cnt(v).startAtZero); },
     "\\RefFont{BodyTextFont}\n   \\InitialValue{0}\n}\n\\Counter{\n   \\Name{enumerateAcount}",
     "\\RefFont{BodyTextFont}\n   \\InitialValue{-1}\n}\n\\Counter{\n   \\Name{enumerateAcount}", nullptr},
    // A level-2 division reset by the level above.
    {"DivisionResetByHigherLevel", kDivision, "subsection", [](CWYRFormView& v) { Cnt(v).resetHigher->click(); },
     [](CWYRFormView& v) { return On(*Cnt(v).resetHigher); }, "\\Name{subsectionCount}\n   \\Mode{0}\n   \\ResetOn{sectionCount}",
     "\\Name{subsectionCount}\n   \\Mode{0}\n   \\ResetOn{Document}", nullptr},
    // Its page-effects page.
    {"DivisionPosition", kDivision, "chapter", [](CWYRFormView& v) { Eff(v).position.button(0)->click(); },
     [](CWYRFormView& v) { return Checked(Eff(v).position); }, "\\Position{NextOddPage}", "\\Position{CurrentPage}", nullptr},
    {"DivisionRestOfPageBlank", kDivision, "chapter", [](CWYRFormView& v) { Eff(v).textAfterHead.button(1)->click(); },
     [](CWYRFormView& v) { return Checked(Eff(v).textAfterHead); }, "\\Position{NextOddPage}\n   \\TextAfterHead{true}",
     "\\Position{NextOddPage}\n   \\TextAfterHead{false}", nullptr},
    {"DivisionRevertTitle", kDivision, "chapter", [](CWYRFormView& v) { Eff(v).revertTitle->click(); },
     [](CWYRFormView& v) { return On(*Eff(v).revertTitle) + On(*Eff(v).overrideTitle); },
     "\\OverrideTitle{true}\n   \\SETitlePage{ChapterPage}\n   \\RevertTitle{false}",
     "\\OverrideTitle{false}\n   \\SETitlePage{ChapterPage}\n   \\RevertTitle{true}", nullptr},
    {"DivisionOverrideRest", kDivision, "chapter", [](CWYRFormView& v) { Eff(v).overrideRest->click(); },
     [](CWYRFormView& v) { return On(*Eff(v).overrideRest); },
     "\\OverrideRest{false}\n   \\RestPages{DefaultPageSetup}\n   \\RevertRest{false}\n   \\TOCLabelComponents{}\n   \\IndentFirstPar{false}\n   \\Position{NextOddPage}",
     "\\OverrideRest{true}\n   \\RestPages{DefaultPageSetup}\n   \\RevertRest{false}\n   \\TOCLabelComponents{}\n   \\IndentFirstPar{false}\n   \\Position{NextOddPage}",
     nullptr},
    {"DivisionPageNumbering", kDivision, "chapter",
     [](CWYRFormView& v) {
         // The override comes first because the page number controls are disabled until it is on,
         // and click() on a disabled button does nothing. The other way round, \PageNoReset would
         // stay false.
         Eff(v).overrideNumbering->click();
         Eff(v).resetPageNumber->click();
         Pick(Eff(v).numbering, "i, ii, iii");
     },
     [](CWYRFormView& v) { return On(*Eff(v).overrideNumbering) + On(*Eff(v).resetPageNumber) + Combo(Eff(v).numbering); },
     "\\OverridePageNo{false}\n   \\PageNoApp{arabic}\n   \\PageNoReset{false}\n   \\GenLeftMark{false}\n   \\GenRightMark{false}\n   \\Mark{\\CurrentShortHeading }\n}\n\\Division{\n   \\Name{section}",
     "\\OverridePageNo{true}\n   \\PageNoApp{roman}\n   \\PageNoReset{true}\n   \\GenLeftMark{false}\n   \\GenRightMark{false}\n   \\Mark{\\CurrentShortHeading }\n}\n\\Division{\n   \\Name{section}",
     nullptr},
    {"DivisionLeftMark", kDivision, "chapter",
     [](CWYRFormView& v) {
         // Turning a mark on is what enables the mark text, so the steps follow the order a user
         // would have to take. The next row leaves both marks off and still expects its bad mark
         // text to be refused: the text is checked whether or not a mark is in use.
         Eff(v).leftMark->click();
         Eff(v).mark.setText("CurrentHeading");
     },
     [](CWYRFormView& v) { return On(*Eff(v).leftMark) + Text(Eff(v).mark); },
     "\\GenLeftMark{false}\n   \\GenRightMark{false}\n   \\Mark{\\CurrentShortHeading }\n}\n\\Division{\n   \\Name{section}",
     "\\GenLeftMark{true}\n   \\GenRightMark{false}\n   \\Mark{\\CurrentHeading }\n}\n\\Division{\n   \\Name{section}", nullptr},
    {"DivisionMarkNotAllowed", kDivision, "chapter", [](CWYRFormView& v) { Eff(v).mark.setText("}"); },
     [](CWYRFormView& v) { return Text(Eff(v).mark); }, "\\Mark{", nullptr, "'}' is not allowed in this context"},
    // Paragraph environments.
    {"EnvironmentVertical", kEnvironment, "dedication", [](CWYRFormView& v) { Env(v).prefix->setPlainText("thinrule"); },
     [](CWYRFormView& v) { return Text(*Env(v).prefix); }, "\\Name{dedication}\n   \\Mode{0}\n   \\Prefix{}",
     "\\Name{dedication}\n   \\Mode{0}\n   \\Prefix{\\thinrule }", nullptr},
    {"EnvironmentRunIn", kEnvironment, "dedication", [](CWYRFormView& v) { Env(v).runIn->setText("\"For\""); },
     [](CWYRFormView& v) { return Text(*Env(v).runIn); }, "\\Prefix{}\n   \\RunIn{}", "\\Prefix{}\n   \\RunIn{For}", nullptr},
    {"EnvironmentRunOut", kEnvironment, "dedication", [](CWYRFormView& v) { Env(v).runOut->setText("\"End\""); },
     [](CWYRFormView& v) { return Text(*Env(v).runOut); }, "\\Suffix{}\n   \\RunOut{}\n   \\Frontmatter{true}",
     "\\Suffix{}\n   \\RunOut{End}\n   \\Frontmatter{true}", nullptr},
    {"EnvironmentTrailingVertical", kEnvironment, "dedication", [](CWYRFormView& v) { Env(v).suffix->setPlainText("thinrule\nthinrule"); },
     [](CWYRFormView& v) { return Text(*Env(v).suffix); },
     "\\ParagraphType{BodyText}\n   \\Suffix{}\n   \\RunOut{}\n   \\Frontmatter{true}",
     "\\ParagraphType{BodyText}\n   \\Suffix{\\thinrule \\LineBreak \\thinrule }\n   \\RunOut{}\n   \\Frontmatter{true}", nullptr},
    {"EnvironmentFrontMatter", kEnvironment, "dedication", [](CWYRFormView& v) { Env(v).frontMatter->click(); },
     [](CWYRFormView& v) { return On(*Env(v).frontMatter); }, "\\Frontmatter{true}\n   \\Leadin{Dedication}",
     "\\Frontmatter{false}\n   \\Leadin{Dedication}", nullptr},
    {"EnvironmentTagLabel", kEnvironment, "dedication", [](CWYRFormView& v) { Env(v).tagLabel->setText("Devotion"); },
     [](CWYRFormView& v) { return Text(*Env(v).tagLabel); }, "\\Leadin{Dedication}", "\\Leadin{Devotion}", nullptr},
    {"EnvironmentRunInNotAllowed", kEnvironment, "dedication", [](CWYRFormView& v) { Env(v).runIn->setText("}"); },
     [](CWYRFormView& v) { return Text(*Env(v).runIn); }, "\\RunIn{}", nullptr, "'}' is not allowed in this context"},
    // Exceptional pages.
    {"PageStart", kPage, "TitlePage", [](CWYRFormView& v) { Page(v).start.button(1)->click(); },
     [](CWYRFormView& v) { return Checked(Page(v).start); }, "\\AllowText{false}\n   \\Start{NextPage}",
     "\\AllowText{false}\n   \\Start{NextOddPage}", nullptr},
    {"PageMoreMaterial", kPage, "TitlePage", [](CWYRFormView& v) { Page(v).finish.button(0)->click(); },
     [](CWYRFormView& v) { return Checked(Page(v).finish); }, "\\AllowText{false}\n   \\Start{NextPage}",
     "\\AllowText{true}\n   \\Start{NextPage}", nullptr},
    {"PageNumbering", kPage, "TitlePage",
     [](CWYRFormView& v) {
         // The numbering combo is open only while this box is checked. The two edits end up on two
         // lines of the page, \OverridePgNum{true} and \NumberType{roman}.
         Page(v).changeNumbering->click();
         Pick(Page(v).numbering, "i, ii, iii");
     },
     [](CWYRFormView& v) { return On(*Page(v).changeNumbering) + Combo(Page(v).numbering); },
     "\\OverridePgNum{false}\n   \\NumberType{arabic}\n}\n\\Exception{\n   \\Name{colophon}",
     "\\OverridePgNum{true}\n   \\NumberType{roman}\n}\n\\Exception{\n   \\Name{colophon}", nullptr},
    {"PageTagName", kPage, "TitlePage", [](CWYRFormView& v) { Page(v).tagName->setText("Title"); },
     [](CWYRFormView& v) { return Text(*Page(v).tagName); }, "\\Leadin{Title page}", "\\Leadin{Title}", nullptr},
    {"PageFrontMatter", kPage, "TitlePage", [](CWYRFormView& v) { Page(v).frontMatter->click(); },
     [](CWYRFormView& v) { return On(*Page(v).frontMatter); }, "\\Frontmatter{true}\n   \\Leadin{Title page}",
     "\\Frontmatter{false}\n   \\Leadin{Title page}", nullptr},
    {"PageMaterial", kPage, "TitlePage", [](CWYRFormView& v) { Page(v).material.setPlainText("title\nmaketitle"); },
     [](CWYRFormView& v) { return Text(Page(v).material); }, "\\VerticalMaterial{\\title \\author }",
     "\\VerticalMaterial{\\title \\LineBreak \\maketitle }", nullptr},
    {"PageMaterialNotAllowed", kPage, "TitlePage", [](CWYRFormView& v) { Page(v).material.setPlainText("title }"); },
     [](CWYRFormView& v) { return Text(Page(v).material); }, "\\VerticalMaterial{", nullptr, "'}' is not allowed in this context"},
};

// Joins the fixture to the table's row type, so that GetParam() is available and each row gets a
// fixture set up afresh.
class SectionViewCases : public SectionViewsTest, public ::testing::WithParamInterface<ViewCase> {};

// Takes one row through the whole life of an edit: load, change, revert, change again, apply,
// revert, save. The first revert shows that an edit stays in the controls until it is applied; the
// second shows what applying really stored, because it reloads the view from the item; the saved
// file then shows that nothing else in the style moved.
TEST_P(SectionViewCases, RevertApplyAndSaveStoreExactlyTheChange)
{
    const ViewCase& c = GetParam();
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // Declared after the document it refers to, so it is destroyed first.
    CStylesmithFrame frame(doc, nullptr, nullptr);
    frame.show();
    ASSERT_TRUE(frame.OnCommand(c.command));
    if (*c.item) Choose(frame, c.item);
    // Fetched after the command and the choice, since the command decides which view the frame
    // shows.
    CWYRFormView* view = frame.ItemView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isEnabled());
    // The baseline for each comparison below. It is read from the control, so it is in the form
    // shown on screen and not in the form of the file.
    const std::string loaded = c.shown(*view);

    // Revert shows the stored value again; nothing is stored.
    c.change(*view);
    // Guards the next check: if the change had no effect on the control, the revert would appear
    // to work without doing anything.
    EXPECT_NE(c.shown(*view), loaded);
    view->SendMessage(WM_ITEM_REVERT, 0, 0);
    EXPECT_EQ(c.shown(*view), loaded);
    EXPECT_FALSE(doc.IsModified());
    // The streamed message is evaluated only when the check fails, which is when the list has a
    // first element, so front() is not called on an empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    // Apply stores the change and the view stays.
    c.change(*view);
    // Leaves just the warnings that applying gives, so that the count of one below is exact.
    warnings.clear();
    view->SendMessage(WM_ITEM_APPLY, 0, 0);
    // The document must become modified when the row has a "to" and must stay unmodified when the
    // value is refused or dropped.
    EXPECT_EQ(doc.IsModified(), c.to != nullptr);
    if (c.warning) {
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], c.warning);
        // The bad text is still in the control, so saving the view fails too and answers 0. A view
        // that has nothing against being left answers 1, as the tests further down check.
        EXPECT_EQ(view->SendMessage(WM_ITEM_SAVE, 0, 0), 0);
    } else {
        EXPECT_TRUE(warnings.empty()) << warnings.front();
    }
    // After an apply this reload shows the new value if it was stored and the old one if it was
    // not. For refused text it also puts the loaded value back in the control, so the save command
    // below does not meet the bad text again.
    view->SendMessage(WM_ITEM_REVERT, 0, 0);
    // Compares two yes/no answers: the shown value has moved away from the loaded one exactly when
    // the row expects a stored change.
    EXPECT_EQ(c.shown(*view) != loaded, c.to != nullptr);

    ASSERT_TRUE(frame.OnCommand(kCommandSave));
    // With no "to" the file has to come out as it was opened, which also covers the refused and
    // the dropped values.
    const std::string expected = c.to ? Replaced(original, c.from, c.to) : original;
    // Catches a row whose context no longer matches the sample style. For rows without a "to" this
    // is the one place where "from" is used.
    EXPECT_NE(original.find(c.from), std::string::npos);
    EXPECT_SAME_TEXT(Contents(path), expected);
}

// The last argument names each instance after its row, giving names such as
// Views/SectionViewCases.RevertApplyAndSaveStoreExactlyTheChange/ListBullet, so a single control
// can be run by filter.
INSTANTIATE_TEST_SUITE_P(Views, SectionViewCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

// Every item of these kinds shown, applied and saved without a change: the
// file is byte-identical (line breaks in component lists, a counter reset by
// a named counter, unknown keywords kept).
TEST_F(SectionViewsTest, ShowingAndApplyingEveryItemUnchangedKeepsTheFile)
{
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CStylesmithFrame frame(doc, nullptr, nullptr);
    frame.show();
    for (unsigned command : {kList, kBib, kDivision, kEnvironment, kPage}) {
        ASSERT_TRUE(frame.OnCommand(command));
        QListWidget* list = frame.Chooser()->List();
        // The bibliography is shown by the command itself, so it gets one pass whatever the
        // chooser's list holds; the other kinds get one pass for each row.
        const int count = command == kBib ? 1 : list->count();
        for (int i = 0; i < count; ++i) {
            if (command != kBib) list->setCurrentRow(i);
            // Applying writes all the view's controls back to the item. Any value that the view
            // cannot show and read back unchanged would mark the document modified here, and the
            // message below names the command and the row.
            frame.ItemView()->SendMessage(WM_ITEM_APPLY, 0, 0);
            EXPECT_FALSE(doc.IsModified()) << command << " " << i;
        }
    }
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    // The modified flag alone would not reveal a difference in how the style is written out, so
    // the file is saved and compared as well.
    ASSERT_TRUE(frame.OnCommand(kCommandSave));
    EXPECT_SAME_TEXT(Contents(path), original);
}

TEST_F(SectionViewsTest, AListShowsOneLevelAndItsSchemesControls)
{
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CStylesmithFrame frame(doc, nullptr, nullptr);
    frame.show();
    ASSERT_TRUE(frame.OnCommand(kList));
    Choose(frame, "enumerate");
    CVCusList& view = List(*frame.ItemView());
    // Held next to the view so that the test can compare what is stored with what is shown, and
    // can later change the item without going through the controls.
    auto* list = dynamic_cast<CListEnv*>(doc.Style()->FindItem("enumerate"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(view.Level(), nullptr);
    EXPECT_EQ(view.Level()->Name(), "enumerateA");

    // The third level: the level number is stored, the level and its
    // counter shown.
    view.levels->setCurrentRow(2);
    // Rows count from 0 and stored levels from 1, so row 2 gives level 3. This is written when the
    // row is selected, without an apply.
    EXPECT_EQ(list->LevelUp.Value(), 3);
    ASSERT_NE(view.Level(), nullptr);
    EXPECT_EQ(view.Level()->Name(), "enumerateC");
    ASSERT_NE(view.Counter(), nullptr);
    EXPECT_EQ(view.Counter()->Name(), "enumerateCcount");

    // Each scheme shows its own controls.
    struct Shown {
        // The id of the scheme's button: 0 is numbered and has the counter combo, 1 is bulleted
        // and has the bullet picker, and 2 has neither.
        int scheme;
        // An empty caption stands for a hidden one, so the text and the visibility are both
        // checked from this field.
        const char* caption;
        bool combo, bullets;
    };
    // The numbered scheme comes last on purpose: the step after the loop works on the counter
    // appearance, which is on show for that scheme alone.
    for (const Shown& s :
         {Shown{1, "Bullet Appearance:", false, true}, Shown{2, "", false, false}, Shown{0, "Counter Appearance:", true, false}}) {
        view.schemes.button(s.scheme)->click();
        EXPECT_EQ(view.appearanceCaption->text().toStdString(), s.caption) << s.scheme;
        // isVisibleTo() asks whether the control would be seen if the view were shown, so the
        // result rests on what the scheme hid and not on the state of the window around it.
        EXPECT_EQ(view.appearanceCaption->isVisibleTo(&view), *s.caption != 0) << s.scheme;
        EXPECT_EQ(view.appearance.isVisibleTo(&view), s.combo) << s.scheme;
        EXPECT_EQ(view.crossReferences->isVisibleTo(&view), s.combo) << s.scheme;
        EXPECT_EQ(view.bullets.isVisibleTo(&view), s.bullets) << s.scheme;
    }

    // The appearance goes to the counter at once, before any save.
    const int roman = view.appearance.findText("I, II, III");
    // Changing the index from code does not emit activated(), which a combo box sends for a choice
    // made by the user. The next line emits it by hand so that the view reacts as it would to a
    // real choice.
    view.appearance.setCurrentIndex(roman);
    Q_EMIT view.appearance.activated(roman);
    // No apply has been sent, so the value can only have reached the counter through the signal:
    // "I, II, III" on screen, Roman in the item.
    EXPECT_EQ(view.Counter()->Appearance.Value(), "Roman");

    // A level number out of range shows the first level after a warning; a
    // scheme of an unknown word shows and stores "enumerated".
    list->LevelUp.SetInt(5);
    // Both values are set on the item directly and the view does not know of them, which is why a
    // load message is sent below.
    list->levels[0]->LabelScheme.SetValue("fancy");
    warnings.clear();
    view.SendMessage(WM_ITEM_LOAD, 0, ItemParam(list));
    // The whole list is compared, so the level is the one thing warned about; the unknown scheme
    // word is replaced silently.
    EXPECT_EQ(warnings, std::vector<std::string>{"Error in list level. Assuming level 1."});
    EXPECT_EQ(view.levels->currentRow(), 0);
    EXPECT_EQ(view.Level(), list->levels[0]);
    EXPECT_EQ(view.schemes.checkedId(), 0);
    view.SendMessage(WM_ITEM_APPLY, 0, 0);
    // What the view showed in place of "fancy" is what it writes back, so applying replaces a word
    // it does not know.
    EXPECT_EQ(list->levels[0]->LabelScheme.Value(), "enumerated");
}

TEST_F(SectionViewsTest, TheDivisionPagesFollowTheirControls)
{
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CStylesmithFrame frame(doc, nullptr, nullptr);
    frame.show();
    ASSERT_TRUE(frame.OnCommand(kDivision));
    Choose(frame, "chapter");
    // The frame keeps this same view while divisions are switched, so the references to it and to
    // its pages stay good after "section" is chosen further down.
    auto& view = dynamic_cast<CVDivision&>(*frame.ItemView());
    VDivGenPg& general = *view.general;
    VDivCntPg& counters = *view.counters;
    VDivEffPg& effects = *view.effects;

    // A run-in head has no space below and no paragraph of its own.
    general.headType.button(0)->click();
    EXPECT_FALSE(general.spaceBelow.isEnabled());
    EXPECT_FALSE(general.paragraph.isEnabled());
    // One check box serves both head types and its caption tells which paragraph it is about. The
    // "&" is part of text(), as it marks the shortcut letter.
    EXPECT_EQ(general.indent->text().toStdString(), "&Indent paragraph containing head");
    general.headType.button(2)->click();
    EXPECT_TRUE(general.spaceBelow.isEnabled());
    EXPECT_TRUE(general.paragraph.isEnabled());
    EXPECT_EQ(general.indent->text().toStdString(), "&Indent first paragraph after head");

    // Overriding a page layout and reverting it to the base exclude each
    // other; the layout button follows the override.
    ASSERT_TRUE(effects.overrideTitle->isChecked());
    EXPECT_TRUE(effects.titlePage.isEnabled());
    // The chapter opens with its title page override on, so this click has to turn the override
    // off by itself and, with it, the layout button.
    effects.revertTitle->click();
    EXPECT_FALSE(effects.overrideTitle->isChecked());
    EXPECT_FALSE(effects.titlePage.isEnabled());
    effects.overrideTitle->click();
    EXPECT_FALSE(effects.revertTitle->isChecked());
    EXPECT_TRUE(effects.titlePage.isEnabled());
    effects.overrideRest->click();
    // The same rule from the other side: the override has just been switched on by the line above,
    // and choosing to revert must take it back.
    effects.revertRest->click();
    EXPECT_FALSE(effects.overrideRest->isChecked());
    EXPECT_FALSE(effects.restPages.isEnabled());
    // One mark at a time; the mark text is open while there is one.
    EXPECT_FALSE(effects.mark.isEnabled());
    effects.rightMark->click();
    // The second click both sets the left mark and clears the right one, so there is still one
    // mark and the text stays open.
    effects.leftMark->click();
    EXPECT_FALSE(effects.rightMark->isChecked());
    EXPECT_TRUE(effects.mark.isEnabled());
    // The numbering controls follow their override.
    for (QWidget* w : {static_cast<QWidget*>(&effects.numbering), static_cast<QWidget*>(effects.numberingCaption),
                       static_cast<QWidget*>(effects.resetPageNumber)})
        EXPECT_FALSE(w->isEnabled());
    // The three controls were disabled up to here, which the loop above checks before the override
    // is clicked.
    effects.overrideNumbering->click();
    EXPECT_TRUE(effects.numbering.isEnabled());
    EXPECT_TRUE(effects.resetPageNumber->isEnabled());
    // An override button follows its check box at once.
    counters.overrides[2]->click();
    // A box and its button share an index, and the button is enabled exactly while its box is
    // checked, with no apply in between.
    EXPECT_TRUE(counters.overrideButtons[2]->isEnabled());
    counters.overrides[2]->click();
    EXPECT_FALSE(counters.overrideButtons[2]->isEnabled());

    // The counters tab has its own help; another division loads onto the
    // tab shown.
    view.tabs->setCurrentIndex(1);
    // The help id changes with the tab: 149 on the counters tab (index 1) and 2 on the page
    // effects tab (index 2), as checked below.
    EXPECT_EQ(view.m_nHelpId, 149);
    // The clicks above are edits to the chapter that were never applied. Reverting drops them
    // before another division is chosen.
    view.SendMessage(WM_ITEM_REVERT, 0, 0);
    Choose(frame, "section");
    EXPECT_EQ(view.tabs->currentIndex(), 1);
    // Shows that the pages were filled from the new division although the tab did not change.
    EXPECT_EQ(counters.counterName->text().toStdString(), "sectionCount");
    view.tabs->setCurrentIndex(2);
    EXPECT_EQ(view.m_nHelpId, 2);

    // A position of an unknown word shows the current page after a
    // warning; a division naming no counter loads without one and saves.
    CDivision* section = view.Division();
    // Set on the item behind the view's back; the revert below is what makes the view read it.
    section->Position.SetValue("Somewhere");
    section->UseCounter.SetValue("nosuchCount");
    warnings.clear();
    view.SendMessage(WM_ITEM_REVERT, 0, 0);
    // One warning for two bad values: the position is reported, the missing counter is not.
    EXPECT_EQ(warnings, std::vector<std::string>{"Bad Position.  Assuming Current Page."});
    EXPECT_EQ(effects.position.checkedId(), 0);
    // Without a counter there is nothing for the appearance to act on, so the combo is closed, and
    // the save after it must still succeed.
    EXPECT_FALSE(counters.appearance.isEnabled());
    EXPECT_EQ(view.SendMessage(WM_ITEM_SAVE, 0, 0), 1);
    // The fallback is stored and not just displayed: saving turns "Somewhere" into CurrentPage,
    // the word for button 0.
    EXPECT_EQ(section->Position.Value(), "CurrentPage");
}

TEST_F(SectionViewsTest, AnItemOfAnotherKindDisablesTheViewAndStoresNothing)
{
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // An item that surely exists in the sample style but is of none of the four kinds tried below.
    CStyleItem* wrong = doc.Style()->FindItem("ShellDescriptor");
    ASSERT_NE(wrong, nullptr);
    // These views stand alone, without a frame, so the test itself has to send what a frame would:
    // the initial update first, then the load.
    CVCusList list;
    CVDivision division;
    CVenvirnment environment;
    CVEXPage page;
    // The casts give the braced list one element type; four pointers to different classes would
    // not form a list to loop over.
    for (CWYRFormView* view : {static_cast<CWYRFormView*>(&list), static_cast<CWYRFormView*>(&division),
                               static_cast<CWYRFormView*>(&environment), static_cast<CWYRFormView*>(&page)}) {
        warnings.clear();
        view->OnInitialUpdate();
        view->SendMessage(WM_ITEM_LOAD, 0, ItemParam(wrong));
        EXPECT_FALSE(view->isEnabled());
        EXPECT_EQ(warnings, std::vector<std::string>{"Internal Style Editor Error."});
        // Saving answers 1 although nothing is stored: a disabled view has no objection to being
        // left, so it does not hold the user on an item it cannot show.
        EXPECT_EQ(view->SendMessage(WM_ITEM_SAVE, 0, 0), 1);
        // Nothing to preview: no sample, no TeX (which would say there is none).
        warnings.clear();
        view->SendMessage(WM_ITEM_PREVIEW, 0, 0);
        EXPECT_TRUE(warnings.empty());
    }
    // The bibliography view shows the style's bibliography whatever it is
    // handed.
    FVBibliog bibliography;
    bibliography.OnInitialUpdate();
    bibliography.SendMessage(WM_ITEM_LOAD, 0, ItemParam(wrong));
    EXPECT_TRUE(bibliography.isEnabled());
    // The file has "2 pt plus 1 pt"; the control shows the same glue without the blanks before the
    // units.
    EXPECT_EQ(bibliography.itemSep.text().toStdString(), "2pt plus 1pt");
    EXPECT_EQ(bibliography.SendMessage(WM_ITEM_SAVE, 0, 0), 1);
    // Covers the saves of all five views: the four disabled ones store nothing, and the
    // bibliography writes back equal values.
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(SectionViewsTest, AQuickElementIsANewLastLineOfThePagesMaterial)
{
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CStylesmithFrame frame(doc, nullptr, nullptr);
    frame.show();
    ASSERT_TRUE(frame.OnCommand(kPage));
    Choose(frame, "TitlePage");
    CVEXPage& view = Page(*frame.ItemView());
    const std::string before = Text(view.material);
    // The runner takes the place of showing the dialog: it fills in the fields and returns 1 for
    // an accepted dialog and 2 for any other result, so no window waits for a user.
    SetDialogRunner([](QDialog& d) {
        auto& quick = dynamic_cast<CQuickEltDlg&>(d);
        quick.docVarEdit->setText("subtitle");
        quick.dispEltEdit->setText("subtitleline");
        // Pressing the real button lets the dialog's own handling decide whether the input is
        // accepted; if it refused, the result would be 2 and the material would stay as it was.
        quick.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return quick.result() == QDialog::Accepted ? 1 : 2;
    });
    view.quickElement->click();
    // Takes the runner away again once the click has returned, so it does not answer dialogs of
    // later steps.
    SetDialogRunner(nullptr);
    // Of the two names typed in, it is the display element that goes into the material, on a line
    // of its own.
    EXPECT_EQ(Text(view.material), before + "\nsubtitleline");
    std::string stored;
    dynamic_cast<CExceptionalPage*>(doc.Style()->FindItem("TitlePage"))->VerticalMaterial.GetText(stored);
    // The new line is in the control alone. The stored material keeps its old text until the view
    // is applied or saved.
    EXPECT_EQ(stored, before);
    // Clearing the numbering box disables the appearance at once.
    view.changeNumbering->click();
    EXPECT_TRUE(view.numbering.isEnabled());
    view.changeNumbering->click();
    EXPECT_FALSE(view.numbering.isEnabled());
}

TEST_F(SectionViewsTest, F2InThePagesMaterialInsertsComponentsAtTheCaret)
{
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CStylesmithFrame frame(doc, nullptr, nullptr);
    frame.show();
    ASSERT_TRUE(frame.OnCommand(kPage));
    Choose(frame, "TitlePage");
    CVEXPage& view = Page(*frame.ItemView());
    // The blank after "title" matters: the component is put in at the caret without a separator of
    // its own showing up, so this blank is what keeps the two words apart.
    view.material.setPlainText("title \nauthor");
    // textCursor() returns a copy. Moving it has no effect on the editor until setTextCursor()
    // hands it back.
    QTextCursor cursor = view.material.textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::EndOfLine);
    view.material.setTextCursor(cursor);
    // Counts the dialogs opened. If F2 opened none, the checks inside the runner would never run
    // and could not fail.
    int runs = 0;
    SetDialogRunner([&](QDialog& dialog) {
        ++runs;
        auto& d = dynamic_cast<CCompListDlg&>(dialog);
        // Display elements are offered too.
        EXPECT_TRUE(d.List(CCompListDlg::kDisplay)->isEnabled());
        // The list's handlers are called directly in the order a user would cause them: focus on
        // the list, a row chosen, a double click that takes the row over.
        d.OnListFocus(CCompListDlg::kDisplay);
        d.List(CCompListDlg::kDisplay)->setCurrentRow(0);
        d.OnListDoubleClick(CCompListDlg::kDisplay);
        // Sends the button box's accepted signal by name, which has the effect of confirming the
        // dialog without looking for its button.
        QMetaObject::invokeMethod(d.findChild<QDialogButtonBox*>(), "accepted");
        return d.result() == QDialog::Accepted ? 1 : 2;
    });
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    // sendEvent() delivers the key before it returns, and the dialog runs within that call, so the
    // runner may be removed right after it.
    QApplication::sendEvent(&view.material, &f2);
    SetDialogRunner(nullptr);
    EXPECT_EQ(runs, 1);
    // The caret stood at the end of the first line, so "title " and "maketitle" join there and
    // "author" stays on the second line.
    EXPECT_EQ(Text(view.material), "title maketitle\nauthor");
    view.SendMessage(WM_ITEM_APPLY, 0, 0);
    std::string stored;
    dynamic_cast<CExceptionalPage*>(doc.Style()->FindItem("TitlePage"))->VerticalMaterial.GetText(stored);
    // The stored form differs from the shown one: a blank follows each component and the line
    // break is a carriage return with a line feed.
    EXPECT_EQ(stored, "title maketitle \r\nauthor ");
}

// ---- Previews --------------------------------------------------------------------------

std::string PdfText(const std::string& pdf)
{
    // Written next to the PDF, so it lands in the same folder as the rest of the preview's output.
    const std::string out = pdf + ".txt";
    const std::string command = "pdftotext -q '" + pdf + "' '" + out + "'";
    // A PDF that is missing or cannot be read gives an empty string and no error of its own.
    // Callers therefore look for text that must be there.
    if (std::system(command.c_str()) != 0) return std::string();
    return Contents(out);
}

// Runs the real preview path, with pdflatex making the PDF and pdftotext reading it, so both
// programs have to be installed for these tests.
class SectionPreviewTest : public SectionViewsTest {
protected:
    void SetUp() override
    {
        // Has to come first, because it prepares the folder that the settings file and the class
        // files are put into.
        SectionViewsTest::SetUp();
        // nonstopmode keeps TeX from waiting for input after an error, and the viewer command is
        // "true", which exits at once without opening a window.
        WriteFileAtomically(folder + "/stylesmith.ini",
                            "[Test]\nTrueTeXcmd=pdflatex -interaction=nonstopmode\nDVISHOWcmd=true\nTeXTimeLimit=60\n");
        // The settings are closed and opened again so that the file just written is the one in
        // use. The name is given without its .ini ending.
        CloseSettingsFile();
        OpenSettingsFile(folder + "/stylesmith");
        // The samples start with \documentclass{stylesmithbase}, so the class has to lie where TeX
        // runs.
        for (const char* file : {"stylesmithbase.cls", "wyrlatex.tex"})
            fs::copy_file(std::string(LW_RUNTIME_DIR) + "/" + file, folder + "/" + file);
        InstallPreviewRunner();
    }
    void TearDown() override
    {
        // Undoes the global state that these tests set, before the base class clears up. The
        // document pointer must go too, since the previewed document is a local of the test body
        // and no longer exists by now.
        SetPreviewRunner(PreviewRunner());
        SetPreviewDocument(nullptr);
        CloseSettingsFile();
        SectionViewsTest::TearDown();
    }
    // Previews the view and waits for TeX: the text of the PDF.
    std::string Typeset(CWYRFormView& view, const std::string& sample)
    {
        // Cuts the four characters of ".tex", so "samplist.tex" gives samplist.pdf. Removing the
        // earlier result means that a run that fails yields an empty string and not the text of
        // the preview before it. A file that is not there is no error.
        fs::remove(folder + "/" + sample.substr(0, sample.size() - 4) + ".pdf");
        view.SendMessage(WM_ITEM_PREVIEW, 0, 0);
        // At most 600 rounds with a pause of 100 ms, so about a minute of waiting before giving
        // up.
        for (int i = 0; i < 600 && PreviewPending(); ++i) {
            // The step that normally follows the preview timer is called directly, so the wait
            // does not depend on an event loop. It is skipped altogether if the preview never
            // started.
            RunPreviewViewer(&view, PreviewTimerId(), sample, true);
            if (PreviewPending()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return PdfText(PreviewOutputPath(sample, true));
    }
};

// One row of the preview table: an edit to make and a piece of text that the typeset sample must
// show because of it.
struct PreviewCase {
    const char* name;
    unsigned command;
    const char* item;
    const char* sample;
    std::function<void(CWYRFormView&)> change;
    // Must be missing before the change, or finding it afterwards would prove nothing. It is
    // matched against the output of pdftotext, line breaks included.
    const char* shown;  // in the typeset sample after the change, not before
};

void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.name; }

// The expected texts follow from the samples. The division sample has two headings of the chosen
// kind, so its second one, "A long sample title", changes its number to II; the list's first item
// reads "1." once the numbered scheme is chosen.
const PreviewCase kPreviews[] = {
    {"ListScheme", kList, "steps", "samplist.tex", [](CWYRFormView& v) { List(v).schemes.button(0)->click(); }, "1. This is an item."},
    {"DivisionCounterAppearance", kDivision, "section", "sampdiv.tex", [](CWYRFormView& v) { Pick(Cnt(v).appearance, "I, II, III"); },
     "\nII\n\nA long sample title"},
    {"EnvironmentRunIn", kEnvironment, "dedication", "sampenv.tex", [](CWYRFormView& v) { Env(v).runIn->setText("\"To my friends\""); },
     "To my friends This is the paragraph"},
};

// Adds the row type to the preview fixture, as SectionViewCases does for the plain one.
class SectionPreviewCases : public SectionPreviewTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(SectionPreviewCases, TheSampleIsTypesetAndShowsTheChange)
{
    const PreviewCase& c = GetParam();
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The preview has to know its document before the first sample is made.
    SetPreviewDocument(&doc);
    CStylesmithFrame frame(doc, nullptr, nullptr);
    frame.show();
    ASSERT_TRUE(frame.OnCommand(c.command));
    Choose(frame, c.item);
    CWYRFormView& view = *frame.ItemView();
    const std::string before = Typeset(view, c.sample);
    // Proves that the first run really produced a page. An empty result would otherwise pass the
    // next check without any typesetting.
    EXPECT_NE(before.find("This paragraph of sample text"), std::string::npos) << before;
    EXPECT_EQ(before.find(c.shown), std::string::npos) << before;
    // No apply follows: the preview has to take the edit from the controls by itself.
    c.change(view);
    const std::string after = Typeset(view, c.sample);
    EXPECT_NE(after.find(c.shown), std::string::npos) << after;
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// Named after the rows as in the first table, so one sample can be typeset alone.
INSTANTIATE_TEST_SUITE_P(Samples, SectionPreviewCases, ::testing::ValuesIn(kPreviews),
                         [](const ::testing::TestParamInfo<PreviewCase>& info) { return std::string(info.param.name); });

TEST_F(SectionPreviewTest, TheSamplesNameTheItemAndASaveThatFailsWritesNone)
{
    // rfind() with position 0 can match only at the very start, so a result of 0 means that the
    // sample begins with this text.
    EXPECT_EQ(
        CVCusList::SampleText("steps").rfind("\\documentclass{stylesmithbase}\n\\usepackage{stylesmithtemp}\n\\def\\sampleItems{%\n", 0),
        0u);
    const std::string list = CVCusList::SampleText("steps");
    // The list is nested in itself four times, so that one sample shows each of four levels.
    EXPECT_NE(list.find("\\sampleparA\n\\begin{steps}\n\\sampleItems\n\\begin{steps}\n\\sampleItems\n"
                        "\\begin{steps}\n\\sampleItems\n\\begin{steps}\n\\sampleItems\n"
                        "\\end{steps}\n\\end{steps}\n\\end{steps}\n\\end{steps}\n\\sampleparB\n\\end{document}\n"),
              std::string::npos);
    EXPECT_NE(CVDivision::SampleText("section").find("\n\\section{A sample title}\n\\sampleparB\n\\section{A long"), std::string::npos);
    EXPECT_NE(CVenvirnment::SampleText("theorem").find("\n\\begin{theorem}\n\\sampleenvpar\n\\end{theorem}\n"), std::string::npos);
    EXPECT_NE(CVEXPage::SampleText("TitlePage").find("\n\\TitlePage{}\n\\end{document}\n"), std::string::npos);

    // The exceptional page writes its sample and typesets it.
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    SetPreviewDocument(&doc);
    CStylesmithFrame frame(doc, nullptr, nullptr);
    frame.show();
    ASSERT_TRUE(frame.OnCommand(kPage));
    Choose(frame, "TitlePage");
    // An empty string would mean that no PDF came out, whether TeX failed or did not finish in
    // time.
    EXPECT_NE(Typeset(*frame.ItemView(), "sampexp.tex"), "");
    // The file that TeX read is exactly what SampleText() returns, which ties the text checks
    // above to what is really typeset.
    EXPECT_EQ(Contents(folder + "/sampexp.tex"), CVEXPage::SampleText("TitlePage"));

    // A run-in that does not read: no sample, no TeX.
    ASSERT_TRUE(frame.OnCommand(kEnvironment));
    Choose(frame, "dedication");
    // The same text that the table expects to be refused on apply; here it has to stop the preview
    // before anything is written.
    Env(*frame.ItemView()).runIn->setText("}");
    warnings.clear();
    frame.ItemView()->SendMessage(WM_ITEM_PREVIEW, 0, 0);
    EXPECT_FALSE(PreviewPending());
    // Means something because this test has previewed just the exceptional page so far, so no
    // earlier step could have left an environment sample behind.
    EXPECT_FALSE(fs::exists(folder + "/sampenv.tex"));
    EXPECT_EQ(warnings, std::vector<std::string>{"'}' is not allowed in this context"});
}

}  // namespace
