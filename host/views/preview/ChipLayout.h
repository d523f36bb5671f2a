#pragma once

#include "core/model/BurnInElement.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <string>
#include <utility>
#include <vector>

namespace tandrel {

// What an element's chip on the position preview shows, and where: the text the effect draws
// for it (RenderBox), in the box the effect draws it in, placed by the effect's own rule
// (ElementPlacement). Here are the rules of its text (the label, or the field's name; sample
// rows for a stacked-layer block), the placement in canvas points, and where a selected chip's
// buttons go.
class ChipLayout {
public:
    // One sample row of a stacked-layer block: its left and right cells.
    struct SampleRow {
        std::string left;
        std::string right;
        friend bool operator==(const SampleRow &, const SampleRow &) = default;
    };

    // What names the element wherever it is listed: its label, or the field's name when it
    // has none.
    static std::string name(const BurnInElement &element);
    // The chip's text lines: the sample rows of a stacked-layer block; else the element's label,
    // or the field's name when it has none, followed by two sample lower layers for a
    // stackable field while the preset shows stacked layers.
    static std::vector<std::string> displayLines(const BurnInElement &element,
                                                 bool showStackedLayers);
    // The block field's sample rows as (left, right) cells, tagged with the element's labels
    // on the sides its column and prefix options say.
    static std::vector<SampleRow> sampleRows(const BurnInElement &element);
    // Rows as lines: only the left cells when every right cell is empty, only the right ones
    // when every left cell is, else the right cells ending in one column, at least one blank
    // after the left cell. Lengths count user-perceived characters.
    static std::vector<std::string> formatSampleBlock(const std::vector<SampleRow> &rows);
    // Whether the chip shows several lines (a block).
    static bool isBlock(const BurnInElement &element, bool showStackedLayers);
    // The two stacked-layer block fields, which show sample rows.
    static bool isBlockField(MetadataField field);

    // Where the effect draws a box of `boxSize` stored at (posX, posY): the position, as
    // fractions of `visibleRect`, after the effect's placement has kept the box inside the
    // visible picture (when constrained) and inside `frameRect`. The stored position itself
    // when neither moves it.
    static std::pair<double, double> placedPosition(const QRectF &frameRect,
                                                    const QRectF &visibleRect, double posX,
                                                    double posY, const QSizeF &boxSize,
                                                    bool constrainToVisiblePicture);

    // A box's top-left corner in canvas points: its left edge posX and its bottom edge posY
    // of the way into `visibleRect` (the bottom edge measured up).
    static QPointF topLeft(const QRectF &visibleRect, double posX, double posY,
                           const QSizeF &boxSize);
    // The position changes that centre a box in the visible picture across and up, the other
    // coordinate unchanged.
    static std::pair<double, double> centredHorizontally(const QRectF &visibleRect, double posX,
                                                         const QSizeF &boxSize);
    static std::pair<double, double> centredVertically(const QRectF &visibleRect, double posY,
                                                       const QSizeF &boxSize);

    // Where a selected chip's centring toolbar and close button go, as top-left corners.
    struct Controls {
        QPointF toolbar;
        QPointF close;
        friend bool operator==(const Controls &, const Controls &) = default;
    };
    // On the chip's top corners, moved 8 points out: the toolbar's top-left corner 8 points
    // left of and above the chip's, the close button's top-right corner 8 points right of and
    // above the chip's; a control taller than 5 points sits higher, so that none covers the
    // chip or its outline (the chip is shown whole). Where `bounds` (where they can be seen) leave
    // no room above the chip for them, as at the frame's top edge, they sit on its bottom corners
    // the same way, 8 points out and down. Where they would cover others of `keepClear` (the other
    // chips), they go where they cover the least of them: the other corners, or beside the chip to
    // the right or to the left. Kept within `bounds`, the close button never under the toolbar.
    static Controls controlsPlacement(const QRectF &chip, const QSizeF &toolbar,
                                      const QSizeF &close, const QRectF &bounds,
                                      const std::vector<QRectF> &keepClear = {});
};

} // namespace tandrel
