// The recent-file list: adding, its stored form, reading it back without
// the files that are gone, and the menu items it makes.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <unistd.h>

#include "AppTestSupport.h"
#include "RecentFileList.h"
#include "editor/docfiles/tests/ScratchSettings.h"

namespace {

// Checks RecentFileList from adding a path to showing it in a menu. The tests build their lists
// over one scratch settings database, db_, which the fixture gives the names of sections 617 and
// 619. Entries go in through Add, out to db_ through WriteList and back through ReadList of a
// second list. The helpers turn the stored values and the list in memory into plain strings, so
// that a test compares whole lists at once, with their empty slots.
class RecentFiles : public ScratchSettings {
protected:
    std::vector<std::pair<int, std::string>> Names() const override { return {{617, "RecentFiles"}, {619, "File"}}; }
    std::string Stored(int n)
    {
        IniKey key(617, 619);
        key.SetPart(IniKey::kKey, nullptr, n);
        TextString value;
        return db_->ReadValue(key, value, 6) ? value.str() : "<none>";
    }
    std::vector<std::string> Paths(const RecentFileList& list) const
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.Size(); ++i) out.push_back(list.Path(i).str() + "|" + list.FileType(i).str());
        return out;
    }
    // The lambdas given to SetOpenContext read this member when they are called, so assigning to
    // it sets the type for the next new path.
    TextString type = "T1";
};

TEST_F(RecentFiles, NewPathsGoOnTopAndAKnownOneKeepsItsType)
{
    RecentFileList list(0, 617, 619, 4, 48, db_.get());
    list.SetOpenContext([] { return true; }, [this] { return type; });
    list.Add("/d/a.tex");
    type = "T2";
    list.Add("/d/b.tex");
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"/d/b.tex|T2", "/d/a.tex|T1", "|", "|"}));
    type = "T3";
    // The same path as /d/a.tex but for its case: the entry takes the new spelling, yet keeps T1
    // although the context now says T3.
    list.Add("/D/A.TEX");
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"/D/A.TEX|T1", "/d/b.tex|T2", "|", "|"}))
        << "a path already there moves up with the type it had";
    // Five different paths now compete for four slots: c, e and f push A.TEX down to the last one,
    // and b.tex falls out.
    list.Add("/d/c.tex");
    list.Add("/d/e.tex");
    list.Add("/d/f.tex");
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"/d/f.tex|T3", "/d/e.tex|T3", "/d/c.tex|T3", "/D/A.TEX|T1"}))
        << "a full list drops its last entry";

    bool allowed = false;
    list.SetOpenContext([&] { return allowed; }, [this] { return type; });
    list.Add("/d/g.tex");
    EXPECT_EQ(list.Path(0).str(), "/d/f.tex") << "an open that is not recorded adds nothing";

    RecentFileList none(0, 617, 619, 0, 48, db_.get());
    none.Add("/d/a.tex");
    EXPECT_EQ(none.Size(), 0);
}

TEST_F(RecentFiles, TheListIsStoredAndFilesGoneDropOut)
{
    WriteFile("a.tex", "");
    WriteFile("c.tex", "");
    {
        RecentFileList list(0, 617, 619, 4, 48, db_.get());
        // The last one added is on top, so a.tex becomes instance 1, b.tex 2 and c.tex 3. Only
        // b.tex is not written to disk above.
        for (const char* name : {"c.tex", "b.tex", "a.tex"}) list.Add(TextString(PathOf(name).c_str()));
        list.WriteList();
    }
    EXPECT_EQ(Stored(1), PathOf("a.tex") + ",");
    EXPECT_EQ(Stored(3), PathOf("c.tex") + ",");
    EXPECT_EQ(Stored(4), "") << "every instance up to the size is written";
    RecentFileList again(0, 617, 619, 4, 48, db_.get());
    again.ReadList();
    EXPECT_EQ(Paths(again), (std::vector<std::string>{PathOf("a.tex") + "|", PathOf("c.tex") + "|", "|", "|"}))
        << "b.tex is gone and c.tex moves up";
}

TEST_F(RecentFiles, DisplayNamesAndMenuItems)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string here = std::string(cwd) + "/";
    RecentFileList list(0, 617, 619, 10, 48, db_.get());
    const std::string longPath = "/a/very/long/folder/name/that/does/not/fit/into/the/menu/paper.tex";
    list.Add(TextString(longPath.c_str()));
    // Counting down leaves f1 above f2. With the long path first and near.tex last this makes ten
    // entries, so the long path sits at index 9.
    for (int i = 8; i >= 1; --i) list.Add(TextString(("/x/f" + std::to_string(i) + ".tex").c_str()));
    list.Add(TextString((here + "near.tex").c_str()));

    TextString name;
    ASSERT_TRUE(list.GetDisplayName(name, 0, TextString(here.c_str()), true));
    EXPECT_EQ(name.str(), "near.tex") << "a file of the current folder shows its name alone";
    ASSERT_TRUE(list.GetDisplayName(name, 9, TextString(here.c_str()), true));
    EXPECT_LE(name.GetLength(), 48);
    EXPECT_NE(name.str().find("paper.tex"), std::string::npos) << name.str();
    EXPECT_NE(name.str().find("..."), std::string::npos) << name.str();

    app_test::Qt();
    QMenu menu;
    QAction* before = menu.addAction("Print");
    QAction* first = menu.addAction("Recent File");
    first->setData(0xE110u);
    QAction* after = menu.addAction("Exit");
    std::map<unsigned, QAction*> actions;
    const auto actionFor = [&](unsigned id) {
        QAction*& action = actions[id];
        // Each id keeps its action in the map, so a second UpdateMenu is handed the same objects.
        // The first id must give the item already in the menu, which marks the place.
        if (!action) {
            action = id == 0xE110u ? first : new QAction(&menu);
            action->setData(id);
        }
        return action;
    };
    ASSERT_TRUE(list.UpdateMenu(&menu, 0xE110, actionFor));
    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 12);
    EXPECT_EQ(items[0], before);
    EXPECT_EQ(items[1]->text().toStdString(), "&1 near.tex");
    EXPECT_EQ(items[2]->text().toStdString(), "&2 /x/f1.tex");
    EXPECT_EQ(items[10]->text().left(3).toStdString(), "&0 ") << "the tenth item is numbered 0";
    EXPECT_EQ(items[11], after);
    ASSERT_TRUE(list.UpdateMenu(&menu, 0xE110, actionFor));
    EXPECT_EQ(menu.actions().size(), 12) << "the items of the last time are replaced, not added again";

    RecentFileList empty(0, 617, 619, 4, 48, db_.get());
    // This list did not fill the menu, yet it must take out the other's items and give the first
    // one its plain caption back.
    ASSERT_TRUE(empty.UpdateMenu(&menu, 0xE110, actionFor));
    EXPECT_EQ(menu.actions().size(), 3);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_EQ(first->text().toStdString(), "Recent File");
    QMenu other;
    EXPECT_FALSE(empty.UpdateMenu(&other, 0xE110, actionFor)) << "a menu without the item";
}

}  // namespace
