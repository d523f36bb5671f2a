/*
 * Bookmarks made from plain files: a bookmark is JSON text holding an absolute path and, when made
 * from an existing file, that file's device and inode numbers. `resolve` parses the text, requires
 * something to exist at the path now, and reports it stale unless both numbers still match. Access
 * is only a readability check, and `system` hands out one shared instance.
 */
#include "platform/bookmarks/SecurityScopedBookmarks.h"

#include "core/support/JsonText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

namespace {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// `stat` follows links, so the identity is that of the link's target. There is no identity when
// nothing exists at the path or it cannot be examined.
std::optional<FileIdentity> identity(const std::filesystem::path &path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

class FileBookmarks final : public SecurityScopedBookmarks {
public:
    std::optional<std::string> bookmarkData(const std::filesystem::path &url) const override {
        std::error_code error;
        // A failed `absolute`, or an empty path, yields no bookmark rather than one of the current
        // directory.
        const std::filesystem::path path = std::filesystem::absolute(url, error);
        const std::optional<FileIdentity> file =
            error || url.empty() ? std::nullopt : identity(path);
        if (!file) {
            return std::nullopt;
        }
        tandrel::Json bookmark = tandrel::Json::object();
        bookmark["path"] = path.string();
        bookmark["device"] = file->device;
        bookmark["inode"] = file->inode;
        return tandrel::encodeJsonText(bookmark);
    }

    std::string pathBookmarkData(const std::filesystem::path &url) const override {
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(url, error);
        tandrel::Json bookmark = tandrel::Json::object();
        // If `absolute` fails, the path is stored as given, and a relative one is then refused by
        // `resolve`.
        bookmark["path"] = (error ? url : path).string();
        return tandrel::encodeJsonText(bookmark);
    }

    std::optional<Resolved> resolve(std::string_view data) const override {
        tandrel::Json bookmark;
        try {
            bookmark = tandrel::parseJsonText(data);
        } catch (const tandrel::DecodingError &) {
            return std::nullopt;
        }
        if (!bookmark.is_object()) {
            return std::nullopt;
        }
        const auto path = bookmark.find("path");
        const auto device = bookmark.find("device");
        const auto inode = bookmark.find("inode");
        // Of the path alone: neither its device nor its inode.
        const bool ofPath = device == bookmark.end() && inode == bookmark.end();
        // The path must be a string, and once either number is present both must be unsigned.
        // {"device":1} alone is refused, and so is a device of -1.
        if (path == bookmark.end() || !path->is_string() ||
            (!ofPath && (device == bookmark.end() || !device->is_number_unsigned() ||
                         inode == bookmark.end() || !inode->is_number_unsigned()))) {
            return std::nullopt;
        }
        const std::filesystem::path url = path->get<std::string>();
        // Relative paths are refused so that a resolution never depends on the current directory.
        if (!url.is_absolute()) {
            return std::nullopt;
        }
        const std::optional<FileIdentity> now = identity(url);
        if (!now) {
            return std::nullopt;
        }
        // A path-only bookmark is always stale. A bookmark of device 0, inode 0 also resolves
        // stale, because no real file matches it.
        const bool same = !ofPath && now->device == device->get<std::uint64_t>() &&
                          now->inode == inode->get<std::uint64_t>();
        return Resolved{url, !same};
    }

    bool startAccessing(const std::filesystem::path &url) override {
        return ::access(url.c_str(), R_OK) == 0;
    }

    void stopAccessing(const std::filesystem::path &) override {}
};

} // namespace

std::shared_ptr<SecurityScopedBookmarks> SecurityScopedBookmarks::system() {
    // The local static is created once, on the first call, and every caller shares that same
    // instance.
    static const auto bookmarks = std::make_shared<FileBookmarks>();
    return bookmarks;
}

} // namespace platform
