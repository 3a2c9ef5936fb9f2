// Draws the program's own pictures: the splash (269 x 230, 256 colours,
// its figure filling the splash outline) and the About box's title (129 x 61,
// true colour, on a key colour that the box leaves out). The results are
// kept in the program's resources; run this again after changing the art:
//   build/test/tools/zavik-art app/splash.bmp ui/about-title.bmp
#include "app/ZavikApplication.h"
#include "app/splash.h"
#include "document/Bitmap.h"
#include "document/BmpFile.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstring>
#include <cstdio>

namespace {

QPolygonF OutlinePolygon()
{
    QPolygonF polygon;
    for (const TPoint& p : SplashOutline())
        polygon << QPointF(p.X, p.Y);
    return polygon;
}

void DrawTitle(QPainter& p, const QRectF& box, int pixelSize)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(pixelSize);
    font.setItalic(true);
    font.setBold(true);
    QPainterPath text;
    text.addText(0, 0, font, QStringLiteral("Zavik"));
    const QRectF bounds = text.boundingRect();
    text.translate(box.center() - bounds.center());
    p.setPen(QPen(QColor(255, 255, 255), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(text);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, QColor(20, 40, 140));
    fill.setColorAt(1, QColor(0, 110, 190));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(text);
}

// A traced outline as the program draws one: lines between registered
// points, each point a small red dot.
void DrawRegisteredOutline(QPainter& p, const QPolygonF& points, const QColor& line, qreal width)
{
    p.setPen(QPen(line, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(points);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 20, 20));
    for (const QPointF& point : points)
        p.drawEllipse(point, width + 0.8, width + 0.8);
}

QImage Splash()
{
    QImage art(269, 230, QImage::Format_RGB32);
    art.fill(Qt::white);
    QPainter p(&art);
    p.setRenderHint(QPainter::Antialiasing);
    const QPolygonF outline = OutlinePolygon();
    QPainterPath inside;
    inside.addPolygon(outline);
    p.setClipPath(inside);
    QLinearGradient sky(0, 0, 0, 230);
    sky.setColorAt(0, QColor(228, 240, 255));
    sky.setColorAt(0.55, QColor(150, 190, 240));
    sky.setColorAt(1, QColor(50, 95, 175));
    p.fillRect(art.rect(), sky);
    // Squared paper, the way coordinates are counted.
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    for (int x = 0; x < 269; x += 12)
        p.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, 230));
    for (int y = 0; y < 230; y += 12)
        p.drawLine(QPointF(0, y + 0.5), QPointF(269, y + 0.5));
    DrawTitle(p, QRectF(40, 28, 200, 56), 46);
    QFont small(QStringLiteral("Arial"));
    small.setPixelSize(12);
    small.setBold(true);
    p.setFont(small);
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRectF(20, 112, 240, 18), Qt::AlignCenter, QStringLiteral("Coördinaten registreren"));
    // A shape being registered, its band still following the pointer.
    const QPolygonF shape{{62, 176}, {95, 146}, {140, 160}, {176, 138}, {205, 162}, {168, 196}, {110, 190}};
    DrawRegisteredOutline(p, shape, QColor(255, 240, 120), 2);
    p.setPen(QPen(QColor(255, 255, 255), 1, Qt::DashLine));
    p.drawLine(QPointF(110, 190), QPointF(72, 200));
    // The window's own edge, traced as the program traces outlines.
    p.setClipping(false);
    DrawRegisteredOutline(p, outline, QColor(20, 30, 110), 2.5);
    p.end();
    return art;
}

QImage AboutTitle()
{
    // The key colour fills the picture; the box leaves it out.
    QImage art(129, 61, QImage::Format_RGB32);
    art.fill(QColor(255, 0, 255));
    QPainter p(&art);
    // Nothing may blend into the key colour, or its fringe would show.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    const QPolygonF mark{{10, 44}, {16, 14}, {32, 10}, {38, 36}, {24, 48}};
    p.setPen(QPen(QColor(20, 40, 140), 2));
    p.setBrush(QColor(200, 220, 255));
    p.drawPolygon(mark);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 20, 20));
    for (const QPointF& point : mark)
        p.drawRect(QRectF(point - QPointF(2, 2), QSizeF(4, 4)));
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(34);
    font.setItalic(true);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    p.setPen(QColor(20, 40, 140));
    p.drawText(QRectF(44, 6, 85, 49), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Zavik"));
    p.end();
    return art;
}

// A bitmap in 256 colours: Qt's quantiser picks the palette, with dither.
TBitmap Indexed(const QImage& art)
{
    const QImage indexed = art.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    TPixelFormat format;
    format.bitsPerPixel = 8;
    for (QRgb colour : indexed.colorTable())
        format.palette.append(colour);
    TBitmap bitmap = TBitmap::Allocate(art.width(), art.height(), format);
    for (int y = 0; y < art.height(); ++y)
        std::memcpy(bitmap.fileRow(y), indexed.constScanLine(y), size_t(art.width()));
    bitmap.decodeFileRows(0, art.height());
    return bitmap;
}

TBitmap TrueColour(const QImage& art)
{
    TBitmap bitmap = TBitmap::Blank(art.width(), art.height());
    bitmap.image() = art.convertToFormat(QImage::Format_BGR888);
    return bitmap;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TZavikApplication::InstallFontSubstitutes();
    if (argc != 3) {
        std::fprintf(stderr, "usage: zavik-art SPLASH.bmp ABOUT-TITLE.bmp\n");
        return 2;
    }
    SaveBmpFile(Indexed(Splash()), QString::fromLocal8Bit(argv[1]));
    SaveBmpFile(TrueColour(AboutTitle()), QString::fromLocal8Bit(argv[2]));
    return 0;
}
