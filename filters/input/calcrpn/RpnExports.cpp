// The input filter library "calcrpn.so" for the calculator files that
// begin with the "%%HP:" header mark.
#include "FileSpec.h"
#include "FileUtil.h"
#include "InputShell.h"
#include "RpnReader.h"
#include "platform/dynlib/OrdinalTable.h"

namespace {

std::unique_ptr<lwinput::RpnReader> gReader;
lwinput::TokenFrame gFrame;

int Open(const FileSpec& path, const FileSpec&, std::uint8_t direction)
{
    if (direction == kFilterWrite)
        return 0;
    gReader = std::make_unique<lwinput::RpnReader>();
    gFrame.Free();
    if (!gReader->Open(path)) {
        gReader.reset();
        return 0;
    }
    return 1;
}

TokenRecord* GetToken() { return gFrame.Next(gReader.get()); }

int Close(std::uint8_t, int* count)
{
    gReader.reset();
    gFrame.Free();
    if (count)
        *count = 0;
    return 0;
}

int IsValid(const FileSpec& path)
{
    if (!FileExists(path))
        return 0;
    TextFile file(path, TextFile::kModeRead, 4000);
    return file.IsOpen() && lwinput::HasRpnHeader(file) ? 1 : 0;
}

}  // namespace

LW_INPUT_FILTER_EXPORTS(kFilterDataCalculatorInput, Open, GetToken, Close, IsValid)
