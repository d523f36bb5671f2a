// A clip that the host writes as several stretches (where a connected clip, a role or a layer
// ends) burns at every frame the source frame it burns written whole, through the host's writer
// and the plug-in's reading of the document. A plug-in that reads none of the clip's own keys,
// like a document written without them, burns what it burnt before wherever a stretch starts
// on a whole frame of the timeline and of the source.

#include "core/database/RetimeParser.h"
#include "core/snapshot/SnapshotWriter.h"
#include "core/support/JsonText.h"
#include "core/support/JsonValue.h"
#include "plugin/FrameRecord.h"
#include "plugin/PluginSnapshot.h"
#include "plugin/SnapshotProvider.h"
#include "plugin/Timecoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace tandrel {
namespace {

using timecode::TimecodeFrameRate;

// A rate as a fraction, for exact frame arithmetic.
struct Fraction {
    int64_t num;
    int64_t den;
};

struct TimelineRate {
    const char *name;
    Fraction fps;
    TimecodeFrameRate rate;
};

const TimelineRate timelineRates[] = {
    {"24", {24, 1}, TimecodeFrameRate::fps24},
    {"25", {25, 1}, TimecodeFrameRate::fps25},
    {"29.97", {30000, 1001}, TimecodeFrameRate::fps29_97},
};

const FrameRate sourceRates[] = {FrameRate::fps23_976,  FrameRate::fps24, FrameRate::fps25,
                                 FrameRate::fps29_97df, FrameRate::fps50, FrameRate::fps59_94ndf};

struct Retime {
    const char *name;
    Fraction speed;
    bool reversed = false;
    bool ramp = false;
    // The speed as the library gives it: the quotient of a two-keypoint time map whose values
    // are decimal seconds (the source seconds of the clip's first and last frames, written as
    // the shortest decimals that read back as them), a negative speed by keypoints that run
    // down.
    bool decimalKeypoints = false;
};

const Retime retimes[] = {
    {"100 %", {1, 1}},
    {"50 %", {1, 2}},
    {"33.3 %", {333, 1000}},
    {"25 %", {1, 4}},
    {"150 %", {3, 2}},
    {"200 %", {2, 1}},
    {"-100 %", {1, 1}, true},
    {"-50 %", {1, 2}, true},
    {"ramp", {1, 1}, false, true},
    {"50 % by decimal keypoints", {1, 2}, false, false, true},
    {"-50 % by decimal keypoints", {-1, 2}, false, false, true},
    {"10 % by decimal keypoints", {1, 10}, false, false, true},
    {"12.5 % by decimal keypoints", {1, 8}, false, false, true},
};

// Timeline frames of each clip, and of the gap after it.
constexpr int64_t clipFrames = 16;
constexpr int64_t gapFrames = 5;

// Where the clips split, in timeline frames from the clip's start: at every frame offset into
// two stretches (also half a frame later), three and four.
std::vector<std::vector<double>> splits() {
    std::vector<std::vector<double>> result;
    for (int64_t k = 1; k < clipFrames; ++k) {
        const auto at = static_cast<double>(k);
        result.push_back({at});
        result.push_back({at + 0.5});
        const double later = static_cast<double>((k + clipFrames) / 2);
        if (later > at) {
            result.push_back({at, later});
            if (k > 1) {
                result.push_back({static_cast<double>(k / 2), at, later});
            }
        }
    }
    return result;
}

std::string describe(const std::vector<double> &at) {
    std::ostringstream text;
    text << "split at";
    for (const double frame : at) {
        text << ' ' << frame;
    }
    return text.str();
}

// The shortest decimal that reads back as `value`, as the editor writes a keypoint's value.
std::string decimal(double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// The speed the library gives a clip of the table whose time map runs at the retime's speed
// from 3604.92 s of its source at `fps` over the clip's timeline frames: read from the time
// map's document as the resolver reads it.
double decimalKeypointsSpeed(const Retime &retime, const TimelineRate &timeline, double fps) {
    const double first = 90123 / fps;
    const double last = first + static_cast<double>(retime.speed.num) /
                                    static_cast<double>(retime.speed.den) *
                                    static_cast<double>(clipFrames * timeline.fps.den) /
                                    static_cast<double>(timeline.fps.num);
    const std::string document = "<scene><parameter name=\"Time Map\"><curve>"
                                 "<keypoint><time>0 " +
                                 std::to_string(timeline.fps.num) + "</time><value>" +
                                 decimal(first) + "</value></keypoint><keypoint><time>" +
                                 std::to_string(clipFrames * timeline.fps.den) + " " +
                                 std::to_string(timeline.fps.num) + "</time><value>" +
                                 decimal(last) + "</value></keypoint></curve></parameter></scene>";
    const auto values = RetimeParser::parse(
        std::span(reinterpret_cast<const uint8_t *>(document.data()), document.size()));
    return values.effectiveSpeedRate().value();
}

// One clip of the table at timeline frame `start`: source from 8 s into media that starts at
// three hours, at the retime's speed, or on a curve at half speed for a third of the clip and
// at 1.5 for the rest.
EditEntry clip(const Retime &retime, FrameRate source, const TimelineRate &timeline, int64_t start,
               int index) {
    const double frame =
        static_cast<double>(timeline.fps.den) / static_cast<double>(timeline.fps.num);
    const double fps = source.fps();
    EditEntry entry{.clipName = "Clip " + std::to_string(index),
                    .timelineIn = static_cast<double>(start) * frame,
                    .timelineOut = static_cast<double>(start + clipFrames) * frame,
                    .sourceIn = 8,
                    .sourceStartTC = 3 * 3600 * static_cast<int64_t>(std::lround(fps)),
                    .frameRate = source,
                    .isReversed = retime.reversed};
    if (retime.ramp) {
        const double first = static_cast<double>(entry.sourceStartTC) / fps + entry.sourceIn;
        const int64_t bend = clipFrames / 3;
        entry.timeMapKeypoints = std::vector<TimeMapKeypoint>{
            {entry.timelineIn, first},
            {static_cast<double>(start + bend) * frame, first + 0.5 * bend / fps},
            {entry.timelineOut, first + (0.5 * bend + 1.5 * (clipFrames - bend)) / fps},
        };
    } else if (retime.decimalKeypoints) {
        entry.speedRate = decimalKeypointsSpeed(retime, timeline, fps);
    } else {
        entry.speedRate =
            static_cast<double>(retime.speed.num) / static_cast<double>(retime.speed.den);
    }
    return entry;
}

// The clip at timeline frame `start` cut into stretches starting at the given frames from it.
EditEntry split(EditEntry entry, int64_t start, const std::vector<double> &at,
                const TimelineRate &timeline) {
    const double frame =
        static_cast<double>(timeline.fps.den) / static_cast<double>(timeline.fps.num);
    double from = entry.timelineIn;
    for (const double offset : at) {
        const double to = (static_cast<double>(start) + offset) * frame;
        entry.displaySegments.push_back({.start = from, .end = to});
        from = to;
    }
    entry.displaySegments.push_back({.start = from, .end = entry.timelineOut});
    return entry;
}

// The document text the host writes for the clips, one after another.
std::string written(const std::vector<EditEntry> &clips) {
    TandrelSnapshot document;
    document.timelineID = "T";
    document.timelineName = "Retimes";
    document.libraryName = "L";
    document.timelineStartTimecode = "00:00:00:00";
    for (const EditEntry &entry : clips) {
        for (SnapshotEntry &converted : SnapshotWriter::snapshotEntries(entry)) {
            document.entries.push_back(std::move(converted));
        }
    }
    return encodeJsonText(Json(document));
}

// The document as a plug-in that knows none of the clip's own keys reads it, which is also the
// document a host that does not write them wrote: its other keys are the same.
PluginSnapshot withoutClipKeys(Json document) {
    for (Json &entry : document["entries"]) {
        for (const char *key : {"clipTlStart", "clipSrcStartFrame", "clipSrcTimeMapKeypoints"}) {
            entry.erase(key);
        }
    }
    return decodeJsonValue<PluginSnapshot>(document);
}

// The source frame burnt at each frame of the clip starting at timeline frame `start`.
std::vector<std::optional<int64_t>> burnt(const PluginSnapshot &snapshot, int64_t start,
                                          const TimelineRate &timeline) {
    std::vector<std::optional<int64_t>> frames;
    for (int64_t frame = start; frame < start + clipFrames; ++frame) {
        const PluginSnapshotEntry *entry =
            SnapshotProvider::lookup(frame, timeline.rate, snapshot.entries);
        if (entry == nullptr) {
            frames.emplace_back();
            continue;
        }
        frames.push_back(FrameRecord::build(*entry, frame, frame, timeline.rate,
                                            static_cast<uint64_t>(timeline.fps.num),
                                            static_cast<uint64_t>(timeline.fps.den))
                             .sourceFrameNumber);
    }
    return frames;
}

// Whether a stretch `at` timeline frames into the clip starts on a whole frame of the timeline
// and of the source: `at` and speed × at × source rate ÷ timeline rate are whole. On a curve,
// which carries source time, a whole timeline frame is enough.
bool startsOnWholeFrames(const Retime &retime, FrameRate source, const TimelineRate &timeline,
                         double at) {
    if (at != std::floor(at)) {
        return false;
    }
    if (retime.ramp) {
        return true;
    }
    const FrameRate::Rational rate = source.rational();
    const int64_t num = static_cast<int64_t>(at) * retime.speed.num * rate.num * timeline.fps.den;
    const int64_t den = retime.speed.den * rate.den * timeline.fps.num;
    return num % den == 0;
}

// Floor of a ÷ b for b > 0.
int64_t floorDivide(int64_t a, int64_t b) {
    return a / b - (a % b < 0 ? 1 : 0);
}

// The source frame a clip of constant speed shows `k` timeline frames after its start, by the
// rule the plug-in draws with, in exact arithmetic: floor(speed × k × source rate ÷ timeline
// rate + ½) frames on from its first frame (from the boundary after its last, reversed), within
// the frames the clip uses.
int64_t exactRule(const Retime &retime, FrameRate source, const TimelineRate &timeline,
                  const PluginSnapshotEntry &clipEntry, int64_t k) {
    const FrameRate::Rational rate = source.rational();
    const int64_t speedNum = retime.reversed ? -retime.speed.num : retime.speed.num;
    // speed × k × source ÷ timeline = num ÷ den (the table's numbers keep both within 2^50)
    const int64_t num = speedNum * k * rate.num * timeline.fps.den;
    const int64_t den = retime.speed.den * rate.den * timeline.fps.num;
    const int64_t start = clipEntry.srcStartFrame - (speedNum < 0 ? 1 : 0);
    int64_t frame = start + floorDivide(2 * num + den, 2 * den);
    if (clipEntry.usedSourceFrames) {
        frame =
            std::clamp(frame, clipEntry.usedSourceFrames->first, clipEntry.usedSourceFrames->last);
    }
    return frame;
}

bool hasClipKeys(const PluginSnapshotEntry &entry) {
    return entry.clipTlStart || entry.clipSrcStartFrame || entry.clipSrcTimeMapKeypoints;
}

// A clip written whole, and each clip's first stretch, carry none of the clip's keys; its other
// stretches carry the start, start frame and keypoints of the clip's entry when written whole.
void expectTheWholeClipsKeys(const PluginSnapshot &split, const PluginSnapshot &whole,
                             const std::string &config) {
    for (const PluginSnapshotEntry &entry : whole.entries) {
        EXPECT_FALSE(hasClipKeys(entry)) << config << ", " << entry.metadata.sourceClipName;
    }
    size_t clip = 0;
    for (size_t i = 0; i < split.entries.size(); ++i) {
        const PluginSnapshotEntry &entry = split.entries[i];
        if (i > 0 &&
            entry.metadata.sourceClipName != split.entries[i - 1].metadata.sourceClipName) {
            ++clip;
        }
        ASSERT_LT(clip, whole.entries.size()) << config;
        const PluginSnapshotEntry &clipEntry = whole.entries[clip];
        ASSERT_EQ(entry.metadata.sourceClipName, clipEntry.metadata.sourceClipName) << config;
        if (entry.tlStart == clipEntry.tlStart) {
            EXPECT_FALSE(hasClipKeys(entry)) << config << ", " << entry.metadata.sourceClipName;
            EXPECT_EQ(entry.srcStartFrame, clipEntry.srcStartFrame) << config;
            continue;
        }
        EXPECT_EQ(entry.clipTlStart, clipEntry.tlStart) << config;
        EXPECT_EQ(entry.clipSrcStartFrame, clipEntry.srcStartFrame) << config;
        EXPECT_EQ(entry.clipSrcTimeMapKeypoints, clipEntry.srcTimeMapKeypoints) << config;
    }
}

// Every speed and curve, from every source rate onto every timeline rate: each clip written
// whole, and split each way at every frame offset. A plug-in that counts from the clip's own
// keys burns the whole clip's frames at every frame; one that does not (or a document without
// them) still burns them in each stretch that starts on a whole timeline and source frame,
// which is what it burnt there before the keys were written. A clip of constant speed, its
// speed written or taken from decimal keypoints, burns at every frame what the exact rule
// gives, also at the half frames where a speed a bit off would round the other way.
TEST(SplitClip, BurnsTheSourceFramesOfTheWholeClipWhereverItIsSplit) {
    const std::vector<std::vector<double>> cuts = splits();
    for (const TimelineRate &timeline : timelineRates) {
        for (const FrameRate source : sourceRates) {
            for (const Retime &retime : retimes) {
                const std::string config = std::string(retime.name) + " of " +
                                           std::string(source.timecodeRateString()) + " on " +
                                           timeline.name;
                // One clip for each split, one after another on the timeline, written whole
                // into one document and split into another.
                std::vector<EditEntry> wholeClips;
                std::vector<EditEntry> splitClips;
                std::vector<int64_t> starts;
                for (const auto &at : cuts) {
                    const int64_t start =
                        7 + static_cast<int64_t>(starts.size()) * (clipFrames + gapFrames);
                    const int index = static_cast<int>(starts.size());
                    wholeClips.push_back(clip(retime, source, timeline, start, index));
                    splitClips.push_back(split(wholeClips.back(), start, at, timeline));
                    starts.push_back(start);
                }
                const PluginSnapshot whole = PluginSnapshot::decode(written(wholeClips));
                const Json splitDocument = parseJsonText(written(splitClips));
                const PluginSnapshot current = decodeJsonValue<PluginSnapshot>(splitDocument);
                const PluginSnapshot older = withoutClipKeys(splitDocument);
                ASSERT_EQ(whole.entries.size(), cuts.size()) << config;
                expectTheWholeClipsKeys(current, whole, config);

                int failures = 0;
                for (size_t i = 0; i < cuts.size() && failures < 3; ++i) {
                    const std::vector<double> &at = cuts[i];
                    const auto expected = burnt(whole, starts[i], timeline);
                    const auto frames = burnt(current, starts[i], timeline);
                    // What a reader without the clip's keys burns, where that is known to be
                    // right.
                    const bool anyOnWholeFrames =
                        std::any_of(at.begin(), at.end(), [&](double stretch) {
                            return startsOnWholeFrames(retime, source, timeline, stretch);
                        });
                    const auto olderFrames =
                        anyOnWholeFrames ? burnt(older, starts[i], timeline) : expected;
                    // The stretch each frame is in, by its start from the clip's start: one
                    // that starts inside a frame holds that frame.
                    double stretchStart = 0;
                    size_t next = 0;
                    for (int64_t f = 0; f < clipFrames; ++f) {
                        while (next < at.size() && std::floor(at[next]) <= static_cast<double>(f)) {
                            stretchStart = at[next++];
                        }
                        const size_t k = static_cast<size_t>(f);
                        if (!expected[k]) {
                            ++failures;
                            ADD_FAILURE() << config << ": frame " << f << " burns no source frame";
                        }
                        if (!retime.ramp && expected[k] != exactRule(retime, source, timeline,
                                                                     whole.entries[i], f)) {
                            ++failures;
                            ADD_FAILURE()
                                << config << ": frame " << f << " burns "
                                << expected[k].value_or(-1) << " where the exact rule gives "
                                << exactRule(retime, source, timeline, whole.entries[i], f);
                        }
                        if (frames[k] != expected[k]) {
                            ++failures;
                            ADD_FAILURE()
                                << config << ", " << describe(at) << ": frame " << f << " burns "
                                << frames[k].value_or(-1) << ", whole " << expected[k].value_or(-1);
                        }
                        if (startsOnWholeFrames(retime, source, timeline, stretchStart) &&
                            olderFrames[k] != expected[k]) {
                            ++failures;
                            ADD_FAILURE()
                                << config << ", " << describe(at) << ": frame " << f << " burns "
                                << olderFrames[k].value_or(-1) << " without the clip's keys, whole "
                                << expected[k].value_or(-1);
                        }
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace tandrel
