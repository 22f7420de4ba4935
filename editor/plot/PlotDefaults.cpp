#include "PlotDefaults.h"

#include <cstdlib>
#include <vector>

#include "DocumentSlots.h"
#include "EngineManager.h"
#include "EngineSettings.h"
#include "ResIdTable.h"
#include "TextString.h"

namespace {

constexpr int kSection = 1180, kFrameKey = 1181, kPlotKey = 1184;
constexpr int kFrameSlot = 45, kPlotSlot = 48;
constexpr unsigned kUnitNames = 10044, kPlacementNames = 10046, kFloatNames = 10048;

std::vector<std::string> Fields(const std::string& text)
{
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == ',')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// Field k (1-based), empty when missing.
std::string FieldAt(const std::vector<std::string>& fields, int k)
{
    return k >= 1 && k <= static_cast<int>(fields.size()) ? fields[static_cast<std::size_t>(k - 1)] : std::string();
}

int Number(const std::string& field) { return std::atoi(field.c_str()); }

std::uint16_t NamePosition(unsigned table, const std::string& word)
{
    return static_cast<std::uint16_t>(word.empty() ? 0 : FindRcDataId(table, word.c_str()));
}

// The document's list when its slot holds one whose first field is 0.
bool DocumentList(const DocumentSlots* document, int slot, std::string& out)
{
    TextString text;
    if (document == nullptr || !document->ReadSlotText(slot, text) || text.GetLength() == 0)
        return false;
    out.assign(text.c_str(), static_cast<std::size_t>(text.GetLength()));
    const std::string first = FieldAt(Fields(out), 1);
    return !first.empty() && Number(first) == 0;
}

std::string SettingsList(EngineSettings* settings, int key)
{
    TextString text;
    if (settings == nullptr || !settings->GetText(kSection, key, text))
        return {};
    return std::string(text.c_str(), static_cast<std::size_t>(text.GetLength()));
}

}  // namespace

void ParseFrameList(FrameDefaults& d, const std::string& text, int offset)
{
    const std::vector<std::string> f = Fields(text);
    d.width = Number(FieldAt(f, 2 + offset));
    d.height = Number(FieldAt(f, 3 + offset));
    d.unit = NamePosition(kUnitNames, FieldAt(f, 4 + offset));
    d.verticalPlacement = NamePosition(kPlacementNames, FieldAt(f, 5 + offset));
    d.wrapPlacement = NamePosition(kPlacementNames, FieldAt(f, 6 + offset));
    d.floatPlacement = NamePosition(kFloatNames, FieldAt(f, 7 + offset));
    d.extraValue = Number(FieldAt(f, 8 + offset));
    d.here = Number(FieldAt(f, 9 + offset)) != 0;
    d.page = Number(FieldAt(f, 10 + offset)) != 0;
    d.top = Number(FieldAt(f, 11 + offset)) != 0;
    d.bottom = Number(FieldAt(f, 12 + offset)) != 0;
}

void ParsePlotList(FrameDefaults& d, const std::string& text, int offset)
{
    const std::vector<std::string> f = Fields(text);
    d.plotFlag1 = Number(FieldAt(f, 1 + offset)) != 0;
    d.plotFlag2 = Number(FieldAt(f, 2 + offset)) != 0;
    d.plotFlag3 = Number(FieldAt(f, 3 + offset)) != 0;
    const int resolution = Number(FieldAt(f, 4 + offset));
    if (resolution != 0)
        d.plotNumber = resolution;
}

void InstallFrameDefaultsLoader(EngineSettings* settings)
{
    FrameDefaults::SetLoader([settings](FrameDefaults& d, const DocumentSlots* document) {
        EngineSettings* source = settings != nullptr ? settings : EngineManager::Instance().Settings();
        std::string list;
        if (DocumentList(document, kPlotSlot, list))
            ParsePlotList(d, list, 1);
        else
            ParsePlotList(d, SettingsList(source, kPlotKey), 0);
        const bool fromDocument = DocumentList(document, kFrameSlot, list);
        if (fromDocument)
            ParseFrameList(d, list, 1);
        else
            ParseFrameList(d, SettingsList(source, kFrameKey), 0);
        return fromDocument;
    });
}

bool GetPlotFlag(const DocumentSlots* document, int which)
{
    FrameDefaults d;
    d.LoadAlignment(document);  // loads both lists
    switch (which) {
    case 1: return d.plotFlag1;
    case 2: return d.plotFlag2;
    case 3: return d.plotFlag3;
    default: return false;
    }
}

int GetDefaultSnapshotResolution(const DocumentSlots* document)
{
    FrameDefaults d;
    d.LoadAlignment(document);
    return d.plotNumber;
}
