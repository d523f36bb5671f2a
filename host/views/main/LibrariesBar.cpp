/*
 * Shows the host's watched libraries as a column of rows. Each LibraryRow lays out a badge, the
 * name with an optional folder line, a status icon and a remove button kept hidden. LibrariesBar
 * keeps one row per library in AppState. A change signal from the state only asks following_ for a
 * refresh. refresh then either updates the rows in place, when the existing rows match the start
 * of the library list by id, or rebuilds them all and passes keyboard focus on by index. Removal
 * always goes through RemovalQuestion by library id, never by row.
 */
#include "host/views/main/LibrariesBar.h"

#include "designkit/Color.h"
#include "designkit/CorvaneDesign.h"
#include "designkit/CorvaneSymbolButton.h"
#include "designkit/CorvaneSymbolView.h"
#include "designkit/CorvaneTextStyle.h"
#include "designkit/CorvaneTooltip.h"
#include "designkit/Fonts.h"
#include "designkit/Painting.h"
#include "designkit/Palette.h"
#include "host/state/AppState.h"
#include "host/views/common/ElidedLabel.h"
#include "host/views/common/QtText.h"
#include "host/views/common/RemovalQuestion.h"
#include "host/views/main/ActivityIndicator.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace tandrel {

using namespace corvane;

namespace {

using Status = LibrariesBarContent::Status;

// The caption-2 size of the status symbols.
constexpr double statusPointSize = 11;
// Side of the square badge in pixels; the fixed size keeps every row's name column at the same
// offset.
constexpr int badgeSide = 24;

// An orange folder on an orange tint.
class LibraryBadge : public QWidget {
public:
    // The folder symbol sits centred in a zero-margin layout, on top of the tinted rounded square
    // that paintEvent fills.
    LibraryBadge() {
        setFixedSize(badgeSide, badgeSide);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *folder = new CorvaneSymbolView(QStringLiteral("folder.fill"), 12, QFont::Medium);
        corvaneForeground(folder, Color::orange());
        layout->addWidget(folder, 0, Qt::AlignCenter);
    }

protected:
    // Paints only the tint; the symbol child draws itself over it.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        fillRounded(painter, rect(), CorvaneDesign::CornerRadius::button,
                    withOpacity(Color::orange(), 0.2));
    }
};

// Returns a new widget for the caller to place. Reading gives a spinner, polled an orange
// exclamation circle, loaded a green check, and any other status a red triangle.
QWidget *makeStatusIcon(Status status) {
    if (status == Status::reading) {
        auto *spinner = new ActivityIndicator(statusPointSize);
        corvaneForeground(spinner, Color::corvaneTextSecondary());
        return spinner;
    }
    if (status == Status::polled) {
        auto *icon =
            new CorvaneSymbolView(QStringLiteral("exclamationmark.circle.fill"), statusPointSize);
        corvaneForeground(icon, Color::orange());
        return icon;
    }
    const bool loaded = status == Status::loaded;
    auto *icon = new CorvaneSymbolView(loaded ? QStringLiteral("checkmark.circle.fill")
                                              : QStringLiteral("exclamationmark.triangle.fill"),
                                       statusPointSize);
    corvaneForeground(icon, loaded ? Color::green() : Color::red());
    return icon;
}

} // namespace

LibraryRow::LibraryRow(const WatchedLibrary &library, std::function<void()> onRemove,
                       std::optional<std::string> folderLine, QWidget *parent)
    : QWidget(parent), library_(library), onRemove_(std::move(onRemove)),
      layout_(new QHBoxLayout(this)),
      name_(new ElidedLabel(shownText(library.name), Qt::ElideMiddle)),
      folder_(new ElidedLabel(QString(), Qt::ElideMiddle)),
      remove_(new CorvaneSymbolButton(QStringLiteral("xmark.circle.fill"), 13, QFont::Normal)) {
    layout_->setContentsMargins(8, 4, 8, 4);
    layout_->setSpacing(8);
    layout_->addWidget(new LibraryBadge, 0, Qt::AlignVCenter);
    corvaneFont(name_, 13, CorvaneFontWeight::medium);
    // The Ignored horizontal policy lets the label shrink below its text's width, so it elides
    // instead of widening the row.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    corvaneMicro(folder_);
    folder_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(name_);
    names->addWidget(folder_);
    layout_->addLayout(names, 1);
    layout_->addSpacing(4);
    corvaneForeground(remove_, Color::corvaneTextTertiary());
    remove_->setAccessibleName(QString::fromStdString(LibrariesBarContent::removeLabel(library)));
    // Keeps the button out of the Tab order; from the keyboard, removal goes through the row's
    // Delete or Backspace handling.
    remove_->setFocusPolicy(Qt::NoFocus);
    remove_->hide();
    connect(remove_, &QAbstractButton::clicked, this, [this] { onRemove_(); });
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(name_->text());
    // Runs before remove_ is added: addWidget appends, so the status icon lands left of the
    // button.
    showStatus();
    layout_->addWidget(remove_, 0, Qt::AlignVCenter);
    showFolder(folderLine);
}

// nullopt hides the label and clears its text. refresh reads both the hidden state and the text to
// decide whether a row needs setLibrary.
void LibraryRow::showFolder(const std::optional<std::string> &folderLine) {
    folder_->setText(folderLine ? shownText(*folderLine) : QString());
    folder_->setVisible(folderLine.has_value());
}

// The id is not checked here; refresh only calls this for a row whose library has the same id.
void LibraryRow::setLibrary(const WatchedLibrary &library, std::optional<std::string> folderLine) {
    library_ = library;
    showFolder(folderLine);
    name_->setText(shownText(library.name));
    setAccessibleName(name_->text());
    remove_->setAccessibleName(QString::fromStdString(LibrariesBarContent::removeLabel(library)));
    showStatus();
}

// The tooltip is the failure text followed by the notice. The icon is rebuilt only when there is
// none yet or the status or tooltip changed, so a running spinner survives repeated refreshes.
void LibraryRow::showStatus() {
    const Status status = LibrariesBarContent::status(library_);
    const QString tooltip = QString::fromStdString(LibrariesBarContent::failure(library_) +
                                                   LibrariesBarContent::notice(library_));
    if (statusIcon_ != nullptr && status == status_ && tooltip == tooltip_) {
        return;
    }
    tooltip_ = tooltip;
    status_ = status;
    QWidget *icon = makeStatusIcon(status);
    if (statusIcon_ != nullptr) {
        // replaceWidget hands back the layout item that held the old icon. That item is freed
        // here, and the old widget is deleted on its own.
        delete layout_->replaceWidget(statusIcon_, icon);
        delete statusIcon_;
    } else {
        layout_->addWidget(icon, 0, Qt::AlignVCenter);
    }
    statusIcon_ = icon;
    // With an empty tooltip nothing is installed; the new icon widget starts without one.
    if (!tooltip.isEmpty()) {
        corvaneTooltip(icon, tooltip);
    }
}

void LibraryRow::setHovering(bool hovering) {
    isHovering_ = hovering;
    showRemoveButton();
    update();
}

// Hover changes and both focus events call this, so the button shows while either holds.
void LibraryRow::showRemoveButton() {
    remove_->setVisible(isHovering_ || hasFocus());
}

void LibraryRow::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    showRemoveButton();
}

void LibraryRow::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    showRemoveButton();
}

namespace {

// Keypad Delete still counts because the keypad flag is masked out; Shift+Delete or Ctrl+Backspace
// do not.
bool isRemoveKey(const QKeyEvent &key) {
    return (key.key() == Qt::Key_Delete || key.key() == Qt::Key_Backspace) &&
           (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

bool LibraryRow::event(QEvent *event) {
    // Delete is the row's while it has the keyboard, whatever shortcut the window has for it.
    if (event->type() == QEvent::ShortcutOverride &&
        isRemoveKey(*static_cast<QKeyEvent *>(event))) {
        // Accepting the override makes Qt deliver the key to keyPressEvent instead of firing a
        // shortcut.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void LibraryRow::keyPressEvent(QKeyEvent *event) {
    if (isRemoveKey(*event)) {
        // The key is not passed on, so nothing above the row also acts on it.
        onRemove_();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LibraryRow::enterEvent(QEnterEvent *) {
    setHovering(true);
}

void LibraryRow::leaveEvent(QEvent *) {
    setHovering(false);
}

void LibraryRow::paintEvent(QPaintEvent *) {
    // Rows that are not hovered paint nothing and stay transparent over the bar.
    if (!isHovering_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, rect(), CorvaneDesign::CornerRadius::card, Color::corvaneHover());
}

LibrariesBar::LibrariesBar(AppState &state, Confirmation::Ask ask, QWidget *parent)
    : QWidget(parent), state_(state), ask_(std::move(ask)), stack_(new QVBoxLayout(this)) {
    stack_->setContentsMargins(12, 8, 12, 8);
    stack_->setSpacing(4);
    // Several changes in one turn of the event loop ask only once, so they lead to a single
    // refresh.
    connect(&state, &AppState::watchedLibrariesChanged, this, [this] { following_.ask(); });
    // Fills the rows at once, so a new bar shows the libraries without waiting for a turn.
    refresh();
}

std::vector<LibraryRow *> LibrariesBar::rows() const {
    // Whoever looks at the rows sees them as they are about to be.
    following_.runIfAsked();
    return rows_;
}

void LibrariesBar::refresh() {
    const std::vector<WatchedLibrary> &libraries = state_.watchedLibraries();
    const std::set<std::string> sharedNames = LibrariesBarContent::sharedNames(libraries);
    // For rows [A,B] and libraries [A,B,C] this is true: A and B are updated and C gets a new row.
    // For libraries [A,C] it is false and every row is rebuilt. With no rows yet it is true, so
    // the first fill takes the adding path.
    const bool sameFirstRows = rows_.size() <= libraries.size() &&
                               std::equal(rows_.begin(), rows_.end(), libraries.begin(),
                                          [](const LibraryRow *row, const WatchedLibrary &library) {
                                              return row->library().id == library.id;
                                          });
    if (sameFirstRows) {
        // Loads finished or failed: the rows stay, and so does the pointer's hover; each is
        // told only what changed of its own.
        for (size_t i = 0; i < rows_.size(); ++i) {
            const std::optional<std::string> folderLine =
                LibrariesBarContent::folderLine(libraries[i], sharedNames);
            // isHidden equal to has_value means the folder label's visibility is wrong; the text
            // check catches a folder line that changed while staying shown.
            if (!LibrariesBarContent::showsAlike(rows_[i]->library(), libraries[i]) ||
                rows_[i]->folderLabel()->isHidden() == folderLine.has_value() ||
                (folderLine && rows_[i]->folderLabel()->text() != shownText(*folderLine))) {
                rows_[i]->setLibrary(libraries[i], folderLine);
            }
        }
        // Libraries added since: a row each, the others untouched.
        for (size_t i = rows_.size(); i < libraries.size(); ++i) {
            auto *row = new LibraryRow(
                libraries[i], [this, id = libraries[i].id] { remove(id); },
                LibrariesBarContent::folderLine(libraries[i], sharedNames), this);
            stack_->addWidget(row);
            rows_.push_back(row);
        }
        return;
    }
    // A row that had the keyboard hands it to the row in its place (a library removed from
    // the keyboard: the one below, or the last).
    std::optional<std::size_t> focused;
    // Keeps the index of the row holding focus, or none if no row has it.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i]->hasFocus()) {
            focused = i;
        }
    }
    for (LibraryRow *row : rows_) {
        // The click that removed a library may be running in its row.
        row->hide();
        // deleteLater instead of delete, since the removing click may still be running inside that
        // row; hide takes it off screen meanwhile.
        row->deleteLater();
    }
    rows_.clear();
    for (const WatchedLibrary &library : libraries) {
        auto *row = new LibraryRow(
            library, [this, id = library.id] { remove(id); },
            LibrariesBarContent::folderLine(library, sharedNames), this);
        stack_->addWidget(row);
        rows_.push_back(row);
    }
    if (focused && !rows_.empty()) {
        // Four rows with focus on the last, one removed: min(3, 2) gives index 2, the new last
        // row.
        LibraryRow *row = rows_[std::min(*focused, rows_.size() - 1)];
        // Shown now, not on the next turn of the loop: only a shown row takes the keyboard.
        row->show();
        row->setFocus(Qt::OtherFocusReason);
    }
}

void LibrariesBar::remove(const Uuid &id) {
    // The library is looked up by id when the user answers, so the row may already be gone by
    // then.
    RemovalQuestion::removeLibrary(window(), state_, id, ask_);
}

} // namespace tandrel
