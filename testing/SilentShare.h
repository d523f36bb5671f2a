#pragma once

// The tests' own share that answers slowly and then not at all: the folder `source` served by
// tandrel_silent_fs (a FUSE file system, read-only) at `mountPoint`, each request answered
// after `delay`, until silence() makes it answer nothing (as a share whose server sleeps or
// whose network dropped) and answer() brings it back. Gone with the object: unmounted, and
// every request still waiting fails. Where FUSE cannot be used (no /dev/fuse, no right to
// mount) `refusal()` says why, and the test skips saying so.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

extern char **environ;

namespace tandrel::testing {

class SilentShare {
public:
    SilentShare(const std::filesystem::path &program, const std::filesystem::path &source,
                const std::filesystem::path &mountPoint, std::chrono::milliseconds delay)
        : mountPoint_(mountPoint) {
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            refusal_ = "/dev/fuse cannot be used here";
            return;
        }
        std::filesystem::create_directories(mountPoint);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) {
            refusal_ = "no pipe";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        const std::string delayText = std::to_string(delay.count());
        char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>(source.c_str()),
                        const_cast<char *>(mountPoint.c_str()),
                        const_cast<char *>(delayText.c_str()), nullptr};
        const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) {
            ::close(out[0]);
            pid_ = -1;
            refusal_ = "tandrel_silent_fs did not start";
            return;
        }
        // Its first line: "mounted", or why it could not mount.
        std::string said;
        char buffer[512];
        for (;;) {
            pollfd one{out[0], POLLIN, 0};
            if (::poll(&one, 1, 10'000) <= 0) {
                break;
            }
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            said.append(buffer, static_cast<size_t>(n));
            if (said.find("mounted\n") != std::string::npos) {
                break;
            }
        }
        output_ = out[0];
        if (said.find("mounted\n") == std::string::npos) {
            refusal_ = "FUSE cannot be mounted here: " + said;
            stop();
        }
    }
    ~SilentShare() { stop(); }
    SilentShare(const SilentShare &) = delete;
    SilentShare &operator=(const SilentShare &) = delete;

    const std::string &refusal() const { return refusal_; }

    void silence() { ::kill(pid_, SIGRTMIN); }
    void answer() { ::kill(pid_, SIGRTMIN + 1); }

private:
    void stop() {
        if (pid_ > 0) {
            // Every request waiting fails once the file system's process is gone.
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
            ::umount2(mountPoint_.c_str(), MNT_DETACH);
        }
        if (output_ >= 0) {
            ::close(output_);
            output_ = -1;
        }
    }

    std::filesystem::path mountPoint_;
    pid_t pid_ = -1;
    int output_ = -1;
    std::string refusal_;
};

} // namespace tandrel::testing
