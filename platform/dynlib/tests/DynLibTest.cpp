/*
 * Tests the loading of libraries and the binding of their functions against two small shared
 * objects built for it, one with an ordinal table and one without. Their functions return fixed
 * numbers, so a call shows that the right one was bound. The paths of both come in as macros from
 * the build.
 */
#include "platform/dynlib/DynLib.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using IntProc = int (*)(void);

// A bound function has to be called through its real type, so the cast back is made here for
// functions that take nothing and return int.
int Call(lwp::LibraryProc proc) { return reinterpret_cast<IntProc>(proc)(); }

TEST(DynLibTest, MapsDllNamesToSharedObjects)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    // Only a final ".dll" counts, in any mix of cases. "dll" is too short to hold the dot, and
    // "name.dllx" ends differently, so both stay; ".dll" alone is all suffix and becomes ".so".
    const Case cases[] = {
        {"lwz550ENU.DLL", "lwz550ENU.so"},
        {"/opt/filters/latex.dll", "/opt/filters/latex.so"},
        {"mixed.Dll", "mixed.so"},
        {"latex.so", "latex.so"},
        {"dll", "dll"},
        {".dll", ".so"},
        {"name.dllx", "name.dllx"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(lwp::MapLibraryName(c.name), c.expected) << c.name;
}

TEST(DynLibTest, BindsByNameAndOrdinal)
{
    lwp::LibraryHandle lib = lwp::LoadLibraryPath(LW_DYNLIB_TESTLIB);
    ASSERT_NE(lib, nullptr) << lwp::LastLibraryError();

    lwp::LibraryProc byName = lwp::GetProcByName(lib, "lw_test_three");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(Call(byName), 303);
    EXPECT_EQ(lwp::GetProcByName(lib, "lw_absent"), nullptr);
    EXPECT_FALSE(lwp::LastLibraryError().empty());

    lwp::LibraryProc first = lwp::GetProcByOrdinal(lib, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Call(first), 101);
    lwp::LibraryProc third = lwp::GetProcByOrdinal(lib, 3);
    ASSERT_NE(third, nullptr);
    // The same function must come back by either way, so the addresses are compared and not just
    // the results.
    EXPECT_EQ(third, byName);

    // The empty entry, ordinal 0 and ordinals past the table are missing.
    for (std::uint32_t ordinal : {0u, 2u, 4u, 0xFFFFFFFFu}) EXPECT_EQ(lwp::GetProcByOrdinal(lib, ordinal), nullptr) << ordinal;

    EXPECT_TRUE(lwp::FreeLibrary(lib));
}

TEST(DynLibTest, DllNameLoadsTheSharedObject)
{
    std::string path = LW_DYNLIB_TESTLIB;
    // Swaps the final "so" and its dot for ".DLL", which relies on the macro's path ending in
    // ".so". The load succeeds only if the name is mapped back.
    path.replace(path.size() - 3, 3, ".DLL");
    lwp::LibraryHandle lib = lwp::LoadLibraryPath(path);
    ASSERT_NE(lib, nullptr) << lwp::LastLibraryError();
    EXPECT_NE(lwp::GetProcByOrdinal(lib, 1), nullptr);
    EXPECT_TRUE(lwp::FreeLibrary(lib));
}

TEST(DynLibTest, LibraryWithoutOrdinalTableHasNoOrdinals)
{
    lwp::LibraryHandle lib = lwp::LoadLibraryPath(LW_DYNLIB_PLAINLIB);
    ASSERT_NE(lib, nullptr) << lwp::LastLibraryError();
    // Without an exported lw_ordinals the lookup by name inside GetProcByOrdinal fails, and that
    // null is passed on.
    EXPECT_EQ(lwp::GetProcByOrdinal(lib, 1), nullptr);
    lwp::LibraryProc plain = lwp::GetProcByName(lib, "lw_plain_value");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Call(plain), 7);
    EXPECT_TRUE(lwp::FreeLibrary(lib));
}

// The folder a module is looked for in: the program's own for code in the
// program, the library's for code in a library, none for data off the heap
// or the stack.
TEST(DynLibTest, FolderOfCodeNamesTheFileThatHoldsIt)
{
    namespace fs = std::filesystem;
    // Both expected folders are made canonical, because FolderOfCode answers with links resolved;
    // the final slash is part of its answer.
    const std::string program = fs::canonical("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(lwp::FolderOfCode(reinterpret_cast<const void*>(&Call)), program);

    lwp::LibraryHandle lib = lwp::LoadLibraryPath(LW_DYNLIB_TESTLIB);
    ASSERT_NE(lib, nullptr) << lwp::LastLibraryError();
    const std::string library = fs::canonical(fs::path(LW_DYNLIB_TESTLIB)).parent_path().string() + "/";
    // The address is looked up while the library is still loaded; once it is unloaded, no file
    // holds it any more.
    EXPECT_EQ(lwp::FolderOfCode(reinterpret_cast<const void*>(lwp::GetProcByName(lib, "lw_test_three"))), library);
    EXPECT_TRUE(lwp::FreeLibrary(lib));

    int onStack = 0;
    const auto onHeap = std::make_unique<int>(0);
    EXPECT_EQ(lwp::FolderOfCode(&onStack), "");
    EXPECT_EQ(lwp::FolderOfCode(onHeap.get()), "");
}

// Null and empty arguments have to be answered as failures, not passed on to the loader.
TEST(DynLibTest, FailuresAnswerNull)
{
    EXPECT_EQ(lwp::LoadLibraryPath("/nonexistent/folder/none.so"), nullptr);
    EXPECT_FALSE(lwp::LastLibraryError().empty());
    EXPECT_EQ(lwp::LoadLibraryPath(""), nullptr);
    EXPECT_FALSE(lwp::FreeLibrary(nullptr));
    EXPECT_EQ(lwp::GetProcByName(nullptr, "x"), nullptr);
    EXPECT_EQ(lwp::GetProcByOrdinal(nullptr, 1), nullptr);
}

}  // namespace
