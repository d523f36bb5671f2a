#pragma once

#include <QRect>

#include <vector>

namespace corvane {

// How much of a panel that scrolls the floating panel column keeps in view where it is short:
// a few rows to work in, counted in the panel's own rows. A row is never cut to meet the
// least: every row that begins within it shows whole, so that a tall row near the top (a block
// of check boxes, a list) does not leave the panel the one or two rows above it.
class PanelColumnGeometry {
public:
    PanelColumnGeometry() = delete;

    // The least a panel that scrolls gives way to, its header and margins included.
    static constexpr int leastScrollingHeight = 200;
    // The most that least may grow to for the rows that begin within it: a row taller than
    // that (a long list) scrolls in the panel rather than the column.
    static constexpr int mostScrollingHeight = 2 * leastScrollingHeight;

    // The least of a panel that scrolls, whose header and margins take `chrome` points of its
    // height and its view of rows the rest: leastScrollingHeight, grown to show whole
    // every row of `rows` that begins within it, unless they would end beyond
    // mostScrollingHeight (then the least, its view showing the tall row in part); never less
    // than `ownLeast`, never more than the `asked` height. `rows` are the content's rows in its
    // coordinates, top to bottom; none where the panel's view may cut a row anywhere.
    static int leastScrolling(const std::vector<QRect> &rows, int chrome, int ownLeast, int asked);
};

} // namespace corvane
