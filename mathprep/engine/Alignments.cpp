// \halign and \valign: templates, rows and cells with their hooks.
#include "mathprep/engine/Engine.h"
#include "mathprep/nodes/Nodes.h"

namespace mathprep {

namespace {

// Runs alignments by feeding template token lists back into the input. InitAlign reads the
// preamble into g_preamble and looks for the first row; a tab or \cr met during expansion then
// queues the v part and the cell hooks, followed by an EndTemplate or EndRow token.
// AlignEndTemplate and AlignEndRow close the cell for those tokens and start the next cell or row.
// g_preamble describes the innermost alignment, while g_alignStack holds the enclosing ones until
// FinAlign restores them.
constexpr int kMaxAlignDepth = 20;

struct Template {
    TokenListRef u, v;
};

struct Preamble {
    std::vector<Template> templates;
    size_t column = 0;
    std::vector<Template> repeat;
};

Preamble g_preamble;
std::vector<Preamble> g_alignStack;
int g_alignDepth = 0;
// Set while AlignPeek looks for the start of a row. No cell is open then, so ExpandTab and
// ExpandCr must not insert a v part or the end hooks.
bool g_peekFlag = false;

int CsIndex(const char* name) { return g_cstable.LookupName(name, false); }

void GetPreambleToken()
{
    for (;;) {
        GetNext();
        if (g_endOfInput) return;
        // Both names are matched before classification, so they end the preamble whatever meaning
        // they have at that moment.
        if (g_curTok.kind == ControlSequence && (g_curTok.cs == CsIndex("cr") || g_curTok.cs == CsIndex("crcr"))) {
            g_curCmd = kEndRow;
            return;
        }
        ClassifyToken();
        if (g_curCmd == 108) {
            // \span expands the token after it once, as TeX does.
            GetNext();
            if (!g_endOfInput && g_curMeaning && g_curMeaning->kind != MeaningKind::Primitive) {
                Token t = g_curTok;
                SymbolData* m = g_curMeaning;
                // True means that t now holds a replacement token, which has to be put back to be
                // read; on false there is none to return.
                if (static_cast<Expandable*>(m)->Expand(t, m)) g_input.BackInput(t);
            } else if (!g_endOfInput) {
                g_input.BackInput(g_curTok);
            }
            continue;
        }
        return;
    }
}

void ScanPreamble()
{
    g_preamble.templates.clear();
    g_preamble.repeat.clear();
    g_preamble.column = 0;
    // Index of the first repeating column, or -1 when no template opens with a tab. For "#&&#\cr"
    // the second tab comes at the start of template 1, so periodic becomes 1 and repeat receives
    // that one template.
    long periodic = -1;
    do GetPreambleToken();
    while (g_curCmd == kSpacer && !g_endOfInput);
    for (;;) {
        Template t{TokenListRef::New(), TokenListRef::New()};
        bool atStart = true;
        while (!g_endOfInput && g_curTok.kind != MacroParam && g_curCmd != kEndRow) {
            if (g_curTok.kind == AlignTab && atStart) periodic = static_cast<long>(g_preamble.templates.size());
            else t.u->Append(g_curTok);
            atStart = false;
            CheckListLength(*t.u);
            GetPreambleToken();
        }
        if (!g_endOfInput && g_curTok.kind == MacroParam) GetPreambleToken();
        while (!g_endOfInput && g_curTok.kind != AlignTab && g_curCmd != kEndRow) {
            t.v->Append(g_curTok);
            CheckListLength(*t.v);
            GetPreambleToken();
        }
        // Stored even when the input ends early, so a scanned preamble has at least one template
        // and column 0 is valid.
        g_preamble.templates.push_back(t);
        if (g_endOfInput || g_curCmd == kEndRow) break;
        GetPreambleToken();
    }
    if (periodic >= 0) g_preamble.repeat.assign(g_preamble.templates.begin() + periodic, g_preamble.templates.end());
}

Template& CurrentTemplate() { return g_preamble.templates[g_preamble.column]; }

void InsertUPart()
{
    PushNest();
    g_input.PushTokenList(CurrentTemplate().u.get());
    // The list pushed last is read first: cellStart, then the u part, then the cell's own tokens.
    g_input.PushTokenList(g_params.cellStart.get());
}

void ResetColumn()
{
    PushNest();
    g_preamble.column = 0;
}

bool AdvanceColumn()
{
    EndAlignCell();
    ++g_preamble.column;
    return g_preamble.column >= g_preamble.templates.size();
}

void FinAlign()
{
    PopGroup();
    EndAlignment();
    if (!g_alignStack.empty()) {
        // InitAlign saves a preamble for the outermost alignment too, so each FinAlign has its own
        // entry to take back.
        g_preamble = std::move(g_alignStack.back());
        g_alignStack.pop_back();
    }
    --g_alignDepth;
}

void AlignPeek()
{
    for (;;) {
        g_peekFlag = true;
        GetNonBlank();
        g_peekFlag = false;
        if (g_endOfInput) {
            Diagnostic("File ended inside an alignment.");
            FinAlign();
            return;
        }
        if (g_curCmd == 110) continue;
        if (g_curCmd == kRightBrace) {
            FinAlign();
            return;
        }
        if (g_curCmd == kEndRow) continue;
        // This token already belongs to the first cell. It goes back before the lists are pushed,
        // which gives the reading order rowStart, cellStart, u part, token.
        g_input.BackInput(g_curTok);
        ResetColumn();
        InsertUPart();
        g_input.PushTokenList(g_params.rowStart.get());
        return;
    }
}

void FinishRow()
{
    EndAlignRow();
    AlignPeek();
}

}  // namespace

bool AlignmentActive() { return g_alignDepth > 0; }

void ResetAlignments()
{
    g_preamble = Preamble();
    g_alignStack.clear();
    g_alignDepth = 0;
    g_peekFlag = false;
}

void InitAlign()
{
    // Tested before anything is saved, so the exception leaves the stack and the depth as they
    // were. At depth 19 one more alignment is accepted; at 20 it throws.
    if (g_alignDepth >= kMaxAlignDepth)
        throw TeXException("TeX capacity exceeded, sorry [alignment nesting=" + std::to_string(kMaxAlignDepth) + "]");
    g_alignStack.push_back(std::move(g_preamble));
    g_preamble = Preamble();
    ++g_alignDepth;
    PushNest();
    ScanBoxSpec();
    ScanPreamble();
    PushGroup(AlignGroup);
    g_lists.mode = HorizontalMode;
    g_lists.inner = 1;
    AlignPeek();
}

bool ExpandTab(Expandable*, Token&, SymbolData*&)
{
    if (g_peekFlag) {
        g_peekFlag = false;
        return true;
    }
    // Outside every alignment the tab is an ordinary character.
    if (g_alignDepth == 0 || g_preamble.templates.empty()) return true;
    // Queued in reverse: the v part is read first, then cellEnd, and EndTemplate closes the cell
    // only after both.
    g_input.BackInput(Token{EndTemplate, 0, 0});
    g_input.PushTokenList(g_params.cellEnd.get());
    g_input.PushTokenList(CurrentTemplate().v.get());
    return false;
}

bool ExpandCr(Expandable* self, Token&, SymbolData*&)
{
    if (g_peekFlag) return false;  // a row end right after a row end is dropped
    if (g_alignDepth == 0 || g_preamble.templates.empty()) {
        Diagnostic("Misplaced \\cr.");
        return false;
    }
    g_input.BackInput(Token{EndRow, static_cast<uint32_t>(self->data), 0});
    g_input.PushTokenList(g_params.rowEnd.get());
    g_input.PushTokenList(g_params.cellEnd.get());
    g_input.PushTokenList(CurrentTemplate().v.get());
    return false;
}

void AlignEndTemplate()
{
    if (g_alignDepth == 0 || g_preamble.templates.empty()) return;
    bool past = AdvanceColumn();
    if (past && !g_preamble.repeat.empty()) {
        // The column already equals the old size here. With three templates and a repeat of two,
        // the list grows to five and column 3 uses the first copy. The added templates stay for
        // the later rows of this alignment.
        size_t first = g_preamble.templates.size();
        g_preamble.templates.insert(g_preamble.templates.end(), g_preamble.repeat.begin(), g_preamble.repeat.end());
        g_preamble.column = first;
        InsertUPart();
    } else if (past) {
        FinishRow();
    } else {
        InsertUPart();
    }
}

void AlignEndRow()
{
    if (g_alignDepth == 0 || g_preamble.templates.empty()) return;
    // The result is not needed, since a row may end before its last column.
    AdvanceColumn();
    FinishRow();
}

}  // namespace mathprep
