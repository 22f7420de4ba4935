/*
 * Shows two lines of text in a small modeless window. Create builds the labels once from the
 * dialog template and places the window; until it has succeeded the two setters do nothing,
 * because their labels are still null.
 */
#include "LaunchMessageDialog.h"

#include "DialogHelpers.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include "DialogIds.h"

CLaunchMessageDlg::CLaunchMessageDlg(QWidget* parent) : QDialog(parent) { setModal(false); }

bool CLaunchMessageDlg::Create()
{
    // A second call succeeds without building the layout and the labels again.
    if (created_) return true;
    const DialogTexts texts(dialogid::kLaunchMessageDlg);
    if (!texts.Loaded()) return false;
    setWindowTitle(QString::fromStdString(texts.Caption()));
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    line1_ = new QLabel(texts.QText(kLine1), this);
    line2_ = new QLabel(texts.QText(kLine2), this);
    line1_->setObjectName(QString::number(kLine1));
    line2_->setObjectName(QString::number(kLine2));
    for (QLabel* line : {line1_, line2_}) {
        // Plain text keeps Qt from reading markup in lines set from outside.
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        line->setMinimumWidth(300);
        column->addWidget(line);
    }
    // Centred over the owner, or on the screen without one.
    adjustSize();
    const QRect over = parentWidget()                     ? parentWidget()->window()->frameGeometry()
                       : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect();
    // The earlier adjustSize gives rect() its real size, without which the window would be off
    // centre. With neither parent nor screen the rectangle is invalid and the window is not moved.
    if (over.isValid()) move(over.center() - rect().center());
    created_ = true;
    return true;
}

void CLaunchMessageDlg::SetLine1(const std::string& text)
{
    if (line1_) line1_->setText(QString::fromStdString(text));
}

void CLaunchMessageDlg::SetLine2(const std::string& text)
{
    if (line2_) line2_->setText(QString::fromStdString(text));
}
