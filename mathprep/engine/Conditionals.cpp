// The \if family: a test is evaluated when it is expanded; a false test
// skips to the next \else, \or or \fi of its own level.
#include "mathprep/engine/Engine.h"
#include "mathprep/nodes/Nodes.h"

namespace mathprep {

// Evaluates conditionals during expansion without keeping a stack of open ones. Each \if command
// is an Expandable that shares ExpandIf and carries its own test function in data; the test scans
// its operands, and the input then stands at the start of the first branch. A true test lets
// reading go on, while a false one calls SkipToElseOrFi. An \else or \or reached later in a branch
// being read starts the same skip, and \fi simply vanishes.
bool InputStreamAtEnd(int32_t n);

namespace {

using ConditionalTest = bool (*)();

bool ExpandIf(Expandable* self, Token&, SymbolData*&);
bool ExpandElse(Expandable*, Token&, SymbolData*&);
// Leaves no token behind. Its address is also the mark by which IsFi knows \fi, so a name made
// equal to \fi by \let is recognized as well.
bool ExpandFi(Expandable*, Token&, SymbolData*&) { return false; }

// Covers \or as well as \else, since InitConditionals gives both the same function.
bool IsSkipper(const SymbolData* m)
{
    return m && m->kind == MeaningKind::Expandable && static_cast<const Expandable*>(m)->fn == &ExpandElse;
}
bool IsFi(const SymbolData* m) { return m && m->kind == MeaningKind::Expandable && static_cast<const Expandable*>(m)->fn == &ExpandFi; }

// Reads unexpanded tokens, so a \fi inside a macro body is not seen. Only a separator or \fi at
// depth 0 stops the skip. In "\iftrue a\else b\fi\else c\fi" the inner test raises depth to 1, its
// \else is passed over, its \fi brings depth back to 0, and the second \else ends the skip just
// before c.
void SkipToElseOrFi()
{
    int depth = 0;
    for (;;) {
        GetNext();
        if (g_endOfInput) {
            Diagnostic("Incomplete conditional: the file ended while skipping to \\fi.");
            return;
        }
        if (g_curTok.kind != ControlSequence) continue;
        SymbolData* m = g_curMeaning;
        if (IsSkipper(m) || IsFi(m)) {
            if (depth == 0) return;
            if (IsFi(m)) --depth;
        } else if (IsConditionalTest(m)) {
            ++depth;
        }
    }
}

bool ExpandIf(Expandable* self, Token&, SymbolData*&)
{
    // Undoes the cast made in DefineConditional; both must name the same function type for the
    // call to be valid.
    auto test = reinterpret_cast<ConditionalTest>(self->data);
    if (!test()) SkipToElseOrFi();
    return false;
}

bool ExpandElse(Expandable*, Token&, SymbolData*&)
{
    SkipToElseOrFi();
    return false;
}

// The kind-and-code pair of a token for \if and \ifcat: a control sequence or
// active character counts as code 256 (kind 16) unless it was made equal to a
// character by \let.
struct CharPair {
    int32_t kind;
    uint32_t code;
};
CharPair PairOf(const Token& t, SymbolData* m)
{
    if (t.kind == ControlSequence || t.kind == ActiveChar) {
        // After "\let\x=a", \x yields the kind and code of the letter a; every other meaning falls
        // through to the pair 16, 256.
        if (m && m->kind == MeaningKind::Primitive && static_cast<Primitive*>(m)->cmd == kLetCopy) {
            const Token* c = static_cast<const Token*>(static_cast<Primitive*>(m)->ptr);
            return {c->kind, c->chr};
        }
        return {16, 256};
    }
    return {t.kind, t.chr};
}

bool TestTrue() { return true; }
bool TestFalse() { return false; }
bool TestVmode() { return g_lists.mode == VerticalMode; }
bool TestHmode() { return g_lists.mode == HorizontalMode; }
bool TestMmode() { return g_lists.mode == MathMode; }
bool TestInner() { return g_lists.inner != 0; }
bool TestBox()
{
    // The box number has to be consumed, or its digits would remain in the text of the branch.
    ScanInt();
    return false;
}
bool TestEof() { return InputStreamAtEnd(ScanInt()); }

bool TestIf()
{
    GetExpandedToken();
    // The pair is taken before the second read, which overwrites g_curTok and g_curMeaning.
    CharPair a = PairOf(g_curTok, g_curMeaning);
    GetExpandedToken();
    CharPair b = PairOf(g_curTok, g_curMeaning);
    return a.code == b.code;
}

bool TestIfcat()
{
    GetNext();
    CharPair a = PairOf(g_curTok, g_curMeaning);
    GetNext();
    CharPair b = PairOf(g_curTok, g_curMeaning);
    return a.kind == b.kind;
}

bool TestIfx()
{
    GetNext();
    Token t1 = g_curTok;
    SymbolData* m1 = g_curMeaning;
    GetNext();
    Token t2 = g_curTok;
    SymbolData* m2 = g_curMeaning;
    bool macro1 = m1 && m1->kind == MeaningKind::Macro;
    bool macro2 = m2 && m2->kind == MeaningKind::Macro;
    // Compared by content, so two macros defined separately with equal token lists count as the
    // same.
    if (macro1 && macro2) return static_cast<MacroDef*>(m1)->list->tokens == static_cast<MacroDef*>(m2)->list->tokens;
    if (macro1 || macro2) return false;
    bool prim1 = m1 && m1->kind == MeaningKind::Primitive;
    bool prim2 = m2 && m2->kind == MeaningKind::Primitive;
    if (prim1 && prim2) {
        auto* p1 = static_cast<Primitive*>(m1);
        auto* p2 = static_cast<Primitive*>(m2);
        if (p1->cmd != p2->cmd) return false;
        if (p1->cmd == kCharGiven) return p1->num == p2->num;
        if (p1->cmd == kLetCopy) {
            auto* c1 = static_cast<const Token*>(p1->ptr);
            auto* c2 = static_cast<const Token*>(p2->ptr);
            return c1->kind == c2->kind && c1->chr == c2->chr;
        }
        return true;
    }
    // Two expandable primitives (\lowercase, \fi, \input ...) are the same
    // only when they do the same thing.
    bool exp1 = m1 && m1->kind == MeaningKind::Expandable;
    bool exp2 = m2 && m2->kind == MeaningKind::Expandable;
    if (exp1 || exp2) {
        if (!exp1 || !exp2) return false;
        auto* e1 = static_cast<Expandable*>(m1);
        auto* e2 = static_cast<Expandable*>(m2);
        return e1->fn == e2->fn && e1->data == e2->data;
    }
    // Reached when neither token is a macro, a primitive or an expandable command. Two undefined
    // control sequences both give 256 and are equal; the letter a gives 97 and differs from them.
    if (!prim1 && !prim2) return PairOf(t1, m1).code == PairOf(t2, m2).code;
    return false;
}

// Returns the relation character itself, which Compare tests directly. A control sequence is
// excluded first because its chr must not be taken for a character.
int Relation()
{
    GetNonBlank();
    if (g_curTok.kind != ControlSequence && (g_curTok.chr == '<' || g_curTok.chr == '>')) return static_cast<int>(g_curTok.chr);
    return '=';
}

bool Compare(int64_t a, int rel, int64_t b) { return rel == '<' ? a < b : rel == '>' ? a > b : a == b; }

bool TestNum()
{
    // The left value and the relation are read in statements of their own, since C++ does not fix
    // the order in which arguments are evaluated and the input must be read from left to right.
    // For "3<5" this gives a = 3, rel = '<', then 5, and the test is true.
    int32_t a = ScanInt();
    int rel = Relation();
    return Compare(a, rel, ScanInt());
}

bool TestDim()
{
    int32_t a = ScanDimen(false);
    int rel = Relation();
    return Compare(a, rel, ScanDimen(false));
}

bool TestOdd() { return ScanInt() % 2 == 1; }
bool TestCase()
{
    ScanInt();
    return true;
}

// Tests must be entered through here: SkipToElseOrFi counts nesting by looking for ExpandIf, so a
// conditional with another function would leave its \fi to end the outer skip.
void DefineConditional(const char* name, ConditionalTest test)
{
    g_cstable.DefinePrimitiveName(name, NewMeaning<Expandable>(&ExpandIf, reinterpret_cast<intptr_t>(test)));
}

}  // namespace

bool IsConditionalTest(const SymbolData* m)
{
    // The kind is checked before the cast, because a primitive has no fn member to look at.
    return m && m->kind == MeaningKind::Expandable && static_cast<const Expandable*>(m)->fn == &ExpandIf;
}

void InitConditionals()
{
    DefineConditional("iftrue", &TestTrue);
    DefineConditional("iffalse", &TestFalse);
    DefineConditional("ifvmode", &TestVmode);
    DefineConditional("ifhmode", &TestHmode);
    DefineConditional("ifmmode", &TestMmode);
    DefineConditional("ifinner", &TestInner);
    DefineConditional("ifvoid", &TestBox);
    DefineConditional("ifhbox", &TestBox);
    DefineConditional("ifvbox", &TestBox);
    DefineConditional("ifeof", &TestEof);
    DefineConditional("ifx", &TestIfx);
    DefineConditional("ifcat", &TestIfcat);
    DefineConditional("if", &TestIf);
    DefineConditional("ifnum", &TestNum);
    DefineConditional("ifodd", &TestOdd);
    DefineConditional("ifdim", &TestDim);
    DefineConditional("ifcase", &TestCase);
    g_cstable.DefinePrimitiveName("else", NewMeaning<Expandable>(&ExpandElse, 0));
    // Same function and data as \else, so \ifx also finds the two equal.
    g_cstable.DefinePrimitiveName("or", NewMeaning<Expandable>(&ExpandElse, 0));
    g_cstable.DefinePrimitiveName("fi", NewMeaning<Expandable>(&ExpandFi, 0));
}

}  // namespace mathprep
