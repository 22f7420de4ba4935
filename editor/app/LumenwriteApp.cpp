// The application object: start-up, idle work, shut-down and services.
#include "LumenwriteApp.h"

#include <QDBusConnection>

#include "Automation.h"
#include "StringIds.h"

#include "EngineManager.h"
#include "DefaultFrameRecord.h"
#include "frame/FrameNode.h"
#include "EnginePlotFrame.h"
#include "PropertySlots.h"
#include "RequestCodes.h"
#include "maple/MapleEngine.h"
#include "mupad/MupadEngine.h"
#include "EngineMakers.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTimer>

#include <pwd.h>
#include <strings.h>
#include <ucontext.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>

#include "AlertSink.h"
#include "platform/automation/Activation.h"
#include "DocumentTemplate.h"
#include "LumenwriteDoc.h"
#include "PlotFrameNode.h"
#include "ProgramServices.h"
#include "AutoSubstitutions.h"
#include "FileTypeList.h"
#include "FontTables.h"
#include "DocumentGraphics.h"
#include "DocumentGraphicsInstall.h"
#include "DocumentCommands.h"
#include "DocumentTypesetting.h"
#include "GraphicsService.h"
#include "ConversionMessages.h"
#include "ImageConverters.h"
#include "RecentFileList.h"
#include "SplashDialog.h"
#include "AppResources.h"
#include "DateStamp.h"
#include "FileUtil.h"
#include "KeyboardLayout.h"
#include "InternetAccess.h"
#include "platform/desktop/DesktopTypes.h"
#include "Launcher.h"
#include "platform/proc/Process.h"
#include "KeyedStringTable.h"
#include "LumenReg.h"
#include "MainFrame.h"
#include "EngineRequest.h"
#include "LumenwriteView.h"
#include "ProgramMarkup.h"
#include "RequestRouting.h"
#include "ResIdTable.h"
#include "UnitNames.h"
#include "services/CharacterNames.h"
#include "TextConvert.h"
#include "platform/codepage/CodePage.h"
#include "platform/crash/CrashReport.h"
#include "platform/ipc/SingleInstance.h"
#include "platform/registry/Registry.h"
#include "platform/res/Resources.h"
#include "settings/IniDbase.h"
#include "DibImage.h"
#include "PictureSet.h"
#include "settings/SettingsStartup.h"
#include "text/ObjectAppearance.h"
#include "store/KeyedTableStore.h"
#include "store/PagedStore.h"
#include "editor/requests/SettingKeys.h"
#include "AlertIds.h"

namespace {

LumenwriteApp* gApp = nullptr;

constexpr char kTitle[] = "Lumenwrite";
constexpr char kVersion[] = "550";
constexpr char kFallbackLanguage[] = "nores";
constexpr char kDefaultLanguage[] = "ENU";
constexpr char kNoResources[] = "Failed to load resources! Closing...";
constexpr char kNoRegistry[] = "Registry information missing or corrupted! Please reinstall.";
constexpr int kRead = RegistryStore::kHiveUserThenMachine;
constexpr int kWrite = RegistryStore::kHiveUser;

// The message of the emergency exit, prepared at start-up so that the
// crash handler only copies it; "\x01" stands for the report's path.
char gCrashMessage[2048];

void WriteRaw(const char* text, size_t n)
{
    while (n) {
        const ssize_t w = write(2, text, n);
        if (w <= 0) return;
        text += w;
        n -= static_cast<size_t>(w);
    }
}

// Runs in the fatal-signal handler after the report is written: what of
// the emergency exit can run there. The user is told on standard error.
void OnCrashReported(const char* reportFile)
{
    if (gApp && gApp->saveAllModified) gApp->saveAllModified();
    const char* p = gCrashMessage;
    while (*p) {
        const char* mark = std::strchr(p, '\x01');
        if (!mark) {
            WriteRaw(p, std::strlen(p));
            break;
        }
        WriteRaw(p, static_cast<size_t>(mark - p));
        WriteRaw(reportFile, std::strlen(reportFile));
        p = mark + 1;
    }
    WriteRaw("\n", 1);
}

std::string ProgramFilePath(const std::string& fallback)
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) return std::string(buffer, static_cast<size_t>(n));
    return fallback;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string WithSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

IniKey ProfileKey(const char* section, const char* entry)
{
    IniKey key(0, 0);
    key.SetPart(IniKey::kSection, section, -1);
    key.SetPart(IniKey::kKey, entry, -1);
    return key;
}

}  // namespace

// ---- Command line ------------------------------------------------------------------

bool ParseCommandLineToken(std::string& token, const std::string& line, size_t& position)
{
    token.clear();
    while (position < line.size() && (line[position] == ' ' || line[position] == '\t')) ++position;
    if (position >= line.size()) return false;
    if (line[position] == '"') {
        const size_t end = line.find('"', position + 1);
        if (end == std::string::npos) {
            token = line.substr(position + 1);
            position = line.size();
        } else {
            token = line.substr(position + 1, end - position - 1);
            position = end + 1;
        }
        return true;
    }
    const size_t end = line.find_first_of(" \t", position);
    token = line.substr(position, end == std::string::npos ? std::string::npos : end - position);
    position = end == std::string::npos ? line.size() : end;
    return true;
}

int ClassifyCommandLineToken(const std::string& token)
{
    if (token.size() < 2 || (token[0] != '/' && token[0] != '-')) return 0;
    // An absolute path begins with "/" too: a second "/" makes the token a
    // file name, as no switch holds one but the installation path right
    // after "/I".
    const bool installation = (token[1] == 'I' || token[1] == 'i') && token.size() > 2 && token[2] == '/';
    if (token[0] == '/' && !installation && token.find('/', 1) != std::string::npos) return 0;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(token[1])));
    return letter == 'I' || letter == 'N' || letter == 'Q' || letter == 'R' ? 1 : -1;
}

CommandLineFlags ReadCommandLine(const std::string& line, const std::function<bool(const std::string&)>& exists)
{
    CommandLineFlags flags;
    size_t position = 0;
    std::string token;
    while (ParseCommandLineToken(token, line, position)) {
        const int kind = ClassifyCommandLineToken(token);
        const char letter = token.size() > 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(token[1]))) : 0;
        if (kind == 0) {
            flags.filesNamed = true;
            flags.newDocument = false;
            flags.files.push_back(token);
        } else if (kind == 1 && letter == 'I') {
            if (token.size() == 2) break;  // "/I" alone ends the reading
            const std::string path = token.substr(2);
            if (exists(path)) flags.installationPath = path;
        } else if (kind == 1 && letter == 'Q' && token.size() == 2) {
            flags.splash = false;
        } else if (kind == 1 && letter == 'R' && token.size() == 2) {
            flags.registerOnly = true;
            flags.splash = false;
        } else if (kind == 1 && letter == 'N' && token.size() == 2) {
            flags.newDocument = false;
        } else if (token == "/NOOLE") {
            flags.automation = false;
        } else if (token == "/REGSERVER") {
            flags.registerOnly = true;
            flags.splash = false;
        } else if (kind == -1 && strcasecmp(token.c_str() + 1, "automation") == 0) {
            flags.runAutomated = true;
            flags.splash = false;
        } else if (kind == -1 && token[1] == 'E') {
            flags.splash = false;
        } else if (token == "/dde") {
            flags.newDocument = false;
        }
    }
    return flags;
}

std::string ResourceModuleName(const std::string& language) { return std::string("lwz") + kVersion + language.substr(0, 4); }

// ---- The application object --------------------------------------------------------------

LumenwriteApp* GetShellApp() { return gApp; }

LumenwriteApp::LumenwriteApp()
{
    gApp = this;
    m_pszAppName = kTitle;
    Services().app = this;
    Services().engines = &EngineManager::Instance();
    InstallDirectAlerts();
}

LumenwriteApp::~LumenwriteApp()
{
    TerminateHelperProcesses();
    // The hooks' status text goes to this application.
    RemoveUrlHooks();
    // The documents go before their windows' frame.
    CloseAllDocuments();
    for (auto& documentTemplate : templates_) documentTemplate.reset();
    if (GetDocumentHost() == this) Services().documentHost = nullptr;
    RemoveDocumentFactories();
    lwp::ReleaseCrashReport();
    DestroyShellAlertSink();
    delete frame_;
    frame_ = nullptr;
    RemoveMarkupServices();
    // What was installed over this program's settings goes with it.
    RemoveDocumentTypesetting();
    DisconnectDocumentCommands();
    InstallExportSettings(nullptr);
    InstallPlotSettings(nullptr);
    if (engineSettings_ && EngineManager::Instance().Settings() == engineSettings_.get()) {
        EngineManager::Instance().Stop();
        EngineManager::Instance().SetSettings(nullptr);
        // The engines' poll reaches this program: it goes with it.
        MapleEngine::SetInterruptTest(nullptr);
        MupadEngine::SetInterruptTest(nullptr);
    }
    SetAppResourceHandle(nullptr);
    EngineManager::Instance().ResourcesChanged();
    if (Services().app == this) {
        Services().app = nullptr;
        Services().engines = nullptr;
    }
    if (gApp == this) gApp = nullptr;
}

bool LumenwriteApp::InitInstance()
{
    // 1. The instance name names the lock, the socket and the window class.
    instanceName_ = TextString(kTitle);
    instanceName_.AppendText(kVersion);
    Step(StartStep::kInstanceName);

    programPath_ = ProgramFilePath(m_programPath);
    programFolder_ = FolderOf(programPath_);

    // 2. A later start hands its files to the first one and ends.
    Step(StartStep::kSingleInstance);
    if (!ActivatePreviousInstance()) {
        PostQuitMessage(0);
        startupEnded_ = true;
        return false;
    }

    // 6. The user-interface resources.
    std::string moduleName, fallbackName;
    const bool valueRead = LoadResourceLibrary(moduleName, fallbackName, language_);
    if (valueRead) resources_ = lwp::LoadResourceModule(moduleName);
    if (!resources_) return FailResources(valueRead, fallbackName);
    SetAppResourceHandle(resources_.get());
    EngineManager::Instance().ResourcesChanged();
    Step(StartStep::kResources);

    // 7. Message captions.
    BuildMessageCaptions();
    Step(StartStep::kCaptions);

    // 8. The command line.
    commandLine_ = ReadCommandLine(m_lpCmdLine,
                                   [](const std::string& path) { return CheckFileAccess(FileSpec(TextString(path.c_str())), 2) == 0; });
    Step(StartStep::kCommandLine);

    // 9, 10. The emergency exit and the crash reporter.
    std::set_terminate([] {
        if (gApp) gApp->EmergencySave();
        std::abort();
    });
    {
        TextString path = FormatResText(alertid::kErrorReportFile, "\x01");
        TextString argument = GetResText(alertid::kErrorReportWritten);
        argument.Append(path);
        const TextString message = FormatResText(5041, argument.c_str());
        std::snprintf(gCrashMessage, sizeof gCrashMessage, "%s", message.c_str());
    }
    lwp::InitCrashReport(GetProgramVersionText().c_str(), programPath_.c_str());
    lwp::InstallCrashHandlers(OnCrashReported);
    Step(StartStep::kCrashReport);

    // 11. The alert sink.
    CreateShellAlertSink();
    Step(StartStep::kAlertSink);

    // Files named by http and ftp URLs are fetched; progress shows in the
    // status bar, and a click on the main frame or its status bar stops a
    // transfer.
    InstallUrlHooks([this](const std::string& text) { SetStatusText(6, text.c_str(), text.empty()); },
                    [this]() -> QWidget* { return frame_; });

    // 13. Folders.
    InitFolders(commandLine_.installationPath);
    Step(StartStep::kFolders);

    // 14. Character tables.
    LoadCharacterTables();
    Step(StartStep::kCharacterTables);

    // 15, 16. The settings database over its schema.
    LoadSettingsSchema(schema_);
    settings_ = CreateSettingsDatabase(FileSpec(TextString(programPath_.c_str())),
                                       FileSpec(TextString(commandLine_.installationPath.c_str())),
                                       schema_.GetLength() ? &schema_ : nullptr, TextString(GetProgramVersionText().c_str()));
    Step(StartStep::kSettings);

    // 17. The page cache.
    pages_ = std::make_unique<PagedStore>();
    int cacheLimit = 10;
    settings_->GetInt(setting::kFiles, setting::kFilesPageCacheLimit, cacheLimit, kRead);
    pages_->SetCacheLimit(cacheLimit);
    Step(StartStep::kPageCache);

    // 18. The data folder.
    dataFolder_ = WithSeparator(installationFolder_ + GetResText(stringid::kDataSubfolder).c_str());
    Step(StartStep::kDataFolder);

    // 19. Link history.
    linkHistory_ = std::make_unique<JumpHistory>();
    Step(StartStep::kLinkHistory);

    // 20. The main frame.
    const bool minimized = m_nCmdShow == afx::SW_SHOWMINIMIZED || m_nCmdShow == afx::SW_MINIMIZE || m_nCmdShow == afx::SW_SHOWMINNOACTIVE ||
                           m_nCmdShow == afx::SW_SHOWNA;
    frame_ = new CMainFrame;
    frame_->setWindowTitle(QString::fromUtf8(kTitle));
    m_pMainWnd = frame_;
    if (!frame_->Create(minimized)) {
        m_pMainWnd = nullptr;
        delete frame_;
        frame_ = nullptr;
        startupEnded_ = true;
        return false;
    }
    Step(StartStep::kMainFrame);

    // 21. The splash window, unless the start is minimised or asks for none.
    if (!minimized && commandLine_.splash) {
        splash_ = new CSplashDlg;
        if (splash_->CreateSplash(frame_, resources_.get(), programFolder_)) {
            splash_->show();
        } else {
            delete splash_;
        }
    }
    Step(StartStep::kSplash);

    // 22. Default settings.
    SeedDefaultSettings();
    Step(StartStep::kDefaultSettings);

    // 23, 24. The temporary folder, cleared of earlier runs' files.
    ChooseTempFolder();
    for (const char* prefix : {"lwzt", "lwx", "lwzdb"}) DeleteTeXByProducts(FileSpec(TextString(tempFolder_.c_str())), TextString(prefix));
    // The folders typesetting made ("lwx" and four digits) hold a document
    // under its own name: they go whole.
    {
        std::error_code e;
        for (const auto& entry : std::filesystem::directory_iterator(tempFolder_, e)) {
            const std::string name = entry.path().filename().string();
            const bool numbered = std::all_of(name.begin() + std::min<std::size_t>(3, name.size()), name.end(),
                                              [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
            if (name.size() == 7 && name.compare(0, 3, "lwx") == 0 && numbered && entry.is_directory(e))
                std::filesystem::remove_all(entry.path(), e);
        }
    }
    Step(StartStep::kTempFolder);

    // 25. The content store in a new temporary file.
    contentStore_ = std::make_unique<KeyedTableStore>(*pages_);
    {
        FileSpec file;
        if (MakeTempFileSpec(file, FileSpec(TextString(tempFolder_.c_str())), TextString("lwzdb"), TextString(".tmp"), false)) {
            contentStore_->Open(file.GetText(), 1, 2, false);
        }
    }
    Step(StartStep::kContentStore);

    // 26. The shared services.
    CreateServices();
    Step(StartStep::kServices);

    // 27. The file-type lists.
    LoadFileTypeLists();
    Step(StartStep::kFileTypes);

    // 28. The function-key table.
    functionKeys_ = std::make_unique<KeyedStringTable>();
    Step(StartStep::kKeyTable);

    // 29. Editing options.
    ReadEditingOptions();
    Step(StartStep::kEditingOptions);

    // 30. The engine manager, with no engine running until one is started,
    // its error state clear and the computation options of the settings
    // (the keys of options 0 to 7 in section 953).
    EngineManager::Instance().ResetError();
    static const int kEngineOptionKeys[EngineManager::kOptionCount] = {958, 959, 955, 956, 957, 961, 962, 963};
    for (int i = 0; i < EngineManager::kOptionCount; ++i) {
        int value = 0;
        settings_->GetInt(953, kEngineOptionKeys[i], value, kRead);
        EngineManager::Instance().SetOption(i, value);
    }
    // The engine reads its paths and settings through the application;
    // the Maple kind is made by the Maple binding.
    engineSettings_ = std::make_unique<AppEngineSettings>(*this);
    EngineManager::Instance().SetSettings(engineSettings_.get());
    InstallEngines();
    // While an engine computes, the program stays alive and can stop it.
    MapleEngine::SetInterruptTest([this] { return PollDuringComputation(); });
    MupadEngine::SetInterruptTest([this] { return PollDuringComputation(); });
    // Plot 2D and Plot 3D put their plot frame into the document the
    // request came from, the snapshot beside its file.
    EngineManager::Instance().SetPlotFrameMaker([this](std::int32_t command, const std::string& tex, DocumentCommandTarget* target) {
        std::string path;
        DocumentGraphics* graphics = nullptr;
        std::unique_ptr<PropertySlots> properties;
        for (LumenwriteDoc* document : Documents())
            if (target && document->CommandTarget() == target) {
                path = document->GetPathName().str();
                if (document->File()) graphics = dynamic_cast<DocumentGraphics*>(document->File()->GraphicsTable(true));
                if (DocumentProperties* found = document->GetDocumentProperties()) properties = std::make_unique<PropertySlots>(*found);
            }
        return MakeSelectionPlotFrame(command, tex, path, DocumentNumberOf(target), graphics, properties.get());
    });

    // 31, 32. The cursor and the secondary resources.
    LoadSecondaryResources();
    Step(StartStep::kSecondaryResources);

    // 33. The recent-file list, read at once.
    CreateRecentFileList();
    Step(StartStep::kRecentFiles);

    // 36. The two document templates.
    CreateDocumentTemplates();
    Step(StartStep::kTemplates);

    // The automation objects, for programs on the session bus; without a
    // bus the program runs without them.
    if (commandLine_.automation) {
        automation_ = std::make_unique<automation::AutomationServer>(*this);
        if (!automation_->Start(QDBusConnection::sessionBus())) automation_.reset();
    }

    // 37, 38. Show state and shell.
    int maximized = 0;
    if (m_nCmdShow < 6 && settings_->GetInt(setting::kMainWindow, setting::kMainWindowMaximized, maximized, kRead) && maximized)
        m_nCmdShow = afx::SW_SHOWMAXIMIZED;
    frame_->setAcceptDrops(true);
    RegisterShellNew(commandLine_.installationPath);
    defaultShell_ = GetShellDocumentPath();
    chosenShell_.Clear();
    Step(StartStep::kShell);

    // 39. The computation engine the settings name, started now.
    if (int engine = 0; settings_->GetInt(setting::kEngines, setting::kEnginesStartEngine, engine, kRead) && engine != 0)
        StartEngineAtStartup(engine);

    // 40. Started by the bus for an automation client: the client decides
    // what is shown and opened.
    if (commandLine_.runAutomated && automation_) {
        startupEnded_ = true;
        startupFinished_ = true;
        return true;
    }

    // 41. The session bus may start the editor for a client from now on.
    if (automation_) RegisterAutomationActivation();

    // 42. A registering run ends here.
    if (commandLine_.registerOnly) {
        frame_->afx::CFrameWnd::OnClose();
        startupEnded_ = true;
        PostQuitMessage(0);
        return false;
    }

    // 43, 44. The documents of a first run, then the files named on the
    // command line.
    OpenStartDocuments();
    Step(StartStep::kStartDocuments);

    // 45. Shown.
    startupSettled_ = !(activeDocument_ && commandLine_.newDocument);
    startupFinished_ = true;
    if (m_nCmdShow == afx::SW_SHOWMAXIMIZED) frame_->showMaximized();
    else if (minimized) frame_->showMinimized();
    else frame_->show();
    // The started program takes the keyboard (a desktop without a window
    // manager gives it to no window otherwise, and the menus' keys would
    // reach nothing).
    if (!minimized) {
        frame_->raise();
        frame_->activateWindow();
    }
    if (splash_) {
        delete splash_;
        frame_->update();
    }
    Step(StartStep::kShown);
    if (const char* quit = std::getenv("LW_QUIT_WHEN_SHOWN"); quit && *quit == '1') {
        QTimer::singleShot(0, frame_, [this] { frame_->close(); });
    }
    startupEnded_ = true;
    return true;
}

namespace {

// The parent of a running process (its stat line: pid, (name), state,
// parent), or -1.
pid_t ParentProcessOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 > line.size()) return -1;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = -1;
    rest >> state >> parent;
    return rest ? parent : -1;
}

}  // namespace

void LumenwriteApp::TerminateHelperProcesses()
{
    // Only a viewer this program started goes: one of another instance or
    // another user's session is not ours to stop.
    const pid_t self = ::getpid();
    lw::proc::EnumerateProcesses([self](pid_t pid, const std::string& name) {
        if (strcasecmp(name.c_str(), "VCamLWX.exe") != 0 || ParentProcessOf(pid) != self) return true;
        ::kill(pid, SIGKILL);
        return false;
    });
}

void LumenwriteApp::RegisterShellNew(const std::string& altSettings)
{
    // The templates' type strings live in no resource of ours: one type for
    // the editor's documents serves both templates.
    lw::desktop::Registration registration;
    registration.program = programPath_;
    registration.altSettings = altSettings;
    for (const auto& documentTemplate : templates_) {
        if (!documentTemplate) continue;
        // The templates are multiple-document ones: files go to the running
        // instance ("/dde").
        registration.types.push_back({"Lumenwrite.Document", "Lumenwrite document", documentTemplate->FilterExtension().c_str(), false});
    }
    registration.furtherExtensions = {".shl", ".qiz", ".rap", ".msg"};
    // Failures are silent: the registration of the last start stays.
    lw::desktop::Register(registration, lw::desktop::XdgFolders::FromEnvironment());
}

bool LumenwriteApp::FailResources(bool valueRead, const std::string& fallbackName)
{
    std::unique_ptr<lwp::ResModule> fallback = lwp::LoadResourceModule(fallbackName);
    char text[1024] = {0};
    if (!fallback || lwp::LoadString(fallback.get(), valueRead ? 4000 : 4001, text, sizeof text) <= 0)
        std::snprintf(text, sizeof text, "%s", valueRead ? kNoResources : kNoRegistry);
    afx::AfxMessageBox(text, afx::MB_OK);
    startupEnded_ = true;
    return false;
}

bool LumenwriteApp::ActivatePreviousInstance()
{
    instance_ = std::make_unique<lwp::SingleInstance>(instanceName_.c_str());
    const lwp::SingleInstance::Role role = instance_->Claim();
    if (role == lwp::SingleInstance::Role::kFirst) {
        instance_->Listen([this] { OnActivatedByLaterStart(); }, [this](const std::string& file) { OnHandedFile(file); });
        return true;
    }
    // The files of this command line, short names only.
    std::vector<std::string> files;
    size_t position = 0;
    std::string token;
    while (ParseCommandLineToken(token, m_lpCmdLine, position)) {
        if (ClassifyCommandLineToken(token) == 0 && token.size() < 255) files.push_back(token);
    }
    const bool other = role == lwp::SingleInstance::Role::kSecond;
    if (instance_->HandOver(files, other ? 5 : 1, 1000)) return false;
    // Nobody answered: end when another instance holds the lock, else go
    // on as the first.
    return !other;
}

void LumenwriteApp::OnActivatedByLaterStart()
{
    if (!frame_) return;
    if (frame_->isMinimized()) frame_->showNormal();
    frame_->raise();
    frame_->activateWindow();
}

void LumenwriteApp::OnHandedFile(const std::string& file)
{
    // A later start's files open here, in the order they came.
    handedOver_.push_back(file);
    if (!templates_[0] || !startupFinished_ || !frame_) return;
    frame_->OnOpenFileAtom(file);
}

bool LumenwriteApp::LoadResourceLibrary(std::string& moduleName, std::string& fallbackName, std::string& language)
{
    fallbackName = std::string("lwz") + kVersion + kFallbackLanguage;
    language.clear();
    std::vector<char> path(256);
    std::uint32_t length = static_cast<std::uint32_t>(path.size());
    int result = LWXGetRegistryPath(path.data(), &length, 0, 2);
    if (result == 1 && length > path.size()) {
        path.resize(length);
        length = static_cast<std::uint32_t>(path.size());
        result = LWXGetRegistryPath(path.data(), &length, 0, 2);
    }
    if (result != 0) return false;
    const std::string keyPath = std::string(path.data()) + "\\UserInterfaceLanguage";
    bool read = false;
    // The user's hive, then the machine's.
    for (int code = 6; code & 3; code >>= 2) {
        const lwp::HKEY root = LWXGetHkeyRoot(code & 3);
        if (!root) break;
        lwp::HKEY key = nullptr;
        if (lwp::RegOpenKeyEx(root, keyPath.c_str(), 0, lwp::KEY_READ, &key) != lwp::ERROR_SUCCESS) continue;
        std::vector<std::uint8_t> value(256);
        std::uint32_t size = static_cast<std::uint32_t>(value.size());
        lwp::ErrorCode error = lwp::RegQueryValueEx(key, "UILanguageID", nullptr, value.data(), &size);
        if (error == lwp::ERROR_MORE_DATA) {
            value.resize(size);
            error = lwp::RegQueryValueEx(key, "UILanguageID", nullptr, value.data(), &size);
        }
        lwp::RegCloseKey(key);
        if (error == lwp::ERROR_SUCCESS && size > 0) {
            language.assign(reinterpret_cast<const char*>(value.data()), size);
            language = language.c_str();  // up to its zero
            read = !language.empty();
            if (read) break;
        }
    }
    if (!read) {
        // A first run of this user: the installation's choice is the
        // default language, written where a later run reads it. A hive that
        // cannot be written (damaged) leaves the value unread.
        lwp::HKEY key = nullptr;
        if (lwp::RegCreateKeyEx(lwp::RegRootCurrentUser(), keyPath.c_str(), 0, lwp::KEY_WRITE, &key, nullptr) == lwp::ERROR_SUCCESS) {
            const lwp::ErrorCode error = lwp::RegSetValueEx(key, "UILanguageID", lwp::REG_SZ,
                                                            reinterpret_cast<const std::uint8_t*>(kDefaultLanguage),
                                                            static_cast<std::uint32_t>(std::strlen(kDefaultLanguage) + 1));
            lwp::RegCloseKey(key);
            if (error == lwp::ERROR_SUCCESS) {
                language = kDefaultLanguage;
                read = true;
            }
        }
    }
    if (read) moduleName = ResourceModuleName(language);
    return read;
}

void LumenwriteApp::BuildMessageCaptions()
{
    const unsigned ids[3] = {4150, 4149, 4151};
    for (int i = 0; i < 3; ++i) {
        captions_[i] = TextString(kTitle);
        captions_[i].AppendText(" ");
        captions_[i].Append(GetResText(ids[i]));
    }
}

void LumenwriteApp::RegisterAutomationActivation()
{
    std::vector<std::string> command = {programPath_, "/Automation"};
    if (!installationFolder_.empty()) command.push_back("/I" + installationFolder_);
    std::string reason;
    if (!lwp::automation::RegisterActivation(automation::AutomationServer::kServiceName, command, GetProgramVersionText(), reason))
        ShowAlert(AlertWarning, alertid::kActivationNotRegistered, reason.c_str());
}

std::string LumenwriteApp::GetProgramVersionText() const
{
    char buffer[64];
    std::uint32_t length = sizeof buffer;
    if (LWXFormatVersionNumber(buffer, &length, LWX_VERSION_LONG) != 0) return std::string();
    return buffer;
}

bool LumenwriteApp::InitFolders(const std::string& installationPath)
{
    programFolder_ = FolderOf(programPath_);
    if (!installationPath.empty()) installationFolder_ = FolderOf(installationPath);
    else installationFolder_ = programFolder_;
    return true;
}

void LumenwriteApp::LoadCharacterTables()
{
    const lwp::ModuleHandle module = resources_.get();
    const unsigned ids[5] = {10001, 10002, 10004, 10005, 10006};
    for (int i = 0; i < 5; ++i) {
        ByteBuffer& table = characterTables_[i];
        table.SetLength(0);
        const lwp::ResourceHandle found = lwp::FindResource(module, ids[i], lwp::kResTypeRcData);
        if (!found) continue;
        const std::uint32_t size = lwp::SizeofResource(module, found);
        const unsigned char* bytes = lwp::LockResource(lwp::LoadResource(module, found));
        if (i < 2) {
            table.Append(bytes, size);
        } else if (size > 1) {
            // Whole 16-bit values, then the end mark.
            table.Append(bytes, size & ~1u);
            const unsigned char end[2] = {0xFF, 0xFF};
            table.Append(end, 2);
        }
    }
}

void LumenwriteApp::SeedDefaultSettings()
{
    TextString value;
    if (!settings_->GetString(setting::kNewFrames, setting::kNewFramesPlacement, value, kRead) || value.IsEmpty()) {
        if (settings_->GetString(setting::kNewFrames, setting::kNewFramesDefaultPlacement, value, kRead) && !value.IsEmpty())
            settings_->WriteString(setting::kNewFrames, setting::kNewFramesPlacement, value, kWrite);
    }
    if (!settings_->GetString(setting::kPrinting, setting::kPrintingPrinter, value, kRead) || value.IsEmpty()) {
        if (settings_->GetString(setting::kPrinting, setting::kPrintingDefaultPrinter, value, kRead) && !value.IsEmpty())
            settings_->WriteString(setting::kPrinting, setting::kPrintingPrinter, value, kWrite);
    }
}

bool LumenwriteApp::IsUsableTempFolder(const std::string& folder) const
{
    if (folder.empty()) return false;
    const FileSpec spec(TextString(WithSeparator(folder).c_str()));
    if (!IsDirectory(spec) || !IsFolderWritable(FileSpec(TextString((WithSeparator(folder) + "x").c_str())), true)) return false;
    // The TeX programs must be able to use the path of a document there.
    const std::string test = WithSeparator(folder) + "test.tex";
    if (test.find("..") != std::string::npos) return false;
    for (char c : test) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '/' && c != '_') return false;
    }
    return true;
}

void LumenwriteApp::ChooseTempFolder()
{
    TextString stored;
    settings_->GetString(setting::kFolders, setting::kFoldersTempFolder, stored, kRead);
    std::vector<std::string> candidates = {stored.c_str()};
    for (unsigned id : {4361u, 4360u}) {
        const TextString name = GetResText(id);
        const char* value = name.IsEmpty() ? nullptr : std::getenv(name.c_str());
        candidates.push_back(value ? value : "");
    }
    std::string firstFailed;
    std::string accepted;
    for (size_t i = 0; i < candidates.size() && accepted.empty(); ++i) {
        if (candidates[i].empty()) continue;
        if (IsUsableTempFolder(candidates[i])) accepted = candidates[i];
        else if (firstFailed.empty()) firstFailed = candidates[i];
    }
    if (accepted.empty() && IsDirectory(FileSpec(TextString(installationFolder_.c_str())))) {
        for (const char* sub : {"temp", "tmp"}) {
            const std::string folder = installationFolder_ + sub;
            if (IsUsableTempFolder(folder)) {
                accepted = folder;
                break;
            }
        }
        if (accepted.empty()) {
            for (const char* sub : {"temp", "tmp"}) {
                const std::string folder = installationFolder_ + sub;
                if (CreateDirectoryChain(FileSpec(TextString((folder + "/").c_str()))) && IsUsableTempFolder(folder)) {
                    accepted = folder;
                    break;
                }
                if (firstFailed.empty()) firstFailed = folder;
            }
        }
    }
    if (accepted.empty()) {
        char cwd[PATH_MAX];
        const std::string here = getcwd(cwd, sizeof cwd) ? cwd : "";
        if (IsUsableTempFolder(here)) {
            accepted = here;
        } else {
            ShowAlert(AlertError, alertid::kNoTemporaryFolder, here.c_str());
            return;
        }
    }
    tempFolder_ = WithSeparator(accepted);
    if (accepted != stored.c_str())
        settings_->WriteString(setting::kFolders, setting::kFoldersTempFolder, TextString(accepted.c_str()), kWrite);
    if (!firstFailed.empty()) ShowAlert(AlertWarning, alertid::kTemporaryFolderReplaced, firstFailed.c_str(), accepted.c_str());
}

void LumenwriteApp::CreateServices()
{
    keyboard_ = std::make_unique<KeyboardLayoutManager>(lwp::GetAnsiCodePage());
    keyboard_->SetKeyboardLayout(CurrentInputLayout());
    {
        int system = 1, layout = 1;
        keyboard_->GetCharsets(system, layout);
        fontTables_ = std::make_unique<FontTables>(settings_.get(), programFolder_, 1, keyboard_->IsDoubleByteSystem(),
                                                   static_cast<std::uint8_t>(system));
    }
    autoSubstitutions_ = std::make_unique<AutoSubstitutions>(settings_.get());
    RegisterImageConverters(programFolder_, installationFolder_, settings_.get());
    graphics_ = std::make_unique<GraphicsService>(settings_.get(), programFolder_, installationFolder_);
    // New picture frames are shown as the default frame flags say.
    FrameNode::SetDefaultDisplayMode(FrameFlagsFromLetters(graphics_->DefaultFrameFlags().c_str()) & 0x3);
    palette_ = std::make_unique<AppPalette>(settings_.get());
    // A failed conversion is shown once, as an information alert whose
    // text is the message with the failure's values filled in.
    graphics_->SetFailureHook([](std::uint16_t message, const ConversionArgumentSource& arguments) {
        TextString text;
        ShellAlertSink* sink = GetShellAlertSink();
        if (sink && LoadResText(text, message)) sink->QueueAlert(AlertInfo, FormatConversionMessage(text, arguments));
    });
    // Every document keeps its graphics table over the service.
    InstallDocumentGraphics(graphics_.get());
    // The graphics exports convert pictures on the active view's device
    // (the main frame's when no document is open).
    Services().exportWindow = [this]() -> const QPaintDevice* {
        if (LumenwriteView* view = ActiveView()) return view;
        return frame_;
    };
    // Plots that took a new font from their tags are drawn again after the
    // layout that gave it; their documents changed.
    Services().redrawTagFontPlots = [this] {
        for (LumenwriteDoc* document : Documents()) {
            std::uint32_t changed = 0;
            if (document->File()) document->File()->NotifyOpenParagraphs(PlotFrameNode::kNoticeTagFontRedraw, nullptr, &changed);
            if (!changed) continue;
            document->SetModifiedFlag(true);
            for (LumenwriteView* view : document->Views()) view->update();
        }
    };
    // Buttons, check boxes and notes show pictures of the program's cache.
    Services().pictureSets = &MakeProgramPictureSet;
    InstallExportSettings(settings_.get());
    InstallPlotSettings(settings_.get());
    optionSlots_ = OptionSlots();
    for (unsigned id : {13000u, 13005u, 13006u}) {
        NameTableEntry entry;
        entry.id = id;
        entry.source = std::make_unique<ResIdSource>(id, resources_.get(), lwp::kResTypeIdTable);
        entry.table = std::make_unique<ResIdTable>(*entry.source);
        nameTables_.push_back(std::move(entry));
    }
    InstallMarkupServices();
    // Every node kind the model reads, and what the document file makes.
    RegisterStartupNodeMakers();
    InstallDocumentFactories();
    InstallDocumentTypesetting({settings_.get(), programFolder_, [this] { return tempFolder_; }, resources_.get()});
    parserTables_ = std::make_unique<ParserTableCache>([this](int type, int id) -> const void* {
        const lwp::ResourceHandle found = lwp::FindResource(resources_.get(), static_cast<std::uint32_t>(id),
                                                            static_cast<std::uint32_t>(type));
        return found ? lwp::LockResource(lwp::LoadResource(resources_.get(), found)) : nullptr;
    });
}

void LumenwriteApp::LoadFileTypeLists()
{
    // Document types ("T") whose filter library is in the program folder.
    static const char* const kCodes[3] = {"IR", "OSR", "IXR"};
    const FileSpec folder(TextString(programFolder_.c_str()));
    for (int i = 0; i < 3; ++i) {
        fileTypes_[i] = std::make_unique<FileTypeList>(settings_.get(), 744);
        fileTypes_[i]->Load("T", kCodes[i], folder);
    }
}

FileTypeList* LumenwriteApp::ExportTypes(std::uint32_t documentFlags)
{
    // The export types have a section of their own; a child of a LaTeX
    // parent is not offered the types marked "R" only.
    const bool child = (documentFlags & LumenwriteDoc::kFlagLatexParent) != 0;
    // Settings stored before the section existed hold no entry there (their
    // defaults are not seeded again): the document types stand in for it.
    FileTypeList stored(settings_.get(), kExportTypesSection);
    stored.LoadAll("T", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    exportTypes_ = std::make_unique<FileTypeList>(settings_.get(), stored.Count() > 0 ? kExportTypesSection : 744);
    exportTypes_->Load("T", child ? "O" : "OR", FileSpec(TextString(programFolder_.c_str())));
    // And the export types of the web export's configuration beside the program.
    AddConfiguredExportTypes(*exportTypes_, programFolder_);
    return exportTypes_.get();
}

void LumenwriteApp::CreateRecentFileList()
{
    int count = 4;
    settings_->GetInt(setting::kRecentFiles, setting::kRecentFilesCount, count, kRead);
    recentFiles_ = std::make_unique<RecentFileList>(0, 617, 619, count, 48, settings_.get());
    recentFiles_->SetOpenContext([this] { return recordInRecentFiles; }, [this] { return openFileType; });
    recentFiles_->ReadList();
}

void LumenwriteApp::AddToRecentFileList(const std::string& path)
{
    if (recentFiles_) recentFiles_->Add(TextString(path.c_str()));
}

void LumenwriteApp::InstallMarkupServices()
{
    // The model names characters, writes them as TeX and reads TeX names
    // through these services.
    InstallCharacterNameTable(NameTable(13000));
    // The computation's units of measure.
    Services().unitNames = NameTable(13006);
    markup_ = std::make_unique<ProgramMarkup>(settings_.get());
    Services().markup = markup_.get();
}

void LumenwriteApp::RemoveMarkupServices()
{
    if (markup_ && &GetMarkupServices() == markup_.get()) Services().markup = nullptr;
    markup_.reset();
    if (CharacterNameTable() == NameTable(13000)) InstallCharacterNameTable(nullptr);
    Services().unitNames = nullptr;
}

ResIdTable* LumenwriteApp::NameTable(unsigned id) const
{
    for (const NameTableEntry& entry : nameTables_)
        if (entry.id == id) return entry.table.get();
    return nullptr;
}

void LumenwriteApp::ReadEditingOptions()
{
    struct Option {
        int section, key, fallback;
    };
    static const Option kOptions[13] = {{693, 696, 1}, {629, 632, 0}, {693, 697, 0}, {706, 713, 0}, {1027, 1028, 0},
                                        {693, 694, 1}, {693, 695, 0}, {693, 698, 0}, {693, 699, 1}, {1027, 1029, 0},
                                        {706, 711, 0}, {706, 712, 0}, {948, 949, 0}};
    for (int i = 0; i < 13; ++i) {
        int value = kOptions[i].fallback;
        settings_->GetInt(kOptions[i].section, kOptions[i].key, value, kRead);
        editingOptions_[i] = value;
    }
    saveOption_ = editingOptions_[1] != 0;
    // (693, 697) is kept inverted.
    editingOptions_[2] = editingOptions_[2] == 0;
}

void LumenwriteApp::LoadSecondaryResources()
{
    secondary_.reset();
    const TextString name = GetResText(stringid::kDialogResourceLibrary);
    secondary_ = lwp::LoadResourceModule(name.c_str());
    if (!secondary_) {
        const std::string path = programFolder_ + lwp::BundleFileName(name.c_str());
        ShowAlert(AlertWarning, alertid::kNoLibrary, path.c_str(), std::strerror(ENOENT));
    }
}

// ---- Loop and shut-down ----------------------------------------------------------------

int LumenwriteApp::Run()
{
    // An exception that escapes a handler ends the loop: it is reported as
    // a crash, what can be saved is saved, and the program exits in order.
    try {
        return CWinApp::Run();
    } catch (...) {
        ucontext_t context;
        getcontext(&context);
        lwp::WriteCrashReport(SIGABRT, nullptr, &context);
        EmergencySave();
        ExitInstance();
        return 0;
    }
}

bool LumenwriteApp::OnIdle(long count)
{
    const bool more = CWinApp::OnIdle(count);
    // The frame's bars follow the active document at the start of idle time.
    if (count == 0 && frame_) frame_->UpdateStatusPanes();
    // The documents' idle work at the start of every idle turn: views that
    // waited since a change of their document are repainted, unfinished
    // layouts go on.
    if (count == 0) {
        bool pending = false;
        for (LumenwriteDoc* document : Documents()) pending = document->OnIdle() || pending;
        // Layout work left over takes the next idle turn: the event loop is
        // woken rather than kept here, so that input waiting is handled first.
        if (pending)
            if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
    }
    if (more || count < 5) return true;
    int interval = 15;
    if (settings_) settings_->GetInt(setting::kFiles, setting::kFilesFileCheckSeconds, interval, kRead);
    const long now = static_cast<long>(DateStamp::Now().GetValue());
    if (now - lastFileCheck_ > interval && frame_ && frame_->FileCheckEnabled()) {
        lastFileCheck_ = now;
        CheckOpenFiles();
    }
    if (ShellAlertSink* sink = GetShellAlertSink()) sink->FlushRequests(16);
    // Without a view the frame is in view mode 1; a read-only document's
    // view puts it in mode 2.
    LumenwriteDoc* active = ActiveDocument();
    const int mode = !activeView_ || !activeDocument_ ? 1 : active && active->IsReadOnly() ? 2 : 0;
    if (frame_ && frame_->ViewMode() != mode) {
        frame_->SetViewMode(mode);
        frame_->ReleaseHiddenPaletteButtons();
    }
    return more;
}

int LumenwriteApp::GetSessionFlags()
{
    if (!settings_) return 0;
    int on = 0, all = 0, more = 0;
    settings_->GetInt(setting::kConfirmTheImportedPicturesAgainBeforeGoingOn,
                      setting::kConfirmTheImportedPicturesAgainBeforeGoingOnConfirmTheMacroFilesAgainBeforeGoingOn, on, kRead);
    if (!on) return 0;
    settings_->GetInt(setting::kConfirmTheImportedPicturesAgainBeforeGoingOn,
                      setting::kConfirmTheImportedPicturesAgainBeforeGoingOnConfirmTheDocumentsToDeleteAgainBeforeGoingOn, all, kRead);
    settings_->GetInt(setting::kConfirmTheImportedPicturesAgainBeforeGoingOn,
                      setting::kConfirmTheImportedPicturesAgainBeforeGoingOnConfirmTheImportedPicturesToDeleteAgainBeforeGoingOn, more,
                      kRead);
    return 1 | (all ? 2 : 0) | (more ? 4 : 0);
}

void LumenwriteApp::EmergencySave()
{
    crashed_ = true;
    if (frame_) {
        frame_->SetStateFlags(frame_->StateFlags() | CMainFrame::kPainting);
        frame_->setProperty("lwCrashed", true);
    }
    savingAllMode_ = 2;
    if (saveAllModified) saveAllModified();
    DestroyShellAlertSink();
    TextString argument = GetResText(alertid::kErrorReportWritten);
    argument.Append(FormatResText(alertid::kErrorReportFile, lwp::CrashReportFile()));
    ShowAlert(AlertWarning, alertid::kSeriousError, argument.c_str());
}

int LumenwriteApp::ExitInstance()
{
    const int code = CWinApp::ExitInstance();
    CloseAllDocuments();
    if (recentFiles_) recentFiles_->WriteList();
    if (contentStore_) {
        const TextString path = contentStore_->PathText();
        contentStore_->Close();
        if (!path.IsEmpty()) DeletePath(FileSpec(path));
        contentStore_.reset();
    }
    RemoveMarkupServices();
    RemoveDocumentTypesetting();
    DisconnectDocumentCommands();
    InstallExportSettings(nullptr);
    InstallPlotSettings(nullptr);
    settings_.reset();
    Services().pictureSets = nullptr;
    Services().redrawTagFontPlots = nullptr;
    Services().exportWindow = nullptr;
    InstallDocumentGraphics(nullptr);
    palette_.reset();
    graphics_.reset();
    // A running engine is stopped before the process ends.
    EngineManager::Instance().Stop();
    MapleEngine::SetInterruptTest(nullptr);
    MupadEngine::SetInterruptTest(nullptr);
    EngineManager::Instance().SetPlotFrameMaker(nullptr);
    EngineManager::Instance().SetSettings(nullptr);
    secondary_.reset();
    return code;
}

int LumenwriteApp::DoMessageBox(const std::string& text, unsigned type, unsigned)
{
    const unsigned icon = type & afx::MB_ICONMASK;
    const TextString& caption = icon == afx::MB_ICONERROR                                     ? captions_[1]
                                : icon == afx::MB_ICONWARNING || icon == afx::MB_ICONQUESTION ? captions_[0]
                                                                                              : captions_[2];
    QWidget* owner = frame_ && frame_->isVisible() ? frame_ : nullptr;
    return afx::MessageBoxWithCaption(owner, text, caption.IsEmpty() ? std::string(kTitle) : caption.c_str(), type);
}

// ---- Services ----------------------------------------------------------------------------

bool AppEngineSettings::GetInt(int section, int key, std::int32_t& out)
{
    IniDbase* settings = app_.Settings();
    int value = 0;
    if (!settings || !settings->GetInt(section, key, value, kRead)) return false;
    out = value;
    return true;
}

bool AppEngineSettings::GetText(int section, int key, TextString& out)
{
    IniDbase* settings = app_.Settings();
    return settings && settings->GetString(section, key, out, kRead) && !out.IsEmpty();
}

TextString AppEngineSettings::ProgramFolder() { return app_.GetFolderPath(kFolderProgram); }
TextString AppEngineSettings::TranscriptFolder() { return app_.GetFolderPath(kFolderInstallation); }

TextString LumenwriteApp::GetFolderPath(int id)
{
    switch (id) {
    case kFolderProgram:
    case kFolderFilters: return TextString(programFolder_.c_str());
    case kFolderInstallation: return TextString(installationFolder_.c_str());
    case kFolderTemporary: return TextString(tempFolder_.c_str());
    case kFolderData: return TextString(dataFolder_.c_str());
    default: return TextString();
    }
}

int LumenwriteApp::GetProfileInt(const char* section, const char* entry, int defaultValue)
{
    if (!settings_ || !section || !entry) return defaultValue;
    TextString text;
    if (!settings_->ReadValue(ProfileKey(section, entry), text, 6)) return defaultValue;
    const int value = TextToInt(text.c_str());
    return value >= 0 ? value : defaultValue;
}

TextString LumenwriteApp::GetProfileString(const char* section, const char* entry, const char* defaultValue)
{
    TextString text;
    if (settings_ && section && entry && settings_->ReadValue(ProfileKey(section, entry), text, 6)) return text;
    return TextString(defaultValue);
}

bool LumenwriteApp::WriteProfileInt(const char* section, const char* entry, int value)
{
    if (!settings_ || !section || !entry) return false;
    return settings_->WriteKey(ProfileKey(section, entry), IntToText(value), 2);
}

bool LumenwriteApp::WriteProfileString(const char* section, const char* entry, const char* value)
{
    if (!settings_ || !section) return false;
    if (!entry) {
        IniKey key(0, 0);
        key.SetPart(IniKey::kSection, section, -1);
        return settings_->DeleteKey(key);
    }
    if (!value) return settings_->DeleteKey(ProfileKey(section, entry));
    return settings_->WriteKey(ProfileKey(section, entry), TextString(value), 2);
}

void LumenwriteApp::NestWaitCursor(bool enter)
{
    if (enter) {
        if (waitLevel_++ == 0) SetBusyCursor(true, false);
    } else if (waitLevel_ > 0 && --waitLevel_ == 0) {
        SetBusyCursor(false, false);
    }
}

void LumenwriteApp::NestEngineCursor(bool enter)
{
    if (enter) {
        if (engineLevel_++ == 0) SetBusyCursor(true, true);
    } else if (engineLevel_ > 0 && --engineLevel_ == 0) {
        SetBusyCursor(false, true);
    }
}

void LumenwriteApp::SetBusyCursor(bool on, bool engine)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (!on) {
        if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        return;
    }
    // The running engine's own cursor (Maple 10504, MuPAD 10505); the wait
    // cursor for any other.
    const int kind = EngineManager::Instance().EngineKind();
    if (engine && (kind == 1 || kind == 4)) {
        if (!engineCursor_) {
            QCursor cursor;
            if (afx::LoadCursorResource(resources_.get(), kind == 1 ? 10504 : 10505, cursor))
                engineCursor_ = std::make_unique<QCursor>(cursor);
        }
        if (engineCursor_) {
            QApplication::setOverrideCursor(*engineCursor_);
            return;
        }
    }
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void LumenwriteApp::SetRequestTargets(ViewRequestEntry* view, CLumenwriteDoc* document)
{
    const bool activated = view && view != activeView_;
    activeView_ = view;
    activeDocument_ = document;
    // An activated document window brings the frame's menus up to date.
    if (activated && frame_) {
        frame_->InsertMenu23();
        frame_->InsertMenu24();
        frame_->InsertEngineMenu();
    }
}

bool LumenwriteApp::ExecuteRequest(int mode, EngineRequest& request)
{
    // A queued request goes to the active edit view, which hands the
    // application's own back here to be executed.
    if (mode == 2) return activeView_ && activeView_->ExecuteRequest(request);
    if (mode == 4) return TellLatexParent(request);
    if (mode != 1) return false;
    switch (request.Code()) {
    case req::ReqNewDocument: NewDocumentCommand(); return true;
    case req::ReqOpenDocument: OnFileOpen(); return true;
    case req::ReqLaunchFile: {
        // A program to launch (argument 0) with its argument text (1).
        TextString program, arguments;
        if (!request.GetTextString(0, program) || program.IsEmpty()) return false;
        request.GetTextString(1, arguments);
        return LaunchExternalProgram(program.c_str(), lw::proc::SplitArguments(arguments.c_str()));
    }
    case req::ReqExit:
        // As File > Exit, once the request's caller has returned.
        if (!frame_) return false;
        QMetaObject::invokeMethod(
            frame_,
            [this] {
                if (frame_) frame_->close();
            },
            Qt::QueuedConnection);
        return true;
    case req::ReqEngineMenu:
        if (frame_) frame_->InsertEngineMenu();
        return true;
    case req::ReqShowPlotPoints:
        if (frame_) frame_->ShowPointsDialog();
        return frame_ != nullptr;
    case req::ReqPlotPoint: {
        TextString point;
        std::int32_t record = 0;
        if (!frame_ || !request.GetTextString(1, point)) return false;
        request.GetInteger(0, record);
        frame_->ReportPlotPoint(point.c_str(), record != 0);
        return true;
    }
    case req::ReqEngineEvent: {
        // The engine asks to be started again (its kernel failed).
        std::int32_t engine = 2001;
        request.GetInteger(0, engine);
        return StartEngineAtStartup(engine);
    }
    default: return false;
    }
}

bool LumenwriteApp::StartEngineAtStartup(int engine)
{
    EngineManager& manager = EngineManager::Instance();
    if (manager.IsRunning()) manager.Stop();
    if (engine == 0) return true;
    if (!manager.SelectEngine(engine)) {
        if (engine == 1 || engine == 4) ShowAlert(AlertWarning, engine == 1 ? alertid::kMapleNotStarted : alertid::kMupadNotStarted);
        if (settings_) settings_->WriteString(setting::kEngines, setting::kEnginesStartEngine, TextString("0"), kWrite);
        return false;
    }
    manager.CountGeneration();
    // Every open document gives the new engine its definitions, then
    // computes its results again with it (part command 8 to its nodes).
    for (LumenwriteDoc* document : Documents()) {
        if (DocumentProperties* properties = document->GetDocumentProperties()) {
            PropertySlots slots(*properties);
            manager.RestoreAfterEngineSwitch(static_cast<std::uint16_t>(document->DocumentNumber()), document->Title(), slots);
        }
        std::uint32_t changes = 0;
        document->ApplyPartRequest(8, changes);
    }
    if (frame_) frame_->InsertEngineMenu();
    // The engine cursor is the new engine's.
    engineCursor_.reset();
    return true;
}

void LumenwriteApp::SetStatusText(int pane, const char* text, bool clear)
{
    const std::string shown = clear || !text ? std::string() : text;
    if (frame_) frame_->SetBarText(pane, shown);
    if (pane == 6) optionSlots_.SetMessage(TextString(shown.c_str()));
}

void LumenwriteApp::CaretContextDisplay(const OptionSlots& context, bool withMessage)
{
    const bool wasMath = optionSlots_.Value(0) != 0;
    if (optionSlots_.Differs(context)) optionSlots_.Assign(context);
    if (wasMath != (context.Value(0) != 0)) UpdateImeForMath(nullptr, true, context.Value(0) != 0);
    if (frame_) {
        if (context.Value(0) != 0) frame_->SetModeButtonMath();
        else frame_->SetModeButtonText();
    }
    ShowCaretTags();
    if (withMessage) {
        TextString message;
        context.Message(message);
        SetStatusText(6, message.c_str(), false);
    }
}

void LumenwriteApp::ShowCaretTags()
{
    // The names come from the caret's paragraph itself (the editing code's
    // tag-name query): the text tag into the first box, the paragraph's tag
    // into the second. The option record the editing code hands over does
    // not carry the tags' ids.
    static bool asking = false;
    LumenwriteView* view = ActiveView();
    if (asking || !view || !frame_) return;
    asking = true;
    EngineRequest names(req::ReqNodeAction103, view->GetDocument().CommandTarget());
    // The innermost tag comes first: with a text tag in force the
    // paragraph's follows it, without one the first is the paragraph's.
    TextString text, paragraph;
    if (view->ExecuteRequest(names)) {
        names.GetTextString(0, text);
        names.GetTextString(1, paragraph);
        if (paragraph.IsEmpty()) std::swap(text, paragraph);
    }
    asking = false;
    SetStatusText(1, text.c_str(), text.IsEmpty());
    SetStatusText(2, paragraph.c_str(), paragraph.IsEmpty());
}

AlertSink* LumenwriteApp::GetAlertSink() { return GetShellAlertSink(); }

int LumenwriteApp::GetLoginName(char* buffer, std::uint32_t& size)
{
    const passwd* entry = getpwuid(geteuid());
    const char* name = entry && entry->pw_name ? entry->pw_name : std::getenv("USER");
    if (!name || !*name) return 2;
    const std::uint32_t needed = static_cast<std::uint32_t>(std::strlen(name) + 1);
    if (size < needed) {
        size = needed;
        return 1;
    }
    std::memcpy(buffer, name, needed);
    return 0;
}

bool LumenwriteApp::ResolveFragmentFile(const TextString& path, TextString& resolved)
{
    resolved = path;
    return FileExists(FileSpec(path));
}

// ---- Keyboard layouts -------------------------------------------------------------------

void LumenwriteApp::SetKeyboardLayout(const std::string& layout)
{
    if (keyboard_) keyboard_->SetKeyboardLayout(layout);
}

void LumenwriteApp::UpdateKeyboardLayout()
{
    if (keyboard_) keyboard_->SetKeyboardLayout(CurrentInputLayout());
}

unsigned LumenwriteApp::GetKeyboardCodePage() { return keyboard_ ? keyboard_->LayoutCodePage() : lwp::GetAnsiCodePage(); }
unsigned LumenwriteApp::GetSystemCodePage() { return keyboard_ ? keyboard_->SystemCodePage() : lwp::GetAnsiCodePage(); }
int LumenwriteApp::GetSystemCharset() { return keyboard_ ? keyboard_->SystemCharset() : CodePageCharset(lwp::GetAnsiCodePage()); }
std::uint32_t LumenwriteApp::GetSystemCodePageBits()
{
    return keyboard_ ? keyboard_->SystemCodePageBits() : CodePageBits(lwp::GetAnsiCodePage());
}

void LumenwriteApp::GetCharsets(int& system, int& layout)
{
    if (keyboard_) {
        keyboard_->GetCharsets(system, layout);
    } else {
        system = 1;
        layout = 1;
    }
}

bool LumenwriteApp::IsDoubleByteSystem() { return keyboard_ && keyboard_->IsDoubleByteSystem(); }

int LumenwriteApp::WideCharToKeyboardBytes(char16_t ch, char* out, int size, bool verify, bool tryKeyboard)
{
    const auto convert = [&](unsigned codePage, int& count) {
        count = lwp::WideToMultiByte(codePage, &ch, 1, out, size);
        return count;
    };
    int count = 0;
    if (tryKeyboard) {
        // The converter writes "?" for a character the code page lacks.
        count = lwp::WideToMultiByte(GetKeyboardCodePage(), &ch, 1, out, size);
        const bool usedDefault = count == 1 && out[0] == '?' && ch != u'?';
        if (count > 0 && !usedDefault) {
            char16_t back[4];
            const int n = lwp::MultiByteToWide(GetKeyboardCodePage(), out, count, back, 4);
            if (n > 1 || (n == 1 && back[0] == ch)) return count;
        }
    }
    if (convert(GetSystemCodePage(), count) <= 0) return 0;
    if (!verify) return count;
    char16_t back[4];
    const int n = lwp::MultiByteToWide(GetSystemCodePage(), out, count, back, 4);
    if (n <= 0 || (n == 1 && back[0] != ch)) {
        if (size > 0) out[0] = 0;
        return 0;
    }
    return count;
}

int LumenwriteApp::WideCharToKeyboardBytes(char16_t ch, char* buffer, int size, std::uint32_t flags)
{
    return WideCharToKeyboardBytes(ch, buffer, size, (flags & 1) != 0, (flags & 2) != 0);
}

bool LumenwriteApp::AttachSharedInputContext(QWidget* window) { return keyboard_ && keyboard_->AttachSharedContext(window); }
bool LumenwriteApp::RestoreInputContext(QWidget* window) { return keyboard_ && keyboard_->RestoreOwnContext(window); }
bool LumenwriteApp::PlaceComposition(QWidget* window, int height, int x, int y)
{
    return keyboard_ && keyboard_->PlaceComposition(window, height, x, y);
}
bool LumenwriteApp::IsImeOpen(QWidget* window) { return keyboard_ && keyboard_->IsImeOpen(window); }

void LumenwriteApp::UpdateImeForMath(QWidget* window, bool changed, bool inMathematics)
{
    if (!keyboard_) return;
    if (!IsCompositionLanguage(keyboard_->CurrentLayout())) {
        imeClosedForMath_ = false;
        return;
    }
    if (!changed || !window) return;
    int closeInMath = 0, reopen = 0;
    const bool haveClose = settings_ && settings_->GetInt(setting::kInputMethod, setting::kInputMethodCloseInMath, closeInMath, kRead);
    if (haveClose && !inMathematics && closeInMath > 0)
        settings_->GetInt(setting::kInputMethod, setting::kInputMethodReopenAfterMath, reopen, kRead);
    if (keyboard_->IsImeOpen(window)) {
        if (inMathematics && closeInMath > 0) {
            keyboard_->SetImeOpen(window, false);
            imeClosedForMath_ = true;
        }
    } else if (!inMathematics && reopen > 0 && imeClosedForMath_) {
        keyboard_->SetImeOpen(window, true);
        imeClosedForMath_ = false;
    }
}

std::int32_t LumenwriteApp::GetKeyboardLayoutFlag() { return keyboard_ && keyboard_->IsDoubleByteSystem() ? 1 : 0; }

bool LumenwriteApp::GetKeyboardLayoutInfo(std::int32_t& first, std::int32_t& second)
{
    if (!keyboard_) return false;
    int system = 0, layout = 0;
    keyboard_->GetCharsets(system, layout);
    first = system;
    second = layout;
    return true;
}

// ---- The program ---------------------------------------------------------------------------

int LumenwriteMain(int argc, char** argv)
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "lumenwrite: no display to show the editor on (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                             "Start it in a graphical session, or set QT_QPA_PLATFORM (for example QT_QPA_PLATFORM=offscreen).\n");
        return 2;
    }
    QApplication qtApp(argc, argv);
    LumenwriteApp app;
    afx::InstallTerminationHandler([&app] {
        if (app.MainFrame() && !app.MainFrame()->IsDestroyed()) app.MainFrame()->close();
        else app.PostQuitMessage(0);
    });
    return afx::AfxWinMain(app, argc, argv, 1);
}
