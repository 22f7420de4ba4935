// The dialogs of the tag appearance dialog that edit one value with its
// masks: the paragraph (alignment, indents, spacing, background, with a
// preview of the paragraph between its neighbours) and the mathematics of a
// paragraph tag (italic variables, colours, script sizes, math font, with a
// sample formula). A check list says, line by line, which attributes the tag
// defines itself; an unticked line is inherited from the document defaults
// and its control is disabled. Each dialog edits the copy it is given; the
// caller takes it back on OK.
#pragma once

#include <QDialog>
#include <QRect>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "TagAppearanceModel.h"

class CColorCombo;
class CLabelCombo;
class CSpinEdit;
class FontTables;
class QCheckBox;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QRadioButton;

namespace tagappearance {

// Connects one value's masks to the controls of its dialog: a line of the
// shared check list per attribute (ticked: the tag defines it), the
// attribute's control (enabled only while defined and not unset) and, for
// some attributes, a box that marks it unset.
class ValueMaskBinder {
public:
    struct Item {
        unsigned control;  // 0: none
        int bit;
        unsigned unsetBox;  // 0: none
        unsigned label;  // string id of the line; 0: no line
    };

    // resolve: the value takes its inherited attributes from the base and
    // its unset ones from the appearance; run after every mask change.
    ValueMaskBinder(QWidget& dialog, int& inheritMask, int* unsetMask, int allowedUnset, bool isDefaults, std::function<void()> resolve);
    ValueMaskBinder(const ValueMaskBinder&) = delete;
    ValueMaskBinder& operator=(const ValueMaskBinder&) = delete;

    void AddItems(std::initializer_list<Item> items);
    // Called for an item with no control of its own in the dialog.
    void AddCallback(int bit, std::function<void()> call);
    // Fills the list with this binder's lines, once.
    void Attach(QListWidget* list);
    // Masks into the lines and boxes, and back.
    void WriteControls();
    void ReadControls();
    // After the author ticked or unticked a line, or clicked an unset box:
    // true when a mask changed (the value is then resolved again).
    bool OnListChanged();
    bool OnBoxClicked();
    void UpdateEnabled();

private:
    bool Owns(const QListWidgetItem* line) const;
    QWidget* Control(unsigned id) const;

    QWidget& dialog_;
    int& inheritMask_;
    int* unsetMask_;
    int allowedUnset_;
    bool isDefaults_;
    std::function<void()> resolve_;
    std::vector<Item> items_;
    std::vector<std::pair<int, std::function<void()>>> callbacks_;
    QListWidget* list_ = nullptr;
};

// The paragraph preview: what is filled, in order. Lengths of the value are
// scaled from a 12240-twip line to the preview's width.
struct PreviewFill {
    enum Brush { kWhite, kGrey, kText, kBackground };
    QRect rect;
    Brush brush;
};
std::vector<PreviewFill> ParagraphPreviewFills(int width, int height, const ParagraphValue& value);

// The view's unit for the lengths of these dialogs (1 inch, 2 cm, 3 pica,
// 4 point), shared by every dialog so that the next one starts with it.
int TagDialogUnit();
void SetTagDialogUnit(int unit);

class CTagParagraphDlg : public QDialog {
public:
    // appearance: the one being edited; its own font's colour draws the
    // paragraph.
    CTagParagraphDlg(ParagraphValue& value, const DefaultsTagAppearance& base, const TagAppearanceEntry& entry,
                     const TagAppearance& appearance, QWidget* parent = nullptr);
    ~CTagParagraphDlg() override;
    void accept() override;

    // The controls into the value; false (with the field's message, the
    // dialog staying open) when a number cannot be taken.
    bool ReadControls(bool validating);
    void WriteControls();

    CSpinEdit* Spin(int index) const { return spins_[index]; }
    QComboBox* Alignment() const { return alignment_; }
    QCheckBox* SameIndents() const { return same_; }
    QListWidget* CheckList() const { return checks_; }
    CColorCombo* Background() const { return background_; }
    QWidget* Preview() const { return preview_; }

private:
    void UpdateEnabled();
    void ApplyUnit();
    void Changed();

    ParagraphValue& value_;
    const DefaultsTagAppearance& base_;
    FontValue font_;
    bool defaults_;
    CSpinEdit* spins_[7] = {};
    QComboBox* alignment_ = nullptr;
    QCheckBox* same_ = nullptr;
    CLabelCombo* units_ = nullptr;
    CColorCombo* background_ = nullptr;
    QListWidget* checks_ = nullptr;
    QWidget* preview_ = nullptr;
    std::unique_ptr<ValueMaskBinder> binder_;
    bool writing_ = false;
};

class CTagMathDlg : public QDialog {
public:
    // appearance: the one being edited (its own font draws the sample's
    // text, its math style fills what the value leaves unset); fonts: the
    // tables whose superscript metric raises the sample's scripts (may be
    // null).
    CTagMathDlg(MathValue& value, const DefaultsTagAppearance& base, const TagAppearanceEntry& entry, const TagAppearance& appearance,
                const FontTables* fonts, QWidget* parent = nullptr);
    ~CTagMathDlg() override;
    void accept() override;

    bool ReadControls(bool validating);
    void WriteControls();
    // The math font button: the math style's font in the tag font dialog.
    void OnMathFont();

    CSpinEdit* Spin(int index) const { return spins_[index]; }
    QCheckBox* Italic() const { return italic_; }
    CColorCombo* Colour(int index) const { return colours_[index]; }
    QListWidget* CheckList() const { return checks_; }
    QWidget* Sample() const { return sample_; }

    // The sample's script raise for a font of the given pixel height.
    int ScriptRaise(int height) const;

private:
    void UpdateEnabled();
    void Changed();

    MathValue& value_;
    const DefaultsTagAppearance& base_;
    const TagAppearance& appearance_;
    FontValue font_;
    const FontTables* fonts_;
    const TagAppearanceEntry* entry_;
    bool defaults_;
    CSpinEdit* spins_[4] = {};
    QCheckBox* italic_ = nullptr;
    CColorCombo* colours_[3] = {};
    QListWidget* checks_ = nullptr;
    QWidget* sample_ = nullptr;
    std::unique_ptr<ValueMaskBinder> valueBinder_;
    std::unique_ptr<ValueMaskBinder> styleBinder_;
    bool writing_ = false;
};

// The colours of mathematics (with the italic variables flag and the math
// font) of a text tag (template 6442), or of an element with its own
// colour and font as well (template 6441). A box beside each attribute
// marks it unset: it then follows the tag's own mathematics.
class CTagColoursDlg : public QDialog {
public:
    // A text tag's math style.
    CTagColoursDlg(MathStyleValue& style, const DefaultsTagAppearance& base, const TagAppearanceEntry& entry,
                   const TagAppearance& appearance, QWidget* parent = nullptr);
    // An element (components 7 to 14).
    CTagColoursDlg(ElementValue& element, const DefaultsTagAppearance& base, const TagAppearanceEntry& entry,
                   const TagAppearance& appearance, QWidget* parent = nullptr);
    ~CTagColoursDlg() override;
    void accept() override;

    void ReadControls();
    void WriteControls();
    // The font buttons: the element's font, the math style's font.
    void OnFont();
    void OnMathFont();

    QCheckBox* Italic() const { return italic_; }
    // 0 to 2: the colour of mathematics, of function names, the third;
    // 3: the element's own colour (null for a text tag).
    CColorCombo* Colour(int index) const { return colours_[index]; }
    QListWidget* CheckList() const { return checks_; }

private:
    void Build(unsigned templateId);
    void UpdateEnabled();

    MathStyleValue& style_;
    ElementValue* element_ = nullptr;
    const DefaultsTagAppearance& base_;
    const TagAppearance& appearance_;
    const TagAppearanceEntry* entry_;
    bool defaults_;
    QCheckBox* italic_ = nullptr;
    CColorCombo* colours_[4] = {};
    QListWidget* checks_ = nullptr;
    std::unique_ptr<ValueMaskBinder> elementBinder_;
    std::unique_ptr<ValueMaskBinder> styleBinder_;
    bool writing_ = false;
};

// The list labels of an environment or list (component 1): the label
// column's width and the gap after it in the shared unit, whether the
// column keeps its own end, where the label stands in it (left, right or
// centred), the labels' colour, the look of mathematics in them (with a
// box beside each that marks it unset: it then follows the tag's own) and
// their fonts; the check list says which of them the tag defines itself.
class CTagComponent1Dlg : public QDialog {
public:
    CTagComponent1Dlg(ListValue& value, const DefaultsTagAppearance& base, const TagAppearanceEntry& entry, const TagAppearance& appearance,
                      QWidget* parent = nullptr);
    ~CTagComponent1Dlg() override;
    void accept() override;
    bool ReadControls(bool validating);
    void WriteControls();
    // The labels' font, and their mathematics' font, in the tag font dialog.
    void OnFont();
    void OnMathFont();

    CSpinEdit* LengthEdit(int index) const { return spins_[index]; }
    QCheckBox* ColumnBox() const { return column_; }
    // The placement's buttons: left (1), right (3), centred (2).
    QRadioButton* Placement(int index) const { return placements_[index]; }
    QCheckBox* Italic() const { return italic_; }
    // 0 to 2: the colour of mathematics, of function names, the third;
    // 3: the labels' own colour.
    CColorCombo* Colour(int index) const { return colours_[index]; }
    QListWidget* CheckList() const { return checks_; }

private:
    void UpdateEnabled();
    // The fields the tag defines, masks left as they are.
    bool ReadFields(bool validating);

    ListValue& value_;
    const DefaultsTagAppearance& base_;
    const TagAppearance& appearance_;
    const TagAppearanceEntry* entry_;
    bool defaults_;
    CSpinEdit* spins_[2] = {};
    CLabelCombo* units_ = nullptr;
    QCheckBox* column_ = nullptr;
    QRadioButton* placements_[3] = {};
    QCheckBox* italic_ = nullptr;
    CColorCombo* colours_[4] = {};
    QListWidget* checks_ = nullptr;
    std::unique_ptr<ValueMaskBinder> binder_;
    std::unique_ptr<ValueMaskBinder> elementBinder_;
    std::unique_ptr<ValueMaskBinder> styleBinder_;
    bool writing_ = false;
};

// The spacing around an element inside a paragraph (component 2, or 3 with
// a font of its own text): two percentages and three lengths in the shared
// unit, each ticked in the check list when the tag defines it, and the
// element inside (component 13 or 14) opened in the element dialog.
class CTagComponent23Dlg : public QDialog {
public:
    CTagComponent23Dlg(ElementSpacingValue& value, const DefaultsTagAppearance& base, const TagAppearanceEntry& entry,
                       const TagAppearance& appearance, QWidget* parent = nullptr);
    ~CTagComponent23Dlg() override;
    void accept() override;
    // The controls into the value; false (with the field's message, the
    // dialog staying open) when a number cannot be taken.
    bool ReadControls(bool validating);
    void WriteControls();
    // The element inside, in its dialog: taken only on OK there (and here).
    void OnElement();
    // Component 3 only: the font of its own text.
    void OnFont();

    // 0, 1: the percentages; 2 to 4: the lengths.
    CSpinEdit* Spin(int index) const { return spins_[index]; }
    QListWidget* CheckList() const { return checks_; }

private:
    void UpdateEnabled();

    ElementSpacingValue& value_;
    const DefaultsTagAppearance& base_;
    const TagAppearanceEntry& entry_;
    const TagAppearance& appearance_;
    bool defaults_;
    CSpinEdit* spins_[5] = {};
    CLabelCombo* units_ = nullptr;
    QListWidget* checks_ = nullptr;
    std::unique_ptr<ValueMaskBinder> binder_;
    bool writing_ = false;
};

// The spacing of tables, matrices and displays (components 4 to 6): the
// horizontal and vertical cell margins and spacing between cells as
// percentages of the font's, and the least horizontal and vertical spacing
// as lengths in the shared unit. A display has no least horizontal space:
// that field is hidden.
class CTagComponent456Dlg : public QDialog {
public:
    CTagComponent456Dlg(SpacingValue& value, const DefaultsTagAppearance& base, const TagAppearanceEntry& entry, QWidget* parent = nullptr);
    ~CTagComponent456Dlg() override;
    void accept() override;
    bool ReadControls(bool validating);
    void WriteControls();

    // In the dialog's order: 0 the horizontal cell margin (scale2), 1 the
    // vertical one (scale1), 2 and 3 the spacing (scale3, scale4), 4 and 5
    // the least spaces (length1, length2).
    CSpinEdit* Spin(int index) const { return spins_[index]; }
    QListWidget* CheckList() const { return checks_; }

private:
    void UpdateEnabled();

    SpacingValue& value_;
    const DefaultsTagAppearance& base_;
    bool defaults_;
    CSpinEdit* spins_[6] = {};
    CLabelCombo* units_ = nullptr;
    QListWidget* checks_ = nullptr;
    std::unique_ptr<ValueMaskBinder> binder_;
    bool writing_ = false;
};

// The document's own values, reached from the document defaults: the
// default paragraph tag (one of the table's paragraph tags), the level, the
// left and right indents in the shared unit (the right one follows the left
// while the box says the same), and the numbering format and bullet of each
// of the four list levels, one level shown at a time.
class CTagDocumentDlg : public QDialog {
public:
    CTagDocumentDlg(DocumentValue& value, TagAppearanceTable& table, QWidget* parent = nullptr);
    ~CTagDocumentDlg() override;
    void accept() override;

    // The controls into the value. A number that cannot be taken stops OK
    // (with its message) where the focus is on it; elsewhere the field keeps
    // its last good value and the rest is read.
    bool ReadControls(bool validating);
    void WriteControls();

    QComboBox* TagBox() const { return tags_; }
    CSpinEdit* LevelEdit() const { return spins_[0]; }
    // 0: the left indent, 1: the right one.
    CSpinEdit* LengthEdit(int index) const { return spins_[1 + index]; }
    QCheckBox* SameBox() const { return same_; }
    QComboBox* NumberingLevelBox() const { return levelBoxes_[0]; }
    QComboBox* NumberingBox() const { return textBoxes_[0]; }
    QComboBox* BulletLevelBox() const { return levelBoxes_[1]; }
    QComboBox* BulletBox() const { return textBoxes_[1]; }

private:
    void UpdateEnabled();
    ListTextsValue& Texts(int which) { return which == 0 ? value_.numbering : value_.bullets; }

    DocumentValue& value_;
    CSpinEdit* spins_[3] = {};
    QComboBox* tags_ = nullptr;
    QCheckBox* same_ = nullptr;
    CLabelCombo* units_ = nullptr;
    // 0: numbering, 1: bullets; the level each shows (1 to 4).
    QComboBox* levelBoxes_[2] = {};
    QComboBox* textBoxes_[2] = {};
    int shownLevel_[2] = {1, 1};
    bool writing_ = false;
};

}  // namespace tagappearance
