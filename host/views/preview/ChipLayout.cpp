/*
 * Works out what a burn-in element's chip shows on the position preview and where the chip and its
 * controls sit. For text, displayLines either hands a block field to sampleRows, which tags fixed
 * sample values, and on to formatSampleBlock, which aligns them, or returns the element's name,
 * plus two sample layer lines when stacking is shown. For position, placedPosition moves the
 * visible rect into ElementPlacement's y-up frame, lets it clamp the box, and turns the result
 * back into fractions, while topLeft maps fractions to canvas points. controlsPlacement tries up
 * to four layouts of toolbar and close button and keeps the one that covers the least of the other
 * chips. Every function is static, with no shared state.
 */
#include "host/views/preview/ChipLayout.h"

#include "core/model/ElementPlacement.h"
#include "core/support/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tandrel {

namespace {

// Fields that show imitation lower layers while the preset shows stacked layers.
bool isStackable(MetadataField field) {
    switch (field) {
    case MetadataField::sourceTC:
    case MetadataField::sourceFrame:
    case MetadataField::reel:
    case MetadataField::sceneShot:
    case MetadataField::sourceFile:
        return true;
    default:
        return false;
    }
}

// Sample data of the two blocks: lane, then the left and the right value. Their order is
// fixed, whatever the preset's stack order.
struct SampleValues {
    int lane;
    const char *left;
    const char *right;
};
// Reel rows run lanes 1 to 3 and slate rows lanes 3 to 1. Rows are produced in array order.
constexpr std::array<SampleValues, 3> reelSamples{{
    {1, "A001C001_250101_ABCD.mov", "337"},
    {2, "B002C002_250101_ABCD.mov", "1704"},
    {3, "C003C003_250101_ABCD.mov", "991"},
}};
constexpr std::array<SampleValues, 3> slateSamples{{
    {3, "24-3-6 Cam B", "21:09:16:02"},
    {2, "24p-1-8 MOS", "19:15:56:22"},
    {1, "21-9-6", "16:17:15:09"},
}};

// Label "Reel" with lane 2 gives "[Reel V2]".
std::string tag(std::string_view label, int lane) {
    std::string text = "[";
    text += label;
    text += " V";
    text += std::to_string(lane);
    text += ']';
    return text;
}

// A value and its tag, one blank between, the tag first or last.
std::string cell(std::string_view value, std::string_view tag, bool tagFirst) {
    std::string text(tagFirst ? tag : value);
    text += ' ';
    text += tagFirst ? value : tag;
    return text;
}

} // namespace

std::string ChipLayout::name(const BurnInElement &element) {
    // An empty label falls back to the field's display name.
    return element.label.empty() ? std::string(element.field.displayName()) : element.label;
}

std::vector<std::string> ChipLayout::displayLines(const BurnInElement &element,
                                                  bool showStackedLayers) {
    // Block fields show sample rows whatever showStackedLayers says.
    if (isBlockField(element.field)) {
        return formatSampleBlock(sampleRows(element));
    }
    std::string title = name(element);
    if (showStackedLayers && isStackable(element.field)) {
        return {std::move(title), "V2 (sample)", "V3 (sample)"};
    }
    return {std::move(title)};
}

std::vector<ChipLayout::SampleRow> ChipLayout::sampleRows(const BurnInElement &element) {
    if (!isBlockField(element.field)) {
        return {};
    }
    // Any block field other than the reel one is the slate field.
    const auto &samples =
        element.field == MetadataField::stackedLayerReel ? reelSamples : slateSamples;
    const StackedLayerColumns columns =
        element.stackedLayerColumns.value_or(StackedLayerColumns::both);
    const std::optional<StackedLayerPrefixPosition> prefix = element.stackedLayerPrefixPosition;
    std::vector<SampleRow> rows;
    for (const SampleValues &sample : samples) {
        SampleRow row;
        // Without a position set, the left tag goes before its value and the right one after.
        if (columns != StackedLayerColumns::rightOnly) {
            row.left = cell(sample.left, tag(element.label, sample.lane),
                            prefix != StackedLayerPrefixPosition::afterValue);
        }
        if (columns != StackedLayerColumns::leftOnly) {
            row.right = cell(sample.right, tag(element.secondaryLabel, sample.lane),
                             prefix == StackedLayerPrefixPosition::beforeValue);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> ChipLayout::formatSampleBlock(const std::vector<SampleRow> &rows) {
    std::vector<std::string> lines;
    // An empty row list makes both flags true, and the loop then returns no lines.
    const bool noRight =
        std::ranges::all_of(rows, [](const SampleRow &r) { return r.right.empty(); });
    const bool noLeft =
        std::ranges::all_of(rows, [](const SampleRow &r) { return r.left.empty(); });
    // When one side is empty in every row, the other side is returned unpadded.
    if (noRight || noLeft) {
        for (const SampleRow &row : rows) {
            lines.push_back(noRight ? row.left : row.right);
        }
        return lines;
    }
    // The width is the longest row's left cell, one blank and right cell, in graphemes.
    std::size_t width = 0;
    for (const SampleRow &row : rows) {
        width = std::max(width, graphemeCount(row.left) + 1 + graphemeCount(row.right));
    }
    for (const SampleRow &row : rows) {
        // Each row is padded so that every right cell ends in the same column. With the widest row
        // at 5+1+3 = 9, a row of 4 and 2 gets 3 blanks.
        const std::size_t used = graphemeCount(row.left) + graphemeCount(row.right);
        lines.push_back(row.left + std::string(std::max<std::size_t>(width - used, 1), ' ') +
                        row.right);
    }
    return lines;
}

bool ChipLayout::isBlockField(MetadataField field) {
    return field == MetadataField::stackedLayerReel || field == MetadataField::stackedLayerSlate;
}

bool ChipLayout::isBlock(const BurnInElement &element, bool showStackedLayers) {
    return isBlockField(element.field) || (showStackedLayers && isStackable(element.field));
}

std::pair<double, double> ChipLayout::placedPosition(const QRectF &frameRect,
                                                     const QRectF &visibleRect, double posX,
                                                     double posY, const QSizeF &boxSize,
                                                     bool constrainToVisiblePicture) {
    using Placement = ElementPlacement<double>;
    // Zero, negative or NaN sizes fail the test and return the stored position, so the fractions
    // below never divide by zero.
    if (!(visibleRect.width() > 0) || !(visibleRect.height() > 0)) {
        return {posX, posY};
    }
    // The placement measures from the frame's lower-left corner, y up.
    const Placement::Rect visible{visibleRect.left() - frameRect.left(),
                                  frameRect.bottom() - visibleRect.bottom(), visibleRect.width(),
                                  visibleRect.height()};
    // The frame size is passed so that the placement can also keep the box within the frame.
    const Placement::Point placed =
        Placement::placed(visible, posX, posY, boxSize.width(), boxSize.height(),
                          constrainToVisiblePicture, frameRect.width(), frameRect.height());
    // Back to fractions only where the placement moved the box, so that a position it keeps
    // stays exactly as stored.
    const auto fraction = [](double placedAt, double stored, double origin, double length) {
        // When the placement returns exactly the point computed from the stored fraction, that
        // fraction is returned as is. This avoids floating-point drift from converting back.
        return placedAt == origin + length * stored ? stored : (placedAt - origin) / length;
    };
    return {fraction(placed.x, posX, visible.x, visible.width),
            fraction(placed.y, posY, visible.y, visible.height)};
}

QPointF ChipLayout::topLeft(const QRectF &visibleRect, double posX, double posY,
                            const QSizeF &boxSize) {
    // The box's bottom edge is (1 − posY) of the height below the visible top, and the box's
    // height is taken off for its top. Top 0, height 100, posY 0.1 and box 20 give a bottom at 90
    // and a top at 70.
    return {visibleRect.left() + posX * visibleRect.width(),
            visibleRect.top() + (1 - posY) * visibleRect.height() - boxSize.height()};
}

std::pair<double, double> ChipLayout::centredHorizontally(const QRectF &visibleRect, double posX,
                                                          const QSizeF &boxSize) {
    // Returns the change that moves posX to the centred position. Width 200, box 40 and posX 0.2
    // give 0.5 − 0.1 − 0.2 = 0.2.
    return {0.5 - (boxSize.width() / 2) / visibleRect.width() - posX, 0};
}

std::pair<double, double> ChipLayout::centredVertically(const QRectF &visibleRect, double posY,
                                                        const QSizeF &boxSize) {
    return {0, 0.5 - (boxSize.height() / 2) / visibleRect.height() - posY};
}

ChipLayout::Controls ChipLayout::controlsPlacement(const QRectF &chip, const QSizeF &toolbar,
                                                   const QSizeF &close, const QRectF &bounds,
                                                   const std::vector<QRectF> &keepClear) {
    // out is how far the controls sit beyond the chip's corners, gap is the space between the two
    // controls, and clear is the ring kept around the chip.
    constexpr double out = 8;
    constexpr double gap = 2;
    // Clear of the chip and of its outline.
    constexpr double clear = 3;
    // Clamps a start so that [at, at + length] lies within [from, to]. When the length is too
    // long, from wins.
    const auto within = [](double at, double length, double from, double to) {
        return std::max(from, std::min(at, to - length));
    };
    const double toolbarLeft =
        within(chip.left() - out, toolbar.width(), bounds.left(), bounds.right());
    // The close button's right edge sits 8 points past the chip, but it starts no sooner than the
    // toolbar's end plus gap. It is then clamped like the toolbar.
    const double closeLeft =
        within(std::max(chip.right() + out - close.width(), toolbarLeft + toolbar.width() + gap),
               close.width(), bounds.left(), bounds.right());
    const auto onCorners = [&](bool below) {
        const auto topOf = [&](double height) {
            // Above the chip, a control taller than out − clear = 5 is lifted so that its bottom
            // stays clear of the chip. A height of 20 with the chip's top at 100 gives min(92, 77)
            // = 77. Below the chip, the same rule holds mirrored.
            const double at = below ? std::max(chip.bottom() + out - height, chip.bottom() + clear)
                                    : std::min(chip.top() - out, chip.top() - clear - height);
            return within(at, height, bounds.top(), bounds.bottom());
        };
        return Controls{{toolbarLeft, topOf(toolbar.height())}, {closeLeft, topOf(close.height())}};
    };
    // Beside the chip, in the middle of its height: the toolbar, then the close button, to the
    // right of it or to its left.
    const auto beside = [&](bool right) {
        // On the left, the toolbar, gap and close button end clear + gap before the chip. These
        // layouts are not clamped across, so fits rejects any that leave the bounds.
        const double left = right
                                ? chip.right() + clear + gap
                                : chip.left() - clear - gap - close.width() - gap - toolbar.width();
        const auto topOf = [&](double height) {
            return within(chip.center().y() - height / 2, height, bounds.top(), bounds.bottom());
        };
        return Controls{{left, topOf(toolbar.height())},
                        {left + toolbar.width() + gap, topOf(close.height())}};
    };
    const auto fits = [&](const Controls &at) {
        const QRectF ringed = chip.adjusted(-clear, -clear, clear, clear);
        const QRectF bar(at.toolbar, toolbar);
        const QRectF button(at.close, close);
        return bounds.contains(bar) && bounds.contains(button) && !bar.intersects(ringed) &&
               !button.intersects(ringed);
    };
    // How much of the other chips they cover.
    const auto covered = [&](const Controls &at) {
        double area = 0;
        for (const QRectF &other : keepClear) {
            for (const QRectF &control : {QRectF(at.toolbar, toolbar), QRectF(at.close, close)}) {
                const QRectF both = other.intersected(control);
                area += both.isEmpty() ? 0 : both.width() * both.height();
            }
        }
        return area;
    };
    // Above the chip; below it where there is no room above and there is below.
    const double tallest = std::max(toolbar.height(), close.height()) + clear;
    const bool below =
        bounds.top() + tallest > chip.top() && chip.bottom() + tallest <= bounds.bottom();
    Controls best = onCorners(below);
    // Without keepClear, least is 0 and the loop stops at once, keeping the first layout without
    // checking whether it fits.
    double least = keepClear.empty() ? 0 : covered(best);
    // The other corners, then right of the chip, then left, stopping as soon as a layout covers
    // nothing.
    for (const Controls &other : {onCorners(!below), beside(true), beside(false)}) {
        if (least <= 0) {
            break;
        }
        // A layout that does not fit scores the current least and so is never taken. The strict
        // comparison also keeps the earlier layout on a tie.
        if (const double area = fits(other) ? covered(other) : least; area < least) {
            best = other;
            least = area;
        }
    }
    return best;
}

} // namespace tandrel
