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
// A reload is a reading of every database of the libraries (see LibraryReading), judged
// database by database at its end: a database read whole gives its media, roles and sequences
// (and its timelines' readers) to the stores; one that was not keeps what its last whole reading
// gave, and `notRead()` says why. Every later operation goes on in that reading, and is judged at
// its end too: what it opened, and the databases of the timeline's library, must be whole and
// still at the versions the reload read; else it answers nothing and says why, and the reading
// is tried again with the next reload. No answer is made of a part of a reading.
//
// The readers are not safe for concurrent use, so one lock guards them: every operation takes
// it for its whole work with them and releases it before it returns; validation, which runs
// off the main thread, holds it only while the edit list is resolved. No operation calls out
// while it holds the lock. Uses standard-library types only, so that the ThreadSanitizer build
// can test it.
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

    // Replaces every timeline by those of `libraries`: their media and roles in the shared
    // stores, a multicam index per library, one connection and resolver per event database.
    // Of two timelines with the same id the one with more edits is kept, the first on a tie. A
    // database not read whole gives what its last whole reading gave, and its timelines no
    // answer (`notRead` says why). Never fails.
    void reload(const std::vector<WatchedLibrary> &libraries);

    // Why the databases that the last reload did not read whole were not (a library folder
    // that could not be listed is one too); empty when it read every database whole.
    std::vector<ReadingRecord::Outcome> notRead() const;

    // Lets go of the readers the last reload replaced (their connections, read models and
    // edit lists). A reload keeps them until this call, or until the next reload, so that
    // taking them apart does not delay the snapshot that follows it.
    void releaseReplacedReaders();

    // The blobs decoded and kept for the readings after this one.
    size_t keptDecodes() const;

    // Off: the readers keep their files open from one operation to the next, as readers that
    // never let go would. Only for measuring what letting go costs; on by default.
    void setClosesFilesBetweenOperations(bool closes) { closesFiles_ = closes; }

    // Every timeline, by library, then event name, then name, each in the text order; texts
    // in the same place keep the order of their ids.
    std::vector<TimelineChoice> availableTimelines() const;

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

    // The role definitions of all watched libraries. A reload replaces them and a validation
    // reads them, both under `lock()`: a reader holds it for each read and copies what it
    // needs before letting go.
    const RoleResolver &roleResolver() const { return *roleResolver_; }
    // The role picker's list, copied under `lock()`: the top-level roles by name, each with its
    // sub-roles by name, every name as the views show it (at most 300 characters).
    std::vector<RoleGroup> roleGroups() const;
    // The lock that guards the readers and the role definitions.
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
        std::filesystem::path library;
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
    // Reads the library's databases in `reading`: a new piece for each read whole, the last
    // one for the others.
    void readLibrary(const WatchedLibrary &library, LibraryReading &reading,
                     std::map<std::string, Piece> &pieces,
                     std::vector<ReadingRecord::Outcome> &notRead);
    // The end of an operation in the reading on the timeline of `database`: why that database,
    // what the operation touched, or the library's databases read whole, are not whole now;
    // nothing when they are.
    std::optional<ReadingRecord::Outcome> judgeOperation(const std::filesystem::path &library,
                                                         const std::string &database);

    // Lets go of every file of the libraries the readers opened: none is held between two
    // operations (the editor may want to change its database's mode, the user to eject the
    // drive). What was read stays. Called with the lock held.
    void closeFiles() noexcept;
    // Closes the files as the operation that made it ends.
    struct Reading;

    // Runs `question` on the timeline's handle under the lock, as an operation of the reading:
    // nothing for an unknown timeline, or when the reading is not whole at its end (`notWhole`,
    // when given, then says why).
    template <typename Answer>
    std::optional<Answer> ask(const std::string &timelineID,
                              const std::function<std::optional<Answer>(const Handle &)> &question,
                              std::optional<ReadingRecord::Outcome> *notWhole = nullptr);

    const TextOrder order_;
    const std::shared_ptr<const ValidationServices> validation_;
    mutable SingleEntryMutex lock_;
    bool closesFiles_ = true;
    std::map<std::string, Handle> handles_;
    std::map<std::string, Handle> replaced_;
    std::shared_ptr<const AssetStore> assetStore_ = std::make_shared<AssetStore>();
    std::shared_ptr<const RoleResolver> roleResolver_ = std::make_shared<RoleResolver>();
    // The reading of the last reload, which every operation goes on in.
    std::shared_ptr<LibraryReading> reading_ = std::make_shared<LibraryReading>();
    // What each database gave its last reading read whole, by path.
    std::map<std::string, Piece> pieces_;
    std::map<std::filesystem::path, Listing> listings_;
    // The databases of each library that the last reload read whole, and those that it did
    // not and that no reading ever read whole (what they give the library is not known).
    std::map<std::filesystem::path, std::vector<std::string>> readWhole_;
    std::map<std::filesystem::path, std::vector<ReadingRecord::Outcome>> unknown_;
    std::vector<ReadingRecord::Outcome> notRead_;
    // Blobs decoded by the readers, kept from one reload to the next: a reload after a save
    // decodes only what the save changed.
    const std::shared_ptr<DecodedBlobCache> decodedBlobs_ = std::make_shared<DecodedBlobCache>();
    // The reading of the blobs since the last reload met half a save.
    bool readingCutShort_ = false;
    // The snapshot entries of the last edit list made into a snapshot, while that list is the
    // one its resolver holds: a rewrite for a preset or start timecode converts nothing again
    // (converting keeps every text of every entry as the snapshot keeps it).
    struct ConvertedList {
        std::weak_ptr<const EditDecisionList> list;
        std::vector<SnapshotEntry> entries;
    };
    ConvertedList converted_;
};

} // namespace tandrel
