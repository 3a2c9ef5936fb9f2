// What a user can type or drop at the edges: names with spaces, other
// scripts, very long names; a file that goes or changes between the dialog
// and the read; a picture of one pixel and one past the size cap; a typed
// comma list of 100,000 lines exported. Each ends in a clear message or a
// correct result, and none loses anything.
#include "document/Bitmap.h"
#include "document/BmpFile.h"
#include "registration/CoordinateFile.h"
#include "support/BmpBuilder.h"
#include "support/MainWindowDriver.h"
#include "ui/Memo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

class TestBadInput : public QObject, public MainWindowDriver {
    Q_OBJECT
private slots:
    void init() { QVERIFY(openWindow(QSize(700, 500))); }
    void cleanup() { closeWindow(); }
    void namesOfEveryKind_data();
    void namesOfEveryKind();
    void namesTooLong();
    void aFileGoneOrChangedAfterTheDialog();
    void onePixelAndPastTheCap();
    void aHundredThousandTypedLinesExported();

private:
    // Answers the next modal file dialog with a file name.
    void answer(const QString& fileName)
    {
        QTimer::singleShot(0, this, [fileName] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->selectFile(fileName);
            static_cast<QDialog*>(dialog)->accept();
        });
    }
    // As the open command runs it: an error goes to the error box.
    void open(const QString& path)
    {
        RunGuarded([&] { form->LoadPictureFile(path); });
    }
    QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString writeBmp(const QString& name, int w, int h)
    {
        const QString path = dir->filePath(name);
        SaveBmpFile(TBitmap::Blank(w, h), path);
        return path;
    }
    // What must not change when a command fails.
    struct TState {
        QString comma, pairs, name;
        QImage picture;
        int points;
        bool operator==(const TState&) const = default;
    };
    TState state() const
    {
        return {form->Memo1->text(), form->Memo2->text(), form->document().fileName(), form->picture().image(),
                form->state().PointIndex};
    }
};

void TestBadInput::namesOfEveryKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("spaces and a quote") << QStringLiteral("mijn foto's van 2026.bmp");
    QTest::newRow("other scripts") << QStringLiteral("café ☕ 写真 ñandú.bmp");
    QTest::newRow("a leading dash") << QStringLiteral("-n.bmp");
    QTest::newRow("250 bytes") << QString(246, u'a') + QStringLiteral(".bmp");
}

void TestBadInput::namesOfEveryKind()
{
    QFETCH(QString, name);
    const QString path = writeBmp(name, 40, 30);
    form->LoadPictureFile(path);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QCOMPARE(form->document().fileName(), path);
    QCOMPARE(form->state().BitmapWidth, 40);
    clickAt(QPoint(5, 6));
    clickAt(QPoint(20, 12));

    // Saved under a name of the same kind, picture and list alike.
    const QString picture = dir->filePath(QStringLiteral("kopie ") + name.right(200));
    answer(picture);
    form->Bitmapopslaanals1->trigger();
    const QString list = dir->filePath(name.left(200) + QStringLiteral(" lijst.txt"));
    answer(list);
    form->Cordinatenopslaanals1->trigger();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QCOMPARE(ReadBmpFile(picture).image(), form->picture().image());
    QCOMPARE(QString::fromUtf8(read(list)), form->Memo1->text());
}

void TestBadInput::namesTooLong()
{
    // One byte past what a file system takes for a name.
    const QString tooLong = dir->filePath(QString(252, u'b') + QStringLiteral(".bmp"));
    clickAt(QPoint(5, 6));
    const TState before = state();
    open(tooLong);
    QCOMPARE(errors, QStringList{QStringLiteral("Cannot open file %1.").arg(tooLong)});
    QVERIFY(state() == before);
    // Saved as the command saves once the dialog has given the name (the
    // dialog itself may not take a name that long).
    errors.clear();
    RunGuarded([&] { SaveCoordinateFile(form->Memo1->text(), tooLong); });
    QCOMPARE(errors, QStringList{QStringLiteral("Cannot create file %1.").arg(tooLong)});
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    QVERIFY(state() == before);
}

void TestBadInput::aFileGoneOrChangedAfterTheDialog()
{
    const QString first = writeBmp(QStringLiteral("eerste.bmp"), 60, 40);
    form->LoadPictureFile(first);
    clickAt(QPoint(5, 6));
    clickAt(QPoint(30, 20));
    const TState before = state();

    // Chosen, then gone before it is read.
    const QString gone = writeBmp(QStringLiteral("weg.bmp"), 50, 50);
    QFile::remove(gone);
    open(gone);
    QCOMPARE(errors, QStringList{QStringLiteral("Cannot open file %1.").arg(gone)});
    QVERIFY(state() == before);

    // Chosen, then overwritten by something that is no picture, or cut
    // short inside its header.
    const QString changed = writeBmp(QStringLiteral("veranderd.bmp"), 50, 50);
    for (const QByteArray& bytes : {QByteArray("not a picture at all"), read(changed).left(20)}) {
        errors.clear();
        QFile file(changed);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        open(changed);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(!errors[0].isEmpty(), "a message");
        QVERIFY(state() == before);
    }
}

void TestBadInput::onePixelAndPastTheCap()
{
    // One pixel: it opens, and its one point registers.
    form->LoadPictureFile(writeBmp(QStringLiteral("punt.bmp"), 1, 1));
    form->Randen1->trigger(); // edge-relative lines too
    clickAt(QPoint(0, 0));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QCOMPARE(form->Memo1->text(), QStringLiteral("0,0\r\n"));
    QCOMPARE(form->Memo2->text(), QStringLiteral("Punten[0].X:=Left+0;\r\nPunten[0].Y:=Top+0;\r\n"));

    // A header that claims more pixels than a bitmap may have: a message,
    // and nothing changes (no memory is asked for first).
    const TState before = state();
    BmpFields f;
    f.width = 16385;
    f.height = 16384;
    f.bitCount = 24;
    const QString huge = dir->filePath(QStringLiteral("te groot.bmp"));
    QFile file(huge);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(BuildBmp(f));
    file.close();
    open(huge);
    QCOMPARE(errors.size(), 1);
    QVERIFY(!errors[0].isEmpty());
    QVERIFY(state() == before);
}

void TestBadInput::aHundredThousandTypedLinesExported()
{
    QString typed;
    for (int i = 0; i < 100000; ++i)
        typed += QStringLiteral("%1,%2\r\n").arg(i % 1000).arg(i / 100);
    form->Memo1->setPlainText(typed); // pasted into the comma list
    const QString json = dir->filePath(QStringLiteral("omtrek.json"));
    answer(json);
    form->exportOutline(TOutlineFormat::Json);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    const QJsonArray points = QJsonDocument::fromJson(read(json)).object().value("points").toArray();
    QCOMPARE(points.size(), 100000);
    QCOMPARE(points[99999].toArray(), (QJsonArray{999, 999}));

    // A bad last line: its number, and nothing written (no dialog either).
    form->Memo1->setPlainText(typed + QStringLiteral("12;13"));
    const QByteArray written = read(json);
    RunGuarded([&] { form->exportOutline(TOutlineFormat::Json); });
    QCOMPARE(errors, QStringList{QStringLiteral("Regel 100001 is geen punt x,y: 12;13.")});
    QCOMPARE(read(json), written);
}

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
