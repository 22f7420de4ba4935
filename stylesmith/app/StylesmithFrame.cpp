/*
 * Builds the style editor's main window and routes its menu commands and the chooser's messages to
 * the item views and dialogs. The client area switches between a blank page and a splitter that
 * holds the item list and one view, which is replaced for each item command. Edits live in the
 * view until WM_ITEM_SAVE puts them into the item, so the item commands and nearly all the dialogs
 * start with SaveCurrentItem, where 0 means the view refuses and the step is dropped. Opening a
 * style, by the menu or the recent list, ends in OpenStyle, which detaches the view before the
 * document changes.
 */
#include "StylesmithFrame.h"

#include <QFileDialog>
#include <QTimerEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStackedWidget>

#include "ItemChooser.h"
#include "StyleFileDialogs.h"
#include "ItemNameDialogs.h"
#include "ItemKindViews.h"
#include "FormViews.h"
#include "ItemParamsView.h"
#include "FontDialogs.h"
#include "LayoutSheet.h"
#include "PaperTrim.h"
#include "ParaSheet.h"
#include "PreviewRunner.h"
#include "StyleFile.h"
#include "WarningsDialogs.h"
#include "StatusMessages.h"
#include "StyleDocument.h"
#include "StyleItems.h"
#include "StyleSettings.h"

namespace {

// The frame builds its own client area; this view draws nothing.
class CStylesmithView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Qt fills the background before this event when autoFillBackground is set, so the blank page
    // still comes out white although nothing is painted here.
    void paintEvent(QPaintEvent*) override {}
};

// A new item of a kind the chooser lists; none for another kind.
CStyleItem* CreateItemOfKind(int kind, const std::string& name)
{
    // These cases match the kinds of the table's list commands, the rows whose single flag is
    // false. A new list command needs a case here too, or its New button creates nothing. The
    // result belongs to no style until the caller passes it to DefineItem.
    switch (kind) {
    case kKindDocumentVariable: return new CDocumentVariable(name);
    case kKindStyleVariable: return new CStyleVariable(name);
    case kKindRule: return new CRule(name);
    case kKindInline: return new CInline(name);
    case kKindDisplay: return new CDisplayElement(name);
    case kKindTextTag: return new CTextTag(name);
    case kKindList: return new CListEnv(name);
    case kKindException: return new CExceptionalPage(name);
    case kKindDivision: return new CDivision(name);
    case kKindTheorem: return new CTheorem(name);
    case kKindEnvironment: return new CEnvironment(name);
    case kKindVertical: return new CVertMaterial(name);
    default: return nullptr;
    }
}

}  // namespace

// The fields of a row are the command id, menu text, single flag, kind, preview flag, fixed item
// name and load value. A single row must have a fixed name, since OnItemCommand turns it into a
// std::string, which must not be built from a null pointer; list rows leave it null. Row order is
// menu order, which is why 32790 may stand before 32789.
const std::vector<ItemCommand>& ItemCommandTable()
{
    // Built once, on the first call, and kept until the program ends, so pointers and references
    // to its rows stay valid. Rows may agree in all but id and text: 32791 and 32793 are both
    // kKindFloat, "figure" and 0, and only the id tells their views apart. 32791 and 32792 share
    // the kind but differ in name and in load value, 0 against 1.
    static const std::vector<ItemCommand> table = {
        {32772, "&Document Variable...", false, kKindDocumentVariable, false, nullptr, 0},
        {32773, "&Style Variable...", false, kKindStyleVariable, false, nullptr, 0},
        {32774, "&Rule...", false, kKindRule, false, nullptr, 0},
        {32775, "&Inline Element...", false, kKindInline, false, nullptr, 0},
        {32776, "Dis&play Element...", false, kKindDisplay, false, nullptr, 0},
        {32777, "Di&vision...", false, kKindDivision, true, nullptr, 0},
        {32778, "&List...", false, kKindList, true, nullptr, 0},
        {32779, "&Theorem...", false, kKindTheorem, false, nullptr, 0},
        {32780, "&Exceptional Page...", false, kKindException, true, nullptr, 0},
        {32781, "Te&xt Tag...", false, kKindTextTag, true, nullptr, 0},
        {32782, "Vertical &Material...", false, kKindVertical, false, nullptr, 0},
        {32783, "Paragraph E&nvironment...", false, kKindEnvironment, true, nullptr, 0},
        {32784, "&Bibliography...", true, kKindBibliography, true, "thebibliography", 0},
        {32785, "In&dex...", true, kKindIndex, true, "theindex", 0},
        {32786, "Table of &Contents...", true, kKindContents, true, "tableofcontents", 0},
        {32787, "S&hell File...", true, kKindShellDescriptor, false, "ShellDescriptor", 0},
        {32788, "M&ath...", true, kKindMath, true, "DefaultMath", 0},
        {32790, "External Macros...", true, kKindGlobalParams, false, "GlobalParameters", 0},
        {32789, "&Float Placement...", true, kKindGlobalParams, false, "GlobalParameters", 0},
        {32791, "List of &Figures...", true, kKindFloat, false, "figure", 0},
        {32792, "List of &Tables...", true, kKindFloat, false, "table", 1},
        {32793, "Floating Figure &Caption...", true, kKindFloat, false, "figure", 0},
        {32794, "Floating Table Capt&ion...", true, kKindFloat, false, "table", 1},
    };
    return table;
}

// The order here matters: the pages, the chooser and a first view exist before anything sends
// messages to them, and both separators exist before UpdateRecentFileMenu places entries between
// them.
CStylesmithFrame::CStylesmithFrame(CStylesmithDoc& doc, afx::CRecentFileList* recent, ChooseStyleFunction chooser)
    : doc_(doc), recent_(recent), chooser_(std::move(chooser))
{
    // The client area: a white area while no item is shown, else the
    // splitter with the chooser and the item view.
    client_ = new QStackedWidget(this);
    auto* blank = new CStylesmithView(client_);
    blank->setAutoFillBackground(true);
    QPalette white = blank->palette();
    white.setColor(QPalette::Window, Qt::white);
    blank->setPalette(white);
    // Added first, so the blank page has index 0 and the splitter, added below, index 1.
    // HideItemPane and the code that shows an item rely on these numbers.
    client_->addWidget(blank);
    splitter_ = new QSplitter(Qt::Horizontal, client_);
    // Neither pane can be dragged down to nothing, so the list and the view both stay reachable.
    splitter_->setChildrenCollapsible(false);
    itemChooser_ = new CVChooser(splitter_);
    itemChooser_->setMinimumWidth(118);
    // Both sinks lead to the same handler, so it makes no difference which of the two routes the
    // chooser uses for a message.
    itemChooser_->SetFrameSink([this](unsigned m, WPARAM w, LPARAM l) { return OnChooserMessage(m, w, l); });
    itemChooser_->SetMainWindowSink([this](unsigned m, WPARAM w, LPARAM l) { return OnChooserMessage(m, w, l); });
    splitter_->addWidget(itemChooser_);
    // A first view to stand in until an item command is run. It gives view_ a target for the save
    // and load messages that follow, and fills splitter index 1, the place OnItemCommand later
    // replaces.
    view_ = new CItemParamsView(kKindDocumentVariable, std::string(), splitter_);
    splitter_->addWidget(view_);
    // Index 1 is the item view: it takes the extra width when the window grows, while the chooser
    // keeps its own.
    splitter_->setStretchFactor(1, 1);
    client_->addWidget(splitter_);
    setCentralWidget(client_);
    itemChooser_->OnInitialUpdate();
    view_->OnInitialUpdate();
    // Loading 0 leaves the view without an item, so the save that HideItemPane sends next has no
    // item to write to.
    view_->SendMessage(WM_ITEM_LOAD, 0, 0);
    HideItemPane();
    file_ = menuBar()->addMenu("&File");
    auto add = [&](unsigned id, const char* text, const char* prompt, std::function<void()> handler) {
        QAction* action = CommandAction(id);
        action->setText(text);
        action->setStatusTip(prompt);
        file_->addAction(action);
        SetCommandHandler(id, std::move(handler));
    };
    add(kCommandOpen, "&Open...", "Opens a style", [this] {
        // Without a chooser function the path stays empty, which counts as cancelled. The wait
        // notice below lives until the handler ends and so covers the whole of OpenStyle.
        const std::string path = chooser_ ? chooser_(this) : std::string();
        if (path.empty()) return;
        const std::unique_ptr<QWidget> wait = ShowWaitNotice();
        OpenStyle(path);
    });
    add(kCommandSave, "&Save", "Saves the style", [this] {
        // The view's pending edits go into the item first, so that the file written next contains
        // them.
        SaveCurrentItem();
        Saved(doc_.OnFileSave());
    });
    add(kCommandSaveAs, "Save &As...", "Saves the style under a new name", [this] {
        SaveCurrentItem();
        Saved(doc_.OnFileSaveAs());
    });
    file_->addSeparator();
    // _Exit runs no destructors and no exit handlers, so the window, the document and ExitInstance
    // get no chance to write anything.
    add(kCommandAbandon, "A&bandon Changes", "Ends at once without saving anything", [] { std::_Exit(0); });
    recentSeparator_ = file_->addSeparator();
    exitSeparator_ = file_->addSeparator();
    add(kCommandExit, "E&xit", "Ends the style editor", [this] { close(); });
    if (recent_) {
        // Handlers are set for every slot of the list and not just for those filled now, so a
        // style added later works at once. With 4 slots and 2 entries, indexes 0 to 3 get handlers
        // and the menu shows 0 and 1.
        for (int i = 0; i < recent_->GetSize(); ++i)
            SetCommandHandler(kCommandRecentFirst + static_cast<unsigned>(i), [this, i] { OpenRecent(i); });
    }
    // The list also changes outside this class, through the application's hook for saved styles,
    // so the entries are rebuilt each time the menu is about to open.
    QObject::connect(file_, &QMenu::aboutToShow, this, [this] { UpdateRecentFileMenu(); });
    // The item commands.
    QMenu* items = menuBar()->addMenu("&Items");
    for (const ItemCommand& command : ItemCommandTable()) {
        // 32784 is the first single command in the table. The separator divides the commands that
        // list items from those that edit one fixed item.
        if (command.id == 32784) items->addSeparator();
        QAction* action = CommandAction(command.id);
        action->setText(command.text);
        action->setStatusTip(command.single ? "Edits the style's item of this kind" : "Lists the items of this kind");
        items->addAction(action);
        const unsigned id = command.id;
        SetCommandHandler(id, [this, id] { OnItemCommand(id); });
    }
    QMenu* base = menuBar()->addMenu("&Base");
    QAction* paper = CommandAction(kCommandPaperTrim);
    paper->setText("&Paper Size and Trim Size...");
    paper->setStatusTip("Edits the paper size and the trim size of the whole style");
    base->addAction(paper);
    SetCommandHandler(kCommandPaperTrim, [this] { OnPaperTrim(); });
    QAction* margins = CommandAction(kCommandMargins);
    margins->setText("&Margins...");
    margins->setStatusTip("Edits the margins and type area of the base page layout");
    base->addAction(margins);
    // The argument is the page on which the layout sheet opens: 0 for margins, 1 for columns, and
    // 2 to 5 for the entries of layoutPages below.
    SetCommandHandler(kCommandMargins, [this] { OnBaseMargins(0); });
    QAction* columns = CommandAction(kCommandColumns);
    columns->setText("&Columns...");
    columns->setStatusTip("Edits the columns and the margin column of the base page layout");
    base->addAction(columns);
    SetCommandHandler(kCommandColumns, [this] { OnBaseMargins(1); });
    const struct {
        unsigned id;
        const char* text;
        const char* prompt;
        int page;
    } layoutPages[] = {
        {kCommandHeadFootContent, "&Head/Foot Content...", "Edits what the running heads and feet print", 2},
        {kCommandHeadFootDimensions, "Head/Foot &Dimensions...", "Edits the heights of the running heads and feet", 3},
        {kCommandFootnotes, "&Footnotes...", "Edits the footnotes of the base page layout", 4},
        {kCommandMarginNotes, "Margin &Notes...", "Edits the margin notes of the base page layout", 5},
    };
    for (const auto& entry : layoutPages) {
        QAction* action = CommandAction(entry.id);
        action->setText(entry.text);
        action->setStatusTip(entry.prompt);
        base->addAction(action);
        // The handler outlives layoutPages, which is local to the constructor, so it keeps its own
        // copy of the page number.
        const int page = entry.page;
        SetCommandHandler(entry.id, [this, page] { OnBaseMargins(page); });
    }
    QAction* body = CommandAction(kCommandBodyParagraph);
    body->setText("Body Text &Paragraph Format...");
    body->setStatusTip("Edits the paragraph format of the body text");
    base->addAction(body);
    SetCommandHandler(kCommandBodyParagraph, [this] { OnBodyTextParagraph(); });
    auto addBase = [&](unsigned id, const char* text, const char* prompt, std::function<void()> handler) {
        QAction* action = CommandAction(id);
        action->setText(text);
        action->setStatusTip(prompt);
        base->addAction(action);
        SetCommandHandler(id, std::move(handler));
    };
    addBase(kCommandBodyFont, "Body &Text Font...", "Chooses the font of the body text", [this] { OnBodyTextFont(); });
    base->addSeparator();
    addBase(kCommandSchemeEditor, "Font &Scheme Editor...", "Creates, edits and deletes font schemes", [this] { OnFontSchemeEditor(); });
    addBase(kCommandSelectScheme, "Select Font S&cheme...", "Switches the style to another font scheme", [this] { OnSelectFontScheme(); });
    // Created before the Help menu, though filled after it, because menus appear on the bar in the
    // order they are added.
    QMenu* preview = menuBar()->addMenu("&Preview");
    QMenu* help = menuBar()->addMenu("&Help");
    QAction* recentWarnings = CommandAction(kCommandRecentWarnings);
    recentWarnings->setText("Recent &Warnings...");
    recentWarnings->setStatusTip("Shows the warnings of late, one at a time");
    help->addAction(recentWarnings);
    SetCommandHandler(kCommandRecentWarnings, [] {
        RecentWarningsDlg dialog(GetWarningsFilePath());
        dialog.DoModal();
    });
    QAction* about = CommandAction(kCommandAbout);
    about->setText("&About Style Editor...");
    about->setStatusTip("Shows the program's version");
    help->addAction(about);
    SetCommandHandler(kCommandAbout, [] {
        CAboutDlg dialog;
        RunModal(dialog);
    });
    QAction* userDocument = CommandAction(kCommandPreviewUserDocument);
    userDocument->setText("Preview &User Document...");
    userDocument->setStatusTip("Typesets a document of yours with the style as it stands");
    preview->addAction(userDocument);
    SetCommandHandler(kCommandPreviewUserDocument, [this] {
        std::string path;
        // An installed chooseDocument_ takes the place of the file dialog; an empty path means
        // cancelled in both cases.
        if (chooseDocument_) {
            path = chooseDocument_(this);
        } else {
            path = QFileDialog::getOpenFileName(this, "Preview User Document", GetDocsFolder().c_str(),
                                                "LaTeX Files (*.tex);;All Files (*)", nullptr, QFileDialog::DontUseNativeDialog)
                       .toStdString();
        }
        if (path.empty()) return;
        // Kept because timerEvent hands this path to RunPreviewViewer after the command has
        // returned.
        userDocument_ = path;
        SetDocsFolder(FolderOf(path));
        RunPreviewTeX(this, path, false);
    });
    CreateStatusBar(this);
    resize(760, 520);
    UpdateTitle();
    UpdateRecentFileMenu();
}

// Counterpart of the CreateStatusBar call in the constructor.
CStylesmithFrame::~CStylesmithFrame() { DestroyStatusBar(); }

void CStylesmithFrame::UpdateTitle() { setWindowTitle(QString::fromLatin1((doc_.GetTitle() + " - Style Editor").c_str())); }

// Takes out the action of every slot and puts back those that have an entry, so the menu follows a
// list that has grown, shrunk or changed order. Without a recent list both loops do nothing and
// the second separator is hidden.
void CStylesmithFrame::UpdateRecentFileMenu()
{
    // The entries lie between the two separators; without entries the
    // second separator is hidden so that the menu shows one.
    for (int i = 0; recent_ && i < recent_->GetSize(); ++i)
        file_->removeAction(CommandAction(kCommandRecentFirst + static_cast<unsigned>(i)));
    const int count = recent_ ? static_cast<int>(recent_->Entries().size()) : 0;
    for (int i = 0; i < count; ++i) {
        QAction* action = CommandAction(kCommandRecentFirst + static_cast<unsigned>(i));
        action->setText(QString::fromLocal8Bit(recent_->MenuText(i).c_str()));
        action->setStatusTip("Opens this style");
        // Each action goes directly before the same separator, and so after the one inserted
        // before it, which keeps the list's order.
        file_->insertAction(exitSeparator_, action);
    }
    exitSeparator_->setVisible(count > 0);
}

// False means that the new style did not open. By then the item pane is already hidden, but the
// title and the recent list have not been touched for the new path.
bool CStylesmithFrame::OpenStyle(const std::string& path)
{
    // The question is put only when the document is modified, since && skips the message box
    // otherwise.
    if (doc_.IsModified() && afx::AfxMessageBox("Save changes to " + doc_.GetTitle() + "?", afx::MB_YESNO) == afx::IDYES) {
        doc_.OnFileSave();
    }
    // The view lets go of its item: the open style's items may be gone
    // after the next collection.
    HideItemPane();
    view_->SendMessage(WM_ITEM_LOAD, 0, 0);
    if (!doc_.OnOpenDocument(path)) return false;
    // The path comes from the document and not from the argument, so the list holds the name the
    // document itself goes by.
    if (recent_) recent_->Add(doc_.GetPathName());
    UpdateTitle();
    UpdateRecentFileMenu();
    return true;
}

void CStylesmithFrame::OpenRecent(int index)
{
    // Handlers exist for empty slots too, so the index is checked against the entries there are
    // now.
    if (!recent_ || index < 0 || index >= static_cast<int>(recent_->Entries().size())) return;
    // OpenStyle can change the list, so it works on a copy of the path and not on a reference into
    // the list.
    const std::string path = recent_->Entries()[static_cast<std::size_t>(index)];
    // A style that no longer opens leaves the list.
    if (!OpenStyle(path)) {
        recent_->Remove(index);
        UpdateRecentFileMenu();
    }
}

// Common end of Save and Save As. The title is set again because Save As can give the document
// another name; a save that fails or is cancelled leaves everything as it was.
void CStylesmithFrame::Saved(bool ok)
{
    if (!ok) return;
    UpdateTitle();
    UpdateRecentFileMenu();
    ShowStatusMessage("Saved " + doc_.GetPathName());
}

// ---- Item commands ------------------------------------------------------------------

LRESULT CStylesmithFrame::SaveCurrentItem() { return view_ ? view_->SendMessage(WM_ITEM_SAVE, 0, 0) : 1; }

// Saves while the view still has its item. The view is not destroyed and keeps that item; callers
// that need it released send WM_ITEM_LOAD with 0 afterwards, as OpenStyle does.
void CStylesmithFrame::HideItemPane()
{
    SaveCurrentItem();
    client_->setCurrentIndex(0);
}

bool CStylesmithFrame::IsItemPaneShown() const { return client_->currentWidget() == splitter_; }

// Shows the list and view for one row of the table. False means that the id is unknown or that the
// present view refused to save; in both cases the pane stays as it was, because nothing is changed
// before that test.
bool CStylesmithFrame::OnItemCommand(unsigned id)
{
    const ItemCommand* command = nullptr;
    for (const ItemCommand& c : ItemCommandTable()) {
        if (c.id == id) command = &c;
    }
    if (!command || SaveCurrentItem() == 0) return false;
    // WM_ITEM_NEW creates items of currentKind_. kKindDummy has no case in CreateItemOfKind, so
    // nothing can be created while a single item is being edited.
    currentKind_ = command->single ? kKindDummy : command->kind;
    if (!command->single) {
        itemChooser_->ResetList();
        if (StyleItemSet* style = GetCurrentStyle()) {
            for (CStyleItem* item : *style) {
                // rfind with position 0 matches only at the start of the name, so "@x" is left out
                // of the list while "a@b" would be shown.
                if (item->GetKind() == command->kind && item->Name().rfind('@', 0) != 0) itemChooser_->AddItem(item->Name(), item);
            }
        }
    }
    // Set before the view is loaded below, which asks the chooser for its current item.
    itemChooser_->SetSingleMode(command->single);
    itemChooser_->EnablePreview(command->preview);
    // The new view takes the place of the old one.
    // Kinds without a form of their own show every parameter as text.
    CWYRFormView* view = CreateItemCommandView(command->id);
    if (!view) view = CreateItemKindView(command->kind);
    if (!view) view = CreateMoreKindView(command->kind);
    if (!view) view = new CItemParamsView(command->kind, command->single ? command->fixed : std::string());
    // replaceWidget gives the new view to the splitter and leaves the old one without a parent, so
    // the old view has to be deleted here. Its edits were saved at the top of the method.
    splitter_->replaceWidget(1, view);
    delete view_;
    view_ = view;
    view_->OnInitialUpdate();
    // The load value tells a shared form which variant to fill, for example 1 for "table" and 0
    // for "figure".
    view_->SendMessage(WM_ITEM_LOAD, command->load, ItemParam(itemChooser_->GetCurrentItem()));
    client_->setCurrentIndex(1);
    view_->show();
    return true;
}

// As in the other dialog commands that return bool, false means only that the view refused to
// save. A style without the needed item gives a warning and still counts as handled.
bool CStylesmithFrame::OnPaperTrim()
{
    if (SaveCurrentItem() == 0) return false;
    HideItemPane();
    CPaperTrim dialog(this);
    // dynamic_cast yields null both for a missing item and for one of another type, so the one
    // test below covers both.
    dialog.m_pGlobals = dynamic_cast<CGlobalParams*>(GetGlobalParameters());
    if (!dialog.m_pGlobals) {
        ReportWarning("The style has no global parameters.");
        return true;
    }
    dialog.DoModal();
    return true;
}

// Serves all the menu entries that edit the base page layout; they differ only in the page shown
// first. The sheet needs both the global parameters and the page setup they refer to, and a lack
// of either ends in the same warning.
bool CStylesmithFrame::OnBaseMargins(int firstPage)
{
    if (SaveCurrentItem() == 0) return false;
    HideItemPane();
    auto* global = dynamic_cast<CGlobalParams*>(GetGlobalParameters());
    auto* page = global ? dynamic_cast<CPageSetup*>(global->GenericPageSetup.Item()) : nullptr;
    if (!page) {
        ReportWarning("The style has no base page setup.");
        return true;
    }
    CLayoutSheet sheet("Base Page Layout", page, global, this, firstPage, 0);
    sheet.DoModal();
    return true;
}

bool CStylesmithFrame::OnBodyTextParagraph()
{
    if (SaveCurrentItem() == 0) return false;
    HideItemPane();
    StyleItemSet* style = GetCurrentStyle();
    ItemCell cell = GetBodyTextParagraph();
    // The cell itself is tested before it is dereferenced, and then the type of its item, which is
    // what permits the static_cast further down.
    if (!style || !cell || !dynamic_cast<CParagraph*>(*cell)) {
        ReportWarning("The style has no body-text paragraph.");
        return true;
    }
    // The sheet edits a paragraph of the body text's own, never a named
    // one that other items share.
    if ((*cell)->Name().rfind('@', 0) != 0) {
        // A paragraph whose name starts with "@" is edited in place; any other is copied first.
        // The global parameters and the body-text setting must both be pointed at the copy, or one
        // of them would go on using the shared paragraph.
        cell = style->DefineAnonymousCopy(cell);
        if (auto* global = dynamic_cast<CGlobalParams*>(GetGlobalParameters())) global->GenericParagraph.SetRef(cell);
        SetBodyTextParagraph(cell);
    }
    CParaSheet sheet("Body Text Paragraph Format", static_cast<CParagraph*>(*cell), nullptr, 0, 0, nullptr, 0, nullptr);
    sheet.DoModal();
    return true;
}

bool CStylesmithFrame::OnBodyTextFont()
{
    if (SaveCurrentItem() == 0) return false;
    HideItemPane();
    ItemCell cell = GetBodyTextFont();
    // The cell may be empty, so it is tested before the item in it is looked at.
    auto* font = cell ? dynamic_cast<CFontNFSS*>(*cell) : nullptr;
    if (!font) {
        ReportWarning("The style has no body-text font.");
        return true;
    }
    CFontSelect dialog("Body Text Font", font, this);
    dialog.DoModal();
    return true;
}

bool CStylesmithFrame::OnFontSchemeEditor()
{
    if (SaveCurrentItem() == 0) return false;
    HideItemPane();
    CFSSheet sheet("Font Scheme", this, 0);
    sheet.DoModal();
    return true;
}

void CStylesmithFrame::OnSelectFontScheme()
{
    CFSSelect dialog;
    dialog.DoModal();
}

// Moves the view to another item of the same kind. The old item is saved first, and 0 tells the
// caller that the view refused and still shows it.
LRESULT CStylesmithFrame::OnItemSelect(CStyleItem* item)
{
    if (SaveCurrentItem() == 0) return 0;
    view_->SendMessage(WM_ITEM_LOAD, 0, ItemParam(item));
    client_->setCurrentIndex(1);
    return 1;
}

// The result tells the chooser whether its request was carried out: 0 for refused, cancelled or
// unknown.
LRESULT CStylesmithFrame::OnChooserMessage(unsigned message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ITEM_SELECT: return OnItemSelect(ParamItem(lParam));
    case WM_ITEM_NEW: {
        // Saving comes before the name is asked for, so a view that refuses to let go stops the
        // command before the user has typed anything.
        if (SaveCurrentItem() == 0) return 0;
        StyleItemSet* style = GetCurrentStyle();
        if (!style) return 0;
        std::string name;
        for (;;) {
            // The loop asks again until the name is valid and free, or the prompt is cancelled. An
            // installed askName_ replaces the dialog and gets the rejected name back in the same
            // string.
            if (!askName_) {
                CNewItemName ask(this);
                if (ask.DoModal() != 1) return 0;
                name = ask.m_strName;
            } else if (!askName_(this, name)) {
                return 0;
            }
            if (!IsValidItemName(name)) {
                ReportWarning("Item names consist of letters only.");
                continue;
            }
            CStyleItem* existing = style->FindItem(name);
            // A name held only by an item of kKindUnknown counts as free, so the new item can be
            // defined under it.
            if (existing && existing->GetKind() != kKindUnknown) {
                ReportWarning("That name is already in use.");
                continue;
            }
            break;
        }
        CStyleItem* item = CreateItemOfKind(currentKind_, name);
        if (!item) return 0;
        // Lists and divisions need counters of their own. These are created before the defaults
        // are set and before the item joins the style.
        if (auto* list = dynamic_cast<CListEnv*>(item)) list->CreateCounters();
        if (auto* division = dynamic_cast<CDivision*>(item)) division->CreateCounter();
        item->SetDefaults();
        style->DefineItem(item);
        MarkStyleModified();
        // The item joins the list and the view only after the style has it, so both show an item
        // that is already defined.
        itemChooser_->AddItem(name, item);
        view_->SendMessage(WM_ITEM_LOAD, 0, ItemParam(item));
        client_->setCurrentIndex(1);
        return 1;
    }
    case WM_ITEM_DELETE: {
        // wParam carries the item to delete and lParam the one to show afterwards.
        CStyleItem* doomed = reinterpret_cast<CStyleItem*>(wParam);
        // The view moves to the next item before the removal; otherwise its next save would go to
        // an item no longer in the style. If the view refuses to save, nothing is deleted.
        if (OnItemSelect(ParamItem(lParam)) == 0) return 0;
        StyleItemSet* style = GetCurrentStyle();
        if (style && style->RemoveItem(doomed)) {
            MarkStyleModified();
            return 1;
        }
        // The style did not remove the item, so the view goes back to it.
        OnItemSelect(doomed);
        return 0;
    }
    case WM_ITEM_HELP:
    case WM_ITEM_PREVIEW:
    case WM_ITEM_APPLY:
    // These requests concern only the item on show, so they go to the view unchanged and its
    // answer becomes the result.
    case WM_ITEM_REVERT: return view_->SendMessage(message, 0, 0);
    default: return 0;
    }
}

void CStylesmithFrame::timerEvent(QTimerEvent* event)
{
    // Passes on the timer's id together with the document path last stored by the Preview User
    // Document command.
    RunPreviewViewer(this, event->timerId(), userDocument_, false);
    afx::CFrameWnd::timerEvent(event);
}
