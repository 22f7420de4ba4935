// Document > Class Options: the class options and the packages of a
// document edited in their sheet, answered through the modal hook the way a
// person fills it; the saved file carries the new class line and package
// lines and typesets.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ClassOptionPickerDlg.h"
#include "ClassOptionsSheet.h"
#include "DocumentClassSpec.h"
#include "DocumentProperties.h"
#include "DocumentWindowFixture.h"
#include "ViewDialogs.h"
#include "platform/afx/Afx.h"
#include "platform/proc/Process.h"
#include "settings/IniDbase.h"

namespace fs = std::filesystem;

namespace {


// The package walk and the bracket check over the texts a class line and a
// package list can hold.
TEST(ClassSheetText, PackagesAreReadAsBalancedGroups)
{
    struct Case {
        const char* text;
        const char* items;  // written back with "|"
        int unbalancedAt;
    } cases[] = {
        {"", "", -1},
        {"{amsmath}", "{amsmath}", -1},
        {"[utf8]{inputenc};{amsmath}", "[utf8]{inputenc}|{amsmath}", -1},
        // Text between groups is ignored; an empty name does not count.
        {"junk [a]{x} more {} {y}", "[a]{x}|{y}", -1},
        // Nested braces and brackets inside the options stay in them.
        {"[key={a,b},opt=[1]]{pkg}", "[key={a,b},opt=[1]]{pkg}", -1},
        // An escaped bracket and a comment do not open a group.
        {"{a\\{b} % {notapackage}\n{c}", "{a\\{b}|{c}", -1},
        // A group that never closes ends the walk; the check points at it.
        {"{a};[opt{b}", "{a}", 4},
        {"{a};{b", "{a}", 4},
        {"x]y", "", 1},
        {"[a}", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(classsheet::WritePackageItems(classsheet::ReadPackageItems(c.text), "|"), c.items);
        EXPECT_EQ(classsheet::UnbalancedAt(c.text), c.unbalancedAt);
    }
}

TEST(ClassSheetText, PackageListFileOffersTheSectionOfTheClass)
{
    const fs::path file = fs::temp_directory_path() / ("lw-packages-" + std::to_string(::getpid()) + ".lst");
    std::ofstream(file) << "[Book]\nbookpkg\n[ARTICLE]\namsmath  \n\ngraphicx\n[report]\nreportpkg\n";
    struct Case {
        const char* className;
        std::vector<std::string> offered;
    } cases[] = {
        {"article", {"amsmath", "graphicx"}},
        {"book", {"bookpkg"}},
        {"letter", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(classsheet::ReadPackageListFile(file.string(), c.className), c.offered) << c.className;
    EXPECT_TRUE(classsheet::ReadPackageListFile((file.string() + ".missing"), "article").empty());
    fs::remove(file);
}

// One thing a person does in a dialog the sheet opens: the answer the
// dialog gets.
using Step = std::function<int(QDialog&)>;

class ClassOptionsSheet : public app_test::DocumentWindows {
protected:
    void TearDown() override
    {
        SetViewModalHook(nullptr);
        DocumentWindows::TearDown();
    }
    // How many messages shown so far say that brackets do not pair.
    int UnbalancedMessages() const
    {
        return static_cast<int>(std::count_if(shown_.begin(), shown_.end(), [](const std::string& text) {
            return text.find("are not balanced in [opt{xcolor}:") != std::string::npos ||
                   text.find("are not balanced in 11pt,[draft:") != std::string::npos;
        }));
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = documents_ + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    // Runs Document > Class Options with the steps answering the dialogs it
    // opens in order (the sheet first); the number of dialogs opened.
    int Run(std::vector<Step> steps)
    {
        std::size_t next = 0;
        SetViewModalHook([&](QDialog& dialog) {
            if (next >= steps.size()) return 0;
            return steps[next++](dialog);
        });
        EXPECT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kClassOptions));
        SetViewModalHook(nullptr);
        return static_cast<int>(next);
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The lines of the saved file before \begin{document}.
    static std::string Head(const std::string& path)
    {
        const std::string text = ReadFile(path);
        std::string head;
        std::istringstream lines(text.substr(0, text.find("\\begin{document}")));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("\\documentclass", 0) == 0 || line.rfind("\\usepackage", 0) == 0) head += line + "\n";
        }
        return head;
    }
};

CLaTeXClassDialog& Sheet(QDialog& dialog) { return dynamic_cast<CLaTeXClassDialog&>(dialog); }

// Answers of the sub-dialogs the pages open.
Step PickerAnswers(const char* options)
{
    return [options](QDialog& dialog) {
        auto& picker = dynamic_cast<CClassOptionPickerDlg&>(dialog);
        picker.Text()->setText(options);
        picker.accept();
        return dialog.result();
    };
}
Step TextAnswers(const char* text, bool flag)
{
    return [text, flag](QDialog& dialog) {
        auto& edit = dynamic_cast<CPackageTextDlg&>(dialog);
        edit.Editor()->setPlainText(text);
        edit.Check()->setChecked(flag);
        edit.accept();
        return dialog.result();
    };
}

}  // namespace

// Each case runs the sheet once over a document, a person's steps on the
// pages, then OK; the saved file's class and package lines follow.
TEST_F(ClassOptionsSheet, EditsRewriteTheClassLineAndPackageLines)
{
    struct Case {
        const char* name;
        const char* head;  // the document's class and package lines
        // Work on the pages; sub-dialog answers are queued in answers.
        std::function<void(CLaTeXClassDialog&)> work;
        std::vector<Step> answers;
        const char* saved;
    };
    const auto packages = [](CLaTeXClassDialog& sheet) {
        EXPECT_TRUE(sheet.SetActivePage(1));
        return sheet.PackagePage();
    };
    const auto select = [](CPkgOpts* page, const char* name) {
        const auto found = page->List()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        page->List()->setCurrentItem(found.front());
    };
    const Case cases[] = {
        {"class option added by typing",
         "\\documentclass{article}\n",
         [](CLaTeXClassDialog& sheet) { sheet.ClassPage()->Options()->setText("12pt,a4paper"); },
         {},
         "\\documentclass[12pt,a4paper]{article}\n"},
        {"class option removed in the options dialog",
         "\\documentclass[12pt,twocolumn]{article}\n",
         [](CLaTeXClassDialog& sheet) { sheet.ClassPage()->OnModify(); },
         {PickerAnswers("twocolumn")},
         "\\documentclass[twocolumn]{article}\n"},
        {"package with options set",
         "\\documentclass{article}\n\\usepackage{geometry}\n",
         [&](CLaTeXClassDialog& sheet) {
             CPkgOpts* page = packages(sheet);
             select(page, "geometry");
             page->EditOptions();
             EXPECT_EQ(page->Options()->text().toStdString(), "margin=2cm");
         },
         {PickerAnswers("margin=2cm")},
         "\\documentclass{article}\n\\usepackage[margin=2cm]{geometry}\n"},
        {"package removed, every occurrence",
         "\\documentclass{article}\n\\usepackage{amsmath}\n\\usepackage{xcolor}\n\\usepackage[fleqn]{amsmath}\n",
         [&](CLaTeXClassDialog& sheet) {
             CPkgOpts* page = packages(sheet);
             ASSERT_EQ(page->List()->count(), 2);  // one entry a name
             select(page, "amsmath");
             page->RemovePackage();
             EXPECT_EQ(page->List()->count(), 1);
         },
         {},
         "\\documentclass{article}\n\\usepackage{xcolor}\n"},
        {"packages moved down and up",
         "\\documentclass{article}\n\\usepackage{amsmath}\n\\usepackage{xcolor}\n\\usepackage{graphicx}\n",
         [&](CLaTeXClassDialog& sheet) {
             CPkgOpts* page = packages(sheet);
             select(page, "amsmath");
             page->MoveDown();
             page->MoveDown();
             page->MoveDown();  // already last: nothing
             select(page, "graphicx");
             page->MoveUp();
         },
         {},
         "\\documentclass{article}\n\\usepackage{graphicx}\n\\usepackage{xcolor}\n\\usepackage{amsmath}\n"},
        {"list edited as text, unknown package kept",
         "\\documentclass{article}\n\\usepackage{amsmath}\n",
         [&](CLaTeXClassDialog& sheet) {
             CPkgOpts* page = packages(sheet);
             page->EditAsText();
             EXPECT_TRUE(page->PackagesFlag());
             EXPECT_EQ(page->List()->count(), 3);
         },
         {TextAnswers("[utf8]{inputenc}\n{amsmath}\n[strange=1]{nosuchpackagexyz}\n", true)},
         "\\documentclass{article}\n\\usepackage[utf8]{inputenc}\n\\usepackage{amsmath}\n"
         "\\usepackage[strange=1]{nosuchpackagexyz}\n"},
        {"list edited into nothing",
         "\\documentclass{article}\n\\usepackage{amsmath}\n",
         [&](CLaTeXClassDialog& sheet) { packages(sheet)->EditAsText(); },
         {TextAnswers("", false)},
         "\\documentclass{article}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("sheet.tex", std::string(c.head) + "\\begin{document}\nWords.\n\\end{document}\n");
        ASSERT_TRUE(Start({path}));
        LumenwriteDoc* document = app_->Documents().front();
        ASSERT_TRUE(document->IsCommandEnabled(viewcmd::kClassOptions));
        ASSERT_FALSE(document->IsModified());
        std::vector<Step> steps{[&](QDialog& dialog) {
            c.work(Sheet(dialog));
            Sheet(dialog).OnOK();
            return dialog.result();
        }};
        steps.insert(steps.end(), c.answers.begin(), c.answers.end());
        // The sub-dialogs run inside the sheet's step: all are answered.
        EXPECT_EQ(Run(steps), static_cast<int>(steps.size()));
        EXPECT_TRUE(document->IsModified());
        ASSERT_TRUE(document->OnFileSave());
        EXPECT_EQ(Head(path), c.saved) << ReadFile(path);
        app_.reset();
    }
    EXPECT_EQ(UnbalancedMessages(), 0);
}

// Cancel, and options whose brackets do not pair: the document keeps its
// class line, the message names the fault, and the typed text is not lost.
TEST_F(ClassOptionsSheet, CancelAndUnbalancedBracketsChangeNothing)
{
    const std::string head = "\\documentclass[11pt]{article}\n\\usepackage{amsmath}\n";
    const std::string path = Write("keep.tex", head + "\\begin{document}\nWords.\n\\end{document}\n");
    ASSERT_TRUE(Start({path}));
    LumenwriteDoc* document = app_->Documents().front();

    // Cancel after typing.
    Run({[](QDialog& dialog) {
        Sheet(dialog).ClassPage()->Options()->setText("twocolumn");
        Sheet(dialog).OnCancel();
        return dialog.result();
    }});
    EXPECT_FALSE(document->IsModified());

    // OK with "11pt,[draft": refused with the message, the sheet stays open
    // with the text as typed; corrected, it is taken.
    Run({[&](QDialog& dialog) {
        CLaTeXClassDialog& sheet = Sheet(dialog);
        sheet.ClassPage()->Options()->setText("11pt,[draft");
        sheet.OnOK();
        EXPECT_EQ(UnbalancedMessages(), 1);
        EXPECT_EQ(dialog.result(), 0);
        EXPECT_EQ(sheet.ClassPage()->Options()->text().toStdString(), "11pt,[draft");
        // Neither may the packages page be reached with it.
        EXPECT_FALSE(sheet.SetActivePage(1));
        EXPECT_EQ(UnbalancedMessages(), 2);
        sheet.OnCancel();
        return dialog.result();
    }});
    EXPECT_FALSE(document->IsModified());

    // The package list as text with an unclosed group: the text dialog
    // stays open on it; cancelled, the list is as before.
    Run({[&](QDialog& dialog) {
             CLaTeXClassDialog& sheet = Sheet(dialog);
             EXPECT_TRUE(sheet.SetActivePage(1));
             sheet.PackagePage()->EditAsText();
             EXPECT_EQ(sheet.PackagePage()->List()->count(), 1);
             sheet.OnOK();
             return dialog.result();
         },
         [&](QDialog& dialog) {
             auto& edit = dynamic_cast<CPackageTextDlg&>(dialog);
             edit.Editor()->setPlainText("{amsmath}\n[opt{xcolor}\n");
             edit.accept();
             EXPECT_EQ(dialog.result(), 0);
             EXPECT_EQ(edit.Editor()->toPlainText().toStdString(), "{amsmath}\n[opt{xcolor}\n");
             edit.reject();
             return dialog.result();
         }});
    EXPECT_EQ(UnbalancedMessages(), 3);
    ASSERT_TRUE(document->OnFileSave());
    EXPECT_EQ(Head(path), head);
}

// A \documentstyle line has no packages page.
TEST_F(ClassOptionsSheet, OlderClassLineHasOnlyTheClassPage)
{
    const std::string path = Write("old.tex", "\\documentstyle[12pt]{article}\n\\begin{document}\nWords.\n\\end{document}\n");
    ASSERT_TRUE(Start({path}));
    int pages = -1;
    std::string options;
    Run({[&](QDialog& dialog) {
        pages = Sheet(dialog).PageCount();
        options = Sheet(dialog).ClassPage()->Options()->text().toStdString();
        Sheet(dialog).OnCancel();
        return dialog.result();
    }});
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(options, "12pt");
}

// The chooser offers the packages the settings' list file names for the
// class; the chosen one is added once and given an option; a class option
// is taken away and another put in; the saved file typesets with them (the
// colour used is one the package's option brings, the size the class
// option's).
TEST_F(ClassOptionsSheet, AddedPackageAndOptionTypeset)
{
    const std::string path = Write("typeset.tex", "\\documentclass[twocolumn]{article}\n\\begin{document}\n"
                                                  "Words $x^2$ \\textcolor{ForestGreen}{in green}.\n\\end{document}\n");
    Write("packages.lst", "[article]\namsmath\nxcolor\n");
    ASSERT_TRUE(Start({path}));
    IniDbase* settings = CLWZPropertySheet::Settings();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->WriteString(726, 729, TextString(documents_.c_str()), 2));
    ASSERT_TRUE(settings->WriteString(641, 648, "packages.lst", 2));
    LumenwriteDoc* document = app_->Documents().front();
    std::vector<std::string> offered;
    const auto choose = [&offered](const char* name) {
        return [&offered, name](QDialog& dialog) {
            auto& chooser = dynamic_cast<CPackageChooserDlg&>(dialog);
            offered.clear();
            for (int i = 0; i < chooser.List()->count(); ++i) offered.push_back(chooser.List()->item(i)->text().toStdString());
            chooser.List()->setCurrentRow(static_cast<int>(std::find(offered.begin(), offered.end(), name) - offered.begin()));
            chooser.accept();
            return dialog.result();
        };
    };
    EXPECT_EQ(Run({[](QDialog& dialog) {
                       CLaTeXClassDialog& sheet = Sheet(dialog);
                       sheet.ClassPage()->Options()->setText("12pt");
                       EXPECT_TRUE(sheet.SetActivePage(1));
                       sheet.PackagePage()->AddPackage();
                       sheet.PackagePage()->AddPackage();  // the same again: only selected
                       EXPECT_EQ(sheet.PackagePage()->List()->count(), 1);
                       sheet.PackagePage()->EditOptions();
                       sheet.OnOK();
                       return dialog.result();
                   },
                   choose("xcolor"), choose("xcolor"), PickerAnswers("dvipsnames")}),
              4);
    EXPECT_EQ(offered, (std::vector<std::string>{"amsmath", "xcolor"}));
    ASSERT_TRUE(document->OnFileSave());
    EXPECT_EQ(Head(path), "\\documentclass[12pt]{article}\n\\usepackage[dvipsnames]{xcolor}\n");
    app_.reset();

    if (lw::proc::FindProgram("pdflatex").empty()) GTEST_SKIP() << "pdflatex is not installed";
    fs::create_directories(documents_ + "/out");
    lw::proc::StartOptions options;
    options.argv = {"pdflatex", "-interaction=nonstopmode", "-output-directory=" + documents_ + "/out", path};
    options.workingDir = documents_;
    options.setEnv = {{"TEXINPUTS", std::string(LW_RUNTIME_DIR) + ":"}};
    auto pdflatex = lw::proc::Process::Start(options);
    ASSERT_TRUE(pdflatex && pdflatex->Wait(120000));
    const std::string log = ReadFile(documents_ + "/out/typeset.log");
    EXPECT_NE(log.find("Output written"), std::string::npos) << log;
    EXPECT_NE(log.find("xcolor.sty"), std::string::npos) << log;
    EXPECT_NE(log.find("size12.clo"), std::string::npos) << log;
    EXPECT_NE(log.find("dvipsnam.def"), std::string::npos) << log;
    EXPECT_EQ(log.find("\n!"), std::string::npos) << log;
    EXPECT_EQ(log.find("Undefined color"), std::string::npos) << log;
}
