// Paragraph access, element reference texts, navigation, the registries
// kept in step with the nodes' reports, range undo, parts of new and of
// sub-documents, and tag references by name.
#include "DocumentFileFixture.h"
#include "DocumentFileText.h"
#include "TokenText.h"
#include "math/MathNodeMakers.h"
#include "store/KeyedTableStore.h"
#include "text/ObjectNodeMakers.h"
#include "text/ObjectText.h"
#include "text/TextNodeMakers.h"

namespace docfiletest {
namespace {

// Gives each test a freshly opened structure.tex and one cursor handle in its main part. Tests
// place the handle with Seek or MoveCursor, act on the paragraph under it through the file object,
// then compare the stored record with what they expect. A record is a header followed by the
// paragraph's content, and the header's first three digits give its own length. Handles made with
// NewElement keep their place while the main handle moves on.
class DocumentParagraphsTest : public DocumentFileFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the node makers are registered before a test can
        // open a paragraph for editing. A failed assertion in here keeps the test body from
        // running, so tests use file, tags and handle without checking them.
        DocumentFileFixture::SetUp();
        RegisterTextNodeMakers();
        RegisterObjectNodeMakers();
        RegisterMathNodeMakers();
        open = Open(kTestData / "latex" / "golden" / "structure.tex");
        ASSERT_TRUE(open->loaded);
        file = open->file.get();
        tags = open->tags.get();
        handle = static_cast<int>(file->OpenCursor(reinterpret_cast<CursorOwner>(open->identity()), tags));
        ASSERT_NE(handle, 0);
    }

    // Moves the handle to the first paragraph whose record holds text.
    bool Seek(const std::string& text)
    {
        // Starting from the first paragraph makes the result independent of where the handle
        // stood. The test comes before the move, so the first paragraph is examined too.
        file->MoveCursor(static_cast<CursorHandle>(handle), DocumentFile::kMoveFirst);
        do {
            // The search covers the header as well as the content, so a text such as "Lists" could
            // also match a tag name. Callers that need a certain kind of paragraph include the end
            // of the header in the text.
            if (Read(*file->Element(handle)).find(text) != std::string::npos) return true;
        } while (file->MoveCursor(static_cast<CursorHandle>(handle), DocumentFile::kMoveNext));
        // The handle is not put back after a failed search; callers assert the result before using
        // it.
        return false;
    }

    // Returns the stored record of the paragraph, header included. Changes still held in an open
    // context show up here only once they are written back.
    static std::string Read(const ElementRef& ref)
    {
        ByteBuffer buffer;
        const std::uint32_t n = ref.ReadInto(buffer);
        // An empty buffer may have no data pointer, and a std::string must not be built from null.
        // Passing the count keeps any zero bytes inside the record.
        return std::string(buffer.GetData() ? buffer.GetData() : "", n);
    }

    std::string Header(const ElementRef& ref) { return docfile::TokenHeader(ByteBuffer(Read(ref).c_str())); }

    // Owns the document. The two pointers below are borrowed from it and are valid only as long as
    // it lives.
    std::unique_ptr<OpenDocument> open;
    DocumentFileObject* file = nullptr;
    TagPropertyStore* tags = nullptr;
    // Zero means no cursor, which is why SetUp asserts that the opened one is not 0.
    int handle = 0;
};

// A reference text names the part first and ends in an undo field, each field closed by ";".
// Turned back into an element, it must reach the same paragraph, both by comparison and by the
// record read there.
TEST_F(DocumentParagraphsTest, ElementReferenceTextsRoundTrip)
{
    ASSERT_TRUE(Seek("Lists"));
    const ElementRef* ref = file->Element(handle);
    const TextString text = file->ElementReferenceText(handle);
    ASSERT_EQ(text.str().rfind("MAIN;", 0), 0u) << text.str();
    ASSERT_EQ(text[text.GetLength() - 1], ';');
    EXPECT_EQ(text.str().substr(text.GetLength() - 3), ";0;");

    // A second handle that has no place yet, so the match below can come only from the text.
    const int other = file->NewElement();
    ASSERT_TRUE(file->SetElementFromText(other, text));
    EXPECT_EQ(file->Element(other)->Compare(*ref), ElementRef::kSame);
    EXPECT_EQ(Read(*file->Element(other)), Read(*ref));

    // Resolving stops after the last ";" it read; an unknown part consumes nothing.
    std::string withTail = text.str() + "rest";
    // Both p and length are passed by reference and advance past what was read: the tail "rest"
    // leaves p on its first letter and length at 4.
    const char* p = withTail.c_str();
    int length = static_cast<int>(withTail.size());
    ElementRef out;
    ASSERT_TRUE(file->ResolveElementRef(p, length, DocumentFileObject::kStoreVersion, out));
    EXPECT_STREQ(p, "rest");
    EXPECT_EQ(length, 4);
    // Dropping four characters removes "MAIN" but keeps its ";", so only the part name is wrong.
    // On failure p must stay where it was.
    const std::string unknown = "NOPART" + text.str().substr(4);
    p = unknown.c_str();
    length = static_cast<int>(unknown.size());
    EXPECT_FALSE(file->ResolveElementRef(p, length, DocumentFileObject::kStoreVersion, out));
    EXPECT_EQ(p, unknown.c_str());
    // Without the undo field the text still resolves.
    const std::string noUndo = text.str().substr(0, text.GetLength() - 2);
    // Cutting the last two characters takes "0;" away and leaves the text ending in the ";" of the
    // field before it.
    EXPECT_TRUE(file->SetElementFromText(other, noUndo.c_str()));
    EXPECT_EQ(file->Element(other)->Compare(*ref), ElementRef::kSame);
}

// Ordinals start at 1, and the count equals the number of records in the part. The moves go
// forward, to the end and backward, so a position worked out from the previous one is checked in
// both directions.
TEST_F(DocumentParagraphsTest, OrdinalsCountFromTheLastPlaceReached)
{
    int ordinal = 0;
    int count = 0;
    file->MoveCursor(static_cast<CursorHandle>(handle), DocumentFile::kMoveFirst);
    ASSERT_TRUE(file->ElementOrdinal(handle, ordinal, count));
    EXPECT_EQ(ordinal, 1);
    EXPECT_EQ(count, static_cast<int>(Records(*file, "MAIN").size()));
    // Five steps on from ordinal 1 give 6. The question is then asked twice without a move,
    // because asking must not itself shift the remembered place.
    for (int i = 0; i < 5; ++i) file->MoveCursor(static_cast<CursorHandle>(handle), DocumentFile::kMoveNext);
    ASSERT_TRUE(file->ElementOrdinal(handle, ordinal, count));
    EXPECT_EQ(ordinal, 6);
    ASSERT_TRUE(file->ElementOrdinal(handle, ordinal, count));
    EXPECT_EQ(ordinal, 6);
    file->MoveCursor(static_cast<CursorHandle>(handle), DocumentFile::kMoveLast);
    ASSERT_TRUE(file->ElementOrdinal(handle, ordinal, count));
    EXPECT_EQ(ordinal, count);
    // Two steps back from the last paragraph, so the ordinal has to fall from count to count - 2.
    file->MoveCursor(static_cast<CursorHandle>(handle), DocumentFile::kMovePrevious);
    file->MoveCursor(static_cast<CursorHandle>(handle), DocumentFile::kMovePrevious);
    ASSERT_TRUE(file->ElementOrdinal(handle, ordinal, count));
    EXPECT_EQ(ordinal, count - 2);
}

// Follows one paragraph of a nested list through its context: open it, take its list tags off one
// by one, and see the header follow. The innermost tag stands last, so "enumerate" goes before
// "itemize".
TEST_F(DocumentParagraphsTest, EditContextsOpenTexParagraphsOnly)
{
    ASSERT_TRUE(Seek("Inner one."));
    ElementRef* ref = file->Element(handle);
    DocumentContext* context = file->EditContextFor(*ref, tags);
    ASSERT_NE(context, nullptr);
    // This second opening has to be matched by a second release, hence the two ReleaseContext
    // calls further down.
    EXPECT_EQ(file->EditContextFor(*ref, tags), context);  // cached, use count raised
    ASSERT_NE(context->ParagraphTag(), nullptr);
    EXPECT_STREQ(docfile::TagRefName(*context->ParagraphTag(), false).c_str(), "Body Text");
    ASSERT_EQ(context->GetTagCount(), 2);
    EXPECT_STREQ(docfile::TagRefName(*context->GetTagAt(1), false).c_str(), "enumerate");
    // Opening a paragraph must leave no edit lock behind.
    EXPECT_EQ(file->EditLock(), 0);

    // Fewer text tags in the context: the header keeps as many "et" as it has.
    ASSERT_TRUE(context->RemoveLastTextTag());
    ByteBuffer buffer;
    ASSERT_GT(file->RefreshHeader(*ref, *context, buffer), 0);
    std::string header(buffer.GetData(), buffer.GetLength());
    EXPECT_NE(header.find("et=\"itemize\""), std::string::npos) << header;
    EXPECT_EQ(header.find("enumerate"), std::string::npos) << header;
    ASSERT_TRUE(context->RemoveLastTextTag());
    ASSERT_GT(file->RefreshHeader(*ref, *context, buffer), 0);
    header.assign(buffer.GetData(), buffer.GetLength());
    EXPECT_EQ(header.find(" et="), std::string::npos) << header;
    // The length digits have to be rewritten when tags go, since readers split header from content
    // by them.
    EXPECT_EQ(std::stoi(header.substr(0, 3)), static_cast<int>(header.size()));

    // The changed paragraph's current text: the refreshed header and the
    // context's content.
    context->SetTimeStampFlag(true);
    // The flag set above marks the context as changed, so the token is built from the context and
    // not from the old stored record, which still has its "et" entries.
    ASSERT_GT(file->GetParagraphToken(handle, buffer), 0u);
    const std::string token(buffer.GetData(), buffer.GetLength());
    EXPECT_EQ(token.find(" et="), std::string::npos) << token;
    EXPECT_NE(token.find("Inner one."), std::string::npos) << token;
    file->ReleaseContext(*ref);
    file->ReleaseContext(*ref);

    // A header without a type is never opened.
    ASSERT_TRUE(file->InsertParagraphAfter(handle, kHeaderPlain, false, open->identity(), nullptr));
    // Three digits and the four characters of "<p >" make 7. The insertion has also moved the
    // handle onto the new paragraph.
    EXPECT_EQ(Read(*file->Element(handle)), "007<p >");
    EXPECT_EQ(file->EditContextFor(*file->Element(handle), tags), nullptr);
}

// An edit lives in the context until a flush writes it to the record. The flush clears the changed
// flag, so a second one finds nothing to do and returns false.
TEST_F(DocumentParagraphsTest, FlushWritesChangedParagraphsBack)
{
    ASSERT_TRUE(Seek("Inner two."));
    ElementRef* ref = file->Element(handle);
    DocumentContext* context = file->EditContextFor(*ref, tags);
    ASSERT_NE(context, nullptr);
    // Removing the tag alters only the context; the flag on the next line is what presents the
    // paragraph as changed.
    ASSERT_TRUE(context->RemoveLastTextTag());
    context->SetTimeStampFlag(true);
    EXPECT_TRUE(file->FlushOpenParagraphs(0, open->identity()));
    EXPECT_FALSE(context->TimeStampFlag());
    const std::string record = Read(*ref);
    EXPECT_EQ(record.find("enumerate"), std::string::npos) << record;
    EXPECT_NE(record.find("Inner two."), std::string::npos) << record;
    // Nothing changed since: nothing written.
    EXPECT_FALSE(file->FlushOpenParagraphs(0, open->identity()));
    file->ReleaseContext(*ref);
}

// Nodes report label changes through OnContentChange, whose second argument here is 1 for a new
// label, 3 for a rename and 6 for a removal. For a new label the result is 2 when it is registered
// and 1 when it is refused. The entry counts of 1 also rely on structure.tex having no labels of
// its own.
TEST_F(DocumentParagraphsTest, LabelReportsOfTheNodes)
{
    ASSERT_TRUE(Seek("The first paragraph"));
    ElementRef* ref = file->Element(handle);
    DocumentContext* context = file->EditContextFor(*ref, tags);
    ASSERT_NE(context, nullptr);
    objtext::NameKeyRecord record{"eq:new", 4, TextString(), false};
    EXPECT_EQ(context->OnContentChange(1, 1, &record, nullptr), 2);
    EXPECT_EQ(file->Labels()->KindsOf("eq:new"), 4u);
    // A second label of a clashing kind under that name is refused.
    objtext::NameKeyRecord clash{"eq:new", 0x10, TextString(), false};
    EXPECT_EQ(context->OnContentChange(1, 1, &clash, nullptr), 1);
    EXPECT_EQ(file->Labels()->EntryCount(), 1);

    // Renaming to a name in use still moves the entry.
    objtext::NameKeyRecord other{"eq:other", 4, TextString(), false};
    context->OnContentChange(1, 1, &other, nullptr);
    objtext::NameKeyRecord rename{"eq:other", 4, "eq:new", true};
    // In a rename the first field is the new name and the third the old one: "eq:new" disappears
    // and "eq:other" now has two entries.
    context->OnContentChange(1, 3, &rename, nullptr);
    EXPECT_EQ(file->Labels()->KindsOf("eq:new"), 0u);
    int named = 0;
    file->Labels()->ForEach([&](const TextString& name, const LabelRegistry::Entry&) { named += name.str() == "eq:other"; });
    EXPECT_EQ(named, 2);

    objtext::NameKeyRecord removed{"eq:other", 4, TextString(), false};
    // One removal takes one of the two entries of the same name, so the name stays registered with
    // kind 4.
    context->OnContentChange(1, 6, &removed, nullptr);
    EXPECT_EQ(file->Labels()->EntryCount(), 1);
    ByteBuffer list;
    EXPECT_EQ(file->ListLabels(list, 0xFF, open->identity()), 1);
    EXPECT_EQ(file->LabelKindsInDocument(open->identity(), "eq:other"), 4u);
    file->ReleaseContext(*ref);
}

TEST_F(DocumentParagraphsTest, LabelsOfAParagraphBeingParsedAreNotAddedTwice)
{
    ASSERT_TRUE(Seek("The first paragraph"));
    ElementRef* ref = file->Element(handle);
    DocumentContext* context = file->EditContextFor(*ref, tags);
    ASSERT_NE(context, nullptr);
    // While the parse lock is held, a report of a new label returns 0 and leaves the registry
    // alone. The lock has to be ended with the same kind it was begun with.
    ASSERT_TRUE(file->BeginEdit(handle, DocumentFileObject::kLockParse));
    objtext::NameKeyRecord record{"while-parsing", 4, TextString(), false};
    EXPECT_EQ(context->OnContentChange(1, 1, &record, nullptr), 0);
    EXPECT_EQ(file->Labels()->KindsOf("while-parsing"), 0u);
    EXPECT_TRUE(file->EndEdit(handle, DocumentFileObject::kLockParse));
    file->ReleaseContext(*ref);
}

TEST_F(DocumentParagraphsTest, RangeMovedToUndoAndBack)
{
    // Two paragraphs: a heading and the body paragraph after it, which
    // gets a label.
    ASSERT_TRUE(Seek("tag=\"subsection\" >Lists"));
    // Copies of the handle's place, so that the range stays marked while the handle itself is
    // moved elsewhere.
    const int first = file->NewElement(file->Element(handle));
    file->MoveCursor(static_cast<CursorHandle>(handle), DocumentFile::kMoveNext);
    const int last = file->NewElement(file->Element(handle));
    ASSERT_TRUE(file->Labels()->Add("lab", 4, *file->Element(last), false) == LabelRegistry::kAdded);
    const std::string firstText = Read(*file->Element(first));
    const std::string lastText = Read(*file->Element(last));
    const std::size_t records = Records(*file, "MAIN").size();
    const int outline = file->Outline()->Count();

    // The handle stands before the range.
    ASSERT_TRUE(Seek("Unnumbered"));
    const int before = file->NewElement(file->Element(handle));
    // Taking the range out of the part also takes out what was registered for it: two records, the
    // label, and one outline entry, as only the first paragraph is a heading.
    ASSERT_TRUE(file->SaveRangeForUndo(before, nullptr, first, last));
    EXPECT_EQ(Records(*file, "MAIN").size(), records - 2);
    EXPECT_EQ(file->Labels()->KindsOf("lab"), 0u);
    EXPECT_EQ(file->Outline()->Count(), outline - 1);
    EXPECT_TRUE(file->IsChangePending(before));

    // The restored range goes in at this handle, which afterwards stands on the last restored
    // paragraph.
    ASSERT_TRUE(file->RestoreRangeFromUndo(before, tags));
    const std::vector<std::string> after = Records(*file, "MAIN");
    EXPECT_EQ(after.size(), records);
    // Back in place, the label on the restored body paragraph, the
    // heading in the outline with its level.
    EXPECT_EQ(Read(*file->Element(before)), lastText);
    const LabelRegistry::Entry* entry = nullptr;
    ASSERT_TRUE(file->Labels()->Find("lab", 4, &entry));
    EXPECT_EQ(Read(entry->element), lastText);
    EXPECT_EQ(file->Outline()->Count(), outline);
    ByteBuffer list;
    file->ListOutline(list, tags);
    // The list separates its strings with zero bytes, so the pattern needs an explicit length:
    // five letters, the zero and "2" make 7. The literal is split because "\02" written together
    // would be read as one octal escape.
    EXPECT_NE(std::string(list.GetData(), list.GetLength())
                  .find(std::string("Lists\0"
                                    "2",
                                    7)),
              std::string::npos);
    // The heading must be back exactly once, neither lost nor inserted twice.
    EXPECT_EQ(std::count(after.begin(), after.end(), firstText), 1);
    EXPECT_FALSE(file->DiscardPartChange(before));
    EXPECT_FALSE(file->IsChangePending(before));
}

// With the keep flag set, a pending change survives a discard, which then returns true; with the
// flag off, the discard returns false.
TEST_F(DocumentParagraphsTest, KeptChangeDeletesWithoutCopying)
{
    ASSERT_TRUE(Seek("Lists"));
    const int first = file->NewElement(file->Element(handle));
    const int last = file->NewElement(file->Element(handle));
    // Begins a change without naming a range, since 0 is no handle, so that the keep flag can be
    // set before anything is deleted.
    ASSERT_TRUE(file->SaveRangeForUndo(first, nullptr, 0, 0));
    file->SetPendingChangeKeep(first, true);
    const std::size_t records = Records(*file, "MAIN").size();
    // Both handles stand on the same paragraph, a range of one, so the part loses a single record.
    ASSERT_TRUE(file->SaveRangeForUndo(first, nullptr, first, last));
    EXPECT_EQ(Records(*file, "MAIN").size(), records - 1);
    EXPECT_TRUE(file->DiscardPartChange(first));  // kept: nothing happens
    file->SetPendingChangeKeep(first, false);
    EXPECT_FALSE(file->DiscardPartChange(first));
}

TEST_F(DocumentParagraphsTest, OutlineNavigation)
{
    file->MoveCursor(static_cast<CursorHandle>(handle), DocumentFile::kMoveFirst);
    // The second argument picks the move: 2 goes to the previous heading, 1 to the next, and 0 to
    // the entry whose index follows. Nothing comes before the first paragraph, so this one fails.
    EXPECT_FALSE(file->GoToOutlineEntry(handle, 2, 0, tags));
    ASSERT_TRUE(file->GoToOutlineEntry(handle, 1, 0, tags));  // next after the first: the second
    EXPECT_NE(Read(*file->Element(handle)).find("[Short]"), std::string::npos);
    // Indexes start at 0: Introduction, Short, Unnumbered, Lists makes "Lists" entry 3.
    ASSERT_TRUE(file->GoToOutlineEntry(handle, 0, 3, tags));
    EXPECT_NE(Read(*file->Element(handle)).find(">Lists"), std::string::npos);
    TextString heading;
    ByteBuffer buffer;
    file->MoveCursor(static_cast<CursorHandle>(handle), DocumentFile::kMoveNext);
    // From a paragraph below the heading, the description gives the heading it falls under and the
    // paragraph's own reference text.
    ASSERT_TRUE(file->DescribeElement(handle, tags, heading, buffer, true));
    EXPECT_STREQ(heading.c_str(), "Lists");
    EXPECT_EQ(std::string(buffer.GetData()), file->ElementReferenceText(handle).str());
    // Labels: the jump lands on the label's paragraph.
    const int target = file->NewElement(file->Element(handle));
    ASSERT_EQ(file->Labels()->Add("here", 4, *file->Element(target), false), LabelRegistry::kAdded);
    // Moves away from the target first, so that only the jump can bring the handle back to it.
    file->MoveCursor(static_cast<CursorHandle>(handle), DocumentFile::kMoveFirst);
    std::uint32_t kind = 0;
    ASSERT_TRUE(file->GoToLabel(handle, "here", 0xFF, &kind));
    EXPECT_EQ(kind, 4u);
    EXPECT_EQ(file->Element(handle)->Compare(*file->Element(target)), ElementRef::kSame);
}

// A new document: one empty paragraph with the default tag; sub-document
// parts numbered once for the program run, in the application's database.
TEST_F(DocumentParagraphsTest, PartsOfNewAndSubDocuments)
{
    const fs::path empty = dir / "empty.tex";
    WriteAll(empty, "\\documentclass{article}\n\\begin{document}\n\\end{document}\n");
    auto blank = Open(empty, "blank.dbf");
    ASSERT_TRUE(blank->loaded);
    const std::vector<std::string> main = Records(*blank->file, "MAIN");
    ASSERT_EQ(main.size(), 1u);
    // The header is 35 characters from "<" to ">", and with its three digits 38. Supplying this
    // paragraph must not count as a modification.
    EXPECT_EQ(main[0], "038<p type=\"texpara\" tag=\"Body Text\" >");
    EXPECT_FALSE(blank->file->IsModified(blank->identity()));

    // Declared before the two documents that use it, so it is destroyed after them.
    KeyedTableStore shared(pages);
    ASSERT_TRUE(shared.Open(TextString((dir / "shared.dbf").string().c_str()), 1, 2, true));
    auto a = Open(kTestData / "latex" / "golden" / "frontmatter.tex", "a.dbf", &shared);
    auto b = Open(kTestData / "latex" / "golden" / "math.tex", "b.dbf", &shared);
    ASSERT_TRUE(a->loaded && b->loaded);
    // The addresses of these variables serve as the sub-documents' identities, so the variables
    // have to outlive the parts opened under them.
    const int subA = 1;
    const int subB = 2;
    const int subC = 3;
    ASSERT_TRUE(a->file->OpenPart(&subA, a->tags.get(), DocumentFileObject::kPartFrontMatterCopy));
    const std::string nameA = a->file->PartOf(&subA)->Name().str();
    ASSERT_EQ(nameA.rfind("BIN", 0), 0u);
    // The name is "BIN" and four digits. Later numbers are compared with this one and not with
    // fixed values, because the numbering runs on through the whole program.
    const int numberA = std::stoi(nameA.substr(3));
    EXPECT_EQ(nameA.size(), 7u);
    EXPECT_EQ(a->file->PartOf(&subA)->Store(), &shared);
    EXPECT_EQ(Records(*a->file, nameA.c_str()), Records(*a->file, "Abstract"));
    EXPECT_EQ(a->file->PartFlags(&subA), DocumentFileObject::kPartFrontMatterCopy);

    // Closing the first sub-document frees its part but not its number.
    ASSERT_TRUE(a->file->ReleaseDocument(&subA, 2));
    EXPECT_EQ(a->file->PartOf(&subA), nullptr);
    ASSERT_TRUE(b->file->OpenPart(&subB, b->tags.get(), DocumentFileObject::kPartTagBody));
    // The other document gets the next number even though the first part is already released: the
    // numbering is shared, and a freed number is not given out again.
    EXPECT_EQ(std::stoi(b->file->PartOf(&subB)->Name().str().substr(3)), numberA + 1);
    // A new sub-document part starts with one empty paragraph.
    EXPECT_EQ(b->file->PartOf(&subB)->RecordCount(0), 1);

    // Text tags are refused in a part whose binding flags forbid them.
    ASSERT_TRUE(a->file->OpenPart(&subC, a->tags.get(), DocumentFileObject::kPartNoTextTags));
    EXPECT_EQ(std::stoi(a->file->PartOf(&subC)->Name().str().substr(3)), numberA + 2);
    const int at = static_cast<int>(a->file->OpenCursor(reinterpret_cast<CursorOwner>(&subC), a->tags.get()));
    ASSERT_NE(at, 0);
    // The token asks for the tag "quote" and a text tag. In this part both give way to the default
    // paragraph header, so the length falls from 47 to 38 while the content "Text" is kept.
    ASSERT_TRUE(a->file->InsertParagraphToken(at, &subC, ByteBuffer("047<p type=\"texpara\" tag=\"quote\" et=\"itemize\" >Text"), false,
                                              a->tags.get(), true));
    EXPECT_EQ(Read(*a->file->Element(at)), "038<p type=\"texpara\" tag=\"Body Text\" >Text");
    // A handle left standing in a released part is detached, not left dangling.
    ASSERT_TRUE(a->file->ReleaseDocument(&subC, 2));
    EXPECT_FALSE(a->file->IsValidCursor(static_cast<CursorHandle>(at)));
    ASSERT_TRUE(b->file->ReleaseDocument(&subB, 2));
}

TEST_F(DocumentParagraphsTest, FirstParagraphSplitOnlyWhenOpen)
{
    ByteBuffer header;
    // Filled beforehand to show that a refused call empties the buffer and does not leave old
    // content in it.
    ByteBuffer content("stale");
    EXPECT_FALSE(file->CopyFirstParagraph(header, content, open->identity()));
    EXPECT_EQ(content.GetLength(), 0u);
    file->MoveCursor(static_cast<CursorHandle>(handle), DocumentFile::kMoveFirst);
    // Opening the first paragraph is what lets the same call succeed below, with the header and
    // the content in separate buffers.
    ASSERT_NE(file->EditContextFor(*file->Element(handle), tags), nullptr);
    ASSERT_TRUE(file->CopyFirstParagraph(header, content, open->identity()));
    const std::string record = Read(*file->Element(handle));
    EXPECT_EQ(std::string(header.GetData(), header.GetLength()), record.substr(0, header.GetLength()));
    EXPECT_EQ(std::string(content.GetData(), content.GetLength()), "Introduction");
    file->ReleaseContext(*file->Element(handle));
}

TEST_F(DocumentParagraphsTest, PartAsTextAndBack)
{
    const std::vector<std::string> records = Records(*file, "MAIN");
    ByteBuffer text;
    // Each record is wrapped as \PARA{record}, in document order, and the same form is read back
    // by InsertParagraphText.
    ASSERT_TRUE(file->GetPartAsTeX(open->identity(), text));
    const std::string all(text.GetData(), text.GetLength());
    ASSERT_EQ(all.rfind("\\PARA{" + records[0] + "}", 0), 0u);

    // Text that does not begin with a paragraph group changes nothing.
    EXPECT_FALSE(file->InsertParagraphText(open->identity(), "plain text", 10));
    EXPECT_EQ(Records(*file, "MAIN"), records);
    // The groups replace the part's paragraphs; text after the last group is left.
    const std::string two = "\\PARA{" + records[1] + "}\\PARA{" + records[0] + "}trailing";
    ASSERT_TRUE(file->InsertParagraphText(open->identity(), two.c_str(), static_cast<std::uint32_t>(two.size())));
    EXPECT_EQ(Records(*file, "MAIN"), (std::vector<std::string>{records[1], records[0]}));
    ASSERT_TRUE(file->InsertParagraphText(open->identity(), all.c_str(), static_cast<std::uint32_t>(all.size())));
    EXPECT_EQ(Records(*file, "MAIN"), records);
    // A counted block's body (verbatim text) holds braces that do not
    // balance: the paragraph group runs past it to its own end.
    const std::string verbatim = records[0] + " \\QTv{00003}{a}b}, \\QTvs{00002}{{x} and more text here.";
    const std::string withBlock = "\\PARA{" + verbatim + "}";
    ASSERT_TRUE(file->InsertParagraphText(open->identity(), withBlock.c_str(), static_cast<std::uint32_t>(withBlock.size())));
    EXPECT_EQ(Records(*file, "MAIN"), std::vector<std::string>{verbatim});
}

// The star is kept beside the tag and is not part of its identity: both names give the same tag id
// and compare equal, and only the name written back differs.
TEST_F(DocumentParagraphsTest, StarredTagNames)
{
    const TagRef starred = docfile::TagRefFromName(*tags, "subsection*");
    const TagRef plain = docfile::TagRefFromName(*tags, "subsection");
    EXPECT_TRUE(docfile::TagRefStarred(starred));
    EXPECT_FALSE(docfile::TagRefStarred(plain));
    EXPECT_EQ(starred.tagId, plain.tagId);
    EXPECT_TRUE(TagEquals(starred, plain));
    EXPECT_STREQ(docfile::TagRefName(starred, false).c_str(), "subsection*");
    EXPECT_STREQ(docfile::TagRefName(plain, false).c_str(), "subsection");
    // A starred heading keeps the level of its plain form; level 0 means the tag is no heading.
    EXPECT_EQ(docfile::HeadingLevel(*tags, "subsection*"), 2);
    EXPECT_EQ(docfile::HeadingLevel(*tags, "Body Text"), 0);
}

}  // namespace
}  // namespace docfiletest
