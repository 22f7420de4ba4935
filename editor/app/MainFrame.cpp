// The main frame: its bars, their default arrangement, and the saving and
// restoring of the arrangement and of the window position.
#include "MainFrame.h"
#include "StringIds.h"
#include "ZoomCombo.h"

#include <QComboBox>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>

#include "AlertSink.h"
#include "BarDialogs.h"
#include "EngineManager.h"
#include "EngineRequest.h"
#include "LumenwriteDoc.h"
#include "RequestRouting.h"
#include "AppResources.h"
#include "LumenwriteApp.h"
#include "LumenwriteView.h"
#include "PlotPointsDialog.h"
#include "RecentFileList.h"
#include "SymbolPalettes.h"
#include "UnitNamePanel.h"
#include "TextConvert.h"
#include "settings/IniDbase.h"
#include "platform/registry/Registry.h"
#include "editor/requests/SettingKeys.h"
#include "AlertIds.h"
#include "ViewCommands.h"

namespace {

constexpr int kRead = RegistryStore::kHiveUserThenMachine;
constexpr int kWrite = RegistryStore::kHiveUser;
// Create passes this id to SetTimer through StartAutosaveTimer, and OnTimer compares against it,
// so ticks of other timers leave the autosave counters alone.
constexpr unsigned kAutosaveTimer = 101;
// SaveBarSettings writes under these two section names and RestoreBarLayout reads them back, so a
// changed name makes an existing arrangement look missing and brings the default one up.
constexpr char kBarStateSection[] = "Toolbars\\TB";
constexpr char kBarSummarySection[] = "Toolbars\\TB-Summary";

// One row of the bar table. The title is a string resource that CreateBars resolves through
// GetResText. Dialog bars carry 0 for both bitmaps, since just a plain tool bar and its size
// switch use them.
struct BarSpec {
    unsigned id;
    unsigned title;
    unsigned smallBitmap;
    unsigned largeBitmap;
    int kind;  // 0 tool bar, 1 dialog bar, 2 the palette of collected symbols
    // Passed on for kind 0 alone; the rows of kinds 1 and 2 leave it empty because those bars get
    // their contents elsewhere.
    std::vector<std::uint16_t> buttons;
};

// The bars in order of creation.
const std::vector<BarSpec>& BarTable()
{
    // Built once, on the first call, and shared by reference afterwards. CreateBars compares the
    // ids with the literals 8001, 8023 and 8027, and ShowBar with 8003, 8017 and 8018, so a
    // renumbered viewcmd constant needs those places changed too. A new row also needs a place in
    // ResetBarLayout, which first floats every bar far off the screen.
    static const std::vector<BarSpec> kBars = {
        {viewcmd::kStandardBar,
         4106,
         25,
         55,
         0,
         {viewcmd::kFileNew,
          viewcmd::kFileOpen,
          viewcmd::kFileSave,
          viewcmd::kOpenLocation,
          0,
          viewcmd::kFilePrint,
          viewcmd::kFilePrintPreview,
          viewcmd::kSpellCheck,
          0,
          viewcmd::kEditCut,
          viewcmd::kEditCopy,
          viewcmd::kEditPaste,
          0,
          viewcmd::kEditUndo,
          viewcmd::kObjectProperties,
          viewcmd::kShowInvisibleMarks,
          viewcmd::kMathMode,
          0,
          viewcmd::kTable,
          0}},
        {viewcmd::kStopBar, 4121, 39, 68, 0, {viewcmd::kStop}},
        {viewcmd::kTextStyleBar,
         4107,
         26,
         56,
         0,
         {viewcmd::kInsertFraction, viewcmd::kInsertRadical, 0, viewcmd::kInsertObjectKind1, viewcmd::kInsertObjectKind0, 0,
          viewcmd::kQuickDelimiters0, viewcmd::kQuickDelimiters1, 0, viewcmd::kQuickSum, viewcmd::kQuickIntegral, 0, viewcmd::kUnitPanel}},
        {viewcmd::kComputeBar,
         4112,
         30,
         60,
         0,
         {viewcmd::kEvaluate, viewcmd::kEvaluateNumerically, viewcmd::kSolveExact, 0, viewcmd::kSimplify, viewcmd::kExpand, 0,
          viewcmd::kPlot2D, viewcmd::kPlot3D, 0, viewcmd::kDefine, viewcmd::kComputeDefinitions}},
        {viewcmd::kHistoryBar, 4122, 40, 69, 0, {viewcmd::kLinkHistoryBack, viewcmd::kLinkHistoryForward, viewcmd::kGoToMarker}},
        {viewcmd::kCollectedSymbolsBar, 4110, 31, 61, 2, {}},
        {viewcmd::kMathTemplatesBar,
         4108,
         27,
         57,
         0,
         {viewcmd::kInsertObjectKind14, 0, viewcmd::kOperator, viewcmd::kBrackets, viewcmd::kMatrix, viewcmd::kFunctionName,
          viewcmd::kFraction, viewcmd::kLabel, viewcmd::kDecoration}},
        {viewcmd::kEditingBar,
         4111,
         28,
         58,
         0,
         {viewcmd::kTextTagNormal, viewcmd::kTextTagBold, viewcmd::kTextTagItalic, viewcmd::kTextTagEmphasis, 0, viewcmd::kTagAppearance, 0,
          viewcmd::kEditFind, viewcmd::kEditReplace, 0, viewcmd::kHorizontalSpace, viewcmd::kInsertPicture, 0, viewcmd::kUserSetup}},
        {viewcmd::kItemsBar, 4115, 0, 0, 1, {}},
        {viewcmd::kPageViewsBar, 4114, 32, 62, 0, {viewcmd::kNote, viewcmd::kTexButton, viewcmd::kHypertextLink, viewcmd::kFormula}},
        {viewcmd::kTypesetBar,
         4599,
         41,
         70,
         0,
         {viewcmd::kPrintDvi, viewcmd::kPreviewDvi, viewcmd::kCompileDvi, 0, viewcmd::kPrintPdf, viewcmd::kPreviewPdf, viewcmd::kCompilePdf,
          0, viewcmd::kScratchWindow, viewcmd::kClassOptions}},
        {viewcmd::kSecondTypesetBar,
         4600,
         43,
         73,
         0,
         {viewcmd::kPrintDviSecondSet, viewcmd::kPreviewDviSecondSet, viewcmd::kCompileDviSecondSet, 0, viewcmd::kPrintPdfSecondSet,
          viewcmd::kPreviewPdfSecondSet, viewcmd::kCompilePdfSecondSet, 0, viewcmd::kScratchWindow, viewcmd::kClassOptions}},
        {viewcmd::kObjectsBar,
         4602,
         42,
         71,
         0,
         {viewcmd::kCitation, viewcmd::kIndexEntry, viewcmd::kButtonKind, viewcmd::kTexField, viewcmd::kSubDocument,
          viewcmd::kBibliography}},
        {viewcmd::kFieldsBar,
         4118,
         37,
         67,
         0,
         {viewcmd::kLinkContents, viewcmd::kLinkParent, 0, viewcmd::kLinkFirst, 0, viewcmd::kLinkPrevious, viewcmd::kLinkNext, 0,
          viewcmd::kLinkLast, 0, viewcmd::kLinkHistoryBack, viewcmd::kLinkHistoryForward}},
        {viewcmd::kQuizBar, 4119, 38, 72, 0, {viewcmd::kOpenAsQuiz, viewcmd::kPrintQuiz}},
        {viewcmd::kSymbolPalettesBar,
         4109,
         29,
         59,
         0,
         {viewcmd::kLowerGreekPalette, viewcmd::kUpperGreekPalette, viewcmd::kBinaryOperationsPalette, viewcmd::kBinaryRelationsPalette,
          viewcmd::kNegatedRelationsPalette, viewcmd::kArrowsPalette, viewcmd::kMiscellaneousSymbolsPalette, viewcmd::kDelimitersPalette,
          viewcmd::kLatin1Palette, viewcmd::kLatinExtendedPalette, viewcmd::kGeneralPunctuationPalette}},
        {viewcmd::kTagsBar, 4113, 0, 0, 1, {}},
        {viewcmd::kFragmentsBar, 4104, 0, 0, 1, {}},
    };
    return kBars;
}

// Null while there is no application object. ReadInt, ReadStored and SaveWindowPlacement accept
// that null, so their callers pass the result on unchecked.
IniDbase* Settings()
{
    LumenwriteApp* app = GetShellApp();
    return app ? app->Settings() : nullptr;
}

// Without settings the function returns false and leaves out as the caller set it, which is why
// callers preload their default.
bool ReadInt(IniDbase* settings, int section, int key, int& out) { return settings && settings->GetInt(section, key, out, kRead); }

// A stored value only: a key the user never had counts as missing.
bool ReadStored(IniDbase* settings, int section, int key, int& out)
{
    // The value is fetched as text so that an absent or empty entry can be told from a stored 0.
    // LoadWindowPlacement needs this: an edge of 0 is a valid position, while a missing edge must
    // lead to the fallback.
    TextString text;
    if (!settings || !settings->ReadValue(IniKey(section, key), text, kRead) || text.IsEmpty()) return false;
    out = TextToInt(text.c_str());
    return true;
}

}  // namespace

ScreenMetrics CurrentScreenMetrics()
{
    // Without a primary screen the fields keep their defaults from ScreenMetrics. The placement
    // functions test the width and height for being positive before they scale or divide by them.
    ScreenMetrics m;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        m.cx = screen->size().width();
        m.cy = screen->size().height();
        // A window may grow somewhat beyond the desktop it spans.
        m.cxMax = screen->virtualSize().width() + 12;
        // On a single 1920 by 1080 screen the maxima become 1932 and 1092. That surplus of 12
        // stays under the 50 pixels which the placement functions require before they treat the
        // desktop as larger than the primary screen.
        m.cyMax = screen->virtualSize().height() + 12;
    }
    return m;
}

// Turns the stored edges, kept as ten-thousandths of a reference size, back into pixels. Relative
// values let a window keep its proportions after a change of resolution. A missing, inverted or
// oversized rectangle yields the fallback.
QRect LoadWindowPlacement(IniDbase* settings, const ScreenMetrics& s)
{
    // A QRect built from two points includes both, hence the extra 1. On a 1920 by 1080 screen
    // this runs from (10, 10) to (1899, 1059), which is 1890 by 1050 pixels.
    const QRect fallback(QPoint(10, 10), QPoint(s.cx - 20 - 1, s.cy - 20 - 1));
    int maximized = 0;
    // A window that was maximized at the last save opens with the fallback as its normal size,
    // even if older edges are still stored.
    if (ReadStored(settings, 680, 690, maximized) && maximized) return fallback;
    int reference = 1;
    // 1 means the edges are shares of the primary screen, another value that they are shares of
    // the whole desktop. Without an entry the primary screen is assumed.
    if (!ReadStored(settings, 680, 692, reference)) reference = 1;
    const long w = reference == 1 ? s.cx : s.cxMax;
    const long h = reference == 1 ? s.cy : s.cyMax;
    int edge[4];  // left, top, right, bottom
    // The four edges stand or fall together, as a partly stored rectangle has no usable meaning.
    // The slots are filled out of order, so the index, not the position in the condition, says
    // which edge a key holds.
    if (!ReadStored(settings, 680, 688, edge[2]) || !ReadStored(settings, 680, 686, edge[0]) || !ReadStored(settings, 680, 687, edge[1]) ||
        !ReadStored(settings, 680, 689, edge[3]) || w <= 0 || h <= 0) {
        return fallback;
    }
    // Adding 5000 rounds to the nearest pixel. A share of 521 on a width of 1920 gives (1000320 +
    // 5000) / 10000 = 100.
    const long left = (w * edge[0] + 5000) / 10000;
    const long top = (h * edge[1] + 5000) / 10000;
    const long right = (w * edge[2] + 5000) / 10000;
    const long bottom = (h * edge[3] + 5000) / 10000;
    bool reject = left >= right || left > w || right - left > w || top >= bottom || top > h || bottom - top > h;
    // A position relative to the primary screen must not end left of it or above it.
    if (reference == 1) reject = reject || right < 0 || bottom < 0;
    else reject = reject || (s.cxMax - s.cx < 50 && s.cyMax - s.cy < 50);
    if (reject) return fallback;
    // The stored right and bottom lie one past the last pixel, while QRect counts its corner as
    // inside, so 1 comes off each.
    return QRect(QPoint(static_cast<int>(left), static_cast<int>(top)), QPoint(static_cast<int>(right) - 1, static_cast<int>(bottom) - 1));
}

// Counterpart of LoadWindowPlacement. The edges are written for a normal window alone; when
// minimized or maximized the earlier ones stay stored, because the current frame rectangle is not
// the normal one. The maximized flag is written in each case.
void SaveWindowPlacement(IniDbase* settings, const ScreenMetrics& s, const QRect& frame, bool minimized, bool maximized)
{
    if (!settings) return;
    if (!minimized && !maximized) {
        // QRect's right and bottom name the last pixel inside; adding 1 gives the exclusive edges
        // that the loader expects.
        const int left = frame.left(), top = frame.top(), right = frame.right() + 1, bottom = frame.bottom() + 1;
        const bool noRoom = s.cxMax - s.cx < 50 && s.cyMax - s.cy < 50;
        // The 10 pixels of tolerance let a window whose frame slightly overlaps the screen edge
        // still count as on the primary screen: a left edge of -8 passes, one of -11 does not.
        const bool onPrimary = left >= -10 && top >= -10 && bottom <= s.cy + 10 && right <= s.cx + 10;
        const int flag = noRoom || onPrimary ? 1 : 0;
        const long w = flag ? s.cx : s.cxMax;
        const long h = flag ? s.cy : s.cyMax;
        if (w > 0 && h > 0) {
            // Rounds to the nearest ten-thousandth, halves away from zero. The sign test is needed
            // because integer division truncates toward zero. A left edge of 100 on a width of
            // 1920 gives (1000000 + 960) / 1920 = 521, which loads as 100 again.
            const auto share = [](long value, long whole) {
                const long scaled = value * 10000;
                return static_cast<int>((scaled + (scaled >= 0 ? whole / 2 : -whole / 2)) / whole);
            };
            // The flag must go out together with the edges, since it tells the loader which size
            // they are shares of.
            settings->WriteInt(setting::kMainWindow, setting::kMainWindowPrimaryScreen, flag, kWrite);
            settings->WriteInt(setting::kMainWindow, setting::kMainWindowLeft, share(left, w), kWrite);
            settings->WriteInt(setting::kMainWindow, setting::kMainWindowTop, share(top, h), kWrite);
            settings->WriteInt(setting::kMainWindow, setting::kMainWindowRight, share(right, w), kWrite);
            settings->WriteInt(setting::kMainWindow, setting::kMainWindowBottom, share(bottom, h), kWrite);
        }
    }
    settings->WriteInt(setting::kMainWindow, setting::kMainWindowMaximized, maximized ? 1 : 0, kWrite);
}

// ---- The frame ---------------------------------------------------------------------------

CMainFrame::CMainFrame() { setObjectName(QStringLiteral("MainFrame")); }

CMainFrame::~CMainFrame()
{
    // Drops the bar records first, then the two dialogs that Create made, while the frame's own
    // members still exist and before the base class is torn down.
    bars_.clear();
    delete pointsDialog_;
    delete dialog6462_;
}

// With flyOnly the bar lacks the dynamic sizing flag. The tool tip flag reflects toolTips_ at the
// time of the call, so that member has to be loaded before the first bar is made.
std::uint32_t CMainFrame::ToolBarStyle(bool flyOnly) const
{
    std::uint32_t style = afx::CBRS_FLYBY;
    if (!flyOnly) style |= afx::CBRS_SIZE_DYNAMIC;
    if (toolTips_) style |= afx::CBRS_TOOLTIPS;
    return style;
}

// Builds the frame in dependent steps: menus, position, button options, status bar, bars and
// palettes, then the dialogs. A failed step skips the later ones through ok and the method returns
// false; menu commands, activation watching and the timer start after everything has succeeded.
bool CMainFrame::Create(bool minimized)
{
    LumenwriteApp* app = GetShellApp();
    if (app) app->NestWaitCursor(true);
    const lwp::ModuleHandle module = GetAppResourceHandle();
    // The menus and keys of the frame.
    const bool menus = LoadMenuBar(module, 9);
    LoadAccelerators(module, 9);
    setGeometry(LoadWindowPlacement(Settings(), CurrentScreenMetrics()));
    int option = 0;
    // Large buttons are off unless a nonzero value is stored. This and the tool tip option are
    // read before CreateBars, which hands both to the new bars.
    largeButtons_ = ReadInt(Settings(), 703, 704, option) && option != 0;
    option = 1;
    // Tool tips have the opposite default: they are on when the setting cannot be read, and off
    // when it is a stored 0.
    toolTips_ = !ReadInt(Settings(), 703, 705, option) || option != 0;
    EnableDocking(afx::CBRS_ALIGN_ANY);
    bool ok = menus && status_.Create(this, viewcmd::kStatusBar) && status_.SetIndicators({0, 0, 59137, 59138, 93});
    if (ok) {
        status_.SetPaneStretch(0, true);
        status_.SetPaneStretch(1, true);
        // The theme pictures are applied once both the bars and the palettes exist.
        ok = CreateBars() && CreatePalettes();
        if (ok) ApplyThemePictures();
    }
    if (ok) ConnectComboBoxes();
    if (ok) {
        pointsDialog_ = new PlotPointsDialog(this);
        // The panel asks for its target each time through this function instead of holding a
        // document, so a document closed in the meantime is not kept. Null means there is
        // currently nothing to act on.
        dialog6462_ = new CUnitNamePanel(this, [] {
            LumenwriteApp* shell = GetShellApp();
            CLumenwriteDoc* document = shell ? shell->GetRequestTarget() : nullptr;
            return document ? document->CommandTarget() : nullptr;
        });
        ok = pointsDialog_->IsBuilt() && dialog6462_->IsBuilt();
    }
    // Must come before the failure return, so that the wait cursor is released on both paths.
    if (app) app->NestWaitCursor(false);
    if (!ok) return false;
    InstallMenuCommands();
    WatchActivation();
    int interval = 0;
    // With no stored interval the preset 0 stands, and OnTimer takes 0 as autosaving switched off.
    ReadInt(Settings(), 629, 631, interval);
    StartAutosaveTimer(interval);
    // When started minimized the layout is not restored here, and barsPlaced_ is not set by this
    // method.
    if (!minimized) RestoreBarLayout();
    return true;
}

// Walks BarTable, makes each bar by its kind, docks it and records it in bars_. It stops at the
// first failure; bars finished by then stay recorded, while the one that failed is deleted unless
// CreateCachePalette made it.
bool CMainFrame::CreateBars()
{
    const TextString engine2 = GetResText(stringid::kSecondEngineBarTitle);
    for (const BarSpec& spec : BarTable()) {
        // An empty title resource means there is no second engine bar. FindBar then returns null
        // for it, and secondEngineBar_ stays unset so that ResetBarLayout leaves it out.
        if (spec.id == 8027 && engine2.IsEmpty()) continue;
        afx::CControlBar* bar = nullptr;
        if (spec.kind == 2) {
            if (!(bar = CreateCachePalette())) return false;
        } else if (spec.kind == 1) {
            auto* dialogBar = new afx::CDialogBar(this, spec.id);
            if (!dialogBar->Create(spec.id, ToolBarStyle(true))) {
                delete dialogBar;
                return false;
            }
            dialogBar->EnableControls(true);
            // Dialog bars may dock at the top and bottom only, whereas tool bars accept all four
            // sides.
            dialogBar->EnableDocking(afx::CBRS_ALIGN_TOP | afx::CBRS_ALIGN_BOTTOM);
            bar = dialogBar;
        } else {
            auto* toolBar = new afx::CToolBar(this, spec.id);
            // Bar 8023 is created without dynamic sizing; the other tool bars get it.
            if (!toolBar->Create(ToolBarStyle(spec.id == 8023), spec.buttons, spec.smallBitmap, spec.largeBitmap, largeButtons_)) {
                delete toolBar;
                return false;
            }
            if (spec.id == 8001) {
                // The magnification box acts on the active editing view.
                const auto activeView = [] {
                    LumenwriteApp* app = GetShellApp();
                    return app ? app->ActiveView() : nullptr;
                };
                zoomBox_ = new CZoomCombo(
                    toolBar, [activeView] { return activeView() ? activeView()->GetZoom() : 0; },
                    [this, activeView](int percent) {
                        if (LumenwriteView* view = activeView()) {
                            view->SetZoom(percent);
                            // The text is read back from the view, which may have settled on a
                            // value other than the percentage asked for.
                            zoomBox_->SetZoomText(view->GetZoom());
                        }
                    });
                zoomBox_->setObjectName(QString::number(viewcmd::kZoomBox));
                zoomBox_->setFixedWidth(65);
                toolBar->AddControl(zoomBox_);
            }
            toolBar->EnableDocking(afx::CBRS_ALIGN_ANY);
            bar = toolBar;
        }
        if (spec.id == 8027) secondEngineBar_ = true;
        bar->setWindowTitle(QString::fromUtf8(GetResText(spec.title).c_str()));
        DockControlBar(bar, spec.kind == 1 ? afx::CBRS_ALIGN_BOTTOM : afx::CBRS_ALIGN_TOP);
        auto entry = std::make_unique<BarEntry>();
        entry->bar = bar;
        entry->id = spec.id;
        entry->smallBitmap = spec.smallBitmap;
        entry->largeBitmap = spec.largeBitmap;
        entry->title = spec.title;
        // The table's kind 2 is folded into 0 here, so a record tells dialog bars from the rest
        // but no longer marks the palette of collected symbols.
        entry->kind = spec.kind == 1 ? 1 : 0;
        bars_.push_back(std::move(entry));
    }
    return true;
}

// Searches the bars of BarTable, not the list in palettes_. Returns null for an id that was not
// created, such as the second engine bar without a title.
afx::CControlBar* CMainFrame::FindBar(unsigned id) const
{
    for (const auto& entry : bars_)
        if (entry->id == id) return entry->bar;
    return nullptr;
}

void CMainFrame::StartAutosaveTimer(int interval)
{
    // One tick a minute, which is what makes both counters in OnTimer count minutes. The timer
    // runs even with autosaving off, because the disk space check depends on it as well.
    SetTimer(kAutosaveTimer, 60000);
    autosaveInterval_ = interval;
    minuteCount_ = 0;
    fiveMinuteCount_ = 0;
}

void CMainFrame::SetAutosaveInterval(int minutes)
{
    autosaveInterval_ = minutes;
    // The new interval is counted in full from now. The timer and the five-minute count go on
    // undisturbed.
    minuteCount_ = 0;
}

// Takes over the zoom limits and the read-only state of a view and refreshes the magnification box
// from the active view; without a view the box keeps its text.
void CMainFrame::SetViewState(bool readOnly, int maximumZoom, int minimumZoom)
{
    maximumZoom_ = maximumZoom;
    minimumZoom_ = minimumZoom;
    // The magnification box shows the view that became active.
    if (LumenwriteApp* app = GetShellApp(); app && zoomBox_)
        if (LumenwriteView* view = app->ActiveView()) zoomBox_->SetZoomText(view->GetZoom());
    SetViewMode(readOnly ? 2 : 0);
}

// Sets the state of a menu or button by asking possible owners in a fixed order: hosted commands,
// palettes, the special cases below, the active document, the active view, the frame, then the
// base class. The first that answers ends the search, so moving a block changes who decides.
void CMainFrame::OnUpdateCommand(unsigned id, QAction* action)
{
    if (RouteHostedUpdate(id, action)) return;
    if (OnUpdatePaletteCommand(id, action)) return;
    LumenwriteApp* app = GetShellApp();
    if (id == viewcmd::kFirstRecentFile && app && app->RecentFiles()) {
        // The list fills the menu; its items are enabled like any command.
        for (QObject* owner : action->associatedObjects()) {
            if (auto* menu = qobject_cast<QMenu*>(owner)) {
                app->RecentFiles()->UpdateMenu(menu, viewcmd::kFirstRecentFile, [this](unsigned command) {
                    // The base class version is named outright, because calling this override from
                    // here would enter the recent file branch again for the first item.
                    QAction* item = CommandAction(command);
                    afx::CMDIFrameWnd::OnUpdateCommand(command, item);
                    return item;
                });
            }
        }
        return;
    }
    // The engine's own setup while an engine that has one runs.
    if (id == viewcmd::kEngineSetup) {
        const int kind = EngineManager::Instance().EngineKind();
        action->setEnabled(kind == 1 || kind == 4);
        return;
    }
    // Save All while some document can be saved.
    if (id == viewcmd::kSaveAll && app) {
        bool any = false;
        for (LumenwriteDoc* document : app->Documents()) any = any || document->CanSave();
        action->setEnabled(any);
        return;
    }
    // Back and forward while the link history has an entry that way; its
    // list while it has any.
    if ((id == viewcmd::kLinkHistoryList || id == viewcmd::kLinkHistoryBack || id == viewcmd::kLinkHistoryForward) && app) {
        const JumpHistory* history = app->LinkHistory();
        // Current is a position within Count entries. With 3 entries, position 0 allows forward
        // only, position 1 both ways, and position 2 back only.
        const bool back = history && history->Count() > 0 && history->Current() > 0;
        const bool forward = history && history->Current() < history->Count() - 1;
        const bool any = history && history->Count() > 0;
        action->setEnabled(id == viewcmd::kLinkHistoryList ? any : id == viewcmd::kLinkHistoryBack ? back : forward);
        return;
    }
    // The document commands follow the active document's rules; without a
    // document they cannot be chosen.
    constexpr unsigned kDocumentCommands[] = {viewcmd::kFileClose,    viewcmd::kFileSave,         viewcmd::kFileSaveAs,
                                              viewcmd::kExport,       viewcmd::kFileSendMail,     viewcmd::kDocumentStyle,
                                              viewcmd::kClassOptions, viewcmd::kPortableSettings, viewcmd::kDocumentProperties,
                                              viewcmd::kSubDocument};
    const bool linkCommand = (id >= viewcmd::kFirstLinkCommand && id <= viewcmd::kLastLinkCommand) ||
                             (id >= viewcmd::kFirstTypesetCommand && id <= viewcmd::kLastTypesetCommand);
    for (unsigned command : kDocumentCommands) {
        // The range test does not depend on the loop variable, so an id in either range is settled
        // on the first pass, and a listed id on the pass that reaches it.
        if (id == command || linkCommand) {
            LumenwriteDoc* document = app ? app->ActiveDocument() : nullptr;
            action->setEnabled(document && document->IsCommandEnabled(id));
            return;
        }
    }
    if (LumenwriteView* view = app ? app->ActiveView() : nullptr) {
        const viewcmd::CommandState state = view->CommandStateOf(id);
        if (state.handled) {
            // The view claims the command but wants the action left as it stands, so neither the
            // frame nor the base class may touch it either.
            if (state.unchanged) return;
            action->setEnabled(state.enabled);
            // Must precede setChecked, which QAction ignores on an item that is not checkable.
            // Once checkable an item stays so, and can be shown unchecked later.
            action->setCheckable(state.checked || action->isCheckable());
            action->setChecked(state.checked);
            return;
        }
    }
    if (UpdateFrameCommand(id, action)) return;
    afx::CMDIFrameWnd::OnUpdateCommand(id, action);
}

// Offers the command to hosted commands, then palettes, the active view and the base class, until
// one returns true. This matches the precedence among these in OnUpdateCommand, so that the part
// which enables an item also carries it out.
bool CMainFrame::OnCommand(unsigned id)
{
    if (RouteHostedCommand(id)) return true;
    if (OnPaletteCommand(id)) return true;
    LumenwriteApp* app = GetShellApp();
    if (LumenwriteView* view = app ? app->ActiveView() : nullptr)
        if (view->OnViewCommand(id)) return true;
    return afx::CMDIFrameWnd::OnCommand(id);
}

void CMainFrame::OnTimer(unsigned id)
{
    if (id != kAutosaveTimer) return;
    LumenwriteApp* app = GetShellApp();
    // Every n minutes the documents save themselves; every five minutes
    // they check the space left for their working stores.
    if (autosaveInterval_ != 0 && static_cast<unsigned>(++minuteCount_) >= static_cast<unsigned>(autosaveInterval_)) {
        minuteCount_ = 0;
        if (app) app->AutosavePass();
    }
    if (++fiveMinuteCount_ >= 5) {
        fiveMinuteCount_ = 0;
        if (app) app->DiskSpacePass();
    }
}

// Every bar docked on its own side of the frame, in the order the
// default layout rows them.
void CMainFrame::DockBarsAtHome()
{
    // The order of the calls sets the order of the bars. Those that share a row with another bar
    // are missing here: the callers place them afterwards with DockControlBarRightOf, once the
    // neighbour is docked.
    for (unsigned id : {viewcmd::kStandardBar, viewcmd::kTextStyleBar, viewcmd::kHistoryBar, viewcmd::kMathTemplatesBar,
                        viewcmd::kEditingBar, viewcmd::kItemsBar, viewcmd::kFieldsBar, viewcmd::kSymbolPalettesBar})
        DockControlBar(FindBar(id), afx::CBRS_ALIGN_TOP);
    DockControlBar(FindBar(viewcmd::kPageViewsBar), afx::CBRS_ALIGN_RIGHT);
    DockControlBar(FindBar(viewcmd::kTagsBar), afx::CBRS_ALIGN_BOTTOM);
    DockControlBar(FindBar(viewcmd::kObjectsBar), afx::CBRS_ALIGN_TOP);
    DockControlBar(FindBar(viewcmd::kQuizBar), afx::CBRS_ALIGN_TOP);
}

// Docks the bars at their home places first, then lays the saved state over that, or the default
// arrangement if there is no usable one. Layout is recalculated once, at the end.
void CMainFrame::RestoreBarLayout()
{
    barsPlaced_ = true;
    DockBarsAtHome();
    DockControlBarRightOf(FindBar(viewcmd::kStopBar), FindBar(viewcmd::kStandardBar));
    // Has to follow the line above: the typeset bar is placed beside the stop bar, which must
    // already sit in its row.
    DockControlBarRightOf(FindBar(viewcmd::kTypesetBar), FindBar(viewcmd::kStopBar));
    DockControlBarRightOf(FindBar(viewcmd::kComputeBar), FindBar(viewcmd::kTextStyleBar));
    DockControlBarRightOf(FindBar(viewcmd::kCollectedSymbolsBar), FindBar(viewcmd::kHistoryBar));
    DockControlBarRightOf(FindBar(viewcmd::kFragmentsBar), FindBar(viewcmd::kTagsBar));

    LumenwriteApp* app = GetShellApp();
    const int count = app ? app->GetProfileInt(kBarSummarySection, "Bars", 0) : 0;
    // The count serves as a mark that an arrangement was saved. It is compared with 0 and not with
    // the present number of bars. As it is also 0 without an application, app may be used
    // unchecked below.
    bool missing = count == 0;
    if (!missing) {
        const TextString state = app->GetProfileString(kBarStateSection, "State", "");
        if (!LoadBarState(state.c_str())) {
            ShowAlert(AlertWarning, alertid::kToolBarsUnreadable);
            app->WriteProfileString("Toolbars", nullptr, nullptr);
            missing = true;
        }
    }
    // Passes true to hold back the recalculation, because this method does its own after the
    // floating bars are moved.
    if (missing) ResetBarLayout(true);
    UndockHiddenBars();
    KeepFloatingBarsOnScreen();
    RecalcLayout();
}

// Restores the default arrangement: the standard, stop and tags bars visible, the rest docked but
// hidden, so that each has a place to appear in when it is shown.
void CMainFrame::ResetBarLayout(bool noRecalc)
{
    HidePalettesAtReset();
    // Floating every bar first takes it out of its old row, so the docking below starts from empty
    // rows. KeepFloatingBarsOnScreen knows this position and leaves such a bar alone.
    for (const auto& entry : bars_) FloatControlBar(entry->bar, QPoint(-10000, -10000));
    DockBarsAtHome();
    ShowControlBar(FindBar(viewcmd::kStandardBar), true);
    ShowControlBar(FindBar(viewcmd::kTagsBar), true);
    for (unsigned id : {viewcmd::kTextStyleBar, viewcmd::kHistoryBar, viewcmd::kMathTemplatesBar, viewcmd::kEditingBar, viewcmd::kItemsBar,
                        viewcmd::kFieldsBar, viewcmd::kSymbolPalettesBar, viewcmd::kPageViewsBar, viewcmd::kQuizBar})
        ShowControlBar(FindBar(id), false);
    DockControlBarRightOf(FindBar(viewcmd::kCollectedSymbolsBar), FindBar(viewcmd::kHistoryBar));
    ShowControlBar(FindBar(viewcmd::kCollectedSymbolsBar), false);
    DockControlBarRightOf(FindBar(viewcmd::kFragmentsBar), FindBar(viewcmd::kTagsBar));
    ShowControlBar(FindBar(viewcmd::kFragmentsBar), false);
    DockControlBarRightOf(FindBar(viewcmd::kStopBar), FindBar(viewcmd::kStandardBar));
    ShowControlBar(FindBar(viewcmd::kStopBar), true);
    DockControlBarRightOf(FindBar(viewcmd::kComputeBar), FindBar(viewcmd::kTextStyleBar));
    ShowControlBar(FindBar(viewcmd::kComputeBar), false);
    DockControlBarRightOf(FindBar(viewcmd::kTypesetBar), FindBar(viewcmd::kStopBar));
    ShowControlBar(FindBar(viewcmd::kTypesetBar), false);
    ShowControlBar(FindBar(viewcmd::kObjectsBar), false);
    // The bar exists only if CreateBars found a title for it. It was floated away above with the
    // others and has to be docked again here.
    if (secondEngineBar_) {
        DockControlBar(FindBar(viewcmd::kSecondTypesetBar), afx::CBRS_ALIGN_TOP);
        ShowControlBar(FindBar(viewcmd::kSecondTypesetBar), false);
    }
    if (!noRecalc) RecalcLayout();
}

void CMainFrame::DockControlBarRightOf(afx::CControlBar* bar, afx::CControlBar* leftBar) { DockControlBarAfter(bar, leftBar); }

void CMainFrame::ShowBar(afx::CControlBar* bar, bool show)
{
    if (!bar) return;
    // A bar that is not a window of its own sits in the frame and is docked again before showing;
    // a floating one appears where it was. Hiding changes no docking.
    if (show && !bar->isWindow()) {
        const unsigned id = bar->BarId();
        DockControlBar(bar, id == 8003 || id == 8018 ? afx::CBRS_ALIGN_BOTTOM : id == 8017 ? afx::CBRS_ALIGN_RIGHT : afx::CBRS_ALIGN_TOP);
    }
    ShowControlBar(bar, show);
}

void CMainFrame::UndockHiddenBars()
{
    // A hidden docked bar takes no room in its row here: nothing to undo.
}

// Pulls back visible floating bars and palettes that lie almost wholly outside the primary screen,
// for instance after a saved state from a larger one. The size is kept; the bar is only moved.
void CMainFrame::KeepFloatingBarsOnScreen()
{
    const ScreenMetrics s = CurrentScreenMetrics();
    std::vector<afx::CControlBar*> floating;
    for (const auto* list : {&bars_, &palettes_})
        for (const auto& entry : *list) floating.push_back(entry->bar);
    for (afx::CControlBar* bar : floating) {
        if (!bar->isVisible() || !bar->isWindow()) continue;
        QRect r = bar->frameGeometry();
        // Skips bars parked by ResetBarLayout and those that have no real geometry yet.
        if ((r.left() == -10000 && r.top() == -10000) || (r.isEmpty() && r.topLeft() == QPoint(0, 0))) continue;
        // At least 20 pixels must remain in reach. On a width of 1920, a bar 100 wide at 1950 gets
        // its right edge at 1919 and so starts at 1820.
        if (r.left() > s.cx - 20) r.moveRight(s.cx - 1);
        else if (r.right() < 20) r.moveLeft(0);
        if (r.top() > s.cy - 20) r.moveBottom(s.cy - 1);
        else if (r.bottom() < 20) r.moveTop(0);
        // For a window, move positions the frame rather than the contents, which fits the
        // frameGeometry rectangle used above.
        bar->move(r.topLeft());
    }
}

// Switches existing bars and palettes in place. The choice is not stored here but by
// SaveBarSettings.
void CMainFrame::SetLargeButtons(bool on)
{
    if (on == largeButtons_) return;
    largeButtons_ = on;
    for (const auto& entry : bars_) {
        if (auto* toolBar = dynamic_cast<afx::CToolBar*>(entry->bar)) {
            // A tool bar without both picture sizes has nothing to switch to and is left as it is.
            if (entry->smallBitmap && entry->largeBitmap) toolBar->SetLargeButtons(on);
        } else if (auto* dialogBar = dynamic_cast<afx::CDialogBar*>(entry->bar)) {
            dialogBar->RelayoutForButtonSize(on);
        } else if (entry->bar == cachePalette_) {
            cachePalette_->SetLargeButtons(on);
        }
        RecalcLayout();
    }
    for (int i = 0; i < static_cast<int>(palettes_.size()); ++i) SetPaletteLargeButtons(i, on);
    // Comes last, when the bars and palettes have changed size.
    ApplyThemePictures();
}

void CMainFrame::SetToolTips(bool on)
{
    if (on == toolTips_) return;
    toolTips_ = on;
    if (IniDbase* settings = Settings()) settings->WriteInt(setting::kToolbars, setting::kToolbarsToolTips, on ? 1 : 0, kWrite);
    // The flag is toggled, not set, so a bar's flag must match the old toolTips_ beforehand. The
    // early return ensures that a repeated call with the same value does not invert it.
    for (const auto& entry : bars_) entry->bar->SetBarStyle(entry->bar->BarStyle() ^ afx::CBRS_TOOLTIPS);
}

void CMainFrame::InsertEngineMenu()
{
    // Removes the earlier menu first, so calling this again after a change of engine does not
    // leave two.
    RemoveEngineMenu();
    engineMenuInserted_ = true;
    CLumenwriteApp* app = GetLumenwriteApp();
    if (!app || !app->GetActiveEditView()) return;
    // The menu resource by the running engine and its menu setting.
    int alternative = 0;
    unsigned id = 18;
    switch (EngineManager::Instance().EngineKind()) {
    // A setting that is missing or 0 selects the first menu of the engine: 18 for kind 1, 21 for
    // kind 4. Other kinds keep 18.
    case 1: id = ReadInt(Settings(), 980, 986, alternative) && alternative != 0 ? 19 : 18; break;
    case 4: id = ReadInt(Settings(), 964, 970, alternative) && alternative != 0 ? 22 : 21; break;
    default: break;
    }
    // After the typesetting menu when it is there, one place further on
    // while the menu bar is shifted.
    int position = 9;
    // Each condition that does not hold moves the menu one place left: 9 with a shifted bar and
    // the typesetting menu present, 8 with one of them, 7 with neither.
    if (!MenuBarShifted()) --position;
    if (!menu23Inserted_) --position;
    InsertMenuPopup(GetAppResourceHandle(), id, position, GetResText(kEngineMenuTitle).str());
}

void CMainFrame::RemoveEngineMenu()
{
    if (!engineMenuInserted_) return;
    RemoveMenuPopup(3, GetResText(kEngineMenuTitle).str());
    engineMenuInserted_ = false;
}

// Stores button size, palettes, bar arrangement and window position. It reads the live bars and
// frame, so it has to run before the window is closed.
void CMainFrame::SaveBarSettings()
{
    IniDbase* settings = Settings();
    if (settings) settings->WriteInt(setting::kToolbars, setting::kToolbarsLargeButtons, largeButtons_ ? 1 : 0, kWrite);
    SavePaletteSettings();
    if (LumenwriteApp* app = GetShellApp()) {
        const std::string state = SaveBarState();
        app->WriteProfileString(kBarStateSection, "State", state.c_str());
        // Written alongside the state, because RestoreBarLayout ignores the state when this count
        // is 0.
        app->WriteProfileInt(kBarSummarySection, "Bars", static_cast<int>(bars_.size()));
    }
    SaveWindowPlacement(settings, CurrentScreenMetrics(), frameGeometry(), isMinimized(), isMaximized());
}

void CMainFrame::ShowPointsDialog()
{
    if (pointsDialog_) pointsDialog_->ShowWindow();
}

void CMainFrame::ReportPlotPoint(const std::string& text, bool record)
{
    if (!pointsDialog_) return;
    // The point is shown in either case; record decides whether it is also kept in the dialog.
    pointsDialog_->ShowPoint(text);
    if (record) pointsDialog_->RecordPoint(text);
}

void CMainFrame::ShowDialog6462(const EngineRequest* request)
{
    if (!dialog6462_) return;
    // The panel is brought up to date before it appears. A null request shows it with the contents
    // it already has.
    if (request) dialog6462_->Synchronise(*request);
    if (dialog6462_->isHidden()) dialog6462_->show();
    // Asked for, it takes the keyboard: the unit is chosen there.
    dialog6462_->raise();
    dialog6462_->activateWindow();
}

// Asks about unsaved documents, stores the settings and then closes. A cancel returns before
// anything is written or the wait cursor is raised.
void CMainFrame::OnClose()
{
    LumenwriteApp* app = GetShellApp();
    // Every modified document is asked first; a cancel keeps the program.
    if (app && !app->SaveAllModified()) return;
    if (app) app->NestWaitCursor(true);
    {
        // The bars, palettes, window and session reach the settings file
        // in one write (no dialog is asked between them).
        lwp::RegWriteBatch batch(lwp::RegRootCurrentUser());
        SaveBarSettings();
        // Set after the bars are saved and before the session is recorded, and it stays set during
        // the close itself.
        stateFlags_ |= kClosing;
        if (app) app->RecordSession();
    }
    afx::CMDIFrameWnd::OnClose();
    // A document that is still the request target shows that the close did not go through, so the
    // frame must stop counting as closing.
    if (app && app->GetRequestTarget()) stateFlags_ &= ~kClosing;
    if (app) app->NestWaitCursor(false);
}
