// The delimiter dialogs: a pair of fences around a selection, and a
// fraction with its rule, its size and optional fences. Both choose from
// two palettes of the 23 delimiters and show a preview; the caller fills
// their fields before running them and reads them after OK.
#pragma once

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <functional>

class CBitmapGrid;
class QCheckBox;
class QRadioButton;

// Delimiter i is shown by bitmap 10500 + i. The right palette's cell j
// stands for delimiter j for the symmetric ones (6 to 16), else 22 - j.
int RightCellDelimiter(int cell);
QImage DelimiterBitmap(int delimiter);

// The preview control: its owner draws it.
class DelimiterPreview : public QWidget {
public:
    DelimiterPreview(QWidget* parent, QSize size, std::function<void(QPainter&, QSize)> draw);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::function<void(QPainter&, QSize)> draw_;
};

class DelimiterDialogBase : public QDialog {
public:
    static constexpr unsigned kPreview = 6162, kLeftPalette = 6208, kRightPalette = 6209;
    static constexpr int kCount = 23;

    int LeftIndex() const { return left_; }
    int RightCell() const { return right_; }
    void SetChoice(int left, int rightCell);
    CBitmapGrid& LeftPalette() { return *leftGrid_; }
    CBitmapGrid& RightPalette() { return *rightGrid_; }
    DelimiterPreview& Preview() { return *preview_; }

protected:
    DelimiterDialogBase(QWidget* parent, unsigned templateId, bool edit, int titleLimit, QSize previewSize);
    // The palettes' rows, built from the template's texts.
    QWidget* MakePalettes(class QVBoxLayout* column);
    void AddButtons(class QVBoxLayout* column);
    void OnPalette(unsigned id, int index);
    virtual void DrawPreview(QPainter& painter, QSize size) = 0;

    unsigned templateId_;
    bool edit_;
    int left_ = 0;
    int right_ = 0;
    CBitmapGrid* leftGrid_ = nullptr;
    CBitmapGrid* rightGrid_ = nullptr;
    DelimiterPreview* preview_ = nullptr;
};

class CBracketsDlg : public DelimiterDialogBase {
public:
    CBracketsDlg(QWidget* parent, bool edit, int left, int rightCell);

protected:
    void DrawPreview(QPainter& painter, QSize size) override;
};

class CGenFractionDlg : public DelimiterDialogBase {
public:
    static constexpr unsigned kDelimiters = 6104, kFirstRule = 6078, kFirstSize = 6081;
    // rule: 0 none, 1 normal, 2 thick; size 0, 1, 2.
    CGenFractionDlg(QWidget* parent, bool edit, int rule, int size, bool delimiters, int left, int rightCell);

    int Rule() const { return rule_; }
    int Size() const { return size_; }
    bool DelimitersOn() const { return delimiters_; }
    QCheckBox* DelimitersBox() const { return box_; }
    QRadioButton* Radio(unsigned id) const;

protected:
    void DrawPreview(QPainter& painter, QSize size) override;

private:
    void ToggleDelimiters();

    int rule_ = 1;
    int size_ = 0;
    bool delimiters_ = true;
    QCheckBox* box_ = nullptr;
};
