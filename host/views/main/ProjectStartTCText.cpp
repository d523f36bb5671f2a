/*
 * Builds the start timecode field's placeholder and the hint under it from plain values. Both take
 * the same awaited library, so they agree while the timeline waits. In the placeholder, waiting
 * outranks a detected value. In the hint, an override outranks everything, and then come waiting,
 * a detected value, no timeline and no value.
 */
#include "host/views/main/ProjectStartTCText.h"

#include "core/support/UnicodeText.h"

namespace tandrel {

std::string
ProjectStartTCText::placeholder(const std::optional<std::string> &detectedProjectStartTimecode,
                                const std::optional<Awaited> &awaited) {
    // Awaited outranks a detected value: a timecode detected while its library is awaited still
    // shows "waiting".
    if (awaited) {
        return "waiting";
    }
    return detectedProjectStartTimecode.value_or("not detected");
}

std::string ProjectStartTCText::hint(const std::string &projectStartTimecode,
                                     const std::optional<std::string> &detectedProjectStartTimecode,
                                     const std::optional<std::string> &activeTimelineID,
                                     const std::optional<Awaited> &awaited) {
    // A plain length test: a field of blanks is an override.
    if (!projectStartTimecode.empty()) {
        return "Manual override in use — clear the field to go back to Final Cut Pro's own value.";
    }
    // An override typed earlier is reported ahead of the wait, matching the view, which keeps the
    // field enabled while an override is in it.
    if (awaited) {
        // The library's name is outside text, so it is shortened like every such name before it
        // goes inside the quotes.
        const std::string name = shownName(awaited->libraryName, shownNameCharacters);
        // isMissing picks the "cannot be found" text; a library still being read gets the
        // "Reading" one.
        return awaited->isMissing
                   ? "\u201C" + name +
                         "\u201D cannot be found — the start timecode is read from it once it is "
                         "back; nothing to type here meanwhile."
                   : "Reading \u201C" + name +
                         "\u201D — the start timecode is read from it; nothing to type here "
                         "meanwhile.";
    }
    // Reached only with an empty field and nothing awaited.
    if (detectedProjectStartTimecode) {
        return "Read from Final Cut Pro: " + *detectedProjectStartTimecode +
               ". Only type something here if that's wrong.";
    }
    // Without an active id there is no timeline to read from, so the hint asks for one.
    if (!activeTimelineID) {
        return "Select a timeline to read its start timecode from Final Cut Pro.";
    }
    // An active id with no detected value: the user is told when typing is needed.
    return "Final Cut Pro didn't report a start timecode for this timeline — if the burn-in "
           "shows \"doesn't fit this timeline\", type the project's start TC here.";
}

} // namespace tandrel
