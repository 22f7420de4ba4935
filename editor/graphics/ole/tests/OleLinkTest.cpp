// Links to objects of other programs: watchers, the requests the item
// raises and how the link answers the records that come back, and files of
// other programs linked or kept as copies, drawn, watched and opened.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <array>
#include <chrono>
#include <functional>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "CntrItem.h"
#include "EngineRequest.h"
#include "OleLink.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiUnits.h"

namespace {

using namespace ole;

// The editing context of the tests: records every item request and lets a
// test answer it.
class Owner : public OleLinkOwner {
public:
    // There is no document behind these tests. Both request paths below are overridden and end in
    // Take, so nothing depends on a target.
    DocumentCommandTarget* RequestTarget() override { return nullptr; }
    // A queued request is not put off here: it is answered at once, and only the mark that it was
    // queued is kept.
    bool Route(EngineRequest& request, bool queued) override { return Take(request, queued, false); }
    bool ExecuteInView(EngineRequest& request) override { return Take(request, false, true); }

    // One request as it looked after it was answered. The record is copied, because the original
    // is reached through the request and is not kept beyond it.
    struct Seen {
        ItemRequestRecord record;
        bool queued;
        bool view;
        std::string name;
    };
    std::vector<Seen> seen;
    // Gets the record itself, not a copy, so what it writes there is what the item reads as the
    // holder's answer. It may be left empty.
    std::function<void(ItemRequestRecord&)> answer;

private:
    bool Take(EngineRequest& request, bool queued, bool view)
    {
        EXPECT_EQ(request.Code(), kItemRequestCode);
        void* block = nullptr;
        // Without a record in block 2 the request counts as not carried out.
        if (!request.GetBlock40(2, block) || !block) return false;
        auto* record = static_cast<ItemRequestRecord*>(block);
        TextString name;
        request.GetTextString(1, name);
        // The answer runs before the request is listed. Requests raised while it runs therefore
        // come earlier in seen than the one that caused them; the test of opening a file relies on
        // this.
        if (answer) answer(*record);
        seen.push_back({*record, queued, view, name.c_str()});
        return true;
    }
};

class Watcher : public OleLinkWatcher {
public:
    using OleLinkWatcher::OleLinkWatcher;
    // Notes the event first, then leaves if asked to, and lets the base class act last, which is
    // what forgets the link on code 4.
    void OnLinkEvent(std::int32_t code, std::int32_t param, std::int32_t state) override
    {
        events.push_back({code, param, state});
        // Leaves in the middle of the link's walk over its watchers, the case in which a list that
        // simply erased the entry would skip the next one.
        if (detachOnEvent) Detach();
        OleLinkWatcher::OnLinkEvent(code, param, state);
    }
    std::vector<std::array<std::int32_t, 3>> events;
    bool detachOnEvent = false;
};

// Gives each test a folder of its own, named after the process and the test, so that runs side by
// side do not share files. It is removed with all its contents afterwards.
class Scratch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Await below runs Qt's event loop, which needs an application object to exist first.
        lwp::EnsureGuiApplication();
        folder_ = std::filesystem::temp_directory_path() /
                  ("ole-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // Saving under a name already used rewrites that file, which is how a test plays the other
    // program changing it. PNG keeps colours exactly, so pixels can be compared for equality.
    std::string Picture(const std::string& name, QColor colour)
    {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(colour);
        const std::string path = (folder_ / name).string();
        EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        return path;
    }
    // Runs the event loop until the condition holds or five seconds pass.
    static bool Await(const std::function<bool()>& condition)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < 5000) {
            // Notices such as a changed file can only arrive while events are processed; sleeping
            // alone would wait in vain.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Asked once more, so that a condition that came true just as the time ran out still
        // counts. It may be called many times and should change nothing.
        return condition();
    }
    // Draws into a raster of 120 x 80, the proportion of the 60 x 40 test pictures, and reads the
    // middle pixel. As the pictures are of one colour, that pixel tells which picture was drawn.
    static QColor Centre(OleLink& link)
    {
        auto dc = lwp::DeviceContext::CreateRaster(120, 80, lwp::kLogicalPerInch);
        EXPECT_TRUE(link.Draw(*dc, lwp::LRect{0, 0, 120, 80}, 1));
        return dc->Image()->pixelColor(60, 40);
    }
    std::filesystem::path folder_;
};

TEST(OleLinks, WatchersHearEveryEventEvenWhenOneLeavesDuringIt)
{
    Owner owner;
    auto link = std::make_unique<OleLink>(&owner);
    // Giving a watcher its link does not register it; it hears events only after Attach.
    Watcher leaving(link.get()), staying(link.get()), last(link.get());
    for (Watcher* w : {&leaving, &staying, &last}) w->Attach();
    link->AddWatcher(&staying);  // registered once only
    leaving.detachOnEvent = true;
    // The first watcher removes itself during this walk. The one after it must still be reached,
    // and must hear the event once although it was added twice.
    link->NotifyWatchers(1, 2, 3);
    EXPECT_EQ(leaving.events.size(), 1u);
    EXPECT_EQ(staying.events.size(), 1u);
    EXPECT_EQ(last.events.size(), 1u);
    EXPECT_EQ(leaving.link, nullptr);
    link->NotifyWatchers(1, 0, 0);
    EXPECT_EQ(leaving.events.size(), 1u);
    EXPECT_EQ(staying.events.size(), 2u);

    // The link going away tells everyone code 4, and they forget it.
    link.reset();
    for (Watcher* w : {&staying, &last}) {
        EXPECT_EQ(w->events.back()[0], 4);
        // The watchers outlive the link here, so a pointer left in them would lead to a deleted
        // object.
        EXPECT_EQ(w->link, nullptr);
        EXPECT_FALSE(w->attached);
    }
}

TEST(OleLinks, ChangesReachWatchersAndTheRequestPathUnlessQuiet)
{
    Owner owner;
    OleLink link(&owner);
    Watcher watcher(&link);
    watcher.Attach();
    // SetQuiet returns the state before the call: false here, and true when the quiet is lifted
    // below.
    EXPECT_FALSE(link.SetQuiet(true));
    link.NotifyChange(kChangeChanged, 0);
    // Quiet holds back only the request to the owner. The watcher still hears of the change.
    EXPECT_EQ(watcher.events.size(), 1u);
    EXPECT_TRUE(owner.seen.empty());
    EXPECT_TRUE(link.SetQuiet(false));
    link.NotifyChange(kChangeSaved, 7);
    ASSERT_EQ(owner.seen.size(), 1u);
    EXPECT_EQ(owner.seen[0].record.Kind(), kItemChange);
    // A change record carries the change code in word 4 and its parameter in word 5.
    EXPECT_EQ(owner.seen[0].record.words[4], kChangeSaved);
    EXPECT_EQ(owner.seen[0].record.words[5], 7);
    EXPECT_FALSE(owner.seen[0].view);
    EXPECT_EQ(owner.seen[0].name, link.GetItemName().c_str());
    // Code 1 for saved, the parameter 7, and state 0, because the item is still empty.
    EXPECT_EQ(watcher.events.back(), (std::array<std::int32_t, 3>{1, 7, 0}));

    // An object leaving the open state while the link is open: the picture
    // is read again before the next drawing, and the link is no longer open.
    link.SetOpen(true);
    link.NotifyChange(kChangeState, kStateLoaded);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_TRUE(link.IsCacheUpdatePending());
    // Watchers get their own codes, not those of the record: a state change, 4 in the record,
    // reaches them as 2, and closing, 2 in the record, as 3. Their code 4 is kept for the link
    // going away.
    EXPECT_EQ(watcher.events.back()[0], 2);
    link.SetOpen(true);
    link.NotifyChange(kChangeClosed, 0);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(watcher.events.back()[0], 3);
}

TEST(OleLinks, RecordsAreAnsweredByKind)
{
    Owner owner;
    OleLink link(&owner);
    ItemRequestRecord record;
    // Re-creation only when it was asked for.
    CLumenwriteCntrItem* before = link.Item();
    // No re-creation was requested yet, so the record is accepted as a known kind but the item
    // stays the same.
    record.words[0] = kItemRecreate;
    EXPECT_TRUE(link.HandleItemRequest(record));
    EXPECT_EQ(link.Item(), before);
    link.SetOpen(true);
    link.RequestRecreate(5);
    EXPECT_TRUE(link.IsRecreateRequested());
    EXPECT_FALSE(link.IsOpen());
    ASSERT_EQ(owner.seen.size(), 1u);
    // Queued, since carrying it out replaces the item. The owner here merely notes the request, so
    // the link stays marked until the record is handed to it below.
    EXPECT_TRUE(owner.seen[0].queued);
    link.RequestRecreate(5);  // asked once only
    EXPECT_EQ(owner.seen.size(), 1u);
    EXPECT_TRUE(link.HandleItemRequest(record));
    // The new item is not compared with the old pointer, as it may be given the same address. The
    // cleared mark is what shows that the record was acted on.
    EXPECT_NE(link.Item(), nullptr);
    EXPECT_FALSE(link.IsRecreateRequested());

    // kItemChange counts as unknown here because the link itself raises that record; what it means
    // for the holder is worked out by IsContentChange and NeedsRedraw.
    const struct {
        std::int32_t kind;
        bool known;
    } kinds[] = {{kItemPosition, true},
                 {kItemDeactivateUI, true},
                 {kItemShow, true},
                 {kItemCanActivate, true},
                 {kItemActivated, true},
                 {kItemActivatedUI, true},
                 {kItemDeactivated, true},
                 {kItemClipboardData, true},
                 {kItemChange, false},
                 {kItemScroll, false},
                 {99, false}};
    for (const auto& k : kinds) {
        // A fresh record for each kind, so that no answer left in word 9 reaches the next one.
        ItemRequestRecord r;
        r.words[0] = k.kind;
        EXPECT_EQ(link.HandleItemRequest(r), k.known) << k.kind;
    }
    // An empty item has no object to act on.
    ItemRequestRecord verb;
    verb.words[0] = kItemDoVerb;
    // True says only that the kind is known. Whether the verb worked is found in the record's
    // answer, here that there is no object.
    EXPECT_TRUE(link.HandleItemRequest(verb));
    EXPECT_EQ(verb.Result(), kStatusNoObject);

    // An empty name matches any item the link holds, but no longer matches once the item has been
    // detached, as the last check shows.
    EXPECT_TRUE(link.HasItemName(TextString()));
    EXPECT_TRUE(link.HasItemName(link.GetItemName()));
    EXPECT_FALSE(link.HasItemName(TextString("Embedding 0")));
    // Detach lets go of the item without deleting it, so this pointer takes over its ownership.
    // Without the Detach that follows, the item would be deleted twice.
    std::unique_ptr<CLumenwriteCntrItem> detached(link.Item());
    link.Detach();
    EXPECT_FALSE(link.HasItemName(TextString()));
}

// The two questions are separate: a save alters the document but not the picture, while a change
// in a quiet link alters the picture but does not count as a change of the document.
TEST(OleLinks, ContentChangesAndRedrawsFollowTheRecord)
{
    Owner owner;
    OleLink link(&owner);
    const struct {
        std::int32_t kind, code, param;
        bool quiet;
        bool content, redraw;
    } cases[] = {
        {kItemChange, kChangeSaved, 0, true, true, false},
        {kItemChange, kChangeChanged, 0, false, true, true},
        {kItemChange, kChangeChanged, 0, true, false, true},
        {kItemChange, kChangeClosed, 0, false, false, true},
        {kItemChange, kChangeAspect, 0, false, false, true},
        {kItemChange, kChangeState, kStateLoaded, false, false, false},  // the item is empty
        {kItemChange, kChangeState, kStateOpen, false, false, false},
        {kItemRecreate, 0, 0, false, false, true},
        {kItemPosition, 0, 0, false, false, false},
    };
    for (const auto& c : cases) {
        ItemRequestRecord record;
        record.words[0] = c.kind;
        record.words[4] = c.code;
        record.words[5] = c.param;
        // All rows share one link, so the quiet mark is set anew for each; otherwise it would
        // carry over from the row before.
        link.SetQuiet(c.quiet);
        EXPECT_EQ(IsContentChange(record, link), c.content) << c.kind << "/" << c.code;
        EXPECT_EQ(NeedsRedraw(record, link), c.redraw) << c.kind << "/" << c.code;
    }
    ItemRequestRecord loaded;
    loaded.words[0] = kItemChange;
    loaded.words[4] = kChangeState;
    loaded.words[5] = kStateLoaded;
    // The same record asked for no redraw in the table above. With a picture update pending it
    // does, even though the item is empty.
    link.SetCacheUpdatePending(true);
    EXPECT_TRUE(NeedsRedraw(loaded, link));
}

TEST(OleLinks, RectanglesComeFromTheHolderAndThereIsNoInPlaceObject)
{
    Owner owner;
    OleLink link(&owner);
    // Changes only the right edge, word 3, and the answer in word 9, leaving the other words as
    // the item sent them.
    owner.answer = [](ItemRequestRecord& r) {
        if (r.Kind() == kItemPosition) r.words[3] = 500;
        if (r.Kind() == kItemCanActivate) r.Result() = 1;
    };
    // With both rectangles null the link asks the owner for them: the position over the routed
    // path, the clip rectangle through the view. It still answers false, as no object is active in
    // place.
    EXPECT_FALSE(link.SetItemRects(nullptr, nullptr));
    ASSERT_EQ(owner.seen.size(), 2u);
    EXPECT_EQ(owner.seen[0].record.Kind(), kItemPosition);
    EXPECT_FALSE(owner.seen[0].view);
    EXPECT_EQ(owner.seen[1].record.Kind(), kItemClipRect);
    EXPECT_TRUE(owner.seen[1].view);
    lwp::LRect position{1, 2, 3, 4};
    EXPECT_TRUE(link.Item()->OnGetItemPosition(position));
    // The 3 passed in has been replaced by the owner's 500, so the item copies the answered record
    // back into the rectangle.
    EXPECT_EQ(position.right, 500);
    EXPECT_TRUE(link.CanActivate());
}

TEST_F(Scratch, ALinkedFileIsDrawnAndDrawnAnewWhenItChanges)
{
    const std::string path = Picture("linked.png", QColor(200, 30, 30));
    Owner owner;
    OleLink link(&owner);
    ASSERT_TRUE(link.CreateItem(&owner, OleItemSource(TextString(path.c_str()), 9)));
    EXPECT_EQ(link.GetItemState(), kStateLoaded);
    EXPECT_TRUE(link.HasLoadedItem());
    ItemSize size;
    ASSERT_TRUE(link.GetExtent(size, 1));
    // The picture is 60 wide and 40 high, so its width must come out larger in logical units too.
    EXPECT_GT(size.cx, size.cy);
    EXPECT_EQ(Centre(link), QColor(200, 30, 30));

    // Rewrites the file the link points to. Nothing is called on the link itself: the item must
    // notice the change and tell the owner.
    Picture("linked.png", QColor(20, 30, 220));
    // Relies on loading and drawing not having raised any request, since otherwise the wait would
    // end at once.
    ASSERT_TRUE(Await([&] { return !owner.seen.empty(); }));
    EXPECT_EQ(owner.seen.back().record.Kind(), kItemChange);
    EXPECT_EQ(owner.seen.back().record.words[4], kChangeChanged);
    EXPECT_EQ(Centre(link), QColor(20, 30, 220));
}

TEST_F(Scratch, FilesAreKeptAsCopiesOrLinkedAndOtherSourcesAreRefused)
{
    const std::string path = Picture("kept.png", QColor(10, 160, 10));
    Owner owner;
    // The file exists for all seven kinds, so it is the kind of source that is refused, and the
    // item must remain empty.
    for (std::int32_t kind = 1; kind <= 7; ++kind) {
        OleLink link(&owner);
        EXPECT_FALSE(link.CreateItem(&owner, OleItemSource(TextString(path.c_str()), kind))) << kind;
        EXPECT_EQ(link.GetItemState(), kStateEmpty);
    }
    OleLink missing(&owner);
    EXPECT_FALSE(missing.CreateItem(&owner, OleItemSource(TextString((folder_ / "none.png").c_str()), 9)));

    // Declared outside the block so that the path can still be checked after the item that owned
    // the file is gone.
    std::string copy;
    {
        OleLink kept(&owner);
        ASSERT_TRUE(kept.CreateItem(&owner, OleItemSource(TextString(path.c_str()), 8)));
        copy = kept.Item()->Object()->Path();
        EXPECT_NE(copy, path);
        EXPECT_TRUE(std::filesystem::exists(copy));
        EXPECT_EQ(Centre(kept), QColor(10, 160, 10));
        // Loading another file replaces the copy's contents, not the original.
        const std::string other = Picture("other.png", QColor(250, 250, 0));
        EXPECT_EQ(kept.LoadItem(OleItemSource(TextString(other.c_str()), 8)), 0);
        EXPECT_EQ(Centre(kept), QColor(250, 250, 0));
        EXPECT_EQ(QImage(QString::fromStdString(path)).pixelColor(0, 0), QColor(10, 160, 10));

        OleLink clone(&owner);
        // A source of kind 10 needs no file name: its content comes from the item set next, which
        // must still exist when CreateItem runs.
        OleItemSource source(TextString(), 10);
        source.SetSourceItem(kept.Item());
        ASSERT_TRUE(clone.CreateItem(&owner, source));
        // The clone gets a file of its own, so that changing or deleting one item leaves the
        // other's object alone.
        EXPECT_NE(clone.Item()->Object()->Path(), copy);
        EXPECT_EQ(Centre(clone), QColor(250, 250, 0));
    }
    // The copy goes with its item.
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(Scratch, OpeningStartsTheDesktopsProgramOnTheFile)
{
    // A stand-in for the desktop's opener that notes what it was given.
    const std::string bin = (folder_ / "bin").string();
    std::filesystem::create_directories(bin);
    const std::string noted = (folder_ / "opened.txt").string();
    {
        // The block closes the stream, so the script is fully written, and no longer open for
        // writing, before it is run.
        std::ofstream script(bin + "/xdg-open");
        // Writes to a .part file and then renames it, so the awaited file appears only when
        // complete. The printf adds no line end, which lets the content be compared with the path
        // exactly.
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << noted << ".part' && mv '" << noted << ".part' '" << noted << "'\n";
    }
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    // getenv gives null when the variable is not set, and a string must not be built from null.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The test's folder goes in front, so its xdg-open is found before one installed on the
    // system.
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);

    // The blanks, quote, semicolon and $(x) would be split or interpreted if the path went through
    // a shell unprotected. It must reach the program unchanged as one argument.
    const std::string path = Picture("name with 'quote'; $(x).png", QColor(0, 0, 0));
    Owner owner;
    OleLink link(&owner);
    Watcher watcher(&link);
    watcher.Attach();
    ASSERT_TRUE(link.CreateItem(&owner, OleItemSource(TextString(path.c_str()), 9)));
    // The holder runs the verb's request through the link.
    owner.answer = [&link](ItemRequestRecord& r) {
        // Closes the circle: DoVerb sends its record to the owner, the owner hands it back to the
        // link, and the status written into the record is what DoVerb returns.
        if (r.Kind() == kItemDoVerb) link.HandleItemRequest(r);
    };
    EXPECT_EQ(link.DoVerb(kVerbOpen, nullptr, 0), kStatusOk);
    // Put back before the first ASSERT after the verb, which could leave the test early and let
    // later tests run with the altered path.
    setenv("PATH", oldPath.c_str(), 1);
    // The state change is reported while the verb's request runs.
    ASSERT_EQ(owner.seen.size(), 2u);
    // The state change comes first although the verb's request was sent first, because the owner
    // lists a request only after answering it.
    EXPECT_EQ(owner.seen[0].record.Kind(), kItemChange);
    EXPECT_EQ(owner.seen[0].record.words[5], kStateOpen);
    EXPECT_EQ(owner.seen[1].record.Kind(), kItemDoVerb);
    EXPECT_TRUE(owner.seen[1].view);
    EXPECT_EQ(link.GetItemState(), kStateOpen);
    EXPECT_TRUE(link.IsItemOpen());
    // Code 2 for a state change, then the state reported and the state the item is in by then,
    // both open.
    EXPECT_EQ(watcher.events.back(), (std::array<std::int32_t, 3>{2, kStateOpen, kStateOpen}));
    ASSERT_TRUE(Await([&] { return std::filesystem::exists(noted); }));
    std::ifstream in(noted);
    const std::string given((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(given, path);

    // Closing it takes the item back to loaded.
    link.SetOpen(true);
    link.CloseItem(0);
    EXPECT_EQ(link.GetItemState(), kStateLoaded);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_TRUE(link.IsCacheUpdatePending());
    // Verb 12 is not one the item carries out. It has an object, so the answer is a plain failure
    // and not kStatusNoObject as for the empty item earlier.
    EXPECT_EQ(link.Item()->DefaultDoVerb(12, nullptr, 0), kStatusFailed);
}

}  // namespace
