#include "ui/Image.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <vector>

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImage::setGrid(bool grid)
{
    if (grid == m_grid)
        return;
    m_grid = grid;
    update();
}

void TImage::setImage(const QImage* image)
{
    m_image = image;
    update();
}

namespace {

// A grid line's colour over a pixel: darker over light pixels, lighter over
// dark ones, so the line shows on any picture.
inline QRgb GridOver(QRgb c)
{
    const int light = (qRed(c) * 77 + qGreen(c) * 150 + qBlue(c) * 29) >> 8;
    return light > 110 ? qRgb(qRed(c) * 5 / 8, qGreen(c) * 5 / 8, qBlue(c) * 5 / 8)
                       : qRgb(qRed(c) + (255 - qRed(c)) * 3 / 8, qGreen(c) + (255 - qGreen(c)) * 3 / 8,
                              qBlue(c) + (255 - qBlue(c)) * 3 / 8);
}

// The picture enlarged by a whole factor into a tile whose top-left is view
// pixel `origin`: every picture pixel repeated `factor` times across and
// down. Done here rather than by a scaled drawImage, whose setup costs more
// than the few pixels of a rubber band's strip. The view row of a picture
// row is built once, with the grid's columns in it where asked, and so is
// the grid's own row; every other view row is a copy of one of the two, so
// the grid costs a colour per picture pixel, not per view pixel.
void EnlargeInto(QImage& tile, const QImage& picture, int factor, QPoint origin, bool grid,
                 std::vector<QRgb>& rows)
{
    const int width = tile.width();
    rows.resize(size_t(width) * 2);
    QRgb* plain = rows.data();
    QRgb* line = plain + width; // the grid's row: the last of each block
    int builtFor = -1;          // the picture row that `plain` and `line` show
    for (int y = 0; y < tile.height(); ++y) {
        const int viewY = origin.y() + y;
        const int pictureY = viewY / factor;
        if (pictureY != builtFor) {
            builtFor = pictureY;
            const uchar* p = picture.constScanLine(pictureY) + (origin.x() / factor) * 3;
            if (factor == 1) {
                for (int x = 0; x < width; ++x, p += 3)
                    plain[x] = qRgb(p[2], p[1], p[0]);
            } else {
                // The first picture pixel may be cut by the tile's left edge.
                int run = factor - origin.x() % factor;
                for (int x = 0; x < width; p += 3, run = factor) {
                    const QRgb colour = qRgb(p[2], p[1], p[0]);
                    const int end = qMin(x + run, width);
                    std::fill(plain + x, plain + end, colour);
                    if (grid) {
                        const QRgb over = GridOver(colour);
                        std::fill(line + x, line + end, over);
                        if (x + run <= width)
                            plain[x + run - 1] = over; // the block's last column
                    }
                    x = end;
                }
            }
        }
        const QRgb* source = grid && viewY % factor == factor - 1 ? line : plain;
        std::memcpy(tile.scanLine(y), source, size_t(width) * sizeof(QRgb));
    }
}

} // namespace

void TImage::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (!m_image || m_image->isNull() || width() <= 0 || height() <= 0) {
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    const QImage& image = *m_image;
    const int factor = width() / image.width();
    const bool wholeFactor = factor >= 1 && width() == factor * image.width() && height() == factor * image.height()
        && image.format() == QImage::Format_BGR888;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Rectangle by rectangle: the band's strip is many small ones, and their
    // bounding box may be the whole view.
    for (const QRect& exposed : event->region()) {
        const QRect area = exposed & rect();
        if (area.isEmpty())
            continue;
        if (wholeFactor) {
            // In bands of a few rows, so that painting a whole screen at any
            // zoom needs only a small tile of memory.
            constexpr int BandRows = 64;
            for (int top = area.top(); top <= area.bottom(); top += BandRows) {
                const QRect band(area.left(), top, area.width(), qMin(BandRows, area.bottom() + 1 - top));
                if (m_tile.width() < band.width() || m_tile.height() < band.height())
                    m_tile = QImage(qMax(m_tile.width(), band.width()), BandRows, QImage::Format_RGB32);
                QImage tile(m_tile.bits(), band.width(), band.height(), m_tile.bytesPerLine(), QImage::Format_RGB32);
                EnlargeInto(tile, image, factor, band.topLeft(), m_grid && factor >= GridFromFactor, m_rows);
                painter.drawImage(band.topLeft(), tile);
            }
        } else {
            // A picture not shown at a whole factor of its size: whole
            // picture pixels covering the rectangle, stretched to their place.
            const double sx = double(width()) / image.width();
            const double sy = double(height()) / image.height();
            const int left = int(std::floor(area.left() / sx));
            const int top = int(std::floor(area.top() / sy));
            const int right = qMin(image.width(), int(std::ceil((area.right() + 1) / sx)));
            const int bottom = qMin(image.height(), int(std::ceil((area.bottom() + 1) / sy)));
            if (right <= left || bottom <= top)
                continue;
            const QRect source(left, top, right - left, bottom - top);
            const QRectF target(left * sx, top * sy, source.width() * sx, source.height() * sy);
            painter.setClipRect(area);
            painter.drawImage(target, image, QRectF(source));
            painter.setClipping(false);
        }
    }
}

