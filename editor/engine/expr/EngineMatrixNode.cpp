/*
 * Holds a matrix, vector or piecewise definition as one row-major list of cells, or refers to a
 * matrix through a base expression with an optional exponent. Cells are filled from the document
 * tree or from an engine's reply text, and WriteEngineInput later routes them to the writer for
 * the wanted dialect. An empty parts_ is what makes the writers treat the node as a reference;
 * otherwise they rely on rows_ and columns_ to find a cell by index. The manager's vector shape
 * links the two directions: it is set while a document matrix is read and decides how a flat reply
 * is laid out.
 */
#include "EngineMatrixNode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ComputeOperations.h"
#include "DocMath.h"
#include "EngineDelimiters.h"
#include "EngineFunctionNode.h"
#include "EngineManager.h"
#include "EngineWords.h"
#include "ExprHelpers.h"
#include "MathTranslator.h"

using namespace engine_expr;
using namespace expr_text;

namespace {

// Readers stop at this many cells: a reply that claims more is cut.
constexpr std::size_t kMaxCells = 1u << 20;

// Steps over at most one character, and only when it matches, so a bracket or comma that is absent
// leaves the position alone.
void Skip(const char* text, std::size_t& position, std::size_t end, char c)
{
    if (position < end && text[position] == c) ++position;
}

void SkipSpaces(const char* text, std::size_t& position, std::size_t end)
{
    while (position < end && text[position] == ' ') ++position;
}

// Where "killme" first stands in the reply; end when nowhere.
std::size_t SentinelAt(const char* text, std::size_t end)
{
    // Written as i + 6 <= end so that a text shorter than the word gives no iterations instead of
    // an unsigned wrap-around.
    for (std::size_t i = 0; i + 6 <= end; ++i)
        if (std::memcmp(text + i, "killme", 6) == 0) return i;
    return end;
}

int EngineKindOf(int dialect) { return dialect == kDialectMaple ? engine_words::kMaple : engine_words::kMupad; }

}  // namespace

EngineMatrixNode::EngineMatrixNode(unsigned rows, unsigned columns)
    : EnginePartsNode(kMatrix, rows * columns), rows_(rows), columns_(columns)
{}

EngineMatrixNode::EngineMatrixNode(const EngineMatrixNode& other)
    : EnginePartsNode(other), rows_(other.rows_), columns_(other.columns_), isPiecewise_(other.isPiecewise_)
{
    // Both members are owned, so the copy gets its own clones; a null stays null, which keeps "no
    // base" and "no exponent" intact.
    if (other.base_) base_ = other.base_->Clone();
    if (other.exponent_) exponent_ = other.exponent_->CloneList();
}

std::unique_ptr<EngineExprNode> EngineMatrixNode::Clone() const { return std::make_unique<EngineMatrixNode>(*this); }

// The kind is tested first because the static_cast is only valid for another matrix node.
// Comparing !!base_ on both sides then ensures that when this node has a base the other has one
// too, so the dereference that follows is sound.
bool EngineMatrixNode::IsEqual(const EngineExprNode& other) const
{
    if (other.Kind() != kind_) return false;
    const auto& m = static_cast<const EngineMatrixNode&>(other);
    if (m.rows_ != rows_ || m.columns_ != columns_ || m.isPiecewise_ != isPiecewise_ || !!m.base_ != !!base_) return false;
    if (base_ && !base_->IsEqual(*m.base_)) return false;
    return EngineExprNode::IsEqual(other);
}

void EngineMatrixNode::MarkScriptedUses(const EngineExprNode& node)
{
    for (auto& cell : parts_)
        if (cell) cell->MarkScriptedUses(node);
}

void EngineMatrixNode::SetVariableFlag(std::uint8_t flag)
{
    for (auto& cell : parts_)
        if (cell) cell->SetVariableFlag(flag);
}

int EngineMatrixNode::SizeEstimate() const
{
    // Without cells the node is a reference, so its size is that of the base expression, or 0 when
    // there is none.
    if (parts_.empty()) return base_ ? base_->SizeEstimate() : 0;
    int size = 0;
    for (const auto& cell : parts_)
        if (cell) size += cell->SizeEstimate();
    return size;
}

// Turns the node into a reference. The cells must go, since the writers choose the reference form
// by parts_ being empty, while the given dimensions are still kept.
void EngineMatrixNode::SetReference(std::unique_ptr<EngineExprNode> base, unsigned rows, unsigned columns,
                                    std::unique_ptr<EngineExprList> exponent)
{
    parts_.clear();
    base_ = std::move(base);
    // Only the low 16 bits of each dimension survive: 3 stays 3, but 65537 would become 1.
    rows_ = rows & 0xFFFF;
    columns_ = columns & 0xFFFF;
    exponent_ = std::move(exponent);
}

// Hands the cells to the caller in row-major order. The dimensions stay as they were, but with
// parts_ empty the node is written as a reference until it is filled again.
std::vector<std::unique_ptr<EngineExprList>> EngineMatrixNode::TakeCells()
{
    std::vector<std::unique_ptr<EngineExprList>> cells = std::move(parts_);
    // A moved-from vector is only promised to be in some valid state, so it is cleared to make it
    // surely empty.
    parts_.clear();
    return cells;
}

// ---- The document ----

int EngineMatrixNode::BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int)
{
    // Anything but a matrix at this position returns 1 with the position and the node unchanged,
    // so the caller can try something else there.
    DocNode* doc = list.ChildAt(position);
    if (!doc || doc->Kind() != docmath::kMatrix) return 1;
    rows_ = doc->Rows();
    columns_ = doc->Columns();
    parts_.clear();
    // Document parts count from 1. A blank cell still gets an empty list, because skipping it
    // would shift the cells after it and break the row and column arithmetic.
    for (unsigned i = 1; i <= rows_ * columns_; ++i) {
        auto cell = std::make_unique<EngineExprList>(kEntry);
        if (DocNode* content = doc->Part(i); content && content->ChildCount()) {
            unsigned own = 1;
            cell->BuildFromDocument(context, *content, own, translator, 0);
        }
        parts_.push_back(std::move(cell));
    }
    EngineManager* manager = translator.Manager();
    if (translator.Command() == compute::kMatrixReshape && manager && manager->FillColumns() > 0) {
        // Refilled into the command's column count.
        const auto c = static_cast<unsigned>(manager->FillColumns());
        // Rounds the row count up so that no cell is lost: a 2 by 3 matrix has n = 6, and with c =
        // 4 that gives 6 / 4 + 1 = 2 rows. The loop below then adds two empty cells to reach 8.
        const unsigned n = rows_ * columns_;
        columns_ = c;
        rows_ = n / c + (n % c ? 1 : 0);
        while (parts_.size() < rows_ * columns_) parts_.push_back(std::make_unique<EngineExprList>(kEntry));
    }
    // The order matters for a 1 by 1 matrix: both tests hold and the second call is the later one,
    // so the shape ends as 0, which ReadList takes as a column.
    if (manager) {
        if (rows_ == 1) manager->SetVectorShape(1);
        if (columns_ == 1) manager->SetVectorShape(0);
    }
    // No fence around it unless an enclosing fence says otherwise.
    translator.SetMatrixFence(0);
    ++position;
    return 0;
}

// Reads a comma-separated run of document items into rows of FillColumns() cells, or into a single
// column when no positive count is set. Position counts from 1 and ends past the list's last
// child.
int EngineMatrixNode::ReadFillList(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator)
{
    EngineManager* manager = translator.Manager();
    const unsigned c = manager && manager->FillColumns() > 0 ? static_cast<unsigned>(manager->FillColumns()) : 1;
    parts_.clear();
    columns_ = c;
    rows_ = 1;
    unsigned inRow = 0;
    int result = 0;
    while (position <= list.ChildCount()) {
        const unsigned before = position;
        auto cell = std::make_unique<EngineExprList>(kEntry);
        result = cell->BuildFromDocument(context, list, position, translator, 15);
        parts_.push_back(std::move(cell));
        ++inRow;
        if (position > list.ChildCount()) break;
        ++position;  // the comma
        if (position == before) ++position;
        // A new row is opened only if more items follow. With c = 2, "a,b,c" gives two rows and
        // one padding cell, while "a,b," stays at one row, because the trailing comma leaves
        // nothing to read.
        if (inRow == c && position <= list.ChildCount()) {
            ++rows_;
            inRow = 0;
        }
    }
    while (parts_.size() < rows_ * columns_) parts_.push_back(std::make_unique<EngineExprList>(kEntry));
    return result;
}

// ---- Replies ----

int EngineMatrixNode::ReadList(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator)
{
    // Searched once up front. When the word is absent this equals end, which can never be below
    // elementEnd, so the test in the loop then fails for every element.
    const std::size_t sentinel = SentinelAt(text, end);
    int result = 0;
    std::size_t count = 0;
    while (position < end && count < kMaxCells) {
        const char* comma = static_cast<const char*>(std::memchr(text + position, ',', end - position));
        const std::size_t elementEnd = comma ? static_cast<std::size_t>(comma - text) : end;
        // The element about to be read holds the sentinel, so it is not parsed as a cell. The
        // position jumps to the closing bracket instead: in "a,b,killme])" it goes from 4 to 10,
        // and only a and b are kept.
        if (sentinel >= position && sentinel < elementEnd) {
            const char* close = static_cast<const char*>(std::memchr(text + position, ']', end - position));
            position = close ? static_cast<std::size_t>(close - text) : end;
            break;
        }
        auto cell = std::make_unique<EngineExprList>(kEntry);
        const std::size_t before = position;
        result = ParseMapleReply(*cell, context, text, position, end, translator, kStopEntry);
        parts_.push_back(std::move(cell));
        ++count;
        // The loop goes on only after a cleanly parsed cell followed by a comma. The test for an
        // unmoved position keeps a parser that consumed nothing from being called again on the
        // same text.
        if (result != 0 || position >= end || text[position] != ',' || position == before) break;
        ++position;
        SkipSpaces(text, position, end);
    }
    // Steps over the two closing characters, as in "])", but not past the end when the reply is
    // cut short.
    position = std::min(end, position + 2);
    EngineManager* manager = translator.Manager();
    const unsigned n = static_cast<unsigned>(parts_.size());
    // A flat list doesn't say whether it is a row or a column, so the manager's shape decides.
    // Shape 0, or no manager at all, gives a column of n rows.
    if (!manager || manager->VectorShape() == 0) {
        rows_ = n;
        columns_ = 1;
    } else {
        rows_ = 1;
        columns_ = n;
    }
    return result;
}

int EngineMatrixNode::ReadPiecewise(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator)
{
    // Maple's order: condition, value, ..., and a last value alone for
    // the otherwise-case. The rows are kept as value, "if", condition.
    isPiecewise_ = true;
    columns_ = 3;
    rows_ = 0;
    Skip(text, position, end, '(');
    // The items are collected before any row is built, because only the final count shows whether
    // the last one is a value without a condition.
    std::vector<std::unique_ptr<EngineExprList>> items;
    int result = 0;
    while (position < end && text[position] != ')' && items.size() < kMaxCells) {
        const std::size_t before = position;
        auto cell = std::make_unique<EngineExprList>(kEntry);
        result = ParseMapleReply(*cell, context, text, position, end, translator, kStopEntry);
        items.push_back(std::move(cell));
        if (result != 0 || position == before) break;
        Skip(text, position, end, ',');
        SkipSpaces(text, position, end);
    }
    // Takes the items in pairs and swaps each pair. Five items c1, v1, c2, v2, v3 give three rows:
    // v1 if c1, v2 if c2, and v3 with an empty condition. The last row is filled to three cells
    // too, so nine cells match rows_ times columns_.
    for (std::size_t i = 0; i < items.size(); i += 2) {
        const bool otherwise = i + 1 == items.size();
        parts_.push_back(otherwise ? std::move(items[i]) : std::move(items[i + 1]));
        char word[] = "if";
        std::size_t own = 0;
        auto middle = std::make_unique<EngineExprList>(kEntry);
        ParseMapleReply(*middle, context, word, own, 2, translator, kStopEntry);
        parts_.push_back(std::move(middle));
        parts_.push_back(otherwise ? std::make_unique<EngineExprList>(kEntry) : std::move(items[i]));
        ++rows_;
    }
    Skip(text, position, end, ')');
    return result;
}

// Rows of cells: Maple's [[a, b], [c, d]] (after "matrix(["), or the
// bracket syntax's {{a, b}, {c, d}}.
int EngineMatrixNode::ReadNested(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                                 bool bracket)
{
    // The second brace is optional here, so a plain {a, b} is read as a single row. The other
    // syntax steps over three characters at once, as for "([[" before the first cell.
    if (bracket) {
        Skip(text, position, end, '{');
        Skip(text, position, end, '{');
    } else {
        position = std::min(end, position + 3);
    }
    rows_ = 1;
    unsigned columns = 1;
    columns_ = 1;
    int result = 0;
    while (position < end && parts_.size() < kMaxCells) {
        const std::size_t before = position;
        auto cell = std::make_unique<EngineExprList>(kEntry);
        result = ParseMapleReply(*cell, context, text, position, end, translator, kStopEntry);
        parts_.push_back(std::move(cell));
        if (result != 0 || position == before) {
            --rows_;
            break;
        }
        // A row ends at a closing bracket followed by a comma. In "[[a, b], [c, d]]" the bracket
        // after b passes, so rows_ becomes 2 and columns_ 2. The bracket after d is followed by
        // another bracket, fails the test and ends the matrix.
        const bool rowEnds = position + 1 < end && text[position + 1] == ',' && (!bracket || text[position] == '}');
        if (position < end && text[position] == ',') {
            ++columns;
            ++position;
            SkipSpaces(text, position, end);
        } else if (rowEnds) {
            ++rows_;
            columns_ = columns;
            columns = 1;
            position += 2;
            if (bracket) {
                // Everything up to the next row's brace.
                while (position < end && text[position] != '{') ++position;
                Skip(text, position, end, '{');
            } else {
                SkipSpaces(text, position, end);
                Skip(text, position, end, '[');
            }
        } else {
            // No comma and no further row: the length of the last row becomes the column count,
            // and the closing brackets are stepped over, clamped to the end.
            columns_ = columns;
            position = std::min(end, position + (bracket ? 2 : 3));
            break;
        }
    }
    // A reply with rows of different lengths (or cut short) is not a
    // matrix: the cells are kept as one row.
    if (rows_ * columns_ != parts_.size()) {
        rows_ = 1;
        columns_ = static_cast<unsigned>(parts_.size());
    }
    return result;
}

int EngineMatrixNode::ReadMapleArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                                    int code)
{
    // The readers append to parts_, and ReadNested compares its size with rows_ times columns_, so
    // cells left from earlier would upset the result.
    parts_.clear();
    // For these two codes two characters stand before the list and are stepped over first, since
    // ReadList starts parsing a cell right at the position it is given.
    if (code == 11008 || code == 11009) {
        position = std::min(end, position + 2);
        return ReadList(context, text, position, end, translator);
    }
    if (code == 10014) return ReadList(context, text, position, end, translator);
    if (code == 11037) return ReadPiecewise(context, text, position, end, translator);
    return ReadNested(context, text, position, end, translator, false);
}

// Nested lists {{a, b}, {c, d}}: a row per inner list.
int EngineMatrixNode::ReadBracketArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                                      MathTranslator& translator, int code)
{
    parts_.clear();
    const int result = ReadNested(context, text, position, end, translator, true);
    EngineManager* manager = translator.Manager();
    // A single row becomes a column when the manager's shape is 0, so 1 by 3 turns into 3 by 1.
    // Only the counts are exchanged, because the cells of one row and of one column are stored in
    // the same order.
    if (code == 10014 && rows_ == 1 && manager && manager->VectorShape() == 0) {
        rows_ = columns_;
        columns_ = 1;
    }
    return result;
}

int EngineMatrixNode::ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                                    int code)
{
    return ReadMapleArgs(context, text, position, end, translator, code);
}

// ---- Writing ----

void EngineMatrixNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    // The translator is told about the piecewise form in every dialect, but TeX goes on below,
    // since there it is laid out as a matrix behind a brace.
    if (isPiecewise_) {
        translator.SetPiecewise(true);
        if (dialect != kDialectTeX) {
            WritePiecewise(out, translator, dialect);
            return;
        }
    }
    if (dialect == kDialectBracket) {
        WriteBracket(out, translator);
        return;
    }
    // Reached for TeX and the engines other than the bracket one, which has already returned, so
    // the bracket dialect does not set this feature.
    translator.SetUsedFeature(2);
    if (dialect == kDialectTeX) {
        if (parts_.empty()) {
            if (base_) base_->WriteEngineInput(out, translator, dialect);
            return;
        }
        WriteTeX(out, translator);
        return;
    }
    if (parts_.empty()) WriteReference(out, translator, dialect);
    else WriteCells(out, translator, dialect);
}

// Writes the cells in the document's own matrix markup. An enclosing fence or the piecewise brace
// is drawn as separate delimiters around it; only without them does the manager's matrix style
// supply a letter for the head, so the two are not combined.
void EngineMatrixNode::WriteTeX(ByteBuffer& out, MathTranslator& translator) const
{
    const int fence = translator.Command() == compute::kFillMatrix ? 0 : translator.MatrixFence();
    const bool fenced = fence != 0 || isPiecewise_;
    if (fenced)
        engine_delim::PutSized(out, true, isPiecewise_ ? engine_delim::kBrace : fence == 1 ? engine_delim::kBracket : engine_delim::kParen);
    char letter = 0;
    if (!fenced) {
        EngineManager* manager = translator.Manager();
        switch (manager ? manager->MatrixStyle() : 0) {
        case 1: letter = 'b'; break;
        case 2: letter = 'B'; break;
        case 5: letter = 'p'; break;
        case 7: letter = 's'; break;
        case 8: letter = 'm'; break;
        default: break;
        }
    }
    char head[64];
    // Columns come before rows here: 2 rows of 3 columns start with \MATRIX{3,2}. The buffer holds
    // even the largest unsigned counts.
    if (letter) std::snprintf(head, sizeof head, "\\MATRIX[%c]{%u,%u}{c}\\VR", letter, columns_, rows_);
    else std::snprintf(head, sizeof head, "\\MATRIX{%u,%u}{c}\\VR", columns_, rows_);
    Put(out, head);
    // A rule group per column and the closing one, as the document's
    // matrices have them.
    for (unsigned c = 0; c < columns_; ++c) Put(out, "{,,c,,,}");
    Put(out, "{,,,,,}\\HR{");
    for (unsigned r = 0; r < rows_; ++r) Put(out, " ,");
    Put(out, "}");
    // Empty cells still write their \CELL{} group, since the reader of this markup can place a
    // cell only by its order.
    for (unsigned i = 0; i < parts_.size(); ++i) {
        Put(out, "\\CELL{");
        // Index 1 of each group of three is the middle column, so its word is written directly as
        // text and the stored cell is not used.
        if (isPiecewise_ && i % 3 == 1) Put(out, "\\text{if}");
        else if (parts_[i] && !parts_[i]->IsEmpty()) parts_[i]->WriteEngineInput(out, translator, kDialectTeX);
        Put(out, "}");
    }
    // The fence test must match the one at the start, so that an opened delimiter gets its
    // partner. A piecewise brace is closed with kNone, which draws no right-hand brace.
    if (fenced)
        engine_delim::PutSized(out, false,
                               isPiecewise_ ? engine_delim::kNone
                               : fence == 1 ? engine_delim::kCloseBracket
                                            : engine_delim::kCloseParen);
}

void EngineMatrixNode::WritePiecewise(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    // Writes nothing at all unless there is room for a value and a condition in each row; the
    // bracket dialect insists on exactly three columns.
    if (parts_.empty() || (dialect == kDialectBracket ? columns_ != 3 : columns_ < 2)) return;
    auto cell = [&](unsigned index) -> const EngineExprList* {
        const EngineExprList* c = Part(index);
        return c && !c->IsEmpty() ? c : nullptr;
    };
    Put(out, dialect == kDialectBracket ? "Which[" : "piecewise(");
    for (unsigned r = 1; r <= rows_; ++r) {
        // The value is the first cell of the row and the condition the last, so the "if" between
        // them is passed over. With three columns, row 2 uses cells 4 and 6.
        const EngineExprList* value = cell((r - 1) * columns_ + 1);
        const EngineExprList* condition = cell(r * columns_);
        if (r > 1) Put(out, ",");
        // Maple takes a flat list with the condition first. Rows "v1 if c1" and a final v2 with no
        // condition become piecewise(c1,v1,v2).
        if (dialect == kDialectMaple) {
            if (condition && r < rows_) {
                condition->WriteEngineInput(out, translator, dialect);
                Put(out, ",");
            }
            if (value) value->WriteEngineInput(out, translator, dialect);
        } else if (dialect == kDialectBracket) {
            if (condition) condition->WriteEngineInput(out, translator, dialect);
            Put(out, ",");
            if (value) value->WriteEngineInput(out, translator, dialect);
        } else {
            Put(out, "[");
            if (condition) {
                condition->WriteEngineInput(out, translator, dialect);
                Put(out, ",");
            }
            if (value) value->WriteEngineInput(out, translator, dialect);
            Put(out, "]");
        }
    }
    Put(out, dialect == kDialectBracket ? "]" : ")");
}

// Writes the base inside eval( ), wrapped in a call chosen by the exponent. For a base A in Maple,
// the exponent T gives transpose(eval(A)), and the exponent 2 gives wyrpwr(eval(A),2).
void EngineMatrixNode::WriteReference(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    const bool maple = dialect == kDialectMaple;
    bool exponentFollows = false;
    if (exponent_) {
        const EngineExprNode* first = exponent_->ChildAt(1);
        ByteBuffer letter;
        // The first item is written to a scratch buffer so it can be compared as text. If it is
        // not a character node, the text stays empty and the general power form is taken.
        if (first && first->Kind() == kChar) first->WriteEngineInput(letter, translator, kDialectTeX);
        const std::string ch(letter.GetData() ? letter.GetData() : "", letter.GetLength());
        if (ch == "T") {
            Put(out, maple ? "transpose(" : "linalg::transpose(");
        } else if (ch == "H") {
            Put(out, maple ? "htranspose(" : "wyrhtranspose(");
        } else {
            Put(out, "wyrpwr(");
            exponentFollows = true;
        }
    }
    EngineManager* manager = translator.Manager();
    // In pending mode 2 the base is written bare, without eval( ) around it.
    const bool defining = manager && manager->PendingMode() == 2;
    if (!defining) Put(out, "eval(");
    if (base_) base_->WriteEngineInput(out, translator, dialect);
    if (!defining) Put(out, ")");
    if (exponentFollows) {
        Put(out, ",");
        exponent_->WriteEngineInput(out, translator, dialect);
    }
    // Each of the three exponent forms opened one parenthesis, so a single one closes whichever
    // was used.
    if (exponent_) Put(out, ")");
}

// Writes the cells for Maple or MuPAD. A plain 2 by 2 matrix gets a leading word and its counts,
// then (2,2,[a,b,c,d]) in Maple but (2,2,[[a,b],[c,d]]) in MuPAD.
void EngineMatrixNode::WriteCells(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    const bool maple = dialect == kDialectMaple;
    const int k = translator.Command();
    const bool plotItem = maple && compute::IsPlot(k);
    const bool flat = maple && (k == compute::kPlot3DTube || k == compute::kPlot2DParametric || k == compute::kPlot2DPolarParametric);
    const bool vector = IsVector() && !translator.MatrixContext();
    bool block = false;
    for (const auto& cell : parts_) block = block || (cell && cell->IsMatrix());
    // Looks back at what is already in the output: once "transpose" occurs there, a Maple vector
    // is written in the counted form, which states its rows and columns, instead of vector( ).
    const std::string written(out.GetData() ? out.GetData() : "", out.GetLength());
    const bool noTranspose = written.find("transpose") == std::string::npos;
    // Plots of points need a bracket around each point, so two or three columns are grouped by row
    // even for Maple, whose matrices are otherwise one flat list.
    const bool pairs = (k == compute::kPlot2DRect || k == compute::kPlot2DLog || k == compute::kPlot2DLogLog) && !flat && columns_ == 2;
    const bool triples = k == compute::kPlot3DRect && !flat && columns_ == 3 && rows_ > 1;
    const bool rows = !maple && !flat;
    const bool grouped = pairs || triples || rows;

    if (!plotItem) {
        if (maple && vector && noTranspose) {
            Put(out, "vector(");
        } else {
            if (block) Put(out, "blockmatrix");
            else engine_words::WriteEngineWord(out, EngineKindOf(dialect), 10008);
            char counts[32];
            std::snprintf(counts, sizeof counts, "(%u,%u,", rows_, columns_);
            Put(out, counts);
        }
    }
    // Block matrices and the flat Maple plots go without the outer bracket. The same condition
    // closes it further down, so both must be changed together.
    if (!block && (!flat || !maple)) Put(out, "[");
    if (grouped) Put(out, "[");
    const unsigned n = static_cast<unsigned>(parts_.size());
    for (unsigned d = 1; d <= n; ++d) {
        if (const EngineExprList* cell = parts_[d - 1].get(); cell && !cell->IsEmpty()) cell->WriteEngineInput(out, translator, dialect);
        if (d == n) break;
        // Closes one group and opens the next. The final cell has already left the loop, so no
        // empty group follows it. Testing columns_ first avoids a remainder by zero.
        const bool groupEnd = (triples && d % 3 == 0) || (pairs && d % 2 == 0) || (rows && columns_ && d % columns_ == 0);
        Put(out, groupEnd ? "],[" : ",");
    }
    if (grouped) Put(out, "]");
    // Marks the end of the cells inside the list bracket, where ReadList looks for it if the
    // engine sends the list back.
    if (maple && translator.Sentinel()) Put(out, ",killme");
    if (!block && (!flat || !maple)) Put(out, "]");
    if (!plotItem) Put(out, ")");
}

void EngineMatrixNode::WriteBracket(ByteBuffer& out, MathTranslator& translator) const
{
    const int d = kDialectBracket;
    if (parts_.empty()) {
        if (!exponent_) {
            if (base_) base_->WriteEngineInput(out, translator, d);
            return;
        }
        Put(out, "wyrpwr[");
        if (base_) base_->WriteEngineInput(out, translator, d);
        Put(out, ",");
        const EngineExprNode* first = exponent_->ChildAt(1);
        ByteBuffer letter;
        // The count is tested before first is used, so an empty exponent is not dereferenced. It
        // also means that only a lone letter gets the short form; a longer exponent is written out
        // as an expression.
        if (exponent_->ChildCount() == 1 && first->Kind() == kChar) first->WriteEngineInput(letter, translator, kDialectTeX);
        const std::string ch(letter.GetData() ? letter.GetData() : "", letter.GetLength());
        if (ch == "T" || ch == "H") Put(out, ch);
        else if (ch == "*") Put(out, "C");
        else exponent_->WriteEngineInput(out, translator, d);
        Put(out, "]");
        return;
    }
    Put(out, "{");
    // Outside a matrix context a vector loses its inner braces whichever way it lies, giving
    // {a,b,c}. Inside one, a column keeps them, as {{a},{b},{c}}, so that its direction is not
    // lost.
    const bool flatVector = IsVector() && !translator.MatrixContext();
    for (unsigned r = 0; r < rows_; ++r) {
        if (r) Put(out, ",");
        if (!flatVector) Put(out, "{");
        for (unsigned c = 0; c < columns_; ++c) {
            if (c) Put(out, ",");
            if (EngineExprList* cell = Entry(r, c); cell && !cell->IsEmpty()) cell->WriteEngineInput(out, translator, d);
        }
        if (!flatVector) Put(out, "}");
    }
    Put(out, "}");
}

// Writes the cells as a list that ends in a closing brace, splitting it into further groups for
// some commands. The opening brace goes before cell braceIndex, counted from 1: with 2, the cells
// a, b, c give a,{b,c}. An index of 0 matches no cell, so the brace must then come from elsewhere.
void EngineMatrixNode::WriteEntrySet(ByteBuffer& out, MathTranslator& translator, int dialect, unsigned braceIndex) const
{
    const int k = translator.Command();
    const unsigned n = static_cast<unsigned>(parts_.size());
    unsigned start = 1;
    if (k == compute::kSimplexFeasible && n) {
        ByteBuffer first;
        if (parts_[0]) parts_[0]->WriteEngineInput(first, translator, dialect);
        const std::string text(first.GetData() ? first.GetData() : "", first.GetLength());
        // A first cell without a relation sign is not a constraint, so it is left out and the set
        // starts at the second cell: x+y, x<4 gives {x<4}.
        if (text.find_first_of("=<>") == std::string::npos) {
            start = 2;
            Put(out, "{");
        }
    }
    bool switched = false;
    bool afterSwitch = false;
    bool firstRule = true;
    for (unsigned i = start; i <= n; ++i) {
        const EngineExprList* cell = parts_[i - 1].get();
        bool rule = false;
        if (k == compute::kSolveODESeries && dialect == kDialectBracket && cell && cell->ChildAt(1) &&
            cell->ChildAt(1)->Kind() == kFunction && static_cast<const EngineFunctionNode*>(cell->ChildAt(1))->AppliedVariable()) {
            rule = true;
            // The split happens once, before the first such cell; later ones join the same group.
            // Since "},{" already holds a comma, afterSwitch suppresses the usual one.
            if (firstRule) {
                Put(out, "},{");
                firstRule = false;
                afterSwitch = true;
            }
        }
        if (i > start && !afterSwitch) Put(out, ",");
        afterSwitch = false;
        if (i == braceIndex) Put(out, "{");
        const bool wrap = k == compute::kSolveNumeric && dialect == kDialectBracket && switched;
        if (wrap) Put(out, "{");
        // The rule flag covers only this cell and is taken back right after it, so that it does
        // not reach the next cell or the caller's later output.
        translator.SetRule(rule);
        if (cell && !cell->IsEmpty()) cell->WriteEngineInput(out, translator, dialect);
        translator.SetRule(false);
        if (wrap) Put(out, "}");
        // Looks ahead to the next cell, which is parts_[i] because i counts from 1, and starts a
        // new group before the first one that matches. In the bracket dialect each cell after that
        // gets its own braces: e, u, v with the split at u gives e},{{u},{v}}.
        if (k == compute::kSolveNumeric && !switched && i < n) {
            const EngineExprList* next = parts_[i].get();
            bool member = false;
            if (next)
                for (const auto& item : next->Items())
                    member = member || item->Kind() == 19 || (item->Kind() == kChar && item->ContainsChar(u'\u232C'));
            if (member || (next && next->ContainsChar(u'\u232C'))) {
                Put(out, "},{");
                switched = true;
                afterSwitch = true;
            }
        }
    }
    Put(out, "}");
}
