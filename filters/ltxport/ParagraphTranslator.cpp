/*
 * Turns grammar reductions into LaTeX text: the parser hands Reduce a production number with the
 * values and spans of its symbols, and takes back the value that stands for the reduced symbol.
 * Apart from a short path for letters, Reduce runs Action between BeginReduction and EndReduction,
 * and Action builds current_ from child fragments, from source text, or through the writers for
 * tables, equations and frames. Modes, depths and flags that outlive one reduction are set by a
 * production that opens a construct and undone by one that closes it, so many cases work in pairs
 * and rely on the parser's order. FinishParagraph ends the chain by laying the text out and
 * swapping it into output_.
 */
#include <algorithm>
#include <limits>

#include "FontCommands.h"
#include "LineLayout.h"
#include "Translator.h"

namespace ltxport {

using writerframe::OutputText;

Translator::Translator(ExportState& state, grammar::ParseState& parse) : st_(state), parse_(parse)
{
    // A recorded construct never spans paragraphs.
    st_.recordingDepth = 0;
    context_.number = st_.paragraphCount;
}

// Gives a symbol as the source wrote it, through its span, where Frag gives what earlier
// reductions made of it. The view is into the text parse_ holds and must not outlive it.
std::string_view Translator::Tok(const grammar::Symbols& rhs, int k) const
{
    // A position past the production's last symbol reads as empty, so productions of different
    // lengths can share code. Only the upper end is tested: k must not be negative.
    if (k >= rhs.count) return {};
    return parse_.Text(rhs.spans[k]);
}

void Translator::AppendSym(const grammar::Symbols& rhs, int k) { current_->Append(Frag(rhs, k)); }

void Translator::GroupSym(const grammar::Symbols& rhs, int k) { WriteGroup(Frag(rhs, k)); }

// ParseState::Reduced stores the lookahead before it calls the sink, so the answer belongs to the
// reduction now running. A run such as " abc" arrives as one LETTER token but counts as a blank
// here, because Reduced maps it to kSpace.
bool Translator::NextTokenIsBlank() const { return parse_.Lookahead() == grammar::Kind::kSpace; }

// The record stays owned by the command table; null means the name is unknown or there is no
// table.
const writerframe::CommandRecord* Translator::Command(std::string_view name) const
{
    // Tested before the index, so an index without its table finds nothing.
    if (!st_.commands) return nullptr;
    if (st_.commandIndex) {
        auto it = st_.commandIndex->find(name);
        return it == st_.commandIndex->end() ? nullptr : it->second;
    }
    auto it = st_.commands->find(name);
    return it == st_.commands->end() ? nullptr : it->second.get();
}

// Takes null, so a lookup's result can be passed in unchecked. The answer is that of the
// translation for the mode at the time of the call, so one record may answer differently in two
// modes.
bool Translator::EditorMacro(const writerframe::CommandRecord* record) const { return record && Translation(*record).editorMacro; }

const writerframe::CommandTranslation& Translator::Translation(const writerframe::CommandRecord& record) const
{
    // A mode below 0 reads entry 0 and one above 2 reads entry 2. Clamping before the cast
    // matters, since -1 as a size_t would be a huge index.
    return record.translations[static_cast<std::size_t>(std::clamp(Mode(), 0, 2))];
}

// Extends the fixed tag table with the names in st_.verbatimNames. The table wins: a tag it gives
// a kind other than 0 is never looked for in the list.
int Translator::KindOfTag(std::string_view tag) const
{
    const int kind = grammar::TagKind(tag);
    // An empty tag stops here, as it would otherwise match an empty entry between two bars. A tag
    // the table lists as plain goes on to the names like an unlisted one.
    if (kind != 0 || tag.empty()) return kind;
    const std::string_view names = st_.verbatimNames;
    // Each name ends at a bar, the last one too. For "code|listing|" the first bar is at 4 and
    // "code" is compared, then from is 5, the next bar is at 12 and "listing" is compared.
    for (std::size_t from = 0, bar; (bar = names.find('|', from)) != std::string_view::npos; from = bar + 1)
        if (names.substr(from, bar - from) == tag) return kVerbatimTagKind;
    return 0;
}

namespace {

// What WriteLetter does for each letter of a run in turn: only the first
// can follow a control word, and the run's flags are those of its last.
void WriteLetters(OutputText& fragment, std::string_view run)
{
    // front() needs at least one character; a run that was only a blank arrives here empty.
    if (run.empty()) return;
    fragment.WriteLetter(run.front());
    const std::string_view rest = run.substr(1);
    if (rest.empty()) return;
    // The fragments chained through follower take the same letters, so the rest of the run goes to
    // each of them and not just to the first.
    for (OutputText* f = &fragment; f; f = f->follower.get()) {
        f->text.append(rest);
        // The flag is set when the fragment's first character is among the letters just added: a
        // text beginning with "b" gets it from the rest "bc". front() is valid because rest is not
        // empty and has already been appended.
        if (!f->startsWithLetter && rest.find(f->text.front()) != std::string_view::npos) f->startsWithLetter = true;
    }
}

}  // namespace

void Translator::WriteRun(std::string_view run)
{
    // The parser hands a run of letters over as one token, with the blank
    // before it where that blank would only be "item: SPACE" appended by
    // "N: N item": made here as those two make it.
    if (!run.empty() && (run.front() == ' ' || run.front() == '\t')) {
        // One member serves all runs, so it is emptied before the blank goes in; otherwise the
        // blank of an earlier run would be appended again.
        blankItem_.Clear();
        blankItem_.AddSeparatorSpace();
        current_->Append(blankItem_);
        // Just the one blank is taken off; what remains goes on as letters.
        run.remove_prefix(1);
    }
    WriteLetters(*current_, run);
}

// Returns the value the parser keeps for the reduced symbol; later reductions find the fragment
// through it.
int Translator::Reduce(int production, grammar::Span span, const grammar::Symbols& rhs)
{
    // Letters in body text, the commonest reduction: the body's fragment
    // stays the value and takes the letters, as adopting it would.
    if ((production == 23 || production == 26) && rhs.count == 2 && rhs.values[0] >= 0) {
        // Needs a fragment already standing behind symbol 0, which is why a negative value takes
        // the general path below.
        current_ = &Frag(rhs, 0);
        // Set together with current_, so that both name the same fragment while the letters are
        // written.
        writerframe::SetCurrentFragment(current_);
        WriteRun(Tok(rhs, 1));
        // The body's own value goes back unchanged, so a run of letters needs neither a new
        // fragment nor BeginReduction and EndReduction.
        return rhs.values[0];
    }
    BeginReduction();
    Action(production, span, rhs);
    return EndReduction(rhs);
}

// Closes what productions 131 to 142 opened: they raised the depths and entered the command's mode
// before its arguments were reduced, and this undoes both before translating.
void Translator::CommandWithArguments(const grammar::Symbols& rhs, int count)
{
    // Copied, so the name does not depend on the fragment while the translation writes.
    const std::string command = Frag(rhs, 0).text;
    // The floor of zero keeps a close without its opening from leaving a negative depth, which
    // would swallow the next opening.
    argumentDepth_ = std::max(0, argumentDepth_ - 1);
    // The mode is left before TranslateCommand runs, so the command itself is translated in the
    // mode around it, not in that of its arguments.
    if (auto* record = mode_.LeaveCommandMode(*st_.commands, command); EditorMacro(record))
        st_.recordingDepth = std::max(0, st_.recordingDepth - 1);
    const OutputText* args[6] = {};
    // Symbol 0 is the name, so argument i is symbol i + 1. At most six are passed on, the size of
    // the array.
    const int n = std::min(count, 6);
    for (int i = 0; i < n; ++i) args[i] = &Frag(rhs, i + 1);
    TranslateCommand(command, args, n);
}

void Translator::FinishParagraph()
{
    // Only the outermost paragraph sets the flag; one nested in another leaves it alone.
    if (st_.contexts.Size() <= 1) {
        std::string_view t = current_->text;
        while (!t.empty() && (t.back() == ' ' || t.back() == '\r' || t.back() == '\n')) t.remove_suffix(1);
        // The text "abc% \r\n" is trimmed to "abc%" and sets the flag, while "50\%" does not, its
        // sign being escaped. This must read the text before LayOutLines changes its line ends.
        st_.endedInCommentSign = t.ends_with('%') && !t.ends_with("\\%");
    }
    LayOutLines(*current_, tagKind_);
    // A paragraph that continues the one before it must not begin with a line break of its own, so
    // the CR LF that layout put first is removed.
    if (joinedToPrevious_ && current_->text.starts_with("\r\n")) {
        current_->text.erase(0, 2);
        // Anchors hold positions in this text, so they move with the two erased characters: one at
        // 10 is then at 8.
        for (writerframe::DeferredPatch* a : current_->anchors) a->position -= 2;
    }
    // Cleared after use, so that it governs this paragraph alone.
    joinedToPrevious_ = false;
    // Runs after layout and before the swap, since current_ no longer holds the paragraph once
    // output_ has taken it.
    CollectFrontMatterPara();
    output_.Swap(*current_);
}

namespace {
// Takes off CR and LF only, so "%x \r\n" becomes "%x " and keeps its blank. The result is a
// shorter view of the same text.
std::string_view WithoutLineEnds(std::string_view t)
{
    while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.remove_suffix(1);
    return t;
}
}  // namespace

// The case numbers are those of the grammar and must change with it. Within a case the order of
// the calls is the order of the text, and the indexes count the production's symbols from 0.
void Translator::Action(int p, grammar::Span, const grammar::Symbols& rhs)
{
    // Adopting a child can change the current fragment: no reference to
    // it is kept across an Adopt.
    switch (p) {
    // Paragraph end.
    case 1:
        Adopt(rhs, 0);
        AppendSym(rhs, 1);
        FinishParagraph();
        break;
    case 2:
    case 4:
        Adopt(rhs, 0);
        // Symbol 2 goes out before symbol 4 because LaTeX reads an optional argument ahead of the
        // braced one.
        WriteOptional(&Frag(rhs, 2), true);
        GroupSym(rhs, 4);
        FinishParagraph();
        break;
    case 3:
        Adopt(rhs, 0);
        GroupSym(rhs, 1);
        FinishParagraph();
        break;
    // Header.
    case 5:
    case 6:
    case 7: {
        // The body begins after the closing mark and the item tag.
        std::int32_t end = rhs.spans[2].end;
        // The fourth symbol exists only in the longer form, hence the test on count. Taking the
        // larger end means that a tag ending at 52 moves the start there from 40, while one with
        // an earlier end cannot pull it back.
        if (rhs.count > 3) end = std::max(end, rhs.spans[3].end);
        // The largest int32 as the end asks for the rest of the text, whatever its length.
        StartParagraph(parse_.Text({end, std::numeric_limits<std::int32_t>::max()}));
        break;
    }
    case 8: writerframe::ResetContext(context_); break;
    // ParseState::Reduced has already read this attribute for the tag before passing the reduction
    // on. Here name and value are the tokens on either side of the "=".
    case 11: writerframe::ApplyHeaderAttribute(context_, Tok(rhs, 0), Tok(rhs, 2)); break;
    case 16: writerframe::AddItem(context_, 4, &Frag(rhs, 1), nullptr); break;
    case 17: writerframe::AddItem(context_, 0, &Frag(rhs, 1), nullptr); break;
    case 18: writerframe::AddItem(context_, 2, nullptr, nullptr); break;
    case 19: writerframe::AddItem(context_, 1, &Frag(rhs, 1), nullptr); break;
    case 20: writerframe::AddItem(context_, 3, &Frag(rhs, 1), &Frag(rhs, 2)); break;
    // Body and text.
    case 21: current_->text.reserve(5000); break;
    case 22:
    case 25:
    case 36:
    case 177:
    case 181:
    case 239:
        // Adopting the list so far and appending one item lets the list grow in place, without a
        // copy for each item.
        Adopt(rhs, 0);
        AppendSym(rhs, 1);
        break;
    case 23:
    case 26:
        Adopt(rhs, 0);
        // Gives the same result as the short path in Reduce, for the reductions that do not meet
        // its conditions.
        WriteRun(Tok(rhs, 1));
        break;
    case 27:
    case 35:
    case 117:
    case 162:
    case 227:
    case 232:
    case 261:
    case 269:
    case 279: Adopt(rhs, 0); break;
    case 28: current_->AddSeparatorSpace(); break;
    case 29:
        // Production 217 sets the mark to 2 when it drops a comment. The \noindent after it is
        // then dropped as well and the mark cleared, so a later \noindent is written as usual.
        if (goesOnMark_ == 2 && Tok(rhs, 0) == "\\noindent") {
            goesOnMark_ = 0;
            break;
        }
        // The two quotes the reader writes as commands in a verbatim block.
        if (tagKind_ == kVerbatimTagKind && (Tok(rhs, 0) == "\\textquotedblright" || Tok(rhs, 0) == "\\textquotedblleft")) {
            // A verbatim block prints a command's name instead of running it, so the quote has to
            // be written as plain characters.
            current_->Write(Tok(rhs, 0) == "\\textquotedblright" ? "''" : "``");
            // The lexer drops the blanks after a control word, but here they
            // are the block's own: a line ending in the quote keeps its line
            // end. The one space the reader ends the command with is not.
            std::string_view after = parse_.Text({rhs.spans[0].end, std::numeric_limits<std::int32_t>::max()});
            if (after.starts_with(' ')) after.remove_prefix(1);
            // With "  \r\nx" after the command, the first space is already gone, the second is
            // written, the CR LF gives one line end and x stops the loop.
            for (std::size_t i = 0; i < after.size() && std::string_view(" \t\r\n").find(after[i]) != std::string_view::npos; ++i) {
                if (after[i] == '\r' || after[i] == '\n') {
                    // CR LF is stepped over as a pair; counted apart it would give two line ends.
                    if (after[i] == '\r' && i + 1 < after.size() && after[i + 1] == '\n') ++i;
                    WriteLineEnd();
                } else {
                    current_->Write(after.substr(i, 1));
                }
            }
            break;
        }
        WriteCommandText(Tok(rhs, 0));
        break;
    case 76:
    case 77:
    case 101:
    case 102:
    case 109:
    case 110:
    case 272: WriteCommandText(Tok(rhs, 0)); break;
    case 247:
    case 248:
    case 249:
    case 250:
    case 251:
    case 252:
    case 253:
    case 254:
    case 255:
    case 256: WriteCommandText(Tok(rhs, 0)); break;
    case 30:
    case 94:
    case 95: WriteControlSymbol(Tok(rhs, 0)); break;
    case 31: GroupSym(rhs, 1); break;
    case 32: WriteMathShift(); break;
    case 61:
        current_->Write(Tok(rhs, 0));
        current_->hasBracketArgument = true;
        break;
    case 62:
    case 74:
    case 75:
    case 167:
    case 242:
    case 243:
    case 244:
    case 245:
    case 246:
    case 257:
    case 262:
    case 263:
    case 264:
    case 265:
    case 266:
    case 324:
    case 274:
    case 275:
    case 276:
    case 277:
    case 310: current_->Write(Tok(rhs, 0)); break;
    case 204:
    case 205:
    case 206:
    case 207:
    case 208:
    case 209:
    case 210:
    case 211:
    case 212:
    case 213:
    case 214:
    case 215:
    case 216: current_->Write(Tok(rhs, 0)); break;
    case 292:
    case 293:
    case 294:
    case 295:
    case 296:
    case 297:
    case 298:
    case 299:
    case 300:
    case 301:
    case 302:
    case 303:
    case 304:
    case 305:
    case 306:
    case 307:
    case 308: current_->Write(Tok(rhs, 0)); break;
    case 309: WriteLineEnd(); break;
    // Comments, data lines and literal blocks.
    case 85:
        // The token's own line end is cut because the Brk after it supplies one.
        current_->Write(WithoutLineEnds(Tok(rhs, 0)));
        Brk(true, true, false, 1);
        break;
    case 86:
        Brk(true, true, true, 1);
        // The token's first character is left out, so the line is written from its second. The two
        // breaks are the same pair that production 217 uses to give text lines of its own.
        current_->Write(WithoutLineEnds(Tok(rhs, 0).substr(1)));
        Brk(true, true, true, 1);
        break;
    case 87: {
        // Removes every occurrence of both marks, so "%LITERALabcENDLITERAL" leaves "abc". The
        // search resumes where the cut was made, so text that moves up there is examined too.
        std::string t(Tok(rhs, 0));
        for (std::string_view cut : {std::string_view("%LITERAL"), std::string_view("ENDLITERAL")})
            for (auto at = t.find(cut); at != std::string::npos; at = t.find(cut, at)) t.erase(at, cut.size());
        current_->Write(t);
        break;
    }
    case 217: {
        // The first half of the pair with production 29: the comment is dropped and the mark moves
        // from 1 to 2, so that the \noindent after it goes too.
        if (goesOnMark_ == 1) {
            goesOnMark_ = 2;
            break;
        }
        // A comment that holds its sign stays where it stood, ending its
        // line: after text with no blank between it glues the line to the
        // next, where a line break of its own before it would be a blank.
        // (One that stood on a line of its own follows the blank of the
        // line end before it, which TeX reads the same.) Its line end needs
        // no sign to hide it.
        const std::string_view comment = WithoutLineEnds(Frag(rhs, 3).text);
        if (comment.starts_with('%')) {
            current_->Write(comment);
            Brk(true, true, false, 1);
            break;
        }
        // Text without its sign: on comment lines of its own.
        Brk(true, true, true, 1);
        current_->Write(comment);
        Brk(true, true, true, 1);
        break;
    }
    // Paragraphs inside arguments.
    case 34:
        // A paragraph inside an argument stays a fragment for the construct around it.
        // FinishParagraph is not called, so it is neither laid out nor swapped into output_.
        Adopt(rhs, 3);
        AppendSym(rhs, 4);
        CollectFrontMatterPara();
        break;
    // Commands.
    case 128: TranslateCommand(Tok(rhs, 0), nullptr, 0); break;
    case 129: WriteUnicodeCharacter("\\UNICODE", Frag(rhs, 1).text); break;
    case 130: WriteUnicodeCharacter("\\U", Frag(rhs, 1).text); break;
    case 131:
    case 133:
    case 134:
    case 135:
    case 136:
    case 137:
    case 138:
    case 139:
    case 140:
    case 141:
    case 142: {
        // The written name becomes this symbol's text, which the closing production reads back to
        // leave the same command's mode. The depths are raised here because the arguments are
        // reduced after this and before that close.
        current_->Write(Tok(rhs, 0));
        if (IsIndexCommand(Tok(rhs, 0))) ++indexDepth_;
        ++argumentDepth_;
        auto* record = mode_.EnterCommandMode(*st_.commands, Tok(rhs, 0));
        if (EditorMacro(record)) ++st_.recordingDepth;
        break;
    }
    case 132: {
        current_->Write(Tok(rhs, 0));
        GroupSym(rhs, 1);
        // The marks of the group are not part of the command's name.
        current_->ClearMarks();
        ++argumentDepth_;
        // The lookup takes the whole text, token and group together, so the group must have been
        // written first.
        auto* record = mode_.EnterCommandMode(*st_.commands, current_->text);
        if (EditorMacro(record)) ++st_.recordingDepth;
        break;
    }
    case 118:
    case 119:
    case 120:
    case 121:
    case 122:
    case 123:
    case 124:
    case 125:
    case 126:
    // All symbols but the name are arguments: four symbols mean three arguments.
    case 127: CommandWithArguments(rhs, rhs.count - 1); break;
    case 224: {
        // The same closing steps as in CommandWithArguments, but here the command is symbol 1 and
        // its two arguments are symbols 2 and 3.
        const std::string command = Frag(rhs, 1).text;
        argumentDepth_ = std::max(0, argumentDepth_ - 1);
        if (auto* record = mode_.LeaveCommandMode(*st_.commands, command); EditorMacro(record))
            st_.recordingDepth = std::max(0, st_.recordingDepth - 1);
        const OutputText* args[2] = {&Frag(rhs, 2), &Frag(rhs, 3)};
        TranslateCommand(command, args, 2);
        break;
    }
    case 108: {
        const std::string name = Frag(rhs, 0).text;
        // As for other commands, depth and mode are restored before translating, so the operator
        // is written for the mode around it.
        argumentDepth_ = std::max(0, argumentDepth_ - 1);
        if (auto* record = mode_.LeaveCommandMode(*st_.commands, name); EditorMacro(record))
            st_.recordingDepth = std::max(0, st_.recordingDepth - 1);
        TranslateOperator(name, Frag(rhs, 1), Frag(rhs, 2));
        break;
    }
    // Arguments.
    case 221:
    case 223:
        Adopt(rhs, 3);
        if (p == 223) AppendSym(rhs, 4);
        break;
    case 222:
    case 282: Adopt(rhs, 1); break;
    case 226:
    case 280:
    case 281: Adopt(rhs, 2); break;
    case 286:
        // Kept with its "@" and braces: an empty at-part is one too.
        current_->Write("@");
        GroupSym(rhs, 2);
        break;
    case 313: Adopt(rhs, 1); break;
    case 314:
    case 318: Adopt(rhs, 0); break;
    case 315:
        current_->Write(Tok(rhs, 0));
        AppendSym(rhs, 1);
        break;
    case 316:
        Adopt(rhs, 0);
        AppendSym(rhs, 1);
        break;
    case 317: current_->Write(Tok(rhs, 0)); break;
    case 319:
    case 320:
    case 321:
        current_->Write(p == 319 ? "@" : p == 320 ? ">" : "<");
        GroupSym(rhs, 1);
        break;
    case 322: current_->Write("|"); break;
    case 229:
        Adopt(rhs, 2);
        noClassification_ = false;
        parse_.SetNoClassification(false);
        break;
    case 236:
        // The translator's flag and the lexer's are always switched together. They are on while a
        // raw argument is read, and productions 229, 230 and 237 switch both off again.
        noClassification_ = true;
        parse_.SetNoClassification(true);
        break;
    case 237:
        noClassification_ = false;
        parse_.SetNoClassification(false);
        break;
    case 240: AppendSym(rhs, 0); break;
    case 259:
        Adopt(rhs, 0);
        current_->Write(Frag(rhs, 1).text);
        break;
    case 241: GroupSym(rhs, 1); break;
    case 230:
        Adopt(rhs, 2);
        noClassification_ = false;
        parse_.SetNoClassification(false);
        current_->ClearMarks();
        break;
    case 231:
    case 278:
    case 151:
    case 220:
        Adopt(rhs, 0);
        current_->Write(Tok(rhs, 1));
        break;
    case 260:
    case 268:
        // An empty token has no front() to read, so it writes nothing.
        if (!Tok(rhs, 0).empty()) current_->WriteLetter(Tok(rhs, 0).front());
        break;
    case 270:
    case 271:
    case 273: {
        const std::string_view t = Tok(rhs, 0);
        // TeX reads a backslash before a line end as a control space. Writing it with a real space
        // keeps the meaning without putting a line break into the text.
        if (t.size() == 2 && t[0] == '\\' && (t[1] == '\r' || t[1] == '\n')) current_->Write("\\ ");
        else current_->Write(t);
        break;
    }
    case 284: current_->Write(Tok(rhs, 1)); break;
    // Verbatim and raw text.
    case 60: WriteVerb(Frag(rhs, 3).text, false); break;
    case 312: WriteVerb(Frag(rhs, 3).text, true); break;
    case 99: {
        std::string_view text = Frag(rhs, 4).text;
        // The bibliography's own widest label goes into the width field the
        // environment's beginning holds; written as text after it, it
        // would stand before the first item, which LaTeX refuses.
        if (Frag(rhs, 1).text == "thebibliography") text = TakeBibliographyLabel(text);
        // The end of a subequations group that the reader found paragraphs
        // after its last display comes as text: it ends the open group,
        // which must not be ended a second time.
        if (Frag(rhs, 1).text == "end" && text.find("\\end{subequations}") != std::string_view::npos) {
            // With no group open the text is dropped entirely. Otherwise the flag is cleared
            // before the end is written, so a second end finds the group closed.
            if (!st_.subequationsOpen) break;
            st_.subequationsOpen = false;
        }
        // An environment kept as the document wrote it may hold a brace
        // without its pair, which the reader marks; TeX reads it as the
        // brace it stands for.
        WriteObjectText(RestoreUnpairedBraces(text));
        break;
    }
    case 147:
        current_->WriteControlWord("TEXUX");
        GroupSym(rhs, 3);
        break;
    case 152:
        Adopt(rhs, 0);
        GroupSym(rhs, 2);
        break;
    // Mathematics and scripts.
    case 64:
        // Mode 1 holds for all that is reduced until production 65 pops it, so commands within the
        // equation get their translation for that mode.
        mode_.Push(1);
        BeginEquation();
        break;
    case 65: mode_.Pop(); break;
    case 33:
        // The parts reduced earlier, such as the kind and the subequations number, are in
        // equation_ by now. These last fields must join them before EmitEquation runs.
        equation_.alignatColumns = static_cast<int>(LeadingNumber(Frag(rhs, 3).text));
        // An empty label leaves the one already stored in place.
        if (!Frag(rhs, 4).text.empty()) equation_.label = Frag(rhs, 4);
        EmitEquation(Frag(rhs, 7));
        break;
    case 195: SetEquationKind(static_cast<int>(LeadingNumber(Frag(rhs, 0).text))); break;
    case 192:
        equation_.subequations = static_cast<int>(LeadingNumber(Frag(rhs, 1).text));
        // The reader repeats the group's label on every display of the
        // group; it names the group, written where the group begins, and
        // a second \label of one name stops amsmath.
        if (equation_.subequations != 2 && equation_.subequations != 4) equation_.groupLabel = Frag(rhs, 3);
        break;
    case 193: equation_.subequations = 0; break;
    case 194: equation_.subequations = static_cast<int>(LeadingNumber(Frag(rhs, 1).text)); break;
    case 197:
        Adopt(rhs, 0);
        JoinRow(Frag(rhs, 1));
        break;
    case 198: WriteRow(Frag(rhs, 2), static_cast<int>(LeadingNumber(Frag(rhs, 4).text)), Frag(rhs, 5), Frag(rhs, 6), Frag(rhs, 7)); break;
    case 323: WriteInterjection(Tok(rhs, 2), Frag(rhs, 3)); break;
    case 199:
        // Both counters start afresh before production 200 writes the row's cells.
        cellsWritten_ = 0;
        ampersands_ = 0;
        break;
    case 200:
        Adopt(rhs, 0);
        WriteCell(Frag(rhs, 1));
        break;
    case 201:
    case 202:
    case 187:
    case 191: Adopt(rhs, 1); break;
    case 203:
        Adopt(rhs, 0);
        // The two backslashes are the LaTeX row break, written between the rows so far and the
        // next one.
        current_->Write("\\\\");
        AppendSym(rhs, 2);
        break;
    case 88:
    case 89: {
        std::string_view source = Tok(rhs, 1);
        // A source of blanks alone gives npos, which min turns into the full size, so the view
        // becomes empty instead of being cut past its end.
        source.remove_prefix(std::min(source.size(), source.find_first_not_of(" \t")));
        const OutputText& arg = Frag(rhs, 1);
        // The form is judged from the source: "{ab}" is braced, "x" translated as "x" is bare, and
        // a command whose translation differs from its source is unknown.
        const ScriptForm form = source.starts_with('{')                 ? ScriptForm::kBraced
                                : !source.empty() && arg.text == source ? ScriptForm::kBare
                                                                        : ScriptForm::kUnknown;
        WriteScript(p == 88 ? '^' : '_', arg, form);
        break;
    }
    case 112:
    case 113: {
        // Copied before the Adopt, because no reference to a fragment should be relied on once
        // another has been adopted.
        OutputText arg = Frag(rhs, 2);
        Adopt(rhs, 0);
        // Here the higher number is the superscript, the reverse of productions 88 and 89.
        WriteScript(p == 113 ? '^' : '_', arg);
        break;
    }
    case 90: WriteAmpersand(); break;
    case 91:
        current_->WriteControlWord("sqrt");
        WriteOptional(&Frag(rhs, 1), true);
        GroupSym(rhs, 4);
        break;
    case 92:
    case 93:
    case 114:
    case 115: {
        const bool scripts = p == 114 || p == 115;
        // With scripts the symbols include the text being scripted, so the rows sit one place
        // further on. They are copied because that text is then adopted.
        OutputText rows = Frag(rhs, scripts ? 3 : 2);
        if (scripts) Adopt(rhs, 0);
        // The outer braces make \substack and its group one script, as in ^{\substack{a\\b}}; the
        // closing brace is written after the group.
        current_->Write(p == 92 || p == 115 ? "^{" : "_{");
        current_->WriteControlWord("substack");
        WriteGroup(rows);
        current_->Write("}");
        break;
    }
    case 107: WriteLeftRight(Frag(rhs, 1).text, Frag(rhs, 2), Frag(rhs, 4).text); break;
    // Other inline constructs.
    case 96: WriteNote(static_cast<int>(LeadingNumber(Frag(rhs, 2).text)), Frag(rhs, 3).text, Frag(rhs, 4)); break;
    case 97: st_.noteFlag = true; break;
    case 98:
        current_->WriteControlWord("marginpar");
        WriteOptional(&Frag(rhs, 1), true);
        GroupSym(rhs, 2);
        break;
    case 100:
        // Or-ed in, so flags set earlier in the export stay.
        st_.resultFlags |= 0x40;
        WriteBibliography(Frag(rhs, 2).text);
        break;
    case 103:
        current_->WriteControlWord("@setsize");
        AppendSym(rhs, 1);
        GroupSym(rhs, 2);
        break;
    case 104: WriteSymbolCommand(Frag(rhs, 1)); break;
    case 105: WriteNewTheorem(Frag(rhs, 1), Frag(rhs, 2), Frag(rhs, 3)); break;
    case 78:
    case 79:
    case 80:
    case 81:
    case 82:
    case 83:
    case 84: {
        std::vector<std::string> raw;
        std::vector<const OutputText*> args;
        // The first two symbols and the last are not fields: with six symbols the loop takes 2, 3
        // and 4. The two lists run in parallel, one with plain text and the other with the
        // fragments.
        for (int k = 2; k < rhs.count - 1; ++k) {
            raw.push_back(Frag(rhs, k).text);
            args.push_back(&Frag(rhs, k));
        }
        WriteLink(p, raw, args);
        break;
    }
    case 66: ++st_.recordingDepth; break;
    case 67: st_.recordingDepth = std::max(0, st_.recordingDepth - 1); break;
    // Matrices and tables.
    case 70:
        // An array is set in mathematics and a tabular in text, so they push different modes. The
        // push comes before the cells are reduced, and production 71 or 73 takes it off.
        mode_.Push(1);
        StartTable("array");
        break;
    case 72:
        mode_.Push(0);
        StartTable("tabular");
        break;
    case 71:
    case 73: mode_.Pop(); break;
    case 38: EmitTable(&Frag(rhs, 2), Frag(rhs, 4)); break;
    // The form without the extra symbol passes null for it, and its contents stand one place
    // earlier.
    case 39: EmitTable(nullptr, Frag(rhs, 3)); break;
    // Productions 154 to 158 store the table's settings one at a time as they are reduced, ready
    // for EmitTable when the whole table is.
    case 154: table_.columns = static_cast<int>(LeadingNumber(Frag(rhs, 0).text)); break;
    case 155: table_.rows = static_cast<int>(LeadingNumber(Frag(rhs, 0).text)); break;
    case 156: table_.position = Frag(rhs, 0); break;
    case 157: table_.width = Frag(rhs, 0); break;
    case 158: table_.columnSpec = Frag(rhs, 1); break;
    case 163:
        Adopt(rhs, 0);
        current_->Write("[");
        AppendSym(rhs, 2);
        current_->Write("]");
        break;
    case 160:
        Adopt(rhs, 0);
        WriteColumnSpec(Frag(rhs, 2).text, Frag(rhs, 4).text, Frag(rhs, 6).text, Frag(rhs, 8).text, Frag(rhs, 10).text, Frag(rhs, 12).text);
        break;
    case 165:
        current_->Write("@");
        GroupSym(rhs, 1);
        break;
    case 169:
        current_->Write(Tok(rhs, 0));
        GroupSym(rhs, 1);
        break;
    case 288:
        current_->Write(Tok(rhs, 1));
        GroupSym(rhs, 2);
        break;
    case 171:
    case 173:
        current_->Write(p == 171 ? ">" : "<");
        GroupSym(rhs, 1);
        // Rules are added in the order they are reduced, which is their order in the source.
        break;
    case 175: table_.rules.push_back(Frag(rhs, 0)); break;
    case 176: table_.rules.push_back(Frag(rhs, 2)); break;
    case 179: WriteOptional(&Frag(rhs, 1), true); break;
    case 182: current_->WriteControlWord("hline"); break;
    case 183:
        current_->WriteControlWord("cline");
        GroupSym(rhs, 1);
        break;
    case 185:
    case 189: {
        // Copied first, for the same reason as the script arguments: the Adopt that follows
        // changes the current fragment.
        OutputText cell = Frag(rhs, 1);
        Adopt(rhs, 0);
        WriteTableCell(cell);
        break;
    }
    case 186:
    case 190:
        Adopt(rhs, 1);
        GroupSym(rhs, 2);
        break;
    case 267: {
        std::vector<std::string> fields;
        // The fields are the odd positions: with seven symbols these are 1, 3 and 5.
        for (int k = 1; k < rhs.count; k += 2) fields.push_back(Frag(rhs, k).text);
        WriteMulticolumn(fields);
        break;
    }
    // Frames.
    case 43:
        // The record is emptied before the frame's captions, labels and properties are reduced, so
        // none is carried over from an earlier frame. Protection and recording stay on until
        // production 44.
        ResetFrameRecord();
        st_.protect = true;
        ++st_.recordingDepth;
        break;
    case 44:
        st_.protect = false;
        st_.recordingDepth = std::max(0, st_.recordingDepth - 1);
        break;
    case 40: EmitFrame(rhs); break;
    case 41: EmitFloat(rhs); break;
    case 42: EmitEmptyFrame(rhs); break;
    case 47:
    case 48:
    case 54:
    case 55: Adopt(rhs, 1); break;
    case 49:
    case 50:
    case 56:
    case 57:
        Adopt(rhs, 1);
        AppendSym(rhs, 2);
        break;
    case 51: StoreCaption(false, Frag(rhs, 1), Frag(rhs, 2)); break;
    case 52: StoreCaption(true, Frag(rhs, 1), Frag(rhs, 2)); break;
    case 58:
    case 59:
        (p == 59 ? frame_.topLabel : frame_.bottomLabel) = Frag(rhs, 2).text;
        // The label is stored in frame_ and also kept in the text with its key.
        current_->Write(Tok(rhs, 0));
        GroupSym(rhs, 2);
        break;
    // Clears the crop values before productions 145 and 146 record this frame's properties.
    case 143: ResetCropValues(); break;
    case 144:
        Adopt(rhs, 0);
        AppendSym(rhs, 1);
        break;
    // This form takes the value from the source as written; production 146 takes it from the
    // translated fragment.
    case 145: RecordFrameProperty(Tok(rhs, 0), Tok(rhs, 1)); break;
    case 146: RecordFrameProperty(Tok(rhs, 0), Frag(rhs, 1).text); break;
    case 68: PushParagraphContext(); break;
    case 69: PopParagraphContext(); break;
    // Productions without a case add nothing; EndReduction still settles their value.
    default: break;
    }
}

}  // namespace ltxport
