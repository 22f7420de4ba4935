// Tools > Preferences: the user setup sheet. Its pages read the program's
// settings when first shown and, on OK, write what they show back and hand
// the values the program keeps in memory to it, so that a change takes
// effect at once. The sheet reopens on the page that was in front.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FileSpec.h"
#include "NewFromShell.h"
#include "PropertySheet.h"

class CColorCombo;
class CSpinEdit;
class DefaultFrameSettings;
class LumenwriteApp;
class QComboBox;
class QListWidget;

// Language, titles, the session record and two list sizes.
class CGeneralPage : public CLWZPropertyPage {
public:
    CGeneralPage();
    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

    // The language codes of the interface bundles in folder (the bundle
    // name with its language letters), in the folder's sorted order.
    static std::vector<std::string> InterfaceLanguages(const std::string& folder);
    // The colour of the view's marks as stored: "12r,34g,56b" (with
    // ",255a" when the colour has a top byte).
    static std::string MarkerColourText(std::uint32_t colour);

private:
    static std::string ReadFolder();
    void EnableSessionChoices();
    QComboBox* languages_ = nullptr;
    CColorCombo* colour_ = nullptr;
    CSpinEdit* entries_ = nullptr;
    CSpinEdit* lists_ = nullptr;
};

// The options the editor consults while typing, and the largest matrix.
class CEditPage : public CLWZPropertyPage {
public:
    CEditPage();
    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

private:
    CSpinEdit* rows_ = nullptr;
    CSpinEdit* columns_ = nullptr;
};

// The shell new documents start from.
class CStylePage : public CLWZPropertyPage {
public:
    CStylePage();
    void OnInitDialog() override;
    void OnOK() override;

private:
    void FillShells(int category);
    FileSpec root_;
    std::vector<ShellCategory> map_;
    QListWidget* categories_ = nullptr;
    QListWidget* shells_ = nullptr;
};

// The placement, size, offset and display flags new picture frames take,
// and the graphics service's picture memory and sweep count.
class CPFramePage : public CLWZPropertyPage {
public:
    explicit CPFramePage(LumenwriteApp& app);
    ~CPFramePage() override;
    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

private:
    void ChooseKind(std::uint16_t kindBit);
    void ChangeUnit(int index);
    LumenwriteApp& app_;
    std::unique_ptr<DefaultFrameSettings> record_;
    std::int32_t sizeLimit_ = 0;
    std::uint16_t countLimit_ = 0;
    CSpinEdit* width_ = nullptr;
    CSpinEdit* height_ = nullptr;
    CSpinEdit* offset_ = nullptr;
    CSpinEdit* size_ = nullptr;
    CSpinEdit* count_ = nullptr;
};

// Saving, backups, list lengths, the default file types and the folders.
class CFilesPage : public CLWZPropertyPage {
public:
    explicit CFilesPage(LumenwriteApp& app);
    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

    // A folder as the list shows it: "\" for "/", the drive letter in
    // lower case; and back as it is stored.
    static std::string ShownFolder(const std::string& stored);
    static std::string StoredFolder(const std::string& shown);

private:
    struct Folder {
        unsigned label;
        int section, key;
        std::string shown;
        bool changed = false;
    };
    void Modify();
    void FillTypes(QComboBox* combo, int which, int key);
    LumenwriteApp& app_;
    CSpinEdit* interval_ = nullptr;
    CSpinEdit* recent_ = nullptr;
    CSpinEdit* open_ = nullptr;
    CSpinEdit* cache_ = nullptr;
    QListWidget* folderList_ = nullptr;
    std::vector<Folder> folders_;
};

// The markers of mathematics, the space between grid cells, what the
// space, text, mathematics and insert keys do, and the defaults of new
// fractions and radicals.
class CMathPage : public CLWZPropertyPage {
public:
    explicit CMathPage(LumenwriteApp& app);
    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

private:
    void EditFractionDefaults();
    void EditRadicalDefault();
    void EditFunctionDefaults();
    LumenwriteApp& app_;
    CSpinEdit* space_ = nullptr;
    QComboBox* units_ = nullptr;
    int opened_ = 0;
    int unit_ = 1;
    // The key choices as read, written only when changed.
    int secondSpace_ = 0;
    int keys_[4] = {};
    // The fraction's bar and size and the radical's form: -1 until their
    // dialog ends with OK.
    int fractionBar_ = -1, fractionSize_ = -1, radical_ = -1;
    // The functions' limit placement and whether their names are
    // remembered: -1 until their dialog ends with OK.
    int functionPlacement_ = -1, rememberFunctions_ = -1;
};

// The font service's extra character tables and the input method rules.
class CFontPage : public CLWZPropertyPage {
public:
    explicit CFontPage(LumenwriteApp& app);
    void OnInitDialog() override;
    void OnOK() override;

private:
    LumenwriteApp& app_;
};

class CUserSetupDlg : public CLWZPropertySheet {
public:
    static constexpr unsigned kCaption = 4230;
    static constexpr int kPageKey = 1244;
    enum PageIndex { kGeneral, kEdit, kStyle, kFrame, kFiles, kMath, kFont };

    CUserSetupDlg(LumenwriteApp& app, QWidget* owner, int startPage = 0);
    // After OK: what the pages wrote reaches the program.
    void OnOK() override;

private:
    LumenwriteApp& app_;
    CGeneralPage general_;
    CEditPage edit_;
    CStylePage style_;
    CPFramePage frame_;
    CFilesPage files_;
    CMathPage math_;
    CFontPage font_;
};
