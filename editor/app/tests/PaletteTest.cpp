// The symbol palettes: the character of every symbol command, a click on a
// palette inserting its symbol at the caret, palettes dropping down under
// their buttons and closing after use unless moved, the palette of
// collected symbols growing by drops, and symbol commands with no document.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTest>
#include <QMenu>
#include <QToolButton>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "BarDialogs.h"
#include "DocumentWindowFixture.h"
#include "LumenwriteApp.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "SymbolChars.h"
#include "SymbolPalettes.h"
#include "TextConvert.h"

namespace {

TEST(SymbolChars, CommandsGiveTheirCharacters)
{
    const std::pair<unsigned, std::uint16_t> cases[] = {
        {viewcmd::kFirstLowerGreek, 0xE30B},
        {viewcmd::kFirstLowerGreek + 5, 0xE32A},
        {viewcmd::kLastLowerGreek, 0xE329},
        {viewcmd::kLastUpperGreek, 0xE327},
        {viewcmd::kFirstBinaryOperation, 0x00B1},
        {viewcmd::kLastBinaryOperation, 0xE0DB},
        {viewcmd::kLastBinaryRelation, 0xE015},
        {viewcmd::kLastNegatedRelation, 0x21AE},
        {viewcmd::kLastArrow, 0xE207},
        {viewcmd::kLastMiscellaneousSymbol, 0xE0D0},
        {viewcmd::kLastDelimiter, 0x231F},
        {viewcmd::kFirstLatin1, 0x00A0},
        {viewcmd::kFirstLatin1 + 5, 0x00F0},
        {viewcmd::kFirstLatin1 + 6, 0x00A1},
        {viewcmd::kLastLatin1, 0x00FF},
        {viewcmd::kFirstLatinExtended, 0x0100},
        {viewcmd::kFirstLatinExtended + 7, 0x0170},
        {viewcmd::kFirstLatinExtended + 8, 0x0101},
        {viewcmd::kLastLatinExtended, 0x016F},
        {viewcmd::kFirstGeneralPunctuation, 0x2013},
        {viewcmd::kLastGeneralPunctuation, 0x203A},
        {viewcmd::kFirstSymbolCommand - 1, 0},
        {viewcmd::kLastSymbolCommand + 1, 0},
        {0, 0},
        {viewcmd::kLowerGreekPalette, 0},
    };
    for (const auto& [command, code] : cases) EXPECT_EQ(SymbolCommandToChar(command), code) << command;
}

TEST(SymbolChars, EverySymbolHasACharacterAPaletteAndAPicture)
{
    app_test::Qt();
    std::map<std::uint16_t, int> uses;
    for (unsigned command = viewcmd::kFirstSymbolCommand; command <= viewcmd::kLastSymbolCommand; ++command) {
        const std::uint16_t code = SymbolCommandToChar(command);
        ASSERT_NE(code, 0) << command;
        ++uses[code];
        const int palette = PaletteOfSymbol(command);
        ASSERT_GE(palette, 0) << command;
        EXPECT_GE(command, PaletteTable()[static_cast<std::size_t>(palette)].first);
        // Something is drawn for every symbol.
        const QImage image = DrawSymbolImage(code, QSize(16, 15));
        bool ink = false;
        for (int y = 0; y < image.height() && !ink; ++y)
            for (int x = 0; x < image.width() && !ink; ++x) ink = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(ink) << command;
    }
    // No two of the editor's own characters look alike (some look like the
    // standard character they stand for in another class, as the dagger
    // as an operator does).
    std::map<QByteArray, std::uint16_t> looks;
    for (const auto& [code, count] : uses) {
        const QImage image = DrawSymbolImage(code, QSize(24, 23));
        const QByteArray bits(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        const auto [other, fresh] = looks.emplace(bits, code);
        if (!fresh && code >= 0xE000 && other->second >= 0xE000) ADD_FAILURE() << std::hex << code << " looks like " << other->second;
    }
    // Ten codes stand once on a mathematical and once on a Latin palette.
    std::set<std::uint16_t> twice;
    for (const auto& [code, count] : uses)
        if (count > 1) twice.insert(code);
    EXPECT_EQ(twice, (std::set<std::uint16_t>{0x00B1, 0x00D7, 0x00F7, 0x0131, 0x00F0, 0x00AC, 0x00A2, 0x00A3, 0x00A4, 0x00A5}));
    EXPECT_EQ(PaletteOfToggle(viewcmd::kFirstPaletteToggle - 1), -1);
    EXPECT_EQ(PaletteOfToggle(viewcmd::kGeneralPunctuationPalette), 10);
}

TEST(SymbolChars, ButtonInformationCoversEverySymbol)
{
    app_test::Qt();
    SymbolButtonInfo info;
    ASSERT_TRUE(GetSymbolButtonInfo(0, info));
    EXPECT_EQ(info.command, viewcmd::kFirstLowerGreek);
    EXPECT_EQ(info.image, 0);
    ASSERT_TRUE(GetSymbolButtonInfo(657, info));
    EXPECT_EQ(info.command, viewcmd::kLastGeneralPunctuation);
    EXPECT_EQ(info.image, 657);
    EXPECT_FALSE(GetSymbolButtonInfo(658, info));
    EXPECT_FALSE(GetSymbolButtonInfo(-1, info));
}

class Palettes : public app_test::DocumentWindows {
protected:
    LumenwriteView* Open()
    {
        if (!Start({Copy("docview/viewcmds.tex")})) return nullptr;
        return app_->ActiveView();
    }
    CMainFrame& Frame() { return *app_->MainFrame(); }
    std::string Tex(LumenwriteView& view)
    {
        ByteBuffer text;
        view.GetDocument().File()->GetPartAsTeX(view.GetDocument().Identity(), text);
        return std::string(text.GetData() ? text.GetData() : "", text.GetLength());
    }
    // A click on the symbol's button in the palette.
    void Click(SymbolPalette& palette, unsigned command)
    {
        QToolButton* button = palette.ButtonOf(command);
        ASSERT_NE(button, nullptr) << command;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void ShowPaletteBar(bool show)
    {
        Frame().ShowControlBar(Frame().FindBar(viewcmd::kSymbolPalettesBar), show);
        QCoreApplication::processEvents();
    }
};

TEST_F(Palettes, ASymbolClickedInsertsItsCharacterAtTheCaret)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    struct Case {
        unsigned command;
        const char* tex;  // what the document then holds
    };
    const Case cases[] = {
        {viewcmd::kFirstGeneralPunctuation, "--"},  // the en dash, on "GeneralPunct"
        {viewcmd::kFirstLatin1 + 58, "\\U{e9}"},  // e acute, on "Latin1"
        // A Greek letter in text is a letter of the text, as typed by its
        // name (Ctrl+G); an operator starts mathematics.
        {viewcmd::kFirstLowerGreek, "\\U{3b1}"},
        {viewcmd::kFirstBinaryOperation + 2, "$\\times"},
        // The editor's own characters go in as the document keeps them.
        {viewcmd::kSymbolPi, "\\pi"},
        {viewcmd::kLastUpperGreek, "\\digamma"},
        {viewcmd::kFirstLowerGreek + 5, "\\epsilon"},
        {viewcmd::kFirstArrow + 16, "\\Longleftarrow"},
        {viewcmd::kFirstMiscellaneousSymbol + 7, "\\jmath"},
        {viewcmd::kFirstNegatedRelation + 2, "\\nleqslant"},  // no one character: its control word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string before = Tex(*view);
        SymbolPalette* palette = Frame().Palette(PaletteOfSymbol(c.command));
        ASSERT_NE(palette, nullptr);
        Click(*palette, c.command);
        const std::string after = Tex(*view);
        EXPECT_NE(after, before);
        EXPECT_NE(after.find(c.tex), std::string::npos) << after;
    }
    // The last one, the control word, went in as one edit: Undo takes it
    // back alone.
    ASSERT_TRUE(Frame().OnCommand(viewcmd::kEditUndo));
    QApplication::processEvents();
    EXPECT_EQ(Tex(*view).find("\\nleqslant"), std::string::npos) << Tex(*view);
    EXPECT_NE(Tex(*view).find("\\jmath"), std::string::npos) << Tex(*view);
}

// The private-use codes (E000-F8FF) written as the native markup writes a
// character it has no name for; none may reach a file.
bool HoldsPrivateCode(const std::string& text)
{
    for (std::size_t at = text.find("\\U{"); at != std::string::npos; at = text.find("\\U{", at + 1)) {
        const unsigned long code = std::strtoul(text.c_str() + at + 3, nullptr, 16);
        if (code >= 0xE000 && code <= 0xF8FF) return true;
    }
    return false;
}

// Every symbol of every palette, put into a formula and into text, goes
// in as a character the document keeps: the saved file holds no code of
// the editor's own. The symbols whose palette code is one of the editor's
// own, which go in as their standard character or control word, open
// again as the same document; the standard characters go in as their code
// and open again as the file's reader spells them (\eth for a formula's
// U+00F0), which is not compared here.
TEST_F(Palettes, EverySymbolIsSavedAndReadBackAsTheDocumentKeepsIt)
{
    std::vector<unsigned> own, standard;
    const auto add = [&](unsigned command) { (SymbolCommandToChar(command) >= 0xE000 ? own : standard).push_back(command); };
    for (const PaletteSpec& spec : PaletteTable())
        for (unsigned command = spec.first; command <= spec.last; ++command) add(command);
    for (std::uint16_t command : CachePaletteSymbols()) add(command);
    ASSERT_FALSE(own.empty());
    ASSERT_FALSE(standard.empty());

    for (const bool ownCodes : {true, false}) {
        SCOPED_TRACE(ownCodes ? "own codes" : "standard codes");
        const std::vector<unsigned>& commands = ownCodes ? own : standard;
        // One short paragraph of text for each symbol, after the formula.
        std::string body = "Formula $x$ here.\n\n";
        for (std::size_t i = 0; i < commands.size(); ++i) body += "T.\n\n";
        const std::string path = WriteDocument(ownCodes ? "own.tex" : "standard.tex", body);
        LumenwriteView* view = StartShown(path);
        ASSERT_NE(view, nullptr);

        // Into text: each at the start of its own paragraph.
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        for (unsigned command : commands) {
            SCOPED_TRACE(command);
            QTest::keyClick(view, Qt::Key_Down);
            QTest::keyClick(view, Qt::Key_Home);
            QApplication::processEvents();
            const std::string before = MarkupText(*view);
            ASSERT_TRUE(Frame().OnPaletteCommand(command));
            const std::string after = MarkupText(*view);
            ASSERT_NE(after, before);
            EXPECT_FALSE(HoldsPrivateCode(after)) << after.substr(0, 400);
        }
        // Into the formula, before its x.
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < 9; ++i) QTest::keyClick(view, Qt::Key_Right);
        QApplication::processEvents();
        for (unsigned command : commands) {
            SCOPED_TRACE(command);
            const std::string before = MarkupText(*view);
            ASSERT_TRUE(Frame().OnPaletteCommand(command));
            const std::string after = MarkupText(*view);
            ASSERT_NE(after, before);
            EXPECT_FALSE(HoldsPrivateCode(after)) << after.substr(0, 400);
        }
        QApplication::processEvents();
        const std::string insertedByPalettes = MarkupText(*view);
        // No paragraph was left without its symbol, and the formula kept them.
        EXPECT_EQ(insertedByPalettes.find(">T.}"), std::string::npos) << insertedByPalettes.substr(0, 2000);
        EXPECT_NE(insertedByPalettes.find(" x$ here."), std::string::npos) << insertedByPalettes.substr(0, 2000);
        ASSERT_TRUE(Frame().OnCommand(viewcmd::kFileSave));
        QApplication::processEvents();
        app_.reset();

        std::ifstream file(path);
        const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(HoldsPrivateCode(saved)) << saved;
        if (!ownCodes) continue;
        view = StartShown(path);
        ASSERT_NE(view, nullptr);
        // A symbol the document knows only by its control word is a TeX field
        // of that word, which the file holds as the word itself and the reader
        // keeps as written.
        const std::string inserted = std::regex_replace(insertedByPalettes, std::regex(R"(\\QTO\{([A-Za-z]+)\}\{\\\1\})"), "\\$1");
        // A character the file writes as a text command (\textregistered{})
        // is read back with the empty group that ends that command.
        const std::string reopened = std::regex_replace(MarkupText(*view), std::regex(R"((\\U\{[0-9a-f]+\})\{\})"), "$1");
        // Where they differ, if they do.
        const auto differ = std::mismatch(inserted.begin(), inserted.end(), reopened.begin(), reopened.end());
        const std::size_t at = static_cast<std::size_t>(differ.first - inserted.begin());
        EXPECT_EQ(reopened, inserted) << "from " << inserted.substr(at > 80 ? at - 80 : 0, 200) << "\nread back "
                                      << reopened.substr(at > 80 ? at - 80 : 0, 200);
        app_.reset();
    }
}

TEST_F(Palettes, APaletteDropsDownUnderItsButtonAndClosesAfterUseUnlessMoved)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    ShowPaletteBar(true);
    SymbolPalette* greeks = Frame().Palette(1);
    ASSERT_NE(greeks, nullptr);
    EXPECT_FALSE(greeks->isVisible());

    // Its button in the bar 8004 opens it, right under the button.
    QAction* toggle = dynamic_cast<afx::CToolBar*>(Frame().FindBar(viewcmd::kSymbolPalettesBar))->ButtonAction(1);
    toggle->trigger();
    ASSERT_TRUE(greeks->isVisible());
    EXPECT_TRUE(greeks->isWindow());
    EXPECT_TRUE(Frame().PaletteButtonDown(1));
    EXPECT_TRUE(toggle->isChecked());
    QWidget* button = Frame().FindBar(viewcmd::kSymbolPalettesBar)->widgetForAction(toggle);
    EXPECT_EQ(greeks->pos(), button->mapToGlobal(QPoint(0, button->height())));

    // Used where it dropped down, it closes and its button pops up.
    Click(*greeks, viewcmd::kFirstUpperGreek);
    EXPECT_FALSE(greeks->isVisible());
    EXPECT_FALSE(Frame().PaletteButtonDown(1));
    EXPECT_FALSE(toggle->isChecked());

    // Moved by the user, it stays open.
    toggle->trigger();
    greeks->move(greeks->pos() + QPoint(40, 30));
    Click(*greeks, viewcmd::kFirstUpperGreek + 1);
    EXPECT_TRUE(greeks->isVisible());
    // Its button again closes it.
    toggle->trigger();
    EXPECT_FALSE(greeks->isVisible());
    EXPECT_FALSE(Frame().PaletteButtonDown(1));

    // With the bar 8004 hidden no palette closes by itself.
    toggle->trigger();
    ShowPaletteBar(false);
    Click(*greeks, viewcmd::kFirstUpperGreek + 2);
    EXPECT_TRUE(greeks->isVisible());

    // Hidden otherwise, its button follows at the next update, or when the
    // view mode changes.
    Frame().ShowControlBar(greeks, false);
    Frame().OnUpdateCommand(viewcmd::kUpperGreekPalette, toggle);
    EXPECT_FALSE(Frame().PaletteButtonDown(1));
    EXPECT_FALSE(toggle->isChecked());
    ShowPaletteBar(true);
    toggle->trigger();
    Frame().ShowControlBar(greeks, false);
    ASSERT_TRUE(Frame().PaletteButtonDown(1));
    Frame().ReleaseHiddenPaletteButtons();
    EXPECT_FALSE(Frame().PaletteButtonDown(1));

    // Large buttons: the palettes' buttons grow and keep their symbols.
    Frame().SetLargeButtons(true);
    EXPECT_EQ(greeks->ButtonOf(viewcmd::kFirstUpperGreek)->size(), QSize(32, 30));
    EXPECT_EQ(greeks->ButtonOf(viewcmd::kFirstUpperGreek)->iconSize(), QSize(24, 23));
    EXPECT_EQ(greeks->Commands().size(), 12u);
    Frame().SetLargeButtons(false);
    EXPECT_EQ(greeks->ButtonOf(viewcmd::kFirstUpperGreek)->size(), QSize(24, 22));
}

TEST_F(Palettes, CollectedSymbolsGrowByDropsAndAreKept)
{
    ASSERT_NE(Open(), nullptr);
    SymbolPalette* cache = Frame().CachePalette();
    ASSERT_NE(cache, nullptr);
    const auto& first = CachePaletteSymbols();
    ASSERT_EQ(cache->Commands(), std::vector<std::uint16_t>(first.begin(), first.end()));
    cache->show();
    QCoreApplication::processEvents();

    // On the middle of a button: before it; left of the palette: first;
    // past its end: last.
    QToolButton* third = cache->ButtonOf(first[2]);
    cache->AddDroppedSymbol(third->mapToGlobal(third->rect().center()), viewcmd::kFirstLatinExtended + 79);
    EXPECT_EQ(cache->Commands()[2], viewcmd::kFirstLatinExtended + 79);
    cache->AddDroppedSymbol(cache->mapToGlobal(QPoint(-5, 2)), viewcmd::kFirstLatinExtended + 80);
    EXPECT_EQ(cache->Commands().front(), viewcmd::kFirstLatinExtended + 80);
    cache->AddDroppedSymbol(cache->mapToGlobal(QPoint(cache->width() + 50, 2)), viewcmd::kFirstLatinExtended + 81);
    EXPECT_EQ(cache->Commands().back(), viewcmd::kFirstLatinExtended + 81);
    // Not a symbol: nothing.
    cache->AddDroppedSymbol(cache->mapToGlobal(QPoint(2, 2)), viewcmd::kLowerGreekPalette);
    EXPECT_EQ(cache->Commands().size(), first.size() + 3);
    const std::vector<std::uint16_t> grown = cache->Commands();

    // The set is kept under its name and comes back with the next start.
    app_->MainFrame()->SaveBarSettings();
    app_.reset();
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Frame().CachePalette()->Commands(), grown);
}

TEST_F(Palettes, APalettesButtonsAreCustomisedAndTheBarsChosenInTheirDialogs)
{
    ASSERT_NE(Open(), nullptr);
    CMainFrame& frame = Frame();
    SymbolPalette* cache = frame.CachePalette();
    const std::vector<std::uint16_t> first = cache->Commands();
    {
        PaletteCustomiseDialog dialog(frame, *cache);
        ASSERT_EQ(dialog.Offered()->count(), 658) << "every symbol is on offer";
        ASSERT_EQ(dialog.Buttons()->count(), static_cast<int>(first.size()));
        // Each change reaches the palette's buttons at once.
        const struct {
            std::function<bool()> change;
            bool done;
            std::vector<std::uint16_t> front;
        } cases[] = {
            {[&] { return dialog.InsertSymbol(600, 0); }, true, {viewcmd::kFirstLatinExtended + 79, first[0], first[1]}},
            {[&] { return dialog.InsertSymbol(1, 1); }, true, {viewcmd::kFirstLatinExtended + 79, viewcmd::kFirstLowerGreek + 1, first[0]}},
            {[&] { return dialog.MoveButton(0, 2); }, true, {viewcmd::kFirstLowerGreek + 1, first[0], viewcmd::kFirstLatinExtended + 79}},
            {[&] { return dialog.RemoveButton(1); }, true, {viewcmd::kFirstLowerGreek + 1, viewcmd::kFirstLatinExtended + 79, first[1]}},
            {[&] { return dialog.InsertSymbol(658, 0); },
             false,
             {viewcmd::kFirstLowerGreek + 1, viewcmd::kFirstLatinExtended + 79, first[1]}},
            {[&] { return dialog.MoveButton(0, 99); }, false, {viewcmd::kFirstLowerGreek + 1, viewcmd::kFirstLatinExtended + 79, first[1]}},
            {[&] { return dialog.RemoveButton(-1); }, false, {viewcmd::kFirstLowerGreek + 1, viewcmd::kFirstLatinExtended + 79, first[1]}},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(c.change(), c.done);
            const std::vector<std::uint16_t>& now = cache->Commands();
            EXPECT_EQ(std::vector<std::uint16_t>(now.begin(), now.begin() + 3), c.front);
            EXPECT_EQ(dialog.Buttons()->count(), static_cast<int>(now.size()));
            EXPECT_NE(cache->ButtonOf(c.front[0]), nullptr);
        }
        // Reset: back to the set the palette had when customising began.
        dialog.Reset();
        EXPECT_EQ(cache->Commands(), first);
        dialog.Help();
        ASSERT_EQ(shown_.size(), 1u);
    }
    // One of the eleven palettes: the change is kept with the bar settings.
    SymbolPalette* greeks = frame.Palette(1);
    {
        PaletteCustomiseDialog dialog(frame, *greeks);
        EXPECT_EQ(dialog.Offered()->count(), 658);
        ASSERT_TRUE(dialog.InsertSymbol(648, 0));
    }
    const std::vector<std::uint16_t> changed = greeks->Commands();
    EXPECT_EQ(changed.front(), viewcmd::kFirstGeneralPunctuation);

    {
        // The tool bar dialog: one row per bar, ticked while it shows.
        ToolBarDialog bars(frame);
        ASSERT_TRUE(bars.IsBuilt());
        QListWidget* list = bars.BarList();
        ASSERT_EQ(list->count(), static_cast<int>(frame.Bars().size()));
        const auto row = [&](unsigned id) {
            for (int i = 0; i < list->count(); ++i)
                if (frame.Bars()[static_cast<std::size_t>(i)]->id == id) return list->item(i);
            return static_cast<QListWidgetItem*>(nullptr);
        };
        EXPECT_EQ(row(viewcmd::kStandardBar)->checkState(), Qt::Checked);
        EXPECT_EQ(row(viewcmd::kTextStyleBar)->checkState(), Qt::Unchecked);
        EXPECT_EQ(row(viewcmd::kStandardBar)->text().toStdString(), GetResText(4106).str());
        row(viewcmd::kTextStyleBar)->setCheckState(Qt::Checked);
        row(viewcmd::kStandardBar)->setCheckState(Qt::Unchecked);
        EXPECT_FALSE(frame.FindBar(viewcmd::kTextStyleBar)->isHidden());
        EXPECT_TRUE(frame.FindBar(viewcmd::kStandardBar)->isHidden());
        bars.LargeButtonsBox()->setChecked(!frame.LargeButtons());
        EXPECT_EQ(frame.LargeButtons(), bars.LargeButtonsBox()->isChecked());
        bars.ToolTipsBox()->setChecked(!frame.ToolTips());
        EXPECT_EQ(frame.ToolTips(), bars.ToolTipsBox()->isChecked());
        // Reset: the default bars, and the list follows.
        bars.Reset();
        for (const auto& entry : frame.Bars()) {
            const bool shown = entry->id == viewcmd::kStandardBar || entry->id == viewcmd::kStopBar || entry->id == viewcmd::kTagsBar;
            EXPECT_EQ(!entry->bar->isHidden(), shown) << entry->id;
            EXPECT_EQ(row(entry->id)->checkState() == Qt::Checked, shown) << entry->id;
        }
    }
    frame.SaveBarSettings();
    app_.reset();
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Frame().Palette(1)->Commands(), changed);
}

// A palette's own menu (its right button): Reset brings back its first
// buttons at its first row width; the collected symbols also offer
// Customize.
TEST_F(Palettes, APalettesMenuResetsItsButtonsAndTheCollectedSymbolsOfferCustomize)
{
    ASSERT_NE(Open(), nullptr);
    CMainFrame& frame = Frame();
    const auto items = [](QMenu& menu) {
        std::vector<unsigned> ids;
        for (QAction* action : menu.actions()) ids.push_back(action->data().toUInt());
        return ids;
    };
    const auto trigger = [](QMenu& menu, unsigned id) {
        for (QAction* action : menu.actions())
            if (action->data().toUInt() == id) action->trigger();
    };
    struct Case {
        SymbolPalette* palette;
        std::vector<unsigned> menu;
        int perRow;  // the row width after Reset
    };
    const PaletteSpec& lowerGreeks = PaletteTable()[0];
    const Case cases[] = {
        {frame.Palette(0), {viewcmd::kPaletteReset}, lowerGreeks.perRow},
        {frame.CachePalette(), {viewcmd::kPaletteReset, viewcmd::kPaletteCustomise}, 18},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.palette, nullptr);
        SCOPED_TRACE(c.palette->Name());
        const std::vector<std::uint16_t> first = c.palette->Commands();
        std::unique_ptr<QMenu> menu = c.palette->MakeContextMenu();
        EXPECT_EQ(items(*menu), c.menu);
        for (QAction* action : menu->actions()) EXPECT_FALSE(action->text().isEmpty());
        // Changed and reshaped, then reset.
        {
            PaletteCustomiseDialog dialog(frame, *c.palette);
            ASSERT_TRUE(dialog.RemoveButton(0));
            ASSERT_TRUE(dialog.InsertSymbol(600, 0));
        }
        ASSERT_NE(c.palette->Commands(), first);
        trigger(*menu, viewcmd::kPaletteReset);
        EXPECT_EQ(c.palette->Commands(), first);
        EXPECT_EQ(c.palette->ButtonsPerRow(), c.perRow);
        EXPECT_NE(c.palette->ButtonOf(first.front()), nullptr);
    }
}

TEST_F(Palettes, NotificationsOfThePalettesGetTheirAnswers)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    SymbolPalette* cache = Frame().CachePalette();
    cache->show();
    QCoreApplication::processEvents();
    struct Case {
        unsigned bar;
        PaletteEvent event;
        unsigned command;
        int index;
        int result;  // the answer, starting from -1
        unsigned infoCommand;  // what GetButtonInfo answered, 0 for nothing
    };
    const Case cases[] = {
        {viewcmd::kUpperGreekPaletteBar, PaletteEvent::GetButtonInfo, 0, 41, 1, viewcmd::kLastUpperGreek},
        {viewcmd::kUpperGreekPaletteBar, PaletteEvent::GetButtonInfo, 0, 658, 0, 0},
        {viewcmd::kCollectedSymbolsBar, PaletteEvent::GetButtonInfo, 0, 657, 1, viewcmd::kLastGeneralPunctuation},
        {viewcmd::kUpperGreekPaletteBar, PaletteEvent::QueryInsert, 0, 0, 1, 0},
        {viewcmd::kCollectedSymbolsBar, PaletteEvent::QueryDelete, 0, 0, 1, 0},
        {viewcmd::kUpperGreekPaletteBar, PaletteEvent::Click, viewcmd::kUpperGreekPalette, 0, 1, 0},  // not a symbol
        {viewcmd::kUpperGreekPaletteBar, PaletteEvent::Click, viewcmd::kFirstUpperGreek, 0, -1, 0},  // a symbol: inserted
        {viewcmd::kCollectedSymbolsBar, PaletteEvent::BeginAdjust, 0, 0, 0, 0},
    };
    const std::string before = Tex(*view);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.event));
        PaletteNotify notify;
        notify.barId = c.bar;
        notify.event = c.event;
        notify.command = c.command;
        notify.index = c.index;
        int result = -1;
        if (c.bar == viewcmd::kCollectedSymbolsBar) Frame().OnCachePaletteNotify(notify, result);
        else Frame().OnPaletteNotify(notify, result);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(notify.info.command, c.infoCommand);
    }
    EXPECT_NE(Tex(*view), before);
    EXPECT_NE(Tex(*view).find("\\U{393}"), std::string::npos) << Tex(*view);

    // A drag ending over the palette of collected symbols adds the symbol
    // there; anywhere else nothing.
    const std::vector<std::uint16_t> saved = cache->Commands();
    PaletteNotify drag;
    drag.barId = viewcmd::kLowerGreekPaletteBar;
    drag.command = viewcmd::kFirstLowerGreek + 5;
    int result = 0;
    drag.event = PaletteEvent::BeginDrag;
    Frame().OnPaletteNotify(drag, result);
    drag.event = PaletteEvent::EndDrag;
    drag.screenPoint = cache->mapToGlobal(QPoint(cache->width() + 300, cache->height() + 300));
    Frame().OnPaletteNotify(drag, result);
    EXPECT_EQ(cache->Commands(), saved);
    QToolButton* first = cache->ButtonOf(saved[0]);
    drag.screenPoint = first->mapToGlobal(first->rect().center());
    Frame().OnPaletteNotify(drag, result);
    ASSERT_EQ(cache->Commands().size(), saved.size() + 1);
    EXPECT_EQ(cache->Commands()[0], viewcmd::kFirstLowerGreek + 5);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Reset returns to the set saved when customising began.
    PaletteNotify reset;
    reset.barId = viewcmd::kCollectedSymbolsBar;
    reset.event = PaletteEvent::Reset;
    result = 0;
    Frame().OnCachePaletteNotify(reset, result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(cache->Commands(), saved);

    reset.event = PaletteEvent::CustomHelp;
    Frame().OnCachePaletteNotify(reset, result);
    ASSERT_FALSE(shown_.empty());
    EXPECT_NE(shown_.back().find("collect"), std::string::npos) << shown_.back();
}

TEST_F(Palettes, AReadOnlyDocumentIsToldAndKeptAsItWas)
{
    const std::string path = Copy("docview/viewcmds.tex");
    chmod(path.c_str(), 0444);
    const bool started = Start({path});
    chmod(path.c_str(), 0644);
    ASSERT_TRUE(started);
    LumenwriteView* view = app_->ActiveView();
    ASSERT_NE(view, nullptr);
    const std::string before = Tex(*view);
    Click(*Frame().Palette(PaletteOfSymbol(viewcmd::kFirstGeneralPunctuation)), viewcmd::kFirstGeneralPunctuation);
    EXPECT_EQ(Tex(*view), before);
    EXPECT_FALSE(view->GetDocument().IsModified());
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_.back().find("viewcmds"), std::string::npos) << shown_.back();
}

TEST_F(Palettes, SymbolAndPaletteCommandsWithoutADocumentDoNothing)
{
    ASSERT_TRUE(Start({}));
    app_->CloseAllDocuments();
    ASSERT_EQ(app_->ActiveView(), nullptr);
    ShowPaletteBar(true);
    Frame().InsertSymbolChar(0x2013);
    EXPECT_TRUE(Frame().OnCommand(viewcmd::kFirstGeneralPunctuation));
    EXPECT_FALSE(Frame().OnCommand(viewcmd::kUpperGreekPalette));
    EXPECT_FALSE(Frame().Palette(1)->isVisible());
    // A palette opened anyway is used without effect and without harm.
    Frame().TogglePalette(viewcmd::kUpperGreekPalette);
    ASSERT_TRUE(Frame().Palette(1)->isVisible());
    Click(*Frame().Palette(1), viewcmd::kFirstUpperGreek);
    EXPECT_TRUE(app_->Documents().empty());
    EXPECT_TRUE(shown_.empty());
}

// Every button of the shown bars and palettes shows a picture of its own;
// the window with them is written to "view-review/main-window.png" in the
// test's working folder so that it can be looked at (a copy in review/).
TEST_F(Palettes, TheButtonsOfTheMainWindowShowPicturesOfWhatTheyDo)
{
    ASSERT_NE(Open(), nullptr);
    CMainFrame& frame = Frame();
    frame.resize(1280, 760);
    for (unsigned id : {viewcmd::kTextStyleBar, viewcmd::kSymbolPalettesBar, viewcmd::kCollectedSymbolsBar})
        frame.ShowBar(frame.FindBar(id), true);
    frame.show();
    if (QMdiSubWindow* window = frame.MDIClient()->activeSubWindow()) window->showMaximized();
    QCoreApplication::processEvents();
    for (unsigned toggle : {viewcmd::kLowerGreekPalette, viewcmd::kMiscellaneousSymbolsPalette}) frame.OnCommand(toggle);
    QCoreApplication::processEvents();

    std::vector<QImage> seen;
    const auto distinct = [&seen](const QIcon& icon, const QString& what) {
        const QImage image = icon.pixmap(QSize(16, 15)).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_FALSE(image.isNull()) << what.toStdString();
        for (const QImage& other : seen)
            if (other == image) ADD_FAILURE() << what.toStdString() << " shows the picture of another button";
        seen.push_back(image);
    };
    for (unsigned id : {viewcmd::kStandardBar, viewcmd::kTextStyleBar, viewcmd::kComputeBar, viewcmd::kMathTemplatesBar,
                        viewcmd::kEditingBar, viewcmd::kSymbolPalettesBar}) {
        auto* bar = dynamic_cast<afx::CToolBar*>(frame.FindBar(id));
        ASSERT_NE(bar, nullptr);
        for (int i = 0; i < static_cast<int>(bar->Buttons().size()); ++i)
            if (QAction* action = bar->ButtonAction(i)) distinct(action->icon(), action->objectName());
    }
    // Each bar in its row: no button of a shown bar went to the overflow.
    for (unsigned id : {viewcmd::kStandardBar, viewcmd::kTextStyleBar, viewcmd::kSymbolPalettesBar}) {
        auto* bar = dynamic_cast<afx::CToolBar*>(frame.FindBar(id));
        for (int i = 0; i < static_cast<int>(bar->Buttons().size()); ++i) {
            if (QAction* action = bar->ButtonAction(i)) { EXPECT_TRUE(bar->widgetForAction(action)->isVisible()) << id << " button " << i; }
        }
    }
    seen.clear();
    for (int index : {0, 6}) {
        SymbolPalette* palette = frame.Palette(index);
        ASSERT_TRUE(palette->isVisible());
        for (unsigned command : palette->Commands()) distinct(palette->ButtonOf(command)->icon(), QString::number(command));
    }

    // The frame with its floating palettes where they stand.
    QImage shot = frame.grab().toImage();
    QPainter painter(&shot);
    for (int index : {0, 6}) {
        SymbolPalette* palette = frame.Palette(index);
        painter.drawImage(palette->pos() - frame.pos(), palette->grab().toImage());
    }
    painter.end();
    QDir().mkpath("view-review");
    EXPECT_TRUE(shot.save("view-review/main-window.png"));
}

}  // namespace
