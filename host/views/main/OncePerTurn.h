#pragma once

#include "platform/runtime/MainQueue.h"

#include <QObject>

#include <functional>
#include <utility>

namespace tandrel {

// A view's following of the state, done once per turn of the event loop however many changes
// came in it (a thousand libraries read one after another), and at once for whoever looks at
// what it builds before that turn has come. A member of the view it works for (`context`).
class OncePerTurn {
public:
    OncePerTurn(QObject *context, std::function<void()> work)
        : context_(context), work_(std::move(work)) {}
    OncePerTurn(const OncePerTurn &) = delete;
    OncePerTurn &operator=(const OncePerTurn &) = delete;

    // The work on the next turn; every ask before it comes is the same ask.
    void ask() {
        if (asked_) {
            return;
        }
        asked_ = true;
        platform::MainQueue::async(context_, [this] { runIfAsked(); });
    }
    // The work asked for, now rather than on its turn.
    void runIfAsked() {
        if (asked_) {
            run();
        }
    }
    // The work now, asked for or not: it answers the ask there is.
    void run() {
        asked_ = false;
        work_();
    }

private:
    QObject *context_;
    std::function<void()> work_;
    bool asked_ = false;
};

} // namespace tandrel
