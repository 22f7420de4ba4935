// libFuzzer target over the style editor's style-file reader: any input is
// read into a fresh style; what reads is written, and the written text must
// read again and write back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "StyleFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        SetWarningSink([](const std::string&) {});
        RegisterStandardHandlers();
        return true;
    }();
    (void)ready;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string first;
    {
        StyleItemSet style;
        SetCurrentStyle(&style);
        SetStyleFileVersion(0);
        bool read = true;
        try {
            ReadStyleFile(style, input);
        } catch (const LogicError&) {
            read = false;
        }
        if (read) first = WriteStyleText(style);
        SetCurrentStyle(nullptr);
        DestroyAllStyleItems();
        if (!read) return 0;
    }
    StyleItemSet again;
    SetCurrentStyle(&again);
    try {
        ReadStyleFile(again, first);
    } catch (const LogicError&) {
        std::abort();  // what the writer wrote does not read
    }
    if (WriteStyleText(again) != first) std::abort();
    SetCurrentStyle(nullptr);
    DestroyAllStyleItems();
    return 0;
}
