// Bookmarks of the watched libraries: the only record of them across runs.

#include "host/state/AppState.h"

#include "core/support/Log.h"
#include "platform/runtime/MainQueue.h"

#include <QVariantMap>

#include <algorithm>
#include <chrono>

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
    const QString key = QString::fromStdString(url.string());
    // Stored once the main thread's work at hand is done, with every other bookmark made
    // meanwhile: a thousand libraries added in one go cost one write of the dictionary, not a
    // thousand writes of a dictionary that grows with each.
    const auto keep = [this, key](const QByteArray &data) {
        if (pendingBookmarks_.isEmpty()) {
            platform::MainQueue::async(this, [this] { storePendingBookmarks(); });
        }
        pendingBookmarks_.insert(key, data);
    };
    // A library the window shows is watched again after a restart, even when the process ends
    // before the look below answers: until then it is kept by its path alone.
    const QByteArray ofPath = QByteArray::fromStdString(services_.bookmarks->pathBookmarkData(url));
    if (!pendingBookmarks_.contains(key) &&
        !bookmarkDictionary(*services_.userDefaults).contains(key)) {
        keep(ofPath);
    }
    // Made where the library is read: a bookmark looks at the folder, which may be on a drive
    // that does not answer.
    reading(libraryWorker(url), [this, bookmarks = services_.bookmarks, url, key, keep, ofPath] {
        std::optional<std::string> data = bookmarks->bookmarkData(url);
        return std::function<void()>([this, url, key, keep, ofPath, data = std::move(data)] {
            if (!libraryIndex(url)) {
                return; // removed meanwhile: no bookmark brings it back
            }
            if (!data) {
                // Watched for this run only: not by its path either.
                log()->warn("No bookmark for {}: it will not be watched at the next start",
                            url.string());
                if (pendingBookmarks_.value(key) == ofPath) {
                    pendingBookmarks_.remove(key);
                }
                if (QVariantMap stored = bookmarkDictionary(*services_.userDefaults);
                    stored.value(key) == ofPath) {
                    stored.remove(key);
                    storeSetting(watchedLibraryBookmarksKey, stored);
                }
                return;
            }
            keep(QByteArray::fromStdString(*data));
        });
    });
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
    const QString key = QString::fromStdString(url.string());
    QVariantMap bookmarks = bookmarksWithPending();
    const QVariantMap others = [&] {
        QVariantMap rest = bookmarks;
        rest.remove(key);
        return rest;
    }();
    bookmarks.remove(key);
    storeSetting(watchedLibraryBookmarksKey, bookmarks);
    if (others.isEmpty()) {
        return;
    }
    // Any other that leads to it goes too, once it is found so where bookmarks are resolved (a
    // bookmark looks at its folder, which may be on a drive that does not answer). One that
    // leads nowhere now may be of a library on a drive that is not mounted: it is kept for
    // when the drive is back.
    reading(resolverWorker(), [this, bookmarks = services_.bookmarks, others, url] {
        QStringList leading;
        for (auto entry = others.begin(); entry != others.end(); ++entry) {
            const auto resolved = resolve(*bookmarks, entry.value());
            if (resolved &&
                WatchedLibrary::folderOf(resolved->url) == WatchedLibrary::folderOf(url)) {
                leading << entry.key();
            }
        }
        return std::function<void()>([this, leading] {
            if (leading.isEmpty()) {
                return;
            }
            // As stored, or about to be by the action under way.
            QVariantMap bookmarks = bookmarksWithPending();
            if (settingsInChange_) {
                for (const auto &[key, value] : *settingsInChange_) {
                    if (key == watchedLibraryBookmarksKey) {
                        bookmarks = value.toMap();
                    }
                }
            }
            for (const QString &key : leading) {
                bookmarks.remove(key);
            }
            storeSetting(watchedLibraryBookmarksKey, bookmarks);
        });
    });
}

void AppState::restoreBookmarkedLibraries() {
    const QVariantMap bookmarks = bookmarkDictionary(*services_.userDefaults);
    for (auto entry = bookmarks.begin(); entry != bookmarks.end(); ++entry) {
        // Shown at once, in the stored order, as being read: what its bookmark leads to is
        // looked at where the library is read (its drive may not answer), and the row follows.
        unresolvedBookmarks_.push_back(entry.key());
        showBookmarkedLibrary(entry.key());
    }
    lookAtBookmarks(bookmarks);
}

void AppState::showBookmarkedLibrary(const QString &key) {
    const std::filesystem::path folder = WatchedLibrary::folderOf(key.toStdString());
    if (!acceptsLibrary(folder)) {
        return;
    }
    // Neither watched nor read until its bookmark leads to it; the user may remove it.
    missingLibraries_.insert(folder);
    watchedLibraries_.push_back(WatchedLibrary::forURL(folder));
    emit watchedLibrariesChanged();
}

void AppState::dropBookmarkedRow(const std::filesystem::path &folder) {
    if (missingLibraries_.erase(folder) == 0) {
        return;
    }
    std::vector<WatchedLibrary> libraries = watchedLibraries_;
    std::erase_if(libraries, [&](const WatchedLibrary &library) { return library.url == folder; });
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
    if (!unresolvedBookmarks_.empty()) {
        lookAtBookmarks(bookmarkDictionary(*services_.userDefaults));
    }
}

void AppState::lookAtBookmarks(const QVariantMap &bookmarks) {
    const std::vector<QString> keys = unresolvedBookmarks_;
    for (const QString &key : keys) {
        const auto entry = bookmarks.find(key);
        if (entry == bookmarks.end()) {
            std::erase(unresolvedBookmarks_, key); // removed meanwhile
            continue;
        }
        if (bookmarkLooks_.contains(key)) {
            continue; // looked at already, and not answered yet
        }
        bookmarkLooks_[key] = services_.timers();
        waitForBookmarkAnswer(key);
        const std::filesystem::path shownAs = WatchedLibrary::folderOf(key.toStdString());
        reading(libraryWorker(shownAs), [this, bookmarks = services_.bookmarks, key,
                                         data = entry.value()] {
            std::optional<platform::SecurityScopedBookmarks::Resolved> resolved =
                resolve(*bookmarks, data);
            return std::function<void()>([this, key, resolved] { takeBookmark(key, resolved); });
        });
    }
}

void AppState::waitForBookmarkAnswer(const QString &key) {
    if (const auto look = bookmarkLooks_.find(key); look != bookmarkLooks_.end()) {
        look->second->start(LibraryWatcher::answerTimeout,
                            [this, key, asked = std::chrono::steady_clock::now()] {
                                bookmarkUnanswered(key, asked);
                            });
    }
}

void AppState::bookmarkUnanswered(const QString &key, std::chrono::steady_clock::time_point asked) {
    const auto look = bookmarkLooks_.find(key);
    if (look == bookmarkLooks_.end()) {
        return;
    }
    const auto waited = std::chrono::steady_clock::now() - asked;
    if (waited < LibraryWatcher::answerTimeout) {
        look->second->start(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                LibraryWatcher::answerTimeout - waited),
                            [this, key, asked] { bookmarkUnanswered(key, asked); });
        return;
    }
    const std::filesystem::path shownAs = WatchedLibrary::folderOf(key.toStdString());
    const std::optional<size_t> at = libraryIndex(shownAs);
    if (!at || !missingLibraries_.contains(shownAs) || watchedLibraries_[*at].doesNotAnswer) {
        return;
    }
    log()->warn("{} does not answer; its library is restored once it answers", shownAs.string());
    changeLibrary(*at, [&](WatchedLibrary &library) {
        library.doesNotAnswer = true;
        library.watchingNote = shownAs.string() + " does not answer";
    });
}

void AppState::bookmarkAnswered(const QString &key) {
    const std::filesystem::path shownAs = WatchedLibrary::folderOf(key.toStdString());
    const std::optional<size_t> at = libraryIndex(shownAs);
    if (!at || !missingLibraries_.contains(shownAs) || !watchedLibraries_[*at].doesNotAnswer) {
        return;
    }
    log()->warn("{} answers again", shownAs.string());
    changeLibrary(*at, [](WatchedLibrary &library) {
        library.doesNotAnswer = false;
        library.watchingNote.reset();
    });
}

void AppState::takeBookmark(
    const QString &key,
    const std::optional<platform::SecurityScopedBookmarks::Resolved> &resolved) {
    bookmarkAnswered(key);
    const std::filesystem::path storedUnder = WatchedLibrary::folderOf(key.toStdString());
    // Kept by the access's answer, which comes once this has returned: it holds what it uses.
    const auto forget = [this, key, storedUnder] {
        bookmarkLooks_.erase(key);
        std::erase(unresolvedBookmarks_, key);
        // No row stays for it.
        dropBookmarkedRow(storedUnder);
    };
    // Removed meanwhile (its library, or its bookmark): nothing brings it back.
    if (std::find(unresolvedBookmarks_.begin(), unresolvedBookmarks_.end(), key) ==
        unresolvedBookmarks_.end()) {
        bookmarkLooks_.erase(key);
        return;
    }
    if (!resolved) {
        bookmarkLooks_.erase(key);
        // It leads nowhere now (a drive not mounted): its row says so, and it is tried again.
        if (const std::optional<size_t> at = libraryIndex(storedUnder);
            at && missingLibraries_.contains(storedUnder) && !watchedLibraries_[*at].isMissing) {
            log()->info("Bookmark of {} leads nowhere; kept, and tried again", key.toStdString());
            changeLibrary(*at, [&](WatchedLibrary &library) {
                library.isMissing = true;
                library.errorMessage = WatchedLibrary::cannotBeFound(storedUnder);
            });
            updateStatus();
        }
        return;
    }
    const std::filesystem::path url = WatchedLibrary::folderOf(resolved->url);
    // The row shown for it while its bookmark was looked at.
    const bool shown = missingLibraries_.contains(url);
    if (!shown && !acceptsLibrary(url)) {
        // Another bookmark's library already, or none: not restored twice, and no access is
        // started for it.
        log()->info("Bookmark of {} is not a new library; skipped", key.toStdString());
        forget();
        return;
    }
    // Access is started, where the library is read, only for a library that is added, so
    // that removing it ends every access started.
    waitForBookmarkAnswer(key);
    reading(libraryWorker(url), [this, bookmarks = services_.bookmarks, key, url, forget] {
        const bool accessible = bookmarks->startAccessing(url);
        return std::function<void()>([this, key, url, accessible, forget] {
            bookmarkAnswered(key);
            if (!accessible) {
                log()->warn("No access to {}; not restored", url.string());
                forget();
                return;
            }
            if (std::find(unresolvedBookmarks_.begin(), unresolvedBookmarks_.end(), key) ==
                unresolvedBookmarks_.end()) {
                // Removed meanwhile: the access is given back at once.
                bookmarkLooks_.erase(key);
                reading(libraryWorker(url), [bookmarks = services_.bookmarks, url] {
                    bookmarks->stopAccessing(url);
                    return std::function<void()>([] {});
                });
                return;
            }
            restoreBookmarked(key, url);
        });
    });
}

void AppState::restoreBookmarked(const QString &key, const std::filesystem::path &url) {
    bookmarkLooks_.erase(key);
    std::erase(unresolvedBookmarks_, key);
    const std::optional<size_t> shownAt = libraryIndex(url);
    if (shownAt && watchedLibraries_[*shownAt].isMissing) {
        log()->info("Bookmark of {} leads to a library again; restored", key.toStdString());
    }
    ++securityScopedLibraryURLs_[url];
    // A row shown under the path the bookmark was stored under, when it leads elsewhere.
    const std::filesystem::path storedUnder = WatchedLibrary::folderOf(key.toStdString());
    if (storedUnder != url) {
        dropBookmarkedRow(storedUnder);
    }
    if (!missingLibraries_.contains(url)) {
        addLibrary(url);
        return;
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
    // A fresh bookmark under the library's path replaces a stale one.
    saveBookmark(url);
    platform::MainQueue::async(this, [this, url] { loadLibrary(url); });
}

} // namespace tandrel
