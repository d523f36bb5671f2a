/*
 * Holds the checks that decide whether a path can be a library, and the steps that make and fill a
 * library record. isLibraryFolder runs pathProblem before it looks at the extension. forURL makes
 * an unloaded record, and loadedWith copies one and fills it from a scan.
 */
#include "host/query/WatchedLibrary.h"

#include "core/support/UnicodeText.h"

namespace tandrel {

std::filesystem::path WatchedLibrary::folderOf(const std::filesystem::path &url) {
    // A path ending in a separator has no filename, so "/x/Show.fcpbundle/" gives
    // "/x/Show.fcpbundle".
    return url.has_filename() ? url : url.parent_path();
}

bool WatchedLibrary::isLibraryFolder(const std::filesystem::path &folder) {
    return !pathProblem(folder) && folder.extension() == ".fcpbundle";
}

std::optional<std::string> WatchedLibrary::pathProblem(const std::filesystem::path &path) {
    const std::string &bytes = path.native();
    if (!isValidUTF8(bytes)) {
        return std::string("it is not valid UTF-8");
    }
    // The UTF-8 check has passed by now, so the only C1 characters left are 0xC2 followed by 0x80
    // to 0x9F.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // C0 and DEL, and C1 (U+0080 to U+009F, "\xC2\x80" to "\xC2\x9F" in UTF-8).
        const bool c1 = byte == 0xC2 && i + 1 < bytes.size() &&
                        static_cast<unsigned char>(bytes[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            return std::string(byte == 0 ? "it holds a NUL" : "it holds a control character");
        }
    }
    return std::nullopt;
}

std::string WatchedLibrary::cannotBeFound(const std::filesystem::path &url) {
    return "Cannot be found at " + url.string() +
           " (a drive not mounted?): it is loaded once it is there";
}

WatchedLibrary WatchedLibrary::forURL(const std::filesystem::path &url) {
    WatchedLibrary library;
    library.id = Uuid::random();
    library.url = url;
    // A folder given with a trailing separator is still named after its last component.
    library.name = folderOf(url).stem().string();
    return library;
}

WatchedLibrary WatchedLibrary::loadedWith(const FCPLibrary &scan) const {
    // The copy keeps id, url and every error or watching field.
    WatchedLibrary library = *this;
    library.name = scan.name;
    // Old events go, so each load gives every event a new id.
    library.events.clear();
    for (const FCPEvent &event : scan.events) {
        // An event with no timelines is left out.
        if (!event.timelines.empty()) {
            library.events.push_back(
                {Uuid::random(), event.name, event.path, event.databaseURL, event.timelines});
        }
    }
    library.isLoaded = true;
    return library;
}

} // namespace tandrel
