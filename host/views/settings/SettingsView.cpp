/*
 * Builds the settings form as four fixed-width sections stacked in a column, each a header over a
 * rounded card, and keeps its controls in step with Preferences in both directions. refresh copies
 * the stored preset id and glass darkness into the picker, slider and percent label. It runs once
 * at construction and again on every Preferences::changed, setting refreshing_ so that the signals
 * those controls emit meanwhile write nothing back. A pick or slider move goes through
 * presetPicked or sliderMoved into Preferences, whose changed signal then brings the controls back
 * in line.
 */
#include "host/views/settings/SettingsView.h"

#include "designkit/Color.h"
#include "designkit/CorvaneAppearancePreset.h"
#include "designkit/CorvaneButton.h"
#include "designkit/CorvaneDesign.h"
#include "designkit/CorvaneFocusRing.h"
#include "designkit/CorvaneReadingOrder.h"
#include "designkit/CorvaneSlider.h"
#include "designkit/CorvaneTextStyle.h"
#include "designkit/Fonts.h"
#include "designkit/Painting.h"
#include "designkit/Palette.h"
#include "host/views/common/Preferences.h"
#include "host/views/common/QtText.h"
#include "host/views/common/StyledLabel.h"
#include "host/views/common/TextButton.h"
#include "host/views/common/UrlOpener.h"
#include "host/views/feedback/FeedbackSheet.h"
#include "host/views/settings/SettingsContent.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

namespace tandrel {

using namespace corvane;

namespace {

// Inner margin of every card, on all four sides.
constexpr int cardPadding = 12;
// The percent label has a fixed width, so the slider keeps its length whether the label reads 0%
// or 100%.
constexpr int percentWidth = 44;

// A caption in the secondary colour, wrapping over as many lines as it needs.
QLabel *caption(const QString &content) {
    auto *label = styledLabel(content, corvaneCaption);
    corvaneForeground(label, Color::corvaneTextSecondary());
    label->setWordWrap(true);
    return label;
}

// Plain text at 13 points regular, for the words beside or above a control.
QLabel *bodyText(const QString &content) {
    auto *label = new QLabel(content);
    label->setTextFormat(Qt::PlainText);
    corvaneFont(label, 13, CorvaneFontWeight::regular);
    return label;
}

// A group of the form: its header, then its controls on a card.
class Section : public QWidget {
public:
    // Takes over the content layout: it becomes the card's layout, with its cardPadding margins
    // set here rather than by the caller.
    Section(const QString &title, QLayout *content) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto *header = new QLabel(title);
        header->setTextFormat(Qt::PlainText);
        corvaneFont(header, 12, CorvaneFontWeight::demiBold);
        corvaneForeground(header, Color::corvaneTextSecondary());
        header->setContentsMargins(4, 0, 0, 0);
        layout->addWidget(header);
        card_ = new Card;
        content->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
        card_->setLayout(content);
        layout->addWidget(card_);
    }

private:
    class Card : public QWidget {
    protected:
        // Fills the whole widget as a rounded rectangle in the card colour, then strokes its
        // outline in the divider colour afterwards, so the fill does not cover the border.
        void paintEvent(QPaintEvent *) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            fillRounded(painter, rect(), CorvaneDesign::CornerRadius::card,
                        Color::corvaneCardFill());
            strokeRoundedInside(painter, rect(), CorvaneDesign::CornerRadius::card,
                                Color::corvaneDivider());
        }
    };

    Card *card_;
};

// Its margins are left to Section, which sets cardPadding when it takes the layout.
QVBoxLayout *column(int spacing = 8) {
    auto *layout = new QVBoxLayout;
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// Delegates with UrlOpener::system(). The other constructor lets a caller pass its own opener, as
// the tests do to record the links opened.
SettingsView::SettingsView(AppState &state, Preferences &preferences, QWidget *parent)
    : SettingsView(state, preferences, UrlOpener::system(), parent) {}

SettingsView::SettingsView(AppState &state, Preferences &preferences, UrlOpener &opener,
                           QWidget *parent)
    : QWidget(parent), state_(state), preferences_(preferences), opener_(opener) {
    corvane::CorvaneFocusRing::install();
    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(padding, padding, padding, padding);
    form->setSpacing(18);
    // The widget's minimum size follows the layout's, so the window cannot be made smaller than
    // the fixed-width sections and their spacing need.
    form->setSizeConstraint(QLayout::SetMinimumSize);
    for (QWidget *section : {makeAppearanceSection(), makeFeedbackSection(), makeCreditsSection(),
                             makeWindowSection()}) {
        // Every section gets formWidth, so the cards line up whatever their contents.
        section->setFixedWidth(formWidth);
        form->addWidget(section);
    }
    // The stretch takes any extra height below the last section, keeping the sections at the top.
    form->addStretch(1);
    // refresh must come after all sections exist, because it uses picker_ and slider_, which they
    // create. The connection after it makes later changes made elsewhere show here too.
    refresh();
    connect(&preferences, &Preferences::changed, this, &SettingsView::refresh);
}

SettingsView::~SettingsView() {
    preferences_.store();
}

QWidget *SettingsView::makeAppearanceSection() {
    auto *content = column();
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(bodyText(qtText(SettingsContent::presetLabel)));
    picker_ = new QComboBox;
    corvaneFont(picker_, 13, CorvaneFontWeight::regular);
    for (const CorvaneAppearancePreset &preset : CorvaneAppearancePreset::builtIn()) {
        // Each item carries the preset's id as its data. presetPicked indexes builtIn() by row, so
        // the item order must match that list.
        picker_->addItem(preset.name, preset.id);
    }
    picker_->setAccessibleName(qtText(SettingsContent::presetLabel));
    row->addWidget(picker_, 1);
    content->addLayout(row);
    content->addWidget(caption(qtText(SettingsContent::presetCaption)));
    // A pick that changes the choice applies it; picking the chosen preset again is no change.
    connect(picker_, &QComboBox::currentIndexChanged, this, &SettingsView::presetPicked);
    return new Section(qtText(SettingsContent::appearanceHeader), content);
}

QWidget *SettingsView::makeFeedbackSection() {
    auto *content = column();
    sendFeedback_ = new CorvaneButton(qtText(SettingsContent::sendFeedbackTitle));
    connect(sendFeedback_, &QAbstractButton::clicked, this, &SettingsView::presentFeedbackSheet);
    content->addWidget(sendFeedback_, 0, Qt::AlignLeft);
    content->addWidget(caption(qtText(SettingsContent::feedbackCaption)));
    return new Section(qtText(SettingsContent::feedbackHeader), content);
}

QWidget *SettingsView::makeCreditsSection() {
    auto *content = column(6);
    content->addWidget(caption(qtText(SettingsContent::creditsCaption)));
    privacyPolicy_ = new TextButton(qtText(SettingsContent::privacyPolicyTitle));
    corvaneCaption(privacyPolicy_);
    corvaneForeground(privacyPolicy_, Color::corvaneAccent());
    connect(privacyPolicy_, &QAbstractButton::clicked, this,
            [this] { opener_.open(QUrl(qtText(SettingsContent::privacyPolicyAddress))); });
    content->addWidget(privacyPolicy_, 0, Qt::AlignLeft);
    return new Section(qtText(SettingsContent::creditsHeader), content);
}

QWidget *SettingsView::makeWindowSection() {
    auto *content = column();
    content->addWidget(bodyText(qtText(SettingsContent::transparencyTitle)));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    slider_ = new QSlider(Qt::Horizontal);
    // The knob and track of every slider of the host's.
    corvaneSlider(slider_);
    // Positions run from 0 to sliderSteps, and SettingsContent converts between them and a
    // darkness, e.g. position 19 and 0.95.
    slider_->setRange(0, SettingsContent::sliderSteps);
    slider_->setSingleStep(1);
    // An arrow key moves one step of 5%, Page Up or Page Down two.
    slider_->setPageStep(2);
    slider_->setAccessibleName(qtText(SettingsContent::transparencyTitle));
    row->addWidget(slider_, 1);
    percent_ = new QLabel;
    percent_->setTextFormat(Qt::PlainText);
    percent_->setFont(systemFont(12));
    corvaneForeground(percent_, Color::corvaneTextSecondary());
    percent_->setFixedWidth(percentWidth);
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(percent_);
    content->addLayout(row);
    content->addWidget(caption(qtText(SettingsContent::transparencyCaption)));
    connect(slider_, &QSlider::valueChanged, this, &SettingsView::sliderMoved);
    // A drag is one change: every window follows it, the settings are written at its end.
    connect(slider_, &QSlider::sliderReleased, this, [this] { preferences_.store(); });
    return new Section(qtText(SettingsContent::windowHeader), content);
}

void SettingsView::refresh() {
    // Both setters below emit their controls' change signals synchronously. With the flag set,
    // presetPicked and sliderMoved return at once, so showing a stored value never writes it back.
    refreshing_ = true;
    const QString presetID =
        preferences_.text(QString::fromUtf8(Preferences::appearancePresetIDKey),
                          CorvaneAppearancePreset::saffraColors().id);
    // An id no preset has selects none; nothing is written until the user picks one.
    picker_->setCurrentIndex(SettingsContent::presetIndex(presetID).value_or(-1));
    const double darkness = preferences_.glassDarkness();
    // The slider can show only a whole step, e.g. a stored 0.29 sits at position 6 while the label
    // keeps 29%.
    slider_->setValue(SettingsContent::sliderPosition(darkness));
    // The stored value, also one between the slider's steps.
    percent_->setText(SettingsContent::percentLabel(darkness));
    refreshing_ = false;
}

void SettingsView::presetPicked(int index) {
    // index is −1 when the picker shows no item, e.g. after refresh met an unknown stored id.
    if (refreshing_ || index < 0) {
        return;
    }
    const CorvaneAppearancePreset &preset =
        CorvaneAppearancePreset::builtIn().at(static_cast<size_t>(index));
    // apply writes all of the preset's keys in one store. The changed signal that follows runs
    // refresh, which moves the slider and label to the preset's darkness.
    SettingsContent::apply(preset, preferences_);
}

void SettingsView::sliderMoved(int position) {
    if (refreshing_) {
        return;
    }
    const QString key = QString::fromUtf8(Preferences::glassDarknessKey);
    // While the knob is held, hold changes the value every window reads without writing the
    // settings, and the release handler stores it. A move with the knob up, such as a key press,
    // writes at once through setValue.
    if (slider_->isSliderDown()) {
        preferences_.hold(key, SettingsContent::darkness(position));
    } else {
        preferences_.setValue(key, SettingsContent::darkness(position));
    }
}

FeedbackSheet *SettingsView::feedbackSheet() const {
    return feedbackSheet_;
}

void SettingsView::presentFeedbackSheet() {
    // feedbackSheet_ is a QPointer, so it is null again once a closed sheet is deleted, and the
    // next click opens a new one. While a sheet is open, a click only raises it.
    if (feedbackSheet_ != nullptr) {
        feedbackSheet_->raise();
        return;
    }
    feedbackSheet_ =
        FeedbackSheet::present(this, state_, QString::fromUtf8(FeedbackSheet::settingsOrigin));
}

bool SettingsView::focusNextPrevChild(bool next) {
    return corvane::CorvaneReadingOrder::focusNext(this, next);
}

} // namespace tandrel
