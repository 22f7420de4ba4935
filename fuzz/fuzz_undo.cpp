// libFuzzer target over the undo-record reader: an undo step of two texts
// (the clip text and the tag-state text) is replayed on a small paragraph
// with tags and carets (DocumentContext::ApplyUndoStep).
//
// Input: the first byte chooses the paragraph and the kind the step is
// replayed with; the rest is the clip text up to the first zero byte, and
// the tag-state text behind it.
//
// A refused step must leave the paragraph as it was: its written text (tags
// included) and the places of its carets. An accepted step must leave a
// paragraph whose written text reads into a fresh context and writes again
// to the same bytes (unless the text holds control sequences, whose node
// classes only the application installs).
//
// Seeds: with LW_FUZZ_UNDO_SEEDS naming a folder, the target first writes
// the steps of real edits of its paragraphs there.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "DocumentContextFixture.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "ListNode.h"
#include "NodeFactory.h"
#include "ParagraphTestSupport.h"
#include "TextRun.h"
#include "UndoRecords.h"

using namespace doccontext_test;
using namespace paragraph_test;

namespace {

struct Paragraph {
    const char* tag;
    std::vector<const char*> textTags;
    const char* content;
    // The carets handed to the step, and a third one that the step must
    // carry along: (index in the root, index inside that child or -1).
    int caret[3][2];
};

const Paragraph kParagraphs[] = {
    {"Quote", {}, "xy zw", {{1, 1}, {3, -1}, {2, -1}}},         {"Body", {"Item", "Note"}, "ab cd ef", {{1, 1}, {3, -1}, {5, 1}}},
    {"Body", {}, "ab {cd ef} gh", {{1, -1}, {3, -1}, {5, 1}}},  {"Heading", {}, "abc $x$ def", {{1, 2}, {5, 1}, {3, -1}}},
    {"Body", {"Note"}, "a b, c.", {{0, -1}, {2, -1}, {3, -1}}},
};
constexpr int kParagraphCount = static_cast<int>(sizeof kParagraphs / sizeof kParagraphs[0]);

void Check(bool condition, const char* what, const std::string& detail = std::string())
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_undo: %s\n%s\n", what, detail.c_str());
        std::abort();
    }
}

std::string Text(const TextString& text) { return std::string(text.c_str(), static_cast<size_t>(text.GetLength())); }

// Everything a refused step must leave alone.
struct Snapshot {
    std::string written;
    std::string carets[3];
    bool operator==(const Snapshot& other) const
    {
        return written == other.written && carets[0] == other.carets[0] && carets[1] == other.carets[1] && carets[2] == other.carets[2];
    }
    std::string Describe() const { return written + " | " + carets[0] + " | " + carets[1] + " | " + carets[2]; }
};

// The shared state of every run: the makers installed once, the document
// with its named tags and the drawing state.
struct World {
    SpaceMaker spaces;
    MakerScope groups{NodeClass::Group, &MakeStandInGroup};
    MakerScope runs{NodeClass::Math, &MakeStandInRun};
    MakerScope leadins{NodeClass::Leadin, &MakeParagraphLeadin};
    AppAlertRecorder alerts;
    NamedDocument document;
    FixedMetricsDevice device;

    std::unique_ptr<DocumentContext> Load(const Paragraph& p, int handles[3])
    {
        auto context = std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, &document);
        std::vector<const char*> tags = p.textTags;
        ByteBuffer buffer;
        TaggedStreamWriter header(&buffer);
        header.BeginParagraph(kHeaderTextPara, p.tag);
        for (const char* name : tags) header.AddAttribute("et", name);
        const std::string token = std::string(buffer.GetData(), buffer.GetLength()) + p.content;
        Check(LoadToken(*context, document.named, token), "a fixed paragraph does not load", p.content);
        const int count = context->Root()->ChildCount();
        for (int i = 0; i < 3; ++i) {
            const int index = p.caret[i][0] < count ? p.caret[i][0] : count - 1;
            const int inner = index >= 1 && context->Root()->ChildAt(index)->IsListKind() ? -1 : p.caret[i][1];
            handles[i] = AddCaret(*context, index, inner);
        }
        return context;
    }

    Snapshot Take(DocumentContext& context, const int handles[3])
    {
        Snapshot s;
        s.written = WriteToken(context, document.named);
        for (int i = 0; i < 3; ++i) {
            const CaretRecord* record = context.Carets().At(handles[i]);
            s.carets[i] = record && record->Position() ? Text(record->Position()->ToText()) : std::string("<none>");
        }
        return s;
    }

    // The written text reads into a fresh context and writes again the same.
    void CheckRoundTrip(DocumentContext& context, const std::string& what)
    {
        const std::string written = WriteToken(context, document.named);
        DocumentContext fresh(DocumentContext::kParagraphContextKind, nullptr, &document);
        Check(LoadToken(fresh, document.named, written), "the written paragraph does not load", what + "\n" + written);
        const std::string again = WriteToken(fresh, document.named);
        Check(again == written, "the written paragraph does not read back the same",
              what + "\nwritten: " + written + "\nagain:   " + again);
    }
};

World& TheWorld()
{
    static World* world = new World();
    return *world;
}

// ---- Seeds -------------------------------------------------------------------------------------

void WriteSeed(const std::string& folder, int paragraph, int kind, const UndoStep& step, int number)
{
    std::string bytes(1, static_cast<char>(paragraph + kParagraphCount * kind));
    bytes += Text(step.clipText);
    bytes += '\0';
    bytes += Text(step.tagStateText);
    const std::string path = folder + "/seed-" + std::to_string(number);
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

// The steps of a few real edits of every paragraph.
void WriteSeeds(const std::string& folder)
{
    World& w = TheWorld();
    struct Edit {
        std::int32_t code;
        int kind;
        bool range;
        bool recordTags;
    };
    const Edit edits[] = {
        {6, 1, false, true},  // delete forward at caret a
        {8, 2, false, true},  // backspace at caret a
        {8, 2, true, false},  // delete the range a..b
        {11, 3, true, false},  // type over the range a..b
        {29, 5, false, true},  // change the paragraph tag
    };
    int number = 0;
    for (int p = 0; p < kParagraphCount; ++p) {
        for (const Edit& edit : edits) {
            int handles[3];
            auto context = w.Load(kParagraphs[p], handles);
            UndoStep step;
            step.kind = edit.kind;
            step.recordTags = edit.recordTags ? 1 : 0;
            EngineRequest request(edit.code, nullptr);
            if (edit.code == 11) request.SetPair(0, IdPair('x', 0));
            if (edit.code == 29) request.SetString(0, "Heading", 7);
            std::int32_t redraw = 0;
            if (edit.range) {
                context->ApplyRequestToRange(handles[0], handles[1], request, redraw, &w.device.state, &step);
            } else {
                context->ApplyRequestAtCaret(handles[0], request, redraw, &w.device.state, &step);
            }
            if (!step.clipText.IsEmpty()) WriteSeed(folder, p, edit.kind, step, number++);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    World& w = TheWorld();
    // The fixed paragraphs themselves must read back the same, or every
    // accepted step would seem to break them.
    for (const Paragraph& p : kParagraphs) {
        int handles[3];
        auto context = w.Load(p, handles);
        w.CheckRoundTrip(*context, p.content);
    }
    if (const char* folder = std::getenv("LW_FUZZ_UNDO_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 4096) return 0;
    World& w = TheWorld();
    const int p = data[0] % kParagraphCount;
    const int kind = (data[0] / kParagraphCount) % 8;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t rest = size - 1;
    const void* zero = std::memchr(bytes, 0, rest);
    const std::size_t clipLength = zero ? static_cast<const char*>(zero) - bytes : rest;

    UndoStep step;
    step.kind = kind;
    step.clipText = TextString(bytes, static_cast<int>(clipLength));
    if (zero) step.tagStateText = TextString(bytes + clipLength + 1, static_cast<int>(rest - clipLength - 1));

    int handles[3];
    auto context = w.Load(kParagraphs[p], handles);
    const Snapshot before = w.Take(*context, handles);
    std::int32_t redraw = -1;
    const bool accepted = context->ApplyUndoStep(handles[0], handles[1], kind, &step, &w.device.state, redraw);
    const std::string what = "paragraph " + std::to_string(p) + ", kind " + std::to_string(kind) + "\nclip: " + Text(step.clipText) +
                             "\ntag state: " + Text(step.tagStateText);
    if (!accepted) {
        const Snapshot after = w.Take(*context, handles);
        Check(after == before, "a refused step changed the paragraph",
              what + "\nbefore: " + before.Describe() + "\nafter:  " + after.Describe());
    } else if (WriteToken(*context, w.document.named).find('\\') == std::string::npos) {
        // Control sequences read into node classes that only the
        // application installs (special characters, buttons); this target
        // has none of them, so their text cannot read back here.
        w.CheckRoundTrip(*context, what);
    }
    return 0;
}
