// libFuzzer target over the brace property-list reader: the input is
// parsed in full, searched for every key id, and every delivered property
// written back. The reader must end on any text, never read past it, and
// deliver values of the kind their key asks for.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ByteBuffer.h"
#include "PropList.h"

namespace {

bool Consume(void* context, const PropListValue& value)
{
    const int position = [&] {
        for (int i = 0; PropKeywords[i].name; ++i)
            if (PropKeywords[i].id == value.id) return i;
        return -1;
    }();
    if (position < 0 || PropKeywords[position].kind != value.type) {
        std::fprintf(stderr, "fuzz_proplist: a value of the wrong kind\n");
        std::abort();
    }
    PropListValue copy(value, true);
    WritePropListEntry(*static_cast<ByteBuffer*>(context), copy);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 100000) return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);
    ByteBuffer out;
    for (unsigned codePage : {1252u, 932u}) {
        PropListParser parser(text, length, 0, 0, &out, &Consume, codePage);
        parser.Parse();
        parser.Reset();
        PropListValue found;
        parser.FindKey(static_cast<std::int32_t>(size % 140), found, size & 1);
        parser.Reset();
        parser.Parse();
    }
    return 0;
}
