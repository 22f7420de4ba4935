/*
 * Builds a small dialog with one number field and turns its text into a percent on OK. The
 * constructor lays out the field with limits that depend on subDocument_. accept validates, reads
 * and stores the value in that order, so percent_ changes only when the dialog closes as accepted.
 * After Cancel, Percent() still returns the number the dialog was opened with.
 */
#include "ZoomDialog.h"

#include "DialogHelpers.h"
#include "SpinEdit.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include "DialogIds.h"

namespace {

constexpr int kWholeNumbers = 5;  // the spin edit's unit of plain whole numbers

}  // namespace

CZoomDlg::CZoomDlg(QWidget* parent, int percent, bool subDocument) : QDialog(parent), percent_(percent), subDocument_(subDocument)
{
    const DialogTexts texts(dialogid::kZoomDlg);
    setWindowTitle(QString::fromStdString(texts.Caption()));
    auto* column = new QVBoxLayout(this);
    // The window keeps to the size its contents ask for and cannot be resized by hand.
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(texts.QText(kFieldLabel), this);
    label->setObjectName(QString::number(kFieldLabel));
    row->addWidget(label);
    field_ = new CSpinEdit(this);
    field_->CreateSpinButton(kPercentField, this, kArrows);
    // Lowest() and Highest() read subDocument_, which the initialiser list has already set by now.
    field_->SetRange(Lowest(), Highest(), percent, false, 0, kWholeNumbers);
    label->setBuddy(field_);
    row->addWidget(field_->Holder());
    auto* percentSign = new QLabel(texts.QText(6179), this);
    percentSign->setObjectName("6179");
    row->addWidget(percentSign);
    row->addStretch(1);
    column->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, &CZoomDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    field_->FocusAndSelect();
}

void CZoomDlg::accept()
{
    if (!field_->Validate()) {
        field_->ReportInvalidValue(this, kFieldLabel);
        return;
    }
    int percent = 0;
    // A failed read leaves the dialog open and percent_ as it was.
    if (!field_->GetValue(&percent)) return;
    percent_ = percent;
    QDialog::accept();
}
