// A layer under a program's reads that fails one of them, or all from one on, with EIO: a flaky
// drive, a share that reconnects. Only reads (pread) of the files below one folder count, in the
// order the program makes them. Loaded before the C library (LD_PRELOAD, or linked first), and
// driven by the environment:
//   TANDREL_FAIL_READS_UNDER=FOLDER   the reads that count: of files below FOLDER
//   TANDREL_FAIL_READ=N               the N-th of them fails (1 the first; none without it)
//   TANDREL_FAIL_READS=always         ...and every one after it (else only that one)
//   TANDREL_COUNT_READS_TO=FILE       at the program's end, how many there were is written there
//   TANDREL_FAIL_READS_ON_SIGNAL=1    SIGUSR2 with a value N (sigqueue) makes the N-th read
//                                     counted from then on fail, once; the program's standard
//                                     error then says "failing reads: read N failed"
// or, in the process that links it, by tandrel_fail_reads() and tandrel_reads_counted().

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

using Pread = ssize_t (*)(int, void *, size_t, off_t);

// Plain storage: set by the constructor below, before any initialization of this file's objects
// could run after it and clear them.
std::mutex underMutex;
char under[4096];
std::atomic<long> counted{0};
std::atomic<long> failAt{0};
std::atomic<bool> always{false};
std::atomic<bool> armedBySignal{false};
const char *countTo = nullptr;

bool isUnder(int fd) {
    std::string folder;
    {
        const std::lock_guard guard(underMutex);
        folder = under;
    }
    if (folder.empty()) {
        return false;
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length < 0) {
        return false;
    }
    return std::string_view(target, static_cast<size_t>(length)).starts_with(folder + "/");
}

bool failsNow(int fd) {
    if (!isUnder(fd)) {
        return false;
    }
    const long read = ++counted;
    const long at = failAt.load();
    const bool fails = at > 0 && (read == at || (always.load() && read > at));
    if (fails && armedBySignal.exchange(false)) {
        const std::string line = "failing reads: read " + std::to_string(read) + " failed\n";
        (void)!::write(2, line.data(), line.size());
    }
    return fails;
}

ssize_t realPread(int fd, void *buffer, size_t size, off_t offset) {
    static const auto real = reinterpret_cast<Pread>(::dlsym(RTLD_NEXT, "pread64"));
    return real(fd, buffer, size, offset);
}

void reportCount() {
    if (countTo == nullptr) {
        return;
    }
    const std::string count = std::to_string(counted.load()) + "\n";
    const int fd = ::open(countTo, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        (void)!::write(fd, count.data(), count.size());
        ::close(fd);
    }
}

void armed(int, siginfo_t *info, void *) {
    always = false;
    failAt = counted.load() + info->si_value.sival_int;
    armedBySignal = true;
}

__attribute__((constructor)) void fromTheEnvironment() {
    if (const char *folder = std::getenv("TANDREL_FAIL_READS_UNDER")) {
        std::snprintf(under, sizeof under, "%s", folder);
    }
    if (const char *at = std::getenv("TANDREL_FAIL_READ")) {
        failAt = std::atol(at);
    }
    const char *mode = std::getenv("TANDREL_FAIL_READS");
    always = mode != nullptr && std::strcmp(mode, "always") == 0;
    countTo = std::getenv("TANDREL_COUNT_READS_TO");
    if (countTo != nullptr) {
        std::atexit(reportCount);
    }
    if (std::getenv("TANDREL_FAIL_READS_ON_SIGNAL") != nullptr) {
        struct sigaction action {};
        action.sa_sigaction = armed;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        ::sigaction(SIGUSR2, &action, nullptr);
    }
}

} // namespace

extern "C" {

ssize_t pread64(int fd, void *buffer, size_t size, off_t offset) {
    if (failsNow(fd)) {
        errno = EIO;
        return -1;
    }
    return realPread(fd, buffer, size, offset);
}

ssize_t pread(int fd, void *buffer, size_t size, off_t offset) {
    return pread64(fd, buffer, size, offset);
}

// Counts the reads below `folder` from now on, and fails the `at`-th of them (0: none), and with
// `forGood` every one after it.
void tandrel_fail_reads(const char *folder, long at, int forGood) {
    {
        const std::lock_guard guard(underMutex);
        std::snprintf(under, sizeof under, "%s", folder != nullptr ? folder : "");
    }
    counted = 0;
    always = forGood != 0;
    failAt = at;
}

long tandrel_reads_counted() {
    return counted.load();
}
}
