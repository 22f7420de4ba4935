#pragma once
// Little-endian 16- and 32-bit fields of the editor's own binary records
// (graphics tables, plot-file stores): written into a ByteBuffer and read
// back from raw bytes, independent of the host's byte order.

#include <cstdint>

#include "ByteBuffer.h"

inline void AppendLittle16(ByteBuffer& buffer, std::uint32_t value)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    buffer.Append(bytes, 2);
}

inline void AppendLittle32(ByteBuffer& buffer, std::uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    buffer.Append(bytes, 4);
}

inline std::uint32_t ReadLittle16(const unsigned char* p) { return p[0] | (p[1] << 8); }

inline std::uint32_t ReadLittle32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
