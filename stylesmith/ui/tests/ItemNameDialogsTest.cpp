// The item name dialogs: which names a new item may take, and the quick
// element's two items.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "../../model/tests/StyleTestSupport.h"
#include "ItemNameDialogs.h"
#include "PropertySheet.h"

namespace {

// The arguments are static because QApplication keeps referring to them. An instance that already
// exists in the process is reused.
QApplication& NamesApp()
{
    static int argc = 1;
    static char name[] = "stylesmith_sheets_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    return *qApp;
}

class ItemNameDialogsTest : public StyleTest {
protected:
    void SetUp() override
    {
        NamesApp();
        StyleTest::SetUp();
        ASSERT_TRUE(Read(TestFile("article.sty")));
    }
    void TearDown() override
    {
        SetDialogRunner(nullptr);
        StyleTest::TearDown();
    }
};

TEST_F(ItemNameDialogsTest, ANewItemNameIsLettersOnlyAndOkNeedsText)
{
    struct Case {
        const char* typed;
        bool accepted;
    };
    // A space, a digit and accented letters (the last case, in UTF-8) are each refused, so only
    // plain unaccented letters pass.
    for (const Case& c : {Case{"Chapter", true}, Case{"My item", false}, Case{"item2", false}, Case{"\xc3\xa9t\xc3\xa9", false}}) {
        SCOPED_TRACE(c.typed);
        // Each case looks only at its own warnings, so those of the case before must go.
        warnings.clear();
        CNewItemName dialog;
        EXPECT_FALSE(dialog.okButton->isEnabled());
        dialog.nameEdit->setText(QString::fromUtf8(c.typed));
        // The button depends only on the field not being empty. The name itself is checked on the
        // click, so a refused name can still be submitted; it then gives a warning and leaves the
        // dialog unaccepted.
        EXPECT_TRUE(dialog.okButton->isEnabled());
        dialog.okButton->click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(warnings.empty(), c.accepted);
        if (c.accepted) { EXPECT_EQ(dialog.m_strName, c.typed); }
        dialog.nameEdit->clear();
        EXPECT_FALSE(dialog.okButton->isEnabled());
    }
}

TEST_F(ItemNameDialogsTest, AQuickElementMakesAVariableAndADisplayElementShowingIt)
{
    const std::size_t before = style.Items().size();
    CQuickEltDlg dialog;
    // A counter's name is taken, whatever its kind; nothing is made.
    dialog.docVarEdit->setText("section");
    dialog.dispEltEdit->setText("ShowAuthor");
    dialog.okButton->click();
    EXPECT_EQ(warnings.back(), "The Document Variable name is already in use.");
    // The display element name stays filled in, so the blank variable name alone causes the second
    // refusal.
    dialog.docVarEdit->clear();
    dialog.okButton->click();
    EXPECT_EQ(warnings.back(), "Please don't leave anything blank.");
    // Neither refusal may leave half of the pair behind, such as the display element without its
    // variable.
    EXPECT_EQ(style.Items().size(), before);

    dialog.docVarEdit->setText("Author");
    dialog.okButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    auto* variable = dynamic_cast<CDocumentVariable*>(style.FindItem("Author"));
    auto* element = dynamic_cast<CDisplayElement*>(style.FindItem("ShowAuthor"));
    ASSERT_TRUE(variable && element);
    EXPECT_EQ(variable->Default.Value(), "Default value for Author");
    std::string components;
    // The component text ends in a blank because GetText writes one after a name.
    element->Components.GetText(components);
    EXPECT_EQ(components, "Author ");
}

}  // namespace
