#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace tandrel::testing {

// A tmpfs mounted for a test, as a disk the user can eject (or a ramfs, whose file times come
// from a clock that ticks every few milliseconds: writes within a tick leave a file's size and
// times as they were). It lives in a mount namespace of the test process and its children,
// which no other process sees and which ends with them, so that a test that dies leaves no
// mount behind. Only root may mount: tests that need it skip otherwise, saying why.
class PrivateTmpfs {
public:
    // Why there is no tmpfs to be had here; empty when there is. The first call moves this
    // process into a mount namespace of its own.
    static std::string unavailable() {
        static const std::string why = [] {
            if (::geteuid() != 0) {
                return std::string("mounting a tmpfs needs root");
            }
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                return std::string("no mount namespace of the test's own: ") + std::strerror(errno);
            }
            return std::string();
        }();
        return why;
    }

    // Mounts a tmpfs of `size` ("64m", "1m") on the folder `at`, which must exist; call
    // unavailable() first. A "ramfs" as `type` has no size.
    explicit PrivateTmpfs(std::filesystem::path at, const std::string &size = "64m",
                          const std::string &type = "tmpfs")
        : at_(std::move(at)) {
        const std::string options = type == "tmpfs" ? "size=" + size + ",mode=0755" : "mode=0755";
        mounted_ = ::mount("tandrel-test", at_.c_str(), type.c_str(), 0, options.c_str()) == 0;
        if (!mounted_) {
            error_ = std::strerror(errno);
        }
    }
    // What is still mounted is unmounted lazily, as a desktop does with a pulled drive.
    ~PrivateTmpfs() {
        if (mounted_) {
            ::umount2(at_.c_str(), MNT_DETACH);
        }
    }
    PrivateTmpfs(const PrivateTmpfs &) = delete;
    PrivateTmpfs &operator=(const PrivateTmpfs &) = delete;

    bool mounted() const { return mounted_; }

    // Fills the disk with a file "filler" until not a byte more can be written to it, as a user's
    // disk is once it is full.
    void fill() const {
        const int filler =
            ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        const std::string chunk(1 << 16, '\0');
        while (::write(filler, chunk.data(), chunk.size()) > 0) {
        }
        while (::write(filler, chunk.data(), 1) > 0) {
        }
        ::close(filler);
    }
    // Why the mount failed.
    const std::string &error() const { return error_; }

    // Unmounts as umount does, without forcing: empty when done, else why not ("Device or
    // resource busy" while a process holds a file of the disk open).
    std::string unmount() {
        if (::umount2(at_.c_str(), 0) != 0) {
            return std::strerror(errno);
        }
        mounted_ = false;
        return {};
    }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
    std::string error_;
};

} // namespace tandrel::testing
