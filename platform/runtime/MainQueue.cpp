#include "platform/runtime/MainQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

#include <atomic>
#include <memory>
#include <mutex>

namespace platform {

namespace {

std::atomic<int> pendingWork{0};

// Counts one piece of work from hand-over until it has run or Qt has dropped it with its
// context: the count falls when the last copy of the call goes.
struct PendingMark {
    PendingMark() { ++pendingWork; }
    ~PendingMark() { --pendingWork; }
    PendingMark(const PendingMark &) = delete;
    PendingMark &operator=(const PendingMark &) = delete;
};

} // namespace

void MainQueue::async(QObject *context, std::function<void()> work) {
    QMetaObject::invokeMethod(
        context, [work = std::move(work), mark = std::make_shared<PendingMark>()] { work(); },
        Qt::QueuedConnection);
}

int MainQueue::pending() {
    return pendingWork.load();
}

void MainQueue::runPending() {
    while (pendingWork.load() > 0) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
}

// The receiver while the mailbox is open; a post holds the lock while it hands its work to
// Qt, so the receiver cannot go in between.
struct Mailbox::Slot {
    std::mutex mutex;
    QObject *receiver = nullptr;
};

Mailbox::Mailbox(QObject *receiver) : slot_(std::make_shared<Slot>()) {
    slot_->receiver = receiver;
}

Mailbox::~Mailbox() {
    const std::lock_guard guard(slot_->mutex);
    slot_->receiver = nullptr;
}

Mailbox::Post Mailbox::post() const {
    return [slot = slot_](std::function<void()> work) {
        const std::lock_guard guard(slot->mutex);
        if (slot->receiver != nullptr) {
            MainQueue::async(slot->receiver, std::move(work));
        }
    };
}

} // namespace platform
