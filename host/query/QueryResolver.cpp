#include "host/query/QueryResolver.h"

#include "core/database/FCPDatabaseConnection.h"
#include "core/database/LibraryFile.h"
#include "core/database/LibraryScanner.h"
#include "core/resolver/MulticamMediaIndex.h"
#include "core/snapshot/SnapshotTexts.h"
#include "core/snapshot/SnapshotWriter.h"
#include "core/support/Log.h"
#include "core/support/UnicodeText.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <set>

namespace tandrel {

namespace {

auto log() {
    return logger("com.ostrevale.tandrel.host", "query");
}

} // namespace

QueryResolver::ValidationError
QueryResolver::ValidationError::noSequenceInFCPXML(const std::string &timelineName) {
    return {Case::noSequenceInFCPXML,
            "The FCPXML contains no timeline matching '" + timelineName +
                "' (and no single obvious timeline to fall back to). Export the FCPXML for the "
                "timeline you selected here."};
}

QueryResolver::ValidationError QueryResolver::ValidationError::timelineNotFound() {
    return {Case::timelineNotFound,
            "The selected timeline is no longer available. Re-select it and try again."};
}

QueryResolver::ValidationError QueryResolver::ValidationError::edlUnavailable() {
    return {Case::edlUnavailable,
            "Could not resolve the selected timeline's edit list from the library."};
}

struct QueryResolver::Reading {
    explicit Reading(QueryResolver &resolver) : resolver(resolver) {}
    ~Reading() { resolver.closeFiles(); }
    Reading(const Reading &) = delete;
    Reading &operator=(const Reading &) = delete;

    QueryResolver &resolver;
};

void QueryResolver::closeFiles() noexcept {
    if (!closesFiles_) {
        return;
    }
    for (const auto *handles : {&handles_, &replaced_}) {
        for (const auto &[id, handle] : *handles) {
            if (handle.resolver) {
                handle.resolver->closeFiles();
            }
        }
    }
    reading_->closeFiles();
}

QueryResolver::QueryResolver(TextOrder order, std::shared_ptr<const ValidationServices> validation)
    : order_(std::move(order)), validation_(std::move(validation)) {}

void QueryResolver::readLibrary(const WatchedLibrary &library, LibraryReading &reading,
                                std::map<std::string, Piece> &pieces,
                                std::vector<ReadingRecord::Outcome> &notRead) {
    Listing listing;
    try {
        for (const std::filesystem::path &database :
             LibraryScanner::topLevelDatabases(library.url)) {
            listing.topLevel.push_back(database.string());
        }
        for (const auto &event : LibraryScanner::eventDatabases(library.url)) {
            listing.events.push_back(event.database.string());
        }
    } catch (const std::exception &error) {
        // A folder that cannot be listed: what its databases gave stands for them. One that is
        // not there is no failure of the reading (the library's absence is its scan's to judge).
        const auto *listingError = dynamic_cast<const std::filesystem::filesystem_error *>(&error);
        const bool away =
            listingError && (listingError->code() == std::errc::no_such_file_or_directory ||
                             listingError->code() == std::errc::not_a_directory);
        if (!away) {
            const ReadingRecord::Outcome outcome{error.what(), library.url.string(), false};
            notRead.push_back(outcome);
            if (!listings_.contains(library.url)) {
                unknown_[library.url].push_back(outcome);
            }
        }
        listing = listings_[library.url];
    }
    const auto in = [](const std::vector<std::string> &list, const std::string &database) {
        return std::find(list.begin(), list.end(), database) != list.end();
    };
    std::vector<std::string> databases = listing.topLevel;
    for (const std::string &database : listing.events) {
        if (!in(databases, database)) {
            databases.push_back(database);
        }
    }
    std::vector<std::string> &whole = readWhole_[library.url];
    for (const std::string &database : databases) {
        if (pieces.contains(database)) {
            continue; // read for a library before this one
        }
        Piece piece;
        // Each database is read once, for all it gives; what goes wrong in it is recorded, and
        // judged with the rest of it below.
        try {
            FCPDatabaseConnection &db = *reading.connection(database);
            if (in(listing.topLevel, database)) {
                auto assets = std::make_shared<AssetStore>();
                assets->loadAssets(db);
                piece.assets = std::move(assets);
                auto roles = std::make_shared<RoleResolver>();
                roles->loadRoles(db);
                piece.roles = std::move(roles);
            }
            if (in(listing.events, database)) {
                piece.sequences = MulticamMediaIndex::sequencesOf(db);
            }
            db.closeFiles();
        } catch (const std::exception &error) {
            reading.record().failed(database, error.what());
        }
        if (const auto outcome = reading.record().judge(database)) {
            notRead.push_back(*outcome);
            if (const auto last = pieces_.find(database); last != pieces_.end()) {
                pieces.emplace(database, last->second);
            } else {
                // What it gives the library's readings is not known at all: none is whole.
                unknown_[library.url].push_back(*outcome);
            }
        } else {
            pieces.emplace(database, std::move(piece));
            whole.push_back(database);
        }
    }
    listings_[library.url] = std::move(listing);
}

void QueryResolver::reload(const std::vector<WatchedLibrary> &libraries) {
    std::lock_guard guard(lock_);
    const Reading reading(*this);
    // Readers replaced by the reload before this one and not released since go now.
    replaced_.clear();
    std::map<std::string, Handle> previous = std::move(handles_);
    handles_.clear();
    // Of two timelines with the same id the one with more edits is kept, the first on a tie.
    const auto offer = [this](const std::string &id, Handle handle) {
        const auto known = handles_.find(id);
        if (known == handles_.end() || known->second.editCount < handle.editCount) {
            handles_[id] = std::move(handle);
        }
    };
    reading_->closeFiles();
    reading_ = std::make_shared<LibraryReading>();
    readWhole_.clear();
    unknown_.clear();
    std::map<std::string, Piece> pieces;
    std::vector<ReadingRecord::Outcome> notRead;
    auto assets = std::make_shared<AssetStore>();
    auto roles = std::make_shared<RoleResolver>();
    for (const WatchedLibrary &library : libraries) {
        readLibrary(library, *reading_, pieces, notRead);
        const Listing &listing = listings_[library.url];
        for (const std::string &database : listing.topLevel) {
            if (const auto piece = pieces.find(database);
                piece != pieces.end() && piece->second.assets) {
                assets->add(*piece->second.assets);
                roles->add(*piece->second.roles);
            }
        }
        auto multicamIndex = std::make_shared<MulticamMediaIndex>(reading_);
        multicamIndex->markScanned(library.url);
        for (const std::string &database : listing.events) {
            if (const auto piece = pieces.find(database); piece != pieces.end()) {
                multicamIndex->add(database, piece->second.sequences);
            }
        }
        for (const WatchedEvent &event : library.events) {
            // A database that was not read whole offers the timelines its library lists, but
            // no reader: asked, they answer nothing. One that is not there is no failure of the
            // reading (its loss is the library's to judge): it offers what it offered before,
            // if anything.
            struct stat status {};
            const bool there = libraryFileStatus(event.databaseURL, status) != ENOENT;
            if (!there && std::none_of(previous.begin(), previous.end(), [&](const auto &held) {
                    return held.second.database == event.databaseURL;
                })) {
                continue;
            }
            std::shared_ptr<TimelineResolver> resolver;
            if (there && !reading_->record().recorded(event.databaseURL.string())) {
                try {
                    resolver = std::make_shared<TimelineResolver>(
                        reading_->connection(event.databaseURL), assets, roles, multicamIndex);
                    resolver->decodeBlobsThrough(decodedBlobs_);
                } catch (const std::exception &error) {
                    reading_->record().failed(event.databaseURL.string(), error.what());
                    notRead.push_back({error.what(), event.databaseURL.string(), false});
                }
            }
            for (const FCPTimelineInfo &timeline : event.timelines) {
                offer(timeline.id,
                      {resolver, timeline.collectionPK, timeline.name, library.name, event.name,
                       event.path, timeline.editCount, event.databaseURL, library.url});
            }
        }
    }
    assetStore_ = std::move(assets);
    roleResolver_ = std::move(roles);
    pieces_ = std::move(pieces);
    notRead_ = std::move(notRead);

    // What the last reading did not use is let go; the readers decode as they are asked, after
    // this. A reading cut short by half a save (a snapshot not read) used little or nothing: it
    // goes on into this one, or the decodes that the reading after the save needs would be let
    // go just before it.
    if (!readingCutShort_) {
        decodedBlobs_->beginReading();
    }
    readingCutShort_ = !notRead_.empty();
    // Let go of later, once the snapshot that follows is written (see releaseReplacedReaders).
    replaced_ = std::move(previous);
}

std::vector<ReadingRecord::Outcome> QueryResolver::notRead() const {
    std::lock_guard guard(lock_);
    return notRead_;
}

size_t QueryResolver::keptDecodes() const {
    std::lock_guard guard(lock_);
    return decodedBlobs_->size();
}

void QueryResolver::releaseReplacedReaders() {
    std::map<std::string, Handle> replaced;
    {
        std::lock_guard guard(lock_);
        replaced = std::move(replaced_);
        replaced_.clear();
    }
    // Nobody else reaches them any more: they are taken apart without the lock.
}

std::vector<RoleGroup> QueryResolver::roleGroups() const {
    const auto shown = [](std::vector<RoleResolver::RoleInfo> roles) {
        for (RoleResolver::RoleInfo &role : roles) {
            role.name = elidedLine(role.name, shownNameCharacters);
        }
        return roles;
    };
    std::lock_guard guard(lock_);
    std::vector<RoleGroup> groups;
    for (RoleResolver::RoleInfo &role : shown(roleResolver_->topLevelRoles())) {
        std::vector<RoleResolver::RoleInfo> subRoles = shown(roleResolver_->subRoles(role.uuid));
        groups.push_back({std::move(role), std::move(subRoles)});
    }
    return groups;
}

std::vector<TimelineChoice> QueryResolver::availableTimelines() const {
    std::vector<TimelineChoice> timelines;
    {
        std::lock_guard guard(lock_);
        timelines.reserve(handles_.size());
        for (const auto &[id, handle] : handles_) {
            // Its name as every view shows it and the panel's selection matches it (at most
            // 300 characters): a name of megabytes travels nowhere whole but to the snapshot
            // and the validation, which take it from the handle.
            timelines.push_back({id, elidedLine(handle.name, shownNameCharacters),
                                 handle.libraryName, handle.eventName, handle.eventPath,
                                 handle.editCount});
        }
    }
    std::stable_sort(timelines.begin(), timelines.end(),
                     [this](const TimelineChoice &a, const TimelineChoice &b) {
                         if (const auto library = order_(a.library, b.library); library != 0) {
                             return library < 0;
                         }
                         if (const auto event = order_(a.eventName, b.eventName); event != 0) {
                             return event < 0;
                         }
                         return order_(a.name, b.name) < 0;
                     });
    return timelines;
}

std::optional<ReadingRecord::Outcome>
QueryResolver::judgeOperation(const std::filesystem::path &library, const std::string &database) {
    ReadingRecord &record = reading_->record();
    std::set<std::string> judged = record.takeTouched();
    judged.insert(database);
    if (const auto unknown = unknown_.find(library); unknown != unknown_.end()) {
        return unknown->second.front();
    }
    const auto whole = readWhole_.find(library);
    if (whole != readWhole_.end()) {
        judged.insert(whole->second.begin(), whole->second.end());
    }
    for (const std::string &database : judged) {
        if (auto outcome = record.judge(database)) {
            return outcome;
        }
    }
    return std::nullopt;
}

template <typename Answer>
std::optional<Answer>
QueryResolver::ask(const std::string &timelineID,
                   const std::function<std::optional<Answer>(const Handle &)> &question,
                   std::optional<ReadingRecord::Outcome> *notWhole) {
    std::lock_guard guard(lock_);
    const Reading reading(*this);
    const auto handle = handles_.find(timelineID);
    if (handle == handles_.end()) {
        return std::nullopt;
    }
    ReadingRecord &record = reading_->record();
    record.takeTouched();
    const std::string database = handle->second.database.string();
    std::optional<Answer> answer;
    if (!handle->second.resolver) {
        // Why it was not is what the reload recorded of it.
        if (!record.recorded(database)) {
            record.failed(database, database + " was not read whole");
        }
    } else {
        const size_t failures = record.failures();
        try {
            answer = question(handle->second);
        } catch (const std::exception &error) {
            // Recorded where it happened, as a rule; what was not is the timeline's.
            if (record.failures() == failures) {
                record.failed(database, error.what());
            }
        }
    }
    // The one check, at the reading's end: an answer of a reading that is not whole is none.
    if (const auto outcome = judgeOperation(handle->second.library, database)) {
        log()->info("Reading of timeline {} not whole: {}", timelineID, outcome->said());
        if (notWhole) {
            *notWhole = outcome;
        }
        // What was read of it is forgotten. A reading cut short by half a save used little:
        // the decodes it kept serve the reading after the save.
        if (handle->second.resolver) {
            handle->second.resolver->invalidateCache();
        }
        converted_ = {};
        readingCutShort_ = readingCutShort_ || outcome->midSave;
        return std::nullopt;
    }
    return answer;
}

std::optional<Size> QueryResolver::timelineResolution(const std::string &timelineID) {
    return ask<Size>(timelineID, [](const Handle &handle) {
        return handle.resolver->timelineResolution(handle.collectionPK);
    });
}

std::optional<std::string> QueryResolver::detectedStartTimecode(const std::string &timelineID) {
    return ask<std::string>(timelineID, [](const Handle &handle) -> std::optional<std::string> {
        const auto info = handle.resolver->projectTimecodeInfo(handle.collectionPK);
        return info ? info->startTimecodeString() : std::nullopt;
    });
}

QueryResolver::TimelineReading QueryResolver::readTimeline(
    const std::string &timelineID, TandrelSnapshot document,
    const std::function<void(TandrelSnapshot &, const std::optional<std::string> &)> &complete) {
    TimelineReading read;
    const auto answer = ask<TimelineReading>(
        timelineID,
        [&](const Handle &handle) {
            TimelineResolver &resolver = *handle.resolver;
            TimelineReading timeline;
            timeline.resolution = resolver.timelineResolution(handle.collectionPK);
            const auto info = resolver.projectTimecodeInfo(handle.collectionPK);
            timeline.detectedStartTimecode = info ? info->startTimecodeString() : std::nullopt;
            if (complete) {
                complete(document, timeline.detectedStartTimecode);
            }
            const auto list = resolver.getEDL(handle.collectionPK);
            document.timelineID = timelineID;
            document.timelineName = SnapshotTexts::held(handle.name);
            document.libraryName = handle.libraryName;
            document.timelineDropFrame = resolver.timelineDropFrame(handle.collectionPK);
            if (converted_.list.lock() != list) {
                converted_ = {list, {}};
                for (const EditEntry &entry : list->entries()) {
                    for (SnapshotEntry &converted : SnapshotWriter::snapshotEntries(entry)) {
                        converted_.entries.push_back(std::move(converted));
                    }
                }
            }
            document.entries = converted_.entries;
            timeline.snapshot = std::move(document);
            return std::optional(std::move(timeline));
        },
        &read.notWhole);
    if (answer) {
        read = *answer;
    }
    return read;
}

std::optional<TandrelSnapshot> QueryResolver::completeSnapshot(const std::string &timelineID,
                                                               TandrelSnapshot document,
                                                               std::string *midSave,
                                                               std::string *failure) {
    TimelineReading read = readTimeline(timelineID, std::move(document));
    if (read.notWhole) {
        if (std::string *why = read.notWhole->midSave ? midSave : failure) {
            *why = read.notWhole->said();
        }
    }
    return std::move(read.snapshot);
}

TimelineValidator::ValidationReport
QueryResolver::validateAgainstFCPXML(const std::string &timelineID,
                                     const std::filesystem::path &fcpxmlURL) {
    std::string timelineName;
    std::shared_ptr<const EditDecisionList> list;
    {
        std::lock_guard guard(lock_);
        const auto handle = handles_.find(timelineID);
        if (handle == handles_.end()) {
            throw ValidationError::timelineNotFound();
        }
        timelineName = handle->second.name;
    }
    // The edit list as the snapshot's reading reads it: whole, or not at all.
    list = ask<std::shared_ptr<const EditDecisionList>>(timelineID, [](const Handle &handle) {
               return std::optional(handle.resolver->getEDL(handle.collectionPK));
           }).value_or(nullptr);
    if (!list) {
        throw ValidationError::edlUnavailable();
    }
    // The edit list is immutable and shared: reading and comparing need no lock.
    if (!validation_) {
        throw std::runtime_error("FCPXML validation is not available in this build of the host.");
    }
    const FCPXMLParser::Document document = validation_->parse(fcpxmlURL);
    const FCPXMLParser::Sequence *sequence = validation_->sequence(document, timelineName);
    if (!sequence) {
        sequence = validation_->primaryTimeline(document);
    }
    if (!sequence) {
        throw ValidationError::noSequenceInFCPXML(timelineName);
    }
    return validation_->validate(*sequence, list->entries(), validationToleranceFrames,
                                 validationPairingWindowFrames);
}

} // namespace tandrel
