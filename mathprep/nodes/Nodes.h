// The lists the engine builds (literal texts, characters, word spaces,
// boxes, alignments, math noads), the nest of suspended lists, and the
// line-wrapping writer that turns them into text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mathprep/tokens/Tokens.h"

namespace mathprep {

// Builds the output as lists of raw node pointers and then writes them as text. The append and
// attach functions work on the current list in g_lists, and the nest in g_lists holds the lists
// suspended around it. NewNode makes the nodes and hands each to KeepNode, so a list never owns
// what it points to. WriteDocument takes the lists from the outermost inwards, and each node puts
// its own text into a TextWriter through Write.
class TextWriter;
class TeXNode;
using NodeList = std::vector<TeXNode*>;

// The defaults describe a node that writes nothing and is neither a noad nor a blank; a subclass
// overrides only what differs.
class TeXNode {
public:
    virtual ~TeXNode() = default;
    virtual void Write(TextWriter&) const {}
    virtual bool IsNoad() const { return false; }
    // A blank kept in a formula.
    virtual bool IsBlank() const { return false; }
};

class TagNode : public TeXNode {
public:
    explicit TagNode(std::string t) : text(std::move(t)) {}
    void Write(TextWriter& w) const override;
    // Only a text of exactly one space counts, so two spaces or an empty text are not a blank.
    bool IsBlank() const override { return text == " "; }
    std::string text;
};

class CharNode : public TeXNode {
public:
    explicit CharNode(uint32_t c) : code(c) {}
    void Write(TextWriter& w) const override;
    uint32_t code;
};

class GlueNode : public TeXNode {
public:
    void Write(TextWriter& w) const override;
};

// Destroying the holder frees the vector but not the nodes in it, which KeepNode received when
// they were made.
class ListHoldingNode : public TeXNode {
public:
    explicit ListHoldingNode(NodeList l) : list(std::move(l)) {}
    void Write(TextWriter& w) const override;
    NodeList list;
};
class HListNode : public ListHoldingNode {
    using ListHoldingNode::ListHoldingNode;
};
class VListNode : public ListHoldingNode {
    using ListHoldingNode::ListHoldingNode;
};
class AlignmentNode : public ListHoldingNode {
    using ListHoldingNode::ListHoldingNode;
};
class AlignRowNode : public ListHoldingNode {
    using ListHoldingNode::ListHoldingNode;
};
class AlignCellNode : public ListHoldingNode {
    using ListHoldingNode::ListHoldingNode;
};

class NoadField {
public:
    virtual ~NoadField() = default;
    virtual void Write(TextWriter&) const {}
};

class MathCharData : public NoadField {
public:
    explicit MathCharData(uint32_t c) : code(c) {}
    void Write(TextWriter& w) const override;
    uint32_t code;
};

class SubMList : public NoadField {
public:
    explicit SubMList(NodeList l) : list(std::move(l)) {}
    void Write(TextWriter& w) const override;
    NodeList list;
};

// Unlike list members, the three fields are owned here and go with the noad. A null pointer is a
// field not yet filled.
class Noad : public TeXNode {
public:
    void Write(TextWriter& w) const override;
    bool IsNoad() const override { return true; }
    virtual bool TakesScript() const { return true; }
    std::unique_ptr<NoadField> nucleus, subscript, superscript;
    // Target 1 is the subscript and 2 the superscript; any other value, such as the initial
    // scriptTarget of 0, gives the nucleus. The result is a reference, so a caller can fill the
    // field through it.
    std::unique_ptr<NoadField>& Field(int target) { return target == 1 ? subscript : target == 2 ? superscript : nucleus; }
};

class OrdNoad : public Noad {
public:
    explicit OrdNoad(uint32_t code) { nucleus = std::make_unique<MathCharData>(code); }
};

// Where the text goes: a byte sink.
class TextWriter {
public:
    // Only the pointer is kept, so the string must outlive the writer.
    explicit TextWriter(std::string* out) : out_(out) {}
    void WriteText(const std::string& text);
    void BreakHere();
    // The byte joins the pending line, not the output string, and no line length is checked here.
    void AppendByte(uint8_t b) { line_.push_back(static_cast<char>(b)); }
    void FlushWriter();

private:
    void WriteLine();
    std::string* out_;
    std::string line_;
};

enum Mode : int32_t { VerticalMode = 0, HorizontalMode = 1, MathMode = 2 };

// One suspended list with the state that belongs to it. The numbers and flags have no
// initialisers, unlike those in ListState, so set them whenever an entry is made.
struct NestEntry {
    int32_t mode;
    uint8_t inner;
    NodeList list;
    std::string route;
    bool hasRoute;
    int32_t scriptTarget;
};

// The list being built, with its state. NestEntry has no counterpart of secondFlag, so a nest
// entry cannot carry it.
struct ListState {
    NodeList current;
    int32_t mode = VerticalMode;
    uint8_t inner = 0;
    uint8_t secondFlag = 0;
    std::string route;
    bool hasRoute = false;
    int32_t scriptTarget = 0;
    std::vector<NestEntry> nest;
};
extern ListState g_lists;

// Nodes live until the end of the run (or the next engine reset).
template <class T, class... A> T* NewNode(A&&... args)
{
    // T must derive from TeXNode, or the KeepNode call does not compile. The local declaration
    // names mathprep::KeepNode, so the definition has to be in this namespace.
    T* n = new T(std::forward<A>(args)...);
    extern void KeepNode(TeXNode*);
    KeepNode(n);
    return n;
}
void ResetNodes();

void PushNest();
void PopNest();
void BeginMathList(const std::string& name);
void AppendText(const std::string& text);
void AppendTokenText(const TokenList& list);
void AppendCharNode(uint32_t code);
void AppendGlue();
void AppendMathChar(uint32_t code);
void AppendEmptyNoad();
bool BeginScript(bool subscript);
void AttachMathChar(uint32_t code);
// Fills the field the script target names with a literal TeX text.
void AttachFieldText(const std::string& text);
void EndBoxList();
void EndAlignment();
void EndAlignRow();
void EndAlignCell();
void EndMathGroup();
// Writes the nest from the outermost list to the current one.
void WriteDocument(std::string* out);
void WriteNodes(const NodeList& list, TextWriter& w);

}  // namespace mathprep
