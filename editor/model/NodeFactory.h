// The node factory: nodes made from insert requests and read from native
// text, and the small routines that containers and node classes share when
// nodes are created and edited (the tag state at an insertion point, the
// group wrapping of a new node, big-operator and delimiter codes, and a node
// handed to the computation engine).
//
// Node classes arrive one by one. The factory does its own part for every
// class (it reads the request's arguments with their defaults, or decides
// from the token which class the text asks for) and hands the result to the
// class's maker in a NodeSeed. A class registers its maker with
// SetNodeMaker; until it has, the factory refuses that class cleanly: no
// node from a request, and from native text the token is passed over as a
// node that does not belong here (the context is stamped as changed and the
// next token is read in its place).
#pragma once

#include <cstdint>
#include <memory>

#include "EditorServices.h"
#include "Element.h"
#include "TexDimension.h"
#include "TextString.h"

class AttrChain;
class ByteBuffer;
class DocumentCommandTarget;
class DocumentContext;
class EditContext;
class EngineRequest;
class TagProperties;
class TextDrawState;
class TextRun;
class WordText;
struct TagRef;

// ---- Tag state -------------------------------------------------------------------

enum TagStateBits : std::uint32_t {
    kTagStateText = 1,  // a TEXT group is open at the insertion point
    kTagStateMath = 2,  // a MATH group is open
    kTagStateTaggedRun = 4,  // a TAGDRUN with the state's tag is open
    kTagStatePassedRun = 8,  // a tagged run without bit 2 was passed at the end
};

// The tag state kept by the editing code across one insertion.
struct TagState {
    std::uint32_t flags = 0;
    std::unique_ptr<TagRef> tag;
};

// Mode bits of a node (Element::GetMode).
enum NodeModeBits : std::int32_t {
    kModeText = 1,
    kModeMath = 2,
    kModeParagraphOnly = 4,
};

// ---- Node classes and their makers ---------------------------------------------------

enum class NodeClass : int {
    Script,  // flag: the first part
    Matrix,
    Fraction,
    Fence,
    Radical,
    Operator,
    Function,
    SpecChar,
    Decor,
    Space,  // flag: starred
    Label,
    IndexEntry,
    ComputeResult,
    TexButton,
    Frame,
    PlotFrame,
    GridFirst,  // the grid class that reads code 63140
    GridSecond,  // the grid class of request type 14
    Leadin,
    TableGrid,
    TexLink,
    FormField,
    Formula,
    Target,
    ZksLink,
    Group,  // GROUP (56)
    Math,  // MathNode; code: 1 TEXT, 2 MATH, 4 TAGDRUN
    ScriptLines,  // a script whose part is a multi-line script, read by
    // its maker (flag: the superscript)
    Count
};

// What the factory read for a class before it asks the class's maker.
struct NodeSeed {
    NodeClass nodeClass = NodeClass::Count;
    // The style code given to the constructor.
    std::uint16_t style = 0;
    // Read from text: the private code (0 for a token without one). From a
    // request: the structure type.
    std::int32_t code = 0;
    // Integer arguments by number (values[1] is integer argument 1), with
    // the defaults filled in; from text, the class's construction values
    // (the two form values of a fraction, the character and size of an
    // operator, the type of a space, the delimiters of a fence ...).
    std::int32_t values[6] = {0, 0, 0, 0, 0, 0};
    // The class-specific flag (see NodeClass).
    bool flag = false;
    // Text arguments by number (texts[1] is string argument 1).
    TextString texts[9];
    // The frame's dimensions, parsed from texts 2, 3 and 4.
    TexDimension dimensions[3];
    // Characters of a special character (request wide text 1, or the
    // token's character with its accents).
    char16_t chars[64] = {};
    int charCount = 0;
    // The character array of a function name (request type 7).
    std::unique_ptr<WordText> array;
    // Pointer argument 2 of a space request.
    void* pointer = nullptr;
    // The tag of a TAGDRUN.
    const TagRef* tag = nullptr;
    // Made from a request: the request (classes that read it themselves).
    EngineRequest* request = nullptr;
    TextDrawState* drawState = nullptr;
    DocumentContext* context = nullptr;
    // Read from text: the scanner (the factory lets the node read after
    // the maker answered).
    TextRun* scanner = nullptr;
};

using NodeMaker = std::unique_ptr<Element> (*)(NodeSeed& seed);

// Registers a class's maker (null removes it); the previous maker.
NodeMaker SetNodeMaker(NodeClass nodeClass, NodeMaker maker);
NodeMaker GetNodeMaker(NodeClass nodeClass);

// ---- Services of the layers above ------------------------------------------------------

// One computation context of the computation layer (a ReqSendMathString request
// turned into the engine's terms).
class ComputeTranslation {
public:
    virtual ~ComputeTranslation();
    // The source cannot be translated.
    virtual bool Failed() const = 0;
    // Writes the engine's input (or the document text of a reply) into the
    // buffer in a mode (2, 32769); status receives the translator's status.
    virtual bool Translate(int& status, ByteBuffer& buffer, int mode) = 0;
};

// What the factory needs of the application and the computation layer. The
// application installs one at start; without one no setting is found and no
// engine runs.
class NodeFactoryServices {
public:
    virtual ~NodeFactoryServices();
    // A number of the settings database.
    virtual bool GetIntSetting(int section, int key, std::int32_t& out);
    // The engine manager: a computation context for a ReqSendMathString request
    // (null when there is no engine).
    virtual std::unique_ptr<ComputeTranslation> MakeComputeContext(EngineRequest& request);
    virtual bool LoadSupportLibrary(ComputeTranslation& context);
    // Sends the buffer to the engine and replaces its content by the reply.
    virtual bool Evaluate(ByteBuffer& buffer, bool flag);
};

// Installs the services (not owned; null goes back to the defaults).
NodeFactoryServices& GetNodeFactoryServices();

// ---- Making nodes from requests -----------------------------------------------------

// The node an insert request names (argument 0: an IdPair), or null. flags:
// bit 1 the mathematics flag; passed to every constructor as the style
// code. outPosition (may be null) receives the new structure's initial
// position unless it already holds one; outAccent is set when a character
// came with a non-zero integer argument 1.
std::unique_ptr<Element> CreateNodeFromRequest(EngineRequest& request, std::uint16_t flags, AttrChain** outPosition,
                                               DocumentContext* context, TextDrawState* drawState, bool* outHandled, bool* outAccent);

// Whether a character of this class (as the markup services answer for it)
// belongs inside a word: letters do; every other class (operators,
// relations, delimiters, punctuation, other symbols) is a node of its own,
// whether the character is read from a file or typed, so that both are
// classed and spaced alike. Blanks are spaces, not word characters.
bool IsWordCharClass(int charClass);

// ---- Reading nodes from native text ----------------------------------------------------

// Out codes of ReadNode and of the readers of nodes.
enum ReadCode : std::uint16_t {
    kReadOk = 0,
    kReadEndOfText = 39,  // the scanner reached the end
    kReadAlignTab = 41,  // "&" outside an alignment
    kReadMathEnd = 43,  // a mathematics zone ended
    kReadGroupEnd = 46,  // a closing brace
    kReadMalformed = 47,
    kReadProblem = 48,  // the node does not belong here
    kReadFlaggedGroupEnd = 49,
};

struct ReadNodeBlock {
    DocumentContext* context = nullptr;
    // The same context as the edit context that is stamped as changed when
    // a node read from the text is dropped; may be null.
    EditContext* editContext = nullptr;
    // Out: the node made for the token, or null.
    std::unique_ptr<Element> node;
    std::uint16_t style = 0;
    TextRun* scanner = nullptr;
};

// Reads the next token and answers a 16-bit out code (0 when the token
// gives none); a node made for it is stored in block.node.
std::uint16_t ReadNode(ReadNodeBlock& block);

// The delimiter code of the next token (0xE080-0xE096), 0 when it is none
// (then nothing is consumed).
std::uint16_t ReadDelimiter(TextRun& scanner);

// Whether the text of a TeX special command describes a plot; the opening
// control word is looked for within the first limit (at most 100)
// characters.
bool IsPlotSpecial(const TextString& text, int limit);

// The editor's three blocks of big-operator codes (size 0 from 63021, size 2
// from 63040, size 1 from 63059).
char16_t BigOperatorCharacter(std::int32_t code);
std::int32_t BigOperatorCode(char16_t character, int size);

// The space types that carry settings.
bool IsSpecialSpaceType(std::int32_t type);

// ---- Placing new nodes ---------------------------------------------------------------

// Wraps a new node into the TEXT, MATH or tagged-run groups that the place
// needs. style bits 0-2: the place allows text, mathematics, tagged runs.
// inOutKind: on entry the kind of the place, on exit the kind of the
// outermost group made (0 when none). outNode receives the node or the
// outermost group holding it (the caller owns it). Answers 1, or 128 when
// the node cannot go here (outNode is then the node itself, unwrapped).
int PlaceNewNode(Element* node, Element* container, std::uint16_t style, DocumentContext* context, std::int32_t& inOutKind,
                 Element** outNode, TagState& tagState, bool keepMode);

// Every level of the position is plain text: no mathematics node, no node
// inserted whole, no FRAME or GEOSPACE on the path.
bool PathIsPlainText(const AttrChain* position);

// Recomputes the tag state between two nodes; flags is the caller's word,
// read and written back.
void RefreshTagState(Element* first, Element* last, Element* container, TagState& tagState, std::uint32_t& flags);

// ---- Computation -------------------------------------------------------------------------

// The engine's input text for the node (empty when it cannot be made).
void NodeToEngineText(TextString& out, const Element& node, DocumentCommandTarget* services, DocumentContext* context);
// The engine's reply to the node's text (empty on failure).
void EvaluateNodeText(TextString& out, const Element& node, DocumentCommandTarget* services, DocumentContext* context, std::int32_t mode);
// The reply read back as document mathematics: a FORMULALIST (53), or null.
// tags: the tag properties of the document, for the text stream of the reply.
std::unique_ptr<Element> EvaluateNodeToList(const Element& node, std::int32_t mode, DocumentCommandTarget* services, TagProperties* tags,
                                            DocumentContext* context);
