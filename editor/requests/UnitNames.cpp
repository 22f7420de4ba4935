/*
 * Translates between unit codes and internal unit names through one shared table. Both lookups get
 * it from Table(), which prefers the one in Services() and otherwise builds its own from the
 * resource module on first need. Codes outside kFirstUnitCode to kLastUnitCode count as not found
 * in both directions.
 */
#include "UnitNames.h"

#include <memory>

#include "AppResources.h"
#include "ResIdTable.h"

namespace {

constexpr unsigned kUnitTableId = 13006;

struct UnitTable {
    ResIdTable* installed = nullptr;
    // Declared before own, so it is destroyed after the table built on it.
    std::unique_ptr<ResIdSource> source;  // the table read here
    std::unique_ptr<ResIdTable> own;
};

UnitTable& State()
{
    static UnitTable state;
    return state;
}

ResIdTable* Table()
{
    UnitTable& state = State();
    if (Services().unitNames) return Services().unitNames;
    if (!state.own) {
        lwp::ModuleHandle module = GetAppResourceHandle();
        if (!module) return nullptr;
        state.source = std::make_unique<ResIdSource>(kUnitTableId, module, lwp::kResTypeIdTable);
        state.own = std::make_unique<ResIdTable>(*state.source);
    }
    // A table that failed to load is kept too, so it is not built again; a missing module is asked
    // for anew.
    return state.own->IsLoaded() ? state.own.get() : nullptr;
}

}  // namespace


int LookupUnitCode(const char* name, int length, int* value)
{
    ResIdTable* table = name && length > 0 ? Table() : nullptr;
    const unsigned code = table ? table->FindName(name, length, value) : 0;
    return code >= kFirstUnitCode && code <= kLastUnitCode ? static_cast<int>(code) : 0;
}

int LookupUnitName(int code, char* buffer, int capacity, int* value)
{
    if (!buffer || capacity <= 0) return 0;
    buffer[0] = '\0';
    ResIdTable* table = code >= kFirstUnitCode && code <= kLastUnitCode ? Table() : nullptr;
    return table ? table->GetTextInto(static_cast<unsigned>(code), buffer, capacity, value) : 0;
}
