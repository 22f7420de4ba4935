#include "ZoomDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

#include "AppAlerts.h"
#include "AppResources.h"
#include "platform/afx/Afx.h"

namespace {

constexpr int kAlertInfo = 2;
// The numeric fields' alerts: not a number; out of range.
constexpr unsigned kNotANumber = 5147;
constexpr unsigned kOutOfRange = 5149;
constexpr unsigned kFieldLabel = 6178;

}  // namespace

CZoomDlg::CZoomDlg(QWidget* parent, int percent, bool subDocument)
    : QDialog(parent), percent_(percent), subDocument_(subDocument) {
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(GetAppResourceHandle(), kTemplate, layout)) {
        setWindowTitle(QString::fromUtf8(layout.caption.c_str()));
        setFixedSize(afx::BuildDialogControls(layout, this));
    }
    field_ = qobject_cast<QLineEdit*>(afx::GetDlgItem(this, kPercentField));
    if (!field_) field_ = new QLineEdit(this);
    field_->setText(QString::number(percent));
    field_->selectAll();
    field_->setFocus();
    if (auto* ok = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 1))) connect(ok, &QPushButton::clicked, this, &CZoomDlg::accept);
    if (auto* cancel = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 2)))
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CZoomDlg::accept() {
    const QString text = field_->text().trimmed();
    auto* label = qobject_cast<QLabel*>(afx::GetDlgItem(this, kFieldLabel));
    const std::string name = label ? label->text().remove(QLatin1Char(':')).toStdString() : std::string("Zoom");
    bool number = !text.isEmpty() && text.size() <= 9;
    for (QChar c : text) number = number && c.isDigit();
    if (!number) {
        ShowAlert(kAlertInfo, kNotANumber, name.c_str());
        field_->setFocus();
        field_->selectAll();
        return;
    }
    const int percent = text.toInt();
    if (percent < Lowest() || percent > Highest()) {
        ShowAlert(kAlertInfo, kOutOfRange, name.c_str(), Lowest(), Highest());
        field_->setFocus();
        field_->selectAll();
        return;
    }
    percent_ = percent;
    QDialog::accept();
}
