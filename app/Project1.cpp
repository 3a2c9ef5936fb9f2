#include "app/CommandLine.h"
#include "app/StartupTrace.h"
#include "app/ZavikApplication.h"
#include "app/splash.h"
#include "document/SafeFile.h"
#include "ui/ErrorBox.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <cstdio>
#include <cstdlib>

// The form variables of the main window and the splash.
TForm1* Form1 = nullptr;
TSplashForm* SplashForm = nullptr;

int main(int argc, char** argv)
{
    // --help, --version and a wrong option are answered before anything
    // needs a display.
    if (const std::optional<int> status = AnswerCommandLine(argc, argv))
        return *status;

    // Without a display the toolkit would abort with a message of its own;
    // say plainly what is missing and how to run the program anyway.
    const bool headless = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (headless) {
        std::fprintf(stderr, "zavik: no display found; run it under Xvfb: xvfb-run -a ./zavik.sh run\n");
        return EXIT_FAILURE;
    }

    // A logout (SIGHUP) or a kill (SIGTERM) in the middle of a save ends the
    // program as before, but leaves no half-written temporary beside the file.
    RemoveTemporaryOnSignals({SIGTERM, SIGHUP});

    // 1, 2: the application object with its title.
    TZavikApplication Application(argc, argv);
    TStartupTrace* trace = TStartupTrace::FromEnvironment(&Application);

    // 3: the splash, shaped as it is made; its timer counts from now.
    SplashForm = new TSplashForm;
    if (trace) {
        trace->milestone("splash made");
        trace->watchSplash(SplashForm);
    }

    // 4: shown and painted at once, though no event loop runs yet.
    Application.ShowAndPaint(SplashForm);
    if (trace)
        trace->milestone("splash painted");

    // 5: the main window, the application's main window.
    Form1 = new TForm1;
    TGradientForm::SetApplicationMainForm(Form1);
    if (trace) {
        trace->milestone("main window created");
        trace->watchMainWindow(Form1);
    }

    // 6: the About box, hidden until the Info command.
    AboutBox = new TAboutBox;

    // A picture named on the command line ("zavik FILE", as the desktop
    // opens one) is opened once the window is up, by the open command's
    // rules: a file that fails shows its message and changes nothing.
    // Work a program left behind when it ended without closing is offered
    // first, once the window is up; a file handed over opens after that.
    QTimer::singleShot(0, Form1, [] { RunGuarded([] { Form1->offerRecovery(); }); });
    QStringList handed = Application.arguments().mid(1);
    if (!handed.isEmpty() && handed.front() == QLatin1String("--"))
        handed.removeFirst();
    if (!handed.isEmpty())
        QTimer::singleShot(0, Form1, [fileName = handed.front()] { Form1->OpenHandedFile(fileName); });

    // 7: the event loop shows the main window maximised, below the splash,
    // and runs until the main window closes; the splash closing never ends it.
    // Where a compositor decides what lies on top (Wayland), the splash
    // would go under the main window at once: the main window comes when the
    // splash goes.
    if (const QPointer<TSplashForm> splash = SplashForm;
        splash && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        QObject::connect(splash, &QObject::destroyed, Form1, [] { Form1->showMaximized(); });
    else
        Form1->showMaximized();
    const int result = Application.exec();

    // 8.
    delete AboutBox;
    delete Form1;
    return result;
}
