// The dialogs of BibTeX documents: the document's bibliography scheme, the
// bibliography object (a style and database files), the citation with its
// key typed or picked from a database, and the database browser with its
// search options and the full text of one entry.
//
// Scheme 1 is a manual bibliography; schemes 2 and 3 are BibTeX with the
// first or the second pair of folders (databases, styles) of the settings.
#pragma once

#include <QDialog>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BibDatabase.h"
#include "DlgView.h"

class CSpinEdit;
class DocumentProperties;
class EngineRequest;
class IniDbase;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace bib {
constexpr int kFolderSection = 658;
constexpr int kBrowserSection = 916, kSchemeKey = 917, kTypesKey = 918, kSearchKey = 919;
constexpr unsigned kDatabaseExtension = 4350, kStyleExtension = 4351;
// Document information slot of the scheme (a number).
constexpr int kSchemeSlot = 8;

// The scheme the document information holds; -1 when it holds none.
int DocumentScheme(const DocumentProperties* properties);
// The database folder of a scheme; scheme 3 falls back to 2 (and scheme
// says so) when its folder is not set.
std::string DatabaseFolder(IniDbase* settings, int& scheme);
std::string StyleFolder(IniDbase* settings, int scheme);
// The names of the folder's files ending in the extension (any case),
// sorted; with the extension unless stripped.
std::vector<std::string> FolderFiles(const std::string& folder, const std::string& extension, bool strip);
std::string ReadSetting(IniDbase* settings, int section, int key);
void WriteSetting(IniDbase* settings, int section, int key, const std::string& text);
// The types and fields the search options offer, for a scheme.
std::vector<std::string> OfferedTypes(IniDbase* settings, int scheme);
std::vector<std::string> OfferedFields(IniDbase* settings, int scheme);
// The browser's filter from the settings.
BibFilter FilterOf(IniDbase* settings);
}  // namespace bib

// The document's bibliography scheme.
class CBibSchemeDlg : public QDialog {
public:
    static constexpr unsigned kManual = 6079, kFirst = 6080, kSecond = 6081;
    CBibSchemeDlg(QWidget* parent, DocumentProperties* properties, IniDbase* settings);
    int Scheme() const;
    void accept() override;

private:
    DocumentProperties* properties_;
    IniDbase* settings_;
};

// The bibliography object's style and databases. Its text is the style
// then each database without its extension, comma-separated.
class CBibTeXObjectDlg : public QDialog {
public:
    static constexpr unsigned kDatabases = 6064, kStyles = 6065;
    // The text holds at most this many bytes with its terminator.
    static constexpr std::size_t kTextLimit = 160;
    static constexpr int kMaxDatabases = 24;
    CBibTeXObjectDlg(QWidget* parent, int scheme, IniDbase* settings, bool modify, const std::string& text);
    const std::string& Text() const { return text_; }
    int Scheme() const { return scheme_; }
    QListWidget* Databases() const;
    QListWidget* Styles() const;
    // The text of the selection; empty when a style or a database is
    // missing.
    std::string SelectionText() const;
    void accept() override;

private:
    int scheme_;
    std::string text_;
};

class CBibSearchOptionsDlg : public QDialog {
public:
    static constexpr unsigned kTypes = 6064, kFields = 6065, kText = 6038, kCase = 6104;
    static constexpr std::size_t kTextLimit = 64;
    CBibSearchOptionsDlg(QWidget* parent, int scheme, IniDbase* settings);
    bool Changed() const { return changed_; }
    QListWidget* Types() const;
    QListWidget* Fields() const;
    QLineEdit* SearchText() const;
    QCheckBox* MatchCase() const;
    void accept() override;

private:
    IniDbase* settings_;
    std::string field_, text_, types_;
    bool caseSensitive_ = false;
    bool changed_ = false;
};

class CBibEntryDlg : public QDialog {
public:
    static constexpr unsigned kLines = 6064;
    // The entry's lines; false (nothing to show) when none.
    CBibEntryDlg(QWidget* parent, const std::vector<std::string>& lines);
    QListWidget* Lines() const;
};

class CBibBrowserDlg : public QDialog {
public:
    static constexpr unsigned kList = 6065, kSearch = 6068, kView = 6069, kPage = 6040, kPageArrows = 6211, kPageLabel = 6013,
                              kCounts = 6012, kDescription = 6019;
    CBibBrowserDlg(QWidget* parent, int scheme, IniDbase* settings, const std::string& database);
    ~CBibBrowserDlg() override;
    // After OK: the chosen key.
    const std::string& Key() const { return key_; }
    QListWidget* List() const;
    CSpinEdit* PageEdit() const { return page_; }
    bool PageControlsShown() const;
    BibDatabase& Database() { return database_; }
    int CurrentPage() const { return current_; }
    // The search options, then a new scan when they changed.
    void SearchOptions();
    void ViewEntry();
    void accept() override;

private:
    void LoadFilter();
    void Rescan();
    void ShowPage(int page);
    void ShowPageControls(bool shown);
    void OnPageText();
    QString TemplateText(unsigned id) const;

    int scheme_;
    IniDbase* settings_;
    std::string key_;
    BibDatabase database_;
    CSpinEdit* page_ = nullptr;
    int current_ = -1;
    bool rangeSet_ = false;
    bool inPageText_ = false;
    std::string countFormat_;
};

// The citation of a BibTeX document.
class CBibTeXCitationDlg : public CDlgView {
public:
    static constexpr unsigned kKey = 6038, kDatabases = 6064, kBrowse = 6068, kNoRemark = 6104, kRemarkLabel = 6012;
    static constexpr std::int32_t kViewKind = 4227;
    static constexpr int kSection = 1162, kLastDatabaseKey = 1163;

    CBibTeXCitationDlg(LumenwriteView* ownerView, int scheme, IniDbase* settings, bool modify);
    void SetKeyText(const std::string& key) { key_ = key; }
    void SetNoRemark(bool on) { noRemark_ = on; }
    int Scheme() const { return scheme_; }
    QLineEdit* KeyEdit() const { return keyEdit_; }
    QListWidget* DatabaseList() const { return databases_; }
    QPushButton* BrowseButton() const { return browse_; }
    QCheckBox* NoRemarkBox() const { return noRemarkBox_; }
    QPushButton* OkButton() const { return ok_; }
    // The database browser on the selected database; its key, when it
    // closes with OK, becomes the citation's key.
    void Browse();
    // The request OK executes; null (after the alert) when the key is refused.
    std::unique_ptr<EngineRequest> MakeRequest();
    static bool IsValidKey(const std::string& key);

    bool RunInFrame(bool show, bool titleGiven) override;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    QWidget* ViewPlaceholder(unsigned index) override;
    void OnOK() override;

private:
    void UpdateRemark();

    int scheme_;
    IniDbase* settings_;
    bool modify_;
    bool noRemark_ = false;
    std::string key_;
    QLineEdit* keyEdit_ = nullptr;
    QListWidget* databases_ = nullptr;
    QPushButton* browse_ = nullptr;
    QCheckBox* noRemarkBox_ = nullptr;
    QLabel* remarkLabel_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Opened from the view: the BibTeX citation dialog (request: the citation
// edited, or null), the scheme dialog and the bibliography object dialog
// (request ReqEditBibliography when an object is edited, or null).
bool OpenBibTeXCitationDialog(LumenwriteView& view, const EngineRequest* request, int scheme, IniDbase* settings);
bool RunBibSchemeDialog(LumenwriteView& view, IniDbase* settings);
bool RunBibTeXObjectDialog(LumenwriteView& view, const EngineRequest* request, IniDbase* settings);
