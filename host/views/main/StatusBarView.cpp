/*
 * Shows the status bar: a coloured dot, the status line, the time since the last write and a
 * refresh button. refresh reads the state into a StatusBarContent, display sets the widgets from
 * it, and a timer is re-armed for the moment the relative time's words next change. RefreshButton
 * paints its own arrow, or hides it behind a spinner child while a refresh runs.
 */
#include "host/views/main/StatusBarView.h"

#include "designkit/Color.h"
#include "designkit/CorvaneStatusDot.h"
#include "designkit/CorvaneSymbols.h"
#include "designkit/CorvaneTextStyle.h"
#include "designkit/CorvaneTooltip.h"
#include "designkit/Fonts.h"
#include "designkit/Palette.h"
#include "host/state/AppState.h"
#include "host/views/common/ElidedLabel.h"
#include "host/views/common/StyledLabel.h"
#include "host/views/main/ActivityIndicator.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace tandrel {

using namespace corvane;

// The plain refresh button: the arrow, or the small spinner while a refresh runs (and then it
// takes no clicks).
class RefreshButton : public QAbstractButton {
public:
    // The spinner is a child of the button, hidden until a refresh runs.
    RefreshButton() : spinner_(new ActivityIndicator(12, this)) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Reached with Tab; a click does not give it the keyboard.
        setFocusPolicy(Qt::TabFocus);
        spinner_->hide();
    }

    void setRefreshing(bool refreshing) {
        // Disabled while refreshing, so a second click cannot start another refresh.
        setEnabled(!refreshing);
        spinner_->setVisible(refreshing);
        update();
    }
    // isHidden reflects setRefreshing's choice, whether or not the button itself is on screen.
    bool showsSpinner() const { return !spinner_->isHidden(); }

    QSize sizeHint() const override {
        // A square of the size-13 symbol's side, rounded up to whole pixels.
        const int side = static_cast<int>(std::ceil(CorvaneSymbols::side(13)));
        return {side, side};
    }

protected:
    void resizeEvent(QResizeEvent *) override {
        // Keeps the spinner at its own size, centred in the button.
        spinner_->setGeometry(QRect(QPoint(), spinner_->sizeHint())
                                  .translated((width() - spinner_->sizeHint().width()) / 2,
                                              (height() - spinner_->sizeHint().height()) / 2));
    }

    void paintEvent(QPaintEvent *) override {
        // The spinner stands in the arrow's place, so nothing is painted under it.
        if (showsSpinner()) {
            return;
        }
        QPainter painter(this);
        if (isDown()) {
            // A pressed button draws its arrow at half opacity.
            painter.setOpacity(0.5);
        }
        // No larger than the button, so a button squeezed below the symbol's side still shows the
        // whole arrow.
        const double side = std::min({CorvaneSymbols::side(13), double(width()), double(height())});
        CorvaneSymbols::paint(painter,
                              QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                              QStringLiteral("arrow.clockwise"), QFont::Normal, foregroundOf(this));
    }

private:
    ActivityIndicator *spinner_;
};

StatusBarView::StatusBarView(AppState &state, std::shared_ptr<const platform::Clock> clock,
                             platform::TimerFactory timers, QWidget *parent)
    : QWidget(parent), state_(state), clock_(std::move(clock)), recount_(timers()),
      // Cut in the middle: a long name gives way, the count after it stays.
      status_(new ElidedLabel({}, Qt::ElideMiddle)), updated_(styledLabel({}, corvaneMicro)),
      refresh_(new RefreshButton) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    // Starts tertiary; refresh below sets the real colour before the view is shown.
    dot_ = new CorvaneStatusDot(Color::corvaneTextTertiary(), 8, false);
    layout->addWidget(dot_, 0, Qt::AlignVCenter);
    corvaneFont(status_, 12, CorvaneFontWeight::medium);
    corvaneForeground(status_, Color::corvaneTextSecondary());
    layout->addWidget(status_, 1);
    layout->addWidget(updated_);
    corvaneForeground(refresh_, Color::corvaneTextSecondary());
    corvaneTooltip(refresh_, QString::fromUtf8(StatusBarContent::refreshTooltip));
    refresh_->setAccessibleName(QString::fromUtf8(StatusBarContent::refreshAccessibilityLabel));
    layout->addWidget(refresh_);
    // The button goes disabled only once isRefreshing changes and refresh runs again.
    connect(refresh_, &QAbstractButton::clicked, this, [this] { state_.refreshNow(); });

    for (const auto changed :
         {&AppState::snapshotWrittenChanged, &AppState::statusMessageChanged,
          &AppState::lastSnapshotTimeChanged, &AppState::isRefreshingChanged}) {
        connect(&state, changed, this, &StatusBarView::refresh);
    }
    // The first display, without waiting for a change in the state.
    refresh();
}

StatusBarView::~StatusBarView() = default;

QAbstractButton *StatusBarView::refreshButton() const {
    return refresh_;
}

void StatusBarView::refresh() {
    // The words and the timer each read the clock. At 90 s after the last write, "1 minute" shows
    // and the timer fires in 30 s for "2 minutes".
    display(StatusBarContent::of(state_, clock_->now()));
    if (const auto &last = state_.lastSnapshotTime()) {
        recount_->start(RelativeTimeText::untilChange(*last, clock_->now()), [this] { refresh(); });
    } else {
        // Before any write there is no relative time to keep current.
        recount_->stop();
    }
}

void StatusBarView::display(const StatusBarContent &content) {
    // Green only while the content says the snapshot is written.
    dot_->setColor(content.snapshotWritten ? Color::green() : Color::corvaneTextTertiary());
    content_ = content;
    status_->setText(QString::fromStdString(content.statusMessage));
    updated_->setText(QString::fromStdString(content.updatedText.value_or("")));
    // Hidden before the first write rather than left as an empty label in the row.
    updated_->setVisible(content.updatedText.has_value());
    refresh_->setRefreshing(content.isRefreshing);
}

} // namespace tandrel
