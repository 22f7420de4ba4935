/*
 * Lets the user pick a pair of delimiters from two palettes, for brackets or for a fraction, with
 * a live preview. The base class owns the palettes, the chosen pair and the preview widget; the
 * derived constructors lay them out and override DrawPreview. A click changes the stored choice
 * and calls update() on the preview, which later paints from the current fields. The left choice
 * is a delimiter number but the right one is a cell number, which RightCellDelimiter turns into a
 * delimiter. MakePalettes must run before SetChoice, which uses the grids.
 */
#include "DelimiterDialogs.h"

#include "AppResources.h"
#include "BitmapGrid.h"
#include "DialogHelpers.h"
#include "platform/afx/Afx.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include "DialogIds.h"

namespace {

// Delimiters 0 to 22 are the bitmaps 10500 to 10522.
constexpr unsigned kFirstBitmap = 10500;
// 23 cells of 20 by 30 pixels with gaps of 4 across and 8 down.
const QSize kPaletteSize(23 * 24 + 4, 46);

QLabel* Label(const DialogTexts& texts, unsigned id, QWidget* parent)
{
    auto* label = new QLabel(texts.QText(id), parent);
    label->setObjectName(QString::number(id));
    return label;
}

}  // namespace

// Maps a cell of the right palette to its delimiter. Cells 6 to 16 keep their number and the outer
// ones are mirrored: 0 gives 22, 5 gives 17, 17 gives 5. Applying it twice gives the cell back, so
// it also turns a delimiter into its right cell. The argument must be 0 to 22.
int RightCellDelimiter(int cell) { return cell >= 6 && cell <= 16 ? cell : 22 - cell; }

// A number outside 0 to 22 gives a null image, for which drawImage paints nothing.
QImage DelimiterBitmap(int delimiter)
{
    if (delimiter < 0 || delimiter > 22) return QImage();
    return afx::LoadBitmapResource(GetAppResourceHandle(), kFirstBitmap + static_cast<unsigned>(delimiter));
}

// The fixed size is also the area handed to the draw function, so the drawing can count on it.
DelimiterPreview::DelimiterPreview(QWidget* parent, QSize size, std::function<void(QPainter&, QSize)> draw)
    : QWidget(parent), draw_(std::move(draw))
{
    setObjectName(QString::number(DelimiterDialogBase::kPreview));
    setFixedSize(size);
}

void DelimiterPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The area is cleared with a rectangle over it.
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(Qt::white);
    // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height, so
    // the right and bottom edges would be cut off without the adjustment.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (draw_) draw_(painter, size());
}

DelimiterDialogBase::DelimiterDialogBase(QWidget* parent, unsigned templateId, bool edit, int titleLimit, QSize previewSize)
    : QDialog(parent), templateId_(templateId), edit_(edit)
{
    const DialogTexts texts(templateId);
    setWindowTitle(QString::fromStdString(texts.Caption(edit ? 1 : 0, titleLimit)));
    // DrawPreview is virtual and is called from paint events, not during construction, so the
    // derived override is in place by then. The derived constructor still has to put the preview
    // into a layout.
    preview_ = new DelimiterPreview(this, previewSize, [this](QPainter& p, QSize s) { DrawPreview(p, s); });
}

// Creates both palettes in a holder widget, appends it to the column and returns it. Derived
// constructors call this, and the grids are null until then.
QWidget* DelimiterDialogBase::MakePalettes(QVBoxLayout* column)
{
    const DialogTexts texts(templateId_);
    auto* holder = new QWidget(this);
    auto* rows = new QVBoxLayout(holder);
    rows->setContentsMargins(0, 0, 0, 0);
    leftGrid_ = new CBitmapGrid(holder, kLeftPalette, kPaletteSize);
    rightGrid_ = new CBitmapGrid(holder, kRightPalette, kPaletteSize);
    for (CBitmapGrid* grid : {leftGrid_, rightGrid_}) {
        grid->Setup(kCount, 1, true);
        grid->SetParam(CBitmapGrid::kModeParam, CBitmapGrid::kSingle);
        grid->SetParam(CBitmapGrid::kGapX, 4);
        grid->SetNotify([this](unsigned id, int index) { OnPalette(id, index); });
    }
    for (int i = 0; i < kCount; ++i) {
        leftGrid_->SetCellImage(i, DelimiterBitmap(i));
        // The right palette shows its delimiters in mirrored order, so equal cell numbers in the
        // two palettes form a pair: cell 2 is bitmap 10502 on the left and 10520 on the right.
        rightGrid_->SetCellImage(i, DelimiterBitmap(RightCellDelimiter(i)));
    }
    QLabel* leftLabel = Label(texts, 6020, holder);
    // The buddy makes a mnemonic in the label's text move the focus to the palette.
    leftLabel->setBuddy(leftGrid_);
    QLabel* rightLabel = Label(texts, 6021, holder);
    rightLabel->setBuddy(rightGrid_);
    rows->addWidget(leftLabel);
    rows->addWidget(leftGrid_);
    rows->addWidget(rightLabel);
    rows->addWidget(rightGrid_);
    column->addWidget(holder);
    return holder;
}

void DelimiterDialogBase::AddButtons(QVBoxLayout* column)
{
    const DialogTexts texts(templateId_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

// Sets the two sides independently, so an existing unmatched pair can be shown. A value outside 0
// to 22 becomes 0, and right_ = 0 means delimiter 22.
void DelimiterDialogBase::SetChoice(int left, int rightCell)
{
    left_ = left >= 0 && left < kCount ? left : 0;
    right_ = rightCell >= 0 && rightCell < kCount ? rightCell : 0;
    leftGrid_->Select(left_, false);
    rightGrid_->Select(right_, false);
    preview_->update();
}

// Follows a click. The left palette sets both sides: index 3 gives delimiter 3 and right cell 3,
// which is delimiter 19. The right palette changes its own side alone, so for an unmatched pair
// the left must be chosen first. An index outside the palette changes nothing.
void DelimiterDialogBase::OnPalette(unsigned id, int index)
{
    if (index < 0 || index >= kCount) return;
    if (id == kLeftPalette) {
        // Choosing an opening delimiter chooses its partner too.
        left_ = right_ = index;
        rightGrid_->Select(index, false);
    } else {
        right_ = index;
    }
    preview_->update();
}

// ---- Brackets ------------------------------------------------------------------------

CBracketsDlg::CBracketsDlg(QWidget* parent, bool edit, int left, int rightCell)
    : DelimiterDialogBase(parent, dialogid::kBracketsDlg, edit, 30, QSize(80, 60))
{
    const DialogTexts texts(dialogid::kBracketsDlg);
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    MakePalettes(column);
    auto* previewRow = new QHBoxLayout;
    previewRow->addWidget(Label(texts, 6022, this));
    previewRow->addWidget(preview_);
    previewRow->addStretch(1);
    column->addLayout(previewRow);
    AddButtons(column);
    // Comes after MakePalettes because it selects cells in the grids.
    SetChoice(left, rightCell);
    leftGrid_->setFocus();
}

void CBracketsDlg::DrawPreview(QPainter& painter, QSize)
{
    painter.drawImage(QPoint(11, 18), DelimiterBitmap(left_));
    // right_ is a cell and must be converted; left_ is already a delimiter.
    painter.drawImage(QPoint(51, 18), DelimiterBitmap(RightCellDelimiter(right_)));
}

// ---- Fractions ------------------------------------------------------------------------

CGenFractionDlg::CGenFractionDlg(QWidget* parent, bool edit, int rule, int size, bool delimiters, int left, int rightCell)
    : DelimiterDialogBase(parent, dialogid::kGenFractionDlg, edit, 50, QSize(160, 96)), rule_(rule >= 0 && rule <= 2 ? rule : 1),
      size_(size >= 0 && size <= 2 ? size : 0), delimiters_(delimiters)
{
    // An unknown rule has become 1 and an unknown size 0 by now, so one radio in each group starts
    // checked.
    const DialogTexts texts(dialogid::kGenFractionDlg);
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* top = new QHBoxLayout;
    // Builds a group of three radios with consecutive ids and ties it to a field: radio i stands
    // for the value i. The field is passed by pointer so that the same code serves rule_ and
    // size_.
    auto makeGroup = [&](unsigned groupId, unsigned first, int* field) {
        auto* group = new QGroupBox(texts.QText(groupId), this);
        group->setObjectName(QString::number(groupId));
        auto* radios = new QVBoxLayout(group);
        auto* buttons = new QButtonGroup(group);
        for (int i = 0; i < 3; ++i) {
            const unsigned id = first + static_cast<unsigned>(i);
            auto* radio = new QRadioButton(texts.QText(id), group);
            radio->setObjectName(QString::number(id));
            buttons->addButton(radio, i);
            radios->addWidget(radio);
            radio->setChecked(i == *field);
            // Captures field and i by value, since the locals of makeGroup are gone when a click
            // arrives. The pointer stays valid because it points into this dialog.
            connect(radio, &QRadioButton::clicked, this, [this, field, i] {
                *field = i;
                preview_->update();
            });
        }
        top->addWidget(group);
    };
    makeGroup(6023, kFirstRule, &rule_);
    makeGroup(6024, kFirstSize, &size_);
    auto* previewColumn = new QVBoxLayout;
    previewColumn->addWidget(Label(texts, 6022, this));
    previewColumn->addWidget(preview_);
    previewColumn->addStretch(1);
    top->addLayout(previewColumn);
    column->addLayout(top);
    box_ = new QCheckBox(texts.QText(kDelimiters), this);
    box_->setObjectName(QString::number(kDelimiters));
    box_->setChecked(delimiters_);
    connect(box_, &QCheckBox::clicked, this, [this] { ToggleDelimiters(); });
    column->addWidget(box_);
    MakePalettes(column);
    AddButtons(column);
    SetChoice(left, rightCell);
    // Disabled palettes keep their selection, so the pair returns when the delimiters are switched
    // on again.
    leftGrid_->setEnabled(delimiters_);
    rightGrid_->setEnabled(delimiters_);
    leftGrid_->setFocus();
}

QRadioButton* CGenFractionDlg::Radio(unsigned id) const { return findChild<QRadioButton*>(QString::number(id)); }

// Flips the flag and brings the box in line with it. After a click the box already agrees; after a
// call from code setChecked moves it, and since that emits no clicked signal, this does not run
// twice.
void CGenFractionDlg::ToggleDelimiters()
{
    delimiters_ = !delimiters_;
    box_->setChecked(delimiters_);
    leftGrid_->setEnabled(delimiters_);
    rightGrid_->setEnabled(delimiters_);
    preview_->update();
}

// Lays the sample out in sixteenths of the area: 160 by 96 gives a = 10 and b = 6. Size 1 draws
// larger boxes and moves the right delimiter from x = 110 to 120; sizes 0 and 2 look the same.
void CGenFractionDlg::DrawPreview(QPainter& painter, QSize area)
{
    const int a = area.width() / 16, b = area.height() / 16;
    const bool big = size_ == 1;
    if (delimiters_) {
        painter.drawImage(QPoint(3 * a, 5 * b), DelimiterBitmap(left_));
        painter.drawImage(QPoint((big ? 12 : 11) * a, 5 * b), DelimiterBitmap(RightCellDelimiter(right_)));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::black);
    if (big) {
        painter.drawRect(QRect(QPoint(7 * a, 4 * b), QPoint(10 * a, 7 * b)));
        painter.drawRect(QRect(QPoint(7 * a, 9 * b), QPoint(10 * a, 12 * b)));
    } else {
        // With those units the upper box runs from (70, 30) to (90, 42) and the lower from (70,
        // 54) to (90, 66), leaving the rule at y = 48 between them.
        painter.drawRect(QRect(QPoint(7 * a, 5 * b), QPoint(9 * a, 7 * b)));
        painter.drawRect(QRect(QPoint(7 * a, 9 * b), QPoint(9 * a, 11 * b)));
    }
    // Rule 0 draws no line, 1 a line one pixel thick and 2 one of two pixels. It starts at x = 60
    // and is 40 pixels long, or 50 for the large size, so it overhangs the boxes on both sides.
    if (rule_ != 0) { painter.fillRect(QRect(6 * a, 8 * b, ((big ? 11 : 10) - 6) * a, rule_ == 2 ? 2 : 1), Qt::black); }
}
