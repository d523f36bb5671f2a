#include "platform/runtime/KeyValueStore.h"

#include "core/support/AtomicFileWriter.h"
#include "core/support/FileDescriptor.h"
#include "core/support/Log.h"
#include "core/support/PrivateFolder.h"
#include "core/support/RegularFile.h"
#include "core/support/ScratchFiles.h"
#include "platform/runtime/LockFile.h"

#include <QFile>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>

namespace platform {

namespace {

auto log() {
    return tandrel::logger("com.ostrevale.tandrel.host", "settings");
}

// A change waits this long at most for another writer of the same file.
constexpr std::chrono::seconds lockWait{10};

// Texts joined by appending (GCC 12 warns falsely on "x" + text + "y" at -O3).
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        text.append(part);
    }
    return text;
}

QString qtPath(const std::filesystem::path &path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// Whether QSettings wrote the new version: only the write's own status tells. `file` is the
// settings file the new version is for.
bool written(QSettings &settings, const QString &key, const std::filesystem::path &file) {
    settings.sync();
    if (settings.status() == QSettings::NoError) {
        return true;
    }
    log()->error("\"{}\" not stored in {}: the settings file cannot be {}", key.toStdString(),
                 file.string(), settings.status() == QSettings::AccessError ? "written" : "read");
    return false;
}

// Said once per file and reason: the store is opened at every call.
void tellRefusal(const std::filesystem::path &file, const std::string &why) {
    static std::mutex lock;
    static std::set<std::string> told;
    const std::lock_guard guard(lock);
    if (told.insert(joined({file.native(), "\n", why})).second) {
        log()->error("Settings file {} is neither read nor written: {}", file.string(), why);
    }
}

// The longest settings file read back for a change; beyond it the file is no settings of ours.
constexpr uint64_t maxSettingsBytes = uint64_t{64} << 20;

} // namespace

bool KeyValueStore::setValues(const std::vector<std::pair<QString, QVariant>> &values) {
    bool stored = true;
    for (const auto &[key, value] : values) {
        stored = setValue(key, value) && stored;
    }
    return stored;
}

std::optional<QString> KeyValueStore::string(const QString &key) const {
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return stored.toString();
}

std::optional<QByteArray> KeyValueStore::data(const QString &key) const {
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    return stored.toByteArray();
}

std::optional<QVariantMap> KeyValueStore::dictionary(const QString &key) const {
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return stored.toMap();
}

QVariant MemoryKeyValueStore::value(const QString &key) const {
    return values_.value(key);
}

bool MemoryKeyValueStore::setValue(const QString &key, const QVariant &value) {
    values_.insert(key, value);
    return true;
}

bool MemoryKeyValueStore::remove(const QString &key) {
    values_.remove(key);
    return true;
}

std::shared_ptr<SettingsKeyValueStore> SettingsKeyValueStore::standardUserDefaults() {
    return std::shared_ptr<SettingsKeyValueStore>(new SettingsKeyValueStore(
        [] { return std::make_unique<QSettings>("Ostrevale", "Embrik Host"); },
        Keeping{standardUserDefaultsFile(), true, true}));
}

std::filesystem::path SettingsKeyValueStore::standardUserDefaultsFile() {
    return QFile::encodeName(QSettings("Ostrevale", "Embrik Host").fileName()).toStdString();
}

std::shared_ptr<SettingsKeyValueStore> SettingsKeyValueStore::iniFile(const QString &path,
                                                                      tandrel::FileAccess access) {
    return std::shared_ptr<SettingsKeyValueStore>(new SettingsKeyValueStore(
        [path] { return std::make_unique<QSettings>(path, QSettings::IniFormat); },
        Keeping{QFile::encodeName(path).toStdString(), access == tandrel::FileAccess::userOnly,
                false}));
}

std::optional<std::string> SettingsKeyValueStore::refusal() const {
    const std::filesystem::path &file = keeping_.file;
    try {
        if (keeping_.userOnly && keeping_.folderIsOurs) {
            tandrel::PrivateFolder::open(file.parent_path(), tandrel::PrivateFolder::Missing::fail)
                .checkEntry(file.filename().string());
        } else if (keeping_.userOnly) {
            // A folder the user named: not ours to make private, but one that another user may
            // change is used no more than one of ours would be.
            if (const std::optional<std::string> why =
                    tandrel::othersMayWrite(file.parent_path())) {
                return joined({"\"", file.native(), "\" is refused: ", *why});
            }
        }
        struct stat status {};
        if (::stat(file.c_str(), &status) == 0) {
            // QSettings would wait for a writer of a pipe for good.
            if (!S_ISREG(status.st_mode)) {
                return joined({"\"", file.native(), "\" is refused: it is no regular file"});
            }
            if (const std::optional<std::string> why = tandrel::whyNotOursAlone(status);
                why && keeping_.userOnly) {
                return joined({"\"", file.native(), "\" is refused: ", *why});
            }
        }
    } catch (const tandrel::NotOursError &error) {
        return error.what();
    } catch (const std::filesystem::filesystem_error &) {
        // No folder yet: nothing stored, and a change makes it.
    }
    return std::nullopt;
}

QVariant SettingsKeyValueStore::value(const QString &key) const {
    if (const std::optional<std::string> why = refusal()) {
        tellRefusal(keeping_.file, *why);
        return {};
    }
    return open_()->value(key);
}

bool SettingsKeyValueStore::setValue(const QString &key, const QVariant &value) {
    return change(key, [&](QSettings &settings) { settings.setValue(key, value); });
}

bool SettingsKeyValueStore::setValues(const std::vector<std::pair<QString, QVariant>> &values) {
    if (values.empty()) {
        return true;
    }
    return change(values.front().first, [&](QSettings &settings) {
        for (const auto &[key, value] : values) {
            settings.setValue(key, value);
        }
    });
}

bool SettingsKeyValueStore::remove(const QString &key) {
    return change(key, [&](QSettings &settings) { settings.remove(key); });
}

bool SettingsKeyValueStore::change(const QString &key,
                                   const std::function<void(QSettings &)> &edit) {
    const std::filesystem::path &file = keeping_.file;
    const std::string name = file.filename().string();
    const tandrel::FileAccess access =
        keeping_.userOnly ? tandrel::FileAccess::userOnly : tandrel::FileAccess::standard;
    const auto failed = [&](const std::string &why) {
        log()->error("\"{}\" not stored in {}: {}", key.toStdString(), file.string(), why);
        whyNotStored_ = joined({file.native(), ": ", why});
        return false;
    };
    const auto refused = [&](const std::string &why) {
        tellRefusal(file, why);
        whyNotStored_ = why;
        return false;
    };
    whyNotStored_.clear();
    // The settings are the user's alone: they are never written through a link, which would
    // narrow the file it names, nor by dropping the user's link for a file of their own. A
    // link there is refused, and stays.
    if (struct stat status{}; ::lstat(file.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        return failed("it is a symbolic link, and settings are never written through one");
    }
    // The folder first, the user's alone where the store is (QSettings would make it as the
    // umask allows), and held open: everything below happens in this very folder.
    std::optional<tandrel::PrivateFolder> privateFolder;
    tandrel::FileDescriptor opened(-1);
    try {
        if (keeping_.folderIsOurs) {
            privateFolder.emplace(tandrel::PrivateFolder::open(
                file.parent_path(), tandrel::PrivateFolder::Missing::create));
        } else {
            tandrel::createFolders(file.parent_path(), access);
            opened = tandrel::FileDescriptor(
                ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (opened.get() < 0) {
                return failed(std::error_code(errno, std::generic_category()).message());
            }
        }
    } catch (const tandrel::NotOursError &error) {
        return refused(error.what());
    } catch (const std::filesystem::filesystem_error &error) {
        return failed(error.code().message());
    }
    const int folder = privateFolder ? privateFolder->descriptor() : opened.get();
    if (const std::optional<std::string> why = refusal()) {
        return refused(*why);
    }
    const LockFile lock = LockFile::tryLock(folder, name + ".lock", lockWait);
    if (!lock.isLocked()) {
        return failed(lock.isHeldByAnother()
                          ? "another writer holds it"
                          : "its lock \"" + name + ".lock\" is refused: " + lock.problem());
    }
    // What a writer killed half-way left here goes; what anybody else put here stays.
    tandrel::ScratchFiles::sweep(folder);
    // The settings as they are, read without blocking: a pipe in the file's place is refused,
    // never waited on.
    const tandrel::RegularFileRead current = tandrel::readRegularFile(
        ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC),
        maxSettingsBytes);
    if (current.status == tandrel::RegularFileRead::Status::tooLarge) {
        return failed("the settings file is larger than " + std::to_string(maxSettingsBytes >> 20) +
                      " MiB");
    }
    if (current.status == tandrel::RegularFileRead::Status::notReadable &&
        current.error != std::errc::no_such_file_or_directory) {
        return failed(current.error == std::errc::invalid_argument
                          ? std::string("the settings file is no regular file")
                          : "the settings file cannot be read (" + current.error.message() + ")");
    }
    // The new version is made whole in a scratch folder of ours, where QSettings keeps its
    // own save file and lock, and then renamed over the file: readers never see a part of it,
    // and nothing QSettings makes is ever left beside the file under a name of its own.
    try {
        tandrel::ScratchFiles::Entry scratch = tandrel::ScratchFiles::makeFolder(folder);
        static constexpr const char *draft = "settings.ini";
        {
            const tandrel::FileDescriptor made(::openat(
                scratch.descriptor(), draft, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                tandrel::fileModeFor(access)));
            if (made.get() < 0) {
                return failed(std::error_code(errno, std::generic_category()).message());
            }
            std::string_view bytes = current.bytes;
            while (!bytes.empty()) {
                const ssize_t n = ::write(made.get(), bytes.data(), bytes.size());
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n < 0) {
                    return failed(std::error_code(errno, std::generic_category()).message());
                }
                bytes.remove_prefix(static_cast<std::size_t>(n));
            }
        }
        const std::filesystem::path scratchFolder = file.parent_path() / scratch.name();
        // The user defaults' own format is the INI format on this system.
        auto settings =
            std::make_unique<QSettings>(qtPath(scratchFolder / draft), QSettings::IniFormat);
        // QSettings reads the file at the first look into it.
        (void)settings->allKeys();
        if (settings->status() == QSettings::FormatError) {
            // What is there holds no settings: the new version starts without it, as QSettings
            // itself would write it.
            settings.reset();
            log()->warn("{} holds no settings that can be read; it is replaced", file.string());
            if (::truncate((scratchFolder / draft).c_str(), 0) != 0) {
                return failed(std::error_code(errno, std::generic_category()).message());
            }
            settings =
                std::make_unique<QSettings>(qtPath(scratchFolder / draft), QSettings::IniFormat);
        }
        edit(*settings);
        const bool stored = written(*settings, key, file);
        settings.reset();
        if (!stored) {
            whyNotStored_ = joined({file.native(), ": the settings file cannot be written"});
            return false;
        }
        // A change that changes nothing replaces nothing: the file stays as it is, unless it
        // must be narrowed.
        if (current.status == tandrel::RegularFileRead::Status::read &&
            tandrel::readRegularFile(
                ::openat(scratch.descriptor(), draft, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC),
                maxSettingsBytes)
                    .bytes == current.bytes) {
            struct stat existing {};
            if (access != tandrel::FileAccess::userOnly ||
                (::fstatat(folder, name.c_str(), &existing, 0) == 0 &&
                 (existing.st_mode & 077) == 0)) {
                return true;
            }
        }
        const timespec times[2] = {{0, UTIME_OMIT},
                                   tandrel::AtomicFileWriter::laterModificationTime(folder, name)};
        ::utimensat(scratch.descriptor(), draft, times, AT_SYMLINK_NOFOLLOW);
        if (::renameat(scratch.descriptor(), draft, folder, name.c_str()) != 0) {
            return failed(std::error_code(errno, std::generic_category()).message());
        }
    } catch (const std::system_error &error) {
        return failed(error.what());
    }
    if (::fsync(folder) != 0 && errno != EINVAL) {
        log()->warn("Wrote {}, but its folder could not be flushed to disk: {}", file.string(),
                    std::error_code(errno, std::generic_category()).message());
    }
    return true;
}

} // namespace platform
