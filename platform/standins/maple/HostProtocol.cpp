/*
 * Packs and unpacks the length-prefixed frames and reads the client's settings. Writing appends to
 * a byte string; reading takes one whole frame at a time off a buffer that the caller keeps
 * filling, so a frame may arrive in pieces of any size. The settings reader resolves the host
 * program's path against the given folder.
 */
#include "platform/standins/maple/HostProtocol.h"

#include <cstdlib>

namespace lw::enginehost {

void AppendFrame(std::string& out, FrameType type, std::string_view payload)
{
    const auto n = static_cast<std::uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    out.push_back(static_cast<char>(type));
    out.append(payload);
}

static bool KnownType(char c)
{
    switch (static_cast<FrameType>(c)) {
    case FrameType::Evaluate:
    case FrameType::Quit:
    case FrameType::Hello:
    case FrameType::Text:
    case FrameType::Error:
    case FrameType::Status:
    case FrameType::Plot:
    case FrameType::Done: return true;
    }
    return false;
}

// Changes buffer and frame only when it returns Frame; after NeedMore the caller appends more
// bytes and calls again.
TakeResult TakeFrame(std::string& buffer, Frame& frame)
{
    if (buffer.size() < 5) return TakeResult::NeedMore;
    std::uint32_t n = 0;
    // Without the unsigned char step, a byte such as 0x80 could be sign-extended and set all
    // higher bits.
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(buffer[i])) << (8 * i);
    // Checked before waiting for the payload, so a bad header is refused after five bytes.
    if (n > kMaxFramePayload || !KnownType(buffer[4])) return TakeResult::Broken;
    if (buffer.size() < 5 + static_cast<std::size_t>(n)) return TakeResult::NeedMore;
    frame.type = static_cast<FrameType>(buffer[4]);
    frame.payload.assign(buffer, 5, n);
    buffer.erase(0, 5 + static_cast<std::size_t>(n));
    return TakeResult::Frame;
}

std::string JoinHostPath(const std::string& folder, const std::string& name)
{
    if (!name.empty() && name[0] == '/') return name;
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + '/' + name;
}

void ReadHostSettings(std::istream& in, const std::string& folder, HostSettings& settings)
{
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "timelimit") {
            char* end = nullptr;
            const long s = std::strtol(value.c_str(), &end, 10);
            // "60s" fails the end check, an empty value reads as 0, and an overflowing one becomes
            // LONG_MAX or LONG_MIN, outside the range.
            if (end && *end == '\0' && s > 0 && s <= 86400) settings.timeLimitSeconds = static_cast<int>(s);
        } else if (key == "host" && !value.empty()) {
            settings.hostProgram = JoinHostPath(folder, value);
        }
    }
}

}  // namespace lw::enginehost
