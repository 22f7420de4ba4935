/*
 * Checks the per-device record list, the print device in front of a page layout, the layout's cell
 * table and the file choice of a save target. The list tests run as sequences: each expectation
 * rests on the entries, flags and marks that earlier calls left, so the order of the lines
 * matters. The print device is tried without a layout, where it gives fixed answers, and over
 * FakeLayout, whose public fields are changed between calls to steer what comes back.
 */
#include "DeviceMetrics.h"

#include <gtest/gtest.h>

#include "tests/DrawTestDoubles.h"

namespace {

TEST(DeviceMetricsList, SetOriginMakesOneEntryPerKey)
{
    DeviceMetricsList list;
    list.defaultOrigin = {4, 500};
    list.SetOrigin(7, {10, 20}, true);
    list.SetOrigin(7, {30, 40}, false);
    int entries = 0;
    // Walks the owning chain from its head, because a lookup by key would not show a second entry
    // for key 7 behind the first.
    for (DeviceEntry* e = list.devices.get(); e; e = e->next.get()) ++entries;
    EXPECT_EQ(entries, 1);
    // Starts at 99 so that the 0 expected below must have been written by Origin.
    std::uint16_t flags = 99;
    EXPECT_EQ(list.Origin(7, flags), (DrawPoint{30, 40}));
    EXPECT_EQ(flags, 0);  // the second, implicit call cleared the explicit mark
    EXPECT_EQ(list.Origin(8, flags), (DrawPoint{4, 500}));
    EXPECT_EQ(flags, 0);
    list.SetOrigin(0, {1, 2}, true);  // key 0: the default origin
    EXPECT_EQ(list.defaultOrigin, (DrawPoint{1, 2}));
    EXPECT_EQ(list.FindDevice(0), nullptr);
}

TEST(DeviceMetricsList, PagePointsNeedAnEntry)
{
    DeviceMetricsList list;
    list.defaultOrigin = {0, 800};
    std::uint16_t flags = 0;
    EXPECT_FALSE(list.SetPagePoint(3, {1, 1}, true));
    EXPECT_FALSE(list.HasDevice(3, flags));
    // Without an entry the page origin is derived from the default origin: x is 0 and y is
    // negated, so 800 gives -800.
    EXPECT_EQ(list.PageOrigin(3, flags), (DrawPoint{0, -800}));

    list.SetOrigin(3, {10, 300}, false);
    // The derived point drops the entry's x: {10, 300} gives {0, -300}, not {10, -300}.
    EXPECT_EQ(list.PageOrigin(3, flags), (DrawPoint{0, -300}));
    EXPECT_TRUE(list.SetPagePoint(3, {5, 6}, true));
    EXPECT_EQ(list.PageOrigin(3, flags), (DrawPoint{5, 6}));
    EXPECT_EQ(flags, DeviceEntry::kPagePointSet);
    // Takes the mark off but leaves the entry, so key 3 is still found afterwards.
    list.ClearFlags(0);
    EXPECT_TRUE(list.HasDevice(3, flags));
    EXPECT_EQ(flags, 0);
}

TEST(DeviceMetricsList, MarksAreSetOnceUntilCleared)
{
    DeviceMetricsList list;
    DrawPoint p;
    EXPECT_FALSE(list.SetMark1(2, {1, 1}));  // no entry
    list.SetOrigin(2, {}, false);
    // The result tells whether there was a mark to clear: false on the fresh entry, true further
    // down once Mark1 is set.
    EXPECT_FALSE(list.ClearMarks(2));
    EXPECT_TRUE(list.SetMark1(2, {1, 1}));
    EXPECT_FALSE(list.SetMark1(2, {9, 9}));
    ASSERT_TRUE(list.Mark1(2, p));
    EXPECT_EQ(p, (DrawPoint{1, 1}));
    EXPECT_FALSE(list.Mark2(2, p));
    EXPECT_TRUE(list.ClearMarks(2));
    EXPECT_FALSE(list.Mark1(2, p));
    EXPECT_TRUE(list.SetMark1(2, {9, 9}));
    ASSERT_TRUE(list.Mark1(2, p));
    EXPECT_EQ(p, (DrawPoint{9, 9}));
}

TEST(DeviceMetricsList, KindsRemovalAndValues)
{
    DeviceMetricsList list;
    EXPECT_EQ(list.zoom, 100);
    EXPECT_EQ(list.pointerShape, 1);
    EXPECT_FALSE(list.SetDeviceKind(1, 4));
    // Whether entries are added at the head or the tail, key 2 ends up between two others, so its
    // removal has to relink the chain around it.
    for (DeviceKey k : {1u, 2u, 3u}) list.SetOrigin(k, {static_cast<std::int32_t>(k), 0}, false);
    EXPECT_TRUE(list.SetDeviceKind(2, 4));
    EXPECT_EQ(list.DeviceKind(2), 4);
    list.RemoveDevice(2);
    EXPECT_EQ(list.FindDevice(2), nullptr);
    EXPECT_EQ(list.DeviceKind(2), 0);
    ASSERT_NE(list.FindDevice(1), nullptr);
    ASSERT_NE(list.FindDevice(3), nullptr);

    // True only when the key changes; the same key again answers false.
    EXPECT_TRUE(list.SetCurrentKey(5));
    EXPECT_FALSE(list.SetCurrentKey(5));

    int a = 0, b = 0;
    EXPECT_TRUE(list.SetValueA(&a, false));
    // The result tells whether the slot was empty before, not whether the value was stored: this
    // call answers false, yet &b replaces &a.
    EXPECT_FALSE(list.SetValueA(&b, false));
    EXPECT_EQ(list.ValueA(false), &b);
    // The flag picks one of two separate slots, so the one for true is still empty.
    EXPECT_EQ(list.ValueA(true), nullptr);
    EXPECT_TRUE(list.SetValueB(7, true));
    EXPECT_FALSE(list.SetValueB(8, true));
    EXPECT_EQ(list.ValueB(true), 8);
    EXPECT_TRUE(list.SetValueC(&a, true));
    EXPECT_EQ(list.ValueC(true), &a);
}

TEST(PrintDevice, AnswersWithoutALayout)
{
    PrintDevice device;
    EXPECT_EQ(device.PageCount(), 1);
    EXPECT_EQ(device.FirstPage(), 0);
    EXPECT_FALSE(device.TopMargin(1).has_value());
    EXPECT_EQ(device.Flags(), 0u);
    device.page = 2;
    // A page number other than 0 shows as bit 0, which is added to the layout's own flags when
    // there is one: 0x10 becomes 0x11 in the next test.
    EXPECT_EQ(device.Flags(), 1u);
    EXPECT_FALSE(device.PlaceText(0, "x"));
    EXPECT_FALSE(device.KeepsMargins());
    EXPECT_FALSE(device.SuppressesLineBreaks());
}

TEST(PrintDevice, ForwardsToItsLayout)
{
    FakeLayout layout;
    PrintDevice device(&layout);
    EXPECT_EQ(device.PageCount(), 3);
    EXPECT_EQ(device.Flags(), 0x10u);
    device.GoToPage(2);
    device.page = 1;
    device.GoToPage(3);  // not while a page is printed
    EXPECT_EQ(layout.goToPageCalls, 1);
    EXPECT_EQ(device.Flags(), 0x11u);
    layout.pageDevice = true;
    EXPECT_TRUE(device.KeepsMargins());
    layout.displayFlags = 0x200;
    // The layout still calls itself a page device, but 0x200 in its display flags outweighs that.
    EXPECT_FALSE(device.KeepsMargins());
}

TEST(PageLayout, CellTableHasFourColumns)
{
    FakeLayout layout;
    EXPECT_TRUE(layout.SetCell(2, 3, 42));
    EXPECT_EQ(layout.Cell(2, 3), 42);
    EXPECT_EQ(layout.Cell(1, 3), 0);
    // Columns run from 0 to 3. A write outside the table is refused, and a read outside it, as in
    // row 99, gives 0.
    EXPECT_FALSE(layout.SetCell(0, 4, 1));
    EXPECT_FALSE(layout.SetCell(-1, 0, 1));
    EXPECT_EQ(layout.Cell(99, 0), 0);
}

TEST(SaveTarget, EffectiveFileNeedsBitAndAlternate)
{
    SaveTarget target;
    target.primary.AssignText("/docs/paper.tex");
    target.flags = SaveTarget::kUseAlternate;
    EXPECT_EQ(&target.EffectiveFile(), &target.primary);  // alternate empty
    target.alternate.AssignText("/docs/paper-typeset.tex");
    EXPECT_EQ(&target.EffectiveFile(), &target.alternate);
    target.flags = 0;
    EXPECT_EQ(&target.EffectiveFile(), &target.primary);

    target.code1 = 3;
    target.text2 = "pdf";
    SaveTarget copy(target);
    EXPECT_EQ(copy.code1, 3);
    EXPECT_STREQ(copy.text2.c_str(), "pdf");
    EXPECT_STREQ(copy.alternate.GetText().c_str(), target.alternate.GetText().c_str());
    target.Clear();
    EXPECT_EQ(target.code1, 0);
    EXPECT_TRUE(target.text2.IsEmpty());
    EXPECT_TRUE(target.primary.GetText().IsEmpty());
    // The copy owns its text, so clearing the source leaves it as it was.
    EXPECT_STREQ(copy.text2.c_str(), "pdf");
}

}  // namespace
