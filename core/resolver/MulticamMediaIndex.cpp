/*
 * Maps media identifiers to the database and key of the sequence that carries them, across a
 * library's event databases, and turns a multicam clip's chosen angle into asset information with
 * a clock offset. A scan lists the event databases and reads each one whole through the shared
 * reading. It decodes each database's anchored sequences and adds them to the index, where the
 * first entry for an identifier stays. Databases or archives that fail to read are kept as unread.
 * A lookup that misses scans the referencing library once, keyed by its normalised root. `resolve`
 * walks sequence, spine, first contained item and its angles, then hands the chosen angle to
 * `AssetInfoResolver`.
 */
#include "core/resolver/MulticamMediaIndex.h"

#include "core/database/CollectionReads.h"
#include "core/database/LibraryScanner.h"
#include "core/model/TimecodeCalculator.h"
#include "core/support/AsciiText.h"
#include "core/support/UnicodeText.h"

#include <algorithm>
#include <limits>

namespace fs = std::filesystem;

namespace tandrel {

namespace {

// Makes the path absolute, discarding any error. It falls back to the path as given when that
// result is empty, then drops dot segments lexically, without touching the file system.
fs::path standardised(const fs::path &location) {
    std::error_code ignored;
    fs::path absolute = fs::absolute(location, ignored);
    if (absolute.empty()) {
        absolute = location;
    }
    return absolute.lexically_normal();
}

// Keeps a lone "/" so the root survives. For example, "/a/b//" becomes "/a/b". `lexically_normal`
// keeps a trailing separator, so without this step "/a/b/" and "/a/b" would give different keys.
std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Counts the elements the path iterator yields. For "/a/b" these are "/", "a" and "b", so the
// count is three.
size_t componentCount(const fs::path &location) {
    return static_cast<size_t>(std::distance(location.begin(), location.end()));
}

} // namespace

// Gives `scannedRoots_` one key per bundle, so the same bundle reached through a relative path,
// dot segments or a trailing slash counts once.
std::string MulticamMediaIndex::rootKey(const fs::path &location) {
    return withoutTrailingSeparators(standardised(location).string());
}

// Tests each parent's extension and never the database path itself, lowercasing before comparing.
// The loop stops when fewer than two elements remain. For "/L/X.FCPBUNDLE/E/db", the parent
// "/L/X.FCPBUNDLE/E" has no extension, and "/L/X.FCPBUNDLE" matches and is returned.
std::optional<fs::path> MulticamMediaIndex::libraryRoot(std::string_view eventDBPath) {
    fs::path location = withoutTrailingSeparators(standardised(fs::path(eventDBPath)).string());
    while (componentCount(location) >= 2) {
        location = location.parent_path();
        if (asciiLowercased(location.extension().string()) == ".fcpbundle") {
            return location;
        }
    }
    return std::nullopt;
}

// A null reading is replaced by one owned by this index alone, so `reading_` is never null
// afterwards.
MulticamMediaIndex::MulticamMediaIndex(std::shared_ptr<LibraryReading> reading)
    : reading_(reading ? std::move(reading) : std::make_shared<LibraryReading>()) {}

// `scanCount_` rises on every call, including a bare mark that reads nothing.
void MulticamMediaIndex::markScanned(const fs::path &libraryURL) {
    scannedRoots_.insert(rootKey(libraryURL));
    ++scanCount_;
}

void MulticamMediaIndex::scan(const fs::path &libraryURL) {
    // Marking comes before any reading, so a scan that throws partway still leaves the library
    // counted as scanned, and lookups will not retry it.
    markScanned(libraryURL);
    // The reading's connections stay open for its other readers: each database is opened, and
    // its log read, once a reading.
    for (const LibraryScanner::EventDatabase &event : LibraryScanner::eventDatabases(libraryURL)) {
        Sequences sequences;
        // A present outcome means the database is recorded as not read, and none of its sequences
        // are taken. An absent outcome means the sequences gathered in the callback are added.
        if (const auto outcome =
                reading_->readWhole(event.database, [&sequences](FCPDatabaseConnection &db) {
                    sequences = sequencesOf(db);
                })) {
            notRead(*outcome);
        } else {
            // The database path string stored here is later the key passed to `connection`.
            add(event.database.string(), sequences);
        }
    }
}

MulticamMediaIndex::Sequences MulticamMediaIndex::sequencesOf(FCPDatabaseConnection &db) {
    Sequences sequences;
    for (const auto &row : db.fetchCollections("FFAnchoredSequence")) {
        // A row without a blob is skipped and is not recorded as unread. The same holds for a
        // decoded archive with no `mediaIdentifier` string.
        if (!row.blob) {
            continue;
        }
        try {
            if (auto mediaIdentifier = BlobDecoder::decode(*row.blob).string("mediaIdentifier")) {
                sequences.identified.emplace_back(std::move(*mediaIdentifier), row.pk);
            }
        } catch (const std::exception &error) {
            // Only decoding failures are absorbed here. Any other exception leaves the scan.
            if (!BlobDecoder::isDecodingFailure(error)) {
                throw;
            }
            // Which media it is the sequence of is not known: any a clip names may be it.
            sequences.notDecoded.add(ReadingRecord::notDecoded(
                db.path(), ReadingRecord::collectionName(row.pk, "FFAnchoredSequence"),
                error.what()));
        }
    }
    return sequences;
}

void MulticamMediaIndex::add(const std::string &dbPath, const Sequences &sequences) {
    for (const auto &[mediaIdentifier, pk] : sequences.identified) {
        // `try_emplace` leaves an existing key untouched, so when two databases carry the same
        // identifier, the one added first wins. Unread parts accumulate either way.
        index_.try_emplace(mediaIdentifier, Entry{dbPath, pk});
    }
    unread_.add(sequences.notDecoded);
}

void MulticamMediaIndex::requireWholeFor(std::string_view mediaIdentifier) const {
    unread_.requireNoneFor("the sequence of the media \"" + withControlsShown(mediaIdentifier) +
                           "\"");
}

std::optional<MulticamMediaIndex::SequenceLocation>
MulticamMediaIndex::sequenceLocation(std::string_view mediaIdentifier,
                                     std::optional<std::string_view> referencingDBPath) {
    // Only a miss with a referencing database path can trigger a scan, and only when that database
    // sits in a bundle not yet scanned. A later miss for the same library returns nothing without
    // rescanning.
    auto found = index_.find(mediaIdentifier);
    if (found == index_.end() && referencingDBPath) {
        if (auto root = libraryRoot(*referencingDBPath);
            root && !scannedRoots_.contains(rootKey(*root))) {
            scan(*root);
            found = index_.find(mediaIdentifier);
        }
    }
    if (found == index_.end()) {
        return std::nullopt;
    }
    const Entry &entry = found->second;
    // The connection is opened through the reading on first use and may throw when it cannot open.
    return SequenceLocation{connection(entry.dbPath), entry.sequencePK};
}

FCPDatabaseConnection &MulticamMediaIndex::connection(const std::string &dbPath) {
    return *reading_->connection(dbPath);
}

void MulticamMediaIndex::closeFiles() noexcept {
    reading_->closeFiles();
}

std::optional<AssetInfoResolver::AssetInfo> MulticamMediaIndex::resolve(
    std::string_view mediaIdentifier, const std::optional<std::string> &matchingAngleID,
    const AssetStore &assetStore, std::optional<std::string_view> referencingDBPath,
    std::optional<double> assemblyPosition, CollectionReadModels *readModels) {
    // The walk is fixed: the sequence's `primaryObject`, its first child (the spine), the spine's
    // first contained item, then that item's `anchoredItems`, whose children are the angles. Only
    // a missing sequence can throw, through `requireWholeFor`. Every later missing step returns
    // nothing.
    const auto location = sequenceLocation(mediaIdentifier, referencingDBPath);
    if (!location) {
        requireWholeFor(mediaIdentifier);
        return std::nullopt;
    }
    const CollectionSource db = CollectionSource::of(location->db, readModels);
    const auto primary = db.childPK(location->sequencePK, "primaryObject");
    const auto spines = primary ? CollectionReads::children(db, *primary) : CollectionKeys();
    if (spines.empty()) {
        return std::nullopt;
    }
    const int64_t spine = spines.front();
    const auto contained = db.childPK(spine, "containedItems");
    const auto items = contained ? CollectionReads::children(db, *contained) : CollectionKeys();
    if (items.empty()) {
        return std::nullopt;
    }
    const auto anchored = db.childPK(items.front(), "anchoredItems");
    if (!anchored) {
        return std::nullopt;
    }
    const auto angles = CollectionReads::children(db, *anchored);
    std::optional<int64_t> chosen;
    bool matched = false;
    // An angle is chosen by the `angleID` string in its blob. With no ID given, or no match, the
    // first angle is used, but `matched` stays false, so no clock offset is computed.
    if (matchingAngleID) {
        for (int64_t angle : angles) {
            const auto blob = CollectionReads::blob(db, angle);
            if (blob && blob->string("angleID") == *matchingAngleID) {
                chosen = angle;
                matched = true;
                break;
            }
        }
    }
    if (!chosen) {
        if (angles.empty()) {
            return std::nullopt;
        }
        chosen = angles.front();
    }
    // This call gets no multicam index, angle or clipped start.
    auto info = AssetInfoResolver::findAssetInfo(*chosen, db, assetStore, nullptr, std::nullopt,
                                                 std::nullopt);
    if (matched && assemblyPosition) {
        info.multicamAngleClockOffset = angleClockOffset(*assemblyPosition, *chosen, spine, db);
    }
    return info;
}

std::optional<double> MulticamMediaIndex::angleClockOffset(double assemblyPosition, int64_t anglePK,
                                                           int64_t spinePK,
                                                           const CollectionSource &db) {
    // The tolerance widens both ends of each clip's span.
    constexpr double e = AssetInfoResolver::tolerance;
    const auto spine = CollectionReads::blob(db, spinePK);
    const auto startText = spine ? spine->string("unclippedStart") : std::nullopt;
    const auto unclippedStart =
        startText ? TimecodeCalculator::parseCMTimeString(*startText) : std::nullopt;
    if (!unclippedStart) {
        return std::nullopt;
    }
    // `u` is the spine's unclipped start. The cursor counts the angle's length from it.
    const double u = *unclippedStart;
    const auto items = CollectionReads::orderedContainedItems(db, anglePK);
    if (items.empty()) {
        return std::nullopt;
    }
    // `t` is the assembly position measured from the same origin as the cursor.
    const double t = assemblyPosition - u;
    double cursor = 0;
    double minStart = std::numeric_limits<double>::infinity();
    double maxEnd = -std::numeric_limits<double>::infinity();
    bool clipSeen = false;
    std::optional<double> firstCandidate;
    for (int64_t item : items) {
        const auto blob = CollectionReads::blob(db, item);
        const auto rangeText = blob ? blob->string("clippedRange") : std::nullopt;
        const auto range =
            rangeText ? TimecodeCalculator::parseCMTimeRangeString(*rangeText) : std::nullopt;
        if (!range) {
            // An item with no parsable range takes no room, so the items after it move earlier.
            continue;
        }
        const double s = range->start;
        const double d = range->duration;
        // Gaps only advance the cursor and never supply an offset.
        if (CollectionReads::type(db, item) == "FFAnchoredGapGeneratorComponent") {
            cursor += d;
            continue;
        }
        // This is the offset under which position `cursor + u`, where the clip begins, maps to its
        // source start `s`.
        const double candidate = s - (cursor + u);
        if (!firstCandidate) {
            firstCandidate = candidate;
        }
        minStart = std::min(minStart, s);
        maxEnd = std::max(maxEnd, s + d);
        // With u = 10, a 5 s gap, then a clip with s = 100 and d = 20: at position 22, t = 12, the
        // cursor is 5, and the candidate is 100 − 15 = 85. Since 5 ≤ 12 < 25, the result is 85,
        // and 22 + 85 = 107 is 7 s into the clip.
        if (cursor - e <= t && t < cursor + d + e) {
            return candidate;
        }
        clipSeen = true;
        cursor += d;
    }
    // If no clip contains the position, the fallback applies. The test `minStart > maxEnd` can
    // hold only when every clip's duration is negative.
    if (!clipSeen || minStart > maxEnd) {
        return std::nullopt;
    }
    const double v = *firstCandidate + assemblyPosition;
    // Continuing the example at position 50: v = 135, the cursor is 25, minStart is 100 and maxEnd
    // is 120. Since 75 ≤ 135 ≤ 145, the first clip's offset 85 is returned.
    if (minStart - cursor - e <= v && v <= cursor + maxEnd + e) {
        return firstCandidate;
    }
    return std::nullopt;
}

} // namespace tandrel
