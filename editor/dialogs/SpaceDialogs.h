// The dialogs of spaces and rules in the text: a horizontal space (a fixed
// kind or a custom dimension or fill), a vertical space (a skip of a fixed
// size or a custom amount) and a rule (lift, width and height). Each edits a
// SpaceSpec the caller owns; the caller gives the record before running the
// dialog and reads it after OK. The remembered defaults are comma lists in
// the settings; the functions below read and write them.
#pragma once

#include <QDialog>
#include <QWidget>

#include <string>

class CLabelCombo;
class CSpinEdit;
class QGroupBox;
class QRadioButton;
class SpaceSpec;

// ---- Horizontal spaces --------------------------------------------------------------------

// Mode 0 a new space, 1 an existing one, 2-9 a space the editor inserts by
// itself in some editing situation (no "no space" choice, no fill there).
class CHSpaceDlg : public QDialog {
public:
    static constexpr unsigned kNoSpace = 6078, kFirstFixed = 6079, kNonBreaking = 6088, kCustom = 6089;
    static constexpr unsigned kDimension = 6090, kStretch = 6091;
    static constexpr unsigned kFirstFill = 6092, kDiscard = 6095, kKeep = 6096;
    static constexpr unsigned kDimensionEdit = 6038, kStretchEdit = 6039, kUnitCombo = 6136;
    static constexpr unsigned kDimensionLabel = 6178, kStretchLabel = 6179, kPreview = 6013;
    static constexpr unsigned kCustomGroup = 6001, kFillGroup = 6002, kKeepGroup = 6003;

    CHSpaceDlg(QWidget* parent, SpaceSpec& spec, int mode);

    QRadioButton* Radio(unsigned id) const;
    bool IsExpanded() const { return expanded_; }
    CSpinEdit& DimensionField() { return *dimension_; }
    CSpinEdit& StretchField() { return *stretch_; }
    CLabelCombo& UnitCombo() { return *unitCombo_; }
    // The gap the preview leaves between its two letters, in widths of "M"
    // times 18 (a space character's width is -1), or 0; -2 when no preview.
    static int PreviewGap(int kind);
    void accept() override;

private:
    void SetKind(int kind);
    void ShowOptions();
    void SetOptionRadios();
    void EnableOptions();
    void OnStretchEdited();
    void OnUnitChange();

    SpaceSpec& spec_;
    int mode_;
    bool expanded_ = false;
    int unit_ = 1;
    CSpinEdit* dimension_ = nullptr;
    CSpinEdit* stretch_ = nullptr;
    CLabelCombo* unitCombo_ = nullptr;
    QGroupBox* custom_ = nullptr;
    QGroupBox* fill_ = nullptr;
    QGroupBox* keep_ = nullptr;
    QWidget* dimensionRow_ = nullptr;
    QWidget* stretchRow_ = nullptr;
    QWidget* preview_ = nullptr;
};

// The remembered horizontal space: "kind,insert,ask,dimension,factor,
// stretch,keep,fill" (fields numbered from 1). A missing or non-numeric kind
// reads as 1; the fields after the third count only for kind 17.
void LoadHSpaceSetting(SpaceSpec& spec, const std::string& stored);
// Writes the record, keeping the stored insert and ask fields.
std::string StoreHSpaceSetting(const SpaceSpec& spec, const std::string& stored);

// ---- Vertical spaces ----------------------------------------------------------------------

// Kinds 28 (a custom amount) to 33. Mode 1 edits an existing space.
class CSpaceKindDlg : public QDialog {
public:
    static constexpr unsigned kFirstKind = 6078, kCustom = 6083, kDiscard = 6084, kKeep = 6085;
    static constexpr unsigned kAmountEdit = 6038, kUnitCombo = 6136, kAmountLabel = 6178;
    static constexpr unsigned kCustomGroup = 6001, kKeepGroup = 6002;

    CSpaceKindDlg(QWidget* parent, SpaceSpec& spec, int mode);

    QRadioButton* Radio(unsigned id) const;
    bool IsExpanded() const { return expanded_; }
    CSpinEdit& AmountField() { return *amount_; }
    CLabelCombo& UnitCombo() { return *unitCombo_; }
    // The kind of a radio 6078-6083 and the radio of a kind.
    static int KindOfRadio(unsigned id);
    static unsigned RadioOfKind(int kind);
    void accept() override;

private:
    void Expand(bool expand);
    void OnUnitChange();

    SpaceSpec& spec_;
    bool expanded_ = false;
    int unit_ = 1;
    CSpinEdit* amount_ = nullptr;
    CLabelCombo* unitCombo_ = nullptr;
    QGroupBox* custom_ = nullptr;
    QGroupBox* keep_ = nullptr;
};

// "kind,amount,value,fill,keep": the default of new vertical spaces. A kind
// of -1 reads as 29 in mode 5 and 32 otherwise; the other fields count only
// for kind 28.
void LoadSpaceKindDefault(SpaceSpec& spec, const std::string& stored, int mode);
std::string StoreSpaceKindDefault(const SpaceSpec& spec);

// ---- Automatic spaces ------------------------------------------------------------------------

// The editing situations in which the editor may put a space in by itself
// (2-5; 7-9 are the same situations set up ahead from the user setup) keep
// their choice in one setting each: the remembered space with two flags,
// whether to put it in and whether to ask first.
struct AutoSpaceSetting {
    int section = 0;
    int key = 0;
    bool vertical = false;  // a vertical space's record (the Enter situation)
};
// The setting of a situation; false for a situation that has none.
bool AutoSpaceSettingOf(int context, AutoSpaceSetting& out);
// The two flags of a stored value: "1" puts the space in; anything but "0"
// (a missing flag too) asks first.
bool AutoSpaceInserts(const std::string& stored, bool vertical);
bool AutoSpaceAsks(const std::string& stored, bool vertical);
// The value with both flags written ("1" or "0"), the rest kept.
std::string WithAutoSpaceFlags(const std::string& stored, bool vertical, bool insert, bool ask);
// The remembered space of a situation, as it would be put in.
void LoadAutoSpace(SpaceSpec& spec, const std::string& stored, int context, bool vertical);

// Asks whether the editor puts a space in by itself in one situation, and
// whether it asks again next time.
class CSpaceAskDlg : public QDialog {
public:
    static constexpr unsigned kNothing = 6078, kInsert = 6079, kAskAgain = 6080, kDontAsk = 6081;

    CSpaceAskDlg(QWidget* parent, int context, bool insert, bool dontAsk);
    QRadioButton* Radio(unsigned id) const;
    bool Inserts() const { return insert_; }
    bool DontAsk() const { return dontAsk_; }
    // The text shown for a situation (6010-6013) and the caption's part.
    static unsigned TextOf(int context);
    static int CaptionOf(int context);
    void accept() override;

private:
    bool insert_ = false;
    bool dontAsk_ = false;
};

// ---- Rules --------------------------------------------------------------------------------

// A rule's lift (may be below the baseline), width and height, each a TeX
// dimension of the record (third, first and second text).
class CRuleObjectDlg : public QDialog {
public:
    static constexpr unsigned kLiftEdit = 6038, kWidthEdit = 6039, kHeightEdit = 6040, kUnitCombo = 6136;
    static constexpr unsigned kLiftLabel = 6178, kWidthLabel = 6179, kHeightLabel = 6180;

    CRuleObjectDlg(QWidget* parent, SpaceSpec& spec, bool edit);

    CSpinEdit& LiftField() { return *lift_; }
    CSpinEdit& WidthField() { return *width_; }
    CSpinEdit& HeightField() { return *height_; }
    CLabelCombo& UnitCombo() { return *unitCombo_; }
    int Unit() const { return unit_; }
    void accept() override;

private:
    void OnUnitChange();

    SpaceSpec& spec_;
    int unit_ = 1;
    CSpinEdit* lift_ = nullptr;
    CSpinEdit* width_ = nullptr;
    CSpinEdit* height_ = nullptr;
    CLabelCombo* unitCombo_ = nullptr;
};

// "lift,width,height": the lengths of the last rule confirmed. An empty or
// missing field leaves the record's own length.
void LoadRuleSetting(SpaceSpec& spec, const std::string& stored);
std::string StoreRuleSetting(const SpaceSpec& spec);
