// The break dialog: one of seven kinds of break, or a line break followed
// by extra vertical space of a given width, with whether the page may break
// after the line. Edits a SpaceSpec; its width text and option flag (the
// star) are those of a line break with extra space.
#pragma once

#include <QDialog>

#include <string>

class CLabelCombo;
class CSpinEdit;
class QGroupBox;
class QRadioButton;
class SpaceSpec;

class CSpaceDlg : public QDialog {
public:
    // The kind radios 6078 to 6085 and the option pair 6086 / 6087.
    static constexpr unsigned kFirstKindRadio = 6078;
    static constexpr unsigned kCustomRadio = 6085;
    static constexpr unsigned kOptionOff = 6086, kOptionOn = 6087;
    static constexpr unsigned kWidthEdit = 6038, kWidthArrows = 6211, kUnitCombo = 6136, kWidthLabel = 6178;
    static constexpr unsigned kCustomGroup = 6100, kOptionGroup = 6101;

    CSpaceDlg(QWidget* parent, SpaceSpec& spec, bool edit);

    bool IsExpanded() const { return expanded_; }
    bool IsCustom() const { return custom_; }
    int Unit() const { return unit_; }
    CSpinEdit& WidthField() { return *width_; }
    CLabelCombo& UnitCombo() { return *unitCombo_; }
    QRadioButton* Radio(unsigned id) const;

    void accept() override;

private:
    void OnKindRadio(unsigned id);
    void OnUnitChange();
    void Expand(bool expand);

    SpaceSpec& spec_;
    bool edit_;
    bool custom_ = false;
    bool expanded_ = false;
    int unit_ = 1;
    CSpinEdit* width_ = nullptr;
    CLabelCombo* unitCombo_ = nullptr;
    QGroupBox* customGroup_ = nullptr;
    QGroupBox* optionGroup_ = nullptr;
};

// The remembered break: a comma list "kind,width,number,flag,option"
// (fields numbered from 1). Loading takes the kind (missing or -1: 36) and,
// for kind 39, the width text and the option flag; storing replaces the kind
// and, for kind 39, the width and option (or "0in" when there is no custom
// width), keeping the other fields of the stored text.
void LoadSpaceSpec(SpaceSpec& spec, const std::string& stored);
std::string StoreSpaceSpec(const SpaceSpec& spec, bool custom, const std::string& stored);
