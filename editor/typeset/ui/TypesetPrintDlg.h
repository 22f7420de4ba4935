// Printing a typeset document through a print program: the author chooses
// printer, pages, order, copies, collation and printing to a file; the
// choice goes into the request the program's command line is built from.
// What the program cannot take on its command line is set in the printer's
// own settings for the job and put back afterwards.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>

#include <memory>
#include <string>
#include <vector>

#include "TypesetPass.h"
#include "platform/gdi/Printers.h"
#include "DialogControls.h"
#include "platform/res/Resources.h"

class QButtonGroup;
class QComboBox;

class CTypesetPrintDlg : public QDialog {
public:
    CTypesetPrintDlg(QWidget* parent, lwp::ModuleHandle templates, lwp::gdi::PrinterStore& store,
                     std::vector<lwp::gdi::PrinterDevice> printers);

    void SetCaptionArgument(const std::string& text) { caption_ = text; }
    // The request filled on OK (not owned; may be null).
    void SetRequest(lw::typeset::PassRequest* request) { request_ = request; }

    // The controls filled (OnInitDialog).
    void Start();
    int DoModal();
    // Which options the printer takes over from the program, and the boxes
    // enabled by them.
    void UpdateOptions();
    // After the print program was started: the printer's former settings.
    void RestorePrinter();
    bool HasSavedPrinter() const { return saved_ != nullptr; }

    QLineEdit* Edit(unsigned id) const { return typesetui::Control<QLineEdit>(this, id); }
    QCheckBox* Check(unsigned id) const { return typesetui::Control<QCheckBox>(this, id); }
    QComboBox* Printers() const { return printerBox_; }
    // Selects the printer of that name; false (and the default printer)
    // when no such printer exists.
    bool SelectPrinter(const std::string& name);
    // Chooses "all" (1056) or "pages" (1058), normal (6104) or reverse (6105).
    void ChooseRadio(unsigned id);

    void accept() override;

private:
    void FillRequest();
    void PushToPrinter(int options);
    const lwp::gdi::PrinterDevice* Selected() const;

    lwp::gdi::PrinterStore& store_;
    std::vector<lwp::gdi::PrinterDevice> printers_;
    std::string caption_;
    lw::typeset::PassRequest* request_ = nullptr;
    std::unique_ptr<lwp::gdi::PrinterRecord> saved_;
    std::string savedDevice_;
    int step_ = 1, first_ = 1, last_ = 9999, order_ = 0, toFile_ = 0, collate_ = 0, copies_ = 1;
    QComboBox* printerBox_ = nullptr;
    QButtonGroup* range_ = nullptr;
    QButtonGroup* orderGroup_ = nullptr;
};
