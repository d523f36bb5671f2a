/*
 * Loads the source-media facts of a library's databases into a map keyed by media identifier and
 * answers lookups from it. loadAllAssets reads each top-level database into a store of its own and
 * merges it through add only when the reading judges it whole; otherwise it keeps the outcome as
 * unread. loadAssets decodes each asset row's archive with BlobDecoder, keeping an archive that
 * does not decode as unread. resolve consults that unread record whenever an identifier is absent,
 * so absence fails instead of reading as "no such media" once anything was not read.
 */
#include "core/database/AssetStore.h"

#include "core/database/BlobDecoder.h"
#include "core/database/LibraryScanner.h"
#include "core/model/TimecodeCalculator.h"
#include "core/support/Numeric.h"
#include "core/support/TextSplit.h"
#include "core/support/UnicodeText.h"

#include <limits>

namespace tandrel {

namespace {

// The asset's frame rate from its frame duration ("1001/24000": seconds per frame).
std::optional<FrameRate> rateFromFrameDuration(const std::optional<std::string> &text) {
    if (!text) {
        return std::nullopt;
    }
    // Only the denominator is narrowed to 32 bits, as FrameRate::from takes it so; "1001/24000"
    // passes as (1001, 24000), while a denominator such as 5000000000 gives no rate.
    const auto fraction = AssetStore::parseFraction(*text);
    if (!fraction || fraction->second < std::numeric_limits<int32_t>::min() ||
        fraction->second > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return FrameRate::from(fraction->first, static_cast<int32_t>(fraction->second));
}

// Seconds to frames, rounded half up and cut toward zero; a count that does not fit reads as
// a missing value.
int64_t framesFromSeconds(double seconds, double fps) {
    // With seconds 1.0 at 23.976 fps: 23.976 + 0.5 = 24.476, giving 24 frames. With -1.0 at 24
    // fps: -24 + 0.5 = -23.5, cut toward zero to -23. A product too large for int64 gives 0.
    return truncateToInt64(seconds * fps + 0.5).value_or(0);
}

} // namespace

std::optional<AssetStore::SourceAsset> AssetStore::resolve(std::string_view mediaIdentifier) const {
    // The map is keyed by std::string, so the view is copied to build the lookup key.
    auto it = assets_.find(std::string(mediaIdentifier));
    if (it == assets_.end()) {
        // Hands the absence to the unread record, which fails when anything was not read (see the
        // header); only then is nothing returned.
        unread_.requireNoneFor("the media \"" + withControlsShown(mediaIdentifier) + "\"");
        return std::nullopt;
    }
    return it->second;
}

std::optional<std::pair<int64_t, int64_t>> AssetStore::parseFraction(std::string_view text) {
    // Empty pieces are dropped, so "1001//24000" still yields two pieces, while "/24000" yields
    // one and is rejected.
    const auto pieces = splitNonEmpty(text, "/");
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    const auto num = parseDecimalInt64(pieces[0]);
    const auto den = parseDecimalInt64(pieces[1]);
    // A zero numerator is accepted ("0/5" gives (0, 5)); only a zero denominator or an unparsable
    // piece is rejected.
    if (!num || !den || *den == 0) {
        return std::nullopt;
    }
    return std::pair{*num, *den};
}

void AssetStore::loadAssets(FCPDatabaseConnection &db) {
    for (const auto &row : db.fetchCollections("FFAsset")) {
        // A row without a blob is skipped and not recorded as unread.
        if (!row.blob) {
            continue;
        }
        std::optional<BlobDecoder::DecodedBlob> decoded;
        try {
            decoded = BlobDecoder::decode(*row.blob);
        } catch (const std::exception &error) {
            // Only archive-decoding failures are absorbed here; any other exception leaves
            // loadAssets.
            if (!BlobDecoder::isDecodingFailure(error)) {
                throw;
            }
            // Which media it describes is not known: any a clip names may be it.
            unread_.add(ReadingRecord::notDecoded(
                db.path(), ReadingRecord::collectionName(row.pk, "FFAsset"), error.what()));
            continue;
        }
        const auto &blob = *decoded;
        auto identifier = blob.string("mediaIdentifier");
        // A decoded archive without a media identifier is dropped without being recorded.
        if (!identifier) {
            continue;
        }
        SourceAsset asset;
        asset.fileName = blob.string("displayName").value_or("Unknown");
        asset.mediaIdentifier = *identifier;
        const auto range = blob.string("mediaRange");
        // Frame rate, start and duration are set only when the media range parses; otherwise both
        // frame counts stay 0 and the frame rate stays empty, whatever the frame duration says.
        if (auto parsed =
                range ? TimecodeCalculator::parseCMTimeRangeString(*range) : std::nullopt) {
            asset.frameRate = rateFromFrameDuration(blob.string("timecodeFrameDuration"));
            // Without a usable frame duration, seconds are converted at 24 frames per second.
            double fps = 24.0;
            if (asset.frameRate) {
                const auto rational = asset.frameRate->rational();
                fps = static_cast<double>(rational.num) / static_cast<double>(rational.den);
            }
            asset.sourceStartFrames = framesFromSeconds(parsed->start, fps);
            asset.durationFrames = framesFromSeconds(parsed->duration, fps);
        }
        asset.isDropFrame = blob.integer("timecodeDisplayDropFrame").value_or(0) != 0;
        asset.videoFormatName = blob.string("videoFormatName");
        asset.hasVideo = blob.boolean("hasVideo").value_or(false);
        asset.hasAudio = blob.boolean("hasAudio").value_or(false);
        asset.audioSampleRate = blob.real("audioSampleRate");
        // A later row with the same identifier replaces the earlier one.
        assets_.insert_or_assign(asset.mediaIdentifier, std::move(asset));
    }
}

void AssetStore::loadAllAssets(const std::filesystem::path &libraryURL, LibraryReading &reading) {
    // Each database's assets are read once: one that holds none adds nothing.
    for (const auto &database : LibraryScanner::topLevelDatabases(libraryURL)) {
        AssetStore read;
        // A database judged not whole yields an outcome; its assets stay in the discarded store
        // `read`, so none of them are taken.
        if (const auto outcome = reading.readWhole(
                database, [&read](FCPDatabaseConnection &db) { read.loadAssets(db); })) {
            notRead(*outcome);
        } else {
            add(read);
        }
    }
}

void AssetStore::loadAllAssets(const std::filesystem::path &libraryURL) {
    LibraryReading reading;
    loadAllAssets(libraryURL, reading);
    // Judged only after every database has been tried, so one that fails does not stop the others
    // from being read.
    reading.requireWhole();
}

void AssetStore::add(const AssetStore &other) {
    for (const auto &[identifier, asset] : other.assets_) {
        // A later database's asset replaces an earlier one's with the same identifier.
        assets_.insert_or_assign(identifier, asset);
    }
    unread_.add(other.unread_);
}

} // namespace tandrel
