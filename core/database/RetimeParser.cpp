/*
 * Streams a retiming effect document through a delegate that keeps the names of the enclosing
 * parameters, so each curve sets speed, reverse or frame sampling by the parameter it sits in, and
 * gathers each keypoint's children into a time-map entry. `parse` runs that delegate over channel
 * data, and `find` walks a clip's children depth-first to the first retiming effect that has
 * channel data. The effective speed is the slope between exactly two keypoints. It is snapped to a
 * nearby fraction of small denominator by walking the convergents of its continued fraction.
 */
#include "core/database/RetimeParser.h"

#include "core/database/CollectionReads.h"
#include "core/database/CollectionVisits.h"
#include "core/database/EffectDocument.h"
#include "core/support/Numeric.h"
#include "core/support/TextSplit.h"
#include "core/support/UnicodeText.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace tandrel {

namespace {

constexpr std::string_view guardName = "FFRetimingVideoEffect channelData";

// The events of one retiming document. Curves set the values of the parameter that encloses
// them; keypoints are collected wherever they stand.
class RetimeDocumentReader : public XMLStreamParser::Delegate {
public:
    // Starts at normal speed, not reversed, floor sampling and no keypoints, so a document missing
    // any of these leaves that default.
    RetimeParser::RetimeValues result;

    void startElement(std::string_view name,
                      const XMLStreamParser::Attributes &attributes) override {
        // Text is gathered only from the latest element start, so the text read at an element's
        // end is its own and not a parent's.
        currentText_.clear();
        if (name == "parameter") {
            // Only a parameter that has a name is pushed; the innermost name is the one curves
            // below it apply to.
            if (auto parameter = attributes.find("name"); parameter && !attributes.empty()) {
                parameterStack_.emplace_back(*parameter);
            }
            return;
        }
        // A curve is applied at its start from its `value` attribute alone; its children and text
        // are not read.
        if (name == "curve") {
            applyCurve(attributes);
            return;
        }
        // Resets the fields each keypoint reads, so one that lacks a value or tangent gets 0 or -1
        // rather than the previous keypoint's.
        if (name == "keypoint") {
            inKeypoint_ = true;
            keypointTime_.clear();
            keypointValue_ = 0;
            inputTangent_ = -1;
            outputTangent_ = -1;
        }
    }

    void characters(std::string_view text) override { currentText_.append(text); }

    void endElement(std::string_view name) override {
        const std::string_view text = trimmingWhitespaceAndNewlines(currentText_);
        if (name == "parameter") {
            if (!parameterStack_.empty()) {
                parameterStack_.pop_back();
            }
        } else if (inKeypoint_) {
            // Keypoint children are read only between a keypoint's start and end; the time is kept
            // as text and parsed only when the keypoint ends.
            if (name == "time") {
                keypointTime_ = text;
            } else if (name == "value") {
                // A missing, unreadable or non-finite value becomes 0, and a tangent becomes -1.
                keypointValue_ = parseFiniteDouble(text).value_or(0);
            } else if (name == "inputTangentValue") {
                inputTangent_ = parseFiniteDouble(text).value_or(-1);
            } else if (name == "outputTangentValue") {
                outputTangent_ = parseFiniteDouble(text).value_or(-1);
            } else if (name == "keypoint") {
                appendKeypoint();
                inKeypoint_ = false;
            }
        }
        currentText_.clear();
    }

private:
    void applyCurve(const XMLStreamParser::Attributes &attributes) {
        // A curve outside any parameter gets the empty name and matches no case below.
        const std::string parameter = parameterStack_.empty() ? "" : parameterStack_.back();
        const auto text = attributes.find("value");
        const auto value = text ? parseFiniteDouble(*text) : std::nullopt;
        if (!value) {
            return;
        }
        if (parameter == "Speed") {
            result.speed = *value;
        } else if (parameter == "Reverse") {
            result.isReversed = *value != 0;
        } else if (parameter == "Frame Sampling") {
            // Frame sampling is stored only when the value converts to one of the four known
            // cases, e.g. 6 gives opticalFlow, while 3 or an unconvertible value keeps the
            // previous setting.
            const auto raw = truncateToInt64(*value);
            if (auto method =
                    raw ? RetimeParser::FrameSamplingMethod::fromRawValue(*raw) : std::nullopt) {
                result.frameSampling = *method;
            }
        }
    }

    // "numerator denominator [flags epoch]": a keypoint whose time does not read, or whose
    // time is not a finite number of seconds, is dropped.
    void appendKeypoint() {
        // Empty fields are skipped and any after the second are ignored, e.g. "3600 2400 1 0"
        // gives 3600/2400 = 1.5 s.
        const auto fields = splitNonEmpty(keypointTime_, " ");
        if (fields.size() < 2) {
            return;
        }
        const auto numerator = parseFiniteDouble(fields[0]);
        const auto denominator = parseFiniteDouble(fields[1]);
        // `!(d > 0)` drops a zero or negative denominator.
        if (!numerator || !denominator || !(*denominator > 0)) {
            return;
        }
        // The quotient of two finite numbers can still overflow, e.g. 1e308 / 1e-308, hence the
        // check below.
        const double seconds = *numerator / *denominator;
        if (!std::isfinite(seconds)) {
            return;
        }
        // The time becomes the timeline seconds and the value becomes the source seconds, in
        // document order.
        result.timeMapKeypoints.push_back({seconds, keypointValue_, inputTangent_, outputTangent_});
    }

    // The innermost parameter is last; curves consult only that one.
    std::vector<std::string> parameterStack_;
    std::string currentText_;
    bool inKeypoint_ = false;
    std::string keypointTime_;
    double keypointValue_ = 0;
    double inputTangent_ = -1;
    double outputTangent_ = -1;
};

} // namespace

std::optional<RetimeParser::FrameSamplingMethod>
RetimeParser::FrameSamplingMethod::fromRawValue(int64_t rawValue) {
    switch (rawValue) {
    case floor:
    case nearest:
    case frameBlending:
    case opticalFlow:
        return FrameSamplingMethod(static_cast<Case>(rawValue));
    default:
        return std::nullopt;
    }
}

// Two keypoints alone do not count, because only speed, reverse or more than two keypoints mark a
// clip as retimed.
bool RetimeParser::RetimeValues::isRetimed() const {
    return speed != 100.0 || isReversed || timeMapKeypoints.size() > 2;
}

bool RetimeParser::RetimeValues::isSpeedRamp() const {
    return timeMapKeypoints.size() > 2;
}

// A single keypoint is never a freeze frame.
bool RetimeParser::RetimeValues::isFreezeFrame() const {
    return timeMapKeypoints.size() >= 2 && std::abs(timeMapKeypoints.front().sourceSeconds -
                                                    timeMapKeypoints.back().sourceSeconds) < 0.001;
}

namespace {

// The fraction of denominator up to RetimeParser::maxSpeedDenominator that lies within
// `tolerance` of `value` (the one of smallest denominator), as the double nearest to it;
// nothing when none does. A fraction p/q within 1/(2q²) of a number is one of the convergents
// of its continued fraction, and the tolerance lies far below that for every denominator
// looked for: the convergents, in order, are the only candidates.
std::optional<double> nearbySimpleFraction(double value, double tolerance) {
    constexpr auto largest = static_cast<double>(RetimeParser::maxSpeedDenominator);
    // The first check bounds the first term and every numerator well inside int64. The second
    // keeps the tolerance under 1/(2q²) for q = 1000, that is 5e-7. NaN fails both checks through
    // the negations.
    if (!(std::abs(value) < 1e12) || !(tolerance < 0.5 / (largest * largest))) {
        return std::nullopt;
    }
    // Seeds of the convergent recurrence: numerator/denominator start as 1/0 and the previous pair
    // as 0/1, so the first term t gives t/1.
    double rest = value;
    int64_t numerator = 1;
    int64_t previousNumerator = 0;
    int64_t denominator = 0;
    int64_t previousDenominator = 1;
    for (;;) {
        const double whole = std::floor(rest);
        const auto term = static_cast<int64_t>(whole);
        // Stops before the next denominator, term·denominator + previous, would exceed the
        // maximum. The check is skipped at the first step, whose denominator is 1. Later terms are
        // at least 1.
        if (denominator != 0 &&
            term > (RetimeParser::maxSpeedDenominator - previousDenominator) / denominator) {
            return std::nullopt;
        }
        const int64_t nextNumerator = term * numerator + previousNumerator;
        const int64_t nextDenominator = term * denominator + previousDenominator;
        previousNumerator = std::exchange(numerator, nextNumerator);
        previousDenominator = std::exchange(denominator, nextDenominator);
        // One rounding from two exact integers: the double nearest to the fraction.
        const double fraction = static_cast<double>(numerator) / static_cast<double>(denominator);
        // Example: −0.5000000000001421 first gives −1/1, which is too far, then rest ≈
        // 2.0000000000006 gives term 2 and −1/2, within the tolerance, so −0.5 is returned.
        if (std::abs(value - fraction) <= tolerance) {
            return fraction;
        }
        const double part = rest - whole;
        // A remainder of zero means the value is exactly the last convergent, which already missed
        // the tolerance, so no fraction fits.
        if (part <= 0) {
            return std::nullopt;
        }
        rest = 1 / part;
    }
}

} // namespace

std::optional<double> RetimeParser::RetimeValues::effectiveSpeedRate() const {
    if (timeMapKeypoints.size() != 2) {
        return std::nullopt;
    }
    const auto &first = timeMapKeypoints[0];
    const auto &second = timeMapKeypoints[1];
    const double dt = second.timelineSeconds - first.timelineSeconds;
    // A later keypoint placed before or at the first one's timeline time also gives 0.
    if (!(dt > 0)) {
        return 0.0;
    }
    const double dv = second.sourceSeconds - first.sourceSeconds;
    const double speed = dv / dt;
    if (!std::isfinite(speed)) {
        return 0.0;
    }
    // How far the quotient may lie from the one of the values as written: each value and time
    // was rounded once when read, each difference and the quotient once more. Generously
    // bounded; fractions of the denominators looked for lie far further apart.
    constexpr double unit = std::numeric_limits<double>::epsilon();
    const double values = std::abs(first.sourceSeconds) + std::abs(second.sourceSeconds);
    const double times = std::abs(first.timelineSeconds) + std::abs(second.timelineSeconds);
    // Bounds the rounding as 4 ulps scaled by the magnitudes of the values, times and speed over
    // dt, per the reasoning above.
    const double tolerance = 4 * unit * ((values + std::abs(speed) * times) / dt + std::abs(speed));
    // Falls back to the raw quotient when no fraction of small denominator lies within the
    // tolerance.
    return nearbySimpleFraction(speed, tolerance).value_or(speed);
}

std::optional<double> RetimeParser::RetimeValues::effectiveSpeed() const {
    const std::optional<double> rate = effectiveSpeedRate();
    return rate ? std::optional(*rate * 100) : std::nullopt;
}

namespace {

std::optional<RetimeParser::RetimeValues> findBelow(int64_t clip, const CollectionSource &db,
                                                    int depth, CollectionVisits &visits) {
    // Levels beyond the limit end this branch with nothing and do not raise an error.
    if (depth > RetimeParser::maxDepth) {
        return std::nullopt;
    }
    for (int64_t child : CollectionReads::children(db, clip)) {
        const auto info = CollectionReads::kind(db, child);
        // Connected clips hang under "anchoredItems"; their effects belong to them, not to this
        // clip.
        if (info.name == "anchoredItems") {
            continue;
        }
        // Skips a collection already visited, so a reference cycle or shared child is searched
        // only once.
        if (!visits.enter(child)) {
            continue;
        }
        // An effect of this type without channel data does not end the search; its own children
        // are searched next.
        if (info.type == "FFRetimingVideoEffect") {
            const auto blob = CollectionReads::blob(db, child);
            if (const Bytes *channelData = blob ? blob->data("channelData") : nullptr) {
                return *db.decoded(child, *channelData, &RetimeParser::parse);
            }
        }
        if (auto found = findBelow(child, db, depth + 1, visits)) {
            return found;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<RetimeParser::RetimeValues>
RetimeParser::find(int64_t forClipPK, const CollectionSource &db, int depth) {
    CollectionVisits visits;
    // The clip itself is marked first, so a child that refers back to it is not searched again.
    visits.enter(forClipPK);
    return findBelow(forClipPK, db, depth, visits);
}

RetimeParser::RetimeValues RetimeParser::parse(std::span<const uint8_t> channelData) {
    RetimeDocumentReader reader;
    // The guard name is passed to EffectDocument::read with the data; failures there propagate to
    // the caller.
    EffectDocument::read(channelData, guardName, reader);
    return reader.result;
}

} // namespace tandrel
