#pragma once

#include "core/model/DisplayConfig.h"
#include "core/support/Uuid.h"

#include <QObject>

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

namespace tandrel {

class AppState;

// The moves made on the position preview (a drag, the arrows, a centring button), undone with
// Ctrl+Z and made again with Ctrl+Shift+Z from either canvas: one history for the state
// object. A move is undone element by element, and only where an element still stands where
// the move left it: what was changed since, by another edit, stays.
class MoveHistory : public QObject {
    Q_OBJECT

public:
    // The most moves kept.
    static constexpr std::size_t depth = 100;

    // The state object's history, made on first use.
    static MoveHistory &of(AppState &state);

    // The presets become `after`, and the moves of the preset at `presetIndex` from `before`
    // are kept for undoing; moves to come are forgotten.
    void move(const std::vector<DisplayConfig> &before, std::vector<DisplayConfig> after,
              std::optional<std::size_t> presetIndex);
    // Takes the last move back (or makes the last undone move again); false when there is none
    // that still applies.
    bool undo();
    bool redo();

private:
    struct Position {
        Uuid element;
        double fromX;
        double fromY;
        double toX;
        double toY;
    };
    struct Move {
        Uuid preset;
        std::vector<Position> positions;
    };

    explicit MoveHistory(AppState &state);
    // Moves the elements of `move` from where `forward` says they were to where it says they
    // went (or back); false when none stands where it should.
    bool apply(const Move &move, bool forward);
    bool step(std::deque<Move> &from, std::deque<Move> &to, bool forward);

    AppState &state_;
    std::deque<Move> done_;
    std::deque<Move> undone_;
};

} // namespace tandrel
