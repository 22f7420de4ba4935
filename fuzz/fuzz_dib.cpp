// Packed bitmaps from outside (bitmap files, resources, clipboard data):
// reading the header, the table and the rows must stay inside the bytes
// given, and the image written back must read again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DibImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DibImage dib;
    if (!dib.Attach(data, size)) return 0;
    QImage image;
    LogicalPalette palette;
    if (!dib.CreateBitmap(&image, &palette)) return 0;
    std::vector<std::uint8_t> packed;
    if (dib.ToPacked(packed)) {
        DibImage again;
        if (!again.Attach(packed.data(), packed.size())) __builtin_trap();
    }
    auto rebuilt = MakeDibFromBitmap(image, palette.empty() ? nullptr : &palette, DibImage::kInfo);
    if (!rebuilt->Valid()) __builtin_trap();
    return 0;
}
