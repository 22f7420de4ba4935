// Helpers shared by the paragraph and container tests: reading native text
// into a container and writing it back, making words and carets, a tag
// store that knows its tags' names, an application alert recorder, and a
// scope that installs a node maker for the duration of a test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppAlerts.h"
#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "DocumentContextFixture.h"
#include "ListNode.h"
#include "LeadinNode.h"
#include "NodeFactory.h"
#include "TextRun.h"
#include "UndoRecords.h"
#include "WordNode.h"
#include "WordText.h"

namespace paragraph_test {

// The bytes of a buffer as a string (an empty buffer has no data).
inline std::string BufferText(const ByteBuffer& buffer)
{
    return std::string(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength());
}

// The node's native text, tagged runs and mathematics included.
inline std::string NativeText(Element& node)
{
    ByteBuffer buffer;
    TextWriterState state;
    state.taggedRun = 1;
    state.math = 1;
    node.GetRangeText(buffer, state, nullptr, nullptr);
    return BufferText(buffer);
}

// A container of the kind with the native text read into it (empty text
// leaves it empty).
inline std::unique_ptr<ListNode> ReadList(std::int32_t kind, const std::string& text)
{
    auto list = std::make_unique<ListNode>(kind, 1);
    if (!text.empty()) {
        TextRun scanner(text.data(), static_cast<int>(text.size()), nullptr);
        list->ReadContent(nullptr, 1, &scanner);
    }
    return list;
}

inline std::unique_ptr<WordNode> MakeWord(const char* text, std::uint16_t style = 1)
{
    return std::make_unique<WordNode>(std::make_unique<WordText>(TextString(text)), style);
}

// A new caret of the context at (root, index), or inside the root's child
// at index at inner; its handle.
inline int AddCaret(DocumentContext& context, int index, int inner = -1)
{
    const int handle = context.Carets().Add(0);
    auto* chain = new AttrChain(context.Root(), index);
    if (inner >= 0) chain->SetNext(new AttrChain(context.Root()->ChildAt(index), inner));
    context.Carets().At(handle)->SetPosition(chain);
    return handle;
}

// The tag store with names, as undo texts and tag-name requests need them.
class NamedTagStore : public doccontext_test::FakeTagStore, public TagNameStore {
public:
    bool TagName(const TagRef& tag, TextString& out) const override
    {
        out = Name(tag).c_str();
        return true;
    }
    bool TagFromName(const TextString& name, TagRef& out) const override { return Find(name.c_str(), out); }
};

class NamedDocument : public doccontext_test::FakeDocument {
public:
    ContextTagStore* TagStore() override { return &named; }
    NamedTagStore named;
};

// Records the application alerts shown or posted while it lives; the former
// sink comes back afterwards.
class AppAlertRecorder : public AppAlertSink {
public:
    AppAlertRecorder() : previous_(SetAppAlertSink(this)) {}
    ~AppAlertRecorder() override { SetAppAlertSink(previous_); }
    AppAlertRecorder(const AppAlertRecorder&) = delete;
    AppAlertRecorder& operator=(const AppAlertRecorder&) = delete;

    int ShowAlert(int type, unsigned id, const TextString&) override
    {
        alerts.emplace_back(type, id);
        return 0;
    }
    void PostAlertString(int type, unsigned id, const TextString&) override { alerts.emplace_back(type, id); }
    std::vector<std::pair<int, unsigned>> alerts;

private:
    AppAlertSink* previous_;
};

// Installs a node maker while it lives; the former maker comes back
// afterwards, so that one test's makers never leak into the next.
class MakerScope {
public:
    MakerScope(NodeClass nodeClass, NodeMaker maker) : class_(nodeClass), old_(SetNodeMaker(nodeClass, maker)) {}
    ~MakerScope() { SetNodeMaker(class_, old_); }
    MakerScope(const MakerScope&) = delete;
    MakerScope& operator=(const MakerScope&) = delete;

private:
    NodeClass class_;
    NodeMaker old_;
};

// Stand-ins for node classes that later parts of the model bring, installed
// with MakerScope: a group that reads up to its closing brace (a body that
// ends otherwise is malformed, so that unreadable text exists), a run of
// the mode's kind that keeps its tag; and the real lead-in's maker.
class StandInGroup : public ListNode {
public:
    explicit StandInGroup(std::uint16_t style) : ListNode(kKindGroup, style) {}
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override
    {
        scanner->Token().consumed = 1;
        const bool saved = ScannerReadsSequence(*scanner);
        SetScannerReadsSequence(*scanner, true);
        const std::uint16_t code = ListNode::ReadContent(context, style, scanner);
        SetScannerReadsSequence(*scanner, saved);
        return code == kReadGroupEnd ? code : static_cast<std::uint16_t>(kReadMalformed);
    }
};

class StandInRun : public ListNode {
public:
    StandInRun(std::int32_t kind, std::uint16_t style, const TagRef* tag) : ListNode(kind, style)
    {
        if (tag) tag_ = std::make_unique<TagRef>(*tag);
    }
    TagRef* GetTag() const override { return tag_.get(); }

private:
    std::unique_ptr<TagRef> tag_;
};


inline std::unique_ptr<Element> MakeStandInGroup(NodeSeed& seed) { return std::make_unique<StandInGroup>(seed.style); }
inline std::unique_ptr<Element> MakeStandInRun(NodeSeed& seed)
{
    const std::int32_t kind = seed.code == 4 ? kKindTagdRun : seed.code == 2 ? kKindMath : kKindText;
    return std::make_unique<StandInRun>(kind, seed.style, seed.tag);
}
// The paragraph's lead-in as the factory makes it for a context: levels
// from the context's text tags, hidden when made for loaded text.
inline std::unique_ptr<Element> MakeParagraphLeadin(NodeSeed& seed)
{
    return std::make_unique<LeadinNode>(seed.context, seed.style, seed.request, seed.flag);
}

}  // namespace paragraph_test
