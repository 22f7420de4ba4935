// The plot's property-list reader: any text read into a plot object, which
// is then written; the written keys read again must write the same keys.
// The same text is also read as the value texts a plot block carries: a
// colour, a list of lights, a coordinate system, a font, an alignment and
// a position.
#include <cstddef>
#include <cstdint>
#include <cstdio>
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
    out += "}";
    PlotObject again;
    again.ReadProperties(out);
    // Saved, reopened and saved again: the same keys. Numbers of more than
    // sixteen digits are written in exponent form, which the number texts
    // may write in another form once read back (same value): there only
    // the next save must repeat.
    std::string second = "{";
    again.WriteProperties(second);
    second += "}";
    bool exponent = false;
    for (std::size_t i = 1; i < out.size(); ++i)
        if (out[i] == 'E' && out[i - 1] >= '0' && out[i - 1] <= '9') exponent = true;
    std::string expected = out;
    if (exponent) {
        PlotObject third;
        third.ReadProperties(second);
        expected = second;
        second = "{";
        third.WriteProperties(second);
        second += "}";
    }
    // Texts are written without escapes: a quote read as \" inside a
    // text, or a text with unbalanced braces, makes the written block read
    // otherwise, as the format has it; there only nothing may crash.
    long depth = 0;
    for (char c : out) depth += c == '{' ? 1 : c == '}' ? -1 : 0;
    // Colour names are written as they were read, in a list whose words
    // and separators a name can hold too.
    bool unescaped = depth != 0 || out.find(":Name:") != std::string::npos;
    for (const char* escape : {"\\\"", "\\'", "\\{", "\\}"})
        unescaped = unescaped || text.find(escape) != std::string::npos || out.find(escape) != std::string::npos;
    // Likewise a backslash written inside a double-quoted text: it reads
    // back as an escape (two backslashes as one, a backslash and "n" as a
    // line end).
    {
        int braces = 0;
        bool quoted = false;
        for (char c : out) {
            if (quoted) {
                unescaped = unescaped || c == '\\';
                quoted = c != '"';
            } else if (c == '{' || c == '}') {
                braces += c == '{' ? 1 : -1;
            } else if (c == '"' && braces == 1) {
                quoted = true;
            }
        }
    }
    // A TeX text with unbalanced braces ends its group elsewhere when read
    // back; two such texts can balance the block as a whole.
    auto unbalanced = [](const std::string& t) {
        long open = 0;
        for (std::size_t i = 0; i < t.size() && open >= 0; ++i)
            if (t[i] == '\\' && i + 1 < t.size()) ++i;
            else open += t[i] == '{' ? 1 : t[i] == '}' ? -1 : 0;
        return open != 0;
    };
    for (const PlotItem& item : plot.items) unescaped = unescaped || unbalanced(item.function) || unbalanced(item.radius);
    for (int i = 0; i < 4; ++i)
        unescaped = unescaped || unbalanced(plot.axisNames[static_cast<std::size_t>(i)]) ||
                    unbalanced(plot.varNames[static_cast<std::size_t>(i)]);
    if (!unescaped && second != expected) {
        std::fprintf(stderr, "first:  %s\nsecond: %s\n", expected.c_str(), second.c_str());
        __builtin_trap();
    }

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
