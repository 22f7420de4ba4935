// The sub-document dialog: only fitting files are offered, unfit ones are
// refused with their message, a new file is accepted.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>

#include "AppAlerts.h"
#include "AppResources.h"
#include "SubDocumentDlg.h"
#include "TypesetTestSupport.h"
#include "UiTestSupport.h"

namespace {

using typesettest::WriteFile;


TEST(SubDocumentDlg, OffersAndRefusesByTheParentLink)
{
    App();
    typesettest::ScratchFolder scratch;
    const auto root = scratch.Path();
    const std::string master = (root / "master.tex").string();
    WriteFile(master, "\\documentclass{book}\n");
    WriteFile(root / "ch1.tex", "%WYRDATA{LaTeXparent=0,0,master.tex}\n");
    WriteFile(root / "other.tex", "%WYRDATA{LaTeXparent=0,0,thesis.tex}\n");
    WriteFile(root / "wrong.tex", "%WYRDATA{LaTeXparent=1,1,master.tex}\n");
    WriteFile(root / "plain.tex", "\\section{x}\n");
    typesettest::AlertRecorder answers;
    CSubDocumentDlg dialog(nullptr, GetAppResourceHandle(), master, false, false, "", "");
    // The scratch folder's name may hold characters TeX does not read: the
    // notice about such a name is confirmed unless a case says otherwise.
    bool confirm = true;
    std::vector<std::string> askedFor;
    dialog.confirmTexName = [&] {
        askedFor.push_back(dialog.Files()->currentText().toStdString());
        return confirm;
    };
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Insert Sub-document");
    std::vector<std::string> offered;
    for (int i = 0; i < dialog.Files()->count(); ++i) offered.push_back(dialog.Files()->itemText(i).toStdString());
    EXPECT_EQ(offered, (std::vector<std::string>{"ch1.tex", "other.tex"}));

    const struct {
        const char* typed;
        unsigned alert;
    } refused[] = {{"MASTER.tex", 5191}, {"plain", 5118}, {"wrong", 5195}, {"other", 5173}};
    for (const auto& r : refused) {
        answers.ids.clear();
        dialog.Files()->setCurrentText(r.typed);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << r.typed;
        EXPECT_EQ(answers.ids, (std::vector<unsigned>{r.alert})) << r.typed;
    }
    EXPECT_FALSE(dialog.ChooseFolder("/elsewhere"));
    EXPECT_EQ(answers.ids.back(), 5172u);

    // A name TeX cannot read is asked about; not confirmed, the dialog
    // stays with nothing told besides.
    answers.ids.clear();
    askedFor.clear();
    confirm = false;
    dialog.Files()->setCurrentText("my chapter");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(askedFor, (std::vector<std::string>{"my chapter"}));
    EXPECT_TRUE(answers.ids.empty());

    confirm = true;
    dialog.Files()->setCurrentText("chapter2");
    dialog.ExcludeBox()->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(answers.ids.empty());
    EXPECT_TRUE(dialog.Exclude());
    EXPECT_EQ(dialog.FileName(), "chapter2");
    EXPECT_EQ(dialog.SubDocumentPath(false), (root / "chapter2.tex").string());
    EXPECT_EQ(dialog.RelativePath(), "chapter2.tex");
    EXPECT_EQ(dialog.FieldText(), "Sub-document (left out)");
}

}  // namespace
