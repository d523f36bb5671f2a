// The check as the host wires it: the marker under the private data folder, the build's
// installer configuration (no update server in the tests), and every published state.
#include "host/update/StandardPluginUpdateCheck.h"

#include "core/tests/ScopedEnvironmentVariable.h"
#include "core/tests/TemporaryFolder.h"
#include "wrapper/PluginVersionMarker.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tandrel {
namespace {

using State = PluginUpdateCheck::State;
using testing::ScopedEnvironmentVariable;

TEST(StandardPluginUpdateCheck,
     ReadsTheMarkerUnderApplicationSupportAndInstallsWithTheBuildsSettings) {
    // Each case names the build written into the marker (none at all when empty) and the exact
    // sequence of states the check must publish for a host of build 58.
    struct Case {
        const char *what;
        std::optional<std::string> markerBuild;
        std::vector<State> states;
    };
    const Case cases[] = {
        {"no marker: the wrapper never ran", std::nullopt, {State::upToDate()}},
        {"the marker's build is the host's", "58", {State::upToDate()}},
        {"an older plug-in, and no server to fetch it from",
         "57",
         {State::installing(), State::failed("no update server is configured")}},
    };
    for (const Case &c : cases) {
        testing::TemporaryFolder home;
        // Pointing XDG_DATA_HOME at the temporary folder keeps the marker written below, under its
        // Tandrel folder, apart from the user's own data.
        const ScopedEnvironmentVariable data("XDG_DATA_HOME", home.path().string());
        // The empty server value is what the third case expects to end in the "no update server is
        // configured" failure.
        const ScopedEnvironmentVariable server("TANDREL_UPDATE_SERVER", "");
        const ScopedEnvironmentVariable applications("TANDREL_APPLICATIONS_DIR",
                                                     (home.path() / "Applications").string());
        if (c.markerBuild) {
            PluginVersionMarker{"1.0", *c.markerBuild}.write(home.path() /
                                                             "Tandrel/plugin_version.json");
        }
        std::vector<State> published;
        QEventLoop loop;
        // Installing is only a step towards a final state, so the loop quits on the first state
        // that differs from it.
        standardPluginUpdateCheck("58")([&](State state) {
            published.push_back(std::move(state));
            if (published.back() != State::installing()) {
                loop.quit();
            }
        });
        // If a final state was already published during the call, its quit has already happened,
        // and running the loop would wait for nothing.
        if (published.empty() || published.back() == State::installing()) {
            loop.exec();
        }
        // The case's label shows which case failed.
        EXPECT_EQ(published, c.states) << c.what;
    }
}

} // namespace
} // namespace tandrel
