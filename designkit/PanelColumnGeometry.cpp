#include "designkit/PanelColumnGeometry.h"

#include <algorithm>

namespace corvane {

namespace {

// Where the last row that begins within `height` points of the content ends; 0 when none does.
int endOfRowsBeginningWithin(const std::vector<QRect> &rows, int height) {
    int end = 0;
    for (const QRect &row : rows) {
        if (row.top() < height) {
            end = std::max(end, row.bottom() + 1);
        }
    }
    return end;
}

} // namespace

int PanelColumnGeometry::leastScrolling(const std::vector<QRect> &rows, int chrome, int ownLeast,
                                        int asked) {
    int end = endOfRowsBeginningWithin(rows, leastScrollingHeight - chrome);
    if (chrome + end > mostScrollingHeight) {
        // A row too tall to keep whole: the view shows it in part, as any row taller than
        // itself.
        end = 0;
    }
    const int least = std::max(leastScrollingHeight, chrome + end);
    return std::min(std::max(ownLeast, least), asked);
}

} // namespace corvane
