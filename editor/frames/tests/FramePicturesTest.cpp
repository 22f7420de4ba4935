// Documents with pictures: \FRAME graphics with PNG, JPEG, PDF and EPS
// pictures (made here) read into frame nodes, lay out at the frame's size,
// draw their pictures (a placeholder for a missing or broken one), write
// back the same frame text, and find their pictures after the document
// and its picture folder moved; plot frames keep their plots, show their
// stored pictures or placeholders and write back the same. The painted
// page is kept as "frames-output/pictures.png" in the test's working
// folder for review.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DocumentGraphics.h"
#include "ImageConverters.h"
#include "editor/docfiles/tests/ScratchSettings.h"
#include "editor/graphics/tests/DrawnColour.h"
#include "ExportGraphicsSettings.h"
#include "PictureFacade.h"
#include "FrameNode.h"
#include "FrameTextScanner.h"
#include "GraphicsService.h"
#include "LineLayout.h"
#include "PlotFrameNode.h"
#include "ListNode.h"
#include "TextTestNames.h"
#include "ParagraphTestSupport.h"
#include "TextDrawState.h"
#include "TextNodeMakers.h"
#include "platform/gdi/DeviceContext.h"

// Qt last: its keyword macros must not reach our headers.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include "TestPictures.h"

namespace fs = std::filesystem;

namespace {

// The table the hook hands to frame nodes. Tests that read frames point it at a table on their own
// stack, so it is valid no longer than the test body. Tests that leave it null run frames with no
// graphics table.
DocumentGraphics* gTable = nullptr;

// Installed in Services().frameGraphics by SetUp. The document context is ignored, so whichever
// context a node asks for, it gets the current test's table.
FrameGraphicsTable* TableOf(DocumentContext*) { return gTable; }

// Builds a frame with all eight arguments. Width and height go in twice, as arguments and as keys
// of the block, and must agree. The tests compare written text byte for byte, so the key order,
// spelling and semicolons here have to be those the node writes.
std::string Frame(const char* placement, const char* width, const char* height, const char* file, const char* name = "")
{
    return std::string("\\FRAME{") + placement + "}{" + width + "}{" + height + "}{0pt}{}{}{" + name +
           "}{\\special{language \"Lumenwrite\";type \"GRAPHIC\";display \"PICT\";valid_file \"F\";width " + width + ";height " + height +
           ";depth 0pt;original-width 1in;original-height 1in;cropleft \"0\";croptop "
           "\"1\";cropright \"1\";cropbottom \"0\";filename '" +
           file + "';file-properties \"XNPEU\";}}";
}

// A plot frame of fixed size, 2in by 1.3333in. The three key strings are joined as they stand, in
// the order frame, plot, file, so each must end with its own semicolon. An empty fileKeys gives a
// plot without a stored picture.
std::string PlotFrame(const std::string& frameKeys, const std::string& plotKeys, const std::string& fileKeys = "")
{
    return "\\FRAME{itbpF}{2in}{1.3333in}{0pt}{}{}{}{\\special{language \"Lumenwrite\";type \"MAPLEPLOT\";width 2in;"
           "height 1.3333in;depth 0pt;" +
           frameKeys + plotKeys + fileKeys + "}}";
}

// Plot type 4 with one function, which a later test counts as one item. The keys stand in the
// order the node writes them, because the round trip compares the whole text.
const std::string kParabola =
    "mustRecompute FALSE;lastEngine \"symbolic\";xmin \"-2\";xmax \"2\";plottype 4;axesFont \"Sans,10,0000000000,useDefault,italic\";"
    "plotstyle \"Lines\";axestips FALSE;curveStyle \"Line\";function \\TEXUX{x^{2}};linestyle 1;var1range \"-2,2\";curveStyle \"Line\";";
// Plot type 5. Its phi of 30 is checked after reading, so a change here needs the matching change
// in the test.
const std::string kSurface =
    "mustRecompute TRUE;lastEngine \"none\";phi 30;theta 60;plottype 5;axesFont \",0,0000000000,useDefault,normal\";"
    "plotstyle \"HiddenLineULine\";axestips FALSE;lighting 2;surfaceStyle \"HiddenLine\";surfaceMesh \"ULine\";"
    "function \\TEXUX{x y};linestyle 1;surfaceStyle \"HiddenLine\";";

// Gives each test a fresh folder with pictures under "one" and routes the frames' table lookup to
// gTable. Tests that move or copy documents make their second folder themselves.
class FramePictures : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The node makers have to be registered before
    // any text is read, since the tests expect the reader to produce FrameNode and PlotFrameNode
    // children.
    static void SetUpTestSuite()
    {
        lwp::EnsureGuiApplication();
        RegisterTextNodeMakers();
        RegisterPlotFrameNodeMaker();
    }
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folders.
        // Ids are reused, so whatever an earlier run left under the same name is removed before
        // the pictures are made.
        root_ = fs::temp_directory_path() / ("lw-frames-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        MakePictures(root_ / "one");
        // The hook is global to the program, so the former value is kept and put back in TearDown
        // for suites that run later in the same process.
        previous_ = std::exchange(Services().frameGraphics, &TableOf);
    }
    void TearDown() override
    {
        Services().frameGraphics = previous_;
        // The test body has returned by now and its table is destroyed; clearing the pointer keeps
        // a later lookup from reaching it.
        gTable = nullptr;
        fs::remove_all(root_);
    }
    fs::path root_;
    FrameGraphicsLookup previous_ = nullptr;
    text_test::TextNames names_;
};

TEST_F(FramePictures, FramesReadDrawAndWriteBackTheirPictures)
{
    // The order of these locals matters: the table holds the service's address, and the nodes read
    // later are linked to the table. Locals are destroyed in reverse, so the list goes first, then
    // the table, then the service.
    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    gTable = &table;
    // The document's path fixes the folder against which relative names such as "pics/red.png" are
    // looked up, so it has to be set before the frames are read.
    table.SetGraphicsFolders(TextString((root_ / "one" / "doc.tex").string().c_str()), TextString());

    // The order is relied on below: the first four have readable pictures whose colours are
    // sampled, the last three must end up as placeholders. Adding a frame means adding to
    // expectedWidths as well.
    const std::vector<std::string> frames = {
        Frame("itbpF", "2in", "1.3333in", "pics/red.png"),
        Frame("itbpF", "1.5in", "1.5in", "pics/green.jpg"),
        Frame("ftbpF", "2in", "1.3333in", "pics/blue.pdf"),
        Frame("itbpF", "1.5in", "1in", "pics/yellow.eps"),
        Frame("itbpF", "1in", "1in", "pics/missing.png", "lost picture"),
        Frame("itbpF", "1in", "1in", "pics/broken.png"),
        // No picture: the last argument is kept as it stands.
        "\\FRAME{itbpF}{1in}{0.5in}{0pt}{}{}{note}{some raw {text}}",
    };
    std::string text;
    for (const std::string& f : frames) text += f;
    std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, text);
    // Each frame becomes exactly one child, with no text between them, which lets the loop below
    // treat the child number as the frame number.
    ASSERT_EQ(list->ChildCount(), static_cast<int>(frames.size()));
    // Written back the same.
    EXPECT_EQ(paragraph_test::NativeText(*list), text);

    std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(900, 620, 96);
    ASSERT_NE(dc, nullptr);
    PictureFacade facade(*dc);
    TextDrawState state(nullptr, &facade, 1);
    // Each frame laid out at its size (1152 units an inch here) and drawn.
    const std::int32_t expectedWidths[] = {2304, 1728, 2304, 1728, 1152, 1152, 1152};
    // Distances on the page are in layout units, so pixel values are multiplied by kUnitsPerPixel
    // here and divided by it again when pixels are read.
    const std::int32_t gap = 30 * kUnitsPerPixel;
    DrawPoint origin{gap, 0};
    std::int32_t rowTop = gap;
    std::int32_t rowHeight = 0;
    std::vector<DrawRect> boxes;
    // Lays the frames out in rows from left to right, as a line of text would not do here, so that
    // no two pictures overlap when their middles are sampled. Children are numbered from 1, hence
    // the i - 1 in the widths.
    for (int i = 1; i <= list->ChildCount(); ++i) {
        auto* frame = dynamic_cast<FrameNode*>(list->ChildAt(i));
        ASSERT_NE(frame, nullptr) << i;
        ExtentRecord extent;
        // Placing computes the box and files it under the state's key, so it must come before
        // BoxOf asks for that key.
        frame->PlaceOnLine(state.Key(), &state, 1, &extent, nullptr, nullptr);
        const DrawRect box = frame->BoxOf(state.Key());
        // The widths are inches times 1152: 1.5in gives 1728. The tolerance of 16 units is 1/72 of
        // an inch.
        EXPECT_NEAR(box.right - box.left, expectedWidths[i - 1], 16) << i;
        // Starts a new row when the frame would pass pixel 880 of the 900. The first four are
        // about 192, 144, 192 and 144 pixels wide, so with gaps of 30 the fourth ends near 792;
        // the fifth would end near 918 and wraps.
        if (origin.x + box.right > 880 * kUnitsPerPixel) {
            origin.x = gap;
            rowTop += rowHeight + gap;
            rowHeight = 0;
        }
        // The box is relative to the drawing origin, so subtracting its top puts the upper edge
        // exactly at rowTop, however tall the frame is.
        origin.y = rowTop - box.top;
        boxes.push_back({origin.x, rowTop, origin.x + box.right, rowTop + box.bottom - box.top});
        rowHeight = std::max(rowHeight, box.bottom - box.top);
        std::int32_t skip = 0, room = 0;
        // Draw takes the point by reference and moves it past the frame. A copy is passed so that
        // only the horizontal advance is carried over; the vertical origin is worked out anew for
        // the next frame.
        DrawPoint at = origin;
        frame->Draw(&state, at, nullptr, skip, room);
        origin.x = at.x + gap;
    }
    // The pictures' colours stand in the middle of their boxes.
    const lwp::Colour expected[] = {lwp::Rgb(200, 30, 30), lwp::Rgb(30, 160, 40), lwp::Rgb(30, 30, 200), lwp::Rgb(230, 204, 26)};
    // Only the first four frames have a readable picture. The middle of the box is sampled to stay
    // clear of edges, and each channel may be off by 12, since JPEG is lossy and the PDF and EPS
    // pictures have to be rendered.
    for (int i = 0; i < 4; ++i) {
        lwp::Colour c{};
        const DrawRect& b = boxes[static_cast<std::size_t>(i)];
        ASSERT_TRUE(dc->PixelAt((b.left + b.right) / 2 / kUnitsPerPixel, (b.top + b.bottom) / 2 / kUnitsPerPixel, c));
        EXPECT_NEAR(static_cast<int>(lwp::RedOf(c)), static_cast<int>(lwp::RedOf(expected[i])), 12) << i;
        EXPECT_NEAR(static_cast<int>(lwp::GreenOf(c)), static_cast<int>(lwp::GreenOf(expected[i])), 12) << i;
        EXPECT_NEAR(static_cast<int>(lwp::BlueOf(c)), static_cast<int>(lwp::BlueOf(expected[i])), 12) << i;
    }
    // Missing, broken and raw frames draw placeholders.
    EXPECT_EQ(facade.placeholders, 3);
    // Pictures are read once and kept.
    EXPECT_EQ(service.DecodedCount(), 6u);

    EXPECT_TRUE(SaveForReview(*dc, "pictures.png"));
}

// The picture folder is moved before the table is made, so nothing remembers the old place. The
// picture can be found only by joining the relative name with the new document folder.
TEST_F(FramePictures, ADocumentMovedWithItsPicturesFindsThem)
{
    // The target's parent has to exist before the rename, which does not create folders.
    fs::create_directories(root_ / "two");
    fs::rename(root_ / "one" / "pics", root_ / "two" / "pics");
    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    gTable = &table;
    table.SetGraphicsFolders(TextString((root_ / "two" / "doc.tex").string().c_str()), TextString());
    const std::string text = Frame("itbpF", "2in", "1.3333in", "pics/red.png");
    std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, text);
    auto* frame = dynamic_cast<FrameNode*>(list->ChildAt(1));
    ASSERT_NE(frame, nullptr);
    std::int32_t w = 0, h = 0;
    EXPECT_TRUE(frame->PictureNaturalSize(w, h));
    // The size is in hundredths of a millimetre: 120 / 96 = 1.25 inches, times 2540 is 3175.
    EXPECT_EQ(w, 3175);  // 120 pixels at 96 dots per inch
    TextString path;
    ASSERT_TRUE(frame->Link()->GetFilePath(path));
    EXPECT_EQ(fs::path(path.c_str()), root_ / "two" / "pics" / "red.png");
    // The link knows the full path, but the frame still writes the relative name it was read with.
    EXPECT_EQ(paragraph_test::NativeText(*list), text);
}

// Follows one picture through the notices a frame gets. A table object can hold pictures for
// several contexts; the link's UseContext says which of them the frame draws from, and both have
// to change together for the frame to keep drawing.
TEST_F(FramePictures, SavingKeepsThePictureRevertingPutsItBackMovingRebindsIt)
{
    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    gTable = &table;
    table.SetGraphicsFolders(TextString((root_ / "one" / "doc.tex").string().c_str()), TextString());
    std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, Frame("itbpF", "2in", "1.3333in", "pics/red.png"));
    auto* frame = dynamic_cast<FrameNode*>(list->ChildAt(1));
    ASSERT_NE(frame, nullptr);
    FrameGraphicLink* link = frame->Link();
    ASSERT_TRUE(link && link->HoldsObject());
    std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(40, 40, 96);
    PictureFacade facade(*dc);
    TextDrawState state(nullptr, &facade, 1);
    const DrawRect box{0, 0, 240, 240};
    // Which contexts hold the picture, and whether the frame still draws it.
    auto holds = [&](int context) { return table.Object(link->Handle())->HasPicture(context); };
    // Draws for real and returns the result, so it shows whether the link can still reach a
    // picture and not merely what its fields say.
    auto draws = [&] { return link->DrawStretched(state, box, box); };
    ASSERT_TRUE(holds(0));

    // Saving carries the picture from context 0 to context 5 and switches the link to 5. Nothing
    // remains in context 0.
    frame->Notify(FrameNode::kNoticeSaved, nullptr);
    EXPECT_FALSE(holds(0));
    EXPECT_TRUE(holds(5));
    EXPECT_EQ(link->UseContext(), 5u);
    EXPECT_TRUE(draws());

    // Reverting is the exact way back: the picture returns to context 0, context 5 is emptied and
    // the link uses 0 again.
    frame->Notify(FrameNode::kNoticeReverted, nullptr);
    EXPECT_TRUE(holds(0));
    EXPECT_FALSE(holds(5));
    EXPECT_EQ(link->UseContext(), 0u);
    EXPECT_TRUE(draws());

    // Moved: a new object takes the picture, the old one, left empty, goes.
    const int before = link->Handle();
    // The old handle must no longer lead to an object afterwards, so a handle kept from before
    // this notice cannot be used to reach the picture.
    frame->Notify(FrameNode::kNoticeMoved, nullptr);
    EXPECT_NE(link->Handle(), before);
    EXPECT_EQ(table.Object(before), nullptr);
    EXPECT_TRUE(holds(0));
    EXPECT_TRUE(draws());

    // While the table works in context 6 a save lets the object go.
    table.SetContextWord(6);
    frame->Notify(FrameNode::kNoticeSaved, nullptr);
    EXPECT_FALSE(link->HoldsObject());
    EXPECT_FALSE(draws());
}

// Checks how the keys of the graphic block turn into flags and a bound picture, then how crop
// fractions turn into rectangles and back.
TEST_F(FramePictures, PropertyBlockRulesAndCrop)
{
    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    gTable = &table;
    table.SetGraphicsFolders(TextString((root_ / "one" / "doc.tex").string().c_str()), TextString());
    struct Case {
        std::string block;
        std::uint32_t flags;
        bool holdsObject;
    };
    // The expected flags add up from the keys. In the first case "PICT" gives 2 and valid_file "F"
    // gives 0x400, so 0x402. An unknown display counts as full, 3, and maintain-aspect-ratio adds
    // 4, which makes 7.
    const Case cases[] = {
        {"display \"PICT\";valid_file \"F\";filename 'pics/red.png';", 0x402, true},
        // Without valid_file the file name is ignored.
        {"display \"full\";filename 'pics/red.png';", 0x3, false},
        {"display \"whatever\";maintain-aspect-ratio TRUE;", 0x7, false},
        {"display \"usedef\";valid_file \"T\";tempfilename 'pics/green.jpg';", 0x842, true},
        // Broken keys and values are skipped, the rest is read.
        {"frob 1; width 3; display \"FRAME\"; valid_file \"F\"; filename 'pics/red.png';", 0x401, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const std::string text = "\\FRAME{itbpF}{1in}{1in}{0pt}{}{}{}{\\special{language \"Lumenwrite\";type "
                                 "\"GRAPHIC\";" +
                                 c.block + "}}";
        std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, text);
        auto* frame = dynamic_cast<FrameNode*>(list->ChildAt(1));
        ASSERT_NE(frame, nullptr);
        // Only the low twelve bits are compared; flags above them are not part of this check.
        EXPECT_EQ(frame->Flags() & 0xFFFu, c.flags);
        // The link exists even when no file could be bound. Whether it holds an object is a
        // separate question, so callers have to ask both.
        ASSERT_NE(frame->Link(), nullptr);
        EXPECT_EQ(frame->Link()->HoldsObject(), c.holdsObject);
        // A block nothing could be given to is written back as it was.
        if (!c.holdsObject) { EXPECT_EQ(paragraph_test::NativeText(*list), text); }
    }
    // Crop [0.25, 0.75] horizontally shows half the width: the whole
    // picture runs from -W/2 to 3W/2.
    const std::string text = "\\FRAME{itbpF}{1in}{1in}{0pt}{}{}{}{\\special{language \"Lumenwrite\";type "
                             "\"GRAPHIC\";display \"PICT\";valid_file \"F\";cropleft \"0.25\";cropright \"0.75\";"
                             "filename 'pics/red.png';}}";
    std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, text);
    auto* frame = dynamic_cast<FrameNode*>(list->ChildAt(1));
    ASSERT_NE(frame, nullptr);
    // The crop keeps 0.75 - 0.25 = 0.5 of the width, so the whole picture is 100 / 0.5 = 200 wide
    // and starts 0.25 * 200 = 50 left of the frame: -50 to 150. No vertical crop keys are given,
    // so top and bottom stay at 0 and 100.
    const DrawRect picture = frame->PictureRect({0, 0, 100, 100});
    EXPECT_EQ(picture.left, -50);
    EXPECT_EQ(picture.right, 150);
    EXPECT_EQ(picture.top, 0);
    EXPECT_EQ(picture.bottom, 100);
    // Cropping to the left half of an uncropped frame gives [0, 0.5].
    std::unique_ptr<ListNode> plain = paragraph_test::ReadList(kKindPara, Frame("itbpF", "1in", "1in", "pics/red.png"));
    auto* uncropped = dynamic_cast<FrameNode*>(plain->ChildAt(1));
    ASSERT_NE(uncropped, nullptr);
    // The first rectangle is the frame, the second the part to keep. The right edge at 50 of 100
    // becomes 0.5; element 0 of the crop is the left edge, element 1 the right.
    EXPECT_TRUE(uncropped->CropToRect({0, 0, 100, 100}, {0, 0, 50, 100}));
    EXPECT_DOUBLE_EQ(uncropped->HorizontalCrop()[0].value, 0);
    EXPECT_DOUBLE_EQ(uncropped->HorizontalCrop()[1].value, 0.5);
}

// Steps a scanner through frame text. Each call goes on from where the last one stopped, so the
// order of the calls is part of the test.
TEST(FrameTextScanner, FindsFramesBlocksAndFileNames)
{
    const std::string text = "\\FRAMEX \\FRAMX \\FRAME{i}{1in}{1in}{0pt}{}{}{Figure}{\\special{language \"Lumenwrite\";type "
                             "\"GRAPHIC\";x \"{a x}y;}\";}}";
    // The scanner works on pointers into the text without copying it, as the position checks show,
    // so the string must outlive it and stay unchanged.
    FrameTextScanner scanner(text.data(), text.data() + text.size(), 1252);
    EXPECT_EQ(scanner.FindCommand(FrameTextScanner::kFrameWords), 1);  // \FRAMEX
    EXPECT_EQ(scanner.FindCommand(FrameTextScanner::kFrameWords), 1);  // \FRAME, not \FRAMX
    // The result tells the form of the graphic argument: 1 for a \special block, 2 for the older
    // \GRAPHICSPS, 0 when there is none.
    EXPECT_EQ(scanner.FindGraphicCommand(), 1);
    ByteBuffer block;
    ASSERT_TRUE(scanner.ReadBlock(block));
    // Braces inside quotes must not count. In "{a x}y;}" one opens and two close, so counting them
    // would end the block inside the string. The block read includes the last brace, which closes
    // the frame's eighth argument.
    EXPECT_EQ(std::string(block.GetData(), block.GetLength()), "{language \"Lumenwrite\";type \"GRAPHIC\";x \"{a x}y;}\";}}");
    EXPECT_EQ(scanner.position, text.data() + text.size());

    // A frame with seven arguments and no eighth. The search for a graphic must fail and leave the
    // position alone, so that a caller can go on scanning from the same place.
    const std::string seven = "\\FRAME{i}{1in}{1in}{0pt}{}{}{Figure}";
    FrameTextScanner short_(seven.data(), seven.data() + seven.size(), 1252);
    EXPECT_EQ(short_.FindCommand(FrameTextScanner::kFrameWords), 1);
    const char* after = short_.position;
    EXPECT_EQ(short_.FindGraphicCommand(), 0);
    EXPECT_EQ(short_.position, after);

    const std::string old = "\\FRAME{i}{1in}{1in}{0pt}{}{}{}{\\GRAPHICSPS{\\FILENAME{pics/a.eps}}}";
    FrameTextScanner older(old.data(), old.data() + old.size(), 1252);
    ASSERT_EQ(older.FindCommand(FrameTextScanner::kFrameWords), 1);
    ASSERT_EQ(older.FindGraphicCommand(), 2);
    const char* name = nullptr;
    const char* command = nullptr;
    int length = 0;
    // The name comes back as a pointer into the text with a length and no terminating zero, so it
    // has to be copied by length. The command pointer stands at the backslash; "\FILENAME" is 9
    // characters long.
    ASSERT_TRUE(older.FindFileName(name, length, command));
    EXPECT_EQ(std::string(name, static_cast<std::size_t>(length)), "pics/a.eps");
    EXPECT_EQ(std::string(command, 9), "\\FILENAME");

    // A lead byte whose second byte is a brace does not count as a brace.
    const std::string dbcs = "{\x81{}";
    // Code page 932 reads 0x81 and the brace after it as one character. What counts is one opening
    // and one closing brace, so the depth ends at 0; taken byte by byte it would end at 1.
    FrameTextScanner wide(dbcs.data(), dbcs.data() + dbcs.size(), 932);
    EXPECT_EQ(wide.FindCommand(FrameTextScanner::kFrameWords), 0);
    EXPECT_EQ(wide.depth, 0);
}

}  // namespace

namespace {

// An empty buffer may have no data pointer, and a std::string must not be built from a null one.
std::string Text(const ByteBuffer& b) { return std::string(b.GetData() ? b.GetData() : "", b.GetLength()); }

// A name of the editor's form as a path of this system.
fs::path PathOf(const FileSpec& spec)
{
    std::string text = spec.GetText().str();
    // Where the slash separates folders, a backslash is an ordinary character of a file name.
    // Without this step the whole name would be one component, and filename() and the comparisons
    // would fail.
    for (char& c : text)
        if (c == '\\') c = '/';
    return fs::path(text);
}

// Runs frame text through the table in both directions without building nodes, so gTable is not
// needed. The second argument of ScanFrameText picks the direction: false takes names in, true
// puts them out.
TEST_F(FramePictures, FrameTextTakesAliasesInAndFileNamesOut)
{
    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    table.SetGraphicsFolders(TextString((root_ / "one" / "doc.tex").string().c_str()), TextString());
    const std::string original = "before \\FRAME{itbpF}{1in}{1in}{0pt}{}{}{}{\\special{language \"Lumenwrite\";type \"GRAPHIC\";"
                                 "display \"PICT\";valid_file \"F\";filename 'pics/red.png';file-properties \"XNPEU\";}} between "
                                 "\\FRAME{itbpF}{1in}{1in}{0pt}{}{}{}{\\GRAPHICSPS{\\FILENAME{pics/green.jpg}}} after";
    ByteBuffer text(original.c_str());
    // Coming in: names become aliases.
    table.SetContextWord(1);
    ASSERT_TRUE(table.ScanFrameText(text, false));
    const std::string aliased = Text(text);
    EXPECT_EQ(aliased.find("pics/red.png"), std::string::npos) << aliased;
    // The alias key takes the place of the filename key, while the keys after it and the text
    // between the frames stay untouched. The older form gets an \ALIAS command in place of
    // \FILENAME.
    EXPECT_NE(aliased.find("file_alias \"1\";file-properties \"XNPEU\";}} between"), std::string::npos) << aliased;
    EXPECT_NE(aliased.find("\\GRAPHICSPS{\\ALIAS{3}}} after"), std::string::npos) << aliased;
    // Going out: aliases become the names as they were written.
    table.SetContextWord(0x10004);
    ASSERT_TRUE(table.ScanFrameText(text, true));
    const std::string resolved = Text(text);
    EXPECT_NE(resolved.find("filename 'pics/red.png';file-properties \"XNPEU\";}} between"), std::string::npos) << resolved;
    // Another program's block and a broken one stay as they are.
    for (const char* foreign : {"{language \"Other\";filename 'x.png';}}", "{type \"PLOT\";filename 'x.png';}}",
                                "{language \"Lumenwrite\";file_alias \"zz\";}}"}) {
        ByteBuffer out;
        // A refusal is a false result with nothing in the output, so the caller keeps the original
        // text. The reasons differ: another language, no language key, and an alias that is not a
        // number.
        EXPECT_FALSE(table.AliasBlock(foreign, static_cast<int>(std::strlen(foreign)), out, 1252)) << foreign;
        EXPECT_TRUE(out.IsEmpty());
    }
}

}  // namespace

namespace {

// Both pictures start in the old document's folder. What the table may do with each depends on its
// file-properties: "P" lets it copy the file to the new place, "NP" leaves the frame pointing to
// the old file.
TEST_F(FramePictures, ADocumentSavedElsewhereTakesItsPicturesAlong)
{
    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    gTable = &table;
    table.SetGraphicsFolders(TextString((root_ / "one" / "doc.tex").string().c_str()), TextString());
    // "P": a picture the table may place; "NP": one that keeps its file.
    const std::string text = "\\FRAME{itbpF}{1in}{1in}{0pt}{}{}{}{\\special{language \"Lumenwrite\";type \"GRAPHIC\";display "
                             "\"PICT\";valid_file \"F\";filename 'pics/red.png';file-properties \"P\";}}"
                             "\\FRAME{itbpF}{1in}{1in}{0pt}{}{}{}{\\special{language \"Lumenwrite\";type \"GRAPHIC\";display "
                             "\"PICT\";valid_file \"F\";filename 'pics/green.jpg';file-properties \"NP\";}}";
    std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, text);
    ASSERT_EQ(list->ChildCount(), 2);
    fs::create_directories(root_ / "two");
    // Changing the location comes before the refresh; the checks on the links' paths are made
    // after both calls.
    table.SetDocumentLocation(TextString((root_ / "two" / "doc.tex").string().c_str()), TextString(), false, false);
    table.RefreshAll(0, 0);
    auto* moved = dynamic_cast<FrameNode*>(list->ChildAt(1));
    auto* kept = dynamic_cast<FrameNode*>(list->ChildAt(2));
    ASSERT_TRUE(moved && kept);
    TextString path;
    ASSERT_TRUE(moved->Link()->GetFilePath(path));
    const fs::path copied(path.c_str());
    // The copy lies directly beside the new document, not in a "pics" folder like the original.
    EXPECT_EQ(copied.parent_path(), root_ / "two");
    EXPECT_TRUE(fs::exists(copied));
    EXPECT_TRUE(fs::exists(root_ / "one" / "pics" / "red.png"));  // the original stays
    ASSERT_TRUE(kept->Link()->GetFilePath(path));
    EXPECT_EQ(fs::path(path.c_str()), root_ / "one" / "pics" / "green.jpg");
    ASSERT_NE(table.RelocationMap(), nullptr);
    // The map has one entry, for the copied picture; the one that stayed where it was is not
    // recorded.
    EXPECT_EQ(table.RelocationMap()->size(), 1u);
    // The frame writes the new name, relative to the new folder; the frame
    // still draws its picture.
    const std::string written = paragraph_test::NativeText(*list);
    // The copy lies in the document's own folder, so the name relative to it is the bare file
    // name.
    EXPECT_NE(written.find("filename '" + copied.filename().string() + "'"), std::string::npos) << written;
    std::int32_t w = 0, h = 0;
    EXPECT_TRUE(moved->PictureNaturalSize(w, h));
}

TEST_F(FramePictures, NamesForNewFiles)
{
    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    table.SetGraphicsFolders(TextString((root_ / "one" / "doc.tex").string().c_str()), TextString());
    // A name in use gets a base-62 number after its stem.
    FileSpec used(TextString((root_ / "one" / "pics" / "red.png").string().c_str()));
    // The spec is changed in place. "red.png" exists, so the first number tried, 0, follows the
    // stem and gives "red0.png".
    ASSERT_TRUE(table.MakeNameAvailable(used));
    EXPECT_EQ(PathOf(used).filename(), "red0.png");
    // A missing folder is made.
    FileSpec deep(TextString((root_ / "one" / "new" / "deeper" / "x.png").string().c_str()));
    // The name itself is free here; what is missing is both levels of folders above it, and the
    // call creates them.
    ASSERT_TRUE(table.MakeNameAvailable(deep));
    EXPECT_TRUE(fs::is_directory(root_ / "one" / "new" / "deeper"));
    // A free name stays.
    FileSpec free(TextString((root_ / "one" / "free.png").string().c_str()));
    const std::string before = free.GetText().str();
    ASSERT_TRUE(table.MakeNameAvailable(free));
    EXPECT_EQ(free.GetText().str(), before);
    // A temporary name without an extension ends in ".wmf".
    const FileSpec temp = table.MakeTempFileName(FileSpec(TextString("picture")), nullptr);
    EXPECT_EQ(temp.GetExtension().GetText().str(), ".wmf");
    // A relative name is placed in the document's folder.
    FileSpec relative(TextString("pics/new.png"));
    int status = 0;
    // The spec is rewritten to the full path and the status set to 1. The file need not exist, as
    // the name is meant for writing.
    EXPECT_TRUE(table.LocateForWrite(relative, nullptr, status));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(PathOf(relative), root_ / "one" / "pics" / "new.png");
}

}  // namespace

namespace {

// Each case sends a frame's text through the table twice, in and then out. With export settings
// installed, the outward pass also decides whether the picture needs a file of its own, makes it,
// and leaves the outcome in settings.state.
TEST_F(FramePictures, ExportMakesTheFilesAFrameNeeds)
{
    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    table.SetGraphicsFolders(TextString((root_ / "one" / "doc.tex").string().c_str()), TextString());
    fs::create_directories(root_ / "out");
    ExportGraphicsSettings settings;
    // The stem of the output document and the graphics index make up the exported names: "paper"
    // and 4 give "paper__4.png" in the same folder.
    settings.outputDocument = FileSpec(TextString((root_ / "out" / "paper.tex").string().c_str()));
    settings.fileTemplate = ExportGraphicsSettings::kDefaultTemplate;
    settings.AddMapping(".png", ".png");  // taken as it is
    settings.AddMapping(".jpg", ".png");  // converted
    settings.reasonMask = 1;  // a cropped picture gets its own file
    table.SetExportSettings(&settings, nullptr);
    // The size and the original size are equal, so scaling gives no reason for an export; the
    // extension mapping and the crop keys decide alone.
    auto frame = [](const char* file, const char* crop) {
        return std::string("\\FRAME{itbpF}{1in}{1in}{0pt}{}{}{}{\\special{language \"Lumenwrite\";type \"GRAPHIC\";"
                           "valid_file \"F\";width 1in;height 1in;original-width 1in;original-height 1in;") +
               crop + "filename '" + file + "';}}";
    };
    struct Case {
        std::string text;
        int state;
        bool exists;
    };
    const Case cases[] = {
        {frame("pics/red.png", ""), ExportGraphicsSettings::kStateNotExported, false},
        {frame("pics/green.jpg", ""), ExportGraphicsSettings::kStateExported, true},
        // A crop of 0.004 is no crop; 0.25 is.
        {frame("pics/red.png", "cropleft \"0.004\";"), ExportGraphicsSettings::kStateNotExported, false},
        {frame("pics/red.png", "cropleft \"0.25\";"), ExportGraphicsSettings::kStateExported, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new index for each case keeps the files apart, so finding a file proves that this very
        // case wrote it.
        settings.graphicsIndex = ++index;
        settings.kind = 1;
        table.SetContextWord(1);
        ByteBuffer text(c.text.c_str());
        ASSERT_TRUE(table.ScanFrameText(text, false));
        // The inward pass runs with context word 1, the outward one with 0x10002. The word must be
        // switched between the two scans.
        table.SetContextWord(0x10002);
        ASSERT_TRUE(table.ScanFrameText(text, true));
        EXPECT_EQ(settings.state, c.state);
        EXPECT_EQ(fs::exists(root_ / "out" / ("paper__" + std::to_string(index) + ".png")), c.exists);
    }
    // The cropped export holds the right three quarters of the picture.
    QImage exported(QString::fromStdString((root_ / "out" / "paper__4.png").string()));
    // Cropping 0.25 off the left leaves 0.75 of 120 pixels, which is 90. The height is not cropped
    // and stays 80.
    EXPECT_EQ(exported.width(), 90);
    EXPECT_EQ(exported.height(), 80);
    QImage converted(QString::fromStdString((root_ / "out" / "paper__2.png").string()));
    EXPECT_EQ(converted.width(), 90);
    // The table holds a pointer to the settings, which were declared after it and are destroyed
    // first, so the pointer is withdrawn here.
    table.SetExportSettings(nullptr, nullptr);
}

}  // namespace

namespace {

// With the program's picture types and a window, the frames' export
// converts through the graphics service's converters (the program's own
// decoder writes no metafile); without a window, or for a picture whose
// type no import type names, it falls back to the decoder.
class FrameExportConverters : public ScratchSettings {
protected:
    // The sections the scratch settings have to offer, by number and name. PutNamed below fills
    // these same numbers.
    std::vector<std::pair<int, std::string>> Names() const override { return {{1004, "GraphicImport"}, {1011, "GraphicExport"}}; }
};

TEST_F(FrameExportConverters, AWindowTakesThePictureThroughTheExportTypeOfTheTarget)
{
    lwp::EnsureGuiApplication();
    RegisterImageConverters();
    // The only import type is for ".jpg". That is why a PNG picture has to fall back to the
    // decoder below even when there is a window.
    PutNamed(1004, "a", "JPEG Picture,G,lwraster,IB,AccuSoft,.jpg");
    PutNamed(1011, "b", "Windows Metafile,G,WMFInternal,EM,Native,.wmf");
    PutNamed(1011, "c", "Windows Bitmap,G,lwraster,E,AccuSoft,.bmp");
    const fs::path root(dir_);
    MakePictures(root / "one");
    // Unlike the other tests, the service gets the settings database, through which it knows the
    // picture types put in above.
    GraphicsService service(db_.get(), "", "");
    DocumentGraphics table(nullptr, &service);
    table.SetGraphicsFolders(TextString((root / "one" / "doc.tex").string().c_str()), TextString());
    const QImage window(200, 100, QImage::Format_RGB32);
    // A metafile can come only from the converters, so it needs both a window and a picture with
    // an import type; of the three ".wmf" cases just the first has both. A bitmap is written in
    // each case, since the decoder can make it as well.
    const struct {
        const char* picture;
        const char* extension;
        bool window;
        bool written;
    } cases[] = {{"green.jpg", ".wmf", true, true},  {"green.jpg", ".bmp", true, true}, {"green.jpg", ".wmf", false, false},
                 {"green.jpg", ".bmp", false, true}, {"red.png", ".bmp", true, true},   {"red.png", ".wmf", true, false}};
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " as " + c.extension + (c.window ? " with a window" : " without"));
        // The hook returns the address of the QImage, which serves as the window and lives longer
        // than the loop. An empty hook stands for a program without a window.
        const ExportWindowHook previous = std::exchange(
            Services().exportWindow, c.window ? ExportWindowHook([&]() -> const QPaintDevice* { return &window; }) : ExportWindowHook());
        ExportGraphicsSettings settings;
        settings.outputDocument = FileSpec(TextString((root / "out" / "paper.tex").string().c_str()));
        settings.fileTemplate = ExportGraphicsSettings::kDefaultTemplate;
        settings.AddMapping(".jpg", TextString(c.extension));
        settings.AddMapping(".png", TextString(c.extension));
        settings.graphicsIndex = ++index;
        table.SetExportSettings(&settings, nullptr);
        const std::string text = std::string("\\FRAME{itbpF}{1in}{1in}{0pt}{}{}{}{\\special{language "
                                             "\"Lumenwrite\";type \"GRAPHIC\";valid_file \"F\";width 1in;"
                                             "height 1in;filename 'pics/") +
                                 c.picture + "';}}";
        ByteBuffer block(text.c_str());
        table.SetContextWord(1);
        ASSERT_TRUE(table.ScanFrameText(block, false));
        table.SetContextWord(0x10002);
        // The result is not checked, because some cases are meant to write no file; the test on
        // the written file below decides.
        table.ScanFrameText(block, true);
        // The settings pointer and the hook are put back before the checks that may leave the test
        // early, so a failed check does not carry them into another test.
        table.SetExportSettings(nullptr, nullptr);
        Services().exportWindow = previous;
        const fs::path written = root / "out" / ("paper__" + std::to_string(index) + c.extension);
        ASSERT_EQ(fs::exists(written), c.written);
        if (!c.written) continue;
        // The written picture is the user's: it stays when the service
        // sweeps its idle files.
        service.SweepFiles(true);
        ASSERT_TRUE(fs::exists(written));
        lwp::Colour colour = 0;
        // The file is read back and drawn through the service, so this checks the content and not
        // merely that a file exists.
        ASSERT_TRUE(DrawnColour(service, written.string(), colour));
        const QColor expected = std::string(c.picture) == "red.png" ? QColor(200, 30, 30) : QColor(30, 160, 40);
        EXPECT_NEAR(lwp::RedOf(colour), expected.red(), 12);
        EXPECT_NEAR(lwp::GreenOf(colour), expected.green(), 12);
    }
}

// Uses the record through which a filter exports single blocks, instead of scanning whole frame
// texts. The record is tied to the table and the settings, so both must outlive it.
TEST_F(FramePictures, TheFiltersGraphicsRecordExportsThroughTheTable)
{
    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    table.SetGraphicsFolders(TextString((root_ / "one" / "doc.tex").string().c_str()), TextString());
    ExportGraphicsSettings settings;
    settings.outputDocument = FileSpec(TextString((root_ / "one" / "paper.tex").string().c_str()));
    settings.fileTemplate = ExportGraphicsSettings::kDefaultTemplate;
    // The exported file goes to this folder below the output document's folder, and the name
    // handed back includes it.
    settings.subfolder = "figs";
    settings.AddMapping(".jpg", ".png");
    FrameExportRecord record(table, settings);
    // The frame's block as the document holds it: with an alias.
    const std::string block = "{language \"Lumenwrite\";type \"GRAPHIC\";valid_file \"F\";width 1in;height 1in;"
                              "filename 'pics/green.jpg';}}";
    ByteBuffer aliased;
    table.SetContextWord(1);
    ASSERT_TRUE(table.AliasBlock(block.data(), static_cast<int>(block.size()), aliased, 1252));
    // The request is prepared before its block is converted. This first one gets number 1, which
    // appears in the name as "paper__1".
    record.PrepareRequest(0, 0);
    ByteBuffer out;
    record.ConvertProperties(aliased.GetData(), static_cast<int>(aliased.GetLength()), out, 1252);
    // The converted block names the picture as it was first written: the alias is resolved, while
    // the exported file is reported separately by ExportedFile.
    EXPECT_EQ(Text(out), block);
    EXPECT_EQ(record.GraphicsMode(), 2);
    // The path is relative to the output document and uses a forward slash. The test makes no
    // "figs" folder, so the export has to.
    EXPECT_EQ(record.ExportedFile().str(), "figs/paper__1.png");
    EXPECT_TRUE(fs::exists(root_ / "one" / "figs" / "paper__1.png"));
}

}  // namespace

#include "GraphicsExportNames.h"

namespace {

// Checks that frame export can be hooked into the filter's options. Installing needs a names
// record already in the options; it then becomes the one that forwards calls.
TEST(FrameExportInstall, TheOptionsRecordForwardsToTheFrames)
{
    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    ExportGraphicsSettings settings;
    FrameExportRecord record(table, settings);
    GraphicsExportNames names;
    FilterOptions options;
    EXPECT_FALSE(InstallFrameExport(options, &record));
    options.graphicsExport1 = static_cast<GraphicsExportRecord*>(&names);
    ASSERT_TRUE(InstallFrameExport(options, &record));
    EXPECT_EQ(names.Delegate(), &record);
    // The call is made on the names record and must arrive in the frame record, whose file list
    // grows to one.
    names.FileExported(TextString("a.png"));
    EXPECT_EQ(record.Files().size(), 1u);
    // Installing null takes the delegate away again; the names record then answers for itself with
    // mode 0.
    InstallFrameExport(options, nullptr);
    EXPECT_EQ(names.GraphicsMode(), 0);
}

}  // namespace

namespace {

// Text copied between documents carries aliases that mean nothing in the new table, so they are
// replaced from a map of old to new. The three frames cover a temporary alias, a plain file alias
// and one the map lacks.
TEST(FrameTextRemap, CopiedTextNamesTheCopiesOfItsGraphics)
{
    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    const std::string text = "\\FRAME{i}{1in}{1in}{0pt}{}{}{}{\\special{language \"Lumenwrite\";type \"GRAPHIC\";valid_file \"T\";"
                             "file_alias \"1\";temp_alias \"2\";}} and \\FRAME{i}{1in}{1in}{0pt}{}{}{}{\\special{language "
                             "\"Lumenwrite\";type \"GRAPHIC\";valid_file \"F\";file_alias \"3\";}} and \\FRAME{i}{1in}{1in}{0pt}{}{}{}"
                             "{\\special{language \"Lumenwrite\";type \"GRAPHIC\";valid_file \"F\";file_alias \"9\";}}";
    ByteBuffer buffer(text.c_str());
    // Alias 1 is in the map too, so its staying "1" in the first frame shows that the valid
    // temporary alias alone is rewritten there, and not that a map entry was missing.
    const DocumentGraphics::AliasMap aliases = {{"1", "5"}, {"2", "6"}, {"3", "7"}};
    ASSERT_TRUE(table.RewriteFrameAliases(buffer, aliases));
    const std::string out = Text(buffer);
    // The temporary alias is valid and mapped: only it changes.
    EXPECT_NE(out.find("file_alias \"1\";temp_alias \"6\";}}"), std::string::npos) << out;
    EXPECT_NE(out.find("file_alias \"7\";}}"), std::string::npos) << out;
    // An alias the map does not hold stays.
    EXPECT_NE(out.find("file_alias \"9\";}}"), std::string::npos) << out;
}

// Covers a plot with its picture, one without and one whose file is gone, first as text, then as a
// copied node, then as drawn output.
TEST_F(FramePictures, PlotFramesReadWriteBackAndDraw)
{
    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    gTable = &table;
    table.SetGraphicsFolders(TextString((root_ / "one" / "doc.tex").string().c_str()), TextString());

    const std::vector<std::string> frames = {
        // a snapshot picture in its file, shown as a picture
        PlotFrame("display \"PICT\";plot_snapshots TRUE;", kParabola,
                  "valid_file \"P\";filename 'pics/red.png';file-properties \"XNPEU\";"),
        // no picture: a placeholder
        PlotFrame("display \"FULL\";maintain-aspect-ratio TRUE;plot_snapshots FALSE;", kSurface),
        // a picture that is not there keeps its keys
        PlotFrame("display \"PICT\";plot_snapshots TRUE;", kParabola,
                  "valid_file \"P\";filename 'pics/gone.png';file-properties \"XNPEU\";"),
    };
    std::string text;
    for (const std::string& f : frames) text += f;
    std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, text);
    ASSERT_EQ(list->ChildCount(), static_cast<int>(frames.size()));
    const std::string written = paragraph_test::NativeText(*list);
    EXPECT_EQ(written, text);
    // Saved, reopened and saved again: the same.
    std::unique_ptr<ListNode> again = paragraph_test::ReadList(kKindPara, written);
    // A second round trip catches changes that appear only when the program reads its own output.
    EXPECT_EQ(paragraph_test::NativeText(*again), written);

    auto* parabola = dynamic_cast<PlotFrameNode*>(list->ChildAt(1));
    auto* surface = dynamic_cast<PlotFrameNode*>(list->ChildAt(2));
    ASSERT_NE(parabola, nullptr);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(parabola->Kind(), kKindGeoSpace);
    ASSERT_NE(parabola->Plot(), nullptr);
    EXPECT_EQ(parabola->Plot()->plotType, 4);
    EXPECT_EQ(parabola->Plot()->ItemCount(), 1);
    EXPECT_TRUE(parabola->Link() && parabola->Link()->HoldsObject());
    // The mask covers the display, aspect and snapshot bits. 7 is 3 for full display plus 4 for
    // the kept aspect; with snapshots off the bits in 0x3000 are clear.
    EXPECT_EQ(surface->Flags() & 0x3007u, 0x7u);  // full display, keep aspect, no snapshots
    EXPECT_EQ(surface->Plot()->GetPhi(), 30);
    // A copy is a plot frame with its own plot, which no engine holds yet.
    surface->Plot()->engineMarker = PlotObject::kEngineBuilt;
    // The original is given engine values first. Otherwise the -1 and 0 expected of the copy could
    // be mere defaults and would not show that cloning leaves them behind.
    surface->Plot()->SetEngineHandle(plotengine::kThird, 3);
    std::unique_ptr<Element> copy = surface->Clone(nullptr);
    auto* copied = dynamic_cast<PlotFrameNode*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied->Plot(), surface->Plot());
    EXPECT_EQ(copied->Plot()->GetEngineHandle(plotengine::kThird), -1);
    EXPECT_EQ(copied->Plot()->engineMarker, 0);
    // Although it starts without engine state, the copy writes the same text, so nothing the
    // document stores is lost.
    EXPECT_EQ(paragraph_test::NativeText(*copied), paragraph_test::NativeText(*surface));

    std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(700, 200, 96);
    ASSERT_NE(dc, nullptr);
    PictureFacade facade(*dc);
    TextDrawState state(nullptr, &facade, 1);
    DrawPoint origin{12 * kUnitsPerPixel, 150 * kUnitsPerPixel};
    DrawRect first{};
    for (int i = 1; i <= list->ChildCount(); ++i) {
        auto* frame = static_cast<PlotFrameNode*>(list->ChildAt(i));
        ExtentRecord extent;
        frame->PlaceOnLine(state.Key(), &state, 1, &extent, nullptr, nullptr);
        const DrawRect box = frame->BoxOf(state.Key());
        // The box is relative to the origin, which Draw moves, so the first frame's place on the
        // page is recorded before drawing.
        if (i == 1) first = {origin.x + box.left, origin.y + box.top, origin.x + box.right, origin.y + box.bottom};
        std::int32_t skip = 0, room = 0;
        frame->Draw(&state, origin, nullptr, skip, room);
        // Draw has already advanced the origin by the frame; this adds 12 pixels of space. Three
        // frames of 192 pixels with these gaps end near 612, within the 700 of the raster.
        origin.x += 12 * kUnitsPerPixel;
    }
    // The stored picture fills the first frame; the other two show placeholders.
    lwp::Colour c{};
    ASSERT_TRUE(dc->PixelAt((first.left + first.right) / 2 / kUnitsPerPixel, (first.top + first.bottom) / 2 / kUnitsPerPixel, c));
    EXPECT_NEAR(static_cast<int>(lwp::RedOf(c)), 200, 12);
    EXPECT_NEAR(static_cast<int>(lwp::GreenOf(c)), 30, 12);
    EXPECT_EQ(facade.placeholders, 2);
}

// gTable stays null on purpose, so file keys have to survive in the node itself and are written
// back from there.
TEST_F(FramePictures, PlotFrameKeysAndEmptyBlocks)
{
    // Without a graphics table nothing holds the picture: its keys stay.
    struct Case {
        const char* what;
        std::string text;
        std::string expected;  // empty: the text itself
    };
    // The expected text shows how input is normalised: "PICTURE" is cut to "PICT", an unknown
    // display becomes "FULL", and "plot-snapshots" is written as plot_snapshots. In the third case
    // a key arrives before plottype and must not be lost; keys that were absent are filled in with
    // defaults.
    const Case cases[] = {
        {"display by its first letters", PlotFrame("display \"PICTURE\";plot_snapshots FALSE;", kSurface),
         PlotFrame("display \"PICT\";plot_snapshots FALSE;", kSurface)},
        {"any other display is full", PlotFrame("display \"XYZ\";plot_snapshots FALSE;", kSurface),
         PlotFrame("display \"FULL\";plot_snapshots FALSE;", kSurface)},
        {"the type is known before keys that come first",
         PlotFrame("display \"USEDEF\";plot-snapshots TRUE;", "numpts-xgridline 7;plottype 9;"),
         PlotFrame("display \"USEDEF\";plot_snapshots TRUE;",
                   "mustRecompute FALSE;lastEngine \"none\";plottype 9;axesFont \",0,0000000000,useDefault,normal\";numpts-xgridline 7;"
                   "numpts-ygridline 0;axestips FALSE;")},
        {"temporary picture keys",
         PlotFrame("display \"PICT\";plot_snapshots TRUE;", kParabola, "valid_file \"T\";tempfilename 'snap.png';"), ""},
        {"the block's sizes are the frame's",
         "\\FRAME{itbpF}{1in}{1in}{0pt}{}{}{}{\\special{language \"Lumenwrite\";type \"MAPLEPLOT\";width 2in;"
         "height 1.3333in;depth 0pt;display \"FULL\";plot_snapshots FALSE;" +
             kSurface + "}}",
         PlotFrame("display \"FULL\";plot_snapshots FALSE;", kSurface)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, c.text);
        ASSERT_EQ(list->ChildCount(), 1);
        ASSERT_NE(dynamic_cast<PlotFrameNode*>(list->ChildAt(1)), nullptr);
        EXPECT_EQ(paragraph_test::NativeText(*list), c.expected.empty() ? c.text : c.expected);
    }
    // A plot frame with neither plot nor picture writes an empty group.
    PlotFrameNode empty(0);
    // An empty block is accepted, not refused, but leaves no plot object, so Plot() must be
    // checked for null before use.
    ASSERT_TRUE(empty.RestoreFrom(TextString("\\FRAME{itbpF}{1in}{1in}{0pt}{}{}{}{\\special{}}"), nullptr));
    EXPECT_EQ(empty.Plot(), nullptr);
    EXPECT_EQ(paragraph_test::NativeText(empty), "\\FRAME{itbpF}{1in}{1in}{0pt}{}{}{}{}");
}

// The clip covers at least -32768 to 32767 in both directions and grows to the right and top for a
// larger view. In this rectangle top is the larger value and bottom the smaller.
TEST(UnboundedClip, CoversTheSixteenBitPlaneAndALargerView)
{
    class ViewFacade : public FixedMetricsFacade {
    public:
        DrawRect view;
        void ViewRect(DrawRect& out, DeviceKey) override { out = view; }
    };
    ViewFacade facade;
    struct Case {
        DrawRect view;
        std::int32_t right, top;
    };
    // In the second case both sides exceed 32767, so the right edge is 40000 and the top is 100 +
    // 50000 = 50100. An empty view falls back to 32767, as does one smaller than the plane.
    const Case cases[] = {
        {{0, 0, 800, 600}, 32767, 32767},
        {{0, 100, 40000, 50100}, 40000, 50100},  // width 40000, height 50000 below a top of 100
        {{0, 0, 0, 0}, 32767, 32767},
    };
    for (const Case& c : cases) {
        facade.view = c.view;
        DrawRect clip;
        ASSERT_TRUE(UnboundedClipRect(&facade, 1, &clip));
        EXPECT_EQ(clip.left, -32768);
        EXPECT_EQ(clip.bottom, -32768);
        EXPECT_EQ(clip.right, c.right) << c.view.right;
        EXPECT_EQ(clip.top, c.top) << c.view.bottom;
    }
    DrawRect clip;
    // A missing facade or output rectangle gives false, so a caller must not use the rectangle
    // without checking the result.
    EXPECT_FALSE(UnboundedClipRect(nullptr, 1, &clip));
    EXPECT_FALSE(UnboundedClipRect(&facade, 1, nullptr));
}

}  // namespace
