// The input filter library "qv7import.so" for documents of the earlier
// QV7 system turned into TeX source that loads qv7totex.
#include "FileSpec.h"
#include "FileUtil.h"
#include "InputShell.h"
#include "Qv7Reader.h"
#include "platform/dynlib/OrdinalTable.h"

namespace {

std::unique_ptr<lwinput::Qv7Reader> gReader;
lwinput::TokenFrame gFrame;

int Open(const FileSpec& path, const FileSpec&, std::uint8_t direction)
{
    if (direction == kFilterWrite)
        return 0;
    gReader = std::make_unique<lwinput::Qv7Reader>();
    gFrame.Free();
    if (!gReader->Open(path)) {
        gReader.reset();
        return 0;
    }
    return 1;
}

TokenRecord* GetToken() { return gReader ? gReader->NextToken(gFrame) : gFrame.Record(); }

int Close(std::uint8_t direction, int* count)
{
    if (direction == kFilterWrite)
        return 0;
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
    TextFile file(path, TextFile::kModeRead, 4096);
    return file.IsOpen() && lwinput::HasQV7Input(file) ? 1 : 0;
}

}  // namespace

LW_INPUT_FILTER_EXPORTS(kFilterDataTextInput, Open, GetToken, Close, IsValid)
