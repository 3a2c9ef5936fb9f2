/*
 * Composes a caption bar into an image, with no window involved. ComposeCaptionBar hands one
 * rectangle, R, down the steps: the background covers it whole, the icon moves its left edge, the
 * buttons its right edge, the callback may change it, and the text takes what is left. That makes
 * the order binding, since a later step relies on the edges set before it. Icon and button places
 * are read from the finished layout, not worked out here.
 */
#include "caption/CaptionBar.h"

#include "caption/DesignFaces.h"
#include "caption/FrameControl.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

namespace {

// QRgb has blue in its lowest byte where TColor has red, so the channels are passed one by one:
// 0x00FF8000 becomes red 0, green 128, blue 255.
QColor ToQColor(TColor c)
{
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

constexpr int TextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;

// Draws one line the way the bar's text is drawn: vertically centred, cut
// with an ellipsis at the right edge, "&" underlining the next character.
void DrawLine(QPainter& p, const QRect& r, const QString& text)
{
    if (r.width() <= 0)
        return;
    // Measured for the painter's own device, so that the cut matches what is drawn. The mnemonic
    // flag keeps the "&" itself out of the width.
    const QFontMetrics fm(p.font(), p.device());
    p.drawText(r, TextFlags, fm.elidedText(text, Qt::ElideRight, r.width(), Qt::TextShowMnemonic));
}

} // namespace

void FillCaptionSolid(QPainter& p, const QRect& R, TColor colour)
{
    p.fillRect(R, ToQColor(colour));
}

void FillCaptionStretched(QPainter& p, const QRect& R, const std::array<TColor, 256>& colours, int count)
{
    // One pixel per colour; 64 colours stretched over 640 columns give bands of 10. A count of 0
    // would make a null image.
    QImage row(count, 1, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i)
        row.setPixel(i, 0, ToQColor(colours[size_t(i)]).rgb());
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(0, 0, R.width(), R.height()), row);
    p.restore();
}

void FillCaptionStrips(QPainter& p, const QRect& R, const std::array<TColor, 256>& colours, int count)
{
    const int w = R.width();
    const int h = R.height();
    const double step = KeptQuotient(w, count);
    int left = 0;
    // A strip starts where the last one ended, so rounding leaves no gap. With 64 colours on 32
    // pixels the step is 0.5 and the right edges run 0, 1, 2, 2, 2, 3: empty strips are skipped
    // and their colours do not appear.
    for (int k = 0; k < count; ++k) {
        const int right = RoundHalfEven(step * (k + 1));
        if (right > left)
            p.fillRect(QRect(left, 0, right - left, h), ToQColor(colours[size_t(k)]));
        left = right;
    }
}

void DrawCaptionIcon(QPainter& p, QRect& R, const TCaptionLayout& layout, const QIcon& icon)
{
    // Copied at the small icon size and drawn at that size.
    const int s = layout.icon.width();
    QPixmap copy = icon.pixmap(QSize(s, s));
    // QIcon may return a pixmap smaller than asked for; the layout has reserved the full square,
    // so it is scaled to fit.
    if (copy.size() != QSize(s, s))
        copy = copy.scaled(s, s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    p.drawPixmap(layout.icon.topLeft(), copy);
    R.setLeft(layout.textLeft);
}

void DrawCaptionButtons(QPainter& p, QRect& R, const TCaptionLayout& layout, const QPalette& palette)
{
    for (int i = 0; i < layout.buttonCount; ++i)
        DrawCaptionButton(p, layout.buttons[i].rect, layout.buttons[i].kind, layout.buttons[i].inactive, palette);
    // textRight is exclusive, QRect's right edge inclusive.
    R.setRight(layout.textRight - 1);
}

int TextWidthInFont(QPainter& Canvas, const QString& Text, const QFont& Font)
{
    const QFont kept = Canvas.font();
    Canvas.setFont(Font);
    const int width = Canvas.fontMetrics().horizontalAdvance(Text);
    Canvas.setFont(kept);
    return width;
}

QFont CaptionMarkFont(int barHeight)
{
    QFont mark(InstalledFace(QStringLiteral("Times New Roman")));
    // An 18-pixel bar gives 12 points. Qt rejects point sizes of 0 and below, hence the floor of
    // 1.
    mark.setPointSize(qMax(1, barHeight - 6));
    mark.setItalic(true);
    mark.setBold(false);
    return mark;
}

void DrawCaptionText(QPainter& p, QRect R, QString text, const std::optional<QFont>& captionFont)
{
    R.setLeft(R.left() + 2);
    p.save(); // text colour, background mode and font come back, also on error
    p.setPen(QColor(255, 255, 255));
    p.setBackgroundMode(Qt::TransparentMode);
    if (captionFont)
        p.setFont(*captionFont);
    if (text.startsWith(u'*')) {
        text.remove(0, 1);
        const QFont mark = CaptionMarkFont(R.height());
        // With the indented left edge at 3 and a mark 20 wide, the mark starts at 4 and the text
        // at 27, a gap of 3 pixels. The text goes first, while the painter still has the caption
        // font. A caption of just "*" still shows the mark.
        const int m = TextWidthInFont(p, QStringLiteral("ZV"), mark);
        DrawLine(p, QRect(QPoint(R.left() + m + 4, R.top()), R.bottomRight()), text);
        p.setPen(QColor(0, 200, 255));
        p.setFont(mark);
        DrawLine(p, QRect(QPoint(R.left() + 1, R.top()), R.bottomRight()), QStringLiteral("ZV"));
    } else if (!text.isEmpty()) {
        DrawLine(p, R, text);
    }
    p.restore();
}

QImage ComposeCaptionBar(const TCaptionBarInput& in)
{
    if (in.size.isEmpty())
        return QImage();
    // The pixels start uninitialised, so the background must cover the whole bar.
    QImage image(in.size, QImage::Format_RGB32);
    // The painter is ended by its destructor, also when the callback throws.
    QPainter p(&image);
    QRect R(QPoint(0, 0), in.size);
    // Keeps the fills inside the 256-entry table and the strip divisor above 0.
    const int count = qBound(1, in.colourCount, 256);
    if (!in.gradient || !in.colours)
        FillCaptionSolid(p, R, in.solid);
    else if (in.paletteDisplay)
        FillCaptionStrips(p, R, *in.colours, count);
    else
        FillCaptionStretched(p, R, *in.colours, count);
    // Not before the fills: they take their width from R and would leave a column unpainted.
    R.setLeft(R.left() + 1);
    if (in.layout.hasIcon)
        DrawCaptionIcon(p, R, in.layout, in.icon);
    DrawCaptionButtons(p, R, in.layout, in.palette);
    if (in.onCaptionPaint) {
        // Pen, font or clip changes made by the callback end at the restore; its changes to R stay
        // and move the text.
        p.save();
        p.setFont(in.captionFont ? *in.captionFont : in.defaultFont);
        // The callback may throw; the painter's state is then dropped with it.
        in.onCaptionPaint(p, R);
        p.restore();
    }
    DrawCaptionText(p, R, in.text, in.captionFont);
    return image;
}
