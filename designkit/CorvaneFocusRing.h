#pragma once

#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <vector>

namespace corvane {

// Where the keyboard is, seen: a ring around the widget that has the keyboard focus, drawn
// over its window in the accent colour between a dark and a light contour, so that it reads on
// the dark glass of every appearance, on light grounds and on whatever a translucent window
// lets through. It
// shows once the keyboard has moved the focus in that window (Tab, Shift+Tab, a shortcut or
// the arrows of a group of controls), and always around a field that takes typing; the mouse
// alone shows none on a button. It follows the widget as it moves, scrolls or resizes, and is
// cut where a scroll view around it cuts the widget; it shows nowhere while something else
// lies over the widget (CorvaneReadingOrder::isCovered).
//
// No key acts on what cannot be seen: a key that would act on the control that has the
// keyboard reaches it only while its ring shows, as it is placed when the key comes. Without
// the ring the key goes nowhere and the ring comes, so that the next key acts on what the user
// sees: around the control where it can be seen, else around the first control of what lies
// over it (or nowhere: the window takes the keyboard), which has the keyboard from then on. A
// floating panel that comes over the control that has the keyboard takes it at once, as a
// dialog that opens does, and gives it back when it goes (coverComes(), coverLeaves()). Tab and
// Shift+Tab, Esc, the function keys and the keys held with Ctrl, Alt or Meta (the windows'
// commands) pass as they are. A press on a control that is disabled takes the keyboard from
// wherever it was: what is typed then goes nowhere. When a dialog that a press of the mouse opened
// closes (a file dialog, a question), the keyboard goes back to the control pressed, not to
// wherever it was before.
//
// One ring serves the application: install() (idempotent) starts it, and installPalette()
// and every window of the host call it.
class CorvaneFocusRing : public QWidget {
    Q_OBJECT

public:
    // The ring lies wholly outside the widget's edge, a point clear of it (never over its
    // letters): from the outside in, a dark contour, the accent band and a light contour, so
    // that on any ground, the light status bar of Soft as the dark glass, one of them stands
    // out from what lies under it by 3:1 at least all round.
    static constexpr double gap = 1;
    static constexpr double contourWidth = 1;
    static constexpr double accentWidth = 2;
    static constexpr double outset = gap + 2 * contourWidth + accentWidth;

    static void install();
    // Whether the ring shows around `widget` when it has the focus.
    static bool showsAround(const QWidget *widget);
    // Whether the ring is on screen around `widget` now: it has the keyboard, the ring shows
    // around it and is not cut away, and nothing lies over it.
    static bool isShownAround(const QWidget *widget);
    // The keyboard moved the focus in `window` (a group of controls that moves it with its
    // arrows says so): rings show there from now on.
    static void keyboardMovedFocus(QWidget *window);
    // Rings show in `window` from the start, whatever moved the focus: a question whose
    // answer the keyboard gives (its default button seen, and taking Space or Return).
    static void showFromTheStart(QWidget *window);
    // `cover` (a floating panel) comes over the controls of its parent, to lie at `area` (in
    // its parent's coordinates) once it is in place: the control that has the keyboard, where
    // its middle lies under that area, hands it to cover's first control (the window, without
    // one), and has it back when cover leaves.
    static void coverComes(QWidget *cover, const QRect &area);
    // `cover` has gone out of the way: the keyboard, where it is in cover or nowhere, goes back to
    // the control cover took it from.
    static void coverLeaves(QWidget *cover);
    // Whether `widget`, which has the keyboard, is being disabled now: Qt asks its window to
    // move the keyboard on, which the window's reading order declines (CorvaneReadingOrder).
    static bool isBeingDisabled(const QWidget *widget);
    // Where the ring goes around a widget that is more than its control (a chip with room
    // around it): a rectangle in the widget's coordinates. The ring follows a change.
    static void setFocusRect(QWidget *widget, const QRect &rect);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class FocusRingTracker;
    explicit CorvaneFocusRing(QWidget *window);
    void follow(QWidget *target);

    QPointer<QWidget> target_;
    QRectF ring_;
    double radius_ = 0;
    QRegion clip_;
};

} // namespace corvane
