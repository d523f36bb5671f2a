// Compound clips: the inner sequence's spine walked in place and cut to the clip's window.

#include "core/database/CollectionReads.h"
#include "core/model/TimecodeCalculator.h"
#include "core/resolver/TimelineResolver.h"
#include "core/support/Numeric.h"
#include "core/support/UnicodeText.h"

#include <algorithm>

namespace tandrel {

namespace {

// Cuts and matches of the library readers are made to this tolerance.
constexpr double sliverSeconds = 1.0 / 240.0;

// A connected item of a compound's contents cut to the window [start, end]; nothing when at
// most a sliver of it shows.
std::optional<ConnectedItemResolver::ConnectedItem>
cutToWindow(ConnectedItemResolver::ConnectedItem item, double start, double end) {
    // Example: an item at 9.0 lasting 3.0 against the window [10, 20] shows over 10 to 12. That is
    // 2 s, above the sliver, so it becomes 10.0 lasting 2.0 with a head cut of 1.0.
    const double p = item.timelineStart;
    const double visibleStart = std::max(start, p);
    const double visibleEnd = std::min(p + item.duration, end);
    // The negated comparison also rejects a NaN overlap. Any overlap of 1/240 s or less gives
    // nothing.
    if (!(visibleEnd - visibleStart > sliverSeconds)) {
        return std::nullopt;
    }
    // An item wholly inside the window is returned unchanged, source fields included.
    if (p >= start && p + item.duration <= end) {
        return item;
    }
    item.timelineStart = visibleStart;
    item.duration = visibleEnd - visibleStart;
    const double headCut = visibleStart - p;
    // Only a head cut moves the source position, since a tail cut keeps the start. Without a
    // corrected source start, the source fields are left as they were.
    if (headCut > 0 && item.correctedSourceStart) {
        *item.correctedSourceStart += headCut;
        if (item.sourceRate) {
            const auto rational = item.sourceRate->rational();
            // The frame number is recomputed from the shifted source start and the rate's
            // rational, rounded to the nearest integer.
            const auto frame =
                roundToInt64(*item.correctedSourceStart * static_cast<double>(rational.num) /
                             static_cast<double>(rational.den));
            if (frame) {
                item.sourceFrameNumber = *frame;
                // A negative frame is shown as timecode 0, while sourceFrameNumber keeps the
                // signed value.
                item.sourceTimecode = TimecodeCalculator::framesToTimecode(
                    std::max<int64_t>(0, *frame), *item.sourceRate);
            } else {
                // A start without a frame count in 64 bits shows no source position at all.
                item.sourceFrameNumber.reset();
                item.sourceTimecode.reset();
            }
        }
    }
    return item;
}

} // namespace

// The multicam index is asked first, and may place the sequence in another event's database. Only
// then is this database searched. When neither holds it, requireWholeFor may fail the walk;
// otherwise the clip gives an empty walk.
TimelineResolver::SpineWalk TimelineResolver::expandCompoundClip(int64_t clipPK,
                                                                 const CollectionSource &db,
                                                                 double timelineStart, int depth,
                                                                 StructureGate *structureGate) {
    if (depth > maxSpineDepth) {
        return {};
    }
    const auto mediaIdentifier = compoundMediaIdentifier(clipPK, db);
    if (!mediaIdentifier) {
        return {};
    }
    std::optional<CollectionSource> innerDB;
    int64_t sequencePK = 0;
    if (const auto location = multicamIndex_->sequenceLocation(*mediaIdentifier, db.path())) {
        innerDB = db.on(location->db);
        sequencePK = location->sequencePK;
    } else if (const auto local = localCompoundSequencePK(*mediaIdentifier, db)) {
        innerDB = db;
        sequencePK = *local;
    } else {
        // Found nowhere: absent only when every database that may hold it was read.
        multicamIndex_->requireWholeFor(*mediaIdentifier);
        return {};
    }

    // A clip without a blob expands to the whole inner walk at timelineStart, with no window and
    // no enabled check.
    const auto blob = CollectionReads::blob(db, clipPK);
    if (!blob) {
        return collectSpineEntries(sequencePK, *innerDB, timelineStart, depth + 1, structureGate);
    }
    const bool enabled = ConnectedItemResolver::isClipEnabled(*blob);
    const auto rangeText = blob->string("clippedRange");
    const auto range =
        rangeText ? TimecodeCalculator::parseCMTimeRangeString(*rangeText) : std::nullopt;
    // An absent or unparsable range, or a zero, negative or NaN duration, gives the unwindowed
    // inner walk. A disabled clip keeps only the walk's length, so later items still shift past
    // it.
    if (!range || !(range->duration > 0)) {
        SpineWalk inner =
            collectSpineEntries(sequencePK, *innerDB, timelineStart, depth + 1, structureGate);
        if (!enabled) {
            return {.duration = inner.duration};
        }
        return inner;
    }

    // The inner spine is shifted so that inner time s lands at timelineStart. For example, with
    // origin 0, s 5, d 3 and timelineStart 100, the walk starts at 95 and the window is [100,
    // 103].
    const double s = range->start;
    const double d = range->duration;
    // The inner sequence's timeline begins at its spine's unclippedStart, so s is taken relative
    // to that origin.
    const double origin = compoundContentOrigin(sequencePK, *innerDB);
    SpineWalk inner = collectSpineEntries(sequencePK, *innerDB, timelineStart - (s - origin),
                                          depth + 1, structureGate);
    // The clip takes the room d on the outer spine, whatever the inner spine's own length is.
    SpineWalk shown{.duration = d};
    // A disabled clip has already been walked above, so it has spent items from the budget and may
    // have failed, yet it shows no entries or connected items.
    if (!enabled) {
        return shown;
    }
    const double windowEnd = timelineStart + d;
    for (const EditEntry &entry : inner.entries) {
        // Entries are cut to the window, and an entry lying wholly outside it gives nothing.
        if (auto cut = entry.restricted({timelineStart, windowEnd})) {
            shown.entries.push_back(std::move(*cut));
        }
    }
    for (ConnectedItem &item : inner.connected) {
        if (auto cut = cutToWindow(std::move(item), timelineStart, windowEnd)) {
            shown.connected.push_back(std::move(*cut));
        }
    }
    return shown;
}

// Returns the mediaIdentifier of the first FFClipRef in the media slot whose blob holds one.
// References of other types, and those without an identifier, are skipped.
std::optional<std::string> TimelineResolver::compoundMediaIdentifier(int64_t ofClipPK,
                                                                     const CollectionSource &db) {
    for (int64_t reference : CollectionReads::slotItems(db, ofClipPK, "media")) {
        if (CollectionReads::type(db, reference) != "FFClipRef") {
            continue;
        }
        const auto blob = CollectionReads::blob(db, reference);
        if (auto identifier = blob ? blob->string("mediaIdentifier") : std::nullopt) {
            return identifier;
        }
    }
    return std::nullopt;
}

std::optional<int64_t>
TimelineResolver::localCompoundSequencePK(std::string_view forMediaIdentifier,
                                          const CollectionSource &db) {
    // Built once per database path and kept afterwards, so later lookups on the same database read
    // no sequences.
    auto cached = localSequenceIndexCache_.find(db.path());
    if (cached == localSequenceIndexCache_.end()) {
        LocalSequences local;
        MulticamMediaIndex::Sequences sequences = MulticamMediaIndex::sequencesOf(db.connection());
        for (const auto &[identifier, pk] : sequences.identified) {
            // For a duplicate identifier, emplace keeps the first sequence's key.
            local.index.emplace(identifier, pk); // the first sequence stays
        }
        local.notDecoded = std::move(sequences.notDecoded);
        cached = localSequenceIndexCache_.emplace(db.path(), std::move(local)).first;
    }
    const auto found = cached->second.index.find(forMediaIdentifier);
    // A sequence whose archive did not decode might be the one sought, so requireNoneFor may fail
    // the walk before absence is reported.
    if (found == cached->second.index.end()) {
        cached->second.notDecoded.requireNoneFor("the sequence of the media \"" +
                                                 withControlsShown(forMediaIdentifier) + "\"");
        return std::nullopt;
    }
    return found->second;
}

// Gives 0 when the sequence has no spine, the spine has no blob, or unclippedStart is missing or
// does not parse.
double TimelineResolver::compoundContentOrigin(int64_t sequencePK, const CollectionSource &db) {
    const auto spines = CollectionReads::slotItems(db, sequencePK, "primaryObject");
    const auto blob = spines.empty() ? nullptr : CollectionReads::blob(db, spines.front());
    const auto text = blob ? blob->string("unclippedStart") : std::nullopt;
    return text ? TimecodeCalculator::parseCMTimeString(*text).value_or(0) : 0;
}

} // namespace tandrel
