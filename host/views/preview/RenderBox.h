#pragma once

#include "core/model/BurnInElement.h"

#include <optional>
#include <string>

namespace tandrel {

// The text the effect draws for an element, which its chip on the position preview shows in
// the effect's box: the element's text on a made-up sample frame (ChipSampleFrame), or the
// chip's own text (its label, or the field's name) where that frame draws nothing. The
// effect's rasteriser draws it (ChipTexts), so that the chip stands where the text burns in,
// its lines wrapped where the effect wraps them.
class RenderBox {
public:
    // Its text on the sample frame, else its label, else the field's name; the sample rows of a
    // stacked-layer block; two sample lower layers under a stackable field while the preset
    // shows stacked layers. Lines joined with "\n".
    static std::string text(const BurnInElement &element, bool showStackedLayers);
    // Why the effect draws nothing for the element on any frame, whatever the timeline: no
    // roles chosen for a role text, no text where only the label is drawn, no marker type
    // for a marker text. Nothing where it may draw: its chip then shows where the text burns
    // in; otherwise the chip is marked as one the burn-in never shows.
    static std::optional<std::string> notDrawnReason(const BurnInElement &element);
};

} // namespace tandrel
