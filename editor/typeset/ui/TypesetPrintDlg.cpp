/*
 * Collects the print settings for a typeset document and splits them between the print program and
 * the printer. Start fills the controls, and UpdateOptions enables boxes according to what the
 * program's capabilities or the selected printer can provide. On OK, accept reads the controls
 * into the members and FillRequest writes the request, giving it the options the program supports.
 * The rest go to PushToPrinter, which changes the stored printer record and keeps the earlier one.
 * RestorePrinter must run afterwards to put that record back.
 */
#include "TypesetPrintDlg.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cctype>

#include "AsciiText.h"
#include "TypesetStrings.h"
#include "DialogControls.h"
#include "platform/afx/Afx.h"
#include "DialogIds.h"

using namespace lw::typeset;
using namespace lwp::gdi;

namespace {

// The options a printer's own settings can supply when the program lacks them. Page range and
// reverse order are not among them.
constexpr int kPrinterOptions = PassOption::kLandscape | PassOption::kCollate | PassOption::kCopies;
constexpr int kFileOptions = PassOption::kOutputFile | PassOption::kFilePort;

std::string Lower(std::string s) { return asciitext::Lowered(std::move(s)); }

// A record whose device mode is its own copy.
PrinterRecord DeepCopy(const PrinterRecord& record)
{
    PrinterRecord copy = record;
    // The mode is held by a shared pointer, so a plain copy would follow later edits to the record
    // and be useless as a backup.
    if (record.mode) copy.mode = std::make_shared<DeviceMode>(*record.mode);
    return copy;
}

}  // namespace

CTypesetPrintDlg::CTypesetPrintDlg(QWidget* parent, lwp::ModuleHandle templates, PrinterStore& store, std::vector<PrinterDevice> printers)
    : QDialog(parent), store_(store), printers_(std::move(printers))
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(templates, dialogid::kTypesetPrintDlg, layout)) {
        resize(afx::BuildDialogControls(layout, this));
        setWindowTitle(QString::fromStdString(layout.caption));
    }
    printerBox_ = qobject_cast<QComboBox*>(afx::GetDlgItem(this, 1139));
    if (!printerBox_) printerBox_ = new QComboBox(this);
    printerBox_->setEditable(false);
    for (const PrinterDevice& p : printers_) printerBox_->addItem(QString::fromStdString(p.name));
    // Connected after the box is filled, so adding the names does not trigger UpdateOptions while
    // the dialog is still being built.
    connect(printerBox_, &QComboBox::currentIndexChanged, this, [this] { UpdateOptions(); });
    // Two radio groups on one parent.
    range_ = new QButtonGroup(this);
    orderGroup_ = new QButtonGroup(this);
    // The control numbers serve as button ids, so checkedId() can be compared directly with 1058
    // or 6105.
    for (unsigned id : {1056u, 1058u})
        if (auto* b = qobject_cast<QAbstractButton*>(afx::GetDlgItem(this, id))) range_->addButton(b, static_cast<int>(id));
    for (unsigned id : {6104u, 6105u})
        if (auto* b = qobject_cast<QAbstractButton*>(afx::GetDlgItem(this, id))) orderGroup_->addButton(b, static_cast<int>(id));
    typesetui::ConnectOkCancel(this);
    // No driver's own properties window exists here: the button takes the
    // printer's settings again.
    if (auto* properties = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 1024)))
        connect(properties, &QPushButton::clicked, this, [this] { UpdateOptions(); });
}


void CTypesetPrintDlg::ChooseRadio(unsigned id)
{
    if (auto* b = qobject_cast<QAbstractButton*>(afx::GetDlgItem(this, id))) b->setChecked(true);
}

bool CTypesetPrintDlg::SelectPrinter(const std::string& name)
{
    for (std::size_t i = 0; i < printers_.size(); ++i)
        if (printers_[i].name == name) {
            // Rows in the box stand in the same order as printers_, so an index in one is an index
            // in the other. Selected relies on this too.
            printerBox_->setCurrentIndex(static_cast<int>(i));
            return true;
        }
    printerBox_->setCurrentIndex(printers_.empty() ? -1 : 0);
    return false;
}

const PrinterDevice* CTypesetPrintDlg::Selected() const
{
    const int at = printerBox_->currentIndex();
    return at < 0 || at >= static_cast<int>(printers_.size()) ? nullptr : &printers_[static_cast<std::size_t>(at)];
}

void CTypesetPrintDlg::Start()
{
    const int caps = request_ ? request_->capabilities : 0;
    // First page, last page and step make sense only to a program that takes a page range; the
    // printer cannot stand in for it here.
    if (!(caps & PassOption::kPageRange))
        for (unsigned id : {1152u, 1153u, 6038u})
            if (QWidget* w = afx::GetDlgItem(this, id)) w->setEnabled(false);
    auto set = [this](unsigned id, int value) {
        if (QLineEdit* e = Edit(id)) e->setText(QString::number(value));
    };
    set(6038, step_);
    set(1154, copies_);
    set(1152, first_);
    set(1153, last_);
    ChooseRadio(order_ ? 6105 : 6104);
    ChooseRadio(1056);
    if (QCheckBox* b = Check(1040)) b->setChecked(toFile_ != 0);
    if (QCheckBox* b = Check(1041)) b->setChecked(collate_ != 0);
    typesetui::FormatLabel(this, 6011, 63, caption_);
    UpdateOptions();
}

int CTypesetPrintDlg::DoModal()
{
    Start();
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CTypesetPrintDlg::UpdateOptions()
{
    const int caps = request_ ? request_->capabilities : 0;
    // Starts with the options the program lacks and then drops those the driver does not report. A
    // program with only kCopies leaves landscape and collate for the printer.
    int printer = ~caps & kPrinterOptions;
    // Only a program with neither way of printing to a file needs the printer's port for it.
    if (!(caps & kFileOptions)) printer |= PassOption::kFilePort;
    const PrinterDevice* device = Selected();
    if (printer && device) {
        const unsigned fields = store_.Capabilities(device->name, device->port);
        if (!(fields & DM_ORIENTATION)) printer &= ~PassOption::kLandscape;
        if (!(fields & DM_COPIES)) printer &= ~PassOption::kCopies;
        if (!(fields & DM_COLLATE)) printer &= ~PassOption::kCollate;
    }
    if (printer) {
        PrinterRecord record;
        // Writing the record back unchanged tests whether this printer's settings can be changed
        // at all. If reading or writing fails, the printer takes over nothing and only the
        // program's own options stay enabled.
        if (!device || !store_.Read(device->name, record) || !store_.Write(device->name, record)) printer = 0;
    }
    if (QWidget* w = Check(1041)) w->setEnabled(((caps | printer) & PassOption::kCollate) != 0);
    if (QWidget* w = Check(1040)) w->setEnabled((caps & kFileOptions) || (printer & PassOption::kFilePort));
    if (QWidget* w = Edit(1154)) w->setEnabled(((caps | printer) & PassOption::kCopies) != 0);
}

void CTypesetPrintDlg::accept()
{
    auto number = [this](unsigned id, int& out) {
        if (QLineEdit* e = Edit(id)) {
            bool ok = false;
            const int v = e->text().toInt(&ok);
            // Text that is not a whole number leaves the member at its former value.
            if (ok) out = v;
        }
    };
    number(6038, step_);
    number(1154, copies_);
    number(1152, first_);
    number(1153, last_);
    // With no button checked the id is -1, which counts as normal order.
    order_ = orderGroup_->checkedId() == 6105 ? 1 : 0;
    toFile_ = Check(1040) && Check(1040)->isChecked() ? 1 : 0;
    collate_ = Check(1041) && Check(1041)->isChecked() ? 1 : 0;
    if (request_) FillRequest();
    QDialog::accept();
}

void CTypesetPrintDlg::FillRequest()
{
    const int caps = request_->capabilities;
    const PrinterDevice* device = Selected();
    PrinterRecord record;
    const bool haveMode = device && store_.Read(device->name, record) && record.mode;
    int options = 0;
    if (order_ == 1) options |= PassOption::kReverse;
    // These defaults stand for the whole document; the typed numbers are used only when "pages" is
    // chosen.
    int first = 0, last = 0, step = 1;
    if (range_->checkedId() == 1058) {
        options |= PassOption::kPageRange;
        first = first_;
        last = last_;
        step = step_;
    }
    // Collation already set in the printer's mode counts as well, even with the box clear.
    if (collate_ || (haveMode && record.mode->collate == 1)) options |= PassOption::kCollate;
    if (haveMode && record.mode->orientation == DMORIENT_LANDSCAPE) options |= PassOption::kLandscape;
    std::string port = device ? device->port : std::string();
    if (toFile_) {
        // The output file is also chosen when the program supports neither way. The bit then fails
        // the capability mask below and goes on to PushToPrinter, which sets the port there. Only
        // a program that has the file port alone gets the port name in its request.
        if ((caps & PassOption::kOutputFile) || !(caps & PassOption::kFilePort)) {
            options |= PassOption::kOutputFile;
        } else {
            port = UiText(4260);
            options |= PassOption::kFilePort;
        }
    }
    int copies = copies_;
    if (copies_ > 1) {
        options |= PassOption::kCopies;
        // When the printer makes the copies, the program must be told one. For 3 copies and no
        // kCopies the request says 1 and the printer's mode gets 3; passing 3 to both could
        // multiply them.
        if (!(caps & PassOption::kCopies)) copies = 1;
    }
    request_->SetPrintSettings(device ? device->name : std::string(), device ? device->driver : std::string(), port, options & caps, first,
                               last, step, copies);
    // Each option goes one way only: bits within caps went into the request, the remaining bits go
    // to the printer.
    PushToPrinter(options & ~caps);
}

void CTypesetPrintDlg::PushToPrinter(int options)
{
    const PrinterDevice* device = Selected();
    PrinterRecord record;
    if (!device || !store_.Read(device->name, record)) return;
    // Must be taken before the mode is edited, because this is what RestorePrinter writes back.
    const PrinterRecord before = DeepCopy(record);
    bool changed = false;
    if (DeviceMode* mode = record.mode.get()) {
        const bool landscape = (options & PassOption::kLandscape) != 0;
        if (landscape && mode->orientation == DMORIENT_PORTRAIT) {
            mode->orientation = DMORIENT_LANDSCAPE;
            // Only an actual difference marks the record as changed, so a printer that already
            // fits is neither written nor saved for restoring.
            changed = true;
        } else if (!landscape && mode->orientation == DMORIENT_LANDSCAPE) {
            // The landscape bit is absent when the program handles landscape itself, so a printer
            // set to landscape is turned to portrait and only the program turns the page.
            mode->orientation = DMORIENT_PORTRAIT;
            changed = true;
        }
        // Copies and collation are touched only when the printer makes the copies; otherwise its
        // own values stay as they were.
        if (options & PassOption::kCopies) {
            if (mode->copies != copies_) {
                mode->copies = copies_;
                mode->fields |= DM_COPIES;
                changed = true;
            }
            const bool collate = (options & PassOption::kCollate) != 0;
            if (collate && mode->collate != 1) {
                mode->collate = 1;
                changed = true;
            } else if (!collate && mode->collate == 1) {
                mode->collate = 0;
                changed = true;
            }
        }
    }
    const std::string filePort = UiText(4260).substr(0, 5);
    // Only the first five characters are compared, ignoring case, so a port that already prints to
    // a file is not rewritten.
    if ((options & kFileOptions) && Lower(record.port.substr(0, 5)) != Lower(filePort)) {
        record.port = filePort;
        changed = true;
    }
    // The backup is kept only after a successful write, so there is nothing to restore when the
    // printer was left unchanged.
    if (!changed || !store_.Write(device->name, record)) return;
    // Saved once: a second push keeps the settings from before the first.
    if (!saved_) {
        saved_ = std::make_unique<PrinterRecord>(before);
        savedDevice_ = device->name;
    }
}

void CTypesetPrintDlg::RestorePrinter()
{
    if (!saved_) return;
    PrinterRecord record;
    // The store receives a copy, not the saved record's own mode. The backup is dropped afterwards
    // whatever happened, so a second call does nothing.
    if (store_.Read(savedDevice_, record)) store_.Write(savedDevice_, DeepCopy(*saved_));
    saved_.reset();
}
