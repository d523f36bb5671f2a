/*
 * Turns a flat list of timeline choices into what the timeline list shows: cards, each holding the
 * timelines of one event of one library, and rows for the open cards. groupedByEvent gathers
 * timelines under groupKey and keeps the order in which each group first appears. cards then marks
 * a card open when its key is in the stored expanded set, and builds rows only for open cards.
 * expandedEvents reads the stored set as one separator-joined string, and toggledExpanded writes
 * it back. Every function is static and keeps no state between calls.
 */
#include "host/views/main/TimelineListContent.h"

#include "core/support/TextSplit.h"

#include <map>

namespace tandrel {

std::string TimelineListContent::groupKey(const TimelineChoice &timeline,
                                          const LibraryFolders &folders) {
    // For example, library "A" and event "E" give A, separator, E; a timeline listed in folders
    // adds a separator and its folder, so same-named libraries yield distinct keys.
    std::string key = timeline.library + groupKeySeparator + timeline.eventName;
    if (const auto folder = folders.find(timeline.id); folder != folders.end()) {
        key.append(1, groupKeySeparator).append(folder->second);
    }
    return key;
}

std::vector<TimelineGroup>
TimelineListContent::groupedByEvent(const std::vector<TimelineChoice> &timelines,
                                    const LibraryFolders &folders) {
    std::vector<TimelineGroup> groups;
    std::map<std::string, size_t> indexByKey;
    for (const TimelineChoice &timeline : timelines) {
        std::string key = groupKey(timeline, folders);
        // try_emplace keeps the first index for a key already seen, so later timelines join that
        // group. groups.size() before the push is the new group's own slot.
        auto [found, added] = indexByKey.try_emplace(key, groups.size());
        if (added) {
            // Its library named with its folder where another library has its name.
            const auto folder = folders.find(timeline.id);
            groups.push_back({timeline.eventName,
                              folder == folders.end()
                                  ? timeline.library
                                  : timeline.library + " \u2014 " + folder->second,
                              std::move(key),
                              {}});
        }
        // Map iterators stay valid across later insertions, so found can still be used here after
        // a new group was pushed.
        groups[found->second].timelines.push_back(timeline);
    }
    return groups;
}

std::set<std::string> TimelineListContent::expandedEvents(const std::string &stored) {
    std::set<std::string> keys;
    // Separators side by side, leading or trailing give empty pieces, which splitNonEmpty drops.
    for (const std::string_view key :
         splitNonEmpty(stored, std::string_view(&expandedEventsSeparator, 1))) {
        keys.emplace(key);
    }
    return keys;
}

std::string TimelineListContent::toggledExpanded(const std::string &stored,
                                                 const std::string &key) {
    std::set<std::string> keys = expandedEvents(stored);
    // erase returns 0 when the key was absent, so the key is added instead. Stored "a", separator,
    // "b" toggled with "b" gives "a"; toggled with "c" gives all three.
    if (keys.erase(key) == 0) {
        keys.insert(key);
    }
    // A set of UTF-8 strings runs in code-point order: byte order is code-point order there.
    std::string joined;
    for (const std::string &open : keys) {
        if (!joined.empty()) {
            joined += expandedEventsSeparator;
        }
        joined += open;
    }
    return joined;
}

std::set<std::string>
TimelineListContent::duplicatedNames(const std::vector<TimelineChoice> &timelines) {
    std::map<std::string, int> counts;
    for (const TimelineChoice &timeline : timelines) {
        ++counts[timeline.name];
    }
    std::set<std::string> duplicated;
    for (const auto &[name, count] : counts) {
        if (count >= 2) {
            duplicated.insert(name);
        }
    }
    return duplicated;
}

std::string TimelineListContent::sourcePath(const TimelineChoice &timeline) {
    // With event "Day", path "Day / Cams / A" gives "Cams / A", while "Other / A" gives "Event".
    const std::string prefix = timeline.eventName + " / ";
    if (timeline.eventPath.starts_with(prefix)) {
        return timeline.eventPath.substr(prefix.size());
    }
    return "Event";
}

std::optional<std::string> TimelineListContent::trailingLabel(const TimelineChoice &timeline,
                                                              ServedSnapshot served) {
    // A served state outranks the edit count.
    switch (served) {
    case ServedSnapshot::burningIn:
        return burningInText;
    case ServedSnapshot::tooLarge:
        return tooLargeText;
    case ServedSnapshot::none:
        break;
    }
    // An edit count of 0 gives no label; 3 gives "3 edits".
    if (timeline.editCount >= 1) {
        return std::to_string(timeline.editCount) + " edits";
    }
    return std::nullopt;
}

std::vector<TimelineCardContent>
TimelineListContent::cards(const std::vector<TimelineChoice> &timelines,
                           const std::optional<std::string> &activeTimelineID,
                           ServedSnapshot served, size_t watchedLibraryCount,
                           const std::string &expandedEventsStored, const LibraryFolders &folders) {
    // A library line is shown only when two or more libraries are watched.
    const bool namesLibraries = watchedLibraryCount >= 2;
    const std::set<std::string> expanded = expandedEvents(expandedEventsStored);
    std::vector<TimelineCardContent> cards;
    for (const TimelineGroup &group : groupedByEvent(timelines, folders)) {
        TimelineCardContent card{group.groupKey,
                                 group.eventName,
                                 namesLibraries ? std::optional(group.library) : std::nullopt,
                                 expanded.contains(group.groupKey),
                                 std::to_string(group.timelines.size()),
                                 {}};
        if (card.isExpanded) {
            // Duplicate names are counted within each group only, so the same name in two cards
            // does not add a source path.
            const std::set<std::string> duplicated = duplicatedNames(group.timelines);
            for (const TimelineChoice &timeline : group.timelines) {
                const bool isActive = activeTimelineID && *activeTimelineID == timeline.id;
                // Only the active row carries the served state, so at most one row says "burning
                // in" or "too large".
                const ServedSnapshot rowServed = isActive ? served : ServedSnapshot::none;
                card.rows.push_back(
                    {timeline, isActive, rowServed == ServedSnapshot::burningIn,
                     rowServed == ServedSnapshot::tooLarge,
                     namesLibraries ? std::optional(timeline.library) : std::nullopt,
                     duplicated.contains(timeline.name) ? std::optional(sourcePath(timeline))
                                                        : std::nullopt,
                     trailingLabel(timeline, rowServed)});
            }
        }
        cards.push_back(std::move(card));
    }
    return cards;
}

} // namespace tandrel
