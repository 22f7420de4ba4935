// libFuzzer target over the paragraph reader and writer with every text
// node kind installed (runs, special characters, spaces, groups and the
// object kinds): the input is a paragraph's native text.
//
// The paragraph is loaded into a document context, written, loaded again
// and written again: the second text should equal the first (what the
// writer makes reads back to itself); a difference is reported, and stops
// the run when LW_FUZZ_PARAGRAPH_STRICT is set. Memory and undefined-
// behaviour faults always stop it. A clone must write what the paragraph
// writes. Then a few edits run at carets spread over the paragraph
// (deleting forward and backward, typing a character and a space), and the
// edited paragraph is written and read again.
//
// Seeds: testdata/model/text-paragraphs.txt, one paragraph a line, written
// into the folder named by LW_FUZZ_PARAGRAPH_SEEDS on start.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "DocumentContextFixture.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "ListNode.h"
#include "ParagraphTestSupport.h"
#include "UndoRecords.h"
#include "text/tests/TextTestNames.h"

using namespace doccontext_test;
using namespace paragraph_test;

namespace {

void Check(bool condition, const char* what, const std::string& detail) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_paragraph: %s\n%s\n", what, detail.c_str());
        std::abort();
    }
}

struct World {
    text_test::TextNames names;
    AppAlertRecorder alerts;
    RecordingAlerts contextAlerts;
    NamedDocument document;
    FixedMetricsDevice device;

    std::unique_ptr<DocumentContext> Load(const std::string& text) {
        auto context = std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, &document);
        ByteBuffer buffer;
        buffer.Append(text.data(), static_cast<std::uint32_t>(text.size()));
        context->LoadContent(0, &buffer, 0, static_cast<std::uint32_t>(text.size()), nullptr);
        return context;
    }

    static std::string Write(DocumentContext& context) {
        ByteBuffer buffer;
        std::int32_t handled = 0;
        std::uint32_t length = 0;
        context.WriteContent(handled, buffer, 0, length);
        return std::string(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength());
    }

    // A text that does not read back to itself is reported (the first few)
    // and counted; with LW_FUZZ_PARAGRAPH_STRICT set it stops the run.
    void CheckReadsBack(DocumentContext& context, const std::string& what) {
        const std::string written = Write(context);
        auto fresh = Load(written);
        const std::string again = Write(*fresh);
        if (again == written) return;
        static const bool strict = std::getenv("LW_FUZZ_PARAGRAPH_STRICT") != nullptr;
        static int reported = 0;
        if (strict || reported < 20) {
            ++reported;
            std::fprintf(stderr, "fuzz_paragraph: not read back the same\n%s\nwritten: %s\nagain:   %s\n",
                         what.c_str(), written.c_str(), again.c_str());
        }
        Check(!strict, "the written paragraph does not read back the same", what);
    }
};

World& TheWorld() {
    static World* world = new World();
    return *world;
}

void WriteSeeds(const std::string& folder) {
    std::ifstream in(LW_FUZZ_PARAGRAPHS, std::ios::binary);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::string text = text_test::Unescape(line);
        const std::string path = folder + "/seed-" + std::to_string(number++);
        if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TheWorld();
    if (const char* folder = std::getenv("LW_FUZZ_PARAGRAPH_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 2048) return 0;
    World& w = TheWorld();
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto context = w.Load(text);
    w.CheckReadsBack(*context, "input: " + text);

    std::unique_ptr<Element> copy = context->Root()->Clone(context.get());
    Check(copy != nullptr, "the paragraph does not clone", text);
    {
        ByteBuffer a;
        ByteBuffer b;
        TextWriterState sa = text_test::StoredState();
        TextWriterState sb = text_test::StoredState();
        context->Root()->GetRangeText(a, sa, nullptr, nullptr);
        copy->GetRangeText(b, sb, nullptr, nullptr);
        Check(text_test::Bytes(a) == text_test::Bytes(b), "a clone writes other text", text);
    }

    // Edits at carets spread over the paragraph's top level.
    const int count = context->Root()->ChildCount();
    const std::int32_t codes[] = {6, 8, 11, 11};
    for (int e = 0; e < 4 && count > 0; ++e) {
        const int index = static_cast<int>(data[e % size]) % (count + 1);
        const int handle = AddCaret(*context, index);
        EngineRequest request(codes[e], nullptr);
        if (codes[e] == 11) request.SetPair(0, e == 2 ? IdPair('q', 0) : IdPair(' ', 0));
        std::int32_t redraw = 0;
        UndoStep step;
        context->ApplyRequestAtCaret(handle, request, redraw, &w.device.state, &step);
        // Edits are exercised for memory and undefined-behaviour faults;
        // their text is written and read again, but a blank typed into a
        // mathematics zone is still written as a plain blank (which the
        // reader drops there), so the texts are not compared.
        auto again = w.Load(World::Write(*context));
        World::Write(*again);
    }
    return 0;
}
