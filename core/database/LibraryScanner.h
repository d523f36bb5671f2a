#pragma once

#include "core/database/FCPDatabaseConnection.h"
#include "core/database/LibraryReading.h"
#include "core/model/FCPLibrary.h"

#include <array>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

// Turns one library bundle into its events and the timelines a user would pick: walks the
// bundle's folders, opens each event database read-only, recognises the project sequences
// and counts their edits, then hides empty placeholders shadowed by an edited namesake in a
// nested event. Stateless.
struct LibraryScanner {
    // Folders that hold media, never events; never entered.
    static constexpr std::array<std::string_view, 9> fcpInternalMediaFolderNames{
        "Original Media", "Optimized Media",    "Proxy Media",  "Transcoded Media", "Render Files",
        "Analysis Files", "High Quality Media", "Shared Items", "Motion Templates"};
    // Root keys of a sequence blob that mark a real project sequence.
    static constexpr std::array<std::string_view, 5> realSequenceStrongKeys{
        "sequenceType", "captionPlaybackEnabled", "captionPlaybackRoleUID", "audioSampleRate",
        "audioChannelCount"};
    // Keys of a sequence's "metadata" dictionary that mark a shared project.
    static constexpr std::array<std::string_view, 2> shareMetadataKeys{"FFShareTitleKey",
                                                                       "FFShareCreatorKey"};
    static constexpr std::string_view eventDatabaseName = "CurrentVersion.fcpevent";
    // Folders deeper than this below the library are not entered.
    static constexpr int maxWalkDepth = 7;

    // Fails with std::filesystem::filesystem_error when the library folder cannot be listed
    // (missing, not a folder, no permission). Each event database is read whole, or its event
    // says why it was not (FCPEvent::readFailure) and lists no timeline: also one whose place
    // holds no regular file (a named pipe, a device, a folder), and one whose folder, or a
    // folder that holds events, cannot be listed. Read in a reading of its own.
    static FCPLibrary scan(const std::filesystem::path &libraryURL);
    // What `scanSettled` read of a library while one of its databases was in the middle of a
    // save: transient, not the library's content.
    class UnsettledLibrary : public std::runtime_error {
    public:
        // Why one event's database was read in the middle of a save.
        struct Reason {
            std::string event; // its path label
            std::string why;   // "its database changed while it was read"
        };
        UnsettledLibrary(FCPLibrary read, std::vector<Reason> reasons,
                         std::vector<std::filesystem::path> databases);
        // The library as it read then: it may lack events and timelines it has.
        const FCPLibrary &library() const { return read_; }
        // The event databases that were in the middle of a save, and why each was.
        const std::vector<std::filesystem::path> &databases() const { return databases_; }
        const std::vector<Reason> &reasons() const { return reasons_; }

    private:
        FCPLibrary read_;
        std::vector<Reason> reasons_;
        std::vector<std::filesystem::path> databases_;
    };
    // `scan`, for a library that an editor may be saving: fails with UnsettledLibrary when a
    // database was half written or changed while it was read, so that the caller reads it
    // again once the save is over instead of taking a part of it for the library. Each
    // database is judged on its own: the others are read whole all the same. A save ends by
    // itself: a database left alone for DatabaseFileState::longestSavePause is read as it
    // stands, and one cut short then is a database that cannot be read.
    static FCPLibrary scanSettled(const std::filesystem::path &libraryURL);
    // `scanSettled` in `reading`, whose connections other readers of it go on with (they stay
    // open: each database is opened once a reading).
    static FCPLibrary scanSettledIn(LibraryReading &reading,
                                    const std::filesystem::path &libraryURL);
    // Fails with `queryFailed` when a lookup of the database fails. A candidate sequence whose
    // archives do not decode is left out and said in `notDecoded` (each naming its
    // collection); without it, it fails the discovery with NotWholeError.
    static std::vector<FCPTimelineInfo>
    discoverTimelines(FCPDatabaseConnection &db, std::vector<std::string> *notDecoded = nullptr);
    // The top-level event databases holding at least one asset, read through `reading`. Fails
    // with std::filesystem::filesystem_error when the library folder cannot be listed, and as
    // the reading of a database fails.
    static std::vector<std::filesystem::path>
    findMediaFilesDatabases(const std::filesystem::path &libraryURL, LibraryReading &reading);
    // The same through a reading of its own.
    static std::vector<std::filesystem::path>
    findMediaFilesDatabases(const std::filesystem::path &libraryURL);
    // The databases of the library's folders directly inside it ("EVENT/CurrentVersion.fcpevent"
    // that exists, whatever it is, or cannot be looked at), in listing order: those whose media
    // and roles the library holds. Fails with std::filesystem::filesystem_error when the library
    // folder cannot be listed.
    static std::vector<std::filesystem::path>
    topLevelDatabases(const std::filesystem::path &libraryURL);

    // One event found by the walk over a library's folders, before its database is read.
    struct EventDatabase {
        std::string name;  // the name of its folder at the library's top
        std::string label; // its path label ("A / Sub")
        std::filesystem::path database;
        // Why its folder could not be listed: events inside it may be missing, and it is read
        // as not read whole.
        std::optional<std::string> notListed = {};
    };
    // The library's events as the scan finds them, in scan order, without reading their
    // databases: every folder below the library (internal media folders and links not entered,
    // `maxWalkDepth` at most) that holds an event database, or something in its place, each
    // database once; and every folder that cannot be listed. Fails with
    // std::filesystem::filesystem_error when the library folder cannot be listed.
    static std::vector<EventDatabase> eventDatabases(const std::filesystem::path &libraryURL);
    static std::vector<FCPEvent> suppressShadowedStubs(std::vector<FCPEvent> events);

    // The folder's visible entries in listing order (names starting with "." are hidden).
    // Fails like std::filesystem::directory_iterator.
    static std::vector<std::filesystem::directory_entry>
    visibleEntries(const std::filesystem::path &folder);

private:
    // The databases read in the middle of a save, and why each was.
    struct Unsettled {
        std::vector<UnsettledLibrary::Reason> reasons;
        std::vector<std::filesystem::path> databases;
    };
    // The timeline the candidate sequence is, if it is one. Fails with NotWholeError when its
    // archive, or its storyline's, does not decode.
    static std::optional<FCPTimelineInfo>
    timelineOf(FCPDatabaseConnection &db, int64_t pk,
               const FCPDatabaseConnection::CollectionInfo &info);
    static void collectEvents(const std::filesystem::path &folder, const std::string &namePrefix,
                              const std::string &eventName, int depth,
                              std::vector<EventDatabase> &events,
                              std::set<std::string> &seenDBPaths);
    // `scan`; with `unsettled`, also notes each database read in the middle of a save.
    static FCPLibrary scanNoting(const std::filesystem::path &libraryURL, LibraryReading *reading,
                                 Unsettled *unsettled);
};

} // namespace tandrel
