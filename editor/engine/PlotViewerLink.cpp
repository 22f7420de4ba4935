/*
 * Runs a separate viewer program as a child process and talks to it in text lines over its
 * standard input and output. Open and ActivateForEditing go through Start, which leaves one live
 * process showing the wanted file. The view value and export methods build a batch of calls and
 * hand it to Invoke, which writes one line per call and matches the answer lines by order. Invoke
 * and TakeNotification read the same buffer, pending_, and both move "notify" lines to
 * notifications_. Close drops the process together with both buffers.
 */
#include "PlotViewerLink.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "AppAlerts.h"
#include "platform/proc/Process.h"
#include "platform/standins/plotviewer/ViewerCallText.h"
#include "AlertIds.h"

namespace {
// Time a viewer is given to end when asked, before it is killed.
constexpr int kStopGraceMs = 2000;
// Time a batch is given to be answered.
constexpr int kAnswerMs = 3000;
// IsConnectionLost counts the first two codes as a lost connection but not kRefused, after which
// the viewer keeps running.
constexpr int kNoViewer = 6, kLost = 13, kRefused = 3;

// A field of a call line: no tab, no line end, nothing unprintable.
bool FieldOk(const std::string& text)
{
    // A tab separates fields and a line end closes a call, so either one inside a field would
    // change the message. The unsigned type lets bytes from 0x80 up, as in UTF-8 paths, pass the
    // test.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}


// Seventeen significant digits are enough for a double to read back as exactly the same value.
std::string Number(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

bool ToDouble(const std::string& text, double& v)
{
    char* end = nullptr;
    v = std::strtod(text.c_str(), &end);
    // The whole text must be a number: "12x" stops at the x and fails. Empty text needs its own
    // test, because there the end pointer also stands on a zero byte.
    return !text.empty() && end && *end == 0;
}

// The doubles of an answer, at most n; false when there is none or one is
// not a number.
bool Doubles(const AutomationCall& call, double* out, int n)
{
    // Values are parsed into a local array first, so a bad field leaves out untouched. n may not
    // exceed that array's six places. A shorter answer fills only the leading places: four range
    // values set the x and y pairs and leave z alone.
    if (!call.ok || call.result.empty()) return false;
    double values[6];
    const int count = std::min<int>(n, static_cast<int>(call.result.size()));
    for (int i = 0; i < count; ++i)
        if (!ToDouble(call.result[static_cast<std::size_t>(i)], values[i])) return false;
    for (int i = 0; i < count; ++i) out[i] = values[i];
    return true;
}

bool Integer(const AutomationCall& call, std::int32_t& out)
{
    double v = 0;
    if (!call.ok || call.result.size() != 1 || !ToDouble(call.result[0], v) || v != std::floor(v)) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

bool Boolean(const AutomationCall& call, bool& out)
{
    if (!call.ok || call.result.size() != 1 || (call.result[0] != "0" && call.result[0] != "1")) return false;
    out = call.result[0] == "1";
    return true;
}

AutomationCall Get(const std::string& member) { return AutomationCall{member, AutomationCall::kGet, {}, false, {}}; }
AutomationCall Put(const std::string& member, std::vector<std::string> values)
{
    return AutomationCall{member, AutomationCall::kPut, std::move(values), false, {}};
}

}  // namespace

// The widening is stored in ranges itself, not only in the text. A pair 0, 0 becomes -5e-16,
// 5e-16, and a second call finds it in order and leaves it.
int PlotViewState::WriteRangesText(std::string& out)
{
    if (!(flags & kRanges)) return -1;
    for (int axis = 0; axis < 3; ++axis) {
        double& low = ranges[2 * axis];
        double& high = ranges[2 * axis + 1];
        if (!(low < high)) {
            low -= 5e-16;
            high += 5e-16;
        }
    }
    char text[200];
    std::snprintf(text, sizeof text, "%.15g, %.15g, %.15g, %.15g, %.15g, %.15g", ranges[0], ranges[1], ranges[2], ranges[3], ranges[4],
                  ranges[5]);
    out = text;
    return 1;
}

PlotViewerLink::PlotViewerLink(std::string program) : program_(std::move(program)) {}

// Defined here because the header only declares Process, and destroying the owning pointer needs
// the complete type.
PlotViewerLink::~PlotViewerLink() { Close(); }

bool PlotViewerLink::IsRunning() const { return process_ && process_->Running(); }

int PlotViewerLink::Pid() const { return process_ ? static_cast<int>(process_->Pid()) : 0; }

bool PlotViewerLink::Start(const std::string& file)
{
    // A viewer that ended (or shows another file) goes first.
    if (process_ && (!process_->Running() || file != file_)) Close();
    // Close has already emptied process_ if the viewer had ended or showed another file, so a
    // viewer still running here is showing this one.
    if (IsRunning()) return true;
    lw::proc::StartOptions options;
    // Hidden until the plot is opened for work.
    options.argv = {program_, "-embedding", file};
    // The viewer's automation members are reached over its standard
    // streams.
    options.pipeStdin = true;
    options.pipeStdout = true;
    int error = 0;
    process_ = lw::proc::Process::Start(options, &error);
    if (!process_) {
        // When the start gives no error number, ENOENT stands in so that the alert still states a
        // reason.
        ShowAlert(AlertWarning, alertid::kCannotStart, program_.c_str(), std::strerror(error ? error : ENOENT));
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
    std::vector<AutomationCall> show{AutomationCall{"Show", AutomationCall::kMethod, {}, false, {}}};
    // The order matters: Show can only be sent once Start has left a running viewer. If Start had
    // to replace a viewer, its Close cleared editing_ before the new result is stored.
    editing_ = Start(file) && Invoke(show) == 0;
    return editing_;
}

bool PlotViewerLink::Close()
{
    editing_ = false;
    if (!process_) return false;
    process_->Stop(kStopGraceMs);
    process_.reset();
    // Text left from the old process must go, or the next viewer's first call would take it as its
    // answer.
    pending_.clear();
    notifications_.clear();
    return true;
}

bool PlotViewerLink::KeepNotification(const std::vector<std::string>& fields)
{
    if (fields.empty() || fields[0] != "notify") return false;
    // A "notify" line with too few fields is dropped but still reported as a notification, so
    // Invoke never counts it as an answer.
    if (fields.size() >= 3) notifications_.emplace_back(std::atoi(fields[1].c_str()), std::atoi(fields[2].c_str()));
    return true;
}

bool PlotViewerLink::TakeNotification(int& code, int& parameter)
{
    if (notifications_.empty() && process_) {
        // The pipe is read only when nothing is queued, and with no waiting time. A line whose end
        // has not arrived stays in pending_ for a later read.
        process_->ReadStdout(pending_, 0);
        // Outside a batch only notifications are expected; anything else
        // is an answer nobody waits for any more.
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            KeepNotification(plotviewer::SplitFields(pending_.substr(0, end)));
            pending_.erase(0, end + 1);
        }
    }
    if (notifications_.empty()) return false;
    code = notifications_.front().first;
    parameter = notifications_.front().second;
    notifications_.erase(notifications_.begin());
    return true;
}

void PlotViewerLink::Release()
{
    // The program path is kept, so the slot can be opened again after a release.
    Close();
    file_.clear();
    plotHandle_ = 0;
    serial_ = 0;
}

// ---- View values ------------------------------------------------------------------------------

int PlotViewerLink::Invoke(std::vector<AutomationCall>& batch)
{
    // Old answers are wiped before any early return, so callers may rely on each call's ok even
    // when nothing was sent.
    for (AutomationCall& call : batch) {
        call.ok = false;
        call.result.clear();
    }
    if (!IsRunning()) return kNoViewer;
    std::string lines;
    for (const AutomationCall& call : batch) {
        // Indexed by AutomationCall::Kind, so the order must follow that enum. Setting member "2"
        // to 640 gives "put", "2" and "640" separated by tabs.
        static const char* const kKinds[] = {"call", "get", "put"};
        std::string line = std::string(kKinds[call.kind]) + "\t" + call.member;
        bool ok = FieldOk(call.member);
        for (const std::string& a : call.arguments) {
            ok = ok && FieldOk(a);
            line += "\t" + a;
        }
        // A call that cannot be written as one line is never sent.
        if (!ok) return kRefused;
        lines += line + "\n";
    }
    if (!process_->WriteStdin(lines, kAnswerMs)) {
        Close();
        return kLost;
    }
    // One answer line per call, in order.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
    // The deadline covers the whole batch, not each answer, so a long batch or a slow export must
    // finish within kAnswerMs.
    std::size_t answered = 0;
    int code = 0;
    while (answered < batch.size()) {
        const std::size_t end = pending_.find('\n');
        if (end == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // A read that brings nothing ends the wait only if the viewer has ended and no full
            // line is buffered. Answers written just before it ended are therefore still taken.
            if (left.count() <= 0 || (!process_->ReadStdout(pending_, static_cast<int>(left.count())) &&
                                      pending_.find('\n') == std::string::npos && !IsRunning())) {
                Close();
                return kLost;
            }
            continue;
        }
        const std::vector<std::string> fields = plotviewer::SplitFields(pending_.substr(0, end));
        pending_.erase(0, end + 1);
        // Notifications may arrive between answers; they must not advance answered, or later
        // answers would go to the wrong calls.
        if (KeepNotification(fields)) continue;
        AutomationCall& call = batch[answered++];
        call.ok = fields[0] == "ok";
        if (call.ok) call.result.assign(fields.begin() + 1, fields.end());
        // Overwritten by each answer, so the returned code speaks for the last call only; an
        // earlier refusal shows in that call's ok.
        code = call.ok ? 0 : kRefused;
    }
    return code;
}

bool PlotViewerLink::SendViewCalls(PlotViewState& view, int dimension, bool animated, std::uint32_t asked)
{
    using V = PlotViewState;
    std::uint32_t possible = V::kSize | V::kRanges;
    // 0xF9 joins size, camera, focal, up, angle and flag 0x80. Asking kAll for a plot that is not
    // animated thus wants 0x7 in 2-D and 0xFD in 3-D.
    possible |= dimension == 3 ? 0xF9u : V::kPlotRect;
    if (animated) possible |= V::kTime;
    const std::uint32_t wanted = possible & asked;
    // One missing value causes all wanted ones to be read again, because the flags are rebuilt
    // below from this batch alone.
    if ((wanted & ~view.flags) == 0) return true;

    std::vector<AutomationCall> batch;
    if (wanted & V::kSize) {
        batch.push_back(Get("2"));
        batch.push_back(Get("3"));
    }
    if (wanted & V::kRanges) batch.push_back(Get("1"));
    if (dimension == 3) {
        if (wanted & V::kCamera) batch.push_back(Get("10"));
        if (wanted & V::kFocal) batch.push_back(Get("11"));
        if (wanted & V::kUp) batch.push_back(Get("12"));
        if (wanted & V::kAngle) batch.push_back(Get("13"));
        if (wanted & 0x80) batch.push_back(Get("15"));
        // kOrthogonal is 0x81, the size bit and 0x80 together, so wanting either one asks for the
        // projection.
        if (wanted & (V::kSize | 0x80)) batch.push_back(Get("OrthogonalProjection"));
    }
    if (animated && (wanted & V::kTime)) batch.push_back(Get("CurrentTime"));
    if (dimension != 3 && (wanted & V::kPlotRect)) batch.push_back(Get("PlotRect"));
    // The code is not needed: without a viewer every call stays not ok, no flag is set and the
    // result is false.
    Invoke(batch);

    std::uint32_t flags = 0;
    for (const AutomationCall& call : batch) {
        const std::string& m = call.member;
        if (m == "2") {
            if (Integer(call, view.width)) flags |= V::kSize;
        } else if (m == "3") {
            // The size is valid only when both halves arrive. The width sets the bit and the
            // height can take it back, which relies on "2" standing before "3" in the batch.
            if (!Integer(call, view.height)) flags &= ~V::kSize;
        } else if (m == "1") {
            if (Doubles(call, view.ranges, 6)) flags |= V::kRanges;
        } else if (m == "10") {
            if (Doubles(call, view.camera, 3)) flags |= V::kCamera;
        } else if (m == "11") {
            if (Doubles(call, view.focal, 3)) flags |= V::kFocal;
        } else if (m == "12") {
            if (Doubles(call, view.up, 3)) flags |= V::kUp;
        } else if (m == "13") {
            if (Doubles(call, &view.angle, 1)) flags |= V::kAngle;
        } else if (m == "CurrentTime") {
            if (Doubles(call, &view.time, 1)) flags |= V::kTime;
        } else if (m == "15") {
            if (Boolean(call, view.flag15)) flags |= 0x80;
        } else if (m == "OrthogonalProjection") {
            if (Boolean(call, view.orthogonal)) flags |= V::kOrthogonal;
        } else if (m == "PlotRect") {
            double r[4];
            // PlotRect is queued after the size calls, so a size asked for in the same batch is
            // already in view. The width test guards the division below.
            if (call.ok && call.result.size() >= 4 && Doubles(call, r, 4) && view.width > 0) {
                for (int i = 0; i < 4; ++i) view.rect[i] = static_cast<std::int32_t>(r[i]);
                flags |= V::kPlotRect;
                // The rectangle comes as left, top, width, bottom in the
                // viewer's pixels, y down: the picture size follows its
                // right edge, and y is turned upward.
                const std::int32_t right = view.rect[0] + view.rect[2];
                // For a 400 by 200 picture and an answer of 50, 10, 250, 140, right is 300 and the
                // ratio 0.75. The picture becomes 300 by 150, and the y values 10 and 140 turn
                // into 140 and 10.
                const double ratio = static_cast<double>(right) / view.width;
                view.width = right;
                view.height = static_cast<std::int32_t>(view.height * ratio);
                if (view.rect[3] > view.rect[1]) {
                    view.rect[1] = view.height - view.rect[1];
                    view.rect[3] = view.height - view.rect[3];
                }
            }
        }
    }
    // Replaces the old flags, so a value that was valid but not wanted this time loses its mark
    // although its numbers stay.
    view.flags = flags;
    return (wanted & ~flags) == 0;
}

bool PlotViewerLink::PutViewValues(const PlotViewState& view, int dimension, std::uint32_t mask)
{
    using V = PlotViewState;
    const std::uint32_t wanted = view.flags & mask;
    std::vector<AutomationCall> batch;
    auto list = [](const double* values, int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(Number(values[i]));
        return out;
    };
    if (wanted & V::kSize) {
        batch.push_back(Put("2", {std::to_string(view.width)}));
        batch.push_back(Put("3", {std::to_string(view.height)}));
    }
    // A 2-D plot sends four numbers, the x and y pairs; a 3-D plot sends all six.
    if (wanted & V::kRanges) batch.push_back(Put("1", list(view.ranges, 2 * (dimension == 3 ? 3 : 2))));
    if (wanted & V::kCamera) batch.push_back(Put("10", list(view.camera, 3)));
    if (wanted & V::kFocal) batch.push_back(Put("11", list(view.focal, 3)));
    if (wanted & V::kUp) batch.push_back(Put("12", list(view.up, 3)));
    if (wanted & V::kAngle) batch.push_back(Put("13", {Number(view.angle)}));
    if (wanted & 0x80) batch.push_back(Put("15", {view.flag15 ? "1" : "0"}));
    if (wanted & V::kTime) batch.push_back(Put("CurrentTime", {Number(view.time)}));
    // Nothing to write counts as success, even when no viewer runs.
    if (batch.empty()) return true;
    return Invoke(batch) == 0;
}

int PlotViewerLink::ExportQuality(const std::string& file, int setting)
{
    if (setting > 0) return setting;
    return std::filesystem::path(file).extension() == ".wmf" ? 100 : 75;
}

bool PlotViewerLink::ExportSnapshot(const std::string& file, double exportValue, int resolution, int quality)
{
    const bool metafile = std::filesystem::path(file).extension() == ".wmf";
    // The arguments are positional. The quality goes out as given: ExportQuality is not applied
    // here, so a caller wanting its defaults must call it first.
    std::vector<AutomationCall> batch{
        AutomationCall{"Export",
                       AutomationCall::kMethod,
                       {file, Number(exportValue), "1", metafile ? "1" : "0", std::to_string(quality), std::to_string(resolution), "0"},
                       false,
                       {}}};
    bool answer = false;
    // True needs both an accepted call and an answer of exactly "1"; an accepted call that answers
    // "0" is a failed export.
    return Invoke(batch) == 0 && Boolean(batch[0], answer) && answer;
}
