// The work file without widgets: a work of several outlines written and
// read back gives the same outlines, both lists byte for byte and the
// picture pixel for pixel, and edits on afterwards as on the original;
// damaged and hostile files are refused with what and where, and a work
// that does not fit its picture changes nothing. Writer and reader share
// their limits: what the one writes the other reads back, a work beyond
// them is refused when saved; a first-version file still reads.
#include "document/Bitmap.h"
#include "document/BmpFile.h"
#include "document/PictureFile.h"
#include "registration/LineList.h"
#include "registration/OutlineDrawing.h"
#include "registration/RegistrationSession.h"
#include "work/WorkFile.h"
#include "support/ErrorOf.h"
#include "support/ResourceLimit.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QDir>
#include <functional>

namespace {

// Drives a registration session as a window would, but with its lists held as plain strings. The
// tests build a work in one Run, send its captured TWork through bytes and restore it into a
// second Run, so that texts, picture and later edits of the two can be compared.
struct Run {
    // The factory ignores its bool argument and makes a new list on each call, so comma and
    // assignment lists are of the same plain kind and never share text.
    TRegistrationSession session{[](bool) { return std::make_unique<TStringLineList>(); }};

    // Registers one click at a pixel of the picture. The defaults give a point without offset,
    // drawn with a line in colour 9 at width 1.
    void click(TPoint at, int32_t xOffset = 0, int32_t yOffset = 0, bool edge = false, TPen pen = {ColorOfIndex(9), 1},
               bool line = true)
    {
        TClickInput input;
        // The session gets the coordinates as shown text, with the offset already added: a click
        // at 60,12 with offsets 5 and -3 passes "65" and "9". Widening to 64 bits keeps the sum
        // from overflowing at the ends of the int32_t range.
        input.current = {QString::number(int64_t{at.X} + xOffset), QString::number(int64_t{at.Y} + yOffset)};
        input.xOffset = xOffset;
        input.yOffset = yOffset;
        input.edgeRelative = edge;
        input.view = at; // at 1:1 the view position is the pixel
        session.click(input, pen, line);
    }
};

// Writes a patterned picture and returns its path. The same size gives the same pixels every time,
// so a test may write it again without changing its contents.
QString PhotoFile(const QTemporaryDir& dir, int width, int height)
{
    TBitmap bitmap = TBitmap::Blank(width, height);
    for (int y = 0; y < height; ++y) {
        uchar* p = bitmap.image().scanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            // Each channel follows its own formula and wraps at 256: at x 100, y 50 the first is
            // 750, stored as 238. Neighbouring pixels and the three channels differ, so a shifted
            // row or swapped channels would show in a picture comparison.
            p[0] = uchar(x * 7 + y);
            p[1] = uchar(y * 5 + x / 3);
            p[2] = uchar(x ^ (y * 3));
        }
    }
    // The name is fixed, so a second call on the same folder replaces the first picture. A test
    // that needs two sizes side by side needs two folders.
    const QString path = dir.filePath(QStringLiteral("foto.bmp"));
    SaveBmpFile(bitmap, path);
    return path;
}

// A work with all there is: offsets, edge choices, pens, a line-less click,
// typed text, a renamed hole, a closed outline registered whole, a closing
// by command and a point two outlines share.
void BuildWork(Run& run, const QString& photo)
{
    // The result is relied on by number elsewhere: outline 0 is Punten with 4 points, outline 1 is
    // Knop with 3, outline 2 is Punten2 with the 4 corners. Adding or reordering steps here shifts
    // the indices that the refusal rows name.
    run.session.openPicture(photo);
    run.click({10, 10});
    run.click({60, 12}, 5, -3, true, {ColorOfIndex(12), 3});
    run.click({70, 50}, 0, 0, false, {ColorOfIndex(4), 2}, false);
    run.click({15, 55});
    run.session.closeOutline({ColorOfIndex(2), 5}, true);
    // This goes into the comma list only, so that list no longer equals what the points wrote,
    // while the assignment list still does. Both ways of storing a list are thereby used in one
    // work.
    run.session.commaListOf(0).appendLine(QStringLiteral("getypte regel"));
    run.session.newOutline();
    run.session.renameOutline(QStringLiteral("Knop"));
    run.click({60, 12}); // lands on Punten's point: shared
    run.click({90, 40}, -7, 2, false, {ColorOfIndex(1), 4});
    run.click({65, 70});
    run.session.setHole(true);
    // The corners at x 130 fit the 160 pixel wide picture but not one of 100, which is what the
    // test of a work that does not fit depends on.
    run.session.registerPoints({{100, 5}, {130, 5}, {130, 30}, {100, 30}}, 3, 4, true, {ColorOfIndex(10), 2}, true, true);
}

TWork ThroughFile(const TWork& work)
{
    // Both directions run in memory, so a difference can only come from writer or reader, not from
    // the disk. A refusal by either surfaces as an exception and fails the calling test.
    return ReadWork(WriteWork(work));
}

} // namespace

class TestWork : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the other tests; if it fails, none of them run without a
    // folder to write in.
    void initTestCase() { QVERIFY(dir.isValid()); }
    void roundTripGivesListsAndPicture();
    void blankWorkRoundTrip();
    void stampIsTheFilesHash();
    void badFilesAreRefused_data();
    void badFilesAreRefused();
    void aWorkThatDoesNotFitChangesNothing();
    void bothVersionsRead();
    void listsTheirPointsWroteAreLeftOut();
    void everyTextComesBack();
    void beyondTheLimitsIsNeverWritten_data();
    void beyondTheLimitsIsNeverWritten();
    void everyWorkWithinTheLimitsReadsBack();
    void whereAWorkMayBeWritten_data();
    void whereAWorkMayBeWritten();

private:
    // One folder serves the whole class, and foto.bmp in it is written again at other sizes. A
    // test must therefore make its own picture first and not count on an earlier one.
    QTemporaryDir dir;
};

void TestWork::roundTripGivesListsAndPicture()
{
    const QString photo = PhotoFile(dir, 160, 90);
    Run original;
    BuildWork(original, photo);
    QCOMPARE(original.session.outlineCount(), 3);
    QVERIFY(original.session.outlineAt(1)[0].share != 0); // the shared point is there to be kept
    // The view values and the pen colour are set on the captured copy by hand, to values the test
    // can recognise. The session itself is not changed by this.
    TWork work = original.session.captureWork();
    work.zoomIndex = 3;
    work.xOffset = -12;
    work.edgeRelative = true;
    work.penColorIndex = 7;
    const TWork read = ThroughFile(work);
    QVERIFY(read == work);

    Run again;
    // The picture is loaded afresh from the file, which has none of the drawn lines. The restored
    // session must draw them again from the points, in the right order, for the pixel comparison
    // below to hold.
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
    // Session is compared with session here, not with the work written above, because that one
    // carries the view values set by hand.
    QVERIFY(again.session.captureWork() == original.session.captureWork());

    // Edits go on as on the original: the shared point moves in both
    // outlines, a new click numbers on and gets a segment of its own order.
    for (Run* run : {&original, &again}) {
        run->session.selectOutline(0);
        run->session.enterEditMode(false);
        // Point 1 of Punten is the one at 60,12 that Knop holds as its point 0. Dragging it while
        // Punten is selected must move both, which is checked afterwards through outline 1.
        run->session.beginDrag(1);
        run->session.dragTo({62, 20});
        run->session.endDrag();
        run->session.leaveEditMode();
        run->session.selectOutline(1);
        // Knop is selected again first, so this becomes its fourth point. If order numbers had
        // been lost on reading, the new segment or the captured works would differ between the two
        // sessions.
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
    // A label and a traced outline's corners are kept.
    original.session.renameOutline(QStringLiteral("Punten"), QStringLiteral("kop \"koffie\""));
    // The extra last argument marks the outline as having corners. The outline before it is made
    // by clicks and must come back without that mark, so both values are checked.
    original.session.registerPoints({{20, 20}, {40, 20}, {40, 40}}, 0, 0, false, TPen{ColorOfIndex(9), 1}, true, true, true);
    const TWork read = ThroughFile(original.session.captureWork());
    QCOMPARE(read.outlines[0].label, QStringLiteral("kop \"koffie\""));
    QVERIFY(!read.outlines[0].corners);
    QVERIFY(read.outlines[1].corners);
    QVERIFY(read.blank);
    QCOMPARE(read.width, 300);
    Run again;
    again.session.formCreate();
    // A blank work has no picture file, so an empty bitmap, path and stamp are handed over. The
    // sheet must be rebuilt from the width and height in the work itself, 300 by 120.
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
    // The stamp holds the digest as 32 raw bytes, not as hexadecimal text, and is taken over the
    // file's bytes rather than the decoded pixels.
    QCOMPARE(stamp.sha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    // A file that is not there gives a stamp that is not known, without throwing; callers have to
    // ask known() before relying on it.
    QVERIFY(!StampPictureFile(dir.filePath(QStringLiteral("nergens.bmp"))).known());
    Run run;
    run.session.openPicture(photo);
    QVERIFY(run.session.pictureStamp() == stamp);
}

using TMutation = std::function<QByteArray(QJsonObject&)>;
// Qt Test keeps each data column in a QVariant, and this lets the std::function type be stored
// there.
Q_DECLARE_METATYPE(TMutation)

void TestWork::badFilesAreRefused_data()
{
    // A mutation returns the complete bytes to be read, not a changed object. Rows can therefore
    // also hand over text that QJsonDocument could never produce, such as a cut file or NaN.
    QTest::addColumn<TMutation>("mutate");
    QTest::addColumn<QString>("message");
    const auto set = [](std::function<void(QJsonObject&)> change) {
        return TMutation([change](QJsonObject& root) {
            change(root);
            return QJsonDocument(root).toJson();
        });
    };
    // Changes one field of one point of the first outline (x, y, originX,
    // originY, edges, color, width, drawn, order, share).
    const auto point = [set](int index, int field, QString value) {
        // Qt's JSON accessors return copies, so every level that was taken out has to be put back:
        // points into the outline, outline into the array, array into the root. Leave one out and
        // the file stays valid. As an example, index 1, field 0, "161" turns the 60 of the second
        // point into 161.
        return set([index, field, value](QJsonObject& root) {
            QJsonArray outlines = root[QLatin1String("outlines")].toArray();
            QJsonObject first = outlines[0].toObject();
            QStringList points = first[QLatin1String("points")].toString().split(u' ');
            QStringList fields = points[index].split(u',');
            fields[field] = value;
            points[index] = fields.join(u',');
            first[QLatin1String("points")] = points.join(u' ');
            outlines[0] = first;
            root[QLatin1String("outlines")] = outlines;
        });
    };
    const auto outline = [set](const char* key, QJsonValue value) {
        // Only the pointer of key is captured and the change runs later, in the test function, so
        // callers must pass a string literal. Replacing the value may also change its type, which
        // several rows use.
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
        // Half of a well-formed object ends before its closing brace, so the parser must stop with
        // a position in the text.
        return whole.left(whole.size() / 2);
    }) << "bij teken";
    QTest::newRow("a list") << TMutation([](QJsonObject&) { return QByteArray("[1, 2]"); }) << "het geheel is geen object";
    QTest::newRow("another format") << set([](QJsonObject& r) { r[QLatin1String("format")] = QStringLiteral("labelme"); })
                                    << "format is niet \"Zavik werk\"";
    // Taken relative to WorkFileVersion, so this row stays one ahead when the format's version is
    // raised.
    QTest::newRow("newer version") << set([](QJsonObject& r) { r[QLatin1String("version")] = WorkFileVersion + 1; })
                                   << QStringLiteral("Dit werk is opgeslagen door een nieuwere Zavik (werkbestand versie %1)").arg(WorkFileVersion + 1);
    QTest::newRow("version as text") << set([](QJsonObject& r) { r[QLatin1String("version")] = QStringLiteral("1"); })
                                     << "version is geen geheel getal";
    QTest::newRow("no outlines") << set([](QJsonObject& r) { r.remove(QLatin1String("outlines")); }) << "outlines ontbreekt";
    QTest::newRow("empty outlines") << set([](QJsonObject& r) { r[QLatin1String("outlines")] = QJsonArray(); })
                                    << "outlines houdt 1 tot 10000 omtrekken";
    QTest::newRow("too many outlines") << set([](QJsonObject& r) {
        QJsonArray many;
        // The entries are plain zeros, not outlines. The expected message is about the count, so
        // the count has to be checked before any entry is looked at.
        for (int i = 0; i < WorkFileMaxOutlines + 1; ++i)
            many.append(0);
        r[QLatin1String("outlines")] = many;
    }) << "outlines houdt 1 tot 10000 omtrekken";
    QTest::newRow("too many points") << outline("points", [] {
        QStringList many;
        // The loop runs up to and including the limit, which gives one point too many. Each is a
        // valid record of 24 characters, some 50 MB in all, so nothing but the count is at fault.
        for (qint64 i = 0; i <= WorkFileMaxPoints; ++i)
            many.append(QStringLiteral("0,0,0,0,0,000000,1,0,0,0"));
        return many.join(u' ');
    }()) << "meer dan 2000000 punten";
    // The type of points depends on the version: text in version 2, a list of objects in version
    // 1. This row and the next give each version the other's form.
    QTest::newRow("points as objects in version 2") << outline("points", QJsonArray{QJsonObject{}}) << "outlines[0].points is geen tekst";
    QTest::newRow("points as text in version 1") << set([](QJsonObject& r) { r[QLatin1String("version")] = 1; })
                                                 << "outlines[0].points is geen lijst";
    QTest::newRow("text beyond the limit") << outline("comma", QString(WorkFileMaxTextBytes + 1, u'x'))
                                           << "de lijsten houden meer dan 64 MB tekst";
    QTest::newRow("path beyond the limit") << picture("absolutePath", QString(WorkFileMaxPathLength + 1, u'a'))
                                           << "picture.absolutePath kan geen bestand noemen";
    QTest::newRow("work file no text") << set([](QJsonObject& r) { r[QLatin1String("workFile")] = 3; }) << "workFile is geen tekst";
    QTest::newRow("deep nesting") << TMutation([](QJsonObject&) {
        // The brackets are never closed. A reader that called itself for each level without a
        // limit would run out of stack here; it must end in an ordinary error with a position.
        return QByteArray("{\"format\":\"Zavik werk\",\"version\":1,\"picture\":") + QByteArray(100000, '[');
    }) << "bij teken";
    QTest::newRow("NaN") << TMutation([](QJsonObject& root) {
        // QJsonDocument cannot write NaN, so the finished text is edited. The search text has one
        // space after the colon, as the indented output of toJson() does; with compact output
        // nothing would be replaced.
        return QJsonDocument(root).toJson().replace("\"version\": " + QByteArray::number(WorkFileVersion), "\"version\": NaN");
    }) << "bij teken";
    QTest::newRow("huge picture") << picture("width", 1e9) << "picture.width ligt buiten";
    // Each side is acceptable by itself; the product is not. 160 times 268435456 is
    // 42,949,672,960, an exact multiple of 2^32, so a product taken in 32 bits would be 0 and
    // pass.
    QTest::newRow("pixels beyond the cap") << picture("height", 268435456) << "picture is groter dan";
    QTest::newRow("bad hash") << picture("sha256", QStringLiteral("xyz")) << "picture.sha256 is geen SHA-256";
    // The range includes the picture's width: 160 is still accepted on a picture of 160 pixels and
    // 161 is the first value refused.
    QTest::newRow("point outside") << point(1, 0, "161") << "outlines[0].points[1].x ligt buiten 0..160";
    QTest::newRow("negative point") << point(1, 1, "-1") << "outlines[0].points[1].y ligt buiten 0..90";
    QTest::newRow("fractional point") << point(1, 0, "3.5") << "outlines[0].points[1].x is geen geheel getal";
    // Numbers in the point text have one spelling only. 07, -0, +3 and an empty field are each
    // refused as no whole number, even where a lenient conversion would find a value in range.
    QTest::newRow("leading zero") << point(1, 0, "07") << "outlines[0].points[1].x is geen geheel getal";
    QTest::newRow("minus zero") << point(1, 2, "-0") << "outlines[0].points[1].originX is geen geheel getal";
    QTest::newRow("plus sign") << point(1, 8, "+3") << "outlines[0].points[1].order is geen geheel getal";
    QTest::newRow("empty field") << point(1, 9, "") << "outlines[0].points[1].share is geen geheel getal";
    // This is about ten times 2^53, beyond which a double no longer holds every whole number. It
    // is refused outright rather than rounded to a neighbouring order.
    QTest::newRow("beyond 2^53") << point(1, 8, "90071992547409930") << "outlines[0].points[1].order is geen geheel getal";
    QTest::newRow("offset out of range") << point(1, 2, "10000") << "outlines[0].points[1].originX ligt buiten -999..9999";
    QTest::newRow("offset below range") << point(1, 3, "-1000") << "outlines[0].points[1].originY ligt buiten -999..9999";
    QTest::newRow("pen too wide") << point(1, 6, "6") << "outlines[0].points[1].width ligt buiten 1..5";
    QTest::newRow("colour no colour") << point(1, 5, "12345g") << "outlines[0].points[1].color is geen kleur";
    QTest::newRow("drawn neither 0 nor 1") << point(1, 7, "2") << "outlines[0].points[1].drawn ligt buiten 0..1";
    // The field text itself contains a comma, so joining the fields makes eleven of them instead
    // of ten.
    QTest::newRow("a field too many") << point(1, 9, "0,0") << "outlines[0].points[1] is geen punt";
    QTest::newRow("a field too few") << outline("points", QStringLiteral("1,2")) << "outlines[0].points[0] is geen punt";
    // Splitting at single spaces makes an empty entry between the two points. That entry is number
    // 1, which is why the message names points[1] and not the second written point.
    QTest::newRow("two spaces") << outline("points", QStringLiteral("1,2,0,0,0,000000,1,0,0,0  1,2,0,0,0,000000,1,0,0,0"))
                                << "outlines[0].points[1] is geen punt";
    QTest::newRow("name no identifier") << outline("name", QStringLiteral("1abc")) << "outlines[0].name kan geen omtrek noemen";
    QTest::newRow("name a keyword") << outline("name", QStringLiteral("while")) << "outlines[0].name kan geen omtrek noemen";
    // Punten is renamed to KNOP while the second outline is called Knop, so names are compared
    // without regard to case. The later of the two is reported, spelled as it stands in the file.
    QTest::newRow("name twice") << outline("name", QStringLiteral("KNOP")) << "outlines[1].name \"Knop\" komt twee keer voor";
    QTest::newRow("role") << outline("role", QStringLiteral("Rand")) << "outlines[0].role is geen \"Vorm\" of \"Gat\"";
    QTest::newRow("list no text") << outline("comma", 5) << "outlines[0].comma is geen tekst";
    // Share 1 belongs to the point at 60,12. The point changed here lies at 70,50, and points with
    // the same share number must lie on the same pixel.
    QTest::newRow("share elsewhere") << point(2, 9, "1") << "outlines[0].points[2].share deelt een punt dat elders ligt";
    // The work has three outlines, counted from 0, so 3 is the first index with nothing behind it.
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
    // Each row starts from a freshly written, valid file, so the one change made by the mutation
    // is the only reason to refuse it.
    QJsonObject root = QJsonDocument::fromJson(WriteWork(run.session.captureWork())).object();
    const QByteArray bad = mutate(root);
    const QString error = ErrorOf([&] { ReadWork(bad); });
    // The message only has to contain the expected part. If ReadWork accepted the file, ErrorOf
    // would return its "(no error)" text, and the check fails on that as well.
    QVERIFY2(error.contains(message), qPrintable(error));
}

void TestWork::aWorkThatDoesNotFitChangesNothing()
{
    const QString photo = PhotoFile(dir, 160, 90);
    Run original;
    BuildWork(original, photo);
    const TWork work = original.session.captureWork();

    QTemporaryDir small;
    // A folder of its own is needed here: written into the shared one, this picture would replace
    // the 160 pixel one under the same name.
    const QString smaller = PhotoFile(small, 100, 90); // the hole's square lies beyond it
    Run other;
    other.session.openPicture(smaller);
    other.click({3, 3});
    other.click({30, 3});
    // QImage shares pixels until one of the copies is written to. If the refused restore had drawn
    // into the session's picture, this copy would still show the old state and the comparison
    // would fail.
    const QImage before = other.session.picture().image();
    const QString error = ErrorOf([&] {
        other.session.restoreWork(LoadPictureFile(smaller), smaller, StampPictureFile(smaller), work);
    });
    // Punten and Knop fit, and the first corner 100,5 lies just on the allowed edge of a picture
    // 100 wide. The second corner is the first point refused, so the message tells how far the
    // check came.
    QCOMPARE(error, QStringLiteral("Punt 130,5 van omtrek Punten2 ligt buiten de afbeelding van 100 x 90 pixels"));
    QCOMPARE(other.session.outlineCount(), 1);
    QCOMPARE(other.session.commaListOf(0).text(), QStringLiteral("3,3\r\n30,3\r\n"));
    QCOMPARE(other.session.picture().image(), before);
    QCOMPARE(other.session.document().fileName(), smaller);
}

void TestWork::bothVersionsRead()
{
    // A file the first version wrote (every point an object, the lists
    // whole): read as it was, typed line and all, and written back as the
    // same work.
    QFile file(QStringLiteral(ZAVIK_TEST_DATA_DIR "/work-v1.zavik"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const TWork work = ReadWork(file.readAll());
    QCOMPARE(work.outlines.size(), size_t(2));
    QCOMPARE(work.current, 1);
    QCOMPARE(work.zoomIndex, 1);
    QCOMPARE(work.relativePath, QStringLiteral("knoppen.png"));
    const TWorkOutline& punten = work.outlines[0];
    QCOMPARE(punten.commaText, QStringLiteral("10,10\r\n90,12\r\ngetypt"));
    QCOMPARE(punten.points.size(), size_t(2));
    QCOMPARE(punten.points[1].at, (TPoint{90, 12}));
    QCOMPARE(punten.points[1].pen.color, ColorOfIndex(9)); // #ff0000
    // Share numbers are kept as the file gives them and are not numbered anew from 1.
    QCOMPARE(punten.points[1].share, 3u);
    const TWorkOutline& knop = work.outlines[1];
    QVERIFY(knop.hole);
    QVERIFY(knop.closing && knop.closing->order == 7 && knop.closing->pen.width == 3);
    QCOMPARE(knop.points[0].pen.width, 2);
    QVERIFY(ReadWork(WriteWork(work)) == work);

    // The example the format's description gives: the assignment list left
    // out is the lines its points wrote.
    QFile example(QStringLiteral(ZAVIK_TEST_DATA_DIR "/work-v2.zavik"));
    QVERIFY(example.open(QIODevice::ReadOnly));
    const TWork second = ReadWork(example.readAll());
    QCOMPARE(second.outlines[0].commaText, QStringLiteral("10,10\r\n90,12\r\ngetypt"));
    // The file leaves this list out; it is rebuilt from the points, two lines for each, every line
    // ending in CR LF. The comma list ends in typed text without a line end, so that one cannot be
    // rebuilt and has to be stored.
    QCOMPARE(second.outlines[0].assignmentText,
             QStringLiteral("Punten[0].X:=10;\r\nPunten[0].Y:=10;\r\nPunten[1].X:=90;\r\nPunten[1].Y:=12;\r\n"));
    QCOMPARE(second.outlines[0].points[1].order, 1u);

    // Counted without being built, as a list of works counts them.
    const TWorkCounts first = ReadWorkCounts(QStringLiteral(ZAVIK_TEST_DATA_DIR "/work-v1.zavik"));
    QCOMPARE(first.outlines, 2);
    // Two points of Punten and one of Knop: the count runs over all outlines.
    QCOMPARE(first.points, 3);
    QCOMPARE(first.absolutePath, QStringLiteral("/home/anna/skin/knoppen.png"));
    const TWorkCounts counted = ReadWorkCounts(QStringLiteral(ZAVIK_TEST_DATA_DIR "/work-v2.zavik"));
    QCOMPARE(counted.points, 2);
    QVERIFY(!counted.blank);
}

void TestWork::listsTheirPointsWroteAreLeftOut()
{
    const QString photo = PhotoFile(dir, 160, 90);
    Run run;
    BuildWork(run, photo);
    const QJsonArray outlines = QJsonDocument::fromJson(WriteWork(run.session.captureWork())).object()[QLatin1String("outlines")].toArray();
    // Punten has a typed line: its comma list is kept; the rest is what the
    // clicks wrote.
    QVERIFY(outlines[0].toObject()[QLatin1String("comma")].isString());
    // toObject() returns a temporary that is not const, and its operator[] creates a null entry
    // for a missing key. The check thus holds both for a key left out and for one written as null.
    QVERIFY(outlines[0].toObject()[QLatin1String("assignment")].isNull());
    for (int o = 1; o < 3; ++o) {
        QVERIFY(outlines[o].toObject()[QLatin1String("comma")].isNull());
        QVERIFY(outlines[o].toObject()[QLatin1String("assignment")].isNull());
    }

    // A work of many clicks takes a few dozen bytes a point (the first
    // version took over 400).
    Run many;
    many.session.newBitmap(1000, 1000);
    // Columns repeat after 1000 clicks, but by then the row has moved on by 200, so no two clicks
    // fall on one pixel and no point is shared. The last click, 4999, lands on 999,999, still
    // inside the picture.
    for (int i = 0; i < 5000; ++i)
        many.click({i % 1000, i / 5}, i % 7, -(i % 5), i % 3 == 0);
    const TWork work = many.session.captureWork();
    const QByteArray bytes = WriteWork(work);
    // The bound is 200,000 bytes for 5000 points and covers the rest of the file too. It can only
    // be met if the lists written by the clicks are left out.
    QVERIFY2(bytes.size() < 5000 * 40, qPrintable(QString::number(bytes.size())));
    QVERIFY(ReadWork(bytes) == work);
}

void TestWork::everyTextComesBack()
{
    // Whatever a list holds, typed or pasted: quotes, backslashes, control
    // characters, characters beyond the first plane, a lone surrogate.
    Run run;
    run.session.newBitmap(100, 100);
    run.click({5, 5});
    TWork work = run.session.captureWork();
    QString text = QStringLiteral("a\"b\\c/d\te\x01\x1f\r\n\u00e9\u20ac") + QChar(0x1F600 >> 10 | 0xD800) + QChar(0xDC00)
        + QChar(0xD800) + u'x' + QChar(0xDFFF);
    // A zero character must come back like any other; code that took it for the end of the text
    // would lose it.
    text += QChar(0);
    work.outlines[0].commaText = text;
    // The text is doubled to make the two lists differ, so a writer or reader that mixed them up
    // would be noticed.
    work.outlines[0].assignmentText = text + text;
    work.workFile = QStringLiteral("/tmp/w\u00e9rk.zavik");
    QVERIFY(ReadWork(WriteWork(work)) == work);
}

using TWorkChange = std::function<void(TWork&)>;
Q_DECLARE_METATYPE(TWorkChange)

void TestWork::beyondTheLimitsIsNeverWritten_data()
{
    QTest::addColumn<TWorkChange>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("points") << TWorkChange([](TWork& w) {
        w.outlines[0].points.resize(size_t(WorkFileMaxPoints) + 1, w.outlines[0].points[0]);
    }) << "meer dan 2000000 punten (2000001)";
    QTest::newRow("outlines") << TWorkChange([](TWork& w) {
        // The work already has one outline, so adding 10000 makes 10001. Each copy gets a name of
        // its own, so a repeated name cannot be the reason for the refusal.
        for (int i = 1; i <= WorkFileMaxOutlines; ++i) {
            w.outlines.push_back(w.outlines[0]);
            w.outlines.back().name = QStringLiteral("P%1").arg(i);
        }
    }) << "meer dan 10000 omtrekken";
    QTest::newRow("typed text") << TWorkChange([](TWork& w) {
        // Counted as it stands in the file: a control character takes six bytes.
        w.outlines[0].commaText = QString(WorkFileMaxTextBytes / 6 + 1, QChar(1));
    }) << "de lijsten houden meer dan 64 MB tekst die hun punten niet schreven";
    QTest::newRow("list characters") << TWorkChange([](TWork& w) {
        // So many plain characters are also more than 64 MB of text. The expected message is the
        // one about characters, so that limit has to be tested before the text is measured in
        // bytes.
        w.outlines[0].assignmentText = QString(WorkFileMaxListChars + 1, u'x');
    }) << "de lijsten houden meer dan 268435456 tekens";
    QTest::newRow("path") << TWorkChange([](TWork& w) {
        // The captured work is a blank sheet; it is made one with a picture so that its path
        // counts. Slash and name together are 4097 characters, one more than allowed.
        w.blank = false;
        w.absolutePath = u'/' + QString(WorkFileMaxPathLength, u'a');
    }) << "een pad van meer dan 4096 tekens";
}

void TestWork::beyondTheLimitsIsNeverWritten()
{
    QFETCH(TWorkChange, change);
    QFETCH(QString, message);
    Run run;
    run.session.newBitmap(100, 100);
    run.click({5, 5});
    TWork work = run.session.captureWork();
    change(work);
    const QString error = ErrorOf([&] { WriteWork(work); });
    // The whole message is compared here, including the common opening, unlike in the test of
    // refused files.
    QVERIFY2(error == QLatin1String("Het werk is te groot voor een werkbestand: ") + message, qPrintable(error));
}

void TestWork::everyWorkWithinTheLimitsReadsBack()
{
    // A work at every limit at once, each field at its longest: 2,000,000
    // points, 10,000 outlines with the longest names and a closing each, the
    // most typed text the file keeps, the longest paths. It fits the file's
    // cap and reads back as it was, within a bounded memory and time.
    TWork work;
    work.blank = false;
    work.width = 16384;
    work.height = 16384;
    // Control characters are allowed in a path and take six bytes each in the file, so 4096 of
    // them make the longest path the file can hold.
    work.relativePath = QString(WorkFileMaxPathLength, QChar(1));
    work.absolutePath = work.relativePath;
    work.workFile = work.relativePath;
    work.stamp.bytes = 9007199254740991;
    work.stamp.sha256 = QByteArray(32, '\xff');
    work.outlines.resize(size_t(WorkFileMaxOutlines));
    TOutlinePoint far;
    far.at = {16384, 16384};
    far.xOffset = -500;
    far.yOffset = -500;
    far.edgeRelative = true;
    far.pen = {0xFFFFFF, 5};
    far.drawn = true;
    // This is 2^53 - 1, the highest whole number the reader still has to take back exactly.
    far.order = 9007199254740991;
    // All two million points may carry the same share number only because they all lie on the same
    // pixel.
    far.share = 9007199254740991;
    for (size_t o = 0; o < work.outlines.size(); ++o) {
        TWorkOutline& outline = work.outlines[o];
        const QString number = QString::number(o);
        // The underscores fill up what P and the number leave, so every name has exactly the
        // longest length. The number at the end keeps the names different.
        outline.name = QStringLiteral("P") + QString(WorkFileMaxNameLength - 1 - number.size(), u'_') + number;
        outline.closing = TClosing{{0xFFFFFF, 5}, true, 9007199254740991};
        // Lists kept empty: nothing their points wrote, and nothing to hold.
        if (o < 20)
            outline.points.assign(size_t(WorkFileMaxPoints / 20), far);
    }
    // Outline 20 is the first without points, so none of this text was written by a point and all
    // of it counts against the limit. Rounding down at the division keeps six bytes a character
    // within it.
    work.outlines[20].commaText = QString(WorkFileMaxTextBytes / 6, QChar(1));
    work.current = WorkFileMaxOutlines - 1;

    // 1,610,612,736 bytes are allowed. The limit is set after the work has been built and lasts
    // until the end of the function, so it covers writing, reading and the comparison.
    const ResourceLimit limit(qint64(1536) << 20, 120);
    const QByteArray bytes = WriteWork(work);
    QVERIFY2(bytes.size() <= WorkFileMaxBytes, qPrintable(QString::number(bytes.size())));
    QVERIFY(ReadWork(bytes) == work);
}

void TestWork::whereAWorkMayBeWritten_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // what stands there; "-" nothing, "/" a folder
    // Kept as int so that Qt Test can store, compare and print the value without the enum being
    // declared to it.
    QTest::addColumn<int>("target");
    // The keys stand in alphabetical order, so format is not the first one, and a work has to be
    // recognised all the same.
    const QByteArray v1 = "{\n    \"current\": 0,\n    \"format\": \"Zavik werk\",\n    \"outlines\": []}";
    QTest::newRow("nothing") << "nieuw.zavik" << QByteArray("-") << int(TWorkTarget::Free);
    QTest::newRow("a work") << "werk.zavik" << QByteArray("{\"format\": \"Zavik werk\", \"version\": 2}") << int(TWorkTarget::Work);
    QTest::newRow("a first-version work") << "oud.zavik" << v1 << int(TWorkTarget::Work);
    // The name equals that of the picture the test has just written, so the content column is not
    // used and the picture stays as it is.
    QTest::newRow("the picture") << "foto.bmp" << QByteArray() << int(TWorkTarget::Picture);
    QTest::newRow("the picture by a link") << "link.zavik" << QByteArray("->foto.bmp") << int(TWorkTarget::Picture);
    QTest::newRow("a picture") << "ander.zavik" << QByteArray("\x89PNG\r\n\x1a\n") << int(TWorkTarget::Other);
    // The right format name is not enough: with a text for its version in front of it, the file
    // counts as something else and must not be written over.
    QTest::newRow("labelme JSON") << "l.zavik" << QByteArray("{\"version\": \"5.0\", \"format\": \"Zavik werk\"}") << int(TWorkTarget::Other);
    QTest::newRow("an empty file") << "leeg.zavik" << QByteArray("") << int(TWorkTarget::Other);
    QTest::newRow("a folder") << "map.zavik" << QByteArray("/") << int(TWorkTarget::Other);
    // The link points at nothing, but its own name is taken. Looking only at whether the target
    // exists would call this place free.
    QTest::newRow("a link to nothing") << "weg.zavik" << QByteArray("->nergens") << int(TWorkTarget::Other);
}

void TestWork::whereAWorkMayBeWritten()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, target);
    // Every row gets a new folder, so files, folders and links of earlier rows cannot decide the
    // outcome.
    QTemporaryDir here;
    const QString photo = PhotoFile(here, 20, 20);
    const QString path = here.filePath(name);
    if (content == "/") {
        QVERIFY(QDir().mkpath(path));
    } else if (content.startsWith("->")) {
        // The first two characters are the marker; the rest names the link's target in the same
        // folder. This has to come before the branch that writes files, or the marker would end up
        // as a file's content.
        QVERIFY(QFile::link(here.filePath(QString::fromLatin1(content.mid(2))), path));
    } else if (content != "-" && path != photo) {
        // The file object goes out of scope at the end of this branch, which closes it and puts
        // its bytes on disk before the target is examined.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QCOMPARE(int(WorkTargetOf(path, photo)), target);
    const QString error = ErrorOf([&] { CheckWorkTarget(path, photo); });
    // The check that throws must agree with the classification: it lets through Free and Work, and
    // gives an error for Picture and Other.
    QCOMPARE(error == QLatin1String("(no error)"), target == int(TWorkTarget::Free) || target == int(TWorkTarget::Work));
    // The name itself: .zavik added to any other ending.
    QCOMPARE(WorkFileName(QStringLiteral("p.png")), QStringLiteral("p.png.zavik"));
    QCOMPARE(WorkFileName(QStringLiteral("werk")), QStringLiteral("werk.zavik"));
    // The ending is recognised in capitals too and the name is then left as typed, without a
    // second ending.
    QCOMPARE(WorkFileName(QStringLiteral("W.ZAVIK")), QStringLiteral("W.ZAVIK"));
}

// Runs with a QCoreApplication only, so no display is needed; code reached from here must not
// create widgets.
QTEST_GUILESS_MAIN(TestWork)
#include "tst_work.moc"
