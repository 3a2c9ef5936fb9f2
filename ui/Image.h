#pragma once

#include "registration/ZoomMapping.h"

#include <QImage>
#include <QWidget>
#include <vector>

// Shows a picture stretched to the widget's own size, every bitmap pixel a
// block of screen pixels (no smoothing), painting only the exposed part. It
// keeps no copy: a zoomed view costs no memory beyond one small tile.
// Below 100 % it paints from a reduced copy made once for that zoom, each
// of its pixels the mean of the bitmap pixels it covers; a change of
// pixels is carried into the copy where it lies.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);
    // The picture is the document's; it must outlive this widget or be reset.
    void setImage(const QImage* image);
    const QImage* image() const { return m_image; }
    // The zoom the widget's size stands for; below 100 % the reduced copy
    // follows it.
    void setZoom(const TZoomMapping& zoom);
    // Some pixels of the picture changed: the reduced copy follows them
    // (nothing to do at a whole factor, which paints from the picture).
    // Returns the view pixels that show them.
    QRect pictureChanged(const QRect& bitmapArea);
    // The reduced copy, made when the widget is first painted below 100 %.
    const QImage& reduced() const { return m_reduced; }
    // A thin grid between the picture's pixels, from 400 % on; drawn on the
    // screen only, never into the picture.
    void setGrid(bool grid);
    bool grid() const { return m_grid; }
    static constexpr int GridFromFactor = 4;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void makeReduced();
    void reduceInto(const QRect& viewArea);
    const QImage* m_image = nullptr;
    TZoomMapping m_zoom;
    QImage m_reduced;       // below 100 %: the picture at the zoom's size
    bool m_reducedDue = false;
    bool m_grid = false;
    QImage m_tile; // scratch for the enlarged pixels of one band of rows
    std::vector<QRgb> m_rows; // scratch for one enlarged row, plain and gridded
};
