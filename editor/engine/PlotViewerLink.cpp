#include "PlotViewerLink.h"

#include <cstring>
#include <utility>

#include "AppAlerts.h"
#include "platform/proc/Process.h"

namespace {
constexpr unsigned kAlertCannotStart = 5151;
// Time a viewer is given to end when asked, before it is killed.
constexpr int kStopGraceMs = 2000;
}  // namespace

PlotViewerLink::PlotViewerLink(std::string program) : program_(std::move(program)) {}

PlotViewerLink::~PlotViewerLink() { Close(); }

bool PlotViewerLink::IsRunning() const { return process_ && process_->Running(); }

int PlotViewerLink::Pid() const { return process_ ? static_cast<int>(process_->Pid()) : 0; }

bool PlotViewerLink::Start(const std::string& file)
{
    // A viewer that ended (or shows another file) goes first.
    if (process_ && (!process_->Running() || file != file_)) Close();
    if (IsRunning()) return true;
    lw::proc::StartOptions options;
    options.argv = {program_, file};
    int error = 0;
    process_ = lw::proc::Process::Start(options, &error);
    if (!process_) {
        ShowAlert(1, kAlertCannotStart, program_.c_str(), std::strerror(error ? error : ENOENT));
        return false;
    }
    file_ = file;
    return true;
}

bool PlotViewerLink::Open(const std::string& file, std::uint32_t serial)
{
    serial_ = serial;
    return Start(file);
}

bool PlotViewerLink::ActivateForEditing(const std::string& file, std::int32_t plotHandle)
{
    plotHandle_ = plotHandle;
    editing_ = Start(file);
    return editing_;
}

bool PlotViewerLink::Close()
{
    editing_ = false;
    if (!process_) return false;
    process_->Stop(kStopGraceMs);
    process_.reset();
    return true;
}

void PlotViewerLink::Release()
{
    Close();
    file_.clear();
    plotHandle_ = 0;
    serial_ = 0;
}
