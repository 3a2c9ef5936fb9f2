// TForm1's Options menu and the pickers: the three toggles, the pen pickers
// and how they are drawn, the zoom, the options toolbar's dock change, and
// the Info command.
#include "ui/Unit1.h"

#include "ui/ErrorBox.h"
#include "ui/MainWindowParts.h"
#include "ui/Pickers.h"
#include "ui/PictureView.h"
#include "ui/StatusBar.h"
#include "ui/Toolbar97.h"
#include "ui/Unit2.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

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

namespace {

// The zooms below 100 % that the steps go through, largest reduction first.
constexpr std::pair<int, int> ReducedSteps[] = {{1, 8}, {1, 4}, {1, 3}, {1, 2}};
constexpr int ReducedEntry = int(std::size(ZoomItems)); // the picker's entry after its own

// "50 %", "33 %", "12,5 %": a reduced zoom as the picker shows it.
QString ReducedText(const TZoomMapping& zoom)
{
    const double percent = 100.0 * zoom.scale();
    const bool whole = percent >= 20 || std::abs(percent - std::round(percent)) < 0.05;
    QString text = whole ? QString::number(std::lround(percent)) : QString::number(percent, 'f', 1);
    return text.replace(u'.', u',') + QStringLiteral(" %");
}

// "1:2", "1:4,3": a reduced zoom in the status panel, as the whole ones read "3:1".
QString ReducedPanelText(const TZoomMapping& zoom)
{
    const double ratio = double(zoom.denominator()) / zoom.numerator();
    QString text = std::abs(ratio - std::round(ratio)) < 0.05 ? QString::number(std::lround(ratio))
                                                            : QString::number(ratio, 'f', 1);
    return QStringLiteral("1:") + text.replace(u'.', u',');
}

} // namespace

void TForm1::createZoomCommands()
{
    // The keys are the window's own, as the work's are: the menu names them.
    const auto command = [this](const char* name, const QString& caption, const QString& hint, TGlyph glyph,
                                const QList<QKeySequence>& keys, void (TForm1::*handler)()) {
        QAction* action = MakeAction(this, name, caption + u'\t' + keys.front().toString(QKeySequence::NativeText),
                                     hint, glyph);
        for (const QKeySequence& key : keys) {
            auto* shortcut = new QShortcut(key, this);
            shortcut->setObjectName(QLatin1String(name) + QStringLiteral("Key"));
            connect(shortcut, &QShortcut::activated, action, &QAction::trigger);
        }
        connect(action, &QAction::triggered, this, [this, handler] { RunGuarded([&] { (this->*handler)(); }); });
        return action;
    };
    // Ctrl++ is Ctrl+= on most keyboards, Ctrl and the keypad's plus on all.
    Inzoomen1 = command("Inzoomen1", QStringLiteral("Inzoomen"), QStringLiteral("Inzoomen"), TGlyph::ZoomIn,
                        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                         QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))},
                        &TForm1::Inzoomen1Click);
    Uitzoomen1 = command("Uitzoomen1", QStringLiteral("Uitzoomen"), QStringLiteral("Uitzoomen"), TGlyph::ZoomOut,
                         {QKeySequence(Qt::CTRL | Qt::Key_Minus),
                          QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus))},
                         &TForm1::Uitzoomen1Click);
    Passend1 = command("Passend1", QStringLiteral("Passend"), QStringLiteral("Passend: de hele afbeelding in beeld"),
                       TGlyph::ZoomFit, {QKeySequence(Qt::CTRL | Qt::Key_0)}, &TForm1::Passend1Click);
    Opties1->addSeparator();
    Opties1->addAction(Inzoomen1);
    Opties1->addAction(Uitzoomen1);
    Opties1->addAction(Passend1);
    AddSpeedButton(Toolbar97_Opties, Passend1, "SpeedButton_Passend");
}

void TForm1::ComboBox_SchaalChange()
{
    // The point at the centre of the picture's visible part stays there; a
    // zoom by the wheel keeps the point under the pointer instead.
    const QPoint centre = ScrollBox1->visiblePictureCentre();
    const TZoomFocus focus = m_zoomFocus.value_or(TZoomFocus{centre, ScrollBox1->bitmapPointAt(centre), {}});
    m_zoomFocus.reset();
    const int index = ComboBox_Schaal->currentIndex();
    if (index >= ReducedEntry) {
        // The reduced zoom in force, chosen again: shown anew, as a factor is.
        zoomReduced(m_session->zoomMapping(), focus);
        return;
    }
    const int factor = ComboBox_Schaal->itemData(index).toInt();
    m_session->zoomChange(uint8_t(index), uint8_t(factor));
    showZoomEntry(); // a reduced zoom is no longer in use
    ScrollBox1->zoomTo(QSize(state().BitmapWidth, state().BitmapHeight), m_session->zoomMapping(), focus.bitmap,
                       focus.viewport);
    StatusBar1->setPanelText(6, QStringLiteral("%1:1").arg(factor));
    if (m_cutting)
        showCutout(); // box, strokes and outline at the new scale
}

void TForm1::zoomReduced(const TZoomMapping& zoom, const TZoomFocus& focus)
{
    m_session->zoomReduced(uint8_t(ReducedEntry), uint8_t(zoom.numerator()), zoom.denominator());
    showZoomEntry();
    ScrollBox1->zoomTo(QSize(state().BitmapWidth, state().BitmapHeight), m_session->zoomMapping(), focus.bitmap,
                       focus.viewport);
    StatusBar1->setPanelText(6, ReducedPanelText(zoom));
    if (m_cutting)
        showCutout();
}

void TForm1::showZoomEntry()
{
    // The picker's own items stay as they are; a zoom below 100 % is an
    // entry after them while it is in use.
    const QSignalBlocker quiet(ComboBox_Schaal);
    const TZoomMapping zoom = m_session->zoomMapping();
    if (zoom.whole()) {
        while (ComboBox_Schaal->count() > ReducedEntry)
            ComboBox_Schaal->removeItem(ComboBox_Schaal->count() - 1);
        return;
    }
    if (ComboBox_Schaal->count() == ReducedEntry)
        ComboBox_Schaal->addItem(QString(), 0);
    ComboBox_Schaal->setItemText(ReducedEntry, ReducedText(zoom));
    ComboBox_Schaal->setCurrentIndex(ReducedEntry);
}

void TForm1::zoomToLevel(const TZoomMapping& zoom, const TZoomFocus& focus)
{
    if (!zoom.whole()) {
        zoomReduced(zoom, focus);
        return;
    }
    // A whole factor: exactly as choosing its item in the picker.
    int index = 0;
    for (int i = 0; i < ReducedEntry; ++i)
        if (ZoomItems[i].factor <= zoom.factor())
            index = i;
    ComboBox_Schaal->setCurrentIndex(index);
    m_zoomFocus = focus;
    ComboBox_SchaalChange();
}

TZoomMapping TForm1::zoomStepFrom(const TZoomMapping& zoom, int steps) const
{
    // The steps: the reductions, then the picker's factors. A fitted zoom
    // between two of them steps to the next one either way.
    std::vector<TZoomMapping> levels;
    for (const auto& [n, d] : ReducedSteps)
        levels.emplace_back(n, d);
    for (const TZoomItem& item : ZoomItems)
        levels.emplace_back(item.factor);
    const double scale = zoom.scale();
    int below = -1; // the last level under the zoom
    int at = -1;
    for (int i = 0; i < int(levels.size()); ++i) {
        if (levels[size_t(i)] == zoom)
            at = i;
        else if (levels[size_t(i)].scale() < scale)
            below = i;
    }
    int target;
    if (at >= 0)
        target = at + steps;
    else
        target = steps > 0 ? below + steps : below + 1 + steps;
    return levels[size_t(std::clamp(target, 0, int(levels.size()) - 1))];
}

void TForm1::zoomStep(int steps, QPoint viewportFocus)
{
    // Notch after notch at a resting pointer keeps the point that was under
    // it at the first, even where the view could not scroll far enough at
    // the zoom in between.
    const QPoint scroll = ScrollBox1->scrollPosition();
    TZoomFocus focus{viewportFocus, ScrollBox1->bitmapPointAt(viewportFocus), {}};
    if (m_lastWheelZoom && m_lastWheelZoom->viewport == viewportFocus && m_lastWheelZoom->scroll == scroll)
        focus.bitmap = m_lastWheelZoom->bitmap;
    zoomToLevel(zoomStepFrom(m_session->zoomMapping(), steps), focus);
    focus.scroll = ScrollBox1->scrollPosition();
    m_lastWheelZoom = focus;
}

void TForm1::Inzoomen1Click()
{
    zoomStep(1, ScrollBox1->visiblePictureCentre());
}

void TForm1::Uitzoomen1Click()
{
    zoomStep(-1, ScrollBox1->visiblePictureCentre());
}

void TForm1::Passend1Click()
{
    // The whole picture in the view without scroll bars: from 100 % on the
    // largest of the picker's factors that fits, below it the fraction.
    zoomFit(m_session->zoomFitting(ScrollBox1->maximumViewportSize()));
}

void TForm1::zoomFit(const TZoomMapping& fit)
{
    const QPoint centre = ScrollBox1->visiblePictureCentre();
    // The picture's middle is where it lands: at its place in the view.
    zoomToLevel(fit, TZoomFocus{centre, QPointF(state().BitmapWidth / 2.0, state().BitmapHeight / 2.0), {}});
    m_session->zoomFitted(); // after the zoom, which ended the fit before it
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
