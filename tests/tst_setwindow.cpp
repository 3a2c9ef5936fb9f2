// A folder of pictures in the window: opened by its command and by name,
// next and previous (buttons, keys, the list, the filter) with each
// picture's work kept and shown again, the ends said, done marks and their
// count, two windows on one folder, the set's exports and imports asked
// once, and kill -9 during random moves and clicks across the pictures
// losing nothing of any picture but the last two seconds of the one shown.
#include "document/PngFile.h"
#include "document/SafeFile.h"
#include "support/ErrorOf.h"
#include "support/MainWindowDriver.h"
#include "ui/QuestionBox.h"
#include "work/PictureSet.h"
#include "work/SetExchange.h"
#include "work/WorkAutosave.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <csignal>

namespace {

QByteArray FileHash(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return "none";
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

} // namespace

class TestSetWindow : public QObject, public MainWindowDriver {
    Q_OBJECT

    // Pictures of their own look each, two of them with spaces and letters
    // beyond ASCII in their names.
    QString makeSet(const QString& name = QStringLiteral("map"), int count = 4)
    {
        const QString folder = dir->filePath(name);
        QDir().mkpath(folder);
        const QStringList names{QStringLiteral("foto 1.png"), QStringLiteral("foto 2.png"), QStringLiteral("foto 10 ë.png"),
                                QStringLiteral("zee 3.png"), QStringLiteral("zz 4.png"), QStringLiteral("zz 5.png")};
        for (int i = 0; i < count; ++i) {
            TBitmap bitmap = TBitmap::Blank(160 + 10 * i, 120);
            for (int y = 0; y < bitmap.height(); ++y)
                for (int x = 0; x < bitmap.width(); ++x)
                    bitmap.image().setPixel(x, y, qRgb((x * (i + 1)) & 0xFF, y * 2, (x ^ y ^ (i * 40)) & 0xFF));
            SavePngFile(bitmap, folder + u'/' + names[i]);
        }
        return folder;
    }
    QString shownFile() const { return QFileInfo(form->document().fileName()).fileName(); }
    int points() const
    {
        int n = 0;
        for (int o = 0; o < form->session().outlineCount(); ++o)
            n += form->session().outlineAt(o).size();
        return n;
    }
    QListWidget* list() const { return form->ListBox_Afbeeldingen; }
    void answerSave(const QString& fileName)
    {
        QTimer::singleShot(0, this, [=] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->selectFile(fileName);
            static_cast<QDialog*>(dialog)->accept();
        });
    }

private slots:
    void init()
    {
        QDir(ZavikStateFolder()).removeRecursively();
        QSettings().clear();
        QVERIFY(openWindow(QSize(1000, 700)));
    }
    void cleanup()
    {
        SetChoicePresenter({});
        closeWindow();
    }

    void nextAndPreviousKeepEachWork()
    {
        const QString folder = makeSet();
        form->OpenHandedFile(folder); // zavik FOLDER, or a folder dropped
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QVERIFY(form->DockAfbeeldingen->isVisible());
        QCOMPARE(list()->count(), 4);
        QVERIFY(list()->item(0)->text().startsWith(QLatin1String("foto 1.png")));
        QVERIFY(list()->item(2)->text().startsWith(QStringLiteral("foto 10 ë.png"))); // numbers by value
        QCOMPARE(shownFile(), QStringLiteral("foto 1.png"));

        // Three points on the first, two on the second.
        clickAt({10, 10});
        clickAt({60, 15});
        clickAt({40, 60});
        form->Volgendeafbeelding1->trigger();
        QCOMPARE(shownFile(), QStringLiteral("foto 2.png"));
        QCOMPARE(points(), 0);
        QCOMPARE(form->session().zoomMapping(), TZoomMapping(1));
        form->waitForSetWrites();
        const TWork first = ReadWorkFile(folder + QStringLiteral("/foto 1.png.zavik"));
        QCOMPARE(first.pointCount(), 3);
        QCOMPARE(first.relativePath, QStringLiteral("foto 1.png"));
        clickAt({20, 20});
        clickAt({80, 90});
        QVERIFY(list()->item(0)->text().contains(QLatin1String("1 omtrek")));

        // Back by the key: the first with its points and lines.
        QTest::keyClick(form, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(shownFile(), QStringLiteral("foto 1.png"));
        QCOMPARE(points(), 3);
        QCOMPARE(form->session().commaListOf(0).text(), first.outlines[0].commaText);
        // At the first: it stays, and says so.
        form->Vorigeafbeelding1->trigger();
        QCOMPARE(shownFile(), QStringLiteral("foto 1.png"));
        QVERIFY(panel(7).contains(QLatin1String("eerste")));
        // A row of the list; the last one stays too.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(list()->item(3)).center());
        QCOMPARE(shownFile(), QStringLiteral("zee 3.png"));
        QTest::keyClick(form, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(shownFile(), QStringLiteral("zee 3.png"));
        QVERIFY(panel(7).contains(QLatin1String("laatste")));
        // The filter: next goes to the next row it shows.
        form->Edit_Afbeeldingenfilter->setText(QStringLiteral("foto"));
        QVERIFY(list()->item(3)->isHidden());
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(list()->item(0)).center());
        form->Volgendeafbeelding1->trigger();
        QCOMPARE(shownFile(), QStringLiteral("foto 2.png"));
        QCOMPARE(points(), 2);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));

        // Closed and opened again: every work as it was left.
        delete form;
        form = new TForm1;
        form->resize(1000, 700);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        form->openSet(folder);
        QCOMPARE(shownFile(), QStringLiteral("foto 2.png")); // where the user was
        QCOMPARE(points(), 2);
    }

    void aWorkSavedAMomentAfterAChange()
    {
        const QString folder = makeSet();
        form->openSet(folder);
        clickAt({10, 10});
        clickAt({50, 50});
        // Not written at once, written once the user pauses, the caption's
        // mark gone with it.
        QVERIFY(form->windowTitle().startsWith(u'*'));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + QStringLiteral("/foto 1.png.zavik")), 3000);
        form->waitForSetWrites();
        QCOMPARE(ReadWorkFile(folder + QStringLiteral("/foto 1.png.zavik")).pointCount(), 2);
        // The autosave of the state folder holds nothing of the set's.
        form->autosave().writeNow();
        QVERIFY(FindOrphanWorks().empty());
        QVERIFY(!QFile::exists(form->autosave().fileName()));
        // Every point taken back: the picture has no work again.
        form->Cordinatenenlijnenwissen1->trigger();
        form->Volgendeafbeelding1->trigger();
        form->waitForSetWrites();
        QVERIFY(!QFile::exists(folder + QStringLiteral("/foto 1.png.zavik")));
    }

    void backBeforeItsWorkIsWritten()
    {
        // The writer slowed down: a picture left and shown again at once is
        // read after its last write, never from the file as it was before.
        const QString folder = makeSet();
        form->openSet(folder);
        clickAt({12, 16});
        clickAt({40, 30});
        SetDiskFault([](TDiskStep) {
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                QThread::msleep(100);
            return 0;
        });
        form->Volgendeafbeelding1->trigger();
        form->Vorigeafbeelding1->trigger();
        SetDiskFault({});
        QCOMPARE(points(), 2);
        clickAt({60, 60});
        form->Volgendeafbeelding1->trigger();
        form->waitForSetWrites();
        QCOMPARE(ReadWorkFile(folder + QStringLiteral("/foto 1.png.zavik")).pointCount(), 3);
    }

    void leftByAnotherCommand()
    {
        // "Nieuwe bitmap" or "Bitmap openen" leaves the set's picture with
        // its work kept; the set goes on from it.
        const QString folder = makeSet();
        form->openSet(folder);
        clickAt({12, 16});
        form->Nieuwebitmap1->trigger();
        QVERIFY(!form->inSet());
        QCOMPARE(ReadWorkFile(folder + QStringLiteral("/foto 1.png.zavik")).pointCount(), 1);
        clickAt({5, 5}); // the new bitmap's, no picture's of the set
        // Back to the picture it left: still this window's to write.
        form->showSetPicture(0);
        QVERIFY(form->setPictureWritable());
        QCOMPARE(points(), 1);
        form->Nieuwebitmap1->trigger();
        form->Volgendeafbeelding1->trigger();
        QCOMPARE(shownFile(), QStringLiteral("foto 2.png"));
        form->openSet(folder);
        QCOMPARE(shownFile(), QStringLiteral("foto 2.png"));
        form->Vorigeafbeelding1->trigger();
        QCOMPARE(points(), 1);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    }

    void doneMarks()
    {
        const QString folder = makeSet();
        form->openSet(folder);
        QCOMPARE(form->Label_Klaar->text(), QStringLiteral("0 van 4 klaar"));
        QVERIFY(form->Klaar1->isCheckable());
        form->Klaar1->trigger();
        QVERIFY(form->Klaar1->isChecked());
        QCOMPARE(form->Label_Klaar->text(), QStringLiteral("1 van 4 klaar"));
        QVERIFY(list()->item(0)->text().contains(QLatin1String("klaar")));
        form->Volgendeafbeelding1->trigger();
        QVERIFY(!form->Klaar1->isChecked());
        form->Klaar1->trigger();
        form->Vorigeafbeelding1->trigger();
        QVERIFY(form->Klaar1->isChecked());
        form->Klaar1->trigger(); // taken back
        QCOMPARE(form->Label_Klaar->text(), QStringLiteral("1 van 4 klaar"));
        const TPictureSet set(folder);
        QVERIFY(!set.isDone(0));
        QVERIFY(set.isDone(1));
    }

    void twoWindowsOnOneFolder()
    {
        const QString folder = makeSet();
        form->openSet(folder);
        clickAt({10, 10});
        clickAt({30, 30});
        // A second window on the same picture: shown, its changes not saved.
        TForm1 second;
        second.resize(1000, 700);
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        second.openSet(folder);
        QCOMPARE(second.setPicture(), 0);
        QVERIFY(!second.setPictureWritable());
        QVERIFY(second.StatusBar1->panelText(7).contains(QLatin1String("ander venster")));
        QVERIFY(second.ListBox_Afbeeldingen->item(0)->text().contains(QLatin1String("ander venster")));
        second.registerPoints({TPoint{5, 5}, TPoint{70, 5}, TPoint{70, 70}}, true);
        second.Volgendeafbeelding1->trigger();
        second.waitForSetWrites();
        form->Volgendeafbeelding1->trigger(); // both on the second picture now: the first window's
        form->waitForSetWrites();
        QCOMPARE(ReadWorkFile(folder + QStringLiteral("/foto 1.png.zavik")).pointCount(), 2);
        QVERIFY(second.setPictureWritable());
        QVERIFY(!form->setPictureWritable());
        // Back on the first, now free: the second window's to write.
        second.Vorigeafbeelding1->trigger();
        QVERIFY(second.setPictureWritable());
        QCOMPARE(second.session().outlineAt(0).size(), 2);
        second.registerPoints({TPoint{100, 100}});
        second.Volgendeafbeelding1->trigger();
        second.waitForSetWrites();
        QCOMPARE(ReadWorkFile(folder + QStringLiteral("/foto 1.png.zavik")).pointCount(), 3);
    }

    void exportAndImportFromTheWindow()
    {
        const QString folder = makeSet();
        form->openSet(folder);
        clickAt({10, 10});
        clickAt({60, 10});
        clickAt({60, 60});
        form->OmtreksluitenClick();
        form->Volgendeafbeelding1->trigger();
        clickAt({20, 20});
        clickAt({90, 20});
        clickAt({90, 80});
        form->OmtreksluitenClick();
        QStringList said;
        SetChoicePresenter([&](const QString& text) {
            said << text;
            return 0;
        });
        const QString coco = dir->filePath(QStringLiteral("alles.json"));
        answerSave(coco);
        form->Mapexporteren1->findChild<QAction*>(QStringLiteral("Mapexporteren_coco"))->trigger();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].contains(QLatin1String("2 afbeeldingen, 2 omtrekken")), qPrintable(said[0]));
        const QJsonObject exported = QJsonDocument::fromJson([&] {
                                         QFile f(coco);
                                         f.open(QIODevice::ReadOnly);
                                         return f.readAll();
                                     }())
                                         .object();
        QCOMPARE(exported[QLatin1String("images")].toArray().size(), 4);

        // Never over a picture of the set; an earlier COCO file replaced
        // only when the user says so.
        const QByteArray picture = [&] {
            QFile f(folder + QStringLiteral("/foto 1.png"));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        answerSave(folder + QStringLiteral("/foto 1.png"));
        form->Mapexporteren1->findChild<QAction*>(QStringLiteral("Mapexporteren_coco"))->trigger();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QLatin1String("geen COCO-bestand")), qPrintable(errors[0]));
        errors.clear();
        QFile f(folder + QStringLiteral("/foto 1.png"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), picture);
        QStringList asked;
        SetQuestionPresenter([&](const QString& text) {
            asked << text;
            return false;
        });
        {
            QFile c(coco);
            QVERIFY(c.open(QIODevice::WriteOnly));
            c.write("{\"images\": [], \"annotations\": []}");
        }
        answerSave(coco);
        form->Mapexporteren1->findChild<QAction*>(QStringLiteral("Mapexporteren_coco"))->trigger();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(said.size(), 1); // nothing exported
        QCOMPARE(QFileInfo(coco).size(), qint64(33));
        SetQuestionPresenter({});
        {
            QFile c(coco);
            QVERIFY(c.open(QIODevice::WriteOnly));
            c.write(QJsonDocument(exported).toJson());
        }

        // Into the same set again: the pictures have work, asked once; the
        // picture shown takes what came in too.
        answerSave(coco);
        form->Mapimporteren1->trigger();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QCOMPARE(said.size(), 3);
        QVERIFY(said[1].contains(QLatin1String("2 afbeeldingen van de map hebben al werk")));
        QVERIFY(said[2].contains(QLatin1String("2 afbeeldingen, 2 omtrekken")));
        QCOMPARE(shownFile(), QStringLiteral("foto 2.png"));
        QCOMPARE(form->session().outlineCount(), 2); // added beside its own
        form->Vorigeafbeelding1->trigger();
        QCOMPARE(form->session().outlineCount(), 2);
    }

    void labelsLookAlikeOnEveryPicture()
    {
        // A label's colour is the set file's, on every picture: one given
        // there is kept, one met first joins with the next colour.
        const QString folder = makeSet();
        QFile f(folder + QStringLiteral("/zavik-set.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"format\": \"Zavik map\", \"version\": 1, \"labels\": [{\"name\": \"cup\", \"color\": \"#0000ff\"}],"
                " \"done\": [], \"settings\": {\"subfolders\": false, \"works\": \"beside\"}}");
        f.close();
        form->openSet(folder);
        const auto near = [](QRgb a, QRgb b) {
            return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) < 60;
        };
        const auto line = [this](int y, const QString& label) {
            if (points() > 0)
                form->NieuweomtrekClick();
            clickAt({20, y});
            clickAt({100, y});
            if (!label.isEmpty())
                labelOutline(label);
        };
        const QRgb cup = 0x0000ff, saucer = SetLabelColor(1);
        line(30, QStringLiteral("saucer"));
        line(60, QStringLiteral("cup"));
        QCOMPARE(TPictureSet(folder).labelIndex(QStringLiteral("saucer")), 1);
        QVERIFY(near(shownAt({60, 30}), saucer));
        QVERIFY(near(shownAt({60, 60}), cup));
        // The next picture's first outline, a cup: blue, not the palette's
        // first colour that the first outline of a picture has.
        // An outline without a label is never taken for one of them,
        // though its own place in the palette has the set's second colour.
        form->Volgendeafbeelding1->trigger();
        line(40, QStringLiteral("cup"));
        line(60, QString());
        line(80, QStringLiteral("saucer"));
        QVERIFY(near(shownAt({60, 40}), cup));
        QVERIFY(near(shownAt({60, 80}), saucer));
        QVERIFY(!near(shownAt({60, 60}), saucer) && !near(shownAt({60, 60}), cup));
        form->Vorigeafbeelding1->trigger();
        QCOMPARE(form->session().outlineCount(), 2);
        QVERIFY(near(shownAt({60, 30}), saucer));
        QVERIFY(near(shownAt({60, 60}), cup));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    }

    void aDamagedSetFileChangesNothing()
    {
        const QString folder = makeSet();
        QFile f(folder + QStringLiteral("/zavik-set.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"format\": \"Zavik map\", \"version\": 1, \"labels\": 7}");
        f.close();
        const QString before = form->document().fileName();
        form->OpenHandedFile(folder);
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].contains(QLatin1String("labels is geen lijst")));
        QVERIFY(!form->DockAfbeeldingen->isVisible());
        QCOMPARE(form->document().fileName(), before);
    }

    // The program killed (SIGKILL) at random moments while it moves and
    // clicks across the pictures: every picture it left has its work exactly
    // as it was left, the one shown has a work that reads, the last one
    // written for it or newer.
    void killedLosesNothingOfAnotherPicture()
    {
        QRandomGenerator random(4242);
        constexpr int Rounds = 5;
        for (int round = 1; round <= Rounds; ++round) {
            const QString folder = makeSet(QStringLiteral("kill%1").arg(round), 6);
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ZAVIK_SET_CHILD"), QString::number(round));
            env.insert(QStringLiteral("ZAVIK_SET_FOLDER"), folder);
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childUntilKilled")});
            QVERIFY(child.waitForStarted());
            QByteArray said;
            QElapsedTimer waited;
            waited.start();
            while (said.count("left") < 4 && waited.elapsed() < 60000 && child.state() == QProcess::Running) {
                child.waitForReadyRead(100);
                said += child.readAllStandardOutput();
            }
            QTest::qWait(int(random.bounded(800)));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished());
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            said += child.readAllStandardOutput();
            // Per picture, what it was left with; the one shown at the end.
            QMap<QString, QByteArray> left;
            QString shown;
            for (const QByteArray& line : said.split('\n')) {
                const QList<QByteArray> words = line.split(' ');
                if (words.size() == 3 && words[0] == "left")
                    left[QString::fromUtf8(QByteArray::fromPercentEncoding(words[1]))] = words[2];
                if (words.size() == 2 && words[0] == "shown")
                    shown = QString::fromUtf8(QByteArray::fromPercentEncoding(words[1]));
            }
            QVERIFY2(left.size() >= 2, said.constData());
            for (auto it = left.cbegin(); it != left.cend(); ++it) {
                if (it.key() == shown)
                    continue;
                QCOMPARE(FileHash(folder + u'/' + it.key() + QLatin1String(".zavik")), it.value());
            }
            if (QFile::exists(folder + u'/' + shown + QLatin1String(".zavik")))
                QCOMPARE(ErrorOf([&] { ReadWorkFile(folder + u'/' + shown + QLatin1String(".zavik")); }), QStringLiteral("(no error)"));
            // Opened again, the set goes on where it was (or where it was
            // going when it was killed), with that picture's work.
            form->openSet(folder);
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
            const QString work = folder + u'/' + shownFile() + QLatin1String(".zavik");
            QCOMPARE(points(), QFile::exists(work) ? ReadWorkFile(work).pointCount() : 0);
        }
    }

    // What killedLosesNothingOfAnotherPicture kills: moves and clicks at
    // random, saying each picture it leaves with its work file's hash.
    void childUntilKilled()
    {
        const QByteArray seed = qgetenv("ZAVIK_SET_CHILD");
        if (seed.isEmpty())
            QSKIP("run by killedLosesNothingOfAnotherPicture, to be killed");
        form->openSet(qEnvironmentVariable("ZAVIK_SET_FOLDER"));
        QRandomGenerator random(seed.toUInt());
        const auto say = [](const char* what, const QString& name, const QByteArray& hash = {}) {
            std::printf("%s %s%s\n", what, name.toUtf8().toPercentEncoding().constData(), hash.isEmpty() ? "" : (" " + hash).constData());
            std::fflush(stdout);
        };
        say("shown", shownFile());
        QElapsedTimer running;
        running.start();
        while (running.elapsed() < 120000) {
            const int what = int(random.bounded(10));
            if (what < 6) {
                clickAt({int(random.bounded(150)), int(random.bounded(110))});
            } else {
                const QString leaving = shownFile();
                const int to = int(random.bounded(form->pictureSet()->count()));
                if (what == 6)
                    form->Volgendeafbeelding1->trigger();
                else if (what == 7)
                    form->Vorigeafbeelding1->trigger();
                else
                    form->showSetPicture(to);
                if (shownFile() != leaving) {
                    form->waitForSetWrites();
                    say("left", leaving, FileHash(form->pictureSet()->folder() + u'/' + leaving + QLatin1String(".zavik")));
                    say("shown", shownFile());
                }
            }
            QTest::qWait(int(random.bounded(40)));
        }
        QFAIL("not killed");
    }
};

QTEST_MAIN(TestSetWindow)
#include "tst_setwindow.moc"
