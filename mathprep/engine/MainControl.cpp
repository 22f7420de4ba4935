// The engine's main loop.
#include "mathprep/engine/Engine.h"
#include "mathprep/mathml/Formulas.h"
#include "mathprep/nodes/Nodes.h"

namespace mathprep {

Token g_afterAssignment{MacroParam, 11, 0};

namespace {

std::vector<std::string> g_openTags;
std::unique_ptr<InputFileChain> g_inStreams[16];
std::unique_ptr<OutputByteFile> g_outStreams[16];

void BackCurrent()
{
    if (!g_endOfInput) g_input.BackInput(g_curTok);
}

void StartParagraph()
{
    BackCurrent();
    BeginParagraph(0);
}

void PushEverypar()
{
    g_input.PushTokenList(g_params.zksEverypar.get());
    g_input.PushTokenList(g_params.everypar.get());
}

// Ends the group of the given kind; groups opened inside it and never
// closed are closed first, each with a message.
void CloseGroupOfKind(GroupKind kind)
{
    if (GroupOpen(kind)) {
        while (!CurrentGroupIs(kind)) {
            Diagnostic("Missing } inserted.");
            PopGroup();
        }
    }
    PopGroup();
}

// The next expanded token, classified; false at the end of the input.
bool NextClassifiedToken()
{
    if (g_input.InputStackEmpty()) return false;
    GetExpandedToken();
    if (g_endOfInput) return false;
    ClassifyToken();
    return true;
}

// The field after a script mark. Characters and braced groups fill it as in
// TeX; a command the engine does not know fills it as its own TeX text (so
// x_\mu stays x_\mu for the converter), a literal text made by a command
// (\zkstag) fills it in braces; anything else ends the field empty and is
// read again, so that a script never swallows a math shift, a tab or an
// operator that follows it.
// An author's macro without parameters standing as the whole field
// (P_\X with \X defined as \mathcal{X}) means all of its expansion, as in
// the author's LaTeX: it is read again as the braced field {\X}, so that
// its expansion cannot spill out of the script.
bool BraceAuthorMacro()
{
    GetNext();
    if (g_endOfInput) return false;
    const Token t = g_curTok;
    const SymbolData* m = (t.kind == ControlSequence || t.kind == ActiveChar) ? MeaningOf(t) : nullptr;
    if (!m || m->kind != MeaningKind::Macro) {
        BackCurrent();
        return false;
    }
    const auto* macro = static_cast<const MacroDef*>(m);
    const std::vector<Token>& body = macro->list->tokens;
    if (!macro->fromDocument || body.empty() || body.front().kind != EndMatch) {
        BackCurrent();
        return false;
    }
    g_input.BackInput(Token{EndGroup, '}', 0});
    g_input.BackInput(t);
    g_input.BackInput(Token{BeginGroup, '{', 0});
    return true;
}

void ScanMathField()
{
    BraceAuthorMacro();
    while (NextClassifiedToken()) {
        switch (g_curCmd) {
        case kLetter:
        case kOther: AttachMathChar(g_curTok.chr); return;
        case kSpacer:
        case kRelax: BraceAuthorMacro(); continue;
        case kLeftBrace:
            PushNest();
            PushGroup(MathBraceGroup);
            {
                TokenList brace;
                brace.Append(Token{Letter, '{', 0});
                AppendTokenText(brace);
            }
            return;
        case kUndefined:
            if (g_curTok.kind == ControlSequence || g_curTok.kind == ActiveChar) {
                ReportUndefined(g_curTok, false);
                TokenList one;
                one.Append(g_curTok);
                AttachFieldText(TokenListText(one));
                return;
            }
            break;
        case 31: {
            TokenList l;
            ScanToks(&l, false);
            std::string field(1, '{');
            field += TokenListText(l);
            field += '}';
            AttachFieldText(field);
            return;
        }
        default: break;
        }
        BackCurrent();
        return;
    }
}

void DoMathShift()
{
    if (g_lists.mode == VerticalMode) {
        StartParagraph();
        return;
    }
    // A $ inside a braced group of an inline formula opens a formula of its
    // own: the group is the text argument of a box the engine does not know
    // (\colorbox{..}{$x$} from an author's macro, inside \mathchoice too),
    // and the nested formula stays part of the outer one. Ending the outer
    // formula there would swap text and formulas for the rest of the
    // paragraph.
    if (g_lists.mode == MathMode && g_lists.inner && !CurrentGroupIs(MathBraceGroup)) {
        CloseGroupOfKind(MathShiftGroup);
        return;
    }
    GetNext();
    ClassifyToken();
    bool display = g_curCmd == kMathShift && !g_endOfInput;
    if (!display) BackCurrent();
    if (g_lists.mode == MathMode && display) {
        // $$ in a box's text is an empty formula, as in TeX.
        if (!g_lists.inner) CloseGroupOfKind(DisplayMathGroup);
        return;
    }
    // A single $ inside a display (in the argument of a command the engine
    // does not know) opens a formula inside the display, which stays part
    // of the display's text; it does not end the display.
    if (!display) {
        BeginInlineMath();
        g_lists.inner = 1;
        PushGroup(MathShiftGroup);
        g_input.PushTokenList(g_params.everymath.get());
    } else {
        BeginDisplayMath();
        g_lists.inner = 0;
        PushGroup(DisplayMathGroup);
        g_input.PushTokenList(g_params.everydisplay.get());
    }
}

void AppendChar(uint32_t code)
{
    if (g_lists.mode == MathMode) AppendMathChar(code);
    else AppendCharNode(code);
}

void OpenTag()
{
    TokenList a, b;
    ScanToks(&a, false);
    ScanToks(&b, false);
    AppendTokenText(b);
    g_openTags.push_back(TokenListText(a));
}

void CloseTag()
{
    TokenList a, b;
    ScanToks(&a, false);
    ScanToks(&b, false);
    std::string n = TokenListText(a);
    size_t found = g_openTags.size();
    for (size_t i = g_openTags.size(); i-- > 0;) {
        if (g_openTags[i] == n) {
            if (n != "p" || i + 1 == g_openTags.size()) found = i;
            break;
        }
    }
    if (found == g_openTags.size()) return;
    while (g_openTags.size() > found + 1) {
        AppendText("</" + g_openTags.back() + ">");
        g_openTags.pop_back();
    }
    AppendTokenText(b);
    g_openTags.pop_back();
}

void Streams(int modifier)
{
    switch (modifier) {
    case 0: return;  // \immediate: the command after it is processed on its own
    case 1: {
        int32_t n = ScanInt();
        TokenList list;
        ScanToks(&list, true);
        if (n >= 0 && n < 16 && g_outStreams[n]) {
            for (unsigned char c : TokenListText(list)) g_outStreams[n]->PutByte(c);
        }
        return;
    }
    case 2: {
        int32_t n = ScanInt();
        ScanOptionalEquals();
        FileName name;
        ScanFileName(name);
        if (n < 0 || n >= 16) return;
        g_outStreams[n].reset();
        auto file = std::make_unique<OutputByteFile>();
        if (file->OpenOutputOnSearchPath(name)) g_outStreams[n] = std::move(file);
        return;
    }
    case 3: {
        int32_t n = ScanInt();
        if (n >= 0 && n < 16) g_outStreams[n].reset();
        return;
    }
    case 4: {
        FileName name;
        ScanFileName(name);
        ScanLeftBrace();
        BeginMathList(name.Name());
        PushGroup(ExtProcGroup);
        return;
    }
    default: return;
    }
}

void OpenIn()
{
    int32_t n = ScanInt();
    ScanOptionalEquals();
    FileName name;
    ScanFileName(name);
    if (n < 0 || n >= 16) return;
    g_inStreams[n].reset();
    auto chain = std::make_unique<InputFileChain>();
    if (chain->file.OpenInputOnSearchPath(name)) g_inStreams[n] = std::move(chain);
}

bool FontDefinition()
{
    do GetNext();
    while (g_curTok.kind == Spacer && !g_endOfInput);
    if (g_endOfInput || (g_curTok.kind != ControlSequence && g_curTok.kind != ActiveChar)) {
        BackCurrent();
        return false;
    }
    Token name = g_curTok;
    ScanOptionalEquals();
    FileName file;
    ScanFileName(file);
    if (ScanKeyword("scaled")) ScanInt();
    else if (ScanKeyword("at")) ScanDimen(false);
    *MeaningSlotOf(name) = NewMeaning<Primitive>(kFontId, 0, 0, nullptr);
    return true;
}

// A spacing command inside a formula (\mkern3mu, \hskip 1em, \kern-2pt)
// stays TeX that the converter reads: the command and its dimension as
// written. The dimension is read without expansion: an optional sign and
// number, then a unit of two letters or one command (\thinmuskip).
void KeepMathSpacing()
{
    TokenList text;
    text.Append(g_curTok);
    bool number = false;
    for (;;) {
        GetNext();
        if (g_endOfInput) return AppendTokenText(text);
        const Token t = g_curTok;
        if (t.kind == Spacer) continue;
        if (t.kind == OtherChar && (t.chr == '+' || t.chr == '-' || t.chr == '.' || t.chr == ',' || (t.chr >= '0' && t.chr <= '9'))) {
            text.Append(t);
            number = true;
            continue;
        }
        if (t.kind == ControlSequence) {
            text.Append(t);
            break;
        }
        if (t.kind == Letter && number) {
            text.Append(t);
            GetNext();
            if (!g_endOfInput && g_curTok.kind == Letter) text.Append(g_curTok);
            else BackCurrent();
            break;
        }
        BackCurrent();
        break;
    }
    AppendTokenText(text);
    // A following letter must not run into the unit.
    AppendText(" ");
}

// A blank inside a braced group of a formula stays: the group may be the
// text argument of a command the engine does not know (\ce{CO2 + C},
// \qq{as opposed to}), where blanks carry meaning; mathematics ignores
// them where they do not. One blank stands for a run of them.
void KeepBlankInArgument()
{
    if (!g_lists.current.empty() && g_lists.current.back()->IsBlank()) return;
    AppendText(" ");
}

}  // namespace

void EndOpenFormulas()
{
    if (g_lists.mode != MathMode) return;
    Diagnostic("Missing $ inserted.");
    while (g_lists.mode == MathMode && GroupDepth() > 0 && (GroupOpen(MathShiftGroup) || GroupOpen(DisplayMathGroup))) PopGroup();
}

bool AfterAssignmentIsNone() { return g_afterAssignment.kind == MacroParam && g_afterAssignment.chr == 11 && g_afterAssignment.cs == 0; }

bool InputStreamAtEnd(int32_t n)
{
    if (n < 0 || n >= 16 || !g_inStreams[n]) return true;
    return g_inStreams[n]->file.AtEnd();
}

void ResetMainControl()
{
    g_afterAssignment = Token{MacroParam, 11, 0};
    g_openTags.clear();
    for (auto& s : g_inStreams) s.reset();
    for (auto& s : g_outStreams) s.reset();
}

void BeginParagraph(int inlineFlag)
{
    g_lists.mode = HorizontalMode;
    g_lists.inner = static_cast<uint8_t>(inlineFlag);
    PushEverypar();
}

void InsertHook(const std::string& name)
{
    int cs = g_cstable.LookupName("zks@hook@" + name, true);
    g_input.BackInput(MakeCs(cs));
}

void ReportUndefined(const Token& t, bool define)
{
    std::string name;
    if (t.kind == ControlSequence) {
        StrNumber s = g_cstable.Text(t.cs);
        int n = s == kNoString ? 0 : g_pool.StringLength(s);
        for (int i = 0; i < n; ++i) {
            uint32_t c = g_pool.StringChar(s, i);
            if (c >= 32 && c <= 126) name += static_cast<char>(c);
            else name += "[chr " + std::to_string(c) + "]";
        }
    } else {
        name = "[chr " + std::to_string(t.chr) + "]";
    }
    Message("\n-- Undefined \\" + name + Location());
    if (!define) return;
    // Later uses go through the format's \zks@unknown when it has one (it
    // decides what else the command takes as text), else straight to the
    // output as a tag.
    int handler = g_cstable.LookupName("zks@unknown", false);
    if (!g_cstable.GetMeaning(handler)) handler = g_cstable.LookupName("zkstag", false);
    TokenListRef list = TokenListRef::New();
    list->Append(Token{EndMatch, 0, 0});
    list->Append(MakeCs(handler));
    list->Append(Token{BeginGroup, '{', 0});
    list->Append(t);
    list->Append(Token{EndGroup, '}', 0});
    *MeaningSlotOf(t) = NewMeaning<MacroDef>(list);
}

void BeginBox(bool vertical)
{
    ScanBoxSpec();
    PushGroup(vertical ? VBoxGroup : HBoxGroup);
    if (!vertical) AssignInt(&g_params.dollar, 36, "zksdollar", false);
    PushNest();
    AppendText("{");
    g_lists.mode = vertical ? VerticalMode : HorizontalMode;
    g_lists.inner = 1;
}

void MainControl()
{
    while (NextClassifiedToken()) {
        switch (g_curCmd) {
        case 2:
        case 3:
            if (g_lists.mode == VerticalMode) StartParagraph();
            else AppendChar(g_curTok.chr);
            break;
        case 4:
            if (g_lists.mode == VerticalMode) {
                StartParagraph();
            } else {
                int32_t n = ScanInt();
                if (n >= 0) AppendChar(static_cast<uint32_t>(n));
            }
            break;
        case 5:
        case 6: AppendCharNode(static_cast<uint32_t>(static_cast<Primitive*>(g_curMeaning)->num)); break;
        case 7:
            if (g_lists.mode == HorizontalMode) AppendGlue();
            else if (g_lists.mode == MathMode && CurrentGroupIs(MathBraceGroup)) KeepBlankInArgument();
            break;
        case 9:
        case 11:
            if (g_lists.mode == MathMode) KeepMathSpacing();
            else ScanGlue();
            break;
        case 10:
            ScanGlue();
            AppendText("\n\n");
            break;
        case 12: InsertHook("hfil"); break;
        case 13: InsertHook("hfill"); break;
        case 14: InsertHook("hfilneg"); break;
        case 15: InsertHook("hss"); break;
        case 16: InsertHook("vfil"); break;
        case 17: InsertHook("vfill"); break;
        case 18: InsertHook("vfilneg"); break;
        case 19: InsertHook("vss"); break;
        case 20:
        case 21:
            if (g_lists.mode == MathMode) KeepMathSpacing();
            else ScanDimen(false);
            break;
        case 22: {
            ScanInt();
            TokenList l;
            ScanToks(&l, false);
            break;
        }
        case 23:
        case 24: {
            TokenList l;
            ScanToks(&l, false);
            break;
        }
        case 25: ScanInt(); break;
        case 26:
        case 27: ScanRuleSpec(g_curCmd == 27); break;
        case 28:
        case 29: return;
        case 31: {
            TokenList l;
            ScanToks(&l, false);
            AppendTokenText(l);
            break;
        }
        case 32:
            if (g_lists.mode == VerticalMode) {
                g_lists.mode = HorizontalMode;
                PushEverypar();
            }
            break;
        case 33: g_lists.mode = VerticalMode; break;
        case 34: OpenTag(); break;
        case 35: CloseTag(); break;
        case 36:
            // In the body of the main file (\zks@bodyendinput) LaTeX would
            // stop without reaching \end{document}: there it can only be
            // code shown in prose (an environment of a package not read,
            // taken for verbatim by LaTeX). It stays text, so the rest of
            // the document is not lost; a file read by \input still ends.
            // After \end{document} (\zks@lateendinput) it stands where LaTeX
            // no longer reads (after the document, or after an \end{document}
            // shown in such code): it is dropped and the reading goes on.
            if (static_cast<Primitive*>(g_curMeaning)->num >= 2 && g_input.TokenizerCount() <= 1) {
                if (static_cast<Primitive*>(g_curMeaning)->num == 2) AppendText("\\endinput ");
                break;
            }
            g_input.CurrentTokenizer();
            break;
        case 37:
            // A paragraph end cannot be part of a formula: formulas still
            // open are ended here (TeX's "Missing $ inserted"), so that one
            // unbalanced $ never turns the rest of the document around.
            if (g_lists.mode == MathMode) {
                EndOpenFormulas();
                break;
            }
            g_lists.mode = VerticalMode;
            g_lists.inner = 0;
            break;
        case 30: {
            TokenList l;
            ScanToks(&l, false);
            WriteDefinition(l);
            break;
        }
        case 41: {
            // The packages a document loads, appended in place: rebuilding
            // the list at every \usepackage made the preamble's time grow
            // with the square of its length.
            TokenList l;
            ScanToks(&l, false);
            if (!g_params.packages || g_params.packages->Refs() > 1) {
                TokenListRef copy = TokenListRef::New();
                if (g_params.packages) copy->tokens = g_params.packages->tokens;
                g_params.packages = copy;
            }
            for (const Token& t : l.tokens) g_params.packages->Append(t);
            CheckListLength(*g_params.packages);
            break;
        }
        case kLeftBrace:
            if (g_lists.mode == MathMode) {
                BackCurrent();
                AppendEmptyNoad();
                ScanMathField();
            } else if (g_params.dobraces == 1 && g_lists.mode == VerticalMode) {
                // The paragraph starts first, so that the brace opens one
                // group only.
                StartParagraph();
            } else {
                PushGroup(SimpleGroup);
                if (g_params.dobraces == 1) {
                    TokenList brace;
                    brace.Append(Token{Letter, '{', 0});
                    AppendTokenText(brace);
                }
            }
            break;
        case kRightBrace:
            if (g_params.dobraces == 1) {
                TokenList brace;
                brace.Append(Token{Letter, '}', 0});
                AppendTokenText(brace);
            }
            if (GroupDepth() == 0) Diagnostic("Too many }'s.");
            else PopGroup();
            break;
        case 40: GetNext(); break;
        case 44:
        case 45: ScanDimen(false); break;
        case 47: {
            TokenList l;
            ScanToks(&l, false);
            break;
        }
        case 48: OpenIn(); break;
        case 49: PrefixedCommand(0); break;
        case 50: {
            int32_t n = ScanInt();
            if (n >= 0 && n < 16) g_inStreams[n].reset();
            break;
        }
        case 51: Streams(static_cast<Primitive*>(g_curMeaning)->num); break;
        case 52: {
            // A \font that defines nothing (the name spoken of in prose,
            // "\font..." in a manual) stays text; ending the run there would
            // lose the rest of the document.
            Token font = g_curTok;
            if (!FontDefinition()) {
                TokenList one;
                one.Append(font);
                if (g_lists.mode == VerticalMode) BeginParagraph(0);
                AppendTokenText(one);
            }
            break;
        }
        case 54:
            GetNext();
            ScanOptionalEquals();
            ScanInt();
            break;
        case 55:
        case 56:
            ScanInt();
            ScanOptionalEquals();
            GetNext();
            break;
        case 58: PushGroup(SemiSimpleGroup); break;
        case 59:
            if (GroupDepth() == 0) Diagnostic("Extra \\endgroup.");
            else PopGroup();
            break;
        case 61:
            GetNonBlank();
            BackCurrent();
            break;
        case 62: PrefixedCommand(0); break;
        case 63:
            GetNext();
            if (!g_endOfInput) g_afterAssignment = g_curTok;
            break;
        case 64: CollectPrefixes(); break;
        case 77:
            ScanInt();
            ScanOptionalEquals();
            ScanGlue();
            break;
        case 98:
        case 100: PrefixedCommand(4); break;
        case 89: BeginBox(false); break;
        case 90: BeginBox(true); break;
        case 92:
            ScanInt();
            if (g_lists.mode == VerticalMode) BeginParagraph(1);
            break;
        case 93:
        case 94:
        case 95: ScanInt(); break;
        case kMathShift: DoMathShift(); break;
        case kSubMark:
        case kSupMark:
            if (BeginScript(g_curCmd == kSubMark)) ScanMathField();
            break;
        case 105:
        case 106: InitAlign(); break;
        case kTabMark:
            // An alignment tab outside every alignment stays a character.
            if (g_lists.mode == VerticalMode) StartParagraph();
            else AppendChar(g_curTok.chr);
            break;
        case kEndTemplate: AlignEndTemplate(); break;
        case kEndRow: AlignEndRow(); break;
        case kUndefined:
            if (g_curTok.kind == ControlSequence || g_curTok.kind == ActiveChar) {
                // Now defined, the command is read again as its new macro.
                ReportUndefined(g_curTok, true);
                BackCurrent();
            } else if (g_lists.mode == VerticalMode) {
                StartParagraph();
            } else {
                // A macro-parameter character in the text stays a character.
                AppendChar(g_curTok.chr);
            }
            break;
        default:
            if ((g_curCmd >= 65 && g_curCmd <= 88 && g_curCmd != 86) || g_curCmd == 97 || g_curCmd == 99) PrefixedCommand(0);
            break;
        }
    }
}

}  // namespace mathprep
