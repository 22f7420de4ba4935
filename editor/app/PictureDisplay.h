// A dialog's view of one document object's pictures: it takes the place of
// a placeholder control of the dialog's template and scrolls the picture
// when it is larger than the control. Each direction scrolls over its whole
// excess in five line steps; the scroll bars run from 0 to 100.
#pragma once

#include <QAbstractScrollArea>

#include <memory>

class PictureSet;

class CPictureDisplay : public QAbstractScrollArea {
public:
    // What the control shows: the object's pictures and its extent in
    // twips (width, height above the baseline, depth below it).
    struct Shown {
        const PictureSet* pictures = nullptr;
        int width = 0, height = 0, depth = 0;
    };
    // Scroll requests, as from the scroll bars.
    enum Code { kLineBack, kLineOn, kPageBack, kPageOn, kToStart, kToEnd, kThumb };

    explicit CPictureDisplay(QWidget* parent);
    ~CPictureDisplay() override;

    // Creates the control over the parent's child of that id (its object
    // name) and hides the child; null when the parent has no such child.
    static CPictureDisplay* Attach(QWidget* parent, unsigned id, const Shown& shown);
    // Shows a copy of the pictures (none: an empty picture, 0 x 0).
    void SetObject(const Shown& shown);
    // horizontal: the horizontal direction; thumb: 0..100 for kThumb.
    void Scroll(bool horizontal, Code code, int thumb = 0);

    // In the control's units (its pixels).
    int Position(bool horizontal) const { return horizontal ? x_ : y_; }
    int Step(bool horizontal) const { return horizontal ? stepX_ : stepY_; }
    int PictureWidth() const { return width_; }
    int PictureHeight() const { return height_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateBars();
    void OnBarAction(bool horizontal, int action);

    std::unique_ptr<PictureSet> pictures_;
    int x_ = 0, y_ = 0;
    int width_ = 0, height_ = 0;
    int clientWidth_ = 0, clientHeight_ = 0;
    int stepX_ = 0, stepY_ = 0;
};
