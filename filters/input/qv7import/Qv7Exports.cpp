// The input filter library "qv7import.so" for documents of the earlier
// QV7 system turned into TeX source that loads qv7totex.
#include "InputShell.h"
#include "Qv7Reader.h"
#include "platform/dynlib/OrdinalTable.h"

namespace {

lwinput::ReaderSlot<lwinput::Qv7Reader> gSlot;

int Open(const FileSpec& path, const FileSpec&, std::uint8_t direction) { return gSlot.Open(direction, path); }

TokenRecord* GetToken() { return gSlot.reader() ? gSlot.reader()->NextToken(gSlot.frame()) : gSlot.frame().Record(); }

// Closing the writing side leaves the file open.
int Close(std::uint8_t direction, int* count) { return direction == kFilterWrite ? 0 : gSlot.Close(count); }

int IsValid(const FileSpec& path) { return lwinput::FileHeaderTest(path, 4096, lwinput::HasQV7Input); }

}  // namespace

LW_INPUT_FILTER_EXPORTS(kFilterDataTextInput, Open, GetToken, Close, IsValid)
