// The list, bibliography, division, environment and exceptional-page
// views, driven through the main window: every control changed, reverted,
// applied and saved (the saved style differs from the opened one by exactly
// that change), what the controls do to each other, items of another kind,
// and the samples their previews typeset.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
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
#include "UiTestSupport.h"

namespace {

namespace fs = std::filesystem;
using stylesmith_ui_test::App;
using stylesmith_ui_test::Contents;

class SectionViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        char pattern[] = "/tmp/stylesmith-sections-XXXXXX";
        folder = mkdtemp(pattern);
        SetCstFolder(folder);
        SetShellsFolder(folder);
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (folder + "/user.reg").c_str());
        SetWarningSink([this](const std::string& t) { warnings.push_back(t); });
        afx::SetMessageBoxHook([](const std::string&, const std::string&, unsigned) { return afx::IDNO; });
        SetColourChooser([](QWidget*, unsigned& colour) {
            colour = 0x00ff80u;   // R:128 G:255 B:0
            return true;
        });
        RegisterStandardHandlers();
        SetStyleFileVersion(0);
        path = folder + "/everykind.sty";
        original = Contents(std::string(LW_TESTDATA_DIR) + "/stylesmith/everykind.sty");
        WriteFileAtomically(path, original);
    }
    void TearDown() override
    {
        SetDialogRunner(nullptr);
        SetColourChooser(nullptr);
        afx::SetMessageBoxHook(nullptr);
        SetWarningSink(nullptr);
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), "");
        fs::remove_all(folder);
        DestroyAllStyleItems();
    }
    static void Choose(CStylesmithFrame& frame, const std::string& name)
    {
        QListWidget* list = frame.Chooser()->List();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().toStdString() == name) list->setCurrentRow(i);
    }
    std::string folder, path, original;
    std::vector<std::string> warnings;
};

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string FirstDifference(const std::string& a, const std::string& b)
{
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const std::size_t line = a.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = line == std::string::npos ? 0 : line + 1;
    return "saved: " + a.substr(from, 80) + "\nexpected: " + b.substr(from, 80);
}

#define EXPECT_SAME_TEXT(a, b) EXPECT_TRUE((a) == (b)) << FirstDifference((a), (b))

struct ViewCase {
    const char* name;
    unsigned command;
    const char* item;
    std::function<void(CWYRFormView&)> change;
    std::function<std::string(CWYRFormView&)> shown;
    const char* from;   // the item's lines in the opened style
    const char* to;     // and in the saved one; none: the style is unchanged
    const char* warning;
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

std::string Text(const QLineEdit& edit) { return edit.text().toStdString(); }
std::string Text(const QPlainTextEdit& edit) { return edit.toPlainText().toStdString(); }
std::string On(const QAbstractButton& box) { return box.isChecked() ? "on" : "off"; }
std::string Checked(const QButtonGroup& group) { return std::to_string(group.checkedId()); }
std::string Combo(const QComboBox& combo) { return combo.currentText().toStdString(); }
std::string Colour(const CColorControl& c) { return CColorControl::ColourText(c.Colour()); }
void Pick(QComboBox& combo, const char* shown) { combo.setCurrentIndex(combo.findText(shown)); }

CVCusList& List(CWYRFormView& v) { return dynamic_cast<CVCusList&>(v); }
FVBibliog& Bib(CWYRFormView& v) { return dynamic_cast<FVBibliog&>(v); }
VDivGenPg& Gen(CWYRFormView& v) { return *dynamic_cast<CVDivision&>(v).general; }
VDivCntPg& Cnt(CWYRFormView& v) { return *dynamic_cast<CVDivision&>(v).counters; }
VDivEffPg& Eff(CWYRFormView& v) { return *dynamic_cast<CVDivision&>(v).effects; }
CVenvirnment& Env(CWYRFormView& v) { return dynamic_cast<CVenvirnment&>(v); }
CVEXPage& Page(CWYRFormView& v) { return dynamic_cast<CVEXPage&>(v); }

constexpr unsigned kList = 32778, kBib = 32784, kDivision = 32777, kEnvironment = 32783, kPage = 32780;

const ViewCase kCases[] = {
    // Lists, one level at a time: the steps list shows its first level.
    {"ListSpaceAbove", kList, "steps", [](CWYRFormView& v) { List(v).spaceAbove.setText("8 pt"); },
     [](CWYRFormView& v) { return Text(List(v).spaceAbove); }, "\\Name{stepsA}\n   \\Mode{0}\n   \\Level{1}\n   \\ItemSep{5 pt}\n   \\ItemFont{BodyTextFont}\n   \\ItemPar{BodyText}\n   \\TopSep{5 pt}",
     "\\Name{stepsA}\n   \\Mode{0}\n   \\Level{1}\n   \\ItemSep{5 pt}\n   \\ItemFont{BodyTextFont}\n   \\ItemPar{BodyText}\n   \\TopSep{8 pt}", nullptr},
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
     [](CWYRFormView& v) { return std::to_string(List(v).bullets.GetSelection()); },
     "\\LabelScheme{custom}\n   \\BulletType{BulletA}", "\\LabelScheme{custom}\n   \\BulletType{BulletD}", nullptr},
    // The bibliography.
    {"BibliographyItemSep", kBib, "", [](CWYRFormView& v) { Bib(v).itemSep.setText("6pt plus 2pt"); },
     [](CWYRFormView& v) { return Text(Bib(v).itemSep); }, "\\ItemSep{2 pt plus 1 pt}", "\\ItemSep{6 pt plus 2 pt}", nullptr},
    {"BibliographySuperscript", kBib, "", [](CWYRFormView& v) { Bib(v).superscript->click(); },
     [](CWYRFormView& v) { return On(*Bib(v).superscript); }, "\\Superscript{false}", "\\Superscript{true}", nullptr},
    {"BibliographyRanges", kBib, "", [](CWYRFormView& v) { Bib(v).ranges->click(); },
     [](CWYRFormView& v) { return On(*Bib(v).ranges); }, "\\Ranges{true}", "\\Ranges{false}", nullptr},
    {"BibliographyComponents", kBib, "", [](CWYRFormView& v) { Bib(v).components.setText("\"(\" CiteText \")\""); },
     [](CWYRFormView& v) { return Text(Bib(v).components); }, "\\CiteComponents{[\\CiteText ]}",
     "\\CiteComponents{(\\CiteText )}", nullptr},
    {"BibliographyComponentsNotAllowed", kBib, "", [](CWYRFormView& v) { Bib(v).components.setText("CiteText }"); },
     [](CWYRFormView& v) { return Text(Bib(v).components); }, "\\CiteComponents{", nullptr,
     "'}' is not allowed in this context"},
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
     [](CWYRFormView& v) { return Text(Gen(v).components); },
     "\\HeadComponents{Chapter \\chapterCount \\LineBreak \\CurrentHeading }", "\\HeadComponents{\\CurrentHeading }", nullptr},
    {"DivisionHeadComponentsNotAllowed", kDivision, "chapter", [](CWYRFormView& v) { Gen(v).components.setText("}"); },
     [](CWYRFormView& v) { return Text(Gen(v).components); }, "\\HeadComponents{", nullptr,
     "'}' is not allowed in this context"},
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
     [](CWYRFormView& v) { return Combo(Cnt(v).appearance); }, "\\Name{chapterCount}\n   \\Mode{0}\n   \\ResetOn{Document}\n   \\Appearance{arabic}",
     "\\Name{chapterCount}\n   \\Mode{0}\n   \\ResetOn{Document}\n   \\Appearance{Roman}", nullptr},
    {"DivisionStartAtZero", kDivision, "chapter", [](CWYRFormView& v) { Cnt(v).startAtZero->click(); },
     [](CWYRFormView& v) { return On(*Cnt(v).startAtZero); }, "\\RefFont{BodyTextFont}\n   \\InitialValue{0}\n}\n\\Counter{\n   \\Name{enumerateAcount}",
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
     [](CWYRFormView& v) { return On(*Eff(v).overrideRest); }, "\\OverrideRest{false}\n   \\RestPages{DefaultPageSetup}\n   \\RevertRest{false}\n   \\TOCLabelComponents{}\n   \\IndentFirstPar{false}\n   \\Position{NextOddPage}",
     "\\OverrideRest{true}\n   \\RestPages{DefaultPageSetup}\n   \\RevertRest{false}\n   \\TOCLabelComponents{}\n   \\IndentFirstPar{false}\n   \\Position{NextOddPage}", nullptr},
    {"DivisionPageNumbering", kDivision, "chapter",
     [](CWYRFormView& v) {
         Eff(v).overrideNumbering->click();
         Eff(v).resetPageNumber->click();
         Pick(Eff(v).numbering, "i, ii, iii");
     },
     [](CWYRFormView& v) { return On(*Eff(v).overrideNumbering) + On(*Eff(v).resetPageNumber) + Combo(Eff(v).numbering); },
     "\\OverridePageNo{false}\n   \\PageNoApp{arabic}\n   \\PageNoReset{false}\n   \\GenLeftMark{false}\n   \\GenRightMark{false}\n   \\Mark{\\CurrentShortHeading }\n}\n\\Division{\n   \\Name{section}",
     "\\OverridePageNo{true}\n   \\PageNoApp{roman}\n   \\PageNoReset{true}\n   \\GenLeftMark{false}\n   \\GenRightMark{false}\n   \\Mark{\\CurrentShortHeading }\n}\n\\Division{\n   \\Name{section}", nullptr},
    {"DivisionLeftMark", kDivision, "chapter",
     [](CWYRFormView& v) {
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
     [](CWYRFormView& v) { return Text(*Env(v).suffix); }, "\\ParagraphType{BodyText}\n   \\Suffix{}\n   \\RunOut{}\n   \\Frontmatter{true}",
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
     [](CWYRFormView& v) { return Text(Page(v).material); }, "\\VerticalMaterial{", nullptr,
     "'}' is not allowed in this context"},
};

class SectionViewCases : public SectionViewsTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(SectionViewCases, RevertApplyAndSaveStoreExactlyTheChange)
{
    const ViewCase& c = GetParam();
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CStylesmithFrame frame(doc, nullptr, nullptr);
    frame.show();
    ASSERT_TRUE(frame.OnCommand(c.command));
    if (*c.item) Choose(frame, c.item);
    CWYRFormView* view = frame.ItemView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isEnabled());
    const std::string loaded = c.shown(*view);

    // Revert shows the stored value again; nothing is stored.
    c.change(*view);
    EXPECT_NE(c.shown(*view), loaded);
    view->SendMessage(WM_ITEM_REVERT, 0, 0);
    EXPECT_EQ(c.shown(*view), loaded);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    // Apply stores the change and the view stays.
    c.change(*view);
    warnings.clear();
    view->SendMessage(WM_ITEM_APPLY, 0, 0);
    EXPECT_EQ(doc.IsModified(), c.to != nullptr);
    if (c.warning) {
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], c.warning);
        EXPECT_EQ(view->SendMessage(WM_ITEM_SAVE, 0, 0), 0);
    } else {
        EXPECT_TRUE(warnings.empty()) << warnings.front();
    }
    view->SendMessage(WM_ITEM_REVERT, 0, 0);
    EXPECT_EQ(c.shown(*view) != loaded, c.to != nullptr);

    ASSERT_TRUE(frame.OnCommand(kCommandSave));
    const std::string expected = c.to ? Replaced(original, c.from, c.to) : original;
    EXPECT_NE(original.find(c.from), std::string::npos);
    EXPECT_SAME_TEXT(Contents(path), expected);
}

INSTANTIATE_TEST_SUITE_P(Views, SectionViewCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

}  // namespace
