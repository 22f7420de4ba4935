// EPS export of metafile sources through the converter program: where it
// is found, the temporary copies, and the EPS it leaves, which Ghostscript
// must draw as the metafile draws.
#include <gtest/gtest.h>

#include "GuiTestEnvironment.h"

#include <QImage>
#include <QStandardPaths>
#include <filesystem>
#include <unistd.h>
#include <fstream>

#include "MetafileConversion.h"
#include "NativeMetafileBinding.h"
#include "FileTypeList.h"
#include "Wmf2EpsBinding.h"
#include "platform/imaging/PictureDecoder.h"
#include "platform/metafile/MetafileWriter.h"

namespace {

namespace fs = std::filesystem;

class Wmf2Eps : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number and the test's name keep tests that run at the same time out of each
        // other's folders, which matters because files are counted and the folder is deleted
        // afterwards.
        folder_ = fs::temp_directory_path() /
                  ("lw-wmf2eps-" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    // Two inches by one: left half blue, right half white.
    std::string Picture(const std::string& name)
    {
        lwp::MetafileWriter w(lwp::MetafileKind::Windows);
        w.SetMapMode(8);
        w.SetWindowExt(2000, 1000);
        // With the null pen the rectangle has no outline and the polyline further down leaves no
        // ink, so the blue brush alone colours the picture.
        w.SelectObject(w.NullPen());
        w.SelectObject(w.CreateBrush(0, lwp::Rgb(0, 0, 255)));
        w.Rectangle({0, 0, 1000, 1000});
        w.Polyline({{0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}, {50, 10}, {60, 0}, {70, 10}, {80, 0}});
        const std::string path = (folder_ / name).string();
        // 2000 by 1000 units at 1000 to the inch give the two inches by one. EXPECT is used since
        // an ASSERT cannot return from a function that has a result.
        EXPECT_TRUE(WritePlaceableMetafile(path, w.Finish({}, {}, {}), {0, 0, 2000, 1000}, 1000));
        return path;
    }
    fs::path folder_;
};

TEST_F(Wmf2Eps, FindsTheConverterBesideOrAboveTheProgram)
{
    fs::create_directories(folder_ / "WMF2EPS");
    fs::create_directories(folder_ / "program");
    // One byte of text is enough here: the search goes by the file's place and name and does not
    // run it. WMF2EPS lies next to the program folder, so it is found from the parent.
    std::ofstream((folder_ / "WMF2EPS" / "conv").string()) << "x";
    EXPECT_TRUE(Wmf2EpsBinding::FindConverter("conv", (folder_ / "program").string(), "", nullptr));
    EXPECT_EQ(Wmf2EpsBinding::ConverterPath(), (folder_ / "WMF2EPS" / "conv").string());
    EXPECT_FALSE(Wmf2EpsBinding::FindConverter("other", (folder_ / "program").string(), "", nullptr));
    EXPECT_TRUE(Wmf2EpsBinding::SupportsEps("EPS", false));
    EXPECT_FALSE(Wmf2EpsBinding::SupportsEps("eps", true));
    EXPECT_FALSE(Wmf2EpsBinding::SupportsEps("pdf", false));
}

TEST_F(Wmf2Eps, ExportsWhatGhostscriptDrawsAsTheMetafile)
{
    if (QStandardPaths::findExecutable("gs").isEmpty()) GTEST_SKIP() << "no Ghostscript";
    // The place found is static and shared by all bindings in the process, so the real converter
    // is looked up again rather than relying on what another test left.
    ASSERT_TRUE(Wmf2EpsBinding::FindConverter("wmf2eps", LW_RUNTIME_DIR, "", nullptr));
    const FileType entry(TextString("Encapsulated PostScript,G,wmf2eps,EB,WMF2EPS,.eps"), 1);
    Wmf2EpsBinding binding(2, entry, nullptr);
    ASSERT_TRUE(binding.Load());
    struct Case {
        const char* name;
        const char* source;
        const char* target;
        bool besideTarget;  // a .wmf of the target's name exists already
        bool result;
    };
    const Case cases[] = {
        {"same folder", "pic.wmf", "pic.eps", false, true},
        {"name taken by another metafile", "src.wmf", "target.eps", true, true},
        {"target not eps", "pic2.wmf", "pic2.png", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = Picture(c.source);
        const std::string target = (folder_ / c.target).string();
        if (c.besideTarget) Picture(fs::path(c.target).replace_extension(".wmf").string());
        // Counted anew in each case, after its pictures are written, because the cases share one
        // folder and files pile up in it.
        const auto before = std::distance(fs::directory_iterator(folder_), fs::directory_iterator());
        EXPECT_EQ(binding.ExportFile(source, target), c.result);
        EXPECT_TRUE(fs::exists(source));
        if (!c.result) continue;
        // Only the EPS file is new: the copies are gone.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), before + 1);
        lwp::DecodedPicture eps;
        ASSERT_TRUE(lwp::DecodePictureFile(target, eps, 200)) << eps.error;
        // Sizes are in hundredths of a millimetre: two inches are 5080 and one is 2540, with 0.4
        // millimetres allowed for rounding to whole pixels or points.
        EXPECT_NEAR(eps.width, 5080, 40);
        EXPECT_NEAR(eps.height, 2540, 40);
        const int w = eps.image.width, h = eps.image.height;
        // Stops before the pixel lookups below if the picture came out empty or tiny.
        ASSERT_GT(w, 20);
        // Pixels lie row by row from the top, and the mask drops the highest byte so that only the
        // colour is compared.
        const auto pixel = [&](int x, int y) { return eps.image.pixels[static_cast<std::size_t>(y * w + x)] & 0xFFFFFF; };
        // Both points are well inside their halves, so a blended edge at the middle cannot disturb
        // the colours.
        EXPECT_EQ(pixel(w / 4, h * 3 / 4), 0x0000FFu);
        EXPECT_EQ(pixel(w * 3 / 4, h / 2), 0xFFFFFFu);
    }
}

TEST_F(Wmf2Eps, RefusesSourcesThatAreNotMetafiles)
{
    ASSERT_TRUE(Wmf2EpsBinding::FindConverter("wmf2eps", LW_RUNTIME_DIR, "", nullptr));
    const FileType entry(TextString("Encapsulated PostScript,G,wmf2eps,EB,WMF2EPS,.eps"), 1);
    Wmf2EpsBinding binding(2, entry, nullptr);
    const std::string png = (folder_ / "pic.png").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // ExportFile looks at it.
    std::ofstream(png) << "not a picture";
    EXPECT_FALSE(binding.ExportFile(png, (folder_ / "pic.eps").string()));
    const std::string fake = (folder_ / "fake.wmf").string();
    // The extension is right and 300 bytes are more than the 22 of a placeable header and the 18
    // of the metafile header after it, so neither name nor length gives the file away.
    std::ofstream(fake) << std::string(300, 'x');
    EXPECT_FALSE(binding.ExportFile(fake, (folder_ / "fake.eps").string()));
    EXPECT_FALSE(fs::exists(folder_ / "fake.eps"));
}

}  // namespace
