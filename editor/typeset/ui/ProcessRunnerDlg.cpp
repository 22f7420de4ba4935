/*
 * Shows the progress of a series of typesetting runs, driven by polls from the code that runs
 * them. The first Poll of a runner fills the labels and shows the window; later ones update the
 * run number when it changes and let Qt deliver events, during which Cancel and edits of the run
 * count take effect. runner_ is set from that first poll until the one that finds the runner done
 * or the user cancelling, and edits outside that time are ignored. Once cancelled_ is set, nothing
 * here clears it.
 */
#include "ProcessRunnerDlg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

#include "platform/afx/Afx.h"
#include "DialogIds.h"

namespace {

std::string Formatted(const std::string& format, const char* text)
{
    // snprintf cuts a result longer than 511 bytes to fit.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format.c_str(), text);
    return buffer;
}

std::string Formatted(const std::string& format, unsigned number)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format.c_str(), number);
    return buffer;
}

QString Text(QWidget* control)
{
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    return {};
}

}  // namespace

ProcessRunnerDlg::ProcessRunnerDlg(QWidget* parent, lwp::ModuleHandle templates, const std::string& productName)
    : QDialog(parent), productName_(productName)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(templates, dialogid::kProcessRunnerDlg, layout)) {
        setWindowTitle(QString::fromUtf8(layout.caption.c_str()));
        resize(afx::BuildDialogControls(layout, this));
    }
    // The formats are the texts the template gives the controls (up to 100
    // characters).
    productFormat_ = Text(afx::GetDlgItem(this, 6013)).left(100).toStdString();
    // The formats are read once, here, because Poll overwrites the same labels with finished text.
    titleFormat_ = Text(afx::GetDlgItem(this, 6011)).left(100).toStdString();
    progressFormat_ = Text(afx::GetDlgItem(this, 6012)).left(100).toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(afx::GetDlgItem(this, 6038)))
        connect(edit, &QLineEdit::textEdited, this, [this] { OnRunsChanged(); });
    if (auto* cancel = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 2)))
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

std::function<bool(lw::typeset::PassRunner&)> ProcessRunnerDlg::Progress()
{
    // The function holds a pointer to this window, which must live as long as the function is in
    // use.
    return [this](lw::typeset::PassRunner& runner) { return Poll(runner); };
}

bool ProcessRunnerDlg::Poll(lw::typeset::PassRunner& runner)
{
    if (runner_ != &runner) {
        runner_ = &runner;
        // Zero differs from the number of any started run, so the first one is shown.
        shownRun_ = 0;
        setWindowTitle(QString::fromStdString(runner.Spec().title));
        if (auto* label = qobject_cast<QLabel*>(afx::GetDlgItem(this, 6013)))
            label->setText(QString::fromStdString(Formatted(productFormat_, productName_.c_str())));
        if (auto* label = qobject_cast<QLabel*>(afx::GetDlgItem(this, 6011)))
            label->setText(QString::fromStdString(Formatted(titleFormat_, runner.Spec().title.c_str())));
        show();
    }
    const unsigned run = runner.Report().runsStarted;
    // Refreshing on a new run alone keeps a poll from overwriting a count the user is still
    // typing.
    if (run != shownRun_) {
        shownRun_ = run;
        if (auto* label = qobject_cast<QLabel*>(afx::GetDlgItem(this, 6012)))
            label->setText(QString::fromStdString(Formatted(progressFormat_, run)));
        if (auto* edit = qobject_cast<QLineEdit*>(afx::GetDlgItem(this, 6038))) {
            settingRuns_ = true;
            edit->setText(QString::number(runner.RunsWanted()));
            settingRuns_ = false;
        }
    }
    // Cancel clicks and edits arrive inside this call, so runner_ must still be set here and
    // cancelled_ is read afterwards.
    QApplication::processEvents();
    if (cancelled_ || runner.Done()) runner_ = nullptr;
    return !cancelled_;
}

void ProcessRunnerDlg::OnRunsChanged()
{
    if (settingRuns_ || runner_ == nullptr) return;
    auto* edit = qobject_cast<QLineEdit*>(afx::GetDlgItem(this, 6038));
    bool ok = false;
    const unsigned runs = edit ? edit->text().toUInt(&ok) : 0;
    // Counts from 1 to 99 pass; "0", "100" and an empty field beep and leave the runner's count as
    // it was.
    if (!ok || runs < 1 || runs > 99) {
        QApplication::beep();
        return;
    }
    runner_->SetRunsWanted(runs);
}

std::string ProcessRunnerDlg::RunText() const { return Text(afx::GetDlgItem(const_cast<ProcessRunnerDlg*>(this), 6012)).toStdString(); }

void ProcessRunnerDlg::reject()
{
    // Qt also calls reject for Escape and for closing the window, so those stop the pass as well.
    cancelled_ = true;
    QDialog::reject();
}
