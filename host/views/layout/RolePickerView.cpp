/*
 * Lets an editor pick which library roles trigger one element, and what the element then shows.
 * RoleRow is a button that paints a square or checkmark symbol and its role's elided name.
 * RolePickerView lays out a heading, a warning, the role list, a no-roles label, a display-mode
 * picker and a help line. showElement copies the element's ticks, warning and help onto existing
 * rows at once, while scheduleBuild folds any number of change signals into one queued build.
 * build discards all rows and disclosure buttons and makes them afresh; expanded_ is kept across
 * builds, so open groups stay open.
 */
#include "host/views/layout/RolePickerView.h"

#include "designkit/Color.h"
#include "designkit/CorvaneSymbolButton.h"
#include "designkit/CorvaneSymbols.h"
#include "designkit/Fonts.h"
#include "designkit/Painting.h"
#include "designkit/Palette.h"
#include "designkit/TextElision.h"
#include "host/state/AppState.h"
#include "host/views/common/QtText.h"
#include "host/views/layout/EditorControls.h"
#include "host/views/layout/EditorStyle.h"
#include "host/views/layout/ElementBinding.h"
#include "host/views/layout/ElementOptions.h"
#include "platform/runtime/MainQueue.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tandrel {

using namespace corvane;

namespace {

// Horizontal gap between a row's symbol and its name.
constexpr int rowSpacing = 6;
// Added above and below a row's content, so a row is 4 pixels taller than its content.
constexpr int rowPadding = 2;
// Extra left indent of sub-roles, beyond the room taken by a disclosure button.
constexpr int subRoleIndent = 12;
// Point size of the chevron symbol, which is smaller than the row text.
constexpr double chevronPoints = 9;
constexpr int chevronGap = 2;

// The room a group's disclosure button takes before its role.
int disclosureWidth() {
    // The symbol side is rounded up so an integer margin covers the whole symbol. Plain rows use
    // this as their left margin, and a chevron is made this wide minus the gap, so chevron plus
    // gap equals it exactly and every row's checkbox lines up.
    return static_cast<int>(std::ceil(CorvaneSymbols::side(chevronPoints))) + chevronGap;
}

} // namespace

// The uuid is kept to key the row in the view's map and to find it again when ticks are refreshed.
RoleRow::RoleRow(const RoleResolver::RoleInfo &role, QWidget *parent)
    : QAbstractButton(parent), uuid_(role.uuid) {
    // A role's name comes from the library.
    setText(shownText(role.name));
    // Screen readers get the same text the row shows.
    setAccessibleName(text());
    setFont(EditorStyle::caption());
    setCursor(Qt::PointingHandCursor);
    // Only Tab gives the row focus, so a mouse click does not move focus away from another
    // control.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// showElement calls this on every row after each element change, so the repaint is skipped for
// rows whose tick did not change.
void RoleRow::setTicked(bool ticked) {
    if (ticked != ticked_) {
        ticked_ = ticked;
        update();
    }
}

// Width is the rounded symbol side plus the spacing plus the full text advance. Height is the
// taller of symbol and font line, plus padding top and bottom. For example, a symbol of 14, a text
// of 80 and a font height of 16 give 100 by 20.
QSize RoleRow::sizeHint() const {
    const double side = CorvaneSymbols::side(kitPoints(font()));
    return {static_cast<int>(std::ceil(side)) + rowSpacing +
                fontMetrics().horizontalAdvance(text()),
            std::max(static_cast<int>(std::ceil(side)), fontMetrics().height()) + 2 * rowPadding};
}

// The minimum width keeps only the symbol, so a narrow panel elides the name, down to nothing,
// instead of widening the row.
QSize RoleRow::minimumSizeHint() const {
    return {static_cast<int>(std::ceil(CorvaneSymbols::side(kitPoints(font())))),
            sizeHint().height()};
}

void RoleRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pressed row dims both its symbol and its name as feedback.
    if (isDown()) {
        painter.setOpacity(0.6);
    }
    const double side = CorvaneSymbols::side(kitPoints(font()));
    // The symbol sits at the left edge and is centred vertically: a filled checkmark in the accent
    // colour while ticked, an empty square in the secondary colour otherwise.
    CorvaneSymbols::paint(
        painter, QRectF(0, (height() - side) / 2, side, side),
        ticked_ ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"), QFont::Normal,
        ticked_ ? Color::corvaneAccent() : Color::corvaneTextSecondary());
    painter.setPen(Color::primary());
    painter.setFont(font());
    // The name starts after the symbol and the spacing, and is elided on the right to fit the
    // width that is left.
    const double x = side + rowSpacing;
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     corvane::TextElision::elidedRight(QFontMetricsF(font()), text(), width() - x));
}

// The child widgets are made without a parent. The layouts below reparent them to this view.
RolePickerView::RolePickerView(AppState &state, const Uuid &id,
                               std::shared_ptr<const RoleSource> roles, QWidget *parent)
    : QWidget(parent), state_(state), id_(id), roles_(std::move(roles)),
      heading_(EditorControls::heading(ElementOptions::rolesHeading)),
      warning_(EditorStyle::wrappingLabel(qtText(ElementOptions::noRoleSelectedWarning),
                                          EditorStyle::caption2(), Color::orange())),
      list_(new QWidget), listLayout_(new QVBoxLayout(list_)),
      noRoles_(EditorStyle::wrappingLabel(qtText(ElementOptions::noRolesFound),
                                          EditorStyle::caption2(), EditorStyle::tertiary())),
      displayMode_(
          EditorControls::picker(qtText(ElementOptions::showTitle),
                                 EditorControls::titles(ElementOptions::roleDisplayModeChoices))),
      help_(
          EditorStyle::wrappingLabel(QString(), EditorStyle::caption2(), EditorStyle::tertiary())) {
    // Top-to-bottom order: heading, warning, role list, no-roles label, display-mode picker, help
    // line.
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    stack->addWidget(heading_);
    stack->addWidget(warning_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    stack->addWidget(list_);
    // Stays hidden until a build finds no roles.
    noRoles_->hide();
    stack->addWidget(noRoles_);
    // The picker's title is not shown.
    displayMode_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    stack->addWidget(displayMode_, 0, Qt::AlignLeft);
    // activated fires on the user's choice, not on programmatic index changes, so the element is
    // written only when the user picks a mode.
    connect(displayMode_, &QComboBox::activated, this, [this](int choice) {
        // The combo index is the position in roleDisplayModeChoices, since the picker was filled
        // from that list's titles. .at throws if the index is out of range.
        const RoleDisplayMode mode =
            ElementOptions::roleDisplayModeChoices.at(static_cast<std::size_t>(choice)).value;
        ElementBinding(state_, id_).update([mode](BurnInElement &element) {
            element.roleDisplayMode = mode;
        });
    });
    stack->addWidget(help_);

    // The element shows at once; the role lists are read later.
    for (const auto changed : {&AppState::presetsChanged, &AppState::activePresetIDChanged}) {
        connect(&state, changed, this, &RolePickerView::showElement);
    }
    // Library changes alter which roles exist but not the element, so they only schedule a
    // rebuild. Preset changes do both.
    for (const auto changed :
         {&AppState::presetsChanged, &AppState::activePresetIDChanged,
          &AppState::watchedLibrariesChanged, &AppState::libraryRolesChanged}) {
        connect(&state, changed, this, &RolePickerView::scheduleBuild);
    }
    // At this point rows_ is still empty, so only the warning, mode and help are set. The ticks
    // come when the queued build calls showElement again.
    showElement();
    scheduleBuild();
}

void RolePickerView::showElement() {
    // The element is re-read on every call, so nothing here is cached between changes.
    const BurnInElement element = ElementBinding(state_, id_).get();
    // An empty filter means no role triggers the element, which the orange warning points out.
    warning_->setVisible(element.roleFilterUIDs.empty());
    EditorControls::select(displayMode_,
                           choiceIndex(ElementOptions::roleDisplayModeChoices,
                                       RoleDisplayMode::Case(element.roleDisplayMode)));
    help_->setText(qtText(ElementOptions::roleHelp(element.roleDisplayMode)));
    // Rows are unticked as well as ticked, so a role removed from the filter loses its checkmark.
    for (const auto &[uuid, row] : rows_) {
        row->setTicked(element.roleFilterUIDs.contains(uuid));
    }
}

// buildPending_ is set from scheduling until the queued call runs, so later calls in the meantime
// return here. For example, presetsChanged and activePresetIDChanged in one moment yield one
// build, and builds_ grows by one.
void RolePickerView::scheduleBuild() {
    if (buildPending_) {
        return;
    }
    buildPending_ = true;
    // The view is passed as context so the queued call is tied to it. The flag is cleared before
    // building, so a signal raised during build schedules a fresh one.
    platform::MainQueue::async(this, [this] {
        buildPending_ = false;
        build();
    });
}

RoleRow *RolePickerView::row(const std::string &uuid) const {
    const auto found = rows_.find(uuid);
    return found == rows_.end() ? nullptr : found->second;
}

QAbstractButton *RolePickerView::disclosure(const std::string &uuid) const {
    const auto found = disclosures_.find(uuid);
    return found == disclosures_.end() ? nullptr : found->second;
}

// An absent RoleSource reads as no groups, which shows the no-roles label.
void RolePickerView::build() {
    // Read first, every read over before a row is made.
    const std::vector<RoleGroup> groups =
        roles_ ? readRoleGroups(*roles_) : std::vector<RoleGroup>{};
    ++builds_;
    // The maps point at widgets about to be deleted, so they are emptied before any new row
    // registers.
    rows_.clear();
    disclosures_.clear();
    // takeAt(0) removes the first item each time until the layout is empty and it returns null.
    while (QLayoutItem *item = listLayout_->takeAt(0)) {
        if (QWidget *gone = item->widget()) {
            // Deletion is deferred, so the old widget is hidden now to keep it from showing beside
            // the new list.
            gone->hide();
            // Later: the click of one of its rows may be what runs now.
            gone->deleteLater();
        }
        // Frees only the layout item. Its widget, if any, is handled above.
        delete item;
    }
    for (const RoleGroup &group : groups) {
        if (group.subRoles.empty()) {
            // In line with the rows of the groups, whose disclosure button stands before them.
            auto *plain = new QWidget;
            auto *line = new QHBoxLayout(plain);
            // The margin equals disclosureWidth, so this row's checkbox lines up with those that
            // follow a chevron.
            line->setContentsMargins(disclosureWidth(), 0, 0, 0);
            line->addWidget(makeRow(group.role));
            listLayout_->addWidget(plain);
        } else {
            listLayout_->addWidget(makeGroup(group));
        }
        // Shown now, not when the list next lays out.
        listLayout_->itemAt(listLayout_->count() - 1)->widget()->show();
    }
    // The list and the no-roles label show exclusively: one is visible exactly when the other is
    // hidden.
    list_->setVisible(!groups.empty());
    noRoles_->setVisible(groups.empty());
    // Applies the element's ticks to the newly made rows.
    showElement();
}

// emplace does not replace an existing key, so if a uuid appears twice, only the first row is
// reachable through row() and gets its tick refreshed.
QWidget *RolePickerView::makeRow(const RoleResolver::RoleInfo &role) {
    auto *row = new RoleRow(role);
    rows_.emplace(role.uuid, row);
    // The uuid is captured by value because the RoleInfo it came from does not outlive the build.
    // A click toggles that uuid in the element's role filter.
    connect(row, &QAbstractButton::clicked, this, [this, uuid = role.uuid] {
        ElementBinding(state_, id_).update([&uuid](BurnInElement &element) {
            ElementOptions::toggleRole(element, uuid);
        });
    });
    return row;
}

QWidget *RolePickerView::makeGroup(const RoleGroup &group) {
    auto *box = new QWidget;
    auto *stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *label = new QWidget;
    auto *line = new QHBoxLayout(label);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(chevronGap);
    // The open state comes from expanded_, which survives rebuilds, so a group the user opened
    // stays open after the roles are re-read.
    const bool open = expanded_.contains(group.role.uuid);
    auto *chevron = new CorvaneSymbolButton(open ? QStringLiteral("chevron.down")
                                                 : QStringLiteral("chevron.right"),
                                            chevronPoints, QFont::Bold);
    // Width plus the line's spacing of chevronGap equals disclosureWidth, matching the margin of
    // plain rows.
    chevron->setFixedWidth(disclosureWidth() - chevronGap);
    chevron->setCursor(Qt::PointingHandCursor);
    chevron->setAccessibleName(shownText(group.role.name));
    corvaneForeground(chevron, Color::corvaneTextSecondary());
    line->addWidget(chevron, 0, Qt::AlignVCenter);
    line->addWidget(makeRow(group.role), 1);
    stack->addWidget(label);
    disclosures_.emplace(group.role.uuid, chevron);

    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    // Sub-roles start 12 pixels to the right of their top-level role's checkbox.
    rows->setContentsMargins(disclosureWidth() + subRoleIndent, 0, 0, 0);
    rows->setSpacing(0);
    for (const RoleResolver::RoleInfo &subRole : group.subRoles) {
        rows->addWidget(makeRow(subRole));
    }
    content->setVisible(open);
    stack->addWidget(content);

    // Opening and closing the group changes nothing in the element.
    connect(chevron, &QAbstractButton::clicked, this,
            [this, chevron, content, uuid = group.role.uuid] {
                // Toggles membership in expanded_ and mirrors it in the chevron symbol and the
                // visibility of the sub-role box.
                const bool opened = !expanded_.contains(uuid);
                if (opened) {
                    expanded_.insert(uuid);
                } else {
                    expanded_.erase(uuid);
                }
                chevron->setSymbol(opened ? QStringLiteral("chevron.down")
                                          : QStringLiteral("chevron.right"));
                content->setVisible(opened);
            });
    return box;
}

} // namespace tandrel
