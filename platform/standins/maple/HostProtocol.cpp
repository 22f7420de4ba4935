#include "platform/standins/maple/HostProtocol.h"

namespace lw::enginehost {

void AppendFrame(std::string& out, FrameType type, std::string_view payload) {
    const auto n = static_cast<std::uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    out.push_back(static_cast<char>(type));
    out.append(payload);
}

static bool KnownType(char c) {
    switch (static_cast<FrameType>(c)) {
    case FrameType::Evaluate:
    case FrameType::Quit:
    case FrameType::Hello:
    case FrameType::Text:
    case FrameType::Error:
    case FrameType::Status:
    case FrameType::Plot:
    case FrameType::Done:
        return true;
    }
    return false;
}

TakeResult TakeFrame(std::string& buffer, Frame& frame) {
    if (buffer.size() < 5) return TakeResult::NeedMore;
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(buffer[i])) << (8 * i);
    if (n > kMaxFramePayload || !KnownType(buffer[4])) return TakeResult::Broken;
    if (buffer.size() < 5 + static_cast<std::size_t>(n)) return TakeResult::NeedMore;
    frame.type = static_cast<FrameType>(buffer[4]);
    frame.payload.assign(buffer, 5, n);
    buffer.erase(0, 5 + static_cast<std::size_t>(n));
    return TakeResult::Frame;
}

}  // namespace lw::enginehost
