// TeX's file search (kpsewhich) answers once per run for installed files;
// files beside a document and in the working folder are never served from
// another folder's answer. A stand-in kpsewhich on PATH (it searches the
// working folder, then an "installation" folder, and logs each run) makes
// the answers and the number of searches visible.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DocumentMacros.h"
#include "TexFileAnswers.h"
#include "TexFileStore.h"

namespace {

namespace fs = std::filesystem;

class TexFileSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::path(::testing::TempDir()) / ("tex-search-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        fs::create_directories(Installed());
        log_ = root_ / "searches.log";
        const fs::path program = root_ / "bin" / "kpsewhich";
        // What the installation is (its one database tree, and a folder of
        // the user's searched without a database) is logged apart.
        std::ofstream(program) << "#!/bin/sh\n"
                                  "case \"$1\" in -*) echo \"$1\" >> '"
                               << (root_ / "stamps.log").string()
                               << "';; esac\n"
                                  "case \"$1\" in\n"
                                  "  -expand-path=*) echo '"
                               << Installed().string() << "'; exit 0;;\n  -show-path=*) echo '.:!!" << Installed().string()
                               << "//:" << Own().string()
                               << "//'; exit 0;;\n"
                                  "esac\n"
                                  "echo \"$*\" >> '"
                               << log_.string()
                               << "'\n"
                                  "for name in \"$@\"; do\n"
                                  "  own=$(find '"
                               << Own().string()
                               << "' -name \"$name\" -print 2>/dev/null | head -n 1)\n"
                                  "  if [ -f \"./$name\" ]; then echo \"./$name\";\n"
                                  "  elif [ -f '"
                               << Installed().string() << "'/\"$name\" ]; then echo '" << Installed().string()
                               << "'/\"$name\";\n"
                                  "  elif [ -n \"$own\" ]; then echo \"$own\"; fi\n"
                                  "done\n";
        fs::permissions(program, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        path_ = path != nullptr ? path : "";
        setenv("PATH", ((root_ / "bin").string() + ":" + path_).c_str(), 1);
        working_ = fs::current_path();
        // The answers kept between runs go to a store of the test's own.
        const char* cache = std::getenv("XDG_CACHE_HOME");
        cache_ = cache != nullptr ? std::optional<std::string>(cache) : std::nullopt;
        setenv("XDG_CACHE_HOME", (root_ / "cache").string().c_str(), 1);
        filtercore::ForgetStoredTexFileAnswers();
    }
    void TearDown() override
    {
        fs::current_path(working_);
        setenv("PATH", path_.c_str(), 1);
        if (cache_) setenv("XDG_CACHE_HOME", cache_->c_str(), 1);
        else unsetenv("XDG_CACHE_HOME");
        filtercore::ForgetStoredTexFileAnswers();
        fs::remove_all(root_);
    }
    // A folder of the user's own the search walks.
    fs::path Own() const { return root_ / "own"; }
    // What a new run of the program knows: nothing of this run's answers.
    static void NewRun()
    {
        filtercore::TexFileAnswers& kept = filtercore::KeptTexFileAnswers();
        {
            const std::lock_guard<std::mutex> lock(kept.mutex);
            kept.paths.clear();
            kept.workingFolder.clear();
        }
        filtercore::ForgetStoredTexFileAnswers();
    }
    fs::path Installed() const { return root_ / "texmf"; }
    fs::path Folder(const std::string& name) const
    {
        fs::create_directories(root_ / name);
        return root_ / name;
    }
    static void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    // The runs of the search so far, one line of names each.
    std::string Searches() const
    {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path root_, log_, working_;
    std::string path_;
    std::optional<std::string> cache_;
};

// Installed, missing and working-folder files, asked for twice and then
// again after a change: the kept answers are the search's, and only names
// not yet answered start a search (all of them in one run).
TEST_F(TexFileSearch, InstalledAnswersAreKeptForTheRunAndTheWorkingFolderIsAskedAgain)
{
    Write(Installed() / "lwts-inst.sty", "% installed\n");
    Write(Installed() / "lwts-cls.cls", "% installed class\n");
    const fs::path work = Folder("work");
    fs::current_path(work);
    Write(work / "lwts-here.sty", "% in the working folder\n");
    const std::string inst = (Installed() / "lwts-inst.sty").string();
    const std::string cls = (Installed() / "lwts-cls.cls").string();
    const struct {
        const char* step;
        std::vector<std::string> names;
        std::map<std::string, std::string> found;
        const char* searched;  // the names the search was run for, "" when it did not run
    } steps[] = {
        {"first",
         {"lwts-inst.sty", "lwts-cls.cls", "lwts-none.sty", "lwts-here.sty"},
         {{"lwts-inst.sty", inst}, {"lwts-cls.cls", cls}, {"lwts-here.sty", "./lwts-here.sty"}},
         "lwts-inst.sty lwts-cls.cls lwts-none.sty lwts-here.sty\n"},
        {"installed and missing again",
         {"lwts-inst.sty", "lwts-none.sty", "lwts-cls.cls"},
         {{"lwts-inst.sty", inst}, {"lwts-cls.cls", cls}},
         ""},
        {"one new name", {"lwts-inst.sty", "lwts-new.sty"}, {{"lwts-inst.sty", inst}}, "lwts-new.sty\n"},
        // The working folder's file is asked for again: it is gone now.
        {"working folder again", {"lwts-here.sty", "lwts-cls.cls"}, {{"lwts-cls.cls", cls}}, "lwts-here.sty\n"},
        {"names that are paths", {"../lwts-inst.sty", "", "-x.sty"}, {}, ""},
    };
    std::size_t logged = 0;
    for (const auto& s : steps) {
        if (std::string(s.step) == "working folder again") fs::remove(work / "lwts-here.sty");
        EXPECT_EQ(filtercore::FindTexFiles(s.names), s.found) << s.step;
        const std::string searches = Searches();
        EXPECT_EQ(searches.substr(logged), s.searched) << s.step;
        logged = searches.size();
    }
}

// A file missing while the program worked in one folder is found after it
// moves to a folder that holds it: the answers of one working folder are
// not served in another.
TEST_F(TexFileSearch, AnswersOfOneWorkingFolderAreNotKeptInAnother)
{
    const fs::path without = Folder("without");
    const fs::path with = Folder("with");
    Write(with / "lwts-moved.sty", "% here\n");
    fs::current_path(without);
    EXPECT_TRUE(filtercore::FindTexFiles({"lwts-moved.sty"}).empty());
    fs::current_path(with);
    EXPECT_EQ(filtercore::FindTexFiles({"lwts-moved.sty"}), (std::map<std::string, std::string>{{"lwts-moved.sty", "./lwts-moved.sty"}}));
}

// The code a reader asks about: a package beside the document comes before
// the installed one of that name, and a document in another folder (with
// its own file or without one) is not served the first folder's. After the
// first search the installed files are known and no open searches again.
TEST_F(TexFileSearch, FilesBesideEachDocumentShadowTheInstalledOne)
{
    Write(Installed() / "lwts-pkg.sty", "\\def\\installedmark{}\n");
    Write(Installed() / "lwts-doc.cls", "\\def\\classmark{}\n");
    const fs::path first = Folder("first");
    const fs::path other = Folder("other");
    const fs::path plain = Folder("plain");
    Write(first / "lwts-pkg.sty", "\\def\\firstmark{}\n");
    Write(other / "lwts-pkg.sty", "\\def\\othermark{}\n");
    const struct {
        fs::path folder;
        const char* command;
        bool redefined;
    } cases[] = {
        {first, "\\firstmark", true},     {first, "\\installedmark", false},     {first, "\\classmark", true},
        {plain, "\\installedmark", true}, {plain, "\\firstmark", false},         {other, "\\othermark", true},
        {other, "\\firstmark", false},    {other, "\\installedmark", false},     {first, "\\firstmark", true},
        {plain, "\\installedmark", true}, {fs::path(), "\\installedmark", true},
    };
    for (const auto& c : cases) {
        for (const bool prefetch : {true, false}) {
            filtercore::DocumentCode code;
            code.Reset("\\usepackage{lwts-pkg}", "\\documentclass{lwts-doc}", c.folder.string());
            if (prefetch) code.Prefetch();
            EXPECT_EQ(code.Redefines(c.command), c.redefined) << c.folder << " " << c.command << " prefetch " << prefetch;
        }
    }
    // Asked for once: the class (its first document has the package beside
    // it), then the package; never again.
    EXPECT_EQ(Searches(), "lwts-doc.cls\nlwts-pkg.sty\n");
}

// Answers kept between runs: a later run asks nothing while the
// installation is as it was, and asks again for what a change may have
// moved: its database, a folder it walks, its environment, a file in the
// working folder, an installed file gone; a store or store folder others
// can write is not read.
TEST_F(TexFileSearch, ALaterRunAsksAgainOnlyWhenTheInstallationChanged)
{
    fs::create_directories(Own() / "latex");
    Write(Installed() / "ls-R", "% database\n");
    Write(Installed() / "lwst-a.sty", "% installed\n");
    const fs::path work = Folder("run");
    fs::current_path(work);
    const fs::path store = root_ / "cache" / "lumenwrite" / "tex-files";
    const std::string a = (Installed() / "lwst-a.sty").string();
    const std::string b = (Own() / "latex" / "lwst-b.sty").string();
    const std::string both = "lwst-a.sty lwst-b.sty";
    const struct {
        const char* step;
        std::function<void()> change;
        std::map<std::string, std::string> found;
        std::string searched;  // the names searched for, "": none
        bool stamped;  // the installation was asked what it is
    } steps[] = {
        {"first run", [] {}, {{"lwst-a.sty", a}}, both, true},
        {"nothing changed", [] {}, {{"lwst-a.sty", a}}, "", false},
        {"database rewritten", [&] { Write(Installed() / "ls-R", "% database, another package\n"); }, {{"lwst-a.sty", a}}, both, true},
        {"unchanged again", [] {}, {{"lwst-a.sty", a}}, "", false},
        {"a file in a walked folder", [&] { Write(b, "% own\n"); }, {{"lwst-a.sty", a}, {"lwst-b.sty", b}}, both, true},
        {"the working folder holds one",
         [&] { Write(work / "lwst-a.sty", "% here\n"); },
         {{"lwst-a.sty", "./lwst-a.sty"}, {"lwst-b.sty", b}},
         "lwst-a.sty",
         false},
        {"an installed file gone",
         [&] {
             // Its folder's time as before: only the file tells.
             fs::remove(work / "lwst-a.sty");
             const auto time = fs::last_write_time(Own() / "latex");
             fs::remove(b);
             fs::last_write_time(Own() / "latex", time);
         },
         {{"lwst-a.sty", a}},
         "lwst-b.sty",
         false},
        {"the environment changed", [] { setenv("TEXINPUTS", ".:", 1); }, {{"lwst-a.sty", a}}, both, true},
        {"store others can write",
         [&] { fs::permissions(store, fs::perms::group_write | fs::perms::others_write, fs::perm_options::add); },
         {{"lwst-a.sty", a}},
         both,
         true},
        // Not read, and the installation is not asked: no store can be
        // written there.
        {"store folder others can write",
         [&] { fs::permissions(store.parent_path(), fs::perms::group_write, fs::perm_options::add); },
         {{"lwst-a.sty", a}},
         both,
         false},
        {"closed again", [&] { fs::permissions(store.parent_path(), fs::perms::owner_all); }, {{"lwst-a.sty", a}}, "", false},
    };
    std::size_t logged = 0, stamps = 0;
    for (const auto& s : steps) {
        s.change();
        NewRun();
        EXPECT_EQ(filtercore::FindTexFiles({"lwst-a.sty", "lwst-b.sty"}), s.found) << s.step;
        const std::string searches = Searches().substr(logged);
        logged += searches.size();
        if (s.searched.empty()) EXPECT_EQ(searches, "") << s.step;
        else EXPECT_NE(("\n" + searches).find("\n" + s.searched + "\n"), std::string::npos) << s.step << ": " << searches;
        std::ifstream stampLog(root_ / "stamps.log");
        const std::string asked((std::istreambuf_iterator<char>(stampLog)), std::istreambuf_iterator<char>());
        EXPECT_EQ(asked.size() > stamps, s.stamped) << s.step;
        stamps = asked.size();
    }
    unsetenv("TEXINPUTS");
    // Written for its user alone.
    EXPECT_EQ(fs::status(store).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
