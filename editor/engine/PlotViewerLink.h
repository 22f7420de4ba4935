// One slot of the plot viewers a plot session keeps: the viewer program
// that shows one plot's file in a window of its own, and the plot handle
// it shows. The viewer is a separate program, started from an argument
// vector (program, file) and stopped when its slot is released; there is
// no embedded object, so what goes to the viewer is the file it shows.
//
// A viewer that cannot be started is told (alert 5151 with the program
// and the reason) and nothing else changes; one that has ended by itself
// counts as gone, and the next Open starts it again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace lw::proc {
class Process;
}

class PlotViewerLink {
public:
    // program: the viewer program's path.
    explicit PlotViewerLink(std::string program);
    ~PlotViewerLink();
    PlotViewerLink(const PlotViewerLink&) = delete;
    PlotViewerLink& operator=(const PlotViewerLink&) = delete;

    // Shows the file: starts the viewer with it when none runs (a running
    // viewer showing another file is stopped first). The serial is stored
    // whatever the outcome. True when the viewer runs afterwards.
    bool Open(const std::string& file, std::uint32_t serial);
    // Opens the file for work in the viewer's window; the slot then shows
    // the plot handle and is in its editing state until Close. False when
    // the viewer cannot be started.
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

    std::int32_t PlotHandle() const { return plotHandle_; }
    void SetPlotHandle(std::int32_t handle) { plotHandle_ = handle; }
    std::uint32_t Serial() const { return serial_; }
    const std::string& File() const { return file_; }
    // The viewer's process id, 0 without one.
    int Pid() const;

private:
    bool Start(const std::string& file);

    std::string program_;
    std::unique_ptr<lw::proc::Process> process_;
    std::string file_;
    std::int32_t plotHandle_ = 0;
    std::uint32_t serial_ = 0;
    bool editing_ = false;
};
