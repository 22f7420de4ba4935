/*
 * Lets the user choose which form of the clipboard's data to paste and, for two of them, whether
 * to read it as markup or as characters. The constructor lists the forms found in the data,
 * SelectionChanged sets the two radio buttons to suit the chosen form, and accept turns the choice
 * into kind_ and option_. The hidden labels' texts serve both as list entries and as the way to
 * recognise an entry again, so they must differ from one another.
 */
#include "PasteSpecialDialog.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>

#include <algorithm>

#include "AppResources.h"
#include "Clipboard.h"
#include "DialogHelpers.h"
#include "platform/afx/Afx.h"
#include "DialogIds.h"

namespace {

using dlgitem::Item;

constexpr unsigned kList = 6064, kCharactersRadio = 6078, kMarkupRadio = 6079, kTextGroup = 6099;
// Hidden labels naming the forms: a picture, the program's own form, text
// and Unicode text.
constexpr unsigned kPictureLabel = 6010, kOwnLabel = 6011, kTextLabel = 6012, kUnicodeLabel = 6013;
// Texts of the labels are read up to this length.
constexpr int kLabelLimit = 128;

// The label that names a form of the clipboard; 0 for a form not offered.
unsigned LabelOfFormat(const QString& format)
{
    // The text forms are compared whole, so "text/plain" with a charset other than utf-8 is not
    // offered.
    if (format == QLatin1String(kClipboardOwnFormat)) return kOwnLabel;
    if (format == QLatin1String("text/plain")) return kTextLabel;
    if (format == QLatin1String("text/plain;charset=utf-8") || format == QLatin1String("UTF8_STRING")) return kUnicodeLabel;
    if (format.startsWith(QLatin1String("image/")) || format == QLatin1String("application/x-qt-image")) return kPictureLabel;
    return 0;
}

}  // namespace

CPasteSpecialDlg::CPasteSpecialDlg(const QMimeData* data, QWidget* parent) : QDialog(parent)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(GetAppResourceHandle(), dialogid::kPasteSpecialDlg, layout)) {
        setWindowTitle(QString::fromUtf8(layout.caption.c_str()));
        resize(afx::BuildDialogControls(layout, this));
    }
    // accept is virtual, so the button runs this class's own accept, which records the choice
    // before the dialog closes.
    if (auto* ok = Item<QPushButton>(this, 1)) connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (auto* cancel = Item<QPushButton>(this, 2)) connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* list = Item<QListWidget>(this, kList);
    if (!list) return;
    // Each form once, the first picture form naming them all.
    std::vector<unsigned> listed;
    if (data)
        for (const QString& format : data->formats()) {
            const unsigned label = LabelOfFormat(format);
            // Several formats can share a label: "image/png" and "image/bmp" give a single picture
            // entry, placed where the first of them stood.
            if (label == 0 || std::find(listed.begin(), listed.end(), label) != listed.end()) continue;
            listed.push_back(label);
            list->addItem(QString::fromStdString(LabelText(label)));
        }
    connect(list, &QListWidget::currentRowChanged, this, [this] { SelectionChanged(); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    QWidget* ok = afx::GetDlgItem(this, 1);
    if (list->count() > 0) {
        list->setCurrentRow(0);
        // Called directly as well, so the radio buttons are set even if the row did not change and
        // no signal came.
        SelectionChanged();
        list->setFocus();
    } else {
        // With nothing to paste, the radio buttons and their group are disabled, and OK below as
        // well.
        for (unsigned id : {kTextGroup, kCharactersRadio, kMarkupRadio})
            if (QWidget* w = afx::GetDlgItem(this, id)) w->setEnabled(false);
    }
    if (ok) ok->setEnabled(list->count() > 0);
}

std::string CPasteSpecialDlg::LabelText(unsigned id) const
{
    // The cast is there because the lookup is given a non-const dialog; nothing is changed. A
    // missing label gives an empty string.
    auto* label = Item<QLabel>(const_cast<CPasteSpecialDlg*>(this), id);
    return label ? label->text().left(kLabelLimit).toStdString() : std::string();
}

std::vector<std::string> CPasteSpecialDlg::Entries() const
{
    std::vector<std::string> entries;
    if (auto* list = Item<QListWidget>(const_cast<CPasteSpecialDlg*>(this), kList))
        for (int i = 0; i < list->count(); ++i) entries.push_back(list->item(i)->text().toStdString());
    return entries;
}

// Each change of row puts the radio button back to the usual one for the new form, so a choice
// made for an earlier row is not carried over. For pictures and Unicode text the buttons are
// disabled and keep their last state.
void CPasteSpecialDlg::SelectionChanged()
{
    auto* list = Item<QListWidget>(this, kList);
    const std::string chosen = list && list->currentItem() ? list->currentItem()->text().toStdString() : std::string();
    // Only the program's own form and plain text may be read either way;
    // the own form is read as markup unless told, text as characters.
    bool choose = false;
    if (chosen == LabelText(kOwnLabel)) {
        dlgitem::Check(this, kMarkupRadio, true);
        choose = true;
    } else if (chosen == LabelText(kTextLabel)) {
        dlgitem::Check(this, kCharactersRadio, true);
        choose = true;
    }
    for (unsigned id : {kTextGroup, kCharactersRadio, kMarkupRadio})
        if (QWidget* w = afx::GetDlgItem(this, id)) w->setEnabled(choose);
}

void CPasteSpecialDlg::accept()
{
    auto* list = Item<QListWidget>(this, kList);
    // Without a selected entry the dialog stays open, however accept was called.
    if (!list || !list->currentItem()) return;
    option_ = dlgitem::Checked(this, kMarkupRadio) ? kAsMarkup : kAsCharacters;
    const std::string chosen = list->currentItem()->text().toStdString();
    // The entry is matched by its text, in the same way as in SelectionChanged; one that matches
    // no label gives kNothing.
    kind_ = chosen == LabelText(kOwnLabel)       ? kOwnForm
            : chosen == LabelText(kTextLabel)    ? kText
            : chosen == LabelText(kUnicodeLabel) ? kUnicodeText
            : chosen == LabelText(kPictureLabel) ? kPicture
                                                 : kNothing;
    QDialog::accept();
}
