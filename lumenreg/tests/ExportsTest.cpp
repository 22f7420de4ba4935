/*
 * Tests the LWX functions with plain C arguments: how they fill caller buffers, which codes they
 * return, the lines they format and the single values they put into the registry. The formatting
 * tests pass a buffer and its size and compare the text, mostly through the helper Call, while the
 * PutToRegistry tests read the hive back with Get. The last test loads the built library at run
 * time and checks that ordinals and names lead to the same functions. A length must be set again
 * before each call, since the call overwrites it with the size needed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "RegTestSupport.h"
#include "platform/dynlib/DynLib.h"

namespace {

const std::string kProductKey = "Software\\Korvane Software\\Lumenwrite\\5.50";

TEST(Exports, CallerBufferConvention)
{
    using Call = int (*)(char*, uint32_t*);
    // Lambdas without captures convert to the plain pointer type Call, so functions with different
    // extra arguments fit one table. Root 0 yields no root name but still the leading backslash.
    struct Case {
        const char* name;
        Call call;
        std::string text;
    } cases[] = {
        {"path", [](char* b, uint32_t* l) { return LWXGetRegistryPath(b, l, 0, 2); }, kProductKey},
        {"path with root", [](char* b, uint32_t* l) { return LWXGetRegistryPath(b, l, 1, 2); }, "HKEY_CURRENT_USER\\" + kProductKey},
        {"path with machine root", [](char* b, uint32_t* l) { return LWXGetRegistryPath(b, l, 1, 1); },
         "HKEY_LOCAL_MACHINE\\" + kProductKey},
        {"path with no root", [](char* b, uint32_t* l) { return LWXGetRegistryPath(b, l, 1, 0); }, "\\" + kProductKey},
        {"version", [](char* b, uint32_t* l) { return LWXFormatVersionNumber(b, l, 1); }, "5.50"},
        {"long version", [](char* b, uint32_t* l) { return LWXFormatVersionNumber(b, l, 2); }, "5.50 Build 2953"},
        {"base path", [](char* b, uint32_t* l) { return LWXGetRegistryBaseProductPath(b, l); }, "Software\\Korvane Software\\Lumenwrite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The size includes the terminating zero: "5.50" needs 5.
        const uint32_t needed = static_cast<uint32_t>(c.text.size() + 1);
        EXPECT_EQ(c.call(nullptr, nullptr), LWX_ERR_NO_BUFFER_SIZE);

        // No case needs 999, so a matching length afterwards shows that the call wrote it. With a
        // null buffer the incoming value does not count as room.
        uint32_t length = 999;
        EXPECT_EQ(c.call(nullptr, &length), LWX_ERR_BUFFER_TOO_SMALL);
        EXPECT_EQ(length, needed);

        char buffer[128];
        // The filler shows that a buffer one byte short is not partly written.
        std::memset(buffer, '#', sizeof buffer);
        length = needed - 1;
        EXPECT_EQ(c.call(buffer, &length), LWX_ERR_BUFFER_TOO_SMALL);
        EXPECT_EQ(length, needed);
        EXPECT_EQ(buffer[0], '#');

        length = needed;
        // Must be an ASSERT: after a failure the buffer would hold only filler without a
        // terminator, and the string built below would read past its end.
        ASSERT_EQ(c.call(buffer, &length), LWX_OK);
        EXPECT_EQ(length, needed);
        EXPECT_EQ(std::string(buffer), c.text);
    }
}

TEST(Exports, RootsByIndex)
{
    EXPECT_EQ(LWXGetHkeyRoot(0), nullptr);
    EXPECT_EQ(LWXGetHkeyRoot(1), lwp::RegRootLocalMachine());
    EXPECT_EQ(LWXGetHkeyRoot(2), lwp::RegRootCurrentUser());
    EXPECT_EQ(LWXGetHkeyRoot(3), nullptr);
    EXPECT_EQ(LWXGetHkeyRoot(-1), nullptr);
}

TEST(Exports, ErrorStrings)
{
    // Unlike the other functions, LWXRegErrorString returns nonzero when it has copied the text.
    // Codes outside its table, negative ones included, give "Unknown error".
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {0, "Operation succeeded"}, {1, "Data too large for buffer"},
        {11, "File I/O failure!"},  {15, "Registry information in file is from different product."},
        {16, "Unknown error"},      {99, "Unknown error"},
        {-1, "Unknown error"},
    };
    for (const Case& c : cases) {
        char buffer[256];
        uint32_t length = sizeof buffer;
        EXPECT_NE(LWXRegErrorString(c.code, buffer, &length), 0);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(length, std::strlen(c.text) + 1);
    }
    // The message takes 32 characters and a zero, so 33 is reported for this buffer of 4, and its
    // old contents stay.
    char small[4] = "ab";
    uint32_t length = sizeof small;
    EXPECT_EQ(LWXRegErrorString(5, small, &length), 0);
    EXPECT_EQ(length, std::strlen("Requested Registry key not found") + 1);
    EXPECT_STREQ(small, "ab");
    // Without a size the room of the buffer is unknown: nothing is copied.
    EXPECT_EQ(LWXRegErrorString(5, small, nullptr), 0);
    EXPECT_STREQ(small, "ab");
    // A null buffer asks for the size only: the result is 0, yet the length is filled in.
    length = 0;
    EXPECT_EQ(LWXRegErrorString(5, nullptr, &length), 0);
    EXPECT_EQ(length, std::strlen("Requested Registry key not found") + 1);
}

// Reads the buffer only after a successful call. On failure it returns a marker such as "<code
// 5>", so the comparison in the test fails and shows the code. The pointer becomes a string in
// here, after the call in the first argument has filled the buffer.
std::string Call(int rc, const char* buffer, int want = LWX_OK)
{
    EXPECT_EQ(rc, want);
    return rc == LWX_OK ? std::string(buffer) : std::string("<code ") + std::to_string(rc) + ">";
}

TEST(Exports, SectionLines)
{
    char buffer[256];
    uint32_t length = sizeof buffer;
    EXPECT_EQ(Call(LWXMakeRegFileSectionLine(buffer, &length, "Options", 1, 2), buffer),
              "\n[HKEY_CURRENT_USER\\" + kProductKey + "\\Options]\n");
    // The sum is 72: 18 for the root name with its backslash, 41 for the product key, 8 for
    // "\Options", and 5 for the two line ends, the two brackets and the terminating zero.
    EXPECT_EQ(length, 3 + 18 + kProductKey.size() + 8 + 1 + 1);
    length = sizeof buffer;
    EXPECT_EQ(Call(LWXMakeRegFileSectionLine(buffer, &length, nullptr, 1, 1), buffer), "\n[HKEY_LOCAL_MACHINE\\" + kProductKey + "]\n");
    length = sizeof buffer;
    // With the product flag at 0 the path is taken as it stands, root name included.
    EXPECT_EQ(Call(LWXMakeRegFileSectionLine(buffer, &length, "HKEY_CURRENT_USER\\X", 0, 2), buffer), "\n[HKEY_CURRENT_USER\\X]\n");
    length = sizeof buffer;
    EXPECT_EQ(LWXMakeRegFileSectionLine(buffer, &length, "", 0, 2), LWX_ERR_DATA_NOT_SUPPLIED);
    length = 5;
    EXPECT_EQ(LWXMakeRegFileSectionLine(buffer, &length, "Options", 1, 2), LWX_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, 3 + 18 + kProductKey.size() + 8 + 1 + 1);
}

TEST(Exports, FileLinesFromArguments)
{
    char buffer[512];
    uint32_t length = sizeof buffer;
    EXPECT_EQ(Call(LWXMakeRegistryFileLine(buffer, &length, "Options", nullptr, nullptr, 0, LWX_KIND_KEY, 1, 1, 0), buffer),
              "[HKEY_LOCAL_MACHINE\\" + kProductKey + "\\Options]");
    const std::int32_t number = 1234;
    length = sizeof buffer;
    EXPECT_EQ(Call(LWXMakeRegistryFileLine(buffer, &length, "Options", "Size", &number, 4, LWX_KIND_DECIMAL, 1, 2, 0), buffer),
              "\"Size\"=\"1234\"");
    length = sizeof buffer;
    // A size of 0 leaves the length to be found from the data. With the last argument 1 the
    // escapes are resolved first, octal \101 becoming "A", and the quotes are then escaped again
    // for the file.
    EXPECT_EQ(Call(LWXMakeRegistryFileValueLine(buffer, &length, "Q", "say \\\"hi\\\"\\101", 0, LWX_KIND_STRING, 1), buffer),
              "\"Q\"=\"say \\\"hi\\\"A\"");
    length = sizeof buffer;
    // The literal's own terminator supplies the fifth byte, the empty string that ends the list. A
    // null value name is written as "@".
    EXPECT_EQ(Call(LWXMakeRegistryFileValueLine(buffer, &length, nullptr, "a\0b\0", 0, LWX_KIND_MULTI_STRING, 0), buffer),
              "@=hex(7):61,00,62,00,00");
    const std::uint32_t word = 0xabcdef;
    length = sizeof buffer;
    EXPECT_EQ(Call(LWXMakeRegistryFileValueLine(buffer, &length, "W", &word, 4, LWX_KIND_DWORD, 0), buffer), "\"W\"=dword:00abcdef");
    length = sizeof buffer;
    EXPECT_EQ(LWXMakeRegistryFileValueLine(buffer, &length, "W", nullptr, 4, LWX_KIND_DWORD, 0), LWX_ERR_DATA_NOT_SUPPLIED);
    length = sizeof buffer;
    // The same empty path gives LWX_ERR_DATA_NOT_SUPPLIED from LWXMakeRegFileSectionLine; callers
    // must not expect one code from both.
    EXPECT_EQ(LWXMakeRegistryFileLine(buffer, &length, "", nullptr, nullptr, 0, LWX_KIND_KEY, 0, 2, 0), LWX_ERR_DATA_NOT_AVAILABLE);
}

class PutToRegistry : public RegTest {};

TEST_F(PutToRegistry, WritesOneValue)
{
    const std::int32_t number = 7;
    ASSERT_EQ(LWXPutToRegistry("Options", "Count", &number, 4, LWX_KIND_DECIMAL, 1, 2, 0), LWX_OK);
    const Value count = Get(lwp::RegRootCurrentUser(), kProductKey + "\\Options", "Count");
    EXPECT_EQ(count.type, lwp::REG_SZ);
    EXPECT_EQ(count.Text(), "7");

    // The root named in the path wins over the root argument 2, so the value lands in the machine
    // hive.
    ASSERT_EQ(LWXPutToRegistry(("HKEY_LOCAL_MACHINE\\" + kProductKey + "\\M").c_str(), "T", "a\\\"b", 0, LWX_KIND_STRING, 0, 2, 1), LWX_OK);
    EXPECT_EQ(Get(lwp::RegRootLocalMachine(), kProductKey + "\\M", "T").Text(), "a\"b");

    // The key kind creates the key alone; name and data may be null.
    ASSERT_EQ(LWXPutToRegistry("Empty", nullptr, nullptr, 0, LWX_KIND_KEY, 1, 2, 0), LWX_OK);
    EXPECT_TRUE(KeyExists(lwp::RegRootCurrentUser(), kProductKey + "\\Empty"));
}

TEST_F(PutToRegistry, RefusesWhatNamesNoKey)
{
    EXPECT_EQ(LWXPutToRegistry("Options", "V", "x", 0, LWX_KIND_STRING, 1, 0, 0), LWX_ERR_KEY_NOT_FOUND);
    EXPECT_EQ(LWXPutToRegistry("Options", "V", "x", 0, LWX_KIND_STRING, 1, 3, 0), LWX_ERR_KEY_NOT_FOUND);
    // Never at the root of a hive.
    EXPECT_EQ(LWXPutToRegistry("", "V", "x", 0, LWX_KIND_STRING, 0, 2, 0), LWX_ERR_KEY_NOT_FOUND);
    EXPECT_EQ(LWXPutToRegistry("Somewhere\\Else", "V", "x", 0, LWX_KIND_STRING, 0, 2, 0), LWX_ERR_KEY_NOT_FOUND);
    EXPECT_EQ(Get(lwp::RegRootCurrentUser(), "", "V").type, 0xFFFFFFFFu);
    EXPECT_EQ(LWXPutToRegistry("Options", "V", nullptr, 2, LWX_KIND_BINARY, 1, 2, 0), LWX_ERR_DATA_NOT_SUPPLIED);
    // The missing data must be noticed before the key is created, or an empty Options key would
    // stay behind.
    EXPECT_FALSE(KeyExists(lwp::RegRootCurrentUser(), kProductKey + "\\Options"));
}

// The shared library as the editor binds it: by ordinal, with only its
// exports visible.
TEST(SharedLibrary, OffersItsFunctionsByOrdinal)
{
    lwp::LibraryHandle library = lwp::LoadLibraryPath(LW_LUMENREG_LIBRARY);
    ASSERT_NE(library, nullptr) << lwp::LastLibraryError();
    // The order is the ordinal order: names[0] belongs to ordinal 1. Moving an entry here without
    // moving the export breaks the comparison below.
    const char* names[] = {
        "LWXGetHkeyRoot",
        "LWXGetRegistryPath",
        "LWXFormatVersionNumber",
        "LWXMakeRegistryFileLine",
        "LWXMakeRegistryFileValueLine",
        "LWXMakeRegFileSectionLine",
        "LWXWriteRegFile",
        "LWXLoadRegFile",
        "LWXCheckRegFile",
        "LWXPutToRegistry",
        "LWXRegErrorString",
        "LWXSetRegistryFilter",
        "LWXSetDefaultRegistryFilter",
        "LWXGetRegistryBaseProductPath",
    };
    for (std::uint32_t ordinal = 1; ordinal <= 14; ++ordinal) {
        const lwp::LibraryProc byOrdinal = lwp::GetProcByOrdinal(library, ordinal);
        EXPECT_NE(byOrdinal, nullptr) << ordinal;
        EXPECT_EQ(byOrdinal, lwp::GetProcByName(library, names[ordinal - 1])) << names[ordinal - 1];
    }
    EXPECT_EQ(lwp::GetProcByOrdinal(library, 15), nullptr);
    EXPECT_EQ(lwp::GetProcByName(library, "_Z14FormatFileTextRK13RegistryEntryRNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"),
              nullptr);

    // The cast is not checked by the compiler, so the signature has to agree with the function at
    // ordinal 3, LWXFormatVersionNumber.
    const auto formatVersion = reinterpret_cast<int (*)(char*, uint32_t*, int)>(lwp::GetProcByOrdinal(library, 3));
    char buffer[4];
    uint32_t length = sizeof buffer;
    EXPECT_EQ(formatVersion(buffer, &length, 1), LWX_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, 5u);
    // Must come last, as formatVersion points into the library.
    lwp::FreeLibrary(library);
}

}  // namespace
