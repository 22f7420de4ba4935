// A tag's appearance changed as a person does it: the appearance model over
// a real tag store (which class a tag gets, what an edit, a revert and a
// change of the defaults do, what is written back), and the tag appearance
// dialog in the running program: the document redrawn with the new look,
// the screen tag file written by Save and read again by a reopened
// document, and a file that cannot be written refused with nothing lost.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "AppAlerts.h"
#include "DocumentWindowFixture.h"
#include "SpinEdit.h"
#include "TagAppearanceDialog.h"
#include "TagAppearanceModel.h"
#include "TagCatalogue.h"
#include "TagOwnerDialogs.h"
#include "TagPropertyStore.h"
#include "TypedValue.h"
#include "ViewDialogs.h"

using namespace tagappearance;

namespace {


std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A store read from a small screen tag file: a paragraph tag, a heading, a
// text tag, a list, a context tag and a basic tag.
struct Store {
    std::string path;
    TagPropertyStore store;
    Store()
    {
        path = (std::filesystem::temp_directory_path() / ("lw-tags-" + std::to_string(::getpid()) + ".cst")).string();
        std::ofstream(path) << "[Defaults]\nDEFAULT_TAG=Body\nFONT_SIZE=11\nFONT_FACE=Serif\n\n"
                               "[Body]\nTAG_TYPE=PARA\n\n"
                               "[section]\nTAG_TYPE=STRUCTURE\nFONT_SIZE=17\nFONT_WEIGHT=700\n\n"
                               "[bf]\nTAG_TYPE=TEXT\nFONT_WEIGHT=700\n\n"
                               "[enumerate]\nTAG_TYPE=LISTENV\n";
        EXPECT_TRUE(store.ReadStyleFile(FileSpec(TextString(path.c_str()))));
    }
    ~Store() { std::filesystem::remove(path); }
    int Tag(const char* name) const { return store.FindTagByName(name); }
    bool Size(const char* name, std::int32_t& size) const { return store.GetTagInt(Tag(name), TagProp::kSize, size); }
};

TEST(TagAppearanceModel, EachKindGetsTheClassOfItsValues)
{
    struct Case {
        int kind;
        bool font, mathStyle, paragraph, spacing;
    } cases[] = {
        {1, true, true, false, false},    {2, true, true, false, false},
        {3, true, true, true, true},      {4, true, true, true, true},
        {9, true, true, true, true},      {12, true, false, false, false},
        {11, false, false, false, false}, {kDefaultsKind, false, false, false, false},
        {0, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TagIdentity identity;
        identity.kind = c.kind;
        std::unique_ptr<TagAppearance> made = CreateTagAppearance(identity);
        ASSERT_EQ(made != nullptr, c.font);
        if (!made) continue;
        EXPECT_EQ(made->MathStyle() != nullptr, c.mathStyle);
        EXPECT_EQ(made->Paragraph() != nullptr, c.paragraph);
        EXPECT_EQ(made->Spacing(4) != nullptr, c.spacing);
        EXPECT_EQ(made->SupportsProperty(kPropertyParagraph), c.paragraph);
        // A copy is equal and of the same class; another class never is.
        EXPECT_TRUE(made->Clone()->IsEqual(made.get()));
        BasicTagAppearance basic;
        EXPECT_EQ(made->IsEqual(&basic), c.kind == 12);
        EXPECT_FALSE(made->IsEqual(nullptr));
    }
}

TEST(TagAppearanceModel, IdentityFlagsAListByItsName)
{
    Store s;
    TagIdentity identity;
    ASSERT_TRUE(LoadIdentity(s.store, s.Tag("enumerate"), identity));
    EXPECT_EQ(identity.kind, TagPropertyStore::kKindList);
    EXPECT_EQ(identity.tagFlags & kNumberedListFlag, kNumberedListFlag);
    EXPECT_EQ(identity.alias, "enumerate");
    EXPECT_FALSE(LoadIdentity(s.store, 9999, identity));
}

// Each case edits one entry of the table the dialog works on and checks
// what the entry then reports and what writing it leaves in the store.
TEST(TagAppearanceModel, EditsRevertsAndDefaultsOverTheStore)
{
    struct Case {
        const char* name;
        std::function<void(TagAppearanceTable&)> edit;
        bool modified;
        std::function<void(Store&)> stored;  // after SaveAll
    };
    const auto entry = [](TagAppearanceTable& table, const char* name) {
        TagAppearanceEntry* found = table.Find(name);
        EXPECT_NE(found, nullptr) << name;
        found->EnsureAppearance(table.Store(), table.Defaults());
        return found;
    };
    const Case cases[] = {
        {"loaded and left alone: nothing changed, nothing written", [&](TagAppearanceTable& t) { entry(t, "section"); }, false,
         [](Store& s) {
             std::int32_t size = 0;
             EXPECT_TRUE(s.Size("section", size));
             EXPECT_EQ(size, 17);
             TextString face;
             EXPECT_FALSE(s.store.GetTagText(s.Tag("section"), TagProp::kFace, face)) << "an inherited face stays unwritten";
         }},
        {"a new size becomes the tag's own",
         [&](TagAppearanceTable& t) {
             FontValue& font = *entry(t, "Body")->Appearance()->Font();
             EXPECT_EQ(font.size, 11) << "inherited from the defaults";
             font.size = 20;
             font.inheritMask &= ~FontValue::kSize;
         },
         true,
         [](Store& s) {
             std::int32_t size = 0;
             EXPECT_TRUE(s.Size("Body", size));
             EXPECT_EQ(size, 20);
         }},
        {"an edit undone by Restore",
         [&](TagAppearanceTable& t) {
             TagAppearanceEntry* e = entry(t, "section");
             e->Appearance()->Font()->size = 30;
             EXPECT_TRUE(e->IsModified());
             EXPECT_TRUE(e->RevertToStart());
         },
         false,
         [](Store& s) {
             std::int32_t size = 0;
             EXPECT_TRUE(s.Size("section", size));
             EXPECT_EQ(size, 17);
         }},
        {"the defaults' size reaches the tags that inherit it, which stay unchanged",
         [&](TagAppearanceTable& t) {
             TagAppearanceEntry* body = entry(t, "Body");
             TagAppearanceEntry* defaults = entry(t, "Document defaults");
             ASSERT_TRUE(defaults->IsDefaults());
             defaults->Appearance()->Font()->size = 13;
             t.DefaultsEdited();
             EXPECT_EQ(body->Appearance()->Font()->size, 13);
             EXPECT_FALSE(body->IsModified());
             EXPECT_EQ(entry(t, "section")->Appearance()->Font()->size, 17) << "its own size stays";
         },
         true,
         [](Store& s) {
             std::int32_t size = 0;
             EXPECT_TRUE(s.store.GetDefaultInt(TagProp::kSize, size));
             EXPECT_EQ(size, 13);
             EXPECT_FALSE(s.Size("Body", size));
         }},
        {"paragraph spacing in twips is written in points",
         [&](TagAppearanceTable& t) {
             ParagraphValue& p = *entry(t, "section")->Appearance()->Paragraph();
             p.length4 = TwipsFromPoints(12);
             p.inheritMask &= ~ParagraphValue::kLength4;
         },
         true,
         [](Store& s) {
             std::int32_t before = 0;
             EXPECT_TRUE(s.store.GetTagInt(s.Tag("section"), 5656, before));
             EXPECT_EQ(before, 12);
         }},
        {"the document's default tag, level and left indent",
         [&](TagAppearanceTable& t) {
             auto* defaults = dynamic_cast<DefaultsTagAppearance*>(entry(t, "Document defaults")->Appearance());
             ASSERT_NE(defaults, nullptr);
             EXPECT_TRUE(defaults->SupportsProperty(kPropertyDocument));
             DocumentValue& document = defaults->document;
             EXPECT_EQ(document.defaultText, "Body");
             EXPECT_EQ(document.level, 3) << "none in the file";
             document.defaultText = "section";
             document.level = 2;
             document.lengthA = TwipsFromPoints(10);
             t.DefaultsEdited();
         },
         true,
         [](Store& s) {
             TextString name;
             EXPECT_TRUE(s.store.GetDefaultText(DocumentValue::kDefaultTagProperty, name));
             EXPECT_EQ(name, "section");
             std::int32_t number = 0;
             EXPECT_TRUE(s.store.GetDefaultInt(DocumentValue::kLevelProperty, number));
             EXPECT_EQ(number, 2);
             EXPECT_TRUE(s.store.GetDefaultInt(DocumentValue::kLengthAProperty, number));
             EXPECT_EQ(number, 10);
         }},
        {"a renamed tag, renamed back, is unchanged",
         [&](TagAppearanceTable& t) {
             TagAppearanceEntry* e = entry(t, "bf");
             EXPECT_TRUE(e->Rename("Bold"));
             EXPECT_TRUE(e->IsModified());
             EXPECT_TRUE(e->Rename("Second"));
             EXPECT_TRUE(e->Rename("bf"));
         },
         false, [](Store& s) { EXPECT_NE(s.Tag("bf"), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store s;
        TagAppearanceTable table(s.store);
        c.edit(table);
        EXPECT_EQ(table.AnyDiffers(), c.modified);
        std::vector<int> changed;
        bool defaultsChanged = false;
        EXPECT_TRUE(table.SaveAll(changed, defaultsChanged));
        c.stored(s);
        // Written and taken as the new start, nothing differs any more.
        table.ForgetChanges();
        EXPECT_FALSE(table.AnyDiffers());
    }
}

// Every kind of value, changed in the table: the change is seen by the
// comparison and carried by a copy; Restore takes the tag back to its
// start; written to the screen tag file (defaults and changed tags), the
// file read into a new store gives the appearance the document's tags
// hold, inherited and unset marks included (an attribute inherited from an
// unset one of the defaults is written unset), with the change whole.
TEST(TagAppearanceModel, EveryValueKindWrittenToTheFileReloadsTheSame)
{
    struct Case {
        const char* tag;
        const char* what;
        std::function<void(TagAppearance&)> change;
    };
    const Case cases[] = {
        {"bf", "font: an own size and an unset face",
         [](TagAppearance& a) {
             FontValue& f = *a.Font();
             f.size = 23;
             f.inheritMask &= ~(FontValue::kSize | FontValue::kFace);
             f.unsetMask |= FontValue::kFace;
         }},
        {"section", "font: the weight back to the defaults'", [](TagAppearance& a) { a.Font()->inheritMask |= FontValue::kWeight; }},
        {"bf", "math style: own colour and an unset size",
         [](TagAppearance& a) {
             MathStyleValue& m = *a.MathStyle();
             m.mathColour = 0x00FF00;
             m.inheritMask &= ~(MathStyleValue::kMathColour | MathStyleValue::kSize);
             m.unsetMask |= MathStyleValue::kSize;
         }},
        {"bf", "element 8: its colour",
         [](TagAppearance& a) {
             ElementValue& e = *a.Element(8);
             e.elementColour = 0x123456;
             e.inheritMask = 0;
         }},
        {"bf", "owner: its flag", [](TagAppearance& a) { a.Owner()->ownerFlag = 0; }},
        {"section", "paragraph: first-line indent and space after",
         [](TagAppearance& a) {
             ParagraphValue& p = *a.Paragraph();
             p.length1 = TwipsFromPoints(18);
             p.length5 = TwipsFromPoints(6);
             p.inheritMask &= ~(ParagraphValue::kLength1 | ParagraphValue::kLength5);
         }},
        {"section", "mathematics: size of scripts",
         [](TagAppearance& a) {
             MathValue& m = *a.Math();
             m.mathInt1 = 80;
             m.inheritMask &= ~MathValue::kInt1;
         }},
        {"section", "table spacing: a factor and a least space",
         [](TagAppearance& a) {
             SpacingValue& v = *a.Spacing(4);
             v.scale1 = 150;
             v.length1 = TwipsFromPoints(3);
             v.inheritMask &= ~(SpacingValue::kScale1 | SpacingValue::kLength1);
         }},
        {"section", "fraction spacing and its element",
         [](TagAppearance& a) {
             ElementSpacingValue& v = *a.ElementSpacing(2);
             v.scale2 = 120;
             v.inheritMask &= ~ElementSpacingValue::kScale2;
             v.element.elementColour = 0x0000FF;
             v.element.inheritMask = 0;
         }},
        {"section", "script spacing: its own font",
         [](TagAppearance& a) {
             ElementSpacingValue& v = *a.ElementSpacing(3);
             v.font.size = 9;
             v.font.inheritMask &= ~FontValue::kSize;
         }},
        {"section", "owner: its level", [](TagAppearance& a) { a.Owner()->level = 3; }},
        {"enumerate", "list labels: width and placement",
         [](TagAppearance& a) {
             ListValue& l = *a.List();
             l.listLength1 = TwipsFromPoints(30);
             l.listPlacement = 3;
             l.inheritMask &= ~(ListValue::kLength1 | ListValue::kPlacement);
         }},
        {"enumerate", "numbering formats of its own",
         [](TagAppearance& a) {
             ListTextsValue& t = *a.ListTexts();
             t.inherited = 0;
             t.levelText[0] = "ARABIC";
             t.levelText[1] = "UPPERCASE";
             t.levelText[2] = "ROMAN";
             t.levelText[3] = "ARABIC";
         }},
        {"Document defaults", "the document's level and indent",
         [](TagAppearance& a) {
             DocumentValue& d = dynamic_cast<DefaultsTagAppearance&>(a).document;
             d.level = 2;
             d.equalLengths = 0;
             d.lengthA = TwipsFromPoints(12);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + ": " + c.what);
        Store s;
        TagAppearanceTable table(s.store);
        ASSERT_TRUE(table.ReadStyleFile());
        TagAppearanceEntry* entry = table.Find(c.tag);
        ASSERT_NE(entry, nullptr);
        entry->EnsureAppearance(table.Store(), table.Defaults());
        TagAppearance& appearance = *entry->Appearance();
        const std::unique_ptr<TagAppearance> start = appearance.Clone();
        ASSERT_TRUE(appearance.IsEqual(start.get()));
        c.change(appearance);
        if (entry->IsDefaults()) table.DefaultsEdited();
        EXPECT_FALSE(appearance.IsEqual(start.get())) << "the comparison sees the change";
        EXPECT_TRUE(entry->IsModified());
        const std::unique_ptr<TagAppearance> changed = appearance.Clone();
        EXPECT_TRUE(changed->IsEqual(&appearance)) << "a copy carries it";
        // Restore, then the change again.
        EXPECT_TRUE(entry->RevertToStart());
        EXPECT_TRUE(entry->Appearance()->IsEqual(start.get()));
        EXPECT_FALSE(entry->IsModified());
        ASSERT_TRUE(entry->Appearance()->Assign(changed.get()));
        if (entry->IsDefaults()) table.DefaultsEdited();

        std::vector<int> tags;
        bool defaults = false;
        ASSERT_TRUE(table.SaveAll(tags, defaults));
        EXPECT_EQ(defaults, entry->IsDefaults());
        if (defaults) { EXPECT_TRUE(s.store.WriteDefaults()); }
        if (!tags.empty()) { EXPECT_TRUE(s.store.WriteTags(tags.data(), static_cast<int>(tags.size()))); }

        // What the document's tags hold now, and what the file gives.
        TagAppearanceTable applied(s.store);
        TagAppearanceEntry* held = applied.Find(c.tag);
        ASSERT_NE(held, nullptr);
        held->EnsureAppearance(applied.Store(), applied.Defaults());
        TagPropertyStore reread;
        ASSERT_TRUE(reread.ReadStyleFile(FileSpec(TextString(s.path.c_str()))));
        TagAppearanceTable again(reread);
        TagAppearanceEntry* found = again.Find(c.tag);
        ASSERT_NE(found, nullptr);
        found->EnsureAppearance(again.Store(), again.Defaults());
        TagAppearance& reloaded = *found->Appearance();
        EXPECT_TRUE(reloaded.IsEqual(held->Appearance())) << "the file gives back what the document's tags hold";
        EXPECT_FALSE(reloaded.IsEqual(start.get()));
        // The change made again to what the file gave changes nothing: the
        // changed attributes came back as they were made.
        const std::unique_ptr<TagAppearance> remade = reloaded.Clone();
        c.change(*remade);
        EXPECT_TRUE(remade->IsEqual(&reloaded)) << "the change came back whole";
    }
}

// A change applied to the document's tags but not saved still differs from
// the screen tag file the next time the table is made: it can be saved or
// undone then. Without the file the table compares with the store.
TEST(TagAppearanceModel, ChangesAppliedEarlierStillDifferFromTheFile)
{
    Store s;
    {
        TagAppearanceTable table(s.store);
        ASSERT_TRUE(table.ReadStyleFile());
        TagAppearanceEntry* section = table.Find("section");
        table.Prepare(*section);
        EXPECT_FALSE(table.AnyDiffers()) << "the store as read equals its file";
        section->Appearance()->Font()->size = 25;
        std::vector<int> changed;
        bool defaultsChanged = true;
        ASSERT_TRUE(table.SaveAll(changed, defaultsChanged));
        EXPECT_EQ(changed, std::vector<int>{s.Tag("section")});
        EXPECT_FALSE(defaultsChanged);
    }
    TagAppearanceTable again(s.store);
    ASSERT_TRUE(again.ReadStyleFile());
    TagAppearanceEntry* section = again.Find("section");
    again.Prepare(*section);
    EXPECT_EQ(section->Appearance()->Font()->size, 25);
    EXPECT_TRUE(section->IsModified());
    ASSERT_TRUE(section->RevertToStart());
    EXPECT_EQ(section->Appearance()->Font()->size, 17) << "back to the file's size";

    std::filesystem::remove(s.path);
    TagAppearanceTable withoutFile(s.store);
    EXPECT_FALSE(withoutFile.ReadStyleFile());
    withoutFile.Prepare(*withoutFile.Find("section"));
    EXPECT_FALSE(withoutFile.AnyDiffers());
}

// A new tag copies a tag under a name no other tag has, and an internal
// name made from it; it is written whole as a tag of its own, and Revert
// All drops it.
TEST(TagAppearanceModel, ANewTagIsACopyUnderANameOfItsOwn)
{
    const std::pair<const char*, const char*> names[] = {
        {"my_tag 1%", "QQQmy-tag1P"}, {"Price $ 5", "QQQPriceS5"}, {"plain", "QQQplain"}, {"  ", "QQQ"}};
    for (const auto& [name, internal] : names) EXPECT_EQ(MakeInternalName(name), internal) << name;

    Store s;
    TagAppearanceTable table(s.store);
    // Refused: the defaults, an unknown source, a name or alias another tag
    // has, an internal name another tag has, no name, a heading.
    table.Find("bf")->Rename("Bold");
    ASSERT_NE(table.CopyTag("my tag", "Bold"), nullptr);
    const std::size_t count = table.Entries().size();
    for (const auto& [name, source] :
         {std::pair{"Copy", "Document defaults"}, std::pair{"Copy", "nothing"}, std::pair{"Bold", "Body"}, std::pair{"section", "Body"},
          std::pair{"mytag", "Body"}, std::pair{"", "Body"}, std::pair{"Copy", "section"}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(table.CopyTag(name, source), nullptr);
    }
    EXPECT_EQ(table.Entries().size(), count);

    TagAppearanceEntry* made = table.Find("my tag");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsCreated());
    EXPECT_EQ(made->Identity().name, "QQQmytag");
    EXPECT_EQ(made->Identity().kind, s.store.GetTagKind(s.Tag("bf")));
    EXPECT_EQ(made->Appearance()->Font()->weight, table.Find("Bold")->Appearance()->Font()->weight) << "the source's appearance";
    EXPECT_TRUE(made->IsModified());
    EXPECT_FALSE(made->RevertToStart()) << "a made tag has no start";
    made->Appearance()->Font()->size = 19;
    made->Appearance()->Font()->inheritMask &= ~FontValue::kSize;

    std::vector<int> changed;
    bool defaultsChanged = false;
    ASSERT_TRUE(table.SaveAll(changed, defaultsChanged));
    const int tag = s.Tag("QQQmytag");
    ASSERT_NE(tag, 0);
    EXPECT_NE(tag, s.Tag("bf"));
    EXPECT_NE(std::find(changed.begin(), changed.end(), tag), changed.end());
    EXPECT_EQ(s.store.GetTagKind(tag), s.store.GetTagKind(s.Tag("bf")));
    std::int32_t size = 0;
    EXPECT_TRUE(s.Size("QQQmytag", size));
    EXPECT_EQ(size, 19);
    EXPECT_FALSE(s.Size("bf", size)) << "the source stays as it was";
    EXPECT_EQ(s.store.FindTagByAlias("my tag"), tag);

    // The screen tag file takes it as a section of its own, read back equal.
    ASSERT_TRUE(s.store.WriteTags(changed.data(), static_cast<int>(changed.size())));
    TagPropertyStore reread;
    ASSERT_TRUE(reread.ReadStyleFile(FileSpec(TextString(s.path.c_str()))));
    const int again = reread.FindTagByName("QQQmytag");
    ASSERT_NE(again, 0);
    EXPECT_EQ(reread.GetTagKind(again), s.store.GetTagKind(s.Tag("bf")));
    EXPECT_TRUE(reread.GetTagInt(again, TagProp::kSize, size));
    EXPECT_EQ(size, 19);

    // Made and dropped again before anything is applied.
    TagAppearanceTable other(s.store);
    ASSERT_NE(other.CopyTag("Scratch", "Body"), nullptr);
    EXPECT_TRUE(other.AnyDiffers());
    other.RevertAll();
    EXPECT_EQ(other.Find("Scratch"), nullptr);
    EXPECT_FALSE(other.AnyDiffers());
}

// A new tag applied to the document but not saved is not in the screen tag
// file: the next opening offers it for saving, and once saved it is not
// offered again.
TEST(TagAppearanceModel, ANewTagAppliedButNotSavedIsOfferedAtTheNextOpening)
{
    Store s;
    std::vector<int> changed;
    bool defaultsChanged = false;
    {
        TagAppearanceTable table(s.store);
        ASSERT_TRUE(table.ReadStyleFile());
        ASSERT_NE(table.CopyTag("Loud", "bf"), nullptr);
        ASSERT_TRUE(table.SaveAll(changed, defaultsChanged));
    }
    const auto opened = [&s] {
        auto table = std::make_unique<TagAppearanceTable>(s.store);
        EXPECT_TRUE(table->ReadStyleFile());
        for (TagAppearanceEntry& entry : table->Entries()) table->Prepare(entry);
        return table;
    };
    std::unique_ptr<TagAppearanceTable> again = opened();
    TagAppearanceEntry* loud = again->Find("Loud");
    ASSERT_NE(loud, nullptr);
    EXPECT_TRUE(loud->IsAdded());
    EXPECT_TRUE(loud->IsModified()) << "listed as a change";
    EXPECT_FALSE(again->Find("bf")->IsModified());
    EXPECT_FALSE(loud->RevertToStart()) << "the file has nothing to go back to";

    ASSERT_TRUE(again->SaveAll(changed, defaultsChanged));
    EXPECT_EQ(changed, std::vector<int>{s.Tag("QQQLoud")});
    ASSERT_TRUE(s.store.WriteTags(changed.data(), static_cast<int>(changed.size())));
    again->ForgetChanges();
    EXPECT_FALSE(again->AnyDiffers());
    EXPECT_NE(ReadFile(s.path).find("[QQQLoud]"), std::string::npos);

    std::unique_ptr<TagAppearanceTable> saved = opened();
    EXPECT_FALSE(saved->AnyDiffers()) << "the file holds it now";
}

// ---- In the running program -----------------------------------------------------------------

using Step = std::function<int(QDialog&)>;

class TagAppearanceDialog : public app_test::DocumentWindows {
protected:
    void TearDown() override
    {
        SetViewModalHook(nullptr);
        DocumentWindows::TearDown();
    }
    // Runs the tag appearance command with the steps answering the dialogs
    // it opens in order; the number of dialogs opened.
    int Run(std::vector<Step> steps)
    {
        std::size_t next = 0;
        SetViewModalHook([&](QDialog& dialog) {
            if (next >= steps.size()) return 0;
            return steps[next++](dialog);
        });
        EXPECT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kTagAppearance));
        SetViewModalHook(nullptr);
        return static_cast<int>(next);
    }
    std::string StyleFile() const { return root_ + "/styles/lumenwrite.cst"; }
    std::string Document()
    {
        return WriteDocument(
            "tags.tex",
            "\\section{Introduction}\nSome words of the body.\n\n\\subsection{Method}\nHow it was done.\n\n\\section{Results}\nMore.\n");
    }
};

CTagAppearanceDlg& Dialog(QDialog& dialog) { return dynamic_cast<CTagAppearanceDlg&>(dialog); }

// In the tag appearance dialog: choose the tag and the font, edit it with
// the steps queued after this one, then press the buttons named.
Step ChangeFont(const char* tag, std::vector<unsigned> buttons, int changed = 1)
{
    return [tag, buttons, changed](QDialog& d) {
        CTagAppearanceDlg& dialog = Dialog(d);
        // It opens on a tag with what can be changed of it listed.
        EXPECT_NE(dialog.Current(), nullptr);
        EXPECT_GT(dialog.PropertyList()->count(), 0);
        EXPECT_TRUE(dialog.SelectEntry(tag));
        EXPECT_TRUE(dialog.ChooseProperty(kPropertyFont));
        EXPECT_TRUE(dialog.Button(6071)->isEnabled());
        dialog.Button(6071)->click();
        EXPECT_EQ(dialog.ChangedList()->count(), changed);
        for (unsigned id : buttons) dialog.Button(id)->click();
        return dialog.result();
    };
}

Step FontSize(const char* size)
{
    return [size](QDialog& d) {
        auto& font = dynamic_cast<CTagFontDlg&>(d);
        font.SizeEdit()->setText(size);
        font.accept();
        return font.result();
    };
}

TEST_F(TagAppearanceDialog, ANewSizeRedrawsTheDocumentAndSaveKeepsItForTheNextOpening)
{
    const std::string path = Document();
    LumenwriteView* view = StartShown(path);
    ASSERT_NE(view, nullptr);
    const QImage before = app_test::PageArea(*view);
    ASSERT_FALSE(before.isNull());
    const std::string original = ReadFile(StyleFile());

    // OK applies to the document: asked first, then drawn larger.
    answers_ = {1};
    EXPECT_EQ(Run({ChangeFont("section", {1}), FontSize("30")}), 2);
    QApplication::processEvents();
    TagPropertyStore* tags = view->GetDocument().Tags();
    std::int32_t size = 0;
    ASSERT_TRUE(tags->GetTagInt(tags->FindTagByName("section"), TagProp::kSize, size));
    EXPECT_EQ(size, 30);
    EXPECT_NE(app_test::PageArea(*view), before) << "the headings are drawn at the new size";
    EXPECT_EQ(ReadFile(StyleFile()).find("FONT_SIZE=30"), std::string::npos) << "OK does not write the file";

    // Save writes the screen tag file, with the change applied before,
    // which still differs from the file; the dialog then closes with Close.
    answers_ = {1};
    EXPECT_EQ(Run({ChangeFont("subsection", {6073, 2}, 2), FontSize("21")}), 2);
    QApplication::processEvents();
    const QImage redrawn = app_test::PageArea(*view);
    const std::string saved = ReadFile(StyleFile());
    // Each changed tag's section is written again with its new size and
    // nothing else changed: what the author left alone is not written.
    const auto section = [](const std::string& text, const std::string& name) {
        const std::size_t at = text.find("[" + name + "]\n");
        return at == std::string::npos ? std::string() : text.substr(at, text.find("\n[", at) - at);
    };
    for (const auto& [tag, from, to] :
         {std::tuple{"subsection", "FONT_SIZE=14", "FONT_SIZE=21"}, std::tuple{"section", "FONT_SIZE=17", "FONT_SIZE=30"}}) {
        std::string expected = section(original, tag);
        ASSERT_NE(expected.find(from), std::string::npos) << tag;
        expected.replace(expected.find(from), std::string(from).size(), to);
        EXPECT_EQ(section(saved, tag), expected);
    }

    // A document opened afterwards reads the new sizes, and the redrawn
    // window showed it exactly as it now opens: every line measured anew.
    app_.reset();
    view = StartShown(path);
    ASSERT_NE(view, nullptr);
    tags = view->GetDocument().Tags();
    ASSERT_TRUE(tags->GetTagInt(tags->FindTagByName("subsection"), TagProp::kSize, size));
    EXPECT_EQ(size, 21);
    EXPECT_EQ(app_test::PageArea(*view), redrawn);
}

// Rename: a name with "!" or the name of another tag is refused with its
// message and the name dialog stays; an accepted name is listed, counts as a
// change and is saved as the tag's alias.
TEST_F(TagAppearanceDialog, ATagIsRenamedWithANameNoOtherTagHas)
{
    ASSERT_NE(StartShown(Document()), nullptr);
    std::vector<std::string> listed;
    int changed = -1;
    const Step names = [&](QDialog& d) {
        auto& dialog = dynamic_cast<CTagNameDlg&>(d);
        EXPECT_EQ(dialog.Edit()->text().toStdString(), "subsection");
        for (const char* name : {"bad!name", "section", "Subheading"}) {
            dialog.Edit()->setText(name);
            dialog.accept();
        }
        return d.result();
    };
    answers_ = {1};
    EXPECT_EQ(Run({[&](QDialog& d) {
                       CTagAppearanceDlg& dialog = Dialog(d);
                       EXPECT_TRUE(dialog.SelectEntry("subsection"));
                       dialog.Button(6068)->click();
                       for (int row = 0; row < dialog.TagList()->count(); ++row)
                           listed.push_back(dialog.TagList()->item(row)->text().toStdString());
                       changed = dialog.ChangedList()->count();
                       EXPECT_EQ(dialog.Current()->DisplayName(), "Subheading");
                       dialog.Button(6073)->click();
                       dialog.Button(2)->click();
                       return d.result();
                   },
                   names}),
              2);
    ASSERT_EQ(shown_.size(), 3u) << "two refusals and the save question";
    EXPECT_NE(shown_[0].find("cannot contain"), std::string::npos) << shown_[0];
    EXPECT_NE(shown_[1].find("has this name already"), std::string::npos) << shown_[1];
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Subheading"), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "subsection"), listed.end());
    EXPECT_EQ(changed, 1);
    const std::string saved = ReadFile(StyleFile());
    const std::size_t at = saved.find("[subsection]");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(saved.find("ALIAS=Subheading", at), saved.find("\n[", at + 1)) << saved.substr(at, 200);
}

// New: a copy of the current text tag under a name of its own, listed and
// current; a name another tag has is refused in the name dialog. Saved, the
// screen tag file holds it and the next opening lists it.
TEST_F(TagAppearanceDialog, NewMakesACopyOfTheCurrentTag)
{
    const std::string path = Document();
    ASSERT_NE(StartShown(path), nullptr);
    bool newForBasic = true;
    const Step names = [&](QDialog& d) {
        auto& dialog = dynamic_cast<CTagNameDlg&>(d);
        EXPECT_EQ(dialog.Edit()->text().toStdString(), "bf");
        for (const char* name : {"em", "Small bold"}) {
            dialog.Edit()->setText(name);
            dialog.accept();
        }
        return d.result();
    };
    answers_ = {1};
    EXPECT_EQ(Run({[&](QDialog& d) {
                       CTagAppearanceDlg& dialog = Dialog(d);
                       EXPECT_TRUE(dialog.SelectEntry("Document defaults"));
                       newForBasic = dialog.Button(6069)->isEnabled();
                       EXPECT_TRUE(dialog.SelectEntry("bf"));
                       EXPECT_TRUE(dialog.Button(6069)->isEnabled());
                       dialog.Button(6069)->click();
                       EXPECT_EQ(dialog.Current()->DisplayName(), "Small bold");
                       EXPECT_TRUE(dialog.Current()->IsCreated());
                       EXPECT_EQ(dialog.TagList()->findItems("Small bold", Qt::MatchExactly).size(), 1);
                       EXPECT_EQ(dialog.ChangedList()->findItems("Small bold", Qt::MatchExactly).size(), 1);
                       EXPECT_FALSE(dialog.Button(6072)->isEnabled()) << "nothing to restore it to";
                       dialog.Button(6073)->click();
                       dialog.Button(2)->click();
                       return d.result();
                   },
                   names}),
              2);
    EXPECT_FALSE(newForBasic) << "no new tag from the defaults";
    ASSERT_EQ(shown_.size(), 2u) << "the refusal and the save question";
    EXPECT_NE(shown_[0].find("has this name already"), std::string::npos) << shown_[0];
    const std::string saved = ReadFile(StyleFile());
    const std::size_t at = saved.find("[QQQSmallbold]");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(saved.find("ALIAS=Small bold", at), saved.find("\n[", at + 1)) << saved.substr(at, 300);

    app_.reset();
    ASSERT_NE(StartShown(path), nullptr);
    std::vector<std::string> listed;
    Run({[&](QDialog& d) {
        CTagAppearanceDlg& dialog = Dialog(d);
        for (int row = 0; row < dialog.TagList()->count(); ++row) listed.push_back(dialog.TagList()->item(row)->text().toStdString());
        EXPECT_FALSE(dialog.Table().AnyDiffers());
        dialog.Button(2)->click();
        return d.result();
    }});
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Small bold"), listed.end());
}

// The owner dialog of a heading of the program's screen tag file, left
// alone and closed with OK: the tag that follows the heading, which the
// store keeps under the owner's name and the list of owners cannot show,
// stays; nothing counts as changed.
TEST_F(TagAppearanceDialog, AnOwnerLeftAloneIsNoChange)
{
    LumenwriteView* view = StartShown(Document());
    ASSERT_NE(view, nullptr);
    TagPropertyStore* tags = view->GetDocument().Tags();
    const int section = tags->FindTagByName("section");
    TextString next;
    ASSERT_TRUE(tags->GetTagText(section, OwnerValue::kNameProperty, next));
    ASSERT_EQ(next, "Body Text");
    int changed = -1;
    EXPECT_EQ(Run({[&](QDialog& d) {
                       CTagAppearanceDlg& dialog = Dialog(d);
                       EXPECT_TRUE(dialog.SelectEntry("section"));
                       EXPECT_TRUE(dialog.ChooseProperty(kPropertyOwner));
                       dialog.Button(6071)->click();
                       changed = dialog.ChangedList()->count();
                       dialog.Button(1)->click();
                       return dialog.result();
                   },
                   [&](QDialog& d) {
                       auto& owner = dynamic_cast<CTagOwnerDlg&>(d);
                       EXPECT_EQ(owner.OwnerBox()->currentIndex(), -1) << "not one of the headings";
                       owner.accept();
                       return owner.result();
                   }}),
              2);
    EXPECT_EQ(changed, 0);
    ASSERT_TRUE(tags->GetTagText(section, OwnerValue::kNameProperty, next));
    EXPECT_EQ(next, "Body Text");
}

// The owner dialogs over a table of headings, a verbatim tag, lists, a
// text tag and an item: which tags may own which, what is enabled, a bad
// level kept out, and the level texts of a numbered list.
TEST_F(TagAppearanceDialog, OwnerDialogsOfferTheTagsThatMayOwnTheTag)
{
    const std::string path = root_ + "/owners.cst";
    std::ofstream(path) << "[Defaults]\nLISTNUMBERING=ARABIC,LOWERCASE,UPPERCASE,SMALLROMAN\n\n"
                           "[section]\nTAG_TYPE=STRUCTURE\nTAGLEVEL=1\n\n"
                           "[subsection]\nTAG_TYPE=STRUCTURE\nTAGLEVEL=2\n\n"
                           "[verbatim]\nTAG_TYPE=VERBATIM\n\n"
                           "[enumerate]\nTAG_TYPE=LISTENV\n\n"
                           "[bf]\nTAG_TYPE=TEXT\n\n"
                           "[item]\nTAG_TYPE=ITEM\n";
    TagPropertyStore store;
    ASSERT_TRUE(store.ReadStyleFile(FileSpec(TextString(path.c_str()))));
    TagAppearanceTable table(store);
    struct Case {
        const char* tag;
        std::vector<std::string> owners;
        bool ownersEnabled, flagEnabled, levelEnabled;
    } const cases[] = {
        {"verbatim", {"section", "subsection", "verbatim"}, true, true, false},
        {"subsection", {"section", "subsection", "verbatim"}, true, true, true},
        {"bf", {}, false, true, false},
        {"item", {}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        TagAppearanceEntry* entry = table.Find(c.tag);
        ASSERT_NE(entry, nullptr);
        table.Prepare(*entry);
        OwnerValue owner = *entry->Appearance()->Owner();
        CTagOwnerDlg dialog(owner, *entry, table, nullptr);
        std::vector<std::string> listed;
        for (int i = 0; i < dialog.OwnerBox()->count(); ++i) listed.push_back(dialog.OwnerBox()->itemText(i).toStdString());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, c.owners);
        EXPECT_EQ(dialog.OwnerBox()->isEnabled(), c.ownersEnabled);
        EXPECT_EQ(dialog.FlagBox()->isEnabled(), c.flagEnabled);
        EXPECT_EQ(dialog.LevelEdit()->isEnabled(), c.levelEnabled);
        // A heading shows the owner it names (itself, from the start).
        if (c.ownersEnabled) { EXPECT_EQ(dialog.OwnerBox()->currentText().toStdString(), c.tag); }
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(owner.ownerName, entry->Appearance()->Owner()->ownerName) << "the name it had";
    }

    // A level out of 1 to 7 typed with the focus on it: said, level 0 in
    // the copy, the dialog stays; with the focus elsewhere the last good
    // level stays.
    TagAppearanceEntry* subsection = table.Find("subsection");
    OwnerValue owner = *subsection->Appearance()->Owner();
    ASSERT_EQ(owner.level, 2);
    {
        CTagOwnerDlg dialog(owner, *subsection, table, nullptr);
        dialog.LevelEdit()->setText("5");
        dialog.LevelEdit()->setModified(true);
        dialog.accept();
        EXPECT_EQ(owner.level, 5);
    }
    for (const bool focused : {true, false}) {
        SCOPED_TRACE(focused);
        owner.level = 5;
        CTagOwnerDlg dialog(owner, *subsection, table, nullptr);
        dialog.LevelEdit()->setText("9");
        dialog.LevelEdit()->setModified(true);
        // The focus is the dialog's own only while it is shown and active.
        QWidget* target = focused ? static_cast<QWidget*>(dialog.LevelEdit()) : dialog.FlagBox();
        dialog.show();
        dialog.activateWindow();
        target->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(dialog.focusWidget(), target);
        // The field's alert goes to the program's alert sink (none when
        // this test runs alone): recorded here.
        struct FieldAlerts : AppAlertSink {
            AppAlertSink* previous = SetAppAlertSink(this);
            std::vector<unsigned> ids;
            ~FieldAlerts() override { SetAppAlertSink(previous); }
            int ShowAlert(int, unsigned id, const TextString&) override
            {
                ids.push_back(id);
                return 0;
            }
            void PostAlertString(int, unsigned, const TextString&) override {}
        } alerts;
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, !focused);
        EXPECT_EQ(owner.level, focused ? 0 : 5);
        EXPECT_EQ(alerts.ids.size(), focused ? 1u : 0u);
    }

    // The numbered list: its only owner is itself, disabled; its texts are
    // the document's until it has its own; a format typed for level 2 is
    // kept when level 3 is chosen; the owner name stays.
    TagAppearanceEntry* enumerate = table.Find("enumerate");
    table.Prepare(*enumerate);
    ListTextsValue* texts = enumerate->Appearance()->ListTexts();
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(texts->Joined(), "ARABIC,LOWERCASE,UPPERCASE,SMALLROMAN") << "the document's";
    OwnerValue listOwner = *enumerate->Appearance()->Owner();
    ListTextsValue copy = *texts;
    CTagListTextsDlg dialog(listOwner, copy, *table.Defaults().Texts(kNumberingProperty), *enumerate, table, store, nullptr);
    EXPECT_EQ(dialog.OwnerBox()->count(), 1);
    EXPECT_FALSE(dialog.OwnerBox()->isEnabled());
    EXPECT_FALSE(dialog.OwnTextsBox()->isChecked());
    EXPECT_FALSE(dialog.TextBox()->isEnabled());
    EXPECT_GE(dialog.TextBox()->findData("ROMAN"), 0) << "the store's formats are offered";
    EXPECT_FALSE(dialog.TextBox()->isEditable()) << "only they: a word the store does not know would be lost";
    // Each shown by a name the author reads, kept by the store's word.
    EXPECT_EQ(dialog.TextBox()->itemText(dialog.TextBox()->findData("ROMAN")).toStdString(), "I. II. III.");
    for (int i = 0; i < dialog.TextBox()->count(); ++i)
        EXPECT_NE(dialog.TextBox()->itemText(i), dialog.TextBox()->itemData(i).toString()) << "a store's word shown";
    dialog.OwnTextsBox()->click();
    EXPECT_TRUE(dialog.TextBox()->isEnabled());
    dialog.LevelBox()->setCurrentIndex(1);
    Q_EMIT dialog.LevelBox()->activated(1);
    EXPECT_EQ(dialog.TextBox()->currentText().toStdString(), "a. b. c.");
    dialog.TextBox()->setCurrentIndex(dialog.TextBox()->findText("I. II. III."));
    dialog.LevelBox()->setCurrentIndex(2);
    Q_EMIT dialog.LevelBox()->activated(2);
    EXPECT_EQ(dialog.TextBox()->currentText().toStdString(), "A. B. C.");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(copy.inherited, 0);
    EXPECT_EQ(copy.Joined(), "ARABIC,ROMAN,UPPERCASE,SMALLROMAN");
    EXPECT_EQ(listOwner.ownerName, "enumerate") << "the name it had";

    // Taken into the tag, it is a change that writes the list's own texts.
    *texts = copy;
    EXPECT_TRUE(enumerate->IsModified());
    std::vector<int> changed;
    bool defaultsChanged = false;
    table.SaveAll(changed, defaultsChanged);
    ASSERT_TRUE(store.WriteTags(changed.data(), static_cast<int>(changed.size())));
    TagPropertyStore reread;
    ASSERT_TRUE(reread.ReadStyleFile(FileSpec(TextString(path.c_str()))));
    TagAppearanceTable again(reread);
    TagAppearanceEntry* saved = again.Find("enumerate");
    again.Prepare(*saved);
    EXPECT_EQ(saved->Appearance()->ListTexts()->Joined(), "ARABIC,ROMAN,UPPERCASE,SMALLROMAN");
    EXPECT_EQ(saved->Appearance()->ListTexts()->inherited, 0);
}

// The document names the screen tag file its tags were read from (slot
// 26): the file the tag appearance dialog saves into.
TEST_F(TagAppearanceDialog, TheDocumentNamesTheScreenTagFileItsTagsCameFrom)
{
    LumenwriteView* view = StartShown(Document());
    ASSERT_NE(view, nullptr);
    LumenwriteDoc& document = view->GetDocument();
    TextString named;
    ASSERT_TRUE(document.GetDocumentProperties()->GetSlotString(26, named));
    EXPECT_EQ(std::filesystem::weakly_canonical(named.c_str()), std::filesystem::weakly_canonical(StyleFile()));
    EXPECT_EQ(std::filesystem::weakly_canonical(document.Tags()->FileName().DisplayText().c_str()),
              std::filesystem::weakly_canonical(StyleFile()));
}

// Save As copies the screen tag file to the chosen name with the change
// written there: the old file stays as it was and the document names its
// new file (and is changed, so that it is saved with it).
TEST_F(TagAppearanceDialog, SaveAsWritesACopyThatTheDocumentThenUses)
{
    LumenwriteView* view = StartShown(Document());
    ASSERT_NE(view, nullptr);
    const std::string original = ReadFile(StyleFile());
    const std::string copy = root_ + "/styles/mine.cst";
    dialogAnswers_ = {copy};
    EXPECT_EQ(Run({ChangeFont("subsection", {6074, 2}), FontSize("23")}), 2);
    EXPECT_EQ(ReadFile(StyleFile()), original);
    const std::string saved = ReadFile(copy);
    const std::size_t at = saved.find("[subsection]");
    ASSERT_NE(at, std::string::npos) << "the copy holds every section";
    EXPECT_NE(saved.find("[verbatim]"), std::string::npos);
    EXPECT_LT(saved.find("FONT_SIZE=23", at), saved.find("\n[", at + 1));
    LumenwriteDoc& document = view->GetDocument();
    EXPECT_EQ(std::string(document.Tags()->FileName().DisplayText().c_str()), copy);
    TextString named;
    ASSERT_TRUE(document.GetDocumentProperties()->GetSlotString(31, named));
    // A file beside the class folders is named by its whole path: the
    // reader finds a bare name only in the class's or the special folder.
    EXPECT_EQ(named, copy.c_str());
    EXPECT_TRUE(document.IsModified());

    // Saved and opened again, the document reads its tags from that file
    // and names it.
    const std::string path = document.PathName().c_str();
    ASSERT_TRUE(document.OnFileSave());
    app_.reset();
    view = StartShown(path);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(view->GetDocument().Tags()->FileName().DisplayText().c_str()), copy);
    TextString reopened;
    ASSERT_TRUE(view->GetDocument().GetDocumentProperties()->GetSlotString(26, reopened));
    EXPECT_EQ(std::filesystem::weakly_canonical(reopened.c_str()), std::filesystem::weakly_canonical(copy));
}

// Save is offered for a change only when the document's style base is
// spanned by the screen tag file's path and is not the style editor's base.
TEST_F(TagAppearanceDialog, SaveIsOfferedOnlyForAStyleBaseThePathSpans)
{
    // The temporary folder may hold any letters: a base that the path does
    // not span is made of a letter the path lacks.
    const std::string path = Store().path;
    std::string unspanned = "article";
    for (char letter : std::string("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
        if (path.find(letter) == std::string::npos) {
            unspanned = std::string("tags") + letter;
            break;
        }
    ASSERT_FALSE(TextString(path.c_str()).SpansText(unspanned.c_str())) << path;
    struct Case {
        std::string styleBase;
        bool maySave;
    } cases[] = {{"", true}, {"tags", true}, {unspanned, false}, {"stylesmithbase", false}};
    // The program answers the question (its alerts go to the test's answers).
    ASSERT_TRUE(Start({}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.styleBase);
        Store s;
        CTagAppearanceDlg dialog(s.store);
        ASSERT_TRUE(dialog.SelectEntry("section"));
        dialog.Current()->Appearance()->Font()->size = 33;
        // Told after the change, so that the buttons are set again.
        dialog.SetStyleBase(c.styleBase.c_str());
        EXPECT_EQ(dialog.MaySave(), c.maySave);
        EXPECT_TRUE(dialog.Table().AnyDiffers());
        EXPECT_EQ(dialog.Button(6073)->isEnabled(), c.maySave);
        EXPECT_TRUE(dialog.Button(6076)->isEnabled()) << "Revert All stays";
        answers_ = {1};
        EXPECT_EQ(dialog.OnSave(), c.maySave);
    }
}

// A screen tag file that cannot be written: the message, the file as it
// was, and the change still in the dialog for OK or a later save.
TEST_F(TagAppearanceDialog, AFileThatCannotBeWrittenIsRefusedWithNothingLost)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> spoil;
        std::deque<int> answers;
        const char* message;  // the last text shown, after the questions answered
    } cases[] = {
        {"read-only, writing declined",
         [](const std::string& file) { chmod(file.c_str(), 0444); },
         {1, 0},
         "is read-only. Save it all the same?"},
        {"missing", [](const std::string& file) { std::filesystem::remove(file); }, {1}, "cannot be read"},
        {"damaged after it was read",
         [](const std::string& file) { std::ofstream(file, std::ios::binary) << "[section\nFONT_SIZE=\x01\n[[["; },
         {1},
         "could not be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Document();
        LumenwriteView* view = StartShown(path);
        ASSERT_NE(view, nullptr);
        const std::string original = ReadFile(StyleFile());
        c.spoil(StyleFile());
        const std::string before = ReadFile(StyleFile());
        shown_.clear();
        answers_ = c.answers;
        int changedAfter = -1;
        Run({[&](QDialog& d) {
                 ChangeFont("section", {6073})(d);
                 changedAfter = Dialog(d).ChangedList()->count();
                 return 0;
             },
             FontSize("40")});
        EXPECT_EQ(changedAfter, 1) << "the change is kept";
        // Nothing else is shown: opening the dialog over the bad file says
        // nothing more.
        const bool lastIsQuestion = std::string(c.message).find('?') != std::string::npos;
        ASSERT_EQ(shown_.size(), c.answers.size() + (lastIsQuestion ? 0 : 1));
        EXPECT_NE(shown_.back().find(c.message), std::string::npos) << shown_.back();
        if (std::filesystem::exists(StyleFile())) { EXPECT_EQ(ReadFile(StyleFile()), before); }
        chmod(StyleFile().c_str(), 0644);
        std::ofstream(StyleFile(), std::ios::binary) << original;
        app_.reset();
    }
}

}  // namespace
