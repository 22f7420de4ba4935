// The properties of a plot frame, edited in one modeless sheet beside the
// document: the frame's size, the plot's items (their styles, colours and
// ranges), its axes and its view (bounds, camera, lighting, background).
// The pages edit a copy of the plot; OK hands the frame's block and the
// copy back to the view as request ReqModifyObject (pair (16, 1)), which the frame
// applies as one change of the document; Cancel hands back the block
// marked closed and changes nothing.
//
// Controls are named by their template ids, OK is "1" and Cancel "2".
#pragma once

#include <QDialog>
#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FramedSheet.h"
#include "PlotRangeDialog.h"
#include "platform/afx/Afx.h"

class CColorCombo;
class CSpinEdit;
class EngineRequest;
class FrameProperties;
class LumenwriteView;
class PlotObject;

// What the pages share: the frame's block and the plot they edit.
struct PlotSheetRecord {
    FrameProperties* frame = nullptr;
    PlotObject* plot = nullptr;
    // The size the frame page was given, in twips, and its unit (1 inches,
    // 2 centimetres, 3 picas, 4 points); 0: the size is left as it is.
    struct Size {
        std::int32_t width = 0, height = 0;
        int unit = 0;
        // How far an in-line frame reaches below the baseline.
        std::int32_t depth = 0;
    };
    Size* size = nullptr;
};

// The frame's size and, in the line, its baseline offset, in the unit
// chosen on the page; its placement.
class CPlotObjFramePage : public CLWZPropertyPage {
public:
    explicit CPlotObjFramePage(PlotSheetRecord record);
    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

    // The placement letters of a frame as bits and back (letters of no
    // meaning here are not part of the bits).
    static std::uint16_t ParsePlacementLetters(const std::string& letters);
    static std::string WritePlacementLetters(std::uint16_t bits);

private:
    void SetUnit(int unit);
    void PlacementChosen();
    std::uint16_t ShownPlacement() const;
    std::uint32_t ShownDisplay() const;
    PlotSheetRecord record_;
    std::uint16_t placement_ = 0;
    // How the frame is shown: the display mode (bits 0-1) and "the
    // editor's default" (0x40), as the frame keeps them.
    std::uint32_t display_ = 0;
    CSpinEdit* width_ = nullptr;
    CSpinEdit* height_ = nullptr;
    CSpinEdit* depth_ = nullptr;
    int shownWidth_ = 0, shownHeight_ = 0, shownDepth_ = 0, shownUnit_ = 0;
};

// The frame's key (by which the document refers to it), its name and its
// captions: below the frame, and for a floating frame above it as well,
// each with a long text and a short one (edited as their TeX text).
class CFrameCaptionPage : public CLWZPropertyPage {
public:
    // keys: those the document has already.
    CFrameCaptionPage(PlotSheetRecord record, std::vector<std::string> keys);
    void OnInitDialog() override;
    void OnSetActive() override;
    bool OnKillActive() override;
    void OnOK() override;

private:
    void UpdateStates();
    void StoreCaption();
    void LoadCaption();
    void Choose(bool above, bool shortText);
    PlotSheetRecord record_;
    std::vector<std::string> keys_;
    bool setUp_ = false;
    bool above_ = false, short_ = false;
    // [above][short]: the texts as shown first and as edited.
    std::string shown_[2][2], edited_[2][2];
};

// The keys the document has already (a frame's key may not take one).
std::vector<std::string> DocumentKeys(LumenwriteView* view);

// One item of the plot at a time: its expression (TeX text), its styles
// and colour, and its ranges through the item ranges dialog; items are
// added and deleted here. Plane plots show
// curves (template 6384), plots in space surfaces (6385).
class CPlotItemsPage : public CLWZPropertyPage {
public:
    CPlotItemsPage(PlotSheetRecord record, bool plane);
    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;
    int CurrentItem() const { return current_; }
    // Shows item n (from 1), keeping what the shown one was given.
    void ShowItem(int n);

private:
    void LoadItem();
    // In space: the curve or the surface controls, as the item draws.
    void UpdateSpaceControls();
    // False after the message when the typed expression cannot be read.
    bool StoreExpression();
    bool StoreItem();
    void OpenRanges();
    // The items with the one being added (not yet in the plot).
    int ShownCount() const;
    void ShowIndex();
    void AddItem();
    void DeleteItem();
    PlotSheetRecord record_;
    bool plane_;
    int current_ = 1;
    bool loading_ = false;
    CSpinEdit* index_ = nullptr;
    CColorCombo* colour_ = nullptr;
    bool colourChosen_ = false;  // the author picked the shown item's colour
};

// The axes: their style, equal scaling, arrow tips and grid lines; for
// function graphs linear or logarithmic scaling; the tick marks and the
// axis labels.
class CPlotAxesPage : public CLWZPropertyPage {
public:
    explicit CPlotAxesPage(PlotSheetRecord record);
    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

private:
    bool ZAxis() const;
    void EnableControl(unsigned id, bool on);
    void ShowLabelField(int axis);
    void LabelChosen(int axis, bool own);
    void ShowTickCounts();
    void ScalingChosen(int type);
    void EnableAxisControls();
    PlotSheetRecord record_;
    std::string shownStyle_;  // the style's keyword as the page showed it
    int plotType_ = 0;
    int tickMode_ = 0;
    int labelOverrides_ = 0;
    std::array<CSpinEdit*, 3> ticks_{};
};

// The view: the automatic view or bounds of the user's, the camera's
// angles and the lighting of plots in space, the background colour.
class CPlotViewPage : public CLWZPropertyPage {
public:
    explicit CPlotViewPage(PlotSheetRecord record);
    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

private:
    bool Space() const;
    // Both bounds of one axis (0-2): numbers, in order; false after the
    // message naming the fault.
    bool ValidateAxis(int axis);
    void AutomaticClicked();
    void OpenAnimation();
    void OpenTexts();
    PlotSheetRecord record_;
    CSpinEdit* theta_ = nullptr;
    CSpinEdit* phi_ = nullptr;
    CColorCombo* background_ = nullptr;
    bool backgroundChosen_ = false;
    std::string defaultLighting_;
};

// The ranges of one item's variables and their numbers of points.
class CPlotItemRangesDlg : public QDialog {
public:
    CPlotItemRangesDlg(PlotObject& plot, int item, QWidget* parent);
    ~CPlotItemRangesDlg() override;
    void accept() override;

private:
    struct Row;
    PlotObject& plot_;
    int item_;
    std::array<std::unique_ptr<Row>, 4> rows_;
    afx::DialogTemplate template_;
};

// The timing of an animated plot: its animation record (of the plot as a
// whole, item 0). Only an animated plot shows the block.
class PlotObjectAnimationGroup : public PlotAnimationGroup {
public:
    PlotObject* plot = nullptr;
    int ControlState(int index) const override;
    void LoadSettings() override;
    void SaveSettings() override;
    unsigned StartLabelId() const override { return 6180; }
    unsigned EndLabelId() const override { return 6181; }
    unsigned RateLabelId() const override { return 6182; }
    unsigned OrderLabelId() const override { return 6178; }
};

// The animation's start and end time and its frames per second, opened
// from the view page; OK stores a changed timing into the plot.
class CPlotAnimationDlg : public QDialog {
public:
    CPlotAnimationDlg(PlotObject& plot, QWidget* parent);
    void accept() override;

private:
    PlotObjectAnimationGroup group_;
    afx::DialogTemplate template_;
};

class CPlotPropertiesSheet : public CPSheetFramed {
public:
    static constexpr unsigned kCaption = 4173;
    static constexpr int kPageSection = 1243, kPageKey = 1251;
    // The sheet takes the request that asked for it (its frame block and
    // the plot's copy) and edits them for the view.
    CPlotPropertiesSheet(std::unique_ptr<EngineRequest> asking, LumenwriteView* view);
    ~CPlotPropertiesSheet() override;

    void OnOkAll() override;
    void OnCancelAll() override;

    PlotObject* Plot() const { return record_.plot; }
    FrameProperties* Frame() const { return record_.frame; }

private:
    // Hands the block back to the view as request ReqModifyObject, then tells it the
    // sheet is done (request ReqPlotSheetDone).
    void HandBack(LumenwriteView* view);

    std::unique_ptr<EngineRequest> asking_;
    PlotSheetRecord record_;
    QPointer<LumenwriteView> view_;
    std::string plotBefore_;
    PlotSheetRecord::Size size_;
};
