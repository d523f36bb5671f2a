/*
 * Computes where the frame, the visible crop and the reference grid lie in the canvas, and applies
 * position edits to a copy of the preset list. The geometry methods read the validated resolution,
 * or the default constants when there is none. Each edit function takes the list by value, changes
 * the chosen preset's elements through forEachElement and moveTo, and returns it. A bad index or a
 * non-finite number therefore yields the list unchanged.
 */
#include "host/views/preview/PreviewGeometry.h"

#include <algorithm>
#include <cmath>

namespace tandrel {

namespace {

// Movements smaller than this are rounding, not a position outside the frame.
constexpr double clampTolerance = 1e-6;

// Runs `act` on every element of the preset at `presetIndex`, the first of each id only.
template <typename Act>
void forEachElement(std::vector<DisplayConfig> &presets, std::optional<std::size_t> presetIndex,
                    Act &&act) {
    if (!presetIndex || *presetIndex >= presets.size()) {
        return;
    }
    std::set<Uuid> seen;
    for (BurnInElement &element : presets[*presetIndex].elements) {
        // insert reports false for an id already seen, so a later duplicate of an id is never
        // touched.
        if (seen.insert(element.id).second) {
            act(element);
        }
    }
}

void moveTo(BurnInElement &element, double posX, double posY) {
    // A non-finite target leaves the element where it is, rather than storing NaN or infinity.
    if (std::isfinite(posX) && std::isfinite(posY)) {
        element.posX = posX;
        element.posY = posY;
    }
}

} // namespace

PreviewGeometry::PreviewGeometry(const std::optional<Size> &resolution) {
    if (resolution && std::isfinite(resolution->width) && std::isfinite(resolution->height) &&
        resolution->width > 0 && resolution->height > 0) {
        resolution_ = resolution;
    }
}

double PreviewGeometry::frameAspect() const {
    return resolution_ ? resolution_->width / resolution_->height : defaultFrameAspect;
}

double PreviewGeometry::frameWidthInPixels() const {
    return resolution_ ? resolution_->width : referenceFrameWidth;
}

QRectF PreviewGeometry::fittedCanvasRect(const QSizeF &canvas) const {
    const double width = canvas.width();
    const double height = canvas.height();
    // Heights of 1 or less divide by 1, so a zero-height canvas does not divide by zero. A
    // 1000×500 canvas (aspect 2) is wider than 16:9, so the frame is 888.9×500 at x 55.6.
    const double canvasAspect = width / (height <= 1 ? 1 : height);
    const double aspect = frameAspect();
    QSizeF frame;
    if (aspect < canvasAspect) {
        frame = {aspect * height, height};
    } else {
        frame = {width, width / aspect};
    }
    return {(width - frame.width()) * 0.5, (height - frame.height()) * 0.5, frame.width(),
            frame.height()};
}

QRectF PreviewGeometry::visibleRect(const QRectF &frame, std::optional<double> aspectRatio) const {
    if (!aspectRatio || !(*aspectRatio > 0)) {
        return frame;
    }
    // The frame was fitted at the frame aspect, so comparing with it decides as the frame's
    // own sides would, without their rounding.
    QSizeF visible;
    // For example, a 960×540 frame at 16:9 with ratio 2.39 is narrower than the crop, so the crop
    // is 960×401.7, centred 69.2 points down.
    if (frameAspect() > *aspectRatio) {
        visible = {frame.height() * *aspectRatio, frame.height()};
    } else {
        visible = {frame.width(), frame.width() / *aspectRatio};
    }
    return {frame.x() + (frame.width() - visible.width()) * 0.5,
            frame.y() + (frame.height() - visible.height()) * 0.5, visible.width(),
            visible.height()};
}

double PreviewGeometry::scale(const QRectF &frame) const {
    // A 960-point frame over a 1920-pixel timeline gives 0.5 points per pixel.
    return frame.width() / frameWidthInPixels();
}

PreviewGeometry::Grid PreviewGeometry::gridOverlay(const QRectF &rect, int divisions) {
    Grid grid;
    if (divisions < 2) {
        return grid;
    }
    const bool even = divisions % 2 == 0;
    for (int i = 1; i < divisions; ++i) {
        // For an even count, the middle line is left out here and drawn as the centre cross below.
        // So 4 divisions give inner lines at 1/4 and 3/4 plus the cross, while 3 divisions give
        // lines at 1/3 and 2/3 with no cross.
        if (even && i == divisions / 2) {
            continue;
        }
        const double x = rect.left() + rect.width() * i / divisions;
        const double y = rect.top() + rect.height() * i / divisions;
        grid.vertical.emplace_back(x, rect.top(), x, rect.bottom());
        grid.horizontal.emplace_back(rect.left(), y, rect.right(), y);
    }
    if (even) {
        const QPointF centre = rect.center();
        grid.centre.emplace_back(centre.x(), rect.top(), centre.x(), rect.bottom());
        grid.centre.emplace_back(rect.left(), centre.y(), rect.right(), centre.y());
    }
    return grid;
}

bool PreviewGeometry::identical(const QRectF &a, const QRectF &b) {
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

std::vector<DisplayConfig> PreviewGeometry::committedPosition(
    std::vector<DisplayConfig> presets, std::optional<std::size_t> presetIndex,
    const std::set<Uuid> &selection, const Uuid &elementID, double deltaX, double deltaY) {
    // A non-finite delta moves nothing, not even the dragged element.
    if (!std::isfinite(deltaX) || !std::isfinite(deltaY)) {
        return presets;
    }
    // Followers move only when the dragged element is itself selected; dragging an unselected one
    // leaves the selection where it is.
    const bool groupDrag = selection.contains(elementID);
    forEachElement(presets, presetIndex, [&](BurnInElement &element) {
        // The dragged element may end outside 0…1, but a follower at posX 0.95 moved by 0.1 stops
        // at 1.0.
        if (element.id == elementID) {
            // Its drag rules bounded the delta already.
            moveTo(element, element.posX + deltaX, element.posY + deltaY);
        } else if (groupDrag && selection.contains(element.id)) {
            // A follower stops at the unit square's edge.
            moveTo(element, std::clamp(element.posX + deltaX, 0.0, 1.0),
                   std::clamp(element.posY + deltaY, 0.0, 1.0));
        }
    });
    return presets;
}

std::vector<DisplayConfig>
PreviewGeometry::autoClampedPositions(std::vector<DisplayConfig> presets,
                                      std::optional<std::size_t> presetIndex,
                                      const ClampOf &clampOf) {
    forEachElement(presets, presetIndex, [&](BurnInElement &element) {
        const std::optional<std::pair<double, double>> clamped = clampOf(element);
        if (!clamped) {
            return;
        }
        const auto [x, y] = *clamped;
        // Either coordinate moving beyond the tolerance writes both, so the other one is rewritten
        // with the clamp's value too.
        if (std::abs(x - element.posX) > clampTolerance ||
            std::abs(y - element.posY) > clampTolerance) {
            moveTo(element, x, y);
        }
    });
    return presets;
}

std::vector<DisplayConfig>
PreviewGeometry::withCropAspectRatio(std::vector<DisplayConfig> presets,
                                     std::optional<std::size_t> presetIndex,
                                     std::optional<double> aspectRatio) {
    if (presetIndex && *presetIndex < presets.size() &&
        (!aspectRatio || std::isfinite(*aspectRatio))) {
        presets[*presetIndex].visiblePictureAspectRatio = aspectRatio;
    }
    return presets;
}

} // namespace tandrel
