#include "platform/runtime/BackgroundKeyValueStore.h"

#include "platform/runtime/SerialWorker.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace platform {

// The changes not known to be written yet, shared with the writes on the worker.
struct BackgroundKeyValueStore::Changes {
    struct Change {
        // Nothing: removed.
        std::optional<QVariant> value;
        // Which change of the key this is: a write takes away only the change it wrote.
        std::uint64_t version = 0;
    };

    std::mutex mutex;
    std::map<QString, Change> pending;
    std::uint64_t versions = 0;
    std::string whyNotStored;

    void change(const QString &key, std::optional<QVariant> value) {
        const std::lock_guard guard(mutex);
        pending[key] = Change{std::move(value), ++versions};
    }
};

BackgroundKeyValueStore::BackgroundKeyValueStore(std::shared_ptr<KeyValueStore> kept)
    : kept_(std::move(kept)), changes_(std::make_shared<Changes>()),
      worker_(std::make_shared<SerialWorker>()) {}

BackgroundKeyValueStore::~BackgroundKeyValueStore() {
    bool anyPending = false;
    {
        const std::lock_guard guard(changes_->mutex);
        anyPending = !changes_->pending.empty();
    }
    if (anyPending) {
        handOver();
    }
}

QVariant BackgroundKeyValueStore::value(const QString &key) const {
    {
        const std::lock_guard guard(changes_->mutex);
        if (const auto found = changes_->pending.find(key); found != changes_->pending.end()) {
            return found->second.value.value_or(QVariant());
        }
    }
    return kept_->value(key);
}

bool BackgroundKeyValueStore::setValue(const QString &key, const QVariant &value) {
    changes_->change(key, value);
    schedule();
    return true;
}

bool BackgroundKeyValueStore::setValues(const std::vector<std::pair<QString, QVariant>> &values) {
    for (const auto &[key, value] : values) {
        changes_->change(key, value);
    }
    schedule();
    return true;
}

bool BackgroundKeyValueStore::remove(const QString &key) {
    changes_->change(key, std::nullopt);
    schedule();
    return true;
}

std::string BackgroundKeyValueStore::whyNotStored() const {
    const std::lock_guard guard(changes_->mutex);
    return changes_->whyNotStored;
}

bool BackgroundKeyValueStore::whenWritten(std::function<void(bool stored)> told) {
    told_ = std::move(told);
    return true;
}

void BackgroundKeyValueStore::schedule() {
    if (scheduled_) {
        return;
    }
    scheduled_ = true;
    MainQueue::async(&context_, [this] {
        // A quit's finishWrites may have handed these changes over already: a second hand-over
        // would write (or fail to write, and tell it) once more.
        if (!scheduled_) {
            return;
        }
        scheduled_ = false;
        handOver();
    });
}

void BackgroundKeyValueStore::handOver() {
    // The work holds its worker: what the store's end hands over is written all the same, where
    // the worker let go of with the store would drop it.
    worker_->run([worker = worker_, kept = kept_, changes = changes_, post = mailbox_.post(),
                  this] {
        // Every change made until now, those handed over before and not written included:
        // the writes queued behind a slow one find nothing left to write.
        std::map<QString, Changes::Change> written;
        {
            const std::lock_guard guard(changes->mutex);
            written = changes->pending;
        }
        if (written.empty()) {
            return;
        }
        std::vector<std::pair<QString, QVariant>> values;
        std::vector<QString> removed;
        for (const auto &[key, change] : written) {
            if (change.value) {
                values.emplace_back(key, *change.value);
            } else {
                removed.push_back(key);
            }
        }
        bool stored = values.empty() || kept->setValues(values);
        for (const QString &key : removed) {
            stored = kept->remove(key) && stored;
        }
        {
            const std::lock_guard guard(changes->mutex);
            changes->whyNotStored = stored ? std::string() : kept->whyNotStored();
            if (stored) {
                for (const auto &[key, change] : written) {
                    const auto now = changes->pending.find(key);
                    if (now != changes->pending.end() && now->second.version == change.version) {
                        changes->pending.erase(now);
                    }
                }
            }
        }
        // Runs only while the store lives (its mailbox is open).
        post([this, stored] {
            if (told_) {
                told_(stored);
            }
        });
    });
}

bool BackgroundKeyValueStore::finishWrites(std::chrono::steady_clock::time_point deadline) {
    scheduled_ = false;
    handOver();
    if (!worker_->waitUntilIdle(deadline)) {
        return false;
    }
    const std::lock_guard guard(changes_->mutex);
    return changes_->pending.empty();
}

} // namespace platform
