/*
 * Walks a packed list resource with a byte offset and adds one combo item per entry, keeping
 * entries already added if a later one is cut short.
 */
#include "RcDataCombo.h"

#include <QComboBox>

#include <cstring>

#include "AppResources.h"
#include "platform/res/Resources.h"

bool FillComboFromRcData(QComboBox& combo, unsigned resourceId)
{
    lwp::ModuleHandle module = GetAppResourceHandle();
    lwp::ResourceHandle found = lwp::FindResource(module, resourceId, lwp::kResTypeRcData);
    lwp::ResourceData loaded = lwp::LoadResource(module, found);
    const unsigned char* data = lwp::LockResource(loaded);
    if (!data) return false;
    const std::uint32_t size = lwp::SizeofResource(module, found);
    std::uint32_t at = 0;
    // An entry that would run past the resource's end ends the list.
    while (at < size && data[at] != 0) {
        const void* zero = std::memchr(data + at, 0, size - at);
        if (!zero) break;
        const auto end = static_cast<std::uint32_t>(static_cast<const unsigned char*>(zero) - data);
        // The terminator and two value bytes must all fit, so at least 3 bytes have to remain from
        // end.
        if (size - end < 3) break;
        // The low byte comes first: 0x34 then 0x12 gives 0x1234.
        const int value = data[end + 1] | (data[end + 2] << 8);
        combo.addItem(QString::fromUtf8(reinterpret_cast<const char*>(data + at), static_cast<int>(end - at)), value);
        at = end + 3;
    }
    lwp::FreeResource(loaded);
    return true;
}
