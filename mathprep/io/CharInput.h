// Decoders from bytes to character codes, and lines of codes for the
// tokenizer. A double-byte character keeps its two bytes as its code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mathprep/io/ByteFiles.h"

namespace mathprep {

class CharStream {
public:
    explicit CharStream(InputByteStream* stream) : stream_(stream) {}
    virtual ~CharStream() = default;
    virtual uint32_t GetChar() = 0;
    bool AtEnd() const { return stream_->AtEnd(); }

protected:
    // One byte with a carriage return replaced by the byte after it; a
    // carriage return that ends the stream stays a carriage return (the
    // end of the last line).
    uint32_t FirstByte();
    InputByteStream* stream_;
};

class Latin_1_in : public CharStream {
public:
    using CharStream::CharStream;
    uint32_t GetChar() override { return FirstByte(); }
};

// Double-byte decoders: a byte for which IsSingle is false is a lead byte
// and takes the byte after it as trail byte.
template <int kind> class DoubleByteIn : public CharStream {
public:
    using CharStream::CharStream;
    uint32_t GetChar() override
    {
        uint32_t b = FirstByte();
        if (IsSingle(b) || stream_->AtEnd()) return b;
        return b * 256 + stream_->GetByte();
    }

private:
    static bool IsSingle(uint32_t b)
    {
        if constexpr (kind == 932) return b < 0x80 || (b >= 0xA0 && b <= 0xDF);
        if constexpr (kind == 949) return b < 0x80;
        return b < 0xA0;  // 936 and 950
    }
};
using Codepage932_in = DoubleByteIn<932>;
using Codepage936_in = DoubleByteIn<936>;
using Codepage949_in = DoubleByteIn<949>;
using Codepage950_in = DoubleByteIn<950>;

// The decoder for an -c option value ("p932", ...; anything else Latin-1).
std::unique_ptr<CharStream> MakeDecoder(const std::string& filter, InputByteStream* stream);

class LineBuffer;

class LineReader {
public:
    explicit LineReader(CharStream* stream) : stream_(stream) {}
    bool ReadLine(LineBuffer& buffer);
    bool AtEnd() const { return stream_->AtEnd(); }

private:
    CharStream* stream_;
};

class LineBuffer {
public:
    explicit LineBuffer(LineReader* reader) : reader_(reader) {}
    void Clear()
    {
        codes_.clear();
        pos_ = 0;
    }
    void Append(uint32_t c) { codes_.push_back(c); }
    uint32_t Next() { return codes_[pos_++]; }
    void PutBack(uint32_t c) { codes_[--pos_] = c; }
    size_t Remaining() const { return codes_.size() - pos_; }
    uint32_t Peek(size_t i) const { return codes_[pos_ + i]; }
    void SkipRest() { pos_ = codes_.size(); }
    bool Exhausted() const { return pos_ >= codes_.size(); }
    // True at the end of input; false once there is something to read.
    bool EnsureLine();
    int LinesRead() const { return lines_; }

private:
    LineReader* reader_;
    std::vector<uint32_t> codes_;
    size_t pos_ = 0;
    int lines_ = 0;
};

// A file with its decoder and line reader, made together and kept for the
// whole run.
struct InputFileChain {
    InputByteFile file;
    std::unique_ptr<CharStream> decoder;
    std::unique_ptr<LineReader> reader;
};

}  // namespace mathprep
