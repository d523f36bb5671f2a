#include "host/views/preview/RenderBox.h"

#include "host/views/preview/ChipLayout.h"
#include "host/views/preview/ChipSampleFrame.h"

#include <utility>

namespace tandrel {

std::string RenderBox::text(const BurnInElement &element, bool showStackedLayers) {
    std::vector<std::string> lines = ChipLayout::displayLines(element, showStackedLayers);
    if (!ChipLayout::isBlockField(element.field)) {
        // The value the effect draws beside the label, as wide as on a real frame.
        if (std::optional<std::string> sample = ChipSampleFrame::text(element);
            sample && !sample->empty()) {
            lines.front() = std::move(*sample);
        }
    }
    std::string joined = lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        joined += '\n';
        joined += lines[i];
    }
    return joined;
}

} // namespace tandrel
