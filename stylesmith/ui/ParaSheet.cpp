#include "ParaSheet.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ExpertDialogs.h"
#include "StyleBase.h"
#include "StyleItems.h"

namespace {

constexpr int kHelpParagraph = 4;

struct Alignment {
    const char* leftRag;
    const char* rightRag;
    const char* parFill;
};
// Flush left, flush right, justified, centred.
constexpr Alignment kAlignments[4] = {
    {"0pt", "50pt", "0pt plus 1 fil"},
    {"50pt", "0pt", "0pt"},
    {"0pt", "0pt", "0pt plus 1 fil"},
    {"1fil", "1fil", "0pt"},
};

std::string Text(const CDimensionParam& p)
{
    std::string t;
    p.GetText(t);
    return t;
}
std::string Text(const CGlueParam& p)
{
    std::string t;
    p.GetText(t);
    return t;
}
std::string Text(const CNumericParam& p)
{
    std::string t;
    p.GetText(t);
    return t;
}

void Load(StylesmithEdit& edit, const std::string& text)
{
    edit.SetValueText(text);
    edit.ShowValue();
}

std::string Read(StylesmithEdit& edit)
{
    edit.TakeWindowText();
    return edit.GetValueText();
}

}  // namespace

CGeneralPar::CGeneralPar(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    struct Row {
        StylesmithEdit* edit;
        const char* label;
        const char* name;
    };
    for (const Row& row : {Row{&parSkip, "Space &above:", "ParSkip"}, Row{&leftIndent, "&Left indent:", "LeftIndent"},
                           Row{&rightIndent, "&Right indent:", "RightIndent"},
                           Row{&parIndent, "&First line indent:", "ParIndent"}}) {
        row.edit->setObjectName(row.name);
        auto* label = new QLabel(row.label);
        label->setBuddy(row.edit);
        form->addRow(label, row.edit);
    }
    column->addLayout(form);

    auto* spacing = new QGroupBox("Line spacing (leading)");
    auto* spacingColumn = new QVBoxLayout(spacing);
    relative = new QRadioButton("&Use relative line spacing");
    absolute = new QRadioButton("Us&e absolute line spacing");
    relative->setObjectName("relative");
    absolute->setObjectName("absolute");
    spacingColumn->addWidget(relative);
    spacingColumn->addWidget(absolute);
    auto* spacingRow = new QHBoxLayout;
    lineSpacing.setObjectName("LineSpacing");
    unit = new QLabel("lines");
    unit->setObjectName("unit");
    spacingRow->addWidget(&lineSpacing);
    spacingRow->addWidget(unit);
    spacingColumn->addLayout(spacingRow);
    column->addWidget(spacing);
    QObject::connect(relative, &QRadioButton::clicked, this, [this] { SetSpacingChoice(0); });
    QObject::connect(absolute, &QRadioButton::clicked, this, [this] { SetSpacingChoice(1); });

    auto* justify = new QGroupBox("Justification");
    auto* justifyRow = new QHBoxLayout(justify);
    justification.setObjectName("Justification");
    justifyRow->addWidget(&justification);
    justifyRow->addStretch(1);
    justExpert = new QPushButton("Expert...");
    justifyRow->addWidget(justExpert);
    QObject::connect(justExpert, &QPushButton::clicked, this, [this] { OnJustExpert(); });
    column->addWidget(justify);

    auto* breaks = new QGroupBox("Line Breaks");
    auto* breaksRow = new QHBoxLayout(breaks);
    allowHyphens = new QCheckBox("Allow &Hyphens");
    allowHyphens->setObjectName("AllowHyphens");
    breaksRow->addWidget(allowHyphens);
    lineExpert = new QPushButton("Expert");
    breaksRow->addWidget(lineExpert);
    QObject::connect(lineExpert, &QPushButton::clicked, this, [this] { OnLineExpert(); });
    column->addWidget(breaks);

    auto* pages = new QGroupBox("Page Breaks");
    auto* pagesRow = new QHBoxLayout(pages);
    keepLines = new QCheckBox("&Keep Lines Together");
    keepLines->setObjectName("KeepLines");
    pagesRow->addWidget(keepLines);
    pageExpert = new QPushButton("Expert");
    pagesRow->addWidget(pageExpert);
    QObject::connect(pageExpert, &QPushButton::clicked, this, [this] { OnPageExpert(); });
    column->addWidget(pages);
    column->addStretch(1);
}

void CGeneralPar::OnInitDialog()
{
    CParagraph& p = *paragraph_;
    leftRag = Text(p.LeftRag);
    rightRag = Text(p.RightRag);
    justZone = Text(p.JustZone);
    minLineLength = Text(p.MinLineLength);
    dblHyphenPen = Text(p.DblHyphenPen);
    emergencyStretch = Text(p.EmergencyStretch);
    exHyphenPen = Text(p.ExHyphenPen);
    finalHyphenPen = Text(p.FinalHyphenPen);
    hyphenPen = Text(p.HyphenPen);
    linePenalty = Text(p.LinePenalty);
    lineSkipGlue = Text(p.LineSkipGlue);
    lineSkipLimit = Text(p.LineSkipLimit);
    postHyphenMin = Text(p.PostHyphenMin);
    preHyphenMin = Text(p.PreHyphenMin);
    preTolerance = Text(p.PreTolerance);
    tolerance = Text(p.Tolerance);
    incompatibilityPen = Text(p.IncompatabilityPen);
    pageBreakPen = Text(p.PageBreakPen);
    displayPen = Text(p.DisplayPen);
    brokenPen = Text(p.BrokenPen);
    clubPen = Text(p.ClubPen);
    widowPen = Text(p.WidowPen);

    SetSpacingChoice(p.UseLeading.Value() ? 1 : 0);
    Load(lineSpacing, Text(p.LineSpacing));
    Load(leftIndent, Text(p.LeftIndent));
    Load(rightIndent, Text(p.RightIndent));
    Load(parSkip, Text(p.ParSkip));
    Load(parIndent, Text(p.ParIndent));

    justification.Init(4, 1, true);
    justification.SetMetric(2, 1);
    justification.SetMetric(3, 4);
    justification.SetMetric(4, 4);
    justification.SetCellSize(20, 20);
    for (int i = 0; i < 4; ++i) justification.SetItem(i, JustificationPicture(i));
    justification.SetSelectionChanged([this](int) { OnJustification(justification.GetSelection()); });
    justificationIndex = -1;
    int index = 0;
    try {
        p.Justification.GetInt(index);
    } catch (const LogicError&) {
        index = -1;
    }
    // A value outside the four pictures selects none; the control then
    // answers 0, and the page takes flush left at once.
    justification.Select(index, true);

    allowHyphens->setChecked(p.AllowHyphens.Value());
    keepLines->setChecked(p.KeepLines.Value());
}

void CGeneralPar::SetSpacingChoice(int choice)
{
    spacingChoice = choice;
    unit->setText(choice == 1 ? "pts" : "lines");
    relative->setChecked(choice == 0);
    absolute->setChecked(choice == 1);
}

void CGeneralPar::OnJustification(int selection)
{
    if (selection == justificationIndex || selection < 0 || selection > 3) return;
    const Alignment& a = kAlignments[selection];
    leftRag = a.leftRag;
    rightRag = a.rightRag;
    paragraph_->ParFill.SetText(a.parFill);
    justificationIndex = selection;
}

// The expert dialogs edit the page's copies; nothing reaches the paragraph
// before the sheet's OK.
void CGeneralPar::OnJustExpert()
{
    justificationIndex = justification.GetSelection();
    CAdvJustDlg dialog(justificationIndex, this);
    dialog.leftRag = leftRag;
    dialog.rightRag = rightRag;
    dialog.justZone = justZone;
    dialog.minLineLength = minLineLength;
    if (dialog.DoModal() != 1) return;
    leftRag = dialog.leftRag;
    rightRag = dialog.rightRag;
    justZone = dialog.justZone;
    minLineLength = dialog.minLineLength;
}

void CGeneralPar::OnLineExpert()
{
    CLineBreakDlg d(this);
    std::string* copies[13] = {&dblHyphenPen, &emergencyStretch, &exHyphenPen, &finalHyphenPen, &hyphenPen,
                               &linePenalty, &lineSkipGlue, &lineSkipLimit, &postHyphenMin, &preHyphenMin,
                               &preTolerance, &tolerance, &incompatibilityPen};
    std::string* fields[13] = {&d.dblHyphenPen, &d.emergencyStretch, &d.exHyphenPen, &d.finalHyphenPen,
                               &d.hyphenPen, &d.linePenalty, &d.lineSkipGlue, &d.lineSkipLimit,
                               &d.postHyphenMin, &d.preHyphenMin, &d.preTolerance, &d.tolerance,
                               &d.incompatibilityPen};
    for (int i = 0; i < 13; ++i) *fields[i] = *copies[i];
    if (d.DoModal() != 1) return;
    for (int i = 0; i < 13; ++i) *copies[i] = *fields[i];
}

void CGeneralPar::OnPageExpert()
{
    CPageBreakDlg d(this);
    d.pageBreakPen = pageBreakPen;
    d.displayPen = displayPen;
    d.brokenPen = brokenPen;
    d.clubPen = clubPen;
    d.widowPen = widowPen;
    d.keepLines = keepLines->isChecked();
    if (d.DoModal() != 1) return;
    pageBreakPen = d.pageBreakPen;
    displayPen = d.displayPen;
    brokenPen = d.brokenPen;
    clubPen = d.clubPen;
    widowPen = d.widowPen;
}

void CGeneralPar::SaveItem()
{
    CParagraph& p = *paragraph_;
    p.Justification.SetInt(justification.GetSelection());
    p.UseLeading.SetValue(spacingChoice == 1);
    p.AllowHyphens.SetValue(allowHyphens->isChecked());
    p.KeepLines.SetValue(keepLines->isChecked());

    p.LeftRag.SetText(leftRag);
    p.RightRag.SetText(rightRag);
    p.JustZone.SetText(justZone);
    p.MinLineLength.SetText(minLineLength);
    p.DblHyphenPen.SetText(dblHyphenPen);
    p.EmergencyStretch.SetText(emergencyStretch);
    p.ExHyphenPen.SetText(exHyphenPen);
    p.FinalHyphenPen.SetText(finalHyphenPen);
    p.HyphenPen.SetText(hyphenPen);
    p.LinePenalty.SetText(linePenalty);
    p.LineSkipGlue.SetText(lineSkipGlue);
    p.LineSkipLimit.SetText(lineSkipLimit);
    p.PostHyphenMin.SetText(postHyphenMin);
    p.PreHyphenMin.SetText(preHyphenMin);
    p.PreTolerance.SetText(preTolerance);
    p.Tolerance.SetText(tolerance);
    p.IncompatabilityPen.SetText(incompatibilityPen);
    p.PageBreakPen.SetText(pageBreakPen);
    p.DisplayPen.SetText(displayPen);
    p.BrokenPen.SetText(brokenPen);
    p.ClubPen.SetText(clubPen);
    p.WidowPen.SetText(widowPen);

    p.LineSpacing.SetText(Read(lineSpacing));
    p.LeftIndent.SetText(Read(leftIndent));
    p.RightIndent.SetText(Read(rightIndent));
    p.ParSkip.SetText(Read(parSkip));
    p.ParIndent.SetText(Read(parIndent));
}

CParaSheet::CParaSheet(const std::string& caption, CParagraph* paragraph, QWidget* parent, int firstPage, int,
                       CStyleItem*, int, int*)
    : CPropertySheet(caption, parent)
{
    general.SetItem(paragraph);
    AddPage(&general, "General");
    general.OnInitDialog();
    SetActivePage(firstPage);
}

bool CParaSheet::OnOK()
{
    try {
        general.SaveItem();
    } catch (const LogicError&) {
        // The failing value has shown its message; the sheet stays open.
        return false;
    }
    return true;
}

void CParaSheet::OnHelp() { ShowSheetHelp(kHelpParagraph); }
