#pragma once

#include <QWidget>

#include <vector>

namespace corvane {

// The order in which Tab reaches the controls of a window: the order a reader meets them,
// worked out from the widgets as they stand whenever Tab is pressed, so that a part made anew
// (a list built again, a panel opened) takes its place where it shows rather than at the end.
// A widget's children are read in its layout's order, then those outside the layout in the
// order they were added, unless the widget names its own order (setReadingOrder: children
// laid over one another, or side by side without a layout). A control that takes Tab is one
// stop, its own children not read; hidden and disabled ones are passed over, and so are those
// that something else lies over (isCovered: a floating sidebar over the editor).
//
// A window uses it by handing Tab to it:
//
//     bool MyWindow::focusNextPrevChild(bool next) {
//         return corvane::CorvaneReadingOrder::focusNext(this, next);
//     }
//
// The control reached is scrolled into view in every scroll view around it.
class CorvaneReadingOrder {
public:
    // The Tab stops of `root`, in reading order.
    static std::vector<QWidget *> tabStops(const QWidget *root);
    // Moves the keyboard from the focus widget to the next stop (or the previous one), round
    // to the first (or last) at the end. False when `root` has no stop.
    static bool focusNext(QWidget *root, bool next);
    // `container`'s children are read in this order, those it leaves out after them.
    static void setReadingOrder(QWidget *container, const std::vector<QWidget *> &children);
    // `widget` is read right after `anchor` and what it holds, not in its own place, while
    // `anchor` is shown: a button laid over the end of another part's row of controls.
    static void readAfter(QWidget *widget, QWidget *anchor);
    // Scrolls every scroll view around `widget` to show it.
    static void scrollIntoView(QWidget *widget);
    // Whether another widget lies over the middle of `widget` (of `inWidget`, a rectangle in
    // its coordinates, when given): a later sibling of it or of a widget around it, shown and
    // taking the pointer there. Controls laid over one another as one group (chips on a
    // canvas) do not cover each other: each is reached in turn. What a scroll view leaves out
    // of sight is not covered: Tab scrolls it into view.
    static bool isCovered(const QWidget *widget, const QRect &inWidget = {});
    // What lies over `widget` (isCovered): the later sibling of it, or of a widget around it,
    // that takes the pointer at its middle; nothing where nothing does.
    static QWidget *coverOf(const QWidget *widget, const QRect &inWidget = {});
};

} // namespace corvane
