#include "host/query/QueryResolver.h"

#include "core/database/DatabaseFileState.h"
#include "core/database/FCPDatabaseConnection.h"
#include "core/resolver/MulticamMediaIndex.h"
#include "core/snapshot/SnapshotTexts.h"
#include "core/snapshot/SnapshotWriter.h"
#include "core/support/Log.h"
#include "core/support/UnicodeText.h"

#include <algorithm>
#include <mutex>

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
            handle.resolver->closeFiles();
        }
    }
}

QueryResolver::QueryResolver(TextOrder order, std::shared_ptr<const ValidationServices> validation)
    : order_(std::move(order)), validation_(std::move(validation)) {}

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
        library.assetStore->clear();
        library.roleResolver->clear();
        bool keptReaders = false;
        // What a library cannot give shows later as missing metadata, not as an error.
        try {
            library.assetStore->loadAllAssets(watched.url);
        } catch (const std::exception &error) {
            log()->info("Media of {} not fully read: {}", watched.url.string(), error.what());
        }
        try {
            library.roleResolver->loadAllRoles(watched.url);
        } catch (const std::exception &error) {
            log()->info("Roles of {} not fully read: {}", watched.url.string(), error.what());
        }
        auto multicamIndex = std::make_shared<MulticamMediaIndex>();
        try {
            multicamIndex->scan(watched.url);
        } catch (const std::exception &error) {
            log()->info("Multicams of {} not fully read: {}", watched.url.string(), error.what());
        }
        for (const WatchedEvent &event : watched.events) {
            // Half a save offers no timelines of its own, nor does a database that is away for
            // a moment (removed and not written anew yet): the database's readers from before
            // (and the edit lists they hold) serve on until it can be read again. The library
            // lists the event only for as long as its loss is not believed.
            const auto keepPrevious = [&] {
                bool kept = false;
                for (const auto &[id, handle] : previous) {
                    if (handle.database == event.databaseURL) {
                        keep(id, handle);
                        kept = true;
                    }
                }
                return kept;
            };
            if (DatabaseFileState::of(event.databaseURL).inTheMiddleOfASave() && keepPrevious()) {
                keptReaders = true;
                continue;
            }
            std::shared_ptr<FCPDatabaseConnection> db;
            try {
                db = std::make_shared<FCPDatabaseConnection>(event.databaseURL.string());
            } catch (const std::exception &) {
                // An event that does not open offers no timelines of its own.
                keptReaders = keepPrevious() || keptReaders;
                continue;
            }
            auto resolver = std::make_shared<TimelineResolver>(std::move(db), library.assetStore,
                                                               library.roleResolver, multicamIndex);
            resolver->decodeBlobsThrough(library.decodedBlobs);
            for (const FCPTimelineInfo &timeline : event.timelines) {
                keep(timeline.id, {resolver, timeline.collectionPK, timeline.name, watched.name,
                                   event.name, event.path, timeline.editCount, event.databaseURL});
            }
        }
        // What the last reading did not use is let go; the readers decode as they are asked,
        // after this. A reading cut short by half a save (readers kept through it, which answer
        // from what they hold, or a snapshot not read) used little or nothing: it goes on into
        // this one, or the decodes that the reading after the save needs would be let go just
        // before it.
        if (!library.readingCutShort) {
            library.decodedBlobs->beginReading();
        }
        library.readingCutShort = keptReaders;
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

QueryResolver::Offered QueryResolver::offered() const {
    Offered offered;
    // Of two libraries defining a role, the later one's definition.
    std::map<std::string, RoleGroup> byUID;
    {
        std::lock_guard guard(lock_);
        offered.version = offersVersion_;
        for (const auto &[id, url] : servedBy_) {
            for (const TimelineChoice &timeline : offers_.at(url).timelines) {
                if (timeline.id == id) {
                    offered.timelines.push_back(timeline);
                    break;
                }
            }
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

template <typename Answer>
std::optional<Answer>
QueryResolver::ask(const std::string &timelineID,
                   const std::function<std::optional<Answer>(Library &, const Handle &)> &question,
                   std::string *failure) {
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
    try {
        return question(*library, handle->second);
    } catch (const std::exception &error) {
        log()->warn("Reading timeline {} failed: {}", timelineID, error.what());
        if (failure) {
            *failure = handle->second.database.string() + " cannot be read: " + error.what();
        }
        return std::nullopt;
    }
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

std::optional<TandrelSnapshot> QueryResolver::completeSnapshot(const std::string &timelineID,
                                                               TandrelSnapshot document,
                                                               std::string *midSave,
                                                               std::string *failure) {
    return ask<TandrelSnapshot>(
        timelineID,
        [&](Library &library, const Handle &handle) {
            const auto unsettled = [&](const std::string &why) {
                library.readingCutShort = true;
                if (midSave) {
                    *midSave = handle.database.string() + " " + why;
                }
                return std::optional<TandrelSnapshot>();
            };
            // The edit list may be held from an earlier read, but that cannot be told from here:
            // nothing is read, nor served, until the save is over.
            const DatabaseFileState before = DatabaseFileState::of(handle.database);
            if (const auto why = before.inTheMiddleOfASave()) {
                return unsettled(*why);
            }
            // The readers give what they cannot read as absent, and an edit list of what they
            // could: a database that does not read as one gives no edit list, not an empty one.
            const auto failed = [&](const std::string &why) {
                if (failure) {
                    *failure = handle.database.string() + " " + why;
                }
                return std::optional<TandrelSnapshot>();
            };
            if (before.notADatabase) {
                return failed("is not a database");
            }
            if (const auto cut = before.incomplete()) {
                return failed(*cut);
            }
            handle.resolver->connection({})->query("SELECT 1 FROM sqlite_master LIMIT 1");
            const auto list = handle.resolver->getEDL(handle.collectionPK);
            const DatabaseFileState after = DatabaseFileState::of(handle.database);
            if (after != before || after.inTheMiddleOfASave()) {
                handle.resolver->invalidateCache();
                return unsettled("was written while it was read");
            }
            if (!list) {
                return std::optional<TandrelSnapshot>();
            }
            document.timelineID = timelineID;
            document.timelineName = SnapshotTexts::held(handle.name);
            document.libraryName = handle.libraryName;
            document.timelineDropFrame = handle.resolver->timelineDropFrame(handle.collectionPK);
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
            return std::optional(std::move(document));
        },
        failure);
}

TimelineValidator::ValidationReport
QueryResolver::validateAgainstFCPXML(const std::string &timelineID,
                                     const std::filesystem::path &fcpxmlURL) {
    std::string timelineName;
    std::shared_ptr<const EditDecisionList> list;
    {
        const std::shared_ptr<Library> library = serving(timelineID);
        if (!library) {
            throw ValidationError::timelineNotFound();
        }
        std::lock_guard guard(library->lock);
        const Reading reading(*this, *library);
        const auto handle = library->handles.find(timelineID);
        if (handle == library->handles.end()) {
            throw ValidationError::timelineNotFound();
        }
        timelineName = handle->second.name;
        try {
            list = handle->second.resolver->getEDL(handle->second.collectionPK);
        } catch (const std::exception &) {
        }
        if (!list) {
            throw ValidationError::edlUnavailable();
        }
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
