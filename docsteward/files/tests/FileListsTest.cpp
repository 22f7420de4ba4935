/*
 * Checks the listing side of the transfer: row texts, the folder tree with its check boxes,
 * renames and folder moves, and the text list of an unwrap. The tree tests add files, call Show to
 * build the rows, act on rows by index, then Rewind and read the targets back with NextFile. The
 * last test wraps a real document first, so the unwrap it lists has an archive to read.
 */
#include <sys/stat.h>

#include <chrono>

#include "FileLists.h"
#include "PaperFixture.h"
#include "Transfer.h"

using namespace paper;

namespace {

class FileListsTest : public PaperTest {};

TEST_F(FileListsTest, RowTexts)
{
    // Sizes switch to whole kilobytes rounded down, so 2047 gives 1K while 1023 stays in bytes.
    // Size and time are padded to fixed widths, and the year 2009 shrinks to 9.
    struct Case {
        std::int32_t size;
        int hour, minute;
        const char* row;
    } cases[] = {
        {1023, 12, 30, "\tfig.png\t    1023\t   7/2/9\t12:30:05 AM"},
        {2047, 0, 5, "\tfig.png\t      1K\t   7/2/9\t12:05:05 AM"},
        {5, 13, 0, "\tfig.png\t       5\t   7/2/9\t 1:00:05 PM"},
    };
    for (const Case& c : cases) {
        lwp::SYSTEMTIME date{};
        date.wYear = 2009;
        date.wMonth = 7;
        date.wDay = 2;
        date.wHour = static_cast<std::uint16_t>(c.hour);
        date.wMinute = static_cast<std::uint16_t>(c.minute);
        date.wSecond = 5;
        EXPECT_EQ(FormatArchivedFileRow(FileSpec("\\document\\FIG.png"), c.size, date).str(), c.row);
    }
    // A file that does not exist keeps its name column; size, date and time become single blanks.
    EXPECT_EQ(FormatFileListRow(Spec(dir / "absent.png")).str(), "\tabsent.png\t \t \t ");
}

// "state level name" of every folder row.
std::vector<std::string> Folders(const FileTreeList& list)
{
    std::vector<std::string> rows;
    for (const CheckRow& r : list.FolderRows())
        rows.push_back(std::to_string(r.state) + " " + std::to_string(r.level) + " " + r.text.str());
    return rows;
}

TEST_F(FileListsTest, FolderTreeStates)
{
    FileEntry entries[5];
    FileTreeList list;
    // Added out of tree order on purpose: the rows come out sorted, while reading back must follow
    // this order.
    const char* targets[] = {"D:\\paper\\a.tex", "C:\\paper\\b.tex", "C:\\paper\\pics\\p.png", "C:\\paper\\old\\q.png",
                             "C:\\paper\\old\\r.png"};
    for (int i = 0; i < 5; ++i) list.AddFile(FileSpec(targets[i]), targets[i], true, &entries[i]);
    list.Show();
    EXPECT_EQ(Folders(list), (std::vector<std::string>{"1 0 C:", "1 1 paper", "1 2 old", "1 2 pics", "1 0 D:", "1 1 paper"}));
    // Leaving out the files of C:\paper while its subfolders stay in: mixed.
    list.ClickFolderBox(1);
    EXPECT_EQ(Folders(list)[1], "3 1 paper");
    // A folder without files of its own, one subfolder in and one out: mixed;
    // both in: checked.
    list.ClickFolderBox(2);
    EXPECT_EQ(Folders(list)[0], "3 0 C:");
    // Clicking the same two boxes again undoes both exclusions, which clears the mixed state up to
    // the drive row.
    list.ClickFolderBox(1);
    list.ClickFolderBox(2);
    EXPECT_EQ(Folders(list)[0], "1 0 C:");

    // Reading back gives the choices in the order added.
    list.SelectFolder(2);
    list.FocusFiles();
    // Index 1 counts within the selected folder, old, so this leaves out r.png, the fifth file
    // added. Sorted by folder it would be read back earlier, not last.
    list.SetIncluded({1}, false);
    list.Rewind();
    FileSpec target;
    bool included = true;
    FileEntry* entry = nullptr;
    std::vector<bool> read;
    while (list.NextFile(target, included, entry)) read.push_back(included);
    EXPECT_EQ(read, (std::vector<bool>{true, true, true, true, false}));
    // The final NextFile call, which returns false, must leave entry at the last file delivered.
    EXPECT_EQ(entry, &entries[4]);
}

TEST(CheckListBox, PressedCheckBox)
{
    const std::vector<CheckRow> rows = {{1, 0, "a"}, {2, 1, "b"}, {3, 2, "c"}};
    // Hits at x 2, 14 and 26 step 12 pixels per level. With top 1 the second visible line is row
    // 2, so y 16 gives 2 instead of 1.
    struct Case {
        int top, x, y, row;
    } cases[] = {
        {0, 2, 2, 0},   {0, 11, 11, 0},  {0, 12, 2, -1}, {0, 1, 2, -1},  // box edges of level 0
        {0, 14, 16, 1}, {0, 2, 16, -1},  // level 1 is indented
        {1, 26, 16, 2}, {0, 26, 44, -1},  // scrolled; below the last row
    };
    for (const Case& c : cases) EXPECT_EQ(PressedCheckBox(rows, c.top, c.x, c.y), c.row) << c.top << " " << c.x << " " << c.y;
}

TEST_F(FileListsTest, RenameTwiceKeepsTheFirstNameAndMovingAFolderMovesItsTree)
{
    FileTreeList list;
    list.AddFile(FileSpec("C:\\paper\\pics\\p.png"), "\tp.png\t1K", true, nullptr);
    list.AddFile(FileSpec("C:\\paper\\pics\\deep\\q.png"), "\tq.png\t1K", true, nullptr);
    list.Show();
    list.SelectFolder(2);  // C:, paper, pics
    std::vector<std::string> prompts;
    auto answer = [&prompts](const char* name) {
        return [&prompts, name](const TextString& prompt, TextString& text) {
            prompts.push_back(prompt.str());
            text = name;
            return true;
        };
    };
    list.RenameSelectedFile(0, answer("first.png"));
    list.RenameSelectedFile(0, answer("second.png"));
    // The second prompt still asks about p.png, because a rename changes the target and not the
    // remembered first name.
    EXPECT_EQ(prompts, (std::vector<std::string>{"Rename 'p.png' to:", "Rename 'p.png' to:"}));
    EXPECT_EQ(list.FileRows()[0].text.str(), "\tsecond.png(p.png)\t1K");

    list.MoveFolder([](FileSpec& folder, int title) {
        EXPECT_EQ(folder.GetText().str(), "C:\\paper\\pics\\");
        EXPECT_EQ(title, kStringMoveFolderTitle);
        folder = FileSpec("C:\\figures\\");
        return true;
    });
    list.Rewind();
    FileSpec target;
    bool included = false;
    FileEntry* entry = nullptr;
    std::vector<std::string> targets;
    while (list.NextFile(target, included, entry)) targets.push_back(target.GetText().str());
    EXPECT_EQ(targets, (std::vector<std::string>{"C:\\figures\\second.png", "C:\\figures\\deep\\q.png"}));
}

TEST_F(FileListsTest, ListingUnwrapNamesClassFlagsAndTarget)
{
    WrapOperation wrap;
    ASSERT_TRUE(wrap.Collect(Spec(source / "main.tex")));
    wrap.output = Spec(dir / "paper.rap");
    ASSERT_TRUE(wrap.Run());
    // An existing picture target, read-only and newer than the archive.
    const fs::path out = dir / "out";
    fs::create_directories(out / "pics");
    WriteScratch(out / "pics", "fig1.png", "old");
    // Set relative to the archive's own time, so the newer flag does not depend on how fast the
    // test runs.
    fs::last_write_time(out / "pics/fig1.png", fs::last_write_time(dir / "paper.rap") + std::chrono::hours(1));
    fs::permissions(out / "pics/fig1.png", fs::perms::owner_read);

    UnwrapOperation unwrap;
    unwrap.archive = Spec(dir / "paper.rap");
    unwrap.documentFolder = Spec(out.string() + "/");
    ASSERT_TRUE(unwrap.ReadFileList());
    unwrap.PlanTargets();
    // Entries are found by their name inside the archive, not by target. An excluded entry stays
    // in the list, marked by a suffix.
    unwrap.set.Find(FileSpec("\\document\\main.bib"), false)->SetExcluded(true);
    ASSERT_TRUE(WriteFileList(unwrap, Spec(dir / "list.txt")));
    const std::string list = ReadBytes((dir / "list.txt").string());
    const std::string outText = out.string();
    EXPECT_NE(list.find("GRAPHIC_EXIST_READONLY_NEWER " + outText + "/pics/fig1.png\r\n"), std::string::npos) << list;
    EXPECT_NE(list.find("DOCUMENT " + outText + "/main.tex\r\n"), std::string::npos);
    // macroFolder is left unset, and the macro file is then expected in the document folder.
    EXPECT_NE(list.find("MACRO " + outText + "/mymacros.sty\r\n"), std::string::npos);
    EXPECT_NE(list.find("ASSOCIATE_EXCLUDED " + outText + "/main.bib\r\n"), std::string::npos);
    EXPECT_FALSE(WriteFileList(unwrap, FileSpec()));
    // Restores write access, since some platforms refuse to delete a read-only file.
    fs::permissions(out / "pics/fig1.png", fs::perms::owner_all);
}

}  // namespace
