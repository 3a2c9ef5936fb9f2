// TGradientForm's frame as a user handles it: where a point lies (the hit
// codes), the caption buttons, moving the window by its bar and resizing it
// by its borders, with the cursors of the frame zones.
#include "caption/GradientForm.h"

#include "caption/FrameZones.h"
#include "caption/SystemMetrics.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QWhatsThis>
#include <QWindow>

using namespace WindowMessage;

int TGradientForm::HitTest(QPoint p) const
{
    if (!rect().contains(p))
        return HTNOWHERE;
    if (m_client->geometry().contains(p))
        return HTCLIENT;
    const TCaptionMetrics m = TSystemMetrics::instance().metrics();
    const QRect bar = GetCaptionRect();
    const bool maximized = windowState() & Qt::WindowMaximized;
    if (IsSizeable(m_borderStyle) && !maximized) {
        // The corners reach as far along the edges as the bar is high.
        const Qt::Edges edges = EdgesAt(p, size(), FrameInset(m_borderStyle, m), m.cyCaption);
        if (const TFrameZone* zone = ZoneOfEdges(edges))
            return zone->code;
    }
    if (bar.contains(p)) {
        const QPoint local = p - bar.topLeft();
        const TCaptionLayout layout = captionLayout();
        for (int i = 0; i < layout.buttonCount; ++i) {
            if (!layout.buttons[i].rect.contains(local))
                continue;
            switch (layout.buttons[i].kind) {
            case TCaptionButton::Close: return HTCLOSE;
            case TCaptionButton::Maximize:
            case TCaptionButton::Restore: return HTMAXBUTTON;
            case TCaptionButton::Minimize: return HTMINBUTTON;
            case TCaptionButton::Help: return HTHELP;
            }
        }
        if (layout.hasIcon && layout.icon.adjusted(-1, -1, 1, 1).contains(local))
            return HTSYSMENU;
        return HTCAPTION;
    }
    return HTBORDER;
}

QWidget* TGradientForm::frameTarget()
{
    // An MDI child moves and sizes its sub-window inside the MDI client.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return this;
}

void TGradientForm::actOnButton(int hit)
{
    const TCaptionLayout layout = captionLayout();
    for (int i = 0; i < layout.buttonCount; ++i) {
        const TButtonPlace& b = layout.buttons[i];
        if (b.inactive)
            continue; // a greyed button does nothing
        QWidget* target = frameTarget();
        if (hit == HTCLOSE && b.kind == TCaptionButton::Close)
            target->close();
        else if (hit == HTMAXBUTTON && b.kind == TCaptionButton::Maximize)
            target->showMaximized();
        else if (hit == HTMAXBUTTON && b.kind == TCaptionButton::Restore)
            target->showNormal();
        else if (hit == HTMINBUTTON && b.kind == TCaptionButton::Minimize)
            target->showMinimized();
        else if (hit == HTHELP && b.kind == TCaptionButton::Help)
            QWhatsThis::enterWhatsThisMode();
        else
            continue;
        return;
    }
}

static Qt::Edges EdgesOf(int hit)
{
    const TFrameZone* zone = ZoneOfCode(hit);
    return zone ? zone->edges : Qt::Edges();
}

void TGradientForm::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int hit = HitTest(event->position().toPoint());
    // A press on the frame brings the window forward, as a window manager
    // would; without one, nothing else does.
    frameTarget()->raise();
    activateWindow();
    m_pressedHit = hit;
    m_pressGlobal = event->globalPosition().toPoint();
    m_pressGeometry = frameTarget()->geometry();
    m_manualDrag = false;
    if (hit == HTSYSMENU) {
        QMenu menu(this);
        QWidget* target = frameTarget();
        const bool maximized = target->isMaximized();
        menu.addAction(QStringLiteral("Herstellen"), target, &QWidget::showNormal)->setEnabled(maximized);
        menu.addAction(QStringLiteral("Minimaliseren"), target, &QWidget::showMinimized)
            ->setEnabled(m_borderIcons & biMinimize);
        menu.addAction(QStringLiteral("Maximaliseren"), target, &QWidget::showMaximized)
            ->setEnabled((m_borderIcons & biMaximize) && !maximized);
        menu.addSeparator();
        menu.addAction(QStringLiteral("Sluiten"), target, &QWidget::close);
        m_pressedHit = HTNOWHERE;
        menu.exec(mapToGlobal(GetCaptionRect().bottomLeft()));
        return;
    }
    QWindow* window = windowHandle();
    const bool topLevel = frameTarget() == this && window;
    // A move starts once the pointer has travelled a little, so that the
    // second click of a double click still reaches the bar.
    m_moveArmed = hit == HTCAPTION && !frameTarget()->isMaximized();
    if (const Qt::Edges edges = EdgesOf(hit))
        m_manualDrag = !(topLevel && window->startSystemResize(edges));
}

void TGradientForm::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton)) {
        Perform(WM_SETCURSOR, 0, HitTest(p));
        return;
    }
    const QPoint delta = event->globalPosition().toPoint() - m_pressGlobal;
    if (m_moveArmed && delta.manhattanLength() >= QApplication::startDragDistance()) {
        m_moveArmed = false;
        // Catch up with the pointer, then let the window manager move the
        // window where it can; else we go on moving it ourselves.
        frameTarget()->move(m_pressGeometry.topLeft() + delta);
        QWindow* window = windowHandle();
        m_manualDrag = !(frameTarget() == this && window && window->startSystemMove());
    }
    if (!m_manualDrag)
        return;
    QWidget* target = frameTarget();
    if (m_pressedHit == HTCAPTION) {
        target->move(m_pressGeometry.topLeft() + delta);
        return;
    }
    const Qt::Edges edges = EdgesOf(m_pressedHit);
    QRect g = m_pressGeometry;
    if (edges & Qt::LeftEdge)
        g.setLeft(qMin(g.left() + delta.x(), g.right() - minimumWidth() + 1));
    if (edges & Qt::RightEdge)
        g.setRight(g.right() + delta.x());
    if (edges & Qt::TopEdge)
        g.setTop(qMin(g.top() + delta.y(), g.bottom() - minimumHeight() + 1));
    if (edges & Qt::BottomEdge)
        g.setBottom(g.bottom() + delta.y());
    target->setGeometry(g.normalized());
}

void TGradientForm::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int pressed = m_pressedHit;
    m_pressedHit = HTNOWHERE;
    m_manualDrag = false;
    m_moveArmed = false;
    // A caption button acts when released over the button it was pressed on.
    if ((pressed == HTCLOSE || pressed == HTMAXBUTTON || pressed == HTMINBUTTON || pressed == HTHELP)
        && HitTest(event->position().toPoint()) == pressed)
        actOnButton(pressed);
}

void TGradientForm::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int hit = HitTest(event->position().toPoint());
    QWidget* target = frameTarget();
    if (event->button() == Qt::LeftButton && hit == HTCAPTION && (m_borderIcons & biMaximize)
        && IsSizeable(m_borderStyle)) {
        if (target->isMaximized())
            target->showNormal();
        else
            target->showMaximized();
        return;
    }
    if (event->button() == Qt::LeftButton && hit == HTSYSMENU) {
        target->close();
        return;
    }
    mousePressEvent(event);
}
