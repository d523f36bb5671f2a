/*
 * Checks PreviewGeometry's calculations: fitting a frame of the timeline's aspect into a canvas,
 * centring a cropped picture in that frame, the scale from timeline pixels to points, the lines of
 * the grid overlay, and the preset edits for a drag commit, an automatic clamp and a crop ratio.
 * The geometry tests walk tables of cases under SCOPED_TRACE, so a failing row names itself. The
 * edit tests share a fixture of one three-element preset followed by an empty one. Each edit
 * returns a new preset list, and comparing it with the input shows when nothing applied.
 */
#include "host/views/preview/PreviewGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tandrel {
namespace {

// Bad inputs for resolutions, crop ratios and drag deltas; each place they are passed must fall
// back or leave the presets as they were.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Compares each side to within 0.01, because the expected values below are rounded to two
// decimals, e.g. 711.11 for 400 × 16/9.
void expectRect(const QRectF &actual, double x, double y, double width, double height) {
    EXPECT_NEAR(actual.x(), x, 0.01);
    EXPECT_NEAR(actual.y(), y, 0.01);
    EXPECT_NEAR(actual.width(), width, 0.01);
    EXPECT_NEAR(actual.height(), height, 0.01);
}

TEST(PreviewGeometry, FitsTheFrameIntoTheCanvasAtTheTimelinesAspect) {
    struct Case {
        const char *name;
        QSizeF canvas;
        std::optional<Size> resolution;
        QRectF frame;
    };
    // Without a usable resolution the frame takes 16:9. In the first row the canvas's 2.5 is wider
    // than 16/9, so the height 400 is kept, the width is 400 × 16/9 = 711.11 and x = (1000 −
    // 711.11)/2 = 144.44. The last row compares the aspect with its height raised to 1 (100
    // against 16/9), yet fits with the real 0.5: width 0.889, x = 49.56.
    const Case cases[] = {
        {"wider canvas, no timeline: full height, centred",
         {1000, 400},
         {},
         {144.44, 0, 711.11, 400}},
        {"an exact 16:9 tie takes full width", {800, 450}, {}, {0, 0, 800, 450}},
        {"portrait timeline", {800, 450}, Size{1080, 1920}, {273.44, 0, 253.125, 450}},
        {"taller canvas: letterbox", {800, 600}, Size{1920, 1080}, {0, 75, 800, 450}},
        {"a zero width counts as no resolution", {800, 450}, Size{0, 1080}, {0, 0, 800, 450}},
        {"a zero height counts as no resolution", {800, 450}, Size{1920, 0}, {0, 0, 800, 450}},
        {"a negative side counts as no resolution", {800, 450}, Size{-4, -3}, {0, 0, 800, 450}},
        {"a height not a number counts as none", {800, 450}, Size{1920, nan}, {0, 0, 800, 450}},
        {"a collapsed canvas compares as 1 point high", {100, 0.5}, {}, {49.56, 0, 0.889, 0.5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF frame = PreviewGeometry(c.resolution).fittedCanvasRect(c.canvas);
        expectRect(frame, c.frame.x(), c.frame.y(), c.frame.width(), c.frame.height());
    }
}

TEST(PreviewGeometry, CentresTheVisiblePictureInTheFrame) {
    const QRectF frame(0, 0, 800, 450);
    const PreviewGeometry noTimeline(std::nullopt);
    // A 2.39 crop is wider than the 800×450 frame, so it keeps the full width: height 800/2.39 =
    // 334.73, y = (450 − 334.73)/2 = 57.64. A 4:3 crop is narrower and keeps the height: width
    // 600, x = 100.
    expectRect(noTimeline.visibleRect(frame, 2.39), 0, 57.64, 800, 334.73);
    expectRect(noTimeline.visibleRect(frame, 4.0 / 3.0), 100, 0, 600, 450);
    for (const std::optional<double> none :
         {std::optional<double>(), std::optional(0.0), std::optional(-1.5), std::optional(nan)}) {
        // A missing, zero, negative or NaN ratio gives back the frame exactly, checked with
        // identical rather than within a tolerance.
        EXPECT_TRUE(PreviewGeometry::identical(noTimeline.visibleRect(frame, none), frame));
    }
    // The frame's own ratio takes the full-width branch and gives the frame itself, so the
    // canvas draws no outline.
    EXPECT_TRUE(PreviewGeometry::identical(noTimeline.visibleRect(frame, 16.0 / 9.0), frame));
    // The decision follows the timeline's aspect, and the crop sits inside the fitted frame.
    const PreviewGeometry square(Size{1080, 1080});
    const QRectF squareFrame = square.fittedCanvasRect({800, 450});
    // The square timeline fits as 450×450 at x = 175. Because 2.39 is wider than 1, the crop is
    // 450 wide and 450/2.39 = 188.28 high, at y = (450 − 188.28)/2 = 130.86.
    expectRect(square.visibleRect(squareFrame, 2.39), 175, 130.86, 450, 188.28);
}

TEST(PreviewGeometry, ScalesByTheWholeFrameWhateverTheCrop) {
    const QRectF frame(0, 0, 960, 540);
    const PreviewGeometry hd(Size{1920, 1080});
    // A 4:3 crop is 720 points wide; chips still scale by the frame, as the plug-in sizes text
    // in frame pixels.
    EXPECT_DOUBLE_EQ(hd.scale(frame), 0.5);
    EXPECT_LT(hd.visibleRect(frame, 4.0 / 3.0).width(), frame.width());
    // The scale is the frame width over the timeline width: 960/1920 = 0.5, 960/3840 = 0.25. With
    // no timeline, or a zero or negative side, it is 0.5 again, the value a 1920-wide timeline
    // gives.
    EXPECT_DOUBLE_EQ(PreviewGeometry(Size{3840, 2160}).scale(frame), 0.25);
    EXPECT_DOUBLE_EQ(PreviewGeometry(std::nullopt).scale(frame), 0.5);
    EXPECT_DOUBLE_EQ(PreviewGeometry(Size{0, 1080}).scale(frame), 0.5);
    EXPECT_DOUBLE_EQ(PreviewGeometry(Size{-3840, 2160}).scale(frame), 0.5);
}

TEST(PreviewGeometry, GridLinesSkipTheMiddleForTheCentreCross) {
    struct Case {
        int divisions;
        std::vector<double> inner; // fractions of both directions
        bool centre;
    };
    // For n divisions the inner lines sit at k/n for k from 1 to n − 1. For an even n the middle k
    // = n/2 is left out of the lists and comes back as the centre cross. So 8 gives six fractions
    // without 4/8, 2 gives only the cross, and 0 or 1 give nothing.
    const Case cases[] = {
        {0, {}, false},          {1, {}, false},
        {2, {}, true},           {3, {1.0 / 3, 2.0 / 3}, false},
        {4, {0.25, 0.75}, true}, {8, {1.0 / 8, 2.0 / 8, 3.0 / 8, 5.0 / 8, 6.0 / 8, 7.0 / 8}, true},
    };
    const QRectF rect(100, 50, 600, 300);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.divisions);
        const PreviewGeometry::Grid grid = PreviewGeometry::gridOverlay(rect, c.divisions);
        ASSERT_EQ(grid.vertical.size(), c.inner.size());
        ASSERT_EQ(grid.horizontal.size(), c.inner.size());
        for (std::size_t i = 0; i < c.inner.size(); ++i) {
            EXPECT_EQ(grid.vertical[i],
                      QLineF(100 + 600 * c.inner[i], 50, 100 + 600 * c.inner[i], 350));
            EXPECT_EQ(grid.horizontal[i],
                      QLineF(100, 50 + 300 * c.inner[i], 700, 50 + 300 * c.inner[i]));
        }
        if (c.centre) {
            // The cross passes through the middle of the rectangle, x = 100 + 300 = 400 and y = 50
            // + 150 = 200, and each line spans the whole side.
            EXPECT_EQ(grid.centre,
                      (std::vector<QLineF>{{400, 50, 400, 350}, {100, 200, 700, 200}}));
        } else {
            EXPECT_TRUE(grid.centre.empty());
        }
    }
}

// A preset of three elements: a, b and c, and another preset after it.
class PreviewGeometryEdits : public ::testing::Test {
protected:
    // Element 1 starts at x = 0.98, close to the right edge, so a drag to the right pushes it past
    // 1. The second, empty preset lets a test confirm that an edit at one index leaves the other
    // preset equal.
    PreviewGeometryEdits() {
        DisplayConfig preset;
        preset.elements = {element(0.5, 0.5), element(0.98, 0.2), element(0.1, 0.1)};
        presets = {preset, DisplayConfig()};
    }
    static BurnInElement element(double x, double y) {
        BurnInElement made(MetadataField::custom);
        made.posX = x;
        made.posY = y;
        return made;
    }
    // Ids come from the fixture's presets; edited copies keep the same ids, so these look up the
    // same elements in any result.
    Uuid id(std::size_t i) const { return presets[0].elements[i].id; }
    // Reads only the first preset, where the drag and clamp edits in these tests land.
    static std::pair<double, double> position(const std::vector<DisplayConfig> &list,
                                              std::size_t i) {
        return {list[0].elements[i].posX, list[0].elements[i].posY};
    }

    std::vector<DisplayConfig> presets;
};

TEST_F(PreviewGeometryEdits, ASelectedDragMovesTheSelectionAndFollowersStopAtTheEdge) {
    const auto moved =
        PreviewGeometry::committedPosition(presets, 0, {id(0), id(1)}, id(0), 0.05, -0.3);
    // The selection {a, b} moves by (0.05, −0.3). The dragged a goes to (0.55, 0.2) without
    // clamping, while b's 1.03 and −0.1 are clamped to 1 and 0. c, not selected, stays put.
    EXPECT_DOUBLE_EQ(position(moved, 0).first, 0.55);
    EXPECT_DOUBLE_EQ(position(moved, 0).second, 0.2);
    EXPECT_EQ(position(moved, 1), std::make_pair(1.0, 0.0));
    EXPECT_EQ(position(moved, 2), position(presets, 2));
}

TEST_F(PreviewGeometryEdits, CommitsMoveOnlyWhatTheyShould) {
    // An unselected element moves alone, even while others are selected.
    auto moved = PreviewGeometry::committedPosition(presets, 0, {id(0), id(1)}, id(2), 0.1, 0.1);
    EXPECT_EQ(position(moved, 0), position(presets, 0));
    EXPECT_DOUBLE_EQ(position(moved, 2).first, 0.2);
    // The dragged element itself is not clamped: its drag rules bounded the delta.
    moved = PreviewGeometry::committedPosition(presets, 0, {}, id(0), 0.7, -0.6);
    EXPECT_DOUBLE_EQ(position(moved, 0).first, 1.2);
    EXPECT_DOUBLE_EQ(position(moved, 0).second, -0.1);
    // Nothing applies: an index outside the list, an element gone, a delta not a number.
    EXPECT_EQ(PreviewGeometry::committedPosition(presets, 2, {}, id(0), 0.1, 0.1), presets);
    EXPECT_EQ(PreviewGeometry::committedPosition(presets, std::nullopt, {}, id(0), 0.1, 0.1),
              presets);
    EXPECT_EQ(PreviewGeometry::committedPosition(presets, 0, {}, Uuid::random(), 0.1, 0.1),
              presets);
    // NaN or an infinity in either component makes the whole commit a no-op, the selected
    // followers included.
    for (const double bad : {nan, inf, -inf}) {
        EXPECT_EQ(PreviewGeometry::committedPosition(presets, 0, {id(0), id(1)}, id(0), bad, 0),
                  presets);
        EXPECT_EQ(PreviewGeometry::committedPosition(presets, 0, {id(0), id(1)}, id(0), 0, bad),
                  presets);
    }
}

TEST_F(PreviewGeometryEdits, AutoClampWritesTheClampOfWhatIsStored) {
    using Clamp = std::function<std::pair<double, double>(double posX, double posY)>;
    // Inside -0.25…0.9 one way and 0…0.5 the other: the stored 0.98 is brought to 0.9 once;
    // asking again, as a second rectangle change or a second view would, changes nothing.
    const auto only = [this](std::size_t index, Clamp clamp) {
        return [this, index,
                clamp](const BurnInElement &element) -> std::optional<std::pair<double, double>> {
            if (element.id != id(index)) {
                return std::nullopt;
            }
            return clamp(element.posX, element.posY);
        };
    };
    const Clamp clamp = [](double x, double y) {
        return std::make_pair(std::clamp(x, -0.25, 0.9), std::clamp(y, 0.0, 0.5));
    };
    // Only b is asked. Its x of 0.98 becomes 0.9, while its y of 0.2 is already inside 0…0.5.
    const auto once = PreviewGeometry::autoClampedPositions(presets, 0, only(1, clamp));
    EXPECT_EQ(position(once, 1), std::make_pair(0.9, 0.2));
    EXPECT_EQ(PreviewGeometry::autoClampedPositions(once, 0, only(1, clamp)), once);

    // What the clamp gives is stored as it is, outside 0…1 too.
    const auto outside = PreviewGeometry::autoClampedPositions(
        presets, 0, only(2, [](double, double y) { return std::make_pair(-0.25, y); }));
    EXPECT_EQ(position(outside, 2), std::make_pair(-0.25, 0.1));
    // Rounding is not a correction; nor is a clamp that is not a number.
    EXPECT_EQ(
        PreviewGeometry::autoClampedPositions(
            presets, 0, only(2, [](double x, double y) { return std::make_pair(x + 5e-7, y); })),
        presets);
    EXPECT_EQ(PreviewGeometry::autoClampedPositions(
                  presets, 0, only(2, [](double, double y) { return std::make_pair(nan, y); })),
              presets);
    // Index 5 has no preset, so the list comes back unchanged.
    EXPECT_EQ(PreviewGeometry::autoClampedPositions(presets, 5, only(2, clamp)), presets);
}

TEST_F(PreviewGeometryEdits, TheCropRatioIsWrittenToThePresetAtTheIndex) {
    auto cropped = PreviewGeometry::withCropAspectRatio(presets, 1, 2.39);
    // Preset 1 is the empty DisplayConfig and gets the ratio. Preset 0 is compared whole to show
    // the write touched nothing else.
    EXPECT_EQ(cropped[1].visiblePictureAspectRatio, 2.39);
    EXPECT_EQ(cropped[0], presets[0]);
    // nullopt clears the ratio again. An index past the list or an infinite ratio returns the
    // input list unchanged.
    EXPECT_EQ(
        PreviewGeometry::withCropAspectRatio(cropped, 1, std::nullopt)[1].visiblePictureAspectRatio,
        std::nullopt);
    EXPECT_EQ(PreviewGeometry::withCropAspectRatio(presets, 2, 2.39), presets);
    EXPECT_EQ(PreviewGeometry::withCropAspectRatio(cropped, 1, inf), cropped);
}

} // namespace
} // namespace tandrel
