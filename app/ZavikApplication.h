#pragma once

#include <QApplication>

// The application object: its title, the fonts and the language its windows
// are made for. Every handler of the program's windows already runs guarded;
// this is also the last net for an error that escapes anything else Qt
// dispatches, shown in the same error box instead of ending the program.
class TZavikApplication : public QApplication {
    Q_OBJECT
public:
    TZavikApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows a window and paints it now, before any event loop runs: the
    // window system is given a moment to map it, then it is painted.
    static void ShowAndPaint(QWidget* window);

    static void InstallFontSubstitutes();
    // Qt's own Dutch texts; false when the translations are not installed.
    static bool InstallDutchTranslations(QCoreApplication& application);
};
