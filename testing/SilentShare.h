#pragma once

// The tests' own share that answers slowly and then not at all: the folder `source` served by
// tandrel_silent_fs (a FUSE file system, read-only) at `mountPoint`, each request answered
// after `delay`, until silence() makes it answer nothing (as a share whose server sleeps or
// whose network dropped) and answer() brings it back. Gone with the object: unmounted, and
// every request still waiting fails. `requests()` counts what it was asked so far. Where FUSE
// cannot be used (no /dev/fuse, no right to mount) `refusal()` says why, and the test skips
// saying so.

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
        output_ = out[0];
        // Its first line: "mounted", or why it could not mount.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (said_.find("mounted\n") == std::string::npos && readMore(until)) {
        }
        if (said_.find("mounted\n") == std::string::npos) {
            refusal_ = "FUSE cannot be mounted here: " + said_;
            stop();
        }
    }
    ~SilentShare() { stop(); }
    SilentShare(const SilentShare &) = delete;
    SilentShare &operator=(const SilentShare &) = delete;

    const std::string &refusal() const { return refusal_; }

    void silence() { ::kill(pid_, SIGRTMIN); }
    void answer() { ::kill(pid_, SIGRTMIN + 1); }
    // From now on a request it has taken is never given up, not even when its process is
    // killed: a process waiting on the share lingers until the share is gone (unmount()).
    void deafen() { ::kill(pid_, SIGRTMIN + 3); }
    // Ends the file system: every request still waiting fails, and the processes that waited
    // on it can end.
    void unmount() { stop(); }

    // How many requests the share was asked since it was mounted (its own look at what it
    // serves included); -1 when it does not say within 5 s.
    long requests() {
        ::kill(pid_, SIGRTMIN + 2);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            if (const size_t at = said_.find("requests "); at != std::string::npos) {
                if (const size_t end = said_.find('\n', at); end != std::string::npos) {
                    const long count = std::stol(said_.substr(at + 9, end - at - 9));
                    said_.erase(0, end + 1);
                    return count;
                }
            }
            if (!readMore(until)) {
                return -1;
            }
        }
    }

private:
    // Adds what it says next to what was not taken yet; false when it says nothing by `until`,
    // or ends.
    bool readMore(std::chrono::steady_clock::time_point until) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd one{output_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&one, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char buffer[512];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        said_.append(buffer, static_cast<size_t>(n));
        return true;
    }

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
    // What it said and was not read yet.
    std::string said_;
    std::string refusal_;
};

} // namespace tandrel::testing
