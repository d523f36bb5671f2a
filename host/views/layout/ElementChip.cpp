/*
 * Builds the chips of the element list, each showing one element of the active preset: an enable
 * switch, a role warning and overlap marker with the name, and a remove button, all wrapped in the
 * chip chrome. The switch writes the element's isEnabled through ElementBinding by id. A click on
 * the name selects the element in the state object, Shift extending the selection, and then calls
 * the `selected` callback. showElement redraws the chip from a newer copy of the element,
 * showOverlaps sets the overlap marker, and the context menu is rebuilt each time it opens.
 */
#include "host/views/layout/ElementChip.h"

#include "host/views/common/ElidedLabel.h"
#include "host/views/common/QtText.h"

#include "designkit/Color.h"
#include "designkit/CorvaneChipChrome.h"
#include "designkit/CorvaneSymbolButton.h"
#include "designkit/CorvaneSymbolView.h"
#include "designkit/CorvaneTooltip.h"
#include "designkit/Fonts.h"
#include "designkit/Painting.h"
#include "designkit/Palette.h"
#include "host/state/AppState.h"
#include "host/views/layout/ElementBinding.h"
#include "host/views/layout/ElementList.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace tandrel {

using namespace corvane;

namespace {

// The chip's name as a button: the whole of its label takes the click, and the click tells
// whether Shift was held as it was made. Its Delete belongs to the chip.
class SelectButton : public QAbstractButton {
public:
    // Called on an unmodified Delete or Backspace while the name has focus; the chip points it at
    // emitting removeRequested. When it is empty, the key is still taken and nothing happens.
    std::function<void()> remove;

    SelectButton() {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
    }

    // The modifiers of the last mouse or key event the button saw, refreshed on both press and
    // release. Since `clicked` fires on release, the chip reads the modifiers held at release time
    // to decide whether Shift extends the selection.
    Qt::KeyboardModifiers modifiers() const { return modifiers_; }

    // The button paints nothing itself, so its size is whatever its layout of warning, overlap
    // marker and name asks for.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent *) override {}
    void mousePressEvent(QMouseEvent *event) override {
        modifiers_ = event->modifiers();
        QAbstractButton::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        modifiers_ = event->modifiers();
        QAbstractButton::mouseReleaseEvent(event);
    }
    bool event(QEvent *event) override {
        // Delete removes this chip's element, not the selection that a window's shortcut would.
        if (event->type() == QEvent::ShortcutOverride &&
            isRemoveKey(*static_cast<QKeyEvent *>(event))) {
            // Accepting the override stops any shortcut from firing, so Qt delivers the key as a
            // normal key press to keyPressEvent below.
            event->accept();
            return true;
        }
        return QAbstractButton::event(event);
    }
    void keyPressEvent(QKeyEvent *event) override {
        modifiers_ = event->modifiers();
        // The remove key is consumed here and never reaches QAbstractButton, so it cannot also act
        // as a button key.
        if (isRemoveKey(*event)) {
            if (remove) {
                remove();
            }
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent *event) override {
        modifiers_ = event->modifiers();
        QAbstractButton::keyReleaseEvent(event);
    }

private:
    static bool isRemoveKey(const QKeyEvent &key) {
        // The keypad flag is masked out so keypad Delete still counts, while Shift, Ctrl or any
        // other modifier makes the key not count.
        return (key.key() == Qt::Key_Delete || key.key() == Qt::Key_Backspace) &&
               (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    }

    Qt::KeyboardModifiers modifiers_;
};

} // namespace

MiniSwitch::MiniSwitch(QWidget *parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MiniSwitch::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The track is inset half a pixel so its stroke falls on whole pixels. The knob is 3 smaller
    // than the track's height and sits 1.5 in from one end. For example, a 12-px-tall switch gives
    // an 11-px track and an 8-px knob, drawn at the left end when off and the right end when on.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    fillRounded(painter, track, radius,
                isChecked() ? Color::corvaneAccent() : withOpacity(Color::white(), 0.18));
    // Its edge keeps it apart from the accent of a selected chip.
    strokeRoundedInside(painter, track, radius, withOpacity(Color::white(), 0.35));
    const double knob = track.height() - 3;
    const double x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    fillRounded(painter, QRectF(x, track.top() + 1.5, knob, knob), knob / 2,
                withOpacity(Color::white(), isDown() ? 0.8 : 0.95));
}

ElementChip::ElementChip(AppState &state, const BurnInElement &element, bool isSelected,
                         Selected selected, QWidget *parent)
    : QWidget(parent), state_(state), id_(element.id), element_(element),
      selected_(std::move(selected)), switch_(new MiniSwitch), select_(new SelectButton),
      warning_(new CorvaneSymbolView(QStringLiteral("exclamationmark.triangle.fill"), 9)),
      overlaps_(new CorvaneSymbolView(QStringLiteral("square.on.square"), 9)),
      name_(new ElidedLabel),
      remove_(new CorvaneSymbolButton(QStringLiteral("xmark.circle.fill"), 10, QFont::Normal)),
      menu_(new QMenu(this)) {
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);

    // Only a user click reaches here, because setChecked in showElement does not emit `clicked`.
    // The write goes to the stored element by id rather than to the chip's copy.
    connect(switch_, &QAbstractButton::clicked, this, [this](bool on) {
        ElementBinding(state_, id_).update([on](BurnInElement &stored) { stored.isEnabled = on; });
    });
    row->addWidget(switch_, 0, Qt::AlignVCenter);

    corvaneForeground(warning_, Color::orange());
    corvaneTooltip(warning_, QString::fromUtf8(ElementList::roleWarning));
    // The name gives way first when the row is narrower than the chip.
    name_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    corvaneForeground(overlaps_, Color::orange());
    overlaps_->hide();
    select_->layout()->addWidget(warning_);
    select_->layout()->addWidget(overlaps_);
    select_->layout()->addWidget(name_);
    connect(select_, &QAbstractButton::clicked, this, [this] {
        // Reads the modifiers SelectButton recorded from the event that produced this click.
        const bool extend =
            static_cast<SelectButton *>(select_)->modifiers().testFlag(Qt::ShiftModifier);
        state_.selectElement(id_, extend);
        if (selected_) {
            selected_();
        }
    });
    select_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A Delete on the focused name and a click on the × take separate routes: the first emits
    // removeRequested, the second goes to removeClicked.
    static_cast<SelectButton *>(select_)->remove = [this] { emit removeRequested(); };
    row->addWidget(select_, 0, Qt::AlignVCenter);

    remove_->setCursor(Qt::PointingHandCursor);
    remove_->setFocusPolicy(Qt::NoFocus);
    corvaneForeground(remove_, Color::corvaneTextSecondary());
    connect(remove_, &QAbstractButton::clicked, this, &ElementChip::removeClicked);
    row->addWidget(remove_, 0, Qt::AlignVCenter);

    chrome_ = corvaneChipChrome(content, isSelected, Color::corvaneAccent(),
                                CorvaneChipStyle::colored(Color::corvaneAccent()),
                                CorvaneChipSize::compact);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chrome_);
    // No wider than its name needs; narrower where the row is (FlowLayout).
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { menu_->popup(mapToGlobal(at)); });
    // Made as it opens: "Paste" follows what the pasteboard holds then.
    connect(menu_, &QMenu::aboutToShow, this, &ElementChip::fillMenu);

    showElement(element, isSelected);
}

void ElementChip::showElement(const BurnInElement &element, bool isSelected) {
    // The stored copy is what the context menu's "Copy" puts on the pasteboard, so it has to be
    // replaced whenever the element changes.
    element_ = element;
    {
        // Blocks the switch's toggled signal so that showing the stored value is not reported as a
        // change.
        const QSignalBlocker quiet(switch_);
        switch_->setChecked(element.isEnabled);
    }
    warning_->setVisible(ElementList::showsRoleWarning(element));
    // A label may come from a preset file someone else wrote.
    const QString name = shownText(ElementList::chipName(element));
    name_->setText(name);
    select_->setAccessibleName(name);
    switch_->setAccessibleName(QStringLiteral("Enable ") + name);
    name_->setFont(
        corvaneFont(14, isSelected ? CorvaneFontWeight::demiBold : CorvaneFontWeight::medium));
    remove_->setAccessibleName(QString::fromStdString(ElementList::removeLabel(element)));
    corvaneForeground(chrome_->content(),
                      element.isEnabled ? Color::primary() : Color::corvaneTextTertiary());
    // Set again: the content's colour reaches every child that has none of its own.
    corvaneForeground(warning_, Color::orange());
    corvaneForeground(overlaps_, Color::orange());
    corvaneForeground(remove_, Color::corvaneTextSecondary());
    chrome_->setSelected(isSelected);
    // The name, its font weight and the warning's visibility can all change the chip's width.
    adjustSize();
}

void ElementChip::showOverlaps(std::size_t count, const QString &named) {
    // The marker's visibility and the chip's size change only when the marker actually appears or
    // disappears.
    if (overlaps_->isHidden() != (count == 0)) {
        overlaps_->setVisible(count > 0);
        adjustSize();
    }
    // A non-empty `named` wins; otherwise a count such as 2 gives overlapNote(2), and 0 gives an
    // empty note. At 0 the tooltip is left as it was but the marker is hidden, and the accessible
    // description is cleared.
    const QString note = count == 0        ? QString()
                         : named.isEmpty() ? QString::fromStdString(ElementList::overlapNote(count))
                                           : named;
    if (count > 0) {
        corvaneTooltip(overlaps_, note);
    }
    select_->setAccessibleDescription(note);
}

void ElementChip::fillMenu() {
    menu_->clear();
    menu_->addAction(qtText(ElementList::copyTitle), this,
                     [this] { state_.copyElementToPasteboard(element_); });
    // "Paste" is offered only while the pasteboard holds an element at the moment the menu opens.
    if (state_.pasteboardHasElement()) {
        menu_->addAction(qtText(ElementList::pasteTitle), this,
                         [this] { state_.pasteElementFromPasteboard(); });
    }
}

} // namespace tandrel
