/*
 * A note of two lines: a fixed instruction that wraps, and a names line that fitNames() shortens
 * to the note's width. setOverlapping() stores the names and the total count, refits the line and
 * sets a tooltip from text(), which lists every name. A resize refits the names line to the new
 * width.
 */
#include "host/views/preview/OverlapNote.h"

#include "designkit/CorvaneTooltip.h"
#include "designkit/Palette.h"
#include "host/views/common/ElidedLabel.h"
#include "host/views/common/WrappingLabel.h"

#include <QFontMetrics>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tandrel {

const QString OverlapNote::instruction =
    QStringLiteral("Hatched texts overlap in the burn-in: point at one to see it whole, or "
                   "select it to bring it to the top.");

OverlapNote::OverlapNote(const QFont &font, const QColor &colour, QWidget *parent)
    : QWidget(parent), instruction_(new WrappingLabel(instruction)),
      names_(new ElidedLabel(QString(), Qt::ElideRight)) {
    auto *lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    for (QWidget *line : {static_cast<QWidget *>(instruction_), static_cast<QWidget *>(names_)}) {
        line->setFont(font);
        corvane::corvaneForeground(line, colour);
        lines->addWidget(line);
    }
    // The instruction wraps within the width the note is given; the names never widen it.
    names_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void OverlapNote::setOverlapping(QStringList names, std::size_t count) {
    given_ = std::move(names);
    // Raising the count to at least the number of names keeps count - named in listing() from
    // going below zero for this widget's calls.
    count_ = std::max<std::size_t>(count, static_cast<std::size_t>(given_.size()));
    fitNames();
    corvane::corvaneTooltip(this, text());
}

QString OverlapNote::text() const {
    if (given_.isEmpty()) {
        return {};
    }
    // The tooltip's text, with every given name listed.
    return instruction + u' ' + listing(given_, count_, static_cast<std::size_t>(given_.size()));
}

QString OverlapNote::namesShown() const {
    return names_->shownText();
}

QString OverlapNote::listing(const QStringList &names, std::size_t count, std::size_t named) {
    // Callers pass a non-empty list: text() and fitNames() return early on an empty one.
    named = std::clamp<std::size_t>(named, 1, static_cast<std::size_t>(names.size()));
    QStringList shown = names.mid(0, static_cast<qsizetype>(named));
    QString listed;
    // Names A, B, C with count 3 and named 3 give "Overlapping: A, B and C."; with count 5 and
    // named 2 they give "Overlapping: A, B and 3 more."
    if (named >= count) {
        const QString last = shown.takeLast();
        listed = shown.isEmpty()
                     ? last
                     : shown.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    } else {
        listed =
            shown.join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(count - named);
    }
    return QStringLiteral("Overlapping: %1.").arg(listed);
}

void OverlapNote::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The width changes here, so the names line is fitted again.
    fitNames();
}

void OverlapNote::fitNames() {
    if (given_.isEmpty()) {
        names_->setText({});
        return;
    }
    const QFontMetrics metrics(names_->font());
    // The line is the note's width: the note is laid out in it even before it is shown.
    const int room = width();
    QString line;
    // Tries every name first, then one fewer each time, and stops at the first line that fits; if
    // none fits, the one-name line is kept and the label elides its right end.
    for (auto named = static_cast<std::size_t>(given_.size()); named >= 1; --named) {
        line = listing(given_, count_, named);
        if (metrics.horizontalAdvance(line) <= room) {
            break;
        }
    }
    names_->setText(line);
}

} // namespace tandrel
