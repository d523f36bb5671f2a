/*
 * Exercises ConnectedItemResolver on events built two ways: from the generated sample library, and
 * by hand with HandMadeEvent, whose add and slot calls nest collections under named slots before
 * open() yields the database. findConnectedItems takes a spine clip's key, its timeline start, its
 * source start, its enabled state and a Sources bundle. It returns the clips hanging below that
 * clip, depth first, with their placement, lane and enabled state. When Sources carries an asset
 * store, it also returns reel, scene, timecode and rate. Separate tests cover the role lookups
 * channelSourceRoleUID and innerRoleUID.
 */
#include "core/resolver/ConnectedItemResolver.h"
#include "core/tests/ClipFixture.h"
#include "samples/SampleLibrary.h"

#include <gtest/gtest.h>

namespace tandrel {
namespace {

using Item = ConnectedItemResolver::ConnectedItem;
using testing::GeneratedLibrary;
using testing::HandMadeEvent;
using P = PlistValue;

// One frame at 24000/1001 frames a second, in seconds; dividing a time by it gives frames, so 48
// frames is 48 × 1001 / 24000 = 2.002 s.
constexpr double ntscFrame = 1001.0 / 24000;

TEST(ConnectedItemResolver, FindsTheSampleConnectionsWithTheirSources) {
    GeneratedLibrary library(sample::standardSampleLibrary());
    auto &db = library.event("Day 1");
    const auto spine = library.spine("Day 1", "Assembly");
    // The asset store lets source facts be filled; FrameRate::fps23_976 is the rate handed in
    // beside it.
    const ConnectedItemResolver::Sources sources{db, &library.assets, nullptr,
                                                 FrameRate::fps23_976};
    // Arrival lies at 0 and starts 48 frames into its media (01:00:00:00); Kitchen lies at
    // frame 240 and starts 240 frames into media starting at 02:00:00:00.
    auto items = ConnectedItemResolver::findConnectedItems(spine[0], 0, (86400 + 48) * ntscFrame,
                                                           true, sources);
    // 172800 frames are two hours at 24 timecode frames a second, as 86400 are one hour above, so
    // the source start sits 240 frames past 02:00:00:00.
    const auto more = ConnectedItemResolver::findConnectedItems(
        spine[3], 240 * ntscFrame, (172800 + 240) * ntscFrame, true, sources);
    // One list in spine order, so the table below can be checked row by row against both walks.
    items.insert(items.end(), more.begin(), more.end());

    // Timecodes count 24 frames a second, so Kitchen's 300 frames past the hour are 12 s and 12
    // frames, 02:00:12:12. In these rows the video lane is the lane plus one, and there is none
    // for the audio lane -1.
    const struct {
        const char *name;
        int64_t lane;
        std::optional<int64_t> videoLane;
        int64_t startFrame, durationFrames;
        const char *role;
        const char *reel;
        const char *sceneShot;
        const char *timecode;
        int64_t sourceFrame;
        const char *rate;
    } expected[] = {
        {"Kitchen Cutaway", 1, 2, 24, 48, sample::roles::video, "B002", "14/1", "02:00:12:12",
         172800 + 300, "23.976"},
        {"Arrival Insert", 2, 3, 60, 36, sample::roles::video, "A001", "12/4", "01:04:15:00",
         86400 + 6000 + 120, "23.976"},
        // The storyline "B-Roll" is no item; its members follow one another on its lane.
        {"Arrival Wide", 1, 2, 264, 24, sample::roles::video, "A001", "12/3", "01:00:37:12",
         86400 + 900, "23.976"},
        {"Arrival Close", 1, 2, 288, 36, sample::roles::video, "A001", "12/4", "01:04:26:16",
         86400 + 6000 + 400, "23.976"},
        {"Theme", -1, std::nullopt, 240, 144, sample::roles::music, "", "/", "00:00:00:00", 0,
         "24"},
    };
    // ASSERT rather than EXPECT, so the loop never indexes past either array.
    ASSERT_EQ(items.size(), std::size(expected));
    for (size_t i = 0; i < items.size(); ++i) {
        const Item &item = items[i];
        const auto &x = expected[i];
        EXPECT_EQ(item.name, x.name);
        EXPECT_EQ(item.type, "FFAnchoredCollection") << x.name;
        EXPECT_EQ(item.lane, x.lane) << x.name;
        EXPECT_EQ(item.videoLaneNumber(), x.videoLane) << x.name;
        // 1001/24000 has no exact binary form, so frames are compared within a small tolerance.
        EXPECT_NEAR(item.timelineStart / ntscFrame, static_cast<double>(x.startFrame), 1e-6)
            << x.name;
        EXPECT_NEAR(item.duration / ntscFrame, static_cast<double>(x.durationFrames), 1e-6)
            << x.name;
        EXPECT_TRUE(item.isEnabled) << x.name;
        EXPECT_EQ(item.roleUID, x.role) << x.name;
        EXPECT_EQ(item.reelName, x.reel) << x.name;
        EXPECT_EQ(item.sceneShot, x.sceneShot) << x.name;
        EXPECT_EQ(item.sourceTimecode, x.timecode) << x.name;
        EXPECT_EQ(item.sourceFrameNumber, x.sourceFrame) << x.name;
        EXPECT_EQ(item.sourceRateString(), x.rate) << x.name;
    }
    // items[0] is Kitchen Cutaway, whose 23.976 rate is kept as the fraction 24000/1001; Theme's
    // 24 has numerator 24.
    EXPECT_EQ(items[0].sourceFileName, "B002C001_230512.mov");
    EXPECT_EQ(items[0].sourceFpsNum(), 24000);
    EXPECT_EQ(items[0].sourceFpsDen(), 1001);
    EXPECT_EQ(items[4].sourceFpsNum(), 24);
    // Without an asset store the walk is the same and no source facts are filled.
    const auto bare = ConnectedItemResolver::findConnectedItems(spine[0], 0, 0, true, {db});
    ASSERT_EQ(bare.size(), 2u);
    EXPECT_EQ(bare[0].reelName, std::nullopt);
    EXPECT_EQ(bare[0].sourceRate, std::nullopt);
    EXPECT_EQ(bare[0].sourceFpsNum(), std::nullopt);
    EXPECT_EQ(bare[0].sourceRateString(), std::nullopt);
}

// "{start,1/1}", built by appending (GCC 12 warns wrongly about chained + here).
std::string oneSecondFrom(std::string_view start) {
    // For "21/2" this gives "{21/2,1/1}": a range starting there and lasting one second.
    std::string text = "{";
    text.append(start).append(",1/1}");
    return text;
}

// Builds a clip blob on top of extra; the anchor pair and lane keys appear only when given, so a
// test can leave either out.
P::Dictionary clip(const std::string &name, const std::string &range,
                   std::optional<std::string> anchorPair = std::nullopt,
                   std::optional<int64_t> lane = std::nullopt, P::Dictionary extra = {}) {
    extra.emplace("displayName", P::string(name));
    extra.emplace("clippedRange", P::string(range));
    if (anchorPair) {
        extra.emplace("anchorPair", P::string(*anchorPair));
    }
    if (lane) {
        extra.emplace("anchoredLane", P::integer(*lane));
    }
    return extra;
}

TEST(ConnectedItemResolver, PlacesEveryKindOfConnection) {
    HandMadeEvent event;
    // The walk below passes 5 as this clip's timeline start and 0 as its source start.
    const int64_t spineClip = event.add("FFAnchoredCollection", clip("Spine", "{0/1,100/1}"));
    const int64_t anchored = event.slot(spineClip, "anchoredItems");
    const auto anchoredTo = [&](int64_t parent) { return event.slot(parent, "anchoredItems"); };

    // Placed by its anchor pair (1 s, 3 s) and clipped start 0.5 s under a container at 5 s.
    const int64_t placed =
        event.add("FFAnchoredCollection", clip("Placed", "{1/2,2/1}", "{1/1,3/1}", 2), anchored);
    const int64_t belowPlaced = anchoredTo(placed);
    // Its own lane 999999 is not used; it is expected on Placed's lane 2, at 7.5 + (0.5 − 0.5) + 0
    // = 7.5.
    event.add("FFAnchoredCollection", clip("Inherits", "{0/1,1/1}", "{0/1,1/2}", 999999),
              belowPlaced);
    // No anchor pair counts as zero on both sides: 7.5 + (0 − 0.5) = 7.
    event.add("FFAnchoredCollection", clip("No lane", "{0/1,1/1}"), belowPlaced);
    // Disabled, and so is everything below it.
    const int64_t off = event.add(
        "FFAnchoredCollection",
        clip("Off", "{0/1,1/1}", std::nullopt, 1, {{"playEnable", P::integer(0)}}), anchored);
    // playEnable true on the child does not undo the parent's disabled state.
    event.add("FFAnchoredCollection",
              clip("Under off", "{0/1,1/1}", std::nullopt, std::nullopt,
                   {{"playEnable", P::boolean(true)}}),
              anchoredTo(off));
    // Markers are no connected items, nor what hangs below them.
    const int64_t marker = event.add("FFAnchoredTimeMarker", clip("Marker", "{0/1,1/1}"), anchored);
    // Expected nowhere in the results: a marker and its descendants are skipped.
    event.add("FFAnchoredCollection", clip("Under marker", "{0/1,1/1}"), anchoredTo(marker));
    // A connected storyline at 10 s: members of 2 s, 3 s, one without blob, 1 s and one whose
    // range runs backwards (it takes no room), and an audition whose active pick takes its
    // place.
    const int64_t storyline = event.add(
        "FFAnchoredCollection",
        P::Dictionary{{"anchorPair", P::string("{0/1,5/1}")}, {"anchoredLane", P::integer(-1)}},
        anchored);
    // Members are laid end to end from the storyline's own start, 5 + 5 = 10 s, and all take its
    // lane -1.
    const int64_t members = event.slot(storyline, "containedItems");
    const int64_t first = event.add("FFAnchoredCollection", clip("S1", "{0/1,2/1}"), members);
    // Its own lane 5 is ignored; starting at 10 + 2 = 12 s, it keeps source start 7.
    event.add("FFAnchoredCollection", clip("S2", "{7/1,3/1}", std::nullopt, 5), members);
    // No blob: it is skipped and takes no time, so S3 follows S2 directly at 15.
    event.add("FFAnchoredCollection", std::nullopt, members);
    event.add("FFAnchoredCollection", clip("S3", "{0/1,1/1}"), members);
    // A duration of -2 is reported as such but moves the next member on by nothing, so S4 pick
    // also starts at 16.
    event.add("FFAnchoredCollection", clip("Backwards", "{0/1,-2/1}"), members);
    // An audition inside the storyline is replaced by its active pick, which takes its place in
    // the sequence.
    const int64_t memberStack = event.add("FFAnchoredStack", P::Dictionary{}, members);
    event.add("FFAnchoredCollection", clip("S4 pick", "{2/1,1/1}"),
              event.slot(memberStack, "activeVariant"));
    // Anchored to S1 at its 1 s mark: 10 + 1 = 11, listed right after S1 and before S2.
    event.add("FFAnchoredCollection", clip("Under S1", "{0/1,1/1}", "{0/1,1/1}"),
              anchoredTo(first));
    // An audition: the stack places and carries the lane, its first pick is the item.
    const int64_t stack = event.add(
        "FFAnchoredStack",
        P::Dictionary{{"anchorPair", P::string("{0/1,20/1}")}, {"anchoredLane", P::integer(3)}},
        anchored);
    // The stack's anchor and lane 3 place the pick: 5 + 20 + (1 − 0) = 26.
    const int64_t variants = event.slot(stack, "activeVariant");
    const int64_t pick = event.add("FFAnchoredCollection", clip("Pick", "{1/1,4/1}"), variants);
    // Only the first pick in the slot becomes an item; this one is expected nowhere.
    event.add("FFAnchoredCollection", clip("Other pick", "{0/1,4/1}"), variants);
    event.add("FFAnchoredCollection", clip("Under pick", "{1/1,1/1}", "{0/1,1/1}"),
              anchoredTo(pick));
    // An audition without picks gives nothing.
    const int64_t emptyStack = event.add("FFAnchoredStack", P::Dictionary{}, anchored);
    // The slot exists but is empty, so the stack yields no item.
    event.slot(emptyStack, "activeVariant");
    // Nine nested connected clips: eight levels are visited.
    int64_t parent = anchored;
    // Each level hangs under the previous one; L8, the ninth, is past the depth the walk visits.
    for (int level = 0; level < 9; ++level) {
        parent = anchoredTo(
            event.add("FFAnchoredCollection",
                      clip(std::string("L").append(std::to_string(level)), "{0/1,1/1}"), parent));
    }
    // Unreadable items are dropped with what hangs below them.
    const int64_t noBlob = event.add("FFAnchoredCollection", std::nullopt, anchored);
    event.add("FFAnchoredCollection", clip("Under no blob", "{0/1,1/1}"), anchoredTo(noBlob));

    auto &db = event.open();
    // Results come depth first: each item, then everything below it, then the next sibling.
    const auto items = ConnectedItemResolver::findConnectedItems(spineClip, 5, 0, true, {db});
    const struct {
        const char *name;
        const char *type;
        int64_t lane;
        double start, duration, sourceStart;
        bool enabled;
    } expected[] = {
        {"Placed", "FFAnchoredCollection", 2, 7.5, 2, 0.5, true},
        // Under "Placed" (at 7.5 s, its own time starting at 0.5 s).
        {"Inherits", "FFAnchoredCollection", 2, 7.5, 1, 0, true},
        {"No lane", "FFAnchoredCollection", 2, 7, 1, 0, true},
        {"Off", "FFAnchoredCollection", 1, 5, 1, 0, false},
        {"Under off", "FFAnchoredCollection", 1, 5, 1, 0, false},
        {"S1", "FFAnchoredCollection", -1, 10, 2, 0, true},
        {"Under S1", "FFAnchoredCollection", -1, 11, 1, 0, true},
        {"S2", "FFAnchoredCollection", -1, 12, 3, 7, true},
        {"S3", "FFAnchoredCollection", -1, 15, 1, 0, true},
        {"Backwards", "FFAnchoredCollection", -1, 16, -2, 0, true},
        {"S4 pick", "FFAnchoredCollection", -1, 16, 1, 2, true},
        {"Pick", "FFAnchoredCollection", 3, 26, 4, 1, true},
        {"Under pick", "FFAnchoredCollection", 3, 27, 1, 1, true},
        {"L0", "FFAnchoredCollection", 0, 5, 1, 0, true},
        {"L1", "FFAnchoredCollection", 0, 5, 1, 0, true},
        {"L2", "FFAnchoredCollection", 0, 5, 1, 0, true},
        {"L3", "FFAnchoredCollection", 0, 5, 1, 0, true},
        {"L4", "FFAnchoredCollection", 0, 5, 1, 0, true},
        {"L5", "FFAnchoredCollection", 0, 5, 1, 0, true},
        {"L6", "FFAnchoredCollection", 0, 5, 1, 0, true},
        {"L7", "FFAnchoredCollection", 0, 5, 1, 0, true},
    };
    // Names are gathered only to print the whole list if the count is wrong.
    std::vector<std::string> names;
    for (const Item &item : items) {
        names.push_back(item.name.value_or("(none)"));
    }
    ASSERT_EQ(items.size(), std::size(expected)) << ::testing::PrintToString(names);
    for (size_t i = 0; i < items.size(); ++i) {
        const auto &x = expected[i];
        EXPECT_EQ(items[i].name, x.name);
        EXPECT_EQ(items[i].type, x.type) << x.name;
        EXPECT_EQ(items[i].lane, x.lane) << x.name;
        // Every expected time is an exact binary fraction, so equality up to a few ulps is enough.
        EXPECT_DOUBLE_EQ(items[i].timelineStart, x.start) << x.name;
        EXPECT_DOUBLE_EQ(items[i].duration, x.duration) << x.name;
        EXPECT_DOUBLE_EQ(items[i].sourceStart, x.sourceStart) << x.name;
        EXPECT_EQ(items[i].isEnabled, x.enabled) << x.name;
    }
    // items[11] is Pick; the key reported is the pick's own, not the stack's.
    EXPECT_EQ(items[11].collectionPK, pick);
    // A disabled spine clip disables everything connected to it.
    for (const Item &item :
         ConnectedItemResolver::findConnectedItems(spineClip, 5, 0, false, {db})) {
        EXPECT_FALSE(item.isEnabled) << *item.name;
    }
}

TEST(ConnectedItemResolver, FindsRolesInLayoutsComponentsAndBlobs) {
    HandMadeEvent event;
    // Adds a layout item with a role and, when given, a channel map under the given layout or
    // group.
    const auto layoutItem = [&](int64_t layout, const char *uid, std::optional<P> channelMap) {
        P::Dictionary blob{{"roleUID", P::string(uid)}};
        if (channelMap) {
            blob.emplace("channelMap", *channelMap);
        }
        return event.add("FFMutableAudioClipComponentsLayoutItem", blob, layout);
    };
    const auto channels = [](std::vector<P> values) { return P::array(std::move(values)); };

    // Channels 3, 1 and none: channel 1 wins; its own "roleUID" comes second.
    const int64_t layered =
        event.add("FFAnchoredCollection", P::Dictionary{{"roleUID", P::string("own")}});
    // Stored under the slot name passed as the last argument.
    const int64_t layout =
        event.add("FFAudioComponentsLayoutMap", std::nullopt, layered, "audioComponentsLayoutMap");
    layoutItem(layout, "three", channels({P::string("3")}));
    // A nested NSArray group inside the layout is searched too.
    const int64_t group = event.add("NSArray", std::nullopt, layout);
    // "+1" reads as channel 1, the lowest readable channel here, and this item comes before "also
    // one".
    layoutItem(group, "one", channels({P::string("+1"), P::string("0")}));
    layoutItem(layout, "also one", channels({P::string("1")}));
    layoutItem(layout, "none", std::nullopt);
    // A channel given as an integer is not read.
    layoutItem(layout, "not text", channels({P::integer(0)}));
    // Only items without a readable channel: the first collected.
    const int64_t unmapped = event.add("FFAnchoredCollection", P::Dictionary{});
    const int64_t unmappedLayout =
        event.add("FFAudioComponentsLayoutMap", std::nullopt, unmapped, "audioComponentsLayoutMap");
    layoutItem(unmappedLayout, "first", channels({}));
    // "x" is no channel number, so this item counts as unmapped like "first".
    layoutItem(unmappedLayout, "second", channels({P::string("x")}));
    // A role stored only on a component; connected clips below do not count.
    const int64_t component = event.add("FFAnchoredCollection", P::Dictionary{});
    // Clips connected below the component are not searched for its role.
    const int64_t below = event.slot(component, "anchoredItems");
    event.add("FFAnchoredCollection", P::Dictionary{{"roleUID", P::string("connected")}}, below);
    const int64_t media = event.add("FFAnchoredMediaComponent", P::Dictionary{}, component);
    // The role sits on the reference under the media component, two levels below the clip.
    event.add("FFAssetRef", P::Dictionary{{"roleUID", P::string("component")}}, media);
    const int64_t plain =
        event.add("FFAnchoredCollection", P::Dictionary{{"roleUID", P::string("own")}});
    const int64_t none = event.add("FFAnchoredCollection", P::Dictionary{});

    auto &db = event.open();
    // "three" has channel 3, "one" wins with channel 1.
    EXPECT_EQ(ConnectedItemResolver::channelSourceRoleUID(layered, db), "one");
    EXPECT_EQ(ConnectedItemResolver::channelSourceRoleUID(unmapped, db), "first");
    // No layout at all: none, even though the clip carries "own".
    EXPECT_EQ(ConnectedItemResolver::channelSourceRoleUID(plain, db), std::nullopt);
    EXPECT_EQ(ConnectedItemResolver::innerRoleUID(component, db), "component");
    EXPECT_EQ(ConnectedItemResolver::innerRoleUID(none, db), std::nullopt);
    // The component's reference is two levels down: found from depth 6, not from depth 7.
    EXPECT_EQ(ConnectedItemResolver::innerRoleUID(component, db, 6), "component");
    EXPECT_EQ(ConnectedItemResolver::innerRoleUID(component, db, 7), std::nullopt);
}

// One connected clip per row, wrapping a media clip (collection start c) whose component
// starts at m, with a retime around it when the row has a time map.
TEST(ConnectedItemResolver, FillsTheCorrectedSourceStart) {
    // Each row adds one connected clip starting s seconds into its own time. Below it may sit a
    // collection with clipped start c, then a media component with start m, then an asset
    // reference.
    HandMadeEvent event;
    // Each asset covers media from 0 to 1000 s; the frame duration gives its rate and the display
    // name its file name.
    const auto asset = [&](const char *id, std::optional<const char *> frameDuration,
                           std::optional<const char *> name) {
        P::Dictionary blob{{"mediaIdentifier", P::string(id)},
                           {"mediaRange", P::string("{0/1,1000/1}")}};
        if (frameDuration) {
            blob.emplace("timecodeFrameDuration", P::string(*frameDuration));
        }
        if (name) {
            blob.emplace("displayName", P::string(*name));
        }
        event.add("FFAsset", blob);
    };
    asset("ntsc", "1001/24000", "NTSC.mov");
    asset("pal", "1/25", "PAL.mov");
    asset("no rate", std::nullopt, std::nullopt);

    // moved: 6 s is 2 s past the component's 4 s, in a collection at 10 s, so 12 s, or 300 frames
    // at 25. At or before the component, the collection start 10 is expected. Negative times give
    // frame -25 but timecode 00:00:00:00.
    const struct Row {
        const char *name;
        const char *s;
        std::optional<const char *> c, m;
        const char *media;
        bool refName;
        std::optional<std::string> timeMap;
        // Expected:
        std::optional<double> corrected;
        std::optional<int64_t> frame;
        std::optional<const char *> timecode;
        // huge: 9e18 s at 25 frames a second overflows 64-bit frames, so every timing field is
        // empty.
        std::optional<FrameRate> rate;
    } rows[] = {
        {"plain", "21/2", std::nullopt, std::nullopt, "ntsc", true, std::nullopt, 10.5, 252,
         "00:00:10:12", FrameRate::fps23_976},
        {"moved", "6/1", "10/1", "4/1", "pal", true, std::nullopt, 12, 300, "00:00:12:00",
         FrameRate::fps25},
        {"at the collection", "5001/500", "10/1", "4/1", "pal", true, std::nullopt, 10, 250,
         "00:00:10:00", FrameRate::fps25},
        {"before the component", "3/1", "10/1", "4/1", "pal", true, std::nullopt, 10, 250,
         "00:00:10:00", FrameRate::fps25},
        {"through the time map", "1/1", "10/1", "4/1", "pal", true,
         "<keypoint><time>0 1</time><value>5</value></keypoint>"
         "<keypoint><time>2 1</time><value>9</value></keypoint>",
         13, 325, "00:00:13:00", FrameRate::fps25},
        {"negative", "-1/1", std::nullopt, std::nullopt, "pal", true, std::nullopt, -1, -25,
         "00:00:00:00", FrameRate::fps25},
        // Its frame count does not fit 64 bits: no timing at all.
        {"huge", "9000000000000000000/1", std::nullopt, std::nullopt, "pal", true, std::nullopt,
         std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        // No rate of its own: the fallback rate, as the asset has a name.
        {"fallback rate", "2/1", std::nullopt, std::nullopt, "no rate", true, std::nullopt, 2, 60,
         "00:00:02:00", FrameRate::fps30},
        // Neither rate, name nor known media: no timing.
        {"nothing known", "2/1", std::nullopt, std::nullopt, "", false, std::nullopt, std::nullopt,
         std::nullopt, std::nullopt, std::nullopt},
    };
    // Placed under the spine at timeline start 0 and source start 0, as the walk below passes.
    const int64_t spineClip = event.add("FFAnchoredCollection", clip("Spine", "{0/1,100/1}"));
    const int64_t anchored = event.slot(spineClip, "anchoredItems");
    for (const Row &row : rows) {
        const std::string range = oneSecondFrom(row.s);
        const int64_t item =
            event.add("FFAnchoredCollection",
                      clip(row.name, range, std::nullopt, 1,
                           {{"metadata", P::dictionary({{"reel", P::string("outer")}})}}),
                      anchored);
        // The chain deepens: item, then collection, then component; the asset reference attaches
        // to the deepest one made.
        int64_t parent = item;
        // The collection holds reel R and scene S, which the item is expected to report instead of
        // its own reel "outer".
        if (row.c) {
            parent =
                event.add("FFAnchoredCollection",
                          P::Dictionary{{"clippedRange", P::string(oneSecondFrom(*row.c))},
                                        {"metadata", P::dictionary({{"reel", P::string("R")},
                                                                    {"scene", P::string("S")}})}},
                          parent);
        }
        if (row.m) {
            parent = event.add("FFAnchoredMediaComponent",
                               P::Dictionary{{"clippedRange", P::string(oneSecondFrom(*row.m))}},
                               parent);
        }
        // The "nothing known" row adds no reference, so no media is found and no timing is filled.
        if (row.refName) {
            event.add("FFAssetRef", P::Dictionary{{"mediaIdentifier", P::string(row.media)}},
                      parent);
        }
        // Time map row: 1 s lies halfway between keypoints 0→5 and 2→9, so it maps to 7. That is 3
        // s past the component's 4 s, in a collection at 10 s, giving 13 s, or 325 frames.
        if (row.timeMap) {
            std::string document = "<scene>";
            document.append(*row.timeMap).append("</scene>");
            // The retime hangs on the item itself, not on the collection or component below it.
            event.add(
                "FFRetimingVideoEffect",
                P::Dictionary{{"channelData", P::data(Bytes(document.begin(), document.end()))}},
                item);
        }
    }
    auto &db = event.open();
    AssetStore store;
    // Assets are read from the opened database before the walk, so their rates and names can be
    // looked up.
    store.loadAssets(db);
    const auto items = ConnectedItemResolver::findConnectedItems(
        spineClip, 0, 0, true, {db, &store, nullptr, FrameRate::fps30});
    ASSERT_EQ(items.size(), std::size(rows));
    for (size_t i = 0; i < items.size(); ++i) {
        const Row &row = rows[i];
        const Item &item = items[i];
        EXPECT_EQ(item.correctedSourceStart, row.corrected) << row.name;
        EXPECT_EQ(item.sourceFrameNumber, row.frame) << row.name;
        EXPECT_EQ(item.sourceTimecode,
                  row.timecode ? std::optional<std::string>(*row.timecode) : std::nullopt)
            << row.name;
        EXPECT_EQ(item.sourceRate, row.rate) << row.name;
        // Reel and scene come from the collections below the item, never from its own blob.
        EXPECT_EQ(item.reelName, row.c ? std::optional<std::string>("R") : std::nullopt)
            << row.name;
        EXPECT_EQ(item.sceneShot, row.c ? std::optional<std::string>("S") : std::nullopt)
            << row.name;
    }
    EXPECT_EQ(items[0].sourceFileName, "NTSC.mov");
    // items[7] is the "fallback rate" row, whose asset has no display name.
    EXPECT_EQ(items[7].sourceFileName, "Unknown");
}

} // namespace
} // namespace tandrel
