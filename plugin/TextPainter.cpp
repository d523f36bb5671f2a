/*
 * Lays texts out with Pango in a medium-weight monospaced font and rasterises them with Cairo into
 * RGBA bitmaps, optionally on a rounded background. layOut wraps the text at frameLimit, keeps the
 * lines that fit, and works out the padded bitmap size. draw then paints those lines at a given
 * scale and copies the surface out as bytes in R, G, B, A order. paint, size and paintScaled all
 * pass through layOut, so size reports exactly the box paint fills. The font map and context are
 * made once per painter and released in its destructor.
 */
#include "plugin/TextPainter.h"

#include "core/support/Numeric.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace tandrel {

namespace {

// Lets unique_ptr call a C release function as a stateless deleter.
template <typename T, void (*release)(T *)> struct Releaser {
    void operator()(T *object) const { release(object); }
};
// Gives g_object_unref a void(void*) signature for Releaser; a PangoLayout pointer converts
// implicitly to void*.
void unrefObject(void *object) {
    g_object_unref(object);
}

using Surface = std::unique_ptr<cairo_surface_t, Releaser<cairo_surface_t, cairo_surface_destroy>>;
using Cairo = std::unique_ptr<cairo_t, Releaser<cairo_t, cairo_destroy>>;
using Layout = std::unique_ptr<PangoLayout, Releaser<void, unrefObject>>;
using Font = std::unique_ptr<PangoFontDescription,
                             Releaser<PangoFontDescription, pango_font_description_free>>;

// Pango measures in PANGO_SCALE units per pixel; for example, 12288 units at a scale of 1024 is 12
// px.
constexpr double toPixels(int pangoUnits) {
    return static_cast<double>(pangoUnits) / PANGO_SCALE;
}

// A colour component for Cairo: 0 to 1, NaN as 0.
double component(double value) {
    // Negative values also become 0, and values above 1 clamp to 1; for example, 1.5 gives 1.
    return value > 0 ? std::min(value, 1.0) : 0.0;
}

struct PlacedLine {
    // Borrowed from the layout and valid only while that layout lives.
    PangoLayoutLine *line;
    double width;    // logical width
    double start;    // logical left edge relative to the line's own origin
    double baseline; // from the top of the layout
};

// The lines that fit in the frame, top to bottom, and the frame size they need. Texts wrap at
// the frame's width (between words where possible); a line that would end below its height is
// left out with all lines after it, and one that cannot be broken narrow enough (a character
// wider than the frame) is cut at its right edge.
std::vector<PlacedLine> fittingLines(PangoLayout *layout, double &width, double &height) {
    std::vector<PlacedLine> lines;
    width = 0;
    height = 0;
    PangoLayoutIter *iter = pango_layout_get_iter(layout);
    // The do/while reads the current line before asking for the next one.
    do {
        PangoRectangle inLayout;
        pango_layout_iter_get_line_extents(iter, nullptr, &inLayout);
        // This is the line's bottom in layout pixels. Later lines only lie lower, so the first
        // line past frameLimit ends the loop.
        const double bottom = toPixels(inLayout.y) + toPixels(inLayout.height);
        if (bottom > TextPainter::frameLimit) {
            break;
        }
        PangoLayoutLine *line = pango_layout_iter_get_line_readonly(iter);
        PangoRectangle own;
        pango_layout_line_get_extents(line, nullptr, &own);
        lines.push_back({line, toPixels(own.width), toPixels(own.x),
                         toPixels(pango_layout_iter_get_baseline(iter))});
        // An unbreakable line can be wider than the wrap width, so the width is clamped and the
        // bitmap's edge cuts the line.
        width = std::max(width, std::min(toPixels(own.width), TextPainter::frameLimit));
        // The height is the bottom of the last kept line, so it includes the spacing between kept
        // lines.
        height = bottom;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return lines;
}

void addRoundedRectangle(cairo_t *cr, double width, double height, double radius) {
    // The radius is clamped so the corner arcs never overlap; a 4 px radius on a 6 px tall box
    // becomes 3.
    radius = std::min({radius, width / 2, height / 2});
    cairo_new_path(cr);
    // The path traces clockwise from the top-right corner, with y pointing down and angles in
    // radians.
    cairo_arc(cr, width - radius, radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, width - radius, height - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, radius, height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, radius, radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

} // namespace

TextPainter::TextPainter(std::shared_ptr<spdlog::logger> logger)
    : logger_(std::move(logger)), fontMap_(pango_cairo_font_map_new()),
      context_(pango_font_map_create_context(fontMap_)) {
    // Whole-pixel advances keep every character of the monospaced font equally wide.
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
}

TextPainter::~TextPainter() {
    // The context is released before the font map it was created from.
    g_object_unref(context_);
    g_object_unref(fontMap_);
}

// Keeps the layout together with the lines borrowed from it, so those lines stay valid until they
// are drawn.
struct TextPainter::Laid {
    Layout layout;
    std::vector<PlacedLine> lines;
    double textWidth = 0;
    double textHeight = 0;
    double padding = 0;
    // The bitmap in frame pixels: the text rounded up and the padding on every side.
    double width = 0;
    double height = 0;
};

std::optional<TextBitmap> TextPainter::paint(std::string_view text,
                                             const TextRenderer::DisplayParams &params) {
    // Wrapping the text in LayoutText makes both overloads lay it out the same way.
    return paint(LayoutText(text), params);
}

std::optional<TextBitmap> TextPainter::paint(const LayoutText &text,
                                             const TextRenderer::DisplayParams &params) {
    const std::optional<Laid> laid = layOut(text, params);
    if (!laid) {
        return std::nullopt;
    }
    return draw(*laid, params, 1);
}

std::optional<std::pair<int, int>>
TextPainter::size(const LayoutText &text, const TextRenderer::DisplayParams &params) const {
    const std::optional<Laid> laid = layOut(text, params);
    if (!laid) {
        return std::nullopt;
    }
    // Both values are whole numbers (a rounded-up text size plus whole padding), so the cast drops
    // no fraction.
    return std::pair(static_cast<int>(laid->width), static_cast<int>(laid->height));
}

std::optional<ScaledTextBitmap> TextPainter::paintScaled(const LayoutText &text,
                                                         const TextRenderer::DisplayParams &params,
                                                         double scale) {
    // The negated test rejects NaN as well as zero, negative values and values above 1.
    if (!(scale > 0 && scale <= 1)) {
        return std::nullopt;
    }
    const std::optional<Laid> laid = layOut(text, params);
    if (!laid) {
        return std::nullopt;
    }
    std::optional<TextBitmap> image = draw(*laid, params, scale);
    if (!image) {
        return std::nullopt;
    }
    // The unscaled size travels with the scaled image, so callers still know the effect's
    // full-size box.
    return ScaledTextBitmap{static_cast<int>(laid->width), static_cast<int>(laid->height),
                            std::move(*image)};
}

std::optional<TextPainter::Laid>
TextPainter::layOut(const LayoutText &text, const TextRenderer::DisplayParams &params) const {
    // No line of a larger font fits the frame; sizes that are not finite numbers draw nothing.
    const std::optional<int64_t> padding = truncateToInt64(params.padding);
    // The negated comparison also rejects a NaN font size; padding that gives no int64 is refused
    // too.
    if (!(params.fontSize > 0 && params.fontSize <= frameLimit) || !padding) {
        return std::nullopt;
    }

    Laid laid;
    laid.layout.reset(pango_layout_new(context_));
    PangoLayout *layout = laid.layout.get();
    Font font(pango_font_description_new());
    pango_font_description_set_family_static(font.get(), "Monospace");
    pango_font_description_set_weight(font.get(), PANGO_WEIGHT_MEDIUM);
    // The absolute size is in Pango units; for example, 24 px becomes 24 × PANGO_SCALE.
    pango_font_description_set_absolute_size(font.get(), params.fontSize * PANGO_SCALE);
    pango_layout_set_font_description(layout, font.get());
    pango_layout_set_spacing(layout, 2 * PANGO_SCALE);
    // Wraps at frameLimit pixels: between words where possible, otherwise inside a word too long
    // for a line.
    pango_layout_set_width(layout, static_cast<int>(frameLimit) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    const std::string &shown = text.text();
    // The byte length is passed explicitly, so Pango does not look for a terminator.
    pango_layout_set_text(layout, shown.data(), static_cast<int>(shown.size()));

    laid.lines = fittingLines(layout, laid.textWidth, laid.textHeight);
    // Padding is whole pixels; doubles keep an absurd padding from overflowing.
    laid.padding = static_cast<double>(*padding);
    // Example: a 100.3 × 37.6 text with padding 8 gives a 117 × 54 bitmap.
    laid.width = std::ceil(laid.textWidth) + 2.0 * laid.padding;
    laid.height = std::ceil(laid.textHeight) + 2.0 * laid.padding;
    // An empty text with zero padding, or a negative padding large enough, leaves no pixel to
    // draw.
    if (laid.width < 1 || laid.height < 1) {
        return std::nullopt;
    }
    return laid;
}

std::optional<TextBitmap>
TextPainter::draw(const Laid &laid, const TextRenderer::DisplayParams &params, double scale) const {
    // The scaled size is rounded up; for example, 117 × 54 at scale 0.5 becomes 59 × 27.
    const double width = std::ceil(laid.width * scale);
    const double height = std::ceil(laid.height * scale);
    Surface surface;
    // The size is checked before Cairo is asked, so an out-of-range or failed surface takes the
    // same log-and-nothing path.
    if (width >= 1 && height >= 1 && width <= maxDimension && height <= maxDimension) {
        surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width),
                                                 static_cast<int>(height)));
    }
    if (!surface || cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        logger_->error("Failed to create CGContext {:.0f}x{:.0f}", width, height);
        return std::nullopt;
    }
    Cairo cr(cairo_create(surface.get()));
    // After scaling, drawing uses the unscaled numbers from Laid, so the background and the lines
    // shrink together.
    cairo_scale(cr.get(), scale, scale);

    if (params.showBackground) {
        cairo_set_source_rgba(cr.get(), component(params.bgR), component(params.bgG),
                              component(params.bgB), component(params.bgOpacity));
        // The background fills the whole bitmap, padding included, with 4 px corners.
        addRoundedRectangle(cr.get(), laid.width, laid.height, 4);
        cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr.get());
    }

    // The frame's bottom-left corner sits at the padding, so the rounding of the text height
    // goes to the top.
    const double frameLeft = laid.padding;
    // Example: a text height of 37.6 gives frameTop = 8 + 0.4 = 8.4, so the text ends at 46, which
    // is 54 minus the padding of 8.
    const double frameTop = laid.padding + std::ceil(laid.textHeight) - laid.textHeight;
    const double shift = params.alignment == BurnInTextAlignment::right    ? 1.0
                         : params.alignment == BurnInTextAlignment::center ? 0.5
                                                                           : 0.0;
    cairo_set_source_rgba(cr.get(), component(params.textR), component(params.textG),
                          component(params.textB), component(params.textOpacity));
    for (const PlacedLine &placed : laid.lines) {
        // Right alignment moves a 60 px line in a 100 px block by 40. The logical left edge
        // (start) is subtracted because it need not sit at the line's origin. The point given is
        // on the baseline.
        cairo_move_to(cr.get(), frameLeft + (laid.textWidth - placed.width) * shift - placed.start,
                      frameTop + placed.baseline);
        pango_cairo_show_layout_line(cr.get(), placed.line);
    }
    // The surface is flushed before its memory is read directly.
    cairo_surface_flush(surface.get());
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
        logger_->error("Failed to create CGImage from context");
        return std::nullopt;
    }

    TextBitmap bitmap{static_cast<int>(width), static_cast<int>(height), {}};
    // Output rows are packed at 4 bytes per pixel, while Cairo's stride may be wider, so each row
    // is located by that stride.
    bitmap.rgba.resize(4 * static_cast<std::size_t>(bitmap.width) * bitmap.height);
    const unsigned char *data = cairo_image_surface_get_data(surface.get());
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface.get()));
    std::uint8_t *out = bitmap.rgba.data();
    for (int y = 0; y < bitmap.height; ++y) {
        // Cairo keeps a pixel as one native-endian 32-bit ARGB word, pre-multiplied like ours.
        const unsigned char *row = data + stride * static_cast<std::size_t>(y);
        for (int x = 0; x < bitmap.width; ++x, out += 4) {
            std::uint32_t argb;
            std::memcpy(&argb, row + 4 * static_cast<std::size_t>(x), 4);
            // Shifting the whole word, rather than reading single bytes, makes the byte order the
            // same on any machine.
            out[0] = static_cast<std::uint8_t>(argb >> 16);
            out[1] = static_cast<std::uint8_t>(argb >> 8);
            out[2] = static_cast<std::uint8_t>(argb);
            out[3] = static_cast<std::uint8_t>(argb >> 24);
        }
    }
    return bitmap;
}

} // namespace tandrel
