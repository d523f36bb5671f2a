#include "designkit/CorvaneScrollArea.h"

#include "designkit/CorvaneScrollIndicators.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLayout>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <iterator>

namespace corvane {

namespace {

constexpr const char *rowGroupProperty = "corvaneRowGroup";

void collectRows(const QWidget *content, const QLayout *layout, std::vector<QRect> &rows) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget()) {
            if (widget->isHidden()) {
                continue;
            }
            if (widget->property(rowGroupProperty).toBool() && widget->layout() != nullptr) {
                collectRows(content, widget->layout(), rows);
            } else {
                rows.emplace_back(widget->mapTo(content, QPoint(0, 0)), widget->size());
            }
        } else if (const QLayout *nested = item->layout()) {
            if (!nested->geometry().isEmpty()) {
                const QWidget *owner = nested->parentWidget();
                rows.emplace_back(owner->mapTo(content, nested->geometry().topLeft()),
                                  nested->geometry().size());
            }
        }
    }
}

// Turning the wheel over a view that scrolls scrolls it: a pop-up, a slider or a number field
// that passes under the pointer on the way takes none of it, so that no value changes
// unasked. The wheel goes on to the views that hold the control, as far as the kit's.
class WheelThroughControls : public QObject {
public:
    static void install() {
        static WheelThroughControls *installed = nullptr;
        if (installed == nullptr && qApp != nullptr) {
            installed = new WheelThroughControls(qApp);
            qApp->installEventFilter(installed);
        }
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Wheel) {
            return false;
        }
        auto *control = qobject_cast<QWidget *>(watched);
        if (control == nullptr || !takesTheWheel(control) || !inAScrollView(control)) {
            return false;
        }
        const auto *wheel = static_cast<QWheelEvent *>(event);
        // As far as the first view on the way that scrolls with it (Qt hands a wheel event it
        // did not get from the system to no one else).
        for (QWidget *up = control->parentWidget(); up != nullptr; up = up->parentWidget()) {
            if (auto *view = qobject_cast<QAbstractScrollArea *>(up)) {
                QWidget *viewport = view->viewport();
                const QPointF at = control->mapTo(viewport, wheel->position());
                QWheelEvent passed(at, wheel->globalPosition(), wheel->pixelDelta(),
                                   wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                                   wheel->phase(), wheel->inverted(), wheel->source(),
                                   wheel->pointingDevice());
                passed.ignore();
                QCoreApplication::sendEvent(viewport, &passed);
                if (passed.isAccepted() || qobject_cast<CorvaneScrollArea *>(view) != nullptr) {
                    break;
                }
            }
            if (up->isWindow()) {
                break;
            }
        }
        return true;
    }

private:
    using QObject::QObject;

    static bool takesTheWheel(const QWidget *widget) {
        return qobject_cast<const QComboBox *>(widget) != nullptr ||
               qobject_cast<const QAbstractSpinBox *>(widget) != nullptr ||
               (qobject_cast<const QAbstractSlider *>(widget) != nullptr &&
                qobject_cast<const QScrollBar *>(widget) == nullptr);
    }

    static bool inAScrollView(const QWidget *widget) {
        for (const QWidget *up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
            if (qobject_cast<const CorvaneScrollArea *>(up) != nullptr) {
                return true;
            }
            if (up->isWindow()) {
                return false;
            }
        }
        return false;
    }
};

} // namespace

CorvaneScrollArea::CorvaneScrollArea(QWidget *content, Rows rows, QWidget *parent)
    : QScrollArea(parent), rows_(rows) {
    setFrameShape(QFrame::NoFrame);
    // Its controls take the keyboard, and Tab scrolls them into view: the view itself is no
    // stop of its own.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    corvaneScrollIndicators(this);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    WheelThroughControls::install();
    if (rows_ == Rows::wholeOnly) {
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
                &CorvaneScrollArea::snapToStop);
        connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
                &CorvaneScrollArea::extendRangeToARow);
    }
    if (content != nullptr) {
        setContent(content);
    }
}

void CorvaneScrollArea::setContent(QWidget *content) {
    setWidget(content);
    // Taking the content turned its background on.
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
}

void CorvaneScrollArea::markRowGroup(QWidget *group) {
    group->setProperty(rowGroupProperty, true);
}

std::vector<QRect> CorvaneScrollArea::rowsOf(const QWidget *content) {
    std::vector<QRect> rows;
    if (content->layout() != nullptr) {
        collectRows(content, content->layout(), rows);
    }
    std::ranges::sort(rows, {}, &QRect::top);
    return rows;
}

bool CorvaneScrollArea::hasHeightForWidth() const {
    return widget() != nullptr && widget()->hasHeightForWidth();
}

int CorvaneScrollArea::heightForWidth(int width) const {
    const QWidget *content = widget();
    if (content == nullptr) {
        return -1;
    }
    return content->hasHeightForWidth() ? content->heightForWidth(width)
                                        : content->sizeHint().height();
}

QSize CorvaneScrollArea::sizeHint() const {
    const QWidget *content = widget();
    if (content == nullptr) {
        return {0, minimumSizeHint().height()};
    }
    const int width = viewport()->width() > 0 ? viewport()->width() : content->sizeHint().width();
    return {content->sizeHint().width(), heightForWidth(width)};
}

QSize CorvaneScrollArea::minimumSizeHint() const {
    constexpr int line = 24;
    int least = line;
    if (rows_ == Rows::wholeOnly && widget() != nullptr) {
        const std::vector<QRect> rows = rowsOf(widget());
        // At the first stop, the top, the first row shows whole below what lies above it.
        if (!rows.empty()) {
            least = std::max(least, rows.front().bottom() + 1);
        }
        for (const QRect &row : rows) {
            least = std::max(least, row.height());
        }
    }
    return {0, least};
}

int CorvaneScrollArea::heightShowingWholeRows(int height) const {
    const QWidget *content = widget();
    if (rows_ == Rows::anyCut || content == nullptr || content->height() <= height) {
        return height;
    }
    int used = 0;
    for (const QRect &row : rowsOf(content)) {
        if (row.bottom() + 1 <= height) {
            used = std::max(used, row.bottom() + 1);
        }
    }
    return used > 0 ? used : height;
}

QRect CorvaneScrollArea::shownBand() const {
    const QRect all = viewport()->rect();
    const QWidget *content = widget();
    if (rows_ == Rows::anyCut || content == nullptr || content->height() <= all.height()) {
        return all;
    }
    const std::vector<QRect> whole = rowsInView();
    if (whole.empty()) {
        // No row fits whole: better part of one than nothing.
        return all;
    }
    int top = whole.front().top();
    int bottom = whole.front().bottom();
    for (const QRect &row : whole) {
        top = std::min(top, row.top());
        bottom = std::max(bottom, row.bottom());
    }
    const int viewTop = -content->pos().y();
    return {0, top - viewTop, all.width(), bottom - top + 1};
}

std::vector<QRect> CorvaneScrollArea::rowsInView() const {
    const QWidget *content = widget();
    if (content == nullptr) {
        return {};
    }
    // The viewport in the content's coordinates.
    const QRect view(-content->pos(), viewport()->size());
    std::vector<QRect> whole;
    for (const QRect &row : rowsOf(content)) {
        if (row.top() >= view.top() && row.bottom() <= view.bottom()) {
            whole.push_back(row);
        }
    }
    return whole;
}

void CorvaneScrollArea::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    updateIndicatorNeed();
}

void CorvaneScrollArea::updateIndicatorNeed() {
    const QWidget *content = widget();
    // Only while the indicator is the view's to show as needed.
    if (!indicatorHeldOff_ && verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded) {
        return;
    }
    bool fits = false;
    if (content != nullptr && content->hasHeightForWidth()) {
        const QSize whole = maximumViewportSize();
        const int least = std::max({content->minimumHeight(), content->minimumSizeHint().height(),
                                    content->heightForWidth(whole.width())});
        fits = least <= whole.height();
    }
    if (fits != indicatorHeldOff_) {
        indicatorHeldOff_ = fits;
        setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    }
}

void CorvaneScrollArea::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    if (rows_ == Rows::wholeOnly) {
        applyRowMask();
    }
}

std::vector<int> CorvaneScrollArea::stops() const {
    const int end = verticalScrollBar()->maximum();
    std::vector<int> at{0};
    if (widget() == nullptr) {
        return at;
    }
    // The first row shows whole at the top, with what lies above it: its own top would be a
    // stop that shows nothing more.
    const std::vector<QRect> rows = rowsOf(widget());
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].top() > at.back() && rows[i].top() < end) {
            at.push_back(rows[i].top());
        }
    }
    if (end > at.back()) {
        at.push_back(end);
    }
    return at;
}

void CorvaneScrollArea::showWidget(QWidget *widget) {
    const QWidget *content = this->widget();
    if (content == nullptr || !content->isAncestorOf(widget)) {
        return;
    }
    // A little room around it, so that it is not flush with the edge it came in at.
    constexpr int margin = 8;
    QRect wanted(widget->mapTo(content, QPoint(0, 0)), widget->size());
    if (rows_ == Rows::anyCut) {
        ensureWidgetVisible(widget, margin, margin);
        return;
    }
    // The whole row it lies in.
    for (const QRect &row : rowsOf(content)) {
        if (row.contains(QPoint(row.left(), wanted.center().y()))) {
            wanted = row;
        }
    }
    const int value = verticalScrollBar()->value();
    const int shown = viewport()->height();
    if (wanted.top() >= value && wanted.bottom() < value + shown) {
        return;
    }
    const std::vector<int> at = stops();
    int to = at.front();
    if (wanted.top() < value) {
        // Up: the last stop at or above its top.
        for (const int stop : at) {
            if (stop <= wanted.top()) {
                to = stop;
            }
        }
    } else {
        // Down: the first stop that shows its end, not past its top.
        to = at.back();
        for (const int stop : at) {
            if (stop + shown > wanted.bottom() || stop >= wanted.top()) {
                to = std::min(stop, std::max(wanted.top(), at.front()));
                break;
            }
        }
    }
    lastValue_ = to;
    verticalScrollBar()->setValue(to);
}

void CorvaneScrollArea::extendRangeToARow() {
    const QWidget *content = widget();
    if (content == nullptr) {
        return;
    }
    // Where the scroll area itself ends: the content's end at the bottom edge.
    const int end = content->height() - viewport()->height();
    if (end <= 0) {
        return;
    }
    int last = end;
    for (const QRect &row : rowsOf(content)) {
        if (row.top() >= end) {
            last = row.top();
            break;
        }
    }
    if (verticalScrollBar()->maximum() != last) {
        verticalScrollBar()->setMaximum(last);
    }
}

void CorvaneScrollArea::snapToStop(int value) {
    if (snapping_) {
        return;
    }
    const std::vector<int> at = stops();
    int snapped = value;
    if (!std::ranges::binary_search(at, value)) {
        if (value > lastValue_) {
            snapped = *std::ranges::lower_bound(at, value);
        } else {
            snapped = *std::prev(std::ranges::upper_bound(at, value));
        }
    }
    lastValue_ = snapped;
    if (snapped != value) {
        snapping_ = true;
        verticalScrollBar()->setValue(snapped);
        snapping_ = false;
    }
}

bool CorvaneScrollArea::viewportEvent(QEvent *event) {
    if (rows_ == Rows::wholeOnly && event->type() == QEvent::Resize) {
        scheduleRowMask();
    }
    if (rows_ == Rows::wholeOnly && event->type() == QEvent::Wheel) {
        scrollByRows(*static_cast<QWheelEvent *>(event));
        return true;
    }
    return QScrollArea::viewportEvent(event);
}

void CorvaneScrollArea::scrollByRows(QWheelEvent &wheel) {
    // A notch of the wheel is a row, whatever the rows' heights: a step of a fixed number of
    // points would pass over the short ones. A touchpad's small turns add up to a notch.
    constexpr int notch = 120;
    wheelTurned_ += wheel.angleDelta().y();
    const int steps = wheelTurned_ / notch;
    wheelTurned_ -= steps * notch;
    wheel.accept();
    if (steps == 0) {
        return;
    }
    // As many stops on from where the view is as the wheel turned: up the content (a positive
    // turn) or down it, no further than the first or the last.
    const std::vector<int> at = stops();
    const int value = verticalScrollBar()->value();
    std::vector<int> ahead;
    if (steps > 0) {
        std::ranges::copy_if(at, std::back_inserter(ahead),
                             [value](int stop) { return stop < value; });
        std::ranges::reverse(ahead);
    } else {
        std::ranges::copy_if(at, std::back_inserter(ahead),
                             [value](int stop) { return stop > value; });
    }
    if (ahead.empty()) {
        // Nothing further this way: the turn goes on to a view around this one.
        wheel.ignore();
        return;
    }
    const int to =
        ahead[std::min<std::size_t>(static_cast<std::size_t>(std::abs(steps)), ahead.size()) - 1];
    lastValue_ = to;
    verticalScrollBar()->setValue(to);
}

bool CorvaneScrollArea::eventFilter(QObject *watched, QEvent *event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        // The content asks for another height: so does the view (a scroll view would not).
        updateGeometry();
    }
    if (watched == widget() && rows_ == Rows::wholeOnly &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        scheduleRowMask();
    }
    const bool filtered = QScrollArea::eventFilter(watched, event);
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        updateIndicatorNeed();
    }
    return filtered;
}

void CorvaneScrollArea::scheduleRowMask() {
    if (maskPending_) {
        return;
    }
    maskPending_ = true;
    // The rows take their places when the layouts run: after this event.
    QMetaObject::invokeMethod(
        this,
        [this] {
            maskPending_ = false;
            applyRowMask();
        },
        Qt::QueuedConnection);
}

void CorvaneScrollArea::applyRowMask() {
    const QRect band = shownBand();
    if (band == viewport()->rect()) {
        viewport()->clearMask();
    } else {
        viewport()->setMask(QRegion(band));
    }
}

} // namespace corvane
