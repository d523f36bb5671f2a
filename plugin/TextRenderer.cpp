/*
 * Draws burn-in texts into GPU textures and keeps, per element, the last texture with a key built
 * from the device, the bounded text and the look. render() bounds the text, checks the element's
 * cache entry under the lock, and only on a key mismatch paints a bitmap with the lazily made
 * TextPainter and uploads it. A failed paint or upload leaves the cache entry untouched.
 */
#include "plugin/TextRenderer.h"

#include "core/support/Log.h"
#include "plugin/TextPainter.h"

#include <charconv>
#include <cmath>

namespace tandrel {

namespace {

// The shortest decimal that reads back as the same double, always with a fractional part:
// "24.0", "0.7", "-0.0". Values that are not finite read "inf", "-inf" or "nan".
void appendNumber(std::string &key, double value) {
    char digits[400]; // the longest fixed form of a double is 327 characters
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    const std::string_view text(digits, static_cast<std::size_t>(result.ptr - digits));
    key += text;
    if (std::isfinite(value) && text.find('.') == std::string_view::npos) {
        key += ".0";
    }
}

} // namespace

TextRenderer::TextRenderer() : logger_(logger("com.ostrevale.tandrel.plugin", "text")) {}

TextRenderer::~TextRenderer() = default;

// Padding is always 8 here, whatever the element holds; cacheKey leaves padding out.
TextRenderer::DisplayParams TextRenderer::elementParams(const BurnInElement &element) {
    return {.fontSize = element.fontSize,
            .textR = element.textR,
            .textG = element.textG,
            .textB = element.textB,
            .textOpacity = element.textOpacity,
            .showBackground = element.showBackground,
            .bgR = element.bgR,
            .bgG = element.bgG,
            .bgB = element.bgB,
            .bgOpacity = element.bgOpacity,
            .padding = 8,
            .alignment = element.textAlignment};
}

const Uuid &TextRenderer::statusElementID() {
    // A function-local static, so the UUID is made on the first call and every later call returns
    // it.
    static const Uuid id = Uuid::random();
    return id;
}

// Fields are joined by '|', colour channels by ','. For example, registry 7, text "Hi" and default
// params give "7|Hi|24.0|1.0,1.0,1.0,1.0|0|0.0,0.0,0.0,0.0|" followed by the alignment's raw
// value.
std::string TextRenderer::cacheKey(std::uint64_t registryID, std::string_view text,
                                   const DisplayParams &params) {
    std::string key = std::to_string(registryID);
    key += '|';
    key += text;
    key += '|';
    appendNumber(key, params.fontSize);
    key += '|';
    for (double value : {params.textR, params.textG, params.textB}) {
        appendNumber(key, value);
        key += ',';
    }
    appendNumber(key, params.textOpacity);
    key += params.showBackground ? "|1|" : "|0|";
    for (double value : {params.bgR, params.bgG, params.bgB}) {
        appendNumber(key, value);
        key += ',';
    }
    appendNumber(key, params.bgOpacity);
    key += '|';
    key += params.alignment.rawValue();
    return key;
}

std::optional<TextRenderer::RenderedText> TextRenderer::render(std::string_view text,
                                                               const Uuid &elementID,
                                                               const DisplayParams &params,
                                                               platform::Device &device) {
    if (text.empty()) {
        return std::nullopt;
    }
    // The key is built from the bounded text, so two long texts that are cut to the same shown
    // text share one texture.
    const LayoutText shown(text);

    // The lock covers lookup, painting and upload, which is what serialises the TextPainter calls.
    std::lock_guard guard(lock_);
    std::string key = cacheKey(device.registryID(), shown.text(), params);
    if (const auto cached = cache_.find(elementID);
        cached != cache_.end() && cached->second.key == key) {
        return RenderedText{cached->second.texture, cached->second.width, cached->second.height};
    }

    if (!painter_) {
        painter_ = std::make_unique<TextPainter>(logger_);
    }
    const std::optional<TextBitmap> bitmap = painter_->paint(shown, params);
    if (!bitmap) {
        return std::nullopt;
    }
    auto texture = device.newTexture(platform::TextureDescriptor::texture2D(
        platform::PixelFormat::rgba8Unorm, bitmap->width, bitmap->height, false));
    // Each row is 4 × width bytes, matching TextBitmap's tightly packed rows.
    if (!texture ||
        !texture->replaceRegion(platform::Region::make2D(0, 0, bitmap->width, bitmap->height), 0,
                                bitmap->rgba.data(), 4 * static_cast<std::size_t>(bitmap->width))) {
        logger_->error("Failed to create MTLTexture from CGImage");
        return std::nullopt;
    }
    // Each element keeps one entry, and a new key overwrites it.
    cache_[elementID] = CacheEntry{std::move(key), texture, bitmap->width, bitmap->height};
    return RenderedText{std::move(texture), bitmap->width, bitmap->height};
}

} // namespace tandrel
