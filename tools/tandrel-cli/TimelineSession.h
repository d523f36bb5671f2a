#pragma once

#include "core/database/AssetStore.h"
#include "core/database/FCPDatabaseConnection.h"
#include "core/database/LibraryReading.h"
#include "core/database/RoleResolver.h"
#include "core/model/FCPLibrary.h"
#include "core/resolver/MulticamMediaIndex.h"
#include "core/resolver/TimelineResolver.h"

#include <filesystem>
#include <memory>
#include <string>

namespace tandrel::cli {

// One timeline of a library made ready for resolution as the host does it, in one reading of
// the library: the library scanned, its assets, roles and multicam index loaded, a read-only
// connection to the timeline's event database and a resolver over it. Events of the library
// that could not be read are named on stderr.
class TimelineSession {
public:
    // `timeline` is a timeline id or a name (see findTimeline). Fails with std::runtime_error
    // when the path is no library, the library has no such timeline, several timelines have
    // the name, or a database of the library cannot be read.
    TimelineSession(const std::filesystem::path &library, const std::string &timeline);

    // The check at the reading's end: fails with std::runtime_error, saying why, unless every
    // database it read was read whole and is still at the version it read (what was resolved
    // may be less than the timeline otherwise: a read that failed, a save that overlapped).
    // Called once the resolution is done, before anything is printed or written of it.
    void checkReadWhole() const;

    const FCPLibrary &library() const { return library_; }
    const FCPEvent &event() const { return *event_; }
    const FCPTimelineInfo &timeline() const { return *timeline_; }
    TimelineResolver &resolver() { return *resolver_; }

    // The database path relative to the library bundle ("Day 1/CurrentVersion.fcpevent").
    std::string relativeDatabasePath(const std::string &databasePath) const;

private:
    std::shared_ptr<LibraryReading> reading_ = std::make_shared<LibraryReading>();
    FCPLibrary library_;
    const FCPEvent *event_ = nullptr;
    const FCPTimelineInfo *timeline_ = nullptr;
    std::unique_ptr<TimelineResolver> resolver_;
};

} // namespace tandrel::cli
