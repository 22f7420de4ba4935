// The plot's property-list reader: any text read into a plot object, which
// is then written; the written keys read again must read without fault.
// The same text is also read as the value texts a plot block carries: a
// colour, a list of lights and a coordinate system.
#include <cstddef>
#include <cstdint>
#include <string>

#include "PlotCamera.h"
#include "PlotColour.h"
#include "PlotLights.h"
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

    PlotValueList colour;
    colour.ParseText(text);
    PlotValueList reread;
    reread.ParseText(colour.ToText());
    PlotLights lights;
    SetLighting(text, lights);
    ParseLights(LightsText(lights), lights);
    PlotCoordinateSystem system;
    system.ParseText(text);
    system.ParseText(system.ToText());
    return 0;
}
