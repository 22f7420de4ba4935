// The main frame's combo boxes (the three tag boxes, the fragment box, the
// item box), the texts the application shows in its bars, the mode button,
// the keyboard commands that open a box, the quiz commands, and the
// arrangement of the document windows.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>

#include "AuxControls.h"
#include "ZoomCombo.h"
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "AppAlerts.h"
#include "AppResources.h"
#include "ByteBuffer.h"
#include "ChildFrame.h"
#include "CommandKinds.h"
#include "EditCommand.h"
#include "EngineRequest.h"
#include "FileSpec.h"
#include "Launcher.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "MainFrameCombos.h"
#include "RequestRouting.h"
#include "ViewCommands.h"
#include "settings/IniDbase.h"
#include "TagPropertyStore.h"
#include "editor/requests/SettingKeys.h"
#include "AlertIds.h"
#include "RequestCodes.h"

namespace {

// SetBarText searches the status bar for this pane id when an empty message arrives. It is an id,
// not a position, so the pane may stand anywhere in the bar.
constexpr unsigned kMessagePaneId = 93;

// BarComboBox uses this to find the dialog bar that holds a box. The zoom box is absent because
// BarComboBox answers for it before asking here; an unknown id gives 0.
unsigned BarOfBox(unsigned box)
{
    switch (box) {
    case viewcmd::kTextTagBox:
    case viewcmd::kParagraphTagBox:
    case viewcmd::kEnvironmentTagBox: return viewcmd::kTagsBar;
    case viewcmd::kFragmentBox: return viewcmd::kFragmentsBar;
    case viewcmd::kItemBox: return viewcmd::kItemsBar;
    default: return 0;
    }
}

// Selects an exact (case-sensitive) match, adding a missing text; an empty
// text adds nothing.
void SelectText(QComboBox* box, const QString& text)
{
    // The caret's context is shown again after every request: a box that
    // already shows the text is left alone, since each change repaints it
    // and a repaint brings another idle turn.
    if (box->currentText() == text && (box->currentIndex() >= 0 || text.isEmpty())) return;
    // Without a match the index is -1, and for an empty text it stays -1, so the box ends up with
    // no entry selected.
    int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0 && !text.isEmpty()) {
        box->addItem(text);
        index = box->count() - 1;
    }
    // A selection made in code does not emit QComboBox::activated, so showing the caret's context
    // never runs OnComboChosen and sends no request back to the document.
    box->setCurrentIndex(index);
}

// The width and height of a frame edge plus the caption: the step of a
// cascade.
int CascadeStep(const QWidget* client)
{
    const QStyle* style = client->style();
    // With a title bar of 24 and a frame width of 4 the step is 24 + 8 - 3 = 29. The lower limit
    // of 2 keeps the horizontal step, which is half of this, at 1 or more, so neighbouring slots
    // differ in both directions.
    const int step = style->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth) - 3;
    return std::max(step, 2);
}

}  // namespace

namespace framecombos {

// The tag kinds whose names a box lists. A box that shows no tags gives an empty list, which
// TagNamesOfBox takes as "no names".
std::vector<int> TagKindsOfBox(unsigned box)
{
    switch (box) {
    case viewcmd::kTextTagBox: return {1};
    case viewcmd::kParagraphTagBox: return {2, 3, 4};
    case viewcmd::kEnvironmentTagBox: return {6, 7, 8, 9};
    default: return {};
    }
}

std::vector<std::string> TagNamesOfBox(const TagPropertyStore& tags, unsigned box)
{
    std::vector<int> kinds = TagKindsOfBox(box);
    std::vector<std::string> out;
    if (kinds.empty()) return out;
    // The kinds are handed over as a bare pointer, so a 0 closes the list. It is added only after
    // the test for an empty list, which would otherwise never succeed.
    kinds.push_back(0);
    ByteBuffer names;
    std::vector<int> ids;
    const int count = tags.CollectTags(kinds.data(), nullptr, 0, names, ids);
    const char* text = names.GetData();
    // The names lie one after another in the buffer, each ended by a zero byte. For "ab" followed
    // by "c" the first pass reads two characters and steps 3 bytes on, to the start of "c". A null
    // buffer ends the loop at once.
    for (int i = 0; i < count && text; ++i) {
        out.emplace_back(text);
        text += out.back().size() + 1;
    }
    return out;
}

// Lists the .frg files of a folder and its subfolders as paths relative to that folder, such as
// "sub/a.frg". OnComboChosen joins the same folder in front again, so both must read the same
// setting. The extension is compared with case: "a.FRG" is not listed.
std::vector<std::string> CollectFragmentFiles(const std::string& folder)
{
    std::vector<std::string> out;
    std::error_code error;
    // The error code form throws nothing for a folder that is absent or unreadable: the loop does
    // not start and the list stays empty. An error while stepping on ends the walk, and the files
    // found so far are still returned.
    std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied, error);
    for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error) && it->path().extension() == ".frg")
            out.push_back(std::filesystem::relative(it->path(), folder, error).string());
    }
    // Directory iteration has no defined order, so the list is sorted to look the same at each
    // refill.
    std::sort(out.begin(), out.end());
    return out;
}

// Lays windows out in diagonal steps. The first loop counts the slots whose corner lies within the
// left quarter and the top third of the area, at most one per window. For 800 x 600, a step of 30
// and 10 windows, y runs 0, 30 ... 180 before it reaches the limit of 200, which gives 7 slots.
CascadeLayout Cascade(int width, int height, int dy, int windows)
{
    CascadeLayout layout;
    layout.dy = dy;
    layout.dx = dy / 2;
    int x = 0, y = 0;
    for (int i = 0; i < windows; ++i) {
        if (!(x < width / 4 && y < height / 3)) break;
        x += layout.dx;
        y += layout.dy;
        ++layout.slots;
    }
    // Every window gets the same size, chosen so that the one in the last slot just reaches the
    // far corner. With 7 slots and steps of 15 and 30 that is 800 - 90 = 710 by 600 - 180 = 420.
    const int steps = std::max(layout.slots - 1, 0);
    layout.size = QSize(width - steps * layout.dx, height - steps * layout.dy);
    for (int i = 0; i < windows; ++i) {
        // Windows beyond the last slot start over at the first: with 7 slots the eighth window
        // lands at (0, 0). An area too small for even one slot puts them all there, and the test
        // avoids a division by zero.
        const int slot = layout.slots > 0 ? i % layout.slots : 0;
        layout.positions.emplace_back(slot * layout.dx, slot * layout.dy);
    }
    return layout;
}

// Walks the diagonal slots that Cascade uses, with the same limits, and returns the first one at
// which no window stands. With a step of 30 and windows at (0, 0) and (15, 30) the result is (30,
// 60).
QPoint FreeDocumentSlot(int width, int height, int dy, const std::vector<QPoint>& taken)
{
    const int dx = dy / 2;
    int k = 0;
    QPoint slot(0, 0);
    // One more try than there are windows: as long as the area has that many slots, one of them
    // must be free.
    for (size_t tries = 0; tries <= taken.size(); ++tries, ++k) {
        slot = QPoint(k * dx, k * dy);
        if (slot.x() >= width / 4 || slot.y() >= height / 3) {
            k = 0;
            slot = QPoint(0, 0);
        }
        if (std::find(taken.begin(), taken.end(), slot) == taken.end()) return slot;
    }
    // All slots are taken. The slot tried last is used, so further windows share corners with
    // existing ones instead of leaving the permitted part of the area.
    return slot;
}

}  // namespace framecombos

// ---- Texts of the bars ---------------------------------------------------------------

QComboBox* CMainFrame::BarComboBox(unsigned box) const
{
    if (box == viewcmd::kZoomBox) return zoomBox_;
    // A bar that is not there, or is no dialog bar, makes the cast null and the result null.
    // Callers test for that, since a box can be asked for without its bar.
    auto* bar = dynamic_cast<afx::CDialogBar*>(FindBar(BarOfBox(box)));
    return bar ? qobject_cast<QComboBox*>(bar->GetDlgItem(box)) : nullptr;
}

std::string CMainFrame::CaretTagName() const
{
    // Reads what the boxes show at this moment, not the document, so the answer is as fresh as
    // their last update.
    for (unsigned id : {viewcmd::kEnvironmentTagBox, viewcmd::kTextTagBox, viewcmd::kParagraphTagBox}) {
        const QComboBox* box = BarComboBox(id);
        if (box && !box->currentText().isEmpty()) return box->currentText().toUtf8().toStdString();
    }
    return {};
}

std::uint16_t CMainFrame::SetBarText(int kind, const std::string& text)
{
    const QString shown = QString::fromUtf8(text.c_str());
    if (kind >= 1 && kind <= 3) {
        // The order follows the kind numbers: 1 environment, 2 paragraph, 3 text. A missing box is
        // passed over, and the kind is returned all the same.
        static constexpr unsigned kBoxes[] = {viewcmd::kEnvironmentTagBox, viewcmd::kParagraphTagBox, viewcmd::kTextTagBox};
        if (QComboBox* box = BarComboBox(kBoxes[kind - 1])) SelectText(box, shown);
        return static_cast<std::uint16_t>(kind);
    }
    if (kind != 4 && kind != 6) return static_cast<std::uint16_t>(kind);
    // For kinds 4 and 6 a result of 0 tells the caller that there is no status bar to write to.
    // Kinds this method does not know come back unchanged without any effect.
    if (!status_.Bar()) return 0;
    status_.SetPaneText(kind == 4 ? 1 : 0, text);
    // An empty message also clears the pane with the message id, which need not be pane 0. The
    // loop compares ids because SetPaneText takes positions.
    if (kind == 6 && text.empty()) {
        for (int pane = 0; pane < status_.PaneCount(); ++pane)
            if (status_.PaneId(pane) == kMessagePaneId) status_.SetPaneText(pane, "");
    }
    return static_cast<std::uint16_t>(kind);
}

void CMainFrame::ShowItemText(const std::string& text)
{
    QComboBox* box = BarComboBox(viewcmd::kItemBox);
    if (!box) return;
    // At most the first 1000 bytes are shown. A text the box does not list yet is added to it by
    // SelectText.
    SelectText(box, QString::fromUtf8(text.substr(0, 1000).c_str()));
}

// ---- The mode button ------------------------------------------------------------------

void CMainFrame::SetModeButton(unsigned command, int image)
{
    auto* bar = dynamic_cast<afx::CToolBar*>(FindBar(viewcmd::kStandardBar));
    if (!bar) return;
    bar->SetButton(16, command, image);
}

// The button carries the command for the opposite mode: kTextMode here, kMathMode in
// SetModeButtonText. Command and image have to change together.
void CMainFrame::SetModeButtonMath() { SetModeButton(viewcmd::kTextMode, 16); }

void CMainFrame::SetModeButtonText() { SetModeButton(viewcmd::kMathMode, 13); }

// ---- View mode --------------------------------------------------------------------------

void CMainFrame::SetViewMode(int mode)
{
    // Mode 0 enables everything. Mode 1 turns off the tag and fragment bars, the zoom box and the
    // item box. Mode 2, a read-only document, turns off only the two bars, so zooming and going to
    // an item still work.
    viewMode_ = mode;
    for (unsigned id : {viewcmd::kTagsBar, viewcmd::kFragmentsBar})
        if (auto* bar = dynamic_cast<afx::CDialogBar*>(FindBar(id))) bar->EnableControls(mode == 0);
    if (zoomBox_) zoomBox_->setEnabled(mode != 1);
    if (QComboBox* items = BarComboBox(viewcmd::kItemBox)) items->setEnabled(mode != 1);
}

void CMainFrame::OnCommand6741()
{
    LumenwriteApp* app = GetShellApp();
    LumenwriteView* view = app ? app->ActiveView() : nullptr;
    if (!view) return;
    EngineRequest request(req::ReqParagraphOp22, view->GetDocument().CommandTarget());
    view->PostRequest(request, 1);
}

// ---- Choosing in a box -----------------------------------------------------------------

void CMainFrame::RefillComboBox(unsigned box)
{
    QComboBox* combo = BarComboBox(box);
    LumenwriteApp* app = GetShellApp();
    if (!combo || !app) return;
    std::vector<std::string> entries;
    if (box == viewcmd::kFragmentBox) {
        TextString folder;
        if (!app->Settings() ||
            !app->Settings()->GetString(setting::kFiles, setting::kFilesFragmentFolder, folder, RegistryStore::kHiveUserThenMachine) ||
            folder.IsEmpty())
            folder = ".";
        // Without settings, or with the folder unset or empty, the current directory is searched.
        entries = framecombos::CollectFragmentFiles(folder.c_str());
    } else {
        LumenwriteDoc* document = app->ActiveDocument();
        // Without a document the method returns before clearing, so the box keeps its old entries.
        if (!document || !document->Tags()) return;
        entries = framecombos::TagNamesOfBox(*document->Tags(), box);
    }
    const QString current = combo->currentText();
    // Clearing and filling would otherwise report index changes to whatever listens to the box.
    // The blocker holds until the method returns, so restoring the selection is silent too.
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const std::string& entry : entries) combo->addItem(QString::fromUtf8(entry.c_str()));
    // The entry shown before is selected again by its text, since its position may have changed.
    // If it is gone from the new list, the index is -1 and nothing is selected.
    combo->setCurrentIndex(combo->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void CMainFrame::OnComboChosen(unsigned box, int index)
{
    LumenwriteApp* app = GetShellApp();
    LumenwriteView* view = app ? app->ActiveView() : nullptr;
    QComboBox* combo = BarComboBox(box);
    if (!view || !combo) return;
    // For the item box the focus goes to the view before the command runs; the other boxes give it
    // back at the end. In both cases this happens even when nothing was chosen.
    if (box == viewcmd::kItemBox) view->setFocus();
    if (index >= 0) {
        const TextString text(combo->itemText(index).toUtf8().constData());
        DocumentCommandTarget* target = view->GetDocument().CommandTarget();
        switch (box) {
        case viewcmd::kTextTagBox:
        case viewcmd::kParagraphTagBox:
        case viewcmd::kEnvironmentTagBox: {
            // The first entry of the text tag box and of the environment box is treated by
            // position, not by name: it sends code 22 instead of 28, or the integer 8 instead of
            // 4. The lists must therefore keep that entry at index 0.
            const int code = box == viewcmd::kTextTagBox ? (index == 0 ? 22 : 28) : box == viewcmd::kParagraphTagBox ? 29 : 30;
            EngineRequest request(code, target);
            if (box == viewcmd::kEnvironmentTagBox) {
                request.SetInteger(0, index == 0 ? 8 : 4);
                request.SetTextString(1, text);
            } else {
                request.SetTextString(0, text);
            }
            view->PostRequest(request, 1);
            break;
        }
        case viewcmd::kFragmentBox: {
            TextString folder;
            if (!app->Settings() ||
                !app->Settings()->GetString(setting::kFiles, setting::kFilesFragmentFolder, folder, RegistryStore::kHiveUserThenMachine) ||
                folder.IsEmpty())
                folder = ".";
            const std::filesystem::path file = std::filesystem::path(folder.c_str()) / text.c_str();
            TextString resolved;
            // A file that cannot be resolved ends the choice without pasting; the view still gets
            // the focus below.
            if (!app->ResolveFragmentFile(TextString(file.string().c_str()), resolved)) break;
            EngineRequest request(req::ReqPaste, target);
            request.SetTextString(0, resolved);
            RouteRequest(request, true);
            break;
        }
        case viewcmd::kItemBox: {
            EditCommand command(cmd::CmdGoToListedPart);
            // The argument is the zero-based position written as text: the third entry sends "2".
            command.SetArgument(TextString(std::to_string(index).c_str()));
            command.Execute(target);
            break;
        }
        default: break;
        }
    }
    if (box != viewcmd::kItemBox) view->setFocus();
}

void CMainFrame::OnDropComboBox(unsigned box)
{
    QComboBox* combo = BarComboBox(box);
    if (!combo) return;
    // The focus has to come first: gaining it makes eventFilter refill the list, so the popup
    // opens with current entries.
    combo->setFocus();
    combo->showPopup();
}

void CMainFrame::ConnectComboBoxes()
{
    // The fragment box selects its files by their first letter.
    if (QComboBox* placeholder = BarComboBox(viewcmd::kFragmentBox); placeholder && !dynamic_cast<CFirstLetterCombo*>(placeholder)) {
        // The plain box is exchanged for one of the other class in the same place. This must
        // happen before the loop below, which would otherwise connect its signals to a box about
        // to be deleted. The type test above keeps a box that has already been exchanged.
        auto* fragments = new CFirstLetterCombo(placeholder->parentWidget());
        fragments->setGeometry(placeholder->geometry());
        fragments->setObjectName(placeholder->objectName());
        fragments->setSizePolicy(placeholder->sizePolicy());
        fragments->setMinimumSize(placeholder->minimumSize());
        fragments->setEnabled(placeholder->isEnabled());
        // The tab order is set relative to the placeholder, so this has to precede its deletion.
        QWidget::setTabOrder(placeholder, fragments);
        delete placeholder;
        fragments->show();
    }
    for (unsigned box :
         {viewcmd::kTextTagBox, viewcmd::kParagraphTagBox, viewcmd::kEnvironmentTagBox, viewcmd::kFragmentBox, viewcmd::kItemBox}) {
        QComboBox* combo = BarComboBox(box);
        if (!combo) continue;
        // eventFilter reads this property to learn which box gained the focus.
        combo->setProperty("lwBox", box);
        QObject::connect(combo, &QComboBox::activated, this, [this, box](int index) { OnComboChosen(box, index); });
        // The item box gets no refill on focus: RefillComboBox would find no tag kinds for it and
        // leave it empty.
        if (box != viewcmd::kItemBox) combo->installEventFilter(this);
    }
    constexpr std::pair<unsigned, unsigned> kDrops[] = {{viewcmd::kDropFragments, viewcmd::kFragmentBox},
                                                        {viewcmd::kDropTextTags, viewcmd::kTextTagBox},
                                                        {viewcmd::kDropParagraphTags, viewcmd::kParagraphTagBox},
                                                        {viewcmd::kDropEnvironments, viewcmd::kEnvironmentTagBox},
                                                        {viewcmd::kDropItems, viewcmd::kItemBox}};
    // The box id is copied into the handler, which runs long after this loop and its variables are
    // gone.
    for (const auto& [command, box] : kDrops) SetCommandHandler(command, [this, box = box] { OnDropComboBox(box); });
    SetCommandHandler(viewcmd::kWindowCascade, [this] { OnWindowCascade(); });
    SetCommandHandler(viewcmd::kWindowTile, [this] { OnWindowTile(); });
    SetCommandHandler(viewcmd::kWindowArrange, [this] { OnWindowArrangeIcons(); });
    SetCommandHandler(viewcmd::kOpenAsQuiz, [this] { OnOpenAsQuiz(); });
    SetCommandHandler(viewcmd::kPrintQuiz, [this] { OnPrintQuiz(); });
    SetCommandHandler(viewcmd::kFrameParagraphCommand, [this] { OnCommand6741(); });
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        const QVariant box = watched->property("lwBox");
        // Objects without the property are ignored. The event is only observed and goes on to the
        // base class, so the box still receives its focus.
        if (box.isValid()) RefillComboBox(box.toUInt());
    }
    return afx::CMDIFrameWnd::eventFilter(watched, event);
}

// ---- Tool bar 8023 ------------------------------------------------------------------------

bool CMainFrame::IsOnBar8023Button(QPoint at) const
{
    auto* bar = dynamic_cast<afx::CToolBar*>(FindBar(viewcmd::kStopBar));
    QAction* first = bar ? bar->ButtonAction(0) : nullptr;
    QWidget* button = first ? bar->widgetForAction(first) : nullptr;
    // The button's geometry is relative to the bar, so the point must be as well; IsOnStopButton
    // converts a screen position first.
    return button && button->geometry().contains(at);
}

bool CMainFrame::IsOnStopButton(QPoint global) const
{
    auto* bar = dynamic_cast<afx::CToolBar*>(FindBar(viewcmd::kStopBar));
    return bar && bar->isVisible() && IsOnBar8023Button(bar->mapFromGlobal(global));
}

// ---- Quiz ------------------------------------------------------------------------------

void CMainFrame::OnOpenAsQuiz()
{
    LumenwriteApp* app = GetShellApp();
    LumenwriteDoc* document = app ? app->ActiveDocument() : nullptr;
    if (!document) return;
    // An untitled document has no path of its own, so its copy goes to the temporary folder as
    // "tempquiz.qiz". Otherwise the copy lies beside the document with its extension replaced:
    // "exam.abc" gives "exam.qiz".
    std::filesystem::path quiz = document->IsUntitled() ? std::filesystem::path(app->GetFolderPath(kFolderTemporary).c_str()) / "tempquiz"
                                                        : std::filesystem::path(document->GetPathName().c_str());
    quiz.replace_extension(".qiz");
    std::error_code error;
    // Only a file that exists and cannot be written stops the command here. If saving the copy
    // fails later, nothing is opened.
    if (std::filesystem::exists(quiz, error) && access(quiz.c_str(), W_OK) != 0) {
        ShowAlert(AlertWarning, alertid::kQuizNotWritable, quiz.string().c_str());
        return;
    }
    if (document->SaveCopyTo(FileSpec(TextString(quiz.string().c_str())))) app->OpenDocumentFile(quiz.string());
}

void CMainFrame::OnPrintQuiz()
{
    // The quiz printer beside the program, started and not waited for.
    LumenwriteApp* app = GetShellApp();
    const std::filesystem::path folder = app ? app->GetFolderPath(kFolderProgram).c_str() : "";
    LaunchExternalProgram((folder / "orvex").string(), {"/D", "/PRINT"});
}

// ---- Window arrangement ------------------------------------------------------------------

QMdiSubWindow* CMainFrame::NextCascadeWindow(QMdiSubWindow* after) const
{
    if (!MDIClient()) return nullptr;
    // The stacking order lists the bottom window first.
    const QList<QMdiSubWindow*> windows = MDIClient()->subWindowList(QMdiArea::StackingOrder);
    // A null window starts at the bottom. One that is no longer in the list has index -1, which
    // also yields 0; the next line tells the two apart and ends the walk, so a caller's loop
    // cannot start over endlessly.
    qsizetype i = after ? windows.indexOf(after) + 1 : 0;
    if (after && i == 0) return nullptr;
    for (; i < windows.size(); ++i) {
        QMdiSubWindow* window = windows[i];
        if (dynamic_cast<WYRMDIChildWnd*>(window) && !window->isMinimized() && window->isVisible()) return window;
    }
    return nullptr;
}

// One window that already fills the area leaves nothing to arrange; the
// user is told so rather than left wondering whether the command ran.
bool CMainFrame::NothingToArrange()
{
    QMdiArea* client = MDIClient();
    // Without a client area the answer is true, which makes the callers stop.
    if (!client) return true;
    int shown = 0;
    for (QMdiSubWindow* window : client->subWindowList())
        if (window->isVisible() && !window->isMinimized()) ++shown;
    QMdiSubWindow* active = client->activeSubWindow();
    const bool fills = active && (active->isMaximized() || active->geometry() == client->viewport()->rect());
    // Two or more shown windows can be arranged even when the active one is maximised. A single
    // window smaller than the area can be too, since arranging enlarges it. With no window shown
    // the arrangement simply finds nothing to do.
    if (shown > 1 || !fills) return false;
    SetBarText(6, "One window fills the area: there is nothing to arrange.");
    return true;
}

void CMainFrame::OnWindowCascade()
{
    QMdiArea* client = MDIClient();
    if (!client || NothingToArrange()) return;
    const QSize area = client->viewport()->size();
    const QList<QMdiSubWindow*> all = client->subWindowList(QMdiArea::StackingOrder);
    if (!all.isEmpty() && all.front()->isMaximized()) all.front()->showNormal();
    // Maximised windows are brought back to normal first, so that the geometry set below applies
    // to a normal window.
    for (QMdiSubWindow* window : all)
        if (window->isMaximized()) window->showNormal();
    std::vector<QMdiSubWindow*> windows;
    // All windows are gathered before any is moved, because the layout depends on their number.
    // They come bottom first, so within one run of slots each higher window sits further down and
    // right and leaves the title bars beneath it visible.
    for (QMdiSubWindow* w = NextCascadeWindow(nullptr); w; w = NextCascadeWindow(w)) windows.push_back(w);
    const framecombos::CascadeLayout layout = framecombos::Cascade(area.width(), area.height(), CascadeStep(client),
                                                                   static_cast<int>(windows.size()));
    for (size_t i = 0; i < windows.size(); ++i) windows[i]->setGeometry(QRect(layout.positions[i], layout.size));
}

void CMainFrame::OnWindowTile()
{
    if (MDIClient() && !NothingToArrange()) MDIClient()->tileSubWindows();
}

void CMainFrame::OnWindowArrangeIcons()
{
    QMdiArea* client = MDIClient();
    if (!client) return;
    // The minimised windows in a row along the bottom, left to right.
    int x = 0;
    // Each minimised window starts where the one before it ended: widths of 160 give x = 0, 160,
    // 320. Creation order keeps the row stable when the stacking changes.
    for (QMdiSubWindow* window : client->subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isMinimized()) continue;
        const QSize size = window->size();
        window->move(x, client->viewport()->height() - size.height());
        x += size.width();
    }
}

QRect CMainFrame::NextDocumentPosition(bool firstWindowOfDocument) const
{
    QMdiArea* client = MDIClient();
    if (!client) return QRect();
    const QSize area = client->viewport()->size();
    LumenwriteApp* app = GetShellApp();
    // While the startup document is unmodified, the first window of a document gets the whole area
    // instead of a cascade slot.
    if (firstWindowOfDocument && app && !app->IsStartupDocumentModified()) return QRect(QPoint(0, 0), area);
    std::vector<QPoint> taken;
    for (QMdiSubWindow* window : client->subWindowList())
        if (dynamic_cast<WYRMDIChildWnd*>(window)) taken.push_back(window->pos());
    const QPoint slot = framecombos::FreeDocumentSlot(area.width(), area.height(), CascadeStep(client), taken);
    // The window reaches from its slot to the far corner of the area: slot (30, 60) in 800 x 600
    // gives 770 x 540.
    return QRect(slot, QSize(area.width() - slot.x(), area.height() - slot.y()));
}
