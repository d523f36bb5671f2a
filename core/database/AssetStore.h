#pragma once

#include "core/database/FCPDatabaseConnection.h"
#include "core/database/LibraryReading.h"
#include "core/model/FrameRate.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tandrel {

// The source-media facts of all watched libraries by media identifier. Shared by every
// timeline resolver and reloaded as a whole; not synchronised. What it could not read (a
// database not read whole, an asset whose archive does not decode) it keeps as unread: a media
// identifier it does not hold is then no absent media, and asking for it fails.
class AssetStore {
public:
    struct SourceAsset {
        std::string fileName;
        std::string mediaIdentifier;
        int64_t sourceStartFrames = 0;
        int64_t durationFrames = 0;
        std::optional<FrameRate> frameRate;
        bool isDropFrame = false;
        std::optional<std::string> videoFormatName;
        bool hasVideo = false;
        bool hasAudio = false;
        std::optional<double> audioSampleRate;

        friend bool operator==(const SourceAsset &, const SourceAsset &) = default;
    };

    size_t count() const { return assets_.size(); }
    // The asset of the identifier; nothing when no asset has it and everything was read. Fails
    // with NotWholeError when none has it and something was not read (see `unread`).
    std::optional<SourceAsset> resolve(std::string_view mediaIdentifier) const;
    // Fails with `queryFailed` when the asset collections cannot be queried. An asset whose
    // archive does not decode is kept as unread.
    void loadAssets(FCPDatabaseConnection &db);
    // The assets of the library's media databases, read through `reading`, each database
    // judged whole or kept as unread (and none of its assets taken). Fails when the library
    // folder cannot be listed.
    void loadAllAssets(const std::filesystem::path &libraryURL, LibraryReading &reading);
    // The same through a reading of its own, judged at its end: fails unless every database
    // was read whole.
    void loadAllAssets(const std::filesystem::path &libraryURL);
    // Adds the assets of `other`, which replace those of the same identifier, and what it did
    // not read.
    void add(const AssetStore &other);
    // What was not read: a database that may hold assets.
    void notRead(const ReadingRecord::Outcome &outcome) { unread_.add(outcome); }
    const UnreadParts &unread() const { return unread_; }
    void clear() {
        assets_.clear();
        unread_.clear();
    }

    // "num/den" (empty pieces between slashes dropped) to a pair with a non-zero denominator.
    static std::optional<std::pair<int64_t, int64_t>> parseFraction(std::string_view text);

private:
    std::unordered_map<std::string, SourceAsset> assets_;
    UnreadParts unread_;
};

} // namespace tandrel
