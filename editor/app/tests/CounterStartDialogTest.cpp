// The counter start dialogs in the running program: the first two
// counters from slot 7, the others (standard ones and those the preamble
// defines) in the list dialog, a bad number refused with its message, and
// OK writing slot 7 and the preamble's block.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "CounterStartDialogs.h"
#include "DocumentProperties.h"
#include "DocumentWindowFixture.h"
#include "SpinEdit.h"
#include "ViewDialogs.h"

namespace {

using app_test::DocumentWindows;

void SetText(DocumentProperties& properties, int slot, const std::string& text)
{
    properties.SetSlot(slot, text.c_str(), static_cast<int>(text.size()), DocumentProperties::kKindText, true);
}

std::string Text(const DocumentProperties& properties, int slot)
{
    TextString text;
    return properties.GetSlotString(slot, text) ? std::string(text.c_str()) : std::string("(none)");
}

TEST_F(DocumentWindows, CounterStartValuesAreEditedAndWrittenIntoThePreamble)
{
    ASSERT_TRUE(Start({}));
    DocumentProperties properties;
    SetText(properties, 7, "section:2,page:5,step:4");
    SetText(properties, 5, "\\newcounter{step}\n\\newtheorem{lemma}{Lemma}\n");
    CCounterStartDlg dialog(nullptr, properties);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Counter Start Values");
    EXPECT_EQ(dialog.First()->text().toStdString(), "2");
    EXPECT_EQ(dialog.Second()->text().toStdString(), "5");
    // Each label's Alt+letter reaches the number field built in its
    // field's place.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text().contains('&')) {
            EXPECT_TRUE(label->buddy() == dialog.First() || label->buddy() == dialog.Second()) << label->text().toStdString();
        }

    // The other counters: the list's own first, then the standard ones and
    // the preamble's, each at 1; a number typed rewrites its entry.
    std::vector<std::string> entries;
    std::string shownFirst;
    SetViewModalHook([&](QDialog& shown) {
        auto* list = dynamic_cast<CCounterListDlg*>(&shown);
        if (!list) return int(QDialog::Rejected);
        for (int i = 0; i < list->List()->count(); ++i) entries.push_back(list->List()->item(i)->text().toStdString());
        shownFirst = list->Value()->text().toStdString();
        list->List()->setCurrentRow(list->List()->count() - 1);
        list->Value()->setText("6");
        list->accept();
        return list->result();
    });
    dialog.EditOtherCounters();
    SetViewModalHook(nullptr);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), "step\t4");
    EXPECT_EQ(shownFirst, "4");
    EXPECT_EQ(entries.back(), "lemma\t1");
    EXPECT_NE(std::find(entries.begin(), entries.end(), "chapter\t1"), entries.end());
    EXPECT_EQ(dialog.Counters().back(), (counterstart::Counter{"lemma", 6}));

    // A start value that is no number stays in the dialog with its message.
    dialog.First()->setText("x1");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_.front().find("the first section number"), std::string::npos) << shown_.front();
    EXPECT_EQ(Text(properties, 7), "section:2,page:5,step:4") << "nothing written yet";

    dialog.First()->setText("7");
    dialog.Second()->setText("30");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.Changed());
    EXPECT_EQ(Text(properties, 7), "section:7,page:30,step:4,lemma:6");
    const std::string preamble = Text(properties, 5);
    EXPECT_EQ(preamble.substr(0, preamble.find('%')), "\\newcounter{step}\n\\newtheorem{lemma}{Lemma}\n");
    const std::string block = preamble.substr(preamble.find('\n', preamble.find('%')) + 1);
    EXPECT_EQ(block, "\\setcounter{section}{6}\n\\setcounter{page}{30}\n\\setcounter{step}{3}\n\\setcounter{lemma}{5}\n");
}

}  // namespace
