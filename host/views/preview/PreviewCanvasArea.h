#pragma once

#include "core/support/Uuid.h"
#include "host/views/preview/ChipStack.h"
#include "host/views/preview/DragMath.h"
#include "host/views/preview/PreviewChipView.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "designkit/CorvaneTooltipPill.h"

class QAbstractButton;

namespace platform {
class SerialWorker;
}

namespace tandrel {

// The position preview's picture, sized at the frame's aspect by its canvas: the frame in
// black, the visible picture lightly lit and outlined when it is a crop, the reference grid
// over the visible picture and the snap guides across the whole area; over them the element
// chips (PreviewChipView), each the effect's box with its text as the effect draws it, in the
// render's stacking order, the selected ones above the rest with their outline.
//
// Where boxes meet, the burn-in's texts will collide: those places are hatched in orange over
// the chips below the selected ones, and over a selected chip its own are outlined; the
// pointer resting on a chip shows its whole text and names the chips it overlaps. Nothing is
// moved apart to be read.
//
// The mouse: a click takes the chip drawn on top where it lands (Shift extends the
// selection); a press that moves two points or more drags that chip, the selection with it
// when it is selected, with axis lock (Shift), grid and guide snapping (Option frees it), and
// commits when let go.
//
// The keyboard: the area is one Tab stop, the kit's ring round it while it has the keyboard,
// and the keys act on the selection, which its outline shows. Space or Return selects the
// next chip in preset order (Shift: the one before), Escape selects none, the arrows move the
// selection a point at a time (ten with Shift), without snapping, committed once the key is
// let go, and Delete or Backspace removes the selected elements. A selected chip's centring buttons
// and close button stand on its corners, beside the area (in its parent), its centring buttons
// after the area in Tab's order.
class PreviewCanvasArea : public QWidget {
    Q_OBJECT

public:
    struct Picture {
        QRectF frame;
        QRectF visible;
        bool showGrid = false;
        int gridDivisions = 3;
        std::optional<double> guideX;
        std::optional<double> guideY;
    };

    struct Callbacks {
        // A click, the first move of a drag on an unselected chip or with Shift held, or Space.
        std::function<void(const Uuid &, bool extend)> onSelect;
        // Escape: nothing selected.
        std::function<void()> onSelectNone;
        // The guide lines of a drag, in the area's coordinates; nothing hides a line.
        std::function<void(std::optional<double> guideX, std::optional<double> guideY)>
            onGuideChange;
        // A drag or the arrows' move ended, or a centring button: the element's position
        // change in fractions (the canvas moves the selection with a selected element).
        std::function<void(const Uuid &, double deltaX, double deltaY)> onCommitPosition;
        // The close button of a selected chip.
        std::function<void(const Uuid &)> onRemove;
        // Delete or Backspace on the area.
        std::function<void()> onRemoveSelection;
    };
    // The keys held now, asked at every evaluation (the desktop's state, or a test's).
    using ModifierSource = std::function<Qt::KeyboardModifiers()>;

    // A press that moves less than this is a click.
    static constexpr double dragThreshold = 2;
    // The step of an arrow key, in points, and with Shift.
    static constexpr double nudgePoints = 1;
    static constexpr double largeNudgePoints = 10;
    // The selected chip's outline, outside its box.
    static constexpr double outlineWidth = 2;

    explicit PreviewCanvasArea(QWidget *parent = nullptr);
    ~PreviewCanvasArea() override;

    void setCallbacks(Callbacks callbacks, ModifierSource modifiers);
    // Where a crowded canvas has the chips below the selection drawn into one picture (the
    // chips' texts' worker): the window then draws that picture, the selected chips over it,
    // rather than each chip. Without one, every chip is drawn on the window's thread.
    void setComposer(std::shared_ptr<platform::SerialWorker> worker) {
        composer_ = std::move(worker);
    }
    // Whether a picture of the chips below the selection is being drawn on the worker.
    bool isComposing() const { return composing_; }
    // Runs before the picture is painted, takes the mouse or the keys, or is asked about its
    // chips: the canvas hands over the chips as the state has them now.
    void setSettle(std::function<void()> settle) { settle_ = std::move(settle); }

    void setPicture(Picture picture);
    const Picture &picture() const { return picture_; }

    // The chips shown, in preset order; the canvas keeps them and hands them again whenever
    // one changes. `keyboardChip` is the one the keys act on (the primary selection).
    void setChips(std::vector<const PreviewChipView *> chips,
                  std::optional<Uuid> keyboardChip = std::nullopt);
    const std::vector<const PreviewChipView *> &chips() const { return chips_; }
    // The same chips, some of them selected or no longer selected: stacked again.
    void reselect(std::optional<Uuid> keyboardChip);
    // The chip the arrows move and Space starts from changed alone (the primary selection
    // within the selection).
    void setKeyboardChip(std::optional<Uuid> keyboardChip);
    // The chips as drawn now, a drag in progress included, in preset order.
    const ChipStack &stack() const;
    // The chip drawn on top at `point` (the area's coordinates), if any.
    const PreviewChipView *chipAt(QPointF point) const;
    // Where a chip is drawn now: its box, or where a drag in progress has taken it; empty for
    // a chip not drawn.
    QRectF drawnBox(const Uuid &elementID) const;
    bool isDragInProgress() const;
    // The chips a chip's box meets, in preset order.
    std::vector<const PreviewChipView *> overlapping(const Uuid &elementID) const;
    // What the pointer resting on a chip shows: its whole text, and the chips it overlaps.
    QString hoverText(const Uuid &elementID) const;
    // The texts a chip's overlaps in the burn-in, named ("Overlaps “Reel:” and “TC:” in the
    // burn-in"); empty where it overlaps none.
    QString overlapText(const Uuid &elementID) const;
    // The pill the pointer's rest on a chip shows; nullptr until first shown.
    corvane::CorvaneTooltipPill *hoverPill() const { return pill_; }

    // A selected chip's buttons, beside the area; nullptr for a chip not selected.
    QWidget *centringToolbar(const Uuid &elementID) const;
    QAbstractButton *centreHorizontallyButton(const Uuid &elementID) const;
    QAbstractButton *centreVerticallyButton(const Uuid &elementID) const;
    QAbstractButton *removeButton(const Uuid &elementID) const;
    // The Tab stops the area makes: itself, then the selected chips' centring buttons.
    std::vector<QWidget *> readingOrder() const;

signals:
    void resized();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Controls;
    // A press on a chip that may become a click or a drag, or the arrows' move of a chip.
    struct Press {
        Uuid id;
        QPointF at = {};
        bool dragging = false;
        bool nudging = false;
        bool selectedThisDrag = false;
        QSizeF translation{0, 0};
    };

    const PreviewChipView *chip(const Uuid &elementID) const;
    void settle() const;
    // As drawnBox() and chipAt(), for the area's own work: with the chips it has.
    QRectF boxNow(const Uuid &elementID) const;
    const PreviewChipView *topAt(QPointF point) const;
    DragModifiers modifiers() const;
    std::optional<DragMath::Result> resolvedDrag() const;
    // The chips' boxes as drawn now, the stack and the hatch of their overlaps; the buttons of
    // the selected chips and the keyboard's ring follow.
    void restack();
    void placeControls();
    Controls &controlsFor(const PreviewChipView &chip);
    void reportGuides(std::optional<double> guideX, std::optional<double> guideY);
    void commitDrag();
    void cancelDrag();
    // The pointer rests on `chip` now (nothing: on none).
    void hover(const PreviewChipView *chip);
    void showHover();
    void hideHover();

    // The chips below the selection drawn into one picture on the worker, and what each chip
    // was then: where it differs from the chips now, the window draws the chips themselves.
    struct Composed {
        struct Entry {
            Uuid id;
            QRectF box;
            qint64 image = 0;
            // Drawn into the picture: not selected, and drawn somewhere.
            bool drawn = false;
            // Drawn as a text of the burn-in, or marked as one it never shows.
            bool burnsIn = true;
            bool operator==(const Entry &) const = default;
        };
        std::vector<Entry> entries;
        QSize pixels;
        double ratio = 0;
        QImage image;
    };
    std::vector<Composed::Entry> composedEntries() const;
    // Where the picture composed last differs from `now`, the chips below the selection now;
    // nothing where it cannot stand for them (another size or order, or many chips changed).
    // `shared`: whether it shows any chip shown now.
    std::optional<QRegion> composedStaleness(const std::vector<Composed::Entry> &now,
                                             bool &shared) const;
    void compose(std::vector<Composed::Entry> entries, QSize pixels, double ratio);

    Picture picture_;
    std::function<void()> settle_;
    Callbacks callbacks_;
    ModifierSource modifierSource_;
    std::vector<const PreviewChipView *> chips_;
    std::unordered_map<Uuid, std::size_t> indexOf_;
    std::optional<Uuid> keyboardChip_;
    ChipStack stack_{{}};
    QImage hatch_;
    bool hatchStale_ = true;
    // Whether the chips of stack_ are those last drawn, with their pictures: then a change of
    // stack is drawn again only where it shows.
    bool drawnChips_ = false;

    std::optional<Press> press_;
    std::optional<double> guideX_;
    std::optional<double> guideY_;

    std::map<Uuid, std::unique_ptr<Controls>> controls_;

    std::optional<Uuid> hovered_;
    // Counts the pointer's rests and presses: a delay that ran out after another shows nothing.
    unsigned hoverGeneration_ = 0;
    QPointer<corvane::CorvaneTooltipPill> pill_;

    std::shared_ptr<platform::SerialWorker> composer_;
    Composed composed_;
    bool composing_ = false;
    // Whether a paint left the chips below the selection out until their picture comes.
    bool leftOut_ = false;
};

} // namespace tandrel
