/*
 * Keeps a document's form fields in a table that maps a name and kind to the list of fields
 * sharing them, and carries out what the user does with those fields. Content changes arrive
 * through OnContentChange with a code, are turned into a FormFieldRecord, and are passed on to
 * add, update, relink, remove or activate a field. Fields reach the table through AddFormField,
 * whether they come from markup, stored records or undo data, so its rules for repeats and radio
 * buttons hold for those sources too. The same text layout of a record followed by a paragraph
 * reference serves both storage and undo. The table reaches its document through the FormDocument
 * interface, which the adapter near the end implements on a DocumentFileObject. The last functions
 * send commands to the paragraphs of a part, which submitting a form relies on.
 */
#include "DocumentForms.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "AppAlerts.h"
#include "DocumentContext.h"
#include "FileSpec.h"
#include "FormLibrary.h"
#include "MarkupText.h"
#include "ParagraphCache.h"
#include "text/FormFieldNode.h"
#include "AlertIds.h"

using namespace formfields;

namespace {


// Slash notation with the backslashes of a root written as slashes too.
constexpr int kSlashPathStyle = 4;

// An empty path stays empty instead of going through FileSpec. Sources are compared as plain
// strings in SameField, so a path has to be brought to this one form before it is kept in a
// record.
TextString NormalisedSource(const TextString& path) { return path.IsEmpty() ? TextString() : FileSpec(path).FormatPath(kSlashPathStyle); }

// Takes the text up to the next zero byte and moves position past that zero: with "ab" and its
// zero at position 0, out is "ab" and position becomes 3. When no zero follows within the buffer
// it returns false and leaves position and out alone, so a cut-off record is not read beyond its
// end.
bool ReadZ(const ByteBuffer& buffer, std::uint32_t& position, TextString& out)
{
    const std::uint32_t total = buffer.GetLength();
    if (position >= total) return false;
    const char* start = buffer.GetData() + position;
    const void* zero = std::memchr(start, 0, total - position);
    if (!zero) return false;
    const int length = static_cast<int>(static_cast<const char*>(zero) - start);
    out = TextString(start, length);
    position += static_cast<std::uint32_t>(length) + 1;
    return true;
}

// The text must be a whole decimal number, so "12x" and an empty text are refused. Position has
// already moved past the text when the number is refused; a caller that must stay put on failure
// has to read through a copy of its position, as Read does.
bool ReadNumberZ(const ByteBuffer& buffer, std::uint32_t& position, std::int32_t& out)
{
    TextString text;
    if (!ReadZ(buffer, position, text) || text.IsEmpty()) return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == nullptr || *end != '\0') return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

void AppendNumberZ(ByteBuffer& out, long value) { out.AppendTextZ(std::to_string(value).c_str()); }

// The number that follows word at the start of value; -1 when the value
// does not begin with the word and a number.
long NumberAfterWord(const TextString& value, const TextString& word)
{
    // Trailing characters after the digits are ignored. With the word "Item", "Item12" and
    // "Item12b" both give 12, while "Item" and "Itemx" give -1.
    const std::string_view text = value.view();
    const std::string_view prefix = word.view();
    if (prefix.empty() || text.size() <= prefix.size() || text.substr(0, prefix.size()) != prefix) return -1;
    long number = 0;
    for (char c : text.substr(prefix.size())) {
        if (c < '0' || c > '9') break;
        // Tested before the multiplication, so the largest result is 1000000009, which still fits
        // a 32-bit long.
        if (number > 100000000) return -1;
        number = number * 10 + (c - '0');
    }
    // Tells a real 0 from no digits at all: number is 0 in both cases, so the first character
    // after the word decides.
    return (text[prefix.size()] >= '0' && text[prefix.size()] <= '9') ? number : -1;
}

// The attributes of a form definition; a bare attribute list is read as
// the attributes of a FORM tag.
void ParseFormDefinition(const TextString& text, AttributeList& out)
{
    // Leading white space is dropped only to find the first visible character. Text that starts
    // with "<" is parsed unchanged; a list such as METHOD=a ACTION=b becomes <FORM METHOD=a
    // ACTION=b> first, so both forms go through the same attribute parser.
    std::string_view view = text.view();
    while (!view.empty() && (view.front() == ' ' || view.front() == '\t' || view.front() == '\r' || view.front() == '\n'))
        view.remove_prefix(1);
    if (!view.empty() && view.front() == '<') {
        formfield::ParseFieldAttributes(text, out);
        return;
    }
    std::string wrapped = "<FORM ";
    wrapped.append(view);
    wrapped += '>';
    formfield::ParseFieldAttributes(TextString(wrapped.c_str()), out);
}

}  // namespace

// ---- The record -----------------------------------------------------------------

FormFieldRecord::FormFieldRecord(std::int32_t kindIn, const TextString& nameIn, const TextString& path)
    : name(nameIn), sourceName(NormalisedSource(path)), kind(kindIn)
{}

FormFieldRecord::FormFieldRecord(const FormFieldRecord& other) { Assign(other); }

FormFieldRecord& FormFieldRecord::operator=(const FormFieldRecord& other)
{
    // Assigning a record to itself is skipped, so the members are not copied onto themselves and
    // the source is not formatted again for nothing.
    if (this != &other) Assign(other);
    return *this;
}

// Shared by the copy constructor and the assignment. A member added to the record must be added
// here as well, or copies will silently lose it; the table copies records often, for example when
// a field is renamed.
void FormFieldRecord::Assign(const FormFieldRecord& other)
{
    name = other.name;
    value = other.value;
    sourceName = NormalisedSource(other.sourceName);
    textForm = other.textForm;
    checked = other.checked;
    hasTextForm = other.hasTextForm;
    spare = other.spare;
    kind = other.kind;
    extra = other.extra;
}

// An empty path changes nothing, not even the value. A real path replaces the source and clears
// the value, so a caller that wants both must set the value afterwards.
void FormFieldRecord::SetSource(const TextString& path)
{
    if (path.IsEmpty()) return;
    sourceName = NormalisedSource(path);
    value.Empty();
}

// Identity is kind, value, name and source. The checked state is left out on purpose of matching:
// a button is still found after it has been checked or unchecked, as ActivateFormField needs.
bool FormFieldRecord::SameField(const FormFieldRecord& other) const
{
    return kind == other.kind && value == other.value && name == other.name && sourceName == other.sourceName;
}

// Writes six zero-terminated texts in the order kind, extra, checked, name, value, source. Read
// expects exactly this order, so the two must change together, and records already stored depend
// on it as well.
void FormFieldRecord::Write(ByteBuffer& out) const
{
    AppendNumberZ(out, kind);
    AppendNumberZ(out, extra);
    AppendNumberZ(out, checked ? 1 : 0);
    out.AppendTextZ(name.c_str());
    out.AppendTextZ(value.c_str());
    out.AppendTextZ(sourceName.c_str());
}

bool FormFieldRecord::Read(const ByteBuffer& in, std::uint32_t& position)
{
    // Reading goes through a copy of the position and through local values. On failure neither the
    // record nor the caller's position has changed, which lets callers treat a failed read as the
    // end of the records.
    std::uint32_t at = position;
    std::int32_t kindRead = 0, extraRead = 0, checkedRead = 0;
    TextString nameRead, valueRead, sourceRead;
    if (!ReadNumberZ(in, at, kindRead) || !ReadNumberZ(in, at, extraRead) || !ReadNumberZ(in, at, checkedRead) ||
        !ReadZ(in, at, nameRead) || !ReadZ(in, at, valueRead) || !ReadZ(in, at, sourceRead))
        return false;
    // Kind 0 and an empty name do not make a usable field, so such a record ends the reading even
    // though its six texts were well formed.
    if (kindRead == 0 || nameRead.IsEmpty()) return false;
    kind = kindRead;
    extra = extraRead;
    checked = checkedRead != 0 ? 1 : 0;
    name = nameRead;
    value = valueRead;
    sourceName = sourceRead;
    // Not stored: they come back empty.
    textForm.Empty();
    hasTextForm = 0;
    spare = 0;
    position = at;
    return true;
}

// The data's size is kept as extra and its math as spare; grade decides whether the record has a
// text form. The source is normalised here because it is assigned after the constructor has run
// with an empty path.
FormFieldRecord FormFieldRecord::FromData(const FormFieldData& data)
{
    FormFieldRecord record(data.type, data.name, TextString());
    record.value = data.value;
    record.sourceName = NormalisedSource(data.source);
    record.textForm = data.engineForm;
    record.checked = data.checked ? 1 : 0;
    record.hasTextForm = data.grade ? 1 : 0;
    record.spare = data.math;
    record.extra = static_cast<std::int32_t>(data.size);
    return record;
}

// Hands back only name, value, source and checked. Adding a field can change the last three, and
// the caller's item must then match the stored record or later lookups by SameField will miss it.
void FormFieldRecord::CopyTo(FormFieldData& data) const
{
    data.name = name;
    data.value = value;
    data.source = sourceName;
    data.checked = checked;
}

// ---- Services ---------------------------------------------------------------------

FormSubmitServices::~FormSubmitServices() = default;
FormDocument::~FormDocument() = default;


// ---- The table --------------------------------------------------------------------

FormFieldTable::FormFieldTable(FormDocument& document) : document_(document), table_(kBuckets, true, &NameTable::DeleteValue<FieldList>) {}

FormFieldTable::~FormFieldTable() = default;

// Returns null when the name and kind have no list. The list belongs to the table, and removing
// its last field frees it, so the pointer must not be used after such a removal.
FormFieldTable::FieldList* FormFieldTable::ListOf(const TextString& name, std::int32_t kind) const
{
    void* value = nullptr;
    return table_.Lookup(name, kind, value) ? static_cast<FieldList*>(value) : nullptr;
}

const std::vector<std::unique_ptr<FormFieldEntry>>* FormFieldTable::FieldsOf(const TextString& name, std::int32_t kind) const
{
    return ListOf(name, kind);
}

// The visitor returns false to stop the walk. The walk goes on from the entry it last received, so
// a visitor must not remove names from the table; RemoveContainer and MoveToUndo collect the
// emptied names and remove them afterwards.
void FormFieldTable::ForEachName(const std::function<bool(const TextString&, std::int32_t, FieldList&)>& visit) const
{
    const NameTableEntry* entry = nullptr;
    TextString name;
    std::int32_t tag = 0;
    void* value = nullptr;
    while ((entry = table_.NextInOrder(entry, name, tag, value)) != nullptr) {
        if (value && !visit(name, tag, *static_cast<FieldList*>(value))) return;
    }
}

void FormFieldTable::ForEachField(const std::function<void(const FormFieldEntry&)>& visit) const
{
    ForEachName([&](const TextString&, std::int32_t, FieldList& list) {
        for (const auto& field : list) visit(*field);
        return true;
    });
}

int FormFieldTable::FieldCount() const
{
    int count = 0;
    ForEachField([&](const FormFieldEntry&) { ++count; });
    return count;
}

bool FormFieldTable::AddFormField(std::unique_ptr<FormFieldEntry> entry)
{
    if (!entry) return false;
    // This reference stays valid when the entry is moved into the list, because moving the pointer
    // does not move the object. Changes made through it below end up in the stored field.
    FormFieldRecord& record = entry->record;
    FieldList* list = ListOf(record.name, record.kind);
    if (!list) {
        auto fresh = std::make_unique<FieldList>();
        fresh->push_back(std::move(entry));
        FieldList* raw = fresh.get();
        if (!table_.AddIfAbsent(record.name, record.kind, raw)) return false;  // the table took nothing; fresh frees the entry
        // The table owns the list from here on, so the local pointer must let go of it or the list
        // would be freed twice.
        fresh.release();
        changed_ = true;
        return true;
    }
    bool repeats = false;
    for (const auto& field : *list) repeats = repeats || field->record.SameField(record);
    if (repeats) {
        // A repeat gets a value of its own: the kind's word and the next
        // number after those already given. Without a word it cannot be
        // told apart, and it is not linked at all.
        const TextString word = formfield::TypeText(record.kind);
        if (word.IsEmpty()) return false;
        // Starting at -1 makes the first number 0. With the word "Item", a list holding only
        // "Item" gives "Item0", and one holding "Item0" and "Item3" gives "Item4"; gaps are not
        // filled.
        long highest = -1;
        for (const auto& field : *list) highest = std::max(highest, NumberAfterWord(field->record.value, word));
        record.value = TextString((word.str() + std::to_string(highest + 1)).c_str());
        record.sourceName.Empty();
    }
    // One radio button of a name is checked: a later one comes unchecked
    // when an earlier one is checked already (a state saved with a later
    // button checked is kept).
    if (record.kind == kRadio && record.checked) {
        for (const auto& field : *list)
            if (field->record.checked) record.checked = 0;
    }
    list->push_back(std::move(entry));
    changed_ = true;
    return true;
}

// Refuses a paragraph in a closed part. The record is both input and output: a repeated value or a
// second checked radio button may be altered while linking, so the stored state is copied back to
// the caller.
bool FormFieldTable::AddFormFieldCopy(FormFieldRecord& record, const ElementRef& paragraph)
{
    if (document_.InClosedPart(paragraph)) return false;
    auto entry = std::make_unique<FormFieldEntry>();
    entry->element = paragraph;
    entry->record = record;
    // Taken before the entry is moved away, so that the stored record can still be read after a
    // successful add.
    FormFieldEntry* stored = entry.get();
    if (!AddFormField(std::move(entry))) return false;
    record = stored->record;
    return true;
}

// Index matters only when several fields share the name. After success on a list of one, the list
// itself has gone with the name, so callers must not touch it again.
bool FormFieldTable::Unlink(const TextString& name, std::int32_t kind, FieldList& list, std::size_t index)
{
    if (list.size() == 1) {
        // The name goes with its last field; when that fails nothing is freed.
        void* value = nullptr;
        if (!table_.Lookup(name, kind, value)) return false;
        // The field is held outside the list while the name is removed, so it can be put back if
        // the table refuses and nothing is lost.
        std::unique_ptr<FormFieldEntry> last = std::move(list[0]);
        list.clear();
        if (!table_.Remove(name, kind)) {
            list.push_back(std::move(last));
            return false;
        }
    } else {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    }
    changed_ = true;
    return true;
}

// The first field equal to the record is removed and the search ends at once, which matters
// because Unlink may free the list that the loop is walking.
bool FormFieldTable::RemoveFormField(const FormFieldRecord& record)
{
    FieldList* list = ListOf(record.name, record.kind);
    if (!list) return false;
    for (std::size_t i = 0; i < list->size(); ++i)
        if ((*list)[i]->record.SameField(record)) return Unlink(record.name, record.kind, *list, i);
    return false;
}

bool FormFieldTable::UpdateFormField(const FormFieldRecord& record, const FormFieldRecord* old, const ElementRef& paragraph)
{
    // Lists are keyed by kind as well as name, so a field of another kind cannot be updated in
    // place: it is taken out and added anew with the given paragraph.
    if (old && old->kind != record.kind) {
        RemoveFormField(*old);
        FormFieldRecord copy = record;
        return AddFormFieldCopy(copy, paragraph);
    }
    // With an old record the field equal to it is the target; without one the first field under
    // the record's name and kind is overwritten.
    const FormFieldRecord& key = old ? *old : record;
    FieldList* list = ListOf(key.name, key.kind);
    if (!list || list->empty()) return false;
    FormFieldEntry* target = nullptr;
    if (old) {
        for (const auto& field : *list)
            if (!target && field->record.SameField(*old)) target = field.get();
    } else {
        target = list->front().get();
    }
    if (!target) return false;
    if (record.name == target->record.name) {
        target->record = record;
        changed_ = true;
        return true;
    }
    // A new name moves the field to the new name's list.
    std::unique_ptr<FormFieldEntry> moved;
    for (std::size_t i = 0; i < list->size(); ++i) {
        if ((*list)[i].get() == target) {
            // Copied before unlinking because Unlink destroys the target. The copy also keeps the
            // field's paragraph, so the paragraph argument plays no part in a rename.
            moved = std::make_unique<FormFieldEntry>(*target);
            if (!Unlink(key.name, key.kind, *list, i)) return false;
            break;
        }
    }
    if (!moved) return false;
    moved->record = record;
    // Goes through the normal add, so under its new name the field may receive a new value if an
    // equal one is already there.
    return AddFormField(std::move(moved));
}

// Points an existing field at another paragraph without touching its record. Returns false when no
// field equals the record.
bool FormFieldTable::RelinkFormField(const FormFieldRecord& record, const ElementRef& paragraph)
{
    FieldList* list = ListOf(record.name, record.kind);
    if (!list) return false;
    for (const auto& field : *list) {
        if (field->record.SameField(record)) {
            field->element = paragraph;
            return true;
        }
    }
    return false;
}

// Changes the caller's record along with the stored field. The answer is true when a submitted
// form's result was opened or when an open paragraph reported flags on a radio refresh; a check
// box alone gives false.
bool FormFieldTable::ActivateFormField(FormFieldRecord& record, const DrawPoint* click, const ElementRef& paragraph)
{
    if (document_.InClosedPart(paragraph)) return false;
    bool answer = false;
    switch (record.kind) {
    case kCheckBox: {
        record.checked = record.checked ? 0 : 1;
        if (FieldList* list = ListOf(record.name, record.kind)) {
            FormFieldRecord unchanged = record;
            for (const auto& field : *list) {
                if (field->record.value == unchanged.value && field->record.sourceName == unchanged.sourceName) {
                    field->record.checked = record.checked;
                    changed_ = true;
                    break;
                }
            }
        }
        break;
    }
    case kSubmit: answer = SubmitForm(&paragraph, nullptr, nullptr); break;
    case kImage: answer = SubmitForm(&paragraph, click, &record.name); break;
    case kRadio:
        // Clicking a radio button that is already checked does nothing; it can be unchecked only
        // by checking another one of its name.
        if (record.checked) break;
        if (FieldList* list = ListOf(record.name, record.kind)) {
            for (const auto& field : *list) {
                if (field->record.SameField(record)) {
                    field->record.checked = 1;
                } else if (field->record.checked) {
                    // Only a button that was checked before needs its paragraph told to refresh.
                    // Paragraphs that are not open have no context and report 0.
                    if (document_.CommandOpenParagraph(field->element, kCommandRefreshRadio) != 0) answer = true;
                    field->record.checked = 0;
                }
            }
            changed_ = true;
        }
        record.checked = 1;
        break;
    default: break;
    }
    return answer;
}

bool FormFieldTable::SubmitForm(const ElementRef* paragraph, const DrawPoint* click, const TextString* controlName)
{
    FormSubmitServices* services = Services().formSubmit;
    if (!services) return false;
    const TextString libraryName = services->SettingText(kSettingsSection, kLibraryKey);
    const TextString fallback = services->SettingText(kSettingsSection, kFallbackKey);
    FormLibrary library;
    TextString folder = services->AppFolderPath(kLibraryFolder);
    // Settings and library are loaded before the wait state begins, so this early return needs no
    // matching EndWait.
    if (!library.Load(FileSpec(FileSpec(folder), libraryName))) return false;

    services->BeginWait();
    // Ends the wait state on whichever return is taken below, including those after an alert.
    struct WaitEnd {
        FormSubmitServices* services;
        ~WaitEnd() { services->EndWait(); }
    } waitEnd{services};

    const TextString definition = document_.FormDefinition();
    if (definition.IsEmpty()) {
        ShowAlert(AlertInfo, alertid::kNoFormDefinition);
        return false;
    }
    AttributeList attributes;
    ParseFormDefinition(definition, attributes);
    const TextString method = attributes.Find("METHOD");
    const TextString action = attributes.Find("ACTION");
    if (method.IsEmpty() || action.IsEmpty()) {
        ShowAlert(AlertInfo, alertid::kFormDefinitionIncomplete, definition.c_str());
        return false;
    }
    // Sent before the fields are collected, so changes that the part's paragraphs make in response
    // are included in what is submitted. It comes after the definition check, so an unusable form
    // does not trigger it.
    if (paragraph) document_.CommandPart(*paragraph, kCommandBeforeSubmit);

    const int kind = library.StartForm(method, action, fallback);
    if (kind == 0) {
        // EndForm is called even when no form was started, with the kind 0 that StartForm
        // returned.
        library.EndForm(kind);
        return false;
    }
    // A click on an image field adds its coordinates as two pairs: a control "map" clicked at 12,
    // 30 gives map.x=12 and map.y=30.
    if (click && controlName && !controlName->IsEmpty()) {
        const std::string base = controlName->str();
        library.PutPair(kind, TextString((base + ".x").c_str()), TextString(std::to_string(click->x).c_str()));
        library.PutPair(kind, TextString((base + ".y").c_str()), TextString(std::to_string(click->y).c_str()));
    }
    switch (services->RunningEngineKind()) {
    case 1: library.PutPair(kind, "ENGINE", "MAPLE"); break;
    case 4: library.PutPair(kind, "ENGINE", "MUPAD"); break;
    default: break;
    }
    ForEachField([&](const FormFieldEntry& field) {
        const FormFieldRecord& record = field.record;
        // Unchecked boxes and radio buttons are left out entirely. Image fields are skipped too,
        // since the clicked one is already represented by its coordinates.
        if ((record.kind == kCheckBox || record.kind == kRadio) && !record.checked) return;
        if (record.kind == kImage) return;
        if (!record.name.IsEmpty() && !record.value.IsEmpty()) library.PutPair(kind, record.name, record.value);
        if (record.hasTextForm) {
            library.PutPair(kind, record.name, record.textForm);
            // The value of a field with a text form goes under a second name: "f" with text form t
            // and value v gives f=t and fTEX=v.
            library.PutPair(kind, TextString((record.name.str() + "TEX").c_str()), record.value);
        }
    });
    library.PutPair(kind, "ORIGACTION", action);

    TextString result;
    const bool submitted = library.Process(kind, result);
    library.EndForm(kind);
    if (!submitted) return false;
    return services->OpenResult(result, kLibraryFolder);
}

// ---- DocumentFormFields -----------------------------------------------------------

bool FormFieldTable::AddFromMarkup(const TextString& markup, const ElementRef& paragraph)
{
    AttributeList attributes;
    formfield::ParseFieldAttributes(markup, attributes);
    // Without a TYPE attribute nothing is added. An image field takes its value from SRC instead
    // of VALUE, and the mere presence of CHECKED is enough to check a field.
    if (!attributes.Contains("TYPE")) return false;
    auto entry = std::make_unique<FormFieldEntry>();
    FormFieldRecord& record = entry->record;
    record.kind = formfield::TypeFromText(attributes.Find("TYPE"));
    record.name = attributes.Find("NAME");
    record.value = attributes.Find(record.kind == kImage ? "SRC" : "VALUE");
    record.checked = attributes.Contains("CHECKED") ? 1 : 0;
    entry->element = paragraph;
    return AddFormField(std::move(entry));
}

void FormFieldTable::RemoveContainer(const TableCursorBase* container)
{
    // Holds copies of the names, because the references given to the visitor are to the walk's own
    // variables, which change with the next step.
    std::vector<std::pair<TextString, std::int32_t>> emptied;
    ForEachName([&](const TextString& name, std::int32_t kind, FieldList& list) {
        const std::size_t before = list.size();
        std::erase_if(list, [&](const std::unique_ptr<FormFieldEntry>& field) { return field->element.Container() == container; });
        if (list.size() != before) changed_ = true;
        if (list.empty()) emptied.emplace_back(name, kind);
        return true;
    });
    for (const auto& [name, kind] : emptied) table_.Remove(name, kind);
}

// Takes the paragraph's fields out of the table and appends each record followed by the undo
// reference, the pairs that RestoreFromUndo reads back. Returns false, with nothing written, when
// the paragraph has no fields.
bool FormFieldTable::MoveToUndo(const ElementRef& paragraph, const ElementRef& undoRef, ElementRefCodec& codec, ByteBuffer& out)
{
    bool moved = false;
    std::vector<std::pair<TextString, std::int32_t>> emptied;
    ForEachName([&](const TextString& name, std::int32_t kind, FieldList& list) {
        std::erase_if(list, [&](const std::unique_ptr<FormFieldEntry>& field) {
            // The predicate also writes the field out. That works because erase_if asks once per
            // element; fields without a set reference are kept.
            if (!field->element.IsSet() || field->element.Compare(paragraph) != ElementRef::kSame) return false;
            field->record.Write(out);
            codec.AppendElementRef(undoRef, out);
            moved = true;
            return true;
        });
        if (list.empty()) emptied.emplace_back(name, kind);
        return true;
    });
    for (const auto& [name, kind] : emptied) table_.Remove(name, kind);
    if (moved) changed_ = true;
    return moved;
}

void FormFieldTable::RestoreFromUndo(const ByteBuffer& buffer, std::uint32_t& position, const ElementRef& undoRecord,
                                     const ElementRef& paragraph, ElementRefCodec& codec)
{
    // Reads pairs until one fails to parse or belongs to another undo record. Position moves only
    // past accepted pairs, so it is left at the start of whatever follows.
    for (;;) {
        std::uint32_t at = position;
        FormFieldRecord record;
        ElementRef where;
        if (!record.Read(buffer, at) || !codec.ReadElementRef(buffer, at, DocumentFileObject::kStoreVersion, where)) return;
        if (where.Compare(undoRecord) != ElementRef::kSame) return;
        position = at;
        auto entry = std::make_unique<FormFieldEntry>();
        entry->record = record;
        entry->element = paragraph;
        // A restored field that equals one added in the meantime is given a new value or, if its
        // kind has no word, is not linked.
        AddFormField(std::move(entry));
    }
}

// Fills one buffer per call and returns true while names remain. Cursor counts the names already
// dealt with: if the third name does not fit, cursor is 2 and the next call starts there. The
// caller must pass an emptied buffer each time and leave the table unchanged between calls, or
// names would be skipped or repeated.
bool FormFieldTable::WriteRecords(ByteBuffer& buffer, int& cursor, ElementRefCodec& codec)
{
    int index = 0;
    bool more = false;
    ForEachName([&](const TextString&, std::int32_t, FieldList& list) {
        if (index++ < cursor) return true;
        const std::uint32_t before = buffer.GetLength();
        for (const auto& field : list) {
            const std::uint32_t start = buffer.GetLength();
            field->record.Write(buffer);
            // A field whose paragraph has no reference text is not stored.
            if (codec.AppendElementRef(field->element, buffer) == 0) buffer.SetLength(start);
        }
        // Checked after a whole name has been appended, so the buffer can pass the limit for a
        // moment. Cutting back to the earlier length keeps the fields of one name together in one
        // record.
        if (buffer.GetLength() + 100 >= DocumentFileObject::kRecordBuffer) {
            buffer.SetLength(before);
            if (before == 0) {
                // Not even an empty record holds this name: it is left out.
                ++cursor;
                return true;
            }
            more = true;
            return false;
        }
        ++cursor;
        return true;
    });
    return more;
}

// Stops at the first record or reference that cannot be read and keeps the fields added so far.
// The result tells whether at least one field was linked.
bool FormFieldTable::ReadRecords(const ByteBuffer& buffer, ElementRefCodec& codec)
{
    std::uint32_t position = 0;
    bool any = false;
    for (;;) {
        FormFieldRecord record;
        if (!record.Read(buffer, position)) break;
        auto entry = std::make_unique<FormFieldEntry>();
        entry->record = record;
        if (!codec.ReadElementRef(buffer, position, DocumentFileObject::kStoreVersion, entry->element)) break;
        // The add stands first in the expression; the other way round, it would be skipped once
        // any is true.
        any = AddFormField(std::move(entry)) || any;
    }
    return any;
}

// Lists the names that have a field in the container. A name used by several kinds is written
// once, and the return value is the number of names written.
int FormFieldTable::ListNames(ByteBuffer& out, const TableCursorBase* container)
{
    std::vector<std::string> seen;
    ForEachName([&](const TextString& name, std::int32_t, FieldList& list) {
        bool inContainer = false;
        for (const auto& field : list) inContainer = inContainer || field->element.Container() == container;
        if (!inContainer) return true;
        for (const std::string& s : seen)
            if (s == name.str()) return true;
        seen.push_back(name.str());
        out.AppendTextZ(name.c_str());
        return true;
    });
    return static_cast<int>(seen.size());
}

// The type behind extra depends on the code: the former field data for code 3, the click point for
// code 7. The result is 3 when an add is refused, 4 when an activation reports an effect, and
// otherwise 0.
std::int32_t FormFieldTable::OnContentChange(std::int32_t code, void* item, void* extra, const ElementRef& paragraph)
{
    if (!item) return 0;
    auto& data = *static_cast<FormFieldData*>(item);
    FormFieldRecord record = FormFieldRecord::FromData(data);
    switch (code) {
    case 1: {
        const bool added = AddFormFieldCopy(record, paragraph);
        // The caller's item takes over the value and checked state given while linking, so that
        // its later changes find the field.
        if (added) record.CopyTo(data);
        return added ? 0 : 3;
    }
    case 3: {
        if (!extra) {
            UpdateFormField(record, nullptr, paragraph);
            return 0;
        }
        const FormFieldRecord old = FormFieldRecord::FromData(*static_cast<FormFieldData*>(extra));
        UpdateFormField(record, &old, paragraph);
        return 0;
    }
    case 5: RelinkFormField(record, paragraph); return 0;
    case 6: RemoveFormField(record); return 0;
    case 7: {
        const bool told = ActivateFormField(record, static_cast<const DrawPoint*>(extra), paragraph);
        data.checked = record.checked;
        return told ? 4 : 0;
    }
    default: return 0;
    }
}

// ---- The table of a DocumentFileObject ----------------------------------------------

namespace {

// Answers the table's questions about its document by way of the owning DocumentFileObject, which
// it only refers to and which must therefore outlive it.
class DocumentFileForms : public FormDocument {
public:
    explicit DocumentFileForms(DocumentFileObject& owner) : owner_(owner) {}

    TextString FormDefinition() override
    {
        TextString text;
        if (DocumentProperties* properties = owner_.GetProperties()) properties->GetSlotString(kFormDefinitionSlot, text);
        return text;
    }
    bool InClosedPart(const ElementRef& paragraph) override
    {
        const int handle = owner_.NewElement(&paragraph);
        // A paragraph for which no element can be made counts as closed, so no fields are added or
        // activated there.
        if (handle == 0) return true;
        const bool closed = owner_.IsPartClosed(handle);
        owner_.FreeElement(handle);
        return closed;
    }
    std::uint32_t CommandOpenParagraph(const ElementRef& paragraph, int command) override
    {
        DocumentContext* context = owner_.OpenContextOf(paragraph);
        std::uint32_t flags = 0;
        if (context) context->ForEachChildUntil(0, command, &flags, 0);
        return flags;
    }
    void CommandPart(const ElementRef& paragraph, int command) override
    {
        std::uint32_t flags = 0;
        owner_.ApplyToPart(paragraph.Container(), command, flags);
    }

private:
    DocumentFileObject& owner_;
};

// The table owns the document's side of it.
class OwnedFormFieldTable : public FormFieldTable {
public:
    // The base receives a reference to the object before the pointer is moved into the member; the
    // object itself stays where it is. The member is destroyed before the base, so the base's
    // destructor must not call the document.
    explicit OwnedFormFieldTable(std::unique_ptr<DocumentFileForms> document) : FormFieldTable(*document), document_(std::move(document)) {}

private:
    std::unique_ptr<DocumentFileForms> document_;
};

}  // namespace

std::unique_ptr<DocumentFormFields> MakeDocumentFormFields(DocumentFileObject& owner)
{
    auto document = std::make_unique<DocumentFileForms>(owner);
    return std::make_unique<OwnedFormFieldTable>(std::move(document));
}

// Registers the factory through which a document's field table can be made; until this has run,
// this file's table is not offered there.
void InstallDocumentForms() { Services().formFieldsFactory = &MakeDocumentFormFields; }

// ---- Commands to the paragraphs of a part -------------------------------------------

DocumentContext* DocumentFileObject::OpenContextOf(const ElementRef& ref) const
{
    // Only looks up a paragraph that is already open and never opens one. The context still
    // belongs to the cache entry.
    ParagraphCache::Entry* entry = paragraphCache_ && ref.IsSet() ? paragraphCache_->Find(ref) : nullptr;
    return entry ? entry->context.get() : nullptr;
}

// Passes the code to the open paragraphs only. Reported changes are gathered and the paragraphs
// marked as modified only if the caller supplies changed; with null the nodes are told and nothing
// more happens.
void DocumentFileObject::NotifyOpenParagraphs(std::int32_t code, DocumentContext* documentContext, std::uint32_t* changed)
{
    if (!paragraphCache_) return;
    for (DocumentContext* context : paragraphCache_->Contexts()) {
        std::uint32_t change = 0;
        context->NotifyNodes(code, documentContext, &change);
        if (!changed || !change) continue;
        // The paragraph's text is written again from its nodes.
        context->MarkModified();
        context->SetTimeStampFlag(true);
        *changed |= change;
    }
}

// Flags are added to those passed in, so start with 0 to see only this call's result. Commands 7
// to 10 go to the whole part and return true; others reach its open paragraphs and return whether
// any flag is set.
bool DocumentFileObject::ApplyToPart(TableCursorBase* part, int command, std::uint32_t& flags)
{
    if (!part || !paragraphCache_) return false;
    int counter = 0;
    ElementRef open;
    open.Attach(part, 0, nullptr);
    const bool anyOpen = paragraphCache_->NextOfContainer(counter, open) != nullptr;
    if (command < 7 || command > 10) {
        // Only the open contexts of the part.
        counter = 0;
        ElementRef at;
        at.Attach(part, 0, nullptr);
        while (DocumentContext* context = paragraphCache_->NextOfContainer(counter, at)) {
            std::uint32_t reported = 0;
            context->ForEachChildUntil(0, command, &reported, 0);
            flags |= reported;
        }
        return flags != 0;
    }
    // With no paragraph of the part open, commands 7 to 10 do nothing and still return true.
    if (!anyOpen) return true;
    // Every paragraph of the part, each opened for the command.
    ElementRef walk;
    walk.Attach(part, 0, nullptr);
    for (bool more = walk.MoveFirst(); more; more = walk.MoveNext()) {
        DocumentContext* context = EditContextFor(walk, tags_);
        if (!context) continue;
        std::uint32_t reported = 0;
        context->ForEachChildUntil(0, command, &reported, 0);
        flags |= reported;
        // Released within the loop, so contexts obtained for the walk are not held until the end
        // of the part.
        ReleaseContext(walk);
    }
    return true;
}
