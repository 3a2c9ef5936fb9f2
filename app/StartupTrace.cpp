/*
 * Writes start-up milestones with their milliseconds and, depending on the mode, ends the run by
 * itself. Some milestones are reported by the caller; the others come from the splash's destroyed
 * signal and from an event filter on the main window. The main window must be handed over before
 * the splash goes, or there is nothing to close.
 */
#include "app/StartupTrace.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

TStartupTrace* TStartupTrace::FromEnvironment(QObject* parent)
{
    const QByteArray mode = qgetenv("ZAVIK_STARTUP_TRACE");
    if (mode == "frame")
        return new TStartupTrace(TMode::Frame, parent);
    if (mode == "splash")
        return new TStartupTrace(TMode::Splash, parent);
    return nullptr;
}

TStartupTrace::TStartupTrace(TMode mode, QObject* parent) : QObject(parent), m_mode(mode)
{
    // Times count from this object's making, not from the start of the process.
    m_clock.start();
}

void TStartupTrace::milestone(const char* what)
{
    std::fprintf(stderr, "zavik-startup %lld %s\n", static_cast<long long>(m_clock.elapsed()), what);
    std::fflush(stderr);
}

void TStartupTrace::watchSplash(QWidget* splash)
{
    connect(splash, &QObject::destroyed, this, [this] {
        milestone("splash gone");
        if (m_mode != TMode::Splash)
            return;
        // The program runs on with the main window alone; closing that ends it.
        QTimer::singleShot(200, this, [this] {
            // The window may be deleted during the 200 ms; the QPointer is then null and nothing
            // is closed.
            if (m_mainWindow && m_mainWindow->isVisible())
                milestone("main window still shown");
            if (m_mainWindow)
                m_mainWindow->close();
        });
    });
}

void TStartupTrace::watchMainWindow(QWidget* mainWindow)
{
    m_mainWindow = mainWindow;
    mainWindow->installEventFilter(this);
}

bool TStartupTrace::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mainWindow && event->type() == QEvent::Paint && !m_framed) {
        m_framed = true;
        milestone("main window first frame");
        // The filter sees the paint before the widget does, so quitting waits for the event loop
        // and this paint is still delivered.
        if (m_mode == TMode::Frame)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return QObject::eventFilter(watched, event);
}
