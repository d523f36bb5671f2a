#include "platform/runtime/Quit.h"

#include <QSocketNotifier>
#include <QtGlobal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

namespace {

constexpr int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};

int pipeEnds[2] = {-1, -1};
// The armed quit, whose writes a quit finishes; touched on the main thread only, the one its
// writes belong to.
Quit *armed = nullptr;
std::thread::id armedOn;
std::atomic<bool> ending{false};

extern "C" void wake(int) {
    const char byte = 1;
    // Nothing to do when the pipe is full: a quit is pending already.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
}

// An exit() called while the quit is armed (the toolkit's, when the display went) ends the
// process by the same path, with the status it was given.
extern "C" void exitedWhileArmed(int status, void *) {
    if (armed != nullptr) {
        Quit::now(status);
    }
}

// What the descriptor is, as the kernel names it: "socket:[…]", "pipe:[…]",
// "anon_inode:[eventfd]", or a path. Read from /proc, which never asks the file system the
// descriptor is on (a share that does not answer).
std::string targetOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[256];
    const ssize_t length = ::readlink(link, target, sizeof target);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// Whether the process holds a flock through the descriptor: every lock of ours is one
// (liveness is a held flock), and no reading of a library takes one.
bool holdsFlock(int fd) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fdinfo/%d", fd);
    const int info = ::open(path, O_RDONLY | O_CLOEXEC);
    if (info < 0) {
        return false;
    }
    std::string text;
    char buffer[1024];
    for (ssize_t n; (n = ::read(info, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(info);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = std::string_view(text).substr(at, end - at);
        if (line.starts_with("lock:") && line.find("FLOCK") != std::string_view::npos) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

} // namespace

Quit::Quit(FinishWrites finishWrites) : finishWrites_(std::move(finishWrites)) {
    if (armed != nullptr) {
        throw std::logic_error("one quit per process");
    }
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("no pipe for signals");
    }
    notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [] { now(0); });
    static const bool exitTaken = [] { return ::on_exit(exitedWhileArmed, nullptr) == 0; }();
    (void)exitTaken;
    armed = this;
    armedOn = std::this_thread::get_id();
    struct sigaction action = {};
    action.sa_handler = wake;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : quitSignals) {
        // One the process was started ignoring (SIGHUP under nohup) stays ignored.
        struct sigaction before = {};
        if (::sigaction(signalNumber, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signalNumber, &action, nullptr);
        taken_.push_back(signalNumber);
    }
}

Quit::~Quit() {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : taken_) {
        ::sigaction(signalNumber, &action, nullptr);
    }
    armed = nullptr;
    notifier_.reset();
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void Quit::now(int status) {
    if (ending.exchange(true)) {
        ::_exit(status);
    }
    // Writes belong to the main thread: an exit() on another ends the process without them.
    if (armed != nullptr && armed->finishWrites_ && std::this_thread::get_id() == armedOn) {
        armed->finishWrites_(std::chrono::steady_clock::now() + writesBound);
    }
    std::fflush(nullptr);
    // What the toolkit's threads say of the descriptors going under them is no news.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    letGo();
    ::_exit(status);
}

void Quit::letGo() {
    DIR *listing = ::opendir("/proc/self/fd");
    if (listing == nullptr) {
        return;
    }
    const int own = ::dirfd(listing);
    std::vector<int> held;
    while (const dirent *entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        int fd = -1;
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc() ||
            fd == own) {
            continue;
        }
        const std::string target = targetOf(fd);
        if (target.starts_with("socket:")) {
            ::shutdown(fd, SHUT_RDWR);
            held.push_back(fd);
        } else if (target.starts_with("pipe:") || holdsFlock(fd)) {
            held.push_back(fd);
        }
    }
    ::closedir(listing);
    for (const int fd : held) {
        ::close(fd);
    }
}

} // namespace platform
