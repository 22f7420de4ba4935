/*
 * Holds a vector either as a list of entries or as a single value node standing for the whole
 * vector, and converts it between the document, the engines' replies and their input. The readers
 * build the entries, each a list of its own, and keep their number in count_. The writers look at
 * the entries first and fall back on the value only when there is no entry list. The bracket style
 * met in the document is passed to the engine manager, where the TeX writer later picks it up to
 * choose its delimiters.
 */
#include "EngineVectorNode.h"

#include <cstdio>
#include <cstring>

#include "ComputeOperations.h"
#include "DocMath.h"
#include "EngineDelimiters.h"
#include "EngineManager.h"
#include "EngineMatrixNode.h"
#include "ExprHelpers.h"
#include "MathTranslator.h"

using namespace engine_expr;
using namespace expr_text;

namespace {

// Kind of the outer list. Its items are lists of kind kEntry, and TakeEntries relies on that
// difference.
constexpr int kEntriesList = 46;
// Readers stop at this many entries: a reply that claims more is cut.
constexpr std::size_t kMaxEntries = 1u << 20;

// Ends an entry list whose delimiters are plain characters of the document rather than a fence
// node. The two numeric codes count as closing delimiters as well; BuildFromDocument treats the
// neighbouring 0xE0A4 like an opening "[".
bool IsClosingChar(char16_t c) { return c == u')' || c == u']' || c == 0xE0A3 || c == 0xE0A5; }

}  // namespace

// The entries and the value are held by unique pointers, so a copy needs its own deep clones;
// either one may be absent.
EngineVectorNode::EngineVectorNode(const EngineVectorNode& other)
    : EngineExprNode(other), count_(other.count_), useParentheses_(other.useParentheses_), allNumbers_(other.allNumbers_)
{
    if (other.entries_) entries_ = other.entries_->CloneList();
    if (other.value_) value_ = other.value_->Clone();
}

std::unique_ptr<EngineExprNode> EngineVectorNode::Clone() const { return std::make_unique<EngineVectorNode>(*this); }

void EngineVectorNode::MarkScriptedUses(const EngineExprNode& node)
{
    if (entries_) entries_->MarkScriptedUses(node);
}

void EngineVectorNode::SetVariableFlag(std::uint8_t flag)
{
    if (entries_) entries_->SetVariableFlag(flag);
}

int EngineVectorNode::SizeEstimate() const
{
    if (entries_) return entries_->SizeEstimate();
    return value_ ? value_->SizeEstimate() : 0;
}

// Drops the entries because the writers prefer them to the value. The count comes from the caller,
// as a value node has no entry list to count.
void EngineVectorNode::SetValue(std::unique_ptr<EngineExprNode> value, int count)
{
    entries_.reset();
    value_ = std::move(value);
    count_ = count;
}

// Hands out the entries one call at a time while the first item is of kind kEntry; otherwise it
// gives up the whole list and leaves the node without one. After the last entry a caller gets the
// emptied list, and after that null.
std::unique_ptr<EngineExprList> EngineVectorNode::TakeEntries()
{
    if (entries_ && entries_->ChildCount() && entries_->ChildAt(1)->Kind() == kEntry) {
        std::unique_ptr<EngineExprNode> first = entries_->TakeAt(1);
        --count_;
        // The downcast holds because the readers here create each kEntry node as an
        // EngineExprList.
        return std::unique_ptr<EngineExprList>(static_cast<EngineExprList*>(first.release()));
    }
    count_ = 0;
    return std::move(entries_);
}

// ---- The document ----

int EngineVectorNode::ReadEntries(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator)
{
    entries_ = std::make_unique<EngineExprList>(kEntriesList);
    count_ = 0;
    int result = 0;
    // Positions count from 1. In a list of the three items 1 , 2 the first entry ends at position
    // 2, the comma moves it to 3, and the second entry ends at 4, past the list, with count_ at 2.
    while (position <= list.ChildCount()) {
        const unsigned before = position;
        auto entry = std::make_unique<EngineExprList>(kEntry);
        result = entry->BuildFromDocument(context, list, position, translator, 15);
        if (!entry->IsNumber()) allNumbers_ = false;
        entries_->Append(std::move(entry));
        ++count_;
        if (position > list.ChildCount()) break;
        const char16_t passed = expr_family::DocCharCode(list.ChildAt(position));
        ++position;
        // An entry that consumed nothing is accepted only before a comma, which keeps an empty
        // place in the vector. At another character the loop ends, so it cannot go on collecting
        // empty entries.
        if (IsClosingChar(passed) || (position == before + 1 && passed != u',')) break;
    }
    return result;
}

int EngineVectorNode::BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int)
{
    DocNode* doc = list.ChildAt(position);
    if (!doc) {
        // Moves on even though nothing was read, so that a caller looping over the list makes
        // progress.
        ++position;
        return 1;
    }
    if (doc->Kind() == docmath::kFence) {
        if (doc->Left() == docmath::kDelimBracket) useParentheses_ = false;
        if (DocNode* content = doc->ContentList()) {
            // A fence keeps its content in a list of its own, so reading starts there at 1 and the
            // outer position advances by just the fence.
            unsigned own = 1;
            ReadEntries(context, *content, own, translator);
        } else {
            entries_ = std::make_unique<EngineExprList>(kEntriesList);
        }
        ++position;
    } else if (doc->Kind() == docmath::kDisplayed) {
        entries_ = std::make_unique<EngineExprList>(kEntriesList);
        count_ = 0;
        // Consecutive displayed lines form one vector with an entry per line; the first node of
        // another kind ends it and stays unread.
        while (DocNode* line = list.ChildAt(position)) {
            if (line->Kind() != docmath::kDisplayed) break;
            auto entry = std::make_unique<EngineExprList>(kEntry);
            unsigned own = 1;
            entry->BuildFromDocument(context, *line, own, translator, 0);
            if (!entry->IsNumber()) allNumbers_ = false;
            entries_->Append(std::move(entry));
            ++position;
            ++count_;
        }
    } else {
        const char16_t c = expr_family::DocCharCode(doc);
        if (c == u'[' || c == 0xE0A4) useParentheses_ = false;
        // Steps over the opening delimiter; ReadEntries then continues in the same list and also
        // consumes the closing one.
        ++position;
        ReadEntries(context, list, position, translator);
    }
    // The shape is 3 for square brackets and 2 otherwise; WriteEngineInput tests for 3 when it
    // writes TeX.
    if (EngineManager* manager = translator.Manager()) manager->SetVectorShape(useParentheses_ ? 2 : 3);
    return entries_->IsEmpty() ? 2 : 0;
}

// ---- Replies ----

int EngineVectorNode::ReadMapleArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                                    int)
{
    // Serves all three reply syntaxes. For "([1,2,killme])" it skips "([", reads 1 and 2, meets
    // the marker, jumps to "]" and consumes "])", leaving count_ at 2.
    entries_ = std::make_unique<EngineExprList>(kEntriesList);
    count_ = 0;
    bool opened = false;
    if (position + 1 < end && text[position] == '(' && text[position + 1] == '[') {
        position += 2;
        opened = true;
    }
    std::size_t sentinel = end;
    for (std::size_t i = 0; i + 6 <= end; ++i)
        if (std::memcmp(text + i, "killme", 6) == 0) {
            sentinel = i;
            break;
        }
    int result = 0;
    while (position < end && static_cast<std::size_t>(count_) < kMaxEntries) {
        if (position == sentinel) {
            // The marker and whatever follows it up to the bracket are not entries; without a
            // bracket the rest of the text is given up.
            const char* close = static_cast<const char*>(std::memchr(text + position, ']', end - position));
            position = close ? static_cast<std::size_t>(close - text) : end;
            break;
        }
        const std::size_t before = position;
        auto entry = std::make_unique<EngineExprList>(kEntry);
        result = ParseMapleReply(*entry, context, text, position, end, translator, kStopEntry);
        entries_->Append(std::move(entry));
        ++count_;
        // The position test guards against a parser that stops without consuming anything, which
        // would otherwise repeat the same place.
        if (result != 0 || position >= end || text[position] != ',' || position == before) break;
        // Blanks after the comma are skipped too, because the marker is recognised only when the
        // position falls exactly on its first letter.
        ++position;
        while (position < end && text[position] == ' ') ++position;
    }
    // The closing pair is taken only if this call took the opening one. A lone "]" is left for the
    // caller, except under the eigenvector command.
    if (opened && position + 1 < end && text[position] == ']' && text[position + 1] == ')') position += 2;
    else if (position < end && text[position] == ']' && translator.Command() == compute::kEigenvectors) ++position;
    return result;
}

// Entries read as a Maple vector's, with the parser of the reply's dialect.
int EngineVectorNode::ReadBracketArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                                      MathTranslator& translator, int code)
{
    return ReadMapleArgs(context, text, position, end, translator, code);
}

int EngineVectorNode::ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                                    int code)
{
    return ReadMapleArgs(context, text, position, end, translator, code);
}

// ---- Writing ----

void EngineVectorNode::WriteEntries(ByteBuffer& out, MathTranslator& translator, int dialect, const char* separator, unsigned group) const
{
    if (!entries_) return;
    bool first = true;
    unsigned index = 0;
    for (const auto& entry : entries_->Items()) {
        ++index;
        if (entry->IsEmpty()) continue;
        // With group 2 the entries a, b, c, d come out as a,b],[c,d, and the caller supplies the
        // outermost brackets. Group 0 uses the separator throughout.
        if (!first) Put(out, group && (index - 1) % group == 0 ? "],[" : separator);
        first = false;
        entry->WriteEngineInput(out, translator, dialect);
    }
}

void EngineVectorNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if (dialect == kDialectBracket) {
        if (!entries_) {
            if (value_) value_->WriteEngineInput(out, translator, dialect);
            return;
        }
        Put(out, "{");
        WriteEntries(out, translator, dialect, ",", 0);
        Put(out, "}");
        return;
    }
    translator.SetUsedFeature(2);
    if (!entries_) {
        EngineManager* manager = translator.Manager();
        const bool defining = manager && manager->PendingMode() == 2;
        // Maple leaves the name of a vector unevaluated, so eval is needed to get at its entries.
        // In pending mode 2 the value is written bare.
        if (!defining) Put(out, "eval(");
        if (value_) value_->WriteEngineInput(out, translator, dialect);
        if (!defining) Put(out, ")");
        return;
    }
    const int k = translator.Command();
    if (dialect == kDialectTeX) {
        // A Maple eigenvector reply item such as [2,1,{v}] holds eigenvalue, multiplicity and
        // vectors; it is shown as the vectors, an arrow and the eigenvalue, without the
        // multiplicity.
        if (k == compute::kEigenvectors) {
            if (EngineExprNode* third = entries_->ChildAt(3)) third->WriteEngineInput(out, translator, dialect);
            Put(out, " \\leftrightarrow ");
            if (EngineExprNode* first = entries_->ChildAt(1)) first->WriteEngineInput(out, translator, dialect);
            return;
        }
        EngineManager* manager = translator.Manager();
        const bool square = manager && manager->VectorShape() == 3;
        const bool fenced = entries_->ChildCount() > 1;
        if (fenced) engine_delim::PutSized(out, true, square ? engine_delim::kBracket : engine_delim::kParen);
        WriteEntries(out, translator, dialect, ",", 0);
        if (fenced) engine_delim::PutSized(out, false, square ? engine_delim::kCloseBracket : engine_delim::kCloseParen);
        return;
    }
    const bool maple = dialect == kDialectMaple;
    const unsigned count = entries_->ChildCount();
    const bool plotItem = compute::IsPlot(k);
    const bool flat = maple && (k == compute::kPlot3DTube || k == compute::kPlot2DParametric || k == compute::kPlot2DPolarParametric);
    const bool bare = plotItem || translator.Sentinel();
    // Two coordinates are a single point and stay one list; from four on they are split into
    // points, and for the 3D plot from six on into triples, giving [[a,b,c],[d,e,f]].
    const bool pairs = count >= 4 && (k == compute::kPlot2DRect || k == compute::kPlot2DLog || k == compute::kPlot2DLogLog);
    const bool triples = count > 5 && k == compute::kPlot3DRect;
    if (!bare) {
        if (maple) {
            Put(out, "vector(");
        } else {
            char head[32];
            // The vector becomes a matrix of one row. The text needs at most 24 bytes even with a
            // ten-digit count, so it fits the buffer.
            std::snprintf(head, sizeof head, "LWXmatrix(1,%u,", count);
            Put(out, head);
        }
    }
    if (!flat) Put(out, "[");
    if (pairs || triples) Put(out, "[");
    WriteEntries(out, translator, dialect, ",", pairs ? 2 : triples ? 3 : 0);
    if (pairs || triples) Put(out, "]");
    if (!flat) Put(out, "]");
    if (!bare) Put(out, ")");
}

// Writes the closing brace in every case, so the opening one must come from braceIndex, from the
// simplex branch or from what the caller has already written. Entries a, b, c with braceIndex 2
// give a,{b,c}.
void EngineVectorNode::WriteEntrySet(ByteBuffer& out, MathTranslator& translator, int dialect, unsigned braceIndex) const
{
    if (!entries_) {
        Put(out, "}");
        return;
    }
    const int k = translator.Command();
    const unsigned n = entries_->ChildCount();
    unsigned start = 1;
    if (k == compute::kSimplexFeasible && n) {
        ByteBuffer first;
        entries_->ChildAt(1)->WriteEngineInput(first, translator, dialect);
        // An empty buffer may have no data, and a std::string must not be built from a null
        // pointer.
        const std::string text(first.GetData() ? first.GetData() : "", first.GetLength());
        // A first entry whose text contains all three relation signs is left out of the set, and
        // writing starts at the second.
        if (text.find('=') != std::string::npos && text.find('<') != std::string::npos && text.find('>') != std::string::npos) {
            start = 2;
            Put(out, "{");
        }
    }
    bool switched = false;
    bool afterSwitch = false;
    for (unsigned i = start; i <= n; ++i) {
        if (i > start && !afterSwitch) Put(out, ",");
        afterSwitch = false;
        if (i == braceIndex) Put(out, "{");
        const EngineExprNode* entry = entries_->ChildAt(i);
        if (entry && !entry->IsEmpty()) entry->WriteEngineInput(out, translator, dialect);
        // Looks one entry ahead and splits the output once, before the first entry that qualifies:
        // two equations and a range r give eq1,eq2},{r}. Later entries are separated by commas
        // again.
        if (k == compute::kSolveNumeric && !switched && i < n) {
            const EngineExprNode* next = entries_->ChildAt(i + 1);
            bool member = next && next->ContainsChar(u'\u232C');
            for (unsigned j = 1; next && j <= next->ChildCount(); ++j)
                member = member || (next->ChildAt(j) && next->ChildAt(j)->Kind() == 19);
            if (member) {
                Put(out, "},{");
                switched = true;
                // The "},{" already separates the two entries, so the next round must not add a
                // comma.
                afterSwitch = true;
            }
        }
    }
    Put(out, "}");
}

// For Maple and MuPAD each entry is a repeat count for the variable at its place: entries 2 and 1
// give [1$2,2$1], twice by the first variable and once by the second. Other dialects get the plain
// list 2,1.
void EngineVectorNode::WriteDerivativeOrders(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if (!entries_) return;
    if (dialect == kDialectMaple || dialect == kDialectMupad) {
        Put(out, "[");
        for (unsigned i = 1; i <= entries_->ChildCount(); ++i) {
            if (i > 1) Put(out, ",");
            Put(out, std::to_string(i));
            Put(out, "$");
            if (const EngineExprNode* entry = entries_->ChildAt(i); entry && !entry->IsEmpty())
                entry->WriteEngineInput(out, translator, dialect);
        }
        Put(out, "]");
    } else {
        WriteEntries(out, translator, dialect, ",", 0);
    }
    // The closing zero lets the buffer be read as a C string and counts towards its length;
    // without an entry list not even this byte is written.
    out.AppendByte(0);
}
