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
    Reading(const QueryResolver &resolver, Library &library)
        : resolver(resolver), library(library) {}
    ~Reading() { resolver.closeFiles(library); }
    Reading(const Reading &) = delete;
    Reading &operator=(const Reading &) = delete;

    const QueryResolver &resolver;
    Library &library;
};

void QueryResolver::closeFiles(Library &library) const noexcept {
    if (!closesFiles_) {
        return;
    }
    for (const auto *handles : {&library.handles, &library.replaced}) {
        for (const auto &[id, handle] : *handles) {
            if (handle.resolver) {
                handle.resolver->closeFiles();
            }
        }
    }
    library.reading->closeFiles();
}

QueryResolver::QueryResolver(TextOrder order, std::shared_ptr<const ValidationServices> validation)
    : order_(std::move(order)), validation_(std::move(validation)) {}

void QueryResolver::readLibrary(const WatchedLibrary &watched, Library &library,
                                std::map<std::string, Piece> &pieces) {
    LibraryReading &reading = *library.reading;
    Listing listing;
    try {
        for (const std::filesystem::path &database :
             LibraryScanner::topLevelDatabases(watched.url)) {
            listing.topLevel.push_back(database.string());
        }
        for (const auto &event : LibraryScanner::eventDatabases(watched.url)) {
            listing.events.push_back(event.database.string());
            if (event.notListed) {
                // Its folder may hold more: it is not read whole, and says why.
                reading.record().failed(event.database.string(), *event.notListed);
            }
        }
    } catch (const std::exception &error) {
        // A folder that cannot be listed: what its databases gave stands for them. One that is
        // not there is no failure of the reading (the library's absence is its scan's to judge).
        const auto *listingError = dynamic_cast<const std::filesystem::filesystem_error *>(&error);
        const bool away =
            listingError && (listingError->code() == std::errc::no_such_file_or_directory ||
                             listingError->code() == std::errc::not_a_directory);
        if (!away) {
            library.notRead.push_back({error.what(), watched.url.string(), false});
        }
        listing = library.listing.value_or(Listing());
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
    for (const std::string &database : databases) {
        Piece piece;
        // Each database is read once, for all it gives, and judged as a whole.
        if (const auto outcome = reading.readWhole(database, [&](FCPDatabaseConnection &db) {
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
            })) {
            // What it gives the library is not known: a name the library's stores do not hold
            // may be in it (see UnreadParts). What its last whole reading gave stands for it.
            library.notRead.push_back(*outcome);
            if (const auto last = library.pieces.find(database); last != library.pieces.end()) {
                pieces.emplace(database, last->second);
            }
        } else {
            pieces.emplace(database, std::move(piece));
            library.readWhole.push_back(database);
        }
    }
    library.listing = std::move(listing);
}

void QueryResolver::reload(const std::vector<WatchedLibrary> &libraries) {
    {
        std::lock_guard guard(lock_);
        std::vector<std::filesystem::path> order;
        for (const WatchedLibrary &library : libraries) {
            order.push_back(library.url);
        }
        for (auto known = libraries_.begin(); known != libraries_.end();) {
            if (std::find(order.begin(), order.end(), known->first) == order.end()) {
                offers_.erase(known->first);
                known = libraries_.erase(known);
            } else {
                ++known;
            }
        }
        libraryOrder_ = std::move(order);
        findServers();
    }
    for (const WatchedLibrary &library : libraries) {
        reloadLibrary(library);
    }
}

void QueryResolver::remove(const std::filesystem::path &libraryURL) {
    std::shared_ptr<Library> gone;
    {
        std::lock_guard guard(lock_);
        if (const auto known = libraries_.find(libraryURL); known != libraries_.end()) {
            gone = std::move(known->second);
            libraries_.erase(known);
        }
        offers_.erase(libraryURL);
        std::erase(libraryOrder_, libraryURL);
        findServers();
    }
    // A reading of it under way holds it until it ends; nothing waits for that.
}

void QueryResolver::reloadLibrary(const WatchedLibrary &watched) {
    std::shared_ptr<Library> held;
    {
        std::lock_guard guard(lock_);
        std::shared_ptr<Library> &known = libraries_[watched.url];
        if (!known) {
            known = std::make_shared<Library>();
        }
        if (std::find(libraryOrder_.begin(), libraryOrder_.end(), watched.url) ==
            libraryOrder_.end()) {
            libraryOrder_.push_back(watched.url);
        }
        held = known;
    }
    Library &library = *held;
    Offer offer;
    {
        std::lock_guard guard(library.lock);
        const Reading reading(*this, library);
        // Readers replaced by the reload before this one and not released since go now.
        library.replaced.clear();
        std::map<std::string, Handle> previous = std::move(library.handles);
        library.handles.clear();
        // Of two timelines with the same id the one with more edits is kept, the first on a
        // tie.
        const auto keep = [&library](const std::string &id, Handle handle) {
            const auto known = library.handles.find(id);
            if (known == library.handles.end() || known->second.editCount < handle.editCount) {
                library.handles[id] = std::move(handle);
            }
        };
        library.reading->closeFiles();
        library.reading = std::make_shared<LibraryReading>();
        library.readWhole.clear();
        library.notRead.clear();
        std::map<std::string, Piece> pieces;
        readLibrary(watched, library, pieces);
        const Listing &listing = *library.listing;
        auto assets = std::make_shared<AssetStore>();
        auto roles = std::make_shared<RoleResolver>();
        for (const std::string &database : listing.topLevel) {
            if (const auto piece = pieces.find(database);
                piece != pieces.end() && piece->second.assets) {
                assets->add(*piece->second.assets);
                roles->add(*piece->second.roles);
            }
        }
        auto multicamIndex = std::make_shared<MulticamMediaIndex>(library.reading);
        multicamIndex->markScanned(watched.url);
        for (const std::string &database : listing.events) {
            if (const auto piece = pieces.find(database); piece != pieces.end()) {
                multicamIndex->add(database, piece->second.sequences);
            }
        }
        // What was not read holds up no timeline that finds what it names elsewhere: only one
        // that names something found nowhere, which may be in it.
        for (const ReadingRecord::Outcome &outcome : library.notRead) {
            assets->notRead(outcome);
            roles->notRead(outcome);
            multicamIndex->notRead(outcome);
        }
        // What did not decode in the databases read is said with what was not read.
        UnreadParts notDecoded;
        for (const auto &[database, piece] : pieces) {
            if (piece.assets) {
                notDecoded.add(piece.assets->unread());
                notDecoded.add(piece.roles->unread());
            }
            notDecoded.add(piece.sequences.notDecoded);
        }
        library.notDecoded = notDecoded.outcomes();
        for (const WatchedEvent &event : watched.events) {
            // A database that was not read whole offers the timelines its library lists, but
            // no reader: asked, they answer nothing. One that is not there is no failure of the
            // reading (its loss is the library's to judge): it offers what it offered before,
            // if anything.
            struct stat status {};
            const bool there = libraryFileStatus(event.databaseURL, status) != ENOENT;
            if (!there && std::none_of(previous.begin(), previous.end(), [&](const auto &known) {
                    return known.second.database == event.databaseURL;
                })) {
                continue;
            }
            std::shared_ptr<TimelineResolver> resolver;
            if (there && !library.reading->record().recorded(event.databaseURL.string())) {
                try {
                    resolver = std::make_shared<TimelineResolver>(
                        library.reading->connection(event.databaseURL), assets, roles,
                        multicamIndex);
                    resolver->decodeBlobsThrough(library.decodedBlobs);
                } catch (const std::exception &error) {
                    library.reading->record().failed(event.databaseURL.string(), error.what());
                    library.notRead.push_back({error.what(), event.databaseURL.string(), false});
                }
            }
            for (const FCPTimelineInfo &timeline : event.timelines) {
                keep(timeline.id, {resolver, timeline.collectionPK, timeline.name, watched.name,
                                   event.name, event.path, timeline.editCount, event.databaseURL});
            }
        }
        library.assetStore = std::move(assets);
        library.roleResolver = std::move(roles);
        library.pieces = std::move(pieces);

        // What the last reading did not use is let go; the readers decode as they are asked,
        // after this. A reading cut short by half a save (a snapshot not read) used little or
        // nothing: it goes on into this one, or the decodes that the reading after the save
        // needs would be let go just before it.
        if (!library.readingCutShort) {
            library.decodedBlobs->beginReading();
        }
        // Only half a save cuts a reading short: a database that cannot be read for good holds
        // up no reading of the others, whose decodes go as they do without it.
        library.readingCutShort =
            std::any_of(library.notRead.begin(), library.notRead.end(),
                        [](const ReadingRecord::Outcome &outcome) { return outcome.midSave; });
        // Let go of later, once the snapshot that follows is written (see
        // releaseReplacedReaders).
        library.replaced = std::move(previous);
        for (const auto &[id, handle] : library.handles) {
            // Its name as every view shows it and the panel's selection matches it (at most
            // 300 characters): a name of megabytes travels nowhere whole but to the snapshot
            // and the validation, which take it from the handle.
            offer.timelines.push_back({id, elidedLine(handle.name, shownNameCharacters),
                                       handle.libraryName, handle.eventName, handle.eventPath,
                                       handle.editCount});
        }
        const auto shown = [](std::vector<RoleResolver::RoleInfo> roles) {
            for (RoleResolver::RoleInfo &role : roles) {
                role.name = elidedLine(role.name, shownNameCharacters);
            }
            return roles;
        };
        for (RoleResolver::RoleInfo &role : shown(library.roleResolver->topLevelRoles())) {
            std::vector<RoleResolver::RoleInfo> subRoles =
                shown(library.roleResolver->subRoles(role.uuid));
            offer.roles.push_back({std::move(role), std::move(subRoles)});
        }
    }
    std::lock_guard guard(lock_);
    // Removed meanwhile: what it read goes with it.
    if (const auto known = libraries_.find(watched.url);
        known != libraries_.end() && known->second == held) {
        offers_[watched.url] = std::move(offer);
        findServers();
    }
}

std::vector<ReadingRecord::Outcome>
QueryResolver::notRead(const std::filesystem::path &libraryURL) const {
    std::shared_ptr<Library> library;
    {
        std::lock_guard guard(lock_);
        if (const auto known = libraries_.find(libraryURL); known != libraries_.end()) {
            library = known->second;
        }
    }
    if (!library) {
        return {};
    }
    std::lock_guard guard(library->lock);
    std::vector<ReadingRecord::Outcome> outcomes = library->notRead;
    outcomes.insert(outcomes.end(), library->notDecoded.begin(), library->notDecoded.end());
    return outcomes;
}

std::vector<ReadingRecord::Outcome> QueryResolver::notRead() const {
    std::vector<std::filesystem::path> libraries;
    {
        std::lock_guard guard(lock_);
        libraries = libraryOrder_;
    }
    std::vector<ReadingRecord::Outcome> outcomes;
    for (const std::filesystem::path &library : libraries) {
        for (ReadingRecord::Outcome &outcome : notRead(library)) {
            outcomes.push_back(std::move(outcome));
        }
    }
    return outcomes;
}

void QueryResolver::findServers() {
    ++offersVersion_;
    servedBy_.clear();
    std::map<std::string, int64_t> edits;
    for (const std::filesystem::path &url : libraryOrder_) {
        const auto offer = offers_.find(url);
        if (offer == offers_.end()) {
            continue;
        }
        for (const TimelineChoice &timeline : offer->second.timelines) {
            const auto known = edits.find(timeline.id);
            if (known == edits.end() || known->second < timeline.editCount) {
                edits[timeline.id] = timeline.editCount;
                servedBy_[timeline.id] = url;
            }
        }
    }
}

std::shared_ptr<QueryResolver::Library>
QueryResolver::serving(const std::string &timelineID) const {
    std::lock_guard guard(lock_);
    const auto served = servedBy_.find(timelineID);
    if (served == servedBy_.end()) {
        return nullptr;
    }
    const auto library = libraries_.find(served->second);
    return library == libraries_.end() ? nullptr : library->second;
}

size_t QueryResolver::keptDecodes() const {
    std::vector<std::shared_ptr<Library>> libraries;
    {
        std::lock_guard guard(lock_);
        for (const auto &[url, library] : libraries_) {
            libraries.push_back(library);
        }
    }
    size_t kept = 0;
    for (const std::shared_ptr<Library> &library : libraries) {
        std::lock_guard guard(library->lock);
        kept += library->decodedBlobs->size();
    }
    return kept;
}

void QueryResolver::releaseReplacedReaders(const std::filesystem::path &libraryURL) {
    std::shared_ptr<Library> library;
    {
        std::lock_guard guard(lock_);
        if (const auto known = libraries_.find(libraryURL); known != libraries_.end()) {
            library = known->second;
        }
    }
    if (!library) {
        return;
    }
    std::map<std::string, Handle> replaced;
    {
        std::lock_guard guard(library->lock);
        replaced = std::move(library->replaced);
        library->replaced.clear();
    }
    // Nobody else reaches them any more: they are taken apart without the lock.
}

void QueryResolver::releaseReplacedReaders() {
    std::vector<std::filesystem::path> libraries;
    {
        std::lock_guard guard(lock_);
        libraries = libraryOrder_;
    }
    for (const std::filesystem::path &library : libraries) {
        releaseReplacedReaders(library);
    }
}

uint64_t QueryResolver::offersVersion() const {
    std::lock_guard guard(lock_);
    return offersVersion_;
}

QueryResolver::Offered QueryResolver::offered() const {
    Offered offered;
    // Of two libraries defining a role, the later one's definition.
    std::map<std::string, RoleGroup> byUID;
    {
        std::lock_guard guard(lock_);
        offered.version = offersVersion_;
        // By id, each timeline as the library that serves it offers it.
        std::map<std::string, const TimelineChoice *> served;
        for (const auto &[url, offer] : offers_) {
            for (const TimelineChoice &timeline : offer.timelines) {
                if (const auto by = servedBy_.find(timeline.id);
                    by != servedBy_.end() && by->second == url) {
                    served.emplace(timeline.id, &timeline);
                }
            }
        }
        offered.timelines.reserve(served.size());
        for (const auto &[id, timeline] : served) {
            offered.timelines.push_back(*timeline);
        }
        for (const std::filesystem::path &url : libraryOrder_) {
            if (const auto offer = offers_.find(url); offer != offers_.end()) {
                for (const RoleGroup &group : offer->second.roles) {
                    byUID.insert_or_assign(group.role.uuid, group);
                }
            }
        }
    }
    std::stable_sort(offered.timelines.begin(), offered.timelines.end(),
                     [this](const TimelineChoice &a, const TimelineChoice &b) {
                         if (const auto library = order_(a.library, b.library); library != 0) {
                             return library < 0;
                         }
                         if (const auto event = order_(a.eventName, b.eventName); event != 0) {
                             return event < 0;
                         }
                         return order_(a.name, b.name) < 0;
                     });
    for (auto &[uid, group] : byUID) {
        offered.roles.push_back(std::move(group));
    }
    std::sort(offered.roles.begin(), offered.roles.end(),
              [](const RoleGroup &a, const RoleGroup &b) {
                  if (plainTextLess(a.role.name, b.role.name)) {
                      return true;
                  }
                  return !plainTextLess(b.role.name, a.role.name) && a.role.uuid < b.role.uuid;
              });
    return offered;
}

std::vector<RoleGroup> QueryResolver::roleGroups() const {
    return offered().roles;
}

std::vector<TimelineChoice> QueryResolver::availableTimelines() const {
    return offered().timelines;
}

std::optional<ReadingRecord::Outcome> QueryResolver::judgeOperation(Library &library,
                                                                    const std::string &database) {
    ReadingRecord &record = library.reading->record();
    std::set<std::string> judged = record.takeTouched();
    judged.insert(database);
    judged.insert(library.readWhole.begin(), library.readWhole.end());
    // What the operation used and could not take: its own failure, said after any of the
    // databases' (a read that failed, a save under way, which may be why it did not decode).
    const std::optional<ReadingRecord::Outcome> unusable = record.takeUnusable();
    for (const std::string &database : judged) {
        if (auto outcome = record.judge(database)) {
            return outcome;
        }
    }
    return unusable;
}

template <typename Answer>
std::optional<Answer>
QueryResolver::ask(const std::string &timelineID,
                   const std::function<std::optional<Answer>(Library &, const Handle &)> &question,
                   std::optional<ReadingRecord::Outcome> *notWhole) {
    const std::shared_ptr<Library> library = serving(timelineID);
    if (!library) {
        return std::nullopt;
    }
    std::lock_guard guard(library->lock);
    const Reading reading(*this, *library);
    const auto handle = library->handles.find(timelineID);
    if (handle == library->handles.end()) {
        return std::nullopt;
    }
    ReadingRecord &record = library->reading->record();
    record.takeTouched();
    record.takeUnusable();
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
            answer = question(*library, handle->second);
        } catch (const NotWholeError &error) {
            // What the timeline used and could not take fails this reading, not its database:
            // another timeline of it that does not use it reads whole.
            record.unusable(error.outcome());
        } catch (const std::exception &error) {
            // Recorded where it happened, as a rule; what was not is the timeline's.
            if (record.failures() == failures) {
                record.failed(database, error.what());
            }
        }
    }
    // The one check, at the reading's end: an answer of a reading that is not whole is none.
    if (const auto outcome = judgeOperation(*library, database)) {
        log()->info("Reading of timeline {} not whole: {}", timelineID, outcome->said());
        if (notWhole) {
            *notWhole = outcome;
        }
        // What was read of it is forgotten. A reading cut short by half a save used little:
        // the decodes it kept serve the reading after the save.
        if (handle->second.resolver) {
            handle->second.resolver->invalidateCache();
        }
        library->converted = {};
        library->readingCutShort = library->readingCutShort || outcome->midSave;
        return std::nullopt;
    }
    return answer;
}

std::optional<Size> QueryResolver::timelineResolution(const std::string &timelineID) {
    return ask<Size>(timelineID, [](Library &, const Handle &handle) {
        return handle.resolver->timelineResolution(handle.collectionPK);
    });
}

std::optional<std::string> QueryResolver::detectedStartTimecode(const std::string &timelineID) {
    return ask<std::string>(
        timelineID, [](Library &, const Handle &handle) -> std::optional<std::string> {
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
        [&](Library &library, const Handle &handle) {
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
            ConvertedList &converted = library.converted;
            if (converted.list.lock() != list) {
                converted = {list, {}};
                for (const EditEntry &entry : list->entries()) {
                    for (SnapshotEntry &made : SnapshotWriter::snapshotEntries(entry)) {
                        converted.entries.push_back(std::move(made));
                    }
                }
            }
            document.entries = converted.entries;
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
    {
        const std::shared_ptr<Library> library = serving(timelineID);
        if (!library) {
            throw ValidationError::timelineNotFound();
        }
        std::lock_guard guard(library->lock);
        const auto handle = library->handles.find(timelineID);
        if (handle == library->handles.end()) {
            throw ValidationError::timelineNotFound();
        }
        timelineName = handle->second.name;
    }
    // The edit list as the snapshot's reading reads it: whole, or not at all.
    const std::shared_ptr<const EditDecisionList> list =
        ask<std::shared_ptr<const EditDecisionList>>(timelineID, [](Library &,
                                                                    const Handle &handle) {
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
