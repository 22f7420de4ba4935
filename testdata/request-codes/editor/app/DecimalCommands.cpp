// Command ids written as numbers where the context says they are command
// ids, once of each kind the check reports (decimal, and the frame's hex
// ids); below them the numbers of the same ranges that are dialog, string,
// alert, setting or control ids, and characters, which are not reported.
#include "ViewCommands.h"

namespace {
constexpr unsigned kToolbarsDialogCommand = 6570;
constexpr unsigned kCommandNewWindow = 0xE130;
constexpr unsigned kTagBar = 8003;
constexpr unsigned kFragmentBox = 6731;
constexpr unsigned kDocumentCommands[] = {57602, 0xE10C, viewcmd::kExport};

struct BarSpec {
    unsigned id, title, smallBitmap, largeBitmap;
    std::vector<std::uint16_t> buttons;
};
const std::vector<BarSpec> kBars = {
    {8001, 4106, 25, 55, {57600, 0, 6505}},
};
constexpr std::pair<unsigned, unsigned> kDrops[] = {{9660, kFragmentBox}};

const std::map<unsigned, const char*>& ThemeNames()
{
    static const std::map<unsigned, const char*> kNames = {
        {57601, "document-open"},
    };
    return kNames;
}
}  // namespace

void Frame::Connect()
{
    SetCommandHandler(57650, [this] { OnWindowCascade(); });
    OnCommand(6570);
    ShowControlBar(FindBar(8004), true);
    for (unsigned command : kDocumentCommands)
        if (ThemeNames().find(command) != ThemeNames().end()) Picture(command);
}

int HelpKey(unsigned command)
{
    switch (command) {
    case 9658: return 1;
    default: return 0;
    }
}

int DocumentKey(unsigned id)
{
    switch (id) {
    case viewcmd::kHelpDocumentFirst: return 652;
    case 0xE142: return 653;
    default: return 0;
    }
}

// Not command ids.
namespace {
constexpr unsigned kBarList = 6408;  // a dialog's list of bars
static constexpr char16_t kCommandCode = 63188;  // a character
struct SymbolRange {
    unsigned first, last;
    std::uint16_t code;
};
constexpr SymbolRange kRanges[] = {{0, 4, 0x2571}};
struct RangeKind {
    unsigned edit, arrows, setting;
};
constexpr RangeKind kKinds[] = {{6498, 6499, 1236}};
}  // namespace

bool Dialog::OnCommand(unsigned id)
{
    switch (id) {
    case 6450: return Apply();
    default: return false;
    }
}

void Dialog::Fill()
{
    AskViewForm(this, 6408, "Go to Marker", fields);
    SetText(GetResText(6671));
    ShowAlert(AlertWarning, 4713);
    settings->GetInt(1309, 1333, value);
    for (unsigned id : {6148u, 6104u}) Show(id);
    OpenTemplate(6466);
}
