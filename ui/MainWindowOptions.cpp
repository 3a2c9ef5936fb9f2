// TForm1's Options menu and the pickers: the three toggles, the pen pickers
// and how they are drawn, the zoom, the options toolbar's dock change, and
// the Info command.
#include "ui/Unit1.h"

#include "ui/Pickers.h"
#include "ui/PictureView.h"
#include "ui/StatusBar.h"
#include "ui/Unit2.h"

#include <QAction>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>

void TForm1::SpeedButton_RandClick()
{
    // The button and the menu item share one action: the tick has followed.
    updateActions();
}

void TForm1::Randen1Click()
{
    Randen1->setChecked(!Randen1->isChecked());
    SpeedButton_RandClick();
}

void TForm1::SpeedButton_KruisClick()
{
    const Qt::CursorShape shape = SpeedButton_Kruis->isChecked() ? Qt::CrossCursor : Qt::ArrowCursor;
    Image1->setCursor(shape);
    PaintBox1->setCursor(shape);
    updateActions();
}

void TForm1::Kruis1Click()
{
    Kruis1->setChecked(!Kruis1->isChecked());
    SpeedButton_KruisClick();
}

void TForm1::SpeedButton_LijnClick()
{
    updateActions();
}

void TForm1::Lijn1Click()
{
    Lijn1->setChecked(!Lijn1->isChecked());
    SpeedButton_LijnClick();
}

void TForm1::ComboBox1Change()
{
    m_session->colorPickerChange(uint8_t(ComboBox1->currentIndex()));
}

void TForm1::ComboBox2Change()
{
    m_session->widthPickerChange(uint8_t(ComboBox2->currentIndex()));
}

void TForm1::ComboBox1DrawItem(QPainter& Canvas, int Index, const QRect& Rect)
{
    // A swatch inset by 2, filled with the colour, outlined by the canvas's
    // unchanged pen: 1 pixel, black.
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setPen(QPen(Qt::black, 1));
    Canvas.setBrush(QColor(RgbOfColor(ColorOfIndex(Index))));
    // A drawn outline covers one pixel past the rectangle's right and bottom.
    Canvas.drawRect(QRect(QPoint(Rect.left() + 2, Rect.top() + 2), QPoint(Rect.right() - 3, Rect.bottom() - 3)));
}

void TForm1::ComboBox2DrawItem(QPainter& Canvas, int Index, const QRect& Rect)
{
    // A line as thick as the pen it stands for, on the row 7 pixels down,
    // inset by 4 at both ends.
    const int width = Index + 1;
    const int left = Rect.left() + 4;
    const int right = Rect.right() + 1 - 4; // exclusive
    Canvas.fillRect(QRect(left, Rect.top() + 7 - (width - 1) / 2, right - left, width), Qt::black);
}

void TForm1::ComboBox_SchaalChange()
{
    // The point at the centre of the picture's visible part stays there; a
    // zoom by the wheel keeps the point under the pointer instead.
    const QPoint centre = ScrollBox1->visiblePictureCentre();
    const TZoomFocus focus = m_zoomFocus.value_or(TZoomFocus{centre, ScrollBox1->bitmapPointAt(centre), {}});
    m_zoomFocus.reset();
    const int index = ComboBox_Schaal->currentIndex();
    const int factor = ComboBox_Schaal->itemData(index).toInt();
    m_session->zoomChange(uint8_t(index), uint8_t(factor));
    ScrollBox1->zoomTo(QSize(state().BitmapWidth, state().BitmapHeight), factor, focus.bitmap, focus.viewport);
    StatusBar1->setPanelText(6, QStringLiteral("%1:1").arg(factor));
    if (m_cutting)
        showCutout(); // box, strokes and outline at the new scale
}

void TForm1::zoomToItem(int index, QPoint viewportFocus)
{
    // Notch after notch at a resting pointer keeps the point that was under
    // it at the first, even where the view could not scroll far enough at
    // the zoom in between.
    const QPoint scroll = ScrollBox1->scrollPosition();
    TZoomFocus focus{viewportFocus, ScrollBox1->bitmapPointAt(viewportFocus), {}};
    if (m_lastWheelZoom && m_lastWheelZoom->viewport == viewportFocus && m_lastWheelZoom->scroll == scroll)
        focus.bitmap = m_lastWheelZoom->bitmap;
    // Exactly as choosing the item in the picker, which follows.
    ComboBox_Schaal->setCurrentIndex(index);
    m_zoomFocus = focus;
    ComboBox_SchaalChange();
    focus.scroll = ScrollBox1->scrollPosition();
    m_lastWheelZoom = focus;
}

void TForm1::Toolbar97_OptiesDockChanged()
{
    ComboBox1->setCurrentIndex(state().PenColorIndex);
    ComboBox2->setCurrentIndex(state().PenWidthIndex);
    ComboBox_Schaal->setCurrentIndex(state().ZoomIndex);
}

void TForm1::SpeedButton_InfoClick()
{
    TAboutBox::Instance(this)->ShowModal();
}

void TForm1::Info1Click()
{
    SpeedButton_InfoClick();
}
