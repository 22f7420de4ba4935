// MupadPlotSession: the MuPAD engine's plots between the plot objects of
// the documents, their plot files in the documents' stores and the plot
// viewer. The engine owns one session from the start of its kernel; the
// session hands out a handle per plot the engine renders, decides which
// plot file the kernel writes next (through the plot attribute mapper),
// keeps per plot the view values last read from the viewer, and holds a
// pool of viewer links that it reuses least recently used first (never
// one whose viewer is open for work).
//
// The plot is known through its MuPAD engine entry (engine kind 4): the
// entry's handle is the session's, its text the plot file key.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mupad/EnginePlotSession.h"
#include "PlotViewerLink.h"
#include "platform/gdi/DeviceContext.h"

class DocumentCommandTarget;
class DocumentGraphics;
class ElementRef;
class PlotAttrMapper;
class PlotObject;

struct MupadPlotItem {
    static constexpr std::uint32_t kPictureOutdated = 0x1, kViewerStale = 0x2, kPrivateCopyNewer = 0x4;
    PlotViewState view;
    int dimension = 2;
    bool animated = false;
    std::string privateCopy;
    std::string editAlias;
    std::uint32_t flags = 0;
    int openFailures = 0;
};

// Where a plot is drawn: the device and the frame's box on it (the
// device's logical units), the scale in percent the box is drawn at, the
// resolution of a snapshot, and the snapshot's file when one was made.
struct PlotFrameMetrics {
    lwp::DeviceContext* device = nullptr;
    lwp::LRect box{};
    int scale = 100;
    int dpi = 300;
    std::string* snapshot = nullptr;
    double exportValue = 0;
};

class MupadPlotSession : public EnginePlotSession {
public:
    static constexpr int kEngineKind = 4;
    static constexpr int kDefaultPoolSize = 20;
    static constexpr const char* kViewerClosedEvent = "VCam closed";

    // viewerProgram: the viewer's path; mapper: the documents' plot files.
    MupadPlotSession(std::string viewerProgram, PlotAttrMapper* mapper);
    ~MupadPlotSession() override;

    // The pool size of every later session (the setting 964/977; 0 or
    // less keeps the value).
    static void SetPoolSize(int size);
    static int PoolSize();

    int CreatePlot(int dimension, bool animated);
    bool Remove(int handle) override;
    void RemoveAll() override;
    const MupadPlotItem* Item(int handle) const;
    MupadPlotItem* Item(int handle);
    int PlotCount() const { return static_cast<int>(items_.size()); }

    // The file the kernel writes for the plot, its key updated. copied is
    // set when a copy of a shared file was made for it.
    std::string PlotFileTarget(PlotObject& plot, DocumentGraphics* graphics, const ElementRef* element, bool engineChanged,
                               bool copyRequest, bool& copied);
    bool CommitEditCopy(PlotObject& plot);
    std::string PlotFileForViewer(const PlotObject& plot);
    bool GetFileTime(const PlotObject& plot, std::int64_t& time);

    // ---- Viewers ----
    // The link that shows the plot (picture: the file the viewer is
    // given), assigned least recently used first; null when none can be
    // opened.
    PlotViewerLink* AcquireLink(const PlotObject& plot, const std::string& picture);
    // 1 when the plot's viewer was released (one open for work is kept).
    int ReleaseViewer(int handle);
    // 0 no plot; 3 open for work; 2 a viewer holds it or it can be shown;
    // 1 nothing to show.
    int GetViewerState(const PlotObject& plot, const std::string& picture);
    // Opens the plot for work in the viewer: the viewer shows the picture
    // and the view values are read; a watcher waits for its window to
    // close, and with a context the view is asked to wait for that
    // (request ReqWaitForViewer, queued). False (alert shown by the link) when the
    // viewer cannot be started.
    bool OpenInViewer(PlotObject& plot, const std::string& picture, DocumentCommandTarget* context = nullptr);
    // Takes what the viewers open for work have told: a closed window
    // reads the view back into its plot (ReadBackAfterClose), marks the
    // picture outdated, runs ViewerClosed and lets the viewer go.
    void PollViewers();
    // The viewer of the handle is open for work (after PollViewers).
    bool IsViewerOpen(int handle);
    // The request ReqWaitForViewer test: false for a session that no longer exists.
    static bool IsViewerOpenTest(void* session, std::int32_t handle);
    int WatcherCount() const { return static_cast<int>(watchers_.size()); }
    // The viewer window of the plot closed: the flags tell whether a
    // private copy is newer than the plot's file or the viewer is stale.
    void ViewerClosed(const PlotObject& plot);
    // The edit copy committed, the view read afresh into the plot.
    bool ReadBackAfterClose(PlotObject& plot);
    bool ReadBackView(int handle, PlotObject& plot);
    int WriteRangesText(int handle, std::string& out) override;
    // The plot coordinates of a point of the frame (y upward from its
    // bottom) as "%.7g,%.7g"; 0
    // (text empty) outside the frame, -1 without the picture size.
    int PointToPlotText(const PlotObject& plot, int x, int y, int width, int height, std::string& text, bool polar);
    // ---- Drawing ----
    // Draws the plot's file into the frame (DrawPlotScaled at the frame's
    // own scale); a viewer that shows the plot gives its view values
    // afterwards. The picture is out of date when it was not drawn.
    bool DrawPlot(const PlotObject& plot, const PlotFrameMetrics& frame);
    // Draws the plot's file into the device at the box's size scaled by
    // 100 / scale, from the box's top left corner.
    bool DrawPlotScaled(const PlotObject& plot, const PlotFrameMetrics& frame) const;
    // A picture file of the viewer's current view of the plot (the viewer
    // showing picture), "tmpSnap<handle>NNNN.png" in folder: exported by
    // the viewer (three tries), else drawn from the plot's file. Needs
    // frame.snapshot; true when a picture was made.
    bool MakeSnapshot(const PlotObject& plot, const std::string& picture, const std::string& folder, PlotFrameMetrics& frame);
    // A 3-D plot whose view is not wholly known trades its camera with the
    // viewer showing picture: the viewer's focal point, up vector, viewing
    // angle and camera distance go into the plot's camera, and the camera
    // position computed from it goes back to the viewer. True at once for
    // a 2-D plot or a known view; false when no viewer or position.
    bool SyncCamera(PlotObject& plot, const std::string& picture);

    bool IsPictureOutdated(int handle) const;
    bool IsViewerStale(int handle) const;
    void SetPictureOutdated(int handle, bool flag);
    PlotViewerLink* LinkOf(int handle) const;

private:
    static int HandleOf(const PlotObject& plot);
    static std::string KeyOf(const PlotObject& plot);
    static void SetKey(PlotObject& plot, const std::string& key);
    // The file the plot is drawn from: its edit copy, else its own file.
    std::string SceneFile(const PlotObject& plot) const;
    // AcquireLink, once more when its viewer has stopped answering.
    PlotViewerLink* AcquireLiveLink(const PlotObject& plot, const std::string& picture);

    std::map<int, std::unique_ptr<MupadPlotItem>> items_;
    int lastHandle_ = 0;
    std::uint32_t nextSerial_ = 1;
    std::string viewerProgram_;
    std::vector<std::unique_ptr<PlotViewerLink>> links_;
    PlotAttrMapper* mapper_;
    // A viewer open for work and the plot that takes its view back.
    struct ViewerWatcher {
        int handle = 0;
        PlotObject* plot = nullptr;
        bool noReadBack = false;
    };
    std::vector<ViewerWatcher> watchers_;
};

// Makes the MuPAD plot file handler (the program's mapper, so that every
// document graphics table made from now on has its store), and makes the
// MuPAD engine start its kernel with a session over it and the viewer in
// the engine settings' program folder.
void InstallMupadPlots();
