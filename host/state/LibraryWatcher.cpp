#include "host/state/LibraryWatcher.h"

#include "core/database/LibraryScanner.h"
#include "core/support/Log.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>
#include <system_error>

namespace tandrel {

namespace {

auto log() {
    return logger("com.ostrevale.tandrel.host", "watcher");
}

// The files whose stamps tell a save when no event does: the databases, their logs and
// journals. A log's index changes in shared memory, which its stamp does not tell.
bool isStamped(const std::filesystem::path &file) {
    const std::string name = file.filename().string();
    return name.ends_with(".fcpevent") || name.ends_with("-wal") || name.ends_with("-journal");
}

// The event names a rollback journal whose commit is over (the journal gone), or a write-ahead
// log whose last frame ends a commit. A journal that is still there tells nothing: a writer
// begins its commit with the journal empty, then with its header zeroed until the journal is
// synced, the very states in which a journal kept after its commit (cut short, or its header
// zeroed) is left; such a commit is heard of once its writes settle. So is a log's transaction
// that spilled frames and was rolled back.
bool endsACommit(const platform::FileSystemEvent &event) {
    if (event.overflow || event.folderGone) {
        return false;
    }
    const std::string name = event.path.filename().string();
    const auto database = [&](std::string_view suffix) {
        return event.path.parent_path() / name.substr(0, name.size() - suffix.size());
    };
    // A look that fails tells nothing of a save's end: it is said, and the save is read as it
    // stands once its writes are quiet.
    const auto failed = [&](const std::string &why) {
        log()->warn("A look at {} failed, so it is read once its writes are quiet: {}",
                    event.path.string(), why);
        return false;
    };
    if (name.ends_with("-journal")) {
        std::error_code error;
        if (std::filesystem::exists(event.path, error) || error) {
            return false;
        }
        const DatabaseFileState state = DatabaseFileState::of(database("-journal"));
        if (state.unreadable) {
            return failed(*state.unreadable);
        }
        return state.database && !state.notADatabase && !state.inTheMiddleOfASave();
    }
    if (name.ends_with("-wal")) {
        try {
            return DatabaseFileState::logEndsWithACommit(database("-wal"));
        } catch (const std::system_error &error) {
            return failed(error.code().message());
        }
    }
    return false;
}

} // namespace

LibraryWatcher::LibraryWatcher(OnChange onChange, Environment environment, OnNote onNote)
    : onChange_(std::move(onChange)), environment_(std::move(environment)),
      onNote_(std::move(onNote)) {
    if (environment_.mountChanges) {
        mountTable_ = environment_.mountChanges([this] { lookAtFolders(); });
    }
}

// Looks under way are not waited for: what they find is dropped with the mailbox.
LibraryWatcher::~LibraryWatcher() = default;

std::optional<std::filesystem::path>
LibraryWatcher::databaseOf(const platform::FileSystemEvent &event) {
    if (event.overflow || event.folderGone) {
        return std::nullopt;
    }
    const std::string path = event.path.string();
    for (const std::string_view suffix : {"-wal", "-shm", "-journal"}) {
        if (path.ends_with(suffix)) {
            return path.substr(0, path.size() - suffix.size());
        }
    }
    return event.path;
}

bool LibraryWatcher::holdsNoDatabases(const std::string &folderName) {
    return folderName.starts_with(".") ||
           std::find(LibraryScanner::fcpInternalMediaFolderNames.begin(),
                     LibraryScanner::fcpInternalMediaFolderNames.end(),
                     folderName) != LibraryScanner::fcpInternalMediaFolderNames.end();
}

bool LibraryWatcher::isDatabaseChange(const platform::FileSystemEvent &event) {
    if (event.overflow || event.folderGone) {
        return true;
    }
    const std::string name = event.path.filename().string();
    return name.ends_with(".fcpevent") || name.ends_with("-wal") || name.ends_with("-shm") ||
           name.ends_with("-journal");
}

void LibraryWatcher::watch(const std::filesystem::path &libraryURL) {
    if (const auto known = watched_.find(libraryURL); known != watched_.end()) {
        if (!known->second.stream && startStream(libraryURL, known->second)) {
            known->second.lookForFolder->stop();
        }
        return;
    }
    Watched &watched = watched_[libraryURL];
    watched.epoch = ++lastEpoch_;
    if (environment_.workers) {
        watched.worker = environment_.workers();
    }
    watched.answerWait = environment_.timers();
    watched.lateReport = environment_.timers();
    watched.settled = environment_.timers();
    watched.looks = environment_.timers();
    watched.quiet = environment_.timers();
    watched.lookForFolder = environment_.timers();
    watched.poll = environment_.timers();
    watched.retry = environment_.timers();
    watched.lastChange = watched.lastBroadChange = environment_.clock->steadyNow();
    if (!startStream(libraryURL, watched)) {
        watched.folderLookInterval = settleInterval;
        lookForFolder(libraryURL);
    }
}

void LibraryWatcher::look(const std::filesystem::path &libraryURL, Look work) {
    const auto found = watched_.find(libraryURL);
    if (found == watched_.end()) {
        return;
    }
    Watched &watched = found->second;
    if (!watched.worker) {
        const std::function<void()> then = work(*watched.answers);
        then();
        return;
    }
    if (watched.silent) {
        // The look that does not answer is the one that tells when the library does again.
        return;
    }
    if (watched.looksUnderWay++ == 0) {
        watched.lookAskedAt = std::chrono::steady_clock::now();
    }
    if (!watched.answerWait->isActive()) {
        watched.answerWait->start(answerTimeout, [this, libraryURL] { noAnswer(libraryURL); });
    }
    // `this` is used only by what comes back through the mailbox, which closes with it.
    watched.worker->run([this, post = mailbox_.post(), libraryURL, epoch = watched.epoch,
                         answers = watched.answers, work = std::move(work)] {
        std::function<void()> then = work(*answers);
        post([this, libraryURL, epoch, then = std::move(then)] {
            answered(libraryURL, epoch, then);
        });
    });
}

void LibraryWatcher::answered(const std::filesystem::path &libraryURL, uint64_t epoch,
                              const std::function<void()> &then) {
    const auto found = watched_.find(libraryURL);
    if (found == watched_.end() || found->second.epoch != epoch) {
        return;
    }
    Watched &watched = found->second;
    --watched.looksUnderWay;
    if (watched.looksUnderWay > 0) {
        watched.lookAskedAt = std::chrono::steady_clock::now();
        watched.answerWait->start(answerTimeout, [this, libraryURL] { noAnswer(libraryURL); });
    } else {
        watched.answerWait->stop();
    }
    const bool wasSilent = std::exchange(watched.silent, false);
    then();
    const auto still = watched_.find(libraryURL);
    if (!wasSilent || still == watched_.end() || still->second.epoch != epoch) {
        return;
    }
    log()->warn("{} answers again", libraryURL.string());
    tellNote(libraryURL, still->second);
    // Anything may have changed while it did not answer: it is read again, and its path
    // looked at again.
    still->second.lastChange = still->second.lastBroadChange = environment_.clock->steadyNow();
    report(libraryURL);
    lookAtFolder(libraryURL);
}

void LibraryWatcher::noAnswer(const std::filesystem::path &libraryURL) {
    const auto found = watched_.find(libraryURL);
    if (found == watched_.end() || found->second.looksUnderWay == 0 || found->second.silent) {
        return;
    }
    // Since the look was asked for, or since its last request was answered: a share that
    // answers each request slowly is not silent, however long the whole look takes.
    const auto waited = std::chrono::steady_clock::now() -
                        std::max(found->second.lookAskedAt, found->second.answers->last());
    if (waited < answerTimeout) {
        // An answer came meanwhile, or less time has passed than the clock says (one moved by
        // hand): waited for the rest.
        found->second.answerWait->start(
            std::chrono::duration_cast<std::chrono::nanoseconds>(answerTimeout - waited),
            [this, libraryURL] { noAnswer(libraryURL); });
        return;
    }
    found->second.silent = true;
    log()->warn("{} does not answer; what was read of it stays served, and it is read again "
                "once it answers",
                libraryURL.string());
    tellNote(libraryURL, found->second);
}

bool LibraryWatcher::isSettingUp(const std::filesystem::path &libraryURL) const {
    const auto watched = watched_.find(libraryURL);
    return watched != watched_.end() && watched->second.stream &&
           watched->second.stream->settingUp();
}

void LibraryWatcher::reportWhenSetUp(const std::filesystem::path &libraryURL) {
    if (const auto watched = watched_.find(libraryURL); watched != watched_.end()) {
        watched->second.reportAtSetUp = true;
    }
}

bool LibraryWatcher::doesNotAnswer(const std::filesystem::path &libraryURL) const {
    const auto watched = watched_.find(libraryURL);
    return watched != watched_.end() && watched->second.silent;
}

void LibraryWatcher::tellNote(const std::filesystem::path &libraryURL, Watched &watched) {
    const std::optional<std::string> limitation =
        watched.stream ? watched.stream->limitation() : std::nullopt;
    std::optional<std::string> note;
    if (watched.silent) {
        note = libraryURL.string() + " does not answer";
    } else if (limitation) {
        note = "Changes are looked for every " + std::to_string(pollInterval.count()) +
               " s: " + *limitation;
    }
    if (note == watched.note) {
        return;
    }
    const bool wasLimited = watched.note && !watched.note->ends_with(" does not answer");
    watched.note = note;
    // The end said where the start was: a warning that is never taken back would stand.
    if (limitation && !watched.silent) {
        log()->warn("{}: {}", libraryURL.string(), *note);
    } else if (!note && wasLimited) {
        log()->warn("{}: every change is heard again", libraryURL.string());
    }
    if (onNote_) {
        onNote_(libraryURL, note);
    }
}

bool LibraryWatcher::startStream(const std::filesystem::path &libraryURL, Watched &watched) {
    watched.stream = openStream(libraryURL);
    if (!watched.stream) {
        return false;
    }
    // Which folder it watches, and its databases' stamps, as a look finds them once it runs.
    const uint64_t starts = ++watched.streamStarts;
    watched.identity.reset();
    watched.identityKnown = false;
    look(libraryURL, [this, libraryURL, starts](Answers &answers) {
        std::optional<platform::FolderIdentity> identity = platform::FolderIdentity::of(libraryURL);
        answers.answered();
        FileStamps stamps = stampsOf(libraryURL, answers);
        return [this, libraryURL, starts, identity, stamps = std::move(stamps)]() mutable {
            const auto found = watched_.find(libraryURL);
            if (found == watched_.end() || found->second.streamStarts != starts ||
                !found->second.stream) {
                return;
            }
            found->second.identity = identity;
            found->second.identityKnown = true;
            found->second.stamps = std::move(stamps);
        };
    });
    followLimitation(libraryURL, watched);
    return true;
}

std::unique_ptr<platform::FileSystemEventStream>
LibraryWatcher::openStream(const std::filesystem::path &libraryURL) {
    return environment_.streams(
        libraryURL, [this, libraryURL](const std::vector<platform::FileSystemEvent> &events) {
            if (const auto found = watched_.find(libraryURL);
                found != watched_.end() && found->second.stream) {
                Watched &watched = found->second;
                if (watched.candidate && !watched.candidate->settingUp()) {
                    // The stream tried while the watched one cannot hear every change is set
                    // up: it takes over when it hears every change, and what changed while
                    // neither heard it is looked for once more.
                    const bool takesOver = !watched.candidate->limitation();
                    if (takesOver) {
                        watched.stream = std::move(watched.candidate);
                    }
                    watched.candidate.reset();
                    if (takesOver) {
                        followLimitation(libraryURL, watched);
                        compareStamps(libraryURL);
                    }
                }
                // A folder made below may have been past the limits.
                if (const auto still = watched_.find(libraryURL);
                    still != watched_.end() && still->second.stream) {
                    followLimitation(libraryURL, still->second);
                }
                // Set up (or gone): the reading that waited for it follows.
                if (const auto still = watched_.find(libraryURL);
                    still != watched_.end() && still->second.reportAtSetUp &&
                    (!still->second.stream || !still->second.stream->settingUp())) {
                    still->second.reportAtSetUp = false;
                    report(libraryURL);
                }
            }
            heard(libraryURL, events);
        });
}

void LibraryWatcher::stopStream(Watched &watched) {
    watched.stream.reset();
    watched.candidate.reset();
    watched.poll->stop();
}

void LibraryWatcher::followLimitation(const std::filesystem::path &libraryURL, Watched &watched) {
    if (!watched.stream->limitation()) {
        watched.poll->stop();
    } else if (!watched.poll->isActive()) {
        watched.poll->start(pollInterval, [this, libraryURL] { poll(libraryURL); });
    }
    tellNote(libraryURL, watched);
}

bool LibraryWatcher::stopWatching(const std::filesystem::path &libraryURL) {
    return watched_.erase(libraryURL) > 0;
}

bool LibraryWatcher::isWatching(const std::filesystem::path &libraryURL) const {
    const auto watched = watched_.find(libraryURL);
    return watched != watched_.end() && watched->second.stream;
}

void LibraryWatcher::reportWhenSettled(const std::filesystem::path &libraryURL,
                                       std::vector<std::filesystem::path> databases) {
    const auto found = watched_.find(libraryURL);
    if (found == watched_.end()) {
        return;
    }
    Watched &watched = found->second;
    watched.awaitingSettle = true;
    watched.lookInterval = firstLookInterval;
    watched.halfSaved = std::move(databases);
    const platform::Clock::SteadyTime now = environment_.clock->steadyNow();
    // Changes heard after the report that led to the read may be the rest of its save: the
    // read may have come before them, and no further change may follow.
    const auto last = lastFireTimes_.find(libraryURL);
    watched.changedSinceAsk = last != lastFireTimes_.end() && watched.lastChange > last->second;
    if (watched.changedSinceAsk) {
        watched.settled->start(std::max<platform::Clock::SteadyTime::duration>(
                                   watched.lastChange + settleInterval - now, {}),
                               [this, libraryURL] { report(libraryURL, true); });
    }
    if (!watched.halfSaved.empty()) {
        watched.looks->start(firstLookInterval, [this, libraryURL] { lookAgain(libraryURL); });
    }
}

void LibraryWatcher::reportRestWhenSettled(const std::filesystem::path &libraryURL) {
    const auto watched = watched_.find(libraryURL);
    if (watched == watched_.end()) {
        return;
    }
    const std::optional<platform::Clock::SteadyTime> last = watched->second.lastSettledReport;
    if (!last || environment_.clock->steadyNow() - *last >= debounceInterval) {
        reportWhenSettled(libraryURL);
    }
}

void LibraryWatcher::reportOnceQuietFor(const std::filesystem::path &libraryURL,
                                        std::chrono::milliseconds quiet,
                                        const std::optional<std::filesystem::path> &database) {
    const auto found = watched_.find(libraryURL);
    if (found == watched_.end()) {
        return;
    }
    Watched &watched = found->second;
    const platform::Clock::SteadyTime now = environment_.clock->steadyNow();
    const platform::Clock::SteadyTime due = now - quietFor(libraryURL, database) + quiet;
    if (watched.quiet->isActive() && watched.quietDue <= due) {
        return;
    }
    watched.quietDue = due;
    watched.quiet->start(std::max<platform::Clock::SteadyTime::duration>(due - now, {}),
                         [this, libraryURL] { report(libraryURL); });
}

void LibraryWatcher::readAgainLater(const std::filesystem::path &libraryURL) {
    const auto found = watched_.find(libraryURL);
    if (found == watched_.end() || found->second.retry->isActive()) {
        return;
    }
    Watched &watched = found->second;
    watched.retry->start(watched.retryInterval,
                         [this, libraryURL] { report(libraryURL, false, true); });
    watched.retryInterval =
        std::min<std::chrono::nanoseconds>(2 * watched.retryInterval, longestRetryInterval);
}

platform::Clock::SteadyTime::duration
LibraryWatcher::quietFor(const std::filesystem::path &libraryURL,
                         const std::optional<std::filesystem::path> &database) const {
    const auto found = watched_.find(libraryURL);
    if (found == watched_.end()) {
        return {};
    }
    const Watched &watched = found->second;
    platform::Clock::SteadyTime last = watched.lastChange;
    if (database) {
        last = watched.lastBroadChange;
        if (const auto changed = watched.databaseChanges.find(*database);
            changed != watched.databaseChanges.end()) {
            last = std::max(last, changed->second);
        }
    }
    return environment_.clock->steadyNow() - last;
}

void LibraryWatcher::heard(const std::filesystem::path &libraryURL,
                           const std::vector<platform::FileSystemEvent> &delivered) {
    std::vector<platform::FileSystemEvent> events;
    bool pathChanged = false;
    for (const platform::FileSystemEvent &event : delivered) {
        if (event.pathChanged) {
            pathChanged = true;
        } else {
            events.push_back(event);
        }
    }
    heardFiles(libraryURL, events);
    // Looked at after the files named: the two looks come back in turn.
    if (pathChanged) {
        lookAtFolder(libraryURL);
    }
}

void LibraryWatcher::heardFiles(const std::filesystem::path &libraryURL,
                                const std::vector<platform::FileSystemEvent> &events) {
    // Files of no database (media written, renders made and removed) tell nothing: they cost
    // no look, and no thread.
    if (std::none_of(events.begin(), events.end(), &LibraryWatcher::isDatabaseChange)) {
        return;
    }
    // What the files are now is looked at where a disk may be waited on; the stamps that the
    // look takes are those every later look compares with.
    const auto found = watched_.find(libraryURL);
    if (found == watched_.end()) {
        return;
    }
    const uint64_t starts = found->second.streamStarts;
    look(libraryURL, [this, libraryURL, events, starts](Answers &answers) {
        Facts facts = factsOf(libraryURL, events, answers);
        return [this, libraryURL, events, starts, facts = std::move(facts)] {
            const auto found = watched_.find(libraryURL);
            if (found == watched_.end()) {
                return;
            }
            Watched &watched = found->second;
            // The going of a folder whose stream was started anew meanwhile is over.
            const bool sameStream = watched.streamStarts == starts;
            for (const auto &[file, stamp] : facts.stamps) {
                if (stamp) {
                    watched.stamps[file] = *stamp;
                } else {
                    watched.stamps.erase(file);
                }
            }
            std::vector<platform::FileSystemEvent> changes;
            for (const platform::FileSystemEvent &event : events) {
                if (!event.overflow && (sameStream || !event.folderGone)) {
                    changes.push_back(event);
                }
            }
            if (facts.all) {
                // Events were lost: what changed is told by the stamps, and nothing else.
                for (platform::FileSystemEvent &change :
                     changesBetween(watched.stamps, *facts.all)) {
                    changes.push_back(std::move(change));
                }
                watched.stamps = *facts.all;
            }
            handle(libraryURL, changes, facts.commitEnds);
        };
    });
}

void LibraryWatcher::handle(const std::filesystem::path &libraryURL,
                            const std::vector<platform::FileSystemEvent> &events,
                            const std::set<std::filesystem::path> &commitEnds) {
    const auto endsACommit = [&commitEnds](const platform::FileSystemEvent &event) {
        return !event.overflow && !event.folderGone && commitEnds.contains(event.path);
    };
    const auto found = watched_.find(libraryURL);
    if (found == watched_.end() ||
        std::none_of(events.begin(), events.end(), &LibraryWatcher::isDatabaseChange)) {
        return;
    }
    Watched &watched = found->second;
    const platform::Clock::SteadyTime now = environment_.clock->steadyNow();
    watched.lastChange = now;
    // Something changed: a read that fails now may fail for another reason.
    watched.retryInterval = firstRetryInterval;
    for (const platform::FileSystemEvent &event : events) {
        if (!isDatabaseChange(event)) {
            continue;
        }
        if (const std::optional<std::filesystem::path> database = databaseOf(event)) {
            watched.databaseChanges[*database] = now;
        } else {
            watched.lastBroadChange = now;
        }
    }
    if (std::any_of(events.begin(), events.end(),
                    [](const platform::FileSystemEvent &event) { return event.folderGone; })) {
        // The stream calling this ends with the folder; what is at its place later is looked
        // for.
        stopStream(watched);
        watched.folderLookInterval = settleInterval;
        lookForFolder(libraryURL);
    }
    const auto last = lastFireTimes_.find(libraryURL);
    if (watched.awaitingSettle) {
        // A commit ends with its journal gone, or with its last frame in the log: nothing is
        // left to settle.
        if (std::any_of(events.begin(), events.end(), endsACommit)) {
            report(libraryURL, true);
            return;
        }
        watched.changedSinceAsk = true;
        watched.settled->start(settleInterval, [this, libraryURL] { report(libraryURL, true); });
    }
    // A commit through a journal ends with the journal gone: what it committed is read at
    // once, however soon after the last report (whose read may have met the commit under way,
    // and found the database as it was, or been taken as the end of a save). No more often
    // than once per settle interval, though: the next one is due then.
    if (std::any_of(events.begin(), events.end(), [&](const platform::FileSystemEvent &event) {
            return event.path.filename().string().ends_with("-journal") && endsACommit(event);
        })) {
        if (last == lastFireTimes_.end() || now - last->second >= settleInterval) {
            report(libraryURL);
        } else if (!watched.settled->isActive()) {
            watched.settled->start(last->second + settleInterval - now,
                                   [this, libraryURL] { report(libraryURL); });
        }
        return;
    }
    platform::Timer &lateReport = *watched.lateReport;
    if (last == lastFireTimes_.end() || now - last->second >= debounceInterval) {
        report(libraryURL);
    } else {
        // Reported too recently: the report follows once the writes have settled, or when the
        // interval is over while they go on, and it covers every change that comes before
        // then. The end of a save is read once it is over, never left to wait for an interval
        // that the save's own first write (or the save before it) began.
        if (!lateReport.isActive()) {
            lateReport.start(last->second + debounceInterval - now,
                             [this, libraryURL] { report(libraryURL); });
        }
        if (!watched.awaitingSettle) {
            watched.settled->start(settleInterval, [this, libraryURL] { report(libraryURL); });
        }
    }
}

void LibraryWatcher::lookAgain(const std::filesystem::path &libraryURL) {
    const auto found = watched_.find(libraryURL);
    if (found == watched_.end()) {
        return;
    }
    look(libraryURL, [this, libraryURL, halfSaved = found->second.halfSaved](Answers &answers) {
        // A save ends by itself: a database left alone for the longest pause of a save is read
        // as it stands, so the last look is due then at the latest.
        std::optional<std::chrono::nanoseconds> due;
        for (const std::filesystem::path &database : halfSaved) {
            const DatabaseFileState state = DatabaseFileState::of(database);
            answers.answered();
            if (state.unreadable) {
                // Said; the reading that follows finds it again, or reads it whole.
                log()->warn("A look at {} failed: {}", database.string(), *state.unreadable);
            }
            if (const auto in = state.readAsItStandsIn()) {
                due = std::min(due.value_or(*in), *in);
            }
        }
        return [this, libraryURL, due] {
            const auto found = watched_.find(libraryURL);
            if (found == watched_.end() || found->second.halfSaved.empty()) {
                return; // reported meanwhile
            }
            Watched &watched = found->second;
            if (!due) {
                report(libraryURL, true);
                return;
            }
            // A writer that takes its time: each look costs a few file headers, and the looks
            // grow rarer, but never so rare that the end of a save goes unseen for long.
            watched.lookInterval = std::min<std::chrono::nanoseconds>(2 * watched.lookInterval,
                                                                      longestSaveLookInterval);
            watched.looks->start(std::min(watched.lookInterval, *due),
                                 [this, libraryURL] { lookAgain(libraryURL); });
        };
    });
}

void LibraryWatcher::lookForFolder(const std::filesystem::path &libraryURL) {
    const auto found = watched_.find(libraryURL);
    if (found == watched_.end()) {
        return;
    }
    found->second.lookForFolder->start(found->second.folderLookInterval,
                                       [this, libraryURL] { lookNowForFolder(libraryURL); });
}

void LibraryWatcher::lookNowForFolder(const std::filesystem::path &libraryURL) {
    const auto found = watched_.find(libraryURL);
    if (found == watched_.end() || found->second.stream) {
        return;
    }
    found->second.lookForFolder->stop();
    look(libraryURL, [this, libraryURL](Answers &) {
        std::error_code error;
        const bool there = std::filesystem::is_directory(libraryURL, error);
        return [this, libraryURL, there] {
            const auto found = watched_.find(libraryURL);
            if (found == watched_.end() || found->second.stream) {
                return;
            }
            Watched &watched = found->second;
            if (there && startStream(libraryURL, watched)) {
                // Anything may have changed while it was away.
                watched.lastChange = watched.lastBroadChange = environment_.clock->steadyNow();
                report(libraryURL);
                return;
            }
            watched.folderLookInterval = std::min<std::chrono::nanoseconds>(
                2 * watched.folderLookInterval, longestFolderLookInterval);
            lookForFolder(libraryURL);
        };
    });
}

bool LibraryWatcher::takeIdentity(const std::filesystem::path &libraryURL, uint64_t streamStarts,
                                  const std::optional<platform::FolderIdentity> &now) {
    const auto found = watched_.find(libraryURL);
    if (found == watched_.end() || !found->second.stream ||
        found->second.streamStarts != streamStarts || !found->second.identityKnown) {
        // Another stream since the look, or its folder not known yet: nothing to compare.
        return found != watched_.end() && found->second.stream;
    }
    Watched &watched = found->second;
    if (now == watched.identity) {
        return true;
    }
    if (!now) {
        // Gone without a word from its stream (a drive unmounted while a file of it is held):
        // as if the stream had told.
        handle(libraryURL, {{libraryURL, false, true}});
        return false;
    }
    // Another folder at its place (a drive mounted again): its stream still watches the old
    // one, which may be gone for good.
    stopStream(watched);
    if (!startStream(libraryURL, watched)) {
        watched.folderLookInterval = settleInterval;
        lookForFolder(libraryURL);
    }
    watched.lastChange = watched.lastBroadChange = environment_.clock->steadyNow();
    report(libraryURL);
    return false;
}

void LibraryWatcher::lookAtFolders() {
    // Every library, those with a look under way too: that look may have passed the path
    // before the change. One that does not answer is asked nothing (see look).
    std::vector<std::filesystem::path> libraries;
    for (const auto &[libraryURL, watched] : watched_) {
        libraries.push_back(libraryURL);
    }
    for (const std::filesystem::path &libraryURL : libraries) {
        lookAtFolder(libraryURL);
    }
}

void LibraryWatcher::lookAtFolder(const std::filesystem::path &libraryURL) {
    const auto found = watched_.find(libraryURL);
    if (found == watched_.end()) {
        return;
    }
    if (!found->second.stream) {
        // It may be on the drive just mounted.
        lookNowForFolder(libraryURL);
        return;
    }
    look(libraryURL, [this, libraryURL, starts = found->second.streamStarts](Answers &) {
        std::optional<platform::FolderIdentity> now = platform::FolderIdentity::of(libraryURL);
        return [this, libraryURL, starts, now] { takeIdentity(libraryURL, starts, now); };
    });
}

void LibraryWatcher::poll(const std::filesystem::path &libraryURL) {
    const auto found = watched_.find(libraryURL);
    if (found == watched_.end() || !found->second.stream) {
        return;
    }
    Watched &watched = found->second;
    watched.poll->start(pollInterval, [this, libraryURL] { poll(libraryURL); });
    // The limit that left changes unheard may be over (instances or watches given back): a
    // stream is tried, which takes over once it has set itself up and hears every change (see
    // openStream).
    if (watched.stream->limitation() && !watched.candidate) {
        watched.candidate = openStream(libraryURL);
        if (watched.candidate && !watched.candidate->settingUp()) {
            // Set up at once: it takes over before the stamps are compared, so that nothing
            // falls between the two.
            if (!watched.candidate->limitation()) {
                watched.stream = std::move(watched.candidate);
                followLimitation(libraryURL, watched);
            }
            watched.candidate.reset();
        }
    }
    compareStamps(libraryURL);
}

void LibraryWatcher::compareStamps(const std::filesystem::path &libraryURL) {
    const auto found = watched_.find(libraryURL);
    if (found == watched_.end() || !found->second.stream) {
        return;
    }
    look(libraryURL, [this, libraryURL, starts = found->second.streamStarts](Answers &answers) {
        std::optional<platform::FolderIdentity> identity = platform::FolderIdentity::of(libraryURL);
        answers.answered();
        FileStamps now = stampsOf(libraryURL, answers);
        std::vector<platform::FileSystemEvent> files;
        for (const auto &[file, stamp] : now) {
            files.push_back({file});
        }
        std::set<std::filesystem::path> commitEnds = factsOf(libraryURL, files, answers).commitEnds;
        return [this, libraryURL, starts, identity, now = std::move(now),
                commitEnds = std::move(commitEnds)] {
            if (!takeIdentity(libraryURL, starts, identity)) {
                return;
            }
            Watched &watched = watched_.at(libraryURL);
            const std::vector<platform::FileSystemEvent> changes =
                changesBetween(watched.stamps, now);
            watched.stamps = now;
            if (!changes.empty()) {
                handle(libraryURL, changes, commitEnds);
            }
        };
    });
}

std::vector<platform::FileSystemEvent> LibraryWatcher::changesBetween(const FileStamps &before,
                                                                      const FileStamps &now) {
    std::vector<platform::FileSystemEvent> changes;
    for (const auto &[file, stamp] : now) {
        const auto was = before.find(file);
        if (was == before.end() || was->second != stamp) {
            changes.push_back({file});
        }
    }
    for (const auto &[file, stamp] : before) {
        if (!now.contains(file)) {
            changes.push_back({file});
        }
    }
    return changes;
}

LibraryWatcher::Facts LibraryWatcher::factsOf(const std::filesystem::path &libraryURL,
                                              const std::vector<platform::FileSystemEvent> &events,
                                              Answers &answers) {
    Facts facts;
    for (const platform::FileSystemEvent &event : events) {
        if (event.overflow) {
            facts.all = stampsOf(libraryURL, answers);
            continue;
        }
        if (event.folderGone || !isStamped(event.path)) {
            continue;
        }
        facts.stamps[event.path] = stampOf(event.path, answers);
        if (endsACommit(event)) {
            facts.commitEnds.insert(event.path);
        }
        answers.answered();
    }
    return facts;
}

std::optional<LibraryWatcher::FileStamp> LibraryWatcher::stampOf(const std::filesystem::path &file,
                                                                 Answers &answers) {
    struct stat status {};
    const int looked = ::lstat(file.c_str(), &status);
    answers.answered();
    if (looked != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return FileStamp{status.st_dev, status.st_ino, status.st_size,
                     status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec};
}

LibraryWatcher::FileStamps LibraryWatcher::stampsOf(const std::filesystem::path &libraryURL,
                                                    Answers &answers) {
    FileStamps stamps;
    const std::function<void(const std::filesystem::path &, int)> walk =
        [&](const std::filesystem::path &folder, int depth) {
            std::error_code error;
            for (std::filesystem::directory_iterator it(
                     folder, std::filesystem::directory_options::skip_permission_denied, error);
                 !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
                answers.answered();
                const std::filesystem::path &entry = it->path();
                const std::string name = entry.filename().string();
                std::error_code ignored;
                if (it->is_symlink(ignored)) {
                    continue;
                }
                if (it->is_directory(ignored)) {
                    if (depth <= LibraryScanner::maxWalkDepth && !holdsNoDatabases(name)) {
                        walk(entry, depth + 1);
                    }
                } else if (isStamped(entry)) {
                    if (const std::optional<FileStamp> stamp = stampOf(entry, answers)) {
                        stamps.emplace(entry, *stamp);
                    }
                }
            }
        };
    walk(libraryURL, 0);
    return stamps;
}

bool LibraryWatcher::reportsARetry(const std::filesystem::path &libraryURL) const {
    const auto watched = watched_.find(libraryURL);
    return watched != watched_.end() && watched->second.reportingARetry;
}

bool LibraryWatcher::changedSince(const std::filesystem::path &libraryURL,
                                  platform::Clock::SteadyTime time) const {
    const auto watched = watched_.find(libraryURL);
    return watched == watched_.end() || watched->second.lastChange > time;
}

void LibraryWatcher::report(const std::filesystem::path &libraryURL, bool settled, bool retry) {
    const platform::Clock::SteadyTime now = environment_.clock->steadyNow();
    if (retry) {
        // No change: what waits for changes, and the interval between their reports, stay.
        if (const auto watched = watched_.find(libraryURL); watched != watched_.end()) {
            watched->second.reportingARetry = true;
            onChange_(libraryURL);
            watched->second.reportingARetry = false;
        }
        return;
    }
    // One report covers every change before it.
    if (const auto watched = watched_.find(libraryURL); watched != watched_.end()) {
        watched->second.lateReport->stop();
        watched->second.settled->stop();
        watched->second.looks->stop();
        watched->second.quiet->stop();
        watched->second.retry->stop();
        watched->second.awaitingSettle = false;
        watched->second.changedSinceAsk = false;
        watched->second.halfSaved.clear();
        if (settled) {
            watched->second.lastSettledReport = now;
        }
    }
    lastFireTimes_[libraryURL] = now;
    onChange_(libraryURL);
}

} // namespace tandrel
