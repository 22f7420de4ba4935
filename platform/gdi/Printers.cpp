/*
 * Lists the system's printers through Qt and reports which device-mode fields a named printer
 * takes.
 */
#include "Printers.h"

#include <QPrinterInfo>

namespace lwp::gdi {

std::vector<PrinterDevice> InstalledPrinters()
{
    std::vector<PrinterDevice> out;
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        // The printer's name also fills the port field.
        PrinterDevice device{info.printerName().toStdString(), info.makeAndModel().toStdString(), info.printerName().toStdString()};
        // Inserting at the front puts the default first while the others keep their order.
        if (!defaultPrinter.isNull() && info.printerName() == defaultPrinter.printerName()) out.insert(out.begin(), device);
        else out.push_back(device);
    }
    return out;
}

unsigned SystemPrinterStore::Capabilities(const std::string& device, const std::string&)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(device));
    // An unknown name offers no fields; the port is ignored.
    if (info.isNull()) return 0;
    // The print service takes orientation, copies and collation per job.
    return DM_ORIENTATION | DM_COPIES | DM_COLLATE;
}

}  // namespace lwp::gdi
