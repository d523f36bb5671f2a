#include "platform/runtime/BackgroundKeyValueStore.h"

#include "platform/runtime/MainQueue.h"

#include <gtest/gtest.h>

#include <QHash>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

// A store that may be read while it is written, as a settings file may, and whose writes the
// test holds, counts and fails.
class HeldStore final : public KeyValueStore {
public:
    QVariant value(const QString &key) const override {
        const std::lock_guard guard(mutex_);
        return values_.value(key);
    }
    bool setValue(const QString &key, const QVariant &value) override {
        return setValues({{key, value}});
    }
    bool setValues(const std::vector<std::pair<QString, QVariant>> &values) override {
        return write([&] {
            for (const auto &[key, value] : values) {
                values_.insert(key, value);
            }
        });
    }
    bool remove(const QString &key) override {
        return write([&] { values_.remove(key); });
    }
    std::string whyNotStored() const override {
        const std::lock_guard guard(mutex_);
        return failing_ ? "the disk is full" : "";
    }

    void fail(bool failing) {
        const std::lock_guard guard(mutex_);
        failing_ = failing;
    }

    // Writes wait until released; the test learns when one waits.
    void hold() {
        const std::lock_guard guard(mutex_);
        held_ = true;
    }
    void release() {
        const std::lock_guard guard(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    void waitForAWrite() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return writing_; });
    }
    int writes() const {
        const std::lock_guard guard(mutex_);
        return writes_;
    }
    // Whether `count` writes were made within 10 s.
    bool waitForWrites(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return writes_ >= count; });
    }

private:
    template <typename Change> bool write(Change change) {
        std::unique_lock lock(mutex_);
        writing_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
        writing_ = false;
        ++writes_;
        changed_.notify_all();
        if (failing_) {
            return false;
        }
        change();
        return true;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QHash<QString, QVariant> values_;
    bool held_ = false;
    bool failing_ = false;
    bool writing_ = false;
    int writes_ = 0;
};

auto soon() {
    return std::chrono::steady_clock::now() + 10s;
}

// Changes read back at once; those of one task of the thread are written in one write, off the
// thread, and a change made while a write is under way goes with the next.
TEST(BackgroundKeyValueStore, ChangesReadBackAtOnceAndEachTasksChangesAreOneWrite) {
    const auto kept = std::make_shared<HeldStore>();
    kept->setValue("Old", 1);
    const int before = kept->writes();
    BackgroundKeyValueStore store(kept);

    kept->hold();
    store.setValue("A", 1);
    store.setValues({{"B", 2}, {"C", 3}});
    store.setValue("A", 4);
    EXPECT_EQ(store.value("A"), 4);
    EXPECT_EQ(store.value("Old"), 1);
    MainQueue::runPending();
    kept->waitForAWrite();
    store.setValue("B", 5);
    EXPECT_EQ(store.value("B"), 5) << "read back while the write before it is under way";
    MainQueue::runPending();
    kept->release();
    EXPECT_TRUE(store.finishWrites(soon()));
    EXPECT_EQ(kept->writes() - before, 2);
    EXPECT_EQ(kept->value("A"), 4);
    EXPECT_EQ(kept->value("B"), 5);
    EXPECT_EQ(kept->value("C"), 3);
}

// A quit finishes the changes not handed over yet, and gives up at its deadline on a write
// that does not end.
TEST(BackgroundKeyValueStore, AQuitFinishesWhatWasNotHandedOverUntilItsDeadline) {
    const auto kept = std::make_shared<HeldStore>();
    BackgroundKeyValueStore store(kept);
    store.setValue("A", 1);
    store.remove("Gone");
    EXPECT_TRUE(store.finishWrites(soon()));
    EXPECT_EQ(kept->value("A"), 1);

    kept->hold();
    store.setValue("A", 2);
    EXPECT_FALSE(store.finishWrites(std::chrono::steady_clock::now() + 20ms));
    EXPECT_EQ(store.value("A"), 2);
    kept->release();
    EXPECT_TRUE(store.finishWrites(soon()));
    EXPECT_EQ(kept->value("A"), 2);
    MainQueue::runPending();
}

// A store let go of with changes it has not handed over yet hands them over, and they are
// written though nobody waits for them.
TEST(BackgroundKeyValueStore, ChangesLeftAtItsEndAreWrittenAllTheSame) {
    const auto kept = std::make_shared<HeldStore>();
    const int before = kept->writes();
    {
        BackgroundKeyValueStore store(kept);
        store.setValue("A", 1);
    }
    ASSERT_TRUE(kept->waitForWrites(before + 1));
    EXPECT_EQ(kept->value("A"), 1);
}

// A write that fails is told, with why; its changes hold for the run and go with the next
// write.
TEST(BackgroundKeyValueStore, AFailedWriteIsToldAndItsChangesGoWithTheNext) {
    const auto kept = std::make_shared<HeldStore>();
    BackgroundKeyValueStore store(kept);
    std::vector<bool> told;
    EXPECT_TRUE(store.whenWritten([&](bool stored) { told.push_back(stored); }));

    kept->fail(true);
    store.setValue("A", 1);
    EXPECT_FALSE(store.finishWrites(soon()));
    MainQueue::runPending();
    EXPECT_EQ(told, std::vector<bool>{false});
    EXPECT_EQ(store.whyNotStored(), "the disk is full");
    EXPECT_EQ(store.value("A"), 1);
    // The hand-over the change scheduled was made by the quit's: it is not made again.
    EXPECT_FALSE(store.finishWrites(soon()));
    EXPECT_EQ(kept->writes(), 2);

    kept->fail(false);
    store.setValue("B", 2);
    EXPECT_TRUE(store.finishWrites(soon()));
    MainQueue::runPending();
    EXPECT_EQ(told.back(), true);
    EXPECT_EQ(store.whyNotStored(), "");
    EXPECT_EQ(kept->value("A"), 1);
    EXPECT_EQ(kept->value("B"), 2);
}

} // namespace
} // namespace platform
