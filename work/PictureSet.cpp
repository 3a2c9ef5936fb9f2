#include "work/PictureSet.h"

#include "document/PictureFile.h"
#include "document/SafeFile.h"
#include "document/ZavikError.h"
#include "work/WorkAutosave.h"
#include "work/WorkFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QLockFile>
#include <QMutex>
#include <QSysInfo>
#include <QSet>
#include <QCoreApplication>
#include <algorithm>

namespace {

// A letter as it is sorted: its base letter (ç as c, É as e), in any case.
char32_t Folded(QChar c)
{
    if (c.unicode() < 128)
        return c.unicode() >= 'A' && c.unicode() <= 'Z' ? c.unicode() + 32 : c.unicode();
    const QString d = c.decomposition();
    const QChar base = d.isEmpty() ? c : d.front();
    return base.toCaseFolded().unicode();
}

} // namespace

int NaturalCompare(const QString& a, const QString& b)
{
    const qsizetype na = a.size(), nb = b.size();
    qsizetype i = 0, j = 0;
    int zeros = 0; // leading zeros, the tie-break of equal numbers: 7 before 07
    while (i < na && j < nb) {
        const QChar ca = a[i], cb = b[j];
        if (ca.isDigit() && cb.isDigit() && ca.unicode() < 128 && cb.unicode() < 128) {
            qsizetype ea = i, eb = j;
            while (ea < na && a[ea].unicode() >= '0' && a[ea].unicode() <= '9')
                ++ea;
            while (eb < nb && b[eb].unicode() >= '0' && b[eb].unicode() <= '9')
                ++eb;
            qsizetype sa = i, sb = j;
            while (sa + 1 < ea && a[sa] == u'0')
                ++sa;
            while (sb + 1 < eb && b[sb] == u'0')
                ++sb;
            if (ea - sa != eb - sb)
                return ea - sa < eb - sb ? -1 : 1;
            for (qsizetype k = 0; k < ea - sa; ++k)
                if (a[sa + k] != b[sb + k])
                    return a[sa + k] < b[sb + k] ? -1 : 1;
            if (zeros == 0 && sa - i != sb - j)
                zeros = sa - i < sb - j ? -1 : 1;
            i = ea, j = eb;
            continue;
        }
        if (ca != cb) {
            if (ca == u'/' || cb == u'/')
                return ca == u'/' ? -1 : 1;
            const char32_t fa = Folded(ca), fb = Folded(cb);
            if (fa != fb)
                return fa < fb ? -1 : 1;
        }
        ++i, ++j;
    }
    if (i < na || j < nb)
        return i < na ? 1 : -1;
    if (zeros != 0)
        return zeros;
    return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

bool IsSetPicture(const QString& fileName)
{
    const TPictureKind kind = PictureKindOf(fileName);
    return kind != TPictureKind::NotEditable && kind != TPictureKind::Unknown;
}

namespace {

void ListInto(const QString& folder, const QString& prefix, bool subfolders, QStringList& into)
{
    // Unsorted and by names alone: the order is ours, and nothing is opened.
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Readable, QDir::Unsorted))
        if (IsSetPicture(name))
            into.append(prefix + name);
    if (!subfolders)
        return;
    // Folders reached through links are left out: a link to a folder above
    // would never end.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted))
        ListInto(folder + u'/' + name, prefix + name + u'/', true, into);
}

QString StateSetFolder(const QString& folder)
{
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha256).toHex().left(24);
    return ZavikStateFolder() + QLatin1String("/sets/") + QString::fromLatin1(key);
}

bool CanWriteIn(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

QByteArray ReadWhole(const QString& fileName, qint64 maxBytes, const QString& what)
{
    // A pipe would keep the opening waiting for a writer forever.
    if (QFileInfo::exists(fileName) && !QFileInfo(fileName).isFile())
        throw ZavikError(QStringLiteral("Kan %1 \"%2\" niet openen: het is geen gewoon bestand").arg(what, QDir::toNativeSeparators(fileName)),
                         QStringLiteral("Cannot open file %1: it is no regular file").arg(fileName));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ZavikError(QStringLiteral("Kan %1 \"%2\" niet openen").arg(what, QDir::toNativeSeparators(fileName)),
                         QStringLiteral("Cannot open file %1").arg(fileName));
    // At most the cap and one byte: a file that grows while it is read, or a
    // device, is refused by its reader, never read whole.
    return file.read(maxBytes + 1);
}

void WriteBytes(const QString& fileName, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    SaveThroughTemporary(TFilePath(fileName), [&](QIODevice& device) { WriteAll(device, bytes.constData(), bytes.size()); });
}

} // namespace

QStringList ListPictures(const QString& folder, bool subfolders)
{
    QStringList pictures;
    ListInto(folder, QString(), subfolders, pictures);
    std::sort(pictures.begin(), pictures.end(), NaturalLess);
    return pictures;
}

void WriteWorkFile(const QString& workFile, TWork work, const QString& pictureFile)
{
    const QFileInfo picture(pictureFile);
    work.blank = false;
    work.absolutePath = picture.absoluteFilePath();
    work.relativePath = QDir(QFileInfo(workFile).absolutePath()).relativeFilePath(picture.absoluteFilePath());
    work.workFile.clear();
    CheckWorkTarget(workFile, picture.absoluteFilePath());
    WriteBytes(workFile, WriteWork(work));
}

namespace {

// The locks of works this process holds (two windows of one process each
// hold their own): a lock of this process's id that is none of them was
// left by an earlier program that had the same id.
QMutex HeldHereMutex;
QSet<QString> HeldHere;

// Whether the lock was left by a program that is gone although a program
// of its id and name runs: that is this one (in a container every start
// has the same id) without holding it, or one that started after the lock
// was written. QLockFile tells a stale lock by the id and the program's
// name alone, so after a kill -9 the picture's work stayed "open in another
// window" for as long as such a program ran.
bool LeftBehind(const QLockFile& lock, const QString& path)
{
    qint64 pid = 0;
    QString host, application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0 || host != QSysInfo::machineHostName())
        return false;
    if (pid == QCoreApplication::applicationPid())
        return !HeldHere.contains(path); // HeldHereMutex is held
    const qint64 started = ProcessStart(pid); // hundredths of a second
    const QDateTime written = QFileInfo(path).lastModified();
    // Two seconds to spare: the boot's time is told in whole seconds.
    return started > 0 && written.isValid() && written.toMSecsSinceEpoch() / 10 + 200 < started;
}

} // namespace

TWorkLock::TWorkLock(const QString& workFile)
{
    QDir().mkpath(QFileInfo(workFile).absolutePath());
    m_path = workFile + QLatin1String(".lock");
    m_lock = std::make_unique<QLockFile>(m_path);
    m_lock->setStaleLockTime(0);
    // Taken and noted as one step, as it is let go: another window's lock
    // never looks left behind.
    const QMutexLocker locked(&HeldHereMutex);
    m_held = m_lock->tryLock(0);
    if (!m_held && m_lock->error() == QLockFile::LockFailedError && LeftBehind(*m_lock, m_path) && m_lock->removeStaleLockFile())
        m_held = m_lock->tryLock(0);
    m_elsewhere = !m_held && m_lock->error() == QLockFile::LockFailedError;
    if (m_held)
        HeldHere.insert(m_path);
}

TWorkLock::~TWorkLock()
{
    if (m_held) {
        const QMutexLocker locked(&HeldHereMutex);
        m_lock->unlock();
        HeldHere.remove(m_path);
    }
}

TPictureSet::TPictureSet(const QString& folder) : m_folder(QFileInfo(folder).absoluteFilePath())
{
    if (!QFileInfo(m_folder).isDir())
        throw ZavikError(QStringLiteral("\"%1\" is geen map").arg(QDir::toNativeSeparators(m_folder)),
                         QStringLiteral("%1 is no folder").arg(m_folder));
    m_writable = CanWriteIn(m_folder);
    reread();
    relist();
}

QString TPictureSet::setFilePath() const
{
    const QString inFolder = m_folder + u'/' + QLatin1String(SetFileName);
    if (m_writable || (!QFile::exists(StateSetFolder(m_folder) + u'/' + QLatin1String(SetFileName)) && QFile::exists(inFolder)
                       && QFileInfo(inFolder).isWritable()))
        return inFolder;
    return StateSetFolder(m_folder) + u'/' + QLatin1String(SetFileName);
}

QString TPictureSet::setFolder() const
{
    return m_writable || CanWriteIn(m_folder + QLatin1String("/.zavik")) ? m_folder + QLatin1String("/.zavik")
                                                                          : StateSetFolder(m_folder);
}

void TPictureSet::reread()
{
    QString name = setFilePath();
    // A folder that cannot be written may still hold a set file of its own,
    // read until the state folder holds a newer one.
    if (!QFile::exists(name))
        name = m_folder + u'/' + QLatin1String(SetFileName);
    m_file = QFile::exists(name) ? ReadSetFile(ReadWhole(name, SetFileMaxBytes, QStringLiteral("het mapbestand"))) : TSetFile();
}

void TPictureSet::relist()
{
    m_pictures = ListPictures(m_folder, m_file.subfolders);
}

int TPictureSet::indexOf(const QString& relativePath) const
{
    const auto at = std::lower_bound(m_pictures.begin(), m_pictures.end(), relativePath, NaturalLess);
    return at != m_pictures.end() && *at == relativePath ? int(at - m_pictures.begin()) : -1;
}

int TPictureSet::find(const QString& name) const
{
    const QString relative =
        QDir::isAbsolutePath(name) ? QDir(m_folder).relativeFilePath(QDir::cleanPath(name)) : QDir::cleanPath(name);
    return indexOf(relative);
}

QString TPictureSet::picturePath(int index) const
{
    return m_folder + u'/' + m_pictures[index];
}

QString TPictureSet::besideWork(int index) const
{
    return picturePath(index) + QLatin1String(".zavik");
}

QString TPictureSet::inSetFolder(int index) const
{
    return setFolder() + u'/' + m_pictures[index] + QLatin1String(".zavik");
}

QString TPictureSet::workPath(int index) const
{
    const QString beside = besideWork(index);
    const QString kept = inSetFolder(index);
    const QString first = m_file.works == TWorkPlace::Beside ? beside : kept;
    const QString second = m_file.works == TWorkPlace::Beside ? kept : beside;
    if (QFile::exists(first))
        return first;
    if (QFile::exists(second))
        return second;
    if (m_file.works == TWorkPlace::Beside && CanWriteIn(QFileInfo(beside).absolutePath()))
        return beside;
    return kept;
}

bool TPictureSet::hasWork(int index) const
{
    return QFile::exists(besideWork(index)) || QFile::exists(inSetFolder(index));
}

TPictureState TPictureSet::readState(int index) const
{
    TPictureState state;
    const QString work = workPath(index);
    if (!QFile::exists(work)) {
        state.kind = TPictureState::NoWork;
        return state;
    }
    try {
        const TWork w = ReadWorkFile(work);
        state.kind = TPictureState::Work;
        for (const TWorkOutline& o : w.outlines)
            state.outlines += o.points.empty() ? 0 : 1;
        state.points = w.pointCount();
    } catch (const ZavikError& e) {
        state.kind = TPictureState::Unreadable;
        state.why = e.message();
        state.english = e.english();
    }
    return state;
}

bool TPictureSet::isDone(int index) const
{
    return std::binary_search(m_file.done.begin(), m_file.done.end(), m_pictures[index]);
}

int TPictureSet::doneCount() const
{
    int n = 0;
    for (const QString& path : m_file.done)
        n += indexOf(path) >= 0 ? 1 : 0;
    return n;
}

void TPictureSet::change(const std::function<void(TSetFile&)>& change)
{
    const QString name = setFilePath();
    QDir().mkpath(QFileInfo(name).absolutePath());
    QLockFile lock(name + QLatin1String(".lock"));
    // Held for a read and a write: a few milliseconds; a program that died
    // holding it leaves a stale lock, taken over.
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(10000))
        throw ZavikError(QStringLiteral("Het mapbestand \"%1\" blijft vergrendeld").arg(QDir::toNativeSeparators(name)),
                         QStringLiteral("The set file %1 stays locked").arg(name));
    reread();
    TSetFile changed = m_file;
    change(changed);
    changed.done.sort();
    changed.done.removeDuplicates();
    if (changed == m_file && QFile::exists(name))
        return;
    WriteBytes(name, WriteSetFile(changed));
    m_file = std::move(changed);
}

void TPictureSet::setDone(int index, bool done)
{
    const QString path = m_pictures[index];
    change([&](TSetFile& f) {
        if (done)
            f.done.append(path);
        else
            f.done.removeAll(path);
    });
}

void TPictureSet::addLabels(const QStringList& labels)
{
    // Asked on every change of a window's outlines: a look-up each.
    const auto known = [](const TSetFile& f) {
        QSet<QString> names;
        for (const TSetLabel& l : f.labels)
            names.insert(l.name);
        return names;
    };
    // A label the set file cannot hold stays out: cut or mended it would
    // be another label (two of them maybe one, which its reader refuses).
    const auto holdable = IsSetLabel;
    const QSet<QString> had = known(m_file);
    if (std::none_of(labels.begin(), labels.end(), [&](const QString& l) { return !had.contains(l) && holdable(l); }))
        return;
    change([&](TSetFile& f) {
        QSet<QString> names = known(f);
        for (const QString& label : labels)
            if (!names.contains(label) && holdable(label) && f.labels.size() < size_t(SetFileMaxLabels)) {
                f.labels.push_back(TSetLabel{label, SetLabelColor(int(f.labels.size()))});
                names.insert(label);
            }
    });
}

int TPictureSet::labelIndex(const QString& label)
{
    addLabels({label});
    for (size_t i = 0; i < m_file.labels.size(); ++i)
        if (m_file.labels[i].name == label)
            return int(i);
    return -1;
}

int TPictureSet::lastShown() const
{
    QFile file(StateSetFolder(m_folder) + QLatin1String("/shown"));
    return file.open(QIODevice::ReadOnly) ? indexOf(QString::fromUtf8(file.read(SetFileMaxPathLength * 4))) : -1;
}

void TPictureSet::setLastShown(int index)
{
    // A plain write, no safe one: a name cut off by a crash names no
    // picture, and the set opens at its first.
    const QString folder = StateSetFolder(m_folder);
    QDir().mkpath(folder);
    QFile file(folder + QLatin1String("/shown"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(m_pictures[index].toUtf8());
}

void TPictureSet::setSubfolders(bool on)
{
    change([on](TSetFile& f) { f.subfolders = on; });
    relist();
}

void TPictureSet::setWorkPlace(TWorkPlace place)
{
    change([place](TSetFile& f) { f.works = place; });
}

TSetScanner::TSetScanner(QObject* parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(1);
}

TSetScanner::~TSetScanner()
{
    ++*m_generation;
    m_pool.waitForDone();
}

void TSetScanner::scan(const TPictureSet& set, const std::vector<int>& indices)
{
    const int generation = ++*m_generation;
    auto counter = m_generation;
    m_pool.start([this, set, indices, generation, counter] {
        for (const int index : indices) {
            if (*counter != generation)
                return;
            const TPictureState state = set.readState(index);
            QMetaObject::invokeMethod(
                this, [this, index, state, generation, counter] {
                    if (*counter == generation)
                        emit stateRead(index, state);
                },
                Qt::QueuedConnection);
        }
    });
}

void TSetScanner::waitForDone()
{
    m_pool.waitForDone();
    QCoreApplication::sendPostedEvents(this);
}
