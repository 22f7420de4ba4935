/*
 * Edits a fixed number of places for user commands, of which the first inUse_ are filled; row i of
 * the list stands for entries_[i]. The controls show one entry, current_, and StoreCurrent copies
 * them back into it, so it has to run before another entry is shown or two change places.
 * ShowEntry fills the controls, moves current_ and updates the buttons. Stored values are read in
 * the constructor and written only by accept, so Cancel leaves them as they were.
 */
#include "UserCommandsDialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

#include "AppResources.h"
#include "DialogHelpers.h"
#include "TextConvert.h"
#include "ViewFiles.h"
#include "platform/afx/Afx.h"
#include "DialogIds.h"

namespace {

using dlgitem::Item;

constexpr unsigned kCaptionEdit = 6038, kProgramEdit = 6039, kParametersEdit = 6040, kCodePages = 6136, kHidden = 6104;
constexpr unsigned kAdd = 6068, kDelete = 6069, kUp = 6070, kDown = 6071, kDefaultCaption = 6178;
constexpr unsigned kFirstCodePage = 4724, kLastCodePage = 4735;

// Each command takes five keys in a row: entry 0 has 1344 to 1348, and field 3 of entry 2 is 1344
// + 10 + 3 = 1357. A sixth field would run into the next entry's keys.
int Key(int entry, int field) { return 1344 + 5 * entry + field; }

std::string Text(QWidget* dialog, unsigned id)
{
    auto* edit = Item<QLineEdit>(dialog, id);
    return edit ? edit->text().toStdString() : std::string();
}

void SetText(QWidget* dialog, unsigned id, const std::string& text)
{
    if (auto* edit = Item<QLineEdit>(dialog, id)) edit->setText(QString::fromStdString(text));
}

std::string DefaultCaption(QWidget* dialog)
{
    // The wording comes from a label of the dialog, with a fixed text as fallback, so the result
    // is not empty. That matters because the constructor takes an empty caption to mean an unused
    // place.
    auto* label = Item<QLabel>(dialog, kDefaultCaption);
    const std::string text = label ? label->text().toStdString() : std::string();
    return text.empty() ? std::string("Default menu string") : text;
}

}  // namespace

CUserCommandsDlg::CUserCommandsDlg(QWidget* parent) : QDialog(parent)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(GetAppResourceHandle(), dialogid::kUserCommandsDlg, layout)) {
        setWindowTitle(QString::fromUtf8(layout.caption.c_str()));
        resize(afx::BuildDialogControls(layout, this));
    }
    if (auto* ok = Item<QPushButton>(this, 1)) connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (auto* cancel = Item<QPushButton>(this, 2)) connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Stored commands are taken in order; empty places close up.
    for (int k = 0; k < kCount; ++k) {
        Entry entry;
        entry.caption = viewfiles::ReadText(kSection, Key(k, 0));
        if (entry.caption.empty()) continue;
        entry.program = viewfiles::ReadText(kSection, Key(k, 1));
        entry.parameters = viewfiles::ReadText(kSection, Key(k, 2));
        entry.codePage = viewfiles::ReadText(kSection, Key(k, 3));
        entry.hidden = viewfiles::ReadInt(kSection, Key(k, 4), 0);
        entries_[inUse_++] = entry;
    }
    list_ = Item<QListWidget>(this, 6064);
    if (list_)
        for (int i = 0; i < inUse_; ++i) list_->addItem(QString::fromStdString(entries_[i].caption));
    if (auto* pages = Item<QComboBox>(this, kCodePages)) {
        pages->setEditable(false);
        for (unsigned id = kFirstCodePage; id <= kLastCodePage; ++id) {
            const std::string text = GetResText(id).c_str();
            if (text.empty()) continue;
            // The name after the first blank is shown and the number before it becomes the row's
            // data. A text with no leading number counts as 0 and is listed without the validity
            // check; one with no blank is shown whole.
            const std::size_t blank = text.find(' ');
            const unsigned number = static_cast<unsigned>(std::atoi(text.c_str()));
            if (number != 0 && !IsValidCodePageId(number)) continue;
            pages->addItem(QString::fromStdString(blank == std::string::npos ? text : text.substr(blank + 1)), number);
        }
    }
    if (list_)
        connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
            if (row < 0 || row == current_) return;
            // current_ still names the entry being left, so the controls are saved into it before
            // the new one is shown. The list has already moved, so ShowEntry need not select the
            // row.
            StoreCurrent();
            ShowEntry(row, false);
        });
    if (auto* caption = Item<QLineEdit>(this, kCaptionEdit))
        connect(caption, &QLineEdit::editingFinished, this, [this] {
            // Showing the entry again puts the default caption into the edit when it was left
            // empty.
            StoreCurrent();
            ShowEntry(current_, false);
        });
    if (auto* b = Item<QPushButton>(this, kAdd)) connect(b, &QPushButton::clicked, this, [this] { Add(); });
    if (auto* b = Item<QPushButton>(this, kDelete)) connect(b, &QPushButton::clicked, this, [this] { Delete(); });
    if (auto* b = Item<QPushButton>(this, kUp)) connect(b, &QPushButton::clicked, this, [this] { Move(-1); });
    if (auto* b = Item<QPushButton>(this, kDown)) connect(b, &QPushButton::clicked, this, [this] { Move(1); });
    ShowEntry(0, true);
}

void CUserCommandsDlg::ShowEntry(int index, bool select)
{
    // The limit is kCount and not inUse_, so that place 0 can still be shown when there are no
    // commands.
    if (index < 0 || index >= kCount) return;
    const Entry& entry = entries_[index];
    SetText(this, kCaptionEdit, entry.caption);
    SetText(this, kProgramEdit, entry.program);
    SetText(this, kParametersEdit, entry.parameters);
    if (auto* pages = Item<QComboBox>(this, kCodePages)) {
        const int found = pages->findData(static_cast<unsigned>(std::atoi(entry.codePage.c_str())));
        pages->setCurrentIndex(found >= 0 ? found : 0);
    }
    if (auto* hidden = Item<QAbstractButton>(this, kHidden)) hidden->setChecked(entry.hidden > 0);
    current_ = index;
    if (select && inUse_ > 0 && list_) {
        const QSignalBlocker quiet(list_);
        list_->setCurrentRow(index);
    }
    Enable();
}

void CUserCommandsDlg::Enable()
{
    const bool any = inUse_ > 0;
    auto enable = [this](unsigned id, bool on) {
        if (QWidget* w = afx::GetDlgItem(this, id)) w->setEnabled(on);
    };
    enable(kDelete, any);
    enable(kUp, any && current_ > 0);
    enable(kDown, any && current_ < inUse_ - 1);
    for (unsigned id : {kCaptionEdit, kProgramEdit, kParametersEdit, kCodePages, kHidden}) enable(id, any);
    enable(kAdd, inUse_ < kCount);
    if (!any)
        if (QWidget* add = afx::GetDlgItem(this, kAdd)) add->setFocus();
}

void CUserCommandsDlg::StoreCurrent()
{
    // With no commands the controls belong to no entry; without this check they would be saved as
    // one with the default caption.
    if (inUse_ == 0 || current_ < 0 || current_ >= inUse_) return;
    Entry& entry = entries_[current_];
    entry.caption = Text(this, kCaptionEdit);
    if (entry.caption.empty()) entry.caption = DefaultCaption(this);
    entry.program = Text(this, kProgramEdit);
    entry.parameters = Text(this, kParametersEdit);
    const auto* pages = Item<QComboBox>(this, kCodePages);
    const unsigned page = pages && pages->currentIndex() >= 0 ? pages->currentData().toUInt() : 0;
    entry.codePage = page > 0 ? std::to_string(page) : std::string();
    auto* hidden = Item<QAbstractButton>(this, kHidden);
    entry.hidden = hidden && hidden->isChecked() ? 1 : 0;
    if (list_ && list_->item(current_) && list_->item(current_)->text().toStdString() != entry.caption)
        list_->item(current_)->setText(QString::fromStdString(entry.caption));
}

void CUserCommandsDlg::Add()
{
    if (inUse_ >= kCount) return;
    StoreCurrent();
    Entry entry;
    entry.caption = DefaultCaption(this);
    entries_[inUse_] = entry;
    if (list_) {
        const QSignalBlocker quiet(list_);
        list_->addItem(QString::fromStdString(entry.caption));
    }
    // The count goes up before ShowEntry, which selects a row only when commands exist and lets
    // Enable judge the buttons by the count.
    ++inUse_;
    ShowEntry(inUse_ - 1, true);
    if (auto* caption = Item<QLineEdit>(this, kCaptionEdit)) {
        caption->setFocus();
        caption->selectAll();
    }
}

void CUserCommandsDlg::Delete()
{
    if (inUse_ == 0 || current_ < 0 || current_ >= inUse_) return;
    const int removed = current_;
    for (int i = removed; i < kCount - 1; ++i) entries_[i] = entries_[i + 1];
    entries_[kCount - 1] = Entry();
    --inUse_;
    if (list_) {
        // Taking the row out can change the current row; unblocked, the handler could save the
        // deleted command's controls over the entry that moved into its place.
        const QSignalBlocker quiet(list_);
        delete list_->takeItem(removed);
    }
    current_ = -1;
    // The following command takes the removed one's place and is shown. When the last one goes,
    // the one before it is shown: removing index 3 of four gives min(3, 2) = 2.
    ShowEntry(inUse_ == 0 ? 0 : std::min(removed, inUse_ - 1), true);
}

void CUserCommandsDlg::Move(int by)
{
    const int other = current_ + by;
    if (current_ < 0 || other < 0 || other >= inUse_) return;
    // Edits still in the controls are saved first so that the swap carries them along. The list
    // rows stay where they are and exchange only their texts.
    StoreCurrent();
    std::swap(entries_[current_], entries_[other]);
    if (list_) {
        const QSignalBlocker quiet(list_);
        list_->item(current_)->setText(QString::fromStdString(entries_[current_].caption));
        list_->item(other)->setText(QString::fromStdString(entries_[other].caption));
    }
    ShowEntry(other, true);
}

void CUserCommandsDlg::accept()
{
    StoreCurrent();
    // Places past inUse_ are written too, so that a command stored there earlier does not come
    // back after a deletion or after empty places have closed up.
    for (int k = 0; k < kCount; ++k) {
        const Entry& entry = entries_[k];
        viewfiles::WriteText(kSection, Key(k, 0), entry.caption);
        viewfiles::WriteText(kSection, Key(k, 1), entry.program);
        viewfiles::WriteText(kSection, Key(k, 2), entry.parameters);
        viewfiles::WriteText(kSection, Key(k, 3), entry.codePage);
        viewfiles::WriteInt(kSection, Key(k, 4), entry.hidden);
    }
    QDialog::accept();
}
