// Result items: the chain of paragraphs a note object carries. Each item is
// a header text (a paragraph header whose first three characters give its
// own length) and a list of document content; in native text every item is
// the control word of private code 63189 followed by a braced group holding
// the header and the content's text.
//
// ResultNode is the note object (footnotes, margin notes, custom notes):
// a TexButtonNode whose body is such a chain.
#pragma once

#include <cstdint>
#include <memory>

#include "TextString.h"
#include "text/TexButtonNode.h"

class ByteBuffer;
class DocumentContext;
class ListNode;
class TagProperties;
struct TextWriterState;

inline constexpr char16_t kResultItemCode = 63189;

class ResultItem {
public:
    ResultItem(const char* text, int length, DocumentContext* context, TagProperties* properties);
    ~ResultItem();
    ResultItem(const ResultItem&) = delete;
    ResultItem& operator=(const ResultItem&) = delete;

    // Header and content from an item's text (see the file comment).
    void SetText(const char* text, int length, DocumentContext* context, TagProperties* properties);
    std::unique_ptr<ResultItem> Clone(DocumentContext* context) const;
    std::uint32_t ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context);
    bool ContainsMatch(const NodeMatcher& matcher);

    const TextString& Header() const { return header_; }
    ListNode* Content() const { return content_.get(); }
    ResultItem* Next() const { return next_.get(); }
    void SetNext(std::unique_ptr<ResultItem> next) { next_ = std::move(next); }
    std::unique_ptr<ResultItem> TakeNext() { return std::move(next_); }

private:
    TextString header_;
    std::unique_ptr<ListNode> content_;
    std::unique_ptr<ResultItem> next_;
};

std::unique_ptr<ResultItem> CloneChain(const ResultItem* first, DocumentContext* context);
// Reads the items of a text that begins with the item control word; null
// (nothing read) otherwise.
std::unique_ptr<ResultItem> ReadResultItems(const char* text, int length, DocumentContext* context, TagProperties* properties);
// Writes the chain; the number of characters written. state null: a fresh
// state with the flags 1, 0, 1, 1, 0.
int WriteResultItems(ByteBuffer& buffer, const ResultItem* first, TextWriterState* state);

class ResultNode : public TexButtonNode {
public:
    // Added to the walk's flag word when an item flagged something.
    static constexpr std::uint32_t kItemFlagged = 0x8000;

    ResultNode(std::int32_t code, std::uint16_t argument) : TexButtonNode(code, argument) {}
    ResultNode(DocumentContext* context, std::uint16_t argument, EngineRequest& request);
    ResultNode(const ResultNode& other);
    ~ResultNode() override;

    const ResultItem* Items() const { return items_.get(); }
    // Deletes every item and empties the body.
    void FreeAttached();
    // The items read again from the body text (none when it does not begin
    // with the item control word).
    void BuildAttached(DocumentContext* context, TagProperties* properties);
    // True when a node of one of the items' paragraphs matches. Kept apart
    // from ContainsMatch: the node's paragraphs are not its content (a
    // formula in a note does not make the note mathematics).
    bool MatchesAttached(const NodeMatcher& matcher);

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    std::uint32_t ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context) override;
    void SetBody(const TextString& text) override;
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override;

private:
    // The body as the items stand now (their content may have been edited).
    void BodyFromItems();

    std::unique_ptr<ResultItem> items_;
};
