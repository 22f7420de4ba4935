// The dialog the colour combo's button opens: a colour chooser with a name
// for the chosen colour and, where the combo allows special colours, a
// transparency slider. OK adds the colour to the combo under its name, or
// selects it when it is there already.
#pragma once

#include "ColourTable.h"

#include <QDialog>

#include <cstdint>
#include <string>

class CColorCombo;
class QColorDialog;
class QLabel;
class QLineEdit;
class QSlider;

class CNamedColorDlg : public QDialog {
public:
    // colour 0xFFFFFFFF: nothing was selected in the combo.
    CNamedColorDlg(std::uint32_t colour, CColorCombo* combo, ColourTable::Names colours, QWidget* parent = nullptr);

    std::uint32_t Colour() const { return colour_; }
    // A new colour from the chooser (the top byte stays).
    void SetRgb(int red, int green, int blue);
    // The transparency slider moved.
    void SetTransparency(int value);
    std::string Name() const;
    void SetName(const std::string& name);
    QLineEdit* NameField() const { return name_; }
    QSlider* Slider() const { return slider_; }
    QColorDialog* Chooser() const { return chooser_; }
    // The name field follows the colour: its name in the map, else the
    // default name.
    void UpdateName(bool setText);
    // The checks before the dialog closes: true keeps it open.
    bool OnColorOK();

    void accept() override;

private:
    void ApplyTransparentRule();

    std::string shownName_;
    std::string defaultName_;
    CColorCombo* combo_;
    std::uint32_t colour_;
    bool transparency_;
    ColourTable::Names colours_;
    bool haveColours_;
    QColorDialog* chooser_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* sliderLabel_ = nullptr;
    QSlider* slider_ = nullptr;
};
