#pragma once

#include <QPoint>
#include <QWidget>
#include <optional>

class TBitmap;

// Shows the document's bitmap stretched to the widget's own size, every
// bitmap pixel a block of screen pixels (no smoothing), painting only the
// part that is exposed. It keeps no copy: a zoomed view costs no memory.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);
    // The bitmap is the document's; it must outlive this widget or be reset.
    void setBitmap(const TBitmap* bitmap);
    const TBitmap* bitmap() const { return m_bitmap; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TBitmap* m_bitmap = nullptr;
};

// The overlay over the picture: it paints nothing of its own, receives every
// pointer event and reports positions in its own pixels. A left press
// released over it is a click; the second press of a double click counts only
// as a press, and its release makes no click. While a button is held the
// overlay keeps the pointer, so moves outside it still arrive.
//
// A press where no move was reported (the picture appeared or changed size
// under a resting pointer) is preceded by a move to the press position, so
// that a click registers the spot under the pointer rather than a stale one.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

signals:
    void mouseDown(Qt::MouseButton button, QPoint position);
    void mouseMove(QPoint position);
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void reportPressPosition(QPoint position);

    std::optional<QPoint> m_lastMove;
    bool m_leftPressed = false;
    bool m_releaseIsClick = false;
};
