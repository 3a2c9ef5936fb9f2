/*
 * Answers for the caption bar's sizes, colours, fonts and display depth from the current Qt style,
 * palette and screen, unless a value has been set by hand. Set values, apart from the font switch,
 * sit in optionals that the getters try first, and reset empties them. Signals go out after the
 * new state is stored, so a connected slot that calls the getters reads the new values.
 */
#include "caption/SystemMetrics.h"

#include <QApplication>
#include <QFontMetrics>
#include <algorithm>
#include <QPalette>
#include <QScreen>
#include <QStyle>

TSystemMetrics& TSystemMetrics::instance()
{
    static TSystemMetrics metrics;
    return metrics;
}

TSystemMetrics::TSystemMetrics() = default;

TCaptionMetrics TSystemMetrics::metrics() const
{
    if (m_metrics)
        return *m_metrics;
    TCaptionMetrics m;
    // Styles and widget fonts need a QApplication; under a plain QCoreApplication, or before any
    // application exists, the struct's own defaults are returned.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return m;
    // The bar must hold the caption font with room to spare, and the small
    // icon and buttons must fit it.
    const QStyle* style = QApplication::style();
    const int icon = style->pixelMetric(QStyle::PM_SmallIconSize);
    const QFontMetrics caption(captionFont().value_or(QApplication::font()));
    const QFontMetrics small(smallCaptionFont().value_or(QApplication::font()));
    m.cxSmIcon = qMax(16, icon);
    // With a caption font 16 high and a 16-pixel icon this is max(19, 22, 19) = 22.
    m.cyCaption = std::max({19, caption.height() + 6, m.cxSmIcon + 3});
    m.cySmCaption = qMax(15, small.height() + 4);
    m.cxSmSize = m.cySmCaption - 2;
    const int frame = qMax(4, style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth));
    m.cxFrame = m.cyFrame = frame;
    m.cxDlgFrame = m.cyDlgFrame = frame - 1;
    return m;
}

static TColor FromQColor(const QColor& c)
{
    return Rgb(c.red(), c.green(), c.blue());
}

TColor TSystemMetrics::activeCaption() const
{
    if (m_active)
        return *m_active;
    return FromQColor(QApplication::palette().color(QPalette::Active, QPalette::Highlight));
}

TColor TSystemMetrics::inactiveCaption() const
{
    if (m_inactive)
        return *m_inactive;
    return FromQColor(QApplication::palette().color(QPalette::Active, QPalette::Mid));
}

std::optional<QFont> TSystemMetrics::captionFont() const
{
    if (!m_fontsAvailable)
        return std::nullopt;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return font;
}

std::optional<QFont> TSystemMetrics::smallCaptionFont() const
{
    if (!m_fontsAvailable)
        return std::nullopt;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    // A font sized in pixels reports -1 points and keeps its size; one of 10 points becomes 9.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.9);
    return font;
}

bool TSystemMetrics::paletteDisplay() const
{
    if (m_paletteDisplay)
        return *m_paletteDisplay;
    // The cast gives null without a GUI application, and the answer is then false.
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        ? QGuiApplication::primaryScreen()
        : nullptr;
    return screen && screen->depth() <= 8;
}

void TSystemMetrics::setMetrics(const TCaptionMetrics& metrics)
{
    m_metrics = metrics;
    emit metricsChanged();
}

void TSystemMetrics::setCaptionColors(TColor active, TColor inactive)
{
    m_active = active;
    m_inactive = inactive;
    emit colorsChanged();
}

void TSystemMetrics::setFontsAvailable(bool available)
{
    m_fontsAvailable = available;
    emit metricsChanged();
}

void TSystemMetrics::setPaletteDisplay(bool palette)
{
    m_paletteDisplay = palette;
}

void TSystemMetrics::reset()
{
    // All overrides are cleared before either signal, since a slot on colorsChanged may read the
    // metrics as well.
    m_metrics.reset();
    m_active.reset();
    m_inactive.reset();
    m_fontsAvailable = true;
    m_paletteDisplay.reset();
    emit colorsChanged();
    emit metricsChanged();
}
