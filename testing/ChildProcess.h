#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char **environ;

namespace tandrel::testing {

// A program a test starts, the one way tests and benchmarks start one: what it writes to its
// standard output and error, as one stream, is read into `unread` whenever the test waits for
// it, and (`withInput`) its standard input is written by the test, else it is the test's own.
// Killed when it goes, and waited for 10 s at most: one whose thread waits on a share that does
// not answer ends only once the share does, and is left to end then.
class StartedProgram {
public:
    using Clock = std::chrono::steady_clock;

    // In exactly `environment`; throws when it cannot be started.
    StartedProgram(const std::filesystem::path &program, const std::vector<std::string> &arguments,
                   std::vector<std::string> environment, bool withInput = false) {
        int out[2];
        int in[2] = {-1, -1};
        if (::pipe2(out, O_CLOEXEC) != 0) {
            throw std::runtime_error("no pipe");
        }
        output_ = out[0];
        if (withInput && ::pipe2(in, O_CLOEXEC) != 0) {
            ::close(out[1]);
            closeAll();
            throw std::runtime_error("no pipe");
        }
        input_ = in[1];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        if (withInput) {
            posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        }
        std::vector<std::string> words{program.string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char *> argv;
        for (std::string &word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        std::vector<char *> envp;
        for (std::string &variable : environment) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);
        const int spawned =
            ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (in[0] >= 0) {
            ::close(in[0]);
        }
        if (spawned != 0) {
            pid_ = -1;
            closeAll();
            throw std::runtime_error(program.string() + " did not start");
        }
        // Its end wakes a wait at once; without it, a wait looks every 10 ms. (Called by its
        // number: the C library's header of this release declares it without C linkage.)
        pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    }
    ~StartedProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitBy(Clock::now() + std::chrono::seconds(10));
        }
        closeAll();
    }
    StartedProgram(const StartedProgram &) = delete;
    StartedProgram &operator=(const StartedProgram &) = delete;

    // This process's environment, for a program started in it.
    static std::vector<std::string> thisEnvironment() {
        std::vector<std::string> variables;
        for (char **variable = environ; *variable != nullptr; ++variable) {
            variables.emplace_back(*variable);
        }
        return variables;
    }

    // -1 once it has ended.
    pid_t pid() const { return pid_; }

    // Sends the signal while it runs.
    void signal(int signalNumber) const {
        if (pid_ > 0) {
            ::kill(pid_, signalNumber);
        }
    }

    // Writes to its standard input; false when not all of it was taken.
    bool write(std::string_view bytes) const {
        return input_ >= 0 &&
               ::write(input_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // Adds what it says next to `unread`, waiting for it until `until`; false at the end of its
    // output, or when it said nothing by then.
    bool readMore(Clock::time_point until) {
        if (outputEnded_) {
            return false;
        }
        pollfd ready{output_, POLLIN, 0};
        if (::poll(&ready, 1, millisecondsUntil(until)) != 1) {
            return false;
        }
        char chunk[4096];
        const ssize_t length = ::read(output_, chunk, sizeof chunk);
        if (length <= 0) {
            outputEnded_ = true;
            return false;
        }
        unread.append(chunk, static_cast<std::size_t>(length));
        return true;
    }

    // Its exit status (-1 when a signal ended it) once it has ended by `until` (without one,
    // whenever it ends), what it said read meanwhile; nothing when it has not ended by then.
    std::optional<int> endBy(std::optional<Clock::time_point> until) {
        const std::optional<int> status = waitBy(until);
        if (!status) {
            return std::nullopt;
        }
        return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }

    // Sends the signal and waits for its end: how it ended, as waitpid(2) tells it.
    int stop(int signalNumber) {
        signal(signalNumber);
        return waitBy(std::nullopt).value_or(0);
    }

    // What it said and the test has not taken yet.
    std::string unread;

private:
    static int millisecondsUntil(Clock::time_point until) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }

    // How it ended, as waitpid(2) tells it; its output is read meanwhile, so that it never
    // waits for a full pipe.
    std::optional<int> waitBy(std::optional<Clock::time_point> until) {
        while (pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                status_ = status;
                // What it said before its end; not what a process it left behind says later.
                while (readMore(Clock::now())) {
                }
                break;
            }
            if (until && Clock::now() >= *until) {
                return std::nullopt;
            }
            int wait = until ? millisecondsUntil(*until) : -1;
            if (pidfd_ < 0) {
                wait = wait < 0 ? 10 : std::min(wait, 10);
            }
            pollfd ready[] = {{pidfd_, POLLIN, 0}, {output_, POLLIN, 0}};
            if (::poll(ready, outputEnded_ ? 1 : 2, wait) > 0 && ready[1].revents != 0) {
                readMore(Clock::now());
            }
        }
        return status_;
    }

    void closeAll() {
        for (int *fd : {&output_, &input_, &pidfd_}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }

    pid_t pid_ = -1;
    int pidfd_ = -1;
    int output_ = -1;
    int input_ = -1;
    bool outputEnded_ = false;
    // How it ended, once it has.
    std::optional<int> status_;
};

// What a program run by a test did: its exit status (-1 when a signal ended it, or when it
// could not be started) and what it wrote to standard output and error, in one stream.
struct ChildProcess {
    int status = -1;
    std::string output;

    // Runs the program to its end; with no environment given, in this process's.
    static ChildProcess run(const std::filesystem::path &program,
                            const std::vector<std::string> &arguments,
                            const std::vector<std::string> *environment = nullptr) {
        ChildProcess result;
        try {
            StartedProgram started(program, arguments,
                                   environment != nullptr ? *environment
                                                          : StartedProgram::thisEnvironment());
            result.status = started.endBy(std::nullopt).value_or(-1);
            result.output = std::move(started.unread);
        } catch (const std::runtime_error &) {
            // Not started: nothing said.
        }
        return result;
    }

    // Runs a command line through the shell, as popen would.
    static ChildProcess shell(const std::string &commandLine) {
        return run("/bin/sh", {"-c", commandLine});
    }
};

} // namespace tandrel::testing
