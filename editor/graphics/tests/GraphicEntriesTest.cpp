// The service's graphic entries: use counting mirrored on the file
// records, clones, the file checks and export by handle.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>

#include "AlertRecorder.h"
#include "ConverterFixture.h"
#include "DrawnColour.h"
#include "GraphicFileRecords.h"
#include "PicturePlacement.h"

namespace {

// Adds path, picture and record helpers to the converter fixture. The inherited members used below
// are the service, the scratch folder, a device context and the list of reported messages.
class GraphicEntries : public ConverterFixture {
protected:
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    static FileSpec Spec(const std::string& path) { return FileSpec(TextString(path.c_str())); }
    // Writes a 24 x 16 picture in one colour, so a test may sample any pixel of it, and returns
    // its path. The extension picks the file format, and using a name again overwrites the file.
    std::string Picture(const std::string& name, QRgb colour = qRgb(200, 40, 40))
    {
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(colour);
        image.save(QString::fromStdString(Path(name)));
        return Path(name);
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
    // Looks the record up without adding a use, so checking the counts does not change them. The
    // result is null once the record has been swept.
    GraphicFile* File(const std::string& path) { return service_->Files().FindFile(Spec(path)); }
};

TEST_F(GraphicEntries, UsesAreSharedCountedOnTheFilesAndTheLastReleaseRemovesTheEntry)
{
    const std::string source = Picture("a.png"), target = Path("a.bmp");
    GraphicsService& s = *service_;
    // With neither a target nor a source there is nothing to make an entry of, and the answer is
    // handle 0.
    EXPECT_EQ(s.AcquireGraphic(FileSpec(), 0, FileSpec(), 0, 0), 0);
    // Each file comes with its own flags, and the last argument is the kind of use to count, here
    // 1.
    const std::int32_t h = s.AcquireGraphic(Spec(target), 0x2, Spec(source), 0x2, 1);
    ASSERT_NE(h, 0);
    // The same two files give the same entry once they are in use.
    EXPECT_EQ(s.AcquireGraphic(Spec(target), 0x2, Spec(source), 0x2, 1), h);
    EXPECT_EQ(s.AddUse(h, 1), h);
    // Two acquisitions and one AddUse make three uses of kind 1. Both file records must show the
    // same number, because they decide from their own counts whether a file is still in use.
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
    // The drawing use has to be committed before ReleaseAll takes it back. The entry outlives this
    // because its three uses of kind 1 are not touched.
    s.CommitClipboardUses();
    s.ReleaseAll();
    EXPECT_EQ(s.Entry(h)->useCounts[4], 0);
    EXPECT_EQ(File(source)->useCounts[4], 0);

    // Only-if-used on a kind not used, and a kind out of range, change nothing.
    EXPECT_FALSE(s.ReleaseGraphic(h, 2, true));
    EXPECT_FALSE(s.ReleaseGraphic(h, 7));
    EXPECT_FALSE(s.ReleaseGraphic(h + 1, 1));
    // The last argument drops every use of the kind at once: the count is 3, yet this single call
    // removes the entry. The third argument, when true, makes the release depend on the kind being
    // in use.
    EXPECT_TRUE(s.ReleaseGraphic(h, 1, false, true));
    EXPECT_EQ(s.Entry(h), nullptr);
    EXPECT_EQ(s.EntryCount(), 0u);
    EXPECT_EQ(File(source)->TotalUse(), 0);
    // The handle is free again.
    EXPECT_EQ(s.AcquireGraphic(FileSpec(), 0, Spec(source), 0x2, 0), h);
}

// A clone splits one kind of use off an entry. The test checks what both then have in common and
// what each counts for itself.
TEST_F(GraphicEntries, CloneSharesFilesAndFormsButNotLibraryImages)
{
    GraphicsService& s = *service_;
    const std::int32_t h = s.AcquireGraphic(FileSpec(), 0, Spec(Picture("c.png")), 0x2, 0);
    GraphicEntry& entry = *s.Entry(h);
    // The picture has to be read before cloning, otherwise there would be no bitmap, binding or
    // library image to compare.
    ASSERT_TRUE(Import(entry, entry.sourcePath));
    ASSERT_TRUE(entry.picture->HasBitmap());
    ASSERT_NE(entry.picture->importImage, nullptr);
    // Sets 0x300 and clears nothing, which gives the clone a state that can be recognised below.
    entry.SetFlags(0x300, 0);
    const std::int32_t c = s.CloneForUse(h, 3);
    ASSERT_NE(c, 0);
    ASSERT_NE(c, h);
    const GraphicEntry& clone = *s.Entry(c);
    EXPECT_EQ(clone.sourceFile, s.Entry(h)->sourceFile);
    EXPECT_EQ(clone.stateFlags, 0x300u);
    // QImage compares by content, so this shows that the clone has the same picture, not that the
    // pixels are stored once.
    EXPECT_EQ(clone.picture->bitmap, s.Entry(h)->picture->bitmap);
    EXPECT_EQ(clone.picture->importBinding, s.Entry(h)->picture->importBinding);
    // The library image stays with the first entry alone, while the binding that made it is common
    // to both.
    EXPECT_EQ(clone.picture->importImage, nullptr);
    EXPECT_EQ(clone.useCounts[3], 1);
    // The clone does not inherit the uses of the entry it came from; it starts with the one use it
    // was made for. The shared file record carries both, one of kind 0 and one of kind 3.
    EXPECT_EQ(clone.useCounts[0], 0);
    EXPECT_EQ(clone.sourceFile->useCounts[0], 1);
    EXPECT_EQ(clone.sourceFile->useCounts[3], 1);
    // Each goes with its own last use; the file with the last of both.
    EXPECT_TRUE(s.ReleaseGraphic(h, 0));
    EXPECT_EQ(s.Entry(h), nullptr);
    ASSERT_NE(s.Entry(c), nullptr);
    // After the first entry has gone, the total on the file falls from 2 to 1, and that one
    // belongs to the clone.
    EXPECT_EQ(s.Entry(c)->sourceFile->TotalUse(), 1);
}

TEST_F(GraphicEntries, SweepDeletesOnlyTheServicesOwnIdleFiles)
{
    struct Case {
        std::uint32_t flags;
        bool deleted;
    };
    // Only 0x1 by itself lets the sweep delete the file. Each of 0x2, 0x4 and 0x8 keeps it, and
    // without 0x1 the file is left alone even though no keep bit is set.
    const Case cases[] = {{0x1, true}, {0x1 | 0x2, false}, {0x1 | 0x4, false}, {0x1 | 0x8, false}, {0x0, false}};
    int n = 0;
    for (const Case& c : cases) {
        // A new name for each case, so that neither a file nor a record of the case before can
        // affect the result.
        const std::string file = Picture("s" + std::to_string(n++) + ".png");
        const std::int32_t h = service_->AcquireGraphic(FileSpec(), 0, Spec(file), c.flags, 0);
        // The same file under another kind of use gives the same entry, now with two uses.
        // Releasing kind 0 leaves kind 2, and that must protect the file from the first sweep.
        const std::int32_t other = service_->AcquireGraphic(FileSpec(), 0, Spec(file), c.flags, 2);
        ASSERT_EQ(other, h);
        service_->ReleaseGraphic(h, 0);
        service_->SweepFiles(true);
        EXPECT_TRUE(Exists(file)) << "still used, flags " << c.flags;
        service_->ReleaseGraphic(h, 2);
        service_->SweepFiles(true);
        EXPECT_EQ(!Exists(file), c.deleted) << "flags " << c.flags;
        // The record goes in every case, also where the file stays on disk: keep bits protect the
        // file, not its record.
        EXPECT_EQ(File(file), nullptr);
    }
}

TEST_F(GraphicEntries, FileFlagsAndReplacementFollowTheUsesAndKeepBits)
{
    GraphicsService& s = *service_;
    const std::string source = Picture("f.png");
    // Clearing 0x4 is refused while printing (2) or the clipboard (3) use
    // the file or a keep bit holds it; the other bits change.
    struct Case {
        int kind;
        std::uint32_t flags;
        std::uint32_t after;
    };
    // Each case sets 0x20 and clears 0x4 and 0x40. For kind 0, 0x44 becomes 0x20. For kind 2 the
    // 0x4 stays, which gives 0x24. With keep bit 0x2, 0x46 becomes 0x26, and with 0x8, 0x4C
    // becomes 0x2C.
    const Case cases[] = {
        {0, 0x4 | 0x40, 0x20}, {2, 0x4 | 0x40, 0x24}, {3, 0x4 | 0x40, 0x24}, {0, 0x4 | 0x2 | 0x40, 0x26}, {0, 0x4 | 0x8 | 0x40, 0x2C}};
    for (const Case& c : cases) {
        const std::int32_t h = s.AcquireGraphic(FileSpec(), 0, Spec(source), 0, c.kind);
        // Written straight to the record, so each case starts from exactly these flags.
        s.Entry(h)->sourceFile->fileFlags = c.flags;
        // The arguments after the handle are the bits to set, the bits to clear and the file, 1
        // for the source and 2 for the target. The answer is the flags as they were before the
        // change.
        EXPECT_EQ(s.SetFileFlags(h, 0x20, 0x4 | 0x40, 1), c.flags);
        EXPECT_EQ(s.Entry(h)->sourceFile->fileFlags, c.after) << "kind " << c.kind << " flags " << c.flags;
        EXPECT_EQ(s.SetFileFlags(h, 0x20, 0, 2), 0u);  // no target
        // All cases share one file record. A printing use left over from one case would still hold
        // 0x4 in the next.
        s.ReleaseGraphic(h, c.kind);
    }

    const std::int32_t h = s.AcquireGraphic(Spec(Path("f.bmp")), 0, Spec(source), 0, 1);
    s.Entry(h)->sourceFile->fileFlags = 0;
    // The one use there is belongs to the kind that asks, so the file may be replaced. Asked for
    // kind 2, the same use is somebody else's and the answer is no.
    EXPECT_TRUE(s.CanReplaceFile(h, false, 1));
    EXPECT_FALSE(s.CanReplaceFile(h, false, 2));
    // Bit 0x10 on the target blocks replacing unless the second argument overrides it.
    s.Entry(h)->targetFile->fileFlags |= 0x10;
    EXPECT_FALSE(s.CanReplaceFile(h, false, 1));
    EXPECT_TRUE(s.CanReplaceFile(h, true, 1));
    // A second use of the same kind blocks replacing too, and this the override does not lift.
    s.AddUse(h, 1);
    EXPECT_FALSE(s.CanReplaceFile(h, true, 1));

    FileSpec path;
    std::uint32_t flags = 0;
    // The path queries answer 1 when the entry has the file. The source query answers 2 after the
    // source has been dropped.
    EXPECT_EQ(s.GetSourcePath(h, path, &flags), 1);
    EXPECT_EQ(path.Compare(Spec(source)), 0);
    EXPECT_EQ(s.GetTargetPath(h, path, &flags), 1);
    EXPECT_EQ(flags, 0x10u);
    // Dropping the source takes both uses of the entry off its record, so the total there falls
    // from 2 to 0 although the entry itself is still in use.
    EXPECT_TRUE(s.DropSourceFile(h, 1, true));
    EXPECT_EQ(s.GetSourcePath(h, path, &flags), 2);
    EXPECT_EQ(File(source)->TotalUse(), 0);
}

TEST_F(GraphicEntries, FileQueriesAnswerForTheEntrysFiles)
{
    GraphicsService& s = *service_;
    const std::string source = Picture("q.png");
    const std::int32_t both = s.AcquireGraphic(Spec(Path("q.bmp")), 0x2, Spec(source), 0x8, 0);
    // Names under .invalid are reserved and never resolve, so the remote source cannot be found by
    // accident.
    const std::int32_t remote = s.AcquireGraphic(FileSpec(), 0, Spec("http://example.invalid/r.png"), 0, 0);
    std::uint32_t sourceFlags = 0, targetFlags = 0;
    // The answer adds 1 for a source and 2 for a target: 3 for both files, 1 for the entry with a
    // source only. Null may be passed for flags that are not wanted.
    EXPECT_EQ(s.GetFileFlagsPair(both, &sourceFlags, &targetFlags), 3);
    EXPECT_EQ(sourceFlags, 0x8u);
    EXPECT_EQ(targetFlags, 0x2u);
    EXPECT_EQ(s.GetFileFlagsPair(remote, nullptr, nullptr), 1);
    EXPECT_TRUE(s.HasTargetFile(both));
    EXPECT_FALSE(s.HasTargetFile(remote));
    EXPECT_TRUE(s.IsLocalCopyOrRemote(remote));
    EXPECT_FALSE(s.IsLocalCopyOrRemote(both));
    TextString extension;
    ASSERT_TRUE(s.GetPictureExtension(both, extension));
    // The target's extension wins over that of the source, which is .png.
    EXPECT_EQ(extension, TextString(".bmp"));
    // The target is not written yet: refreshing finds it missing, the
    // source there.
    EXPECT_EQ(s.RefreshFileFlags(both, false) & kFileExists, 0u);
    // The second argument chooses the file, true for the source and false for the target.
    EXPECT_EQ(s.RefreshFileFlags(both, true) & kFileExists, kFileExists);
    s.SetTargetFileFlags(both, 0x40);
    s.SetSourceFileFlags(both, 0x4);
    EXPECT_EQ(s.GetFileFlagsPair(both, &sourceFlags, &targetFlags), 3);
    // The setters add bits to those already there: 0x8 gains 0x4 and the existence bit found by
    // the refresh, while the target goes from 0x2 to 0x42.
    EXPECT_EQ(sourceFlags, 0x8u | 0x4u | kFileExists);
    EXPECT_EQ(targetFlags, 0x2u | 0x40u);
    // Starting from -1 shows that the call itself writes the 0.
    std::int32_t time = -1;
    EXPECT_TRUE(s.GetModTime(both, time));
    EXPECT_EQ(time, 0);  // the target's, which is not there
    FileSpec read;
    EXPECT_EQ(s.GetSourceReadPath(both, read, nullptr), 1);
    EXPECT_EQ(read.Compare(Spec(source)), 0);
    FileSpec a, b;
    bool local = false;
    ASSERT_TRUE(s.GetFilePaths(remote, a, sourceFlags, b, targetFlags, local));
    // The variable still held 0x42 from the query above, so a 0 here proves that a missing target
    // clears it.
    EXPECT_EQ(targetFlags, 0u);
    EXPECT_FALSE(local);
    // Without files the picture's form names the extension.
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    // For a QImage the data is the image itself and the size is 0. The entry made from it has no
    // files at all.
    const std::int32_t memory = s.ImportFromMemory(dc_.get(), &image, 0, 3, 0, false);
    ASSERT_TRUE(s.GetPictureExtension(memory, extension));
    EXPECT_EQ(extension, TextString(".bmp"));
    // With neither file on the entry there is no time to report, so the call fails instead of
    // answering 0.
    EXPECT_FALSE(s.GetModTime(memory, time));
}

TEST_F(GraphicEntries, CheckGraphicFilesKeepsOneFileAsTheSource)
{
    GraphicsService& s = *service_;
    struct Case {
        std::uint32_t sourceFlags;
        int status;  // 1: the target copied over the source; 2: the target kept
        bool keepsSource;
    };
    // A source with 0x2 alone stays and takes over the target's content. With no flags, or with
    // 0x8 added, the source is not written; the entry drops it and the target moves into its
    // place.
    const Case cases[] = {{0x2, 1, true}, {0x0, 2, false}, {0x2 | 0x8, 2, false}};
    int n = 0;
    for (const Case& c : cases) {
        // Blue for the source and green for the target, so one pixel tells whose picture ended up
        // in the file that was kept.
        const std::string source = Picture("k" + std::to_string(n) + ".png", qRgb(0, 0, 255));
        const std::string target = Picture("k" + std::to_string(n++) + "t.png", qRgb(0, 255, 0));
        std::int32_t h = s.AcquireGraphic(Spec(target), 0x2, Spec(source), c.sourceFlags, 0);
        int remote = -1, status = 0;
        const std::int32_t before = h;
        const int result = s.CheckGraphicFiles(h, 0, &remote, &status);
        // The handle is passed by reference because the check may swap it for a clone. With one
        // kind of use there is no need to, and it must come back unchanged.
        EXPECT_EQ(h, before);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(remote, 0);
        const GraphicEntry& entry = *s.Entry(h);
        EXPECT_EQ(entry.targetFile, nullptr);
        ASSERT_NE(entry.sourceFile, nullptr);
        EXPECT_EQ(entry.sourcePath, c.keepsSource ? source : target);
        // Within 0xC00, the bit 0x400 stands for showing the source and 0x800 for showing the
        // target.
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
    // The second kind of use is what makes the check work on a clone, so that the other user does
    // not see its files change.
    s.AddUse(h, 2);
    const std::int32_t shared = h;
    int status = 0;
    s.CheckGraphicFiles(h, 0, nullptr, &status);
    EXPECT_NE(h, shared);
    // The use of kind 0 moves and is not doubled: the shared entry drops to 0 and the clone has 1.
    // The shared entry also keeps its target, while the clone has lost it.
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

TEST_F(GraphicEntries, RefreshFileStateReportsWhichFileToShow)
{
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
    const Case cases[] = {{both, 0, 0x800},          {sourceOnly, 0, 0x400}, {missingTarget, 0, 0x400}, {both, 5051, 0xA00},
                          {sourceOnly, 5051, 0x600}, {both, 5401, 0xA00},    {sourceOnly, 5401, 0x600}, {missingTarget, 5401, 0x800}};
    for (const Case& c : cases) {
        // The cases come back to the same three entries, so each must set its message anew, 0
        // included.
        s.Entry(c.handle)->Picture().importMessage = c.importMessage;
        EXPECT_EQ(s.RefreshFileState(c.handle), c.state) << c.handle << " " << c.importMessage;
    }
    // Once the time is read, an unchanged file has not grown.
    s.Files().UpdateModTime(*s.Entry(both)->targetFile);
    s.Entry(both)->Picture().importMessage = 5401;
    EXPECT_EQ(s.RefreshFileState(both), 0x800u);
}

TEST_F(GraphicEntries, ExportByHandleWritesTheTargetAndClonesWhenOthersUseIt)
{
    GraphicsService& s = *service_;
    std::vector<std::uint16_t> status;
    // Collects the status messages in order. The hook refers to a local vector, so it must not be
    // called once this test has ended.
    s.SetStatusHook([&](std::uint16_t message) { status.push_back(message); });
    const std::string source = Picture("e.png", qRgb(10, 200, 30));
    // Not const, because the export takes the handle by reference and may put that of a clone in
    // it.
    std::int32_t h = s.AcquireGraphic(FileSpec(), 0, Spec(source), 0x2, 1);
    const std::int32_t first = h;
    ASSERT_TRUE(s.ExportGraphicWithDC(h, dc_.get(), 1, Path("e.bmp"), nullptr));
    EXPECT_EQ(h, first);
    // One message at the start and 0 at the end. Reading the source on the way adds none of its
    // own.
    EXPECT_EQ((std::vector<std::uint16_t>{4098, 0}), status);
    EXPECT_EQ(QImage(QString::fromStdString(Path("e.bmp"))).pixel(2, 2), qRgb(10, 200, 30));
    const GraphicEntry& entry = *s.Entry(h);
    EXPECT_EQ(entry.targetPath, Path("e.bmp"));
    EXPECT_TRUE(entry.targetFile->fileFlags & kFileExists);
    // After an export the entry shows what was written, the target, and the new target record
    // takes over the entry's use of kind 1.
    EXPECT_EQ(entry.stateFlags & 0xC00, 0x800u);
    EXPECT_EQ(entry.targetFile->useCounts[1], 1);

    // Used by printing too: the export takes a clone, the other use keeps
    // the entry.
    s.AddUse(h, 2);
    ASSERT_TRUE(s.ExportGraphicWithDC(h, dc_.get(), 1, Path("e2.png"), nullptr));
    EXPECT_NE(h, first);
    // The use of kind 1 went to the clone, so the first entry is left with printing only and still
    // points to e.bmp.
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
    // A copy of the path, since the release below removes the entry while the path is still needed
    // to look at the disk.
    const std::string intermediate = s.Entry(eps)->sourcePath;
    EXPECT_NE(intermediate, source);
    EXPECT_EQ(s.Entry(eps)->sourceFile, File(intermediate));
    EXPECT_EQ(File(intermediate)->useCounts[0], 1);
    // The use of kind 0 has moved from the original source to the intermediate file. The other
    // entries hold the source under kinds 1 and 2 only.
    EXPECT_EQ(File(source)->useCounts[0], 0);
    s.ReleaseGraphic(eps, 0);
    // The release alone deletes nothing; the file goes with the sweep, once its record is idle.
    s.SweepFiles(true);
    EXPECT_FALSE(Exists(intermediate));
    EXPECT_TRUE(Exists(source));

    // A target that cannot be made: message 5421, nothing written.
    reported_.clear();
    std::int32_t bad = s.AcquireGraphic(FileSpec(), 0, Spec(source), 0x2, 0);
    EXPECT_FALSE(s.ExportGraphicWithDC(bad, dc_.get(), 0, Path("no/such/folder/x.png"), nullptr));
    EXPECT_EQ(reported_, std::vector<std::uint16_t>{5421});
}

// With a window the export writes the target through the export type of
// its extension; without one it sets the files and writes nothing.
TEST_F(GraphicEntries, ExportWithAWindowWritesAndWithoutOneOnlySetsTheTarget)
{
    GraphicsService& s = *service_;
    const std::string source = Picture("w.png", qRgb(200, 30, 60));
    // Only its being a paint device matters. The pixels are never set and nothing below reads
    // them.
    const QImage window(120, 80, QImage::Format_RGB32);
    const struct {
        const char* target;
        const QPaintDevice* window;
        bool written;
    } cases[] = {{"w.bmp", &window, true}, {"w.wmf", &window, true}, {"w2.bmp", nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        std::int32_t h = s.AcquireGraphic(FileSpec(), 0, Spec(source), 0x2, 1);
        // Success without a window means only that the target was set, so a caller cannot take it
        // as a sign that the file exists.
        ASSERT_TRUE(s.ExportGraphic(h, c.window, 1, Path(c.target), nullptr));
        EXPECT_EQ(s.Entry(h)->targetPath, Path(c.target));
        ASSERT_EQ(Exists(Path(c.target)), c.written);
        if (c.written) {
            // The picture read back through the converters.
            lwp::Colour colour = 0;
            // Reading the file through the service covers both formats alike, including the
            // metafile, and shows that what was written can be imported again.
            ASSERT_TRUE(DrawnColour(s, Path(c.target), colour));
            EXPECT_EQ(colour, lwp::Rgb(200, 30, 60));
        }
        s.ReleaseGraphic(h, 1);
    }
}

TEST_F(GraphicEntries, DisplayAndNaturalSizesFollowTheMappingAndTheView)
{
    GraphicsService& s = *service_;
    // A view of 400 x 300 logical units, 40 of them to the centimetre.
    const GraphicsService::DisplayArea area{400, 300, 40, 40};
    struct Case {
        std::uint32_t mapMode;
        std::int32_t extentX, extentY, units;
        bool fit;
        std::int32_t width, height;
    };
    // Inches become units by 2.54 x 40 = 101.6, so one inch gives 102 and half an inch 51. 254
    // pixels at 96 per inch are 268.8, hence 269. An extent of -200 by -100 gives the ratio 2 to
    // 1: 75 wide, and 37.5 cut to 37.
    const Case cases[] = {
        {8, 0, 0, 0, false, 75, 75},  // no size: a quarter of the smaller side
        {8, 2540, 1270, 2540, false, 102, 51},  // one inch by half an inch
        {7, 254, 127, 96, false, 269, 134},  // 254 x 127 pixels at 96 per inch
        {7, 254, 127, 96, true, 269, 134},  // fits as it is
        {7, 960, 480, 96, false, 1016, 508},  // ten inches: larger than the view
        {7, 960, 480, 96, true, 320, 160},  // fitted: 80 percent of the width
        {8, -200, -100, 0, false, 75, 37},  // only the aspect ratio
        {1, 120, 80, 0, false, 120, 80},  // other mappings: the extent itself
    };
    for (const Case& c : cases) {
        const std::int32_t h = s.AcquireGraphic(FileSpec(), 0, Spec(Picture("d.png")), 0x2, 0);
        PictureRecord& picture = s.Entry(h)->Picture();
        // A bitmap and extents filled in by hand take the place of an import, so the sizes come
        // from the case and not from the 24 x 16 file.
        picture.bitmap = QImage(4, 4, QImage::Format_RGB32);
        picture.mapMode = c.mapMode;
        picture.extentX = c.extentX;
        picture.extentY = c.extentY;
        picture.unitsX = picture.unitsY = c.units;
        std::uint32_t flags = 0;
        std::int32_t w = -1, ht = -1;
        EXPECT_TRUE(s.GetDisplaySize(h, dc_.get(), area, &flags, c.fit, w, ht));
        EXPECT_EQ(w, c.width) << c.mapMode << " " << c.extentX;
        EXPECT_EQ(ht, c.height) << c.mapMode << " " << c.extentX;
        EXPECT_EQ(flags, 0x300u);
        // The mask covers both outcomes: 0x300 after a size was found and 0x10000 after a failed
        // read, as with the lying file below.
        EXPECT_EQ(s.Entry(h)->stateFlags & 0x10300, 0x300u);
        s.ReleaseGraphic(h, 0);
    }
    // A sizeless picture takes the square as its size, in hundredths of a
    // millimetre; its natural size is then in 1152ths of an inch.
    const std::int32_t h = s.AcquireGraphic(FileSpec(), 0, Spec(Picture("n.png")), 0x2, 0);
    PictureRecord& picture = s.Entry(h)->Picture();
    picture.bitmap = QImage(4, 4, QImage::Format_RGB32);
    picture.mapMode = 8;
    std::int32_t w = 0, ht = 0;
    // The order matters here. There is no natural size until GetDisplaySize has stored an extent
    // in the picture, and after that the same call succeeds.
    EXPECT_FALSE(s.GetNaturalSize(h, dc_.get(), area, w, ht));
    ASSERT_TRUE(s.GetDisplaySize(h, dc_.get(), area, nullptr, false, w, ht));
    ASSERT_TRUE(s.GetNaturalSize(h, dc_.get(), area, w, ht));
    EXPECT_EQ(picture.extentX, 1875);  // 75 units at 40 to the centimetre
    EXPECT_EQ(picture.unitsX, 2540);
    EXPECT_EQ(w, 850);  // 1875 x 1152 / 2540
    EXPECT_EQ(ht, 850);

    // Read through the import binding when there is no picture yet.
    std::vector<std::uint16_t> status;
    s.SetStatusHook([&](std::uint16_t message) { status.push_back(message); });
    const std::int32_t read = s.AcquireGraphic(FileSpec(), 0, Spec(Picture("i.png")), 0x2, 0);
    // Asked with 0x4, which ends up in the flags of the source file. The read also stores the
    // file's time, so that later changes can be noticed.
    EXPECT_EQ(s.ImportPicture(read, 0x4, dc_.get(), true), read);
    EXPECT_EQ((std::vector<std::uint16_t>{4096, 0}), status);
    EXPECT_TRUE(s.Entry(read)->picture->HasBitmap());
    EXPECT_NE(s.Entry(read)->sourceFile->modTime, 0);
    EXPECT_TRUE(s.Entry(read)->sourceFile->fileFlags & 0x4);
    ASSERT_TRUE(s.GetDisplaySize(read, dc_.get(), area, nullptr, false, w, ht));
    // 24 pixels are a quarter of an inch or 0.635 cm, 25.4 units, hence 25. 16 pixels come to 16.9
    // units, hence 17.
    EXPECT_EQ(w, 25);  // 24 x 16 pixels at 96 per inch, 40 units to the centimetre
    EXPECT_EQ(ht, 17);
    // With 0x8000 added to the handle the import answers 0, not the handle it was given.
    EXPECT_EQ(s.ImportPictureFor(read | 0x8000, 0, dc_.get(), false), 0);

    // A file that lies about its type: refused and reported once.
    const std::string lying = Path("lying.jpg");
    // The content is a proper PNG under a .jpg name, so the refusal is due to the mismatch and not
    // to damaged data.
    std::filesystem::copy_file(Picture("l.png"), lying);
    const std::int32_t bad = s.AcquireGraphic(FileSpec(), 0, Spec(lying), 0x2, 0);
    reported_.clear();
    EXPECT_FALSE(s.GetDisplaySize(bad, dc_.get(), area, nullptr, false, w, ht));
    // The size held 25 from the graphic before, so the 0 was written by the failed call.
    EXPECT_EQ(w, 0);
    EXPECT_EQ(s.Entry(bad)->stateFlags & 0x10300, 0x10000u);
    // The failure is remembered on the entry. Trying again must not report the same file to the
    // user a second time.
    s.ImportPicture(bad, 0, dc_.get(), false);
    EXPECT_EQ(reported_.size(), 1u);
    EXPECT_FALSE(s.GetNaturalSize(bad, dc_.get(), area, w, ht));
}

TEST_F(GraphicEntries, PicturesFromMemoryBecomeGraphicsOfTheirOwn)
{
    GraphicsService& s = *service_;
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    const std::int32_t h = s.ImportFromMemory(dc_.get(), &image, 0, 3, 0, false);
    ASSERT_NE(h, 0);
    const GraphicEntry& entry = *s.Entry(h);
    EXPECT_EQ(entry.useCounts[0], 1);
    EXPECT_EQ(entry.picture->bitmap.size(), QSize(30, 20));
    // The picture was handed over ready made, so no converter is bound to it and no library image
    // is kept beside the bitmap.
    EXPECT_EQ(entry.picture->importBinding, nullptr);
    EXPECT_EQ(entry.picture->importImage, nullptr);
    const std::vector<std::uint8_t> garbage(64, 0x5A);
    reported_.clear();
    const std::size_t before = s.EntryCount();
    // Type 4 takes raw bytes with their length. Data that cannot be read gives handle 0 and one
    // report, and must leave no half-made entry behind.
    EXPECT_EQ(s.ImportFromMemory(dc_.get(), garbage.data(), garbage.size(), 4, 0, false), 0);
    EXPECT_EQ(s.EntryCount(), before);
    EXPECT_EQ(reported_.size(), 1u);
    EXPECT_TRUE(s.ReleaseGraphic(h, 0));
    // The count taken before included this graphic, so releasing its only use leaves one entry
    // fewer.
    EXPECT_EQ(s.EntryCount(), before - 1);
}

TEST_F(GraphicEntries, ClipboardCopyCropsAsTheSettingAsks)
{
    GraphicsService& s = *service_;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 255));
    // Red fills x 32 to 63 and y 0 to 23; the rest stays blue.
    for (int y = 0; y < 24; ++y)
        for (int x = 32; x < 64; ++x) picture.setPixel(x, y, qRgb(255, 0, 0));
    picture.save(QString::fromStdString(Path("q.png")));
    const std::int32_t h = s.AcquireGraphic(FileSpec(), 0, Spec(Path("q.png")), 0x2, 0);
    PictureCrop crop;  // the upper right quarter
    // The edges are fractions of the picture, with the vertical ones counted from the bottom up:
    // top 1.0 is the upper edge and bottom 0.5 the middle. That makes 32 of the 64 columns and 24
    // of the 48 rows.
    crop.left = 0.5, crop.top = 1.0, crop.right = 1.0, crop.bottom = 0.5;
    crop.unitsX = crop.unitsY = 96;
    crop.cropWidth = 32, crop.cropHeight = 24;
    struct Case {
        const char* setting;
        QSize size;
        QRgb corner;
    };
    const Case cases[] = {{"0", QSize(64, 48), qRgb(0, 0, 255)}, {"1", QSize(32, 24), qRgb(255, 0, 0)}};
    for (const Case& c : cases) {
        // The copy looks the setting up when it runs, so it has to be stored first. The same crop
        // is passed in both cases and is ignored for "0".
        ASSERT_TRUE(Put(721, 722, -1, c.setting));
        ASSERT_TRUE(s.CopyGraphicToClipboard(h, dc_.get(), &crop));
        const QImage copied = QGuiApplication::clipboard()->image();
        EXPECT_EQ(copied.size(), c.size) << c.setting;
        // The lower left pixel tells the two apart: in the whole picture it is blue, in the
        // cropped one it comes from (32, 23), which is red.
        EXPECT_EQ(copied.pixel(0, copied.height() - 1), c.corner) << c.setting;
    }
    // The graphic's own picture stays whole.
    EXPECT_EQ(s.Entry(h)->picture->bitmap.size(), QSize(64, 48));
    // A metafile goes as itself too.
    ASSERT_TRUE(s.DeriveForm(*s.Entry(h), kFormMetafile, dc_.get(), nullptr));
    ASSERT_TRUE(s.WriteInternalMetafile(Path("m.wmf"), *s.Entry(h)->picture));
    const std::int32_t m = s.AcquireGraphic(FileSpec(), 0, Spec(Path("m.wmf")), 0x2, 0);
    ASSERT_TRUE(s.CopyGraphicToClipboard(m, dc_.get(), nullptr));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/x-wmf")));
    // The bitmap is offered beside the metafile, for programs that cannot read the latter.
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), QSize(64, 48));
    // Programs that read PNG get the same picture.
    EXPECT_EQ(QImage::fromData(data->data(QStringLiteral("image/png")), "PNG").size(), QSize(64, 48));
    // An unknown handle counts as success, so true alone does not say that the clipboard holds a
    // new picture.
    EXPECT_TRUE(s.CopyGraphicToClipboard(0x7FFF, dc_.get(), nullptr));  // no such graphic
}

TEST_F(GraphicEntries, DrawingReadsThePictureAndDrawsEachForm)
{
    GraphicsService& s = *service_;
    const std::int32_t png = s.AcquireGraphic(FileSpec(), 0, Spec(Picture("g.png", qRgb(10, 200, 30))), 0x2, 0);
    // The metafile form of the same picture, written and read as a file.
    ASSERT_TRUE(s.DrawGraphic(png, *dc_, {0, 0, 192, 192}, {0, 0, 192, 192}));
    ASSERT_TRUE(s.DeriveForm(*s.Entry(png), kFormMetafile, dc_.get(), nullptr));
    ASSERT_TRUE(s.WriteInternalMetafile(Path("g.wmf"), *s.Entry(png)->picture));
    const std::int32_t wmf = s.AcquireGraphic(FileSpec(), 0, Spec(Path("g.wmf")), 0x2, 0);
    const std::int32_t missing = s.AcquireGraphic(FileSpec(), 0, Spec(Path("none.png")), 0x2, 0);
    struct Case {
        std::int32_t handle;
        bool drawn;
    };
    for (const Case& c : {Case{png, true}, Case{wmf, true}, Case{missing, false}}) {
        // A new white surface for each case, so no colour is left from the one before. At 96 per
        // inch a pixel is 12 units of 1/1152 inch, so 192 units cover just the 16 pixels.
        auto dc = lwp::DeviceContext::CreateRaster(16, 16, 96);
        EXPECT_EQ(s.DrawGraphic(c.handle, *dc, {0, 0, 192, 192}, {0, 0, 192, 192}), c.drawn) << c.handle;
        lwp::Colour pixel = 0;
        ASSERT_TRUE(dc->PixelAt(8, 8, pixel));
        // Red is in the lowest byte: 0x1EC80A is red 10, green 200, blue 30. The missing file must
        // leave the surface white.
        EXPECT_EQ(pixel, c.drawn ? 0x1EC80Au : 0xFFFFFFu) << c.handle;
    }
    // The metafile picture was played as vectors: no bitmap was made of it.
    EXPECT_TRUE(s.Entry(wmf)->picture->HasMetafile());
    EXPECT_FALSE(s.Entry(wmf)->picture->HasBitmap());
}

TEST_F(GraphicEntries, DrawingAgainShowsAPictureChangedOnDisk)
{
    GraphicsService& s = *service_;
    const std::string path = Picture("c.png", qRgb(10, 200, 30));
    const std::int32_t h = s.AcquireGraphic(FileSpec(), 0, Spec(path), 0x2, 0);
    struct Case {
        QRgb colour;
        lwp::Colour expected;
    };
    // The kept drawing copy must follow the file, not the first draw.
    for (const Case& c : {Case{qRgb(10, 200, 30), 0x1EC80Au}, Case{qRgb(10, 200, 30), 0x1EC80Au}, Case{qRgb(200, 10, 30), 0x1E0AC8u}}) {
        if (QImage(QString::fromStdString(path)).pixel(0, 0) != c.colour) {
            Picture("c.png", c.colour);
            // The new file could carry the same time as the old one, as the test runs quickly.
            // Five seconds more make the change visible to a comparison of times.
            std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
        }
        auto dc = lwp::DeviceContext::CreateRaster(16, 16, 96);
        ASSERT_TRUE(s.DrawGraphic(h, *dc, {0, 0, 192, 192}, {0, 0, 192, 192}));
        lwp::Colour pixel = 0;
        ASSERT_TRUE(dc->PixelAt(8, 8, pixel));
        EXPECT_EQ(pixel, c.expected);
    }
}

// A PNG whose header declares 50,000 x 50,000 pixels.
QByteArray HugePng()
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(4, 4, QImage::Format_RGB32).save(&buffer, "PNG");
    // A PNG has its width at byte 16 and its height at byte 20, each as four bytes with the
    // highest first. 50,000 is 0xC350, so both become 00 00 C3 50 while the image data stays that
    // of 4 x 4 pixels.
    for (int at : {16, 20})
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((50000u >> (24 - 8 * i)) & 0xFF);
    return png;
}

TEST_F(GraphicEntries, AnImagePastedFromOutsideBecomesAGraphic)
{
    GraphicsService& s = *service_;
    graphics_test::Alerts alerts;
    QImage image(33, 22, QImage::Format_RGB32);
    image.fill(qRgb(230, 204, 26));
    struct Case {
        const char* what;
        // A function and not an object, because the clipboard takes ownership of the data it is
        // given. Each case makes its own when its turn comes.
        std::function<QMimeData*()> offer;
        bool pastes;
    };
    const auto bytes = [](const char* format, const QByteArray& data) {
        auto* d = new QMimeData;
        d->setData(QString::fromLatin1(format), data);
        return d;
    };
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    const Case cases[] = {
        {"image",
         [&] {
             auto* d = new QMimeData;
             d->setImageData(image);
             return d;
         },
         true},
        {"bmp bytes only", [&] { return bytes("image/bmp", bmp); }, true},
        {"text",
         [] {
             auto* d = new QMimeData;
             d->setText(QStringLiteral("no picture"));
             return d;
         },
         false},
        {"huge declared", [&] { return bytes("image/png", HugePng()); }, false},
        {"garbage", [&] { return bytes("image/jpeg", QByteArray("\xFF\xD8\xFF garbage", 12)); }, false},
    };
    for (const Case& c : cases) {
        alerts.shown.clear();
        QGuiApplication::clipboard()->setMimeData(c.offer());
        // Taken anew for each case, since graphics pasted earlier are not released and stay in the
        // count.
        const std::size_t before = s.EntryCount();
        const std::int32_t h = s.PasteFromClipboard(dc_.get(), false);
        EXPECT_EQ(s.EntryCount(), before + (c.pastes ? 1 : 0)) << c.what;
        if (!c.pastes) {
            EXPECT_EQ(h, 0) << c.what;
            // A refused paste shows exactly one alert, the same for missing, oversized and
            // unreadable pictures, and adds no entry.
            EXPECT_EQ(alerts.shown, std::vector<unsigned>{5176}) << c.what;
            continue;
        }
        ASSERT_NE(h, 0) << c.what;
        const GraphicEntry& entry = *s.Entry(h);
        EXPECT_EQ(entry.useCounts[0], 1) << c.what;
        EXPECT_EQ(entry.picture->bitmap.size(), QSize(33, 22)) << c.what;
        // Drawing proves that the pasted picture can be used although the graphic has no file to
        // read it from.
        auto dc = lwp::DeviceContext::CreateRaster(16, 16, 96);
        ASSERT_TRUE(s.DrawGraphic(h, *dc, {0, 0, 192, 192}, {0, 0, 192, 192})) << c.what;
        lwp::Colour pixel = 0;
        ASSERT_TRUE(dc->PixelAt(8, 8, pixel));
        EXPECT_EQ(pixel, lwp::Rgb(230, 204, 26)) << c.what;
    }
}

}  // namespace
