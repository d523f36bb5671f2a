#pragma once

#include "core/snapshot/RationalTime.h"
#include "core/snapshot/SnapshotTimeMapKeypoint.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tandrel {

// The members of one stretch [tlStart, tlEnd) of the timeline over which the clip, its timing
// and the items connected to it stay the same, in their JSON order. The host's entry and the
// plug-in's share them and differ in their metadata record.
template <typename Metadata> struct SnapshotEntryRecord {
    RationalTime tlStart = {};
    RationalTime tlEnd = {};
    // The absolute source frame on screen at tlStart (source start timecode plus offset).
    int64_t srcStartFrame = 0;
    // Signed: negative when the clip plays reversed; exactly 1 at normal speed.
    double srcSpeed = 0;
    // The source rate as its timecode rate text ("29.97d").
    std::string srcRate = {};
    int64_t srcFpsNum = 0;
    int64_t srcFpsDen = 0;
    // The retime curve of a variable-speed clip.
    std::optional<std::vector<SnapshotTimeMapKeypoint>> srcTimeMapKeypoints = {};
    // True when the clip's rate was not determined and 24 fps stood in for it.
    std::optional<bool> srcRateUnresolved = {};
    // On a stretch that starts inside its clip (where a connected clip, a role or a layer
    // ends), the tlStart, srcStartFrame and srcTimeMapKeypoints of the whole clip, as an entry
    // over all of it carries them. Counted from them, the clip's source frames are the same
    // however it is split; counted from the stretch's own first frame, itself rounded to a
    // whole frame, a slowed clip shows the next frame wherever its source position is whole.
    // Absent on a stretch at its clip's start, where they are the stretch's own; readers that
    // do not know them read the stretch as before.
    std::optional<RationalTime> clipTlStart = {};
    std::optional<int64_t> clipSrcStartFrame = {};
    std::optional<std::vector<SnapshotTimeMapKeypoint>> clipSrcTimeMapKeypoints = {};
    Metadata metadata = {};

    // The start, first source frame and retime curve of the stretch's clip: those it names,
    // else its own.
    const RationalTime &clipStart() const { return clipTlStart ? *clipTlStart : tlStart; }
    int64_t clipStartFrame() const { return clipSrcStartFrame.value_or(srcStartFrame); }
    const std::optional<std::vector<SnapshotTimeMapKeypoint>> &clipKeypoints() const {
        return clipSrcTimeMapKeypoints ? clipSrcTimeMapKeypoints : srcTimeMapKeypoints;
    }

    friend bool operator==(const SnapshotEntryRecord &, const SnapshotEntryRecord &) = default;

    // The JSON members in written order: `visit(key, member)` for each.
    template <typename Self, typename Visit> static void forEachMember(Self &self, Visit &&visit) {
        visit("tlStart", self.tlStart);
        visit("tlEnd", self.tlEnd);
        visit("srcStartFrame", self.srcStartFrame);
        visit("srcSpeed", self.srcSpeed);
        visit("srcRate", self.srcRate);
        visit("srcFpsNum", self.srcFpsNum);
        visit("srcFpsDen", self.srcFpsDen);
        visit("srcTimeMapKeypoints", self.srcTimeMapKeypoints);
        visit("srcRateUnresolved", self.srcRateUnresolved);
        visit("clipTlStart", self.clipTlStart);
        visit("clipSrcStartFrame", self.clipSrcStartFrame);
        visit("clipSrcTimeMapKeypoints", self.clipSrcTimeMapKeypoints);
        visit("metadata", self.metadata);
    }
};

} // namespace tandrel
