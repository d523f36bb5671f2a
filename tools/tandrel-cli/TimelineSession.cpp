#include "tools/tandrel-cli/TimelineSession.h"

#include "core/database/LibraryScanner.h"
#include "core/support/UnicodeText.h"
#include "tools/tandrel-cli/LibraryLookup.h"

#include <algorithm>
#include <stdexcept>

namespace tandrel::cli {

namespace {

std::runtime_error notReadWhole(const FCPEvent &event, const std::string &why) {
    return std::runtime_error("the timeline's database " +
                              withControlsShown(event.databaseURL.string()) + " " + why +
                              "; try again once the save is over");
}

} // namespace

TimelineSession::TimelineSession(const std::filesystem::path &library, const std::string &timeline)
    : library_(scanLibrary(library)) {
    reportUnreadEvents(library_);
    const TimelineMatch match = findTimeline(library_, timeline);
    event_ = match.event;
    timeline_ = match.timeline;

    // The scan and the resolution are two readings: the timeline is resolved from a reading of
    // its database that finds it as the scan did, and that no save overlapped.
    before_ = DatabaseFileState::of(event_->databaseURL);
    if (const auto why = before_.inTheMiddleOfASave()) {
        throw notReadWhole(*event_, *why);
    }
    auto assets = std::make_shared<AssetStore>();
    assets->loadAllAssets(library);
    auto roles = std::make_shared<RoleResolver>();
    roles->loadAllRoles(library);
    auto multicams = std::make_shared<MulticamMediaIndex>();
    multicams->scan(library);
    db_ = std::make_shared<FCPDatabaseConnection>(event_->databaseURL.string());
    const auto timelines = LibraryScanner::discoverTimelines(*db_);
    if (std::none_of(timelines.begin(), timelines.end(), [&](const FCPTimelineInfo &found) {
            return found.collectionPK == timeline_->collectionPK && found.name == timeline_->name;
        })) {
        throw notReadWhole(*event_, "changed after the library was scanned");
    }
    resolver_ = std::make_unique<TimelineResolver>(db_, std::move(assets), std::move(roles),
                                                   std::move(multicams));
}

void TimelineSession::checkReadWhole() const {
    if (const auto &failure = db_->readFailure()) {
        throw std::runtime_error("the timeline's database could not be read whole: " + *failure);
    }
    const DatabaseFileState after = DatabaseFileState::of(event_->databaseURL);
    if (after != before_ || after.inTheMiddleOfASave()) {
        throw notReadWhole(*event_, "was written while it was read");
    }
}

std::string TimelineSession::relativeDatabasePath(const std::string &databasePath) const {
    return std::filesystem::path(databasePath).lexically_relative(library_.url).string();
}

} // namespace tandrel::cli
