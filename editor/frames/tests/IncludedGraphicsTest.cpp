// A LaTeX document that places its pictures with \includegraphics (PNG,
// JPEG, PDF and EPS pictures made here, one missing) opens through the
// latex filter with a frame per picture, sized as the command asks; the
// frames lay out, draw their pictures (a placeholder for the missing one),
// write back the command as it was, and the saved document reopens with
// the same pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocumentFileFixture.h"
#include "DocumentGraphics.h"
#include "DocumentGraphicsInstall.h"
#include "DocumentRoundTrip.h"
#include "GraphicsService.h"
#include "IncludedGraphic.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "ObjectTestSupport.h"
#include "ParagraphTestSupport.h"
#include "PictureFacade.h"
#include "TextDrawState.h"
#include "TextNodeMakers.h"
#include "TextTestNames.h"
#include "platform/gdi/DeviceContext.h"

#include "TestPictures.h"

namespace {

using namespace docfiletest;

DocumentGraphics* gIncludedTable = nullptr;
FrameGraphicsTable* IncludedTableOf(DocumentContext*) { return gIncludedTable; }

const char* const kCommands[] = {
    "\\includegraphics[width=2in]{pics/red.png}",     "\\includegraphics[height=1in]{pics/green}",
    "\\includegraphics[scale=0.5]{pics/blue.pdf}",    "\\includegraphics[angle=0,width=1.5in,height=1in]{pics/yellow.eps}",
    "\\includegraphics[width=1in]{pics/missing.png}",
};

std::string Document()
{
    std::string text = "\\documentclass{article}\n\\usepackage{graphicx}\n\\begin{document}\n\nPictures follow.\n\n";
    for (const char* command : kCommands) text += std::string(command) + "\n\nAfter a picture.\n\n";
    return text + "\\end{document}\n";
}

struct Picture {
    std::unique_ptr<ListNode> list;  // the paragraph holding it
    IncludedGraphicNode* node = nullptr;
    std::string body;
};

// The pictures of an open document, in order, each with its paragraph.
std::vector<Picture> PicturesOf(DocumentFileObject& file)
{
    std::vector<Picture> pictures;
    for (const std::string& token : docroundtrip::Paragraphs(file)) {
        const int header = std::atoi(token.substr(0, 3).c_str());
        if (header <= 0 || header > static_cast<int>(token.size())) continue;
        const std::string body = token.substr(static_cast<std::size_t>(header));
        std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, body);
        for (int i = 1; i <= list->ChildCount(); ++i) {
            auto* node = dynamic_cast<IncludedGraphicNode*>(list->ChildAt(i));
            if (!node) continue;
            pictures.push_back({std::move(list), node, body});
            break;
        }
    }
    return pictures;
}

class IncludedGraphics : public DocumentFileFixture {
protected:
    static void SetUpTestSuite()
    {
        lwp::EnsureGuiApplication();
        RegisterTextNodeMakers();
    }
    void SetUp() override
    {
        DocumentFileFixture::SetUp();
        MakePictures(dir);
        previous_ = std::exchange(Services().frameGraphics, &IncludedTableOf);
    }
    void TearDown() override
    {
        Services().frameGraphics = previous_;
        gIncludedTable = nullptr;
        DocumentFileFixture::TearDown();
    }
    FrameGraphicsLookup previous_ = nullptr;
    // The names of the editor's markup (\FRAME, \QTO ...).
    text_test::TextNames textNames_;
    object_test::ObjectNames objectNames_;
};

TEST_F(IncludedGraphics, PicturesOpenAsFramesDrawAndSaveBackUnchanged)
{
    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    gIncludedTable = &table;
    const fs::path source = dir / "doc.tex";
    table.SetGraphicsFolders(TextString(source.string().c_str()), TextString());
    WriteAll(source, Document());

    auto open = Open(source);
    ASSERT_TRUE(open->loaded);
    std::vector<Picture> pictures = PicturesOf(*open->file);
    ASSERT_EQ(pictures.size(), std::size(kCommands));

    std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(400, 900, 96);
    ASSERT_NE(dc, nullptr);
    PictureFacade facade(*dc);
    TextDrawState state(nullptr, &facade, 1);
    // Sizes in units of 1152 an inch: the width asked for, the height
    // asked for with the picture's shape (90 x 90 pixels), half of the PDF's
    // 72 x 48 points, both sizes given.
    struct Size {
        std::int32_t width, height;
    };
    const Size sizes[] = {{2304, 1536}, {1152, 1152}, {576, 384}, {1728, 1152}, {1152, 0}};
    const lwp::Colour colours[] = {lwp::Rgb(200, 30, 30), lwp::Rgb(30, 160, 40), lwp::Rgb(30, 30, 200), lwp::Rgb(230, 204, 26)};
    const std::int32_t gap = 20 * kUnitsPerPixel;
    std::int32_t top = gap;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(kCommands[i]);
        Picture& picture = pictures[i];
        EXPECT_NE(picture.body.find(kCommands[i]), std::string::npos);
        // The frame writes back the paragraph it was read from.
        EXPECT_EQ(paragraph_test::NativeText(*picture.list), picture.body);
        ExtentRecord extent;
        picture.node->PlaceOnLine(state.Key(), &state, 1, &extent, nullptr, nullptr);
        const DrawRect box = picture.node->BoxOf(state.Key());
        EXPECT_NEAR(box.right - box.left, sizes[i].width, 16);
        if (sizes[i].height > 0) { EXPECT_NEAR(box.bottom - box.top, sizes[i].height, 16); }
        DrawPoint at{gap, top - box.top};
        std::int32_t skip = 0, room = 0;
        picture.node->Draw(&state, at, nullptr, skip, room);
        if (i < std::size(colours)) {
            lwp::Colour c{};
            ASSERT_TRUE(dc->PixelAt((gap + box.right / 2) / kUnitsPerPixel, (top + (box.bottom - box.top) / 2) / kUnitsPerPixel, c));
            EXPECT_NEAR(static_cast<int>(lwp::RedOf(c)), static_cast<int>(lwp::RedOf(colours[i])), 12);
            EXPECT_NEAR(static_cast<int>(lwp::GreenOf(c)), static_cast<int>(lwp::GreenOf(colours[i])), 12);
            EXPECT_NEAR(static_cast<int>(lwp::BlueOf(c)), static_cast<int>(lwp::BlueOf(colours[i])), 12);
        }
        top += box.bottom - box.top + gap;
    }
    // Only the missing picture draws a placeholder.
    EXPECT_EQ(facade.placeholders, 1);
    EXPECT_TRUE(SaveForReview(*dc, "included.png"));

    // Saved, the commands stand in the file as they were written, and the
    // saved file opens with the same pictures.
    const fs::path saved = dir / "saved.tex";
    int value = 0;
    ASSERT_TRUE(open->file->Save(Spec(saved), FileSpec(), FileSpec(), FileSpec(TextString(kLatexLibrary.c_str())), 0,
                                 DocumentFileObject::kSaveAlways, &value, TextString()));
    const std::string savedText = ReadAll(saved);
    for (const char* command : kCommands) EXPECT_NE(savedText.find(command), std::string::npos) << command;
    auto reopened = Open(saved, "again.dbf");
    ASSERT_TRUE(reopened->loaded);
    const std::vector<Picture> again = PicturesOf(*reopened->file);
    ASSERT_EQ(again.size(), pictures.size());
    for (std::size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].node->FileText(), pictures[i].node->FileText());
    // Saved again, the document is the same byte for byte.
    const fs::path savedAgain = dir / "again.tex";
    ASSERT_TRUE(reopened->file->Save(Spec(savedAgain), FileSpec(), FileSpec(), FileSpec(TextString(kLatexLibrary.c_str())), 0,
                                     DocumentFileObject::kSaveAlways, &value, TextString()));
    EXPECT_EQ(ReadAll(savedAgain), savedText);
}

TEST_F(IncludedGraphics, AResizedPictureRewritesOnlyItsSizeKeys)
{
    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    gIncludedTable = &table;
    table.SetGraphicsFolders(TextString((dir / "doc.tex").string().c_str()), TextString());
    struct Case {
        std::string text;
        std::string written;  // after the frame is resized to 1in x 0.5in
    };
    const Case cases[] = {
        {"\\QTO{includegraphics}{\\includegraphics*[angle=0,width=2in]{pics/red.png}}",
         "\\QTO{includegraphics}{\\includegraphics*[angle=0,width=72pt,height=36pt]{pics/red.png}}"},
        {"\\QTO{includegraphics}{\\includegraphics{pics/green}}",
         "\\QTO{includegraphics}{\\includegraphics[width=72pt,height=36pt]{pics/green}}"},
        // Sizes TeX works out (page widths) are not the frame's: the
        // frame shows the natural size and keeps the key until resized.
        {"\\QTO{includegraphics}{\\includegraphics[width=0.5\\textwidth,keepaspectratio]{pics/blue.pdf}}",
         "\\QTO{includegraphics}{\\includegraphics[width=72pt,height=36pt]{pics/blue.pdf}}"},
    };
    std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(10, 10, 96);
    PictureFacade facade(*dc);
    TextDrawState state(nullptr, &facade, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, c.text);
        auto* node = dynamic_cast<IncludedGraphicNode*>(list->ChildAt(1));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(paragraph_test::NativeText(*list), c.text);
        // A copy writes the same.
        std::unique_ptr<Element> copy = node->Clone(nullptr);
        EXPECT_NE(dynamic_cast<IncludedGraphicNode*>(copy.get()), nullptr);
        node->SetBoxSize(1152, 576, 0, state);
        EXPECT_EQ(paragraph_test::NativeText(*list), c.written);
    }
    // Raw TeX that only looks alike stays raw TeX.
    for (const char* other : {"\\QTO{includegraphicsx}{\\includegraphicsx{a.png}}", "\\QTO{TeX}{\\includegraphics",
                              "\\QTO{includegraphics*}{\\includegraphics*}[width=1in]\\QTR{group}{a.png}"}) {
        std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, other);
        for (int i = 1; i <= list->ChildCount(); ++i) EXPECT_EQ(dynamic_cast<IncludedGraphicNode*>(list->ChildAt(i)), nullptr) << other;
    }
}

TEST_F(IncludedGraphics, APictureInAFigureIsShownAndTheFigureSavedUnchanged)
{
    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    gIncludedTable = &table;
    const fs::path source = dir / "figures.tex";
    table.SetGraphicsFolders(TextString(source.string().c_str()), TextString());
    const char* const kFigures[] = {
        "\\begin{figure}[htbp]\n\\centering\n\\includegraphics[width=2in]{pics/red.png}\n\\caption{Red}\n"
        "\\label{fig:red}\n\\end{figure}",
        "\\begin{figure}\n\\includegraphics[scale=0.5]{pics/blue.pdf}\n\\end{figure}",
    };
    std::string text = "\\documentclass{article}\n\\usepackage{graphicx}\n\\begin{document}\n\nBefore.\n\n";
    for (const char* figure : kFigures) text += std::string(figure) + "\n\nAfter.\n\n";
    WriteAll(source, text + "\\end{document}\n");
    auto open = Open(source);
    ASSERT_TRUE(open->loaded);

    // Each figure is a frame whose kept body places its picture.
    std::vector<std::pair<std::unique_ptr<ListNode>, FrameNode*>> figures;
    for (const std::string& token : docroundtrip::Paragraphs(*open->file)) {
        const int header = std::atoi(token.substr(0, 3).c_str());
        if (header <= 0 || header > static_cast<int>(token.size())) continue;
        const std::string body = token.substr(static_cast<std::size_t>(header));
        std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, body);
        for (int i = 1; i <= list->ChildCount(); ++i)
            if (auto* frame = dynamic_cast<FrameNode*>(list->ChildAt(i)); frame && frame->ShownPicture()) {
                // The paragraph is written back as it was read.
                EXPECT_EQ(paragraph_test::NativeText(*list), body);
                figures.emplace_back(std::move(list), frame);
                break;
            }
    }
    ASSERT_EQ(figures.size(), 2u);

    std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(300, 300, 96);
    PictureFacade facade(*dc);
    TextDrawState state(nullptr, &facade, 1);
    // 2 inches wide (1152 units an inch), and half the PDF's 72 x 48 points.
    const std::int32_t widths[] = {2304, 576};
    const lwp::Colour colours[] = {lwp::Rgb(200, 30, 30), lwp::Rgb(30, 30, 200)};
    std::int32_t top = 10 * kUnitsPerPixel;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        FrameNode* frame = figures[i].second;
        ExtentRecord extent;
        frame->PlaceOnLine(state.Key(), &state, 1, &extent, nullptr, nullptr);
        const DrawRect box = frame->BoxOf(state.Key());
        EXPECT_NEAR(box.right - box.left, widths[i], 16) << i;
        DrawPoint at{10 * kUnitsPerPixel, top - box.top};
        std::int32_t skip = 0, room = 0;
        frame->Draw(&state, at, nullptr, skip, room);
        lwp::Colour c{};
        ASSERT_TRUE(dc->PixelAt((at.x - box.right / 2) / kUnitsPerPixel, (top + (box.bottom - box.top) / 2) / kUnitsPerPixel, c));
        EXPECT_NEAR(static_cast<int>(lwp::RedOf(c)), static_cast<int>(lwp::RedOf(colours[i])), 12) << i;
        EXPECT_NEAR(static_cast<int>(lwp::BlueOf(c)), static_cast<int>(lwp::BlueOf(colours[i])), 12) << i;
        top += box.bottom - box.top + 10 * kUnitsPerPixel;
    }
    EXPECT_EQ(facade.placeholders, 0);

    // Saved, the figures' commands stand in the file as they were written.
    const fs::path saved = dir / "figures-saved.tex";
    int value = 0;
    ASSERT_TRUE(open->file->Save(Spec(saved), FileSpec(), FileSpec(), FileSpec(TextString(kLatexLibrary.c_str())), 0,
                                 DocumentFileObject::kSaveAlways, &value, TextString()));
    const std::string savedText = ReadAll(saved);
    for (const char* line : {"\\begin{figure}[htbp]", "\\includegraphics[width=2in]{pics/red.png}", "\\caption{Red}", "\\label{fig:red}",
                             "\\includegraphics[scale=0.5]{pics/blue.pdf}"})
        EXPECT_NE(savedText.find(line), std::string::npos) << line << "\n" << savedText;
}

// A save tells the frames of the open paragraphs: they keep the saved
// picture (context 5) and go on drawing it; a copy saved aside, or a save
// that fails, leaves them on the working picture.
TEST_F(IncludedGraphics, ADocumentSaveTellsItsOpenFramesToKeepTheirPictures)
{
    const std::string frameText = "\\FRAME{itbpF}{1in}{0.5in}{0pt}{}{}{}{\\special{language \"Lumenwrite\";type "
                                  "\"GRAPHIC\";display \"PICT\";valid_file \"F\";filename 'pics/red.png';}}";
    const std::string document = "\\documentclass{article}\n\\begin{document}\n\nBefore.\n\n" + frameText +
                                 "\n\nAfter.\n\n\\end{document}\n";
    struct Case {
        const char* name;
        int kind;
        bool writable;  // the target's folder exists
        int keptContext;  // the frame's use context afterwards
    };
    const Case cases[] = {
        {"save", DocumentFileObject::kSaveAlways, true, 5},
        {"copy", DocumentFileObject::kSaveCopy, true, 0},
        {"failed", DocumentFileObject::kSaveAlways, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The document's own graphics table, as the editor installs it.
        GraphicsService service(nullptr, "", "");
        struct Installed {
            explicit Installed(GraphicsService* service) { InstallDocumentGraphics(service); }
            ~Installed() { InstallDocumentGraphics(nullptr); }
        } installed(&service);
        const fs::path source = dir / (std::string(c.name) + ".tex");
        WriteAll(source, document);
        auto open = Open(source, (std::string(c.name) + ".dbf").c_str());
        ASSERT_TRUE(open->loaded);
        auto* tableOfFile = dynamic_cast<DocumentGraphics*>(open->file->GraphicsTable(true));
        ASSERT_NE(tableOfFile, nullptr);
        DocumentGraphics& table = *tableOfFile;
        // The paragraph holding the frame, opened for editing.
        TableCursor* main = open->file->FindPart("MAIN");
        ASSERT_NE(main, nullptr);
        ElementRef ref;
        ref.Attach(main, 0, nullptr);
        FrameNode* frame = nullptr;
        ListNode* paragraph = nullptr;
        for (bool more = ref.MoveFirst(); more && !frame; more = ref.MoveNext()) {
            DocumentContext* context = open->file->EditContextFor(ref, open->tags.get());
            if (!context || !context->Root()) continue;
            for (int i = 1; i <= context->Root()->ChildCount() && !frame; ++i)
                frame = dynamic_cast<FrameNode*>(context->Root()->ChildAt(i));
            if (frame) paragraph = dynamic_cast<ListNode*>(context->Root());
        }
        ASSERT_TRUE(frame && paragraph && frame->Link() && frame->Link()->HoldsObject());
        const std::string before = paragraph_test::NativeText(*paragraph);
        const int handle = frame->Link()->Handle();
        EXPECT_TRUE(table.Object(handle)->HasPicture(0));

        // A folder that does not exist cannot be written into.
        const fs::path target = dir / (c.writable ? "" : "missing") / (std::string(c.name) + "-saved.tex");
        int value = 0;
        EXPECT_EQ(open->file->Save(Spec(target), FileSpec(), FileSpec(), FileSpec(TextString(kLatexLibrary.c_str())), 0, c.kind, &value,
                                   TextString()),
                  c.writable);
        EXPECT_EQ(frame->Link()->UseContext(), static_cast<std::uint32_t>(c.keptContext));
        EXPECT_EQ(table.Object(handle)->HasPicture(c.keptContext), true);
        EXPECT_EQ(table.Object(handle)->HasPicture(5 - c.keptContext), false);
        // The frame still draws its picture and writes the same text.
        std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(20, 20, 96);
        PictureFacade facade(*dc);
        TextDrawState state(nullptr, &facade, 1);
        const DrawRect box{0, 0, 20 * kUnitsPerPixel, 20 * kUnitsPerPixel};
        EXPECT_TRUE(frame->Link()->DrawStretched(state, box, box));
        // A frame on the kept picture names it by its alias in the table;
        // read back, the paragraph finds the same picture and draws it.
        const std::string after = paragraph_test::NativeText(*paragraph);
        if (c.keptContext == 5) {
            EXPECT_EQ(after.find("filename"), std::string::npos) << after;
            EXPECT_NE(after.find("file_alias"), std::string::npos) << after;
        } else {
            EXPECT_EQ(after, before);
        }
        // Read back in this document (its table).
        gIncludedTable = &table;
        const FrameGraphicsLookup documentLookup = std::exchange(Services().frameGraphics, &IncludedTableOf);
        std::unique_ptr<ListNode> reread = paragraph_test::ReadList(kKindPara, after);
        Services().frameGraphics = documentLookup;
        FrameNode* again = nullptr;
        for (int i = 1; i <= reread->ChildCount() && !again; ++i) again = dynamic_cast<FrameNode*>(reread->ChildAt(i));
        ASSERT_TRUE(again && again->Link());
        if (c.keptContext == 5) { EXPECT_EQ(again->Link()->Handle(), handle); }
        EXPECT_TRUE(again->Link()->DrawStretched(state, box, box));
        if (c.writable) {
            EXPECT_NE(ReadAll(target).find(frameText), std::string::npos) << ReadAll(target);
            // Saved again, the frame on the kept picture writes its file name.
            const fs::path savedAgain = dir / (std::string(c.name) + "-again.tex");
            ASSERT_TRUE(open->file->Save(Spec(savedAgain), FileSpec(), FileSpec(), FileSpec(TextString(kLatexLibrary.c_str())), 0,
                                         DocumentFileObject::kSaveAlways, &value, TextString()));
            EXPECT_NE(ReadAll(savedAgain).find("filename 'pics/red.png';"), std::string::npos) << ReadAll(savedAgain);
        }
    }
}

// A frame of its own inside a figure's body is shown too; a body without a
// picture shows none.
TEST_F(IncludedGraphics, AFrameInAFigureBodyIsShown)
{
    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    gIncludedTable = &table;
    table.SetGraphicsFolders(TextString((dir / "doc.tex").string().c_str()), TextString());
    const std::string inner = "\\FRAME{itbpF}{1in}{0.5in}{0pt}{}{}{}{\\special{language \"Lumenwrite\";type "
                              "\"GRAPHIC\";display \"PICT\";valid_file \"F\";filename 'pics/red.png';}}";
    struct Case {
        std::string body;
        bool shown;
    };
    const Case cases[] = {
        {"\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >" + inner + "}", true},
        {"\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >Only words.}", false},
        {"\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >\\FRAME{broken}}", false},
        {"\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >\\QTO{includegraphics}{\\includegraphics{}}}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string text = "\\FRAME{fhtbpxF }{}{}{}{\\Qcb{A caption}}{}{}{" + c.body + "}";
        std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, text);
        auto* frame = dynamic_cast<FrameNode*>(list->ChildAt(1));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->ShownPicture() != nullptr, c.shown);
        EXPECT_EQ(paragraph_test::NativeText(*list), text);
        std::unique_ptr<Element> copy = frame->Clone(nullptr);
        EXPECT_EQ(static_cast<FrameNode*>(copy.get())->ShownPicture() != nullptr, c.shown);
        if (!c.shown) continue;
        std::int32_t w = 0, h = 0;
        EXPECT_TRUE(frame->PictureNaturalSize(w, h));
        EXPECT_EQ(w, 2540);
        EXPECT_EQ(h, 1270);
    }
}

}  // namespace
