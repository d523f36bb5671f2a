/*
 * Checks that AssetStore turns FFAsset records, each a keyed archive of a dictionary, into media
 * per identifier, with frame rate, frame counts, flags and defaults for missing or malformed keys.
 * The first test writes an event database and opens it only after the writer's scope has closed.
 * It then loads the database and resolves each identifier; one record that does not decode turns
 * unknown identifiers into an error rather than absent. Other tests cover the fraction grammar and
 * loading a whole library bundle without changing its files.
 */
#include "core/database/AssetStore.h"
#include "core/tests/LibraryFixture.h"
#include "samples/EventDatabaseWriter.h"
#include "samples/KeyedArchiver.h"
#include "samples/SampleLibrary.h"
#include "samples/SampleLibraryWriter.h"

#include <gtest/gtest.h>

namespace tandrel {
namespace {

using namespace sample;
using testing::ScratchFolder;
using P = PlistValue;

// Wraps the entries in the keyed-archive form that the store decodes from each record's blob.
Bytes assetBlob(P::Dictionary entries) {
    return KeyedArchiver::archive(P::dictionary(entries));
}

TEST(AssetStore, ReadsEachAssetWithItsDefaults) {
    ScratchFolder folder;
    const auto file = folder / "CurrentVersion.fcpevent";
    int64_t undecodable = 0;
    {
        EventDatabaseWriter db(file);
        // Every asset made here carries its own name as mediaIdentifier, so resolve finds it under
        // that name; the records that lack one are added directly further down.
        const auto asset = [&](const char *id, P::Dictionary extra) {
            extra.emplace("mediaIdentifier", P::string(id));
            db.add({"FFAsset", id, std::nullopt, assetBlob(extra)});
        };
        asset("ntsc", {{"mediaRange", P::string("{3600/1,10/1}")},
                       {"timecodeFrameDuration", P::string("1001/24000")},
                       {"displayName", P::string("A.mov")},
                       {"timecodeDisplayDropFrame", P::integer(1)},
                       {"videoFormatName", P::string("1080p2398")},
                       {"hasVideo", P::boolean(true)},
                       {"audioSampleRate", P::integer(48000)}});
        // A range with no frame duration, so the start must be converted at an assumed rate while
        // frameRate stays empty.
        asset("no rate", {{"mediaRange", P::string("{3600/1,10/1}")}});
        asset("no range", {{"timecodeFrameDuration", P::string("1001/24000")},
                           {"hasAudio", P::boolean(true)},
                           {"timecodeDisplayDropFrame", P::integer(0)}});
        // "1/0" does not parse as a fraction, so no frame rate comes from it.
        asset("zero timescale", {{"mediaRange", P::string("{3600/1,10/1}")},
                                 {"timecodeFrameDuration", P::string("1/0")}});
        asset("unknown rate", {{"mediaRange", P::string("{1/1,1/1}")},
                               {"timecodeFrameDuration", P::string("1/23")}});
        // A start of the largest int64 in seconds cannot be held as 64-bit frames, and "yes" is a
        // string, not a boolean.
        asset("huge", {{"mediaRange", P::string("{9223372036854775807/1,1/1}")},
                       {"timecodeFrameDuration", P::string("1/25")},
                       {"hasVideo", P::string("yes")}});
        // The same identifier twice gives one entry, and the later record wins, as checked further
        // down.
        asset("twice", {{"displayName", P::string("first")}});
        asset("twice", {{"displayName", P::string("second")}});
        db.add({"FFAsset", "no identifier", std::nullopt,
                assetBlob({{"displayName", P::string("x")}})});
        // The row number that add returns is the one the error message names for the collection
        // that did not decode.
        undecodable = db.add({"FFAsset", "undecodable", std::nullopt, Bytes{0, 1, 2}});
        db.add({"FFAsset", "no blob", std::nullopt, std::nullopt});
    }
    FCPDatabaseConnection db(file.string());
    AssetStore store;
    store.loadAssets(db);
    // Seven distinct identifiers: the duplicate counts once, and the records with no identifier,
    // an undecodable blob or no blob add none.
    EXPECT_EQ(store.count(), 7u);

    const auto ntsc = store.resolve("ntsc");
    ASSERT_TRUE(ntsc);
    EXPECT_EQ(ntsc->fileName, "A.mov");
    EXPECT_EQ(ntsc->frameRate, FrameRate::fps23_976);
    EXPECT_EQ(ntsc->sourceStartFrames, 86314); // 3600 × 24000/1001 + 0.5, cut
    // 10 s × 24000/1001 = 239.76, plus 0.5 and cut, gives 240.
    EXPECT_EQ(ntsc->durationFrames, 240);
    EXPECT_TRUE(ntsc->isDropFrame);
    EXPECT_EQ(ntsc->videoFormatName, "1080p2398");
    EXPECT_TRUE(ntsc->hasVideo);
    EXPECT_FALSE(ntsc->hasAudio);
    EXPECT_EQ(ntsc->audioSampleRate, 48000.0);

    const auto noRate = store.resolve("no rate");
    EXPECT_EQ(noRate->fileName, "Unknown");
    EXPECT_EQ(noRate->frameRate, std::nullopt);
    EXPECT_EQ(noRate->sourceStartFrames, 86400); // 24 fps assumed
    const auto noRange = store.resolve("no range");
    EXPECT_EQ(noRange->frameRate, std::nullopt);
    EXPECT_EQ(noRange->sourceStartFrames, 0);
    EXPECT_EQ(noRange->durationFrames, 0);
    EXPECT_FALSE(noRange->isDropFrame);
    EXPECT_TRUE(noRange->hasAudio);
    EXPECT_EQ(store.resolve("zero timescale")->frameRate, std::nullopt);
    // A frame duration of 1/23 gives 23 fps, which maps to no FrameRate value.
    EXPECT_EQ(store.resolve("unknown rate")->frameRate, std::nullopt);
    // A start beyond 64 bits of frames reads as missing; the load goes on.
    EXPECT_EQ(store.resolve("huge")->sourceStartFrames, 0);
    EXPECT_EQ(store.resolve("huge")->frameRate, FrameRate::fps25);
    EXPECT_FALSE(store.resolve("huge")->hasVideo);
    EXPECT_EQ(store.resolve("twice")->fileName, "second");
    // An asset whose archive does not decode may be the media of any identifier: one found
    // nowhere else is not absent, and asking for it says which collection did not decode.
    try {
        store.resolve("no identifier");
        ADD_FAILURE() << "media found nowhere taken for absent beside an asset that did not decode";
    } catch (const NotWholeError &error) {
        EXPECT_EQ(error.outcome().database, file.string());
        EXPECT_NE(std::string(error.what())
                      .find("its collection " + std::to_string(undecodable) +
                            " (FFAsset) does not decode"),
                  std::string::npos)
            << error.what();
        EXPECT_NE(std::string(error.what()).find("\"no identifier\""), std::string::npos);
    }

    // Resolving after clear returns nullopt instead of throwing, so the undecodable collection is
    // forgotten along with the assets.
    store.clear();
    EXPECT_EQ(store.count(), 0u);
    EXPECT_EQ(store.resolve("ntsc"), std::nullopt);
}

// Fractions accept repeated, leading and trailing slashes and explicit signs, but need exactly two
// integers, a nonzero denominator and no spaces or decimal points.
TEST(AssetStore, ParsesFractions) {
    const struct {
        const char *text;
        std::optional<std::pair<int64_t, int64_t>> expected;
    } cases[] = {
        {"1001/24000", std::pair<int64_t, int64_t>{1001, 24000}},
        {"1001//24000", std::pair<int64_t, int64_t>{1001, 24000}},
        {"/1/25/", std::pair<int64_t, int64_t>{1, 25}},
        {"+1/-2", std::pair<int64_t, int64_t>{1, -2}},
        {"100/2500/1", std::nullopt},
        {"24", std::nullopt},
        {"1/0", std::nullopt},
        {" 1/2", std::nullopt},
        {"1.5/2", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AssetStore::parseFraction(c.text), c.expected) << c.text;
    }
}

TEST(AssetStore, LoadsTheMediaDatabasesAtTheTopOfALibrary) {
    ScratchFolder folder;
    const auto bundle = SampleLibraryWriter::write(standardSampleLibrary(), folder.path());
    // The snapshot is taken before loading, so the comparison at the end shows that loading writes
    // nothing into the folder.
    const auto before = testing::snapshotFiles(folder.path());
    AssetStore store;
    store.loadAllAssets(bundle);
    // Day 1 only: the media of nested events are not searched.
    EXPECT_EQ(store.count(), 9u);
    const auto camera = store.resolve("MEDIA-A001C003-0001");
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->fileName, "A001C003_230512.mov");
    EXPECT_EQ(camera->sourceStartFrames, 86400);
    EXPECT_EQ(camera->frameRate, FrameRate::fps23_976);
    EXPECT_EQ(store.resolve("MEDIA-C003C002-0001"), std::nullopt);
    EXPECT_EQ(testing::snapshotFiles(folder.path()), before);
    // A bundle that does not exist surfaces as the filesystem library's error rather than as an
    // empty store.
    EXPECT_THROW(store.loadAllAssets(folder / "missing.fcpbundle"),
                 std::filesystem::filesystem_error);
}

} // namespace
} // namespace tandrel
