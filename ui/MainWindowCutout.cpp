// "Object uitsnijden": while the toggle is on, a drag on the picture draws a
// box round an object and its outline is found in it (TCutout); then drags
// with the left button mark "this is the object", with the right button
// "this is not", and each updates the outline. Enter or a double click
// registers it as the trace's OK registers an outline, Escape drops it,
// Backspace takes back the last stroke. This file turns pointer and keys
// into requests of the cut and shows what it found on the overlay only.
#include "ui/Unit1.h"

#include "outline/Cutout.h"
#include "outline/Simplify.h"
#include "ui/ErrorBox.h"
#include "ui/Glyphs.h"
#include "ui/MainWindowParts.h"
#include "ui/PictureView.h"
#include "ui/StatusBar.h"
#include "ui/Toolbar97.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QSettings>
#include <QToolButton>

namespace {

constexpr const char* DeviationSetting = "uitsnijden/afwijking";
constexpr int StatusPanel = 7; // the last
constexpr int StrokeWidth = 3; // view pixels

} // namespace

void TForm1::createCutoutCommands()
{
    Objectuitsnijden1 = MakeAction(this, "Objectuitsnijden1", QStringLiteral("Object uitsnijden"),
                                   QStringLiteral("Object uitsnijden"), TGlyph::Cutout);
    Objectuitsnijden1->setCheckable(true);
    // After "Rand volgen" and its settings.
    const QList<QAction*> options = Opties1->actions();
    const qsizetype after = options.indexOf(Randafwijking1) + 1;
    QAction* before = after > 0 && after < options.size() ? options[after] : nullptr;
    Opties1->insertAction(before, Objectuitsnijden1);
    Uitsnijafwijking1 = new QAction(QStringLiteral("Afwijking bij uitsnijden..."), this);
    Uitsnijafwijking1->setObjectName(QStringLiteral("Uitsnijafwijking1"));
    Opties1->insertAction(before, Uitsnijafwijking1);
    SpeedButton_Uitsnijden = AddSpeedButton(Toolbar97_Opties, Objectuitsnijden1, "SpeedButton_Uitsnijden");

    connect(Objectuitsnijden1, &QAction::triggered, this, [this] { RunGuarded([this] { SpeedButton_UitsnijdenClick(); }); });
    connect(Uitsnijafwijking1, &QAction::triggered, this, [this] { RunGuarded([this] { Uitsnijafwijking1Click(); }); });
    connect(PaintBox1, &TPaintBox::buttonReleased, this, [this](Qt::MouseButton button, QPoint p) {
        RunGuarded([&] {
            if (m_cutting)
                cutoutRelease(button, p);
        });
    });
    connect(PaintBox1, &TPaintBox::doubleClicked, this, [this](QPoint p) {
        RunGuarded([&] {
            if (!m_cutting)
                return;
            // The double click's first click marked its pixel: that mark
            // was no stroke.
            m_cutoutDrag.reset();
            if (m_cutout && !m_cutout->strokes().isEmpty() && m_cutout->strokes().last().points == QList<TPoint>{cutoutPixel(p)})
                m_cutout->removeLastStroke();
            m_cutoutShown.reset();
            finishCutout();
        });
    });
}

void TForm1::SpeedButton_UitsnijdenClick()
{
    // The action has flipped already, from button or menu alike.
    if (!Objectuitsnijden1->isChecked()) {
        leaveCutout();
        return;
    }
    // One mode at a time.
    leaveEditMode();
    leaveEdgeFollow();
    if (Omtrekzoeken1->isChecked()) {
        Omtrekzoeken1->setChecked(false);
        OmtrekzoekenClick();
    }
    m_cutting = true;
    ScrollBox1->setModeKeys([this](const QKeyEvent& e) { return cutoutKey(e); });
    ScrollBox1->refreshOverlay(); // the band belongs to registering
    PaintBox1->setCursor(Qt::CrossCursor);
    ScrollBox1->setFocus();
    showCutout();
}

void TForm1::Objectuitsnijden1Click()
{
    Objectuitsnijden1->setChecked(!Objectuitsnijden1->isChecked());
    SpeedButton_UitsnijdenClick();
}

void TForm1::Uitsnijafwijking1Click()
{
    bool ok = false;
    const double value = QInputDialog::getDouble(this, QStringLiteral("Object uitsnijden"),
                                                 QStringLiteral("Grootste afwijking van de omtrek, in pixels:"),
                                                 cutoutDeviation(), 0.0, 20.0, 1, &ok);
    if (ok) {
        QSettings().setValue(QLatin1String(DeviationSetting), value);
        m_cutoutShown.reset();
        showCutout();
    }
}

double TForm1::cutoutDeviation() const
{
    return QSettings().value(QLatin1String(DeviationSetting), 1.0).toDouble();
}

void TForm1::leaveCutout()
{
    if (!m_cutting)
        return;
    m_cutting = false;
    // A press made for a box or a stroke, released after the mode ended,
    // registers nothing.
    PaintBox1->forgetPress();
    cancelCutout();
    Objectuitsnijden1->setChecked(false);
    if (!m_session->editing())
        ScrollBox1->setModeKeys({});
    restorePointerShape();
    StatusBar1->setPanelText(StatusPanel, QString());
    showModeHelp();
}

void TForm1::cancelCutout()
{
    // Dropped before the picture changes, so the cut's copy is never detached.
    m_cutout.reset();
    m_cutoutShown.reset();
    m_cutoutDrag.reset();
    if (m_cutting)
        showCutout();
}

QList<QList<TPoint>> TForm1::cutoutPoints()
{
    // Simplified once a change of the cut: the overlay asks at every move
    // of a stroke being drawn.
    if (!m_cutoutShown) {
        m_cutoutShown.emplace();
        if (m_cutout) {
            const double deviation = cutoutDeviation();
            for (const TMaskOutline& o : m_cutout->outlines())
                m_cutoutShown->append(SimplifyOutline(o.points, deviation));
        }
    }
    return *m_cutoutShown;
}

void TForm1::showCutout()
{
    TPaintBox::TCutoutLayer layer;
    layer.strokeWidth = StrokeWidth;
    if (m_cutoutDrag && m_cutoutDrag->box)
        layer.box = QRect(QPoint(std::min(m_cutoutDrag->from.X, m_cutoutDrag->to.X), std::min(m_cutoutDrag->from.Y, m_cutoutDrag->to.Y)),
                          QPoint(std::max(m_cutoutDrag->from.X, m_cutoutDrag->to.X), std::max(m_cutoutDrag->from.Y, m_cutoutDrag->to.Y)));
    if (m_cutout) {
        layer.box = m_cutout->box();
        for (const TCutoutStroke& s : m_cutout->strokes())
            layer.strokes.append({s.points, s.object});
        layer.outlines = cutoutPoints();
    }
    if (m_cutoutDrag && !m_cutoutDrag->box)
        layer.strokes.append({m_cutoutDrag->stroke, m_cutoutDrag->object});
    PaintBox1->setCutout(layer, ScrollBox1->mapping());
    PaintBox1->update();
    if (!m_cutting)
        return;
    QString text;
    if (!m_cutout) {
        text = QStringLiteral("Object uitsnijden: sleep een vak om het object");
    } else if (m_cutout->outlines().isEmpty()) {
        text = QStringLiteral("Object uitsnijden: geen object in het vak gevonden");
    } else {
        int count = 0;
        for (const QList<TPoint>& o : layer.outlines)
            count += int(o.size());
        text = QStringLiteral("Object uitsnijden: %1 %2, afwijking %3 px")
                   .arg(count)
                   .arg(count == 1 ? QStringLiteral("punt") : QStringLiteral("punten"))
                   .arg(QLocale(QLocale::Dutch).toString(cutoutDeviation(), 'f', 1));
    }
    StatusBar1->setPanelText(StatusPanel, text);
    showModeHelp();
}

TPoint TForm1::cutoutPixel(QPoint position) const
{
    const TPoint p = ScrollBox1->mapping().mapToBitmap(TPoint{position.x(), position.y()});
    return TPoint{std::clamp(p.X, 0, std::max(0, m_session->picture().width() - 1)),
                  std::clamp(p.Y, 0, std::max(0, m_session->picture().height() - 1))};
}

void TForm1::cutoutPress(Qt::MouseButton button, QPoint position)
{
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    // Backspace, Enter and Escape go where the user works.
    ScrollBox1->setFocus();
    TCutoutDrag drag;
    drag.from = drag.to = cutoutPixel(position);
    drag.box = !m_cutout;
    if (drag.box && button != Qt::LeftButton)
        return; // the box is drawn with the left button
    drag.object = button == Qt::LeftButton;
    drag.stroke = {drag.from};
    m_cutoutDrag = drag;
    showCutout();
}

void TForm1::cutoutMove(QPoint position)
{
    if (!m_cutoutDrag)
        return;
    const TPoint p = cutoutPixel(position);
    m_cutoutDrag->to = p;
    if (!m_cutoutDrag->box && !(m_cutoutDrag->stroke.last() == p))
        m_cutoutDrag->stroke.append(p);
    showCutout();
}

void TForm1::cutoutRelease(Qt::MouseButton button, QPoint position)
{
    if (!m_cutoutDrag || (button == Qt::LeftButton) != m_cutoutDrag->object)
        return;
    cutoutMove(position);
    const TCutoutDrag drag = *m_cutoutDrag;
    m_cutoutDrag.reset();
    if (drag.box) {
        const QRect box(QPoint(std::min(drag.from.X, drag.to.X), std::min(drag.from.Y, drag.to.Y)),
                        QPoint(std::max(drag.from.X, drag.to.X), std::max(drag.from.Y, drag.to.Y)));
        if (box.width() >= TCutout::MinBoxSide && box.height() >= TCutout::MinBoxSide) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            struct Restore {
                ~Restore() { QApplication::restoreOverrideCursor(); }
            } restore;
            m_cutout = std::make_unique<TCutout>(m_session->picture(), box);
            m_cutoutShown.reset();
        }
    } else if (m_cutout) {
        // The stroke's width on the screen, in bitmap pixels at this zoom.
        const int radius = ScrollBox1->mapping().bitmapLength(StrokeWidth) / 2 + 1;
        m_cutout->addStroke(TCutoutStroke{drag.stroke, radius, drag.object});
        m_cutoutShown.reset();
    }
    showCutout();
}

bool TForm1::cutoutKey(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress)
        return false;
    switch (event.key()) {
    case Qt::Key_Backspace:
        if (m_cutout && !m_cutout->strokes().isEmpty()) {
            m_cutout->removeLastStroke();
            m_cutoutShown.reset();
        }
        showCutout();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        finishCutout();
        return true;
    case Qt::Key_Escape:
        // The outline found goes; with none, the mode ends.
        if (m_cutout || m_cutoutDrag)
            cancelCutout();
        else
            leaveCutout();
        return true;
    default:
        return false;
    }
}

void TForm1::finishCutout()
{
    if (!m_cutout || m_cutout->outlines().isEmpty())
        return;
    const QList<QList<TPoint>> outlines = cutoutPoints();
    QList<TNamedOutline> named;
    for (qsizetype i = 0; i < outlines.size(); ++i)
        named << TNamedOutline{QString(), m_cutout->outlines()[i].hole, outlines[i]};
    cancelCutout();
    if (named.size() == 1) {
        registerPoints(named.front().points, true); // a whole outline of its own
    } else {
        // The holes kept: outlines of their own, each a hole.
        registerOutlines(named);
    }
    int count = 0;
    for (const QList<TPoint>& o : outlines)
        count += int(o.size());
    StatusBar1->setPanelText(StatusPanel, QStringLiteral("Object uitsnijden: %1 punten geregistreerd").arg(count));
}
