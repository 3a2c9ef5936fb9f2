#include "app/ZavikApplication.h"
#include "ui/Unit1.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Without a display the toolkit would abort with a message of its own;
    // say plainly what is missing and how to run the program anyway.
    const bool headless = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (headless) {
        std::fprintf(stderr, "zavik: no display found; run it under Xvfb: xvfb-run -a ./zavik.sh run\n");
        return EXIT_FAILURE;
    }
    TZavikApplication application(argc, argv);
    TForm1 form;
    TGradientForm::SetApplicationMainForm(&form);
    form.showMaximized();
    return application.exec();
}
