#include "work/WorkAutosave.h"

#include "document/SafeFile.h"
#include "document/ZavikError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <atomic>

QString ZavikStateFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QLatin1String("/.local/state");
    return state + QLatin1String("/zavik");
}

namespace {

QString AutosaveFolder()
{
    return ZavikStateFolder() + QLatin1String("/autosave");
}

void WriteWorkFile(const QString& fileName, const QByteArray& bytes)
{
    SaveThroughTemporary(TFilePath(fileName), [&](QIODevice& device) { WriteAll(device, bytes.constData(), bytes.size()); });
}

} // namespace

TWorkAutosave::TWorkAutosave(TCapture capture, QObject* parent) : QObject(parent), m_capture(std::move(capture))
{
    QDir().mkpath(AutosaveFolder());
    // One file per window: the process and a number of its own; the lock
    // says the file is this program's while it runs.
    static std::atomic<int> windows{0};
    for (int attempt = 0; attempt < 100 && !m_lock; ++attempt) {
        const QString name = QStringLiteral("%1/%2-%3.zavik")
                                 .arg(AutosaveFolder())
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(++windows);
        auto lock = std::make_unique<QLockFile>(name + QLatin1String(".lock"));
        lock->setStaleLockTime(0); // stale only when its program is gone, however long a window is open
        if (lock->tryLock(0)) {
            m_fileName = name;
            m_lock = std::move(lock);
        }
    }
    m_quiet.setSingleShot(true);
    m_longest.setSingleShot(true);
    setDelays(2000, 30000);
    connect(&m_quiet, &QTimer::timeout, this, &TWorkAutosave::writeInBackground);
    connect(&m_longest, &QTimer::timeout, this, &TWorkAutosave::writeInBackground);
    m_pool.setMaxThreadCount(1);
}

TWorkAutosave::~TWorkAutosave()
{
    m_pool.waitForDone();
    if (m_lock) {
        QFile::remove(m_fileName);
        m_lock->unlock();
    }
}

void TWorkAutosave::setDelays(int quietMs, int longestMs)
{
    m_quiet.setInterval(quietMs);
    m_longest.setInterval(longestMs);
}

void TWorkAutosave::changed()
{
    if (!m_lock)
        return;
    m_quiet.start();
    if (!m_longest.isActive())
        m_longest.start();
}

void TWorkAutosave::writeInBackground()
{
    m_quiet.stop();
    m_longest.stop();
    if (m_writing)
        m_pending = true;
    else
        startWrite();
}

void TWorkAutosave::startWrite()
{
    m_writing = true;
    m_pending = false;
    // Captured here, on the window's thread: the points and the lists' text
    // as they are now. The rest is the writer's.
    auto work = std::make_shared<TWork>(m_capture());
    const QString fileName = m_fileName;
    m_pool.start([this, work, fileName] {
        QString error;
        try {
            if (work->hasContent())
                WriteWorkFile(fileName, WriteWork(*work));
            else if (QFile::exists(fileName) && !QFile::remove(fileName))
                error = QStringLiteral("Cannot remove file %1").arg(fileName);
        } catch (const ZavikError& e) {
            error = e.message();
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("Out of memory");
        }
        QMetaObject::invokeMethod(this, [this, error] { writeFinished(error); }, Qt::QueuedConnection);
    });
}

void TWorkAutosave::writeFinished(const QString& error)
{
    m_writing = false;
    ++m_writesDone;
    if (error.isEmpty()) {
        m_failureSaid = false;
        emit written();
    } else if (!m_failureSaid) {
        m_failureSaid = true;
        emit failed(error);
    }
    if (m_pending)
        startWrite();
}

void TWorkAutosave::waitForWrites()
{
    m_pool.waitForDone();
    QCoreApplication::sendPostedEvents(this);
}

void TWorkAutosave::writeNow()
{
    if (!m_lock)
        return;
    waitForWrites();
    m_quiet.stop();
    m_longest.stop();
    startWrite();
    waitForWrites();
}

std::vector<TOrphanWork> FindOrphanWorks()
{
    std::vector<TOrphanWork> orphans;
    // A stale lock without its work (the program ended before it wrote one,
    // or while it offered another's) is litter: taken, it goes.
    const QDir folder(AutosaveFolder());
    for (const QString& lockName : folder.entryList({QStringLiteral("*.zavik.lock")}, QDir::Files)) {
        const QString work = folder.filePath(lockName.chopped(5));
        if (QFile::exists(work))
            continue;
        QLockFile lock(folder.filePath(lockName));
        lock.setStaleLockTime(0);
        if (lock.tryLock(0))
            lock.unlock();
    }
    const QFileInfoList files = QDir(AutosaveFolder()).entryInfoList({QStringLiteral("*.zavik")}, QDir::Files, QDir::Time);
    for (const QFileInfo& info : files) {
        auto lock = std::make_shared<QLockFile>(info.absoluteFilePath() + QLatin1String(".lock"));
        lock->setStaleLockTime(0);
        // Taken only when its program is gone (a stale lock is removed and
        // taken); a running program keeps its own.
        if (!lock->tryLock(0))
            continue;
        QFile file(info.absoluteFilePath());
        if (info.size() > WorkFileMaxBytes || !file.open(QIODevice::ReadOnly))
            continue;
        try {
            const TWork work = ReadWork(file.readAll());
            TOrphanWork orphan;
            orphan.fileName = info.absoluteFilePath();
            orphan.lock = lock;
            orphan.pictureName = work.blank
                ? QStringLiteral("Nieuwe bitmap %1 x %2").arg(work.width).arg(work.height)
                : QFileInfo(work.absolutePath).fileName();
            orphan.outlines = int(work.outlines.size());
            orphan.points = work.pointCount();
            orphan.saved = info.lastModified();
            orphans.push_back(std::move(orphan));
        } catch (const ZavikError&) {
            // Not ours to offer; it stays for whoever looks.
        }
    }
    return orphans;
}

QString TKeptWorks::folder()
{
    return ZavikStateFolder() + QLatin1String("/vorig");
}

void TKeptWorks::keep(const TWork& work)
{
    QDir().mkpath(folder());
    // Named by the time to the millisecond and the process, so that names
    // sort by age and two programs never pick the same one.
    const QString name = QStringLiteral("%1/%2-%3.zavik")
                             .arg(folder(), QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz")))
                             .arg(QCoreApplication::applicationPid());
    WriteWorkFile(name, WriteWork(work));
    const QStringList kept = QDir(folder()).entryList({QStringLiteral("*.zavik")}, QDir::Files, QDir::Name);
    for (qsizetype i = 0; i + Keep < kept.size(); ++i)
        QFile::remove(folder() + u'/' + kept[i]);
}

QString TKeptWorks::newest()
{
    const QStringList kept = QDir(folder()).entryList({QStringLiteral("*.zavik")}, QDir::Files, QDir::Name);
    return kept.isEmpty() ? QString() : folder() + u'/' + kept.constLast();
}
