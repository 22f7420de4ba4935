// The plot's property-list reader: any text read into a plot object, which
// is then written; the written keys read again must read without fault.
// The same text is also read as the value texts a plot block carries: a
// colour, a list of lights, a coordinate system, a font, an alignment and
// a position.
#include <cstddef>
#include <cstdint>
#include <string>

#include "PlotCamera.h"
#include "PlotColour.h"
#include "PlotLights.h"
#include "PlotObject.h"
#include "PlotTexts.h"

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
    PlotFont::ParseText(PlotFont::ParseText(text).ToText());
    PlotText placed(3);
    placed.SetAlignText(text);
    placed.SetPositionText(text);
    placed.SetPositionText(placed.PositionText());
    return 0;
}
