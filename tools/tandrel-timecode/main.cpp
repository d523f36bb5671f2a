// tandrel-timecode: the timecode of movies from the command line (see helpText below).

#include "support/StandardOutput.h"
#include "support/ToolCommandLine.h"
#include "timecode/av/ErrorName.h"
#include "timecode/av/MediaAsset.h"
#include "timecode/av/MediaParseError.h"
#include "timecode/av/MutableMovie.h"
#include "timecode/core/Timecode.h"

#include <nlohmann/json.hpp>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using namespace timecode;
using Json = nlohmann::ordered_json;

// Every timecode is parsed, read and printed with this sub-frame base and the upper limit below,
// in probe and in write alike, so the two commands agree on the range and precision a timecode may
// have.
constexpr Timecode::SubFramesBase kBase = Timecode::SubFramesBase::max100SubFrames;
constexpr Timecode::UpperLimit kLimit = Timecode::UpperLimit::max24Hours;

constexpr const char *usageText =
    "usage: tandrel-timecode probe FILE\n"
    "       tandrel-timecode write FILE START@RATE [--duration TIMECODE] [--replace] "
    "[--allow-other-rate]\n"
    "       tandrel-timecode --help\n"
    "       tandrel-timecode --version\n";

// main joins this text after usageText, so --help shows both.
constexpr const char *helpText =
    "\n"
    "probe FILE\n"
    "  Prints the movie's rates and timecodes as one JSON object. A field that cannot be read\n"
    "  holds the name of its error.\n"
    "    timecodeFrameRate, drop   the rate that start, end and duration count in: that of the\n"
    "                              track start is read from; without a start, the rate the\n"
    "                              movie's frames run at (its video's, else its first timecode\n"
    "                              track's), drop-frame when a timecode track says so\n"
    "    videoFrameRate, interlaced\n"
    "    start, startTrackID       the first timecode of the timecode track players show: the\n"
    "                              one the first enabled track's timecode reference names;\n"
    "                              without such a reference, the first timecode track that has\n"
    "                              a sample\n"
    "    end, duration             start plus the movie's duration, and that duration\n"
    "    timecodes                 every timecode of every timecode track, one list per track\n"
    "    timecodeTracks            those tracks in the same order: trackID, and the rate and\n"
    "                              drop flag each one counts in\n"
    "\n"
    "write FILE START@RATE\n"
    "  Adds a timecode track starting at START, counted at RATE (\"25\", \"29.97d\", ...),\n"
    "  lasting the --duration or else the movie. Prints the new track as JSON.\n"
    "    --replace           drop the movie's other timecode tracks\n"
    "    --allow-other-rate  write a RATE that is not the video's; without it such a rate is\n"
    "                        refused\n"
    "  A fast-start movie (its index ahead of its media) is written anew so that it stays\n"
    "  fast-start; where that cannot be done safely it is written in place, and the tool says\n"
    "  that it is no longer fast-start and why.\n"
    "\n"
    "Timecodes are read and written with 100 sub-frames and a 24-hour limit. An option's value\n"
    "follows it as the next word or after \"=\" (--duration=00:00:10:00).\n"
    "Exit status: 0 done, 1 failed (a FILE that is missing, no regular file or no movie the\n"
    "tool can read or write included; nothing was written then), 2 a wrong command line.\n";

// A request the tool turns down: the message says why; nothing was written.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The field's value, or the name of the error that kept it from being read.
Json field(const std::function<Json()> &read) {
    // Any exception that read throws, including one not derived from std::exception, becomes the
    // field's JSON value through errorName. One unreadable field leaves the rest of the object
    // intact.
    try {
        return read();
    } catch (...) {
        return errorName(std::current_exception());
    }
}

// The timecode players start the movie at, with its track: the referenced track's first
// timecode, else the first of any track. `timecodes` are the asset's, one list a track.
struct Start {
    uint32_t trackID;
    Timecode timecode;
};

// Tracks and timecode lists are paired by index, and the loop stops at the shorter of the two. The
// first pass accepts only the referenced track. When there is no reference, trackID() ==
// referenced is false for every track, so that pass finds nothing. The second pass takes the first
// track with any timecode. A track whose list is empty is passed over in both passes, and nullopt
// means that no track has a sample.
std::optional<Start> startOf(const MediaAsset &asset,
                             const std::vector<std::vector<Timecode>> &timecodes) {
    const std::vector<MediaTrack> tracks = asset.tracks(MediaType::timecode);
    const std::optional<uint32_t> referenced = asset.referencedTimecodeTrackID();
    for (const bool anyTrack : {false, true}) {
        for (size_t i = 0; i < tracks.size() && i < timecodes.size(); ++i) {
            if ((anyTrack || tracks[i].trackID() == referenced) && !timecodes[i].empty()) {
                return Start{tracks[i].trackID(), timecodes[i].front()};
            }
        }
    }
    return std::nullopt;
}

// A movie that cannot be opened throws out of probe to main, which reports a failure. Any other
// unreadable part is caught here and printed as a field's error name.
int probe(const char *path) {
    const auto asset = MediaAsset::open(path);
    // Every timecode track's samples, read once for the start and for the list.
    std::vector<std::vector<Timecode>> timecodes;
    std::exception_ptr timecodesUnread;
    try {
        // If this read fails, its error is kept and rethrown inside both the start and the
        // timecodes fields, so both of them name the same error.
        timecodes = asset->timecodes(std::nullopt, kBase, kLimit);
    } catch (...) {
        timecodesUnread = std::current_exception();
    }
    Json start;
    Json startTrack;
    std::optional<Start> found;
    try {
        if (timecodesUnread) {
            std::rethrow_exception(timecodesUnread);
        }
        // If the timecodes were unread, found stays empty, and the rate below falls back to the
        // movie's.
        found = startOf(*asset, timecodes);
        if (found) {
            start = found->timecode.stringValue();
            startTrack = found->trackID;
        }
    } catch (...) {
        // Both fields carry the same error name, so startTrackID never shows a track without a
        // start.
        start = startTrack = errorName(std::current_exception());
    }
    // One rate for the start, its end and the duration: the start's own, else the movie's.
    std::optional<TimecodeFrameRate> rate;
    std::exception_ptr rateUnread;
    try {
        // This must run after startOf because it needs found. A start read from a 25 fps track
        // makes end and duration count at 25, even if the movie's own rate differs.
        rate = found ? found->timecode.frameRate() : asset->timecodeFrameRate();
    } catch (...) {
        rateUnread = std::current_exception();
    }
    // Each field that depends on the rate rethrows the rate's error, so timecodeFrameRate, end and
    // duration all name it. They do not dereference an empty rate.
    const auto atRate = [&](const std::function<Json(TimecodeFrameRate)> &read) {
        return field([&] {
            if (rateUnread) {
                std::rethrow_exception(rateUnread);
            }
            return read(*rate);
        });
    };

    Json json;
    json["timecodeFrameRate"] =
        atRate([](TimecodeFrameRate r) { return std::string(r.rawValue()); });
    // When no rate could be read, the drop flag comes from the movie's own query rather than from
    // an error name.
    json["drop"] = rate ? rate->isDrop() : asset->isTimecodeFrameRateDropFrame();
    json["videoFrameRate"] = field([&] { return std::string(asset->videoFrameRate().rawValue()); });
    json["interlaced"] = asset->isVideoInterlaced();
    json["start"] = start;
    json["startTrackID"] = startTrack;
    // Without a start, end repeats start's value: null, or the error name from the start lookup.
    json["end"] = found ? atRate([&](TimecodeFrameRate r) {
        return (found->timecode + asset->durationTimecode(r, kBase, kLimit)).stringValue();
    })
                        : start;
    json["duration"] = atRate([&](TimecodeFrameRate r) {
        return asset->durationTimecode(r, kBase, kLimit).stringValue();
    });
    json["timecodes"] = field([&] {
        if (timecodesUnread) {
            std::rethrow_exception(timecodesUnread);
        }
        Json tracks = Json::array();
        for (const auto &track : timecodes) {
            // This inner array shadows the outer timecodes vector. It holds one track's strings.
            Json timecodes = Json::array();
            for (const Timecode &timecode : track) {
                timecodes.push_back(timecode.stringValue());
            }
            tracks.push_back(std::move(timecodes));
        }
        return tracks;
    });
    json["timecodeTracks"] = field([&] {
        Json tracks = Json::array();
        // The tracks are queried again here. Their order is the order of the timecodes lists, as
        // the help text promises.
        for (const MediaTrack &track : asset->tracks(MediaType::timecode)) {
            // A track without a rate of its own is read at the movie's.
            const TimecodeFrameRate rate =
                track.ownTimecodeFrameRate().value_or(asset->timecodeFrameRate());
            tracks.push_back({{"trackID", track.trackID()},
                              {"timecodeFrameRate", rate.rawValue()},
                              {"drop", rate.isDrop()}});
        }
        return tracks;
    });
    tandrel::tools::printText(json.dump(2) + "\n");
    return 0;
}

// Why the text names a frame that drop-frame counting skips at the rate; nothing when it does
// not (it may still be invalid otherwise).
std::optional<std::string> skippedDropFrameLabel(std::string_view text, TimecodeFrameRate rate) {
    // At a non-drop rate no label is skipped, so any validation error stays the plain one.
    if (!rate.isDrop()) {
        return std::nullopt;
    }
    // allowingInvalid keeps the components as written, so the code can see which of them is out of
    // range instead of getting an exception.
    const Timecode loose(FormattedTimecodeSourceValue::string(text), rate, kBase, kLimit,
                         Timecode::ValidationRule::allowingInvalid);
    const Timecode::Components &c = loose.components();
    const auto dropped = static_cast<int64_t>(rate.framesDroppedPerMinute());
    // Only a frames-only error qualifies, at second 0 of a minute that is not a multiple of ten,
    // with a frame below the dropped count. Take a rate that drops 2 frames a minute: 00:01:00:00
    // qualifies. 00:10:00:00 does not, because tenth minutes keep their labels.
    if (loose.invalidComponents() != Timecode::Component::Set{Timecode::Component::frames} ||
        c.seconds != 0 || c.minutes % 10 == 0 || c.frames < 0 || c.frames >= dropped) {
        return std::nullopt;
    }
    // next is the first label that exists in that minute, frame dropped. In the example above it
    // is 00:01:00:02. previous is one whole frame earlier, the last frame of the minute before.
    const Timecode next(TimecodeSourceValue::components(c.days, c.hours, c.minutes, 0, dropped, 0),
                        rate, kBase, kLimit);
    const Timecode previous(TimecodeSourceValue::frames(next.frameCount().wholeFrames() - 1), rate,
                            kBase, kLimit);
    const int digits = rate.numberOfDigits();
    char first[8];
    char last[8];
    // Both ends are zero-padded to the rate's digit count, e.g. "00" and "01" for two dropped
    // frames. Two dropped frames are joined with "and", more with "to".
    std::snprintf(first, sizeof first, "%0*d", digits, 0);
    std::snprintf(last, sizeof last, "%0*lld", digits, static_cast<long long>(dropped - 1));
    return std::string(text) + " does not exist at " + std::string(rate.rawValue()) +
           ": drop-frame counting skips the frame labels " + first +
           (dropped == 2 ? " and " : " to ") + last +
           " at the start of every minute except each tenth, so " + previous.stringValue() +
           " is followed by " + next.stringValue();
}

Timecode parsed(std::string_view text, TimecodeFrameRate rate) {
    // A ValidationError becomes a Refusal with the drop-frame explanation when the text names a
    // skipped label. Any other validation error is rethrown unchanged.
    try {
        return Timecode(FormattedTimecodeSourceValue::string(text), rate, kBase, kLimit);
    } catch (const Timecode::ValidationError &) {
        if (const auto why = skippedDropFrameLabel(text, rate)) {
            throw Refusal(*why);
        }
        throw;
    }
}

// A timecode rate other than the video's is written only when the user asked for it: a count
// at another rate labels frames that are not the movie's.
void checkRate(const MediaAsset &asset, TimecodeFrameRate rate) {
    // A movie without video has no rate to disagree with, so any timecode rate is written.
    if (asset.tracks(MediaType::video).empty()) {
        return;
    }
    std::optional<VideoFrameRate> video;
    // An unreadable video rate leaves video empty. The request is then refused, with the message
    // saying that no timecode rate matches.
    try {
        video = asset.videoFrameRate();
    } catch (const MediaParseError &) {
    }
    // The video rate is converted with the requested drop flag. A request for 29.97d is then
    // compared with the drop-frame form of the video's rate, not with the non-drop one.
    if (video && video->timecodeFrameRate(rate.isDrop()) == rate) {
        return;
    }
    const std::string videoRate = video ? "the video's rate " + std::string(video->rawValue())
                                        : "the video's rate, which no timecode rate matches";
    throw Refusal("the timecode rate " + std::string(rate.rawValue()) + " is not " + videoRate +
                  "; give --allow-other-rate to write it all the same");
}

// The timecode track to write, from the command line.
struct WriteRequest {
    std::string path;
    std::string start;
    std::optional<std::string> duration;
    bool replacing = false;
    bool anyRate = false;
};

// Every check comes before the movie is opened for writing: the START@RATE syntax, both timecodes,
// and the rate against the video. A refusal therefore leaves the file untouched.
int write(const WriteRequest &request) {
    const char *path = request.path.c_str();
    const std::string_view start = request.start;
    // The last '@' splits the argument. Without one, rate is nullopt, and the ArgumentError below
    // is thrown before substr(0, at) is ever reached.
    const size_t at = start.rfind('@');
    const auto rate = at == std::string_view::npos
                          ? std::nullopt
                          : TimecodeFrameRate::fromRawValue(start.substr(at + 1));
    if (!rate) {
        throw tandrel::tools::ArgumentError(tandrel::tools::quotedWord(start) +
                                            " is not START@RATE with a timecode frame rate");
    }
    const std::optional<std::string> &duration = request.duration;
    const bool replacing = request.replacing;
    const bool anyRate = request.anyRate;
    // For "01:00:00:00@25", the text before '@' is parsed at 25.
    const Timecode startTimecode = parsed(start.substr(0, at), *rate);
    // The duration is parsed at the start's rate, so both count the same frames.
    const std::optional<Timecode> length =
        duration ? std::optional(parsed(*duration, *rate)) : std::nullopt;
    if (!anyRate) {
        checkRate(*MediaAsset::open(path), *rate);
    }
    MutableMovie movie = MutableMovie::open(path);
    // This is captured before the track changes, so that a save which moves the index after the
    // media can be reported.
    const bool wasFastStart = movie.isFastStart();
    const MediaTrack track =
        replacing
            ? movie.replaceTimecodeTrack(startTimecode, length, std::nullopt, movie.fileType())
            : movie.addTimecodeTrack(startTimecode, length, std::nullopt, movie.fileType());
    // The fast-start state is read again after save, which is when the file's layout is final.
    movie.save();
    if (wasFastStart && !movie.isFastStart()) {
        std::fprintf(stderr,
                     "tandrel-timecode: %s is no longer fast-start (its index now follows its "
                     "media, so it cannot play before it is whole): %s\n",
                     path, movie.fastStartLost().c_str());
    }
    Json json;
    json["trackID"] = track.trackID();
    json["start"] = startTimecode.stringValue();
    json["timecodeFrameRate"] = rate->rawValue();
    // Unlike start, the duration is printed in seconds, taken from the track's time range rather
    // than as a timecode.
    json["duration"] = track.timeRange().duration.seconds();
    json["replaced"] = replacing;
    json["fastStart"] = movie.isFastStart();
    tandrel::tools::printText(json.dump(2) + "\n");
    return 0;
}

// A movie is read by seeking in it: a named pipe or a device would hold the reading for ever.
void checkIsFile(const std::string &path) {
    std::error_code error;
    // The error_code overloads do not throw. A missing path passes here, so that opening the movie
    // reports it. Only something that exists but is not a regular file is refused.
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error)) {
        throw std::runtime_error(path + " is no regular file, so no movie");
    }
}

} // namespace

int main(int argc, char **argv) {
    using namespace tandrel::tools;
    // libavformat's own lines would come before ours and say less: a file that is no movie is
    // reported once, by the error we throw.
    av_log_set_level(AV_LOG_QUIET);
    const std::string help = std::string(usageText) + helpText;
    const ToolCommandLine line("tandrel-timecode", help);
    static const CommandForm forms[] = {
        {"probe", {}, {"FILE"}},
        {"write",
         {{"--duration", "TIMECODE"}, {"--replace"}, {"--allow-other-rate"}},
         {"FILE", "START@RATE"}},
    };
    GivenCommand given;
    // A status from read means the command line has already been handled: help, version or a wrong
    // line. main returns it without running a command.
    if (const std::optional<int> status = line.read(argc, argv, forms, given)) {
        return *status;
    }
    try {
        const std::vector<std::string> &operands = given.arguments.operands;
        // operands[0] exists because both forms name FILE. write's operands[1] is its second
        // required word.
        checkIsFile(operands[0]);
        if (given.form->name == "probe") {
            return probe(operands[0].c_str());
        }
        return write({operands[0], operands[1], given.arguments.value("--duration"),
                      given.arguments.has("--replace"), given.arguments.has("--allow-other-rate")});
    } catch (const ArgumentError &error) {
        return line.wrong(error.what());
    } catch (const std::exception &error) {
        return line.failed(error.what());
    }
}
