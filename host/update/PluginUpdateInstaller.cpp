/*
 * Installs a downloaded plug-in archive: it prepares a private folder to work in, unpacks the
 * archive there, requires that it holds only the application and that its signature and assessment
 * name the configured team, requires a newer build, then replaces the installed application and
 * opens it. Every refusal is thrown as an InstallError with a case, a detailed message for the log
 * and a short text for the user. Tools, clock, workspace and file manager come through seams that
 * the constructor fills with system defaults when left empty. installDownloadedArchive expects a
 * folder made by makeTemporaryFolder with plugin.zip already in it.
 */
#include "host/update/PluginUpdateInstaller.h"

#include "core/support/ApplicationSupport.h"
#include "core/support/FileAccess.h"
#include "core/support/FileDescriptor.h"
#include "core/support/Numeric.h"
#include "core/support/ScratchFiles.h"
#include "host/update/UpdateBuildSettings.h"
#include "platform/bundle/Bundle.h"
#include "platform/bundle/BundlePath.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace tandrel {

namespace {

using InstallError = PluginUpdateInstaller::InstallError;

// A tool's output as a failure quotes it: without `folder` (the update's private folder, or
// the one the application was unpacked into), whose name means nothing to anybody, so that
// the paths below it read as the archive names them; without the final line break.
std::string quoted(std::string output, const std::filesystem::path &folder) {
    // The trailing slash shortens only paths below the folder: with folder /t/u,
    // "/t/u/extracted/x" becomes "extracted/x" while "/t/u2/y" is left alone.
    const std::string prefix = folder.string() + "/";
    // After an erase the following text moves up to `at`, so searching again from `at` skips
    // nothing.
    for (std::size_t at = output.find(prefix); at != std::string::npos;
         at = output.find(prefix, at)) {
        output.erase(at, prefix.size());
    }
    // Any number of final line breaks go, in either form.
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
        output.pop_back();
    }
    return output;
}

// True only when a whole line equals `line`, not merely begins with it: for "a\nbc" and "b" the
// lines are "a" and "bc", so the answer is false.
bool hasLine(const std::string &output, const std::string &line) {
    std::size_t start = 0;
    // The `<=` also visits the empty line after a final line break, so an empty `line` matches
    // "x\n" and also empty output.
    while (start <= output.size()) {
        const std::size_t end = std::min(output.find('\n', start), output.size());
        if (output.compare(start, end - start, line) == 0 && end - start == line.size()) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// What follows `prefix` on the first line that begins with it.
std::optional<std::string> lineValue(const std::string &output, const std::string &prefix) {
    // Unlike hasLine this stops before a trailing empty line; "TeamIdentifier=X\n" with the prefix
    // "TeamIdentifier=" gives "X".
    for (std::size_t start = 0; start < output.size();) {
        const std::size_t end = std::min(output.find('\n', start), output.size());
        // The length test keeps a match from spanning a line break, since compare may read past
        // `end`.
        if (output.compare(start, prefix.size(), prefix) == 0 && end - start >= prefix.size()) {
            return output.substr(start + prefix.size(), end - start - prefix.size());
        }
        start = end + 1;
    }
    return std::nullopt;
}

// The folder, and the folders above it that we or an older release may have made for it: the
// user's own, directly above it inside the home folder (never the home folder itself, nor
// anything outside it, which we do not make), each to be narrowed to what others may read.
std::vector<std::pair<std::filesystem::path, FileAccess>>
foldersOfOurOwnAround(const std::filesystem::path &folder) {
    // The folder itself is always listed first, whatever follows.
    std::vector<std::pair<std::filesystem::path, FileAccess>> folders{
        {folder, FileAccess::standard}};
    std::error_code error;
    const std::filesystem::path home = homeDirectory().lexically_normal();
    const std::filesystem::path inside =
        std::filesystem::absolute(folder, error).lexically_normal();
    const auto relative = inside.lexically_relative(home);
    // With no known home, or a folder outside it, only the folder itself is returned.
    if (home.empty() || relative.empty() || *relative.begin() == "..") {
        return folders;
    }
    // Climbs from the parent toward home, stopping at the first level that is not a real directory
    // (lstat does not follow links) owned by this user; home itself is never listed. For
    // ~/a/b/Applications that adds ~/a/b and then ~/a if both are ours.
    for (std::filesystem::path level = inside.parent_path(); level != home;
         level = level.parent_path()) {
        struct stat status {};
        if (::lstat(level.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            status.st_uid != ::geteuid()) {
            break;
        }
        folders.emplace_back(level, FileAccess::standard);
    }
    return folders;
}

} // namespace

// A negative code marks an answer with no HTTP status; the user's text then says it was not HTTP,
// while the log text still prints the number.
InstallError InstallError::httpStatus(int code) {
    return {Case::httpStatus, "Download server returned HTTP " + std::to_string(code) + ".",
            code < 0 ? "the download server's answer was not HTTP"
                     : "the download server answered HTTP " + std::to_string(code),
            code};
}

InstallError InstallError::unzip(const std::string &output) {
    return {Case::unzip, "Could not unpack the download: " + output,
            "the download could not be unpacked"};
}

InstallError InstallError::codeSignatureMismatch(const std::string &output) {
    return {Case::codeSignatureMismatch, "Downloaded app failed signature verification: " + output,
            "the download's signature could not be verified"};
}

// Joins the tool's non-empty lines with "; " to keep the message on one line: "a\n\nb\n" becomes
// "a; b". The case is the same as for a plain signature failure.
InstallError InstallError::otherTeam(const std::string &signingTeam,
                                     const std::string &requiredTeam, const std::string &output) {
    std::string said;
    for (std::size_t start = 0; start < output.size();) {
        const std::size_t end = std::min(output.find('\n', start), output.size());
        if (end > start) {
            said.append(said.empty() ? "" : "; ").append(output, start, end - start);
        }
        start = end + 1;
    }
    return {Case::codeSignatureMismatch,
            "Downloaded app failed signature verification: it is signed by the team " +
                platform::BundlePath::printable(signingTeam) + ", not by the team " + requiredTeam +
                " that this build requires (the signing tool said: " +
                platform::BundlePath::printable(said) + ")",
            "the download is signed by another team than this build's"};
}

InstallError InstallError::notarizationRejected(const std::string &output) {
    return {Case::notarizationRejected, "Downloaded app failed notarization check: " + output,
            "the download does not match its signature"};
}

InstallError InstallError::replaceFailed(const std::string &description) {
    return {Case::replaceFailed, "Could not install into /Applications: " + description,
            "Embrik.app could not be replaced in /Applications"};
}

InstallError InstallError::appNotFoundInZip() {
    return {Case::appNotFoundInZip, "The download didn't contain Embrik.app.",
            "the download didn't contain Embrik.app"};
}

InstallError InstallError::appManagementPermissionDenied() {
    return {Case::appManagementPermissionDenied,
            "macOS blocked replacing Embrik.app in /Applications — “Embrik Host” needs the "
            "“App Management” permission (System Settings → Privacy & Security → App "
            "Management).",
            "replacing Embrik.app in /Applications was not permitted"};
}

InstallError InstallError::notNewer(const std::string &downloadBuild, std::int64_t installedBuild,
                                    bool theApplicationsOwn) {
    const std::string installed = std::to_string(installedBuild);
    return {Case::notNewer,
            "The download's build " + downloadBuild + " is not newer than " +
                (theApplicationsOwn ? "the build " + installed + " of the installed Embrik.app."
                                    : "the installed build " + installed + "."),
            "the download is not newer than the installed plugin"};
}

InstallError InstallError::notABuildNumber(const std::string &downloadBuild) {
    return {Case::notABuildNumber,
            "The download's build \"" + downloadBuild + "\" is not a build number.",
            "the download's build is not a build number"};
}

InstallError InstallError::noUpdateServer() {
    return {Case::noUpdateServer, "No update server is configured.",
            "no update server is configured"};
}

InstallError InstallError::updateServerRefused(const std::string &server,
                                               const std::string &reason) {
    return {Case::updateServerRefused,
            "The update server \"" + server + "\" is refused: " + reason + ".",
            "the update server's address is not allowed"};
}

InstallError InstallError::downloadTooLarge(std::uint64_t limit) {
    return {Case::downloadTooLarge,
            "The download is larger than " + std::to_string(limit) + " bytes.",
            "the download is too large"};
}

InstallError InstallError::applicationsOpenToOthers(const std::string &why) {
    return {Case::applicationsOpenToOthers,
            "Could not install into /Applications: " + platform::BundlePath::printable(why) +
                "; another user could change what Embrik Host launches from there.",
            "other users may write the folder Embrik.app is installed in"};
}

InstallError InstallError::temporaryFolderOpenToOthers(const std::string &why) {
    return {Case::temporaryFolderOpenToOthers,
            "The update is not downloaded into " + platform::BundlePath::printable(why) +
                "; another user could change it before it is installed.",
            "other users may write the folder the update is downloaded into"};
}

// A whole number of seconds is shown as seconds: 60000 ms reads "60 seconds", 1500 ms reads "1500
// milliseconds".
InstallError InstallError::downloadTimedOut(std::chrono::milliseconds limit) {
    const auto milliseconds = limit.count();
    const std::string within = milliseconds % 1000 == 0
                                   ? std::to_string(milliseconds / 1000) + " seconds"
                                   : std::to_string(milliseconds) + " milliseconds";
    return {Case::downloadTimedOut,
            "The update server did not send the download within " + within + ".",
            "the update server took too long to send the download"};
}

InstallError InstallError::unsignedEntry(const std::string &name) {
    return {Case::unsignedEntry,
            "The download holds \"" + platform::BundlePath::printable(name) +
                "\" beside Embrik.app, which no signature covers.",
            "the download holds files its signature does not cover"};
}

// The team is named only when keys of other teams are trusted; with no keys at all the message
// names none.
InstallError InstallError::noTrustedKey(const std::string &team, bool trustsOtherTeams) {
    return {Case::noTrustedKey,
            trustsOtherTeams ? "This build trusts no update key of the team " + team + "."
                             : std::string("This build trusts no update key."),
            "this build trusts no update key"};
}

// A refused extraction becomes status 1 with the refusal's text, so unpacking reports like the
// signature and assessment tools: 0 and no output on success.
platform::ToolResult PluginUpdateInstaller::Tools::unpack(const std::filesystem::path &zip,
                                                          const std::filesystem::path &into) {
    try {
        platform::ArchiveExtractor::extract(zip, into, limits_);
    } catch (const platform::ExtractionError &refused) {
        return {1, refused.what()};
    }
    return {0, {}};
}

platform::ToolResult
PluginUpdateInstaller::Tools::displaySignature(const std::filesystem::path &app) {
    return platform::CodeSignature::display(app, trusted_);
}

platform::ToolResult PluginUpdateInstaller::Tools::assess(const std::filesystem::path &app) {
    return platform::Assessment::assess(app, trusted_);
}

PluginUpdateInstaller::Configuration PluginUpdateInstaller::Configuration::standard() {
    Configuration configuration;
    const char *server = std::getenv("TANDREL_UPDATE_SERVER");
    // The environment variable replaces the build's server whenever it is set.
    configuration.server = server != nullptr ? server : updateBuildSettings::server;
    configuration.teamIdentifier = updateBuildSettings::teamIdentifier;
    // The build checks the list's form, so this holds.
    configuration.trustedKeys = platform::parseTrustedKeys(updateBuildSettings::trustedKeys);
    const char *applications = std::getenv("TANDREL_APPLICATIONS_DIR");
    // Only an absolute path is taken; otherwise home's Applications folder, or "/Applications"
    // when no home is known.
    if (applications != nullptr && applications[0] == '/') {
        configuration.applicationsDirectory = applications;
    } else {
        const std::filesystem::path home = homeDirectory();
        configuration.applicationsDirectory =
            (home.empty() ? std::filesystem::path("/") : home) / "Applications";
    }
    // Downloads of up to a few hundred megabytes, the user's alone: the cache folder, which
    // the system may clean, and which no other user shares.
    const char *cache = std::getenv("XDG_CACHE_HOME");
    const std::filesystem::path home = homeDirectory();
    // Order of choice: an absolute XDG_CACHE_HOME with "Tandrel" below it, then ~/.cache/Tandrel,
    // then the system's temporary folder, then /tmp.
    if (cache != nullptr && cache[0] == '/') {
        configuration.temporaryDirectory = std::filesystem::path(cache) / "Tandrel";
    } else if (!home.empty()) {
        configuration.temporaryDirectory = home / ".cache" / "Tandrel";
    } else {
        std::error_code error;
        configuration.temporaryDirectory = std::filesystem::temp_directory_path(error);
        if (error) {
            configuration.temporaryDirectory = "/tmp";
        }
    }
    return configuration;
}

PluginUpdateInstaller::PluginUpdateInstaller(Configuration configuration)
    : PluginUpdateInstaller(std::move(configuration), Seams{}) {}

// Seams left empty get system defaults, so a test can replace only the ones it needs.
PluginUpdateInstaller::PluginUpdateInstaller(Configuration configuration, Seams seams)
    : configuration_(std::move(configuration)), seams_(std::move(seams)) {
    if (!seams_.tools) {
        seams_.tools =
            std::make_shared<Tools>(configuration_.trustedKeys, configuration_.extractionLimits);
    }
    if (seams_.clock == nullptr) {
        seams_.clock = &platform::PollingClock::system();
    }
    if (seams_.workspace == nullptr) {
        seams_.workspace = &platform::Workspace::system();
    }
    if (seams_.files == nullptr) {
        seams_.files = &platform::FileManager::standard();
    }
}

std::filesystem::path PluginUpdateInstaller::installedApplication() const {
    return configuration_.applicationsDirectory / applicationName;
}

PluginUpdateInstaller::UpdateFolder PluginUpdateInstaller::makeTemporaryFolder() const {
    try {
        // A filesystem_error is rethrown as a system_error naming the path, which
        // stateAfterFailure reports as temporary files that could not be written.
        createFolders(configuration_.temporaryDirectory, FileAccess::userOnly);
    } catch (const std::filesystem::filesystem_error &error) {
        throw std::system_error(error.code(), "Cannot create \"" + error.path1().string() + "\"");
    }
    // What is verified here is installed from here: nobody else may change it meanwhile, nor
    // move this folder, or one above it, away and put his own in its place. In a folder shared
    // with the sticky bit nobody but its owner moves the private folder made in it.
    const std::filesystem::path &base = configuration_.temporaryDirectory;
    // The sweep and the new folder both go through this descriptor, so they act on the very
    // directory whose status is checked below.
    const FileDescriptor opened(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (opened.get() < 0 || ::fstat(opened.get(), &status) != 0) {
        throw std::system_error(errno, std::generic_category(),
                                "Cannot open \"" + base.string() + "\"");
    }
    // A sticky folder owned by root or by us is accepted though others may write to it, since they
    // cannot move what we make there; any other base must pass whyNotOursAlone.
    const bool sharedWithStickyBit =
        (status.st_mode & S_ISVTX) != 0 && (status.st_uid == 0 || status.st_uid == ::geteuid());
    if (const auto why = sharedWithStickyBit ? std::nullopt : whyNotOursAlone(status)) {
        throw InstallError::temporaryFolderOpenToOthers(base.string() + ": " + *why);
    }
    // The base's parent must not be writable by others, who could otherwise move the base away and
    // put their own in its place.
    if (const auto why = othersMayWrite(base.parent_path())) {
        throw InstallError::temporaryFolderOpenToOthers(*why);
    }
    // What an update that died left: a download and its unpacked copy, for good.
    ScratchFiles::sweep(opened.get(), ScratchFiles::Family::pluginUpdate);
    // Private from the start (0700), never one that somebody made beforehand, and held until
    // it is gone, so that no other update takes it for a leftover.
    try {
        // The shared Entry is the hold on the folder; its path is the base plus the entry's name.
        auto held = std::make_shared<ScratchFiles::Entry>(
            ScratchFiles::makeFolder(opened.get(), ScratchFiles::Family::pluginUpdate));
        return {base / held->name(), std::move(held)};
    } catch (const std::system_error &error) {
        throw std::system_error(error.code(),
                                "Cannot create a folder in \"" + base.string() + "\"");
    }
}

// Each step runs only when the one before did not throw; only the final opening of the application
// may fail without failing the update.
void PluginUpdateInstaller::installDownloadedArchive(const std::filesystem::path &temporaryFolder,
                                                     std::int64_t installedBuild) const {
    const std::filesystem::path app =
        unpackAndVerify(temporaryFolder / "plugin.zip", temporaryFolder);
    requireNewerBuild(app, installedBuild);
    installIntoApplications(app);
    try {
        seams_.workspace->openApplication(installedApplication());
    } catch (const std::exception &) {
        // The update is in place; the wrapper installs its template at its next start.
    }
}

std::filesystem::path
PluginUpdateInstaller::unpackAndVerify(const std::filesystem::path &zip,
                                       const std::filesystem::path &temporaryFolder) const {
    const std::filesystem::path extracted = temporaryFolder / "extracted";
    // mkdir fails when anything by that name already exists, so unpacking never goes into a folder
    // that was there before.
    if (::mkdir(extracted.c_str(), 0700) != 0) {
        throw std::system_error(errno, std::generic_category(), "Cannot create \"extracted\"");
    }
    const platform::ToolResult unpacked = seams_.tools->unpack(zip, extracted);
    if (unpacked.status != 0) {
        throw InstallError::unzip(quoted(unpacked.output, temporaryFolder));
    }
    const auto app = applicationIn(extracted);
    if (!app) {
        throw InstallError::appNotFoundInZip();
    }
    // Any other entry at the top of the archive refuses the whole download, even when the
    // application itself is sound.
    if (const auto beside = entryBesideApplication(extracted)) {
        throw InstallError::unsignedEntry(*beside);
    }
    verify(*app);
    return *app;
}

void PluginUpdateInstaller::requireTrustedKey() const {
    const auto &keys = configuration_.trustedKeys;
    if (std::none_of(keys.begin(), keys.end(), [&](const platform::TrustedKey &key) {
            return key.teamIdentifier == configuration_.teamIdentifier;
        })) {
        throw InstallError::noTrustedKey(configuration_.teamIdentifier, !keys.empty());
    }
}

// symlink_status keeps a link that bears the application's name from counting as the application.
std::optional<std::filesystem::path>
PluginUpdateInstaller::applicationIn(const std::filesystem::path &extracted) {
    for (const auto &entry : std::filesystem::directory_iterator(extracted)) {
        if (entry.path().filename() == applicationName) {
            std::error_code error;
            if (std::filesystem::is_directory(entry.symlink_status(error))) {
                return entry.path();
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string>
PluginUpdateInstaller::entryBesideApplication(const std::filesystem::path &extracted) {
    std::optional<std::string> first;
    for (const auto &entry : std::filesystem::directory_iterator(extracted)) {
        const std::string name = entry.path().filename().string();
        // Keeping the smallest name makes the reported entry the same whatever order the directory
        // lists them in.
        if (name != applicationName && (!first || name < *first)) {
            first = name;
        }
    }
    return first;
}

// Two tools must both agree: the signature's output needs the exact line "TeamIdentifier=" and the
// configured team, and the assessment's output needs "<app path>: accepted".
void PluginUpdateInstaller::verify(const std::filesystem::path &app) const {
    const platform::ToolResult signature = seams_.tools->displaySignature(app);
    if (signature.status != 0 ||
        !hasLine(signature.output, "TeamIdentifier=" + configuration_.teamIdentifier)) {
        const std::string output = quoted(signature.output, app.parent_path());
        // A good signature of a team this build also trusts, for something else: say whose
        // it is and whose it must be.
        if (const auto team = lineValue(signature.output, "TeamIdentifier=");
            signature.status == 0 && team) {
            throw InstallError::otherTeam(*team, configuration_.teamIdentifier, output);
        }
        throw InstallError::codeSignatureMismatch(output);
    }
    const platform::ToolResult assessment = seams_.tools->assess(app);
    if (assessment.status != 0 || !hasLine(assessment.output, app.string() + ": accepted")) {
        throw InstallError::notarizationRejected(quoted(assessment.output, app.parent_path()));
    }
}

// Example: the marker says 100, the installed application's own build is 120, the download is 115;
// 120 counts, 115 <= 120, and notNewer names the application's own build. A download of 130
// passes.
void PluginUpdateInstaller::requireNewerBuild(const std::filesystem::path &app,
                                              std::int64_t installedBuild) const {
    const auto buildOf = [](const std::filesystem::path &bundle) {
        const auto text = platform::Bundle(bundle).infoString("CFBundleVersion");
        return std::pair(text, text ? parseDecimalInt64(*text) : std::nullopt);
    };
    const auto [text, build] = buildOf(app);
    // An older signed build is still signed: a feed that serves one must not take the user
    // back, whatever the marker says.
    const auto installedOwn = buildOf(installedApplication()).second;
    const bool ownIsNewer = installedOwn && *installedOwn > installedBuild;
    const std::int64_t installed = ownIsNewer ? *installedOwn : installedBuild;
    if (!build) {
        // A value that is no number is named as such, not compared.
        throw InstallError::notABuildNumber(text ? platform::BundlePath::printable(*text) : "?");
    }
    if (*build <= installed) {
        throw InstallError::notNewer(platform::BundlePath::printable(*text), installed, ownIsNewer);
    }
}

void PluginUpdateInstaller::installIntoApplications(const std::filesystem::path &app) const {
    const std::filesystem::path target = installedApplication();
    // A permission error, even nested inside another exception, becomes the app-management case;
    // anything else is reported with the unpacking folder cut from its text.
    const auto failed = [&](const std::exception &error) {
        if (isPermissionDenied(std::current_exception())) {
            return InstallError::appManagementPermissionDenied();
        }
        return InstallError::replaceFailed(quoted(error.what(), app.parent_path()));
    };
    // The host launches what is in it: nobody else may put anything there, nor put another
    // folder in its place; nor is anything made where others could.
    narrowAtStart(foldersOfOurOwnAround(target.parent_path()));
    if (const auto why = othersMayWrite(target.parent_path())) {
        throw InstallError::applicationsOpenToOthers(*why);
    }
    try {
        seams_.files->createDirectories(target.parent_path());
    } catch (const std::exception &error) {
        throw failed(error);
    }
    // Running copies are asked to quit and given up to terminationTimeout before the replacement.
    const auto running = seams_.workspace->runningApplications(target);
    for (const auto &application : running) {
        application->terminate();
    }
    waitForTermination(running, terminationTimeout, *seams_.clock);
    // A copy still running after the wait does not stop the replacement: it keeps its files
    // open, and the next start runs the new one.
    try {
        seams_.files->replaceItem(app, target);
    } catch (const std::exception &error) {
        throw failed(error);
    }
}

void PluginUpdateInstaller::waitForTermination(
    const std::vector<std::unique_ptr<platform::RunningApplication>> &applications,
    std::chrono::nanoseconds timeout, platform::PollingClock &clock) {
    // An empty list returns at once without reading the clock.
    if (applications.empty()) {
        return;
    }
    const auto deadline = clock.now() + timeout;
    const auto running = [&] {
        return std::any_of(applications.begin(), applications.end(),
                           [](const auto &application) { return !application->isTerminated(); });
    };
    // Polls every terminationPollInterval and ends at the deadline even if some copies still run;
    // the clock seam lets a test move time by hand.
    while (clock.now() < deadline && running()) {
        clock.sleepFor(terminationPollInterval);
    }
}

// Walks the chain of nested exceptions: a system_error of EPERM or EACCES at any depth counts.
bool PluginUpdateInstaller::isPermissionDenied(const std::exception_ptr &error) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::system_error &failure) {
        if (failure.code() == std::errc::operation_not_permitted ||
            failure.code() == std::errc::permission_denied) {
            return true;
        }
    } catch (...) {
    }
    // A second rethrow tests for nesting, since one object can be a system_error with another code
    // and also carry a nested exception.
    try {
        std::rethrow_exception(error);
    } catch (const std::nested_exception &outer) {
        return isPermissionDenied(outer.nested_ptr());
    } catch (...) {
    }
    return false;
}

} // namespace tandrel
