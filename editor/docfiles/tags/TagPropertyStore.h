// TagPropertyStore: the tag property store of one open document.
//
// It holds every tag the document can use (name, alias, kind, the tag that
// follows it and its own property values), the document-wide values that
// apply when a tag says nothing, the function-key assignments of the
// screen-tag file and the tag definitions that the document brings itself.
// It answers for a tag, for the document, and for a drawing context: the
// value of a property for the text drawn now, given the tags in force
// (whose appearance maps are pushed onto the context's style stack).
//
// Texts are interned once in a text pool and referred to by 16-bit offsets
// (0 the empty text, 0x80000000 the unset word), so that records and
// appearance maps hold numbers only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileSpec.h"
#include "HandleTable.h"
#include "KeyedStringTable.h"
#include "NameTable.h"
#include "TagCatalogue.h"
#include "TagRef.h"
#include "TagStoreHost.h"
#include "TagTable.h"
#include "TextDrawState.h"
#include "TypedValue.h"
#include "UndoRecords.h"
#include "WordList.h"

class ByteBuffer;
class ProfileFile;
class TagPropertyStore;

// A value set for a list of positions of one object kind, filled from a
// drawing context.
class PropertyBlock {
public:
    PropertyBlock(const int* positions, int count);
    virtual ~PropertyBlock();
    // After filling.
    virtual void Complete(TagPropertyStore& store);
    // Re-attaches the position list and allocates the values.
    virtual void Reset();
    // Each value to an empty value of its position's type.
    virtual void ClearValues();

    int Count() const { return count_; }
    int PositionAt(int i) const { return positions_[i]; }
    TypedValue& ValueAt(int i) { return values_[static_cast<std::size_t>(i)]; }

protected:
    const int* positions_;
    int count_;
    std::vector<TypedValue> values_;
};

// Positions 14-19: the decimal factors and two numbers.
class FactorBlock : public PropertyBlock {
public:
    FactorBlock();
};

// Face, size, slant, weight and text colour; completing sets the bold and
// slanted flags.
class FontBlock : public PropertyBlock {
public:
    FontBlock();
    void Complete(TagPropertyStore& store) override;
    bool bold = false;
    bool slanted = false;
};

// A pending tag definition brought by the document.
struct PendingTagDefinition {
    TextString name;
    TextString secondText;
    std::int16_t kind = 0;
    TextString baseTag;
};

struct PresetValue {
    TextString tagName;
    std::uint16_t property = 0;
    TypedValue value;
};

class TagPropertyStore : public TagProperties, public TagStore, public TagNameStore {
public:
    // Name index classes.
    static constexpr std::int32_t kNameClass = 1;
    static constexpr std::int32_t kAliasClass = 2;
    // Tag kinds the store itself knows.
    static constexpr int kKindVerbatim = 3;
    static constexpr int kKindSection = 4;
    static constexpr int kKindField = 5;
    static constexpr int kKindEnvironment = 6;
    static constexpr int kKindTheorem = 7;
    static constexpr int kKindList = 9;
    static constexpr int kKindContextTag = 11;
    // Document-wide number slots not yet set.
    static constexpr std::uint32_t kSlotNotSet = 0xAAAAAAAAu;
    static constexpr int kPoolLimit = 65535;
    static constexpr std::int32_t kPoolUnset = TypedValue::kUnsetNumber;

    explicit TagPropertyStore(TagStoreServices services = {});
    ~TagPropertyStore() override;
    TagPropertyStore(const TagPropertyStore&) = delete;
    TagPropertyStore& operator=(const TagPropertyStore&) = delete;

    // ---- Contexts ------------------------------------------------------------
    int AddContext();
    void ReleaseContextEntry(int context) override;
    bool PushTagStyle(int context, const TagRef& tag) override;
    bool PushTagStyle(int context, int tag);
    bool PopContextStyle(int context) override;
    bool GivenByTagInForce(int context, int property) const override;
    int InnermostTagNamed(int context, const char* const* names, int count) const override;
    void SetContextDepth(int context, int depth);
    int ContextDepth(int context) const;
    int ContextCount(int context) const;
    bool GetValueForContext(int context, int property, TypedValue& value, bool fromMark, bool defaultsOnly, bool acceptUnset) const;
    bool GetIntForContext(int context, int property, std::int32_t& out) const;
    bool GetDoubleForContext(int context, int property, double& out) const;
    bool GetTextForContext(int context, int property, TextString& out) const;
    bool GetContextValue(int context, int property, int type, TypedValue& out, bool acceptUnset) const;
    // Names of the tags on the stack (innermost first) whose kind bit is in
    // the mask; -2 with the needed count when names is null or count too small.
    int ContextTagNames(int context, TextString* names, int& count, std::uint32_t kindMask, bool useAlias) const;
    TextString ContextPathName(int context, const TextString& text) const;

    // ---- Tags ------------------------------------------------------------------
    bool GetTagValue(int property, const TagRecord* record, int tag, TypedValue& value, bool acceptUnset) const;
    bool GetTagValueById(int tag, int property, TypedValue& value, bool acceptUnset) const;
    bool GetTagInt(int tag, int property, std::int32_t& out) const;
    bool GetTagUnsigned(int tag, int property, std::uint32_t& out) const;
    bool GetTagDouble(int tag, int property, double& out) const;
    bool GetTagText(int tag, int property, TextString& out) const;
    bool SetTagValue(int property, const TypedValue& value, TagRecord* record, int tag);
    bool SetTagValueText(int property, const TextString& text, TagRecord* record, int tag);
    bool SetTagProperty(int tag, int property, const TypedValue& value);
    bool SetTagNumber(int tag, bool clear, int property, std::int32_t number, bool unset);
    bool SetTagWeight(int tag, int property, bool bold, bool clear, bool unset);
    bool SetTagSlant(int tag, int property, bool italic, bool clear, bool unset);
    bool SetAlias(int tag, const TextString& text);
    bool ClearAlias(int tag);
    int GetTagName(int tag, TextString& out, bool useAlias) const;
    int GetTagKind(int tag) const;
    // For each id: numbers[i] and found[i]; pool texts into texts[i] (32
    // bytes, cut). True when any text was copied.
    bool GetTagFields(int tag, int count, const std::uint16_t* ids, std::int32_t* numbers, char (*texts)[32], bool* found) const;
    int FindTagByName(const TextString& name) const;
    // ---- TagNameStore: the names a reader and the undo texts give tags ----
    // (a trailing "*" is the starred form of the tag).
    bool TagName(const TagRef& tag, TextString& out) const override;
    bool TagFromName(const TextString& name, TagRef& out) const override;
    int FindTagByAlias(const TextString& text) const;
    int FindOrCreateTag(const TextString& name);
    bool DeleteTag(int tag);
    void AddTagDefinition(const TextString& name, const TextString& secondText, int kind, const TextString& baseTag, bool applyNow);
    // Zero-terminated names (and one more zero) into names; ids of the
    // entries (0 for a leading entry without tag). The number of entries.
    int CollectTags(const int* kinds, const std::int32_t* optionSlots, int mode, ByteBuffer& names, std::vector<int>& ids) const;
    int CollectTagsByFlags(const int* kinds, std::uint32_t flags, ByteBuffer& names, std::vector<int>& ids) const;
    bool TagForKey(int code, TextString& name, int& kind, int scope);
    bool KeysForTag(const TextString& tagName, TextString& codes, int scope);
    bool AssignKey(const TextString& tagName, int code, int scope);
    bool RemoveKey(const TextString& tagName, int code, int scope);
    const TagTable& Tags() const { return tags_; }
    TagRecord* Record(int tag) const { return tags_.Record(tag); }

    // ---- Document-wide values -------------------------------------------------
    bool GetDefaultValue(int property, TypedValue& value, bool acceptUnset) const;
    bool GetDefaultInt(int property, std::int32_t& out) const;
    bool GetDefaultText(int property, TextString& out) const;
    bool GetDefaultDouble(int property, double& out) const;
    bool SetDefaultProperty(int property, const TypedValue& value);
    bool SetDefaultWeight(int property, bool bold, bool unset);
    bool SetDefaultSlant(int property, bool italic, bool unset);
    bool SetDefaultText(int property, const TextString& text);
    void GetDefaultsBox(std::uint16_t& upright, std::uint16_t& italic, std::uint16_t& bold, std::uint16_t& normal) const;
    bool IsBoldWeight(std::int32_t weight) const;
    bool IsSlanted(std::int32_t slant) const;
    TextString DefaultTagName() const;
    TextString SettingsTagName(int which) const;
    bool IsDefaultTag(int tag) const;
    std::int32_t DefaultFlags() const;
    bool GetBackgroundColour(std::int32_t& colour) const;
    // Is the document-wide slot of a number property set?
    bool IsDefaultSet(int property) const;

    // ---- Text pool -----------------------------------------------------------------
    // 0 for an empty text, 0x80000000 for the unset word, else the offset;
    // -1 when the pool is full.
    std::int32_t StoreText(const TextString& text);
    TextString PoolText(std::int32_t offset) const;
    std::int32_t InternText(const TextString& text);
    int PoolSize() const { return static_cast<int>(pool_.size()); }

    // ---- Values and their text forms ---------------------------------------------
    TypedValue ParseValue(int property, const TextString& text);
    TypedValue NormalizeValue(int property, const TypedValue& value);
    // key = the key text, text = the value text; an unset value of a
    // property that does not accept one gives extraKey (the plain key, to be
    // written empty), key + unset suffix and "1".
    void FormatValue(int property, const TypedValue& value, TextString& key, TextString& text, TextString& extraKey) const;
    TypedValue BuiltInDefault(int property) const;
    static std::int32_t ParseColour(const TextString& text);
    static TextString FormatColour(std::int32_t colour);
    std::int32_t ParseWords(int property, const TextString& text) const;
    TextString FormatWords(int property, std::int32_t value) const;
    std::int32_t ParseLevelWords(int property, const TextString& text) const;
    TextString FormatLevelWords(int property, std::int32_t value) const;
    bool ConvertValue(int property, const TypedValue& stored, TypedValue& value) const;
    // The key text of a property id (its user-interface string).
    static TextString KeyText(int property);

    // ---- Access by position ------------------------------------------------------
    bool GetTagValueAt(int tag, int position, int kind, TypedValue& value, bool acceptUnset) const;
    bool GetTagIntAt(int tag, int position, int kind, std::int32_t& out) const;
    bool GetTagDoubleAt(int tag, int position, int kind, double& out) const;
    bool SetTagValueAt(int tag, int position, int kind, const TypedValue& value);
    bool SetTagWeightAt(int tag, int kind, bool bold, bool clear, bool unset);
    bool SetTagSlantAt(int tag, int kind, bool italic, bool clear, bool unset);
    bool SetTagSecondWeightAt(int tag, int kind, bool bold, bool clear, bool unset);
    bool SetTagSecondSlantAt(int tag, int kind, bool italic, bool clear, bool unset);
    bool GetDefaultValueAt(int position, int kind, TypedValue& value, bool acceptUnset) const;
    bool GetDefaultIntAt(int position, int kind, std::int32_t& out) const;
    bool GetDefaultDoubleAt(int position, int kind, double& out) const;
    bool SetDefaultValueAt(int position, int kind, const TypedValue& value);
    bool SetDefaultWeightAt(int kind, bool bold, bool unset);
    bool SetDefaultSecondWeightAt(int kind, bool bold, bool unset);
    bool SetDefaultSlantAt(int kind, bool italic, bool unset);
    bool SetDefaultSecondSlantAt(int kind, bool italic, bool unset);
    int FillPropertyBlock(int context, int kind, PropertyBlock& block);
    bool CopyContextValues(int context, int kind, const int* positions, int count, int tag);
    int MakeContextTag(int context, int kind, const TextString& text);
    int UpdateContextTag(int context, int kind, const TextString& text, int tag);

    // ---- Screen-tag files --------------------------------------------------------
    // False when no file was read: because the author declined a question
    // (LoadDeclined), or because the file could not be read (its message
    // shown; the store then holds the built-in defaults and no file to
    // write to).
    bool LoadStyleFile(StyleFileSlots& slots, bool force);
    bool LoadDeclined() const { return loadDeclined_; }
    // The folder the store takes screen-tag files from (the settings', or
    // the program's own default); empty without settings.
    TextString StyleFolder() const { return services_.settings ? services_.settings->StyleFolder() : TextString(); }
    bool ReadStyleFile(const FileSpec& file);
    void ParseStyleSections(ProfileFile& file, const NameTable& keys);
    // Every document-wide value no file set takes its built-in default.
    void UseBuiltInDefaults();
    bool ReadKeySection(const ByteBuffer& lines, bool& changed, int target);
    bool ReadKeySettings(int sectionId, int target);
    bool WriteDefaults();
    bool WriteTags(const int* tags, int count);
    bool SaveTagReferences(const int* tags, int count);
    bool CheckTagReferences();
    const FileSpec& FileName() const { return fileName_; }
    // The screen-tag file the store writes to from now on (a copy of the
    // one it was read from, saved under another name).
    void SetFileName(const FileSpec& file) { fileName_ = file; }
    const KeyedStringTable& OwnKeys() const { return ownKeys_; }

    // ---- The drawing state's interface --------------------------------------------
    int OpenContext() override { return AddContext(); }
    void BeginContextUpdate(int context) override;
    void EndContextUpdate(int context) override;
    bool GetIntForContext(int context, int id, std::int32_t& out, const TagRef* tag, int flags) override;
    bool GetTextForContext(int context, int id, TextString& out, const TagRef* tag, int flags) override;
    bool GetFactorForContext(int context, int id, double& out) override { return GetDoubleForContext(context, id, out); }
    bool GetDefaultInt(int id, std::int32_t& out, int flags) override;
    std::int32_t PropertyByName(int context, int id, const TextString& name) override;
    bool PropertyByNameOut(int context, int id, const TextString& name, TextString& out) override;
    bool TestProperty(int context, int id, const void* object) override;

    // ---- Tag references --------------------------------------------------------------
    bool TagIntProperty(std::int32_t tagId, int propertyId, std::int32_t& out) const override;
    bool TagTextProperty(std::int32_t tagId, int propertyId, TextString& out) const override;
    bool TestKind3Tag(std::int32_t tagId) const override;

    // Word lists by property (null for others).
    const WordList* WordsOf(int property) const;

private:
    class ContextTable;
    struct StackValue;

    bool ValidTag(int tag) const { return tag > 0 && tags_.Record(tag) != nullptr; }
    int NewTag(const TextString& name);
    bool CompleteNewTag(int tag);
    void ApplyDefinition(const PendingTagDefinition& definition);
    bool StoreDefault(int property, TypedValue value, bool fromFile);
    bool ReadDefaultSlot(int property, TypedValue& stored) const;
    bool DefaultRaw(int property, int& type, std::int32_t& number, double& factor) const;
    bool StoredTagValue(int property, const TagRecord& record, TypedValue& stored) const;
    bool WalkContext(int context, int property, bool fromMark, bool acceptFallback, TypedValue& found, bool& anyUnsetPassed) const;
    const class ContextStyleStack* Stack(int context) const;
    ContextStyleStack* Stack(int context);
    void IndexName(std::int32_t oldOffset, std::int32_t newOffset, std::int32_t cls, int tag);
    bool WriteUnsetLine(ProfileFile& file, const char* section, int property, const TypedValue& value);
    bool AddKeyPair(KeyedStringTable& table, const TextString& codes, const TextString& tagName);
    static TextString KeyCodeText(int code);
    // The names and ids of the tags of the kinds, with a leading entry for
    // text and environments where asked; skipKind and skipTag leave out.
    int CollectTagNames(const int* kinds, bool leadingEntries, const std::function<bool(int kind)>& skipKind,
                        const std::function<bool(bool hasFlags, std::int32_t tagFlags, bool hasAppearance)>& skipTag, ByteBuffer& names,
                        std::vector<int>& ids) const;

    TagStoreServices services_;
    std::unique_ptr<ContextTable> contexts_;
    TagTable tags_;
    NameTable names_;
    KeyedStringTable ownKeys_;
    bool backgroundFromFile_ = false;
    TextString docText_;
    std::uint32_t numbers_[TagProp::kNumberSlots];
    double factors_[TagProp::kFactorSlots];
    std::string pool_;
    std::unique_ptr<WordList> kindWords_;
    std::unique_ptr<WordList> leadinWords_;
    std::unique_ptr<WordList> flagWords_;
    std::unique_ptr<WordList> docFlagWords_;
    std::unique_ptr<WordList> numberingWords_;
    std::unique_ptr<WordList> bulletWords_;
    FileSpec fileName_;  // the file read, which the writers write to
    bool readTried_ = false;
    bool loadDeclined_ = false;
    std::vector<PendingTagDefinition> pending_;
    std::vector<PresetValue> presets_;
    // Tags and the default tag whose references a check repaired.
    std::vector<int> repaired_;
};

// List style tests: the tag has list numbering (bullets), or the
// environment is "enumerate" ("itemize").
bool IsNumberedListTag(const TagPropertyStore& store, int tag, const TextString& environment);
bool IsBulletListTag(const TagPropertyStore& store, int tag, const TextString& environment);

// Function-key codes: modifiers * 256 + (n - 1) for function key n. The
// callers of KeyCodeFrom pass n + 82, so key 1 without modifiers is 0.
inline int KeyCodeFrom(int modifiers, int v) { return modifiers * 256 + v - 83; }
inline void SplitKeyCode(int code, int& n, int& modifiers)
{
    n = (code & 255) + 1;
    modifiers = (code >> 8) & 255;
}
