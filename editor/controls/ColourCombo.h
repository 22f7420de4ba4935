// The colour combo of the dialogs: a list of colours, each shown as a swatch
// and its name, with a button beside it that opens the named colour dialog.
// Every open colour combo shares the ColourTable, so a colour named in one
// appears at once in the others.
#pragma once

#include "ColourTable.h"

#include <QComboBox>
#include <QRect>

#include <cstdint>
#include <functional>
#include <string>

class QPushButton;

class CColorCombo : public QComboBox {
public:
    // Callers pass a 20-pixel swatch and a 26-pixel text offset.
    CColorCombo(unsigned controlId, int swatchWidth = 20, int textOffset = 26, QWidget* parent = nullptr);
    ~CColorCombo() override;
    CColorCombo(const CColorCombo&) = delete;
    CColorCombo& operator=(const CColorCombo&) = delete;

    // The combo and its button side by side, for the dialog's layout.
    QWidget* Holder() const { return holder_; }
    QPushButton* Button() const { return button_; }
    // Where the combo and its button go when the combo was given `combo`:
    // the button takes a third of the width (50 to 76 pixels) at the right.
    static void SplitForButton(const QRect& combo, QRect& newCombo, QRect& button);

    // Fills the list from the shared table (creating it when this is the
    // first combo) and selects value.
    void Init(std::uint32_t value);
    std::uint32_t GetComboSelectionData() const;
    std::string GetSelectedColourText() const;
    // Selects the item of value, adding it (under a made-up name when it has
    // none) when it is missing, and tells the dialog.
    void SelectColour(std::uint32_t value);
    void SetAllowSpecial(bool allow);
    void SetOffersTransparent(bool offers) { offersTransparent_ = offers; }
    bool OffersTransparent() const { return offersTransparent_; }
    bool AllowsSpecial() const { return allowsSpecial_; }
    // The combo's colours go into the shared table and from there into the
    // program's colour names; dialogs call this when they are confirmed.
    void CommitColours();
    // Adds or renames a colour; false (with alert 5234) for the transparent
    // name.
    bool SetColourEntry(const std::string& name, std::uint32_t value, bool select);
    // The colours this combo would put into the table.
    ColourTable::Names CollectColours() const;
    void OpenColourDialog();
    // Lists the table again, keeping the selected colour.
    void Rebuild();
    // The text an item shows: made-up and transparent names between < >.
    std::string ShownText(int index) const;
    std::uint32_t ItemValue(int index) const;

    // Called for every selection the combo reports (the dialog's notice).
    std::function<void()> onSelectionChange;
    // Runs the named colour dialog; tests replace it.
    static std::function<void(CColorCombo&)> colourDialogRunner;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    int FillItems(std::uint32_t value, const std::string& name);
    void Refill(std::uint32_t value);
    void MergeIntoTable();
    void AddItem(const std::string& name, std::uint32_t value);
    void Notify();
    int FindExact(const std::string& text) const;

    int swatchWidth_;
    int textOffset_;
    bool offersTransparent_ = false;
    bool allowsSpecial_ = false;
    QWidget* holder_ = nullptr;
    QPushButton* button_ = nullptr;
};

// Every registered combo but except lists the table again.
void NotifyOtherColourCombos(const CColorCombo* except);
