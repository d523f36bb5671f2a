/*
 * Answers size and scaled-bitmap questions by sending each text through the effect's own
 * TextPainter, so the results follow the same layout rules as the effect's drawing. The single
 * painter is held under one mutex, so it serves one call at a time.
 */
#include "plugin/TextExtent.h"

#include "core/support/Log.h"

namespace tandrel {

TextExtent::TextExtent() : painter_(logger("com.ostrevale.tandrel.plugin", "text")) {}

TextExtent::~TextExtent() = default;

std::optional<TextExtent::Size> TextExtent::of(std::string_view text, double fontSize) {
    // Colours and alignment change no size.
    TextRenderer::DisplayParams params;
    params.fontSize = fontSize;
    // Padding is set so the measured box includes it, the same as the bitmap the effect draws.
    params.padding = elementPadding;
    const LayoutText shown(text);
    // The emptiness test is on the text LayoutText yields, not the raw input, and it runs before
    // the lock is taken.
    if (shown.text().empty()) {
        return std::nullopt;
    }
    const std::lock_guard hold(lock_);
    const std::optional<std::pair<int, int>> size = painter_.size(shown, params);
    if (!size) {
        return std::nullopt;
    }
    // The painter reports (width, height) in whole frame pixels.
    return Size{size->first, size->second};
}

std::optional<ScaledTextBitmap>
TextExtent::scaled(std::string_view text, const TextRenderer::DisplayParams &params, double scale) {
    const LayoutText shown(text);
    if (shown.text().empty()) {
        return std::nullopt;
    }
    const std::lock_guard hold(lock_);
    return painter_.paintScaled(shown, params, scale);
}

} // namespace tandrel
