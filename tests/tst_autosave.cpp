// The autosave folder without widgets: a folder that cannot be made or
// locked is said, and tried again until it can; a lock whose process id has
// been given to another program since is told stale by its start; an
// autosave that cannot be read is set aside once, with its size, never
// read again; what a killed write left half-written goes; a work file open
// in one window is known to another; every work kept is kept, newest first.
#include "support/DiskLimit.h"
#include "work/WorkAutosave.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {

TWork SomeWork()
{
    TWork work;
    work.width = 50;
    work.height = 40;
    TWorkOutline outline;
    outline.name = QStringLiteral("Punten");
    TOutlinePoint p;
    p.at = {3, 4};
    outline.points = {p};
    outline.commaText = QStringLiteral("3,4\r\n");
    outline.assignmentText = QStringLiteral("Punten[0].X:=3;\r\nPunten[0].Y:=4;\r\n");
    work.outlines = {outline};
    return work;
}

QString Autosaves()
{
    return ZavikStateFolder() + QLatin1String("/autosave");
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestAutosave : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        state = std::make_unique<QTemporaryDir>();
        qputenv("XDG_STATE_HOME", state->path().toLocal8Bit());
    }
    void unusableFolderIsSaidAndTriedAgain_data();
    void unusableFolderIsSaidAndTriedAgain();
    void reusedProcessIdIsToldByItsStart();
    void unreadableAutosaveIsSetAsideOnce_data();
    void unreadableAutosaveIsSetAsideOnce();
    void workFileOpenInAnotherWindow();
    void halfWrittenTemporariesGoWithTheirProgram();
    void worksKeptInOneMillisecondAreAllKept();

private:
    std::unique_ptr<QTemporaryDir> state;
};

void TestAutosave::unusableFolderIsSaidAndTriedAgain_data()
{
    QTest::addColumn<QString>("blocked"); // what stands in the way: a file there, or a state folder elsewhere
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("the state folder a file") << "zavik" << false;
    QTest::newRow("autosave a file") << "zavik/autosave" << false;
    QTest::newRow("state in /dev/null") << "/dev/null" << false;
    QTest::newRow("disk full at start") << "" << true;
}

void TestAutosave::unusableFolderIsSaidAndTriedAgain()
{
    QFETCH(QString, blocked);
    QFETCH(bool, diskFull);
    if (blocked.startsWith(u'/')) {
        qputenv("XDG_STATE_HOME", blocked.toLocal8Bit());
    } else if (!blocked.isEmpty()) {
        QDir().mkpath(QFileInfo(state->filePath(blocked)).absolutePath());
        Write(state->filePath(blocked), "in de weg");
    }
    std::unique_ptr<TWorkAutosave> autosave;
    {
        std::optional<DiskFillsAt> full;
        if (diskFull)
            full.emplace(0);
        autosave = std::make_unique<TWorkAutosave>([] { return SomeWork(); });
    }
    autosave->setDelays(10, 50);
    QSignalSpy failed(autosave.get(), &TWorkAutosave::failed);
    // Said at start, once the window listens, and not again at every change.
    QTRY_COMPARE(failed.count(), 1);
    QVERIFY2(failed[0][0].toString().contains(QLatin1String("kan niet")), qPrintable(failed[0][0].toString()));
    QVERIFY(autosave->fileName().isEmpty());
    autosave->changed();
    QTest::qWait(100);
    QCOMPARE(failed.count(), 1);

    // Once the way is clear, the next change is written.
    qputenv("XDG_STATE_HOME", state->path().toLocal8Bit());
    if (!blocked.isEmpty() && !blocked.startsWith(u'/'))
        QVERIFY(QFile::remove(state->filePath(blocked)));
    QSignalSpy written(autosave.get(), &TWorkAutosave::written);
    autosave->changed();
    QTRY_COMPARE(written.count(), 1);
    QVERIFY(autosave->fileName().startsWith(Autosaves()));
    QVERIFY(ReadWorkFile(autosave->fileName()) == SomeWork());
}

void TestAutosave::reusedProcessIdIsToldByItsStart()
{
    // A program that crashed left its work and its lock; its process id now
    // belongs to another program of the same name (here: this one, alive).
    // The lock records this process's id, host and name: only the start in
    // the autosave's name tells it is not the program that wrote it.
    QVERIFY(QDir().mkpath(Autosaves()));
    const qint64 started = ProcessStart(getpid());
    QVERIFY(started > 0);
    QByteArray lockText;
    {
        QLockFile model(state->filePath(QStringLiteral("model.lock")));
        QVERIFY(model.tryLock(0));
        QFile f(state->filePath(QStringLiteral("model.lock")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        lockText = f.readAll();
    }
    const QByteArray work = WriteWork(SomeWork());
    const auto leave = [&](qint64 start) {
        const QString name = QStringLiteral("%1/%2-%3-1.zavik").arg(Autosaves()).arg(getpid()).arg(start);
        Write(name, work);
        Write(name + QLatin1String(".lock"), lockText);
        return name;
    };
    const QString crashed = leave(started - 500); // five seconds before this process
    QVERIFY(LockIsStale(crashed + QLatin1String(".lock"), started - 500));
    std::vector<TOrphanWork> orphans = FindOrphanWorks();
    QCOMPARE(orphans.size(), size_t(1));
    QCOMPARE(orphans[0].fileName, crashed);
    orphans.clear();
    QVERIFY(QFile::remove(crashed));

    // The same lock with this process's own start is this program's: not offered.
    const QString living = leave(started);
    QVERIFY(!LockIsStale(living + QLatin1String(".lock"), started));
    QVERIFY(FindOrphanWorks().empty());
    QVERIFY(QFile::exists(living + QLatin1String(".lock")));
}

void TestAutosave::unreadableAutosaveIsSetAsideOnce_data()
{
    QTest::addColumn<QByteArray>("content"); // "huge": a file over the cap
    QTest::addColumn<QString>("reason");
    QTest::newRow("over the cap") << QByteArray("huge") << "groter dan 256 MB";
    QTest::newRow("damaged") << QByteArray("{\"format\": \"Zavik werk\", \"vers") << "Geen bruikbaar werkbestand";
    QTest::newRow("newer") << QByteArray("{\"format\": \"Zavik werk\", \"version\": 99}") << "nieuwere Zavik";
}

void TestAutosave::unreadableAutosaveIsSetAsideOnce()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QVERIFY(QDir().mkpath(Autosaves()));
    const QString left = Autosaves() + QLatin1String("/1-1.zavik");
    qint64 bytes = content.size();
    if (content == "huge") {
        // Sparse: it costs no disk, and reading it would cost 256 MB and more.
        QFile file(left);
        QVERIFY(file.open(QIODevice::WriteOnly));
        bytes = WorkFileMaxBytes + 1;
        QVERIFY(file.resize(bytes));
    } else {
        Write(left, content);
    }
    std::vector<TUnreadableWork> setAside;
    QVERIFY(FindOrphanWorks(&setAside).empty());
    QCOMPARE(setAside.size(), size_t(1));
    QCOMPARE(setAside[0].bytes, bytes);
    QVERIFY2(setAside[0].reason.contains(reason), qPrintable(setAside[0].reason));
    QVERIFY(!QFile::exists(left));
    QVERIFY(!QFile::exists(left + QLatin1String(".lock")));
    QVERIFY(setAside[0].fileName.startsWith(Autosaves() + QLatin1String("/onleesbaar/")));
    QCOMPARE(QFileInfo(setAside[0].fileName).size(), bytes);
    // The next start neither reads it nor tells it again.
    setAside.clear();
    QVERIFY(FindOrphanWorks(&setAside).empty());
    QVERIFY(setAside.empty());
}

void TestAutosave::workFileOpenInAnotherWindow()
{
    const QString workFile = state->filePath(QStringLiteral("werk.zavik"));
    Write(workFile, WriteWork(SomeWork()));
    auto first = std::make_unique<TWorkAutosave>([] { return SomeWork(); });
    TWorkAutosave second([] { return SomeWork(); });
    QVERIFY(!second.openElsewhere(workFile));
    first->setWorkFile(workFile);
    QVERIFY(second.openElsewhere(workFile));
    QVERIFY(second.openElsewhere(state->path() + QLatin1String("/./werk.zavik"))); // the same file by another path
    QVERIFY(!first->openElsewhere(workFile));                                        // its own is not elsewhere
    first->setWorkFile(QString());
    QVERIFY(!second.openElsewhere(workFile));
    first->setWorkFile(workFile);
    first.reset(); // closed
    QVERIFY(!second.openElsewhere(workFile));
}

void TestAutosave::halfWrittenTemporariesGoWithTheirProgram()
{
    // Killed in the middle of a write: the work of the write before, and
    // the temporary of the one under way; killed before its first write: a
    // lock and a temporary. Each could be the size of a work, at every crash.
    QVERIFY(QDir().mkpath(Autosaves()));
    const QString written = Autosaves() + QLatin1String("/1-1.zavik");
    Write(written, WriteWork(SomeWork()));
    Write(written + QLatin1String(".a1B2c3"), "{\"format\": \"Zavik we");
    const QString never = Autosaves() + QLatin1String("/2-2.zavik");
    Write(never + QLatin1String(".x9Y8z7"), "{");
    // Its lock, of a process long gone.
    Write(never + QLatin1String(".lock"), "2147483646\nzavik\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    // A living window's temporary stays.
    TWorkAutosave living([] { return SomeWork(); });
    Write(living.fileName() + QLatin1String(".q1W2e3"), "{");

    std::vector<TOrphanWork> orphans = FindOrphanWorks();
    QCOMPARE(orphans.size(), size_t(1));
    QCOMPARE(orphans[0].fileName, written);
    QVERIFY(!QFile::exists(written + QLatin1String(".a1B2c3")));
    QVERIFY(!QFile::exists(never + QLatin1String(".x9Y8z7")));
    QVERIFY(QFile::exists(living.fileName() + QLatin1String(".q1W2e3")));
}

void TestAutosave::worksKeptInOneMillisecondAreAllKept()
{
    // Kept one after another without a pause, most of them within one
    // millisecond: each has a file of its own, listed newest first.
    TWork work = SomeWork();
    for (int n = 1; n <= 5; ++n) {
        work.outlines[0].points.resize(size_t(n), work.outlines[0].points[0]);
        TKeptWorks::keep(work);
    }
    const std::vector<TWorkSummary> kept = TKeptWorks::list();
    QCOMPARE(int(kept.size()), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(kept[size_t(i)].points, 5 - i);
}

QTEST_GUILESS_MAIN(TestAutosave)
#include "tst_autosave.moc"
