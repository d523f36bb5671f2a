#pragma once

// A program of ours run by a test as a user would run it, with a data folder of the test's.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

extern char **environ;

namespace tandrel::testing {

// The program, its data and settings under `dataHome` (and `environment` added to the test's),
// with its output (standard output and error) read line by line while it runs, and (when
// `withInput`) its standard input written by the test. Waiting for a line gives up after a minute,
// so that a program that never says it fails the test instead of hanging it.
class RunningProgram {
public:
    RunningProgram(const std::string &program, const std::vector<std::string> &arguments,
                   const std::filesystem::path &dataHome, bool withInput = false,
                   const std::vector<std::string> &environment = {}) {
        int out[2];
        if (::pipe(out) != 0) {
            throw std::runtime_error("no pipe");
        }
        int in[2] = {-1, -1};
        if (withInput && ::pipe2(in, O_CLOEXEC) != 0) {
            throw std::runtime_error("no pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (withInput) {
            posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        }
        std::vector<std::string> words{program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char *> argv;
        for (std::string &word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> settings{"XDG_DATA_HOME=" + dataHome.string(),
                                          "XDG_CONFIG_HOME=" + (dataHome / "config").string()};
        settings.insert(settings.end(), environment.begin(), environment.end());
        for (char **variable = environ; *variable; ++variable) {
            const std::string setting = *variable;
            if (!setting.starts_with("XDG_DATA_HOME=") &&
                !setting.starts_with("XDG_CONFIG_HOME=")) {
                settings.push_back(setting);
            }
        }
        std::vector<char *> envp;
        for (std::string &setting : settings) {
            envp.push_back(setting.data());
        }
        envp.push_back(nullptr);
        const int spawned =
            posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        output_ = out[0];
        if (withInput) {
            ::close(in[0]);
            input_ = in[1];
        }
        if (spawned != 0) {
            throw std::runtime_error(program + " did not start");
        }
    }
    ~RunningProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(output_);
        if (input_ >= 0) {
            ::close(input_);
        }
    }

    pid_t pid() const { return pid_; }

    // Writes a line to the program's standard input.
    void say(const std::string &line) {
        const std::string bytes = line + "\n";
        if (::write(input_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            ADD_FAILURE() << "cannot write \"" << line << "\" to the program";
        }
    }

    // The whole lines the program has written since the last call (or line looked for), read
    // without waiting; they are kept in `seen` too.
    std::string linesSoFar() {
        while (read(0)) {
        }
        const size_t end = buffer_.rfind('\n');
        if (end == std::string::npos) {
            return {};
        }
        std::string lines = buffer_.substr(0, end + 1);
        buffer_.erase(0, end + 1);
        seen += lines;
        return lines;
    }

    // Everything the program said, once it has ended.
    std::string output() {
        while (read()) {
        }
        return seen + buffer_;
    }

    // The next line that starts with `prefix`; the lines before it are kept in `seen`.
    std::string lineStartingWith(const std::string &prefix) {
        for (;;) {
            const size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                seen += line + "\n";
                if (line.starts_with(prefix)) {
                    return line;
                }
                continue;
            }
            if (!read()) {
                ADD_FAILURE() << "no line starting with \"" << prefix << "\"; output:\n" << seen;
                return {};
            }
        }
    }

    // Sends the signal and returns the exit status.
    int stop(int signalNumber) {
        ::kill(pid_, signalNumber);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    int exitStatus() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string seen;

private:
    // Adds what the program writes next, waiting up to `milliseconds` for it; false at its end
    // or when nothing came.
    bool read(int milliseconds = 60'000) {
        pollfd ready{output_, POLLIN, 0};
        char chunk[4096];
        const ssize_t length =
            ::poll(&ready, 1, milliseconds) == 1 ? ::read(output_, chunk, sizeof chunk) : 0;
        if (length <= 0) {
            return false;
        }
        buffer_.append(chunk, static_cast<size_t>(length));
        return true;
    }

    pid_t pid_ = -1;
    int output_ = -1;
    int input_ = -1;
    std::string buffer_;
};

// A program run to its end: its exit status and all it said.
struct Finished {
    int status;
    std::string output;
};

inline Finished runToEnd(const std::string &program, const std::vector<std::string> &arguments,
                         const std::filesystem::path &dataHome) {
    RunningProgram running(program, arguments, dataHome);
    const int status = running.exitStatus();
    return {status, running.output()};
}

// tandrel-serve (`serve`) on the library, once it has published its presets to the bridge, as
// tandrel-bridge (`bridge`) sees it.
inline std::unique_ptr<RunningProgram> servingOncePublished(const std::string &serve,
                                                            const std::string &bridge,
                                                            const std::filesystem::path &library,
                                                            const std::filesystem::path &dataHome) {
    RunningProgram watch(bridge, {"watch", "--count", "1"}, dataHome);
    watch.lineStartingWith("watching");
    auto serving = std::make_unique<RunningProgram>(serve, std::vector{library.string()}, dataHome);
    EXPECT_EQ(watch.lineStartingWith("com."), "com.ostrevale.tandrel.presetsChanged");
    EXPECT_EQ(watch.exitStatus(), 0);
    return serving;
}

} // namespace tandrel::testing
