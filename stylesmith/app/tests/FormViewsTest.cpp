// The form views of floats, contents lists, index, inline elements,
// mathematics and theorems, driven through the main window: each control
// changed, reverted, applied and saved; the saved style differs from the
// opened one by exactly that change.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QListWidget>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <unistd.h>

#include "CounterDialogs.h"
#include "FontDialogs.h"
#include "FormViews.h"
#include "ItemChooser.h"
#include "ItemParamsView.h"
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

using stylesmith_ui_test::App;
using stylesmith_ui_test::Contents;

// Builds the text a test expects by changing one place of the style. The search for `from` starts
// at the anchor, usually an item's name line, so the same line in an earlier item is left alone.
// It does not stop at the end of that item: if the block lacked the line, a later item's would be
// changed. A text that is not found fails the test and comes back unchanged.
std::string Replaced(std::string text, const std::string& anchor, const std::string& from, const std::string& to)
{
    const std::size_t start = text.find(anchor);
    // A missing anchor is passed on as npos, so the one check below covers both searches.
    const std::size_t at = start == std::string::npos ? start : text.find(from, start);
    EXPECT_NE(at, std::string::npos) << anchor << " / " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The items every view here needs beside those of the style of every kind:
// the table float and the contents levels of the floats and of chapters,
// each with values of its own so that a change names one line.
std::string WithFloatsAndLevels(std::string style)
{
    // The float counts with alph, where the cases expect the figure to count with arabic, and has
    // a label text of its own. A view that showed or stored the wrong float would therefore be
    // noticed.
    const std::string table = "\\Float{\n   \\Name{table}\n   \\Mode{0}\n   \\Components{}\n   \\ParagraphType{BodyText}\n"
                              "   \\Font{BodyTextFont}\n   \\FloatCountApp{alph}\n   \\FloatLabelComps{Table \\tableCount }\n"
                              "   \\FloatXrefComps{}\n   \\FloatXrefFont{BodyTextFont}\n   \\TOCLabelComponents{}\n}\n";
    // Builds one contents level. The level number, the left margin to the number and the leader
    // dots are parameters, so that the levels differ in the lines the cases change; the other
    // values are the same for the three levels made here.
    auto level = [](const char* name, const char* number, const char* left, const char* dots) {
        return std::string("\\ContentsLevel{\n   \\Name{") + name + "}\n   \\Mode{0}\n   \\Level{" + number +
               "}\n   \\MakeTOCEntry{true}\n   \\LabelFont{BodyTextFont}\n   \\TOCTitleFont{BodyTextFont}\n"
               "   \\PgNoFont{BodyTextFont}\n   \\InterItemPenalty{0}\n   \\InterItemSkip{0 pt}\n"
               "   \\LabelComponents{}\n   \\LeftMarginToNumber{" +
               left +
               "}\n   \\LeftMarginToText{2.3 em}\n"
               "   \\RightMarginToNumber{2.55 em plus 1 fil}\n   \\RightMarginToText{0 pt}\n"
               "   \\ContinuationIndent{0 pt}\n   \\UseLeaderDots{" +
               dots +
               "}\n   \\MinDotLength{0 pt}\n"
               "   \\DotSeparation{4.5 pt}\n   \\UpperCase{false}\n}\n";
    };
    // The insert calls take the found positions directly, and std::string::insert throws for npos.
    // The style of every kind must keep the three places searched for here.
    const std::size_t paragraph = style.find("\\Paragraph{\n   \\Name{@AAB}");
    style.insert(paragraph, table);
    // Where the style file writes them: in the order of their names.
    style.insert(style.find("\\Index{"), level("table@toc", "1", "1.5 em", "false"));
    // Chapter and figure go before section, and the table's level after it, because saving writes
    // the levels by name. With any other order, a save that changes nothing would still differ
    // from the opened text.
    style.insert(style.find("\\ContentsLevel{\n   \\Name{section@toc}"),
                 level("chapter@toc", "0", "0 pt", "false") + level("figure@toc", "1", "0 pt", "true"));
    return style;
}

// Gives the base fixture the style to write to disk. The tests open that file through `path` and
// compare what they saved with `original`, the text it had at first.
class FormViewsTest : public stylesmith_ui_test::StyleViewsFixture {
protected:
    std::string StyleName() const override { return "floats.sty"; }
    std::string StyleText() const override
    {
        return WithFloatsAndLevels(stylesmith_ui_test::Contents(std::string(LW_TESTDATA_DIR) + "/stylesmith/everykind.sty"));
    }
    // Shows a command's view on an item of the chooser (or, in the table of
    // contents, on a division of the view's own list).
    static CWYRFormView* Show(CStylesmithFrame& frame, unsigned command, const std::string& name)
    {
        // The command comes first, since it creates the view whose list is then used. A refused
        // command gives null, which the tests check before they go on. An empty name keeps the
        // item the view chose by itself. The view is asked for again at the end, after the
        // selection has taken effect.
        if (!frame.OnCommand(command)) return nullptr;
        if (auto* contents = dynamic_cast<FVContents*>(frame.ItemView())) {
            if (!name.empty()) Select(*contents->divisions, name);
        } else if (!name.empty()) {
            Select(*frame.Chooser()->List(), name);
        }
        return frame.ItemView();
    }
    static void Select(QListWidget& list, const std::string& name)
    {
        // Setting the row has the same effect as a user's choice, so the view may save the old
        // item and load the new one. A name that is not listed leaves the selection as it was,
        // without a failure here; with equal names the last one is chosen.
        for (int i = 0; i < list.count(); ++i)
            if (list.item(i)->text().toStdString() == name) list.setCurrentRow(i);
    }
};

// One change to one control, with the line it must change in the saved style. `from` has to occur
// in the opened style, in the named block. A null `to` means that the change is refused or ignored
// and the file stays as it was.
struct ViewCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    std::string name;
    unsigned command;
    std::string select;  // the item chosen, or the division of the contents list
    std::string block;  // the item whose block holds the changed line
    // Acts on the control as a user would. It is run twice in a test, before Revert and before
    // Apply, so it must work again once the stored value is back.
    std::function<void(CWYRFormView&)> change;
    // Reads the control as text. The test compares this text before and after the change, so it
    // must come from the same control that `change` sets.
    std::function<std::string(CWYRFormView&)> shown;
    const char* from;
    const char* to;  // none: nothing is stored
    const char* warning;  // with no change stored: the save fails
};

// GoogleTest finds this function through the argument's type and prints the case's name instead of
// the bytes of the struct.
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

// Casting to a reference throws when the view is of another class, so a wrong command number ends
// the test with a failure instead of a null pointer being used.
template <class V> V& As(CWYRFormView& v) { return dynamic_cast<V&>(v); }

using EditOf = QLineEdit& (*)(CWYRFormView&);
using ButtonOf = QAbstractButton& (*)(CWYRFormView&);
using ComboOf = QComboBox& (*)(CWYRFormView&);

// A case that types into a line edit. The typed text is captured as a pointer, which is fine for
// the literals of the table but would not be for a temporary string. The getter is a plain
// function pointer; the lambdas in the table convert to it because they capture nothing.
ViewCase Typed(const char* name, unsigned command, const char* select, const char* block, EditOf edit, const char* typed, const char* from,
               const char* to, const char* warning = nullptr)
{
    return {name,
            command,
            select,
            block,
            [edit, typed](CWYRFormView& v) { edit(v).setText(typed); },
            [edit](CWYRFormView& v) { return edit(v).text().toStdString(); },
            from,
            to,
            warning};
}

// A case that clicks a box or a radio button and reads it back as "on" or "off". The test wants a
// visible change, so a radio button must not be the one already chosen: a click on that one would
// leave it checked.
ViewCase Clicked(const char* name, unsigned command, const char* select, const char* block, ButtonOf button, const char* from,
                 const char* to)
{
    return {name,
            command,
            select,
            block,
            [button](CWYRFormView& v) { button(v).click(); },
            [button](CWYRFormView& v) { return std::string(button(v).isChecked() ? "on" : "off"); },
            from,
            to,
            nullptr};
}

// A case that picks a combo entry by its text. In a combo that is not editable, a text missing
// from the list changes nothing, and the test then fails at its check that the shown text differs.
ViewCase Chosen(const char* name, unsigned command, const char* select, const char* block, ComboOf combo, const char* choice,
                const char* from, const char* to)
{
    return {name,
            command,
            select,
            block,
            [combo, choice](CWYRFormView& v) { combo(v).setCurrentText(choice); },
            [combo](CWYRFormView& v) { return combo(v).currentText().toStdString(); },
            from,
            to,
            nullptr};
}

// These accessors return the control's owner as its own class, so the cases below can name a
// control directly.
FVFloatCaption& Caption(CWYRFormView& v) { return As<FVFloatCaption>(v); }
FVFloatPlacement& Placement(CWYRFormView& v) { return As<FVFloatPlacement>(v); }
// This one and Toc both return a ContentsLevelForm, taken from two different views: the lists of
// floats and the table of contents. Their cases can therefore use the same control names and still
// test each view's own wiring.
ContentsLevelForm& Lof(CWYRFormView& v) { return As<FVLOFLOT>(v).form; }
ContentsLevelForm& Toc(CWYRFormView& v) { return As<FVContents>(v).form; }
FVIndex& Index(CWYRFormView& v) { return As<FVIndex>(v); }
CVInline& Inline(CWYRFormView& v) { return As<CVInline>(v); }
FVMath& Math(CWYRFormView& v) { return As<FVMath>(v); }
CVTheorem& Theorem(CWYRFormView& v) { return As<CVTheorem>(v); }

// The warning for a components text that cannot be read; the cases provoke it with a lone closing
// brace.
const char* const kNotAllowed = "'}' is not allowed in this context";
// Unlike the text above, this warning comes with a stored value: an empty rule name is saved as
// NONAME.
const char* const kNoName = "Found an invalid name.  Assuming 'NONAME'.";

// The block names the item that is written, which need not be the one the view is named for: the
// label components of the list of figures are stored in {figure}, its indents in {figure@toc}.
// Limits are tried on both sides: a count of 0 or 100 is stored and 101 is not, a fraction of 1 is
// stored and 1.5 is not. Those refusals are silent, while unreadable components and bad units give
// a warning. Components are typed as bare names, so figureCount is saved as \figureCount with a
// blank after it.
const ViewCase kCases[] = {
    // Float captions: the figure's (32793) and the table's (32794).
    Chosen(
        "FigureCaptionNumbering", 32793, "", "{figure}", [](CWYRFormView& v) -> QComboBox& { return Caption(v).numbering; }, "I, II, III",
        "\\FloatCountApp{arabic}", "\\FloatCountApp{Roman}"),
    Typed(
        "FigureCaptionComponents", 32793, "", "{figure}", [](CWYRFormView& v) -> QLineEdit& { return Caption(v).components; },
        "figureCount", "\\Components{}", "\\Components{\\figureCount }"),
    Chosen(
        "TableCaptionNumbering", 32794, "", "{table}", [](CWYRFormView& v) -> QComboBox& { return Caption(v).numbering; }, "A, B, C",
        "\\FloatCountApp{alph}", "\\FloatCountApp{Alph}"),
    Typed(
        "TableCaptionComponentsNotAllowed", 32794, "", "{table}", [](CWYRFormView& v) -> QLineEdit& { return Caption(v).components; }, "}",
        "\\Components{}", nullptr, kNotAllowed),
    // Float placement: every edit; values outside the range and texts that
    // are not values keep the stored value; a rule that is not a name is
    // stored as NONAME with the warning.
    Typed(
        "PlacementTopNum", 32789, "", "{GlobalParameters}", [](CWYRFormView& v) -> QLineEdit& { return Placement(v).topNum; }, "4",
        "\\TopNum{2}", "\\TopNum{4}"),
    Typed(
        "PlacementTopNumOutOfRange", 32789, "", "{GlobalParameters}", [](CWYRFormView& v) -> QLineEdit& { return Placement(v).topNum; },
        "101", "\\TopNum{2}", nullptr),
    Typed(
        "PlacementBottomNum", 32789, "", "{GlobalParameters}", [](CWYRFormView& v) -> QLineEdit& { return Placement(v).bottomNum; }, "0",
        "\\BottomNum{1}", "\\BottomNum{0}"),
    Typed(
        "PlacementTotalNum", 32789, "", "{GlobalParameters}", [](CWYRFormView& v) -> QLineEdit& { return Placement(v).totalNum; }, "100",
        "\\TotalNum{3}", "\\TotalNum{100}"),
    Typed(
        "PlacementDblTopNum", 32789, "", "{GlobalParameters}", [](CWYRFormView& v) -> QLineEdit& { return Placement(v).dblTopNum; }, "2",
        "\\DblTopNum{0}", "\\DblTopNum{2}"),
    Typed(
        "PlacementTopFrac", 32789, "", "{GlobalParameters}", [](CWYRFormView& v) -> QLineEdit& { return Placement(v).topFrac; }, "0.5",
        "\\TopFrac{0.7}", "\\TopFrac{0.5}"),
    Typed(
        "PlacementTopFracOutOfRange", 32789, "", "{GlobalParameters}", [](CWYRFormView& v) -> QLineEdit& { return Placement(v).topFrac; },
        "1.5", "\\TopFrac{0.7}", nullptr),
    Typed(
        "PlacementTopFracNotANumber", 32789, "", "{GlobalParameters}", [](CWYRFormView& v) -> QLineEdit& { return Placement(v).topFrac; },
        "most", "\\TopFrac{0.7}", nullptr),
    Typed(
        "PlacementTextFrac", 32789, "", "{GlobalParameters}", [](CWYRFormView& v) -> QLineEdit& { return Placement(v).textFrac; }, "0.1",
        "\\TextFrac{0.2}", "\\TextFrac{0.1}"),
    Typed(
        "PlacementBottomFrac", 32789, "", "{GlobalParameters}", [](CWYRFormView& v) -> QLineEdit& { return Placement(v).bottomFrac; }, "1",
        "\\BottomFrac{0.3}", "\\BottomFrac{1}"),
    Typed(
        "PlacementFloatPgFrac", 32789, "", "{GlobalParameters}", [](CWYRFormView& v) -> QLineEdit& { return Placement(v).floatPgFrac; },
        "0.8", "\\FloatPgFrac{0.5}", "\\FloatPgFrac{0.8}"),
    Typed(
        "PlacementDblTopFrac", 32789, "", "{GlobalParameters}", [](CWYRFormView& v) -> QLineEdit& { return Placement(v).dblTopFrac; },
        "0.7", "\\DblTopFrac{0}", "\\DblTopFrac{0.7}"),
    Typed(
        "PlacementDblFloatPgFrac", 32789, "", "{GlobalParameters}",
        [](CWYRFormView& v) -> QLineEdit& { return Placement(v).dblFloatPgFrac; }, "0.5", "\\DblFloatPgFrac{0}", "\\DblFloatPgFrac{0.5}"),
    Typed(
        "PlacementFloatSep", 32789, "", "{GlobalParameters}", [](CWYRFormView& v) -> QLineEdit& { return Placement(v).floatSep; },
        "10 pt plus 1 fil", "\\FloatSep{12 pt plus 2 pt minus 2 pt}", "\\FloatSep{10 pt plus 1 fil}"),
    Typed(
        "PlacementTextFloatSep", 32789, "", "{GlobalParameters}", [](CWYRFormView& v) -> QLineEdit& { return Placement(v).textFloatSep; },
        "18 pt", "\\TextFloatSep{20 pt plus 2 pt minus 4 pt}", "\\TextFloatSep{18 pt}"),
    Typed(
        "PlacementInTextSep", 32789, "", "{GlobalParameters}", [](CWYRFormView& v) -> QLineEdit& { return Placement(v).inTextSep; }, "1 em",
        "\\InTextSep{12 pt plus 2 pt minus 2 pt}", "\\InTextSep{1 em}"),
    Typed(
        "PlacementDblFloatSep", 32789, "", "{GlobalParameters}", [](CWYRFormView& v) -> QLineEdit& { return Placement(v).dblFloatSep; },
        "6 pt", "\\DblFloatSep{0 pt}", "\\DblFloatSep{6 pt}"),
    Typed(
        "PlacementDblTextFloat", 32789, "", "{GlobalParameters}", [](CWYRFormView& v) -> QLineEdit& { return Placement(v).dblTextFloat; },
        "8 pt", "\\DblTextFloat{0 pt}", "\\DblTextFloat{8 pt}"),
    Typed(
        "PlacementGlueNotAGlue", 32789, "", "{GlobalParameters}", [](CWYRFormView& v) -> QLineEdit& { return Placement(v).floatSep; },
        "wide", "\\FloatSep{12 pt plus 2 pt minus 2 pt}", nullptr),
    Typed(
        "PlacementTopFigRule", 32789, "", "{GlobalParameters}", [](CWYRFormView& v) -> QLineEdit& { return *Placement(v).topFigRule; },
        "thinrule", "\\TopFigRule{none}", "\\TopFigRule{thinrule}"),
    Typed(
        "PlacementBottomFigRule", 32789, "", "{GlobalParameters}",
        [](CWYRFormView& v) -> QLineEdit& { return *Placement(v).bottomFigRule; }, "thinrule", "\\BottomFigRule{none}",
        "\\BottomFigRule{thinrule}"),
    Typed(
        "PlacementDblFigRuleNotAName", 32789, "", "{GlobalParameters}",
        [](CWYRFormView& v) -> QLineEdit& { return *Placement(v).dblFigRule; }, "", "\\DblFigRule{none}", "\\DblFigRule{NONAME}", kNoName),
    // The lists of figures (32791) and tables (32792).
    Typed(
        "FiguresLabelIndent", 32791, "", "{figure@toc}", [](CWYRFormView& v) -> QLineEdit& { return Lof(v).leftToNumber; }, "1 em",
        "\\LeftMarginToNumber{0 pt}", "\\LeftMarginToNumber{1 em}"),
    Typed(
        "FiguresLabelComponents", 32791, "", "{figure}", [](CWYRFormView& v) -> QLineEdit& { return Lof(v).components; }, "figureCount",
        "\\TOCLabelComponents{}", "\\TOCLabelComponents{\\figureCount }"),
    Typed(
        "FiguresLabelComponentsNotAllowed", 32791, "", "{figure}", [](CWYRFormView& v) -> QLineEdit& { return Lof(v).components; }, "}",
        "\\TOCLabelComponents{}", nullptr, kNotAllowed),
    Typed(
        "FiguresTitleIndent", 32791, "", "{figure@toc}", [](CWYRFormView& v) -> QLineEdit& { return Lof(v).leftToText; }, "3 em",
        "\\LeftMarginToText{2.3 em}", "\\LeftMarginToText{3 em}"),
    Typed(
        "FiguresTurnLineIndent", 32791, "", "{figure@toc}", [](CWYRFormView& v) -> QLineEdit& { return Lof(v).turnIndent; }, "1 em",
        "\\ContinuationIndent{0 pt}", "\\ContinuationIndent{1 em}"),
    Typed(
        "FiguresTitleRightIndent", 32791, "", "{figure@toc}", [](CWYRFormView& v) -> QLineEdit& { return Lof(v).rightToText; }, "2 em",
        "\\RightMarginToText{0 pt}", "\\RightMarginToText{2 em}"),
    Clicked(
        "FiguresUppercase", 32791, "", "{figure@toc}", [](CWYRFormView& v) -> QAbstractButton& { return *Lof(v).upperCase; },
        "\\UpperCase{false}", "\\UpperCase{true}"),
    Typed(
        "FiguresPageNumberIndent", 32791, "", "{figure@toc}", [](CWYRFormView& v) -> QLineEdit& { return Lof(v).rightToNumber; },
        "3 em plus 1 fil", "\\RightMarginToNumber{2.55 em plus 1 fil}", "\\RightMarginToNumber{3 em plus 1 fil}"),
    Clicked(
        "FiguresLeaderDots", 32791, "", "{figure@toc}", [](CWYRFormView& v) -> QAbstractButton& { return *Lof(v).leaderDots; },
        "\\UseLeaderDots{true}", "\\UseLeaderDots{false}"),
    Typed(
        "FiguresDotSeparation", 32791, "", "{figure@toc}", [](CWYRFormView& v) -> QLineEdit& { return Lof(v).dotSeparation; }, "3 pt",
        "\\DotSeparation{4.5 pt}", "\\DotSeparation{3 pt}"),
    Typed(
        "FiguresMinDotLength", 32791, "", "{figure@toc}", [](CWYRFormView& v) -> QLineEdit& { return Lof(v).minDotLength; }, "1 em",
        "\\MinDotLength{0 pt}", "\\MinDotLength{1 em}"),
    Typed(
        "FiguresSpaceBetweenEntries", 32791, "", "{figure@toc}", [](CWYRFormView& v) -> QLineEdit& { return Lof(v).interItemSkip; },
        "2 pt plus 1 pt", "\\InterItemSkip{0 pt}", "\\InterItemSkip{2 pt plus 1 pt}"),
    Typed(
        "FiguresPenalty", 32791, "", "{figure@toc}", [](CWYRFormView& v) -> QLineEdit& { return Lof(v).penalty; }, "-50",
        "\\InterItemPenalty{0}", "\\InterItemPenalty{-50}"),
    Typed(
        "TablesLabelIndent", 32792, "", "{table@toc}", [](CWYRFormView& v) -> QLineEdit& { return Lof(v).leftToNumber; }, "2 em",
        "\\LeftMarginToNumber{1.5 em}", "\\LeftMarginToNumber{2 em}"),
    // The table of contents, on the division chosen in its list.
    Typed(
        "ContentsLabelIndent", 32786, "section", "{section@toc}", [](CWYRFormView& v) -> QLineEdit& { return Toc(v).leftToNumber; }, "1 em",
        "\\LeftMarginToNumber{0 pt}", "\\LeftMarginToNumber{1 em}"),
    Typed(
        "ContentsLabelComponents", 32786, "section", "{section}", [](CWYRFormView& v) -> QLineEdit& { return Toc(v).components; },
        "sectionCount", "\\TOCLabelComponents{}", "\\TOCLabelComponents{\\sectionCount }"),
    Typed(
        "ContentsLabelComponentsNotAllowed", 32786, "section", "{section}", [](CWYRFormView& v) -> QLineEdit& { return Toc(v).components; },
        "}", "\\TOCLabelComponents{}", nullptr, kNotAllowed),
    Clicked(
        "ContentsHasEntry", 32786, "section", "{section@toc}",
        [](CWYRFormView& v) -> QAbstractButton& { return *As<FVContents>(v).hasEntry; }, "\\MakeTOCEntry{true}", "\\MakeTOCEntry{false}"),
    Typed(
        "ContentsTitleIndent", 32786, "section", "{section@toc}", [](CWYRFormView& v) -> QLineEdit& { return Toc(v).leftToText; }, "2 em",
        "\\LeftMarginToText{1.5 em}", "\\LeftMarginToText{2 em}"),
    Typed(
        "ContentsTurnLineIndent", 32786, "section", "{section@toc}", [](CWYRFormView& v) -> QLineEdit& { return Toc(v).turnIndent; },
        "1 em", "\\ContinuationIndent{0 pt}", "\\ContinuationIndent{1 em}"),
    Typed(
        "ContentsTitleRightIndent", 32786, "section", "{section@toc}", [](CWYRFormView& v) -> QLineEdit& { return Toc(v).rightToText; },
        "1 cm", "\\RightMarginToText{0 pt}", "\\RightMarginToText{1 cm}"),
    Clicked(
        "ContentsUppercase", 32786, "section", "{section@toc}", [](CWYRFormView& v) -> QAbstractButton& { return *Toc(v).upperCase; },
        "\\UpperCase{false}", "\\UpperCase{true}"),
    Typed(
        "ContentsPageNumberIndent", 32786, "section", "{section@toc}", [](CWYRFormView& v) -> QLineEdit& { return Toc(v).rightToNumber; },
        "2 em", "\\RightMarginToNumber{2.55 em plus 1 fil}", "\\RightMarginToNumber{2 em}"),
    Clicked(
        "ContentsLeaderDots", 32786, "section", "{section@toc}", [](CWYRFormView& v) -> QAbstractButton& { return *Toc(v).leaderDots; },
        "\\UseLeaderDots{true}", "\\UseLeaderDots{false}"),
    Typed(
        "ContentsDotSeparation", 32786, "section", "{section@toc}", [](CWYRFormView& v) -> QLineEdit& { return Toc(v).dotSeparation; },
        "5 pt", "\\DotSeparation{0 pt}", "\\DotSeparation{5 pt}"),
    Typed(
        "ContentsMinDotLength", 32786, "section", "{section@toc}", [](CWYRFormView& v) -> QLineEdit& { return Toc(v).minDotLength; },
        "2 em", "\\MinDotLength{0 pt}", "\\MinDotLength{2 em}"),
    Typed(
        "ContentsSpaceAfter", 32786, "section", "{section@toc}", [](CWYRFormView& v) -> QLineEdit& { return Toc(v).interItemSkip; }, "3 pt",
        "\\InterItemSkip{0 pt}", "\\InterItemSkip{3 pt}"),
    Typed(
        "ContentsPenalty", 32786, "section", "{section@toc}", [](CWYRFormView& v) -> QLineEdit& { return Toc(v).penalty; }, "100",
        "\\InterItemPenalty{0}", "\\InterItemPenalty{100}"),
    Typed(
        "ContentsPenaltyNotANumber", 32786, "section", "{section@toc}", [](CWYRFormView& v) -> QLineEdit& { return Toc(v).penalty; },
        "high", "\\InterItemPenalty{0}", nullptr),
    // The index.
    Typed(
        "IndexItemIndent", 32785, "", "{theindex}", [](CWYRFormView& v) -> QLineEdit& { return Index(v).itemIndent; }, "2 em",
        "\\ItemIndent{1 em}", "\\ItemIndent{2 em}"),
    Typed(
        "IndexSubitemIndent", 32785, "", "{theindex}", [](CWYRFormView& v) -> QLineEdit& { return Index(v).subitemIndent; }, "3 em",
        "\\SubitemIndent{2 em}", "\\SubitemIndent{3 em}"),
    Typed(
        "IndexIndentNotADimension", 32785, "", "{theindex}", [](CWYRFormView& v) -> QLineEdit& { return Index(v).itemIndent; }, "deep",
        "\\ItemIndent{1 em}", nullptr),
    Clicked(
        "IndexThreeColumns", 32785, "", "{theindex}", [](CWYRFormView& v) -> QAbstractButton& { return *Index(v).columns[2]; },
        "\\NumColumns{2}", "\\NumColumns{3}"),
    Clicked(
        "IndexOneColumn", 32785, "", "{theindex}", [](CWYRFormView& v) -> QAbstractButton& { return *Index(v).columns[0]; },
        "\\NumColumns{2}", "\\NumColumns{1}"),
    // An inline element.
    Typed(
        "InlineComponents", 32775, "keyword", "{keyword}", [](CWYRFormView& v) -> QLineEdit& { return Inline(v).components; }, "title",
        "\\Components{[\\CaptionText ]}", "\\Components{\\title }"),
    Typed(
        "InlineComponentsNotAllowed", 32775, "keyword", "{keyword}", [](CWYRFormView& v) -> QLineEdit& { return Inline(v).components; },
        "}", "\\Components{", nullptr, kNotAllowed),
    Clicked(
        "InlineFixedWidth", 32775, "keyword", "{keyword}", [](CWYRFormView& v) -> QAbstractButton& { return *Inline(v).fixedWidth; },
        "\\FixedWidth{true}", "\\FixedWidth{false}"),
    Clicked(
        "InlineRightJustify", 32775, "keyword", "{keyword}", [](CWYRFormView& v) -> QAbstractButton& { return *Inline(v).rightJustify; },
        "\\RightJustified{false}", "\\RightJustified{true}"),
    Typed(
        "InlineWidth", 32775, "keyword", "{keyword}", [](CWYRFormView& v) -> QLineEdit& { return *Inline(v).width; }, "2.5 cm",
        "\\Width{2 cm}", "\\Width{2.5 cm}"),
    Typed(
        "InlineWidthInParsecs", 32775, "keyword", "{keyword}", [](CWYRFormView& v) -> QLineEdit& { return *Inline(v).width; }, "2 parsecs",
        "\\Width{2 cm}", nullptr, "Error in Unit"),
    {"InlinePrintColour", 32775, "keyword", "{keyword}", [](CWYRFormView& v) { Inline(v).color.click(); },
     [](CWYRFormView& v) { return CColorControl::ColourText(Inline(v).color.Colour()); }, "\\PrintColor{R:0 G:0 B:0}",
     "\\PrintColor{R:128 G:255 B:0}", nullptr},
    // Mathematics.
    Chosen(
        "MathAppearance", 32788, "", "{DefaultMath}", [](CWYRFormView& v) -> QComboBox& { return Math(v).appearance; }, "i, ii, iii",
        "\\EqnCountApp{arabic}", "\\EqnCountApp{roman}"),
    Typed(
        "MathLabelComponentsNotAllowed", 32788, "", "{DefaultMath}", [](CWYRFormView& v) -> QLineEdit& { return Math(v).components; }, "}",
        "\\Label{", nullptr, kNotAllowed),
    Clicked(
        "MathLabelRight", 32788, "", "{DefaultMath}", [](CWYRFormView& v) -> QAbstractButton& { return *Math(v).labelRight; },
        "\\LabelsOnRight{false}", "\\LabelsOnRight{true}"),
    Clicked(
        "MathFlushLeft", 32788, "", "{DefaultMath}", [](CWYRFormView& v) -> QAbstractButton& { return *Math(v).flushLeft; },
        "\\EquationsFlushLeft{false}", "\\EquationsFlushLeft{true}"),
    Typed(
        "MathIndent", 32788, "", "{DefaultMath}", [](CWYRFormView& v) -> QLineEdit& { return Math(v).indent; }, "2 em",
        "\\MathIndent{0 pt}", "\\MathIndent{2 em}"),
    Typed(
        "MathSpaceAbove", 32788, "", "{DefaultMath}", [](CWYRFormView& v) -> QLineEdit& { return Math(v).above; }, "12 pt",
        "\\BeforeSkip{10 pt plus 2 pt minus 5 pt}", "\\BeforeSkip{12 pt}"),
    Typed(
        "MathShortSpaceAbove", 32788, "", "{DefaultMath}", [](CWYRFormView& v) -> QLineEdit& { return Math(v).shortAbove; },
        "3 pt plus 3 pt", "\\BeforeShortSkip{0 pt}", "\\BeforeShortSkip{3 pt plus 3 pt}"),
    Typed(
        "MathSpaceBelow", 32788, "", "{DefaultMath}", [](CWYRFormView& v) -> QLineEdit& { return Math(v).below; }, "8 pt",
        "\\AfterSkip{10 pt plus 2 pt minus 5 pt}", "\\AfterSkip{8 pt}"),
    Typed(
        "MathShortSpaceBelow", 32788, "", "{DefaultMath}", [](CWYRFormView& v) -> QLineEdit& { return Math(v).shortBelow; },
        "6 pt minus 3 pt", "\\AfterShortSkip{0 pt}", "\\AfterShortSkip{6 pt minus 3 pt}"),
    Typed(
        "MathColumnSep", 32788, "", "{DefaultMath}", [](CWYRFormView& v) -> QLineEdit& { return Math(v).colSep; }, "6 pt",
        "\\ArrayColSep{5 pt}", "\\ArrayColSep{6 pt}"),
    Typed(
        "MathRowStretch", 32788, "", "{DefaultMath}", [](CWYRFormView& v) -> QLineEdit& { return *Math(v).rowStretch; }, "1.5",
        "\\ArrayStretch{1}", "\\ArrayStretch{1.5}"),
    Typed(
        "MathRowStretchNotANumber", 32788, "", "{DefaultMath}", [](CWYRFormView& v) -> QLineEdit& { return *Math(v).rowStretch; }, "x",
        "\\ArrayStretch{1}", nullptr, "Error in number."),
    Typed(
        "MathRuleWidth", 32788, "", "{DefaultMath}", [](CWYRFormView& v) -> QLineEdit& { return Math(v).ruleWidth; }, "1 pt",
        "\\ArrayRuleWidth{0.4 pt}", "\\ArrayRuleWidth{1 pt}"),
    // Theorems.
    // The lemma counts within the theorem: in sequence, the one theorem
    // listed is the theorem (never the lemma itself).
    Clicked(
        "TheoremInSequence", 32779, "lemma", "{lemma}", [](CWYRFormView& v) -> QAbstractButton& { return *Theorem(v).inSequence; },
        "\\UseWithin{true}\n   \\CounterRef{theorem}", "\\UseWithin{false}\n   \\CounterRef{theorem}"),
    {"TheoremWithinSection", 32779, "theorem", "{theorem}",
     [](CWYRFormView& v) {
         // The theorem is numbered within a division at first, so the list holds divisions. The
         // row is found by exact text, because "subsection" also contains "section"; front() needs
         // that entry to be there.
         Theorem(v).counters->setCurrentRow(Theorem(v).counters->row(Theorem(v).counters->findItems("section", Qt::MatchExactly).front()));
     },
     [](CWYRFormView& v) { return Theorem(v).counters->currentItem()->text().toStdString(); }, "\\CounterRef{Document}",
     "\\CounterRef{section}", nullptr},
    Chosen(
        "TheoremStyle", 32779, "theorem", "{theorem}", [](CWYRFormView& v) -> QComboBox& { return *Theorem(v).style; }, "Change Break",
        "\\Style{plain}", "\\Style{changebreak}"),
    Typed(
        "TheoremSpaceAbove", 32779, "theorem", "{theorem}", [](CWYRFormView& v) -> QLineEdit& { return Theorem(v).above; }, "9 pt",
        "\\SkipBefore{6 pt plus 2 pt}", "\\SkipBefore{9 pt}"),
    Typed(
        "TheoremSpaceBelow", 32779, "theorem", "{theorem}", [](CWYRFormView& v) -> QLineEdit& { return Theorem(v).below; }, "4 pt",
        "\\SkipAfter{0 pt}", "\\SkipAfter{4 pt}"),
    Typed(
        "TheoremTagLabel", 32779, "theorem", "{theorem}", [](CWYRFormView& v) -> QLineEdit& { return *Theorem(v).leadIn; }, "Proposition",
        "\\LeadIn{Theorem}", "\\LeadIn{Proposition}"),
};

// Joins the fixture with the table, so each case runs on a freshly written style.
class FormViewCases : public FormViewsTest, public ::testing::WithParamInterface<ViewCase> {};

// Runs the same change through Revert, Apply and the frame's Save. The three steps build on each
// other: Revert must leave no trace, or the check after Apply would not show what Apply did.
TEST_P(FormViewCases, RevertApplyAndSaveStoreExactlyTheChange)
{
    const ViewCase& c = GetParam();
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The frame gets neither a recent-file list nor a function that asks for a style; the commands
    // used here open no other file.
    CStylesmithFrame frame(doc, nullptr, nullptr);
    frame.show();
    CWYRFormView* view = Show(frame, c.command, c.select);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isEnabled());
    // The command must bring up the view made for its item, not the CItemParamsView.
    EXPECT_EQ(dynamic_cast<CItemParamsView*>(view), nullptr);
    // Showing a view and loading an item must not count as a change.
    EXPECT_FALSE(doc.IsModified());
    const std::string loaded = c.shown(*view);

    // Revert shows the stored value again; nothing is stored.
    c.change(*view);
    // Without this check, a change that did nothing would pass the Revert test below.
    EXPECT_NE(c.shown(*view), loaded);
    view->SendMessage(WM_ITEM_REVERT, 0, 0);
    EXPECT_EQ(c.shown(*view), loaded);
    EXPECT_FALSE(doc.IsModified());

    // Apply stores the change (or refuses it) and the view stays.
    c.change(*view);
    // Cleared here, so the count below is that of the second change and its Apply.
    warnings.clear();
    view->SendMessage(WM_ITEM_APPLY, 0, 0);
    // The document becomes modified exactly when the case has a text to store; a refused value
    // leaves it clean.
    EXPECT_EQ(doc.IsModified(), c.to != nullptr);
    // A warning does not by itself mean a refusal: the case of the NONAME rule has both a warning
    // and a stored text. Where nothing is stored, the view also answers 0 to the save message,
    // with which it refuses to be left.
    if (c.warning) {
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], c.warning);
        if (!c.to) { EXPECT_EQ(view->SendMessage(WM_ITEM_SAVE, 0, 0), 0); }
    } else {
        // The streamed text is evaluated when the check fails, and then the vector has a first
        // element; reading it unconditionally would not be allowed on an empty vector.
        EXPECT_TRUE(warnings.empty()) << warnings.front();
    }
    // After Apply, Revert loads the stored value, so the view shows the new one if it was stored
    // and the first one if not. It also clears a refused text out of the control; otherwise the
    // frame's Save just below would be refused as well.
    view->SendMessage(WM_ITEM_REVERT, 0, 0);
    EXPECT_EQ(c.shown(*view) != loaded, c.to != nullptr);

    ASSERT_TRUE(frame.OnCommand(kCommandSave));
    // A case that stores nothing does not pass through Replaced, so this is where a mistyped
    // `from` in such a case is found.
    EXPECT_NE(original.find(c.from), std::string::npos);
    // For a stored change the whole file must equal the opened text with that one place replaced.
    // For any other case it must be the opened text itself, so a side effect on another line fails
    // too.
    const std::string expected = c.to ? Replaced(original, "\\Name" + c.block, c.from, c.to) : original;
    EXPECT_SAME_TEXT(Contents(path), expected);
}

// The case's name ends the test's name, so one control can be run alone with a filter.
INSTANTIATE_TEST_SUITE_P(Views, FormViewCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ViewCase>& info) { return info.param.name; });

}  // namespace

namespace {

// A view's window text, help topic and sample for each float.
TEST_F(FormViewsTest, EachCaptionCommandShowsItsOwnFloat)
{
    // Both commands show a view of the same class. The float, the counter's name, the titles, the
    // sample and the help topic are what tell them apart, and they are checked for the two
    // commands in one frame, one after the other.
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CStylesmithFrame frame(doc, nullptr, nullptr);
    std::vector<int> topics;
    // The help hook collects the topic instead of showing it. It refers to the local vector and is
    // taken out at the end of the test.
    SetFormViewHelp([&](int topic) { topics.push_back(topic); });
    const struct {
        unsigned command;
        const char *counter, *title, *sample, *paragraphTitle;
        int help;
        const char* floatName;
    } floats[] = {
        {32793, "figureCount", "Floating Figure Caption", "sampflof.tex", "Floating Figure Caption Paragraph Format", 245, "figure"},
        {32794, "tableCount", "Floating Table Caption", "sampflot.tex", "Floating Table Caption Paragraph Format", 250, "table"}};
    // On the second round the frame already shows the figure's caption, so anything left over from
    // it would be found in the table's.
    for (const auto& f : floats) {
        SCOPED_TRACE(f.title);
        ASSERT_TRUE(frame.OnCommand(f.command));
        auto& view = dynamic_cast<FVFloatCaption&>(*frame.ItemView());
        EXPECT_EQ(view.Float(), doc.Style()->FindItem(f.floatName));
        EXPECT_EQ(view.counterName->text().toStdString(), f.counter);
        EXPECT_EQ(view.windowTitle().toStdString(), f.title);
        EXPECT_EQ(view.m_strSampleFile, f.sample);
        EXPECT_EQ(view.paragraph.Caption(), f.paragraphTitle);
        // Revert reloads the float last shown.
        view.SendMessage(WM_ITEM_REVERT, 0, 0);
        EXPECT_EQ(view.Float(), doc.Style()->FindItem(f.floatName));
        // Cleared just before the help message, so the comparison below sees one request and its
        // topic.
        topics.clear();
        view.SendMessage(WM_ITEM_HELP, 0, 0);
        EXPECT_EQ(topics, std::vector<int>{f.help});
    }
    SetFormViewHelp(nullptr);
}

// The cross-reference dialogs of the float captions and of mathematics:
// OK stores the components typed, Cancel nothing.
TEST_F(FormViewsTest, CrossReferencesAreStoredOnOkOnly)
{
    // The expected text also supplies what is typed, so the two cannot drift apart.
    const struct {
        unsigned command;
        const char* block;
        const char* from;
        const char* to;
    } formats[] = {{32793, "{figure}", "\\FloatXrefComps{}", "\\FloatXrefComps{\\figureCount }"},
                   {32794, "{table}", "\\FloatXrefComps{}", "\\FloatXrefComps{\\tableCount }"},
                   {32788, "{DefaultMath}", "\\EqnXrefComps{(\\equationCount )}", "\\EqnXrefComps{\\equationCount }"}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.block);
        // The round before saved its change to this file, so the first text is put back; the
        // expected text is built from `original`.
        WriteFileAtomically(path, original);
        CStylesmithDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        CStylesmithFrame frame(doc, nullptr, nullptr);
        ASSERT_TRUE(frame.OnCommand(f.command));
        // The three commands lead to two view classes, each with a button of its own for the
        // dialog.
        QPushButton* button = f.command == 32788 ? dynamic_cast<FVMath&>(*frame.ItemView()).crossReferences
                                                 : dynamic_cast<FVFloatCaption&>(*frame.ItemView()).crossReference;
        // Takes the command name out of the expected text: from behind the second backslash up to
        // the blank. In \FloatXrefComps{\figureCount } that backslash is at 16 and the blank at
        // 28, so 28 - 16 - 1 = 11 characters give figureCount.
        const std::string counter = std::string(f.to).substr(std::string(f.to).find('\\', 1) + 1,
                                                             std::string(f.to).find(' ') - std::string(f.to).find('\\', 1) - 1);
        // The first round types the same text but answers 2, so it shows that a typed text alone
        // is not stored. The document must still be unmodified when the second round starts.
        SetDialogRunner([&](QDialog& d) {
            auto& dialog = dynamic_cast<CXRefdlg&>(d);
            dialog.components.setText(QString::fromStdString(counter));
            return 2;  // Cancel
        });
        button->click();
        EXPECT_FALSE(doc.IsModified());
        SetDialogRunner([&](QDialog& d) {
            auto& dialog = dynamic_cast<CXRefdlg&>(d);
            dialog.components.setText(QString::fromStdString(counter));
            // OK is clicked and the dialog's own result is returned, so whatever the dialog does
            // on OK takes part in the test; a refusal would give 2 and fail the check below.
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            return dialog.result() == QDialog::Accepted ? 1 : 2;
        });
        button->click();
        SetDialogRunner(nullptr);
        EXPECT_TRUE(doc.IsModified());
        ASSERT_TRUE(frame.OnCommand(kCommandSave));
        EXPECT_SAME_TEXT(Contents(path), Replaced(original, "\\Name" + std::string(f.block), f.from, f.to));
    }
}

// Each font button of these views edits a private copy of its font when
// pressed and changed; the shared font stays as it was, and a dialog
// cancelled changes nothing.
template <class Item> CFontParam& FontOf(const char* item, CFontParam Item::*member)
{
    // Looks the item up in the current style at each call, so it needs an open document. A missing
    // item or one of another class is not turned into a default: the test must name an item of
    // class Item.
    return dynamic_cast<Item&>(*GetCurrentStyle()->FindItem(item)).*member;
}

TEST_F(FormViewsTest, FontButtonsEditAPrivateCopyAndLeaveTheSharedFont)
{
    // `param` is a function and not a reference, because the table is built before any document is
    // open and each round opens a new one with new items.
    const struct {
        const char* name;
        unsigned command;
        const char* select;
        CFontControl& (*button)(CWYRFormView&);
        CFontParam& (*param)();
    } fonts[] = {
        {"caption", 32793, "", [](CWYRFormView& v) -> CFontControl& { return Caption(v).font; },
         []() -> CFontParam& { return FontOf("figure", &CFloatEnvironment::Font); }},
        {"list of figures", 32791, "", [](CWYRFormView& v) -> CFontControl& { return Lof(v).labelFont; },
         []() -> CFontParam& { return FontOf("figure@toc", &CContentsLevel::LabelFont); }},
        {"contents", 32786, "section", [](CWYRFormView& v) -> CFontControl& { return Toc(v).titleFont; },
         []() -> CFontParam& { return FontOf("section@toc", &CContentsLevel::TOCTitleFont); }},
        {"index", 32785, "", [](CWYRFormView& v) -> CFontControl& { return Index(v).font; },
         []() -> CFontParam& { return FontOf("theindex", &CIndex::Font); }},
        {"inline", 32775, "keyword", [](CWYRFormView& v) -> CFontControl& { return Inline(v).font; },
         []() -> CFontParam& { return FontOf("keyword", &CInline::Font); }},
        {"math", 32788, "", [](CWYRFormView& v) -> CFontControl& { return Math(v).labelFont; },
         []() -> CFontParam& { return FontOf("DefaultMath", &CMath::LabelFont); }},
        {"theorem", 32779, "theorem", [](CWYRFormView& v) -> CFontControl& { return Theorem(v).bodyFont; },
         []() -> CFontParam& { return FontOf("theorem", &CTheorem::BodyFont); }},
    };
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.name);
        CStylesmithDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        CStylesmithFrame frame(doc, nullptr, nullptr);
        CWYRFormView* view = Show(frame, f.command, f.select);
        ASSERT_NE(view, nullptr);
        // The name the parameter refers to before anything is pressed. Names that begin with '@'
        // are those of private copies, so a font that already had one could not show that a copy
        // is made. rfind with position 0 tests the beginning of the name alone.
        const std::string shared = f.param().ItemName();
        ASSERT_EQ(shared.rfind('@', 0), std::string::npos);
        auto* sharedFont = dynamic_cast<CFontNFSS*>(doc.Style()->FindItem(shared));
        ASSERT_NE(sharedFont, nullptr);
        // Kept as a value, to show at the end that the shared font was not edited in place.
        const std::string sharedSeries = sharedFont->Series.Value();
        // A cancelled dialog first: the parameter must still refer to the shared font, and no copy
        // may count as a change.
        SetDialogRunner([](QDialog&) { return 2; });
        f.button(*view).click();
        EXPECT_EQ(f.param().ItemName(), shared);
        EXPECT_FALSE(doc.IsModified());
        SetDialogRunner([](QDialog& d) {
            auto& font = dynamic_cast<CFontSelect&>(d);
            // Sets the dialog's field directly, then emits the button box's accepted signal, which
            // has the effect of OK without a search for the button. The 1 returned tells the
            // caller that the dialog was accepted.
            font.weight = "Bold";
            QMetaObject::invokeMethod(font.findChild<QDialogButtonBox*>(), "accepted");
            return 1;
        });
        f.button(*view).click();
        SetDialogRunner(nullptr);
        // Read again through the parameter, which by now refers to another item. Its name begins
        // with '@' and its series is the chosen one, while the font found before the click keeps
        // its old series.
        auto* chosen = dynamic_cast<CFontNFSS*>(f.param().Item());
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->Name().rfind('@', 0), 0u);
        EXPECT_EQ(chosen->Series.Value(), "Bold");
        EXPECT_EQ(sharedFont->Series.Value(), sharedSeries);
        EXPECT_TRUE(doc.IsModified());
    }
}

// An item of another kind handed to a view of the chooser's items: the
// view is disabled, says so once and stores nothing.
TEST_F(FormViewsTest, AnItemOfAnotherKindDisablesTheViewAndStoresNothing)
{
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // An existing item that is neither an inline element nor a theorem. It comes from the open
    // document, so the test also sees whether that document was changed.
    CStyleItem* wrong = doc.Style()->FindItem("ShellDescriptor");
    CVInline inlineView;
    CVTheorem theorem;
    // The two views are made without a frame, so the test sends what they need itself: the initial
    // update first, then the load. The casts give both list elements one type, as the initializer
    // list requires.
    for (CWYRFormView* view : {static_cast<CWYRFormView*>(&inlineView), static_cast<CWYRFormView*>(&theorem)}) {
        warnings.clear();
        view->OnInitialUpdate();
        view->SendMessage(WM_ITEM_LOAD, 0, ItemParam(wrong));
        EXPECT_FALSE(view->isEnabled());
        EXPECT_EQ(warnings, std::vector<std::string>{"Internal Style Editor Error."});
        // Saving answers 1 although there is nothing to save; a 0 would mean that the view refuses
        // to be left.
        EXPECT_EQ(view->SendMessage(WM_ITEM_SAVE, 0, 0), 1);
        // No item at all (an empty list): disabled without a word.
        warnings.clear();
        EXPECT_EQ(view->SendMessage(WM_ITEM_LOAD, 0, 0), 1);
        EXPECT_FALSE(view->isEnabled());
        EXPECT_TRUE(warnings.empty());
    }
    EXPECT_FALSE(doc.IsModified());
}

// A style without the items a view of one item needs.
TEST_F(FormViewsTest, AStyleWithoutTheItemsLeavesTheViewsDisabledOrRefusing)
{
    // Removes the table float and the global parameters from the style. The level table@toc stays,
    // because the name is searched with its closing brace.
    std::string bare = original;
    for (const char* name : {"table", "GlobalParameters"}) {
        const std::size_t at = bare.find(std::string("\\Name{") + name + "}");
        // An item starts with a backslash at the beginning of a line, while its own lines are
        // indented. Going back from the name to the last line break followed by a backslash
        // therefore finds the item's first line; the 1 added keeps the line break before it. The
        // end is taken behind the closing brace on its own line, whose three characters are \n}\n.
        const std::size_t start = bare.rfind("\n\\", at) + 1;
        const std::size_t end = bare.find("\n}\n", at) + 3;
        bare.erase(start, end - start);
    }
    WriteFileAtomically(path, bare);
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CStylesmithFrame frame(doc, nullptr, nullptr);
    ASSERT_TRUE(frame.OnCommand(32794));
    // The caption view tells the missing float in the place of the counter's name, whereas the
    // list of tables below tells it with a warning. Clearing the warnings between the two keeps
    // them apart.
    auto& caption = dynamic_cast<FVFloatCaption&>(*frame.ItemView());
    EXPECT_FALSE(caption.isEnabled());
    EXPECT_EQ(caption.counterName->text().toStdString(), "The style has no table float.");
    warnings.clear();
    ASSERT_TRUE(frame.OnCommand(32792));
    EXPECT_FALSE(frame.ItemView()->isEnabled());
    EXPECT_EQ(warnings, std::vector<std::string>{"The style has no table float."});
    // Float placement: the load and the save answer 0, so the frame keeps
    // the view; nothing is stored.
    FVFloatPlacement placement;
    // This view is built directly, so its two answers can be read; through the frame, only the
    // effect would be seen.
    placement.OnInitialUpdate();
    EXPECT_EQ(placement.SendMessage(WM_ITEM_LOAD, 0, 0), 0);
    EXPECT_EQ(placement.SendMessage(WM_ITEM_SAVE, 0, 0), 0);
    EXPECT_FALSE(doc.IsModified());
}

// The theorem's counter list: divisions and "Document" while numbered
// within, the other theorems in sequence; a style keyword outside the
// table is said at load and stored as plain.
TEST_F(FormViewsTest, TheTheoremListsItsCountersAndMendsAnUnknownStyle)
{
    // The changed keyword is written before the document is opened. At the end the saved file must
    // equal `original` again, which proves that the mended keyword was stored as plain and that
    // nothing else changed.
    WriteFileAtomically(path, Replaced(original, "\\Name{theorem}", "\\Style{plain}", "\\Style{fancy}"));
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CStylesmithFrame frame(doc, nullptr, nullptr);
    warnings.clear();
    // Choosing the theorem loads it, and this load gives the warning; the combo then shows the
    // style that was assumed.
    auto& view = dynamic_cast<CVTheorem&>(*Show(frame, 32779, "theorem"));
    EXPECT_EQ(warnings, std::vector<std::string>{"Error in theorem style.  Assuming Plain"});
    EXPECT_EQ(view.style->currentText().toStdString(), "Plain");
    // Reads the list anew at each call, because the view fills it again when the kind of numbering
    // changes.
    auto entries = [&] {
        std::vector<std::string> names;
        for (int i = 0; i < view.counters->count(); ++i) names.push_back(view.counters->item(i)->text().toStdString());
        return names;
    };
    EXPECT_TRUE(view.within->isChecked());
    EXPECT_EQ(entries(), (std::vector<std::string>{"Document", "chapter", "section", "subsection"}));
    EXPECT_EQ(view.counters->currentItem()->text().toStdString(), "Document");
    // The list changes from divisions to theorems. The theorem itself is left out, so the lemma is
    // the one entry, and the first row becomes current so that there is a valid choice.
    view.inSequence->click();
    EXPECT_EQ(entries(), std::vector<std::string>{"lemma"});
    EXPECT_EQ(view.counters->currentRow(), 0);
    view.inSequence->click();  // already chosen: nothing changes
    EXPECT_EQ(entries(), std::vector<std::string>{"lemma"});
    // Back to the four divisions, with the first row current again. That row is "Document", the
    // counter stored in the style, so the two changes cancel out and the save below gives the
    // first text.
    view.within->click();
    EXPECT_EQ(entries().size(), 4u);
    EXPECT_EQ(view.counters->currentRow(), 0);
    ASSERT_TRUE(frame.OnCommand(kCommandSave));
    EXPECT_SAME_TEXT(Contents(path), original);
}

// The table of contents makes the contents level of a division that has
// none, with the division's level; the special entries have no division.
TEST_F(FormViewsTest, AChosenDivisionGetsItsContentsLevel)
{
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CStylesmithFrame frame(doc, nullptr, nullptr);
    // Makes sure that the level found after the choice was made by the view and not read from the
    // file.
    ASSERT_EQ(doc.Style()->FindItem("subsection@toc"), nullptr);
    auto& view = dynamic_cast<FVContents&>(*Show(frame, 32786, "subsection"));
    auto* level = dynamic_cast<CContentsLevel*>(doc.Style()->FindItem("subsection@toc"));
    ASSERT_NE(level, nullptr);
    // The new level takes the number of its division, 2 for a subsection, and the form works on
    // that same item.
    EXPECT_EQ(level->Level.Int(), 2);
    EXPECT_EQ(view.form.level, level);
    // This entry gets a level too, with the number 1. It has no division to hold label components,
    // so that field is empty and disabled.
    Select(*view.divisions, "specialtocentry");
    auto* special = dynamic_cast<CContentsLevel*>(doc.Style()->FindItem("specialtocentry@toc"));
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->Level.Int(), 1);
    EXPECT_TRUE(view.form.components.text().isEmpty());
    EXPECT_FALSE(view.form.components.isEnabled());
    // Choosing the subsection a second time must find the level made before, not make another one.
    Select(*view.divisions, "subsection");
    EXPECT_EQ(view.form.level, level);
    // Without an entry every level control is disabled but the box itself.
    Select(*view.divisions, "section");
    ASSERT_TRUE(view.hasEntry->isChecked());
    // The click takes the entry away and disables the whole form, while the box itself stays
    // enabled; the second click could not bring the form back otherwise.
    view.hasEntry->click();
    for (QWidget* w : view.form.Controls()) EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(view.hasEntry->isEnabled());
    view.hasEntry->click();
    EXPECT_TRUE(view.form.leftToNumber.isEnabled());
    // A components text that does not read keeps the division chosen.
    view.form.components.setText("}");
    // The selection tries to save the section first, and that fails on the text just typed. The
    // list goes back to the section, so the text and the division it belongs to stay together.
    warnings.clear();
    Select(*view.divisions, "chapter");
    EXPECT_EQ(warnings, std::vector<std::string>{kNotAllowed});
    EXPECT_EQ(view.divisions->currentItem()->text().toStdString(), "section");
}

// The sample of the contents preview: the divisions of levels 1 to 5 by
// level, whatever their order in the list.
TEST_F(FormViewsTest, TheContentsSampleListsTheDivisionsByLevel)
{
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CStylesmithFrame frame(doc, nullptr, nullptr);
    // An empty name keeps the view's own first choice; the sample depends on the divisions of the
    // style, not on the one chosen.
    auto& view = dynamic_cast<FVContents&>(*Show(frame, 32786, ""));
    // The subsection's level made 1 and the section's 2: the list's order
    // (section before subsection) is not the sample's.
    dynamic_cast<CDivision&>(*doc.Style()->FindItem("subsection")).Level.SetInt(1);
    // With levels 1 and 2 exchanged, a sample in list order would begin with the section, and one
    // by level begins with the subsection.
    dynamic_cast<CDivision&>(*doc.Style()->FindItem("section")).Level.SetInt(2);
    // Each division gives a short title and a long one, the second to show how lines wrap. The
    // chapter is in the view's list but not in this sample.
    EXPECT_EQ(view.SampleText(), "\\documentclass{stylesmithbase}\n\\usepackage{stylesmithtemp}\n\\input wyrlatex\n\\begin{document}\n\n"
                                 "\\TableOfContents\n\\newpage\n"
                                 "\\subsection{A sample subsection title}\n"
                                 "\\subsection{A somewhat longer sample subsection title so you can observe wrap around effects}\n"
                                 "\\section{A sample section title}\n"
                                 "\\section{A somewhat longer sample section title so you can observe wrap around effects}\n"
                                 "\\end{document}\n");
    // The theorem's sample needs no view: the function takes the name of the environment and puts
    // the sample statement between two paragraphs.
    EXPECT_EQ(CVTheorem::SampleText("thm"),
              "\\documentclass{stylesmithbase}\n\\usepackage{stylesmithtemp}\n\\input wyrlatex\n\\begin{document}\n\n"
              "\\sampleparA\n\\begin{thm}\n\\samplethm\n\\end{thm}\n\\sampleparB\n\\end{document}\n");
}

TEST_F(FormViewsTest, OddColumnCountsShowOneAndAnUncheckedWidthIsDisabled)
{
    // Values on both sides of the three choices: none, one too many and a negative count.
    for (const char* count : {"0", "4", "-2"}) {
        SCOPED_TRACE(count);
        // The file is written anew from `original` in each round, because the round before saved
        // its own result there.
        WriteFileAtomically(path, Replaced(original, "\\Name{theindex}", "\\NumColumns{2}", std::string("\\NumColumns{") + count + "}"));
        CStylesmithDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        CStylesmithFrame frame(doc, nullptr, nullptr);
        auto& index = dynamic_cast<FVIndex&>(*Show(frame, 32785, ""));
        EXPECT_TRUE(index.columns[0]->isChecked());
        // Nothing was touched in the view, yet the save stores the button shown: 0, 4 and -2 all
        // become 1.
        ASSERT_TRUE(frame.OnCommand(kCommandSave));
        EXPECT_SAME_TEXT(Contents(path), Replaced(original, "\\Name{theindex}", "\\NumColumns{2}", "\\NumColumns{1}"));
    }
    // Opens the file as the last round left it. Its column count is 1 by now, which has no bearing
    // on the inline element used here.
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CStylesmithFrame frame(doc, nullptr, nullptr);
    auto& element = dynamic_cast<CVInline&>(*Show(frame, 32775, "keyword"));
    EXPECT_TRUE(element.width->isEnabled());
    // Unchecking the box disables the width, its label and the justification. This is a matter of
    // the view alone, so the document stays unmodified until the view is applied or saved.
    element.fixedWidth->click();
    for (QWidget* w : std::initializer_list<QWidget*>{element.width, element.widthLabel, element.rightJustify})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_FALSE(doc.IsModified());
}

// The label components of equations live in two parameters, kept equal:
// a style where they differ shows the second and saves both.
TEST_F(FormViewsTest, TheEquationLabelGoesIntoBothOfItsParameters)
{
    // Changes one of the two parameters, so that they differ: \Label loses its parentheses and
    // \EqnLabelComps keeps them.
    WriteFileAtomically(path, Replaced(original, "\\Name{DefaultMath}", "\\Label{(\\equationCount )}", "\\Label{\\equationCount }"));
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CStylesmithFrame frame(doc, nullptr, nullptr);
    auto& math = dynamic_cast<FVMath&>(*Show(frame, 32788, ""));
    // Kept for the last check: an opening parenthesis in it shows that the text came from
    // \EqnLabelComps.
    const QString shown = math.components.text();
    // Literal text is typed in quotes and a counter by its bare name, so this is stored as Eq
    // \equationCount with a blank after it.
    math.components.setText("\"Eq \" equationCount");
    ASSERT_TRUE(frame.OnCommand(kCommandSave));
    // Both parameters must hold the new text. The first replacement starts from `original`, where
    // \Label still has its parentheses; the second works on the result of the first.
    std::string expected = Replaced(original, "\\Name{DefaultMath}", "\\Label{(\\equationCount )}", "\\Label{Eq \\equationCount }");
    expected = Replaced(expected, "\\Name{DefaultMath}", "\\EqnLabelComps{(\\equationCount )}", "\\EqnLabelComps{Eq \\equationCount }");
    EXPECT_SAME_TEXT(Contents(path), expected);
    EXPECT_NE(shown.toStdString().find('('), std::string::npos);
}

}  // namespace

namespace {

// The previews typeset their sample with the style as edited: a change
// made in the view is in the typeset text.
class FormViewPreviewTest : public FormViewsTest {
protected:
    void SetUp() override
    {
        FormViewsTest::SetUp();
        // A viewer that ends at once, so the preview can go through its last step without opening
        // a window. It must be executable, hence the permissions set below.
        WriteFileAtomically(folder + "/viewer.sh", "#!/bin/sh\nexit 0\n");
        std::filesystem::permissions(folder + "/viewer.sh", std::filesystem::perms::owner_all);
        // The commands run by the preview come from these settings. In nonstop mode, pdflatex does
        // not wait for an answer when it meets an error, which would leave a test hanging.
        WriteFileAtomically(folder + "/stylesmith.ini",
                            "[Test]\nTrueTeXcmd=pdflatex -interaction=nonstopmode\nDVISHOWcmd=" + folder + "/viewer.sh\nTeXTimeLimit=60\n");
        // The file has just been rewritten, so the settings are closed and opened again to take
        // the new values.
        CloseSettingsFile();
        OpenSettingsFile(folder + "/stylesmith");
        SetMacrosFolder(folder + "/");
        // The class, the macros and the sample texts are copied beside the style, which is where
        // the typeset sample has to find them.
        for (const char* file : {"stylesmithbase.cls", "wyrlatex.tex", "sampmath.tex", "sampidx.tex", "sampbib.tex"})
            std::filesystem::copy_file(std::string(LW_RUNTIME_DIR) + "/" + file, folder + "/" + file);
        InstallPreviewRunner();
    }
    void TearDown() override
    {
        // The document was a variable of the test body and is gone by now, so the preview must let
        // go of it before anything else is taken down. The base comes last, since the settings
        // opened here belong to its folder.
        SetPreviewDocument(nullptr);
        SetPreviewRunner({});
        CloseSettingsFile();
        FormViewsTest::TearDown();
    }
    // The view's preview, to its end; the text of the PDF it made.
    std::string Previewed(CWYRFormView& view)
    {
        // The message starts the preview but does not wait for it. No event loop runs in the test,
        // so the timer messages that move the preview on are sent by hand, about ten a second.
        // After 600 rounds, roughly a minute, the loop gives up and the text is read as it is.
        view.SendMessage(WM_ITEM_PREVIEW, 0, 0);
        for (int i = 0; i < 600 && PreviewPending(); ++i) {
            view.SendMessage(WM_TIMER, static_cast<WPARAM>(PreviewTimerId()), 0);
            // Asked again after the timer message, so a preview that has just ended costs no
            // further wait.
            if (PreviewPending()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const std::string pdf = PreviewOutputPath(view.m_strSampleFile, true);
        const std::string text = pdf + ".txt";
        // A text left by the preview before must not be taken for this one's. If the conversion
        // fails, the result is empty, and the search for a text in it then fails in the test.
        std::filesystem::remove(text);
        if (std::system(("pdftotext '" + pdf + "' '" + text + "'").c_str()) != 0) return {};
        return Contents(text);
    }
};

// One preview check: `before` must be in the text typeset from the style as opened, `after` in the
// text typeset once the change is made and not earlier. Without a change, `after` is not read and
// may be null.
struct PreviewCase {
    const char* name;
    unsigned command;
    const char* select;
    std::function<void(CWYRFormView&)> change;  // none: the sample is only typeset
    const char* before;
    const char* after;
};

// Prints a failing case by its name, as for the cases of the views.
void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.name; }

// The texts are those pdftotext gives, so each names what a reader of the page would see. The
// theorem numbered within a section becomes 0.1, because its sample has no section and that
// counter is still 0. Since `after` must be absent at first, the single letter "i" of the page
// number case needs a sample text without that letter.
const PreviewCase kPreviews[] = {
    {"MathAppearance", 32788, "", [](CWYRFormView& v) { Math(v).appearance.setCurrentText("I, II, III"); }, "(1)", "(I)"},
    {"MathLabel", 32788, "", [](CWYRFormView& v) { Math(v).components.setText("\"Eq \" equationCount"); }, "(2)", "Eq 2"},
    {"ContentsInCapitals", 32786, "section", [](CWYRFormView& v) { Toc(v).upperCase->click(); }, "1 A sample section title",
     "1 A SAMPLE SECTION TITLE"},
    {"TheoremHeadingStyle", 32779, "theorem", [](CWYRFormView& v) { Theorem(v).style->setCurrentText("Change"); },
     "theorem 1 Every sample statement", "1 theorem Every sample statement"},
    {"TheoremNumberedWithin", 32779, "theorem",
     [](CWYRFormView& v) {
         // The row is found by its exact text, as in the table of the views; the theorem's list
         // holds divisions at this point.
         Theorem(v).counters->setCurrentRow(Theorem(v).counters->row(Theorem(v).counters->findItems("section", Qt::MatchExactly).front()));
     },
     "theorem 1 Every", "theorem 0.1 Every"},
    {"ExceptionalPageNumbering", 32780, "TitlePage",
     [](CWYRFormView& v) {
         // Both steps are needed for the changed page number: the box that asks for another
         // numbering and the choice of its format.
         auto& page = As<CVEXPage>(v);
         page.changeNumbering->click();
         page.numbering.setCurrentText("i, ii, iii");
     },
     "1", "i"},
    {"Index", 32785, "", nullptr, "alignment, 3", nullptr},
    {"Bibliography", 32784, "", nullptr, "A. First, A sample book", nullptr},
};

// Runs each case on the preview fixture, with a folder and settings of its own.
class FormViewPreviews : public FormViewPreviewTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(FormViewPreviews, TheChangeIsInTheTypesetSample)
{
    const PreviewCase& c = GetParam();
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The preview typesets the style of this document, so it is set before the first preview;
    // TearDown takes it out again.
    SetPreviewDocument(&doc);
    CStylesmithFrame frame(doc, nullptr, nullptr);
    CWYRFormView* view = Show(frame, c.command, c.select);
    ASSERT_NE(view, nullptr);
    // Twice: a table of contents shows what the run before it recorded.
    Previewed(*view);
    // The text of the second run is the one that counts: LaTeX writes the contents entries to a
    // file during one run and typesets them in the next.
    const std::string before = Previewed(*view);
    // Stops the test here if the sample lacks the expected text, since the comparison after the
    // change would then prove nothing. The whole text is printed for that case.
    ASSERT_NE(before.find(c.before), std::string::npos) << before;
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    // Index and Bibliography end here: for them it is enough that the sample is typeset without a
    // warning.
    if (!c.change) return;
    c.change(*view);
    // Two runs again, for the same reason as before; the first one after the change would still
    // show the old contents.
    Previewed(*view);
    const std::string after = Previewed(*view);
    // The new text must not have been there already, or finding it afterwards would not show an
    // effect of the change.
    EXPECT_EQ(before.find(c.after), std::string::npos);
    EXPECT_NE(after.find(c.after), std::string::npos) << after;
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// The name is a character pointer here and the generator has to return a string, hence the
// conversion.
INSTANTIATE_TEST_SUITE_P(Views, FormViewPreviews, ::testing::ValuesIn(kPreviews),
                         [](const ::testing::TestParamInfo<PreviewCase>& info) { return std::string(info.param.name); });

// Where a word of the typeset sample begins, in PDF points: {left, top};
// {-1, -1} when the page does not hold it.
std::pair<double, double> WordPlace(const std::string& pdf, const std::string& word)
{
    // With -bbox, pdftotext writes an HTML file that gives each word an element with its bounding
    // box, the word's text standing between the tags.
    const std::string boxes = pdf + ".html";
    if (std::system(("pdftotext -bbox '" + pdf + "' '" + boxes + "'").c_str()) != 0) return {-1, -1};
    std::ifstream in(boxes);
    for (std::string line; std::getline(in, line);) {
        // The text between the tags must match as a whole, punctuation included: "column," is
        // found and "column" is not. The first match in the file counts, so a word that occurs
        // twice is measured where it comes first.
        if (line.find(">" + word + "</word>") == std::string::npos) continue;
        // Reads one coordinate. The 2 added skips the equals sign and the quote, so for xMin the
        // number starts 4 + 2 = 6 characters further on, and stod stops at the closing quote. An
        // attribute that is not there gives -1, the same mark as a word not found.
        auto number = [&](const char* name) {
            const std::size_t at = line.find(std::string(name) + "=\"");
            return at == std::string::npos ? -1.0 : std::stod(line.substr(at + std::strlen(name) + 2));
        };
        return {number("xMin"), number("yMin")};
    }
    return {-1, -1};
}

// Spaces a view sets are typeset: the distance between two words of the
// sample becomes the one the view was given.
struct PlaceCase {
    const char* name;
    unsigned command;
    std::function<void(CWYRFormView&)> change;
    const char* word;
    const char* from;  // the distance is measured from this word
    bool across;  // true: across the page, else down it
    double added;  // points the change adds to the distance
};

// Prints a failing case by its name.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

// The views take TeX points, 72.27 to the inch, and the PDF is measured in points of 72 to the
// inch. The subitem's indent grows from 20 to 60 pt, so 40 * 72 / 72.27 gives about 39.85 PDF
// points. The space between entries grows from 2 to 30 pt, and 28 becomes about 27.90.
const PlaceCase kPlaces[] = {
    // everykind's subitems are indented 2 em (20 pt) from their item.
    {"IndexSubitemIndent", 32785, [](CWYRFormView& v) { Index(v).subitemIndent.setText("60pt"); }, "separation,", "column,", true,
     40 * 72 / 72.27},
    // Between two entries: 2 pt and then 30 pt.
    {"BibliographyItemSep", 32784, [](CWYRFormView& v) { As<FVBibliog>(v).itemSep.setText("30pt"); }, "B.", "A.", false, 28 * 72 / 72.27},
};

// Runs the measurements on the same fixture as the previews that compare text.
class FormViewPreviewPlaces : public FormViewPreviewTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(FormViewPreviewPlaces, TheSpaceIsTypesetAsGiven)
{
    const PlaceCase& c = GetParam();
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    SetPreviewDocument(&doc);
    CStylesmithFrame frame(doc, nullptr, nullptr);
    CWYRFormView* view = Show(frame, c.command, "");
    ASSERT_NE(view, nullptr);
    // Typesets the sample afresh at each call and measures in the PDF of that run, so calling it
    // before and after the change gives the two distances.
    auto distance = [&] {
        Previewed(*view);
        const std::string pdf = PreviewOutputPath(view->m_strSampleFile, true);
        const auto word = WordPlace(pdf, c.word), from = WordPlace(pdf, c.from);
        // A coordinate of -1 marks a word that was not found. Without these checks, two missing
        // words would give a distance of 0 that looks like a result.
        EXPECT_GE(word.first, 0) << c.word;
        EXPECT_GE(from.first, 0) << c.from;
        // Across the page the left edges are compared, down the page the top edges. Both grow in
        // the reading direction, so a larger space gives a larger distance.
        return c.across ? word.first - from.first : word.second - from.second;
    };
    const double before = distance();
    c.change(*view);
    const double after = distance();
    // The difference is compared, not the distance itself, with room for one point, which covers
    // rounding but is far below the 28 and 40 points added.
    EXPECT_NEAR(after - before, c.added, 1.0) << before << " -> " << after;
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// Each measurement appears under its own name, as with the cases above.
INSTANTIATE_TEST_SUITE_P(Views, FormViewPreviewPlaces, ::testing::ValuesIn(kPlaces),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

}  // namespace
