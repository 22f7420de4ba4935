// The plain-text input filter library "ascii.so": its character map is its
// ".dat" file beside it.
#include "InputShell.h"
#include "TextReader.h"
#include "platform/dynlib/OrdinalTable.h"

namespace {

lwinput::ReaderSlot<lwinput::TextReader> gSlot;

int Open(const FileSpec& path, const FileSpec& settings, std::uint8_t direction) { return gSlot.Open(direction, path, settings); }

TokenRecord* GetToken() { return gSlot.frame().Next(gSlot.reader()); }

// Closing the writing side leaves the file open.
int Close(std::uint8_t direction, int* count) { return direction == kFilterWrite ? 0 : gSlot.Close(count); }

int IsValid(const FileSpec& path) { return lwinput::FileOpens(path, 4096) ? 1 : 0; }

}  // namespace

LW_INPUT_FILTER_EXPORTS(kFilterDataTextInput, Open, GetToken, Close, IsValid)
