/*
 * Tests the JSON form of TandrelSnapshot against a sample host document. Decoding and re-encoding
 * must reproduce the same text, with or without the optional drop-frame flag. A missing or wrongly
 * typed required key, or a wrongly typed optional one, rejects the whole document, while nulls in
 * optional fields and unknown keys do not. Encoding throws on any non-finite number.
 */
#include "core/snapshot/TandrelSnapshot.h"
#include "core/support/JsonText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tandrel {
namespace {

// A document as the host writes it: one entry with keypoints, and a clip with an unresolved
// rate in two stretches, the second of which names where the clip starts.
constexpr const char *document = R"({
  "schemaVersion": 8, "timelineID": "/L.fcpbundle/E/CurrentVersion.fcpevent#42",
  "timelineName": "Reel 1", "libraryName": "L", "timelineStartTimecode": "01:00:00:00",
  "timelineDropFrame": false, "updatedAt": 1767225600.25,
  "entries": [
    {"tlStart": {"value": 0, "timescale": 240000}, "tlEnd": {"value": 480000, "timescale": 240000},
     "srcStartFrame": 86400, "srcSpeed": 1.0, "srcRate": "23.976", "srcFpsNum": 24000,
     "srcFpsDen": 1001,
     "srcTimeMapKeypoints": [{"timelineSeconds": 0.0, "sourceSeconds": 1.5}],
     "metadata": {"sourceClipName": "A", "sourceTimecode": "", "projectTimecode": "",
                  "frameRate": 23.976023976023978, "isReversed": false}},
    {"tlStart": {"value": 480000, "timescale": 240000},
     "tlEnd": {"value": 720000, "timescale": 240000},
     "srcStartFrame": 48, "srcSpeed": -1.0, "srcRate": "24", "srcFpsNum": 24, "srcFpsDen": 1,
     "srcRateUnresolved": true,
     "metadata": {"sourceClipName": "B", "sourceTimecode": "", "projectTimecode": "",
                  "frameRate": 24.0}},
    {"tlStart": {"value": 720000, "timescale": 240000},
     "tlEnd": {"value": 960000, "timescale": 240000},
     "srcStartFrame": 24, "srcSpeed": -1.0, "srcRate": "24", "srcFpsNum": 24, "srcFpsDen": 1,
     "srcRateUnresolved": true,
     "clipTlStart": {"value": 480000, "timescale": 240000}, "clipSrcStartFrame": 48,
     "metadata": {"sourceClipName": "B", "sourceTimecode": "", "projectTimecode": "",
                  "frameRate": 24.0, "stackedVideoClips": ["Title"]}}
  ],
  "displayConfig": {"id": "0A0B0C0D-0000-4000-8000-000000000001", "name": "QC",
                    "isBuiltIn": false, "elements": [], "hideOnGeneratorClips": true}
})";

// Only DecodingError counts as a rejection; any other exception escapes and fails the test.
bool reads(const Json &json) {
    try {
        (void)json.get<TandrelSnapshot>();
        return true;
    } catch (const DecodingError &) {
        return false;
    }
}

TEST(TandrelSnapshot, ReadsAndWritesBackTheSameDocument) {
    const Json original = parseJsonText(document);
    const TandrelSnapshot snapshot = original.get<TandrelSnapshot>();
    ASSERT_EQ(snapshot.entries.size(), 3u);
    EXPECT_EQ(snapshot.entries[0].tlEnd, (RationalTime{480000, 240000}));
    // 480000 / 240000 gives exactly 2.0 seconds.
    EXPECT_EQ(snapshot.entries[0].tlEnd.seconds(), 2.0);
    EXPECT_EQ(snapshot.entries[0].srcTimeMapKeypoints->size(), 1u);
    // Entry 0 has no srcRateUnresolved key, while entry 1 sets it.
    EXPECT_FALSE(snapshot.entries[0].srcRateUnresolved);
    EXPECT_EQ(snapshot.entries[1].srcRateUnresolved, true);
    EXPECT_FALSE(snapshot.entries[1].srcTimeMapKeypoints);
    EXPECT_FALSE(snapshot.entries[1].clipTlStart || snapshot.entries[1].clipSrcStartFrame);
    // Entry 2 is the second stretch of clip B, so its clipTlStart is entry 1's start, 480000.
    EXPECT_EQ(snapshot.entries[2].clipTlStart, snapshot.entries[1].tlStart);
    EXPECT_EQ(snapshot.entries[2].clipSrcStartFrame, 48);
    EXPECT_FALSE(snapshot.entries[2].clipSrcTimeMapKeypoints);
    EXPECT_EQ(snapshot.displayConfig.hideOnGeneratorClips, true);
    EXPECT_EQ(snapshot.timelineDropFrame, false);
    // The re-encoded text must match the parsed document exactly, so no key is added, dropped or
    // reformatted.
    EXPECT_EQ(encodeJsonText(Json(snapshot)), original.dump());

    // The drop-frame flag is optional: without it the document still reads, and stays without.
    Json withoutFlag = original;
    withoutFlag.erase("timelineDropFrame");
    const TandrelSnapshot unflagged = withoutFlag.get<TandrelSnapshot>();
    EXPECT_EQ(unflagged.timelineDropFrame, std::nullopt);
    EXPECT_EQ(encodeJsonText(Json(unflagged)), withoutFlag.dump());
}

TEST(TandrelSnapshot, AMissingOrWrongRequiredKeyRejectsTheWholeDocument) {
    struct Case {
        const char *pointer;
        Json value; // null erases the key
    };
    // Among these, 2147483648 is one past the largest 32-bit signed value, 1.5 is not a whole
    // frame, and "1" is a string where a number is expected. The optional keys at the end are also
    // rejected when their type is wrong.
    const Case cases[] = {
        {"/schemaVersion", nullptr},
        {"/libraryName", nullptr},
        {"/updatedAt", nullptr},
        {"/updatedAt", "2026-01-01"},
        {"/entries", nullptr},
        {"/displayConfig", nullptr},
        {"/displayConfig/elements", nullptr},
        {"/entries/1/metadata", nullptr},
        {"/entries/1/tlEnd/timescale", nullptr},
        {"/entries/1/tlEnd/timescale", 2147483648LL},
        {"/entries/1/srcStartFrame", 1.5},
        {"/entries/1/srcFpsDen", "1"},
        {"/entries/0/srcTimeMapKeypoints/0/sourceSeconds", nullptr},
        {"/entries/0/srcTimeMapKeypoints", Json::object()},
        {"/entries/1/srcRateUnresolved", "true"},
        {"/entries/1/metadata/clipType", "clip"},
        {"/entries/2/clipTlStart/timescale", nullptr},
        {"/entries/2/clipSrcStartFrame", 1.5},
        {"/entries/2/clipSrcTimeMapKeypoints", Json::object()},
        {"/timelineDropFrame", "true"},
    };
    for (const Case &c : cases) {
        Json json = parseJsonText(document);
        const Json::json_pointer pointer(c.pointer);
        if (c.value.is_null()) {
            // A null value means the last token is erased from its parent object, so the key is
            // missing rather than null.
            json[pointer.parent_pointer()].erase(pointer.back());
        } else {
            // Assigning through the pointer creates the key if it is missing, as with
            // metadata/clipType.
            json[pointer] = c.value;
        }
        EXPECT_FALSE(reads(json)) << c.pointer << " = " << c.value.dump();
    }

    // As the counterpart of the cases above, a null optional value, an empty keypoint list, a
    // missing clip start frame and an unknown top-level key still read.
    Json json = parseJsonText(document);
    json["entries"][1]["srcRateUnresolved"] = nullptr;
    json["entries"][0]["srcTimeMapKeypoints"] = Json::array();
    json["entries"][2]["clipTlStart"] = nullptr;
    json["entries"][2].erase("clipSrcStartFrame");
    json["future"] = {{"x", 1}};
    EXPECT_TRUE(reads(json));
}

TEST(TandrelSnapshot, ANonFiniteNumberFailsTheWholeEncoding) {
    TandrelSnapshot snapshot = parseJsonText(document).get<TandrelSnapshot>();
    snapshot.entries[0].srcTimeMapKeypoints->front().sourceSeconds = std::nan("");
    // The conversion itself throws, so no document is produced for a NaN keypoint.
    EXPECT_THROW((void)Json(snapshot), EncodingError);
    snapshot = parseJsonText(document).get<TandrelSnapshot>();
    // A top-level field is checked too: an infinite updatedAt fails just as the nested NaN did.
    snapshot.updatedAt = INFINITY;
    EXPECT_THROW((void)Json(snapshot), EncodingError);
}

} // namespace
} // namespace tandrel
