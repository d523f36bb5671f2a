/*
 * Builds an opaque test pattern of colour bars over a grey ramp, lays an effect's rendered tile
 * over it with pre-multiplied over compositing, and encodes the result as a PNG through cairo. The
 * pattern is made once in the constructor and kept. Each composite call starts again from it, so a
 * picture shows only the latest tile. loadPixel turns each of the four handled surface formats
 * into floats, the blend works in floats and rounds back to bytes, and png copies the 0x00RRGGBB
 * words straight into a cairo RGB24 image.
 */
#include "tools/tandrel-fxhost/FramePicture.h"

#include "platform/gpu/HalfFloat.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace tandrel::fxhost {

namespace {

using platform::Surface;

// One pixel as floats with colour already multiplied by alpha; a 32-bit float pixel is copied into
// these four floats whole.
struct Premultiplied {
    float r;
    float g;
    float b;
    float a;
};

// Packs three 0–255 values as 0x00RRGGBB, the layout of pixels_ and of cairo's RGB24 words;
// callers keep each value within 0–255, as toByte guarantees.
uint32_t rgb(int r, int g, int b) {
    return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}

// Seven 75 % bars over two thirds of the height, a grey ramp with a grid below.
std::vector<uint32_t> testPattern(int width, int height) {
    static constexpr std::array<uint32_t, 7> bars{0xBFBFBF, 0xBFBF00, 0x00BFBF, 0x00BF00,
                                                  0xBF00BF, 0xBF0000, 0x0000BF};
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height);
    const int barsHeight = height * 2 / 3;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t colour = 0;
            if (y < barsHeight) {
                // The bar index scales x into 0–6: at width 1920, x 1919 gives 1919 × 7 / 1920 =
                // 6, the last bar, and x 274 gives 1918 / 1920 = 0.
                colour = bars[static_cast<std::size_t>(x) * bars.size() / width];
            } else {
                // The ramp runs from 16 at the left edge to 235 at the right (x = width − 1 adds
                // the full 219); max keeps a width of 1 from dividing by zero.
                const int level = 16 + x * 219 / std::max(1, width - 1);
                // Grid lines fall every 64 pixels, counted from the left edge and from the top of
                // the ramp, and are drawn at level 235.
                const bool grid = x % 64 == 0 || (y - barsHeight) % 64 == 0;
                colour = grid ? rgb(235, 235, 235) : rgb(level, level, level);
            }
            pixels[static_cast<std::size_t>(y) * width + x] = colour;
        }
    }
    return pixels;
}

float channel(uint32_t colour, int shift) {
    // A shift of 16, 8 or 0 picks red, green or blue out of 0x00RRGGBB, scaled to 0–1.
    return static_cast<float>((colour >> shift) & 0xFF) / 255.0f;
}

int toByte(float value) {
    // Clamping to 0–1 before scaling keeps bright float pixels within a byte, and adding 0.5
    // rounds: 0.5 becomes 128.
    return static_cast<int>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

Premultiplied loadPixel(uint32_t format, const std::byte *pixel) {
    switch (format) {
    case Surface::formatBGRA:
    case Surface::formatRGBA: {
        uint8_t c[4];
        std::memcpy(c, pixel, 4);
        const bool bgra = format == Surface::formatBGRA;
        // Both byte orders keep green and alpha in place; only red and blue swap between bytes 0
        // and 2.
        return {c[bgra ? 2 : 0] / 255.0f, c[1] / 255.0f, c[bgra ? 0 : 2] / 255.0f, c[3] / 255.0f};
    }
    case Surface::formatRGhA: {
        uint16_t h[4];
        std::memcpy(h, pixel, 8);
        return {platform::halfToFloat(h[0]), platform::halfToFloat(h[1]),
                platform::halfToFloat(h[2]), platform::halfToFloat(h[3])};
    }
    case Surface::formatRGfA: {
        Premultiplied p;
        std::memcpy(&p, pixel, 16);
        return p;
    }
    // An unknown format reads as fully transparent, which composite then skips, leaving the
    // pattern.
    default:
        return {0, 0, 0, 0};
    }
}

} // namespace

// pixels_ is copied from pattern_, which works because pattern_ is declared first and so is built
// first.
FramePicture::FramePicture(int width, int height)
    : width_(width), height_(height), pattern_(testPattern(width, height)), pixels_(pattern_) {}

void FramePicture::composite(const platform::FxImageTile &tile) {
    // Starting again from the pattern on each call keeps earlier tiles from showing through
    // transparent areas of this one.
    pixels_ = pattern_;
    const auto &surface = tile.ioSurface();
    if (!surface) {
        return;
    }
    // Only the overlap of tile and picture is drawn; the rest keeps the pattern.
    const int width = std::min(width_, surface->width());
    const int height = std::min(height_, surface->height());
    const std::size_t pixelSize = surface->bytesPerElement();
    const bool bottomUp = tile.imageOrigin() == platform::FxImageOrigin::bottomLeft;
    for (int row = 0; row < height; ++row) {
        // Rows of a bottom-left tile run from the picture's bottom up.
        const int y = bottomUp ? surface->height() - 1 - row : row;
        // Rows whose flipped position lies past the picture's last row are skipped.
        if (y >= height_) {
            continue;
        }
        const std::byte *source = surface->baseAddress() + surface->bytesPerRow() * row;
        uint32_t *target = pixels_.data() + static_cast<std::size_t>(y) * width_;
        for (int x = 0; x < width; ++x) {
            const Premultiplied over = loadPixel(surface->pixelFormat(), source + pixelSize * x);
            // A pixel with every channel at or below zero adds nothing to the blend, so the
            // pattern under it stays as it is.
            if (over.a <= 0 && over.r <= 0 && over.g <= 0 && over.b <= 0) {
                continue;
            }
            // Pre-multiplied over gives over + under × (1 − alpha): with over red 0.5, alpha 0.5
            // and under red 1.0, red becomes 0.5 + 1.0 × 0.5 = 1.0, stored as 255.
            const float keep = 1.0f - std::clamp(over.a, 0.0f, 1.0f);
            const uint32_t under = target[x];
            target[x] = rgb(toByte(over.r + channel(under, 16) * keep),
                            toByte(over.g + channel(under, 8) * keep),
                            toByte(over.b + channel(under, 0) * keep));
        }
    }
}

std::string FramePicture::png() const {
    const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> image(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_), cairo_surface_destroy);
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("cannot make a picture of " + std::to_string(width_) + "x" +
                                 std::to_string(height_));
    }
    // Flushing before writing into cairo's buffer directly, and marking it dirty afterwards, keeps
    // cairo's own state in step with the copied pixels.
    cairo_surface_flush(image.get());
    unsigned char *data = cairo_image_surface_get_data(image.get());
    const int stride = cairo_image_surface_get_stride(image.get());
    // Rows are copied one by one because cairo's stride may be wider than width × 4 bytes.
    for (int y = 0; y < height_; ++y) {
        // RGB24 is one native-endian 32-bit word per pixel, the top byte unused.
        std::memcpy(data + static_cast<std::size_t>(stride) * y,
                    pixels_.data() + static_cast<std::size_t>(y) * width_,
                    sizeof(uint32_t) * static_cast<std::size_t>(width_));
    }
    cairo_surface_mark_dirty(image.get());
    std::string bytes;
    const cairo_status_t status = cairo_surface_write_to_png_stream(
        image.get(),
        [](void *closure, const unsigned char *chunk, unsigned int length) {
            static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(chunk),
                                                        length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(std::string("cannot make a PNG: ") +
                                 cairo_status_to_string(status));
    }
    return bytes;
}

} // namespace tandrel::fxhost
