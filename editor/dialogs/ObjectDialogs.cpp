/*
 * Implements the small dialogs for mathematical objects, grids, TeX and HTML fields, keys and
 * references, on a common base that supplies radio groups and the OK and Cancel buttons. Each
 * constructor brings its arguments into range, stores them in members and builds the controls from
 * those members. Radio buttons write to their member as soon as they are switched on, while grids
 * and text fields are read at the latest in accept. Members can therefore change even if the
 * dialog is then cancelled, so they count as the result only after OK.
 */
#include "ObjectDialogs.h"

#include "AppAlerts.h"
#include "AppResources.h"
#include "AsciiText.h"
#include "BitmapGrid.h"
#include "DelimiterDialogs.h"
#include "DialogHelpers.h"
#include "SpinEdit.h"
#include "TextConvert.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include "DialogIds.h"
#include "AlertIds.h"

namespace {

constexpr int kWholeNumbers = 5;  // the spin edit's unit of plain whole numbers

// A value out of range gives the fallback, not the nearest bound: Clamp(7, 0, 2, -1) is -1, not 2.
int Clamp(int value, int low, int high, int fallback) { return value >= low && value <= high ? value : fallback; }

// A picture of mathematics for a palette cell: the text fitted into the
// cell in the mathematics fonts, black on white.
QImage MathCell(const QString& text, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QFont font;
    font.setFamilies({QStringLiteral("STIX Two Math"), QStringLiteral("STIX"), QStringLiteral("Latin Modern Math"),
                      QStringLiteral("DejaVu Serif"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(40);
    QPainterPath path;
    path.addText(0, 0, font, text);
    // The text is measured by its ink, not by its font metrics, so that symbols of very different
    // heights fill their cells alike. Text without ink returns the white image, which also avoids
    // dividing by a zero width or height below.
    const QRectF ink = path.boundingRect();
    if (ink.isEmpty()) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(2, 2, size.width() - 4, size.height() - 4);
    // The smaller ratio fits both directions. In a cell of 44 by 36 the box is 40 by 32; ink of 80
    // by 40 gives min(0.5, 0.8) = 0.5.
    const double scale = std::min(box.width() / ink.width(), box.height() / ink.height());
    // The painter applies these in reverse order to the path: the ink's centre goes to the origin,
    // is scaled there and then moves to the centre of the box.
    painter.translate(box.center());
    painter.scale(scale, scale);
    painter.translate(-ink.center());
    painter.fillPath(path, Qt::black);
    return image;
}

// What each of the 18 large operators looks like (the editor's private
// codes shown by their standard counterparts).
const char16_t* const kOperatorPictures[COperatorDlg::kCount] = {u"\u222B", u"\u222C", u"\u222D", u"\u2A0C", u"\u222B\u22EF\u222B",
                                                                 u"\u222E", u"\u2211", u"\u220F", u"\u22C2", u"\u22C0",
                                                                 u"\u2A01", u"\u2A00", u"\u2A06", u"\u2210", u"\u22C3",
                                                                 u"\u22C1", u"\u2A04", u"\u2A02"};

}  // namespace

// ---- What they share ---------------------------------------------------------------------

CObjectDlg::CObjectDlg(QWidget* parent, unsigned templateId, int captionPart) : QDialog(parent), templateId_(templateId)
{
    const DialogTexts texts(templateId);
    setWindowTitle(QString::fromStdString(texts.Caption(captionPart, 40)));
}

// Works for buttons made by RadioGroup, which names them by their ids. It gives null before the
// group has been built or for an id that is not in the dialog.
QRadioButton* CObjectDlg::Radio(unsigned id) const { return findChild<QRadioButton*>(QString::number(id)); }

QWidget* CObjectDlg::RadioGroup(unsigned groupId, unsigned firstId, int count, int* field)
{
    // The ids run on from firstId, and button i stands for the value i in *field. The handlers
    // keep the pointer, so field must live as long as the group; the callers pass members of the
    // dialog.
    const DialogTexts texts(templateId_);
    auto* group = new QGroupBox(texts.QText(groupId), this);
    group->setObjectName(QString::number(groupId));
    auto* radios = new QVBoxLayout(group);
    auto* buttons = new QButtonGroup(group);
    for (int i = 0; i < count; ++i) {
        const unsigned id = firstId + static_cast<unsigned>(i);
        auto* radio = new QRadioButton(texts.QText(id), group);
        radio->setObjectName(QString::number(id));
        buttons->addButton(radio, i);
        radios->addWidget(radio);
        // A field outside 0 to count - 1, such as -1, leaves every button unchecked, and the field
        // keeps that value until a button is switched on. The state is set before the signal is
        // connected, so building the group never writes to the field.
        radio->setChecked(i == *field);
        connect(radio, &QRadioButton::toggled, this, [field, i](bool on) {
            // A change of choice sends two signals, one from the button going off and one from the
            // button going on. Only the latter carries the new value.
            if (on) *field = i;
        });
    }
    return group;
}

QPushButton* CObjectDlg::AddButtons(QVBoxLayout* column)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    // accept is virtual, so connecting QDialog::accept still runs the derived dialog's own checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    return buttons->button(QDialogButtonBox::Ok);
}

// ---- Matrix alignment --------------------------------------------------------------------

CAlignmentDlg::CAlignmentDlg(QWidget* parent, bool whole, int column, int baseline, int fence)
    : CObjectDlg(parent, dialogid::kAlignmentDlg, whole ? 0 : 1), whole_(whole), column_(Clamp(column, 0, 2, -1)),
      baseline_(Clamp(baseline, 0, 2, -1)), fence_(Clamp(fence, 0, 5, 0))
{
    // The column and the baseline may be -1 here, from an argument outside 0 to 2. No button is
    // then checked, and without a choice or a fence -1 is also what comes out.
    auto* column_layout = new QVBoxLayout(this);
    column_layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    columns_ = RadioGroup(6003, kFirstColumn, 3, &column_);
    baselines_ = RadioGroup(6004, kFirstBaseline, 3, &baseline_);
    left->addWidget(columns_);
    left->addWidget(baselines_);
    row->addLayout(left);
    auto* fences = RadioGroup(6005, kFirstFence, 6, &fence_);
    // The clicked signal follows toggled, so fence_ already holds the new value when ApplyFence
    // runs.
    for (int i = 0; i < 6; ++i)
        connect(Radio(kFirstFence + static_cast<unsigned>(i)), &QRadioButton::clicked, this, [this] { ApplyFence(); });
    row->addWidget(fences);
    column_layout->addLayout(row);
    const DialogTexts texts(dialogid::kAlignmentDlg);
    auto* hint = texts.MakeLabel(6178, this);
    hint->setWordWrap(true);
    column_layout->addWidget(hint);
    // Some of the columns: only how their entries are aligned.
    baselines_->setVisible(whole_);
    fences->setVisible(whole_);
    AddButtons(column_layout);
    ApplyFence();
}

void CAlignmentDlg::ApplyFence()
{
    // A fence centres the entries and the matrix.
    const bool fenced = whole_ && fence_ != 0;
    // The alignments held before are not kept: going back to no fence enables the groups again
    // with the middle choice, 1, still set. Where only some columns are edited, whole_ is false
    // and fence_ has no effect.
    if (fenced) {
        column_ = 1;
        baseline_ = 1;
        Radio(kFirstColumn + 1)->setChecked(true);
        Radio(kFirstBaseline + 1)->setChecked(true);
    }
    columns_->setEnabled(!fenced);
    baselines_->setEnabled(!fenced);
    if (auto* hint = findChild<QLabel*>("6178")) hint->setVisible(fenced);
}

void CAlignmentDlg::accept()
{
    // Repeats the rule of ApplyFence on the members themselves, so that the result keeps it
    // whatever the buttons did.
    if (whole_ && fence_ != 0) column_ = baseline_ = 1;
    QDialog::accept();
}

// ---- Function defaults -------------------------------------------------------------------

CFunctionDefaultsDlg::CFunctionDefaultsDlg(QWidget* parent, int placement, bool remember)
    : CObjectDlg(parent, dialogid::kFunctionDefaultsDlg, 0), placement_(Clamp(placement, 0, 2, 0)), remember_(remember)
{
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    // The placement follows the buttons at once, while the check box is read only in accept; a
    // cancelled dialog therefore leaves remember_ as it was.
    column->addWidget(RadioGroup(6003, kFirstPlacement, 3, &placement_));
    const DialogTexts texts(dialogid::kFunctionDefaultsDlg);
    box_ = new QCheckBox(texts.QText(kRemember), this);
    box_->setObjectName(QString::number(kRemember));
    box_->setChecked(remember_);
    column->addWidget(box_);
    AddButtons(column);
}

void CFunctionDefaultsDlg::accept()
{
    remember_ = box_->isChecked();
    QDialog::accept();
}

// ---- Label -------------------------------------------------------------------------------

CLabelDlg::CLabelDlg(QWidget* parent, bool edit, int position)
    : CObjectDlg(parent, dialogid::kLabelDlg, edit ? 1 : 0), position_(position == 1 ? 1 : 0)
{
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(RadioGroup(6099, kFirstPosition, 2, &position_));
    AddButtons(column);
    // The focus starts on the current position instead of the first button. position_ is 0 or 1,
    // as anything but 1 was turned into 0, so the button exists.
    Radio(kFirstPosition + static_cast<unsigned>(position_))->setFocus();
}

// ---- Radical -----------------------------------------------------------------------------

CRadicalDlg::CRadicalDlg(QWidget* parent, int mode, int form)
    : CObjectDlg(parent, dialogid::kRadicalDlg, mode == 2 ? 1 : 0), form_(form == 1 ? 1 : 0)
{
    const DialogTexts texts(dialogid::kRadicalDlg);
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    const QSize cell(44, 36);
    grid_ = new CBitmapGrid(this, kGrid, PaletteSize(2, 1, cell));
    grid_->Setup(2, 1, false);
    // The grid allows one selected cell, and the index of that cell is the form: 0 is the plain
    // root, 1 the root with an index.
    grid_->SetParam(CBitmapGrid::kModeParam, CBitmapGrid::kSingle);
    grid_->SetCellImage(0, MathCell(QStringLiteral(u"\u221Ax"), cell));
    grid_->SetCellImage(1, MathCell(QStringLiteral(u"\u207F\u221Ax"), cell));
    column->addWidget(texts.MakeLabel(6020, this, grid_));
    auto* row = new QHBoxLayout;
    row->addWidget(grid_);
    // The two cells named, so that the choice does not rest on the pictures.
    auto* names = new QLabel(texts.QText(6021), this);
    names->setObjectName("6021");
    row->addWidget(names);
    row->addStretch(1);
    column->addLayout(row);
    AddButtons(column);
    grid_->Select(form_, false);
    grid_->setFocus();
}

void CRadicalDlg::accept()
{
    int cell = 0;
    // Without a selected cell the form given at the start is kept.
    if (grid_->FirstSelected(&cell)) form_ = cell;
    QDialog::accept();
}

// ---- Large operator ----------------------------------------------------------------------

COperatorDlg::COperatorDlg(QWidget* parent, bool edit, int symbol, int limits, int size)
    : CObjectDlg(parent, dialogid::kOperatorDlg, edit ? 1 : 0), symbol_(Clamp(symbol, 0, kCount - 1, 0)), limits_(Clamp(limits, 0, 2, 0)),
      size_(Clamp(size, 0, 2, 0))
{
    const DialogTexts texts(dialogid::kOperatorDlg);
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    const QSize cell(30, 34);
    // The 18 cells are laid out as nine columns in two rows.
    grid_ = new CBitmapGrid(this, kGrid, PaletteSize(kCount / 2, 2, cell));
    grid_->Setup(kCount, 2, false);
    grid_->SetParam(CBitmapGrid::kModeParam, CBitmapGrid::kSingle);
    // The cell index is the symbol number that goes in and out of the dialog, so the order of
    // kOperatorPictures must not change by itself.
    for (int i = 0; i < kCount; ++i) grid_->SetCellImage(i, MathCell(QString::fromUtf16(kOperatorPictures[i]), cell));
    column->addWidget(texts.MakeLabel(6020, this, grid_));
    column->addWidget(grid_);
    auto* groups = new QHBoxLayout;
    groups->addWidget(RadioGroup(6099, kFirstLimits, 3, &limits_));
    groups->addWidget(RadioGroup(6100, kFirstSize, 3, &size_));
    column->addLayout(groups);
    AddButtons(column);
    grid_->Select(symbol_, false);
    grid_->setFocus();
}

void COperatorDlg::accept()
{
    int cell = 0;
    if (grid_->FirstSelected(&cell)) symbol_ = cell;
    QDialog::accept();
}

// ---- New matrix --------------------------------------------------------------------------

CInsertMatrixDlg::CInsertMatrixDlg(QWidget* parent, int rows, int columns, int columnAlign, int vertical, int fence, int maxRows,
                                   int maxColumns, bool table)
    : CObjectDlg(parent, dialogid::kInsertMatrixDlg, table ? 1 : 0), maxRows_(std::max(maxRows, 1)), maxColumns_(std::max(maxColumns, 1)),
      table_(table)
{
    // The fallback of 2 is limited by the maximum: where one row is allowed at most, a bad value
    // gives 1. The maxima themselves were raised to at least 1, so the range is never empty.
    rows_ = Clamp(rows, 1, maxRows_, std::min(2, maxRows_));
    columns_ = Clamp(columns, 1, maxColumns_, std::min(2, maxColumns_));
    columnAlign_ = Clamp(columnAlign, 0, 2, 1);
    vertical_ = Clamp(vertical, 0, 2, 1);
    // A table has no fence, so ApplyFence never locks its alignment groups.
    fence_ = table ? 0 : Clamp(fence, 0, 5, 0);
    const DialogTexts texts(dialogid::kInsertMatrixDlg);
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* top = new QHBoxLayout;
    auto* fields = new QGridLayout;
    const auto makeField = [&](CSpinEdit*& edit, unsigned editId, unsigned arrowsId, unsigned labelId, int maximum, int value, int row) {
        // edit is a reference to the member, so rowsEdit_ or columnsEdit_ is set as soon as the
        // field is made. SetRange comes before the connections, so the starting value does not run
        // FieldEdited.
        edit = new CSpinEdit(this);
        edit->CreateSpinButton(editId, this, arrowsId);
        edit->SetRange(1, maximum, value, false, 0, kWholeNumbers);
        fields->addWidget(texts.MakeLabel(labelId, this, edit), row, 0);
        fields->addWidget(edit->Holder(), row, 1);
        connect(edit, &QLineEdit::textEdited, this, [this] { FieldEdited(); });
        connect(edit, &QLineEdit::textChanged, this, [this] { FieldEdited(); });
    };
    makeField(rowsEdit_, kRowsEdit, 6211, kRowsLabel, maxRows_, rows_, 0);
    makeField(columnsEdit_, kColumnsEdit, 6212, kColumnsLabel, maxColumns_, columns_, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(RadioGroup(6003, kFirstColumnAlign, 3, &columnAlign_));
    left->addWidget(RadioGroup(6004, kFirstVertical, 3, &vertical_));
    top->addLayout(left);
    auto* fences = RadioGroup(6005, kFirstFence, 6, &fence_);
    for (int i = 0; i < 6; ++i)
        connect(Radio(kFirstFence + static_cast<unsigned>(i)), &QRadioButton::clicked, this, [this] { ApplyFence(); });
    top->addWidget(fences);
    // A table has rules, not fences.
    fences->setVisible(!table);
    auto* right = new QVBoxLayout;
    right->addWidget(texts.MakeLabel(6022, this, nullptr));
    preview_ = new DelimiterPreview(this, QSize(200, 160), [this](QPainter& p, QSize s) { DrawPreview(p, s); });
    preview_->setObjectName("6011");
    right->addWidget(preview_);
    right->addStretch(1);
    top->addLayout(right);
    column->addLayout(top);
    AddButtons(column);
    // Must follow the making of preview_, which ApplyFence updates without a null test.
    ApplyFence();
    rowsEdit_->FocusAndSelect();
}

void CInsertMatrixDlg::ApplyFence()
{
    const bool fenced = fence_ != 0;
    // Any fence forces the middle alignment in both directions and locks the two groups. Taking
    // the fence away unlocks them but does not bring the earlier choice back.
    if (fenced) {
        columnAlign_ = 1;
        vertical_ = 1;
        Radio(kFirstColumnAlign + 1)->setChecked(true);
        Radio(kFirstVertical + 1)->setChecked(true);
    }
    for (unsigned id : {6003u, 6004u})
        if (QWidget* group = findChild<QWidget*>(QString::number(id))) group->setEnabled(!fenced);
    preview_->update();
}

void CInsertMatrixDlg::FieldEdited()
{
    int value = 0;
    // Text that is empty, half typed or out of range leaves the last good value, so the preview
    // goes on showing a possible matrix. The null tests cover a signal that arrives while the
    // constructor is still building the controls.
    if (rowsEdit_ && rowsEdit_->ParseText() && rowsEdit_->Validate() && rowsEdit_->GetValue(&value)) rows_ = value;
    if (columnsEdit_ && columnsEdit_->ParseText() && columnsEdit_->Validate() && columnsEdit_->GetValue(&value)) columns_ = value;
    if (preview_) preview_->update();
}

QString CInsertMatrixDlg::PreviewText() const
{
    // More than 15 rows or columns would make the cells too small to draw, so the size is written
    // out: 16 rows and 3 columns give "16 x 3". An empty result tells DrawPreview to draw the
    // cells.
    if (rows_ > 15 || columns_ > 15) return QStringLiteral("%1 x %2").arg(rows_).arg(columns_);
    return {};
}

void CInsertMatrixDlg::DrawPreview(QPainter& painter, QSize area)
{
    if (rows_ < 1 || columns_ < 1 || rows_ > maxRows_ || columns_ > maxColumns_) return;
    const QRect client(1, 1, area.width() - 2, area.height() - 2);
    painter.fillRect(client, Qt::white);
    QRect box;
    if (!PreviewText().isEmpty()) {
        box = client.adjusted(20, 20, -20, -20);
        painter.fillRect(box, QColor(128, 128, 128));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, PreviewText());
        painter.setPen(QPen(QColor(192, 192, 192), 3));
        painter.drawLine(box.topLeft(), box.topRight());
        painter.drawLine(box.topLeft(), box.bottomLeft());
        painter.setPen(QPen(Qt::black, 3));
        painter.drawLine(box.bottomLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomRight());
    } else {
        // The divisor grows with the count so that the grid and its margin of 20 stay inside the
        // area. In an area of 200 by 160 the client is 198 by 158; three columns give 198 / 8 = 24
        // and two rows 158 / 8 = 19, so the box is 72 by 38.
        const auto divisor = [](int count) { return count <= 6 ? 8 : count <= 10 ? 14 : count <= 14 ? 20 : 32; };
        const int cellWidth = client.width() / divisor(columns_);
        const int cellHeight = client.height() / divisor(rows_);
        box = QRect(20, 20, cellWidth * columns_, cellHeight * rows_);
        painter.setPen(Qt::black);
        // There is one line more than there are rows. QRect::right() is left + width - 1, so
        // right() + 1 is where the last vertical line stands: 91 + 1 = 92 = 20 + 3 * 24.
        for (int r = 0; r <= rows_; ++r) painter.drawLine(20, 20 + r * cellHeight, box.right() + 1, 20 + r * cellHeight);
        for (int c = 0; c <= columns_; ++c) painter.drawLine(20 + c * cellWidth, 20, 20 + c * cellWidth, box.bottom() + 1);
    }
    painter.setPen(QPen(Qt::black, 1));
    const int top = box.top(), bottom = box.bottom() + 1, middle = (top + bottom) / 2;
    for (int side = 0; side < 2; ++side) {
        // x of the fence's line and the direction its arms point (inwards).
        const int out = side == 0 ? -1 : 1;
        // Multiples of out lead away from the cells, so one set of drawing steps serves both
        // sides. With the box from 20 to 92, a distance of 6 puts the line at 14 on the left and
        // at 98 on the right.
        const int edge = side == 0 ? box.left() : box.right() + 1;
        // 1 draws square brackets, 2 braces with their point at mid height, 3 single bars, 4
        // double bars and 5 parentheses with straight strokes. 0 draws nothing.
        switch (fence_) {
        case 1: {
            const int x = edge + out * 6;
            painter.drawLine(x, top, x, bottom);
            painter.drawLine(x, top, edge, top);
            painter.drawLine(x, bottom, edge, bottom);
            break;
        }
        case 2: {
            const int x = edge + out * 5;
            painter.drawLine(edge, top, x, top + 5);
            painter.drawLine(x, top + 5, x, middle - 5);
            painter.drawLine(x, middle - 5, edge + out * 10, middle);
            painter.drawLine(edge + out * 10, middle, x, middle + 5);
            painter.drawLine(x, middle + 5, x, bottom - 5);
            painter.drawLine(x, bottom - 5, edge, bottom);
            break;
        }
        case 3: painter.drawLine(edge + out * 6, top, edge + out * 6, bottom); break;
        case 4:
            painter.drawLine(edge + out * 4, top, edge + out * 4, bottom);
            painter.drawLine(edge + out * 8, top, edge + out * 8, bottom);
            break;
        case 5: {
            const int x = edge + out * 8;
            painter.drawLine(edge, top, x, top + 6);
            painter.drawLine(x, top + 6, x, bottom - 6);
            painter.drawLine(x, bottom - 6, edge, bottom);
            break;
        }
        default: break;
        }
    }
}

void CInsertMatrixDlg::accept()
{
    // Both fields are checked before either is read. The first bad one is reported with its label,
    // and the dialog stays open.
    for (auto [edit, label] : {std::pair{rowsEdit_, kRowsLabel}, std::pair{columnsEdit_, kColumnsLabel}}) {
        if (!edit->ParseText() || !edit->Validate()) {
            edit->ReportInvalidValue(this, label);
            return;
        }
    }
    rowsEdit_->GetValue(&rows_);
    columnsEdit_->GetValue(&columns_);
    // The alignment follows the fence here once more, so the result holds the pair the preview
    // stands for.
    if (fence_ != 0) columnAlign_ = vertical_ = 1;
    QDialog::accept();
}

// ---- Plain fraction ----------------------------------------------------------------------

CFractionDlg::CFractionDlg(QWidget* parent, int bar, int size, bool defaults)
    : CObjectDlg(parent, dialogid::kFractionDlg, defaults ? 1 : 0), bar_(Clamp(bar, 0, 2, 1)), size_(Clamp(size, 0, 2, 0))
{
    const DialogTexts texts(dialogid::kFractionDlg);
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* top = new QHBoxLayout;
    auto* preview = new DelimiterPreview(this, QSize(128, 96), [this](QPainter& painter, QSize area) {
        // The numerator over the denominator, the chosen bar between them.
        const int b = area.width() >> 4, c = area.height() >> 4;
        // Size 1 alone is drawn larger; 0 and 2 look the same. In an area of 128 by 96, b is 8 and
        // c is 6, so the numerator runs from (56, 30) to (72, 42), or from (56, 24) to (80, 42)
        // when big.
        const bool big = size_ == 1;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(Qt::black);
        painter.drawRect(QRect(QPoint(7 * b, (big ? 4 : 5) * c), QPoint((big ? 10 : 9) * b, 7 * c)));
        painter.drawRect(QRect(QPoint(7 * b, 9 * c), QPoint((big ? 10 : 9) * b, (big ? 12 : 11) * c)));
        // The bar reaches one unit beyond the boxes on either side: 32 pixels wide, or 40 when
        // big. Bar 0 draws none, 1 a line of one pixel and 2 a line of two.
        if (bar_ != 0) painter.fillRect(QRect(6 * b, 8 * c, ((big ? 11 : 10) - 6) * b, bar_ == 2 ? 2 : 1), Qt::black);
    });
    preview->setObjectName(QString::number(kPreview));
    top->addWidget(RadioGroup(6023, kFirstBar, 3, &bar_));
    top->addWidget(RadioGroup(6024, kFirstSize, 3, &size_));
    auto* previewColumn = new QVBoxLayout;
    previewColumn->addWidget(texts.MakeLabel(6022, this, nullptr));
    previewColumn->addWidget(preview);
    previewColumn->addStretch(1);
    top->addLayout(previewColumn);
    column->addLayout(top);
    // RadioGroup connected its handler first, so bar_ and size_ hold the new choice by the time
    // the preview is repainted.
    for (unsigned id = kFirstBar; id < kFirstBar + 3; ++id)
        connect(Radio(id), &QRadioButton::toggled, preview, [preview] { preview->update(); });
    for (unsigned id = kFirstSize; id < kFirstSize + 3; ++id)
        connect(Radio(id), &QRadioButton::toggled, preview, [preview] { preview->update(); });
    AddButtons(column);
}

// ---- Rows and columns into a grid ------------------------------------------------------

CInsertRowsColsDlg::CInsertRowsColsDlg(QWidget* parent, bool rows, const Grid& grid, int available)
    : CObjectDlg(parent, dialogid::kInsertRowsColsDlg, rows ? 1 : 0), rows_(rows), grid_(grid)
{
    const int count = rows ? grid.rows : grid.columns;
    // The end of the selection is exclusive, counted from 0. With rows 1 and 2 of five selected,
    // firstRow is 1 and endRow 3, so selected is 2.
    const int selected = rows ? grid.endRow - grid.firstRow : grid.endColumn - grid.firstColumn;
    // std::clamp needs a lower bound that is not above the upper one, so at least one place is
    // assumed.
    available = std::max(available, 1);
    // As many new lines are proposed as are selected, but one when the whole grid is selected. An
    // empty selection also gives one.
    count_ = std::clamp(selected == count ? 1 : selected, 1, available);
    // The position counts from 1 and names the line before which the new ones go. An endRow of 3
    // gives 4, right after the selection; in five rows, 6 means after the last.
    position_ = std::clamp((rows ? grid.endRow : grid.endColumn) + 1, 1, count + 1);
    const DialogTexts texts(dialogid::kInsertRowsColsDlg);
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* top = new QHBoxLayout;
    auto* fields = new QGridLayout;
    const auto makeField = [&](CSpinEdit*& edit, unsigned editId, unsigned arrowsId, unsigned labelId, int maximum, int value, int row) {
        edit = new CSpinEdit(this);
        edit->CreateSpinButton(editId, this, arrowsId);
        edit->SetRange(1, maximum, value, false, 0, kWholeNumbers);
        // No more digits can be typed than the maximum has: two for a maximum of 12.
        edit->setMaxLength(static_cast<int>(QString::number(maximum).size()));
        fields->addWidget(texts.MakeLabel(labelId, this, edit), row, 0);
        fields->addWidget(edit->Holder(), row, 1);
    };
    makeField(countEdit_, kCountEdit, 6211, kCountLabel, available, count_, 0);
    makeField(positionEdit_, kPositionEdit, 6212, kPositionLabel, count + 1, position_, 1);
    fields->setRowStretch(2, 1);
    top->addLayout(fields);
    preview_ = new DelimiterPreview(this, QSize(160, 120), [this](QPainter& p, QSize s) { DrawPreview(p, s); });
    preview_->setObjectName("6011");
    top->addWidget(preview_);
    column->addLayout(top);
    AddButtons(column);
    // Only the position shows in the preview, so the count field needs no handler and is read in
    // accept. An invalid position keeps the last good one.
    connect(positionEdit_, &QLineEdit::textChanged, this, [this] {
        int value = 0;
        if (positionEdit_->ParseText() && positionEdit_->Validate() && positionEdit_->GetValue(&value)) position_ = value;
        preview_->update();
    });
    countEdit_->FocusAndSelect();
}

void CInsertRowsColsDlg::DrawPreview(QPainter& painter, QSize area)
{
    const int rows = grid_.rows, columns = grid_.columns;
    if (rows < 1 || columns < 1) return;
    // The grid starts two cells in from the left and the top, which leaves room for the arrow.
    // Three columns in a width of 160 give w = 20, so the grid runs from 40 to 100.
    const auto divisor = [](int n) { return n > 13 ? 32 : n > 5 ? 16 : 8; };
    const int w = area.width() / divisor(columns), h = area.height() / divisor(rows);
    painter.fillRect(QRect(1, 1, area.width() - 2, area.height() - 2), Qt::white);
    if (rows > 15 || columns > 15) {
        const QRect box = QRect(1, 1, area.width() - 2, area.height() - 2).adjusted(20, 20, -20, -20);
        painter.fillRect(box, QColor(128, 128, 128));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("%1 x %2").arg(rows).arg(columns));
        painter.setPen(QPen(QColor(192, 192, 192), 3));
        painter.drawLine(box.topLeft(), box.topRight());
        painter.drawLine(box.topLeft(), box.bottomLeft());
        painter.setPen(QPen(Qt::black, 3));
        painter.drawLine(box.bottomLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomRight());
        return;
    }
    painter.setPen(Qt::black);
    for (int i = 2; i <= columns + 2; ++i) painter.drawLine(w * i, 2 * h, w * i, (rows + 2) * h + 1);
    for (int j = 2; j <= rows + 2; ++j) painter.drawLine(2 * w, h * j, (columns + 2) * w + 1, h * j);
    const int count = rows_ ? rows : columns;
    // The grid is already drawn here; a position outside 1 to count + 1 just leaves out the arrow.
    if (position_ < 1 || position_ > count + 1) return;
    // The arrow points at the line before which the new ones go.
    QPoint from, to;
    // Line p of the grid lies at p + 1 cells, because of the two cells of margin: position 1 with
    // h = 15 gives y = 30, the top line. The arrow stops two pixels short of the grid.
    if (rows_) {
        from = QPoint(w - 2, h * (position_ + 1));
        to = QPoint(2 * w - 2, from.y());
    } else {
        from = QPoint(w * (position_ + 1), h - 2);
        to = QPoint(from.x(), 2 * h - 2);
    }
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(from, to);
    // The head's strokes go back a quarter of the arrow's length and as far to each side. For an
    // arrow from (18, 30) to (38, 30), along is (5, 0) and across is (0, 5), so they end at (33,
    // 35) and (33, 25).
    const QPoint along = (to - from) / 4;
    const QPoint across(-along.y(), along.x());
    painter.drawLine(to, to - along + across);
    painter.drawLine(to, to - along - across);
}

void CInsertRowsColsDlg::accept()
{
    // Nothing is read until both fields have passed. The first bad one is reported and keeps the
    // dialog open.
    for (auto [edit, label] : {std::pair{countEdit_, kCountLabel}, std::pair{positionEdit_, kPositionLabel}}) {
        if (!edit->ParseText() || !edit->Validate()) {
            edit->ReportInvalidValue(this, label);
            return;
        }
    }
    countEdit_->GetValue(&count_);
    positionEdit_->GetValue(&position_);
    QDialog::accept();
}

// ---- TeX and HTML fields ---------------------------------------------------------------

namespace {

// The characters an HTML field's code keeps as references, in the order
// they are written.
const std::pair<const char*, const char*> kHtmlReferences[] = {{"%", "&#037;"}, {"{", "&#123;"}, {"}", "&#125;"}, {"\\", "&#092;"}};

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. from must not be empty, since an empty string is found at every
    // place.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

std::string CTexButtonDlg::HtmlCodeShown(std::string stored)
{
    // The reverse of HtmlCodeStored. A reference that the author typed out is stored like the
    // character itself, so both come back as the plain character.
    for (const auto& [plain, reference] : kHtmlReferences) stored = ReplaceAll(stored, reference, plain);
    return stored;
}

std::string CTexButtonDlg::HtmlCodeStored(std::string shown)
{
    // No reference contains any of the four plain characters, so a later round does not spoil what
    // an earlier one wrote. "a{b%" becomes "a&#123;b&#037;".
    for (const auto& [plain, reference] : kHtmlReferences) shown = ReplaceAll(shown, plain, reference);
    return shown;
}

CTexButtonDlg::CTexButtonDlg(QWidget* parent, bool edit, bool html, const bool showLabel, const std::string& label, const std::string& code,
                             bool codeOptional)
    : CObjectDlg(parent, dialogid::kTexButtonDlg, edit ? 1 : 0), html_(html), showLabel_(showLabel || html),
      codeOptional_(codeOptional || html), label_(label), code_(code)
{
    const DialogTexts texts(dialogid::kTexButtonDlg);
    if (html) {
        const std::string caption = texts.Text(6016);
        const std::size_t bar = caption.find('|');
        // The caption holds two parts divided by a bar, the second one for editing. Without a bar,
        // find gives npos and the whole text serves in both cases.
        const std::string part = edit && bar != std::string::npos ? caption.substr(bar + 1) : caption.substr(0, bar);
        setWindowTitle(QString::fromStdString(part.empty() ? std::string("HTML Field") : part));
    }
    if (label_.empty()) label_ = GetResText(html ? 4158 : 4157).c_str();
    auto* column = new QVBoxLayout(this);
    showBox_ = new QCheckBox(texts.QText(kShowLabel), this);
    showBox_->setObjectName(QString::number(kShowLabel));
    showBox_->setChecked(showLabel_);
    // An HTML field has its label shown in any case, since showLabel_ was forced to true, so the
    // check box is hidden.
    showBox_->setVisible(!html);
    column->addWidget(showBox_);
    auto* row = new QHBoxLayout;
    labelEdit_ = new QLineEdit(QString::fromStdString(label_), this);
    labelEdit_->setObjectName(QString::number(kLabelEdit));
    labelCaption_ = texts.MakeLabel(6011, this, labelEdit_);
    row->addWidget(labelCaption_);
    row->addWidget(labelEdit_, 1);
    column->addLayout(row);
    codeEdit_ = new QPlainTextEdit(QString::fromStdString(html ? HtmlCodeShown(code_) : code_), this);
    codeEdit_->setObjectName(QString::number(kCodeEdit));
    // Tab moves on to the next control instead of putting a tab into the code.
    codeEdit_->setTabChangesFocus(true);
    codeEdit_->setMinimumSize(420, 110);
    column->addWidget(texts.MakeLabel(html ? 6013 : 6012, this, codeEdit_));
    column->addWidget(codeEdit_, 1);
    ok_ = AddButtons(column);
    // Connected only now because Update uses ok_, the label edit and its caption, which must all
    // exist.
    connect(showBox_, &QCheckBox::toggled, this, [this](bool on) {
        showLabel_ = on;
        Update();
    });
    connect(codeEdit_, &QPlainTextEdit::textChanged, this, [this] { Update(); });
    Update();
    codeEdit_->setFocus();
}

void CTexButtonDlg::Update()
{
    labelEdit_->setVisible(showLabel_);
    labelCaption_->setVisible(showLabel_);
    // Empty code is allowed for HTML fields or where the caller made it optional. A code of blanks
    // alone counts as not empty.
    ok_->setEnabled(codeOptional_ || !codeEdit_->toPlainText().isEmpty());
}

void CTexButtonDlg::accept()
{
    // accept can also be called without the button, so the disabled state is tested again here.
    if (!ok_->isEnabled()) return;
    // The label is taken over even while it is hidden, so switching the check box does not lose
    // it.
    label_ = labelEdit_->text().toStdString();
    code_ = codeEdit_->toPlainText().toStdString();
    if (html_ && !code_.empty()) code_ = HtmlCodeStored(code_);
    QDialog::accept();
}

// ---- Keys of cross references ----------------------------------------------------------

namespace {


std::string Trimmed(const std::string& text) { return asciitext::Trimmed(text, " \t"); }

}  // namespace

CTexButtonNameDlg::CTexButtonNameDlg(QWidget* parent, int mode, const std::string& name, const std::vector<std::string>& names)
    : CObjectDlg(parent, dialogid::kTexButtonNameDlg, mode), mode_(mode), name_(name), opening_(name)
{
    const DialogTexts texts(dialogid::kTexButtonNameDlg);
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    combo_ = new QComboBox(this);
    combo_->setObjectName(QString::number(kNameCombo));
    combo_->setEditable(true);
    // Return confirms the dialog; what was typed is not one of the keys.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setMinimumWidth(320);
    for (const std::string& known : names) combo_->addItem(QString::fromStdString(known));
    // Set after the items have been added, because the first item put into an empty combo box
    // becomes the current one and fills the edit.
    combo_->setEditText(QString::fromStdString(name));
    column->addWidget(texts.MakeLabel(6011, this, combo_));
    column->addWidget(combo_);
    ok_ = AddButtons(column);
    connect(combo_, &QComboBox::editTextChanged, this,
            [this](const QString& text) { ok_->setEnabled(!Trimmed(text.toStdString()).empty()); });
    // The signal was connected after the text was set, so the first state of OK is worked out here
    // by the same rule.
    ok_->setEnabled(!Trimmed(name).empty());
    combo_->setFocus();
}

void CTexButtonNameDlg::accept()
{
    if (!ok_->isEnabled()) return;
    const std::string typed = Trimmed(combo_->currentText().toStdString());
    // In mode 1 the name must be new in any case. In mode 6 it must be new only if it differs from
    // the one the dialog opened with, so confirming an unchanged name works. The other modes
    // accept a name that is known already.
    if ((mode_ == 1 || (mode_ == 6 && typed != opening_)) && !CheckComboTextIsNew(*combo_, typed)) return;
    if (!IsPlainName(typed)) {
        ShowAlert(AlertWarning, alertid::kBadName, typed.c_str());
        combo_->setFocus();
        return;
    }
    name_ = typed;
    QDialog::accept();
}

// ---- Reference to a name -----------------------------------------------------------------

namespace {

constexpr int kNarrowCodes[] = {5, 4};
constexpr int kWideCodes[] = {5, 4, 21, 22, 23};

}  // namespace

int CTexButtonRefDlg::KindCode(bool wide, int position)
{
    // A position outside the table gives 5, the first code of both tables.
    if (wide) return position >= 0 && position < 5 ? kWideCodes[position] : 5;
    return position == 1 ? 4 : 5;
}

int CTexButtonRefDlg::KindPosition(bool wide, int code)
{
    // The reverse of KindCode. In the wide table code 21 is position 2; the narrow one lacks it
    // and falls back to position 0, which KindCode turns into 5.
    const int count = wide ? 5 : 2;
    const int* codes = wide ? kWideCodes : kNarrowCodes;
    for (int i = 0; i < count; ++i)
        if (codes[i] == code) return i;
    return 0;
}

CTexButtonRefDlg::CTexButtonRefDlg(QWidget* parent, bool edit, bool wide, int code, const std::string& name,
                                   const std::vector<std::string>& names)
    : CObjectDlg(parent, wide ? dialogid::kTexButtonRefDlgWide : dialogid::kTexButtonRefDlg, edit ? 1 : 0), wide_(wide),
      position_(KindPosition(wide, code)), name_(name)
{
    const DialogTexts texts(templateId_);
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    combo_ = new QComboBox(this);
    combo_->setObjectName(QString::number(kNameCombo));
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setMinimumWidth(320);
    for (const std::string& known : names) combo_->addItem(QString::fromStdString(known));
    combo_->setEditText(QString::fromStdString(name));
    column->addWidget(texts.MakeLabel(6011, this, combo_));
    column->addWidget(combo_);
    column->addWidget(RadioGroup(6003, kFirstKind, wide ? 5 : 2, &position_));
    ok_ = AddButtons(column);
    // The text is not trimmed here, unlike in the name dialog, so blanks alone also enable OK;
    // accept then leaves the decision to IsPlainName.
    connect(combo_, &QComboBox::editTextChanged, this, [this](const QString& text) { ok_->setEnabled(!text.isEmpty()); });
    ok_->setEnabled(!name.empty());
    combo_->setFocus();
}

void CTexButtonRefDlg::accept()
{
    if (!ok_->isEnabled()) return;
    // The name goes as typed: blanks around it are the author's.
    const std::string typed = combo_->currentText().toStdString();
    if (!IsPlainName(typed)) {
        ShowAlert(AlertWarning, alertid::kBadName, typed.c_str());
        combo_->setFocus();
        return;
    }
    name_ = typed;
    QDialog::accept();
}
