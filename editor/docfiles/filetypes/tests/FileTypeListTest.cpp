// File type lists loaded from the settings, filtered by kind, code letters
// and library files, and searched.
#include <gtest/gtest.h>

#include "ByteBuffer.h"
#include "FileTypeList.h"
#include "editor/docfiles/tests/ScratchSettings.h"

namespace {

// Section numbers that Names() ties to section names. The test with 999 relies on that number
// having no name here.
constexpr int kTypes = 744;
constexpr int kMore = 745;

// Settings with four types in one section and one in a second, varied enough that each filter rule
// shows in the result.
class FileTypes : public ScratchSettings {
protected:
    std::vector<std::pair<int, std::string>> Names() const override { return {{kTypes, "FileTypes"}, {kMore, "MoreTypes"}}; }
    void SetUp() override
    {
        // Has to run first: db_ and PutNamed, used from here on, are inherited from this base.
        ScratchSettings::SetUp();
        PutNamed(kTypes, "a", "LaTeX,T,latex.so,IOSR,latex,.tex");
        // The only entry of kind G; the others are all T.
        PutNamed(kTypes, "b", "Picture,G,gfx.so,IO,,.png");
        PutNamed(kTypes, "c", "Rich Text,T,rtf.so,I,rtf,.rtf");
        // The only entry without the code "I", so codes such as "IR" leave it out.
        PutNamed(kTypes, "d", "Web Page,T,web.so,XO,web,.htm");
        // Placed in the second section to show that numbering continues across sections.
        PutNamed(kMore, "e", "Plain Text,T,text.so,IXR,,.txt");
    }
    // Joins id and description, as in "1:LaTeX", so that one comparison checks the choice of
    // entries, their order and their numbering.
    std::vector<std::string> Descriptions(const FileTypeList& list) const
    {
        std::vector<std::string> out;
        FileTypeCursor cursor;
        while (const FileType* entry = list.NextEntry(cursor)) {
            TextString field;
            entry->GetField(1, field);
            out.push_back(std::to_string(entry->Id()) + ":" + field.str());
        }
        return out;
    }
};

TEST(FileType, FieldsAndTheFilterItem)
{
    const FileType entry(TextString("LaTeX Document,T,latex.so,IOSR,latex,.tex"), 3);
    EXPECT_EQ(entry.Kind(), 'T');
    const char* expected[] = {"LaTeX Document", "latex.so", "IOSR", "latex", ".tex"};
    for (int field = 1; field <= 5; ++field) {
        TextString out;
        ASSERT_TRUE(entry.GetField(field, out)) << field;
        EXPECT_EQ(out.str(), expected[field - 1]) << field;
    }
    TextString out;
    EXPECT_FALSE(entry.GetField(0, out));
    EXPECT_FALSE(entry.GetField(6, out));
    ByteBuffer buffer;
    entry.AppendFilterItem(buffer);
    const std::string item(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength());
    // The length is given because the text holds a zero byte, where a plain C string would end.
    // The 29 bytes are 22 for the description part, a zero, 5 for the pattern and the final zero.
    EXPECT_EQ(item, std::string("LaTeX Document (*.tex)\0*.tex\0", 29));
    // Without commas every field starts at the beginning.
    const FileType bare(TextString("nothing"), 1);
    ASSERT_TRUE(bare.GetField(5, out));
    EXPECT_EQ(out.str(), "nothing");
    // The copy drops the id 3 of its source.
    EXPECT_EQ(entry.Copy()->Id(), -1);
}

TEST_F(FileTypes, KindsAndCodesChooseTheEntriesAndIdsStayConsecutive)
{
    struct Case {
        const char* kinds;
        const char* codes;
        std::vector<std::string> expected;
    };
    // With "T" and "IR", Web Page has only "XO" and is skipped, so Plain Text gets id 3 rather
    // than 4. In the case of "OP" no entry has a "P", which shows that one shared letter is
    // enough.
    const Case cases[] = {
        {"T", "IR", {"1:LaTeX", "2:Rich Text", "3:Plain Text"}},
        {"T", "OSR", {"1:LaTeX", "2:Web Page", "3:Plain Text"}},
        {"T", "IXR", {"1:LaTeX", "2:Rich Text", "3:Web Page", "4:Plain Text"}},
        {"G", "OP", {"1:Picture"}},
        {"TG", "O", {"1:LaTeX", "2:Picture", "3:Web Page"}},
        {"Q", "IOSRX", {}},
    };
    // One list serves all cases, so each load must also discard the previous entries and number
    // from 1 again.
    FileTypeList list(db_.get(), kTypes, kMore);
    for (const Case& c : cases) {
        list.LoadAll(c.kinds, c.codes);
        EXPECT_EQ(Descriptions(list), c.expected) << c.kinds << " " << c.codes;
    }
}

TEST_F(FileTypes, AFolderKeepsOnlyTypesWhoseLibraryIsThereOrWhoseNameIsAsked)
{
    // An empty file will do, since only its existence is tested.
    WriteFile("latex.so", "");
    FileTypeList list(db_.get(), kTypes);
    // LaTeX, Rich Text and Web Page all pass the kind and code filter; the missing libraries
    // remove the last two.
    list.Load("T", "IOX", FileSpec(TextString((dir_ + "/").c_str())));
    EXPECT_EQ(Descriptions(list), (std::vector<std::string>{"1:LaTeX"}));
    // web.so is still missing, so Web Page can only come in through its field 4, "web".
    list.LoadFrom("T", "IOX", FileSpec(TextString((dir_ + "/").c_str())), TextString("web"));
    EXPECT_EQ(Descriptions(list), (std::vector<std::string>{"1:LaTeX", "2:Web Page"}));
}

TEST_F(FileTypes, FindAddRemoveAndPositions)
{
    FileTypeList list(db_.get(), kTypes, kMore);
    // Gives LaTeX 1, Rich Text 2, Web Page 3 and Plain Text 4; Picture is dropped for its kind.
    list.LoadAll("T", "IOSRX");
    int id = 0;
    EXPECT_TRUE(list.Find(TextString(".TEX"), 5, id, -1));
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(list.Find(TextString("RTF.SO"), 2, id, -1));
    EXPECT_EQ(id, 2);
    EXPECT_FALSE(list.Find(TextString(".tex"), 5, id, 2)) << "the search starts at the entry of the start id";
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(list.Find(TextString(".tex"), 5, id, 99)) << "an unknown start id finds nothing";
    EXPECT_FALSE(list.Find(TextString("IOSR"), 3, id, -1)) << "only fields 1, 2 and 5 are searched";
    // Comparing pointers is valid because both calls return the stored entry itself, not a copy.
    EXPECT_EQ(list.FindEntry(TextString("web page"), 1, -1), list.EntryById(3));

    // Same text as entry 2 but another id, to show that only the text decides.
    const FileType again(TextString("Rich Text,T,rtf.so,I,rtf,.rtf"), 40);
    EXPECT_EQ(list.Add(again, true), 2) << "an entry already there keeps its id";
    EXPECT_EQ(list.Count(), 4);
    const FileType fresh(TextString("Markdown,T,md.so,I,,.md"), 40);
    // The entry's own id 40 is ignored without keepId; the last id, 4, gives 5.
    EXPECT_EQ(list.Add(fresh, false), 5);
    EXPECT_EQ(list.Add(FileType(TextString("Other,T,o.so,I,,.o"), 40), true), 40);
    EXPECT_TRUE(list.Remove(5));
    EXPECT_FALSE(list.Remove(5));
    // After the removal the ids are 1, 2, 3, 4 and 40, so position 5 and id 40 name the same
    // entry.
    const FileType* entry = list.EntryAt(5, id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(id, 40);
    EXPECT_EQ(list.EntryAt(6, id), nullptr);
    EXPECT_EQ(id, -1);
}

TEST_F(FileTypes, TheCursorOfAnEmptyListEndsAtOnce)
{
    FileTypeList unnamed(db_.get(), 999);
    // These kinds and codes would accept every entry of the first section, so a count of 0 shows
    // that it was not read instead.
    unnamed.LoadAll("TG", "IOSRX");
    EXPECT_EQ(unnamed.Count(), 0) << "a section without a name lists nothing, not the first section";
    FileTypeList list(db_.get(), 0);
    list.LoadAll("T", "I");
    FileTypeCursor cursor;
    EXPECT_EQ(list.NextEntry(cursor), nullptr);
    EXPECT_EQ(cursor.position, -1);
    // Asked a second time to check that the end marker holds.
    EXPECT_EQ(list.NextEntry(cursor), nullptr);
    EXPECT_EQ(cursor.position, -1);
}

}  // namespace

TEST(FileTypeListText, FilterStringPatternAndSort)
{
    // Without settings nothing can be loaded, so the list is filled through Add alone.
    FileTypeList list(nullptr, 0);
    ByteBuffer empty;
    int position = 7;
    EXPECT_EQ(list.BuildFilterString(empty, 1, position), 0);
    EXPECT_EQ(std::string(empty.GetData(), empty.GetLength()), std::string(1, '\0'));
    // No entry has the wanted id, so the caller's 7 must survive.
    EXPECT_EQ(position, 7);
    EXPECT_TRUE(list.BuildAllTypesPattern().IsEmpty());
    list.Add(FileType(TextString("PNG picture,G,png.so,IB,,.png"), 1), true);
    // The "0" in "I0" keeps this type out of the all-types pattern, yet it still counts as one of
    // the three filter entries below.
    list.Add(FileType(TextString("Hidden,G,h.so,I0,,.hid"), 2), true);
    list.Add(FileType(TextString("EPS picture,G,eps.so,IV,,.eps"), 3), true);
    ByteBuffer filter;
    EXPECT_EQ(list.BuildFilterString(filter, 3, position), 3);
    EXPECT_EQ(position, 3);
    const std::string text(filter.GetData(), filter.GetLength());
    // 19 bytes of description, a zero and the 5 of "*.png" make 25; the zero after the pattern is
    // not part of this comparison.
    EXPECT_EQ(text.substr(0, 25), std::string("PNG picture (*.png)\0*.png\0", 25));
    EXPECT_EQ(text.back(), '\0');
    // Two zeros close the text: one ends the last pattern, the other the list.
    EXPECT_EQ(text[text.size() - 2], '\0');
    EXPECT_EQ(list.BuildAllTypesPattern().str(), "*.png;*.eps");
    // The order becomes .eps, .hid, .png, which gives the ids 3, 2, 1: the entries move and the
    // ids go with them.
    list.SortByField(5);
    int id = 0;
    EXPECT_EQ(list.EntryAt(1, id)->Id(), 3);  // .eps first
    EXPECT_EQ(list.EntryAt(3, id)->Id(), 1);
}
