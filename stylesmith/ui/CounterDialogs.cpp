/*
 * Shows two modal dialogs that edit counter settings of a style: the overrides for one use of a
 * counter, and a counter's cross-reference text and font. The constructors lay out the widgets and
 * keep the pointers they are given; DoModal then fills the fields through OnInitDialog and runs
 * the dialog. OK calls OnOK, which writes the fields back and keeps the dialog open when a text is
 * refused. The edited objects are borrowed and must outlive the dialog, and a null one is skipped.
 * Text is Latin-1 in the model and is converted on the way in and out.
 */
#include "CounterDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "PropertySheet.h"
#include "StyleBase.h"
#include "StyleItems.h"

namespace {

// Help topics passed to ShowSheetHelp by the Help buttons.
constexpr int kHelpCountOverride = 25;
constexpr int kHelpCrossReferences = 208;

// Each byte becomes the character with the same code. The conversion goes through c_str(), so a
// text ends at its first zero byte.
QString Latin1(const std::string& text) { return QString::fromLatin1(text.c_str()); }

// OK, Cancel and Help under a dialog; OK closes only when `ok` agrees.
void AddButtons(QDialog& dialog, QVBoxLayout& column, std::function<bool()> ok, int helpTopic)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    // Enter in a component field must not pass the field's checks.
    buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    column.addWidget(buttons);
    // The lambda holds its own copy of `ok`, since the parameter is gone by the time of a click.
    // The dialog is the receiver, so the connection ends with it.
    QObject::connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, &dialog, [&dialog, ok] {
        if (ok()) dialog.accept();
    });
    // Cancel closes without calling `ok`, so nothing is written by it.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, &dialog, [helpTopic] { ShowSheetHelp(helpTopic); });
}

}  // namespace

// Each parameter pointer may be null; its field is then still shown but neither filled from the
// model nor stored.
CCountOverride::CCountOverride(const std::string& title, const std::string& counterNameText, const std::string& noteText, CBoolParam* reset,
                               CWordParam* appearance, CCompListParam* label, CCompListParam* xref, QWidget* parent)
    : QDialog(parent), title_(title), reset_(reset), appearance_(appearance), label_(label), xref_(xref)
{
    setWindowTitle("Counter and Label Overrides");
    auto* column = new QVBoxLayout(this);
    auto* counterRow = new QHBoxLayout;
    counterRow->addWidget(new QLabel("Counter:"));
    counterName = new QLabel(Latin1(counterNameText));
    counterName->setObjectName("counterName");
    counterRow->addWidget(counterName, 1);
    column->addLayout(counterRow);
    resetCounter = new QCheckBox("&Reset the counter");
    resetCounter->setObjectName("reset");
    column->addWidget(resetCounter);
    auto* form = new QFormLayout;
    // The buddy makes the letter after the ampersand in the label move the focus to the field.
    auto addRow = [form](const char* text, QWidget* field, const char* name) {
        field->setObjectName(name);
        auto* label = new QLabel(text);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    // These fields are members, not heap objects like the labels. They are destroyed before the
    // base class deletes its children, so the layout's parenting does not delete them twice.
    labelComponents.setMinimumWidth(240);
    xrefComponents.setMinimumWidth(240);
    addRow("&Appearance", &appearanceCombo, "appearance");
    addRow("&Label components", &labelComponents, "labelComponents");
    addRow("&Cross reference components", &xrefComponents, "xrefComponents");
    column->addLayout(form);
    auto* noteRow = new QHBoxLayout;
    noteRow->addWidget(new QLabel("Note: The division counter is"));
    note = new QLabel(Latin1(noteText));
    note->setObjectName("note");
    noteRow->addWidget(note, 1);
    column->addLayout(noteRow);
    AddButtons(
        *this, *column, [this] { return OnOK(); }, kHelpCountOverride);
}

void CCountOverride::OnInitDialog()
{
    setWindowTitle(Latin1(title_));
    labelComponents.Attach(63);
    xrefComponents.Attach(63);
    resetCounter->setChecked(reset_ && reset_->Value());
    std::string text;
    if (label_) label_->GetText(text);
    labelComponents.setText(Latin1(text));
    // Without this a missing cross-reference list would show the label's text in its field.
    text.clear();
    if (xref_) xref_->GetText(text);
    xrefComponents.setText(Latin1(text));
    appearanceCombo.SetValue(appearance_ ? appearance_->Value() : std::string());
    appearanceCombo.Fill();
}

// The fields are filled anew on each call, so a dialog shown a second time starts from the model's
// present values.
int CCountOverride::DoModal()
{
    OnInitDialog();
    return RunModal(*this);
}

// The parameters are stored one by one, and a refused text stops the rest. If the cross-reference
// text is bad, reset and label are already stored while the appearance is not, and Cancel does not
// take them back.
bool CCountOverride::OnOK()
{
    try {
        if (reset_) reset_->SetValue(resetCounter->isChecked());
        if (label_) label_->SetText(labelComponents.text().toLatin1().toStdString());
        if (xref_) xref_->SetText(xrefComponents.text().toLatin1().toStdString());
        if (appearance_) appearance_->SetValue(appearanceCombo.GetValue());
    } catch (const LogicError&) {
        // The parser has shown its message; what was stored stays stored.
        return false;
    }
    return true;
}

// With a null counter the dialog opens with an empty text and no font parameter set.
CXRefdlg::CXRefdlg(CCounter* counter, QWidget* parent) : QDialog(parent), counter_(counter)
{
    setWindowTitle("Cross References");
    auto* column = new QVBoxLayout(this);
    auto* label = new QLabel("&Components");
    label->setBuddy(&components);
    components.setObjectName("components");
    column->addWidget(label);
    components.setMinimumWidth(280);
    column->addWidget(&components);
    auto* fontBox = new QGroupBox("Font");
    auto* fontRow = new QHBoxLayout(fontBox);
    font.setObjectName("font");
    fontRow->addWidget(&font, 1);
    column->addWidget(fontBox);
    AddButtons(
        *this, *column, [this] { return OnOK(); }, kHelpCrossReferences);
}

void CXRefdlg::OnInitDialog()
{
    components.Attach(63);
    // The button shows the font's description on its own face.
    font.Attach(nullptr);
    font.SetTitle("Cross Reference Print Font");
    std::string text;
    if (counter_) counter_->RefPrefix.GetText(text);
    components.setText(Latin1(text));
    // The button works on the counter's own font parameter, so the counter must stay alive while
    // the dialog is open.
    if (counter_) font.SetParam(&counter_->RefFont);
}

int CXRefdlg::DoModal()
{
    OnInitDialog();
    return RunModal(*this);
}

bool CXRefdlg::OnOK()
{
    try {
        // The text comes first because it can be refused. The font is stored only after it was
        // accepted, so a failed OK leaves the font unstored and the dialog open.
        if (counter_) counter_->RefPrefix.SetText(components.text().toLatin1().toStdString());
    } catch (const LogicError&) {
        return false;
    }
    font.Store();
    return true;
}
