#include "support/StandardOutput.h"

#include "core/support/Log.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

namespace tandrel::tools {

namespace {

struct Watch {
    std::mutex lock;
    std::string program;
    // Why a write failed, kept from the first failure on.
    std::optional<int> failure;
};

Watch &watch() {
    // Never destroyed: the check at the program's end runs after the destructors of statics.
    static Watch *const instance = new Watch;
    return *instance;
}

// Writes and flushes, keeping the reason of the first failure.
bool written(std::string_view text) {
    Watch &w = watch();
    const std::lock_guard guard(w.lock);
    if (w.failure) {
        return false;
    }
    errno = 0;
    if ((!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) ||
        std::fflush(stdout) != 0) {
        w.failure = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

void checkAtExit() {
    Watch &w = watch();
    std::optional<int> failure;
    {
        const std::lock_guard guard(w.lock);
        errno = 0;
        if (!w.failure && (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)) {
            w.failure = errno != 0 ? errno : EIO;
        }
        failure = w.failure;
    }
    if (!failure) {
        return;
    }
    const std::string line =
        shownLogLine(w.program + ": standard output could not be written: " +
                     std::error_code(*failure, std::generic_category()).message()) +
        "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    // The status is the point: the output the program promised is not there.
    std::_Exit(1);
}

} // namespace

bool printText(std::string_view text) {
    return written(text);
}

bool printFormatted(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) {
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return written(text);
}

bool printLine(const std::string &text) {
    return written(shownLogLine(text) + "\n");
}

void watchStandardOutput(std::string_view program) {
    Watch &w = watch();
    {
        const std::lock_guard guard(w.lock);
        if (!w.program.empty()) {
            return;
        }
        w.program = std::string(program);
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::atexit(checkAtExit);
}

} // namespace tandrel::tools
