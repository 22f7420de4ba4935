/*
 * Builds the document as nested lists of nodes and writes them out as text. PushNest sets the open
 * list aside and starts an empty one; the End functions wrap the finished list in a node, call
 * PopNest and append the node to the list around it. All of this works on the shared g_lists,
 * whose lists hold plain pointers to nodes owned by g_allNodes. WriteDocument walks the lists
 * through a TextWriter, which gathers bytes into lines.
 */
#include "mathprep/nodes/Nodes.h"

#include "mathprep/engine/Engine.h"

namespace mathprep {

ListState g_lists;

namespace {
std::vector<std::unique_ptr<TeXNode>> g_allNodes;
bool OutputOff() { return g_params.output != 0; }
}  // namespace

void KeepNode(TeXNode* n)
{
    // Ownership is taken before the limit is tested, so the throw frees the node.
    std::unique_ptr<TeXNode> owned(n);
    if (g_allNodes.size() >= g_limits.nodes)
        throw TeXException("TeX capacity exceeded, sorry [main memory size=" + std::to_string(g_limits.nodes) + " nodes]");
    g_allNodes.push_back(std::move(owned));
}

void ResetNodes()
{
    g_lists.current.clear();
    g_lists.nest.clear();
    g_lists.mode = VerticalMode;
    g_lists.inner = 0;
    g_lists.secondFlag = 0;
    g_lists.route.clear();
    g_lists.hasRoute = false;
    g_lists.scriptTarget = 0;
    // Cleared after the lists, which would otherwise point to freed nodes. Pointers kept
    // elsewhere, such as g_pending's places, must not be used after this.
    g_allNodes.clear();
}

// ----------------------------------------------------------- writing

void TagNode::Write(TextWriter& w) const { w.WriteText(text); }

void CharNode::Write(TextWriter& w) const
{
    if (code >= 1 && code <= 126) {
        w.AppendByte(static_cast<uint8_t>(code));
    } else if (code >= 127 && code <= 255) {
        // A single-byte code of the upper half is written as that byte; the
        // zero byte in front of it would cut the line short.
        w.AppendByte(static_cast<uint8_t>(code));
    } else if (code != 0) {
        // Undoes the packing of the double-byte decoders: 0x8140 goes out as 0x81, then 0x40.
        w.AppendByte(static_cast<uint8_t>(code / 256));
        w.AppendByte(static_cast<uint8_t>(code % 256));
    }
}

void GlueNode::Write(TextWriter& w) const { w.BreakHere(); }

void ListHoldingNode::Write(TextWriter& w) const { WriteNodes(list, w); }

void MathCharData::Write(TextWriter& w) const
{
    // Only the low byte is written: 0x7161 gives 0x61.
    if (code != 0) w.AppendByte(static_cast<uint8_t>(code & 0xFF));
}

void SubMList::Write(TextWriter& w) const { WriteNodes(list, w); }

void Noad::Write(TextWriter& w) const
{
    if (nucleus) nucleus->Write(w);
    // The subscript goes first whatever order the scripts were attached in.
    if (subscript) {
        w.WriteText("_");
        subscript->Write(w);
    }
    if (superscript) {
        w.WriteText("^");
        superscript->Write(w);
    }
}

void WriteNodes(const NodeList& list, TextWriter& w)
{
    for (const TeXNode* n : list) n->Write(w);
}

void TextWriter::WriteLine()
{
    // The line ends at its first zero byte, and what follows it is dropped. line_ is left as it
    // is, so callers clear it.
    size_t zero = line_.find('\0');
    out_->append(line_, 0, zero == std::string::npos ? line_.size() : zero);
}

void TextWriter::WriteText(const std::string& text)
{
    // A lone "\n" closes an open line but adds nothing to an empty one: "a\n" followed by "\n"
    // gives one line break. Inside longer text each line feed is written.
    if (text == "\n") {
        if (!line_.empty()) {
            WriteLine();
            out_->push_back('\n');
            line_.clear();
        }
        return;
    }
    if (text == "\n\n") {
        if (!line_.empty()) {
            WriteLine();
            out_->append("\n\n");
        } else {
            out_->push_back('\n');
        }
        line_.clear();
        return;
    }
    for (char c : text) {
        if (c == '\n') {
            WriteLine();
            out_->push_back('\n');
            line_.clear();
        } else {
            line_.push_back(c);
        }
    }
}

void TextWriter::BreakHere()
{
    // The length is tested before the blank is added: at 70 bytes the blank is kept, at 71 the
    // line is broken instead.
    if (line_.size() <= 70) {
        line_.push_back(' ');
    } else {
        WriteLine();
        out_->push_back('\n');
        line_.clear();
    }
}

void TextWriter::FlushWriter()
{
    WriteLine();
    line_.clear();
}

void WriteDocument(std::string* out)
{
    TextWriter w(out);
    // Lists still open at the end are written too, outermost first, so their content is not lost.
    for (const NestEntry& e : g_lists.nest) WriteNodes(e.list, w);
    WriteNodes(g_lists.current, w);
    w.FlushWriter();
}

// ------------------------------------------------------------- the nest

void PushNest()
{
    // Mode, inner, route and scriptTarget are saved but not reset: the new level starts with the
    // outer values.
    g_lists.nest.push_back(
        NestEntry{g_lists.mode, g_lists.inner, std::move(g_lists.current), g_lists.route, g_lists.hasRoute, g_lists.scriptTarget});
    g_lists.current = NodeList();
}

void PopNest()
{
    // The pop overwrites the current list, so callers move it out first. With nothing to pop, the
    // level's settings stay as they are.
    if (g_lists.nest.empty()) return;
    NestEntry& e = g_lists.nest.back();
    g_lists.current = std::move(e.list);
    g_lists.route = std::move(e.route);
    g_lists.hasRoute = e.hasRoute;
    g_lists.mode = e.mode;
    g_lists.inner = e.inner;
    g_lists.scriptTarget = e.scriptTarget;
    g_lists.nest.pop_back();
}

void BeginMathList(const std::string& name)
{
    PushNest();
    g_lists.route = name;
    g_lists.hasRoute = true;
}

// ------------------------------------------------------------ appending

void AppendText(const std::string& text)
{
    // Nothing is appended while output is off, so a caller that needs the new node has to check
    // that the list grew, as Convert does.
    if (OutputOff()) return;
    g_lists.current.push_back(NewNode<TagNode>(text));
}

void AppendTokenText(const TokenList& list)
{
    if (OutputOff()) return;
    g_lists.current.push_back(NewNode<TagNode>(TokenListText(list)));
}

void AppendCharNode(uint32_t code)
{
    if (OutputOff()) return;
    g_lists.current.push_back(NewNode<CharNode>(code));
}

void AppendGlue()
{
    if (OutputOff()) return;
    g_lists.current.push_back(NewNode<GlueNode>());
}

void AppendMathChar(uint32_t code)
{
    if (code > 0x8000) return;
    g_lists.current.push_back(NewNode<OrdNoad>(code));
}

void AppendEmptyNoad()
{
    g_lists.current.push_back(NewNode<OrdNoad>(0));
    // Clears a script choice left by an earlier BeginScript, which the next attach would otherwise
    // follow.
    g_lists.scriptTarget = 0;
}

bool BeginScript(bool subscript)
{
    // A blank kept before the script mark must not take the script from
    // what stands before it.
    if (!g_lists.current.empty() && g_lists.current.back()->IsBlank()) g_lists.current.pop_back();
    // A script with no noad before it gets an empty one to hang on.
    if (g_lists.current.empty() || !g_lists.current.back()->IsNoad()) g_lists.current.push_back(NewNode<OrdNoad>(0));
    g_lists.scriptTarget = subscript ? 1 : 2;
    return true;
}

void AttachMathChar(uint32_t code)
{
    // The last node is a noad after BeginScript or AppendEmptyNoad; the
    // test keeps a stray call harmless.
    if (g_lists.current.empty() || !g_lists.current.back()->IsNoad()) return;
    // Replaces what the field held, so a second subscript on the same noad supersedes the first.
    static_cast<Noad*>(g_lists.current.back())->Field(g_lists.scriptTarget) = std::make_unique<MathCharData>(code);
}

void AttachFieldText(const std::string& text)
{
    if (g_lists.current.empty() || !g_lists.current.back()->IsNoad()) return;
    NodeList l;
    l.push_back(NewNode<TagNode>(text));
    static_cast<Noad*>(g_lists.current.back())->Field(g_lists.scriptTarget) = std::make_unique<SubMList>(std::move(l));
}

namespace {
template <class T> void EndListAs()
{
    NodeList l = std::move(g_lists.current);
    g_lists.current = NodeList();
    PopNest();
    g_lists.current.push_back(NewNode<T>(std::move(l)));
}
}  // namespace

void EndBoxList()
{
    // The mode is read before EndListAs pops the nest, which brings back the outer mode.
    if (g_lists.mode == HorizontalMode || g_lists.mode == MathMode) EndListAs<HListNode>();
    else EndListAs<VListNode>();
}
void EndAlignment() { EndListAs<AlignmentNode>(); }
void EndAlignRow() { EndListAs<AlignRowNode>(); }
void EndAlignCell() { EndListAs<AlignCellNode>(); }

void EndMathGroup()
{
    auto sub = std::make_unique<SubMList>(std::move(g_lists.current));
    g_lists.current = NodeList();
    PopNest();
    if (!g_lists.current.empty() && g_lists.current.back()->IsNoad()) {
        // PopNest has restored the scriptTarget of the outer level. In x_{a^b} the inner script
        // sets it to 2, and the pop brings back 1, so the group lands in the subscript.
        static_cast<Noad*>(g_lists.current.back())->Field(g_lists.scriptTarget) = std::move(sub);
    } else {
        // With no noad to fill, the group becomes the nucleus of a new one.
        Noad* n = NewNode<Noad>();
        n->nucleus = std::move(sub);
        g_lists.current.push_back(n);
    }
}

}  // namespace mathprep
