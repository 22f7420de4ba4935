/*
 * Implements the paragraph sheet's modal dialogs as editors of plain text. The caller fills a
 * dialog's public strings, then DoModal loads them into the edit controls and runs the dialog. OK
 * goes to the dialog's OnOK, which reads the controls back into the strings before accepting, so
 * the caller finds the result in the same members. A string and its control are tied only by the
 * matching Load and Read lines, so a new field needs a form row, a load and a read. The yes/no
 * dialog carries no data beyond its result.
 */
#include "ExpertDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "PropertySheet.h"

namespace {

// Help topic numbers, handed to ShowSheetHelp by the Help button of the dialog concerned.
constexpr int kHelpJustification = 6;
constexpr int kHelpLineBreaking = 7;
constexpr int kHelpPageBreaks = 13;

// Sets the edit's value from the text, then has it display that value. The two steps belong
// together: Read goes the opposite way, from window to value to text.
void Load(StylesmithEdit& edit, const std::string& text)
{
    edit.SetValueText(text);
    edit.ShowValue();
}

// The window text has to be taken into the value first, or the text returned would be that of the
// value before the user typed. What comes back is the control's form of the value, which can
// differ from the characters typed.
std::string Read(StylesmithEdit& edit)
{
    edit.TakeWindowText();
    return edit.GetValueText();
}

// Adds a labelled edit to the form. The buddy link makes the label's & shortcut move the focus to
// the edit. The label is returned so that a caller can grey it together with its edit. The edits
// are members of the dialogs, not heap objects: they are destroyed before the QDialog base, and so
// have left its child list before it deletes its children.
QLabel* Row(QFormLayout* form, const char* label, StylesmithEdit& edit, const char* name)
{
    edit.setObjectName(name);
    auto* text = new QLabel(label);
    text->setBuddy(&edit);
    form->addRow(text, &edit);
    return text;
}

// Adds the button row and wires Cancel and Help. OK is left unconnected here: the caller must
// connect accepted to its own OnOK, which has to read the controls before the dialog closes.
QDialogButtonBox* OkCancelHelp(QDialog* dialog, QVBoxLayout* column, int help)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, dialog, [help] { ShowSheetHelp(help); });
    column->addWidget(buttons);
    return buttons;
}

}  // namespace

// ---- Advanced justification ----------------------------------------------------------

CAdvJustDlg::CAdvJustDlg(int justification, QWidget* parent) : QDialog(parent), justification_(justification)
{
    setWindowTitle("Advanced Justification");
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    QLabel* left = Row(form, "&Left rag:", leftRagEdit, "LeftRag");
    QLabel* right = Row(form, "&Right rag:", rightRagEdit, "RightRag");
    column->addLayout(form);
    auto* box = new QGroupBox("Last line of paragraph");
    auto* boxForm = new QFormLayout(box);
    QLabel* zone = Row(boxForm, "&Justification zone:", justZoneEdit, "JustZone");
    Row(boxForm, "&Minimum length:", minLineLengthEdit, "MinLineLength");
    column->addWidget(box);
    QDialogButtonBox* buttons = OkCancelHelp(this, column, kHelpJustification);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    // The justification code decides what can be edited. With 1 the left rag is open, with 0 the
    // right rag, and any other code closes both. The zone is closed only for 3, so code 2 leaves
    // the zone and the minimum length open, and code 3 just the minimum length. Labels follow
    // their edits.
    leftRagEdit.setEnabled(justification_ == 1);
    left->setEnabled(justification_ == 1);
    rightRagEdit.setEnabled(justification_ == 0);
    right->setEnabled(justification_ == 0);
    justZoneEdit.setEnabled(justification_ != 3);
    zone->setEnabled(justification_ != 3);
}

// Loads the greyed fields too, so the user sees their values even where they cannot be changed.
int CAdvJustDlg::DoModal()
{
    Load(leftRagEdit, leftRag);
    Load(rightRagEdit, rightRag);
    Load(justZoneEdit, justZone);
    Load(minLineLengthEdit, minLineLength);
    return RunModal(*this);
}

void CAdvJustDlg::OnOK()
{
    // A rag the user cannot change keeps its text: the centred rags are
    // infinite stretch, which a glue field cannot show and would turn
    // into 0pt.
    if (leftRagEdit.isEnabled()) leftRag = Read(leftRagEdit);
    if (rightRagEdit.isEnabled()) rightRag = Read(rightRagEdit);
    // These two have no enabled check: unlike a rag, their text is taken back through the
    // dimension edits whatever the justification.
    justZone = Read(justZoneEdit);
    minLineLength = Read(minLineLengthEdit);
    accept();
}

// ---- Line breaking -------------------------------------------------------------------

CLineBreakDlg::CLineBreakDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Advanced Line Breaking");
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The rows cover eleven of the thirteen strings. postHyphenMin and preHyphenMin have no
    // control, so within this class only Settings changes them.
    Row(form, "&Line penalty", linePenaltyEdit, "LinePenalty");
    Row(form, "&Pretolerance", preToleranceEdit, "PreTolerance");
    Row(form, "&Tolerance", toleranceEdit, "Tolerance");
    Row(form, "&Emergency stretch", emergencyStretchEdit, "EmergencyStretch");
    Row(form, "&Double hyphen demerits", dblHyphenPenEdit, "DblHyphenPen");
    Row(form, "&Visual incompatability demerits (adjdemerits)", incompatibilityPenEdit, "IncompatabilityPen");
    Row(form, "&Hyphen penalty", hyphenPenEdit, "HyphenPen");
    Row(form, "E&xplicit hyphen penalty", exHyphenPenEdit, "ExHyphenPen");
    Row(form, "&Final hyphen demerits", finalHyphenPenEdit, "FinalHyphenPen");
    Row(form, "Line s&kip limit", lineSkipLimitEdit, "LineSkipLimit");
    Row(form, "Line skip &glue", lineSkipGlueEdit, "LineSkipGlue");
    column->addLayout(form);
    plainButton = new QPushButton("Plai&n TeX Settings");
    draftButton = new QPushButton("D&raft Settings");
    column->addWidget(plainButton);
    column->addWidget(draftButton);
    // Both buttons give the same settings.
    QObject::connect(plainButton, &QPushButton::clicked, this, [this] { Settings(); });
    QObject::connect(draftButton, &QPushButton::clicked, this, [this] { Settings(); });
    QDialogButtonBox* buttons = OkCancelHelp(this, column, kHelpLineBreaking);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
}

// Shared by DoModal and Settings, so that the opening values and the preset reach the controls by
// the same path. Its eleven lines must match those in OnOK.
void CLineBreakDlg::LoadControls()
{
    Load(linePenaltyEdit, linePenalty);
    Load(preToleranceEdit, preTolerance);
    Load(toleranceEdit, tolerance);
    Load(emergencyStretchEdit, emergencyStretch);
    Load(dblHyphenPenEdit, dblHyphenPen);
    Load(incompatibilityPenEdit, incompatibilityPen);
    Load(hyphenPenEdit, hyphenPen);
    Load(exHyphenPenEdit, exHyphenPen);
    Load(finalHyphenPenEdit, finalHyphenPen);
    Load(lineSkipLimitEdit, lineSkipLimit);
    Load(lineSkipGlueEdit, lineSkipGlue);
}

int CLineBreakDlg::DoModal()
{
    LoadControls();
    return RunModal(*this);
}

// Puts the preset into the strings and then reloads the controls from them, replacing whatever was
// typed so far. The strings change at the click and do not wait for OK.
void CLineBreakDlg::Settings()
{
    // The penalties, demerits and tolerances are the ones plain TeX sets, for example \adjdemerits
    // 10000 and \tolerance 200. They are written as text because the strings hold text, with a
    // unit where the field is a length.
    linePenalty = "10";
    lineSkipGlue = "1pt";
    lineSkipLimit = "0pt";
    postHyphenMin = "0";
    preHyphenMin = "0";
    preTolerance = "100";
    tolerance = "200";
    incompatibilityPen = "10000";
    dblHyphenPen = "10000";
    finalHyphenPen = "5000";
    exHyphenPen = "50";
    hyphenPen = "50";
    emergencyStretch = "0pt";
    LoadControls();
}

void CLineBreakDlg::OnOK()
{
    linePenalty = Read(linePenaltyEdit);
    preTolerance = Read(preToleranceEdit);
    tolerance = Read(toleranceEdit);
    emergencyStretch = Read(emergencyStretchEdit);
    dblHyphenPen = Read(dblHyphenPenEdit);
    incompatibilityPen = Read(incompatibilityPenEdit);
    hyphenPen = Read(hyphenPenEdit);
    exHyphenPen = Read(exHyphenPenEdit);
    finalHyphenPen = Read(finalHyphenPenEdit);
    lineSkipLimit = Read(lineSkipLimitEdit);
    lineSkipGlue = Read(lineSkipGlueEdit);
    accept();
}

// ---- Page breaks ---------------------------------------------------------------------

CPageBreakDlg::CPageBreakDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Page Breaks within Paragraph");
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    Row(form, "Page break penalty", pageBreakPenEdit, "PageBreakPen");
    // These two labels are kept because DoModal greys them along with their edits, depending on
    // keepLines.
    clubLabel_ = Row(form, "Club line penalty", clubPenEdit, "ClubPen");
    widowLabel_ = Row(form, "Widow line penalty", widowPenEdit, "WidowPen");
    Row(form, "Display widow penalty", displayPenEdit, "DisplayPen");
    Row(form, "Broken penalty", brokenPenEdit, "BrokenPen");
    column->addLayout(form);
    draftButton = new QPushButton("Draft settings");
    plainButton = new QPushButton("Plain TeX settings");
    column->addWidget(draftButton);
    column->addWidget(plainButton);
    // The arguments run club, widow, broken, display, page, which is not the order of the rows.
    // The plain TeX preset therefore gives club 150, widow 150, broken 100, display 50 and page
    // break 0.
    QObject::connect(plainButton, &QPushButton::clicked, this, [this] { Load("150", "150", "100", "50", "0"); });
    QObject::connect(draftButton, &QPushButton::clicked, this, [this] { Load("0", "0", "0", "0", "0"); });
    QDialogButtonBox* buttons = OkCancelHelp(this, column, kHelpPageBreaks);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
}

// Puts a preset into the controls alone; the strings follow when OnOK reads them. This member
// hides the helper of the same name inside the class, which is why the helper is called as ::Load
// here and in DoModal.
void CPageBreakDlg::Load(const char* club, const char* widow, const char* broken, const char* display, const char* page)
{
    ::Load(clubPenEdit, club);
    ::Load(widowPenEdit, widow);
    ::Load(brokenPenEdit, broken);
    ::Load(displayPenEdit, display);
    ::Load(pageBreakPenEdit, page);
}

int CPageBreakDlg::DoModal()
{
    ::Load(pageBreakPenEdit, pageBreakPen);
    ::Load(clubPenEdit, clubPen);
    ::Load(widowPenEdit, widowPen);
    ::Load(displayPenEdit, displayPen);
    ::Load(brokenPenEdit, brokenPen);
    // keepLines is looked at here, once per run, so the caller must set it before DoModal. The
    // casts give the list a single element type, since it mixes edits and labels.
    for (QWidget* w : {static_cast<QWidget*>(&clubPenEdit), static_cast<QWidget*>(&widowPenEdit), static_cast<QWidget*>(clubLabel_),
                       static_cast<QWidget*>(widowLabel_)})
        w->setEnabled(keepLines);
    return RunModal(*this);
}

void CPageBreakDlg::OnOK()
{
    // All five are read, including the club and widow fields when they are greyed; those then
    // return the value they were loaded with or given by a preset button.
    pageBreakPen = Read(pageBreakPenEdit);
    clubPen = Read(clubPenEdit);
    widowPen = Read(widowPenEdit);
    displayPen = Read(displayPenEdit);
    brokenPen = Read(brokenPenEdit);
    accept();
}

// ---- Yes or no -----------------------------------------------------------------------

CVerifyDlg::CVerifyDlg(const std::string& question, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Dialog");
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QString::fromLatin1(question.c_str()), this));
    auto* buttons = new QDialogButtonBox(this);
    yesButton = buttons->addButton(QDialogButtonBox::Yes);
    noButton = buttons->addButton(QDialogButtonBox::No);
    // Enter answers Yes. Esc and closing the window reject the dialog, so they count as No.
    yesButton->setDefault(true);
    QObject::connect(yesButton, &QPushButton::clicked, this, &QDialog::accept);
    QObject::connect(noButton, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(buttons);
}

// There is nothing to load first: the question was fixed at construction.
int CVerifyDlg::DoModal() { return RunModal(*this); }
