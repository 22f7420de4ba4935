/*
 * Checks the URL cache against a real HTTP server on the loopback interface, so no outside network
 * is needed. The fixture gives a test its own server and points the cache at a folder named after
 * the test process, which is removed afterwards. The fetch tests follow a document from download
 * to release, then failures with their result codes, then a cancelled transfer. A last test checks
 * how a name is cut out of a URL, without server or cache.
 */
#include "platform/net/UrlFetch.h"

#include "LocalHttpServer.h"

#include <gtest/gtest.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using net_test::ClosedPort;
using net_test::kDocument;
using net_test::LocalServer;

// The framework builds a new fixture for each test, so the server is already listening when SetUp
// runs and stops only after TearDown has removed the cache.
class UrlFetchTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test programs running at the same time out of each
        // other's cache.
        cache = fs::path(testing::TempDir()) / ("urlcache-" + std::to_string(::getpid()));
        lw::net::SetCacheFolder(cache.string());
    }
    void TearDown() override { fs::remove_all(cache); }
    fs::path cache;
    LocalServer server;
};

TEST_F(UrlFetchTest, DocumentIsFetchedIntoTheCacheAndReleased)
{
    std::vector<long long> progress;
    lw::net::FetchOptions options;
    options.progress = [&](const std::string&, long long bytes) { progress.push_back(bytes); };
    const lw::net::FetchResult result = lw::net::Fetch(server.Url("/doc.tex"), options);
    ASSERT_TRUE(result.ok) << result.error;
    // Only the end of the name is checked: the cache puts something of its own before the URL's
    // last component.
    EXPECT_TRUE(fs::path(result.localPath).filename().string().ends_with("-doc.tex")) << result.localPath;
    std::ifstream in(result.localPath);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), kDocument);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), -1);  // the status text cleared at the end

    EXPECT_TRUE(lw::net::Release(server.Url("/doc.tex")));
    EXPECT_FALSE(fs::exists(result.localPath));
    // The single Fetch was matched by the Release above, so a second one finds nothing held and
    // answers false.
    EXPECT_FALSE(lw::net::Release(server.Url("/doc.tex")));
}

TEST_F(UrlFetchTest, FailedTransfersAnswerFalseAndLeaveNothingInTheCache)
{
    struct Case {
        std::string url;
        int resultValue;
    };
    // An expected value of 2 stands for an HTTP answer other than 200, a CURLE code for a failed
    // transfer, and 0 for a URL refused before any transfer starts.
    const Case cases[] = {
        {server.Url("/missing"), 2},
        {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/doc.tex", CURLE_COULDNT_CONNECT},
        {server.Url("/stall"), CURLE_OPERATION_TIMEDOUT},
        {server.Url("/loop"), CURLE_TOO_MANY_REDIRECTS},
        {"file:///etc/hostname", 0},
        {"not a url", 0},
    };
    for (const Case& c : cases) {
        int steps = 0;
        lw::net::FetchOptions options;
        // The default of 300000 ms would hold the stalled case for five minutes; with 1000 ms and
        // steps of at most 50 ms, progress is called about 20 times, well above the 2 asked for
        // below.
        options.stallTimeoutMs = 1000;
        options.progress = [&](const std::string&, long long) { ++steps; };
        const lw::net::FetchResult result = lw::net::Fetch(c.url, options);
        EXPECT_FALSE(result.ok) << c.url;
        EXPECT_EQ(result.resultValue, c.resultValue) << c.url << ": " << result.error;
        EXPECT_FALSE(result.error.empty()) << c.url;
        // The stalled server is waited for in steps, never in one block.
        if (c.resultValue == CURLE_OPERATION_TIMEDOUT) { EXPECT_GT(steps, 2); }
    }
    // Either outcome will do: the folder was not made at all, or it holds no remains of the failed
    // transfers.
    EXPECT_TRUE(!fs::exists(cache) || fs::is_empty(cache));
}

TEST_F(UrlFetchTest, CancelStopsAStalledTransfer)
{
    lw::net::FetchOptions options;
    // Cancels at the first question, so the test does not depend on the stall time-out, which
    // keeps its long default here.
    options.cancelled = [] { return true; };
    const lw::net::FetchResult result = lw::net::Fetch(server.Url("/stall"), options);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.resultValue, CURLE_ABORTED_BY_CALLBACK);
}

TEST(LastNameComponentTest, NamesTheLastPartOfThePath)
{
    // The cases cover a query and a fragment, which are cut off, and paths that end in a slash or
    // are absent, which give "index".
    const std::pair<std::string, std::string> cases[] = {
        {"http://host/a/doc.tex?x=1", "doc.tex"},
        {"http://host/a/", "index"},
        {"http://host", "index"},
        {"ftp://host/pub/b.tex#top", "b.tex"},
    };
    for (const auto& [url, name] : cases) EXPECT_EQ(lw::net::LastNameComponent(url), name) << url;
}

}  // namespace
