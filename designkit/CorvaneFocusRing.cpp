#include "designkit/CorvaneFocusRing.h"

#include "designkit/Color.h"
#include "designkit/CorvaneReadingOrder.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr const char *focusRectProperty = "corvaneFocusRect";
constexpr const char *fromTheStartProperty = "corvaneFocusRingFromTheStart";
constexpr const char *ringName = "corvaneFocusRing";
// The corners of the widget the ring follows; a round control gets a round ring.
constexpr double largestCorner = 8;

bool takesTyping(const QWidget *widget) {
    return widget->testAttribute(Qt::WA_InputMethodEnabled);
}

// Where the ring goes around `widget`, in its coordinates.
QRect focusRectOf(const QWidget *widget) {
    const QVariant focusRect = widget->property(focusRectProperty);
    return focusRect.isValid() ? focusRect.toRect() : widget->rect();
}

void remember(QWidget *window, const char *name, QWidget *widget) {
    window->setProperty(name, QVariant::fromValue(QPointer<QWidget>(widget)));
}

QWidget *recalled(const QWidget *window, const char *name) {
    return window->property(name).value<QPointer<QWidget>>();
}

// Set on a widget once it has been told it is disabled (CorvaneFocusRing::isBeingDisabled).
constexpr const char *toldDisabledProperty = "corvaneToldDisabled";

// A cover that took the keyboard, and the control it took it from, by their window.
constexpr const char *coverProperty = "corvaneCoverOverFocus";
constexpr const char *coveredProperty = "corvaneControlUnderCover";

// A key that acts on the control that has the keyboard, rather than moving the keyboard
// (Tab), cancelling (Esc) or asking the window for a command (a function key, or a key held
// with Ctrl, Alt or Meta).
bool actsOnControl(const QKeyEvent &key) {
    if ((key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) !=
        Qt::NoModifier) {
        return false;
    }
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_unknown:
        return false;
    default:
        return !(key.key() >= Qt::Key_F1 && key.key() <= Qt::Key_F35);
    }
}

// The ring's rectangle around `target`, in `window`'s coordinates.
QRectF ringOf(const QWidget *target, const QWidget *window) {
    const QRect inTarget = focusRectOf(target);
    const QRectF edge(target->mapTo(window, inTarget.topLeft()), inTarget.size());
    const double outset = CorvaneFocusRing::outset;
    return edge.adjusted(-outset, -outset, outset, outset);
}

// Where the scroll views around `target` let it show, in `window`'s coordinates: cut by their
// viewports and the rows they leave out.
QRegion sightOf(const QWidget *target, const QWidget *window) {
    QRegion visible(window->rect());
    for (const QWidget *up = target->parentWidget(); up != nullptr && up != window;
         up = up->parentWidget()) {
        const auto *view = qobject_cast<const QAbstractScrollArea *>(up->parentWidget());
        if (view == nullptr || view->viewport() != up) {
            continue;
        }
        const QPoint origin = up->mapTo(window, QPoint(0, 0));
        // The ring of a control at the edge of what the view shows (a row of controls that
        // scrolls sideways, rows cut where one would show only in part) reaches past it.
        const QRect shown = up->mask().isEmpty() ? up->rect() : up->mask().boundingRect();
        const int room = static_cast<int>(std::ceil(CorvaneFocusRing::outset));
        visible &= QRegion(shown.adjusted(-room, -room, room, room)).translated(origin);
    }
    return visible;
}

// Whether the user can see `widget` now: shown, nothing lying over it, and in the sight of the
// views around it.
bool canBeSeen(const QWidget *widget) {
    if (widget->isWindow() || !widget->isVisible() ||
        CorvaneReadingOrder::isCovered(widget, focusRectOf(widget))) {
        return false;
    }
    const QWidget *window = widget->window();
    const QRect area = ringOf(widget, window).toAlignedRect() & window->rect();
    return !area.isEmpty() && sightOf(widget, window).intersects(area);
}

// Whether the ring shows around `focus` now, placed again for what lies over it and where it is
// scrolled to now (a panel may have come over it since it was placed).
bool ringShowsNow(QWidget *focus);
// `focus` cannot be seen: the keyboard leaves it for the first control of what lies over it,
// else for the window.
void leaveUnseen(QWidget *focus);

} // namespace

// What reaches a control from the keyboard, a press on a disabled control, and where the
// keyboard goes back to after a dialog, for the whole application.
class KeyGate : public QObject {
public:
    explicit KeyGate(QApplication *application) : QObject(application) {
        application->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            QWidget *focus = QApplication::focusWidget();
            auto *key = static_cast<QKeyEvent *>(event);
            if (focus != nullptr && watched == focus && event->type() == QEvent::KeyPress) {
                // The keyboard is in use: a dialog it opens is opened from where it is.
                remember(focus->window(), pressedProperty, nullptr);
            }
            if (auto *widget = qobject_cast<QWidget *>(watched);
                widget != nullptr && event->type() == QEvent::KeyPress &&
                (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
                (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == Qt::NoModifier) {
                // Tab shows where the keyboard is, also where it stays on the one control of
                // a window (Qt marks only a move).
                CorvaneFocusRing::keyboardMovedFocus(widget->window());
            }
            if (watched != focus || focus == nullptr || focus->isWindow() || !actsOnControl(*key) ||
                (focus->isEnabled() && ringShowsNow(focus))) {
                return false;
            }
            if (event->type() == QEvent::ShortcutOverride) {
                // Taken here, so that no shortcut of the window acts for the control either;
                // the press that follows goes nowhere.
                event->accept();
                return true;
            }
            if (!focus->isEnabled()) {
                // Disabled for a while (CorvaneReadingOrder): nothing around it takes the key.
                return true;
            }
            if (QWidget *window = focus->window(); !canBeSeen(focus)) {
                // Covered or scrolled out of sight, it has the keyboard no longer: the press
                // goes nowhere, the next acts on what the ring then shows.
                leaveUnseen(focus);
                CorvaneFocusRing::keyboardMovedFocus(window);
            } else if (!key->isAutoRepeat()) {
                CorvaneFocusRing::keyboardMovedFocus(window);
            }
            return true;
        }
        case QEvent::EnabledChange:
            if (auto *widget = qobject_cast<QWidget *>(watched);
                widget != nullptr &&
                (!widget->isEnabled() || widget->property(toldDisabledProperty).isValid())) {
                widget->setProperty(toldDisabledProperty, !widget->isEnabled());
            }
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (auto *pressed = qobject_cast<QWidget *>(watched);
                pressed != nullptr && !pressed->isWindow()) {
                if (!pressed->isEnabled()) {
                    if (QWidget *focus = pressed->window()->focusWidget(); focus != nullptr) {
                        focus->clearFocus();
                    }
                } else {
                    remember(pressed->window(), pressedProperty, pressed);
                }
            }
            return false;
        case QEvent::WindowBlocked:
            // A dialog opened over the window: by the control pressed last, unless the
            // keyboard was used since (then it is on the control that opened it already).
            if (auto *window = qobject_cast<QWidget *>(watched);
                window != nullptr && window->isWindow()) {
                remember(window, openerProperty, recalled(window, pressedProperty));
            }
            return false;
        case QEvent::WindowUnblocked:
            if (auto *window = qobject_cast<QWidget *>(watched);
                window != nullptr && window->isWindow()) {
                giveBack(window);
            }
            return false;
        default:
            return false;
        }
    }

private:
    static constexpr const char *pressedProperty = "corvanePressedControl";
    static constexpr const char *openerProperty = "corvaneDialogOpener";

    // The keyboard goes back to the control whose press opened the dialog (or the control
    // that holds what was pressed): not to wherever it was before.
    static void giveBack(QWidget *window) {
        QWidget *opener = recalled(window, openerProperty);
        remember(window, openerProperty, nullptr);
        while (opener != nullptr && opener != window &&
               (opener->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) {
            opener = opener->parentWidget();
        }
        if (opener != nullptr && opener != window && opener->isVisible() && opener->isEnabled()) {
            opener->setFocus(Qt::OtherFocusReason);
        }
    }
};

// Follows the application's focus: the ring of the focus widget's window goes where it is,
// for as long as it and the widgets around it move, and away when the focus leaves.
class FocusRingTracker : public QObject {
public:
    static FocusRingTracker *shared() {
        static FocusRingTracker *tracker = nullptr;
        if (tracker == nullptr && qApp != nullptr) {
            tracker = new FocusRingTracker(qApp);
        }
        return tracker;
    }

    void refresh() { follow(QApplication::focusWidget()); }
    // Places the ring again, around the same widget.
    void recheck() { place(); }

    // The keyboard leaves `from` for the first control of `cover` (the window, without either),
    // to come back from `cover` when it goes (CorvaneFocusRing::coverLeaves).
    static void handOver(QWidget *from, QWidget *cover) {
        QWidget *window = from->window();
        remember(window, coveredProperty, cover != nullptr ? from : nullptr);
        remember(window, coverProperty, cover);
        QWidget *to = window;
        if (cover != nullptr) {
            if (const std::vector<QWidget *> stops = CorvaneReadingOrder::tabStops(cover);
                !stops.empty()) {
                to = stops.front();
            }
        }
        to->setFocus(Qt::OtherFocusReason);
    }

    bool isShownAround(const QWidget *widget) const {
        return widget != nullptr && ring_ != nullptr && ring_->target_ == widget &&
               ring_->isVisible();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            if (watched == target_ || (target_ != nullptr && watched->isWidgetType() &&
                                       static_cast<QWidget *>(watched)->isAncestorOf(target_))) {
                place();
            }
            break;
        case QEvent::ChildAdded:
            // A later child of the window would lie over the ring.
            if (ring_ != nullptr && watched == ring_->parentWidget()) {
                ring_->raise();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    explicit FocusRingTracker(QObject *parent) : QObject(parent) {
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget *, QWidget *now) { follow(now); });
        new KeyGate(qApp);
    }

    void follow(QWidget *now) {
        for (const QPointer<QWidget> &watched : watched_) {
            if (watched != nullptr) {
                watched->removeEventFilter(this);
            }
        }
        watched_.clear();
        target_ = now;
        if (now != nullptr && !now->isWindow()) {
            for (QWidget *up = now; up != nullptr; up = up->parentWidget()) {
                up->installEventFilter(this);
                watched_.emplace_back(up);
                if (up->isWindow()) {
                    break;
                }
            }
        }
        place();
    }

    void place() {
        QWidget *target = target_;
        CorvaneFocusRing *ring = nullptr;
        if (target != nullptr && CorvaneFocusRing::showsAround(target) &&
            !CorvaneReadingOrder::isCovered(target, focusRectOf(target))) {
            QWidget *window = target->window();
            ring = window->findChild<CorvaneFocusRing *>(QString::fromUtf8(ringName),
                                                         Qt::FindDirectChildrenOnly);
            if (ring == nullptr) {
                ring = new CorvaneFocusRing(window);
            }
        }
        if (ring_ != nullptr && ring_ != ring) {
            ring_->follow(nullptr);
        }
        ring_ = ring;
        if (ring != nullptr) {
            ring->follow(target);
        }
    }

    QPointer<QWidget> target_;
    QPointer<CorvaneFocusRing> ring_;
    std::vector<QPointer<QWidget>> watched_;
};

namespace {

bool ringShowsNow(QWidget *focus) {
    if (FocusRingTracker *tracker = FocusRingTracker::shared()) {
        tracker->recheck();
        return tracker->isShownAround(focus);
    }
    return false;
}

void leaveUnseen(QWidget *focus) {
    FocusRingTracker::handOver(focus, CorvaneReadingOrder::coverOf(focus, focusRectOf(focus)));
}

} // namespace

CorvaneFocusRing::CorvaneFocusRing(QWidget *window) : QWidget(window) {
    setObjectName(QString::fromUtf8(ringName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void CorvaneFocusRing::install() {
    FocusRingTracker::shared();
}

bool CorvaneFocusRing::showsAround(const QWidget *widget) {
    if (widget == nullptr || widget->isWindow() || !widget->isVisible()) {
        return false;
    }
    const QWidget *window = widget->window();
    return takesTyping(widget) || window->testAttribute(Qt::WA_KeyboardFocusChange) ||
           window->property(fromTheStartProperty).toBool();
}

void CorvaneFocusRing::showFromTheStart(QWidget *window) {
    window->setProperty(fromTheStartProperty, true);
    if (FocusRingTracker *tracker = FocusRingTracker::shared()) {
        tracker->refresh();
    }
}

bool CorvaneFocusRing::isShownAround(const QWidget *widget) {
    const FocusRingTracker *tracker = FocusRingTracker::shared();
    return tracker != nullptr && tracker->isShownAround(widget);
}

bool CorvaneFocusRing::isBeingDisabled(const QWidget *widget) {
    // Qt asks for the keyboard to move on before it tells the widget.
    return !widget->isEnabled() && !widget->property(toldDisabledProperty).toBool();
}

void CorvaneFocusRing::keyboardMovedFocus(QWidget *window) {
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    if (FocusRingTracker *tracker = FocusRingTracker::shared()) {
        tracker->refresh();
    }
}

void CorvaneFocusRing::coverComes(QWidget *cover, const QRect &area) {
    QWidget *parent = cover->parentWidget();
    QWidget *focus = parent != nullptr ? parent->window()->focusWidget() : nullptr;
    if (focus == nullptr || focus->isWindow() || focus == cover || cover->isAncestorOf(focus) ||
        !parent->isAncestorOf(focus) ||
        !area.contains(focus->mapTo(parent, focusRectOf(focus).center()))) {
        return;
    }
    FocusRingTracker::handOver(focus, cover);
}

void CorvaneFocusRing::coverLeaves(QWidget *cover) {
    QWidget *window = cover->window();
    if (recalled(window, coverProperty) != cover) {
        return;
    }
    QWidget *control = recalled(window, coveredProperty);
    remember(window, coverProperty, nullptr);
    remember(window, coveredProperty, nullptr);
    // Unless the user has taken the keyboard elsewhere meanwhile.
    const QWidget *focus = window->focusWidget();
    const bool inCover =
        focus == nullptr || focus == window || focus == cover || cover->isAncestorOf(focus);
    if (control != nullptr && inCover && control->isVisible() && control->isEnabled()) {
        control->setFocus(Qt::OtherFocusReason);
    }
}

void CorvaneFocusRing::setFocusRect(QWidget *widget, const QRect &rect) {
    if (widget->property(focusRectProperty).toRect() == rect) {
        return;
    }
    widget->setProperty(focusRectProperty, rect);
    if (widget->hasFocus()) {
        if (FocusRingTracker *tracker = FocusRingTracker::shared()) {
            tracker->refresh();
        }
    }
}

void CorvaneFocusRing::follow(QWidget *target) {
    target_ = target;
    QWidget *window = parentWidget();
    if (target == nullptr || window == nullptr || !target->isVisible()) {
        hide();
        return;
    }
    ring_ = ringOf(target, window);
    const QRectF edge = ring_.adjusted(outset, outset, -outset, -outset);
    radius_ = std::min(largestCorner, std::min(edge.width(), edge.height()) / 2) + outset;
    // Cut where a scroll view cuts the widget.
    const QRegion visible = sightOf(target, window);
    const QRect area = ring_.toAlignedRect() & window->rect();
    if (area.isEmpty() || !visible.intersects(area)) {
        hide();
        return;
    }
    setGeometry(area);
    clip_ = visible.translated(-area.topLeft());
    raise();
    show();
    update();
}

void CorvaneFocusRing::paintEvent(QPaintEvent *) {
    if (target_ == nullptr) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRegion(clip_);
    painter.setBrush(Qt::NoBrush);
    const QRectF ring = ring_.translated(-QPointF(pos()));
    // Each band stroked along its middle, from the outside in.
    const auto band = [&painter, &ring, this](double from, double width, const QColor &colour) {
        const double inset = from + width / 2;
        painter.setPen(QPen(colour, width));
        painter.drawRoundedRect(ring.adjusted(inset, inset, -inset, -inset),
                                std::max(0.0, radius_ - inset), std::max(0.0, radius_ - inset));
    };
    band(0, contourWidth, QColor::fromRgbF(0, 0, 0, 0.85f));
    band(contourWidth, accentWidth, Color::corvaneAccent());
    band(contourWidth + accentWidth, contourWidth, QColor::fromRgbF(1, 1, 1, 0.95f));
}

} // namespace corvane
