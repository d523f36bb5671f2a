#pragma once

#include "platform/runtime/KeyValueStore.h"
#include "platform/runtime/MainQueue.h"

#include <QObject>

#include <memory>

namespace platform {

class SerialWorker;

// Another store's values, changed at once and written later, off the thread that changes
// them: a change is read back at once, and written, with every other change made before the
// thread's event loop takes its next task, in one write of the other store on a worker of its
// own. So the window thread never waits for a settings file (the host's, which a crowded
// preset makes large, is replaced whole at every write), and a gesture that stores several
// values writes once. A change made while a write is under way goes with the next one.
//
// A write that fails keeps its changes here (they hold for this run, and are tried again with
// the next write) and is told through whenWritten. Nobody waits for the worker but a quit,
// which finishes the writes (finishWrites) before the process ends.
//
// Made and used on one thread, which runs an event loop; the other store is read on that
// thread while the worker writes it, which a SettingsKeyValueStore allows (each call opens the
// file afresh, and a write replaces it whole).
class BackgroundKeyValueStore final : public KeyValueStore {
public:
    explicit BackgroundKeyValueStore(std::shared_ptr<KeyValueStore> kept);
    // Hands the changes not handed over yet to the worker, and waits for nothing.
    ~BackgroundKeyValueStore() override;

    QVariant value(const QString &key) const override;
    // Changes held, to be written: always true; whether the write stored them is told later.
    bool setValue(const QString &key, const QVariant &value) override;
    bool setValues(const std::vector<std::pair<QString, QVariant>> &values) override;
    bool remove(const QString &key) override;
    // Why the last write failed; empty when it stored its changes.
    std::string whyNotStored() const override;
    bool whenWritten(std::function<void(bool stored)> told) override;
    bool finishWrites(std::chrono::steady_clock::time_point deadline) override;

private:
    struct Changes;

    // The changes made so far go to the worker once the thread's task at hand is done.
    void schedule();
    void handOver();

    std::shared_ptr<KeyValueStore> kept_;
    std::shared_ptr<Changes> changes_;
    std::shared_ptr<SerialWorker> worker_;
    bool scheduled_ = false;
    std::function<void(bool stored)> told_;
    // What the worker tells comes back through it, dropped once the store is gone.
    QObject context_;
    Mailbox mailbox_{&context_};
};

} // namespace platform
