#pragma once

#include <QObject>
#include <QPointer>
#include <QElapsedTimer>

class QWidget;

// What the start-up benchmark and the start-up test watch, switched on by
// the environment variable ZAVIK_STARTUP_TRACE and off otherwise:
//   "frame"  quit once the main window has shown its first frame;
//   "splash" print each milestone on standard error, and once the splash is
//            gone and the main window still runs, close the main window.
// Each milestone is one line: "zavik-startup <ms> <what>".
class TStartupTrace : public QObject {
    Q_OBJECT
public:
    static TStartupTrace* FromEnvironment(QObject* parent);

    void milestone(const char* what);
    void watchSplash(QWidget* splash);
    void watchMainWindow(QWidget* mainWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TMode { Frame, Splash };
    TStartupTrace(TMode mode, QObject* parent);

    TMode m_mode;
    QElapsedTimer m_clock;
    QPointer<QWidget> m_mainWindow;
    bool m_framed = false;
};
