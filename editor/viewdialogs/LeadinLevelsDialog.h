// The lead-in levels dialog: the lead-ins of a nested structure (a section
// inside a chapter, say) of up to four levels. For each level the author
// chooses no lead-in of its own, the automatic one, or one typed in the
// dialog's editing view, and whether the level carries on into the next
// one. OK changes the lead-in through a request to the owner view.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "DlgView.h"

class CSpinEdit;
class EngineRequest;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

class CLeadinLevelsDlg : public CDlgView {
public:
    static constexpr std::int32_t kViewKind = 503;
    static constexpr unsigned kLevelEdit = 6038, kLevelArrows = 6211, kLevelName = 6012;
    static constexpr unsigned kNone = 6079, kAutomatic = 6080, kTyped = 6081, kCarryOn = 6104;
    // The levels' lead-in codes.
    static constexpr char16_t kOuter = 0xF69D, kFirstContent = 0xF69E, kSecondContent = 0xF69F, kNumbered = 0xF6A0, kTitled = 0xF6A1;
    static constexpr int kMaxLevels = 4;
    // What a level shows: nothing of its own, the automatic lead-in, or one
    // typed in the view.
    enum State { kStateNone = 1, kStateAutomatic = 2, kStateTyped = 3 };

    CLeadinLevelsDlg(LumenwriteView* ownerView, const EngineRequest& request);
    ~CLeadinLevelsDlg() override;

    int LevelCount() const { return count_; }
    int CurrentLevel() const { return current_; }
    State LevelState(int level) const { return state_[level - 1]; }
    char16_t LevelCode(int level) const { return code_[level - 1]; }
    // Shows level (from 1); a level outside 1..count is ignored.
    void ShowLevel(int level);
    // The request OK executes: the levels' codes and typed lead-ins.
    std::unique_ptr<EngineRequest> MakeRequest();

    bool RunInFrame(bool show, bool titleGiven) override;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    QWidget* ViewPlaceholder(unsigned index) override;
    void OnEmbeddedChange(unsigned index) override;
    void OnOK() override;

private:
    void SaveLevel();
    void StateChosen(State state);
    void ShowState();
    void UpdateOk();
    bool IsLast(int level) const { return level == count_; }

    std::unique_ptr<EngineRequest> request_;
    int count_ = 1;
    int current_ = 1;
    bool updating_ = false;
    std::array<char16_t, kMaxLevels> code_{}, second_{};
    std::array<std::string, kMaxLevels> name_, content_;
    std::array<State, kMaxLevels> state_{};
    std::array<bool, kMaxLevels> carryEnabled_{}, carryTicked_{};
    CSpinEdit* level_ = nullptr;
    QLabel* levelName_ = nullptr;
    QRadioButton* radios_[3] = {};
    QCheckBox* carryOn_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Opens the levels dialog from view for the lead-in that request (ReqLeadinSettings)
// describes. False when it cannot open.
bool OpenLeadinLevelsDialog(LumenwriteView& view, const EngineRequest& request);
