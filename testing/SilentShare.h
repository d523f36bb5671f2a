#pragma once

// The tests' own share that answers slowly and then not at all: the folder `source` served by
// tandrel_silent_fs (a FUSE file system, read-only) at `mountPoint`, each request answered
// after `delay`, until silence() makes it answer nothing (as a share whose server sleeps or
// whose network dropped) and answer() brings it back. Gone with the object: unmounted, and
// every request still waiting fails. `requests()` counts what it was asked so far. Where FUSE
// cannot be used (no /dev/fuse, no right to mount) `refusal()` says why, and the test skips
// saying so.

#include "testing/ChildProcess.h"

#include <signal.h>
#include <sys/mount.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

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
        try {
            fileSystem_.emplace(program,
                                std::vector<std::string>{source.string(), mountPoint.string(),
                                                         std::to_string(delay.count())},
                                StartedProgram::thisEnvironment());
        } catch (const std::runtime_error &) {
            refusal_ = "tandrel_silent_fs did not start";
            return;
        }
        // Its first line: "mounted", or why it could not mount.
        const auto until = StartedProgram::Clock::now() + std::chrono::seconds(10);
        const std::string &said = fileSystem_->unread;
        while (said.find("mounted\n") == std::string::npos && fileSystem_->readMore(until)) {
        }
        if (said.find("mounted\n") == std::string::npos) {
            refusal_ = "FUSE cannot be mounted here: " + said;
            stop();
        }
    }
    ~SilentShare() { stop(); }
    SilentShare(const SilentShare &) = delete;
    SilentShare &operator=(const SilentShare &) = delete;

    const std::string &refusal() const { return refusal_; }

    void silence() { signal(SIGRTMIN); }
    void answer() { signal(SIGRTMIN + 1); }
    // From now on a request it has taken is never given up, not even when its process is
    // killed: a process waiting on the share lingers until the share is gone (unmount()).
    void deafen() { signal(SIGRTMIN + 3); }
    // Ends the file system: every request still waiting fails, and the processes that waited
    // on it can end.
    void unmount() { stop(); }

    // How many requests the share was asked since it was mounted (its own look at what it
    // serves included); -1 when it does not say within 5 s.
    long requests() {
        if (!fileSystem_) {
            return -1;
        }
        fileSystem_->signal(SIGRTMIN + 2);
        const auto until = StartedProgram::Clock::now() + std::chrono::seconds(5);
        for (std::string &said = fileSystem_->unread;;) {
            if (const size_t at = said.find("requests "); at != std::string::npos) {
                if (const size_t end = said.find('\n', at); end != std::string::npos) {
                    const long count = std::stol(said.substr(at + 9, end - at - 9));
                    said.erase(0, end + 1);
                    return count;
                }
            }
            if (!fileSystem_->readMore(until)) {
                return -1;
            }
        }
    }

private:
    void signal(int signalNumber) const {
        if (fileSystem_) {
            fileSystem_->signal(signalNumber);
        }
    }

    void stop() {
        if (fileSystem_) {
            // Every request waiting fails once the file system's process is gone.
            fileSystem_.reset();
            ::umount2(mountPoint_.c_str(), MNT_DETACH);
        }
    }

    std::filesystem::path mountPoint_;
    std::optional<StartedProgram> fileSystem_;
    std::string refusal_;
};

} // namespace tandrel::testing
