/*
 * Lays out, paints and drives a grid of equal cells with one selection and one focus cell. Setup
 * comes first, because it creates the cells and derives the columns and cell size from the
 * widget's size. CellRect and HitTest use the same gap and cell steps, so painting and clicking
 * agree. Mouse, keys and arriving focus choose cells through Select, which moves the mark, asks
 * for a repaint and calls the owner. The focus cell is kept apart from the selection and is
 * cleared when the widget loses focus.
 */
#include "BitmapGrid.h"

#include "AppResources.h"
#include "platform/afx/Afx.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QStyleOptionFocusRect>

CBitmapGrid::CBitmapGrid(QWidget* parent, unsigned controlId, QSize size) : QWidget(parent), id_(controlId)
{
    setObjectName(QString::number(controlId));
    setFixedSize(size);
    setFocusPolicy(Qt::StrongFocus);
}

// Rounds up, so a part-filled last row counts. The result can be lower than the rows given to
// Setup: 4 cells in 3 rows make 2 columns, which fill 2 rows.
int CBitmapGrid::Rows() const
{
    const int count = Count();
    return columns_ > 0 ? (count + columns_ - 1) / columns_ : 1;
}

void CBitmapGrid::Setup(int count, int rows, bool notify)
{
    // A second setup replaces the first cells.
    cells_.assign(static_cast<std::size_t>(std::max(count, 0)), Cell{});
    enabled_ = isEnabled();
    notify_ = notify;
    mode_ = kSingle;
    counter_ = 0;
    selected_ = -1;
    bitmapX_ = 3, bitmapY_ = 4;
    gapX_ = 6, gapY_ = 8;
    focus_ = -1;
    if (rows < 1) rows = 1;
    // Rounds up: 10 cells in 3 rows need 4 columns. With width 200 and gap 6 each cell is (200 -
    // 24 - 6) / 4 = 42 wide, and the 2 pixels left over stay at the right edge.
    columns_ = std::max(1, (count + rows - 1) / rows);
    cellWidth_ = (width() - columns_ * gapX_ - gapX_) / columns_;
    cellHeight_ = (height() - rows * gapY_ - gapY_) / rows;
    update();
}

void CBitmapGrid::SetCell(int index, unsigned bitmapId) { SetCellImage(index, afx::LoadBitmapResource(GetAppResourceHandle(), bitmapId)); }

void CBitmapGrid::SetCellImage(int index, const QImage& image)
{
    if (index < 0 || index >= Count()) return;
    cells_[static_cast<std::size_t>(index)] = Cell{image, 0};
    // The new cell starts without a mark, so selected_ has to let go of it too; the owner gets no
    // report.
    if (selected_ == index) selected_ = -1;
    update();
}

void CBitmapGrid::SetParam(Param which, int value)
{
    switch (which) {
    case kBitmapX: bitmapX_ = value; break;
    case kBitmapY: bitmapY_ = value; break;
    case kModeParam: mode_ = static_cast<std::uint16_t>(value); break;
    case kGapX:
        gapX_ = value;
        cellWidth_ = (width() - gapX_ * (columns_ + 1)) / columns_;
        break;
    case kGapY:
        gapY_ = value;
        cellHeight_ = (height() - gapY_ * (Rows() + 1)) / Rows();
        break;
    }
    update();
}

QRect CBitmapGrid::CellRect(int index) const
{
    const int column = index % columns_, row = index / columns_;
    const int left = gapX_ + column * (gapX_ + cellWidth_), top = gapY_ + row * (gapY_ + cellHeight_);
    return QRect(left, top, cellWidth_, cellHeight_);
}

int CBitmapGrid::HitTest(QPoint at) const
{
    const int stepX = gapX_ + cellWidth_, stepY = gapY_ + cellHeight_;
    if (at.x() < 0 || at.y() < 0 || stepX <= 0 || stepY <= 0) return -1;
    // Each step is a gap followed by a cell. With gap 6 and cell width 42, x = 50 leaves 2 and
    // falls in a gap, while x = 54 leaves 6 and is the first pixel of column 1.
    if (at.y() % stepY < gapY_ || at.x() % stepX < gapX_) return -1;
    const int column = at.x() / stepX;
    // Without this, a point right of the last column would count as a cell of the next row.
    if (column >= columns_) return -1;
    const int index = (at.y() / stepY) * columns_ + column;
    return index < Count() ? index : -1;
}

// Clears the old mark before setting a new one, so at most one cell is marked. An index outside
// the grid just clears the selection. In toggle mode with cell 3 chosen, Select(3) leaves nothing
// chosen yet still reports 3; Selected() tells the outcome.
void CBitmapGrid::Select(int index, bool notifyNow)
{
    if (mode_ == kNoSelection) return;
    bool stopped = false;
    if (selected_ >= 0 && selected_ < Count()) {
        cells_[static_cast<std::size_t>(selected_)].mark = 0;
        stopped = mode_ == kToggle && selected_ == index;
    }
    selected_ = -1;
    if (!stopped && index >= 0 && index < Count()) {
        ++counter_;
        cells_[static_cast<std::size_t>(index)].mark = counter_;
        selected_ = index;
    }
    update();
    // Comes last, so the callback already sees the new selection.
    if (notify_ && notifyNow && onSelect_) onSelect_(id_, index);
}

bool CBitmapGrid::FirstSelected(int* index) const
{
    for (int i = 0; i < Count(); ++i) {
        if (cells_[static_cast<std::size_t>(i)].mark != 0) {
            if (index) *index = i;
            return true;
        }
    }
    return false;
}

void CBitmapGrid::SetFocusCell(int index)
{
    focus_ = index;
    update();
}

void CBitmapGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Button));
    for (int i = 0; i < Count(); ++i) {
        const Cell& cell = cells_[static_cast<std::size_t>(i)];
        const QRect r = CellRect(i);
        // A disabled grid draws its chosen cell like the others but keeps the mark, so the choice
        // shows again once it is enabled.
        const bool chosen = cell.mark != 0 && enabled_;
        painter.fillRect(r, chosen ? QColor(Qt::white) : pal.color(QPalette::Button));
        painter.setPen(enabled_ ? pal.color(QPalette::WindowText) : QColor(Qt::white));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        if (!chosen) {
            painter.setPen(pal.color(QPalette::Light));
            painter.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
            painter.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
            painter.setPen(pal.color(QPalette::Dark));
            painter.drawLine(r.left() + 1, r.bottom() - 2, r.right() - 2, r.bottom() - 2);
            painter.drawLine(r.right() - 2, r.top() + 1, r.right() - 2, r.bottom() - 2);
            painter.drawLine(r.left() + 2, r.bottom() - 3, r.right() - 3, r.bottom() - 3);
            painter.drawLine(r.right() - 3, r.top() + 2, r.right() - 3, r.bottom() - 3);
        } else {
            // White on the light button face alone is hard to tell from the
            // other cells: the chosen cell is also pressed in and ringed in
            // the selection colour.
            painter.setPen(pal.color(QPalette::Dark));
            painter.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
            painter.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
            QPen ring(pal.color(QPalette::Highlight));
            ring.setWidth(2);
            painter.setPen(ring);
            painter.drawRect(r.adjusted(2, 2, -2, -2));
        }
        if (!cell.bitmap.isNull()) {
            // Combined with AND: white paper lets the cell's colour through.
            const QRect target(r.left() + bitmapX_, r.top() + bitmapY_, r.width() - bitmapX_, r.height() - bitmapY_);
            // The clip and the AND mode must not carry over to the next cell's fills and lines.
            painter.save();
            painter.setClipRect(target);
            painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            painter.drawImage(target.topLeft(), cell.bitmap);
            painter.restore();
        }
        if (!enabled_) painter.fillRect(r.adjusted(1, 1, -1, -1), QColor(255, 255, 255, 110));
    }
    if (focus_ >= 0 && focus_ < Count() && hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // Drawn after the cells and 4 pixels outside its own, which fits in the default gaps of 6
        // and 8.
        option.rect = CellRect(focus_).adjusted(-4, -4, 4, 4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CBitmapGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const int cell = HitTest(event->position().toPoint());
    if (cell >= 0) {
        Select(cell, true);
        SetFocusCell(cell);
    }
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
}

void CBitmapGrid::mouseReleaseEvent(QMouseEvent*) {}

void CBitmapGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int cell = HitTest(event->position().toPoint());
    // The first press of the double click has already gone through Select. If it cleared a chosen
    // cell in toggle mode, the cell is chosen again here; a marked cell is left alone, since
    // another Select would clear it.
    if (cell >= 0 && cells_[static_cast<std::size_t>(cell)].mark == 0) Select(cell, true);
    // A double click confirms the dialog.
    if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->accept();
}

void CBitmapGrid::keyPressEvent(QKeyEvent* event)
{
    int target = focus_;
    switch (event->key()) {
    // Cells are numbered row by row, so in a grid of 4 columns Left from cell 4 goes to cell 3,
    // the end of the row above.
    case Qt::Key_Left: target = focus_ - 1; break;
    case Qt::Key_Right: target = focus_ + 1; break;
    case Qt::Key_Up: target = focus_ - columns_; break;
    case Qt::Key_Down: target = focus_ + columns_; break;
    case Qt::Key_End: target = Count() - 1; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_Space:
        if (mode_ == kToggle && focus_ >= 0) Select(focus_, true);
        return;
    default: QWidget::keyPressEvent(event); return;
    }
    // Left and Right stay within the row's ends of the grid as a whole;
    // a move that leaves the grid does nothing.
    if (target < 0 || target >= Count() || focus_ < 0) return;
    SetFocusCell(target);
    // Single mode selects as the focus moves. Toggle mode does so only while a cell is chosen;
    // otherwise Space makes the choice.
    if (mode_ == kSingle || (mode_ == kToggle && selected_ >= 0)) Select(target, true);
}

void CBitmapGrid::keyReleaseEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: return;
    default: QWidget::keyReleaseEvent(event);
    }
}

void CBitmapGrid::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Arriving focus starts at the selected cell, or else at cell 0, which single mode also
    // selects and reports. A focus cell already set is kept.
    if (focus_ < 0 && Count() > 0) {
        if (selected_ >= 0) {
            SetFocusCell(selected_);
        } else {
            SetFocusCell(0);
            if (mode_ == kSingle) Select(0, true);
        }
    }
    update();
}

void CBitmapGrid::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    focus_ = -1;
    update();
}

void CBitmapGrid::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && enabled_ != isEnabled()) {
        enabled_ = isEnabled();
        update();
    }
}
