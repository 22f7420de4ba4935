// An editor's port on its part: the part bound while the port lives, the
// editor's document questions answered for that part, and an embedded
// editor's content taken as paragraph text.
#include <gtest/gtest.h>

#include "DocumentFileFixture.h"
#include "PartPort.h"

using namespace docfiletest;

namespace {

class PartPortTest : public DocumentFileFixture {};

std::string Text(const ByteBuffer& buffer) { return std::string(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength()); }

TEST_F(PartPortTest, APortHoldsItsPartAndAnswersForIt)
{
    auto open = Open(kTestData / "latex" / "golden" / "structure.tex");
    ASSERT_TRUE(open->loaded);
    DocumentFileObject& file = *open->file;
    const std::vector<std::string> records = Records(file, "MAIN");
    ASSERT_GE(records.size(), 2u);
    ByteBuffer expected;
    ASSERT_TRUE(file.GetPartAsTeX(open->identity(), expected));

    // The port is the part's one key, as an editor's is. The part is told
    // by its name: its cursor goes with its last key and is made again when
    // the port binds it (an address compared across that is the allocator's
    // reuse, which the address checker never gives).
    ASSERT_NE(file.FindPart("MAIN"), nullptr);
    ASSERT_EQ(file.PartOf(open->identity()), file.FindPart("MAIN"));
    ASSERT_TRUE(file.ReleaseDocument(open->identity(), 0));
    auto owned = std::make_unique<PartPort>(0, &file, open->tags.get(), nullptr);
    const void* key = owned->Key();
    {
        PartPort& port = *owned;
        ASSERT_TRUE(port.IsAttached());
        ASSERT_NE(file.PartOf(port.Key()), nullptr);
        EXPECT_EQ(file.PartOf(port.Key()), file.FindPart("MAIN"));
        ByteBuffer tex;
        ASSERT_TRUE(port.GetPartAsTeX(tex));
        EXPECT_EQ(Text(tex), Text(expected));

        // Content is taken only by an embedded editor, and only as
        // paragraph groups; anything else leaves the part as it was.
        const std::string swapped = "\\PARA{" + records[1] + "}\\PARA{" + records[0] + "}";
        struct Case {
            std::uint32_t flags;
            std::string content;
            bool taken;
            std::vector<std::string> after;
        };
        for (const Case& c : {Case{0, swapped, false, records}, Case{PartPort::kEmbeddedEditor, "plain", false, records},
                              Case{PartPort::kEmbeddedEditor, swapped, true, {records[1], records[0]}}}) {
            SCOPED_TRACE(c.content);
            port.SetFlags(c.flags);
            EXPECT_EQ(port.Attach(c.content.c_str()), c.taken);
            std::vector<std::string> now = Records(file, "MAIN");
            now.resize(c.after.size() <= now.size() ? c.after.size() : now.size());
            EXPECT_EQ(now, c.after);
        }
        ASSERT_TRUE(port.ResetModified());
        EXPECT_FALSE(port.IsModified());
        EXPECT_FALSE(port.LastModified());
        port.SetFlags(0);
    }
    owned.reset();
    // Released with the port.
    EXPECT_EQ(file.PartOf(key), nullptr);
}

// A port answers that its document is loading only while the load runs
// (asked from the document file's callbacks in the middle of it), and no
// longer once a load has ended, whether it succeeded or failed.
TEST_F(PartPortTest, APortSaysWhetherItsDocumentIsLoading)
{
    struct Watcher : DocumentFileCallbacks {
        PartPort* port = nullptr;
        std::vector<bool> seen;
        std::uint16_t EngineDocumentNumber() override
        {
            seen.push_back(port->IsLoading());
            return 0;
        }
    };
    for (const bool good : {true, false}) {
        SCOPED_TRACE(good ? "loaded" : "failed");
        Watcher watcher;
        TagPropertyStore tags(TagStoreServices{&settings, nullptr});
        FilterLibrary filter(FileSpec(TextString(kLatexLibrary.c_str())));
        DocumentFileObject file(pages, nullptr, false, &watcher);
        PartPort port(0, &file, &tags, nullptr);
        watcher.port = &port;
        EXPECT_FALSE(port.IsLoading());
        const fs::path document = good ? kTestData / "latex" / "golden" / "structure.tex" : dir / "missing.tex";
        EXPECT_EQ(file.Load(Spec(dir / (good ? "a.dbf" : "b.dbf")), Spec(Companion(document, ".lwd")), Spec(Companion(document, ".lwb")),
                            Spec(document), &filter, &tags),
                  good);
        if (good) {
            ASSERT_FALSE(watcher.seen.empty());
            EXPECT_TRUE(watcher.seen.front());
        }
        EXPECT_FALSE(port.IsLoading());
    }
}

}  // namespace
