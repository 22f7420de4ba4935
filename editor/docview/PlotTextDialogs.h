// The free texts of a plot, edited from the view page of its properties
// sheet: the texts dialog (each text with its place, alignment, direction
// and font) and the font dialog of one text. Both run modally and work on
// copies; OK hands the copy back.
//
// Controls are named by their template ids, OK is "1" and Cancel "2".
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "PlotTexts.h"
#include "platform/afx/Afx.h"

class CColorCombo;
class CSpinEdit;
class PlotObject;
class QComboBox;

// The font of one plot text: face, style, size and colour, or the plot's
// default font (the box 6104; offered only for an existing text).
class CPlotLabelsFontDlg : public QDialog {
public:
    // No background: the sample is drawn on white.
    static constexpr std::uint32_t kNoBackground = 0x80000000u;
    // background: 0x00RRGGBB, or kNoBackground.
    CPlotLabelsFontDlg(const PlotFont& defaults, std::uint32_t background, bool useDefault, bool canUseDefault, QWidget* parent);
    ~CPlotLabelsFontDlg() override;
    void LoadFont(const PlotFont& font);
    // The font shown, with the use-default flag; false (nothing stored)
    // when the size is not a whole number of points from 1 to 999.
    bool StoreFont(PlotFont& font) const;
    void accept() override;

private:
    void ShowFont(const PlotFont& font);
    void EnableControls();
    void DefaultClicked();
    PlotFont defaults_;
    std::uint32_t background_;
    bool canUseDefault_;
    std::uint32_t keptStyle_ = 0;  // style bits the dialog does not show
    QComboBox* face_ = nullptr;
    QComboBox* style_ = nullptr;
    QComboBox* size_ = nullptr;
    CColorCombo* colour_ = nullptr;
    QWidget* sample_ = nullptr;
    QString sampleText_;
    afx::DialogTemplate template_;
};

// Runs the font dialog on font (changed only on OK); true on OK.
bool RunPlotTextFontDialog(PlotFont& font, const PlotFont& defaults, QWidget* parent, std::uint32_t background, bool useDefault,
                           bool textExists);

// The plot's free texts, one shown at a time by its number: its text, the
// anchor (a point of the plot, the header, the footer), the alignment at
// the anchor, the direction (default, a vector or angles) and the font.
// OK leaves the edited list in Texts().
class CPlotTextDlg : public QDialog {
public:
    // Where the choice between vector and angles is remembered.
    static constexpr int kSection = 1263, kVectorKey = 1264;
    explicit CPlotTextDlg(QWidget* parent);
    ~CPlotTextDlg() override;
    // Takes a copy of the plot's texts and its default font (before exec).
    void LoadFromPlot(const PlotObject& plot);
    const std::vector<PlotText>& Texts() const { return items_; }
    void accept() override;

    // A direction's components with rounding residue removed (values
    // below about 1e-14 become 0).
    static void CleanVector(double* values, int count);

private:
    bool HasCurrent() const { return current_ >= 1 && current_ <= static_cast<int>(items_.size()); }
    PlotText* Current() { return HasCurrent() ? &items_[static_cast<std::size_t>(current_ - 1)] : nullptr; }
    void Setup();
    void UpdateControls();
    void ShowPositionControls();
    void ShowOrientationControls();
    void ShowAlignmentControls();
    void LoadControls();
    // False after the message naming a field that cannot be read (the
    // field is selected); the shown text keeps what could be read.
    bool StoreControls();
    void SetNumber(int value);
    void NumberChanged();
    void AddText();
    void DeleteCurrentText(int requested);
    void EditFont();
    void AnchorClicked();
    void OrientationClicked();
    void RecountHeaderFooter();

    std::vector<PlotText> items_;
    PlotFont defaultFont_;
    int dimensions_ = 2;
    int current_ = 0;  // from 1; 0: none
    int orientationMode_ = 0;  // 0 vector, 1 angles
    bool headerUsed_ = false, footerUsed_ = false;
    bool loading_ = false;
    bool setUp_ = false;
    CSpinEdit* number_ = nullptr;
    CSpinEdit* angle1_ = nullptr;
    CSpinEdit* angle2_ = nullptr;
    afx::DialogTemplate template_;
};
