#pragma once

#include "core/model/DisplayConfig.h"
#include "core/support/Uuid.h"

#include <QObject>

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace tandrel {

class AppState;

// The moves made on the position preview (a drag, the arrows, a centring button), undone with
// Ctrl+Z and made again with Ctrl+Shift+Z from either canvas: a history for each preset, kept
// by the state object, as an editor keeps one for each document. Undo and redo act on the
// history of the preset they are given (the one on screen): a move made in another preset is
// never taken back unseen. A move is undone element by element, and only where an element
// still stands where the move left it: what was changed since, by another edit, stays.
class MoveHistory : public QObject {
    Q_OBJECT

public:
    // The most moves kept.
    static constexpr std::size_t depth = 100;

    // The state object's history, made on first use.
    static MoveHistory &of(AppState &state);

    // The presets become `after`, and the moves of the preset at `presetIndex` from `before`
    // are kept for undoing in its history; its moves to come are forgotten.
    void move(const std::vector<DisplayConfig> &before, std::vector<DisplayConfig> after,
              std::optional<std::size_t> presetIndex);
    // Takes the last move of `preset` back (or makes its last undone move again); false when
    // it has none that still applies.
    bool undo(const Uuid &preset);
    bool redo(const Uuid &preset);

private:
    struct Position {
        Uuid element;
        double fromX;
        double fromY;
        double toX;
        double toY;
    };
    using Move = std::vector<Position>;
    struct History {
        std::deque<Move> done;
        std::deque<Move> undone;
    };

    explicit MoveHistory(AppState &state);
    // Moves the elements of `preset` that `move` names from where `forward` says they were to
    // where it says they went (or back); false when none stands where it should.
    bool apply(const Uuid &preset, const Move &move, bool forward);
    bool step(const Uuid &preset, bool forward);

    AppState &state_;
    std::map<Uuid, History> histories_;
};

} // namespace tandrel
