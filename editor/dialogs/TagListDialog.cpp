/*
 * Lets the user pick one text line from a list and hands that line back as a string. The
 * constructor builds the controls from a dialog template, fills the list and wires the buttons. On
 * OK or a double click, accept copies the current row before the dialog closes, so the caller
 * reads the choice afterwards.
 */
#include "TagListDialog.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>

#include "AppResources.h"
#include "platform/afx/Afx.h"
#include "DialogIds.h"

CTagListDlg::CTagListDlg(QWidget* parent, const std::vector<std::string>& lines) : QDialog(parent)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(GetAppResourceHandle(), dialogid::kTagListDlg, layout)) {
        setWindowTitle(QString::fromUtf8(layout.caption.c_str()));
        setFixedSize(afx::BuildDialogControls(layout, this));
    }
    list_ = qobject_cast<QListWidget*>(afx::GetDlgItem(this, kList));
    // A list is made here when the template gave none, so the code below can use list_ unchecked.
    if (!list_) list_ = new QListWidget(this);
    // The name and the rest of a line line up in two columns.
    for (const std::string& line : lines) list_->addItem(QString::fromUtf8(line.c_str()));
    list_->setSortingEnabled(false);
    // An empty list has no current row, and accept then yields an empty string.
    if (list_->count() > 0) list_->setCurrentRow(0);
    list_->setFocus();
    connect(list_, &QListWidget::itemDoubleClicked, this, &CTagListDlg::accept);
    if (auto* ok = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 1))) connect(ok, &QPushButton::clicked, this, &CTagListDlg::accept);
    if (auto* cancel = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 2))) connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CTagListDlg::accept()
{
    const QListWidgetItem* item = list_->currentItem();
    chosen_ = item ? item->text().toUtf8().toStdString() : std::string();
    QDialog::accept();
}
