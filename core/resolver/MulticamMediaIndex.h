#pragma once

#include "core/database/AssetStore.h"
#include "core/database/CollectionSource.h"
#include "core/database/FCPDatabaseConnection.h"
#include "core/database/LibraryReading.h"
#include "core/resolver/AssetInfoResolver.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tandrel {

// Where the multicam (and compound) sequences of a library live, by media identifier, and the
// source facts of a multicam clip's active angle with the clock offset between the multicam's
// own time and that angle's media. A library is scanned once per reload; a lookup from a
// database of a library not scanned yet scans that library then. It reads through one reading,
// whose connections it uses. What it could not read (a database not read whole, a sequence
// whose archive does not decode) it keeps as unread: a media identifier it does not hold is
// then no absent sequence (see `requireWholeFor`). Not thread-safe.
class MulticamMediaIndex {
public:
    // The sequences of one database: the media identifier each carries, and its key; and the
    // sequences whose archive does not decode, which may carry any.
    struct Sequences {
        std::vector<std::pair<std::string, int64_t>> identified;
        UnreadParts notDecoded;
    };

    // Reads through `reading` (none: a reading of its own).
    explicit MulticamMediaIndex(std::shared_ptr<LibraryReading> reading = nullptr);

    struct SequenceLocation {
        // Owned by the index and kept while it lives.
        FCPDatabaseConnection &db;
        int64_t sequencePK;
    };

    // Adds the sequences of every event of the library; the first sequence found for a media
    // identifier stays, in this scan and later ones. A database not read whole is kept as
    // unread (none of its sequences taken). Fails when a folder of the library cannot be
    // listed.
    void scan(const std::filesystem::path &libraryURL);
    // The sequences of the database, in its order. Fails as its reading fails.
    static Sequences sequencesOf(FCPDatabaseConnection &db);
    // Adds the sequences of the database at `dbPath`, as a scan of it would.
    void add(const std::string &dbPath, const Sequences &sequences);
    // What was not read: a database that may hold sequences.
    void notRead(const ReadingRecord::Outcome &outcome) { unread_.add(outcome); }
    const UnreadParts &unread() const { return unread_; }
    // For a sequence of `mediaIdentifier` found nowhere: nothing when everything was read,
    // else fails with NotWholeError (it may be in what was not read).
    void requireWholeFor(std::string_view mediaIdentifier) const;
    // The library counts as scanned: a lookup from it scans nothing.
    void markScanned(const std::filesystem::path &libraryURL);

    // Where the sequence of the media identifier lives; nothing when no database read holds
    // it (see `requireWholeFor`).
    std::optional<SequenceLocation>
    sequenceLocation(std::string_view mediaIdentifier,
                     std::optional<std::string_view> referencingDBPath);

    // The reading's connection to an event database, opened on first use. Items that a
    // timeline shows from another event's database are read through it. Fails with
    // `connectionFailed` when it does not open.
    FCPDatabaseConnection &connection(const std::string &dbPath);
    // Lets go of the files of every connection of its reading.
    void closeFiles() noexcept;
    const std::shared_ptr<LibraryReading> &reading() const { return reading_; }

    // The asset information of the angle whose angle ID is `matchingAngleID` (the first angle
    // when none matches), with its clock offset at `assemblyPosition` (seconds on the
    // multicam's own time) when the angle matched. Nothing when the sequence or its angles
    // cannot be found; fails with NotWholeError when the sequence is found nowhere and
    // something was not read. The sequence's database is read through `readModels` when given.
    std::optional<AssetInfoResolver::AssetInfo>
    resolve(std::string_view mediaIdentifier, const std::optional<std::string> &matchingAngleID,
            const AssetStore &assetStore, std::optional<std::string_view> referencingDBPath,
            std::optional<double> assemblyPosition, CollectionReadModels *readModels = nullptr);

    // The offset o such that the angle's source time at assembly position p is p + o: the
    // angle's clip that contains p (gaps skipped, within 1/240 s), else the first clip's offset
    // when p lies near enough the angle's clips. Nothing when no clip of the angle decides it.
    static std::optional<double> angleClockOffset(double assemblyPosition, int64_t anglePK,
                                                  int64_t spinePK, const CollectionSource &db);

    // The library bundle that holds an event database: the nearest ancestor folder whose
    // extension is "fcpbundle" (any case).
    static std::optional<std::filesystem::path> libraryRoot(std::string_view eventDBPath);
    // The standardised path without trailing separators.
    static std::string rootKey(const std::filesystem::path &location);

    int scanCount() const { return scanCount_; }

private:
    struct Entry {
        std::string dbPath;
        int64_t sequencePK;
    };

    std::shared_ptr<LibraryReading> reading_;
    std::map<std::string, Entry, std::less<>> index_;
    UnreadParts unread_;
    std::set<std::string, std::less<>> scannedRoots_;
    int scanCount_ = 0;
};

} // namespace tandrel
