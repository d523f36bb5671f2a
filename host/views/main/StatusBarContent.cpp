/*
 * Builds the status bar's content from the state object and words how long ago the last write was.
 * since and untilChange walk the same unit table, largest first, so the delay untilChange gives
 * ends when since's words would next change.
 */
#include "host/views/main/StatusBarContent.h"

#include "host/state/AppState.h"

#include <array>

namespace tandrel {

namespace {

using namespace std::chrono_literals;

// A unit's length, with its singular and plural words.
struct Unit {
    std::chrono::nanoseconds length;
    const char *one;
    const char *many;
};

// Largest first.
constexpr std::array<Unit, 4> units{{
    {24h, "day", "days"},
    {1h, "hour", "hours"},
    {1min, "minute", "minutes"},
    {1s, "second", "seconds"},
}};

} // namespace

StatusBarContent StatusBarContent::of(const AppState &state, platform::Clock::WallTime now) {
    StatusBarContent content;
    content.snapshotWritten = state.servesChosenTimeline();
    content.statusMessage = state.statusMessage();
    if (const auto &last = state.lastSnapshotTime()) {
        // Left empty before the first write, so the view hides the label.
        content.updatedText = "Updated " + RelativeTimeText::since(*last, now) + " ago";
    }
    content.isRefreshing = state.isRefreshing();
    return content;
}

std::string RelativeTimeText::since(platform::Clock::WallTime then, platform::Clock::WallTime now) {
    const std::chrono::nanoseconds elapsed = now - then;
    for (const Unit &unit : units) {
        // The first unit that fits is the largest. For an elapsed 3 h 20 min, days do not fit and
        // hours do: "3 hours".
        if (elapsed >= unit.length) {
            // Duration division truncates: 90 s gives 1 minute.
            const auto count = elapsed / unit.length;
            return std::to_string(count) + " " + (count == 1 ? unit.one : unit.many);
        }
    }
    // Under one second, and for a negative elapsed time, which fits no unit.
    return "a moment";
}

std::chrono::nanoseconds RelativeTimeText::untilChange(platform::Clock::WallTime then,
                                                       platform::Clock::WallTime now) {
    const std::chrono::nanoseconds elapsed = now - then;
    if (elapsed < 0ns) {
        // A time still to come: the words change once elapsed reaches 1 s. With then 2 s ahead,
        // that is 3 s.
        return -elapsed + 1s;
    }
    for (const Unit &unit : units) {
        if (elapsed >= unit.length) {
            // The rest of the current unit. At 90 s elapsed: 60 s − 30 s = 30 s until "2 minutes".
            // At exactly 60 s: a full 60 s.
            return unit.length - elapsed % unit.length;
        }
    }
    // Under a second: at 0.4 s elapsed, 0.6 s until "1 second".
    return 1s - elapsed;
}

} // namespace tandrel
