// Bookmarks of the watched libraries: the only record of them across runs.

#include "host/state/AppState.h"

#include "core/support/Log.h"
#include "platform/runtime/MainQueue.h"

#include <QVariantMap>

#include <algorithm>

namespace tandrel {

namespace {

auto log() {
    return logger("com.ostrevale.tandrel.host", "libraries");
}

// Library path → bookmark bytes; a stored value of another shape reads as none.
QVariantMap bookmarkDictionary(const platform::KeyValueStore &userDefaults) {
    return userDefaults.dictionary(AppState::watchedLibraryBookmarksKey).value_or(QVariantMap());
}

std::optional<platform::SecurityScopedBookmarks::Resolved>
resolve(const platform::SecurityScopedBookmarks &bookmarks, const QVariant &data) {
    if (data.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    return bookmarks.resolve(data.toByteArray().toStdString());
}

} // namespace

void AppState::saveBookmark(const std::filesystem::path &url) {
    const std::optional<std::string> data = services_.bookmarks->bookmarkData(url);
    if (!data) {
        // Watched for this run only.
        log()->warn("No bookmark for {}: it will not be watched at the next start", url.string());
        return;
    }
    // Stored once the main thread's work at hand is done, with every other bookmark made
    // meanwhile: a thousand libraries added in one go cost one write of the dictionary, not a
    // thousand writes of a dictionary that grows with each.
    if (pendingBookmarks_.isEmpty()) {
        platform::MainQueue::async(this, [this] { storePendingBookmarks(); });
    }
    pendingBookmarks_.insert(QString::fromStdString(url.string()),
                             QByteArray::fromStdString(*data));
}

QVariantMap AppState::bookmarksWithPending() {
    QVariantMap bookmarks = bookmarkDictionary(*services_.userDefaults);
    for (auto pending = pendingBookmarks_.begin(); pending != pendingBookmarks_.end(); ++pending) {
        bookmarks.insert(pending.key(), pending.value());
    }
    pendingBookmarks_.clear();
    return bookmarks;
}

void AppState::storePendingBookmarks() {
    if (!pendingBookmarks_.isEmpty()) {
        storeSetting(watchedLibraryBookmarksKey, bookmarksWithPending());
    }
}

void AppState::removeBookmark(const std::filesystem::path &url) {
    QVariantMap bookmarks = bookmarksWithPending();
    bookmarks.remove(QString::fromStdString(url.string()));
    // A bookmark that leads nowhere now may be of a library on a drive that is not mounted:
    // it is kept for when the drive is back.
    for (auto entry = bookmarks.begin(); entry != bookmarks.end();) {
        const auto resolved = resolve(*services_.bookmarks, entry.value());
        const bool leadsToIt =
            resolved && WatchedLibrary::folderOf(resolved->url) == WatchedLibrary::folderOf(url);
        entry = leadsToIt ? bookmarks.erase(entry) : std::next(entry);
    }
    storeSetting(watchedLibraryBookmarksKey, bookmarks);
}

void AppState::restoreBookmarkedLibraries() {
    const QVariantMap bookmarks = bookmarkDictionary(*services_.userDefaults);
    for (auto entry = bookmarks.begin(); entry != bookmarks.end(); ++entry) {
        const auto resolved = resolve(*services_.bookmarks, entry.value());
        if (!resolved) {
            log()->info("Bookmark of {} leads nowhere; kept, and tried again",
                        entry.key().toStdString());
            unresolvedBookmarks_.push_back(entry.key());
            addMissingLibrary(entry.key());
            continue;
        }
        const std::filesystem::path url = WatchedLibrary::folderOf(resolved->url);
        // Access is counted only for a library that is added, so that removing it ends every
        // access started.
        if (!acceptsLibrary(url)) {
            log()->info("Bookmark of {} is not a new library; skipped", entry.key().toStdString());
            continue;
        }
        if (!services_.bookmarks->startAccessing(url)) {
            log()->warn("No access to {}; not restored", url.string());
            continue;
        }
        ++securityScopedLibraryURLs_[url];
        // Stores a fresh bookmark under the library's path, which replaces a stale one.
        addLibrary(url);
    }
}

void AppState::addMissingLibrary(const QString &key) {
    const std::filesystem::path folder = WatchedLibrary::folderOf(key.toStdString());
    if (!acceptsLibrary(folder)) {
        return;
    }
    // Shown, so that the user sees what the host waits for (and may remove it), but neither
    // watched nor read until its bookmark leads to it.
    WatchedLibrary library = WatchedLibrary::forURL(folder);
    library.isMissing = true;
    library.errorMessage = WatchedLibrary::cannotBeFound(folder);
    missingLibraries_.insert(folder);
    std::vector<WatchedLibrary> libraries = watchedLibraries_;
    libraries.push_back(std::move(library));
    publish(watchedLibraries_, std::move(libraries), &AppState::watchedLibrariesChanged);
}

void AppState::retryUnresolvedBookmarks() {
    if (unresolvedBookmarks_.empty()) {
        return;
    }
    if (!bookmarkRetry_) {
        bookmarkRetry_ = services_.timers();
        bookmarkRetryInterval_ = LibraryWatcher::settleInterval;
    }
    // A drive that mounts after the start is noticed soon, within the second a folder that
    // went is looked for in; one that never does costs a look at a few paths once a second.
    bookmarkRetryInterval_ = std::min<std::chrono::nanoseconds>(
        2 * bookmarkRetryInterval_, LibraryWatcher::longestFolderLookInterval);
    bookmarkRetry_->start(bookmarkRetryInterval_, [this] {
        restoreUnresolvedBookmarks();
        retryUnresolvedBookmarks();
    });
}

void AppState::restoreUnresolvedBookmarks() {
    const QVariantMap bookmarks = bookmarkDictionary(*services_.userDefaults);
    std::vector<QString> still;
    for (const QString &key : unresolvedBookmarks_) {
        const auto entry = bookmarks.find(key);
        if (entry == bookmarks.end()) {
            continue; // removed meanwhile
        }
        const auto resolved = resolve(*services_.bookmarks, entry.value());
        const std::filesystem::path url =
            resolved ? WatchedLibrary::folderOf(resolved->url) : std::filesystem::path();
        // The row shown for it while it could not be found.
        const bool shown = resolved && missingLibraries_.contains(url);
        const bool wanted = resolved && (shown || acceptsLibrary(url));
        if (!wanted || !services_.bookmarks->startAccessing(url)) {
            if (!resolved || wanted) {
                still.push_back(key);
            }
            continue;
        }
        log()->info("Bookmark of {} leads to a library again; restored", key.toStdString());
        ++securityScopedLibraryURLs_[url];
        // A row shown under the path the bookmark was stored under, when it leads elsewhere.
        const std::filesystem::path storedUnder = WatchedLibrary::folderOf(key.toStdString());
        if (storedUnder != url && missingLibraries_.erase(storedUnder) > 0) {
            std::vector<WatchedLibrary> libraries = watchedLibraries_;
            std::erase_if(libraries, [&](const WatchedLibrary &library) {
                return library.url == storedUnder;
            });
            publish(watchedLibraries_, std::move(libraries), &AppState::watchedLibrariesChanged);
        }
        if (!shown) {
            addLibrary(url);
            continue;
        }
        // Its row stays; from now on it is a library like any other.
        missingLibraries_.erase(url);
        changeLibrary(*libraryIndex(url), [](WatchedLibrary &library) {
            library.isMissing = false;
            library.errorMessage.reset();
        });
        if (libraryWatcher_) {
            libraryWatcher_->watch(url);
        }
        saveBookmark(url);
        platform::MainQueue::async(this, [this, url] { loadLibrary(url); });
    }
    unresolvedBookmarks_ = std::move(still);
}

} // namespace tandrel
