/*
 * Shows the options of one named class or package in groups and keeps the selected rows and the
 * option text in step. The constructor builds the controls and reads the description file into the
 * model. ShowGroup fills the options list from one group, and OnOptionsChanged hands the selected
 * rows to ChangeSelection, which updates the group and the text. While the code itself changes the
 * list, filling_ keeps that handler quiet. The text field is what counts on OK: accept copies it
 * to optionText_, which the caller reads after DoModal returns 1.
 */
#include "ClassOptionPickerDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cstdio>
#include <fstream>

#include "TextEntryDlg.h"
#include "platform/afx/Afx.h"
#include "DialogIds.h"

namespace {

std::string FormatWithName(QWidget* control, const std::string& name)
{
    auto* label = qobject_cast<QLabel*>(control);
    // A missing control, or one that isn't a label, gives the bare name. Otherwise the result is
    // cut at 511 bytes.
    if (label == nullptr) return name;
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, label->text().toStdString().c_str(), name.c_str());
    return buffer;
}

}  // namespace

CClassOptionPickerDlg::CClassOptionPickerDlg(QWidget* parent, lwp::ModuleHandle templates, const std::string& name, int mode,
                                             const std::string& optionText, const std::string& descriptionFile)
    : QDialog(parent), templates_(templates), name_(name), mode_(mode), optionText_(optionText)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(templates, dialogid::kClassOptionPickerDlg, layout)) {
        setWindowTitle(QString::fromUtf8(layout.caption.c_str()));
        resize(afx::BuildDialogControls(layout, this));
    }
    // These labels hold texts the code formats itself, the message and the two captions, so they
    // aren't shown as they stand.
    for (unsigned id : {6178u, 6179u, 6180u})
        if (QWidget* w = afx::GetDlgItem(this, id)) w->hide();
    groups_ = qobject_cast<QListWidget*>(afx::GetDlgItem(this, 6064));
    options_ = qobject_cast<QListWidget*>(afx::GetDlgItem(this, 6065));
    text_ = qobject_cast<QLineEdit*>(afx::GetDlgItem(this, 6038));
    // Controls the template lacks are made here, so the other methods can use the three pointers
    // without null checks.
    if (!groups_) groups_ = new QListWidget(this);
    if (!options_) options_ = new QListWidget(this);
    if (!text_) text_ = new QLineEdit(this);
    options_->setSelectionMode(QAbstractItemView::MultiSelection);
    if (auto* ok = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 1))) connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    if (auto* cancel = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 2)))
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // The whole option text in a dialog of its own.
    if (auto* edit = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 6068)))
        connect(edit, &QPushButton::clicked, this, [this] { EditWholeText(); });

    if (mode_ != 0 && !name_.empty() && !descriptionFile.empty()) {
        std::ifstream in(descriptionFile, std::ios::binary);
        if (in) model_ = lw::typeset::ReadClassOptions(in, name_, optionText_);
    }
    if (!model_.empty()) {
        for (const auto& g : model_) groups_->addItem(QString::fromStdString(g.label));
        ShowGroup(0);
        groups_->setCurrentRow(0);
        groups_->setFocus();
        setWindowTitle(QString::fromStdString(FormatWithName(afx::GetDlgItem(this, mode_ == 1 ? 6179 : 6180), name_)));
    } else if (mode_ != 0) {
        // DoModal shows the message before the dialog. The text field stays usable, so options can
        // still be typed by hand.
        message_ = FormatWithName(afx::GetDlgItem(this, 6178), name_);
        groups_->setEnabled(false);
        options_->setEnabled(false);
    }
    if (!optionText_.empty()) text_->setText(QString::fromStdString(optionText_));
    // Connected last, so the filling above doesn't run the handlers.
    connect(groups_, &QListWidget::currentRowChanged, this, [this](int row) { ShowGroup(row); });
    connect(options_, &QListWidget::itemSelectionChanged, this, [this] { OnOptionsChanged(); });
}

int CClassOptionPickerDlg::DoModal()
{
    if (mode_ == 0) return 2;
    if (!message_.empty()) afx::AfxMessageBox(message_, afx::MB_OK);
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CClassOptionPickerDlg::ShowGroup(int index)
{
    // Qt sends row -1 when no row is current; the group shown then stays.
    if (index < 0 || index >= static_cast<int>(model_.size())) return;
    current_ = index;
    // Selecting rows below sends itemSelectionChanged. The flag keeps OnOptionsChanged from taking
    // a half-filled list for the user's choice.
    filling_ = true;
    options_->setUpdatesEnabled(false);
    options_->clear();
    for (const auto& o : model_[static_cast<std::size_t>(index)].options) {
        options_->addItem(QString::fromStdString(o.label));
        options_->item(options_->count() - 1)->setSelected(o.chosen);
    }
    options_->setUpdatesEnabled(true);
    filling_ = false;
}

void CClassOptionPickerDlg::OnOptionsChanged()
{
    if (filling_ || current_ < 0) return;
    std::vector<int> selected;
    for (int i = 0; i < options_->count(); ++i)
        if (options_->item(i)->isSelected()) selected.push_back(i);
    std::string text = text_->text().toStdString();
    auto& group = model_[static_cast<std::size_t>(current_)];
    if (!lw::typeset::ChangeSelection(group, selected, text)) return;
    filling_ = true;
    // The chosen flags may differ from the rows clicked once ChangeSelection has run, so the list
    // is set again from the group.
    for (int i = 0; i < options_->count(); ++i) options_->item(i)->setSelected(group.options[static_cast<std::size_t>(i)].chosen);
    filling_ = false;
    text_->setText(QString::fromStdString(text));
}

void CClassOptionPickerDlg::accept()
{
    // After the constructor optionText_ changes only here, so Cancel drops the edits.
    optionText_ = text_->text().toStdString();
    QDialog::accept();
}

void CClassOptionPickerDlg::EditWholeText()
{
    CTextEntryDlg entry(this, templates_);
    entry.SetText(text_->text().toStdString());
    if (entry.DoModal() != 1) return;
    text_->setText(QString::fromStdString(entry.Text()));
}
