// Printer devices: the installed printers and the settings record of one
// printer (its names, port and device mode), read and written through a
// store so that a print job can change a printer's settings and put them
// back afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace lwp::gdi {

// Fields of a device mode.
inline constexpr unsigned DM_ORIENTATION = 0x1;
inline constexpr unsigned DM_COPIES = 0x100;
inline constexpr unsigned DM_COLLATE = 0x8000;
inline constexpr int DMORIENT_PORTRAIT = 1;
inline constexpr int DMORIENT_LANDSCAPE = 2;

struct DeviceMode {
    unsigned fields = 0;  // which of the values below are in use
    int orientation = DMORIENT_PORTRAIT;
    int copies = 1;
    int collate = 0;
    bool operator==(const DeviceMode&) const = default;
};

// The settings record of one printer.
struct PrinterRecord {
    std::string server, printer, share, port, driver, comment, location, separatorFile, printProcessor, dataType, parameters;
    std::shared_ptr<DeviceMode> mode;  // null when the printer has none
    std::vector<unsigned char> security;
};

// An installed printer as the print dialog lists it.
struct PrinterDevice {
    std::string name;
    std::string driver;
    std::string port;
};

// The printers of the system, the default first (Qt's print support, over
// the system's print service); empty when there is none.
std::vector<PrinterDevice> InstalledPrinters();

// Where printers' settings records are read and written.
class PrinterStore {
public:
    virtual ~PrinterStore() = default;
    // The device-mode fields the printer's driver can take (DM_...).
    virtual unsigned Capabilities(const std::string& device, const std::string& port) = 0;
    // False when the printer cannot be opened or read.
    virtual bool Read(const std::string& device, PrinterRecord& out) = 0;
    // False when the record cannot be written back.
    virtual bool Write(const std::string& device, const PrinterRecord& record) = 0;
};

// The system's printers. Their settings belong to the print service and
// apply per job: nothing here can change them for other programs, so a
// record can be neither read nor written, and options a print program
// cannot take are left to that program.
class SystemPrinterStore : public PrinterStore {
public:
    unsigned Capabilities(const std::string& device, const std::string& port) override;
    bool Read(const std::string&, PrinterRecord&) override { return false; }
    bool Write(const std::string&, const PrinterRecord&) override { return false; }
};

}  // namespace lwp::gdi
