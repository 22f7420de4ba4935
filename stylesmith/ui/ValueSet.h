// A grid of picture cells of which the user chooses one (mode 1), at
// most one (mode 2) or none (mode 0); the owner hears of each choice.
#pragma once

#include <functional>
#include <vector>

#include <QPixmap>
#include <QWidget>

class CValueSet : public QWidget {
public:
    explicit CValueSet(QWidget* parent = nullptr);

    // count cells in rows rows; notify: the owner hears of selections.
    void Init(int count, int rows, bool notify);
    void SetItem(int index, const QPixmap& picture);
    // 0, 1: inset x, y; 2: mode; 3, 4: gap x, y.
    void SetMetric(int number, int value);
    void SetCellSize(int width, int height);
    void Select(int index, bool notify);
    // The selected cell; none: -1 in mode 2, 0 otherwise.
    int GetSelection() const;
    int HitTest(const QPoint& point) const;
    QRect GetItemRect(int index) const;
    void SetSelectionChanged(std::function<void(int index)> changed) { changed_ = std::move(changed); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int Columns() const;

    struct Item {
        QPixmap picture;
        unsigned stamp = 0;
    };
    std::vector<Item> items_;
    int rows_ = 1;
    bool notify_ = false;
    int mode_ = 1;
    int insetX_ = 0, insetY_ = 0, gapX_ = 0, gapY_ = 0;
    int cellWidth_ = 20, cellHeight_ = 20;
    int selected_ = -1;
    unsigned counter_ = 0;
    std::function<void(int)> changed_;
};

// The four justification pictures: four lines of text aligned flush left,
// flush right, justified and centred.
QPixmap JustificationPicture(int index);
