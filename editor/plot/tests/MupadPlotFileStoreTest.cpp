// The MuPAD plot files of a document: entry keys, the frame properties
// "VCamFile"/"VCamAlias", the saved table of entries, the life of the files
// the store makes, and the mapper's routing of document-wide keys.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ByteBuffer.h"
#include "MupadPlotFileStore.h"
#include "PlotAttrMapper.h"
#include "PlotFileRegistry.h"

namespace fs = std::filesystem;

namespace {

class PlotFileStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("lw-plotstore-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        previous_ = PlotFileRegistry::Global();
        PlotFileRegistry::SetGlobal(&registry_);
    }
    void TearDown() override
    {
        PlotFileRegistry::SetGlobal(previous_);
        fs::remove_all(root_);
    }
    std::string Make(const std::string& name)
    {
        std::ofstream((root_ / name).string()) << "scene";
        return (root_ / name).string();
    }
    std::string Doc() const { return (root_ / "doc.tex").string(); }

    fs::path root_;
    PlotFileRegistry registry_;
    PlotFileRegistry* previous_ = nullptr;
};

TEST_F(PlotFileStore, EntryKeysCountFromTheLastCharacter)
{
    const struct {
        const char* key;
        const char* next;
    } cases[] = {{"1", "2"},  {"8", "9"},    {"9", "A"},   {"Y", "Z"},   {"Z", "10"}, {"y", "z"},
                 {"z", "10"}, {"ZZ", "100"}, {"1Z", "20"}, {"A9", "AA"}, {"", "1"}};
    for (const auto& c : cases) EXPECT_EQ(MupadPlotFileStore::NextKey(c.key), c.next) << c.key;

    // A key given from outside moves the next free key past it.
    MupadPlotFileStore store(nullptr, Doc(), 0, "S");
    for (int i = 0; i < 11; ++i) store.NewEntryWithNextKey(nullptr, false);
    EXPECT_EQ(store.NextFreeKey(), "C");
    store.NewEntry(nullptr, "3", false);  // taken: refused, nothing moves
    EXPECT_EQ(store.NextFreeKey(), "C");
    MupadPlotFileStore other(nullptr, Doc(), 0, "T");
    for (int i = 0; i < 11; ++i) other.NewEntry(nullptr, std::to_string(i + 1), false);
    EXPECT_EQ(other.NextFreeKey(), "12");
    other.NewEntry(nullptr, "B7", false);
    EXPECT_EQ(other.NextFreeKey(), "B8");
    other.NewEntry(nullptr, "5x", false);  // same length, greater: stays
    EXPECT_EQ(other.NextFreeKey(), "B8");
}

TEST_F(PlotFileStore, FramePropertiesBecomeAliasesAndPathsAgain)
{
    MupadPlotFileStore store(nullptr, Doc(), 0, "S");
    const std::string file = Make("plot.xvz");
    store.SetModeWord(0);  // the working files, while frames are read

    // A bare name resolves in the document's folder; the first entry is 1.
    std::uint32_t id = MupadPlotFileStore::kVCamFile;
    std::string value = "plot.xvz";
    ASSERT_TRUE(store.HandleProperty(nullptr, nullptr, id, value));
    EXPECT_EQ(id, MupadPlotFileStore::kVCamAlias);
    EXPECT_EQ(value, "S-1");
    EXPECT_EQ(store.WorkingPath("1"), file);

    // Written for a picture export (slot 2): the path again, relative.
    store.SetModeWord(2);
    ASSERT_TRUE(store.HandleProperty(nullptr, nullptr, id, value));
    EXPECT_EQ(id, MupadPlotFileStore::kVCamFile);
    EXPECT_EQ(value, "plot.xvz");

    // Names the store does not take as plot files are dropped, and an
    // alias of no entry written out has no file: dropped too.
    store.SetModeWord(0);
    for (const char* bad : {"notes.txt", "a\nb.xvz", ""}) {
        id = MupadPlotFileStore::kVCamFile;
        value = bad;
        EXPECT_TRUE(store.HandleProperty(nullptr, nullptr, id, value)) << bad;
        EXPECT_EQ(id, 0u) << bad;
    }
    store.SetModeWord(2);
    id = MupadPlotFileStore::kVCamAlias;
    value = "S-77";
    EXPECT_TRUE(store.HandleProperty(nullptr, nullptr, id, value));
    EXPECT_EQ(id, 0u);
    id = 50;  // any other property passes
    EXPECT_FALSE(store.HandleProperty(nullptr, nullptr, id, value));

    // The text the document writes for a key: a path in the storage
    // modes 2-4 (full in 4), else the key itself.
    bool copied = false;
    std::string key = "1";
    store.SetModeWord(4);
    EXPECT_EQ(store.PathTextForKey(key, 0, copied), file);
    EXPECT_FALSE(copied);
    store.SetModeWord(3);
    EXPECT_EQ(store.PathTextForKey(key, 0, copied), "plot.xvz");
    store.SetModeWord(1);
    EXPECT_EQ(store.PathTextForKey(key, 0, copied), "S-1");
    EXPECT_TRUE(copied);
}

TEST_F(PlotFileStore, SavedTableReadsBackIntoANewStore)
{
    MupadPlotFileStore store(nullptr, Doc(), 0, "S");
    const std::string saved = Make("saved.xvz");
    const std::string working = Make("working.xvz");
    store.NewEntryForFile(nullptr, saved, 1, false);
    store.NewEntryForFile(nullptr, working, 0, false);  // only slot 0: not written

    ByteBuffer buffer;
    std::int64_t cursor = 0;
    ASSERT_TRUE(store.WriteSavedData(buffer, cursor, MupadPlotFileStore::kOldestVersion, false));
    EXPECT_EQ(cursor, 0);
    const char* data = buffer.GetData();
    const std::uint32_t length = buffer.GetLength();
    const std::string header = std::string(MupadPlotFileStore::kSignature) + '\0' + "S" + '\0' + (root_.string()) + '\0';
    ASSERT_GT(length, header.size() + 4);
    EXPECT_EQ(std::string(data, header.size()), header);
    // One record, then the end mark: its length field spans it exactly.
    const auto* b = reinterpret_cast<const unsigned char*>(data + header.size());
    const std::uint32_t record = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    EXPECT_EQ(header.size() + record + 4, length);
    EXPECT_EQ(std::string(data + length - 4, 4), std::string(4, '\xFF'));
    EXPECT_NE(std::string(data, length).find("S-1"), std::string::npos);
    EXPECT_EQ(std::string(data, length).find("working"), std::string::npos);

    MupadPlotFileStore reopened(nullptr, Doc(), 0, "R");
    ASSERT_TRUE(reopened.ReadSavedData(buffer, MupadPlotFileStore::kOldestVersion));
    EXPECT_EQ(reopened.SavedName(), "S");
    EXPECT_EQ(reopened.WorkingPath("1", 1), saved);
    EXPECT_EQ(reopened.WorkingPath("1", 2), saved);  // the transient slots take it too
    EXPECT_TRUE(reopened.EnsureSlot0("1"));
    EXPECT_EQ(reopened.WorkingPath("1"), saved);

    // Refused: older data, or data of something else.
    MupadPlotFileStore other(nullptr, Doc(), 0, "O");
    EXPECT_FALSE(other.ReadSavedData(buffer, 0x20000));
    ByteBuffer foreign;
    foreign.AppendTextZ("SomethingElse");
    EXPECT_FALSE(other.ReadSavedData(foreign, MupadPlotFileStore::kOldestVersion));
    EXPECT_EQ(other.EntryCount(), 0);
}

TEST_F(PlotFileStore, FilesTheStoreMadeGoWithTheirEntryAndTheDocumentsStay)
{
    MupadPlotFileStore store(nullptr, Doc(), 0, "S");
    EXPECT_EQ(store.TempFolder(), root_.string());
    std::string key;
    const std::string made = store.NewEntryWithWorkingFile(nullptr, false, key);
    ASSERT_EQ(key, "1");
    EXPECT_EQ(fs::path(made).parent_path(), root_);
    EXPECT_EQ(fs::path(made).extension(), ".xvz");
    std::ofstream(made) << "scene";
    EXPECT_TRUE(store.IsPrivate(key));

    const std::string named = Make("named.xvz");
    const int other = store.NewEntryForFile(nullptr, "named.xvz", 0, false);
    const std::string otherKey = store.KeyOf(other);

    // The edit copy of a file the document names is a private copy;
    // committing it makes it the working file.
    ASSERT_GE(store.CopyOnWrite(otherKey), 0);
    const std::string edit = store.EditCopyPath(otherKey);
    EXPECT_NE(edit, named);
    EXPECT_TRUE(fs::exists(edit));
    EXPECT_TRUE(store.CommitEdit(otherKey));
    EXPECT_EQ(store.WorkingPath(otherKey), edit);
    EXPECT_EQ(store.EditCopyPath(otherKey), "");

    store.ClearWorkingFile(key);
    store.ClearWorkingFile(otherKey);
    EXPECT_EQ(store.EntryCount(), 0);
    registry_.Purge();
    EXPECT_FALSE(fs::exists(made));  // the store's own
    EXPECT_FALSE(fs::exists(edit));  // the store's copy
    EXPECT_TRUE(fs::exists(named));  // the document's: never deleted
}

TEST_F(PlotFileStore, MapperRoutesDocumentWideKeysToTheirStore)
{
    PlotAttrMapper mapper;
    PlotFileRegistry::SetGlobal(&registry_);
    DocumentGraphics first(nullptr, nullptr), second(nullptr, nullptr);
    ASSERT_TRUE(mapper.CreateStore(4, &first, Doc(), 0));
    ASSERT_TRUE(mapper.CreateStore(4, &second, Doc(), 0));
    EXPECT_FALSE(mapper.CreateStore(4, &first, Doc(), 0));
    PlotFileRegistry::SetGlobal(&registry_);
    MupadPlotFileStore* a = mapper.StoreOf(&first);
    MupadPlotFileStore* b = mapper.StoreOf(&second);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->Name(), b->Name());

    std::string key;
    const std::string path = mapper.NewEntryWithWorkingFile(&first, nullptr, key);
    EXPECT_EQ(key, a->Name() + "-1");
    EXPECT_EQ(mapper.WorkingPath(key), path);

    // Keys that name no store, or no entry, change nothing.
    for (std::string bad : {std::string("1"), std::string("nostore-1"), a->Name() + "-"}) {
        const std::string before = bad;
        EXPECT_EQ(mapper.WorkingPath(bad), "");
        EXPECT_EQ(mapper.CopyOnWrite(bad), "");
        EXPECT_FALSE(mapper.CommitEdit(bad));
        EXPECT_EQ(bad, before);
    }

    // The first document's alias read into the second keeps its entry key.
    std::string alias = a->Name() + "-7";
    ASSERT_TRUE(mapper.ResolvePlotKey(4, alias, true, &second));
    EXPECT_EQ(alias, b->Name() + "-7");
    // A path read with a document becomes an entry of its store.
    std::string file = Make("read.xvz");
    ASSERT_TRUE(mapper.ResolvePlotKey(4, file, false, &first));
    EXPECT_EQ(file, a->Name() + "-2");
    EXPECT_EQ(mapper.WorkingPath(file), (root_ / "read.xvz").string());

    mapper.DeleteStore(4, &first);
    EXPECT_EQ(mapper.StoreOf(&first), nullptr);
    EXPECT_EQ(mapper.WorkingPath(key), "");
    PlotFileRegistry::SetGlobal(&registry_);
}

}  // namespace
