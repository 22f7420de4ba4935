// Style items: the base of every item kind, the program-wide registry that
// owns the items and reclaims those no named item reaches, the factories of
// keywords without a built-in class, and the style's item set with its name
// map of reference cells and its ids for anonymous items.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "StyleBase.h"

class StyleOutput;
class StyleTokenizer;
class CParameter;

enum StyleKind : int {
    kKindDocumentVariable = 0,
    kKindStyleVariable = 1,
    kKindCounter = 2,
    kKindRule = 3,
    kKindInline = 4,
    kKindDisplay = 5,
    kKindFont = 6,
    kKindTextTag = 7,
    kKindParagraph = 8,
    kKindPageSetup = 9,
    kKindMath = 10,
    kKindCaption = 11,
    kKindFloat = 12,
    kKindList = 13,
    kKindIndex = 14,
    kKindException = 15,
    kKindContents = 16,
    kKindDivision = 17,
    kKindTheorem = 18,
    kKindTeXField = 19,
    kKindBibliography = 20,
    kKindUnknown = 21,
    kKindDummy = 22,
    kKindBaseFont = 23,
    kKindEnvironment = 24,
    kKindVertical = 25,
    kKindListLevel = 26,
    kKindContentsLevel = 27,
    kKindGlobalParams = 28,
    kKindStyleInfo = 29,
    kKindLabelAppSet = 30,
    kKindShellDescriptor = 31,
    kKindTrailer = 32,
};
constexpr int kItemKindCount = 33;
extern const char* const ItemKeywords[kItemKindCount];
int FindStyleKind(std::string_view keyword);

// The address of a name-map slot: whatever item the slot holds is what a
// reference through it means.
using ItemCell = class CStyleItem**;

class CStyleItem {
public:
    CStyleItem(int kind, std::string name);
    virtual ~CStyleItem();
    CStyleItem(const CStyleItem&) = delete;
    CStyleItem& operator=(const CStyleItem&) = delete;

    virtual CStyleItem* Clone(const std::string& newName) const;
    virtual void SetDefaults() {}
    virtual void Read(StyleTokenizer& tokenizer);
    virtual void Write(StyleOutput& out);
    virtual void MarkReferences() = 0;

    const char* GetName() const { return name_.c_str(); }
    const std::string& Name() const { return name_; }
    int GetKind() const { return kind_; }
    void MarkUsed();
    bool IsUnused() const { return !used_; }
    void ClearUsed() { used_ = false; }

    // The item's parameters in file order (for the views and the tests).
    const std::vector<CParameter*>& Parameters() const { return params_; }
    CParameter* FindParameter(std::string_view name) const;

protected:
    // Reads the optional Mode line.
    void ReadBase(StyleTokenizer& tokenizer);
    void WriteBase(StyleOutput& out);
    // Parameters register themselves in file order; minVersion > 0 makes a
    // parameter read only from files of at least that version.
    void AddParam(CParameter& p, double minVersion = 0);
    void ReadParams(StyleTokenizer& tokenizer);
    void WriteParams(StyleOutput& out);
    void MarkParams();

    struct ParamEntry {
        CParameter* param;
        double minVersion;
    };
    std::vector<ParamEntry> entries_;
    std::vector<CParameter*> params_;

private:
    friend void DeleteUnusedItems();
    friend void DestroyAllStyleItems();
    friend void DestroyStyleItem(CStyleItem* item);
    std::string name_;
    bool used_ = false;
    int kind_;
    std::list<CStyleItem*>::iterator registryPos_;
};

class StyleItemHandler {
public:
    virtual ~StyleItemHandler() = default;
    virtual CStyleItem* Create(const std::string& name) = 0;
};

void RegisterItemHandler(const std::string& keyword, std::unique_ptr<StyleItemHandler> handler);
StyleItemHandler* FindItemHandler(const std::string& keyword);
// Registers the handlers of the program (the theorem's).
void RegisterStandardHandlers();

const std::list<CStyleItem*>& AllStyleItems();
void ClearUsedMarks();
void DeleteUnusedItems();
// Destroys one item at once (an item the set refused).
void DestroyStyleItem(CStyleItem* item);
// Destroys every item (the end of the program, and the tests).
void DestroyAllStyleItems();

// An item that stands for a name referred to but not (yet) defined.
class UnknownItem : public CStyleItem {
public:
    explicit UnknownItem(std::string name) : CStyleItem(kKindUnknown, std::move(name)) {}
    void MarkReferences() override {}
};

class StyleItemSet {
public:
    StyleItemSet();
    ~StyleItemSet();
    StyleItemSet(const StyleItemSet&) = delete;
    StyleItemSet& operator=(const StyleItemSet&) = delete;

    bool DefineItem(CStyleItem* item);
    CStyleItem* FindItem(std::string_view name) const;
    ItemCell FindItemRef(std::string_view name);
    const std::string& NextId();
    ItemCell DefineAnonymousCopy(ItemCell cell);
    bool RemoveItem(CStyleItem* item);
    void MarkNamedItems();
    void DropUnusedFromList();
    // Names read from a file as references, with the line of their first
    // use, so that names never defined can be reported with their line.
    void NoteReference(const std::string& name, int line) { referenced_.emplace(name, line); }
    const std::map<std::string, int>& ReferencedNames() const { return referenced_; }
    // Drops map entries whose item a collection destroyed.
    void ForgetDestroyed(CStyleItem* item);

    const std::vector<CStyleItem*>& Items() const { return items_; }
    std::vector<CStyleItem*>::const_iterator begin() const { return items_.begin(); }
    std::vector<CStyleItem*>::const_iterator end() const { return items_.end(); }

private:
    std::vector<CStyleItem*> items_;
    std::string nextId_;
    std::map<std::string, CStyleItem*, std::less<>> names_;
    std::map<std::string, int> referenced_;
};

CStyleItem* GetGlobalParameters();

// The collection of unused items: clear marks, mark what the named items
// of the current style reach, destroy the rest.
void CollectUnusedItems();
