// "ltxport.dat" made from its template with the chosen \U line.
#include <gtest/gtest.h>


#include "PortableSettingsFile.h"
#include "TypesetPass.h"
#include "TypesetTestSupport.h"

namespace {

using namespace lw::typeset;
using namespace typesettest;

TEST(PortableSettingsFile, Regeneration)
{
    // Lines outside the markers are copied with CR LF ends. What stood between the markers gives
    // way to both lines, the one not chosen being switched off by a "%".
    const struct {
        const char* name;
        const char* tpl;
        bool keep;
        // False does not mean that nothing was written: without the end marker the call fails, yet
        // the .dat file holds the template with its bare LF ends.
        bool ok;
        const char* dat;
    } cases[] = {
        {"keeping line active, old block lines dropped", "a\n%ZKSBeginConfigureUmacro\nold line\n%ZKSEndConfigureUmacro\nb\n", true, true,
         "a\r\n%ZKSBeginConfigureUmacro\r\nKEEP\r\n%BOX\r\n%ZKSEndConfigureUmacro\r\nb\r\n"},
        {"box line active", "%ZKSBeginConfigureUmacro\n%ZKSEndConfigureUmacro\n", false, true,
         "%ZKSBeginConfigureUmacro\r\n%KEEP\r\nBOX\r\n%ZKSEndConfigureUmacro\r\n"},
        {"no begin marker: a copy with CR LF", "x\ny\n", true, true, "x\r\ny\r\n"},
        {"no end marker: the template unchanged", "x\n%ZKSBeginConfigureUmacro\nin\n", true, false, "x\n%ZKSBeginConfigureUmacro\nin\n"},
    };
    for (const auto& c : cases) {
        ScratchFolder scratch;
        WriteFile(scratch.Path() / "ltxport.tpl", c.tpl);
        // The old content has to be replaced in every case, including the failing one.
        WriteFile(scratch.Path() / "ltxport.dat", "previous");
        EXPECT_EQ(RegenerateUmacroFile(scratch.Path().string(), c.keep, "KEEP", "BOX"), c.ok) << c.name;
        EXPECT_EQ(ReadFile(scratch.Path() / "ltxport.dat"), c.dat) << c.name;
        EXPECT_FALSE(fs::exists(scratch.Path() / "ltxport.dat.part")) << c.name;
    }
}


TEST(PortableSettingsFile, SwitchWritesOnlyWhenItChangesAndUsesTheDefaultLines)
{
    ScratchFolder scratch;
    WriteFile(scratch.Path() / "ltxport.dat", "%ZKSBeginConfigureUmacro\n%ZKSEndConfigureUmacro\n");
    // Only the filter's file is there: the template is made as its copy.
    ASSERT_TRUE(PrepareUmacroTemplate(scratch.Path().string()));
    EXPECT_EQ(ReadFile(scratch.Path() / "ltxport.tpl"), "%ZKSBeginConfigureUmacro\n%ZKSEndConfigureUmacro\n");
    MapSettings settings;
    // The stored "0" equals the switch asked for next, so that call returns false and leaves the
    // file alone. A rewrite would show, since it would bring CR LF ends and the two lines.
    settings.values[{751, 766, 0}] = "0";
    EXPECT_FALSE(ApplyUmacroSwitch(settings, scratch.Path().string(), false));
    EXPECT_EQ(ReadFile(scratch.Path() / "ltxport.dat"), "%ZKSBeginConfigureUmacro\n%ZKSEndConfigureUmacro\n");
    EXPECT_TRUE(ApplyUmacroSwitch(settings, scratch.Path().string(), true));
    // The extra parentheses keep the commas inside the braces from splitting the macro's argument.
    EXPECT_EQ((settings.values[{751, 766, 0}]), "1");
    // The new text is built from the template made above, with the keeping line active because the
    // switch is now on.
    EXPECT_EQ(ReadFile(scratch.Path() / "ltxport.dat"),
              std::string("%ZKSBeginConfigureUmacro\r\n") + kUmacroKeepLine + "\r\n%" + kUmacroBoxLine + "\r\n%ZKSEndConfigureUmacro\r\n");
    // With no folder there is nothing to copy a template from, so the call reports failure.
    EXPECT_FALSE(PrepareUmacroTemplate((scratch.Path() / "none").string()));
}

}  // namespace
