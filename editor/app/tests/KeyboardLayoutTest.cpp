// Keyboard layouts, code pages and the input method's state per window.
#include <gtest/gtest.h>

#include <QWidget>

#include "AppTestSupport.h"
#include "KeyboardLayout.h"

namespace {

// The charset is looked up from the row's code page, not from the first call's result, so a wrong
// locale mapping does not also fail the charset check. An encoding suffix makes no difference
// (de_DE.UTF-8 gives 1252), and "C" has no code page: 0, with charset 1.
TEST(KeyboardLayout, LocalesGiveTheirCodePagesAndCharsets)
{
    struct Case {
        const char* locale;
        unsigned codePage;
        int charset;
    } cases[] = {
        {"en_US", 1252, 0},   {"de_DE.UTF-8", 1252, 0}, {"ru_RU", 1251, 204}, {"pl", 1250, 238},
        {"el_GR", 1253, 161}, {"tr_TR", 1254, 162},     {"he_IL", 1255, 177}, {"ar_EG", 1256, 178},
        {"lt_LT", 1257, 186}, {"vi_VN", 1258, 163},     {"th_TH", 874, 222},  {"ja_JP", 932, 128},
        {"zh_CN", 936, 134},  {"zh_TW", 950, 136},      {"ko_KR", 949, 129},  {"C", 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocaleAnsiCodePage(c.locale), c.codePage) << c.locale;
        EXPECT_EQ(CodePageCharset(c.codePage), c.charset) << c.locale;
    }
    // The result is a bit mask: 1252 sets bit 0, and 932 sets bit 17, which is 0x20000.
    EXPECT_EQ(CodePageBits(1252), 1u);
    EXPECT_EQ(CodePageBits(932), 0x20000u);
    EXPECT_TRUE(IsCompositionLanguage("ja_JP"));
    EXPECT_FALSE(IsCompositionLanguage("ru_RU"));
}

TEST(KeyboardLayout, TheLayoutCodePageFollowsTheLayoutAndIsNeverInvalid)
{
    KeyboardLayoutManager manager(1252);
    int charset = -1;
    unsigned codePage = 0;
    manager.GetLayoutCharsetAndCodePage(charset, codePage);
    EXPECT_EQ(codePage, 1252u);
    manager.SetKeyboardLayout("ru_RU");
    EXPECT_EQ(manager.LayoutCodePage(), 1251u);
    int system = -1, layout = -1;
    manager.GetCharsets(system, layout);
    EXPECT_EQ(system, 0);
    EXPECT_EQ(layout, 204);
    // The layout before this was Russian with 1251, so 1252 shows that the old page is not kept
    // either.
    manager.SetKeyboardLayout("C");
    EXPECT_EQ(manager.LayoutCodePage(), 1252u) << "an unknown language takes the system code page";
    EXPECT_FALSE(manager.IsDoubleByteSystem());
    EXPECT_TRUE(KeyboardLayoutManager(932).IsDoubleByteSystem());
}

TEST(KeyboardLayout, AttachingTwiceSavesTheWindowsOwnStateOnce)
{
    app_test::Qt();
    KeyboardLayoutManager manager(1252);
    QWidget window;
    // The window starts with input methods off, so its own state differs from the attached one.
    // Had the second attach saved the state again, it would have saved "on", and the restore could
    // not turn it off.
    window.setAttribute(Qt::WA_InputMethodEnabled, false);
    EXPECT_FALSE(manager.AttachSharedContext(nullptr));
    EXPECT_FALSE(manager.RestoreOwnContext(&window));
    EXPECT_TRUE(manager.AttachSharedContext(&window));
    EXPECT_TRUE(manager.IsImeOpen(&window));
    EXPECT_TRUE(manager.AttachSharedContext(&window));
    EXPECT_EQ(manager.SavedContextCount(), 1);
    EXPECT_TRUE(manager.RestoreOwnContext(&window));
    EXPECT_FALSE(manager.IsImeOpen(&window));
    EXPECT_TRUE(manager.SetImeOpen(&window, true));
    EXPECT_TRUE(manager.SetImeOpen(&window, true));
    // The call reports false, yet the height and the point are still recorded as properties of the
    // window, the negative height unchanged.
    EXPECT_FALSE(manager.PlaceComposition(&window, -12, 30, 40));
    EXPECT_EQ(window.property("lwCompositionHeight").toInt(), -12);
    EXPECT_EQ(window.property("lwCompositionPoint").toPoint(), QPoint(30, 40));
}

}  // namespace
