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
    m_reduced = QImage();
    m_reducedDue = !m_zoom.whole();
    update();
}

void TImage::setZoom(const TZoomMapping& zoom)
{
    if (zoom.numerator() == m_zoom.numerator() && zoom.denominator() == m_zoom.denominator())
        return;
    m_zoom = zoom;
    m_reduced = QImage();
    m_reducedDue = !m_zoom.whole();
    update();
}

QRect TImage::pictureChanged(const QRect& bitmapArea)
{
    const QRect view = m_zoom.mapToView(bitmapArea) & rect();
    if (!m_zoom.whole() && !m_reduced.isNull() && !view.isEmpty())
        reduceInto(view);
    return view;
}

void TImage::makeReduced()
{
    m_reducedDue = false;
    if (!m_image || m_image->isNull() || m_image->format() != QImage::Format_BGR888)
        return;
    const QSize size = m_zoom.viewSize(m_image->size());
    m_reduced = QImage(size, QImage::Format_RGB32);
    if (m_reduced.isNull())
        return; // no memory for it: painted from the picture instead
    reduceInto(QRect(QPoint(0, 0), size));
}

void TImage::reduceInto(const QRect& viewArea)
{
    // Each view pixel is the mean of the bitmap pixels it covers: from the
    // one under its top-left corner to the one before the next view pixel's.
    const QImage& picture = *m_image;
    const QRect area = viewArea & m_reduced.rect();
    if (area.isEmpty())
        return;
    const auto first = [this](int view) { return m_zoom.mapToBitmap(TPoint{view, view}).X; };
    std::vector<int> columns(size_t(area.width()) + 1);
    for (int v = 0; v <= area.width(); ++v)
        columns[size_t(v)] = std::min(first(area.left() + v), picture.width());
    std::vector<uint32_t> sums(size_t(area.width()) * 3);
    for (int vy = area.top(); vy <= area.bottom(); ++vy) {
        const int y0 = first(vy);
        const int y1 = std::max(y0 + 1, std::min(first(vy + 1), picture.height()));
        std::fill(sums.begin(), sums.end(), 0u);
        for (int y = y0; y < y1; ++y) {
            const uchar* row = picture.constScanLine(y);
            uint32_t* sum = sums.data();
            for (int v = 0; v < area.width(); ++v, sum += 3) {
                const uchar* p = row + columns[size_t(v)] * 3;
                const uchar* end = row + std::max(columns[size_t(v)] + 1, columns[size_t(v) + 1]) * 3;
                uint32_t b = 0, g = 0, r = 0;
                for (; p < end; p += 3) {
                    b += p[0];
                    g += p[1];
                    r += p[2];
                }
                sum[0] += b;
                sum[1] += g;
                sum[2] += r;
            }
        }
        auto* out = reinterpret_cast<QRgb*>(m_reduced.scanLine(vy)) + area.left();
        const uint32_t* sum = sums.data();
        for (int v = 0; v < area.width(); ++v, sum += 3) {
            const uint32_t count = uint32_t(y1 - y0)
                * uint32_t(std::max(columns[size_t(v)] + 1, columns[size_t(v) + 1]) - columns[size_t(v)]);
            const uint32_t half = count / 2;
            out[v] = qRgb(int((sum[2] + half) / count), int((sum[1] + half) / count), int((sum[0] + half) / count));
        }
    }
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
    if (!m_zoom.whole()) {
        if (m_reducedDue)
            makeReduced();
        if (!m_reduced.isNull()) {
            for (const QRect& exposed : event->region()) {
                const QRect area = exposed & rect() & m_reduced.rect();
                if (!area.isEmpty())
                    painter.drawImage(area.topLeft(), m_reduced, area);
            }
            return;
        }
    }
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

