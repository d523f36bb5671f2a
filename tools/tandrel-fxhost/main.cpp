// tandrel-fxhost: plays the editor for the burn-in effect. Loads the effect module with
// dlopen, gives it a timeline rate and times through the timing interface, calls the state
// and render entry points for every frame (from several threads when asked), composites each
// rendered tile over a test pattern and writes it as a PNG. See HostOptions::usage().

#include "core/support/FileAccess.h"
#include "core/support/Json.h"
#include "core/support/Log.h"
#include "platform/fxplug/SimulatedEditor.h"
#include "support/OutputFile.h"
#include "support/StandardOutput.h"
#include "support/ToolCommandLine.h"
#include "tools/tandrel-fxhost/EffectModule.h"
#include "tools/tandrel-fxhost/FramePicture.h"
#include "tools/tandrel-fxhost/HostOptions.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using namespace tandrel;
using namespace tandrel::fxhost;

namespace {

// The module built beside this program: build/<kind>/bin/tandrel-fxhost and
// build/<kind>/lib/TandrelPlugin.so.
fs::path defaultModule() {
    // When /proc/self/exe cannot be read, the bare file name is used instead.
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    // From .../bin/tandrel-fxhost, two parent_path calls reach the build directory, whose lib
    // folder holds the module.
    return error ? fs::path("TandrelPlugin.so")
                 : self.parent_path().parent_path() / "lib" / "TandrelPlugin.so";
}

// The status text a state carries, for the log; empty for a state that draws the burn-in.
std::string statusOf(const platform::FxData &state) {
    // Parsing with exceptions off and no callback gives a discarded value on malformed input,
    // which is not an object, so a state that isn't JSON yields an empty status.
    const Json json = Json::parse(state.begin(), state.end(), nullptr, false);
    if (json.is_object() && json.value("isStatus", false) && json.contains("metadata")) {
        // The status text is metadata.sourceClipName, empty when missing.
        return json["metadata"].value("sourceClipName", "");
    }
    return {};
}

std::string pictureName(std::size_t index) {
    char name[32];
    // %05zu pads to five digits but widens past them: index 123456 gives frame-123456.png.
    std::snprintf(name, sizeof name, "frame-%05zu.png", index);
    return name;
}

// Renders options_.frames across threads, handing out frame indices from one atomic counter and
// collecting failure in one atomic flag.
class Render {
public:
    Render(const HostOptions &options, platform::FxTileableEffect &effect)
        : options_(options), effect_(effect) {}

    // Renders every frame; false when one failed.
    bool run() {
        std::vector<std::thread> threads;
        // Counting from 1 starts threads − 1 helpers, and the calling thread works as the last
        // one, so --threads 1 creates no thread.
        for (int i = 1; i < options_.threads; ++i) {
            threads.emplace_back([this] { work(); });
        }
        work();
        for (std::thread &thread : threads) {
            thread.join();
        }
        return !failed_;
    }

private:
    void work() {
        // Each worker owns its surface, tile and picture, so only next_, failed_ and stderr are
        // shared between threads.
        const auto surface =
            platform::Surface::create(options_.width, options_.height, options_.pixelFormat);
        // A worker that cannot get a surface reports and stops; the failed_ flag that report sets
        // then stops the others claiming further frames.
        if (!surface) {
            report("cannot make a surface of " + std::to_string(options_.width) + "x" +
                   std::to_string(options_.height));
            return;
        }
        const platform::FxRect bounds{0, 0, options_.width, options_.height};
        const platform::FxImageTile tile(surface, platform::systemDeviceRegistryID, bounds, bounds,
                                         options_.origin);
        FramePicture picture(options_.width, options_.height);
        // next_++ is an atomic fetch-and-add, so each index is claimed once; frames may finish out
        // of order, each written under its own index, and frames already claimed still finish
        // after a failure.
        for (std::size_t index = next_++; index < options_.frames.size() && !failed_;
             index = next_++) {
            try {
                renderFrame(index, tile, picture);
            } catch (const std::exception &error) {
                // One frame's exception ends this worker's loop too, because report sets failed_.
                report(error.what());
            }
        }
    }

    void renderFrame(std::size_t index, const platform::FxImageTile &tile, FramePicture &picture) {
        const int64_t frame = options_.frames[index];
        // Without a rate the frames count at 24 per second, matching HostOptions::parse.
        const auto [num, den] = options_.rate.value_or(std::make_pair(24u, 1u));
        // The time is frame × den over a timescale of num: frame 50 at 25/1 is 50/25, two seconds;
        // parseFrames has refused any frame whose product overflows.
        const platform::CMTime time =
            platform::CMTime::make(frame * den, static_cast<int32_t>(num));
        platform::FxData state;
        platform::FxRect rect;
        // The three calls run in this order and share the state the first produced; the first one
        // to return false ends the frame.
        if (!effect_.pluginState(&state, time, platform::FxQuality::high, nullptr) ||
            !effect_.destinationImageRect(&rect, {}, tile, &state, time, nullptr) ||
            !effect_.renderDestinationImage(tile, {}, &state, time, nullptr)) {
            throw std::runtime_error("the effect failed frame " + std::to_string(frame));
        }
        picture.composite(tile);
        // The picture is named by its position in the list, not by its frame number.
        const fs::path path = options_.outputDirectory / pictureName(index);
        tools::writeOutputFile(path, picture.png());
        if (!options_.quiet) {
            const std::string status = statusOf(state);
            // The status names the timeline, whatever it holds.
            tools::printFormatted("%s  frame %lld%s%s\n", path.c_str(),
                                  static_cast<long long>(frame),
                                  status.empty() ? "" : "  status: ", shownLogLine(status).c_str());
        }
    }

    void report(const std::string &message) {
        // The lock keeps error lines from different threads apart on stderr.
        std::lock_guard guard(printing_);
        std::fprintf(stderr, "tandrel-fxhost: %s\n", shownLogLine(message).c_str());
        failed_ = true;
    }

    // The options and the effect are held by reference, so they must outlive the Render, as they
    // do in run().
    const HostOptions &options_;
    platform::FxTileableEffect &effect_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> failed_{false};
    std::mutex printing_;
};

int run(const HostOptions &options) {
    // A named pipe would hold the loader's read for ever, a folder fail it with less to say.
    std::error_code noStatus;
    // A path that does not exist passes this check and goes on to EffectModule.
    if (fs::exists(options.module, noStatus) && !fs::is_regular_file(options.module, noStatus)) {
        std::fprintf(stderr, "tandrel-fxhost: %s\n",
                     shownLogLine(options.module.string() + " is no module file").c_str());
        return 1;
    }
    // The frames' folder is made only for a module that loads.
    EffectModule module(options.module);
    // With no rate the editor gets no timeline.
    std::optional<platform::SimulatedEditor::Timeline> timeline;
    if (options.rate) {
        timeline = platform::SimulatedEditor::Timeline{options.rate->first, options.rate->second};
    }
    platform::SimulatedEditor editor(timeline, options.projectAPI);
    const auto effect = module.create("TandrelPluginRenderer", &editor);
    if (!effect) {
        std::fprintf(stderr, "tandrel-fxhost: %s makes no \"TandrelPluginRenderer\"\n",
                     options.module.c_str());
        return 1;
    }
    // Parameters and properties are asked for once, from this thread, before any frame is
    // rendered.
    platform::FxProperties properties;
    if (!effect->addParameters(nullptr) || !effect->properties(&properties, nullptr)) {
        std::fprintf(stderr, "tandrel-fxhost: the effect refused to start\n");
        return 1;
    }
    // Only its owner may change the frames' folder (0755), whatever the umask.
    std::error_code noFolder;
    // A failure to create the folder is kept as an error code; is_directory then also catches a
    // path that exists but is no folder.
    try {
        createFolders(options.outputDirectory, FileAccess::standard);
    } catch (const fs::filesystem_error &error) {
        noFolder = error.code();
    }
    if (noFolder || !fs::is_directory(options.outputDirectory)) {
        std::fprintf(stderr, "tandrel-fxhost: %s\n",
                     shownLogLine("cannot make the folder " + options.outputDirectory.string() +
                                  (noFolder ? ": " + noFolder.message() : ""))
                         .c_str());
        return 1;
    }
    // A frame's name taken by what is no file (a pipe, a folder) is said before any frame.
    for (std::size_t index = 0; index < options.frames.size(); ++index) {
        if (const auto refusal =
                tools::outputFileRefusal(options.outputDirectory / pictureName(index))) {
            std::fprintf(stderr, "tandrel-fxhost: %s\n", shownLogLine(*refusal).c_str());
            return 1;
        }
    }

    // Timing covers only rendering and writing, after loading and the checks.
    const auto started = std::chrono::steady_clock::now();
    Render render(options, *effect);
    const bool ok = render.run();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::size_t count = options.frames.size();
    // A failed run prints no summary; its errors were printed as they came.
    if (!ok) {
        return 1;
    }
    tools::printFormatted("Rendered %zu frames of %dx%d from %d thread%s in %.2f s (%.1f ms a "
                          "frame, PNG writing included) into %s\n",
                          count, options.width, options.height, options.threads,
                          options.threads == 1 ? "" : "s", seconds,
                          count == 0 ? 0.0 : seconds * 1000 / static_cast<double>(count),
                          options.outputDirectory.c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    const tools::ToolCommandLine line("tandrel-fxhost", HostOptions::usage());
    const std::vector<std::string> arguments = tools::ToolCommandLine::wordsOf(argc, argv);
    try {
        const HostOptions options = HostOptions::parse(arguments, defaultModule());
        if (options.asked != tools::Asked::work) {
            return line.answer(options.asked);
        }
        return run(options);
    } catch (const std::invalid_argument &error) {
        return line.wrong(error.what());
    } catch (const std::exception &error) {
        return line.failed(error.what());
    }
}
