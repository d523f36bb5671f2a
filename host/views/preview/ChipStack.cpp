#include "host/views/preview/ChipStack.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace tandrel {

namespace {

bool drawn(const QRectF &box) {
    return box.width() > 0 && box.height() > 0;
}

// Indices 0…n−1 in the order of `keys`.
std::vector<std::uint32_t> orderOf(const std::vector<double> &keys) {
    std::vector<std::pair<double, std::uint32_t>> keyed(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keyed[i] = {keys[i], static_cast<std::uint32_t>(i)};
    }
    std::ranges::sort(keyed);
    std::vector<std::uint32_t> order(keys.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        order[i] = keyed[i].second;
    }
    return order;
}

// One coordinate of the boxes, and the order it sorts them in.
struct Axis {
    std::vector<double> values;
    std::vector<std::uint32_t> order;
    explicit Axis(std::vector<double> of) : values(std::move(of)), order(orderOf(values)) {}
    double at(std::size_t rank) const { return values[order[rank]]; }
};

// For each query, how many points lie at or below it in both coordinates: the points' x and y
// and the queries' x and y, each with its order; swept by x, the ys of the points passed so
// far counted in a Fenwick tree over their ranks.
std::vector<std::size_t> dominated(const Axis &pointX, const Axis &pointY, const Axis &queryX,
                                   const std::vector<double> &queryY) {
    const std::size_t n = pointX.values.size();
    // Each point's rank among the points' ys (equal ys share the first rank).
    std::vector<std::uint32_t> rankOf(n);
    for (std::size_t rank = 0, first = 0; rank < n; ++rank) {
        if (rank > 0 && pointY.at(rank) != pointY.at(rank - 1)) {
            first = rank;
        }
        rankOf[pointY.order[rank]] = static_cast<std::uint32_t>(first);
    }
    std::vector<std::uint32_t> tree(n + 1, 0);
    std::vector<std::size_t> counts(queryX.values.size(), 0);
    std::size_t next = 0;
    for (const std::uint32_t query : queryX.order) {
        // Points at the query's x count: at or below.
        for (; next < n && pointX.at(next) <= queryX.values[query]; ++next) {
            for (std::size_t at = rankOf[pointX.order[next]] + 1; at <= n; at += at & (~at + 1)) {
                ++tree[at];
            }
        }
        // Points with a y at or below the query's: ranks below the first y above it.
        const auto above =
            std::ranges::upper_bound(pointY.order, queryY[query], {},
                                     [&pointY](std::uint32_t i) { return pointY.values[i]; }) -
            pointY.order.begin();
        std::size_t total = 0;
        for (auto at = static_cast<std::size_t>(above); at > 0; at -= at & (~at + 1)) {
            total += tree[at];
        }
        counts[query] = total;
    }
    return counts;
}

} // namespace

bool ChipStack::meet(const QRectF &a, const QRectF &b) {
    return drawn(a) && drawn(b) && a.left() < b.right() && b.left() < a.right() &&
           a.top() < b.bottom() && b.top() < a.bottom();
}

ChipStack::ChipStack(std::vector<Chip> chips, QRectF frame, const ChipStack *before)
    : chips_(std::move(chips)), frame_(frame) {
    order_.reserve(chips_.size());
    for (const bool selected : {false, true}) {
        for (std::size_t i = 0; i < chips_.size(); ++i) {
            if (chips_[i].selected == selected) {
                order_.push_back(i);
            }
        }
    }
    if (before != nullptr && (sameBoxes(*before) || sameInFrame(*before))) {
        counts_ = before->counts_;
        return;
    }

    // A box meets every other but those wholly to its left (A), right (B), above (C) or below
    // (D) it. No box is both left and right of another, nor above and below it, so the boxes
    // it misses number |A| + |B| + |C| + |D| less those both left or right and above or
    // below; each of those is a count of points dominated in two coordinates.
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        if (drawn(chips_[i].box) && chips_[i].burnsIn) {
            shown.push_back(i);
        }
    }
    counts_.assign(chips_.size(), 0);
    if (shown.size() < 2) {
        return;
    }
    std::vector<double> lefts, rights, tops, bottoms;
    for (const std::size_t i : shown) {
        const QRectF &box = chips_[i].box;
        lefts.push_back(box.left());
        rights.push_back(box.right());
        tops.push_back(box.top());
        bottoms.push_back(box.bottom());
    }
    const auto negated = [](std::vector<double> values) {
        for (double &value : values) {
            value = -value;
        }
        return values;
    };
    // y grows down: a box wholly above another has its bottom at or over the other's top.
    const Axis right(rights), left(negated(lefts)), bottom(bottoms), top(negated(tops));
    const Axis queryLeft(lefts), queryRight(negated(rights));
    const std::vector<double> queryTop = tops, queryBottom = negated(bottoms);
    const std::vector<std::size_t> leftAbove = dominated(right, bottom, queryLeft, queryTop);
    const std::vector<std::size_t> leftBelow = dominated(right, top, queryLeft, queryBottom);
    const std::vector<std::size_t> rightAbove = dominated(left, bottom, queryRight, queryTop);
    const std::vector<std::size_t> rightBelow = dominated(left, top, queryRight, queryBottom);
    const auto atMost = [](const Axis &axis, double limit) {
        return static_cast<std::size_t>(
            std::ranges::upper_bound(axis.order, limit, {},
                                     [&axis](std::uint32_t i) { return axis.values[i]; }) -
            axis.order.begin());
    };
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const std::size_t missed = atMost(right, lefts[k]) + atMost(left, -rights[k]) +
                                   atMost(bottom, tops[k]) + atMost(top, -bottoms[k]) -
                                   leftAbove[k] - leftBelow[k] - rightAbove[k] - rightBelow[k];
        counts_[shown[k]] = shown.size() - 1 - missed;
    }
}

bool ChipStack::sameInFrame(const ChipStack &other) const {
    if (!(frame_.width() > 0) || !(other.frame_.width() > 0) ||
        chips_.size() != other.chips_.size()) {
        return false;
    }
    // As fractions of the frame's width, from its corner: equal but for rounding.
    const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-9; };
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        const QRectF &a = chips_[i].box;
        const QRectF &b = other.chips_[i].box;
        if (a.isEmpty() != b.isEmpty() || chips_[i].burnsIn != other.chips_[i].burnsIn) {
            return false;
        }
        if (a.isEmpty()) {
            continue;
        }
        const double ka = 1 / frame_.width();
        const double kb = 1 / other.frame_.width();
        if (!near((a.x() - frame_.x()) * ka, (b.x() - other.frame_.x()) * kb) ||
            !near((a.y() - frame_.y()) * ka, (b.y() - other.frame_.y()) * kb) ||
            !near(a.width() * ka, b.width() * kb) || !near(a.height() * ka, b.height() * kb)) {
            return false;
        }
    }
    return true;
}

bool ChipStack::sameBoxes(const ChipStack &other) const {
    return std::ranges::equal(chips_, other.chips_, [](const Chip &a, const Chip &b) {
        return a.box.x() == b.box.x() && a.box.y() == b.box.y() && a.box.width() == b.box.width() &&
               a.box.height() == b.box.height() && a.burnsIn == b.burnsIn;
    });
}

std::optional<std::size_t> ChipStack::topAt(QPointF point) const {
    for (auto at = order_.rbegin(); at != order_.rend(); ++at) {
        const QRectF &box = chips_[*at].box;
        if (drawn(box) && box.left() <= point.x() && point.x() < box.right() &&
            box.top() <= point.y() && point.y() < box.bottom()) {
            return *at;
        }
    }
    return std::nullopt;
}

std::vector<std::size_t> ChipStack::overlapping(std::size_t index) const {
    std::vector<std::size_t> found;
    if (index >= chips_.size() || counts_[index] == 0) {
        return found;
    }
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        if (i != index && chips_[i].burnsIn && meet(chips_[i].box, chips_[index].box)) {
            found.push_back(i);
        }
    }
    return found;
}

QImage ChipStack::overlapMask(QSize pixels, double ratio) const {
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    const int width = pixels.width();
    const int height = pixels.height();
    if (width <= 0 || height <= 0) {
        return mask;
    }
    // Each box adds one to the pixels whose centres it holds: its corners in a table of
    // differences, summed up once over the picture.
    std::vector<int> cover(static_cast<std::size_t>(width + 1) * (height + 1), 0);
    const auto at = [width](int x, int y) { return static_cast<std::size_t>(y) * (width + 1) + x; };
    const auto pixel = [ratio](double point, int most) {
        const double scaled = std::round(point * ratio);
        return static_cast<int>(std::clamp(scaled, 0.0, static_cast<double>(most)));
    };
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        const QRectF &box = chips_[i].box;
        if (counts_[i] == 0) {
            continue;
        }
        const int x0 = pixel(box.left(), width);
        const int x1 = pixel(box.right(), width);
        const int y0 = pixel(box.top(), height);
        const int y1 = pixel(box.bottom(), height);
        if (x0 >= x1 || y0 >= y1) {
            continue;
        }
        ++cover[at(x0, y0)];
        --cover[at(x1, y0)];
        --cover[at(x0, y1)];
        ++cover[at(x1, y1)];
    }
    // Summed along each row, and those sums down the columns.
    std::vector<int> column(static_cast<std::size_t>(width), 0);
    for (int y = 0; y < height; ++y) {
        uchar *row = mask.scanLine(y);
        const int *differences = &cover[at(0, y)];
        int across = 0;
        for (int x = 0; x < width; ++x) {
            across += differences[x];
            column[x] += across;
            row[x] = column[x] >= 2 ? 255 : 0;
        }
    }
    return mask;
}

} // namespace tandrel
