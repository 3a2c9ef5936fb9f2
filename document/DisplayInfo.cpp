/*
 * A process-wide forced answer, if set, wins over the primary screen's colour depth.
 */
#include "document/DisplayInfo.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
std::optional<bool>& Override()
{
    static std::optional<bool> answer;
    return answer;
}
} // namespace

bool DisplayShowsPalette()
{
    // Tests whether an answer is held, so a forced false also returns here.
    if (Override())
        return *Override();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->depth() <= 8;
}

void SetDisplayShowsPaletteOverride(std::optional<bool> answer)
{
    Override() = answer;
}
