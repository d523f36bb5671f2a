/*
 * Builds the text a chip shows for an element and says why the effect may never draw it. Both
 * depend only on the element, with the text also taking the stacked-layer switch.
 */
#include "host/views/preview/RenderBox.h"

#include "host/views/preview/ChipLayout.h"
#include "host/views/preview/ChipSampleFrame.h"

#include <utility>

namespace tandrel {

std::string RenderBox::text(const BurnInElement &element, bool showStackedLayers) {
    std::vector<std::string> lines = ChipLayout::displayLines(element, showStackedLayers);
    // Block fields keep their lines as they are. Other fields have only their first line swapped
    // for the sample-frame value, and an absent or empty sample keeps the first line.
    if (!ChipLayout::isBlockField(element.field)) {
        // The value the effect draws beside the label, as wide as on a real frame.
        if (std::optional<std::string> sample = ChipSampleFrame::text(element);
            sample && !sample->empty()) {
            lines.front() = std::move(*sample);
        }
    }
    // The lines are joined with no trailing newline: lines "A" and "B" give "A\nB".
    std::string joined = lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        joined += '\n';
        joined += lines[i];
    }
    return joined;
}

std::optional<std::string> RenderBox::notDrawnReason(const BurnInElement &element) {
    switch (element.field) {
    case MetadataField::roleText:
        // An empty role filter is reported before a missing custom label, so a role text lacking
        // both says no roles selected.
        if (element.roleFilterUIDs.empty()) {
            return "no roles selected";
        }
        if (element.roleDisplayMode == RoleDisplayMode::custom && element.label.empty()) {
            return "no text";
        }
        return std::nullopt;
    case MetadataField::custom:
        return element.label.empty() ? std::optional<std::string>("no text") : std::nullopt;
    case MetadataField::marker:
    case MetadataField::markerName:
    case MetadataField::markerNote:
    case MetadataField::markerNameAndNote:
        return element.markerTypes.empty() ? std::optional<std::string>("no marker types selected")
                                           : std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace tandrel
