// The plot viewer: shows the picture of a plot in a window of its own.
//   VCamLWX.exe [-embedding] <plot picture file>
// With -embedding the window stays hidden until the editor asks for it
// ("call<TAB>Show"): the editor holds such a viewer for a plot's view
// values and snapshots, and shows it when the plot is opened for work.
// Exit codes: 0 when its window was closed or it was asked to end, 2 when
// the file is missing or cannot be read as a picture (a message goes to
// standard error), 1 on a wrong command line.
//
// The editor reads and sets the view's values over the viewer's standard
// streams, one line per call, fields separated by tabs:
//   get<TAB>member            -> ok<TAB>value...   or  error<TAB>code
//   put<TAB>member<TAB>value...
//   call<TAB>Export<TAB>file<TAB>value<TAB>1<TAB>metafile<TAB>quality<TAB>dpi<TAB>0
// Members are the view's numbered values (1 ranges, 2 and 3 the picture
// size, 10 to 13 and 15 the camera) and the named ones
// ("OrthogonalProjection", "CurrentTime", "PlotRect"). A value never set
// is refused; "Export" writes the shown picture to the file; "Show" shows
// the window; "Close" closes the window as its close button does.
//
// While the editor holds the viewer (its standard input a pipe), closing the
// window hides it and tells the editor with a line of its own,
//   notify<TAB>2<TAB>0        (the window closed)
// and the viewer goes on answering, so that the editor can read the view
// the user left; it ends when the editor lets go of it.
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSocketNotifier>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/afx/Afx.h"
#include "ViewerCallText.h"

namespace {


std::string Join(const std::vector<std::string>& values)
{
    std::string out;
    for (const std::string& v : values) out += "\t" + v;
    return out;
}

// The viewer's window; its close button asks the viewer first.
class ViewerFrame : public afx::CFrameWnd {
public:
    explicit ViewerFrame(std::function<bool()> mayClose) : mayClose_(std::move(mayClose)) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (mayClose_()) return afx::CFrameWnd::closeEvent(event);
        event->ignore();
        hide();
    }

private:
    std::function<bool()> mayClose_;
};

class PlotViewerApp : public afx::CWinApp {
public:
    PlotViewerApp(std::string file, bool hidden) : file_(std::move(file)), hidden_(hidden) {}

    bool InitInstance() override
    {
        picture_ = QImage(QString::fromStdString(file_));
        if (picture_.isNull()) {
            std::fprintf(stderr, "VCamLWX: %s cannot be read as a plot picture\n", file_.c_str());
            return false;
        }
        auto* frame = new ViewerFrame([this] { return WindowClosing(); });
        auto* view = new QLabel(frame);
        view->setPixmap(QPixmap::fromImage(picture_));
        view->setAlignment(Qt::AlignCenter);
        frame->setCentralWidget(view);
        frame->setWindowTitle(QString::fromStdString("Plot - " + file_));
        frame->resize(picture_.width() + 16, picture_.height() + 16);
        if (!hidden_) frame->show();
        m_pMainWnd = frame;
        frame_ = frame;
        afx::InstallTerminationHandler([this] { PostQuitMessage(0); });

        // The view's values: the picture's size, and its plot area inside
        // the margins of a plot (1024 of 65536 left and right, 1536 above
        // and below), as left, top (from the top), the right edge's
        // distance from the left margin, and bottom.
        const int w = picture_.width(), h = picture_.height();
        const int left = w * 1024 / 65536, top = h * 1536 / 65536;
        values_["2"] = {std::to_string(w)};
        values_["3"] = {std::to_string(h)};
        values_["PlotRect"] = {std::to_string(left), std::to_string(top), std::to_string(w - left), std::to_string(h - top)};
        values_["OrthogonalProjection"] = {"0"};
        // Held by the editor when its calls come through a pipe; started
        // by hand, the viewer is nobody's and its window closes as usual.
        struct stat in {};
        attached_ = ::fstat(STDIN_FILENO, &in) == 0 && S_ISFIFO(in.st_mode);
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, frame);
        QObject::connect(input, &QSocketNotifier::activated, [this, input] { ReadCalls(input); });
        return true;
    }

private:
    // The window is closing: with the editor attached it only hides, and
    // the editor is told; true when the viewer may end.
    bool WindowClosing()
    {
        if (!attached_) return true;
        if (!windowClosed_) {
            windowClosed_ = true;
            std::fputs("notify\t2\t0\n", stdout);
            std::fflush(stdout);
        }
        return false;
    }

    void ReadCalls(QSocketNotifier* input)
    {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            // The editor is gone: no more calls; the window stays, unless
            // the user has closed it already.
            input->setEnabled(false);
            attached_ = false;
            if (windowClosed_) PostQuitMessage(0);
            return;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
            const std::string answer = Answer(plotviewer::SplitFields(buffer_.substr(0, end)));
            buffer_.erase(0, end + 1);
            std::fputs((answer + "\n").c_str(), stdout);
        }
        std::fflush(stdout);
    }

    std::string Answer(const std::vector<std::string>& call)
    {
        if (call.size() < 2) return "error\t1";
        const std::string& kind = call[0];
        const std::string& member = call[1];
        if (kind == "get") {
            const auto found = values_.find(member);
            return found == values_.end() ? "error\t3" : "ok" + Join(found->second);
        }
        if (kind == "put") {
            // The picture size and plot area are the picture's own.
            if (call.size() < 3 || member == "PlotRect" || member == "OrthogonalProjection") return "error\t3";
            values_[member].assign(call.begin() + 2, call.end());
            return "ok";
        }
        if (kind == "call" && member == "Export" && call.size() == 9) {
            // Pictures only in the formats the picture library writes,
            // through a temporary file so that no half picture is left.
            const std::string& target = call[2];
            const std::string format = QFileInfo(QString::fromStdString(target)).suffix().toStdString();
            const std::string temporary = target + ".part";
            bool saved = call[5] != "1" && !format.empty() &&
                         picture_.save(QString::fromStdString(temporary), format.c_str(), std::atoi(call[6].c_str()));
            if (saved) saved = std::rename(temporary.c_str(), target.c_str()) == 0;
            if (!saved) std::remove(temporary.c_str());
            return saved ? "ok\t1" : "ok\t0";
        }
        if (kind == "call" && member == "Show") {
            windowClosed_ = false;
            frame_->show();
            frame_->raise();
            return "ok";
        }
        if (kind == "call" && member == "Close") {
            frame_->close();
            return "ok";
        }
        return "error\t1";
    }

    std::string file_;
    bool hidden_ = false;
    afx::CFrameWnd* frame_ = nullptr;
    bool attached_ = false, windowClosed_ = false;
    QImage picture_;
    std::map<std::string, std::vector<std::string>> values_;
    std::string buffer_;
};

}  // namespace

int main(int argc, char** argv)
{
    const bool hidden = argc == 3 && std::string(argv[1]) == "-embedding";
    if (argc != 2 && !hidden) {
        std::fprintf(stderr, "usage: VCamLWX.exe [-embedding] <plot picture file>\n");
        return 1;
    }
    QApplication qt(argc, argv);
    PlotViewerApp app(argv[argc - 1], hidden);
    return afx::AfxWinMain(app, argc, argv, 2);
}
