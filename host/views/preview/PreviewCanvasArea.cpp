#include "host/views/preview/PreviewCanvasArea.h"

#include "designkit/Color.h"
#include "designkit/CorvaneClock.h"
#include "designkit/CorvaneReadingOrder.h"
#include "designkit/CorvaneSymbolButton.h"
#include "designkit/CorvaneSymbols.h"
#include "designkit/CorvaneTooltipPill.h"
#include "designkit/CorvaneTooltipPositioning.h"
#include "designkit/Palette.h"
#include "designkit/TextElision.h"
#include "host/views/common/QtText.h"
#include "host/views/preview/ChipLayout.h"
#include "host/views/preview/PreviewGeometry.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/SerialWorker.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <utility>

namespace tandrel {

namespace {

// The close button's symbol, and the centring symbols'.
constexpr double closeSymbolSize = 13;
constexpr double toolbarSymbolSize = 11;
// How many of the chips a chip overlaps its hover names.
constexpr std::size_t namedOverlaps = 3;
// How a chip the burn-in never shows is drawn: faint.
constexpr double notDrawnOpacity = 0.4;
// With more chips selected than this, their buttons stand where they do without looking for
// room off the other chips.
constexpr std::size_t maximumClearedSelection = 16;
// A selected chip outlines where others meet it when they are no more than this.
constexpr std::size_t outlinedOverlaps = 6;
// With more chips changed than this, the whole area is drawn again rather than around each.
constexpr std::size_t maximumRedrawnChips = 32;
// The area's corners.
constexpr double cornerRadius = 6;
// With more chips below the selection than this, they are drawn into one picture on the
// worker, and the window draws that picture: a crowded canvas then costs the window its area,
// not its area as many times as chips lie on one another.
constexpr std::size_t composedFrom = 64;

QColor white(double opacity) {
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}

QPen stroke(const QColor &colour, double width) {
    QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

void strokeLines(QPainter &painter, const std::vector<QLineF> &lines, const QPen &pen) {
    if (lines.empty()) {
        return;
    }
    QPainterPath path;
    for (const QLineF &line : lines) {
        path.moveTo(line.p1());
        path.lineTo(line.p2());
    }
    painter.strokePath(path, pen);
}

// Where the burn-in's texts collide: the mask's pixels edged in orange and crossed by thin
// stripes, the texts under them still to be read. A stripe is a line of orange beside a line
// of black: whatever colour a chip has, one of the two stands out from it by 3:1 at least
// (orange alone nearly vanishes on an orange chip, black on a dark one).
QImage hatchOf(const QImage &mask, double ratio) {
    QImage hatch(mask.size(), QImage::Format_ARGB32_Premultiplied);
    hatch.fill(Qt::transparent);
    const auto premultiplied = [](const QColor &colour, double opacity) {
        const auto channel = [opacity](int value) {
            return static_cast<uint>(std::lround(value * opacity));
        };
        return (channel(255) << 24) | (channel(colour.red()) << 16) |
               (channel(colour.green()) << 8) | channel(colour.blue());
    };
    const QColor orange = corvane::Color::orange();
    const uint edge = premultiplied(orange, 0.9);
    const uint stripe = premultiplied(orange, 1);
    const uint shade = premultiplied(corvane::Color::black(), 1);
    const uint tint = premultiplied(orange, 0.12);
    const int spacing = std::max(4, static_cast<int>(std::lround(6 * ratio)));
    const int width = mask.width();
    const int height = mask.height();
    for (int y = 0; y < height; ++y) {
        const uchar *row = mask.constScanLine(y);
        const uchar *above = y > 0 ? mask.constScanLine(y - 1) : nullptr;
        const uchar *below = y + 1 < height ? mask.constScanLine(y + 1) : nullptr;
        auto *out = reinterpret_cast<uint *>(hatch.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (row[x] == 0) {
                continue;
            }
            const bool border = x == 0 || row[x - 1] == 0 || x + 1 == width || row[x + 1] == 0 ||
                                above == nullptr || above[x] == 0 || below == nullptr ||
                                below[x] == 0;
            const int along = (x + y) % spacing;
            out[x] = border ? edge : along == 0 ? stripe : along == 1 ? shade : tint;
        }
    }
    hatch.setDevicePixelRatio(ratio);
    return hatch;
}

bool isRemoveKey(const QKeyEvent &key) {
    return (key.key() == Qt::Key_Delete || key.key() == Qt::Key_Backspace) &&
           (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

std::optional<QSizeF> arrowDirection(int key) {
    switch (key) {
    case Qt::Key_Left:
        return QSizeF(-1, 0);
    case Qt::Key_Right:
        return QSizeF(1, 0);
    case Qt::Key_Up:
        return QSizeF(0, -1);
    case Qt::Key_Down:
        return QSizeF(0, 1);
    default:
        return std::nullopt;
    }
}

bool isSelectKey(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

// "xmark.circle.fill": the white mark on a red disc.
class RemoveButton : public QAbstractButton {
public:
    explicit RemoveButton(QWidget *parent) : QAbstractButton(parent) {
        const int side =
            static_cast<int>(std::ceil(corvane::CorvaneSymbols::side(closeSymbolSize)));
        setFixedSize(side, side);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QStringLiteral("Remove Element"));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        if (isDown()) {
            painter.setOpacity(0.5);
        }
        corvane::CorvaneSymbols::paint(painter, QRectF(rect()), QStringLiteral("xmark.circle.fill"),
                                       QFont::Normal, corvane::Color::white(),
                                       corvane::Color::red());
    }
};

// The two centring buttons on a dark rounded plate.
class CentringToolbar : public QWidget {
public:
    explicit CentringToolbar(QWidget *parent) : QWidget(parent) {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(3, 3, 3, 3);
        layout->setSpacing(4);
        horizontally = button(QStringLiteral("align.horizontal.center.fill"),
                              QStringLiteral("Center horizontally"));
        vertically = button(QStringLiteral("align.vertical.center.fill"),
                            QStringLiteral("Center vertically"));
        layout->addWidget(horizontally);
        layout->addWidget(vertically);
        adjustSize();
    }

    QAbstractButton *horizontally;
    QAbstractButton *vertically;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 153));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }

private:
    QAbstractButton *button(const QString &symbol, const QString &help) {
        auto *button =
            new corvane::CorvaneSymbolButton(symbol, toolbarSymbolSize, QFont::Normal, this);
        corvane::corvaneForeground(button, corvane::Color::white());
        button->setCursor(Qt::ArrowCursor);
        button->setToolTip(help);
        button->setAccessibleName(help);
        return button;
    }
};

// The area's outline, its corners rounded.
QPainterPath roundedOf(const QRectF &area) {
    QPainterPath rounded;
    rounded.addRoundedRect(area, cornerRadius, cornerRadius);
    return rounded;
}

// Whether a box reaches into one of the area's rounded corners: only then does the rounded
// outline clip it; elsewhere a plain rectangle does, which draws a picture at its own pixels
// as a copy.
bool inCorner(const QRectF &area, const QRectF &box) {
    const QRectF inner = area.adjusted(cornerRadius, cornerRadius, -cornerRadius, -cornerRadius);
    return (box.left() < inner.left() || box.right() > inner.right()) &&
           (box.top() < inner.top() || box.bottom() > inner.bottom());
}

// One chip: its picture in its box. A chip the burn-in never shows is drawn faint, in a dashed
// outline: where it would stand, not a text that burns in.
void drawChip(QPainter &painter, const QRectF &box, const QImage &image, double ratio,
              bool burnsIn) {
    if (!burnsIn) {
        painter.save();
        painter.setOpacity(notDrawnOpacity);
        drawChip(painter, box, image, ratio, true);
        painter.setOpacity(1);
        QPen dashed(QColor::fromRgbF(1, 1, 1, 0.85f), 1, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
        dashed.setCosmetic(true);
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.restore();
        return;
    }
    const QSizeF pixels = box.size() * ratio;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (std::abs(image.width() - pixels.width()) <= 1 &&
        std::abs(image.height() - pixels.height()) <= 1) {
        // Drawn at the effect's pixels at this scale, on the screen's: as sharp as drawn, at
        // most half a screen pixel from the box.
        const QPointF at(std::round(box.left() * ratio) / ratio,
                         std::round(box.top() * ratio) / ratio);
        painter.drawImage(QRectF(at, QSizeF(image.size()) / ratio), image);
    } else {
        // A picture of another scale, until this one's comes (as it is drawn for a moment, at
        // no more than a copy's cost).
        painter.drawImage(box, image);
    }
}

} // namespace

// A selected chip's buttons, in the area's parent; they go with the selection.
struct PreviewCanvasArea::Controls {
    QPointer<CentringToolbar> toolbar;
    QPointer<RemoveButton> close;

    ~Controls() {
        delete toolbar.data();
        delete close.data();
    }
};

PreviewCanvasArea::PreviewCanvasArea(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Position Preview"));
    setAccessibleDescription(QStringLiteral(
        "Space selects the next text, the arrows move the selection, Delete removes it"));
}

PreviewCanvasArea::~PreviewCanvasArea() {
    delete pill_.data();
}

void PreviewCanvasArea::setCallbacks(Callbacks callbacks, ModifierSource modifiers) {
    callbacks_ = std::move(callbacks);
    modifierSource_ = std::move(modifiers);
}

void PreviewCanvasArea::setPicture(Picture picture) {
    const Picture was = std::exchange(picture_, std::move(picture));
    if (PreviewGeometry::identical(was.frame, picture_.frame) &&
        PreviewGeometry::identical(was.visible, picture_.visible) &&
        was.showGrid == picture_.showGrid && was.gridDivisions == picture_.gridDivisions) {
        // The guides alone (a drag that snaps): drawn again along the lines that come or go.
        const auto line = [this](std::optional<double> at, bool across) {
            return !at      ? QRect()
                   : across ? QRectF(0, *at - 2, width(), 4).toAlignedRect()
                            : QRectF(*at - 2, 0, 4, height()).toAlignedRect();
        };
        if (was.guideX != picture_.guideX) {
            update(line(was.guideX, false));
            update(line(picture_.guideX, false));
        }
        if (was.guideY != picture_.guideY) {
            update(line(was.guideY, true));
            update(line(picture_.guideY, true));
        }
        return;
    }
    drawnChips_ = false;
    update();
}

void PreviewCanvasArea::setChips(std::vector<const PreviewChipView *> chips,
                                 std::optional<Uuid> keyboardChip) {
    chips_ = std::move(chips);
    keyboardChip_ = keyboardChip;
    // Other chips, or their pictures: all drawn again.
    drawnChips_ = false;
    indexOf_.clear();
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        indexOf_.emplace(chips_[i]->elementID(), i);
    }
    if (press_ && !indexOf_.contains(press_->id)) {
        // Its element went while it was pressed.
        cancelDrag();
    }
    if (hovered_ && !indexOf_.contains(*hovered_)) {
        hover(nullptr);
    }
    restack();
}

void PreviewCanvasArea::reselect(std::optional<Uuid> keyboardChip) {
    keyboardChip_ = keyboardChip;
    restack();
}

const PreviewChipView *PreviewCanvasArea::chip(const Uuid &elementID) const {
    const auto found = indexOf_.find(elementID);
    return found == indexOf_.end() ? nullptr : chips_[found->second];
}

const PreviewChipView *PreviewCanvasArea::chipAt(QPointF point) const {
    settle();
    return topAt(point);
}

const PreviewChipView *PreviewCanvasArea::topAt(QPointF point) const {
    const std::optional<std::size_t> top = stack_.topAt(point);
    return top ? chips_[*top] : nullptr;
}

QRectF PreviewCanvasArea::drawnBox(const Uuid &elementID) const {
    settle();
    return boxNow(elementID);
}

QRectF PreviewCanvasArea::boxNow(const Uuid &elementID) const {
    const PreviewChipView *shown = chip(elementID);
    if (shown == nullptr) {
        return {};
    }
    return shown->boxInCanvas(press_ && press_->id == elementID ? resolvedDrag() : std::nullopt);
}

bool PreviewCanvasArea::isDragInProgress() const {
    return press_ && press_->dragging && !press_->translation.isNull();
}

std::vector<const PreviewChipView *> PreviewCanvasArea::overlapping(const Uuid &elementID) const {
    settle();
    std::vector<const PreviewChipView *> found;
    if (const auto at = indexOf_.find(elementID); at != indexOf_.end()) {
        for (const std::size_t other : stack_.overlapping(at->second)) {
            found.push_back(chips_[other]);
        }
    }
    return found;
}

QString PreviewCanvasArea::hoverText(const Uuid &elementID) const {
    settle();
    const PreviewChipView *shown = chip(elementID);
    if (shown == nullptr) {
        return {};
    }
    // Its whole text, as the effect draws it, each line as a view shows outside text.
    QStringList lines;
    for (const QString &line : qtText(shown->renderText()).split(u'\n')) {
        lines << shownText(line.toStdString());
    }
    QString text = lines.join(u'\n');
    if (const std::optional<std::string> &reason = shown->notDrawnReason()) {
        text += QStringLiteral("\nNot drawn in the burn-in: %1").arg(qtText(*reason));
    }
    if (const QString overlaps = overlapText(elementID); !overlaps.isEmpty()) {
        text += u'\n' + overlaps;
    }
    return corvane::TextElision::boundedLines(text);
}

QString PreviewCanvasArea::overlapText(const Uuid &elementID) const {
    settle();
    const std::vector<const PreviewChipView *> others = overlapping(elementID);
    if (others.empty()) {
        return {};
    }
    QStringList names;
    for (std::size_t i = 0; i < others.size() && i < namedOverlaps; ++i) {
        names << QStringLiteral("\u201C%1\u201D")
                     .arg(shownText(ChipLayout::name(others[i]->inputs().element)));
    }
    QString named = names.join(QStringLiteral(", "));
    if (others.size() > namedOverlaps) {
        named += QStringLiteral(" and %1 more").arg(others.size() - namedOverlaps);
    }
    return QStringLiteral("Overlaps %1 in the burn-in").arg(named);
}

DragModifiers PreviewCanvasArea::modifiers() const {
    if (press_ && press_->nudging) {
        // A point is a point: Shift makes the step larger, and nothing snaps.
        return {false, true};
    }
    const Qt::KeyboardModifiers held = modifierSource_ ? modifierSource_() : Qt::NoModifier;
    return {held.testFlag(Qt::ShiftModifier), held.testFlag(Qt::AltModifier)};
}

std::optional<DragMath::Result> PreviewCanvasArea::resolvedDrag() const {
    if (!isDragInProgress()) {
        return std::nullopt;
    }
    const PreviewChipView *dragged = chip(press_->id);
    if (dragged == nullptr || !dragged->isDrawn()) {
        return std::nullopt;
    }
    return dragged->dragMath().resolvedPosition(press_->translation, modifiers());
}

void PreviewCanvasArea::restack() {
    std::vector<ChipStack::Chip> boxes;
    boxes.reserve(chips_.size());
    const std::optional<DragMath::Result> drag = resolvedDrag();
    for (const PreviewChipView *shown : chips_) {
        const bool dragged = press_ && press_->id == shown->elementID();
        boxes.push_back({shown->boxInCanvas(dragged ? drag : std::nullopt),
                         shown->inputs().isSelected, !shown->notDrawnReason()});
    }
    // A change of the selection alone moves no box: what meets is known.
    ChipStack stack(std::move(boxes), picture_.frame, &stack_);
    const bool sameBoxes = stack.sameBoxes(stack_);
    // With the chips drawn last, only where a chip moved or was selected or let go looks
    // different (the hatch of the overlaps too changes only where a box moved): that alone is
    // drawn again.
    std::optional<QRegion> changed;
    if (drawnChips_ && stack.size() == stack_.size()) {
        changed.emplace();
        std::size_t count = 0;
        for (std::size_t i = 0; i < stack.size() && changed; ++i) {
            const ChipStack::Chip &was = stack_.chip(i);
            const ChipStack::Chip &now = stack.chip(i);
            if (was.box != now.box || was.selected != now.selected) {
                for (const QRectF &box : {was.box, now.box}) {
                    // The outline and a pixel's rounding around it.
                    *changed += box.adjusted(-outlineWidth - 2, -outlineWidth - 2, outlineWidth + 2,
                                             outlineWidth + 2)
                                    .toAlignedRect();
                }
                if (++count > maximumRedrawnChips) {
                    changed.reset();
                }
            }
        }
    }
    stack_ = std::move(stack);
    drawnChips_ = true;
    // The hatch, worked out when next drawn: a canvas out of sight spends nothing on it.
    hatchStale_ = hatchStale_ || !sameBoxes;

    placeControls();
    if (!changed) {
        update();
    } else if (!changed->isEmpty()) {
        update(*changed);
    }
}

void PreviewCanvasArea::setKeyboardChip(std::optional<Uuid> keyboardChip) {
    keyboardChip_ = keyboardChip;
}

PreviewCanvasArea::Controls &PreviewCanvasArea::controlsFor(const PreviewChipView &shown) {
    std::unique_ptr<Controls> &made = controls_[shown.elementID()];
    if (made) {
        return *made;
    }
    made = std::make_unique<Controls>();
    // Beside the area, so that its own Tab stop does not swallow them.
    QWidget *layer = parentWidget() != nullptr ? parentWidget() : this;
    made->toolbar = new CentringToolbar(layer);
    made->close = new RemoveButton(layer);
    const Uuid id = shown.elementID();
    // The effect's box is what is centred, so that the text burns in centred.
    connect(made->toolbar->horizontally, &QAbstractButton::clicked, this, [this, id] {
        if (const PreviewChipView *centred = chip(id)) {
            const auto [dx, dy] = ChipLayout::centredHorizontally(centred->inputs().visibleRect,
                                                                  centred->placedPosition().first,
                                                                  centred->renderBoxSize());
            const double stored = centred->inputs().element.posX;
            callbacks_.onCommitPosition(id, dx + centred->placedPosition().first - stored, dy);
        }
    });
    connect(made->toolbar->vertically, &QAbstractButton::clicked, this, [this, id] {
        if (const PreviewChipView *centred = chip(id)) {
            const auto [dx, dy] = ChipLayout::centredVertically(centred->inputs().visibleRect,
                                                                centred->placedPosition().second,
                                                                centred->renderBoxSize());
            const double stored = centred->inputs().element.posY;
            callbacks_.onCommitPosition(id, dx, dy + centred->placedPosition().second - stored);
        }
    });
    connect(made->close, &QAbstractButton::clicked, this, [this, id] {
        if (callbacks_.onRemove) {
            callbacks_.onRemove(id);
        }
    });
    return *made;
}

void PreviewCanvasArea::placeControls() {
    std::set<Uuid> keep;
    std::size_t selected = 0;
    for (const ChipStack::Chip &chip : stack_.chips()) {
        selected += chip.selected ? 1 : 0;
    }
    for (const std::size_t index : stack_.drawingOrder()) {
        const PreviewChipView &shown = *chips_[index];
        if (!shown.inputs().isSelected || !shown.isDrawn()) {
            continue;
        }
        keep.insert(shown.elementID());
        Controls &controls = controlsFor(shown);
        QWidget *layer = controls.toolbar->parentWidget();
        const QPointF origin = layer == this ? QPointF() : QPointF(pos());
        // Off the chips it overlaps or stands near, where there is room; a few selected chips
        // only (each looks at every other).
        std::vector<QRectF> others;
        if (selected <= maximumClearedSelection) {
            for (std::size_t other = 0; other < stack_.size(); ++other) {
                if (other != index && !stack_.chip(other).box.isEmpty()) {
                    others.push_back(stack_.chip(other).box.translated(origin));
                }
            }
        }
        const ChipLayout::Controls at = ChipLayout::controlsPlacement(
            boxNow(shown.elementID()).translated(origin), QSizeF(controls.toolbar->size()),
            QSizeF(controls.close->size()), QRectF(origin, QSizeF(size())), others);
        controls.toolbar->move(at.toolbar.toPoint());
        controls.close->move(at.close.toPoint());
        const bool shownNow = isVisible();
        controls.close->setVisible(shownNow);
        controls.toolbar->setVisible(shownNow);
        // Above the area, the toolbar above the close button.
        controls.close->raise();
        controls.toolbar->raise();
    }
    std::erase_if(controls_, [&keep](const auto &entry) { return !keep.contains(entry.first); });
    if (parentWidget() != nullptr) {
        corvane::CorvaneReadingOrder::setReadingOrder(parentWidget(), readingOrder());
    }
}

std::vector<QWidget *> PreviewCanvasArea::readingOrder() const {
    std::vector<QWidget *> order{const_cast<PreviewCanvasArea *>(this)};
    for (const PreviewChipView *shown : chips_) {
        if (const auto found = controls_.find(shown->elementID());
            found != controls_.end() && found->second->toolbar) {
            order.push_back(found->second->toolbar);
        }
    }
    return order;
}

QWidget *PreviewCanvasArea::centringToolbar(const Uuid &elementID) const {
    settle();
    const auto found = controls_.find(elementID);
    return found == controls_.end() ? nullptr : found->second->toolbar.data();
}

QAbstractButton *PreviewCanvasArea::centreHorizontallyButton(const Uuid &elementID) const {
    settle();
    const auto found = controls_.find(elementID);
    return found == controls_.end() || !found->second->toolbar
               ? nullptr
               : found->second->toolbar->horizontally;
}

QAbstractButton *PreviewCanvasArea::centreVerticallyButton(const Uuid &elementID) const {
    settle();
    const auto found = controls_.find(elementID);
    return found == controls_.end() || !found->second->toolbar ? nullptr
                                                               : found->second->toolbar->vertically;
}

QAbstractButton *PreviewCanvasArea::removeButton(const Uuid &elementID) const {
    settle();
    const auto found = controls_.find(elementID);
    return found == controls_.end() ? nullptr : found->second->close.data();
}

void PreviewCanvasArea::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The canvas lays the chips out again for the new size (setChips).
    emit resized();
}

void PreviewCanvasArea::hideEvent(QHideEvent *event) {
    cancelDrag();
    hover(nullptr);
    QWidget::hideEvent(event);
}

void PreviewCanvasArea::settle() const {
    if (settle_) {
        settle_();
    }
}

const ChipStack &PreviewCanvasArea::stack() const {
    settle();
    return stack_;
}

std::vector<PreviewCanvasArea::Composed::Entry> PreviewCanvasArea::composedEntries() const {
    std::vector<Composed::Entry> entries;
    entries.reserve(chips_.size());
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        const ChipStack::Chip &drawn = stack_.chip(i);
        const bool below = !drawn.selected && !drawn.box.isEmpty();
        entries.push_back({chips_[i]->elementID(), below ? drawn.box : QRectF(),
                           below ? chips_[i]->image().cacheKey() : 0, below, drawn.burnsIn});
    }
    return entries;
}

std::optional<QRegion> PreviewCanvasArea::composedStaleness(const std::vector<Composed::Entry> &now,
                                                            bool &shared) const {
    shared = false;
    const double ratio = devicePixelRatioF();
    const QSize pixels(static_cast<int>(std::ceil(width() * ratio)),
                       static_cast<int>(std::ceil(height() * ratio)));
    if (composed_.image.isNull() || composed_.pixels != pixels || composed_.ratio != ratio) {
        return std::nullopt;
    }
    std::unordered_map<Uuid, std::size_t> at;
    at.reserve(composed_.entries.size());
    for (std::size_t i = 0; i < composed_.entries.size(); ++i) {
        at.emplace(composed_.entries[i].id, i);
    }
    // The picture's pixels a chip drew, or draws now, and a pixel's rounding around it.
    const auto around = [](const QRectF &box) {
        return box.adjusted(-2, -2, 2, 2).toAlignedRect();
    };
    QRegion stale;
    std::size_t changed = 0;
    std::vector<bool> matched(composed_.entries.size(), false);
    std::optional<std::size_t> last;
    for (const Composed::Entry &chip : now) {
        const auto found = at.find(chip.id);
        const Composed::Entry *was = nullptr;
        if (found != at.end()) {
            // Stacked in another order: the picture stands for none of them.
            if (last && found->second <= *last) {
                return std::nullopt;
            }
            last = found->second;
            matched[found->second] = true;
            was = &composed_.entries[found->second];
            shared = shared || (was->drawn && chip.drawn);
        }
        if ((was != nullptr && *was == chip) || (!chip.drawn && (was == nullptr || !was->drawn))) {
            continue;
        }
        if (chip.drawn) {
            stale += around(chip.box);
        }
        if (was != nullptr && was->drawn) {
            stale += around(was->box);
        }
        if (++changed > maximumRedrawnChips) {
            return std::nullopt;
        }
    }
    for (std::size_t i = 0; i < composed_.entries.size(); ++i) {
        if (!matched[i] && composed_.entries[i].drawn) {
            stale += around(composed_.entries[i].box);
            if (++changed > maximumRedrawnChips) {
                return std::nullopt;
            }
        }
    }
    return stale;
}

void PreviewCanvasArea::compose(std::vector<Composed::Entry> entries, QSize pixels, double ratio) {
    // One at a time: the picture that comes is looked at as the next paint's, which asks again
    // for what has changed since.
    if (composing_) {
        return;
    }
    composing_ = true;
    struct Piece {
        QRectF box;
        QImage image;
        bool burnsIn;
    };
    std::vector<Piece> pieces;
    for (const std::size_t index : stack_.drawingOrder()) {
        if (entries[index].drawn) {
            pieces.push_back({entries[index].box, chips_[index]->image(), entries[index].burnsIn});
        }
    }
    composer_->run([pieces = std::move(pieces), entries = std::move(entries), pixels, ratio,
                    area = QRectF(rect()), receiver = QPointer<PreviewCanvasArea>(this)]() mutable {
        Composed composed{std::move(entries), pixels, ratio,
                          QImage(pixels, QImage::Format_ARGB32_Premultiplied)};
        composed.image.fill(Qt::transparent);
        composed.image.setDevicePixelRatio(ratio);
        {
            // As the window draws each chip: clipped by the area's rounded outline in its
            // corners.
            QPainter painter(&composed.image);
            painter.setRenderHint(QPainter::Antialiasing);
            const QPainterPath rounded = roundedOf(area);
            for (const auto &[box, image, burnsIn] : pieces) {
                if (inCorner(area, box)) {
                    painter.setClipPath(rounded);
                } else {
                    painter.setClipping(false);
                }
                drawChip(painter, box, image, ratio, burnsIn);
            }
        }
        // The application outlives every canvas; an area gone meanwhile takes nothing.
        if (QCoreApplication *application = QCoreApplication::instance()) {
            platform::MainQueue::async(application, [receiver, composed = std::move(composed)] {
                if (receiver) {
                    receiver->composing_ = false;
                    receiver->composed_ = composed;
                    // Drawn again only where chips were left out for it: elsewhere the screen
                    // shows what the new picture shows already.
                    if (std::exchange(receiver->leftOut_, false)) {
                        receiver->update();
                    }
                }
            });
        }
    });
}

void PreviewCanvasArea::paintEvent(QPaintEvent *event) {
    settle();
    const double ratio = devicePixelRatioF();
    if (std::ranges::none_of(stack_.overlapCounts(), [](std::size_t count) { return count > 0; })) {
        // No boxes meet: nothing to hatch.
        hatch_ = QImage();
        hatchStale_ = false;
    } else if (const QSize pixels(static_cast<int>(std::ceil(width() * ratio)),
                                  static_cast<int>(std::ceil(height() * ratio)));
               hatchStale_ || hatch_.size() != pixels || hatch_.devicePixelRatio() != ratio) {
        hatch_ = hatchOf(stack_.overlapMask(pixels, ratio), ratio);
        hatchStale_ = false;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    const QPainterPath roundedArea = roundedOf(area);
    painter.setClipPath(roundedArea);
    painter.fillRect(area, QColor::fromRgbF(0, 0, 0, 0.9f));

    painter.fillRect(picture_.frame, Qt::black);
    painter.fillRect(picture_.visible, white(0.07));
    if (!PreviewGeometry::identical(picture_.visible, picture_.frame)) {
        painter.setPen(stroke(white(0.3), 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(picture_.visible);
    }
    if (picture_.showGrid) {
        const PreviewGeometry::Grid grid =
            PreviewGeometry::gridOverlay(picture_.visible, picture_.gridDivisions);
        strokeLines(painter, grid.vertical, stroke(white(0.18), 0.5));
        strokeLines(painter, grid.horizontal, stroke(white(0.4), 0.75));
        strokeLines(painter, grid.centre, stroke(white(0.55), 0.75));
    }
    const QPen guide = stroke(corvane::Color::corvaneAccent(), 1);
    if (picture_.guideX) {
        painter.setPen(guide);
        painter.drawLine(QLineF(*picture_.guideX, 0, *picture_.guideX, height()));
    }
    if (picture_.guideY) {
        painter.setPen(guide);
        painter.drawLine(QLineF(0, *picture_.guideY, width(), *picture_.guideY));
    }

    // The chips as the render stacks them, the selected ones above; where the boxes meet,
    // hatched over every chip but the selected ones, which show whole. Part by part of what is
    // drawn again, only the chips in it; away from the rounded corners a plain rectangle clips
    // them, which draws a picture at its own pixels as a copy.
    // A part of what is drawn again, and the rounded outline too where it reaches a corner.
    const auto clipTo = [&](const QRectF &part, bool rounded) {
        if (rounded) {
            painter.setClipPath(roundedArea);
            painter.setClipRect(part, Qt::IntersectClip);
        } else {
            painter.setClipRect(part);
        }
    };
    const auto drawChips = [&](const QRegion &region, bool selected) {
        for (const QRect &part : region) {
            const QRectF redrawn = QRectF(part).intersected(area);
            bool roundClip = false;
            clipTo(redrawn, false);
            for (const std::size_t index : stack_.drawingOrder()) {
                const ChipStack::Chip &drawn = stack_.chip(index);
                if (drawn.selected != selected || drawn.box.isEmpty() ||
                    !drawn.box.intersects(redrawn)) {
                    continue;
                }
                if (const bool rounded = inCorner(area, drawn.box); rounded != roundClip) {
                    roundClip = rounded;
                    clipTo(redrawn, rounded);
                }
                drawChip(painter, drawn.box, chips_[index]->image(), ratio, drawn.burnsIn);
            }
        }
        painter.setClipPath(roundedArea);
    };
    // Below the selection, a crowded canvas draws the picture its worker composed of those
    // chips, and the chips themselves only where they changed since; until the first picture of
    // a preset's chips comes (a frame or two), they are not drawn.
    const std::size_t below = static_cast<std::size_t>(
        std::ranges::count_if(stack_.chips(), [](const ChipStack::Chip &chip) {
            return !chip.selected && !chip.box.isEmpty();
        }));
    const QRegion exposed = event->region();
    if (composer_ && below > composedFrom) {
        const std::vector<Composed::Entry> now = composedEntries();
        bool shared = false;
        const std::optional<QRegion> stale = composedStaleness(now, shared);
        if (!stale || !stale->isEmpty()) {
            compose(now,
                    QSize(static_cast<int>(std::ceil(width() * ratio)),
                          static_cast<int>(std::ceil(height() * ratio))),
                    ratio);
        }
        if (stale) {
            // The picture has the area's corners rounded where its chips reach them.
            for (const QRect &part : exposed - *stale) {
                painter.setClipRect(part);
                painter.drawImage(QPointF(0, 0), composed_.image);
            }
            painter.setClipPath(roundedArea);
            drawChips(exposed & *stale, false);
        } else if (shared) {
            drawChips(exposed, false);
        } else {
            leftOut_ = true;
        }
    } else {
        composed_ = {};
        drawChips(exposed, false);
    }
    if (!hatch_.isNull()) {
        for (const QRect &part : exposed) {
            const QRectF redrawn = QRectF(part).intersected(area);
            clipTo(redrawn, inCorner(area, redrawn));
            painter.drawImage(QPointF(0, 0), hatch_);
        }
        painter.setClipPath(roundedArea);
    }
    drawChips(exposed, true);
    // A selected chip's outline just outside its box, and where other boxes meet it.
    QPen meeting(corvane::Color::orange(), 1, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
    meeting.setCosmetic(true);
    for (const std::size_t index : stack_.drawingOrder()) {
        const ChipStack::Chip &drawn = stack_.chip(index);
        if (!drawn.selected || drawn.box.isEmpty()) {
            continue;
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(meeting);
        // A few outlines show where others meet it; many would cover its text, which the hatch
        // around it and the pointer's pill tell of already.
        if (const std::vector<std::size_t> others = stack_.overlapping(index);
            others.size() <= outlinedOverlaps) {
            for (const std::size_t other : others) {
                painter.drawRect(drawn.box.intersected(stack_.chip(other).box));
            }
        }
        painter.setPen(stroke(corvane::Color::corvaneAccent(), outlineWidth));
        painter.drawRoundedRect(drawn.box.adjusted(-outlineWidth / 2, -outlineWidth / 2,
                                                   outlineWidth / 2, outlineWidth / 2),
                                2, 2);
    }
}

void PreviewCanvasArea::mousePressEvent(QMouseEvent *event) {
    settle();
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // No pill while the pointer works on the chip.
    hideHover();
    if (press_ && press_->nudging) {
        commitDrag();
    }
    const PreviewChipView *pressed = topAt(event->position());
    if (pressed == nullptr) {
        press_.reset();
        return;
    }
    press_ = Press{.id = pressed->elementID(), .at = event->globalPosition()};
}

void PreviewCanvasArea::mouseMoveEvent(QMouseEvent *event) {
    settle();
    if (!press_ || press_->nudging) {
        const PreviewChipView *under = topAt(event->position());
        setCursor(under != nullptr ? Qt::OpenHandCursor : Qt::ArrowCursor);
        hover(under);
        return;
    }
    const QPointF moved = event->globalPosition() - press_->at;
    if (!press_->dragging && std::hypot(moved.x(), moved.y()) < dragThreshold) {
        return;
    }
    press_->dragging = true;
    press_->translation = {moved.x(), moved.y()};
    setCursor(Qt::ClosedHandCursor);
    if (!press_->selectedThisDrag) {
        press_->selectedThisDrag = true;
        // A selected chip dragged without Shift keeps the selection, which moves with it.
        const bool extend = modifiers().shift;
        const PreviewChipView *dragged = chip(press_->id);
        if (dragged != nullptr && (extend || !dragged->inputs().isSelected)) {
            callbacks_.onSelect(press_->id, extend);
        }
    }
    restack();
    const std::optional<DragMath::Result> drag = resolvedDrag();
    reportGuides(drag ? drag->guideX : std::nullopt, drag ? drag->guideY : std::nullopt);
}

void PreviewCanvasArea::mouseReleaseEvent(QMouseEvent *event) {
    settle();
    if (event->button() != Qt::LeftButton || !press_ || press_->nudging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (!press_->dragging) {
        const Uuid clicked = press_->id;
        press_.reset();
        callbacks_.onSelect(clicked, modifiers().shift);
        return;
    }
    commitDrag();
    setCursor(Qt::OpenHandCursor);
}

void PreviewCanvasArea::leaveEvent(QEvent *event) {
    hover(nullptr);
    QWidget::leaveEvent(event);
}

void PreviewCanvasArea::commitDrag() {
    const PreviewChipView *dragged = press_ ? chip(press_->id) : nullptr;
    if (dragged == nullptr || !dragged->isDrawn()) {
        cancelDrag();
        return;
    }
    const DragMath::Result result =
        dragged->dragMath().resolvedPosition(press_->translation, modifiers());
    const Uuid id = press_->id;
    const double deltaX = result.posX - dragged->inputs().element.posX;
    const double deltaY = result.posY - dragged->inputs().element.posY;
    press_.reset();
    restack();
    callbacks_.onCommitPosition(id, deltaX, deltaY);
    reportGuides(std::nullopt, std::nullopt);
}

void PreviewCanvasArea::cancelDrag() {
    const bool moved = isDragInProgress();
    press_.reset();
    reportGuides(std::nullopt, std::nullopt);
    if (moved) {
        restack();
    }
}

void PreviewCanvasArea::reportGuides(std::optional<double> guideX, std::optional<double> guideY) {
    if (guideX == guideX_ && guideY == guideY_) {
        return;
    }
    guideX_ = guideX;
    guideY_ = guideY;
    if (callbacks_.onGuideChange) {
        callbacks_.onGuideChange(guideX, guideY);
    }
}

bool PreviewCanvasArea::event(QEvent *event) {
    // The keys the area acts on are its own while it has the keyboard, not a window
    // shortcut's.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
        if (isRemoveKey(*key) || key->key() == Qt::Key_Escape ||
            ((isSelectKey(key->key()) || arrowDirection(key->key())) &&
             (held == Qt::NoModifier || held == Qt::ShiftModifier))) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void PreviewCanvasArea::keyPressEvent(QKeyEvent *event) {
    settle();
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    const bool plainOrShift = held == Qt::NoModifier || held == Qt::ShiftModifier;
    const PreviewChipView *keyed = keyboardChip_ ? chip(*keyboardChip_) : nullptr;
    if (const std::optional<QSizeF> direction = arrowDirection(event->key());
        direction && plainOrShift) {
        // Nothing selected, nothing moves; the key is the canvas's all the same.
        if (keyed == nullptr || !keyed->isDrawn() || !keyed->inputs().isSelected ||
            (press_ && !press_->nudging)) {
            return;
        }
        if (!press_) {
            press_ = Press{.id = keyed->elementID(), .dragging = true, .nudging = true};
        }
        const double step = held == Qt::ShiftModifier ? largeNudgePoints : nudgePoints;
        press_->translation += *direction * step;
        restack();
        return;
    }
    if (event->isAutoRepeat() || (press_ && press_->nudging)) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (isRemoveKey(*event)) {
        if (callbacks_.onRemoveSelection) {
            callbacks_.onRemoveSelection();
        }
        return;
    }
    if (event->key() == Qt::Key_Escape && held == Qt::NoModifier) {
        if (callbacks_.onSelectNone) {
            callbacks_.onSelectNone();
        }
        return;
    }
    if (isSelectKey(event->key()) && plainOrShift) {
        // The next chip drawn, in preset order, after the one the keys act on (before it with
        // Shift); the first (or last) when none is.
        std::vector<const PreviewChipView *> drawn;
        for (const PreviewChipView *shown : chips_) {
            if (shown->isDrawn()) {
                drawn.push_back(shown);
            }
        }
        if (drawn.empty()) {
            return;
        }
        const bool back = held == Qt::ShiftModifier;
        const auto at = std::ranges::find(drawn, keyed);
        std::size_t next = back ? drawn.size() - 1 : 0;
        if (at != drawn.end()) {
            const auto index = static_cast<std::size_t>(at - drawn.begin());
            next = back ? (index + drawn.size() - 1) % drawn.size() : (index + 1) % drawn.size();
        }
        callbacks_.onSelect(drawn[next]->elementID(), false);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PreviewCanvasArea::keyReleaseEvent(QKeyEvent *event) {
    settle();
    // Once the arrow is let go, not at each of its repeats: one write for the whole move.
    if (press_ && press_->nudging && !event->isAutoRepeat() && arrowDirection(event->key())) {
        commitDrag();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void PreviewCanvasArea::focusOutEvent(QFocusEvent *event) {
    if (press_ && press_->nudging) {
        commitDrag();
    }
    QWidget::focusOutEvent(event);
}

void PreviewCanvasArea::hover(const PreviewChipView *under) {
    const std::optional<Uuid> id =
        under != nullptr ? std::optional(under->elementID()) : std::nullopt;
    if (id == hovered_) {
        return;
    }
    hideHover();
    hovered_ = id;
    if (!id) {
        return;
    }
    // The kit's delay: the pill shows if the pointer still rests on the same chip then.
    corvane::CorvaneClock::shared().schedule(std::chrono::milliseconds(350), this,
                                             [this, rested = *id, generation = ++hoverGeneration_] {
                                                 if (hovered_ == rested &&
                                                     generation == hoverGeneration_ && !press_) {
                                                     showHover();
                                                 }
                                             });
}

void PreviewCanvasArea::showHover() {
    const QString text = hovered_ ? hoverText(*hovered_) : QString();
    QWidget *window = this->window();
    if (text.isEmpty() || window == nullptr) {
        return;
    }
    if (pill_ == nullptr) {
        pill_ = new corvane::CorvaneTooltipPill(window);
    } else if (pill_->parentWidget() != window) {
        pill_->setParent(window);
    }
    pill_->setContent(text, std::nullopt);
    pill_->resize(pill_->sizeHint());
    const QRectF box = boxNow(*hovered_);
    const QRectF anchor(mapTo(window, box.topLeft()), box.size());
    const QRectF windowRect(QPointF(0, 0), QSizeF(window->size()));
    const corvane::Edge edge = corvane::CorvaneTooltipPositioning::fittingEdge(
        anchor, QSizeF(pill_->size()), corvane::Edge::bottom, pill_->oneLineHeight(), windowRect);
    const double correction = corvane::CorvaneTooltipPositioning::horizontalCorrection(
        anchor, QSizeF(pill_->size()), windowRect);
    pill_->move(corvane::CorvaneTooltipPositioning::pillFrame(anchor, QSizeF(pill_->size()), edge,
                                                              correction, pill_->oneLineHeight())
                    .topLeft()
                    .toPoint());
    pill_->setOpacity(1);
    pill_->raise();
    pill_->show();
}

void PreviewCanvasArea::hideHover() {
    ++hoverGeneration_;
    if (pill_ != nullptr) {
        pill_->hide();
    }
}

} // namespace tandrel
