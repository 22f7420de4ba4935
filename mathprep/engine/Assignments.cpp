// Assignments and definitions: registers, parameters, code tables, \let and
// the shorthand definitions.
#include "mathprep/engine/Engine.h"

namespace mathprep {

// Carries out the commands that change engine state. CollectPrefixes gathers the prefix bits in
// front of a command and passes them to PrefixedCommand, which switches on the command code, scans
// the operands from the input in source order and stores the result. Primitives carry the address
// of their parameter or register in ptr, so one case serves every name bound to such an address. A
// pending g_afterAssignment token is put back into the input once the switch is done.
void BeginBox(bool vertical);

namespace {

void BackCurrent()
{
    // At the end of input g_curTok is not a token that was just read, so nothing may be put back.
    if (!g_endOfInput) g_input.BackInput(g_curTok);
}

bool IsCsOrActive(const Token& t) { return t.kind == ControlSequence || t.kind == ActiveChar; }

// The next unexpanded token after blanks.
void GetNextNonBlankUnexpanded()
{
    do GetNext();
    while (g_curTok.kind == Spacer && !g_endOfInput);
}

bool ScanShorthandName(Token& name, int32_t& number)
{
    GetNextNonBlankUnexpanded();
    if (g_endOfInput || !IsCsOrActive(g_curTok)) {
        BackCurrent();
        return false;
    }
    name = g_curTok;
    // Until the number is read the name means \relax, so "\chardef\x=\x"
    // does not loop.
    static Primitive* relax = nullptr;
    relax = NewMeaning<Primitive>(kRelax, 0, 0, nullptr);
    *MeaningSlotOf(name) = relax;
    ScanOptionalEquals();
    number = ScanInt();
    return true;
}

// A nonzero globaldefs overrides the prefix in both directions: with -1 even bits = 4 gives a
// local assignment, with 1 even bits = 0 gives a global one. Bit 4 counts only when globaldefs is
// 0.
bool GlobalFlag(int bits)
{
    if (g_params.globaldefs != 0) return g_params.globaldefs > 0;
    return (bits & 4) != 0;
}

void Arithmetic(int cmd, bool global)
{
    GetExpandedToken();
    ClassifyToken();
    int32_t* target = nullptr;
    int kind = -1;  // 0 integer, 1 dimension, 2 glue
    // Stays null for a macro, an expandable command or a plain character; the switch then takes
    // its default and the token is reported and put back.
    auto* p = g_curMeaning && g_curMeaning->kind == MeaningKind::Primitive && IsCsOrActive(g_curTok) ? static_cast<Primitive*>(g_curMeaning)
                                                                                                     : nullptr;
    switch (p ? g_curCmd : -1) {
    case 67:
        target = static_cast<int32_t*>(p->ptr);
        kind = 0;
        break;
    case 68:
        // The register number is part of the target, so it has to be scanned here, before the
        // keyword and the operand.
        target = CountRegister(ScanInt());
        kind = 0;
        break;
    case 70:
        target = static_cast<int32_t*>(p->ptr);
        kind = 1;
        break;
    case 71:
        target = DimenRegister(ScanInt());
        kind = 1;
        break;
    case 74:
        target = static_cast<int32_t*>(p->ptr);
        kind = 2;
        break;
    default: break;
    }
    if (!target) {
        Diagnostic("You can't use this after \\advance, \\multiply or \\divide.");
        BackCurrent();
        return;
    }
    // The result is ignored because the word is optional: "\advance\x by 2" and "\advance\x 2" act
    // alike.
    ScanKeyword("by");
    if (cmd == 81) {
        if (kind == 0) {
            int64_t v = static_cast<int64_t>(*target) + ScanInt();
            AssignInt(target, static_cast<int32_t>(v), "an integer", global);
        } else if (kind == 1) {
            int64_t v = static_cast<int64_t>(*target) + ScanDimen(false);
            AssignInt(target, static_cast<int32_t>(v), "a dimension", global);
        } else {
            ScanGlue();
        }
        return;
    }
    int32_t n = ScanInt();
    int64_t v = *target;
    if (cmd == 82) {
        v *= n;
    } else if (n != 0) {
        // Division truncates toward zero, so -7 divided by 2 gives -3. A zero divisor never gets
        // here, and the old value is assigned again.
        v /= n;
    }
    AssignInt(target, static_cast<int32_t>(v), "an integer", global);
}

// A control sequence hands on its meaning object itself, so both names share it. Other tokens,
// active characters included, are wrapped as a kLetCopy primitive whose ptr leads to a copy of the
// token; PairOf and TestIfx read the character back through that pointer.
SymbolData* MeaningFromToken(const Token& t, SymbolData* m)
{
    if (t.kind == ControlSequence) return m;
    auto* copy = new Token(t);
    struct TokenKeeper : Primitive {
        explicit TokenKeeper(Token* tok) : Primitive(kLetCopy, 0, 0, tok), owned(tok) {}
        // Frees the copy together with the meaning; the ptr of the base class only points at it.
        std::unique_ptr<Token> owned;
    };
    return NewMeaning<TokenKeeper>(copy);
}

// The control sequence or active character that \let and \futurelet
// define; anything else is put back and nothing is defined.
bool ScanLetName(Token& name)
{
    GetNextNonBlankUnexpanded();
    if (g_endOfInput || !IsCsOrActive(g_curTok)) {
        BackCurrent();
        return false;
    }
    name = g_curTok;
    return true;
}

void Let(bool global)
{
    Token name;
    if (!ScanLetName(name)) return;
    GetNext();
    // At most one equals sign and then one space are dropped, so "\let\x= =" still gives \x the
    // meaning of the second sign. The tokens are read unexpanded because the meaning of a macro is
    // wanted, not its result.
    if (g_curTok.kind == OtherChar && g_curTok.chr == '=') GetNext();
    if (g_curTok.kind == Spacer) GetNext();
    AssignMeaning(MeaningSlotOf(name), MeaningFromToken(g_curTok, g_curMeaning), global);
}

// Gives the name the meaning of the second token ahead and leaves both tokens to be read. After
// "\futurelet\next\look a", \next stands for the letter a, and the input continues with \look and
// then a.
void Futurelet(bool global)
{
    Token name;
    if (!ScanLetName(name)) return;
    GetNext();
    Token first = g_curTok;
    bool firstEnd = g_endOfInput;
    GetNext();
    Token second = g_curTok;
    bool secondEnd = g_endOfInput;
    AssignMeaning(MeaningSlotOf(name), MeaningFromToken(second, g_curMeaning), global);
    // The second token goes back before the first, so that the first is read first again. Each has
    // its own end flag, as the input may stop between them.
    if (!secondEnd) g_input.BackInput(second);
    if (!firstEnd) g_input.BackInput(first);
}

}  // namespace

void PrefixedCommand(int bits)
{
    bool global = GlobalFlag(bits);
    int32_t scratch = 0;
    // The command code and the primitive are saved now because the scanners below overwrite
    // g_curCmd and g_curMeaning.
    int cmd = g_curCmd;
    auto* p = g_curMeaning && g_curMeaning->kind == MeaningKind::Primitive ? static_cast<Primitive*>(g_curMeaning) : nullptr;
    switch (cmd) {
    case 49: {  // \read
        ScanInt();
        ScanKeyword("to");
        GetNextNonBlankUnexpanded();
        if (g_endOfInput || !IsCsOrActive(g_curTok)) {
            BackCurrent();
            return;
        }
        break;
    }
    case 62:
        GetNext();
        if (!g_endOfInput) AddAfterGroupToken(g_curTok);
        break;
    case 65: {
        Token name;
        int32_t n = 0;
        // When there is no name to define, this return also passes over the \afterassignment step,
        // so its token stays pending.
        if (!ScanShorthandName(name, n)) return;
        if (p->num == 0) *MeaningSlotOf(name) = NewMeaning<Primitive>(kCharGiven, 1, n, nullptr);
        else if (p->num == 1) *MeaningSlotOf(name) = NewMeaning<Primitive>(kMathGiven, 1, n, nullptr);
        break;
    }
    case 66: {
        // The character code comes before the equals sign and the new value after it; num of the
        // primitive then selects the table.
        int32_t c = ScanInt();
        ScanOptionalEquals();
        int32_t v = ScanInt();
        switch (p->num) {
        case 0: AssignInt(CodeSlot(g_catcode, c, scratch), v, "a catcode", global); break;
        case 1: AssignInt(CodeSlot(g_mathcode, c, scratch), v, "a mathcode", global); break;
        case 2: AssignInt(CodeSlot(g_lccode, c, scratch), v, "an lccode", global); break;
        case 3: AssignInt(CodeSlot(g_uccode, c, scratch), v, "a uccode", global); break;
        default: break;
        }
        break;
    }
    case 67:
        ScanOptionalEquals();
        AssignInt(static_cast<int32_t*>(p->ptr), ScanInt(), "an integer", global);
        break;
    case 68: {
        int32_t* r = CountRegister(ScanInt());
        ScanOptionalEquals();
        AssignInt(r, ScanInt(), "an integer register", global);
        break;
    }
    case 69:
    case 72:
    case 76:
    case 80: {
        Token name;
        int32_t n = 0;
        if (!ScanShorthandName(name, n)) return;
        // The new name becomes an ordinary parameter command that points at the register. After
        // "\countdef\x=5", \x has code 67 and the address of count register 5, so "\x=7" runs
        // through case 67 with no register number to scan.
        Primitive* m = cmd == 69   ? NewMeaning<Primitive>(67, 1, 0, CountRegister(n))
                       : cmd == 72 ? NewMeaning<Primitive>(70, 1, 0, DimenRegister(n))
                       : cmd == 76 ? NewMeaning<Primitive>(74, 1, 0, SkipRegister(n))
                                   : NewMeaning<Primitive>(78, 1, 0, ToksRegister(n));
        // Out-of-range numbers have no register to name.
        if (n < 0 || n > 255) m = NewMeaning<Primitive>(kRelax, 0, 0, nullptr);
        *MeaningSlotOf(name) = m;
        break;
    }
    case 70:
        ScanOptionalEquals();
        AssignInt(static_cast<int32_t*>(p->ptr), ScanDimen(false), "a dimension", global);
        break;
    case 71: {
        int32_t* r = DimenRegister(ScanInt());
        ScanOptionalEquals();
        AssignInt(r, ScanDimen(false), "a dimension", global);
        break;
    }
    case 73:
        ScanInt();
        GetExpandedToken();
        break;
    case 74:
        ScanOptionalEquals();
        ScanGlue();
        break;
    case 78: {
        ScanOptionalEquals();
        TokenListRef list = TokenListRef::New();
        ScanToks(list.get(), false);
        *static_cast<TokenListRef*>(p->ptr) = list;
        break;
    }
    case 79: {
        TokenListRef* r = ToksRegister(ScanInt());
        ScanOptionalEquals();
        TokenListRef list = TokenListRef::New();
        ScanToks(list.get(), false);
        *r = list;
        break;
    }
    case 81:
    case 82:
    case 83: Arithmetic(cmd, global); break;
    case 84: Let(global); break;
    case 85: Futurelet(global); break;
    case 87:
        ScanInt();
        ScanOptionalEquals();
        GetNonBlankNonRelax();
        // Code 90 asks BeginBox for a vertical box and 89 for a horizontal one. Any other token is
        // not part of the assignment and goes back to the input.
        if (g_curCmd == 89 || g_curCmd == 90) BeginBox(g_curCmd == 90);
        else BackCurrent();
        break;
    case 88: ScanInt(); break;
    case 97: ScanDef(97, bits); break;
    // Adds the bit that GlobalFlag tests, so this form is global without a prefix. The definition
    // scanners receive the raw bits, not the flag computed above.
    case 98: ScanDef(98, bits | 4); break;
    case 99: ScanEdef(99, bits); break;
    case 100: ScanEdef(100, bits | 4); break;
    default: break;
    }
    if (!AfterAssignmentIsNone()) {
        // Put back only after the assignment is complete, so the token already sees the new value.
        // The slot is then reset, which makes it act once.
        g_input.BackInput(g_afterAssignment);
        g_afterAssignment = Token{MacroParam, 11, 0};
    }
}

void CollectPrefixes()
{
    int bits = 0;
    while (g_curCmd == kPrefix) {
        // Combined with OR, so prefixes may come in any order and repeating one changes nothing.
        bits |= static_cast<Primitive*>(g_curMeaning)->num;
        GetNonBlankNonRelax();
        // Prefixes with no command after them have nothing to apply to and are dropped.
        if (g_endOfInput) return;
    }
    PrefixedCommand(bits);
}

}  // namespace mathprep
