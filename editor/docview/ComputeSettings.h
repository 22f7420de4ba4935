// The computation settings sheets: the user's defaults (numbers, options
// and the engine to run), a document's own values (stored in two slots of
// its properties and saved with it), and the running engine's own setup
// (its numbers, error handling and log).
//
// The pages are built from their dialog templates; controls are named by
// their template ids, so a script answers a sheet the way a person does.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "FrameDefaults.h"
#include "PropertySheet.h"
#include "DialogIds.h"

class CSpinEdit;
class DocumentProperties;
class QWidget;

namespace compsettings {

// The numbers of a settings slot: every digit extends the current number,
// "," closes it, anything else is skipped; at most 16 numbers.
std::vector<int> ParseSlotNumbers(const std::string& text);
// The numbers written back: decimal, separated by ",".
std::string JoinSlotNumbers(const std::vector<int>& numbers);

// What the sheets reach outside themselves. The settings go through the
// program's settings database; the engine link through EngineManager.
struct Services {
    // The user chose another engine kind on the engine page.
    std::function<void(int kind)> changeEngine;
    // The computation menu switch changed.
    std::function<void()> rebuildComputeMenu;
};
void SetServices(Services services);
Services& CurrentServices();

// Turns a template's edit into a spin edit of the same place, range and
// value; null when the page has no such edit.
CSpinEdit* AttachSpin(QWidget* page, unsigned editId, unsigned arrowsId, int low, int high, int value, int maxLength);

// Makes the page's radios of ids one group of choices.
void GroupRadios(QWidget* page, std::initializer_list<unsigned> ids);

}  // namespace compsettings

// The numbers and switches of the computation (user or document variant).
class CDefVarsPage : public CLWZPropertyPage {
public:
    static constexpr int kSection = 953;
    static constexpr int kKeys[6] = {955, 956, 957, 961, 962, 963};
    static constexpr int kOptions[6] = {2, 3, 4, 5, 6, 7};
    static constexpr int kSlot = 43;

    // document null: the user variant.
    explicit CDefVarsPage(DocumentProperties* document = nullptr, unsigned templateId = dialogid::kDefVarsPageUser);
    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;
    bool UseDefaults() const { return useDefaults_; }

private:
    bool IsDocument() const { return document_ != nullptr; }
    void Show(const std::array<int, 6>& values);
    void ReadSwitches(std::array<int, 6>& values) const;
    void EnableValues(bool enable);
    void UseDefaultsClicked();
    void DocumentValuesClicked();
    DocumentProperties* document_;
    std::array<int, 6> user_{}, document_values_{}, working_{};
    bool useDefaults_ = true;
    bool warnOnce_ = true;
    int limit_ = 0;
    CSpinEdit* first_ = nullptr;
    CSpinEdit* second_ = nullptr;
};

// What happens to definitions when a document is saved and opened.
class CDefOptsPage : public CLWZPropertyPage {
public:
    static constexpr int kSlot = 44;

    explicit CDefOptsPage(DocumentProperties* document = nullptr, unsigned templateId = dialogid::kDefOptsPageUser);
    void OnInitDialog() override;
    void OnOK() override;

private:
    void Show(int first, int second);
    void Read(int& first, int& second) const;
    void EnableValues(bool enable);
    DocumentProperties* document_;
    int userFirst_ = 0, userSecond_ = 0, docFirst_ = 0, docSecond_ = 0;
    bool useDefaults_ = true;
};

// The engine the program runs.
class CMapleEnginePage : public CLWZPropertyPage {
public:
    CMapleEnginePage();
    void OnInitDialog() override;
    void OnOK() override;
    int LoadedKind() const { return loaded_; }

private:
    int loaded_ = 0;
};

// The plot defaults of two- or three-dimensional plots: the styles new
// plot items get (seven fields kept in the settings, section 1180, or in
// the document's slot 46 or 47 after a flag) and buttons that open the
// default ranges of each plot kind.
class CColorCombo;
class CPlotDefaultsPage : public CLWZPropertyPage {
public:
    static constexpr unsigned kUser2D = 6379, kUser3D = 6380, kDocument2D = 6382, kDocument3D = 6383;
    static constexpr int kSection = 1180, kKey2D = 1182, kKey3D = 1183, kSlot2D = 46, kSlot3D = 47;
    using Fields = std::array<std::string, 7>;

    // document null: the user variant.
    CPlotDefaultsPage(int dimension, DocumentProperties* document = nullptr);
    void OnInitDialog() override;
    void OnOK() override;
    // The plot kind of a range button (-1 for another control).
    int KindOfButton(unsigned id) const;
    // The seven fields of a settings list (missing ones empty), and the
    // list of seven fields.
    static Fields SplitFields(const std::string& list, int offset);
    static std::string JoinFields(const Fields& fields);

private:
    void OpenRanges(unsigned button);
    void Show(const Fields& fields);
    Fields Read() const;
    void EnableValues(bool enable);
    void DiscontinuityClicked();
    int Key() const { return dimension_ == 3 ? kKey3D : kKey2D; }
    int Slot() const { return dimension_ == 3 ? kSlot3D : kSlot2D; }
    int dimension_;
    DocumentProperties* document_;
    Fields user_, documentValues_;
    bool useDefaults_ = true;
    bool discontinuities_ = false;  // the engine handles discontinuities (Maple)
    CColorCombo* colour_ = nullptr;
};

// The size and placement of new plot frames (the frame list of the
// settings, section 1180 key 1181, or the document's slot 45 after a flag).
class CPlotFramePage : public CLWZPropertyPage {
public:
    static constexpr int kSection = 1180, kKey = 1181, kSlot = 45;
    // The record of the frame list (its loader's fields).
    using Values = FrameDefaults;

    // document null: the user variant.
    explicit CPlotFramePage(DocumentProperties* document = nullptr);
    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

private:
    void Show(const Values& values);
    Values Read() const;
    void SetUnit(int unit);
    void PlacementClicked(int placement);
    void EnableValues(bool enable);
    DocumentProperties* document_;
    Values user_, documentValues_;
    bool useDefaults_ = true;
    CSpinEdit* width_ = nullptr;
    CSpinEdit* height_ = nullptr;
    CSpinEdit* offset_ = nullptr;
};

// Three switches of new plots (keep snapshots, recompute on the document's
// settings, compute at once) and the snapshot resolution carried along:
// settings section 1180 key 1184, or the document's slot 48 after a flag.
class CPlotGeneralPage : public CLWZPropertyPage {
public:
    static constexpr int kSection = 1180, kKey = 1184, kSlot = 48;
    using Values = std::array<int, 4>;

    explicit CPlotGeneralPage(DocumentProperties* document = nullptr);
    void OnInitDialog() override;
    void OnOK() override;

private:
    void Show(const Values& values);
    Values Read() const;
    void EnableValues(bool enable);
    DocumentProperties* document_;
    Values user_{}, documentValues_{};
    bool useDefaults_ = true;
};

class CUserCompSettingsDlg : public CLWZPropertySheet {
public:
    static constexpr unsigned kCaption = 4536;
    static constexpr int kPageKey = 1246;
    CUserCompSettingsDlg(unsigned captionId, QWidget* parent);

private:
    CDefVarsPage vars_;
    CDefOptsPage opts_;
    CMapleEnginePage engine_;
    CPlotFramePage frame_;
    CPlotDefaultsPage plot2d_{2};
    CPlotDefaultsPage plot3d_{3};
    CPlotGeneralPage general_;
};

class CDocCompSettingsDlg : public CLWZPropertySheet {
public:
    static constexpr unsigned kCaption = 4537;
    static constexpr int kPageKey = 1247;
    CDocCompSettingsDlg(unsigned captionId, QWidget* parent, DocumentProperties& document);

private:
    CDefVarsPage vars_;
    CDefOptsPage opts_;
    CPlotFramePage frame_;
    CPlotDefaultsPage plot2d_;
    CPlotDefaultsPage plot3d_;
    CPlotGeneralPage general_;
};

// The running engine's general settings.
class CEngGenPage : public CLWZPropertyPage {
public:
    explicit CEngGenPage(int engineKind);
    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

private:
    int kind_;
    int section_ = 0;
    // first, second, menu switch, third, fourth switch, fifth switch
    std::array<int, 6> keys_{}, loaded_{}, working_{};
    CSpinEdit* first_ = nullptr;
    CSpinEdit* second_ = nullptr;
    CSpinEdit* third_ = nullptr;
};

// The running engine's error handling and its log.
class CErrHdlrPage : public CLWZPropertyPage {
public:
    explicit CErrHdlrPage(int engineKind);
    void OnInitDialog() override;
    void OnOK() override;
    // The log file, emptied by the page's button.
    static std::string LogPath();

private:
    int ReadChoice(unsigned first, int count) const;
    int section_ = 0;
    std::array<int, 3> keys_{}, loaded_{};
};

class CMapleSetDlg : public CLWZPropertySheet {
public:
    static constexpr unsigned kFirstEngineCaption = 4538, kSecondEngineCaption = 4559;
    static constexpr int kPageKey = 1248;
    CMapleSetDlg(unsigned captionId, QWidget* parent, int engineKind);

private:
    CEngGenPage general_;
    CErrHdlrPage errors_;
};
