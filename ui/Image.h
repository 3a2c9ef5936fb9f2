#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

// Shows a picture stretched to the widget's own size, every bitmap pixel a
// block of screen pixels (no smoothing), painting only the exposed part. It
// keeps no copy: a zoomed view costs no memory beyond one small tile.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);
    // The picture is the document's; it must outlive this widget or be reset.
    void setImage(const QImage* image);
    const QImage* image() const { return m_image; }
    // A thin grid between the picture's pixels, from 400 % on; drawn on the
    // screen only, never into the picture.
    void setGrid(bool grid);
    bool grid() const { return m_grid; }
    static constexpr int GridFromFactor = 4;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage* m_image = nullptr;
    bool m_grid = false;
    QImage m_tile; // scratch for the enlarged pixels of one band of rows
    std::vector<QRgb> m_rows; // scratch for one enlarged row, plain and gridded
};
