#pragma once

#include <QApplication>

// The application object. Every handler of the program's windows already
// runs guarded; this is the last net for an error that escapes anything else
// Qt dispatches, shown in the same error box instead of ending the program.
class TZavikApplication : public QApplication {
    Q_OBJECT
public:
    TZavikApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
