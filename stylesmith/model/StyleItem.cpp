/*
 * Keeps a program-wide registry of style items and, in each item set, a list sorted by name and a
 * map from names to items. Constructing an item enters it in the registry, which owns it; sets and
 * references merely point at it. A reference holds the address of a map slot, so an item defined
 * later also reaches the references made earlier. Collection clears the marks, marks from the
 * named items of the living sets, prunes their lists and then deletes whatever stayed unmarked.
 */
#include "StyleItem.h"

#include <algorithm>
#include <set>

#include "StyleParams.h"

// Indexed by StyleKind, so the order must match the enum: ItemKeywords[13] is "List" because
// kKindList is 13. A new kind goes into both places and raises kItemKindCount.
const char* const ItemKeywords[kItemKindCount] = {
    "DocumentVariable",
    "StyleVariable",
    "Counter",
    "Rule",
    "InlineElement",
    "DisplayElement",
    "FontNFSS",
    "TextTag",
    "Paragraph",
    "PageSetup",
    "Math",
    "Caption",
    "Float",
    "List",
    "Index",
    "Exception",
    "Contents",
    "Division",
    "Theorem",
    "TeXField",
    "Bibliography",
    "Unknown",
    "Dummy",
    "BaseFont",
    "Environment",
    "Vertical",
    "ListLevel",
    "ContentsLevel",
    "GlobalParams",
    "StyleEditorStyle",
    "LabelAppSet",
    "ShellDescriptor",
    "Trailer",
};

// A keyword that matches nothing gives kKindUnknown, which is also the result for the table's own
// word "Unknown".
int FindStyleKind(std::string_view keyword)
{
    for (int kind = 0; kind < kItemKindCount; ++kind) {
        if (keyword == ItemKeywords[kind]) return kind;
    }
    return kKindUnknown;
}

namespace {

std::list<CStyleItem*>& Registry()
{
    static std::list<CStyleItem*> items;
    return items;
}

std::map<std::string, std::unique_ptr<StyleItemHandler>>& Handlers()
{
    static std::map<std::string, std::unique_ptr<StyleItemHandler>> handlers;
    return handlers;
}

std::set<StyleItemSet*>& LiveSets()
{
    static std::set<StyleItemSet*> sets;
    return sets;
}

}  // namespace

CStyleItem::CStyleItem(int kind, std::string name) : name_(std::move(name)), kind_(kind)
{
    Registry().push_back(this);
    // The stored position lets an item leave the registry without a search; list iterators stay
    // valid while other items come and go.
    registryPos_ = std::prev(Registry().end());
}

// Does not touch the registry, so code that deletes an item must take it out of the list as well.
CStyleItem::~CStyleItem() = default;

CStyleItem* CStyleItem::Clone(const std::string&) const { return nullptr; }

// Leaves the Name line to the caller. The number in Mode is read past and dropped; WriteBase puts
// 0 in its place.
void CStyleItem::ReadBase(StyleTokenizer& tokenizer)
{
    if (!tokenizer.IsCommand("Mode")) return;
    tokenizer.ReadCommand();
    tokenizer.ExpectOpen();
    tokenizer.ReadNumber();
    tokenizer.ExpectClose();
    tokenizer.SkipBlanks();
}

void CStyleItem::WriteBase(StyleOutput& out)
{
    out.BeginLine("Name");
    out.PutText(name_);
    out.EndLine();
    out.BeginLine("Mode");
    out.PutText("0");
    out.EndLine();
}

void CStyleItem::Read(StyleTokenizer& tokenizer)
{
    ReadBase(tokenizer);
    ReadParams(tokenizer);
}

void CStyleItem::Write(StyleOutput& out)
{
    WriteBase(out);
    WriteParams(out);
}

void CStyleItem::AddParam(CParameter& p, double minVersion)
{
    entries_.push_back({&p, minVersion});
    params_.push_back(&p);
}

void CStyleItem::ReadParams(StyleTokenizer& tokenizer)
{
    const double version = GetStyleFileVersion();
    for (const ParamEntry& e : entries_) {
        // A skipped parameter keeps the value it had. With minVersion 2.4, a 2.3 file has no such
        // line, and reading one would throw the following parameters out of step.
        if (e.minVersion > 0 && !VersionAtLeast(version, e.minVersion)) continue;
        e.param->Read(tokenizer);
    }
}

void CStyleItem::WriteParams(StyleOutput& out)
{
    for (const ParamEntry& e : entries_) e.param->Write(out);
}

void CStyleItem::MarkParams()
{
    for (const ParamEntry& e : entries_) e.param->MarkReferences();
}

CParameter* CStyleItem::FindParameter(std::string_view name) const
{
    for (CParameter* p : params_) {
        if (name == p->Name()) return p;
    }
    return nullptr;
}

void CStyleItem::MarkUsed()
{
    if (used_) return;
    // Set before the references are followed, so that items referring to each other in a circle
    // end the recursion.
    used_ = true;
    MarkReferences();
}

void RegisterItemHandler(const std::string& keyword, std::unique_ptr<StyleItemHandler> handler)
{
    Handlers()[keyword] = std::move(handler);
}

StyleItemHandler* FindItemHandler(const std::string& keyword)
{
    auto it = Handlers().find(keyword);
    return it == Handlers().end() ? nullptr : it->second.get();
}

const std::list<CStyleItem*>& AllStyleItems() { return Registry(); }

void ClearUsedMarks()
{
    for (CStyleItem* item : Registry()) item->ClearUsed();
}

void DeleteUnusedItems()
{
    // Gathered first, since erasing inside the loop would invalidate its iterator.
    std::vector<CStyleItem*> doomed;
    for (CStyleItem* item : Registry()) {
        if (item->IsUnused()) doomed.push_back(item);
    }
    // The sets let go before the delete, because ForgetDestroyed still reads the item's name.
    for (StyleItemSet* set : LiveSets()) {
        for (CStyleItem* item : doomed) set->ForgetDestroyed(item);
    }
    for (CStyleItem* item : doomed) {
        Registry().erase(item->registryPos_);
        delete item;
    }
}

void DestroyStyleItem(CStyleItem* item)
{
    for (StyleItemSet* set : LiveSets()) set->ForgetDestroyed(item);
    Registry().erase(item->registryPos_);
    delete item;
}

// The sets are not told, so none of them may look at its items afterwards.
void DestroyAllStyleItems()
{
    std::list<CStyleItem*> all;
    all.swap(Registry());
    for (CStyleItem* item : all) delete item;
}

// ---- The item set -------------------------------------------------------------------

namespace {

std::string_view TrimSpaces(std::string_view name)
{
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}

}  // namespace

StyleItemSet::StyleItemSet() : nextId_("@AAA") { LiveSets().insert(this); }

StyleItemSet::~StyleItemSet() { LiveSets().erase(this); }

// Keeps items_ sorted by name, which the binary search here and the early stop in RemoveItem rely
// on. On a second definition the set stays as it was and the refused item remains the caller's to
// destroy.
bool StyleItemSet::DefineItem(CStyleItem* item)
{
    const std::string& name = item->Name();
    auto at = std::lower_bound(items_.begin(), items_.end(), name, [](const CStyleItem* a, const std::string& n) { return a->Name() < n; });
    if (at != items_.end() && (*at)->Name() == name) {
        if ((*at)->GetKind() == kKindUnknown && dynamic_cast<UnknownItem*>(*at)) {
            *at = item;
            names_[name] = item;
            return true;
        }
        ReportWarning("Attempt to define " + name + " twice.");
        return false;
    }
    // Overwrites a placeholder in the same slot, so cells handed out earlier now lead to the real
    // item.
    names_[name] = item;
    items_.insert(at, item);
    return true;
}

// A name that was referred to but not defined yields its placeholder, not null; a caller that
// needs a real item must check the kind.
CStyleItem* StyleItemSet::FindItem(std::string_view name) const
{
    auto it = names_.find(TrimSpaces(name));
    return it == names_.end() ? nullptr : it->second;
}

// The address stays good until the entry is erased, since std::map does not move its entries. The
// placeholder goes into the map but not into items_. A slot emptied by RemoveItem gets a new one.
ItemCell StyleItemSet::FindItemRef(std::string_view name)
{
    const std::string key(TrimSpaces(name));
    CStyleItem*& cell = names_[key];
    if (cell == nullptr) cell = new UnknownItem(key);
    return &cell;
}

const std::string& StyleItemSet::NextId()
{
    // Ids run from "@AAB" to "@ZZZ"; when all are taken the search stops
    // at "@ZZZ" after the warning instead of going round for ever.
    for (int tries = 0; tries < 26 * 26 * 26 + 1; ++tries) {
        // Counts like an odometer from the last letter: "@AAB" becomes "@AAC", and "@AAZ" turns
        // its Z to A and carries, giving "@ABA".
        int i = 3;
        while (i >= 1) {
            if (nextId_[i] < 'Z') {
                ++nextId_[i];
                break;
            }
            if (i == 1) {
                ReportWarning("Too many IDs.");
                return nextId_;
            }
            nextId_[i] = 'A';
            --i;
        }
        auto it = names_.find(nextId_);
        if (it == names_.end() || it->second == nullptr) return nextId_;
    }
    return nextId_;
}

ItemCell StyleItemSet::DefineAnonymousCopy(ItemCell cell)
{
    // Copied by value because Clone may ask for ids itself: a page setup taking "@AAB" can give
    // "@AAC" to a paragraph it copies, which changes nextId_ meanwhile.
    const std::string id = NextId();
    CStyleItem* original = cell ? *cell : nullptr;
    CStyleItem* clone = original ? original->Clone(id) : nullptr;
    if (clone == nullptr) return cell;  // nothing to copy: keep sharing the original
    DefineItem(clone);
    return FindItemRef(id);
}

bool StyleItemSet::RemoveItem(CStyleItem* item)
{
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        const int order = (*it)->Name().compare(item->Name());
        if (order < 0) continue;
        if (order == 0) {
            // The slot is emptied but kept, so that cells pointing at it stay valid and read null.
            names_[item->Name()] = nullptr;
            items_.erase(it);
            return true;
        }
        ReportWarning("Should not happen: Deleting item not in list.");
        return false;
    }
    return false;
}

void StyleItemSet::MarkNamedItems()
{
    for (CStyleItem* item : items_) {
        if (item->Name().empty() || item->Name()[0] != '@') item->MarkUsed();
    }
}

void StyleItemSet::DropUnusedFromList()
{
    items_.erase(std::remove_if(items_.begin(), items_.end(), [](CStyleItem* i) { return i->IsUnused(); }), items_.end());
}

// The map entry goes only if it holds this very item: a placeholder that was replaced shares its
// name with its successor, whose entry must stay.
void StyleItemSet::ForgetDestroyed(CStyleItem* item)
{
    auto it = names_.find(item->Name());
    if (it != names_.end() && it->second == item) names_.erase(it);
    auto listed = std::find(items_.begin(), items_.end(), item);
    if (listed != items_.end()) items_.erase(listed);
}

CStyleItem* GetGlobalParameters()
{
    StyleItemSet* style = GetCurrentStyle();
    return style ? style->FindItem("GlobalParameters") : nullptr;
}

void CollectUnusedItems()
{
    // Every style still alive keeps what it names (and what that refers
    // to), not only the current one: a style that is going away is no
    // longer alive, so its items go with it. The lists are pruned once
    // every mark is set, since one style's items may refer to another's.
    ClearUsedMarks();
    for (StyleItemSet* set : LiveSets()) set->MarkNamedItems();
    for (StyleItemSet* set : LiveSets()) set->DropUnusedFromList();
    DeleteUnusedItems();
}
