#pragma once

#include "core/database/LibraryReading.h"
#include "core/model/DisplayConfig.h"
#include "core/model/FCPLibrary.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tandrel::cli {

// The library at `path`, scanned as the host reads it: each event database read whole, or its
// event saying why it could not be (FCPEvent::readFailure). Fails with std::runtime_error when
// the path names no library: no folder, a folder whose name does not end in ".fcpbundle" (the
// message names the libraries inside it, if any), or one in which the scan found no event
// database; and when a database was in the middle of a save while it was read (what it held
// then is no part of the library). Read through `reading` when given.
FCPLibrary scanLibrary(const std::filesystem::path &path, LibraryReading *reading = nullptr);

// Says on stderr, one line each, why the library's events that could not be read were not, and
// which collections of them did not decode, then what else of `unread` (media, roles,
// sequences) was not; whether there was anything to say.
bool reportUnread(const FCPLibrary &library, const UnreadParts &unread = {});

struct TimelineMatch {
    const FCPEvent *event = nullptr;
    const FCPTimelineInfo *timeline = nullptr;
};

// The timeline that `text` names: its id as `scan` lists it, else its name, matched exactly
// and then ignoring case. Fails with std::runtime_error listing the library's timelines (and
// the events that could not be read, whose timelines are not known) when none matches, and the
// candidates' ids when several do.
TimelineMatch findTimeline(const FCPLibrary &library, std::string_view text);

// The built-in preset named `name`, matched exactly and then ignoring case; without a name,
// the first built-in preset, which the host makes the active one on its first start. Fails
// with std::runtime_error listing the built-in presets.
DisplayConfig builtInPreset(const std::optional<std::string> &name);

} // namespace tandrel::cli
