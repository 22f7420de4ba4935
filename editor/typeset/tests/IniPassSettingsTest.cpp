// Pass records stored in the settings database and read back, with their
// instances, a variable and the deletion of a whole key.
#include <gtest/gtest.h>

#include <cstdlib>

#include "IniPassSettings.h"
#include "TypesetPassList.h"
#include "TypesetTestSupport.h"
#include "platform/registry/Registry.h"
#include "settings/IniDbase.h"

namespace {

using namespace lw::typeset;

TEST(IniPassSettings, RecordsRoundTripThroughTheDatabase)
{
    typesettest::ScratchFolder folder;
    // Both roots are pointed into the scratch folder before the database is opened, so the records
    // written below land there and not in the user's own settings.
    lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (folder.Path() / "user.reg").c_str());
    lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), (folder.Path() / "machine.reg").c_str());
    setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
    {
        IniDbase db(nullptr, FileSpec(), FileSpec(), FileSpec(), TextString("Software\\Lumenwrite Typeset Test"), TextString("1.0"));
        IniPassSettings settings(db);
        // Instance 3 is written before 1, so finding id 1 at the front later shows that the order
        // comes from the ids, not from the writes.
        ASSERT_TRUE(settings.Write(824, 829, 3, "PDF,pdf,T,pdflatex,%x %f"));
        ASSERT_TRUE(settings.Write(824, 829, 1, "DVI,dvi,T,latex,%x %f"));
        std::string value;
        ASSERT_TRUE(settings.Read(824, 829, 3, value));
        EXPECT_EQ(value, "PDF,pdf,T,pdflatex,%x %f");
        EXPECT_FALSE(settings.Read(824, 829, 2, value));
        // Load gets no section or key, so the count of 2 also checks that the formatter kind maps
        // to 824 and 829.
        TypesetPassList list(kFormatterPass, &settings);
        list.Load();
        ASSERT_EQ(list.Count(), 2u);
        EXPECT_EQ(list.Records().front()->Id(), 1);
        EXPECT_EQ(list.Records().back()->OutputKind(), "pdf");
        settings.DeleteAll(824, 829);
        EXPECT_TRUE(settings.Instances(824, 829).empty());
    }
    // The block above has already destroyed the database, and folder still exists here.
    lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (folder.Path() / "gone/user.reg").c_str());
    lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), (folder.Path() / "gone/machine.reg").c_str());
}

}  // namespace
