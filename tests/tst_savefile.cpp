// A save never damages what stands at the chosen name: the picture, a list
// and an export, each written over a read-only file of another user, a
// FIFO, a socket, a device, a folder and through a symbolic link.
#include "document/Bitmap.h"
#include "document/BmpFile.h"
#include "document/PictureFile.h"
#include "registration/CoordinateFile.h"
#include "outline/OutlineExport.h"
#include "support/ErrorOf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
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

} // namespace

class TestSaveFile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void whatStandsAtTheName_data();
    void whatStandsAtTheName();
    void aPictureIsNeverWrittenUnderAnotherKindsName_data();
    void aPictureIsNeverWrittenUnderAnotherKindsName();

private:
    QTemporaryDir dir;
};

void TestSaveFile::whatStandsAtTheName_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<TWriter>("writer");
    QTest::addColumn<QByteArray>("start");
    const TWriter picture = [](const QString& name) { SaveBmpFile(TBitmap::Blank(3, 2), name); };
    const TWriter list = [](const QString& name) { SaveCoordinateFile(QStringLiteral("1,2\r\n3,4\r\n"), name); };
    const TWriter exported = [](const QString& name) {
        SaveCoordinateFile(WriteOutline(TOutlineFormat::Json, {TPoint{1, 2}, TPoint{3, 4}}, QSize(10, 10)), name);
    };
    for (const auto& [kind, writer, start] : {std::tuple{"picture", picture, QByteArray("BM")},
                                              std::tuple{"list", list, QByteArray("1,2")},
                                              std::tuple{"export", exported, QByteArray("{")}}) {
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

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_savefile.moc"
