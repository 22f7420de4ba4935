// The default ranges a new plot of one kind receives: for each of its
// variables the lower and upper bound and the number of points, the same
// for the animation parameter, and the animation's timing. Kept as the
// user's defaults in the settings (section 1180) or as an open document's
// own values in its properties; the plot model reads the same strings when
// it makes a plot.
//
// A row of controls shows one range (PlotRangeRow); the dialog binds four
// rows and an animation block to the strings of one plot kind. Controls
// are named by their template ids, OK is "1" and Cancel "2".
#pragma once

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <string>

#include "platform/afx/Afx.h"

class CSpinEdit;
class DocumentProperties;

namespace plotrange {

// The range index of a row's role (0-3; 7 when the role has no range) and
// the bit of a range index (0 for none).
int RangeIndexOfRole(int role);
std::uint32_t RangeBit(int index);

// Field n (from 1) of a comma-separated list: empty when missing.
std::string ListField(const std::string& list, int n);
// The list with field n replaced; fields beyond the end are added empty.
void SetListField(std::string& list, int n, const std::string& text);

}  // namespace plotrange

// One row of range controls: a caption, the role label, the lower bound,
// a label between the bounds, the upper bound, an extra label, the points
// label, the points edit with its arrows and a radio button (the control
// table's entries 0-9). The subclass binds the row to its storage.
class PlotRangeRow {
public:
    static constexpr int kControls = 10;
    virtual ~PlotRangeRow();

    int role = 0;
    int firstRole = 0;
    int points = 0;
    std::string minimum, maximum;
    const unsigned* controls = nullptr;

    unsigned ControlId(int index) const;
    void CopyValues(const PlotRangeRow& other);
    // Load, then Show.
    void Setup(QWidget* parent);
    void Show(QWidget* parent);
    // The bounds as typed; false after the message naming the fault.
    bool ReadBounds(QWidget* parent, std::string& low, std::string& high);
    // The row's controls into the row: a changed bound adds the role's
    // range bit; false after a message (the field at fault selected).
    bool Read(QWidget* parent, std::uint32_t& rangeBits, bool& changed);
    void Store();
    CSpinEdit* PointsEdit() const;

    virtual void Load();
    virtual bool OmitsRoleLabel() const = 0;
    virtual std::string MinText() const = 0;
    virtual std::string MaxText() const = 0;
    virtual void StoreMin() = 0;
    virtual void StoreMax() = 0;
    virtual int Points() const = 0;
    virtual void StorePoints() = 0;
    virtual void PointsRange(int& low, int& high) const = 0;
    virtual std::string Caption() const { return {}; }
    virtual unsigned OrderLabelId() const = 0;
    virtual unsigned NumberLabelId() const = 0;
    virtual void ReportInvalidPoints(QWidget* parent) = 0;
    virtual std::string RoleLabel(QWidget* parent) const = 0;
    virtual std::string PointsLabel(QWidget* parent) const = 0;
    // 0 hidden, 1 shown and disabled, 2 shown and enabled.
    virtual int ControlState(int index) const { return index >= 0 ? 2 : 0; }

protected:
    void Refuse(QWidget* parent, unsigned labelId, unsigned editIndex);
    QPointer<CSpinEdit> pointsEdit_;
};

// The strings behind the rows of one plot kind: a user string per row slot
// (lower, upper, points) and the document's string (a flag, then three
// fields per slot).
struct PlotRangeDefaults {
    std::string user[4];
    std::string document;
    int keys[4] = {0, 0, 0, 0};
    int slot = 0;
    bool documentMode = false;
    DocumentProperties* properties = nullptr;

    void Load(DocumentProperties* props, int documentSlot, const int rowKeys[4], bool inDocument);
    std::string GetField(int role, int n) const;
    void SetField(int role, int n, const std::string& text);
    int DocFlag() const;
    void SetDocFlag(int flag);
    void SaveUser() const;
    void ReloadDoc();
    void SaveDoc() const;
    void RevertDocToDefaults();
};

// A range row bound to the defaults of a plot kind.
class DefaultRangeRow : public PlotRangeRow {
public:
    PlotRangeDefaults* defaults = nullptr;
    int kind = 0;
    QWidget* dialog = nullptr;

    bool OmitsRoleLabel() const override { return kind == 1 || kind == 12; }
    std::string MinText() const override;
    std::string MaxText() const override;
    void StoreMin() override;
    void StoreMax() override;
    int Points() const override;
    void StorePoints() override;
    void PointsRange(int& low, int& high) const override;
    unsigned OrderLabelId() const override { return 6203; }
    unsigned NumberLabelId() const override { return 6204; }
    void ReportInvalidPoints(QWidget* parent) override;
    std::string RoleLabel(QWidget* parent) const override;
    std::string PointsLabel(QWidget* parent) const override;
    int ControlState(int index) const override;
};

// The block of controls for an animation's timing inside a dialog: start,
// end and frames per second as spin edits (made on first display), two
// visibility boxes and a pair of radio buttons (defaults or the document's
// own). The owner gives the table of the 13 control ids (0: no such
// control); the subclass binds the values to their storage and names the
// labels its messages quote.
class PlotAnimationGroup {
public:
    static constexpr int kControls = 13;
    double start = 0, end = 10, rate = 5;
    bool visibleBeforeStart = true, visibleAfterEnd = true;

    explicit PlotAnimationGroup(const unsigned* controls = nullptr) : controls_(controls) {}
    virtual ~PlotAnimationGroup();
    PlotAnimationGroup(const PlotAnimationGroup&) = delete;
    PlotAnimationGroup& operator=(const PlotAnimationGroup&) = delete;

    void SetControlTable(const unsigned* controls) { controls_ = controls; }
    unsigned ControlId(int index) const;
    // 0 hidden, 1 shown disabled, 2 shown and enabled.
    virtual int ControlState(int index) const = 0;
    virtual void LoadSettings() = 0;
    virtual void SaveSettings() = 0;
    virtual unsigned StartLabelId() const = 0;
    virtual unsigned EndLabelId() const = 0;
    virtual unsigned RateLabelId() const = 0;
    // The text an end before the start is refused with.
    virtual unsigned OrderLabelId() const = 0;
    // The values follow the user's defaults (not the document's own).
    virtual bool IsUserMode() const { return true; }

    void Initialize(QWidget* parent);
    void ShowControls(QWidget* parent);
    // False after the message naming the field at fault. The values are
    // taken (and changed set) only when a number differs from the held one.
    bool ReadControls(QWidget* parent, bool& changed);

private:
    const unsigned* controls_;
    QPointer<CSpinEdit> edits_[3];
};

// The timing of the defaults of one plot kind: from the user's string or
// the document's (a flag first).
class DefaultAnimationGroup : public PlotAnimationGroup {
public:
    DefaultAnimationGroup();
    int kind = 0;
    bool documentFlag = false;  // the document's own values
    bool documentVersion = false;
    std::string user, document;
    int key = 0, slot = 0;
    DocumentProperties* properties = nullptr;

    int ControlState(int index) const override;
    void LoadSettings() override;
    void SaveSettings() override;
    unsigned StartLabelId() const override;
    unsigned EndLabelId() const override;
    unsigned RateLabelId() const override;
    unsigned OrderLabelId() const override;
    bool IsUserMode() const override;
    void LoadUser();
    void LoadDocument();
    void SaveUser() const;
    void SaveDocument() const;
    void RevertToDefaults();
};

class CPlotRangeDlg : public QDialog {
public:
    static constexpr unsigned kUseDefaults = 6087, kDocumentValues = 6088;
    static constexpr int kKinds = 13;

    // mode 1: the user's defaults (template 6387); 2: the document's
    // values (6388) of properties.
    CPlotRangeDlg(int mode, int dimension, int kind, const std::string& buttonCaption, DocumentProperties* properties,
                  QWidget* parent = nullptr);
    ~CPlotRangeDlg() override;

    int Kind() const { return kind_; }
    DefaultRangeRow& Row(int r) { return rows_[r]; }

    // The settings keys of a kind's rows and animation, with the engine
    // condition (kinds 6, 9-12 only while Maple or MuPAD runs); false for a
    // kind outside 0-12.
    static bool KindKeys(int kind, int rowKeys[4], int& rowsSlot, int& groupKey, int& groupSlot);
    // The roles of the four rows of a kind.
    static void KindRoles(int kind, int roles[4]);

protected:
    void accept() override;

private:
    bool Validate();
    void RowsUseDefaults();
    void RowsUseDocument();
    void EnableRows(bool enable);
    void GroupRadio(bool document);
    int mode_, dimension_, kind_;
    bool rowsUseDefaults_ = true;
    afx::DialogTemplate template_;
    DefaultRangeRow rows_[4];
    unsigned tables_[4][PlotRangeRow::kControls];
    PlotRangeDefaults defaults_;
    DefaultAnimationGroup group_;
};

// The styles of one of three plot kinds beyond the 2-D page's: the boxes
// of approximate integrals, the curves of conformal maps, the fills of
// inequalities. The user's (settings section 1180) or a document's own
// (its properties, after a flag).
class CColorCombo;
class CPlotStyleDefaultsDlg : public QDialog {
public:
    enum Member { kApproxIntegral, kConformal, kInequality };
    // document null: the user's defaults.
    CPlotStyleDefaultsDlg(Member member, DocumentProperties* document, QWidget* parent = nullptr);

    // The settings key and document slot of a member.
    static int Key(Member member);
    static int Slot(Member member);

protected:
    void accept() override;

private:
    // The controls into the fields of the selected string; false after a
    // message naming the field at fault.
    bool ReadControls();
    void ShowFields();
    void Enable();
    void Choose(bool document);
    std::string& Selected() { return documentFlag_ ? document_ : user_; }
    Member member_;
    DocumentProperties* properties_;
    afx::DialogTemplate template_;
    std::string user_, document_;
    bool documentVersion_, documentFlag_ = false;
    CColorCombo* colours_[2] = {nullptr, nullptr};
    QPointer<CSpinEdit> numbers_[2];
};
