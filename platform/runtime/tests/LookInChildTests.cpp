#include "platform/runtime/LookInChild.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(LookInChild, TellsWhatTheLookFoundInItsOrder) {
    const LookInChild::Outcome outcome = LookInChild::run(
        [](const LookInChild::Tell &tell) {
            tell("first");
            tell("");
            tell(std::string(100'000, 'x'));
        },
        10s);
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.told, (std::vector<std::string>{"first", "", std::string(100'000, 'x')}));
}

// A look whose findings come slowly (as from a share that answers each request late) is waited
// for to its end, however much longer than the bound it takes, as long as each finding comes
// within the bound.
TEST(LookInChild, ALookWhoseFindingsComeSlowlyIsWaitedForToItsEnd) {
    const LookInChild::Outcome outcome = LookInChild::run(
        [](const LookInChild::Tell &tell) {
            for (const char *finding : {"first", "second", "third", "fourth"}) {
                std::this_thread::sleep_for(150ms);
                tell(finding);
            }
        },
        400ms);
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.told, (std::vector<std::string>{"first", "second", "third", "fourth"}));
}

// A look that never ends (as one waiting on a share that does not answer) is left at the
// bound with what it told so far, holding none of the caller's descriptors: a reader of one
// of the caller's pipes hears its end as soon as the caller closes it.
TEST(LookInChild, ALookThatDoesNotEndIsLeftAtTheBoundHoldingNothingOfTheCaller) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const LookInChild::Outcome outcome = LookInChild::run(
        [](const LookInChild::Tell &tell) {
            tell(std::to_string(::getpid()));
            ::pause();
        },
        200ms);
    ASSERT_EQ(outcome.told.size(), 1U);
    EXPECT_FALSE(outcome.finished);
    const pid_t look = std::stoi(outcome.told.front());
    EXPECT_EQ(::kill(look, 0), 0) << "the look is still waiting";

    ::close(pipe[1]);
    pollfd end{pipe[0], POLLIN, 0};
    char byte;
    EXPECT_TRUE(::poll(&end, 1, 0) == 1 && ::read(pipe[0], &byte, 1) == 0)
        << "the look holds the pipe's other end";
    ::close(pipe[0]);
    ::kill(look, SIGKILL);
}

} // namespace
} // namespace platform
