// The application object, its message loop with idle work, message boxes
// and the termination handler.
#include "Afx.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace afx {
namespace {

CWinApp* gApp = nullptr;
MessageBoxHook gHook;

bool NobodyCanSee()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
    return QGuiApplication::platformName() == QLatin1String("offscreen") || QGuiApplication::platformName() == QLatin1String("minimal");
}

QMessageBox::StandardButton StandardFor(int button)
{
    switch (button) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

// The answer of a box closed without a button: Cancel when there is one.
int AnswerWithoutAButton(unsigned style);

// Whether a window of the program is inside its paint handler. A modal box
// opened there would run its message loop with the window's painter still
// open, and the paint that ends the box then fails for good.
bool SomeWindowPaints()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const QWidgetList widgets = QApplication::allWidgets();
    for (const QWidget* widget : widgets)
        if (widget->testAttribute(Qt::WA_WState_InPaintEvent)) return true;
    return false;
}

// Boxes met while painting, shown from the event loop once the paint is
// over. A window repainted again and again before then (or under the box
// itself) raises the same message each time: it is shown once.
struct WaitingBox {
    QPointer<QWidget> owner;
    bool hadOwner;
    std::string text;
    std::string caption;
    unsigned style;
    bool Same(const WaitingBox& other) const { return text == other.text && caption == other.caption && style == other.style; }
};
std::vector<WaitingBox> gWaiting;
std::vector<WaitingBox> gShowingWaited;

void ShowWaitingBoxes()
{
    std::vector<WaitingBox> boxes;
    boxes.swap(gWaiting);
    for (const WaitingBox& box : boxes) {
        // An owner closed meanwhile: the box goes to no window rather than nowhere.
        QWidget* owner = box.hadOwner ? box.owner.data() : nullptr;
        gShowingWaited.push_back(box);
        MessageBoxWithCaption(owner, box.text, box.caption, box.style);
        gShowingWaited.pop_back();
    }
}

void WaitForThePaint(QWidget* owner, const std::string& text, const std::string& caption, unsigned style)
{
    const WaitingBox box{owner, owner != nullptr, text, caption, style};
    for (const WaitingBox& other : gWaiting)
        if (other.Same(box)) return;
    for (const WaitingBox& other : gShowingWaited)
        if (other.Same(box)) return;
    gWaiting.push_back(box);
    if (gWaiting.size() == 1) QTimer::singleShot(0, QCoreApplication::instance(), [] { ShowWaitingBoxes(); });
}

}  // namespace

std::vector<int> MessageBoxButtons(unsigned style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

int MessageBoxDefaultButton(unsigned style)
{
    const std::vector<int> buttons = MessageBoxButtons(style);
    size_t index = 0;
    if ((style & MB_DEFMASK) == MB_DEFBUTTON2) index = 1;
    else if ((style & MB_DEFMASK) == MB_DEFBUTTON3) index = 2;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

void SetMessageBoxHook(MessageBoxHook hook) { gHook = std::move(hook); }

int MessageBoxWithCaption(QWidget* owner, const std::string& text, const std::string& caption, unsigned style)
{
    if (SomeWindowPaints()) {
        // Nobody could answer inside the paint: the box comes after it,
        // and the caller gets the answer of a box closed unanswered.
        WaitForThePaint(owner, text, caption, style);
        return AnswerWithoutAButton(style);
    }
    if (gHook) return gHook(text, caption, style);
    if (NobodyCanSee()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
        return MessageBoxDefaultButton(style);
    }
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromUtf8(caption.c_str()));
    box.setText(QString::fromUtf8(text.c_str()));
    switch (style & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    std::map<QAbstractButton*, int> answers;
    for (int button : MessageBoxButtons(style)) {
        QPushButton* b = box.addButton(StandardFor(button));
        answers[b] = button;
        if (button == MessageBoxDefaultButton(style)) box.setDefaultButton(b);
    }
    if (style & MB_TASKMODAL) box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    const auto found = answers.find(box.clickedButton());
    if (found != answers.end()) return found->second;
    return AnswerWithoutAButton(style);
}

namespace {
int AnswerWithoutAButton(unsigned style)
{
    for (int button : MessageBoxButtons(style))
        if (button == IDCANCEL) return IDCANCEL;
    return MessageBoxButtons(style).size() == 1 ? IDOK : IDNO;
}
}  // namespace

// ---- CWinApp ------------------------------------------------------------------------------

CWinApp::CWinApp() { gApp = this; }

CWinApp::~CWinApp()
{
    if (gApp == this) gApp = nullptr;
}

CWinApp* AfxGetApp() { return gApp; }

int AfxMessageBox(const std::string& text, unsigned type, unsigned helpId)
{
    if (gApp) return gApp->DoMessageBox(text, type, helpId);
    return MessageBoxWithCaption(nullptr, text, std::string(), type);
}

int CWinApp::DoMessageBox(const std::string& text, unsigned type, unsigned)
{
    QWidget* owner = m_pMainWnd && m_pMainWnd->isVisible() ? m_pMainWnd : nullptr;
    return MessageBoxWithCaption(owner, text, m_pszAppName, type);
}

bool CWinApp::OnIdle(long) { return false; }

int CWinApp::ExitInstance()
{
    if (recentFiles_) recentFiles_->WriteList();
    return quitCode_;
}

void CWinApp::SetRegistryKey(const std::string& company) { registryCompany_ = company; }

std::string CWinApp::RegistryKey() const
{
    const std::string company = registryCompany_.empty() ? m_pszAppName : registryCompany_;
    return "Software\\" + company + "\\" + m_pszAppName;
}

void CWinApp::LoadStdProfileSettings(int maxRecentFiles)
{
    recentFiles_.reset();
    if (maxRecentFiles <= 0) return;
    recentFiles_ = std::make_unique<CRecentFileList>(RegistryKey(), maxRecentFiles);
    recentFiles_->ReadList();
}

void CWinApp::AddToRecentFileList(const std::string& path)
{
    if (recentFiles_ && !path.empty()) recentFiles_->Add(path);
}

void CWinApp::PostQuitMessage(int code)
{
    quitCode_ = code;
    quitPosted_ = true;
    if (QCoreApplication::instance()) QCoreApplication::exit(code);
}

void CWinApp::RunIdle()
{
    if (inIdle_) return;
    inIdle_ = true;
    // Idle calls go on while the application wants more; the dispatcher
    // is about to wait, so nothing new has arrived in between.
    while (OnIdle(idleCount_++)) {}
    inIdle_ = false;
}

int CWinApp::Run()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    QMetaObject::Connection idle;
    QMetaObject::Connection awake;
    if (dispatcher) {
        idle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { RunIdle(); });
        awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] {
            if (!inIdle_) idleCount_ = 0;
        });
    }
    // The idle hooks go whichever way the loop ends (an exception from a
    // handler leaves through here to the application's guard).
    struct Disconnect {
        QMetaObject::Connection& a;
        QMetaObject::Connection& b;
        ~Disconnect()
        {
            QObject::disconnect(a);
            QObject::disconnect(b);
        }
    } disconnect{idle, awake};
    const int code = QCoreApplication::instance() ? QCoreApplication::exec() : quitCode_;
    quitCode_ = code;
    return ExitInstance();
}

int AfxWinMain(CWinApp& app, int argc, char** argv, int failureCode)
{
    app.m_programPath = argc > 0 && argv[0] ? argv[0] : "";
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        const std::string arg = argv[i];
        // Arguments with blanks are quoted, so that the line splits again
        // into the same tokens.
        if (arg.find_first_of(" \t") != std::string::npos) line += '"' + arg + '"';
        else line += arg;
    }
    app.m_lpCmdLine = line;
    if (!app.InitInstance()) {
        app.ExitInstance();
        // A start that ended by its own choice (a quit was posted) keeps
        // its code; any other refusal is a failure.
        return app.QuitPosted() ? app.QuitCode() : failureCode;
    }
    return app.Run();
}

// ---- Termination --------------------------------------------------------------------------
namespace {
int gTermPipe[2] = {-1, -1};
std::function<void()> gTermHandler;

void OnTermSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    if (gTermPipe[1] >= 0) (void)!write(gTermPipe[1], &byte, 1);
    errno = saved;
}
}  // namespace

void InstallTerminationHandler(std::function<void()> handler)
{
    gTermHandler = std::move(handler);
    if (gTermPipe[0] >= 0) return;
    if (pipe2(gTermPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(gTermPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char buffer[16];
        while (read(gTermPipe[0], buffer, sizeof buffer) > 0) {}
        if (gTermHandler) gTermHandler();
    });
    struct sigaction action {};
    action.sa_handler = OnTermSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

}  // namespace afx
