/*
 * Shows stored warnings one by one, and a box with the program's version. The constructor of the
 * warnings dialog splits the whole file into a queue and calls OnNext, which shows the front
 * warning and takes it off the queue. The queue therefore holds exactly the warnings not yet seen,
 * and OnOK writes those back to the same path. Leaving the dialog by any way other than OK writes
 * nothing, so the file keeps them all.
 */
#include "WarningsDialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <sstream>

#include "PropertySheet.h"
#include "StyleBase.h"

#ifndef LW_STYLESMITH_VERSION
#define LW_STYLESMITH_VERSION "unknown"
#endif

namespace {
// Counted in bytes per line, after a carriage return is removed. A longer line keeps its first
// 199, and OK writes back that shortened text.
constexpr std::size_t kLineLimit = 199;
}

RecentWarningsDlg::RecentWarningsDlg(std::string path) : QDialog(nullptr), path_(std::move(path))
{
    setWindowTitle("Recent Warning Messages");
    auto* column = new QVBoxLayout(this);
    text = new QLabel("No recent warnings", this);
    text->setObjectName("warning");
    text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    text->setWordWrap(true);
    text->setMinimumSize(360, 120);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(text, 1);
    auto* buttons = new QDialogButtonBox(this);
    okButton = buttons->addButton(QDialogButtonBox::Ok);
    nextButton = buttons->addButton("Next", QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Help);  // no topic: does nothing
    QObject::connect(okButton, &QPushButton::clicked, this, [this] { OnOK(); });
    QObject::connect(nextButton, &QPushButton::clicked, this, [this] { OnNext(); });
    column->addWidget(buttons);

    // Each warning: its non-empty lines, up to an empty line.
    std::string bytes;
    ReadWholeFile(path_, bytes);
    std::istringstream in(bytes);
    std::string line, warning;
    while (std::getline(in, line)) {
        // getline leaves the carriage return of a CRLF ending in place. An empty line would then
        // hold one character and no longer separate two warnings.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kLineLimit) line.resize(kLineLimit);
        if (line.empty()) {
            if (!warning.empty()) m_warnings.push_back(warning);
            warning.clear();
        } else {
            warning += warning.empty() ? line : "\n" + line;
        }
    }
    // The last warning may end at the end of the file with no empty line after it.
    if (!warning.empty()) m_warnings.push_back(warning);
    OnNext();
}

int RecentWarningsDlg::DoModal() { return RunModal(*this); }

void RecentWarningsDlg::OnNext()
{
    if (!m_warnings.empty()) {
        text->setText(QString::fromLatin1(m_warnings.front().c_str()));
        m_warnings.pop_front();
    }
    // With a single warning in the file, the button is disabled from the start.
    nextButton->setEnabled(!m_warnings.empty());
}

void RecentWarningsDlg::OnOK()
{
    accept();
    // The warnings not yet shown stay in the file.
    std::string rest;
    for (const std::string& warning : m_warnings) {
        std::istringstream lines(warning);
        std::string line;
        while (std::getline(lines, line)) rest += line + "\r\n";
        // The empty line is the separator that the constructor splits on.
        rest += "\r\n";
    }
    m_warnings.clear();
    WriteFileAtomically(path_, rest);
}

CAboutDlg::CAboutDlg() : QDialog(nullptr)
{
    setWindowTitle("About Style Editor");
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel("Style Editor", this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    version = new QLabel(QString("Version ") + LW_STYLESMITH_VERSION, this);
    version->setObjectName("version");
    column->addWidget(version);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    column->addWidget(buttons);
}
