#include "tools/tandrel-cli/TimelineSession.h"

#include "core/support/UnicodeText.h"
#include "tools/tandrel-cli/LibraryLookup.h"

#include <stdexcept>

namespace tandrel::cli {

TimelineSession::TimelineSession(const std::filesystem::path &library, const std::string &timeline)
    : library_(scanLibrary(library, reading_.get())) {
    reportUnreadEvents(library_);
    const TimelineMatch match = findTimeline(library_, timeline);
    event_ = match.event;
    timeline_ = match.timeline;
    // The library's media, roles and multicams, and the timeline's database, in the scan's
    // reading: each database is read once, and the reading is judged as one at its end.
    auto assets = std::make_shared<AssetStore>();
    assets->loadAllAssets(library_.url, *reading_);
    auto roles = std::make_shared<RoleResolver>();
    roles->loadAllRoles(library_.url, *reading_);
    auto multicams = std::make_shared<MulticamMediaIndex>(reading_);
    multicams->scan(library_.url);
    resolver_ = std::make_unique<TimelineResolver>(reading_->connection(event_->databaseURL),
                                                   std::move(assets), std::move(roles),
                                                   std::move(multicams));
}

void TimelineSession::checkReadWhole() const {
    if (const auto outcome = reading_->judge()) {
        throw std::runtime_error(withControlsShown(outcome->said()) +
                                 (outcome->midSave ? "; try again once the save is over" : ""));
    }
}

std::string TimelineSession::relativeDatabasePath(const std::string &databasePath) const {
    return std::filesystem::path(databasePath).lexically_relative(library_.url).string();
}

} // namespace tandrel::cli
