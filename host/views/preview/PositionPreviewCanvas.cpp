#include "host/views/preview/PositionPreviewCanvas.h"

#include "designkit/Color.h"
#include "designkit/CorvaneReadingOrder.h"
#include "designkit/CorvaneToggle.h"
#include "designkit/CorvaneTooltip.h"
#include "designkit/Fonts.h"
#include "designkit/Palette.h"
#include "host/state/AppState.h"
#include "host/views/common/ElidedLabel.h"
#include "host/views/common/PlatformStyle.h"
#include "host/views/common/QtText.h"
#include "host/views/common/RemovalQuestion.h"
#include "host/views/preview/ChipLayout.h"
#include "host/views/preview/ChipTexts.h"
#include "host/views/preview/GridStepper.h"
#include "host/views/preview/MoveHistory.h"
#include "host/views/preview/OverlapNote.h"
#include "host/views/preview/PreviewCanvasArea.h"
#include "plugin/TextRenderer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>
#include <vector>

namespace tandrel {

// The chip is the effect's own box where the effect draws it: no approximation to warn of.
const QString PositionPreviewCanvas::hintText = QStringLiteral(
    "Drag a label to reposition it — it snaps to the frame's edges/center and to other "
    "elements. Each label stands where its text burns in.");
const QString PositionPreviewCanvas::stackedLayerNoteText = QStringLiteral(
    "Stacked-layer blocks (REEL/SLATE) show placeholder sample data — real row count and width "
    "vary live with the timeline, so their exact size/position here is illustrative only.");

namespace {

// The small type of the controls and hints: the platform's caption 2, in the kit's face.
QFont smallFont() {
    return textStyleFont(corvane::FontTextStyle::caption2);
}
// The most texts the note under the picture names, as many of them as its line holds.
constexpr qsizetype namedInOverlapNote = 6;
// The picture never gets smaller than this, so chips stay graspable.
constexpr int minimumPictureHeight = 120;

QLabel *smallLabel(const QString &text, const QColor &colour, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setFont(smallFont());
    corvane::corvaneForeground(label, colour);
    return label;
}

// A switch of the controls row, in the kit's look.
QCheckBox *toggle(const QString &title, bool on) {
    auto *box = new QCheckBox(title);
    box->setChecked(on);
    box->setFont(smallFont());
    corvane::corvaneToggle(box);
    return box;
}

// The controls row: as high as its content, scrolling sideways in a narrow canvas.
class ControlsRow : public QScrollArea {
public:
    explicit ControlsRow(QWidget *content) {
        setWidget(content);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        // Its switches and picker take the keyboard; the row itself is no stop.
        setFocusPolicy(Qt::NoFocus);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
        content->installEventFilter(this);
    }

    QSize sizeHint() const override { return widget()->sizeHint(); }
    QSize minimumSizeHint() const override { return {0, widget()->sizeHint().height()}; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // A picker that grows (its custom fields) makes the row higher.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            updateGeometry();
        }
        return QScrollArea::eventFilter(watched, event);
    }
};

// Holds the picture at the frame's aspect: as wide as it may be, as high as that width allows
// within the room it has, at its top-left corner; it gives back the height the picture does
// not use, so what follows sits right under the picture.
class AspectFitHolder : public QWidget {
public:
    AspectFitHolder(PreviewCanvasArea *area, QWidget *parent) : QWidget(parent), area_(area) {
        area_->setParent(this);
        setMinimumSize(minimumPictureHeight * 16 / 9, minimumPictureHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    void setAspect(double aspect) {
        if (aspect != aspect_) {
            aspect_ = aspect;
            fit();
        }
    }

    QSize sizeHint() const override { return {640, static_cast<int>(640 / aspect_)}; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        fit();
    }

private:
    void fit() {
        setMaximumHeight(
            std::max(minimumPictureHeight, static_cast<int>(std::ceil(width() / aspect_))));
        const double fittedWidth = std::min<double>(width(), height() * aspect_);
        const int pictureWidth = static_cast<int>(std::floor(fittedWidth));
        const int pictureHeight =
            std::min(height(), static_cast<int>(std::lround(pictureWidth / aspect_)));
        area_->setGeometry(0, 0, pictureWidth, pictureHeight);
    }

    PreviewCanvasArea *area_;
    double aspect_ = PreviewGeometry::defaultFrameAspect;
};

} // namespace

PositionPreviewCanvas::PositionPreviewCanvas(AppState &state, PresetIndexSource presetIndex,
                                             RemoveElement removeElement, Options options,
                                             QWidget *parent)
    : QWidget(parent), state_(state), presetIndex_(std::move(presetIndex)),
      removeElement_(std::move(removeElement)), options_(std::move(options)),
      showGrid_(options_.showGrid), snapToGrid_(options_.snapToGrid),
      gridDivisions_(options_.gridDivisions), activeGuideX_(options_.activeGuideX),
      activeGuideY_(options_.activeGuideY), area_(new PreviewCanvasArea),
      texts_(new ChipTexts(options_.textWorker, this)) {
    if (!options_.modifiers) {
        options_.modifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
    }
    area_->setCallbacks(
        {
            .onSelect = [this](const Uuid &id, bool extend) { state_.selectElement(id, extend); },
            .onSelectNone =
                [this] {
                    for (const Uuid &id : std::set<Uuid>(state_.selectedElementIDs())) {
                        state_.selectElement(id, true);
                    }
                },
            .onGuideChange =
                [this](std::optional<double> guideX, std::optional<double> guideY) {
                    setActiveGuides(guideX, guideY);
                },
            .onCommitPosition = [this](const Uuid &id, double deltaX,
                                       double deltaY) { commitPosition(id, deltaX, deltaY); },
            .onRemove = [this](const Uuid &id) { askToRemove({id}); },
            .onRemoveSelection =
                [this] {
                    const std::set<Uuid> &selection = state_.selectedElementIDs();
                    askToRemove({selection.begin(), selection.end()});
                },
        },
        options_.modifiers);
    connect(texts_, &ChipTexts::arrived, this, &PositionPreviewCanvas::refreshLater);
    area_->setComposer(options_.textWorker);
    // What the picture shows, or is asked, is the state as it is now.
    area_->setSettle([this] { settle(); });

    // What the canvas holds is in the kit's face, the crop picker too, in the pane as in the
    // window.
    setFont(smallFont());

    // The controls row, scrolling sideways when the canvas is narrow.
    auto *controls = new QWidget;
    auto *row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *grid = toggle(QStringLiteral("Grid"), showGrid_);
    gridToggle_ = grid;
    gridStepper_ = new GridStepper(gridDivisions_);
    gridDivisions_ = gridStepper_->value();
    gridStepper_->setFont(smallFont());
    auto *snap = toggle(QStringLiteral("Snap"), snapToGrid_);
    snapToggle_ = snap;
    row->addWidget(grid);
    row->addWidget(gridStepper_);
    row->addWidget(snap);
    auto *divider = new QWidget;
    divider->setFixedSize(1, 14);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, corvane::withOpacity(corvane::Color::white(), 0.2));
    divider->setPalette(dividerPalette);
    row->addWidget(divider);
    row->addWidget(
        smallLabel(QStringLiteral("Crop"), corvane::Color::corvaneTextSecondary(), controls));
    if (options_.cropPicker) {
        row->addWidget(options_.cropPicker(*this));
    } else {
        cropPlaceholder_ = smallLabel({}, corvane::Color::primary(), controls);
        row->addWidget(cropPlaceholder_);
    }
    row->addStretch(1);
    gridStepper_->setVisible(showGrid_);
    snapToggle_->setVisible(showGrid_);

    auto *scroller = new ControlsRow(controls);

    // Ctrl+Z takes the canvas's last move back, wherever the window has the keyboard but in a
    // text input, which takes it for its own text, and only while the picture is in sight: no
    // move is taken back unseen.
    undoCommand_ = new QAction(QStringLiteral("Undo Move"), this);
    undoCommand_->setShortcut(QKeySequence::Undo);
    undoCommand_->setShortcutContext(Qt::WindowShortcut);
    addAction(undoCommand_);
    connect(undoCommand_, &QAction::triggered, this, [this] {
        if (const std::optional<Uuid> shown = presetWhoseMovesAreSeen()) {
            MoveHistory::of(state_).undo(*shown);
        }
    });
    redoCommand_ = new QAction(QStringLiteral("Redo Move"), this);
    redoCommand_->setShortcuts(QKeySequence::Redo);
    redoCommand_->setShortcutContext(Qt::WindowShortcut);
    addAction(redoCommand_);
    connect(redoCommand_, &QAction::triggered, this, [this] {
        if (const std::optional<Uuid> shown = presetWhoseMovesAreSeen()) {
            MoveHistory::of(state_).redo(*shown);
        }
    });

    areaHolder_ = new AspectFitHolder(area_, this);
    hint_ = smallLabel(hintText, corvane::Color::corvaneTextTertiary(), this);
    hint_->setWordWrap(true);
    stackedNote_ = smallLabel(stackedLayerNoteText, corvane::Color::orange(), this);
    stackedNote_->setWordWrap(true);
    // Kept while hidden: the picture keeps its size when overlaps come or go, and its chips the
    // pictures of their texts drawn at that size.
    overlapNote_ = new OverlapNote(smallFont(), corvane::Color::orange(), this);
    QSizePolicy notePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    notePolicy.setHeightForWidth(true);
    notePolicy.setRetainSizeWhenHidden(true);
    overlapNote_->setSizePolicy(notePolicy);
    overlapNote_->hide();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(scroller);
    column->addWidget(areaHolder_, 1);
    column->addWidget(overlapNote_);
    column->addWidget(hint_);
    column->addWidget(stackedNote_);
    column->addStretch(0);

    connect(grid, &QCheckBox::toggled, this, &PositionPreviewCanvas::setShowGrid);
    connect(snap, &QCheckBox::toggled, this, &PositionPreviewCanvas::setSnapToGrid);
    connect(gridStepper_, &GridStepper::valueChanged, this,
            &PositionPreviewCanvas::setGridDivisions);
    connect(area_, &PreviewCanvasArea::resized, this, &PositionPreviewCanvas::refreshLater);
    connect(&state_, &AppState::presetsChanged, this, &PositionPreviewCanvas::followPresets);
    for (void (AppState::*changed)() :
         {&AppState::activePresetIDChanged, &AppState::activeTimelineResolutionChanged}) {
        connect(&state_, changed, this, &PositionPreviewCanvas::refreshLater);
    }
    connect(&state_, &AppState::selectedElementIDsChanged, this,
            &PositionPreviewCanvas::reselectLater);
    // The primary selection changes after the selection: the keys act on it.
    connect(&state_, &AppState::selectedElementIDChanged, this,
            [this] { area_->setKeyboardChip(keyboardChip()); });
    refresh();
}

PositionPreviewCanvas::~PositionPreviewCanvas() = default;

std::optional<std::size_t> PositionPreviewCanvas::presetIndex() const {
    return presetIndex_ ? presetIndex_() : std::nullopt;
}

const DisplayConfig &PositionPreviewCanvas::preset() const {
    const std::optional<std::size_t> index = presetIndex();
    const std::vector<DisplayConfig> &presets = state_.presets();
    return index && *index < presets.size() ? presets[*index] : fallbackPreset_;
}

void PositionPreviewCanvas::setShowGrid(bool on) {
    if (on == showGrid_) {
        return;
    }
    showGrid_ = on;
    // Hidden, the stepper and the snap switch keep their values.
    gridStepper_->setVisible(on);
    snapToggle_->setVisible(on);
    static_cast<QCheckBox *>(gridToggle_)->setChecked(on);
    refresh();
}

void PositionPreviewCanvas::setSnapToGrid(bool on) {
    if (on == snapToGrid_) {
        return;
    }
    snapToGrid_ = on;
    static_cast<QCheckBox *>(snapToggle_)->setChecked(on);
    refresh();
}

void PositionPreviewCanvas::setGridDivisions(int divisions) {
    gridStepper_->setValue(divisions);
    if (gridStepper_->value() == gridDivisions_) {
        return;
    }
    gridDivisions_ = gridStepper_->value();
    refresh();
}

void PositionPreviewCanvas::setActiveGuides(std::optional<double> guideX,
                                            std::optional<double> guideY) {
    activeGuideX_ = guideX;
    activeGuideY_ = guideY;
    PreviewCanvasArea::Picture picture = area_->picture();
    picture.guideX = guideX;
    picture.guideY = guideY;
    area_->setPicture(std::move(picture));
}

std::optional<double> PositionPreviewCanvas::cropAspectRatio() const {
    return preset().visiblePictureAspectRatio;
}

void PositionPreviewCanvas::setCropAspectRatio(std::optional<double> ratio) {
    state_.setPresets(PreviewGeometry::withCropAspectRatio(state_.presets(), presetIndex(), ratio));
}

void PositionPreviewCanvas::commitPosition(const Uuid &elementID, double deltaX, double deltaY) {
    const std::vector<DisplayConfig> &before = state_.presets();
    MoveHistory::of(state_).move(before,
                                 PreviewGeometry::committedPosition(before, presetIndex(),
                                                                    state_.selectedElementIDs(),
                                                                    elementID, deltaX, deltaY),
                                 presetIndex());
}

std::vector<PreviewChipView *> PositionPreviewCanvas::chips() const {
    settle();
    std::vector<PreviewChipView *> shown;
    for (const Uuid &id : chipOrder_) {
        shown.push_back(chips_.at(id).get());
    }
    return shown;
}

PreviewChipView *PositionPreviewCanvas::chip(const Uuid &elementID) const {
    settle();
    const auto found = chips_.find(elementID);
    return found == chips_.end() ? nullptr : found->second.get();
}

bool PositionPreviewCanvas::isDrawingTexts() const {
    settle();
    return texts_->isWaiting() || area_->isComposing();
}

const std::map<Uuid, std::size_t> &PositionPreviewCanvas::overlapCounts() const {
    settle();
    return overlapCounts_;
}

QString PositionPreviewCanvas::overlapText(const Uuid &elementID) const {
    settle();
    return area_->overlapText(elementID);
}

QLabel *PositionPreviewCanvas::stackedLayerNote() const {
    settle();
    return stackedNote_;
}

OverlapNote *PositionPreviewCanvas::overlapNote() const {
    settle();
    return overlapNote_;
}

void PositionPreviewCanvas::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The picture as it comes on screen is what later changes of the chips compare with.
    refresh();
}

void PositionPreviewCanvas::settle() const {
    // The pass the changes since the last one asked for, now rather than later.
    const_cast<PositionPreviewCanvas *>(this)->runPosted();
}

void PositionPreviewCanvas::runPosted() {
    switch (posted_) {
    case Pass::none:
        break;
    case Pass::selection:
        reselect();
        break;
    case Pass::whole:
        refresh();
        break;
    }
}

void PositionPreviewCanvas::refreshLater() {
    const bool post = posted_ == Pass::none;
    posted_ = Pass::whole;
    if (post) {
        QMetaObject::invokeMethod(this, &PositionPreviewCanvas::runPosted, Qt::QueuedConnection);
    }
}

void PositionPreviewCanvas::reselectLater() {
    if (posted_ != Pass::none) {
        return;
    }
    posted_ = Pass::selection;
    QMetaObject::invokeMethod(this, &PositionPreviewCanvas::runPosted, Qt::QueuedConnection);
}

void PositionPreviewCanvas::reselect() {
    posted_ = Pass::none;
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    const std::set<Uuid> &selection = state_.selectedElementIDs();
    for (const Uuid &id : chipOrder_) {
        PreviewChipView &view = *chips_.at(id);
        if (const bool selected = selection.contains(id); view.inputs().isSelected != selected) {
            PreviewChipView::Placement placement = view.inputs();
            placement.isSelected = selected;
            view.setPlacement(placement);
        }
    }
    area_->reselect(keyboardChip());
}

void PositionPreviewCanvas::refresh() {
    posted_ = Pass::none;
    // A chip's callback may change the state while a pass runs; the pass then runs again.
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    refreshing_ = true;
    do {
        refreshAgain_ = false;
        rebuild();
    } while (refreshAgain_);
    refreshing_ = false;
    if (clampPending_ && clampAtOnce_) {
        // The presets changed, and a frame of the same size shows them: the sizes are final.
        clampAfterFrameChange();
    } else if (clampPending_ && !clampScheduled_) {
        // After the layout has settled: a new aspect resizes the picture once more.
        clampScheduled_ = true;
        QMetaObject::invokeMethod(this, &PositionPreviewCanvas::clampAfterFrameChange,
                                  Qt::QueuedConnection);
    }
}

void PositionPreviewCanvas::followPresets() {
    // A new crop may leave a box outside the frame: pulled back at once, as part of the
    // change. Any other change of the presets is shown at the next pass.
    if (shownCropRatio_ && *shownCropRatio_ != preset().visiblePictureAspectRatio &&
        shownPresetID_ == preset().id) {
        clampAtOnce_ = true;
        refresh();
        clampAtOnce_ = false;
        return;
    }
    refreshLater();
}

void PositionPreviewCanvas::rebuild() {
    const DisplayConfig &shownPreset = preset();
    // The note first: shown, it takes room from the picture at once (its layout is laid out as
    // it comes on screen), so that the picture is measured, and its texts asked for, at the
    // size it is drawn at, rather than in a second pass for the resize.
    const bool stackedLayers =
        std::ranges::any_of(shownPreset.elements, [](const BurnInElement &e) {
            return ChipLayout::isBlockField(e.field);
        });
    if (stackedLayers == stackedNote_->isHidden()) {
        stackedNote_->setVisible(stackedLayers);
        // This pass reads the picture's size as that layout left it.
        if (posted_ == Pass::whole) {
            posted_ = Pass::none;
        }
    }
    const PreviewGeometry geometry(state_.activeTimelineResolution());
    static_cast<AspectFitHolder *>(areaHolder_)->setAspect(geometry.frameAspect());
    const QRectF frame = geometry.fittedCanvasRect(QSizeF(area_->size()));
    const QRectF visible = geometry.visibleRect(frame, shownPreset.visiblePictureAspectRatio);
    area_->setPicture({frame, visible, showGrid_, gridDivisions_, activeGuideX_, activeGuideY_});

    // Elements shown, in stored order (of two with one id, the first); later chips lie above
    // earlier ones.
    std::vector<std::pair<const BurnInElement *, PreviewChipView *>> shown;
    std::unordered_set<Uuid> kept;
    for (const BurnInElement &element : shownPreset.elements) {
        if (!element.isEnabled || !kept.insert(element.id).second) {
            continue;
        }
        std::unique_ptr<PreviewChipView> &chip = chips_[element.id];
        if (!chip) {
            chip = std::make_unique<PreviewChipView>();
        }
        shown.emplace_back(&element, chip.get());
    }
    std::erase_if(chips_, [&kept](const auto &entry) { return !kept.contains(entry.first); });
    chipOrder_.clear();

    // A frame of another shape (a new crop or resolution) may leave a box outside it; the same
    // preset only, and never on a chip's first showing.
    const bool comparable = shownPresetID_ == shownPreset.id && pictureWasShown_;
    shownPresetID_ = shownPreset.id;
    pictureWasShown_ = area_->isVisible() && !frame.isEmpty();
    const std::array<double, 6> shape =
        frame.isEmpty() ? std::array<double, 6>{}
                        : std::array<double, 6>{frame.width() / frame.height(),
                                                geometry.frameWidthInPixels(),
                                                (visible.left() - frame.left()) / frame.width(),
                                                (visible.top() - frame.top()) / frame.height(),
                                                visible.width() / frame.width(),
                                                visible.height() / frame.height()};
    const bool reshaped = !std::ranges::equal(shape, shownShape_, [](double a, double b) {
        return std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)});
    });
    shownShape_ = shape;
    const std::set<Uuid> &selection = state_.selectedElementIDs();
    const double scale = geometry.scale(frame);
    // The texts are drawn at the device's pixels, so that they are as sharp as it shows them.
    const double pixelScale = scale * area_->devicePixelRatioF();
    // Every element's stored position, for the others' guides.
    std::vector<std::pair<double, double>> stored;
    stored.reserve(shown.size());
    for (const auto &[element, view] : shown) {
        stored.emplace_back(element->posX, element->posY);
    }
    std::shared_ptr<const std::vector<std::pair<double, double>>> positions;
    // Unchanged, the chips keep the list they have: a pass that changes nothing about a chip
    // leaves it as it is.
    if (shownPositions_ && *shownPositions_ == stored) {
        positions = shownPositions_;
    } else {
        positions =
            std::make_shared<const std::vector<std::pair<double, double>>>(std::move(stored));
    }
    shownPositions_ = positions;
    std::vector<const PreviewChipView *> drawn;
    drawn.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const BurnInElement &element = *shown[i].first;
        PreviewChipView &view = *shown[i].second;
        const bool shownBefore = view.isDrawn();
        const PreviewChipView::Inputs &was = view.inputs();
        const bool showStackedLayers = shownPreset.showStackedLayers.value_or(false);
        const bool constrain = shownPreset.constrainToVisiblePicture.value_or(false);
        const bool selected = selection.contains(element.id);
        const bool sameElement = was.element == element &&
                                 was.showStackedLayers == showStackedLayers &&
                                 was.constrainToVisiblePicture == constrain;
        const PreviewChipView::Placement placement{
            .shownPositions = positions,
            .shownIndex = i,
            .visibleRect = visible,
            .canvasRect = frame,
            .scale = scale,
            .isSelected = selected,
            .snapToGrid = snapToGrid_,
            .gridDivisions = gridDivisions_,
            .alignSnapPoints = alignSnapPoints,
        };
        if (!sameElement) {
            PreviewChipView::Inputs inputs;
            static_cast<PreviewChipView::Placement &>(inputs) = placement;
            inputs.element = element;
            inputs.showStackedLayers = showStackedLayers;
            inputs.constrainToVisiblePicture = constrain;
            view.setInputs(std::move(inputs));
        } else if (!(was.shownPositions == positions && was.shownIndex == i &&
                     PreviewGeometry::identical(was.visibleRect, visible) &&
                     PreviewGeometry::identical(was.canvasRect, frame) && was.scale == scale &&
                     was.isSelected == selected && was.snapToGrid == snapToGrid_ &&
                     was.gridDivisions == gridDivisions_)) {
            // The element as it was: no copy of it.
            view.setPlacement(placement);
        }
        if (const ChipTexts::Picture *picture =
                texts_->want(view.textKey(), view.renderText(),
                             TextRenderer::elementParams(element), pixelScale)) {
            view.setPicture(picture->box, picture->image);
        } else {
            view.setPicture(std::nullopt, {});
        }
        if (comparable && shownBefore && reshaped) {
            clampPending_ = true;
        }
        chipOrder_.push_back(element.id);
        drawn.push_back(&view);
    }
    texts_->endPass();
    area_->setChips(std::move(drawn), keyboardChip());
    nameOverlaps();

    if (!shownCropRatio_ || *shownCropRatio_ != shownPreset.visiblePictureAspectRatio) {
        const bool changed = shownCropRatio_.has_value();
        shownCropRatio_ = shownPreset.visiblePictureAspectRatio;
        updateCropPlaceholder();
        if (changed) {
            emit cropAspectRatioChanged();
        }
    }
}

std::optional<Uuid> PositionPreviewCanvas::keyboardChip() const {
    // The primary selection, or another selected chip.
    const std::set<Uuid> &selection = state_.selectedElementIDs();
    if (const std::optional<Uuid> &primary = state_.selectedElementID();
        primary && selection.contains(*primary) && chips_.contains(*primary)) {
        return primary;
    }
    for (const Uuid &id : chipOrder_) {
        if (selection.contains(id)) {
            return id;
        }
    }
    return std::nullopt;
}

void PositionPreviewCanvas::nameOverlaps() {
    const ChipStack &stack = area_->stack();
    std::map<Uuid, std::size_t> counts;
    QStringList names;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        if (const std::size_t count = stack.overlapCounts()[i]; count > 0) {
            const PreviewChipView &chip = *chips_.at(chipOrder_[i]);
            counts.emplace(chip.elementID(), count);
            if (names.size() < namedInOverlapNote) {
                names << QStringLiteral("\u201C%1\u201D")
                             .arg(shownText(ChipLayout::name(chip.inputs().element)));
            }
        }
    }
    // What to do first: the names it lists are each hatched in the picture above.
    overlapNote_->setOverlapping(names, counts.size());
    overlapNote_->setVisible(!counts.empty());
    if (counts != overlapCounts_) {
        overlapCounts_ = std::move(counts);
        emit overlapsChanged();
    }
}

void PositionPreviewCanvas::clampAfterFrameChange() {
    clampPending_ = false;
    clampScheduled_ = false;
    // Only a picture on screen has the chip sizes the clamp needs.
    if (!area_->isVisible() || area_->width() <= 0 || area_->height() <= 0) {
        return;
    }
    std::vector<DisplayConfig> presets = PreviewGeometry::autoClampedPositions(
        state_.presets(), presetIndex(),
        [this](const BurnInElement &element) -> std::optional<std::pair<double, double>> {
            const PreviewChipView *shown = chip(element.id);
            if (shown == nullptr || !shown->isDrawn()) {
                return std::nullopt;
            }
            return shown->dragMath().clampToFrame(element.posX, element.posY);
        });
    // One write for every element pulled back.
    state_.setPresets(std::move(presets));
}

void PositionPreviewCanvas::updateCropPlaceholder() {
    if (!cropPlaceholder_) {
        return;
    }
    const std::optional<double> ratio = shownCropRatio_.value_or(std::nullopt);
    cropPlaceholder_->setText(ratio && *ratio > 0
                                  ? QStringLiteral("%1:1").arg(QString::number(*ratio, 'g', 3))
                                  : QStringLiteral("Full Frame"));
}

std::optional<Uuid> PositionPreviewCanvas::presetWhoseMovesAreSeen() const {
    const QWidget *focus = window()->focusWidget();
    const bool textInput = focus && (focus->testAttribute(Qt::WA_InputMethodEnabled) ||
                                     focus->inputMethodQuery(Qt::ImEnabled).toBool());
    const std::optional<std::size_t> index = presetIndex();
    if (textInput || !area_->isVisible() || area_->visibleRegion().isEmpty() || !index ||
        *index >= state_.presets().size()) {
        return std::nullopt;
    }
    return state_.presets()[*index].id;
}

void PositionPreviewCanvas::askToRemove(std::vector<Uuid> ids) {
    RemovalQuestion::removeElements(
        window(), state_, std::move(ids), options_.ask,
        [canvas = QPointer<PositionPreviewCanvas>(this),
         &state = state_](const std::vector<Uuid> &asked) {
            if (canvas == nullptr || !canvas->removeElement_ ||
                (asked.size() > 1 &&
                 std::set<Uuid>(asked.begin(), asked.end()) == state.selectedElementIDs())) {
                RemovalQuestion::removeNow(state, asked);
                return;
            }
            for (const Uuid &id : asked) {
                canvas->removeElement_(id);
            }
        });
}

} // namespace tandrel
