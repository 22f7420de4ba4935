/*
 * Builds the frame of the tabbed sheets and keeps three program-wide hooks: one runs sheets, one
 * runs other dialogs, one shows help. A press of OK goes through the virtual OnOK, and only a true
 * answer reaches accept(), which the dialog's own loop turns into result 1. While a hook is empty
 * the default behaviour applies, so installing an empty function restores it.
 */
#include "PropertySheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "StyleSettings.h"

namespace {
// A static inside a function is built on first use, so a hook may be installed before this unit's
// own globals would be ready.
std::function<void(int)>& SheetHelp()
{
    static std::function<void(int)> help;
    return help;
}
std::function<int(CPropertySheet&)>& SheetRunner()
{
    static std::function<int(CPropertySheet&)> runner;
    return runner;
}
std::function<int(QDialog&)>& DialogRunner()
{
    static std::function<int(QDialog&)> runner;
    return runner;
}
}  // namespace

void SetDialogRunner(std::function<int(QDialog& dialog)> runner) { DialogRunner() = std::move(runner); }

int RunModal(QDialog& dialog)
{
    if (DialogRunner()) return DialogRunner()(dialog);
    return dialog.exec() == QDialog::Accepted ? 1 : 2;
}

void SetSheetRunner(std::function<int(CPropertySheet& sheet)> runner) { SheetRunner() = std::move(runner); }

int CPropertySheet::DoModal()
{
    if (SheetRunner()) return SheetRunner()(*this);
    // Cancel, Escape and closing the window all end in 2.
    return exec() == QDialog::Accepted ? 1 : 2;
}

void SetSheetHelp(std::function<void(int topic)> help) { SheetHelp() = std::move(help); }

void ShowSheetHelp(int topic)
{
    if (SheetHelp()) {
        SheetHelp()(topic);
    } else {
        ShowContextHelp(topic);
    }
}

CPropertySheet::CPropertySheet(const std::string& caption, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromLatin1(caption.c_str()));
    auto* column = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    column->addWidget(tabs_, 1);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QDialogButtonBox::Cancel);
    buttons->addButton(QDialogButtonBox::Apply)->setEnabled(false);
    help_ = buttons->addButton(QDialogButtonBox::Help);
    // Enter in a field must not end the sheet past the page's checks.
    ok_->setAutoDefault(false);
    column->addWidget(buttons);
    // The button box's accepted signal stays unconnected, so OnOK decides alone.
    QObject::connect(ok_, &QPushButton::clicked, this, [this] {
        if (OnOK()) accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QObject::connect(help_, &QPushButton::clicked, this, [this] { OnHelp(); });
}

// addTab makes the page a child of the tab widget. A page that is a member of a derived sheet is
// destroyed before the QDialog base and detaches itself then, so it is not deleted twice.
void CPropertySheet::AddPage(QWidget* page, const std::string& caption) { tabs_->addTab(page, QString::fromLatin1(caption.c_str())); }

void CPropertySheet::SetActivePage(int index) { tabs_->setCurrentIndex(index); }

int CPropertySheet::GetActiveIndex() const { return tabs_->currentIndex(); }
