#include "work/WorkAutosave.h"

#include "document/SafeFile.h"
#include "document/ZavikError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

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

QString UnreadableFolder()
{
    return AutosaveFolder() + QLatin1String("/onleesbaar");
}

void WriteWorkFile(const QString& fileName, const QByteArray& bytes)
{
    SaveThroughTemporary(TFilePath(fileName), [&](QIODevice& device) { WriteAll(device, bytes.constData(), bytes.size()); });
}

// Beside an autosave, the work file its window has open.
QString WorkFileNote(const QString& autosave)
{
    return autosave + QLatin1String(".werk");
}

// The start an autosave's name records: PID-START-N.zavik (0 for a name of
// the first form, PID-N.zavik).
qint64 StartInName(const QString& autosave)
{
    const QStringList parts = QFileInfo(autosave).completeBaseName().split(u'-');
    return parts.size() == 3 ? parts[1].toLongLong() : 0;
}

QString NoteText(const QString& workFile)
{
    const QFileInfo info(workFile);
    return info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
}

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

qint64 ProcessStart(qint64 pid)
{
    // Ticks since boot, the 22nd field of /proc/PID/stat (after the name in
    // parentheses, which may hold anything), and the boot's own time.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return 0;
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    const long long ticks = std::atoll(field.c_str());
    std::ifstream system("/proc/stat");
    long long boot = 0;
    for (std::string l; std::getline(system, l);)
        if (l.rfind("btime ", 0) == 0)
            boot = std::atoll(l.c_str() + 6);
    const long perSecond = sysconf(_SC_CLK_TCK);
    if (boot == 0 || ticks == 0 || perSecond <= 0)
        return 0;
    return boot * 100 + ticks * 100 / perSecond;
}

bool LockIsStale(const QString& lockFile, qint64 started)
{
    QLockFile lock(lockFile);
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0)
        return false;
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    // The id is another process's now: one that started at another time.
    if (started != 0) {
        const qint64 now = ProcessStart(pid);
        return now != 0 && now != started;
    }
    return false;
}

namespace {

// The temporaries a write through the safe writer leaves beside a file when
// its program is killed in the middle (NAME.XXXXXX).
void RemoveTemporaries(const QString& fileName, qint64 olderThanSeconds = 0)
{
    const QFileInfo info(fileName);
    const QDir folder = info.absoluteDir();
    const QDateTime before = QDateTime::currentDateTime().addSecs(-olderThanSeconds);
    for (const QFileInfo& temporary : folder.entryInfoList({info.fileName() + QLatin1String(".??????")}, QDir::Files | QDir::Hidden))
        if (olderThanSeconds == 0 || temporary.lastModified() < before)
            QFile::remove(temporary.absoluteFilePath());
}

bool TakeLock(QLockFile& lock, const QString& autosave)
{
    lock.setStaleLockTime(0); // stale only when its program is gone, however long a window is open
    if (lock.tryLock(0))
        return true;
    // QLockFile tells a living program by its id and name alone; a process
    // that got the id since is told by its start.
    return lock.error() == QLockFile::LockFailedError && LockIsStale(autosave + QLatin1String(".lock"), StartInName(autosave))
        && lock.removeStaleLockFile() && lock.tryLock(0);
}

// Takes the lock of an autosave whose program is gone; false while it runs.
// What that program left half-written goes with it.
bool TakeStaleLock(QLockFile& lock, const QString& autosave)
{
    if (!TakeLock(lock, autosave))
        return false;
    RemoveTemporaries(autosave);
    return true;
}

} // namespace

TWorkAutosave::TWorkAutosave(TCapture capture, QObject* parent) : QObject(parent), m_capture(std::move(capture))
{
    m_quiet.setSingleShot(true);
    m_longest.setSingleShot(true);
    setDelays(2000, 30000);
    connect(&m_quiet, &QTimer::timeout, this, &TWorkAutosave::writeInBackground);
    connect(&m_longest, &QTimer::timeout, this, &TWorkAutosave::writeInBackground);
    m_pool.setMaxThreadCount(1);
    // Said once the window listens, not in silence: a work nobody can
    // recover after a crash is a work the user must know about.
    if (!takeFile())
        QTimer::singleShot(0, this, [this] {
            if (!m_lock)
                sayUnavailable();
        });
}

bool TWorkAutosave::takeFile()
{
    if (m_lock)
        return true;
    const QString folder = AutosaveFolder();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        m_unavailable = QStringLiteral("de map %1 kan niet gemaakt worden").arg(Native(folder));
        return false;
    }
    // One file per window: the process, its start and a number of its own;
    // the lock says the file is this program's while it runs.
    static std::atomic<int> windows{0};
    static const qint64 started = ProcessStart(QCoreApplication::applicationPid());
    QLockFile::LockError error = QLockFile::NoError;
    for (int attempt = 0; attempt < 100 && !m_lock; ++attempt) {
        const QString name = QStringLiteral("%1/%2-%3-%4.zavik")
                                 .arg(folder)
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(started)
                                 .arg(++windows);
        auto lock = std::make_unique<QLockFile>(name + QLatin1String(".lock"));
        lock->setStaleLockTime(0); // stale only when its program is gone, however long a window is open
        if (lock->tryLock(0)) {
            m_fileName = name;
            m_lock = std::move(lock);
        } else {
            error = lock->error();
            if (error != QLockFile::LockFailedError)
                break; // no room, no permission: another name will not help
        }
    }
    if (!m_lock) {
        m_unavailable = QStringLiteral("de map %1 kan niet vergrendeld worden%2")
                            .arg(Native(folder),
                                 error == QLockFile::PermissionError ? QStringLiteral(": geen toestemming") : QString());
        return false;
    }
    m_unavailable.clear();
    writeWorkFileNote();
    return true;
}

void TWorkAutosave::sayUnavailable()
{
    if (m_failureSaid)
        return;
    m_failureSaid = true;
    emit failed(QStringLiteral("%1; Zavik blijft het proberen").arg(m_unavailable));
}

void TWorkAutosave::setWorkFile(const QString& workFile)
{
    m_workFile = workFile;
    writeWorkFileNote();
}

void TWorkAutosave::writeWorkFileNote()
{
    if (!m_lock)
        return;
    const QString note = WorkFileNote(m_fileName);
    if (m_workFile.isEmpty()) {
        QFile::remove(note);
        return;
    }
    try {
        WriteWorkFile(note, NoteText(m_workFile).toUtf8());
    } catch (const ZavikError&) {
        // Only a second window's warning is lost; the work is not.
    }
}

bool TWorkAutosave::openElsewhere(const QString& workFile) const
{
    return WorkOpenInWindow(workFile, m_fileName);
}

bool WorkOpenInWindow(const QString& workFile, const QString& exceptAutosave)
{
    const QString wanted = NoteText(workFile);
    const QDir folder(AutosaveFolder());
    for (const QString& noteName : folder.entryList({QStringLiteral("*.zavik.werk")}, QDir::Files)) {
        const QString autosave = folder.filePath(noteName.chopped(5));
        if (!exceptAutosave.isEmpty() && autosave == exceptAutosave)
            continue;
        QFile note(folder.filePath(noteName));
        if (!note.open(QIODevice::ReadOnly) || QString::fromUtf8(note.read(4 * WorkFileMaxPathLength)) != wanted)
            continue;
        const QString lock = autosave + QLatin1String(".lock");
        if (QFile::exists(lock) && !LockIsStale(lock, StartInName(autosave))) {
            // QLockFile's own judgement too: an id now of another program.
            QLockFile probe(lock);
            probe.setStaleLockTime(0);
            if (!probe.tryLock(0))
                return true;
            probe.unlock();
        }
    }
    return false;
}

TWorkAutosave::~TWorkAutosave()
{
    m_pool.waitForDone();
    if (m_lock) {
        QFile::remove(m_fileName);
        QFile::remove(WorkFileNote(m_fileName));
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
    if (!takeFile()) {
        sayUnavailable();
        return;
    }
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
            if (work->hasContent()) {
                QDir().mkpath(QFileInfo(fileName).absolutePath()); // taken away while the window is open
                WriteWorkFile(fileName, WriteWork(*work));
            }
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
    // A write that was due meanwhile starts as the one before finishes.
    while (m_writing) {
        m_pool.waitForDone();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

void TWorkAutosave::writeNow()
{
    if (!takeFile()) {
        sayUnavailable();
        return;
    }
    waitForWrites();
    m_quiet.stop();
    m_longest.stop();
    startWrite();
    waitForWrites();
}

QString TWorkSummary::name() const
{
    return workFile.isEmpty() ? pictureName : QFileInfo(workFile).fileName();
}

namespace {

QString PictureName(bool blank, int32_t width, int32_t height, const QString& absolutePath)
{
    return blank ? QStringLiteral("Nieuwe bitmap %1 x %2").arg(width).arg(height) : QFileInfo(absolutePath).fileName();
}

} // namespace

TWorkSummary SummaryOf(const TWork& work, const QString& fileName, const QDateTime& saved)
{
    TWorkSummary summary;
    summary.fileName = fileName;
    summary.workFile = work.workFile;
    summary.pictureName = PictureName(work.blank, work.width, work.height, work.absolutePath);
    summary.outlines = int(work.outlines.size());
    summary.points = work.pointCount();
    summary.saved = saved;
    return summary;
}

namespace {

// Moves an autosave that cannot be read out of the way, once.
TUnreadableWork SetAside(const QString& fileName, qint64 bytes, const QString& reason)
{
    QDir().mkpath(UnreadableFolder());
    QString target = UnreadableFolder() + u'/' + QFileInfo(fileName).fileName();
    for (int n = 2; QFile::exists(target); ++n)
        target = UnreadableFolder() + QStringLiteral("/%1-%2").arg(n).arg(QFileInfo(fileName).fileName());
    TUnreadableWork unreadable;
    unreadable.fileName = QFile::rename(fileName, target) ? target : fileName;
    unreadable.bytes = bytes;
    unreadable.reason = reason;
    return unreadable;
}

} // namespace

std::vector<TOrphanWork> FindOrphanWorks(std::vector<TUnreadableWork>* setAside)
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
        if (TakeStaleLock(lock, work)) {
            QFile::remove(WorkFileNote(work));
            lock.unlock();
        }
    }
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.zavik")}, QDir::Files, QDir::Time);
    for (const QFileInfo& info : files) {
        const QString fileName = info.absoluteFilePath();
        auto lock = std::make_shared<QLockFile>(fileName + QLatin1String(".lock"));
        // Taken only when its program is gone (a stale lock is removed and
        // taken); a running program keeps its own.
        if (!TakeStaleLock(*lock, fileName))
            continue;
        QString reason;
        try {
            const TWork work = ReadWorkFile(fileName);
            TOrphanWork orphan;
            static_cast<TWorkSummary&>(orphan) = SummaryOf(work, fileName, info.lastModified());
            orphan.lock = lock;
            orphans.push_back(std::move(orphan));
            continue;
        } catch (const ZavikError& e) {
            reason = e.message();
        } catch (const std::bad_alloc&) {
            reason = QStringLiteral("Onvoldoende geheugen");
        }
        // Not to be offered, nor read again at every start: set aside, told once.
        TUnreadableWork unreadable = SetAside(fileName, info.size(), reason);
        QFile::remove(WorkFileNote(fileName));
        lock->unlock();
        if (setAside)
            setAside->push_back(std::move(unreadable));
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
    // sort by age and two programs never pick the same one; a work kept in
    // the same millisecond as another of this program's takes the next free
    // one, never the other's place.
    QDateTime at = QDateTime::currentDateTimeUtc();
    QString name;
    for (;; at = at.addMSecs(1)) {
        name = QStringLiteral("%1/%2-%3.zavik")
                   .arg(folder(), at.toString(QStringLiteral("yyyyMMddHHmmsszzz")))
                   .arg(QCoreApplication::applicationPid());
        if (!QFile::exists(name))
            break;
    }
    WriteWorkFile(name, WriteWork(work));
    // A program killed while it kept a work left its temporary; one an hour
    // old is no other program's write under way.
    RemoveTemporaries(folder() + QLatin1String("/*.zavik"), 3600);
    const QStringList kept = QDir(folder()).entryList({QStringLiteral("*.zavik")}, QDir::Files, QDir::Name);
    for (qsizetype i = 0; i + Keep < kept.size(); ++i)
        QFile::remove(folder() + u'/' + kept[i]);
}

QStringList TKeptWorks::files()
{
    QStringList kept = QDir(folder()).entryList({QStringLiteral("*.zavik")}, QDir::Files, QDir::Name | QDir::Reversed);
    for (QString& name : kept)
        name = folder() + u'/' + name;
    return kept;
}

std::vector<TWorkSummary> TKeptWorks::list()
{
    std::vector<TWorkSummary> works;
    for (const QString& file : files()) {
        try {
            // Named by the time it was kept (UTC, to the millisecond).
            QDateTime saved = QDateTime::fromString(QFileInfo(file).fileName().left(17), QStringLiteral("yyyyMMddHHmmsszzz"));
            saved.setTimeSpec(Qt::UTC);
            // Counted, not built: ten large works would keep the user waiting.
            const TWorkCounts counts = ReadWorkCounts(file);
            TWorkSummary summary;
            summary.fileName = file;
            summary.workFile = counts.workFile;
            summary.pictureName = PictureName(counts.blank, counts.width, counts.height, counts.absolutePath);
            summary.outlines = counts.outlines;
            summary.points = int(counts.points);
            summary.saved = saved.isValid() ? saved.toLocalTime() : QFileInfo(file).lastModified();
            works.push_back(summary);
        } catch (const ZavikError&) {
            // Not one to bring back; it stays for whoever looks.
        } catch (const std::bad_alloc&) {
        }
    }
    return works;
}
