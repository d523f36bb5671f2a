#include "designkit/CorvaneReadingOrder.h"

#include "designkit/CorvaneFocusRing.h"
#include "designkit/CorvaneScrollArea.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>
#include <optional>

namespace corvane {

namespace {

constexpr const char *orderName = "corvaneReadingOrder";
constexpr const char *guestsName = "corvaneReadAfter";

// The order a container names for its children.
class NamedOrder : public QObject {
public:
    explicit NamedOrder(QObject *parent) : QObject(parent) {
        setObjectName(QString::fromUtf8(orderName));
    }
    std::vector<QPointer<QWidget>> children;
};

// The widgets read right after their anchor, held by the anchor.
class Guests : public QObject {
public:
    explicit Guests(QObject *parent) : QObject(parent) {
        setObjectName(QString::fromUtf8(guestsName));
    }
    std::vector<QPointer<QWidget>> widgets;
};

const Guests *guestsOf(const QWidget *anchor) {
    return anchor->findChild<Guests *>(QString::fromUtf8(guestsName), Qt::FindDirectChildrenOnly);
}

// Read after its anchor rather than in its place.
bool readsElsewhere(const QWidget *widget) {
    const auto anchor = widget->property(guestsName).value<QPointer<QWidget>>();
    return anchor != nullptr && anchor->isVisible();
}

bool isStop(const QWidget *widget) {
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

void addLaidOut(const QLayout *layout, const QWidget *container, std::vector<QWidget *> &ordered) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget(); widget != nullptr) {
            if (widget->parentWidget() == container) {
                ordered.push_back(widget);
            }
        } else if (const QLayout *nested = item->layout()) {
            addLaidOut(nested, container, ordered);
        }
    }
}

std::vector<QWidget *> childrenInOrder(const QWidget *container) {
    std::vector<QWidget *> ordered;
    if (const auto *named = container->findChild<NamedOrder *>(QString::fromUtf8(orderName),
                                                               Qt::FindDirectChildrenOnly)) {
        for (const QPointer<QWidget> &child : named->children) {
            if (child != nullptr && child->parentWidget() == container) {
                ordered.push_back(child);
            }
        }
    }
    if (container->layout() != nullptr) {
        addLaidOut(container->layout(), container, ordered);
    }
    for (QObject *object : container->children()) {
        if (object->isWidgetType()) {
            ordered.push_back(static_cast<QWidget *>(object));
        }
    }
    // Each once, where it came first.
    std::vector<QWidget *> unique;
    for (QWidget *widget : ordered) {
        if (std::ranges::find(unique, widget) == unique.end()) {
            unique.push_back(widget);
        }
    }
    return unique;
}

// Every shown, enabled widget under `container` in reading order, each with whether it is a
// stop; a stop's own children are not read.
struct Read {
    QWidget *widget;
    bool stop;
};

void readOne(QWidget *widget, std::vector<Read> &out);

void read(const QWidget *container, std::vector<Read> &out) {
    for (QWidget *child : childrenInOrder(container)) {
        if (!readsElsewhere(child)) {
            readOne(child, out);
        }
    }
}

void readOne(QWidget *widget, std::vector<Read> &out) {
    if (widget->isWindow() || widget->isHidden()) {
        return;
    }
    if (!widget->isEnabled()) {
        // No stop, nor what it holds; read only for its place, where the keyboard may be.
        out.push_back({widget, false});
        return;
    }
    const bool stop = isStop(widget);
    if (!(stop && CorvaneReadingOrder::isCovered(widget))) {
        out.push_back({widget, stop});
        if (!stop) {
            read(widget, out);
        }
    }
    if (const Guests *guests = guestsOf(widget)) {
        for (const QPointer<QWidget> &guest : guests->widgets) {
            if (guest != nullptr) {
                readOne(guest, out);
            }
        }
    }
}

} // namespace

std::vector<QWidget *> CorvaneReadingOrder::tabStops(const QWidget *root) {
    std::vector<Read> all;
    read(root, all);
    std::vector<QWidget *> stops;
    for (const Read &entry : all) {
        if (entry.stop) {
            stops.push_back(entry.widget);
        }
    }
    return stops;
}

bool CorvaneReadingOrder::focusNext(QWidget *root, bool next) {
    // The window's own: it may be asked while another window is active (a dialog closing).
    const QWidget *focus = root->window()->focusWidget();
    if (focus != nullptr && !focus->isEnabled() && root->isAncestorOf(focus) &&
        CorvaneFocusRing::isBeingDisabled(focus)) {
        // Asked as the control that has the keyboard is disabled (a button while the work it
        // started runs): it keeps the keyboard, no key reaching it, and acts again on the next
        // key once enabled, rather than the keyboard jumping to a control the user never chose.
        return true;
    }
    std::vector<Read> all;
    read(root, all);
    if (std::ranges::none_of(all, &Read::stop)) {
        return false;
    }
    // Where the keyboard is: the deepest widget read that is the focus widget or holds it.
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < all.size(); ++i) {
        QWidget *widget = all[i].widget;
        if (focus != nullptr &&
            (widget == focus || widget->isAncestorOf(focus) || widget->focusProxy() == focus)) {
            at = i;
        }
    }
    std::optional<std::size_t> found;
    if (next) {
        for (std::size_t i = at ? *at + 1 : 0; i < all.size() && !found; ++i) {
            if (all[i].stop) {
                found = i;
            }
        }
        for (std::size_t i = 0; !found; ++i) {
            if (all[i].stop) {
                found = i;
            }
        }
    } else {
        for (std::size_t i = at.value_or(all.size()); i-- > 0 && !found;) {
            if (all[i].stop) {
                found = i;
            }
        }
        for (std::size_t i = all.size(); !found && i-- > 0;) {
            if (all[i].stop) {
                found = i;
            }
        }
    }
    QWidget *target = all[*found].widget;
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    scrollIntoView(target);
    return true;
}

void CorvaneReadingOrder::setReadingOrder(QWidget *container,
                                          const std::vector<QWidget *> &children) {
    auto *named = container->findChild<NamedOrder *>(QString::fromUtf8(orderName),
                                                     Qt::FindDirectChildrenOnly);
    if (named == nullptr) {
        named = new NamedOrder(container);
    }
    named->children.assign(children.begin(), children.end());
}

bool CorvaneReadingOrder::isCovered(const QWidget *widget, const QRect &inWidget) {
    return coverOf(widget, inWidget) != nullptr;
}

QWidget *CorvaneReadingOrder::coverOf(const QWidget *widget, const QRect &inWidget) {
    QPoint middle = (inWidget.isValid() ? inWidget : widget->rect()).center();
    for (const QWidget *up = widget; up != nullptr && !up->isWindow(); up = up->parentWidget()) {
        const QWidget *parent = up->parentWidget();
        if (parent == nullptr) {
            break;
        }
        if (qobject_cast<const QAbstractScrollArea *>(parent) != nullptr) {
            // Out of the view's sight it is only scrolled away: where Tab would scroll it to,
            // the view's own bars and corners are no cover.
            const QRect sight = up->rect().adjusted(0, 0, -1, -1);
            middle = up->mapToParent(QPoint(std::clamp(middle.x(), sight.left(), sight.right()),
                                            std::clamp(middle.y(), sight.top(), sight.bottom())));
            continue;
        }
        middle = up->mapToParent(middle);
        // Siblings are kept in the order they are drawn: those after it lie over it.
        const QObjectList &siblings = parent->children();
        for (qsizetype i = siblings.indexOf(up) + 1; i < siblings.size(); ++i) {
            auto *over = qobject_cast<QWidget *>(siblings[i]);
            if (over != nullptr && !over->isWindow() && !over->isHidden() &&
                !over->testAttribute(Qt::WA_TransparentForMouseEvents) && !isStop(over) &&
                over->geometry().contains(middle)) {
                return over;
            }
        }
    }
    return nullptr;
}

void CorvaneReadingOrder::readAfter(QWidget *widget, QWidget *anchor) {
    auto *guests =
        anchor->findChild<Guests *>(QString::fromUtf8(guestsName), Qt::FindDirectChildrenOnly);
    if (guests == nullptr) {
        guests = new Guests(anchor);
    }
    guests->widgets.emplace_back(widget);
    widget->setProperty(guestsName, QVariant::fromValue(QPointer<QWidget>(anchor)));
}

void CorvaneReadingOrder::scrollIntoView(QWidget *widget) {
    // A little room around it, so that it is not flush with the edge it came in at.
    constexpr int margin = 8;
    // From the innermost view out: each shows the part of its content that holds the widget.
    for (QWidget *up = widget->parentWidget(); up != nullptr && !up->isWindow();
         up = up->parentWidget()) {
        if (auto *kit = qobject_cast<CorvaneScrollArea *>(up)) {
            kit->showWidget(widget);
        } else if (auto *view = qobject_cast<QScrollArea *>(up);
                   view != nullptr && view->widget() != nullptr &&
                   view->widget()->isAncestorOf(widget)) {
            view->ensureWidgetVisible(widget, margin, margin);
        }
    }
}

} // namespace corvane
