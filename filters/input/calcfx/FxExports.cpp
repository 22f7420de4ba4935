// The input filter library "calcfx.so" for the first calculator family's
// exported text; its character map is its ".dat" file beside it.
#include "FxReader.h"
#include "InputShell.h"
#include "platform/dynlib/OrdinalTable.h"

namespace {

lwinput::ReaderSlot<lwinput::FxReader> gSlot;

int Open(const FileSpec& path, const FileSpec& settings, std::uint8_t direction) { return gSlot.Open(direction, path, settings); }

TokenRecord* GetToken() { return gSlot.frame().Next(gSlot.reader()); }

int Close(std::uint8_t, int* count) { return gSlot.Close(count); }

int IsValid(const FileSpec& path) { return lwinput::FileOpens(path, 4096) ? 1 : 0; }

}  // namespace

LW_INPUT_FILTER_EXPORTS(kFilterDataCalculatorInput, Open, GetToken, Close, IsValid)
