// One slot of the plot viewers a plot session keeps: the viewer program
// that shows one plot's file in a window of its own, and the plot handle
// it shows. The viewer is a separate program, started from an argument
// vector (program, "-embedding", file) with its window hidden, shown when
// the plot is opened for work, and stopped when its slot is released;
// there is no embedded object, so what goes to the viewer is the file it
// shows.
//
// A viewer that cannot be started is told (alert 5151 with the program
// and the reason) and nothing else changes; one that has ended by itself
// counts as gone, and the next Open starts it again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lw::proc {
class Process;
}

// The view values of a plot as the viewer last gave them; flags tells
// which are valid.
struct PlotViewState {
    static constexpr std::uint32_t kSize = 0x1, kPlotRect = 0x2, kRanges = 0x4, kCamera = 0x8, kFocal = 0x10, kUp = 0x20, kAngle = 0x40,
                                   kFlag15 = 0x80, kOrthogonal = 0x81, kTime = 0x200;
    static constexpr std::uint32_t kAll = 767;
    std::uint32_t flags = 0;
    std::int32_t width = 0, height = 0;
    std::int32_t rect[4] = {0, 0, 0, 0};  // left, top, right, bottom
    double ranges[6] = {0, 0, 0, 0, 0, 0};
    double camera[3] = {0, 0, 0}, focal[3] = {0, 0, 0}, up[3] = {0, 0, 0};
    double angle = 0;
    bool flag15 = false, orthogonal = false;
    double time = 0;

    void Clear() { *this = PlotViewState{}; }
    // The ranges as "%.15g, ..." (x min, x max, y min, y max, z min, z
    // max), a pair with min not below max widened by 5e-16 each side
    // first; 1 when the ranges are valid, else -1 and nothing written.
    int WriteRangesText(std::string& out);
};

// One call of a batch to the viewer: a member by id ("1") or name, its
// kind, its arguments as text; the answer's values when it succeeded.
struct AutomationCall {
    enum Kind { kMethod = 0, kGet = 1, kPut = 2 };
    std::string member;
    int kind = kGet;
    std::vector<std::string> arguments;
    bool ok = false;
    std::vector<std::string> result;
};

class PlotViewerLink {
public:
    // program: the viewer program's path.
    explicit PlotViewerLink(std::string program);
    ~PlotViewerLink();
    PlotViewerLink(const PlotViewerLink&) = delete;
    PlotViewerLink& operator=(const PlotViewerLink&) = delete;

    // Holds the file: starts the viewer on it, hidden, when none runs (a running
    // viewer showing another file is stopped first). The serial is stored
    // whatever the outcome. True when the viewer runs afterwards.
    bool Open(const std::string& file, std::uint32_t serial);
    // Opens the file for work in the viewer's window, now shown; the slot
    // then holds the plot handle and is in its editing state until Close.
    // False when the viewer cannot be started or shown.
    bool ActivateForEditing(const std::string& file, std::int32_t plotHandle);
    bool IsEditing() const { return editing_; }
    // A viewer process belongs to the slot (it may have ended since).
    bool HasObject() const { return process_ != nullptr; }
    bool IsRunning() const;
    // No viewer, or the viewer ended by itself.
    bool IsGone() const { return !IsRunning(); }
    // Stops the viewer (and leaves the editing state); true when there
    // was one.
    bool Close();
    // Close, and the slot emptied.
    void Release();

    // ---- View values (the viewer's automation members over its pipes) ----
    // Sends the batch: each call's answer into the call. The code of the
    // last call: 0 success, 6 no viewer, 13 the connection is lost (the
    // viewer is then closed so that the next use starts it again), 3 the
    // viewer refused the call.
    int Invoke(std::vector<AutomationCall>& batch);
    static bool IsConnectionLost(int code) { return code == 6 || code == 7 || (code >= 13 && code <= 18) || code == 23; }
    // Reads the asked values that view lacks (a 2-D plot never asks the
    // camera, a 3-D plot never the plot rectangle); true when every asked
    // value that applies is valid afterwards.
    bool SendViewCalls(PlotViewState& view, int dimension, bool animated, std::uint32_t asked);
    // Writes the values of view in mask that are valid; true on success.
    bool PutViewValues(const PlotViewState& view, int dimension, std::uint32_t mask);
    // Asks the viewer to export its picture to file; its answer.
    bool ExportSnapshot(const std::string& file, double exportValue, int resolution, int quality);
    // Quality of an export: the setting when given (> 0), else 100 for
    // ".wmf" and 75 otherwise (the extension compared with case).
    static int ExportQuality(const std::string& file, int setting);

    // ---- Notifications (what the viewer tells of itself) ----
    // The next notification the viewer sent, without waiting: code 2 with
    // parameter 0 when the user closed its window. False when none waits.
    bool TakeNotification(int& code, int& parameter);

    std::int32_t PlotHandle() const { return plotHandle_; }
    void SetPlotHandle(std::int32_t handle) { plotHandle_ = handle; }
    std::uint32_t Serial() const { return serial_; }
    const std::string& File() const { return file_; }
    // The viewer's process id, 0 without one.
    int Pid() const;

private:
    bool Start(const std::string& file);
    // A notification line is kept for TakeNotification; true when it was one.
    bool KeepNotification(const std::vector<std::string>& fields);

    std::string program_;
    std::unique_ptr<lw::proc::Process> process_;
    // Answer text read but not yet taken.
    std::string pending_;
    // Notifications read but not yet taken: code, parameter.
    std::vector<std::pair<int, int>> notifications_;
    std::string file_;
    std::int32_t plotHandle_ = 0;
    std::uint32_t serial_ = 0;
    bool editing_ = false;
};
