/*
 * Lets the user edit a style's paper size, trim size, trim placement and crop marks. DoModal loads
 * the controls from m_pGlobals, which the caller must set first, and runs the dialog; the OK
 * button goes through OnOK, which stores the controls and decides whether the dialog may close.
 * The paper choice is held in m_nPaper and m_strPaperSize, kept in step by OnInitDialog and
 * OnPaperChanged, and governs whether paper width and height can be edited. A successful OK also
 * passes the trim size to the page setups of the current style.
 */
#include "PaperTrim.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "StyleBase.h"
#include "StyleItem.h"
#include "StyleItems.h"

namespace {

struct Paper {
    const char* label;
    const char* code;
};
// The combo box is filled in this order, so a row here, an index in the box and m_nPaper are the
// same number. Row 0 is also the fallback for an unknown code.
constexpr Paper kPapers[4] = {
    {"US Letter (8.5in x 11in)", "USLetter"},
    {"US Legal (8.5in x 14in)", "USLegal"},
    {"A4 (210mm x 297mm)", "AFour"},
    {"Custom", "Custom"},
};

std::string Text(const CDimensionParam& p)
{
    std::string t;
    p.GetText(t);
    return t;
}

}  // namespace

CPaperTrim::CPaperTrim(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Paper Size and Trim Size");
    auto* column = new QVBoxLayout(this);
    auto* paperBox = new QGroupBox("Paper size");
    auto* paperForm = new QFormLayout(paperBox);
    m_comboPaper = new QComboBox;
    m_comboPaper->setObjectName("PageSize");
    paperForm->addRow(m_comboPaper);
    // The two paper labels are made by hand and kept as members because EnablePaperFields greys
    // them along with their fields; for the trim rows addRow builds label and buddy from the
    // string.
    paperWidthLabel = new QLabel("Paper &width:");
    paperWidth.setObjectName("PageWidth");
    paperWidthLabel->setBuddy(&paperWidth);
    paperForm->addRow(paperWidthLabel, &paperWidth);
    paperHeightLabel = new QLabel("Paper h&eight:");
    paperHeight.setObjectName("PageHeight");
    paperHeightLabel->setBuddy(&paperHeight);
    paperForm->addRow(paperHeightLabel, &paperHeight);
    column->addWidget(paperBox);
    auto* trimBox = new QGroupBox("Trim size");
    auto* trimForm = new QFormLayout(trimBox);
    trimWidth.setObjectName("TrimWidth");
    trimForm->addRow("Page wi&dth:", &trimWidth);
    trimHeight.setObjectName("TrimHeight");
    trimForm->addRow("Page he&ight:", &trimHeight);
    cropMarks = new QCheckBox("Print crop &marks");
    cropMarks->setObjectName("CropMarks");
    trimForm->addRow(cropMarks);
    column->addWidget(trimBox);
    auto* placeBox = new QGroupBox("Trim placement");
    auto* placeForm = new QFormLayout(placeBox);
    horizontalShift.setObjectName("HorizontalOffset");
    placeForm->addRow("Ho&rizontal shift", &horizontalShift);
    verticalShift.setObjectName("VerticalOffset");
    placeForm->addRow("&Vertical shift", &verticalShift);
    column->addWidget(placeBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Help)->setText("&Help");
    column->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // A false from OnOK skips accept(), so the dialog stays open with the user's text.
        if (OnOK()) accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowSheetHelp(121); });
    // activated fires for a choice by the user, not for setCurrentIndex, so OnInitDialog has to
    // enable or disable the paper fields itself.
    QObject::connect(m_comboPaper, &QComboBox::activated, this, [this](int index) { OnPaperChanged(index); });
}

int CPaperTrim::DoModal()
{
    OnInitDialog();
    return RunModal(*this);
}

void CPaperTrim::OnInitDialog()
{
    if (!m_pGlobals) return;
    const std::pair<DimEdit*, const CDimensionParam*> fields[6] = {
        {&paperHeight, &m_pGlobals->PageHeight},
        {&paperWidth, &m_pGlobals->PageWidth},
        {&trimHeight, &m_pGlobals->TrimHeight},
        {&trimWidth, &m_pGlobals->TrimWidth},
        {&horizontalShift, &m_pGlobals->HorizontalOffset},
        {&verticalShift, &m_pGlobals->VerticalOffset},
    };
    for (const auto& [edit, parameter] : fields) {
        edit->SetValueText(Text(*parameter));
        edit->ShowValue();
    }
    m_strPaperSize = m_pGlobals->PageSize.Value();
    // Emptied first, or a second DoModal on the same dialog would list the papers twice.
    m_comboPaper->clear();
    for (const Paper& paper : kPapers) m_comboPaper->addItem(paper.label);
    m_nPaper = -1;
    for (int i = 0; i < 4; ++i) {
        if (m_strPaperSize == kPapers[i].code) {
            m_nPaper = i;
            break;
        }
    }
    if (m_nPaper < 0) {
        ReportWarning("Bad paper size in style file.\nAssuming US Letter.");
        m_nPaper = 0;
    }
    // Matters after the fallback: an unknown code becomes USLetter here, and that is what OnOK
    // then stores in PageSize.
    m_strPaperSize = kPapers[m_nPaper].code;
    EnablePaperFields(m_strPaperSize == "Custom");
    m_comboPaper->setCurrentIndex(m_nPaper);
    cropMarks->setChecked(m_pGlobals->CropMarks.Value());
}

void CPaperTrim::EnablePaperFields(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(paperWidthLabel), static_cast<QWidget*>(&paperWidth), static_cast<QWidget*>(paperHeightLabel),
                       static_cast<QWidget*>(&paperHeight)})
        w->setEnabled(on);
}

void CPaperTrim::OnPaperChanged(int index)
{
    if (index < 0 || index > 3) return;
    m_nPaper = index;
    m_strPaperSize = kPapers[index].code;
    EnablePaperFields(m_strPaperSize == "Custom");
}

bool CPaperTrim::OnOK()
{
    if (!m_pGlobals) return true;
    const std::pair<DimEdit*, CDimensionParam*> fields[6] = {
        {&paperHeight, &m_pGlobals->PageHeight},
        {&paperWidth, &m_pGlobals->PageWidth},
        {&trimHeight, &m_pGlobals->TrimHeight},
        {&trimWidth, &m_pGlobals->TrimWidth},
        {&horizontalShift, &m_pGlobals->HorizontalOffset},
        {&verticalShift, &m_pGlobals->VerticalOffset},
    };
    try {
        for (const auto& [edit, parameter] : fields) {
            // The window's text has to be taken into the edit before GetValueText is asked for it.
            edit->TakeWindowText();
            parameter->SetText(edit->GetValueText());
        }
    } catch (const LogicError&) {
        return false;
    }
    m_pGlobals->PageSize.SetValue(m_strPaperSize);
    m_pGlobals->CropMarks.SetValue(cropMarks->isChecked());
    // The page setups are given the new trim size too, as text read back from the parameters just
    // stored. The dynamic_cast passes over style items of other kinds, and without a current style
    // the step is left out.
    if (StyleItemSet* style = GetCurrentStyle()) {
        for (CStyleItem* item : *style) {
            if (auto* page = dynamic_cast<CPageSetup*>(item)) page->SetTrimSize(Text(m_pGlobals->TrimHeight), Text(m_pGlobals->TrimWidth));
        }
    }
    return true;
}
