#include "platform/runtime/Quit.h"

#include "core/tests/TemporaryFolder.h"
#include "platform/runtime/LockFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace platform {
namespace {

using namespace std::chrono_literals;

bool endHeard(int fd) {
    pollfd one{fd, POLLIN, 0};
    char byte;
    return ::poll(&one, 1, 10'000) == 1 && ::read(fd, &byte, 1) == 0;
}

// Letting go closes what other processes wait on while the process still lives (as one does
// whose last thread waits on a share): the other end of each socket and pipe hears its end at
// once, and its locks are free. A file it reads and its event descriptors stay: closing a
// file of a share that does not answer would wait on the share.
TEST(Quit, LettingGoFreesSocketsPipesAndLocksAndLeavesFiles) {
    tandrel::testing::TemporaryFolder folder;
    const std::filesystem::path lock = folder.path() / "held.lock";
    const std::filesystem::path read = folder.path() / "read";
    int sockets[2];
    int pipe[2];
    int told[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    ASSERT_EQ(::pipe(pipe), 0);
    ASSERT_EQ(::pipe2(told, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(sockets[0]);
        ::close(pipe[0]);
        ::close(told[0]);
        const LockFile held = LockFile::tryLock(lock, 0ms);
        const int file = ::open(read.c_str(), O_RDWR | O_CREAT, 0600);
        const int event = ::eventfd(0, 0);
        // Said before it goes with the rest: which descriptors the test looks for.
        const std::string kept = std::to_string(file) + " " + std::to_string(event) + "\n";
        if (!held.isLocked() || file < 0 || event < 0 ||
            ::write(told[1], kept.data(), kept.size()) != static_cast<ssize_t>(kept.size())) {
            ::_exit(1);
        }
        Quit::letGo();
        // Left alive, as a process whose last thread waits on a share.
        for (;;) {
            ::pause();
        }
    }
    ::close(sockets[1]);
    ::close(pipe[1]);
    ::close(told[1]);
    ASSERT_GT(child, 0);
    char kept[64] = {};
    ASSERT_GT(::read(told[0], kept, sizeof kept - 1), 0);
    int file = -1;
    int event = -1;
    ASSERT_EQ(std::sscanf(kept, "%d %d", &file, &event), 2);

    EXPECT_TRUE(endHeard(sockets[0]));
    EXPECT_TRUE(endHeard(pipe[0]));
    EXPECT_TRUE(endHeard(told[0]));
    EXPECT_TRUE(LockFile::tryLock(lock, 0ms).isLocked());
    const std::string fds = "/proc/" + std::to_string(child) + "/fd/";
    EXPECT_EQ(::access((fds + std::to_string(file)).c_str(), F_OK), 0);
    EXPECT_EQ(::access((fds + std::to_string(event)).c_str(), F_OK), 0);

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(sockets[0]);
    ::close(pipe[0]);
    ::close(told[0]);
}

void (*handlerOf(int signalNumber))(int) {
    struct sigaction now = {};
    ::sigaction(signalNumber, nullptr, &now);
    return now.sa_handler;
}

// Armed, it takes the quit's signals, but leaves one the process was started ignoring (SIGHUP
// under nohup) ignored; disarmed, they end the process as before.
TEST(Quit, TakesTheSignalsOfAQuitButNoneTheProcessIgnores) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before = {};
    ::sigaction(SIGHUP, &ignore, &before);
    {
        const Quit quit([](std::chrono::steady_clock::time_point) {});
        EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
        for (const int taken : {SIGTERM, SIGINT}) {
            EXPECT_NE(handlerOf(taken), SIG_DFL);
            EXPECT_NE(handlerOf(taken), SIG_IGN);
        }
    }
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    EXPECT_EQ(handlerOf(SIGTERM), SIG_DFL);
    EXPECT_EQ(handlerOf(SIGINT), SIG_DFL);
    ::sigaction(SIGHUP, &before, nullptr);
}

} // namespace
} // namespace platform
