/*
 * Pulls input through on demand: EnsureLine asks ReadLine for a line, and ReadLine takes codes
 * from the decoder until a line feed or the end of input.
 */
#include "mathprep/io/CharInput.h"

namespace mathprep {

uint32_t CharStream::FirstByte()
{
    uint32_t b = stream_->GetByte();
    // Only one carriage return is skipped: 13 13 10 gives 13, then 10.
    if (b == 13 && !stream_->AtEnd()) b = stream_->GetByte();
    return b;
}

std::unique_ptr<CharStream> MakeDecoder(const std::string& filter, InputByteStream* stream)
{
    if (filter == "p932") return std::make_unique<Codepage932_in>(stream);
    if (filter == "p936") return std::make_unique<Codepage936_in>(stream);
    if (filter == "p949") return std::make_unique<Codepage949_in>(stream);
    if (filter == "p950") return std::make_unique<Codepage950_in>(stream);
    return std::make_unique<Latin_1_in>(stream);
}

bool LineReader::ReadLine(LineBuffer& buffer)
{
    if (stream_->AtEnd()) return false;
    buffer.Clear();
    for (;;) {
        uint32_t c = stream_->GetChar();
        if (c == 10) {
            // The stored 13 keeps a blank line from being empty, so EnsureLine stops there too.
            buffer.Append(13);
            return true;
        }
        buffer.Append(c);
        if (stream_->AtEnd()) return true;
    }
}

bool LineBuffer::EnsureLine()
{
    while (Exhausted()) {
        if (!reader_ || reader_->AtEnd()) return true;
        if (reader_->ReadLine(*this)) ++lines_;
    }
    return false;
}

}  // namespace mathprep
