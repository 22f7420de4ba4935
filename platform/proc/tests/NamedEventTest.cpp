// Named events: made by one side, signalled by name from this or another
// process, gone with their maker.
#include "platform/proc/NamedEvent.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

using lw::proc::NamedEvent;
using lw::proc::SignalNamedEvent;

// The process number makes the name differ between test processes running at the same time, which
// would otherwise signal each other's events.
std::string UniqueName(const std::string& base) { return base + " " + std::to_string(::getpid()); }

TEST(NamedEvent, SignalsReachTheEventOfThatNameOnly)
{
    const std::string name = UniqueName("viewer closed");
    EXPECT_FALSE(SignalNamedEvent(name)) << "no event of that name yet";
    {
        NamedEvent event(name);
        ASSERT_TRUE(event.IsValid());
        EXPECT_FALSE(event.TakeSignal());
        // A longer name that starts with the event's own must not match, and the refused signal
        // must leave the event unset.
        EXPECT_FALSE(SignalNamedEvent(name + " other"));
        EXPECT_FALSE(event.TakeSignal());
        EXPECT_TRUE(SignalNamedEvent(name));
        EXPECT_TRUE(SignalNamedEvent(name));
        EXPECT_TRUE(event.TakeSignal());
        EXPECT_FALSE(event.TakeSignal()) << "two signals set the event once";
    }
    EXPECT_FALSE(SignalNamedEvent(name)) << "the event went with its maker";
}

TEST(NamedEvent, AnotherProcessSignalsByNameWithSlashes)
{
    // Names made of command lines hold slashes.
    const std::string name = UniqueName("/usr/bin/convert /tmp/a.wmf");
    NamedEvent event(name);
    ASSERT_TRUE(event.IsValid());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves by _exit, so it runs none of the test program's exit handlers and flushes
    // no output buffered before the fork; its exit code of 0 or 1 carries the answer back.
    if (child == 0) ::_exit(SignalNamedEvent(name) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(event.TakeSignal());
}

TEST(NamedEvent, ANameTooLongMakesNoEvent)
{
    NamedEvent event(std::string(300, 'x'));
    EXPECT_FALSE(event.IsValid());
    // An event that could not be made can still be asked, and answers false.
    EXPECT_FALSE(event.TakeSignal());
    EXPECT_FALSE(SignalNamedEvent(std::string(300, 'x')));
}

}  // namespace
