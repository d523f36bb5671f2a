#pragma once

#include "core/database/CollectionSource.h"
#include "core/model/TimeMapKeypoint.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tandrel {

// Reads a clip's retiming effect: its speed, reverse flag, frame sampling and the keypoints of
// its time map. The keypoints are the document's own: `timelineSeconds` is the keypoint's
// time in the clip's own time (the time its "clippedRange" is given in, neither the timeline's
// absolute time nor an offset from the clip's place on it) and `sourceSeconds` the media time
// it shows there. A clip without the effect plays at normal speed; one whose effect document
// does not read fails its reading, as any collection of it that does not decode.
struct RetimeParser {
    using TimeMapKeypoint = tandrel::TimeMapKeypoint;

    // How frames are sampled at speeds that do not divide evenly.
    class FrameSamplingMethod {
    public:
        enum Case : uint8_t { floor = 0, nearest = 1, frameBlending = 2, opticalFlow = 6 };

        constexpr FrameSamplingMethod(Case value) : value_(value) {}
        constexpr operator Case() const { return value_; }
        constexpr int rawValue() const { return value_; }
        // Nothing for any other value (3, 4, 5, negative, 7 and above).
        static std::optional<FrameSamplingMethod> fromRawValue(int64_t rawValue);

    private:
        Case value_;
    };

    struct RetimeValues {
        // Percent; 100 is normal speed.
        double speed = 100.0;
        bool isReversed = false;
        // In document order, neither sorted nor de-duplicated.
        std::vector<TimeMapKeypoint> timeMapKeypoints = {};
        FrameSamplingMethod frameSampling = FrameSamplingMethod::floor;

        bool isRetimed() const;
        bool isSpeedRamp() const;
        // The first and last keypoints show the same source time (within 1 ms).
        bool isFreezeFrame() const;
        // With exactly two keypoints, the speed between them as a fraction of normal speed (1
        // normal, −0.5 half speed backwards): 0 when they share a timeline time, or when the
        // quotient is not a finite number. The keypoints' times are fractions and their values
        // decimal seconds, both read as doubles, whose rounding the quotient carries
        // (3604.92 s → 3604.12 s over 1.6 s gives −0.5000000000001421): a quotient within
        // that rounding of a fraction of small denominator (at most maxSpeedDenominator) is
        // that fraction, so that a frame at an exact half frame rounds as the speed the editor
        // set does, not as the noise says.
        std::optional<double> effectiveSpeedRate() const;
        // The same in percent; 100 is normal speed.
        std::optional<double> effectiveSpeed() const;

        friend bool operator==(const RetimeValues &, const RetimeValues &) = default;
    };

    // The largest denominator of a speed taken for the fraction it is near: a tenth of a
    // percent, and any fraction of a smaller denominator (an eighth, a third).
    static constexpr int64_t maxSpeedDenominator = 1000;

    // Effects deeper than this below the clip are not searched (a direct child is level 1, and
    // the search of depth `maxDepth` lists level `maxDepth + 1`).
    static constexpr int maxDepth = 7;

    // The first retiming effect below the clip, depth-first in child order, leaving out
    // connected clips; nothing when there is none. An effect with channel data ends the search.
    // Fails with NotWholeError, naming the effect's collection, when its document does not read
    // (see `parse`).
    static std::optional<RetimeValues> find(int64_t forClipPK, const CollectionSource &db,
                                            int depth = 0);
    // Fails with EffectDocumentError when the entity guard or the parser refuses the document,
    // it is not UTF-8, or not well-formed (cut short, a control character).
    static RetimeValues parse(std::span<const uint8_t> channelData);
};

} // namespace tandrel
