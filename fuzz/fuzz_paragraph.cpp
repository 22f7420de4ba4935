// libFuzzer target over the paragraph reader and writer with every text
// node kind installed (runs, special characters, spaces, groups and the
// object kinds) and the mathematics kinds of the model (operators,
// scripts, decorations): the input is a paragraph's native text. The name
// table holds the control words of all of them.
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
// Seeds: testdata/model/text-paragraphs.txt, the object paragraphs of
// testdata/text-objects/paragraphs.txt and the formulas of
// testdata/model/formulas.txt, one paragraph a line, written into the
// folder named by LW_FUZZ_PARAGRAPH_SEEDS on start.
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
#include "math/tests/MathTestNames.h"
#include "text/tests/ObjectTestSupport.h"

using namespace doccontext_test;
using namespace paragraph_test;

namespace {

void Check(bool condition, const char* what, const std::string& detail)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_paragraph: %s\n%s\n", what, detail.c_str());
        std::abort();
    }
}

struct World {
    // The text kinds' names with the mathematics names in front of them,
    // and the object kinds' names in front of both.
    math_test::MathNamesScope names;
    object_test::ObjectNames objectNames;
    AppAlertRecorder alerts;
    RecordingAlerts contextAlerts;
    NamedDocument document;
    FixedMetricsDevice device;

    std::unique_ptr<DocumentContext> Load(const std::string& text)
    {
        auto context = std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, &document);
        ByteBuffer buffer;
        buffer.Append(text.data(), static_cast<std::uint32_t>(text.size()));
        context->LoadContent(0, &buffer, 0, static_cast<std::uint32_t>(text.size()), nullptr);
        return context;
    }

    static std::string Write(DocumentContext& context)
    {
        ByteBuffer buffer;
        std::int32_t handled = 0;
        std::uint32_t length = 0;
        context.WriteContent(handled, buffer, 0, length);
        return std::string(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength());
    }

    // A text that does not read back to itself is reported (the first few)
    // and counted; with LW_FUZZ_PARAGRAPH_STRICT set it stops the run.
    void CheckReadsBack(DocumentContext& context, const std::string& what)
    {
        const std::string written = Write(context);
        auto fresh = Load(written);
        const std::string again = Write(*fresh);
        if (again == written) return;
        static const bool strict = std::getenv("LW_FUZZ_PARAGRAPH_STRICT") != nullptr;
        static int reported = 0;
        if (strict || reported < 20) {
            ++reported;
            std::fprintf(stderr, "fuzz_paragraph: not read back the same\n%s\nwritten: %s\nagain:   %s\n", what.c_str(), written.c_str(),
                         again.c_str());
        }
        Check(!strict, "the written paragraph does not read back the same", what);
    }
};

World& TheWorld()
{
    static World* world = new World();
    return *world;
}

void WriteSeeds(const std::string& folder)
{
    int number = 0;
    for (const char* file : {LW_FUZZ_PARAGRAPHS, LW_FUZZ_OBJECT_PARAGRAPHS, LW_FUZZ_FORMULAS}) {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            // Lines of the object file begin with their document's name and a tab.
            const size_t tab = line.find('\t');
            if (tab != std::string::npos) line.erase(0, tab + 1);
            const std::string text = text_test::Unescape(line);
            const std::string path = folder + "/seed-" + std::to_string(number++);
            if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
                std::fwrite(text.data(), 1, text.size(), file);
                std::fclose(file);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TheWorld();
    if (const char* folder = std::getenv("LW_FUZZ_PARAGRAPH_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 2048) return 0;
    World& w = TheWorld();
    // The document's change reports of the last input are not kept.
    w.document.reports.clear();
    w.alerts.alerts.clear();
    w.contextAlerts.alerts.clear();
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
        // The edited paragraph is written and must read back the same.
        w.CheckReadsBack(*context, "edit " + std::to_string(codes[e]) + " at " + std::to_string(index) + " of: " + text);
    }
    return 0;
}
