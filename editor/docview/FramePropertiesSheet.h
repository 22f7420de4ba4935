// The properties of a frame that is not a plot, in one modeless sheet
// beside the document: the frame's size and placement, its key, name and
// captions, and then either its picture (how much is cropped from each
// side, its scale across and down, the size shown, the length unit, the
// aspect ratio and the picture's file) or, for a frame without a picture,
// what it holds. The pages edit the frame's block; OK hands it back to the
// view as request ReqModifyObject (pair (13, 1)), which the frame applies as one change
// of the document; Cancel hands it back marked closed and changes nothing.
//
// Controls are named by their template ids, OK is "1" and Cancel "2".
#pragma once

#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "FramedSheet.h"
#include "PictureAxis.h"
#include "PlotPropertiesSheet.h"

class CSpinEdit;
class EngineRequest;
class FrameProperties;
class LumenwriteView;
class QPlainTextEdit;

// The picture of a frame: every number typed goes through the two axes
// (across and down), which keep the frame's limits and, with the aspect
// ratio kept, tie both directions; the other fields follow as the author
// types. Leaving the page writes the result into the frame's block.
class CPictPropPage : public CLWZPropertyPage {
public:
    // The fields, in the order of their typed bits.
    enum Field { kCropLeft, kCropTop, kCropRight, kCropBottom, kScaleAcross, kScaleDown, kWidth, kHeight, kFieldCount };
    // folder: where a relative picture file name is looked for (the
    // document's folder; empty for an untitled document).
    CPictPropPage(PlotSheetRecord record, std::string folder);
    void OnInitDialog() override;
    void OnSetActive() override;
    bool OnKillActive() override;

    const PictureAxis& Axis(bool vertical) const { return axes_[vertical ? 1 : 0]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BindRecord();
    void FieldChanged(int field);
    // Applies a typed field: as a trial (while typing: a value the axes
    // would limit waits) or directly (arrows, leaving the field or page).
    void Apply(int field, bool trial);
    bool ParseField(int field, int& value);
    void WriteField(int field);
    void WriteDirection(bool vertical, bool scales, int except);
    void WriteAll();
    void ShowNaturalSize();
    void SetSizeRadio();
    void UnitChosen();
    void NaturalSize();
    void FitFrame();
    void KeepAspectClicked();
    bool CheckFileName();

    PlotSheetRecord record_;
    std::string folder_;
    std::array<PictureAxis, 2> axes_;
    std::array<CSpinEdit*, kFieldCount> fields_{};
    std::uint16_t typed_ = 0;
    std::int32_t options_ = 0;
    int unit_ = 1;
    bool updating_ = false;
};

// What a frame without a picture holds, as its TeX text.
class CFrameCntsPage : public CLWZPropertyPage {
public:
    explicit CFrameCntsPage(PlotSheetRecord record);
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    PlotSheetRecord record_;
    QPlainTextEdit* text_ = nullptr;
    std::string shown_;
};

class CFramePropSheet : public CPSheetFramed {
public:
    static constexpr unsigned kPictureCaption = 4371, kFrameCaption = 4172;
    static constexpr int kPageSection = 1243, kFrameKey = 1249, kPictureKey = 1250;
    // The sheet takes the request that asked for it (the frame's block)
    // and edits the block for the view.
    CFramePropSheet(std::unique_ptr<EngineRequest> asking, LumenwriteView* view);
    ~CFramePropSheet() override;

    void OnOkAll() override;
    void OnCancelAll() override;

    FrameProperties* Frame() const { return record_.frame; }

private:
    // Hands the block back to the view as request ReqModifyObject, then tells it the
    // sheet is done (request ReqPlotSheetDone).
    void HandBack(LumenwriteView* view, bool sized);

    std::unique_ptr<EngineRequest> asking_;
    PlotSheetRecord record_;
    QPointer<LumenwriteView> view_;
    PlotSheetRecord::Size size_;
    // The frame's size as it opened, in twips, and its unit.
    std::int32_t width_ = 0, height_ = 0, depth_ = 0;
    int unit_ = 0;
    // The block's size as the frame gave it: handed back as it was when
    // the pages did not change it (twips and back would round it).
    std::int32_t given_[5] = {};
};

// Request 62 of a frame that is not a plot: its sheet beside the document.
// False when the request is not such a frame's.
bool OpenFramePropertiesSheet(LumenwriteView& view, EngineRequest& asking);
