#include "designkit/CorvaneSlider.h"

#include "designkit/Color.h"
#include "designkit/Palette.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace corvane {

namespace {

// A press on the track takes the knob to it and drags it from there, as the desktop's sliders
// do: one gesture that ends when the button is let go, whatever the press's length. (Qt's own
// press there pages towards the pointer again and again while it is held, each page a change
// of its own.) Qt drags from the track for the button its style sets for that: the press, its
// moves and its release are handed on as that button's.
class TrackPressDrags : public QObject {
public:
    explicit TrackPressDrags(QSlider *slider) : QObject(slider), slider_(slider) {
        slider->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != slider_) {
            return false;
        }
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
            type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick) {
            return false;
        }
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const auto absolute = static_cast<Qt::MouseButton>(
            slider_->style()->styleHint(QStyle::SH_Slider_AbsoluteSetButtons, nullptr, slider_));
        if (absolute == Qt::NoButton || absolute == Qt::LeftButton) {
            return false;
        }
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
            mouse->button() == Qt::LeftButton) {
            QStyleOptionSlider option;
            option.initFrom(slider_);
            option.subControls = QStyle::SC_All;
            option.orientation = slider_->orientation();
            option.maximum = slider_->maximum();
            option.minimum = slider_->minimum();
            option.sliderPosition = slider_->sliderPosition();
            option.sliderValue = slider_->value();
            option.upsideDown = slider_->invertedAppearance();
            dragging_ = slider_->style()->hitTestComplexControl(QStyle::CC_Slider, &option,
                                                                mouse->position().toPoint(),
                                                                slider_) != QStyle::SC_SliderHandle;
        }
        if (!dragging_ ||
            !(mouse->button() == Qt::LeftButton || mouse->buttons().testFlag(Qt::LeftButton))) {
            return false;
        }
        const Qt::MouseButton button =
            mouse->button() == Qt::LeftButton ? absolute : mouse->button();
        Qt::MouseButtons buttons = mouse->buttons();
        if (buttons.testFlag(Qt::LeftButton)) {
            buttons = (buttons & ~Qt::MouseButtons(Qt::LeftButton)) | absolute;
        }
        QMouseEvent handed(type == QEvent::MouseButtonDblClick ? QEvent::MouseButtonPress : type,
                           mouse->position(), mouse->scenePosition(), mouse->globalPosition(),
                           button, buttons, mouse->modifiers());
        if (handed.type() == QEvent::MouseButtonPress) {
            // Down before the knob moves to the press: that move is the drag's first.
            slider_->setSliderDown(true);
        }
        QCoreApplication::sendEvent(slider_, &handed);
        if (type == QEvent::MouseButtonRelease) {
            dragging_ = false;
        }
        event->setAccepted(handed.isAccepted());
        return true;
    }

private:
    QSlider *slider_;
    bool dragging_ = false;
};

} // namespace

void corvaneSlider(QSlider *slider) {
    if (slider->findChild<TrackPressDrags *>(QString(), Qt::FindDirectChildrenOnly) == nullptr) {
        new TrackPressDrags(slider);
    }
    slider->setOrientation(Qt::Horizontal);
    slider->setCursor(Qt::PointingHandCursor);
    slider->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal { height: 4px; border-radius: 2px;"
                       " background: %1; }"
                       "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px;"
                       " background: %2; }"
                       "QSlider::handle:horizontal { width: 14px; height: 14px;"
                       " margin: -5px 0; border-radius: 7px; background: %3;"
                       " border: 1px solid %4; }"
                       "QSlider::handle:horizontal:disabled { background: %5; }")
            .arg(styleSheetColor(withOpacity(Color::white(), 0.14)),
                 styleSheetColor(Color::corvaneAccent()),
                 styleSheetColor(Color::sRGB(0.86, 0.86, 0.86)),
                 styleSheetColor(withOpacity(Color::black(), 0.3)),
                 styleSheetColor(Color::corvaneTextTertiary())));
}

} // namespace corvane
