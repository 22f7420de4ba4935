/*
 * Asks which helper programs run with a compile and shows the document and output paths. The
 * constructor builds the controls from the dialog template, the setters then store paths and
 * flags, and Prepare carries them into the controls just before the modal loop. The two choices
 * leave the check boxes only in accept, so after a cancel the getters still give their former
 * values.
 */
#include "TypesetOutputDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <filesystem>

#include "platform/afx/Afx.h"
#include "DialogIds.h"

namespace {

// Part index of a "|"-separated list; the whole text when it has no such part.
std::string Part(const std::string& list, int index)
{
    // For "DVI|PDF", index 1 starts after the bar and gives "PDF". An index beyond the last bar
    // falls back to the first part, so a caption without a bar serves both output kinds.
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const std::size_t bar = list.find('|', start);
        if (bar == std::string::npos) return list.substr(0, list.find('|'));
        start = bar + 1;
    }
    return list.substr(start, list.find('|', start) - start);
}

}  // namespace

CTypesetOutputDlg::CTypesetOutputDlg(bool pdf, QWidget* parent, lwp::ModuleHandle templates) : QDialog(parent), pdf_(pdf)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(templates, dialogid::kTypesetOutputDlg, layout)) {
        captions_ = layout.caption;
        resize(afx::BuildDialogControls(layout, this));
    }
    if (auto* ok = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 1))) connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    if (auto* cancel = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 2)))
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

QCheckBox* CTypesetOutputDlg::Check(unsigned id) const
{
    return qobject_cast<QCheckBox*>(afx::GetDlgItem(const_cast<CTypesetOutputDlg*>(this), id));
}

std::string CTypesetOutputDlg::ControlText(unsigned id) const
{
    auto* label = qobject_cast<QLabel*>(afx::GetDlgItem(const_cast<CTypesetOutputDlg*>(this), id));
    return label ? label->text().toStdString() : std::string();
}

void CTypesetOutputDlg::Prepare()
{
    // Runs once per dialog unless called directly: a path or flag set after this point no longer
    // reaches the controls through DoModal.
    prepared_ = true;
    setWindowTitle(QString::fromStdString(Part(captions_, pdf_ ? 1 : 0).substr(0, 199)));
    std::filesystem::path output(path_);
    // An empty path is left alone, since replacing its extension would show a bare ".pdf" or
    // ".dvi" as the output.
    if (!path_.empty()) output.replace_extension(pdf_ ? ".pdf" : ".dvi");
    if (auto* label = qobject_cast<QLabel*>(afx::GetDlgItem(this, kDocumentPath))) label->setText(QString::fromStdString(path_));
    if (auto* label = qobject_cast<QLabel*>(afx::GetDlgItem(this, kOutputPath))) label->setText(QString::fromStdString(output.string()));
    QCheckBox* bibtex = Check(kBibTeX);
    QCheckBox* makeindex = Check(kMakeIndex);
    const bool bibtexOn = (outputFlags_ & kFeatureBibliography) != 0;
    // Either source is enough: 0x80 from the last LaTeX file, or 0x200 from the document itself.
    const bool makeindexOn = (outputFlags_ & kFeatureIndex) != 0 || (documentFlags_ & kFlagIndex) != 0;
    if (bibtex) {
        bibtex->setChecked(bibtex_);
        bibtex->setEnabled(bibtexOn);
    }
    if (makeindex) {
        makeindex->setChecked(makeindex_);
        makeindex->setEnabled(makeindexOn);
    }
    if (bibtex && bibtexOn) bibtex->setFocus();
    else if (makeindex && makeindexOn) makeindex->setFocus();
    else if (QWidget* ok = afx::GetDlgItem(this, 1)) ok->setFocus();
}

int CTypesetOutputDlg::DoModal()
{
    if (!prepared_) Prepare();
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CTypesetOutputDlg::accept()
{
    QCheckBox* bibtex = Check(kBibTeX);
    QCheckBox* makeindex = Check(kMakeIndex);
    // A disabled box counts as off even when ticked, so a program the document has no use for is
    // not asked for.
    bibtex_ = bibtex && bibtex->isEnabled() && bibtex->isChecked();
    makeindex_ = makeindex && makeindex->isEnabled() && makeindex->isChecked();
    QDialog::accept();
}
