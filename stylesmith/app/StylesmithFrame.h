// The style editor's main window: its File menu (with the recent styles),
// its status bar and its title.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ItemFormView.h"

#include "platform/afx/Afx.h"

class CStylesmithDoc;
class CVChooser;
class QSplitter;
class QStackedWidget;

// Command ids of the File menu.
inline constexpr unsigned kCommandOpen = 32853;
inline constexpr unsigned kCommandSave = 57603;
inline constexpr unsigned kCommandSaveAs = 57604;
inline constexpr unsigned kCommandAbandon = 32900;
inline constexpr unsigned kCommandExit = 57665;
inline constexpr unsigned kCommandRecentFirst = 57616;
inline constexpr unsigned kCommandPreviewUserDocument = 32839;
// Commands of the Base menu.
inline constexpr unsigned kCommandMargins = 32808;
inline constexpr unsigned kCommandColumns = 32815;
inline constexpr unsigned kCommandPaperTrim = 32800;
inline constexpr unsigned kCommandHeadFootContent = 32809;
inline constexpr unsigned kCommandHeadFootDimensions = 32816;
inline constexpr unsigned kCommandFootnotes = 32813;
inline constexpr unsigned kCommandMarginNotes = 32814;
inline constexpr unsigned kCommandBodyParagraph = 32810;
inline constexpr unsigned kCommandBodyFont = 32811;
inline constexpr unsigned kCommandRecentWarnings = 32849;
inline constexpr unsigned kCommandAbout = 57664;
inline constexpr unsigned kCommandSchemeEditor = 32822;
inline constexpr unsigned kCommandSelectScheme = 32855;

// The item commands: one per kind of item listed in the chooser, and one per
// item a style has once.
struct ItemCommand {
    unsigned id;
    const char* text;
    bool single;  // one fixed item: the chooser is disabled
    int kind;  // the items listed (22 for a fixed item)
    bool preview;  // the chooser's Preview button is enabled
    const char* fixed;  // the fixed item's name (single commands)
    WPARAM load;  // the first parameter of the view's load message
};
const std::vector<ItemCommand>& ItemCommandTable();

// Asks for a new item's name; false when cancelled.
using ItemNameFunction = std::function<bool(QWidget* parent, std::string& name)>;

// Asks for a style file to open; an empty text when cancelled.
using ChooseStyleFunction = std::function<std::string(QWidget* parent)>;

class CStylesmithFrame : public afx::CFrameWnd {
public:
    // recent: the application's recent-file list (may be null).
    CStylesmithFrame(CStylesmithDoc& doc, afx::CRecentFileList* recent, ChooseStyleFunction chooser);
    ~CStylesmithFrame() override;

    void UpdateTitle();
    // Opens a style in place of the open one (asking to save changes
    // first); false when it did not open.
    bool OpenStyle(const std::string& path);
    // The recent entries of the File menu, rebuilt from the list.
    void UpdateRecentFileMenu();
    QMenu* FileMenu() const { return file_; }

    // The item commands and the chooser's requests.
    bool OnItemCommand(unsigned id);
    LRESULT SaveCurrentItem();
    void HideItemPane();
    LRESULT OnChooserMessage(unsigned message, WPARAM wParam, LPARAM lParam);
    LRESULT OnItemSelect(CStyleItem* item);
    // The Base menu's sheets: the base page setup's layout and the
    // body-text paragraph format; false when the view refused to be left.
    bool OnBaseMargins(int firstPage = 0);
    bool OnPaperTrim();
    bool OnBodyTextParagraph();
    bool OnBodyTextFont();
    bool OnFontSchemeEditor();
    void OnSelectFontScheme();
    void SetItemNameFunction(ItemNameFunction ask) { askName_ = std::move(ask); }
    // Asks for the user's document to preview with the style; an empty
    // text when cancelled.
    void SetPreviewDocumentChooser(ChooseStyleFunction choose) { chooseDocument_ = std::move(choose); }
    const std::string& UserDocument() const { return userDocument_; }

    CVChooser* Chooser() const { return itemChooser_; }
    CWYRFormView* ItemView() const { return view_; }
    int CurrentKind() const { return currentKind_; }
    bool IsItemPaneShown() const;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void Saved(bool ok);
    void OpenRecent(int index);

    CStylesmithDoc& doc_;
    afx::CRecentFileList* recent_;
    ChooseStyleFunction chooser_;
    QMenu* file_ = nullptr;
    QAction* recentSeparator_ = nullptr;
    QAction* exitSeparator_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QStackedWidget* client_ = nullptr;
    CVChooser* itemChooser_ = nullptr;
    CWYRFormView* view_ = nullptr;
    int currentKind_ = 0;
    ItemNameFunction askName_;
    ChooseStyleFunction chooseDocument_;
    std::string userDocument_;
};
