/*
 * Shows the three save-for choices and stores the one picked in the document's properties. The
 * constructor builds the controls from a dialog template, checks the button for the stored value
 * and restores the position. Nothing is written until accept, which saves the choice first and
 * then the dialog's offset from the main window; cancelling leaves both as they were.
 */
#include "OutputChoiceDialog.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>

#include "AppResources.h"
#include "DocumentProperties.h"
#include "settings/IniDbase.h"
#include "platform/afx/Afx.h"
#include "DialogIds.h"

namespace {

constexpr unsigned kFirstButton = 6078;
constexpr int kReadType = 6, kWriteType = 2;

}  // namespace

unsigned COutputChoiceDlg::ButtonOf(int value)
{
    // Only the two low bits count: 6 & 3 is 2 and selects the second button, while 4 and 5 give 0
    // and 1 and select the first.
    switch (value & 3) {
    case 2: return kFirstButton + 1;
    case 3: return kFirstButton + 2;
    default: return kFirstButton;
    }
}

COutputChoiceDlg::COutputChoiceDlg(DocumentProperties& properties, IniDbase* settings, QWidget* mainWindow)
    : QDialog(mainWindow), properties_(properties), settings_(settings), mainWindow_(mainWindow)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(GetAppResourceHandle(), dialogid::kOutputChoiceDlg, layout)) {
        setWindowTitle(QString::fromUtf8(layout.caption.c_str()));
        resize(afx::BuildDialogControls(layout, this));
    }
    // QDialog::accept is virtual, so the click reaches the override below, which saves before
    // closing. Without a template the lookups find no button and nothing is connected.
    if (auto* ok = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 1))) connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (auto* cancel = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 2))) connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A missing slot counts as the first choice.
    const void* data = nullptr;
    int value = 1, kind = 0;
    if (!properties_.GetSlot(kSlotSaveFor, data, value, kind)) value = 1;
    if (QRadioButton* button = Button(ButtonOf(value))) button->setChecked(true);
    int left = 0, top = 0;
    // Both coordinates must be read; with only one the dialog is not moved.
    if (settings_ && mainWindow_ && settings_->GetInt(kPlaceSection, kPlaceLeft, left, kReadType) &&
        settings_->GetInt(kPlaceSection, kPlaceTop, top, kReadType)) {
        QPoint at = mainWindow_->pos() + QPoint(left, top);
        // Kept on the screen.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // The inner max keeps the upper bound from falling below the lower one, which
            // std::clamp requires, when the dialog is wider than the area. With an area from 0 to
            // 1919 and a width of 400, an x of 1700 becomes 1519.
            at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
            at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
        }
        move(at);
    }
}

QRadioButton* COutputChoiceDlg::Button(unsigned id) const
{
    return qobject_cast<QRadioButton*>(afx::GetDlgItem(const_cast<COutputChoiceDlg*>(this), id));
}

void COutputChoiceDlg::accept()
{
    // Stays 1 when no button is found or checked.
    int value = 1;
    for (int choice = 1; choice <= 3; ++choice) {
        QRadioButton* button = Button(kFirstButton + static_cast<unsigned>(choice - 1));
        if (button && button->isChecked()) value = choice;
    }
    properties_.SetSlot(kSlotSaveFor, nullptr, value, DocumentProperties::kKindValue, false);
    if (settings_) {
        const QPoint origin = mainWindow_ ? mainWindow_->pos() : QPoint();
        settings_->WriteInt(kPlaceSection, kPlaceLeft, pos().x() - origin.x(), kWriteType);
        settings_->WriteInt(kPlaceSection, kPlaceTop, pos().y() - origin.y(), kWriteType);
    }
    QDialog::accept();
}
