// The command-line tools at their edges, run as processes as a script runs
// them: a signal in the middle of a conversion leaves no temporary; a
// closed path needs three points; the size cap, memory that runs out and a
// damaged file end in three distinct ways; one line on standard error,
// whatever the file name holds; and the usual conventions ("--", "-" for
// standard output, --help anywhere, a folder, a FIFO, a number too large);
// an object cut out from a box.
#include "document/BmpFile.h"
#include "document/PngFile.h"
#include "outline/RegionFold.h"
#include "support/CostLimit.h"
#include "support/CutoutScenes.h"
#include "support/PictureMaker.h"
#include "support/TiffWebpMaker.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QThread>
#include <QtEndian>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

struct TRun {
    int status = -1; // the exit status, or 128 + the signal that ended it
    QByteArray out;
    QByteArray err;
};

QString Tool(const char* name)
{
    return qEnvironmentVariable("ZAVIK_BUILD_DIR") + QStringLiteral("/tools/") + QLatin1String(name);
}

// With `limited`, the process may take at most 512 MB and five seconds of
// processor time (setrlimit in the child), so that a tool that costs more
// than its input fails here instead of taking the machine.
TRun Run(const QString& program, const QStringList& args, const QByteArray& input = QByteArray(), bool limited = false)
{
    QProcess process;
    if (limited)
        process.setChildProcessModifier([] { ChildLimits(512, 5); });
    process.start(program, args);
    process.waitForStarted();
    if (!input.isNull()) {
        process.write(input);
        process.closeWriteChannel();
    }
    process.waitForFinished(60000);
    TRun run;
    run.status = process.exitStatus() == QProcess::CrashExit ? 128 : process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Through the shell, for a limit on memory or a FIFO.
TRun Shell(const QString& command, bool limited = false)
{
    return Run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}, QByteArray(), limited);
}

QString Quoted(const QString& path)
{
    return u'\'' + path + u'\'';
}

// The signals a process catches, from /proc: its SigCgt mask.
uint64_t CaughtSignals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16);
    return 0;
}

bool Catches(uint64_t mask, int signal)
{
    return mask & (uint64_t{1} << (signal - 1));
}

// A process's state from /proc (after its name in parentheses): 'T' when
// stopped, 0 when it is gone.
char ProcessState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line[close + 2] : 0;
}

QImage Noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    uint32_t seed = 7;
    for (int y = 0; y < height; ++y) {
        auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            p[x] = 0xFF000000 | (seed >> 8);
        }
    }
    return image;
}

} // namespace

class TestTools : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aSignalDuringAConversionLeavesNoTemporary_data();
    void aSignalDuringAConversionLeavesNoTemporary();
    void theWindowRemovesItsTemporaryOnLogoutAndKill();
    void aClosedPathNeedsThreePoints();
    void sizeCapMemoryAndDamageEndDistinctly_data();
    void sizeCapMemoryAndDamageEndDistinctly();
    void oneLineOnStandardError();
    void theUsualConventions();
    void cutoutFromABox();
    void tinyInputsCostLittle_data();
    void tinyInputsCostLittle();
    void theMaskIsWrittenAsZavikPictureWrites();

private:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    QTemporaryDir dir;
    QString square; // a black square on white, 16 x 12
};

void TestTools::initTestCase()
{
    QVERIFY(dir.isValid());
    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 3; y < 9; ++y)
        for (int x = 4; x < 12; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 0));
    square = write(QStringLiteral("vierkant.png"), MakePng(picture, PngKind::Rgb));
}

void TestTools::aSignalDuringAConversionLeavesNoTemporary_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT (Ctrl+C)") << SIGINT;
    QTest::newRow("SIGTERM (a kill)") << SIGTERM;
    QTest::newRow("SIGHUP (the terminal closed)") << SIGHUP;
}

// A PNG of noise takes a while to write: the signal comes while the
// temporary beside the target is being written, and takes it along. The
// conversion is stopped (SIGSTOP) once its temporary is seen, so that the
// folder is looked at as the signal finds it: a conversion that went on to
// its end meanwhile cannot pass for one the signal cleaned up after.
void TestTools::aSignalDuringAConversionLeavesNoTemporary()
{
    QFETCH(int, signal);
    const QString folder = dir.filePath(QStringLiteral("signal-%1").arg(signal));
    QVERIFY(QDir().mkpath(folder));
    const QString in = dir.filePath(QStringLiteral("ruis.bmp"));
    if (!QFile::exists(in)) {
        const QImage noise = Noise(3000, 3000);
        QVERIFY(noise.save(in, "BMP"));
    }
    const QStringList target{QStringLiteral("uit.png")};
    const auto entries = [&] { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System); };
    QProcess process;
    process.start(Tool("zavik-picture"), {QStringLiteral("convert"), in, folder + QStringLiteral("/uit.png")});
    QVERIFY(process.waitForStarted());
    const qint64 pid = process.processId();
    // The temporary appears once the picture is read and writing begins.
    bool caught = false;
    for (int i = 0; i < 6000 && !caught && process.state() == QProcess::Running; ++i) {
        const QStringList seen = entries();
        if (seen.size() != 1 || seen == target) {
            QThread::msleep(2);
            continue;
        }
        ::kill(pid_t(pid), SIGSTOP);
        QTRY_VERIFY_WITH_TIMEOUT(ProcessState(pid) == 'T' || ProcessState(pid) == 'Z' || ProcessState(pid) == 0, 60000);
        caught = ProcessState(pid) == 'T' && entries() == seen;
        if (!caught)
            ::kill(pid_t(pid), SIGCONT); // gone on to its end: too late
    }
    if (!caught) {
        QVERIFY(process.waitForFinished(60000));
        QSKIP("the conversion ended before its temporary could be caught");
    }
    ::kill(pid_t(pid), signal); // taken as the conversion goes on
    ::kill(pid_t(pid), SIGCONT);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit); // ended by the signal, as before
    QCOMPARE(process.exitCode(), signal);
    QCOMPARE(entries(), QStringList());
}

// The window ends on SIGTERM and SIGHUP as it always did, and removes a
// save's temporary first: it catches both. (What the handler does is
// tested where the save is, with the signal raised in the middle of it.)
void TestTools::theWindowRemovesItsTemporaryOnLogoutAndKill()
{
    QProcess zavik;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    zavik.setProcessEnvironment(environment);
    zavik.start(qEnvironmentVariable("ZAVIK_BUILD_DIR") + QStringLiteral("/zavik"), {});
    QVERIFY(zavik.waitForStarted());
    // Caught from the start of main(), which a loaded machine may take long
    // to reach under the sanitizers; a window that ends meanwhile fails at once.
    const auto catchesBoth = [&] {
        const uint64_t mask = CaughtSignals(zavik.processId());
        return Catches(mask, SIGTERM) && Catches(mask, SIGHUP);
    };
    QTRY_VERIFY_WITH_TIMEOUT(catchesBoth() || zavik.state() != QProcess::Running, 120000);
    QVERIFY2(zavik.state() == QProcess::Running, zavik.readAllStandardError().constData());
    QVERIFY(catchesBoth());
    ::kill(pid_t(zavik.processId()), SIGTERM);
    QVERIFY(zavik.waitForFinished(30000));
    QCOMPARE(zavik.exitStatus(), QProcess::CrashExit);
}

// Two equal or side-by-side anchors close round nothing: no outline, with
// the help's words, instead of one or two points.
void TestTools::aClosedPathNeedsThreePoints()
{
    // Equal anchors, and two side by side on white (the way back is the way there).
    for (const QStringList& anchors : {QStringList{"--anchor", "3,3", "--anchor", "3,3"},
                                       QStringList{"--anchor", "0,0", "--anchor", "1,0"}}) {
        const TRun run = Run(Tool("zavik-points"), QStringList{"livewire", square, "--closed"} + anchors);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.startsWith("zavik-points: no outline there"), run.err.constData());
        QCOMPARE(run.err.count('\n'), 1);
    }
    // Open, the same anchors are a path of their own.
    QCOMPARE(Run(Tool("zavik-points"), {"livewire", square, "--anchor", "3,3", "--anchor", "4,3"}).status, 0);
}

// A small file of each kind with its header changed to claim width x
// height: the readers allocate the bitmap before they read the pixels.
QByteArray Claiming(const QString& kind, const QByteArray& small, uint32_t width, uint32_t height)
{
    QByteArray b = small;
    const auto put32be = [&](int at, uint32_t v) { qToBigEndian(v, b.data() + at); };
    if (kind == QLatin1String("png")) {
        put32be(16, width);
        put32be(20, height);
        put32be(29, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(b.constData() + 12), 17)));
    } else if (kind == QLatin1String("gif")) {
        qToLittleEndian(uint16_t(width), b.data() + 6);
        qToLittleEndian(uint16_t(height), b.data() + 8);
    } else if (kind == QLatin1String("tif")) {
        const uint32_t ifd = qFromLittleEndian<uint32_t>(b.constData() + 4);
        const int entries = qFromLittleEndian<uint16_t>(b.constData() + ifd);
        for (int i = 0; i < entries; ++i) {
            char* entry = b.data() + ifd + 2 + 12 * i;
            const uint16_t tag = qFromLittleEndian<uint16_t>(entry);
            const uint16_t type = qFromLittleEndian<uint16_t>(entry + 2);
            if (tag != 256 && tag != 257)
                continue;
            const uint32_t v = tag == 256 ? width : height;
            if (type == 3)
                qToLittleEndian(uint16_t(v), entry + 8);
            else
                qToLittleEndian(v, entry + 8);
        }
    } else { // a lossless WebP: its VP8L header's two 14-bit sizes
        const uint32_t bits = qFromLittleEndian<uint32_t>(b.constData() + 21);
        qToLittleEndian((bits & 0xF0000000u) | (width - 1) | (height - 1) << 14, b.data() + 21);
    }
    return b;
}

void TestTools::sizeCapMemoryAndDamageEndDistinctly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("small");
    QTest::addColumn<QString>("damaged"); // the kind's message
    const QImage picture = Noise(40, 30);
    QTest::newRow("PNG") << "png" << MakePng(picture, PngKind::Rgb) << "PNG image is not valid";
    QTest::newRow("GIF") << "gif" << MakeGif(picture.convertToFormat(QImage::Format_Indexed8), -1)
                         << "GIF image is not valid";
    QTest::newRow("TIFF") << "tif" << WriteWithQt(picture, "tiff", -1, 1) << "TIFF image is not valid";
    QTest::newRow("WebP") << "webp" << WriteWithQt(picture, "webp", 100) << "WebP image is not valid";
}

// Beyond the size cap: the size and the cap are named, exit 2. Memory that
// runs out: "Out of memory", exit 1. A damaged file: its kind's message,
// exit 2.
void TestTools::sizeCapMemoryAndDamageEndDistinctly()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, small);
    QFETCH(QString, damaged);
    QVERIFY(!small.isEmpty());
    const auto trace = [&](const QString& name, const QByteArray& bytes) {
        return Run(Tool("zavik-points"), {QStringLiteral("trace"), write(name + u'.' + kind, bytes),
                                          QStringLiteral("--seed"), QStringLiteral("0,0")});
    };
    // A WebP can be no larger than 16,384 x 16,384, the cap itself.
    TRun run;
    if (kind != QLatin1String("webp")) {
        // As far as each header can say: 16 bits a side for GIF and this TIFF.
        const uint32_t far = kind == QLatin1String("png") ? 100000 : 65535;
        run = trace(QStringLiteral("groot"), Claiming(kind, small, far, far));
        QCOMPARE(run.status, 2);
        const QString size = QLocale(QLocale::English).toString(far);
        QCOMPARE(QString::fromUtf8(run.err),
                 QStringLiteral("zavik-points: the picture is %1 x %1 pixels; Zavik takes pictures of up to "
                                "268,435,456 pixels\n").arg(size));
    }
    run = trace(QStringLiteral("kort"), small.left(small.size() * 2 / 3));
    QCOMPARE(run.status, 2);
    QCOMPARE(QString::fromUtf8(run.err), QStringLiteral("zavik-points: %1\n").arg(damaged));
#ifdef ZAVIK_SANITIZE
    QSKIP("AddressSanitizer reserves more address space than a limit on it allows");
#else
    // 8,000 x 8,000 is within the cap, but 192 MB and more will not fit in
    // what the process may have.
    const QString big = write(QStringLiteral("ruim.") + kind, Claiming(kind, small, 8000, 8000));
    run = Shell(QStringLiteral("ulimit -v 150000; %1 trace %2 --seed 0,0").arg(Quoted(Tool("zavik-points")), Quoted(big)));
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, QByteArray("zavik-points: Out of memory\n"));
#endif
}

void TestTools::oneLineOnStandardError()
{
    // libtiff's own complaints (here, an IFD offset past the end) never
    // reach the terminal: Zavik's one line does.
    QByteArray tiff = WriteWithQt(Noise(20, 10), "tiff", -1, 1);
    tiff[4] = char(0xF0);
    const QString damaged = write(QStringLiteral("kapot.tif"), tiff);
    TRun run = Run(Tool("zavik-picture"), {QStringLiteral("info"), damaged});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, QByteArray("zavik-picture: TIFF image is not valid\n"));
    // One that reads, with a tag libtiff does not know: nothing at all.
    QByteArray unknownTag = MakeTiff(Noise(20, 10), TiffSpec{});
    const int entries = uchar(unknownTag[int(qFromLittleEndian<uint32_t>(unknownTag.constData() + 4))]);
    QVERIFY(entries > 0);
    run = Run(Tool("zavik-picture"), {QStringLiteral("info"), write(QStringLiteral("goed.tif"), unknownTag)});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray());
    // A name with a line end and an escape character: written out, one line.
    const QString odd = dir.filePath(QStringLiteral("twee\nregels\x1b[31m.bmp"));
    run = Run(Tool("zavik-picture"), {QStringLiteral("info"), odd});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(run.err.contains("twee\\x0aregels\\x1b[31m.bmp"), run.err.constData());
    QVERIFY(!run.err.contains('\x1b'));
}

void TestTools::theUsualConventions()
{
    // "--" ends the options: a name that starts with "-".
    QVERIFY(QFile::copy(square, dir.filePath(QStringLiteral("-streep.png"))));
    QDir::setCurrent(dir.path());
    TRun run = Run(Tool("zavik-picture"), {QStringLiteral("info"), QStringLiteral("--"), QStringLiteral("-streep.png")});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.startsWith("kind: PNG\n"));
    run = Run(Tool("zavik-points"), {QStringLiteral("trace"), QStringLiteral("--seed"), QStringLiteral("5,4"),
                                     QStringLiteral("--"), QStringLiteral("-streep.png")});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("4,3\n12,3\n12,9\n4,9\n"));
    // Without it, such a name is an option nobody knows.
    QCOMPARE(Run(Tool("zavik-picture"), {QStringLiteral("info"), QStringLiteral("-streep.png")}).status, 2);

    // "-" as OUT: the BMP on standard output, never a file named "-".
    run = Run(Tool("zavik-picture"), {QStringLiteral("convert"), square, QStringLiteral("-")});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.startsWith("BM"));
    const QImage fromPipe = QImage::fromData(run.out, "BMP");
    QCOMPARE(fromPipe.size(), QSize(16, 12));
    QCOMPARE(fromPipe.pixel(5, 5), qRgb(0, 0, 0));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("-"))));

    // --help after a command is the help.
    run = Run(Tool("zavik-picture"), {QStringLiteral("info"), QStringLiteral("--help")});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.startsWith("Usage: zavik-picture"));
    run = Run(Tool("zavik-points"), {QStringLiteral("trace"), square, QStringLiteral("--help")});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.startsWith("Usage: zavik-points"));

    // A folder that has a picture's name cannot be opened.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("map.png")));
    run = Run(Tool("zavik-picture"), {QStringLiteral("info"), dir.filePath(QStringLiteral("map.png"))});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, QStringLiteral("zavik-picture: Cannot open file %1\n").arg(dir.filePath("map.png")).toUtf8());

    // A FIFO is read once (reading it twice would wait for a second writer).
    const QString fifo = dir.filePath(QStringLiteral("pijp.png"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    run = Shell(QStringLiteral("cat %1 > %2 & %3 info %2").arg(Quoted(square), Quoted(fifo), Quoted(Tool("zavik-picture"))));
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.endsWith("as a bitmap: 16 x 12, 24 bits per pixel\n"));

    // A number too large for --points says so.
    run = Run(Tool("zavik-points"), {QStringLiteral("trace"), square, QStringLiteral("--seed"), QStringLiteral("5,4"),
                                     QStringLiteral("--points"), QStringLiteral("99999999999")});
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, QByteArray("zavik-points: --points: 99999999999 is too large\n"));

    // The tools speak English, also where the window speaks Dutch.
    run = Run(Tool("zavik-points"), {QStringLiteral("trace"), square, QStringLiteral("--seed"), QStringLiteral("99,1")});
    QCOMPARE(run.err, QByteArray("zavik-points: the seed 99,1 lies outside the picture\n"));
}

// zavik-points cutout: the outline of the object in the box, folded, is the
// object to 0.95; the mask is the same pixels; bad boxes and points end
// with exit status 2 and one line.
void TestTools::cutoutFromABox()
{
    const TCutoutScene scene = MakeCutoutScene(TSceneKind::Textured, 360, 270);
    const QString picture = dir.filePath(QStringLiteral("tafel.bmp"));
    SaveBmpFile(scene.picture, picture);
    const QString box = QStringLiteral("%1,%2,%3,%4").arg(scene.box.x()).arg(scene.box.y()).arg(scene.box.width()).arg(scene.box.height());
    const QString mask = dir.filePath(QStringLiteral("masker.png"));
    TRun run = Run(Tool("zavik-points"), {QStringLiteral("cutout"), picture, QStringLiteral("--box"), box, QStringLiteral("--mask"), mask});
    QCOMPARE(run.status, 0);
    QVERIFY(run.err.isEmpty());
    QList<TPoint> points;
    for (const QByteArray& line : run.out.split('\n'))
        if (!line.isEmpty())
            points << TPoint{line.split(',')[0].toInt(), line.split(',')[1].toInt()};
    QVERIFY(points.size() >= 3);
    const TSpanRegion region = FoldRegion({TRegionPart{points, false}}, QRect(0, 0, 360, 270));
    QVERIFY(IntersectionOverUnion(scene, [&](int x, int y) { return region.contains(x, y); }) >= 0.95);
    const TBitmap written = ReadPngFile(TFilePath(mask));
    QCOMPARE(written.width(), 360);
    for (int y = 0; y < 270; ++y)
        for (int x = 0; x < 360; ++x)
            QCOMPARE(QColor(written.image().pixel(x, y)) == Qt::white, region.contains(x, y));
    // At most so many points, in a format.
    run = Run(Tool("zavik-points"), {QStringLiteral("cutout"), picture, QStringLiteral("--box"), box, QStringLiteral("--points"),
                                     QStringLiteral("8"), QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.startsWith("{\"width\": 360, \"height\": 270, \"points\": ["));
    QCOMPARE(run.out.count('[') - 1, 8);
    for (const auto& [args, message] :
         {std::pair{QStringList{QStringLiteral("--box"), QStringLiteral("300,200,100,100")},
                    QByteArray("zavik-points: the box 300,200,100,100 does not lie within the picture of 360 x 270 pixels\n")},
          {QStringList{QStringLiteral("--box"), QStringLiteral("10,10,2,50")}, QByteArray("zavik-points: the box is too small: it takes at least 3 x 3 pixels\n")},
          {QStringList{QStringLiteral("--box"), QStringLiteral("10,10,-5,50")},
           QByteArray("zavik-points: --box wants X,Y,W,H with a width and height above 0, not \"10,10,-5,50\"\n")},
          {QStringList{QStringLiteral("--box"), box, QStringLiteral("--object"), QStringLiteral("400,5")},
           QByteArray("zavik-points: the point 400,5 lies outside the picture\n")},
          {QStringList{QStringLiteral("--box"), box, QStringLiteral("--background"), QStringLiteral("x")},
           QByteArray("zavik-points: --background wants X,Y, not \"x\"\n")},
          {QStringList{}, QByteArray("zavik-points: cutout wants --box X,Y,W,H\n")}}) {
        run = Run(Tool("zavik-points"), QStringList{QStringLiteral("cutout"), picture} + args);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.err, message);
        QVERIFY(run.out.isEmpty());
    }
    // Two discs, each marked: without a format both outlines are written,
    // apart by an empty line (the first alone was, the other lost).
    const TCutoutScene two = MakeShapesScene(
        240, 120, [](int x, int y) { return (x - 60) * (x - 60) + (y - 60) * (y - 60) < 900 || (x - 180) * (x - 180) + (y - 60) * (y - 60) < 900; },
        [](int, int) { return false; }, TColour3{200, 50, 40}, TColour3{0, 0, 0}, TColour3{70, 140, 70});
    const QString discs = dir.filePath(QStringLiteral("schijven.bmp"));
    SaveBmpFile(two.picture, discs);
    run = Run(Tool("zavik-points"), {QStringLiteral("cutout"), discs, QStringLiteral("--box"), QStringLiteral("10,10,220,100"), QStringLiteral("--object"),
                                     QStringLiteral("60,60"), QStringLiteral("--object"), QStringLiteral("180,60")});
    QCOMPARE(run.status, 0);
    QList<TRegionPart> parts{TRegionPart{}};
    for (const QByteArray& line : run.out.split('\n'))
        if (line.isEmpty() && !parts.back().points.isEmpty())
            parts << TRegionPart{};
        else if (!line.isEmpty())
            parts.back().points << TPoint{line.split(',')[0].toInt(), line.split(',')[1].toInt()};
    if (parts.back().points.isEmpty())
        parts.removeLast();
    QCOMPARE(parts.size(), 2);
    const TSpanRegion both = FoldRegion(parts, QRect(0, 0, 240, 120));
    QVERIFY(both.contains(60, 60) && both.contains(180, 60) && !both.contains(120, 60));
    // A flat picture has nothing to cut out.
    const QString flat = dir.filePath(QStringLiteral("wit.bmp"));
    SaveBmpFile(TBitmap::Blank(60, 40), flat);
    run = Run(Tool("zavik-points"), {QStringLiteral("cutout"), flat, QStringLiteral("--box"), QStringLiteral("10,10,30,20")});
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, QByteArray("zavik-points: no object found in the box\n"));
}

// Small inputs that state or reach far, or never end: each is done or
// refused within 512 MB and five seconds, saying what is out of range.
void TestTools::tinyInputsCostLittle_data()
{
    QTest::addColumn<QString>("command"); // for the shell: TOOL is zavik-points, FILE the input below
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("err");
    const QByteArray tall = R"({"outlines": [{"name": "A", "role": "Vorm", "points": [[0, 0], [15, 10000000], [0, 10000000]]},
                                             {"name": "B", "role": "Gat", "points": [[1, 8000000], [9, 8000000], [9, 9000000]]}]})";
    for (const char* format : {"coco", "geojson", "yolo", "svg"})
        QTest::newRow(qPrintable(QStringLiteral("a triangle ten million rows tall with a hole, to ") + QLatin1String(format)))
            << QStringLiteral("TOOL convert --format %1 FILE").arg(QLatin1String(format)) << tall << 0 << QByteArray();
    QTest::newRow("a YOLO line for a picture larger than any")
        << QStringLiteral("TOOL convert --format svg --size 2147483647x2147483647 FILE") << QByteArray("0 0.1 0.1 0.2 0.1 0.2 0.2\n") << 2
        << QByteArray("zavik-points: --size: 2147483647 x 2147483647 pixels is more than a picture holds (268435456)\n");
    QTest::newRow("labelme stating a picture larger than any")
        << QStringLiteral("TOOL convert --format coco FILE")
        << QByteArray(R"({"imageWidth": 1048576, "imageHeight": 1048576, "shapes": [{"label": "a", "points": [[1, 1], [9, 1], [9, 9]]}]})") << 2
        << QByteArray("zavik-points: Not a usable outlines file: imageWidth and imageHeight: 1048576 x 1048576 pixels is more than a picture holds (268435456)\n");
    QTest::newRow("a hundred empty masks") << QStringLiteral("TOOL convert --format labelme FILE") << [] {
        QByteArray annotations;
        for (int i = 0; i < 100; ++i)
            annotations += QByteArray(i ? "," : "") + R"({"segmentation": {"size": [4096, 4096], "counts": [16777216]}})";
        return R"({"images": [{"width": 4096, "height": 4096}], "annotations": [)" + annotations + "]}";
    }() << 0 << QByteArray();
    QTest::newRow("far-out coordinates")
        << QStringLiteral("TOOL convert --format coco FILE")
        << QByteArray(R"({"shapes": [{"label": "a", "points": [[0, 0], [1000000000, 0], [1000000000, 1000000000]]},
                                     {"label": "b", "points": [[1, 1], [2, 1], [2, 2]], "flags": {"Gat": true}}]})") << 2
        << QByteArray("zavik-points: Not a usable outlines file: the points reach beyond a picture: 1000000001 x 1000000001 pixels is more than a picture holds (268435456)\n");
    QTest::newRow("YOLO beyond its picture")
        << QStringLiteral("TOOL convert --format c --size 10000x10000 FILE") << QByteArray("0 1000000 0.5 0.2 0.1 0.2 0.2\n") << 2
        << QByteArray("zavik-points: Not a usable outlines file: line 1 has a point outside the picture (YOLO counts from 0 to 1): 0 1000000 0.5 0.2 0.1 0.2 0.2\n");
    QTest::newRow("a file that never ends") << QStringLiteral("TOOL convert --format json /dev/zero") << QByteArray() << 2
                                            << QByteArray("zavik-points: Not a usable outlines file: larger than 64 MB\n");
    QTest::newRow("standard input that never ends") << QStringLiteral("TOOL --format json - < /dev/zero") << QByteArray() << 2
                                                    << QByteArray("zavik-points: Not a usable outlines file: larger than 64 MB\n");
    QTest::newRow("an endless comma list") << QStringLiteral("yes 1,1 | TOOL --format json") << QByteArray() << 2
                                           << QByteArray("zavik-points: Not a usable outlines file: larger than 64 MB\n");
}

void TestTools::tinyInputsCostLittle()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QByteArray, err);
    const QString file = dir.filePath(QStringLiteral("klein"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(input);
    out.close();
    QString line = command;
    line.replace(QLatin1String("FILE"), Quoted(file)).replace(QLatin1String("TOOL"), Quoted(Tool("zavik-points")));
    const TRun run = Shell(line + QLatin1String(" > /dev/null"), true);
    QCOMPARE(run.status, status);
    QCOMPARE(run.err, err);
}

// --mask writes as zavik-picture writes a picture: PNG for .png, BMP for
// .bmp, refused for a kind it cannot write and for the picture it reads
// (by any of its names); "-" is standard output, the mask alone.
void TestTools::theMaskIsWrittenAsZavikPictureWrites()
{
    const TCutoutScene scene = MakeCutoutScene(TSceneKind::Textured, 120, 90);
    const QString picture = dir.filePath(QStringLiteral("bord.png"));
    SavePngFile(scene.picture, picture);
    QFile read(picture);
    QVERIFY(read.open(QIODevice::ReadOnly));
    const QByteArray original = read.readAll();
    read.close();
    const QString link = dir.filePath(QStringLiteral("ook-bord.png"));
    QVERIFY(::link(QFile::encodeName(picture).constData(), QFile::encodeName(link).constData()) == 0);
    const QString box = QStringLiteral("%1,%2,%3,%4").arg(scene.box.x()).arg(scene.box.y()).arg(scene.box.width()).arg(scene.box.height());
    const auto cut = [&](const QString& mask) {
        return Run(Tool("zavik-points"), {QStringLiteral("cutout"), picture, QStringLiteral("--box"), box, QStringLiteral("--mask"), mask});
    };
    for (const auto& [mask, message] :
         {std::pair{picture, QStringLiteral("zavik-points: --mask names the picture read: %1\n").arg(picture)},
          {link, QStringLiteral("zavik-points: --mask names the picture read: %1\n").arg(link)},
          {dir.filePath(QStringLiteral("m.jpg")), QStringLiteral("zavik-points: --mask writes PNG or BMP, not %1\n").arg(dir.filePath(QStringLiteral("m.jpg")))},
          {dir.filePath(QStringLiteral("m.WEBP")), QStringLiteral("zavik-points: --mask writes PNG or BMP, not %1\n").arg(dir.filePath(QStringLiteral("m.WEBP")))}}) {
        const TRun run = cut(mask);
        QCOMPARE(run.status, 2);
        QCOMPARE(QString::fromUtf8(run.err), message);
        QVERIFY(run.out.isEmpty());
    }
    QVERIFY(read.open(QIODevice::ReadOnly));
    QCOMPARE(read.readAll(), original);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("m.jpg"))));
    // The kinds it writes, each as its name says.
    TRun run = cut(dir.filePath(QStringLiteral("m.bmp")));
    QCOMPARE(run.status, 0);
    QFile bmp(dir.filePath(QStringLiteral("m.bmp")));
    QVERIFY(bmp.open(QIODevice::ReadOnly));
    QCOMPARE(bmp.read(2), QByteArray("BM"));
    run = cut(QStringLiteral("-"));
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.startsWith("\x89PNG\r\n\x1a\n"));
    QVERIFY(!QFile::exists(QStringLiteral("-")));
    run = cut(dir.filePath(QStringLiteral("m.png")));
    QCOMPARE(run.status, 0);
    QCOMPARE(ReadPngFile(TFilePath(dir.filePath(QStringLiteral("m.png")))).width(), 120);
}

QTEST_GUILESS_MAIN(TestTools)
#include "tst_tools.moc"
