#pragma once

#include "core/support/Uuid.h"
#include "host/query/WatchedLibrary.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tandrel {

// The rules of the libraries bar: each row's status, its remove button's name, and the
// library a remove button stands for.
struct LibrariesBarContent {
    enum class Status {
        // Read: a green check, also when an older error is still noted.
        loaded,
        // Read, but its changes are looked for on a timer, not every one heard, or its folder
        // does not answer (also before it was read): an orange notice, whose tooltip says so
        // and why.
        polled,
        // Never read, read with an event database that cannot be read, or not found now (a
        // drive not mounted, whatever it read before): a red triangle, whose tooltip says why.
        failed,
        // Being read: a small spinner.
        reading,
    };

    static Status status(const WatchedLibrary &library);
    // Why a failed row failed, for its tooltip: the load's error, or each event database that
    // cannot be read, a line each (at most maxFailureLines of them, then how many more);
    // empty for the other rows. Each error and path is shown as every outside text is
    // (shownName).
    static std::string failure(const WatchedLibrary &library);
    static constexpr size_t maxFailureLines = 10;
    // What a polled row's tooltip says: how its changes are followed, and why; empty for the
    // other rows.
    static std::string notice(const WatchedLibrary &library);
    // The names more than one of the libraries bear, found once for all their rows.
    static std::set<std::string> sharedNames(const std::vector<WatchedLibrary> &libraries);
    // For a library whose name another watched library has too (one of `sharedNames`): the
    // folder it is in, shown, so that the two rows can be told apart; nothing for a name of
    // its own.
    // Whether a row shows the two alike: the same library, name, status and reasons (what it
    // read, its events, it does not show).
    static bool showsAlike(const WatchedLibrary &a, const WatchedLibrary &b);
    static std::optional<std::string> folderLine(const WatchedLibrary &library,
                                                 const std::set<std::string> &sharedNames);
    // The accessible name of the row's remove button, the library's name shown.
    static std::string removeLabel(const WatchedLibrary &library);
};

} // namespace tandrel
