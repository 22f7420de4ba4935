/*
 * Turns the characters of input files into tokens and delivers them from a stack of sources, files
 * and token lists alike. InputStack::NextToken drops finished sources and lets the top one write
 * g_curTok, so what was pushed last is read first and the source beneath resumes when it ends. A
 * Tokenizer works by category code and line state, and enters control sequence names through
 * g_pool and g_cstable. Token lists are reference-counted; the source replaying one releases it
 * when popped.
 */
#include "mathprep/tokens/Tokens.h"

namespace mathprep {

namespace {

// Lists dropped, kept for reuse: argument and pushed-back lists are made
// and dropped by the million, almost all short.
constexpr size_t kKeptLists = 4096;
// Counted in tokens. Lists with more room are deleted, so the kept ones hold at most 4096 * 64 =
// 262144 tokens of room.
constexpr size_t kKeptRoom = 64;

std::vector<TokenList*>& KeptLists()
{
    // Never destroyed: lists still alive at exit are dropped into it.
    static auto* kept = new std::vector<TokenList*>();
    return *kept;
}

}  // namespace

TokenList* TokenList::Make()
{
    std::vector<TokenList*>& kept = KeptLists();
    if (kept.empty()) return new TokenList;
    TokenList* list = kept.back();
    kept.pop_back();
    list->refs_ = 0;
    // A reused list keeps its old address, so holders of the old serial need a new one to notice
    // the change.
    list->serial_ = ++nextSerial_;
    return list;
}

void TokenList::Drop(TokenList* list)
{
    std::vector<TokenList*>& kept = KeptLists();
    if (kept.size() < kKeptLists && list->tokens.capacity() <= kKeptRoom) {
        list->tokens.clear();
        kept.push_back(list);
        return;
    }
    delete list;
}

InputStack g_input;
Token g_curTok;
int32_t g_alignState = 0;
bool g_endOfInput = false;

namespace {
bool IsHexDigit(uint32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
uint32_t HexValue(uint32_t c) { return c <= '9' ? c - '0' : c - 'a' + 10; }
}  // namespace

// Reads one character, resolving a doubled category 7 character; the line must not be exhausted.
// With ^ in that category, ^^4a gives 4 * 16 + 10 = 74 and ^^M gives 77 - 64 = 13. Only lower-case
// hex digits count: ^^4A gives 52 + 64 = 116 and leaves the A. The code is put back and read
// again, so it can start another such sequence: ^^5e^41 becomes ^^41, then 65.
uint32_t Tokenizer::NextLineChar()
{
    for (;;) {
        uint32_t c = buffer_.Next();
        if (Catcode(c) != 7 || buffer_.Remaining() < 2 || buffer_.Peek(0) != c) return c;
        uint32_t code;
        if (buffer_.Remaining() >= 3 && IsHexDigit(buffer_.Peek(1)) && IsHexDigit(buffer_.Peek(2))) {
            code = 16 * HexValue(buffer_.Peek(1)) + HexValue(buffer_.Peek(2));
            buffer_.Next();
            buffer_.Next();
            buffer_.Next();
        } else {
            uint32_t x = buffer_.Peek(1);
            if (x >= 128) return c;
            code = x < 64 ? x + 64 : x - 64;
            buffer_.Next();
            buffer_.Next();
        }
        buffer_.PutBack(code);
    }
}

void Tokenizer::Next(Token& out)
{
    out = Token{Spacer, 0, 0};
    for (;;) {
        if (buffer_.EnsureLine()) return;
        uint32_t c = NextLineChar();
        switch (Catcode(c)) {
        case 0: {
            out.kind = ControlSequence;
            out.chr = 0;
            out.cs = 0;
            if (buffer_.Exhausted()) continue;
            uint32_t d = NextLineChar();
            // Characters left pending would otherwise become the front of this name.
            g_pool.DropPending();
            g_pool.AppendChar(d);
            if (Catcode(d) == 11) {
                state_ = SkipBlanks;
                while (!buffer_.Exhausted()) {
                    uint32_t e = NextLineChar();
                    if (Catcode(e) == 11) {
                        g_pool.AppendChar(e);
                    } else {
                        buffer_.PutBack(e);
                        break;
                    }
                }
            } else {
                // After a one-character name a following blank still counts, unless that character
                // was itself a blank.
                state_ = Catcode(d) == 10 ? SkipBlanks : MidLine;
            }
            StrNumber s = g_pool.MakeString();
            out.cs = g_cstable.LookupControlSequence(s, true);
            break;
        }
        case 1:
            // Braces are counted as they are read from a file; replaying a token list does not
            // come through here.
            ++g_alignState;
            out = Token{BeginGroup, c, 0};
            state_ = MidLine;
            break;
        case 2:
            --g_alignState;
            out = Token{EndGroup, c, 0};
            state_ = MidLine;
            break;
        case 3:
            out = Token{MathShift, c, 0};
            state_ = MidLine;
            break;
        case 4:
            out = Token{AlignTab, c, 0};
            state_ = MidLine;
            break;
        case 6:
            out = Token{MacroParam, c, 0};
            state_ = MidLine;
            break;
        case 7:
            out = Token{SupMark, c, 0};
            state_ = MidLine;
            break;
        case 8:
            out = Token{SubMark, c, 0};
            state_ = MidLine;
            break;
        case 11:
            out = Token{Letter, c, 0};
            state_ = MidLine;
            break;
        case 12:
            out = Token{OtherChar, c, 0};
            state_ = MidLine;
            break;
        case 5:
            buffer_.SkipRest();
            // The line state decides what a line end means: a space after text, nothing after
            // skipped blanks, and \par on a line with no token yet. NewLine is kept after \par, so
            // each further empty line gives another.
            if (state_ == MidLine) {
                out = Token{Spacer, 32, 0};
                state_ = NewLine;
                break;
            }
            if (state_ == SkipBlanks) {
                state_ = NewLine;
                continue;
            }
            out = MakeCs(g_cstable.LookupName("par", false));
            break;
        case 10:
            // Moving to SkipBlanks makes a run of blanks yield one space; blanks at the start of a
            // line yield none.
            if (state_ == MidLine) {
                out = Token{Spacer, 32, 0};
                state_ = SkipBlanks;
                break;
            }
            continue;
        case 13:
            out = Token{ActiveChar, c, 0};
            state_ = MidLine;
            break;
        case 14:
            // The line end is skipped along with the comment, so it produces no space.
            buffer_.SkipRest();
            state_ = NewLine;
            continue;
        default: continue;
        }
        // Skipped characters and the end marker never get here, so the list receives just the
        // tokens delivered.
        if (recording_) recording_->Append(out);
        return;
    }
}

void InputStack::Push(std::unique_ptr<TokenSource> source)
{
    if (stack_.size() >= maxDepth) throw TeXException("TeX capacity exceeded, sorry [input stack size=" + std::to_string(maxDepth) + "]");
    stack_.push_back(std::move(source));
}

bool InputStack::PushTokenSource(std::unique_ptr<TokenSource> source)
{
    if (!source) return false;
    // A source with nothing to give is destroyed here and still reported as success; false means a
    // null source.
    if (source->AtEnd()) return true;
    Push(std::move(source));
    return true;
}

void InputStack::PushTokenList(TokenList* list)
{
    if (!list || list->tokens.empty()) return;
    // This reference belongs to the new source, whose destructor releases it.
    list->AddRef();
    Push(std::make_unique<TokenListTokenSource>(list));
}

void InputStack::BackInput(const Token& t)
{
    auto* list = TokenList::Make();
    list->Append(t);
    list->AddRef();
    Push(std::make_unique<TokenListTokenSource>(list));
}

bool InputStack::DropFinished()
{
    while (!stack_.empty() && stack_.back()->AtEnd()) {
        if (stack_.back()->IsTokenizer()) {
            // Name and line must be copied before pop_back destroys the tokenizer.
            auto* t = static_cast<Tokenizer*>(stack_.back().get());
            lastFile = t->FileName();
            lastLine = t->Line();
        }
        stack_.pop_back();
    }
    return stack_.empty();
}

size_t InputStack::TokenizerCount() const
{
    size_t n = 0;
    for (const auto& s : stack_) n += s->IsTokenizer() ? 1 : 0;
    return n;
}

void InputStack::NextToken()
{
    for (;;) {
        if (InputStackEmpty()) {
            g_curTok = Token{Spacer, 0, 0};
            g_endOfInput = true;
            return;
        }
        TokenSource* top = stack_.back().get();
        top->Next(g_curTok);
        // A file whose last lines held nothing but comments or blanks
        // delivers its end marker; that is no token.
        if (g_curTok.kind == Spacer && g_curTok.chr == 0 && top->IsTokenizer() && top->AtEnd()) continue;
        g_endOfInput = false;
        return;
    }
}

std::unique_ptr<TokenSource> InputStack::CurrentTokenizer()
{
    for (size_t i = stack_.size(); i-- > 0;) {
        if (stack_[i]->IsTokenizer()) {
            std::unique_ptr<TokenSource> t = std::move(stack_[i]);
            // Discards the emptied slot and the sources above it, such as half-read token lists.
            // The tokenizer was moved out first and now belongs to the caller; the sources below
            // stay.
            stack_.resize(i);
            return t;
        }
    }
    return nullptr;
}

// Records what the top file delivers from its next token on; tokens from lists pushed above it are
// not recorded. No reference is added, so the caller must keep the list alive until StopRecording.
bool InputStack::StartRecording(TokenList* list)
{
    if (stack_.empty() || !stack_.back()->IsTokenizer()) return false;
    recording_ = static_cast<Tokenizer*>(stack_.back().get());
    recording_->SetRecording(list);
    return true;
}

void InputStack::StopRecording()
{
    // The file that records may have ended inside the definition; it is
    // cleared only while it is still on the stack.
    if (!recording_) return;
    for (auto& source : stack_)
        if (source.get() == recording_) recording_->SetRecording(nullptr);
    recording_ = nullptr;
}

const Tokenizer* InputStack::InnermostTokenizer() const
{
    for (size_t i = stack_.size(); i-- > 0;)
        if (stack_[i]->IsTokenizer()) return static_cast<const Tokenizer*>(stack_[i].get());
    return nullptr;
}

}  // namespace mathprep
