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
        // Each database is read on its own, one at a time: what goes wrong in it is recorded,
        // and judged with the rest of it below.
        try {
            const auto db = reading.connection(found.database);
            timelines = discoverTimelines(*db);
            db->closeFiles();
        } catch (const std::exception &error) {
            reading.record().failed(database, error.what());
        }
        FCPEvent &event =
            events.emplace_back(found.name, found.label, found.database, std::move(timelines));
        if (const auto outcome = reading.record().judge(database)) {
            event.timelines.clear();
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
    // without events: its watcher must not show it as read. So is a folder inside it that
    // cannot be listed: the events in it would be missing, and what they hold with them.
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
        if (mayBeThere(database)) {
            const fs::path resolved = fs::canonical(database, error);
            const std::string key = error ? database.string() : resolved.string();
            if (const auto why = FCPDatabaseConnection::notARegularFile(database.string())) {
                // Opening it could block the scan for good (a named pipe) and could never give
                // timelines: the folder is no event.
                log()->warn("Skipped event \"{}\": {}", label, *why);
            } else if (seenDBPaths.insert(key).second) {
                events.push_back({owner, label, database});
            }
        }
        if (!fs::is_symlink(status)) {
            collectEvents(entry.path(), label, owner, depth + 1, events, seenDBPaths);
        }
    }
}

std::vector<FCPTimelineInfo> LibraryScanner::discoverTimelines(FCPDatabaseConnection &db) {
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
        const auto blob = CollectionReads::blob(db, pk);
        if (!blob || !isTimeline(*blob)) {
            continue;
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
        timelines.push_back(
            {db.path() + "#" + std::to_string(pk), name, pk, editCount, std::nullopt});
    }
    return timelines;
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
        // Something else than a file at its place is no event, as the scan finds; one that
        // cannot be looked at is read, and says why it cannot be.
        if (mayBeThere(database) && !FCPDatabaseConnection::notARegularFile(database.string())) {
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
