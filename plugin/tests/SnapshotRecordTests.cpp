/*
 * Tests how PluginSnapshot::decode reads JSON written from a host TandrelSnapshot. hostSnapshot
 * builds one fully populated host record, and each test encodes it to JSON and decodes it, or
 * first alters a copy through `changed`. `reads` reduces a decode to pass or fail. The tests check
 * four things: records re-encode exactly as the host wrote them, every text is cut to a bounded
 * size, optional or unknown members are tolerated while missing required ones are rejected, and
 * out-of-range time values fail with the coding path of the offending member.
 */
#include "core/snapshot/TandrelSnapshot.h"
#include "core/support/JsonText.h"
#include "plugin/BurnInText.h"
#include "plugin/LayoutText.h"
#include "plugin/PluginSnapshot.h"

#include <gtest/gtest.h>

#include <functional>

namespace tandrel {
namespace {

// A document as the host writes it, every optional member of the record present.
TandrelSnapshot hostSnapshot() {
    // Every optional member is set so the re-encoded entry can be compared with the host's key for
    // key, and so each one can be removed singly in the tolerance test.
    FCPMetadata metadata{{
        .sourceClipName = "A001",
        .sourceFileName = "A001.mov",
        .mediaIdentifier = "m1",
        .sourceTimecode = "",
        .sourceFrameNumber = 12,
        .projectTimecode = "",
        .frameRate = 24000.0 / 1001,
        .reelName = "R1",
        .cameraName = "A",
        .scene = "1",
        .shot = "2",
        .take = "3",
        .angle = "A cam",
        .notes = "n",
        .videoRole = "Video",
        .audioRoles = std::vector<std::string>{"Dialogue"},
        .clipDuration = "00:00:02:00",
        .clipType = ClipCategory::generator,
        .resolutionWidth = 1920,
        .resolutionHeight = 1080,
        .positionX = 1,
        .positionY = 2,
        .scaleX = 1.5,
        .scaleY = 1.5,
        .rotation = 90,
        .speedRate = 0.5,
        .isReversed = true,
        .isFreezeFrame = false,
        .isSpeedRamp = false,
        .appliedEffects = std::vector<std::string>{"Blur"},
        .hasStabilization = true,
        .hasRollingShutterFix = false,
        .markers = std::vector<MarkerInfo>{{"Act 1", MarkerType::chapter, "note"}},
        .stackedVideoClips = std::vector<std::string>{"B"},
        .activeRoleClips = std::map<std::string, ActiveRoleClip>{{"r", {"Dialogue", "A.wav"}}},
        .stackedLayers = std::vector<StackedLayerInfo>{{2, "R2", "4/5", "B.mov", "02:00:00:00", 48,
                                                        1.0, 10.0, 25, 1, "25"}},
    }};
    // The timeline stretch runs from 0 to 2 s at timescale 240000, at negative speed from source
    // frame 86400.
    SnapshotEntry entry{{
        .tlStart = {0, 240000},
        .tlEnd = {480000, 240000},
        .srcStartFrame = 86400,
        .srcSpeed = -0.5,
        .srcRate = "23.976",
        .srcFpsNum = 24000,
        .srcFpsDen = 1001,
        .srcTimeMapKeypoints = std::vector<SnapshotTimeMapKeypoint>{{0, 1.5}, {2, 2.5}},
        .srcRateUnresolved = true,
        // A stretch half a second into its clip.
        .clipTlStart = RationalTime{-120000, 240000},
        .clipSrcStartFrame = 86406,
        .clipSrcTimeMapKeypoints = std::vector<SnapshotTimeMapKeypoint>{{0, 1.75}, {2.5, 2.5}},
        .metadata = metadata,
    }};
    TandrelSnapshot snapshot;
    snapshot.timelineID = "T1";
    snapshot.timelineName = "Reel 1";
    snapshot.libraryName = "L";
    snapshot.timelineStartTimecode = "01:00:00:00";
    snapshot.updatedAt = 1767225600.25;
    snapshot.entries = {entry};
    snapshot.displayConfig.visiblePictureAspectRatio = 2.39;
    snapshot.displayConfig.hideOnGeneratorClips = true;
    return snapshot;
}

// Only DecodingError counts as a refusal; any other exception escapes and fails the calling test.
bool reads(const Json &document) {
    try {
        (void)PluginSnapshot::decode(document.dump());
        return true;
    } catch (const DecodingError &) {
        return false;
    }
}

// The document is taken by value, so each call alters a copy and the caller's base document stays
// intact across loop iterations.
Json changed(Json document, const char *pointer, const Json &value) {
    if (value.is_null()) {
        const Json::json_pointer path(pointer);
        // A null value means removal: for "/entries/0/srcRate" the parent pointer is "/entries/0"
        // and the erased key is "srcRate".
        document[path.parent_pointer()].erase(path.back());
    } else {
        // Assignment through the pointer replaces the member, or creates it if absent.
        document[Json::json_pointer(pointer)] = value;
    }
    return document;
}

TEST(PluginSnapshot, ReadsTheHostsDocumentAndWritesItsRecordsBackAlike) {
    const TandrelSnapshot host = hostSnapshot();
    const PluginSnapshot snapshot = PluginSnapshot::decode(encodeJsonText(Json(host)));
    EXPECT_EQ(snapshot.timelineID, "T1");
    EXPECT_EQ(snapshot.timelineStartTimecode, "01:00:00:00");
    // The host's display configuration leaves its elements as constructed, and these decode to two
    // elements.
    EXPECT_EQ(snapshot.displayConfig.elements.size(), 2u);
    EXPECT_EQ(snapshot.displayConfig.hideOnGeneratorClips, true);
    ASSERT_EQ(snapshot.entries.size(), 1u);
    const PluginSnapshotEntry &entry = snapshot.entries[0];
    // The host's enum values arrive as their names, and the plug-in keeps them as strings.
    EXPECT_EQ(entry.metadata.clipType, "generator");
    EXPECT_EQ(entry.metadata.markers->at(0).type, "chapter");
    // Same keys, order and optional members as the host's records.
    EXPECT_EQ(Json(entry).dump(), Json(host.entries[0]).dump());
    // Elements are compared as serialized text, so defaults filled in on decode must match what
    // the host writes.
    EXPECT_EQ(Json(snapshot.displayConfig.elements).dump(),
              Json(host.displayConfig.elements).dump());
}

// Each frame carries the snapshot's texts through its render state and text resolution: the
// plug-in keeps each as LayoutText bounds it, and a frame shows what it would show of the
// whole text.
TEST(PluginSnapshot, HoldsEveryTextToItsFirstBytes) {
    // 1 << 20 gives a 1 MiB string, far past the 1000-byte bound checked below.
    const std::string huge = std::string(1 << 20, 'x');
    TandrelSnapshot host = hostSnapshot();
    FCPMetadata &metadata = host.entries[0].metadata;
    metadata.sourceClipName = "Wide " + huge;
    metadata.cameraName = huge;
    metadata.audioRoles->push_back(huge);
    metadata.markers->at(0).text = huge;
    metadata.stackedLayers->at(0).sourceFileName = huge;
    // The map key itself is huge, so key cutting is exercised along with value cutting.
    metadata.activeRoleClips =
        std::map<std::string, ActiveRoleClip>{{"r" + huge, {"Dialogue", huge}}};
    // The role filter names the same huge key, so resolving only works if both keys are cut
    // identically.
    BurnInElement roles(MetadataField::roleText);
    roles.label = huge;
    roles.roleFilterUIDs = {"r" + huge};
    roles.roleDisplayMode = RoleDisplayMode::roleName;
    host.displayConfig.elements = {roles};

    const PluginSnapshot snapshot = PluginSnapshot::decode(encodeJsonText(Json(host)));
    // Walks the decoded snapshot. Each string must already be as LayoutText would hold it and at
    // most 1000 bytes, and each object key at most 1000 bytes.
    std::function<void(const Json &)> check = [&](const Json &value) {
        if (value.is_string()) {
            const auto &text = value.get_ref<const std::string &>();
            EXPECT_EQ(LayoutText(text).text(), text);
            EXPECT_LE(text.size(), 1000u);
        }
        for (const auto &[key, member] : value.items()) {
            EXPECT_LE(key.size(), 1000u);
            // Iterating a primitive yields the value itself, so recursing without this guard would
            // never end.
            if (value.is_structured()) {
                check(member);
            }
        }
    };
    check(Json(snapshot));
    const TandrelMetadata &held = snapshot.entries[0].metadata;
    // The held name is exactly what a frame would show of the full "Wide " + huge text.
    EXPECT_EQ(LayoutText(held.sourceClipName).text(), LayoutText("Wide " + huge).text());
    // Keys cut alike still find each other.
    const auto text = BurnInText::resolve(snapshot.displayConfig.elements[0], held, false, {});
    ASSERT_TRUE(text);
    EXPECT_EQ(LayoutText(*text).text(), LayoutText(huge + " Dialogue").text());
    // Only the label was cut, when the snapshot was decoded; the role name survives whole at the
    // end of the joined text.
    EXPECT_TRUE(text->ends_with(" Dialogue"));
}

TEST(PluginSnapshot, ToleratesWhatTheHostMayAddOrLeaveOut) {
    const Json document = Json(hostSnapshot());
    // Values outside the host's enums, or spelt differently, are kept as given rather than
    // rejected.
    Json tolerant = changed(document, "/entries/0/metadata/clipType", "multicamAngle");
    tolerant = changed(tolerant, "/entries/0/metadata/markers/0/type", "Chapter");
    // The display configuration is replaced with one element carrying only its field, plus a
    // member the plug-in does not know.
    tolerant = changed(tolerant, "/displayConfig",
                       {{"elements", {{{"field", "stackedLayerReel"}}}}, {"unknown", 1}});
    const PluginSnapshot snapshot = PluginSnapshot::decode(tolerant.dump());
    EXPECT_EQ(snapshot.entries[0].metadata.clipType, "multicamAngle");
    EXPECT_EQ(snapshot.entries[0].metadata.markers->at(0).type, "Chapter");
    const BurnInElement &element = snapshot.displayConfig.elements.at(0);
    // The missing labels are filled with the field's defaults.
    EXPECT_EQ(element.label, "REEL");
    EXPECT_EQ(element.secondaryLabel, "SRC FRM#");
    // An absent aspect ratio decodes as an empty optional.
    EXPECT_FALSE(snapshot.displayConfig.visiblePictureAspectRatio);

    // Each member is removed alone from the intact document, and each such document must still
    // decode.
    for (const char *optional :
         {"/entries/0/srcTimeMapKeypoints", "/entries/0/srcRateUnresolved",
          "/entries/0/clipTlStart", "/entries/0/clipSrcStartFrame",
          "/entries/0/clipSrcTimeMapKeypoints", "/entries/0/metadata/sourceFileName",
          "/entries/0/metadata/sourceFrameNumber",
          "/entries/0/metadata/stackedLayers/0/sourceFpsDen", "/displayConfig/id",
          "/displayConfig/name", "/displayConfig/isBuiltIn"}) {
        EXPECT_TRUE(reads(changed(document, optional, nullptr))) << optional;
    }
    // Removing any one of these must make the decode fail.
    for (const char *required :
         {"/schemaVersion", "/timelineID", "/libraryName", "/updatedAt", "/entries",
          "/displayConfig/elements", "/entries/0/tlStart", "/entries/0/srcRate",
          "/entries/0/metadata", "/entries/0/metadata/sourceClipName",
          "/entries/0/metadata/frameRate", "/entries/0/metadata/markers/0/type",
          "/entries/0/metadata/stackedLayers/0/videoLaneNumber",
          "/entries/0/metadata/activeRoleClips/r/roleName"}) {
        EXPECT_FALSE(reads(changed(document, required, nullptr))) << required;
    }
    // A number where a string is expected fails even for a member whose string values are not
    // restricted.
    EXPECT_FALSE(reads(changed(document, "/entries/0/metadata/clipType", 3)));
}

TEST(PluginSnapshot, RejectsValuesTheFrameArithmeticCannotCarry) {
    const Json document = Json(hostSnapshot());
    // One mutation of the intact document, and the coding path the resulting failure must report.
    struct Case {
        const char *pointer;
        Json value;
        const char *path; // of the failure; nothing for a value that is accepted
    };
    // The boundary pairs show the limits: a tlStart of -8640000 s is accepted and -8640001 s is
    // not, at timescale 1 or as the equivalent value at 240000. A srcFpsNum of 0 is accepted, but
    // a stacked layer's sourceFpsNum of 1000000 is not.
    const Case cases[] = {
        {"/entries/0/tlStart/timescale", 0, "entries[0].tlStart"},
        {"/entries/0/tlEnd/timescale", -240000, "entries[0].tlEnd"},
        {"/entries/0/tlEnd/value", 2073600000001LL * 1000, "entries[0].tlEnd"},
        {"/entries/0/tlEnd/value", INT64_MAX, "entries[0].tlEnd"},
        {"/entries/0/tlEnd", {{"value", 8640000LL * 240000}, {"timescale", 240000}}, nullptr},
        {"/entries/0/tlStart", {{"value", -8640000LL}, {"timescale", 1}}, nullptr},
        {"/entries/0/tlStart", {{"value", -8640001LL}, {"timescale", 1}}, "entries[0].tlStart"},
        {"/entries/0/srcSpeed", 1e300, "entries[0].srcSpeed"},
        {"/entries/0/srcSpeed", -1e6, nullptr},
        {"/entries/0/srcStartFrame", INT64_MIN, "entries[0].srcStartFrame"},
        {"/entries/0/srcStartFrame", 8640000000LL, nullptr},
        {"/entries/0/srcFpsNum", INT64_MAX, "entries[0].srcFpsNum"},
        {"/entries/0/srcFpsNum", 0, nullptr},
        // A denominator below 2 counts as 1: 24000 frames per second.
        {"/entries/0/srcFpsDen", 0, "entries[0].srcFpsNum"},
        {"/entries/0/srcTimeMapKeypoints/1/sourceSeconds", 1e300,
         "entries[0].srcTimeMapKeypoints[1].sourceSeconds"},
        {"/entries/0/srcTimeMapKeypoints/0/timelineSeconds", -1e7,
         "entries[0].srcTimeMapKeypoints[0].timelineSeconds"},
        {"/entries/0/clipTlStart/timescale", 0, "entries[0].clipTlStart"},
        {"/entries/0/clipTlStart",
         {{"value", -8640001LL}, {"timescale", 1}},
         "entries[0].clipTlStart"},
        {"/entries/0/clipSrcStartFrame", INT64_MIN, "entries[0].clipSrcStartFrame"},
        {"/entries/0/clipSrcStartFrame", -8640000000LL, nullptr},
        {"/entries/0/clipSrcTimeMapKeypoints/1/sourceSeconds", 1e300,
         "entries[0].clipSrcTimeMapKeypoints[1].sourceSeconds"},
        {"/entries/0/metadata/stackedLayers/0/layerTimelineStart", 1e300,
         "entries[0].metadata.stackedLayers[0].layerTimelineStart"},
        {"/entries/0/metadata/stackedLayers/0/correctedSourceStart", -1e300,
         "entries[0].metadata.stackedLayers[0].correctedSourceStart"},
        {"/entries/0/metadata/stackedLayers/0/sourceFpsNum", 1000000,
         "entries[0].metadata.stackedLayers[0].sourceFpsNum"},
    };
    for (const Case &c : cases) {
        const std::string text = changed(document, c.pointer, c.value).dump();
        try {
            (void)PluginSnapshot::decode(text);
            // A successful decode is correct only for cases that expect no failure path.
            EXPECT_EQ(c.path, nullptr) << c.pointer << " = " << c.value;
        } catch (const DecodingError &error) {
            ASSERT_NE(c.path, nullptr) << c.pointer << " = " << c.value << ": " << error.what();
            // The path names the failing member in dotted form with bracketed array indices, not
            // the JSON pointer that was changed.
            EXPECT_EQ(error.codingPath(), c.path);
            EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        }
    }
    // Truncated JSON text also surfaces as DecodingError rather than as a parser's own exception.
    EXPECT_THROW((void)PluginSnapshot::decode("{\"schemaVersion\":"), DecodingError);
}

} // namespace
} // namespace tandrel
