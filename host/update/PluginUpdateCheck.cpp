/*
 * Decides once per launch whether the installed plug-in is behind the host's build, and if so has
 * an installer replace it and publishes how that went. run first asks outdatedBuild; when that
 * gives nothing it publishes up-to-date, otherwise it publishes installing and hands the installer
 * the build the download must beat. The installer's completion gets a null exception_ptr on
 * success and picks stateAfterSuccess, or stateAfterFailure otherwise. That completion may run
 * later than run returns, so it holds its own copies of the inputs and the publish function.
 */
#include "host/update/PluginUpdateCheck.h"

#include "core/support/Log.h"
#include "core/support/Numeric.h"
#include "core/support/UnicodeText.h"
#include "host/update/PluginUpdateInstaller.h"
#include "platform/bundle/Bundle.h"
#include "wrapper/PluginVersionMarker.h"

#include <algorithm>
#include <system_error>

namespace tandrel {

namespace {

auto log() {
    return logger("com.ostrevale.tandrel.host", "update");
}

// An absent location reads as no marker, and no reason for an unreadable marker is asked for.
std::optional<PluginVersionMarker> markerAt(const std::optional<std::filesystem::path> &location) {
    return location ? PluginVersionMarker::read(*location) : std::nullopt;
}

} // namespace

// Any text parseDecimalInt64 does not take gives nothing, and callers decide what nothing means.
std::optional<std::int64_t> PluginUpdateCheck::buildNumber(std::string_view text) {
    return parseDecimalInt64(text);
}

// The result is the build the download must beat, or nothing when the plug-in is current or the
// check cannot be made.
std::optional<std::int64_t> PluginUpdateCheck::outdatedBuild(const Inputs &inputs) {
    // Every check that is not made says why, once: the check runs once a launch.
    const auto skipped = [](const std::string &why) -> std::optional<std::int64_t> {
        log()->warn("The plug-in update check is skipped: {}", shownMessage(why));
        return std::nullopt;
    };
    const std::optional<std::int64_t> ownBuildNumber = buildNumber(inputs.hostBuild);
    if (!ownBuildNumber) {
        log()->warn("The host's own build \"{}\" is not a build number; it counts as 0",
                    shownMessage(inputs.hostBuild));
    }
    // With an unreadable host build at 0, any marker build of 0 or more counts as current and
    // nothing is installed.
    const std::int64_t hostBuild = ownBuildNumber.value_or(0);
    if (!inputs.markerLocation) {
        return skipped("there is no folder for the plug-in's version marker");
    }
    std::string whyNot;
    const auto marker = PluginVersionMarker::read(*inputs.markerLocation, &whyNot);
    if (!marker) {
        return skipped("the plug-in's version marker " + inputs.markerLocation->string() +
                       " is not read: " + whyNot);
    }
    const auto installed = buildNumber(marker->build);
    if (!installed) {
        return skipped("the build \"" + marker->build + "\" of the plug-in's version marker " +
                       "is not a build number");
    }
    // A marker at or past the host's build means there is nothing to do.
    if (*installed >= hostBuild) {
        return std::nullopt;
    }
    // A marker lags behind an application installed by hand and not yet run, or one an older
    // wrapper recorded: the application's own build counts too.
    const auto own = platform::Bundle(inputs.installedApplication).infoString("CFBundleVersion");
    const auto ownBuild = own ? buildNumber(*own) : std::nullopt;
    if (ownBuild && *ownBuild >= hostBuild) {
        return std::nullopt;
    }
    // Example: host 120, marker 100, application bundle 110 gives max(100, 110) = 110; an
    // application bundle at 125 gives nothing.
    return ownBuild ? std::max(*installed, *ownBuild) : *installed;
}

// The shown build comes from the installed application's bundle first, then from the marker, and
// is "?" when neither can be read.
PluginUpdateCheck::State PluginUpdateCheck::stateAfterSuccess(const Inputs &inputs) {
    if (auto build = platform::Bundle(inputs.installedApplication).infoString("CFBundleVersion")) {
        return State::installed(std::move(*build));
    }
    if (auto marker = markerAt(inputs.markerLocation)) {
        return State::installed(std::move(marker->build));
    }
    return State::installed("?");
}

PluginUpdateCheck::State PluginUpdateCheck::stateAfterFailure(const std::exception_ptr &failure) {
    // The user reads what happened in a few words; the details (the server's or a tool's
    // words, names of temporary files) are for whoever reads the log.
    const auto logged = [](const char *description) {
        log()->warn("The plug-in update failed: {}", description);
    };
    // Rethrowing recovers the exception's type; the first matching handler wins, so the narrower
    // types stay above std::exception and the catch-all.
    try {
        std::rethrow_exception(failure);
    } catch (const PluginUpdateInstaller::InstallError &error) {
        logged(error.what());
        // A refused permission is published as its own state, not as a failure with a reason.
        if (error.errorCase() ==
            PluginUpdateInstaller::InstallError::Case::appManagementPermissionDenied) {
            return State::needsAppManagementPermission();
        }
        return State::failed(error.reason());
    } catch (const std::system_error &error) {
        logged(error.what());
        return State::failed("the update's temporary files could not be written");
    } catch (const std::exception &error) {
        // A failed transfer, or the downloaded file that could not be kept.
        logged(error.what());
        return State::failed("the download failed");
    } catch (...) {
        logged("an exception of unknown type");
        return State::failed("an unexpected error occurred");
    }
}

void PluginUpdateCheck::run(const Inputs &inputs, const Installer &installer,
                            const std::function<void(const State &)> &publish) {
    const auto installedBuild = outdatedBuild(inputs);
    if (!installedBuild) {
        publish(State::upToDate());
        return;
    }
    publish(State::installing());
    installer(*installedBuild, [inputs, publish](const std::exception_ptr &failure) {
        publish(failure ? stateAfterFailure(failure) : stateAfterSuccess(inputs));
    });
}

} // namespace tandrel
