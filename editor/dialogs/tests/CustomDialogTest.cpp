// The dialog painter's attributes and the template rewrite, and a dialog
// made from its rewritten template.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AppResources.h"
#include "CustomDialog.h"
#include "DialogsTestSupport.h"
#include "platform/res/Resources.h"
#include "DialogIds.h"

namespace {

// Only these four fields are set; the others keep the defaults of the template type. An empty
// className stands for a control with no class of its own.
afx::DialogControlTemplate Control(std::uint16_t kind, std::uint16_t id, std::uint32_t style, const std::string& className = "")
{
    afx::DialogControlTemplate control;
    control.kind = kind;
    control.id = id;
    control.style = style;
    control.className = className;
    return control;
}

TEST(DialogPainter, ViewAttributesRewriteOnlyThePlaceholders)
{
    DialogPainter painter;
    // Id 0 makes the three values generic, so they reach both placeholders below without an entry
    // for either. A placeholder's new style is (old & and-mask) | or-mask.
    painter.SetObject(DialogPainter::kViewClass, "LumenwriteView", 0);
    painter.SetNumber(DialogPainter::kViewStyleAnd, 0x00310000, 0);
    painter.SetNumber(DialogPainter::kViewStyleOr, 0x50800000, 0);

    afx::DialogTemplate original;
    original.style = 0x80C800C0;
    original.caption = "Names";
    // 6219 and 6229 are the placeholders. 6218 and 6230 are their direct neighbours, so a match
    // that is one id too wide fails here.
    original.controls = {Control(lwp::kCtlEdit, 6218, 0x50810080), Control(lwp::kCtlEdit, 6219, 0x50B10080),
                         Control(lwp::kCtlCustom, 6229, 0x00010000, "Static"), Control(lwp::kCtlListBox, 6230, 0x50A10003),
                         Control(lwp::kCtlDefPushButton, 1, 0x50010001)};
    const afx::DialogTemplate rewritten = painter.RewriteTemplate(original);

    EXPECT_EQ(rewritten.style, original.style);
    EXPECT_EQ(rewritten.caption, original.caption);
    ASSERT_EQ(rewritten.controls.size(), original.controls.size());
    struct Case {
        std::size_t index;
        std::uint32_t style;
        const char* className;
    } cases[] = {
        {0, 0x50810080, ""},  // 6218: not a placeholder
        {1, (0x50B10080 & 0x00310000) | 0x50800000, "LumenwriteView"},  // 6219
        {2, (0x00010000 & 0x00310000) | 0x50800000, "LumenwriteView"},  // 6229: a class of its own replaced
        {3, 0x50A10003, ""},  // 6230
        {4, 0x50010001, ""},
    };
    // For 6219, 0x50B10080 & 0x00310000 leaves 0x00310000, and 0x50800000 makes it 0x50B10000: the
    // low 0x80 is lost. For 6229, 0x00010000 passes the mask and ends as 0x50810000.
    for (const Case& c : cases) {
        const auto& control = rewritten.controls[c.index];
        SCOPED_TRACE(control.id);
        EXPECT_EQ(control.style, c.style);
        EXPECT_EQ(control.className, c.className);
        // A control that is given a class must also become kCtlCustom, whatever it was before:
        // 6219 starts as an edit. The others keep their kind.
        EXPECT_EQ(control.kind, *c.className ? std::uint16_t(lwp::kCtlCustom) : original.controls[c.index].kind);
    }
}

TEST(DialogPainter, OwnValuesBeforeTheGenericOnesAndLookupsThatFindNothing)
{
    DialogPainter painter;
    std::uint32_t style = 0;
    std::string name;
    // An empty painter leaves everything as it is.
    EXPECT_FALSE(painter.ModifyControlStyle(style, 0x1234, 7));
    EXPECT_EQ(style, 0x1234u);
    EXPECT_EQ(painter.GetControlClass(name, 7), 0);

    painter.SetControlStyleMasks(0xFF00, 0x0001, 0);
    painter.SetControlStyleMasks(0x00FF, 0x1000, 7);
    painter.SetControlClass("Special", 7);
    // The third argument allows the fallback to id 0. Control 8 has no masks of its own, so it is
    // found with true and not with false.
    EXPECT_TRUE(painter.Find(DialogPainter::kStyleAnd, 8, true));
    EXPECT_FALSE(painter.Find(DialogPainter::kStyleAnd, 8, false));
    // Control 7 gets (0x1234 & 0x00FF) | 0x1000 = 0x1034, control 8 gets (0x1234 & 0xFF00) |
    // 0x0001 = 0x1201. Own masks replace the generic ones and are not combined with them.
    EXPECT_TRUE(painter.ModifyControlStyle(style, 0x1234, 7));
    EXPECT_EQ(style, 0x1034u) << "control 7's own masks";
    EXPECT_TRUE(painter.ModifyControlStyle(style, 0x1234, 8));
    EXPECT_EQ(style, 0x1201u) << "the generic masks of id 0";
    // The result is the length of the name, not the id: "Special" happens to have seven letters,
    // and "Other" below gives 5 for the same control.
    EXPECT_EQ(painter.GetControlClass(name, 7), 7);
    EXPECT_EQ(name, "Special");
    EXPECT_EQ(painter.GetControlClass(name, 8), 0) << "no generic class";
    // A placeholder's attributes are not those of other controls.
    EXPECT_FALSE(painter.Find(DialogPainter::kViewStyleAnd, 6219, true));
    // Setting again updates the entry in place.
    painter.SetControlClass("Other", 7);
    EXPECT_EQ(painter.GetControlClass(name, 7), 5);
    // Two masks for id 0, two for id 7 and one class make five; a second entry for the class would
    // make six.
    EXPECT_EQ(painter.Count(), 5u);
}

// A dialog that asks for the rewritten template, as the view dialogs do.
class PaintedDialog : public CLWZCustomDlg {
public:
    using CLWZCustomDlg::CLWZCustomDlg;
    bool UsesCustomTemplate() const override { return true; }
};

TEST(CustomDialog, MadeFromTheRewrittenTemplateOrAsTheResourcesHoldIt)
{
    dialogs_test::Qt();
    std::unique_ptr<lwp::ResModule> module = lwp::LoadResourceModule("lwz550ENU");
    ASSERT_NE(module, nullptr);
    SetAppResourceHandle(module.get());
    // The computation argument template holds a placeholder 6219.
    // With a painter but without asking for the rewrite, and asking for
    // it without a painter: the template as it is.
    CLWZCustomDlg plain(dialogid::kComputeArgumentDialog, nullptr);
    plain.SetAttributeObject(DialogPainter::kViewClass, "LumenwriteView", 0);
    ASSERT_TRUE(plain.CreateModeless(nullptr));
    EXPECT_FALSE(plain.UsesCustomTemplate());
    QWidget* field = afx::GetDlgItem(&plain, 6219);
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(field->metaObject()->className(), "QLineEdit");

    PaintedDialog unpainted(dialogid::kComputeArgumentDialog, nullptr);
    // Without attributes there is nothing to rewrite and LoadTemplate answers false, which must
    // not stop CreateModeless from using the plain template.
    EXPECT_FALSE(unpainted.LoadTemplate());
    ASSERT_TRUE(unpainted.CreateModeless(nullptr));
    EXPECT_STREQ(afx::GetDlgItem(&unpainted, 6219)->metaObject()->className(), "QLineEdit");

    PaintedDialog painted(dialogid::kComputeArgumentDialog, nullptr);
    painted.SetAttributeObject(DialogPainter::kViewClass, "LumenwriteView", 0);
    ASSERT_TRUE(painted.CreateModeless(nullptr));
    const afx::DialogTemplate& used = painted.Template();
    // The count guards the loop: if no control had the id 6219, the class check would not run at
    // all and nothing would fail.
    int placeholders = 0;
    for (const auto& control : used.controls) {
        if (control.id != 6219) continue;
        ++placeholders;
        EXPECT_EQ(control.className, "LumenwriteView");
    }
    EXPECT_EQ(placeholders, 1);
    field = afx::GetDlgItem(&painted, 6219);
    ASSERT_NE(field, nullptr);
    EXPECT_STRNE(field->metaObject()->className(), "QLineEdit");
    EXPECT_EQ(painted.windowTitle().toStdString(), "Computation");

    // No template is found under id 1, so creation has to report failure.
    CLWZCustomDlg missing(1, nullptr);
    EXPECT_FALSE(missing.CreateModeless(nullptr));
    // The handle was set from a raw pointer, so it is cleared before module frees the resources at
    // the end of the scope.
    SetAppResourceHandle(nullptr);
}

}  // namespace
