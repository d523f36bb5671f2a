/*
 * Builds the declarative sample libraries: standardSampleLibrary with three events, and
 * largeSampleLibrary with one generated timeline of a chosen length. Helpers supply the role tree,
 * camera media whose format follows the rate, and the 25 fps media of the "Sample" timeline. Day 1
 * and its nested Selects event both list that media, because Sample's compound and multicam
 * contents live in Selects.
 */
#include "samples/SampleLibrary.h"

namespace tandrel::sample {

namespace {

// One hour of timecode, in frames at the nominal rate.
constexpr int64_t hour(int fps) {
    // hour(25) is 90000 frames. Media at 23.976 fps count at 24 (86400) and media at 29.97
    // drop-frame count at 30 (108000), so 10:00:00:00 at 25 fps is hour(25) * 10 = 900000.
    return int64_t{3600} * fps;
}

// Built fresh on each call, so every event holds its own copy; Boom and Lav hang under Dialogue
// and Titles under Video, and the clips' role UIDs refer to these roles.
std::vector<Role> sampleRoles() {
    return {
        {roles::dialogue,
         "Dialogue",
         {{roles::dialogueBoom, "Boom", {}}, {roles::dialogueLav, "Lav", {}}}},
        {roles::music, "Music", {}},
        {roles::effects, "Effects", {}},
        {roles::video, "Video", {{roles::titles, "Titles", {}}}},
    };
}

// Every camera file is 4800 frames long and keeps Media's audio defaults; whether it is drop-frame
// follows its rate.
Media camera(std::string identifier, std::string file, std::string reel, std::string scene,
             std::string take, int64_t startFrame, FrameRate rate = FrameRate::fps23_976) {
    Media media;
    media.identifier = std::move(identifier);
    media.fileName = std::move(file);
    media.rate = rate;
    media.dropFrame = rate.isDropFrame();
    media.startFrame = startFrame;
    media.durationFrames = 4800;
    // Any rate other than 23.976 and 25 gets the interlaced 59.94 format, which here means the
    // 29.97 drop-frame media of Day 2.
    media.videoFormatName = rate == FrameRate::fps23_976 ? "1080p2398"
                            : rate == FrameRate::fps25   ? "1080p25"
                                                         : "1080i5994";
    media.reel = std::move(reel);
    media.scene = std::move(scene);
    media.take = std::move(take);
    return media;
}

// The 25 fps media of the "Sample" timeline; audio-only media have no picture.
std::vector<Media> sampleTimelineMedia() {
    Media sfx;
    sfx.identifier = media::doorSlam;
    sfx.fileName = "Door Slam.wav";
    sfx.rate = FrameRate::fps25;
    sfx.durationFrames = 250;
    sfx.videoFormatName = "";
    sfx.hasVideo = false;
    // Narration copies the sound effect's audio-only settings and changes only its identifier,
    // file name and length (1500 frames, 60 s at 25 fps).
    Media narration = sfx;
    narration.identifier = media::narration;
    narration.fileName = "Narration.wav";
    narration.durationFrames = 1500;
    // The three cameras start one, two and three hours in, so their timecodes never overlap.
    return {
        camera(media::a001, "A001_C001.mov", "A001", "1", "1", hour(25), FrameRate::fps25),
        camera(media::a002, "A002_C002.mov", "A002", "1", "2", hour(25) * 2, FrameRate::fps25),
        camera(media::b001, "B001_C003.mov", "B001", "2", "1", hour(25) * 3, FrameRate::fps25),
        sfx,
        narration,
    };
}

// The timeline that walks every path of the resolver, at 25 fps from 10:00:00:00.
Timeline sampleTimeline() {
    using K = Marker::Kind;
    // Kitchen Slow at 50 % maps clip frames 0 and 50 to source frames 200 and 225. Arrival Ramp
    // plays 10 source frames over its first 25 (40 %) and 90 over the remaining 50 (180 %). The
    // audition takes its 50 frames from Take A. Cutaways is 25 + 50 = 75 frames long, as long as
    // Final. Flashback shows frames 25 to 125 of its 150-frame sequence. Narration's channel roles
    // put Lav on channel 2 and Boom on 1.
    return {
        "Sample",
        "",
        Timeline::Kind::project,
        FrameRate::fps25,
        hour(25) * 10,
        {
            Clip::title("Opening Title", 50).marked({"Act One", K::chapter, 0, "Cold open"}),
            Clip::of("Arrival", media::a001, 100, 100)
                .withNotes("Best take")
                .marked({"Slate", K::standard, 0})
                .marked({"Fix flare", K::todo, 50, std::nullopt, false})
                .connect(Clip::of("Insert Hand", media::b001, 500, 25, roles::video), 25, 1)
                .connect(Clip::of("Wide Insert", media::a002, 1000, 75, roles::video), 50, 2)
                .connect(Clip::of("Door Slam", media::doorSlam, 0, 25, roles::effects), 10, -1),
            Clip::of("Kitchen Slow", media::b001, 200, 50).atSpeed(50),
            Clip::gap(25).connect(
                Clip::of("Narration", media::narration, 0, 50)
                    .withChannelRoles({{roles::dialogueLav, "2"}, {roles::dialogueBoom, "1"}}),
                0, -1),
            Clip::multicam("Stage MC", multicams::stage, "ANGLE-2", 100, 50),
            Clip::compound("Flashback", sequences::flashback, 25, 100),
            Clip::of("Arrival Ramp", media::a001, 1000, 75)
                .ramped({{0, 1000}, {25, 1010}, {75, 1100}}),
            Clip::of("Kitchen Reverse", media::b001, 600, 50).reversed(),
            Clip::of("Push In", media::a002, 1500, 50)
                .transformed({.positionX = 120,
                              .positionY = -40,
                              .scaleX = 1.25,
                              .scaleY = 1.25,
                              .rotation = 12.5})
                .stabilizedClip(),
            Clip::audition("Choice", {Clip::of("Take A", media::a001, 2000, 50),
                                      Clip::of("Take B", media::a002, 2000, 50)}),
            Clip::generator("Color Bars", 25),
            Clip::of("Final", media::a001, 3000, 75)
                .connect(Clip::storyline("Cutaways",
                                         {Clip::of("Cut 1", media::a002, 2500, 25, roles::video),
                                          Clip::of("Cut 2", media::b001, 2500, 50, roles::video)}),
                         0, 1),
        }};
}

} // namespace

// Day 1 and its nested Selects event list some media under the same identifiers and file names, so
// each event holds the sources its own sequences use.
LibraryDescription standardSampleLibrary() {
    LibraryDescription library;
    library.name = "Sample";

    // Theme is audio only: 2880 frames, two minutes at 24 fps, long enough for the 144-frame Theme
    // clips.
    Media music;
    music.identifier = "MEDIA-THEME-0001";
    music.fileName = "Theme.wav";
    music.rate = FrameRate::fps24;
    music.durationFrames = 2880;
    music.videoFormatName = "";
    music.hasVideo = false;

    Event day1;
    day1.folder = "Day 1";
    day1.roles = sampleRoles();
    day1.media = {
        camera("MEDIA-A001C003-0001", "A001C003_230512.mov", "A001", "12", "3", hour(24)),
        camera("MEDIA-A001C004-0001", "A001C004_230512.mov", "A001", "12", "4", hour(24) + 6000),
        camera("MEDIA-B002C001-0001", "B002C001_230512.mov", "B002", "14", "1", hour(24) * 2),
        music,
    };
    // Appended so that Day 1 also holds the media of the Sample timeline it contains.
    for (Media &item : sampleTimelineMedia()) {
        day1.media.push_back(std::move(item));
    }
    // In Assembly, Arrival Insert runs from frame 60 to 96 of Arrival's 120. The B-Roll storyline
    // (24 + 36 = 60 frames) runs from 24 to 84 of Kitchen's 144, and Theme matches Kitchen's 144
    // frames. In Effects, sampled(6) keeps Slow Arrival's 50 % time map (source 0 to 48 over 96
    // frames) and only sets the sampling. Arrival Ramp plays 24 source frames over its first 48
    // (50 %), then 96 over the next 48 (200 %). Arrival Hold maps both of its ends to source frame
    // 500.
    day1.timelines = {
        {"Assembly",
         "",
         Timeline::Kind::project,
         FrameRate::fps23_976,
         hour(24),
         {Clip::of("Arrival", "MEDIA-A001C003-0001", 48, 120, roles::video)
              .connect(Clip::of("Kitchen Cutaway", "MEDIA-B002C001-0001", 300, 48, roles::video),
                       24, 1)
              .connect(Clip::of("Arrival Insert", "MEDIA-A001C004-0001", 120, 36, roles::video), 60,
                       2),
          Clip::of("Arrival (alt)", "MEDIA-A001C004-0001", 0, 96, roles::video), Clip::gap(24),
          Clip::of("Kitchen", "MEDIA-B002C001-0001", 240, 144, roles::video)
              .connect(Clip::storyline("B-Roll", {Clip::of("Arrival Wide", "MEDIA-A001C003-0001",
                                                           900, 24, roles::video),
                                                  Clip::of("Arrival Close", "MEDIA-A001C004-0001",
                                                           400, 36, roles::video)}),
                       24, 1)
              .connect(Clip::of("Theme", "MEDIA-THEME-0001", 0, 144, roles::music), 0, -1),
          Clip::title("Lower Third", 48)}},
        {"Trailer",
         "",
         Timeline::Kind::project,
         FrameRate::fps23_976,
         hour(24),
         {Clip::of("Kitchen", "MEDIA-B002C001-0001", 0, 72, roles::video),
          Clip::of("Arrival", "MEDIA-A001C003-0001", 600, 48, roles::video),
          Clip::of("Theme", "MEDIA-THEME-0001", 0, 120, roles::music)}},
        // An empty placeholder: its edited namesake lives in the nested event "Day 1/Selects".
        {"Edit", "", Timeline::Kind::project, FrameRate::fps23_976, hour(24), {}},
        // Retimes, transforms and stabilisation, one clip each.
        {"Effects",
         "",
         Timeline::Kind::project,
         FrameRate::fps23_976,
         hour(24),
         {Clip::of("Slow Arrival", "MEDIA-A001C003-0001", 0, 96, roles::video)
              .atSpeed(50)
              .sampled(6),
          Clip::of("Arrival Ramp", "MEDIA-A001C003-0001", 200, 96, roles::video)
              .ramped({{0, 200}, {48, 224}, {96, 320}}),
          Clip::of("Kitchen Reverse", "MEDIA-B002C001-0001", 400, 72, roles::video).reversed(),
          Clip::of("Arrival Hold", "MEDIA-A001C003-0001", 500, 48, roles::video).frozen(),
          Clip::of("Kitchen Push", "MEDIA-B002C001-0001", 600, 72, roles::video)
              .transformed({.positionX = 120,
                            .positionY = -40,
                            .scaleX = 1.25,
                            .scaleY = 1.25,
                            .rotation = 12.5}),
          Clip::of("Arrival Steady", "MEDIA-A001C004-0001", 100, 72, roles::video)
              .stabilizedClip()}},
        // Two cuts of the multicam of "Day 1/Selects": angle B (which starts with a gap),
        // then angle A.
        {"Multicam Edit",
         "",
         Timeline::Kind::project,
         FrameRate::fps23_976,
         hour(24),
         {Clip::multicam("Kitchen MC", multicams::kitchen, "ANGLE-B", 96, 120, roles::video),
          Clip::multicam("Kitchen MC", multicams::kitchen, "ANGLE-A", 216, 96, roles::video)}},
        {"Compound Clip 1",
         "",
         Timeline::Kind::plainSequence,
         FrameRate::fps23_976,
         0,
         {Clip::of("Arrival", "MEDIA-A001C003-0001", 0, 48)}},
        sampleTimeline(),
    };

    // A nested event: its folder lies inside Day 1's, and it repeats two of Day 1's cameras under
    // the same identifiers.
    Event selects;
    selects.folder = "Day 1/Selects";
    selects.roles = sampleRoles();
    selects.media = {
        camera("MEDIA-A001C003-0001", "A001C003_230512.mov", "A001", "12", "3", hour(24)),
        camera("MEDIA-B002C001-0001", "B002C001_230512.mov", "B002", "14", "1", hour(24) * 2)};
    for (Media &item : sampleTimelineMedia()) {
        selects.media.push_back(std::move(item));
    }
    // Each angle fills its multicam. Cam B's 48-frame gap plus 432 frames makes 480, like Cam A,
    // and Stage's Cam 2 is 25 + 475 = 500, like Cam 1. Multicam Edit's cuts run from 96 to 216 and
    // from 216 to 312, within Kitchen MC's 480 frames.
    selects.multicams = {
        {multicams::kitchen,
         "Kitchen MC",
         FrameRate::fps23_976,
         hour(24),
         {{"ANGLE-A", "Cam A", {Clip::of("Cam A", "MEDIA-A001C003-0001", 0, 480)}},
          {"ANGLE-B",
           "Cam B",
           {Clip::gap(48), Clip::of("Cam B", "MEDIA-B002C001-0001", 100, 432)}}}},
        {multicams::stage,
         "Stage MC",
         FrameRate::fps25,
         0,
         {{"ANGLE-1", "Cam 1", {Clip::of("Cam 1", media::a001, 0, 500)}},
          {"ANGLE-2", "Cam 2", {Clip::gap(25), Clip::of("Cam 2", media::b001, 50, 475)}}}}};
    // Edit has the same name as Day 1's empty placeholder and holds two clips both named Arrival,
    // one on Boom and one on Lav. Flashback's identifier is the one Sample's compound clip names,
    // across events.
    selects.timelines = {
        {"Edit",
         "",
         Timeline::Kind::project,
         FrameRate::fps23_976,
         hour(24),
         {Clip::of("Arrival", "MEDIA-A001C003-0001", 0, 96, roles::dialogueBoom),
          Clip::of("Arrival", "MEDIA-A001C003-0001", 300, 72, roles::dialogueLav)}},
        // The contents of the "Sample" timeline's compound clip, which lives in "Day 1".
        {"Flashback",
         sequences::flashback,
         Timeline::Kind::plainSequence,
         FrameRate::fps25,
         0,
         {Clip::of("Memory 1", media::a002, 200, 50),
          Clip::of("Memory 2", media::b001, 300, 50).marked({"Flash", Marker::Kind::standard, 10}),
          Clip::of("Memory 3", media::a001, 400, 50)}}};

    // Day 2 lies in a plain folder and runs at 29.97 drop-frame; its media start at hour(30) * 2,
    // and the second file starts 900 nominal frames (30 seconds) later.
    Event day2;
    day2.folder = "Shoot Days/Day 2";
    day2.roles = sampleRoles();
    day2.media = {
        camera("MEDIA-C003C002-0001", "C003C002_230513.mov", "C003", "21", "2", hour(30) * 2,
               FrameRate::fps29_97df),
        camera("MEDIA-C003C005-0001", "C003C005_230513.mov", "C003", "21A", "5", hour(30) * 2 + 900,
               FrameRate::fps29_97df),
    };
    // Interviews ends with a 90-frame title, three seconds at the nominal 30 fps; Review Copy
    // reuses the first 150 frames of Interview A's source.
    day2.timelines = {
        {"Interviews",
         "",
         Timeline::Kind::project,
         FrameRate::fps29_97df,
         hour(30),
         {Clip::of("Interview A", "MEDIA-C003C002-0001", 30, 300, roles::dialogueBoom),
          Clip::of("Interview B", "MEDIA-C003C005-0001", 0, 240, roles::dialogueLav),
          Clip::title("Name Super", 90)}},
        {"Review Copy",
         "",
         Timeline::Kind::sharedProject,
         FrameRate::fps29_97df,
         hour(30),
         {Clip::of("Interview A", "MEDIA-C003C002-0001", 0, 150, roles::dialogue)}},
    };

    library.events = {day1, selects, day2};
    return library;
}

} // namespace tandrel::sample

namespace tandrel::sample {

LibraryDescription largeSampleLibrary(int clips) {
    using K = Marker::Kind;
    Event event;
    event.folder = "Day 1";
    event.roles = sampleRoles();
    event.media = sampleTimelineMedia();
    const char *cameras[] = {media::a001, media::a002, media::b001};
    Timeline timeline{"Large", "", Timeline::Kind::project, FrameRate::fps25, hour(25), {}};
    // clips counts spine items, gaps included; zero or a negative count leaves the timeline empty.
    for (int i = 0; i < clips; ++i) {
        // Every 17th item is a 25-frame gap, so the shot numbers skip 17, 34 and so on.
        if (i % 17 == 16) {
            timeline.spine.push_back(Clip::gap(25));
            continue;
        }
        // Lengths cycle through 50, 75, 100 and 125. Starts stay below 4000, so every range ends
        // before frame 4125, inside the 4800-frame cameras.
        const int64_t length = 50 + (i % 4) * 25;
        Clip clip = Clip::of("Shot " + std::to_string(i + 1), cameras[i % 3], (i * 37) % 4000,
                             length, roles::video);
        // Every fifth clip gets an insert at frame 10 on lane 1 and every nineteenth a door slam
        // on lane -1, so clip 0 gets both.
        if (i % 5 == 0) {
            clip = clip.connect(Clip::of("Insert " + std::to_string(i + 1), cameras[(i + 1) % 3],
                                         (i * 53) % 4000, 25, roles::video),
                                10, 1);
        }
        if (i % 19 == 0) {
            clip = clip.connect(
                Clip::of("Sound " + std::to_string(i + 1), media::doorSlam, 0, 25, roles::effects),
                0, -1);
        }
        // Every seventh clip gets a marker: to-do for odd indices (7, 21, …), standard for even
        // ones.
        if (i % 7 == 0) {
            clip = clip.marked({"Note " + std::to_string(i + 1), i % 2 ? K::todo : K::standard, 5});
        }
        // A constant speed wins where i is a multiple of both 11 and 13. For i = 13 (length 75),
        // integer division gives the ramp keypoints {0, s}, {37, s + 18} and {75, s + 75}: slow
        // over the first half, then fast.
        if (i % 11 == 0) {
            clip = clip.atSpeed(50);
        } else if (i % 13 == 0) {
            const int64_t start = clip.sourceStart;
            clip = clip.ramped({{0, static_cast<double>(start)},
                                {length / 2, static_cast<double>(start + length / 4)},
                                {length, static_cast<double>(start + length)}});
        }
        timeline.spine.push_back(std::move(clip));
    }
    event.timelines = {std::move(timeline)};
    LibraryDescription library;
    library.name = "Large";
    library.events = {std::move(event)};
    return library;
}

} // namespace tandrel::sample
