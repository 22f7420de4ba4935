// The graphics table inside a document: objects in the order of their
// paragraphs, the store record of one object, records spread over several
// buffers and read back, and a document saved and opened again that finds
// its objects, files, aliases and its listeners' records.
#include <chrono>
#include <cstring>

#include "DocumentFileFixture.h"
#include "DocumentGraphics.h"
#include "GraphicsService.h"

namespace docfiletest {
namespace {

// Goes through unsigned char because a plain char of 0x80 or more may be negative and would spoil
// the sum. The low byte comes first: bytes 01 00 give 1, bytes 00 01 give 256.
std::uint32_t Get16(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return b[0] | (b[1] << 8);
}

std::uint32_t Get32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    // The top byte is widened to unsigned before the shift, since shifting an int of 0x80 or more
    // by 24 runs into the sign bit. The end mark FF FF FF FF therefore reads as 0xFFFFFFFF.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// The count from Serialize includes one closing byte that is dropped here, so the text can be
// compared with the reference inside a record, which is stored without it. A count of zero or less
// gives an empty string.
std::string ReferenceText(const ElementRef& ref)
{
    char text[600] = {};
    const int n = ElementRef::Serialize(ref, text, sizeof text);
    return n > 0 ? std::string(text, static_cast<std::size_t>(n - 1)) : std::string();
}

// Paths are compared in this one slash form, so that a difference in separators alone does not
// fail a test.
std::string Native(const FileSpec& spec) { return spec.FormatPath(kPathStyleSlashes).str(); }

// Gives each test a private copy of a sample document, references to its first six paragraphs and
// a graphics table of its own on that document. The table is built by the fixture rather than
// fetched from the document, so tests of the document's own table open or reopen one themselves.
class GraphicsStoreTest : public DocumentFileFixture {
protected:
    void SetUp() override
    {
        DocumentFileFixture::SetUp();
        document = dir / "structure.tex";
        fs::copy_file(kTestData / "latex" / "golden" / "structure.tex", document);
        open = Open(document);
        ASSERT_TRUE(open->loaded);
        ElementRef ref;
        ref.Attach(open->file->FindPart("MAIN"), 0, nullptr);
        // Stops at six paragraphs or at the end of the part, whichever comes first. The count
        // check below turns a document that is too short into a failure here instead of a bad
        // index in a test.
        for (bool more = ref.MoveFirst(); more && paragraphs.size() < 6; more = ref.MoveNext()) paragraphs.push_back(ref);
        ASSERT_EQ(paragraphs.size(), 6u);
        table = std::make_unique<DocumentGraphics>(open->file.get(), &service);
        table->SetContext(1, nullptr);
    }
    void TearDown() override
    {
        // References go before the document whose parts they stand on.
        table.reset();
        paragraphs.clear();
        // Must happen here: open is declared before service, so left to the member destructors it
        // would go after the service that a table made by the document may still use.
        open.reset();
        DocumentFileFixture::TearDown();
    }

    // An object of paragraph n whose context 1 holds a picture of the file.
    GraphicObject* ObjectWith(int n, const std::string& file, const char* fileAlias = nullptr, const char* tempAlias = nullptr)
    {
        // Both texts live until the call returns, but their addresses are passed on just for
        // aliases that were given. A null alias leaves the table to number the object itself.
        const TextString a(fileAlias ? fileAlias : ""), b(tempAlias ? tempAlias : "");
        const int handle = table->CreateObjectHere(n < 0 ? nullptr : &paragraphs[static_cast<std::size_t>(n)], fileAlias ? &a : nullptr,
                                                   tempAlias ? &b : nullptr, false);
        GraphicObject* object = table->Object(handle);
        // An empty file name leaves context 1 without a picture, which is how a test gets an
        // object that has no record to write.
        if (object && !file.empty()) object->SetSlotFiles(1, FileSpec(TextString(file.c_str())), 0, FileSpec(), 0, false);
        return object;
    }

    // Returns handles in list order, which is paragraph order and not creation order. It moves the
    // table's anchor to the first object as a side effect, and an empty list gives an empty
    // vector.
    std::vector<int> ListOrder()
    {
        std::vector<int> order;
        if (!table->MoveAnchorToFirst()) return order;
        for (GraphicObject* at = table->Anchor(); at; at = at->Next()) order.push_back(at->Handle());
        return order;
    }

    fs::path document;
    std::unique_ptr<OpenDocument> open;
    std::vector<ElementRef> paragraphs;
    GraphicsService service{nullptr, "", ""};
    std::unique_ptr<DocumentGraphics> table;
};

// Objects are made on paragraphs 3, 1, 3, 0 and 5, so sorting by paragraph gives h4, h2, h1, h3,
// h5. The two on paragraph 3 tie, and the lower handle h1 goes first.
TEST_F(GraphicsStoreTest, ObjectsFollowTheirParagraphsThenTheirHandles)
{
    EXPECT_EQ(table->FindFirstByElement(paragraphs[0], false), nullptr);
    const int h1 = ObjectWith(3, "/d/a.png")->Handle();
    const int h2 = ObjectWith(1, "/d/b.png")->Handle();
    const int h3 = ObjectWith(3, "/d/c.png")->Handle();
    const int h4 = ObjectWith(0, "/d/d.png")->Handle();
    const int h5 = ObjectWith(5, "/d/e.png")->Handle();
    EXPECT_EQ(ListOrder(), (std::vector<int>{h4, h2, h1, h3, h5}));
    EXPECT_EQ(table->FindFirstByElement(paragraphs[3], false)->Handle(), h1);
    // Paragraph 2 lies between paragraphs that have objects; the lookup wants an exact match and
    // does not settle for the next one.
    EXPECT_EQ(table->FindFirstByElement(paragraphs[2], false), nullptr);

    // Without an element an object comes first; with one it never precedes
    // one without.
    GraphicObject loose(&service);
    // The high handle shows that the missing element decides the order below, not the handle.
    loose.SetHandle(99);
    EXPECT_TRUE(loose.Precedes(*table->Object(h4)));
    EXPECT_FALSE(table->Object(h4)->Precedes(loose));

    // A paragraph deleted takes its objects with it.
    table->ParagraphDeleted(paragraphs[3]);
    EXPECT_EQ(ListOrder(), (std::vector<int>{h4, h2, h5}));
    // The object itself is gone, not just unlinked, so a pointer to it taken earlier must not be
    // used after the deletion.
    EXPECT_EQ(table->Object(h1), nullptr);
}

// Objects made without a paragraph wait in a pending list. Reading a paragraph gives it those that
// have a picture; the bare one keeps waiting, has no element and does not show up in the ordered
// list.
TEST_F(GraphicsStoreTest, PendingObjectsWithAPictureJoinTheParagraphRead)
{
    const int bare = table->CreateObjectHere(nullptr, nullptr, nullptr, true);
    const int drawn = table->CreateObjectHere(nullptr, nullptr, nullptr, true);
    table->Object(drawn)->SetSlotFiles(1, FileSpec(TextString("/d/a.png")), 0, FileSpec(), 0, false);
    table->ParagraphRead(paragraphs[2]);
    EXPECT_EQ(table->Pending(), table->Object(bare));
    EXPECT_EQ(table->Object(bare)->Element(), nullptr);
    ASSERT_NE(table->Object(drawn)->Element(), nullptr);
    EXPECT_EQ(table->Object(drawn)->Element()->Compare(paragraphs[2]), ElementRef::kSame);
    EXPECT_EQ(ListOrder(), std::vector<int>{drawn});
}

TEST_F(GraphicsStoreTest, RecordHoldsAliasesElementAndFileBlock)
{
    const fs::path picture = dir / "a.png";
    WriteAll(picture, "png");
    GraphicObject* object = ObjectWith(2, picture.string(), "1", "2");
    const std::string reference = ReferenceText(paragraphs[2]);
    const std::string path = Native(FileSpec(TextString(picture.string().c_str())));
    // Length word 4, then each alias as a 2-byte length and one character, the reference, an
    // 8-byte block head, the path and a 4-byte end mark. With a reference of 20 characters and a
    // path of 30 that is 10 + 20 + 8 + 30 + 4 = 72.
    const std::uint32_t expected = static_cast<std::uint32_t>(4 + 2 + 1 + 2 + 1 + reference.size() + 8 + path.size() + 4);

    ByteBuffer buffer;
    std::uint32_t size = 0;
    // A limit equal to the record's size is already too small. The needed size is still reported
    // and the buffer stays untouched, so a caller can retry with a fresh buffer.
    EXPECT_FALSE(object->WriteRecord(*table, buffer, size, expected, false));  // no room
    EXPECT_EQ(size, expected);
    EXPECT_EQ(buffer.GetLength(), 0u);

    ASSERT_TRUE(object->WriteRecord(*table, buffer, size, DocumentGraphics::kStoreBuffer, true));
    ASSERT_EQ(buffer.GetLength(), expected);
    const char* p = buffer.GetData();
    // The length word counts itself as well as what follows it.
    EXPECT_EQ(Get32(p), expected);
    EXPECT_EQ(Get16(p + 4), 1u);
    EXPECT_EQ(p[6], '1');
    EXPECT_EQ(Get16(p + 7), 1u);
    EXPECT_EQ(p[9], '2');
    EXPECT_EQ(std::string(p + 10, reference.size()), reference);
    const char* block = p + 10 + reference.size();
    EXPECT_EQ(Get16(block), 0x0001u);
    EXPECT_EQ(Get16(block + 2), path.size());
    EXPECT_EQ(Get32(block + 4), 0x4u);  // marked as written with the document
    EXPECT_EQ(std::string(block + 8, path.size()), path);
    EXPECT_EQ(Get32(block + 8 + path.size()), 0xFFFFFFFFu);
    // Kept as saved: context 3 holds the same picture.
    EXPECT_EQ(object->Slot(3)->picture, object->Slot(1)->picture);

    // Without a context 1 picture there is no record.
    GraphicObject* empty = ObjectWith(3, "");
    buffer.SetLength(0);
    EXPECT_FALSE(empty->WriteRecord(*table, buffer, size, DocumentGraphics::kStoreBuffer, false));
    // A size of zero tells "nothing to write" apart from "no room", where the call also returns
    // false but size holds the length needed.
    EXPECT_EQ(size, 0u);
}

TEST_F(GraphicsStoreTest, ManyRecordsSpreadOverBuffersAndReadBack)
{
    // Long paths: about 8 KB a record, so that 70 records need two buffers.
    std::string folder = "/";
    // Each folder name takes 191 characters with its slash, so the folder comes to 1 + 40 * 191 =
    // 7641 characters.
    for (int i = 0; i < 40; ++i) folder += std::string(190, static_cast<char>('a' + i % 26)) + "/";
    const int count = 70;
    // Going round the six paragraphs makes list order differ from creation order, so the records
    // are not simply written in the order they were made.
    for (int i = 0; i < count; ++i) ObjectWith(i % 6, folder + "pic" + std::to_string(i) + ".png");
    std::vector<ByteBuffer> buffers;
    // The cursor carries the position from one buffer to the next and must start at 0. A false
    // return ends the pass, and that call's buffer is not kept.
    int cursor = 0;
    for (;;) {
        ByteBuffer buffer;
        if (!table->WriteStoreRecords(buffer, cursor, true)) break;
        EXPECT_LE(buffer.GetLength(), DocumentGraphics::kStoreBuffer);
        buffers.push_back(buffer);
        // Ends the loop if the writer never reports its end.
        ASSERT_LT(buffers.size(), 10u);
    }
    EXPECT_EQ(buffers.size(), 3u);

    DocumentGraphics reread(open->file.get(), &service);
    reread.SetContext(0x20001, nullptr);
    for (ByteBuffer& buffer : buffers) ASSERT_TRUE(reread.ReadStoreRecords(buffer, DocumentGraphics::kStoreVersion));
    EXPECT_NE(reread.TableFlags() & DocumentGraphics::kHasStoreRecords, 0u);
    // Loading records must not make the table look changed, or a document just opened would seem
    // to need saving.
    EXPECT_FALSE(reread.IsModified());
    ASSERT_EQ(reread.GetCount(), count);
    // Handle 0 both starts and ends the walk, so it can never belong to an object.
    for (int handle = table->NextHandle(0); handle != 0; handle = table->NextHandle(handle)) {
        const GraphicObject* before = table->Object(handle);
        // Matched by alias because a record carries no handle; the table read back hands out its
        // own.
        const GraphicObject* after = reread.FindByAlias(before->FileAlias());
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->TempAlias().str(), before->TempAlias().str());
        EXPECT_EQ(after->Element()->Compare(*before->Element()), ElementRef::kSame);
        // Read pictures are the written ones, in contexts 1, 2 and 3.
        EXPECT_EQ(after->Slot(1)->picture, before->Slot(1)->picture);
        EXPECT_EQ(after->Slot(2)->picture, after->Slot(1)->picture);
        EXPECT_EQ(after->Slot(3)->picture, after->Slot(1)->picture);
    }
}

TEST_F(GraphicsStoreTest, ASecondPassReplacesWhatWasSaved)
{
    GraphicObject* object = ObjectWith(1, "/d/a.png");
    int cursor = 0;
    ByteBuffer buffer;
    ASSERT_TRUE(table->WriteStoreRecords(buffer, cursor, true));
    const std::int32_t saved = object->Slot(3)->picture;
    EXPECT_EQ(saved, object->Slot(1)->picture);
    // Changes context 1 alone; context 3 goes on holding the first picture until the next pass
    // saves over it.
    object->SetSlotFiles(1, FileSpec(TextString("/d/b.png")), 0, FileSpec(), 0, false);
    // Back to 0 so that the second pass starts again at the first object.
    cursor = 0;
    ASSERT_TRUE(table->WriteStoreRecords(buffer, cursor, true));
    EXPECT_EQ(object->Slot(3)->picture, object->Slot(1)->picture);
    EXPECT_NE(object->Slot(3)->picture, saved);
    // Contexts 1 and 3 now share the entry for b.png, and with no slot left on a.png its entry is
    // dropped.
    EXPECT_EQ(service.EntryCount(), 1u);  // the old picture is gone
}

TEST_F(GraphicsStoreTest, MalformedRecordsAreSkippedWithoutHarm)
{
    ObjectWith(1, "/d/a.png", "7", "8");
    int cursor = 0;
    ByteBuffer good;
    ASSERT_TRUE(table->WriteStoreRecords(good, cursor, false));
    // Built with an explicit length, because the record contains zero bytes that would end a C
    // string early.
    const std::string bytes(good.GetData(), good.GetLength());
    // The first case loses the end mark and two characters of the path while its length word still
    // claims the full size. The second claims 0x7FFFFFFF bytes, and the last gives its first alias
    // 65535 characters. In the second and third a whole record follows the bad length, yet it is
    // not picked up either.
    const std::vector<std::string> damaged = {
        bytes.substr(0, bytes.size() - 6),  // cut short
        std::string("\xff\xff\xff\x7f", 4) + bytes,  // a length past the end
        std::string(4, '\0') + bytes,  // a zero length
        bytes.substr(0, 4) + std::string("\xff\xff", 2) + bytes.substr(6),  // an alias past the record
    };
    for (const std::string& text : damaged) {
        DocumentGraphics reread(open->file.get(), &service);
        ByteBuffer buffer;
        buffer.Append(text.data(), static_cast<std::uint32_t>(text.size()));
        // Damage is not reported as a failure: the read succeeds and the table simply stays empty.
        EXPECT_TRUE(reread.ReadStoreRecords(buffer, DocumentGraphics::kStoreVersion));
        EXPECT_EQ(reread.GetCount(), 0);
    }
}

TEST_F(GraphicsStoreTest, FilesAreLookedForWhereTheDocumentNowIs)
{
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere / "figs");
    WriteAll(elsewhere / "figs" / "p.png", "png");
    // Installed before the document is opened, so that the table the document makes for itself
    // uses this service; the cast below depends on that.
    InstallDocumentGraphics(&service);
    auto renamed = Open(document, "work2.dbf");
    ASSERT_TRUE(renamed->loaded);
    auto* graphics = static_cast<DocumentGraphics*>(renamed->file->GraphicsTable(true));
    ASSERT_NE(graphics, nullptr);
    FileSpec name(TextString("figs/p.png"));
    EXPECT_FALSE(graphics->LocateFile(name, nullptr));

    // Just the name the table works from changes; the document file stays where it is. Relative
    // names are now resolved against the other folder, where the picture exists.
    renamed->file->SetGraphicsName(TextString((elsewhere / "structure.tex").string().c_str()), true, false);
    const std::string folder = Native(FileSpec(TextString((elsewhere.string() + "/").c_str())));
    EXPECT_EQ(Native(FileSpec(graphics->FolderText(0))), folder);
    FileSpec written;
    // Set afresh because LocateFile rewrites its argument: on success it becomes the full path,
    // while the name as written comes back through the second parameter.
    name = FileSpec(TextString("figs/p.png"));
    ASSERT_TRUE(graphics->LocateFile(name, &written));
    EXPECT_EQ(Native(name), folder + "figs/p.png");
    EXPECT_EQ(Native(written), "figs/p.png");
    // A remembered name designates the file through the folder.
    EXPECT_TRUE(graphics->IsSameFile(name, FileSpec(TextString("figs/p.png"))));
    EXPECT_FALSE(graphics->IsSameFile(name, FileSpec(TextString("figs/q.png"))));
    // The document goes before the installation is undone and before the fixture destroys the
    // service its table uses.
    renamed.reset();
    InstallDocumentGraphics(nullptr);
}

// Records of a follower of the table, kept in the database and handed back.
class PlotFiles : public GraphicsTableListener {
public:
    // Clearing sets a flag instead of emptying data, so the test can still compare what was
    // written with what is read back.
    bool HasStoreData() const override { return !data.empty() && !cleared; }
    void ClearStoreData() override { cleared = true; }
    bool WriteStoreRecords(ByteBuffer& buffer, std::int64_t& cursor, std::uint32_t, bool) override
    {
        // One record a call: the cursor counts them.
        if (cursor >= static_cast<std::int64_t>(data.size())) return false;
        buffer.AppendText(data[static_cast<std::size_t>(cursor)].c_str());
        ++cursor;
        // Wraps to 0 with the last record, so a true return with the cursor at 0 means nothing is
        // left. With two records the cursor goes 0 to 1, then 1 to 2 and back to 0.
        if (cursor == static_cast<std::int64_t>(data.size())) cursor = 0;
        return true;
    }
    bool ReadStoreRecord(const ByteBuffer& buffer, std::uint32_t) override
    {
        read.emplace_back(buffer.GetData(), buffer.GetLength());
        return true;
    }
    std::vector<std::string> data;
    std::vector<std::string> read;
    bool cleared = false;
};

// The factory lambda below captures nothing and reads these two when it runs. Pointing gPlotFiles
// at another listener before reopening is therefore enough to give the second document its own.
PlotFiles* gPlotFiles = nullptr;
GraphicsService* gService = nullptr;

TEST_F(GraphicsStoreTest, SavedDocumentFindsItsGraphicsAgain)
{
    WriteAll(dir / "a.png", "png");
    WriteAll(dir / "t.emf", "emf");
    fs::create_directory(dir / "figs");
    WriteAll(dir / "figs" / "b.png", "png");
    // The fixture's document is closed, in the same order as in TearDown, because it was opened
    // before the factory below was in place.
    table.reset();
    paragraphs.clear();
    open.reset();

    PlotFiles writer;
    writer.data = {"first plot", "second plot"};
    gPlotFiles = &writer;
    gService = &service;
    Services().graphicsFactory = [](DocumentFileObject& owner) -> std::unique_ptr<DocumentGraphicsTable> {
        auto made = std::make_unique<DocumentGraphics>(&owner, gService);
        made->AddListener(gPlotFiles, nullptr, 0);
        return made;
    };
    open = Open(document);
    ASSERT_TRUE(open->loaded);
    auto* graphics = static_cast<DocumentGraphics*>(open->file->GraphicsTable(true));
    ASSERT_NE(graphics, nullptr);
    const auto spec = [](const fs::path& p) { return FileSpec(TextString(p.string().c_str())); };
    std::string firstRef, secondRef;
    {
        // This scope ends both references before the document is closed; the texts taken from them
        // survive for the comparison after reopening.
        ElementRef ref;
        ref.Attach(open->file->FindPart("MAIN"), 0, nullptr);
        ASSERT_TRUE(ref.MoveFirst());
        ElementRef second(ref);
        // Two steps on from the first paragraph, so the second object sits on the third.
        ASSERT_TRUE(second.MoveNext() && second.MoveNext());
        graphics->SetContext(0x10001, nullptr);
        // With no aliases given the table numbers them: this object takes 1 and 2, the next 3 and
        // 4, and the counter stands at 5 after reopening.
        GraphicObject* first = graphics->Object(graphics->CreateObjectHere(&ref, nullptr, nullptr, false));
        first->SetSlotFiles(1, spec(dir / "a.png"), 0, spec(dir / "t.emf"), 0x2, false);
        // The second file is known by its name relative to the document.
        GraphicObject* other = graphics->Object(graphics->CreateObjectHere(&second, nullptr, nullptr, false));
        other->SetFileMarks(GraphicObject::kFileMark);
        other->SetSlotFiles(1, spec(dir / "figs" / "b.png"), 0, FileSpec(), 0, false);
        firstRef = ReferenceText(ref);
        secondRef = ReferenceText(second);
    }
    EXPECT_TRUE(graphics->IsModified());

    const fs::path companion = Companion(document, ".lwd");
    ASSERT_TRUE(open->file->CopyStoreTo(1, open->identity(), open->tags.get(), Spec(companion), false));
    // A successful store write leaves the table unmodified and has told the listener to clear its
    // data.
    EXPECT_FALSE(graphics->IsModified());
    EXPECT_TRUE(writer.cleared);
    // Closed before the files are renamed, since some platforms refuse to move a file that is
    // still open.
    open.reset();

    // The document and its database move to another folder with their
    // pictures; the old ones are gone.
    const fs::path moved = dir / "moved";
    fs::create_directories(moved / "figs");
    for (const char* name : {"structure.tex", "structure.lwd", "a.png", "t.emf", "figs/b.png"}) fs::rename(dir / name, moved / name);
    // Dates the document two hours back, which leaves its database the newer of the two.
    fs::last_write_time(moved / "structure.tex", fs::file_time_type::clock::now() - std::chrono::hours(2));

    PlotFiles reader;
    gPlotFiles = &reader;
    auto reopened = Open(moved / "structure.tex");
    ASSERT_TRUE(reopened->loaded);
    auto* table2 = static_cast<DocumentGraphics*>(reopened->file->GraphicsTable(false));
    ASSERT_NE(table2, nullptr);
    ASSERT_EQ(table2->GetCount(), 2);
    EXPECT_FALSE(table2->IsModified());
    // The listener's records come back whole and in the order they were written.
    EXPECT_EQ(reader.read, writer.data);

    const GraphicObject* a = table2->FindByAlias(TextString("1"));
    const GraphicObject* b = table2->FindByAlias(TextString("3"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->TempAlias().str(), "2");
    EXPECT_EQ(b->TempAlias().str(), "4");
    EXPECT_EQ(table2->AliasCounter().str(), "5");
    EXPECT_EQ(ReferenceText(*a->Element()), firstRef);
    EXPECT_EQ(ReferenceText(*b->Element()), secondRef);
    EXPECT_EQ(b->FileMarks(), GraphicObject::kFileMark);
    FileSpec file, temp;
    std::uint32_t fileWord = 0, tempWord = 0;
    bool localCopy = false;
    ASSERT_TRUE(service.GetFilePaths(a->Slot(1)->picture, file, fileWord, temp, tempWord, localCopy));
    // The record was written when the picture lay in the old folder, which no longer has it, so
    // this path can come just from looking beside the moved document.
    EXPECT_EQ(Native(file), Native(spec(moved / "a.png")));
    EXPECT_EQ(Native(temp), Native(spec(moved / "t.emf")));
    EXPECT_EQ(tempWord & 0x2, 0x2u);
    ASSERT_TRUE(service.GetFilePaths(b->Slot(1)->picture, file, fileWord, temp, tempWord, localCopy));
    EXPECT_EQ(Native(file), Native(spec(moved / "figs" / "b.png")));
    // The name as written stays remembered for the next save.
    ASSERT_NE(b->Slot(1)->fileName, nullptr);
    EXPECT_EQ(b->Slot(1)->fileName->FormatPath(kPathStyleSlashes).str(), "figs/b.png");

    // The document goes while its listener still exists, then the process-wide factory is reset so
    // that later tests do not get a table tied to this test's locals.
    reopened.reset();
    Services().graphicsFactory = nullptr;
    gPlotFiles = nullptr;
}

}  // namespace
}  // namespace docfiletest
