#include "PlotNames.h"

#include "ResIdTable.h"
#include "TextString.h"

std::string PlotNameText(unsigned table, int value)
{
    if (value < 0 || value > 0xFFFF)
        return {};
    TextString text;
    if (!LoadRcDataText(table, static_cast<unsigned>(value), text))
        return {};
    return std::string(text.c_str(), static_cast<std::size_t>(text.GetLength()));
}

int PlotNameValue(unsigned table, std::string_view name)
{
    if (name.empty())
        return -1;
    const std::string wanted(name);
    const unsigned id = FindRcDataId(table, wanted.c_str());
    // The lookup answers 0 both for the value 0 and for no such name.
    if (id == 0 && PlotNameText(table, 0) != wanted)
        return -1;
    return static_cast<int>(id);
}
