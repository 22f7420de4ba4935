/*
 * Checks the error layer from outside: that each thread has its own last error, how errno values
 * map to codes, the form of message texts, and how result codes carry system codes. Tests that
 * read the last error first store a known value, so a leftover cannot pass for a result.
 */
#include "platform/core/Error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

TEST(LastError, IsPerThread)
{
    lwp::SetLastError(lwp::ERROR_ACCESS_DENIED);
    // 99 differs from the expected 0, so the check fails if the other thread never reads its
    // value.
    lwp::ErrorCode seenByOther = 99;
    std::thread other([&] {
        seenByOther = lwp::GetLastError();
        lwp::SetLastError(lwp::ERROR_SHARING_VIOLATION);
    });
    // The join orders the other thread's store before the checks below and makes reading
    // seenByOther free of a data race.
    other.join();
    EXPECT_EQ(seenByOther, lwp::ERROR_SUCCESS);
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_ACCESS_DENIED);
}

TEST(LastError, ErrnoMapping)
{
    struct Case {
        int err;
        lwp::ErrorCode code;
    };
    const Case cases[] = {
        {0, lwp::ERROR_SUCCESS},
        {ENOENT, lwp::ERROR_FILE_NOT_FOUND},
        {ENOTDIR, lwp::ERROR_PATH_NOT_FOUND},
        {EACCES, lwp::ERROR_ACCESS_DENIED},
        {EPERM, lwp::ERROR_ACCESS_DENIED},
        {EEXIST, lwp::ERROR_FILE_EXISTS},
        {ENOTEMPTY, lwp::ERROR_DIR_NOT_EMPTY},
        {ENOSPC, lwp::ERROR_DISK_FULL},
        {EROFS, lwp::ERROR_WRITE_PROTECT},
        {ENAMETOOLONG, lwp::ERROR_FILENAME_EXCED_RANGE},
        {EXDEV, lwp::ERROR_NOT_SAME_DEVICE},
        {EAGAIN, lwp::ERROR_LOCK_VIOLATION},
        {12345, lwp::ERROR_GEN_FAILURE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lwp::ErrorFromErrno(c.err), c.code) << "errno " << c.err;
        // 777 is no code in the table, so the last check proves that the call stored its result,
        // even for errno 0.
        lwp::SetLastError(777);
        EXPECT_EQ(lwp::SetLastErrorFromErrno(c.err), c.code);
        EXPECT_EQ(lwp::GetLastError(), c.code);
    }
}

TEST(SystemMessageText, KnownCodesEndInLineBreakUnknownAreEmpty)
{
    for (lwp::ErrorCode code :
         {lwp::ERROR_FILE_NOT_FOUND, lwp::ERROR_BAD_NETPATH, lwp::ERROR_SHARING_VIOLATION, lwp::ERROR_ALREADY_EXISTS}) {
        const std::string text = lwp::SystemMessageText(code);
        // Must stop the test here: on a shorter text size() - 2 could wrap round.
        ASSERT_GT(text.size(), 2u) << code;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << code;
        EXPECT_EQ(text.find("\r\n"), text.size() - 2) << "one line only: " << code;
    }
    EXPECT_NE(lwp::SystemMessageText(lwp::ERROR_FILE_NOT_FOUND), lwp::SystemMessageText(lwp::ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(lwp::SystemMessageText(0xDEADu), "");
}

TEST(ResultCodes, FromErrorAndTests)
{
    EXPECT_EQ(lwp::ResultFromError(0), lwp::S_OK);
    // Access denied is 5, and 5 | 0x80070000 gives 0x80070005; the cast is needed because the
    // result code itself is negative.
    EXPECT_EQ(static_cast<std::uint32_t>(lwp::ResultFromError(lwp::ERROR_ACCESS_DENIED)), 0x80070005u);
    EXPECT_TRUE(lwp::Failed(lwp::ResultFromError(lwp::ERROR_ACCESS_DENIED)));
    EXPECT_TRUE(lwp::Succeeded(lwp::S_FALSE));
    EXPECT_TRUE(lwp::Failed(lwp::E_FAIL));
}

}  // namespace
