// Every way Zavik writes a file, with the disk failing at each step of the
// save in turn (no space, an I/O error, no access; or a short write): the old
// file stays byte for byte, or stays absent; no temporary is left; the error
// is the save's message; the next save without a fault writes the file. And
// in the window: the picture, the lists and the file name stay as they were.
#include "document/Bitmap.h"
#include "document/BmpFile.h"
#include "document/PictureFile.h"
#include "document/SafeFile.h"
#include "document/ZavikError.h"
#include "exchange/OutlineExport.h"
#include "registration/CoordinateFile.h"
#include "support/BmpBuilder.h"
#include "support/ErrorOf.h"
#include "support/MainWindowDriver.h"
#include "ui/Memo.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTimer>
#include <cerrno>
#include <functional>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A photo-like bitmap big enough that a save writes several buffers.
TBitmap Picture(int w, int h)
{
    TBitmap bitmap = TBitmap::Blank(w, h);
    for (int y = 0; y < h; ++y) {
        uchar* row = bitmap.image().scanLine(y);
        for (int x = 0; x < 3 * w; ++x)
            row[x] = uchar((x * 7 + y * 13) ^ (x * y));
    }
    return bitmap;
}

using TSave = std::function<void(const QString& path)>;

// Fails the step numbered `failAt` (counting every step the hook is asked
// about) with `error`, and counts the steps.
struct TFaultAt {
    TFaultAt(int at, int e) : failAt(at), error(e) {}
    int failAt;
    int error;
    int asked = 0;
    QList<TDiskStep> steps;
    int operator()(TDiskStep step)
    {
        steps.append(step);
        return asked++ == failAt ? error : 0;
    }
};

QList<TDiskStep> StepsOf(const TSave& save, const QString& path)
{
    auto counter = std::make_shared<TFaultAt>(-1, 0);
    SetDiskFault([counter](TDiskStep step) { return (*counter)(step); });
    save(path);
    SetDiskFault({});
    return counter->steps;
}

} // namespace

class TestSaveFaults : public QObject, public MainWindowDriver {
    Q_OBJECT
private slots:
    void cleanup() { SetDiskFault({}); }
    void everySaveUnderEveryFault_data();
    void everySaveUnderEveryFault();
    void namesThatCannotBeWritten();
    void theWindowKeepsItsStateAfterAFailedSave();
};

void TestSaveFaults::everySaveUnderEveryFault_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<TSave>("save");
    QTest::addColumn<bool>("oldFile");
    static const TBitmap photo = Picture(300, 250); // 225 KB as BMP: four buffers
    // An 8-bit palette file, as a file of that kind is written back.
    static const TBitmap palette = [] {
        BmpFields f;
        f.width = 500;
        f.height = 300;
        f.bitCount = 8;
        for (int i = 0; i < 256; ++i)
            f.palette.append(qRgb(i, 255 - i, i / 2));
        QList<QByteArray> rows;
        for (int y = 0; y < f.height; ++y) {
            QByteArray row;
            for (int x = 0; x < f.width; ++x)
                row.append(char((x + y) & 0xFF));
            rows.append(row);
        }
        f.pixels = Rows(rows);
        QByteArray bytes = BuildBmp(f);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return ReadBmp(buffer);
    }();
    const QString list = [] {
        QString text;
        for (int i = 0; i < 9000; ++i)
            text += QStringLiteral("%1,%2\r\n").arg(i % 640).arg(i / 3);
        return text;
    }();
    const QList<TPoint> points = ParseCommaList(list);
    const QList<std::pair<QString, TSave>> paths = {
        {"picture.bmp", [](const QString& p) { SavePictureFile(photo, p); }},
        {"palette.bmp", [](const QString& p) { SavePictureFile(palette, p); }},
        {"picture.png", [](const QString& p) { SavePictureFile(photo, p); }},
        {"komma.txt", [list](const QString& p) { SaveCoordinateFile(list, p); }},
    };
    for (const auto& [name, save] : paths)
        for (const bool old : {true, false})
            QTest::addRow("%s, %s", qPrintable(name), old ? "over an old file" : "new") << name << save << old;
    // Every export format, as the export command writes it.
    for (const TOutlineFormatInfo& info : OutlineFormats()) {
        const QString text = WriteOutline(info.format, points, QSize(640, 3000));
        const QString name = QStringLiteral("export.") + QLatin1String(info.name);
        QTest::addRow("%s, over an old file", qPrintable(name))
            << name << TSave([text](const QString& p) { SaveCoordinateFile(text, p); }) << true;
    }
}

void TestSaveFaults::everySaveUnderEveryFault()
{
    QFETCH(QString, name);
    QFETCH(TSave, save);
    QFETCH(bool, oldFile);
    QTemporaryDir reference;
    QTemporaryDir work;
    const QString expectedPath = reference.filePath(name);
    save(expectedPath);
    const QByteArray expected = ReadAll(expectedPath);
    QVERIFY(!expected.isEmpty());

    const QString path = work.filePath(name);
    const QByteArray old = "the old file, which must survive";
    const auto setUp = [&] {
        QFile::remove(path);
        if (oldFile)
            WriteFile(path, old);
    };
    setUp();
    const QList<TDiskStep> steps = StepsOf(save, path);
    QCOMPARE(ReadAll(path), expected);
    QCOMPARE(steps.count(TDiskStep::Create), 1);
    QCOMPARE(steps.count(TDiskStep::Rename), 1);
    QVERIFY(steps.count(TDiskStep::Write) + steps.count(TDiskStep::Flush) >= 1);

    int faults = 0;
    for (int at = 0; at < steps.size(); ++at) {
        for (const int error : {ENOSPC, EIO, EACCES}) {
            setUp();
            auto fault = std::make_shared<TFaultAt>(at, error);
            SetDiskFault([fault](TDiskStep step) { return (*fault)(step); });
            const QString message = ErrorOf([&] { save(path); });
            SetDiskFault({});
            const QString where = QStringLiteral("step %1 of %2, errno %3").arg(at).arg(steps.size()).arg(error);
            QVERIFY2(message == QStringLiteral("Stream write error") || message.startsWith("Cannot create file"),
                     qPrintable(where + ": " + message));
            if (oldFile)
                QVERIFY2(ReadAll(path) == old, qPrintable(where));
            else
                QVERIFY2(!QFile::exists(path), qPrintable(where));
            // No temporary left beside it.
            QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::Hidden).size(), oldFile ? 1 : 0);
            ++faults;
        }
        // A short write is no failure: the rest follows.
        if (steps[at] == TDiskStep::Write || steps[at] == TDiskStep::Flush) {
            setUp();
            auto shortWrite = std::make_shared<TFaultAt>(at, ShortWrite);
            SetDiskFault([shortWrite](TDiskStep step) { return (*shortWrite)(step); });
            save(path);
            SetDiskFault({});
            QCOMPARE(ReadAll(path), expected);
        }
    }
    // And after all that, a save with no fault writes the file.
    setUp();
    save(path);
    QCOMPARE(ReadAll(path), expected);
    qInfo("%s: %lld steps, %d faults injected", qPrintable(name), qlonglong(steps.size()), faults);
}

void TestSaveFaults::namesThatCannotBeWritten()
{
    QTemporaryDir work;
    const TBitmap photo = Picture(20, 10);
    // A name that is a folder, a path through a missing folder.
    QVERIFY(QDir(work.path()).mkdir("folder"));
    QCOMPARE(ErrorOf([&] { SavePictureFile(photo, work.filePath("folder")); }),
             QStringLiteral("Cannot create file %1").arg(work.filePath("folder")));
    const QString missing = work.filePath("missing/picture.bmp");
    QCOMPARE(ErrorOf([&] { SaveCoordinateFile(QStringLiteral("1,2\r\n"), missing); }),
             QStringLiteral("Cannot create file %1").arg(missing));
    QVERIFY(!QFile::exists(work.filePath("missing")));
    // A folder that cannot be written (root may write anyway).
    QVERIFY(QDir(work.path()).mkdir("locked"));
    QFile::setPermissions(work.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString locked = work.filePath("locked/list.txt");
    if (::geteuid() != 0) {
        QCOMPARE(ErrorOf([&] { SaveCoordinateFile(QStringLiteral("1,2\r\n"), locked); }),
                 QStringLiteral("Cannot create file %1").arg(locked));
        QVERIFY(QDir(work.filePath("locked")).isEmpty());
    }
    QFile::setPermissions(work.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestSaveFaults::theWindowKeepsItsStateAfterAFailedSave()
{
    QVERIFY(openWindow(QSize(700, 500)));
    for (const QPoint p : {QPoint(10, 10), QPoint(60, 15), QPoint(30, 50)})
        clickAt(p);
    const QString pictureName = dir->filePath("saved.bmp");
    const QString listName = dir->filePath("saved.txt");
    WriteFile(pictureName, "old picture");
    WriteFile(listName, "old list");
    const QImage picture = form->picture().image().copy();
    const QString comma = form->Memo1->text();
    const QString pairs = form->Memo2->text();
    const QString documentName = form->document().fileName();

    const auto answer = [this](const QString& fileName) {
        QTimer::singleShot(0, this, [fileName] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->selectFile(fileName);
            static_cast<QDialog*>(dialog)->accept();
        });
    };
    // The disk is full at the first write of each save.
    SetDiskFault([](TDiskStep step) { return step == TDiskStep::Write || step == TDiskStep::Flush ? ENOSPC : 0; });
    answer(pictureName);
    form->Bitmapopslaanals1->trigger();
    answer(listName);
    form->Cordinatenopslaanals1->trigger();
    SetDiskFault({});
    // The error box's text, its full stop added.
    QCOMPARE(errors, (QStringList{QStringLiteral("Stream write error."), QStringLiteral("Stream write error.")}));
    QCOMPARE(ReadAll(pictureName), QByteArray("old picture"));
    QCOMPARE(ReadAll(listName), QByteArray("old list"));
    QCOMPARE(form->picture().image(), picture);
    QCOMPARE(form->Memo1->text(), comma);
    QCOMPARE(form->Memo2->text(), pairs);
    QCOMPARE(form->document().fileName(), documentName);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // With room again, both are written.
    answer(pictureName);
    form->Bitmapopslaanals1->trigger();
    answer(listName);
    form->Cordinatenopslaanals1->trigger();
    QCOMPARE(errors.size(), 2);
    QVERIFY(ReadAll(pictureName).startsWith("BM"));
    QCOMPARE(QString::fromLatin1(ReadAll(listName)), comma);
    closeWindow();
}

QTEST_MAIN(TestSaveFaults)
#include "tst_savefaults.moc"
