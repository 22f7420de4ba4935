/*
 * Drives request routing and the functions around it with fakes for application, document and
 * view. A request goes to the view if there is one, else to the document, else to the application,
 * and each fake notes what it got in one log owned by the application fake. Queued requests for a
 * view wait in a RequestQueue until a test drains it. The fixture installs the fake application in
 * the global services and removes it afterwards. Later groups cover text and unit helpers,
 * resource strings, the settings file and the jump history.
 */
#include "RequestRouting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AppResources.h"
#include "OptionSlots.h"
#include "platform/res/Resources.h"

namespace {

// What a request looked like when an entry received it.
struct Seen {
    std::string who;
    int mode;
    std::int32_t code;
    DocumentCommandTarget* context;
    std::vector<std::int32_t> ints;  // integer slots 0-2 (-1 when absent)
    std::string text0;
};

// Copies the fields out at once, because the caller's request may be destroyed before the test
// reads the log.
Seen Capture(const std::string& who, int mode, const EngineRequest& r)
{
    Seen s{who, mode, r.Code(), r.Context(), {}, {}};
    for (int i = 0; i < 3; ++i) {
        std::int32_t v = -1;
        r.GetInteger(i, v);
        s.ints.push_back(v);
    }
    TextString t;
    // Without a text in slot 0 the field stays empty, so an absent and an empty text look the same
    // in the log.
    if (r.GetTextString(0, t)) s.text0 = t.str();
    return s;
}

class FakeTarget : public DocumentCommandTarget {
public:
    std::int32_t kind = 0;
    bool IsDocumentBusy() override { return false; }
    std::int32_t DocumentKind() override { return kind; }
};

class FakeDoc : public CLumenwriteDoc {
public:
    // Points at the application's log, which keeps entries from different fakes in order of
    // arrival. It must be set before a request comes in, as it is used without a check.
    std::vector<Seen>* log = nullptr;
    FakeTarget* target = nullptr;
    bool answer = true;
    bool ExecuteRequest(int mode, EngineRequest& request) override
    {
        log->push_back(Capture("document", mode, request));
        return answer;
    }
    DocumentCommandTarget* CommandTarget() override { return target; }
    TextString PathName() override { return TextString("/docs/a.tex"); }
    const char* ProductName() override { return "Product"; }
    TagProperties* GetTagProperties() override { return nullptr; }
};

// A view that queues type-1 posts in a RequestQueue as the real view does.
class FakeView : public ViewRequestEntry {
public:
    std::vector<Seen>* log = nullptr;
    FakeDoc* document = nullptr;
    RequestQueue queue;
    int postedCommands = 0;
    bool ExecuteRequest(EngineRequest& request) override
    {
        // A view is given no mode, so 0 in the log stands for an entry that came through a view.
        log->push_back(Capture("view", 0, request));
        return true;
    }
    bool PostRequest(EngineRequest& request, int type) override
    {
        // Other post types are refused and leave the queue and the counter untouched.
        if (type != kPostQueued) return false;
        queue.Append(request);
        ++postedCommands;
        return true;
    }
    CLumenwriteDoc* Document() override { return document; }
    int Drain()
    {
        // Nothing runs until a test calls this, so the queue can be looked at first. The second
        // callback answers true each time and never stops the run early.
        return queue.RunQueued([this](EngineRequest& r) { return ExecuteRequest(r); }, [] { return true; });
    }
};

class FakeApp : public CLumenwriteApp {
public:
    std::vector<Seen> log;
    FakeView* view = nullptr;
    FakeDoc* document = nullptr;
    bool answer = false;
    // Holds the texts shown in each pane in order, with a clear noted as <clear>.
    std::vector<std::string> panes[8];
    std::vector<bool> busyDisplay;
    OptionSlots slots;
    // Login: the name, the room it needs and whether the system fails.
    std::string login = "ann";
    // With 0 the room needed is the name plus its null. Another value replaces that, which lets a
    // test ask for any buffer size without a name that long.
    std::uint32_t loginRoom = 0;
    bool loginFails = false;
    std::vector<std::uint32_t> loginSizesAsked;
    bool fragmentExists = true;
    std::unique_ptr<ParserTableCache> tables;
    bool hasLayouts = false;

    ViewRequestEntry* GetActiveEditView() override { return view; }
    CLumenwriteDoc* GetRequestTarget() override { return document; }
    bool ExecuteRequest(int mode, EngineRequest& request) override
    {
        log.push_back(Capture("application", mode, request));
        return answer;
    }
    void SetStatusText(int pane, const char* text, bool clear) override
    {
        panes[pane].push_back(clear ? std::string("<clear>") : std::string(text));
    }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void SetBusyDisplay(bool on) override { busyDisplay.push_back(on); }
    bool UserAbort() override { return false; }
    void CaretContextDisplay(const OptionSlots&, bool) override {}
    OptionSlots& AppOptionSlots() override { return slots; }
    AlertSink* GetAlertSink() override { return nullptr; }
    TextString GetFolderPath(int id) override { return id == 10002 ? TextString("/home/ann/lw") : TextString(); }
    int GetLoginName(char* buffer, std::uint32_t& size) override
    {
        // Noted before any result is chosen, so the list includes the sizes of calls that failed.
        loginSizesAsked.push_back(size);
        if (loginFails) return 2;
        const std::uint32_t needed = loginRoom ? loginRoom : static_cast<std::uint32_t>(login.size() + 1);
        // The answers are 0 for success, 1 for a buffer that is too small and 2 for a failure of
        // the system. With 1 the size needed goes back through the parameter.
        if (size < needed) {
            size = needed;
            return 1;
        }
        // The null is copied too. A loginRoom set by a test must therefore be at least the name's
        // length plus 1, or the check above would not cover this copy.
        std::memcpy(buffer, login.c_str(), login.size() + 1);
        return 0;
    }
    bool ResolveFragmentFile(const TextString& path, TextString& resolved) override
    {
        // The path is written even when the file is reported missing, so a caller has to go by the
        // return value.
        resolved = TextString("/fragments/") + path;
        return fragmentExists;
    }
    bool ReadParentSpec(const FileSpec&, FileSpec&) override { return false; }
    bool OpenTexCompanion(const TextString&, int) override { return false; }
    ParserTableCache* ParserTables() override { return tables.get(); }
    ResIdTable* ResIds() override { return nullptr; }
    std::int32_t GetKeyboardLayoutFlag() override { return 0; }
    bool GetKeyboardLayoutInfo(std::int32_t& a, std::int32_t& b) override
    {
        // Without layouts a and b are left alone, so any defaults a test sees were put there by
        // the code under test.
        if (!hasLayouts) return false;
        a = 7;
        b = 8;
        return true;
    }
    std::int32_t GetLayoutCodePage() override { return 1252; }
    int WideCharToKeyboardBytes(char16_t, char*, int, std::uint32_t) override { return 0; }
};

// Installs the fake application for one test and removes it afterwards.
class RequestRoutingTest : public ::testing::Test {
protected:
    // The services are global. A pointer left behind would dangle as soon as the fixture, which
    // holds the application fake, is destroyed.
    void SetUp() override { Services().app = &app; }
    void TearDown() override { Services().app = nullptr; }

    void OpenDocument()
    {
        document.log = &app.log;
        document.target = &target;
        app.document = &document;
    }
    void OpenView()
    {
        // The view sits on an open document, so routing has to choose the view while both are
        // present.
        OpenDocument();
        view.log = &app.log;
        view.document = &document;
        app.view = &view;
    }

    FakeApp app;
    FakeTarget target;
    FakeDoc document;
    FakeView view;
};

// ---- Routing -------------------------------------------------------------------------

TEST_F(RequestRoutingTest, RoutesToViewElseDocumentElseApplication)
{
    struct Case {
        const char* name;
        int open;  // 0 nothing, 1 a document, 2 a view on it
        bool queued;
        const char* who;
        int mode;
    };
    // Document and application receive a queued request at once, with mode 2 instead of 1. Only a
    // view holds requests back, so the table has no row for a queued request on a view; a later
    // test covers it.
    const Case cases[] = {
        {"no document, immediate", 0, false, "application", 1},
        {"no document, queued", 0, true, "application", 2},
        {"document, immediate", 1, false, "document", 1},
        {"document, queued", 1, true, "document", 2},
        {"view, immediate", 2, false, "view", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so whatever an earlier row opened is closed first and the
        // log emptied. Otherwise a row would depend on its place in the table.
        app.log.clear();
        app.view = nullptr;
        app.document = nullptr;
        if (c.open >= 1) OpenDocument();
        if (c.open == 2) OpenView();
        EngineRequest request(31, &target);
        RouteRequest(request, c.queued);
        ASSERT_EQ(app.log.size(), 1u);
        EXPECT_EQ(app.log[0].who, c.who);
        EXPECT_EQ(app.log[0].mode, c.mode);
        EXPECT_EQ(app.log[0].code, 31);
    }
}

TEST_F(RequestRoutingTest, ResultIsTheExecutingObjectsAnswer)
{
    EngineRequest request(168, nullptr);
    app.answer = false;
    EXPECT_FALSE(RouteRequest(request, false));
    app.answer = true;
    EXPECT_TRUE(RouteRequest(request, false));
    // The application would still answer true, so the false below can only come from the document.
    OpenDocument();
    document.answer = false;
    EXPECT_FALSE(RouteRequest(request, false));

    // With no application there is nobody to pass the request to, and the answer is false.
    Services().app = nullptr;
    EXPECT_FALSE(RouteRequest(request, false));
}

TEST_F(RequestRoutingTest, QueuedRequestsRunNewestFirstFromTheirOwnCopies)
{
    OpenView();
    {
        EngineRequest first(31, &target);
        first.SetString(0, "first", 5);
        EngineRequest second(32, &target);
        second.SetString(0, "second", 6);
        EXPECT_TRUE(RouteRequest(first, true));
        EXPECT_TRUE(RouteRequest(second, true));
    }  // the callers' requests are gone before the queue runs
    EXPECT_TRUE(app.log.empty());
    EXPECT_EQ(view.postedCommands, 2);
    EXPECT_EQ(view.queue.Count(), 2);

    EXPECT_EQ(view.Drain(), 2);
    ASSERT_EQ(app.log.size(), 2u);
    EXPECT_EQ(app.log[0].code, 32);
    // The text is compared as well as the code: the callers' strings are destroyed by now, so only
    // a copy held by the queue can still supply it.
    EXPECT_EQ(app.log[0].text0, "second");
    EXPECT_EQ(app.log[1].code, 31);
    EXPECT_EQ(app.log[1].text0, "first");
    EXPECT_EQ(view.queue.Count(), 0);
}

TEST(RequestQueueTest, StopsWhenTheWindowIsGoneAndTakesRequestsQueuedWhileRunning)
{
    RequestQueue queue;
    queue.Append(EngineRequest(1, nullptr));
    queue.Append(EngineRequest(2, nullptr));
    std::vector<std::int32_t> ran;
    // The first request run queues another one, which runs next.
    int run = queue.RunQueued(
        [&](EngineRequest& r) {
            ran.push_back(r.Code());
            if (r.Code() == 2) queue.Append(EngineRequest(3, nullptr));
            return true;
        },
        [&] { return ran.size() < 2; });
    EXPECT_EQ(run, 2);
    EXPECT_EQ(ran, (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(queue.Count(), 1);  // request 1 stays for a later drain
    queue.Append(EngineRequest(4, nullptr));
    // Dropped with the queue: freed, never run.
}

TEST_F(RequestRoutingTest, EngineEventIsQueuedForTheActiveDocumentsTarget)
{
    EXPECT_FALSE(QueueEngineEvent(5, true));  // no document
    OpenDocument();
    document.target = nullptr;
    EXPECT_FALSE(QueueEngineEvent(5, true));  // not loaded yet
    EXPECT_TRUE(app.log.empty());

    document.target = &target;
    EXPECT_TRUE(QueueEngineEvent(-9, true));
    ASSERT_EQ(app.log.size(), 1u);
    EXPECT_EQ(app.log[0].who, "document");
    EXPECT_EQ(app.log[0].mode, 2);
    EXPECT_EQ(app.log[0].code, 152);
    EXPECT_EQ(app.log[0].context, &target);
    // Slot 0 carries the event and slot 2 the flag as 1. Slot 1 is unset, which the log shows as
    // -1, and the event is -9 so that the two cannot be mixed up.
    EXPECT_EQ(app.log[0].ints, (std::vector<std::int32_t>{-9, -1, 1}));
}

TEST_F(RequestRoutingTest, InsertFileAsPasteRoutesAPasteOnlyForAnExistingFile)
{
    OpenDocument();
    target.kind = 0x801;
    EXPECT_TRUE(InsertFileAsPaste(TextString("sig.tex"), &target));
    ASSERT_EQ(app.log.size(), 1u);
    EXPECT_EQ(app.log[0].mode, 1);
    EXPECT_EQ(app.log[0].code, 18);
    EXPECT_EQ(app.log[0].context, &target);
    // The request carries the resolved path and not the name that was passed in.
    EXPECT_EQ(app.log[0].text0, "/fragments/sig.tex");
    EXPECT_EQ(app.log[0].ints[1], 1);

    app.fragmentExists = false;
    EXPECT_FALSE(InsertFileAsPaste(TextString("gone.tex"), &target));
    // Still one entry: a missing file has to stop the paste before anything is routed, even though
    // the resolver filled in a path.
    EXPECT_EQ(app.log.size(), 1u);
}

// ---- Application functions ---------------------------------------------------------------

TEST(ApplicationFunctionsTest, BarListFields)
{
    struct Case {
        const char* text;
        int n;
        int size;
        const char* expected;
    };
    const Case cases[] = {
        {"a|bb|c", 0, 16, "a"}, {"a|bb|c", 1, 16, "bb"}, {"a|bb|c", 2, 16, "c"},         {"a|bb|c", 3, 16, ""}, {"a|bb|c", 9, 16, ""},
        {"a||c", 1, 16, ""},    {"", 0, 16, ""},         {"long field|x", 0, 5, "long"}, {nullptr, 1, 16, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " n=" + std::to_string(c.n));
        char buffer[16];
        // The buffer starts full of x, so a missing null would make the comparison run on into
        // them. In the row with size 5 four characters and the null fit: long field is cut to
        // long, and 4 is returned, the length written.
        std::memset(buffer, 'x', sizeof buffer);
        int length = GetFieldOfBarList(buffer, c.size, c.text, c.n);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected)));
    }
    // Size 0 has no room even for the null, so the byte must stay as it was.
    char one = 'x';
    EXPECT_EQ(GetFieldOfBarList(&one, 0, "a", 0), 0);
    EXPECT_EQ(one, 'x');
}

TEST(ApplicationFunctionsTest, NumberTexts)
{
    // Blanks may surround the number, a minus may lead it, and digits are needed on at least one
    // side of a single point. The exponent follows e or E, needs digits and may be negative. A
    // plus sign is refused in both places.
    const char* accepted[] = {" -12.5e-3 ", "7", "5.", ".5", "0.25E7", "  3  ", "-0"};
    const char* rejected[] = {".", "1e", "1.2.3", "12a", "", " ", "-", "+5", "1e+5", "1 2", "e5", nullptr};
    for (const char* text : accepted) EXPECT_TRUE(IsNumberText(text)) << text;
    for (const char* text : rejected) EXPECT_FALSE(IsNumberText(text)) << (text ? text : "(null)");
}

TEST(ApplicationFunctionsTest, CodeTables)
{
    // Codes 1 and 2 share a text, as do 3 and 9. Codes without a text, such as 10 and -1, give 0.
    const int statusIds[][2] = {{0, 0},    {1, 4134}, {2, 4134}, {3, 4135}, {9, 4135}, {4, 4136},
                                {5, 4137}, {6, 4138}, {7, 4139}, {8, 4140}, {10, 0},   {-1, 0}};
    for (const auto& c : statusIds) EXPECT_EQ(StatusTextId(c[0]), c[1]) << c[0];
    // The two mappings are not exact opposites: 1 and 2 both become 2, which comes back as 1.
    // Values without a mapping give 4 in either direction.
    const int toTable[][2] = {{0, 1}, {1, 2}, {2, 2}, {3, 3}, {4, 4}, {-1, 4}};
    for (const auto& c : toTable) EXPECT_EQ(MapAlignmentToTable(c[0]), c[1]) << c[0];
    const int fromTable[][2] = {{1, 0}, {2, 1}, {3, 3}, {0, 4}, {4, 4}};
    for (const auto& c : fromTable) EXPECT_EQ(MapAlignmentFromTable(c[0]), c[1]) << c[0];
}

TEST(ApplicationFunctionsTest, ScalingBetweenSixteenthsOfAPointAndTwips)
{
    // 115632 sixteenths of a TeX point are 100 inches: 144000 twips.
    std::int32_t values[] = {115632, 1157, -1157, 0, 4};
    // The factor is 144000 / 115632, about 1.2453. Rounding goes to the nearest twip on both sides
    // of zero, so -1157 gives -1441, where cutting off the fraction would give -1440.
    ScaleValuesToTwips(values, 5);
    EXPECT_EQ(values[0], 144000);
    EXPECT_EQ(values[1], 1441);  // 1440.8 rounded
    EXPECT_EQ(values[2], -1441);
    EXPECT_EQ(values[3], 0);
    EXPECT_EQ(values[4], 5);  // 4.98
    // Only the first three values are converted back. 1441 twips make 1157.1 sixteenths, which
    // rounds to the 1157 it started from.
    ScaleValuesToPoints(values, 3);
    EXPECT_EQ(values[0], 115632);
    EXPECT_EQ(values[1], 1157);
    EXPECT_EQ(values[2], -1157);
    ScaleValuesToTwips(nullptr, 3);  // nothing to do, no fault
}

// The fields the conversion reads, as a frame property block has them.
struct FrameBlock {
    std::int32_t width = 115632, height = 1157, depth = 16, pictureWidth = 32, pictureHeight = 48;
    std::int32_t naturalWidth = 64, naturalHeight = 80;
    std::int32_t displayFlags = 1157;  // not a length: left alone
    // 0 while the lengths are in sixteenths of a point and 1 while they are in twips; it changes
    // together with converted.
    std::uint16_t unit = 0;
    std::int32_t maxWidth = 31680, maxHeight = 31680, minWidth = 0, minHeight = 16;
    std::uint8_t converted = 0;
};

TEST(ApplicationFunctionsTest, FrameBlockRoundTripsThroughTwips)
{
    FrameBlock block;
    ScalePointsToTwips(block);
    EXPECT_EQ(block.width, 144000);
    EXPECT_EQ(block.height, 1441);
    EXPECT_EQ(block.depth, 20);
    // The limits are scaled like the lengths: 31680 times 144000 / 115632 is 39452.05.
    EXPECT_EQ(block.maxWidth, 39452);
    EXPECT_EQ(block.minHeight, 20);
    EXPECT_EQ(block.displayFlags, 1157);
    EXPECT_EQ(block.unit, 1);
    EXPECT_EQ(block.converted, 1);

    ScaleTwipsToPoints(block);
    // An untouched block supplies the values expected after the way back. Depth shows the rounding
    // in both directions: 16 becomes 19.93, stored as 20, and returns as 16.06, stored as 16.
    const FrameBlock original;
    EXPECT_EQ(block.width, original.width);
    EXPECT_EQ(block.height, original.height);
    EXPECT_EQ(block.depth, original.depth);
    EXPECT_EQ(block.naturalHeight, original.naturalHeight);
    EXPECT_EQ(block.maxHeight, original.maxHeight);
    EXPECT_EQ(block.unit, 0);
    EXPECT_EQ(block.converted, 0);
}

TEST_F(RequestRoutingTest, BusyDisplaySwitchesOnlyAtTheOuterPhase)
{
    // The calls return the nesting depth, and the display changes only between depth 0 and 1. Of
    // the six calls here the first, fourth and sixth do that, which gives the three entries in the
    // list.
    EXPECT_EQ(SetBusyOn(), 1);
    EXPECT_EQ(SetBusyOn(), 2);
    EXPECT_EQ(SetBusyOff(), 1);
    EXPECT_EQ(SetBusyOff(), 0);
    EXPECT_EQ(SetBusyOff(), 0);  // unmatched: stays at 0, no display change
    EXPECT_EQ(SetBusyOn(), 1);
    EXPECT_EQ(app.busyDisplay, (std::vector<bool>{true, false, true}));
}

TEST_F(RequestRoutingTest, StatusTextsGoToTheirPanes)
{
    ShowStatusText("%d of %s", 3, "pages");
    // A text that comes out empty clears the pane, and so does a null format; neither reaches the
    // pane as an empty text.
    ShowStatusText("%s", "");
    ShowFormattedMessage(nullptr);
    ShowStatusPane4("mode");
    ShowStatusPane4(nullptr);
    EXPECT_EQ(app.panes[6], (std::vector<std::string>{"3 of pages", "<clear>", "<clear>"}));
    EXPECT_EQ(app.panes[4], (std::vector<std::string>{"mode", "<clear>"}));
}

TEST_F(RequestRoutingTest, ApplicationStateAndDefaultsWithoutServices)
{
    SetAppGlobal(0xA5);
    EXPECT_EQ(GetAppGlobal(), 0xA5);
    EXPECT_EQ(AppOptionSlots(), &app.slots);
    EXPECT_EQ(ActiveViewProductName(), nullptr);
    EXPECT_TRUE(ActiveDocumentName().IsEmpty());
    OpenView();
    EXPECT_STREQ(ActiveViewProductName(), "Product");
    EXPECT_EQ(ActiveDocumentName(), "/docs/a.tex");

    // Both start at 0, so the 1s expected below must be written by the call itself, as the fake
    // refuses and touches neither.
    std::int32_t a = 0, b = 0;
    KeyboardLayoutInfo(a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    app.hasLayouts = true;
    KeyboardLayoutInfo(a, b);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);

    EXPECT_EQ(AcquireParserTable(257, 1), nullptr);  // no cache
    Services().app = nullptr;
    KeyboardLayoutInfo(a, b);
    EXPECT_EQ(a, 1);
    // The 0xA5 set at the top cannot be read without an application, so 0 can mean either a stored
    // 0 or no application.
    EXPECT_EQ(GetAppGlobal(), 0);
    EXPECT_EQ(AppOptionSlots(), nullptr);
}

TEST(ParserTableCacheTest, LoadsOnceAndKeepsTablesCached)
{
    static const int lexer = 1, parser = 2;
    std::vector<std::pair<int, int>> loads;
    // The loader notes each call, so the list at the end tells what the cache passed on. Id 99
    // plays the part of a table that cannot be loaded.
    ParserTableCache cache([&](int type, int id) -> const void* {
        loads.emplace_back(type, id);
        if (id == 99) return nullptr;
        return type == 257 ? static_cast<const void*>(&lexer) : static_cast<const void*>(&parser);
    });
    EXPECT_EQ(cache.Acquire(257, 5), &lexer);
    EXPECT_EQ(cache.Acquire(257, 5), &lexer);
    EXPECT_EQ(cache.Acquire(258, 5), &parser);
    EXPECT_EQ(cache.UseCount(257, 5), 2);
    EXPECT_EQ(cache.Release(257, &lexer), 1);
    EXPECT_EQ(cache.Release(257, &lexer), 0);
    EXPECT_EQ(cache.Release(257, &lexer), 0);  // never below zero
    EXPECT_EQ(cache.Acquire(257, 5), &lexer);  // still cached
    // This table was loaded under type 258, so a release under 257 finds no match. The -1 differs
    // from the 0 of a known table that has no users left.
    EXPECT_EQ(cache.Release(257, &parser), -1);
    EXPECT_EQ(cache.Acquire(259, 5), nullptr);  // not a table type
    EXPECT_EQ(cache.Acquire(258, 99), nullptr);
    // Six acquires led to three loads. Repeats come from the cache, even after the use count fell
    // to 0, and type 259 is turned away before the loader is asked.
    EXPECT_EQ(loads, (std::vector<std::pair<int, int>>{{257, 5}, {258, 5}, {258, 99}}));
}

// ---- Resource texts -----------------------------------------------------------------

std::vector<unsigned char> Bytes(const char* text) { return std::vector<unsigned char>(text, text + std::strlen(text)); }

// Installs a resource module holding the given strings for one test.
class ResourceTextTest : public RequestRoutingTest {
protected:
    void UseStrings(std::vector<lwp::BundleItem> strings)
    {
        // A second call within one test frees the earlier module here, so the handle must be set
        // again before any string is loaded.
        module = lwp::LoadResourceModuleBytes(lwp::BuildBundle(strings));
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(module);
        SetAppResourceHandle(module.get());
    }
    void TearDown() override
    {
        // The handle refers to the module, which is destroyed with the fixture, so it is cleared
        // first. The base version has to be called explicitly, or the fake application would stay
        // installed.
        SetAppResourceHandle(nullptr);
        RequestRoutingTest::TearDown();
    }
    std::unique_ptr<lwp::ResModule> module;
};

TEST_F(ResourceTextTest, FormatMessageTextShowsLoadedStringsOnly)
{
    UseStrings({{lwp::kResTypeString, 4038, Bytes("%d parts kept of %d")}});
    FormatMessageText(4038, 32, 40);
    FormatMessageText(4039, 1);  // absent: nothing shown
    FormatMessageText(0);
    // Three calls leave two entries: an absent string does not touch the pane, while id 0 clears
    // it.
    EXPECT_EQ(app.panes[6], (std::vector<std::string>{"32 parts kept of 40", "<clear>"}));
}

std::string UnixPath(const FileSpec& file) { return file.FormatPath(kPathStyleUnix).str(); }

TEST_F(ResourceTextTest, UserSettingsFileFromLoginName)
{
    // Text 4256 turns a name into a file name, and 4077 is the name used when the login gives
    // none.
    UseStrings({{lwp::kResTypeString, 4077, Bytes("default")}, {lwp::kResTypeString, 4256, Bytes("%s.ini")}});
    FileSpec file;
    ASSERT_TRUE(UserSettingsFile(file));
    EXPECT_EQ(UnixPath(file), "/home/ann/lw/ann.ini");

    // A name longer than the first buffer: the buffer doubles until it fits.
    app.login = std::string(600, 'n');
    app.loginRoom = 601;
    app.loginSizesAsked.clear();
    ASSERT_TRUE(UserSettingsFile(file));
    // 601 bytes are needed, so 256 and 512 fail and 1024 fits. The size reported back is not used
    // to jump straight to 601.
    EXPECT_EQ(app.loginSizesAsked, (std::vector<std::uint32_t>{256, 512, 1024}));
    EXPECT_EQ(UnixPath(file), "/home/ann/lw/" + app.login + ".ini");

    // More room than the limit allows: the fallback name.
    app.loginRoom = 0x40001;
    app.loginSizesAsked.clear();
    ASSERT_TRUE(UserSettingsFile(file));
    // Doubling from 256 reaches exactly 0x40000 after ten steps, the last size tried. One byte
    // more is needed, so the search ends there.
    EXPECT_EQ(app.loginSizesAsked.back(), 0x40000u);
    EXPECT_EQ(UnixPath(file), "/home/ann/lw/default.ini");

    app.loginFails = true;
    ASSERT_TRUE(UserSettingsFile(file));
    EXPECT_EQ(UnixPath(file), "/home/ann/lw/default.ini");
}

TEST_F(ResourceTextTest, UserSettingsFileIsEmptyWithoutANameOrAUsableFormat)
{
    app.loginFails = true;
    // Text 4077 is left out, so a failed login leaves no name at all.
    UseStrings({{lwp::kResTypeString, 4256, Bytes("%s.ini")}});
    FileSpec file(TextString("/old/file"));
    EXPECT_FALSE(UserSettingsFile(file));
    // The old path has to be gone, so that a caller cannot go on with a stale file after a
    // failure.
    EXPECT_TRUE(file.IsEmpty());

    // A format that would read arguments it is not given is not used.
    app.loginFails = false;
    UseStrings({{lwp::kResTypeString, 4256, Bytes("%s-%d.ini")}});
    file = FileSpec(TextString("/old/file"));
    EXPECT_FALSE(UserSettingsFile(file));
    EXPECT_TRUE(file.IsEmpty());
}

// ---- Jump history -------------------------------------------------------------------

LinkTarget Place(std::int32_t kind, const char* path, const char* location, const char* title = "t")
{
    // The history's rules turn on the kind. In the tests below 2 is accepted on both sides and 3
    // only as the place jumped to, 1 is refused there, and 0 as the place left means there is
    // nothing to record.
    LinkTarget t;
    t.kind = kind;
    t.path = path;
    t.title = title;
    t.location = location;
    return t;
}

TEST(JumpHistoryTest, BackAndForwardMoveOnlyTheIndex)
{
    JumpHistory history;
    EXPECT_EQ(history.Back(), nullptr);
    EXPECT_EQ(history.Forward(), nullptr);
    EXPECT_TRUE(history.CurrentPath().IsEmpty());

    ASSERT_TRUE(history.Record(Place(0, nullptr, nullptr), Place(2, "a.tex", "x"), false));
    EXPECT_EQ(history.Count(), 1);
    EXPECT_EQ(history.Back(), nullptr);  // one entry: nowhere to go

    // The place left is already the newest entry, so only b.tex is added and the count is 2, not
    // 3.
    ASSERT_TRUE(history.Record(Place(2, "a.tex", "x"), Place(3, "b.tex", "y"), false));
    EXPECT_EQ(history.Count(), 2);
    // Moves the index from 1 to 0 and removes nothing, which is why Forward can return to b.tex.
    JumpEntry* older = history.Back();
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(older->path, "a.tex");
    EXPECT_EQ(history.CurrentPath(), "a.tex");
    JumpEntry* newer = history.Forward();
    ASSERT_NE(newer, nullptr);
    EXPECT_EQ(newer->path, "b.tex");
    EXPECT_EQ(history.Forward(), nullptr);
    EXPECT_EQ(history.Count(), 2);
}

TEST(JumpHistoryTest, RecordCases)
{
    struct Step {
        LinkTarget from, to;
        bool skip;
        bool accepted;
        // The number of entries and the index expected after the step; an empty history has index
        // -1.
        int count;
        int current;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const LinkTarget none = Place(0, "", "");
    const LinkTarget a = Place(2, "a.tex", "x");
    const LinkTarget aOther = Place(2, "a.tex", "z");
    const LinkTarget aUpper = Place(2, "A.tex", "x");
    const LinkTarget b = Place(2, "b.tex", "y");
    const LinkTarget b3 = Place(3, "b.tex", "y");
    const Case cases[] = {
        {"new from appends from and to", {{a, b, false, true, 2, 1}}},
        {"from is newest: only to", {{none, a, false, true, 1, 0}, {a, b, false, true, 2, 1}}},
        {"same place again appends nothing", {{a, b, false, true, 2, 1}, {b, b, false, true, 2, 1}}},
        {"skip refuses", {{a, b, true, false, 0, -1}}},
        {"from of kind 3 refuses", {{b3, a, false, false, 0, -1}}},
        {"to of other kind refuses", {{none, Place(1, "c", ""), false, false, 0, -1}}},
        {"kind 2 equal to newest not appended", {{none, a, false, true, 1, 0}, {none, a, false, true, 1, 0}}},
        {"location and case make a different place",
         {{none, a, false, true, 1, 0}, {none, aOther, false, true, 2, 1}, {none, aUpper, false, true, 3, 2}}},
        {"kind 3 at current newest not appended", {{a, b, false, true, 2, 1}, {none, b3, false, true, 2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts with an empty history, while the steps inside a row build on one
        // another.
        JumpHistory history;
        for (const Step& s : c.steps) {
            EXPECT_EQ(history.Record(s.from, s.to, s.skip), s.accepted);
            EXPECT_EQ(history.Count(), s.count);
            EXPECT_EQ(history.Current(), s.current);
        }
    }

    // Kind 3 to the newest place while current is elsewhere: appended.
    JumpHistory history;
    // Leaves the index at 1, and Back takes it to 0. The place b3 matches the newest entry but not
    // the current one, so it is added as entry 2. In the table's last row the index was still on
    // the newest entry, and nothing was added.
    history.Record(a, b, false);
    history.Back();
    ASSERT_TRUE(history.Record(none, b3, false));
    EXPECT_EQ(history.Count(), 3);
    EXPECT_EQ(history.Current(), 2);
}

TEST(JumpHistoryTest, ListTextEntriesAndRemoval)
{
    JumpHistory history;
    history.Record(Place(2, "a.tex", "x", "Intro"), Place(2, "b.tex", "y", "Proof"), false);
    // Old text in the buffer shows that the list replaces the contents instead of being added to
    // them.
    ByteBuffer buffer("stale");
    const char* text = history.ListText(buffer);
    // Newest first, each entry ended by its own null: twice 12 characters and a null make 26. The
    // length is passed because the constructor would otherwise stop at the first null.
    const std::string expected("b.tex: Proof\0a.tex: Intro\0", 26);
    ASSERT_EQ(buffer.GetLength(), expected.size());
    EXPECT_EQ(std::string(text, buffer.GetLength()), expected);

    // Counts from the newest entry, against the direction of the index: 0 here is the entry at
    // index 1.
    EXPECT_EQ(history.EntryFromNewest(0)->path, "b.tex");
    EXPECT_EQ(history.EntryFromNewest(1)->path, "a.tex");
    EXPECT_EQ(history.EntryFromNewest(2), nullptr);
    EXPECT_EQ(history.EntryFromNewest(-1), nullptr);

    // The index follows the entry removed, from 1 to 0 and then to -1. The third call meets an
    // empty history and changes nothing.
    history.RemoveLast();
    EXPECT_EQ(history.Count(), 1);
    EXPECT_EQ(history.Current(), 0);
    history.RemoveLast();
    history.RemoveLast();
    EXPECT_EQ(history.Count(), 0);
    EXPECT_EQ(history.Current(), -1);
    history.ListText(buffer);
    EXPECT_EQ(buffer.GetLength(), 0u);
}

}  // namespace
