#include "host/views/preview/ChipLayout.h"
#include "host/views/preview/ChipStack.h"
#include "host/views/preview/RenderBox.h"

#include "core/support/UnicodeText.h"

#include <gtest/gtest.h>

namespace tandrel {
namespace {

using Lines = std::vector<std::string>;

BurnInElement element(MetadataField field, std::string label, std::string secondary = {}) {
    BurnInElement made(field);
    made.label = std::move(label);
    made.secondaryLabel = std::move(secondary);
    return made;
}

TEST(ChipLayout, ShowsTheLabelOrTheFieldsNameWithSampleLayersForStackableFields) {
    struct Case {
        const char *name;
        BurnInElement element;
        bool showStackedLayers;
        Lines lines;
        bool block;
        // The text the effect draws, which the chip stands on.
        std::string rendered;
    };
    const Case cases[] = {
        {"label",
         element(MetadataField::sourceTC, "TC:"),
         false,
         {"TC:"},
         false,
         "TC: 01:00:00:00"},
        {"stacked",
         element(MetadataField::sourceTC, "TC:"),
         true,
         {"TC:", "V2 (sample)", "V3 (sample)"},
         true,
         "TC: 01:00:00:00\nV2 (sample)\nV3 (sample)"},
        {"empty label: the field's name",
         element(MetadataField::clipName, ""),
         false,
         {"Clip Name"},
         false,
         "A001C001_250101_ABCD"},
        {"empty label, stacked",
         element(MetadataField::sourceFrame, ""),
         true,
         {"Source Frame", "V2 (sample)", "V3 (sample)"},
         true,
         "86400\nV2 (sample)\nV3 (sample)"},
        {"a change the frame shows",
         element(MetadataField::speed, "Speed:"),
         false,
         {"Speed:"},
         false,
         "Speed: 50%"},
        {"not stackable", element(MetadataField::custom, "Hello"), true, {"Hello"}, false, "Hello"},
        // Which roles are active only a timeline knows: the effect's box is the chip's text.
        {"no text on the sample frame",
         element(MetadataField::roleText, "Temp ADR"),
         false,
         {"Temp ADR"},
         false,
         "Temp ADR"},
        {"no text and no label",
         element(MetadataField::roleText, ""),
         false,
         {"Role Text"},
         false,
         "Role Text"},
        {"a label of two lines stays one title",
         element(MetadataField::notes, "a\nb"),
         false,
         {"a\nb"},
         false,
         "a\nb Note"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChipLayout::displayLines(c.element, c.showStackedLayers), c.lines);
        EXPECT_EQ(ChipLayout::isBlock(c.element, c.showStackedLayers), c.block);
        EXPECT_EQ(RenderBox::text(c.element, c.showStackedLayers), c.rendered);
    }
}

TEST(ChipLayout, SampleBlocksLineUpTheirRightColumn) {
    const Lines reel{
        "[REEL V1] A001C001_250101_ABCD.mov  337 [SRC FRM# V1]",
        "[REEL V2] B002C002_250101_ABCD.mov 1704 [SRC FRM# V2]",
        "[REEL V3] C003C003_250101_ABCD.mov  991 [SRC FRM# V3]",
    };
    const Lines slate{
        "[SLATE V3] 24-3-6 Cam B 21:09:16:02 [SRC V3]",
        "[SLATE V2] 24p-1-8 MOS  19:15:56:22 [SRC V2]",
        "[SLATE V1] 21-9-6       16:17:15:09 [SRC V1]",
    };
    for (const bool stacked : {false, true}) {
        EXPECT_EQ(ChipLayout::displayLines(
                      element(MetadataField::stackedLayerReel, "REEL", "SRC FRM#"), stacked),
                  reel);
        EXPECT_EQ(ChipLayout::displayLines(
                      element(MetadataField::stackedLayerSlate, "SLATE", "SRC"), stacked),
                  slate);
    }
    EXPECT_TRUE(ChipLayout::isBlock(element(MetadataField::stackedLayerReel, "REEL"), false));
}

TEST(ChipLayout, ColumnsAndTagPositionsShapeTheSampleCells) {
    struct Case {
        const char *name;
        std::optional<StackedLayerColumns> columns;
        std::optional<StackedLayerPrefixPosition> prefix;
        Lines lines;
    };
    const Case cases[] = {
        {"left only, no trailing blanks",
         StackedLayerColumns::leftOnly,
         {},
         {"[REEL V1] A001C001_250101_ABCD.mov", "[REEL V2] B002C002_250101_ABCD.mov",
          "[REEL V3] C003C003_250101_ABCD.mov"}},
        {"right only",
         StackedLayerColumns::rightOnly,
         {},
         {"337 [SRC FRM# V1]", "1704 [SRC FRM# V2]", "991 [SRC FRM# V3]"}},
        {"tags before",
         StackedLayerColumns::both,
         StackedLayerPrefixPosition::beforeValue,
         {"[REEL V1] A001C001_250101_ABCD.mov  [SRC FRM# V1] 337",
          "[REEL V2] B002C002_250101_ABCD.mov [SRC FRM# V2] 1704",
          "[REEL V3] C003C003_250101_ABCD.mov  [SRC FRM# V3] 991"}},
        {"tags after",
         {},
         StackedLayerPrefixPosition::afterValue,
         {"A001C001_250101_ABCD.mov [REEL V1]  337 [SRC FRM# V1]",
          "B002C002_250101_ABCD.mov [REEL V2] 1704 [SRC FRM# V2]",
          "C003C003_250101_ABCD.mov [REEL V3]  991 [SRC FRM# V3]"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BurnInElement reel = element(MetadataField::stackedLayerReel, "REEL", "SRC FRM#");
        reel.stackedLayerColumns = c.columns;
        reel.stackedLayerPrefixPosition = c.prefix;
        EXPECT_EQ(ChipLayout::displayLines(reel, false), c.lines);
    }
}

TEST(ChipLayout, BlockWidthsCountUserPerceivedCharacters) {
    // "é" as e + U+0301 and a flag of two code points are one character each: the right
    // cells end in one column on screen, which a count of bytes would miss.
    const std::string accented = "e\xCC\x81";
    const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
    const Lines lines = ChipLayout::formatSampleBlock({
        {accented + "x", "1"},
        {flag, "22"},
        {"abcd", "3"},
    });
    EXPECT_EQ(lines, (Lines{accented + "x   1", flag + "   22", "abcd 3"}));
    // A row wider than the rest still gets one blank.
    EXPECT_EQ(ChipLayout::formatSampleBlock({{"a", "b"}}), (Lines{"a b"}));
}

TEST(ChipLayout, PlacesTheBoxByItsLeftAndBottomEdges) {
    const QRectF visible(100, 50, 600, 300);
    const QSizeF chip(60, 24);
    EXPECT_EQ(ChipLayout::topLeft(visible, 0.25, 0.1, chip), QPointF(250, 296));
    EXPECT_EQ(ChipLayout::topLeft(visible, 0, 0, chip), QPointF(100, 326));
    EXPECT_EQ(ChipLayout::topLeft(visible, 1, 1, chip), QPointF(700, 26));

    // Centring moves one coordinate so that the box's middle meets the picture's.
    const auto [dx, dy] = ChipLayout::centredHorizontally(visible, 0.25, chip);
    EXPECT_DOUBLE_EQ(dx, 0.2);
    EXPECT_EQ(dy, 0);
    EXPECT_DOUBLE_EQ(ChipLayout::topLeft(visible, 0.25 + dx, 0.1, chip).x() + chip.width() / 2,
                     visible.center().x());
    const auto [vx, vy] = ChipLayout::centredVertically(visible, 0.1, chip);
    EXPECT_EQ(vx, 0);
    EXPECT_DOUBLE_EQ(vy, 0.5 - 12.0 / 300 - 0.1);
    EXPECT_DOUBLE_EQ(ChipLayout::topLeft(visible, 0.25, 0.1 + vy, chip).y() + chip.height() / 2,
                     visible.center().y());
}

// A selected chip's buttons sit on its top corners, moved 8 points out: the toolbar's top-left
// corner 8 left of and above the chip's, the close button's top-right corner 8 right of and
// above it, both clear of the chip and of its outline (3 points); where the canvas leaves no
// room for that above the chip, below it the same way; kept in the canvas, the close button
// never under the toolbar.
TEST(ChipLayout, TheControlsOfASelectedChipSitOnItsTopCornersMovedOut) {
    const QSizeF toolbar(38, 19);
    const QSizeF close(15, 15);
    const QRectF canvas(0, 0, 800, 450);
    struct Case {
        const char *what;
        QRectF chip;
        ChipLayout::Controls at;
    };
    const Case cases[] = {
        // The toolbar, 19 high, ends 3 points above the chip; the close button, 15 high, too.
        {"inside", {100, 100, 80, 10}, {{92, 78}, {173, 82}}},
        {"a chip of a few points", {100, 100, 6, 3}, {{92, 78}, {132, 82}}},
        // No room above: below, clear of the chip and its outline.
        {"at the canvas's top", {100, 3, 80, 10}, {{92, 16}, {173, 16}}},
        {"just room above", {100, 22, 80, 10}, {{92, 0}, {173, 4}}},
        // No room below either: kept in the canvas.
        {"as high as the canvas", {100, 0, 80, 450}, {{92, 0}, {173, 0}}},
        {"at its left edge", {2, 100, 80, 10}, {{0, 78}, {75, 82}}},
        {"at its right edge", {740, 100, 60, 10}, {{732, 78}, {785, 82}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ChipLayout::Controls at =
            ChipLayout::controlsPlacement(c.chip, toolbar, close, canvas);
        EXPECT_EQ(at, c.at);
        EXPECT_FALSE(QRectF(at.toolbar, toolbar).intersects(QRectF(at.close, close)));
        if (c.chip.height() < canvas.height()) {
            // The chip whole, and its 2-point outline.
            const QRectF ringed = c.chip.adjusted(-2, -2, 2, 2);
            EXPECT_FALSE(QRectF(at.toolbar, toolbar).intersects(ringed));
            EXPECT_FALSE(QRectF(at.close, close).intersects(ringed));
        }
    }

    // Other chips above it, as the conform preset stacks them: below it then; with chips
    // above and below, beside it, where they cover the least.
    const QRectF chip(100, 200, 80, 10);
    const QRectF above(100, 180, 80, 10);
    const ChipLayout::Controls below =
        ChipLayout::controlsPlacement(chip, toolbar, close, canvas, {above});
    EXPECT_GT(below.toolbar.y(), chip.bottom());
    const QRectF under(100, 215, 80, 10);
    const ChipLayout::Controls aside =
        ChipLayout::controlsPlacement(chip, toolbar, close, canvas, {above, under});
    EXPECT_GT(aside.toolbar.x(), chip.right());
    EXPECT_FALSE(QRectF(aside.toolbar, toolbar).intersects(above));
    EXPECT_FALSE(QRectF(aside.close, close).intersects(under));
}

// The chips as the render stacks them: later above earlier, the selected ones above all; a
// point takes the chip on top there. How many others each box meets, counted in n log n, is
// what a look at every pair says, boxes that only touch apart.
TEST(ChipStack, StacksAsTheRenderAndCountsWhatMeets) {
    const std::vector<ChipStack::Chip> chips{
        {{0, 0, 10, 10}, false},  {{5, 5, 10, 10}, true},    {{8, 2, 10, 3}, false},
        {{10, 0, 5, 5}, false},   {{100, 100, 1, 1}, false}, {{}, false},
        {{0, 10, 10, 10}, false},
    };
    const ChipStack stack(chips);
    EXPECT_EQ(stack.drawingOrder(), (std::vector<std::size_t>{0, 2, 3, 4, 5, 6, 1}));
    EXPECT_EQ(stack.topAt({6, 6}), 1u); // the selected one over the first
    EXPECT_EQ(stack.topAt({9, 3}), 2u); // the later over the first
    EXPECT_EQ(stack.topAt({12, 3}), 3u);
    EXPECT_EQ(stack.topAt({1, 1}), 0u);
    EXPECT_EQ(stack.topAt({50, 50}), std::nullopt);
    EXPECT_EQ(stack.topAt({10, 10}), 1u); // a box's right and bottom edges are outside it
    // The empty box (a text not measured yet) is nowhere; boxes that share an edge (0 and 6,
    // 0 and 3, 1 and 2) do not meet.
    EXPECT_EQ(stack.overlapCounts(), (std::vector<std::size_t>{2, 2, 2, 1, 0, 0, 1}));
    EXPECT_EQ(stack.overlapping(1), (std::vector<std::size_t>{0, 6}));

    // Many boxes of every size and place, counted as a look at every pair counts them.
    std::vector<ChipStack::Chip> many;
    for (int i = 0; i < 600; ++i) {
        many.push_back(
            {QRectF((i * 37) % 300, (i * 53) % 190, 1 + (i * 7) % 60, 1 + (i % 9)), false});
    }
    many[17].box = many[16].box; // the same box twice
    const ChipStack crowded(many);
    for (std::size_t i = 0; i < many.size(); ++i) {
        std::size_t meeting = 0;
        for (std::size_t j = 0; j < many.size(); ++j) {
            meeting += j != i && ChipStack::meet(many[i].box, many[j].box) ? 1 : 0;
        }
        ASSERT_EQ(crowded.overlapCounts()[i], meeting) << "box " << i;
    }
    // A new selection moves no box: the counts are taken over; so does a picture twice as
    // large, every box with it; not a box moved.
    many[3].selected = true;
    EXPECT_EQ(ChipStack(many, {}, &crowded).overlapCounts(), crowded.overlapCounts());
    const ChipStack framed(many, QRectF(0, 0, 300, 190));
    std::vector<ChipStack::Chip> larger = many;
    for (ChipStack::Chip &chip : larger) {
        chip.box = QRectF(chip.box.topLeft() * 2 + QPointF(10, 5), chip.box.size() * 2);
    }
    EXPECT_TRUE(ChipStack(larger, QRectF(10, 5, 600, 380)).sameInFrame(framed));
    larger[5].box.translate(1, 0);
    EXPECT_FALSE(ChipStack(larger, QRectF(10, 5, 600, 380)).sameInFrame(framed));
}

// The elements the burn-in never shows, whatever the timeline, and why; every other may show.
TEST(RenderBox, SaysWhichElementsTheBurnInNeverShows) {
    const auto made = [](MetadataField field, std::string label) {
        BurnInElement element(field);
        element.label = std::move(label);
        return element;
    };
    BurnInElement roles = made(MetadataField::roleText, "Temp ADR");
    BurnInElement chosen = roles;
    chosen.roleFilterUIDs = {"dialogue"};
    BurnInElement chosenUnlabelled = made(MetadataField::roleText, "");
    chosenUnlabelled.roleFilterUIDs = {"dialogue"};
    BurnInElement byName = chosenUnlabelled;
    byName.roleDisplayMode = RoleDisplayMode::roleName;
    BurnInElement noMarkers = made(MetadataField::markerName, "Marker:");
    noMarkers.markerTypes.clear();
    const std::vector<std::pair<BurnInElement, std::optional<std::string>>> cases = {
        {roles, "no roles selected"},
        {chosen, std::nullopt},
        {chosenUnlabelled, "no text"},
        {byName, std::nullopt},
        {made(MetadataField::custom, ""), "no text"},
        {made(MetadataField::custom, "Licensed"), std::nullopt},
        {noMarkers, "no marker types selected"},
        {made(MetadataField::markerName, "Marker:"), std::nullopt},
        {made(MetadataField::sourceTC, ""), std::nullopt},
        {made(MetadataField::stackedLayerReel, ""), std::nullopt},
    };
    for (const auto &[element, reason] : cases) {
        EXPECT_EQ(RenderBox::notDrawnReason(element), reason)
            << element.field.rawValue() << " \"" << element.label << "\"";
    }
}

// A chip the burn-in never shows is drawn and taken by the pointer, but meets nothing.
TEST(ChipStack, AChipTheBurnInNeverShowsMeetsNothing) {
    const std::vector<ChipStack::Chip> chips{{{0, 0, 10, 10}, false, true},
                                             {{5, 5, 10, 10}, false, false},
                                             {{8, 2, 10, 3}, false, true}};
    const ChipStack stack(chips);
    EXPECT_EQ(stack.overlapCounts(), (std::vector<std::size_t>{1, 0, 1}));
    EXPECT_EQ(stack.overlapping(0), (std::vector<std::size_t>{2}));
    EXPECT_TRUE(stack.overlapping(1).empty());
    EXPECT_EQ(stack.topAt({12, 12}), 1u);
    // Turned into one that burns in (a role chosen), its box unchanged, it meets again.
    std::vector<ChipStack::Chip> shown = chips;
    shown[1].burnsIn = true;
    EXPECT_FALSE(ChipStack(shown).sameBoxes(stack));
    EXPECT_EQ(ChipStack(shown, {}, &stack).overlapCounts(), (std::vector<std::size_t>{2, 1, 1}));
}

// Where two or more boxes meet, the mask is set: the pixels whose centres they share.
TEST(ChipStack, MasksWhereBoxesMeet) {
    const ChipStack stack(
        {{{0, 0, 10, 10}, false}, {{5, 5, 10, 10}, false}, {{20, 0, 4, 4}, false}});
    const QImage mask = stack.overlapMask(QSize(30, 20), 1);
    ASSERT_EQ(mask.format(), QImage::Format_Alpha8);
    const auto set = [&mask](int x, int y) { return mask.constScanLine(y)[x] != 0; };
    EXPECT_TRUE(set(5, 5));
    EXPECT_TRUE(set(9, 9));
    EXPECT_FALSE(set(10, 9));
    EXPECT_FALSE(set(4, 5));
    EXPECT_FALSE(set(21, 1));
    // At twice the pixels a point, twice as many.
    const QImage doubled = stack.overlapMask(QSize(60, 40), 2);
    EXPECT_NE(doubled.constScanLine(19)[19], 0);
    EXPECT_EQ(doubled.constScanLine(9)[9], 0);
}

} // namespace
} // namespace tandrel
