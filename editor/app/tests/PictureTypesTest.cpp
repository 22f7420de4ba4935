// The picture types the program ships: on a first start the settings hold
// the graphic type lists, every type finds its converter, a picture in a
// document is read and drawn through the converter its type names, and a
// picture is written through the export converters on the view's device.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "DocumentWindowFixture.h"
#include "editor/graphics/tests/DrawnColour.h"
#include "FileTypeList.h"
#include "GraphicsService.h"
#include "ImageLibraryBinding.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> Extensions(const FileTypeList* list)
{
    std::set<std::string> found;
    if (!list) return found;
    FileTypeCursor cursor;
    for (const FileType* type = list->NextEntry(cursor); type; type = list->NextEntry(cursor)) {
        TextString extension;
        type->GetField(5, extension);
        found.insert(extension.str());
    }
    return found;
}

class PictureTypes : public app_test::DocumentWindows {};

TEST_F(PictureTypes, APictureOfADocumentIsDrawnAndWrittenThroughTheShippedConverters)
{
    const std::string picture = documents_ + "/pink.png";
    QImage pink(60, 40, QImage::Format_RGB32);
    pink.fill(QColor(230, 20, 160));
    ASSERT_TRUE(pink.save(QString::fromStdString(picture)));
    const std::string path = WriteDocument(
        "picture.tex", "Before.\n\n\\FRAME{itbpF}{2in}{1.3333in}{0pt}{}{}{}{\\special{language \"Lumenwrite\";type \"GRAPHIC\";"
                       "valid_file \"F\";width 2in;height 1.3333in;depth 0pt;filename '" +
                           picture + "';}}\n\nAfter.\n");
    LumenwriteView* view = StartShown(path);
    ASSERT_NE(view, nullptr);
    GraphicsService& graphics = *app_->Graphics();

    // Every shipped type found its converter.
    EXPECT_TRUE(graphics.MissingConverters().empty())
        << graphics.MissingConverters().front().converter.str() << " for " << graphics.MissingConverters().front().extension.str();
    EXPECT_EQ(Extensions(graphics.ImportTypes()), (std::set<std::string>{".bmp", ".dib", ".emf", ".eps", ".gif", ".jpeg", ".jpg", ".pct",
                                                                         ".pdf", ".png", ".tif", ".tiff", ".wmf"}));
    EXPECT_EQ(Extensions(graphics.ExportTypes()),
              (std::set<std::string>{".bmp", ".emf", ".eps", ".gif", ".jpg", ".pdf", ".png", ".tif", ".wmf"}));

    // The frame's picture was read by the converter of its type and drawn.
    const QImage shown = view->grab().toImage();
    std::int32_t handle = 0;
    for (std::int32_t h = 1; h <= static_cast<std::int32_t>(graphics.EntryCount()) && !handle; ++h) {
        // The frame may read the picture from a copy in its working folder.
        const GraphicEntry* entry = graphics.Entry(h);
        if (entry && fs::path(entry->TargetOrSource()).extension() == ".png") handle = h;
    }
    ASSERT_NE(handle, 0);
    const GraphicEntry& entry = *graphics.Entry(handle);
    ASSERT_NE(entry.picture, nullptr);
    ASSERT_NE(entry.picture->importBinding, nullptr);
    EXPECT_EQ(entry.picture->importBinding->LibraryName().str(), "lwraster");
    EXPECT_EQ(entry.picture->bitmap.size(), QSize(60, 40));
    int pinkPixels = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) pinkPixels += shown.pixel(x, y) == qRgb(230, 20, 160) ? 1 : 0;
    EXPECT_GT(pinkPixels, 1000);

    // Written on the view's device through the export types: a PDF and a
    // Windows metafile, each read back through its import converter.
    for (const char* name : {"pink-out.pdf", "pink-out.wmf"}) {
        SCOPED_TRACE(name);
        const std::string target = documents_ + "/" + name;
        std::int32_t exported = graphics.AcquireGraphic(FileSpec(), 0, FileSpec(TextString(picture.c_str())), 0x4, 1);
        ASSERT_TRUE(graphics.ExportGraphic(exported, view, 1, target, nullptr));
        graphics.SetFileFlags(exported, 0x4, 0, 2);
        graphics.ReleaseGraphic(exported, 1);
        ASSERT_TRUE(fs::exists(target));
        lwp::Colour colour = 0;
        ASSERT_TRUE(DrawnColour(graphics, target, colour));
        EXPECT_NEAR(lwp::RedOf(colour), 230, 8);
        EXPECT_NEAR(lwp::GreenOf(colour), 20, 8);
        EXPECT_NEAR(lwp::BlueOf(colour), 160, 8);
    }
}

// A picture that cannot be made is told by what failed, once; the program
// and the document stay open.
TEST_F(PictureTypes, APictureThatCannotBeReadIsToldByWhatFailed)
{
    const std::string picture = documents_ + "/broken.png";
    std::ofstream(picture, std::ios::binary) << "\x89PNG\r\n\x1a\n not a picture";
    const std::string path = WriteDocument(
        "broken.tex", "Before.\n\n\\FRAME{itbpF}{2in}{1.3333in}{0pt}{}{}{}{\\special{language \"Lumenwrite\";type \"GRAPHIC\";"
                      "valid_file \"F\";width 2in;height 1.3333in;depth 0pt;filename '" +
                          picture + "';}}\n\nAfter.\n");
    LumenwriteView* view = StartShown(path);
    ASSERT_NE(view, nullptr);
    view->grab();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    int told = 0;
    for (const std::string& text : shown_) {
        EXPECT_EQ(text.find("has to close"), std::string::npos) << text;
        if (text.find("broken.png") != std::string::npos) ++told;
    }
    EXPECT_EQ(told, 1) << (shown_.empty() ? std::string("nothing shown") : shown_.front());
    EXPECT_EQ(app_->Documents().size(), 1u);
}

}  // namespace
