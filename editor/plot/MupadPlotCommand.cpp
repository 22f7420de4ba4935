/*
 * Builds the kernel command that prepares one plot item and carries the answer back into the item.
 * MupadPreparePlotCommand settles axis and variable names, fills gaps with defaults and puts the
 * placeholder before each name. PrepareMupadPlotItem evaluates that command and hands the answer
 * to ParseMupadPlotRanges, which deals the returned variables out to four slots. Slots 0 to 2 hold
 * ordinary variables and slot 3 the animation parameter; a bit mask taken from the record says
 * which of them are in use.
 */
#include "MupadPlotCommand.h"

#include <array>
#include <vector>

#include "AppAlerts.h"
#include "ByteBuffer.h"
#include "EngineBase.h"
#include "MupadPlotItemReply.h"
#include "PlotAttributes.h"
#include "PlotCamera.h"
#include "PlotObject.h"
#include "PlotStrings.h"
#include "AlertIds.h"

namespace {

constexpr int kMupadKind = 4;

std::string Join(const std::vector<std::string>& pieces)
{
    std::string out;
    for (const std::string& p : pieces) out += (out.empty() ? "" : ",") + p;
    return out;
}

}  // namespace

bool IsListExpression(const PlotObject& plot, const std::string* expression)
{
    switch (plot.plotType) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 10:
    case 11:
    case 12:
    case 16:
    case 17:
    case 18:
    case 25: return false;
    case 13:
    case 19:
    case 22: return true;
    // The text is trimmed first, so " [x, y]" counts as a list; a null or empty expression does
    // not.
    default: return expression && plottext::TrimCopy(*expression).compare(0, 1, "[") == 0;
    }
}

std::string MupadPreparePlotCommand(const PlotObject& plot, int item, const PlotItemRanges& record, const std::string& expression,
                                    const std::string& placeholder)
{
    const int d = plot.IsPlane() ? 2 : 3;
    // The axes in the order of the coordinate system.
    std::array<int, 3> order{1, 2, 3};
    std::string coordinates;
    if (const PlotCoordinateSystem* system = plot.GetCoordinateSystem(item)) {
        if (system->kind == coordsys::kPolar) {
            // order[i] is the number of the axis whose name goes to place i, so polar plots hold
            // the second axis name first.
            order = {2, 1, 3};
            coordinates = "polar";
        } else if (system->kind == coordsys::kCylindrical || system->kind == coordsys::kSpherical) {
            order = {3, 1, 2};
            coordinates = system->kind == coordsys::kCylindrical ? "cylindrical" : "spherical";
        }
    }
    // The held axis names: the plot's own (unless the expression is a
    // list), each once; the default names where none is left.
    std::array<std::string, 3> names;
    std::array<bool, 3> marked{};
    if (!IsListExpression(plot, &expression))
        for (int i = 0; i < d; ++i) {
            names[i] = plottext::TrimCopy(plot.axisNames[static_cast<std::size_t>(order[i] - 1)]);
            for (int j = 0; j < i && !names[i].empty(); ++j)
                if (names[i] == names[j]) names[i].clear();
            marked[i] = !names[i].empty();
        }
    for (int i = 0; i < d; ++i) {
        if (marked[i]) continue;
        const std::string candidate = GetCoordinateName(plot.plotType, order[i] - 1, kMupadKind);
        bool taken = false;
        // A default equal to a name already marked is refused and the place stays empty. Its entry
        // is then hold() around the bare placeholder, so the list still has d entries.
        for (int j = 0; j < d; ++j) taken = taken || (marked[j] && names[j] == candidate);
        if (!candidate.empty() && !taken) {
            names[i] = candidate;
            marked[i] = true;
        }
    }
    std::vector<std::string> held;
    for (int i = 0; i < d; ++i) held.push_back("hold(" + placeholder + names[i] + ")");

    // The variables: the item's own names, each once (the animation
    // parameter wins over a variable of the same name); default names
    // fill the slots left.
    int count = 0;
    unsigned mask = 0;
    record.VariableCountAndMask(count, mask);
    std::array<std::string, 4> v;
    unsigned chosen = 0;
    for (int k = 0; k < 4 && mask != 0; ++k) {
        if (!(mask & (1u << k))) continue;
        v[k] = plottext::TrimCopy(plot.GetItemText(item, k));
        for (int j = 0; j < k && !v[k].empty(); ++j) {
            if (v[j] != v[k]) continue;
            if (k != 3) {
                v[k].clear();
                break;
            }
            // With t in both slot 1 and slot 3, slot 1 is blanked and loses its chosen bit, which
            // leaves it to the default names below.
            v[j].clear();
            chosen &= ~(1u << j);
        }
        if (!v[k].empty()) chosen |= 1u << k;
    }
    if ((mask & ~chosen) != 0) {
        const PlotItem* it = plot.GetItem(item);
        const PlotItemShape shape = it && it->kind ? *it->kind : ItemShapeForType(plot.plotType, plot.animated);
        std::array<std::string, 4> defaults;
        // owner[j] is the slot that uses default name j, or -1 while that name is free. Names the
        // item chose itself block an equal default.
        std::array<int, 4> owner{-1, -1, -1, -1};
        for (int j = 0; j < 4; ++j) {
            defaults[j] = GetAxisVariableName(plot.plotType, shape, j + 1, kMupadKind);
            for (int k = 0; k < 4 && owner[j] < 0; ++k)
                if ((chosen & (1u << k)) && v[k] == defaults[j]) owner[j] = k;
        }
        for (int k = 0; k < 4 && (mask & ~chosen) != 0; ++k) {
            if (!(mask & (1u << k)) || (chosen & (1u << k))) continue;
            for (int step = 0; step < 4; ++step) {
                // Slot 0 searches upwards (0, 1, 2, 3), the others downwards with wrap-around:
                // slot 2 tries 2, 1, 0, 3. Each slot thus tries its own default first.
                const int j = k == 0 ? (k + step) % 4 : (k - step + 4) % 4;
                if (owner[j] < 0 && !defaults[j].empty()) {
                    v[k] = defaults[j];
                    owner[j] = k;
                    chosen |= 1u << k;
                    break;
                }
            }
        }
    }
    std::vector<std::string> variables;
    for (int k = 0; k < 4; ++k)
        if (chosen & (1u << k)) variables.push_back(placeholder + v[k]);

    std::string command = "lwzPreparePlot30([" + Join(variables) + "],[" + Join(held) + "],\"" + expression + "\"," + std::to_string(d) +
                          "," + PlotKindName(record.kind);
    if (!coordinates.empty()) command += "," + coordinates;
    if (record.op == 1) command += ",gradient";
    if (record.animated) {
        // v[3] is empty when the mask lacks slot 3 or no default was free. The slot's stored text
        // is tried then, and without one the plain ",animated" is sent.
        const std::string parameter = v[3].empty() ? plot.GetItemText(item, 3) : v[3];
        command += plot.IsItemAnimated(item) && !parameter.empty() ? ",animationParam=" + placeholder + parameter
                                                                   : std::string(",animated");
    }
    return command + ")";
}

bool ParseMupadPlotRanges(PlotObject& plot, int item, const std::string& reply, const std::string& placeholder, std::string* expression,
                          PlotItemRanges& record)
{
    MupadPlotItemReply parsed;
    if (!parsed.Parse(record, reply, placeholder)) return false;
    int count = 0;
    unsigned mask = 0;
    parsed.Record().VariableCountAndMask(count, mask);
    const int n = parsed.VariableCount();
    int slots = 0;
    for (int k = 0; k < 4; ++k) slots += (mask >> k) & 1u;
    // Neither plot nor record has been touched yet, so a refused answer leaves both as they were.
    if (n > slots) {
        ShowAlert(AlertWarning, alertid::kTooManyVariables);
        return false;
    }
    record = parsed.Record();
    std::array<std::string, 4> w, old;
    for (int k = 0; k < 4; ++k) old[k] = plot.GetItemText(item, k);
    unsigned needed = mask;
    // One bit for each returned variable not yet dealt out: n = 2 gives binary 11. Shifting by 32
    // or more is undefined, hence the test.
    unsigned free = n >= 32 ? ~0u : (1u << n) - 1;
    // The command lists the variables in slot order, animation parameter last; the answer is read
    // the same way, its last variable going to slot 3.
    if (n > 0 && (needed & 8u)) {
        w[3] = parsed.VariableAt(n - 1);
        free &= ~(1u << (n - 1));
        needed &= ~8u;
    }
    // A variable keeps its slot when the answer still names it.
    for (int k = 0; k < 3 && needed && free; ++k) {
        if (!(needed & (1u << k)) || old[k].empty()) continue;
        // With old names x, y and the answer y, x, slot 0 keeps x and slot 1 keeps y: the order of
        // the answer does not swap them.
        for (int r = 0; r < n; ++r)
            if ((free & (1u << r)) && parsed.VariableAt(r) == old[k]) {
                w[k] = old[k];
                free &= ~(1u << r);
                needed &= ~(1u << k);
                break;
            }
    }
    for (int k = 0, r = 0; k < 4 && free; ++k) {
        if (!(needed & (1u << k))) continue;
        while (r < n && !(free & (1u << r))) ++r;
        if (r >= n) break;
        w[k] = parsed.VariableAt(r);
        free &= ~(1u << r);
        needed &= ~(1u << k);
    }
    // A slot in the mask that received no variable gets an empty name; slots outside the mask keep
    // their text.
    for (int k = 0; k < 4; ++k)
        if (mask & (1u << k)) plot.SetItemText(item, k + 1, w[k]);
    plot.UpdateAxisNamesFromItems();
    if (!parsed.Extra().empty() && expression) *expression = parsed.Extra();
    return true;
}

bool PrepareMupadPlotItem(EngineBase& engine, PlotObject& plot, int item, PlotItemRanges& record, std::string& expression,
                          const std::string& placeholder)
{
    ByteBuffer command(MupadPreparePlotCommand(plot, item, record, expression, placeholder).c_str());
    // One buffer carries the command out and the answer back, so the reply is read from command.
    if (!engine.EvaluateRaw(command, true)) return false;
    const std::string reply(command.GetData() ? command.GetData() : "", command.GetLength());
    return ParseMupadPlotRanges(plot, item, reply, placeholder, &expression, record);
}
