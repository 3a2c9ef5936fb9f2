#include "ui/Toolbar97.h"

#include <QAction>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QTimer>

TToolbar97::TToolbar97(const QString& name, const QString& caption, QMainWindow* host)
    : QToolBar(caption, host), m_host(host)
{
    setObjectName(name);
    setMovable(true);
    setFloatable(true);
    setAllowedAreas(Qt::AllToolBarAreas);
    setIconSize(QSize(16, 16));
    // Floating, the toolbar is a window of its own and would lose the font
    // it inherits from the form.
    setFont(host->font());
    // No command shows or hides a toolbar, so the main window offers no menu
    // to hide one, and a floating one has no close button.
    toggleViewAction()->setVisible(false);
    connect(this, &QToolBar::topLevelChanged, this, [this] {
        if (!m_checkQueued) {
            m_checkQueued = true;
            QTimer::singleShot(0, this, &TToolbar97::checkSite);
        }
    });
}

TToolbar97::TSite TToolbar97::site() const
{
    if (isFloating())
        return TSite::Floating;
    switch (m_host->toolBarArea(const_cast<TToolbar97*>(this))) {
    case Qt::BottomToolBarArea: return TSite::Bottom;
    case Qt::LeftToolBarArea: return TSite::Left;
    case Qt::RightToolBarArea: return TSite::Right;
    default: return TSite::Top;
    }
}

void TToolbar97::closeEvent(QCloseEvent* event)
{
    // A window manager may offer to close or minimise a floating toolbar;
    // neither may make it disappear, since nothing could bring it back.
    event->ignore();
}

QRect TToolbar97::handleRect() const
{
    QStyleOptionToolBar option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_ToolBarHandle, &option, this);
}

bool TToolbar97::event(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && isFloating() && (windowState() & Qt::WindowMinimized))
        QTimer::singleShot(0, this, [this] { setWindowState(windowState() & ~Qt::WindowMinimized); });
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        m_pressed = true;
    const bool handled = QToolBar::event(event);
    // A drag ends with the release: the toolbar has then been put down in a
    // dock or left floating, and only then is its new place known.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        m_pressed = false;
        if (!m_checkQueued) {
            m_checkQueued = true;
            QTimer::singleShot(0, this, &TToolbar97::checkSite);
        }
    }
    return handled;
}

void TToolbar97::checkSite()
{
    m_checkQueued = false;
    // Mid-drag the toolbar is lifted out of its dock; that is no change yet.
    if (m_pressed)
        return;
    const TSite now = site();
    if (now == TSite::Floating)
        giveFloatingWindowATitle();
    else
        setFixedSizeWhileFloating(false);
    if (now == m_site)
        return;
    m_site = now;
    emit dockChanged();
}

void TToolbar97::giveFloatingWindowATitle()
{
    // Qt floats a toolbar in a bare frameless window; ours gets a small title
    // bar with the caption, and no close button, from the window manager.
    const Qt::WindowFlags titled = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (windowFlags() == titled)
        return;
    const QPoint place = pos();
    setWindowFlags(titled);
    move(place);
    adjustSize();
    // Its size is its buttons' size: a window manager that sees the smallest
    // and largest size agree offers neither resizing nor maximising.
    setFixedSizeWhileFloating(true);
    show();
}

void TToolbar97::setFixedSizeWhileFloating(bool fixed)
{
    if (fixed == m_fixedSize)
        return;
    m_fixedSize = fixed;
    if (fixed) {
        setFixedSize(sizeHint());
    } else {
        // Back in a dock, the dock lays it out again.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}
