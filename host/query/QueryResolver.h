#pragma once

#include "core/database/AssetStore.h"
#include "core/database/DecodedBlobCache.h"
#include "core/database/LibraryReading.h"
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
//
// A library's reload is a reading of each of its databases (see LibraryReading), judged
// database by database at its end: a database read whole gives its media, roles and sequences
// (and its timelines' readers) to the library's stores; one that was not keeps what its last
// whole reading gave, and `notRead()` says why. Every later operation on the library goes on in
// that reading, and is judged at its end too, for what its timeline uses: its own database, what
// it opened, and the databases read whole, must be whole and still at the versions the reload
// read, and everything it used must have decoded, and a name it looked for must have been found
// or be known absent (found nowhere while every database was read); else it answers nothing and
// says why, and the library is read again. A database or collection that it does not use holds
// it up in nothing. No answer is made of a part of what a timeline uses.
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
    // index, one connection and resolver per event database; the other libraries' stay as they
    // are. Of two timelines with the same id the one with more edits is served, of the library
    // reloaded first on a tie (a library's first reload puts it after those reloaded before). A
    // database not read whole gives what its last whole reading gave, and its timelines no
    // answer (`notRead` says why). Never fails.
    void reloadLibrary(const WatchedLibrary &library);
    // Exactly these libraries, in this order, each reloaded; the others forgotten.
    void reload(const std::vector<WatchedLibrary> &libraries);
    // Forgets the library, its timelines and its readers.
    void remove(const std::filesystem::path &libraryURL);

    // Why the databases that the library's last reload did not read whole were not (a library
    // folder that could not be listed is one too), then which collections of those it read do
    // not decode; empty when it read every database whole. What is said here holds up no
    // timeline that does not use it.
    std::vector<ReadingRecord::Outcome> notRead(const std::filesystem::path &libraryURL) const;
    // The same for every library, in their order.
    std::vector<ReadingRecord::Outcome> notRead() const;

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
    // The version `offered` would answer now.
    uint64_t offersVersion() const;

    // Nothing for an unknown timeline, or when the library does not say.
    std::optional<Size> timelineResolution(const std::string &timelineID);
    std::optional<std::string> detectedStartTimecode(const std::string &timelineID);

    // Compares the timeline's edit list with its FCPXML export (the sequence of the timeline's
    // name, else the export's one obvious sequence). Fails with ValidationError, or with the
    // FCPXML reader's own error unchanged. The file is read without the lock.
    TimelineValidator::ValidationReport
    validateAgainstFCPXML(const std::string &timelineID, const std::filesystem::path &fcpxmlURL);

    // One reading of a timeline for its snapshot: its facts and the snapshot, from one reading
    // judged at its end. All of it, or nothing and why.
    struct TimelineReading {
        std::optional<TandrelSnapshot> snapshot;
        std::optional<Size> resolution;
        std::optional<std::string> detectedStartTimecode;
        // Why nothing was read: a database of it was not read whole (in the middle of a save,
        // or it could not be read). Nothing for a timeline that is not known.
        std::optional<ReadingRecord::Outcome> notWhole;
    };
    // `document` completed for the timeline: its id, name, library, drop-frame flag, the start
    // timecode `complete` gives it from the detected one, and the snapshot entries of its edit
    // list; the caller fills the rest.
    TimelineReading readTimeline(
        const std::string &timelineID, TandrelSnapshot document,
        const std::function<void(TandrelSnapshot &, const std::optional<std::string> &detected)>
            &complete = {});
    // The snapshot of `readTimeline`. When there is none for a known timeline, `midSave` (a
    // save under way) or `failure` (any other reason), when given, says why ("PATH " and the
    // reason); each is left alone otherwise.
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
    // What one database gave the last reading that read it whole.
    struct Piece {
        std::shared_ptr<const AssetStore> assets;
        std::shared_ptr<const RoleResolver> roles;
        MulticamMediaIndex::Sequences sequences;
    };
    // A library's databases as its folder was last listed: those at its top (media and roles)
    // and those of its events (sequences), in order.
    struct Listing {
        std::vector<std::string> topLevel;
        std::vector<std::string> events;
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
        std::shared_ptr<const AssetStore> assetStore = std::make_shared<AssetStore>();
        std::shared_ptr<const RoleResolver> roleResolver = std::make_shared<RoleResolver>();
        // The reading of the last reload, which every operation on the library goes on in.
        std::shared_ptr<LibraryReading> reading = std::make_shared<LibraryReading>();
        // What each database gave its last reading read whole, by path.
        std::map<std::string, Piece> pieces;
        // Its folder as last listed; none before it was listed once.
        std::optional<Listing> listing;
        // Its databases that the last reload read whole, and why the others were not (what
        // they give the library is not known: a name found nowhere else may be in them).
        std::vector<std::string> readWhole;
        std::vector<ReadingRecord::Outcome> notRead;
        // Collections of the databases read whole that do not decode (media, roles, sequences):
        // what they give the library is not known either.
        std::vector<ReadingRecord::Outcome> notDecoded;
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

    // Reads the library's databases in its new reading: a new piece for each read whole, the
    // last one for the others.
    static void readLibrary(const WatchedLibrary &watched, Library &library,
                            std::map<std::string, Piece> &pieces);
    // The end of an operation in the library's reading on the timeline of `database`: why that
    // database, what the operation touched, or the library's databases read whole, are not
    // whole now; nothing when they are.
    static std::optional<ReadingRecord::Outcome> judgeOperation(Library &library,
                                                                const std::string &database);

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

    // Runs `question` on the timeline's handle under its library's lock, as an operation of
    // the library's reading: nothing for an unknown timeline, or when the reading is not whole
    // at its end (`notWhole`, when given, then says why).
    template <typename Answer>
    std::optional<Answer>
    ask(const std::string &timelineID,
        const std::function<std::optional<Answer>(Library &, const Handle &)> &question,
        std::optional<ReadingRecord::Outcome> *notWhole = nullptr);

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
