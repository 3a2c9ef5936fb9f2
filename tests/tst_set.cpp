// A folder of pictures as one set, without a window: the pictures listed
// and sorted as people sort them, each picture's work beside it (or in the
// set's folder), the set file and what it refuses, the done marks of two
// users kept together, the whole set out as COCO, YOLO and labelme and read
// back into an empty copy, a COCO file of many pictures read by file_name,
// COCO files merged, the picture read ahead, sizes read from headers, and
// the command line over the same, a read-only folder among it.
#include "document/PictureFile.h"
#include "document/ZavikError.h"
#include "exchange/Interchange.h"
#include "support/ErrorOf.h"
#include "support/JpegMaker.h"
#include "support/PictureMaker.h"
#include "work/PictureSet.h"
#include "work/PictureSize.h"
#include "work/Prefetch.h"
#include "work/SetExchange.h"
#include "work/SetFile.h"
#include "work/WorkAutosave.h"

#include <QDateTime>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Parent folders are made first, so a test can name a file in a folder that isn't there yet, such
// as sub/c.png or .zavik/kept.png. An existing file is emptied before the bytes go in, and the
// QFile closes on return, so the next reader sees the full content. QVERIFY here leaves Put alone:
// a failed open marks the test as failed, but the calling test runs on.
void Put(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened and an empty file both give an empty array. YoloToolsRead leans on
// this for a picture without a label file; a test that must tell the two apart has to ask for the
// file's existence itself.
QByteArray Get(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A picture of the size, a JPEG or a PNG by its name.
void MakePicture(const QString& file, int w, int h)
{
    // The test is on ".jpg" in lower case; any other ending gets PNG bytes, whatever the name
    // says.
    const QImage image = TestPicture(w, h);
    Put(file, file.endsWith(QLatin1String(".jpg")) ? MakeJpeg(image, JpegKind::Baseline444) : MakePng(image, PngKind::Rgb));
}

// Every file under the folder with its bytes: what a refusal must leave alone.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    // The map is sorted by path and holds the bytes, so one QCOMPARE of two snapshots shows a file
    // added, removed or changed. Hidden is in the filter so that the .zavik folder and what lies
    // in it count too. Folders without files don't show up, and neither do pipes or sockets, which
    // would need QDir::System.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        files.insert(f, Get(f));
    }
    return files;
}

// A rectangle given as its four points, clockwise from the top left, with the far side at x + w
// and y + h. Shape("kop", 2, 3, 20, 10) gives (2,3), (22,3), (22,13), (2,13). The corners flag is
// left at its default; a test that wants a traced outline sets it afterwards.
TNamedOutline Shape(const QString& name, int x, int y, int w, int h, bool hole = false, const QString& label = {})
{
    return TNamedOutline{name, hole, {TPoint{x, y}, TPoint{x + w, y}, TPoint{x + w, y + h}, TPoint{x, y + h}}, false, label};
}

// The label comes second here, before the numbers, where Shape has it last. Name and label differ
// in most uses, so that a test notices when an export writes the one where the other belongs.
TNamedOutline Labelled(const QString& name, const QString& label, int x, int y, int w, int h)
{
    return Shape(name, x, y, w, h, false, label);
}

// The work is built from nothing (nullopt) and written straight to where the set expects it, so
// what was there is replaced and no import, lock or question is involved. The picture must exist
// already, since its size is read from the file. The set object needs no telling: it finds the
// work on disk when next asked.
void GiveWork(const TPictureSet& set, int index, const QList<TNamedOutline>& outlines)
{
    const QString picture = set.picturePath(index);
    WriteWorkFile(set.workPath(index), WorkWithOutlines(std::nullopt, picture, PictureSizeOf(picture), outlines, TImportPen{}),
                  picture);
}

// A picture without a work gives an empty list instead of an error, so loops over a whole set can
// compare pictures with and without work alike. Where the difference matters, the tests ask
// hasWork themselves.
QList<TNamedOutline> WorkOf(const TPictureSet& set, int index)
{
    return set.hasWork(index) ? OutlinesOfWork(ReadWorkFile(set.workPath(index))) : QList<TNamedOutline>();
}

// The outlines as points and roles, names aside: what every format keeps.
QList<QPair<bool, QList<TPoint>>> Shapes(const QList<TNamedOutline>& outlines)
{
    // Labels and the corners flag are dropped along with the names, so two lists match when holes
    // and points match in the same order. Tests that care about labels compare them separately
    // through ClassOf.
    QList<QPair<bool, QList<TPoint>>> shapes;
    for (const TNamedOutline& o : outlines)
        shapes.append({o.hole, o.points});
    return shapes;
}

// The program is taken from the build folder named in the environment, so ZAVIK_BUILD_DIR must be
// set for the tests that run the command line.
QString Tool()
{
    return qEnvironmentVariable("ZAVIK_BUILD_DIR") + QStringLiteral("/tools/zavik-points");
}

// What one run of the command left behind. The streams are kept apart because the tests check that
// listings and merged JSON come on standard output, while summaries and reasons come on standard
// error. The statuses met here are 0 for done, 2 for a refusal and 3 when something was passed
// over or stopped.
struct TRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// With a prefix, the first word of the prefix is the program started and the tool becomes one of
// its arguments. readOnlyFolder uses this to run "setpriv ... env XDG_STATE_HOME=... zavik-points
// set import ..." as another user. Without one, the tool itself is all.front() and its arguments
// are all.mid(1).
TRun Run(const QStringList& args, const QByteArray& input = {}, const QStringList& prefix = {}, const QString& program = Tool())
{
    QProcess p;
    const QStringList all = prefix + QStringList{program} + args;
    p.start(all.front(), all.mid(1));
    p.write(input);
    // Ends the tool's standard input. A command that reads its list of pictures from "-" waits for
    // the end of input, and would otherwise sit there until the wait below runs out after 60
    // seconds.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return TRun{p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// What YOLO's tools make of a data.yaml, by their rules: the pictures they
// list (every file of a kind they read in `train` below `path` and in the
// folders below it, hidden names aside, links followed), by the file each
// one is, with the lines of the label file they look for (the last
// "/images/" of the path they list it by made "/labels/", its extension
// ".txt"); a picture without one is a picture of nothing.
QMap<QString, QStringList> YoloToolsRead(const QString& yamlFile)
{
    // The yaml is read by a small reader of the test's own, apart from the code that wrote it, so
    // an export and an import that agree with each other on something wrong are still caught here.
    const QString yaml = QString::fromUtf8(Get(yamlFile));
    // Finds a key at the start of a line; MultilineOption lets ^ and $ match at line ends instead
    // of just at the ends of the text. A value in double quotes loses them and has its escapes
    // undone, so "/tmp/a \"b\"" with its quotes becomes /tmp/a "b". A key that isn't there gives
    // an empty string.
    const auto value = [&](const QString& key) {
        QString v = QRegularExpression(QStringLiteral("^%1:\\s*(.*)$").arg(key), QRegularExpression::MultilineOption)
                        .match(yaml)
                        .captured(1)
                        .trimmed();
        if (v.startsWith(u'"'))
            v = v.mid(1, v.size() - 2).replace(QLatin1String("\\\""), QLatin1String("\"")).replace(QLatin1String("\\\\"), QLatin1String("\\"));
        return v;
    };
    const QString root = value(QStringLiteral("path"));
    if (!QDir::isAbsolutePath(root)) // the tools would look for it in a folder of their own
        return {};
    // GIF is not among them, which is why yoloDatasetAsItsToolsReadIt expects e.gif to be passed
    // over by the export and absent from the map returned here.
    static const QStringList kinds{"bmp", "dng", "jpeg", "jpg", "mpo", "png", "tif", "tiff", "webp", "pfm", "heic"};
    QMap<QString, QStringList> seen;
    // The filter holds back hidden names met below the starting folder, not ones in the path to
    // it, so a dataset under .zavik/yolo is still read in full.
    QDirIterator it(QDir(root).absoluteFilePath(value(QStringLiteral("train"))), QDir::Files,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
        const QString listed = it.next();
        if (!kinds.contains(QFileInfo(listed).suffix().toLower()))
            continue;
        // The last "/images/" counts. For /d/images/sub/c.png, at is 2; the label path is "/d",
        // then "/labels/", then what follows the eight characters of "/images/", giving
        // /d/labels/sub/c.png and, with the extension swapped, /d/labels/sub/c.txt. A path without
        // "/images/" keeps its folder, and the label file is looked for beside the picture.
        const qsizetype at = listed.lastIndexOf(QLatin1String("/images/"));
        QString label = at < 0 ? listed : listed.left(at) + QLatin1String("/labels/") + listed.mid(at + 8);
        label = label.left(label.lastIndexOf(u'.')) + QLatin1String(".txt");
        // The key is the real file behind a link, so a test can look a picture up by its path in
        // the set however the dataset lists it. A picture without a label file is still inserted,
        // with an empty list: contains() tells whether it is listed, value() what is drawn on it.
        seen.insert(QFileInfo(listed).canonicalFilePath(), QString::fromUtf8(Get(label)).split(u'\n', Qt::SkipEmptyParts));
    }
    return seen;
}

} // namespace

// The tests share one temporary folder and a counter for names in it, nothing else: each makes the
// pictures, works and set files it needs and reads results back from disk, often through a second
// TPictureSet on the same folder. The makeSet and emptyCopy helpers give most tests their start,
// giveWorks the usual outlines.
class TestSet : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Raised for each new folder or file name and never lowered, so tests and data rows don't meet
    // each other's leftovers in m_tmp. A name made without ++ shares the number taken just before
    // it in the same test.
    int m_folders = 0;

    // A set of generated pictures (in a folder of its own, or where told):
    // names with spaces and letters beyond ASCII, numbers in names, a JPEG,
    // a picture in a sub-folder, and files that are no pictures of it.
    QString makeSet(const QString& where = QString())
    {
        // With subfolders on, the set lists these as 0 "a b.png", 1 "ç 2.jpg", 2 "p10.png", 3
        // "sub/c.png"; without, the last one is left out. Several tests use these indices
        // directly, so a picture added here moves them. A folder given by the caller doesn't raise
        // the counter.
        const QString folder = where.isEmpty() ? m_tmp.filePath(QStringLiteral("set%1").arg(++m_folders)) : where;
        MakePicture(folder + QStringLiteral("/a b.png"), 64, 48);
        MakePicture(folder + QStringLiteral("/ç 2.jpg"), 80, 60);
        MakePicture(folder + QStringLiteral("/p10.png"), 40, 30);
        MakePicture(folder + QStringLiteral("/sub/c.png"), 50, 40);
        // Besides being no picture, this text file makes the set's folder look like a folder of
        // YOLO labels to an import, so a labelme import has to read from a folder without it.
        Put(folder + QStringLiteral("/notes.txt"), "no picture");
        return folder;
    }

    // The same folder's pictures, copied without any work or set file.
    QString emptyCopy(const QString& folder)
    {
        // Copies just what ListPictures names, sub-folders included, so works, the set file,
        // notes.txt and the hidden .zavik folder stay behind. The names are relative and stay the
        // same, which gives the copy the same indices as the original under the same subfolders
        // setting.
        const QString copy = m_tmp.filePath(QStringLiteral("copy%1").arg(++m_folders));
        for (const QString& name : ListPictures(folder, true)) {
            // QFile::copy makes no folders, so without this sub/c.png would not arrive.
            QDir().mkpath(QFileInfo(copy + u'/' + name).absolutePath());
            QFile::copy(folder + u'/' + name, copy + u'/' + name);
        }
        return copy;
    }

    // Works on three of the four pictures, with two labels, each on
    // outlines of other names.
    void giveWorks(TPictureSet& set)
    {
        // Needs a set with subfolders on, or sub/c.png is not in it. In the order of the pictures
        // the labels are first met as cup, then saucer, which fixes their classes in the exports.
        // The picture p10.png is left without a work, for tests that want one such picture or give
        // it their own outlines.
        GiveWork(set, set.indexOf(QStringLiteral("a b.png")),
                 {Labelled(QStringLiteral("kop"), QStringLiteral("cup"), 2, 3, 20, 10),
                  Labelled(QStringLiteral("schotel"), QStringLiteral("saucer"), 30, 20, 25, 20)});
        GiveWork(set, set.indexOf(QStringLiteral("ç 2.jpg")), {Labelled(QStringLiteral("bord"), QStringLiteral("saucer"), 5, 5, 60, 40)});
        GiveWork(set, set.indexOf(QStringLiteral("sub/c.png")), {Labelled(QStringLiteral("Kop_2"), QStringLiteral("cup"), 1, 1, 30, 30)});
    }

private slots:
    // In each row a must sort strictly before b.
    void naturalOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("numbers by value") << "page2.png" << "page10.png";
        QTest::newRow("letters in any case") << "Apple.png" << "banana.png";
        QTest::newRow("a number before its longer name") << "img.png" << "img1.png";
        // Both numbers are 7, so the value doesn't decide; the order has to come from a second
        // rule, or sorting would depend on how the folder happened to be read.
        QTest::newRow("zeros: equal numbers, fewer zeros first") << "f7.png" << "f07.png";
        QTest::newRow("zeros do not weigh") << "f007.png" << "f8.png";
        // By character codes '-' (0x2D) comes before '/' (0x2F), which would put a-b.png before
        // a/z.png. The separator has to sort ahead of other characters for a folder to stay in one
        // piece.
        QTest::newRow("a folder's pictures together") << "a/z.png" << "a-b.png";
        // Both numbers are larger than 18446744073709551615, the largest a 64-bit integer holds,
        // so they must be compared by their digits; converted to integers, the two could not be
        // told apart.
        QTest::newRow("numbers beyond any integer") << "n99999999999999999998.png" << "n99999999999999999999.png";
        QTest::newRow("beyond ASCII folded") << "Élan1.png" << "élan2.png";
        QTest::newRow("same but case: still an order") << "A.png" << "a.png";
    }
    void naturalOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        // The pair is tried both ways round and a against itself, because a sort needs an order
        // that agrees with itself: if a is before b, b is after a, and a name equals itself.
        QVERIFY(NaturalCompare(a, b) < 0);
        QVERIFY(NaturalCompare(b, a) > 0);
        QCOMPARE(NaturalCompare(a, a), 0);
    }

    void listsPicturesOnly()
    {
        const QString folder = makeSet();
        // Plain text order would put p10.png before p9.png, so this picture shows that the listing
        // uses the natural order and not just that it finds the files.
        MakePicture(folder + QStringLiteral("/p9.png"), 8, 8);
        MakePicture(folder + QStringLiteral("/.hidden.png"), 8, 8);
        // A picture inside the set's own hidden folder must not turn up as a picture of the set,
        // even with sub-folders asked for.
        MakePicture(folder + QStringLiteral("/.zavik/kept.png"), 8, 8);
        Put(folder + QStringLiteral("/icon.ico"), "an icon Zavik refuses");
        Put(folder + QStringLiteral("/p9.png.zavik"), "{}");
        QCOMPARE(ListPictures(folder, false), (QStringList{"a b.png", "ç 2.jpg", "p9.png", "p10.png"}));
        QCOMPARE(ListPictures(folder, true), (QStringList{"a b.png", "ç 2.jpg", "p9.png", "p10.png", "sub/c.png"}));
        // A set can't be opened on a file: the constructor throws, and ErrorOf turns that into the
        // text checked here.
        QCOMPARE(ErrorOf([&] { TPictureSet(folder + QStringLiteral("/notes.txt")); }).contains(QLatin1String("geen map")), true);
    }

    void setFileRoundTrip()
    {
        TSetFile file;
        file.labels = {{QStringLiteral("koffiekop"), 0xe6194b}, {QStringLiteral("schotel ç"), 0x123456}};
        file.done = QStringList{"a b.png", "sub/c.png"};
        file.subfolders = true;
        file.works = TWorkPlace::SetFolder;
        // First the format alone, in memory: both labels with their colours, the done names, the
        // subfolders setting and the place of works must survive writing and reading, as the
        // comparison is on the whole TSetFile.
        QCOMPARE(ReadSetFile(WriteSetFile(file)), file);

        // Kept by the folder: another opening of it sees the same.
        const QString folder = makeSet();
        {
            // This set is gone before the folder is opened again, so what the second one knows can
            // come from the set file alone.
            TPictureSet set(folder);
            // Must come before the mark below: sub/c.png has an index only once sub-folders are
            // part of the set.
            set.setSubfolders(true);
            set.setDone(set.indexOf(QStringLiteral("sub/c.png")), true);
            // Asking for an unknown label adds it and gives its place, counted from 0; asking
            // again gives the same place, so the two labels end up as 0 and 1 and not as three
            // entries.
            QCOMPARE(set.labelIndex(QStringLiteral("kop")), 0);
            QCOMPARE(set.labelIndex(QStringLiteral("schotel")), 1);
            QCOMPARE(set.labelIndex(QStringLiteral("kop")), 0);
        }
        const TPictureSet again(folder);
        QCOMPARE(again.count(), 4);
        QVERIFY(again.isDone(again.indexOf(QStringLiteral("sub/c.png"))));
        QCOMPARE(again.doneCount(), 1);
        QCOMPARE(again.file().labels.size(), size_t(2));
        QVERIFY(again.file().labels[0].color != again.file().labels[1].color);
    }

    void labelsWithANulOrHalfAPairStayOut()
    {
        // Labels are free text from other tools' files (JSON's escapes give
        // any UTF-16): a NUL, or half of a surrogate pair, the set file
        // cannot hold; mended, two such labels became one, and the set file
        // written was one its reader refuses.
        const QString folder = makeSet();
        {
            TPictureSet set(folder);
            // Five labels go in and two may stay: "kop" and the one of 255 characters, which is
            // exactly the longest allowed. The NUL, the lone high half (0xd800) and the lone low
            // half (0xdc00) are left out without an error, so one bad label doesn't keep the good
            // ones from being added.
            set.addLabels({QStringLiteral("kop"), QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QString(QChar(0xd800)),
                           QString(QChar(0xdc00)), QString(255, u'y')});
            // A label the set cannot hold gets -1, and no entry is made for it.
            QCOMPARE(set.labelIndex(QString(QChar(0xd800))), -1);
        }
        const TPictureSet again(folder);
        QCOMPARE(again.file().labels.size(), size_t(2));
        QCOMPARE(again.file().labels[0].name, QStringLiteral("kop"));
        QCOMPARE(again.file().labels[1].name, QString(255, u'y'));
    }

    void twoUsersMarksKept()
    {
        // Two windows on one folder each mark their own picture: neither
        // writes over the other's mark or label.
        const QString folder = makeSet();
        // Both are opened before either writes, so each starts with an empty view of the marks. A
        // set that simply saved its own view would wipe out the other's: after one marks 0 and two
        // marks 1, only 1 would be left.
        TPictureSet one(folder), two(folder);
        one.setDone(0, true);
        two.setDone(1, true);
        one.labelIndex(QStringLiteral("kop"));
        two.labelIndex(QStringLiteral("schotel"));
        one.setDone(2, true);
        const TPictureSet three(folder);
        // The marks are on pictures 0, 1 and 2, from two windows, and the labels are "kop" from
        // one and "schotel" from the other.
        QCOMPARE(three.doneCount(), 3);
        QCOMPARE(three.file().labels.size(), size_t(2));
        // This window clears a mark that the other one set, so clearing too has to work on the
        // marks in the file and not on what this window marked itself. Of the three, two remain.
        two.setDone(0, false);
        QCOMPARE(TPictureSet(folder).doneCount(), 2);
    }

    void damagedSetFiles_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("says");
        const QByteArray good = "{\"format\": \"Zavik map\", \"version\": 1, \"labels\": [], \"done\": [], \"settings\": {\"subfolders\": false, \"works\": \"beside\"}}";
        // Makes one change in the good file, so that a row fails for one reason. The first text
        // has to stand in the good file exactly as written there, spaces included; if it doesn't,
        // nothing is replaced, the set opens normally and the row fails for want of an error.
        const auto with = [&](const char* from, const char* to) { return QByteArray(good).replace(from, to); };
        QTest::newRow("no JSON") << QByteArray("{\"format\": ") << "bij teken";
        QTest::newRow("no object") << QByteArray("[1, 2]") << "geen object";
        QTest::newRow("another format") << with("Zavik map", "Zavik werk") << "format";
        // A newer version has a message of its own, which doesn't start with "Geen bruikbaar
        // mapbestand"; the test below therefore accepts either beginning.
        QTest::newRow("newer version") << with("\"version\": 1", "\"version\": 2") << "nieuwere Zavik";
        QTest::newRow("version with a fraction") << with("\"version\": 1", "\"version\": 1.5") << "version";
        QTest::newRow("labels missing") << with("\"labels\": [],", "") << "labels ontbreekt";
        QTest::newRow("labels no list") << with("\"labels\": []", "\"labels\": {}") << "labels is geen lijst";
        QTest::newRow("a label no object") << with("\"labels\": []", "\"labels\": [3]") << "labels[0] is geen object";
        // The message names the second of the two, counted from 0, as the place where the file
        // goes wrong. The done list does the same below.
        QTest::newRow("a label twice") << with("\"labels\": []", "\"labels\": [{\"name\": \"a\", \"color\": \"#000000\"}, {\"name\": \"a\", \"color\": \"#ffffff\"}]")
                                      << "labels[1].name \"a\" komt twee keer voor";
        QTest::newRow("an empty label") << with("\"labels\": []", "\"labels\": [{\"name\": \"\", \"color\": \"#000000\"}]") << "labels[0].name is leeg";
        QTest::newRow("a bad colour") << with("\"labels\": []", "\"labels\": [{\"name\": \"a\", \"color\": \"#00000g\"}]") << "labels[0].color";
        QTest::newRow("a long label") << with("\"labels\": []", "\"labels\": [{\"name\": \"" + QByteArray(300, 'x') + "\", \"color\": \"#000000\"}]")
                                     << "langer dan 255";
        QTest::newRow("done leaves the folder") << with("\"done\": []", "\"done\": [\"../elsewhere.png\"]") << "done[0] is geen pad binnen de map";
        QTest::newRow("done absolute") << with("\"done\": []", "\"done\": [\"/etc/passwd\"]") << "done[0] is geen pad";
        QTest::newRow("done twice") << with("\"done\": []", "\"done\": [\"a.png\", \"a.png\"]") << "done[1]";
        QTest::newRow("done not text") << with("\"done\": []", "\"done\": [7]") << "done[0] is geen tekst";
        QTest::newRow("settings missing") << with(", \"settings\": {\"subfolders\": false, \"works\": \"beside\"}", "") << "settings ontbreekt";
        QTest::newRow("subfolders not true or false") << with("\"subfolders\": false", "\"subfolders\": 0") << "settings.subfolders";
        QTest::newRow("works unknown") << with("\"beside\"", "\"elsewhere\"") << "settings.works";
        // This makes 10001 entries, one more than allowed, each an empty object without a name.
        // The expected message is about the number of labels, so the count must be checked before
        // the entries are; otherwise the first one's missing name would be reported.
        QTest::newRow("too many labels") << with("\"labels\": []", "\"labels\": [" + QByteArray("{},").repeated(SetFileMaxLabels) + "{}]")
                                        << "meer dan 10000";
        // One byte over the limit and nothing but spaces, so it is no JSON either. The message
        // must be about the size, which means the size is checked before the text is parsed.
        QTest::newRow("too large") << QByteArray(SetFileMaxBytes + 1, ' ') << "groter dan 16 MB";
    }
    void damagedSetFiles()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, says);
        const QString folder = makeSet();
        {
            // The work is made while the folder still has no damaged set file, and the set is
            // closed before the file is put there. The snapshot then holds pictures, a work and
            // the damaged file.
            TPictureSet set(folder);
            GiveWork(set, 0, {Shape(QStringLiteral("kop"), 1, 1, 9, 9)});
        }
        Put(folder + u'/' + QLatin1String(SetFileName), json);
        const QMap<QString, QByteArray> before = Snapshot(folder);
        const QString message = ErrorOf([&] { TPictureSet set(folder); });
        QVERIFY2(message.startsWith(QLatin1String("Geen bruikbaar mapbestand")) || message.contains(QLatin1String("nieuwere Zavik")),
                 qPrintable(message));
        QVERIFY2(message.contains(says), qPrintable(message));
        // The window and the command line each show the reason as one line; commandLine checks the
        // same for its output.
        QVERIFY(!message.contains(u'\n'));
        // A set file that can't be read is left as it is: opening neither repairs nor replaces it,
        // and the work beside the picture is untouched.
        QCOMPARE(Snapshot(folder), before);
    }

    void workPlaces()
    {
        const QString folder = makeSet();
        TPictureSet set(folder);
        const int a = set.indexOf(QStringLiteral("a b.png"));
        // Beside the picture is where a new set puts its works, as the picture's full name with
        // .zavik after it. The ending of the picture stays in the name, so a.png and a.jpg get
        // works of their own.
        QCOMPARE(set.workPath(a), folder + QStringLiteral("/a b.png.zavik"));
        GiveWork(set, a, {Shape(QStringLiteral("kop"), 1, 1, 9, 9)});
        set.setWorkPlace(TWorkPlace::SetFolder);
        // A work beside its picture is still that picture's work; a new one
        // goes into the set's folder.
        QCOMPARE(set.workPath(a), folder + QStringLiteral("/a b.png.zavik"));
        const int p = set.indexOf(QStringLiteral("p10.png"));
        QCOMPARE(set.workPath(p), folder + QStringLiteral("/.zavik/p10.png.zavik"));
        GiveWork(set, p, {Shape(QStringLiteral("kop"), 1, 1, 9, 9)});
        QVERIFY(QFile::exists(folder + QStringLiteral("/.zavik/p10.png.zavik")));
        // Read through a newly opened set, which must learn from the set file that works are kept
        // in the set's folder. Looking just beside the picture, it would report no work.
        QCOMPARE(TPictureSet(folder).readState(p).outlines, 1);
        // The work names its picture from where it lies.
        QCOMPARE(ReadWorkFile(set.workPath(p)).relativePath, QStringLiteral("../p10.png"));
        QCOMPARE(set.readState(set.indexOf(QStringLiteral("ç 2.jpg"))).kind, TPictureState::NoWork);
        // Damage in one work is reported as that picture's state, with the reason in why, and is
        // not thrown. A list of many pictures can then go on past it.
        Put(folder + QStringLiteral("/ç 2.jpg.zavik"), "{ damaged");
        const TPictureState bad = set.readState(set.indexOf(QStringLiteral("ç 2.jpg")));
        QCOMPARE(bad.kind, TPictureState::Unreadable);
        QVERIFY(bad.why.contains(QLatin1String("werkbestand")));
    }

    void exportsReadBack_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("coco") << int(TSetFormat::Coco);
        QTest::newRow("yolo") << int(TSetFormat::Yolo);
        QTest::newRow("labelme") << int(TSetFormat::Labelme);
    }
    void exportsReadBack()
    {
        // The path of each format: works in, ExportSet, checks on the files written by the
        // format's own rules, then ImportSet into a copy without works, and a comparison of the
        // two sets picture by picture.
        QFETCH(int, format);
        const QString folder = makeSet();
        TPictureSet set(folder);
        set.setSubfolders(true);
        giveWorks(set);
        // An outline without a label goes by its name; labelme keeps holes
        // as outlines of their own.
        QList<TNamedOutline> p10{Labelled(QStringLiteral("Punten"), QStringLiteral("cup"), 2, 2, 30, 20), Shape(QStringLiteral("Vlek"), 1, 25, 5, 4)};
        // The hole goes between the two outlines, inside "Punten": it covers (8,8) to (13,13), and
        // "Punten" runs from (2,2) to (32,22). "Vlek" stays last in all formats, which the corners
        // flag below and the checks on shapes.last() count on.
        if (TSetFormat(format) == TSetFormat::Labelme)
            p10.insert(1, Shape(QStringLiteral("Gat"), 8, 8, 5, 5, true));
        // A traced outline's points are pixel corners, and written so.
        p10.last().corners = TSetFormat(format) == TSetFormat::Coco;
        GiveWork(set, set.indexOf(QStringLiteral("p10.png")), p10);
        TSetExportOptions options;
        options.format = TSetFormat(format);
        const QString out = m_tmp.filePath(QStringLiteral("out%1").arg(++m_folders));
        // COCO is written to a named file here. For the others the place is left empty, and the
        // export picks its own: .zavik/yolo in the set's folder for YOLO, beside the pictures for
        // labelme, as the checks below show.
        options.out = TSetFormat(format) == TSetFormat::Coco ? out + QStringLiteral("/set.json") : QString();
        const TSetSummary summary = ExportSet(set, options);
        QVERIFY2(summary.skipped.isEmpty(), qPrintable(summary.text()));
        QCOMPARE(summary.pictures, 4);
        QStringList order;
        for (const TSetLabel& l : set.file().labels)
            order << l.name;
        // The order in which the labels are met, going through the pictures: cup and saucer in "a
        // b.png", saucer again in "ç 2.jpg", then "Vlek" in p10.png, which has no label and so
        // gives its name. This order becomes the ids in COCO and the classes in YOLO.
        QCOMPARE(order, (QStringList{"cup", "saucer", "Vlek"}));

        // By the formats' own rules.
        QString source;
        switch (TSetFormat(format)) {
        case TSetFormat::Coco: {
            source = options.out;
            const QJsonObject coco = QJsonDocument::fromJson(Get(source)).object();
            const QJsonArray images = coco[QLatin1String("images")].toArray();
            QCOMPARE(images.size(), 4); // the picture without work too
            // From image id to file_name, so that the annotations further down can be checked by
            // picture without assuming which id a picture got. An id used twice is caught while
            // filling it.
            QHash<int, QString> fileOf;
            for (const QJsonValue& v : images) {
                const QJsonObject image = v.toObject();
                QVERIFY(!fileOf.contains(image[QLatin1String("id")].toInt()));
                fileOf.insert(image[QLatin1String("id")].toInt(), image[QLatin1String("file_name")].toString());
                // file_name from the COCO file's folder, sizes the picture's.
                const QString picture = QDir(out).absoluteFilePath(image[QLatin1String("file_name")].toString());
                QCOMPARE(QSize(image[QLatin1String("width")].toInt(), image[QLatin1String("height")].toInt()), PictureSizeOf(picture));
            }
            // COCO's ids are the places in the set's label list plus one: cup is 0 in the list and
            // 1 here. YOLO below uses the places as they are.
            QCOMPARE(coco[QLatin1String("categories")].toArray(),
                     (QJsonArray{QJsonObject{{"id", 1}, {"name", "cup"}, {"supercategory", "Vorm"}},
                                 QJsonObject{{"id", 2}, {"name", "saucer"}, {"supercategory", "Vorm"}},
                                 QJsonObject{{"id", 3}, {"name", "Vlek"}, {"supercategory", "Vorm"}}}));
            QSet<int> ids;
            QMultiHash<QString, int> categoriesOf;
            for (const QJsonValue& v : coco[QLatin1String("annotations")].toArray()) {
                const QJsonObject a = v.toObject();
                QVERIFY(!ids.contains(a[QLatin1String("id")].toInt()));
                ids.insert(a[QLatin1String("id")].toInt());
                categoriesOf.insert(fileOf.value(a[QLatin1String("image_id")].toInt()), a[QLatin1String("category_id")].toInt());
            }
            // Two outlines in "a b.png", one in "ç 2.jpg", two in p10.png and one in sub/c.png
            // make six.
            QCOMPARE(ids.size(), 6);
            const QList<int> ofA = categoriesOf.values(QDir(out).relativeFilePath(folder + QStringLiteral("/a b.png")));
            // Compared as sets, because a QMultiHash doesn't hand its values back in the order
            // they were put in.
            QCOMPARE(QSet<int>(ofA.begin(), ofA.end()), (QSet<int>{1, 2}));
            QCOMPARE(categoriesOf.values(QDir(out).relativeFilePath(folder + QStringLiteral("/sub/c.png"))), QList<int>{1});
            const QList<int> ofP10 = categoriesOf.values(QDir(out).relativeFilePath(folder + QStringLiteral("/p10.png")));
            QCOMPARE(QSet<int>(ofP10.begin(), ofP10.end()), (QSet<int>{1, 3}));
            // Category 3 is "Vlek", the one outline whose points are corners here. Its rectangle
            // at 1, 25 of 5 by 4 must appear in whole numbers; the other outlines name pixels and
            // are written at their centres, half a pixel further.
            for (const QJsonValue& v : coco[QLatin1String("annotations")].toArray())
                if (v[QLatin1String("category_id")].toInt() == 3)
                    QCOMPARE(v[QLatin1String("segmentation")][0], (QJsonArray{1, 25, 6, 25, 6, 29, 1, 29}));
            break;
        }
        case TSetFormat::Yolo: {
            // A dataset in the set's own folder (where it lies for each
            // folder is yoloDatasetAsItsToolsReadIt's).
            const QString labels = folder + QStringLiteral("/.zavik/yolo/labels");
            source = folder + QStringLiteral("/.zavik/yolo/data.yaml");
            const QByteArray yaml = Get(source);
            QCOMPARE(YoloNames(yaml), order);
            QVERIFY(yaml.contains("nc: 3"));
            // Two things show here: the files of the top folder alone are listed, so sub/c.txt is
            // checked on its own below, and QDir sorts by plain characters, which puts ç after p,
            // unlike the set's own order.
            QCOMPARE(QDir(labels).entryList(QDir::Files), (QStringList{"a b.txt", "p10.txt", "ç 2.txt"}));
            // The second line of the file is "Vlek", third in the list of labels and so class 2.
            // In the same way cup is 0 for sub/c.png and saucer is 1 for "ç 2.jpg".
            QCOMPARE(Get(labels + QStringLiteral("/p10.txt")).split('\n').value(1).left(2), QByteArray("2 "));
            QCOMPARE(Get(labels + QStringLiteral("/sub/c.txt")).left(2), QByteArray("0 "));
            QCOMPARE(Get(labels + QStringLiteral("/ç 2.txt")).left(2), QByteArray("1 "));
            for (const QString& line : QString::fromUtf8(Get(labels + QStringLiteral("/a b.txt"))).split(u'\n', Qt::SkipEmptyParts)) {
                const QStringList fields = line.split(u' ');
                // A line is a class followed by x and y pairs, so the number of fields is odd: a
                // rectangle gives 1 + 4 × 2 = 9.
                QVERIFY(fields.size() % 2 == 1);
                // Starts past the class. The coordinates are fractions of the picture's width and
                // height, hence the range from 0 to 1.
                for (qsizetype i = 1; i < fields.size(); ++i)
                    QVERIFY(fields[i].toDouble() >= 0 && fields[i].toDouble() <= 1);
            }
            break;
        }
        case TSetFormat::Labelme: {
            source = folder;
            const QJsonObject c = QJsonDocument::fromJson(Get(folder + QStringLiteral("/sub/c.json"))).object();
            // imagePath is given from the folder the JSON file lies in: "c.png" and not
            // "sub/c.png".
            QCOMPARE(c[QLatin1String("imagePath")].toString(), QStringLiteral("c.png"));
            QCOMPARE(c[QLatin1String("imageWidth")].toInt(), 50);
            QCOMPARE(c[QLatin1String("shapes")].toArray()[0].toObject()[QLatin1String("label")].toString(), QStringLiteral("cup"));
            const QJsonArray shapes = QJsonDocument::fromJson(Get(folder + QStringLiteral("/p10.json"))).object()[QLatin1String("shapes")].toArray();
            QCOMPARE(shapes.last().toObject()[QLatin1String("label")].toString(), QStringLiteral("Vlek"));
            // A text file in the folder is no picture of the set and gets no labelme file.
            QVERIFY(!QFile::exists(folder + QStringLiteral("/notes.json")));
            break;
        }
        }

        // Read back into an empty copy: every picture gets its outlines.
        const QString copy = emptyCopy(folder);
        // labelme files belong beside their pictures, so they are carried over by hand and the
        // copy's folder becomes the source. The COCO and YOLO sources stay where they were
        // written, while the pictures they must be matched with now lie in another folder.
        if (TSetFormat(format) == TSetFormat::Labelme) {
            for (const QString& json : {QStringLiteral("a b.json"), QStringLiteral("ç 2.json"), QStringLiteral("p10.json"), QStringLiteral("sub/c.json")})
                QFile::copy(folder + u'/' + json, copy + u'/' + json);
            source = copy;
        }
        TPictureSet back(copy);
        back.setSubfolders(true);
        // No function to ask what to do with existing work is needed: the copy has none, so the
        // question doesn't come up.
        const TSetSummary read = ImportSet(back, source, nullptr);
        QVERIFY2(read.skipped.isEmpty(), qPrintable(read.text()));
        QCOMPARE(read.pictures, summary.pictures);
        // Each shape back with its label (one without: its name), named
        // after it as a picture's own import names it.
        for (int i = 0; i < set.count(); ++i) {
            // The same index means the same picture in both sets, as the copy has the same names
            // and both have subfolders on.
            QCOMPARE(Shapes(WorkOf(back, i)), Shapes(WorkOf(set, i)));
            QStringList labels, classes;
            for (const TNamedOutline& o : WorkOf(back, i))
                if (!o.hole) {
                    labels << o.label;
                    // The new outline is named after its label and may have something added to
                    // make it unique within the picture, so just the beginning of the name is
                    // compared.
                    QCOMPARE(o.name.left(o.label.size()), o.label);
                }
            for (const TNamedOutline& o : WorkOf(set, i))
                if (!o.hole)
                    classes << ClassOf(o);
            // Labels read back are compared with what ClassOf makes of the originals: the label,
            // or the name where there was none. "Vlek" thus went out as a name and comes back as a
            // label. Holes are left out on both sides.
            QCOMPARE(labels, classes);
        }
        QCOMPARE(WorkOf(back, back.indexOf(QStringLiteral("ç 2.jpg")))[0].name, QStringLiteral("saucer"));
    }

    void labelsComeBackThroughYoloAndLabelme_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("yolo") << int(TSetFormat::Yolo);
        QTest::newRow("labelme") << int(TSetFormat::Labelme);
    }
    void labelsComeBackThroughYoloAndLabelme()
    {
        // As exportsKeepLabelsAndCorners through COCO: a label that is no
        // identifier ("traffic light") comes back as it went, from data.yaml's
        // names too, a traced outline by its corners.
        QFETCH(int, format);
        const QString folder = makeSet();
        TPictureSet set(folder);
        const int a = set.indexOf(QStringLiteral("a b.png"));
        // Name and label differ on purpose, and the label has a space in it. If the export took
        // the name, "verkeerslicht" would come back. The last value marks the points as corners.
        const TNamedOutline traced{QStringLiteral("verkeerslicht"), false, {{2, 3}, {22, 3}, {22, 13}, {2, 13}}, false,
                                   QStringLiteral("traffic light"), true};
        GiveWork(set, a, {traced, Shape(QStringLiteral("kop"), 30, 20, 25, 20)});
        TSetExportOptions options;
        options.format = TSetFormat(format);
        const QString out = m_tmp.filePath(QStringLiteral("out%1").arg(++m_folders));
        options.out = TSetFormat(format) == TSetFormat::Coco ? out + QStringLiteral("/set.json") : TSetFormat(format) == TSetFormat::Yolo ? out : QString();
        const TSetSummary summary = ExportSet(set, options);
        QVERIFY2(summary.skipped.isEmpty(), qPrintable(summary.text()));
        // The second outline has no label, so its name "kop" joins the set's list after "traffic
        // light".
        QCOMPARE(set.file().labels.size(), size_t(2));
        QCOMPARE(set.file().labels[0].name, QStringLiteral("traffic light"));
        const QString source = TSetFormat(format) == TSetFormat::Coco ? options.out
            : TSetFormat(format) == TSetFormat::Yolo                  ? out + QStringLiteral("/data.yaml")
                                                                      : folder;
        // The labelme file is copied beside the copied picture, as in exportsReadBack, and the
        // import below is then given the copy's folder.
        const QString copy = emptyCopy(folder);
        if (TSetFormat(format) == TSetFormat::Labelme)
            QFile::copy(folder + QStringLiteral("/a b.json"), copy + QStringLiteral("/a b.json"));
        TPictureSet back(copy);
        const TSetSummary read = ImportSet(back, TSetFormat(format) == TSetFormat::Labelme ? copy : source, nullptr);
        QVERIFY2(read.skipped.isEmpty(), qPrintable(read.text()));
        const QList<TNamedOutline> again = WorkOf(back, back.indexOf(QStringLiteral("a b.png")));
        QCOMPARE(again.size(), 2);
        QCOMPARE(ClassOf(again[0]), QStringLiteral("traffic light"));
        QCOMPARE(ClassOf(again[1]), QStringLiteral("kop"));
        // YOLO draws a corner outline through its edge pixels' centres: the
        // same pixels, other points.
        if (TSetFormat(format) != TSetFormat::Yolo)
            QCOMPARE(again[0].points, traced.points);
    }

    void picturesOfOneStemInLabelme()
    {
        // labelme names a.png's file and a.jpg's alike, a.json: one is
        // written and the other passed over, said; read back, the file
        // goes to the picture its imagePath names alone.
        const QString folder = m_tmp.filePath(QStringLiteral("stems%1").arg(++m_folders));
        // Two pictures that differ in extension alone. Their works don't clash, since those keep
        // the full name of the picture, but their labelme files do.
        MakePicture(folder + QStringLiteral("/a.png"), 64, 48);
        MakePicture(folder + QStringLiteral("/a.jpg"), 64, 48);
        TPictureSet set(folder);
        GiveWork(set, set.indexOf(QStringLiteral("a.jpg")), {Shape(QStringLiteral("cup"), 2, 3, 20, 10)});
        GiveWork(set, set.indexOf(QStringLiteral("a.png")), {Shape(QStringLiteral("saucer"), 30, 20, 25, 20)});
        TSetExportOptions options;
        options.format = TSetFormat::Labelme;
        const TSetSummary summary = ExportSet(set, options);
        QCOMPARE(summary.pictures, 1);
        QCOMPARE(summary.skipped.size(), 1);
        QVERIFY2(summary.skipped[0].why.contains(QLatin1String("schrijft al a.json")), qPrintable(summary.text()));
        // The file itself is asked which picture it belongs to, so the test doesn't fix which of
        // the two wins, just that the one written and the one passed over are not the same.
        const QString owner = QJsonDocument::fromJson(Get(folder + QStringLiteral("/a.json"))).object()[QLatin1String("imagePath")].toString();
        QCOMPARE(summary.skipped[0].name == QLatin1String("a.png") ? QStringLiteral("a.jpg") : QStringLiteral("a.png"), owner);

        const QString copy = emptyCopy(folder);
        QFile::copy(folder + QStringLiteral("/a.json"), copy + QStringLiteral("/a.json"));
        TPictureSet back(copy);
        const TSetSummary read = ImportSet(back, copy, nullptr);
        QCOMPARE(read.pictures, 1);
        const int ownerIndex = back.indexOf(owner);
        QCOMPARE(Shapes(WorkOf(back, ownerIndex)), Shapes(WorkOf(set, set.indexOf(owner))));
        // The set has two pictures, 0 and 1, so 1 - ownerIndex is the other one. It must not
        // receive outlines from a file that names its neighbour, even though that file's name fits
        // it as well.
        QVERIFY(WorkOf(back, 1 - ownerIndex).isEmpty());
        QCOMPARE(read.skipped.size(), 1);
        QVERIFY2(read.skipped[0].why.contains(QLatin1String("hoort bij")), qPrintable(read.text()));
    }

    void labelsTheSetCannotHold()
    {
        // A label longer than the set file holds stays out of it, added
        // once or twice (cut, the two came out the same: a set file its own
        // reader refused, so the folder no longer opened).
        const QString folder = makeSet();
        // One character over the limit of 255, so 256; the second label below is 257 long and
        // equal to the first in its first 256 characters.
        const QString longLabel(SetFileMaxLabelLength + 1, u'x');
        {
            TPictureSet set(folder);
            set.addLabels({longLabel, longLabel + u'y'});
            QCOMPARE(set.labelIndex(longLabel), -1);
            // A usable label given along with one that isn't must still be added, and it is the
            // one label the folder opens with afterwards.
            set.addLabels({QStringLiteral("kop"), longLabel});
        }
        const TPictureSet again(folder);
        QCOMPARE(again.file().labels.size(), size_t(1));

        // A full list gives a new label no class: YOLO passes its picture
        // over, saying so, and writes no class -1.
        TPictureSet set(folder);
        // "kop" is already in the list, so 9999 more labels fill it to its limit of 10000.
        QStringList many;
        for (int i = 1; i < SetFileMaxLabels; ++i)
            many << QStringLiteral("label %1").arg(i);
        set.addLabels(many);
        GiveWork(set, 0, {Shape(QStringLiteral("kop"), 2, 3, 20, 10)});
        // This picture has one outline whose label is in the list and one whose label no longer
        // fits. The picture is passed over as a whole: writing just the "kop" line would tell a
        // training tool that the other object isn't there.
        GiveWork(set, 1, {Shape(QStringLiteral("kop"), 2, 3, 20, 10), Shape(QStringLiteral("nieuw"), 30, 20, 25, 20)});
        TSetExportOptions options;
        options.format = TSetFormat::Yolo;
        options.out = m_tmp.filePath(QStringLiteral("yolo%1").arg(++m_folders));
        const TSetSummary summary = ExportSet(set, options);
        QCOMPARE(summary.pictures, 1);
        QCOMPARE(summary.skipped.size(), 1);
        QCOMPARE(summary.skipped[0].name, set.pictures()[1]);
        QVERIFY2(summary.skipped[0].why.contains(QLatin1String("geen klasse")), qPrintable(summary.text()));
        QDirIterator it(options.out + QStringLiteral("/labels"), QDir::Files, QDirIterator::Subdirectories);
        QStringList labelFiles;
        while (it.hasNext())
            labelFiles << Get(it.next());
        // One label file for the two works, and its line has class 0, the place of "kop" at the
        // head of the full list.
        QCOMPARE(labelFiles.size(), 1);
        QVERIFY(labelFiles[0].startsWith(QLatin1String("0 ")));
    }

    void filesThatAreNoFiles_data()
    {
        // A pipe where a work, the set file or another tool's file lies
        // kept its opening waiting for a writer forever (the window's list
        // of states, the picture shown); a device was read to the cap.
        QTest::addColumn<QString>("name"); // in the set's folder
        QTest::addColumn<bool>("pipe");    // else a link to /dev/zero
        QTest::newRow("a pipe as a picture's work") << "a b.png.zavik" << true;
        QTest::newRow("a device as a picture's work") << "a b.png.zavik" << false;
        QTest::newRow("a pipe as the set file") << "zavik-set.json" << true;
        QTest::newRow("a pipe as a labelme file") << "a b.json" << true;
    }
    void filesThatAreNoFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, pipe);
        const QString folder = makeSet();
        // The rows with a work go without giveWorks, because the odd file takes the place of the
        // work itself. The other rows need works, so that there is something to export or to clash
        // with.
        if (!name.endsWith(QLatin1String(".zavik"))) {
            TPictureSet set(folder);
            set.setSubfolders(true);
            giveWorks(set);
        }
        const QString file = folder + u'/' + name;
        // Saving the subfolders setting has written a set file by now, and mkfifo and link both
        // fail on a name that exists.
        QFile::remove(file);
        QVERIFY(pipe ? ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0 : QFile::link(QStringLiteral("/dev/zero"), file));
        // SIGALRM ends the process after 60 seconds unless alarm(0) below takes it back. A read
        // that waits on the pipe would not return, so no check after it could report the failure.
        alarm(60); // a wait for a writer ends the test instead of the run
        if (name == QLatin1String(SetFileName)) {
            QVERIFY(ErrorOf([&] { TPictureSet set(folder); }).contains(QLatin1String("geen gewoon bestand")));
        } else if (name.endsWith(QLatin1String(".zavik"))) {
            const TPictureSet set(folder);
            const TPictureState state = set.readState(set.indexOf(QStringLiteral("a b.png")));
            QCOMPARE(state.kind, TPictureState::Unreadable);
            QVERIFY2(state.why.contains(QLatin1String("geen gewoon bestand")), qPrintable(state.why));
            const TRun status = Run({QStringLiteral("set"), QStringLiteral("status"), folder});
            // Status 3 and not 2: the command did its listing, and one picture in it could not be
            // read. The reason is on standard error with the picture's name before it.
            QCOMPARE(status.status, 3);
            QVERIFY2(status.err.contains("a b.png: Cannot open the work") && status.err.contains("it is no regular file"), status.err.constData());
        } else {
            TPictureSet set(folder);
            TSetExportOptions options;
            options.format = TSetFormat::Labelme;
            const TSetSummary out = ExportSet(set, options);
            // The pipe takes the place of the labelme file of "a b.png" alone. That picture is
            // passed over, and it is the one entry in skipped, so the other pictures went through.
            QCOMPARE(out.skipped.size(), 1);
            QVERIFY2(out.skipped[0].why.contains(QLatin1String("geen labelme-bestand")), qPrintable(out.text()));
            // Read from a folder of labelme files (the set's own has a text
            // file, which makes it a YOLO labels folder).
            const QString labelme = m_tmp.filePath(QStringLiteral("labelme%1").arg(++m_folders));
            QVERIFY(QDir().mkpath(labelme));
            QVERIFY(::mkfifo(QFile::encodeName(labelme + u'/' + name).constData(), 0600) == 0);
            // The set has works from giveWorks, so an answer is supplied in case the import asks.
            // The pipe must be passed over by itself, with a reason, without the import waiting
            // for it.
            const TSetSummary in = ImportSet(set, labelme, [](int) { return TSetClash::Add; });
            QVERIFY2(in.skipped.size() == 1 && in.skipped[0].why.contains(QLatin1String("geen gewoon bestand")), qPrintable(in.text()));
        }
        alarm(0);
        QFileInfo info(file);
        // isFile follows links, so it is false for the pipe and for the link to the device. Had
        // the export or import put a regular file there, it would be true.
        QVERIFY(!info.isFile()); // left as it was
    }

    void cocoExportWritesOverNoOtherFile_data()
    {
        QTest::addColumn<QString>("target"); // from the set's folder
        QTest::addColumn<QByteArray>("bytes"); // put there first; empty: as the set has it
        QTest::addColumn<bool>("replaced");
        QTest::newRow("a picture of the set") << "a b.png" << QByteArray() << false;
        QTest::newRow("the set file") << "zavik-set.json" << QByteArray() << false;
        QTest::newRow("a work") << "a b.png.zavik" << QByteArray() << false;
        QTest::newRow("a labelme file") << "a b.json" << QByteArray("{\"shapes\": [], \"imagePath\": \"a b.png\"}") << false;
        // Both words are in the file, as keys inside "info" and as text in "note", but not as keys
        // of the outermost object. Looking for the words alone would take this for a COCO file and
        // write over it.
        QTest::newRow("images and annotations deeper down")
            << "x.json" << QByteArray("{\"info\": {\"images\": [], \"annotations\": []}, \"note\": \"images:\"}") << false;
        QTest::newRow("a text") << "notes.txt" << QByteArray() << false;
        QTest::newRow("a folder") << "sub" << QByteArray() << false;
        // The "}" inside a text must not be counted as the end of the "info" object, or "images"
        // after it would seem to lie outside and the file would be refused.
        QTest::newRow("an earlier COCO file") << "coco.json" << QByteArray("{\"annotations\": [], \"info\": {\"a\": \"}\"}, \"images\": []}") << true;
    }
    void cocoExportWritesOverNoOtherFile()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, replaced);
        const QString folder = makeSet();
        TPictureSet set(folder);
        set.setSubfolders(true);
        giveWorks(set);
        // Gives the set file a mark worth keeping, so the row that aims at the set file would show
        // its loss in the snapshot.
        set.setDone(0, true);
        const QString file = folder + u'/' + target;
        if (!bytes.isEmpty())
            Put(file, bytes);
        const QMap<QString, QByteArray> before = Snapshot(folder);
        TSetExportOptions options;
        // The format is not set: COCO is the default of the options, as the message and the file's
        // content below show.
        options.out = file;
        const QString message = ErrorOf([&] { ExportSet(set, options); });
        if (replaced) {
            QCOMPARE(message, QStringLiteral("(no error)"));
            // The earlier file had no images; it now has the four of the set, so it was replaced
            // and not added to.
            QCOMPARE(QJsonDocument::fromJson(Get(file)).object()[QLatin1String("images")].toArray().size(), 4);
        } else {
            QVERIFY2(message.contains(QLatin1String("geen COCO-bestand")), qPrintable(message));
            QCOMPARE(Snapshot(folder), before);
        }
    }

    void yoloDatasetAsItsToolsReadIt_data()
    {
        QTest::addColumn<QString>("folder"); // the set's, in a folder of its own
        QTest::addColumn<QString>("out");    // chosen, from that folder
        QTest::addColumn<QString>("yaml");   // where data.yaml goes, from it
        QTest::addColumn<bool>("linked");    // the pictures listed through links
        // The pictures already stand in a folder called images, so data.yaml can go in the folder
        // above and the tools find them without links. Choosing that same folder as the place, in
        // the last row, comes to the same.
        QTest::newRow("a folder called images") << "images" << "" << "data.yaml" << false;
        QTest::newRow("a folder of another name") << "fotos" << "" << "fotos/.zavik/yolo/data.yaml" << true;
        // Having images higher up in the path is not enough; the set's own folder has to be called
        // that, so this row needs links as well.
        QTest::newRow("one inside a folder called images") << "images/fotos" << "" << "images/fotos/.zavik/yolo/data.yaml" << true;
        QTest::newRow("a folder chosen") << "fotos" << "uit" << "uit/data.yaml" << true;
        QTest::newRow("a folder called images, another chosen") << "images" << "uit" << "uit/data.yaml" << true;
        QTest::newRow("the folder above images chosen") << "images" << "." << "data.yaml" << false;
    }
    void yoloDatasetAsItsToolsReadIt()
    {
        // Whatever the folder is called, and a folder called images inside
        // it too, the tools find every picture's labels where they look.
        QFETCH(QString, folder);
        QFETCH(QString, out);
        QFETCH(QString, yaml);
        QFETCH(bool, linked);
        // GIF is the one kind in this set that the tools don't read.
        const auto yoloReads = [](const QString& picture) { return !picture.endsWith(QLatin1String(".gif")); };
        const QString base = m_tmp.filePath(QStringLiteral("yolo%1").arg(++m_folders));
        const QString at = makeSet(base + u'/' + folder);
        // A second folder called images, inside the set. The tools go by the last "/images/" in
        // the path, so labels stored by the first one would be looked for in the wrong place for
        // this picture.
        MakePicture(at + QStringLiteral("/images/d.png"), 30, 20);
        QImage indexed(20, 10, QImage::Format_Indexed8);
        indexed.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        indexed.fill(1);
        Put(at + QStringLiteral("/e.gif"), MakeGif(indexed, -1));
        TPictureSet set(at);
        set.setSubfolders(true);
        giveWorks(set);
        GiveWork(set, set.indexOf(QStringLiteral("images/d.png")), {Shape(QStringLiteral("saucer"), 2, 2, 10, 10)});
        GiveWork(set, set.indexOf(QStringLiteral("e.gif")), {Shape(QStringLiteral("cup"), 1, 1, 5, 5)});
        // Kept from before the export, to show afterwards that links and label files haven't
        // become pictures of the set.
        const QStringList pictures = ListPictures(at, true);
        const TSetExportOptions options{TSetFormat::Yolo, out.isEmpty() ? QString() : base + u'/' + out, {}};
        const TSetSummary summary = ExportSet(set, options);
        // The set has six pictures. Of the five with work, e.gif is passed over, leaving four;
        // p10.png has no work and isn't counted.
        QCOMPARE(summary.pictures, 4);
        QCOMPARE(summary.skipped.size(), 1);
        QCOMPARE(summary.skipped[0].name, QStringLiteral("e.gif"));
        QCOMPARE(summary.skipped[0].english, QStringLiteral("YOLO's tools read no GIF"));
        const QString yamlFile = base + u'/' + yaml;
        QCOMPARE(summary.written.constLast(), yamlFile);
        QStringList order;
        for (const TSetLabel& l : set.file().labels)
            order << l.name;
        QCOMPARE(YoloNames(Get(yamlFile)), order);

        // From here on the dataset is judged as a reader outside the program would see it, through
        // YoloToolsRead.
        const QMap<QString, QStringList> seen = YoloToolsRead(yamlFile);
        for (int i = 0; i < set.count(); ++i) {
            const QString picture = QFileInfo(set.picturePath(i)).canonicalFilePath();
            QStringList classes;
            // For the GIF the expected classes stay empty, which matches the empty list value()
            // gives for a picture that is not listed.
            if (yoloReads(set.pictures()[i]))
                for (const TNamedOutline& o : WorkOf(set, i))
                    classes << QString::number(order.indexOf(ClassOf(o)));
            QStringList listed;
            for (const QString& line : seen.value(picture))
                listed << line.section(u' ', 0, 0);
            QVERIFY2(listed == classes, qPrintable(set.pictures()[i] + QStringLiteral(": ") + listed.join(u',')));
            // Through links, a picture is listed exactly when it has outlines: p10.png gets no
            // link. Without links the folder itself is what the tools read, so p10.png is listed
            // too, as a picture of nothing, and just the GIF is missing.
            QVERIFY(linked ? (seen.contains(picture) == !classes.isEmpty()) : seen.contains(picture) == yoloReads(set.pictures()[i]));
        }
        // Links lie outside what the set lists.
        QCOMPARE(ListPictures(at, true), pictures);
        bool links = false;
        // Looks through the whole test folder, hidden folders included, since the dataset may lie
        // in .zavik. System is in the filter so that links to nothing would be found as well.
        for (QDirIterator it(base, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
             it.hasNext();)
            links |= it.nextFileInfo().isSymLink();
        QCOMPARE(links, linked);

        // Read back from data.yaml into an empty copy: every picture has
        // its outlines.
        TPictureSet back(emptyCopy(at));
        back.setSubfolders(true);
        const TSetSummary read = ImportSet(back, yamlFile, nullptr);
        QVERIFY2(read.skipped.isEmpty(), qPrintable(read.text()));
        QCOMPARE(read.pictures, 4);
        for (int i = 0; i < set.count(); ++i)
            if (yoloReads(set.pictures()[i]))
                QCOMPARE(Shapes(WorkOf(back, i)), Shapes(WorkOf(set, i)));

        // A picture whose outlines went is no longer listed with them.
        const int a = set.indexOf(QStringLiteral("a b.png"));
        // The work is deleted on disk and the same export run again. Its link from the first run
        // must go, or the tools would still be given the picture. Without links there is nothing
        // to take away: the picture stays in the folder they read.
        QFile::remove(set.workPath(a));
        ExportSet(set, options);
        if (linked)
            QVERIFY(!YoloToolsRead(yamlFile).contains(QFileInfo(set.picturePath(a)).canonicalFilePath()));
    }

    void yoloDatasetNotAmongThePictures()
    {
        // Its links would be listed as pictures of the set.
        const QString folder = makeSet();
        TPictureSet set(folder);
        set.setSubfolders(true);
        giveWorks(set);
        const QMap<QString, QByteArray> before = Snapshot(folder);
        // A folder in it, or the folder itself (whose "." is no hidden name).
        for (const QString& out : {folder + QStringLiteral("/yolo"), folder, folder + QStringLiteral("/sub/..")}) {
            // The third path, "sub/..", is the set's folder written another way, so the check has
            // to resolve a path before comparing it. The refusal comes before anything is written,
            // as the snapshots are equal.
            const QString why = ErrorOf([&] { ExportSet(set, TSetExportOptions{TSetFormat::Yolo, out, {}}); });
            QVERIFY2(why.contains(QLatin1String("ligt in de map zelf")), qPrintable(out + QStringLiteral(": ") + why));
            QCOMPARE(Snapshot(folder), before);
        }
    }

    // The set's exports write what each outline is and what its points
    // name, as the window's do: two cups named apart, one class; a traced
    // saucer at its corners, the cups at their pixels' centres; read back,
    // both kept.
    void exportsKeepLabelsAndCorners()
    {
        const QString folder = makeSet();
        TPictureSet set(folder);
        const int a = set.indexOf(QStringLiteral("a b.png"));
        QList<TNamedOutline> outlines{Shape(QStringLiteral("kop"), 2, 3, 10, 10), Shape(QStringLiteral("kop2"), 20, 3, 10, 10),
                                      Shape(QStringLiteral("schotel"), 2, 20, 30, 12)};
        // Two outlines of one label, to show that the category comes from the label: going by the
        // names would give kop, kop2 and schotel as three categories.
        outlines[0].label = outlines[1].label = QStringLiteral("cup");
        outlines[2].label = QStringLiteral("saucer");
        outlines[2].corners = true;
        GiveWork(set, a, outlines);
        TSetExportOptions options;
        options.format = TSetFormat::Coco;
        options.out = m_tmp.filePath(QStringLiteral("labels%1/set.json").arg(++m_folders));
        // Restricts the export to one picture, so the annotations below are its three outlines in
        // their order.
        options.only = {a};
        QVERIFY(ExportSet(set, options).skipped.isEmpty());
        const QJsonObject coco = QJsonDocument::fromJson(Get(options.out)).object();
        QStringList categories;
        for (const QJsonValue& c : coco[QLatin1String("categories")].toArray())
            categories << c.toObject()[QLatin1String("name")].toString();
        QCOMPARE(categories, (QStringList{"cup", "saucer"}));
        const QJsonArray annotations = coco[QLatin1String("annotations")].toArray();
        // The second outline starts at x = 20 and names a pixel, so it is written at 20 + 0.5. The
        // third starts at x = 2 and names corners, so it stays 2.0.
        QCOMPARE(annotations[1].toObject()[QLatin1String("segmentation")].toArray()[0].toArray()[0].toDouble(), 20.5); // a pixel: its centre
        QCOMPARE(annotations[2].toObject()[QLatin1String("segmentation")].toArray()[0].toArray()[0].toDouble(), 2.0); // a corner as it is
        const QString copy = emptyCopy(folder);
        TPictureSet back(copy);
        QVERIFY(ImportSet(back, options.out, nullptr).skipped.isEmpty());
        const QList<TNamedOutline> read = WorkOf(back, back.indexOf(QStringLiteral("a b.png")));
        QCOMPARE(read.size(), 3);
        QCOMPARE((QStringList{read[0].label, read[1].label, read[2].label}), (QStringList{"cup", "cup", "saucer"}));
        // The import has to tell the two kinds apart by the numbers, as halves mean pixel centres
        // and whole numbers corners. If it didn't, the saucer's points would come back as pixels.
        QCOMPARE((QList<bool>{read[0].corners, read[1].corners, read[2].corners}), (QList<bool>{false, false, true}));
        QCOMPARE(read[2].points, outlines[2].points);
    }

    void stableCategoryIds()
    {
        // A label met later takes the next id; those given keep theirs,
        // whatever the outlines are called, in COCO's ids and YOLO's classes.
        const QString folder = makeSet();
        TPictureSet set(folder);
        GiveWork(set, set.indexOf(QStringLiteral("p10.png")), {Labelled(QStringLiteral("z"), QStringLiteral("zebra"), 1, 1, 9, 9)});
        QJsonObject first;
        // The third argument receives the COCO document, so the ids can be compared without a file
        // being named.
        ExportSet(set, TSetExportOptions{}, &first);
        // "a b.png" comes before p10.png and starts with the new label, so numbering by first
        // appearance in this export would make aap 1 and zebra 2. The ids must come from the set's
        // list, where zebra already is.
        GiveWork(set, set.indexOf(QStringLiteral("a b.png")),
                 {Labelled(QStringLiteral("a"), QStringLiteral("aap"), 1, 1, 9, 9), Labelled(QStringLiteral("b"), QStringLiteral("zebra"), 20, 1, 9, 9)});
        QJsonObject second;
        ExportSet(set, TSetExportOptions{}, &second);
        QCOMPARE(first[QLatin1String("categories")].toArray(),
                 (QJsonArray{QJsonObject{{"id", 1}, {"name", "zebra"}, {"supercategory", "Vorm"}}}));
        QCOMPARE(second[QLatin1String("categories")].toArray(),
                 (QJsonArray{QJsonObject{{"id", 1}, {"name", "zebra"}, {"supercategory", "Vorm"}},
                             QJsonObject{{"id", 2}, {"name", "aap"}, {"supercategory", "Vorm"}}}));
        // The set file holds them: read again, by another process, the same.
        QCOMPARE(TPictureSet(folder).labelIndex(QStringLiteral("aap")), 1);
        ExportSet(set, TSetExportOptions{TSetFormat::Yolo, {}, {}});
        QCOMPARE(YoloNames(Get(folder + QStringLiteral("/.zavik/yolo/data.yaml"))), (QStringList{"zebra", "aap"}));
        QCOMPARE(Get(folder + QStringLiteral("/.zavik/yolo/labels/a b.txt")).left(2), QByteArray("1 "));
        QCOMPARE(Get(folder + QStringLiteral("/.zavik/yolo/labels/p10.txt")).left(2), QByteArray("0 "));

        // Read into an empty copy, whose first picture has "aap" first, the
        // set takes the file's order: exported again, the same ids.
        const QString cocoFile = m_tmp.filePath(QStringLiteral("stable%1.json").arg(++m_folders));
        Put(cocoFile, QJsonDocument(second).toJson());
        // Both sources list their classes in an order of their own. The set has to take over that
        // list before it goes through the pictures, or "aap", the first label met in the copy,
        // would become the first class.
        for (const QString& source : {cocoFile, folder + QStringLiteral("/.zavik/yolo/data.yaml")}) {
            TPictureSet back(emptyCopy(folder));
            QVERIFY2(ImportSet(back, source, nullptr).skipped.isEmpty(), qPrintable(source));
            QJsonObject again;
            ExportSet(back, TSetExportOptions{}, &again);
            QCOMPARE(again[QLatin1String("categories")].toArray(), second[QLatin1String("categories")].toArray());
        }
    }

    void cocoOfSeveralPicturesByFileName()
    {
        const QString folder = makeSet();
        TPictureSet set(folder);
        set.setSubfolders(true);
        // A triangle starting at the centre of pixel (x, 2): the 0.5 added here is taken off on
        // reading, so x = 20 is written as 20.5 and comes back as the point (20, 2).
        const auto polygon = [](int id, int image, int category, int x) {
            return QJsonObject{{"id", id}, {"image_id", image}, {"category_id", category}, {"iscrowd", 0},
                               {"segmentation", QJsonArray{QJsonArray{x + 0.5, 2.5, x + 10.5, 2.5, x + 10.5, 12.5}}}};
        };
        // By the path from the folder, by the name alone, one the folder has
        // not, and one named twice.
        const QJsonObject coco{
            {"images", QJsonArray{QJsonObject{{"id", 7}, {"file_name", "sub/c.png"}, {"width", 50}, {"height", 40}},
                                  QJsonObject{{"id", 3}, {"file_name", "elsewhere/a b.png"}, {"width", 64}, {"height", 48}},
                                  QJsonObject{{"id", 4}, {"file_name", "missing.png"}, {"width", 9}, {"height", 9}},
                                  QJsonObject{{"id", 5}, {"file_name", "a b.png"}, {"width", 64}, {"height", 48}}}},
            {"categories", QJsonArray{QJsonObject{{"id", 1}, {"name", "kop"}}, QJsonObject{{"id", 2}, {"name", "schotel"}}}},
            {"annotations", QJsonArray{polygon(1, 3, 1, 1), polygon(2, 7, 2, 5), polygon(3, 3, 2, 20), polygon(4, 4, 1, 1),
                                       polygon(5, 5, 1, 1)}}};
        const QString file = m_tmp.filePath(QStringLiteral("several.json"));
        Put(file, QJsonDocument(coco).toJson());
        const TSetSummary summary = ImportSet(set, file, nullptr);
        // Image 7 is found by its path and image 3 by its bare name, since there is no folder
        // "elsewhere". That gives two pictures and three outlines: annotations 1 and 3 on "a
        // b.png", 2 on sub/c.png. Annotation 4 goes with missing.png, and 5 with the second image
        // that claims "a b.png". The ids are not in order, so an image must be found by its id and
        // not by its place.
        QCOMPARE(summary.pictures, 2);
        QCOMPARE(summary.outlines, 3);
        QCOMPARE(summary.skipped.size(), 2);
        QCOMPARE(summary.skipped[0].name, QStringLiteral("missing.png"));
        QCOMPARE(summary.skipped[1].name, QStringLiteral("a b.png"));
        const QList<TNamedOutline> a = WorkOf(set, set.indexOf(QStringLiteral("a b.png")));
        QCOMPARE(a.size(), 2);
        QCOMPARE(a[0].name, QStringLiteral("kop"));
        QCOMPARE(a[1].points.front(), (TPoint{20, 2}));
        QCOMPARE(WorkOf(set, set.indexOf(QStringLiteral("sub/c.png")))[0].name, QStringLiteral("schotel"));
        // A picture the file doesn't mention gets no empty work.
        QVERIFY(!set.hasWork(set.indexOf(QStringLiteral("p10.png"))));
    }

    void importAsksOnce_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("outlinesAfter");
        QTest::newRow("add") << int(TSetClash::Add) << 2;
        QTest::newRow("replace") << int(TSetClash::Replace) << 1;
        QTest::newRow("stop") << int(TSetClash::Stop) << 1;
    }
    void importAsksOnce()
    {
        QFETCH(int, answer);
        QFETCH(int, outlinesAfter);
        const QString folder = makeSet();
        TPictureSet set(folder);
        for (int i = 0; i < 3; ++i)
            GiveWork(set, i, {Shape(QStringLiteral("oud"), 1, 1, 9, 9)});
        TSetExportOptions options;
        options.format = TSetFormat::Labelme;
        // A labelme export with a place chosen puts its files there instead of beside the
        // pictures, which makes a folder the import can read from.
        options.out = m_tmp.filePath(QStringLiteral("labelme%1").arg(++m_folders));
        // The same outline moved, as another tool's file has it.
        TPictureSet other(emptyCopy(folder));
        for (int i = 0; i < 3; ++i)
            GiveWork(other, i, {Shape(QStringLiteral("nieuw"), 3, 3, 9, 9)});
        ExportSet(other, options);
        const QMap<QString, QByteArray> before = Snapshot(folder);
        int asked = 0;
        const TSetSummary summary = ImportSet(set, options.out, [&](int pictures) {
            ++asked;
            // On failure QCOMPARE leaves the function with a plain return, which doesn't compile
            // in a function that returns a value. The inner lambda returns nothing, so the check
            // can stand there.
            [&] { QCOMPARE(pictures, 3); }();
            return TSetClash(answer);
        });
        // Three pictures have work and the question comes once, with their number; the answer then
        // holds for all three.
        QCOMPARE(asked, 1);
        if (TSetClash(answer) == TSetClash::Stop) {
            // Stop applies before the first picture is written, not halfway through, so the whole
            // folder must be the same as it was.
            QCOMPARE(Snapshot(folder), before);
            QCOMPARE(summary.pictures, 0);
            QVERIFY(summary.text().contains(QLatin1String("gestopt")));
        }
        // Each picture had one outline and the file brings one: Add gives 1 + 1 = 2, Replace
        // leaves the new one, Stop leaves the old one.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(WorkOf(set, i).size(), outlinesAfter);
        if (TSetClash(answer) == TSetClash::Replace)
            QCOMPARE(WorkOf(set, 0)[0].name, QStringLiteral("nieuw"));
    }

    void importPassesOverALockedWork()
    {
        const QString folder = makeSet();
        TPictureSet set(folder);
        const QString labelme = m_tmp.filePath(QStringLiteral("locked%1").arg(++m_folders));
        TPictureSet source(emptyCopy(folder));
        GiveWork(source, 0, {Shape(QStringLiteral("kop"), 1, 1, 9, 9)});
        GiveWork(source, 1, {Shape(QStringLiteral("kop"), 1, 1, 9, 9)});
        ExportSet(source, TSetExportOptions{TSetFormat::Labelme, labelme, {}});
        // Stands in for a window that has the picture open. It must live until the import has
        // finished, as the lock is given up when the object goes.
        const TWorkLock window(set.workPath(0));
        QVERIFY(window.held());
        // A second lock on the same work fails within one process too, and says it was held
        // elsewhere, which is how an import tells this case from other failures.
        const TWorkLock second(set.workPath(0));
        QVERIFY(!second.held());
        QVERIFY(second.heldElsewhere());
        const TSetSummary summary = ImportSet(set, labelme, nullptr);
        // Picture 1 is imported and picture 0 is passed over with a reason: one locked work
        // doesn't stop the rest. No work is made for picture 0 either.
        QCOMPARE(summary.pictures, 1);
        QCOMPARE(summary.skipped.size(), 1);
        QVERIFY(summary.skipped[0].why.contains(QLatin1String("ander venster")));
        QVERIFY(!set.hasWork(0));
        QVERIFY(set.hasWork(1));
    }

    void staleLocksOfAReusedId_data()
    {
        // A lock left by a program killed, whose id now names a program of
        // the same name: this one (in a container every start has the same
        // id), or one that started after the lock was written.
        QTest::addColumn<bool>("ours");  // the id this process's, else a child's
        QTest::addColumn<int>("age");    // seconds the lock was written before now
        QTest::addColumn<bool>("taken");
        QTest::newRow("this process's id, none of its windows") << true << 0 << true;
        QTest::newRow("a program started after the lock") << false << 3600 << true;
        QTest::newRow("a program that wrote it") << false << 0 << false;
    }
    void staleLocksOfAReusedId()
    {
        QFETCH(bool, ours);
        QFETCH(int, age);
        QFETCH(bool, taken);
        const QString folder = makeSet();
        const TPictureSet set(folder);
        const QString work = set.workPath(0);
        QProcess child; // a program of this one's name that runs on
        qint64 pid = QCoreApplication::applicationPid();
        if (!ours) {
            // Runs this same test program with one test chosen by name, so that the process with
            // the borrowed id also has the right program name.
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childHoldsNoLock")});
            QVERIFY(child.waitForStarted());
            // Puts a clear gap between the child's start and the time of the lock. In the row of
            // age 0 the lock is then written after the child began, so the child may have written
            // it; in the row of 3600 it is an hour older than the child, which can't have.
            QTest::qWait(2500); // started well after a lock written an hour ago
            pid = child.processId();
        }
        QByteArray left;
        {
            // A real lock is taken to get a file in QLockFile's own format. It is read while still
            // held, because letting go of the lock removes the file.
            QLockFile lock(work + QStringLiteral(".lock"));
            QVERIFY(lock.tryLock(0));
            left = Get(work + QStringLiteral(".lock"));
        }
        // The first line of a lock file is the process id. It is replaced, and the rest, from the
        // line break on, stays as QLockFile wrote it.
        Put(work + QStringLiteral(".lock"), QByteArray::number(pid) + left.mid(left.indexOf('\n')));
        QFile written(work + QStringLiteral(".lock"));
        // ReadWrite keeps the content; WriteOnly alone would empty the file. The time is set after
        // the content is written, since writing would change it again.
        QVERIFY(written.open(QIODevice::ReadWrite));
        QVERIFY(written.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime));
        written.close();
        {
            const TWorkLock lock(work);
            // A stale lock is removed and taken. One that may belong to the running child is
            // respected, and then counts as held elsewhere.
            QCOMPARE(lock.held(), taken);
            QCOMPARE(lock.heldElsewhere(), !taken);
            // Another window of this process never takes one held here.
            const TWorkLock second(work);
            // In the first row the lock now carries this process's id, just as the stale one did.
            // The process must know which locks are its own, or a second window would take this
            // one for a leftover as well.
            QVERIFY(!second.held());
        }
        if (!ours) {
            child.kill();
            child.waitForFinished();
        }
    }
    // What staleLocksOfAReusedId runs beside it: a program of its name.
    void childHoldsNoLock()
    {
        // In an ordinary run of the tests this one would wait a minute for nothing. The child is
        // started with this name as its last argument, and that is what lets it past.
        if (QCoreApplication::arguments().size() < 2 || QCoreApplication::arguments().last() != QLatin1String("childHoldsNoLock"))
            QSKIP("run by staleLocksOfAReusedId");
        QTest::qWait(60000);
    }

    void mergeJoinsCategoriesByName()
    {
        const QJsonObject a{{"info", QJsonObject{{"description", "deel 1"}}},
                            {"images", QJsonArray{QJsonObject{{"id", 1}, {"file_name", "a.png"}}}},
                            {"categories", QJsonArray{QJsonObject{{"id", 1}, {"name", "kop"}}, QJsonObject{{"id", 2}, {"name", "schotel"}}}},
                            {"annotations", QJsonArray{QJsonObject{{"id", 1}, {"image_id", 1}, {"category_id", 2}}}}};
        const QJsonObject b{{"images", QJsonArray{QJsonObject{{"id", 1}, {"file_name", "b.png"}}, QJsonObject{{"id", 2}, {"file_name", "c.png"}}}},
                            {"categories", QJsonArray{QJsonObject{{"id", 1}, {"name", "schotel"}}, QJsonObject{{"id", 5}, {"name", "lepel"}}}},
                            {"annotations", QJsonArray{QJsonObject{{"id", 1}, {"image_id", 2}, {"category_id", 1}},
                                                       QJsonObject{{"id", 2}, {"image_id", 1}, {"category_id", 5}}}}};
        // Ids start anew in each file, so the second file's are renumbered. Its images 1 and 2
        // become 2 and 3; its "schotel" (1) joins the first file's 2, and "lepel" (5) becomes 3.
        // Its annotation on image 2 with category 1 thus ends as 2:3:2, and the one on image 1
        // with category 5 as 3:2:3.
        const QJsonObject m = MergeCoco({a, b});
        // The second file has no info; the first one's is kept.
        QCOMPARE(m[QLatin1String("info")].toObject()[QLatin1String("description")].toString(), QStringLiteral("deel 1"));
        QStringList files, categories;
        for (const QJsonValue& v : m[QLatin1String("images")].toArray())
            files << QStringLiteral("%1:%2").arg(v[QLatin1String("id")].toInt()).arg(v[QLatin1String("file_name")].toString());
        for (const QJsonValue& v : m[QLatin1String("categories")].toArray())
            categories << QStringLiteral("%1:%2").arg(v[QLatin1String("id")].toInt()).arg(v[QLatin1String("name")].toString());
        QCOMPARE(files, (QStringList{"1:a.png", "2:b.png", "3:c.png"}));
        QCOMPARE(categories, (QStringList{"1:kop", "2:schotel", "3:lepel"}));
        QStringList annotations;
        for (const QJsonValue& v : m[QLatin1String("annotations")].toArray())
            annotations << QStringLiteral("%1:%2:%3").arg(v[QLatin1String("id")].toInt()).arg(v[QLatin1String("image_id")].toInt()).arg(v[QLatin1String("category_id")].toInt());
        // Each annotation on its own picture with its own category's name.
        QCOMPARE(annotations, (QStringList{"1:1:2", "2:3:2", "3:2:3"}));
    }

    void yoloNames_data()
    {
        QTest::addColumn<QByteArray>("yaml");
        // The three ways a data.yaml may give its names: a list on one line with either kind of
        // quotes, a list of lines, and a map from class number to name. Keys that follow, such as
        // "train", must end the list.
        QTest::newRow("flow list") << QByteArray("nc: 2\nnames: ['kop', \"schotel\"]\n");
        QTest::newRow("block list") << QByteArray("names:\n  - kop\n  - schotel\ntrain: images\n");
        QTest::newRow("map") << QByteArray("path: .\nnames:\n  0: kop\n  1: 'schotel'\n");
    }
    void yoloNames()
    {
        QFETCH(QByteArray, yaml);
        QCOMPARE(YoloNames(yaml), (QStringList{"kop", "schotel"}));
    }

    void prefetch()
    {
        const QString folder = makeSet();
        const QString a = folder + QStringLiteral("/a b.png"), b = folder + QStringLiteral("/p10.png");
        TPrefetch prefetch;
        // The picture is read in the background; waitIdle lets the test go on once that is done,
        // so that holds and take below don't depend on timing.
        prefetch.want(a);
        prefetch.waitIdle();
        QVERIFY(prefetch.holds(a));
        const std::optional<TPictureRead> read = prefetch.take(a);
        QVERIFY(read);
        const TPictureRead now = ReadPictureNow(a);
        // The picture read ahead must be the same as one read on the spot, and so must the stamp,
        // by which a later change on disk is noticed.
        QCOMPARE(read->bitmap.image(), now.bitmap.image());
        QCOMPARE(read->stamp, now.stamp);
        QVERIFY(!prefetch.take(a)); // taken once

        // Asking for another drops the one held.
        prefetch.want(a);
        prefetch.waitIdle();
        prefetch.want(b);
        prefetch.waitIdle();
        QVERIFY(!prefetch.holds(a));
        QVERIFY(prefetch.holds(b));

        // Changed on disk after it was read: not shown as it was.
        MakePicture(b, 41, 30);
        QVERIFY(!prefetch.holds(b));
        QVERIFY(!prefetch.take(b));
        // A picture that cannot be read is left for the open to say why.
        Put(folder + QStringLiteral("/kapot.png"), "no PNG");
        prefetch.want(folder + QStringLiteral("/kapot.png"));
        // There is no waitIdle here because the answer is the same either way: nothing to take
        // while the read is under way, and nothing after it has failed.
        QVERIFY(!prefetch.take(folder + QStringLiteral("/kapot.png")));
    }

    void sizesFromHeaders()
    {
        // Every kind as opening it gives it: turned JPEGs, GIFs, TIFFs, WebP.
        QStringList files;
        for (const char* kind : {"picture", "jpeg", "bmp"}) {
            QDirIterator it(QDir::cleanPath(qEnvironmentVariable("ZAVIK_TEST_DATA") + QStringLiteral("/../fuzz/corpus/") + QLatin1String(kind)), QDir::Files);
            while (it.hasNext())
                files << it.next();
        }
        int compared = 0;
        for (const QString& file : files) {
            // The folders hold test input of all sorts. Files of a kind the set doesn't list are
            // skipped here, and those that don't open are skipped below, as they have no size to
            // compare with.
            if (!IsSetPicture(file))
                continue;
            QSize opened;
            try {
                const TBitmap bitmap = LoadPictureFile(TFilePath(file));
                opened = QSize(bitmap.width(), bitmap.height());
            } catch (const ZavikError&) {
                continue;
            }
            QCOMPARE(PictureSizeOf(file), opened);
            // Just the first 64 KiB are given. When the size can't be found in them, an invalid
            // size is a good answer; a wrong one isn't, since outlines are placed by it.
            const QSize header = PictureSizeFromHeader(Get(file).left(64 * 1024), file);
            QVERIFY2(!header.isValid() || header == opened, qPrintable(file));
            ++compared;
        }
        // Without this the test would pass on an empty or misplaced test folder, having compared
        // nothing.
        QVERIFY(compared >= 20);
    }

    void commandLine()
    {
        const QString folder = makeSet();
        {
            TPictureSet set(folder);
            set.setSubfolders(true);
            giveWorks(set);
            set.setDone(set.indexOf(QStringLiteral("a b.png")), true);
        }
        TRun status = Run({QStringLiteral("set"), QStringLiteral("status"), folder});
        QCOMPARE(status.status, 0);
        // The columns are name, state, outlines, points and mark. "a b.png" has two rectangles, so
        // 2 outlines and 8 points. The fields are separated by tabs, which keeps a name with a
        // space in one piece.
        QCOMPARE(QString::fromUtf8(status.out), QStringLiteral("a b.png\twork\t2\t8\tdone\nç 2.jpg\twork\t1\t4\t-\np10.png\tno work\t0\t0\t-\n"
                                                              "sub/c.png\twork\t1\t4\t-\n# 4 pictures, 3 with work, 1 of 4 done\n"));
        // One process a picture: a list on standard input, then the parts merged.
        const QString parts = m_tmp.filePath(QStringLiteral("parts%1").arg(++m_folders));
        QDir().mkpath(parts);
        int n = 0;
        for (const QString& picture : {QStringLiteral("a b.png"), QStringLiteral("ç 2.jpg")}) {
            // The "-" at the end makes the command read the pictures to export from standard
            // input, one path on a line. Two processes run one after the other on the same set,
            // and both get their classes from its set file.
            const TRun part = Run({QStringLiteral("set"), QStringLiteral("export"), folder, QStringLiteral("--format"), QStringLiteral("coco"),
                                   QStringLiteral("-o"), parts + QStringLiteral("/%1.json").arg(++n), QStringLiteral("-")},
                                  (folder + u'/' + picture).toUtf8() + '\n');
            QCOMPARE(part.status, 0);
            // The summary goes to standard error, so it can't get mixed with JSON when the output
            // is piped. The first picture has 2 outlines, the second 1.
            QCOMPARE(part.err, QByteArray("zavik-points: 1 pictures, %1 outlines\n").replace("%1", n == 1 ? "2" : "1"));
        }
        const TRun merged = Run({QStringLiteral("merge"), parts + QStringLiteral("/1.json"), parts + QStringLiteral("/2.json")});
        QCOMPARE(merged.status, 0);
        const QJsonObject coco = QJsonDocument::fromJson(merged.out).object();
        // Two images, 2 + 1 annotations, and the categories cup and saucer, which appear in both
        // parts' label lists and are joined by name.
        QCOMPARE(coco[QLatin1String("images")].toArray().size(), 2);
        QCOMPARE(coco[QLatin1String("annotations")].toArray().size(), 3);
        QCOMPARE(coco[QLatin1String("categories")].toArray().size(), 2);

        // Into a copy, through the command line; a second time stops.
        const QString copy = emptyCopy(folder);
        TRun import = Run({QStringLiteral("set"), QStringLiteral("import"), copy, parts + QStringLiteral("/1.json")});
        QCOMPARE(import.status, 0);
        import = Run({QStringLiteral("set"), QStringLiteral("import"), copy, parts + QStringLiteral("/1.json")});
        // The picture has work now, and on the command line nobody can be asked. Without --add or
        // --replace the import stops with status 3 and changes nothing.
        QCOMPARE(import.status, 3);
        QVERIFY(import.err.contains("stopped: 1 pictures already have work"));
        import = Run({QStringLiteral("set"), QStringLiteral("import"), copy, parts + QStringLiteral("/1.json"), QStringLiteral("--add")});
        QCOMPARE(import.status, 0);
        // The same two outlines are added to the two already there; Add doesn't look for doubles.
        QCOMPARE(TPictureSet(copy).readState(0).outlines, 4);

        // Refusals: one line, status 2.
        const TRun notInSet = Run({QStringLiteral("set"), QStringLiteral("status"), folder, QStringLiteral("/etc/passwd")});
        QCOMPARE(notInSet.status, 2);
        QVERIFY(notInSet.err.contains("is no picture of"));
        Put(folder + u'/' + QLatin1String(SetFileName), "{\"format\": \"Zavik map\", \"version\": 9}");
        const TRun damaged = Run({QStringLiteral("set"), QStringLiteral("status"), folder});
        QCOMPARE(damaged.status, 2);
        // Exactly one line on standard error, so a script or log gets the reason in one piece. The
        // text here is English, while the set itself reports in Dutch.
        QCOMPARE(damaged.err.count('\n'), 1);
        QVERIFY(damaged.err.contains("newer Zavik"));
        const TRun badFormat = Run({QStringLiteral("set"), QStringLiteral("export"), copy, QStringLiteral("--format"), QStringLiteral("svg")});
        QCOMPARE(badFormat.status, 2);
    }

    void importPassesOverAWorkOpenInAWindow()
    {
        // A window that opened a picture's work by "Werk openen" takes no
        // lock of the set's; the note beside its autosave names the work. An
        // import, here and on the command line, passes that picture over and
        // says why, as it does a locked one; the others come in, and the
        // picture too once the window has let go.
        const QByteArray ownState = qgetenv("XDG_STATE_HOME");
        // A state folder of the test's own: the note about an open work goes there and not in the
        // user's real state folder, and the command started below inherits the variable and so
        // finds the same note.
        qputenv("XDG_STATE_HOME", m_tmp.filePath(QStringLiteral("state%1").arg(++m_folders)).toUtf8());
        // Puts the variable back when the test ends, also when a failed check leaves it early; the
        // tests after this one run in the same process.
        struct Restore {
            QByteArray value;
            ~Restore() { qputenv("XDG_STATE_HOME", value); }
        } restore{ownState};
        const QString from = makeSet();
        TPictureSet source(from);
        GiveWork(source, source.indexOf(QStringLiteral("a b.png")), {Shape(QStringLiteral("kop"), 1, 1, 9, 9)});
        GiveWork(source, source.indexOf(QStringLiteral("p10.png")), {Shape(QStringLiteral("kop"), 2, 2, 9, 9)});
        const QString coco = m_tmp.filePath(QStringLiteral("open%1.json").arg(m_folders));
        ExportSet(source, TSetExportOptions{TSetFormat::Coco, coco, {}});

        const QString folder = emptyCopy(from);
        TPictureSet set(folder);
        const int a = set.indexOf(QStringLiteral("a b.png")), p = set.indexOf(QStringLiteral("p10.png"));
        GiveWork(set, a, {Shape(QStringLiteral("schotel"), 20, 20, 9, 9)});
        const QByteArray before = Get(set.workPath(a));
        // Kept by pointer so that the "window" can be closed halfway through the test with reset,
        // while everything else stays as it is.
        auto window = std::make_unique<TWorkAutosave>([] { return TWork(); });
        window->setWorkFile(set.workPath(a));

        // The answer is Replace, so the existing work by itself would not keep the picture out. It
        // is passed over because a window has it open, and its bytes must be unchanged.
        const TSetSummary summary = ImportSet(set, coco, [](int) { return TSetClash::Replace; });
        QCOMPARE(summary.pictures, 1);
        QCOMPARE(summary.skipped.size(), 1);
        QCOMPARE(summary.skipped[0].name, QStringLiteral("a b.png"));
        QCOMPARE(summary.skipped[0].english, QStringLiteral("its work is open in a window (Werk openen)"));
        QCOMPARE(Get(set.workPath(a)), before);
        QCOMPARE(WorkOf(set, p).size(), 1);

        TRun run = Run({QStringLiteral("set"), QStringLiteral("import"), folder, coco, QStringLiteral("--replace")});
        // Status 3, as one picture was passed over, though the other was imported. The command is
        // a process of its own, so it can only know of the window from what is on disk.
        QCOMPARE(run.status, 3);
        QVERIFY2(run.err.contains("zavik-points: a b.png: its work is open in a window (Werk openen)\n"), run.err.constData());
        QCOMPARE(Get(set.workPath(a)), before);

        // Closes the window, which takes its note away. The same command must now replace the work
        // it left alone before.
        window.reset();
        run = Run({QStringLiteral("set"), QStringLiteral("import"), folder, coco, QStringLiteral("--replace")});
        QVERIFY2(run.status == 0, run.err.constData());
        QCOMPARE(Shapes(WorkOf(set, a)), Shapes(WorkOf(source, source.indexOf(QStringLiteral("a b.png")))));
    }

    void readOnlyFolder()
    {
        // Works and the set file of a folder no one may write go to the
        // state folder; the folder itself is left as it was. Root writes
        // anywhere, so the command runs as nobody there.
        const QString folder = makeSet();
        const QString state = m_tmp.filePath(QStringLiteral("state%1").arg(++m_folders));
        QDir().mkpath(state);
        // Read, write and execute for owner, user, group and others in Qt's flags, which are
        // hexadecimal and not the octal of chmod. The user the command runs as must be able to
        // write here.
        QFile::setPermissions(state, QFileDevice::Permissions(0x7777));
        const QString labelme = m_tmp.filePath(QStringLiteral("ro-labelme%1").arg(m_folders));
        TPictureSet source(emptyCopy(folder));
        GiveWork(source, 0, {Shape(QStringLiteral("kop"), 1, 1, 9, 9)});
        ExportSet(source, TSetExportOptions{TSetFormat::Labelme, labelme, {}});
        // Write permission goes, but reading and entering are given to everyone. The temporary
        // folder around them is included because it is made for its owner alone, and another user
        // couldn't reach the pictures through it. The state folder is already there by now and
        // keeps its own permissions.
        for (const QString& f : {folder, folder + QStringLiteral("/sub"), m_tmp.path(), labelme})
            QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                         | QFileDevice::ReadOther | QFileDevice::ExeOther);
        QStringList prefix;
        if (geteuid() == 0) {
            if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
                QSKIP("setpriv is needed to run as another user than root");
            prefix = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                 QStringLiteral("--clear-groups"), QStringLiteral("env"), QStringLiteral("XDG_STATE_HOME=") + state};
        } else {
            // Not put back by this test; slots run in the order they are declared, and this is the
            // last one. A test added after it would run with this state folder.
            qputenv("XDG_STATE_HOME", state.toUtf8());
        }
        // The tool where that user reaches it.
        const QString tool = state + QStringLiteral("/zavik-points");
        // The state folder is still writable and open to the other user, which the build folder
        // need not be. QFile::copy keeps the permissions, so the copy can be run.
        QVERIFY(QFile::copy(Tool(), tool));
        const QMap<QString, QByteArray> before = Snapshot(folder);
        const TRun import = Run({QStringLiteral("set"), QStringLiteral("import"), folder, labelme}, {}, prefix, tool);
        const TRun status = Run({QStringLiteral("set"), QStringLiteral("status"), folder}, {}, prefix, tool);
        // Done before the checks, because a failed check leaves the function at once, and a
        // temporary folder without write permission could not be cleared away.
        for (const QString& f : {folder, folder + QStringLiteral("/sub"), m_tmp.path(), labelme})
            QFile::setPermissions(f, QFile::permissions(f) | QFileDevice::WriteOwner);
        QVERIFY2(import.status == 0, import.err.constData());
        // The second command has to find the work the first one put in the state folder, and
        // report it as the picture's own: one outline of four points.
        QVERIFY2(status.out.startsWith("a b.png\twork\t1\t4\t-\n"), status.out.constData());
        QCOMPARE(Snapshot(folder), before);
        // The folder under "sets" that belongs to this set has a name of the program's choosing,
        // so the work is looked for in all of them.
        QDirIterator kept(state + QStringLiteral("/zavik/sets"), {QStringLiteral("a b.png.zavik")}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(kept.hasNext());
    }
};

// Runs the slots without a graphical application, so no display is needed. The names of tests can
// be given as arguments, which is how staleLocksOfAReusedId starts childHoldsNoLock by itself.
QTEST_GUILESS_MAIN(TestSet)
#include "tst_set.moc"
