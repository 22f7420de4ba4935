// The frames spoken between the Maple engine library and the engine host
// over the host's standard input and output.
//
// A frame is a 4-byte little-endian payload length, one type byte and the
// payload. The library sends one Evaluate frame and then reads frames until
// Done; the host answers every Evaluate with any number of Text, Error and
// Status frames followed by exactly one Done. Hello is the host's first
// frame, sent once it can evaluate.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

namespace lw::enginehost {

enum class FrameType : char {
    // library -> host
    Evaluate = 'E',  // payload: the command text
    Quit = 'Q',  // no payload; the host ends
    // host -> library
    Hello = 'H',  // payload: the host's version text
    Text = 'T',  // payload: one byte with the output kind, then the text
    Error = 'X',  // payload: the error text
    Status = 'S',  // payload: four decimal numbers separated by spaces
    Plot = 'P',  // payload: a plot the command made (PlotScene text)
    Done = 'D',  // no payload
};

struct Frame {
    FrameType type = FrameType::Done;
    std::string payload;
};

// Larger frames are a broken peer, not a message.
inline constexpr std::uint32_t kMaxFramePayload = 64u * 1024u * 1024u;

// Appends one encoded frame to out.
void AppendFrame(std::string& out, FrameType type, std::string_view payload = {});

enum class TakeResult { Frame, NeedMore, Broken };
// Takes the first complete frame off the front of buffer. Broken: a length
// past kMaxFramePayload or an unknown type byte.
TakeResult TakeFrame(std::string& buffer, Frame& frame);

// The settings of a client of the host, from an open settings file (after
// any header the caller has read): lines "timelimit=<seconds>" (1 to 86400)
// and "host=<program>" (relative to folder). Lines starting with '#' and
// unknown keys are ignored; a value out of range leaves the setting as it is.
struct HostSettings {
    int timeLimitSeconds = 60;
    std::string hostProgram;
};
void ReadHostSettings(std::istream& in, const std::string& folder, HostSettings& settings);

// folder/name, or name itself when it is absolute.
std::string JoinHostPath(const std::string& folder, const std::string& name);

}  // namespace lw::enginehost
