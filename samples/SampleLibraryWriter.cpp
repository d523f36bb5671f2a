/*
 * Writes a library description to disk as a bundle folder holding one event database per event,
 * with every record a typed collection whose blob is a keyed archive of a property-list
 * dictionary. EventWriter walks one event in a fixed order: the role set, then the media assets,
 * then the multicams, then a project-data record with a "projects" set under which each timeline's
 * sequence, sequence info, primary storyline and items hang. writeItem recurses through
 * storylines, auditions and connected items, and writes each item's inner records, effects,
 * channel roles and anchored markers. Clips reach their media, multicam or sequence through lookup
 * tables keyed by `clip.media`, and an unknown name throws std::invalid_argument.
 */
#include "samples/SampleLibraryWriter.h"

#include "core/support/FileAccess.h"
#include "samples/EffectDocuments.h"
#include "samples/KeyedArchiver.h"

#include <algorithm>
#include <numeric>
#include <span>

#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>

namespace tandrel::sample {

namespace {

using Collection = EventDatabaseWriter::Collection;
using Dict = PlistValue::Dictionary;

PlistValue text(std::string value) {
    return PlistValue::string(std::move(value));
}

// "{start,duration}", built by appending (GCC 12 warns wrongly about chained + here).
std::string braced(const std::string &start, const std::string &duration) {
    std::string text = "{";
    text.append(start).append(",").append(duration).append("}");
    return text;
}

// With the rate's rational as num/den frames per second, the text is den/num, the length of one
// frame in seconds; a rate of 25/1 gives "1/25".
std::string frameDurationText(FrameRate rate) {
    const auto rational = rate.rational();
    return std::to_string(rational.den) + "/" + std::to_string(rational.num);
}

// Sub-roles nest recursively as full role dictionaries, and a role without a name gets the literal
// text "$null".
PlistValue roleObject(const Role &role) {
    PlistValue::Array subRoles;
    for (const Role &sub : role.subRoles) {
        subRoles.push_back(roleObject(sub));
    }
    return PlistValue::dictionary({{"$class", text("FFRole")},
                                   {"uuid", text(role.uid)},
                                   {"name", text(role.name.value_or("$null"))},
                                   {"subRoles", PlistValue::array(std::move(subRoles))}});
}

// A rational number of seconds, as the library's time texts hold them.
struct Time {
    int64_t value = 0;
    int64_t timescale = 1;

    // `count` frames last count·den/num seconds, so 50 frames at 25/1 become 50/25; the fraction
    // is kept as built, never reduced.
    static Time frames(int64_t count, FrameRate rate) {
        const auto rational = rate.rational();
        return {count * rational.den, rational.num};
    }
    // Both fractions are brought to the least common multiple of their timescales and added; 1/25
    // plus 1/2 gives common 50, so 2/50 + 25/50 = 27/50. The result is not reduced.
    Time plus(Time other) const {
        const int64_t common = std::lcm(timescale, other.timescale);
        return {value * (common / timescale) + other.value * (common / other.timescale), common};
    }
    std::string text() const { return std::to_string(value) + "/" + std::to_string(timescale); }
};

// Two times as "{first,second}", used for the anchor pair of a connected item.
std::string pairText(Time first, Time second) {
    return braced(first.text(), second.text());
}

// Where a connected item hangs: the own start of the item it is connected to, its distance
// from that item's first frame in timeline frames, and its lane.
struct Placement {
    Time containerStart;
    int64_t atFrame = 0;
    std::optional<int64_t> lane;
};

// Writes one event into one database file and holds references to the event and options, so both
// must outlive it. It also holds pointers into the multicam and sequence tables and a per-event
// counter that makes every generated identifier distinct.
class EventWriter {
public:
    EventWriter(const Event &event, const std::filesystem::path &file,
                const SampleLibraryWriter::Options &options,
                std::map<std::string, const Multicam *> multicams,
                std::map<std::string, const Timeline *> sequences)
        : event_(event), db_(file), options_(options), multicams_(std::move(multicams)),
          sequences_(std::move(sequences)) {}

    // Media must be registered in media_ before the multicams and timelines are written, because
    // their items look clips up there; the database is closed only after every timeline is done.
    void write() {
        writeRoles();
        for (const Media &media : event_.media) {
            media_.emplace(media.identifier, &media);
            writeAsset(media);
        }
        for (const Multicam &multicam : event_.multicams) {
            writeMulticam(multicam);
        }
        // The project data record has no parent and an empty dictionary as its archive; the
        // "projects" set hangs under it, and each timeline's sequence hangs under that set.
        const int64_t projectData = add(
            {"FFMediaEventProjectData", uuid(), std::nullopt, archive(PlistValue::dictionary({}))});
        const int64_t projects =
            add({"NSSet", std::nullopt, std::string("projects"), std::nullopt}, projectData);
        for (const Timeline &timeline : event_.timelines) {
            writeTimeline(timeline, projects);
        }
        db_.close();
    }

private:
    // The identifier joins the low 16 bits of the hash of the event folder, as four hex digits,
    // with the incremented counter padded to twelve hex digits. The result is 36 characters, which
    // fits the 40-byte buffer, and identifiers repeat only if the counter wraps.
    std::string uuid() {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "5A3E%04X-7A11-4D0C-8E5B-%012X",
                      static_cast<unsigned>(std::hash<std::string>{}(event_.folder) & 0xFFFF),
                      ++counter_);
        return buffer;
    }

    // When a blob list is given in the options, every archived blob is appended to it as well as
    // returned.
    Bytes archive(const PlistValue &root) {
        Bytes bytes = KeyedArchiver::archive(root, options_.format);
        if (options_.blobs) {
            options_.blobs->push_back(bytes);
        }
        return bytes;
    }

    // The effect document travels as raw bytes of its text; the text is also appended to the
    // options' document list when one is given.
    PlistValue document(std::string text) {
        if (options_.effectDocuments) {
            options_.effectDocuments->push_back(text);
        }
        return PlistValue::data(Bytes(text.begin(), text.end()));
    }

    int64_t add(const Collection &collection, std::optional<int64_t> parent = std::nullopt) {
        return db_.add(collection, parent);
    }

    // A slot is a named NSArray collection under `parent`; items later hang under it either as its
    // children or through links.
    int64_t slot(int64_t parent, const std::string &name, std::optional<Bytes> blob = {}) {
        return add({"NSArray", std::nullopt, name, std::move(blob)}, parent);
    }

    // What a clip names by `clip.media` in one of the tables: its media or its multicam.
    template <typename T>
    static const T &named(const std::map<std::string, const T *> &table, const Clip &clip,
                          const char *what) {
        auto found = table.find(clip.media);
        if (found == table.end()) {
            // For example: clip 'Intro' uses unknown media 'X'.
            throw std::invalid_argument("clip '" + clip.name + "' uses unknown " + what + " '" +
                                        clip.media + "'");
        }
        return *found->second;
    }
    const Media &media(const Clip &clip) const { return named(media_, clip, "media"); }
    const Multicam &multicam(const Clip &clip) const { return named(multicams_, clip, "multicam"); }
    const Timeline &sequence(const Clip &clip) const { return named(sequences_, clip, "sequence"); }

    // Where the item's own time starts: media time for clips, the multicam's time for
    // multicam clips, the active pick's for auditions, zero otherwise.
    Time ownStart(const Clip &clip, FrameRate timelineRate) const {
        switch (clip.kind) {
        case Clip::Kind::clip:
            // The start is the media's first frame plus the clip's source offset, counted at the
            // media's own rate: start frame 90000 plus offset 50 at 25/1 gives 90050/25.
            return Time::frames(media(clip).startFrame + clip.sourceStart, media(clip).rate);
        case Clip::Kind::multicam:
            return Time::frames(multicam(clip).startFrame + clip.sourceStart, multicam(clip).rate);
        case Clip::Kind::compound:
            return Time::frames(sequence(clip).startFrame + clip.sourceStart, sequence(clip).rate);
        case Clip::Kind::audition:
            // An audition starts where its first pick starts; an audition without picks falls
            // through to zero.
            if (!clip.items.empty()) {
                return ownStart(clip.items.front(), timelineRate);
            }
            break;
        default:
            break;
        }
        // Gaps, titles, generators, storylines and empty auditions start at zero, expressed in the
        // timeline's timescale.
        return Time::frames(0, timelineRate);
    }

    static PlistValue clipMetadata(const Media &source,
                                   const std::optional<std::string> &notes = std::nullopt) {
        // The take is recorded under the key "shot", and notes are added only when the clip has
        // them.
        Dict metadata{{"reel", text(source.reel)},
                      {"scene", text(source.scene)},
                      {"shot", text(source.take)}};
        if (notes) {
            metadata.emplace("notes", text(*notes));
        }
        return PlistValue::dictionary(std::move(metadata));
    }

    // The frame size the editor records as a rectangle text.
    static PlistValue videoProps(int64_t width = 1920, int64_t height = 1080) {
        // For the defaults this gives "{{0, 0}, {1920, 1080}}".
        return PlistValue::dictionary({{"PB", text("{{0, 0}, {" + std::to_string(width) + ", " +
                                                   std::to_string(height) + "}}")}});
    }

    // The role array is archived first, and those bytes are nested as a data value inside a second
    // archive under "roleSetData"; the record has no parent.
    void writeRoles() {
        PlistValue::Array roles;
        for (const Role &role : event_.roles) {
            roles.push_back(roleObject(role));
        }
        const Bytes roleSet = archive(PlistValue::array(std::move(roles)));
        add({"FFMediaEventProject", uuid(), std::nullopt,
             archive(PlistValue::dictionary({{"roleSetData", PlistValue::data(roleSet)}}))});
    }

    // The media identifier serves both as the asset's record identifier and as its blob value.
    // Drop frame is stored as the integer 1 or 0, and the audio sample rate is written only when
    // the media has one.
    void writeAsset(const Media &media) {
        Dict blob{
            {"mediaIdentifier", text(media.identifier)},
            {"displayName", text(media.fileName)},
            {"mediaRange", text(SampleLibraryWriter::rangeText(media.startFrame,
                                                               media.durationFrames, media.rate))},
            {"timecodeFrameDuration", text(frameDurationText(media.rate))},
            {"timecodeDisplayDropFrame", PlistValue::integer(media.dropFrame ? 1 : 0)},
            {"videoFormatName", text(media.videoFormatName)},
            {"hasVideo", PlistValue::boolean(media.hasVideo)},
            {"hasAudio", PlistValue::boolean(media.hasAudio)},
        };
        if (media.audioSampleRate) {
            blob.emplace("audioSampleRate", PlistValue::real(*media.audioSampleRate));
        }
        add({"FFAsset", media.identifier, std::nullopt,
             archive(PlistValue::dictionary(std::move(blob)))});
    }

    // The items of a storyline in the "containedItems" slot of `parent`. The join table lists
    // them in reverse: readers must take the editing order from the slot's archive, as with
    // the editor's own files.
    void writeContained(int64_t parent, const std::vector<Clip> &items, FrameRate rate) {
        std::vector<std::pair<std::string, const Clip *>> identified;
        PlistValue::Array order;
        for (const Clip &clip : items) {
            // Identifiers are made before any item is written, so the slot's archive can list
            // every item in editing order ahead of the items themselves.
            identified.emplace_back(uuid(), &clip);
            order.push_back(text(identified.back().first));
        }
        const int64_t contained =
            slot(parent, "containedItems", archive(PlistValue::array(std::move(order))));
        std::vector<int64_t> keys;
        for (const auto &[id, clip] : identified) {
            // writeItem adds each item without a parent; only the links below tie it to the slot.
            keys.push_back(writeItem(*clip, id, rate));
        }
        // Linking from the last key back to the first makes the join table run opposite to the
        // editing order.
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
            db_.link(contained, *it);
        }
    }

    void writeTimeline(const Timeline &timeline, int64_t projects) {
        // A timeline without an identifier gets a fresh generated one.
        const std::string identifier = timeline.identifier.empty() ? uuid() : timeline.identifier;
        Dict blob;
        switch (timeline.kind) {
        case Timeline::Kind::project:
            blob = {{"sequenceType", PlistValue::integer(0)},
                    {"audioSampleRate", PlistValue::real(48000.0)},
                    {"audioChannelCount", PlistValue::integer(2)},
                    {"metadata", PlistValue::dictionary({})}};
            break;
        case Timeline::Kind::sharedProject:
            blob = {{"metadata", PlistValue::dictionary({{"FFShareTitleKey", text(timeline.name)},
                                                         {"FFShareCreatorKey", text("Sample")}})}};
            break;
        case Timeline::Kind::plainSequence:
            blob = {{"mediaIdentifier", text(identifier)},
                    {"metadata", PlistValue::dictionary({})}};
            break;
        }
        // The sequence record hangs under the projects set, and its kind decides which blob keys
        // it gets: project settings, share metadata, or a media identifier for a plain sequence
        // that compound clips can name.
        const int64_t sequence = add({"FFAnchoredSequence", identifier, std::nullopt,
                                      archive(PlistValue::dictionary(std::move(blob)))},
                                     projects);
        // The length is the sum of the spine items' durations in frames; connected items and
        // markers do not extend it.
        int64_t length = 0;
        for (const Clip &clip : timeline.spine) {
            length += clip.durationFrames;
        }
        const FrameRate rate = timeline.rate;
        // The "sequenceInfo" slot carries no blob of its own, and the info record hangs under it.
        const int64_t infoSlot = slot(sequence, "sequenceInfo");
        add({"FFSequenceInfo", uuid(), std::nullopt,
             archive(PlistValue::dictionary(
                 {{"mediaRange",
                   text(SampleLibraryWriter::rangeText(timeline.startFrame, length, rate))},
                  {"timecodeFrameDuration", text(frameDurationText(rate))},
                  {"timecodeDisplayDropFrame", PlistValue::boolean(rate.isDropFrame())}}))},
            infoSlot);
        const int64_t storyline =
            writeSpine(sequence, timeline.name, timeline.startFrame, length, rate,
                       videoProps(timeline.frameWidth, timeline.frameHeight));
        writeContained(storyline, timeline.spine, rate);
    }

    // The sequence's primary storyline, without its items.
    int64_t writeSpine(int64_t sequence, const std::string &name, int64_t startFrame,
                       int64_t length, FrameRate rate, PlistValue frame = videoProps()) {
        const int64_t primary = slot(sequence, "primaryObject");
        return add(
            {"FFAnchoredCollection", uuid(), std::nullopt,
             archive(PlistValue::dictionary(
                 {{"displayName", text(name)},
                  {"clippedRange", text(SampleLibraryWriter::rangeText(startFrame, length, rate))},
                  {"unclippedStart", text(SampleLibraryWriter::timeText(startFrame, rate))},
                  {"videoProps", std::move(frame)}}))},
            primary);
    }

    // A multicam: a sequence known by its media identifier whose spine holds one item, on
    // which the angles hang, each a storyline of clips and gaps.
    void writeMulticam(const Multicam &multicam) {
        const FrameRate rate = multicam.rate;
        // The multicam lasts as long as its longest angle: angles of 100 and 120 frames give 120.
        int64_t length = 0;
        for (const Angle &angle : multicam.angles) {
            int64_t angleLength = 0;
            for (const Clip &item : angle.items) {
                angleLength += item.durationFrames;
            }
            length = std::max(length, angleLength);
        }
        // The multicam's sequence has no parent, so it stays outside the projects set and is found
        // by its media identifier.
        const int64_t sequence =
            add({"FFAnchoredSequence", uuid(), std::nullopt,
                 archive(PlistValue::dictionary({{"mediaIdentifier", text(multicam.identifier)},
                                                 {"displayName", text(multicam.name)},
                                                 {"metadata", PlistValue::dictionary({})}}))});
        const int64_t spine =
            writeSpine(sequence, multicam.name, multicam.startFrame, length, rate);
        // The container's identifier is made first, because the slot's archive must name it before
        // the container record exists.
        const std::string containerID = uuid();
        const int64_t contained =
            slot(spine, "containedItems", archive(PlistValue::array({text(containerID)})));
        const std::string range = SampleLibraryWriter::rangeText(multicam.startFrame, length, rate);
        const int64_t container =
            add({"FFAnchoredCollection", containerID, std::nullopt,
                 archive(PlistValue::dictionary(
                     {{"displayName", text(multicam.name)}, {"clippedRange", text(range)}}))},
                contained);
        const int64_t angles = slot(container, "anchoredItems");
        // Angles get lanes 1, 2, 3 and so on, in the order they appear.
        int64_t lane = 0;
        for (const Angle &angle : multicam.angles) {
            const int64_t pk = add(
                {"FFAnchoredCollection", uuid(), std::nullopt,
                 archive(PlistValue::dictionary({{"angleID", text(angle.angleID)},
                                                 {"displayName", text(angle.name)},
                                                 {"anchoredLane", PlistValue::integer(++lane)}}))},
                angles);
            // Each angle's clips and gaps are written like a storyline's items, in reversed link
            // order with the editing order in the slot archive.
            writeContained(pk, angle.items, rate);
        }
    }

    void writeEffects(const Clip &clip, int64_t item, Time start, FrameRate timelineRate) {
        if (clip.retime) {
            // Source frames count from the start of the media (or multicam) the clip shows.
            int64_t base = 0;
            // Kinds other than clip and multicam keep frame zero as the base and the timeline's
            // rate.
            double fps = timelineRate.fps();
            if (clip.kind == Clip::Kind::clip) {
                base = media(clip).startFrame;
                fps = media(clip).rate.fps();
            } else if (clip.kind == Clip::Kind::multicam) {
                base = multicam(clip).startFrame;
                fps = multicam(clip).rate.fps();
            }
            std::vector<EffectDocuments::TimeMapPoint> points;
            for (const auto &keypoint : clip.retime->timeMap) {
                // Each keypoint pairs a time in the clip's own time (its start plus the clip frame
                // at the timeline rate) with a source time in seconds. With a base of 90000,
                // source frame 25 and 25 fps, the source time is 3601 seconds.
                const Time at = start.plus(Time::frames(keypoint.clipFrame, timelineRate));
                points.push_back({at.value, at.timescale,
                                  (static_cast<double>(base) + keypoint.sourceFrame) / fps});
            }
            // The retime effect hangs directly under the item, named "retimingEffect"; it is not
            // part of the video effect stack.
            add({"FFRetimingVideoEffect", uuid(), std::string("retimingEffect"),
                 archive(PlistValue::dictionary(
                     {{"channelData", document(EffectDocuments::retime(*clip.retime, points))}}))},
                item);
        }
        // An item with neither a transform nor stabilisation gets no effect stack at all.
        if (!clip.transform && !clip.stabilized) {
            return;
        }
        const int64_t stack =
            add({"FFEffectStack", uuid(), std::string("videoEffects"),
                 archive(PlistValue::dictionary({{"filterType", text("video")}}))},
                item);
        // Within the stack, the transform is written before stabilisation whenever both are
        // present.
        if (clip.transform) {
            add({"FFHeXForm3DEffect", uuid(), std::nullopt,
                 archive(PlistValue::dictionary(
                     {{"channelData", document(EffectDocuments::transform(*clip.transform))}}))},
                stack);
        }
        if (clip.stabilized) {
            add({"FFStabilizationEffect", uuid(), std::nullopt,
                 archive(PlistValue::dictionary(
                     {{"channelData", document(EffectDocuments::stabilization())}}))},
                stack);
        }
    }

    void writeChannelRoles(const Clip &clip, int64_t item) {
        // Clips without channel roles get no layout map.
        if (clip.channelRoles.empty()) {
            return;
        }
        const int64_t layout = add({"FFAudioComponentsLayoutMap", uuid(),
                                    std::string("audioComponentsLayoutMap"), std::nullopt},
                                   item);
        for (const ChannelRole &role : clip.channelRoles) {
            Dict blob{{"roleUID", text(role.roleUID)}};
            // The channel map holds only the first channel, and only when one is given.
            if (role.firstChannel) {
                blob.emplace("channelMap", PlistValue::array({text(*role.firstChannel)}));
            }
            add({"FFMutableAudioClipComponentsLayoutItem", uuid(), std::nullopt,
                 archive(PlistValue::dictionary(std::move(blob)))},
                layout);
        }
    }

    // A marker one frame long in the clip's own time.
    int64_t writeMarker(const Marker &marker, Time clipStart, FrameRate timelineRate) {
        // The marker's time is the clip's own start plus the marker offset at the timeline rate:
        // start 90000/25 and frame 10 give 90010/25, with a duration of "1/25".
        const Time at = clipStart.plus(Time::frames(marker.atFrame, timelineRate));
        Dict blob{{"clippedRange",
                   text(braced(at.text(), SampleLibraryWriter::timeText(1, timelineRate)))}};
        if (marker.name) {
            blob.emplace("displayName", text(*marker.name));
        }
        // A chapter marker can carry a note and a to-do marker can carry a completion flag; for
        // any other kind both are ignored.
        if (marker.kind == Marker::Kind::chapter) {
            blob.emplace("isChapter", PlistValue::boolean(true));
            if (marker.note) {
                blob.emplace("metadata", PlistValue::dictionary({{"notes", text(*marker.note)}}));
            }
        }
        if (marker.kind == Marker::Kind::todo) {
            blob.emplace("isTodo", PlistValue::boolean(true));
            if (marker.completed) {
                blob.emplace("completed", PlistValue::boolean(*marker.completed));
            }
        }
        // The marker is added without a parent; writeItem links it into the item's anchored slot.
        return add({"FFAnchoredTimeMarker", uuid(), std::nullopt,
                    archive(PlistValue::dictionary(std::move(blob)))});
    }

    // Writes one item with everything under it and returns its key without linking it anywhere;
    // the caller links it into a slot. A placement is passed only for connected items.
    int64_t writeItem(const Clip &clip, const std::string &identifier, FrameRate timelineRate,
                      const std::optional<Placement> &placement = std::nullopt) {
        const Time start = ownStart(clip, timelineRate);
        // The range is built for every kind, but storylines and auditions do not record it on
        // their own item.
        const std::string range =
            braced(start.text(), SampleLibraryWriter::timeText(clip.durationFrames, timelineRate));
        Dict blob{{"displayName", text(clip.name)}};
        if (clip.kind != Clip::Kind::storyline && clip.kind != Clip::Kind::audition) {
            blob.emplace("clippedRange", text(range));
        }
        if (clip.kind != Clip::Kind::gap && clip.kind != Clip::Kind::title) {
            blob.emplace("playEnable", PlistValue::integer(clip.enabled ? 1 : 0));
        }
        if (clip.roleUID) {
            blob.emplace("roleUID", text(*clip.roleUID));
        }
        if (placement) {
            // The anchor pairs the item's own time with its container's at the connection
            // point; readers place the item by their difference.
            const Time first = clip.kind == Clip::Kind::storyline ? Time{0, 1} : start;
            const Time second =
                placement->containerStart.plus(Time::frames(placement->atFrame, timelineRate));
            blob.emplace("anchorPair", text(pairText(first, second)));
            if (placement->lane) {
                blob.emplace("anchoredLane", PlistValue::integer(*placement->lane));
            }
        }
        // Clips and storylines keep the default collection type; every other kind replaces it
        // below.
        std::string type = "FFAnchoredCollection";
        switch (clip.kind) {
        case Clip::Kind::clip: {
            blob.emplace("metadata", clipMetadata(media(clip), clip.notes));
            // Video props are added only when the media has video, so audio-only clips have none.
            if (media(clip).hasVideo) {
                blob.emplace("videoProps", videoProps());
            }
            break;
        }
        case Clip::Kind::gap:
            type = "FFAnchoredGapGeneratorComponent";
            break;
        case Clip::Kind::title:
        case Clip::Kind::generator:
            type = "FFAnchoredGeneratorComponent";
            break;
        case Clip::Kind::compound:
            type = "FFAnchoredClip";
            break;
        case Clip::Kind::multicam:
            type = "FFAnchoredAngle";
            blob.emplace("videoAngle", text(clip.angle));
            blob.emplace("audioAngles", PlistValue::array({text(clip.angle)}));
            break;
        case Clip::Kind::audition:
            type = "FFAnchoredStack";
            break;
        case Clip::Kind::storyline:
            break;
        }
        const int64_t item =
            add({type, identifier, std::nullopt, archive(PlistValue::dictionary(std::move(blob)))});
        switch (clip.kind) {
        // The clip, its media clip and its media component all share the same clipped range in
        // media time.
        case Clip::Kind::clip: {
            // The clip wraps the media's own clip, which carries the logged metadata too, and
            // that one the media component with its asset reference.
            const Media &source = media(clip);
            const int64_t mediaClip =
                add({"FFAnchoredCollection", uuid(), std::nullopt,
                     archive(PlistValue::dictionary({{"displayName", text(source.fileName)},
                                                     {"clippedRange", text(range)},
                                                     {"metadata", clipMetadata(source)}}))},
                    item);
            const int64_t component =
                add({"FFAnchoredMediaComponent", uuid(), std::nullopt,
                     archive(PlistValue::dictionary({{"clippedRange", text(range)}}))},
                    mediaClip);
            add({"FFAssetRef", uuid(), std::nullopt,
                 archive(PlistValue::dictionary({{"mediaIdentifier", text(source.identifier)},
                                                 {"displayName", text(source.fileName)}}))},
                component);
            break;
        }
        case Clip::Kind::title:
        case Clip::Kind::generator: {
            const char *effect =
                clip.kind == Clip::Kind::title ? "effect.video.title" : "effect.video.generator";
            add({"FFEffect", uuid(), std::string("effect"),
                 archive(PlistValue::dictionary({{"effectType", text(effect)}}))},
                item);
            break;
        }
        case Clip::Kind::compound:
            // Compound and multicam clips both reference their target by `clip.media` through a
            // "media" slot, while their start has already been looked up in the sequence or
            // multicam table.
            add({"FFClipRef", uuid(), std::nullopt,
                 archive(PlistValue::dictionary({{"mediaIdentifier", text(clip.media)}}))},
                slot(item, "media"));
            break;
        case Clip::Kind::multicam:
            add({"FFClipRef", uuid(), std::nullopt,
                 archive(PlistValue::dictionary({{"mediaIdentifier", text(clip.media)}}))},
                slot(item, "media"));
            break;
        case Clip::Kind::storyline:
            writeContained(item, clip.items, timelineRate);
            break;
        case Clip::Kind::audition: {
            const int64_t variants = slot(item, "activeVariant");
            // Every pick is written and linked under the "activeVariant" slot, not only the first
            // one that decides the audition's start.
            for (const Clip &pick : clip.items) {
                db_.link(variants, writeItem(pick, uuid(), timelineRate));
            }
            break;
        }
        case Clip::Kind::gap:
            break;
        }
        // Effects and connections use this item's own start, so their times stay in its media,
        // multicam or sequence time.
        writeEffects(clip, item, start, timelineRate);
        writeChannelRoles(clip, item);
        // The anchored slot exists only when there is something to hang, and markers are linked
        // before connected items.
        if (!clip.connected.empty() || !clip.markers.empty()) {
            const int64_t anchored = slot(item, "anchoredItems");
            for (const Marker &marker : clip.markers) {
                db_.link(anchored, writeMarker(marker, start, timelineRate));
            }
            for (const Connection &connection : clip.connected) {
                // A connected item is placed relative to this item's own start, and its own
                // markers and connections recurse in turn.
                db_.link(anchored,
                         writeItem(connection.item, uuid(), timelineRate,
                                   Placement{start, connection.atFrame, connection.lane}));
            }
        }
        return item;
    }

    const Event &event_;
    EventDatabaseWriter db_;
    const SampleLibraryWriter::Options &options_;
    // Filled during write from this event's media only, so a clip can use media from its own event
    // alone.
    std::map<std::string, const Media *> media_;
    std::map<std::string, const Multicam *> multicams_;
    std::map<std::string, const Timeline *> sequences_;
    unsigned counter_ = 0;
};

// Collects the multicams of all given events by identifier; when an identifier repeats, the first
// multicam is kept.
std::map<std::string, const Multicam *> multicamsOf(std::span<const Event> events) {
    std::map<std::string, const Multicam *> multicams;
    for (const Event &event : events) {
        for (const Multicam &multicam : event.multicams) {
            multicams.emplace(multicam.identifier, &multicam);
        }
    }
    return multicams;
}

// The plain sequences of the library that compound clips name, by identifier.
std::map<std::string, const Timeline *> sequencesOf(std::span<const Event> events) {
    std::map<std::string, const Timeline *> sequences;
    for (const Event &event : events) {
        for (const Timeline &timeline : event.timelines) {
            // Plain sequences without an identifier cannot be named, and on a repeated identifier
            // the first one stays.
            if (timeline.kind == Timeline::Kind::plainSequence && !timeline.identifier.empty()) {
                sequences.emplace(timeline.identifier, &timeline);
            }
        }
    }
    return sequences;
}

} // namespace

// Writes frames·den over num without reducing; 700 frames at 25/1 give "700/25".
std::string SampleLibraryWriter::timeText(int64_t frames, FrameRate rate) {
    const auto rational = rate.rational();
    std::string text = std::to_string(frames * rational.den);
    text.append("/").append(std::to_string(rational.num));
    return text;
}

std::string SampleLibraryWriter::rangeText(int64_t startFrames, int64_t durationFrames,
                                           FrameRate rate) {
    return braced(timeText(startFrames, rate), timeText(durationFrames, rate));
}

void SampleLibraryWriter::writeEvent(const Event &event, const std::filesystem::path &databaseFile,
                                     const Options &options) {
    // Both lookup tables come from this one event, so a clip naming a multicam or sequence of
    // another event throws.
    EventWriter(event, databaseFile, options, multicamsOf({&event, 1}), sequencesOf({&event, 1}))
        .write();
}

std::filesystem::path SampleLibraryWriter::write(const LibraryDescription &library,
                                                 const std::filesystem::path &parent,
                                                 const Options &options) {
    // The bundle is named after the library with the ".fcpbundle" suffix and placed inside
    // `parent`.
    const auto bundle = parent / (library.name + ".fcpbundle");
    // An existing bundle is never overwritten; writing stops before any folder is created.
    if (std::filesystem::exists(bundle)) {
        throw std::runtime_error("library exists already: " + bundle.string());
    }
    // Folders others may read, as an editor leaves a library, whatever the umask.
    createFolders(bundle, FileAccess::standard);
    for (const Event &event : library.events) {
        const auto folder = bundle / event.folder;
        // Each event gets its own folder with an "Original Media" folder and one database file.
        createFolders(folder / "Original Media", FileAccess::standard);
        // The multicam and sequence tables span the whole library, so a clip may name a multicam
        // or compound sequence of another event, while media still resolve only within the clip's
        // own event.
        EventWriter(event, folder / "CurrentVersion.fcpevent", options, multicamsOf(library.events),
                    sequencesOf(library.events))
            .write();
    }
    return bundle;
}

} // namespace tandrel::sample
