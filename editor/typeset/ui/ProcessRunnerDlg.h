// The window of the typesetting passes while they run: the pass title, the
// run in progress and the number of runs, which the author can raise (not
// below the run in progress) while they go on; Cancel stops the running
// pass. The runs themselves are the PassRunner's; this window is shown at
// the first poll and updated at every one (each 400 ms at most), with the
// user interface's events handled in between.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "PassRunner.h"
#include "platform/res/Resources.h"

class QLabel;
class QLineEdit;

class ProcessRunnerDlg : public QDialog {
public:
    ProcessRunnerDlg(QWidget* parent, lwp::ModuleHandle templates, const std::string& productName);

    // The poll of one running series: shows the window, the run, handles
    // the events; false once the user cancelled.
    bool Poll(lw::typeset::PassRunner& runner);
    // A progress function for TypesetHost::progress that polls this window.
    std::function<bool(lw::typeset::PassRunner&)> Progress();

    bool Cancelled() const { return cancelled_; }
    std::string RunText() const;

protected:
    void reject() override;

private:
    void OnRunsChanged();

    std::string productFormat_;
    std::string titleFormat_;
    std::string progressFormat_;
    std::string productName_;
    lw::typeset::PassRunner* runner_ = nullptr;
    unsigned shownRun_ = 0;
    bool cancelled_ = false;
    bool settingRuns_ = false;
};
