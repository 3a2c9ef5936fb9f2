// Taking the points out: the coordinate file byte for byte, select-all and
// copy on the visible list, and the copy command following the assignment
// list.
#include "document/ZavikError.h"
#include "registration/CoordinateFile.h"
#include "support/DiskLimit.h"
#include "support/ErrorOf.h"
#include "support/MainWindowDriver.h"
#include "ui/ErrorBox.h"
#include "ui/Memo.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Drives the main window as a user would and checks what comes out of it: the bytes of a saved
// list, the clipboard text and whether copying is enabled. Clicked points fill both the comma list
// (Memo1) and the assignment list (Memo2), and the tab in front decides which of them save,
// select-all and copy act on. Saving goes through saveVisibleList, which answers the real file
// dialog, and bytesOf reads the result back. The window is opened before and closed after each
// test and data row.
class TestExport : public QObject, public MainWindowDriver {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void savedBytes_data();
    void savedBytes();
    void failedSaveKeepsTheOldFile();
    void selectAllThenOtherTabThenCopy();
    void copyWithoutSelectionKeepsTheClipboard();
    void copyFollowsTheAssignmentList();
    void wrappedLineIsOneLine();

private:
    // Saves the visible list through the real dialog; returns the dialog's
    // title and chosen filter.
    QStringList saveVisibleList(const QString& fileName)
    {
        QStringList seen;
        // Must be queued before the click: the click does not return while the modal dialog is
        // open, so the lambda runs inside the dialog's own event loop.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            seen << dialog->windowTitle() << dialog->selectedNameFilter();
            dialog->selectFile(fileName);
            // QFileDialog declares accept() protected; through the QDialog base it is public, and
            // the virtual call still runs the file dialog's version.
            static_cast<QDialog*>(dialog)->accept();
        });
        form->SpeedButton_CoordOpslaan->click();
        return seen;
    }
    QByteArray bytesOf(const QString& path)
    {
        QFile file(path);
        // The marker keeps a file that was never made apart from an empty one, which the "no
        // points" row expects.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

};

void TestExport::init()
{
    QVERIFY(openWindow());
}

void TestExport::cleanup()
{
    closeWindow();
}

void TestExport::savedBytes_data()
{
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<QString>("typed"); // into the comma list after the points
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QByteArray>("bytes");
    const QList<QPoint> three{{12, 7}, {100, 101}, {0, 199}};
    QTest::newRow("three points, comma list")
        << three << QString() << 0 << "TXT-bestanden (*.TXT)" << QByteArray("12,7\r\n100,101\r\n0,199\r\n");
    QTest::newRow("three points, assignment list")
        << three << QString() << 1 << "PAS-bestanden (*.PAS)"
        << QByteArray("Punten[0].X:=12;\r\nPunten[0].Y:=7;\r\nPunten[1].X:=100;\r\nPunten[1].Y:=101;\r\n"
                      "Punten[2].X:=0;\r\nPunten[2].Y:=199;\r\n");
    QTest::newRow("no points, assignment list") << QList<QPoint>{} << QString() << 1 << "PAS-bestanden (*.PAS)"
                                                << QByteArray();
    // The clicked point brings its own line end and the typed text gets none, so the file stops
    // right after "3,4".
    QTest::newRow("typed last line without Enter")
        << QList<QPoint>{{1, 2}} << "3,4" << 0 << "TXT-bestanden (*.TXT)" << QByteArray("1,2\r\n3,4");
    // Each é becomes the two bytes C3 A9, with no byte order mark in front.
    QTest::newRow("typed text beyond ASCII is UTF-8")
        << QList<QPoint>{} << QStringLiteral("hoek één") << 0 << "TXT-bestanden (*.TXT)"
        << QByteArray("hoek \xc3\xa9\xc3\xa9n");
}

void TestExport::savedBytes()
{
    QFETCH(QList<QPoint>, points);
    QFETCH(QString, typed);
    QFETCH(int, tab);
    QFETCH(QString, filter);
    QFETCH(QByteArray, bytes);
    for (const QPoint& p : points)
        clickAt(p);
    if (!typed.isEmpty()) {
        form->Memo1->moveCursor(QTextCursor::End);
        form->Memo1->insertPlainText(typed); // as typed, accents included

    }
    // The tab picks both the list that is written and the filter the dialog offers: 0 gives TXT, 1
    // gives PAS.
    form->PageControl1->setCurrentIndex(tab);
    // A name without extension is used as typed.
    const QString path = dir->filePath(QStringLiteral("punten"));
    const QStringList seen = saveVisibleList(path);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QCOMPARE(seen, (QStringList{QStringLiteral("Coördinaten opslaan"), filter}));
    QCOMPARE(bytesOf(path), bytes);
    // Exactly one file: no extension was added and no temporary file stayed behind.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("punten")});
}

void TestExport::failedSaveKeepsTheOldFile()
{
    const QString path = dir->filePath(QStringLiteral("oud.txt"));
    SaveCoordinateFile(QStringLiteral("1,1\r\n"), path);
    // A list longer than the disk takes: the disk "fills up" after 4 KB.
    QString lines;
    // One arg() fills both %1 marks. The 2000 lines come to 19780 characters, well past the 4096
    // limit.
    for (int i = 0; i < 2000; ++i)
        lines += QStringLiteral("%1,%1\r\n").arg(i);
    const QString message = ErrorOf([&] {
        // The limit object lives only inside the lambda, so it is gone before the checks below.
        DiskFillsAt full(4096);
        SaveCoordinateFile(lines, path);
    });
    QCOMPARE(message, QStringLiteral("Stream write error"));
    QCOMPARE(bytesOf(path), QByteArray("1,1\r\n"));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("oud.txt")});

    // Through the window: a file that cannot be made is the error box's.
    clickAt({5, 5});
    const QString nowhere = dir->filePath(QStringLiteral("geen/map/x.txt"));
    saveVisibleList(nowhere);
    QCOMPARE(errors, QStringList{QStringLiteral("Cannot create file %1.").arg(nowhere)});
    // A failed save leaves the list as it was.
    QCOMPARE(form->Memo1->text(), QStringLiteral("5,5\r\n"));
}

void TestExport::selectAllThenOtherTabThenCopy()
{
    clickAt({12, 7});
    clickAt({13, 8});
    // The assignment list has its own selection: its first line, as Shift+End
    // selects it.
    form->PageControl1->setCurrentIndex(1);
    QTextCursor cursor = form->Memo2->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    // textCursor() returns a copy, so the selection reaches the list only when it is set back.
    form->Memo2->setTextCursor(cursor);
    form->PageControl1->setCurrentIndex(0);
    QTest::mouseClick(form->SpeedButton_AllesSelecteren, Qt::LeftButton);
    QVERIFY(form->Memo1->hasFocus());
    // Qt puts U+2029 where a line ends in selected text; the last one shows that the selection
    // runs to the very end.
    QCOMPARE(form->Memo1->textCursor().selectedText(), QStringLiteral("12,7\u202913,8\u2029"));
    form->PageControl1->setCurrentIndex(1);
    QTest::mouseClick(form->SpeedButton_Kopieren, Qt::LeftButton);
    // Select-all on the comma list left this list's one-line selection alone, and copy takes the
    // selection of the list in front.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Punten[0].X:=12;"));
}

void TestExport::copyWithoutSelectionKeepsTheClipboard()
{
    clickAt({1, 1});
    QApplication::clipboard()->setText(QStringLiteral("al aanwezig"));
    // Moving without KeepAnchor drops any selection, so copy has nothing to take.
    form->Memo1->moveCursor(QTextCursor::End);
    form->Kopiren1Click();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("al aanwezig"));
}

void TestExport::copyFollowsTheAssignmentList()
{
    // Text typed into the comma list alone does not enable copying.
    form->Memo1->setFocus();
    QTest::keyClicks(form->Memo1, "5,5");
    // Memo1 now holds text while Memo2 is still empty, and the command goes by Memo2.
    QVERIFY(!form->Kopiren1->isEnabled());
    clickAt({2, 3});
    QVERIFY(form->Kopiren1->isEnabled());
    // Undoing the only point disables it; the next point enables it again.
    form->SpeedButton_OngedaanClick();
    QCOMPARE(form->Memo2->text(), QString());
    QVERIFY(!form->SpeedButton_Kopieren->isEnabled());
    clickAt({4, 4});
    QVERIFY(form->SpeedButton_Kopieren->isEnabled());
}

void TestExport::wrappedLineIsOneLine()
{
    // The narrow list wraps a long assignment line on the screen only.
    form->PageControl1->setCurrentIndex(1);
    form->Memo2->setFixedWidth(60);
    form->Randen1Click();
    form->state().BitmapWidth = 2000000;
    clickAt({150, 20});
    const QString line = QStringLiteral("Punten[0].X:=Left+150;");
    QVERIFY(form->Memo2->text().startsWith(line + QStringLiteral("\r\n")));
    form->SpeedButton_AllesSelecterenClick();
    form->SpeedButton_KopierenClick();
    // Copied text has a bare line feed where text() and the file have CR LF. A break at the wrap
    // would split the line and fail this check.
    QVERIFY(QApplication::clipboard()->text().startsWith(line + u'\n'));
    const QString path = dir->filePath(QStringLiteral("lang.pas"));
    saveVisibleList(path);
    QVERIFY(bytesOf(path).startsWith((line + QStringLiteral("\r\n")).toLatin1()));
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
