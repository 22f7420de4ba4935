// The item views of the kinds with a form of their own, driven through the
// main window: each control changed, applied, reverted and saved; the
// saved style differs from the opened one by exactly that change.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <unistd.h>

#include "ItemChooser.h"
#include "ItemKindViews.h"
#include "ItemParamsView.h"
#include "ItemNameDialogs.h"
#include "PropertySheet.h"
#include "StyleDocument.h"
#include "StyleItems.h"
#include "StyleSettings.h"
#include "StylesmithFrame.h"
#include "StatusMessages.h"
#include "platform/registry/Registry.h"
#include "StyleViewsFixture.h"
#include "UiTestSupport.h"

namespace {

using stylesmith_ui_test::App;
using stylesmith_ui_test::Contents;

class KindViewsTest : public stylesmith_ui_test::StyleViewsFixture {};
using stylesmith_ui_test::Replaced;

struct ViewCase {
    const char* name;
    unsigned command;
    const char* item;  // "" for the view of one fixed item
    // What a user does in the view, and what the control then shows.
    std::function<void(CWYRFormView&)> change;
    std::function<std::string(CWYRFormView&)> shown;
    const char* from;  // the item's line in the opened style
    const char* to;  // and in the saved one; none: the style is unchanged
    const char* warning;
};

// Test names show the case's name, never its bytes.
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

std::string Text(QLineEdit& edit) { return edit.text().toStdString(); }

void Type(QLineEdit& edit, const char* text) { edit.setText(text); }

CVRule& Rule(CWYRFormView& v) { return dynamic_cast<CVRule&>(v); }
FVShell& Shell(CWYRFormView& v) { return dynamic_cast<FVShell&>(v); }
CVStyVar& Var(CWYRFormView& v) { return dynamic_cast<CVStyVar&>(v); }
CVTextTag& Tag(CWYRFormView& v) { return dynamic_cast<CVTextTag&>(v); }
CVDisplay& Display(CWYRFormView& v) { return dynamic_cast<CVDisplay&>(v); }
CVDocVar& DocVar(CWYRFormView& v) { return dynamic_cast<CVDocVar&>(v); }
CVertical& Vertical(CWYRFormView& v) { return dynamic_cast<CVertical&>(v); }
FVExternals& Externals(CWYRFormView& v) { return dynamic_cast<FVExternals&>(v); }

std::string ColourShown(CColorControl& c) { return CColorControl::ColourText(c.Colour()); }

const ViewCase kCases[] = {
    {"RuleLength", 32774, "thinrule", [](CWYRFormView& v) { Type(Rule(v).length, "6.5 cm"); },
     [](CWYRFormView& v) { return Text(Rule(v).length); }, "\\Length{5 cm}", "\\Length{6.5 cm}", nullptr},
    {"RuleHeight", 32774, "thinrule", [](CWYRFormView& v) { Type(Rule(v).height, "2 pt"); },
     [](CWYRFormView& v) { return Text(Rule(v).height); }, "\\Height{0.4 pt}", "\\Height{2 pt}", nullptr},
    {"RuleShift", 32774, "thinrule", [](CWYRFormView& v) { Type(Rule(v).shift, "-3 mm"); },
     [](CWYRFormView& v) { return Text(Rule(v).shift); }, "\\Shift{0 pt}", "\\Shift{-3 mm}", nullptr},
    {"RuleColour", 32774, "thinrule", [](CWYRFormView& v) { Rule(v).color.click(); },
     [](CWYRFormView& v) { return ColourShown(Rule(v).color); }, "\\Color{R:0 G:0 B:255}", "\\Color{R:128 G:255 B:0}", nullptr},
    // A length that is not a dimension keeps the stored one.
    {"RuleLengthNotADimension", 32774, "thinrule", [](CWYRFormView& v) { Type(Rule(v).length, "wide"); },
     [](CWYRFormView& v) { return Text(Rule(v).length); }, "\\Length{5 cm}", nullptr, nullptr},
    {"ShellListEntryAdded", 32787, "", [](CWYRFormView& v) { Shell(v).list->setPlainText("colophon " + Shell(v).list->toPlainText()); },
     [](CWYRFormView& v) { return Shell(v).list->toPlainText().toStdString(); }, "\\TheList{\\title", "\\TheList{\\colophon \\title",
     nullptr},
    {"ShellListNotAllowed", 32787, "", [](CWYRFormView& v) { Shell(v).list->setPlainText(Shell(v).list->toPlainText() + " }"); },
     [](CWYRFormView& v) { return Shell(v).list->toPlainText().toStdString(); }, "\\TheList{", nullptr,
     "'}' is not allowed in this context"},
    {"StyleVariableValue", 32773, "publisher", [](CWYRFormView& v) { Type(*Var(v).value, "Other House"); },
     [](CWYRFormView& v) { return Text(*Var(v).value); }, "\\Value{Example Press}", "\\Value{Other House}", nullptr},
    {"TextTagPrintColour", 32781, "emph", [](CWYRFormView& v) { Tag(v).color.click(); },
     [](CWYRFormView& v) { return ColourShown(Tag(v).color); }, "\\Font{EmphFont}\n   \\PrintColor{R:0 G:0 B:0}",
     "\\Font{EmphFont}\n   \\PrintColor{R:128 G:255 B:0}", nullptr},
    {"DisplayComponents", 32776, "maketitle", [](CWYRFormView& v) { Type(Display(v).components, "title"); },
     [](CWYRFormView& v) { return Text(Display(v).components); }, "\\Components{\\title \\\r\n\\author }", "\\Components{\\title }",
     nullptr},
    {"DisplayComponentsNotAllowed", 32776, "maketitle", [](CWYRFormView& v) { Type(Display(v).components, "title }"); },
     [](CWYRFormView& v) { return Text(Display(v).components); }, "\\Components{\\title", nullptr, "'}' is not allowed in this context"},
    {"DisplayColour", 32776, "maketitle", [](CWYRFormView& v) { Display(v).color.click(); },
     [](CWYRFormView& v) { return ColourShown(Display(v).color); }, "\\Font{BodyTextFont}\n   \\Color{R:0 G:0 B:0}",
     "\\Font{BodyTextFont}\n   \\Color{R:128 G:255 B:0}", nullptr},
    {"DocumentVariableDefault", 32772, "title", [](CWYRFormView& v) { DocVar(v).defaultValue->setPlainText("Untitled"); },
     [](CWYRFormView& v) { return DocVar(v).defaultValue->toPlainText().toStdString(); }, "\\Default{A Title}", "\\Default{Untitled}",
     nullptr},
    {"DocumentVariableTagLabel", 32772, "title", [](CWYRFormView& v) { Type(*DocVar(v).tagLabel, "Heading"); },
     [](CWYRFormView& v) { return Text(*DocVar(v).tagLabel); }, "\\Leadin{title}", "\\Leadin{Heading}", nullptr},
    {"DocumentVariableFrontMatter", 32772, "title", [](CWYRFormView& v) { DocVar(v).frontMatter->setChecked(false); },
     [](CWYRFormView& v) { return std::string(DocVar(v).frontMatter->isChecked() ? "on" : "off"); },
     "\\Default{A Title}\n   \\Frontmatter{true}", "\\Default{A Title}\n   \\Frontmatter{false}", nullptr},
    {"VerticalMaterial", 32782, "frontrule", [](CWYRFormView& v) { Type(Vertical(v).material, "thinrule"); },
     [](CWYRFormView& v) { return Text(Vertical(v).material); }, "\\Material{\\thinrule \\Space{6pt}\\thinrule }",
     "\\Material{\\thinrule }", nullptr},
    {"VerticalMaterialNotAllowed", 32782, "frontrule", [](CWYRFormView& v) { Type(Vertical(v).material, "}"); },
     [](CWYRFormView& v) { return Text(Vertical(v).material); }, "\\Material{", nullptr, "'}' is not allowed in this context"},
    {"ExternalsBefore", 32790, "", [](CWYRFormView& v) { Type(*Externals(v).before, "first.sty"); },
     [](CWYRFormView& v) { return Text(*Externals(v).before); }, "\\ExternalFile{}\n   \\ExtMacroNames{}",
     "\\ExternalFile{first.sty}\n   \\ExtMacroNames{}", nullptr},
    {"ExternalsMacros", 32790, "", [](CWYRFormView& v) { Externals(v).macros->setPlainText("alpha\nbeta"); },
     [](CWYRFormView& v) { return Externals(v).macros->toPlainText().toStdString(); }, "\\ExtMacroNames{}",
     "\\ExtMacroNames{alpha\r\nbeta}", nullptr},
    {"ExternalsAfter", 32790, "", [](CWYRFormView& v) { Type(*Externals(v).after, "last.sty"); },
     [](CWYRFormView& v) { return Text(*Externals(v).after); }, "\\Name{Trailer}\n   \\Mode{0}\n   \\ExternalFile{}",
     "\\Name{Trailer}\n   \\Mode{0}\n   \\ExternalFile{last.sty}", nullptr},
};

class KindViewCases : public KindViewsTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(KindViewCases, RevertApplyAndSaveStoreExactlyTheChange)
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
    EXPECT_EQ(dynamic_cast<CItemParamsView*>(view), nullptr);
    const std::string loaded = c.shown(*view);

    // Revert shows the stored value again; nothing is stored.
    c.change(*view);
    const std::string changed = c.shown(*view);
    EXPECT_NE(changed, loaded);
    view->SendMessage(WM_ITEM_REVERT, 0, 0);
    EXPECT_EQ(c.shown(*view), loaded);
    EXPECT_FALSE(doc.IsModified());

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
        EXPECT_TRUE(warnings.empty());
    }
    view->SendMessage(WM_ITEM_REVERT, 0, 0);
    EXPECT_EQ(c.shown(*view) != loaded, c.to != nullptr);

    ASSERT_TRUE(frame.OnCommand(kCommandSave));
    const std::string expected = c.to ? Replaced(original, c.from, c.to) : original;
    EXPECT_NE(original.find(c.from), std::string::npos);
    EXPECT_SAME_TEXT(Contents(path), expected);
}

INSTANTIATE_TEST_SUITE_P(Views, KindViewCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

TEST_F(KindViewsTest, EachKindOpensItsOwnView)
{
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CStylesmithFrame frame(doc, nullptr, nullptr);
    frame.show();
    const std::pair<unsigned, int> views[] = {{32774, 124}, {32787, 225}, {32773, 109}, {32781, 126},
                                              {32776, 131}, {32772, 106}, {32782, 148}, {32790, 195}};
    for (const auto& [command, templateId] : views) {
        ASSERT_TRUE(frame.OnCommand(command));
        EXPECT_EQ(frame.ItemView()->TemplateId(), templateId) << command;
        EXPECT_EQ(dynamic_cast<CItemParamsView*>(frame.ItemView()), nullptr);
    }
    ASSERT_TRUE(frame.OnCommand(32783));  // Paragraph Environment...: its own form too
    EXPECT_EQ(dynamic_cast<CItemParamsView*>(frame.ItemView()), nullptr);
    // Loading and saving without a change changes nothing: the line breaks
    // of the shell list and the shared font of a text tag included.
    ASSERT_TRUE(frame.OnCommand(32787));
    dynamic_cast<FVShell&>(*frame.ItemView()).OnListFocus();
    ASSERT_TRUE(frame.OnCommand(32776));  // a display element, its list across two lines
    ASSERT_TRUE(frame.OnCommand(32772));
    ASSERT_TRUE(frame.OnCommand(32781));
    Choose(frame, "emph");
    ASSERT_TRUE(frame.OnCommand(kCommandSave));
    EXPECT_SAME_TEXT(Contents(path), original);
}

TEST_F(KindViewsTest, AnItemOfAnotherKindDisablesTheViewAndStoresNothing)
{
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CStyleItem* wrong = doc.Style()->FindItem("ShellDescriptor");
    ASSERT_NE(wrong, nullptr);
    CVRule rule;
    CVStyVar variable;
    CVTextTag tag;
    CVDisplay display;
    CVDocVar docVar;
    CVertical vertical;
    for (CWYRFormView* view :
         {static_cast<CWYRFormView*>(&rule), static_cast<CWYRFormView*>(&variable), static_cast<CWYRFormView*>(&tag),
          static_cast<CWYRFormView*>(&display), static_cast<CWYRFormView*>(&docVar), static_cast<CWYRFormView*>(&vertical)}) {
        warnings.clear();
        view->OnInitialUpdate();
        view->SendMessage(WM_ITEM_LOAD, 0, ItemParam(wrong));
        EXPECT_FALSE(view->isEnabled());
        EXPECT_EQ(warnings, std::vector<std::string>{"Internal Style Editor Error."});
        EXPECT_EQ(view->SendMessage(WM_ITEM_SAVE, 0, 0), 1);
    }
    EXPECT_FALSE(doc.IsModified());
    // No item at all: the view is disabled without a message.
    warnings.clear();
    EXPECT_EQ(rule.SendMessage(WM_ITEM_LOAD, 0, 0), 1);
    EXPECT_EQ(variable.SendMessage(WM_ITEM_LOAD, 0, 0), 0);
    EXPECT_FALSE(rule.isEnabled());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(KindViewsTest, QuickElementAddsOneLineAndTheListShowsItOnFocus)
{
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CStylesmithFrame frame(doc, nullptr, nullptr);
    frame.show();
    ASSERT_TRUE(frame.OnCommand(32787));
    auto& shell = dynamic_cast<FVShell&>(*frame.ItemView());
    const std::string before = shell.list->toPlainText().toStdString();
    SetDialogRunner([](QDialog& d) {
        auto& quick = dynamic_cast<CQuickEltDlg&>(d);
        quick.docVarEdit->setText("series");
        quick.dispEltEdit->setText("seriesline");
        quick.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return quick.result() == QDialog::Accepted ? 1 : 2;
    });
    shell.quickElement->click();
    SetDialogRunner(nullptr);
    EXPECT_EQ(shell.list->toPlainText().toStdString(), before + "\nseries");
    EXPECT_NE(doc.Style()->FindItem("seriesline"), nullptr);
    // Typing without saving, then entering the list: the list of the quick
    // element comes back.
    shell.list->setPlainText("scribble");
    shell.OnListFocus();
    EXPECT_EQ(shell.list->toPlainText().toStdString(), before + "\nseries");
    // Cancelled: nothing changes.
    SetDialogRunner([](QDialog&) { return 2; });
    shell.quickElement->click();
    SetDialogRunner(nullptr);
    EXPECT_EQ(shell.list->toPlainText().toStdString(), before + "\nseries");
}

TEST_F(KindViewsTest, TheTextTagSampleNamesTheTagInItsSixthLine)
{
    for (const char* name : {"emph", "strong"}) {
        const std::string text = CVTextTag::SampleText(name);
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(start, text.size());
        EXPECT_EQ(lines[5], std::string("\\shortsampleparA\\QTR{") + name + "}{Here is the tagged text. }\\shortsampleparB");
    }
}

}  // namespace
