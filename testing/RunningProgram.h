#pragma once

// A program of ours run by a test as a user would run it, its output read line by line.

#include "testing/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tandrel::testing {

// The program with its output (standard output and error) read line by line while it runs,
// and (when `withInput`) its standard input written by the test. Waiting for a line gives up
// once the program has said nothing for a while (a minute unless told), so that a program that
// never says it fails the test instead of hanging it. Killed when it goes (see StartedProgram).
class RunningProgram {
public:
    using Clock = StartedProgram::Clock;

    // In exactly `environment`.
    RunningProgram(const std::string &program, const std::vector<std::string> &arguments,
                   const std::vector<std::string> &environment, bool withInput)
        : started_(program, arguments, environment, withInput) {}
    // Its data and settings under `dataHome`, and `environment` added to the test's.
    RunningProgram(const std::string &program, const std::vector<std::string> &arguments,
                   const std::filesystem::path &dataHome, bool withInput = false,
                   const std::vector<std::string> &environment = {})
        : RunningProgram(program, arguments, environmentWith(dataHome, environment), withInput) {}

    pid_t pid() const { return started_.pid(); }

    // Writes a line to the program's standard input.
    void say(const std::string &line) {
        if (!started_.write(line + "\n")) {
            ADD_FAILURE() << "cannot write \"" << line << "\" to the program";
        }
    }

    // The whole lines the program has written since the last call (or line looked for), read
    // without waiting; they are kept in `seen` too.
    std::string linesSoFar() {
        while (started_.readMore(Clock::now())) {
        }
        std::string &buffer = started_.unread;
        const size_t end = buffer.rfind('\n');
        if (end == std::string::npos) {
            return {};
        }
        std::string lines = buffer.substr(0, end + 1);
        buffer.erase(0, end + 1);
        seen += lines;
        return lines;
    }

    // Everything the program said, once it has ended.
    std::string output() {
        while (started_.readMore(Clock::now() + std::chrono::minutes(1))) {
        }
        return seen + started_.unread;
    }

    // The next line that starts with `prefix`; the lines before it are kept in `seen`. A test
    // failure, and nothing, when the program ends or says nothing for `quiet` first.
    std::string lineStartingWith(const std::string &prefix,
                                 std::chrono::milliseconds quiet = std::chrono::minutes(1)) {
        std::string &buffer = started_.unread;
        for (;;) {
            const size_t end = buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                seen += line + "\n";
                if (line.starts_with(prefix)) {
                    return line;
                }
                continue;
            }
            if (!started_.readMore(Clock::now() + quiet)) {
                ADD_FAILURE() << "no line starting with \"" << prefix << "\"; output:\n" << seen;
                return {};
            }
        }
    }

    // Sends the signal and returns how the program ended, as waitpid(2) tells it.
    int stop(int signalNumber) { return started_.stop(signalNumber); }
    // Its exit status once it has ended; -1 when a signal ended it.
    int exitStatus() { return started_.endBy(std::nullopt).value_or(-1); }
    // The same once it has ended within `timeout`; nothing when it has not.
    std::optional<int> endsWithin(std::chrono::milliseconds timeout) {
        return started_.endBy(Clock::now() + timeout);
    }

    std::string seen;

private:
    static std::vector<std::string> environmentWith(const std::filesystem::path &dataHome,
                                                    const std::vector<std::string> &added) {
        std::vector<std::string> settings{"XDG_DATA_HOME=" + dataHome.string(),
                                          "XDG_CONFIG_HOME=" + (dataHome / "config").string()};
        settings.insert(settings.end(), added.begin(), added.end());
        for (std::string &setting : StartedProgram::thisEnvironment()) {
            if (!setting.starts_with("XDG_DATA_HOME=") &&
                !setting.starts_with("XDG_CONFIG_HOME=")) {
                settings.push_back(std::move(setting));
            }
        }
        return settings;
    }

    StartedProgram started_;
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
