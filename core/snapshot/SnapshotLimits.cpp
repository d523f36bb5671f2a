/*
 * Runs the snapshot's bound checks. Each check throws DecodingError (dataCorrupted) with a message
 * naming the value and its bound, and under and underIndex add the key or index path as the error
 * passes out. tooLargeText formats sizes in whole-number tenths of MiB.
 */
#include "core/snapshot/SnapshotLimits.h"

#include "core/support/Numeric.h"

#include <cmath>
#include <string>

namespace tandrel {

namespace {

[[noreturn]] void reject(std::string detail) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, std::move(detail));
}

// Bounds and values are printed through the JSON library's number formatting, so messages show
// them as the document spells them.
std::string text(double value) {
    return Json(value).dump();
}

} // namespace

std::string SnapshotLimits::tooLargeText(std::uintmax_t bytes) {
    const auto megabytes = [](std::uintmax_t size) {
        // Tenths rounded up, so that a size past the bound never reads as the bound, in whole
        // numbers: no float formatting of the locale's.
        const std::uintmax_t tenths = (size * 10 + (std::uintmax_t{1} << 20) - 1) >> 20;
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
    };
    return "too large to burn in: " + megabytes(bytes) + " of snapshot, " +
           megabytes(maxFileBytes) + " at most";
}

double SnapshotLimits::framesPerSecond(int64_t num, int64_t den) {
    // A denominator of 0 falls back to 1, so 30000/0 reads as 30000 fps and checkFramesPerSecond
    // rejects it, while 0/0 reads as 0 fps.
    return static_cast<double>(num) / static_cast<double>(den < 2 ? 1 : den);
}

void SnapshotLimits::checkTime(const RationalTime &time) {
    if (time.timescale < 1) {
        reject("Timescale " + std::to_string(time.timescale) + " is not positive.");
    }
    // Exact: the value against the bound in units of the time's own timescale.
    const Int128 limit = static_cast<Int128>(maxSeconds) * time.timescale;
    const Int128 value = time.value;
    if (value > limit || value < -limit) {
        reject("Time " + std::to_string(time.value) + "/" + std::to_string(time.timescale) +
               " lies beyond " + text(maxSeconds) + " seconds.");
    }
}

void SnapshotLimits::checkSeconds(double seconds) {
    if (!(std::abs(seconds) <= maxSeconds)) {
        reject(text(seconds) + " seconds lie beyond " + text(maxSeconds) + " seconds.");
    }
}

void SnapshotLimits::checkFramesPerSecond(int64_t num, int64_t den) {
    if (!(std::abs(framesPerSecond(num, den)) <= maxFramesPerSecond)) {
        reject("Rate " + std::to_string(num) + "/" + std::to_string(den) + " exceeds " +
               text(maxFramesPerSecond) + " frames per second.");
    }
}

void SnapshotLimits::checkSpeed(double speed) {
    if (!(std::abs(speed) <= maxSpeed)) {
        reject("Speed " + text(speed) + " exceeds " + text(maxSpeed) + ".");
    }
}

void SnapshotLimits::checkSourceFrame(int64_t frame) {
    if (frame > maxSourceFrame || frame < -maxSourceFrame) {
        reject("Source frame " + std::to_string(frame) + " lies beyond " +
               std::to_string(maxSourceFrame) + ".");
    }
}

void SnapshotLimits::checkKeypoints(const std::vector<SnapshotTimeMapKeypoint> &keypoints) {
    for (std::size_t i = 0; i < keypoints.size(); ++i) {
        // A failing keypoint is reported under its index and then its key, for example "[2]" then
        // "sourceSeconds".
        underIndex(i, [&] {
            under("timelineSeconds", [&] { checkSeconds(keypoints[i].timelineSeconds); });
            under("sourceSeconds", [&] { checkSeconds(keypoints[i].sourceSeconds); });
        });
    }
}

void SnapshotLimits::checkStackedLayers(const std::vector<StackedLayerInfo> &layers) {
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const StackedLayerInfo &layer = layers[i];
        underIndex(i, [&] {
            if (layer.layerTimelineStart) {
                under("layerTimelineStart", [&] { checkSeconds(*layer.layerTimelineStart); });
            }
            if (layer.correctedSourceStart) {
                under("correctedSourceStart", [&] { checkSeconds(*layer.correctedSourceStart); });
            }
            // The rate is checked only when both parts are present, and a failure is reported
            // under sourceFpsNum.
            if (layer.sourceFpsNum && layer.sourceFpsDen) {
                under("sourceFpsNum",
                      [&] { checkFramesPerSecond(*layer.sourceFpsNum, *layer.sourceFpsDen); });
            }
        });
    }
}

} // namespace tandrel
