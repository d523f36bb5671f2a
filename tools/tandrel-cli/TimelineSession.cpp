#include "tools/tandrel-cli/TimelineSession.h"

#include "core/support/UnicodeText.h"
#include "tools/tandrel-cli/LibraryLookup.h"

#include <stdexcept>

namespace tandrel::cli {

TimelineSession::TimelineSession(const std::filesystem::path &library, const std::string &timeline)
    : library_(scanLibrary(library, reading_.get())) {
    const TimelineMatch match = findTimeline(library_, timeline);
    event_ = match.event;
    timeline_ = match.timeline;
    // The library's media, roles and multicams, and the timeline's database, in the scan's
    // reading: each database is read once, and the reading is judged at its end for what the
    // timeline used.
    auto assets = std::make_shared<AssetStore>();
    assets->loadAllAssets(library_.url, *reading_);
    auto roles = std::make_shared<RoleResolver>();
    roles->loadAllRoles(library_.url, *reading_);
    auto multicams = std::make_shared<MulticamMediaIndex>(reading_);
    multicams->scan(library_.url);
    UnreadParts unread;
    unread.add(assets->unread());
    unread.add(roles->unread());
    unread.add(multicams->unread());
    reportUnread(library_, unread);
    // The timeline's own database is judged whatever its readers found: the others, said
    // here, give it nothing (the stores took nothing of them), and fail it where it looks for
    // what they may hold.
    for (const std::string &database : reading_->record().databases()) {
        if (reading_->record().recorded(database) && database != event_->databaseURL.string()) {
            notRead_.insert(database);
        }
    }
    resolver_ = std::make_unique<TimelineResolver>(reading_->connection(event_->databaseURL),
                                                   std::move(assets), std::move(roles),
                                                   std::move(multicams));
}

void TimelineSession::checkReadWhole() const {
    ReadingRecord &record = reading_->record();
    std::optional<ReadingRecord::Outcome> outcome;
    for (const std::string &database : record.databases()) {
        if (!notRead_.contains(database)) {
            if ((outcome = record.judge(database))) {
                break;
            }
        }
    }
    if (!outcome) {
        outcome = record.takeUnusable();
    }
    if (outcome) {
        throw std::runtime_error(said(*outcome));
    }
}

std::string TimelineSession::said(const ReadingRecord::Outcome &outcome) {
    return withControlsShown(outcome.said()) +
           (outcome.midSave ? "; try again once the save is over" : "");
}

std::string TimelineSession::relativeDatabasePath(const std::string &databasePath) const {
    return std::filesystem::path(databasePath).lexically_relative(library_.url).string();
}

} // namespace tandrel::cli
