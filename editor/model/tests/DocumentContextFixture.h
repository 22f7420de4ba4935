// Test doubles for paragraph contexts: a small tag store with named tags, a
// document that records its change reports, an alert sink, and the two
// steps of the document file around a stored paragraph: reading the token
// text's header into tags before loading, and writing the header with the
// tags before the content.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "NodeFactory.h"
#include "SpaceNode.h"
#include "TextString.h"
#include "TokenText.h"

namespace doccontext_test {

struct TagInfo {
    std::string name;
    std::int32_t kind = 0;
    std::map<int, std::int32_t> properties;
    int nextTag = 0;  // id of the next-tag property's tag
};

class FakeTagStore : public TagStore, public ParagraphTagStore {
public:
    static constexpr int kBody = 1;
    static constexpr int kHeading = 2;
    static constexpr int kItem = 3;
    static constexpr int kNote = 4;
    static constexpr int kTitle = 5;  // its next tag is kBody
    static constexpr int kFree = 6;  // may be split when empty
    static constexpr int kQuote = 7;  // compatible with kBody

    FakeTagStore()
    {
        tags_[kBody] = {"Body", 0, {}, 0};
        tags_[kHeading] = {"Heading", 4, {{5675, 1}}, 0};
        tags_[kItem] = {"Item", 9, {}, 0};
        tags_[kNote] = {"Note", 0, {}, 0};
        tags_[kTitle] = {"Title", 0, {}, kBody};
        tags_[kFree] = {"Free", 0, {{5737, 512}}, 0};
        tags_[kQuote] = {"Quote", 0, {}, 0};
    }

    TagRef Tag(int id) const { return TagRef::Make(this, id, tags_.at(id).kind); }
    bool Find(const std::string& name, TagRef& out) const
    {
        for (const auto& [id, info] : tags_)
            if (info.name == name) {
                out = Tag(id);
                return true;
            }
        return false;
    }
    std::string Name(const TagRef& tag) const { return tags_.at(tag.tagId).name; }

    // TagStore
    bool TagIntProperty(std::int32_t tagId, int propertyId, std::int32_t& out) const override
    {
        auto tag = tags_.find(tagId);
        if (tag == tags_.end()) return false;
        auto value = tag->second.properties.find(propertyId);
        if (value == tag->second.properties.end()) return false;
        out = value->second;
        return true;
    }
    bool TestKind3Tag(std::int32_t) const override { return false; }

    // ParagraphTagStore
    std::uint32_t PushTagStyle(TextDrawState&, const TagRef&) override { return 0; }
    bool IsDefaultParagraph(const TagRef& tag) const override { return tag.tagId == kBody; }
    bool NextTag(const TagRef& tag, TagRef& out) const override
    {
        const int next = tags_.at(tag.tagId).nextTag;
        if (next == 0) return false;
        out = Tag(next);
        return true;
    }
    bool IsCompatible(const TagRef& other, const TagRef& tag) const override
    {
        auto key = [](int a, int b) { return std::pair<int, int>(std::min(a, b), std::max(a, b)); };
        return other.tagId == tag.tagId || key(other.tagId, tag.tagId) == key(kBody, kQuote);
    }

private:
    std::map<int, TagInfo> tags_;
};

class FakeDocument : public ContextDocument {
public:
    struct Report {
        std::int32_t type;
        std::int32_t code;
        const EditContext* context;
    };

    std::int32_t OnContentChange(EditContext& context, std::int32_t type, std::int32_t code, void*, void*) override
    {
        reports.push_back({type, code, &context});
        return 0;
    }
    bool InsertElement(EditContext&, Element&) override { return false; }
    bool ListEnvironmentText(EditContext&, TextString&, std::int32_t, TagProperties*) override { return false; }
    bool MakeUniqueLabel(EditContext&, TextString&, std::int32_t) override { return false; }
    bool FindLabel(const TextString&, std::int32_t) override { return false; }
    bool IsReadOnly() override { return false; }
    DocumentServices* GetDocumentServices() override { return nullptr; }
    void* GetElementTable() override { return nullptr; }
    ContextTagStore* TagStore() override { return &store; }

    FakeTagStore store;
    std::vector<Report> reports;
};

class RecordingAlerts : public ContextAlertSink {
public:
    RecordingAlerts() { Services().contextAlerts = this; }
    ~RecordingAlerts() override { Services().contextAlerts = nullptr; }
    void PostAlertString(std::int32_t kind, std::int32_t stringId) override { alerts.emplace_back(kind, stringId); }
    std::vector<std::pair<std::int32_t, std::int32_t>> alerts;
};

// Spaces are read into nodes once their class is installed, as the
// application does at start-up; the former maker comes back afterwards.
class SpaceMaker {
public:
    SpaceMaker() : old_(GetNodeMaker(NodeClass::Space)) { RegisterSpaceNodeMaker(); }
    ~SpaceMaker() { SetNodeMaker(NodeClass::Space, old_); }
    SpaceMaker(const SpaceMaker&) = delete;
    SpaceMaker& operator=(const SpaceMaker&) = delete;

private:
    NodeMaker old_;
};

// The document file's reading of a stored paragraph: the header's tags
// ("tag", then every "et"), then the content behind the header. False when
// the header is not a paragraph header or names an unknown tag.
inline bool LoadToken(DocumentContext& context, const FakeTagStore& store, const std::string& token)
{
    const TaggedStreamWriter header(token.c_str());
    const int headerLength = header.HeaderLength();
    TextString value;
    if (headerLength < 6 || headerLength > static_cast<int>(token.size()) || !header.GetAttribute("type", 1, value) ||
        !(value == "texpara"))
        return false;
    TagRef tag{};
    if (header.GetAttribute("tag", 1, value)) {
        if (!store.Find(value.c_str(), tag)) return false;
        context.SetParagraphTag(tag);
    }
    for (int i = 1; header.GetAttribute("et", i, value); ++i) {
        if (!store.Find(value.c_str(), tag)) return false;
        context.AddTextTag(tag);
    }
    ByteBuffer buffer(token.c_str());
    context.LoadContent(1, &buffer, static_cast<std::uint32_t>(headerLength),
                        static_cast<std::uint32_t>(token.size()) - static_cast<std::uint32_t>(headerLength), nullptr);
    return true;
}

// The document file's writing: the header with the tags, then the content.
inline std::string WriteToken(DocumentContext& context, const FakeTagStore& store)
{
    ByteBuffer buffer;
    TaggedStreamWriter header(&buffer);
    const TagRef* tag = context.ParagraphTag();
    if (!header.BeginParagraph(kHeaderTextPara, tag ? store.Name(*tag).c_str() : nullptr)) return "<bad header>";
    for (int i = 0; i < context.GetTagCount(); ++i) header.AddAttribute("et", store.Name(*context.GetTagAt(i)).c_str());
    std::int32_t handled = 0;
    std::uint32_t length = 0;
    context.WriteContent(handled, buffer, buffer.GetLength(), length);
    return std::string(buffer.GetData(), buffer.GetLength());
}

// A token text with the paragraph header.
inline std::string Token(const char* tag, std::initializer_list<const char*> textTags, const std::string& content)
{
    ByteBuffer buffer;
    TaggedStreamWriter header(&buffer);
    header.BeginParagraph(kHeaderTextPara, tag);
    for (const char* name : textTags) header.AddAttribute("et", name);
    return std::string(buffer.GetData(), buffer.GetLength()) + content;
}

// The content written for the paragraph alone.
inline std::string Content(DocumentContext& context)
{
    ByteBuffer buffer;
    std::int32_t handled = 0;
    std::uint32_t length = 0;
    context.WriteContent(handled, buffer, 0, length);
    return std::string(buffer.GetData() ? buffer.GetData() : "", length);
}

// A paragraph context of document holding the stored paragraph text.
inline std::unique_ptr<DocumentContext> LoadParagraph(ContextDocument* document, const std::string& text)
{
    auto context = std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, document);
    ByteBuffer buffer;
    buffer.Append(text.data(), static_cast<std::uint32_t>(text.size()));
    context->LoadContent(0, &buffer, 0, static_cast<std::uint32_t>(text.size()), nullptr);
    return context;
}

}  // namespace doccontext_test
