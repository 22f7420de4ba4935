// Screen-tag files: finding, reading and writing them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "TagPropertyStore.h"
#include "TagTestSupport.h"

namespace {

// Stands in for a document's style-file slots with a plain map. A slot that was never set reads as
// an empty text, and looking it up does not add it to the map.
class Slots : public StyleFileSlots {
public:
    TextString SlotText(int slot) const override
    {
        auto it = slots.find(slot);
        return it == slots.end() ? TextString() : it->second;
    }
    void SetSlotText(int slot, const TextString& text) override { slots[slot] = text; }
    // Public, so that a test can fill slots before a load and look afterwards at what the store
    // wrote back.
    std::map<int, TextString> slots;
};

// GoogleTest builds a new fixture object for each test, so every test starts with its own scratch
// folder and an empty alert record.
class ScreenTagFileTest : public ::testing::Test {
protected:
    // Reads a number that must be present. A failed read is reported with the tag and property but
    // does not stop the test, so the caller's comparison runs as well.
    std::int32_t TagInt(TagPropertyStore& store, const char* tag, int property)
    {
        std::int32_t value = -1;
        EXPECT_TRUE(store.GetTagInt(store.FindTagByName(tag), property, value)) << tag << " " << property;
        return value;
    }
    ScratchFolder folder;
    RecordingAlerts alerts;
};

TEST_F(ScreenTagFileTest, ReadsTagsAndDocumentWideValues)
{
    // The test works on a copy in the scratch folder, because a read may rewrite the file it is
    // given.
    const std::string path = folder.CopyTestFile("sample.cst", "sample.cst");
    TagPropertyStore store;
    ASSERT_TRUE(store.ReadStyleFile(FileSpec(path.c_str())));
    EXPECT_TRUE(alerts.ids.empty());

    const int section = store.FindTagByName("Section");
    // 0 is the answer for a tag that does not exist. The test stops here in that case, since the
    // checks below use this number.
    ASSERT_NE(section, 0);
    EXPECT_EQ(store.GetTagKind(section), 4);
    EXPECT_EQ(store.FindTagByAlias("Heading"), section);
    EXPECT_EQ(TagInt(store, "Section", TagProp::kSize), 16);
    // Colours are packed with the first component in the lowest byte, so 128 in the third
    // component is 128 << 16 = 8388608.
    EXPECT_EQ(TagInt(store, "Section", TagProp::kTextColour), 128 << 16);
    EXPECT_EQ(TagInt(store, "Section", TagProp::kSectionLevel), 1);
    TextString next;
    EXPECT_TRUE(store.GetTagText(section, TagProp::kNextTag, next));
    EXPECT_EQ(next, "Body Text");
    double factor = 0;
    EXPECT_TRUE(store.GetTagDouble(section, 5752, factor));
    EXPECT_DOUBLE_EQ(factor, 1.5);
    // The same packing with all three components set: 209 + 58368 + 16515072 = 16573649.
    EXPECT_EQ(TagInt(store, "Emphasis", 5583), 209 + 228 * 256 + 252 * 65536);
    // Four one-byte fields share this number, lowest byte first: 0, 4, 2, 3. Shifts bind tighter
    // than "|", so no parentheses are needed; the sum is 50463744.
    EXPECT_EQ(TagInt(store, "Numbered", TagProp::kListNumbering), 0 | 4 << 8 | 2 << 16 | 3 << 24);
    // Flags are single bits joined in one number, here 1 and 8, which makes 9.
    EXPECT_EQ(TagInt(store, "Numbered", TagProp::kFlags), 1 | 8);
    // "Filter" is skipped: no tag of that name.
    EXPECT_EQ(store.FindTagByName("Filter"), 0);

    std::int32_t number = 0;
    // Document-wide values are asked without a tag. The size comes from the file, while the
    // section level below shows a property for which a built-in value answers.
    EXPECT_TRUE(store.GetDefaultInt(TagProp::kSize, number));
    EXPECT_EQ(number, 11);
    EXPECT_TRUE(store.GetDefaultInt(TagProp::kSectionLevel, number));  // the built-in default
    EXPECT_EQ(number, 3);
    EXPECT_EQ(store.DefaultTagName(), "Body Text");
    std::int32_t colour = 0;
    EXPECT_TRUE(store.GetBackgroundColour(colour));
    EXPECT_EQ(colour, 255 + 250 * 256 + 240 * 65536);
    EXPECT_TRUE(store.IsDefaultTag(store.FindTagByName("Body Text")));
}

TEST_F(ScreenTagFileTest, ContextsOfTheReadFile)
{
    const std::string path = folder.CopyTestFile("sample.cst", "sample.cst");
    TagPropertyStore store;
    ASSERT_TRUE(store.ReadStyleFile(FileSpec(path.c_str())));
    const int context = store.AddContext();
    // The order of the pushes matters: Section goes on last, so it lies inside Body Text and its
    // own values are met first.
    store.PushTagStyle(context, store.FindTagByName("Body Text"));
    store.PushTagStyle(context, store.FindTagByName("Section"));
    std::int32_t value = 0;
    // Second size unset on the section: it follows the section's size.
    EXPECT_TRUE(store.GetIntForContext(context, TagProp::kSecondSize, value));
    EXPECT_EQ(value, 16);
    // Page margin: the section's 10 and the document's 5.
    EXPECT_TRUE(store.GetIntForContext(context, TagProp::kTopMargin, value));
    EXPECT_EQ(value, 15);
    TextString face;
    // The face is inherited through the context, whereas the second face below is set by nothing
    // in it and falls through to the built-in value.
    EXPECT_TRUE(store.GetTextForContext(context, TagProp::kFace, face));
    EXPECT_EQ(face, "Arial");
    EXPECT_TRUE(store.GetTextForContext(context, TagProp::kSecondFace, face));  // built-in default
    EXPECT_EQ(face, "Times New Roman");
}

TEST_F(ScreenTagFileTest, ReadingAndWritingBackKeepsTheBytes)
{
    const std::string path = folder.CopyTestFile("sample.cst", "sample.cst");
    const std::string original = ScratchFolder::ReadBytes(path);
    TagPropertyStore store;
    ASSERT_TRUE(store.ReadStyleFile(FileSpec(path.c_str())));
    // Checked before the write as well: a read can tidy the file, and the comparison after
    // WriteTags alone would not tell which step changed a byte.
    EXPECT_EQ(ScratchFolder::ReadBytes(path), original);  // reading changes nothing
    const int tags[] = {store.FindTagByName("Body Text"), store.FindTagByName("Section"), store.FindTagByName("Emphasis"),
                        store.FindTagByName("Numbered")};
    // The count must match the array above. Writing tags whose values have not changed has to give
    // back the same bytes, including whatever the writer does not own.
    ASSERT_TRUE(store.WriteTags(tags, 4));
    EXPECT_EQ(ScratchFolder::ReadBytes(path), original);
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"sample.cst"});  // no temporary file left
}

TEST_F(ScreenTagFileTest, DocumentWideValuesWrittenReadBackTheSame)
{
    const std::string path = folder.CopyTestFile("sample.cst", "sample.cst");
    TagPropertyStore first;
    ASSERT_TRUE(first.ReadStyleFile(FileSpec(path.c_str())));
    // The unset number is a real stored value here, different from having no default at all. The
    // file has to carry that difference.
    first.SetDefaultProperty(TagProp::kSecondSize, TypedValue::Number(TypedValue::kUnsetNumber));
    ASSERT_TRUE(first.WriteDefaults());
    const std::string written = ScratchFolder::ReadBytes(path);
    // Unset is saved under a key of its own with the suffix, not as the number -2147483648.
    EXPECT_NE(written.find("MATH_SIZE_UNSET=1"), std::string::npos);

    // A second store is needed, since a store that has read one file refuses another read.
    TagPropertyStore second;
    ASSERT_TRUE(second.ReadStyleFile(FileSpec(path.c_str())));
    for (int id = TagProp::kFirstNumberSlot; id <= TagProp::kLastNumberSlot; ++id) {
        // Properties that the writer leaves out cannot come back from the file, so comparing them
        // would prove nothing.
        if (IsSkippedOnWrite(id)) continue;
        // Of() fills in only the type, which tells the store what kind of value is wanted. The
        // payload fields start at zero and empty in both a and b.
        TypedValue a = TypedValue::Of(TypedValue::kNumber), b = TypedValue::Of(TypedValue::kNumber);
        // Properties of this form are asked for as texts, so both requests change type together.
        if (PropertyForm(id) == kFormPoolText) a = b = TypedValue::Of(TypedValue::kText);
        // Presence is compared first, through the two return values, so a property that is missing
        // in one store and zero in the other is still noticed.
        const bool hasA = first.GetDefaultValue(id, a, true);
        EXPECT_EQ(second.GetDefaultValue(id, b, true), hasA) << id;
        EXPECT_EQ(a.number, b.number) << id;
        EXPECT_EQ(a.text, b.text) << id;
    }
    // Writing what was just read must settle at once: a second write adds, drops or reorders
    // nothing.
    ASSERT_TRUE(second.WriteDefaults());
    EXPECT_EQ(ScratchFolder::ReadBytes(path), written);
}

TEST_F(ScreenTagFileTest, SectionsAndLinesAsTheyAreRead)
{
    // Each section shows one reading rule: a key with a blank before "=", a tag deleted by
    // TAG_NAME=UNUSED, a "TAG" section named by its first key, a "TAG" section whose first key is
    // something else, a tag met twice, and a prefix in small letters.
    const std::string path = folder.Write("lines.cst",
                                          "[Plain]\n"
                                          "FONT_SIZE =20\n"  // the blank belongs to the key
                                          "FONT_WEIGHT=600\n"
                                          "[Gone]\n"
                                          "FONT_SIZE=9\n"
                                          "TAG_NAME=UNUSED\n"
                                          "[TAG01]\n"
                                          "TAG_NAME=UNUSED\n"
                                          "FONT_SIZE=7\n"
                                          "[TAG02]\n"
                                          "FONT_SIZE=8\n"
                                          "TAG_NAME=Never\n"
                                          "[TAG03]\n"
                                          "TAG_NAME=Twice\n"
                                          "FONT_SIZE=8\n"
                                          "[Twice]\n"
                                          "FONT_SIZE=9\n"
                                          "[tag04]\n"
                                          "FONT_SIZE=5\n");
    TagPropertyStore store;
    ASSERT_TRUE(store.ReadStyleFile(FileSpec(path.c_str())));
    std::int32_t value = -1;
    // "FONT_SIZE " with its blank is not the size key, so no size is stored. The weight on the
    // next line is, which shows that only the one line is lost.
    EXPECT_FALSE(store.GetTagInt(store.FindTagByName("Plain"), TagProp::kSize, value));
    EXPECT_EQ(TagInt(store, "Plain", TagProp::kWeight), 600);
    EXPECT_EQ(store.FindTagByName("Gone"), 0);  // deleted by its own section
    EXPECT_EQ(TagInt(store, "UNUSED", TagProp::kSize), 7);  // a "TAG" section names it
    EXPECT_EQ(store.FindTagByName("Never"), 0);  // first key not the name: ignored
    EXPECT_EQ(TagInt(store, "Twice", TagProp::kSize), 9);  // later sections replace values
    EXPECT_EQ(TagInt(store, "tag04", TagProp::kSize), 5);  // the prefix only in capitals
}

// One function-key file and what reading it must give: the key table in order, and the bytes left
// on disk.
struct KeyCase {
    const char* what;
    // The whole content of the file before the read, so each case carries its own section headers
    // and line ends.
    const char* file;
    std::vector<std::pair<const char*, const char*>> keys;  // code, tag in table order
    // The file afterwards (null: unchanged). A section written anew goes at
    // the end of the file, after a blank line.
    const char* after;
};

// Does not derive from ScreenTagFileTest, so the test body below makes its own folder and alert
// recorder.
class FunctionKeySectionTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(FunctionKeySectionTest, ReadsAndTidiesTheSection)
{
    const KeyCase& c = GetParam();
    ScratchFolder folder;
    RecordingAlerts alerts;
    const std::string path = folder.Write("keys.cst", c.file);
    TagPropertyStore store;
    ASSERT_TRUE(store.ReadStyleFile(FileSpec(path.c_str())));
    // This has to hold before the loop, which asks the table for as many entries as the case
    // lists.
    ASSERT_EQ(store.OwnKeys().Count(), static_cast<int>(c.keys.size())) << c.what;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
        EXPECT_EQ(store.OwnKeys().KeyAt(static_cast<int>(i)), c.keys[i].first) << c.what;
        EXPECT_EQ(store.OwnKeys().ValueAt(static_cast<int>(i)), c.keys[i].second) << c.what;
    }
    // With a null after, the original content is expected, so the case also fails if the read
    // rewrites the file needlessly.
    EXPECT_EQ(ScratchFolder::ReadBytes(path), c.after ? c.after : c.file) << c.what;
}

// A key code may be given as a number or as a name from F1 on, where the code is one less than the
// number: F1 is 0x0000 and F10 is 0x0009. A rewritten section leaves its old place, which is why a
// file holding nothing else then starts with a blank line. "0x0001,0x0002=Section" becomes two
// table entries but is left as it stands on disk.
INSTANTIATE_TEST_SUITE_P(
    Cases, FunctionKeySectionTest,
    ::testing::Values(
        KeyCase{"F1 is rewritten as its code", "[Fkeys]\nF1=Body Text\n", {{"0x0000", "Body Text"}}, "\n[Fkeys]\n0x0000=Body Text\n"},
        KeyCase{"reversed form", "[Fkeys]\nSection=0x0003\n", {{"0x0003", "Section"}}, "\n[Fkeys]\n0x0003=Section\n"},
        KeyCase{"codes only: not rewritten",
                "[Fkeys]\n0x0102=Body Text\n0x0001,0x0002=Section\n",
                {{"0x0102", "Body Text"}, {"0x0001", "Section"}, {"0x0002", "Section"}},
                nullptr},
        KeyCase{"F10 is a function key", "[Fkeys]\nF10=Body Text\n", {{"0x0009", "Body Text"}}, "\n[Fkeys]\n0x0009=Body Text\n"},
        KeyCase{"F100 is a tag name", "[Fkeys]\nF100=0x0004\n", {{"0x0004", "F100"}}, "\n[Fkeys]\n0x0004=F100\n"},
        KeyCase{
            "a second section of the exact name wins", "[FKEYS]\n0x0001=A\n[Fkeys]\n0x0002=B\n", {{"0x0002", "B"}}, "[Fkeys]\n0x0002=B\n"},
        KeyCase{"a second section of another case is removed",
                "[Fkeys]\n0x0001=A\n[FKEYS]\n0x0002=B\n",
                {{"0x0001", "A"}},
                "[Fkeys]\n0x0001=A\n"}));

TEST_F(ScreenTagFileTest, MalformedFilesAreRefusedAndLeftAlone)
{
    struct Case {
        const char* what;
        // The length is given because a string built from the literal alone would end at the zero
        // byte after 15 characters. The 21 are 8 for the header line, 7 up to "Body", the zero
        // byte, 4 for "Text" and the line end.
        std::string bytes;
    } cases[] = {
        {"zero byte", std::string("[Fkeys]\nF1=Body\0Text\n", 21)},
        {"key before any section", "F1=Body Text\n[Fkeys]\nF2=Section\n"},
        {"cut in a header", "[Fkeys]\nF1=Body Text\n[Sect"},
    };
    for (const Case& c : cases) {
        const std::string path = folder.Write("bad.cst", c.bytes);
        // The recorder belongs to the fixture and outlives one pass of the loop, so alerts of the
        // previous case have to go first.
        alerts.ids.clear();
        TagPropertyStore store;
        EXPECT_FALSE(store.ReadStyleFile(FileSpec(path.c_str()))) << c.what;
        EXPECT_EQ(alerts.ids, std::vector<unsigned>{5054}) << c.what;
        // In the third case a valid key line stands before the cut header. It must not survive
        // either: a refused file contributes nothing.
        EXPECT_EQ(store.OwnKeys().Count(), 0) << c.what;
        EXPECT_EQ(ScratchFolder::ReadBytes(path), c.bytes) << c.what;
        // The writers refuse the file too.
        const int tag = store.FindOrCreateTag("Body Text");
        // The tag was created in memory just above, so the refusal is not due to a missing tag.
        EXPECT_FALSE(store.WriteTags(&tag, 1)) << c.what;
        EXPECT_FALSE(store.WriteDefaults()) << c.what;
        EXPECT_EQ(ScratchFolder::ReadBytes(path), c.bytes) << c.what;
    }
}

// Even a failed read uses up the store's one chance, so the good file that follows is not read.
TEST_F(ScreenTagFileTest, AStoreReadsOneFileOnly)
{
    const std::string path = folder.CopyTestFile("sample.cst", "sample.cst");
    TagPropertyStore store;
    EXPECT_FALSE(store.ReadStyleFile(FileSpec(folder.Path("missing.cst").c_str())));
    EXPECT_EQ(alerts.ids, std::vector<unsigned>{5054});
    // The name was remembered before the open: the next read is refused too.
    EXPECT_FALSE(store.ReadStyleFile(FileSpec(path.c_str())));
    // The extra parentheses keep the comma of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(alerts.ids, (std::vector<unsigned>{5054, 5054}));
    EXPECT_EQ(store.FindTagByName("Section"), 0);
}

// The "F1" line would normally be rewritten as "0x0000". With the file write-protected the key is
// still taken into the table, and the read still succeeds.
TEST_F(ScreenTagFileTest, ReadOnlyFilesAreReadButNotTidied)
{
    const std::string path = folder.Write("ro.cst", "[Fkeys]\nF1=Body Text\n");
    ::chmod(path.c_str(), 0444);
    TagPropertyStore store;
    ASSERT_TRUE(store.ReadStyleFile(FileSpec(path.c_str())));
    EXPECT_EQ(store.OwnKeys().Count(), 1);
    EXPECT_EQ(ScratchFolder::ReadBytes(path), "[Fkeys]\nF1=Body Text\n");
    ::chmod(path.c_str(), 0644);
}

// The file refers to tags by alias in DEFAULT_TAG and in Section's NEXT_TAG, and to a tag that
// does not exist in Body Text's NEXT_TAG. An alias is replaced by the tag's real name; a reference
// that leads nowhere is dropped.
TEST_F(ScreenTagFileTest, BrokenReferencesAreRepairedAndSavedOnYes)
{
    const std::string path = folder.Write("refs.cst", "[Defaults]\nDEFAULT_TAG=Heading\n"
                                                      "[Section]\nALIAS=Heading\nNEXT_TAG=Para\n"
                                                      "[Body Text]\nALIAS=Para\nNEXT_TAG=Nowhere\n");
    // Must be set before the read, because the question comes up during ReadStyleFile.
    alerts.answer = AlertAnswer::kYes;
    TagPropertyStore store;
    ASSERT_TRUE(store.ReadStyleFile(FileSpec(path.c_str())));
    // One question covers all three repairs.
    EXPECT_EQ(alerts.ids, std::vector<unsigned>{5260});
    EXPECT_EQ(store.DefaultTagName(), "Section");
    TextString next;
    EXPECT_TRUE(store.GetTagText(store.FindTagByName("Section"), TagProp::kNextTag, next));
    EXPECT_EQ(next, "Body Text");
    // The dropped reference leaves the property absent, not present with an empty text.
    EXPECT_FALSE(store.GetTagText(store.FindTagByName("Body Text"), TagProp::kNextTag, next));
    // The repairs are made in place: sections keep their order, and the ALIAS lines stay.
    EXPECT_EQ(ScratchFolder::ReadBytes(path), "[Defaults]\nDEFAULT_TAG=Section\n"
                                              "[Section]\nALIAS=Heading\nNEXT_TAG=Body Text\n"
                                              "[Body Text]\nALIAS=Para\n");
}

TEST_F(ScreenTagFileTest, FunctionKeysFromTheSettingsAndAssignedByTheUser)
{
    MemorySettings settings;
    // The second entry has no tag name. It must not reach the application table, which the count
    // of 1 below checks.
    settings.sections[1039] = {{"0x0105", "Emphasis"}, {"0x0106", ""}};
    settings.sections[1032] = {{"FONT_SIZE", "13"}, {"TAG_NAME", "Ignored"}};
    KeyedStringTable app;
    const std::string path = folder.Write("keys.cst", "[Fkeys]\n0x0001=Section\n");
    // The store is given pointers to settings and app. Both are declared before it, so they are
    // destroyed after it.
    TagPropertyStore store({&settings, &app});
    ASSERT_TRUE(store.ReadStyleFile(FileSpec(path.c_str())));
    // The key from the style file is not counted here: that table is the store's own, apart from
    // the application's.
    EXPECT_EQ(app.Count(), 1);
    EXPECT_EQ(app.ValueAt(0), "Emphasis");
    // No section defines Emphasis in this file. Being named by a key assignment is enough for the
    // tag to exist.
    EXPECT_NE(store.FindTagByName("Emphasis"), 0);
    // The tag-name value of settings section 1032 names the tag its values go to.
    EXPECT_EQ(TagInt(store, "Ignored", TagProp::kSize), 13);
    EXPECT_EQ(store.SettingsTagName(0), "Ignored");

    // The last argument picks where the key is kept: 0 is the style file, 1 the settings. A file
    // key is written out at once, after those already there.
    EXPECT_TRUE(store.AssignKey("Body Text", 0x0002, 0));
    EXPECT_EQ(ScratchFolder::ReadBytes(path), "[Fkeys]\n0x0001=Section\n0x0002=Body Text\n");
    EXPECT_TRUE(store.AssignKey("Body Text", 0x0003, 1));
    // The new entry is expected at the end of settings section 1039, behind the two put there at
    // the start.
    EXPECT_EQ(settings.sections[1039].back().first, "0x0003");
    // Removal also reaches the file at once and takes out only the line of that code.
    EXPECT_TRUE(store.RemoveKey("Section", 0x0001, 0));
    EXPECT_EQ(ScratchFolder::ReadBytes(path), "[Fkeys]\n0x0002=Body Text\n");
}

TEST_F(ScreenTagFileTest, ChoosingTheFileOfADocument)
{
    MemorySettings settings;
    // Relative style-file names are looked up from this folder. The files written below differ in
    // size (10, 11, 12), so the size read tells which one was chosen.
    settings.folder = folder.Path("styles").c_str();
    // Creates "styles" and "styles/article" together, before the writes below that need them.
    std::filesystem::create_directories(folder.Path("styles/article"));
    folder.Write("styles/lumenwrite.cst", "[Body Text]\nFONT_SIZE=10\n");
    folder.Write("styles/article/paper.cst", "[Body Text]\nFONT_SIZE=11\n");
    folder.Write("styles/other.cst", "[Body Text]\nFONT_SIZE=12\n");

    {  // No style file named: the default file.
        TagPropertyStore store({&settings, nullptr});
        Slots slots;
        ASSERT_TRUE(store.LoadStyleFile(slots, false));
        EXPECT_EQ(TagInt(store, "Body Text", TagProp::kSize), 10);
    }
    {  // A relative name inside the style folder: read without asking.
        TagPropertyStore store({&settings, nullptr});
        Slots slots;
        // Slot 32 gives the folder of the document's class and slot 26 the style file. Here the
        // file lies in that very folder, so no question is due.
        slots.slots[32] = "article";
        slots.slots[26] = "article/paper.cst";
        alerts.ids.clear();
        ASSERT_TRUE(store.LoadStyleFile(slots, false));
        EXPECT_TRUE(alerts.ids.empty());
        EXPECT_EQ(TagInt(store, "Body Text", TagProp::kSize), 11);
    }
    {  // An absolute name that cannot be used: asked, No stops.
        TagPropertyStore store({&settings, nullptr});
        Slots slots;
        slots.slots[26] = folder.Path("missing.cst").c_str();
        alerts.ids.clear();
        alerts.answer = AlertAnswer::kNo;
        EXPECT_FALSE(store.LoadStyleFile(slots, false));
        EXPECT_EQ(alerts.ids, std::vector<unsigned>{5205});
        EXPECT_TRUE(store.LoadDeclined()) << "the author's No stops the opening";
        // Yes falls back to the default file.
        alerts.answer = AlertAnswer::kYes;
        // The same store can try again: a load that was declined does not count as the one file it
        // may read, unlike a failed ReadStyleFile.
        ASSERT_TRUE(store.LoadStyleFile(slots, false));
        EXPECT_EQ(TagInt(store, "Body Text", TagProp::kSize), 10);
    }
    {  // A relative name outside the class's folder: asked, slot 31 rewritten.
        TagPropertyStore store({&settings, nullptr});
        Slots slots;
        slots.slots[32] = "article";
        // This file exists, but directly in "styles" and not in "styles/article". That leads to a
        // different question from the one for a missing file, 5208 instead of 5205.
        slots.slots[26] = "other.cst";
        alerts.ids.clear();
        alerts.answer = AlertAnswer::kYes;
        ASSERT_TRUE(store.LoadStyleFile(slots, false));
        EXPECT_EQ(alerts.ids, std::vector<unsigned>{5208});
        EXPECT_EQ(slots.slots[31], "other.cst");
        EXPECT_EQ(TagInt(store, "Body Text", TagProp::kSize), 12);
    }
    {  // The default file missing: error 5051.
        // Points to a folder that was never created, so there is no default file to fall back on.
        MemorySettings empty;
        empty.folder = folder.Path("nothing").c_str();
        TagPropertyStore store({&empty, nullptr});
        Slots slots;
        alerts.ids.clear();
        EXPECT_FALSE(store.LoadStyleFile(slots, false));
        EXPECT_EQ(alerts.ids, std::vector<unsigned>{5051});
        // Not declined: the document opens with the built-in defaults, and
        // the store has no file to write to.
        EXPECT_FALSE(store.LoadDeclined());
        EXPECT_TRUE(store.FileName().IsEmpty());
        EXPECT_TRUE(store.IsDefaultSet(TagProp::kFirstNumberSlot));
    }
    {  // A file that is no screen-tag file: warning 5054; it is not the
        // store's file (nothing is written over it), and no second read.
        folder.Write("styles/damaged.cst", "FONT_SIZE=12\nno section\n[Body Text]\nFONT_SIZE=13\n");
        TagPropertyStore store({&settings, nullptr});
        alerts.ids.clear();
        EXPECT_FALSE(store.ReadStyleFile(FileSpec(folder.Path("styles/damaged.cst").c_str())));
        EXPECT_EQ(alerts.ids, std::vector<unsigned>{5054});
        EXPECT_TRUE(store.FileName().IsEmpty());
        EXPECT_TRUE(store.IsDefaultSet(TagProp::kFirstNumberSlot));
        EXPECT_FALSE(store.WriteDefaults());
        // The failed write must also leave the damaged file untouched, so that the author can
        // still mend it by hand.
        EXPECT_EQ(ScratchFolder::ReadBytes(folder.Path("styles/damaged.cst")), "FONT_SIZE=12\nno section\n[Body Text]\nFONT_SIZE=13\n");
        EXPECT_FALSE(store.ReadStyleFile(FileSpec(folder.Path("styles/other.cst").c_str())));
        EXPECT_TRUE(store.FileName().IsEmpty()) << "the other file is not read either";
    }
}

}  // namespace
