// The options' lists saved: ids renumbered without gaps, the choices
// following their records, and the two option sets apart.
#include <gtest/gtest.h>

#include "TypesetOptions.h"
#include "TypesetTestSupport.h"

namespace {

using namespace lw::typeset;
using typesettest::MapSettings;

TEST(TypesetOptions, SavingRenumbersAndKeepsTheChoices)
{
    MapSettings settings;
    settings.values[{861, 867, 3}] = "Three,dvi,xdvi,|%x %f|";
    settings.values[{861, 867, 7}] = "Seven,pdf,evince,|%x %f|";
    settings.values[{861, 867, 9}] = "Nine,pdf,okular,|%x %f|";
    settings.values[{861, 862, 0}] = "3";
    settings.values[{861, 863, 0}] = "9";
    settings.values[{861, 865, 0}] = "7";
    TypesetOptions options(settings, 0);
    EXPECT_EQ(options.Choice(kPreviewPass, false), 3);
    EXPECT_EQ(options.Choice(kPreviewPass, true), 9);
    // The author removes record 7 (chosen for PDF in set 1 only).
    auto& list = options.List(kPreviewPass);
    ASSERT_EQ(list.Count(), 3u);
    list.Erase(std::next(list.Records().begin()), std::next(list.Records().begin(), 2));
    options.SaveList(kPreviewPass, 3, 9);
    EXPECT_EQ(settings.values.count({861, 867, 3}), 0u);
    EXPECT_EQ((settings.values[{861, 867, 1}]).substr(0, 9), "Three,dvi");
    EXPECT_EQ((settings.values[{861, 867, 2}]).substr(0, 8), "Nine,pdf");
    EXPECT_EQ((settings.values[{861, 862, 0}]), "1");
    EXPECT_EQ((settings.values[{861, 863, 0}]), "2");
    // Set 1's choice is not this sheet's to write.
    EXPECT_EQ((settings.values[{861, 865, 0}]), "7");
}

TEST(TypesetOptions, FormatterAndPrintChoiceForms)
{
    MapSettings settings;
    settings.values[{824, 829, 4}] = "PDF,pdf,T,pdflatex,%x %f";
    settings.values[{887, 892, 5}] = "Lp,pdf,lp,|%x %f|";
    settings.values[{887, 891, 0}] = "5,!Office!Printer,drv,port";
    TypesetOptions options(settings, 1);
    options.SaveList(kFormatterPass, 0, 4);
    options.SaveList(kPrintPass, 0, 5);
    EXPECT_EQ((settings.values[{824, 828, 1}]), "LaTeX,1");
    EXPECT_EQ((settings.values[{887, 891, 0}]), "1,!Office!Printer,drv,port");
    EXPECT_EQ(options.Choice(kFormatterPass, true), 1);
    EXPECT_EQ(settings.values.count({824, 827, 1}), 0u);
}

}  // namespace
