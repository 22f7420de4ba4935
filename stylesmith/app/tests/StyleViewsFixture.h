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
            colour = 0x00ff80u;   // R:128 G:255 B:0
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

}  // namespace stylesmith_ui_test
