/*
 * Words the questions asked before a watched library or elements of the active preset are removed,
 * and runs the ask-then-remove flow. The question is built from the state as it stands. The answer
 * comes later, so the callback holds the AppState through a QPointer and finds its targets again
 * by id before removing anything. Every outside name passes through shownText and is set in curly
 * quotes.
 */
#include "host/views/common/RemovalQuestion.h"

#include "host/state/AppState.h"
#include "host/views/common/QtText.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace tandrel {

namespace {

// Takes text already made fit to show; only the quotes are added.
QString quoted(const QString &shown) {
    return QStringLiteral("\u201C%1\u201D").arg(shown);
}

// The preset whose id is the active one, or nullptr when none matches.
const DisplayConfig *activePreset(const AppState &state) {
    const std::vector<DisplayConfig> &presets = state.presets();
    const auto found = std::ranges::find_if(presets, [&state](const DisplayConfig &preset) {
        return preset.id == state.activePresetID();
    });
    return found == presets.end() ? nullptr : &*found;
}

// Whether the library offers the timeline the host serves, or is the one that choice waits for.
bool servesChoice(const AppState &state, const WatchedLibrary &library) {
    const std::optional<std::string> &active = state.activeTimelineID();
    if (!active) {
        return false;
    }
    // The library reported by libraryTheChoiceAwaits counts, whatever its events list.
    const WatchedLibrary *awaited = state.libraryTheChoiceAwaits();
    if (awaited != nullptr && awaited->id == library.id) {
        return true;
    }
    // Otherwise the library counts when any timeline of any of its events has the active id.
    return std::ranges::any_of(library.events, [&active](const WatchedEvent &event) {
        return std::ranges::any_of(event.timelines, [&active](const FCPTimelineInfo &timeline) {
            return timeline.id == *active;
        });
    });
}

} // namespace

Confirmation RemovalQuestion::library(const AppState &state, const WatchedLibrary &library) {
    const QString name = quoted(shownText(library.name));
    QString message;
    if (servesChoice(state, library)) {
        // Without a name, the message speaks of "its timeline".
        const std::optional<std::string> timeline = state.activeTimelineName();
        message = QStringLiteral("The burn-in of %1 stops: ").arg(name) +
                  (timeline ? QStringLiteral("its timeline %1 is no longer served, and the "
                                             "choice of it is forgotten. ")
                                  .arg(quoted(shownText(*timeline)))
                            : QStringLiteral("its timeline is no longer served, and the choice "
                                             "of it is forgotten. "));
    } else {
        message = QStringLiteral("Watching it stops: its timelines leave the list. ");
    }
    message += QStringLiteral("The library itself is left as it is on disk; add it again to "
                              "watch it.");
    return {QStringLiteral("Remove %1?").arg(name), message, QStringLiteral("Remove")};
}

Confirmation RemovalQuestion::elements(const AppState &state, const std::vector<Uuid> &ids) {
    const DisplayConfig *preset = activePreset(state);
    QStringList names;
    if (preset != nullptr) {
        // Names follow the preset's order, not that of ids, and ids not found there add no name,
        // so the title counts names rather than ids.
        for (const BurnInElement &element : preset->elements) {
            if (std::ranges::find(ids, element.id) != ids.end()) {
                names.push_back(quoted(shownText(element.label.empty() ? element.field.displayName()
                                                                       : element.label)));
            }
        }
    }
    const QString presetName =
        preset != nullptr ? quoted(shownText(preset->name)) : QStringLiteral("the preset");
    const QString title = names.size() == 1
                              ? QStringLiteral("Remove %1?").arg(names.front())
                              : QStringLiteral("Remove %1 elements?").arg(names.size());
    // A long selection is named by its first few.
    constexpr qsizetype named = 5;
    QString which = names.mid(0, named).join(QStringLiteral(", "));
    // Seven names, say, read as the first five and " and 2 more".
    if (names.size() > named) {
        which += QStringLiteral(" and %1 more").arg(names.size() - named);
    }
    QString message =
        QStringLiteral("The burn-in of %1 stops: %2 %3 the preset %4")
            .arg(which, names.size() == 1 ? QStringLiteral("it") : QStringLiteral("they"),
                 names.size() == 1 ? QStringLiteral("leaves") : QStringLiteral("leave"),
                 presetName);
    // The clause about the served timeline is added only when the state has its name and
    // servesChosenTimeline holds.
    if (const std::optional<std::string> timeline = state.activeTimelineName();
        timeline && state.servesChosenTimeline()) {
        message += QStringLiteral(", and %1 is burnt in without %2 at once")
                       .arg(quoted(shownText(*timeline)),
                            names.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    }
    message += QStringLiteral(".");
    return {title, message, QStringLiteral("Remove")};
}

void RemovalQuestion::removeLibrary(QWidget *parent, AppState &state, const Uuid &id,
                                    const Confirmation::Ask &ask) {
    const std::vector<WatchedLibrary> &libraries = state.watchedLibraries();
    const auto found = std::ranges::find_if(
        libraries, [&id](const WatchedLibrary &library) { return library.id == id; });
    // An id no longer watched, or no way to ask, ends here without a question.
    if (found == libraries.end() || !ask) {
        return;
    }
    // Turns null if the AppState is destroyed before the answer, so a late answer does nothing.
    QPointer<AppState> target(&state);
    ask(parent, library(state, *found), [target, id](bool confirmed) {
        if (!confirmed || target == nullptr) {
            return;
        }
        // The index is taken from the list as it is at answer time: an index kept from before
        // could point at another library once the list had changed.
        const std::vector<WatchedLibrary> &now = target->watchedLibraries();
        const auto at = std::ranges::find_if(
            now, [&id](const WatchedLibrary &library) { return library.id == id; });
        if (at != now.end()) {
            target->removeLibrary(static_cast<std::size_t>(at - now.begin()));
        }
    });
}

void RemovalQuestion::removeNow(AppState &state, const std::vector<Uuid> &ids) {
    // A set drops duplicate ids and orders them. More than one id that together make up exactly
    // the selection go through deleteSelectedElements in one call; anything else is removed
    // element by element.
    const std::set<Uuid> removed(ids.begin(), ids.end());
    if (removed.size() > 1 && removed == state.selectedElementIDs()) {
        state.deleteSelectedElements();
        return;
    }
    for (const Uuid &id : removed) {
        state.removeElement(id);
    }
}

void RemovalQuestion::removeElements(QWidget *parent, AppState &state, std::vector<Uuid> ids,
                                     const Confirmation::Ask &ask, Remove remove) {
    const DisplayConfig *preset = activePreset(state);
    if (preset == nullptr || !ask) {
        return;
    }
    // Only ids of the active preset are asked about; if none remain, nothing is asked.
    std::erase_if(ids, [preset](const Uuid &id) {
        return std::ranges::none_of(
            preset->elements, [&id](const BurnInElement &element) { return element.id == id; });
    });
    if (ids.empty()) {
        return;
    }
    QPointer<AppState> target(&state);
    // The filtered ids are copied into the callback, so the question and the later check work from
    // the same list.
    ask(parent, elements(state, ids), [target, ids, remove = std::move(remove)](bool confirmed) {
        if (!confirmed || target == nullptr) {
            return;
        }
        // Those still there: the preset may have changed while the question was open.
        std::vector<Uuid> still = ids;
        // Filtered again against the preset active at answer time; with no active preset, nothing
        // is removed.
        if (const DisplayConfig *now = activePreset(*target)) {
            std::erase_if(still, [now](const Uuid &id) {
                return std::ranges::none_of(now->elements, [&id](const BurnInElement &element) {
                    return element.id == id;
                });
            });
        } else {
            still.clear();
        }
        if (still.empty()) {
            return;
        }
        // A given remove gets only the ids still present; without one, removeNow does the removal.
        if (remove) {
            remove(still);
        } else {
            removeNow(*target, still);
        }
    });
}

} // namespace tandrel
