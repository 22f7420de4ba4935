/*
 * Builds a notice from a dialog template and turns its outcome into 1 or 0. The constructor
 * settles suppression from the setting, and the show function asks for that before it runs the
 * dialog. Only accept() writes the setting, so leaving through Cancel keeps the stored choice.
 */
#include "NoticeDialog.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

#include "AppResources.h"
#include "TextConvert.h"
#include "platform/afx/Afx.h"
#include "DialogIds.h"

namespace {
constexpr unsigned kMessage = 6178, kDoNotShow = 6104;
template <typename T> T* Item(QWidget* parent, unsigned id) { return qobject_cast<T*>(afx::GetDlgItem(parent, id)); }
}  // namespace

CNoticeDlg::CNoticeDlg(int kind, const std::string& caption, const std::string& message, NoticeSetting setting, QWidget* parent)
    : QDialog(parent), setting_(std::move(setting))
{
    int value = setting_.fallback;
    // A failed read may already have changed value, so the fallback is put back.
    if (setting_.read && !setting_.read(value)) value = setting_.fallback;
    suppressed_ = value != 1;
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(GetAppResourceHandle(), dialogid::kNoticeDlg, layout)) resize(afx::BuildDialogControls(layout, this));
    setWindowTitle(QString::fromUtf8(caption.c_str()));
    if (auto* label = Item<QLabel>(this, kMessage)) {
        label->setWordWrap(true);
        label->setText(QString::fromUtf8(message.c_str()));
    }
    if (auto* ok = Item<QPushButton>(this, 1)) connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (auto* cancel = Item<QPushButton>(this, 2)) {
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // Escape still ends the notice as Cancel when the button is hidden.
        cancel->setVisible(kind == kWithCancel);
    }
    if (auto* box = Item<QAbstractButton>(this, kDoNotShow)) box->setChecked(false);
}

void CNoticeDlg::accept()
{
    const auto* box = Item<QAbstractButton>(this, kDoNotShow);
    // A ticked box stores 0, which the constructor later takes as suppressed; an unticked or
    // absent box stores 1, so the notice shows again.
    if (setting_.write) setting_.write(box && box->isChecked() ? 0 : 1);
    QDialog::accept();
}

int ShowDismissableNoticeText(int kind, const std::string& caption, const std::string& message, NoticeSetting setting, QWidget* parent,
                              const std::function<int(QDialog&)>& run)
{
    CNoticeDlg dialog(kind, caption, message, std::move(setting), parent);
    // A suppressed notice counts as answered with OK, so the caller's action goes ahead; run is
    // not called and nothing is written.
    if (dialog.Suppressed()) return 1;
    const int result = run ? run(dialog) : dialog.exec();
    return result == QDialog::Accepted ? 1 : 0;
}

int ShowDismissableNotice(int kind, unsigned captionId, unsigned messageId, NoticeSetting setting, QWidget* parent,
                          const std::function<int(QDialog&)>& run)
{
    return ShowDismissableNoticeText(kind, GetResText(captionId).c_str(), GetResText(messageId).c_str(), std::move(setting), parent, run);
}
