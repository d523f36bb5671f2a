#pragma once

#include "core/database/AssetStore.h"
#include "core/database/DecodedBlobCache.h"
#include "core/database/RoleResolver.h"
#include "core/model/Size.h"
#include "core/resolver/TimelineResolver.h"
#include "core/snapshot/TandrelSnapshot.h"
#include "core/validation/TimelineValidator.h"
#include "host/query/SingleEntryMutex.h"
#include "host/query/TimelineChoice.h"
#include "host/query/ValidationServices.h"
#include "host/query/WatchedLibrary.h"

#include <compare>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tandrel {

// The host's questions about the timelines of all watched libraries, answered by the library
// readers: which timelines there are, a timeline's frame size, start timecode and snapshot, and
// the check of a timeline against an FCPXML export.
//
// Each library is read apart: its readers (its media, its roles, its multicam index, one
// connection and reader per event database) are its own, reloaded alone, and guarded by a lock
// of its own, so that a library whose reading is slow, or stuck on a drive that does not
// answer, holds up questions about its own timelines only, and a save in one library reads no
// other again. What the libraries offer together (the timelines, the roles for the picker) is
// kept apart from the readers, under a lock that is held only to copy it. The readers are not
// safe for concurrent use: every operation takes its library's lock for its whole work with
// them and releases it before it returns; validation, which runs off the main thread, holds it
// only while the edit list is resolved. No operation calls out while it holds a lock, nor
// holds two. Uses standard-library types only, so that the ThreadSanitizer build can test it.
class QueryResolver {
public:
    class ValidationError : public std::runtime_error {
    public:
        enum class Case { noSequenceInFCPXML, timelineNotFound, edlUnavailable };

        static ValidationError noSequenceInFCPXML(const std::string &timelineName);
        static ValidationError timelineNotFound();
        static ValidationError edlUnavailable();

        Case errorCase() const { return case_; }

    private:
        ValidationError(Case c, const std::string &description)
            : std::runtime_error(description), case_(c) {}

        Case case_;
    };

    // The order of two texts for the timeline list: localized and without regard to case.
    using TextOrder = std::function<std::weak_ordering(const std::string &, const std::string &)>;

    // What the host allows between its edit list and the FCPXML's, in frames.
    static constexpr int64_t validationToleranceFrames = 0;
    static constexpr int64_t validationPairingWindowFrames = 3;

    // Empty: no timelines, empty stores. Without validation services, every validation of a
    // known timeline fails with a message that says so.
    explicit QueryResolver(TextOrder order,
                           std::shared_ptr<const ValidationServices> validation = nullptr);

    // Replaces the library's timelines by those it holds now: its media and roles, a multicam
    // index, one connection and resolver per event database that opens (the others are
    // skipped without a word); the other libraries' stay as they are. Of two timelines with the
    // same id the one with more edits is served, of the library reloaded first on a tie (a
    // library's first reload puts it after those reloaded before). A database in the middle of
    // a save keeps the timelines and readers it had before, when it had any. Never fails.
    void reloadLibrary(const WatchedLibrary &library);
    // Exactly these libraries, in this order, each reloaded; the others forgotten.
    void reload(const std::vector<WatchedLibrary> &libraries);
    // Forgets the library, its timelines and its readers.
    void remove(const std::filesystem::path &libraryURL);

    // Lets go of the readers the library's last reload replaced (their connections, read
    // models and edit lists). A reload keeps them until this call, or until its next reload,
    // so that taking them apart does not delay the snapshot that follows it.
    void releaseReplacedReaders(const std::filesystem::path &libraryURL);
    void releaseReplacedReaders();

    // The blobs decoded and kept for the readings after this one.
    size_t keptDecodes() const;

    // Off: the readers keep their files open from one operation to the next, as readers that
    // never let go would. Only for measuring what letting go costs; on by default.
    void setClosesFilesBetweenOperations(bool closes) { closesFiles_ = closes; }

    // Every timeline, by library, then event name, then name, each in the text order; texts
    // in the same place keep the order of their ids.
    std::vector<TimelineChoice> availableTimelines() const;
    // What the libraries offer together at one moment, and which: a later moment has a higher
    // version, so that of two answers taken on different threads the later can be told.
    struct Offered {
        uint64_t version = 0;
        std::vector<TimelineChoice> timelines;
        std::vector<RoleGroup> roles;
    };
    Offered offered() const;

    // Nothing for an unknown timeline, or when the library does not say.
    std::optional<Size> timelineResolution(const std::string &timelineID);
    std::optional<std::string> detectedStartTimecode(const std::string &timelineID);

    // Compares the timeline's edit list with its FCPXML export (the sequence of the timeline's
    // name, else the export's one obvious sequence). Fails with ValidationError, or with the
    // FCPXML reader's own error unchanged. The file is read without the lock.
    TimelineValidator::ValidationReport
    validateAgainstFCPXML(const std::string &timelineID, const std::filesystem::path &fcpxmlURL);

    // `document` completed for the timeline: its id, name, library, drop-frame flag and the
    // snapshot entries of its edit list; the caller fills the rest. Nothing when the timeline
    // is unknown, and nothing either when its database is in the middle of a save, or was
    // written while it was read: part of a save is no edit list (and what was read of it is
    // forgotten); `midSave`, when given, then says why. Nothing too when the reading fails
    // (the database does not open or read as one, a reader's error): what it would give is
    // no edit list of the timeline, and `failure`, when given, says why ("PATH " and the
    // reason). Each is left alone otherwise.
    std::optional<TandrelSnapshot> completeSnapshot(const std::string &timelineID,
                                                    TandrelSnapshot document,
                                                    std::string *midSave = nullptr,
                                                    std::string *failure = nullptr);

    // The role picker's list, of every library: the top-level roles by name, each with its
    // sub-roles by name, every name as the views show it (at most 300 characters); of two
    // libraries defining a role, the one reloaded later wins.
    std::vector<RoleGroup> roleGroups() const;
    // The lock of what the libraries offer together (held only to copy it).
    SingleEntryMutex &lock() const { return lock_; }

private:
    struct Handle {
        std::shared_ptr<TimelineResolver> resolver;
        int64_t collectionPK = 0;
        std::string name;
        std::string libraryName;
        std::string eventName;
        std::string eventPath;
        int64_t editCount = 0;
        std::filesystem::path database;
    };
    // The snapshot entries of the last edit list made into a snapshot, while that list is the
    // one its resolver holds: a rewrite for a preset or start timecode converts nothing again
    // (converting keeps every text of every entry as the snapshot keeps it).
    struct ConvertedList {
        std::weak_ptr<const EditDecisionList> list;
        std::vector<SnapshotEntry> entries;
    };
    // One library's readers, under its own lock.
    struct Library {
        mutable SingleEntryMutex lock;
        // Its timelines by id; of two with one id in it, the one with more edits.
        std::map<std::string, Handle> handles;
        std::map<std::string, Handle> replaced;
        const std::shared_ptr<AssetStore> assetStore = std::make_shared<AssetStore>();
        const std::shared_ptr<RoleResolver> roleResolver = std::make_shared<RoleResolver>();
        // Blobs decoded by the readers, kept from one reload to the next: a reload after a save
        // decodes only what the save changed.
        const std::shared_ptr<DecodedBlobCache> decodedBlobs = std::make_shared<DecodedBlobCache>();
        // The reading of the blobs since the last reload met half a save.
        bool readingCutShort = false;
        ConvertedList converted;
    };
    // What a library offers, as its last reload left it.
    struct Offer {
        std::vector<TimelineChoice> timelines;
        std::vector<RoleGroup> roles;
    };

    // Lets go of every file of the library the readers opened: none is held between two
    // operations (the editor may want to change its database's mode, the user to eject the
    // drive). What was read stays. Called with the library's lock held.
    void closeFiles(Library &library) const noexcept;
    // Closes the files as the operation that made it ends.
    struct Reading;

    // The library whose timeline answers to the id; null for an unknown timeline.
    std::shared_ptr<Library> serving(const std::string &timelineID) const;
    // Finds which library serves each timeline, by the order of the libraries (the lock held).
    void findServers();

    // Runs `question` on the timeline's handle under its library's lock; nothing for an
    // unknown timeline, or when the readers fail (`failure`, when given, then says why).
    template <typename Answer>
    std::optional<Answer>
    ask(const std::string &timelineID,
        const std::function<std::optional<Answer>(Library &, const Handle &)> &question,
        std::string *failure = nullptr);

    const TextOrder order_;
    const std::shared_ptr<const ValidationServices> validation_;
    bool closesFiles_ = true;
    // Guards what follows, and nothing of any library's readers.
    mutable SingleEntryMutex lock_;
    std::vector<std::filesystem::path> libraryOrder_;
    std::map<std::filesystem::path, std::shared_ptr<Library>> libraries_;
    std::map<std::filesystem::path, Offer> offers_;
    // The library that serves each timeline id.
    std::map<std::string, std::filesystem::path> servedBy_;
    // Each change of what the libraries offer.
    uint64_t offersVersion_ = 0;
};

} // namespace tandrel
