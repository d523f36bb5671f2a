#pragma once

#include "plugin/TextPainter.h"

#include <mutex>
#include <optional>
#include <string_view>

namespace tandrel {

// How large, and how, the effect draws a text: the bitmap its rasteriser makes for it, text and
// padding together, in frame pixels. It asks the rasteriser itself (TextPainter), so that a
// caller that places or shows a text as the effect will draw it, such as the position preview,
// goes through every rule the effect applies on the way: the cut of long texts, the wrap at
// the frame's width, the font and its hinting, the padding, the colours and the background.
// Not for the render path. Safe to call from any thread; calls are served one at a time.
class TextExtent {
public:
    struct Size {
        int width = 0;
        int height = 0;
        friend bool operator==(const Size &, const Size &) = default;
    };

    TextExtent();
    ~TextExtent();
    TextExtent(const TextExtent &) = delete;
    TextExtent &operator=(const TextExtent &) = delete;

    // The padding the effect gives every element's text, on each side.
    static constexpr double elementPadding = 8;

    // The box of an element's `text` at `fontSize` pixels; nothing where the effect draws
    // nothing (an empty text, a size it refuses, a failure).
    std::optional<Size> of(std::string_view text, double fontSize);

    // The bitmap the effect draws for `text` with `params`, drawn `scale` (0 < scale ≤ 1)
    // times as large, with the size of the effect's own; nothing where the effect draws nothing.
    std::optional<ScaledTextBitmap> scaled(std::string_view text,
                                           const TextRenderer::DisplayParams &params, double scale);

private:
    std::mutex lock_;
    TextPainter painter_;
};

} // namespace tandrel
