// The magnification box of the standard tool bar: the preset percentages
// to choose from, or a percentage typed and confirmed with Enter. A value
// outside the range is refused: the box shows the view's magnification
// again and says which values it takes.
#pragma once

#include <QComboBox>

#include <functional>

class CZoomCombo : public QComboBox {
public:
    static constexpr int kMinimum = 50, kMaximum = 400;
    static constexpr unsigned kPresets = 4235;

    // currentZoom: the active view's magnification (0 without a view);
    // setZoom: gives the active view a magnification.
    CZoomCombo(QWidget* parent, std::function<int()> currentZoom, std::function<void(int)> setZoom);

    // The presets as "%3d%%" items, the shown text selected (added when it
    // is none of them).
    void Fill();
    // The selected item as a percentage; 0 without a selection.
    int GetZoom() const;
    void SetZoomText(int percent);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void TakeTypedZoom();

    std::function<int()> currentZoom_;
    std::function<void(int)> setZoom_;
};
