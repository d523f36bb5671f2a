#include "host/views/layout/ElementListView.h"

#include "host/views/common/ElidedLabel.h"
#include "host/views/common/QtText.h"
#include "host/views/common/RemovalQuestion.h"

#include "designkit/Color.h"
#include "designkit/CorvaneChipChrome.h"
#include "designkit/CorvaneFocusRing.h"
#include "designkit/CorvaneReadingOrder.h"
#include "designkit/CorvaneScrollArea.h"
#include "designkit/CorvaneSymbolView.h"
#include "designkit/Fonts.h"
#include "designkit/Palette.h"
#include "host/state/AppState.h"
#include "host/views/layout/ActivePreset.h"
#include "host/views/layout/ElementChip.h"
#include "host/views/layout/ElementList.h"
#include "host/views/layout/PlainButton.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <ranges>
#include <set>

namespace tandrel {

using namespace corvane;

// What a chip's size is made of beside its name, learnt once from a chip made for it: for each
// way a chip can look (selected or not, with the role warning or not, with the overlap mark or
// not), its width less its name's, its least width less its name's least, its height, and the
// font of its name.
struct ElementListView::Measure {
    struct Look {
        int width = 0;
        int minimumWidth = 0;
        int height = 0;
        QFont font;
        // The least a name is cut to: "…".
        int ellipsis = 0;
    };
    std::array<Look, 8> looks;
    // The advances of the printable ASCII characters in the name's font, unselected and
    // selected, learnt as they are met.
    std::array<std::array<int, 128>, 2> advances{};

    // A name's width as its label measures it. A name of printable ASCII characters alone (as
    // most are) is measured by its characters' advances, a pixel over for the kerning the sum
    // leaves out, without shaping it; any other is shaped.
    int nameWidth(const QString &name, bool selected) {
        const QFont &font = looks[lookOf(selected, false, false)].font;
        std::array<int, 128> &known = advances[selected ? 1 : 0];
        int width = 0;
        for (const QChar c : name) {
            const char16_t code = c.unicode();
            if (code < 0x20 || code > 0x7E) {
                return QFontMetrics(font).horizontalAdvance(name) + 1;
            }
            if (known[code] == 0) {
                known[code] = QFontMetrics(font).horizontalAdvance(c) + 1;
            }
            width += known[code] - 1;
        }
        return width + 2;
    }

    static std::size_t lookOf(bool selected, bool warning, bool overlaps) {
        return (selected ? 4 : 0) + (warning ? 2 : 0) + (overlaps ? 1 : 0);
    }

    explicit Measure(AppState &state) {
        for (std::size_t look = 0; look < looks.size(); ++look) {
            BurnInElement probe(look & 2 ? MetadataField::roleText : MetadataField::custom);
            probe.label = "Probe";
            ElementChip chip(state, probe, (look & 4) != 0, {});
            chip.showOverlaps(look & 1 ? 1 : 0);
            // Never shown, it has every size it holds worked out again by hand.
            for (QWidget *part : chip.findChildren<QWidget *>()) {
                part->updateGeometry();
            }
            const ElidedLabel &name = *chip.nameLabel();
            looks[look] = {chip.sizeHint().width() - name.sizeHint().width(),
                           chip.minimumSizeHint().width() - name.minimumSizeHint().width(),
                           chip.sizeHint().height(), name.font(),
                           QFontMetrics(name.font()).horizontalAdvance(QString(QChar(0x2026)))};
        }
    }
};

ElementListView::ElementListView(AppState &state, const BulkStyleValues &bulk,
                                 std::function<void()> openEditor, Confirmation::Ask ask,
                                 QWidget *parent)
    : QWidget(parent), state_(state), bulk_(bulk), openEditor_(std::move(openEditor)),
      ask_(std::move(ask)),
      add_(new PlainButton(QStringLiteral("plus"), qtText(ElementList::addElementTitle),
                           corvaneFont(14, CorvaneFontWeight::medium))),
      menu_(new QMenu(this)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    add_->setAccessibleName(qtText(ElementList::addElementTitle));
    // A Tab stop only while it is the list's (setTabStop).
    add_->setFocusPolicy(Qt::NoFocus);
    add_->installEventFilter(this);
    // The chip chrome pads it: a chip of the element chips' height (their switch is their
    // tallest part), its text on their line.
    add_->setBare(true);
    add_->setMinimumHeight(MiniSwitch::switchSize.height());
    corvaneForeground(add_, Color::primary());
    addChip_ = corvaneChipChrome(add_, false, Color::corvaneAccent(), CorvaneChipStyle::standard(),
                                 CorvaneChipSize::compact);
    addChip_->setParent(this);
    addChip_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(add_, &QAbstractButton::clicked, this,
            [this] { menu_->popup(add_->mapToGlobal(QPoint(0, add_->height()))); });
    connect(menu_, &QMenu::aboutToShow, this, &ElementListView::fillAddMenu);

    for (const auto changed : {&AppState::presetsChanged, &AppState::activePresetIDChanged}) {
        connect(&state, changed, this, &ElementListView::refresh);
    }
    connect(&state, &AppState::selectedElementIDsChanged, this, &ElementListView::reselect);
    // The primary selection changes after the selection: its chip is shown.
    connect(&state, &AppState::selectedElementIDChanged, this, [this] {
        keepTabStop(true);
        followPrimary_ = true;
        showPrimary();
    });
    refresh();
}

ElementListView::~ElementListView() = default;

std::vector<ElementChip *> ElementListView::chips() const {
    std::vector<std::pair<std::size_t, ElementChip *>> made;
    for (const auto &[id, chip] : chips_) {
        made.emplace_back(indexOf_.at(id), chip);
    }
    std::ranges::sort(made);
    std::vector<ElementChip *> inOrder;
    for (const auto &[index, chip] : made) {
        inOrder.push_back(chip);
    }
    return inOrder;
}

ElementChip *ElementListView::chip(const Uuid &id) const {
    const auto found = chips_.find(id);
    return found == chips_.end() ? nullptr : found->second;
}

void ElementListView::setOverlaps(std::map<Uuid, std::size_t> counts, OverlapNames named) {
    overlapNames_ = std::move(named);
    if (counts == overlaps_) {
        return;
    }
    overlaps_ = std::move(counts);
    // The elements are as they were: only the marks, and the sizes of the chips they change.
    for (Entry &entry : entries_) {
        const auto found = overlaps_.find(entry.element.id);
        const std::size_t overlaps = found == overlaps_.end() ? 0 : found->second;
        if (overlaps == entry.overlaps) {
            continue;
        }
        entry.overlaps = overlaps;
        entry.size = sizeOf(entry);
        if (ElementChip *made = chip(entry.element.id)) {
            showOverlapsOn(*made, overlaps);
            std::get<2>(shown_.at(entry.element.id)) = overlaps;
        }
    }
    placedWidth_ = -1;
    updateGeometry();
    place();
}

void ElementListView::reselect() {
    const std::set<Uuid> &selection = state_.selectedElementIDs();
    bool changed = false;
    for (Entry &entry : entries_) {
        const bool selected = selection.contains(entry.element.id);
        if (selected == entry.selected) {
            continue;
        }
        changed = true;
        entry.selected = selected;
        entry.nameWidth = nameWidthOf(entry);
        entry.size = sizeOf(entry);
        if (ElementChip *made = chip(entry.element.id)) {
            made->showElement(entry.element, selected);
            std::get<1>(shown_.at(entry.element.id)) = selected;
        }
    }
    if (changed) {
        placedWidth_ = -1;
        updateGeometry();
        place();
    }
}

int ElementListView::nameWidthOf(const Entry &entry) {
    if (!measure_) {
        measure_ = std::make_unique<Measure>(state_);
    }
    // The name as the chip's label keeps and measures it, in its font (bolder when selected).
    return measure_->nameWidth(
        ElidedLabel::bounded(shownText(ElementList::chipName(entry.element))), entry.selected);
}

FlowLayout::Child ElementListView::sizeOf(const Entry &entry) {
    const Measure::Look &look = measure_->looks[Measure::lookOf(
        entry.selected, ElementList::showsRoleWarning(entry.element), entry.overlaps > 0)];
    const int leastName = std::min(look.ellipsis, entry.nameWidth);
    const int width = look.width + entry.nameWidth;
    return {QSizeF(width, look.height),
            static_cast<double>(std::min(look.minimumWidth + leastName, width))};
}

void ElementListView::refresh() {
    // The active preset as the state object holds it (a default one stands in without one).
    const std::optional<std::size_t> active = ActivePreset(state_).index();
    const DisplayConfig standIn =
        active ? DisplayConfig(Uuid(), {}, false, {}, {}) : ActivePreset(state_).preset();
    const DisplayConfig &preset = active ? state_.presets()[*active] : standIn;
    const std::set<Uuid> &selection = state_.selectedElementIDs();
    std::vector<Entry> entries;
    entries.reserve(preset.elements.size());
    std::unordered_map<Uuid, std::size_t> indexOf;
    for (const BurnInElement &element : preset.elements) {
        if (!indexOf.emplace(element.id, entries.size()).second) {
            continue;
        }
        const auto overlaps = overlaps_.find(element.id);
        Entry entry{element,
                    selection.contains(element.id),
                    overlaps == overlaps_.end() ? 0 : overlaps->second,
                    0,
                    {}};
        // Its name measured again only where it changed, or its font.
        const auto before = indexOf_.find(element.id);
        if (before != indexOf_.end()) {
            const Entry &was = entries_[before->second];
            if (was.selected == entry.selected && was.element.label == element.label &&
                was.element.field == element.field) {
                entry.nameWidth = was.nameWidth;
            }
        }
        if (entry.nameWidth == 0) {
            entry.nameWidth = nameWidthOf(entry);
        }
        entry.size = sizeOf(entry);
        entries.push_back(std::move(entry));
    }
    entries_ = std::move(entries);
    indexOf_ = std::move(indexOf);

    // Chips of elements that are gone: later, as one of their own buttons may be what runs.
    for (auto made = chips_.begin(); made != chips_.end();) {
        const auto at = indexOf_.find(made->first);
        if (at == indexOf_.end()) {
            made->second->hide();
            made->second->deleteLater();
            shown_.erase(made->first);
            made = chips_.erase(made);
            continue;
        }
        const Entry &entry = entries_[at->second];
        if (shown_.at(made->first) != std::tuple(entry.element, entry.selected, entry.overlaps)) {
            made->second->showElement(entry.element, entry.selected);
            showOverlapsOn(*made->second, entry.overlaps);
            shown_.insert_or_assign(made->first,
                                    std::tuple(entry.element, entry.selected, entry.overlaps));
        }
        ++made;
    }
    placedWidth_ = -1;
    updateGeometry();
    place();
    keepTabStop(false);
}

FlowLayout::Arrangement ElementListView::arrangement(std::optional<int> width) const {
    std::vector<FlowLayout::Child> children;
    children.reserve(entries_.size() + 1);
    for (const Entry &entry : entries_) {
        children.push_back(entry.size);
    }
    const QSize add = addChip_->sizeHint();
    children.push_back({QSizeF(add), static_cast<double>(add.width())});
    return FlowLayout::arrange(
        children, width ? std::optional<double>(std::max(0, *width)) : std::nullopt, spacing);
}

int ElementListView::heightOfRows(int rows) const {
    // The add menu is a chip of the element chips' height.
    return rows * addChip_->sizeHint().height() + std::max(0, rows - 1) * spacing;
}

int ElementListView::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(arrangement(width).size.height()));
}

QSize ElementListView::sizeHint() const {
    const QSizeF size = arrangement(std::nullopt).size;
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSize ElementListView::minimumSizeHint() const {
    QSizeF least(addChip_->sizeHint());
    for (const Entry &entry : entries_) {
        least = least.expandedTo(QSizeF(entry.size.minimumWidth, entry.size.size.height()));
    }
    return {static_cast<int>(std::ceil(least.width())),
            static_cast<int>(std::ceil(least.height()))};
}

void ElementListView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void ElementListView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The scroll view around the list: what it shows of the list is what is made.
    QAbstractScrollArea *around = nullptr;
    for (QWidget *up = parentWidget(); up != nullptr && around == nullptr;
         up = up->parentWidget()) {
        around = qobject_cast<QAbstractScrollArea *>(up);
    }
    if (around != scroller_) {
        if (scroller_ != nullptr) {
            scroller_->viewport()->removeEventFilter(this);
            disconnect(scroller_->verticalScrollBar(), nullptr, this, nullptr);
        }
        scroller_ = around;
        if (scroller_ != nullptr) {
            scroller_->viewport()->installEventFilter(this);
            connect(scroller_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
                // Scrolled by the user: the list stays where it is taken.
                followPrimary_ = followPrimary_ && scrollingToPrimary_;
                place();
            });
        }
    }
    // Coming on screen, it shows the element selected.
    followPrimary_ = true;
    place();
}

bool ElementListView::eventFilter(QObject *watched, QEvent *event) {
    if (scroller_ != nullptr && watched == scroller_->viewport() &&
        event->type() == QEvent::Resize) {
        place();
    } else if (event->type() == QEvent::Enter) {
        // The texts a mark names, as they are now that the pointer comes to read them.
        for (const auto &[id, made] : chips_) {
            if (watched == made->overlapIcon()) {
                const auto found = overlaps_.find(id);
                showOverlapsOn(*made, found == overlaps_.end() ? 0 : found->second);
            }
        }
    } else if (event->type() == QEvent::FocusIn) {
        // Come in from the keyboard or a click: Tab comes back here.
        if (const std::optional<KeyboardPlace> at = placeOfControl(watched)) {
            tabStopLeftByUser_ = true;
            if (!(*at == tabStop_)) {
                setTabStop(*at);
            }
        }
    } else if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (const std::optional<KeyboardPlace> from = placeOfControl(watched)) {
                if (const std::optional<KeyboardPlace> to = placeFor(*from, key->key())) {
                    moveKeyboard(*to);
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *ElementListView::controlAt(const KeyboardPlace &place) const {
    if (!place.element) {
        return add_;
    }
    ElementChip *made = chip(*place.element);
    if (made == nullptr) {
        return nullptr;
    }
    return place.onSwitch ? static_cast<QWidget *>(made->enableSwitch()) : made->selectButton();
}

std::optional<ElementListView::KeyboardPlace>
ElementListView::placeOfControl(const QObject *control) const {
    if (control == add_) {
        return KeyboardPlace{};
    }
    for (const auto &[id, made] : chips_) {
        if (control == made->enableSwitch() || control == made->selectButton()) {
            return KeyboardPlace{id, control == made->enableSwitch()};
        }
    }
    return std::nullopt;
}

void ElementListView::setTabStop(const KeyboardPlace &place) {
    if (QWidget *was = controlAt(tabStop_)) {
        was->setFocusPolicy(Qt::NoFocus);
    }
    tabStop_ = place;
    if (place.element) {
        if (const auto at = indexOf_.find(*place.element); at != indexOf_.end()) {
            makePlaced(at->second);
        }
    }
    if (QWidget *now = controlAt(tabStop_)) {
        now->setFocusPolicy(Qt::TabFocus);
    }
}

void ElementListView::moveKeyboard(const KeyboardPlace &to) {
    setTabStop(to);
    if (QWidget *control = controlAt(to)) {
        control->setFocus(Qt::OtherFocusReason);
        CorvaneReadingOrder::scrollIntoView(control);
        CorvaneFocusRing::keyboardMovedFocus(window());
        place();
    }
}

std::optional<ElementListView::KeyboardPlace> ElementListView::placeFor(const KeyboardPlace &from,
                                                                        int key) const {
    // The controls in a row: each element's switch and name, then the add menu.
    const auto last = static_cast<std::ptrdiff_t>(2 * entries_.size());
    std::ptrdiff_t at = last;
    if (from.element) {
        const auto found = indexOf_.find(*from.element);
        if (found == indexOf_.end()) {
            return std::nullopt;
        }
        at = 2 * static_cast<std::ptrdiff_t>(found->second) + (from.onSwitch ? 0 : 1);
    }
    std::ptrdiff_t to = at;
    switch (key) {
    case Qt::Key_Left:
        to = std::max<std::ptrdiff_t>(at - 1, 0);
        break;
    case Qt::Key_Right:
        to = std::min(at + 1, last);
        break;
    case Qt::Key_Up:
        // The same control of the chip before; from the add menu, the last chip's name.
        if (at == last) {
            to = last > 0 ? last - 1 : last;
        } else if (at >= 2) {
            to = at - 2;
        }
        break;
    case Qt::Key_Down:
        to = at + 2 < last ? at + 2 : last;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = last;
        break;
    default:
        return std::nullopt;
    }
    if (to >= last) {
        return KeyboardPlace{};
    }
    return KeyboardPlace{entries_[static_cast<std::size_t>(to / 2)].element.id, to % 2 == 0};
}

void ElementListView::keepTabStop(bool toSelection) {
    const QWidget *keyboard = window()->focusWidget();
    const bool holdsKeyboard = keyboard != nullptr && isAncestorOf(keyboard);
    const bool gone = tabStop_.element && !indexOf_.contains(*tabStop_.element);
    const std::optional<Uuid> &primary = state_.selectedElementID();
    const bool primaryListed = primary && indexOf_.contains(*primary);
    if ((toSelection && !holdsKeyboard && primaryListed) || gone || !tabStopLeftByUser_) {
        // Where the user will look for it: at the element selected (on the canvas too), else
        // the first, else the add menu.
        tabStopLeftByUser_ = false;
        if (primaryListed) {
            setTabStop(KeyboardPlace{*primary, false});
        } else if (!entries_.empty()) {
            setTabStop(KeyboardPlace{entries_.front().element.id, false});
        } else {
            setTabStop(KeyboardPlace{});
        }
    } else {
        setTabStop(tabStop_);
    }
}

void ElementListView::showPrimary() {
    const std::optional<Uuid> &primary = state_.selectedElementID();
    const auto at = primary ? indexOf_.find(*primary) : indexOf_.end();
    if (at == indexOf_.end() || scroller_ == nullptr || scrollingToPrimary_ || width() <= 0) {
        return;
    }
    // Only the list's own view: the canvas where it was selected stays where it is.
    scrollingToPrimary_ = true;
    ElementChip *shown = makePlaced(at->second);
    if (auto *kit = qobject_cast<CorvaneScrollArea *>(scroller_.data())) {
        kit->showWidget(shown);
    } else if (auto *view = qobject_cast<QScrollArea *>(scroller_.data())) {
        view->ensureWidgetVisible(shown, 0, 0);
    }
    scrollingToPrimary_ = false;
}

void ElementListView::showOverlapsOn(ElementChip &made, std::size_t count) {
    made.showOverlaps(count, count > 0 && overlapNames_ ? overlapNames_(made.id()) : QString());
}

ElementChip *ElementListView::makePlaced(std::size_t index) {
    if (placedWidth_ != width()) {
        placed_ = arrangement(width());
        placedWidth_ = width();
    }
    ElementChip *made = make(index);
    made->setGeometry(placeOf(index));
    made->show();
    return made;
}

QRect ElementListView::reach() const {
    if (scroller_ == nullptr) {
        return {QPoint(0, 0), QSize(width(), std::numeric_limits<int>::max() / 2)};
    }
    const QWidget *viewport = scroller_->viewport();
    const QRect shown(mapFrom(viewport, QPoint(0, 0)), viewport->size());
    // A row more each way: what Tab or a small scroll brings next is there already.
    const int row = MiniSwitch::switchSize.height() * 3;
    return shown.adjusted(0, -row, 0, row);
}

ElementChip *ElementListView::make(std::size_t index) {
    const Entry &entry = entries_[index];
    if (ElementChip *made = chip(entry.element.id)) {
        return made;
    }
    auto *made = new ElementChip(state_, entry.element, entry.selected, [this] {
        if (openEditor_) {
            openEditor_();
        }
    });
    made->setParent(this);
    showOverlapsOn(*made, entry.overlaps);
    made->overlapIcon()->installEventFilter(this);
    // One Tab stop for the whole list: its switch and name are one only while they are the
    // list's.
    for (QWidget *control : {static_cast<QWidget *>(made->enableSwitch()),
                             static_cast<QWidget *>(made->selectButton())}) {
        control->setFocusPolicy(Qt::NoFocus);
        control->installEventFilter(this);
    }
    if (tabStop_.element == entry.element.id) {
        (tabStop_.onSwitch ? static_cast<QWidget *>(made->enableSwitch()) : made->selectButton())
            ->setFocusPolicy(Qt::TabFocus);
    }
    connect(made, &ElementChip::removeRequested, this, [this, id = entry.element.id] {
        RemovalQuestion::removeElements(
            window(), state_, {id}, ask_,
            [list = QPointer<ElementListView>(this), &state = state_,
             id](const std::vector<Uuid> &ids) {
                // The keyboard goes on to the chip that takes its place, or the one before.
                if (ElementChip *asked = list != nullptr ? list->chip(id) : nullptr) {
                    const auto at = list->indexOf_.find(id);
                    const bool last =
                        at != list->indexOf_.end() && at->second + 1 == list->entries_.size();
                    list->stepFocus(asked, last && list->entries_.size() > 1 ? -1 : 1);
                }
                RemovalQuestion::removeNow(state, ids);
            });
    });
    connect(made, &ElementChip::removeClicked, this, [this, id = entry.element.id] {
        RemovalQuestion::removeElements(window(), state_, {id}, ask_);
    });
    chips_.emplace(entry.element.id, made);
    shown_.insert_or_assign(entry.element.id,
                            std::tuple(entry.element, entry.selected, entry.overlaps));
    return made;
}

QRect ElementListView::placeOf(std::size_t index) const {
    const QPointF topLeft = placed_.positions[index];
    const double height = index < entries_.size() ? entries_[index].size.size.height()
                                                  : addChip_->sizeHint().height();
    return {topLeft.toPoint(),
            QSize(static_cast<int>(std::floor(placed_.widths[index])), static_cast<int>(height))};
}

void ElementListView::place() {
    if (placedWidth_ != width()) {
        placed_ = arrangement(width());
        placedWidth_ = width();
    }
    const auto at = [this](std::size_t index) { return placeOf(index); };
    // The chips whose rows meet the reach: the rows run down in element order.
    const QRect band = reach();
    const auto first = std::ranges::partition_point(
        std::views::iota(std::size_t{0}, entries_.size()),
        [&](std::size_t index) { return at(index).bottom() < band.top(); });
    std::set<Uuid> wanted;
    for (std::size_t index = *first; index < entries_.size() && at(index).top() <= band.bottom();
         ++index) {
        wanted.insert(entries_[index].element.id);
        ElementChip *shown = make(index);
        shown->setGeometry(at(index));
        shown->setVisible(true);
    }
    // Out of reach, a chip goes, unless it has the keyboard or is where Tab comes in.
    const QWidget *keyboard = window()->focusWidget();
    for (auto made = chips_.begin(); made != chips_.end();) {
        if (wanted.contains(made->first) || made->second == keyboard ||
            made->second->isAncestorOf(keyboard) || made->first == tabStop_.element) {
            if (!wanted.contains(made->first)) {
                made->second->setGeometry(at(indexOf_.at(made->first)));
            }
            ++made;
            continue;
        }
        made->second->hide();
        made->second->deleteLater();
        shown_.erase(made->first);
        made = chips_.erase(made);
    }
    addChip_->setGeometry(at(entries_.size()));
    addChip_->show();
    // Tab reads the chips made, in element order, then the add menu.
    std::vector<QWidget *> order;
    for (ElementChip *shown : chips()) {
        order.push_back(shown);
    }
    order.push_back(addChip_);
    CorvaneReadingOrder::setReadingOrder(this, order);
    // Laid out anew (its width, the chips' sizes): the element selected stays in view until
    // the user scrolls the list.
    if (followPrimary_) {
        showPrimary();
    }
}

void ElementListView::stepFocus(const ElementChip *from, int step) {
    const auto at = indexOf_.find(from->id());
    if (at == indexOf_.end()) {
        return;
    }
    const auto index = static_cast<std::ptrdiff_t>(at->second) + step;
    if (index >= 0 && static_cast<std::size_t>(index) < entries_.size()) {
        moveKeyboard(KeyboardPlace{entries_[static_cast<std::size_t>(index)].element.id, false});
    } else if (index >= 0) {
        moveKeyboard(KeyboardPlace{});
    }
}

void ElementListView::fillAddMenu() {
    menu_->clear();
    if (state_.pasteboardHasElement()) {
        menu_->addAction(qtText(ElementList::pasteElementTitle), this,
                         [this] { state_.pasteElementFromPasteboard(); });
        menu_->addSeparator();
    }
    for (const MetadataField field : MetadataField::allCases()) {
        menu_->addAction(qtText(field.displayName()), this,
                         [this, field] { ElementList::addElement(state_, field, bulk_); });
    }
}

} // namespace tandrel
