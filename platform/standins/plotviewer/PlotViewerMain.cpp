// The plot viewer: shows the picture of a plot in a window of its own.
//   VCamLWX.exe <plot picture file>
// Exit codes: 0 when its window was closed or it was asked to end, 2 when
// the file is missing or cannot be read as a picture (a message goes to
// standard error), 1 on a wrong command line.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <cstdio>
#include <string>

#include "platform/afx/Afx.h"

namespace {

class PlotViewerApp : public afx::CWinApp {
public:
    explicit PlotViewerApp(std::string file) : file_(std::move(file)) {}

    bool InitInstance() override
    {
        const QImage picture(QString::fromStdString(file_));
        if (picture.isNull()) {
            std::fprintf(stderr, "VCamLWX: %s cannot be read as a plot picture\n", file_.c_str());
            return false;
        }
        auto* frame = new afx::CFrameWnd;
        auto* view = new QLabel(frame);
        view->setPixmap(QPixmap::fromImage(picture));
        view->setAlignment(Qt::AlignCenter);
        frame->setCentralWidget(view);
        frame->setWindowTitle(QString::fromStdString("Plot - " + file_));
        frame->resize(picture.width() + 16, picture.height() + 16);
        frame->show();
        m_pMainWnd = frame;
        afx::InstallTerminationHandler([this] { PostQuitMessage(0); });
        return true;
    }

private:
    std::string file_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: VCamLWX.exe <plot picture file>\n");
        return 1;
    }
    QApplication qt(argc, argv);
    PlotViewerApp app(argv[1]);
    return afx::AfxWinMain(app, argc, argv, 2);
}
