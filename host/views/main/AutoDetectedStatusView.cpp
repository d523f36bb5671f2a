/*
 * Builds the sidebar's compact card for one timeline: a bold line for the timeline with an
 * optional status label beside it, then indented lines for its library and event, then a "Show All
 * Libraries" button that runs the caller's callback. Each line comes from pathRow, which also
 * records its label in lines_ in creation order, so line(0), line(1) and line(2) are the timeline,
 * library and event. The painted card is inset from the widget's edges, and the layout is inset
 * further still.
 */
#include "host/views/main/AutoDetectedStatusView.h"

#include "designkit/Color.h"
#include "designkit/CorvaneDesign.h"
#include "designkit/CorvaneTextStyle.h"
#include "designkit/CorvaneTooltip.h"
#include "designkit/Fonts.h"
#include "designkit/Painting.h"
#include "designkit/Palette.h"
#include "host/views/common/ElidedLabel.h"
#include "host/views/common/QtText.h"
#include "host/views/common/StyledLabel.h"
#include "host/views/common/TextButton.h"
#include "host/views/main/TemplateGlyphView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tandrel {

using namespace corvane;

namespace {

// The card's own inset, and its distance from the sidebar's edges.
constexpr int padding = 12;
constexpr int margin = 12;

QColor libraryTint() {
    return QColor::fromRgbF(129 / 255.0, 52 / 255.0, 237 / 255.0);
}

} // namespace

AutoDetectedStatusView::AutoDetectedStatusView(const TimelineChoice &timeline,
                                               ServedSnapshot served,
                                               std::function<void()> onShowManual, QWidget *parent)
    : QWidget(parent), timeline_(timeline) {
    auto *layout = new QVBoxLayout(this);
    // Each side gets 12 + 12 = 24, so the content sits a padding's width inside the card that
    // paintEvent draws at margin.
    layout->setContentsMargins(margin + padding, margin + padding, margin + padding,
                               margin + padding);
    layout->setSpacing(8);

    auto *timelineLine = new QHBoxLayout;
    timelineLine->setSpacing(6);
    // Stretch 1 lets the name take the spare width and elide first, while the status label keeps
    // its natural size.
    timelineLine->addWidget(pathRow(QStringLiteral("FCPSequenceGlyph"), Color::corvaneAccent(),
                                    shownText(timeline.name), true),
                            1);
    // A snapshot that could not be written burns nothing in: the status line says why. One
    // too large for the plug-in says so here too, as its row does.
    if (const std::optional<std::string> label =
            TimelineListContent::trailingLabel(TimelineChoice(), served)) {
        auto *burning = styledLabel(QString::fromStdString(*label), corvaneMicro);
        corvaneForeground(burning, served == ServedSnapshot::burningIn ? Color::corvaneAccent()
                                                                       : Color::orange());
        timelineLine->addWidget(burning, 0, Qt::AlignVCenter);
        burningIn_ = burning;
    }
    layout->addLayout(timelineLine);

    // These pairs refer to the timeline's own strings, and their order fixes indices 1 and 2 of
    // lines_.
    const std::pair<QString, const std::string &> placeLines[] = {
        {QStringLiteral("FCPLibraryGlyph"), timeline.library},
        {QStringLiteral("FCPEventGlyph"), timeline.eventName},
    };
    for (const auto &[glyph, text] : placeLines) {
        auto *row = pathRow(glyph, libraryTint(), shownText(text), false);
        // The 10-point left margin indents the library and event lines under the timeline's line.
        row->setContentsMargins(10, 0, 0, 0);
        layout->addWidget(row);
    }

    auto *showAll = new TextButton(QString::fromUtf8(showAllLibrariesTitle));
    corvaneMicro(showAll);
    corvaneForeground(showAll, Color::corvaneTextSecondary());
    connect(showAll, &QAbstractButton::clicked, this,
            [onShowManual = std::move(onShowManual)] { onShowManual(); });
    layout->addWidget(showAll, 0, Qt::AlignLeft);
}

// at() throws std::out_of_range for any index outside 0 to 2.
ElidedLabel *AutoDetectedStatusView::line(int index) const {
    return lines_.at(static_cast<size_t>(index));
}

QWidget *AutoDetectedStatusView::pathRow(const QString &glyph, const QColor &tint,
                                         const QString &text, bool isPrimary) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The primary line gets a larger glyph (15 by 16) than the secondary lines (11 by 13).
    layout->addWidget(new TemplateGlyphView(glyph, tint, isPrimary ? 15 : 11, isPrimary ? 16 : 13));
    auto *label = new ElidedLabel(text);
    if (isPrimary) {
        corvaneFont(label, 14, CorvaneFontWeight::demiBold);
        corvaneForeground(label, Color::primary());
    } else {
        corvaneFont(label, 11, CorvaneFontWeight::regular);
        corvaneForeground(label, Color::corvaneTextSecondary());
    }
    // The full text stays reachable in the tooltip when the label elides it.
    corvaneTooltip(label, text);
    layout->addWidget(label, 1);
    lines_.push_back(label);
    return row;
}

void AutoDetectedStatusView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 300×150 widget gives a 276×126 card at (12, 12).
    fillRounded(painter, QRectF(rect()).adjusted(margin, margin, -margin, -margin),
                CorvaneDesign::CornerRadius::card, Color::corvaneCardFill());
}

} // namespace tandrel
