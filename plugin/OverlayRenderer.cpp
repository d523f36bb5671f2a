/*
 * Draws one burn-in frame into a host tile. `renderFrame` looks up the device, the cache item for
 * the tile's GPU registry ID and pixel format, and a free command queue, leaving the tile
 * untouched if any is missing. It holds the queue in a `QueueLoan` so that every later exit gives
 * it back. One render pass clears the tile to transparent and decodes the state. The pass then
 * draws either the status text or each element's text through `Frame::drawQuad`, then commits and
 * waits until scheduled. Any `std::exception` is logged instead of reaching the host.
 */
#include "plugin/OverlayRenderer.h"

#include "core/support/Log.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "plugin/BurnInText.h"
#include "plugin/OverlayGeometry.h"
#include "plugin/RenderState.h"

#include <exception>

namespace tandrel {

namespace {

// A command queue lent by the cache, given back however the frame ends.
class QueueLoan {
public:
    // Takes a queue already checked to be non-null by `renderFrame`.
    QueueLoan(MetalDeviceCache &cache, std::shared_ptr<platform::CommandQueue> queue)
        : cache_(cache), queue_(std::move(queue)) {}
    // Locals are destroyed in reverse order of declaration, so the texture, buffer and encoder
    // declared after the loan are released before the queue is returned.
    ~QueueLoan() { cache_.returnCommandQueue(queue_); }
    // Not copyable, so each queue is returned once.
    QueueLoan(const QueueLoan &) = delete;
    QueueLoan &operator=(const QueueLoan &) = delete;

private:
    // The cache must outlive the loan.
    MetalDeviceCache &cache_;
    std::shared_ptr<platform::CommandQueue> queue_;
};

} // namespace

TextRenderer::DisplayParams OverlayRenderer::statusParams() {
    // Amber on a dark red box.
    return {24, 1.0, 0.9, 0.3, 1.0, true, 0.2, 0, 0, 0.85, 12, BurnInTextAlignment::left};
}

// Groups the values every draw in one call needs; its references are valid only during that
// `renderFrame` call.
struct OverlayRenderer::Frame {
    platform::Device &device;
    platform::RenderCommandEncoder &encoder;
    float width;
    float height;
    platform::FxImageOrigin origin;

    // Four vertices as a triangle strip make two triangles covering the text's rectangle. The
    // corners are placed in a tile of this size with this origin.
    void drawQuad(const TextRenderer::RenderedText &text, OverlayGeometry::Point corner) {
        const auto vertices =
            OverlayGeometry::quad(corner, text.width, text.height, width, height, origin);
        encoder.setVertexBytes(vertices.data(), sizeof vertices, 0);
        encoder.setFragmentTexture(text.texture, 0);
        encoder.drawPrimitives(platform::PrimitiveType::triangleStrip, 0, 4);
    }
};

OverlayRenderer::OverlayRenderer(MetalDeviceCache &deviceCache, TextRenderer &textRenderer,
                                 ProbeFlags &probes)
    : deviceCache_(deviceCache), textRenderer_(textRenderer), probes_(probes),
      logger_(logger("com.ostrevale.tandrel.plugin", "render")) {}

// The function-try-block turns any exception from any step into a log line.
void OverlayRenderer::renderFrame(const platform::FxImageTile &into,
                                  const platform::FxData *pluginState) try {
    if (!into.ioSurface()) {
        return;
    }
    const uint64_t registryID = into.deviceRegistryID();
    const platform::PixelFormat format =
        MetalDeviceCache::pixelFormat(into.ioSurface()->pixelFormat());
    const auto device = deviceCache_.device(registryID);
    if (!device) {
        return;
    }
    const auto item = deviceCache_.itemFor(registryID, format);
    if (!item) {
        return;
    }
    const auto queue = item->nextFreeCommandQueue();
    if (!queue) {
        return; // all five frames of this GPU and format are busy: this one is not drawn
    }
    // From here on, every return gives the queue back.
    const QueueLoan loan(deviceCache_, queue);
    const auto texture = into.metalTextureForDevice(*device);
    if (!texture) {
        return;
    }
    const auto buffer = queue->commandBuffer();
    if (!buffer) {
        return;
    }
    buffer->enqueue();
    platform::RenderPassDescriptor pass;
    // Clearing to alpha 0 is what leaves an undrawn tile transparent.
    pass.colorAttachments[0] = {texture, platform::LoadAction::clear, platform::StoreAction::store,
                                platform::ClearColor{0, 0, 0, 0}};
    const auto encoder = buffer->renderCommandEncoder(pass);
    if (!encoder) {
        return;
    }

    const std::optional<RenderState> state =
        pluginState ? RenderState::decode(*pluginState) : std::nullopt;
    // Without a decoded state nothing is drawn, but the pass below still ends and commits, so the
    // clear reaches the tile.
    const auto pipelineItem = state ? deviceCache_.itemFor(registryID, format) : nullptr;
    if (pipelineItem) {
        encoder->setRenderPipelineState(pipelineItem->pipelineState());
        Frame frame{*device, *encoder, static_cast<float>(texture->width()),
                    static_cast<float>(texture->height()), into.imageOrigin()};
        if (probes_.takeImageOriginProbe()) {
            const auto raw = static_cast<unsigned long>(frame.origin);
            logger_->debug("#264 PROBE imageOrigin: raw={} originGrowsUpward={} (expected true "
                           "\u2014 Motion-hosted BOTTOM_LEFT)",
                           raw, raw == 0);
        }
        if (state->isStatus) {
            drawStatus(frame, *state);
        } else {
            drawElements(frame, *state);
        }
    }
    // Runs whether or not anything was drawn.
    encoder->endEncoding();
    buffer->commit();
    // Returns only once the buffer is scheduled, before the loan hands the queue back.
    buffer->waitUntilScheduled();
} catch (const std::exception &error) {
    // Where the throw happened decides whether the tile was cleared or left as the host gave it.
    logger_->error("Overlay frame not drawn: {}", error.what());
}

// The status shows the state's clip name, placed by tile size and text size. A text that fails to
// render leaves only the clear.
void OverlayRenderer::drawStatus(Frame &frame, const RenderState &state) {
    const auto text =
        textRenderer_.render(state.metadata.sourceClipName, TextRenderer::statusElementID(),
                             statusParams(), frame.device);
    if (text) {
        frame.drawQuad(*text, OverlayGeometry::statusCorner(frame.width, frame.height, text->width,
                                                            text->height));
    }
}

// Element positions are relative to the visible picture worked out from the tile size and the
// state's aspect ratio, not to the whole tile.
void OverlayRenderer::drawElements(Frame &frame, const RenderState &state) {
    const OverlayGeometry::Rect visible =
        OverlayGeometry::visiblePicture(frame.width, frame.height, state.visiblePictureAspectRatio);
    for (const BurnInElement &element : state.elements) {
        // A disabled element, one with no value for this metadata, or one whose text fails to
        // render is skipped; the rest are still drawn.
        if (!element.isEnabled) {
            continue;
        }
        const std::optional<std::string> value = BurnInText::resolve(
            element, state.metadata, state.showStackedLayers, state.stackedLayersV1OnTop);
        if (!value) {
            continue;
        }
        const auto text = textRenderer_.render(*value, element.id,
                                               TextRenderer::elementParams(element), frame.device);
        if (!text) {
            continue;
        }
        // When `constrainToVisiblePicture` is set, `elementCorner` is told to keep the text inside
        // the visible rectangle.
        frame.drawQuad(*text, OverlayGeometry::elementCorner(visible, element.posX, element.posY,
                                                             text->width, text->height,
                                                             state.constrainToVisiblePicture));
    }
}

} // namespace tandrel
