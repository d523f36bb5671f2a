/*
 * Builds the kit's dark palette from its colour constants and installs it app-wide with the Fusion
 * style and the kit's focus ring. Two helpers then set or read one widget's foreground colour. The
 * setter writes the three text roles, and the reader returns whichever role the widget draws its
 * foreground with, so they agree for any widget whose foreground role is one of those three.
 */
#include "designkit/Palette.h"

#include "designkit/Color.h"
#include "designkit/CorvaneFocusRing.h"

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>

namespace corvane {

QPalette darkPalette() {
    const QColor primary = Color::primary();
    const QColor surface = Color::corvaneSurface();
    QPalette palette;
    palette.setColor(QPalette::Window, Color::corvaneBase());
    palette.setColor(QPalette::WindowText, primary);
    palette.setColor(QPalette::Base, surface);
    palette.setColor(QPalette::AlternateBase, Color::sRGB(0.13, 0.14, 0.16));
    palette.setColor(QPalette::Text, primary);
    palette.setColor(QPalette::BrightText, Color::white());
    palette.setColor(QPalette::Button, surface);
    palette.setColor(QPalette::ButtonText, primary);
    palette.setColor(QPalette::Light, Color::sRGB(0.24, 0.25, 0.28));
    palette.setColor(QPalette::Midlight, Color::sRGB(0.18, 0.19, 0.22));
    palette.setColor(QPalette::Mid, Color::sRGB(0.14, 0.15, 0.17));
    palette.setColor(QPalette::Dark, Color::sRGB(0.04, 0.05, 0.06));
    palette.setColor(QPalette::Shadow, Color::black());
    palette.setColor(QPalette::Highlight, Color::corvaneAccent());
    palette.setColor(QPalette::HighlightedText, Color::white());
    // Same grey and 0.9 white that CorvaneTooltipPill paints, so a system tooltip that still shows
    // matches the kit's pill.
    palette.setColor(QPalette::ToolTipBase, Color::sRGB(0.17, 0.17, 0.18));
    palette.setColor(QPalette::ToolTipText, withOpacity(Color::white(), 0.9));
    palette.setColor(QPalette::PlaceholderText, Color::corvaneTextTertiary());
    palette.setColor(QPalette::Link, Color::corvaneAccent());
    palette.setColor(QPalette::LinkVisited, Color::vibrantBlue());
    // setColor without a group writes every group, so disabled text has to be overridden after the
    // active colours, not before.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, Color::corvaneTextTertiary());
    }
    return palette;
}

void installPalette(QApplication &application) {
    // Where the style factory has no Fusion it returns null; the platform style stays and the
    // palette is still set.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        application.setStyle(fusion);
    }
    application.setPalette(darkPalette());
    CorvaneFocusRing::install();
}

// Writes every colour group, so a disabled widget also takes `colour` instead of the palette's
// tertiary disabled text.
void corvaneForeground(QWidget *view, const QColor &colour) {
    QPalette palette = view->palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, colour);
    }
    view->setPalette(palette);
}

// Reads in the widget's current colour group, so a disabled widget reports its disabled colour.
QColor foregroundOf(const QWidget *view) {
    return view->palette().color(view->foregroundRole());
}

} // namespace corvane
