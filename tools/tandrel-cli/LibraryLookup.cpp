/*
 * Turns command-line text into library objects: scanLibrary checks that a path is a library folder
 * and scans it, findTimeline and builtInPreset pick one timeline or preset by id or name, and
 * reportUnread prints to stderr which parts of a library could not be read. Names are matched
 * exactly first and only then ignoring case. Outside text goes into messages through inQuotes,
 * shownPath or withControlsShown so it stays on its line. When no single match exists, the error
 * is a ListedFailure naming the candidates one a line, so shownFailure keeps those breaks.
 */
#include "tools/tandrel-cli/LibraryLookup.h"

#include "core/database/LibraryScanner.h"
#include "core/model/BundledPresets.h"
#include "core/support/AsciiText.h"
#include "core/support/Log.h"
#include "core/support/UnicodeText.h"
#include "tools/tandrel-cli/CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace tandrel::cli {

namespace {

// Compared against the lowercased extension, so a folder named "Show.FCPBundle" counts as a
// library.
constexpr std::string_view libraryExtension = ".fcpbundle";

// The pieces one after another (appended: GCC 12 warns falsely on chains of + here).
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (std::string_view piece : pieces) {
        text.append(piece);
    }
    return text;
}

// Names come from libraries, folders and the command line: the quoted text keeps to its
// line and its quotes, whatever it holds, and to a line's length, however long it is.
std::string inQuotes(std::string_view text) {
    return joined({"\"", shownLine(text, shownNameCharacters), "\""});
}

// A path as a message quotes it: whatever it holds, on the message's line.
std::string shownPath(const fs::path &path) {
    return withControlsShown(path.string());
}

bool isLibraryName(const fs::path &folder) {
    return asciiLowercased(folder.extension().string()) == libraryExtension;
}

// The libraries directly inside a folder, by name, sorted.
std::vector<std::string> librariesIn(const fs::path &folder) {
    std::vector<std::string> names;
    std::error_code error;
    // An error opening or stepping through the folder ends the listing with whatever was gathered
    // so far, so the hint in scanLibrary's message may be short but never throws.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (isLibraryName(it->path()) && it->is_directory(error)) {
            names.push_back(it->path().filename().string());
        }
    }
    // Sorted so the names in a message come in the same order whatever order the file system gives
    // them.
    std::sort(names.begin(), names.end());
    return names;
}

// Those of `candidates` whose name is `wanted`, else those whose name is it ignoring case.
template <typename T>
std::vector<T> matching(const std::vector<T> &candidates, std::string_view wanted,
                        const std::function<std::string_view(const T &)> &name) {
    std::vector<T> found;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(found),
                 [&](const T &candidate) { return name(candidate) == wanted; });
    // The case-insensitive pass runs only when nothing matched exactly: with "Conform" and
    // "conform" both present, "conform" finds just the exact one, while "CONFORM" finds both and
    // so counts as ambiguous to the callers.
    if (found.empty()) {
        std::copy_if(
            candidates.begin(), candidates.end(), std::back_inserter(found),
            [&](const T &candidate) { return equalIgnoringCase(name(candidate), wanted); });
    }
    return found;
}

std::string describe(const TimelineMatch &match) {
    // Each description opens with its own line break and indent, so appended descriptions make a
    // listing one timeline a line.
    return joined({"\n  ", inQuotes(match.timeline->name), " in event ",
                   inQuotes(match.event->path), ", id ", withControlsShown(match.timeline->id)});
}

} // namespace

FCPLibrary scanLibrary(const fs::path &path, LibraryReading *reading) {
    std::error_code error;
    // On a stat error is_directory gives false, so an unreadable path is reported as no folder.
    if (!fs::is_directory(path, error)) {
        throw std::runtime_error(joined({shownPath(path), " is no folder, so no library"}));
    }
    // A trailing slash or "." leaves an empty filename after normalizing: "/a/Show.fcpbundle/"
    // would fail the extension check, so its parent, "/a/Show.fcpbundle", is used instead.
    fs::path folder = fs::absolute(path, error).lexically_normal();
    if (!folder.has_filename()) {
        folder = folder.parent_path();
    }
    if (!isLibraryName(folder)) {
        std::string message =
            joined({shownPath(path), " is no library: a library is a folder whose name ends in ",
                    inQuotes(libraryExtension)});
        // Looks inside the path as given, so the hint names the libraries the user could have
        // meant.
        const auto inside = librariesIn(path);
        if (!inside.empty()) {
            message.append("; this folder holds");
            for (const std::string &name : inside) {
                message.append(" ").append(inQuotes(name));
            }
        }
        throw std::runtime_error(message);
    }
    // Scanned by its plain absolute path, so that timeline ids do not depend on how the
    // library was named.
    FCPLibrary library;
    try {
        // With a reading given, the scan is recorded in it so later reads can tell whether they
        // overlapped a save.
        library = reading ? LibraryScanner::scanSettledIn(*reading, folder)
                          : LibraryScanner::scanSettled(folder);
    } catch (const LibraryScanner::UnsettledLibrary &unsettled) {
        // Half a save holds fewer timelines than the library will: saying which are there
        // would mislead.
        std::string message = joined({shownPath(folder), " is being saved"});
        // Each event still being saved adds its name and reason, all on the one line of the
        // message.
        for (const auto &reason : unsettled.reasons()) {
            message.append(
                joined({": event ", inQuotes(reason.event), ": ", withControlsShown(reason.why)}));
        }
        throw std::runtime_error(joined({message, "; try again once the save is over"}));
    }
    // A folder with the right extension but no event database is refused here rather than listed
    // as an empty library.
    if (library.events.empty()) {
        throw std::runtime_error(
            joined({shownPath(path), " is no library: it holds no event database (",
                    inQuotes(LibraryScanner::eventDatabaseName), ")"}));
    }
    return library;
}

bool reportUnread(const FCPLibrary &library, const UnreadParts &unread) {
    std::vector<std::string> lines;
    // A line already said is not said again; the lines keep the order in which they were first
    // found.
    const auto say = [&lines](std::string line) {
        if (std::find(lines.begin(), lines.end(), line) == lines.end()) {
            lines.push_back(std::move(line));
        }
    };
    for (const FCPEvent &event : library.events) {
        if (event.readFailure) {
            say(joined({"event ", inQuotes(event.path), " was not read: ", *event.readFailure}));
        }
        for (const std::string &why : event.notDecoded) {
            say(joined({"event ", inQuotes(event.path), " was not read whole: ", why}));
        }
    }
    for (const ReadingRecord::Outcome &outcome : unread.outcomes()) {
        // An event said not read above is not said again for its media, roles or sequences.
        const auto event =
            std::find_if(library.events.begin(), library.events.end(), [&](const FCPEvent &e) {
                // An outcome is tied to its event by the event database's path as text.
                return e.databaseURL.string() == outcome.database;
            });
        if (event != library.events.end() && event->readFailure) {
            continue;
        }
        // An outcome for a database that is not among the events is printed as it says itself,
        // without an event name.
        say(event == library.events.end() ? outcome.said()
                                          : joined({"event ", inQuotes(event->path),
                                                    " was not read whole: ", outcome.said()}));
    }
    for (const std::string &line : lines) {
        std::fprintf(stderr, "tandrel-cli: %s\n", shownLogLine(line).c_str());
    }
    // True when anything was printed, which callers treat as failure.
    return !lines.empty();
}

TimelineMatch findTimeline(const FCPLibrary &library, std::string_view text) {
    std::vector<TimelineMatch> all;
    for (const FCPEvent &event : library.events) {
        for (const FCPTimelineInfo &timeline : event.timelines) {
            // An id match is taken at once, before any name is compared, so a timeline whose name
            // equals another's id never shadows that id; the pointers returned point into the
            // library, which must outlive the match.
            if (timeline.id == text) {
                return {&event, &timeline};
            }
            all.push_back({&event, &timeline});
        }
    }
    const auto found =
        matching<TimelineMatch>(all, text, [](const TimelineMatch &match) -> std::string_view {
            return match.timeline->name;
        });
    if (found.size() == 1) {
        return found.front();
    }
    std::string message;
    // Events not read, or not read whole, are listed too, because the wanted timeline may be in
    // them.
    if (found.empty()) {
        message = joined({"no timeline ", inQuotes(text), " in ", shownPath(library.url),
                          all.empty() ? "; it has no timelines" : "; its timelines are:"});
        for (const TimelineMatch &match : all) {
            message.append(describe(match));
        }
        for (const FCPEvent &event : library.events) {
            if (event.readFailure) {
                message.append(joined(
                    {"\n  event ", inQuotes(event.path),
                     " was not read, and may hold it: ", withControlsShown(*event.readFailure)}));
            }
            for (const std::string &why : event.notDecoded) {
                message.append(
                    joined({"\n  event ", inQuotes(event.path),
                            " was not read whole, and may hold it: ", withControlsShown(why)}));
            }
        }
    } else {
        message = joined({"several timelines are named ", inQuotes(text), "; name one by its id:"});
        for (const TimelineMatch &match : found) {
            message.append(describe(match));
        }
    }
    // Both the not-found and the ambiguous case end here, with one line for each candidate.
    throw ListedFailure(message);
}

DisplayConfig builtInPreset(const std::optional<std::string> &name) {
    const std::vector<DisplayConfig> presets = BundledPresets::factoryPresets();
    if (!name) {
        // No --preset given means the first factory preset.
        return presets.front();
    }
    const auto found = matching<DisplayConfig>(
        presets, *name,
        [](const DisplayConfig &preset) -> std::string_view { return preset.name; });
    if (found.size() == 1) {
        return found.front();
    }
    std::string message =
        found.empty() ? joined({"no built-in preset ", inQuotes(*name), "; there are:"})
                      : joined({"several built-in presets are named ", inQuotes(*name), ":"});
    // When nothing matched, every preset is listed; when several did, only those sharing the name
    // are.
    for (const DisplayConfig &preset : found.empty() ? presets : found) {
        message.append("\n  ").append(withControlsShown(preset.name));
    }
    throw ListedFailure(message);
}

} // namespace tandrel::cli
