/*
 * Records, per database path, the version each reading first opened and the first reason it could
 * not be read whole, and turns those records into errors. A `LibraryReading` keeps one connection
 * per path, all recording into one shared `ReadingRecord`. Each connection reports its openings
 * through `opened` and its failures through `failed`. `judge` then compares the files with the
 * start version once more. `UnreadParts` gathers outcomes without duplicates and throws with the
 * first of them when a caller needs what they may hold.
 */
#include "core/database/LibraryReading.h"

#include "core/database/FCPDatabaseConnection.h"
#include "core/support/UnicodeText.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace tandrel {

void ReadingRecord::failed(const std::string &database, const std::string &why, Cause cause) {
    touched_.insert(database);
    Database &recorded = databases_[database];
    // The first reason stays, with one exception: a mid-save failure gives way to a later read
    // failure. So midSave followed by readFailed is replaced, while readFailed followed by midSave
    // is kept.
    if (!recorded.failure || (recorded.failure->midSave && cause == Cause::readFailed)) {
        recorded.failure = Outcome{why, database, cause == Cause::midSave};
    }
}

void ReadingRecord::opened(const std::string &database, const DatabaseVersion &version) {
    touched_.insert(database);
    Database &recorded = databases_[database];
    // The first opening fixes the start version. Every later opening, such as one after
    // `closeFiles`, must match it, or a mid-save failure is recorded, which `openFiles` then finds
    // through `recorded` and fails on.
    if (!recorded.start) {
        recorded.start = version;
    } else if (*recorded.start != version) {
        failed(database,
               database + " changed while it was read (" + version.differenceFrom(*recorded.start) +
                   ")",
               Cause::midSave);
    }
}

std::optional<ReadingRecord::Outcome> ReadingRecord::recorded(const std::string &database) const {
    const auto found = databases_.find(database);
    return found == databases_.end() ? std::nullopt : found->second.failure;
}

std::optional<ReadingRecord::Outcome> ReadingRecord::judge(const std::string &database) {
    const auto found = databases_.find(database);
    if (found == databases_.end()) {
        return std::nullopt;
    }
    const Database &recorded = found->second;
    // A database that already failed, or never opened far enough to record a start, is not looked
    // at again.
    if (!recorded.failure && recorded.start) {
        // What is found here is recorded too: a later judge of the reading finds it again,
        // also once the files are back at the start's version.
        try {
            const DatabaseVersion now = recorded.start->now(database);
            if (now != *recorded.start) {
                failed(database,
                       database + " changed while it was read (" +
                           now.differenceFrom(*recorded.start) + ")",
                       Cause::midSave);
            }
        } catch (const std::system_error &error) {
            // What cannot be read now may have changed too: not read whole.
            failed(database,
                   "cannot read " + database + " at the reading's end: " + error.code().message(),
                   Cause::readFailed);
        }
    }
    // This reads the entry after `failed` above may have filled it, so a change found just now is
    // returned.
    return recorded.failure;
}

std::vector<std::string> ReadingRecord::databases() const {
    std::vector<std::string> databases;
    for (const auto &[database, recorded] : databases_) {
        databases.push_back(database);
    }
    return databases;
}

size_t ReadingRecord::failures() const {
    return static_cast<size_t>(
        std::count_if(databases_.begin(), databases_.end(),
                      [](const auto &database) { return database.second.failure.has_value(); }));
}

std::set<std::string> ReadingRecord::takeTouched() {
    // Returns the paths touched since the last call and starts a new, empty set.
    return std::exchange(touched_, {});
}

void ReadingRecord::unusable(Outcome outcome) {
    // Only the first unusable outcome is kept; later ones are dropped.
    if (!unusable_) {
        unusable_ = std::move(outcome);
    }
}

std::optional<ReadingRecord::Outcome> ReadingRecord::takeUnusable() {
    return std::exchange(unusable_, std::nullopt);
}

ReadingRecord::Outcome ReadingRecord::notDecoded(const std::string &database,
                                                 const std::string &collection,
                                                 std::string_view why) {
    return {database + ": its " + collection + " does not decode: " + withControlsShown(why),
            database};
}

std::string ReadingRecord::collectionName(int64_t pk, std::optional<std::string_view> type,
                                          std::optional<std::string_view> name) {
    std::string named = "collection " + std::to_string(pk);
    if (type || name) {
        named.append(" (").append(type.value_or("no class"));
        if (name) {
            named.append(" \"").append(withControlsShown(*name)).append("\"");
        }
        named += ")";
    }
    return named;
}

void UnreadParts::add(ReadingRecord::Outcome outcome) {
    // Duplicates are found with `Outcome`'s equality, and the order of first arrival is kept.
    if (std::find(outcomes_.begin(), outcomes_.end(), outcome) == outcomes_.end()) {
        outcomes_.push_back(std::move(outcome));
    }
}

void UnreadParts::add(const UnreadParts &other) {
    for (const ReadingRecord::Outcome &outcome : other.outcomes_) {
        add(outcome);
    }
}

void UnreadParts::requireNoneFor(const std::string &what) const {
    if (outcomes_.empty()) {
        return;
    }
    // Said with the first of them (a save under way in it is read again once it is over); the
    // others are said where the library's reading says what it did not read.
    const ReadingRecord::Outcome &first = outcomes_.front();
    // For example, three outcomes give the first one's text followed by "(nor in 2 more not read
    // whole)".
    std::string why = first.said() + "; it may hold " + what + ", found nowhere else";
    if (outcomes_.size() > 1) {
        why += " (nor in " + std::to_string(outcomes_.size() - 1) + " more not read whole)";
    }
    throw NotWholeError({std::move(why), first.database, first.midSave});
}

LibraryReading::LibraryReading() : record_(std::make_shared<ReadingRecord>()) {}

LibraryReading::~LibraryReading() = default;

std::shared_ptr<FCPDatabaseConnection>
LibraryReading::connection(const std::filesystem::path &database) {
    const std::string path = database.string();
    // Connections are keyed by the path string as given, so two spellings of the same file get two
    // connections.
    if (const auto found = connections_.find(path); found != connections_.end()) {
        return found->second;
    }
    // A path that already failed in this reading is not opened again; its recorded reason is
    // thrown again with the opening prefix cut off.
    if (const auto failure = record_->recorded(path)) {
        // Said as it was the first time.
        const std::string opening = "Failed to open FCP database: ";
        throw FCPDatabaseError(
            FCPDatabaseError::Case::connectionFailed,
            failure->why.starts_with(opening) ? failure->why.substr(opening.size()) : failure->why);
    }
    // The connection is cached only after its constructor succeeds. A failed opening has already
    // recorded itself through `fail`, so the next call takes the branch above.
    auto opened = std::make_shared<FCPDatabaseConnection>(path, record_);
    connections_.emplace(path, opened);
    return opened;
}

std::optional<ReadingRecord::Outcome>
LibraryReading::readWhole(const std::filesystem::path &database,
                          const std::function<void(FCPDatabaseConnection &)> &read) {
    try {
        // Both a failed opening and a failed read land here. `failed` keeps any earlier reason
        // recorded where the error happened.
        read(*connection(database));
    } catch (const std::exception &error) {
        // Recorded where it happened, as a rule (the first reason stays).
        record_->failed(database.string(), error.what());
    }
    // The judgement runs even after a successful read, so files that changed after they were
    // opened still count as not read whole.
    return record_->judge(database.string());
}

std::optional<ReadingRecord::Outcome> LibraryReading::judge() {
    // This stops at the first database with an outcome, so the databases after it are not judged
    // in this call.
    for (const std::string &database : record_->databases()) {
        if (auto outcome = record_->judge(database)) {
            return outcome;
        }
    }
    return std::nullopt;
}

void LibraryReading::requireWhole() {
    if (const auto outcome = judge()) {
        throw FCPDatabaseError(FCPDatabaseError::Case::queryFailed, outcome->said());
    }
}

void LibraryReading::closeFiles() noexcept {
    // The connections stay cached. Each opens its files again at its next statement and is
    // compared with its start version then.
    for (const auto &[path, connection] : connections_) {
        connection->closeFiles();
    }
}

} // namespace tandrel
