#include "core/database/LibraryScanner.h"

#include "core/database/BlobDecoder.h"
#include "core/database/CollectionReads.h"
#include "core/support/Log.h"

#include <algorithm>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace tandrel {

namespace {

auto log() {
    return logger("com.ostrevale.tandrel.host", "library");
}

template <size_t N>
bool contains(const std::array<std::string_view, N> &names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isTimeline(const BlobDecoder::DecodedBlob &blob) {
    for (const auto &key : blob.rootKeys()) {
        if (contains(LibraryScanner::realSequenceStrongKeys, key)) {
            return true;
        }
    }
    if (const auto *metadata = blob.dictionary("metadata")) {
        for (const auto &[key, value] : *metadata) {
            if (contains(LibraryScanner::shareMetadataKeys, key)) {
                return true;
            }
        }
    }
    return false;
}

// Whether an event's database is at `database`, or may be: one that cannot be looked at (its
// path longer than the system opens, its folder not ours to look into) may be there all the
// same, and says why it cannot be read when it is opened.
bool mayBeThere(const fs::path &database) {
    std::error_code error;
    return fs::exists(database, error) || (error && error != std::errc::no_such_file_or_directory &&
                                           error != std::errc::not_a_directory);
}

} // namespace

std::vector<fs::directory_entry> LibraryScanner::visibleEntries(const fs::path &folder) {
    std::vector<fs::directory_entry> entries;
    for (const auto &entry : fs::directory_iterator(folder)) {
        if (!entry.path().filename().string().starts_with(".")) {
            entries.push_back(entry);
        }
    }
    return entries;
}

LibraryScanner::UnsettledLibrary::UnsettledLibrary(FCPLibrary read, std::vector<Reason> reasons,
                                                   std::vector<fs::path> databases)
    : std::runtime_error([&] {
          std::string text = "A save was under way while " + read.url.string() + " was read";
          for (const Reason &reason : reasons) {
              text += "; " + reason.event + ": " + reason.why;
          }
          return text;
      }()),
      read_(std::move(read)), reasons_(std::move(reasons)), databases_(std::move(databases)) {}

FCPLibrary LibraryScanner::scan(const fs::path &libraryURL) {
    return scanNoting(libraryURL, nullptr, nullptr);
}

FCPLibrary LibraryScanner::scanSettled(const fs::path &libraryURL) {
    LibraryReading reading;
    return scanSettledIn(reading, libraryURL);
}

FCPLibrary LibraryScanner::scanSettledIn(LibraryReading &reading, const fs::path &libraryURL) {
    Unsettled unsettled;
    FCPLibrary library = scanNoting(libraryURL, &reading, &unsettled);
    if (!unsettled.reasons.empty()) {
        throw UnsettledLibrary(std::move(library), std::move(unsettled.reasons),
                               std::move(unsettled.databases));
    }
    return library;
}

std::vector<LibraryScanner::EventDatabase>
LibraryScanner::eventDatabases(const fs::path &libraryURL) {
    std::vector<EventDatabase> events;
    std::set<std::string> seen;
    collectEvents(libraryURL, "", "", 0, events, seen);
    return events;
}

FCPLibrary LibraryScanner::scanNoting(const fs::path &libraryURL, LibraryReading *given,
                                      Unsettled *unsettled) {
    // A trailing separator, "." or ".." lead to a folder whose own name is the library's.
    std::error_code ignored;
    fs::path folder = fs::absolute(libraryURL, ignored).lexically_normal();
    if (!folder.has_filename()) {
        folder = folder.parent_path();
    }
    std::optional<LibraryReading> own;
    LibraryReading &reading = given ? *given : own.emplace();
    std::vector<FCPEvent> events;
    for (const EventDatabase &found : eventDatabases(libraryURL)) {
        const std::string database = found.database.string();
        std::vector<FCPTimelineInfo> timelines;
        std::vector<std::string> notDecoded;
        // Each database is read on its own, one at a time: what goes wrong in it is recorded,
        // and judged with the rest of it below.
        if (found.notListed) {
            reading.record().failed(database, *found.notListed);
        } else {
            try {
                const auto db = reading.connection(found.database);
                timelines = discoverTimelines(*db, &notDecoded);
                // A reading of its own lets go of each database before the next; a reading
                // given goes on with them, and opens each once.
                if (!given) {
                    db->closeFiles();
                }
            } catch (const std::exception &error) {
                reading.record().failed(database, error.what());
            }
        }
        // Said with its event, below: no failure of what reads the library after the scan.
        reading.record().takeUnusable();
        FCPEvent &event =
            events.emplace_back(found.name, found.label, found.database, std::move(timelines));
        event.notDecoded = std::move(notDecoded);
        if (const auto outcome = reading.record().judge(database)) {
            event.timelines.clear();
            event.notDecoded.clear();
            if (unsettled && outcome->midSave) {
                // Half a save is no reason to call the database unreadable.
                unsettled->reasons.push_back({found.label, outcome->why});
                unsettled->databases.push_back(found.database);
            } else {
                event.readFailure = outcome->why;
            }
        }
    }
    return FCPLibrary{libraryURL, folder.stem().string(), suppressShadowedStubs(std::move(events))};
}

void LibraryScanner::collectEvents(const fs::path &folder, const std::string &namePrefix,
                                   const std::string &eventName, int depth,
                                   std::vector<EventDatabase> &events,
                                   std::set<std::string> &seenDBPaths) {
    if (depth > maxWalkDepth) {
        return;
    }
    // A library that is gone (an unmounted drive, a deleted bundle) is a failure, not a library
    // without events: its watcher must not show it as read. A folder inside it that cannot be
    // listed is its caller's to say: the events in it may be missing, and what they hold.
    const std::vector<fs::directory_entry> entries = visibleEntries(folder);
    for (const auto &entry : entries) {
        std::error_code error;
        // Properties of the entry itself: a link to a folder is not a folder here.
        const auto status = entry.symlink_status(error);
        if (error || !fs::is_directory(status)) {
            continue;
        }
        const std::string name = entry.path().filename().string();
        if (contains(fcpInternalMediaFolderNames, name)) {
            continue;
        }
        const std::string label = namePrefix.empty() ? name : namePrefix + " / " + name;
        const std::string owner = eventName.empty() ? name : eventName;
        const fs::path database = entry.path() / eventDatabaseName;
        // Whatever is in a database's place (a named pipe, a device, a folder too) makes an
        // event, whose database says why it cannot be read when it is opened (never opening a
        // pipe): an event that cannot be read is no event that is not there.
        std::optional<size_t> own;
        if (mayBeThere(database)) {
            const fs::path resolved = fs::canonical(database, error);
            const std::string key = error ? database.string() : resolved.string();
            if (seenDBPaths.insert(key).second) {
                own = events.size();
                events.push_back({owner, label, database});
            }
        }
        if (!fs::is_symlink(status)) {
            try {
                collectEvents(entry.path(), label, owner, depth + 1, events, seenDBPaths);
            } catch (const fs::filesystem_error &unlisted) {
                // The folder may hold events: its own, if any, is not read whole, and stands
                // for those below it.
                const std::string why = database.string() +
                                        " cannot be read: its folder cannot be listed (" +
                                        unlisted.what() + ")";
                log()->warn("Event \"{}\": {}", label, why);
                if (own) {
                    events[*own].notListed = why;
                } else {
                    events.push_back({owner, label, database, why});
                }
            }
        }
    }
}

std::vector<FCPTimelineInfo>
LibraryScanner::discoverTimelines(FCPDatabaseConnection &db, std::vector<std::string> *notDecoded) {
    const auto projectLists = db.fetchCollections("FFMediaEventProjectData");
    if (projectLists.empty()) {
        return {};
    }
    std::vector<int64_t> candidates;
    std::set<int64_t> recorded;
    for (int64_t child : CollectionReads::children(db, projectLists.front().pk)) {
        if (CollectionReads::type(db, child) != "NSSet") {
            continue;
        }
        for (int64_t member : CollectionReads::children(db, child)) {
            if (recorded.insert(member).second) {
                candidates.push_back(member);
            }
        }
    }
    std::vector<FCPTimelineInfo> timelines;
    for (int64_t pk : candidates) {
        const FCPDatabaseConnection::CollectionInfo info = db.fetchCollectionInfo(pk);
        if (info.type != "FFAnchoredSequence") {
            continue;
        }
        try {
            if (auto timeline = timelineOf(db, pk, info)) {
                timelines.push_back(std::move(*timeline));
            }
        } catch (const NotWholeError &error) {
            // Whether it is a timeline, and which, is not known: the others are.
            if (!notDecoded) {
                throw;
            }
            notDecoded->push_back(error.outcome().said());
        }
    }
    return timelines;
}

std::optional<FCPTimelineInfo>
LibraryScanner::timelineOf(FCPDatabaseConnection &db, int64_t pk,
                           const FCPDatabaseConnection::CollectionInfo &info) {
    const auto blob = CollectionReads::blob(db, pk);
    if (!blob || !isTimeline(*blob)) {
        return std::nullopt;
    }
    std::string name = info.identifier.value_or("Untitled");
    int64_t editCount = 0;
    if (auto primary = db.childPK(pk, "primaryObject")) {
        const auto storylines = CollectionReads::children(db, *primary);
        if (!storylines.empty()) {
            const int64_t storyline = storylines.front();
            if (auto items = db.childPK(storyline, "containedItems")) {
                editCount = static_cast<int64_t>(CollectionReads::children(db, *items).size());
            }
            if (auto storylineBlob = CollectionReads::blob(db, storyline)) {
                auto displayName = storylineBlob->string("displayName");
                if (displayName && !displayName->empty()) {
                    name = *displayName;
                }
            }
        }
    }
    return FCPTimelineInfo{db.path() + "#" + std::to_string(pk), name, pk, editCount, std::nullopt};
}

std::vector<FCPEvent> LibraryScanner::suppressShadowedStubs(std::vector<FCPEvent> events) {
    std::map<std::string, std::vector<std::string>> editedPaths;
    for (const auto &event : events) {
        for (const auto &timeline : event.timelines) {
            if (timeline.editCount > 0) {
                editedPaths[timeline.name].push_back(event.path);
            }
        }
    }
    if (editedPaths.empty()) {
        return events;
    }
    for (auto &event : events) {
        const std::string nestedPrefix = event.path + " / ";
        std::erase_if(event.timelines, [&](const FCPTimelineInfo &timeline) {
            if (timeline.editCount != 0) {
                return false;
            }
            auto it = editedPaths.find(timeline.name);
            return it != editedPaths.end() &&
                   std::any_of(it->second.begin(), it->second.end(), [&](const std::string &path) {
                       return path.starts_with(nestedPrefix);
                   });
        });
    }
    return events;
}

std::vector<fs::path> LibraryScanner::topLevelDatabases(const fs::path &libraryURL) {
    std::vector<fs::path> databases;
    for (const auto &entry : visibleEntries(libraryURL)) {
        const fs::path database = entry.path() / eventDatabaseName;
        // Whatever is in its place is read, as the scan finds it, and says why it cannot be.
        if (mayBeThere(database)) {
            databases.push_back(database);
        }
    }
    return databases;
}

std::vector<fs::path> LibraryScanner::findMediaFilesDatabases(const fs::path &libraryURL,
                                                              LibraryReading &reading) {
    std::vector<fs::path> databases;
    for (const fs::path &database : topLevelDatabases(libraryURL)) {
        if (!reading.connection(database)->fetchCollections("FFAsset").empty()) {
            databases.push_back(database);
        }
    }
    return databases;
}

std::vector<fs::path> LibraryScanner::findMediaFilesDatabases(const fs::path &libraryURL) {
    LibraryReading reading;
    return findMediaFilesDatabases(libraryURL, reading);
}

} // namespace tandrel
