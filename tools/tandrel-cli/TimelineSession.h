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
#include <set>
#include <stdexcept>
#include <string>

namespace tandrel::cli {

// One timeline of a library made ready for resolution as the host does it, in one reading of
// the library: the library scanned, its assets, roles and multicam index loaded, a read-only
// connection to the timeline's event database and a resolver over it; each database opened
// once. What the library could not read or decode (an event, a collection) is named on stderr,
// once, and holds up the timeline only where it uses it: its resolution then fails with
// NotWholeError, saying why.
class TimelineSession {
public:
    // `timeline` is a timeline id or a name (see findTimeline). Fails with std::runtime_error
    // when the path is no library, the library has no such timeline, several timelines have
    // the name, or the timeline's own database cannot be read.
    TimelineSession(const std::filesystem::path &library, const std::string &timeline);

    // The check at the reading's end, for what the timeline used: fails with
    // std::runtime_error, saying why, unless every database it read (but those said not read
    // at its start, which it did not use) was read whole and is still at the version it read,
    // and everything it used decoded (what was resolved may be less than the timeline
    // otherwise: a read that failed, a save that overlapped, a collection that did not decode).
    // Called once the resolution is done, before anything is printed or written of it.
    void checkReadWhole() const;

    const FCPLibrary &library() const { return library_; }
    const FCPEvent &event() const { return *event_; }
    const FCPTimelineInfo &timeline() const { return *timeline_; }
    TimelineResolver &resolver() { return *resolver_; }
    // What `question` answers of the resolver. What the timeline uses and cannot take (see
    // NotWholeError) fails it with std::runtime_error saying why.
    template <typename Question> auto read(Question &&question) {
        try {
            return question(*resolver_);
        } catch (const NotWholeError &error) {
            throw std::runtime_error(said(error.outcome()));
        }
    }

    // The database path relative to the library bundle ("Day 1/CurrentVersion.fcpevent").
    std::string relativeDatabasePath(const std::string &databasePath) const;

    // Why a reading was not whole, as the command line says it.
    static std::string said(const ReadingRecord::Outcome &outcome);

private:
    std::shared_ptr<LibraryReading> reading_ = std::make_shared<LibraryReading>();
    FCPLibrary library_;
    // The databases said not read at the start: the timeline does not use them, or fails
    // where it does.
    std::set<std::string> notRead_;
    const FCPEvent *event_ = nullptr;
    const FCPTimelineInfo *timeline_ = nullptr;
    std::unique_ptr<TimelineResolver> resolver_;
};

} // namespace tandrel::cli
