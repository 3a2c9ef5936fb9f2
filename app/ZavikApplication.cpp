#include "app/ZavikApplication.h"

#include "ui/ErrorBox.h"

TZavikApplication::TZavikApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("zavik"));
    setApplicationDisplayName(QString::fromUtf16(ApplicationTitle));
    setApplicationVersion(QStringLiteral("1.5"));
}

bool TZavikApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    RunGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
