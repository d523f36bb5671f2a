#pragma once

#include "core/support/Uuid.h"
#include "host/views/common/Confirmation.h"

#include <functional>
#include <vector>

class QWidget;

namespace tandrel {

class AppState;
struct WatchedLibrary;

// Nothing leaves at a single press: a library or elements are removed only once the user has
// answered a question that says what the removal ends, the burn-in that stops with it.
struct RemovalQuestion {
    // "Remove “Sample”?": the library is no longer watched, its timelines leave the list, and
    // where it offers the served timeline, that burn-in stops.
    static Confirmation library(const AppState &state, const WatchedLibrary &library);
    // "Remove “TC:”?" (or "Remove 3 elements?"): their burn-in stops in the preset.
    static Confirmation elements(const AppState &state, const std::vector<Uuid> &ids);

    // Asks, then removes the library, found by its id when the answer comes (nothing when it
    // is gone by then).
    static void removeLibrary(QWidget *parent, AppState &state, const Uuid &id,
                              const Confirmation::Ask &ask);
    // Removes elements of the active preset: the whole selection in one write when they are
    // it, else one by one.
    using Remove = std::function<void(const std::vector<Uuid> &ids)>;
    static void removeNow(AppState &state, const std::vector<Uuid> &ids);
    // Asks, then removes (with `remove`, removeNow when none) those of the elements still in
    // the active preset when the answer comes. Nothing is asked for none.
    static void removeElements(QWidget *parent, AppState &state, std::vector<Uuid> ids,
                               const Confirmation::Ask &ask, Remove remove = nullptr);
};

} // namespace tandrel
