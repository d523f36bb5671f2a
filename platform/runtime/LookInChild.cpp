#include "platform/runtime/LookInChild.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

bool writeAll(int fd, const char *bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The grandchild: the look, each finding told as its length and its bytes, on descriptor 0.
[[noreturn]] void lookAndEnd(int out, const std::function<void(const LookInChild::Tell &)> &look) {
    // Nothing of the caller's stays held by a look that may outlive it: not its standard
    // output (a reader waiting for its end would wait for the share), not its descriptors.
    if (out != 0 && ::dup2(out, 0) != 0) {
        ::_exit(1);
    }
    ::close_range(1, ~0U, 0);
    look([](std::string_view finding) {
        const auto length = static_cast<std::uint32_t>(finding.size());
        char header[sizeof length];
        std::memcpy(header, &length, sizeof length);
        if (!writeAll(0, header, sizeof header) || !writeAll(0, finding.data(), finding.size())) {
            ::_exit(1);
        }
    });
    ::_exit(0);
}

} // namespace

LookInChild::Outcome LookInChild::run(const std::function<void(const Tell &tell)> &look,
                                      std::chrono::milliseconds bound) {
    auto deadline = std::chrono::steady_clock::now() + bound;
    Outcome outcome;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return outcome;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // The grandchild is nobody's to wait for: its parent ends at once.
        if (::fork() == 0) {
            ::close(ends[0]);
            lookAndEnd(ends[1], look);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        return outcome;
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    std::string received;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd one{ends[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&one, 1, static_cast<int>(left.count())) == 0) {
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            // Its end: whole when nothing is left half told.
            outcome.finished = received.empty();
            break;
        }
        received.append(buffer, static_cast<std::size_t>(n));
        std::uint32_t length = 0;
        while (received.size() >= sizeof length) {
            std::memcpy(&length, received.data(), sizeof length);
            if (received.size() < sizeof length + length) {
                break;
            }
            outcome.told.emplace_back(received, sizeof length, length);
            received.erase(0, sizeof length + length);
            deadline = std::chrono::steady_clock::now() + bound;
        }
    }
    ::close(ends[0]);
    return outcome;
}

} // namespace platform
