#include "platform/net/UrlFetch.h"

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

const char kDocument[] = "\\documentclass{article}\n\\begin{document}\nFetched.\n\\end{document}\n";

// A local HTTP server: /doc.tex is a document, /missing is not found,
// /loop redirects to itself, /stall never answers.
class LocalServer {
public:
    LocalServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LocalServer() {
        stop_ = true;
        thread_.join();
        for (int fd : held_) ::close(fd);
        ::close(listener_);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    void Serve() {
        while (!stop_) {
            pollfd wait{listener_, POLLIN, 0};
            if (::poll(&wait, 1, 20) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            char buffer[2048] = {};
            const ssize_t got = ::recv(fd, buffer, sizeof buffer - 1, 0);
            std::string request(buffer, got > 0 ? static_cast<size_t>(got) : 0);
            const std::string path = request.substr(4, request.find(' ', 4) - 4);
            std::string answer;
            if (path == "/doc.tex") {
                answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(sizeof kDocument - 1) +
                         "\r\nConnection: close\r\n\r\n" + kDocument;
            } else if (path == "/loop") {
                answer = "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n";
            } else if (path == "/stall") {
                held_.push_back(fd);
                continue;
            } else {
                answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            }
            ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(fd);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<int> held_;
    std::thread thread_;
};

// A port nobody listens on.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

class UrlFetchTest : public testing::Test {
protected:
    void SetUp() override {
        cache = fs::path(testing::TempDir()) / ("urlcache-" + std::to_string(::getpid()));
        lw::net::SetCacheFolder(cache.string());
    }
    void TearDown() override { fs::remove_all(cache); }
    fs::path cache;
    LocalServer server;
};

TEST_F(UrlFetchTest, DocumentIsFetchedIntoTheCacheAndReleased) {
    std::vector<long long> progress;
    lw::net::FetchOptions options;
    options.progress = [&](const std::string&, long long bytes) { progress.push_back(bytes); };
    const lw::net::FetchResult result = lw::net::Fetch(server.Url("/doc.tex"), options);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(fs::path(result.localPath).filename().string().ends_with("-doc.tex")) << result.localPath;
    std::ifstream in(result.localPath);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), kDocument);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), -1);  // the status text cleared at the end

    EXPECT_TRUE(lw::net::Release(server.Url("/doc.tex")));
    EXPECT_FALSE(fs::exists(result.localPath));
    EXPECT_FALSE(lw::net::Release(server.Url("/doc.tex")));
}

TEST_F(UrlFetchTest, FailedTransfersAnswerFalseAndLeaveNothingInTheCache) {
    struct Case {
        std::string url;
        int resultValue;
    };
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
        options.stallTimeoutMs = 1000;
        options.progress = [&](const std::string&, long long) { ++steps; };
        const lw::net::FetchResult result = lw::net::Fetch(c.url, options);
        EXPECT_FALSE(result.ok) << c.url;
        EXPECT_EQ(result.resultValue, c.resultValue) << c.url << ": " << result.error;
        EXPECT_FALSE(result.error.empty()) << c.url;
        // The stalled server is waited for in steps, never in one block.
        if (c.resultValue == CURLE_OPERATION_TIMEDOUT) {
            EXPECT_GT(steps, 2);
        }
    }
    EXPECT_TRUE(!fs::exists(cache) || fs::is_empty(cache));
}

TEST_F(UrlFetchTest, CancelStopsAStalledTransfer) {
    lw::net::FetchOptions options;
    options.cancelled = [] { return true; };
    const lw::net::FetchResult result = lw::net::Fetch(server.Url("/stall"), options);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.resultValue, CURLE_ABORTED_BY_CALLBACK);
}

TEST(LastNameComponentTest, NamesTheLastPartOfThePath) {
    const std::pair<std::string, std::string> cases[] = {
        {"http://host/a/doc.tex?x=1", "doc.tex"},
        {"http://host/a/", "index"},
        {"http://host", "index"},
        {"ftp://host/pub/b.tex#top", "b.tex"},
    };
    for (const auto& [url, name] : cases) EXPECT_EQ(lw::net::LastNameComponent(url), name) << url;
}

}  // namespace
