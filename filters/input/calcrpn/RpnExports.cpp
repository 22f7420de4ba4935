// The input filter library "calcrpn.so" for the calculator files that
// begin with the "%%HP:" header mark.
#include "InputShell.h"
#include "RpnReader.h"
#include "platform/dynlib/OrdinalTable.h"

namespace {

lwinput::ReaderSlot<lwinput::RpnReader> gSlot;

int Open(const FileSpec& path, const FileSpec&, std::uint8_t direction) { return gSlot.Open(direction, path); }

TokenRecord* GetToken() { return gSlot.frame().Next(gSlot.reader()); }

int Close(std::uint8_t, int* count) { return gSlot.Close(count); }

int IsValid(const FileSpec& path) { return lwinput::FileHeaderTest(path, 4000, lwinput::HasRpnHeader); }

}  // namespace

LW_INPUT_FILTER_EXPORTS(kFilterDataCalculatorInput, Open, GetToken, Close, IsValid)
