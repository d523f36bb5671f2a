/*
 * Reads and writes the plug-in version marker as a small JSON record. encode and decode go through
 * the Json type's to_json and from_json hooks, which visit the members that forEachMember lists,
 * so adding a member there changes both the file's form and what decode requires. read opens the
 * file only through PrivateFolder, turns each way it can fail into a short reason for whyNot, and
 * then decodes what it got. write narrows the folder first, then replaces the file atomically, and
 * rewords any failure into one runtime_error.
 */
#include "wrapper/PluginVersionMarker.h"

#include "core/support/ApplicationSupport.h"
#include "core/support/AtomicFileWriter.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonText.h"
#include "core/support/JsonWriter.h"
#include "core/support/Log.h"
#include "core/support/PrivateFolder.h"
#include "platform/filemanager/FileManager.h"

namespace tandrel {

std::filesystem::path PluginVersionMarker::location() {
    return applicationSupportDirectory() / "Tandrel" / "plugin_version.json";
}

std::string PluginVersionMarker::encode() const {
    return encodeJsonText(*this);
}

std::optional<PluginVersionMarker> PluginVersionMarker::decode(std::string_view bytes) {
    try {
        // Every DecodingError, whether from the parse or from the member reader, becomes nothing;
        // any other exception reaches the caller.
        return parseJsonText(bytes).get<PluginVersionMarker>();
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

std::optional<PluginVersionMarker> PluginVersionMarker::read(const std::filesystem::path &file,
                                                             std::string *whyNot) {
    // Records the reason only when the caller asked for one and always gives nothing, so each
    // failing branch below is a single return.
    const auto notRead = [whyNot](std::string why) -> std::optional<PluginVersionMarker> {
        if (whyNot != nullptr) {
            *whyNot = std::move(why);
        }
        return std::nullopt;
    };
    // Only the user's own marker, in a folder of the user's own: another user's would decide
    // what the host installs.
    RegularFileRead read;
    try {
        read = PrivateFolder::open(file.parent_path(), PrivateFolder::Missing::fail)
                   .read(file.filename().string(), maxFileBytes);
    } catch (const NotOursError &error) {
        // Said once, by the check it stops.
        return notRead(error.what());
    } catch (const std::filesystem::filesystem_error &error) {
        // The filesystem error's code is kept in the read result so the switch below can word it
        // like any other unreadable file.
        read.error = error.code();
    }
    switch (read.status) {
    case RegularFileRead::Status::read:
        break;
    case RegularFileRead::Status::tooLarge:
        return notRead("it is larger than " + std::to_string(maxFileBytes) + " bytes");
    case RegularFileRead::Status::notReadable:
        // A missing file, or a path through something that is not a folder, both read as "there is
        // none".
        if (read.error == std::errc::no_such_file_or_directory ||
            read.error == std::errc::not_a_directory) {
            return notRead("there is none");
        }
        return notRead(read.error == std::errc::invalid_argument
                           ? std::string("it is no regular file")
                           : "it cannot be read (" + read.error.message() + ")");
    }
    // An empty file gets its own reason instead of counting as undecodable.
    if (read.bytes.empty()) {
        return notRead("it is empty");
    }
    std::optional<PluginVersionMarker> marker = decode(read.bytes);
    if (!marker) {
        return notRead("it holds no version and build");
    }
    return marker;
}

void PluginVersionMarker::write(const std::filesystem::path &file) const {
    // The folder holds the user's feedback and snapshot too: the host's alone, whoever made it.
    narrowAtStart({{file.parent_path(), FileAccess::userOnly}});
    try {
        AtomicFileWriter::write(file, encode(), FileAccess::userOnly);
    } catch (const NotOursError &error) {
        throw std::runtime_error(std::string("The installed version could not be recorded: ") +
                                 error.what());
    } catch (const std::system_error &error) {
        throw std::runtime_error("The installed version could not be recorded in \"" +
                                 file.string() + "\": " + error.code().message());
    }
}

void to_json(Json &json, const PluginVersionMarker &marker) {
    json = JsonWriter::record(marker);
}

void from_json(const Json &json, PluginVersionMarker &marker) {
    PluginVersionMarker::forEachMember(marker, JsonReader(json, "PluginVersionMarker"));
}

} // namespace tandrel
