#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace platform::testing {

// A small tmpfs mounted on a folder for a test, unmounted lazily when it goes, as a desktop
// does when a drive is pulled. Only root may mount: `refusal()` says why it is not mounted.
class TmpfsMount {
public:
    explicit TmpfsMount(std::filesystem::path place) : place_(std::move(place)) {
        if (::geteuid() != 0) {
            refusal_ = "mounting a tmpfs takes root";
        } else if (::mount("tandrel-test", place_.c_str(), "tmpfs", 0, "size=4m,mode=0700") != 0) {
            refusal_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
        }
    }
    ~TmpfsMount() { unmount(); }
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool isMounted() const { return refusal_.empty() && !unmounted_; }
    const std::string &refusal() const { return refusal_; }
    // Detached at once; its files stay for whoever holds them open.
    void unmount() {
        if (isMounted()) {
            ::umount2(place_.c_str(), MNT_DETACH);
            unmounted_ = true;
        }
    }

private:
    std::filesystem::path place_;
    std::string refusal_;
    bool unmounted_ = false;
};

} // namespace platform::testing
