// Loading libraries at run time and binding their functions by name or by
// ordinal.
//
// Libraries are ELF shared objects; a name that ends in ".dll" (any case),
// as names taken from documents, resources and settings do, stands for
// the same name ending in ".so". Binding by ordinal goes through the
// library's lw_ordinals() table (OrdinalTable.h), so a missing ordinal is
// seen as a missing one, not as some other function.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dynlib/OrdinalTable.h"

namespace lwp {

// An opaque loaded library; null means none.
struct LoadedLibrary;
using LibraryHandle = LoadedLibrary*;

// A bound function, to be cast to its real type by the caller.
using LibraryProc = void (*)(void);

// The name with a final ".dll" (any case) replaced by ".so"; other names
// unchanged.
std::string MapLibraryName(std::string_view name);

// Loads the library (after MapLibraryName), resolving all its symbols now.
// Null on failure; LastLibraryError() then tells why.
LibraryHandle LoadLibraryPath(const std::string& path);
// Unloads it; true on success; false for null.
bool FreeLibrary(LibraryHandle library);
// The exported function of that name; null when absent.
LibraryProc GetProcByName(LibraryHandle library, const char* name);
// The function of ordinal n (1-based) from the library's ordinal table;
// null for 0, for an ordinal past the table, for an empty entry, or when
// the library has no table.
LibraryProc GetProcByOrdinal(LibraryHandle library, std::uint32_t ordinal);
// Text of the last failure of this thread's load or bind; empty when none.
std::string LastLibraryError();

// The folder (with a final '/') of the program or library whose code holds
// address; empty when no loaded file holds it. A module that goes with a
// library is looked for there.
std::string FolderOfCode(const void* address);

}  // namespace lwp
