// Macro definitions, macro calls and the expandable primitives other than
// the conditionals; the printed forms of tokens.
#include "mathprep/engine/Engine.h"
#include "mathprep/mathml/Formulas.h"
#include "mathprep/nodes/Nodes.h"

#include <deque>

namespace mathprep {

// Turns macro definitions and calls into input the engine can read. ScanDefinition stores a macro
// as one token list: parameter text, an EndMatch token, then the body. MacroExpand matches a call
// against the first part, collects the arguments and pushes a MacroExpansion, which feeds the body
// back through g_input. The other handlers likewise push their results on g_input, or rewrite the
// token they were given and return true. Text made from numbers or token lists is built as pending
// characters in g_pool, so scanning, which may expand macros, has to be finished before that
// building starts.
RunFiles g_run;

namespace {

Primitive* g_sharedRelax = nullptr;
// Made on first use and then shared by \noexpand and by \csname names without a meaning, so
// neither needs a new object per use.
Primitive* SharedRelax()
{
    if (!g_sharedRelax) g_sharedRelax = NewMeaning<Primitive>(kRelax, 0, 0, nullptr);
    return g_sharedRelax;
}

void BackCurrent()
{
    // At the end of the input g_curTok is not a newly read token; pushing it back would make input
    // out of nothing.
    if (!g_endOfInput) g_input.BackInput(g_curTok);
}

bool IsCsOrActive(const Token& t) { return t.kind == ControlSequence || t.kind == ActiveChar; }

void AppendCode(std::string& out, uint32_t c)
{
    // A code above 255 takes two bytes, high byte first: 0x4E2D becomes 4E 2D. Code 0 writes
    // nothing.
    if (c > 255) {
        out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    } else if (c != 0) {
        out.push_back(static_cast<char>(c));
    }
}

std::string CsName(int cs)
{
    StrNumber s = g_cstable.Text(cs);
    std::string out;
    if (s == kNoString) return out;
    int n = g_pool.StringLength(s);
    for (int i = 0; i < n; ++i) AppendCode(out, g_pool.StringChar(s, i));
    return out;
}

// Counts pool characters, not the bytes CsName returns: a code above 255 is one character here but
// two bytes there.
int CsNameLength(int cs)
{
    StrNumber s = g_cstable.Text(cs);
    return s == kNoString ? 0 : g_pool.StringLength(s);
}

void PrintTokenTo(std::string& out, const Token& t, int& matchCount)
{
    switch (t.kind) {
    case ControlSequence: {
        // Slot 0 without a name would print as a lone backslash, so it gets a word of its own.
        if (t.cs == 0 && CsNameLength(0) == 0) {
            out += "null";
            return;
        }
        out += '\\';
        out += CsName(t.cs);
        StrNumber s = g_cstable.Text(t.cs);
        int n = CsNameLength(t.cs);
        // The blank keeps a command word apart from a letter after it: \mu followed by x prints as
        // "\mu x". A single non-letter such as \, ends by itself and gets none.
        if (n >= 2) {
            out += ' ';
        } else if (n == 1) {
            uint32_t c = g_pool.StringChar(s, 0);
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) out += ' ';
        }
        return;
    }
    // A MatchParam token does not carry its number, so it is counted here. The count has to start
    // at 0 for each list and be passed on from token to token.
    case MatchParam: out += '#' + std::to_string(++matchCount); return;
    case EndMatch: out += "-->"; return;
    // ParamRef counts from 0, so the stored 0 prints as #1.
    case ParamRef: out += '#' + std::to_string(t.chr + 1); return;
    case EndTemplate: out += "ENDV"; return;
    case EndRow: out += "ENDR"; return;
    default:
        if (g_params.newlinechar >= 0 && t.chr == static_cast<uint32_t>(g_params.newlinechar)) out += '\n';
        else AppendCode(out, t.chr);
        return;
    }
}

// A macro call being read: the macro's list, the read position and the
// call's arguments.
class MacroExpansion : public TokenSource, public Recycled<MacroExpansion> {
public:
    // Holding references to the list and the arguments keeps them alive while they are read, even
    // if the macro is redefined meanwhile.
    MacroExpansion(TokenListRef list, size_t pos, std::vector<TokenListRef> args)
        : list_(std::move(list)), pos_(pos), args_(std::move(args))
    {}
    bool AtEnd() override { return pos_ >= list_->tokens.size(); }
    void Next(Token& out) override
    {
        out = list_->tokens[pos_++];
        // Runs as soon as a token is handed out, so the arguments that follow it already lie above
        // this source when the next token is asked for. It also keeps ParamRef tokens from ever
        // being returned from here, provided Substitute has run once for the start of the body.
        Substitute();
    }
    // Pushes the arguments of the ParamRef tokens at the read position, last
    // first, so that they are read in order before the rest of the body.
    void Substitute()
    {
        size_t start = pos_;
        const auto& t = list_->tokens;
        while (pos_ < t.size() && t[pos_].kind == ParamRef) ++pos_;
        // For a body starting #1#2x, pos_ moves on to x, then #2 is pushed and #1 on top of it;
        // the reader gets #1, #2, x.
        for (size_t i = pos_; i-- > start;) {
            size_t n = t[i].chr;
            // A number without a collected argument stands for nothing. This happens after a call
            // that did not match its definition.
            if (n < args_.size()) g_input.PushTokenList(args_[n].get());
        }
    }

private:
    TokenListRef list_;
    size_t pos_;
    std::vector<TokenListRef> args_;
};

void Runaway(const char* what, int cs) { Diagnostic(std::string("File ended while scanning ") + what + " \\" + CsName(cs) + "."); }

// A right brace where an argument is read ends the group the call stands
// in, so the call is given up (as TeX does) and the brace is read again.
// An argument never holds an unmatched brace: a body built from one would
// read past the end of every list it is put in, and each such read can
// call the macro again over the same text.
bool ExtraRightBrace(int cs)
{
    Diagnostic("Argument of \\" + CsName(cs) + " has an extra }.");
    BackCurrent();
    return false;
}

// Reads a balanced group whose left brace is the current token into list.
bool ReadBalanced(TokenList& list)
{
    int depth = 1;
    // Both outer braces go into the list, so the caller sees a complete group. g_curTok must be
    // the left brace on entry, since depth already counts it.
    list.Append(g_curTok);
    while (depth > 0) {
        GetNext();
        if (g_endOfInput) return false;
        if (g_curTok.kind == BeginGroup) ++depth;
        if (g_curTok.kind == EndGroup) --depth;
        list.Append(g_curTok);
        CheckListLength(list);
    }
    return true;
}

void StripBraces(TokenList& l)
{
    if (l.tokens.size() >= 2 && l.tokens.front().kind == BeginGroup && l.tokens.back().kind == EndGroup) {
        l.tokens.pop_back();
        l.tokens.erase(l.tokens.begin());
    }
}

}  // namespace

std::string TokenListText(const TokenList& list)
{
    std::string out;
    int matchCount = 0;
    for (const Token& t : list.tokens) PrintTokenTo(out, t, matchCount);
    return out;
}

void PrintToken(const Token& t, int& matchCount)
{
    std::string out;
    PrintTokenTo(out, t, matchCount);
    for (unsigned char c : out) g_pool.AppendChar(c);
}

void PrintTokenList(const TokenList& list)
{
    for (unsigned char c : TokenListText(list)) g_pool.AppendChar(c);
}

void PrintInt(int64_t n)
{
    for (char c : std::to_string(n)) g_pool.AppendChar(static_cast<unsigned char>(c));
}

void PrintScaled(int32_t s)
{
    std::string out;
    // The wider type lets the most negative 32-bit value be negated without overflow.
    int64_t v = s;
    if (v < 0) {
        out += '-';
        v = -v;
    }
    out += std::to_string(v / 65536);
    out += '.';
    // Digits are produced until they identify the value to within half a unit, so short fractions
    // stay short: 98304 gives f = 327685, digit 5, then f = 50 is not above delta = 100 and the
    // result is 1.5.
    int64_t f = 10 * (v % 65536) + 5;
    int64_t delta = 10;
    do {
        // Reached for a fifth digit, which is rounded instead of cut off: for s = 1, f is 150000
        // here and becomes 132768, giving digit 2 and 0.00002.
        if (delta > 65536) f = f + 32768 - 50000;
        out += static_cast<char>('0' + f / 65536);
        f = 10 * (f % 65536);
        delta *= 10;
    } while (f > delta);
    for (char c : out) g_pool.AppendChar(static_cast<unsigned char>(c));
}

// The caller owns the new list until it is pushed. Blanks become Spacer tokens and everything else
// OtherChar, so digits and letters lose their usual kinds, as TeX does for text it makes itself.
TokenList* StringToTokens(StrNumber s)
{
    auto* list = new TokenList;
    int n = g_pool.StringLength(s);
    for (int i = 0; i < n; ++i) {
        uint32_t c = g_pool.StringChar(s, i);
        list->Append(c == 32 ? Token{Spacer, 32, 0} : Token{OtherChar, c, 0});
    }
    return list;
}

namespace {
// Makes tokens of the pending pool characters and pushes them.
void PushPendingAsTokens()
{
    StrNumber s = g_pool.MakeString();
    TokenList* list = StringToTokens(s);
    // The string was needed only to read the characters back; the list holds its own copies, so
    // the pool space is given back at once.
    g_pool.FlushString();
    if (list->tokens.empty()) {
        delete list;
        return;
    }
    g_input.PushTokenList(list);
}
}  // namespace

// ------------------------------------------------------------ definitions

void WriteDefinition(const TokenList& list)
{
    // The reference goes to the main output once, at the first definition, even when no
    // definitions text is being collected.
    if (!g_run.referenced) {
        // The reference line ends with a line feed, so that the document's
        // own text does not run into the file name.
        AppendText("\n\\input ");
        AppendText(g_run.referenceName);
        AppendText("\n");
        g_run.referenced = true;
    }
    if (!g_run.definitions) return;
    std::string& out = *g_run.definitions;
    out += '\n';
    for (const Token& t : list.tokens) {
        if (t.kind == ControlSequence) {
            out += '\\';
            StrNumber s = g_cstable.Text(t.cs);
            int n = s == kNoString ? 0 : g_pool.StringLength(s);
            for (int i = 0; i < n; ++i) {
                uint32_t c = g_pool.StringChar(s, i);
                // Names are written in printable ASCII; any other code shows as its number, so
                // code 200 becomes [chr 200].
                if (c >= 32 && c <= 126) out += static_cast<char>(c);
                else out += "[chr " + std::to_string(c) + "]";
            }
            // Asks the current category code (11 is a letter) rather than the alphabet, so a
            // one-character name like \@ gets its blank while @ counts as a letter.
            if (n >= 2 || (n == 1 && Catcode(g_pool.StringChar(s, 0)) == 11)) out += ' ';
        } else {
            AppendCode(out, t.chr);
        }
    }
}

namespace {

// The name of a control sequence made of letters only (empty otherwise):
// only such names are asked of the converter.
std::string LetterName(const Token& t)
{
    if (t.kind != ControlSequence) return std::string();
    StrNumber s = g_cstable.Text(t.cs);
    int n = s == kNoString ? 0 : g_pool.StringLength(s);
    std::string name;
    for (int i = 0; i < n; ++i) {
        uint32_t c = g_pool.StringChar(s, i);
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return std::string();
        name += static_cast<char>(c);
    }
    return name;
}

// A document's redefinition of a command the converter knows (\vec), whose
// body names a command the converter lacks and the document does not define
// (\vv): expanded, it would turn formulas the converter shows into errors,
// so the command keeps its standard meaning there. Only where formulas go
// to the converter.
bool KeepConverterCommand(const Token& name, const TokenList& body)
{
    if (!g_run.readingDocument || !g_params.inlineProc || TokenListText(*g_params.inlineProc) != "kqv") return false;
    const std::string own = LetterName(name);
    if (own.empty()) return false;
    auto documentMacro = [](const Token& t) {
        const SymbolData* m = MeaningOf(t);
        return m && m->kind == MeaningKind::Macro && static_cast<const MacroDef*>(m)->fromDocument;
    };
    // Once the document has its own macro of this name, later redefinitions go through as usual.
    if (documentMacro(name)) return false;
    // The commands of the body the converter might lack; without any there
    // is nothing to ask.
    std::vector<std::string> asked = {own};
    for (const Token& t : body.tokens) {
        const std::string used = LetterName(t);
        if (!used.empty() && used != own && !documentMacro(t)) asked.push_back(used);
    }
    // The body matters only for a standard command: one the converter has;
    // its commands are then asked about in one go.
    if (asked.size() == 1 || ConverterLacksCommand(own)) return false;
    AskConverterAboutCommands(asked);
    // Entry 0 is the command itself, already known to the converter; only the commands of its body
    // are checked.
    for (size_t i = 1; i < asked.size(); ++i) {
        if (!ConverterLacksCommand(asked[i])) continue;
        Message("\n-- \\" + own + " keeps its standard meaning in formulas: the converter lacks \\" + asked[i] + Location());
        return true;
    }
    return false;
}

void ScanDefinition(int bits, bool expand)
{
    Token definer = g_curTok;
    TokenListRef recorded;
    bool recording = false;
    // Only the document's own definitions are copied: those of the format
    // file are the format's.
    if (g_params.output == 0 && g_run.definitions) {
        recorded = TokenListRef::New();
        // The prefixes were read before recording could start, as was the definer, so they are put
        // in by hand from bits: 4 stands for \global, 1 for \long.
        if (bits & 4) recorded->Append(MakeCs(g_cstable.LookupName("global", false)));
        if (bits & 1) recorded->Append(MakeCs(g_cstable.LookupName("long", false)));
        recorded->Append(definer);
        recording = g_input.StartRecording(recorded.get());
    }
    // Each way out has to pass through here, or g_input would go on recording into a list that is
    // about to be released. Only a definition whose body was reached is written.
    auto stopRecording = [&](bool write) {
        if (!recording) return;
        g_input.StopRecording();
        recording = false;
        if (write) WriteDefinition(*recorded);
    };

    do GetNext();
    while (g_curTok.kind == Spacer && !g_endOfInput);
    if (g_endOfInput || !IsCsOrActive(g_curTok)) {
        BackCurrent();
        stopRecording(false);
        return;
    }
    Token name = g_curTok;

    TokenListRef list = TokenListRef::New();
    int expected = 1;
    bool braceAtEnd = false;
    for (;;) {
        GetNext();
        if (g_endOfInput || g_curTok.kind == BeginGroup) break;
        if (g_curTok.kind == MacroParam) {
            GetNext();
            if (g_endOfInput) break;
            // Parameters must be numbered in order: after #1 only #2 is accepted, up to #9.
            if (g_curTok.kind == OtherChar && expected <= 9 && g_curTok.chr == uint32_t('0' + expected)) {
                list->Append(Token{MatchParam, '#', 0});
                ++expected;
            } else if (g_curTok.kind == BeginGroup) {
                // The form #{ makes the brace the last delimiter. It is also pushed back so that
                // the next round of the loop meets it and starts the body. As a call uses the
                // brace up, braceAtEnd later adds one at the end of the body to replace it.
                list->Append(g_curTok);
                g_input.BackInput(g_curTok);
                braceAtEnd = true;
            }
            continue;
        }
        list->Append(g_curTok);
        CheckListLength(*list);
    }
    if (g_endOfInput || g_curTok.kind != BeginGroup) {
        stopRecording(false);
        return;
    }
    // Stands in every stored macro, even one without parameters, where it comes first. MacroExpand
    // relies on it to find the body, and MainControl's field scanner uses it to recognise a macro
    // without parameters.
    list->Append(Token{EndMatch, 0, 0});

    int depth = 1;
    int zkstagCs = expand ? g_cstable.LookupName("zkstag", false) : -1;
    for (;;) {
        GetNext();
        if (g_endOfInput) break;
        if (expand && g_curMeaning && g_curMeaning->kind != MeaningKind::Primitive) {
            auto* e = static_cast<Expandable*>(g_curMeaning);
            // \the is recognised by its handler's address. In \edef its tokens go into the body
            // without further expansion, so they are inserted here rather than pushed back, and
            // their braces do not count towards depth.
            if (e->fn == &ExpandThe) {
                GetExpandedToken();
                ClassifyToken();
                TokenList* the = TheTokens();
                if (the) {
                    list->tokens.insert(list->tokens.end(), the->tokens.begin(), the->tokens.end());
                    // TheTokens may return a list that a parameter still holds; only one that
                    // nobody refers to is ours to delete.
                    if (the->Refs() == 0) delete the;
                }
                CheckListLength(*list);
                continue;
            }
            // The token is read again so that GetExpandedToken expands it as far as it goes; what
            // comes back is then handled below like a token that was never expandable.
            BackCurrent();
            GetExpandedToken();
            if (g_endOfInput) break;
        }
        if (expand && g_curTok.kind == ControlSequence && g_curTok.cs == zkstagCs) {
            Message("\n\\zkstag in body of \\edef");
            // The tag and the first group after it are copied with plain GetNext, so the output
            // text in that group stays as written even inside \edef.
            list->Append(g_curTok);
            GetNext();
            if (g_endOfInput) break;
            list->Append(g_curTok);
            if (g_curTok.kind == BeginGroup) {
                TokenList group;
                group.tokens.clear();
                int d = 1;
                while (d > 0) {
                    GetNext();
                    if (g_endOfInput) break;
                    if (g_curTok.kind == BeginGroup) ++d;
                    if (g_curTok.kind == EndGroup) --d;
                    list->Append(g_curTok);
                    CheckListLength(*list);
                }
            }
            continue;
        }
        if (g_curTok.kind == BeginGroup) {
            ++depth;
        } else if (g_curTok.kind == EndGroup) {
            // The brace that closes the body ends the loop before it is appended, so the stored
            // body is without its outer braces.
            if (--depth == 0) break;
        } else if (g_curTok.kind == MacroParam) {
            GetNext();
            if (g_endOfInput) break;
            if (g_curTok.kind == OtherChar && g_curTok.chr >= '1' && g_curTok.chr <= '9') {
                // Stored from 0, as MacroExpansion indexes its arguments: #1 becomes 0, #9 becomes
                // 8. For ## the second token falls through to the append below, leaving one # for
                // a definition inside the body.
                list->Append(Token{ParamRef, g_curTok.chr - '1', 0});
                continue;
            }
        }
        list->Append(g_curTok);
        CheckListLength(*list);
    }
    if (g_endOfInput && depth > 0) Runaway("definition of", name.cs);
    stopRecording(true);
    if (braceAtEnd) list->Append(Token{BeginGroup, '{', 0});
    // The recorded copy has been written by now, so the definitions text has the author's version
    // even when the engine keeps the old meaning.
    if (KeepConverterCommand(name, *list)) return;
    auto* macro = NewMeaning<MacroDef>(list);
    // Read later by KeepConverterCommand and by the script scanner in MainControl, which treat an
    // author's macros differently from those of the format.
    macro->fromDocument = g_run.readingDocument;
    AssignMeaning(MeaningSlotOf(name), macro, (bits & 4) != 0);
}

}  // namespace

void ScanDef(int, int bits) { ScanDefinition(bits, false); }
void ScanEdef(int, int bits) { ScanDefinition(bits, true); }

// ------------------------------------------------------------ macro calls

bool MacroExpand(Expandable* self, Token& tok, SymbolData*&)
{
    CountExpansion();
    auto* macro = static_cast<MacroDef*>(self);
    // Keeps the list alive for the whole call, since L refers into it while further input is read.
    TokenListRef listRef = macro->list;
    const std::vector<Token>& L = listRef->tokens;
    int cs = tok.kind == ControlSequence ? tok.cs : 0;
    size_t i = 0;
    std::vector<TokenListRef> args;
    size_t params = 0;
    for (size_t k = 0; k < L.size() && L[k].kind != EndMatch; ++k) params += L[k].kind == MatchParam;
    if (params > 0) args.reserve(params);

    while (i < L.size() && L[i].kind != MatchParam && L[i].kind != EndMatch) {
        GetNext();
        if (g_endOfInput) {
            Runaway("use of", cs);
            return false;
        }
        // Text before the first parameter must match token for token, kind included. On a mismatch
        // the token is put back and the rest of the parameter text skipped, so the body is still
        // expanded, but with no arguments.
        if (!(g_curTok == L[i])) {
            Diagnostic("Use of \\" + CsName(cs) + " doesn't match its definition.");
            BackCurrent();
            while (i < L.size() && L[i].kind != EndMatch) ++i;
            break;
        }
        ++i;
    }

    while (i < L.size() && L[i].kind == MatchParam) {
        ++i;
        TokenListRef arg = TokenListRef::New();
        // With no delimiter after it, a parameter takes the next token that is not a blank, or a
        // whole braced group.
        if (i >= L.size() || L[i].kind == MatchParam || L[i].kind == EndMatch) {
            do GetNext();
            while (g_curTok.kind == Spacer && !g_endOfInput);
            if (g_endOfInput) {
                Runaway("use of", cs);
                return false;
            }
            if (g_curTok.kind == EndGroup) return ExtraRightBrace(cs);
            if (g_curTok.kind == BeginGroup) {
                if (!ReadBalanced(*arg)) {
                    Runaway("use of", cs);
                    return false;
                }
            } else {
                arg->Append(g_curTok);
            }
        } else {
            size_t delimStart = i;
            while (i < L.size() && L[i].kind != MatchParam && L[i].kind != EndMatch) ++i;
            size_t delimLength = i - delimStart;
            // Tokens to be looked at again before new input is read; partial holds the part of the
            // delimiter matched so far.
            std::deque<Token> feed;
            std::vector<Token> partial;
            for (;;) {
                Token t;
                if (!feed.empty()) {
                    t = feed.front();
                    feed.pop_front();
                } else {
                    GetNext();
                    if (g_endOfInput) {
                        Runaway("use of", cs);
                        return false;
                    }
                    t = g_curTok;
                }
                // Tested before the braces, so that a left brace can itself be the delimiter, as
                // #{ requires.
                if (t == L[delimStart + partial.size()]) {
                    partial.push_back(t);
                    if (partial.size() == delimLength) break;
                    continue;
                }
                if (!partial.empty()) {
                    // Only the first matched token surely belongs to the argument; the others may
                    // begin the real delimiter and are tried again. With delimiter aab and input
                    // aaab, the third a fails against b: one a goes to the argument, a a is fed
                    // again, and b then completes the match.
                    arg->Append(partial.front());
                    feed.push_front(t);
                    for (size_t k = partial.size(); k-- > 1;) feed.push_front(partial[k]);
                    partial.clear();
                    continue;
                }
                if (t.kind == EndGroup) {
                    // t may come from feed, whereas ExtraRightBrace pushes back g_curTok, so the
                    // two must agree. The same holds for ReadBalanced below, which starts from
                    // g_curTok.
                    g_curTok = t;
                    return ExtraRightBrace(cs);
                }
                if (t.kind == BeginGroup) {
                    g_curTok = t;
                    if (!ReadBalanced(*arg)) {
                        Runaway("use of", cs);
                        return false;
                    }
                } else {
                    arg->Append(t);
                }
                CheckListLength(*arg);
            }
        }
        StripBraces(*arg);
        args.push_back(std::move(arg));
    }
    while (i < L.size() && L[i].kind != EndMatch) ++i;
    // Steps over EndMatch, so i is the start of the body.
    if (i < L.size()) ++i;
    // A finished call below this one is dropped first, so that a macro that
    // ends by calling itself does not pile up the input stack.
    g_input.InputStackEmpty();
    auto expansion = std::make_unique<MacroExpansion>(listRef, i, std::move(args));
    // Ownership moves to g_input below, but Substitute still has to be called on the object.
    MacroExpansion* raw = expansion.get();
    if (raw->AtEnd()) return false;
    g_input.PushTokenSource(std::move(expansion));
    // Must follow the push: arguments at the very start of the body have to lie above the body on
    // the stack to be read first.
    raw->Substitute();
    g_input.InputStackEmpty();
    return false;
}

// ---------------------------------------------------- expandable primitives

bool ExpandExpandafter(Expandable*, Token&, SymbolData*&)
{
    GetNext();
    if (g_endOfInput) return false;
    Token t1 = g_curTok;
    GetNext();
    if (!g_endOfInput) {
        if (g_curTok.kind == ControlSequence && g_curMeaning && g_curMeaning->kind != MeaningKind::Primitive) {
            Token t2 = g_curTok;
            SymbolData* m = g_curMeaning;
            // Expands the second token once. True means t2 was rewritten and has to be put back;
            // on false any result is already on the input.
            if (static_cast<Expandable*>(m)->Expand(t2, m)) g_input.BackInput(t2);
        } else {
            g_input.BackInput(g_curTok);
        }
    }
    // Put back last, so it is read first: with \b defined as xyz, \expandafter\a\b leaves \a xyz.
    // It goes back even if the input ended after it.
    g_input.BackInput(t1);
    return false;
}

bool ExpandNoexpand(Expandable*, Token& tok, SymbolData*& meaning)
{
    GetNext();
    if (g_endOfInput) return false;
    if (g_curTok.kind == ControlSequence) {
        tok = g_curTok;
        // The command keeps its name but is given the meaning of \relax for this one reading, so
        // the caller does not expand it.
        meaning = SharedRelax();
        return true;
    }
    // Other tokens pass on unchanged.
    g_input.BackInput(g_curTok);
    return false;
}

bool ExpandCsname(Expandable*, Token&, SymbolData*&)
{
    // Collected outside the pool, because expansion in the loop can run handlers such as \number
    // that drop the pool's pending characters.
    std::vector<uint32_t> name;
    for (;;) {
        GetExpandedToken();
        if (g_endOfInput) break;
        // The first control sequence that expansion leaves over ends the name and is used up.
        if (g_curTok.kind == ControlSequence) break;
        name.push_back(g_curTok.chr);
        if (name.size() > static_cast<size_t>(StringPool::kPoolSize)) throw TeXException("String area overflow");
    }
    g_pool.DropPending();
    for (uint32_t c : name) g_pool.AppendChar(c);
    int cs = g_cstable.LookupControlSequence(g_pool.MakeString(), true);
    // As in TeX, a name without a meaning becomes \relax, so using it is not reported as
    // undefined.
    if (!g_cstable.GetMeaning(cs)) g_cstable.SetMeaning(cs, SharedRelax());
    g_input.BackInput(MakeCs(cs));
    return false;
}

bool ExpandString(Expandable*, Token&, SymbolData*&)
{
    GetNext();
    if (g_endOfInput) return false;
    auto* list = new TokenList;
    if (g_curTok.kind == ControlSequence) {
        if (g_params.escapechar != -1) list->Append(Token{OtherChar, '\\', 0});
        StrNumber s = g_cstable.Text(g_curTok.cs);
        int n = s == kNoString ? 0 : g_pool.StringLength(s);
        for (int i = 0; i < n; ++i) list->Append(Token{OtherChar, g_pool.StringChar(s, i), 0});
    } else {
        list->Append(Token{Letter, g_curTok.chr, 0});
    }
    // Possible when escapechar is -1 and the control sequence has no name; nothing is pushed then,
    // so the list is released here.
    if (list->tokens.empty()) {
        delete list;
        return false;
    }
    g_input.PushTokenList(list);
    return false;
}

bool ExpandNumber(Expandable*, Token&, SymbolData*&)
{
    int32_t n = ScanInt();
    // Only after ScanInt, which can expand macros and leave characters pending; they would
    // otherwise run into the digits.
    g_pool.DropPending();
    PrintInt(n);
    PushPendingAsTokens();
    return false;
}

// Needs g_curTok and g_curMeaning already classified. Returns null when the token is not an
// internal quantity. The list may be new or one still held elsewhere, so a caller that does not
// push it must check Refs() before deleting.
TokenList* TheTokens()
{
    if (!g_curMeaning || g_curMeaning->kind != MeaningKind::Primitive || !static_cast<Primitive*>(g_curMeaning)->internal ||
        !IsCsOrActive(g_curTok))
        return nullptr;
    InternalValue v = ScanInternal();
    if (v.type == 5) return v.list;
    g_pool.DropPending();
    if (v.type == 0) {
        PrintInt(v.value);
    } else {
        // Other types print as a dimension: 98304 becomes 1.5pt.
        PrintScaled(v.value);
        g_pool.AppendChar('p');
        g_pool.AppendChar('t');
    }
    StrNumber s = g_pool.MakeString();
    TokenList* list = StringToTokens(s);
    g_pool.FlushString();
    return list;
}

bool ExpandThe(Expandable*, Token&, SymbolData*&)
{
    GetExpandedToken();
    ClassifyToken();
    TokenList* list = TheTokens();
    if (!list) return false;
    if (list->tokens.empty()) {
        if (list->Refs() == 0) delete list;
        return false;
    }
    g_input.PushTokenList(list);
    return false;
}

bool ExpandMeaning(Expandable*, Token&, SymbolData*&)
{
    GetNext();
    // Only macros are spelled out; for anything else the token is read and nothing is produced.
    // For \def\a#1{x#1} the text is #1-->x#1.
    if (g_endOfInput || !g_curMeaning || g_curMeaning->kind != MeaningKind::Macro) return false;
    auto* macro = static_cast<MacroDef*>(g_curMeaning);
    g_pool.DropPending();
    PrintTokenList(*macro->list.get());
    PushPendingAsTokens();
    return false;
}

bool ExpandJobname(Expandable*, Token&, SymbolData*&)
{
    FileName name(g_run.inputName);
    g_pool.DropPending();
    for (unsigned char c : name.Name()) g_pool.AppendChar(c);
    PushPendingAsTokens();
    return false;
}

void ScanFileName(FileName& name)
{
    GetNonBlank();
    if (g_curTok.kind == BeginGroup) GetExpandedToken();
    while (!g_endOfInput) {
        if (IsCsOrActive(g_curTok)) {
            // A command or active character ends the name and stays in the input, while a
            // character that AddNameChar refuses is used up.
            g_input.BackInput(g_curTok);
            return;
        }
        if (!name.AddNameChar(g_curTok.chr)) return;
        GetExpandedToken();
    }
}

bool ExpandInput(Expandable*, Token&, SymbolData*&)
{
    FileName name;
    ScanFileName(name);
    // Checked before the file is opened, so a file that keeps reading itself stops with a TeX
    // error at a fixed depth.
    if (g_input.TokenizerCount() >= kMaxOpenFiles)
        throw TeXException("TeX capacity exceeded, sorry [text input levels=" + std::to_string(kMaxOpenFiles) + "]");
    auto chain = std::make_unique<InputFileChain>();
    if (!chain->file.OpenInputOnSearchPath(name)) {
        std::string where = Location();
        if (!where.empty()) Message(where);
        // A file that cannot be opened adds no input, and the run goes on after its name.
        return false;
    }
    chain->decoder = MakeDecoder("latin1", &chain->file);
    chain->reader = std::make_unique<LineReader>(chain->decoder.get());
    auto tokenizer = std::make_unique<Tokenizer>(chain->reader.get(), name.FullText());
    // The tokenizer points to the reader, the reader to the decoder and the decoder to the file.
    // Handing it the chain keeps all three alive exactly as long as they are read.
    tokenizer->Own(std::move(chain));
    g_input.PushTokenSource(std::move(tokenizer));
    return false;
}

bool ExpandCase(Expandable* self, Token&, SymbolData*&)
{
    auto* list = new TokenList;
    ScanToks(list, false);
    const auto& table = self->data == 1 ? g_lccode : g_uccode;
    for (Token& t : list->tokens) {
        // Commands are left alone, and codes beyond the table have no entry to look up.
        if (t.kind == ControlSequence || t.chr >= static_cast<uint32_t>(kCodeTableSize)) continue;
        // A zero entry means the character has no counterpart and stays. Only the code changes,
        // never the token's kind.
        if (table[t.chr] != 0) t.chr = static_cast<uint32_t>(table[t.chr]);
    }
    if (list->tokens.empty()) {
        delete list;
        return false;
    }
    g_input.PushTokenList(list);
    return false;
}

void InitExpandablePrimitives()
{
    // Forgets the object of an earlier run, so that SharedRelax makes a new one when first asked.
    g_sharedRelax = nullptr;
    g_cstable.DefinePrimitiveName("expandafter", NewMeaning<Expandable>(&ExpandExpandafter, 0));
    g_cstable.DefinePrimitiveName("csname", NewMeaning<Expandable>(&ExpandCsname, 0));
    g_cstable.DefinePrimitiveName("string", NewMeaning<Expandable>(&ExpandString, 0));
}

}  // namespace mathprep
