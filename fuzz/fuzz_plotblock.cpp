// The plot's property-list reader: any text read into a plot object, which
// is then written; the written keys read again must read without fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "PlotObject.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    PlotObject plot;
    plot.ReadProperties(text);
    std::string out = "{";
    plot.WriteProperties(out);
    PlotObject again;
    again.ReadProperties(out);
    return 0;
}
