// The work file without widgets: a work of several outlines written and
// read back gives the same outlines, both lists byte for byte and the
// picture pixel for pixel, and edits on afterwards as on the original;
// damaged and hostile files are refused with what and where, and a work
// that does not fit its picture changes nothing.
#include "document/Bitmap.h"
#include "document/BmpFile.h"
#include "document/PictureFile.h"
#include "registration/LineList.h"
#include "registration/OutlineDrawing.h"
#include "registration/RegistrationSession.h"
#include "work/WorkFile.h"
#include "support/ErrorOf.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

struct Run {
    TRegistrationSession session{[](bool) { return std::make_unique<TStringLineList>(); }};

    void click(TPoint at, int32_t xOffset = 0, int32_t yOffset = 0, bool edge = false, TPen pen = {ColorOfIndex(9), 1},
               bool line = true)
    {
        TClickInput input;
        input.current = {QString::number(int64_t{at.X} + xOffset), QString::number(int64_t{at.Y} + yOffset)};
        input.xOffset = xOffset;
        input.yOffset = yOffset;
        input.edgeRelative = edge;
        input.view = at; // at 1:1 the view position is the pixel
        session.click(input, pen, line);
    }
};

QString PhotoFile(const QTemporaryDir& dir, int width, int height)
{
    TBitmap bitmap = TBitmap::Blank(width, height);
    for (int y = 0; y < height; ++y) {
        uchar* p = bitmap.image().scanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            p[0] = uchar(x * 7 + y);
            p[1] = uchar(y * 5 + x / 3);
            p[2] = uchar(x ^ (y * 3));
        }
    }
    const QString path = dir.filePath(QStringLiteral("foto.bmp"));
    SaveBmpFile(bitmap, path);
    return path;
}

// A work with all there is: offsets, edge choices, pens, a line-less click,
// typed text, a renamed hole, a closed outline registered whole, a closing
// by command and a point two outlines share.
void BuildWork(Run& run, const QString& photo)
{
    run.session.openPicture(photo);
    run.click({10, 10});
    run.click({60, 12}, 5, -3, true, {ColorOfIndex(12), 3});
    run.click({70, 50}, 0, 0, false, {ColorOfIndex(4), 2}, false);
    run.click({15, 55});
    run.session.closeOutline({ColorOfIndex(2), 5}, true);
    run.session.commaListOf(0).appendLine(QStringLiteral("getypte regel"));
    run.session.newOutline();
    run.session.renameOutline(QStringLiteral("Knop"));
    run.click({60, 12}); // lands on Punten's point: shared
    run.click({90, 40}, -7, 2, false, {ColorOfIndex(1), 4});
    run.click({65, 70});
    run.session.setHole(true);
    run.session.registerPoints({{100, 5}, {130, 5}, {130, 30}, {100, 30}}, 3, 4, true, {ColorOfIndex(10), 2}, true, true);
}

TWork ThroughFile(const TWork& work)
{
    return ReadWork(WriteWork(work));
}

} // namespace

class TestWork : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void roundTripGivesListsAndPicture();
    void blankWorkRoundTrip();
    void stampIsTheFilesHash();
    void badFilesAreRefused_data();
    void badFilesAreRefused();
    void aWorkThatDoesNotFitChangesNothing();

private:
    QTemporaryDir dir;
};

void TestWork::roundTripGivesListsAndPicture()
{
    const QString photo = PhotoFile(dir, 160, 90);
    Run original;
    BuildWork(original, photo);
    QCOMPARE(original.session.outlineCount(), 3);
    QVERIFY(original.session.outlineAt(1)[0].share != 0); // the shared point is there to be kept
    TWork work = original.session.captureWork();
    work.zoomIndex = 3;
    work.xOffset = -12;
    work.edgeRelative = true;
    work.penColorIndex = 7;
    const TWork read = ThroughFile(work);
    QVERIFY(read == work);

    Run again;
    again.session.restoreWork(LoadPictureFile(photo), photo, StampPictureFile(photo), read);
    QCOMPARE(again.session.outlineCount(), 3);
    QCOMPARE(again.session.currentOutline(), original.session.currentOutline());
    for (int o = 0; o < 3; ++o) {
        QCOMPARE(again.session.commaListOf(o).text(), original.session.commaListOf(o).text());
        QCOMPARE(again.session.assignmentListOf(o).text(), original.session.assignmentListOf(o).text());
        QCOMPARE(again.session.outlineAt(o).name(), original.session.outlineAt(o).name());
        QCOMPARE(again.session.outlineAt(o).hole(), original.session.outlineAt(o).hole());
    }
    QCOMPARE(again.session.picture().image(), original.session.picture().image());
    QVERIFY(again.session.captureWork() == original.session.captureWork());

    // Edits go on as on the original: the shared point moves in both
    // outlines, a new click numbers on and gets a segment of its own order.
    for (Run* run : {&original, &again}) {
        run->session.selectOutline(0);
        run->session.enterEditMode(false);
        run->session.beginDrag(1);
        run->session.dragTo({62, 20});
        run->session.endDrag();
        run->session.leaveEditMode();
        run->session.selectOutline(1);
        run->click({40, 80});
    }
    QCOMPARE(again.session.picture().image(), original.session.picture().image());
    QCOMPARE(again.session.outlineAt(1)[0].at, (TPoint{62, 20}));
    QVERIFY(again.session.captureWork() == original.session.captureWork());
}

void TestWork::blankWorkRoundTrip()
{
    Run original;
    original.session.newBitmap(300, 120);
    original.click({5, 5});
    original.click({290, 110});
    const TWork read = ThroughFile(original.session.captureWork());
    QVERIFY(read.blank);
    QCOMPARE(read.width, 300);
    Run again;
    again.session.formCreate();
    again.session.restoreWork(TBitmap(), QString(), TPictureStamp(), read);
    QVERIFY(again.session.state().BlankBitmap);
    QCOMPARE(again.session.picture().image(), original.session.picture().image());
    QCOMPARE(again.session.commaListOf(0).text(), original.session.commaListOf(0).text());
}

void TestWork::stampIsTheFilesHash()
{
    const QString photo = PhotoFile(dir, 40, 30);
    QFile file(photo);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const TPictureStamp stamp = StampPictureFile(photo);
    QCOMPARE(stamp.bytes, bytes.size());
    QCOMPARE(stamp.sha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    QVERIFY(!StampPictureFile(dir.filePath(QStringLiteral("nergens.bmp"))).known());
    Run run;
    run.session.openPicture(photo);
    QVERIFY(run.session.pictureStamp() == stamp);
}

using TMutation = std::function<QByteArray(QJsonObject&)>;
Q_DECLARE_METATYPE(TMutation)

void TestWork::badFilesAreRefused_data()
{
    QTest::addColumn<TMutation>("mutate");
    QTest::addColumn<QString>("message");
    const auto set = [](std::function<void(QJsonObject&)> change) {
        return TMutation([change](QJsonObject& root) {
            change(root);
            return QJsonDocument(root).toJson();
        });
    };
    // Changes one field of one point of the first outline.
    const auto point = [set](int index, const char* key, QJsonValue value) {
        return set([index, key, value](QJsonObject& root) {
            QJsonArray outlines = root[QLatin1String("outlines")].toArray();
            QJsonObject first = outlines[0].toObject();
            QJsonArray points = first[QLatin1String("points")].toArray();
            QJsonObject p = points[index].toObject();
            p[QLatin1String(key)] = value;
            points[index] = p;
            first[QLatin1String("points")] = points;
            outlines[0] = first;
            root[QLatin1String("outlines")] = outlines;
        });
    };
    const auto outline = [set](const char* key, QJsonValue value) {
        return set([key, value](QJsonObject& root) {
            QJsonArray outlines = root[QLatin1String("outlines")].toArray();
            QJsonObject first = outlines[0].toObject();
            first[QLatin1String(key)] = value;
            outlines[0] = first;
            root[QLatin1String("outlines")] = outlines;
        });
    };
    const auto picture = [set](const char* key, QJsonValue value) {
        return set([key, value](QJsonObject& root) {
            QJsonObject p = root[QLatin1String("picture")].toObject();
            p[QLatin1String(key)] = value;
            root[QLatin1String("picture")] = p;
        });
    };
    QTest::newRow("no JSON") << TMutation([](QJsonObject&) { return QByteArray("zavik"); }) << "bij teken";
    QTest::newRow("truncated") << TMutation([](QJsonObject& root) {
        const QByteArray whole = QJsonDocument(root).toJson();
        return whole.left(whole.size() / 2);
    }) << "bij teken";
    QTest::newRow("a list") << TMutation([](QJsonObject&) { return QByteArray("[1, 2]"); }) << "het geheel is geen object";
    QTest::newRow("another format") << set([](QJsonObject& r) { r[QLatin1String("format")] = QStringLiteral("labelme"); })
                                    << "format is niet \"Zavik werk\"";
    QTest::newRow("newer version") << set([](QJsonObject& r) { r[QLatin1String("version")] = 2; })
                                   << "Dit werk is opgeslagen door een nieuwere Zavik (werkbestand versie 2)";
    QTest::newRow("version as text") << set([](QJsonObject& r) { r[QLatin1String("version")] = QStringLiteral("1"); })
                                     << "version is geen geheel getal";
    QTest::newRow("no outlines") << set([](QJsonObject& r) { r.remove(QLatin1String("outlines")); }) << "outlines ontbreekt";
    QTest::newRow("empty outlines") << set([](QJsonObject& r) { r[QLatin1String("outlines")] = QJsonArray(); })
                                    << "outlines houdt 1 tot 10000 omtrekken";
    QTest::newRow("too many outlines") << set([](QJsonObject& r) {
        QJsonArray many;
        for (int i = 0; i < WorkFileMaxOutlines + 1; ++i)
            many.append(0);
        r[QLatin1String("outlines")] = many;
    }) << "outlines houdt 1 tot 10000 omtrekken";
    QTest::newRow("too many points") << outline("points", [] {
        QJsonArray many;
        for (qint64 i = 0; i <= WorkFileMaxPoints; ++i)
            many.append(0);
        return many;
    }()) << "meer dan 2000000 punten";
    QTest::newRow("deep nesting") << TMutation([](QJsonObject&) {
        return QByteArray("{\"format\":\"Zavik werk\",\"version\":1,\"picture\":") + QByteArray(100000, '[');
    }) << "bij teken";
    QTest::newRow("NaN") << TMutation([](QJsonObject& root) {
        return QJsonDocument(root).toJson().replace("\"version\": 1", "\"version\": NaN");
    }) << "bij teken";
    QTest::newRow("huge picture") << picture("width", 1e9) << "picture.width ligt buiten";
    QTest::newRow("pixels beyond the cap") << picture("height", 268435456) << "picture is groter dan";
    QTest::newRow("bad hash") << picture("sha256", QStringLiteral("xyz")) << "picture.sha256 is geen SHA-256";
    QTest::newRow("point outside") << point(1, "x", 161) << "outlines[0].points[1].x ligt buiten 0..160";
    QTest::newRow("negative point") << point(1, "y", -1) << "outlines[0].points[1].y ligt buiten 0..90";
    QTest::newRow("fractional point") << point(1, "x", 3.5) << "outlines[0].points[1].x is geen geheel getal";
    QTest::newRow("offset out of range") << point(1, "originX", 501) << "outlines[0].points[1].originX ligt buiten";
    QTest::newRow("pen too wide") << point(1, "width", 6) << "outlines[0].points[1].width ligt buiten 1..5";
    QTest::newRow("colour no colour") << point(1, "color", QStringLiteral("#12345g")) << "outlines[0].points[1].color is geen kleur";
    QTest::newRow("drawn as text") << point(1, "drawn", QStringLiteral("ja")) << "outlines[0].points[1].drawn is geen true of false";
    QTest::newRow("point no object") << outline("points", QJsonArray{1, 2}) << "outlines[0].points[0] is geen object";
    QTest::newRow("name no identifier") << outline("name", QStringLiteral("1abc")) << "outlines[0].name kan geen omtrek noemen";
    QTest::newRow("name a keyword") << outline("name", QStringLiteral("while")) << "outlines[0].name kan geen omtrek noemen";
    QTest::newRow("name twice") << outline("name", QStringLiteral("KNOP")) << "outlines[1].name \"Knop\" komt twee keer voor";
    QTest::newRow("role") << outline("role", QStringLiteral("Rand")) << "outlines[0].role is geen \"Vorm\" of \"Gat\"";
    QTest::newRow("list no text") << outline("comma", 5) << "outlines[0].comma is geen tekst";
    QTest::newRow("share elsewhere") << point(2, "share", 1) << "outlines[0].points[2].share deelt een punt dat elders ligt";
    QTest::newRow("current beyond") << set([](QJsonObject& r) { r[QLatin1String("current")] = 3; })
                                    << "current ligt buiten 0..2";
    QTest::newRow("zoom") << set([](QJsonObject& r) {
        QJsonObject v = r[QLatin1String("view")].toObject();
        v[QLatin1String("zoom")] = 500;
        r[QLatin1String("view")] = v;
    }) << "view.zoom is geen 100, 200, 300, 400, 600 of 800";
}

void TestWork::badFilesAreRefused()
{
    QFETCH(TMutation, mutate);
    QFETCH(QString, message);
    const QString photo = PhotoFile(dir, 160, 90);
    Run run;
    BuildWork(run, photo);
    // Share number 1 belongs to the point Punten and Knop hold at 60,12.
    QCOMPARE(run.session.outlineAt(1)[0].share, 1u);
    QJsonObject root = QJsonDocument::fromJson(WriteWork(run.session.captureWork())).object();
    const QByteArray bad = mutate(root);
    const QString error = ErrorOf([&] { ReadWork(bad); });
    QVERIFY2(error.contains(message), qPrintable(error));
}

void TestWork::aWorkThatDoesNotFitChangesNothing()
{
    const QString photo = PhotoFile(dir, 160, 90);
    Run original;
    BuildWork(original, photo);
    const TWork work = original.session.captureWork();

    QTemporaryDir small;
    const QString smaller = PhotoFile(small, 100, 90); // the hole's square lies beyond it
    Run other;
    other.session.openPicture(smaller);
    other.click({3, 3});
    other.click({30, 3});
    const QImage before = other.session.picture().image();
    const QString error = ErrorOf([&] {
        other.session.restoreWork(LoadPictureFile(smaller), smaller, StampPictureFile(smaller), work);
    });
    QCOMPARE(error, QStringLiteral("Punt 130,5 van omtrek Punten2 ligt buiten de afbeelding van 100 x 90 pixels"));
    QCOMPARE(other.session.outlineCount(), 1);
    QCOMPARE(other.session.commaListOf(0).text(), QStringLiteral("3,3\r\n30,3\r\n"));
    QCOMPARE(other.session.picture().image(), before);
    QCOMPARE(other.session.document().fileName(), smaller);
}

QTEST_GUILESS_MAIN(TestWork)
#include "tst_work.moc"
