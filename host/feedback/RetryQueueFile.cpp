/*
 * Reads and replaces the retry queue's file through a handle on its parent folder, and turns each
 * failure into a result for the header's templates instead of an exception. A read reports the
 * file as absent, unreadable, refused or read. An unreadable or undecodable file sets setAside_,
 * so the next writeBytes renames it to a timestamped name before replacing the file atomically
 * with user-only access. A file or folder that is not the user's alone is kept in refusal_ and
 * logged once per distinct reason. The next successful write clears both refusal_ and
 * writeFailure_.
 */
#include "host/feedback/RetryQueueFile.h"

#include "core/support/AtomicFileWriter.h"
#include "core/support/FileAccess.h"
#include "core/support/Log.h"
#include "core/support/PrivateFolder.h"
#include "core/support/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <ctime>
#include <system_error>

namespace tandrel {

namespace {

// Every message in this file goes to the logger named by this pair of names.
std::shared_ptr<spdlog::logger> feedbackLog() {
    return logger("com.ostrevale.tandrel.host", "feedback");
}

// "20260310T142501Z": sortable, and free of characters that some file systems refuse.
std::string utcStamp(std::chrono::system_clock::time_point when) {
    // to_time_t drops fractions of a second, so two set-asides in one second get the same stamp;
    // moveAside then appends a counter.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    std::array<char, 32> text{};
    // strftime returns the characters written without the terminating null, so the string takes
    // exactly the stamp (16 characters in the example above) and none of the buffer's trailing
    // zeros.
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &utc);
    return std::string(text.data(), length);
}

} // namespace

RetryQueueFile::RetryQueueFile(std::filesystem::path path, Clock clock, std::size_t maxBytes)
    : path_(std::move(path)), clock_(std::move(clock)), maxBytes_(maxBytes) {}

// Reads at most maxBytes_ through the parent folder, which must already exist, and maps the
// outcome to Read: a missing file or a path part that is no directory is absent, a folder or file
// not the user's alone is refused, and anything else is unreadable.
RetryQueueFile::Read RetryQueueFile::readBytes(std::string &bytes) {
    RegularFileRead read;
    try {
        const PrivateFolder folder =
            PrivateFolder::open(path_.parent_path(), PrivateFolder::Missing::fail);
        read = folder.read(path_.filename().string(), maxBytes_);
    } catch (const NotOursError &error) {
        refuse(error.what());
        return Read::refused;
    } catch (const std::filesystem::filesystem_error &error) {
        // The folder's failure becomes the read's error code, so a missing folder counts as
        // absent, an empty queue, just like a missing file.
        read.error = error.code();
    }
    if (read.status != RegularFileRead::Status::read) {
        return read.error == std::errc::no_such_file_or_directory ||
                       read.error == std::errc::not_a_directory
                   ? Read::absent
                   : Read::unreadable;
    }
    // bytes is set only here; every other outcome leaves the caller's string as it was.
    bytes = std::move(read.bytes);
    return Read::read;
}

// Logs only when the reason changes, so repeated loads and saves against the same foreign folder
// write one error line; refusal_ still takes the newest reason.
void RetryQueueFile::refuse(const std::string &why) {
    if (refusal_ != why) {
        feedbackLog()->error("Retry queue file '{}' is neither read nor written: {}",
                             path_.string(), why);
    }
    refusal_ = why;
}

// Only sets the flag: the rename happens in the next writeBytes, so a load never followed by a
// save leaves the file untouched.
void RetryQueueFile::setAsideBeforeNextWrite(std::string_view reason) {
    setAside_ = true;
    feedbackLog()->warn("Retry queue file '{}' {}; it is kept aside at the next write",
                        path_.string(), reason);
}

void RetryQueueFile::reportSkipped(std::size_t count) const {
    feedbackLog()->warn("Retry queue file '{}': skipped {} malformed entries", path_.string(),
                        count);
}

void RetryQueueFile::reportTooLarge(std::size_t byteCount) const {
    feedbackLog()->error("Not writing retry queue file '{}': {} bytes exceed its limit of {}",
                         path_.string(), byteCount, maxBytes_);
}

// Returns true once the file no longer stands at its name (renamed, already missing, or its folder
// cannot be opened); returns false when the rename fails otherwise or the folder is refused.
bool RetryQueueFile::moveAside() {
    std::string base = path_.filename().string() + ".corrupt-" + utcStamp(clock_());
    std::error_code error;
    try {
        const PrivateFolder folder =
            PrivateFolder::open(path_.parent_path(), PrivateFolder::Missing::fail);
        std::string target = base;
        struct stat taken {};
        // Probes names without following symlinks until one is free: with base taken, the next
        // tries are base-2, base-3 and so on, so an earlier set-aside file is never replaced.
        for (int n = 2;
             ::fstatat(folder.descriptor(), target.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0;
             ++n) {
            target = base + "-" + std::to_string(n);
        }
        if (!folder.rename(path_.filename().string(), target, error)) {
            // A file already gone has nothing to keep, so the caller may go on and write.
            if (error != std::errc::no_such_file_or_directory) {
                feedbackLog()->error("Cannot move retry queue file '{}' aside: {}", path_.string(),
                                     error.message());
                return false;
            }
            return true;
        }
        // It holds the same words as the queue's file.
        std::error_code ignored;
        // A failure to narrow the permissions is ignored; the rename has already succeeded, so the
        // method still reports success.
        restrictToUser(folder.path() / target, ignored);
        feedbackLog()->warn("Moved retry queue file '{}' aside to '{}'", path_.string(),
                            (folder.path() / target).string());
    } catch (const NotOursError &refused) {
        refuse(refused.what());
        return false;
    } catch (const std::filesystem::filesystem_error &) {
        // No folder: nothing to keep aside.
    }
    return true;
}

// setAside_ is cleared only after moveAside succeeds, so a failed rename keeps it set and every
// later save retries the rename rather than writing over the file.
bool RetryQueueFile::writeBytes(std::string_view bytes) {
    // Never write over a file whose content could not be taken in: keep it for the user.
    if (setAside_) {
        if (!moveAside()) {
            return false;
        }
        setAside_ = false;
    }
    try {
        AtomicFileWriter::write(path_, bytes, FileAccess::userOnly);
        refusal_.clear();
        writeFailure_.clear();
        return true;
    } catch (const NotOursError &error) {
        refuse(error.what());
        return false;
    } catch (const std::exception &error) {
        feedbackLog()->error("Cannot write retry queue file '{}': {}", path_.string(),
                             error.what());
        writeFailure_ = error.what();
        return false;
    }
}

} // namespace tandrel
