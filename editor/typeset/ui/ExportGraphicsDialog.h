// How the pictures of a document are converted and named when it is
// exported or typeset: the record of one export's fifteen settings, the
// export graphics dialog that edits a copy of it, the dialog that chooses
// the template by which exported picture files are named and the dialog
// that edits the named sets of picture types.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TypesetPass.h"
#include "platform/res/Resources.h"

class QComboBox;

// A conversion rule: 0 keep the picture's own type, 1 do not export it, 2
// convert it to the target type (an extension such as ".png").
struct ExportGraphicsRule {
    int type = 0;
    std::string target;
};

// A named set of picture types (extensions joined by "|") with its rule.
struct ExportTypeSet {
    ExportGraphicsRule rule{2, {}};
    std::string name;
    std::string members;
};

// The settings of one export, by their key ids (0: the export has no such
// setting): section, conversion mode, the rules for all pictures, bitmaps
// and metafiles, the named sets (instances), alternate type, default type,
// templates 1-3, folder name, flag 1, flag 2, number.
struct ExportGraphicsRecord {
    enum Key {
        kSection,
        kMode,
        kAll,
        kBitmap,
        kMetafile,
        kSets,
        kAlternate,
        kDefault,
        kTemplate1,
        kTemplate2,
        kTemplate3,
        kFolder,
        kFlag1,
        kFlag2,
        kNumber,
        kKeyCount
    };
    static constexpr const char* kDefaultTemplate = "%s__%d|<documentName>|<graphicsIndex>";
    // The programs' four exports: HTML, RTF, PDF typesetting, LaTeX typesetting.
    static const std::array<int, kKeyCount> kHtmlKeys, kRtfKeys, kPdfKeys, kLatexKeys;

    std::array<int, kKeyCount> keys{};
    int mode = 0;
    std::string defaultType = ".png", alternateType = ".png";
    std::string templates[3] = {kDefaultTemplate, kDefaultTemplate, kDefaultTemplate};
    std::string folder;
    bool flag1 = false, flag2 = false;
    int number = 0;
    // All pictures, bitmaps, metafiles.
    ExportGraphicsRule rules[3];
    std::vector<ExportTypeSet> sets;

    bool Has(Key key) const { return keys[key] != 0; }
    void Load(lw::typeset::PassSettings& settings);
    void Save(lw::typeset::PassSettings& settings) const;
    // Everything but the key ids.
    void CopyValues(const ExportGraphicsRecord& other);
};

// A picture type that may be an export target: its extension and what the
// graphics service calls it.
struct ExportPictureType {
    std::string extension;
    std::string description;
};

class CExportGraphicsDlg : public QDialog {
public:
    // Alert ids: a folder name with a character a file name may not hold,
    // a type the pictures cannot be exported as.
    static constexpr unsigned kBadFolderName = 5270, kCannotExportAs = 5271;

    // kind: 1 PDF typesetting, 2 LaTeX typesetting, 3 RTF, 4 HTML; types:
    // the graphics service's export types.
    CExportGraphicsDlg(QWidget* parent, lwp::ModuleHandle templates, lw::typeset::PassSettings& settings,
                       const ExportGraphicsRecord& record, int kind, bool pdfOnly, bool enableDefault,
                       std::vector<ExportPictureType> types);
    const ExportGraphicsRecord& Record() const { return record_; }
    // The display text of a type ("*.png (PNG picture)") and back.
    std::string DisplayText(const std::string& extension) const;
    std::string ExtensionOf(const std::string& display) const;
    // The naming dialog, run for a template; replaceable in tests.
    std::function<bool(std::string& text, bool allowFileNames)> editTemplate;
    // The picture types a named set may gather (the types pictures are read
    // from); the export types when none are given.
    void SetMemberTypes(std::vector<ExportPictureType> types) { memberTypes_ = std::move(types); }
    // The sets dialog, run on a copy of the sets; replaceable in tests.
    std::function<int(class CExportGraphicsModifySetsDlg& dialog)> runSets;
    // The Sets button: edits the named sets, starting on the one shown.
    void EditSets();

    void accept() override;

private:
    ExportGraphicsRule* CurrentRule();
    void ShowValues();
    void TakeValues();
    void Refresh();
    void Switch();
    bool Exportable(const std::string& extension) const;
    bool ValidateType(const std::string& extension, QWidget* focus);
    void FillTypeCombo(QComboBox* combo);

    lw::typeset::PassSettings& settings_;
    lwp::ModuleHandle templates_;
    ExportGraphicsRecord record_;
    bool enableDefault_;
    std::vector<ExportPictureType> types_;  // the targets the filter lets through
    std::vector<ExportPictureType> allTypes_;
    std::vector<ExportPictureType> memberTypes_;
    int stateSection_ = 1286, selectorKey_ = 1287, setNameKey_ = 1288;
    int selector_ = 0;
    std::string setName_;
    ExportGraphicsRule* shown_ = nullptr;
};

// The template exported picture files are named by: five fixed ones.
class CExportGraphicsNamingDlg : public QDialog {
public:
    static constexpr unsigned kNoticeCaption = 4696, kNoticeMessage = 5247;
    static const char* const kTemplates[5];

    CExportGraphicsNamingDlg(QWidget* parent, lwp::ModuleHandle templates, bool allowFileNames, std::string text,
                             std::function<int()> confirmFileNames = {});
    // The radio a template text stands for.
    static int IndexOf(const std::string& text, bool allowFileNames);
    const std::string& Text() const { return text_; }
    void accept() override;

private:
    bool allowFileNames_;
    std::string text_;
    std::function<int()> confirm_;
};

// The named sets of picture types of one export, each converted by a rule
// of its own: their order, names and member types. A new set starts with
// the rule of the entry the dialog is made with. Set names are not empty
// and differ (without case); a name is checked as the name field is left.
class CExportGraphicsModifySetsDlg : public QDialog {
public:
    // A set name refused: the text of a label of the template.
    static constexpr unsigned kNameAlert = 5272;
    enum Mode { kBrowse = 0, kModify = 1, kNew = 2 };

    // entry: the set to start on (or a prepared new one, whose rule new
    // sets take); sets: a copy of the export's sets; startName: the set
    // selected first (entry's name when empty); types: what the type lists
    // offer.
    CExportGraphicsModifySetsDlg(QWidget* parent, lwp::ModuleHandle templates, const ExportTypeSet& entry, std::vector<ExportTypeSet> sets,
                                 const std::string& startName, std::vector<ExportPictureType> types);
    // After OK: the sets in their new order, and the name of the set that
    // was current (empty when none).
    const std::vector<ExportTypeSet>& Sets() const { return sets_; }
    const std::string& ChosenName() const { return chosenName_; }
    int CurrentMode() const { return mode_; }
    // A type's display text ("*.png (PNG picture)") and back (empty when
    // no type has that text).
    std::string DisplayText(const std::string& extension) const;
    std::string ExtensionOf(const std::string& display) const;

    // The buttons and the name field, as their ids drive them.
    void Move(int by);
    void Modify();
    void New();
    void Delete();
    void MoveTypes(bool add);
    // The name field left: false when its name was refused.
    bool NameLeft();
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ExportTypeSet* Current();
    void StoreCurrent();
    void FollowSelection();
    void FillTypes();
    void ShowName();
    void Refresh();
    void SetChosen(int row);

    ExportTypeSet template_;
    ExportTypeSet new_;
    std::vector<ExportTypeSet> sets_;
    std::vector<ExportPictureType> types_;
    std::string chosenName_;
    int mode_ = kBrowse;
    int current_ = -1;
    bool checking_ = false;
};
