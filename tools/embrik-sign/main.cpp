// embrik-sign: the maker's side of plug-in updates. Makes signing keys, signs a wrapper
// application and packs it as the update archive, and checks an archive exactly as the host's
// installer does before it installs one.
#include "host/update/PluginUpdateInstaller.h"
#include "platform/archive/ZipWriter.h"
#include "support/StandardOutput.h"
#include "support/ToolCommandLine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr const char *usage =
    "usage: embrik-sign keygen KEY\n"
    "       embrik-sign sign --key KEY --team ID APP ZIP\n"
    "       embrik-sign verify --public-key PK --team ID ZIP\n"
    "       embrik-sign --help | --version\n"
    "\n"
    "keygen  writes a new secret signing key to the file KEY (never over an existing file)\n"
    "        and prints its public key, for the build's TANDREL_UPDATE_TRUSTED_KEYS (ID=PK)\n"
    "sign    signs the application folder APP for team ID with the key in KEY and packs it\n"
    "        into the new archive ZIP\n"
    "verify  checks ZIP as the host's installer does (unpacking, the application, signature\n"
    "        of team ID with the public key PK, assessment): prints \"accepted\", or the\n"
    "        failure and exits with status 1\n"
    "An option's value follows it as the next word or after \"=\" (--team=ID).\n"
    "Exit status: 0 done, 1 failed (a KEY, APP or ZIP that is missing or unsuitable included),\n"
    "2 a wrong command line.\n";

int fail(const std::string &message) {
    std::cerr << "embrik-sign: " << message << "\n";
    return 1;
}

int keygen(const std::string &keyFile) {
    const platform::SecretKey key = platform::SecretKey::generate();
    const int fd = ::open(keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fail("cannot create \"" + keyFile + "\": " + std::strerror(errno));
    }
    const std::string text = key.base64() + "\n";
    errno = 0;
    const bool written =
        ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
        ::fsync(fd) == 0;
    const int error = errno != 0 ? errno : EIO;
    if (::close(fd) != 0 || !written) {
        // A key cut short is no key: none is left.
        ::unlink(keyFile.c_str());
        return fail("cannot write \"" + keyFile + "\": " + std::strerror(written ? errno : error));
    }
    tandrel::tools::printText(key.publicKey().base64() + "\n");
    return 0;
}

int sign(const std::string &keyFile, const std::string &team, const std::string &app,
         const std::string &zip) {
    auto text = platform::readRegularFile(keyFile, 4096);
    while (text && !text->empty() && (text->back() == '\n' || text->back() == '\r')) {
        text->pop_back();
    }
    const auto key = text ? platform::SecretKey::fromBase64(*text) : std::nullopt;
    if (!key) {
        return fail("\"" + keyFile + "\" holds no signing key");
    }
    if (!platform::isValidTeamIdentifier(team)) {
        return fail("not a team identifier: \"" + team + "\"");
    }
    // An archive is never written over a file: one there (or a pipe, a folder) is said before
    // the application is signed.
    if (struct stat there{}; ::lstat(zip.c_str(), &there) == 0) {
        return fail("\"" + zip + "\" is there already; an archive is written only as a new file");
    }
    // "Embrik.app/" names the folder "Embrik.app", which the archive keeps.
    std::filesystem::path folder = std::filesystem::path(app).lexically_normal();
    if (folder.filename().empty()) {
        folder = folder.parent_path();
    }
    try {
        platform::CodeSignature::sign(folder, team, *key);
        platform::ZipWriter::writeFolder(folder, zip);
    } catch (const std::exception &error) {
        return fail(error.what());
    }
    return 0;
}

int verify(const std::string &publicKey, const std::string &team, const std::string &zip) {
    const auto key = platform::PublicKey::fromBase64(publicKey);
    if (!key || !platform::isValidTeamIdentifier(team)) {
        return fail("not a public key and team: \"" + publicKey + "\", \"" + team + "\"");
    }
    tandrel::PluginUpdateInstaller::Configuration configuration =
        tandrel::PluginUpdateInstaller::Configuration::standard();
    configuration.teamIdentifier = team;
    configuration.trustedKeys = {{team, *key}};
    // The maker's tool works in the system's temporary folder ($TMPDIR), in a private folder
    // of its own, and leaves nothing in the maker's home.
    std::error_code noTemporaryFolder;
    configuration.temporaryDirectory = std::filesystem::temp_directory_path(noTemporaryFolder);
    if (noTemporaryFolder) {
        configuration.temporaryDirectory = "/tmp";
    }
    const tandrel::PluginUpdateInstaller installer(configuration);
    // Held until it is gone, so that no update takes it for one left by a dead one.
    tandrel::PluginUpdateInstaller::UpdateFolder folder;
    int status = 0;
    try {
        folder = installer.makeTemporaryFolder();
        installer.unpackAndVerify(zip, folder.path);
        tandrel::tools::printText("accepted\n");
    } catch (const std::exception &error) {
        std::cerr << error.what() << "\n";
        status = 1;
    }
    return status;
}

} // namespace

int main(int argc, char **argv) {
    using namespace tandrel::tools;
    const ToolCommandLine line("embrik-sign", usage);
    static const CommandForm forms[] = {
        {"keygen", {}, {"KEY"}},
        {"sign", {{"--key", "KEY"}, {"--team", "ID"}}, {"APP", "ZIP"}},
        {"verify", {{"--public-key", "PK"}, {"--team", "ID"}}, {"ZIP"}},
    };
    GivenCommand given;
    if (const std::optional<int> status = line.read(argc, argv, forms, given)) {
        return *status;
    }
    const std::string command(given.form->name);
    for (const Option &option : given.form->options) {
        if (!given.arguments.has(option.name)) {
            return line.wrong(command + " needs " + std::string(option.name) + " " +
                              std::string(option.value));
        }
    }
    const auto &operands = given.arguments.operands;
    if (command == "keygen") {
        return keygen(operands[0]);
    }
    if (command == "sign") {
        return sign(*given.arguments.value("--key"), *given.arguments.value("--team"), operands[0],
                    operands[1]);
    }
    return verify(*given.arguments.value("--public-key"), *given.arguments.value("--team"),
                  operands[0]);
}
