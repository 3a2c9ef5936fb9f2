// The work in the window: saved and opened again after moving with its
// picture, the picture gone or changed, a damaged work file; the caption's
// mark; the works "Wissen", "Nieuw", an open and a close replaced brought
// back; the
// autosave written, kept under disk faults and removed on a clean close,
// one per window; a left-behind autosave recovered, kept or removed.
#include "document/BmpFile.h"
#include "document/SafeFile.h"
#include "work/WorkFile.h"
#include "support/MainWindowDriver.h"
#include "support/ResourceLimit.h"
#include "ui/Memo.h"
#include "ui/QuestionBox.h"
#include "ui/SpinEdit.h"
#include "work/WorkAutosave.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <cerrno>

class TestWorkWindow : public QObject, public MainWindowDriver {
    Q_OBJECT
private slots:
    void init()
    {
        QDir(ZavikStateFolder()).removeRecursively();
        QVERIFY(openWindow(QSize(700, 500)));
        form->autosave().setDelays(20, 200);
    }
    void cleanup()
    {
        SetQuestionPresenter({});
        SetDiskFault({});
        closeWindow();
    }
    void savedWorkReopensAfterMovingWithItsPicture();
    void pictureGoneOrChanged();
    void pictureNamedAsLookedFor_data();
    void pictureNamedAsLookedFor();
    void damagedWorkChangesNothing();
    void saveKeepsWhatStandsThere_data();
    void saveKeepsWhatStandsThere();
    void replacedWorkComesBack_data();
    void replacedWorkComesBack();
    void autosaveIsWrittenKeptAndRemoved();
    void twoWindowsKeepTheirOwn();
    void leftBehindWorkIsOffered_data();
    void leftBehindWorkIsOffered();
    void recoveredWorkIsItsWorkFile();
    void unreadableLeftBehindIsToldOnce();
    void keptWorksAreChosen();
    void setPictureBroughtBackByAnotherCommandIsAutosaved();
    void twoWindowsOnOneWork();
    void longListOpensInProportion();
    void workBeyondTheLimitsIsSaidNotWritten();

private:
    QString photo(const QString& folder, int shade = 0)
    {
        TBitmap bitmap = TBitmap::Blank(120, 80);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                bitmap.image().setPixel(x, y, qRgb((x * 2 + shade) & 0xFF, y * 3, (x ^ y) & 0xFF));
        QDir().mkpath(folder);
        const QString path = folder + QLatin1String("/foto.bmp");
        SaveBmpFile(bitmap, path);
        return path;
    }
    void answerDialog(const QString& fileName)
    {
        QTimer::singleShot(0, this, [=] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->selectFile(fileName);
            static_cast<QDialog*>(dialog)->accept();
        });
    }
    // Two outlines, typed text: what a work is.
    void registerSome()
    {
        clickAt({10, 10});
        clickAt({60, 15});
        clickAt({40, 60});
        form->NieuweomtrekClick();
        clickAt({90, 20});
        clickAt({100, 50});
        form->Memo1->appendLine(QStringLiteral("getypt"));
    }
    struct Shown {
        QStringList comma, assignment;
        QImage picture;
        int outlines;
        bool operator==(const Shown&) const = default;
    };
    Shown shown() const
    {
        Shown s;
        for (int o = 0; o < form->session().outlineCount(); ++o) {
            s.comma << form->session().commaListOf(o).text();
            s.assignment << form->session().assignmentListOf(o).text();
        }
        s.picture = form->picture().image();
        s.outlines = form->session().outlineCount();
        return s;
    }
    QString title() const { return form->windowTitle(); }
    // Answers the chooser of kept works with its row, after reading its rows.
    void chooseKept(int row, QStringList* rows = nullptr)
    {
        QTimer::singleShot(0, this, [=] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            QCOMPARE(dialog->objectName(), QStringLiteral("VorigWerkDialog"));
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("ListBox_VorigWerk"));
            QVERIFY(list);
            if (rows)
                for (int i = 0; i < list->count(); ++i)
                    *rows << list->item(i)->text();
            list->setCurrentRow(row);
            dialog->findChild<QPushButton*>(QStringLiteral("Terughalen"))->click();
        });
    }
    // Leaves a copy of this window's autosave as the work of a program that
    // ended without closing.
    QString leaveBehind()
    {
        form->autosave().writeNow(); // the work as it is now
        const QString left = ZavikStateFolder() + QLatin1String("/autosave/1-1.zavik");
        QFile::copy(form->autosave().fileName(), left);
        return left;
    }
    // Answers the recovery offer with the button, after reading its first row.
    void answerRecovery(const QString& button, QString* row)
    {
        QTimer::singleShot(0, this, [=] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Werk herstellen"));
            if (auto* list = dialog->findChild<QListWidget*>(QStringLiteral("ListBox_Werken")))
                *row = list->item(0)->text();
            else if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("Onleesbaar")))
                *row = label->text();
            dialog->findChild<QPushButton*>(button)->click();
        });
    }
};

void TestWorkWindow::savedWorkReopensAfterMovingWithItsPicture()
{
    form->LoadPictureFile(photo(dir->filePath(QStringLiteral("eerst"))));
    registerSome();
    form->SpinEdit3->setValue(7);
    const Shown before = shown();
    QCOMPARE(title(), QStringLiteral("Zavik 1.5 : Coördinaten registreren"));
    answerDialog(dir->filePath(QStringLiteral("eerst/werk")));
    form->Werkopslaan1->trigger(); // unnamed: asks for a name, as "opslaan als"
    QVERIFY(errors.isEmpty());
    QVERIFY(QFile::exists(dir->filePath(QStringLiteral("eerst/werk.zavik"))));
    QCOMPARE(title(), QStringLiteral("werk.zavik - Zavik 1.5 : Coördinaten registreren"));
    clickAt({20, 70});
    QCOMPARE(title(), QStringLiteral("*werk.zavik - Zavik 1.5 : Coördinaten registreren"));
    form->Ongedaanmaken1->trigger();
    form->Werkopslaan1->trigger(); // named: saved without a question
    QCOMPARE(title(), QStringLiteral("werk.zavik - Zavik 1.5 : Coördinaten registreren"));

    // Work and picture move together; another picture is open meanwhile.
    QVERIFY(QDir().rename(dir->filePath(QStringLiteral("eerst")), dir->filePath(QStringLiteral("later"))));
    form->SpeedButton_NieuwClick();
    form->SpinEdit3->setValue(0);
    QVERIFY(form->OpenWorkFile(dir->filePath(QStringLiteral("later/werk.zavik"))));
    QVERIFY(errors.isEmpty());
    QVERIFY(shown() == before);
    QCOMPARE(form->document().fileName(), dir->filePath(QStringLiteral("later/foto.bmp")));
    QCOMPARE(form->SpinEdit3->value(), 7);
    QCOMPARE(form->session().currentOutline(), 1);
    QCOMPARE(form->Memo1->text(), before.comma[1]); // the tab shows the current outline's list
    // Clicks number on where they were.
    clickAt({110, 70});
    QVERIFY(form->Memo2->text().endsWith(QStringLiteral("Punten2[2].X:=117;\r\nPunten2[2].Y:=70;\r\n")));
}

void TestWorkWindow::pictureGoneOrChanged()
{
    const QString picture = photo(dir->filePath(QStringLiteral("a")));
    form->LoadPictureFile(picture);
    registerSome();
    answerDialog(dir->filePath(QStringLiteral("werk.zavik")));
    form->WerkopslaanalsClick();
    const QString work = dir->filePath(QStringLiteral("werk.zavik"));
    form->SpeedButton_NieuwClick();
    const Shown blank = shown();

    // Changed on disk (saved over, say): a warning; stopping changes nothing.
    photo(dir->filePath(QStringLiteral("a")), 50);
    QStringList asked;
    bool answer = false;
    SetQuestionPresenter([&](const QString& text) { asked << text; return answer; });
    QVERIFY(!form->OpenWorkFile(work));
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].contains(QStringLiteral("De afbeelding \"foto.bmp\" is veranderd sinds het werk is opgeslagen")),
             qPrintable(asked[0]));
    QVERIFY(shown() == blank);
    answer = true;
    QVERIFY(form->OpenWorkFile(work));
    QCOMPARE(form->session().outlineCount(), 2);

    // Gone: asked whether to look for it; stopping changes nothing.
    form->SpeedButton_NieuwClick();
    QVERIFY(QFile::remove(picture));
    asked.clear();
    answer = false;
    QVERIFY(!form->OpenWorkFile(work));
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].startsWith(QStringLiteral("De afbeelding \"foto.bmp\" van dit werk is niet te vinden")), qPrintable(asked[0]));
    QVERIFY(shown() == blank);
    // Looking for it: the file chosen is the picture.
    const QString elsewhere = photo(dir->filePath(QStringLiteral("b")), 50);
    answer = true;
    answerDialog(elsewhere);
    QVERIFY(form->OpenWorkFile(work));
    QCOMPARE(form->document().fileName(), elsewhere);
    QVERIFY(errors.isEmpty());
}

// A work names its picture by a path beside it, by where it was, or both:
// a picture not found names the paths tried; a file found that is no
// picture by its name says so (%1 is the folder of the work).
void TestWorkWindow::pictureNamedAsLookedFor_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("absolute");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("error");
    QTest::newRow("beside the work only") << "weg.bmp" << "" << "niet te vinden: niet op %1/weg.bmp.\n" << "";
    QTest::newRow("where it was only") << "" << "%1/elders/weg.bmp" << "niet te vinden: niet op %1/elders/weg.bmp.\n" << "";
    QTest::newRow("both") << "weg.bmp" << "%1/elders/weg.bmp"
                          << "niet te vinden: niet naast het werk en niet op %1/elders/weg.bmp.\n" << "";
    QTest::newRow("a file of no picture's name") << "" << "%1/passwd" << ""
                                                 << "%1/passwd is geen afbeelding: de naam eindigt niet op .bmp, .jpg, "
                                                    ".jpeg, .jpe, .png, .gif, .tif, .tiff of .webp.";
}

void TestWorkWindow::pictureNamedAsLookedFor()
{
    QFETCH(QString, relative);
    QFETCH(QString, absolute);
    QFETCH(QString, asked);
    QFETCH(QString, error);
    form->LoadPictureFile(photo(dir->path()));
    registerSome();
    const QString work = dir->filePath(QStringLiteral("werk.zavik"));
    answerDialog(work);
    form->WerkopslaanalsClick();
    QFile text(dir->filePath(QStringLiteral("passwd")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("root:x:0:0:root:/root:/bin/bash\n");
    text.close();
    QFile file(work);
    QVERIFY(file.open(QIODevice::ReadOnly));
    TWork named = ReadWork(file.readAll());
    file.close();
    named.relativePath = relative;
    named.absolutePath = absolute.arg(dir->path());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(WriteWork(named));
    file.close();
    form->SpeedButton_NieuwClick();
    QStringList questions;
    SetQuestionPresenter([&](const QString& question) {
        questions << question;
        return false;
    });
    form->OpenHandedFile(work); // as on the command line; a failure is one message
    QCOMPARE(questions.size(), asked.isEmpty() ? 0 : 1);
    if (!asked.isEmpty())
        QVERIFY2(questions[0].contains(asked.arg(dir->path())), qPrintable(questions[0]));
    QCOMPARE(errors, error.isEmpty() ? QStringList() : QStringList{error.arg(dir->path())});
}

void TestWorkWindow::damagedWorkChangesNothing()
{
    form->LoadPictureFile(photo(dir->path()));
    registerSome();
    const Shown before = shown();
    QFile file(dir->filePath(QStringLiteral("kapot.zavik")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"format\":\"Zavik werk\",\"version\":1,\"picture\":{\"kind\":\"blank\",");
    file.close();
    form->OpenHandedFile(file.fileName()); // as on the command line or by a drop
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(QStringLiteral("Geen bruikbaar werkbestand:")), qPrintable(errors[0]));
    QVERIFY(shown() == before);
    QVERIFY(form->workFileName().isEmpty());
}

void TestWorkWindow::saveKeepsWhatStandsThere_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("there");      // a file already there, by name
    QTest::addColumn<QByteArray>("content"); // its bytes ("work": a work)
    QTest::addColumn<bool>("answer");        // to "replace?", where asked
    QTest::addColumn<QString>("written");    // where the work lands, or nothing
    QTest::addColumn<QString>("error");
    QTest::newRow("the picture's own name") << "foto.bmp" << "" << QByteArray() << false << "foto.bmp.zavik" << "";
    QTest::newRow("another picture's name") << "ander.png" << "ander.png" << QByteArray("\x89PNG") << false << "ander.png.zavik" << "";
    QTest::newRow("a file that is no work") << "notities.zavik" << "notities.zavik" << QByteArray("mijn notities") << false << ""
                                            << "is geen werkbestand";
    QTest::newRow("a work, replaced") << "oud" << "oud.zavik" << QByteArray("work") << true << "oud.zavik" << "";
    QTest::newRow("a work, kept") << "oud.zavik" << "oud.zavik" << QByteArray("work") << false << "" << "";
}

void TestWorkWindow::saveKeepsWhatStandsThere()
{
    QFETCH(QString, typed);
    QFETCH(QString, there);
    QFETCH(QByteArray, content);
    QFETCH(bool, answer);
    QFETCH(QString, written);
    QFETCH(QString, error);
    const QString picture = photo(dir->path());
    QFile pictureFile(picture);
    QVERIFY(pictureFile.open(QIODevice::ReadOnly));
    const QByteArray pictureBytes = pictureFile.readAll();
    pictureFile.close();
    if (content == "work") {
        // Another work, saved earlier under that name.
        form->registerPoints({{1, 1}});
        answerDialog(dir->filePath(there));
        form->WerkopslaanalsClick();
        form->SpeedButton_NieuwClick();
        QFile f(dir->filePath(there));
        QVERIFY(f.open(QIODevice::ReadOnly));
        content = f.readAll();
    } else if (!there.isEmpty()) {
        QFile f(dir->filePath(there));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    form->LoadPictureFile(picture);
    registerSome();
    QStringList asked;
    SetQuestionPresenter([&](const QString& text) { asked << text; return answer; });
    answerDialog(dir->filePath(typed));
    form->Werkopslaanals1->trigger();

    QCOMPARE(errors.size(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty())
        QVERIFY2(errors[0].contains(error), qPrintable(errors[0]));
    // What stood there is untouched unless it was a work the user let go.
    if (!there.isEmpty() && written != there) {
        QFile f(dir->filePath(there));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }
    QCOMPARE(asked.size(), content.startsWith("{\"format\"") ? 1 : 0);
    pictureFile.open(QIODevice::ReadOnly);
    QCOMPARE(pictureFile.readAll(), pictureBytes);
    if (written.isEmpty()) {
        QVERIFY(form->workFileName().isEmpty());
        return;
    }
    QCOMPARE(form->workFileName(), dir->filePath(written));
    QVERIFY(ReadWorkFile(dir->filePath(written)).outlines.size() == 2);
}

void TestWorkWindow::replacedWorkComesBack_data()
{
    QTest::addColumn<int>("command");
    QTest::newRow("Wissen") << 0;
    QTest::newRow("Nieuw") << 1;
    QTest::newRow("open") << 2;
    QTest::newRow("close") << 3; // a clean close, then Zavik started again
}

void TestWorkWindow::replacedWorkComesBack()
{
    QFETCH(int, command);
    const QString picture = photo(dir->path());
    form->LoadPictureFile(picture);
    QVERIFY(!form->Vorigwerkterughalen1->isEnabled());
    registerSome();
    const Shown before = shown();
    if (command == 0)
        form->Cordinatenenlijnenwissen1->trigger();
    else if (command == 1)
        form->SpeedButton_NieuwClick();
    else if (command == 2)
        form->LoadPictureFile(picture);
    else {
        delete form;
        form = new TForm1;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }
    QCOMPARE(form->session().outlineCount(), 1);
    QVERIFY(form->Memo1->text().isEmpty());
    clickAt({5, 5}); // the work that replaced it, one point
    QVERIFY(form->Vorigwerkterughalen1->isEnabled());
    chooseKept(0);
    form->Vorigwerkterughalen1->trigger();
    QVERIFY(errors.isEmpty());
    QVERIFY(shown() == before);
    // What it replaced in turn is kept: using the command again swaps back.
    chooseKept(0);
    form->Vorigwerkterughalen1->trigger();
    QCOMPARE(form->Memo1->text(), QStringLiteral("5,5\r\n"));
}

void TestWorkWindow::autosaveIsWrittenKeptAndRemoved()
{
    TWorkAutosave& autosave = form->autosave();
    const QString file = autosave.fileName();
    QVERIFY(file.startsWith(ZavikStateFolder() + QLatin1String("/autosave/")));
    QVERIFY(!QFile::exists(file)); // nothing in the work: nothing written
    form->LoadPictureFile(photo(dir->path()));
    registerSome();
    QTRY_VERIFY(QFile::exists(file));
    autosave.waitForWrites();
    const auto read = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return ReadWork(f.readAll());
    };
    QTRY_COMPARE(read().outlines[0].commaText, form->session().commaListOf(0).text());
    QVERIFY(!form->workModified() || form->workFileName().isEmpty()); // autosave marks nothing saved

    // Every step of the disk failing: the previous autosave stays whole,
    // and the status bar says so once.
    for (const TDiskStep failing : {TDiskStep::Create, TDiskStep::Flush, TDiskStep::Sync, TDiskStep::Close, TDiskStep::Rename}) {
        const TWork kept = read();
        SetDiskFault([failing](TDiskStep step) { return step == failing ? EIO : 0; });
        const int done = autosave.writesDone();
        clickAt({30, 30});
        QTRY_VERIFY(autosave.writesDone() > done);
        autosave.waitForWrites();
        SetDiskFault({});
        QVERIFY(read() == kept);
        QVERIFY2(panel(7).startsWith(QStringLiteral("Automatisch opslaan mislukt")), qPrintable(panel(7)));
        // No temporary left beside it (NAME.XXXXXX); the lock is NAME.lock.
        const QStringList beside = QDir(ZavikStateFolder() + QLatin1String("/autosave")).entryList({QStringLiteral("*.zavik.*")}, QDir::Files);
        QCOMPARE(beside, QStringList{QFileInfo(file).fileName() + QLatin1String(".lock")});
    }
    clickAt({35, 30});
    QTRY_COMPARE(read().outlines[1].commaText, form->session().commaListOf(1).text());

    // A clean close takes the autosave and its lock along.
    closeWindow();
    QVERIFY(!QFile::exists(file));
    QVERIFY(!QFile::exists(file + QLatin1String(".lock")));
    QVERIFY(openWindow(QSize(700, 500)));
}

void TestWorkWindow::twoWindowsKeepTheirOwn()
{
    TForm1 other;
    QVERIFY(other.autosave().fileName() != form->autosave().fileName());
    // Neither takes the other's for left behind: both are locked.
    form->LoadPictureFile(photo(dir->path()));
    registerSome();
    other.autosave().setDelays(20, 200);
    other.registerPoints({{3, 3}, {9, 9}});
    QTRY_VERIFY(QFile::exists(form->autosave().fileName()) && QFile::exists(other.autosave().fileName()));
    QVERIFY(FindOrphanWorks().empty());
}

void TestWorkWindow::leftBehindWorkIsOffered_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Herstellen") << QStringLiteral("Herstellen");
    QTest::newRow("Later") << QStringLiteral("Later");
    QTest::newRow("Verwijderen") << QStringLiteral("Verwijderen");
}

void TestWorkWindow::leftBehindWorkIsOffered()
{
    QFETCH(QString, button);
    // A work another program wrote, which ended without closing: its file
    // without a lock held.
    form->LoadPictureFile(photo(dir->path()));
    registerSome();
    const Shown before = shown();
    const QString left = leaveBehind();
    QVERIFY(QFile::exists(left));
    form->SpeedButton_NieuwClick();
    form->autosave().waitForWrites();

    QString listed;
    QTimer::singleShot(0, this, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Werk herstellen"));
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("ListBox_Werken"));
        QCOMPARE(list->count(), 1);
        listed = list->item(0)->text();
        dialog->findChild<QPushButton*>(button)->click();
    });
    form->offerRecovery();
    QVERIFY2(listed.startsWith(QStringLiteral("foto.bmp \u2014 2 omtrekken, 5 punten \u2014 ")), qPrintable(listed));
    QVERIFY(errors.isEmpty());
    if (button == QLatin1String("Herstellen")) {
        QVERIFY(shown() == before);
        QVERIFY(!QFile::exists(left));
        QVERIFY(QFile::exists(form->autosave().fileName())); // held by this window now
        QVERIFY(form->workModified());
    } else {
        QCOMPARE(form->session().outlineCount(), 1);
        QCOMPARE(QFile::exists(left), button == QLatin1String("Later"));
        QVERIFY(!QFile::exists(left + QLatin1String(".lock")));
    }
}

void TestWorkWindow::recoveredWorkIsItsWorkFile()
{
    form->LoadPictureFile(photo(dir->path()));
    registerSome();
    const QString workFile = dir->filePath(QStringLiteral("werk.zavik"));
    answerDialog(workFile);
    form->Werkopslaan1->trigger();
    clickAt({20, 70}); // a change after the save, then the crash
    const Shown before = shown();
    const QString left = leaveBehind();
    form->SpeedButton_NieuwClick();
    QVERIFY(form->workFileName().isEmpty());

    QString row;
    answerRecovery(QStringLiteral("Herstellen"), &row);
    form->offerRecovery();
    QVERIFY2(row.startsWith(QStringLiteral("werk.zavik \u2014 2 omtrekken, 6 punten \u2014 ")), qPrintable(row));
    QVERIFY(errors.isEmpty());
    QVERIFY(shown() == before);
    // That work, unsaved: its file named, marked, and Ctrl+S writes it there
    // without asking.
    QCOMPARE(form->workFileName(), workFile);
    QCOMPARE(title(), QStringLiteral("*werk.zavik - Zavik 1.5 : Coördinaten registreren"));
    QVERIFY(ReadWorkFile(workFile).pointCount() == 5);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTest::keyClick(form->ScrollBox1, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(errors.isEmpty());
    QCOMPARE(title(), QStringLiteral("werk.zavik - Zavik 1.5 : Coördinaten registreren"));
    QCOMPARE(ReadWorkFile(workFile).pointCount(), 6);
    QVERIFY(!QFile::exists(left));
    // Kept, it is that work file too, listed by its picture.
    form->SpeedButton_NieuwClick();
    QStringList rows;
    chooseKept(0, &rows);
    form->Vorigwerkterughalen1->trigger();
    QVERIFY2(rows.value(0).startsWith(QStringLiteral("foto.bmp (werk.zavik) \u2014 2 omtrekken, 6 punten")), qPrintable(rows.value(0)));
    QCOMPARE(form->workFileName(), workFile);
}

void TestWorkWindow::unreadableLeftBehindIsToldOnce()
{
    QVERIFY(QDir().mkpath(ZavikStateFolder() + QLatin1String("/autosave")));
    QFile file(ZavikStateFolder() + QLatin1String("/autosave/1-1.zavik"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(300LL << 20)); // sparse: 300 MB that cost no disk
    file.close();
    QString told;
    answerRecovery(QStringLiteral("OK"), &told);
    form->offerRecovery();
    QVERIFY2(told.contains(QStringLiteral("onleesbaar/1-1.zavik (300,0 MB): Geen bruikbaar werkbestand: groter dan 256 MB")),
             qPrintable(told));
    // Not again: the next start offers nothing and asks nothing.
    bool shownAgain = false;
    QTimer::singleShot(0, this, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            shownAgain = true;
            dialog->close();
        }
    });
    form->offerRecovery();
    QTest::qWait(10);
    QVERIFY(!shownAgain);
}

void TestWorkWindow::keptWorksAreChosen()
{
    // Three works replaced by "Wissen", one after another: 1, 2 and 3 points.
    form->LoadPictureFile(photo(dir->path()));
    for (int n = 1; n <= 3; ++n) {
        for (int i = 0; i < n; ++i)
            clickAt({10 + 20 * i, 10 * n});
        form->Cordinatenenlijnenwissen1->trigger();
    }
    clickAt({100, 70}); // the work now: one point
    QStringList rows;
    chooseKept(2, &rows); // the oldest
    form->Vorigwerkterughalen1->trigger();
    QVERIFY(errors.isEmpty());
    QCOMPARE(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const int points = 3 - i; // newest first
        QVERIFY2(rows[i].startsWith(QStringLiteral("foto.bmp \u2014 1 omtrek, %1 %2 \u2014 ").arg(points).arg(points == 1 ? "punt" : "punten")),
                 qPrintable(rows[i]));
    }
    QCOMPARE(form->Memo1->text(), QStringLiteral("10,10\r\n"));
    // The work it replaced is kept in turn, newest; the one brought back is
    // no longer among them.
    rows.clear();
    chooseKept(0, &rows);
    form->Vorigwerkterughalen1->trigger();
    QCOMPARE(rows.size(), 3);
    QVERIFY(rows[0].contains(QStringLiteral("1 punt \u2014")));
    QVERIFY(rows[1].contains(QStringLiteral("3 punten")) && rows[2].contains(QStringLiteral("2 punten")));
    QCOMPARE(form->Memo1->text(), QStringLiteral("100,70\r\n"));
    // Cancelled: nothing changes.
    QTimer::singleShot(0, this, [] { QApplication::activeModalWidget()->findChild<QPushButton*>(QStringLiteral("Annuleren"))->click(); });
    form->Vorigwerkterughalen1->trigger();
    QCOMPARE(form->Memo1->text(), QStringLiteral("100,70\r\n"));
}

void TestWorkWindow::setPictureBroughtBackByAnotherCommandIsAutosaved()
{
    // A folder's picture with work, left for another picture: its work is
    // written to its own file and kept.
    const QString folder = dir->filePath(QStringLiteral("map"));
    const QString picture = photo(folder);
    form->openSet(folder);
    QCOMPARE(form->setPicture(), 0);
    clickAt({10, 10});
    clickAt({30, 10});
    form->LoadPictureFile(photo(dir->filePath(QStringLiteral("elders"))));
    const auto autosaved = [&] {
        form->autosave().waitForWrites();
        QFile f(form->autosave().fileName());
        return f.open(QIODevice::ReadOnly) ? ReadWork(f.readAll()).outlines[0].commaText : QString();
    };
    // The same picture opened again by Bitmap openen, or its kept work
    // brought back, is no longer the folder's picture, whose work file
    // this window has let go: what is done to it goes into the autosave,
    // so that a kill loses no more of it than of any other work.
    form->LoadPictureFile(picture);
    clickAt({50, 50});
    QTRY_COMPARE(autosaved(), QStringLiteral("50,50\r\n"));
    chooseKept(0); // the folder's picture's work, kept when it was left
    form->Vorigwerkterughalen1->trigger();
    QCOMPARE(form->Memo1->text(), QStringLiteral("10,10\r\n30,10\r\n"));
    clickAt({60, 60});
    QTRY_COMPARE(autosaved(), QStringLiteral("10,10\r\n30,10\r\n60,60\r\n"));
    QVERIFY(errors.isEmpty());
}

void TestWorkWindow::twoWindowsOnOneWork()
{
    const QString picture = photo(dir->path());
    form->LoadPictureFile(picture);
    registerSome();
    const QString workFile = dir->filePath(QStringLiteral("werk.zavik"));
    answerDialog(workFile);
    form->Werkopslaan1->trigger();
    {
        TForm1 other;
        other.show();
        QVERIFY(other.OpenWorkFile(workFile));
        QVERIFY(other.workReadOnly());
        QCOMPARE(other.windowTitle(), QStringLiteral("werk.zavik (alleen lezen) - Zavik 1.5 : Coördinaten registreren"));
        // Its Ctrl+S asks for another name; the work's own is refused.
        other.registerPoints({{7, 7}});
        SetQuestionPresenter([](const QString&) { return true; }); // "replace?": yes
        answerDialog(workFile);
        other.Werkopslaan1->trigger();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QStringLiteral("is open in een ander venster")), qPrintable(errors[0]));
        QCOMPARE(ReadWorkFile(workFile).pointCount(), 5);
        const QString copy = dir->filePath(QStringLiteral("kopie.zavik"));
        answerDialog(copy);
        other.Werkopslaan1->trigger();
        QCOMPARE(other.workFileName(), copy);
        QVERIFY(!other.workReadOnly());
        QCOMPARE(ReadWorkFile(copy).pointCount(), 6);
        // The first window saves on as before.
        clickAt({20, 70});
        form->Werkopslaan1->trigger();
        QCOMPARE(ReadWorkFile(workFile).pointCount(), 6);
    }
    // Once the first window lets it go, another opens it to write.
    form->SpeedButton_NieuwClick();
    TForm1 third;
    QVERIFY(third.OpenWorkFile(workFile));
    QVERIFY(!third.workReadOnly());
}

void TestWorkWindow::longListOpensInProportion()
{
    // 40 MB of comma list in 100,000 long lines: each line end once moved
    // the rest of the text (hours); in one pass it takes a second or two.
    TWork work;
    work.width = 200;
    work.height = 200;
    TWorkOutline outline;
    outline.name = QStringLiteral("Punten");
    const QString line = QString(198, u'7') + QLatin1String("\r\n");
    outline.commaText.reserve(line.size() * 100000);
    for (int i = 0; i < 100000; ++i)
        outline.commaText += line;
    work.outlines.push_back(outline);
    const QString file = dir->filePath(QStringLiteral("lang.zavik"));
    const QByteArray bytes = WriteWork(work);
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    {
        const ResourceLimit limit(qint64(2) << 30, 60);
        QVERIFY(form->OpenWorkFile(file));
    }
    QCOMPARE(form->Memo1->document()->blockCount(), 100001);
    QCOMPARE(form->session().commaListOf(0).text(), outline.commaText);
}

void TestWorkWindow::workBeyondTheLimitsIsSaidNotWritten()
{
    form->LoadPictureFile(photo(dir->path()));
    registerSome();
    form->autosave().writeNow();
    const TWork autosaved = ReadWorkFile(form->autosave().fileName());
    // More typed text than a work file keeps: control characters, six bytes
    // each in the file.
    const QString line = QString(99, QChar(1)) + u'\n';
    QString text;
    for (qint64 i = 0; i <= WorkFileMaxTextBytes / (6 * 99); ++i)
        text += line;
    form->Memo1->setPlainText(text);
    QTRY_VERIFY2_WITH_TIMEOUT(panel(7).startsWith(QStringLiteral("Automatisch opslaan mislukt (Het werk is te groot voor een werkbestand: "
                                                    "de lijsten houden meer dan 64 MB tekst")),
                 qPrintable(panel(7)), 60000);
    QVERIFY(ReadWorkFile(form->autosave().fileName()) == autosaved); // the last one that fitted stays
    answerDialog(dir->filePath(QStringLiteral("te-groot.zavik")));
    form->Werkopslaan1->trigger();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(QStringLiteral("Het werk is te groot voor een werkbestand")), qPrintable(errors[0]));
    QVERIFY(!QFile::exists(dir->filePath(QStringLiteral("te-groot.zavik"))));
    QVERIFY(form->workFileName().isEmpty());
}

QTEST_MAIN(TestWorkWindow)
#include "tst_workwindow.moc"
