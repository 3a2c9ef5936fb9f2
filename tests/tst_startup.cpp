// Start-up as the program does it: the application object's title, fonts
// and language, the shaped splash window, and the About box with its tabs
// and its ways to close. The order of the real main routine is checked by
// running the program (startup_order in CMakeLists.txt).
#include "app/CommandLine.h"
#include "app/ZavikApplication.h"
#include "app/splash.h"
#include "caption/DesignFaces.h"
#include "ui/ErrorBox.h"
#include "ui/Memo.h"
#include "ui/PictureView.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QElapsedTimer>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void applicationTitleFontsAndLanguage();
    void splashIsCutToItsOutline();
    void splashPictureAndLabel();
    void splashGoesOnItsFirstTickAndTheProgramRunsOn();
    void aboutMemoLinesByteForByte();
    void aboutRemembersItsTab();
    void aboutClosesByOkCloseButtonAndAccelerator_data();
    void aboutClosesByOkCloseButtonAndAccelerator();
    void aboutBlocksTheMainWindow();
    void helpSaysWhatFileOpens();

private:
    // Runs `inside` once the box is up and modal, then returns when the box
    // has closed (or a second after `inside`, if it stays open).
    bool showModalAndDo(TAboutBox* box, const std::function<void()>& inside)
    {
        bool stillOpen = false;
        QTimer::singleShot(0, box, [&] {
            inside();
            QApplication::processEvents();
            if (box->isVisible()) {
                stillOpen = true;
                box->close();
            }
        });
        box->ShowModal();
        return stillOpen;
    }
};

void TestStartup::applicationTitleFontsAndLanguage()
{
    // The settings live where the README says: ~/.config/zavik/zavik.conf.
    QVERIFY2(QSettings().fileName().endsWith(QLatin1String("/zavik/zavik.conf")), qPrintable(QSettings().fileName()));
    // Window titles read as given: the title is not Qt's display name, which
    // Qt would append to each of them.
    QVERIFY(QGuiApplication::applicationDisplayName() != QString::fromUtf16(ApplicationTitle));
    QCOMPARE(ApplicationTitleText(), QStringLiteral("Coördinaten registreren"));
    // Qt's own texts speak Dutch.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuleren"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Open"), QStringLiteral("Openen"));
    // The design's faces map to installed metric-compatible ones.
    QVERIFY(QFont::substitutes(QStringLiteral("MS Sans Serif")).contains(QStringLiteral("Liberation Sans"), Qt::CaseInsensitive));
    // The windows ask for the installed face straight away; it is the face
    // Qt's own substitution would have found, so nothing looks different.
    for (const char* design : {"MS Sans Serif", "Arial", "Times New Roman"}) {
        const QString face = QString::fromLatin1(design);
        QVERIFY2(InstalledFace(face).startsWith(QStringLiteral("Liberation")), design);
        QCOMPARE(QFontInfo(QFont(InstalledFace(face))).family(), QFontInfo(QFont(face)).family());
    }
}

void TestStartup::splashIsCutToItsOutline()
{
    TSplashForm splash;
    QCOMPARE(splash.size(), QSize(268, 229));
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(SplashPoints[0], (TPoint{147, 1}));
    QCOMPARE(SplashPoints[43], (TPoint{147, 1}));
    QCOMPARE(SplashPoints[20], (TPoint{190, 192}));
    QCOMPARE(splash.mask(), SplashRegion);
    // Inside: the middle, a foot at the bottom, a point just inside an edge.
    for (const QPoint inside : {QPoint(140, 100), QPoint(160, 225), QPoint(147, 3), QPoint(260, 100)})
        QVERIFY2(SplashRegion.contains(inside), qPrintable(QStringLiteral("%1,%2").arg(inside.x()).arg(inside.y())));
    // Outside: above the line from (147, 1) to (40, 22), between two feet,
    // under the arch between the legs, and the corners.
    for (const QPoint outside : {QPoint(60, 5), QPoint(142, 225), QPoint(185, 205), QPoint(0, 0), QPoint(267, 228)})
        QVERIFY2(!SplashRegion.contains(outside),
                 qPrintable(QStringLiteral("%1,%2").arg(outside.x()).arg(outside.y())));
}

void TestStartup::splashPictureAndLabel()
{
    TSplashForm splash;
    const QImage picture = SplashPicture();
    QCOMPARE(picture.size(), QSize(269, 230));
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    QVERIFY(colours.size() <= 256);
    QVERIFY(colours.size() > 64); // a picture, not a flat fill
    QCOMPARE(splash.Image1->geometry(), QRect(0, 0, 269, 230));
    QCOMPARE(splash.Label1->text(), QStringLiteral("Versie 1.5"));
    QCOMPARE(splash.Label1->pos(), QPoint(96, 84));
    QCOMPARE(splash.Label1->font().pixelSize(), 15);
    QCOMPARE(QFontInfo(splash.Label1->font()).family(), QFontInfo(QFont(QStringLiteral("Arial"))).family());
    QCOMPARE(splash.Label1->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    QVERIFY(!splash.Label1->autoFillBackground());
}

void TestStartup::splashGoesOnItsFirstTickAndTheProgramRunsOn()
{
    TForm1 main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    QElapsedTimer clock;
    clock.start();
    QPointer<TSplashForm> splash = new TSplashForm;
    splash->show();
    QVERIFY(QTest::qWaitForWindowExposed(splash));
    // A click on it does nothing.
    QTest::mouseClick(splash.data(), Qt::LeftButton, {}, QPoint(140, 100));
    QVERIFY(splash && splash->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!splash, 5000);
    QVERIFY2(clock.elapsed() >= 1300, qPrintable(QString::number(clock.elapsed())));
    QApplication::processEvents();
    QCOMPARE(quitting.count(), 0);
    QVERIFY(main.isVisible());
}

void TestStartup::aboutMemoLinesByteForByte()
{
    TAboutBox box;
    const QStringList expected{
        "Zavik is een zeer eenvoudig programma om ",
        "coördinaten te registreren. ",
        "",
        "De coördinaten, die ontstaan door het klikken op",
        "(geopende) bitmap, kunnen als een array van ",
        "TPoint bewaard worden voor het gebruik in Delphi. ",
        "Het programmetje heeft de bedoeling het aanmaken ",
        "van polygone regions te vergemakkelijken. ",
        "",
    };
    const QStringList lines = box.Memo1->toPlainText().split(u'\n');
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines.mid(0, 9), expected);
    QVERIFY(box.Memo1->isReadOnly());
    QCOMPARE(box.Memo1->palette().color(QPalette::Text), QColor(128, 0, 0));
    QCOMPARE(box.Memo1->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // The closing lines send the reader somewhere real.
    QVERIFY(lines.mid(9).join(u' ').contains(QLatin1String("README")));
    // No invented person, street or mail address anywhere in the box.
    for (const QLabel* label : {box.Label3, box.Label4, box.Label8, box.Label5})
        QVERIFY2(!label->text().contains(u'@'), qPrintable(label->text()));
    QCOMPARE(box.Caption(), QStringLiteral("Info"));
    QCOMPARE(box.BorderStyle(), TBorderStyle::bsToolWindow);
    QCOMPARE(box.clientArea()->size(), QSize(304, 237));
}

void TestStartup::aboutRemembersItsTab()
{
    TAboutBox box;
    int shownTab = -1;
    showModalAndDo(&box, [&] {
        shownTab = box.PageControl1->currentIndex();
        box.PageControl1->setCurrentIndex(1);
        box.SpeedButton_OK->click();
    });
    QCOMPARE(shownTab, 0);
    QVERIFY(!box.isVisible());
    showModalAndDo(&box, [&] {
        shownTab = box.PageControl1->currentIndex();
        box.SpeedButton_OKClick();
    });
    QCOMPARE(shownTab, 1);
}

void TestStartup::aboutClosesByOkCloseButtonAndAccelerator_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("closes");
    QTest::newRow("OK") << "ok" << true;
    QTest::newRow("the caption's close button") << "close button" << true;
    QTest::newRow("Alt+O") << "alt+o" << true;
    QTest::newRow("O with the focus on the tabs") << "o" << true;
    QTest::newRow("O with the focus in the read-only memo") << "o in memo" << true;
    QTest::newRow("Escape") << "escape" << false;
}

void TestStartup::aboutClosesByOkCloseButtonAndAccelerator()
{
    QFETCH(QString, way);
    QFETCH(bool, closes);
    TAboutBox box;
    const bool stayedOpen = showModalAndDo(&box, [&] {
        box.activateWindow();
        if (way == "ok") {
            QTest::mouseClick(box.SpeedButton_OK, Qt::LeftButton);
        } else if (way == "close button") {
            // The small close button at the right end of the tool window's bar.
            const QRect bar = box.GetCaptionRect();
            QPoint p(bar.right() - 6, bar.center().y());
            QVERIFY(box.HitTest(p) == HTCLOSE);
            QTest::mouseClick(&box, Qt::LeftButton, {}, p);
        } else if (way == "alt+o") {
            QTest::keyClick(box.PageControl1->tabBar(), Qt::Key_O, Qt::AltModifier);
        } else if (way == "o") {
            box.PageControl1->tabBar()->setFocus();
            QTest::keyClick(box.PageControl1->tabBar(), Qt::Key_O);
        } else if (way == "o in memo") {
            box.PageControl1->setCurrentIndex(1);
            box.Memo1->setFocus();
            QTest::keyClick(box.Memo1, Qt::Key_O);
        } else {
            QTest::keyClick(box.PageControl1->tabBar(), Qt::Key_Escape);
        }
        QTest::qWait(300); // an accelerator's click is animated
    });
    QCOMPARE(!stayedOpen, closes);
}

void TestStartup::aboutBlocksTheMainWindow()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TAboutBox* box = TAboutBox::Instance(&form);
    // A click on the picture, sent through the window system as a user's is.
    const auto clickThePicture = [&] {
        const QPoint p = form.PaintBox1->mapTo(&form, QPoint(20, 20));
        QTest::mouseMove(form.windowHandle(), p);
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, p);
        QApplication::processEvents();
    };
    showModalAndDo(box, [&] {
        QCOMPARE(QApplication::activeModalWidget(), box);
        clickThePicture();
        box->close();
    });
    QCOMPARE(form.Memo1->text(), QString());
    clickThePicture();
    QCOMPARE(form.Memo1->text(), QStringLiteral("20,20\r\n"));
}

// "zavik FILE" opens a work or a folder of pictures as well as a picture
// (OpenHandedFile): the help says so, not only the picture kinds.
void TestStartup::helpSaysWhatFileOpens()
{
    const QString help = QString::fromUtf8(ZavikHelpText());
    const qsizetype at = help.indexOf(QStringLiteral("  FILE "));
    QVERIFY(at >= 0);
    const QString file = help.mid(at, help.indexOf(QStringLiteral("  --help")) - at).simplified();
    QVERIFY2(file.contains(QStringLiteral("a picture (BMP, JPEG, PNG, GIF, TIFF or WebP)")), qPrintable(file));
    QVERIFY2(file.contains(QStringLiteral("a work (.zavik)")), qPrintable(file));
    QVERIFY2(file.contains(QStringLiteral("a folder of pictures")), qPrintable(file));
}

int main(int argc, char** argv)
{
    // The program's own application object, as the main routine makes it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TZavikApplication application(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
