// The active timeline, the snapshot and the status line.

#include "host/state/AppState.h"

#include "core/snapshot/SnapshotLimits.h"
#include "core/snapshot/SnapshotWriter.h"
#include "core/support/Log.h"
#include "core/support/UnicodeText.h"

#include <QVariantMap>

#include <algorithm>
#include <chrono>

namespace tandrel {

namespace {

auto log() {
    return logger("com.ostrevale.tandrel.host", "snapshot");
}

// Two snapshots that differ at most in their date. Compared in place: a copy of thousands of
// entries costs more than the comparison.
bool sameContent(const TandrelSnapshot &a, TandrelSnapshot &b) {
    const double date = b.updatedAt;
    b.updatedAt = a.updatedAt;
    const bool same = a == b;
    b.updatedAt = date;
    return same;
}

} // namespace

std::optional<std::filesystem::path>
AppState::libraryOfTimeline(const std::string &timelineID) const {
    for (const WatchedLibrary &library : watchedLibraries_) {
        for (const WatchedEvent &event : library.events) {
            for (const FCPTimelineInfo &timeline : event.timelines) {
                if (timeline.id == timelineID) {
                    return library.url;
                }
            }
        }
    }
    return std::nullopt;
}

void AppState::serveTimeline(std::optional<std::string> timelineID) {
    activeTimelineLibrary_ = timelineID ? libraryOfTimeline(*timelineID) : std::nullopt;
    if (!activeTimelineLibrary_ && timelineID && choice_ && choice_->timelineID == *timelineID) {
        activeTimelineLibrary_ = choice_->library;
    }
    publish(activeTimelineID_, std::move(timelineID), &AppState::activeTimelineIDChanged);
}

void AppState::chooseTimeline(const std::optional<std::string> &timelineID) {
    std::optional<Choice> choice;
    if (timelineID) {
        choice = Choice{*timelineID, libraryOfTimeline(*timelineID)};
    }
    const bool same =
        (!choice && !choice_) || (choice && choice_ && choice->timelineID == choice_->timelineID &&
                                  choice->library == choice_->library);
    choice_ = std::move(choice);
    if (same) {
        return;
    }
    QVariantMap stored;
    if (choice_ && choice_->library) {
        stored.insert(QStringLiteral("library"),
                      QString::fromStdString(choice_->library->string()));
        stored.insert(QStringLiteral("timelineID"), QString::fromStdString(choice_->timelineID));
    }
    storeSetting(activeTimelineKey, stored);
}

void AppState::restoreActiveTimeline() {
    const QVariantMap stored =
        services_.userDefaults->dictionary(activeTimelineKey).value_or(QVariantMap());
    const QVariant library = stored.value(QStringLiteral("library"));
    const QVariant timelineID = stored.value(QStringLiteral("timelineID"));
    if (library.typeId() != QMetaType::QString || timelineID.typeId() != QMetaType::QString) {
        return;
    }
    const std::filesystem::path url = WatchedLibrary::folderOf(library.toString().toStdString());
    // Held also while its library is not there (a drive mounted later): no lone timeline of
    // another library takes its place meanwhile. Active while its library is watched, found
    // or not, so that the snapshot of it that the last run left can stay served.
    choice_ = Choice{timelineID.toString().toStdString(), url};
    if (libraryIndex(url)) {
        activeTimelineLibrary_ = url;
        publish(activeTimelineID_, std::optional(choice_->timelineID),
                &AppState::activeTimelineIDChanged);
    }
}

bool AppState::hasBeenReadWhole(const WatchedLibrary &library) const {
    // A library that cannot be found now has not been read, whatever it held before.
    return (library.isLoaded || library.errorMessage) && !notReadWhole_.contains(library.url) &&
           !library.isMissing && readWholeByResolver_.contains(library.id);
}

bool AppState::hasReadEveryLibraryWhole() const {
    return std::all_of(watchedLibraries_.begin(), watchedLibraries_.end(),
                       [this](const WatchedLibrary &library) { return hasBeenReadWhole(library); });
}

std::vector<std::string> AppState::mayHoldUnlisted(const std::filesystem::path &url) const {
    std::vector<std::string> said;
    if (const auto unlisted = unlisted_.find(url); unlisted != unlisted_.end()) {
        for (const Unlisted &where : unlisted->second) {
            said.push_back(where.said);
        }
    }
    return said;
}

std::optional<std::string> AppState::whereUnlisted(const WatchedLibrary &library,
                                                   const std::string &timelineID) const {
    const auto unlisted = unlisted_.find(library.url);
    if (unlisted == unlisted_.end()) {
        return std::nullopt;
    }
    for (const WatchedEvent &event : library.events) {
        for (const FCPTimelineInfo &timeline : event.timelines) {
            if (timeline.id == timelineID) {
                return std::nullopt;
            }
        }
    }
    for (const Unlisted &where : unlisted->second) {
        if (timelineID.starts_with(where.database.parent_path().string() + "/")) {
            return where.said;
        }
    }
    return std::nullopt;
}

bool AppState::awaits(const WatchedLibrary &library, const std::string &timelineID) const {
    // Read whole, a timeline it does not list is gone only when it read whole where it was.
    return !hasBeenReadWhole(library) || whereUnlisted(library, timelineID);
}

const WatchedLibrary *AppState::libraryTheChoiceAwaits() const {
    if (!choice_ || !choice_->library) {
        return nullptr;
    }
    const std::optional<size_t> at = libraryIndex(*choice_->library);
    return at && awaits(watchedLibraries_[*at], choice_->timelineID) ? &watchedLibraries_[*at]
                                                                     : nullptr;
}

void AppState::keepSnapshotFoundAtStart() {
    // Frames rendered while the library is read (for seconds, when it is large or slow) keep
    // their burn-in. Only a file that names the restored timeline: another's would draw the
    // wrong clips, and the host cannot vouch for one it cannot read whole.
    if (!activeTimelineID_ || !activeTimelineAwaitsItsLibrary() || !services_.servedTimelineID) {
        return;
    }
    const std::optional<std::string> found = services_.servedTimelineID();
    if (found == activeTimelineID_) {
        log()->info("Snapshot of {} kept until its library is read", *found);
        servedTimelineID_ = found;
        reading(fileWorker(), [file = snapshotFile_, found] {
            file->timelineID = found;
            return std::function<void()>([] {});
        });
    }
}

bool AppState::chosenTimelineAwaitsLibrary() const {
    return libraryTheChoiceAwaits() != nullptr;
}

bool AppState::activeTimelineAwaitsItsLibrary() const {
    if (!activeTimelineLibrary_ || !activeTimelineID_) {
        return false;
    }
    const std::optional<size_t> at = libraryIndex(*activeTimelineLibrary_);
    return at && awaits(watchedLibraries_[*at], *activeTimelineID_);
}

bool AppState::offers(const std::string &timelineID) const {
    return std::any_of(availableTimelines_.begin(), availableTimelines_.end(),
                       [&](const TimelineChoice &timeline) { return timeline.id == timelineID; });
}

void AppState::setActiveTimeline(const std::optional<std::string> &timelineID) {
    // The user's choice: no timeline is a release of the one served.
    keepsSnapshotWithoutChoice_ = false;
    chooseTimeline(timelineID);
    serveTimeline(timelineID);
    readActiveTimeline();
}

void AppState::refreshResolvers(const std::filesystem::path &url, std::function<void()> then) {
    const std::optional<size_t> at = libraryIndex(url);
    if (!at) {
        // Gone: what it offered goes with it, at once (nothing of it is read for that).
        queryResolver_->remove(url);
        std::erase_if(notRead_, [&url](const auto &said) { return isOfLibrary(said.first, url); });
        takeOffered(queryResolver_->offered(), std::move(then));
        return;
    }
    // Only this library is read again, on its own worker: no other waits for it, nor is read
    // again for it. What it did not read whole replaces what was said of it before.
    // Whether the read it reloads was taken whole, as the read was taken just now.
    const bool whole = !notReadWhole_.contains(url);
    reading(libraryWorker(url), [this, resolver = queryResolver_, library = watchedLibraries_[*at],
                                 whole, then = std::move(then)]() mutable {
        resolver->reloadLibrary(library);
        const uint64_t offers = resolver->offersVersion();
        std::vector<ReadingRecord::Outcome> notRead = resolver->notRead(library.url);
        return std::function<void()>([this, url = library.url, id = library.id, whole, offers,
                                      notRead = std::move(notRead),
                                      then = std::move(then)]() mutable {
            if (whole) {
                readWholeByResolver_.insert(id);
            } else {
                readWholeByResolver_.erase(id);
            }
            sayNotRead(notRead, url);
            takeOfferedOnce(offers, [this, url, then = std::move(then)] {
                // The snapshot is out: what the reload replaced can be taken apart now.
                reading(libraryWorker(url), [resolver = queryResolver_, url] {
                    resolver->releaseReplacedReaders(url);
                    return std::function<void()>([] {});
                });
                runIfAny(then);
            });
        });
    });
}

void AppState::takeOfferedOnce(uint64_t version, std::function<void()> then) {
    offeredWaiting_.emplace_back(version, std::move(then));
    askOffered();
}

void AppState::askOffered() {
    if (offeredWaiting_.empty() || std::exchange(offeredAsked_, true)) {
        return;
    }
    // What every library offers is copied once for all the readings that ended before the copy
    // is made: a copy per reading held every timeline of every library once per library on its
    // way here (1,000 libraries read at once held a million timelines). It is made on a worker
    // of its own, which never waits on a disk, so that the window never waits for the lock of
    // the offers while libraries are read.
    if (!offersWorker_ && services_.readingWorkers) {
        offersWorker_ = services_.readingWorkers();
    }
    reading(offersWorker_, [this, resolver = queryResolver_] {
        return [this, offered = resolver->offered()]() mutable {
            offeredAsked_ = false;
            // The readings this copy holds are followed; a later one's waits for the next copy.
            std::vector<std::function<void()>> held;
            std::erase_if(offeredWaiting_, [&](auto &waiting) {
                if (waiting.first > offered.version) {
                    return false;
                }
                held.push_back(std::move(waiting.second));
                return true;
            });
            askOffered();
            takeOffered(std::move(offered), [held = std::move(held)] {
                for (const std::function<void()> &then : held) {
                    runIfAny(then);
                }
            });
        };
    });
}

void AppState::takeOffered(QueryResolver::Offered offered, std::function<void()> then) {
    // A newer answer taken already (another library's reading that ended later) holds.
    if (offered.version >= offeredVersion_) {
        offeredVersion_ = offered.version;
        publish(availableTimelines_, std::move(offered.timelines),
                &AppState::availableTimelinesChanged);
        publish(libraryRoles_, std::move(offered.roles), &AppState::libraryRolesChanged);
    }
    // A library removed while it could not be found is not looked for any more.
    std::erase_if(missingLibraries_,
                  [this](const std::filesystem::path &url) { return !libraryIndex(url); });
    const auto offeredID = [this](const std::string &id) { return offers(id); };
    // A timeline restored from the last run waits for its library to be read. One that is
    // gone stops being served; the choice stays.
    if (activeTimelineID_ && !offeredID(*activeTimelineID_) && !activeTimelineAwaitsItsLibrary()) {
        serveTimeline(std::nullopt);
    }
    // Nobody chose anything else meanwhile: the choice is served again once it is back.
    if (!activeTimelineID_ && choice_ && offeredID(choice_->timelineID)) {
        serveTimeline(choice_->timelineID);
    }
    // A lone timeline is served without being picked, but only when nothing is chosen and
    // once every library has been read: libraries load one by one, and the first one read
    // may be alone only for now. It is no choice: it is not stored, and gives way to one. A
    // library that cannot be found is not waited for: its drive may never come.
    const bool everyLibraryRead = std::all_of(
        watchedLibraries_.begin(), watchedLibraries_.end(), [this](const WatchedLibrary &library) {
            return hasBeenReadWhole(library) || library.isMissing;
        });
    if (!activeTimelineID_ && !choice_ && availableTimelines_.size() == 1 && everyLibraryRead) {
        serveTimeline(availableTimelines_.front().id);
    }
    readActiveTimeline(std::move(then));
}

void AppState::writeActiveSnapshot(std::function<void()> then) {
    readSnapshot(false, std::move(then));
}

void AppState::readActiveTimeline(std::function<void()> then) {
    readSnapshot(true, std::move(then));
}

void AppState::readSnapshot(bool withFacts, std::function<void()> then) {
    if (starting_) {
        runIfAny(then);
        return;
    }
    const uint64_t request = ++snapshotRequests_;
    const std::optional<std::string> id = activeTimelineID_;
    if (!id) {
        // Nothing to read: what follows follows at once, and the file goes.
        if (withFacts) {
            publish(activeTimelineResolution_, std::optional<Size>(),
                    &AppState::activeTimelineResolutionChanged);
            publish(detectedProjectStartTimecode_, std::optional<std::string>(),
                    &AppState::detectedProjectStartTimecodeChanged);
        }
        takeSnapshot(std::nullopt, std::nullopt, std::move(then));
        return;
    }
    TandrelSnapshot document;
    document.updatedAt =
        std::chrono::duration<double>(services_.clock->now().time_since_epoch()).count();
    const std::optional<size_t> active = activePresetIndex();
    document.displayConfig = active ? presets_[*active] : DisplayConfig();
    // The start timecode as effectiveProjectStartTimecode gives it, the detected one read with
    // the snapshot (the detected one known before when the facts are not read again).
    // Where its library is read: no other library's reading holds it up.
    reading(activeTimelineLibrary_ ? libraryWorker(*activeTimelineLibrary_) : resolverWorker(),
            [this, resolver = queryResolver_, id, request, withFacts, given = projectStartTimecode_,
             detected = detectedProjectStartTimecode_, document = std::move(document),
             then = std::move(then)]() mutable {
                QueryResolver::TimelineReading read = resolver->readTimeline(
                    *id, std::move(document),
                    [&](TandrelSnapshot &snapshot, const std::optional<std::string> &found) {
                        if (withFacts) {
                            detected = found;
                        }
                        snapshot.timelineStartTimecode = startTimecode(given, detected);
                    });
                return [this, id, request, withFacts, read = std::move(read),
                        then = std::move(then)]() mutable {
                    // Another timeline made active meanwhile has its own reading on the way. Facts
                    // of a reading that did not read the timeline are none of its own: those it had
                    // stay.
                    if (withFacts && id == activeTimelineID_ && !read.notWhole &&
                        (read.snapshot || !activeTimelineAwaitsItsLibrary())) {
                        publish(activeTimelineResolution_, read.resolution,
                                &AppState::activeTimelineResolutionChanged);
                        publish(detectedProjectStartTimecode_, read.detectedStartTimecode,
                                &AppState::detectedProjectStartTimecodeChanged);
                    }
                    // A rewrite asked for later (another timeline, another preset) follows with
                    // what is now true.
                    if (request == snapshotRequests_ && id == activeTimelineID_) {
                        takeSnapshot(std::move(read.snapshot), read.notWhole, std::move(then));
                        return;
                    }
                    runIfAny(then);
                };
            });
}

void AppState::takeSnapshot(std::optional<TandrelSnapshot> snapshot,
                            const std::optional<ReadingRecord::Outcome> &notWhole,
                            std::function<void()> then) {
    if (notWhole) {
        // A database caught in the middle of a save, or one whose reading failed, cannot say
        // what the timeline holds now, nor whether it is gone: it is read again once the save
        // is over, or later, and meanwhile the file keeps the timeline's last snapshot.
        snapshotReadingFailed_ = !notWhole->midSave;
        sayNotRead({*notWhole});
        if (servedTimelineID_ == activeTimelineID_) {
            updateStatus();
            runIfAny(then);
            return;
        }
    }
    if (!snapshot && servedTimelineID_ && servedTimelineID_ == activeTimelineID_ &&
        activeTimelineAwaitsItsLibrary()) {
        // Its library has not been read whole yet (the first read after a restart, a read
        // caught in a save, a drive not mounted): what the file holds of the timeline says
        // more than nothing. What changed meanwhile goes into the first snapshot built.
        updateStatus();
        runIfAny(then);
        return;
    }
    if (!snapshot && !activeTimelineID_ && keepsSnapshotWithoutChoice_ && servedTimelineID_ &&
        offers(*servedTimelineID_)) {
        // The editor's panel chose no timeline: the file keeps what it holds until a choice
        // replaces it whole.
        publish(snapshotTooLarge_, std::optional<std::uintmax_t>(),
                &AppState::snapshotTooLargeChanged);
        publish(snapshotWritten_, false, &AppState::snapshotWrittenChanged);
        updateStatus();
        runIfAny(then);
        return;
    }
    if (!snapshot) {
        // Nothing to serve: no timeline, or one whose edit list is gone.
        removeSnapshotFile();
        publish(snapshotTooLarge_, std::optional<std::uintmax_t>(),
                &AppState::snapshotTooLargeChanged);
        publish(snapshotWritten_, false, &AppState::snapshotWrittenChanged);
        updateStatus();
        runIfAny(then);
        return;
    }
    snapshotReadingFailed_ = false;
    writeSnapshotFile(std::move(*snapshot), std::move(then));
}

void AppState::removeSnapshotFile() {
    ++snapshotFileOperations_;
    servedTimelineID_.reset();
    reading(fileWorker(), [file = snapshotFile_, clear = services_.clearSnapshot] {
        clear();
        *file = {};
        return std::function<void()>([] {});
    });
}

void AppState::writeSnapshotFile(TandrelSnapshot snapshot, std::function<void()> then) {
    // Compared with what the file holds, encoded and written where the libraries are read, in
    // the order asked for: a snapshot of thousands of entries holds up no window. Taken for
    // the file's from now on; what the write comes to is taken when it is done.
    const uint64_t operation = ++snapshotFileOperations_;
    servedTimelineID_ = snapshot.timelineID;
    reading(fileWorker(), [this, file = snapshotFile_, write = services_.writeSnapshot,
                           clear = services_.clearSnapshot, operation,
                           snapshot = std::make_shared<TandrelSnapshot>(std::move(snapshot)),
                           then = std::move(then)]() mutable {
        std::optional<std::string> failure;
        // The plug-in reads every new version of the file: one that says nothing new costs it
        // a reload for nothing.
        const bool same = file->timelineID == snapshot->timelineID && file->written &&
                          sameContent(*file->written, *snapshot);
        if (!same) {
            try {
                write(*snapshot);
                file->timelineID = snapshot->timelineID;
                file->written = snapshot;
                file->tooLarge.reset();
            } catch (const SnapshotTooLargeError &error) {
                // Written without its entries, which say why the plug-in burns nothing: the
                // timeline's own, whatever the file held.
                file->timelineID = snapshot->timelineID;
                file->written = snapshot;
                file->tooLarge = error.bytes();
            } catch (const std::exception &error) {
                failure = error.what();
                // The file left in place may be of another timeline, whose clips the plug-in
                // would then draw over this one: only the timeline's own earlier snapshot stays.
                if (file->timelineID != snapshot->timelineID) {
                    clear();
                    *file = {};
                }
            }
        }
        return [this, operation, same, failure, holds = file->timelineID,
                tooLarge = failure ? std::nullopt : file->tooLarge, then = std::move(then)] {
            // A later operation on the file says what it holds.
            if (operation == snapshotFileOperations_) {
                servedTimelineID_ = holds;
                publish(snapshotTooLarge_, tooLarge, &AppState::snapshotTooLargeChanged);
                if (failure) {
                    // Stays until the next status update. The description names a path, which
                    // may hold anything.
                    publish(snapshotWritten_, false, &AppState::snapshotWrittenChanged);
                    publish(statusMessage_,
                            std::string("Snapshot write failed: ").append(shownMessage(*failure)),
                            &AppState::statusMessageChanged);
                } else {
                    if (!same) {
                        ++snapshotWrites_;
                    }
                    publish(snapshotWritten_, true, &AppState::snapshotWrittenChanged);
                    if (!same) {
                        publish(lastSnapshotTime_, std::optional(services_.clock->now()),
                                &AppState::lastSnapshotTimeChanged);
                    }
                    updateStatus();
                }
            }
            runIfAny(then);
        };
    });
}

bool AppState::servesChosenTimeline() const {
    const bool anyLoaded = std::ranges::any_of(
        watchedLibraries_, [](const WatchedLibrary &library) { return library.isLoaded; });
    const WatchedLibrary *awaited = libraryTheChoiceAwaits();
    return anyLoaded && activeTimelineName() && snapshotWritten_ && !snapshotTooLarge_ &&
           (awaited == nullptr || !awaited->isMissing);
}

void AppState::updateStatus() {
    size_t loaded = 0;
    for (const WatchedLibrary &library : watchedLibraries_) {
        loaded += library.isLoaded ? 1 : 0;
    }
    const size_t timelines = availableTimelines_.size();
    const std::optional<std::string> name = activeTimelineName();
    std::string status;
    const WatchedLibrary *awaited = libraryTheChoiceAwaits();
    if (settingsUnstored_) {
        status = settingsNotStoredStatus;
    } else if (servesChosenTimeline()) {
        // The name on the status line's one line, bounded, its controls shown and its
        // right-to-left letters kept from reordering the count after it.
        status = std::string("Serving '")
                     .append(shownName(*name, shownNameCharacters))
                     .append("' (")
                     .append(std::to_string(timelines))
                     .append(" timelines)");
    } else if (name && snapshotWritten_ && snapshotTooLarge_) {
        // As the plug-in draws it in every frame of the timeline.
        status = std::string("'")
                     .append(shownName(*name, shownNameCharacters))
                     .append("' is ")
                     .append(SnapshotLimits::tooLargeText(*snapshotTooLarge_));
    } else if (const std::optional<std::string> where =
                   awaited != nullptr && hasBeenReadWhole(*awaited)
                       ? whereUnlisted(*awaited, choice_->timelineID)
                       : std::nullopt) {
        // Read whole, and the timeline not listed: where it may be, short enough for the line
        // (what does not decode, without the decoder's words, which its row says).
        std::string_view said = *where;
        constexpr std::string_view notDecoded = " does not decode";
        if (const size_t detail = said.find(std::string(notDecoded) + ": ");
            detail != std::string_view::npos) {
            said = said.substr(0, detail + notDecoded.size());
        }
        status = std::string("Waiting for library '")
                     .append(shownName(awaited->name, shownNameCharacters))
                     .append("': ")
                     .append(shownMessage(said));
    } else if (awaited != nullptr) {
        status = std::string("Waiting for library '")
                     .append(shownName(awaited->name, shownNameCharacters))
                     .append("' to serve the chosen timeline");
    } else if (loaded == 0) {
        status = "No libraries loaded";
    } else if (timelines > 0) {
        status = "Select a timeline to start burn-in (" + std::to_string(timelines) + " available)";
    } else {
        status = "Watching " + std::to_string(loaded) + (loaded == 1 ? " library" : " libraries") +
                 " \u2014 no timelines found";
    }
    publish(statusMessage_, std::move(status), &AppState::statusMessageChanged);
}

void AppState::storeSetting(const QString &key, const QVariant &value) {
    storeSettings({{key, value}});
}

AppState::SettingsChange::SettingsChange(AppState &state)
    : state_(state), outermost_(!state.settingsInChange_) {
    if (outermost_) {
        state_.settingsInChange_.emplace();
    }
}

AppState::SettingsChange::~SettingsChange() {
    if (!outermost_) {
        return;
    }
    const std::vector<std::pair<QString, QVariant>> values =
        std::exchange(state_.settingsInChange_, std::nullopt).value();
    if (!values.empty()) {
        state_.storeSettings(values);
    }
}

void AppState::storeSettings(const std::vector<std::pair<QString, QVariant>> &values) {
    if (settingsInChange_) {
        for (const auto &[key, value] : values) {
            const auto same = std::ranges::find_if(
                *settingsInChange_, [&key](const auto &stored) { return stored.first == key; });
            if (same != settingsInChange_->end()) {
                same->second = value;
            } else {
                settingsInChange_->emplace_back(key, value);
            }
        }
        return;
    }
    const bool stored = values.size() == 1
                            ? services_.userDefaults->setValue(values[0].first, values[0].second)
                            : services_.userDefaults->setValues(values);
    if (!settingsWrittenLater_) {
        tellSettingsStored(stored);
    }
}

void AppState::tellSettingsStored(bool stored) {
    if (stored == settingsUnstored_) {
        settingsUnstored_ = !stored;
        updateStatus();
    }
}

} // namespace tandrel
