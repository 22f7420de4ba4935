// The editing view driven as a user drives it: Qt key, mouse and wheel
// events on the widget of an opened document, each checked in the model
// (the document's text, the caret and the range) and in the caret's place
// on the widget.
#include <gtest/gtest.h>

#include <QRadioButton>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <regex>
#include <string>
#include <vector>

#include "AlertSink.h"
#include "TextConvert.h"
#include "AttrChain.h"
#include "ChildFrame.h"
#include "ChoiceDialogs.h"
#include "DocumentWindowFixture.h"
#include "ViewDialogs.h"
#include "EditController.h"
#include "EditDisplay.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "Element.h"
#include "MainFrame.h"
#include "ParagraphPart.h"
#include "ViewLayout.h"
#include "grid/GridKinds.h"
#include "platform/gdi/DeviceContext.h"

namespace {

using app_test::DocumentWindows;
using app_test::PageArea;

// Whether two images differ in the rows from top to bottom (clipped).
bool RowsDiffer(const QImage& a, const QImage& b, int top, int bottom)
{
    for (int y = std::max(top, 0); y < bottom && y < a.height() && y < b.height(); ++y)
        for (int x = 0; x < a.width() && x < b.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return true;
    return false;
}

class ViewInput : public DocumentWindows {
protected:
    // The document open in its shown window, the view laid out and
    // painted (its first paint reaches the executor), with the keyboard
    // focus.
    LumenwriteView* Open(const std::string& path) { return StartShown(path); }
    static std::string Text(LumenwriteView& view) { return MarkupText(view); }
    static bool Has(LumenwriteView& view, const std::string& words) { return Text(view).find(words) != std::string::npos; }
    // The caret's baseline point on the widget, from the layout's box.
    static bool CaretPixel(LumenwriteView& view, QPoint& out, int* height = nullptr)
    {
        EditController* controller = view.Controller();
        DrawPoint point;
        DrawExtent box;
        if (!controller || !controller->Display()->PositionBox(controller->Caret(), point, box)) return false;
        out = view.LogicalToPixel(point);
        if (height) *height = (box.height + box.depth) / std::max(1, view.UnitsPerPixel());
        return true;
    }
    // A document of the structure test's body repeated, for scrolling.
    std::string LongDocument(int copies)
    {
        const std::string source = app_test::ReadFile(std::string(LW_TESTDATA_DIR) + "/latex/golden/structure.tex");
        const std::size_t begin = source.find("\\begin{document}") + 16;
        const std::size_t end = source.find("\\end{document}");
        const std::string body = std::regex_replace(source.substr(begin, end - begin), std::regex("\\\\label\\{[^}]*\\}"), "");
        std::string text = source.substr(0, begin);
        for (int i = 0; i < copies; ++i) text += body;
        text += "\\end{document}\n";
        const std::string path = documents_ + "/long.tex";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(ViewInput, KeysTypeDeleteMoveSelectAndUndoInTheModel)
{
    LumenwriteView* view = Open(Copy("latex/golden/structure.tex"));
    ASSERT_NE(view, nullptr);
    // On the screen: typing changes the caret's line, and only the caret
    // is drawn over what the screen device holds, where the view shows it.
    QPoint line;
    int height = 0;
    ASSERT_TRUE(CaretPixel(*view, line, &height));
    const QImage before = PageArea(*view);
    QTest::keyClicks(view, "Zebrax");
    EXPECT_TRUE(Has(*view, "Zebrax")) << "typed text";
    const QImage typed = PageArea(*view);
    EXPECT_TRUE(RowsDiffer(before, typed, line.y() - height, line.y() + 2)) << "the typed line is repainted";
    EXPECT_FALSE(RowsDiffer(before, typed, line.y() + height, typed.height())) << "lines below stay";
    ASSERT_TRUE(view->CaretVisible());
    const QImage drawing = view->ScreenDevice()->Image()->copy(typed.rect());
    QRect inverted;
    for (int y = 0; y < typed.height(); ++y)
        for (int x = 0; x < typed.width(); ++x)
            if (typed.pixel(x, y) != drawing.pixel(x, y)) inverted |= QRect(x, y, 1, 1);
    EXPECT_EQ(inverted, view->CaretRect() & typed.rect()) << "the caret is drawn where the view shows it";
    EXPECT_TRUE(view->GetDocument().IsModified());
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_TRUE(Has(*view, "Zebra") && !Has(*view, "Zebrax")) << "Backspace";
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClicks(view, "Q");
    EXPECT_TRUE(Has(*view, "ZebQra")) << "arrows move the caret";
    for (int i = 0; i < 3; ++i) QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_NE(view->Controller()->OtherEnd(), nullptr) << "Shift+Left makes a range";
    QTest::keyClicks(view, "W");
    EXPECT_TRUE(Has(*view, "ZWra")) << Text(*view).substr(0, 400);
    EXPECT_EQ(view->Controller()->OtherEnd(), nullptr);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(Has(*view, "ZWra")) << "Ctrl+Z takes the typing back";

    // Full-width letters are typed as the letters they stand for; an input
    // method's committed text is typed as it stands.
    for (char16_t wide : {u'\uFF31', u'\uFF38', u'\uFF2A'}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(wide)));
        QApplication::sendEvent(view, &press);
    }
    EXPECT_TRUE(Has(*view, "QXJ"));
    QInputMethodEvent composing(QStringLiteral("ki"), {});
    QApplication::sendEvent(view, &composing);
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("Kiwi"));
    QApplication::sendEvent(view, &committed);
    EXPECT_TRUE(Has(*view, "QXJKiwi"));

    // Ctrl+G, then Shift+D: the character named Delta.
    const std::string words = Text(*view);
    QTest::keyClick(view, Qt::Key_G, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_D, Qt::ShiftModifier);
    EXPECT_NE(Text(*view), words) << "a key sequence inserts its character";
    EXPECT_TRUE(shown_.empty()) << shown_.front();
}

TEST_F(ViewInput, TypedProseWrapsAtTheSpacesTypedInIt)
{
    // Spaces typed on the keyboard and spaces typed as text (an input
    // method's commit) are spaces a line breaks at, as those read from a
    // file are.
    const struct {
        const char* how;
        bool keys;
    } cases[] = {{"keys", true}, {"text", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string path = documents_ + "/short.tex";
        std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\nStart\n\\end{document}\n";
        LumenwriteView* view = Open(path);
        ASSERT_NE(view, nullptr);
        QTest::keyClick(view, Qt::Key_End);
        std::string typed;
        for (int i = 0; i < 30; ++i) typed += " hello world";
        if (c.keys) {
            QTest::keyClicks(view, QString::fromStdString(typed));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString::fromStdString(typed));
            QApplication::sendEvent(view, &commit);
        }
        ASSERT_TRUE(Has(*view, "Start hello world hello world")) << Text(*view).substr(0, 300);
        const ViewLayout* layout = view->Controller()->Display()->Layout();
        ASSERT_NE(layout, nullptr);
        ASSERT_GT(layout->LineCount(), 0);
        int lines = 0;
        for (int i = 0; i < layout->LineCount(); ++i) lines += layout->Line(i)->Paragraph() == layout->Line(0)->Paragraph() ? 1 : 0;
        EXPECT_GE(lines, 3) << "the typed line wraps";
        app_.reset();
    }
}

TEST_F(ViewInput, AClickPlacesTheCaretUnderThePointerAndADragSelects)
{
    LumenwriteView* view = Open(Copy("latex/golden/structure.tex"));
    ASSERT_NE(view, nullptr);
    // The first line of the first body paragraph, to the right of its
    // first characters.
    QTest::keyClick(view, Qt::Key_Down);
    QPoint line;
    int height = 0;
    ASSERT_TRUE(CaretPixel(*view, line, &height));
    ASSERT_GT(height, 0);
    const QPoint target(line.x() + 120, line.y() - height / 3);
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, target);
    QPoint caret;
    ASSERT_TRUE(CaretPixel(*view, caret));
    EXPECT_NEAR(caret.x(), target.x(), 12) << "the caret lands under the pointer";
    EXPECT_NEAR(caret.y(), line.y(), 2) << "on the clicked line";
    EXPECT_TRUE(view->CaretVisible());
    EXPECT_NEAR(view->CaretRect().left(), caret.x(), 2) << "the caret is shown where the model has it";

    // A drag from there 150 pixels to the right selects what lies between.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, target);
    QTest::mouseMove(view, target + QPoint(75, 0));
    QTest::mouseMove(view, target + QPoint(150, 0));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, target + QPoint(150, 0));
    EditPosition* other = view->Controller()->OtherEnd();
    ASSERT_NE(other, nullptr) << "the drag made a range";
    DrawPoint a, b;
    DrawExtent box;
    ASSERT_TRUE(view->Controller()->Display()->PositionBox(view->Controller()->Caret(), a, box));
    ASSERT_TRUE(view->Controller()->Display()->PositionBox(*other, b, box));
    const int left = std::min(view->LogicalToPixel(a).x(), view->LogicalToPixel(b).x());
    const int right = std::max(view->LogicalToPixel(a).x(), view->LogicalToPixel(b).x());
    EXPECT_NEAR(left, target.x(), 12);
    EXPECT_NEAR(right, target.x() + 150, 12);

    // Ctrl+C puts the range on the system clipboard in the editor's form.
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->data("application/x-wyrtex").isEmpty());
    // Pasted back over the range, the words stay the same.
    const std::string words = "The first paragraph has \\QTR{em}{emphasis}, \\QTR{bf}{bold text} and a";
    ASSERT_TRUE(Has(*view, words));
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(Has(*view, words)) << Text(*view).substr(0, 300);
    // Text another program copied is pasted as text.
    QApplication::clipboard()->setText(QStringLiteral("Plain 50% {sure}"));
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(Has(*view, "Plain 50\\% \\{sure\\}")) << Text(*view).substr(0, 300);
}

// The innermost part of a mathematical node that holds a position (its
// list node), null outside mathematics.
Element* InnermostPart(const EditPosition& position)
{
    DocumentContext* context = ParagraphPart::ContextOf(position.Part());
    AttrChain* chain = context ? context->CaretPosition(static_cast<int>(position.Handle())) : nullptr;
    Element* part = nullptr;
    for (AttrChain* level = chain; level; level = level->Next()) {
        Element* node = level->Node();
        if (!node) continue;
        switch (node->Kind()) {
        case kKindNum:
        case kKindDenom:
        case kKindSub:
        case kKindSuper:
        case kKindEntry:
        case kKindRadicand:
        case kKindRootId:
        case kKindFenced: part = node; break;
        default: break;
        }
    }
    return part;
}

TEST_F(ViewInput, AClickLandsInEachPartOfEveryMathematicalNodeAndADragSelectsInsideIt)
{
    const std::string path = documents_ + "/nodes.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n"
                           "A $\\frac{abc}{def}$ B $x_{ghi}^{jkl}$ C $\\sqrt[mno]{pqr}$ D $\\left( stu \\right)$\n\n"
                           "E $\\log_{vwx} y$ F $\\begin{pmatrix} aaa & bbb \\\\ ccc & ddd \\end{pmatrix}$ G\n"
                           "\\end{document}\n";
    LumenwriteView* view = Open(path);
    ASSERT_NE(view, nullptr);
    EditController* controller = view->Controller();
    // Every caret stop from the start to the end: its part and its place.
    struct Stop {
        Element* part;
        QPoint pixel;
        int height;
    };
    std::map<int, std::vector<Stop>> stopsByKind;
    // Walked forward from the start and back from the end: each direction
    // enters some parts first.
    const auto walk = [&](Qt::Key edgeKey, Qt::Key stepKey, bool toEnd) {
        QTest::keyClick(view, edgeKey, Qt::ControlModifier);
        for (int step = 0; step < 400 && !controller->Caret().IsAtDocumentEdge(!toEnd); ++step) {
            Stop stop{InnermostPart(controller->Caret()), {}, 0};
            if (stop.part && CaretPixel(*view, stop.pixel, &stop.height)) stopsByKind[stop.part->Kind()].push_back(stop);
            QTest::keyClick(view, stepKey);
        }
    };
    walk(Qt::Key_Home, Qt::Key_Right, true);
    walk(Qt::Key_End, Qt::Key_Left, false);
    const std::map<int, const char*> kinds = {{kKindNum, "numerator"},     {kKindDenom, "denominator"}, {kKindSub, "subscript"},
                                              {kKindSuper, "superscript"}, {kKindRadicand, "radicand"}, {kKindRootId, "root index"},
                                              {kKindFenced, "fence body"}, {kKindEntry, "grid cell"}};
    for (const auto& [kind, name] : kinds) {
        SCOPED_TRACE(name);
        const auto found = stopsByKind.find(kind);
        ASSERT_NE(found, stopsByKind.end()) << "the caret reaches every part";
        // The stops of the part's first node, left to right.
        std::vector<Stop> stops;
        for (const Stop& stop : found->second)
            if (stop.part == found->second.front().part) stops.push_back(stop);
        std::sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.pixel.x() < b.pixel.x(); });
        stops.erase(std::unique(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.pixel == b.pixel; }), stops.end());
        ASSERT_GE(stops.size(), 3u);
        // Points between two neighbouring stops of the part, a third of the
        // way up its box.
        const auto between = [&](std::size_t k) {
            const Stop& a = stops[k];
            const Stop& b = stops[k + 1];
            return QPoint((a.pixel.x() + b.pixel.x()) / 2, a.pixel.y() - std::max(1, a.height / 3));
        };
        const std::size_t k = (stops.size() - 1) / 2;
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, between(k));
        EXPECT_EQ(InnermostPart(controller->Caret()), stops[k].part) << "a click lands in the part";
        QPoint landed;
        ASSERT_TRUE(CaretPixel(*view, landed));
        EXPECT_EQ(landed.y(), stops[k].pixel.y()) << "on the part's own baseline";
        // A drag from the part's first gap to the middle one selects inside it.
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        const QPoint from = between(0);
        const QPoint to = between(k);
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(view, (from + to) / 2);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
        ASSERT_NE(controller->OtherEnd(), nullptr) << "the drag made a range";
        EXPECT_EQ(InnermostPart(controller->Caret()), stops[k].part);
        EXPECT_EQ(InnermostPart(*controller->OtherEnd()), stops[k].part);
        QTest::qWait(QApplication::doubleClickInterval() / 4);
    }
}

// The level of a position's chain inside a node, null when it does not
// reach the node.
AttrChain* LevelIn(const EditPosition& position, const Element* node)
{
    DocumentContext* context = ParagraphPart::ContextOf(position.Part());
    AttrChain* chain = context ? context->CaretPosition(static_cast<int>(position.Handle())) : nullptr;
    for (AttrChain* level = chain; level; level = level->Next())
        if (level->Node() == node) return level;
    return nullptr;
}

TEST_F(ViewInput, ADoubleClickSelectsTheWordUnderThePointerInEachMatrixCellAndFractionPart)
{
    // The cells of a matrix and the parts of a fraction stand above and
    // below the line's baseline: the height of the pointer chooses among
    // them.
    const std::string path = documents_ + "/stacked.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n"
                           "A $\\begin{pmatrix} aaa & bbb \\\\ ccc & ddd \\end{pmatrix}$ B $\\frac{eee}{fff}$ C\n"
                           "\\end{document}\n";
    LumenwriteView* view = Open(path);
    ASSERT_NE(view, nullptr);
    EditController* controller = view->Controller();
    // The caret's stops in each part, from walking the caret through them.
    std::map<Element*, std::vector<QPoint>> stops;
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    for (int step = 0; step < 200 && !controller->Caret().IsAtDocumentEdge(false); ++step) {
        Element* part = InnermostPart(controller->Caret());
        QPoint pixel;
        if (part && CaretPixel(*view, pixel)) stops[part].push_back(pixel);
        QTest::keyClick(view, Qt::Key_Right);
    }
    int checked = 0;
    for (auto& [part, points] : stops) {
        std::sort(points.begin(), points.end(), [](const QPoint& a, const QPoint& b) { return a.x() < b.x(); });
        points.erase(std::unique(points.begin(), points.end()), points.end());
        // Each part holds one word of three letters: four stops.
        ASSERT_EQ(points.size(), 4u) << "part of kind " << part->Kind();
        SCOPED_TRACE("part of kind " + std::to_string(part->Kind()) + " at " + std::to_string(points[0].x()) + "," +
                     std::to_string(points[0].y()));
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        ASSERT_EQ(controller->OtherEnd(), nullptr);
        // In the middle letter, a little above the part's baseline.
        const QPoint target((points[1].x() + points[2].x()) / 2, points[1].y() - 2);
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, target);
        ASSERT_NE(controller->OtherEnd(), nullptr) << "the double click made a range";
        AttrChain* a = LevelIn(controller->Caret(), part);
        AttrChain* b = LevelIn(*controller->OtherEnd(), part);
        ASSERT_NE(a, nullptr) << "the range starts in the part under the pointer";
        ASSERT_NE(b, nullptr) << "the range ends in the part under the pointer";
        // The whole word: from before it to after it.
        EXPECT_EQ(std::min(a->Index(), b->Index()), 0);
        EXPECT_EQ(std::max(a->Index(), b->Index()), 1);
        EXPECT_EQ(a->Next(), nullptr);
        EXPECT_EQ(b->Next(), nullptr);
        ++checked;
        QTest::qWait(QApplication::doubleClickInterval() + 50);
    }
    // Four cells, the numerator and the denominator.
    EXPECT_EQ(checked, 6);
}

// The areas the window paints while it is watched.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    ~PaintWatch() override { widget_->removeEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    QWidget* widget_;
};

TEST_F(ViewInput, ASelectionReachesTheWindowAsItIsMade)
{
    // The highlight is drawn into the screen image between paints; the
    // window must paint the area it covers, or the user sees no selection.
    const std::string path = WriteDocument("select.tex", "Lumen first line of text.\n");
    LumenwriteView* view = Open(path);
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_End);
    QApplication::processEvents();
    QPoint end;
    int height = 0;
    ASSERT_TRUE(CaretPixel(*view, end, &height));
    const QImage plain = PageArea(*view);
    // The area between two caret places on the line, less a pixel around.
    const auto between = [&](QPoint a, QPoint b) {
        return QRect(QPoint(std::min(a.x(), b.x()) + 1, a.y() - height + 2), QPoint(std::max(a.x(), b.x()) - 1, a.y() - 1));
    };
    const struct {
        const char* how;
        bool mouse;
    } cases[] = {{"Shift+Left", false}, {"mouse drag", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QTest::keyClick(view, Qt::Key_End);
        QApplication::processEvents();
        PaintWatch watch(view);
        if (c.mouse) {
            const QPoint from = end - QPoint(60, height / 3);
            QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
            QTest::mouseMove(view, from - QPoint(20, 0));
            QTest::mouseMove(view, from - QPoint(40, 0));
            QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, from - QPoint(40, 0));
        } else {
            for (int i = 0; i < 5; ++i) QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
        }
        QApplication::processEvents();
        ASSERT_NE(view->Controller()->OtherEnd(), nullptr) << "a range is made";
        DrawPoint a, b;
        DrawExtent box;
        ASSERT_TRUE(view->Controller()->Display()->PositionBox(view->Controller()->Caret(), a, box));
        ASSERT_TRUE(view->Controller()->Display()->PositionBox(*view->Controller()->OtherEnd(), b, box));
        const QRect range = between(view->LogicalToPixel(a), view->LogicalToPixel(b));
        ASSERT_GT(range.width(), 10);
        EXPECT_TRUE(watch.painted.contains(range)) << "the window paints the highlighted area";
        const QImage selected = PageArea(*view);
        EXPECT_NE(selected.copy(range), plain.copy(range)) << "the highlight is in the picture";
    }
}

TEST_F(ViewInput, UndoGoesBackEditByEditAndRedoComesForwardEachStepPaintedAtOnce)
{
    const std::string path = WriteDocument("steps.tex", "Start\n");
    LumenwriteView* view = Open(path);
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_End);
    // What the window shows (the screen image, less the caret drawn over
    // it) once the events of a key are handled.
    const auto shown = [&] {
        QApplication::processEvents();
        const QImage page = PageArea(*view);
        return view->ScreenDevice()->Image()->copy(page.rect());
    };
    constexpr int kEdits = 12;
    std::vector<std::string> texts{Text(*view)};
    std::vector<QImage> pictures{shown()};
    for (int i = 0; i < kEdits; ++i) {
        // The caret leaves and comes back: each letter is an edit of its own.
        QTest::keyClick(view, Qt::Key_Left);
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClicks(view, i % 2 ? "w" : "m");
        texts.push_back(Text(*view));
        pictures.push_back(shown());
        ASSERT_NE(texts.back(), texts[texts.size() - 2]);
    }
    for (int step = 1; step <= kEdits; ++step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(view->CommandStateOf(viewcmd::kEditUndo).enabled) << "Undo is offered";
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Text(*view), texts[kEdits - step]);
        EXPECT_EQ(shown(), pictures[kEdits - step]) << "the undone step is painted";
    }
    EXPECT_FALSE(view->CommandStateOf(viewcmd::kEditUndo).enabled) << "nothing is left to undo";
    for (int step = 1; step <= kEdits; ++step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(view->CommandStateOf(viewcmd::kEditRedo).enabled) << "Redo is offered";
        QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(Text(*view), texts[step]);
        EXPECT_EQ(shown(), pictures[step]) << "the redone step is painted";
    }
    EXPECT_FALSE(view->Controller()->CanRedo());
    // A redone step is undone again; a new edit then ends the redo list.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(*view), texts[kEdits - 1]);
    QTest::keyClicks(view, "q");
    EXPECT_FALSE(view->Controller()->CanRedo());
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(*view), texts[kEdits - 1]);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(*view), texts[kEdits - 2]);
}

TEST_F(ViewInput, UndoAndRedoLeaveTheViewWhereItWas)
{
    LumenwriteView* view = Open(LongDocument(12));
    ASSERT_NE(view, nullptr);
    EditDisplay* display = view->Controller()->Display();
    // Scrolled into the document, the caret some lines below the top.
    QTest::keyClick(view, Qt::Key_PageDown);
    QTest::keyClick(view, Qt::Key_PageDown);
    for (int i = 0; i < 6; ++i) QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_End);
    QApplication::processEvents();
    int first = 0, last = 0, count = 0;
    display->LineSpan(first, last, count);
    const int top = first;
    const int bar = view->VerticalBar()->value();
    ASSERT_GT(top, 0);
    QPoint caret;
    ASSERT_TRUE(CaretPixel(*view, caret));
    ASSERT_GT(caret.y(), 40) << "the caret's line is not the first shown";
    const std::string before = Text(*view);
    QTest::keyClicks(view, "q");
    const std::string typed = Text(*view);
    ASSERT_NE(typed, before);
    const auto stays = [&](const char* step) {
        QApplication::processEvents();
        display->LineSpan(first, last, count);
        EXPECT_EQ(first, top) << step << ": the first line shown";
        EXPECT_EQ(view->VerticalBar()->value(), bar) << step << ": the scroll bar";
    };
    stays("typing");
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(*view), before);
    stays("undo");
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Text(*view), typed);
    stays("redo");
}

TEST_F(ViewInput, PageDownWheelAndZoomMoveTheView)
{
    LumenwriteView* view = Open(LongDocument(12));
    ASSERT_NE(view, nullptr);
    EditDisplay* display = view->Controller()->Display();
    int first = 0, last = 0, count = 0;
    display->LineSpan(first, last, count);
    const int top = first;
    const QImage before = PageArea(*view);
    QTest::keyClick(view, Qt::Key_PageDown);
    display->LineSpan(first, last, count);
    EXPECT_GT(first, top) << "Page Down scrolls the view";
    const QImage after = PageArea(*view);
    EXPECT_TRUE(RowsDiffer(before, after, 0, after.height() / 3)) << "the window shows other text";
    EXPECT_TRUE(display->IsInLayout(view->Controller()->Caret())) << "the caret comes along";
    const int afterPage = first;
    const auto turn = [&](Qt::KeyboardModifiers modifiers) {
        QWheelEvent wheel(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        display->LineSpan(first, last, count);
    };
    turn(Qt::ControlModifier);
    EXPECT_EQ(first, afterPage) << "a wheel turned with Ctrl held is not the view's";
    turn(Qt::NoModifier);
    EXPECT_GT(first, afterPage) << "the wheel scrolls down";
    EXPECT_GT(view->VerticalBar()->value(), 0) << "the scroll bar follows";

    const std::int32_t width = display->Visible().width;
    view->SetZoom(200);
    EXPECT_EQ(view->GetZoom(), 200);
    EXPECT_EQ(view->UnitsPerPixel(), 6);
    EXPECT_NEAR(display->Visible().width, width / 2, 12) << "twice the size shows half the width";
    for (int refused : {40, 401}) {
        view->SetZoom(refused);
        EXPECT_EQ(view->GetZoom(), 200) << refused;
    }
    view->SetZoom(100);
    EXPECT_EQ(display->Visible().width, width);
}

TEST_F(ViewInput, InputOnAnEmptyOrReadOnlyDocumentAndAtTheEndsLosesNothing)
{
    const auto everything = [](LumenwriteView* view) {
        for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp,
                            Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End, Qt::Key_Escape})
            QTest::keyClick(view, key);
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        QTest::mouseMove(view, QPoint(view->width() + 50, view->height() + 50));
        QTest::keyClick(view, Qt::Key_Escape);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(view->width() + 50, view->height() + 50));
        QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    };
    {
        const std::string path = documents_ + "/empty.tex";
        std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\n\\end{document}\n";
        LumenwriteView* view = Open(path);
        ASSERT_NE(view, nullptr);
        everything(view);
        // A window shrunk to nothing takes keys too.
        const QSize size = view->size();
        view->resize(0, 0);
        QTest::keyClicks(view, "Gn");
        view->resize(size);
        QTest::keyClicks(view, "u");
        EXPECT_TRUE(Has(*view, "Gnu")) << "an empty document takes text";
        app_.reset();
    }
    {
        const std::string path = Copy("latex/golden/structure.tex");
        chmod(path.c_str(), 0444);
        const std::string file = app_test::ReadFile(path);
        LumenwriteView* view = Open(path);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->GetDocument().IsReadOnly());
        everything(view);
        // The pointer still places the caret, at the top again.
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QPoint start, placed;
        ASSERT_TRUE(CaretPixel(*view, start));
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, start + QPoint(80, -4));
        ASSERT_TRUE(CaretPixel(*view, placed));
        EXPECT_GT(placed.x(), start.x() + 40);
        app_.reset();
        EXPECT_EQ(app_test::ReadFile(path), file);
    }
    {
        LumenwriteView* view = Open(Copy("latex/golden/math.tex"));
        ASSERT_NE(view, nullptr);
        const std::string text = Text(*view);
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        for (Qt::Key key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Home}) QTest::keyClick(view, key);
        QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End}) QTest::keyClick(view, key);
        QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_EQ(Text(*view), text) << "moving past the document's ends changes nothing";
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Delete);
        QTest::keyClicks(view, "Yak");
        EXPECT_TRUE(Has(*view, "Yak")) << "typing at the end";
    }
}

// A paragraph or line that ends in a formula: the keys that go to its end,
// and a click past it, put the caret after the formula, in the text, so
// what is typed next is prose, not mathematics (by itself a place right
// after a formula continues the formula, as when it is being typed).
TEST_F(ViewInput, TheEndKeysAndAClickPastAFormulaTypeText)
{
    struct Case {
        const char* name;
        const char* body;
        Qt::Key key;  // Qt::Key_unknown: a click right of the line's end
        Qt::KeyboardModifiers modifiers;
        const char* saved;  // an untouched formula keeps the author's form
    };
    const Case cases[] = {
        {"Ctrl+End, a formula last", "Text and ${1 \\choose n}$\n", Qt::Key_End, Qt::ControlModifier, "\\binom{1}{n}}$ Zebra"},
        {"Ctrl+End, a script last", "Sum $x^2$\n", Qt::Key_End, Qt::ControlModifier, "$x^2$ Zebra"},
        {"End, a formula last on the line", "Before $a+b$\n\nAfter this.\n", Qt::Key_End, Qt::NoModifier, "$a+b$ Zebra"},
        {"Ctrl+Home, a formula first", "$y$ starts it.\n", Qt::Key_Home, Qt::ControlModifier, "Zebra$y$"},
        {"a click past a formula", "Some text $a+b$\n", Qt::Key_unknown, Qt::NoModifier, "$a+b$ Zebra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteDocument("edge.tex", c.body);
        LumenwriteView* view = Open(path);
        ASSERT_NE(view, nullptr);
        if (c.key == Qt::Key_unknown) {
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            QPoint end;
            ASSERT_TRUE(CaretPixel(*view, end));
            QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, end + QPoint(60, -3));
        } else {
            QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClick(view, c.key, c.modifiers);
        }
        QTest::keyClicks(view, " Zebra");
        QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
        const std::string saved = app_test::ReadFile(path);
        EXPECT_NE(saved.find(c.saved), std::string::npos) << saved;
        app_.reset();
    }
}

TEST_F(ViewInput, KeysDuringALongOperationWaitInTheAlertSinkAndAreNotLost)
{
    LumenwriteView* view = Open(Copy("latex/golden/structure.tex"));
    ASSERT_NE(view, nullptr);
    AlertSink* sink = app_->GetAlertSink();
    ASSERT_NE(sink, nullptr);
    sink->EnterMode(2);
    QTest::keyClicks(view, "Okapi");
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_FALSE(Has(*view, "Oka")) << "held while the work runs";
    sink->LeaveMode(2);
    QApplication::processEvents();
    EXPECT_TRUE(Has(*view, "Okap") && !Has(*view, "Okapi")) << "run in order once it ends";
}

// Inline verbatim text may hold a lone brace; a paragraph holding one is
// shown whole, and typed in and saved, keeps its verbatim text and the
// text after it (the verbatim block was once cut at its brace, and the
// rest of the paragraph lost on saving).
TEST_F(ViewInput, AVerbatimBraceNeitherCutsItsParagraphNorLosesItOnSaving)
{
    const std::string path = WriteDocument("verbatim.tex", "A \\verb|a}b| and \\verb*+{c+ and more text here.\n");
    LumenwriteView* view = Open(path);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Has(*view, "and more text here.")) << Text(*view);
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClicks(view, " Zebra");
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    const std::string saved = app_test::ReadFile(path);
    EXPECT_NE(saved.find("\\verb|a}b| and \\verb*"), std::string::npos) << saved;
    EXPECT_NE(saved.find("and more text here. Zebra"), std::string::npos) << saved;
}

TEST_F(ViewInput, TheKeysTheMenusShowRunTheMenusCommands)
{
    const std::string path = WriteDocument("keys.tex", "Start\n");
    LumenwriteView* view = Open(path);
    ASSERT_NE(view, nullptr);
    // No key of the frame's commands is kept back by the keyboard map.
    int accelerators = 0;
    for (QAction* action : app_->MainFrame()->actions())
        for (const QKeySequence& shortcut : action->shortcuts()) {
            const QKeyCombination key = shortcut[0];
            QKeyEvent override(QEvent::ShortcutOverride, key.key(), key.keyboardModifiers());
            override.ignore();
            QApplication::sendEvent(view, &override);
            EXPECT_FALSE(override.isAccepted()) << shortcut.toString().toStdString();
            ++accelerators;
        }
    EXPECT_GT(accelerators, 10);

    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClicks(view, " Zebra");
    ASSERT_TRUE(Has(*view, "Start Zebra"));
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_NE(app_test::ReadFile(path).find("Start Zebra"), std::string::npos) << "Ctrl+S saves";
    EXPECT_FALSE(view->GetDocument().IsModified());

    // Ctrl+Z takes the typing back, Ctrl+Y brings it again.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(Has(*view, "Zebra"));
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(Has(*view, "Start Zebra")) << Text(*view);

    // A name typed while Ctrl is held may hold letters the menus take
    // alone (Ctrl+A selects all): "beta" with Ctrl held is the character.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    for (Qt::Key letter : {Qt::Key_B, Qt::Key_E, Qt::Key_T, Qt::Key_A}) QTest::keyPress(view, letter, Qt::ControlModifier);
    QTest::keyRelease(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(Has(*view, "\\beta") || Has(*view, "\\U{3b2}")) << Text(*view);
    EXPECT_EQ(view->Controller()->OtherEnd(), nullptr) << "Ctrl+A did not select all";

    // Ctrl+M goes into mathematics; there "^" and "_" type a superscript
    // and a subscript; Ctrl+M again goes back to text.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_M, Qt::ControlModifier);
    QTest::keyClicks(view, "x^2");
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClicks(view, "_k");
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_M, Qt::ControlModifier);
    QTest::keyClicks(view, " Yak");
    const std::string typed = Text(*view);
    // Both scripts belong to x, in either order.
    EXPECT_TRUE(std::regex_search(typed, std::regex("x(\\^\\{2\\}\\s*_\\{k\\}|_\\{k\\}\\s*\\^\\{2\\})"))) << typed;
    EXPECT_TRUE(std::regex_search(typed, std::regex("\\$ ?Yak"))) << typed;

    // File > Exit asks about the changed document, then ends the program.
    answers_ = {afx::IDNO};
    shown_.clear();
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kAppExit));
    EXPECT_EQ(shown_.size(), 1u) << "the save prompt";
    EXPECT_TRUE(app_->QuitPosted());
    EXPECT_FALSE(app_->MainFrame()->isVisible());
}

}  // namespace

// "^" and "_" typed in mathematics open a script that takes what is typed
// next, at the start of a formula and after other scripts alike (a
// subscript typed after "a" once stayed empty and the digit after it went
// beside it, saved as "a_{}1").
TEST_F(ViewInput, AScriptTypedInMathematicsTakesWhatIsTypedNext)
{
    struct Case {
        const char* name;
        std::vector<const char*> keys;  // typed texts; "" presses Right
        const char* saved;  // pattern of the formula as saved
    };
    const Case cases[] = {
        {"subscript", {"a_1"}, "\\$a_\\{?1\\}?\\$"},
        {"superscript", {"a^2"}, "\\$a\\^\\{?2\\}?\\$"},
        {"after a script", {"x^2", "", "+a_1", ""}, "x\\^\\{?2\\}?\\s*\\+\\s*a_\\{?1\\}?\\$"},
        {"two characters", {"b_12"}, "b_\\{12\\}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_.reset();
        const std::string path = WriteDocument("scripts.tex", "Start\n");
        LumenwriteView* view = Open(path);
        ASSERT_NE(view, nullptr);
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_M, Qt::ControlModifier);
        for (const char* keys : c.keys) {
            if (*keys) QTest::keyClicks(view, keys);
            else QTest::keyClick(view, Qt::Key_Right);
        }
        QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
        const std::string saved = app_test::ReadFile(path);
        EXPECT_TRUE(std::regex_search(saved, std::regex(c.saved))) << saved;
        EXPECT_EQ(saved.find("{}"), std::string::npos) << saved;
    }
}

// A formula typed key by key in the window is painted as the same formula
// is once saved and opened again: an operator typed after a script gets the
// spacing of its class at once (a typed "+" was once drawn tight against
// its neighbours until the file was read again).
TEST_F(ViewInput, AFormulaTypedByKeysIsPaintedAsItsSavedTextOpensAgain)
{
    const std::vector<std::vector<const char*>> formulas = {
        {"x^2", "", "+a_1", ""},  // "" presses Right
        {"x_1", "", "=y"},
        {"a^2", "", "-b"},
    };
    for (const auto& keys : formulas) {
        SCOPED_TRACE(keys.front());
        app_.reset();
        const std::string path = WriteDocument("typed.tex", "Start\n");
        LumenwriteView* view = Open(path);
        ASSERT_NE(view, nullptr);
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_M, Qt::ControlModifier);
        for (const char* typed : keys) {
            if (*typed) QTest::keyClicks(view, typed);
            else QTest::keyClick(view, Qt::Key_Right);
        }
        QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(view->GetDocument().IsModified()) << "saved";
        // The caret away from the formula, the screen image without it.
        const auto shown = [](LumenwriteView& v) {
            QTest::keyClick(&v, Qt::Key_Home, Qt::ControlModifier);
            QApplication::processEvents();
            const QImage page = PageArea(v);
            return v.ScreenDevice()->Image()->copy(page.rect());
        };
        const QImage typed = shown(*view);
        const std::string saved = app_test::ReadFile(path);
        app_.reset();
        LumenwriteView* again = Open(path);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(shown(*again) == typed) << "the typed formula is painted as the saved one: " << saved;
    }
}

// The Edit menu's Undo item names what the user did last: typing, a
// deletion, a paste, a change into mathematics (a typed letter was once
// offered back as "Undo Deletion").
TEST_F(ViewInput, TheUndoItemNamesTheEditTheUserMadeLast)
{
    constexpr unsigned kUndoFormat = 6670;
    const struct {
        const char* what;
        std::function<void(LumenwriteView*)> edit;
        unsigned name;  // string id of the step's name
    } cases[] = {
        {"a typed letter", [](LumenwriteView* v) { QTest::keyClicks(v, "q"); }, 4135},
        {"Backspace", [](LumenwriteView* v) { QTest::keyClick(v, Qt::Key_Backspace); }, 4134},
        {"Delete",
         [](LumenwriteView* v) {
             QTest::keyClick(v, Qt::Key_Home);
             QTest::keyClick(v, Qt::Key_Delete);
         },
         4134},
        {"typing over a selection",
         [](LumenwriteView* v) {
             QTest::keyClick(v, Qt::Key_Left, Qt::ShiftModifier);
             QTest::keyClicks(v, "w");
         },
         4135},
        {"a paste",
         [](LumenwriteView* v) {
             QTest::keyClick(v, Qt::Key_Left, Qt::ShiftModifier);
             QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);
             QTest::keyClick(v, Qt::Key_End);
             QTest::keyClick(v, Qt::Key_V, Qt::ControlModifier);
         },
         4138},
        {"a selection made mathematics",
         [](LumenwriteView* v) {
             QTest::keyClick(v, Qt::Key_Left, Qt::ShiftModifier);
             QTest::keyClick(v, Qt::Key_M, Qt::ControlModifier);
         },
         4136},
        {"a new paragraph", [](LumenwriteView* v) { QTest::keyClick(v, Qt::Key_Return); }, 4120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app_.reset();
        LumenwriteView* view = Open(WriteDocument("undo.tex", "Start of the text\n"));
        ASSERT_NE(view, nullptr);
        QTest::keyClick(view, Qt::Key_End);
        const std::string before = Text(*view);
        c.edit(view);
        ASSERT_NE(Text(*view), before) << "the edit was made";
        QApplication::processEvents();
        QAction* undo = app_->MainFrame()->FindCommandAction(viewcmd::kEditUndo);
        ASSERT_NE(undo, nullptr);
        QMenu* edit = nullptr;
        for (QAction* item : app_->MainFrame()->menuBar()->actions())
            if (item->menu() && item->menu()->actions().contains(undo)) edit = item->menu();
        ASSERT_NE(edit, nullptr);
        Q_EMIT edit->aboutToShow();
        const std::string name = GetResText(c.name).c_str();
        EXPECT_EQ(undo->text().toStdString(), FormatText(GetResText(kUndoFormat).c_str(), name.c_str()).c_str());
        // What was copied stays with this case.
        QApplication::clipboard()->clear();
    }
}

// A read-only file in a writable folder opens read-only and still takes
// what is typed: Save is then offered, asks whether to save over the
// read-only file and saves it in the mode chosen; closing asks first; the
// working files beside it go with the program (typing there was once
// shown, Save grey and Ctrl+S silent, the edits lost at closing).
TEST_F(ViewInput, TypingInAReadOnlyFileIsSavedInTheModeTheUserChooses)
{
    const struct {
        const char* what;
        std::deque<int> answers;  // to "read-only, save all the same?"
        int choice;  // then the choice: 0 keep it read-only, 1 make it writable, -1 cancel
        bool saved;
        bool stillReadOnly;
    } cases[] = {
        {"kept read-only", {afx::IDOK}, 0, true, true},
        {"made writable", {afx::IDOK}, 1, true, false},
        {"not saved", {afx::IDCANCEL}, -1, false, true},
        {"cancelled at the choice", {afx::IDOK}, -1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app_.reset();
        std::filesystem::remove_all(documents_);
        std::filesystem::create_directories(documents_);
        const std::string path = WriteDocument("r.tex", "Start\n");
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        LumenwriteView* view = Open(path);
        ASSERT_NE(view, nullptr);
        LumenwriteDoc& document = view->GetDocument();
        ASSERT_TRUE(document.IsReadOnly());
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(view, " Zebra");
        ASSERT_TRUE(Has(*view, "Zebra"));
        EXPECT_TRUE(document.CanSave()) << "Save is offered for the typed text";
        shown_.clear();
        answers_ = c.answers;
        int choices = 0;
        SetViewModalHook([&](QDialog& dialog) -> int {
            auto* choice = dynamic_cast<CChoiceDlg*>(&dialog);
            if (!choice) return QDialog::Rejected;
            ++choices;
            if (c.choice < 0) return QDialog::Rejected;
            choice->Radio(c.choice)->click();
            choice->accept();
            return choice->result();
        });
        QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
        SetViewModalHook(nullptr);
        EXPECT_EQ(shown_.size(), c.answers.size()) << "Ctrl+S asks";
        EXPECT_EQ(choices, c.answers.front() == afx::IDOK ? 1 : 0) << "then what becomes of the file";
        const bool written = app_test::ReadFile(path).find("Start Zebra") != std::string::npos;
        EXPECT_EQ(written, c.saved);
        struct stat status {};
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ((status.st_mode & 0222) == 0, c.stillReadOnly) << "the file's mode";
        EXPECT_EQ(document.IsReadOnly(), c.stillReadOnly);
        EXPECT_EQ(document.IsModified(), !c.saved);
        // Closing a changed document asks; No closes it without saving.
        shown_.clear();
        answers_ = {afx::IDNO};
        EXPECT_TRUE(document.SaveModified());
        EXPECT_EQ(shown_.size(), c.saved ? 0u : 1u) << "the question before closing";
        app_.reset();
        chmod(path.c_str(), 0644);
        for (const auto& entry : std::filesystem::directory_iterator(documents_)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "r.tex" || name == "r.bak") << name << " is left beside the file";
        }
    }
}

// Typing and a new paragraph, undone step by step, give back the document
// as it was, wherever the paragraph was split (a heading's start, the
// middle and the end of a paragraph), and redone give back the edits.
TEST_F(ViewInput, UndoingASplitParagraphGivesBackTheDocumentAsItWas)
{
    const struct {
        const char* name;
        int rightMoves;  // from the document's start
        const char* typed;
    } cases[] = {
        {"at a heading's start, after typing", 0, "xyz"},
        {"at a heading's start", 0, ""},
        {"inside a heading", 3, "ab"},
        {"inside a paragraph", 15, "q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteDocument("split.tex", "\\section{Introduction}\nThe first paragraph has words.\n\n");
        LumenwriteView* view = Open(path);
        ASSERT_NE(view, nullptr);
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        const std::string before = Text(*view);
        for (int i = 0; i < c.rightMoves; ++i) QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClicks(view, c.typed);
        QTest::keyClick(view, Qt::Key_Return);
        const std::string edited = Text(*view);
        ASSERT_NE(edited, before);
        for (int guard = 0; guard < 10 && view->CommandStateOf(viewcmd::kEditUndo).enabled; ++guard)
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Text(*view), before);
        for (int guard = 0; guard < 10 && view->Controller()->CanRedo(); ++guard) QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(Text(*view), edited);
        app_.reset();
    }
}

// Deleting a display's paragraph, whole or joined to its neighbours, and
// undoing it step by step: the document comes back, and every paragraph that
// came back is painted (the part a join had taken in was never laid out
// again, so the text after the display vanished from the window).
TEST_F(ViewInput, UndoingTheDeletionOfADisplayPaintsEveryParagraphItBringsBack)
{
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { return std::make_pair(k, m); };
    const struct {
        const char* name;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;  // from the document's start
    } cases[] = {
        {"the display's paragraph to the next one's start", {key(Qt::Key_Down), key(Qt::Key_Down, Qt::ShiftModifier), key(Qt::Key_Delete)}},
        {"the display's paragraph cut", {key(Qt::Key_Down), key(Qt::Key_Down, Qt::ShiftModifier), key(Qt::Key_X, Qt::ControlModifier)}},
        {"the display's line alone", {key(Qt::Key_Down), key(Qt::Key_End, Qt::ShiftModifier), key(Qt::Key_Delete)}},
        {"into the next paragraph's end",
         {key(Qt::Key_Down), key(Qt::Key_Down, Qt::ShiftModifier), key(Qt::Key_End, Qt::ShiftModifier), key(Qt::Key_Delete)}},
        {"joined to the paragraph after, then deleted",
         {key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_Backspace), key(Qt::Key_Backspace)}},
        {"joined to the paragraph before, then deleted", {key(Qt::Key_End), key(Qt::Key_Delete), key(Qt::Key_Delete)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteDocument("display.tex",
                                               "Before the display.\n\n\\begin{equation}\na+b=c\n\\end{equation}\n\n"
                                               "After the display.\n\n\\begin{equation}\nx=y\n\\end{equation}\n\nLast words.\n\n");
        LumenwriteView* view = Open(path);
        ASSERT_NE(view, nullptr);
        // What the window shows, less the caret drawn over it.
        const auto shown = [&] {
            QApplication::processEvents();
            const QImage page = PageArea(*view);
            return view->ScreenDevice()->Image()->copy(page.rect());
        };
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        const std::string before = Text(*view);
        const QImage picture = shown();
        for (const auto& [k, modifiers] : c.keys) QTest::keyClick(view, k, modifiers);
        ASSERT_NE(Text(*view), before);
        for (int guard = 0; guard < 10 && Text(*view) != before && view->CommandStateOf(viewcmd::kEditUndo).enabled; ++guard)
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Text(*view), before);
        // The range the undo leaves shows what came back; without it the
        // window is the one before the edit.
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(shown(), picture) << "every paragraph that came back is painted";
        app_.reset();
    }
}
// A range over two or more paragraphs (a heading with a short title among
// them) is deleted, cut, typed over or pasted over like one inside a
// paragraph, and undo brings every paragraph back with its tags, painted as
// before. Over three paragraphs every one of these did nothing; typing over
// two did nothing either.
TEST_F(ViewInput, ARangeOverSeveralParagraphsIsReplacedAndComesBackWhole)
{
    const struct {
        const char* name;
        int lines;  // Shift+Down from the first paragraph's second letter
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* result;  // the first paragraph's text after the edit
    } cases[] = {
        {"Delete over two", 1, Qt::Key_Delete, Qt::NoModifier, "FMiddle words."},
        {"Delete over four", 3, Qt::Key_Delete, Qt::NoModifier, "Fwords."},
        {"Backspace over four", 3, Qt::Key_Backspace, Qt::NoModifier, "Fwords."},
        {"Cut over four", 3, Qt::Key_X, Qt::ControlModifier, "Fwords."},
        {"typing over two", 1, Qt::Key_Q, Qt::NoModifier, "FqMiddle words."},
        {"typing over four", 3, Qt::Key_Q, Qt::NoModifier, "Fqwords."},
        {"pasting over four", 3, Qt::Key_V, Qt::ControlModifier, "FZwords."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteDocument("range.tex", "First words.\n\nMiddle words.\n\n\\section[Short]{A long title}\n\n"
                                                            "Last words.\n\nThe end.\n\n");
        LumenwriteView* view = Open(path);
        ASSERT_NE(view, nullptr);
        QApplication::clipboard()->setText("Z");
        const auto shown = [&] {
            QApplication::processEvents();
            const QImage page = PageArea(*view);
            return view->ScreenDevice()->Image()->copy(page.rect());
        };
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        const std::string before = Text(*view);
        const QImage picture = shown();
        QTest::keyClick(view, Qt::Key_Right);
        for (int i = 0; i < c.lines; ++i) QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(view, c.key, c.modifiers);
        const std::string edited = Text(*view);
        EXPECT_NE(edited.find(std::string(">") + c.result + "}"), std::string::npos) << edited;
        EXPECT_NE(edited.find("The end."), std::string::npos) << edited;
        for (int guard = 0; guard < 10 && Text(*view) != before && view->CommandStateOf(viewcmd::kEditUndo).enabled; ++guard)
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Text(*view), before);
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(shown(), picture) << "every paragraph that came back is painted";
        app_.reset();
    }
}

// A heading's short title is drawn nowhere, so it must not get lost unseen:
// a heading copied whole and pasted comes back a heading with its short
// title, and a heading joined into the paragraph before keeps the short
// title's words in the text; undo gives the heading back as it was.
TEST_F(ViewInput, AHeadingsShortTitleGoesWithItsHeading)
{
    const struct {
        const char* name;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;  // from the heading's start
        const char* expected;  // in the document's text after the keys
        int undoSteps;
    } cases[] = {
        {"copied whole and pasted before a paragraph",
         {{Qt::Key_Down, Qt::ShiftModifier},
          {Qt::Key_Home, Qt::ShiftModifier},
          {Qt::Key_C, Qt::ControlModifier},
          {Qt::Key_Down, Qt::NoModifier},
          {Qt::Key_Home, Qt::NoModifier},
          {Qt::Key_V, Qt::ControlModifier}},
         "tag=\"section\" >[Short]A long title}\\PARA{036<p type=\"texpara\" tag=\"section\" >[Short]A long title}"
         "\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >Body.}",
         1},
        {"joined into the paragraph before", {{Qt::Key_Backspace, Qt::NoModifier}}, ">Text.[Short]A long title}", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteDocument("heading.tex", "Text.\n\n\\section[Short]{A long title}\n\nBody.\n\n");
        LumenwriteView* view = Open(path);
        ASSERT_NE(view, nullptr);
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        const std::string before = Text(*view);
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Home);
        for (const auto& [k, modifiers] : c.keys) QTest::keyClick(view, k, modifiers);
        const std::string edited = Text(*view);
        EXPECT_NE(edited.find(c.expected), std::string::npos) << edited;
        for (int i = 0; i < c.undoSteps; ++i) QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Text(*view), before);
        app_.reset();
    }
}

// The equations' numbers follow the document wherever the view goes: a
// paragraph read in again after the paragraph cache let it go shows its
// number, not its display's own count ("(1)" until the next counting edit).
TEST_F(ViewInput, AnEquationReadInAgainShowsItsNumberInTheDocument)
{
    std::string body = "\n";
    constexpr int kEquations = 40;
    for (int i = 1; i <= kEquations; ++i) {
        for (int j = 0; j < 6; ++j) body += "Paragraph " + std::to_string(i) + "." + std::to_string(j) + " of words.\n\n";
        body += "\\begin{equation}\nx_{" + std::to_string(i) + "}\n\\end{equation}\n\n";
    }
    LumenwriteView* view = Open(WriteDocument("numbered.tex", body));
    ASSERT_NE(view, nullptr);
    // The numbers the window's lines show, with the subscript each
    // display holds ("3:(3)").
    const auto shown = [&] {
        QApplication::processEvents();
        std::vector<std::string> numbers;
        const ViewLayout* layout = view->Controller()->Display()->Layout();
        const void* paragraph = nullptr;
        for (int i = layout->FirstVisible(); i >= 0 && i <= layout->LastVisible(); ++i) {
            ParagraphPart* part = layout->Line(i)->Paragraph();
            if (!part || part == paragraph) continue;
            paragraph = part;
            std::vector<DisplayNode*> displays;
            CollectDisplays(*part->Context()->Root(), displays);
            for (DisplayNode* display : displays) {
                ByteBuffer text;
                std::int32_t handled = 0;
                std::uint32_t length = 0;
                part->Context()->WriteContent(handled, text, 0, length);
                const std::string source(text.GetData(), length);
                const std::size_t open = source.find("x_{");
                const std::u16string number = display->RowNumberText(0);
                numbers.push_back(source.substr(open + 3, source.find('}', open) - open - 3) + ":" +
                                  std::string(number.begin(), number.end()));
            }
        }
        return numbers;
    };
    const auto expectInOrder = [](const std::vector<std::string>& numbers) {
        EXPECT_FALSE(numbers.empty());
        for (const std::string& number : numbers) {
            const std::string n = number.substr(0, number.find(':'));
            EXPECT_EQ(number, n + ":(" + n + ")");
        }
    };
    // The paragraphs out of the window let go (as a search over the whole
    // document does), then read in again.
    DocumentFile* file = view->GetDocument().File();
    ASSERT_NE(file, nullptr);
    for (Qt::Key edge : {Qt::Key_End, Qt::Key_Home, Qt::Key_End}) {
        expectInOrder(shown());
        file->TrimLoadedParts(0, nullptr);
        QTest::keyClick(view, edge, Qt::ControlModifier);
        expectInOrder(shown());
    }
}
