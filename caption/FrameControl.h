#pragma once

#include "caption/CaptionMath.h"

#include <QIcon>
#include <QRect>

class QPainter;
class QPalette;

// A caption button as the window system draws it: a raised face with a
// glyph, greyed and embossed when the button is inactive.
void DrawCaptionButton(QPainter& painter, const QRect& rect, TCaptionButton kind, bool inactive,
                       const QPalette& palette);

// The window system's generic application icon, for a form and an
// application that have none of their own.
QIcon GenericApplicationIcon();
