#pragma once

#include "caption/CaptionMath.h"

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QString>
#include <array>
#include <functional>
#include <optional>

class QPainter;

// Everything a caption bar is composed from. Nothing here is a window: the
// form fills this in from its properties and the system's metrics, tests and
// benchmarks fill it in by hand.
struct TCaptionBarInput {
    QSize size;                                 // the bar, W x H
    TCaptionLayout layout;                      // places of icon, buttons, text area
    bool gradient = true;                       // else a solid fill
    bool paletteDisplay = false;                // gradient in strips, else stretched
    const std::array<TColor, 256>* colours = nullptr; // the colour table row for Active
    int colourCount = 64;                       // entries in use
    TColor solid = 0;                           // the caption colour for a solid fill
    QIcon icon;                                 // already chosen: form, application or generic
    QPalette palette;                           // for the buttons' faces
    QString text;                               // the caption, "*" and MDI suffix included
    std::optional<QFont> captionFont;           // none when the system gave none
    QFont defaultFont;                          // the toolkit's font, for the callback without one
    // The form's OnCaptionPaint, bound to its form: a painter on the bar in
    // the caption font, and the text area, which it may change.
    std::function<void(QPainter& canvas, QRect& textArea)> onCaptionPaint;
};

// The whole bar, in the order the window system's bar is built: background,
// icon, buttons, the callback, then text and mark. An error from the
// callback leaves nothing behind and goes on to the caller.
QImage ComposeCaptionBar(const TCaptionBarInput& input);

// The pieces, each on a painter over the bar, R in bar coordinates.
void FillCaptionSolid(QPainter& p, const QRect& R, TColor colour);
// Every colour a band of about W / N columns, no blending.
void FillCaptionStretched(QPainter& p, const QRect& R, const std::array<TColor, 256>& colours, int count);
// N strips at the kept-quotient edges, for palette displays.
void FillCaptionStrips(QPainter& p, const QRect& R, const std::array<TColor, 256>& colours, int count);
// Moves R's left edge past the icon.
void DrawCaptionIcon(QPainter& p, QRect& R, const TCaptionLayout& layout, const QIcon& icon);
// Moves R's right edge before the buttons.
void DrawCaptionButtons(QPainter& p, QRect& R, const TCaptionLayout& layout, const QPalette& palette);
// The text in white, cut with an ellipsis at R's right; a leading "*" is
// not shown and puts the mark "ZV" in front.
void DrawCaptionText(QPainter& p, QRect R, QString text, const std::optional<QFont>& captionFont);

// The font of the caption mark "ZV": Times New Roman, italic, the bar's
// height less 6 in points.
QFont CaptionMarkFont(int barHeight);

// The width of Text in Font on the canvas; the canvas keeps its own font.
int TextWidthInFont(QPainter& Canvas, const QString& Text, const QFont& Font);
