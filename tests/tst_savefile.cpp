// A save never damages what stands at the chosen name: the picture, a list
// and an export, each written over a read-only file of another user, a
// FIFO, a socket, a device, a folder and through a symbolic link; a file
// the user may not write is refused; a signal in the middle of a save
// leaves no temporary behind.
#include "document/Bitmap.h"
#include "document/BmpFile.h"
#include "document/PictureFile.h"
#include "document/SafeFile.h"
#include "registration/CoordinateFile.h"
#include "exchange/OutlineExport.h"
#include "support/ErrorOf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TWriter = std::function<void(const QString& fileName)>;

struct stat StatOf(const QString& path)
{
    struct stat s {};
    if (::lstat(QFile::encodeName(path).constData(), &s) != 0)
        s.st_mode = 0;
    return s;
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names in a folder, the old file's and any temporary beside it.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Runs `work` in a child process, as an ordinary user when this one is
// root; the child's exit status, or 128 + the signal that ended it.
int InChild(bool asOrdinaryUser, const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (asOrdinaryUser && ::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(99);
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

const TWriter PictureWriter = [](const QString& name) { SaveBmpFile(TBitmap::Blank(3, 2), name); };
const TWriter PngWriter = [](const QString& name) { SavePictureFile(TBitmap::Blank(3, 2), name); };
const TWriter ListWriter = [](const QString& name) { SaveCoordinateFile(QStringLiteral("1,2\r\n3,4\r\n"), name); };
const TWriter ExportWriter = [](const QString& name) {
    SaveCoordinateFile(WriteOutline(TOutlineFormat::Json, {TPoint{1, 2}, TPoint{3, 4}}, QSize(10, 10)), name);
};

} // namespace

class TestSaveFile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void whatStandsAtTheName_data();
    void whatStandsAtTheName();
    void aPictureIsNeverWrittenUnderAnotherKindsName_data();
    void aPictureIsNeverWrittenUnderAnotherKindsName();
    void aFileTheUserMayNotWriteIsRefused_data();
    void aFileTheUserMayNotWriteIsRefused();
    void aSignalDuringASaveLeavesNoTemporary_data();
    void aSignalDuringASaveLeavesNoTemporary();

private:
    QTemporaryDir dir;
};

void TestSaveFile::whatStandsAtTheName_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<TWriter>("writer");
    QTest::addColumn<QByteArray>("start");
    for (const auto& [kind, writer, start] : {std::tuple{"picture", PictureWriter, QByteArray("BM")},
                                              std::tuple{"list", ListWriter, QByteArray("1,2")},
                                              std::tuple{"export", ExportWriter, QByteArray("{")}}) {
        for (const char* what : {"read-only of another", "fifo", "socket", "device", "folder", "symlink"})
            QTest::newRow((QByteArray(kind) + ", " + what).constData()) << QString::fromLatin1(what) << writer << start;
    }
}

void TestSaveFile::whatStandsAtTheName()
{
    QFETCH(QString, what);
    QFETCH(TWriter, writer);
    QFETCH(QByteArray, start);
    const QString name = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').replace(u',', u'_'));
    const QByteArray path = QFile::encodeName(name);
    const bool root = ::geteuid() == 0;

    if (what == "read-only of another") {
        QFile old(name);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("oud");
        old.close();
        if (root)
            QCOMPARE(::chown(path.constData(), 4321, 4321), 0);
        QCOMPARE(::chmod(path.constData(), 0444), 0);
        const struct stat before = StatOf(name);
        if (!root) {
            // Not the user's to write (aFileTheUserMayNotWriteIsRefused).
            QCOMPARE(ErrorOf([&] { writer(name); }), QStringLiteral("Cannot create file %1").arg(name));
            return;
        }
        // Root may write any file, and the file stays its owner's.
        QCOMPARE(ErrorOf([&] { writer(name); }), QStringLiteral("(no error)"));
        const struct stat after = StatOf(name);
        QVERIFY(Contents(name).startsWith(start));
        QCOMPARE(after.st_mode & 07777, mode_t(0444));
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
    } else if (what == "fifo" || what == "socket") {
        if (what == "fifo") {
            QCOMPARE(::mkfifo(path.constData(), 0644), 0);
        } else {
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (path.size() >= qsizetype(sizeof address.sun_path))
                QSKIP("the folder's path is too long for a socket");
            qstrcpy(address.sun_path, path.constData());
            QCOMPARE(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(s);
        }
        // Refused with a clear message, never blocking, never replaced.
        QCOMPARE(ErrorOf([&] { writer(name); }),
                 QStringLiteral("Cannot create file %1: it is not a regular file").arg(name));
        QVERIFY(what == "fifo" ? S_ISFIFO(StatOf(name).st_mode) : S_ISSOCK(StatOf(name).st_mode));
        // No temporary left beside it.
        QCOMPARE(QDir(dir.path()).entryList({QFileInfo(name).fileName() + u'*'}, QDir::AllEntries | QDir::System).size(), 1);
    } else if (what == "device") {
        // A twin of /dev/null of our own, never the system's.
        if (!root)
            QSKIP("making a device needs root");
        QCOMPARE(::mknod(path.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        QCOMPARE(ErrorOf([&] { writer(name); }), QStringLiteral("(no error)"));
        QVERIFY(S_ISCHR(StatOf(name).st_mode));
        QCOMPARE(StatOf(name).st_rdev, makedev(1, 3));
    } else if (what == "folder") {
        QVERIFY(QDir(dir.path()).mkdir(QFileInfo(name).fileName()));
        QCOMPARE(ErrorOf([&] { writer(name); }), QStringLiteral("Cannot create file %1").arg(name));
        QVERIFY(S_ISDIR(StatOf(name).st_mode));
    } else {
        // The file the link names is replaced; the link stays a link to it.
        const QString target = name + QStringLiteral(".doel");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("oud");
        old.close();
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);
        QVERIFY(QFile::link(target, name));
        QCOMPARE(ErrorOf([&] { writer(name); }), QStringLiteral("(no error)"));
        QVERIFY(S_ISLNK(StatOf(name).st_mode));
        QVERIFY(Contents(target).startsWith(start));
        QCOMPARE(StatOf(target).st_mode & 07777, mode_t(0640));
    }
}

void TestSaveFile::aPictureIsNeverWrittenUnderAnotherKindsName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error"); // empty: written as BMP
    for (const char* refused : {"foto.jpg", "FOTO.JPEG", "foto.Jpe"}) {
        const QString name = QString::fromLatin1(refused);
        QTest::newRow(refused) << name
                               << QStringLiteral("Cannot save a picture as a %1 file: pictures are saved as BMP or PNG")
                                      .arg(name.mid(name.lastIndexOf(u'.')));
    }
    for (const char* written : {"foto.bmp", "foto.BMP", "foto.txt", "foto", "foto.jpg.bmp", "map.jpg/foto"})
        QTest::newRow(written) << QString::fromLatin1(written) << QString();
}

// What stands at the name is left alone when the name says another kind.
void TestSaveFile::aPictureIsNeverWrittenUnderAnotherKindsName()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    const QString path = dir.filePath(name);
    QDir(dir.path()).mkpath(QFileInfo(path).path());
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("\xFF\xD8\xFF een foto");
    old.close();
    const QString message = ErrorOf([&] { SavePictureFile(TBitmap::Blank(4, 4), path); });
    if (error.isEmpty()) {
        QCOMPARE(message, QStringLiteral("(no error)"));
        QVERIFY(Contents(path).startsWith("BM"));
    } else {
        QCOMPARE(message, error);
        QCOMPARE(Contents(path), QByteArray("\xFF\xD8\xFF een foto"));
    }
}

void TestSaveFile::aFileTheUserMayNotWriteIsRefused_data()
{
    QTest::addColumn<TWriter>("writer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("anothers");
    for (const auto& [kind, writer, name] : {std::tuple{"BMP picture", PictureWriter, "plaatje.bmp"},
                                             std::tuple{"PNG picture", PngWriter, "plaatje.png"},
                                             std::tuple{"list", ListWriter, "lijst.txt"},
                                             std::tuple{"export", ExportWriter, "vorm.json"}}) {
        QTest::addRow("%s over the user's own 0444 file", kind) << writer << QString::fromLatin1(name) << false;
        QTest::addRow("%s over another user's 0644 file", kind) << writer << QString::fromLatin1(name) << true;
    }
}

// The folder is the user's to write in, so a rename would replace the
// file; the file's own protection says no, as it does to cp.
void TestSaveFile::aFileTheUserMayNotWriteIsRefused()
{
    QFETCH(TWriter, writer);
    QFETCH(QString, name);
    QFETCH(bool, anothers);
    const bool root = ::geteuid() == 0;
    if (anothers && !root)
        QSKIP("a file of another user needs root to make");
    // A folder anyone may write in, and the file in it.
    const QString folder = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QString path = folder + u'/' + name;
    const QByteArray native = QFile::encodeName(path);
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("oud");
    old.close();
    if (anothers) {
        QCOMPARE(::chown(native.constData(), 4321, 4321), 0);
        QCOMPARE(::chmod(native.constData(), 0644), 0);
    } else {
        if (root)
            QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(native.constData(), 0444), 0);
    }
    const struct stat before = StatOf(path);
    const QString expected = QStringLiteral("Cannot create file %1").arg(path);
    const int status = InChild(true, [&] { return ErrorOf([&] { writer(path); }) == expected ? 0 : 1; });
    QCOMPARE(status, 0);
    QCOMPARE(Contents(path), QByteArray("oud"));
    const struct stat after = StatOf(path);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(Entries(folder), QStringList{name});
}

void TestSaveFile::aSignalDuringASaveLeavesNoTemporary_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<TWriter>("writer");
    for (const auto& [name, signal] : {std::pair{"SIGINT", SIGINT}, std::pair{"SIGTERM", SIGTERM}, std::pair{"SIGHUP", SIGHUP}}) {
        QTest::addRow("%s, picture", name) << signal << PictureWriter;
        QTest::addRow("%s, list", name) << signal << ListWriter;
    }
}

// The signal arrives while the bytes are written; the process ends by it,
// as it always did, and the old file is all that stands in the folder.
void TestSaveFile::aSignalDuringASaveLeavesNoTemporary()
{
    QFETCH(int, signal);
    QFETCH(TWriter, writer);
    const QString folder = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').remove(u','));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/bestand");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("oud");
    old.close();
    const int status = InChild(false, [&] {
        RemoveTemporaryOnSignals({signal});
        bool seen = false;
        SetDiskFault([&](TDiskStep step) {
            if ((step == TDiskStep::Write || step == TDiskStep::Flush) && !seen) {
                seen = true;
                // The temporary is there now: the signal must take it away.
                if (Entries(QFileInfo(path).path()).size() != 2)
                    ::_exit(3);
                ::raise(signal);
            }
            return 0;
        });
        writer(path);
        return 4; // the signal should have ended the process
    });
    QCOMPARE(status, 128 + signal);
    QCOMPARE(Entries(folder), QStringList{QStringLiteral("bestand")});
    QCOMPARE(Contents(path), QByteArray("oud"));
}

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_savefile.moc"
