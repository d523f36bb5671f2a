#pragma once

#include "core/model/DisplayConfig.h"
#include "core/support/Uuid.h"
#include "host/views/common/Confirmation.h"
#include "host/views/preview/PreviewCanvasArea.h"
#include "host/views/preview/PreviewChipView.h"
#include "host/views/preview/PreviewGeometry.h"

#include <QWidget>

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QAction;
class QAbstractButton;
class QLabel;

namespace platform {
class SerialWorker;
}

namespace tandrel {

class AppState;
class ChipTexts;
class GridStepper;
class OverlapNote;

class PositionPreviewCanvas;

// An embedding's starting values for the position preview canvas, and the services it reads.
struct PreviewCanvasOptions {
    // Makes the crop picker of the controls row for a canvas, bound to its cropAspectRatio()
    // and setCropAspectRatio() (with cropAspectRatioChanged()); the canvas owns what it
    // returns.
    using CropPickerFactory = std::function<QWidget *(PositionPreviewCanvas &canvas)>;

    bool showGrid = false;
    bool snapToGrid = false;
    int gridDivisions = 3;
    std::optional<double> activeGuideX = {};
    std::optional<double> activeGuideY = {};
    // Without one, the row names the ratio in force.
    CropPickerFactory cropPicker = {};
    // Shift and Option (Alt) as held now; the desktop's state by default.
    PreviewCanvasArea::ModifierSource modifiers = {};
    // Where the chips' texts are drawn by the effect's rasteriser (ChipTexts::sharedWorker()
    // for a host's windows); without one, at once, on the window's thread.
    std::shared_ptr<platform::SerialWorker> textWorker = {};
    // Asks before elements are removed.
    Confirmation::Ask ask = Confirmation::standard();
};

// The interactive picture of one burn-in preset: the timeline's frame scaled into the view,
// the visible picture, an optional reference grid, snap guides and one draggable chip per
// enabled element, each the box the effect draws its text in, with that text (the canvas
// area, PreviewCanvasArea); above it the grid, snap and crop controls, below it the hints and,
// where the burn-in's texts overlap, a note naming them.
//
// It holds no copy of the preset: every pass reads `AppState::presets()` at the index its
// source names now (a default preset, never stored, when the index is outside the list) and
// every edit assigns the list back once. Grid, snap and guides belong to each embedding and
// are never saved. Delete or Backspace asks to remove the selected elements, and a selected
// chip's remove button its own element (RemovalQuestion), the keys acting only while the
// picture has the keyboard with its ring shown. Moves are undone with Ctrl+Z (MoveHistory),
// from anywhere in the window but a text input, while the picture is in sight: the moves of
// the preset shown, each preset keeping its own. A pass costs
// what it shows: n log n in the elements, and the texts drawn anew only where they changed,
// on a worker when the embedding gives one.
//
// Embedding it (the layout editor pane, the position preview window):
//
//     auto *canvas = new PositionPreviewCanvas(
//         state, [&state] { return state.activePresetIndex(); },
//         [&state](const Uuid &id) { state.removeElement(id); });
class PositionPreviewCanvas : public QWidget {
    Q_OBJECT

public:
    // The index into `AppState::presets()` of the preset shown, asked on every pass.
    using PresetIndexSource = std::function<std::optional<std::size_t>()>;
    using RemoveElement = std::function<void(const Uuid &elementID)>;
    using CropPickerFactory = PreviewCanvasOptions::CropPickerFactory;
    using Options = PreviewCanvasOptions;

    // The magnetic distance of guides, in points.
    static constexpr double alignSnapPoints = 6;

    PositionPreviewCanvas(AppState &state, PresetIndexSource presetIndex,
                          RemoveElement removeElement, Options options = {},
                          QWidget *parent = nullptr);
    ~PositionPreviewCanvas() override;

    // The preset shown: the one at the index, or the canvas's own default preset.
    const DisplayConfig &preset() const;
    std::optional<std::size_t> presetIndex() const;

    bool showGrid() const { return showGrid_; }
    void setShowGrid(bool on);
    bool snapToGrid() const { return snapToGrid_; }
    void setSnapToGrid(bool on);
    int gridDivisions() const { return gridDivisions_; }
    void setGridDivisions(int divisions);
    std::optional<double> activeGuideX() const { return activeGuideX_; }
    std::optional<double> activeGuideY() const { return activeGuideY_; }
    void setActiveGuides(std::optional<double> guideX, std::optional<double> guideY);

    // The preset's crop ratio, read and written through the preset list.
    std::optional<double> cropAspectRatio() const;
    void setCropAspectRatio(std::optional<double> ratio);

    // A chip's drag ended: the dragged element takes the delta, and when it is selected every
    // other selected element moves with it, kept inside 0…1. Undone with Ctrl+Z.
    void commitPosition(const Uuid &elementID, double deltaX, double deltaY);

    // Ctrl+Z and Ctrl+Shift+Z: the canvas's moves taken back and made again.
    QAction *undoCommand() const { return undoCommand_; }
    QAction *redoCommand() const { return redoCommand_; }

    // The parts, for the embedding and for tests.
    PreviewCanvasArea *canvasArea() const { return area_; }
    QAbstractButton *gridToggle() const { return gridToggle_; }
    QAbstractButton *snapToggle() const { return snapToggle_; }
    GridStepper *gridStepper() const { return gridStepper_; }
    QLabel *hintLabel() const { return hint_; }
    QLabel *stackedLayerNote() const;
    // Where the burn-in's texts overlap: what to do, and which they are; hidden while none do.
    OverlapNote *overlapNote() const;
    // The chips shown, in preset order.
    std::vector<PreviewChipView *> chips() const;
    PreviewChipView *chip(const Uuid &elementID) const;
    // Whether texts are still being drawn for chips (on the worker), or the chips composed
    // into the picture a crowded canvas draws.
    bool isDrawingTexts() const;

    // How many other texts each element's overlaps in the burn-in; elements overlapping none
    // are left out.
    const std::map<Uuid, std::size_t> &overlapCounts() const;
    // The texts an element's overlaps in the burn-in, named (PreviewCanvasArea::overlapText).
    QString overlapText(const Uuid &elementID) const;

    static const QString hintText;
    static const QString stackedLayerNoteText;

signals:
    void cropAspectRatioChanged();
    // overlapCounts() changed.
    void overlapsChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Reads the state and updates the picture and every chip; when a chip's box or frame
    // changed under the same preset, pulls the elements back into the frame once the layout
    // has settled.
    void refresh();
    // A change of the presets: a pass later, unless the change is a new crop of the shown
    // preset: then a pass at once, and a chip the new crop leaves outside the frame is pulled
    // back as part of that change (the state object takes an assignment made while it
    // delivers a change into that change), so that the presets are stored and the snapshot
    // written once, with the position the chip ends at.
    void followPresets();
    void rebuild();
    // The note and the counts of the texts that overlap, as the area stacks the chips now.
    void nameOverlaps();
    // The chip the keys act on: the primary selection, or another selected chip.
    std::optional<Uuid> keyboardChip() const;
    void clampAfterFrameChange();
    // The preset whose moves Ctrl+Z takes back: the one shown, where the key is the canvas's
    // (no text input has the keyboard: the key is its own) and some of the picture is in sight;
    // nothing otherwise.
    std::optional<Uuid> presetWhoseMovesAreSeen() const;
    // Asks to remove the elements; the embedding's removeElement removes them.
    void askToRemove(std::vector<Uuid> ids);
    void updateCropPlaceholder();

    AppState &state_;
    PresetIndexSource presetIndex_;
    RemoveElement removeElement_;
    Options options_;
    // Shown when the index is outside the list; made once, so its chips keep their identity.
    DisplayConfig fallbackPreset_;

    bool showGrid_;
    bool snapToGrid_;
    int gridDivisions_;
    std::optional<double> activeGuideX_;
    std::optional<double> activeGuideY_;

    // A pass once the changes of this turn of the event loop are in (a preset and its active
    // id set together, a window laid out in steps), or before anything is drawn or asked of
    // the canvas, whichever comes first (settle()): one pass for a burst of changes.
    void refreshLater();
    // The same for a change of the selection alone: it moves no box and changes no text, so
    // its pass marks the chips whose selection changed and stacks them again (reselect()).
    void reselectLater();
    void reselect();
    void settle() const;
    void runPosted();

    // The preset the chips showed at the last pass, whether its picture was on screen, and the
    // frame's shape then: its aspect, its width in pixels and where the visible picture lies
    // in it (as fractions of it). Only a change of shape (a crop, a resolution) can leave an
    // element outside the frame; a canvas resized scales every box with the frame.
    std::optional<Uuid> shownPresetID_;
    bool pictureWasShown_ = false;
    std::array<double, 6> shownShape_ = {};
    // The pass asked for and not run yet: none, the selection's, or a whole one.
    enum class Pass { none, selection, whole };
    Pass posted_ = Pass::none;
    // The crop ratio the row shows; nothing before the first pass.
    std::optional<std::optional<double>> shownCropRatio_;
    bool clampPending_ = false;
    bool clampScheduled_ = false;
    bool clampAtOnce_ = false;
    bool refreshing_ = false;
    bool refreshAgain_ = false;

    QAbstractButton *gridToggle_;
    GridStepper *gridStepper_;
    QAbstractButton *snapToggle_;
    QLabel *cropPlaceholder_ = nullptr;
    QWidget *areaHolder_;
    PreviewCanvasArea *area_;
    QLabel *hint_;
    QLabel *stackedNote_;
    OverlapNote *overlapNote_;
    QAction *undoCommand_;
    QAction *redoCommand_;
    ChipTexts *texts_;
    std::unordered_map<Uuid, std::unique_ptr<PreviewChipView>> chips_;
    // The stored positions of the chips shown at the last pass, which they share.
    std::shared_ptr<const std::vector<std::pair<double, double>>> shownPositions_;
    std::vector<Uuid> chipOrder_;
    std::map<Uuid, std::size_t> overlapCounts_;
};

} // namespace tandrel
