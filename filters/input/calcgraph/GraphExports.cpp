// The input filter library "calcgraph.so": a function, program or matrix
// file of the second calculator family as one paragraph.
#include "GraphReader.h"
#include "InputShell.h"
#include "platform/dynlib/OrdinalTable.h"

namespace {

lwinput::ReaderSlot<lwinput::GraphReader> gSlot;

int Open(const FileSpec& path, const FileSpec&, std::uint8_t direction) { return gSlot.Open(direction, path); }

TokenRecord* GetToken() { return gSlot.reader() ? gSlot.reader()->ReadAll(gSlot.frame()) : gSlot.frame().Record(); }

int Close(std::uint8_t, int* count) { return gSlot.Close(count); }

int IsValid(const FileSpec& path) { return lwinput::FileOpens(path, 4096) ? 1 : 0; }

}  // namespace

LW_INPUT_FILTER_EXPORTS(kFilterDataCalculatorInput, Open, GetToken, Close, IsValid)
