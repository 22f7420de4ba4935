// libFuzzer target over what the Maple engine library and its host read
// from each other: the frame reader (the input as a byte stream of frames)
// and the host's text-level Maple reading and writing (the input as a
// command). None may crash or read out of bounds; a frame taken must be
// whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/standins/maple/HostProtocol.h"
#include "platform/standins/maple/host/MapleText.h"
#include "platform/standins/maple/host/MupadText.h"

using namespace lw::enginehost;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::string buffer = input;
    Frame frame;
    for (;;) {
        const std::size_t before = buffer.size();
        const TakeResult r = TakeFrame(buffer, frame);
        if (r != TakeResult::Frame) break;
        if (before != buffer.size() + 5 + frame.payload.size()) std::abort();
        std::string again;
        AppendFrame(again, frame.type, frame.payload);
        std::string copy = again;
        Frame back;
        if (TakeFrame(copy, back) != TakeResult::Frame || back.payload != frame.payload || !copy.empty()) std::abort();
    }

    for (const Statement& st : SplitStatements(input)) {
        if (st.text.empty()) std::abort();
        (void)ReadFileName(st.text);
        (void)TidyOutput(TranslateInput(st.text));
        (void)ProcedureForm(st.text);
    }
    // The MuPAD wording, both ways.
    (void)HostToMupadOutput(MupadToHostInput(input));
    return 0;
}
