#include "app/ZavikApplication.h"

#include "ui/ErrorBox.h"
#include "ui/Glyphs.h"

#include <QElapsedTimer>
#include <QFont>
#include <QWidget>
#include <QWindow>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

TZavikApplication::TZavikApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // The settings file is ~/.config/zavik/zavik.conf: Qt names the folder
    // after the organisation.
    setOrganizationName(QStringLiteral("zavik"));
    setApplicationName(QStringLiteral("zavik"));
    setApplicationVersion(QStringLiteral("1.5"));
    // The title goes to the error box and, through the desktop entry, to the
    // taskbar; it is not Qt's display name, which would be appended to every
    // window title.
    SetApplicationTitle(QString::fromUtf16(ApplicationTitle));
    setDesktopFileName(QStringLiteral("zavik"));
    InstallFontSubstitutes();
    InstallDutchTranslations(*this);
    setStyle(ZavikStyle(nullptr));
}

void TZavikApplication::ShowAndPaint(QWidget* window)
{
    window->show();
    QElapsedTimer waited;
    waited.start();
    while (window->windowHandle() && !window->windowHandle()->isExposed() && waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    window->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TZavikApplication::InstallFontSubstitutes()
{
    // The faces the windows are designed in, by metric-compatible stand-ins
    // where the originals are missing (Debian's fonts-liberation2).
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                                QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"), {QStringLiteral("Liberation Serif")});
}

bool TZavikApplication::InstallDutchTranslations(QCoreApplication& application)
{
    // The program speaks Dutch, so Qt's own dialogs and buttons do too
    // ("Openen", "Annuleren"), whatever the system's language.
    QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_nl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    application.installTranslator(translator);
    return true;
}

bool TZavikApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    RunGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
