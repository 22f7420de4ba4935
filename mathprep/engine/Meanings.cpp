// Meanings, classification of tokens, registers, code tables, save levels
// and the group stack.
#include "mathprep/engine/Engine.h"
#include "mathprep/mathml/Formulas.h"
#include "mathprep/nodes/Nodes.h"

#include <algorithm>

namespace mathprep {

// Holds the state the engine reads through: the current token's meaning and command code, the
// registers, the character code tables, the save levels and the group stack. GetNext fetches a
// token and its meaning, GetExpandedToken repeats that while meanings can be expanded, and
// ClassifyToken turns the result into a command code. Assignments record a restoration in the
// innermost save level before they write. Each pushed group opens one save level, and PopGroup
// runs the group's closing action, undoes its local assignments and then feeds back the tokens
// saved for after it.
SymbolData* g_curMeaning = nullptr;
int32_t g_curCmd = kUndefined;
EngineParams g_params;
CapacityLimits g_limits;
std::vector<int32_t> g_catcode(kCodeTableSize), g_uccode(kCodeTableSize), g_lccode(kCodeTableSize), g_mathcode(kCodeTableSize);

namespace {
std::vector<std::unique_ptr<SymbolData>> g_meanings;
int32_t g_count[256], g_dimen[256], g_skip[256];
TokenListRef g_toks[256];
int32_t g_scratchInt;
TokenListRef g_scratchToks;

// One inner vector for each open level, outermost first. These lists own their restorations, so
// dropping an entry cancels that undo.
std::vector<std::vector<std::unique_ptr<Restoration>>> g_saveLevels;

struct GroupEntry {
    GroupKind kind;
    TokenList* after;
};
GroupEntry g_groups[kMaxGroups];
int g_groupTop = -1;

int g_tabCs = -1;  // "]&["
}  // namespace

MacroDef::MacroDef(TokenListRef l) : Expandable(&MacroExpand, 0, MeaningKind::Macro), list(std::move(l)) {}

void KeepMeaning(std::unique_ptr<SymbolData> m) { g_meanings.push_back(std::move(m)); }


// Characters beyond the table count as category 12, the same value InitCodeTables gives by
// default.
int32_t Catcode(uint32_t code) { return code < kCodeTableSize ? g_catcode[code] : 12; }

// A number outside 0 to 255 yields a scratch cell set to 0, so callers never get null. The cell is
// shared with the dimen and skip lookups, and the next bad number in any of them clears it.
int32_t* CountRegister(int32_t n)
{
    if (n < 0 || n > 255) {
        g_scratchInt = 0;
        return &g_scratchInt;
    }
    return &g_count[n];
}
int32_t* DimenRegister(int32_t n)
{
    if (n < 0 || n > 255) {
        g_scratchInt = 0;
        return &g_scratchInt;
    }
    return &g_dimen[n];
}
int32_t* SkipRegister(int32_t n)
{
    if (n < 0 || n > 255) {
        g_scratchInt = 0;
        return &g_scratchInt;
    }
    return &g_skip[n];
}
TokenListRef* ToksRegister(int32_t n)
{
    if (n < 0 || n > 255) {
        g_scratchToks = TokenListRef();
        return &g_scratchToks;
    }
    return &g_toks[n];
}

void InitCodeTables()
{
    for (int c = 0; c < kCodeTableSize; ++c) {
        g_catcode[c] = 12;
        g_uccode[c] = c;
        g_lccode[c] = c;
        g_mathcode[c] = 0;
    }
    // Upper case lies 32 below lower case in ASCII: for 'a' (97) the partner is 65, the uccode
    // becomes 65 and the mathcode 97 + 256 = 353.
    for (int c = 'a'; c <= 'z'; ++c) {
        g_catcode[c] = 11;
        g_catcode[c - 32] = 11;
        g_uccode[c] = c - 32;
        g_lccode[c - 32] = c;
        g_mathcode[c] = c + 256;
        g_mathcode[c - 32] = c - 32 + 256;
    }
    g_catcode['\\'] = 0;
    g_catcode['{'] = 1;
    g_catcode['}'] = 2;
    g_catcode['$'] = 3;
    g_catcode['&'] = 4;
    g_catcode[13] = 5;
    g_catcode['#'] = 6;
    g_catcode['^'] = 7;
    g_catcode['_'] = 8;
    g_catcode[' '] = 10;
    g_catcode['~'] = 13;
    g_catcode['%'] = 14;
}

// ---------------------------------------------------------- save levels

void PushSaveLevel() { g_saveLevels.emplace_back(); }

// Must be called before the location is overwritten. Without an open level the restoration is
// simply discarded.
void RecordRestoration(std::unique_ptr<Restoration> r, bool global)
{
    if (g_saveLevels.empty()) return;
    void* loc = r->location;
    // A global assignment has to outlive every open group, so pending restorations of this
    // location are removed from all levels, not just the innermost.
    if (global) {
        for (auto& level : g_saveLevels)
            level.erase(std::remove_if(level.begin(), level.end(), [loc](const auto& x) { return x->location == loc; }), level.end());
        return;
    }
    auto& inner = g_saveLevels.back();
    // The first restoration in a level wins. If a value goes from 1 to 2 to 3 inside one group,
    // only the entry made while it was 1 may run at the end; a second would bring back 2.
    for (const auto& x : inner)
        if (x->location == loc) return;
    inner.push_back(std::move(r));
}

void PopSaveLevel()
{
    if (g_saveLevels.empty()) return;
    // The level is taken off the stack before its entries run, so the stack already shows the
    // outer level during the restores.
    auto level = std::move(g_saveLevels.back());
    g_saveLevels.pop_back();
    for (auto& r : level) r->Restore();
}

size_t SaveLevelCount() { return g_saveLevels.size(); }

void AssignInt(int32_t* loc, int32_t value, const char* text, bool global)
{
    if (!g_saveLevels.empty()) RecordRestoration(std::make_unique<IntRestoration>(loc, text), global);
    *loc = value;
}

void AssignMeaning(SymbolData** slot, SymbolData* value, bool global)
{
    if (!g_saveLevels.empty()) RecordRestoration(std::make_unique<DefRestoration>(slot, "a def"), global);
    *slot = value;
}

// --------------------------------------------------------------- groups

bool PushGroup(GroupKind kind)
{
    // On failure no save level is opened either, so a caller that gets false must not call
    // PopGroup for this group.
    if (g_groupTop + 1 >= kMaxGroups) return false;
    ++g_groupTop;
    g_groups[g_groupTop] = GroupEntry{kind, nullptr};
    PushSaveLevel();
    return true;
}

void PopGroup()
{
    if (g_groupTop < 0) return;
    // The closing action runs while the group is still on top and its local values still hold;
    // restoring first would make it work with the outer settings.
    switch (g_groups[g_groupTop].kind) {
    case HBoxGroup:
    case VBoxGroup: EndBoxList(); break;
    case MathShiftGroup: ConvertInlineMath(); break;
    case DisplayMathGroup: ConvertDisplayMath(); break;
    case MathBraceGroup: EndMathGroup(); break;
    case ExtProcGroup: ConvertPlainMath(); break;
    default: break;
    }
    PopSaveLevel();
    TokenList* after = g_groups[g_groupTop].after;
    --g_groupTop;
    // The saved tokens go to the input only once the group is gone, so they are read with the
    // outer meanings. The group's own reference is released after the push, not before.
    if (after) {
        g_input.PushTokenList(after);
        after->Release();
    }
}

bool GroupOpen(GroupKind kind)
{
    for (int i = g_groupTop; i >= 0; --i)
        if (g_groups[i].kind == kind) return true;
    return false;
}

bool CurrentGroupIs(GroupKind kind) { return g_groupTop >= 0 && g_groups[g_groupTop].kind == kind; }
int GroupDepth() { return g_groupTop + 1; }

void AddAfterGroupToken(const Token& t)
{
    if (g_groupTop < 0) return;  // dropped, as TeX does
    // A reference to the entry's pointer, so that a list created here is stored in the group
    // itself.
    TokenList*& after = g_groups[g_groupTop].after;
    if (!after) {
        after = new TokenList;
        after->AddRef();
    }
    after->Append(t);
}

// --------------------------------------------------------------- reading

SymbolData* MeaningOf(const Token& t)
{
    switch (t.kind) {
    case ControlSequence: return g_cstable.GetMeaning(t.cs);
    case ActiveChar: return g_active.Get(t.chr);
    case AlignTab:
        // The lookup is done once and its index kept; ResetEngineTables clears it together with
        // the table it points into.
        if (g_tabCs < 0) g_tabCs = g_cstable.LookupName("]&[", false);
        return g_cstable.GetMeaning(g_tabCs);
    default: return nullptr;
    }
}

// Any token that is not an active character is taken to be a control sequence, so callers must not
// pass plain characters.
SymbolData** MeaningSlotOf(const Token& t)
{
    if (t.kind == ActiveChar) return g_active.Slot(t.chr);
    return g_cstable.MeaningSlot(t.cs);
}

void GetNext()
{
    g_input.NextToken();
    g_curMeaning = MeaningOf(g_curTok);
}

// Returns false when g_curTok holds a token that needs no expansion, with its meaning in
// g_curMeaning. Returns true when an Expand call itself reported true, which ends the loop without
// another GetNext.
bool GetExpandedToken()
{
    for (;;) {
        GetNext();
        if (!g_curMeaning || g_curMeaning->kind == MeaningKind::Primitive) return false;
        // The cast relies on every meaning that is not a Primitive being an Expandable.
        if (static_cast<Expandable*>(g_curMeaning)->Expand(g_curTok, g_curMeaning)) {
            g_endOfInput = false;
            return true;
        }
    }
}

void ClassifyToken()
{
    g_curCmd = kUndefined;
    if (g_curTok.kind == ControlSequence || g_curTok.kind == ActiveChar) {
        if (!g_curMeaning || g_curMeaning->kind != MeaningKind::Primitive) return;
        auto* p = static_cast<Primitive*>(g_curMeaning);
        // For kLetCopy the stored token replaces g_curTok and is classified by its kind: a name
        // that copies a BeginGroup character gives kLeftBrace, and later readers see the character
        // instead of the name.
        if (p->cmd != kLetCopy) {
            g_curCmd = p->cmd;
            return;
        }
        g_curTok = *static_cast<Token*>(p->ptr);
    }
    switch (g_curTok.kind) {
    case BeginGroup: g_curCmd = kLeftBrace; break;
    case EndGroup: g_curCmd = kRightBrace; break;
    case MathShift: g_curCmd = kMathShift; break;
    case AlignTab: g_curCmd = kTabMark; break;
    case Letter: g_curCmd = kLetter; break;
    case OtherChar: g_curCmd = kOther; break;
    case Spacer: g_curCmd = kSpacer; break;
    case SubMark: g_curCmd = kSubMark; break;
    case SupMark: g_curCmd = kSupMark; break;
    case EndTemplate: g_curCmd = kEndTemplate; break;
    case EndRow: g_curCmd = kEndRow; break;
    default: break;
    }
}

void GetNonBlank()
{
    do {
        GetExpandedToken();
        // The end-of-input test stops the loop even when the last token classified was a blank.
        ClassifyToken();
    } while (g_curCmd == kSpacer && !g_endOfInput);
}

void GetNonBlankNonRelax()
{
    do {
        GetExpandedToken();
        ClassifyToken();
    } while ((g_curCmd == kSpacer || g_curCmd == kRelax) && !g_endOfInput);
}

// ------------------------------------------------------ limits, messages

namespace {
int64_t g_expansions = 0;
}

void CountExpansion()
{
    // This counts all expansions since the last reset, not nesting, and never goes down. With a
    // limit of 1000, the 1001st call throws.
    if (++g_expansions > g_limits.expansions)
        throw TeXException("TeX capacity exceeded, sorry [expansion depth=" + std::to_string(g_limits.expansions) +
                           "]: endless expansion of a macro");
}

void CheckListLength(const TokenList& list)
{
    if (list.tokens.size() > g_limits.tokenListLength)
        throw TeXException("TeX capacity exceeded, sorry [token list size=" + std::to_string(g_limits.tokenListLength) + "]");
}

std::string Location()
{
    const Tokenizer* t = g_input.InnermostTokenizer();
    if (!t) {
        if (g_input.lastFile.empty()) return std::string();
        return " (" + g_input.lastFile + ", l." + std::to_string(g_input.lastLine) + ")";
    }
    return " (" + t->FileName() + ", l." + std::to_string(t->Line()) + ")";
}

void Diagnostic(const std::string& text) { Message("\n! " + text + Location()); }

void ResetEngineTables()
{
    g_input.Clear();
    g_curTok = Token{};
    g_alignState = 0;
    g_endOfInput = false;
    g_curMeaning = nullptr;
    g_curCmd = kUndefined;
    // Pending restorations are dropped without running, and the groups below are closed without
    // their closing actions, because the values they would affect are wiped anyway.
    g_saveLevels.clear();
    while (g_groupTop >= 0) {
        if (g_groups[g_groupTop].after) g_groups[g_groupTop].after->Release();
        --g_groupTop;
    }
    for (int i = 0; i < 256; ++i) {
        g_count[i] = g_dimen[i] = g_skip[i] = 0;
        g_toks[i] = TokenListRef();
    }
    g_params = EngineParams();
    g_pool.Reset();
    g_cstable.Reset();
    g_active.Reset();
    // The meanings are freed only after the tables that hold plain pointers to them have been
    // reset.
    g_meanings.clear();
    g_tabCs = -1;
    g_expansions = 0;
}

}  // namespace mathprep
