#include "host/state/LibraryReadRule.h"

namespace tandrel {

LibraryReadRule::Verdict LibraryReadRule::judge(const Read &read, std::chrono::milliseconds settle,
                                                std::chrono::milliseconds longestSavePause) {
    const bool lost = read.lostDatabase;
    // The chosen timeline may be in the database caught half saved.
    const bool lostChoice = read.lostChoice && !read.midSave;
    if (lost || lostChoice) {
        const std::chrono::milliseconds quietEnough = lost ? longestSavePause : settle;
        if (!read.doubtedBefore || read.quiet < quietEnough) {
            return {read.readBefore ? Take::nothing : Take::forNow, quietEnough, true};
        }
    }
    // The watcher reads it again once the save is over; meanwhile what the database offered
    // before stands in for it, and what was read of the rest is shown.
    if (read.midSave) {
        return {Take::forNow, std::nullopt, false};
    }
    return {Take::whole, std::nullopt, false};
}

} // namespace tandrel
