#include "InternetAccess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FileSpec.h"
#include "LocalHttpServer.h"
#include "TextFile.h"
#include "platform/net/UrlFetch.h"

namespace fs = std::filesystem;

namespace {

TEST(InternetAccessTest, TextFileNamedByAUrlReadsTheFetchedCopy) {
    const fs::path cache = fs::path(testing::TempDir()) / ("app-urlcache-" + std::to_string(::getpid()));
    lw::net::SetCacheFolder(cache.string());
    net_test::LocalServer server;
    std::vector<std::string> shown;
    InstallUrlHooks([&](const std::string& text) { shown.push_back(text); }, nullptr);
    {
        TextFile file(FileSpec(TextString(server.Url("/doc.tex").c_str())), TextFile::kModeRead);
        ASSERT_TRUE(file.IsOpen());
        TextString line;
        ASSERT_EQ(file.ReadLine(line), TextFile::kOk);
        EXPECT_EQ(std::string(line.c_str()), "\\documentclass{article}\n");
        EXPECT_FALSE(fs::is_empty(cache));
    }
    // Closing the file lets the copy go.
    EXPECT_TRUE(fs::is_empty(cache));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "");  // the status bar cleared

    // A missing document is a file that cannot be opened.
    TextFile missing(FileSpec(TextString(server.Url("/missing").c_str())), TextFile::kModeRead);
    EXPECT_FALSE(missing.IsOpen());
    RemoveUrlHooks();
    EXPECT_FALSE(UrlFileHandler::IsInstalled());
    fs::remove_all(cache);
}

}  // namespace
