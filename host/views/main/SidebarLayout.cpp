/*
 * Works out the sidebar's arrangement from plain values, with no widgets. Because the result
 * compares with ==, a view can tell whether anything it shows has changed. The active timeline is
 * looked up first, and the main section depends on it.
 */
#include "host/views/main/SidebarLayout.h"

namespace tandrel {

std::optional<TimelineChoice>
activeTimelineChoice(const std::vector<TimelineChoice> &timelines,
                     const std::optional<std::string> &activeTimelineID) {
    // An id that no offered timeline has gives nothing as well, at the loop's end.
    if (!activeTimelineID) {
        return std::nullopt;
    }
    for (const TimelineChoice &timeline : timelines) {
        if (timeline.id == *activeTimelineID) {
            return timeline;
        }
    }
    return std::nullopt;
}

SidebarLayout sidebarLayout(bool hasWatchedLibraries, const std::vector<TimelineChoice> &timelines,
                            const std::optional<std::string> &activeTimelineID,
                            bool showManualLibraryPicker, ServedSnapshot served) {
    SidebarLayout layout;
    layout.activeTimeline = activeTimelineChoice(timelines, activeTimelineID);
    // No libraries wins over everything: the empty state, even with an active id.
    if (!hasWatchedLibraries) {
        layout.main = SidebarLayout::Main::emptyState;
    } else if (layout.activeTimeline && !showManualLibraryPicker) {
        layout.main = SidebarLayout::Main::autoDetected;
        // cardSays is set only with the card. In the other arrangements it stays none, so a
        // snapshot change there leaves the layout equal.
        layout.cardSays = served;
    } else {
        layout.main = SidebarLayout::Main::libraryList;
        // The hide button only appears when a found timeline could be shown as its card again.
        layout.showsHideLibraryList = layout.activeTimeline.has_value();
    }
    // The id itself decides, not whether a library offers it.
    layout.showsProjectStartTC = activeTimelineID.has_value();
    return layout;
}

} // namespace tandrel
