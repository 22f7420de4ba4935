// The editing view painted through the real widget (offscreen): every
// visible paragraph of a text, a mathematics and a table document puts ink
// in its own band of the window, and every document of the test data shows
// its words; windows of no size, empty and read-only documents paint
// without harm; a paint while requests are held waits for their release;
// requests posted for later run newest first; other devices draw on
// drawing contexts of their own. The pictures are written to
// "view-review/" in the test's working folder so that they can be looked
// at (copies in review/).
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AlertSink.h"
#include "ByteBuffer.h"
#include "DrawFacade.h"
#include "EngineRequest.h"
#include "FileSpec.h"
#include "DocumentWindowFixture.h"
#include "EditController.h"
#include "EditDisplay.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "ParagraphPart.h"
#include "TextDrawState.h"
#include "text/SpaceKinds.h"
#include "ViewCommands.h"
#include "ViewLayout.h"
#include "grid/GridKinds.h"
#include "text/LeadinNode.h"
#include "text/TexButtonNode.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiUnits.h"

namespace {

using app_test::DocumentWindows;
using app_test::PageArea;

// Rows of an image that hold a pixel other than white.
std::vector<bool> InkedRows(const QImage& image)
{
    std::vector<bool> rows(static_cast<std::size_t>(image.height()), false);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width() && !rows[static_cast<std::size_t>(y)]; ++x)
            rows[static_cast<std::size_t>(y)] = (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return rows;
}

int InkedRowCount(const QImage& image)
{
    int count = 0;
    for (bool inked : InkedRows(image)) count += inked ? 1 : 0;
    return count;
}

// A paragraph's rows of the window: from the top of its first visible line
// to the bottom of its last, in pixels.
struct Band {
    int top;
    int bottom;
};

class ViewPaint : public DocumentWindows {
protected:
    // The view of a document, shown at a size.
    LumenwriteView* Open(const std::string& path, int width, int height)
    {
        if (!Start({path}) || app_->Documents().empty()) return nullptr;
        LumenwriteView* view = app_->ActiveView();
        if (view) view->resize(width, height);
        return view;
    }

    // The bands of the paragraphs whose lines all lie in the window, and
    // the bottom of all visible lines (pixels).
    static std::vector<Band> ParagraphBands(LumenwriteView& view, int& linesBottom)
    {
        std::vector<Band> bands;
        linesBottom = 0;
        const ViewLayout* layout = view.Controller()->Display()->Layout();
        if (!layout || layout->FirstVisible() < 0) return bands;
        const int dpi = view.ScreenDevice()->Dpi();
        const int pageBottom = PageArea(view).height();
        std::int32_t top = 0;  // logical units down from the window's top
        const void* paragraph = nullptr;
        for (int i = layout->FirstVisible(); i <= layout->LastVisible(); ++i) {
            const LineBox& line = *layout->Line(i);
            const std::int32_t bottom = top + line.SizeAlong(false);
            const int pixelTop = static_cast<int>(lwp::LogicalToPixels(top + line.SpaceAbove(), dpi));
            const int pixelBottom = static_cast<int>(lwp::LogicalToPixels(bottom - line.SpaceBelow(), dpi));
            linesBottom = static_cast<int>(lwp::LogicalToPixels(bottom, dpi));
            if (pixelBottom > pageBottom) break;
            if (line.Paragraph() != paragraph || bands.empty()) bands.push_back({pixelTop, pixelBottom});
            else bands.back().bottom = pixelBottom;
            paragraph = line.Paragraph();
            top = bottom;
        }
        return bands;
    }

    // Hides the marks of invisible characters (blanks, paragraph ends),
    // which the screen shows by default in the marker colour: the ink
    // measured is then the document's own.
    static void HideMarks(LumenwriteView& view) { view.SetDisplayFlags(view.DisplayFlags() | 0x1); }

    static void Review(const QImage& image, const std::string& name)
    {
        QDir().mkpath("view-review");
        image.save(QString::fromStdString("view-review/" + name + ".png"));
    }
};

TEST_F(ViewPaint, EveryVisibleParagraphPutsInkInItsOwnBand)
{
    // Text; mathematics with fractions, roots, scripts, cases and a matrix;
    // a table; grown fences, braces and roots.
    const struct {
        const char* document;
        QSize window;
    } cases[] = {{"latex/golden/structure.tex", {700, 420}},
                 {"latex/golden/math.tex", {700, 420}},
                 {"latex/real/tabular.tex", {700, 420}},
                 {"latex/real/mathtest.tex", {800, 800}}};
    for (const auto& [document, window] : cases) {
        SCOPED_TRACE(document);
        LumenwriteView* view = Open(Copy(document), window.width(), window.height());
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->grab().size(), window);
        const QImage image = PageArea(*view);
        Review(image, std::filesystem::path(document).stem().string());
        int linesBottom = 0;
        const std::vector<Band> bands = ParagraphBands(*view, linesBottom);
        ASSERT_FALSE(bands.empty());
        const std::vector<bool> rows = InkedRows(image);
        for (const Band& band : bands) {
            bool inked = false;
            for (int y = std::max(band.top, 0); y < band.bottom && y < image.height(); ++y)
                inked = inked || rows[static_cast<std::size_t>(y)];
            EXPECT_TRUE(inked) << "no ink in rows " << band.top << " to " << band.bottom;
        }
        // Below the visible lines nothing is drawn.
        for (int y = linesBottom + 2; y < image.height(); ++y) EXPECT_FALSE(rows[static_cast<std::size_t>(y)]) << "ink in row " << y;
        app_.reset();
    }
}

// The box of the ink in a band of rows: its width and height, and how far
// the ink's left edge in the band's upper half lies right of that in its
// lower half (a slanted face leans right).
struct InkBox {
    int width = 0;
    int height = 0;
    int lean = 0;
};

InkBox InkIn(const QImage& image, const Band& band)
{
    int left = image.width(), right = -1, top = -1, bottom = -1;
    std::vector<int> firstInRow;
    for (int y = std::max(band.top, 0); y < std::min(band.bottom, image.height()); ++y) {
        int first = -1;
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) continue;
            if (first < 0) first = x;
            left = std::min(left, x);
            right = std::max(right, x);
        }
        if (first < 0) continue;
        if (top < 0) top = y;
        bottom = y;
        firstInRow.push_back(first);
    }
    InkBox box;
    if (right < 0) return box;
    box.width = right - left + 1;
    box.height = bottom - top + 1;
    const std::size_t half = firstInRow.size() / 2;
    const int upper = *std::min_element(firstInRow.begin(), firstInRow.begin() + static_cast<long>(half));
    const int lower = *std::min_element(firstInRow.begin() + static_cast<long>(half), firstInRow.end());
    box.lean = upper - lower;
    return box;
}

int DarkPixels(const QImage& image, const Band& band, int* darkWidth = nullptr)
{
    int count = 0, left = image.width(), right = -1;
    for (int y = std::max(band.top, 0); y < std::min(band.bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                ++count;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    if (darkWidth) *darkWidth = right < 0 ? 0 : right - left + 1;
    return count;
}

TEST_F(ViewPaint, TextTagsAndHeadingsAreDrawnInTheirOwnFonts)
{
    // The same word under each tag, a paragraph each: body text, a section
    // heading, bold, italic, emphasis; and narrow letters in the body and
    // in typewriter text.
    const std::string path = documents_ + "/fonts.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\n"
                           "Hammock\n\n\\section{Hammock}\n\n\\textbf{Hammock}\n\n\\textit{Hammock}\n\n"
                           "\\emph{Hammock}\n\nillicit\n\n\\texttt{illicit}\n\n\\end{document}\n";
    LumenwriteView* view = Open(path, 600, 500);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->grab().size(), QSize(600, 500));
    const QImage image = PageArea(*view);
    Review(image, "fonts");
    int linesBottom = 0;
    const std::vector<Band> bands = ParagraphBands(*view, linesBottom);
    ASSERT_EQ(bands.size(), 7u);
    enum { kBody, kSection, kBold, kItalic, kEmphasis, kNarrow, kTypewriter };
    std::vector<InkBox> ink;
    for (const Band& band : bands) ink.push_back(InkIn(image, band));
    for (const InkBox& box : ink) ASSERT_GT(box.width, 0);
    EXPECT_GT(ink[kSection].height, ink[kBody].height + 2) << "the heading is larger";
    EXPECT_GT(ink[kSection].width, ink[kBody].width * 5 / 4);
    EXPECT_GT(ink[kBold].width, ink[kBody].width) << "bold letters are wider";
    EXPECT_EQ(ink[kBold].height, ink[kBody].height) << "bold is the body's size";
    for (int slanted : {kItalic, kEmphasis}) {
        EXPECT_GT(ink[slanted].lean, ink[kBody].lean + 1) << "band " << slanted << " leans";
        EXPECT_LE(std::abs(ink[slanted].height - ink[kBody].height), 2) << "band " << slanted;
    }
    // Narrow letters take a typewriter face's full cells.
    EXPECT_GT(ink[kTypewriter].width, ink[kNarrow].width * 3 / 2) << "typewriter text is monospaced";
}

TEST_F(ViewPaint, LettersInMathematicsAreItalicDigitsAndFunctionNamesUpright)
{
    // Each pair: the same characters in text and in mathematics. Letters in
    // mathematics take the italic of the text; digits and a function name
    // stay as the text has them.
    const std::string path = documents_ + "/mathletters.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\n"
                           "Hammock\n\n\\textit{Hammock}\n\n$Hammock$\n\n"
                           "1471\n\n$1471$\n\nlim\n\n$\\lim$\n\n"
                           "$\\mathrm{Hammock}$\n\n$\\mathbf{Hammock}$\n\n$\\boldsymbol{Hammock}$\n\n"
                           "$\\mathsf{Hammock}$\n\n$\\mathbf{H}ammock$\n\n\\end{document}\n";
    LumenwriteView* view = Open(path, 600, 500);
    ASSERT_NE(view, nullptr);
    const QImage image = PageArea(*view);
    Review(image, "math-letters");
    int linesBottom = 0;
    const std::vector<Band> bands = ParagraphBands(*view, linesBottom);
    ASSERT_EQ(bands.size(), 12u);
    enum { kText, kItalic, kMath, kDigits, kMathDigits, kName, kMathName, kRoman, kBold, kBoldSymbol, kSans, kBoldH };
    std::vector<InkBox> ink;
    for (const Band& band : bands) ink.push_back(InkIn(image, band));
    for (const InkBox& box : ink) ASSERT_GT(box.width, 0);
    EXPECT_GT(ink[kMath].lean, ink[kText].lean + 1) << "letters in mathematics lean";
    EXPECT_LE(std::abs(ink[kMath].lean - ink[kItalic].lean), 1) << "as italic text does";
    EXPECT_LE(std::abs(ink[kMath].width - ink[kItalic].width), 2) << "and take the italic's widths";
    EXPECT_LE(std::abs(ink[kMathDigits].lean - ink[kDigits].lean), 1) << "digits stay upright";
    EXPECT_LE(std::abs(ink[kMathDigits].width - ink[kDigits].width), 2);
    EXPECT_LE(std::abs(ink[kMathName].lean - ink[kName].lean), 1) << "a function name stays upright";
    // The alphabets: roman, bold and sans upright, the bold symbol leans;
    // a bold letter leaves the italic of the letters after it.
    EXPECT_LE(std::abs(ink[kRoman].lean - ink[kText].lean), 1) << "\\mathrm is upright";
    EXPECT_LE(std::abs(ink[kBold].lean - ink[kText].lean), 1) << "\\mathbf is upright";
    EXPECT_LE(std::abs(ink[kSans].lean - ink[kText].lean), 1) << "\\mathsf is upright";
    EXPECT_GT(ink[kBoldSymbol].lean, ink[kText].lean + 1) << "\\boldsymbol leans";
    EXPECT_GT(DarkPixels(image, bands[kBold]), DarkPixels(image, bands[kRoman]) * 6 / 5) << "\\mathbf is bold";
    EXPECT_GT(DarkPixels(image, bands[kBoldSymbol]), DarkPixels(image, bands[kMath]) * 6 / 5) << "\\boldsymbol is bold";
    EXPECT_GT(DarkPixels(image, bands[kBoldH]), DarkPixels(image, bands[kMath])) << "the H is bold";
    EXPECT_LT(DarkPixels(image, bands[kBoldH]), DarkPixels(image, bands[kBold]) * 9 / 10) << "the letters after it are not";
}

// The ink of a band cut to its box, as a picture of black and white.
QImage InkPicture(const QImage& image, const Band& band)
{
    int left = image.width(), right = -1, top = -1, bottom = -1;
    for (int y = std::max(band.top, 0); y < std::min(band.bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = top < 0 ? y : top;
                bottom = y;
            }
    if (right < 0) return {};
    return image.copy(left, top, right - left + 1, bottom - top + 1).convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

// Whether two ink pictures show other letters: other sizes, or more than a
// tenth of their pixels differ.
bool OtherLetters(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return true;
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) differ += a.pixelIndex(x, y) != b.pixelIndex(x, y) ? 1 : 0;
    return differ * 10 > a.width() * a.height();
}

TEST_F(ViewPaint, EachAlphabetOfMathematicsIsDrawnInItsOwnLettersInlineAndDisplayed)
{
    // The same capitals in the default alphabet and under each alphabet of
    // its own, in a formula in the text and in a displayed formula; the
    // bold alphabets in equations.
    const std::string path = documents_ + "/alphabets.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\n"
                           "ABRZ\n\n$ABRZ$\n\n$\\mathbb{ABRZ}$\n\n$\\mathcal{ABRZ}$\n\n$\\mathfrak{ABRZ}$\n\n"
                           "\\[\\mathbb{ABRZ}\\]\n\n\\[\\mathcal{ABRZ}\\]\n\n"
                           "Hammock\n\n"
                           "\\begin{equation}Hammock\\end{equation}\n\n"
                           "\\begin{equation}\\mathrm{Hammock}\\end{equation}\n\n"
                           "\\begin{equation}\\mathbf{Hammock}\\end{equation}\n\n"
                           "\\begin{equation}\\boldsymbol{Hammock}\\end{equation}\n\n"
                           "\\begin{equation}\\mathbf{H}ammock\\end{equation}\n\n\\end{document}\n";
    LumenwriteView* view = Open(path, 600, 700);
    ASSERT_NE(view, nullptr);
    // The equations' numbers stand at the right margin: the formulas are
    // measured left of them.
    const QImage page = PageArea(*view);
    const QImage image = page.copy(0, 0, page.width() * 3 / 4, page.height());
    Review(page, "math-alphabets");
    int linesBottom = 0;
    const std::vector<Band> bands = ParagraphBands(*view, linesBottom);
    enum {
        kText,
        kItalic,
        kBlackboard,
        kCalligraphic,
        kFraktur,
        kShownBlackboard,
        kShownCalligraphic,
        kWord,
        kShownWord,
        kShownRoman,
        kShownBold,
        kShownBoldSymbol,
        kShownBoldH,
        kCount
    };
    ASSERT_EQ(bands.size(), static_cast<std::size_t>(kCount));
    std::vector<QImage> ink;
    for (const Band& band : bands) {
        ink.push_back(InkPicture(image, band));
        ASSERT_FALSE(ink.back().isNull());
    }
    const struct {
        int band;
        const char* what;
    } alphabets[] = {{kBlackboard, "\\mathbb"},
                     {kCalligraphic, "\\mathcal"},
                     {kFraktur, "\\mathfrak"},
                     {kShownBlackboard, "\\mathbb displayed"},
                     {kShownCalligraphic, "\\mathcal displayed"}};
    for (const auto& [band, what] : alphabets) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(OtherLetters(ink[band], ink[kText])) << "not the upright letters of the text";
        EXPECT_TRUE(OtherLetters(ink[band], ink[kItalic])) << "not the italic letters of a formula";
    }
    EXPECT_TRUE(OtherLetters(ink[kBlackboard], ink[kCalligraphic]));
    EXPECT_TRUE(OtherLetters(ink[kCalligraphic], ink[kFraktur]));
    // The blackboard letters stand upright.
    EXPECT_LE(std::abs(InkIn(image, bands[kBlackboard]).lean - InkIn(image, bands[kText]).lean), 1);
    // In an equation the bold alphabet is upright and bold, the bold symbol
    // italic and bold, as in a formula in the text.
    const InkBox word = InkIn(image, bands[kWord]);
    EXPECT_GT(InkIn(image, bands[kShownWord]).lean, InkIn(image, bands[kShownRoman]).lean) << "an equation's letters lean";
    EXPECT_LE(std::abs(InkIn(image, bands[kShownRoman]).lean - word.lean), 1) << "\\mathrm displayed is upright";
    EXPECT_LE(std::abs(InkIn(image, bands[kShownBold]).lean - word.lean), 1) << "\\mathbf displayed is upright";
    EXPECT_GT(DarkPixels(image, bands[kShownBold]), DarkPixels(image, bands[kShownRoman]) * 6 / 5) << "\\mathbf displayed is bold";
    EXPECT_GT(InkIn(image, bands[kShownBoldSymbol]).lean, word.lean + 1) << "\\boldsymbol displayed leans";
    EXPECT_GT(DarkPixels(image, bands[kShownBoldSymbol]), DarkPixels(image, bands[kShownWord]) * 6 / 5) << "\\boldsymbol displayed is bold";
    EXPECT_GT(DarkPixels(image, bands[kShownBoldH]), DarkPixels(image, bands[kShownWord])) << "the H is bold";
}

TEST_F(ViewPaint, BoxesOfPlainTextShowTheirTextAndOtherBoxesStayFields)
{
    // A box of plain text, with or without a width, prints its text: the
    // paragraph looks as the same words typed; a box holding a command is
    // still a field, and the document keeps the TeX as written.
    const std::string path = documents_ + "/boxes.tex";
    const std::string body = "\\documentclass{article}\n\\begin{document}\n"
                             "Lumen words here\n\nLumen \\hbox to 3pt{words} here\n\nLumen \\hbox{words} here\n\n"
                             "Lumen \\mbox{words} here\n\nLumen \\hbox spread 2em{words} here\n\n"
                             "Lumen \\hbox{\\bf words} here\n\n\\end{document}\n";
    std::ofstream(path) << body;
    LumenwriteView* view = Open(path, 600, 400);
    ASSERT_NE(view, nullptr);
    const QImage image = PageArea(*view);
    Review(image, "boxes");
    int linesBottom = 0;
    const std::vector<Band> bands = ParagraphBands(*view, linesBottom);
    ASSERT_EQ(bands.size(), 6u);
    const QImage typed = InkPicture(image, bands[0]);
    const struct {
        int band;
        bool asText;
        const char* what;
    } cases[] = {
        {1, true, "\\hbox to"}, {2, true, "\\hbox"}, {3, true, "\\mbox"}, {4, true, "\\hbox spread"}, {5, false, "a box holding a command"}};
    for (const auto& [band, asText, what] : cases) {
        SCOPED_TRACE(what);
        const QImage shown = InkPicture(image, bands[static_cast<std::size_t>(band)]);
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(OtherLetters(shown, typed), !asText);
    }
    // Saved, the boxes are written as they were.
    LumenwriteDoc* document = app_->Documents().front();
    const std::string copy = documents_ + "/boxes-saved.tex";
    ASSERT_TRUE(document->SaveCopyTo(FileSpec(TextString(copy.c_str()))));
    std::ifstream in(copy, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("\\hbox to 3pt{words}"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\\hbox spread 2em{words}"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\\hbox{\\bf words}"), std::string::npos) << saved;
}

TEST_F(ViewPaint, CallsOfTheDocumentsOwnMacrosShowWhatTheyPrint)
{
    // A call of a macro the document defines that prints plain text is
    // kept as the author wrote it and shows that text: the paragraph looks
    // as the same words typed (a delimited call reaches to its delimiter).
    // Saved after an edit of a paragraph with a call, the file keeps every
    // call as written.
    const std::string path = documents_ + "/macros.tex";
    const std::string body = "\\documentclass{article}\n\\def\\upto#1.{[#1]}\n\\def\\swap#1#2{#2#1}\n"
                             "\\newcommand{\\pair}[2][0]{(#1,#2)}\n\\begin{document}\n"
                             "Lumen [z] yx (0,a) here\n\nLumen \\upto z. yx (0,a) here\n\nLumen [z] \\swap{x}{y} (0,a) here\n\n"
                             "Lumen [z] yx \\pair{a} here\n\n\\end{document}\n";
    std::ofstream(path) << body;
    LumenwriteView* view = Open(path, 600, 400);
    ASSERT_NE(view, nullptr);
    const QImage image = PageArea(*view);
    Review(image, "macros");
    int linesBottom = 0;
    const std::vector<Band> bands = ParagraphBands(*view, linesBottom);
    ASSERT_EQ(bands.size(), 4u);
    const QImage typed = InkPicture(image, bands[0]);
    const struct {
        int band;
        const char* what;
    } cases[] = {{1, "\\upto z."}, {2, "\\swap{x}{y}"}, {3, "\\pair{a}"}};
    for (const auto& [band, what] : cases) {
        SCOPED_TRACE(what);
        const QImage shown = InkPicture(image, bands[static_cast<std::size_t>(band)]);
        ASSERT_FALSE(shown.isNull());
        EXPECT_FALSE(OtherLetters(shown, typed));
    }
    // A letter typed at the end of the paragraph with \swap.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClicks(view, "Q");
    LumenwriteDoc* document = app_->Documents().front();
    const std::string copy = documents_ + "/macros-saved.tex";
    ASSERT_TRUE(document->SaveCopyTo(FileSpec(TextString(copy.c_str()))));
    std::ifstream in(copy, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("Lumen [z] \\swap{x}{y} (0,a) hereQ"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Lumen \\upto z. yx (0,a) here"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Lumen [z] yx \\pair{a} here"), std::string::npos) << saved;
}

TEST_F(ViewPaint, BoxedFormulasAreDrawnInTheirFrame)
{
    // amsmath's \boxed, which the document keeps as TeX, shows its formula
    // in a frame, as \fbox around the formula, in the text and displayed;
    // the saved file keeps the TeX.
    const std::string path = documents_ + "/standsfor.tex";
    const std::string body = "\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n"
                             "\\fbox{$x+y$}\n\n$\\boxed{x+y}$\n\n\\[\\boxed{x+y}\\]\n\n$x+y$\n\n\\end{document}\n";
    std::ofstream(path) << body;
    LumenwriteView* view = Open(path, 600, 500);
    ASSERT_NE(view, nullptr);
    HideMarks(*view);
    const QImage image = PageArea(*view);
    Review(image, "stands-for");
    int linesBottom = 0;
    const std::vector<Band> bands = ParagraphBands(*view, linesBottom);
    ASSERT_EQ(bands.size(), 4u);
    enum { kFbox, kBoxed, kBoxedDisplayed, kFormula };
    std::vector<QImage> ink;
    for (const Band& band : bands) ink.push_back(InkPicture(image, band));
    for (const QImage& picture : ink) ASSERT_FALSE(picture.isNull());
    // The same size as \fbox's ink, a pixel either way; larger than the bare formula.
    auto sameBox = [](const QImage& a, const QImage& b) {
        return std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
    };
    EXPECT_TRUE(sameBox(ink[kBoxed], ink[kFbox])) << "\\boxed in a formula draws the frame of \\fbox";
    EXPECT_TRUE(sameBox(ink[kBoxedDisplayed], ink[kFbox])) << "and in a displayed formula";
    EXPECT_GT(ink[kBoxed].height(), ink[kFormula].height() + 2) << "a frame around the formula";
    EXPECT_GT(ink[kBoxed].width(), ink[kFormula].width() + 2);
    LumenwriteDoc* document = app_->Documents().front();
    const std::string copy = documents_ + "/standsfor-saved.tex";
    ASSERT_TRUE(document->SaveCopyTo(FileSpec(TextString(copy.c_str()))));
    std::ifstream in(copy, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("$\\boxed{x+y}$"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\\boxed{x+y}\r\n\\]"), std::string::npos) << saved;
}

TEST_F(ViewPaint, GreekLowerCaseInMathematicsIsItalicCapitalsUpright)
{
    // Greek letters are read by their names as characters of their own:
    // the lower case lean as Latin letters in mathematics do, the capitals
    // stand as the text does. Letters with an upright stem show the lean.
    const std::string path = documents_ + "/mathgreek.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\n"
                           "Hammock\n\n$\\beta\\eta\\kappa\\beta$\n\n$\\Gamma\\Pi\\Gamma$\n\n$Hammock$\n\n"
                           "\\end{document}\n";
    LumenwriteView* view = Open(path, 600, 400);
    ASSERT_NE(view, nullptr);
    const QImage image = PageArea(*view);
    Review(image, "math-greek");
    int linesBottom = 0;
    const std::vector<Band> bands = ParagraphBands(*view, linesBottom);
    ASSERT_EQ(bands.size(), 4u);
    enum { kText, kLower, kCapitals, kLatin };
    std::vector<InkBox> ink;
    for (const Band& band : bands) ink.push_back(InkIn(image, band));
    for (const InkBox& box : ink) ASSERT_GT(box.width, 0);
    EXPECT_GT(ink[kLower].lean, ink[kText].lean + 1) << "Greek lower case leans";
    EXPECT_GT(ink[kLatin].lean, ink[kText].lean + 1) << "as Latin letters do";
    EXPECT_LE(std::abs(ink[kCapitals].lean - ink[kText].lean), 1) << "Greek capitals stay upright";
}

TEST_F(ViewPaint, SymbolsAndAlphabetsOfMathematicsTakeTheFaceOfTheFontTables)
{
    // The symbols of mathematics come from the mathematics face of the
    // font tables; the alphabets beyond the first plane (which the tables
    // cannot name) take the face of their letters in the first, so that
    // the double-struck N and the double-struck A are of one face.
    const std::string path = documents_ + "/faces.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\n$x$\n\\end{document}\n";
    LumenwriteView* view = Open(path, 300, 200);
    ASSERT_NE(view, nullptr);
    const std::string face = view->TableFace(0x2295);
    EXPECT_FALSE(face.empty());
    EXPECT_EQ(view->TableFace(0x2115), face);
    EXPECT_EQ(view->TableFace(U'\U0001D538'), face);
    EXPECT_EQ(view->TableFace(U'\U0001D586'), face);
    EXPECT_EQ(view->TableFace(U'\U0001F600'), "") << "no face for a character the tables do not know";
}

TEST_F(ViewPaint, OtherNamesOfCharactersAndSizedDelimitersShowWhatTheyMean)
{
    // Commands the document keeps as TeX but the view can show: another
    // name of a character the character table names (the ellipses, \le,
    // \to) draws that character, and \big ... \Bigg draw their delimiter,
    // each step taller. Each showed a TeX field or its command's name.
    const std::string path = documents_ + "/shown.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n"
                           "x\\ldots y\n\nx\\dots y\n\nx\\dots{}y\n\n$a\\ldots b$\n\n$a\\dotsc b$\n\n"
                           "$a\\cdots b$\n\n$a\\dotsb b$\n\n"
                           "$(x)$\n\n$\\bigl(x\\bigr)$\n\n$\\Bigl(x\\Bigr)$\n\n$\\biggl(x\\biggr)$\n\n"
                           "$\\Biggl(x\\Biggr)$\n\n$\\bigl[x\\bigr]$\n\n"
                           "$a\\leq b$\n\n$a\\le b$\n\n$a\\rightarrow b$\n\n$a\\to b$\n\n"
                           "$a\\Box b$\n\n$a\\square b$\n\n$a\\bowtie b$\n\n$a\\Join b$\n\n\\end{document}\n";
    LumenwriteView* view = Open(path, 600, 900);
    ASSERT_NE(view, nullptr);
    const QImage image = PageArea(*view);
    Review(image, "shown-commands");
    int linesBottom = 0;
    const std::vector<Band> bands = ParagraphBands(*view, linesBottom);
    ASSERT_EQ(bands.size(), 21u);
    std::vector<InkBox> ink;
    for (const Band& band : bands) ink.push_back(InkIn(image, band));
    for (const InkBox& box : ink) ASSERT_GT(box.width, 0);
    const struct {
        int shown, like;
        const char* what;
    } twins[] = {{1, 0, "\\dots in text"}, {2, 0, "\\dots{} in text"}, {4, 3, "\\dotsc"}, {6, 5, "\\dotsb"}};
    for (const auto& twin : twins) {
        EXPECT_LE(std::abs(ink[twin.shown].width - ink[twin.like].width), 1) << twin.what;
        EXPECT_LE(std::abs(ink[twin.shown].height - ink[twin.like].height), 1) << twin.what;
    }
    for (int step = 8; step < 12; ++step) EXPECT_GT(ink[step].height, ink[step - 1].height + 1) << "paragraph " << step << " is taller";
    EXPECT_GT(ink[12].height, ink[7].height + 1) << "a bracket grows as a parenthesis does";
    EXPECT_LT(ink[12].width, ink[8].width + ink[8].width / 2) << "shown as a bracket, not its command's name";
    // A symbol's other name shows the symbol (\le, \to, \square, \Join;
    // drawn as a character of the text, without the spacing of a relation).
    for (int shown : {14, 16, 18, 20}) {
        EXPECT_LE(std::abs(ink[shown].height - ink[shown - 1].height), 1) << "paragraph " << shown;
        EXPECT_LE(ink[shown].width, ink[shown - 1].width) << "paragraph " << shown;
        EXPECT_GT(ink[shown].width, ink[shown - 1].width * 2 / 3) << "paragraph " << shown;
    }
}

// An empty delimiter (\left. or \right.) shows where it stands as a
// dotted bar beside its content; before, it drew nothing and took no room.
TEST_F(ViewPaint, AnEmptyDelimiterShowsAsADottedBar)
{
    const std::string path = documents_ + "/empty-delimiter.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\n"
                           "$\\left. \\frac{a}{b} \\right.$\n\n$\\frac{a}{b}$\n\n\\end{document}\n";
    LumenwriteView* view = Open(path, 600, 400);
    ASSERT_NE(view, nullptr);
    const QImage image = PageArea(*view);
    Review(image, "empty-delimiter");
    int linesBottom = 0;
    const std::vector<Band> bands = ParagraphBands(*view, linesBottom);
    ASSERT_EQ(bands.size(), 2u);
    const InkBox fenced = InkIn(image, bands[0]);
    const InkBox bare = InkIn(image, bands[1]);
    ASSERT_GT(bare.width, 0);
    // A bar on each side, as tall as the fraction.
    EXPECT_GT(fenced.width, bare.width + 4) << fenced.width;
    EXPECT_GE(fenced.height, bare.height - 1) << fenced.height;
}

// The display option of helper marks (its View command) hides the empty
// delimiter's bars and shows them again; a window opened afterwards starts
// with the option the last one left.
TEST_F(ViewPaint, TheHelperMarksOptionHidesTheEmptyDelimiterAndNewWindowsKeepIt)
{
    const std::string path = documents_ + "/helper-marks.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\n"
                           "$\\left. \\frac{a}{b} \\right.$\n\n$\\frac{a}{b}$\n\n\\end{document}\n";
    // The width of the fenced fraction over the bare one's.
    const auto extra = [&](LumenwriteView& view) {
        const QImage image = PageArea(view);
        int linesBottom = 0;
        const std::vector<Band> bands = ParagraphBands(view, linesBottom);
        if (bands.size() != 2u) return -1000;
        return InkIn(image, bands[0]).width - InkIn(image, bands[1]).width;
    };
    const auto checked = [&] {
        QAction* action = app_->MainFrame()->CommandAction(viewcmd::kShowHelperMarks);
        app_->MainFrame()->OnUpdateCommand(viewcmd::kShowHelperMarks, action);
        return action->isEnabled() && action->isChecked();
    };
    LumenwriteView* view = Open(path, 600, 400);
    ASSERT_NE(view, nullptr);
    EXPECT_GT(extra(*view), 4);
    EXPECT_TRUE(checked());
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kShowHelperMarks));
    EXPECT_EQ(view->DisplayFlags() & 0x2, 0x2u);
    EXPECT_FALSE(checked());
    Review(PageArea(*view), "helper-marks-hidden");
    EXPECT_LE(std::abs(extra(*view)), 1) << "no bars and no room for them";

    // The next window takes the option.
    view = Open(path, 600, 400);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->DisplayFlags() & 0x2, 0x2u);
    EXPECT_LE(std::abs(extra(*view)), 1);
    EXPECT_FALSE(checked());
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kShowHelperMarks));
    EXPECT_EQ(view->DisplayFlags() & 0x2, 0u);
    EXPECT_TRUE(checked());
    EXPECT_GT(extra(*view), 4);
}

// The marks of invisible characters, in the marker colour: shown while the
// option is on (the default), gone after its command, back after it again.
// A discretionary hyphen's mark takes room only while it is shown; a double
// quad and the paragraph's end keep theirs.
TEST_F(ViewPaint, TheInvisibleMarksOptionShowsAndHidesTheMarksOfSpacesAndParagraphEnds)
{
    const std::string path = documents_ + "/marks.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\n"
                           "Ab cd\n\nAb\\-cd\n\nAb\\qquad cd\n\n\\end{document}\n";
    LumenwriteView* view = Open(path, 600, 400);
    ASSERT_NE(view, nullptr);
    view->SetMarkerColour(0x0000FF);  // red
    const auto marker = [](QRgb p) { return qRed(p) > 160 && qGreen(p) < 110 && qBlue(p) < 110; };
    struct Look {
        int marks = 0;  // marker pixels on the page
        std::vector<int> marksRight;  // the right edge of the marks per paragraph (-1: none)
        std::vector<int> textRight;  // the right edge of the text's dark ink per paragraph
        int lines = 0;
    };
    const auto look = [&] {
        Look l;
        const QImage image = PageArea(*view);
        int linesBottom = 0;
        const std::vector<Band> bands = ParagraphBands(*view, linesBottom);
        l.lines = view->Controller()->Display()->Layout()->LastVisible() + 1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) l.marks += marker(image.pixel(x, y)) ? 1 : 0;
        for (const Band& band : bands) {
            int markRight = -1, textRight = -1;
            for (int y = std::max(band.top, 0); y < std::min(band.bottom, image.height()); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb p = image.pixel(x, y);
                    if (marker(p)) markRight = std::max(markRight, x);
                    else if (qGray(p) < 128) textRight = std::max(textRight, x);
                }
            l.marksRight.push_back(markRight);
            l.textRight.push_back(textRight);
        }
        return l;
    };
    const auto checked = [&] {
        QAction* action = app_->MainFrame()->CommandAction(viewcmd::kShowInvisibleMarks);
        app_->MainFrame()->OnUpdateCommand(viewcmd::kShowInvisibleMarks, action);
        return action->isEnabled() && action->isChecked();
    };

    EXPECT_EQ(view->DisplayFlags() & 0x1, 0u);
    EXPECT_TRUE(checked());
    const Look shown = look();
    Review(PageArea(*view), "marks-shown");
    ASSERT_EQ(shown.textRight.size(), 3u);
    EXPECT_GT(shown.marks, 20);
    // Each paragraph ends with its mark, right of its text.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_GT(shown.marksRight[i], shown.textRight[i]) << "paragraph " << i;

    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kShowInvisibleMarks));
    EXPECT_EQ(view->DisplayFlags() & 0x1, 0x1u);
    EXPECT_FALSE(checked());
    const Look hidden = look();
    Review(PageArea(*view), "marks-hidden");
    ASSERT_EQ(hidden.textRight.size(), 3u);
    EXPECT_EQ(hidden.marks, 0);
    EXPECT_EQ(hidden.lines, shown.lines);
    EXPECT_EQ(hidden.textRight[0], shown.textRight[0]);
    EXPECT_LT(hidden.textRight[1], shown.textRight[1]) << "the hyphen's mark gave up its room";
    EXPECT_EQ(hidden.textRight[2], shown.textRight[2]) << "the double quad keeps its width";

    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kShowInvisibleMarks));
    EXPECT_TRUE(checked());
    const Look again = look();
    EXPECT_EQ(again.marks, shown.marks);
    EXPECT_EQ(again.textRight, shown.textRight);
}

// The room the marks take on the screen, kind by kind, while they are shown
// and while they are hidden: quads keep theirs, the paragraph's end keeps
// the width of its mark, a discretionary hyphen and a blank's mark give
// theirs up.
TEST_F(ViewPaint, TheMarksRoomFollowsTheOptionAndTheParagraphEndKeepsItsOwn)
{
    const std::string path = documents_ + "/marks-room.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\nAb cd\n\n\\end{document}\n";
    LumenwriteView* view = Open(path, 600, 400);
    ASSERT_NE(view, nullptr);
    TextDrawState* state = view->Controller()->Display()->DrawState();
    ASSERT_NE(state, nullptr);
    DrawFacade& facade = *state->Facade();
    state->RealizeFont();
    const auto metric = [&](int id) { return facade.FontMetric(state->Key(), state->Font(), id); };
    const auto widthOf = [&](char16_t c) {
        DrawExtent e;
        facade.TextExtent(e, state->Key(), facade.FontHolding(state->Key(), state->Font(), c), &c, 1);
        return e.width;
    };
    const std::int32_t m = metric(33), half = metric(30), gap = metric(34), blank = metric(28), pilcrow = widthOf(0x00B6);
    ASSERT_GT(m, 0);
    ASSERT_GT(gap, 0);
    ASSERT_GT(pilcrow, 0);
    const struct {
        std::int32_t type;
        std::int32_t shown, hidden;
    } cases[] = {
        {3, m, m},        {4, 2 * m, 2 * m}, {5, half + gap, half}, {10, pilcrow, pilcrow}, {12, widthOf(0x2010), 0},
        {36, 2 * gap, 0}, {0, blank, 0},
    };
    SpaceViewServices& marks = GetSpaceViewServices();
    EXPECT_TRUE(marks.ShowsMarks(*state));
    for (const auto& c : cases) EXPECT_EQ(marks.SpaceWidth(*state, c.type), c.shown) << "shown, type " << c.type;
    view->SetDisplayFlags(view->DisplayFlags() | 0x1);
    state->RealizeFont();
    EXPECT_FALSE(marks.ShowsMarks(*state));
    for (const auto& c : cases) EXPECT_EQ(marks.SpaceWidth(*state, c.type), c.hidden) << "hidden, type " << c.type;
}

// Pixels darker than mid-grey in a band: the ink of text drawn in black.

TEST_F(ViewPaint, TeXThatPrintsNothingIsQuietAndCitationsReadAsOnThePage)
{
    // A running head, a definition and a comment put nothing on the page
    // where they stand: the view shows a small grey mark, never a field
    // or the command's name. \not draws its slash over the relation after
    // it; a citation reads as its bracketed key.
    const std::string path = documents_ + "/quiet.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\n"
                           "Ab cd\n\n"
                           "Ab\\markboth{Left head}{Right head} cd\n\n"
                           "Ab\\renewcommand{\\sectionmark}[1]{} cd\n\n"
                           "Ab cd % a remark the author keeps\n\n"
                           "$a= b$\n\n$a\\not= b$\n\n"
                           "See [knuth84] here\n\nSee \\cite{knuth84} here\n\n"
                           "See [knuth84, p. 5] here\n\nSee \\cite[p. 5]{knuth84} here\n\n\\end{document}\n";
    LumenwriteView* view = Open(path, 600, 700);
    ASSERT_NE(view, nullptr);
    HideMarks(*view);
    const QImage image = PageArea(*view);
    Review(image, "quiet-commands");
    int linesBottom = 0;
    const std::vector<Band> bands = ParagraphBands(*view, linesBottom);
    ASSERT_EQ(bands.size(), 10u);
    std::vector<InkBox> ink;
    std::vector<int> dark(bands.size()), darkWidth(bands.size());
    for (std::size_t i = 0; i < bands.size(); ++i) {
        ink.push_back(InkIn(image, bands[i]));
        dark[i] = DarkPixels(image, bands[i], &darkWidth[i]);
        ASSERT_GT(ink.back().width, 0) << "paragraph " << i;
    }
    // The black ink is the words' alone: a quiet mark is narrower than a
    // letter's height and drawn in grey.
    for (int quiet : {1, 2, 3}) {
        EXPECT_LE(darkWidth[quiet], darkWidth[0] + ink[0].height / 2) << "paragraph " << quiet;
        EXPECT_LE(dark[quiet], dark[0] + dark[0] / 10) << "paragraph " << quiet;
        EXPECT_GT(ink[quiet].width, ink[0].width) << "paragraph " << quiet << " marks where the TeX stands";
    }
    // \not takes no room of its own and adds its slash to the "=".
    EXPECT_LE(std::abs(ink[5].width - ink[4].width), 1);
    EXPECT_GT(dark[5], dark[4]);
    // The citation is a field: its bracketed key is drawn in a thin frame
    // (a small inset on each side), so it is the typed text's ink and no
    // more than the frame around it.
    for (int cite : {7, 9}) {
        const int frame = 2 * std::max(1, ink[cite - 1].height / 6) + 2;
        EXPECT_GE(ink[cite].width, ink[cite - 1].width - 2) << "paragraph " << cite;
        EXPECT_LE(ink[cite].width, ink[cite - 1].width + frame) << "paragraph " << cite;
        EXPECT_GE(ink[cite].height, ink[cite - 1].height - 1) << "paragraph " << cite;
        EXPECT_LE(ink[cite].height, ink[cite - 1].height + frame) << "paragraph " << cite;
    }
}

TEST_F(ViewPaint, AHeadingsShortTitleIsNotDrawnAndIsSavedAsWritten)
{
    // The short title is for the contents and the running head: the
    // heading shows its title alone ("[Several short words]" was drawn in
    // front of it), and a heading edited keeps its short title on saving.
    const std::string path = documents_ + "/short-title.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\n"
                           "\\section{Ab cd}\n\n\\section[Several short words]{Ab cd}\n\n\\end{document}\n";
    LumenwriteView* view = Open(path, 600, 500);
    ASSERT_NE(view, nullptr);
    const QImage image = PageArea(*view);
    Review(image, "heading-short-title");
    int linesBottom = 0;
    const std::vector<Band> bands = ParagraphBands(*view, linesBottom);
    ASSERT_EQ(bands.size(), 2u);
    const InkBox plain = InkIn(image, bands[0]);
    const InkBox withShort = InkIn(image, bands[1]);
    ASSERT_GT(plain.width, 0);
    // The two differ only in their numbers (1 and 2).
    EXPECT_LE(std::abs(withShort.width - plain.width), plain.height / 2) << "the short title's words are not drawn";
    const int dark = DarkPixels(image, bands[0]);
    EXPECT_LE(std::abs(DarkPixels(image, bands[1]) - dark), dark / 10);

    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(view, "ef");
    ASSERT_TRUE(view->GetDocument().OnFileSave());
    std::ifstream saved(path);
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\\section[Several short words]{Ab cdef}"), std::string::npos) << text;
}

TEST_F(ViewPaint, EquationsAreNumberedInTheOrderOfTheDocument)
{
    // Each display counted its own rows: every display began at (1).
    const std::string path = documents_ + "/numbers.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n"
                           "\\begin{equation}\na\n\\end{equation}\n\n"
                           "\\begin{align}\nb &= c \\nonumber\\\\\nd &= e\\\\\nf &= g \\tag{T}\n\\end{align}\n\n"
                           "\\begin{equation*}\nh\n\\end{equation*}\n\n\\[ i \\]\n\n"
                           "\\begin{equation}\nj \\notag\n\\end{equation}\n\n"
                           "\\begin{gather}\nk\\\\\nl\n\\end{gather}\n\n"
                           "\\begin{equation}\nm\n\\end{equation}\n\n"
                           // A display inside a display (split) is no display
                           // of the count: the one after it in the same
                           // paragraph counted its own rows.
                           "\\begin{equation}\n\\begin{split}\nn &= o\\\\\n&= p\n\\end{split}\n\\end{equation}\nand\n"
                           "\\begin{equation}\nq\n\\end{equation}\n\n\\end{document}\n";
    LumenwriteView* view = Open(path, 600, 900);
    ASSERT_NE(view, nullptr);
    Review(PageArea(*view), "equation-numbers");
    const ViewLayout* layout = view->Controller()->Display()->Layout();
    ASSERT_NE(layout, nullptr);
    std::vector<std::string> shown;
    const void* paragraph = nullptr;
    for (int i = 0; i < layout->LineCount(); ++i) {
        ParagraphPart* part = layout->Line(i)->Paragraph();
        if (!part || part == paragraph) continue;
        paragraph = part;
        std::vector<DisplayNode*> displays;
        CollectDisplays(*part->Context()->Root(), displays);
        for (DisplayNode* display : displays) {
            std::string rows;
            for (int row = 0; row < static_cast<int>(display->Rows().size()); ++row) {
                const std::u16string text = display->RowNumberText(row);
                rows += (row ? "|" : "") + std::string(text.begin(), text.end());
            }
            shown.push_back(rows);
        }
    }
    const std::vector<std::string> expected = {"(1)", "|(2)|(T)", "", "", "", "(3)|(4)", "(5)", "(6)", "|", "(7)"};
    EXPECT_EQ(shown, expected);
}

TEST_F(ViewPaint, AReferenceShowsTheNumberOfItsLabel)
{
    // A reference showed its command and key ("ref: sec:two", "eqref"):
    // it shows the number TeX prints, whether its label stands before or
    // after it; a label the document does not number keeps the field. The
    // file keeps the references as written, also once their paragraph is
    // edited.
    const std::string path = documents_ + "/references.tex";
    const std::string first = "See \\eqref{eq:one}, \\ref{sec:two}, \\ref{thm:a} and \\ref{nowhere}.";
    std::ofstream(path) << "\\documentclass{article}\n\\usepackage{amsmath}\n\\newtheorem{theorem}{Theorem}[section]\n"
                           "\\begin{document}\n\\section{One}\n"
                        << first
                        << "\n\n\\begin{equation}\na = b \\label{eq:zero}\n\\end{equation}\n\n"
                           "\\begin{equation}\nc = d \\label{eq:one}\n\\end{equation}\n\n"
                           "\\section{Two}\\label{sec:two}\n\n\\begin{theorem}\\label{thm:a}\nText.\n\\end{theorem}\n\n"
                           "Again \\eqref{eq:zero} and \\ref{sec:two}.\n\n\\end{document}\n";
    LumenwriteView* view = Open(path, 700, 600);
    ASSERT_NE(view, nullptr);
    Review(PageArea(*view), "reference-numbers");
    const ViewLayout* layout = view->Controller()->Display()->Layout();
    ASSERT_NE(layout, nullptr);
    std::vector<std::string> shown;
    const void* paragraph = nullptr;
    std::function<void(Element&)> collect = [&](Element& node) {
        if (auto* button = dynamic_cast<TexButtonNode*>(&node); button && !button->CountedReferenceKey().IsEmpty()) {
            const std::u16string text = button->ShownText();
            shown.emplace_back(text.begin(), text.end());
        }
        for (int i = 1; i <= node.PeekChildCount(); ++i)
            if (Element* child = node.PeekChild(i)) collect(*child);
    };
    for (int i = 0; i < layout->LineCount(); ++i) {
        ParagraphPart* part = layout->Line(i)->Paragraph();
        if (!part || part == paragraph) continue;
        paragraph = part;
        collect(*part->Context()->Root());
    }
    const std::vector<std::string> expected = {"(2)", "2", "2.1", "ref: nowhere", "(1)", "2"};
    EXPECT_EQ(shown, expected);

    // An edit in the paragraph of the references, then Save.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClicks(view, " Ok");
    ASSERT_TRUE(view->GetDocument().OnFileSave());
    std::ifstream saved(path);
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(first.substr(0, first.size() - 1)), std::string::npos) << text;
    EXPECT_NE(text.find("Again \\eqref{eq:zero} and \\ref{sec:two}."), std::string::npos) << text;
    EXPECT_NE(text.find(" Ok"), std::string::npos) << "the edit is saved\n" << text;
}

TEST_F(ViewPaint, AMacroOfTheDocumentInAFormulaIsDrawnAsItsExpansion)
{
    // \vect{v} and \R were read as their expansions and saved so; kept as
    // written they showed a field "TeX". Each paragraph with the calls is
    // drawn as the one with the expansions written out, and the calls are
    // saved as they stand, also once their paragraph is edited. Calls in a
    // script's group are drawn at the script's size (they stayed TeX, and
    // once kept were drawn at the size of the text).
    const std::string path = documents_ + "/own-macros.tex";
    const std::string calls = "$\\vect{v}\\in\\R^n, x_{\\R}^{\\vect{w}}$";
    std::ofstream(path) << "\\documentclass{article}\n\\usepackage{amssymb}\n\\newcommand{\\vect}[1]{\\mathbf{#1}}\n"
                           "\\newcommand{\\R}{\\mathbb{R}}\n\\begin{document}\n"
                        << calls << "\n\n$\\mathbf{v}\\in\\mathbb{R}^n, x_{\\mathbb{R}}^{\\mathbf{w}}$\n\n\\end{document}\n";
    LumenwriteView* view = Open(path, 600, 400);
    ASSERT_NE(view, nullptr);
    const QImage image = PageArea(*view);
    Review(image, "own-macros-in-a-formula");
    int linesBottom = 0;
    const std::vector<Band> bands = ParagraphBands(*view, linesBottom);
    ASSERT_EQ(bands.size(), 2u);
    const InkBox kept = InkIn(image, bands[0]);
    const InkBox written = InkIn(image, bands[1]);
    ASSERT_GT(written.width, 0);
    EXPECT_EQ(kept.width, written.width);
    EXPECT_EQ(kept.height, written.height);
    EXPECT_EQ(DarkPixels(image, bands[0]), DarkPixels(image, bands[1]));

    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClicks(view, " ok");
    ASSERT_TRUE(view->GetDocument().OnFileSave());
    std::ifstream saved(path);
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(calls + " ok"), std::string::npos) << text;
}

TEST_F(ViewPaint, VerbatimTextIsSetInTheTypewriterFace)
{
    // In a typewriter face every character takes the same width: "iiiiii"
    // and "MMMMMM" set verbatim are as wide as each other, as TeX prints
    // them; in the body's face they are not.
    const std::string path = documents_ + "/verbatim.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\n"
                           "\\verb|iiiiii|\n\n\\verb|MMMMMM|\n\n\\verb*|iiiiii|\n\n"
                           "iiiiii\n\nMMMMMM\n\n"
                           "Text.\n\\begin{verbatim}\niiiiii\n\\end{verbatim}\n"
                           "Text.\n\\begin{verbatim*}\niiiiii\n\\end{verbatim*}\n\n"
                           "\\verb|i   i|\n\n\\verb*|i   i|\n\n\\end{document}\n";
    LumenwriteView* view = Open(path, 600, 500);
    ASSERT_NE(view, nullptr);
    const QImage image = PageArea(*view);
    Review(image, "verbatim-typewriter");
    int linesBottom = 0;
    const std::vector<Band> bands = ParagraphBands(*view, linesBottom);
    // Each environment is a paragraph of its own after the text's.
    ASSERT_EQ(bands.size(), 11u);
    std::vector<int> advance;
    for (const Band& band : bands) {
        // From the first ink to the last, the letters' own width.
        const InkBox box = InkIn(image, band);
        ASSERT_GT(box.width, 0);
        advance.push_back(box.width);
    }
    EXPECT_LE(std::abs(advance[0] - advance[1]), advance[1] / 4) << "verbatim i and M take one width";
    EXPECT_LE(std::abs(advance[2] - advance[1]), advance[1] / 4) << "\\verb* too";
    EXPECT_GT(advance[4], 2 * advance[3]) << "the body's face is proportional";
    EXPECT_LE(std::abs(advance[6] - advance[1]), advance[1] / 4) << "a verbatim environment";
    EXPECT_LE(std::abs(advance[8] - advance[1]), advance[1] / 4) << "a verbatim* environment";
    // \verb* shows its blanks: ink between the letters where \verb has none.
    EXPECT_EQ(advance[10], advance[9]);
    EXPECT_GT(DarkPixels(image, bands[10]), DarkPixels(image, bands[9]) + 6) << "\\verb* shows its blanks";
}

// Each line of a verbatim environment is a line of its own, as written, with
// no first-line indent (they ran together into one line and an edited block
// was saved as one line); a line between two forced line breaks is empty
// (it painted the rest of its paragraph over the lines below).
TEST_F(ViewPaint, EachLineOfAVerbatimEnvironmentIsALineOfItsOwn)
{
    const std::string block = "first line\n  indented\n\n[after] an empty line\n";
    const std::string path = documents_ + "/verbatim-lines.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\n"
                           "One\\\\\n\\\\\nTwo\n\n"
                           "Text.\n\\begin{verbatim}\n"
                        << block << "\\end{verbatim}\n\\end{document}\n";
    LumenwriteView* view = Open(path, 600, 400);
    ASSERT_NE(view, nullptr);
    HideMarks(*view);
    const QImage image = PageArea(*view);
    Review(image, "verbatim-lines");
    // The lines of the window, top to bottom: their rows and paragraphs.
    const ViewLayout* layout = view->Controller()->Display()->Layout();
    ASSERT_NE(layout, nullptr);
    const int dpi = view->ScreenDevice()->Dpi();
    std::vector<Band> lines;
    std::vector<const void*> paragraphs;
    std::int32_t top = 0;
    for (int i = layout->FirstVisible(); i >= 0 && i <= layout->LastVisible(); ++i) {
        const LineBox& line = *layout->Line(i);
        const std::int32_t bottom = top + line.SizeAlong(false);
        lines.push_back({static_cast<int>(lwp::LogicalToPixels(top, dpi)), static_cast<int>(lwp::LogicalToPixels(bottom, dpi))});
        paragraphs.push_back(line.Paragraph());
        top = bottom;
    }
    // One, the empty line, Two; Text.; the block's four lines.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(DarkPixels(image, lines[1]), 0) << "the line between two breaks is empty";
    EXPECT_GT(DarkPixels(image, lines[2]), 0);
    EXPECT_EQ(std::count(paragraphs.begin(), paragraphs.end(), paragraphs[4]), 4) << "the block's lines";
    const InkBox first = InkIn(image, lines[4]);
    const InkBox indented = InkIn(image, lines[5]);
    EXPECT_EQ(DarkPixels(image, lines[6]), 0) << "the block's empty line";
    const InkBox bracket = InkIn(image, lines[7]);
    ASSERT_GT(first.width, 0);
    const auto left = [&](const Band& band) {
        for (int x = 0; x < image.width(); ++x)
            for (int y = std::max(band.top, 0); y < std::min(band.bottom, image.height()); ++y)
                if (qGray(image.pixel(x, y)) < 128) return x;
        return -1;
    };
    // The letters' own side bearings differ by a pixel or two; an indent
    // is a dozen.
    EXPECT_LE(std::abs(left(lines[4]) - left(lines[7])), 4) << "no first-line indent";
    EXPECT_GT(left(lines[5]), left(lines[4]) + first.width / 10) << "the blanks a line begins with";
    EXPECT_GT(indented.width, 0);
    EXPECT_GT(bracket.width, first.width);

    // Edited and saved, the block keeps its lines.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(view, "x");
    ASSERT_TRUE(view->GetDocument().OnFileSave());
    std::ifstream saved(path);
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    std::string lf = text;
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    EXPECT_NE(lf.find("\\begin{verbatim}\nfirst line\n  indented\n\n[after] an empty linex\n\\end{verbatim}"), std::string::npos) << lf;
}

// The runs of inked columns of a band, left to right: [first, last].
std::vector<std::pair<int, int>> InkRuns(const QImage& image, const Band& band)
{
    std::vector<std::pair<int, int>> runs;
    bool inRun = false;
    for (int x = 0; x < image.width(); ++x) {
        bool inked = false;
        for (int y = std::max(band.top, 0); y < std::min(band.bottom, image.height()) && !inked; ++y)
            inked = (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        if (inked && !inRun) runs.push_back({x, x});
        if (inked) runs.back().second = x;
        inRun = inked;
    }
    return runs;
}

TEST_F(ViewPaint, TheSlashOfNotFallsOnTheMiddleOfItsRelation)
{
    // Each relation alone, then negated: the slash is what the second
    // paragraph adds, and its middle lies on the middle of the relation
    // (TeX's \not is a relation of no width, set right before the one it
    // negates, with no space between them).
    const std::string path = documents_ + "/negated.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\n"
                           "$a=b$\n\n$a\\not=b$\n\n$a\\in B$\n\n$a\\not\\in B$\n\n\\end{document}\n";
    LumenwriteView* view = Open(path, 500, 400);
    ASSERT_NE(view, nullptr);
    HideMarks(*view);
    const QImage image = PageArea(*view);
    Review(image, "negated-relations");
    int linesBottom = 0;
    const std::vector<Band> bands = ParagraphBands(*view, linesBottom);
    ASSERT_EQ(bands.size(), 4u);
    for (std::size_t pair : {0u, 2u}) {
        SCOPED_TRACE(pair == 0 ? "=" : "\\in");
        const Band& plain = bands[pair];
        const Band& negated = bands[pair + 1];
        const std::vector<std::pair<int, int>> runs = InkRuns(image, plain);
        ASSERT_GE(runs.size(), 3u);
        const std::pair<int, int> relation = runs[1];
        // The columns where the negated line differs from the plain one.
        int left = image.width(), right = -1;
        const int rows = std::min(plain.bottom - plain.top, negated.bottom - negated.top);
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < rows; ++y)
                if (image.pixel(x, plain.top + y) != image.pixel(x, negated.top + y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, left) << "no slash drawn";
        const int slashMiddle = (left + right) / 2;
        const int relationMiddle = (relation.first + relation.second) / 2;
        const int width = relation.second - relation.first + 1;
        EXPECT_LE(std::abs(slashMiddle - relationMiddle), std::max(1, width / 6))
            << "slash " << left << ".." << right << ", relation " << relation.first << ".." << relation.second;
    }
}

TEST_F(ViewPaint, ATheoremOfTheDocumentShowsTheTitleItsDefinitionGives)
{
    // Environments the screen tags do not know: the lead-in of each shows
    // the title that the document's definition gives, never the bare name.
    const std::string path = documents_ + "/theorems.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\usepackage{amsthm}\n"
                           "\\newtheorem{thm}{Theorem}\n\\newtheorem{defn}{Definition}\n\\begin{document}\n"
                           "\\begin{thm}Every thing holds.\\end{thm}\n\n"
                           "\\begin{defn}A word means this.\\end{defn}\n\n\\end{document}\n";
    LumenwriteView* view = Open(path, 700, 400);
    ASSERT_NE(view, nullptr);
    Review(PageArea(*view), "theorems");
    EditController* controller = view->Controller();
    std::vector<std::string> shown;
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    for (int paragraph = 0; paragraph < 2; ++paragraph) {
        DocumentContext* context = ParagraphPart::ContextOf(controller->Caret().Part());
        ASSERT_NE(context, nullptr);
        auto* leadin = context->Root() && context->Root()->PeekChildCount() > 0 ? dynamic_cast<LeadinNode*>(context->Root()->PeekChild(1))
                                                                                : nullptr;
        std::string text = leadin ? (leadin->Active() ? "" : "(inactive)") : "(no lead-in)";
        for (int level = 0; leadin && level < leadin::kLevels; ++level) {
            LeadinEntry* entry = leadin->Entry(level);
            if (entry && entry->code) text += "[" + std::to_string(entry->code) + "]";
            if (!entry || !entry->display || entry->display->IsEmpty()) continue;
            ByteBuffer buffer;
            TextWriterState state;
            entry->display->GetRangeText(buffer, state, nullptr, nullptr);
            text.append(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength());
        }
        shown.push_back(text);
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_End);
    }
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("Theorem"), std::string::npos) << shown[0];
    EXPECT_NE(shown[1].find("Definition"), std::string::npos) << shown[1];
}

TEST_F(ViewPaint, EveryDocumentOfTheTestDataPaintsItsWords)
{
    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(LW_TESTDATA_DIR) + "/latex"))
        if (entry.path().extension() == ".tex")
            copies.push_back(Copy(std::filesystem::relative(entry.path(), LW_TESTDATA_DIR).string(),
                                  std::to_string(copies.size()) + "-" + entry.path().filename().string()));
    ASSERT_TRUE(Start(copies));
    int painted = 0;
    for (LumenwriteDoc* document : app_->Documents()) {
        SCOPED_TRACE(document->GetPathName().c_str());
        LumenwriteView* view = document->FirstEditView();
        ASSERT_NE(view, nullptr);
        view->resize(600, 400);
        // Every one of them has words at its start.
        EXPECT_GT(InkedRowCount(PageArea(*view)), 5);
        ++painted;
    }
    EXPECT_GE(painted, 20);
}

TEST_F(ViewPaint, WindowsOfNoSizeEmptyAndReadOnlyDocumentsPaintWithoutHarm)
{
    // A document without paragraphs.
    const std::string empty = documents_ + "/empty.tex";
    std::ofstream(empty) << "\\documentclass{article}\n\\begin{document}\n\\end{document}\n";
    // A document the user may not change.
    const std::string locked = Copy("latex/golden/structure.tex", "locked.tex");
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    struct Case {
        const char* name;
        std::string path;
        bool inked;  // the window shows text once it has a size
    };
    const Case cases[] = {{"empty", empty, false}, {"read-only", locked, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = Open(c.path, 0, 0);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetDocument().IsReadOnly(), c.path == locked);
        // Painted with no size: first through a paint event of the window,
        // then grabbed.
        QPaintEvent paint(QRect(0, 0, 10, 10));
        QCoreApplication::sendEvent(view, &paint);
        EXPECT_TRUE(view->grab().isNull());
        view->resize(1, 1);
        view->grab();
        view->resize(400, 300);
        ASSERT_EQ(view->grab().size(), QSize(400, 300));
        // The empty document's one ink is its paragraph end's mark.
        EXPECT_GT(InkedRowCount(PageArea(*view)), 0);
        HideMarks(*view);
        EXPECT_EQ(InkedRowCount(PageArea(*view)) > 0, c.inked);
        app_.reset();
    }
}

TEST_F(ViewPaint, APaintWhileRequestsAreHeldWaitsForTheirRelease)
{
    LumenwriteView* view = Open(Copy("latex/golden/structure.tex"), 500, 300);
    ASSERT_NE(view, nullptr);
    ShellAlertSink* sink = GetShellAlertSink();
    ASSERT_NE(sink, nullptr);
    sink->EnterMode(2);
    // Nothing is drawn; one repaint request waits in the sink however many
    // paints come.
    EXPECT_EQ(InkedRowCount(PageArea(*view)), 0);
    view->grab();
    EXPECT_EQ(sink->QueuedRequestCount(), 1);
    sink->LeaveMode(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(sink->QueuedRequestCount(), 0);
    EXPECT_GT(InkedRowCount(PageArea(*view)), 10);
}

TEST_F(ViewPaint, RequestsPostedForLaterRunNewestFirst)
{
    LumenwriteView* view = Open(Copy("latex/golden/structure.tex"), 500, 300);
    ASSERT_NE(view, nullptr);
    for (const char16_t* word : {u"Alder", u"Birch"}) {
        EngineRequest type(10, view->GetDocument().CommandTarget());
        type.SetInteger(1, 5);
        type.SetWideString(2, word, 5);
        EXPECT_TRUE(view->PostRequest(type, ViewRequestEntry::kPostQueued));
    }
    QCoreApplication::processEvents();
    ByteBuffer text;
    ASSERT_TRUE(view->GetDocument().File()->GetPartAsTeX(view->GetDocument().Identity(), text));
    EXPECT_NE(std::string(text.GetData(), text.GetLength()).find("BirchAlder"), std::string::npos);
}

TEST_F(ViewPaint, AnotherDevicesKeysDrawOnItsOwnContextUntilFreed)
{
    LumenwriteView* view = Open(Copy("latex/golden/structure.tex"), 500, 300);
    ASSERT_NE(view, nullptr);
    view->grab();
    auto page = lwp::DeviceContext::CreateRaster(200, 100, 96);
    ASSERT_NE(page, nullptr);
    const DeviceKey key = 0x5A5A;
    DeviceMetricsList* context = view->PrepareDrawContext(key, page.get());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(view->GetDrawContext(key), context);
    EXPECT_EQ(view->PrepareDrawContext(key + 1, page.get()), context) << "one context a device";
    EXPECT_EQ(view->GetDrawContext(0), view->GetDrawContext(view->OwnControllerKey()));
    // A rule drawn for the key lands on the page, not on the screen.
    DrawFacade facade(view);
    facade.DrawRule(key, {120, 600}, {0, 120, 1200}, PenRecord{}, 0, 0);
    lwp::Colour ink = 0xFFFFFF;
    ASSERT_TRUE(page->PixelAt(15, 55, ink));
    EXPECT_EQ(ink, 0u);
    // The context goes with the last of its keys; the keys then draw on the screen.
    view->FreeDrawContexts(key);
    EXPECT_EQ(view->GetDrawContext(key + 1), context);
    view->FreeDrawContexts(key + 1);
    EXPECT_EQ(view->GetDrawContext(key + 1), view->GetDrawContext(0));
}

TEST(ViewMarkerColour, TheSettingsTextGivesEachComponentByItsLetter)
{
    const std::pair<const char*, std::int32_t> cases[] = {
        {"255r0g128b", 0x8000FF}, {"12b", 0x0C0000}, {"", 0}, {"r", 0}, {"1r2g3b", 0x030201}, {"7x7r", 77},
    };
    for (const auto& [text, colour] : cases) EXPECT_EQ(LumenwriteView::ParseMarkerColour(text), colour) << text;
}

}  // namespace
