/*
 * Implements the concrete grid kinds built on GridNode: matrices, tables, display equations and
 * multi-line scripts, and registers the functions that make them. A request at a caret inside a
 * cell goes first to that cell's content, with the style converted by ChildStyle, and the grid
 * acts on it only when the content gives no answer. A display also keeps rowInfos_, one entry per
 * row with numbering, tag, label and trailing text, which has to change in step with the rows, the
 * cells and environment_. Layout takes margins and spacing from the tags in force. For a display,
 * FinishLayout then lines up the cells and stores the row numbers in the layout record, from which
 * Draw later paints them.
 */
#include "grid/GridKinds.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "AppAlerts.h"
#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DimenDevice.h"
#include "DrawFacade.h"
#include "EngineRequest.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "NodeFactory.h"
#include "RequestRouting.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "grid/GridColumnSpec.h"
#include "grid/GridText.h"
#include "math/ScriptNode.h"
#include "text/CellListNode.h"
#include "text/SpaceNode.h"
#include "text/ObjectText.h"
#include "FontMetricIds.h"
#include "TagPropertyIds.h"
#include "AlertIds.h"
#include "RequestCodes.h"

namespace {


// A real-valued tag property (a factor, or a decimal text); the fallback
// when the tags in force have none.
double TagReal(TextDrawState* state, int id, double fallback)
{
    // Looks in three places in turn: a positive real factor, then a text such as "1.5" parsed to
    // 1.5, then an integer. A stored integer is returned as it is, so an integer 0 gives 0 and not
    // the fallback.
    if (!state || !state->Tags()) return fallback;
    // The screen tags keep their scale factors as reals; 0 stands for none.
    double factor = 0;
    if (state->Tags()->GetFactorForContext(state->Context(), id, factor) && factor > 0) return factor;
    TextString text;
    if (!state->Tags()->GetTextForContext(state->Context(), id, text, nullptr, 0) || text.IsEmpty()) {
        std::int32_t value = 0;
        if (state->Tags()->GetIntForContext(state->Context(), id, value, nullptr, 0)) return value;
        return fallback;
    }
    return std::atof(text.c_str());
}

// An integer tag property (a length in device units); 0 when absent.
std::int32_t TagLength(TextDrawState* state, int id)
{
    if (!state || !state->Tags()) return 0;
    std::int32_t value = 0;
    // Zero and negative lengths read as absent, so the std::max calls in ComputeCellSpacing then
    // see a minimum of 0, which imposes nothing.
    if (!state->Tags()->GetIntForContext(state->Context(), id, value, nullptr, 0) || value <= 0) return 0;
    return value;
}

// The name class of the label keys a display reports.
constexpr std::int32_t kLabelNameClass = 4;

// Offers a label key to the context (detail: what happened to it); false
// when the context refuses it. An empty key is not offered.
bool OfferLabel(DocumentContext* context, TextString key, std::int32_t detail, const TextString* old = nullptr)
{
    // The key is passed by value, so trimming leaves the caller's text as it was. The caller
    // stores its own copy and has to trim it itself where that matters.
    key.Trim();
    // With no context there is nobody to refuse the label, so the answer is true and the caller
    // keeps it. An empty key also counts as accepted.
    if (!context || key.IsEmpty()) return true;
    objtext::NameKeyRecord record{key, kLabelNameClass, old ? *old : TextString(), old != nullptr};
    // An answer of 1 is the refusal; any other value lets the caller keep the key.
    return objtext::Notify(context, objtext::kChangeNames, detail, &record) != 1;
}

// The part of a label-options text after its first comma (empty without).
TextString AfterComma(const TextString& text)
{
    const std::string all(text.c_str());
    const std::size_t comma = all.find(',');
    return TextString(comma == std::string::npos ? "" : all.substr(comma + 1).c_str());
}

// Partner of AfterComma: the comma stays with this half, so the two halves joined give the text
// back. "a,b,c" splits into "a," and "b,c". Without a comma the whole text is returned here and
// AfterComma returns an empty one.
TextString UpToComma(const TextString& text)
{
    const std::string all(text.c_str());
    const std::size_t comma = all.find(',');
    return TextString(comma == std::string::npos ? all.c_str() : all.substr(0, comma + 1).c_str());
}

// Alignment groups of the display environments: 0 no alignment, 1 paired
// points, 2 three parts.
int AlignmentGroup(std::int32_t environment)
{
    // FinishLayout asks only whether the group is 0. An environment not listed here falls into
    // group 1, so a new one that should not be aligned has to be added to the first set of cases.
    switch (environment) {
    case 0:
    case 4:
    case 5:
    case 6:
    case 10:
    case 11:
    case 15: return 0;
    case 1:
    case 7: return 2;
    default: return 1;
    }
}

// The program-wide margin of a "multline" display (points, 16.16).
std::int32_t gMultlineIndent = 10 * 65536;

}  // namespace

// ---- MatrixNode --------------------------------------------------------------------------------

MatrixNode::MatrixNode(DocumentContext* context, int rows, int columns, std::int32_t alignment, std::int32_t verticalPosition,
                       std::uint16_t style, std::int32_t delimiterStyle)
    : GridNode(kKindMatrix, style)
{
    Setup(rows, columns, alignment, verticalPosition, delimiterStyle, context);
}

// Two matrices can match only when they have the same kind, row count, column count and number of
// cells. The cell count is compared as well because a cell may span several places, so equal
// dimensions do not prove an equal division into cells. An empty matrix is answered before any
// size is compared: 2 in mode 0, otherwise 0.
std::int32_t MatrixNode::FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to,
                                     AttrChain** outStart, AttrChain** outEnd, DocumentContext* context)
{
    auto* other = dynamic_cast<GridNode*>(pattern);
    if (!other || other->Kind() != Kind()) return 0;
    if (IsEmpty()) return mode == 0 ? 2 : 0;
    if (other->RowCount() != RowCount() || other->ColumnCount() != ColumnCount() || other->Cells().Count() != Cells().Count()) return 0;
    return GridNode::FindPattern(pattern, mode, flags, from, to, outStart, outEnd, context);
}

std::unique_ptr<Element> MatrixNode::Clone(DocumentContext* context) const
{
    return std::unique_ptr<Element>(new MatrixNode(*this, context));
}

// An odd style gives 0x302; an even one keeps its low byte under 0x300, so 0x0104 becomes 0x304
// and 0x0105 becomes 0x302. The result is always even, and converting it a second time changes
// nothing.
std::uint16_t MatrixNode::ChildStyle(std::uint16_t style) const
{
    if (style & 1) return 0x302;
    return static_cast<std::uint16_t>(0x300 | (style & 0xFF));
}

void MatrixNode::ComputeCellMargins(TextDrawState* state, GridLayoutRecord& record)
{
    // PropertyBase() is the first of four consecutive property ids: vertical margin factor,
    // horizontal margin factor, vertical outer factor and horizontal outer factor. This method
    // uses the first two and ComputeCellSpacing the last two, so the order of the ids must not
    // change.
    const int base = PropertyBase();
    // The metric is the full gap between neighbouring cells and each side gets half of it. A
    // metric of 40 with a factor of 1.5 gives 40 * 1.5 * 0.5 = 30 on the left and 30 on the right.
    // The cast drops any fraction.
    const auto h = static_cast<std::int32_t>(gridtext::FontMetric(state, fontmetric::kCellMarginHorizontal) *
                                             TagReal(state, base + 1, 1.0) * 0.5);
    const auto v = static_cast<std::int32_t>(gridtext::FontMetric(state, fontmetric::kCellMarginVertical) * TagReal(state, base, 1.0) *
                                             0.5);
    record.marginLeft = record.marginRight = h;
    record.marginTop = record.marginBottom = v;
}

void MatrixNode::ComputeCellSpacing(TextDrawState* state, GridLayoutRecord& record, LineState*, std::int32_t, std::int32_t)
{
    const int base = PropertyBase();
    auto vertical = static_cast<std::int32_t>(gridtext::FontMetric(state, fontmetric::kTableOuterVertical) * TagReal(state, base + 2, 1.0));
    auto horizontal = static_cast<std::int32_t>(gridtext::FontMetric(state, fontmetric::kTableOuterHorizontal) *
                                                TagReal(state, base + 3, 1.0));
    // The minimum ids are ordered the other way round from the factors: horizontal first, vertical
    // second. The minimum is applied after scaling, so a small factor cannot push the spacing
    // below it.
    const int minimum = MinimumSpacingBase();
    vertical = std::max(vertical, TagLength(state, minimum + 1));
    horizontal = std::max(horizontal, TagLength(state, minimum));
    record.outerH = horizontal;
    record.outerV = vertical;
}

std::unique_ptr<Element> MatrixNode::NewCellContent() const { return std::make_unique<CellListNode>(kKindEntry, ChildStyle(Argument())); }

void MatrixNode::EmptyCellExtent(TextDrawState* state, Extent& out)
{
    out = Extent{gridtext::FontMetric(state, fontmetric::kAscent), gridtext::FontMetric(state, fontmetric::kDescent),
                 gridtext::FontMetric(state, fontmetric::kSpaceWidth)};
}

// ---- Requests -----------------------------------------------------------------------------------

namespace {

constexpr std::int32_t kReqAlign = req::ReqCode1;

// The pair in slot 0 of a modify request names the type of object it is meant for. Checking it
// keeps a grid from applying an edit addressed to an object of another type that happens to
// enclose or contain it.
bool NamesType(const EngineRequest& request, std::int32_t type)
{
    IdPair pair;
    return request.GetPair(0, pair) && pair.First() == type;
}

}  // namespace

// Takes over both parts. For a grid type other than 2 the answer is null and the parts are
// destroyed with the parameters, so a caller that still needs them must check GridType() first. A
// null head or tail leaves the cell that the constructor made in place. Cell indices start at 1.
std::unique_ptr<GridNode> MatrixNode::MakeStack(std::unique_ptr<Element> head, std::unique_ptr<Element> tail, std::int32_t alignment,
                                                DocumentContext* context)
{
    if (GridType() != 2) return nullptr;
    auto stack = std::make_unique<MatrixNode>(context, 2, 1, alignment, VerticalPosition(), Argument(), 0);
    if (head) stack->Cells().CellAtIndex(1)->SetContent(std::move(head));
    if (tail) stack->Cells().CellAtIndex(2)->SetContent(std::move(tail));
    return stack;
}

// The property request of a selection (or of the caret's cell) handed to
// the dialogs through the queue; true when one was built.
bool RouteProperties(GridNode& grid, AttrChain* start, AttrChain* end, TextDrawState* state)
{
    std::unique_ptr<EngineRequest> request = grid.MakePropertyRequest(nullptr, start, end, state);
    if (!request) return false;
    RouteRequest(*request, true);
    return true;
}

// The value of where tells where the caret stands: 3 is inside the grid, and 1 and 2 are the two
// outer sides. An answer of 0 means the request was not taken and the caller may try elsewhere. 32
// means that outPosition now carries content which has to replace the grid.
std::uint16_t MatrixNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                         DocumentContext* context, TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition,
                                         std::uint32_t* flags)
{
    style = ChildStyle(style);
    if (where == 3 && position && position->Next()) {
        if (Element* content = PeekChild(position->Index())) {
            const std::uint16_t answer = content->ApplyRequestAt(request, 3, position->Next(), style, context, tagState, modified, a,
                                                                 outPosition, flags);
            if (answer) {
                // The content may have changed size, so the stored layout of this grid is stale
                // even though the grid itself did nothing. The column formats are marked as well,
                // because the cell may no longer agree with them.
                SetRecordValueTree(0, 0, false);
                formats_.synchronised = false;
                return answer;
            }
        }
    }
    bool changed = false;
    std::uint16_t answer = 0;
    const std::int32_t code = request.Code();
    switch (code) {
    case req::ReqDeleteRight:
    case req::ReqDeleteLeft: {
        // From outside, a deletion reaches the grid only when it moves towards it: delete-right
        // from side 1 or delete-left from side 2. JoinCells then gets no position, because the
        // caret is in no cell.
        if (where == 3 || (code == req::ReqDeleteRight && where == 1) || (code == req::ReqDeleteLeft && where == 2)) {
            std::unique_ptr<Element> out;
            AttrChain* caret = nullptr;
            answer = JoinCells(code, context, where == 3 ? position : nullptr, &out, &caret);
            if (answer == 32 && out && outPosition) {
                // The caller puts the content in the grid's place.
                if (!caret) caret = out->CreatePosition(2, 0, 0);
                // The caller finds the replacement through the caret's Node(), so ownership passes
                // over only when the caret is rooted in that very content. Otherwise the caret is
                // deleted here, the content is freed by its unique_ptr, and the answer drops to 1
                // so that the caller does not look for a replacement.
                if (caret && caret->Node() == out.get()) {
                    out.release();
                    *outPosition = caret;
                } else {
                    delete caret;
                    answer = 1;
                }
            } else {
                delete caret;
            }
            changed = answer != 0;
        }
        break;
    }
    case req::ReqModifyObject:
        answer = 1;
        // The request counts as answered even when it names another type, but the grid is marked
        // as changed only when EditGrid returns 1.
        if (NamesType(request, GridType()) && EditGrid(request, context, where == 3 ? position : nullptr, nullptr) == 1) changed = true;
        break;
    case req::ReqSplit:
        if (where == 3 && position) {
            answer = BreakLine(context, position);
            changed = answer != 0;
        }
        break;
    case req::ReqMoveUp:
    case req::ReqMoveDown:
        if (where == 3 && position) answer = MoveVertically(position, code == req::ReqMoveUp, tagState) ? 1 : 0;
        break;
    case req::ReqProperties:
        RouteProperties(*this, where == 3 ? position : nullptr, where == 3 ? position : nullptr, tagState);
        answer = 1;
        break;
    case req::ReqQueryObjectKind:
        // Answered only from inside a cell; the grid describes itself either way.
        AddToRequest(request, 0, 0, 0);
        answer = where == 3 ? 1 : 0;
        break;
    case req::ReqNextField:
    case req::ReqPreviousField:
        if (where == 3 && position) {
            const int index = NeighbourCell(position, code == req::ReqNextField);
            CellAt(index, true);
            PlacePosition(position, index, 1);
            answer = 1;
        }
        break;
    case req::ReqFillMatrix: {
        if (GridType() != 2) break;
        void* source = nullptr;
        auto* grid = request.GetPointer(3, source) ? dynamic_cast<GridNode*>(static_cast<Element*>(source)) : nullptr;
        std::int32_t r0 = 1, c0 = 1, r1 = 1, c1 = 1;
        request.GetInteger(6, r0);
        request.GetInteger(7, c0);
        request.GetInteger(1, r1);
        request.GetInteger(9, c1);
        // The request counts rows and columns from 1 with both ends included, while CellRange
        // counts from 0 with the end excluded. Rows 2 to 3 and columns 1 to 4 become firstColumn
        // 0, firstRow 1, endColumn 4, endRow 3. Bounds missing from the request stay 1, and a
        // reversed range or a missing source changes nothing.
        if (grid && r0 >= 1 && c0 >= 1 && r1 >= r0 && c1 >= c0) {
            PasteCells(*grid,
                       CellRange{static_cast<std::uint16_t>(c0 - 1), static_cast<std::uint16_t>(r0 - 1), static_cast<std::uint16_t>(c1),
                                 static_cast<std::uint16_t>(r1)},
                       context);
            changed = true;
        }
        answer = 1;
        break;
    }
    default: break;
    }
    if (changed) {
        // The flag is only ever raised here, never cleared, so a caller can pass the same one
        // through several requests and learn whether any of them changed something.
        if (modified) *modified = true;
        SetRecordValueTree(0, 0, false);
    }
    return answer;
}

// Handles a selection. When both ends lie in one cell, its content is asked first and the grid
// fills in for what the content leaves. When they lie in different cells, the selection is turned
// into a rectangle of cells and the content is not asked. Both ends must reach inside a cell, or
// nothing is done.
std::uint32_t MatrixNode::ApplyRequestToRange(EngineRequest& request, AttrChain* start, AttrChain* end, std::uint16_t style,
                                              TextDrawState* tagState, DocumentContext* context, bool* modified, AttrChain** outPosition,
                                              std::uint32_t* flags)
{
    style = ChildStyle(style);
    if (!start || !end || !start->Next() || !end->Next()) return 0;
    bool changed = false;
    std::uint32_t answer = 0;
    const std::int32_t code = request.Code();
    if (start->Index() == end->Index()) {
        Element* content = PeekChild(start->Index());
        if (!content) return 0;
        answer = content->ApplyRequestToRange(request, start->Next(), end->Next(), style, tagState, context, modified, outPosition, flags);
        // The low 16 bits decide whether the content took the request. Bits above them do not stop
        // the grid from trying, and they are returned unchanged when the grid has no answer of its
        // own.
        if (answer & 0xFFFF) {
            SetRecordValueTree(0, 0, false);
            formats_.synchronised = false;
            return answer;
        }
        if (code == req::ReqModifyObject && NamesType(request, GridType())) {
            changed = EditGrid(request, context, start, end) == 1;
            answer = 1;
        } else if (code == req::ReqProperties && RouteProperties(*this, start, end, tagState)) {
            answer = 1;
        } else if (code == req::ReqQueryObjectKind) {
            AddToRequest(request, 0, 0, 0);
            answer = 1;
        }
    } else {
        CellRange range = RangeOfPositions(start, end);
        switch (code) {
        case req::ReqProperties:
            // A matrix asks for whole rows or columns; a table takes any.
            if (RouteProperties(*this, start, end, tagState)) answer = 1;
            break;
        case kReqAlign: {
            std::int32_t alignment = 0;
            if (request.GetInteger(0, alignment)) {
                // Only the column part of the rectangle is passed on: the alignment is set by
                // column, whichever rows the selection covers.
                changed = SetColumnsAlignment(range.firstColumn, range.Columns(), alignment);
                answer = 1;
            }
            break;
        }
        case req::ReqModifyObject:
            if (NamesType(request, GridType())) {
                changed = EditGrid(request, context, start, end) == 1;
                answer = 1;
            }
            break;
        case req::ReqQueryObjectKind:
            AddToRequest(request, 0, 0, 0);
            answer = 1;
            break;
        case req::ReqPlacementTest: {
            std::int32_t only = 0;
            // With a first integer of 1 the sender only asks whether cells could be placed here.
            // The answer is yes and nothing is touched.
            if (request.GetInteger(0, only) && only == 1) {
                answer = 1;
                break;
            }
            void* pointer = nullptr;
            auto* source = request.GetPointer(1, pointer) ? dynamic_cast<GridNode*>(static_cast<Element*>(pointer)) : nullptr;
            if (!source || source->Kind() != Kind()) break;
            const int rows = range.Rows(), columns = range.Columns();
            const int r = source->RowCount(), c = source->ColumnCount();
            // A source of another width fits only when the selection covers the full height, since
            // whole columns are added or removed. With columns 2 to 4 selected (firstColumn 1,
            // endColumn 4) and a source of 2 columns, one column is deleted at 4 - 1 + 1 = 4 and
            // endColumn becomes 3. With a source of 5, two columns are inserted at 5 and endColumn
            // becomes 6. The branch below does the same for rows.
            if (r == rows && c != columns && rows == rowCount_) {
                if (c < columns) DeleteLines(true, range.endColumn - (columns - c) + 1, columns - c, context);
                else InsertLines(true, range.endColumn + 1, c - columns, context);
                range.endColumn = static_cast<std::uint16_t>(range.firstColumn + c);
            } else if (c == columns && r != rows && columns == columnCount_) {
                if (r < rows) DeleteLines(false, range.endRow - (rows - r) + 1, rows - r, context);
                else InsertLines(false, range.endRow + 1, r - rows, context);
                range.endRow = static_cast<std::uint16_t>(range.firstRow + r);
            } else if (r != rows || c != columns) {
                // Sizes that differ in both directions, or in one without the selection spanning
                // the whole grid, leave the request unanswered and the grid unchanged.
                break;
            }
            // The range must already have the size of the source here, which is why its end was
            // moved after the insertion or deletion above.
            PasteCells(*source, range, context);
            changed = true;
            answer = 1;
            break;
        }
        default: break;
        }
    }
    if (changed) {
        if (modified) *modified = true;
        SetRecordValueTree(0, 0, false);
    }
    return answer;
}

// ---- TableGridNode ------------------------------------------------------------------------------

TableGridNode::TableGridNode(DocumentContext* context, int rows, int columns, std::int32_t alignment, std::int32_t verticalPosition,
                             std::uint16_t style)
    : MatrixNode(style)
{
    // The kind is set before Setup, and Setup is called from this constructor and not from that of
    // MatrixNode. While a base constructor runs, virtual calls reach only the base versions; from
    // here they reach the table's own, such as NewCellContent.
    SetKind(kKindTable);
    Setup(rows, columns, alignment, verticalPosition, 0, context);
}

std::unique_ptr<Element> TableGridNode::Clone(DocumentContext* context) const
{
    return std::unique_ptr<Element>(new TableGridNode(*this, context));
}

// Table cells get a fixed style of 1 where a matrix derives it from its own argument, so the text
// of a table does not depend on the style the table was made with.
std::unique_ptr<Element> TableGridNode::NewCellContent() const { return std::make_unique<CellListNode>(kKindTableCell, 1); }

// ---- DisplayNode --------------------------------------------------------------------------------

DisplayNode::DisplayNode(DocumentContext* context, std::uint16_t flags, std::int32_t environment, const char* label)
    : GridNode(kKindDisplay, flags), environment_(environment), displayLabel_(label)
{
    displayLabel_.Trim();
    Setup(1, 1, 1, 2, 0, context);
    // Setup made one row, and rowInfos_ needs its matching entry at once: the request methods and
    // RowNumberText index it by row.
    rowInfos_.assign(1, DisplayRow{});
}

// The members to carry over are listed by hand, so a new member of DisplayNode has to be added
// here too. countedNumbers_ is not in the list; a copy waits for its own numbers through
// SetCountedNumbers.
DisplayNode::DisplayNode(const DisplayNode& source, DocumentContext* context)
    : GridNode(source, context), environment_(source.environment_), labelOptions_(source.labelOptions_),
      displayLabel_(source.displayLabel_), rowInfos_(source.rowInfos_), shortForm_(source.shortForm_), keptBody_(source.keptBody_),
      headerLabel_(source.headerLabel_), availableWidth_(source.availableWidth_)
{
    // A copy's labels are new to the context, which may refuse them.
    if (!OfferLabel(context, displayLabel_, objtext::kNameNew)) displayLabel_ = TextString();
    const TextString options = AfterComma(labelOptions_);
    // Just the part after the comma is a label. When the context refuses it, the options before it
    // survive: "opt,key" becomes "opt,".
    if (!options.IsEmpty() && !OfferLabel(context, options, objtext::kNameNew)) labelOptions_ = UpToComma(labelOptions_);
}

std::unique_ptr<Element> DisplayNode::Clone(DocumentContext* context) const
{
    return std::unique_ptr<Element>(new DisplayNode(*this, context));
}

std::unique_ptr<Element> DisplayNode::NewCellContent() const { return std::make_unique<ListNode>(kKindDisplayed, kStyleDisplayPart); }

void DisplayNode::ComputeCellMargins(TextDrawState* state, GridLayoutRecord& record)
{
    const auto h = static_cast<std::int32_t>(gridtext::FontMetric(state, fontmetric::kCellMarginHorizontal) *
                                             TagReal(state, TagProp::kCellMarginHorizontalFactor, 1.0) / 2);
    const auto v = static_cast<std::int32_t>(gridtext::FontMetric(state, fontmetric::kCellMarginVertical) *
                                             TagReal(state, TagProp::kCellMarginVerticalFactor, 1.0) / 2);
    record.marginLeft = record.marginRight = h;
    record.marginTop = record.marginBottom = v;
}

void DisplayNode::ComputeCellSpacing(TextDrawState* state, GridLayoutRecord& record, LineState* line, std::int32_t totalWidth, std::int32_t)
{
    record.outerV = static_cast<std::int32_t>(gridtext::FontMetric(state, fontmetric::kTableOuterVertical) *
                                              TagReal(state, TagProp::kTableOuterVerticalFactor, 1.0));
    const auto e = static_cast<std::int32_t>(gridtext::FontMetric(state, fontmetric::kTableOuterHorizontal) *
                                             TagReal(state, TagProp::kTableOuterHorizontalFactor, 1.0));
    // A display centres itself on the line it is given.
    const std::int32_t available = line && line->lineBase > 0 ? line->lineBase : availableWidth_;
    record.availableWidth = available;
    // With 1000 available, a total width of 600 and e at 20, the grid fits with its normal margins
    // (640 < 1000) and gets (1000 - 600) / 2 = 200 on each side. When it does not fit, or no width
    // is known, the plain margin e is used. The width is kept in the record so that PlaceOnLine
    // can tell when it no longer holds.
    record.outerH = (available > 0 && totalWidth + 2 * e < available) ? (available - totalWidth) / 2 : e;
}

void DisplayNode::EmptyCellExtent(TextDrawState* state, Extent& out)
{
    out = Extent{};
    if (!state || !state->Facade()) return;
    DrawExtent a{}, b{};
    state->RealizeFont();
    state->Facade()->LineExtent(a, state->Key(), state->Font(), true);
    state->Facade()->LineExtent(b, state->Key(), state->Font(), false);
    // The extent is measured both ways, and the larger height and depth are taken so that an empty
    // cell does not come out lower than either. The width is that of the first measurement.
    out = Extent{std::max(a.height, b.height), std::max(a.depth, b.depth), a.width};
}

// The alignment follows from the environment and the cell's place in the list, so this has to run
// again after any change to environment_ or to the number of cells. In environments 5 and 11 three
// cells get 1, 2 and 3: the first to one side, the last to the other, the middle one centred. A
// lone cell counts as the first and gets 1.
void DisplayNode::AlignCellsByEnvironment()
{
    const int count = cells_.Count();
    int index = 0;
    for (const auto& cell : cells_) {
        ++index;
        std::int32_t alignment = 1;
        if (environment_ == 5 || environment_ == 11) alignment = index == 1 ? 1 : (index == count ? 3 : 2);
        else if (environment_ == 4 || environment_ == 10) alignment = 2;
        cell->SetAlignment(alignment, false);
    }
}

// Builds a display of one row and one column from a body and a label, in environment 0. It answers
// kReadOk in either case: a body that was read keeps its source text in the cell, and one that was
// not goes into keptBody_, from which GetRangeText writes it back.
std::uint16_t DisplayNode::ReadShortForm(DocumentContext* context, const TextString& body, const TextString& label, TagProperties* tags)
{
    environment_ = 0;
    shortForm_ = true;
    columnCount_ = 1;
    rowCount_ = 1;
    formats_.Init(1, 1);
    separators_.Init(1);
    SetVerticalPosition(2);
    rowInfos_.assign(1, DisplayRow{});
    rowInfos_[0].label = label.c_str();
    auto cell = NewCell(1, NewCellContent());
    cell->SetRange(CellRange{0, 0, 1, 1});
    std::string lead, trail;
    // Blanks at the edges of the body are kept apart on the cell, since reading the content as
    // mathematics need not preserve them.
    gridtext::EdgeBlanks(body.c_str(), body.GetLength(), lead, trail);
    cell->SetEdgeBlanks(std::move(lead), std::move(trail));
    TextRun run(body.c_str(), body.GetLength(), tags);
    run.SetMathMode(2);
    const std::uint16_t answer = cell->Content()->ReadContent(context, kStyleDisplayPart, &run);
    keptBody_.clear();
    if (answer == kReadOk || answer == kReadEndOfText) {
        cell->KeepSource(body.c_str(), body.GetLength());
    } else {
        // A formula the reader cannot read is kept as written: the display
        // stays (empty on screen) and writes its body back, where a failed
        // reading lost the whole display from the saved paragraph.
        cell = NewCell(1, NewCellContent());
        cell->SetRange(CellRange{0, 0, 1, 1});
        keptBody_ = body.c_str();
    }
    cells_.Insert(std::move(cell), 0);
    AlignCellsByEnvironment();
    formats_.synchronised = true;
    return kReadOk;
}

// Reads either the short form or the full one: environment, column count, label and options in
// braces, then a group of rows. Each row is a kRow command with a group of cells followed by
// numbering, tag, label and trailing text. GetRangeText writes the same order, so the two must be
// changed together. Even when the result is kReadMalformed after the rows were begun, the grid is
// left with at least one complete row.
std::uint16_t DisplayNode::ReadContent(DocumentContext* context, std::uint16_t, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    TextString groups[4];
    int found = 0;
    for (; found < 4; ++found)
        if (!objtext::ReadBracedArgument(*scanner, groups[found], false)) break;
    if (found < 2) return kReadMalformed;
    // "\EQN{body}{label}": one equation.
    const char* first = groups[0].c_str();
    bool number = groups[0].GetLength() > 0;
    for (int i = 0; i < groups[0].GetLength(); ++i)
        if (first[i] < '0' || first[i] > '9') number = false;
    // Two groups alone mean the short form, even if the first is a number: "{2}{eq}" is the
    // equation 2 with label eq. With more groups, an all-digit first group is the environment. An
    // empty first group does not count as a number.
    if (!number || found == 2) return ReadShortForm(context, groups[0], groups[1], scanner->Tags());
    environment_ = std::clamp(std::atoi(groups[0].c_str()), 0, 15);
    const int columns = std::atoi(groups[1].c_str());
    // Columns are kept in 16 bits, and the cell ranges use the same width, so the count is limited
    // to 1 through 32767 before it is narrowed. Rows get the same upper limit in the loop below.
    if (columns <= 0 || columns > 0x7FFF) return kReadMalformed;
    columnCount_ = static_cast<std::uint16_t>(columns);
    displayLabel_ = groups[2];
    displayLabel_.Trim();
    if (!OfferLabel(context, displayLabel_, objtext::kNameRead)) displayLabel_ = TextString();
    if (found > 3) labelOptions_ = groups[3];
    formats_.Init(columns, 1);
    SetVerticalPosition(2);
    rowCount_ = 0;
    separators_.Init(0);

    std::uint16_t result = kReadOk;
    int kind = scanner->Next();
    if (kind != kTokGroupOpen) {
        result = kReadMalformed;
    } else {
        scanner->Token().consumed = 1;
        const std::uint16_t style = ChildStyle(Argument());
        for (;;) {
            kind = scanner->Next();
            if (kind != kTokCommand || scanner->Token().command != gridcode::kRow) break;
            scanner->Token().consumed = 1;
            TextString rowText;
            if (!objtext::ReadBracedArgument(*scanner, rowText, false) || rowCount_ >= 0x7FFF) {
                result = kReadMalformed;
                break;
            }
            TextRun row(rowText.c_str(), rowText.GetLength(), scanner->Tags());
            const int first = row.Next();
            if (first == kTokCommand && row.Token().command == gridcode::kDroppedRow) {
                // A row the display cannot hold: read, reported and dropped.
                ShowAlert(AlertWarning, alertid::kRowDropped);
                TextString skipped;
                // The four groups after a dropped row must still be taken off the scanner.
                // Otherwise the loop would meet a brace where it expects the next kRow and take
                // the rows to be finished.
                for (int parts = 0; parts < 4 && objtext::ReadBracedArgument(*scanner, skipped, false); ++parts) {}
                continue;
            }
            DisplayRow info;
            bool ok = first == kTokCommand && row.Token().command == gridcode::kCell;
            if (!ok && first != kTokEnd) {
                // Words between the rows rather than cells: kept as read, so
                // that the display and what follows it survive an edit.
                info.text = rowText.c_str();
                ok = true;
            } else {
                // A row with nothing in it also comes here, with ok false: no cell is read, the
                // row text is kept, and the loop further down supplies the empty cells. The count
                // is remembered so that a row failing at its third cell can take the first two out
                // again.
                const int cellsBefore = cells_.Count();
                for (int c = 0; ok && c < columns; ++c) ok = ReadAndAppendCell(context, style, &row);
                if (!ok) {
                    // Cells the formula reader cannot read (a $ inside a
                    // formula, a construct it does not know): the row is
                    // kept as written, so that the display is not lost when
                    // its paragraph is saved.
                    while (cells_.Count() > cellsBefore) cells_.RemoveAt(cells_.Count());
                    info.text = rowText.c_str();
                    ok = true;
                }
            }
            // A row that ran short is filled with empty cells so that the
            // grid stays whole.
            while (cells_.Count() < (rowCount_ + 1) * columns) {
                auto cell = NewCell(1, NewCellContent());
                const int at = cells_.Count();
                cell->SetRange(CellRange{static_cast<std::uint16_t>(at % columns), static_cast<std::uint16_t>(rowCount_),
                                         static_cast<std::uint16_t>(at % columns + 1), static_cast<std::uint16_t>(rowCount_ + 1)});
                cells_.Insert(std::move(cell), 0);
            }
            ++rowCount_;
            TextString g;
            int parts = 0;
            std::string* slots[4] = {&info.numbering, &info.tag, &info.label, &info.after};
            for (; parts < 4 && objtext::ReadBracedArgument(*scanner, g, false); ++parts) slots[parts]->assign(g.c_str());
            // The row is stored before its groups are checked, so a row that breaks off early
            // still has its entry and rowInfos_ matches rowCount_ when reading stops.
            rowInfos_.push_back(info);
            if (!ok || parts < 4) {
                result = kReadMalformed;
                break;
            }
        }
        if (result == kReadOk) {
            if (scanner->Next() == kTokGroupClose) scanner->Token().consumed = 1;
            else result = kReadMalformed;
        }
    }
    if (rowCount_ == 0) {
        // Nothing usable: one empty row keeps the grid whole.
        rowCount_ = 1;
        cells_.Clear();
        for (int c = 0; c < columns; ++c) {
            auto cell = NewCell(1, NewCellContent());
            cell->SetRange(CellRange{static_cast<std::uint16_t>(c), 0, static_cast<std::uint16_t>(c + 1), 1});
            cells_.Insert(std::move(cell), 0);
        }
        rowInfos_.assign(1, DisplayRow{});
        result = kReadMalformed;
    }
    // The separators can be sized only now that the final number of rows is known, including the
    // case where one empty row was put in.
    separators_.Init(rowCount_);
    // A label in the header moves to the first row when that row has none, so that the row methods
    // find it there. headerLabel_ remembers where it came from: as long as the first row still
    // carries that label, GetRangeText writes it in the header again and leaves the row's group
    // empty.
    if (!displayLabel_.IsEmpty() && rowInfos_[0].label.empty()) {
        rowInfos_[0].label = displayLabel_.c_str();
        headerLabel_ = rowInfos_[0].label;
        displayLabel_ = TextString();
    }
    AlignCellsByEnvironment();
    formats_.synchronised = true;
    return result;
}

// A selection inside one cell yields that content's text alone, without any display around it.
// Anything wider is written as a complete display limited to the selected rows and columns.
// Returns the number of bytes added.
int DisplayNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    const std::uint32_t before = buffer.GetLength();
    if (start && end && start->Index() == end->Index() && start->Next() && end->Next()) {
        if (Element* content = PeekChild(start->Index())) content->GetRangeText(buffer, state, start->Next(), end->Next());
        return static_cast<int>(buffer.GetLength() - before);
    }
    const CellRange s = RangeOfPositions(start, end);
    const bool whole = s == WholeRange();
    gridtext::AppendCode(buffer, gridcode::kDisplay);
    // The short form has room for a body and a label only, so it is used just for a whole display
    // that still fits it. Methods that change numbering, rows or properties clear shortForm_ to
    // force the full form.
    if (shortForm_ && whole && rowCount_ == 1 && columnCount_ == 1 && environment_ == 0 && displayLabel_.IsEmpty()) {
        buffer.AppendByte('{');
        GridCell* cell = Cell(1);
        // The unread body is written only while the cell is still empty. Once something has been
        // typed into it, the cell's content takes over.
        if (!keptBody_.empty() && (!cell || !cell->Content() || cell->Content()->IsEmpty())) buffer.AppendText(keptBody_.c_str());
        else if (cell) cell->WriteInner(buffer, 1);
        buffer.AppendText("}{");
        gridtext::Append(buffer, rowInfos_.empty() ? std::string() : rowInfos_[0].label);
        buffer.AppendByte('}');
        return static_cast<int>(buffer.GetLength() - before);
    }
    std::int32_t code = environment_;
    // A single column cut from environment 3, 12 or 13 is written as environment 2, and one from 9
    // as 8. So one column of a display in environment 3 starts with "{2}{1}{", and reading it does
    // not yield an environment whose columns are missing.
    if (s.Columns() == 1 && (code == 3 || code == 12 || code == 13)) code = 2;
    if (s.Columns() == 1 && code == 9) code = 8;
    char head[48];
    std::snprintf(head, sizeof head, "{%d}{%d}{", code, s.Columns());
    buffer.AppendText(head);
    const bool labelInHeader = whole && !headerLabel_.empty() && !rowInfos_.empty() && rowInfos_[0].label == headerLabel_;
    if (whole) buffer.AppendText(displayLabel_.c_str());
    if (labelInHeader && displayLabel_.IsEmpty()) gridtext::Append(buffer, headerLabel_);
    buffer.AppendText("}{");
    if (whole) buffer.AppendText(labelOptions_.c_str());
    buffer.AppendText("}{");
    for (int row = s.firstRow; row < s.endRow; ++row) {
        gridtext::AppendCode(buffer, gridcode::kRow);
        const DisplayRow info = row < static_cast<int>(rowInfos_.size()) ? rowInfos_[static_cast<std::size_t>(row)] : DisplayRow{};
        buffer.AppendByte('{');
        // Text kept from an unreadable row takes the place of its cells, which are empty fillers.
        // A cell is written in the row where it starts and only if the selection contains it
        // entirely.
        if (!info.text.empty()) {
            buffer.AppendText(info.text.c_str());
        } else {
            for (const auto& cell : cells_) {
                const CellRange& r = cell->Range();
                if (r.firstRow != row || !s.Contains(r)) continue;
                cell->WriteContent(buffer, environment_, 0, static_cast<std::uint16_t>(std::max(1, s.Columns())));
            }
        }
        buffer.AppendByte('}');
        buffer.AppendByte('{');
        gridtext::Append(buffer, info.numbering);
        buffer.AppendText("}{");
        gridtext::Append(buffer, info.tag);
        buffer.AppendText("}{");
        if (!(labelInHeader && row == 0)) gridtext::Append(buffer, info.label);
        buffer.AppendText("}{");
        // The marks after a row belong between rows only.
        if (row + 1 < s.endRow || whole) gridtext::Append(buffer, info.after);
        buffer.AppendByte('}');
    }
    buffer.AppendByte('}');
    return static_cast<int>(buffer.GetLength() - before);
}

// ---- Display requests ------------------------------------------------------------------------------

namespace {

// Numbering is stored as text. 0 is no number, 1 a counted number, and 2 or 3 a number shown from
// the tag. An empty or non-numeric text reads as 0.
int Numbering(const DisplayRow& row) { return std::atoi(row.numbering.c_str()); }
void SetNumbering(DisplayRow& row, int state) { row.numbering = std::to_string(state); }

}  // namespace

// Environments 0 to 5 are numbered, and adding 6 gives the same one without numbers. In
// environment 2 with rows numbered 1 and 0, toggling the first row leaves no number at all, so the
// environment becomes 8 and both rows are set to 1. Toggling the second row from there returns to
// environment 2 with just that row numbered.
void DisplayNode::ToggleNumbering(int row)
{
    if (row < 0 || row >= static_cast<int>(rowInfos_.size())) return;
    DisplayRow& info = rowInfos_[static_cast<std::size_t>(row)];
    const int state = Numbering(info);
    const bool numbered = environment_ < 6;
    if (state == 0) {
        if (numbered || environment_ == 6) {
            // A tag survives when its number is switched off, so switching it on again restores
            // it: a tagged row goes from 2 to 0 and back to 2, while a row without a tag goes to
            // 1.
            SetNumbering(info, info.tag.empty() ? 1 : 2);
            if (environment_ == 6) environment_ = 0;
        }
    } else if (state == 1) {
        if (!numbered) {
            environment_ -= 6;
            for (std::size_t k = 0; k < rowInfos_.size(); ++k)
                if (static_cast<int>(k) != row) SetNumbering(rowInfos_[k], 0);
        } else if (environment_ != 0) {
            SetNumbering(info, 0);
            bool any = false;
            for (const DisplayRow& other : rowInfos_) any = any || Numbering(other) != 0;
            if (!any) {
                environment_ += 6;
                for (DisplayRow& other : rowInfos_) SetNumbering(other, 1);
            }
        } else {
            // A single equation is switched by its environment alone. Its row keeps state 1, as
            // the rows of environments without numbers do after the switch above.
            environment_ = 6;
        }
    } else if (state == 2 || state == 3) {
        if (numbered) SetNumbering(info, 0);
    }
    shortForm_ = false;
}

// Works like the matrix version, but every step that adds or removes a row must also adjust
// rowInfos_ and, when crossing between one row and several, environment_. The shared end of the
// method realigns the cells and marks the layout as stale.
std::uint16_t DisplayNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                          DocumentContext* context, TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition,
                                          std::uint32_t* flags)
{
    style = ChildStyle(style);
    if (where == 3 && position && position->Next()) {
        if (Element* content = PeekChild(position->Index())) {
            const std::uint16_t answer = content->ApplyRequestAt(request, 3, position->Next(), style, context, tagState, modified, a,
                                                                 outPosition, flags);
            if (answer) {
                SetRecordValueTree(0, 0, false);
                return answer;
            }
        }
    }
    const std::int32_t code = request.Code();
    GridCell* cell = position ? cells_.CellAtIndex(position->Index()) : nullptr;
    bool changed = false;
    std::uint16_t answer = 0;
    switch (code) {
    case req::ReqCode2:
        // An alignment mark at the caret.
        if (where == 3 && cell && cell->Content() && position->Next() && !position->Next()->Next()) {
            // The caret must stand directly in the cell's list and not inside a nested element.
            // Its index counts the children before it, while InsertChild takes a place counted
            // from 1, so a caret at 2 inserts at 3. The index then moves to 3 so that the caret
            // stands after the mark.
            Element* content = cell->Content();
            const int at = std::clamp<int>(position->Next()->Index(), 0, content->ChildCount());
            if (content->InsertChild(new SpaceNode(11, style), at + 1, context)) {
                position->Next()->SetIndex(at + 1);
                changed = true;
                answer = 1;
            }
        }
        break;
    case req::ReqDeleteRight:
    case req::ReqDeleteLeft: {
        // With several columns the request is answered but does nothing, so that a deletion at the
        // edge of a cell does not reach beyond the display.
        if (where != 3 || !cell || columnCount_ != 1) {
            if (where == 3) answer = 1;
            break;
        }
        AttrChain* inner = position->Next();
        Element* content = cell->Content();
        const int row = cell->Range().firstRow;
        const bool atStart = inner && inner->Index() == 0 && !inner->Next();
        const bool atEnd = inner && content && inner->Index() >= content->ChildCount() && !inner->Next();
        // Rows are joined when the cell is empty or when the caret stands at the edge facing a
        // neighbouring row: at the start for delete-left with a row above, at the end for
        // delete-right with a row below.
        const bool join = cell->IsEmpty() || (code == req::ReqDeleteLeft && atStart && row > 0) ||
                          (code == req::ReqDeleteRight && atEnd && row + 1 < rowCount_);
        answer = 1;
        if (!join || rowCount_ < 2) break;
        const int rowsBefore = rowCount_;
        // Worked out before JoinCells, while the row numbers still hold. Delete-left in row 2
        // merges it into the row above, so entry 2 goes; delete-right there pulls up the next row,
        // so entry 3 goes.
        const int removed = code == req::ReqDeleteLeft ? row : row + 1;
        std::unique_ptr<Element> out;
        AttrChain* caret = nullptr;
        const std::uint16_t joined = JoinCells(code, context, position, &out, &caret);
        if (joined == 32 && out && outPosition) {
            // The display dissolves into a mathematics zone.
            std::unique_ptr<ListNode> math = MakeListOfKind(kKindMath, 0x0302, context, nullptr);
            // The index is read before the caret is deleted and before AppendCellContent works on
            // the old content. Without a caret the new one stands at the end. The mathematics list
            // is then released to the caller through the position.
            const int at = caret ? caret->Index() : out->ChildCount();
            delete caret;
            AppendCellContent(math.get(), out.get(), context);
            *outPosition = new AttrChain(math.release(), at);
            if (flags) *flags = code == req::ReqDeleteLeft ? 12 : 4;
            answer = 32;
            changed = true;
            break;
        }
        delete caret;
        if (rowCount_ < rowsBefore && removed < static_cast<int>(rowInfos_.size())) rowInfos_.erase(rowInfos_.begin() + removed);
        // A display of one row uses 0 when numbered and 6 when not, so environment 3 becomes 0 and
        // environment 9 becomes 6. Going from one row to two adds 1 instead, in ReqSplit and
        // InsertDisplayRows.
        if (rowCount_ == 1 && environment_ != 0 && environment_ != 6) environment_ = environment_ < 6 ? 0 : 6;
        changed = rowCount_ < rowsBefore;
        break;
    }
    case req::ReqInsertNode:
        if (where == 3 && flags && (*flags & 0x100)) answer = 1;
        break;
    case req::ReqPaste:
        // The content had its chance above and did not take the paste. Answering here keeps it
        // from being done around the display instead.
        if (where == 3) answer = 1;
        break;
    case req::ReqSplit: {
        if (where != 3 || !cell) break;
        const int row = cell->Range().firstRow;
        const int rowsBefore = rowCount_;
        if (BreakLine(context, position, 0x7FFF, 0x7FFF) && rowCount_ > rowsBefore) {
            // The entry for the new row goes directly after that of the caret's row, so numbers,
            // tags and labels stay with their own lines. std::min keeps the insertion point valid
            // if there are fewer entries than rows.
            rowInfos_.insert(rowInfos_.begin() + std::min<int>(row + 1, static_cast<int>(rowInfos_.size())), DisplayRow{});
            if (environment_ == 0 || environment_ == 6) environment_ += 1;
            shortForm_ = false;
            changed = true;
            answer = 1;
        }
        break;
    }
    case req::ReqModifyObject: {
        IdPair pair;
        std::int32_t apply = 0;
        if (!request.GetPair(0, pair) || pair.First() != 14 || pair.Second() != 1) break;
        answer = 1;
        void* block = nullptr;
        request.GetPointer(1, block);
        // The pointer arrives as void*, so whoever builds the request must put a DisplayProperties
        // in slot 1, as MakeDisplayRequest does. The changes are applied only when integer 4 is
        // present and not zero; without it the request is answered and nothing changes.
        auto* properties = static_cast<DisplayProperties*>(block);
        if (properties && request.GetInteger(4, apply) && apply) {
            ApplyProperties(*properties, context);
            changed = true;
        }
        break;
    }
    case req::ReqProperties:
        if (where == 1 || where == 2) {
            if (std::unique_ptr<EngineRequest> made = MakeDisplayRequest(nullptr, nullptr)) RouteRequest(*made, true);
            answer = 1;
        }
        break;
    case req::ReqMoveUp:
    case req::ReqMoveDown:
        if (where == 3 && position) answer = MoveVertically(position, code == req::ReqMoveUp, tagState) ? 1 : 0;
        break;
    case req::ReqNextField:
    case req::ReqPreviousField:
        if (where != 3 || !cell) break;
        // With a single column there is no neighbouring field in the row to move to, so both field
        // requests toggle the number of the caret's row. With several columns they move the caret.
        if (columnCount_ == 1) {
            ToggleNumbering(cell->Range().firstRow);
            changed = true;
        } else {
            const int index = NeighbourCell(position, code == req::ReqNextField);
            PlacePosition(position, index, 1);
        }
        answer = 1;
        break;
    default: break;
    }
    if (changed) {
        if (modified) *modified = true;
        // A row may have come or gone, or the environment may have changed, and in environments 5
        // and 11 the last cell has its own alignment, so all cells are realigned before the layout
        // is made again.
        AlignCellsByEnvironment();
        SetRecordValueTree(0, 0, false);
    }
    return answer;
}

// Here position counts from 0, while InsertLines counts from 1. With position 1 and count 2, lines
// are inserted at 2 and two blank entries go in before entry 1, so what was row 1 becomes row 3. A
// single-row environment moves on to its several-row form.
bool DisplayNode::InsertDisplayRows(int position, int count, DocumentContext* context)
{
    if (!InsertLines(false, position + 1, count, context)) return false;
    rowInfos_.insert(rowInfos_.begin() + std::min<int>(position, static_cast<int>(rowInfos_.size())), static_cast<std::size_t>(count),
                     DisplayRow{});
    if (environment_ == 0 || environment_ == 6) environment_ += 1;
    shortForm_ = false;
    AlignCellsByEnvironment();
    return true;
}

bool DisplayNode::DeleteDisplayRows(int position, int count)
{
    DeleteLines(false, position + 1, count, nullptr);
    if (rowCount_ + count > 0x7FFF) return false;
    // Both ends are limited to the entries that exist, so a range reaching past the last entry
    // erases just what is there.
    const int from = std::min<int>(position, static_cast<int>(rowInfos_.size()));
    const int to = std::min<int>(position + count, static_cast<int>(rowInfos_.size()));
    rowInfos_.erase(rowInfos_.begin() + from, rowInfos_.begin() + to);
    if (rowCount_ == 1 && environment_ != 0 && environment_ != 6) environment_ = environment_ < 6 ? 0 : 6;
    AlignCellsByEnvironment();
    return true;
}

// ---- MultilineScriptNode ----------------------------------------------------------------------------

MultilineScriptNode::MultilineScriptNode(std::int32_t kind, std::unique_ptr<Element> first, std::unique_ptr<Element> second,
                                         DocumentContext* context, std::uint16_t style)
    : GridNode(kind, style)
{
    // Setup comes first because it makes the two cells that receive the parts. A null part leaves
    // its cell with the content Setup gave it.
    Setup(2, 1, 2, 1, 0, context);
    if (first) cells_.CellAtIndex(1)->SetContent(std::move(first));
    if (second) cells_.CellAtIndex(2)->SetContent(std::move(second));
}

std::unique_ptr<EngineRequest> MultilineScriptNode::MakeRequest(DocumentContext*, AttrChain*, std::int32_t, std::int32_t, std::int32_t)
{
    return nullptr;
}

std::unique_ptr<Element> MultilineScriptNode::Clone(DocumentContext* context) const
{
    return std::unique_ptr<Element>(new MultilineScriptNode(*this, context));
}

std::uint16_t MultilineScriptNode::ChildStyle(std::uint16_t style) const
{
    // Unlike a matrix, a script keeps the high byte of the style: 0x0105 becomes 0x0102, and an
    // even style passes through unchanged.
    if (style & 1) return static_cast<std::uint16_t>((style & 0xFF00) | 2);
    return style;
}

std::unique_ptr<Element> MultilineScriptNode::NewCellContent() const
{
    return std::make_unique<ListNode>(kKindEntry, ChildStyle(Argument()));
}

void MultilineScriptNode::ComputeCellMargins(TextDrawState* state, GridLayoutRecord& record)
{
    record.marginLeft = record.marginRight = 0;
    record.marginTop = record.marginBottom = gridtext::FontMetric(state, fontmetric::kCellMarginVertical) / 2;
}

void MultilineScriptNode::EmptyCellExtent(TextDrawState* state, Extent& out)
{
    out = Extent{};
    if (!state || !state->Facade()) return;
    DrawExtent m{};
    state->RealizeFont();
    // An empty line takes the size of a letter M, so it stays visible and leaves room for the
    // caret.
    state->Facade()->CharExtent(state->Key(), state->Font(), u'M', m);
    out = Extent{m.height, m.depth, m.width};
}

// The scanner must stand before the braced argument. That argument is taken off it whole and read
// in a run of its own, so lines that cannot be read do not leave the scanner in the middle of the
// group.
std::uint16_t MultilineScriptNode::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    columnCount_ = 1;
    rowCount_ = 1;
    formats_.Init(1, 2);
    SetVerticalPosition(2);
    separators_.Init(1);
    cells_.Clear();
    // A script without lines (no argument, or no cell in it) is not kept as
    // an empty grid: one empty line stands in.
    auto oneEmptyLine = [this] {
        // Reading may be abandoned after cells and counts were set, so all three are put back to
        // one line together. The result is still kReadMalformed, but the node can be laid out and
        // edited.
        cells_.Clear();
        rowCount_ = 1;
        separators_.Init(1);
        auto cell = NewCell(2, NewCellContent());
        cell->SetRange(CellRange{0, 0, 1, 1});
        cells_.Insert(std::move(cell), 0);
        return static_cast<std::uint16_t>(kReadMalformed);
    };
    TextString group;
    if (!objtext::ReadBracedArgument(*scanner, group, false)) return oneEmptyLine();
    TextRun run(group.c_str(), group.GetLength(), scanner->Tags());
    if (run.Next() != kTokCommand || run.Token().command != gridcode::kCell) { return oneEmptyLine(); }
    rowCount_ = 1;  // the cells decide: ReadCells keeps the rows they reach
    const std::uint16_t answer = ReadCells(context, ChildStyle(style), &run);
    formats_.synchronised = true;
    return answer;
}

int MultilineScriptNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    const std::uint32_t before = buffer.GetLength();
    if (start && end && start->Index() == end->Index() && start->Next() && end->Next()) {
        if (Element* content = PeekChild(start->Index())) content->GetRangeText(buffer, state, start->Next(), end->Next());
        return static_cast<int>(buffer.GetLength() - before);
    }
    gridtext::AppendCode(buffer, Kind() == kKindMlSuper ? gridcode::kMlSuper : gridcode::kMlSub);
    buffer.AppendByte('{');
    WriteCellsInRange(buffer, RangeOfPositions(start, end), 0);
    buffer.AppendByte('}');
    state.separator = 0;
    return static_cast<int>(buffer.GetLength() - before);
}

// Follows the same pattern as the matrix: the line's content first, then the script as a whole.
// Lines can be joined, split and moved between, while objects placed between the lines are turned
// away.
std::uint16_t MultilineScriptNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                                  DocumentContext* context, TextDrawState* tagState, bool* modified, int a,
                                                  AttrChain** outPosition, std::uint32_t* flags)
{
    style = ChildStyle(style);
    if (where == 3 && position && position->Next()) {
        if (Element* content = PeekChild(position->Index())) {
            const std::uint16_t answer = content->ApplyRequestAt(request, 3, position->Next(), style, context, tagState, modified, a,
                                                                 outPosition, flags);
            if (answer) {
                SetRecordValueTree(0, 0, false);
                return answer;
            }
        }
    }
    const std::int32_t code = request.Code();
    bool changed = false;
    std::uint16_t answer = 0;
    switch (code) {
    case req::ReqDeleteRight:
    case req::ReqDeleteLeft:
        if ((code == req::ReqDeleteRight && where == 1) || (code == req::ReqDeleteLeft && where == 2) ||
            (where == 3 && (columnCount_ == 1 || rowCount_ == 1))) {
            std::unique_ptr<Element> out;
            AttrChain* caret = nullptr;
            answer = JoinCells(code, context, where == 3 ? position : nullptr, &out, &caret);
            // As in the matrix, the content is released only when the caret points to it. If not,
            // the caret is deleted, the content is freed, and an answer of 32 becomes 1 because
            // there is nothing to put in the script's place.
            if (answer == 32 && out && outPosition && caret && caret->Node() == out.get()) {
                out.release();
                *outPosition = caret;
            } else {
                delete caret;
                if (answer == 32) answer = 1;
            }
            changed = answer != 0;
        }
        break;
    case req::ReqInsertNode:
    case req::ReqPaste: {
        IdPair pair;
        std::int32_t value = 0;
        // An insertion just after the script whose pair begins with 10, with integer 1 missing or
        // 0, is left unanswered so that the caller can carry it out outside the script.
        if (code == req::ReqInsertNode && where == 2 && request.GetPair(0, pair) && pair.First() == 10 &&
            (!request.GetInteger(1, value) || value == 0))
            break;
        // An object inserted at the level of the lines is not kept.
        if (outPosition && *outPosition && (*outPosition)->Node()) {
            // The position carries the object that was to be inserted. The node is read from it
            // before the position is deleted, then destroyed, and the caller's pointer is cleared
            // so that nobody uses either again.
            Element* node = (*outPosition)->Node();
            delete *outPosition;
            *outPosition = nullptr;
            node->Destroy(1);
        }
        answer = 1;
        break;
    }
    case req::ReqSplit:
        if (where == 3 && position) {
            answer = BreakLine(context, position, 0x7FFF, 0x7FFF);
            changed = answer != 0;
        }
        break;
    case req::ReqMoveUp:
    case req::ReqMoveDown:
        if (where == 3 && position) answer = MoveVertically(position, code == req::ReqMoveUp, tagState) ? 1 : 0;
        break;
    case req::ReqNextField:
    case req::ReqPreviousField:
        if (where == 3 && position) {
            const int index = NeighbourCell(position, code == req::ReqNextField);
            CellAt(index, true);
            PlacePosition(position, index, 1);
            answer = 1;
        }
        break;
    default: break;
    }
    if (changed) {
        if (modified) *modified = true;
        SetRecordValueTree(0, 0, false);
    }
    return answer;
}

// Packs a copy of the display's settings, so edits made to the block do not touch the display
// until ApplyProperties takes them over. The request owns the block.
std::unique_ptr<EngineRequest> DisplayNode::MakeDisplayRequest(AttrChain* start, AttrChain* end) const
{
    auto request = std::make_unique<EngineRequest>(req::ReqGridDisplayProperties, nullptr);
    auto properties = std::make_unique<DisplayProperties>();
    properties->environment = environment_;
    properties->label = displayLabel_.c_str();
    properties->labelOptions = labelOptions_.c_str();
    properties->rows = rowInfos_;
    request->SetOwnedPointer(1, std::move(properties));
    const CellRange s = RangeOfPositions(start, end);
    // The rows are given from 1 with both ends included: a range with firstRow 1 and endRow 3 is
    // sent as 2 and 3.
    request->SetInteger(2, s.firstRow + 1);
    request->SetInteger(3, s.endRow);
    return request;
}

std::unique_ptr<EngineRequest> DisplayNode::MakeRequest(DocumentContext*, AttrChain* position, std::int32_t, std::int32_t, std::int32_t)
{
    return MakeDisplayRequest(position, position);
}

// Takes over edited settings and tells the context about each label that appears, changes or
// disappears. A label the context refuses is left out and the other settings still apply. The
// number of rows does not change here.
void DisplayNode::ApplyProperties(const DisplayProperties& properties, DocumentContext* context)
{
    environment_ = std::clamp(properties.environment, 0, 15);
    TextString label(properties.label.c_str());
    label.Trim();
    if (!(label == displayLabel_)) {
        const TextString old = displayLabel_;
        const std::int32_t detail = label.IsEmpty() ? objtext::kNameRemoved : old.IsEmpty() ? objtext::kNameNew : objtext::kNameChanged;
        // A removal reports the old label and cannot be refused, hence the comma expression that
        // ignores the answer. Going from "a" to "b" is reported as changed with "a" as the
        // previous key, and going from nothing to "b" as new.
        const bool accepted = label.IsEmpty() ? (OfferLabel(context, old, detail), true)
                                              : OfferLabel(context, label, detail, old.IsEmpty() ? nullptr : &old);
        displayLabel_ = accepted ? label : TextString();
    }
    const TextString options(properties.labelOptions.c_str());
    const TextString newPart = AfterComma(options);
    const TextString oldPart = AfterComma(labelOptions_);
    // Starts from the options without a label and takes the full text back only if the label part
    // is unchanged or accepted. When "opt,b" is refused, "opt," is what remains.
    TextString kept = UpToComma(options);
    if (newPart == oldPart) {
        kept = options;
    } else if (newPart.IsEmpty()) {
        OfferLabel(context, oldPart, objtext::kNameRemoved);
    } else if (OfferLabel(context, newPart, oldPart.IsEmpty() ? objtext::kNameNew : objtext::kNameChanged,
                          oldPart.IsEmpty() ? nullptr : &oldPart)) {
        kept = options;
    }
    labelOptions_ = kept;
    const bool unnumbered = environment_ >= 6;
    // Only rows present on both sides are taken over, so a block made before rows were added or
    // removed cannot run past either list.
    for (std::size_t i = 0; i < rowInfos_.size() && i < properties.rows.size(); ++i) {
        DisplayRow row = properties.rows[i];
        if (unnumbered) {
            // Rows of an environment without numbers are stored as 1, the state ToggleNumbering
            // expects there: it then goes back to the numbered environment and clears the other
            // rows.
            row.numbering = "1";
        } else if (row.numbering.empty() || row.numbering == "0") {
            // A label needs a number to refer to, so a row without one loses its label. The
            // comparison below then reports the removal to the context.
            row.label.clear();
        }
        const std::string& oldLabel = rowInfos_[i].label;
        if (row.label != oldLabel) {
            const TextString before(oldLabel.c_str());
            if (row.label.empty()) {
                OfferLabel(context, before, objtext::kNameRemoved);
            } else if (!OfferLabel(context, TextString(row.label.c_str()), oldLabel.empty() ? objtext::kNameNew : objtext::kNameChanged,
                                   oldLabel.empty() ? nullptr : &before)) {
                row.label.clear();
            }
        }
        rowInfos_[i] = std::move(row);
    }
    shortForm_ = false;
    AlignCellsByEnvironment();
    formats_.synchronised = false;
    SetRecordValueTree(0, 0, true);
}

std::uint32_t DisplayNode::ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context)
{
    const std::uint32_t answer = GridNode::ForEachChildUntil(a, b, flags, context);
    if (b >= 1 && b <= 4) {
        // b selects what is reported for the labels: 1 removed, 2 new, 3 and 4 updated. Slot 0
        // only fills the place that the range test excludes. The answers are not used, so a
        // refusal at this point leaves the labels as they are.
        static constexpr std::int32_t kDetails[5] = {0, objtext::kNameRemoved, objtext::kNameNew, objtext::kNameUpdated,
                                                     objtext::kNameUpdated};
        OfferLabel(context, displayLabel_, kDetails[b]);
        for (const DisplayRow& row : rowInfos_) OfferLabel(context, TextString(row.label.c_str()), kDetails[b]);
    }
    return answer;
}

bool DisplayNode::HasLabel(const TextString& key) const
{
    // Needed before the comparisons: an empty key would equal an empty displayLabel_ and would
    // also count as the end of any options text.
    if (key.IsEmpty()) return false;
    if (key == displayLabel_) return true;
    const std::string options(labelOptions_.c_str());
    const std::string wanted(key.c_str());
    if (options.size() >= wanted.size() && options.compare(options.size() - wanted.size(), wanted.size(), wanted) == 0) return true;
    for (const DisplayRow& row : rowInfos_)
        if (row.label == wanted) return true;
    return false;
}

// ---- Display layout -----------------------------------------------------------------------------------

void DisplayNode::SetMultlineIndent(std::int32_t points) { gMultlineIndent = std::max(points, 0); }
std::int32_t DisplayNode::MultlineIndent() { return gMultlineIndent; }

std::unique_ptr<GridCell> DisplayNode::NewCell(std::int32_t alignmentType, std::unique_ptr<Element> content)
{
    if (!content) content = NewCellContent();
    // The cells of a display must be DisplayCell objects, since FinishLayout passes over other
    // cells when it sets alignment offsets.
    return std::make_unique<DisplayCell>(alignmentType, std::move(content));
}

// FinishLayout and Draw cast the stored record to DisplayLayoutRecord without checking, so a
// display's records have to be made here.
std::unique_ptr<KeyedRecord> DisplayNode::NewRecord(DeviceKey key) const
{
    auto record = std::make_unique<DisplayLayoutRecord>(key);
    record->Resize(rowCount_, columnCount_);
    return record;
}

// Returns whether the numbers differ from those already held. It does not touch the layout, so on
// true the caller has to see to it that the row numbers are laid out again.
bool DisplayNode::SetCountedNumbers(std::vector<std::string> numbers)
{
    if (numbers == countedNumbers_) return false;
    countedNumbers_ = std::move(numbers);
    return true;
}

void CollectDisplays(Element& node, std::vector<DisplayNode*>& out)
{
    // The display is added before its children are visited, so the list follows document order,
    // with an outer display ahead of any inside it.
    if (auto* display = dynamic_cast<DisplayNode*>(&node)) out.push_back(display);
    const int count = node.PeekChildCount();
    for (int i = 1; i <= count; ++i)
        if (Element* child = node.PeekChild(i)) CollectDisplays(*child, out);
}

// Gives the text shown beside a row, or an empty one for none. A number counted for the whole
// document is preferred, a tag is shown as written in parentheses, and without a document count
// the rows are counted within the display. countedNumbers_ is indexed by row, so it is read only
// after HasCountedNumbers() has agreed.
std::u16string DisplayNode::RowNumberText(int row) const
{
    if (environment_ > 5 || row < 0 || row >= static_cast<int>(rowInfos_.size())) return std::u16string();
    // A row the document's count numbered shows that number.
    const bool counted = HasCountedNumbers();
    auto countedText = [this](int r) { return u"(" + gridtext::Widen(countedNumbers_[static_cast<std::size_t>(r)]) + u")"; };
    if (environment_ == 5) {
        // multline is one equation over several lines: one number, beside
        // its last line; a \tag on any line is that number, a \nonumber on
        // any line takes it away.
        if (row + 1 != static_cast<int>(rowInfos_.size())) return std::u16string();
        bool unnumbered = false;
        for (const DisplayRow& info : rowInfos_) {
            const int state = Numbering(info);
            // A tag is returned as soon as it is found, while an unnumbered line is only noted. So
            // a tag on a later line still wins over a line without a number before it.
            if (state == 2 || state == 3) return u"(" + gridtext::Widen(info.tag) + u")";
            unnumbered = unnumbered || state == 0;
        }
        if (unnumbered) return std::u16string();
        return counted && !countedNumbers_[static_cast<std::size_t>(row)].empty() ? countedText(row) : std::u16string(u"(1)");
    }
    const int state = Numbering(rowInfos_[static_cast<std::size_t>(row)]);
    if (state == 1 && counted) { return countedNumbers_[static_cast<std::size_t>(row)].empty() ? std::u16string() : countedText(row); }
    if (state == 1) {
        // Tagged and unnumbered rows do not advance the count: with states 1, 2 and 1 the third
        // row shows (2).
        int n = 0;
        for (int r = 0; r <= row; ++r)
            if (Numbering(rowInfos_[static_cast<std::size_t>(r)]) == 1) ++n;
        return u"(" + gridtext::Widen(std::to_string(n)) + u")";
    }
    if (state == 2 || state == 3) return u"(" + gridtext::Widen(rowInfos_[static_cast<std::size_t>(row)].tag) + u")";
    return std::u16string();
}

// The width used for centring is part of the stored layout, so a record made for another width is
// marked stale before GridNode uses it. The width has to be worked out exactly as in
// ComputeCellSpacing; otherwise the record would look stale at every call.
void DisplayNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                              void* extra)
{
    if (environment_ < 14) {
        const std::int32_t available = line && line->lineBase > 0 ? line->lineBase : availableWidth_;
        const GridLayoutRecord* record = LayoutRecord(key);
        if (record && record->valid && record->availableWidth != available) SetRecordValueTree(key, 0, false);
    }
    GridNode::PlaceOnLine(key, drawState, style, extent, line, extra);
}

// Runs after the grid has measured its cells. It first settles the horizontal alignment and may
// widen columns, then places the row numbers, which may make rows taller.
void DisplayNode::FinishLayout(TextDrawState* state, GridLayoutRecord& base, LineState*)
{
    auto& record = static_cast<DisplayLayoutRecord&>(base);
    const DeviceKey key = state ? state->Key() : 0;
    // A single row has nothing to line up with: laid out as "equation*".
    const int group = rowCount_ < 2 ? 0 : AlignmentGroup(environment_);
    if (group == 0) {
        // Offsets are set to 0 explicitly because the same cells may still hold some from an
        // earlier layout in an aligned environment.
        for (const auto& cell : cells_)
            if (auto* display = dynamic_cast<DisplayCell*>(cell.get())) display->SetAlignmentOffsets(key, 0, 0);
        if (rowCount_ >= 2 && (environment_ == 5 || environment_ == 11) && state) {
            DimenValue indent;
            indent.SetValue(kUnitPt, gMultlineIndent);
            const DimenDevice device(*state);
            // The column is stretched so that first and last line stand near the two edges: with
            // 1000 available and an indent of 40 it becomes 920 wide. If the indents use up the
            // whole width, the column stays as measured.
            const std::int32_t wanted = record.availableWidth - 2 * indent.ToDevice(&device);
            if (wanted > 0) WidenColumn(key, 1, wanted);
        }
    } else {
        for (int column = 1; column <= columnCount_; ++column) {
            std::vector<std::pair<DisplayCell*, std::pair<std::int32_t, std::int32_t>>> parts;
            std::int32_t maxLeft = 0, maxRight = 0;
            for (const auto& cell : cells_) {
                auto* display = dynamic_cast<DisplayCell*>(cell.get());
                if (!display || !display->IsSingleColumn() || display->Range().firstColumn != column - 1) continue;
                std::int32_t left = 0, right = 0;
                display->AlignmentWidths(key, left, right);
                maxLeft = std::max(maxLeft, left);
                maxRight = std::max(maxRight, right);
                parts.push_back({display, {left, right}});
            }
            // Two passes are needed, because the widest left and right parts must be known before
            // any cell can be shifted. For rows measuring 30 and 10, and 20 and 40, the column
            // needs 30 + 40 plus margins. The first row then gets offsets 0 and 30, the second 10
            // and 0, and their alignment points meet.
            const std::int32_t needed = record.marginLeft + record.marginRight + maxLeft + maxRight;
            if (ColumnWidth(record, column) < needed) WidenColumn(key, column, needed);
            for (auto& [display, widths] : parts) display->SetAlignmentOffsets(key, maxLeft - widths.first, maxRight - widths.second);
        }
    }
    // Every row gets an entry, even without a number, because Draw skips the numbers altogether
    // when the list and the row count differ.
    record.numbers.assign(static_cast<std::size_t>(rowCount_), RowNumberPlace{});
    if (environment_ > 5) return;
    DrawFacade* facade = state ? state->Facade() : nullptr;
    for (int row = 0; row < rowCount_; ++row) {
        std::u16string text = RowNumberText(row);
        if (text.empty()) continue;
        DrawExtent measured{};
        if (facade) {
            state->RealizeFont();
            facade->TextExtent(measured, key, state->Font(), text.data(), static_cast<int>(text.size()));
        }
        const DrawPoint place = PlaceRowNumber(record, row, Extent{measured.height, measured.depth, measured.width}, state);
        record.numbers[static_cast<std::size_t>(row)] = RowNumberPlace{std::move(text), place};
    }
}

// Finds the place of a row number and makes the row taller if the number does not fit. rowY holds
// the row edges measured upwards, one more than there are rows, so the height of row r is rowY[r]
// - rowY[r + 1]. Returns an offset from the right edge of the display and from the row's baseline.
DrawPoint DisplayNode::PlaceRowNumber(GridLayoutRecord& record, int row, const Extent& number, TextDrawState* state)
{
    if (row < 0 || row >= record.rows || CellIndexAt(0, row) == 0) return DrawPoint{};
    const std::size_t r = static_cast<std::size_t>(row);
    std::int32_t& depth = record.rowDepth[r];
    const std::int32_t height = record.rowY[r] - record.rowY[r + 1];
    const std::int32_t tall = number.height + number.depth;
    std::int32_t growth = 0;
    std::int32_t lowering = 0;
    if (number.width < record.outerH) {
        // In the right margin, on the row's baseline.
        if (height < tall) {
            // Example: a row 10 high with depth 2 and a number of height 9 and depth 3. The number
            // needs 12, so the depth becomes 3 and the row grows by 2, leaving exactly 9 above the
            // baseline.
            depth = std::max(depth, number.depth);
            growth = tall - height;
        } else if (depth < number.depth) {
            growth = number.depth - depth;
            depth = number.depth;
        } else if (height - depth < number.height) {
            growth = number.height - (height - depth);
        }
    } else {
        // No room beside the row: under it.
        lowering = depth + number.height;
        depth += tall;
        growth = tall;
    }
    if (growth > 0) {
        // Growing row r lifts its own top edge and the edges of the rows above it, while those
        // below stay. The total height has changed, so the baseline of the whole grid is placed
        // anew.
        for (std::size_t i = 0; i <= r; ++i) record.rowY[i] += growth;
        const std::int32_t rule = std::max<std::int32_t>(gridtext::FontMetric(state, fontmetric::kRuleThickness), 1);
        PlaceBaseline(record, record.rowY[0] + record.outerV + separators_.ExtraRuleSpace(rowCount_, rule), state);
    }
    const std::int32_t rule = std::max<std::int32_t>(gridtext::FontMetric(state, fontmetric::kRuleThickness), 1);
    // The x offset is negative: Draw adds it to the right edge of the display, so a number 30 wide
    // with a rule of 1 starts 31 to the left of that edge.
    return DrawPoint{-(number.width + rule), lowering};
}

void DisplayNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room)
{
    // GridNode::Draw receives origin by reference and may move it, so the starting point is saved
    // for placing the numbers.
    const DrawPoint start = origin;
    GridNode::Draw(state, origin, position, skip, room);
    DrawFacade* facade = state ? state->Facade() : nullptr;
    if (!facade || environment_ > 5) return;
    const auto* record = static_cast<const DisplayLayoutRecord*>(LayoutRecord(state->Key()));
    // A record laid out for another number of rows is not used, since its numbers would stand
    // beside the wrong lines or be missing.
    if (!record || record->rows != rowCount_ || record->numbers.size() != static_cast<std::size_t>(rowCount_)) return;
    // The cells were drawn just before and may have left another font in force, so the display's
    // own font is realized again for its numbers.
    state->RealizeFont();
    for (int row = 0; row < rowCount_; ++row) {
        const RowNumberPlace& number = record->numbers[static_cast<std::size_t>(row)];
        if (number.text.empty()) continue;
        const DrawPoint at{start.x + record->extent.width + number.place.x, start.y - RowBaselineOffset(*record, row) + number.place.y};
        facade->DrawTextAt(state->Key(), state->Font(), at, number.text.data(), static_cast<int>(number.text.size()), nullptr);
    }
}

// ---- Makers ----------------------------------------------------------------------------------------

namespace {

std::unique_ptr<Element> MakeMatrix(NodeSeed& seed)
{
    // A seed with a request carries the dimensions in values 1 to 5 and yields a ready grid.
    // Without one, a bare node is made, to be filled when its text is read. The table and display
    // makers follow the same rule, though a display takes no values.
    if (seed.request)
        return std::make_unique<MatrixNode>(seed.context, seed.values[1], seed.values[2], seed.values[3], seed.values[4], seed.style,
                                            seed.values[5]);
    return std::make_unique<MatrixNode>(seed.style);
}

std::unique_ptr<Element> MakeTable(NodeSeed& seed)
{
    if (seed.request)
        return std::make_unique<TableGridNode>(seed.context, seed.values[1], seed.values[2], seed.values[3], seed.values[4], seed.style);
    return std::make_unique<TableGridNode>(seed.style);
}

std::unique_ptr<Element> MakeDisplay(NodeSeed& seed)
{
    if (seed.request) return std::make_unique<DisplayNode>(seed.context, seed.style, 0, "");
    return std::make_unique<DisplayNode>(seed.style);
}

// The structure a line break inside a part makes: a two-row matrix in
// mathematics, a multi-line script in a subscript or superscript.
std::unique_ptr<Element> MakePartStructure(std::int32_t kind, std::unique_ptr<Element>& before, std::unique_ptr<Element>& after,
                                           DocumentContext* context, std::uint16_t style)
{
    if (kind == kKindMlSub || kind == kKindMlSuper)
        return std::make_unique<MultilineScriptNode>(kind, std::move(before), std::move(after), context, style);
    // For any other kind the parts are left untouched with the caller, who still owns them after a
    // null answer.
    if (kind != kKindMatrix) return nullptr;
    auto matrix = std::make_unique<MatrixNode>(context, 2, 1, 2, 2, style, 0);
    for (int i = 1; i <= 2; ++i) {
        std::unique_ptr<Element>& part = i == 1 ? before : after;
        if (!part) continue;
        std::unique_ptr<Element> content = matrix->NewCellContent();
        // The part's children are added to new cell content instead of the part being used
        // directly, so that the cell holds the type of list a matrix expects. The emptied part is
        // then freed.
        GridNode::AppendCellContent(content.get(), part.get(), context);
        part.reset();
        matrix->Cells().CellAtIndex(i)->SetContent(std::move(content));
    }
    return matrix;
}

// "\MLSUB{...}" or "\MLSUP{...}" read in a list: a script node whose
// part holds the lines read from the scanner. Lines that cannot be read
// leave one empty line standing in.
std::unique_ptr<Element> MakeScriptLines(NodeSeed& seed)
{
    if (!seed.scanner) return nullptr;
    const bool super = seed.flag;
    auto script = std::make_unique<ScriptNode>(seed.context, !super, seed.style);
    ListNode* part = super ? script->Upper() : script->Lower();
    if (!part) return nullptr;
    const std::uint16_t style = part->ChildStyle(part->Argument());
    auto lines = std::make_unique<MultilineScriptNode>(super ? kKindMlSuper : kKindMlSub, style);
    lines->ReadContent(seed.context, style, seed.scanner);
    // The node is released only once the list has accepted it. If the insertion fails, the
    // unique_ptr still owns the lines and frees them together with the script.
    if (!part->InsertChild(lines.get(), 1, seed.context)) return nullptr;
    lines.release();
    return script;
}

}  // namespace

// Must run before text is read or lines are split, since the factory and ListNode reach these grid
// kinds through the functions set here.
void RegisterGridNodeMakers()
{
    ListNode::SetPartStructureMaker(&MakePartStructure);
    SetNodeMaker(NodeClass::Matrix, &MakeMatrix);
    SetNodeMaker(NodeClass::TableGrid, &MakeTable);
    SetNodeMaker(NodeClass::GridFirst, &MakeDisplay);
    SetNodeMaker(NodeClass::ScriptLines, &MakeScriptLines);
}
