#include "host/views/main/TimelineListView.h"

#include "designkit/Color.h"
#include "designkit/CorvaneAnimation.h"
#include "designkit/CorvaneChipChrome.h"
#include "designkit/CorvaneDesign.h"
#include "designkit/CorvaneStatusDot.h"
#include "designkit/CorvaneSymbols.h"
#include "designkit/CorvaneTextStyle.h"
#include "designkit/CorvaneTooltip.h"
#include "designkit/Fonts.h"
#include "designkit/Painting.h"
#include "designkit/Palette.h"
#include "host/state/AppState.h"
#include "host/views/common/ElidedLabel.h"
#include "host/views/common/Preferences.h"
#include "host/views/common/QtText.h"
#include "host/views/common/StyledLabel.h"
#include "host/views/main/LibrariesBarContent.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>
#include <map>

namespace tandrel {

using namespace corvane;

namespace {

// Between a card's header and its rows, and between rows.
constexpr int rowSpacing = 4;

// The tertiary level of the text hierarchy: fainter than the micro style's own colour.
QColor hierarchicalTertiary() {
    return withOpacity(Color::primary(), 0.38);
}

// A line of outside text: a name or a path from the library.
ElidedLabel *microLine(const std::string &text, Qt::TextElideMode mode = Qt::ElideRight) {
    auto *label = new ElidedLabel(shownText(text), mode);
    corvaneMicro(label);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

} // namespace

// The card's chevron: pointing right while the card is closed, down while it is open, and
// turning between the two while the card slides.
class CardChevron : public QWidget {
public:
    static constexpr double pointSize = 9;

    explicit CardChevron(double angle) : angle_(angle) {
        const int side = static_cast<int>(std::ceil(CorvaneSymbols::side(pointSize)));
        setFixedSize(side, side);
    }

    double angle() const { return angle_; }
    void setAngle(double angle) {
        angle_ = angle;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(QRectF(rect()).center());
        painter.rotate(angle_);
        const QRectF square(-width() / 2.0, -height() / 2.0, width(), height());
        CorvaneSymbols::paint(painter, square, QStringLiteral("chevron.right"), QFont::DemiBold,
                              foregroundOf(this));
    }

private:
    double angle_;
};

// The rows of a card, shown as far as the card is open: the rows keep their height and the
// area shows their top part, so they slide in and out rather than squeeze.
class RowsReveal : public QWidget {
public:
    explicit RowsReveal(QWidget *rows) : rows_(rows) {
        rows_->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void setOpenness(double openness) {
        openness_ = openness;
        updateGeometry();
    }

    QSize sizeHint() const override {
        const QSize full = rows_->sizeHint();
        return {full.width(), static_cast<int>(std::lround(full.height() * openness_))};
    }
    QSize minimumSizeHint() const override {
        return {rows_->minimumSizeHint().width(), sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *) override {
        rows_->setGeometry(0, 0, width(), rows_->sizeHint().height());
    }

private:
    QWidget *rows_;
    double openness_ = 1;
};

ServedSnapshot servedSnapshot(const AppState &state) {
    if (state.servesChosenTimeline()) {
        return ServedSnapshot::burningIn;
    }
    return state.snapshotWritten() && state.snapshotTooLarge() ? ServedSnapshot::tooLarge
                                                               : ServedSnapshot::none;
}

TimelineRow::TimelineRow(const TimelineRowContent &content, QWidget *parent)
    : LaidOutButton(parent), content_(content) {
    const TimelineChoice &timeline = content.timeline;
    // The name as every view shows it: one line, bounded, its controls shown; a name of
    // megabytes costs what its ends do.
    const QString name = shownText(timeline.name);
    setAccessibleName(name);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *label = new QWidget;
    auto *line = new QHBoxLayout(label);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(new CorvaneStatusDot(content.isActive
                                             ? Color::corvaneAccent()
                                             : withOpacity(Color::corvaneTextTertiary(), 0.4),
                                         CorvaneDesign::DotSize::dense, false),
                    0, Qt::AlignVCenter);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(1);
    name_ = new ElidedLabel(name);
    // As wide as its text, where the row has the room: its tooltip centres on the name.
    name_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    corvaneFont(name_, 14,
                content.isActive ? CorvaneFontWeight::demiBold : CorvaneFontWeight::medium);
    corvaneForeground(name_, content.isActive ? Color::primary() : Color::corvaneTextSecondary());
    corvaneTooltip(name_, name);
    // Held to the leading side, so the lines still take the row's room and the trailing label
    // stands at the row's end, whichever lines the row shows.
    lines->addWidget(name_, 0, Qt::AlignLeft);
    if (content.libraryLine) {
        // Cut in the middle, as the libraries bar cuts a name: libraries whose long names
        // differ only at their ends stay apart.
        library_ = microLine(*content.libraryLine, Qt::ElideMiddle);
        lines->addWidget(library_);
    }
    if (content.sourcePath) {
        sourcePath_ = microLine(*content.sourcePath, Qt::ElideMiddle);
        corvaneForeground(sourcePath_, hierarchicalTertiary());
        corvaneTooltip(sourcePath_, shownText(timeline.eventPath));
        lines->addWidget(sourcePath_);
    }
    line->addLayout(lines, 1);

    if (content.trailingLabel) {
        auto *trailing = styledLabel(QString::fromStdString(*content.trailingLabel), corvaneMicro);
        if (content.isBurningIn) {
            corvaneForeground(trailing, Color::corvaneAccent());
        } else if (content.isTooLarge) {
            corvaneForeground(trailing, Color::orange());
        }
        trailing_ = trailing;
        line->addWidget(trailing, 0, Qt::AlignVCenter);
    }

    chip_ = new CorvaneChipChrome(label, content.isActive, Color::corvaneAccent(),
                                  CorvaneChipStyle::standard(), CorvaneChipSize::comfortable);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chip_);
    // Presses on the texts fall through to the row; the texts keep the pointer for their
    // tooltips.
}

QSize LaidOutButton::sizeHint() const {
    return layout()->sizeHint();
}

QSize LaidOutButton::minimumSizeHint() const {
    return layout()->minimumSize();
}

void LaidOutButton::paintEvent(QPaintEvent *) {
    // Its children draw it.
}

TimelineCardHeader::TimelineCardHeader(const TimelineCardContent &content, QWidget *parent)
    : LaidOutButton(parent), expanded_(content.isExpanded) {
    setAccessibleName(shownText(content.eventName));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setSpacing(4);
    chevron_ = new CardChevron(content.isExpanded ? 90 : 0);
    layout->addWidget(chevron_, 0, Qt::AlignVCenter);

    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    auto *event = microLine(content.eventName);
    QFont semibold = event->font();
    semibold.setWeight(QFont::DemiBold);
    event->setFont(semibold);
    names->addWidget(event);
    if (content.libraryLine) {
        // Cut in the middle: two libraries of one name are told apart by the ends of their
        // folders, which long folders share the beginnings of.
        auto *library = microLine(*content.libraryLine, Qt::ElideMiddle);
        corvaneForeground(library, hierarchicalTertiary());
        library_ = library;
        names->addWidget(library);
    }
    layout->addLayout(names, 1);
    if (!content.isExpanded) {
        auto *count = styledLabel(QString::fromStdString(content.timelineCount), corvaneMicro);
        corvaneForeground(count, hierarchicalTertiary());
        count_ = count;
        layout->addWidget(count, 0, Qt::AlignVCenter);
    }
    // The whole header takes the click, its texts included.
    for (QWidget *child : findChildren<QWidget *>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

double TimelineCardHeader::chevronAngle() const {
    return chevron_->angle();
}

void TimelineCardHeader::setChevronAngle(double degrees) {
    chevron_->setAngle(degrees);
}

TimelineCard::TimelineCard(const TimelineCardContent &content,
                           const std::vector<TimelineRowContent> &closingRows, QWidget *parent)
    : QWidget(parent), content_(content), header_(new TimelineCardHeader(content)),
      slide_(new CorvaneAnimation(this)), openness_(content.isExpanded ? 1 : 0) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(0);
    layout->addWidget(header_);
    const std::vector<TimelineRowContent> &shown = content.isExpanded ? content.rows : closingRows;
    if (shown.empty()) {
        return;
    }
    // The rows in an area of their own, which the slide clips; its top margin is the card's
    // spacing, so a closed card is just its header.
    auto *rowsContent = new QWidget;
    auto *rows = new QVBoxLayout(rowsContent);
    rows->setContentsMargins(0, rowSpacing, 0, 0);
    rows->setSpacing(rowSpacing);
    for (const TimelineRowContent &row : shown) {
        auto *view = new TimelineRow(row);
        rows->addWidget(view);
        if (content.isExpanded) {
            rows_.push_back(view);
        }
    }
    rowsArea_ = new RowsReveal(rowsContent);
    // Closing rows only slide out.
    rowsArea_->setEnabled(content.isExpanded);
    layout->addWidget(rowsArea_);
}

void TimelineCard::slide() {
    if (rowsArea_ == nullptr) {
        return;
    }
    const bool opening = content_.isExpanded;
    setOpenness(opening ? 0 : 1);
    slide_->start(
        toggleSlide, CorvaneAnimation::easeInOut(),
        [this, opening](double progress) { setOpenness(opening ? progress : 1 - progress); },
        [this, opening] {
            if (!opening) {
                // The closed card is its header alone.
                rowsArea_->hide();
                rowsArea_->deleteLater();
                rowsArea_ = nullptr;
            }
        });
}

void TimelineCard::setOpenness(double openness) {
    openness_ = openness;
    header_->setChevronAngle(90 * openness);
    if (rowsArea_ != nullptr) {
        rowsArea_->setOpenness(openness);
    }
}

void TimelineCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, rect(), CorvaneDesign::CornerRadius::card, Color::corvaneCardFill());
}

TimelineListView::TimelineListView(AppState &state, Preferences &preferences, QWidget *parent)
    : CorvaneScrollArea(nullptr, Rows::anyCut, parent), state_(state), preferences_(preferences) {
    auto *content = new QWidget;
    stack_ = new QVBoxLayout(content);
    stack_->setContentsMargins(8, 8, 8, 8);
    stack_->setSpacing(8);
    stack_->addStretch(1);
    // The sidebar's card shows through.
    setContent(content);
    for (const auto changed :
         {&AppState::availableTimelinesChanged, &AppState::watchedLibrariesChanged,
          &AppState::activeTimelineIDChanged, &AppState::snapshotWrittenChanged,
          &AppState::snapshotTooLargeChanged}) {
        connect(&state, changed, this, [this] { following_.ask(); });
    }
    // Another window opened or closed a card.
    connect(&preferences, &Preferences::changed, this, [this](const QString &key) {
        if (key == QLatin1String(Preferences::expandedEventsKey)) {
            following_.run();
        }
    });
    rebuild();
}

std::string TimelineListView::expandedEventsStored() const {
    return preferences_.text(QString::fromUtf8(Preferences::expandedEventsKey), QString())
        .toStdString();
}

void TimelineListView::toggleExpanded(const std::string &groupKey) {
    // The rows a closing card had, to slide them out of the card that replaces it.
    Toggle toggle{groupKey, {}};
    for (const TimelineCard *card : cards_) {
        if (card->content().groupKey == groupKey && card->content().isExpanded) {
            toggle.closingRows = card->content().rows;
        }
    }
    toggle_ = std::move(toggle);
    const std::string stored =
        TimelineListContent::toggledExpanded(expandedEventsStored(), groupKey);
    // Builds the list again, every window's.
    preferences_.setValue(QString::fromUtf8(Preferences::expandedEventsKey),
                          QString::fromStdString(stored));
    toggle_.reset();
}

std::optional<TimelineListView::Place> TimelineListView::placeAtTop() const {
    // Kept at the top too: the row that keeps the keyboard in the list built anew would
    // otherwise take the view to wherever it lies.
    const int top = verticalScrollBar()->value();
    if (widget() == nullptr) {
        return std::nullopt;
    }
    std::optional<Place> place;
    const auto consider = [&](const QWidget *part, const std::string &key,
                              const std::optional<std::string> &timeline) {
        const int at = part->mapTo(widget(), QPoint(0, 0)).y();
        if (!place && at + part->height() > top) {
            place = Place{key, timeline, top - at};
        }
    };
    for (const TimelineCard *card : cards_) {
        consider(card->header(), card->content().groupKey, std::nullopt);
        for (const TimelineRow *row : card->rows()) {
            consider(row, card->content().groupKey, row->content().timeline.id);
        }
    }
    return place;
}

void TimelineListView::keepPlace(const Place &place) {
    for (const TimelineCard *card : cards_) {
        if (card->content().groupKey != place.groupKey) {
            continue;
        }
        const QWidget *part = card->header();
        for (const TimelineRow *row : card->rows()) {
            if (row->content().timeline.id == place.timelineID) {
                part = row;
            }
        }
        verticalScrollBar()->setValue(part->mapTo(widget(), QPoint(0, 0)).y() + place.above);
        return;
    }
}

const std::vector<TimelineCard *> &TimelineListView::cards() const {
    following_.runIfAsked();
    return cards_;
}

void TimelineListView::rebuild() {
    // Libraries of one name: each card says which folder its library is in.
    TimelineListContent::LibraryFolders folders;
    const std::vector<WatchedLibrary> &libraries = state_.watchedLibraries();
    const std::set<std::string> shared = LibrariesBarContent::sharedNames(libraries);
    for (const WatchedLibrary &library : libraries) {
        if (const std::optional<std::string> folder =
                LibrariesBarContent::folderLine(library, shared)) {
            for (const WatchedEvent &event : library.events) {
                for (const FCPTimelineInfo &timeline : event.timelines) {
                    folders.emplace(timeline.id, *folder);
                }
            }
        }
    }
    const std::vector<TimelineCardContent> contents = TimelineListContent::cards(
        state_.availableTimelines(), state_.activeTimelineID(), servedSnapshot(state_),
        libraries.size(), expandedEventsStored(), folders);

    // A card that shows what it showed stays as it is, with its place, its keyboard focus and
    // its hover: a library read anew touches only its own cards, so a thousand libraries read
    // one after another cost a card each, not the whole list each.
    std::map<std::string, TimelineCard *> kept;
    std::vector<TimelineCard *> gone;
    for (TimelineCard *card : cards_) {
        const bool toggled = toggle_ && toggle_->groupKey == card->content().groupKey;
        if (!toggled && kept.emplace(card->content().groupKey, card).second) {
            continue;
        }
        gone.push_back(card);
    }
    std::vector<TimelineCard *> unchanged;
    unchanged.reserve(contents.size());
    for (const TimelineCardContent &content : contents) {
        const auto card = kept.find(content.groupKey);
        if (card != kept.end() && card->second->content() == content) {
            unchanged.push_back(card->second);
            kept.erase(card);
        } else {
            unchanged.push_back(nullptr);
        }
    }
    for (const auto &[key, card] : kept) {
        gone.push_back(card);
    }
    if (gone.empty() && unchanged == cards_) {
        return;
    }

    const std::optional<Place> place = placeAtTop();
    // The card header or row that has the keyboard in a card built anew keeps it there: the
    // same card's, the same timeline's, or its card's header when the card closed.
    std::optional<std::string> focusedCard;
    std::optional<std::string> focusedTimeline;
    const QWidget *focus = QApplication::focusWidget();
    for (const TimelineCard *card : gone) {
        if (focus != nullptr && card->isAncestorOf(focus)) {
            focusedCard = card->content().groupKey;
            for (const TimelineRow *row : card->rows()) {
                if (row == focus) {
                    focusedTimeline = row->content().timeline.id;
                }
            }
        }
    }
    for (TimelineCard *card : gone) {
        // Taken out at once; deleted later, as the click that asked for this may be its own.
        card->hide();
        stack_->removeWidget(card);
        card->deleteLater();
    }
    cards_.clear();
    for (size_t at = 0; at < contents.size(); ++at) {
        const TimelineCardContent &content = contents[at];
        const int index = static_cast<int>(at);
        if (TimelineCard *card = unchanged[at]) {
            // Moved only when a card before it came or went out of order.
            if (stack_->itemAt(index)->widget() != card) {
                stack_->removeWidget(card);
                stack_->insertWidget(index, card);
            }
            cards_.push_back(card);
            continue;
        }
        const bool toggled = toggle_ && toggle_->groupKey == content.groupKey;
        auto *card = new TimelineCard(content, toggled ? toggle_->closingRows
                                                       : std::vector<TimelineRowContent>{});
        connect(card->header(), &QAbstractButton::clicked, this,
                [this, key = content.groupKey] { toggleExpanded(key); });
        for (TimelineRow *row : card->rows()) {
            connect(row, &QAbstractButton::clicked, this, [this, row] {
                const TimelineRowContent &clicked = row->content();
                // Decided at the click: a row drawn before the active timeline changed still
                // does the right thing.
                const bool isActive = state_.activeTimelineID() == clicked.timeline.id;
                state_.setActiveTimeline(isActive ? std::nullopt
                                                  : std::optional(clicked.timeline.id));
            });
        }
        stack_->insertWidget(index, card);
        // Shown now, not on the next turn of the loop: a layout made before the new cards show
        // would find the list empty and take the view back to its top.
        card->show();
        cards_.push_back(card);
        if (toggled) {
            card->slide();
        }
        if (focusedCard == content.groupKey) {
            QWidget *keeps = card->header();
            for (TimelineRow *row : card->rows()) {
                if (row->content().timeline.id == focusedTimeline) {
                    keeps = row;
                }
            }
            keeps->setFocus(Qt::OtherFocusReason);
        }
    }
    if (place) {
        // Once the new cards are laid out and the view knows their height.
        QMetaObject::invokeMethod(
            this, [this, kept = *place] { keepPlace(kept); }, Qt::QueuedConnection);
    }
}

} // namespace tandrel
