/*
 * Asks for a whole number from 1 to a given largest, where OK stores the field's number only once
 * it passes the check, so after Cancel Value still returns the number the dialog was opened with.
 */
#include "PromptDialogs.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "DialogHelpers.h"
#include "SpinEdit.h"
#include "DialogIds.h"

namespace {
constexpr int kWholeNumbers = 5;  // the spin edit's unit of plain whole numbers
}  // namespace

CNumberPromptDlg::CNumberPromptDlg(QWidget* parent, int value, int largest) : QDialog(parent), value_(value)
{
    const DialogTexts texts(dialogid::kNumberPromptDlg);
    setWindowTitle(QString::fromStdString(texts.Caption()));
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* row = new QHBoxLayout;
    field_ = new CSpinEdit(this);
    field_->CreateSpinButton(kField, this, kArrows);
    // With a largest of 0 or less the range becomes 1 to 1 instead of running backwards.
    field_->SetRange(1, std::max(1, largest), value, false, 0, kWholeNumbers);
    row->addWidget(texts.MakeLabel(kLabel, this, field_));
    row->addWidget(field_->Holder());
    row->addStretch(1);
    column->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    // accept is overridden below, so OK runs the check instead of closing the dialog at once.
    connect(buttons, &QDialogButtonBox::accepted, this, &CNumberPromptDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    field_->FocusAndSelect();
}

void CNumberPromptDlg::accept()
{
    // A number out of range keeps the dialog with the field's message.
    int value = 0;
    if (!field_->Validate() || !field_->GetValue(&value)) {
        field_->ReportInvalidValue(this, kLabel);
        field_->FocusAndSelect();
        return;
    }
    // Stored before the base call closes the dialog, so a caller reading Value after exec sees the
    // new number.
    value_ = value;
    QDialog::accept();
}
