/*
 * Lists the connected items anchored to a spine clip: their timeline place, lane, enabled state
 * and role, plus source media fields when an asset store is given. findConnectedItems starts from
 * the clip's "anchoredItems" slot. handleItem places each item from its container's position and
 * start plus its own anchor offset and clipped start. It then recurses into that item's anchored
 * items with the item as the new container. Auditions are placed through their stack but report
 * the active pick, and connected storylines report their members end to end. One CollectionVisits
 * is shared by a whole call, so a collection it has entered is not reported again.
 */
#include "core/resolver/ConnectedItemResolver.h"

#include "core/database/CollectionReads.h"
#include "core/database/CollectionVisits.h"
#include "core/database/RetimeParser.h"
#include "core/model/TimecodeCalculator.h"
#include "core/resolver/AssetInfoResolver.h"
#include "core/resolver/MulticamMediaIndex.h"
#include "core/support/Numeric.h"

#include <algorithm>
#include <limits>
#include <set>

namespace tandrel {

namespace {

using ConnectedItem = ConnectedItemResolver::ConnectedItem;
using Container = ConnectedItemResolver::Container;
using Sources = ConnectedItemResolver::Sources;
using DecodedBlob = BlobDecoder::DecodedBlob;

// Declared ahead because recurseIntoAnchored and the handlers below call it, and it calls them.
void handleItem(int64_t pk, const Container &container, int depth, const Sources &sources,
                CollectionVisits &visits, std::vector<ConnectedItem> &out);

// Depth limits for the inner role search and the audio layout search. The item walk is bounded by
// ConnectedItemResolver::maxDepth instead.
constexpr int maxRoleDepth = 8;
constexpr int maxLayoutDepth = 9;

std::optional<TimecodeCalculator::TimeRange> range(const DecodedBlob &blob, std::string_view key) {
    const auto text = blob.string(key);
    return text ? TimecodeCalculator::parseCMTimeRangeString(*text) : std::nullopt;
}

// Second minus first of "anchorPair"; 0 when it does not read.
double anchorOffset(const DecodedBlob &blob) {
    const auto pair = range(blob, "anchorPair");
    // Example: an anchorPair read with start 2 and duration 5 gives an offset of 3.
    return pair ? pair->duration - pair->start : 0;
}

int64_t laneOf(const DecodedBlob &blob, int64_t inherited) {
    const auto lane = blob.integer("anchoredLane");
    // A missing lane and the marker value both mean the container's lane.
    return lane && *lane != ConnectedItemResolver::inheritedLaneMarker ? *lane : inherited;
}

// Role priority: the lowest-channel role of the audio layout first, then the blob's own "roleUID",
// then the first "roleUID" found in the collections below.
std::optional<std::string> roleOf(int64_t pk, const DecodedBlob &blob, const CollectionSource &db) {
    if (auto role = ConnectedItemResolver::channelSourceRoleUID(pk, db)) {
        return role;
    }
    if (auto role = blob.string("roleUID")) {
        return role;
    }
    return ConnectedItemResolver::innerRoleUID(pk, db);
}

struct LayoutItem {
    std::string uid;
    int64_t channel;
};

// The first channel of a layout item: "channelMap"'s first element as a decimal integer, the
// largest integer when it does not read.
int64_t firstChannel(const DecodedBlob &blob) {
    const auto *map = blob.array("channelMap");
    if (!map || map->empty()) {
        // The largest value ranks items without a readable channel after every readable one in
        // channelSourceRoleUID.
        return std::numeric_limits<int64_t>::max();
    }
    const auto text = map->front().stringValue();
    const auto channel = text ? parseDecimalInt64(*text) : std::nullopt;
    return channel.value_or(std::numeric_limits<int64_t>::max());
}

void collectLayoutItems(int64_t pk, const CollectionSource &db, std::set<int64_t> &seen, int depth,
                        std::vector<LayoutItem> &out) {
    // seen stops cycles and shared children from being searched twice, and maxLayoutDepth bounds
    // the descent.
    if (depth > maxLayoutDepth || !seen.insert(pk).second) {
        return;
    }
    if (CollectionReads::type(db, pk) == "FFMutableAudioClipComponentsLayoutItem") {
        const auto blob = CollectionReads::blob(db, pk);
        // Layout items without a "roleUID" are not collected.
        if (auto uid = blob ? blob->string("roleUID") : std::nullopt) {
            out.push_back({*uid, firstChannel(*blob)});
        }
    }
    for (int64_t child : CollectionReads::children(db, pk)) {
        collectLayoutItems(child, db, seen, depth + 1, out);
    }
}

void recurseIntoAnchored(int64_t pk, const Container &container, int depth, const Sources &sources,
                         CollectionVisits &visits, std::vector<ConnectedItem> &out) {
    // Only the "anchoredItems" slot is followed. Other children of pk are not connected items.
    for (int64_t child : CollectionReads::slotItems(sources.db, pk, "anchoredItems")) {
        handleItem(child, container, depth, sources, visits, out);
    }
}

void appendWithAssetFields(ConnectedItem item, const ConnectedItemResolver::Sources &sources,
                           std::vector<ConnectedItem> &out) {
    // Without an asset store the source fields stay empty.
    if (sources.assetStore) {
        ConnectedItemResolver::resolveAssetFields(item, item.collectionPK, sources);
    }
    out.push_back(std::move(item));
}

// An audition: the stack places, its active pick is the item.
void handleAudition(int64_t stack, const DecodedBlob &stackBlob, const Container &container,
                    int depth, const Sources &sources, CollectionVisits &visits,
                    std::vector<ConnectedItem> &out) {
    const CollectionSource &db = sources.db;
    const auto pick = db.resolveActivePick(stack);
    const auto pickBlob = pick ? CollectionReads::blob(db, *pick) : nullptr;
    const auto pickType = pickBlob ? CollectionReads::type(db, *pick) : std::nullopt;
    // With no active pick, no pick blob or type, or a pick already visited, the audition adds
    // nothing, its anchored items included.
    if (!pickType || !visits.enter(*pick)) {
        return;
    }
    const auto clipped = range(*pickBlob, "clippedRange");
    ConnectedItem item;
    item.collectionPK = *pick;
    item.name = pickBlob->string("displayName");
    item.type = *pickType;
    // Lane, enabled state and anchor offset come from the stack, which is what sits on the
    // timeline. Name, type, ranges and role come from the pick.
    item.lane = laneOf(stackBlob, container.lane);
    item.isEnabled = container.enabled && ConnectedItemResolver::isClipEnabled(stackBlob);
    item.sourceStart = clipped ? clipped->start : 0;
    item.duration = clipped ? clipped->duration : 0;
    // Example: container position 10 and start 2, stack anchor offset 3, pick clipped start 5 give
    // 10 + 3 + 5 - 2 = 16.
    item.timelineStart =
        container.position + anchorOffset(stackBlob) + item.sourceStart - container.start;
    item.roleUID = roleOf(*pick, *pickBlob, db);
    // The pick becomes the container of its own anchored items, at its timeline start and source
    // start.
    const ConnectedItemResolver::Container below{item.timelineStart, item.sourceStart, item.lane,
                                                 item.isEnabled};
    appendWithAssetFields(item, sources, out);
    recurseIntoAnchored(*pick, below, depth + 1, sources, visits, out);
}

// A connected storyline: not an item itself; its members follow one another from its place.
void handleStoryline(int64_t storyline, double position, int64_t lane, bool enabled, int depth,
                     const Sources &sources, CollectionVisits &visits,
                     std::vector<ConnectedItem> &out) {
    const CollectionSource &db = sources.db;
    // offset is the running length of the members placed so far.
    double offset = 0;
    for (int64_t member : CollectionReads::orderedContainedItems(db, storyline)) {
        // A member already visited is neither reported nor given room.
        if (!visits.enter(member)) {
            continue;
        }
        int64_t key = member;
        auto blob = CollectionReads::blob(db, key);
        if (!blob) {
            continue; // a member without blob takes no room
        }
        std::string type = CollectionReads::type(db, key).value_or("?");
        const bool memberEnabled = enabled && ConnectedItemResolver::isClipEnabled(*blob);
        // A stack member is reported as its active pick, but its enabled state was already taken
        // from the stack. When the pick has no blob, the stack itself is reported.
        if (type == "FFAnchoredStack") {
            const auto pick = db.resolveActivePick(key);
            if (auto pickBlob = pick ? CollectionReads::blob(db, *pick) : nullptr) {
                key = *pick;
                blob = std::move(pickBlob);
                type = CollectionReads::type(db, key).value_or("?");
            }
        }
        const auto clipped = range(*blob, "clippedRange");
        ConnectedItem item;
        item.collectionPK = key;
        item.name = blob->string("displayName");
        item.type = type;
        item.lane = lane;
        // Example: members of durations 2 and 3 at position 10 start at 10 and 12. Members add no
        // anchor offset and subtract no container start.
        item.timelineStart = position + offset;
        item.duration = clipped ? clipped->duration : 0;
        item.sourceStart = clipped ? clipped->start : 0;
        item.roleUID = roleOf(key, *blob, db);
        item.isEnabled = memberEnabled;
        appendWithAssetFields(item, sources, out);
        // Items anchored to a member are placed relative to the member's own timeline start and
        // source start.
        recurseIntoAnchored(key, {position + offset, item.sourceStart, lane, memberEnabled},
                            depth + 1, sources, visits, out);
        // A range running backwards takes no room rather than pulling later members back.
        offset += std::max(0.0, item.duration);
    }
}

void handleItem(int64_t pk, const Container &container, int depth, const Sources &sources,
                CollectionVisits &visits, std::vector<ConnectedItem> &out) {
    // A depth past maxDepth, or a key that visits refuses, ends this branch.
    if (depth > ConnectedItemResolver::maxDepth || !visits.enter(pk)) {
        return;
    }
    const CollectionSource &db = sources.db;
    const auto type = CollectionReads::type(db, pk);
    // Collections without a type, and any type whose name contains "Marker", are not connected
    // items.
    if (!type || type->find("Marker") != std::string::npos) {
        return;
    }
    const auto blob = CollectionReads::blob(db, pk);
    if (!blob) {
        return;
    }
    // A stack is handed off before its own clippedRange is read, because handleAudition places it
    // through the pick's range.
    if (*type == "FFAnchoredStack") {
        handleAudition(pk, *blob, container, depth, sources, visits, out);
        return;
    }
    const auto clipped = range(*blob, "clippedRange");
    const int64_t lane = laneOf(*blob, container.lane);
    const bool enabled = container.enabled && ConnectedItemResolver::isClipEnabled(*blob);
    const double position =
        container.position + anchorOffset(*blob) + (clipped ? clipped->start : 0) - container.start;
    // A collection with contained items but no clipped range is treated as a storyline. Its
    // position, lane and enabled state pass to its members, and it is not reported itself.
    if (!clipped && db.childPK(pk, "containedItems")) {
        handleStoryline(pk, position, lane, enabled, depth, sources, visits, out);
        return;
    }
    ConnectedItem item;
    item.collectionPK = pk;
    item.name = blob->string("displayName");
    item.type = *type;
    item.lane = lane;
    item.timelineStart = position;
    item.duration = clipped ? clipped->duration : 0;
    item.sourceStart = clipped ? clipped->start : 0;
    item.roleUID = roleOf(pk, *blob, db);
    item.isEnabled = enabled;
    const Container below{item.timelineStart, item.sourceStart, lane, enabled};
    appendWithAssetFields(item, sources, out);
    recurseIntoAnchored(pk, below, depth + 1, sources, visits, out);
}

} // namespace

std::optional<int64_t> ConnectedItem::videoLaneNumber() const {
    int64_t number = 0;
    // Lanes below 1 give nothing, and lane n gives n + 1 (lane 1 gives 2). A lane whose successor
    // overflows also gives nothing.
    if (lane < 1 || __builtin_add_overflow(lane, int64_t{1}, &number)) {
        return std::nullopt;
    }
    return number;
}

std::optional<int64_t> ConnectedItem::sourceFpsNum() const {
    return sourceRate ? std::optional(sourceRate->rational().num) : std::nullopt;
}

std::optional<int64_t> ConnectedItem::sourceFpsDen() const {
    return sourceRate ? std::optional(sourceRate->rational().den) : std::nullopt;
}

std::optional<std::string> ConnectedItem::sourceRateString() const {
    return sourceRate ? std::optional(std::string(sourceRate->timecodeRateString())) : std::nullopt;
}

std::vector<ConnectedItem> ConnectedItemResolver::findConnectedItems(int64_t forSpineClipPK,
                                                                     double spineClipTimelineStart,
                                                                     double parentStart,
                                                                     bool spineClipEnabled,
                                                                     const Sources &sources) {
    std::vector<ConnectedItem> out;
    CollectionVisits visits;
    // The spine clip is the first container, on lane 0. Its own blob is not read here, only its
    // "anchoredItems".
    recurseIntoAnchored(forSpineClipPK, {spineClipTimelineStart, parentStart, 0, spineClipEnabled},
                        0, sources, visits, out);
    return out;
}

void ConnectedItemResolver::handle(int64_t pk, const Container &container, int depth,
                                   const Sources &sources, std::vector<ConnectedItem> &out) {
    // Each handle call gets a fresh visit set, so separate calls may report the same collection
    // again.
    CollectionVisits visits;
    handleItem(pk, container, depth, sources, visits, out);
}

bool ConnectedItemResolver::isClipEnabled(const DecodedBlob &blob) {
    // An integer "playEnable" counts as true unless it is zero. Otherwise a boolean is read, and
    // an absent key means enabled.
    if (const auto value = blob.integer("playEnable")) {
        return *value != 0;
    }
    return blob.boolean("playEnable").value_or(true);
}

std::optional<std::string> ConnectedItemResolver::channelSourceRoleUID(int64_t of,
                                                                       const CollectionSource &db) {
    const auto layout = db.childPK(of, "audioComponentsLayoutMap");
    if (!layout) {
        return std::nullopt;
    }
    std::vector<LayoutItem> items;
    std::set<int64_t> seen;
    collectLayoutItems(*layout, db, seen, 0, items);
    const LayoutItem *lowest = nullptr;
    // The item with the lowest first channel gives the role. On equal channels the one found first
    // wins.
    for (const auto &item : items) {
        if (!lowest || item.channel < lowest->channel) {
            lowest = &item;
        }
    }
    return lowest ? std::optional(lowest->uid) : std::nullopt;
}

namespace {

std::optional<std::string> innerRoleBelow(int64_t of, const CollectionSource &db, int depth,
                                          CollectionVisits &visits) {
    if (depth >= maxRoleDepth) {
        return std::nullopt;
    }
    for (int64_t child : CollectionReads::children(db, of)) {
        const auto info = CollectionReads::kind(db, child);
        // Depth first: a child's own "roleUID" beats anything below it, and earlier children beat
        // later ones. Anchored items belong to other clips and are skipped.
        if (info.name == "anchoredItems" || !visits.enter(child)) {
            continue;
        }
        const auto blob = CollectionReads::blob(db, child);
        if (auto role = blob ? blob->string("roleUID") : std::nullopt) {
            return role;
        }
        if (auto role = innerRoleBelow(child, db, depth + 1, visits)) {
            return role;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string>
ConnectedItemResolver::innerRoleUID(int64_t of, const CollectionSource &db, int depth) {
    CollectionVisits visits;
    // Marking the start as visited keeps a cycle from returning to it. Its own "roleUID" is never
    // read here, only the ones below it.
    visits.enter(of);
    return innerRoleBelow(of, db, depth, visits);
}

void ConnectedItemResolver::resolveAssetFields(ConnectedItem &into, int64_t pk,
                                               const Sources &sources) {
    const CollectionSource &db = sources.db;
    const auto blob = CollectionReads::blob(db, pk);
    // The clip's "videoAngle" is used, else the first "audioAngles" element that reads as a
    // string. This angle selects the multicam angle during the asset lookup.
    std::optional<std::string> angle = blob ? blob->string("videoAngle") : std::nullopt;
    if (!angle && blob) {
        if (const auto *audioAngles = blob->array("audioAngles")) {
            for (const auto &element : *audioAngles) {
                if ((angle = element.stringValue())) {
                    break;
                }
            }
        }
    }
    const auto info = AssetInfoResolver::findAssetInfo(
        pk, db, *sources.assetStore, sources.multicamIndex, angle, into.sourceStart);
    into.reelName = info.reel;
    if (info.scene && info.shot) {
        // Example: scene "12" and shot "3" give "12/3". When only one of them is present, it
        // stands alone.
        into.sceneShot = *info.scene + "/" + *info.shot;
    } else {
        into.sceneShot = info.scene ? info.scene : info.shot;
    }
    into.sourceFileName = info.name;
    std::optional<FrameRate> rate = info.rate;
    // A found asset without a rate of its own takes the fallback rate. When no name and no media
    // ID were found, no timing is set.
    if (!rate && (info.name || info.mediaID)) {
        rate = sources.fallbackRate;
    }
    if (!rate) {
        return;
    }
    // The retime map of the clip itself lets correctedSourceIn translate starts that lie before
    // the media component.
    const auto retime = RetimeParser::find(pk, db);
    const auto timeMap = retime ? std::optional(retime->timeMapKeypoints) : std::nullopt;
    const double corrected = AssetInfoResolver::correctedSourceIn(into.sourceStart, info, timeMap);
    const auto rational = rate->rational();
    // A start whose frame count has no integer value is left out with the rest of the timing.
    const auto frame = roundToInt64(
        corrected * (static_cast<double>(rational.num) / static_cast<double>(rational.den)));
    if (!frame) {
        return;
    }
    into.correctedSourceStart = corrected;
    into.sourceFrameNumber = *frame;
    // The timecode clamps a negative frame to 0, while sourceFrameNumber keeps the signed value.
    into.sourceTimecode = TimecodeCalculator::framesToTimecode(std::max<int64_t>(0, *frame), *rate);
    into.sourceRate = rate;
}

} // namespace tandrel
