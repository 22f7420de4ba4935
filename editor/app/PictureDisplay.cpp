/*
 * Shows a copy of an object's pictures inside a dialog and scrolls it when it is larger than the
 * control. SetObject converts the twips extent to pixels, and UpdateBars derives the client size,
 * line steps, clamped position and bars from it. Bar actions go through OnBarAction to Scroll,
 * which works with those stored values, so a change of extent or control size has to be followed
 * by UpdateBars. Painting goes through an off-screen raster that is copied to the viewport.
 */
#include "PictureDisplay.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "PictureSet.h"
#include "platform/gdi/DeviceContext.h"

namespace {

// One logical unit to the pixel: the control's units are its pixels.
constexpr int kPixelDpi = 1152;
constexpr int kScreenDpi = 96;

// Rounds halves away from zero: 1 * 1 / 2 gives 1 and -1 * 1 / 2 gives -1. The product is taken in
// 64 bits so that it cannot overflow before the division; a zero divisor yields 0.
int MulDivRound(int value, int multiplier, int divisor)
{
    if (divisor == 0) return 0;
    const long long product = static_cast<long long>(value) * multiplier;
    const long long half = (divisor > 0 ? divisor : -divisor) / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

// Twips to the control's pixels, through hundredths of a millimetre.
int TwipsToPixels(int twips) { return MulDivRound(MulDivRound(twips, 2540, 1440), kScreenDpi, 2540); }

}  // namespace

CPictureDisplay::CPictureDisplay(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    for (bool horizontal : {true, false}) {
        QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
        bar->setRange(0, 100);
        // actionTriggered comes from user actions and not from setValue, so UpdateBars can set the
        // bars without calling back into Scroll.
        connect(bar, &QScrollBar::actionTriggered, this, [this, horizontal](int action) { OnBarAction(horizontal, action); });
    }
}

// Defaulted here because the unique_ptr needs the complete PictureSet, which the header only
// declares.
CPictureDisplay::~CPictureDisplay() = default;

CPictureDisplay* CPictureDisplay::Attach(QWidget* parent, unsigned id, const Shown& shown)
{
    QWidget* placeholder = parent ? parent->findChild<QWidget*>(QString::number(id)) : nullptr;
    if (!placeholder) return nullptr;
    auto* control = new CPictureDisplay(placeholder->parentWidget());
    control->setObjectName(QString::number(id));
    // The id moves from the placeholder to the control, so a later findChild for it passes over
    // the hidden placeholder.
    placeholder->setObjectName(QString());
    control->setGeometry(placeholder->geometry());
    QWidget::setTabOrder(placeholder, control);
    placeholder->hide();
    control->show();
    control->SetObject(shown);
    return control;
}

void CPictureDisplay::SetObject(const Shown& shown)
{
    pictures_.reset();
    width_ = height_ = 0;
    if (shown.pictures) {
        pictures_ = std::make_unique<PictureSet>(*shown.pictures);
        width_ = TwipsToPixels(shown.width);
        height_ = TwipsToPixels(shown.height + shown.depth);
    }
    // The scroll position is kept from the previous object and only clamped to the new excess;
    // without pictures it becomes 0.
    UpdateBars();
    viewport()->update();
}

void CPictureDisplay::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateBars();
}

void CPictureDisplay::UpdateBars()
{
    // The client is the control without its bars: showing a bar must not
    // change the steps it is shown for.
    clientWidth_ = contentsRect().width();
    clientHeight_ = contentsRect().height();
    const int excessX = width_ - clientWidth_, excessY = height_ - clientHeight_;
    // A fifth of the excess, rounded up so that five steps reach the end: an excess of 101 gives
    // 21, and the fifth step is clamped from 105 to 101. A step of 0 means that the picture fits
    // and the bar is hidden.
    stepX_ = excessX > 0 ? (excessX + 4) / 5 : 0;
    stepY_ = excessY > 0 ? (excessY + 4) / 5 : 0;
    x_ = std::clamp(x_, 0, std::max(0, excessX));
    y_ = std::clamp(y_, 0, std::max(0, excessY));
    setHorizontalScrollBarPolicy(stepX_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(stepY_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setValue(stepX_ ? MulDivRound(x_, 100, excessX) : 0);
    verticalScrollBar()->setValue(stepY_ ? MulDivRound(y_, 100, excessY) : 0);
}

void CPictureDisplay::Scroll(bool horizontal, Code code, int thumb)
{
    const int excess = horizontal ? width_ - clientWidth_ : height_ - clientHeight_;
    // Nothing to scroll while the picture fits.
    if (excess <= 0) return;
    const int step = horizontal ? stepX_ : stepY_;
    int& position = horizontal ? x_ : y_;
    int next = position;
    switch (code) {
    case kLineBack: next -= step; break;
    case kLineOn: next += step; break;
    case kPageBack: next -= 4 * step; break;
    case kPageOn: next += 4 * step; break;
    case kToStart: next = 0; break;
    case kToEnd: next = excess; break;
    case kThumb: next = MulDivRound(excess, thumb, 100); break;
    }
    next = std::clamp(next, 0, excess);
    if (next == position) {
        // The bar may have moved although the position did not, so it is set back.
        UpdateBars();
        return;
    }
    position = next;
    UpdateBars();
    viewport()->repaint();
}

void CPictureDisplay::OnBarAction(bool horizontal, int action)
{
    QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: Scroll(horizontal, kLineBack); break;
    case QAbstractSlider::SliderSingleStepAdd: Scroll(horizontal, kLineOn); break;
    case QAbstractSlider::SliderPageStepSub: Scroll(horizontal, kPageBack); break;
    case QAbstractSlider::SliderPageStepAdd: Scroll(horizontal, kPageOn); break;
    case QAbstractSlider::SliderToMinimum: Scroll(horizontal, kToStart); break;
    case QAbstractSlider::SliderToMaximum: Scroll(horizontal, kToEnd); break;
    case QAbstractSlider::SliderMove: Scroll(horizontal, kThumb, bar->sliderPosition()); return;
    default: return;
    }
    // The bar shows the control's position, not its own step.
    const int excess = horizontal ? width_ - clientWidth_ : height_ - clientHeight_;
    // Qt takes the slider position as the bar's value once the signal returns, so what is set here
    // replaces the bar's own step.
    bar->setSliderPosition(excess > 0 ? MulDivRound(Position(horizontal), 100, excess) : 0);
}

void CPictureDisplay::paintEvent(QPaintEvent*)
{
    if (!pictures_ || width_ <= 0 || height_ <= 0) return;
    const QSize size = viewport()->size();
    auto dc = lwp::DeviceContext::CreateRaster(std::max(1, size.width()), std::max(1, size.height()), kPixelDpi);
    if (!dc) return;
    // Scrolls by moving the origin: the picture is still drawn at 0, 0 in its full extent, and the
    // part from x_, y_ on lands in the raster.
    dc->SetWindowOrigin({x_, y_});
    const lwp::LPoint extent{width_, height_};
    pictures_->Draw(*dc, {0, 0}, &extent, PictureSet::kCopy, false);
    if (const QImage* image = dc->Image()) {
        QPainter painter(viewport());
        painter.drawImage(0, 0, *image);
    }
}
