#pragma once

#include "core/database/DatabaseFileState.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/FileSystemEventStream.h"
#include "platform/runtime/FolderIdentity.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/MountTableWatch.h"
#include "platform/runtime/SerialWorker.h"
#include "platform/runtime/Timer.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tandrel {

// Notices when the editor changes a watched library on disk: one file-system event stream per
// library folder, of which only the event databases (".fcpevent"), their write-ahead logs and
// shared-memory indexes ("-wal", "-shm") and their rollback journals ("-journal", whose removal
// ends a commit) count, a lost stretch of events (an overflow), and the folder itself going.
// Reading a library is no change of it: the stream reports writes, never opens and closes.
// A change is reported at once when the library's last report is a debounce interval old; one
// that comes sooner is reported once the library's writes have settled (been left alone for the
// settle interval), or when the interval ends while they go on: a library written without a
// pause is read once per interval, and the end of a save as soon as it is over, however soon
// after the save's first write (which may have been reported at once) it comes. A reader that
// found a save half done asks for the library again once its writes settle. A folder that goes
// (removed, moved away, its drive unmounted) is looked for on a timer that backs off to a second,
// watched again once it is back, and its library reported then. A path can lead to another folder
// without an event of the one watched (a link on the way re-pointed to another copy, a folder
// renamed into the path's place, or a folder above it renamed away), which its stream tells as a
// change of the path; and a drive can go or come without an event of the folders on it (unmounted
// lazily while a program holds a file of it, and mounted again), which the mount table tells. Then
// the library's path is looked at (at each change of the mount table, every library's), and one
// that leads nowhere, or to another folder now (another device, inode or mount), is taken as
// gone or as back. Nothing looks at a path while nothing changes: a share is asked nothing
// and a disk may sleep. A folder whose stream
// cannot hear every change (the system's inotify limits) is looked at on a timer, its
// databases' stamps compared, and the watcher says so, once, through its note; at each look a
// stream is tried again, and once one hears every change the looks end and the note goes, the
// log saying so once. A lost stretch of events (the shared queue ran over) is a change of the
// libraries whose databases' stamps differ from those last heard of, and of no other.
//
// Runs on the thread that creates it, which it never holds up on a disk: every look at a
// library's files (its path, its databases' states and stamps, the walks that set its watches)
// runs on a worker of that library's own, which reports what it found back to this thread. A
// library whose looks have had no file request answered for `answerTimeout` (a share gone
// silent) is said not to answer, once, through its note; a look that takes longer, its requests
// answered one by one (a slow share), is no such library. No further look at a library that
// does not answer is asked for meanwhile, and once the look answers at last, the note goes and
// the library is reported, to be read again.
class LibraryWatcher {
public:
    // Given the library folder. Must not stop watching that library from inside the call.
    using OnChange = std::function<void(const std::filesystem::path &libraryURL)>;
    // How the library's changes are followed when not every one can be heard, in a sentence
    // for its row and the log; none once every change is heard again. Told when it changes.
    using OnNote = std::function<void(const std::filesystem::path &libraryURL,
                                      const std::optional<std::string> &note)>;

    struct Environment {
        std::shared_ptr<const platform::Clock> clock;
        platform::TimerFactory timers;
        platform::FileSystemEventStream::Factory streams;
        // The mount table's changes; none are heard without it.
        platform::MountTableWatch::Factory mountChanges = {};
        // Makes the worker each library's looks run on. Absent: the looks run at once, on the
        // watcher's thread (for tests that drive it by hand).
        std::function<std::shared_ptr<platform::SerialWorker>()> workers = {};
    };

    static constexpr std::chrono::seconds debounceInterval{1};
    // How long the databases of a library must be left alone for a save to count as over.
    static constexpr std::chrono::milliseconds settleInterval{50};
    // How long the writes must have been quiet for a database that is gone, or cannot be read,
    // to be so for good rather than for a moment of a save (one that removes the file and
    // writes a new one, say).
    static constexpr std::chrono::seconds longestSavePause = DatabaseFileState::longestSavePause;
    // The first look at a save that a reader found under way (a database written in pieces,
    // which may pause without a change); the looks then grow twice as far apart each time, up
    // to `longestSaveLookInterval`. A look costs a few file headers.
    static constexpr std::chrono::milliseconds firstLookInterval{10};
    static constexpr std::chrono::seconds longestSaveLookInterval{1};
    // The longest wait between two looks for a folder that went, or two tries of a bookmark
    // that led nowhere (a drive not mounted): one put back shows within it.
    static constexpr std::chrono::seconds longestFolderLookInterval{1};
    // How often a folder whose stream cannot hear every change is looked at.
    static constexpr std::chrono::seconds pollInterval{2};
    // The first wait before a read that failed is tried again, and the longest it grows to.
    static constexpr std::chrono::seconds firstRetryInterval{1};
    static constexpr std::chrono::seconds longestRetryInterval{10};
    // How long a look at a library's files may wait for one answer of its file system before
    // the library is said not to answer.
    static constexpr std::chrono::seconds answerTimeout{3};

    LibraryWatcher(OnChange onChange, Environment environment, OnNote onNote = {});
    ~LibraryWatcher();
    LibraryWatcher(const LibraryWatcher &) = delete;
    LibraryWatcher &operator=(const LibraryWatcher &) = delete;

    // Starts a stream on the folder unless one runs for it. A folder that cannot be watched
    // (gone, say) is tried again at the next call and on a timer, and reported once watched.
    void watch(const std::filesystem::path &libraryURL);
    // Stops the library's stream and any report still due for it; true when it was watched.
    bool stopWatching(const std::filesystem::path &libraryURL);
    // Whether a stream runs for the library.
    bool isWatching(const std::filesystem::path &libraryURL) const;
    // Whether a look at the library's files has had no request answered for `answerTimeout`.
    bool doesNotAnswer(const std::filesystem::path &libraryURL) const;
    // Whether the library's stream is still setting its watches (on a thread of its own): a
    // change made meanwhile may go unheard, so a reading waits for it to be set up.
    bool isSettingUp(const std::filesystem::path &libraryURL) const;
    // Reports the library once its stream is set up (or gone).
    void reportWhenSetUp(const std::filesystem::path &libraryURL);
    // The library was read in the middle of a save: the next change of it is reported, debounce
    // aside, once no further change has come for the settle interval (and no later than the
    // debounce allows), or at once when the change ends a commit through a rollback journal
    // (the journal's database reads as a whole again) or into a write-ahead log (its last
    // frame ends a commit). Changes that came after the last report are such a change
    // already. Besides, `databases` (those found half saved) are looked at again soon, and
    // then less and less often (never more than a second apart): the library is reported once
    // none of them is in the middle of a save any more, changes or not, which is at the
    // latest once each has been left alone for the longest pause of a save. Nothing more
    // happens without databases and without a change: that is no save under way.
    void reportWhenSettled(const std::filesystem::path &libraryURL,
                           std::vector<std::filesystem::path> databases = {});

    // A read of the library found it as it was, which may only mean that a save under way was
    // read too early (a journal filled before the database is written, a log's frames before
    // its commit frame): the next change is reported as `reportWhenSettled` says, unless a report
    // was made so in the last debounce interval.
    void reportRestWhenSettled(const std::filesystem::path &libraryURL);

    // A read found the library without something it had: the library is reported again once
    // its writes (with `database`, those of that database alone) have been quiet for `quiet`
    // (at once when they have been already), so that a second read can tell a save caught
    // between its steps from a loss. A change before then is reported as any other, and the
    // read it brings judges anew. Of two such asks pending, the sooner is reported.
    void reportOnceQuietFor(const std::filesystem::path &libraryURL,
                            std::chrono::milliseconds quiet,
                            const std::optional<std::filesystem::path> &database = std::nullopt);
    // A read of the library failed for a reason that may pass without a change of it (its
    // folder or a database that could not be read, memory or room that ran out): the library
    // is reported again after `firstRetryInterval`, and after each further failure twice as
    // late, up to `longestRetryInterval`; a change heard meanwhile is reported as any other,
    // and starts the waits anew.
    void readAgainLater(const std::filesystem::path &libraryURL);
    // Whether the report being made (asked from inside OnChange) only tries a read that failed
    // again: no change of the library was heard for it, and it holds up no report of one.
    bool reportsARetry(const std::filesystem::path &libraryURL) const;
    // Whether a change of the library's databases was heard after `time` (true for a library
    // not watched).
    bool changedSince(const std::filesystem::path &libraryURL,
                      platform::Clock::SteadyTime time) const;
    // How long no change of the library's databases has come (since it has been watched, when
    // none has); with `database`, no change of that database (its log, index and journal
    // included) nor one that may have touched any (a lost stretch of events, the folder gone
    // or back): a save of another database leaves it quiet.
    platform::Clock::SteadyTime::duration
    quietFor(const std::filesystem::path &libraryURL,
             const std::optional<std::filesystem::path> &database = std::nullopt) const;

    // Whether a change of this file is one of a library's database changes.
    static bool isDatabaseChange(const platform::FileSystemEvent &event);
    // Whether a folder of a library, by its name, holds no event database that the library
    // scanner reads (a hidden folder, or one of the editor's media folders): its changes are
    // none of the library's, and need not be heard.
    static bool holdsNoDatabases(const std::string &folderName);
    // The event database a change is of: the database itself for its log, index or journal;
    // nothing for a change that may be of any (a lost stretch of events, the folder gone).
    static std::optional<std::filesystem::path> databaseOf(const platform::FileSystemEvent &event);

private:
    // What tells a database file's change without an event: which file it is, its size and
    // when it was last written.
    using FileStamp = DatabaseFileState::Stamp;
    using FileStamps = std::map<std::filesystem::path, FileStamp>;
    // What a look at the files an event batch names found: the stamps of those that have them
    // (none for a file that is gone), the journals and logs whose change ends a commit, and,
    // after a lost stretch, the stamps of every database of the library.
    struct Facts {
        std::map<std::filesystem::path, std::optional<FileStamp>> stamps;
        std::set<std::filesystem::path> commitEnds;
        std::optional<FileStamps> all;
    };

    // When a look's file request was last answered, told by the look as each is, from the
    // library's worker: a share that answers slowly goes on answering, one gone silent does not.
    class Answers {
    public:
        void answered() {
            last_.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                        std::memory_order_relaxed);
        }
        std::chrono::steady_clock::time_point last() const {
            return std::chrono::steady_clock::time_point(
                std::chrono::steady_clock::duration(last_.load(std::memory_order_relaxed)));
        }

    private:
        std::atomic<std::chrono::steady_clock::rep> last_{0};
    };
    // What a look does on the library's worker, telling `answers` of each file request answered;
    // what it returns runs back on the watcher's thread.
    using Look = std::function<std::function<void()>(Answers &answers)>;

    struct Watched {
        // Set by each start of the library's watch: what a look finds for an earlier one is
        // dropped.
        uint64_t epoch = 0;
        std::shared_ptr<platform::SerialWorker> worker;
        int looksUnderWay = 0;
        // When the oldest look under way was asked for, on the system's clock: a clock moved by
        // hand (tests, screens) never makes a library that answers seem silent.
        std::chrono::steady_clock::time_point lookAskedAt;
        // Held by the looks on the worker too, which may outlive the watch.
        std::shared_ptr<Answers> answers = std::make_shared<Answers>();
        bool silent = false;
        // Armed while looks are under way.
        std::unique_ptr<platform::Timer> answerWait;
        std::unique_ptr<platform::FileSystemEventStream> stream;
        // Each start of a stream, so that what a look found of an earlier one is dropped.
        uint64_t streamStarts = 0;
        // A stream tried while `stream` cannot hear every change, until it has set itself up.
        std::unique_ptr<platform::FileSystemEventStream> candidate;
        // A reading waits for the stream to be set up.
        bool reportAtSetUp = false;
        std::unique_ptr<platform::Timer> lateReport;
        // Armed by each change while a reader waits for a save to end.
        std::unique_ptr<platform::Timer> settled;
        // Armed while databases found half saved are looked at.
        std::unique_ptr<platform::Timer> looks;
        // Armed while a reader waits for the writes to be quiet, to fire then.
        std::unique_ptr<platform::Timer> quiet;
        platform::Clock::SteadyTime quietDue;
        // Armed while the folder is looked for.
        std::unique_ptr<platform::Timer> lookForFolder;
        // Armed while the folder is looked at because its stream cannot hear every change.
        std::unique_ptr<platform::Timer> poll;
        // Armed while a read that failed waits to be tried again, and how long the next waits.
        std::unique_ptr<platform::Timer> retry;
        std::chrono::nanoseconds retryInterval = firstRetryInterval;
        // The report being made is the retry's.
        bool reportingARetry = false;
        // The folder the stream watches, as the look after its start found it; none until
        // then, and none for a folder not found then.
        std::optional<platform::FolderIdentity> identity;
        bool identityKnown = false;
        // The databases' stamps as last heard of (at the stream's start, at each change, at
        // each look), to tell what a lost stretch of events or a look without events changed.
        FileStamps stamps;
        // What was last told of how the library's changes are followed.
        std::optional<std::string> note;
        bool awaitingSettle = false;
        // A change came since the reader asked: the settle timer tells that it is over.
        bool changedSinceAsk = false;
        // The databases a reader found half saved.
        std::vector<std::filesystem::path> halfSaved;
        std::chrono::nanoseconds lookInterval = firstLookInterval;
        std::chrono::nanoseconds folderLookInterval = settleInterval;
        // When a report was last made once writes settled.
        std::optional<platform::Clock::SteadyTime> lastSettledReport;
        // When a database last changed, or the library began to be watched.
        platform::Clock::SteadyTime lastChange;
        // When a change came that may have touched any database, or the library began to be
        // watched; and when each database last changed, by its path.
        platform::Clock::SteadyTime lastBroadChange;
        std::map<std::filesystem::path, platform::Clock::SteadyTime> databaseChanges;
    };

    // Looks at the library's files: `work` runs on the library's worker (at once without
    // workers), and what it returns runs back on this thread, unless the library's watch ended
    // or started anew meanwhile. Nothing is asked of a library that does not answer.
    void look(const std::filesystem::path &libraryURL, Look work);
    void answered(const std::filesystem::path &libraryURL, uint64_t epoch,
                  const std::function<void()> &then);
    void noAnswer(const std::filesystem::path &libraryURL);
    // Tells the note of how the library's changes are followed when it changed.
    void tellNote(const std::filesystem::path &libraryURL, Watched &watched);

    // Starts the folder's stream; false when it cannot be watched now.
    bool startStream(const std::filesystem::path &libraryURL, Watched &watched);
    std::unique_ptr<platform::FileSystemEventStream>
    openStream(const std::filesystem::path &libraryURL);
    // Ends the folder's stream and the looks that stand in for what it cannot hear.
    void stopStream(Watched &watched);
    // Looks at the folder on a timer while its stream cannot hear every change, and tells so.
    void followLimitation(const std::filesystem::path &libraryURL, Watched &watched);
    // A delivery of the library's stream: the files it names are looked at, then handled;
    // and the path, when it changed.
    void heard(const std::filesystem::path &libraryURL,
               const std::vector<platform::FileSystemEvent> &delivered);
    void heardFiles(const std::filesystem::path &libraryURL,
                    const std::vector<platform::FileSystemEvent> &events);
    void handle(const std::filesystem::path &libraryURL,
                const std::vector<platform::FileSystemEvent> &events,
                const std::set<std::filesystem::path> &commitEnds = {});
    void report(const std::filesystem::path &libraryURL, bool settled = false, bool retry = false);
    // A look at the databases found half saved.
    void lookAgain(const std::filesystem::path &libraryURL);
    void lookForFolder(const std::filesystem::path &libraryURL);
    void lookNowForFolder(const std::filesystem::path &libraryURL);
    // What a look found at the library's path: one that leads nowhere, or to another folder
    // now, is taken as gone or as back; true when it is still the folder its stream watches.
    bool takeIdentity(const std::filesystem::path &libraryURL, uint64_t streamStarts,
                      const std::optional<platform::FolderIdentity> &now);
    // Looks at each folder: one that is gone, or another folder at its path now, is taken as
    // gone or as back. At each change of the mount table; one library's when its stream tells
    // that its path changed.
    void lookAtFolders();
    void lookAtFolder(const std::filesystem::path &libraryURL);
    // A look at the databases of a folder whose stream cannot hear every change.
    void poll(const std::filesystem::path &libraryURL);
    // Compares the databases' stamps with those last heard of; what differs is a change.
    void compareStamps(const std::filesystem::path &libraryURL);
    // The changes between two stamps of the library's databases, as events.
    static std::vector<platform::FileSystemEvent> changesBetween(const FileStamps &before,
                                                                 const FileStamps &now);
    static Facts factsOf(const std::filesystem::path &libraryURL,
                         const std::vector<platform::FileSystemEvent> &events, Answers &answers);
    // The event databases, their logs and journals below the folder, found as the library
    // scanner finds event folders.
    static FileStamps stampsOf(const std::filesystem::path &libraryURL, Answers &answers);
    static std::optional<FileStamp> stampOf(const std::filesystem::path &file, Answers &answers);

    OnChange onChange_;
    Environment environment_;
    OnNote onNote_;
    std::map<std::filesystem::path, Watched> watched_;
    uint64_t lastEpoch_ = 0;
    std::map<std::filesystem::path, platform::Clock::SteadyTime> lastFireTimes_;
    std::unique_ptr<platform::MountTableWatch> mountTable_;
    // What the looks find comes back here, and is dropped once the watcher is gone.
    QObject receiver_;
    const platform::Mailbox mailbox_{&receiver_};
};

} // namespace tandrel
