/*
 * Turns the flat paragraph list of a container into a tree that the writers can walk. A paragraph
 * carries its tag as child 2, the names of its environments as child 3, outermost first, and the
 * lead-in commands of those levels as child 4; BuildLevel reads these to nest paragraphs by depth.
 * RtfBuildEnvironments drives it for the main text, and RtfRestructureNotes unwraps note bodies
 * and passes them through the same grouping. RtfBuildTableNodes works separately, replacing table
 * commands by nodes with one entry per column. Nodes are moved, not copied, so a taken node must
 * be handed to its new parent.
 */
#include "Restructure.h"

#include <vector>

#include "StyleSections.h"

namespace rtfemit {

namespace {

std::string TagType(const std::string& tag)
{
    const char* type = GetProperty(FindTagSection(tag), "TAG_TYPE");
    return type ? type : "";
}

const std::string& Value(const Node* node)
{
    static const std::string none;
    const auto* kv = dynamic_cast<const KeyValueNode*>(node);
    return kv ? kv->Value() : none;
}

const Composite* Part(const Node* paragraph, int n)
{
    const auto* p = dynamic_cast<const Composite*>(paragraph);
    return p ? dynamic_cast<const Composite*>(p->ChildAt(n)) : nullptr;
}

// Counts the environments around a paragraph: one in an itemize inside an enumerate gives 2, and 0
// means it stands in none.
int Depth(const Node* paragraph)
{
    const Composite* list = Part(paragraph, 3);
    return list ? list->Count() : 0;
}

const std::string& EnvironmentAt(const Node* paragraph, int level)
{
    const Composite* list = Part(paragraph, 3);
    return Value(list ? list->ChildAt(level) : nullptr);
}

// The lead-in command of a level, or null.
Composite* LeadInAt(Node* paragraph, int level)
{
    const Composite* list = Part(paragraph, 4);
    auto* command = list ? dynamic_cast<Composite*>(list->ChildAt(level)) : nullptr;
    if (!command) return nullptr;
    const std::string& name = command->Name();
    return name == "\\QLS" || name == "\\QLI" || name == "\\QBI" || name == "\\QES" ? command : nullptr;
}

const std::string& TagOf(const Node* paragraph)
{
    const auto* p = dynamic_cast<const Composite*>(paragraph);
    return Value(p ? p->ChildAt(2) : nullptr);
}

bool IsListLike(const std::string& tag)
{
    const std::string type = TagType(tag);
    return type == "LISTENV" || type == "BIBENV";
}

// Walks a list of nodes taken out of a container; the nodes not consumed
// are put back in order with the built environments.
struct Cursor {
    std::vector<Node*>& nodes;
    std::size_t at = 0;
    bool AtEnd() const { return at >= nodes.size(); }
    // Neither Current nor Take checks the end, so callers test AtEnd first.
    Node* Current() const { return nodes[at]; }
    Node* Take() { return nodes[at++]; }
};

// Gathers the paragraphs that share one environment at this level, recursing for deeper ones. The
// current paragraph must exist and be at least this deep; the first pass then consumes it whatever
// its lead-in, which is what keeps the callers' loops moving. For an item, a paragraph nested one
// level deeper and a second item, the nested paragraph ends up in an environment inside the first
// item.
EnvironmentNode* BuildLevel(Cursor& cursor, int level)
{
    const std::string tag = EnvironmentAt(cursor.Current(), level);
    auto* environment = new EnvironmentNode(tag);
    // Paragraphs before the first item go straight into the environment; afterwards the latest
    // item receives them.
    Composite* container = environment;
    const bool listLike = IsListLike(tag);
    for (bool first = true; !cursor.AtEnd(); first = false) {
        Node* p = cursor.Current();
        if (Depth(p) < level || EnvironmentAt(p, level) != tag) break;
        Composite* leadIn = LeadInAt(p, level);
        // These two lead-ins open a new instance, so two lists of the same kind in a row stay
        // separate.
        if (leadIn && !first && (leadIn->Name() == "\\QLS" || leadIn->Name() == "\\QES")) break;
        // A theorem-like environment has no items: a lead-in there opens the
        // next instance (theorems in a row each keep their head).
        if (leadIn && !first && !listLike) break;
        if (listLike && leadIn && leadIn->Name() != "\\QES") {
            // Moving the label out of the paragraph's command keeps OwnLabel in the writer from
            // printing it a second time.
            auto* item = new ItemNode(leadIn->TakeChild(1));
            environment->AddChild(item);
            container = item;
        }
        if (Depth(p) == level) container->AddChild(cursor.Take());
        else container->AddChild(BuildLevel(cursor, level + 1));
    }
    return environment;
}

bool StaysInPlace(const Node* paragraph)
{
    const std::string& tag = TagOf(paragraph);
    const std::string type = TagType(tag);
    return (type == "PARA" && (tag == "Body Text" || tag == "Body Math")) || type == "STRUCTURE";
}

int CellSpan(const Composite* cell)
{
    const auto* optional = dynamic_cast<const Composite*>(cell->ChildAt(1));
    if (!optional) return 1;
    std::size_t at = 0;
    int span = 0;
    ReadNumber(optional->Children(), at, span);
    return span < 1 ? 1 : span;  // a span of 0 would never fill the row
}

}  // namespace

// The name must go in first: the writers skip exactly one child before the content.
EnvironmentNode::EnvironmentNode(const std::string& tag) : Composite("<ENVIRONMENT>") { AddChild(new KeyValueNode("NAME: ", tag)); }

const std::string& EnvironmentNode::Tag() const { return Value(ChildAt(1)); }

ItemNode::ItemNode(Node* label) : Composite("<ITEM>")
{
    auto* leadIn = new Composite("<LEADIN>");
    leadIn->AddChild(label);
    AddChild(leadIn);
}

TableNode::TableNode(int rows, int columns, char alignment, Composite* rowList, Composite* formats)
    : Composite("<TABLE>"), rows_(rows), columns_(columns), alignment_(alignment)
{
    AddChild(rowList);
    AddChild(formats);
}

void RtfBuildEnvironments(Composite* container)
{
    if (!container) return;
    std::vector<Node*> nodes;
    // TakeChild leaves an empty entry behind, so Count and the positions hold still during the
    // loop.
    for (int n = 1; n <= container->Count(); ++n) nodes.push_back(container->TakeChild(n));
    std::vector<Node*> result;
    Cursor cursor{nodes};
    while (!cursor.AtEnd()) {
        Node* p = cursor.Current();
        if (!dynamic_cast<Composite*>(p) || Depth(p) == 0) {
            // Nodes that are no composite, such as the entry kept for an unreadable paragraph,
            // have no tag or depth to group by.
            if (!dynamic_cast<Composite*>(p) || StaysInPlace(p)) {
                result.push_back(cursor.Take());
                continue;
            }
            // A run of paragraphs of one tag that is neither body text nor a heading.
            const std::string tag = TagOf(p);
            auto* run = new EnvironmentNode(tag);
            while (!cursor.AtEnd() && TagOf(cursor.Current()) == tag && dynamic_cast<Composite*>(cursor.Current()))
                run->AddChild(cursor.Take());
            result.push_back(run);
            continue;
        }
        result.push_back(BuildLevel(cursor, 1));
    }
    // Every entry was taken out above; the list is rebuilt from the result.
    container->DropEmptyEntries();
    for (Node* node : result) container->AddChild(node);
}

void RtfRestructureNotes(Composite* node)
{
    if (!node) return;
    for (Node* child : node->Children()) {
        auto* c = dynamic_cast<Composite*>(child);
        if (!c) continue;
        // Position of the body among the command's children; 0 marks a node that is no note and is
        // searched further down.
        const int bodyAt = c->Name() == "\\FOOTNOTE" || c->Name() == "\\CustomNote" ? 3 : c->Name() == "\\marginpar" ? 1 : 0;
        if (bodyAt == 0) {
            RtfRestructureNotes(c);
            continue;
        }
        auto* body = dynamic_cast<Composite*>(c->ChildAt(bodyAt));
        if (!body) continue;
        for (int n = 1; n <= body->Count(); ++n) {
            auto* entry = dynamic_cast<Composite*>(body->ChildAt(n));
            // Grouping reads the tag and environments from the entries themselves, so the wrappers
            // must go first.
            if (entry && entry->Name() == "\\PARA") body->ReplaceChild(n, entry->TakeChild(1));
        }
        RtfBuildEnvironments(body);
    }
}

TableNode* BuildTableNode(Composite* command)
{
    const auto* size = dynamic_cast<const Composite*>(command->ChildAt(1));
    const auto* alignment = dynamic_cast<const Composite*>(command->ChildAt(2));
    auto* cells = dynamic_cast<Composite*>(command->ChildAt(5));
    if (!size || !alignment || !cells) throw ParseError();
    std::size_t at = 0;
    int columns = 0, rows = 0;
    ReadNumber(size->Children(), at, columns);
    ExpectCharNode(size->Children(), at, ',');
    ReadNumber(size->Children(), at, rows);
    const auto* first = dynamic_cast<const CharNode*>(alignment->ChildAt(1));
    if (!first) throw ParseError();
    // Checked before any cell is moved, so that a wrong entry leaves the command whole; the
    // static_cast below relies on it too.
    for (int n = 1; n <= cells->Count(); ++n) {
        const auto* cell = dynamic_cast<const Composite*>(cells->ChildAt(n));
        if (!cell || cell->Name() != "\\CELL") throw ParseError();
    }
    auto* rowList = new Composite("<ROWS>");
    int next = 1;
    // With 3 columns, 2 rows and cells a (span 2), b and c, the first row becomes a, null, b and
    // the second c, null, null. The nulls keep entry numbers equal to column numbers, which the
    // writer uses to find a cell.
    for (int r = 0; r < rows; ++r) {
        auto* row = new Composite("<CELLS>");
        rowList->AddChild(row);
        for (int column = 1; column <= columns;) {
            if (next > cells->Count()) {
                // The cell list ended early: the rest of the row stays empty.
                row->AddChild(nullptr);
                ++column;
                continue;
            }
            auto* cell = static_cast<Composite*>(cells->TakeChild(next++));
            const int span = CellSpan(cell);
            row->AddChild(cell);
            for (int k = 1; k < span; ++k) row->AddChild(nullptr);
            column += span;
        }
    }
    auto* formats = dynamic_cast<Composite*>(command->ChildAt(3));
    if (formats && formats->Name() == "VR") command->TakeChild(3);
    else formats = nullptr;
    return new TableNode(rows, columns, static_cast<char>(first->Char()), rowList, formats);
}

void RtfBuildTableNodes(Composite* node)
{
    if (!node) return;
    for (int n = 1; n <= node->Count(); ++n) {
        auto* child = dynamic_cast<Composite*>(node->ChildAt(n));
        if (!child) continue;
        // Inner tables first: the cells holding them are moved out of this command when it is
        // converted.
        RtfBuildTableNodes(child);
        if (child->Name() != "\\TABLE") continue;
        try {
            node->ReplaceChild(n, BuildTableNode(child));
        } catch (const ParseError&) {
            // Left as the command it was.
        }
    }
}

}  // namespace rtfemit
