/*
 * Builds the layout editor pane: a scrolling left column holding the header with its panel
 * switches, the preset picker, the element chip list and the canvas area, beside a right column of
 * floating panels. activePanels_ decides which panels are open; togglePanel, insertPanel and
 * removePanel change it, and showPanels brings panels_, the column and the header switches in line
 * with it, making closed-then-reopened panels afresh. Services supplies the canvas, validation
 * tile, editor factory, preset files, confirmation, rename delay, colour picker and roles; an
 * empty makeCanvas, makeValidationTile, confirm or afterRenameDelay gives a placeholder or skips
 * the step. AppState signals drive showActivePreset, the editor slot's refresh and followXMLDrop.
 */
#include "host/views/layout/DisplaySettingsView.h"

#include "designkit/Color.h"
#include "designkit/CorvaneDivider.h"
#include "designkit/CorvaneFloatingPanel.h"
#include "designkit/CorvaneFloatingPanelColumn.h"
#include "designkit/CorvanePanelToggleButton.h"
#include "designkit/CorvaneReadingOrder.h"
#include "designkit/CorvaneScrollArea.h"
#include "designkit/CorvaneSymbolButton.h"
#include "designkit/CorvaneSymbolView.h"
#include "designkit/CorvaneTextStyle.h"
#include "designkit/CorvaneTooltip.h"
#include "designkit/Fonts.h"
#include "designkit/Painting.h"
#include "designkit/Palette.h"
#include "host/state/AppState.h"
#include "host/views/common/QtText.h"
#include "host/views/layout/ActivePreset.h"
#include "host/views/layout/BulkStylePanel.h"
#include "host/views/layout/CanvasCropPicker.h"
#include "host/views/layout/EditorStyle.h"
#include "host/views/layout/ElementEditor.h"
#include "host/views/layout/ElementListView.h"
#include "host/views/layout/PresetPickerRow.h"
#include "host/views/layout/PresetSettingsPanel.h"
#include "host/views/preview/ChipTexts.h"
#include "host/views/preview/PositionPreviewCanvas.h"
#include "host/views/validation/ValidationTileContent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace tandrel {

using namespace corvane;

namespace {

// How a panel shares the right column's height: the editor and the settings scroll and give
// way, down to a whole row; the bulk style rows and the validation tile keep their height (the
// column scrolls where they would not fit).
CorvaneFloatingPanelColumn::Sizing sizingOf(RightPanel panel) {
    using Sizing = CorvaneFloatingPanelColumn::Sizing;
    switch (panel) {
    case RightPanel::bulkStyle:
    case RightPanel::validate:
        return Sizing::fixed;
    case RightPanel::editor:
    case RightPanel::settings:
        return Sizing::scrolls;
    }
    // Reached only for a value outside the listed cases; such a panel scrolls.
    return Sizing::scrolls;
}

// The canvas area of a pane made without a canvas: its dark ground and a line naming it.
class CanvasPlaceholder : public QWidget {
public:
    // Only a centred caption; the dark ground comes from paintEvent.
    CanvasPlaceholder() {
        auto *layout = new QVBoxLayout(this);
        QLabel *note = EditorStyle::label(QStringLiteral("Position preview"),
                                          EditorStyle::caption(), EditorStyle::tertiary());
        layout->addWidget(note, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A rounded rectangle of radius 6 in black at 90% opacity, drawn under the caption.
        fillRounded(painter, rect(), 6, withOpacity(Color::black(), 0.9));
    }
};

// The canvas with the separate-window button over its top trailing corner.
class CanvasFrame : public QWidget {
public:
    // Both widgets are reparented into the frame; raise keeps the button drawn over the canvas.
    CanvasFrame(QWidget *canvas, QAbstractButton *button) : canvas_(canvas), button_(button) {
        canvas->setParent(this);
        button->setParent(this);
        button->raise();
        // As a panel's corner buttons: read before what the canvas holds, unless the canvas
        // has a row of controls for it to follow (makeCanvasArea).
        CorvaneReadingOrder::setReadingOrder(this, {button, canvas});
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    // The frame lays out as the canvas alone would.
    QSize sizeHint() const override { return canvas_->sizeHint(); }
    QSize minimumSizeHint() const override { return canvas_->minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent *) override {
        // The canvas fills the frame; the button is pinned to the top right corner, e.g. a
        // 500-wide frame with a 25-wide button puts it at (475, 0).
        canvas_->setGeometry(rect());
        // The button's own size, padding included (its hint is the bare symbol's).
        const QSize size = button_->size();
        button_->setGeometry(QRect(QPoint(width() - size.width(), 0), size));
    }

private:
    QWidget *canvas_;
    QAbstractButton *button_;
};

// The "Editor" panel: the element editor of the primary selected element of the active
// preset, on a faint card, or the hint when there is none. An editor is made again only when
// the element it edits changes, so its drafts survive the preset's other changes.
class ElementEditorSlot : public corvane::CorvaneScrollArea {
public:
    // content_ is the scroll area's inner widget; the hint sits above a stretch so it stays at the
    // top.
    ElementEditorSlot(DisplaySettingsView &pane,
                      std::function<QWidget *(DisplaySettingsView &, const Uuid &)> make)
        : CorvaneScrollArea(new QWidget, Rows::wholeOnly), pane_(pane), make_(std::move(make)),
          content_(widget()),
          hint_(EditorStyle::wrappingLabel(QString::fromUtf8(DisplaySettingsView::noElementText),
                                           EditorStyle::caption(), Color::corvaneTextTertiary())) {
        corvaneMicro(hint_);
        auto *stack = new QVBoxLayout(content_);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        stack->addWidget(hint_);
        stack->addStretch(1);
        AppState &state = pane.state();
        // Each of these signals can change which element of the active preset is selected.
        for (const auto changed : {&AppState::presetsChanged, &AppState::activePresetIDChanged,
                                   &AppState::selectedElementIDChanged}) {
            connect(&state, changed, this, [this] { refresh(); });
        }
        refresh();
    }

    QLabel *hint() const { return hint_; }

private:
    // The faint rounded ground the editor sits on, with 8 px of padding around it.
    class Card : public QWidget {
    public:
        explicit Card(QWidget *editor) {
            // The panel scrolls by the editor's rows.
            markRowGroup(this);
            markRowGroup(editor);
            auto *layout = new QVBoxLayout(this);
            layout->setContentsMargins(8, 8, 8, 8);
            layout->addWidget(editor);
        }

    protected:
        void paintEvent(QPaintEvent *) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            fillRounded(painter, rect(), 6, withOpacity(Color::corvaneTextSecondary(), 0.08));
        }
    };

    // Without an editor factory the element is always none, so only the hint shows.
    void refresh() {
        const std::optional<Uuid> element =
            make_ ? ActivePreset(pane_.state()).selectedElement() : std::nullopt;
        // Skips when the shown element is unchanged and a card exists exactly when one is wanted;
        // the first call with no selection returns here and keeps the visible hint.
        if (element == shown_ && (card_ != nullptr) == element.has_value()) {
            return;
        }
        // The old card is taken out of card_ before a new one is built, so card_ never names a
        // widget about to be deleted.
        QWidget *old = std::exchange(card_, nullptr);
        shown_ = element;
        if (element) {
            card_ = new Card(make_(pane_, *element));
            // Index 0 puts the card above the hint and the stretch.
            static_cast<QVBoxLayout *>(content_->layout())->insertWidget(0, card_);
        }
        hint_->setVisible(card_ == nullptr);
        if (old != nullptr) {
            // Hidden first, so that a field left with typing in it commits it (to the element
            // it edits); deleted later, as the change may have come from inside it.
            content_->layout()->removeWidget(old);
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
    }

    // shown_ is the id of the element the current card edits; card_ is null while the hint shows.
    DisplaySettingsView &pane_;
    std::function<QWidget *(DisplaySettingsView &, const Uuid &)> make_;
    QWidget *content_;
    QLabel *hint_;
    QWidget *card_ = nullptr;
    std::optional<Uuid> shown_;
};

} // namespace

DisplaySettingsView::Services DisplaySettingsView::Services::standard() {
    return {
        .makeCanvas = [](AppState &state) -> QWidget * {
            // The canvas reads the active index through a lambda on each use, so it follows preset
            // changes without being rebuilt.
            return new PositionPreviewCanvas(
                state, [&state] { return state.activePresetIndex(); },
                [&state](const Uuid &id) { state.removeElement(id); },
                {.cropPicker = &makeCanvasCropPicker, .textWorker = ChipTexts::sharedWorker()});
        },
        .makeValidationTile = [](AppState &state) -> QWidget * {
            return new ValidationTileContent(
                state, ValidationRunController::checkingActiveTimeline(state));
        },
        .makeElementEditor = [](DisplaySettingsView &pane, const Uuid &id) -> QWidget * {
            return pane.makeElementEditor(id);
        },
        .presetFiles = PresetManagement::Services::standard(),
        .confirm = Confirmation::standard(),
        .afterRenameDelay =
            [](QObject *context, std::function<void()> work) {
                // A single-shot timer with a context: the work is dropped if the context is
                // destroyed first.
                QTimer::singleShot(renameFocusDelay, context, std::move(work));
            },
        .pickColor = ColorWell::systemPicker(),
        .roles = nullptr,
    };
}

std::unique_ptr<QMessageBox> DisplaySettingsView::confirmation(QWidget *parent,
                                                               const Confirmation &question) {
    return Confirmation::box(parent, question);
}

// Delegates with the standard services.
DisplaySettingsView::DisplaySettingsView(AppState &state, bool isSidebarCollapsed,
                                         OpenWindow openWindow, QWidget *parent)
    : DisplaySettingsView(state, isSidebarCollapsed, std::move(openWindow), Services::standard(),
                          parent) {}

DisplaySettingsView::DisplaySettingsView(AppState &state, bool isSidebarCollapsed,
                                         OpenWindow openWindow, Services services, QWidget *parent)
    : QWidget(parent), state_(state), openWindow_(std::move(openWindow)),
      services_(std::move(services)), presets_(state, services_.presetFiles),
      isSidebarCollapsed_(isSidebarCollapsed), seenXMLDrop_(state.pendingXMLDropURL()) {
    setMinimumWidth(minimumWidth);

    auto *column = new QWidget;
    column->setFont(EditorStyle::caption());
    column->setMinimumWidth(columnMinimumWidth);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(columnPadding, columnPadding, columnPadding, columnPadding);
    stack->setSpacing(10);
    stack->addWidget(makeHeaderRow());
    // New duplicates the active preset and opens the settings panel; rename opens it and focuses
    // its name field.
    presetPicker_ = new PresetPickerRow(
        state, [this] { newPreset(); }, [this] { renamePreset(); });
    stack->addWidget(presetPicker_);
    stack->addWidget(new corvane::CorvaneDivider(0));
    // The list's callback opens the Editor panel; insertPanel does nothing when it is already
    // open.
    elementList_ = new ElementListView(
        state, bulkStyle_, [this] { insertPanel(RightPanel::editor); }, services_.confirm);
    elementList_->setObjectName(QStringLiteral("elementList"));
    // As tall as its chips up to a few rows, then scrolling on its own: a preset of thousands
    // of elements leaves the canvas where the user sees it, under a few rows of chips.
    auto *listScroll = new corvane::CorvaneScrollArea(elementList_);
    listScroll->setObjectName(QStringLiteral("elementListScroll"));
    // The list grows with its chips up to elementListRows rows, then scrolls inside this area.
    listScroll->setMaximumHeight(elementList_->heightOfRows(elementListRows));
    elementListScroll_ = listScroll;
    stack->addWidget(listScroll);
    stack->addWidget(new corvane::CorvaneDivider(0));
    // Stretch 1 gives the canvas area all height left over in the column.
    stack->addWidget(makeCanvasArea(), 1);

    // The whole column scrolls, sideways too when the pane is narrower than the column's minimum
    // width.
    mainScroll_ = new corvane::CorvaneScrollArea(column);
    mainScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // The floating panels sit in a fixed-width column on the trailing edge.
    column_ = new CorvaneFloatingPanelColumn(panelColumnWidth, HorizontalEdge::trailing);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mainScroll_, 1);
    layout->addWidget(column_);

    // Both changes can switch between the canvas and the no-preset line.
    for (const auto changed : {&AppState::presetsChanged, &AppState::activePresetIDChanged}) {
        connect(&state, changed, this, &DisplaySettingsView::showActivePreset);
    }
    connect(&state, &AppState::pendingXMLDropURLChanged, this, &DisplaySettingsView::followXMLDrop);
    showActivePreset();
    // No animation while the pane is being built.
    showPanels(false);
}

DisplaySettingsView::~DisplaySettingsView() = default;

QWidget *DisplaySettingsView::makeHeaderRow() {
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    // The leading inset depends on the sidebar state and the clearance (headerInset).
    row->setContentsMargins(headerInset(), 0, 0, 0);
    row->setSpacing(8);
    auto *icon = new CorvaneSymbolView(QStringLiteral("textformat"), 15);
    corvaneForeground(icon, Color::corvaneTextSecondary());
    headerIcon_ = icon;
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(EditorStyle::label(QString::fromUtf8(title),
                                      EditorStyle::body(CorvaneFontWeight::demiBold),
                                      Color::primary()),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
    // One switch per panel kind, kept in switches_ so showPanels can mark it active or not.
    for (const RightPanel panel : RightPanel::allCases()) {
        auto *toggle = new CorvanePanelToggleButton(
            qtText(panel.symbol()), activePanels_.contains(panel), qtText(panel.title()),
            [this, panel] { togglePanel(panel); });
        switches_.emplace(panel, toggle);
        row->addWidget(toggle, 0, Qt::AlignVCenter);
    }
    return header;
}

QWidget *DisplaySettingsView::makeCanvasArea() {
    canvasArea_ = new QWidget;
    canvasArea_->setMinimumHeight(canvasMinimumHeight);
    canvasArea_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(canvasArea_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *button = new CorvaneSymbolButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), 11,
                                           QFont::DemiBold);
    // The symbol's width plus 6 px of padding on each side, e.g. a 13 px symbol gives a 25×25
    // button.
    const int side = button->sizeHint().width() + 2 * 6;
    button->setFixedSize(side, side);
    button->setCursor(Qt::PointingHandCursor);
    corvaneForeground(button, Color::corvaneTextTertiary());
    corvaneTooltip(button, QString::fromUtf8(separateWindowTooltip), std::nullopt, Edge::bottom);
    button->setAccessibleName(QString::fromUtf8(separateWindowLabel));
    // openWindow_ may be empty, and then the button does nothing.
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (openWindow_) {
            openWindow_(QString::fromUtf8(positionPreviewWindow));
        }
    });
    separateWindow_ = button;

    // Without a canvas factory the area shows a placeholder with no preview features.
    canvas_ = services_.makeCanvas ? services_.makeCanvas(state_) : new CanvasPlaceholder;
    canvas_->setObjectName(QStringLiteral("canvas"));
    if (auto *preview = qobject_cast<PositionPreviewCanvas *>(canvas_)) {
        // The element list marks the chips whose texts overlap others in the burn-in.
        const auto overlaps = [this, preview] {
            // Hands the list the overlap counts and a lookup for each element's overlap text.
            elementList_->setOverlaps(preview->overlapCounts(), [preview](const Uuid &id) {
                return preview->overlapText(id);
            });
        };
        connect(preview, &PositionPreviewCanvas::overlapsChanged, elementList_, overlaps);
        // Runs once now so the list is right before the first overlapsChanged.
        overlaps();
    }
    auto *frame = new CanvasFrame(canvas_, button);
    // It lies at the end of the canvas's row of controls: read after them, before the picture.
    if (const auto *preview = qobject_cast<PositionPreviewCanvas *>(canvas_)) {
        // With a preview canvas, the button reads after the row holding the grid toggle instead of
        // first.
        CorvaneReadingOrder::readAfter(button, preview->gridToggle()->parentWidget());
    }
    layout->addWidget(frame, 1);

    noPreset_ = new QLabel(QString::fromUtf8(noPresetText));
    noPreset_->setTextFormat(Qt::PlainText);
    corvaneMicro(noPreset_);
    layout->addWidget(noPreset_, 0, Qt::AlignLeft | Qt::AlignTop);
    // A zero-stretch spacer, so the line keeps its height and stays at the top.
    layout->addStretch(0);
    return canvasArea_;
}

void DisplaySettingsView::showActivePreset() {
    // E.g. with no active preset the canvas frame hides, the line shows and the area's minimum
    // height drops to 0.
    const bool active = state_.activePresetIndex().has_value();
    // While no preset is active the canvas area holds only the line, and takes no height.
    canvas_->parentWidget()->setVisible(active);
    noPreset_->setVisible(!active);
    canvasArea_->setMinimumHeight(active ? canvasMinimumHeight : 0);
}

ElementEditor *DisplaySettingsView::makeElementEditor(const Uuid &id) const {
    // Injected roles are shared by all editors; otherwise each editor gets its own StateRoles over
    // the state.
    std::shared_ptr<const RoleSource> roles = services_.roles;
    if (!roles) {
        roles = std::make_shared<StateRoles>(state_);
    }
    return new ElementEditor(state_, id, {.pickColor = services_.pickColor, .roles = roles});
}

DisplayConfig DisplaySettingsView::activePreset() const {
    // A fresh ActivePreset per call; it holds only a reference to the state.
    return ActivePreset(state_).preset();
}

bool DisplaySettingsView::setActivePreset(DisplayConfig preset) {
    return ActivePreset(state_).set(std::move(preset));
}

void DisplaySettingsView::togglePanel(RightPanel panel) {
    // The switch flips the panel and relays out with animation.
    activePanels_.toggle(panel);
    showPanels(true);
}

void DisplaySettingsView::insertPanel(RightPanel panel) {
    // insert and remove report whether the set changed; an unchanged set leaves the panels alone.
    if (activePanels_.insert(panel)) {
        showPanels(true);
    }
}

void DisplaySettingsView::removePanel(RightPanel panel) {
    if (activePanels_.remove(panel)) {
        showPanels(true);
    }
}

CorvaneFloatingPanel *DisplaySettingsView::panelView(RightPanel panel) const {
    const auto open = panels_.find(panel);
    // Entries are guarded pointers, so a panel already deleted reads as nullptr, just like a
    // closed one.
    return open == panels_.end() ? nullptr : open->second.data();
}

std::function<void()> DisplaySettingsView::onExpandAction(RightPanel panel) const {
    // Only panels that expand to a window get an expand action; the others get an empty function.
    if (!panel.expandsToWindow()) {
        return {};
    }
    return [this] {
        // The window shows the panel's check rather than an empty drop zone.
        if (auto *tile = qobject_cast<ValidationTileContent *>(validationTile())) {
            tile->handOver();
        }
        if (openWindow_) {
            openWindow_(QString::fromUtf8(validationWindow));
        }
    };
}

CorvaneFloatingPanel *DisplaySettingsView::makePanel(RightPanel panel) {
    // Every content takes the panel's width; the bulk style rows keep their height, the
    // others fill the panel (the panel reads this when it places its content).
    const bool keepsHeight = panel == RightPanel::bulkStyle;
    QWidget *content = makePanelContent(panel);
    content->setSizePolicy(QSizePolicy::Expanding,
                           keepsHeight ? QSizePolicy::Preferred : QSizePolicy::Expanding);
    auto *view = new CorvaneFloatingPanel({
        .title = qtText(panel.title()),
        .icon = qtText(panel.symbol()),
        .onExpand = onExpandAction(panel),
        .onClose = [this, panel] { removePanel(panel); },
        .content = content,
    });
    // The panel's raw value names the view, so it can be found by object name.
    view->setObjectName(qtText(panel.rawValue()));
    if (keepsHeight) {
        // Its rows keep their height; the other panels share what is left (sizingOf).
        view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    }
    return view;
}

QWidget *DisplaySettingsView::makePanelContent(RightPanel panel) {
    switch (panel) {
    case RightPanel::editor:
        // The slot receives the editor factory as stored in the services; if that is empty it
        // shows only the hint.
        return new ElementEditorSlot(*this, services_.makeElementEditor);
    case RightPanel::settings:
        // The settings panel sits in a scroll area that scrolls by whole rows.
        return new corvane::CorvaneScrollArea(
            new PresetSettingsPanel(state_, {
                                                .duplicate = [this] { duplicateActivePreset(); },
                                                .exportPreset = [this] { exportActivePreset(); },
                                                .importPreset = [this] { importPresetFromFile(); },
                                                .reset = [this] { confirmResetActivePreset(); },
                                                .remove = [this] { confirmDeleteActivePreset(); },
                                            }),
            corvane::CorvaneScrollArea::Rows::wholeOnly);
    case RightPanel::bulkStyle:
        // Not scrolled: the panel is as tall as its rows.
        return new BulkStylePanel(state_, bulkStyle_, services_.pickColor);
    case RightPanel::validate:
        // Without a tile factory the validation panel holds an empty widget.
        if (services_.makeValidationTile) {
            return services_.makeValidationTile(state_);
        }
        return new QWidget;
    }
    // Reached only for a value outside the listed cases.
    return new QWidget;
}

void DisplaySettingsView::showPanels(bool animated) {
    // Closed panels go with their contents: a panel opened again starts afresh. The column
    // fades them out (or slides out with the last one).
    for (auto open = panels_.begin(); open != panels_.end();) {
        // A panel still in activePanels_ keeps its view and state.
        if (activePanels_.contains(open->first)) {
            ++open;
            continue;
        }
        // A view already deleted elsewhere needs no removal from the column.
        if (CorvaneFloatingPanel *gone = open->second) {
            column_->removePanel(gone, animated);
        }
        // erase returns the next entry, so the loop continues safely.
        open = panels_.erase(open);
    }
    // The column lists the open panels in declaration order.
    int index = 0;
    for (const RightPanel panel : activePanels_.inOrder()) {
        if (panelView(panel) == nullptr) {
            CorvaneFloatingPanel *view = makePanel(panel);
            panels_[panel] = view;
            column_->insertPanel(index, view, sizingOf(panel), animated);
        }
        ++index;
    }
    // Switches are synced after every change, including a close from a panel's own close button.
    for (const auto &[panel, toggle] : switches_) {
        toggle->setActive(activePanels_.contains(panel));
    }
    const bool show = !activePanels_.empty();
    // The column is shown or hidden only when that differs from now.
    if (show == !column_->isHidden()) {
        return;
    }
    if (animated) {
        column_->setVisibleAnimated(show);
    } else {
        column_->setVisible(show);
    }
}

QWidget *DisplaySettingsView::editorContent() const {
    const CorvaneFloatingPanel *panel = panelView(RightPanel::editor);
    return panel != nullptr ? panel->content() : nullptr;
}

PresetSettingsPanel *DisplaySettingsView::settingsContent() const {
    const CorvaneFloatingPanel *panel = panelView(RightPanel::settings);
    // The settings content is a scroll area, so the panel is found inside it.
    return panel != nullptr ? panel->content()->findChild<PresetSettingsPanel *>() : nullptr;
}

BulkStylePanel *DisplaySettingsView::bulkStyleContent() const {
    const CorvaneFloatingPanel *panel = panelView(RightPanel::bulkStyle);
    // The bulk style panel is itself the content, without a scroll area.
    return panel != nullptr ? qobject_cast<BulkStylePanel *>(panel->content()) : nullptr;
}

QWidget *DisplaySettingsView::validationTile() const {
    const CorvaneFloatingPanel *panel = panelView(RightPanel::validate);
    return panel != nullptr ? panel->content() : nullptr;
}

void DisplaySettingsView::duplicateActivePreset() {
    presets_.duplicateActivePreset();
}

void DisplaySettingsView::exportActivePreset() {
    // The pane is passed to presets_ for the file dialog.
    presets_.exportActivePreset(this);
}

void DisplaySettingsView::importPresetFromFile() {
    presets_.importPresetFromFile(this);
}

void DisplaySettingsView::confirmDeleteActivePreset() {
    const std::optional<std::size_t> index = state_.activePresetIndex();
    // Does nothing while a delete dialog is open, without a confirm service, without an active
    // preset, or when the preset may not be deleted.
    if (showDeletePresetConfirm_ || !services_.confirm || !index ||
        !presets_.canDeleteActivePreset()) {
        return;
    }
    const DisplayConfig &named = state_.presets()[*index];
    showDeletePresetConfirm_ = true;
    services_.confirm(this,
                      {PresetManagement::deleteConfirmationTitle(named.name),
                       QString::fromUtf8(PresetManagement::deleteConfirmationMessage),
                       QStringLiteral("Delete")},
                      [pane = QPointer<DisplaySettingsView>(this), id = named.id](bool remove) {
                          if (pane == nullptr) {
                              return;
                          }
                          // Cleared before deleting, so another confirmation can follow.
                          pane->showDeletePresetConfirm_ = false;
                          if (remove) {
                              pane->presets_.deletePreset(id);
                          }
                      });
}

void DisplaySettingsView::confirmResetActivePreset() {
    const std::optional<std::size_t> index = state_.activePresetIndex();
    // Like delete, one dialog at a time, but any active preset may be reset.
    if (showResetPresetConfirm_ || !services_.confirm || !index) {
        return;
    }
    // Id and title are taken before the dialog, as the list may change while it is open.
    const Uuid named = state_.presets()[*index].id;
    const QString title = PresetManagement::resetConfirmationTitle(state_.presets()[*index].name);
    showResetPresetConfirm_ = true;
    // The answer may come after the active preset changed, or after the named one went.
    services_.confirm(this,
                      {title, QString::fromUtf8(PresetManagement::resetConfirmationMessage),
                       QStringLiteral("Reset")},
                      [pane = QPointer<DisplaySettingsView>(this), id = named](bool reset) {
                          if (pane == nullptr) {
                              return;
                          }
                          pane->showResetPresetConfirm_ = false;
                          if (reset) {
                              pane->presets_.resetPresetToFactory(id);
                          }
                      });
}

void DisplaySettingsView::newPreset() {
    duplicateActivePreset();
    if (activePanels_.insert(RightPanel::settings)) {
        // Opens the settings panel at once, without animation, and only if it was closed.
        showPanels(false);
    }
}

void DisplaySettingsView::renamePreset() {
    if (activePanels_.insert(RightPanel::settings)) {
        showPanels(false);
    }
    if (services_.afterRenameDelay) {
        services_.afterRenameDelay(this, [this] {
            // Looked up when the delay ends; nothing happens if the settings panel was closed
            // meanwhile.
            if (PresetSettingsPanel *settings = settingsContent()) {
                settings->focusNameField();
            }
        });
    }
}

void DisplaySettingsView::setSidebarCollapsed(bool collapsed) {
    isSidebarCollapsed_ = collapsed;
    // The icon's parent is the header widget; its row margin is recomputed from the new state.
    headerIcon_->parentWidget()->layout()->setContentsMargins(headerInset(), 0, 0, 0);
}

void DisplaySettingsView::setCollapsedHeaderInset(int inset) {
    collapsedHeaderInset_ = inset;
    // Reapplies the margin with the sidebar state unchanged.
    setSidebarCollapsed(isSidebarCollapsed_);
}

void DisplaySettingsView::setHeaderClearance(int clearance) {
    headerClearance_ = clearance;
    setSidebarCollapsed(isSidebarCollapsed_);
}

int DisplaySettingsView::headerInset() const {
    // E.g. collapsed with a collapsed inset of 70 and a clearance of 20 gives 70; not collapsed,
    // the same clearance gives 20.
    return std::max(isSidebarCollapsed_ ? collapsedHeaderInset_ : 0, headerClearance_);
}

void DisplaySettingsView::followXMLDrop() {
    const std::optional<std::filesystem::path> &drop = state_.pendingXMLDropURL();
    // A change to another file opens the window; the window takes the file and clears it,
    // and the change to none opens nothing.
    if (drop && drop != seenXMLDrop_ && openWindow_) {
        openWindow_(QString::fromUtf8(validationWindow));
    }
    // Stored even when none, so the same file dropped again after it was cleared opens the window
    // again: file A opens, none opens nothing, A again differs from none and opens.
    seenXMLDrop_ = drop;
}

} // namespace tandrel
