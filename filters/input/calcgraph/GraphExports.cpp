// The input filter library "calcgraph.so": a function, program or matrix
// file of the second calculator family as one paragraph.
#include "FileSpec.h"
#include "GraphReader.h"
#include "InputShell.h"
#include "platform/dynlib/OrdinalTable.h"

namespace {

std::unique_ptr<lwinput::GraphReader> gReader;
lwinput::TokenFrame gFrame;

int Open(const FileSpec& path, const FileSpec&, std::uint8_t direction)
{
    if (direction == kFilterWrite)
        return 0;
    gFrame.Free();
    gFrame.Record()->code = kTokenEnd;
    gReader = std::make_unique<lwinput::GraphReader>();
    if (!gReader->Open(path)) {
        gReader.reset();
        return 0;
    }
    return 1;
}

TokenRecord* GetToken() { return gReader ? gReader->ReadAll(gFrame) : gFrame.Record(); }

int Close(std::uint8_t, int* count)
{
    gReader.reset();
    gFrame.Free();
    if (count)
        *count = 0;
    return 0;
}

int IsValid(const FileSpec& path) { return lwinput::FileOpens(path, 4096) ? 1 : 0; }

}  // namespace

LW_INPUT_FILTER_EXPORTS(kFilterDataCalculatorInput, Open, GetToken, Close, IsValid)
