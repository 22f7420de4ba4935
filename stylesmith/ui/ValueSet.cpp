/*
 * Lays out equal cells in a grid, paints them as raised or pressed buttons, and turns clicks and
 * arrow keys into a selection. Mouse and keyboard both end in Select, which alone marks a cell as
 * chosen and calls the owner. A chosen cell is recorded twice, by a nonzero stamp in the item and
 * by its index in selected_. Call Init first, then set the metrics, and SetCellSize after them,
 * since it works the insets into the cell size and fixes the widget's size.
 */
#include "ValueSet.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

CValueSet::CValueSet(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

void CValueSet::Init(int count, int rows, bool notify)
{
    items_.assign(static_cast<std::size_t>(count > 0 ? count : 0), Item{});
    // Columns divides by the row count, so it is kept at 1 or more.
    rows_ = rows > 0 ? rows : 1;
    notify_ = notify;
    selected_ = -1;
}

void CValueSet::SetItem(int index, const QPixmap& picture)
{
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    // The new Item starts with stamp 0 and so unpressed; set pictures before selecting.
    items_[static_cast<std::size_t>(index)] = Item{picture, 0};
    update();
}

void CValueSet::SetMetric(int number, int value)
{
    switch (number) {
    case 0: insetX_ = value; break;
    case 1: insetY_ = value; break;
    case 2: mode_ = value; break;
    case 3: gapX_ = value; break;
    case 4: gapY_ = value; break;
    default: return;
    }
    updateGeometry();
    update();
}

int CValueSet::Columns() const
{
    const int count = static_cast<int>(items_.size());
    // Rounds up: 5 cells in 2 rows give 3 columns, the last row holding 2. An empty set counts as
    // one column, which keeps the division in GetItemRect valid.
    return count > 0 ? (count + rows_ - 1) / rows_ : 1;
}

void CValueSet::SetCellSize(int width, int height)
{
    cellWidth_ = width + 2 * insetX_;
    cellHeight_ = height + 2 * insetY_;
    setFixedSize(sizeHint());
}

QSize CValueSet::sizeHint() const
{
    const int columns = Columns();
    // Gaps also run along the outer edges: 4 columns of 20 with a gap of 2 take 5 * 2 + 80 = 90
    // pixels.
    return {(columns + 1) * gapX_ + columns * cellWidth_, (rows_ + 1) * gapY_ + rows_ * cellHeight_};
}

void CValueSet::Select(int index, bool notify)
{
    if (mode_ == 0) return;
    bool cancelled = false;
    if (selected_ >= 0) {
        items_[static_cast<std::size_t>(selected_)].stamp = 0;
        // In mode 2, choosing the selected cell again releases it.
        if (mode_ == 2 && selected_ == index) cancelled = true;
        selected_ = -1;
    }
    // An index outside the set, such as -1, just clears the selection.
    if (index >= 0 && index < static_cast<int>(items_.size()) && !cancelled) {
        // Counting up before the assignment keeps the stamp off 0, which means not selected.
        items_[static_cast<std::size_t>(index)].stamp = ++counter_;
        selected_ = index;
    }
    update();
    // The owner receives the index asked for, even when mode 2 has just released that cell;
    // GetSelection tells the resulting state.
    if (notify_ && notify && changed_) changed_(index);
}

int CValueSet::GetSelection() const
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].stamp != 0) return static_cast<int>(i);
    }
    return mode_ == 2 ? -1 : 0;
}

int CValueSet::HitTest(const QPoint& point) const
{
    const int stepX = gapX_ + cellWidth_;
    const int stepY = gapY_ + cellHeight_;
    if (point.x() < 0 || point.y() < 0 || stepX <= 0 || stepY <= 0) return -1;
    // Each step begins with its gap. With gap 2 and cell 20, x = 23 leaves 1 and hits a gap, while
    // x = 25 leaves 3 and falls in column 1.
    if (point.x() % stepX < gapX_ || point.y() % stepY < gapY_) return -1;
    const int column = point.x() / stepX;
    const int row = point.y() / stepY;
    // Otherwise a point right of the last column would count as a cell of the next row.
    if (column >= Columns()) return -1;
    const int index = row * Columns() + column;
    return index < static_cast<int>(items_.size()) ? index : -1;
}

// The inverse of HitTest, without a range check: with gap 2 and cell 20, column 1 starts at x =
// 24.
QRect CValueSet::GetItemRect(int index) const
{
    const int columns = Columns();
    const int column = index % columns;
    const int row = index / columns;
    return {gapX_ + column * (gapX_ + cellWidth_), gapY_ + row * (gapY_ + cellHeight_), cellWidth_, cellHeight_};
}

void CValueSet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const QRect cell = GetItemRect(static_cast<int>(i));
        const bool pressed = items_[i].stamp != 0;
        painter.fillRect(cell, pressed ? palette().mid() : palette().button());
        // A bevel: light above and left when raised, the other way pressed.
        painter.setPen(pressed ? palette().dark().color() : palette().light().color());
        painter.drawLine(cell.topLeft(), cell.topRight());
        painter.drawLine(cell.topLeft(), cell.bottomLeft());
        painter.setPen(pressed ? palette().light().color() : palette().dark().color());
        painter.drawLine(cell.bottomLeft(), cell.bottomRight());
        painter.drawLine(cell.topRight(), cell.bottomRight());
        const QPixmap& picture = items_[i].picture;
        if (!picture.isNull()) {
            const QPoint at = cell.center() - QPoint(picture.width() / 2, picture.height() / 2);
            painter.drawPixmap(at, picture);
        }
        if (hasFocus() && static_cast<int>(i) == selected_) {
            painter.setPen(QPen(palette().text().color(), 1, Qt::DotLine));
            painter.drawRect(cell.adjusted(2, 2, -3, -3));
        }
    }
    // A translucent white wash dims the whole grid.
    if (!isEnabled()) painter.fillRect(rect(), QColor(255, 255, 255, 120));
}

void CValueSet::mousePressEvent(QMouseEvent* event)
{
    const int index = HitTest(event->position().toPoint());
    if (index >= 0) Select(index, true);
}

void CValueSet::keyPressEvent(QKeyEvent* event)
{
    const int count = static_cast<int>(items_.size());
    // With nothing selected, movement starts from cell 0, so Left picks cell 0 and Right cell 1.
    int index = selected_ < 0 ? 0 : selected_;
    switch (event->key()) {
    case Qt::Key_Left: index = index > 0 ? index - 1 : 0; break;
    case Qt::Key_Right: index = index + 1 < count ? index + 1 : index; break;
    case Qt::Key_Up: index = index >= Columns() ? index - Columns() : index; break;
    case Qt::Key_Down: index = index + Columns() < count ? index + Columns() : index; break;
    default: QWidget::keyPressEvent(event); return;
    }
    // A key that cannot move further must not select the same cell again, as mode 2 would release
    // it.
    if (index != selected_) Select(index, true);
}

QPixmap JustificationPicture(int index)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    // Four lines of text of unequal length, aligned as named.
    const int lengths[4] = {14, 10, 13, 8};
    for (int line = 0; line < 4; ++line) {
        // Index 2 fills the first three lines to 14 pixels and leaves the last at 8, like a
        // justified paragraph.
        const int length = index == 2 && line < 3 ? 14 : lengths[line];
        int left = 1;
        // Every line ends at x = 14: a length of 10 starts at 5.
        if (index == 1) left = 15 - length;
        if (index == 3) left = (16 - length) / 2;
        painter.drawLine(left, 2 + line * 4, left + length - 1, 2 + line * 4);
    }
    return picture;
}
