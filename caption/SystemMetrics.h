#pragma once

#include "caption/CaptionMath.h"

#include <QFont>
#include <QObject>
#include <optional>

// The window system's metrics and colours that the caption bar is built
// from, taken from the Qt style and palette. Tests set them; every change is
// announced, as the system announces a colour or metrics change to windows.
class TSystemMetrics : public QObject {
    Q_OBJECT
public:
    static TSystemMetrics& instance();

    TCaptionMetrics metrics() const;
    TColor activeCaption() const;   // COLOR_ACTIVECAPTION
    TColor inactiveCaption() const; // COLOR_INACTIVECAPTION
    // The non-client fonts; empty when the system cannot say.
    std::optional<QFont> captionFont() const;
    std::optional<QFont> smallCaptionFont() const;
    // A display of 256 colours or fewer, which has a palette.
    bool paletteDisplay() const;

    void setMetrics(const TCaptionMetrics& metrics);
    void setCaptionColors(TColor active, TColor inactive);
    void setFontsAvailable(bool available);
    void setPaletteDisplay(bool palette);
    // Back to what the style and palette say.
    void reset();

signals:
    void colorsChanged();  // as WM_SYSCOLORCHANGE
    void metricsChanged(); // as WM_WININICHANGE with SPI_SETNONCLIENTMETRICS

private:
    TSystemMetrics();
    std::optional<TCaptionMetrics> m_metrics;
    std::optional<TColor> m_active;
    std::optional<TColor> m_inactive;
    bool m_fontsAvailable = true;
    std::optional<bool> m_paletteDisplay;
};
