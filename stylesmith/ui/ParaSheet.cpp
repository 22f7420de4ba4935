/*
 * Runs the paragraph sheet: a General page, a Label page for sheets of kind 1, and the wizard that
 * composes a list label. Each page copies the paragraph's parameters into controls and strings in
 * OnInitDialog and writes them back in SaveItem. General loads in the sheet's constructor, while
 * Label loads when its tab is first shown and saves nothing if that never happened. The expert
 * dialogs and the wizard change only what the pages hold, and only when they end with OK.
 * CParaSheet::OnOK saves the pages in turn and stays open when one throws LogicError.
 */
#include "ParaSheet.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPainter>
#include <QTabWidget>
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

// The texts one justification picture stands for. They are kept as strings because the page's
// copies and SetText both take text.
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

// GetText hands its result back through an argument; these overloads return it, so that loading a
// parameter fits in one expression whatever its type.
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

// ShowValue comes second because it displays the value that SetValueText has just set.
void Load(StylesmithEdit& edit, const std::string& text)
{
    edit.SetValueText(text);
    edit.ShowValue();
}

// Takes what the user typed into the edit's value before returning it; without the first step
// GetValueText would not reflect the window. A LogicError on the way to the parameter is left to
// CParaSheet::OnOK.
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
    // The edits are members of the page, so the rows hold pointers to them. The labels are made by
    // hand, which is why setBuddy is needed for the & shortcuts to reach the edits.
    for (const Row& row : {Row{&parSkip, "Space &above:", "ParSkip"}, Row{&leftIndent, "&Left indent:", "LeftIndent"},
                           Row{&rightIndent, "&Right indent:", "RightIndent"}, Row{&parIndent, "&First line indent:", "ParIndent"}}) {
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
    // clicked is sent for user action only. SetSpacingChoice calls setChecked on these same
    // buttons, which therefore does not call it again.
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

// Needs paragraph_ to be set, as it is used without a test; the sheet calls SetItem first. The
// values without a control on this page go into strings, where the expert dialogs pick them up and
// SaveItem finds them again.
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

    // UseLeading is the stored form of the choice: true is absolute spacing in pts (1), false is
    // relative spacing in lines (0). SaveItem maps it back the same way.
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
    // The callback asks the control for its selection instead of using the argument, so that "none
    // selected" arrives as the control's answer of 0.
    justification.SetSelectionChanged([this](int) { OnJustification(justification.GetSelection()); });
    // No picture has the number -1, so OnJustification will not mistake the first selection
    // reported to it for a repeat.
    justificationIndex = -1;
    int index = 0;
    // A Justification that does not read as an integer is treated like one out of range, so the
    // page still opens.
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

// Keeps the number, the unit text and both buttons in step, for a click as well as for loading.
// The figure in lineSpacing is not touched: 2 typed under "lines" stays 2 under "pts".
void CGeneralPar::SetSpacingChoice(int choice)
{
    spacingChoice = choice;
    unit->setText(choice == 1 ? "pts" : "lines");
    relative->setChecked(choice == 0);
    absolute->setChecked(choice == 1);
}

// Applies the preset of a newly chosen picture. Choosing centred (3), for example, sets both rags
// to "1fil". A repeat of the current picture is ignored, so that rags changed in the expert dialog
// are not overwritten by the preset; numbers outside 0 to 3 have no row in kAlignments.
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
    // Recorded before the dialog opens, so that a later report of this same picture counts as a
    // repeat in OnJustification and leaves the dialog's rags alone.
    justificationIndex = justification.GetSelection();
    CAdvJustDlg dialog(justificationIndex, this);
    dialog.leftRag = leftRag;
    dialog.rightRag = rightRag;
    dialog.justZone = justZone;
    dialog.minLineLength = minLineLength;
    // 1 is QDialog::Accepted. After any other result the page's copies stay as they were.
    if (dialog.DoModal() != 1) return;
    leftRag = dialog.leftRag;
    rightRag = dialog.rightRag;
    justZone = dialog.justZone;
    minLineLength = dialog.minLineLength;
}

void CGeneralPar::OnLineExpert()
{
    CLineBreakDlg d(this);
    // The two arrays are matched by position alone: copies[2] and fields[2] are both exHyphenPen.
    // A new value has to go into both at the same place, with the sizes and both loop limits
    // raised to fit.
    std::string* copies[13] = {&dblHyphenPen, &emergencyStretch, &exHyphenPen,       &finalHyphenPen, &hyphenPen,
                               &linePenalty,  &lineSkipGlue,     &lineSkipLimit,     &postHyphenMin,  &preHyphenMin,
                               &preTolerance, &tolerance,        &incompatibilityPen};
    std::string* fields[13] = {&d.dblHyphenPen, &d.emergencyStretch, &d.exHyphenPen,       &d.finalHyphenPen, &d.hyphenPen,
                               &d.linePenalty,  &d.lineSkipGlue,     &d.lineSkipLimit,     &d.postHyphenMin,  &d.preHyphenMin,
                               &d.preTolerance, &d.tolerance,        &d.incompatibilityPen};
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
    // Taken from the check box and not from the paragraph, because an unsaved change on the page
    // is not in KeepLines yet.
    d.keepLines = keepLines->isChecked();
    if (d.DoModal() != 1) return;
    pageBreakPen = d.pageBreakPen;
    displayPen = d.displayPen;
    brokenPen = d.brokenPen;
    clubPen = d.clubPen;
    widowPen = d.widowPen;
}

// OnInitDialog must have run, since the strings start out empty and would replace the paragraph's
// values. The sheet's constructor sees to that, so there is no test like the one in
// CParaLabel::SaveItem.
void CGeneralPar::SaveItem()
{
    CParagraph& p = *paragraph_;
    // The picture's number is stored as it is; 2, for instance, means justified, as in
    // kAlignments.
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

    // These five have visible edits, so their text is taken from the windows now, while the
    // strings above were kept current by the dialogs.
    p.LineSpacing.SetText(Read(lineSpacing));
    p.LeftIndent.SetText(Read(leftIndent));
    p.RightIndent.SetText(Read(rightIndent));
    p.ParSkip.SetText(Read(parSkip));
    p.ParIndent.SetText(Read(parIndent));
}

// ---- Label page ------------------------------------------------------------------------

CParaLabel::CParaLabel(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    auto* counterRow = new QHBoxLayout;
    counterRow->addWidget(new QLabel("Counter:"));
    counterName = new QLabel;
    counterName->setObjectName("counterName");
    counterRow->addWidget(counterName, 1);
    column->addLayout(counterRow);

    auto* componentsLabel = new QLabel("Label &components:");
    componentsLabel->setBuddy(&components);
    column->addWidget(componentsLabel);
    auto* componentsRow = new QHBoxLayout;
    components.setObjectName("LabelComponents");
    componentsRow->addWidget(&components, 1);
    wizard = new QPushButton("&W");
    wizard->setObjectName("wizard");
    wizard->setToolTip("List Label Wizard");
    componentsRow->addWidget(wizard);
    column->addLayout(componentsRow);
    QObject::connect(wizard, &QPushButton::clicked, this, [this] { OnWizard(); });

    auto* fontBox = new QGroupBox("Label &font");
    auto* fontRow = new QHBoxLayout(fontBox);
    font.setText("Select...");
    fontRow->addWidget(&font);
    fontDescription = new QLabel;
    fontDescription->setObjectName("fontDescription");
    fontRow->addWidget(fontDescription, 1);
    column->addWidget(fontBox);

    auto* widthBox = new QGroupBox("Label width");
    auto* widthColumn = new QVBoxLayout(widthBox);
    fixedWidth = new QCheckBox("&Fixed width");
    fixedWidth->setObjectName("FixedWidth");
    widthColumn->addWidget(fixedWidth);
    auto* widthRow = new QHBoxLayout;
    widthLabel = new QLabel("&Width:");
    widthLabel->setBuddy(&labelWidth);
    labelWidth.setObjectName("LabelWidth");
    widthRow->addWidget(widthLabel);
    widthRow->addWidget(&labelWidth, 1);
    widthColumn->addLayout(widthRow);
    rightJust = new QCheckBox("&Right justified");
    rightJust->setObjectName("RightJust");
    widthColumn->addWidget(rightJust);
    column->addWidget(widthBox);
    // Sent for clicks only; when OnInitDialog sets the box, it calls EnableWidth itself.
    QObject::connect(fixedWidth, &QCheckBox::clicked, this, [this] { OnFixedWidth(); });

    auto* form = new QFormLayout;
    labelParIndent.setObjectName("LabelParIndent");
    labelSep.setObjectName("LabelSep");
    auto* indentLabel = new QLabel("Labeled paragraph's first line &indent:");
    indentLabel->setBuddy(&labelParIndent);
    form->addRow(indentLabel, &labelParIndent);
    auto* sepLabel = new QLabel("&Separation between label and text:");
    sepLabel->setBuddy(&labelSep);
    form->addRow(sepLabel, &labelSep);
    column->addLayout(form);
    column->addStretch(1);
}

// Only remembers the two items; the controls are filled later by OnInitDialog. The counter may be
// null, which leaves the counter name blank and the wizard without pictures.
void CParaLabel::SetItems(CParagraph* paragraph, CStyleItem* counter)
{
    paragraph_ = paragraph;
    counter_ = counter;
}

void CParaLabel::OnInitDialog()
{
    // Runs each time the user turns to the tab, but loads once. Loading again would replace edits
    // not yet saved with the paragraph's stored values. Without a paragraph the page stays
    // unloaded, and SaveItem then does nothing.
    if (initialized_ || !paragraph_) return;
    initialized_ = true;
    CParagraph& p = *paragraph_;
    counterName->setText(counter_ ? QString::fromLatin1(counter_->GetName()) : QString());
    font.Attach(fontDescription);
    font.SetTitle("Label Font");
    components.Attach(63);
    font.SetParam(&p.LabelFont);
    std::string text;
    p.LabelComponents.GetText(text);
    // Latin-1 here matches toLatin1 in SaveItem, so a text that is not edited goes back with the
    // same bytes.
    components.setText(QString::fromLatin1(text.c_str()));
    fixedWidth->setChecked(p.FixedWidth.Value());
    rightJust->setChecked(p.RightJust.Value());
    Load(labelSep, Text(p.LabelSep));
    Load(labelWidth, Text(p.LabelWidth));
    Load(labelParIndent, Text(p.LabelParIndent));
    EnableWidth();
    // Read at load time, so SetWizardDisabled has to be called before the tab is first shown. Any
    // value other than 0 greys the button.
    wizard->setEnabled(wizardDisabled_ == 0);
}

// Width and right justification apply to a label of fixed width only, so they follow that check
// box. Disabling leaves their contents in place, and SaveItem stores them all the same.
void CParaLabel::EnableWidth()
{
    const bool fixed = fixedWidth->isChecked();
    widthLabel->setEnabled(fixed);
    labelWidth.setEnabled(fixed);
    rightJust->setEnabled(fixed);
}

void CParaLabel::OnFixedWidth() { EnableWidth(); }

// Offers ready-made label texts for the paragraph's counter. On OK the result replaces the whole
// components text, but only in the control; the paragraph gets it from SaveItem.
void CParaLabel::OnWizard()
{
    CListWizardDlg dialog(this);
    // A null counter or an item that is not a CCounter gives an empty appearance, which matches no
    // style and leaves dialog.style at -1.
    const auto* counter = dynamic_cast<const CCounter*>(counter_);
    const std::string appearance = counter ? counter->Appearance.Value() : std::string();
    // The order must match the rows of numbers in LabelFormPicture: "Roman" is index 3, whose row
    // is I, II, III.
    const char* styles[5] = {"arabic", "Alph", "alph", "Roman", "roman"};
    dialog.style = -1;
    for (int i = 0; i < 5; ++i) {
        if (appearance == styles[i]) {
            dialog.style = i;
            break;
        }
    }
    if (counter_) dialog.counterName = counter_->GetName();
    if (dialog.DoModal() != 1) return;
    components.setText(QString::fromLatin1(dialog.resultText.c_str()));
}

void CParaLabel::SaveItem()
{
    // A page that was never shown has empty controls. Leaving here keeps them from wiping the
    // paragraph's label values, and HasLabel keeps its value too.
    if (!initialized_) return;
    CParagraph& p = *paragraph_;
    // Takes no argument because the font control was given the paragraph's LabelFont by SetParam
    // in OnInitDialog.
    font.Store();
    p.LabelComponents.SetText(components.text().toLatin1().toStdString());
    // Saving a loaded page marks the paragraph as labelled, whatever the components text holds.
    p.HasLabel.SetValue(true);
    p.FixedWidth.SetValue(fixedWidth->isChecked());
    p.RightJust.SetValue(rightJust->isChecked());
    p.LabelSep.SetText(Read(labelSep));
    p.LabelWidth.SetText(Read(labelWidth));
    p.LabelParIndent.SetText(Read(labelParIndent));
}

// ---- List label wizard ------------------------------------------------------------------

QPixmap LabelFormPicture(int style, int form)
{
    // Three labels of a list, one above the other, in the cell's 20 by 50.
    static const char* const numbers[5][3] = {{"1", "2", "3"}, {"A", "B", "C"}, {"a", "b", "c"}, {"I", "II", "III"}, {"i", "ii", "iii"}};
    QPixmap picture(20, 50);
    picture.fill(Qt::white);
    if (style < 0 || style > 4 || form < 0 || form > 3) return picture;
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    QFont small = painter.font();
    small.setPixelSize(9);
    painter.setFont(small);
    for (int line = 0; line < 3; ++line) {
        QString label = QString::fromLatin1(numbers[style][line]);
        if (form == 1) label += '.';
        if (form == 2) label += ')';
        if (form == 3) label = '(' + label + ')';
        // The rows start at 2, 18 and 34 and are 14 high, so the last ends at 48, inside the
        // picture's 50.
        painter.drawText(QRect(0, 2 + line * 16, 20, 14), Qt::AlignCenter, label);
    }
    return picture;
}

CListWizardDlg::CListWizardDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("List Label Wizard");
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel("Choose the form of the label:"));
    pictures.setObjectName("pictures");
    column->addWidget(&pictures);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    column->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// style must be set before DoModal, since the pictures are drawn here from it. With -1 the cells
// get no pictures, yet OnOK still delivers a text.
void CListWizardDlg::OnInitDialog()
{
    pictures.Init(4, 1, false);
    pictures.SetMetric(2, 1);
    pictures.SetMetric(3, 4);
    pictures.SetMetric(4, 4);
    pictures.SetCellSize(20, 50);
    if (style >= 0 && style <= 4) {
        for (int i = 0; i < 4; ++i) pictures.SetItem(i, LabelFormPicture(style, i));
    }
}

int CListWizardDlg::DoModal()
{
    OnInitDialog();
    return RunModal(*this);
}

void CListWizardDlg::OnOK()
{
    // With nothing usable selected, the plain form is taken, so resultText is set on every OK.
    int item = pictures.GetSelection();
    if (item < 0 || item > 3) item = 0;
    // Counter name and literal text are told apart by the quotes, which belong to the result. For
    // a counter named enumi, form 1 gives enumi"." and form 3 gives "("enumi")".
    const std::string& n = counterName;
    switch (item) {
    case 1: resultText = n + "\".\""; break;
    case 2: resultText = n + "\")\""; break;
    case 3: resultText = "\"(\"" + n + "\")\""; break;
    default: resultText = n; break;
    }
    accept();
}

// ---- The sheet ------------------------------------------------------------------------

CParaSheet::CParaSheet(const std::string& caption, CParagraph* paragraph, QWidget* parent, int firstPage, int kind, CStyleItem* counter,
                       int, int* wizardDisabled)
    : CPropertySheet(caption, parent), kind_(kind)
{
    // Both pages get their items before anything loads, because general.OnInitDialog uses the
    // paragraph without testing it.
    general.SetItem(paragraph);
    label.SetItems(paragraph, counter);
    AddPage(&general, "General");
    general.OnInitDialog();
    if (kind_ == 1) {
        AddPage(&label, "Label");
        // A null pointer counts as 0, which leaves the wizard available.
        label.SetWizardDisabled(wizardDisabled ? *wizardDisabled : 0);
        // The label page loads when the user first turns to it.
        QObject::connect(Tabs(), &QTabWidget::currentChanged, this, [this](int index) {
            if (Tabs()->widget(index) == &label) label.OnInitDialog();
        });
    } else {
        label.hide();
    }
    SetActivePage(firstPage);
}

// Returns true only when every page in use has stored its values. The label page is saved for kind
// 1 alone, as it has no tab otherwise.
bool CParaSheet::OnOK()
{
    try {
        general.SaveItem();
        if (kind_ == 1) label.SaveItem();
    } catch (const LogicError&) {
        // The failing value has shown its message; the sheet stays open.
        return false;
    }
    return true;
}

void CParaSheet::OnHelp() { ShowSheetHelp(kHelpParagraph); }
