/*
 * Groups a snapshot's entries into runs that show one clip, and gives every entry of a run the
 * source frame range of the whole run. `assign` walks the vector once, growing a run while
 * `continues` accepts the next entry against the run's first entry and the one before it. It then
 * asks `of` for the range over the time from the first entry's clip start to the last entry's end.
 * `of` builds that range through `SourceFrameRange::Builder`, either from one straight line at the
 * clip's speed or from the retime curve, segment by segment.
 */
#include "plugin/ClipSourceFrames.h"

#include "core/snapshot/SnapshotLimits.h"
#include "plugin/FrameRecord.h"

#include <cmath>
#include <limits>

namespace tandrel {

namespace {

// Entry times are rounded to 1/240000 s, offsets between them thus to twice that.
constexpr double timeTolerance = 2.0 / RationalTime::snapshotTimescale;

// Signed: negative when `to` lies before `from`.
double secondsBetween(const RationalTime &from, const RationalTime &to) {
    return to.seconds() - from.seconds();
}

// Whether `next`, right after `previous`, continues the clip whose first entry is `first`.
bool continues(const PluginSnapshotEntry &first, const PluginSnapshotEntry &previous,
               const PluginSnapshotEntry &next) {
    // Timing is checked against the previous entry, everything else against the run's first, so a
    // run ends at any gap or overlap, or at any change of speed, rate, source, or
    // curve-versus-line.
    if (!(next.tlStart == previous.tlEnd) || next.srcSpeed != first.srcSpeed ||
        next.srcRate != first.srcRate || next.srcFpsNum != first.srcFpsNum ||
        next.srcFpsDen != first.srcFpsDen || next.srcRateUnresolved != first.srcRateUnresolved ||
        next.metadata.sourceClipName != first.metadata.sourceClipName ||
        next.metadata.sourceFileName != first.metadata.sourceFileName ||
        next.metadata.mediaIdentifier != first.metadata.mediaIdentifier ||
        next.srcTimeMapKeypoints.has_value() != first.srcTimeMapKeypoints.has_value()) {
        return false;
    }
    // Measured from the run's first entry, not the previous one, so the rounding of each entry's
    // start cannot add up along a long run.
    const double offset = secondsBetween(first.tlStart, next.tlStart);
    if (first.srcTimeMapKeypoints) {
        // The same curve, measured from the later start.
        const auto &a = *first.srcTimeMapKeypoints;
        const auto &b = *next.srcTimeMapKeypoints;
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Source seconds must match exactly. Timeline seconds must match once shifted by the
            // offset: a keypoint at 2.0 s in the first entry is expected at 0.5 s in an entry
            // starting 1.5 s later.
            if (a[i].sourceSeconds != b[i].sourceSeconds ||
                !(std::abs(a[i].timelineSeconds - offset - b[i].timelineSeconds) <=
                  timeTolerance)) {
                return false;
            }
        }
        return true;
    }
    // The same line, up to the half frame of rounding of each entry's start.
    const double fps = SnapshotLimits::framesPerSecond(first.srcFpsNum, first.srcFpsDen);
    // Example: srcStartFrame 100, speed 0.5, 24 fps, 10 s later gives 220. An entry starting at
    // 220 passes, because the allowance is half a frame plus the time tolerance in frames.
    const double expected =
        static_cast<double>(first.srcStartFrame) + first.srcSpeed * fps * offset;
    return std::abs(static_cast<double>(next.srcStartFrame) - expected) <=
           0.5 + std::abs(first.srcSpeed) * fps * timeTolerance;
}

} // namespace

void ClipSourceFrames::assign(std::vector<PluginSnapshotEntry> &entries) {
    // `end` is always past `start`, so every entry lands in exactly one run; an empty vector does
    // nothing.
    for (std::size_t start = 0; start < entries.size();) {
        std::size_t end = start + 1;
        while (end < entries.size() && continues(entries[start], entries[end - 1], entries[end])) {
            ++end;
        }
        // From the start of the first entry's clip, which it names when it starts inside it.
        const PluginSnapshotEntry &first = entries[start];
        // The length may start before the first entry's own start. A length of zero or less gives
        // every entry of the run no range.
        const auto range = of(first, secondsBetween(first.clipStart(), entries[end - 1].tlEnd));
        for (std::size_t i = start; i < end; ++i) {
            entries[i].usedSourceFrames = range;
        }
        start = end;
    }
}

std::optional<SourceFrameRange> ClipSourceFrames::of(const PluginSnapshotEntry &first,
                                                     double seconds) {
    // Also catches NaN.
    if (!(seconds > 0)) {
        return std::nullopt;
    }
    const double fps = SnapshotLimits::framesPerSecond(first.srcFpsNum, first.srcFpsDen);
    SourceFrameRange::Builder used;
    const auto &keypoints = first.clipKeypoints();
    // None or one keypoint: a straight line. Example: first frame 100, speed 2, 1 s at 24 fps
    // gives 100 to 148; speed 0 holds 100.
    if (!keypoints || keypoints->size() < 2) {
        const double start = static_cast<double>(first.clipStartFrame());
        const double end = start + first.srcSpeed * seconds * fps;
        start == end ? used.holding(start) : used.moving(start, end);
        return used.range();
    }
    // The curve from keypoint to keypoint, cut to the clip's [0, seconds).
    const auto stretch = [&](double from, double to) {
        // Anything before the clip's start or past its length is cut away; a segment left empty
        // adds nothing.
        from = std::max(from, 0.0);
        to = std::min(to, seconds);
        if (!(from < to)) {
            return;
        }
        const double a = FrameRecord::interpolatedSourceSeconds(*keypoints, from) * fps;
        const double b = FrameRecord::interpolatedSourceSeconds(*keypoints, to) * fps;
        a == b ? used.holding(a) : used.moving(a, b);
    };
    constexpr double infinity = std::numeric_limits<double>::infinity();
    stretch(-infinity, keypoints->front().timelineSeconds);
    for (std::size_t i = 0; i + 1 < keypoints->size(); ++i) {
        const double from = (*keypoints)[i].timelineSeconds;
        const double to = (*keypoints)[i + 1].timelineSeconds;
        // One backward step drops the whole range, even stretches the builder already took.
        if (to < from) {
            return std::nullopt;
        }
        stretch(from, to);
    }
    // Past the last keypoint the curve holds its last source second.
    stretch(keypoints->back().timelineSeconds, infinity);
    return used.range();
}

} // namespace tandrel
