// Single facts of a clip or a timeline: title detection, markers, transform, stabilisation,
// frame size, start and rate.

#include "core/database/CollectionReads.h"
#include "core/database/CollectionVisits.h"
#include "core/model/TimecodeCalculator.h"
#include "core/resolver/TimelineResolver.h"
#include "core/support/Numeric.h"
#include "core/support/TextSplit.h"
#include "core/support/UnicodeText.h"

#include <array>
#include <limits>

namespace tandrel {

namespace {

using DecodedBlob = BlobDecoder::DecodedBlob;

// Title search depth limit: levels 0 through 5 below the generator are searched, six in all, and
// anything deeper is taken as no title.
constexpr int maxTitleDepth = 5;
// Depth limit shared by the marker, transform and stabilisation searches: levels 0 through 7 below
// the clip are searched.
constexpr int maxEffectDepth = 7;

// Gives nothing when the dictionary is null, when the key is not in it, or when the value is not a
// string.
std::optional<std::string> dictionaryText(const PlistValue::Dictionary *dictionary,
                                          std::string_view key) {
    if (!dictionary) {
        return std::nullopt;
    }
    const auto found = dictionary->find(key);
    return found == dictionary->end() ? std::nullopt : found->second.stringValue();
}

// Each search below enters a collection once: the editor's collections form a tree, so this
// changes no answer there, and it keeps crafted fan-outs linear.
bool titleBelow(int64_t pk, const CollectionSource &db, int depth, CollectionVisits &visits) {
    // Reaching the limit answers false, the same as finding no title, so the search goes on with
    // the next sibling.
    if (depth > maxTitleDepth) {
        return false;
    }
    for (int64_t child : CollectionReads::children(db, pk)) {
        // The caller entered the generator itself first, so a child that lists the generator again
        // is skipped here.
        if (!visits.enter(child)) {
            continue;
        }
        const auto info = CollectionReads::kind(db, child);
        // Connected items are passed over entirely, so a title connected to the generator does not
        // make the generator a title.
        if (info.name == "persistedAnchoredObject") {
            continue;
        }
        const auto blob = CollectionReads::blob(db, child);
        // A missing blob or missing effectType compares unequal, so only an explicit title effect
        // type counts.
        if (blob && blob->string("effectType") == "effect.video.title") {
            return true;
        }
        if (titleBelow(child, db, depth + 1, visits)) {
            return true;
        }
    }
    return false;
}

// Markers come out in slot order, and a connected clip's own markers are inserted right after it,
// before its later siblings.
void markersBelow(int64_t pk, const CollectionSource &db, int depth, CollectionVisits &visits,
                  std::vector<MarkerInfo> &out) {
    if (depth > maxEffectDepth) {
        return;
    }
    for (int64_t child : CollectionReads::slotItems(db, pk, "anchoredItems")) {
        const auto type = CollectionReads::type(db, child);
        // The type is checked before `enter`, so a child without a type is skipped and is never
        // marked as visited.
        if (!type || !visits.enter(child)) {
            continue;
        }
        if (*type == "FFAnchoredTimeMarker") {
            const auto blob = CollectionReads::blob(db, child);
            // A marker item without a decodable blob adds no MarkerInfo.
            if (!blob) {
                continue;
            }
            // A marker without a displayName gets the text "Marker".
            MarkerInfo marker{.text = blob->string("displayName").value_or("Marker")};
            // isChapter takes precedence. Any isTodo key makes a to-do, even one whose value is
            // false, because only its presence is tested.
            if (blob->boolean("isChapter").value_or(false)) {
                marker.type = MarkerType::chapter;
                // The chapter note is the "notes" string of the marker's metadata dictionary. It
                // is absent when the dictionary or the key is missing.
                marker.chapterNote = dictionaryText(blob->dictionary("metadata"), "notes");
            } else if (blob->hasKey("isTodo")) {
                marker.type = MarkerType::todo;
            } else {
                marker.type = MarkerType::standard;
            }
            out.push_back(std::move(marker));
        } else if (type->find("Marker") == std::string::npos) {
            // A connected clip: its markers follow in place.
            markersBelow(child, db, depth + 1, visits, out);
        }
    }
}

// Depth first in child order, it returns the first transform effect whose values are modified.
// Items in anchoredItems are skipped, so connected items' transforms never count.
std::optional<TransformParser::TransformValues>
transformBelow(int64_t pk, const CollectionSource &db, int depth, CollectionVisits &visits) {
    if (depth > maxEffectDepth) {
        return std::nullopt;
    }
    for (int64_t child : CollectionReads::children(db, pk)) {
        const auto info = CollectionReads::kind(db, child);
        if (info.name == "anchoredItems" || !visits.enter(child)) {
            continue;
        }
        if (info.type == "FFHeXForm3DEffect") {
            const auto blob = CollectionReads::blob(db, child);
            // An effect without channelData is not parsed, but the search still goes on below it
            // and at later siblings.
            if (const Bytes *data = blob ? blob->data("channelData") : nullptr) {
                // The parser passes the document through the entity guard first.
                const auto values = db.decoded(child, *data, &TransformParser::parse);
                // An unmodified transform does not end the search, so a modified one further down
                // or further along can still be found.
                if (values->isModified()) {
                    return *values;
                }
            }
        }
        if (auto found = transformBelow(child, db, depth + 1, visits)) {
            return found;
        }
    }
    return std::nullopt;
}

// Three answers. True means a stabilisation effect with channelData was found below. False means a
// video effect was seen but none of them stabilises. Nothing means no video effect was seen at
// all. For example, a clip holding only a video FFEffectStack gives false, and a clip with no
// effects gives nothing.
std::optional<bool> stabilizationBelow(int64_t pk, const CollectionSource &db, int depth,
                                       CollectionVisits &visits) {
    if (depth > maxEffectDepth) {
        return std::nullopt;
    }
    bool sawVideoEffect = false;
    for (int64_t child : CollectionReads::children(db, pk)) {
        const auto info = CollectionReads::kind(db, child);
        if (info.name == "anchoredItems" || info.name == "persistedAnchoredObject" ||
            !visits.enter(child)) {
            continue;
        }
        const std::optional<std::string_view> type = info.type;
        if (type == "FFStabilizationEffect") {
            const auto blob = CollectionReads::blob(db, child);
            // A stabilisation effect without channelData only counts as a video effect, and the
            // `continue` keeps the search out of its children.
            if (blob && blob->data("channelData")) {
                return true;
            }
            sawVideoEffect = true;
            continue;
        }
        if (type == "FFEffectStack") {
            const auto blob = CollectionReads::blob(db, child);
            // A video effect stack is still searched below, where a stabilisation effect may sit.
            if (blob && blob->string("filterType") == "video") {
                sawVideoEffect = true;
            }
        }
        // A false from below means a video effect was seen there, so this level cannot answer
        // nothing.
        if (const auto found = stabilizationBelow(child, db, depth + 1, visits)) {
            if (*found) {
                return true;
            }
            sawVideoEffect = true;
        }
    }
    return sawVideoEffect ? std::optional(false) : std::nullopt;
}

// Null when the slot is empty or its first item has no blob.
std::shared_ptr<const DecodedBlob> firstSlotItemBlob(const CollectionSource &db, int64_t pk,
                                                     std::string_view slot) {
    const auto items = CollectionReads::slotItems(db, pk, slot);
    return items.empty() ? nullptr : CollectionReads::blob(db, items.front());
}

// A sequence info's drop-frame flag, a Boolean or a number; false when it states none.
bool statedDropFrame(const DecodedBlob &sequenceInfo) {
    // A value of any other type, such as a string or a real number, counts as not stated and gives
    // false.
    if (const PlistValue *value = sequenceInfo.value("timecodeDisplayDropFrame")) {
        if (const bool *flag = value->asBoolean()) {
            return *flag;
        }
        if (const int64_t *number = value->asInteger()) {
            return *number != 0;
        }
    }
    return false;
}

} // namespace

// Each public search starts with fresh visits and enters the starting clip first, so no child can
// lead the search back into it.
bool TimelineResolver::generatorIsTitle(int64_t pk, const CollectionSource &db) {
    CollectionVisits visits;
    visits.enter(pk);
    return titleBelow(pk, db, 0, visits);
}

std::vector<MarkerInfo> TimelineResolver::findMarkers(int64_t forSpineClipPK,
                                                      const CollectionSource &db) {
    std::vector<MarkerInfo> markers;
    CollectionVisits visits;
    visits.enter(forSpineClipPK);
    markersBelow(forSpineClipPK, db, 0, visits, markers);
    return markers;
}

std::optional<TimelineResolver::TransformValues>
TimelineResolver::loadTransformInfo(int64_t forClipPK, const CollectionSource &db) {
    CollectionVisits visits;
    visits.enter(forClipPK);
    return transformBelow(forClipPK, db, 0, visits);
}

std::optional<bool> TimelineResolver::loadStabilizationInfo(int64_t forClipPK,
                                                            const CollectionSource &db) {
    CollectionVisits visits;
    visits.enter(forClipPK);
    return stabilizationBelow(forClipPK, db, 0, visits);
}

// With the brace characters left out, the text is split on commas and the first four pieces that
// parse as finite numbers are kept. Pieces that do not parse are skipped and not counted. For
// example, "{{0, 0}, {1920, 1080}}" gives 0, 0, 1920, 1080 and so Size{1920, 1080}.
std::optional<Size> TimelineResolver::parseVideoProps(std::string_view text) {
    const TextWithout bare(text, "{}");
    // The third and fourth of the numbers, without a list of them.
    std::array<double, 4> numbers{};
    size_t count = 0;
    std::string_view rest = bare.view();
    // The loop stops after four numbers, so any text after the fourth is ignored.
    while (count < numbers.size() && !rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (const auto number = parseFiniteDouble(trimmingWhitespaceAndNewlines(piece))) {
            numbers[count++] = *number;
        }
    }
    if (count < numbers.size()) {
        return std::nullopt;
    }
    return Size{numbers[2], numbers[3]};
}

std::optional<FrameRate> TimelineResolver::frameRate(std::string_view fromDurationString) {
    // "1001/30000" gives the pair (1001, 30000). A second part outside the int32 range gives
    // nothing, since FrameRate::from takes it as int32_t.
    const auto fraction = AssetStore::parseFraction(fromDurationString);
    if (!fraction || fraction->second < std::numeric_limits<int32_t>::min() ||
        fraction->second > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return FrameRate::from(fraction->first, static_cast<int32_t>(fraction->second));
}

// Reads the "PB" string of the videoProps dictionary in the blob of the timeline's first
// primaryObject item. A missing step anywhere gives nothing.
std::optional<Size> TimelineResolver::timelineResolution(int64_t timelineID) {
    const auto blob = firstSlotItemBlob(source(*db_), timelineID, "primaryObject");
    const auto rectangle =
        blob ? dictionaryText(blob->dictionary("videoProps"), "PB") : std::nullopt;
    return rectangle ? parseVideoProps(*rectangle) : std::nullopt;
}

// Without a parsable mediaRange in the first sequenceInfo blob, no info is given at all. The rate,
// by contrast, is optional and is set only when timecodeFrameDuration parses.
std::optional<ProjectTimecodeInfo> TimelineResolver::projectTimecodeInfo(int64_t timelineID) {
    const auto blob = firstSlotItemBlob(source(*db_), timelineID, "sequenceInfo");
    const auto rangeText = blob ? blob->string("mediaRange") : std::nullopt;
    const auto range =
        rangeText ? TimecodeCalculator::parseCMTimeRangeString(*rangeText) : std::nullopt;
    if (!range) {
        return std::nullopt;
    }
    // `blob` cannot be null here, because the range could only be parsed from it.
    const bool dropFrame = statedDropFrame(*blob);
    ProjectTimecodeInfo info{.startSeconds = range->start};
    const auto durationText = blob->string("timecodeFrameDuration");
    if (const auto stated = durationText ? frameRate(*durationText) : std::nullopt) {
        FrameRate rate = *stated;
        // Only the two non-drop 29.97 and 59.94 rates are turned into their drop-frame forms. Any
        // other stated rate is kept as it is, even when the flag is set.
        if (dropFrame && rate == FrameRate::fps29_97ndf) {
            rate = FrameRate::fps29_97df;
        } else if (dropFrame && rate == FrameRate::fps59_94ndf) {
            rate = FrameRate::fps59_94df;
        }
        info.rate = rate;
    }
    return info;
}

// Nothing only when there is no sequenceInfo blob. A blob without the flag gives false.
std::optional<bool> TimelineResolver::timelineDropFrame(int64_t timelineID) {
    const auto blob = firstSlotItemBlob(source(*db_), timelineID, "sequenceInfo");
    return blob ? std::optional(statedDropFrame(*blob)) : std::nullopt;
}

} // namespace tandrel
