// TexLinkNode (kind 33 TEXLINK): the link commands of the editor's markup,
// \HREF{url}{name}{text}, \HYPERREF{url}{category}{name}{text},
// \HREFTOLABEL{name}{text} and \HYPERLINK{name}{text}.
#pragma once

#include "text/LinkNode.h"

namespace linkcode {
inline constexpr std::int32_t kHref = 63264;
inline constexpr std::int32_t kHyperref = 63265;
inline constexpr std::int32_t kHrefToLabel = 63266;
inline constexpr std::int32_t kHyperlink = 63267;
inline constexpr std::int32_t kZksHyperref = 63270;
inline constexpr std::int32_t kUnset = 0xF8FF;
}  // namespace linkcode

// Splits a target text into category and name by the rule of the link
// dialog (the first dot; with two or more dots a current category that
// prefixes the text is kept).
void SplitTargetText(const TextString& text, TextString& category, TextString& name);

// The description texts of links: string 4099 and the target text with
// every "%" doubled.
TextString LinkDescription(const TextString& target);

class TexLinkNode : public LinkNode {
public:
    explicit TexLinkNode(std::uint16_t argument);
    TexLinkNode(DocumentContext* context, std::uint16_t argument, EngineRequest& request, TextDrawState* state);
    ~TexLinkNode() override;

    std::int32_t Command() const { return command_; }
    const TextString& Url() const { return url_; }
    const TextString& Category() const { return category_; }
    const TextString& Name() const { return name_; }
    // category.name, or the name alone.
    TextString TargetKey() const;

    bool SetFromRequest(EngineRequest& request, DocumentContext* context, TextDrawState* state) override;
    void UpdateDescription() override;
    bool SameTarget(const LinkNode& other) const override;

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    bool GetKeyText(TextString& out) const override;
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override;
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;

private:
    TexLinkNode(const TexLinkNode& source, DocumentContext* context);

    std::int32_t command_ = linkcode::kUnset;
    TextString url_;
    TextString category_;
    TextString name_;
};

// Shared by both link classes: a click (ReqNodeAction121) asks the editor to go to
// the link's target; the answer of the click, 0 when the request is none.
std::uint16_t LinkClick(LinkNode& link, EngineRequest& request, TextDrawState* state, const TextString& document, const TextString& target);
