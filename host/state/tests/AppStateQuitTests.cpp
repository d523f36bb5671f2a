// What a quit keeps: the state object's own writes, finished when the process ends, whatever
// the readings of its libraries are waiting on.

#include "host/state/tests/StateFixture.h"

#include "core/support/Json.h"
#include "core/support/JsonText.h"
#include "core/tests/TemporaryFolder.h"
#include "platform/runtime/BackgroundKeyValueStore.h"

#include <condition_variable>
#include <mutex>

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using platform::MainQueue;
using namespace std::chrono_literals;

// Workers; those made once `holding` start nothing until released, as those of a library on a
// share that does not answer.
class HeldWorkers {
public:
    std::function<std::shared_ptr<platform::SerialWorker>()> factory() {
        return [this] {
            auto worker = std::make_shared<platform::SerialWorker>();
            if (holding) {
                worker->run([this] {
                    std::unique_lock lock(mutex_);
                    changed_.wait(lock, [this] { return released_; });
                });
            }
            made_.push_back(worker);
            return worker;
        };
    }
    // Lets them work, and waits until they are done.
    void release() {
        {
            const std::lock_guard guard(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        for (const auto &worker : made_) {
            worker->waitUntilIdle();
        }
    }

    bool holding = false;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    std::vector<std::shared_ptr<platform::SerialWorker>> made_;
};

// A store that may be read while it is written, whose writes fail while the test says so.
class FailingStore final : public platform::KeyValueStore {
public:
    QVariant value(const QString &key) const override {
        const std::lock_guard guard(mutex_);
        return values_.value(key);
    }
    bool setValue(const QString &key, const QVariant &value) override {
        const std::lock_guard guard(mutex_);
        return !failing_ && values_.setValue(key, value);
    }
    bool remove(const QString &key) override {
        const std::lock_guard guard(mutex_);
        return !failing_ && values_.remove(key);
    }
    void fail(bool failing) {
        const std::lock_guard guard(mutex_);
        failing_ = failing;
    }

private:
    mutable std::mutex mutex_;
    platform::MemoryKeyValueStore values_;
    bool failing_ = false;
};

class AppStateQuit : public testing::StateTest {
protected:
    AppState &startedOn(std::shared_ptr<platform::KeyValueStore> userDefaults,
                        std::function<std::shared_ptr<platform::SerialWorker>()> workers = {}) {
        AppState::Services services = fakeServices();
        services.userDefaults = std::move(userDefaults);
        services.readingWorkers = std::move(workers);
        state_ = std::make_unique<AppState>(services);
        state_->start();
        return *state_;
    }
    static auto soon() { return std::chrono::steady_clock::now() + 10s; }
};

// A library added, a chip moved and a setting typed just before a quit, while no look at any
// library has answered and the main thread has taken no further task: all of it is in the
// settings file the next start reads, the library by its path.
TEST_F(AppStateQuit, AQuitKeepsEveryChangeShownThoughNoLookHasAnswered) {
    tandrel::testing::TemporaryFolder folder;
    const QString file = QString::fromStdString((folder.path() / "host.ini").string());
    HeldWorkers workers;
    AppState &state = startedOn(std::make_shared<platform::BackgroundKeyValueStore>(
                                    platform::SettingsKeyValueStore::iniFile(file)),
                                workers.factory());
    MainQueue::runPending();
    workers.holding = true;
    const fs::path library = "/Volumes/Share/Far.fcpbundle";
    state.addLibrary(library);
    state.updateActivePreset([](DisplayConfig &preset) { preset.elements.front().posX = 0.5; });
    state.setProjectStartTimecode("01:00:00:00");

    state.finishWrites(soon());

    const auto written = platform::SettingsKeyValueStore::iniFile(file);
    const QVariantMap kept =
        written->dictionary(AppState::watchedLibraryBookmarksKey).value_or(QVariantMap());
    EXPECT_EQ(kept.value(QString::fromStdString(library.string())).toByteArray(),
              QByteArray::fromStdString(bookmarks->pathBookmarkData(library)));
    EXPECT_EQ(written->string(AppState::projectStartTimecodeKey), "01:00:00:00");
    const Json presets =
        parseJsonText(written->data(AppState::presetsKey).value_or(QByteArray()).toStdString());
    ASSERT_FALSE(presets.empty());
    EXPECT_EQ(presets.at(0).at("elements").at(0).at("posX").get<double>(), 0.5);

    // The look answers: the whole bookmark takes the place of the path's.
    workers.release();
    MainQueue::runPending();
    state.finishWrites(soon());
    EXPECT_EQ(written->dictionary(AppState::watchedLibraryBookmarksKey)
                  ->value(QString::fromStdString(library.string()))
                  .toByteArray(),
              QByteArray::fromStdString(testing::FakeBookmarks::dataFor(library)));
}

// A setting the settings file did not take, told after the write: the status line says so
// until a later write stores it.
TEST_F(AppStateQuit, ASettingAWriteDidNotStoreShowsOnTheStatusLineUntilOneIs) {
    const auto kept = std::make_shared<FailingStore>();
    AppState &state = startedOn(std::make_shared<platform::BackgroundKeyValueStore>(kept));
    MainQueue::runPending();
    kept->fail(true);
    state.setProjectStartTimecode("01:00:00:00");
    state.finishWrites(soon());
    MainQueue::runPending();
    EXPECT_EQ(state.statusMessage(), AppState::settingsNotStoredStatus);
    EXPECT_EQ(state.projectStartTimecode(), "01:00:00:00");

    kept->fail(false);
    state.setProjectStartTimecode("02:00:00:00");
    state.finishWrites(soon());
    MainQueue::runPending();
    EXPECT_NE(state.statusMessage(), AppState::settingsNotStoredStatus);
    EXPECT_EQ(kept->value(AppState::projectStartTimecodeKey).toString(), "02:00:00:00");
}

} // namespace
} // namespace tandrel
