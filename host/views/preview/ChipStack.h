#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include <cstddef>
#include <optional>
#include <vector>

namespace tandrel {

// The chips of a canvas as they are drawn over one another: each the effect's box of its
// element, in the render's stacking order (later elements above earlier ones), the selected
// ones lifted above the rest. Which is on top at a point, and where boxes meet, for a canvas
// of any number of chips: nothing here grows faster than n log n in the chips, or than the
// canvas's pixels.
//
// A chip with an empty box (one whose text is not measured yet, or that the effect draws
// nothing for) is drawn nowhere and meets nothing. A chip of an element the burn-in never shows
// (RenderBox::notDrawnReason) is drawn and taken by the pointer, but meets nothing: no text of
// the burn-in overlaps it.
class ChipStack {
public:
    struct Chip {
        QRectF box;
        bool selected = false;
        bool burnsIn = true;
    };

    // The chips in preset order, on a picture whose frame is `frame`. Where `before` holds the
    // same boxes in its frame (a selection changed, or the canvas's size, but no box in the
    // frame), its overlaps are taken rather than counted again.
    explicit ChipStack(std::vector<Chip> chips, QRectF frame = {},
                       const ChipStack *before = nullptr);

    // Whether two stacks hold the same boxes, in the same order (sameBoxes), or the same boxes
    // in their frames, each scaled with its frame (sameInFrame).
    bool sameBoxes(const ChipStack &other) const;
    bool sameInFrame(const ChipStack &other) const;

    std::size_t size() const { return chips_.size(); }
    const std::vector<Chip> &chips() const { return chips_; }
    const Chip &chip(std::size_t index) const { return chips_.at(index); }

    // The chips' indices from the bottom up: preset order, the selected ones after the others,
    // in preset order among themselves.
    const std::vector<std::size_t> &drawingOrder() const { return order_; }
    // The chip drawn on top at `point`: the last in drawing order whose box holds it.
    std::optional<std::size_t> topAt(QPointF point) const;

    // How many other chips each chip's box meets (they share more than an edge).
    const std::vector<std::size_t> &overlapCounts() const { return counts_; }
    // The chips the box of chip `index` meets, in preset order.
    std::vector<std::size_t> overlapping(std::size_t index) const;

    // Where two or more boxes meet, in a picture of `pixels` (the canvas at `ratio` device
    // pixels a point): 255 in its pixels, 0 elsewhere (Format_Alpha8).
    QImage overlapMask(QSize pixels, double ratio) const;

    // Whether two boxes share more than an edge.
    static bool meet(const QRectF &a, const QRectF &b);

private:
    std::vector<Chip> chips_;
    QRectF frame_;
    std::vector<std::size_t> order_;
    std::vector<std::size_t> counts_;
};

} // namespace tandrel
