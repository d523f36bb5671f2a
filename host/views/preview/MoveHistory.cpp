/*
 * Records position changes of burn-in elements for each preset and replays them backwards or
 * forwards through the shared state. move() compares one preset's element positions before and
 * after an edit, stores the changes as one Move, trims the history to depth and clears redo.
 * undo() and redo() pop from one deque, apply the move to a copy of the presets, and push it onto
 * the other deque only when at least one element stood where the move expects. Histories are keyed
 * by preset id and pruned when a new move is recorded.
 */
#include "host/views/preview/MoveHistory.h"

#include "host/state/AppState.h"

#include <algorithm>

namespace tandrel {

MoveHistory::MoveHistory(AppState &state) : QObject(&state), state_(state) {}

MoveHistory &MoveHistory::of(AppState &state) {
    // Found by type among the state's direct children, so later calls reuse the first one; it is
    // made with the state as its parent, which owns it.
    if (auto *made = state.findChild<MoveHistory *>(QString(), Qt::FindDirectChildrenOnly)) {
        return *made;
    }
    return *new MoveHistory(state);
}

void MoveHistory::move(const std::vector<DisplayConfig> &before, std::vector<DisplayConfig> after,
                       std::optional<std::size_t> presetIndex) {
    Move made;
    Uuid preset;
    // Positions are compared only when the same preset sits at presetIndex in both lists, and
    // elements pair by index with matching ids, so inserted or reordered elements record nothing.
    if (presetIndex && *presetIndex < before.size() && *presetIndex < after.size() &&
        before[*presetIndex].id == after[*presetIndex].id) {
        preset = after[*presetIndex].id;
        const std::vector<BurnInElement> &was = before[*presetIndex].elements;
        const std::vector<BurnInElement> &is = after[*presetIndex].elements;
        for (std::size_t i = 0; i < was.size() && i < is.size(); ++i) {
            if (was[i].id == is[i].id && (was[i].posX != is[i].posX || was[i].posY != is[i].posY)) {
                made.push_back({is[i].id, was[i].posX, was[i].posY, is[i].posX, is[i].posY});
            }
        }
    }
    // The presets are set even when no position changed and nothing is recorded.
    state_.setPresets(std::move(after));
    if (made.empty()) {
        return;
    }
    // The histories of presets that are gone go with them.
    std::erase_if(histories_, [this](const auto &entry) {
        return std::ranges::find(state_.presets(), entry.first, &DisplayConfig::id) ==
               state_.presets().end();
    });
    History &history = histories_[preset];
    history.done.push_back(std::move(made));
    // With depth 100, the 101st move drops the oldest.
    if (history.done.size() > depth) {
        history.done.pop_front();
    }
    // A new move makes the undone moves unreachable, so they are cleared.
    history.undone.clear();
}

bool MoveHistory::undo(const Uuid &preset) {
    return step(preset, false);
}

bool MoveHistory::redo(const Uuid &preset) {
    return step(preset, true);
}

bool MoveHistory::step(const Uuid &preset, bool forward) {
    const auto found = histories_.find(preset);
    if (found == histories_.end()) {
        return false;
    }
    std::deque<Move> &from = forward ? found->second.undone : found->second.done;
    std::deque<Move> &to = forward ? found->second.done : found->second.undone;
    // A move that no longer applies anywhere is passed over.
    while (!from.empty()) {
        Move move = std::move(from.back());
        from.pop_back();
        if (apply(preset, move, forward)) {
            to.push_back(std::move(move));
            return true;
        }
    }
    return false;
}

bool MoveHistory::apply(const Uuid &presetID, const Move &move, bool forward) {
    // Works on a copy; the state changes only if some element moved, so a failed apply leaves it
    // untouched.
    std::vector<DisplayConfig> presets = state_.presets();
    const auto preset = std::ranges::find(presets, presetID, &DisplayConfig::id);
    if (preset == presets.end()) {
        return false;
    }
    bool moved = false;
    for (const Position &position : move) {
        const auto element =
            std::ranges::find(preset->elements, position.element, &BurnInElement::id);
        if (element == preset->elements.end()) {
            continue;
        }
        const double atX = forward ? position.fromX : position.toX;
        const double atY = forward ? position.fromY : position.toY;
        // Exact comparison: undoing a move from (10, 20) to (30, 40) looks for the element at (30,
        // 40) and puts it back at (10, 20); an element edited elsewhere since then is skipped.
        if (element->posX == atX && element->posY == atY) {
            element->posX = forward ? position.toX : position.fromX;
            element->posY = forward ? position.toY : position.fromY;
            moved = true;
        }
    }
    if (moved) {
        state_.setPresets(std::move(presets));
    }
    return moved;
}

} // namespace tandrel
