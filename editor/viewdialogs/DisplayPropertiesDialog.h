// The properties of a display of several rows: for each row its numbering
// (none, automatic, or a tag typed in the dialog's editing view), its label
// and the space below it; for the whole display whether and how its rows
// are aligned and an optional group key. The display's request opens it;
// OK sends the changed properties back to the owner view as one change.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DlgView.h"
#include "grid/GridKinds.h"

class CLabelCombo;
class CSpinEdit;
class EngineRequest;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class CDisplayPropertiesDlg : public CDlgView {
public:
    static constexpr unsigned kRowLabel = 6148, kRowEdit = 6039, kRowArrows = 6211;
    static constexpr unsigned kNone = 6079, kAutomatic = 6080, kCustom = 6081, kStarred = 6104;
    static constexpr unsigned kLabelText = 6013, kLabelCombo = 6137;
    static constexpr unsigned kSpaceText = 6014, kSpaceEdit = 6042, kSpaceArrows = 6212, kUnitCombo = 6136;
    static constexpr unsigned kMore = 6069, kWholeGroup = 6153;
    static constexpr unsigned kAligned = 6107, kAlignFirst = 6082;
    static constexpr unsigned kHasKey = 6105, kKeyMode = 6106, kKeyText = 6011, kKeyCombo = 6138;
    // The space field's name in its alerts: its label.
    static constexpr unsigned kSpaceName = kSpaceText;
    // The unit of the space below (1 to 4).
    static constexpr int kUnitSection = 1158, kUnitKey = 1159;
    // The document kind of the tag's view, and the mask of the labels offered.
    static constexpr std::int32_t kViewKind = 4227;
    static constexpr std::uint32_t kLabelMask = 61;

    // properties: the display's as the request brought them; firstRow
    // (1-based) is the row shown first, lastRow the end of the selection.
    CDisplayPropertiesDlg(LumenwriteView* ownerView, const DisplayProperties& properties, int firstRow, int lastRow);

    // The kind OK gives: from the aligned flag and choice and whether any
    // row is numbered (kinds of 12 and above stay as they are).
    static std::int32_t NewKind(std::int32_t oldKind, int rows, bool aligned, int choice, bool anyNumbered);
    // The twips of a row's space below ("[3pt]", "*[1cm]"); false when it
    // has none or it cannot be read.
    static bool SpaceOf(const std::string& after, int& twips);

    // The state of the controls, for tests and for OK.
    int CurrentRow() const { return current_; }
    const DisplayProperties& Properties() const { return properties_; }
    bool Expanded() const { return expanded_; }
    CSpinEdit* RowEdit() const { return rowEdit_; }
    CSpinEdit* SpaceEdit() const { return spaceEdit_; }
    QComboBox* LabelBox() const { return labelCombo_; }
    QComboBox* KeyBox() const { return keyCombo_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* MoreButton() const { return more_; }
    QRadioButton* Numbering(int mode) const { return numbering_[mode]; }
    QRadioButton* Alignment(int choice) const { return alignment_[choice]; }
    QCheckBox* AlignedBox() const { return aligned_; }
    QCheckBox* HasKeyBox() const { return hasKey_; }
    // The request OK executes; null (after the alert) when a field is refused.
    std::unique_ptr<EngineRequest> MakeRequest();

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    QWidget* ViewPlaceholder(unsigned index) override;
    void OnOK() override;

private:
    void ShowRow(int row);
    bool ApplyRow(int row);
    // The space field holds a measure in range; else its alert, false.
    bool SpaceAccepted();
    void OnRowChange();
    void OnNumbering(int mode);
    void OnUnitChange();
    void Expand();
    void UpdateKeyControls();
    void UpdateAlignmentControls();
    void FillLabels(QComboBox& combo, bool& filled);
    std::string TagText();

    DisplayProperties properties_;
    int firstRow_;
    int lastRow_;
    int startRow_ = 1;
    int current_ = -1;  // 1-based; -1 before the first row is shown
    int mode_ = 0;
    int choice_ = 0;  // alignment choice, -1 when the kind has none
    int unit_ = 1;
    bool expanded_ = false;
    bool labelsFilled_ = false;
    bool keysFilled_ = false;
    bool showing_ = false;
    // The key and each row's space as shown at opening, so that fields
    // left alone keep their text as it was.
    std::string keyShown_;
    std::vector<std::string> spaceShown_;
    QWidget* placeholder_ = nullptr;
    CSpinEdit* rowEdit_ = nullptr;
    CSpinEdit* spaceEdit_ = nullptr;
    CLabelCombo* unitCombo_ = nullptr;
    QComboBox* labelCombo_ = nullptr;
    QComboBox* keyCombo_ = nullptr;
    QLabel* labelText_ = nullptr;
    QLabel* spaceText_ = nullptr;
    QLabel* keyText_ = nullptr;
    QRadioButton* numbering_[3] = {};
    QRadioButton* alignment_[3] = {};
    QCheckBox* starred_ = nullptr;
    QCheckBox* aligned_ = nullptr;
    QCheckBox* hasKey_ = nullptr;
    QCheckBox* keyMode_ = nullptr;
    QGroupBox* whole_ = nullptr;
    QPushButton* more_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Opens the dialog on the display that request (70) describes; false when
// it cannot open.
bool OpenDisplayPropertiesDialog(LumenwriteView& view, const EngineRequest& request);
