// tandrel_silent_fs SOURCE MOUNTPOINT DELAY_MS: a file system of the tests' own that shows the
// folder SOURCE, read-only, at MOUNTPOINT, as a share does that answers every request after
// DELAY_MS milliseconds; after the signal SIGRTMIN it answers nothing at all (as a share gone
// silent: a sleeping server, a dropped network), and after SIGRTMIN+1 it answers again; at
// SIGRTMIN+2 it says on its standard output how many requests it was asked ("requests N"). A
// request whose process is killed meanwhile is given up (as a network file system's client
// gives up a request when its process is killed), so that the process can end; after
// SIGRTMIN+3 no request it has taken is given up (as a share whose client waits out every
// request it sent: the process waiting on it cannot end, not even by SIGKILL, until the file
// system answers or ends). It says
// "mounted" on its standard output once it serves, and ends (unmounting) on SIGTERM or SIGINT,
// whereupon every request still waiting fails.
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string source;
int delayMilliseconds = 0;
std::atomic<bool> silent{false};
std::atomic<bool> deaf{false};
std::atomic<bool> ending{false};
std::atomic<long> requests{0};

extern "C" void beSilent(int) {
    silent = true;
}
extern "C" void answerAgain(int) {
    silent = false;
}
extern "C" void beDeaf(int) {
    deaf = true;
}
// The library tells a thread that its request was interrupted by this signal, and installs no
// handler for it itself here: without one, the signal would end the file system, and with it
// every request waiting.
extern "C" void interrupted(int) {}
// Written with write(2) alone, as a signal handler may.
extern "C" void sayRequests(int) {
    char line[32] = "requests ";
    char digits[20];
    int count = 0;
    for (long left = requests.load(); count == 0 || left > 0; left /= 10) {
        digits[count++] = static_cast<char>('0' + left % 10);
    }
    size_t length = 9;
    while (count > 0) {
        line[length++] = digits[--count];
    }
    line[length++] = '\n';
    (void)!::write(STDOUT_FILENO, line, length);
}

// Every request waits here: the share's delay, or for as long as it is silent; -EINTR when the
// request is given up (its process killed).
int gate() {
    ++requests;
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMilliseconds);
    while ((silent || std::chrono::steady_clock::now() < until) && !ending) {
        if (!deaf && fuse_interrupted()) {
            return -EINTR;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

std::string real(const char *path) {
    return source + path;
}

int fsGetattr(const char *path, struct stat *status, fuse_file_info *) {
    if (const int refused = gate()) {
        return refused;
    }
    return ::lstat(real(path).c_str(), status) == 0 ? 0 : -errno;
}

int fsReadlink(const char *path, char *buffer, size_t size) {
    if (const int refused = gate()) {
        return refused;
    }
    const ssize_t length = ::readlink(real(path).c_str(), buffer, size - 1);
    if (length < 0) {
        return -errno;
    }
    buffer[length] = '\0';
    return 0;
}

int fsReaddir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t, fuse_file_info *,
              fuse_readdir_flags) {
    if (const int refused = gate()) {
        return refused;
    }
    DIR *folder = ::opendir(real(path).c_str());
    if (folder == nullptr) {
        return -errno;
    }
    while (const dirent *entry = ::readdir(folder)) {
        struct stat status {};
        status.st_ino = entry->d_ino;
        status.st_mode = static_cast<mode_t>(entry->d_type) << 12;
        if (fill(buffer, entry->d_name, &status, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) {
            break;
        }
    }
    ::closedir(folder);
    return 0;
}

int fsOpen(const char *path, fuse_file_info *info) {
    if (const int refused = gate()) {
        return refused;
    }
    if ((info->flags & O_ACCMODE) != O_RDONLY) {
        return -EROFS;
    }
    const int fd = ::open(real(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -errno;
    }
    info->fh = static_cast<uint64_t>(fd);
    return 0;
}

int fsRead(const char *, char *buffer, size_t size, off_t offset, fuse_file_info *info) {
    if (const int refused = gate()) {
        return refused;
    }
    const ssize_t read = ::pread(static_cast<int>(info->fh), buffer, size, offset);
    return read < 0 ? -errno : static_cast<int>(read);
}

int fsRelease(const char *, fuse_file_info *info) {
    ::close(static_cast<int>(info->fh));
    return 0;
}

int fsAccess(const char *path, int mask) {
    if (const int refused = gate()) {
        return refused;
    }
    if (mask & W_OK) {
        return -EROFS;
    }
    return ::access(real(path).c_str(), mask) == 0 ? 0 : -errno;
}

void *fsInit(fuse_conn_info *, fuse_config *config) {
    // Every look reaches the share: nothing is answered from the kernel's caches.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 1;
    // A request whose process is killed is told to the thread serving it (fuse_interrupted),
    // by SIGUSR1 (handled in main).
    config->intr = 1;
    std::puts("mounted");
    std::fflush(stdout);
    return nullptr;
}

void fsDestroy(void *) {
    ending = true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tandrel_silent_fs SOURCE MOUNTPOINT DELAY_MS\n");
        return 2;
    }
    char resolved[PATH_MAX];
    if (::realpath(argv[1], resolved) == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    source = resolved;
    delayMilliseconds = std::atoi(argv[3]);
    struct sigaction quiet = {};
    quiet.sa_handler = beSilent;
    ::sigaction(SIGRTMIN, &quiet, nullptr);
    struct sigaction answer = {};
    answer.sa_handler = answerAgain;
    ::sigaction(SIGRTMIN + 1, &answer, nullptr);
    struct sigaction count = {};
    count.sa_handler = sayRequests;
    ::sigaction(SIGRTMIN + 2, &count, nullptr);
    struct sigaction interrupt = {};
    interrupt.sa_handler = interrupted;
    ::sigaction(SIGUSR1, &interrupt, nullptr);
    struct sigaction deafen = {};
    deafen.sa_handler = beDeaf;
    ::sigaction(SIGRTMIN + 3, &deafen, nullptr);
    static fuse_operations operations = {};
    operations.getattr = fsGetattr;
    operations.readlink = fsReadlink;
    operations.readdir = fsReaddir;
    operations.open = fsOpen;
    operations.read = fsRead;
    operations.release = fsRelease;
    operations.access = fsAccess;
    operations.init = fsInit;
    operations.destroy = fsDestroy;
    char program[] = "tandrel_silent_fs";
    char foreground[] = "-f";
    char options[] = "-oro,fsname=tandrel_silent_fs,allow_other";
    char *fuseArguments[] = {program, foreground, options, argv[2], nullptr};
    return fuse_main(4, fuseArguments, &operations, nullptr);
}
