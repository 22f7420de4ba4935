// Form fields and form submission: the form-field table on its own, and a
// document whose form is imported through the latex filter and posted to
// the receiver program through the CGI form library.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "AppAlerts.h"
#include "DocumentForms.h"
#include "FilterLibrary.h"
#include "FormLibrary.h"
#include "TagPropertyStore.h"
#include "TagStoreHost.h"
#include "store/PagedStore.h"
#include "math/MathNodeMakers.h"
#include "text/FormFieldNode.h"
#include "text/ObjectNodeMakers.h"
#include "text/TextNodeMakers.h"
#include "AlertIds.h"

namespace fs = std::filesystem;

namespace {

// This path shares its name with the folder id in namespace formfields, so code that needs the id
// has to qualify it, as the service class below does.
const std::string kLibraryFolder = fs::path(LW_WYRCGI_LIBRARY).parent_path().string();

// Records alerts while it is installed and answers 0 to each. The previous sink comes back on
// destruction, so instances have to nest.
class Alerts : public AppAlertSink {
public:
    Alerts() : previous_(SetAppAlertSink(this)) {}
    ~Alerts() override { SetAppAlertSink(previous_); }
    int ShowAlert(int, unsigned id, const TextString& text) override
    {
        ids.push_back(id);
        texts.push_back(text.str());
        return 0;
    }
    void PostAlertString(int, unsigned, const TextString&) override {}
    std::vector<unsigned> ids;
    std::vector<std::string> texts;

private:
    // Initialized after the vectors, so they are ready by the time this object becomes the sink.
    AppAlertSink* previous_;
};

// The application's side: the test copy of the CGI library, the receiver
// beside it, and the result documents kept.
class RecordingSubmit : public FormSubmitServices {
public:
    // The object registers itself with the application services, and the destructor clears the
    // slot without restoring an earlier value. Only one instance should therefore be alive at a
    // time.
    RecordingSubmit() { Services().formSubmit = this; }
    ~RecordingSubmit() override { Services().formSubmit = nullptr; }
    TextString AppFolderPath(int id) override
    {
        // Any folder id other than the library folder gives an empty path.
        return id == formfields::kLibraryFolder ? TextString(kLibraryFolder.c_str()) : TextString();
    }
    TextString SettingText(int section, int key) override
    {
        if (section != formfields::kSettingsSection) return {};
        // Within the form section the library key gives the library name, and any other key gives
        // the fallback program.
        return key == formfields::kLibraryKey ? TextString(library.c_str()) : TextString(fallback.c_str());
    }
    // Begin and end move one counter in opposite directions, so a value of 0 after a submission
    // shows that the two calls were balanced, on failure paths too.
    void BeginWait() override { ++waits; }
    void EndWait() override { --waits; }
    int RunningEngineKind() override { return engine; }
    bool OpenResult(const TextString& text, int folderId) override
    {
        results.push_back(text.str());
        EXPECT_EQ(folderId, formfields::kLibraryFolder);
        return true;
    }
    // The posted body, as the receiver echoed it.
    std::string Body(std::size_t n = 0) const
    {
        if (n >= results.size()) return "(none)";
        const std::string& text = results[n];
        const std::size_t at = text.find("body=");
        // Takes the text between "body=" and the line end. For "body=a=1" followed by a newline at
        // index 8, the length is 8 - 0 - 5 = 3, giving "a=1". Without a newline the count becomes
        // huge and substr stops at the end of the text.
        return at == std::string::npos ? "(none)" : text.substr(at + 5, text.find('\n', at) - at - 5);
    }

    std::string library = "wyrcgi.dll";
    std::string fallback;
    int waits = 0;
    int engine = 0;
    std::vector<std::string> results;
};

// A document made of nothing but its form definition; it counts the
// commands its paragraphs receive.
class FakeDocument : public FormDocument {
public:
    TextString FormDefinition() override { return TextString(definition.c_str()); }
    bool InClosedPart(const ElementRef&) override { return closed; }
    std::uint32_t CommandOpenParagraph(const ElementRef&, int command) override
    {
        // Counts per command number, so a test can show that a paragraph was told once and not
        // again.
        ++commands[command];
        // The test chooses this return value, which stands in for the state of a real open
        // paragraph.
        return openFlags;
    }
    void CommandPart(const ElementRef&, int command) override { ++partCommands[command]; }

    // A complete default definition, so a test changes it only when the definition itself matters.
    std::string definition = "<FORM METHOD=\"POST\" ACTION=\"cgi_receiver\">";
    bool closed = false;
    std::uint32_t openFlags = 0;
    std::map<int, int> commands;
    std::map<int, int> partCommands;
};

// References written as a fixed text and read back unset.
class PlainCodec : public ElementRefCodec {
public:
    int AppendElementRef(const ElementRef&, ByteBuffer& buffer) override
    {
        buffer.AppendTextZ("ref");
        // Three letters and the terminating zero make the 4 bytes that the reader below skips
        // again.
        return 4;
    }
    bool ReadElementRef(const ByteBuffer& buffer, std::uint32_t& position, std::uint32_t, ElementRef&) override
    {
        // The remaining length is tested before the bytes are looked at, so a cut-off record fails
        // here instead of being read past its end. The reference itself is left untouched on
        // success.
        if (position + 4 > buffer.GetLength() || std::string(buffer.GetData() + position) != "ref") return false;
        position += 4;
        return true;
    }
};

FormFieldRecord Field(std::int32_t kind, const char* name, const char* value, bool checked = false)
{
    FormFieldRecord record(kind, name, "");
    record.value = value;
    // The record keeps the mark as a number, so the flag is turned into 1 or 0.
    record.checked = checked ? 1 : 0;
    return record;
}

// Copies the record into a new entry that the table can take over, leaving the caller's record
// unchanged by whatever the table does. The entry's element reference stays unset.
std::unique_ptr<FormFieldEntry> Entry(const FormFieldRecord& record)
{
    auto entry = std::make_unique<FormFieldEntry>();
    entry->record = record;
    return entry;
}

// Lists the values stored under one name and kind in table order, with "+" for checked and "-" for
// unchecked. A name the table does not know gives an empty list, since FieldsOf then returns null.
std::vector<std::string> Values(const FormFieldTable& table, const char* name, std::int32_t kind)
{
    std::vector<std::string> values;
    if (const auto* list = table.FieldsOf(name, kind))
        for (const auto& field : *list) values.push_back(field->record.value.str() + (field->record.checked ? "+" : "-"));
    return values;
}

class FormFieldTableTest : public ::testing::Test {
protected:
    // The receiver's mode is passed through the environment, so it must be set before a submission
    // starts the program. TearDown removes it so that it does not leak into other tests.
    void SetUp() override { ::setenv("CGI_RECEIVER_MODE", "echo", 1); }
    void TearDown() override { ::unsetenv("CGI_RECEIVER_MODE"); }

    Alerts alerts;
    FakeDocument document;
    // Built on the document, so the document has to be declared before it; the reverse order of
    // destruction then lets the table go first.
    FormFieldTable table{document};
};

TEST_F(FormFieldTableTest, RepeatedFieldsAreToldApart)
{
    using namespace formfields;
    struct Case {
        FormFieldRecord record;
        bool added;
    };
    // Kept out of the table: it only shows, further down, what SetSource does to a record.
    FormFieldRecord withSource = Field(kCheckBox, "box", "on");
    withSource.SetSource("pics\\box.png");
    const Case cases[] = {
        {Field(kCheckBox, "box", "on"), true},
        {Field(kCheckBox, "box", "on"), true},  // the same: becomes CHECKBOX0
        {Field(kCheckBox, "box", "on"), true},  // and CHECKBOX1
        {Field(kCheckBox, "box", "off"), true},  // another value stays
        {Field(kRadio, "level", "1", true), true},
        {Field(kRadio, "level", "2", true), true},  // a second radio comes unchecked
        {Field(kRadio, "mode", "a", false), true},
        {Field(kRadio, "mode", "b", true), true},  // kept: no earlier one is checked
        {Field(0, "odd", "x"), true},
        {Field(0, "odd", "x"), false},  // no word to tell it apart
    };
    // The cases build on each other in one table. The second identical check box becomes CHECKBOX0
    // only because the first is already there, so they cannot be reordered freely.
    for (const Case& c : cases) EXPECT_EQ(table.AddFormField(Entry(c.record)), c.added) << c.record.name.str();
    EXPECT_EQ(Values(table, "box", kCheckBox), (std::vector<std::string>{"on-", "CHECKBOX0-", "CHECKBOX1-", "off-"}));
    EXPECT_EQ(Values(table, "level", kRadio), (std::vector<std::string>{"1+", "2-"}));
    EXPECT_EQ(Values(table, "mode", kRadio), (std::vector<std::string>{"a-", "b+"}));
    // Ten cases less the one refused duplicate leave 9 fields: four boxes, four radio buttons and
    // one of kind 0.
    EXPECT_EQ(table.FieldCount(), 9);
    // Setting a source clears the value "on" given above and stores the path with forward slashes.
    EXPECT_EQ(withSource.value.str(), "");
    EXPECT_EQ(withSource.sourceName.str(), "pics/box.png");
    EXPECT_TRUE(table.IsChanged());
}

TEST_F(FormFieldTableTest, RecordsRoundTripAcrossSeveralDatabaseRecords)
{
    using namespace formfields;
    // Enough fields for several records of at most 256 KB; the fields of
    // one name always stay together.
    const std::string big(3000, 'v');
    for (int name = 0; name < 40; ++name)
        for (int n = 0; n < 5; ++n)
            table.AddFormField(
                Entry(Field(kCheckBox, ("f" + std::to_string(name)).c_str(), (big + std::to_string(n)).c_str(), n % 2 == 0)));
    table.AddFormField(Entry(Field(kRadio, "r", "x y&z", true)));
    PlainCodec codec;
    std::vector<ByteBuffer> records;
    // The table keeps its place in this variable between calls, so it starts at 0 and must be
    // passed back unchanged.
    int cursor = 0;
    for (bool more = true; more;) {
        ByteBuffer buffer(static_cast<int>(DocumentFileObject::kRecordBuffer));
        more = table.WriteRecords(buffer, cursor, codec);
        // Checks that every record stays at least 100 bytes below the buffer size.
        ASSERT_LE(buffer.GetLength() + 100, DocumentFileObject::kRecordBuffer);
        records.push_back(buffer);
        // Ends the loop if WriteRecords should keep reporting more without getting further.
        ASSERT_LT(records.size(), 10u);
    }
    EXPECT_GT(records.size(), 1u);

    FakeDocument other;
    FormFieldTable copy(other);
    // The records go into an empty table in the order they were written, and reading adds to what
    // is already there.
    for (const ByteBuffer& record : records) copy.ReadRecords(record, codec);
    EXPECT_EQ(copy.FieldCount(), table.FieldCount());
    EXPECT_TRUE(Values(copy, "f7", kCheckBox) == Values(table, "f7", kCheckBox));
    // The blank and the ampersand in the value must survive, as must the checked mark.
    EXPECT_EQ(Values(copy, "r", kRadio), (std::vector<std::string>{"x y&z+"}));

    // Damaged data stops the reading at the first bad field.
    ByteBuffer damaged("4141\0");
    FormFieldTable none(other);
    // Failure is reported to the caller, and no half-read field is left in the table.
    EXPECT_FALSE(none.ReadRecords(damaged, codec));
    EXPECT_EQ(none.FieldCount(), 0);
}

TEST_F(FormFieldTableTest, NodeReportsKeepTheTableInStep)
{
    using namespace formfields;
    // An unset reference is enough here, because the fake document decides by its own flag whether
    // the part is closed.
    ElementRef paragraph;
    FormFieldData data;
    data.type = kCheckBox;
    data.name = "box";
    data.value = "on";
    // Report 1 announces a new field and 0 is the accepting answer. The data is passed by pointer
    // because the table may write back into it, as the twin below shows.
    EXPECT_EQ(table.OnContentChange(1, &data, nullptr, paragraph), 0);
    FormFieldData twin = data;
    EXPECT_EQ(table.OnContentChange(1, &twin, nullptr, paragraph), 0);
    EXPECT_EQ(twin.value.str(), "CHECKBOX0");  // the node takes the renumbered value

    FormFieldData changed = twin;
    changed.value = "yes";
    // Report 3 carries the new and the old data; the old is needed to find the entry, here the one
    // with value CHECKBOX0. The entry is replaced in place, so the order of the list stays.
    EXPECT_EQ(table.OnContentChange(3, &changed, &twin, paragraph), 0);
    EXPECT_EQ(Values(table, "box", kCheckBox), (std::vector<std::string>{"on-", "yes-"}));

    // A click toggles the box and its entry.
    EXPECT_EQ(table.OnContentChange(7, &changed, nullptr, paragraph), 0);
    // Report 7 changes the node's own data as well as the table entry, so the two agree
    // afterwards.
    EXPECT_EQ(changed.checked, 1);
    EXPECT_EQ(Values(table, "box", kCheckBox), (std::vector<std::string>{"on-", "yes+"}));

    // Report 6 takes a field out. The data must match the current entry, which is why the changed
    // record is passed and not the original twin.
    EXPECT_EQ(table.OnContentChange(6, &data, nullptr, paragraph), 0);
    EXPECT_EQ(table.OnContentChange(6, &changed, nullptr, paragraph), 0);
    EXPECT_EQ(table.FieldCount(), 0);
    // When its last field goes, the name's list goes too, so callers get null and not an empty
    // list.
    EXPECT_EQ(table.FieldsOf("box", kCheckBox), nullptr);

    document.closed = true;
    // In a closed part the same report that was accepted at the start is answered with 3.
    EXPECT_EQ(table.OnContentChange(1, &data, nullptr, paragraph), 3);
}

TEST_F(FormFieldTableTest, RadioClickChecksOneButtonOfItsName)
{
    using namespace formfields;
    ElementRef paragraph;
    // All three come in marked, but the table leaves only the first checked, so the click has a
    // button to release.
    for (const char* value : {"1", "2", "3"}) table.AddFormField(Entry(Field(kRadio, "level", value, true)));
    // A separate record that plays the clicked button's node: same name, kind and value as the
    // third entry, but not the entry itself.
    FormFieldRecord third = Field(kRadio, "level", "3");
    document.openFlags = 1;
    // With the fake's flags set to 1 the click reports true. It checks the clicked record and its
    // entry and releases the others of that name.
    EXPECT_TRUE(table.ActivateFormField(third, nullptr, paragraph));
    EXPECT_EQ(third.checked, 1);
    EXPECT_EQ(Values(table, "level", kRadio), (std::vector<std::string>{"1-", "2-", "3+"}));
    EXPECT_EQ(document.commands[kCommandRefreshRadio], 1);  // only the one that was checked

    // A checked button does nothing.
    EXPECT_FALSE(table.ActivateFormField(third, nullptr, paragraph));
    // The count still being 1 shows that the second click sent no refresh.
    EXPECT_EQ(document.commands[kCommandRefreshRadio], 1);
}

// Each field added here stands for one rule of what is sent, and the expected body below shows
// them together in table order.
TEST_F(FormFieldTableTest, SubmissionSendsTheFieldsInOrder)
{
    using namespace formfields;
    RecordingSubmit services;
    services.engine = 4;
    table.AddFormField(Entry(Field(kCheckBox, "box", "on", false)));  // not checked: not sent
    table.AddFormField(Entry(Field(kCheckBox, "box2", "on", true)));
    table.AddFormField(Entry(Field(kImage, "map", "map.png")));  // never sent as a field
    table.AddFormField(Entry(Field(4142, "empty", "")));  // empty value: not sent
    FormFieldRecord answer = Field(4142, "ans", "x^2");
    answer.textForm = "x**2";
    answer.hasTextForm = 1;
    table.AddFormField(Entry(answer));
    // The value is empty but a text form is present, which separates this field from "empty"
    // above.
    FormFieldRecord withText = Field(4142, "blank", "");
    withText.textForm = "t";
    withText.hasTextForm = 1;
    table.AddFormField(Entry(withText));  // sent for its text form

    ElementRef paragraph;
    const DrawPoint click{12, 34};
    const TextString control = "map";
    // The click and the control name together produce the leading pair map.x=12 and map.y=34; the
    // image field in the table adds nothing of its own.
    ASSERT_TRUE(table.SubmitForm(&paragraph, &click, &control));
    // Order is click position, engine, fields, then the original action. "ans" goes out three
    // times: its value, its text form x**2, and the value again under ansTEX. "blank" has no
    // value, so it sends its text form and an empty blankTEX.
    EXPECT_EQ(services.Body(), "map.x=12&map.y=34&ENGINE=MUPAD&box2=on&ans=x^2&ans=x**2&ansTEX=x^2&blank=t&blankTEX=&"
                               "ORIGACTION=cgi_receiver");
    EXPECT_NE(services.results[0].find("REQUEST_METHOD=POST"), std::string::npos);
    // The wait started for the submission has ended again.
    EXPECT_EQ(services.waits, 0);
    EXPECT_TRUE(alerts.ids.empty());
}

TEST_F(FormFieldTableTest, SubmissionFailures)
{
    struct Case {
        std::string definition;
        std::string library;
        unsigned alert;
        std::string alertText;
    };
    // The cases fail at successive stages: no definition, a missing method or action, a method
    // that is not accepted, a program that is not found, and a library that is not found.
    const Case cases[] = {
        {"", "wyrcgi.dll", alertid::kNoFormDefinition, ""},
        {"<FORM ACTION=\"cgi_receiver\">", "wyrcgi.dll", alertid::kFormDefinitionIncomplete, "<FORM ACTION=\"cgi_receiver\">"},
        {"<FORM METHOD=POST>", "wyrcgi.dll", alertid::kFormDefinitionIncomplete, "METHOD=POST"},
        {"<FORM METHOD=GET ACTION=cgi_receiver>", "wyrcgi.dll", alertid::kFormError, "12"},
        {"<FORM METHOD=POST ACTION=no_such_program>", "wyrcgi.dll", alertid::kLibraryMissing, "no_such_program"},
        {"<FORM METHOD=POST ACTION=cgi_receiver>", "no_such_library.dll", alertid::kLibraryMissing, "no_such_library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition + " " + c.library);
        // Made anew for each case, so results and wait counts start empty and the registration
        // ends with the loop body.
        RecordingSubmit services;
        services.library = c.library;
        document.definition = c.definition;
        alerts.ids.clear();
        alerts.texts.clear();
        // Paragraph, click and control are all optional, and nulls must still lead to the proper
        // alert.
        EXPECT_FALSE(table.SubmitForm(nullptr, nullptr, nullptr));
        EXPECT_TRUE(services.results.empty());
        EXPECT_EQ(services.waits, 0);
        // Exactly one alert is expected. The size is fixed by this assertion, so reading the first
        // text on the next line is in bounds.
        ASSERT_EQ(alerts.ids, std::vector<unsigned>{c.alert});
        // An empty expected text is found in any string, so the first case checks only the alert's
        // id.
        EXPECT_NE(alerts.texts[0].find(c.alertText), std::string::npos) << alerts.texts[0];
    }
    // No paragraph was passed, and no part received a command.
    EXPECT_TRUE(document.partCommands.empty());
}

TEST_F(FormFieldTableTest, SubmitButtonsAndImagesPostTheForm)
{
    using namespace formfields;
    RecordingSubmit services;
    document.definition = "METHOD=\"post\" ACTION=\"http://example.org/quiz\"";  // a bare list
    // The action is a web address, so this fallback program receives the post, while the address
    // itself travels along as ORIGACTION and as an argument.
    services.fallback = "cgi_receiver";
    table.AddFormField(Entry(Field(4142, "who", "Ada Lovelace")));
    ElementRef paragraph;
    // The button is not added to the table, and fields are sent from the table, so no "go" pair
    // appears in the body.
    FormFieldRecord button = Field(kSubmit, "go", "Send");
    EXPECT_TRUE(table.ActivateFormField(button, nullptr, paragraph));
    FormFieldRecord image = Field(kImage, "map", "");
    const DrawPoint click{5, 6};
    // The image supplies its name and the click position even though it is not in the table
    // either.
    EXPECT_TRUE(table.ActivateFormField(image, &click, paragraph));
    ASSERT_EQ(services.results.size(), 2u);
    // The blank in the value is sent as %20, while the colon and slashes of the address are left
    // as they are.
    EXPECT_EQ(services.Body(0), "who=Ada%20Lovelace&ORIGACTION=http://example.org/quiz");
    EXPECT_EQ(services.Body(1), "map.x=5&map.y=6&who=Ada%20Lovelace&ORIGACTION=http://example.org/quiz");
    EXPECT_NE(services.results[0].find("arg=ACTION=http://example.org/quiz"), std::string::npos);
    // One notice for each of the two submissions, so open paragraphs can report their content
    // first.
    EXPECT_EQ(document.partCommands[kCommandBeforeSubmit], 2);

    // Nothing is posted without the application's services.
    Services().formSubmit = nullptr;
    // Without registered services the click is declined. The object still exists, so its pointer
    // can be put back afterwards.
    EXPECT_FALSE(table.ActivateFormField(button, nullptr, paragraph));
    Services().formSubmit = &services;
}

// ---- A document's form, imported and submitted -------------------------------------

class EmptySettings : public TagStoreSettings {
public:
    TextString StyleFolder() override { return folder; }
    void SectionValues(int, std::vector<std::pair<TextString, TextString>>& out) override { out.clear(); }
    bool WriteSectionValue(int, const TextString&, const TextString&) override { return true; }
    TextString folder;
};

// One document opened as the document class opens it: the companions
// beside it, the working database in the same folder.
struct OpenForm {
    // The members are already built when this body runs. The style folder is filled in here, after
    // the tag store got the address of the settings but before Load makes use of them.
    OpenForm(const fs::path& dir, const char* work)
    {
        settings.folder = TextString(dir.string().c_str());
        auto spec = [&](const std::string& name) { return FileSpec(TextString((dir / name).string().c_str())); };
        // Each step needs the one before it, and the chain stops at the first failure. This
        // object's address is the identity under which the part is opened.
        loaded = filter.IsLoaded() && file.Load(spec(work), spec("forms.lwd"), spec("forms.lwb"), spec("forms.tex"), &filter, &tags) &&
                 file.OpenPart(this, &tags, 0);
    }
    // Gives null when the document has no field table or one of another type, so tests check it
    // before use.
    FormFieldTable* Table() { return dynamic_cast<FormFieldTable*>(file.FormFields()); }

    // The declaration order matters: the tag store holds the address of the settings, and the file
    // object uses the pages, the tags and the filter. Destruction runs backwards and ends the file
    // object first.
    EmptySettings settings;
    PagedStore pages;
    TagPropertyStore tags{TagStoreServices{&settings, nullptr}};
    FilterLibrary filter{FileSpec(TextString((std::string(LW_RUNTIME_DIR) + "/latex.so").c_str()))};
    DocumentFileObject file{pages, nullptr, false, nullptr};
    bool loaded = false;
};

TEST(DocumentFormTest, RadioClickRefreshesTheOpenParagraph)
{
    using namespace formfields;
    RegisterTextNodeMakers();
    RegisterObjectNodeMakers();
    RegisterMathNodeMakers();
    // Sets up the factory for field tables, so it has to run before a document is opened; the test
    // clears it again at the end.
    InstallDocumentForms();
    std::string pattern = (fs::temp_directory_path() / "lwdocformsXXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path source = fs::path(LW_TESTDATA_DIR) / "docforms";
    fs::copy_file(source / "forms.tex", dir / "forms.tex");
    fs::copy_file(source / "lumenwrite.cst", dir / "lumenwrite.cst");
    {
        // The inner block ends the document and its open files before the folder is removed.
        OpenForm open(dir, "work.dbf");
        ASSERT_TRUE(open.loaded);
        FormFieldTable* table = open.Table();
        ASSERT_NE(table, nullptr);
        // The first entry under "level", whose element reference leads to the paragraph holding
        // the radio buttons.
        const ElementRef radios = table->FieldsOf("level", kRadio)->front()->element;
        const ElementRef other = table->FieldsOf("who", 4142)->front()->element;
        EXPECT_EQ(open.file.OpenContextOf(radios), nullptr);
        // Asking for an edit context opens the paragraph. Before this call the lookup gave null,
        // and afterwards it returns this same context, but only for this paragraph.
        DocumentContext* context = open.file.EditContextFor(radios, &open.tags);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(open.file.OpenContextOf(radios), context);
        EXPECT_EQ(open.file.OpenContextOf(other), nullptr);

        // The first button is told to let go in its open paragraph. (No
        // character names are installed here, so the paragraph holds its
        // controls as TeX text and no node reports a change back.)
        FormFieldRecord second = Field(kRadio, "level", "2");
        // The result is false here, yet the click took effect: the record and the table both show
        // the second button as checked.
        EXPECT_FALSE(table->ActivateFormField(second, nullptr, radios));
        EXPECT_EQ(second.checked, 1);
        EXPECT_EQ(Values(*table, "level", kRadio), (std::vector<std::string>{"1-", "2+"}));

        // Before a submission every paragraph of the part hears command 10.
        std::uint32_t flags = 0;
        EXPECT_TRUE(open.file.ApplyToPart(radios.Container(), kCommandBeforeSubmit, flags));
        // Balances EditContextFor, and must come before the document is destroyed at the end of
        // the block.
        open.file.ReleaseContext(radios);
    }
    // The factory is global state, so it is cleared to keep it from affecting tests that run
    // later.
    Services().formFieldsFactory = nullptr;
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

TEST(DocumentFormTest, ImportedFormIsSubmittedSavedAndReopened)
{
    using namespace formfields;
    ::setenv("CGI_RECEIVER_MODE", "echo", 1);
    InstallDocumentForms();
    std::string pattern = (fs::temp_directory_path() / "lwdocformsXXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path source = fs::path(LW_TESTDATA_DIR) / "docforms";
    fs::copy_file(source / "forms.tex", dir / "forms.tex");
    fs::copy_file(source / "lumenwrite.cst", dir / "lumenwrite.cst");
    Alerts alerts;
    {
        OpenForm open(dir, "work.dbf");
        ASSERT_TRUE(open.loaded);
        FormFieldTable* table = open.Table();
        ASSERT_NE(table, nullptr);
        // One text field, two check boxes, two radio buttons and the submit button.
        EXPECT_EQ(table->FieldCount(), 6);
        EXPECT_EQ(Values(*table, "opt", kCheckBox), (std::vector<std::string>{"a+", "b-"}));
        // Both radio buttons are marked in the file; only the first stays.
        EXPECT_EQ(Values(*table, "level", kRadio), (std::vector<std::string>{"1+", "2-"}));
        const auto* who = table->FieldsOf("who", 4142);
        ASSERT_NE(who, nullptr);
        ByteBuffer paragraph;
        // The reference taken from the table must lead to the stored paragraph, which is then
        // searched for the field's own name.
        ASSERT_GT(who->front()->element.ReadInto(paragraph), 0u);
        EXPECT_NE(std::string(paragraph.GetData(), paragraph.GetLength()).find("NAME=\"who\""), std::string::npos);

        RecordingSubmit services;
        FormFieldRecord go = Field(kSubmit, "go", "Send");
        EXPECT_TRUE(table->ActivateFormField(go, nullptr, who->front()->element));
        // Only marked boxes and buttons are sent, so opt=b and level=2 are missing. Here "go" is
        // part of the body because the imported document has it in its table.
        EXPECT_EQ(services.Body(), "who=Ada&opt=a&level=1&go=Send&ORIGACTION=cgi_receiver");
        EXPECT_NE(services.results.at(0).find("\\documentclass"), std::string::npos);

        // A click on the second radio button, then the database is saved.
        FormFieldRecord second = Field(kRadio, "level", "2");
        // This changes the database side only; the document text on disk still marks the first
        // button, which is what tells the two sources apart later.
        table->ActivateFormField(second, nullptr, who->front()->element);
        // The copy is written under the companion name that OpenForm looks for, so the next open
        // can find it.
        ASSERT_TRUE(open.file.CopyStoreTo(3, &open, &open.tags, FileSpec(TextString((dir / "forms.lwd").string().c_str())), false));
    }
    // The document is older than its database: it reopens from there.
    fs::last_write_time(dir / "forms.tex", fs::file_time_type::clock::now() - std::chrono::hours(2));
    {
        // A different working database name, so nothing can be picked up from the first session's
        // working file.
        OpenForm open(dir, "work2.dbf");
        ASSERT_TRUE(open.loaded);
        FormFieldTable* table = open.Table();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->FieldCount(), 6);
        // The second button is checked. An import of the document text would give "1+" and "2-"
        // again, so this state can only come from the saved database.
        EXPECT_EQ(Values(*table, "level", kRadio), (std::vector<std::string>{"1-", "2+"}));
        const auto* who = table->FieldsOf("who", 4142);
        ASSERT_NE(who, nullptr);
        ByteBuffer paragraph;
        // The element references were saved too: the field still leads to a paragraph with
        // content.
        EXPECT_GT(who->front()->element.ReadInto(paragraph), 0u);
    }
    // Covers both sessions, from import and submission through saving and reopening.
    EXPECT_TRUE(alerts.ids.empty());
    Services().formFieldsFactory = nullptr;
    ::unsetenv("CGI_RECEIVER_MODE");
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
