// The graphics service's pictures: one picture per pair of images, counted
// references per use context, drawing references only under the redraw
// mark, and images shared between pictures or contexts.
#include <gtest/gtest.h>

#include "GraphicsService.h"

namespace {

FileSpec Path(const char* text) { return FileSpec(TextString(text)); }

class Pictures : public ::testing::Test {
protected:
    GraphicsService service{nullptr, "", ""};
};

TEST_F(Pictures, OnePicturePerPairOfImagesLivingWhileReferenced) {
    EXPECT_EQ(service.CreatePicture(FileSpec(), 0, FileSpec(), 0, 1), 0u);
    const std::uint32_t a = service.CreatePicture(FileSpec(), 0, Path("/doc/a.png"), 0x4, 1);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(service.CreatePicture(FileSpec(), 0, Path("/doc/a.png"), 0, 3), a);
    const std::uint32_t b = service.CreatePicture(Path("/tmp/t.emf"), 0x2, Path("/doc/a.png"), 0, 1);
    EXPECT_NE(b, a);
    EXPECT_EQ(service.ReferenceCount(a, 1), 1);
    EXPECT_EQ(service.ReferenceCount(a, 3), 1);

    std::uint32_t fileWord = 0, tempWord = 0;
    EXPECT_EQ(service.GetImageWords(b, &fileWord, &tempWord), 0x3);
    EXPECT_EQ(tempWord, 0x2u);
    EXPECT_EQ(service.GetImageWords(a, &fileWord, &tempWord), 0x1);
    EXPECT_EQ(fileWord, 0x4u);
    service.ChangeImageProperties(a, 0x10, 0x4, 0x3);
    EXPECT_EQ(service.GetImageWord(a, 1), 0x10u);
    EXPECT_TRUE(service.IsPictureChanged(a));   // linked

    service.ReleasePicture(a, 1);
    EXPECT_EQ(service.PictureCount(), 2u);
    service.ReleasePicture(a, 3);
    EXPECT_EQ(service.PictureCount(), 1u);
    EXPECT_FALSE(service.GetPictureFiles(a, nullptr, nullptr, nullptr, nullptr));
    // Special ids and unknown ids answer nothing.
    EXPECT_EQ(service.AddReference(0x8001, 1), 0u);
    EXPECT_EQ(service.AddReference(a, 1), 0u);
}

TEST_F(Pictures, DrawingReferencesCountOnlyUnderTheRedrawMark) {
    const std::uint32_t id = service.CreatePicture(FileSpec(), 0, Path("/doc/a.png"), 0, 1);
    EXPECT_EQ(service.AddReference(id, 4), id);
    EXPECT_EQ(service.ReferenceCount(id, 4), 0);
    service.SetRedrawMark();
    service.AddReference(id, 4);
    service.AddReference(id, 4);
    EXPECT_EQ(service.ReferenceCount(id, 4), 2);
    // Releasing the drawing pictures drops them all, the others stay.
    service.ReleaseAll();
    EXPECT_EQ(service.ReferenceCount(id, 4), 0);
    EXPECT_EQ(service.ReferenceCount(id, 1), 1);
    service.AddReference(id, 4);
    EXPECT_EQ(service.ReferenceCount(id, 4), 0);   // the mark was cleared
}

TEST_F(Pictures, AnImageIsUnsharedOnlyForItsOnlyContextAndPicture) {
    const std::uint32_t a = service.CreatePicture(Path("/tmp/t.emf"), 0, Path("/doc/a.png"), 0, 0);
    EXPECT_TRUE(service.IsImageUnshared(a, 1, 0));
    EXPECT_FALSE(service.IsImageUnshared(a, 1, 1));
    service.AddReference(a, 2);
    EXPECT_FALSE(service.IsImageUnshared(a, 1, 0));
    service.ReleasePicture(a, 2);
    // Another picture with the same temporary file shares that image only.
    service.CreatePicture(Path("/tmp/t.emf"), 0, FileSpec(), 0, 1);
    EXPECT_FALSE(service.IsImageUnshared(a, 0, 0));
    EXPECT_TRUE(service.IsImageUnshared(a, 1, 0));
}

}  // namespace
