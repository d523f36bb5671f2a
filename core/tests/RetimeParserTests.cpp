/*
 * Exercises RetimeParser on retime documents written as XML strings and on effects stored in event
 * databases. parse feeds raw bytes to RetimeParser::parse, which yields RetimeValues: speed,
 * reversal, frame sampling method and time-map keypoints. The tests then check the answers derived
 * from those values (retimed, ramp, freeze, effective speed) and how a two-keypoint speed is taken
 * as a fraction. RetimeParser::find searches the collections below a clip in a GeneratedLibrary or
 * HandMadeEvent database. It returns the retime it reaches, returns none, or throws when a
 * document there is refused.
 */
#include "core/database/EffectDocument.h"
#include "core/database/RetimeParser.h"
#include "core/tests/ClipFixture.h"
#include "core/tests/XMLFixture.h"
#include "samples/SampleLibrary.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <iomanip>

namespace tandrel {

// Lets GoogleTest print a keypoint in failure messages as (timeline -> source, input tangent,
// output tangent) instead of as raw bytes.
void PrintTo(const TimeMapKeypoint &k, std::ostream *out) {
    *out << "(" << k.timelineSeconds << " -> " << k.sourceSeconds << ", " << k.inputTangentValue
         << ", " << k.outputTangentValue << ")";
}

namespace {

using Method = RetimeParser::FrameSamplingMethod;
using Values = RetimeParser::RetimeValues;
using testing::GeneratedLibrary;
using testing::HandMadeEvent;
using P = PlistValue;

// Hands the string's bytes to the parser as a span over its own storage, without a copy, so
// document must outlive the call.
Values parse(const std::string &document) {
    return RetimeParser::parse(
        std::span(reinterpret_cast<const uint8_t *>(document.data()), document.size()));
}

// Parameter and value are spliced in unescaped, so callers pass text free of quotes and angle
// brackets unless the markup itself is under test.
std::string curve(const std::string &parameter, const std::string &value) {
    return "<parameter name=\"" + parameter + "\"><curve value=\"" + value + "\"/></parameter>";
}

// extra is placed after the value inside the keypoint, where the tangent elements go.
std::string keypoint(const std::string &time, const std::string &value,
                     const std::string &extra = "") {
    return "<keypoint><time>" + time + "</time><value>" + value + "</value>" + extra +
           "</keypoint>";
}

TEST(RetimeParser, ReadsCurvesAndKeypoints) {
    // The defaults that a document without any curves must yield, checked at the end.
    const Values normal;
    const struct {
        const char *what;
        std::string body;
        double speed;
        bool reversed;
        Method sampling;
        std::vector<TimeMapKeypoint> keypoints;
    } cases[] = {
        {"speed only", curve("Speed", "50"), 50, false, Method::floor, {}},
        {"reverse", curve("Reverse", "1") + curve("Reverse", "0.5"), 100, true, Method::floor, {}},
        {"optical flow", curve("Frame Sampling", "6"), 100, false, Method::opticalFlow, {}},
        {"frame blending, cut toward zero",
         curve("Frame Sampling", "2.9"),
         100,
         false,
         Method::frameBlending,
         {}},
        {"unknown sampling 3 to 5",
         curve("Frame Sampling", "3") + curve("Frame Sampling", "4") +
             curve("Frame Sampling", "5") + curve("Frame Sampling", "-1"),
         100,
         false,
         Method::floor,
         {}},
        {"last curve wins",
         curve("Speed", "50") + curve("Speed", "200"),
         200,
         false,
         Method::floor,
         {}},
        {"innermost parameter names the curve",
         "<parameter name=\"Speed\"><parameter name=\"Other\"><curve value=\"5\"/></parameter>"
         "<curve value=\"25\"/></parameter>",
         25,
         false,
         Method::floor,
         {}},
        {"values that are no finite number are skipped",
         curve("Speed", "nan") + curve("Speed", "inf") + curve("Speed", " 50") +
             curve("Frame Sampling", "1e999") + curve("Reverse", "-inf"),
         100,
         false,
         Method::floor,
         {}},
        {"keypoints of any parameter, in document order",
         "<parameter name=\"Time Map\"><curve>" + keypoint("1001 30000 1 0", "2") +
             keypoint("0 1", "0", "<inputTangentValue>0.5</inputTangentValue>") +
             "</curve></parameter>" + keypoint("\n 48  24 ", "\n 0x1p2\t") +
             keypoint("48\n24", "1"),
         100,
         false,
         Method::floor,
         {{1001.0 / 30000, 2, -1, -1}, {0, 0, 0.5, -1}, {2, 4, -1, -1}}},
        {"malformed keypoints are dropped, malformed values take defaults",
         keypoint("1 0", "1") + keypoint("1", "1") + keypoint("a 24", "1") +
             keypoint("1 -24", "1") + keypoint("1e308 1e-308", "1") +
             keypoint("24 24", "nan",
                      "<inputTangentValue>x</inputTangentValue>"
                      "<outputTangentValue>inf</outputTangentValue>"),
         100,
         false,
         Method::floor,
         {{1, 0, -1, -1}}},
        {"a time outside a keypoint is not one",
         "<time>1 24</time><value>3</value>",
         100,
         false,
         Method::floor,
         {}},
    };
    // In the malformed case only 24 24 survives, as 1 s; its nan value and unreadable tangents
    // take the defaults 0 and -1. A zero, missing, non-numeric or negative denominator, or a
    // quotient that overflows such as 1e308 / 1e-308, drops the keypoint. Tangents default to -1
    // throughout, and 0x1p2 reads as 4.
    for (const auto &c : cases) {
        // Every body is wrapped in a scene element after an XML declaration, so only the curves
        // differ between cases.
        const auto values = parse("<?xml version=\"1.0\"?><scene>" + c.body + "</scene>");
        EXPECT_EQ(values.speed, c.speed) << c.what;
        EXPECT_EQ(values.isReversed, c.reversed) << c.what;
        EXPECT_EQ(values.frameSampling, c.sampling) << c.what;
        EXPECT_EQ(values.timeMapKeypoints, c.keypoints) << c.what;
    }
    // With no declaration and no content, the document still parses, to the defaults.
    EXPECT_EQ(parse("<scene/>"), normal);
}

// A document it cannot trust, or that is not whole, gives no values at all: the speed of a
// document cut short, or with a byte that is not UTF-8 or a control character, read as far as it
// goes would be 100 % for 50 %, forward for reversed.
TEST(RetimeParser, RefusesDocumentsItCannotTrustOrThatAreNotWhole) {
    // Several cases append a flaw to this otherwise valid scene, so their throw comes from that
    // flaw alone.
    const std::string body = "<scene>" + curve("Speed", "50") + "</scene>";
    const std::string entity = "<!DOCTYPE scene [<!ENTITY e \"x\">]>";
    const struct {
        const char *what;
        std::string document;
    } cases[] = {
        {"entity in the prolog", entity + body},
        {"entity behind a comment the guard stops at", "<!-- <scene> -->" + entity + body},
        {"external DTD", "<!DOCTYPE scene SYSTEM \"file:///etc/passwd\">" + body},
        {"UTF-16", testing::utf16(entity + body)},
        {"not UTF-8", body + "\xFF"},
        {"not UTF-8 inside a value", "<scene>" + curve("Speed", "5\xFF") + "</scene>"},
        {"a control character", "<scene>" + curve("Speed", "50") + "\x01</scene>"},
        {"a control character before the speed",
         "<scene>\x02" + curve("Speed", "50") + curve("Reverse", "1") + "</scene>"},
        {"cut short", "<scene>" + curve("Speed", "40") + "<broken"},
        {"cut short after its values", body.substr(0, body.size() - 3)},
        {"empty", ""},
    };
    // Each case must throw EffectDocumentError rather than return partial values.
    for (const auto &c : cases) {
        EXPECT_THROW(parse(c.document), EffectDocumentError) << c.what;
    }
}

TEST(RetimeParser, DerivesSpeedRampFreezeAndEffectiveSpeed) {
    // Builds values with only speed, reversal and keypoints set; frame sampling keeps its default.
    const auto values = [](std::vector<TimeMapKeypoint> keypoints, double speed = 100,
                           bool reversed = false) {
        return Values{.speed = speed, .isReversed = reversed, .timeMapKeypoints = keypoints};
    };
    // Effective speed is the source span over the timeline span of exactly two keypoints, times
    // 100. So {0, 0} to {1, 2} gives 2 / 1 = 200 %, and 0.0005 over 1 s gives 0.05 %, which also
    // counts as a freeze. An equal, backward or non-finite quotient gives 0, and three keypoints
    // make a ramp with no single speed.
    const struct {
        const char *what;
        Values values;
        bool retimed, ramp, freeze;
        std::optional<double> effectiveSpeed;
    } cases[] = {
        {"normal", values({}), false, false, false, std::nullopt},
        {"reversed", values({}, 100, true), true, false, false, std::nullopt},
        {"double speed", values({{0, 0}, {1, 2}}), false, false, false, 200},
        {"equal timeline times", values({{1, 0}, {1, 2}}), false, false, false, 0},
        {"backwards in time", values({{1, 0}, {0, 2}}), false, false, false, 0},
        {"no finite quotient", values({{0, -1e308}, {1e-300, 1e308}}), false, false, false, 0},
        {"freeze within a millisecond", values({{0, 5}, {1, 5.0005}}), false, false, true, 0.05},
        {"three keypoints", values({{0, 0}, {1, 1}, {2, 4}}), true, true, false, std::nullopt},
        {"freeze over three", values({{0, 3}, {1, 9}, {2, 3}}), true, true, true, std::nullopt},
    };
    for (const auto &c : cases) {
        // Two keypoints alone do not make values retimed, while reversal or three keypoints do.
        EXPECT_EQ(c.values.isRetimed(), c.retimed) << c.what;
        EXPECT_EQ(c.values.isSpeedRamp(), c.ramp) << c.what;
        EXPECT_EQ(c.values.isFreezeFrame(), c.freeze) << c.what;
        ASSERT_EQ(c.values.effectiveSpeed().has_value(), c.effectiveSpeed.has_value()) << c.what;
        if (c.effectiveSpeed) {
            EXPECT_NEAR(*c.values.effectiveSpeed(), *c.effectiveSpeed, 1e-9) << c.what;
        }
    }
    // The parse cases above expect floor for the same raw values that this returns none for, -1
    // and 3 to 5.
    EXPECT_EQ(Method::fromRawValue(6), Method::opticalFlow);
    EXPECT_EQ(Method::fromRawValue(1), Method::nearest);
    for (int64_t raw : {-1, 3, 4, 5, 7}) {
        EXPECT_EQ(Method::fromRawValue(raw), std::nullopt) << raw;
    }
}

// A two-keypoint time map as the editor writes one: times as fractions, values as decimal
// seconds, each read into a double whose rounding the quotient carries. The speed is the
// fraction the values were written from, to the last bit, so that a frame at an exact half
// frame rounds as that speed says; a speed near no simple fraction keeps its quotient.
TEST(RetimeParser, TakesTheSpeedOfDecimalKeypointsAsTheFractionTheyWereWrittenFrom) {
    // std::to_chars without a precision writes the shortest text that reads back to the same
    // double.
    const auto shortest = [](double value) {
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        return std::string(buffer, end);
    };
    // Each second keypoint lies length seconds after the first, which is at 0. With 40 25, that is
    // 1.6 s, so 3604.12 to 3604.92 gives 0.8 / 1.6 = 0.5, and 3604.12 to 3604.81952 gives 0.69952
    // / 1.6 = 0.4372. With 16016 24000, that is 16 frames of 1001/24000 s, over which the source
    // moves 16 / 3 frames, a third.
    const struct {
        const char *what;
        std::string from;
        std::string to;
        std::string length; // the timeline time of the second keypoint
        double speed;
        bool exact;
    } cases[] = {
        {"-50 % over 40 frames at 25", "3604.92", "3604.12", "40 25", -0.5, true},
        {"50 %", "3604.12", "3604.92", "40 25", 0.5, true},
        {"10 %", "3604.12", "3604.28", "40 25", 0.1, true},
        {"12.5 %", "3604.12", "3604.32", "40 25", 0.125, true},
        {"-10 % at ten hours", "36004.92", "36004.76", "40 25", -0.1, true},
        {"a third, at 23.976", shortest(90000 * 1001.0 / 24000),
         shortest((90000 + 16 / 3.0) * 1001.0 / 24000), "16016 24000", 1 / 3.0, true},
        {"50 % at 23.976", shortest(86400 * 1001.0 / 24000),
         shortest((86400 + 48) * 1001.0 / 24000), "96096 24000", 0.5, true},
        {"43.72 %, near no simple fraction", "3604.12", "3604.81952", "40 25", 0.4372, false},
    };
    for (const auto &c : cases) {
        const auto values =
            parse("<scene>" + keypoint("0 25", c.from) + keypoint(c.length, c.to) + "</scene>");
        // effectiveSpeedRate is the plain fraction, 0.5 for 50 %; after the branch, effectiveSpeed
        // must equal exactly that times 100.
        const std::optional<double> rate = values.effectiveSpeedRate();
        ASSERT_TRUE(rate) << c.what;
        if (c.exact) {
            // Equality to the last bit; printing 17 significant digits in the message shows any
            // stray bit.
            EXPECT_EQ(*rate, c.speed) << c.what << ": " << std::setprecision(17) << *rate;
        } else {
            EXPECT_NEAR(*rate, c.speed, 1e-9) << c.what;
            // A quotient near no fraction must be kept as it is, so multiplying it by any
            // denominator up to maxSpeedDenominator must never land on a whole number.
            for (int64_t q = 1; q <= RetimeParser::maxSpeedDenominator; ++q) {
                ASSERT_NE(*rate * static_cast<double>(q),
                          std::round(*rate * static_cast<double>(q)))
                    << c.what << ": taken for a fraction of " << q;
            }
        }
        EXPECT_EQ(values.effectiveSpeed(), *rate * 100) << c.what;
    }
}

TEST(RetimeParser, FindsTheRetimesOfTheSampleEffectsTimeline) {
    GeneratedLibrary library(sample::standardSampleLibrary());
    auto &db = library.event("Day 1");
    const auto clips = library.spine("Day 1", "Effects");
    const struct {
        const char *clip;
        bool found;
        double speed;
        bool reversed;
        Method sampling;
        size_t keypoints;
        bool freeze;
        std::optional<double> effectiveSpeed;
    } expected[] = {
        {"Slow Arrival", true, 50, false, Method::opticalFlow, 2, false, 50},
        {"Arrival Ramp", true, 100, false, Method::floor, 3, false, std::nullopt},
        {"Kitchen Reverse", true, 100, true, Method::floor, 0, false, std::nullopt},
        {"Arrival Hold", true, 0, false, Method::floor, 2, true, 0},
        {"Kitchen Push", false, 0, false, Method::floor, 0, false, std::nullopt},
        {"Arrival Steady", false, 0, false, Method::floor, 0, false, std::nullopt},
    };
    // The Effects timeline's spine clips, in order, pair one to one with the entries of expected.
    ASSERT_EQ(clips.size(), std::size(expected));
    for (size_t i = 0; i < clips.size(); ++i) {
        const auto &e = expected[i];
        // The last two clips have no retime, so find gives none for them, and their other fields
        // go unchecked.
        const auto found = RetimeParser::find(clips[i], db);
        ASSERT_EQ(found.has_value(), e.found) << e.clip;
        if (!found) {
            continue;
        }
        EXPECT_EQ(found->speed, e.speed) << e.clip;
        EXPECT_EQ(found->isReversed, e.reversed) << e.clip;
        EXPECT_EQ(found->frameSampling, e.sampling) << e.clip;
        EXPECT_EQ(found->timeMapKeypoints.size(), e.keypoints) << e.clip;
        EXPECT_EQ(found->isFreezeFrame(), e.freeze) << e.clip;
        ASSERT_EQ(found->effectiveSpeed().has_value(), e.effectiveSpeed.has_value()) << e.clip;
        if (e.effectiveSpeed) {
            EXPECT_NEAR(*found->effectiveSpeed(), *e.effectiveSpeed, 1e-9) << e.clip;
        }
    }
    // The keypoints are in the clip's own time, which for a clip of media is media time: the
    // slow clip starts at its media's first frame, 01:00:00:00 at 23.976, and shows 48 media
    // frames over its 96.
    const auto slow = RetimeParser::find(clips[0], db);
    // This is 86400 frames of 1001/24000 s, or 3603.6 s. The second keypoint is 96 frames later on
    // the timeline and 48 frames later in the source, the 50 % speed.
    const double start = 86400 * 1001.0 / 24000;
    EXPECT_NEAR(slow->timeMapKeypoints[0].timelineSeconds, start, 1e-9);
    EXPECT_NEAR(slow->timeMapKeypoints[0].sourceSeconds, start, 1e-9);
    EXPECT_NEAR(slow->timeMapKeypoints[1].timelineSeconds, start + 96 * 1001.0 / 24000, 1e-9);
    EXPECT_NEAR(slow->timeMapKeypoints[1].sourceSeconds, start + 48 * 1001.0 / 24000, 1e-9);
}

TEST(RetimeParser, SearchesBelowTheClipOnly) {
    HandMadeEvent event;
    const auto document = [](const std::string &text) {
        return P::Dictionary{{"channelData", P::data(Bytes(text.begin(), text.end()))}};
    };
    const auto speed = [&](int percent) {
        return document("<scene>" + curve("Speed", std::to_string(percent)) + "</scene>");
    };
    // A chain of `levels` collections below a clip, the last one a retiming effect.
    const auto chain = [&](int levels) {
        const int64_t clip = event.add("FFAnchoredCollection", P::Dictionary{});
        int64_t parent = clip;
        for (int level = 1; level < levels; ++level) {
            parent = event.add("FFEffectStack", P::Dictionary{}, parent);
        }
        event.add("FFRetimingVideoEffect", speed(levels), parent);
        return clip;
    };
    // Eight levels below the clip are searched; nine are not.
    const int64_t eightDeep = chain(8);
    const int64_t nineDeep = chain(9);

    const int64_t connected = event.add("FFAnchoredCollection", P::Dictionary{});
    // An effect under the connected collection's anchoredItems slot is not reached by find from
    // that collection, so it gives none.
    const int64_t anchored = event.slot(connected, "anchoredItems");
    event.add("FFRetimingVideoEffect", speed(30), anchored);

    // An effect without channel data is searched like any collection; a refused document
    // fails the search, naming its collection.
    const int64_t withoutData = event.add("FFAnchoredCollection", P::Dictionary{});
    const int64_t emptyEffect = event.add("FFRetimingVideoEffect", P::Dictionary{}, withoutData);
    event.add("FFRetimingVideoEffect", speed(60), emptyEffect);
    const int64_t refused = event.add("FFAnchoredCollection", P::Dictionary{});
    // The error must name refusedEffect, not this effect, which is added with std::nullopt in
    // place of a dictionary.
    event.add("FFRetimingVideoEffect", std::nullopt, refused);
    const int64_t refusedEffect = event.add(
        "FFRetimingVideoEffect",
        document("<!DOCTYPE s [<!ENTITY e \"x\">]><s>" + curve("Speed", "20") + "</s>"), refused);
    // A readable speed-40 effect also sits under refused, yet the search must still fail rather
    // than return it.
    event.add("FFRetimingVideoEffect", speed(40), refused);

    auto &db = event.open();
    EXPECT_EQ(RetimeParser::find(eightDeep, db)->speed, 8);
    EXPECT_EQ(RetimeParser::find(nineDeep, db), std::nullopt);
    EXPECT_EQ(RetimeParser::find(connected, db), std::nullopt);
    EXPECT_EQ(RetimeParser::find(withoutData, db)->speed, 60);
    // find must throw NotWholeError, and returning, even none, is a failure. The error carries the
    // event's database path and names the effect's id and class.
    try {
        RetimeParser::find(refused, db);
        ADD_FAILURE() << "a refused retime document read as none";
    } catch (const NotWholeError &error) {
        EXPECT_EQ(error.outcome().database, db.path());
        EXPECT_NE(std::string(error.what())
                      .find("its collection " + std::to_string(refusedEffect) +
                            " (FFRetimingVideoEffect) does not decode"),
                  std::string::npos)
            << error.what();
    }
}

} // namespace
} // namespace tandrel
