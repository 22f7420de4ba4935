/*
 * Exercises a registry kept in text hive files, going through its public calls and checking return
 * codes, returned data and the text left on disk. The fixture points the user and machine roots at
 * two files in a folder of its own; that mapping is state of the whole process, so it is set
 * before a test and set again after it. Most tests write through key handles, call Restart to drop
 * what is in memory, and read back, so that the second half depends on the file alone. Others skip
 * the restart on purpose, or fork children, to check that changes to the file are noticed.
 */
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace lwp;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name together keep test programs running at the same time
        // out of each other's folders.
        dir_ = fs::temp_directory_path() /
               ("lwreg-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an aborted run could still be there with old
        // hives in it.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // "cfg" is not created here, so the first write to the user hive has to make the folder.
        // Tests that write this file by hand must create it first.
        userFile_ = (dir_ / "cfg" / "user.reg").string();
        machineFile_ = (dir_ / "machine.reg").string();
        RegSetHiveFile(RegRootCurrentUser(), userFile_.c_str());
        RegSetHiveFile(RegRootLocalMachine(), machineFile_.c_str());
    }
    void TearDown() override
    {
        // A test may have pointed a root at another file, so both are set back and the hives
        // dropped before their files are removed.
        RegSetHiveFile(RegRootCurrentUser(), userFile_.c_str());
        RegSetHiveFile(RegRootLocalMachine(), machineFile_.c_str());
        // Removing entries needs write and search permission on the folder, so the owner's rights
        // are added back first.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    // Forgets the in-memory hives, as a new process would start.
    void Restart()
    {
        // Naming the same path again is enough to drop the hive; the file itself stays. Handles
        // opened earlier can still be used afterwards, as the batch tests do.
        RegSetHiveFile(RegRootCurrentUser(), userFile_.c_str());
        RegSetHiveFile(RegRootLocalMachine(), machineFile_.c_str());
    }
    static std::string ReadFile(const std::string& path)
    {
        // Binary mode keeps line ends as stored. A file that cannot be opened gives an empty
        // string, so a check that some text is absent also passes when there is no file.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void SetText(HKEY key, const char* name, const std::string& text)
    {
        // The stored size counts the closing zero: "x" is two bytes. A failing ASSERT returns from
        // this helper only, so the calling test goes on with the failure recorded.
        ASSERT_EQ(RegSetValueEx(key, name, REG_SZ, reinterpret_cast<const std::uint8_t*>(text.c_str()),
                                static_cast<std::uint32_t>(text.size() + 1)),
                  ERROR_SUCCESS);
    }
    static std::string GetText(HKEY key, const char* name)
    {
        std::uint8_t buffer[512];
        std::uint32_t size = sizeof buffer;
        std::uint32_t type = 0;
        // Any error gives "<missing>", including ERROR_MORE_DATA for a value over 512 bytes, so
        // the marker alone does not prove that the value is absent.
        if (RegQueryValueEx(key, name, &type, buffer, &size) != ERROR_SUCCESS) return "<missing>";
        // The closing zero is dropped: "hello world" is stored as 12 bytes and comes back as 11
        // characters. The test for zero keeps size - 1 from wrapping on an empty value.
        return std::string(reinterpret_cast<char*>(buffer), size ? size - 1 : 0);
    }

    fs::path dir_;
    std::string userFile_;
    std::string machineFile_;
};

TEST_F(RegistryTest, KeysAndValuesRoundTripThroughTheFile)
{
    HKEY key = nullptr;
    std::uint32_t disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(RegRootCurrentUser(), "Software\\Maker\\Product\\Options", 0, KEY_ALL_ACCESS, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    SetText(key, "Plain", "hello world");
    // Quotes and backslashes in both the name and the data must be escaped in the file, or the
    // line would end its quoted parts too early.
    SetText(key, "Quote\"and\\slash", "a \"quoted\" C:\\path");
    // The hive file is read line by line, so raw line breaks inside a value would split it; CR and
    // LF must each survive.
    SetText(key, "Lines", "one\ntwo\r\nthree");
    // A null name means the key's default value. The file shows it as @, and it is read back below
    // with an empty name.
    SetText(key, nullptr, "default value");
    // The bytes are least significant first, so 1f 00 00 80 is 0x8000001f, the number expected in
    // the file's text below. The set top bit would show up a signed conversion.
    const std::uint8_t dword[4] = {0x1f, 0, 0, 0x80};
    ASSERT_EQ(RegSetValueEx(key, "Number", REG_DWORD, dword, 4), ERROR_SUCCESS);
    std::vector<std::uint8_t> binary(300);
    // The product is cut to a byte, so i = 37 gives 259 - 256 = 3. As 7 is odd, the first 256
    // entries take every byte value once.
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(RegSetValueEx(key, "Blob", REG_BINARY, binary.data(), 300), ERROR_SUCCESS);
    // With the zero the compiler adds, the array holds six bytes: "a", "bc" and the empty string
    // that ends the list.
    const char multi[] = "a\0bc\0";
    ASSERT_EQ(RegSetValueEx(key, "Multi", REG_MULTI_SZ, reinterpret_cast<const std::uint8_t*>(multi), 6), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, "Empty", REG_NONE, nullptr, 0), ERROR_SUCCESS);
    HKEY empty = nullptr;
    ASSERT_EQ(RegCreateKeyEx(key, "EmptyKey", 0, KEY_ALL_ACCESS, &empty, nullptr), ERROR_SUCCESS);
    RegCloseKey(empty);
    RegCloseKey(key);

    // There has been no restart yet: the changes must already be in the file at this point, not
    // merely in memory.
    const std::string text = ReadFile(userFile_);
    EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Maker\\Product\\Options]\n"), std::string::npos);
    EXPECT_NE(text.find("\"Plain\"=\"hello world\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"Number\"=dword:8000001f\n"), std::string::npos);
    EXPECT_NE(text.find("@=\"default value\"\n"), std::string::npos);

    Restart();
    // The path differs from the created one in letter case only, so the lookup must ignore case
    // after a reload too.
    ASSERT_EQ(RegOpenKeyEx(RegRootCurrentUser(), "software\\MAKER\\product\\options", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(GetText(key, "plain"), "hello world");
    EXPECT_EQ(GetText(key, "Quote\"and\\slash"), "a \"quoted\" C:\\path");
    EXPECT_EQ(GetText(key, "Lines"), "one\ntwo\r\nthree");
    EXPECT_EQ(GetText(key, ""), "default value");
    std::uint8_t buffer[400];
    std::uint32_t size = sizeof buffer;
    std::uint32_t type = 0;
    ASSERT_EQ(RegQueryValueEx(key, "Number", &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + size), std::vector<std::uint8_t>(dword, dword + 4));
    // The size is both input and output. The last call left 4 in it, so it must be set to the full
    // capacity again before the next read.
    size = sizeof buffer;
    ASSERT_EQ(RegQueryValueEx(key, "Blob", &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + size), binary);
    size = sizeof buffer;
    ASSERT_EQ(RegQueryValueEx(key, "Multi", &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_MULTI_SZ);
    // The length is given explicitly because a comparison of C strings would stop at the first
    // zero, after "a".
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), std::string(multi, 6));
    size = sizeof buffer;
    ASSERT_EQ(RegQueryValueEx(key, "Empty", &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_NONE);
    EXPECT_EQ(size, 0u);
    HKEY sub = nullptr;
    // A key with neither values nor subkeys must still be written to the file, or it would vanish
    // on reload.
    EXPECT_EQ(RegOpenKeyEx(key, "EmptyKey", 0, KEY_READ, &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
    RegCloseKey(key);
}

// The names are created out of order, so an enumeration in order of creation would fail here.
TEST_F(RegistryTest, EnumerationIsInNameOrderAndSizesAreReported)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(RegRootCurrentUser(), "S", 0, KEY_ALL_ACCESS, &key, nullptr), ERROR_SUCCESS);
    for (const char* name : {"beta", "Alpha", "gamma"}) {
        HKEY sub = nullptr;
        ASSERT_EQ(RegCreateKeyEx(key, name, 0, KEY_ALL_ACCESS, &sub, nullptr), ERROR_SUCCESS);
        RegCloseKey(sub);
        // The value takes the same name as the subkey just made: the two are separate name spaces
        // within a key.
        SetText(key, name, std::string(name) + "-value");
    }
    std::vector<std::string> keys;
    char name[64];
    for (std::uint32_t i = 0;; ++i) {
        // On the way in, the length is the buffer's capacity with room for the zero; on the way
        // out, it is the name's length without it. Hence the reset in each round.
        std::uint32_t length = sizeof name;
        const ErrorCode e = RegEnumKeyEx(key, i, name, &length);
        if (e == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(e, ERROR_SUCCESS);
        EXPECT_EQ(length, std::strlen(name));
        keys.push_back(name);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));

    std::uint32_t length = 5;  // "Alpha" needs 6 with its zero
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &length), ERROR_MORE_DATA);
    length = sizeof name;
    std::uint32_t type = 0;
    std::uint8_t data[4];
    std::uint32_t dataSize = sizeof data;
    // The name fits now but the data does not: 4 bytes are offered and "Alpha-value" needs 11 + 1
    // = 12. The call reports the needed size along with the error.
    EXPECT_EQ(RegEnumValue(key, 0, name, &length, &type, data, &dataSize), ERROR_MORE_DATA);
    EXPECT_EQ(dataSize, std::strlen("Alpha-value") + 1);
    std::uint32_t size = 3;
    EXPECT_EQ(RegQueryValueEx(key, "beta", &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, std::strlen("beta-value") + 1);
    size = 0;
    // A null buffer asks for the size only. That succeeds even though the size passed in is 0,
    // where a real buffer that is too small gives ERROR_MORE_DATA.
    EXPECT_EQ(RegQueryValueEx(key, "beta", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, std::strlen("beta-value") + 1);
    EXPECT_EQ(RegQueryValueEx(key, "delta", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, DeletionRules)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(RegRootCurrentUser(), "A\\B\\C", 0, KEY_ALL_ACCESS, &key, nullptr), ERROR_SUCCESS);
    SetText(key, "v", "x");
    EXPECT_EQ(RegDeleteKey(RegRootCurrentUser(), "A\\B"), ERROR_ACCESS_DENIED);  // has a subkey
    EXPECT_EQ(RegDeleteValue(key, "v"), ERROR_SUCCESS);
    // Deleting is not idempotent: the second attempt reports that the value is gone.
    EXPECT_EQ(RegDeleteValue(key, "v"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(RegRootCurrentUser(), "A\\B\\C"), ERROR_SUCCESS);
    // The handle of a deleted key answers that its key is gone.
    EXPECT_EQ(RegSetValueEx(key, "v", REG_SZ, reinterpret_cast<const std::uint8_t*>("x"), 2), ERROR_KEY_DELETED);
    RegCloseKey(key);
    // This is the call refused above. It succeeds once C is gone, so a branch has to be deleted
    // from its leaves upwards.
    EXPECT_EQ(RegDeleteKey(RegRootCurrentUser(), "A\\B"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(RegRootCurrentUser(), "A\\Missing"), ERROR_FILE_NOT_FOUND);
    Restart();
    EXPECT_EQ(RegOpenKeyEx(RegRootCurrentUser(), "A\\B", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // Deleting the last subkey leaves the parent in place, and an empty parent is kept across the
    // reload.
    EXPECT_EQ(RegOpenKeyEx(RegRootCurrentUser(), "A", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

// Both hives get the same key path and value name with different data, so any mixing of the two
// would show in what is read back.
TEST_F(RegistryTest, HivesAreSeparate)
{
    HKEY user = nullptr;
    HKEY machine = nullptr;
    ASSERT_EQ(RegCreateKeyEx(RegRootCurrentUser(), "K", 0, KEY_ALL_ACCESS, &user, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyEx(RegRootLocalMachine(), "K", 0, KEY_ALL_ACCESS, &machine, nullptr), ERROR_SUCCESS);
    SetText(user, "v", "user");
    SetText(machine, "v", "machine");
    RegCloseKey(machine);
    Restart();
    ASSERT_EQ(RegOpenKeyEx(RegRootLocalMachine(), "K", 0, KEY_READ, &machine), ERROR_SUCCESS);
    EXPECT_EQ(GetText(machine, "v"), "machine");
    EXPECT_NE(ReadFile(machineFile_).find("[HKEY_LOCAL_MACHINE\\K]"), std::string::npos);
    RegCloseKey(machine);
    RegCloseKey(user);
}

// A change made by another process is seen by the next call here, and two
// processes writing at once lose nothing.
TEST_F(RegistryTest, ProcessesSeeEachOthersWrites)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(RegRootCurrentUser(), "Shared", 0, KEY_ALL_ACCESS, &key, nullptr), ERROR_SUCCESS);
    SetText(key, "before", "1");
    constexpr int kChildren = 2;
    constexpr int kWrites = 40;
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        // Each child inherits the open key handle and the hive as loaded so far, so its copy goes
        // stale as soon as the other child writes.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < kWrites; ++i) {
                // Names carry the child's number, c0-0 to c1-39, so the 80 values never replace
                // one another and a lost update shows up as a missing name.
                const std::string name = "c" + std::to_string(c) + "-" + std::to_string(i);
                const std::string value = std::to_string(i);
                failures += RegSetValueEx(key, name.c_str(), REG_SZ, reinterpret_cast<const std::uint8_t*>(value.c_str()),
                                          static_cast<std::uint32_t>(value.size() + 1)) != ERROR_SUCCESS;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // No restart: this process must notice the file changed under it.
    EXPECT_EQ(GetText(key, "before"), "1");
    for (int c = 0; c < kChildren; ++c) {
        for (int i = 0; i < kWrites; ++i) {
            const std::string name = "c" + std::to_string(c) + "-" + std::to_string(i);
            EXPECT_EQ(GetText(key, name.c_str()), std::to_string(i)) << name;
        }
    }
    RegCloseKey(key);
}

TEST_F(RegistryTest, AForeignFileIsNeverOverwritten)
{
    fs::create_directories(fs::path(userFile_).parent_path());
    {
        std::ofstream out(userFile_);
        out << "not a registry file\n";
    }
    Restart();
    HKEY key = nullptr;
    // For a reader, a file without the expected header counts as a hive with no keys, not as an
    // error.
    EXPECT_EQ(RegOpenKeyEx(RegRootCurrentUser(), "Anything", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // A write is where the damage could happen, since it would replace the file's contents, so it
    // fails with ERROR_BADDB.
    EXPECT_EQ(RegCreateKeyEx(RegRootCurrentUser(), "Anything", 0, KEY_ALL_ACCESS, &key, nullptr), ERROR_BADDB);
    EXPECT_EQ(ReadFile(userFile_), "not a registry file\n");
}

TEST_F(RegistryTest, MalformedLinesAreSkippedAndTheRestIsRead)
{
    fs::create_directories(fs::path(userFile_).parent_path());
    {
        std::ofstream out(userFile_);
        // Each bad line breaks one rule: a misplaced closing quote, a dword without hex digits, a
        // dword of nine digits where eight fit, text that is no entry, and an empty byte between
        // commas. "cont" is valid: its trailing backslash joins the next line, giving 1, 2, 3. The
        // Damaged line lacks its closing bracket.
        out << "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n"
               "\"good\"=\"yes\"\n"
               "\"unclosed=\"x\"\n"
               "\"badword\"=dword:xyz\n"
               "\"toolong\"=dword:123456789\n"
               "garbage line\n"
               "\"hex\"=hex:01,,02\n"
               "\"cont\"=hex:01,02,\\\n  03\n"
               "[HKEY_CURRENT_USER\\Damaged\n\"after\"=\"no\"\n"
               "[HKEY_LOCAL_MACHINE\\Other]\n\"m\"=\"no\"\n";
    }
    Restart();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(RegRootCurrentUser(), "K", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(GetText(key, "good"), "yes");
    // "after" follows a damaged key line: it belongs to no key.
    for (const char* missing : {"unclosed", "badword", "toolong", "hex", "after"}) {
        // A null buffer and a size of 0 make this a pure test of existence.
        std::uint32_t size = 0;
        EXPECT_EQ(RegQueryValueEx(key, missing, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND) << missing;
    }
    std::uint8_t data[8];
    std::uint32_t size = sizeof data;
    ASSERT_EQ(RegQueryValueEx(key, "cont", nullptr, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + size), (std::vector<std::uint8_t>{1, 2, 3}));
    RegCloseKey(key);
    // A key of the other hive in this hive's file is not taken.
    EXPECT_EQ(RegOpenKeyEx(RegRootCurrentUser(), "Other", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

// A read-only hive file (the machine's, for an ordinary user) refuses every
// write, also for the superuser, and keeps its contents readable.
TEST_F(RegistryTest, AHiveThatCannotBeWrittenRefusesWrites)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(RegRootLocalMachine(), "K", 0, KEY_ALL_ACCESS, &key, nullptr), ERROR_SUCCESS);
    SetText(key, "v", "kept");
    RegCloseKey(key);
    // This leaves mode 0400. The superuser passes file mode checks, so for that user the refusal
    // cannot rest on a failed open for writing.
    fs::permissions(machineFile_, fs::perms::owner_read, fs::perm_options::replace);
    Restart();
    // Asking for write access is refused when the key is opened, before any change is tried.
    EXPECT_EQ(RegOpenKeyEx(RegRootLocalMachine(), "K", 0, KEY_WRITE, &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyEx(RegRootLocalMachine(), "New", 0, KEY_ALL_ACCESS, &key, nullptr), ERROR_ACCESS_DENIED);
    ASSERT_EQ(RegOpenKeyEx(RegRootLocalMachine(), "K", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(GetText(key, "v"), "kept");
    // The handle was opened for reading, so the write fails here too, and the stored text is
    // checked afterwards to be unchanged.
    EXPECT_EQ(RegSetValueEx(key, "v", REG_SZ, reinterpret_cast<const std::uint8_t*>("x"), 2), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    EXPECT_NE(ReadFile(machineFile_).find("\"v\"=\"kept\""), std::string::npos);
}

// A hive read while it had no lock file (nobody had written it yet, or the
// machine's, beside which no lock file can be made) still sees what another
// process writes later, without a restart: the hive's change is what makes
// the reader look for the lock file again.
TEST_F(RegistryTest, AHiveReadBeforeItHadALockFileSeesLaterWrites)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(RegRootCurrentUser(), "Later", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // The open is repeated so that it also runs with whatever state the first failed one left in
    // memory.
    EXPECT_EQ(RegOpenKeyEx(RegRootCurrentUser(), "Later", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // Reading must not create the lock file; if it did, the rounds below would not test a reader
    // that started without one.
    ASSERT_FALSE(fs::exists(userFile_ + ".lock"));
    // Each round another process writes; this one reads without a restart.
    for (const char* value : {"first", "second"}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            HKEY written = nullptr;
            bool ok = RegCreateKeyEx(RegRootCurrentUser(), "Later", 0, KEY_ALL_ACCESS, &written, nullptr) == ERROR_SUCCESS;
            ok = ok && RegSetValueEx(written, "v", REG_SZ, reinterpret_cast<const std::uint8_t*>(value),
                                     static_cast<std::uint32_t>(std::strlen(value) + 1)) == ERROR_SUCCESS;
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Checked with ASSERT because the reads below mean nothing unless the child's write
        // succeeded.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << value;
        ASSERT_EQ(RegOpenKeyEx(RegRootCurrentUser(), "Later", 0, KEY_READ, &key), ERROR_SUCCESS) << value;
        EXPECT_EQ(GetText(key, "v"), value);
        RegCloseKey(key);
    }

    // The machine's hive, whose folder does not exist yet: made from
    // outside (as an administrator would, with no lock file), it is read.
    const std::string machine = (fs::path(machineFile_).parent_path() / "etc" / "machine.reg").string();
    // This moves the machine root away from the fixture's file; TearDown points it back.
    RegSetHiveFile(RegRootLocalMachine(), machine.c_str());
    EXPECT_EQ(RegOpenKeyEx(RegRootLocalMachine(), "M", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyEx(RegRootLocalMachine(), "M", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    fs::create_directories(fs::path(machine).parent_path());
    {
        std::ofstream out(machine);
        out << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\M]\n\"v\"=\"set\"\n";
    }
    ASSERT_EQ(RegOpenKeyEx(RegRootLocalMachine(), "M", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(GetText(key, "v"), "set");
    RegCloseKey(key);
}

// A key's values and subkey names read at once are what the enumeration
// gives one at a time, in its order, with the names as created.
TEST_F(RegistryTest, WholeKeyReadsListWhatTheEnumerationGives)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(RegRootCurrentUser(), "Whole", 0, KEY_ALL_ACCESS, &key, nullptr), ERROR_SUCCESS);
    SetText(key, "beta", "2");
    SetText(key, "Alpha", "1");
    const std::uint8_t bytes[] = {0, 7, 0};
    ASSERT_EQ(RegSetValueEx(key, "gamma", REG_BINARY, bytes, sizeof bytes), ERROR_SUCCESS);
    // Byte order would give Theta, Zeta, eta, as capitals sort before small letters. Ignoring case
    // gives eta, Theta, Zeta, which is what is expected below.
    for (const char* sub : {"Zeta", "eta", "Theta"}) {
        HKEY made = nullptr;
        ASSERT_EQ(RegCreateKeyEx(key, sub, 0, KEY_ALL_ACCESS, &made, nullptr), ERROR_SUCCESS);
        RegCloseKey(made);
    }

    std::vector<RegValueCopy> values;
    ASSERT_EQ(RegReadValues(key, values), ERROR_SUCCESS);
    std::vector<std::string> names;
    ASSERT_EQ(RegReadSubkeyNames(key, names), ERROR_SUCCESS);
    std::vector<RegValueCopy> enumerated;
    for (std::uint32_t i = 0;; ++i) {
        char name[64];
        std::uint32_t length = sizeof name, type = 0, size = 0;
        // The first call passes no data buffer and only learns the size; the second fetches the
        // data. The name length has to be reset in between because the first call overwrote it.
        if (RegEnumValue(key, i, name, &length, &type, nullptr, &size) != ERROR_SUCCESS) break;
        std::vector<std::uint8_t> data(size);
        length = sizeof name;
        ASSERT_EQ(RegEnumValue(key, i, name, &length, &type, data.data(), &size), ERROR_SUCCESS);
        enumerated.push_back({name, type, data});
    }
    // Fatal on purpose: the checks below index both lists by this count.
    ASSERT_EQ(values.size(), 3u);
    ASSERT_EQ(values.size(), enumerated.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].name, enumerated[i].name);
        EXPECT_EQ(values[i].type, enumerated[i].type);
        EXPECT_EQ(values[i].data, enumerated[i].data);
    }
    EXPECT_EQ(values[0].name, "Alpha");
    // "gamma" sorts last. Its data 0, 7, 0 would be cut short if it were copied as a
    // zero-terminated string.
    EXPECT_EQ(values[2].data, std::vector<std::uint8_t>(bytes, bytes + sizeof bytes));
    std::vector<std::string> subkeys;
    for (std::uint32_t i = 0;; ++i) {
        char name[64];
        std::uint32_t length = sizeof name;
        if (RegEnumKeyEx(key, i, name, &length) != ERROR_SUCCESS) break;
        // Building the string from the returned length checks that length as well as the
        // characters.
        subkeys.emplace_back(name, length);
    }
    EXPECT_EQ(names, subkeys);
    EXPECT_EQ(names, (std::vector<std::string>{"eta", "Theta", "Zeta"}));

    // A key deleted under its handle and no key at all are told.
    ASSERT_EQ(RegDeleteKey(RegRootCurrentUser(), "Whole\\Zeta"), ERROR_SUCCESS);
    HKEY gone = nullptr;
    // The handle must be opened before the delete, so that it is left referring to a key that no
    // longer exists.
    ASSERT_EQ(RegOpenKeyEx(key, "eta", 0, KEY_READ, &gone), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKey(key, "eta"), ERROR_SUCCESS);
    EXPECT_EQ(RegReadValues(gone, values), ERROR_KEY_DELETED);
    EXPECT_EQ(RegReadSubkeyNames(gone, names), ERROR_KEY_DELETED);
    // The list still held three names from the earlier read; a failed read must empty it rather
    // than leave old results behind.
    EXPECT_TRUE(names.empty());
    RegCloseKey(gone);
    EXPECT_EQ(RegReadValues(nullptr, values), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegReadSubkeyNames(nullptr, names), ERROR_INVALID_HANDLE);
    RegCloseKey(key);
}

TEST_F(RegistryTest, BadArgumentsAreRefused)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(nullptr, "K", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
    // A line break in a key name would break the bracketed line in the file. Key names are refused
    // with ERROR_INVALID_NAME, value names below with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(RegCreateKeyEx(RegRootCurrentUser(), "bad\nname", 0, KEY_ALL_ACCESS, &key, nullptr), ERROR_INVALID_NAME);
    ASSERT_EQ(RegCreateKeyEx(RegRootCurrentUser(), "K", 0, KEY_ALL_ACCESS, &key, nullptr), ERROR_SUCCESS);
    std::uint8_t data[4];
    // A data buffer without a size is refused, as the call could not know how much fits.
    EXPECT_EQ(RegQueryValueEx(key, "v", nullptr, data, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueEx(key, "line\nbreak", REG_SZ, data, 1), ERROR_INVALID_PARAMETER);
    // An empty path names no subkey, and a root itself cannot be deleted.
    EXPECT_EQ(RegDeleteKey(RegRootCurrentUser(), ""), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyEx(RegRootCurrentUser(), "K", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    // The hive is writable here, so the refusal comes from the handle's KEY_READ access alone.
    EXPECT_EQ(RegSetValueEx(readOnly, "v", REG_SZ, reinterpret_cast<const std::uint8_t*>("x"), 2), ERROR_ACCESS_DENIED);
    RegCloseKey(readOnly);
}

// The writers' change count kept in the hive's lock file: one per write of
// the hive file.
std::uint64_t FileWrites(const std::string& hiveFile)
{
    std::ifstream in(hiveFile + ".lock", std::ios::binary);
    std::uint64_t count = 0;
    in.read(reinterpret_cast<char*>(&count), sizeof count);
    // A lock file that is absent or shorter than eight bytes counts as 0 writes.
    return in ? count : 0;
}

TEST_F(RegistryTest, AWriteBatchWritesTheFileOnceAtItsEnd)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(RegRootCurrentUser(), "Defaults", 0, KEY_ALL_ACCESS, &key, nullptr), ERROR_SUCCESS);
    SetText(key, "old", "0");
    const std::uint64_t before = FileWrites(userFile_);
    {
        RegWriteBatch outer(RegRootCurrentUser());
        HKEY sub = nullptr;
        ASSERT_EQ(RegCreateKeyEx(key, "Sub", 0, KEY_ALL_ACCESS, &sub, nullptr), ERROR_SUCCESS);
        {
            // Batches nest: ending the inner one must not write the file, which the unchanged
            // count after this block confirms. Its destructor runs after the explicit End and must
            // not close the outer batch either.
            RegWriteBatch inner(RegRootCurrentUser());
            for (int i = 0; i < 30; ++i) SetText(sub, ("v" + std::to_string(i)).c_str(), std::to_string(i));
            EXPECT_EQ(inner.End(), ERROR_SUCCESS);
        }
        EXPECT_EQ(RegDeleteValue(key, "old"), ERROR_SUCCESS);
        // The batch's changes are read back before they reach the file.
        EXPECT_EQ(GetText(sub, "v29"), "29");
        EXPECT_EQ(GetText(key, "old"), "<missing>");
        EXPECT_EQ(FileWrites(userFile_), before);
        EXPECT_EQ(ReadFile(userFile_).find("\"v0\""), std::string::npos);
        RegCloseKey(sub);
    }
    // Leaving the scope ends the outer batch. One key creation, 30 values and one deletion
    // together cost a single write.
    EXPECT_EQ(FileWrites(userFile_), before + 1);
    Restart();
    HKEY sub = nullptr;
    ASSERT_EQ(RegOpenKeyEx(RegRootCurrentUser(), "Defaults\\Sub", 0, KEY_READ, &sub), ERROR_SUCCESS);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(GetText(sub, ("v" + std::to_string(i)).c_str()), std::to_string(i));
    EXPECT_EQ(GetText(key, "old"), "<missing>");
    RegCloseKey(sub);
    // Setting a value to what it holds writes nothing; another type does.
    const std::uint64_t settled = FileWrites(userFile_);
    SetText(key, "again", "1");
    SetText(key, "again", "1");
    // Two calls, one write: the first adds the value and the second finds it unchanged.
    EXPECT_EQ(FileWrites(userFile_), settled + 1);
    const std::uint32_t one = 1;
    ASSERT_EQ(RegSetValueEx(key, "again", REG_DWORD, reinterpret_cast<const std::uint8_t*>(&one), sizeof one), ERROR_SUCCESS);
    EXPECT_EQ(FileWrites(userFile_), settled + 2);
    RegCloseKey(key);
    // No batch is open any more, so an end without a begin is refused. This also shows that the
    // two objects above closed exactly what they opened.
    EXPECT_EQ(RegEndWriteBatch(RegRootCurrentUser()), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegBeginWriteBatch(nullptr), ERROR_INVALID_HANDLE);
}

// Another process's change waits for the batch and is not lost by it; a
// child forked inside the batch neither sees nor writes the parent's
// unsaved changes.
TEST_F(RegistryTest, AnotherProcessWritesAfterABatchWithoutLosingEither)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(RegRootCurrentUser(), "Shared", 0, KEY_ALL_ACCESS, &key, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegBeginWriteBatch(RegRootCurrentUser()), ERROR_SUCCESS);
    SetText(key, "parent", "1");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child inherits the parent's memory, unsaved value included, so it must go back to
        // the file's state to give "<missing>" here.
        const bool sawUnsaved = GetText(key, "parent") != "<missing>";
        const ErrorCode e = RegSetValueEx(key, "child", REG_SZ, reinterpret_cast<const std::uint8_t*>("2"), 2);
        ::_exit(!sawUnsaved && e == ERROR_SUCCESS ? 0 : 1);
    }
    // The child blocks on the lock meanwhile.
    ::usleep(100000);
    // Written while the child may already be waiting, so the child must take in the new file
    // contents before it adds its own value.
    SetText(key, "late", "3");
    // The batch must end before waitpid. The child needs the lock the batch holds, so waiting for
    // it first would block both processes for good.
    ASSERT_EQ(RegEndWriteBatch(RegRootCurrentUser()), ERROR_SUCCESS);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Dropping the hive makes the three reads below depend on the file alone.
    Restart();
    EXPECT_EQ(GetText(key, "parent"), "1");
    EXPECT_EQ(GetText(key, "late"), "3");
    EXPECT_EQ(GetText(key, "child"), "2");
    RegCloseKey(key);
}

}  // namespace
