#pragma once

#include <QString>

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace tandrel {

// A question asked before what cannot be undone: a preset reset or deleted, a library or
// elements removed.
struct Confirmation {
    QString title;
    // What it ends, plain text.
    QString message;
    // The button that goes ahead: "Reset", "Delete", "Remove".
    QString action;

    // Asks `question` over `parent` without blocking and hands the answer (true to go ahead)
    // to `answer` once the user has chosen; never when `parent` went first.
    using Ask = std::function<void(QWidget *parent, const Confirmation &question,
                                   std::function<void(bool confirmed)> answer)>;

    // The question in bold over the message, the action in the destructive red and "Cancel",
    // the default, which Space, Return and Esc choose; window-modal, its keyboard seen from
    // the start.
    static std::unique_ptr<QMessageBox> box(QWidget *parent, const Confirmation &question);
    // Asks with box().
    static Ask standard();
};

} // namespace tandrel
