// TForm1's picture area: the pointer over the overlay, a click that
// registers and draws, the scroll box resized, and the origin offsets.
#include "ui/Unit1.h"

#include "ui/Pickers.h"
#include "ui/PictureView.h"
#include "ui/SpinEdit.h"
#include "ui/StatusBar.h"

#include <QAction>
#include <QLabel>

void TForm1::Image1MouseMove(int X, int Y)
{
    m_lastPointer = QPoint(X, Y);
    const TCoordinateTexts texts = m_session->pointerMove(TPoint{X, Y}, SpinEdit3->value(), SpinEdit4->value());
    Label1->setText(texts.X);
    Label2->setText(texts.Y);
    StatusBar1->setPanelText(0, QStringLiteral("X : ") + texts.X);
    StatusBar1->setPanelText(1, QStringLiteral("Y : ") + texts.Y);
    if (m_session->editing()) {
        // No band while points are edited: a press takes a point instead.
        editMove(QPoint(X, Y));
        return;
    }
    if (Randvolgen1->isChecked()) {
        // The path to the pointer takes the band's place.
        edgeFollowMove(QPoint(X, Y));
        return;
    }
    if (m_cutting) {
        cutoutMove(QPoint(X, Y));
        return;
    }
    if (state().RubberBandActive)
        ScrollBox1->bandMoved(state().RubberAnchor, TPoint{X, Y});
}

void TForm1::PaintBox1MouseDown(Qt::MouseButton button, int X, int Y)
{
    if (Randvolgen1->isChecked())
        return;
    if (m_cutting) {
        cutoutPress(button, QPoint(X, Y));
        return;
    }
    m_session->buttonDown(TPoint{X, Y});
    ScrollBox1->bandPressed();
}

void TForm1::Image1Click()
{
    if (m_session->editing())
        return; // a press edits; a click registers nothing
    if (Randvolgen1->isChecked()) {
        edgeFollowClick(); // an anchor, or the path closed
        return;
    }
    if (m_cutting)
        return; // a press draws a box or a stroke; a click registers nothing
    if (Omtrekzoeken1->isChecked()) {
        // This click picks where to look for an outline; it registers nothing.
        traceFrom(ScrollBox1->mapping().mapToBitmap(TPoint{m_lastPointer.x(), m_lastPointer.y()}));
        return;
    }
    TClickInput input;
    input.current = TCoordinateTexts{Label1->text(), Label2->text()};
    input.edgeRelative = Randen1->isChecked();
    // The offsets are read now, after the texts were made at the last move.
    input.xOffset = SpinEdit3->value();
    input.yOffset = SpinEdit4->value();
    // Where the pointer is: near another outline the click lands on it.
    input.view = TPoint{m_lastPointer.x(), m_lastPointer.y()};
    // A point registered into a hidden outline shows it again: the user
    // sees what the click added.
    setOutlineHidden(m_session->currentOutline(), false);
    // The pen as the pickers show it at this click.
    refresh(m_session->click(input, pickersPen(), Lijn1->isChecked()));
}

void TForm1::ScrollBox1Resize()
{
    ScrollBox1->refreshOverlay();
    // A fitted picture stays whole in the view as the view grows or shrinks
    // (a panel or dock shown or hidden, the window resized).
    if (const std::optional<TZoomMapping> fit = m_session->zoomRefit(ScrollBox1->maximumViewportSize()))
        zoomFit(*fit);
}

void TForm1::SpinEdit3Change()
{
    StatusBar1->setPanelText(2, QStringLiteral("Nulpunt X : %1").arg(SpinEdit3->value()));
}

void TForm1::SpinEdit4Change()
{
    StatusBar1->setPanelText(3, QStringLiteral("Nulpunt Y : %1").arg(SpinEdit4->value()));
}
