/*
 * One character of an expression, held as a single 16-bit code and carried between a document and
 * an algebra engine. It is filled either from a document node or from a byte of an engine's reply,
 * and both ways turn variant spellings into one code that the classifying methods can switch on.
 * Writing branches by dialect, and the same character can come out differently depending on the
 * command, flags and manager of the translator. One test of what counts as a document name decides
 * the prefix on output, the search for variables and the collecting of unknowns.
 */
#include "EngineCharNode.h"

#include <algorithm>

#include "ComputeOperations.h"
#include "DocMath.h"
#include "ExprHelpers.h"
#include "EngineManager.h"
#include "EngineNameTable.h"
#include "EngineWords.h"
#include "MathTranslator.h"

#include <cstdio>
#include "AsciiText.h"

using namespace engine_expr;
using namespace expr_text;

std::unique_ptr<EngineExprNode> EngineCharNode::Clone() const { return std::make_unique<EngineCharNode>(*this); }

// The kind is tested first because the cast is valid only once it matches. The hat mark and the
// variable flag are not compared, so two nodes for x are equal even if they differ in those.
bool EngineCharNode::IsEqual(const EngineExprNode& other) const
{
    return other.Kind() == kind_ && static_cast<const EngineCharNode&>(other).GetChar() == ch_;
}

// Besides the plain letters this takes the Greek range from capital alpha (0x0391) to small omega
// (0x03C9).
bool EngineCharNode::IsLetter() const { return asciitext::IsLetter(ch_) || (ch_ >= 0x0391 && ch_ <= 0x03C9); }

bool EngineCharNode::CanBeVariable() const
{
    // The letter e is kept out because it can stand for the base of the exponential; digits and
    // signs fail the letter test.
    if (ch_ <= 255) return ch_ != u'e' && asciitext::IsLetter(ch_);
    // Above 255 just infinity and the character written as Pi are refused. IsPlaceholderName is
    // the stricter test, as it also refuses operators such as U+2264.
    return ch_ != 0x221E && ch_ != 0xE31A;
}

// A character that cannot be a variable gets 0 whatever flag is passed. The test uses the
// character held at the time of the call, so set the character first.
void EngineCharNode::SetVariableFlag(std::uint8_t flag) { dependent_ = CanBeVariable() ? flag : 0; }

// Whatever is not listed counts as an operand, so a new operator or bracket has to be added here
// or it will be taken for a name or digit.
int EngineCharNode::SyntaxClass() const
{
    switch (ch_) {
    case u'(':
    case u'[':
    case u'{':
    case u'\u2329': return kOpening;
    // The prime the whole-text reader keeps after a function name closes
    // like a postfix operator.
    case u'!':
    case u')':
    case u']':
    case u'}':
    case u'\u232A':
    case u'\'': return kClosing;
    case u'*':
    case u'+':
    case u',':
    case u'-':
    case u'/':
    case u':':
    case u'<':
    case u'=':
    case u'>':
    case u'\\':
    case u'^':
    case u'_':
    case u'|':
    case u'\u00B1':
    case u'\u00D7':
    case u'\u00F7':
    case u'\u2213':
    case u'\u2216':
    case u'\u2218':
    case u'\u2229':
    case u'\u222A':
    case u'\u2260':
    case u'\u2264':
    case u'\u2265':
    case u'\u22C5':
    case u'\u22D2':
    case u'\u22D3':
    case 9004:
    case 0xE04C: return kOperator;
    default: return kOperand;
    }
}

// The table is tried first, then the special letters and signs, and what is left goes out by its
// code. A character found in the table never reaches the switch.
void EngineCharNode::WriteBracketInput(ByteBuffer& out, MathTranslator& translator) const
{
    // Names go without the document's prefix; the engine's own letters
    // (C, D, E, I, N, O) would be its words, so they go as character names.
    const MathTranslator::Flags& flags = translator.Flag();
    // Plus-minus and minus-plus keep just their upper sign, + and - respectively.
    static const std::pair<char16_t, const char*> kWords[] = {{u'\u2260', "<>"},
                                                              {u'\u2264', "<="},
                                                              {u'\u2265', ">="},
                                                              {u'\u00B1', "+"},
                                                              {u'\u2213', "-"},
                                                              {u'\u00B7', "*"},
                                                              {u'\u00D7', "*"},
                                                              {u'\u22C5', "*"},
                                                              {u'\u00F7', "/"},
                                                              {u'\u2205', "{}"},
                                                              {u'\u221E', "Infinity"},
                                                              {u'\u2229', "~Intersection~"},
                                                              {u'\u22D2', "~Intersection~"},
                                                              {u'\u222A', "~Union~"},
                                                              {u'\u22D3', "~Union~"},
                                                              {9004, ".."},
                                                              {0xE300, "GAMMA"},
                                                              {0xE310, "Zeta"},
                                                              {0xE31A, "Pi"}};
    for (const auto& [ch, word] : kWords)
        if (ch == ch_) {
            Put(out, word);
            return;
        }
    switch (ch_) {
    case u'C':
    case u'D':
    case u'E':
    case u'I':
    case u'N':
    case u'O': PutVName(out, ch_); return;
    case u'e': Put(out, flags.exp ? "E" : "e"); return;
    case u'i':
    case u'j': Put(out, (ch_ == u'i' ? flags.iImaginary : flags.jImaginary) ? "I" : ch_ == u'i' ? "i" : "j"); return;
    case u'=': {
        // Inside a rule (the limits of an evaluation bar) '=' replaces;
        // equations of the solving commands compare.
        static const int kEquations[] = {
            compute::kSolveExact, compute::kSolveNumeric,   compute::kSolveODEExact,  compute::kSolveODENumeric, compute::kSolveODESeries,
            compute::kSolvePDE,   compute::kSolveRecursion, compute::kChangeVariable, compute::kImplicitDiff,    compute::kPlot2DImplicit};
        // A rule takes precedence over the command: under kSolveExact an equals sign is "->"
        // inside a rule and "==" outside it, and under a command not listed it is "=".
        const bool equation = std::find(std::begin(kEquations), std::end(kEquations), translator.Command()) != std::end(kEquations);
        Put(out, translator.Rule() ? "->" : equation ? "==" : "=");
        return;
    }
    // The underscore belongs to the name before the comma, so the head arguments x,y become x_,y
    // here; the last argument has no comma after it and gets nothing from this case.
    case u',':
        // The pattern arguments of a definition head.
        Put(out, flags.definitionState == 1 ? "_," : ",");
        return;
    default: break;
    }
    // Codes below 128 are written as they are; the rest need a spelled-out name from PutVName.
    if (ch_ < 128) PutUtf8(out, ch_);
    else PutVName(out, ch_);
}

void EngineCharNode::WriteTeX(ByteBuffer& out, MathTranslator&) const
{
    if (ch_ == 9004) {
        Put(out, "..");
        return;
    }
    // A character that followed an underscore in the reply goes under a hat.
    if (underscore_) Put(out, "\\hat{");
    // The space after the command keeps it from running into a following letter, as in "\alpha x".
    // Braces are escaped because bare ones would group in TeX.
    if (const char* word = TeXWordOf(ch_)) Put(out, std::string("\\") + word + " ");
    else if (ch_ == u'{' || ch_ == u'}') Put(out, ch_ == u'{' ? "\\{" : "\\}");
    else PutUtf8(out, ch_);
    if (underscore_) Put(out, "}");
}

// The bracket and TeX dialects leave at once. For the others the order matters: fixed symbols, the
// definition's equals sign, constants, bound names, and last the prefixed name.
void EngineCharNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if (dialect == kDialectBracket) {
        WriteBracketInput(out, translator);
        return;
    }
    if (dialect == kDialectTeX) {
        WriteTeX(out, translator);
        return;
    }
    switch (ch_) {
    case u'\u22C5':
    case u'\u00D7':
    case u'\u00B7': Put(out, "*"); return;
    case u'\u2212':
    case u'\u2213': Put(out, "-"); return;
    case u'\u00B1': Put(out, "+"); return;
    case u'\u00F7': Put(out, "/"); return;
    case u'\u2264': Put(out, "<="); return;
    case u'\u2265': Put(out, ">="); return;
    case u'\u2260': Put(out, "<>"); return;
    case u'\u2205': Put(out, "{}"); return;
    case u'\u2218': Put(out, "@"); return;
    case u'\u221E': Put(out, "infinity"); return;
    case 0xE31A: Put(out, dialect == kDialectMaple ? "Pi" : "PI"); return;
    case 0xE300: Put(out, "GAMMA"); return;
    case 0xE310: Put(out, "Zeta"); return;
    case 9004: Put(out, ".."); return;
    default: break;
    }
    MathTranslator::Flags& flags = translator.Flag();
    // The equals sign of a definition assigns; after the head of a
    // sequence definition (name, ":=", argument, "->") nothing is left.
    const std::int32_t command = translator.Command();
    // State 0 falls through to a plain equals sign, state 1 writes nothing, and other states write
    // ":=".
    if (ch_ == u'=' && (command == compute::kNewDefinition || command == compute::kResendDefinition) && flags.definitionState != 0) {
        if (flags.definitionState == 1) return;
        Put(out, ":=");
        // Without a manager, engine kind 1 is assumed. The definitionWord flag below is set even
        // when an assignment suppresses this word.
        if (!flags.assignment) engine_words::WriteEngineWord(out, translator.Manager() ? translator.Manager()->EngineKind() : 1, 11027);
        flags.definitionWord = true;
        return;
    }
    // In a script list e is not turned into exp(1); it falls through and, unless a binding
    // applies, is written as the bare letter, since IsPlaceholderName refuses e.
    if (ch_ == u'e' && flags.exp && flags.listKind != kScriptList) {
        Put(out, "exp(1)");
        return;
    }
    if ((ch_ == u'i' && flags.iImaginary) || (ch_ == u'j' && flags.jImaginary)) {
        Put(out, "I");
        return;
    }
    // A function of the document bound to one of the engine's is written
    // as the engine's.
    if (EngineManager* manager = translator.Manager()) {
        // The binding's key is the name as the document writes it (a Greek
        // letter as its command).
        ByteBuffer key;
        Put(key, DocumentPrefix(static_cast<std::uint16_t>(translator.PlaceholderNumber())));
        // The TeX dialect returns before reaching this lookup, so the call back into the same
        // method cannot recurse any further.
        WriteEngineInput(key, translator, kDialectTeX);
        std::string name(key.GetData() ? key.GetData() : "", key.GetLength());
        while (!name.empty() && name.back() == ' ') name.pop_back();  // "\\alpha " is the command alone
        // A bound name goes out alone; adding the document prefix would make it a different name
        // to the engine.
        const std::string bound = manager->BoundEngineName(name);
        if (!bound.empty()) {
            Put(out, bound);
            return;
        }
    }
    // Every name of the document carries the document's prefix: the
    // engine keeps the documents' names apart, and no document name can
    // meet an engine word.
    if (IsPlaceholderName(translator) && translator.Command() != compute::kVectorBasis) {
        // For document number 3, x is written as q3x. The longest 32-bit number takes 11
        // characters, so with the q and the terminator it fits in 16.
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "q%d", translator.PlaceholderNumber());
        Put(out, prefix);
    }
    // These four letters and codes from 0x80 up go through PutVName, after any prefix already
    // written.
    if (ch_ == u'D' || ch_ == u'E' || ch_ == u'I' || ch_ == u'W' || ch_ >= 0x80) {
        PutVName(out, ch_);
        return;
    }
    PutUtf8(out, ch_);
}

// Tells names from operators and constants. The letters i and j count as names as long as their
// imaginary flag is off, so the answer can change with the translator's flags.
bool EngineCharNode::IsPlaceholderName(const MathTranslator& translator) const
{
    if (ch_ <= 127)
        return asciitext::IsLetter(ch_) && ch_ != u'e' && !(ch_ == u'i' && translator.Flag().iImaginary) &&
               !(ch_ == u'j' && translator.Flag().jImaginary);
    // A symbol missing from this list counts as a name: FindVariable would return it, and
    // WriteEngineInput would prefix it unless an earlier branch there handles it.
    static const char16_t kNotNames[] = {0x00B1, 0x00B7, 0x00D7, 0x00F7, 0x2205, 0x2213, 0x2216, 0x2218, 0x221E, 0x2229, 0x222A,
                                         0x2260, 0x2264, 0x2265, 0x22C5, 0x22D2, 0x22D3, 9004,   0xE04C, 0xE300, 0xE310, 0xE31A};
    for (char16_t c : kNotNames)
        if (c == ch_) return false;
    return true;
}

// The result is this node itself, not a copy, so it lives no longer than the node does. Null means
// it is no name or is excluded.
const EngineExprNode* EngineCharNode::FindVariable(ComputeContext*, MathTranslator& translator, const ExprCell* excluded) const
{
    if (!IsPlaceholderName(translator)) return nullptr;
    // An empty list excludes nothing, and cells without a node are skipped.
    for (const ExprCell* cell = excluded; cell; cell = cell->next)
        if (cell->node && cell->node->IsEqual(*this)) return nullptr;
    return this;
}

// Gives 1 for a plus, 2 for a minus, 3 for the other listed operators, brackets and separators,
// and 0 for the rest, such as letters and digits.
int EngineCharNode::SignClass() const
{
    switch (ch_) {
    case u'+':
    case u'\u00B1': return 1;
    case u'-': return 2;
    case u'!':
    case u'(':
    case u')':
    case u'*':
    case u',':
    case u'/':
    case u':':
    case u';':
    case u'<':
    case u'=':
    case u'>':
    case u'[':
    case u'\\':
    case u']':
    case u'_':
    case u'{':
    case u'}':
    case u'|':
    case u'\u00D7':
    case u'\u00F7':
    case u'\u2216':
    case u'\u2229':
    case u'\u222A':
    case u'\u2260':
    case u'\u2264':
    case u'\u2265':
    case u'\u22C5':
    case u'\u22D2':
    case u'\u22D3':
    case u'\u2329':
    case u'\u232A':
    case 0xE04C: return 3;
    default: return 0;
    }
}

// Returns 0 on success and 1 if the child is absent or of another kind. The position moves on by
// one in both cases, and on failure the old character stays.
int EngineCharNode::BuildFromDocument(ComputeContext*, DocNode& list, unsigned& position, MathTranslator& translator, int)
{
    const DocNode* doc = list.ChildAt(position++);
    if (!doc || (doc->Kind() != docmath::kWord && doc->Kind() != docmath::kSpecChar)) return 1;
    ch_ = doc->Char();
    // While a numeric ODE is being built, names are collected in the translator as they are met;
    // nodes of another kind are left out.
    if (kind_ == kChar && translator.Command() == compute::kSolveODENumeric && IsPlaceholderName(translator)) translator.AddVariable(*this);
    // Document variants become their ASCII twins because the classifying switches know the ASCII
    // forms: without this, the minus U+2212 would get sign class 0 instead of 2.
    switch (ch_) {
    case u'\u2212': ch_ = u'-'; break;
    case u'\u2217': ch_ = u'*'; break;
    case 0xE0A2: ch_ = u'('; break;
    case 0xE0A3: ch_ = u')'; break;
    case 0xE0A4: ch_ = u'['; break;
    case 0xE0A5: ch_ = u']'; break;
    case 0xE0A6: ch_ = u'{'; break;
    case 0xE0A7: ch_ = u'}'; break;
    default: break;
    }
    return 0;
}

// Option 5 of the manager makes the choice; without a manager the unit is i.
bool ImaginaryUnitIsJ(const MathTranslator& translator)
{
    EngineManager* manager = translator.Manager();
    return manager && manager->GetOption(5, nullptr) != 0;
}

// At the end of the text it returns 0 with nothing read and the character unchanged, so a caller
// has to watch the position to see progress.
int EngineCharNode::ReadMapleArgs(ComputeContext*, char* text, std::size_t& position, std::size_t end, MathTranslator& translator, int)
{
    if (position >= end) return 0;
    // Looks back one byte, hence the test for position 0. WriteTeX later puts the marked character
    // under a hat.
    if (position > 0 && text[position - 1] == '_') underscore_ = 1;
    TakeReplyCharacter(text[position++], translator);
    return 0;
}

// E and I are the engines' e and imaginary unit.
void EngineCharNode::TakeReplyCharacter(char c, const MathTranslator& translator)
{
    // Other bytes pass through unsigned char so that high ones are not sign-extended: 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    if (c == 'E') ch_ = u'e';
    else if (c == 'I') ch_ = ImaginaryUnitIsJ(translator) ? u'j' : u'i';
    else ch_ = static_cast<char16_t>(static_cast<unsigned char>(c));
}

// Undoes the spelling of WriteBracketInput for single characters, with the same quiet return at
// the end of the text.
int EngineCharNode::ReadBracketArgs(ComputeContext*, char* text, std::size_t& position, std::size_t end, MathTranslator& translator, int)
{
    if (position >= end) return 0;
    const char c = text[position++];
    TakeReplyCharacter(c, translator);
    // The double sign of an equation is taken as one character, so a==b leaves a single equals
    // node and the next read starts at b.
    if (c == '=' && position < end && text[position] == '=') ++position;
    return 0;
}

// For document number 3, y becomes q3yODE. The prefix is written without asking IsPlaceholderName,
// so call it for names.
void EngineCharNode::WritePlaceholderName(ByteBuffer& out, MathTranslator& translator, int) const
{
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "q%d", translator.PlaceholderNumber());
    Put(out, prefix);
    if (ch_ < 128) out.AppendByte(static_cast<std::uint8_t>(ch_));
    else PutVName(out, ch_);
    Put(out, "ODE");
}

// Looks the name up under its prefixed TeX spelling first and, if that gives 0, under the engine's
// own spelling. Without a manager the answer is 0, even if a compare text is given.
int EngineCharNode::RegisteredNameKind(MathTranslator& translator, const char* compare) const
{
    EngineManager* manager = translator.Manager();
    if (!manager) return 0;
    ByteBuffer name;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "q%d", translator.PlaceholderNumber());
    Put(name, prefix);
    WriteEngineInput(name, translator, kDialectTeX);
    const auto document = static_cast<std::uint16_t>(translator.PlaceholderNumber());
    int kind = manager->LookupName(name.GetData(), static_cast<int>(name.GetLength()), document);
    if (kind == 0) {
        // The buffer must be emptied because WriteEngineInput adds the prefix itself in this
        // dialect; otherwise the key would carry it twice.
        name.SetLength(0);
        WriteEngineInput(name, translator, EngineKindToDialect(manager->EngineKind()));
        kind = manager->LookupName(name.GetData(), static_cast<int>(name.GetLength()), document);
    }
    // In comparison mode 1 a match overrides the kind found. The text compared is the last key
    // tried, so it is the engine spelling whenever the first lookup gave 0.
    if (compare && translator.ComparisonMode() == 1 && std::string(name.GetData(), name.GetLength()) == compare) kind = 13;
    return kind;
}
