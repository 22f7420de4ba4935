/*
 * Lets the user choose a colour and the name it is listed under, then passes both to a colour
 * combo. The chooser and the slider report to SetRgb and SetTransparency, which each replace their
 * own part of colour_ and have UpdateName look up the matching name. OK runs accept, which asks
 * OnColorOK first; a true result there means the dialog stays open. Without a combo there is
 * nothing to name, and OK simply closes the dialog.
 */
#include "NamedColourDialog.h"

#include "AppAlerts.h"
#include "ColourCombo.h"
#include "DialogHelpers.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <strings.h>
#include "DialogIds.h"
#include "AlertIds.h"

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The fallbacks keep the fields labelled when the template or the control's text is missing.
QString Label(const DialogTexts& texts, unsigned id, const char* fallback)
{
    const QString text = texts.QText(id);
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

}  // namespace

CNamedColorDlg::CNamedColorDlg(std::uint32_t colour, CColorCombo* combo, ColourTable::Names colours, QWidget* parent)
    : QDialog(parent), defaultName_(UnnamedColourBase()), combo_(combo), colour_(colour), transparency_(combo && combo->AllowsSpecial()),
      colours_(std::move(colours)), haveColours_(combo != nullptr)
{
    const DialogTexts texts(dialogid::kNamedColorDlg);
    setWindowTitle(QString::fromStdString(texts.Caption()));
    auto* column = new QVBoxLayout(this);
    chooser_ = new QColorDialog(this);
    // A QColorDialog is a window of its own by default; these flags embed it in the layout. Its
    // buttons are left out because this dialog has its own pair.
    chooser_->setWindowFlags(Qt::Widget);
    chooser_->setOptions(QColorDialog::DontUseNativeDialog | QColorDialog::NoButtons);
    // Red is the low byte, then green, then blue: 0x000080FF is red 255, green 128, blue 0.
    chooser_->setCurrentColor(
        QColor(static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF), static_cast<int>(colour >> 16 & 0xFF)));
    column->addWidget(chooser_);
    auto* form = new QFormLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName("6038");
    auto* nameLabel = new QLabel(Label(texts, 6020, "&Name:"), this);
    nameLabel->setBuddy(name_);
    form->addRow(nameLabel, name_);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName("6231");
    sliderLabel_ = new QLabel(Label(texts, 6011, "&Transparency:"), this);
    sliderLabel_->setBuddy(slider_);
    form->addRow(sliderLabel_, slider_);
    column->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    column->addWidget(buttons);
    // accept is virtual, so this connection reaches the override below and its name checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Only a combo that lists special colours offers their top byte.
    sliderLabel_->setVisible(transparency_);
    slider_->setVisible(transparency_);
    if (transparency_) {
        slider_->setRange(0, 255);
        slider_->setTickInterval(16);
        slider_->setTickPosition(QSlider::TicksBelow);
        slider_->setValue(static_cast<int>(colour_ >> 24));
    }
    // Connected after the starting values are set, so that setup does not run the handlers; the
    // chooser gets its colour before name_ even exists.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) { SetTransparency(value); });
    connect(chooser_, &QColorDialog::currentColorChanged, this, [this](const QColor& c) { SetRgb(c.red(), c.green(), c.blue()); });
    UpdateName(true);
}

void CNamedColorDlg::ApplyTransparentRule()
{
    // The transparent entry's value cannot be a colour: black at 128 becomes black at 127.
    if (colour_ == kTransparentColour) colour_ = 0x7F000000u;
}

void CNamedColorDlg::SetRgb(int red, int green, int blue)
{
    colour_ = (colour_ & 0xFF000000u) | static_cast<std::uint32_t>(red & 0xFF) | static_cast<std::uint32_t>(green & 0xFF) << 8 |
              static_cast<std::uint32_t>(blue & 0xFF) << 16;
    // Must precede the name lookup, so that the transparent entry's value is never looked up as a
    // chosen colour.
    ApplyTransparentRule();
    UpdateName(true);
}

void CNamedColorDlg::SetTransparency(int value)
{
    if (!transparency_) return;
    // Moving the slider calls this method again through valueChanged; by then the slider holds the
    // value, so the nesting ends there.
    if (slider_->value() != value) slider_->setValue(value);
    colour_ = (colour_ & 0x00FFFFFFu) | static_cast<std::uint32_t>(value & 0xFF) << 24;
    ApplyTransparentRule();
    UpdateName(true);
}

std::string CNamedColorDlg::Name() const { return name_->text().toStdString(); }

void CNamedColorDlg::SetName(const std::string& name) { name_->setText(QString::fromStdString(name)); }

// Text typed over the default name survives while the user moves between colours that are not
// listed, because the early return leaves the box alone. Reaching a listed colour replaces the
// text with that colour's name.
void CNamedColorDlg::UpdateName(bool setText)
{
    const auto found = colours_.find(colour_);
    if (found != colours_.end()) shownName_ = found->second;
    else if (shownName_ == defaultName_) return;
    else shownName_ = defaultName_;
    if (setText) SetName(shownName_);
}

// Returns true to refuse the input. A name may be typed for a colour that already has one, or may
// belong to another colour, so both directions are checked before the combo is changed.
bool CNamedColorDlg::OnColorOK()
{
    if (!haveColours_) return false;
    std::string name = Name();
    // Puts the user back in the name box with its text selected, ready to be retyped.
    const auto refuse = [this] {
        name_->setFocus();
        name_->selectAll();
        return true;
    };
    if (SameIgnoringCase(name, TransparentColourName())) {
        ShowAlert(AlertWarning, alertid::kTransparentName, name.c_str());
        return refuse();
    }
    if (name != defaultName_) {
        const auto entry = colours_.find(colour_);
        if (entry != colours_.end()) {
            // Colour and name already belong together, so the entry is selected and left
            // unchanged.
            if (SameIgnoringCase(entry->second, name)) {
                combo_->SelectColour(colour_);
                return false;
            }
            // Replacing a real name needs the user's consent; a made-up one is replaced without
            // asking. On No the old name is kept and goes through the loop below.
            if (!ColourTable::IsUnnamedName(entry->second) &&
                ShowAlert(AlertAskYesNo, alertid::kColourAlreadyNamed, entry->second.c_str()) != AlertAnswer::kYes)
                name = entry->second;
        }
        for (const auto& [value, entryName] : colours_) {
            if (!SameIgnoringCase(entryName, name)) continue;
            if (value == colour_) {
                combo_->SelectColour(colour_);
                return false;
            }
            // The name belongs to another colour. No returns to the name box; Yes leaves the loop
            // and goes on to the combo with the name as typed.
            if (ShowAlert(AlertAskYesNo, alertid::kColourNameTaken, name.c_str()) != AlertAnswer::kYes) return refuse();
            break;
        }
    }
    if (name == defaultName_) name.clear();  // the combo makes one up
    combo_->SetColourEntry(name, colour_, true);
    return false;
}

void CNamedColorDlg::accept()
{
    if (OnColorOK()) return;
    QDialog::accept();
}
