/*
 * Lists plotted points in a modeless dialog and pastes the selected ones into the document as a
 * matrix. The constructor builds the controls from the program's template and connects them.
 * ShowPoint displays one "x,y" text, converted to distance and angle in polar mode, while
 * RecordPoint adds the values as given to the list in two padded columns. InsertSelected has
 * SelectedPointsMarkup split those columns again and PointsMatrixText build the markup, then
 * routes a paste request to the target document.
 */
#include "PlotPointsDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "AsciiText.h"
#include "BarDialogs.h"
#include "EngineRequest.h"
#include "RequestCodes.h"
#include "RequestRouting.h"
#include "DialogIds.h"

namespace {

QString Q(const std::string& text) { return QString::fromUtf8(text.c_str()); }
std::string S(const QString& text) { return text.toUtf8().toStdString(); }

std::string Trim(const std::string& text) { return asciitext::Trimmed(text, " \t"); }

// The two texts of "x,y", trimmed; both empty without a comma.
void SplitPoint(const std::string& text, std::string& x, std::string& y)
{
    // Splits at the first comma, so "1, 2" gives "1" and "2"; a later comma stays in y.
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) {
        x.clear();
        y.clear();
        return;
    }
    x = Trim(text.substr(0, comma));
    y = Trim(text.substr(comma + 1));
}

std::string Formatted(double value)
{
    char buffer[64];
    // Four significant digits in at least seven columns: 5 becomes six blanks and "5", 12345.678
    // becomes "1.235e+04".
    std::snprintf(buffer, sizeof buffer, "%7.4g", value);
    return buffer;
}

// A positive number gets a blank before it, so that signs line up in the list.
std::string Aligned(const std::string& number) { return std::strtod(number.c_str(), nullptr) > 0 ? " " + number : number; }

}  // namespace

PlotPointsDialog::PlotPointsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Dialog%1").arg(dialogid::kPlotPointsDialog));
    afx::DialogTemplate dialog;
    if (!LoadProgramDialogTemplate(dialogid::kPlotPointsDialog, dialog)) return;
    setWindowTitle(Q(dialog.caption));
    setFixedSize(afx::BuildDialogControls(dialog, this));
    setModal(false);
    for (const afx::DialogControlTemplate& control : dialog.controls) {
        if (control.id >= 6014 && control.id <= 6017) {
            // These four controls only carry texts: the first two label the values in polar mode,
            // the last two otherwise, as SetPolar picks them.
            labels_[control.id - 6014] = control.text;
            if (QWidget* hidden = findChild<QWidget*>(QString::number(control.id))) hidden->hide();
        }
    }
    first_ = Control<QLabel>(kFirstValue);
    second_ = Control<QLabel>(kSecondValue);
    firstLabel_ = Control<QLabel>(kFirstLabel);
    secondLabel_ = Control<QLabel>(kSecondLabel);
    polarBox_ = Control<QCheckBox>(kPolar);
    degrees_ = Control<QRadioButton>(kDegrees);
    radians_ = Control<QRadioButton>(kRadians);
    insert_ = Control<QPushButton>(kInsert);
    delete_ = Control<QPushButton>(kDelete);
    selectAll_ = Control<QPushButton>(kSelectAll);
    QListWidget* list = Control<QListWidget>(kPoints);
    if (!first_ || !second_ || !firstLabel_ || !secondLabel_ || !polarBox_ || !degrees_ || !radians_ || !insert_ || !delete_ ||
        !selectAll_ || !list)
        return;
    // Reached only when every control was found; an incomplete template returns above with no
    // signal connected.
    list_ = list;
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Entries are padded with blanks into columns.
    QFont fixed = list_->font();
    fixed.setFamily(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    list_->setFont(fixed);
    degrees_->setChecked(true);
    polarBox_->setChecked(false);
    degrees_->setEnabled(false);
    radians_->setEnabled(false);
    insert_->setEnabled(false);
    delete_->setEnabled(false);
    selectAll_->setEnabled(false);
    connect(polarBox_, &QCheckBox::toggled, this, [this](bool on) { SetPolar(on); });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(selectAll_, &QPushButton::clicked, this, [this] { SelectAll(); });
    connect(delete_, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(insert_, &QPushButton::clicked, this, [this] { InsertSelected(); });
    if (auto* close = findChild<QPushButton*>(QStringLiteral("2"))) connect(close, &QPushButton::clicked, this, &QDialog::hide);
    hide();
}

void PlotPointsDialog::ShowWindow()
{
    if (isHidden()) show();
}

// Affects the labels and later calls of ShowPoint; the values on show and the listed entries stay
// as they are.
void PlotPointsDialog::SetPolar(bool polar)
{
    polar_ = polar;
    degrees_->setEnabled(polar);
    radians_->setEnabled(polar);
    firstLabel_->setText(Q(labels_[polar ? 0 : 2]));
    secondLabel_->setText(Q(labels_[polar ? 1 : 3]));
}

void PlotPointsDialog::ShowPoint(const std::string& text)
{
    if (!IsBuilt()) return;
    std::string x, y;
    SplitPoint(text, x, y);
    if (polar_) {
        const double a = std::strtod(x.c_str(), nullptr), b = std::strtod(y.c_str(), nullptr);
        double angle = std::atan2(b, a);
        // atan(1) is a quarter of pi, so the factor turns radians into degrees: "3,4" shows 5 and
        // 53.13. atan2 keeps the quadrant and gives 0 for 0, 0, which is also what a text without
        // a comma comes to.
        if (degrees_->isChecked()) angle = angle * 45 / std::atan(1.0);
        x = Formatted(std::sqrt(a * a + b * b));
        y = Formatted(angle);
    }
    first_->setText(Q(x));
    second_->setText(Q(y));
}

void PlotPointsDialog::RecordPoint(const std::string& text)
{
    if (!IsBuilt()) return;
    // Adding an entry does not change the selection, so UpdateButtons is not called for it.
    if (list_->count() == 0) selectAll_->setEnabled(true);
    std::string x, y;
    SplitPoint(text, x, y);
    std::string entry = Aligned(x);
    // "1.5,-2" becomes a blank, 1.5, 16 blanks and -2. SelectedPointsMarkup relies on the blanks
    // between the columns to find y.
    if (entry.size() < 20) entry.resize(20, ' ');
    entry += Aligned(y);
    list_->addItem(Q(entry));
    // The last five entries stay in sight.
    const int count = list_->count();
    // With 8 entries row 3 goes to the top, leaving rows 3 to 7 in sight.
    list_->scrollToItem(list_->item(count < 6 ? 0 : count - 5), QAbstractItemView::PositionAtTop);
}

void PlotPointsDialog::UpdateButtons()
{
    const bool any = list_->count() > 0;
    const bool selected = any && !list_->selectedItems().isEmpty();
    selectAll_->setEnabled(any);
    insert_->setEnabled(selected);
    delete_->setEnabled(selected);
}

void PlotPointsDialog::SelectAll()
{
    list_->selectAll();
    insert_->setEnabled(true);
    delete_->setEnabled(true);
}

void PlotPointsDialog::DeleteSelected()
{
    // From the last row up, since taking a row shifts those below it. takeItem hands the item
    // over, so it has to be deleted here.
    for (int row = list_->count() - 1; row >= 0; --row)
        if (list_->item(row)->isSelected()) delete list_->takeItem(row);
    if (list_->count() == 0) {
        insert_->setEnabled(false);
        delete_->setEnabled(false);
        selectAll_->setEnabled(false);
    } else {
        UpdateButtons();
    }
}

std::string PlotPointsDialog::PowerOfTenForm(const std::string& number)
{
    // The longer markers come first, or "e" would match in "1.5e+04" and leave the plus in the
    // exponent, which is to be 04. "2e-3" gets as far as "e" and keeps its minus.
    for (const char* marker : {"e+", "E+", "e", "E"}) {
        const std::string m(marker);
        if (number.find(m) == std::string::npos) continue;
        std::string out;
        std::size_t from = 0;
        for (std::size_t at; (at = number.find(m, from)) != std::string::npos; from = at + m.size())
            out += number.substr(from, at - from) + "\\times 10^{";
        return out + number.substr(from) + "}";
    }
    return number;
}

std::string PlotPointsDialog::PointsMatrixText(const std::string& text, int count)
{
    const int rows = count / 2;
    std::string out = "$\\MATRIX{2," + std::to_string(rows) + "}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{" + std::string(rows, ',') + "}";
    std::size_t from = 0;
    for (int i = 0; i < count; ++i) {
        // The last value takes the rest of the text. "1,2,3,4" with count 4 gives 2 rows and the
        // cells 1, 2, 3 and 4; a comma inside a value would shift the cells, so values must have
        // none.
        const std::size_t comma = i + 1 < count ? text.find(',', from) : std::string::npos;
        out += "\\CELL{" + text.substr(from, comma == std::string::npos ? std::string::npos : comma - from) + "}";
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return out + "$";
}

std::string PlotPointsDialog::SelectedPointsMarkup() const
{
    if (!IsBuilt()) return {};
    std::string joined;
    int count = 0;
    for (int row = 0; row < list_->count(); ++row) {
        if (!list_->item(row)->isSelected()) continue;
        const std::string entry = Trim(S(list_->item(row)->text()));
        // The entry is trimmed first, so its first blank ends x and the rest, trimmed again, is y.
        // Points are joined in list order, not in the order of selection.
        const std::size_t blank = entry.find(' ');
        const std::string x = entry.substr(0, blank);
        const std::string y = blank == std::string::npos ? std::string() : Trim(entry.substr(blank));
        joined += (count ? "," : "") + PowerOfTenForm(x) + "," + PowerOfTenForm(y);
        count += 2;
    }
    return count ? PointsMatrixText(joined, count) : std::string();
}

void PlotPointsDialog::InsertSelected()
{
    CLumenwriteApp* app = GetLumenwriteApp();
    CLumenwriteDoc* target = app ? app->GetRequestTarget() : nullptr;
    const std::string markup = SelectedPointsMarkup();
    // Empty markup means that nothing is selected or the dialog was not built.
    if (!target || markup.empty()) return;
    // Pasted as markup at the caret, after this click has been handled.
    EngineRequest insert(req::ReqPaste, target->CommandTarget());
    insert.SetInteger(3, 1);
    insert.SetTextString(4, TextString(markup.c_str()));
    RouteRequest(insert, true);
}
