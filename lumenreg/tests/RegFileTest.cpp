/*
 * Tests writing, loading and checking registry text files against hives kept in files of the
 * test's own directory. Most tests build a file or fill a hive, call one LWX function, and then
 * read the other side back: ReadText for a written file, Get and KeyExists for a loaded one. The
 * installed filter and the version remapping are state that outlasts the call which set it, so the
 * order of calls within a test matters. Several tests also look for what must not be there: values
 * under the wrong key, half-written files and leftover temporary ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "RegTestSupport.h"

namespace {

using lwp::RegRootCurrentUser;
using lwp::RegRootLocalMachine;

const std::string kProductKey = "Software\\Korvane Software\\Lumenwrite\\5.50";
const std::string kUserProduct = "HKEY_CURRENT_USER\\" + kProductKey;

// The exact text expected for the branch that FillOptions creates. The 100 bytes of "Bits" are
// broken into 25, 27, 27 and 21: the first line holds fewer because the value name takes up room.
// Continued lines end in a comma and a backslash and start without indentation.
const char kGolden[] = "REGEDIT4\n"
                       "\n"
                       "[HKEY_CURRENT_USER\\Software\\Korvane Software\\Lumenwrite\\5.50\\Options]\n"
                       "\"Bits\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,18,\\\n"
                       "19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,2f,30,31,32,33,\\\n"
                       "34,35,36,37,38,39,3a,3b,3c,3d,3e,3f,40,41,42,43,44,45,46,47,48,49,4a,4b,4c,4d,4e,\\\n"
                       "4f,50,51,52,53,54,55,56,57,58,59,5a,5b,5c,5d,5e,5f,60,61,62,63\n"
                       "\"Count\"=dword:0000001f\n"
                       "\"List\"=hex(7):41,00,00,00\n"
                       "\"Path\"=\"C:\\\\dir \\\"x\\\"\"\n"
                       "\n"
                       "[HKEY_CURRENT_USER\\Software\\Korvane Software\\Lumenwrite\\5.50\\Options\\Colors]\n"
                       "@=\"red\"\n";

class RegFile : public RegTest {
protected:
    // Creates one value for each form in kGolden, so the two must be changed together. The bytes
    // 1f 00 00 00 are the little-endian number 31, "List" carries one zero more than the string
    // "A" needs, "Path" contains the characters that must be escaped, and the empty name under
    // Colors becomes "@".
    void FillOptions()
    {
        std::vector<std::uint8_t> bits(100);
        for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<std::uint8_t>(i);
        const std::string options = kProductKey + "\\Options";
        Set(RegRootCurrentUser(), options, "Bits", lwp::REG_BINARY, bits);
        Set(RegRootCurrentUser(), options, "Count", lwp::REG_DWORD, {0x1f, 0, 0, 0});
        Set(RegRootCurrentUser(), options, "List", lwp::REG_MULTI_SZ, {0x41, 0, 0, 0});
        Set(RegRootCurrentUser(), options, "Path", lwp::REG_SZ, Bytes("C:\\dir \"x\""));
        Set(RegRootCurrentUser(), options + "\\Colors", "", lwp::REG_SZ, Bytes("red"));
    }
    // Starts an empty user hive.
    void NewUserHive(const std::string& name) { lwp::RegSetHiveFile(RegRootCurrentUser(), Path(name).c_str()); }
};

TEST_F(RegFile, WritesTheBranchByteExact)
{
    FillOptions();
    const std::string file = Path("out.reg");
    // Here the path carries its own root name and the product flag is 0; the second write below
    // reaches the same key with a relative path and the flag set. Both must give identical text.
    ASSERT_EQ(LWXWriteRegFile(file.c_str(), (kUserProduct + "\\Options").c_str(), 0, 2), LWX_OK);
    EXPECT_EQ(ReadText(file), kGolden);

    // The same key named under the product path.
    const std::string again = Path("again.reg");
    ASSERT_EQ(LWXWriteRegFile(again.c_str(), "Options", 1, 2), LWX_OK);
    EXPECT_EQ(ReadText(again), kGolden);
    // Nothing is left beside the file.
    EXPECT_EQ(LeftoverTempFiles(), 0);
}

TEST_F(RegFile, LoadsWhatItWroteBack)
{
    FillOptions();
    const std::string file = Path("out.reg");
    ASSERT_EQ(LWXWriteRegFile(file.c_str(), kProductKey.c_str(), 0, 2), LWX_OK);

    // Switching to an empty hive makes sure that the values read below come from the file and not
    // from FillOptions.
    NewUserHive("fresh.reg");
    ASSERT_FALSE(KeyExists(RegRootCurrentUser(), kProductKey));
    ASSERT_EQ(LWXLoadRegFile(file.c_str()), LWX_OK);

    const std::string options = kProductKey + "\\Options";
    const Value bits = Get(RegRootCurrentUser(), options, "Bits");
    EXPECT_EQ(bits.type, lwp::REG_BINARY);
    // An ASSERT, because the next line reads the element at index 99.
    ASSERT_EQ(bits.data.size(), 100u);
    EXPECT_EQ(bits.data[99], 99);
    const Value count = Get(RegRootCurrentUser(), options, "Count");
    EXPECT_EQ(count.type, lwp::REG_DWORD);
    EXPECT_EQ(count.data, (std::vector<std::uint8_t>{31, 0, 0, 0}));
    const Value list = Get(RegRootCurrentUser(), options, "List");
    EXPECT_EQ(list.type, lwp::REG_MULTI_SZ);
    EXPECT_EQ(list.data, (std::vector<std::uint8_t>{0x41, 0, 0, 0}));
    const Value path = Get(RegRootCurrentUser(), options, "Path");
    EXPECT_EQ(path.type, lwp::REG_SZ);
    EXPECT_EQ(path.Text(), "C:\\dir \"x\"");
    EXPECT_EQ(Get(RegRootCurrentUser(), options + "\\Colors", "").Text(), "red");

    // Written again, the file is the same.
    const std::string second = Path("second.reg");
    // Writing the loaded values again shows that neither types nor bytes changed on the way,
    // including the surplus zero in "List".
    ASSERT_EQ(LWXWriteRegFile(second.c_str(), kProductKey.c_str(), 0, 2), LWX_OK);
    EXPECT_EQ(ReadText(second), ReadText(file));
}

TEST_F(RegFile, LoadsValueForms)
{
    // Covers forms that LWXWriteRegFile does not produce in kGolden: CR LF line ends, a dword with
    // fewer than eight digits, and indented lines. "Long" continues on an indented line, and its
    // two halves join to the bytes 1, 2, 3, 4.
    const std::string file = WriteText("forms.reg", "REGEDIT4\r\n"
                                                    "\r\n"
                                                    "[" +
                                                        kUserProduct +
                                                        "\\Forms]\r\n"
                                                        "\"Word\"=dword:1f\r\n"
                                                        "\"Multi\"=hex(7):41,00,00,00\r\n"
                                                        "  \"Long\"=hex:01,02,\\\r\n"
                                                        "  03,04\r\n"
                                                        "@=\"default\"\r\n");
    ASSERT_EQ(LWXLoadRegFile(file.c_str()), LWX_OK);
    const std::string key = kProductKey + "\\Forms";
    EXPECT_EQ(Get(RegRootCurrentUser(), key, "Word").data, (std::vector<std::uint8_t>{31, 0, 0, 0}));
    EXPECT_EQ(Get(RegRootCurrentUser(), key, "Multi").type, lwp::REG_MULTI_SZ);
    EXPECT_EQ(Get(RegRootCurrentUser(), key, "Long").data, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(Get(RegRootCurrentUser(), key, "").Text(), "default");
}

TEST_F(RegFile, BadLinesAreSkippedAndTheLastLineGivesTheResult)
{
    // Each tail follows a good value and a garbage line, so an error in the middle of the file is
    // present in every case. The code returned is that of the last line: nine dword digits or an
    // unfinished hex value at the end give an error, while a good line after the bad one gives
    // LWX_OK. A caller cannot conclude from LWX_OK that every line was taken.
    struct Case {
        const char* tail;
        int want;
    } cases[] = {
        {"\"Bad\"=dword:123456789\n", LWX_ERR_BAD_FORMAT},
        {"\"Bad\"=hex:01,02,\\\n", LWX_ERR_BAD_FORMAT},  // the file ends inside the value
        {"\"Bad\"=dword:123456789\n\"Good2\"=\"y\"\n", LWX_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        // The wanted code and the length of the tail make a different hive name for each case.
        // With a shared hive, "Good" from an earlier case would satisfy the check even if the
        // present load wrote nothing.
        NewUserHive(std::string("hive-") + std::to_string(c.want) + std::to_string(std::strlen(c.tail)) + ".reg");
        const std::string file = WriteText("bad.reg",
                                           "REGEDIT4\n\n[" + kUserProduct + "\\K]\n\"Good\"=\"x\"\n" + "garbage line\n" + c.tail);
        EXPECT_EQ(LWXLoadRegFile(file.c_str()), c.want);
        EXPECT_EQ(Get(RegRootCurrentUser(), kProductKey + "\\K", "Good").Text(), "x");
        EXPECT_EQ(Get(RegRootCurrentUser(), kProductKey + "\\K", "Bad").type, 0xFFFFFFFFu);
    }
}

TEST_F(RegFile, ValuesAfterADamagedKeyLineAreNotWrittenIntoTheKeyBefore)
{
    // The second key line lacks its closing bracket. It must still end the section of K: otherwise
    // "After" would be written into a key that the file never meant for it. The value is refused
    // for want of a key, which gives the final code.
    const std::string file = WriteText("damaged.reg", "REGEDIT4\n\n[" + kUserProduct + "\\K]\n\"Good\"=\"x\"\n[" + kUserProduct +
                                                          "\\L\n\"After\"=\"y\"\n");
    EXPECT_EQ(LWXLoadRegFile(file.c_str()), LWX_ERR_KEY_NOT_FOUND);
    EXPECT_EQ(Get(RegRootCurrentUser(), kProductKey + "\\K", "Good").Text(), "x");
    EXPECT_EQ(Get(RegRootCurrentUser(), kProductKey + "\\K", "After").type, 0xFFFFFFFFu);
}

TEST_F(RegFile, ValuesBeforeAnyKeyLineAreNotWritten)
{
    const std::string file = WriteText("nokey.reg", "REGEDIT4\n\"Loose\"=\"x\"\n");
    // Loading and checking agree on the code here, although checking writes nothing.
    EXPECT_EQ(LWXLoadRegFile(file.c_str()), LWX_ERR_KEY_NOT_FOUND);
    EXPECT_EQ(LWXCheckRegFile(file.c_str()), LWX_ERR_KEY_NOT_FOUND);
    // A value without a key must not end up at the root of the hive either.
    EXPECT_EQ(Get(RegRootCurrentUser(), "", "Loose").type, 0xFFFFFFFFu);
}

TEST_F(RegFile, ChecksTheFirstKeyAgainstTheProduct)
{
    // The parts of the path are judged separately: another company is an unknown key, another
    // product of the same company has its own code, and only for the same product does the version
    // decide, 5.40 being older than 5.50 and 6.00 newer. The first two cases show that a subkey
    // such as Options may follow the version or be absent.
    struct Case {
        std::string firstKey;
        int want;
    } cases[] = {
        {kUserProduct, LWX_OK},
        {"HKEY_CURRENT_USER\\Software\\Korvane Software\\Lumenwrite\\5.40\\Options", LWX_ERR_OLDER_VERSION},
        {"HKEY_CURRENT_USER\\Software\\Korvane Software\\Lumenwrite\\6.00", LWX_ERR_NEWER_VERSION},
        {"HKEY_CURRENT_USER\\Software\\Korvane Software\\Quillmark\\5.50", LWX_ERR_OTHER_PRODUCT},
        {"HKEY_CURRENT_USER\\Software\\Someone Else\\Lumenwrite\\5.50", LWX_ERR_KEY_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Only the first key line counts.
        const std::string file = WriteText("check.reg", "REGEDIT4\n\n[" + c.firstKey + "]\n\"V\"=\"1\"\n\n[" + kUserProduct + "]\n");
        EXPECT_EQ(LWXCheckRegFile(file.c_str()), c.want) << c.firstKey;
    }
    // Checking writes nothing.
    EXPECT_FALSE(KeyExists(RegRootCurrentUser(), "Software"));

    EXPECT_EQ(LWXCheckRegFile(Path("missing.reg").c_str()), LWX_ERR_FILE_IO);
    EXPECT_EQ(LWXLoadRegFile(Path("missing.reg").c_str()), LWX_ERR_FILE_IO);
    EXPECT_EQ(LWXCheckRegFile(nullptr), LWX_ERR_FILE_IO);
    // A file without any key line is a format error, with or without the header; a file that
    // cannot be opened, or a null name, is an I/O error.
    EXPECT_EQ(LWXCheckRegFile(WriteText("header.reg", "REGEDIT4\n").c_str()), LWX_ERR_BAD_FORMAT);
    EXPECT_EQ(LWXCheckRegFile(WriteText("empty.reg", "").c_str()), LWX_ERR_BAD_FORMAT);
}

TEST_F(RegFile, LoadsAnOlderVersionIntoTheProductPath)
{
    // Both keys lie under 5.40 and must arrive under 5.50, the subkey Colors included. The dword
    // 64 is hexadecimal, hence the 100 expected below.
    const std::string file = WriteText("old.reg", "REGEDIT4\n\n"
                                                  "[HKEY_CURRENT_USER\\Software\\Korvane Software\\Lumenwrite\\5.40\\Options]\n"
                                                  "\"Zoom\"=dword:00000064\n\n"
                                                  "[HKEY_CURRENT_USER\\Software\\Korvane Software\\Lumenwrite\\5.40\\Options\\Colors]\n"
                                                  "@=\"blue\"\n");
    ASSERT_EQ(LWXLoadRegFile(file.c_str()), LWX_OK);
    EXPECT_EQ(Get(RegRootCurrentUser(), kProductKey + "\\Options", "Zoom").data, (std::vector<std::uint8_t>{100, 0, 0, 0}));
    EXPECT_EQ(Get(RegRootCurrentUser(), kProductKey + "\\Options\\Colors", "").Text(), "blue");
    // The old path must not be created beside the new one.
    EXPECT_FALSE(KeyExists(RegRootCurrentUser(), "Software\\Korvane Software\\Lumenwrite\\5.40"));
    EXPECT_TRUE(HasRegistryRemapping());

    // The remapping stays for writes: an empty key path is the product's.
    const std::string out = Path("out.reg");
    // Without a remapping the same empty path is refused, as EmptyKeyPathWritesNothing shows. The
    // result therefore depends on the load above.
    ASSERT_EQ(LWXWriteRegFile(out.c_str(), "", 0, 2), LWX_OK);
    EXPECT_NE(ReadText(out).find("\n[" + kUserProduct + "]\n\n[" + kUserProduct + "\\Options]\n\"Zoom\"=dword:00000064\n"),
              std::string::npos)
        << ReadText(out);
}

TEST_F(RegFile, EmptyKeyPathWritesNothing)
{
    // The product key is filled first, so the refusal comes from the empty path and not from
    // missing data.
    FillOptions();
    // The product flag makes no difference: an empty or null path does not stand for the product
    // key here, whereas LWXMakeRegFileSectionLine accepts a null path with the flag set.
    for (int underProduct : {0, 1}) {
        const std::string out = WriteText("keep.reg", "old contents");
        EXPECT_EQ(LWXWriteRegFile(out.c_str(), "", underProduct, 2), LWX_ERR_DATA_NOT_AVAILABLE);
        // A failed write leaves the file that was there.
        EXPECT_EQ(ReadText(out), "old contents");
        // With no earlier file at the target, a refused write must not create one.
        EXPECT_EQ(LWXWriteRegFile(Path("new.reg").c_str(), nullptr, underProduct, 2), LWX_ERR_DATA_NOT_AVAILABLE);
        EXPECT_FALSE(std::filesystem::exists(Path("new.reg")));
    }
    EXPECT_EQ(LeftoverTempFiles(), 0);
}

TEST_F(RegFile, WriteErrors)
{
    // A key that does not exist: its line is written, then the open fails.
    EXPECT_EQ(LWXWriteRegFile(Path("a.reg").c_str(), "Nowhere", 1, 2), LWX_ERR_UNKNOWN);
    EXPECT_EQ(LWXWriteRegFile(Path("b.reg").c_str(), "Options", 1, 3), LWX_ERR_KEY_NOT_FOUND);
    EXPECT_EQ(LWXWriteRegFile(Path("no-such-dir/c.reg").c_str(), "Options", 1, 2), LWX_ERR_FILE_IO);
    EXPECT_EQ(LWXWriteRegFile(nullptr, "Options", 1, 2), LWX_ERR_FILE_IO);
    // The write had already begun when the key failed to open, yet neither the target nor a
    // temporary file may remain.
    EXPECT_FALSE(std::filesystem::exists(Path("a.reg")));
    EXPECT_EQ(LeftoverTempFiles(), 0);
}

TEST_F(RegFile, DefaultFilterKeepsInstallationOut)
{
    ASSERT_NE(LWXSetDefaultRegistryFilter(), nullptr);
    // The second key spells the name in lower case and adds a subkey; the third only begins with
    // the same letters. The filter has to refuse the first two and let InstallationDir pass, so it
    // must compare whole key names without regard to case.
    const std::string file = WriteText("inst.reg", "REGEDIT4\n\n"
                                                   "[" +
                                                       kUserProduct +
                                                       "\\Installation]\n\"Dir\"=\"/evil\"\n\n"
                                                       "[" +
                                                       kUserProduct +
                                                       "\\installation\\Paths]\n\"Bin\"=\"/evil\"\n\n"
                                                       "[" +
                                                       kUserProduct + "\\InstallationDir]\n\"Dir\"=\"/ok\"\n");
    // Refused entries do not count as errors: the load still returns LWX_OK.
    ASSERT_EQ(LWXLoadRegFile(file.c_str()), LWX_OK);
    EXPECT_FALSE(KeyExists(RegRootCurrentUser(), kProductKey + "\\Installation"));
    EXPECT_EQ(Get(RegRootCurrentUser(), kProductKey + "\\InstallationDir", "Dir").Text(), "/ok");

    // Without a filter the same file writes everything.
    LWXSetRegistryFilter(nullptr);
    ASSERT_EQ(LWXLoadRegFile(file.c_str()), LWX_OK);
    EXPECT_EQ(Get(RegRootCurrentUser(), kProductKey + "\\Installation", "Dir").Text(), "/evil");

    // A write whose top key the filter refuses holds only the first line.
    LWXSetDefaultRegistryFilter();
    const std::string out = Path("out.reg");
    // Refusing the top key is no error for a write either, so a caller gets LWX_OK and a file with
    // nothing but the header.
    ASSERT_EQ(LWXWriteRegFile(out.c_str(), "Installation", 1, 2), LWX_OK);
    EXPECT_EQ(ReadText(out), "REGEDIT4\n");
}

// Accepts entries whose value name does not start with "Secret"; counts its
// copies.
class NoSecrets : public RegistryFilter {
public:
    // The counter belongs to the caller and is shared by every copy, so it has to outlive the
    // installed filter too.
    explicit NoSecrets(int* clones, bool cloneable = true) : clones_(clones), cloneable_(cloneable) {}
    RegistryFilter* Clone() const override
    {
        // Counts attempts, including those that return null. A copy is itself cloneable, because
        // it is built with the default argument.
        ++*clones_;
        return cloneable_ ? new NoSecrets(clones_) : nullptr;
    }
    // rfind with position 0 tests the start of the name only: "Secret" and "Secret2" are refused,
    // "MySecret" is accepted.
    bool Accepts(const RegistryEntry& entry) const override { return entry.valueName.rfind("Secret", 0) != 0; }

private:
    int* clones_;
    bool cloneable_;
};

TEST_F(RegFile, InstallsACopyOfTheCallersFilter)
{
    int clones = 0;
    {
        // The inner block destroys the caller's filter before the load below, which therefore
        // works only if LWXSetRegistryFilter kept a copy of its own.
        NoSecrets filter(&clones);
        RegistryFilter* installed = LWXSetRegistryFilter(&filter);
        EXPECT_NE(installed, &filter);
        EXPECT_NE(installed, nullptr);
    }
    EXPECT_EQ(clones, 1);
    const std::string file = WriteText("f.reg", "REGEDIT4\n\n[" + kUserProduct + "\\F]\n\"Public\"=\"1\"\n\"Secret\"=\"2\"\n");
    ASSERT_EQ(LWXLoadRegFile(file.c_str()), LWX_OK);
    EXPECT_EQ(Get(RegRootCurrentUser(), kProductKey + "\\F", "Public").Text(), "1");
    EXPECT_EQ(Get(RegRootCurrentUser(), kProductKey + "\\F", "Secret").type, 0xFFFFFFFFu);

    // A filter that cannot be copied installs none.
    NoSecrets broken(&clones, false);
    // The failed copy also removes the filter installed before: the same file now writes "Secret"
    // as well.
    EXPECT_EQ(LWXSetRegistryFilter(&broken), nullptr);
    ASSERT_EQ(LWXLoadRegFile(file.c_str()), LWX_OK);
    EXPECT_EQ(Get(RegRootCurrentUser(), kProductKey + "\\F", "Secret").Text(), "2");
}

TEST_F(RegFile, LoadsIntoTheMachineHiveWhenTheFileSaysSo)
{
    // LWXLoadRegFile has no root argument, so the hive is taken from the key line.
    const std::string file = WriteText("m.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + kProductKey + "\\M]\n\"V\"=\"machine\"\n");
    ASSERT_EQ(LWXLoadRegFile(file.c_str()), LWX_OK);
    EXPECT_EQ(Get(RegRootLocalMachine(), kProductKey + "\\M", "V").Text(), "machine");
    EXPECT_FALSE(KeyExists(RegRootCurrentUser(), kProductKey + "\\M"));
    // The search is for the value's text in the hive's own file, which must hold it by the time
    // the load has returned.
    EXPECT_NE(ReadText(Path("machine.reg")).find("machine"), std::string::npos);
}

}  // namespace
