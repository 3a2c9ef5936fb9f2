// The reference for start-up: the smallest Qt Widgets program that shows a
// window. It says so on standard error at the window's first frame, as
// Zavik's start-up trace does, and quits.
#include <QApplication>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

class FirstFrame : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_done) {
            m_done = true;
            std::fprintf(stderr, "first frame\n");
            std::fflush(stderr);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
    }

private:
    bool m_done = false;
};

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    FirstFrame window;
    window.resize(663, 291);
    window.showMaximized();
    return application.exec();
}
