/*
 * Tests PluginVersionMarker's JSON decoding and encoding, its default location, and its file read
 * and write behaviour. The cases pin down which JSON decode accepts, the exact text encode writes,
 * and the path taken from XDG_DATA_HOME. The file test chains read before any write, a round trip,
 * an overwrite of longer content, a write that must fail with a reason, and an oversized file that
 * read must reject.
 */
#include "wrapper/PluginVersionMarker.h"

#include "core/tests/ScopedEnvironmentVariable.h"
#include "core/tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironmentVariable;
using testing::TemporaryFolder;

TEST(PluginVersionMarker, DecodesOnlyAnObjectWithTextVersionAndBuild) {
    // Both fields must be strings under exact lowercase keys, in any order; extra keys are
    // ignored. Numbers, null, objects, arrays, empty input and truncated JSON all give nullopt.
    const struct {
        std::string json;
        std::optional<PluginVersionMarker> marker;
    } cases[] = {
        {R"({"version":"1.4","build":"57"})", PluginVersionMarker{"1.4", "57"}},
        {R"({"build":"57","version":"1.4"})", PluginVersionMarker{"1.4", "57"}},
        {R"({"version":"2.0","build":"12","extra":true})", PluginVersionMarker{"2.0", "12"}},
        {R"({"version":"2.0","build":"1.0.3"})", PluginVersionMarker{"2.0", "1.0.3"}},
        {R"({"version":"2.0"})", std::nullopt},
        {R"({"version":"2.0","build":12})", std::nullopt},
        {R"({"version":"2.0","build":null})", std::nullopt},
        {R"({"version":{},"build":"12"})", std::nullopt},
        {R"({"Version":"2.0","build":"12"})", std::nullopt},
        {R"(["2.0","12"])", std::nullopt},
        {"", std::nullopt},
        {"{\"version\":\"2.0\",", std::nullopt},
    };
    for (const auto &c : cases) {
        // Streaming the input names the failing case in the test output.
        EXPECT_EQ(PluginVersionMarker::decode(c.json), c.marker) << c.json;
    }
}

TEST(PluginVersionMarker, EncodesVersionThenBuildCompactly) {
    EXPECT_EQ((PluginVersionMarker{"1.4", "57"}).encode(), R"({"version":"1.4","build":"57"})");
}

TEST(PluginVersionMarker, LivesInTheApplicationSupportFolder) {
    ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(PluginVersionMarker::location(), "/srv/data/Tandrel/plugin_version.json");
}

TEST(PluginVersionMarker, IsWrittenWholeOrFailsSayingWhy) {
    TemporaryFolder temp;
    const fs::path file = temp.path() / "Tandrel" / "plugin_version.json";
    // A file whose folder does not yet exist reads as nullopt rather than throwing.
    EXPECT_EQ(PluginVersionMarker::read(file), std::nullopt);

    // The Tandrel folder was never made, so write must create it before the round trip can
    // succeed.
    PluginVersionMarker{"1.0", "56"}.write(file);
    EXPECT_EQ(PluginVersionMarker::read(file), (PluginVersionMarker{"1.0", "56"}));

    // The leftover text is longer than the new marker, so the exact comparison below catches any
    // tail of old bytes left behind.
    std::ofstream(file) << R"({"version":"9.9.9-a-much-longer-version","build":"999999","x":1})";
    PluginVersionMarker{"1.4", "57"}.write(file);
    std::ifstream stream(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), {}),
              R"({"version":"1.4","build":"57"})");

    // A folder that cannot be made (a file stands in its place): nothing, and why.
    std::ofstream(temp.path() / "blocked") << "a file";
    try {
        PluginVersionMarker{"1.4", "57"}.write(temp.path() / "blocked" / "m.json");
        ADD_FAILURE() << "a marker that was not written counted as written";
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(std::string(error.what()), "The installed version could not be recorded in \"" +
                                                 (temp.path() / "blocked" / "m.json").string() +
                                                 "\": Not a directory");
    }
    // The failed write must leave the blocking file in place.
    EXPECT_TRUE(fs::is_regular_file(temp.path() / "blocked"));

    // A file bigger than any marker is not read at all.
    std::ofstream(file) << R"({"version":"1","build":"2","pad":")"
                        << std::string(PluginVersionMarker::maxFileBytes, ' ') << "\"}";
    // The file is valid JSON with both fields, yet its maxFileBytes padding spaces alone reach the
    // limit, so read gives nullopt.
    EXPECT_EQ(PluginVersionMarker::read(file), std::nullopt);
}

} // namespace
} // namespace tandrel
