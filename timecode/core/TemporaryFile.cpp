/*
 * Creates a new file in the system temporary folder holding the given bytes and returns its path.
 * The name is a random version-4 UUID in canonical text. The file is opened exclusively with mode
 * 0600 and written in full, retrying interrupted writes and continuing after short ones. On any
 * failure the file is closed and removed, and a filesystem_error carrying the errno is thrown. The
 * caller owns the returned file and removes it.
 */
#include "timecode/core/TemporaryFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

namespace timecode {

namespace {

// A random (version 4) UUID in upper-case canonical text.
std::string makeUUIDText() {
    // One generator per thread, seeded once from random_device, so concurrent callers share no
    // generator state.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    uint64_t halves[2] = {generator(), generator()};
    halves[0] = (halves[0] & ~0xF000ULL) | 0x4000ULL;             // version 4
    halves[1] = (halves[1] & ~(0xC0ULL << 56)) | (0x80ULL << 56); // RFC 4122 variant
    // 32 hex digits, 4 hyphens and the terminating NUL.
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX",
                  static_cast<unsigned>(halves[0] >> 32),
                  static_cast<unsigned>((halves[0] >> 16) & 0xFFFF),
                  static_cast<unsigned>(halves[0] & 0xFFFF), static_cast<unsigned>(halves[1] >> 48),
                  static_cast<unsigned long long>(halves[1] & 0xFFFFFFFFFFFFULL));
    return text;
}

} // namespace

std::filesystem::path temporaryDirectoryCompat() {
    return std::filesystem::temp_directory_path();
}

std::filesystem::path temporaryFileWithData(std::string_view data) {
    // A name that already exists is not retried: O_EXCL makes open fail and the call throws.
    const std::filesystem::path path = temporaryDirectoryCompat() / makeUUIDText();
    const auto fail = [&path](int error) {
        throw std::filesystem::filesystem_error("Could not write the temporary file", path,
                                                std::error_code(error, std::generic_category()));
    };
    // The name must be new (nothing that is there, a link neither, is written through), and the
    // file the user's alone whatever the umask: the temporary folder is everybody's.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail(errno);
    }
    const auto removeAndFail = [&](int error) {
        ::close(fd);
        ::unlink(path.c_str());
        fail(error);
    };
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes would loop for ever, so it is reported as EIO.
        if (written <= 0) {
            removeAndFail(written < 0 ? errno : EIO);
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    // Close can report a write error that surfaced late; the file is then removed like on any
    // other failure.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        fail(error);
    }
    return path;
}

} // namespace timecode
