// "Rand volgen": while the toggle is on, clicks on the picture set anchors
// along an edge and the path between them follows it; the stretch from the
// last anchor to the pointer is drawn as the pointer moves. Closing the
// path (a click on the first anchor, or a double click) or ending it open
// (Enter) registers its points as clicks, as the trace does. TEdgeFollow
// decides every step; this file turns pointer and keys into its requests.
#include "ui/Unit1.h"

#include "registration/EdgeFollow.h"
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
#include <QMenu>
#include <QSettings>
#include <QToolButton>

namespace {

constexpr const char* SnapSetting = "randVolgen/naarRand";
constexpr const char* DeviationSetting = "randVolgen/afwijking";
constexpr int StatusPanel = 7; // the last

} // namespace

void TForm1::createEdgeFollowCommands()
{
    Randvolgen1 = MakeAction(this, "Randvolgen1", QStringLiteral("Rand volgen"), QStringLiteral("Rand volgen"),
                             TGlyph::FollowEdge);
    Randvolgen1->setCheckable(true);
    // Right after "Omtrek zoeken", with its two settings.
    const QList<QAction*> options = Opties1->actions();
    const qsizetype after = options.indexOf(Omtrekzoeken1) + 1;
    QAction* before = after > 0 && after < options.size() ? options[after] : nullptr;
    Opties1->insertAction(before, Randvolgen1);

    Randvangen1 = new QAction(QStringLiteral("Aanwijzer naar de rand trekken"), this);
    Randvangen1->setObjectName(QStringLiteral("Randvangen1"));
    Randvangen1->setCheckable(true);
    Randvangen1->setChecked(QSettings().value(QLatin1String(SnapSetting), true).toBool());
    Opties1->insertAction(before, Randvangen1);

    Randafwijking1 = new QAction(QStringLiteral("Afwijking bij rand volgen..."), this);
    Randafwijking1->setObjectName(QStringLiteral("Randafwijking1"));
    Opties1->insertAction(before, Randafwijking1);

    SpeedButton_Randvolgen = AddSpeedButton(Toolbar97_Opties, Randvolgen1, "SpeedButton_Randvolgen");

    // The two commands are wired with the others (wireEvents).
    connect(Randvangen1, &QAction::toggled, this,
            [](bool on) { QSettings().setValue(QLatin1String(SnapSetting), on); });
    connect(PaintBox1, &TPaintBox::doubleClicked, this, [this](QPoint) {
        RunGuarded([this] {
            if (Randvolgen1->isChecked())
                finishEdgeFollow(true);
        });
    });
    connect(ScrollBox1, &TPictureView::autoScrolled, this,
            [this](QPoint p) { RunGuarded([&] { Image1MouseMove(p.x(), p.y()); }); });
}

void TForm1::SpeedButton_RandvolgenClick()
{
    // The action has flipped already, from button or menu alike.
    if (!Randvolgen1->isChecked()) {
        leaveEdgeFollow();
        return;
    }
    // One mode at a time.
    leaveEditMode();
    leaveCutout();
    if (Omtrekzoeken1->isChecked()) {
        Omtrekzoeken1->setChecked(false);
        OmtrekzoekenClick();
    }
    m_following = true;
    ScrollBox1->setModeKeys([this](const QKeyEvent& e) { return edgeFollowKey(e); });
    ScrollBox1->setAutoScroll(true);
    ScrollBox1->refreshOverlay(); // the band belongs to registering
    PaintBox1->setCursor(Qt::CrossCursor);
    ScrollBox1->setFocus();
    m_straight = QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    showEdgeFollow();
}

void TForm1::Randvolgen1Click()
{
    Randvolgen1->setChecked(!Randvolgen1->isChecked());
    SpeedButton_RandvolgenClick();
}

void TForm1::Randafwijking1Click()
{
    bool ok = false;
    const double value = QInputDialog::getDouble(this, QStringLiteral("Rand volgen"),
                                                 QStringLiteral("Grootste afwijking van de rand, in pixels:"),
                                                 edgeFollowDeviation(), 0.0, 20.0, 1, &ok);
    if (ok)
        setEdgeFollowDeviation(value);
}

double TForm1::edgeFollowDeviation() const
{
    return QSettings().value(QLatin1String(DeviationSetting), 1.0).toDouble();
}

void TForm1::setEdgeFollowDeviation(double deviation)
{
    QSettings().setValue(QLatin1String(DeviationSetting), deviation);
    showEdgeFollow();
}

void TForm1::leaveEdgeFollow()
{
    if (!m_following)
        return; // not following: nothing of the mode to undo
    m_following = false;
    // A press made to set an anchor, released after Escape ended the mode,
    // is no click that registers a point.
    PaintBox1->forgetPress();
    cancelEdgeFollow();
    Randvolgen1->setChecked(false);
    if (!m_session->editing())
        ScrollBox1->setModeKeys({});
    ScrollBox1->setAutoScroll(false);
    restorePointerShape();
    StatusBar1->setPanelText(StatusPanel, QString());
    showModeHelp();
}

void TForm1::cancelEdgeFollow()
{
    if (!m_follow)
        return;
    // Dropped before the picture changes, so its copy is never detached.
    m_follow.reset();
    showEdgeFollow();
}

void TForm1::showEdgeFollow()
{
    showModeHelp();
    if (!m_follow || !m_follow->started()) {
        ScrollBox1->showTrail({}, {}, {});
        StatusBar1->setPanelText(StatusPanel, Randvolgen1->isChecked()
                                                  ? QStringLiteral("Rand volgen: klik op de rand om te beginnen")
                                                  : QString());
        return;
    }
    ScrollBox1->showTrail(m_follow->fixedPath(), m_follow->livePath(), m_follow->anchors());
    const double deviation = edgeFollowDeviation();
    const int count = m_follow->pointCount(deviation);
    StatusBar1->setPanelText(StatusPanel, QStringLiteral("Rand volgen: %1 %2, afwijking %3 px")
                                              .arg(count)
                                              .arg(count == 1 ? QStringLiteral("punt") : QStringLiteral("punten"))
                                              .arg(QLocale(QLocale::Dutch).toString(deviation, 'f', 1)));
}

void TForm1::edgeFollowMove(QPoint position)
{
    ScrollBox1->autoScrollAt(position);
    if (!m_follow || !m_follow->started())
        return;
    m_follow->pointerAt(ScrollBox1->mapping().mapToBitmap(TPoint{position.x(), position.y()}), m_straight,
                        Randvangen1->isChecked());
    showEdgeFollow();
}

void TForm1::edgeFollowClick()
{
    // Backspace, Enter and Escape go where the user works.
    ScrollBox1->setFocus();
    const TPoint pixel = ScrollBox1->mapping().mapToBitmap(TPoint{m_lastPointer.x(), m_lastPointer.y()});
    if (m_follow && m_follow->nearFirstAnchor(pixel, ScrollBox1->mapping())) {
        // On the first anchor again: the outline closes, once there is a
        // stretch to close.
        if (m_follow->anchors().size() > 1)
            finishEdgeFollow(true);
        return;
    }
    if (!m_follow)
        m_follow = std::make_unique<TEdgeFollow>(m_session->picture());
    m_follow->click(pixel, m_straight, Randvangen1->isChecked());
    showEdgeFollow();
}

void TForm1::finishEdgeFollow(bool closed)
{
    if (!m_follow)
        return;
    const QList<TPoint> points = m_follow->points(closed, m_straight, edgeFollowDeviation());
    cancelEdgeFollow();
    if (points.isEmpty())
        return;
    registerPoints(points, closed); // closed: a whole outline of its own
    StatusBar1->setPanelText(StatusPanel, QStringLiteral("Rand volgen: %1 punten geregistreerd").arg(points.size()));
    m_followRegistration = m_session->lastRegistration();
}

void TForm1::edgeFollowUndone()
{
    // The panel speaks of points that are no longer registered.
    if (m_followRegistration != 0 && m_session->lastUndoneRegistration() == m_followRegistration) {
        m_followRegistration = 0;
        if (!m_follow || !m_follow->started())
            showEdgeFollow();
    }
}

bool TForm1::edgeFollowKey(const QKeyEvent& event)
{
    if (event.key() == Qt::Key_Shift) {
        // Straight or along the edge, at once where the pointer rests.
        m_straight = event.type() == QEvent::KeyPress;
        edgeFollowMove(m_lastPointer);
        return true;
    }
    if (event.type() != QEvent::KeyPress)
        return false;
    switch (event.key()) {
    case Qt::Key_Backspace:
        if (m_follow) {
            m_follow->removeLastAnchor();
            if (!m_follow->started())
                m_follow.reset();
        }
        if (m_follow)
            edgeFollowMove(m_lastPointer);
        else
            showEdgeFollow();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        finishEdgeFollow(false);
        return true;
    case Qt::Key_Escape:
        // The path under way goes; with none, the mode ends.
        if (m_follow)
            cancelEdgeFollow();
        else
            leaveEdgeFollow();
        return true;
    default:
        return false;
    }
}
