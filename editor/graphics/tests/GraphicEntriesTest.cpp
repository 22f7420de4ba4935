// The service's graphic entries: use counting mirrored on the file
// records, clones, the file checks and export by handle.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "ConverterFixture.h"
#include "GraphicFiles.h"

namespace {

class GraphicEntries : public ConverterFixture {
protected:
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    static FileSpec Spec(const std::string& path) { return FileSpec(TextString(path.c_str())); }
    std::string Picture(const std::string& name, QRgb colour = qRgb(200, 40, 40)) {
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(colour);
        image.save(QString::fromStdString(Path(name)));
        return Path(name);
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
    GraphicFile* File(const std::string& path) { return service_->Files().FindFile(Spec(path)); }
};

TEST_F(GraphicEntries, UsesAreSharedCountedOnTheFilesAndTheLastReleaseRemovesTheEntry) {
    const std::string source = Picture("a.png"), target = Path("a.bmp");
    GraphicsService& s = *service_;
    EXPECT_EQ(s.AcquireGraphic(FileSpec(), 0, FileSpec(), 0, 0), 0);
    const std::int32_t h = s.AcquireGraphic(Spec(target), 0x2, Spec(source), 0x2, 1);
    ASSERT_NE(h, 0);
    // The same two files give the same entry once they are in use.
    EXPECT_EQ(s.AcquireGraphic(Spec(target), 0x2, Spec(source), 0x2, 1), h);
    EXPECT_EQ(s.AddUse(h, 1), h);
    EXPECT_EQ(s.Entry(h)->useCounts[1], 3);
    EXPECT_EQ(File(source)->useCounts[1], 3);
    EXPECT_EQ(File(target)->useCounts[1], 3);
    EXPECT_EQ(s.Entry(h)->fileName, TextString("a.bmp"));
    // Drawing uses count only while the clipboard takes them.
    EXPECT_EQ(s.AddUse(h, 4), h);
    EXPECT_EQ(s.Entry(h)->useCounts[4], 0);
    s.SetRedrawMark();
    s.AddUse(h, 4);
    EXPECT_EQ(s.Entry(h)->useCounts[4], 1);
    s.CommitClipboardUses();
    s.ReleaseAll();
    EXPECT_EQ(s.Entry(h)->useCounts[4], 0);
    EXPECT_EQ(File(source)->useCounts[4], 0);

    // Only-if-used on a kind not used, and a kind out of range, change nothing.
    EXPECT_FALSE(s.ReleaseGraphic(h, 2, true));
    EXPECT_FALSE(s.ReleaseGraphic(h, 7));
    EXPECT_FALSE(s.ReleaseGraphic(h + 1, 1));
    EXPECT_TRUE(s.ReleaseGraphic(h, 1, false, true));
    EXPECT_EQ(s.Entry(h), nullptr);
    EXPECT_EQ(s.EntryCount(), 0u);
    EXPECT_EQ(File(source)->TotalUse(), 0);
    // The handle is free again.
    EXPECT_EQ(s.AcquireGraphic(FileSpec(), 0, Spec(source), 0x2, 0), h);
}

TEST_F(GraphicEntries, CloneSharesFilesAndFormsButNotLibraryImages) {
    GraphicsService& s = *service_;
    const std::int32_t h = s.AcquireGraphic(FileSpec(), 0, Spec(Picture("c.png")), 0x2, 0);
    GraphicEntry& entry = *s.Entry(h);
    ASSERT_TRUE(Import(entry, entry.sourcePath));
    ASSERT_TRUE(entry.picture->HasBitmap());
    ASSERT_NE(entry.picture->importImage, nullptr);
    entry.SetFlags(0x300, 0);
    const std::int32_t c = s.CloneForUse(h, 3);
    ASSERT_NE(c, 0);
    ASSERT_NE(c, h);
    const GraphicEntry& clone = *s.Entry(c);
    EXPECT_EQ(clone.sourceFile, s.Entry(h)->sourceFile);
    EXPECT_EQ(clone.stateFlags, 0x300u);
    EXPECT_EQ(clone.picture->bitmap, s.Entry(h)->picture->bitmap);
    EXPECT_EQ(clone.picture->importBinding, s.Entry(h)->picture->importBinding);
    EXPECT_EQ(clone.picture->importImage, nullptr);
    EXPECT_EQ(clone.useCounts[3], 1);
    EXPECT_EQ(clone.useCounts[0], 0);
    EXPECT_EQ(clone.sourceFile->useCounts[0], 1);
    EXPECT_EQ(clone.sourceFile->useCounts[3], 1);
    // Each goes with its own last use; the file with the last of both.
    EXPECT_TRUE(s.ReleaseGraphic(h, 0));
    EXPECT_EQ(s.Entry(h), nullptr);
    ASSERT_NE(s.Entry(c), nullptr);
    EXPECT_EQ(s.Entry(c)->sourceFile->TotalUse(), 1);
}

TEST_F(GraphicEntries, SweepDeletesOnlyTheServicesOwnIdleFiles) {
    struct Case {
        std::uint32_t flags;
        bool deleted;
    };
    const Case cases[] = {{0x1, true}, {0x1 | 0x2, false}, {0x1 | 0x4, false}, {0x1 | 0x8, false}, {0x0, false}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = Picture("s" + std::to_string(n++) + ".png");
        const std::int32_t h = service_->AcquireGraphic(FileSpec(), 0, Spec(file), c.flags, 0);
        const std::int32_t other = service_->AcquireGraphic(FileSpec(), 0, Spec(file), c.flags, 2);
        ASSERT_EQ(other, h);
        service_->ReleaseGraphic(h, 0);
        service_->SweepFiles(true);
        EXPECT_TRUE(Exists(file)) << "still used, flags " << c.flags;
        service_->ReleaseGraphic(h, 2);
        service_->SweepFiles(true);
        EXPECT_EQ(!Exists(file), c.deleted) << "flags " << c.flags;
        EXPECT_EQ(File(file), nullptr);
    }
}

TEST_F(GraphicEntries, FileFlagsAndReplacementFollowTheUsesAndKeepBits) {
    GraphicsService& s = *service_;
    const std::string source = Picture("f.png");
    // Clearing 0x4 is refused while printing (2) or the clipboard (3) use
    // the file or a keep bit holds it; the other bits change.
    struct Case {
        int kind;
        std::uint32_t flags;
        std::uint32_t after;
    };
    const Case cases[] = {{0, 0x4 | 0x40, 0x20}, {2, 0x4 | 0x40, 0x24}, {3, 0x4 | 0x40, 0x24},
                          {0, 0x4 | 0x2 | 0x40, 0x26}, {0, 0x4 | 0x8 | 0x40, 0x2C}};
    for (const Case& c : cases) {
        const std::int32_t h = s.AcquireGraphic(FileSpec(), 0, Spec(source), 0, c.kind);
        s.Entry(h)->sourceFile->fileFlags = c.flags;
        EXPECT_EQ(s.SetFileFlags(h, 0x20, 0x4 | 0x40, 1), c.flags);
        EXPECT_EQ(s.Entry(h)->sourceFile->fileFlags, c.after) << "kind " << c.kind << " flags " << c.flags;
        EXPECT_EQ(s.SetFileFlags(h, 0x20, 0, 2), 0u);  // no target
        s.ReleaseGraphic(h, c.kind);
    }

    const std::int32_t h = s.AcquireGraphic(Spec(Path("f.bmp")), 0, Spec(source), 0, 1);
    s.Entry(h)->sourceFile->fileFlags = 0;
    EXPECT_TRUE(s.CanReplaceFile(h, false, 1));
    EXPECT_FALSE(s.CanReplaceFile(h, false, 2));
    s.Entry(h)->targetFile->fileFlags |= 0x10;
    EXPECT_FALSE(s.CanReplaceFile(h, false, 1));
    EXPECT_TRUE(s.CanReplaceFile(h, true, 1));
    s.AddUse(h, 1);
    EXPECT_FALSE(s.CanReplaceFile(h, true, 1));

    FileSpec path;
    std::uint32_t flags = 0;
    EXPECT_EQ(s.GetSourcePath(h, path, &flags), 1);
    EXPECT_EQ(path.Compare(Spec(source)), 0);
    EXPECT_EQ(s.GetTargetPath(h, path, &flags), 1);
    EXPECT_EQ(flags, 0x10u);
    EXPECT_TRUE(s.DropSourceFile(h, 1, true));
    EXPECT_EQ(s.GetSourcePath(h, path, &flags), 2);
    EXPECT_EQ(File(source)->TotalUse(), 0);
}

TEST_F(GraphicEntries, CheckGraphicFilesKeepsOneFileAsTheSource) {
    GraphicsService& s = *service_;
    struct Case {
        std::uint32_t sourceFlags;
        int status;       // 1: the target copied over the source; 2: the target kept
        bool keepsSource;
    };
    const Case cases[] = {{0x2, 1, true}, {0x0, 2, false}, {0x2 | 0x8, 2, false}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string source = Picture("k" + std::to_string(n) + ".png", qRgb(0, 0, 255));
        const std::string target = Picture("k" + std::to_string(n++) + "t.png", qRgb(0, 255, 0));
        std::int32_t h = s.AcquireGraphic(Spec(target), 0x2, Spec(source), c.sourceFlags, 0);
        int remote = -1, status = 0;
        const std::int32_t before = h;
        const int result = s.CheckGraphicFiles(h, 0, &remote, &status);
        EXPECT_EQ(h, before);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(remote, 0);
        const GraphicEntry& entry = *s.Entry(h);
        EXPECT_EQ(entry.targetFile, nullptr);
        ASSERT_NE(entry.sourceFile, nullptr);
        EXPECT_EQ(entry.sourcePath, c.keepsSource ? source : target);
        EXPECT_EQ(entry.stateFlags & 0xC00, 0x400u);
        // The file kept shows the target's picture.
        EXPECT_EQ(QImage(QString::fromStdString(entry.sourcePath)).pixel(1, 1), qRgb(0, 255, 0));
        // Kept files (0x2) are not free to replace.
        EXPECT_EQ(result, 0);
        s.ReleaseGraphic(h, 0);
    }

    // Used by two kinds: a clone takes the use and is checked instead.
    const std::string source = Picture("m.png"), target = Picture("mt.png");
    std::int32_t h = s.AcquireGraphic(Spec(target), 0x2, Spec(source), 0x2, 0);
    s.AddUse(h, 2);
    const std::int32_t shared = h;
    int status = 0;
    s.CheckGraphicFiles(h, 0, nullptr, &status);
    EXPECT_NE(h, shared);
    EXPECT_EQ(s.Entry(shared)->useCounts[0], 0);
    EXPECT_EQ(s.Entry(shared)->targetFile, File(target));
    EXPECT_EQ(s.Entry(h)->targetFile, nullptr);
    EXPECT_EQ(s.Entry(h)->useCounts[0], 1);

    // A target that is not there yet leaves the source to show.
    std::int32_t fresh = s.AcquireGraphic(Spec(Path("none.png")), 0, Spec(source), 0x2, 1);
    EXPECT_EQ(s.CheckGraphicFiles(fresh, 1, nullptr, &status), 0);  // kept source, no target yet
    EXPECT_EQ(status, 1);
    EXPECT_EQ(s.Entry(fresh)->stateFlags & 0xC00, 0x400u);
}

TEST_F(GraphicEntries, RefreshFileStateReportsWhichFileToShow) {
    GraphicsService& s = *service_;
    const std::string source = Picture("r.png");
    const std::int32_t both = s.AcquireGraphic(Spec(Picture("rt.png")), 0x2, Spec(source), 0x2, 0);
    const std::int32_t sourceOnly = s.AcquireGraphic(FileSpec(), 0, Spec(source), 0x2, 0);
    const std::int32_t missingTarget = s.AcquireGraphic(Spec(Path("gone.png")), 0x2, Spec(source), 0x2, 0);
    struct Case {
        std::int32_t handle;
        std::uint16_t importMessage;
        std::uint32_t state;
    };
    // The stored times are 0, so an existing file counts as grown.
    const Case cases[] = {{both, 0, 0x800},        {sourceOnly, 0, 0x400},     {missingTarget, 0, 0x400},
                          {both, 5051, 0xA00},     {sourceOnly, 5051, 0x600},  {both, 5401, 0xA00},
                          {sourceOnly, 5401, 0x600}, {missingTarget, 5401, 0x800}};
    for (const Case& c : cases) {
        s.Entry(c.handle)->Picture().importMessage = c.importMessage;
        EXPECT_EQ(s.RefreshFileState(c.handle), c.state) << c.handle << " " << c.importMessage;
    }
    // Once the time is read, an unchanged file has not grown.
    s.Files().UpdateModTime(*s.Entry(both)->targetFile);
    s.Entry(both)->Picture().importMessage = 5401;
    EXPECT_EQ(s.RefreshFileState(both), 0x800u);
}

TEST_F(GraphicEntries, ExportByHandleWritesTheTargetAndClonesWhenOthersUseIt) {
    GraphicsService& s = *service_;
    std::vector<std::uint16_t> status;
    s.SetStatusHook([&](std::uint16_t message) { status.push_back(message); });
    const std::string source = Picture("e.png", qRgb(10, 200, 30));
    std::int32_t h = s.AcquireGraphic(FileSpec(), 0, Spec(source), 0x2, 1);
    const std::int32_t first = h;
    ASSERT_TRUE(s.ExportGraphicWithDC(h, dc_.get(), 1, Path("e.bmp"), nullptr));
    EXPECT_EQ(h, first);
    EXPECT_EQ((std::vector<std::uint16_t>{4098, 0}), status);
    EXPECT_EQ(QImage(QString::fromStdString(Path("e.bmp"))).pixel(2, 2), qRgb(10, 200, 30));
    const GraphicEntry& entry = *s.Entry(h);
    EXPECT_EQ(entry.targetPath, Path("e.bmp"));
    EXPECT_TRUE(entry.targetFile->fileFlags & kFileExists);
    EXPECT_EQ(entry.stateFlags & 0xC00, 0x800u);
    EXPECT_EQ(entry.targetFile->useCounts[1], 1);

    // Used by printing too: the export takes a clone, the other use keeps
    // the entry.
    s.AddUse(h, 2);
    ASSERT_TRUE(s.ExportGraphicWithDC(h, dc_.get(), 1, Path("e2.png"), nullptr));
    EXPECT_NE(h, first);
    EXPECT_EQ(s.Entry(first)->useCounts[1], 0);
    EXPECT_EQ(s.Entry(first)->useCounts[2], 1);
    EXPECT_EQ(s.Entry(first)->targetPath, Path("e.bmp"));
    EXPECT_EQ(s.Entry(h)->targetPath, Path("e2.png"));
    EXPECT_TRUE(Exists(Path("e2.png")));

    // An EPS goes through an intermediate metafile beside it, which becomes
    // the graphic's source and is the service's to delete.
    std::int32_t eps = s.AcquireGraphic(FileSpec(), 0, Spec(source), 0x2, 0);
    ASSERT_TRUE(s.ExportGraphicWithDC(eps, dc_.get(), 0, Path("e.eps"), nullptr));
    EXPECT_TRUE(Exists(Path("e.eps")));
    const std::string intermediate = s.Entry(eps)->sourcePath;
    EXPECT_NE(intermediate, source);
    EXPECT_EQ(s.Entry(eps)->sourceFile, File(intermediate));
    EXPECT_EQ(File(intermediate)->useCounts[0], 1);
    EXPECT_EQ(File(source)->useCounts[0], 0);
    s.ReleaseGraphic(eps, 0);
    s.SweepFiles(true);
    EXPECT_FALSE(Exists(intermediate));
    EXPECT_TRUE(Exists(source));

    // A target that cannot be made: message 5421, nothing written.
    reported_.clear();
    std::int32_t bad = s.AcquireGraphic(FileSpec(), 0, Spec(source), 0x2, 0);
    EXPECT_FALSE(s.ExportGraphicWithDC(bad, dc_.get(), 0, Path("no/such/folder/x.png"), nullptr));
    EXPECT_EQ(reported_, std::vector<std::uint16_t>{5421});
}

}  // namespace
