// The editing view of a 300-page document in the program, off screen, driven
// by Qt's own key events: one typed character until its line is laid out
// again and painted, and Page Down until the next screen is painted (the
// paint events run in the event loop turn the loop measures).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>

#include "EngineRequest.h"
#include "LongDocument.h"
#include "QtBenchmarkMain.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "ChildFrame.h"
#include "MainFrame.h"
#include "platform/registry/Registry.h"

namespace {

// The program running in this process with the long document open in its
// shown window.
class OpenProgram {
public:
    OpenProgram()
    {
        root_ = bench_document::MakeFolder();
        const std::string document = bench_document::WriteLongDocument(root_);
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        setenv("TMPDIR", (root_ + "/tmp").c_str(), 1);
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (root_ + "/config/lumenwrite/user.reg").c_str());
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), (root_ + "/machine.reg").c_str());
        app_ = std::make_unique<LumenwriteApp>();
        app_->m_lpCmdLine = "/Q \"" + document + "\"";
        if (!app_->InitInstance()) return;
        app_->MainFrame()->resize(1000, 800);
        app_->MainFrame()->show();
        view_ = app_->ActiveView();
        if (!view_) return;
        // Shown, so that every step ends painted.
        if (view_->Frame()) view_->Frame()->showMaximized();
        QApplication::processEvents();
        view_->setFocus();
        QApplication::processEvents();
    }
    ~OpenProgram()
    {
        if (app_ && view_) view_->GetDocument().SetModifiedFlag(false);
        app_.reset();
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), "");
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), "");
        (void)!std::system(("rm -rf '" + root_ + "'").c_str());
    }
    LumenwriteView* View() const { return view_; }

private:
    std::string root_;
    std::unique_ptr<LumenwriteApp> app_;
    LumenwriteView* view_ = nullptr;
};

// Made on first use, ended before the Qt application goes.
std::unique_ptr<OpenProgram> g_program;

OpenProgram& Program()
{
    if (!g_program) g_program = std::make_unique<OpenProgram>();
    return *g_program;
}

void BM_TypeOneCharacter(benchmark::State& state)
{
    LumenwriteView* view = Program().View();
    if (!view) {
        state.SkipWithError("the document did not open");
        return;
    }
    // In the middle of the document's first body paragraph.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Down);
    for (int i = 0; i < 10; ++i) QTest::keyClick(view, Qt::Key_Right);
    view->GetDocument().SetModifiedFlag(false);
    QTest::keyClick(view, Qt::Key_Backspace);
    if (!view->GetDocument().IsModified()) {
        state.SkipWithError("the key did not reach the document");
        return;
    }
    int typed = 0;
    for (auto _ : state) {
        QTest::keyClick(view, Qt::Key_X);
        QApplication::processEvents();
        if (++typed == 40) {
            // The line is kept from growing without end.
            state.PauseTiming();
            for (; typed > 0; --typed) QTest::keyClick(view, Qt::Key_Backspace);
            QApplication::processEvents();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_TypeOneCharacter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(400)->Repetitions(5);

void BM_PageDown(benchmark::State& state)
{
    LumenwriteView* view = Program().View();
    if (!view) {
        state.SkipWithError("the document did not open");
        return;
    }
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QApplication::processEvents();
    for (auto _ : state) {
        QTest::keyClick(view, Qt::Key_PageDown);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PageDown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200)->Repetitions(5);

}  // namespace

int main(int argc, char** argv)
{
    return bench_qt::Main(argc, argv, [] { g_program.reset(); });
}
