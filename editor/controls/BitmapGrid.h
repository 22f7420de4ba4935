// A self-drawn palette of equal cells, each showing one bitmap, from which
// the user picks a cell with the mouse or the keys. Every selection is
// reported to the owner (the dialog's "a grid reports a selection" message)
// with the grid's control id and the cell asked for.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class CBitmapGrid : public QWidget {
public:
    enum Mode : std::uint16_t { kNoSelection = 0, kSingle = 1, kToggle = 2 };
    enum Param { kBitmapX = 0, kBitmapY = 1, kModeParam = 2, kGapX = 3, kGapY = 4 };
    // (control id, cell index) of a selection.
    using Notify = std::function<void(unsigned id, int index)>;

    // The grid takes the place (and the size) of a placeholder of the
    // dialog: size is its client size in pixels.
    CBitmapGrid(QWidget* parent, unsigned controlId, QSize size);

    void Setup(int count, int rows, bool notify);
    // The cell shows bitmap id of the application's resources, unchosen.
    void SetCell(int index, unsigned bitmapId);
    // The same with a picture already at hand.
    void SetCellImage(int index, const QImage& image);
    void SetParam(Param which, int value);
    void Select(int index, bool notifyNow);
    bool FirstSelected(int* index) const;
    void SetFocusCell(int index);
    void SetNotify(Notify notify) { onSelect_ = std::move(notify); }

    unsigned ControlId() const { return id_; }
    int Count() const { return static_cast<int>(cells_.size()); }
    int Columns() const { return columns_; }
    int Selected() const { return selected_; }
    int FocusCell() const { return focus_; }
    QSize CellSize() const { return {cellWidth_, cellHeight_}; }
    QRect CellRect(int index) const;
    int HitTest(QPoint at) const;
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void changeEvent(QEvent*) override;

private:
    struct Cell {
        QImage bitmap;
        std::uint16_t mark = 0;  // the selection counter when chosen
    };
    int Rows() const;

    unsigned id_;
    bool enabled_ = true;
    bool notify_ = false;
    std::uint16_t mode_ = kSingle;
    std::uint16_t counter_ = 0;
    int selected_ = -1;
    int columns_ = 1;
    int cellWidth_ = 0, cellHeight_ = 0;
    int bitmapX_ = 3, bitmapY_ = 4;
    int gapX_ = 6, gapY_ = 8;
    int focus_ = -1;
    std::vector<Cell> cells_;
    Notify onSelect_;
};
