// What the host's benchmarks read of their own process, and the event loop they run in.
#pragma once

#include "core/tests/TemporaryFolder.h"

#include <QCoreApplication>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace tandrel::bench {

// A figure of a process's memory from its /proc status ("VmRSS:", "VmHWM:"), in MiB: this
// process's, or that of the process id `process` names.
inline double memoryMiB(std::string_view key, const std::string &process = "self") {
    std::ifstream status("/proc/" + process + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(key)) {
            return std::stod(line.substr(key.size())) / 1024;
        }
    }
    return 0;
}

// The event loop of an `Application` (QCoreApplication, or QApplication for windows), with
// data, cache and settings folders of the run's own: never the user's snapshot or settings.
template <typename Application> struct BasicEventLoop {
    testing::TemporaryFolder scratch;
    int argc = 1;
    char name[16] = "bench";
    char *argv[1] = {name};
    std::unique_ptr<Application> application;

    BasicEventLoop() {
        ::setenv("XDG_DATA_HOME", (scratch.path() / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (scratch.path() / "cache").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (scratch.path() / "config").c_str(), 1);
        application = std::make_unique<Application>(argc, argv);
    }
};
using EventLoop = BasicEventLoop<QCoreApplication>;

} // namespace tandrel::bench
