// What the tests of the item views share: a style in a folder of its own
// (the style file, the shell and CST folders, the user's settings), the
// program's hooks answered by the test (warnings kept, every question
// answered No, the colour chooser's colour R:128 G:255 B:0), and all of it
// put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <QListWidget>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ItemChooser.h"
#include "PropertySheet.h"
#include "StyleDocument.h"
#include "StyleItems.h"
#include "StyleSettings.h"
#include "StylesmithFrame.h"
#include "UiTestSupport.h"
#include "platform/registry/Registry.h"

namespace stylesmith_ui_test {

class StyleViewsFixture : public ::testing::Test {
protected:
    // The style's file name in the folder and its text: by default the
    // test data's style with an item of every kind.
    virtual std::string StyleName() const { return "everykind.sty"; }
    virtual std::string StyleText() const { return Contents(std::string(LW_TESTDATA_DIR) + "/stylesmith/everykind.sty"); }

    void SetUp() override
    {
        App();
        char pattern[] = "/tmp/stylesmith-views-XXXXXX";
        folder = mkdtemp(pattern);
        SetCstFolder(folder);
        SetShellsFolder(folder);
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (folder + "/user.reg").c_str());
        SetWarningSink([this](const std::string& t) { warnings.push_back(t); });
        afx::SetMessageBoxHook([](const std::string&, const std::string&, unsigned) { return afx::IDNO; });
        SetColourChooser([](QWidget*, unsigned& colour) {
            colour = 0x00ff80u;  // R:128 G:255 B:0
            return true;
        });
        RegisterStandardHandlers();
        SetStyleFileVersion(0);
        path = folder + "/" + StyleName();
        original = StyleText();
        WriteFileAtomically(path, original);
    }
    void TearDown() override
    {
        SetDialogRunner(nullptr);
        SetColourChooser(nullptr);
        afx::SetMessageBoxHook(nullptr);
        SetWarningSink(nullptr);
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), "");
        std::filesystem::remove_all(folder);
        DestroyAllStyleItems();
    }
    // Shows the item of a command's chooser by name.
    static void Choose(CStylesmithFrame& frame, const std::string& name)
    {
        QListWidget* list = frame.Chooser()->List();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().toStdString() == name) list->setCurrentRow(i);
    }

    std::string folder, path, original;
    std::vector<std::string> warnings;
};

// The text with the first occurrence of from replaced by to (a failure
// when from is not there).
inline std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The first line where two texts differ, for a readable failure.
inline std::string FirstDifference(const std::string& a, const std::string& b)
{
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const std::size_t line = a.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = line == std::string::npos ? 0 : line + 1;
    return "saved: " + a.substr(from, 80) + "\nexpected: " + b.substr(from, 80);
}

}  // namespace stylesmith_ui_test

#define EXPECT_SAME_TEXT(a, b) EXPECT_TRUE((a) == (b)) << stylesmith_ui_test::FirstDifference((a), (b))
