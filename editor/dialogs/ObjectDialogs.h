// The small dialogs of mathematical objects: a label's position, a
// radical's form, a large operator's symbol, limits and size, a new
// matrix's size, alignments and fence, and a plain fraction's bar and size.
// Each shows named choices; the caller gives the values before running it
// and reads them after OK.
#pragma once

#include <QDialog>
#include <QWidget>

#include <string>
#include <vector>

class CBitmapGrid;
class CSpinEdit;
class DelimiterPreview;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The part every one of them shares: the caption (part 0 for a new object,
// part 1 for an existing one) and radio groups named by their first id.
class CObjectDlg : public QDialog {
public:
    QRadioButton* Radio(unsigned id) const;
    unsigned TemplateId() const { return templateId_; }

protected:
    CObjectDlg(QWidget* parent, unsigned templateId, int captionPart);
    // Radios firstId.. in a box titled by groupId; the index of the checked
    // one follows *field.
    QWidget* RadioGroup(unsigned groupId, unsigned firstId, int count, int* field);
    // OK and Cancel; the OK button.
    QPushButton* AddButtons(class QVBoxLayout* column);

    unsigned templateId_;
};

// Above (0) or below (1) its base.
class CLabelDlg : public CObjectDlg {
public:
    static constexpr unsigned kFirstPosition = 6078;
    CLabelDlg(QWidget* parent, bool edit, int position);
    int Position() const { return position_; }

private:
    int position_;
};

// Without (0) or with (1) an index; mode 2 sets the default of new radicals.
class CRadicalDlg : public CObjectDlg {
public:
    static constexpr unsigned kGrid = 6208;
    CRadicalDlg(QWidget* parent, int mode, int form);
    int Form() const { return form_; }
    CBitmapGrid& Grid() { return *grid_; }
    void accept() override;

private:
    int form_;
    CBitmapGrid* grid_ = nullptr;
};

// Symbol 0-17 (the grid), limits 0 automatic, 1 above and below, 2 beside;
// size 0 automatic, 1 large, 2 small.
class COperatorDlg : public CObjectDlg {
public:
    static constexpr unsigned kGrid = 6208, kFirstLimits = 6078, kFirstSize = 6081;
    static constexpr int kCount = 18;
    COperatorDlg(QWidget* parent, bool edit, int symbol, int limits, int size);
    int Symbol() const { return symbol_; }
    int Limits() const { return limits_; }
    int Size() const { return size_; }
    CBitmapGrid& Grid() { return *grid_; }
    void accept() override;

private:
    int symbol_, limits_, size_;
    CBitmapGrid* grid_ = nullptr;
};

// Rows and columns 1 to the editor's grid limits; the column alignment
// (0 left, 1 centred, 2 right) and the vertical position (0 top, 1 centred,
// 2 bottom) are sent plus one; fence 0 none, 1 square brackets, 2 braces,
// 3 bars, 4 double bars, 5 parentheses. A fence centres both alignments.
// The same dialog asks for a new table, without the fence.
class CInsertMatrixDlg : public CObjectDlg {
public:
    static constexpr unsigned kRowsEdit = 6038, kColumnsEdit = 6039, kRowsLabel = 6178, kColumnsLabel = 6179;
    static constexpr unsigned kFirstColumnAlign = 6079, kFirstVertical = 6083, kFirstFence = 6086;
    CInsertMatrixDlg(QWidget* parent, int rows, int columns, int columnAlign, int vertical, int fence, int maxRows, int maxColumns,
                     bool table = false);
    bool IsTable() const { return table_; }
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    int ColumnAlign() const { return columnAlign_; }
    int Vertical() const { return vertical_; }
    int Fence() const { return fence_; }
    CSpinEdit& RowsEdit() { return *rowsEdit_; }
    CSpinEdit& ColumnsEdit() { return *columnsEdit_; }
    // What the preview shows: "2 x 16" past 15 rows or columns, else "".
    QString PreviewText() const;
    // OK: both fields must hold a whole number in their range; else the
    // field's message and the dialog stays.
    void accept() override;

private:
    void ApplyFence();
    void FieldEdited();
    void DrawPreview(QPainter& painter, QSize size);

    int rows_, columns_, columnAlign_, vertical_, fence_, maxRows_, maxColumns_;
    bool table_;
    CSpinEdit* rowsEdit_ = nullptr;
    CSpinEdit* columnsEdit_ = nullptr;
    DelimiterPreview* preview_ = nullptr;
};

// The alignment of a matrix's columns (0 left, 1 centred, 2 right) and of
// the matrix against the baseline (0 top, 1 middle, 2 bottom), -1 for
// neither; and its fence (0 none, 1 square brackets, 2 braces, 3 bars, 4
// double bars, 5 parentheses), which centres both. For some of the columns
// only their alignment is offered.
class CAlignmentDlg : public CObjectDlg {
public:
    static constexpr unsigned kFirstColumn = 6078, kFirstBaseline = 6081, kFirstFence = 6086;
    CAlignmentDlg(QWidget* parent, bool whole, int column, int baseline, int fence);
    int Column() const { return column_; }
    int Baseline() const { return baseline_; }
    int Fence() const { return fence_; }
    void accept() override;

private:
    void ApplyFence();

    bool whole_;
    int column_, baseline_, fence_;
    QWidget* columns_ = nullptr;
    QWidget* baselines_ = nullptr;
};

// The defaults of new functions: where their limits go (0 automatic, 1
// above and below, 2 beside) and whether names typed in the function dialog
// are remembered.
class CFunctionDefaultsDlg : public CObjectDlg {
public:
    static constexpr unsigned kFirstPlacement = 6079, kRemember = 6104;
    CFunctionDefaultsDlg(QWidget* parent, int placement, bool remember);
    int Placement() const { return placement_; }
    bool Remember() const { return remember_; }
    void accept() override;

private:
    int placement_;
    bool remember_;
    QCheckBox* box_ = nullptr;
};

// A plain fraction: bar 0 none, 1 thin, 2 thick; size 0, 1, 2. With
// defaults set it edits the defaults of new fractions.
class CFractionDlg : public CObjectDlg {
public:
    static constexpr unsigned kFirstBar = 6078, kFirstSize = 6081, kPreview = 6162;
    CFractionDlg(QWidget* parent, int bar, int size, bool defaults);
    int Bar() const { return bar_; }
    int Size() const { return size_; }

private:
    int bar_, size_;
};

// How many rows (or columns) go into a grid and before which one (1 to the
// count + 1), with a picture of the grid and an arrow at that place. The
// selection (first and one-past-last row and column, from 0) gives the
// defaults: its height (1 when it is the whole grid) and the place after it.
class CInsertRowsColsDlg : public CObjectDlg {
public:
    static constexpr unsigned kCountEdit = 6038, kPositionEdit = 6039;
    static constexpr unsigned kCountLabel = 6178, kPositionLabel = 6179;
    struct Grid {
        int rows = 0, columns = 0;
        int firstColumn = 0, firstRow = 0, endColumn = 0, endRow = 0;
    };
    // available: how many may still go in (the limit less the count), at least 1.
    CInsertRowsColsDlg(QWidget* parent, bool rows, const Grid& grid, int available);
    int Count() const { return count_; }
    int Position() const { return position_; }
    CSpinEdit& CountEdit() { return *countEdit_; }
    CSpinEdit& PositionEdit() { return *positionEdit_; }
    // Both fields must hold a whole number in their range; else the field's
    // message and the dialog stays.
    void accept() override;

private:
    void DrawPreview(QPainter& painter, QSize size);

    bool rows_;
    Grid grid_;
    int count_, position_;
    CSpinEdit* countEdit_ = nullptr;
    CSpinEdit* positionEdit_ = nullptr;
    DelimiterPreview* preview_ = nullptr;
};

// A TeX field: its code and the label shown in its place; an HTML field
// (html) keeps its code with %, {, } and \ written as character
// references, shows them plain and has no choice about the label. OK is
// enabled only with some code unless the code is optional.
class CTexButtonDlg : public CObjectDlg {
public:
    static constexpr unsigned kLabelEdit = 6038, kCodeEdit = 6039, kShowLabel = 6104;
    CTexButtonDlg(QWidget* parent, bool edit, bool html, bool showLabel, const std::string& label, const std::string& code,
                  bool codeOptional = false);
    bool ShowLabel() const { return showLabel_; }
    // As stored in the document (an HTML field's code with its references).
    std::string Label() const { return label_; }
    std::string Code() const { return code_; }
    QLineEdit* LabelEdit() const { return labelEdit_; }
    QPlainTextEdit* CodeEdit() const { return codeEdit_; }
    QCheckBox* ShowLabelBox() const { return showBox_; }
    QPushButton* OkButton() const { return ok_; }
    void accept() override;

    // An HTML field's code as stored and as shown.
    static std::string HtmlCodeShown(std::string stored);
    static std::string HtmlCodeStored(std::string shown);

private:
    void Update();

    bool html_, showLabel_, codeOptional_;
    std::string label_, code_;
    QLineEdit* labelEdit_ = nullptr;
    QPlainTextEdit* codeEdit_ = nullptr;
    QCheckBox* showBox_ = nullptr;
    QLabel* labelCaption_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// A key of the document's cross references: typed or picked from the keys
// it has (names). OK wants some text; a new key (mode 1), or a key changed
// from the one it opened with (mode 6), may not be one the document has
// (alert 5170), and a key holds only plain characters (alert 5067). The
// key is given trimmed of blanks at both ends.
class CTexButtonNameDlg : public CObjectDlg {
public:
    static constexpr unsigned kNameCombo = 6136;
    CTexButtonNameDlg(QWidget* parent, int mode, const std::string& name, const std::vector<std::string>& names);
    std::string Name() const { return name_; }
    QComboBox* NameCombo() const { return combo_; }
    QPushButton* OkButton() const { return ok_; }
    void accept() override;

private:
    int mode_;
    std::string name_, opening_;
    QComboBox* combo_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// A reference to a name of the document (a \ref-like button): the name,
// typed or picked from the document's names, and its kind. The narrow form
// offers two kinds (code 5 and 4); the wide one, for documents with
// hyperlinks, five (5, 4, 21, 22, 23). The name is given as typed (not
// trimmed); OK wants some text and a plain name (alert 5067).
class CTexButtonRefDlg : public CObjectDlg {
public:
    static constexpr unsigned kNameCombo = 6136, kFirstKind = 6078;
    CTexButtonRefDlg(QWidget* parent, bool edit, bool wide, int code, const std::string& name, const std::vector<std::string>& names);
    // The button's code for a radio position and back; codes not offered
    // count as the first position.
    static int KindCode(bool wide, int position);
    static int KindPosition(bool wide, int code);
    int Position() const { return position_; }
    int Code() const { return KindCode(wide_, position_); }
    std::string Name() const { return name_; }
    QComboBox* NameCombo() const { return combo_; }
    QPushButton* OkButton() const { return ok_; }
    void accept() override;

private:
    bool wide_;
    int position_;
    std::string name_;
    QComboBox* combo_ = nullptr;
    QPushButton* ok_ = nullptr;
};
