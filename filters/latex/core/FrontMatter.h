// Front matter: title, authors, addresses, dates, abstract and the other
// front-matter commands are not paragraph text. The reader collects them
// into the list that FFilterGetFrontMatter hands to the editor, each item
// converted into token text by running the reader over the command's
// argument (fragment conversion).
//
// The list is made of TextNode (EnvironmentStack.h): code, length and a
// malloc'ed, zero-terminated text; an item's converted optional argument
// (codes 200 and more) is held in the node's buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "CommandScanner.h"
#include "TextString.h"

class ByteBuffer;
class ReaderScopes;
struct DocumentState;
struct TextNode;

// Item codes of the front-matter list.
namespace FrontMatterCode {
constexpr int kTitle = 100;
constexpr int kAuthor = 101;
constexpr int kAddress = 102;
constexpr int kCurrentAddress = 103;
constexpr int kEmail = 104;
constexpr int kSubject = 105;
constexpr int kDedicatory = 106;
constexpr int kDate = 107;
constexpr int kThanks = 108;
constexpr int kKeywords = 109;
constexpr int kAbstract = 110;
constexpr int kMakeTitle = 111;  // letter T
constexpr int kListOfFigures = 112;  // letter F
constexpr int kListOfTables = 113;  // letter B
constexpr int kTableOfContents = 114;  // letter C
constexpr int kDraft = 115;  // letter D (REVTeX classes)
constexpr int kPacs = 116;
constexpr int kShortTitle = 117;
constexpr int kShortAuthor = 118;
constexpr int kTagBase = 100;  // + the number of a \QTagDef definition
constexpr int kOtherCommands = 200;  // optional argument and text
}  // namespace FrontMatterCode

// Flags of a fragment run, on top of the caller's flags.
namespace FragmentFlag {
// The text is a fragment: an argument converted on its own into token
// text, not a paragraph of the document.
constexpr int kFragment = 0x100;
// The fragment is a front-matter argument (the reader's front-matter
// switch is on while it is converted).
constexpr int kFrontMatter = 0x200;
}  // namespace FragmentFlag

// What fragment conversion asks of the reader driver: to run the reader
// over a fragment, writing its token text.
class FragmentReader {
public:
    virtual ~FragmentReader() = default;
    // Runs the reader over length bytes of text (not necessarily
    // terminated; the reader works on its own copy when it changes text)
    // with the flags; the token text is appended to token from position,
    // which ends at the new length. False when a construct failed.
    virtual bool ReadFragment(const char* text, int length, int flags, ByteBuffer& token, int& position) = 0;
};

// Whether a class (its name, as the head's class line gives it) is one of
// the standard classes, whose title is the kernel's until the document
// gives one: their \maketitle stops without a \title, so the writer puts an
// empty one before it, and an empty \title read back is that guard.
bool KernelTitleClass(std::string_view className);

class FrontMatterCollector {
public:
    // The scanner splits author lists; the document state tells whether a
    // REVTeX class is in force (address lines).
    FrontMatterCollector(CommandScanner& scanner, const DocumentState& document);
    ~FrontMatterCollector();
    FrontMatterCollector(const FrontMatterCollector&) = delete;
    FrontMatterCollector& operator=(const FrontMatterCollector&) = delete;

    // The reader that converts fragments, and the scopes in which a
    // converted-argument scope (kind 4) is opened around each fragment.
    // Without a reader a fragment is taken as it stands (trimmed of
    // nothing); without scopes no scope is opened.
    void Attach(FragmentReader* reader, ReaderScopes* scopes);

    // --- Fragments ---------------------------------------------------------

    // Converts a LaTeX fragment into token text (out is emptied first and
    // stays empty for an empty result). False when the reader failed.
    bool ConvertFragment(const char* text, int length, int flags, TextString& out);

    // Under the REVTeX classes every line end inside the text becomes "\\"
    // (unless the line already ends with "\\") and the blanks after it are
    // dropped; then the text is converted.
    bool ConvertAddressLines(const char* text, int length, TextString& out);

    // Splits an author list at \and (and at the first "\\" of each author,
    // which starts a continuation entry) and converts each entry. The block
    // is a run of entries: author number byte, continuation byte (1 or 0),
    // the converted text and a zero byte. The author counter rises by one
    // at each \and and once more at the end of the list, so that an address
    // that follows belongs to the last author. False when a conversion
    // failed.
    bool SplitAuthors(const char* text, int length, std::string& block);

    // --- Items ---------------------------------------------------------------

    // Adds the item of a front-matter command found in text with the
    // scanner's argument extents (the braced argument is the last present
    // braced one, the optional argument the first present bracketed one).
    // Answers the position just after the command's last present argument
    // (commandEnd + 1 when it has none); -1 when a conversion failed (the
    // item is still added, with what could be converted).
    int AddFrontMatterItem(int code, const char* text, int commandEnd, const ArgumentExtent* arguments);
    // The same for a value that is not an argument (\QQQ in the head): the
    // text stands for the braced argument, no optional argument. False when
    // a conversion failed.
    bool AddFrontMatterText(int code, const char* text, int length);
    // The first occurrence of a letter (T, F, B, C, D) adds an empty item
    // with the code; later ones add nothing. True when the item was added.
    bool NoteFrontMatterCommand(char letter, int code);

    // --- State -----------------------------------------------------------------

    // The list in the order met (null when empty); the collector keeps
    // ownership until ReleaseList.
    TextNode* List() const { return head_; }
    TextNode* ReleaseList();
    // The letters noted so far, in the order met.
    const TextString& Letters() const { return letters_; }
    int AuthorCounter() const { return authorCounter_; }
    // On while a front-matter argument is being converted.
    bool FrontMatterSwitch() const { return frontMatterDepth_ > 0; }

    // Frees the list and starts over (a new import).
    void Reset();

private:
    TextNode* Append(int code, const char* text, int length);
    bool ConvertArgument(const char* text, const ArgumentExtent& extent, bool unbraceGroup, TextString& out);

    CommandScanner& scanner_;
    const DocumentState& document_;
    FragmentReader* reader_ = nullptr;
    ReaderScopes* scopes_ = nullptr;
    TextNode* head_ = nullptr;
    TextNode* tail_ = nullptr;
    TextString letters_;
    int authorCounter_ = 1;
    int frontMatterDepth_ = 0;
};
