// The form of a document: the form-field table and form submission.
//
// Every input control of the document (a form-field node in a paragraph)
// has a record in the document's form-field table, kept by name and kind in
// the order the fields were added, each with a reference to the paragraph
// that holds it. Check boxes and radio buttons of one name are kept
// consistent here, and the whole form is posted to a local CGI program
// through the CGI form library; the program's answer is handed to the
// application as a result document.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "EditorServices.h"
#include "ByteBuffer.h"
#include "DeviceMetrics.h"
#include "DocumentFileObject.h"
#include "ElementRef.h"
#include "ElementRefText.h"
#include "NameTable.h"
#include "TextString.h"

class DocumentContext;
struct FormFieldData;

namespace formfields {
// Form-field kinds with their own behaviour (the ids of their words).
inline constexpr std::int32_t kCheckBox = 4141;
inline constexpr std::int32_t kImage = 4143;
inline constexpr std::int32_t kRadio = 4145;
inline constexpr std::int32_t kSubmit = 4146;
// Settings of the CGI library: its file name and the fallback program.
inline constexpr int kSettingsSection = 1306;
inline constexpr int kLibraryKey = 1307;
inline constexpr int kFallbackKey = 1308;
// The application folder of the libraries and of result documents.
inline constexpr int kLibraryFolder = 10004;
// The document-information slot of the form definition.
inline constexpr int kFormDefinitionSlot = 74;
// Commands to the paragraphs' edit contexts.
inline constexpr int kCommandRefreshRadio = 5;
inline constexpr int kCommandBeforeSubmit = 10;
}  // namespace formfields

// One control's record.
class FormFieldRecord {
public:
    FormFieldRecord() = default;
    // Name and kind set, source name from the path, the rest empty.
    FormFieldRecord(std::int32_t kind, const TextString& name, const TextString& path);
    FormFieldRecord(const FormFieldRecord& other);
    FormFieldRecord& operator=(const FormFieldRecord& other);
    // Copies every field; the source name is normalised to slash notation.
    void Assign(const FormFieldRecord& other);
    // A non-empty path becomes the source name and empties the value.
    void SetSource(const TextString& path);
    // Same kind, value, name and source name, byte for byte.
    bool SameField(const FormFieldRecord& other) const;
    // Record form: kind, extra and checked in decimal, then name, value and
    // source name, each zero-terminated (the reference text follows it in
    // the records).
    void Write(ByteBuffer& out) const;
    // False (position unchanged) at the end or at a record that is not one
    // (kind and name must be set).
    bool Read(const ByteBuffer& in, std::uint32_t& position);

    // The record of a node's field data, and back.
    static FormFieldRecord FromData(const FormFieldData& data);
    void CopyTo(FormFieldData& data) const;

    TextString name;
    TextString value;
    TextString sourceName;
    TextString textForm;
    std::uint8_t checked = 0;
    std::uint8_t hasTextForm = 0;
    std::uint8_t spare = 0;
    std::int32_t kind = 0;
    std::int32_t extra = 0;
};

// A field of the table: its paragraph and its record.
struct FormFieldEntry {
    ElementRef element;
    FormFieldRecord record;
};

// What a submission needs of the application: its folders, its settings,
// the wait state, the computation engine and the opening of a result.
class FormSubmitServices {
public:
    virtual ~FormSubmitServices();
    virtual TextString AppFolderPath(int id) = 0;
    virtual TextString SettingText(int section, int key) = 0;
    virtual void BeginWait() = 0;
    virtual void EndWait() = 0;
    // 1 Maple, 4 MuPAD, 0 when no engine runs.
    virtual int RunningEngineKind() = 0;
    // Hands a result document to the application; true when taken.
    virtual bool OpenResult(const TextString& text, int folderId) = 0;
};
// Installs the services (not owned; null removes them). Without services
// nothing can be submitted.
inline FormSubmitServices* GetFormSubmitServices() { return Services().formSubmit; }

// What the table needs of its document.
class FormDocument {
public:
    virtual ~FormDocument();
    // The form definition (an attribute list with METHOD and ACTION).
    virtual TextString FormDefinition() = 0;
    virtual bool InClosedPart(const ElementRef& paragraph) = 0;
    // Passes a command to the paragraph's edit context when it is open;
    // the flags it reports (0 when it is not open).
    virtual std::uint32_t CommandOpenParagraph(const ElementRef& paragraph, int command) = 0;
    // Passes a command to every paragraph of the paragraph's part.
    virtual void CommandPart(const ElementRef& paragraph, int command) = 0;
};

class FormFieldTable : public DocumentFormFields {
public:
    static constexpr std::uint32_t kBuckets = 127;

    explicit FormFieldTable(FormDocument& document);
    ~FormFieldTable() override;

    // ---- The table ----
    // Adds the entry under its name and kind. A field that repeats one of
    // its name gets a value of its own (the kind's word and a number); a
    // second radio button of a name comes unchecked. False (entry freed)
    // when a repeat cannot be told apart (its kind has no word).
    bool AddFormField(std::unique_ptr<FormFieldEntry> entry);
    // A copy of the record for the paragraph; the stored record (perhaps
    // renumbered) is copied back.
    bool AddFormFieldCopy(FormFieldRecord& record, const ElementRef& paragraph);
    bool RemoveFormField(const FormFieldRecord& record);
    bool UpdateFormField(const FormFieldRecord& record, const FormFieldRecord* old, const ElementRef& paragraph);
    bool RelinkFormField(const FormFieldRecord& record, const ElementRef& paragraph);
    // A click on a control; true when it submitted the form or changed
    // other fields.
    bool ActivateFormField(FormFieldRecord& record, const DrawPoint* click, const ElementRef& paragraph);
    // Posts the form (see the .cpp); true when a result was handed on.
    bool SubmitForm(const ElementRef* paragraph, const DrawPoint* click, const TextString* controlName);

    // Every field in table order.
    void ForEachField(const std::function<void(const FormFieldEntry&)>& visit) const;
    // The fields of a name and kind, in the order added; null when none.
    const std::vector<std::unique_ptr<FormFieldEntry>>* FieldsOf(const TextString& name, std::int32_t kind) const;

    // ---- DocumentFormFields ----
    bool AddFromMarkup(const TextString& markup, const ElementRef& paragraph) override;
    void RemoveContainer(const TableCursorBase* container) override;
    bool MoveToUndo(const ElementRef& paragraph, const ElementRef& undoRef, ElementRefCodec& codec, ByteBuffer& out) override;
    void RestoreFromUndo(const ByteBuffer& buffer, std::uint32_t& position, const ElementRef& undoRecord, const ElementRef& paragraph,
                         ElementRefCodec& codec) override;
    bool WriteRecords(ByteBuffer& buffer, int& cursor, ElementRefCodec& codec) override;
    bool ReadRecords(const ByteBuffer& buffer, ElementRefCodec& codec) override;
    bool IsChanged() const override { return changed_; }
    void SetChanged(bool changed) override { changed_ = changed; }
    int ListNames(ByteBuffer& out, const TableCursorBase* container) override;
    int FieldCount() const override;
    std::int32_t OnContentChange(std::int32_t code, void* item, void* extra, const ElementRef& paragraph) override;

private:
    using FieldList = std::vector<std::unique_ptr<FormFieldEntry>>;
    FieldList* ListOf(const TextString& name, std::int32_t kind) const;
    // Removes the entry at index of the list (and the name when it was the
    // last); false when the name could not be removed.
    bool Unlink(const TextString& name, std::int32_t kind, FieldList& list, std::size_t index);
    // Names in table order (name, kind, list).
    void ForEachName(const std::function<bool(const TextString&, std::int32_t, FieldList&)>& visit) const;

    FormDocument& document_;
    NameTable table_;
    bool changed_ = false;
};

// The table of a DocumentFileObject, and the factory that gives every new
// document one (call once at start-up).
std::unique_ptr<DocumentFormFields> MakeDocumentFormFields(DocumentFileObject& owner);
void InstallDocumentForms();
