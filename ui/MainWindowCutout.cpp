// "Object uitsnijden": while the toggle is on, a drag on the picture draws a
// box round an object and its outline is found in it; then drags with the
// left button mark "this is the object", with the right button "this is
// not", and each updates the outline. Enter or a double click registers it
// as the trace's OK registers an outline, Escape drops it, Backspace takes
// back the last stroke. TCutoutMode decides every step and cuts off the
// window's thread; this file turns pointer and keys into its requests and
// shows the box, the strokes, the cut under way and its outline on the
// overlay only.
#include "ui/Unit1.h"

#include "registration/CutoutMode.h"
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
#include <QTimer>
#include <QToolButton>

namespace {

constexpr const char* DeviationSetting = "uitsnijden/afwijking";
constexpr int StatusPanel = 7; // the last
constexpr int StrokeWidth = 3; // view pixels
constexpr int BusyTick = 100;  // ms between the steps of the mark of a cut under way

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
    connect(PaintBox1, &TPaintBox::doubleClicked, this, [this](QPoint) {
        RunGuarded([&] {
            if (!m_cutting)
                return;
            if (!m_cut->doubleClick())
                return; // a quick press after a drag: a stroke or box begins
            if (m_cut->registrationDue())
                finishCutout();
            else
                showCutout();
        });
    });
    m_cut = std::make_unique<TCutoutMode>();
    connect(m_cut.get(), &TCutoutMode::cutArrived, this, [this] {
        RunGuarded([this] {
            if (m_cut->registrationDue())
                finishCutout();
            else
                showCutout();
            m_cut->rethrowError();
        });
    });
    m_cutoutBusy = new QTimer(this);
    m_cutoutBusy->setInterval(BusyTick);
    connect(m_cutoutBusy, &QTimer::timeout, this, [this] {
        PaintBox1->setCutoutBusyStep(++m_cutoutBusyStep);
        PaintBox1->update(PaintBox1->cutoutBusyRect());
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
    // Dropped before the picture changes: a cut under way is given up and
    // never shown, and its copy of the picture is never detached.
    m_cut->drop();
    showCutout();
}

void TForm1::showCutout()
{
    TPaintBox::TCutoutLayer layer;
    layer.strokeWidth = StrokeWidth;
    layer.box = m_cut->box();
    for (const TCutoutStroke& s : m_cut->strokes())
        layer.strokes.append({s.points, s.object});
    const double deviation = cutoutDeviation();
    for (const TMaskOutline& o : m_cut->shownOutlines(deviation))
        layer.outlines.append(o.points);
    // Under way: a turning mark in the box's corner, the pointer busy but
    // the window at the user's hand.
    layer.busy = m_cut->busy();
    layer.busyStep = m_cutoutBusyStep;
    if (layer.busy != m_cutoutBusy->isActive()) {
        if (layer.busy)
            m_cutoutBusy->start();
        else
            m_cutoutBusy->stop();
    }
    PaintBox1->setCutout(layer, ScrollBox1->mapping());
    PaintBox1->update();
    if (!m_cutting)
        return;
    PaintBox1->setCursor(layer.busy ? Qt::BusyCursor : Qt::CrossCursor);
    QString text;
    if (!m_cut->hasBox()) {
        text = QStringLiteral("Object uitsnijden: sleep een vak om het object");
    } else if (layer.busy) {
        text = QStringLiteral("Object uitsnijden: bezig met uitsnijden, Esc breekt af");
    } else if (m_cut->outlines().isEmpty()) {
        text = QStringLiteral("Object uitsnijden: geen object in het vak gevonden");
    } else {
        int count = 0;
        for (const QList<TPoint>& o : layer.outlines)
            count += int(o.size());
        text = QStringLiteral("Object uitsnijden: %1 %2, afwijking %3 px")
                   .arg(count)
                   .arg(count == 1 ? QStringLiteral("punt") : QStringLiteral("punten"))
                   .arg(QLocale(QLocale::Dutch).toString(deviation, 'f', 1));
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
    // Backspace, Enter and Escape go where the user works.
    ScrollBox1->setFocus();
    if (m_cut->press(button, cutoutPixel(position)))
        showCutout();
}

void TForm1::cutoutMove(QPoint position)
{
    if (!m_cut->dragging())
        return;
    m_cut->moveTo(cutoutPixel(position));
    showCutout();
}

void TForm1::cutoutRelease(Qt::MouseButton button, QPoint position)
{
    if (!m_cut->dragging())
        return;
    // The stroke's width on the screen, in bitmap pixels at this zoom.
    const int radius = ScrollBox1->mapping().bitmapLength(StrokeWidth) / 2 + 1;
    m_cut->release(button, cutoutPixel(position), m_session->picture(), radius);
    showCutout();
}

bool TForm1::cutoutKey(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress)
        return false;
    switch (event.key()) {
    case Qt::Key_Backspace:
        m_cut->takeBack();
        showCutout();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Registered now, or when the cut under way comes.
        m_cut->finish();
        if (m_cut->registrationDue())
            finishCutout();
        return true;
    case Qt::Key_Escape:
        // The outline found, or the cut under way, goes; with none, the
        // mode ends.
        if (m_cut->escape())
            showCutout();
        else
            leaveCutout();
        return true;
    default:
        return false;
    }
}

void TForm1::finishCutout()
{
    // Dropped before the lines are drawn, as every change of the picture
    // drops the cut.
    const QList<TMaskOutline> outlines = m_cut->takeRegistration(cutoutDeviation());
    if (outlines.isEmpty())
        return;
    showCutout();
    QList<TNamedOutline> named;
    int count = 0;
    for (const TMaskOutline& o : outlines) {
        named << TNamedOutline{QString(), o.hole, o.points, false, QString(), true};
        count += int(o.points.size());
    }
    if (named.size() == 1) {
        registerPoints(named.front().points, true, true); // a whole outline of its own, along pixel corners
    } else {
        // The holes kept: outlines of their own, each a hole.
        registerOutlines(named);
    }
    StatusBar1->setPanelText(StatusPanel, QStringLiteral("Object uitsnijden: %1 punten geregistreerd").arg(count));
}
