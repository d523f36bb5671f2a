#include "designkit/CorvaneTooltipPill.h"

#include "designkit/Color.h"
#include "designkit/Fonts.h"
#include "designkit/Painting.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <memory>
#include <vector>

namespace corvane {

namespace {

constexpr int textWidthLimit =
    CorvaneTooltipPill::maximumWidth - 2 * CorvaneTooltipPill::horizontalPadding;

QFont textFont() {
    return corvaneFont(12, CorvaneFontWeight::medium);
}

QFont shortcutFont() {
    return corvaneFont(12, CorvaneFontWeight::regular);
}

// A text broken into lines no wider than `width`; its size is that of its widest line and all
// its lines. A text of one entry is centred. The system's own lists break at "\n" (what cannot
// be read, one a line): each entry then starts at the left edge and a line it wraps onto is
// indented under it, so that it reads as the rest of its entry, not as the next. Outside text
// reaches a tooltip with its line breaks already shown as escapes, never as breaks.
class WrappedText {
public:
    // How far a wrapped line of a list's entry stands in from the entry's first line.
    static constexpr double hangingIndent = 12;

    WrappedText(const QString &text, const QFont &font, double width) {
        const QStringList entries = text.split(u'\n');
        const bool list = entries.size() > 1;
        double y = 0;
        for (const QString &entry : entries) {
            auto layout = std::make_unique<QTextLayout>(entry, font);
            QTextOption option(list ? Qt::AlignLeft : Qt::AlignHCenter);
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout->setTextOption(option);
            layout->setCacheEnabled(true);
            layout->beginLayout();
            bool first = true;
            for (QTextLine line = layout->createLine(); line.isValid();
                 line = layout->createLine()) {
                const double indent = list && !first ? hangingIndent : 0;
                line.setLineWidth(width - indent);
                line.setPosition(QPointF(indent, y));
                y += line.height();
                size_.setWidth(std::max(size_.width(), indent + line.naturalTextWidth()));
                first = false;
            }
            layout->endLayout();
            layouts_.push_back(std::move(layout));
        }
        size_.setHeight(y);
    }

    QSizeF size() const { return size_; }
    void draw(QPainter &painter, QPointF origin) const {
        for (const std::unique_ptr<QTextLayout> &layout : layouts_) {
            layout->draw(&painter, origin);
        }
    }

private:
    std::vector<std::unique_ptr<QTextLayout>> layouts_;
    QSizeF size_;
};

} // namespace

CorvaneTooltipPill::CorvaneTooltipPill(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void CorvaneTooltipPill::setContent(const QString &text, const std::optional<QString> &shortcut) {
    text_ = text;
    shortcut_ = shortcut;
    updateGeometry();
    update();
}

void CorvaneTooltipPill::setOpacity(double opacity) {
    opacity_ = opacity;
    update();
}

QSize CorvaneTooltipPill::sizeHint() const {
    QSizeF content = WrappedText(text_, textFont(), textWidthLimit).size();
    if (shortcut_) {
        const QSizeF shortcut = WrappedText(*shortcut_, shortcutFont(), textWidthLimit).size();
        content = QSizeF(std::max(content.width(), shortcut.width()),
                         content.height() + lineSpacing + shortcut.height());
    }
    const int width = std::min(maximumWidth, static_cast<int>(std::ceil(content.width())) +
                                                 2 * horizontalPadding);
    return {width, static_cast<int>(std::ceil(content.height())) + 2 * verticalPadding};
}

int CorvaneTooltipPill::oneLineHeight() const {
    const QSizeF line = WrappedText(QStringLiteral("X"), textFont(), textWidthLimit).size();
    return static_cast<int>(std::ceil(line.height())) + 2 * verticalPadding;
}

void CorvaneTooltipPill::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setOpacity(opacity_);
    fillRounded(painter, rect(), cornerRadius, Color::sRGB(0.17, 0.17, 0.18));
    strokeRoundedInside(painter, rect(), cornerRadius, withOpacity(Color::white(), 0.08));

    const double width = std::max(0, this->width() - 2 * horizontalPadding);
    const WrappedText text(text_, textFont(), width);
    painter.setPen(withOpacity(Color::white(), 0.9));
    text.draw(painter, QPointF(horizontalPadding, verticalPadding));
    if (shortcut_) {
        const WrappedText shortcut(*shortcut_, shortcutFont(), width);
        painter.setPen(Color::corvaneTextTertiary());
        shortcut.draw(painter, QPointF(horizontalPadding,
                                       verticalPadding + text.size().height() + lineSpacing));
    }
}

} // namespace corvane
