/*
 * Turns one watched library's fields into what its row in the libraries bar shows: a status, the
 * texts of its two tooltips, a folder line and its remove button's name. status decides first, and
 * failure and notice give text only for rows of the matching status, so a tooltip never disagrees
 * with the icon. sharedNames runs once over all the libraries, and its result is handed to
 * folderLine for each row. showsAlike compares the library's id, url, name and its load, error and
 * note fields.
 */
#include "host/views/main/LibrariesBarContent.h"

#include "core/support/UnicodeText.h"

#include <algorithm>

namespace tandrel {

// The order of the tests decides. A loaded library with one unreadable database and a watching
// note fails, because the database test comes before the note. A loaded library with a note and no
// unreadable database is polled.
LibrariesBarContent::Status LibrariesBarContent::status(const WatchedLibrary &library) {
    // Gone now (a drive not mounted): not the check of what it read before.
    if (library.isMissing) {
        return Status::failed;
    }
    if (library.isLoaded) {
        if (!library.unreadableDatabases.empty()) {
            return Status::failed;
        }
        return library.watchingNote ? Status::polled : Status::loaded;
    }
    // Tested before doesNotAnswer: an unread library with an error fails even while it also does
    // not answer.
    if (library.errorMessage) {
        return Status::failed;
    }
    // Its reading waits for an answer that may never come: said, not shown as under way.
    return library.doesNotAnswer ? Status::polled : Status::reading;
}

std::string LibrariesBarContent::failure(const WatchedLibrary &library) {
    // The same test as the icon, so a row without a red triangle has no failure text.
    if (status(library) != Status::failed) {
        return "";
    }
    // Each outside text on a line of its own: a path or an error's words cannot break it.
    if (!library.isLoaded || library.isMissing) {
        // A missing library shows its load's error even if it was read before; with no error
        // noted, an empty string goes through shownMessage.
        return shownMessage(library.errorMessage.value_or(std::string()));
    }
    std::string text = "Cannot be read:";
    // With 13 unreadable databases: 10 names, one per line, then "and 3 more".
    const size_t shown = std::min(library.unreadableDatabases.size(), maxFailureLines);
    for (size_t i = 0; i < shown; ++i) {
        text.append("\n").append(shownName(library.unreadableDatabases[i], shownNameCharacters));
    }
    if (shown < library.unreadableDatabases.size()) {
        text.append("\nand ")
            .append(std::to_string(library.unreadableDatabases.size() - shown))
            .append(" more");
    }
    return text;
}

std::string LibrariesBarContent::notice(const WatchedLibrary &library) {
    return status(library) == Status::polled ? shownMessage(*library.watchingNote) : "";
}

std::set<std::string>
LibrariesBarContent::sharedNames(const std::vector<WatchedLibrary> &libraries) {
    std::set<std::string> seen;
    std::set<std::string> shared;
    for (const WatchedLibrary &library : libraries) {
        // insert's second is false when the name was seen before. A name borne by three libraries
        // is still in the result once.
        if (!seen.insert(library.name).second) {
            shared.insert(library.name);
        }
    }
    return shared;
}

bool LibrariesBarContent::showsAlike(const WatchedLibrary &a, const WatchedLibrary &b) {
    return a.id == b.id && a.url == b.url && a.name == b.name && a.isLoaded == b.isLoaded &&
           a.isMissing == b.isMissing && a.errorMessage == b.errorMessage &&
           a.unreadableDatabases == b.unreadableDatabases && a.watchingNote == b.watchingNote;
}

std::optional<std::string>
LibrariesBarContent::folderLine(const WatchedLibrary &library,
                                const std::set<std::string> &sharedNames) {
    if (!sharedNames.contains(library.name)) {
        return std::nullopt;
    }
    // The parent of the folder folderOf gives for the url: two libraries with one name show the
    // folders that hold them.
    return WatchedLibrary::folderOf(library.url).parent_path().string();
}

std::string LibrariesBarContent::removeLabel(const WatchedLibrary &library) {
    // The name is shortened to shownNameCharacters like every outside text.
    return std::string("Remove ").append(shownName(library.name, shownNameCharacters));
}

} // namespace tandrel
