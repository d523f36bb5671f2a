#pragma once

#include <optional>
#include <string>

namespace tandrel {

// The texts of the project start timecode field: its placeholder and the hint under it, which
// says which start timecode is in force and what to do.
struct ProjectStartTCText {
    static constexpr const char *label = "Project start TC (optional)";

    // The library the chosen timeline waits for (not read yet, or not found now): its start
    // timecode comes from it, so nothing is to be typed meanwhile.
    struct Awaited {
        std::string libraryName;
        bool isMissing = false;
    };

    // The detected start timecode, else "not detected"; "waiting" while its library is
    // awaited.
    static std::string placeholder(const std::optional<std::string> &detectedProjectStartTimecode,
                                   const std::optional<Awaited> &awaited = std::nullopt);

    // The first that applies: an override (any text, blanks too), a library awaited, a
    // detected start timecode, no active timeline, an active timeline without one.
    static std::string hint(const std::string &projectStartTimecode,
                            const std::optional<std::string> &detectedProjectStartTimecode,
                            const std::optional<std::string> &activeTimelineID,
                            const std::optional<Awaited> &awaited = std::nullopt);
};

} // namespace tandrel
