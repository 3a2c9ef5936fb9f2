#pragma once

#include <QComboBox>
#include <functional>

// The zoom picker's items: the text shown and the factor it stands for.
struct TZoomItem {
    const char* text;
    int factor;
};
inline constexpr TZoomItem ZoomItems[] = {{"100 %", 1}, {"200 %", 2}, {"300 %", 3},
                                          {"400 %", 4}, {"600 %", 6}, {"800 %", 8}};

// A drop-down list without an edit field whose items are 16 pixels high and
// may be drawn by a handler: the colour swatches and line widths of the pen
// pickers. The handler draws the item into its rectangle, in the list and in
// the closed box alike; the toolkit draws the selection and focus around it.
// Without a handler the item's text is written 2 pixels from the left.
class TPickerComboBox : public QComboBox {
    Q_OBJECT
public:
    using TDrawItem = std::function<void(QPainter& canvas, int index, const QRect& rect)>;

    explicit TPickerComboBox(QWidget* parent = nullptr);
    void setDrawItem(TDrawItem draw) { m_draw = std::move(draw); }
    const TDrawItem& drawItem() const { return m_draw; }

    static constexpr int ItemHeight = 16;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TDrawItem m_draw;
};
