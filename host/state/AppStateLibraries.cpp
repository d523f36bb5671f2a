// Watched libraries: adding, loading, reloading on change or on request, and removing.

#include "host/state/AppState.h"

#include "core/database/LibraryScanner.h"
#include "core/support/Log.h"
#include "host/state/LibraryReadRule.h"
#include "platform/runtime/MainQueue.h"

namespace tandrel {

namespace {

auto log() {
    return logger("com.ostrevale.tandrel.host", "libraries");
}

} // namespace

std::optional<size_t> AppState::libraryIndex(const std::filesystem::path &url) const {
    for (size_t i = 0; i < watchedLibraries_.size(); ++i) {
        if (watchedLibraries_[i].url == url) {
            return i;
        }
    }
    return std::nullopt;
}

bool AppState::acceptsLibrary(const std::filesystem::path &url) const {
    const std::filesystem::path folder = WatchedLibrary::folderOf(url);
    return WatchedLibrary::isLibraryFolder(folder) && !libraryIndex(folder);
}

void AppState::addLibrary(const std::filesystem::path &url) {
    // A library whose row waits for its drive is brought in as its bookmark would bring it.
    if (missingLibraries_.contains(WatchedLibrary::folderOf(url))) {
        restoreUnresolvedBookmarks();
        return;
    }
    if (!acceptsLibrary(url)) {
        return;
    }
    const std::filesystem::path folder = WatchedLibrary::folderOf(url);
    // Appended in place: adding many libraries does not copy the list for each.
    watchedLibraries_.push_back(WatchedLibrary::forURL(folder));
    emit watchedLibrariesChanged();
    if (libraryWatcher_) {
        libraryWatcher_->watch(folder);
    }
    saveBookmark(folder);
    platform::MainQueue::async(this, [this, folder] { loadLibrary(folder); });
}

void AppState::loadLibrary(const std::filesystem::path &url, std::function<void()> done,
                           std::optional<platform::Clock::SteadyTime> retried) {
    if (!libraryIndex(url)) {
        runIfAny(done);
        return;
    }
    // A row that waits for its drive keeps its reason: it is read once its bookmark leads to it.
    if (missingLibraries_.contains(url)) {
        restoreUnresolvedBookmarks();
        runIfAny(done);
        return;
    }
    // A folder that went and came back (a "Refresh" after it) is watched again.
    if (libraryWatcher_) {
        libraryWatcher_->watch(url);
        if (libraryWatcher_->isSettingUp(url)) {
            // Read once its watches are set (on a thread of the watcher's): a save made
            // before then is in the reading, one made after is heard.
            libraryWatcher_->reportWhenSetUp(url);
            runIfAny(done);
            return;
        }
    }
    const int generation = ++scanGeneration_[url];
    reading(libraryWorker(url), [this, scanLibrary = services_.scanLibrary, url, generation,
                                 retried, done = std::move(done)] {
        Read read;
        bool unsettled = false;
        try {
            read.scan = scanLibrary(url);
        } catch (const LibraryScanner::UnsettledLibrary &caught) {
            log()->info("{}", caught.what());
            read.scan = caught.library();
            read.halfSaved = caught.databases();
            unsettled = true;
        } catch (const std::filesystem::filesystem_error &error) {
            read.failure = error.what();
            // Nothing at its place (a drive not mounted, the folder moved away or removed):
            // not a library that cannot be read, one that is not there now.
            read.missing = error.code() == std::errc::no_such_file_or_directory ||
                           error.code() == std::errc::not_a_directory;
        } catch (const std::exception &error) {
            read.failure = error.what();
        }
        return [this, url, generation, read = std::move(read), unsettled, retried, done]() mutable {
            const auto current = scanGeneration_.find(url);
            if (current == scanGeneration_.end() || current->second != generation ||
                !libraryIndex(url)) {
                // A newer scan was started, or the library is gone.
                runIfAny(done);
                return;
            }
            if (unsettled && read.halfSaved.empty()) {
                read.halfSaved = databasesOf(url);
            }
            takeRead(url, std::move(read), done, retried);
        };
    });
}

std::vector<std::filesystem::path> AppState::databasesOf(const std::filesystem::path &url) const {
    std::vector<std::filesystem::path> databases;
    if (const std::optional<size_t> at = libraryIndex(url)) {
        for (const WatchedEvent &event : watchedLibraries_[*at].events) {
            databases.push_back(event.databaseURL);
        }
    }
    return databases;
}

void AppState::changeLibrary(size_t at, const std::function<void(WatchedLibrary &)> &change) {
    // One entry changed in place: a list of many libraries is not copied for it.
    WatchedLibrary changed = watchedLibraries_[at];
    change(changed);
    if (changed == watchedLibraries_[at]) {
        return;
    }
    watchedLibraries_[at] = std::move(changed);
    emit watchedLibrariesChanged();
}

void AppState::takeRead(const std::filesystem::path &url, Read read, std::function<void()> done,
                        std::optional<platform::Clock::SteadyTime> retried) {
    const size_t at = *libraryIndex(url);
    const WatchedLibrary &held = watchedLibraries_[at];
    if (!read.scan) {
        // The folder could not be read at all: nothing of what the library had, nor of what is
        // served from it, goes for that (a drive that comes back brings it back as it was).
        // Its row says why; a folder that is not there is looked for by the watcher, any other
        // failure is read again later.
        const bool wasMissing = held.isMissing;
        changeLibrary(at, [&](WatchedLibrary &library) {
            library.isMissing = read.missing;
            library.errorMessage =
                read.missing ? WatchedLibrary::cannotBeFound(url) : *read.failure;
        });
        if (read.missing && !wasMissing) {
            log()->warn("{} cannot be found; what it had stays until it is there again",
                        url.string());
        } else if (!read.missing) {
            log()->warn("{} cannot be read: {}", url.string(), *read.failure);
            if (libraryWatcher_) {
                libraryWatcher_->readAgainLater(url);
            }
        }
        if (!held.isLoaded) {
            // Nothing was read of it yet: it has not been read whole.
            notReadWhole_.insert(url);
        }
        updateStatus();
        runIfAny(done);
        return;
    }
    FCPLibrary &scan = *read.scan;
    const auto heldEvent = [&held](const std::filesystem::path &database) {
        return std::find_if(held.events.begin(), held.events.end(), [&](const WatchedEvent &known) {
            return known.databaseURL == database;
        });
    };
    const auto halfSaved = [&read](const std::filesystem::path &database) {
        return std::find(read.halfSaved.begin(), read.halfSaved.end(), database) !=
               read.halfSaved.end();
    };
    const auto quiet = [this, &url](const std::optional<std::filesystem::path> &database) {
        return libraryWatcher_ ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                     libraryWatcher_->quietFor(url, database))
                               : std::chrono::milliseconds::max();
    };
    const auto settle = LibraryWatcher::settleInterval;
    const auto longestSavePause =
        std::chrono::duration_cast<std::chrono::milliseconds>(LibraryWatcher::longestSavePause);
    // A database caught in the middle of a save offers what it offered before (nothing, when it
    // offered nothing yet): the library's other databases are taken as they read.
    bool midSaveUnheld = false;
    // Each database that is gone or cannot be read is judged on its own, by its own writes: one
    // that may only be caught between the steps of a save (removed and not written anew yet,
    // say) offers what it offered before, until its loss is believed; the others, saved
    // meanwhile as often as the editor likes, are taken as they read.
    bool forNow = false;
    std::vector<std::filesystem::path> lostDatabases;
    const auto judgeLoss = [&](const std::filesystem::path &database) {
        const LibraryReadRule::Verdict verdict =
            LibraryReadRule::judge({.readBefore = held.isLoaded,
                                    .lostDatabase = true,
                                    .doubtedBefore = doubtedDatabases_.contains(database),
                                    .quiet = quiet(database)},
                                   settle, longestSavePause);
        // The next read finds it lost again, or not.
        doubtedDatabases_.insert(database);
        if (verdict.doubted) {
            lostDatabases.push_back(database);
            if (libraryWatcher_) {
                libraryWatcher_->reportOnceQuietFor(url, *verdict.readAgainAfterQuiet, database);
            }
        }
        forNow = forNow || verdict.take == LibraryReadRule::Take::forNow;
        return verdict.take == LibraryReadRule::Take::whole;
    };
    std::set<std::filesystem::path> found;
    // What the scan could not read is said at once, as a reading's failure (whether it is a
    // moment of a save or not is judged below, for what the library shows). It may hold
    // timelines that the read does not list, believed lost or not, and so may what may be a
    // timeline and does not decode (see mayHoldUnlisted).
    std::vector<ReadingRecord::Outcome> notRead;
    std::vector<Unlisted> unlisted;
    for (const FCPEvent &event : scan.events) {
        // Said with its event, the database's path (which the event says) left out.
        const std::string database = event.databaseURL.string() + ": ";
        const auto withEvent = [&event, &database](std::string why, bool shown) {
            for (size_t at = why.find(database); at != std::string::npos; at = why.find(database)) {
                why.erase(at, database.size());
            }
            return Unlisted{event.databaseURL, event.path + ": " + why, shown};
        };
        if (event.readFailure && !halfSaved(event.databaseURL)) {
            notRead.push_back({*event.readFailure, event.databaseURL.string(), false});
            unlisted.push_back(withEvent(*event.readFailure, false));
        }
        for (const std::string &why : event.notDecoded) {
            unlisted.push_back(withEvent(why, true));
        }
    }
    if (!notRead.empty()) {
        sayNotRead(notRead);
    }
    for (FCPEvent &event : scan.events) {
        found.insert(event.databaseURL);
        const auto before = heldEvent(event.databaseURL);
        if (halfSaved(event.databaseURL)) {
            event.readFailure.reset();
            if (before != held.events.end()) {
                event.timelines = before->timelines;
            } else {
                event.timelines.clear();
                midSaveUnheld = true;
            }
            continue;
        }
        if (!event.readFailure) {
            doubtedDatabases_.erase(event.databaseURL);
        } else if (!judgeLoss(event.databaseURL)) {
            // Not believed yet: it offers what it offered before (also that it cannot be
            // read, when it could not before).
            const bool unreadableBefore = std::any_of(
                held.unreadableDatabases.begin(), held.unreadableDatabases.end(),
                [&](const std::string &reason) { return reason.starts_with(event.path + ": "); });
            if (!unreadableBefore) {
                event.readFailure.reset();
            }
            if (before != held.events.end()) {
                event.timelines = before->timelines;
            }
        } else if (before != held.events.end() && choice_ &&
                   std::any_of(before->timelines.begin(), before->timelines.end(),
                               [this](const FCPTimelineInfo &timeline) {
                                   return timeline.id == choice_->timelineID;
                               })) {
            // A database that cannot be read was not read without the chosen timeline: it
            // offers what it offered before, and the timeline's last snapshot stays served,
            // while its row says that it cannot be read.
            event.timelines = before->timelines;
        }
    }
    for (const WatchedEvent &event : held.events) {
        if (!found.contains(event.databaseURL) && !judgeLoss(event.databaseURL)) {
            // Gone from the read for a moment, maybe: still there for now.
            scan.events.emplace_back(event.name, event.path, event.databaseURL, event.timelines);
        }
    }
    // What the read offers, as it stands after that, and what its row says it could not read
    // (a database once its loss is believed) or decode.
    std::vector<std::string> unreadable;
    std::vector<std::string> undecodable;
    bool offersChoice = false;
    for (const FCPEvent &event : scan.events) {
        if (event.readFailure) {
            unreadable.push_back(event.path + ": " + *event.readFailure);
        }
        for (const std::string &why : event.notDecoded) {
            undecodable.push_back(event.path + ": " + why);
        }
        for (const FCPTimelineInfo &timeline : event.timelines) {
            offersChoice = offersChoice || (choice_ && timeline.id == choice_->timelineID);
        }
    }
    bool heldChoice = false;
    for (const WatchedEvent &event : held.events) {
        for (const FCPTimelineInfo &timeline : event.timelines) {
            heldChoice = heldChoice || (choice_ && timeline.id == choice_->timelineID);
        }
    }
    // A choice restored from the last run has its library's first read to wait for.
    const bool choiceIsHere = heldChoice || (choice_ && choice_->library == url && !held.isLoaded);
    const LibraryReadRule::Read whole{
        .readBefore = held.isLoaded,
        .midSave = midSaveUnheld,
        .lostChoice = choiceIsHere && !offersChoice,
        .doubtedBefore = doubtedReads_.contains(url),
        .quiet = quiet(std::nullopt),
    };
    const LibraryReadRule::Verdict verdict =
        LibraryReadRule::judge(whole, settle, longestSavePause);
    if (!read.halfSaved.empty() && libraryWatcher_) {
        libraryWatcher_->reportWhenSettled(url, read.halfSaved);
    }
    if (verdict.doubted) {
        doubtedReads_.insert(url);
        if (libraryWatcher_) {
            libraryWatcher_->reportOnceQuietFor(url, *verdict.readAgainAfterQuiet);
        }
    } else {
        doubtedReads_.erase(url);
    }
    if (verdict.doubted || !lostDatabases.empty()) {
        std::string lost;
        for (const std::filesystem::path &database : lostDatabases) {
            lost.append(lost.empty() ? "" : ", ").append(database.string());
        }
        log()->info("{} read without {}; read again once its writes are quiet", url.string(),
                    lost.empty()
                        ? "the chosen timeline"
                        : "a database it had, or with one that cannot be read (" + lost + ")");
        // A save caught between its steps (removed and not written anew yet, say): the rest
        // of it is read once its writes settle, not a debounce interval later.
        if (libraryWatcher_ && read.halfSaved.empty()) {
            libraryWatcher_->reportRestWhenSettled(url);
        }
    }
    if (verdict.take == LibraryReadRule::Take::nothing) {
        // A loss of the chosen timeline not believed yet: what the library had and what is
        // served from it stay.
        runIfAny(done);
        return;
    }
    if (verdict.take == LibraryReadRule::Take::whole && !forNow) {
        notReadWhole_.erase(url);
    } else {
        notReadWhole_.insert(url);
    }
    // Said in the log once: when the last read taken said otherwise (a loss believed since).
    for (Unlisted &where : unlisted) {
        where.shown =
            where.shown ||
            std::any_of(scan.events.begin(), scan.events.end(), [&where](const FCPEvent &event) {
                return event.databaseURL == where.database && event.readFailure;
            });
    }
    const auto saidBefore = unlisted_.find(url);
    const bool said =
        saidBefore == unlisted_.end() ? !unlisted.empty() : unlisted != saidBefore->second;
    if (unlisted.empty()) {
        unlisted_.erase(url);
    } else {
        unlisted_[url] = std::move(unlisted);
    }
    // The row's lines of what the read could not read or decode. Only a database that cannot
    // be read is read again without a change of it: what does not decode stays so until saved.
    std::vector<std::string> lines = unreadable;
    lines.insert(lines.end(), undecodable.begin(), undecodable.end());
    if (!unreadable.empty() && libraryWatcher_) {
        // What made them unreadable may pass without a change of theirs (room or memory that
        // ran out, say).
        libraryWatcher_->readAgainLater(url);
    }
    const auto asHeld = [&held](const WatchedLibrary &read) {
        // Each load gives its events new ids: what they hold is compared.
        return std::equal(read.events.begin(), read.events.end(), held.events.begin(),
                          held.events.end(), [](const WatchedEvent &a, const WatchedEvent &b) {
                              return a.name == b.name && a.path == b.path &&
                                     a.databaseURL == b.databaseURL && a.timelines == b.timelines;
                          });
    };
    if (retried && libraryWatcher_ && !libraryWatcher_->changedSince(url, *retried) &&
        verdict.take == LibraryReadRule::Take::whole && !forNow && !held.isMissing &&
        asHeld(held.loadedWith(scan)) && lines == held.unreadableDatabases) {
        // Tried again, and as it was: only the active timeline's reading that failed, if any,
        // is tried again; the rest of the library reads as before.
        if (snapshotReadingFailed_ && activeTimelineLibrary_ == url) {
            readActiveTimeline(done);
        } else {
            runIfAny(done);
        }
        return;
    }
    const bool wasMissing = held.isMissing;
    changeLibrary(at, [&](WatchedLibrary &library) {
        // The lines of what a reading said not read whole are said again (showNotRead, below).
        if (said) {
            for (const std::string &reason : unreadable) {
                log()->warn("{}: an event database cannot be read: {}", url.string(), reason);
            }
            for (const std::string &reason : undecodable) {
                log()->warn("{}: what may be a timeline does not decode: {}", url.string(), reason);
            }
        }
        library.unreadableDatabases = lines;
        if (library.isMissing) {
            // There again: what said it was not goes.
            library.isMissing = false;
            library.errorMessage.reset();
        }
        library = library.loadedWith(scan);
    });
    showNotRead();
    if (wasMissing) {
        log()->info("{} is there again", url.string());
    }
    const int writesBefore = snapshotWrites_;
    refreshResolvers(url, [this, url, writesBefore, settled = read.halfSaved.empty(), done] {
        // A change that leaves the served timeline as it was may be the first part of a save
        // whose rest is on its way (a journal filled before the database is written, a log's
        // frames before its commit frame): the rest is heard of once it settles, not a
        // debounce interval later. Without a change to come, nothing more happens.
        if (libraryWatcher_ && settled && snapshotWrites_ == writesBefore &&
            activeTimelineLibrary_ == url && servedTimelineID_ &&
            servedTimelineID_ == activeTimelineID_) {
            libraryWatcher_->reportRestWhenSettled(url);
        }
        // The panel's sequence may be in the library just loaded.
        applyExtensionSelection();
        runIfAny(done);
    });
}

std::optional<std::filesystem::path>
AppState::libraryOfDatabase(const std::string &database) const {
    for (const WatchedLibrary &library : watchedLibraries_) {
        if (isOfLibrary(database, library.url)) {
            return library.url;
        }
    }
    return std::nullopt;
}

bool AppState::isOfLibrary(const std::string &database, const std::filesystem::path &url) {
    return database == url.string() || database.starts_with(url.string() + "/");
}

void AppState::sayNotRead(const std::vector<ReadingRecord::Outcome> &notRead,
                          const std::optional<std::filesystem::path> &replacing) {
    std::map<std::string, ReadingRecord::Outcome> said = notRead_;
    if (replacing) {
        std::erase_if(said,
                      [&](const auto &held) { return libraryOfDatabase(held.first) == replacing; });
    }
    for (const ReadingRecord::Outcome &outcome : notRead) {
        said.insert_or_assign(outcome.database, outcome);
        const auto before = notRead_.find(outcome.database);
        if (before == notRead_.end() || before->second.why != outcome.why) {
            if (outcome.midSave) {
                log()->info("Not read whole, read again once the save is over: {}", outcome.said());
            } else {
                log()->warn("Not read whole, read again later: {}", outcome.said());
            }
        }
        // Read again: once the save is over, or later (a read that failed may only fail once).
        const std::optional<std::filesystem::path> url = libraryOfDatabase(outcome.database);
        if (url && libraryWatcher_) {
            if (outcome.midSave) {
                libraryWatcher_->reportWhenSettled(*url, {outcome.database});
            } else {
                libraryWatcher_->readAgainLater(*url);
            }
        }
    }
    notRead_ = std::move(said);
    showNotRead();
}

void AppState::showNotRead() {
    if (notRead_.empty() && notReadLines_.empty()) {
        // Nothing to say and nothing said before to take back: no library's lines change, and
        // a reading that ended well costs no look at every other library.
        return;
    }
    std::set<std::string> lines;
    for (size_t at = 0; at < watchedLibraries_.size(); ++at) {
        const std::filesystem::path &url = watchedLibraries_[at].url;
        changeLibrary(at, [&](WatchedLibrary &library) {
            // What the scan found stays; what readings said before goes, and is said anew.
            std::erase_if(library.unreadableDatabases,
                          [&](const std::string &line) { return notReadLines_.contains(line); });
            for (const auto &[database, outcome] : notRead_) {
                // What may be a moment of a save (a file written anew) shows once the writes
                // of the database have been quiet longer than a save pauses, as the scan's
                // losses do.
                const bool quiet = !libraryWatcher_ || libraryWatcher_->quietFor(
                                                           url, std::filesystem::path(database)) >=
                                                           LibraryWatcher::longestSavePause;
                if (outcome.midSave || !quiet || libraryOfDatabase(database) != url) {
                    continue;
                }
                // The event's path, as the scan names it ("Day 1 / Selects").
                std::string event =
                    std::filesystem::path(database).parent_path().lexically_relative(url).string();
                for (size_t slash = event.find('/'); slash != std::string::npos;
                     slash = event.find('/', slash + 3)) {
                    event.replace(slash, 1, " / ");
                }
                const std::string line = event.empty() || event == "." || database == url.string()
                                             ? outcome.why
                                             : event + ": " + outcome.why;
                lines.insert(line);
                if (std::find(library.unreadableDatabases.begin(),
                              library.unreadableDatabases.end(),
                              line) == library.unreadableDatabases.end()) {
                    library.unreadableDatabases.push_back(line);
                }
            }
        });
    }
    notReadLines_ = std::move(lines);
}

void AppState::removeLibrary(size_t index) {
    if (index >= watchedLibraries_.size()) {
        return;
    }
    const std::filesystem::path url = watchedLibraries_[index].url;
    const Uuid id = watchedLibraries_[index].id;
    // Its bookmark and a choice in it go in one write.
    const SettingsChange change(*this);
    if (libraryWatcher_) {
        libraryWatcher_->stopWatching(url);
    }
    removeBookmark(url);
    notReadWhole_.erase(url);
    unlisted_.erase(url);
    readWholeByResolver_.erase(id);
    doubtedReads_.erase(url);
    std::erase_if(doubtedDatabases_, [&url](const std::filesystem::path &database) {
        return database.string().starts_with(url.string() + "/");
    });
    if (choice_ && choice_->library == url) {
        // Nobody can choose it back from here: the choice goes with its library.
        chooseTimeline(std::nullopt);
    }
    if (const auto access = securityScopedLibraryURLs_.extract(url)) {
        for (int i = 0; i < access.mapped(); ++i) {
            services_.bookmarks->stopAccessing(url);
        }
    }
    std::vector<WatchedLibrary> libraries = watchedLibraries_;
    libraries.erase(libraries.begin() + static_cast<std::ptrdiff_t>(index));
    publish(watchedLibraries_, std::move(libraries), &AppState::watchedLibrariesChanged);
    refreshResolvers(url);
}

void AppState::refreshNow() {
    if (watchedLibraries_.empty()) {
        return;
    }
    publish(isRefreshing_, true, &AppState::isRefreshingChanged);
    platform::MainQueue::async(this, [this] {
        std::vector<std::filesystem::path> urls;
        for (const WatchedLibrary &library : watchedLibraries_) {
            urls.push_back(library.url);
        }
        refreshLibraries(std::move(urls));
    });
}

void AppState::refreshLibraries(std::vector<std::filesystem::path> urls) {
    if (urls.empty()) {
        publish(isRefreshing_, false, &AppState::isRefreshingChanged);
        return;
    }
    // By URL, not by position: a library removed between two loads must not shift the rest.
    // The next once this one is read and taken.
    const std::filesystem::path first = urls.front();
    urls.erase(urls.begin());
    loadLibrary(first, [this, urls = std::move(urls)] {
        platform::MainQueue::async(this, [this, urls] { refreshLibraries(urls); });
    });
}

void AppState::handleLibraryChange(const std::filesystem::path &url,
                                   std::optional<platform::Clock::SteadyTime> retried) {
    // Reported from inside a watch: read once the list is as it will be.
    platform::MainQueue::async(this, [this, url, retried] {
        if (libraryIndex(url)) {
            loadLibrary(url, {}, retried);
        }
    });
}

} // namespace tandrel
