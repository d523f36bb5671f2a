/*
 * Tests the transform parser and its values. The parser maps each curve to a transform field by
 * the names of the parameters around it. It takes a curve's value before its default, keeps the
 * last curve of a field, and skips values that are not finite numbers. It throws
 * EffectDocumentError on documents with a DOCTYPE, malformed or cut-off markup, a stray trailing
 * byte or a control character, through both its string and its byte-span overloads. The values
 * report whether they are modified and a rounded scale percentage, and a sample library's
 * transform effect decodes to known numbers.
 */
#include "core/database/EffectDocument.h"
#include "core/database/TransformParser.h"
#include "core/tests/ClipFixture.h"
#include "samples/SampleLibrary.h"

#include <gtest/gtest.h>

#include <limits>

namespace tandrel {

// Google Test finds this overload in the type's namespace, so failing comparisons print the fields
// instead of raw bytes.
void PrintTo(const TransformParser::TransformValues &t, std::ostream *out) {
    *out << "position (" << t.positionX << ", " << t.positionY << ", " << t.positionZ << ") scale ("
         << t.scaleX << ", " << t.scaleY << ") rotation " << t.rotation << " anchor (" << t.anchorX
         << ", " << t.anchorY << ")";
}

namespace {

using Values = TransformParser::TransformValues;

// Nested parameters around one curve: `path` is "Transform/Position/X".
std::string curveAt(const std::string &path, const std::string &attributes) {
    std::string open, close;
    size_t from = 0;
    // The last segment has no slash, so find gives npos and min clamps it to the size. For
    // "Rotation/Z", the first pass ends at 8 and from becomes 9; the second ends at 10 with "Z",
    // and from becomes 11, which ends the loop.
    while (from <= path.size()) {
        const size_t slash = std::min(path.find('/', from), path.size());
        open += "<parameter name=\"" + path.substr(from, slash - from) + "\">";
        close += "</parameter>";
        from = slash + 1;
    }
    // The closing tags are all alike, so their order needs no care.
    return open + "<curve " + attributes + "/>" + close;
}

// Fields left out of a designated initializer keep Values' defaults, so an expected {} means no
// field was set.
TEST(TransformParser, StoresEachCurveByItsParameterPath) {
    const struct {
        const char *what;
        std::string body;
        Values expected;
    } cases[] = {
        {"position X", curveAt("Transform/Position/X", "value=\"12.5\""), {.positionX = 12.5}},
        {"position Y and Z",
         curveAt("Transform/Position/Y", "value=\"-3\"") +
             curveAt("Transform/Position/Z", "value=\"7\""),
         {.positionY = -3, .positionZ = 7}},
        {"default when there is no value",
         curveAt("Transform/Scale/Scale X", "default=\"2\""),
         {.scaleX = 2}},
        {"value before default",
         curveAt("Transform/Scale/Scale Y", "default=\"2\" value=\"0.5\""),
         {.scaleY = 0.5}},
        {"bare scale names", curveAt("Scale X", "value=\"3\""), {.scaleX = 3}},
        {"rotation as Transform/Rotation",
         curveAt("Transform/Rotation", "value=\"45\""),
         {.rotation = 45}},
        {"rotation as Rotation/Z", curveAt("Rotation/Z", "value=\"-90\""), {.rotation = -90}},
        {"rotation about X is not rotation", curveAt("Transform/Rotation/X", "value=\"5\""), {}},
        {"anchor",
         curveAt("Anchor/X", "value=\"1\"") + curveAt("Anchor/Y", "value=\"2\""),
         {.anchorX = 1, .anchorY = 2}},
        {"the last curve of a field wins",
         curveAt("Position/X", "value=\"1\"") + curveAt("Position/X", "value=\"2\""),
         {.positionX = 2}},
        {"a curve outside any parameter is dropped", "<curve value=\"9\"/>", {}},
        {"values that are no finite number are skipped",
         curveAt("Position/X", "value=\"nan\"") + curveAt("Scale X", "value=\"inf\"") +
             curveAt("Scale Y", "value=\" 2\"") + curveAt("Position/Y", "value=\"1e999\""),
         {}},
        {"no curves", "<parameter name=\"Transform\"/>", {}},
    };
    for (const auto &c : cases) {
        // The scene root makes each body a single-rooted document, and `what` names the failing
        // case.
        EXPECT_EQ(TransformParser::parse("<scene>" + c.body + "</scene>"), c.expected) << c.what;
    }
}

// A document it cannot trust, or that is not whole, gives no values: what was read before a
// malformed part is a part of the transform, never the transform.
TEST(TransformParser, RefusesDocumentsItCannotTrustOrThatAreNotWhole) {
    // The body alone parses; each case below breaks it in one way: an internal entity, a DOCTYPE
    // after a comment, an external identifier, a trailing byte, an unclosed tag, a cut-off closing
    // tag, and a control character inside the root.
    const std::string body = "<s>" + curveAt("Position/X", "value=\"4\"") + "</s>";
    const std::string entity = "<!DOCTYPE s [<!ENTITY e \"x\">]>";
    const std::string cases[] = {
        entity + body,
        "<!-- <s> -->" + entity + body,
        "<!DOCTYPE s SYSTEM \"file:///etc/passwd\">" + body,
        body + "\xC3",
        curveAt("Position/X", "value=\"4\"") + "<oops",
        body.substr(0, body.size() - 2),
        "<s>" + curveAt("Position/X", "value=\"4\"") + "\x01</s>",
    };
    for (const auto &document : cases) {
        EXPECT_THROW(TransformParser::parse(document), EffectDocumentError) << document;
        // The byte-span overload must refuse the same documents as the string one.
        EXPECT_THROW(TransformParser::parse(std::span(
                         reinterpret_cast<const uint8_t *>(document.data()), document.size())),
                     EffectDocumentError)
            << document;
    }
}

// The 1.0 and 0.5 case gives 75%, the mean of the two scales. The halves 12.5 and -12.5 both round
// away from zero. The anchor counts as a modification but leaves the scale at 100%, and the
// largest double yields "?%".
TEST(TransformParser, ReportsModificationAndScale) {
    constexpr double huge = std::numeric_limits<double>::max();
    const struct {
        Values values;
        bool modified;
        const char *percentage;
    } cases[] = {
        {{}, false, "100%"},
        {{.scaleX = 1.0, .scaleY = 0.5}, true, "75%"},
        {{.scaleX = 0.125, .scaleY = 0.125}, true, "13%"},
        {{.scaleX = -0.125, .scaleY = -0.125}, true, "-13%"},
        {{.anchorY = 0.25}, true, "100%"},
        {{.scaleX = huge, .scaleY = huge}, true, "?%"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.values.isModified(), c.modified);
        EXPECT_EQ(c.values.scalePercentage(), c.percentage);
    }
}

// The first collection of `type` below `pk`, depth-first.
std::optional<int64_t> descendant(FCPDatabaseConnection &db, int64_t pk, const std::string &type) {
    // Each child is tested before its own subtree, so a match in an earlier branch wins even over
    // a shallower one in a later branch.
    for (int64_t child : CollectionReads::children(db, pk)) {
        if (CollectionReads::type(db, child) == type) {
            return child;
        }
        if (auto found = descendant(db, child, type)) {
            return found;
        }
    }
    return std::nullopt;
}

TEST(TransformParser, ReadsTheSampleTransform) {
    testing::GeneratedLibrary library(sample::standardSampleLibrary());
    auto &db = library.event("Day 1");
    // at throws if the spine has fewer than five items.
    const int64_t push = library.spine("Day 1", "Effects").at(4);
    const auto effect = descendant(db, push, "FFHeXForm3DEffect");
    // ASSERT ends the test here, so the effect is never dereferenced when absent.
    ASSERT_TRUE(effect);
    const auto blob = CollectionReads::decodedBlob(db, *effect);
    ASSERT_TRUE(blob && blob->data("channelData"));
    const auto values = TransformParser::parse(*blob->data("channelData"));
    EXPECT_EQ(
        values,
        (Values{
            .positionX = 120, .positionY = -40, .scaleX = 1.25, .scaleY = 1.25, .rotation = 12.5}));
    // Both scales are 1.25, so the percentage reads 125%.
    EXPECT_EQ(values.scalePercentage(), "125%");
}

} // namespace
} // namespace tandrel
