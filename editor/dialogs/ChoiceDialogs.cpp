/*
 * Builds four small modal dialogs, and the two palette dialogs and the radio dialog range-check or
 * hold a plain integer answer. The constructors take their texts from a dialog template, lay the
 * widgets out in a fixed-size column and show the starting choice. The accent dialog updates its
 * answer at every click, while the bitmap and radio dialogs read their widgets when OK reaches
 * accept(). The save prompt ends with its own result codes through done() and stores its tick on
 * Yes. Widgets are named after their numeric control ids, so they can be found by id.
 */
#include "ChoiceDialogs.h"

#include "BitmapGrid.h"
#include "DialogHelpers.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include "DialogIds.h"

namespace {

// The upper palette takes 10650 to 10663 and the lower one goes on from 10664 to 10667, so the
// bitmaps must stay in accent order.
constexpr unsigned kFirstAccentBitmap = 10650;
// The 14 cells use 10600 to 10613, in cell order.
constexpr unsigned kFirstDecorationBitmap = 10600;

// Adds the OK and Cancel row, named "1" and "2". The signals go to QDialog::accept and reject,
// which are virtual, so a dialog that overrides accept() gets its own version called on OK.
QDialogButtonBox* AddButtons(QDialog* dialog, QVBoxLayout* column)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    return buttons;
}

}  // namespace

// ---- Accents ---------------------------------------------------------------------------

CAccentDlg::CAccentDlg(QWidget* parent, bool negated, int accent)
    : QDialog(parent), negated_(negated), accent_(accent >= 0 && accent < kUpperCount + kLowerCount ? accent : -1)
{
    // An accent outside 0 to 17 has already become -1 here, so the code below can take any value
    // from 14 up as a lower cell.
    const DialogTexts texts(dialogid::kAccentDlg);
    setWindowTitle(QString::fromStdString(texts.Caption()));
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    upper_ = new CBitmapGrid(this, kUpper, PaletteSize(7, 2, QSize(20, 30)));
    lower_ = new CBitmapGrid(this, kLower, PaletteSize(4, 1, QSize(20, 30)));
    upper_->Setup(kUpperCount, 2, true);
    lower_->Setup(kLowerCount, 1, true);
    for (CBitmapGrid* grid : {upper_, lower_}) {
        // Toggle mode lets a click switch the chosen cell off again, which is how the user gets
        // back to no accent.
        grid->SetParam(CBitmapGrid::kModeParam, CBitmapGrid::kToggle);
        grid->SetParam(CBitmapGrid::kGapX, 4);
        grid->SetNotify([this](unsigned id, int) { OnPalette(id); });
    }
    for (int i = 0; i < kUpperCount; ++i) upper_->SetCell(i, kFirstAccentBitmap + static_cast<unsigned>(i));
    // Lower cell 2 gets 10650 + 14 + 2 = 10666, the bitmap of accent 16.
    for (int i = 0; i < kLowerCount; ++i) lower_->SetCell(i, kFirstAccentBitmap + static_cast<unsigned>(kUpperCount + i));
    column->addWidget(texts.MakeLabel(6020, this, upper_));
    column->addWidget(upper_);
    column->addWidget(texts.MakeLabel(6021, this, lower_));
    column->addWidget(lower_);
    negation_ = new QCheckBox(texts.QText(kNegation), this);
    negation_->setObjectName(QString::number(kNegation));
    negation_->setChecked(negated_);
    // clicked comes from the user and not from setChecked, so the flag flips in step with the box.
    // Code that calls setChecked on the box does not change negated_.
    connect(negation_, &QCheckBox::clicked, this, [this] { negated_ = !negated_; });
    column->addWidget(negation_);
    AddButtons(this, column);
    // Shows the starting accent in the palette that holds it: 5 selects upper cell 5, 15 selects
    // lower cell 1. With no accent nothing is selected and the upper palette gets the focus.
    if (accent_ >= 0 && accent_ < kUpperCount) {
        upper_->Select(accent_, false);
        upper_->setFocus();
    } else if (accent_ >= kUpperCount) {
        lower_->Select(accent_ - kUpperCount, false);
        lower_->setFocus();
    } else {
        upper_->setFocus();
    }
}

// Keeps a single accent across two palettes that know nothing of each other: a cell chosen in one
// clears the other. Lower cell 2 gives accent 14 + 2 = 16. The selection is read back from the
// grid because the click may just as well have removed it.
void CAccentDlg::OnPalette(unsigned id)
{
    int cell = -1;
    if (id == kUpper && upper_->FirstSelected(&cell)) {
        accent_ = cell;
        lower_->Select(-1, false);
    } else if (id == kLower && lower_->FirstSelected(&cell)) {
        accent_ = kUpperCount + cell;
        upper_->Select(-1, false);
    } else {
        accent_ = -1;  // the chosen cell was clicked off
    }
}

// ---- A choice from a palette of bitmaps ------------------------------------------------

CBitmapChoiceDlg::CBitmapChoiceDlg(QWidget* parent, bool edit, int chosen)
    : QDialog(parent), chosen_(chosen >= 0 && chosen < kCount ? chosen : 0)
{
    // There is no empty choice here: a value outside 0 to 13 has become 0, so a cell is selected
    // from the start.
    const DialogTexts texts(dialogid::kBitmapChoiceDlg);
    setWindowTitle(QString::fromStdString(texts.Caption(edit ? 1 : 0, 30)));
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    grid_ = new CBitmapGrid(this, kPalette, PaletteSize(7, 2, QSize(28, 30)));
    grid_->Setup(kCount, 2, false);
    grid_->SetParam(CBitmapGrid::kModeParam, CBitmapGrid::kSingle);
    for (int i = 0; i < kCount; ++i) grid_->SetCell(i, kFirstDecorationBitmap + static_cast<unsigned>(i));
    column->addWidget(texts.MakeLabel(6020, this, grid_));
    column->addWidget(grid_);
    AddButtons(this, column);
    grid_->Select(chosen_, false);
    grid_->setFocus();
}

// The palette is read on OK alone, so after Cancel Chosen() still gives the starting cell. If the
// grid reports no selection, the former value stays.
void CBitmapChoiceDlg::accept()
{
    int cell = 0;
    if (grid_->FirstSelected(&cell)) chosen_ = cell;
    QDialog::accept();
}

// ---- A choice between radio buttons ----------------------------------------------------

CRadioChoiceDlg::CRadioChoiceDlg(QWidget* parent, unsigned templateId, unsigned firstRadio, int radios) : QDialog(parent)
{
    // The template must hold the radios under consecutive ids: firstRadio 6079 with 2 radios uses
    // 6079 and 6080. The position in radios_ is the answer.
    const DialogTexts texts(templateId);
    setWindowTitle(QString::fromStdString(texts.Caption()));
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    // The template's explanation, when it has one.
    if (const std::string text = texts.Text(6010); !text.empty()) {
        auto* label = new QLabel(QString::fromStdString(text), this);
        label->setObjectName("6010");
        column->addWidget(label);
    }
    for (int i = 0; i < radios; ++i) {
        const unsigned id = firstRadio + static_cast<unsigned>(i);
        auto* radio = new QRadioButton(texts.QText(id), this);
        radio->setObjectName(QString::number(id));
        column->addWidget(radio);
        radios_.push_back(radio);
    }
    AddButtons(this, column);
    // Needs the filled radios_. A derived dialog may call SetAnswer again after this constructor,
    // as CTwoChoiceDlg does with -1 to start with no radio on.
    SetAnswer(0);
}

// Sets the answer and makes the radios agree with it. The value is kept even when it lies outside
// the group.
void CRadioChoiceDlg::SetAnswer(int answer)
{
    answer_ = answer;
    for (std::size_t i = 0; i < radios_.size(); ++i) {
        // No radio is on for an answer outside the group.
        radios_[i]->setAutoExclusive(false);
        // An exclusive radio that is on cannot be switched off by setChecked(false), so
        // exclusivity is lifted around this call. Otherwise an answer of -1 would leave the old
        // radio on.
        radios_[i]->setChecked(static_cast<int>(i) == answer);
        radios_[i]->setAutoExclusive(true);
    }
    if (answer >= 0 && answer < static_cast<int>(radios_.size())) radios_[static_cast<std::size_t>(answer)]->setFocus();
}

QRadioButton* CRadioChoiceDlg::Radio(int index) const
{
    return index >= 0 && index < static_cast<int>(radios_.size()) ? radios_[static_cast<std::size_t>(index)] : nullptr;
}

// Takes the index of the checked radio. If none is on, answer_ keeps its value, so -1 comes back
// as -1 when the user presses OK without choosing.
void CRadioChoiceDlg::accept()
{
    for (std::size_t i = 0; i < radios_.size(); ++i)
        if (radios_[i]->isChecked()) answer_ = static_cast<int>(i);
    QDialog::accept();
}

// ---- The save prompt -------------------------------------------------------------------

CSavePromptDlg::CSavePromptDlg(QWidget* parent, const std::string& documentName, bool checked) : QDialog(parent), checked_(checked)
{
    const DialogTexts texts(dialogid::kSavePromptDlg);
    setWindowTitle(QString::fromStdString(texts.Caption()));
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    if (const std::string text = texts.Text(6011); !text.empty()) {
        auto* question = new QLabel(QString::fromStdString(text), this);
        question->setObjectName("6011");
        column->addWidget(question);
    }
    name_ = new QLabel(QString::fromStdString(documentName + " ?"), this);
    name_->setObjectName(QString::number(kName));
    // Without this QLabel guesses the format, and a document name that looks like markup would be
    // rendered instead of shown as typed.
    name_->setTextFormat(Qt::PlainText);
    column->addWidget(name_);
    check_ = new QCheckBox(texts.QText(kCheck), this);
    check_->setObjectName(QString::number(kCheck));
    check_->setChecked(checked_);
    column->addWidget(check_);
    auto* buttons = new QDialogButtonBox(this);
    // Adds a button under its control id, with the fallback text if the template has none for it.
    const auto add = [&](unsigned id, const char* fallback, QDialogButtonBox::ButtonRole role) {
        const std::string text = texts.Text(id);
        QPushButton* button = buttons->addButton(text.empty() ? QString(fallback) : QString::fromStdString(text), role);
        button->setObjectName(QString::number(id));
        return button;
    };
    QPushButton* yes = add(kYes, "&Yes", QDialogButtonBox::YesRole);
    QPushButton* no = add(kNo, "&No", QDialogButtonBox::NoRole);
    QPushButton* cancel = add(kCancel, "Cancel", QDialogButtonBox::RejectRole);
    yes->setDefault(true);
    // The buttons are wired one by one, not through accepted and rejected of the box, because the
    // caller must tell 6, 7 and 2 apart.
    connect(yes, &QPushButton::clicked, this, [this] { OnYes(); });
    connect(no, &QPushButton::clicked, this, [this] { OnNo(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(kCancel); });
    column->addWidget(buttons);
    yes->setFocus();
}

QString CSavePromptDlg::NameText() const { return name_->text(); }

// The tick is taken over on Yes alone. After No or Cancel, Checked() still gives the value passed
// to the constructor.
void CSavePromptDlg::OnYes()
{
    checked_ = check_->isChecked();
    done(kYes);
}
