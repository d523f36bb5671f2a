#pragma once

#include "core/model/BurnInElement.h"
#include "host/views/preview/DragMath.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tandrel {

// One element on the position preview: its chip is the box the effect draws the element's
// text in (RenderBox), where the effect draws it, showing that text as the effect's own
// rasteriser draws it (ChipTexts), its lines, wrap, colours and background. Readable or not at
// the canvas's scale, it is never moved or grown to be read: the pointer on it shows its whole
// text, a selected chip comes on top with its outline, and the element list names it.
//
// It is no widget: the canvas area draws every chip and takes the mouse and the keyboard for
// them, so that a preset of thousands of elements costs one widget. The frame clamp, the
// snapping and the centring work on its box; the chip never writes the preset.
class PreviewChipView {
public:
    // Where the chip stands among the others and on the picture, and how it is dragged.
    struct Placement {
        // The stored positions of every element shown, in preset order, shared by the chips,
        // and this chip's place among them: the others are its siblings, which its drag
        // snaps to.
        std::shared_ptr<const std::vector<std::pair<double, double>>> shownPositions = {};
        std::size_t shownIndex = 0;
        QRectF visibleRect = {};
        QRectF canvasRect = {};
        // Canvas points per frame pixel.
        double scale = 1;
        bool isSelected = false;
        bool snapToGrid = false;
        int gridDivisions = 3;
        double alignSnapPoints = 6;
    };

    // What the canvas gives the chip, on every change.
    struct Inputs : Placement {
        BurnInElement element{MetadataField::custom};
        bool showStackedLayers = false;
        bool constrainToVisiblePicture = false;
    };

    PreviewChipView() = default;

    void setInputs(Inputs inputs);
    // The element and the preset's switches as they are, the chip moved with the picture, or
    // its selection changed.
    void setPlacement(const Placement &placed);
    const Inputs &inputs() const { return inputs_; }
    const Uuid &elementID() const { return inputs_.element.id; }

    // The text the effect draws for the element (its lines joined with "\n"), and what names
    // its drawing: that text in the element's look (TextRenderer::cacheKey).
    const std::string &renderText() const { return renderText_; }
    // Why the burn-in never shows the element (RenderBox::notDrawnReason); nothing where it
    // may.
    const std::optional<std::string> &notDrawnReason() const { return notDrawnReason_; }
    const std::string &textKey() const { return textKey_; }
    // The effect's box in frame pixels, as its rasteriser drew the text, and that drawing at
    // the canvas's scale; nothing before it has come (the chip is then drawn nowhere), an
    // empty box where the effect draws nothing.
    void setPicture(std::optional<QSize> box, QImage image);
    bool isDrawn() const { return !renderSize_.isEmpty(); }
    const QImage &image() const { return image_; }
    // The box in canvas points.
    QSizeF renderBoxSize() const { return renderSize_; }

    // Where the effect draws the element (ChipLayout::placedPosition): its stored position,
    // unless that leaves the box outside the frame or, constrained, the visible picture.
    std::pair<double, double> placedPosition() const { return placed_; }
    // The stored positions of the other elements shown, in preset order.
    std::vector<std::pair<double, double>> siblingPositions() const;
    // The drag rules for the chip's present inputs, on the effect's box; a drag starts where
    // the box is drawn.
    DragMath dragMath() const;
    // The effect's box in the canvas's coordinates: where the effect draws it, or where the
    // drag `drag` takes it.
    QRectF boxInCanvas(const std::optional<DragMath::Result> &drag = std::nullopt) const;

private:
    void place();

    Inputs inputs_;
    std::string renderText_;
    std::optional<std::string> notDrawnReason_;
    std::string textKey_;
    QSize framePixels_;
    QSizeF renderSize_;
    QImage image_;
    std::pair<double, double> placed_;
};

} // namespace tandrel
