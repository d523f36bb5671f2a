/*
 * Reads the harness's command line into a HostOptions. The option table goes to the shared
 * argument parser, then each value is checked and converted, and every problem is thrown as
 * std::invalid_argument with a message naming the bad text. The frame list is read last, because
 * its timecodes and its overflow check both need the timeline rate already parsed, 24/1 when the
 * rate is "none". Frame items are numbers or timecodes, turned into frames through the timecode
 * library and expanded from ranges and counts into one vector in list order.
 */
#include "tools/tandrel-fxhost/HostOptions.h"

#include "core/support/Numeric.h"
#include "support/ToolCommandLine.h"
#include "timecode/core/Timecode.h"

#include <climits>
#include <stdexcept>

namespace tandrel::fxhost {

namespace {

using timecode::Timecode;
using timecode::TimecodeFrameRate;

// Every refusal goes through here, so main can tell a wrong command line (std::invalid_argument)
// from other failures.
[[noreturn]] void fail(const std::string &message) {
    throw std::invalid_argument(message);
}

// `what` names the value in the message, such as "width" or "frame count".
int64_t integer(const std::string &text, const char *what) {
    const auto value = parseDecimalInt64(text);
    if (!value) {
        fail(std::string(what) + " \"" + text + "\" is not a whole number");
    }
    return *value;
}

// The timecode rate of num/den frames per second, drop-frame when asked.
TimecodeFrameRate timecodeRate(unsigned int num, unsigned int den, bool drop) {
    // A zero denominator never reaches the timecode library; it falls through to the same refusal
    // as an unknown rate.
    if (den != 0) {
        if (const auto rate = TimecodeFrameRate::fromRate(timecode::Fraction(num, den), drop)) {
            return *rate;
        }
    }
    fail("no timecode at " + std::to_string(num) + "/" + std::to_string(den) +
         (drop ? " drop-frame" : "") + " frames per second: give frame numbers");
}

int64_t frameOf(const std::string &text, unsigned int num, unsigned int den) {
    // Text with neither ':' nor ';' is a plain frame number; anything else is read as a timecode.
    if (text.find_first_of(":;") == std::string::npos) {
        return integer(text, "frame");
    }
    // A ';' anywhere in the text chooses drop-frame, so "01:00:00;10" is drop-frame and
    // "01:00:00:10" is not.
    const TimecodeFrameRate rate = timecodeRate(num, den, text.find(';') != std::string::npos);
    try {
        // Timecodes up to 24 hours are accepted and turned into a whole frame count at the rate.
        return Timecode(timecode::FormattedTimecodeSourceValue::string(text), rate,
                        Timecode::SubFramesBase::max100SubFrames, Timecode::UpperLimit::max24Hours)
            .frameCount()
            .wholeFrames();
    } catch (const std::exception &) {
        // Any parse failure becomes the usual std::invalid_argument, naming the rate the text was
        // read at.
        fail("\"" + text + "\" is no timecode at " + std::string(rate.rawValue()));
    }
}

std::pair<unsigned int, unsigned int> parseRate(const std::string &text) {
    const auto slash = text.find('/');
    const int64_t num = integer(text.substr(0, slash), "rate numerator");
    // A rate without a slash is a whole number of frames per second: "30" gives 30/1.
    const int64_t den =
        slash == std::string::npos ? 1 : integer(text.substr(slash + 1), "rate denominator");
    // Both parts must fit a signed 32-bit value because the numerator later becomes a CMTime
    // timescale through a cast to int32_t; a zero denominator passes here and is refused by
    // timecodeRate only when a timecode is read.
    if (num < 0 || den < 0 || num > INT32_MAX || den > INT32_MAX) {
        fail("rate \"" + text + "\" is out of range");
    }
    return {static_cast<unsigned int>(num), static_cast<unsigned int>(den)};
}

} // namespace

const char *HostOptions::usage() {
    return "usage: tandrel-fxhost --out DIR [options]\n"
           "Loads the effect module, plays an editor timeline and writes each rendered frame,\n"
           "composited over a test pattern, as DIR/frame-NNNNN.png (NNNNN counts from 0).\n"
           "  --module PATH       the effect module (default: TandrelPlugin.so of this build)\n"
           "  --rate NUM/DEN      the timeline rate (default 25/1); 'none': no timing interface\n"
           "  --times LIST        timeline frames: numbers or timecodes, A..B (B excluded) or\n"
           "                      A+N, comma-separated (default 0)\n"
           "  --size WxH          frame size (default 1920x1080)\n"
           "  --format F          bgra8 (default), rgba16f or rgba32f\n"
           "  --origin O          bottom-left (default) or top-left: how the tile's rows run\n"
           "  --threads N         render frames from N threads at once (default 1)\n"
           "  --no-project-api    withhold the project interface\n"
           "  --quiet             print only the summary\n"
           "  --help              this text\n"
           "  --version           the version of this build\n"
           "An option's value follows it as the next word or after \"=\" (--rate=25/1).\n"
           "Exit status: 0 every frame written, 1 failed (the module cannot be loaded, a frame\n"
           "failed, DIR cannot be made), 2 a wrong command line.\n";
}

std::vector<int64_t> HostOptions::parseFrames(const std::string &list, unsigned int rateNum,
                                              unsigned int rateDen) {
    std::vector<int64_t> frames;
    std::size_t begin = 0;
    // Looping while begin ≤ size means an empty list, or one ending in a comma, yields an empty
    // last item and is refused.
    while (begin <= list.size()) {
        // find gives npos for the last item; min turns that into the end of the list.
        const std::size_t comma = std::min(list.find(',', begin), list.size());
        const std::string item = list.substr(begin, comma - begin);
        begin = comma + 1;
        if (item.empty()) {
            fail("empty item in \"" + list + "\"");
        }
        int64_t first = 0;
        int64_t count = 1;
        // '..' is looked for before '+', so an item holding both is read as a range.
        if (const auto dots = item.find(".."); dots != std::string::npos) {
            first = frameOf(item.substr(0, dots), rateNum, rateDen);
            const int64_t end = frameOf(item.substr(dots + 2), rateNum, rateDen);
            // count is end − first, so "10..13" gives frames 10, 11 and 12, and an end at or
            // before the start gives no frames.
            if (__builtin_sub_overflow(end, first, &count)) {
                fail("\"" + item + "\" holds more than a million frames");
            }
        } else if (const auto plus = item.find('+'); plus != std::string::npos) {
            first = frameOf(item.substr(0, plus), rateNum, rateDen);
            // A negative N also gives no frames, as the loop below then never runs.
            count = integer(item.substr(plus + 1), "frame count");
        } else {
            first = frameOf(item, rateNum, rateDen);
        }
        // The cap holds per item; a list of several items may hold more frames in total.
        if (count > 1'000'000) {
            fail("\"" + item + "\" holds more than a million frames");
        }
        for (int64_t i = 0; i < count; ++i) {
            // The host gives a frame's time as frame × den ÷ num seconds.
            int64_t frame = 0;
            int64_t value = 0;
            // The frame itself and frame × rateDen must both fit 64 bits; that product is the time
            // value renderFrame hands to the effect.
            if (__builtin_add_overflow(first, i, &frame) ||
                __builtin_mul_overflow(frame, static_cast<int64_t>(rateDen), &value)) {
                fail("\"" + item + "\" reaches beyond the frames a time at " +
                     std::to_string(rateNum) + "/" + std::to_string(rateDen) +
                     " frames per second can hold");
            }
            frames.push_back(frame);
        }
    }
    return frames;
}

HostOptions HostOptions::parse(const std::vector<std::string> &arguments,
                               const std::filesystem::path &defaultModule) {
    // Options listed with a placeholder take a value; --no-project-api and --quiet are flags.
    static const tools::Option taken[] = {
        {"--module", "PATH"}, {"--out", "DIR"},  {"--rate", "NUM/DEN"}, {"--times", "LIST"},
        {"--size", "WxH"},    {"--format", "F"}, {"--origin", "O"},     {"--threads", "N"},
        {"--no-project-api"}, {"--quiet"},
    };
    tools::GivenArguments given;
    try {
        given = tools::parseArguments(arguments, taken);
    } catch (const tools::ArgumentError &error) {
        // Errors from the shared parser are rethrown as std::invalid_argument so they count as a
        // wrong command line.
        fail(error.what());
    }
    HostOptions options;
    options.asked = given.asked;
    // --help or --version returns before any check, so they work without --out.
    if (options.asked != tools::Asked::work) {
        return options;
    }
    if (!given.operands.empty()) {
        fail("takes no argument " + tools::quotedWord(given.operands.front()) +
             "; every value follows its option");
    }
    options.module = given.value("--module").value_or(defaultModule.string());
    options.outputDirectory = given.value("--out").value_or("");
    if (const auto rate = given.value("--rate")) {
        // "none" leaves rate empty, which later means no timeline and no timing interface.
        options.rate = *rate == "none" ? std::nullopt : std::optional(parseRate(*rate));
    }
    if (const auto size = given.value("--size")) {
        const auto x = size->find('x');
        if (x == std::string::npos) {
            fail("size \"" + *size + "\" is not WxH");
        }
        const int64_t width = integer(size->substr(0, x), "width");
        const int64_t height = integer(size->substr(x + 1), "height");
        // Each side must be 1–16384; both were parsed as 64-bit, so the casts to int below keep
        // the values whole.
        if (width < 1 || height < 1 || width > 16384 || height > 16384) {
            fail("size \"" + *size + "\" is out of range (1…16384)");
        }
        options.width = static_cast<int>(width);
        options.height = static_cast<int>(height);
    }
    if (const auto format = given.value("--format")) {
        if (*format == "bgra8") {
            options.pixelFormat = platform::Surface::formatBGRA;
        } else if (*format == "rgba16f") {
            options.pixelFormat = platform::Surface::formatRGhA;
        } else if (*format == "rgba32f") {
            options.pixelFormat = platform::Surface::formatRGfA;
        } else {
            fail("unknown format \"" + *format + "\"");
        }
    }
    if (const auto origin = given.value("--origin")) {
        if (*origin == "bottom-left") {
            options.origin = platform::FxImageOrigin::bottomLeft;
        } else if (*origin == "top-left") {
            options.origin = platform::FxImageOrigin::topLeft;
        } else {
            fail("unknown origin \"" + *origin + "\"");
        }
    }
    if (const auto threads = given.value("--threads")) {
        const int64_t count = integer(*threads, "thread count");
        if (count < 1 || count > 256) {
            fail("thread count must be 1…256");
        }
        options.threads = static_cast<int>(count);
    }
    options.projectAPI = !given.has("--no-project-api");
    options.quiet = given.has("--quiet");
    // --out is checked after the other options, so a malformed value elsewhere is reported first.
    if (options.outputDirectory.empty()) {
        fail("--out DIR is required");
    }
    // Without a timing interface the times only number the pictures: read them at 24 fps.
    const auto [num, den] = options.rate.value_or(std::make_pair(24u, 1u));
    // Without --times the list is "0", a single picture of frame 0.
    options.frames = parseFrames(given.value("--times").value_or("0"), num, den);
    return options;
}

} // namespace tandrel::fxhost
