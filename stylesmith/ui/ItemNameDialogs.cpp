/*
 * Three small modal dialogs around item names: one asks for a new name, one reports a name that
 * was used without a definition, and one creates a document variable together with a display
 * element that refers to it. In the two that take input, OnOK copies the fields into members,
 * checks them and calls accept only if they pass; otherwise the dialog stays open with the text as
 * typed. Only the quick element dialog changes the current style itself.
 */
#include "ItemNameDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "AsciiText.h"
#include "PropertySheet.h"
#include "StyleBase.h"
#include "StyleItem.h"
#include "StyleItems.h"

namespace {
std::string Latin1(const QLineEdit* edit) { return edit->text().toLatin1().toStdString(); }
using asciitext::IsLetter;
}  // namespace

CNewItemName::CNewItemName(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("New Item Name");
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName("name");
    auto* label = new QLabel("&Name:");
    label->setBuddy(nameEdit);
    form->addRow(label, nameEdit);
    column->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton = buttons->button(QDialogButtonBox::Ok);
    okButton->setDefault(true);
    // The field starts empty. m_bHasText has to be false at this point too, or OnUpdateName would
    // take the first typed character for no change and leave OK disabled.
    okButton->setEnabled(false);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QObject::connect(nameEdit, &QLineEdit::textChanged, this, [this] { OnUpdateName(); });
    column->addWidget(buttons);
}

int CNewItemName::DoModal() { return RunModal(*this); }

void CNewItemName::OnUpdateName()
{
    const bool hasText = !nameEdit->text().isEmpty();
    // Runs on every text change, but the button is touched only when the field goes from empty to
    // filled or back.
    if (hasText == m_bHasText) return;
    m_bHasText = hasText;
    okButton->setEnabled(hasText);
}

void CNewItemName::OnOK()
{
    // Overwritten before the check, so after a refusal it holds the rejected text. Callers should
    // use it only when DoModal reports acceptance.
    m_strName = Latin1(nameEdit);
    // Non-Latin-1 characters come back as '?': not letters either.
    for (char c : m_strName) {
        // The first character that is not a letter ends the attempt: "Head1" is refused at the
        // '1'.
        if (!IsLetter(c)) {
            ReportWarning("Item names must be all alphabetic characters with no spaces.");
            nameEdit->setFocus();
            return;
        }
    }
    // An empty name passes the loop above without a single test, so it needs its own check.
    if (m_strName.empty()) return;
    accept();
}

CUnknownDlg::CUnknownDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Undefined Name");
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel("The following name was used but never defined:", this));
    nameLabel = new QLabel(this);
    nameLabel->setFrameStyle(QFrame::Box | QFrame::Plain);
    column->addWidget(nameLabel);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    column->addWidget(buttons);
}

int CUnknownDlg::DoModal()
{
    // Filled in here rather than in the constructor, because the caller sets m_strName between the
    // two.
    nameLabel->setText(QString::fromLatin1(m_strName.c_str()));
    return RunModal(*this);
}

CQuickEltDlg::CQuickEltDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Quick Element");
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    docVarEdit = new QLineEdit(this);
    dispEltEdit = new QLineEdit(this);
    auto* docLabel = new QLabel("Document &variable name:\n(Inserted in shell file)");
    docLabel->setBuddy(docVarEdit);
    auto* eltLabel = new QLabel("Display &element name:\n(Inserted in exceptional page)");
    eltLabel->setBuddy(dispEltEdit);
    form->addRow(docLabel, docVarEdit);
    form->addRow(eltLabel, dispEltEdit);
    column->addLayout(form);
    // Its Help button has no topic of its own and does nothing.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    okButton = buttons->button(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

int CQuickEltDlg::DoModal() { return RunModal(*this); }

void CQuickEltDlg::OnOK()
{
    m_strDocVarName = Latin1(docVarEdit);
    m_strDispEltName = Latin1(dispEltEdit);
    // Every check comes before the first item is created, so a refused entry leaves the style
    // unchanged.
    if (m_strDocVarName.empty() || m_strDispEltName.empty()) {
        ReportWarning("Please don't leave anything blank.");
        return;
    }
    StyleItemSet* style = GetCurrentStyle();
    // With no style to add to, OK does nothing and the dialog stays open.
    if (!style) return;
    if (style->FindItem(m_strDocVarName)) {
        ReportWarning("The Document Variable name is already in use.");
        return;
    }
    if (style->FindItem(m_strDispEltName)) {
        ReportWarning("The Display Element name is already in use.");
        return;
    }
    auto* variable = new CDocumentVariable(m_strDocVarName);
    // Defaults go in first, so that they cannot replace the value set below.
    variable->SetDefaults();
    style->DefineItem(variable);
    // For a variable named Author the value becomes "Default value for Author".
    variable->Default.SetValue("Default value for " + m_strDocVarName);
    auto* element = new CDisplayElement(m_strDispEltName);
    element->SetDefaults();
    style->DefineItem(element);
    // The element's component list is just the variable's name, which ties the two new items
    // together.
    element->Components.SetText(m_strDocVarName);
    // Reached only when both items have been defined, so a refused or cancelled dialog does not
    // mark the style as changed.
    MarkStyleModified();
    accept();
}
