/*
 * Keeps one preview chip's derived state in step with what the canvas hands it. setInputs,
 * setPlacement and setPicture each store their part and end in place(), which scales the box into
 * canvas points and recomputes where it stands. dragMath and boxInCanvas then read that placed
 * position and size.
 */
#include "host/views/preview/PreviewChipView.h"

#include "host/views/preview/ChipLayout.h"
#include "host/views/preview/RenderBox.h"
#include "plugin/TextRenderer.h"

namespace tandrel {

void PreviewChipView::setInputs(Inputs inputs) {
    // Its text and look are worked out again only when they may have changed.
    const bool sameText = !textKey_.empty() && inputs.element == inputs_.element &&
                          inputs.showStackedLayers == inputs_.showStackedLayers;
    // sameText must be taken before this overwrite, because it compares with the previous inputs;
    // since textKey_ starts empty, the first call always builds the text.
    inputs_ = std::move(inputs);
    if (!sameText) {
        renderText_ = RenderBox::text(inputs_.element, inputs_.showStackedLayers);
        notDrawnReason_ = RenderBox::notDrawnReason(inputs_.element);
        textKey_ =
            TextRenderer::cacheKey(0, renderText_, TextRenderer::elementParams(inputs_.element));
    }
    place();
}

void PreviewChipView::setPlacement(const Placement &placed) {
    // Only the Placement part is replaced, so the element and both switches stay and the text is
    // not rebuilt.
    static_cast<Placement &>(inputs_) = placed;
    place();
}

void PreviewChipView::setPicture(std::optional<QSize> box, QImage image) {
    if (box.value_or(QSize()) == framePixels_ && image.cacheKey() == image_.cacheKey()) {
        return;
    }
    framePixels_ = box.value_or(QSize());
    image_ = std::move(image);
    place();
}

void PreviewChipView::place() {
    // A zero, negative or NaN scale becomes 0, which leaves renderSize_ empty and the chip
    // undrawn; a 200×40 pixel box at scale 0.5 gives 100×20 points.
    const double scale = inputs_.scale > 0 ? inputs_.scale : 0;
    renderSize_ = framePixels_.isEmpty() ? QSizeF() : QSizeF(framePixels_) * scale;
    const BurnInElement &element = inputs_.element;
    placed_ =
        ChipLayout::placedPosition(inputs_.canvasRect, inputs_.visibleRect, element.posX,
                                   element.posY, renderSize_, inputs_.constrainToVisiblePicture);
}

std::vector<std::pair<double, double>> PreviewChipView::siblingPositions() const {
    std::vector<std::pair<double, double>> siblings;
    if (inputs_.shownPositions) {
        const auto &all = *inputs_.shownPositions;
        siblings.reserve(all.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            // With three positions and shownIndex 1 the result holds entries 0 and 2; an index
            // past the end keeps them all.
            if (i != inputs_.shownIndex) {
                siblings.push_back(all[i]);
            }
        }
    }
    return siblings;
}

DragMath PreviewChipView::dragMath() const {
    // The drag starts from placed_, not the stored position, so it begins where the box is drawn.
    return DragMath({
        .posX = placed_.first,
        .posY = placed_.second,
        .visibleRect = inputs_.visibleRect,
        .canvasRect = inputs_.canvasRect,
        .constrainToVisiblePicture = inputs_.constrainToVisiblePicture,
        .siblingPositions = siblingPositions(),
        .snapToGrid = inputs_.snapToGrid,
        .gridDivisions = inputs_.gridDivisions,
        .alignSnapPoints = inputs_.alignSnapPoints,
        .chipSize = renderSize_,
    });
}

QRectF PreviewChipView::boxInCanvas(const std::optional<DragMath::Result> &drag) const {
    if (!isDrawn()) {
        return {};
    }
    QPointF topLeft =
        ChipLayout::topLeft(inputs_.visibleRect, placed_.first, placed_.second, renderSize_);
    if (drag) {
        topLeft += QPointF(drag->offset.width(), drag->offset.height());
    }
    return {topLeft, renderSize_};
}

} // namespace tandrel
