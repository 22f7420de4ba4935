/*
 * Checks the shared services against a host that records calls in place of a window, so a test
 * sees both the answer and what would have been shown. The modes, host, string source and program
 * path are process-wide, so the fixture installs its own host and strings before a test and resets
 * all of this state after it. String ids resolve through a map that a test can extend, and the
 * file tests work on real files in a scratch folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Services.h"
#include "docsteward/testsupport/ScratchFiles.h"

namespace fs = std::filesystem;
using namespace steward;

namespace {

// Records what would have been shown.
class RecordingHost : public ReportHost {
public:
    // Answers No, which quiet mode gives for none of the kinds tested below, so the host's answer
    // can be told from the automatic one.
    int MessageBox(MessageKind kind, const TextString& text) override
    {
        calls.push_back("box " + std::to_string(kind) + " " + text.str());
        return kIdNo;
    }
    // Records offerToAll as the word "all"; No to all likewise differs from quiet mode's Yes to
    // all.
    int Confirm(const TextString& text, bool offerToAll) override
    {
        calls.push_back(std::string("confirm ") + (offerToAll ? "all " : "") + text.str());
        return kNoToAll;
    }
    void ShowStatusById(int id) override { calls.push_back("status " + std::to_string(id)); }
    void SetStatusText(const TextString& text) override { calls.push_back("text " + text.str()); }
    void StepProgress() override { calls.push_back("step"); }
    std::vector<std::string> calls;
};

class Services : public testing::Test {
protected:
    void SetUp() override
    {
        dir = ScratchDir();
        // The lambda searches the map at each call, so a test can add ids after SetUp. It captures
        // this, so it must be uninstalled before the fixture goes.
        SetStringSource([this](int id) {
            auto it = strings.find(id);
            return it == strings.end() ? TextString() : TextString(it->second.c_str());
        });
        SetReportHost(&host);
    }
    void TearDown() override
    {
        // Without these resets the services would keep pointing to a destroyed host and map, and
        // the next test would inherit the modes and the program path.
        SetReportHost(nullptr);
        SetStringSource(nullptr);
        SetQuietMode(false);
        SetBatchMode(false);
        SetProgramPath(FileSpec());
    }
    FileSpec Spec(const fs::path& path) { return FileSpec(TextString(path.string().c_str())); }

    fs::path dir;
    RecordingHost host;
    std::map<int, std::string> strings{{100, "Cannot copy %s (%d)"}, {kAskReplaceWritable, "Replace %s?"}, {kStatusCopyFile, "Copying %s"}};
};

TEST_F(Services, QuietModeAnswersAffirmativelyWithoutAWindow)
{
    SetQuietMode(true);
    const struct {
        int kind;
        int answer;
    } cases[] = {{kError, kIdOk}, {kWarning, kIdOk}, {kYesNoCancel, kIdYes}, {kOkCancel, kIdOk}, {5, kIdOk}};
    for (const auto& c : cases) EXPECT_EQ(ShowMessage(c.kind, 100, "a.tex", 3), c.answer) << c.kind;
    // Yes to all comes back although offerToAll is false, so callers must accept it even for a
    // single question.
    EXPECT_EQ(AskConfirm(kAskReplaceWritable, Spec(dir / "a.tex"), false), kYesToAll);
    EXPECT_TRUE(host.calls.empty());

    SetQuietMode(false);
    EXPECT_EQ(ShowMessage(kYesNoCancel, 100, "a.tex", 3), kIdNo);
    // The path is shown in lower case with backslashes, so the recorded text differs from the one
    // given here.
    EXPECT_EQ(AskConfirm(kAskReplaceWritable, FileSpec(TextString("/Papers/Main.TEX")), true), kNoToAll);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"box 3 Cannot copy a.tex (3)", "confirm all Replace \\papers\\main.tex?"}));
}

TEST_F(Services, StatusIsSilentInBatchMode)
{
    SetBatchMode(true);
    ShowStatus(kStatusDone);
    ShowStatusText(kStatusCopyFile, "a.tex");
    StepStatus();
    EXPECT_TRUE(host.calls.empty());
    // Calls made in batch mode are dropped, not kept for later: after the switch back only the
    // three new ones are recorded.
    SetBatchMode(false);
    ShowStatus(kStatusDone);
    ShowStatusText(kStatusCopyFile, "a.tex");
    StepStatus();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"status 1264", "text Copying a.tex", "step"}));
}

TEST_F(Services, SplitNextItemTakesItemsByTheLeadingSeparator)
{
    // Whatever character comes first is the separator, so "xaxbx" splits at x. A separator at the
    // end yields one last empty item, which is why "," gives one item and an empty list none.
    const struct {
        const char* list;
        std::vector<std::string> items;
    } cases[] = {
        {",aux,log,dvi", {"aux", "log", "dvi"}},
        {",", {""}},
        {"", {}},
        {"xaxbx", {"a", "b", ""}},
    };
    // The cap of ten items ends the loop if the splitter does not use up its list, so the test
    // fails instead of hanging.
    for (const auto& c : cases) {
        TextString list(c.list), item;
        std::vector<std::string> items;
        while (SplitNextItem(list, item) && items.size() < 10) items.push_back(item.str());
        EXPECT_EQ(items, c.items) << c.list;
    }
}

TEST_F(Services, FileTimesAndLog)
{
    const fs::path a = dir / "a.txt", b = dir / "b.txt";
    std::ofstream(a) << "a";
    std::ofstream(b) << "b";
    lwp::SYSTEMTIME time{};
    time.wYear = 2001;
    time.wMonth = 2;
    time.wDay = 3;
    time.wHour = 4;
    time.wMinute = 5;
    time.wSecond = 6;
    // The time is set on a, copied to b and read back from b, so one comparison covers all three
    // calls.
    ASSERT_TRUE(SetLastWriteTime(Spec(a), time));
    ASSERT_TRUE(CopyLastWriteTime(Spec(a), Spec(b)));
    lwp::SYSTEMTIME read{};
    ASSERT_TRUE(GetLastWriteTime(Spec(b), read));
    EXPECT_EQ(std::vector<int>({read.wYear, read.wMonth, read.wDay, read.wHour, read.wMinute, read.wSecond}),
              std::vector<int>({2001, 2, 3, 4, 5, 6}));

    // A zero time leaves the file alone.
    const auto before = fs::last_write_time(b);
    EXPECT_TRUE(SetLastWriteTime(Spec(b), lwp::SYSTEMTIME{}));
    EXPECT_EQ(fs::last_write_time(b), before);
    EXPECT_FALSE(CopyLastWriteTime(Spec(dir / "missing"), Spec(b)));
    EXPECT_FALSE(GetLastWriteTime(Spec(dir / "missing"), read));

    const fs::path log = dir / "missing.log";
    // The %s must reach the file as it stands: log text is not a format.
    AppendLog(Spec(log), "first %s", true);
    // Empty text adds nothing, not even the line end asked for; the expected text has no blank
    // line between its two entries.
    AppendLog(Spec(log), "", true);
    AppendLog(Spec(log), "second", false);
    const std::string text = ReadBytes(log.string());
    EXPECT_TRUE(text == "first %s\r\nsecond" || text == "first %s\nsecond") << text;
}

TEST_F(Services, SettingsFoldersResolveBelowTheProgram)
{
    const fs::path program = dir / "bin" / "docsteward";
    fs::create_directories(program.parent_path());
    // Only the settings file is created; the program path is just a name to which ".ini" is added.
    // The first value is a relative folder, the second an absolute one.
    std::ofstream(program.string() + ".ini") << "[Folders]\r\nmacros=styles\r\nstyles=/abs/st\r\n";
    strings[kSettingsSection] = "Folders";
    strings[kKeyWrapMacroFolder] = "macros";
    strings[kKeyWrapStyleFolder] = "styles";
    strings[kKeyUnwrapMacroFolder] = "absent";
    SetProgramPath(Spec(program));
    FileSpec folder;
    ReadSettingsFolder(kKeyWrapMacroFolder, folder);
    FileSpec expected = Spec(dir / "bin" / "styles");
    EXPECT_EQ(folder.Compare(expected), 0) << folder.GetText().str();
    ReadSettingsFolder(kKeyWrapStyleFolder, folder);
    EXPECT_EQ(folder.Compare(FileSpec(TextString("/abs/st"))), 0) << folder.GetText().str();
    // The variable still holds /abs/st here, so this also shows that a missing key empties it.
    ReadSettingsFolder(kKeyUnwrapMacroFolder, folder);
    EXPECT_TRUE(folder.IsEmpty());

    FileSpec header;
    HeaderFileSpec(header);
    EXPECT_EQ(header.Compare(FileSpec(TextString((program.string() + ".hdr").c_str()))), 0);
}

TEST_F(Services, PathHelpersAndFilters)
{
    FileSpec name(TextString("paper"));
    AddDefaultExtension(name, ".tex");
    EXPECT_EQ(name.GetText().str(), "paper.tex");
    // An extension already present is kept.
    AddDefaultExtension(name, ".rap");
    EXPECT_EQ(name.GetText().str(), "paper.tex");
    EXPECT_TRUE(MakeAbsoluteToCurrentFolder(name));
    EXPECT_TRUE(name.IsAbsolute());
    // The path is absolute by now, and false reports that nothing had to change.
    EXPECT_FALSE(MakeAbsoluteToCurrentFolder(name));

    strings[1201] = "Documents (*.tex)|*.tex|";
    strings[1202] = "Wrapped (*.rap)|*.rap|";
    strings[1200] = "All (*.*)|*.*|";
    TextString filter, extension;
    // The entry of the first mask leads, the further ones follow, the entry for all files comes
    // last and one more bar closes the list. The extension comes from the first entry, without its
    // dot.
    BuildFileFilter(0x20, 0x01 | 0x02, filter, extension);
    EXPECT_EQ(filter.str(), "Wrapped (*.rap)|*.rap|Documents (*.tex)|*.tex|All (*.*)|*.*||");
    EXPECT_EQ(extension.str(), "rap");
    // The extension still holds "rap" from the call before, so this shows that it is reset.
    BuildFileFilter(0x01, 0, filter, extension);
    EXPECT_EQ(extension.str(), "");
}

}  // namespace
