// The print dialog: options the print program takes go into the request,
// the others into the printer's settings for the job and back after it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include <map>

#include "AppResources.h"
#include "TypesetPrintDlg.h"
#include "UiTestSupport.h"

namespace {

using namespace lw::typeset;
using namespace lwp::gdi;

// Printers whose records live here; a printer can refuse to be written.
struct FakeStore : PrinterStore {
    // Keyed by the device name, which must match the first field of the entries in kPrinters.
    std::map<std::string, PrinterRecord> records;
    bool writable = true;
    int writes = 0;
    unsigned Capabilities(const std::string&, const std::string&) override { return DM_ORIENTATION | DM_COPIES | DM_COLLATE; }
    // Hands out a copy of the mode as well as of the record. The record holds its mode by shared
    // pointer, so without the clone a caller's edits would show up in the store with no Write at
    // all. An unknown device returns false and leaves out untouched.
    bool Read(const std::string& device, PrinterRecord& out) override
    {
        auto it = records.find(device);
        if (it == records.end()) return false;
        out = it->second;
        if (out.mode) out.mode = std::make_shared<DeviceMode>(*out.mode);
        return true;
    }
    // A refusal changes neither the records nor the count of writes.
    bool Write(const std::string& device, const PrinterRecord& record) override
    {
        if (!writable) return false;
        ++writes;
        records[device] = record;
        return true;
    }
};

// Builds a request the way a print pass does: the template becomes the command of a pass
// definition, and the pass then copies what it can do into the request. The placeholders in the
// template thus decide which options the dialog may put there.
PassRequest RequestFor(const std::string& templ)
{
    PrintPreviewPass pass(kPrintPass, 1);
    pass.LoadDefinition("Lp,pdf,lp,|" + templ + "|", false);
    PassRequest request;
    pass.CopyCapabilities(request);
    return request;
}

// One printer with a default mode, so a test can compare with DeviceMode() to see that nothing is
// left changed.
FakeStore OfficePrinter()
{
    FakeStore store;
    PrinterRecord office;
    office.printer = "Office";
    office.port = "ipp://office";
    office.mode = std::make_shared<DeviceMode>();
    store.records["Office"] = office;
    return store;
}

const std::vector<PrinterDevice> kPrinters = {{"Office", "Laser 9", "ipp://office"}};

// The template has no %n, so the 3 copies go into the printer's mode while the request keeps 1
// copy and no options. RestorePrinter must then bring back the default mode.
TEST(TypesetPrintDlg, CopiesTheProgramLacksGoToThePrinterAndBack)
{
    App();
    FakeStore store = OfficePrinter();
    PassRequest request = RequestFor("%x -d %v %f");
    CTypesetPrintDlg dialog(nullptr, GetAppResourceHandle(), store, kPrinters);
    dialog.SetRequest(&request);
    dialog.SetCaptionArgument("paper.pdf");
    dialog.Start();
    // Without %b and %e the page fields are off.
    for (unsigned id : {1152u, 1153u, 6038u}) EXPECT_FALSE(dialog.Edit(id)->isEnabled()) << id;
    EXPECT_TRUE(dialog.Edit(1154)->isEnabled());
    dialog.Edit(1154)->setText("3");
    dialog.Check(1041)->setChecked(true);
    dialog.accept();
    EXPECT_EQ(request.device, "Office");
    EXPECT_EQ(request.copies, 1);
    EXPECT_EQ(request.requestedOptions, 0);
    EXPECT_EQ(store.records["Office"].mode->copies, 3);
    EXPECT_EQ(store.records["Office"].mode->collate, 1);
    ASSERT_TRUE(dialog.HasSavedPrinter());
    dialog.RestorePrinter();
    EXPECT_EQ(*store.records["Office"].mode, DeviceMode());
}

TEST(TypesetPrintDlg, RequestOptionsByTheProgramsPlaceholders)
{
    App();
    // The third row has %b, %e and %n, so pages 4 to 9 and 2 copies all land in the request. The
    // first two rows leave the page fields alone and expect 0 for both pages.
    const struct {
        const char* templ;
        bool toFile;
        bool pages;
        int copies;
        int options;
        const char* port;
        int requestCopies;
        int first, last;
    } cases[] = {
        // %o without %O: printing to a file goes through the file port.
        {"%x -P %o %f", true, false, 1, PassOption::kFilePort, "FILE:", 1, 0, 0},
        {"%x -o %O %f", true, false, 1, PassOption::kOutputFile, "ipp://office", 1, 0, 0},
        {"%x -p %b-%e -n %n %f", false, true, 2, PassOption::kPageRange | PassOption::kCopies, "ipp://office", 2, 4, 9},
    };
    for (const auto& c : cases) {
        FakeStore store = OfficePrinter();
        PassRequest request = RequestFor(c.templ);
        CTypesetPrintDlg dialog(nullptr, GetAppResourceHandle(), store, kPrinters);
        dialog.SetRequest(&request);
        dialog.Start();
        dialog.Check(1040)->setChecked(c.toFile);
        if (c.pages) {
            // The range choice is made before the two page fields are filled.
            dialog.ChooseRadio(1058);
            dialog.Edit(1152)->setText("4");
            dialog.Edit(1153)->setText("9");
        }
        dialog.Edit(1154)->setText(QString::number(c.copies));
        dialog.accept();
        EXPECT_EQ(request.requestedOptions, c.options) << c.templ;
        EXPECT_EQ(request.port, c.port) << c.templ;
        EXPECT_EQ(request.copies, c.requestCopies) << c.templ;
        EXPECT_EQ(request.firstPage, c.first) << c.templ;
        EXPECT_EQ(request.lastPage, c.last) << c.templ;
        // Nothing the program took was pushed to the printer.
        EXPECT_FALSE(dialog.HasSavedPrinter()) << c.templ;
    }
}

// The template has no placeholder for copies or a file, and the printer refuses writes, so neither
// route is open for these options.
TEST(TypesetPrintDlg, APrinterThatCannotBeWrittenTakesNothing)
{
    App();
    FakeStore store = OfficePrinter();
    // Reading and the reported capabilities still work; only Write refuses.
    store.writable = false;
    PassRequest request = RequestFor("%x %f");
    CTypesetPrintDlg dialog(nullptr, GetAppResourceHandle(), store, kPrinters);
    dialog.SetRequest(&request);
    dialog.Start();
    EXPECT_FALSE(dialog.Edit(1154)->isEnabled());
    EXPECT_FALSE(dialog.Check(1041)->isEnabled());
    EXPECT_FALSE(dialog.Check(1040)->isEnabled());
    // setText works on a disabled field too, so this checks that accepting ignores the text of a
    // field that was not offered.
    dialog.Edit(1154)->setText("3");
    dialog.accept();
    EXPECT_EQ(request.copies, 1);
    EXPECT_FALSE(dialog.HasSavedPrinter());
    EXPECT_EQ(store.records["Office"].mode->copies, 1);
}

}  // namespace
