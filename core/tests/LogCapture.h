/*
 * Hooks an spdlog ostream sink, writing into the object's own string stream, onto the logger that
 * logger(subsystem, category) returns. On destruction it removes that sink and restores the level
 * read at construction. The level overload sets its level only after the sink is attached, and
 * text() returns everything captured so far.
 */
#pragma once

// Collects what one logger writes while the object lives, message text only; with a level, from
// that level on, whatever the environment chose.

#include "core/support/Log.h"

#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

namespace tandrel::testing {

class LogCapture {
public:
    LogCapture(std::string_view subsystem, std::string_view category)
        : logger_(logger(subsystem, category)), level_(logger_->level()) {
        sink_->set_pattern("%v");
        logger_->sinks().push_back(sink_);
    }
    LogCapture(std::string_view subsystem, std::string_view category,
               spdlog::level::level_enum level)
        : LogCapture(subsystem, category) {
        logger_->set_level(level);
    }
    ~LogCapture() {
        auto &sinks = logger_->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
        logger_->set_level(level_);
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::string text() const { return stream_.str(); }

private:
    std::ostringstream stream_;
    // Declared after stream_ so the stream exists when the sink binds to it; the destructor body
    // unhooks the sink before stream_ is destroyed.
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_ =
        std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_);
    std::shared_ptr<spdlog::logger> logger_;
    spdlog::level::level_enum level_;
};

} // namespace tandrel::testing
