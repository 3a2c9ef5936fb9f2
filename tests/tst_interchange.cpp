// COCO, YOLO, GeoJSON and labelme: each file parses with Python's json (the
// JSON ones) and has the format's published fields; the polygons it holds,
// filled by a plain even-odd rule sampled at pixel centres, cover exactly
// the pixels "Vorm bekijken" shows; COCO's RLE decoded by a decoder of this
// test's own; round trips for every format and both pixel settings; files
// written by hand after each format's documentation read; bad files refused.
#include "exchange/Interchange.h"
#include "outline/MaskOutline.h"
#include "outline/RegionFold.h"
#include "outline/Simplify.h"
#include "support/CostLimit.h"
#include "support/ErrorOf.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <cmath>

namespace {

// Width and height differ, so code that swaps x and y or mixes up rows and columns gives other
// pixels or another size. Points, folded regions and the RLE counts in this test are measured
// against these 120 x 90 pixels.
const QSize Picture(120, 90);

// A body with a hole in it, a second shape beside it, and a hole outside
// every shape (it cuts nothing).
QList<TNamedOutline> Scene()
{
    // The order is part of the fixture: the COCO test takes entry 1 as the hole of entry 0 and
    // entry 2 as the second shape, and the labelme test expects the hole flag on shape 1. Los
    // starts at x = 112 while Lepel ends at 110, so they do not touch.
    return {TNamedOutline{QStringLiteral("Kop"), false, {{10, 10}, {70, 12}, {75, 60}, {40, 80}, {8, 55}}},
            TNamedOutline{QStringLiteral("Koffie"), true, {{25, 25}, {55, 25}, {50, 50}, {28, 48}}},
            TNamedOutline{QStringLiteral("Lepel"), false, {{85, 10}, {110, 15}, {100, 70}}},
            TNamedOutline{QStringLiteral("Los"), true, {{112, 75}, {118, 75}, {118, 85}}}};
}

QList<TNamedOutline> ShapesOnly()
{
    // The same two shapes with the holes left out, for the round trips of COCO and YOLO. Those
    // formats give a hole back as part of a mask or of a bridged line, so its own points could not
    // be compared.
    return {TNamedOutline{QStringLiteral("Kop"), false, {{10, 10}, {70, 12}, {75, 60}, {40, 80}, {8, 55}}},
            TNamedOutline{QStringLiteral("Lepel"), false, {{85, 10}, {110, 15}, {100, 70}}}};
}

TSpanRegion ShownRegion(const QList<TNamedOutline>& outlines)
{
    // The parts keep the order of the list, since a hole has to follow the shape it cuts.
    // Everything is folded within the picture's rectangle.
    QList<TRegionPart> parts;
    for (const TNamedOutline& o : outlines)
        parts << TRegionPart{o.points, o.hole};
    return FoldRegion(parts, QRect(QPoint(0, 0), Picture));
}

// The reference: pixel (x, y) is inside when a ray from its centre crosses
// the polygons' edges an odd number of times.
using TPolygon = QList<QPointF>;
bool EvenOddInside(const QList<TPolygon>& polygons, double px, double py)
{
    // The crossings of all polygons go into one tally, so a point inside both an outer ring and
    // its hole crosses twice and is outside. Callers that want shapes joined must ask for each
    // shape apart.
    bool inside = false;
    // j starts at the last point, so the closing edge is tested as well. A ring that repeats its
    // first point only adds an edge without length, which never counts, and an empty polygon is
    // passed over.
    for (const TPolygon& poly : polygons)
        for (qsizetype i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
            const QPointF a = poly[i], b = poly[j];
            // One end must lie above py and the other not, so a corner at exactly the ray's height
            // is not counted twice, and a level edge never reaches the division by zero. For a =
            // (0, 0), b = (10, 10) and py = 2.5 the edge is met at x = 2.5: px = 1.5 crosses it,
            // px = 2.5 does not.
            if ((a.y() > py) != (b.y() > py) && px < (b.x() - a.x()) * (py - a.y()) / (b.y() - a.y()) + a.x())
                inside = !inside;
        }
    return inside;
}

QSet<QPoint> Pixels(const std::function<bool(int, int)>& inside)
{
    // The callback gets whole pixel numbers, so a caller that samples polygons adds the 0.5 for
    // the centre itself. Being sets, two results compare equal whatever order they were filled in.
    QSet<QPoint> set;
    for (int y = 0; y < Picture.height(); ++y)
        for (int x = 0; x < Picture.width(); ++x)
            if (inside(x, y))
                set.insert(QPoint(x, y));
    return set;
}

QSet<QPoint> Pixels(const TSpanRegion& region)
{
    // Asks the region about each pixel in turn, so its spans end up in the same kind of set as the
    // polygon fill and the two can be compared directly.
    return Pixels([&](int x, int y) { return region.contains(x, y); });
}

// COCO's compressed RLE read back, after the description in the COCO API
// (maskApi.c, rleFrString), written here without looking at our writer.
QList<quint32> DecodeRle(const QByteArray& s)
{
    QList<quint32> counts;
    qsizetype p = 0;
    while (p < s.size()) {
        // Each character less 48 holds six bits: five of the number, lowest group first, and 0x20
        // when another character follows. "h3" gives 56 and 3, so 24 + 3 x 32 = 120.
        int64_t x = 0;
        int k = 0;
        bool more = true;
        while (more) {
            const int64_t c = s[p] - 48;
            x |= (c & 0x1f) << (5 * k);
            more = c & 0x20;
            ++p;
            ++k;
            // In the last character 0x10 is the sign. k has already moved on, so the shift fills
            // just the bits above those read: "O" is 31, has the sign bit, and becomes -1. Without
            // this a falling run length would come out as a large positive one.
            if (!more && (c & 0x10))
                x |= int64_t(-1) << (5 * k);
        }
        // From the fourth number on, the string holds the difference with the count two places
        // back, the previous run of the same colour. After 5, 10, 80 a stored 0 therefore means
        // 10.
        if (counts.size() > 2)
            x += counts[counts.size() - 2];
        counts << quint32(x);
    }
    return counts;
}

QJsonObject ParsedObject(const QString& text)
{
    // Text that does not parse gives an empty object here and no error, so a broken file shows up
    // as a failed comparison of the first field a test looks at.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

class TestInterchange : public QObject {
    Q_OBJECT
private slots:
    void pythonParsesTheJsonFormats_data();
    void pythonParsesTheJsonFormats();
    void cocoHasItsFieldsAndItsPixels();
    void yoloLinesCoverTheRegion();
    void geoJsonRingsAndHoles();
    void labelmeHasItsFields();
    void maskOutlinesFoldToTheMask();
    void cocoMaskReadBack();
    void roundTrips_data();
    void roundTrips();
    void handMadeFilesRead();
    void badFilesAreRefused_data();
    void badFilesAreRefused();
    void namesFromOtherTools();
    void costFollowsWhatTheOutlinesAre_data();
    void costFollowsWhatTheOutlinesAre();
    void everyWriterWritesWhatAReaderTook_data();
    void everyWriterWritesWhatAReaderTook();
    void readingStopsAtTheCap();
    void progressAndCancel();
    void islandsInHolesInEveryOrder_data();
    void islandsInHolesInEveryOrder();
    void severalPicturesInOneCocoFile_data();
    void severalPicturesInOneCocoFile();
    void labelmeShapes_data();
    void labelmeShapes();
    void eachReaderFillsZavikRegion_data();
    void eachReaderFillsZavikRegion();
    void islandsWrittenInEveryOrder_data();
    void islandsWrittenInEveryOrder();
    void labelsApartFromNames();
    void theRealToolsWhereFound_data();
    void theRealToolsWhereFound();
    void whatOtherToolsMean_data();
    void whatOtherToolsMean();
};

void TestInterchange::pythonParsesTheJsonFormats_data()
{
    // The enum is stored as an int and cast back where it is used. YOLO has no row, being plain
    // lines of numbers and not JSON.
    QTest::addColumn<int>("format");
    QTest::newRow("coco") << int(TOutlineFormat::Coco);
    QTest::newRow("geojson") << int(TOutlineFormat::GeoJson);
    QTest::newRow("labelme") << int(TOutlineFormat::Labelme);
}

void TestInterchange::pythonParsesTheJsonFormats()
{
    QFETCH(int, format);
    // Looks along the PATH; a machine without Python skips the row, so that it does not count as a
    // failure of the writer.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    const QString text = WriteInterchange(TOutlineFormat(format), Scene(), {Picture, QStringLiteral("foto.png"), {}});
    QProcess process;
    // The script reads standard input, so no temporary file is needed, and the arguments go to the
    // process without a shell, so they need no quoting. Invalid JSON raises an exception in
    // Python, which gives an exit code other than 0.
    process.start(python, {QStringLiteral("-c"), QStringLiteral("import json, sys; d = json.load(sys.stdin); print(type(d).__name__)")});
    process.write(text.toUtf8());
    // json.load reads to the end of its input. Without this close Python would keep waiting and
    // waitForFinished would run into its timeout.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitCode(), 0);
    // "dict" shows that the top level is an object and not a list or a bare value; trimmed takes
    // off the newline that print adds.
    QCOMPARE(process.readAllStandardOutput().trimmed(), QByteArray("dict"));
}

void TestInterchange::cocoHasItsFieldsAndItsPixels()
{
    // The pixel convention is left empty, so the format's own default applies. For COCO that is
    // the pixel centre: the outline's 85 is expected as 85.5 in the box further down.
    const QJsonObject root = ParsedObject(WriteInterchange(TOutlineFormat::Coco, Scene(), {Picture, QStringLiteral("foto.png"), {}}));
    const QJsonObject image = root[QLatin1String("images")].toArray()[0].toObject();
    QCOMPARE(image[QLatin1String("file_name")].toString(), QStringLiteral("foto.png"));
    QCOMPARE(image[QLatin1String("width")].toInt(), 120);
    QCOMPARE(image[QLatin1String("height")].toInt(), 90);
    const QJsonArray categories = root[QLatin1String("categories")].toArray();
    QCOMPARE(categories.size(), 2); // the shapes; holes are cut into them
    QCOMPARE(categories[0].toObject()[QLatin1String("name")].toString(), QStringLiteral("Kop"));
    const QJsonArray annotations = root[QLatin1String("annotations")].toArray();
    QCOMPARE(annotations.size(), 2);
    const QList<TNamedOutline> scene = Scene();
    for (const QJsonValue& v : annotations) {
        const QJsonObject a = v.toObject();
        QCOMPARE(a[QLatin1String("iscrowd")].toInt(), 0);
        QCOMPARE(a[QLatin1String("image_id")].toInt(), 1);
        // Categories are numbered from 1 over the shapes alone, so id 1 is Kop at place 0 and the
        // other id is Lepel at place 2; the hole at place 1 takes no number.
        const int shape = a[QLatin1String("category_id")].toInt() == 1 ? 0 : 2;
        // The shape's own pixels as "Vorm bekijken" shows them (holes cut).
        QList<TNamedOutline> alone{scene[shape]};
        if (shape == 0)
            alone << scene[1];
        const QSet<QPoint> expected = Pixels(ShownRegion(alone));
        QSet<QPoint> got;
        const QJsonValue segmentation = a[QLatin1String("segmentation")];
        if (segmentation.isObject()) {
            // The body with its hole: a mask, column by column.
            QCOMPARE(shape, 0);
            const QJsonObject rle = segmentation.toObject();
            // COCO puts the height before the width.
            QCOMPARE(rle[QLatin1String("size")].toArray(), (QJsonArray{90, 120}));
            const QList<quint32> counts = DecodeRle(rle[QLatin1String("counts")].toString().toLatin1());
            // Counts the pixels of all runs together, down each column and then on to the next.
            // Runs at even places are background and those at odd places the shape. Pixel 910 is
            // column 910 / 90 = 10, row 910 % 90 = 10.
            qint64 at = 0;
            for (qsizetype i = 0; i < counts.size(); ++i) {
                for (quint32 k = 0; k < counts[i]; ++k, ++at)
                    if (i % 2 == 1)
                        got.insert(QPoint(int(at / 90), int(at % 90)));
            }
            // The runs must fill the picture exactly, 10,800 pixels. A last run of background left
            // out would not change the set of pixels, but it is caught here.
            QCOMPARE(at, qint64(120 * 90));
            // A mask's area is its number of pixels, whereas the polygon in the other branch has
            // the exact area of its outline.
            QCOMPARE(a[QLatin1String("area")].toDouble(), double(expected.size()));
        } else {
            // From (85, 10) the sides of Lepel run (25, 5) and (15, 60), so twice the area is 25 x
            // 60 - 5 x 15 = 1425, and the half pixel added to every point leaves that as it is.
            QCOMPARE(shape, 2);
            const QJsonArray flat = segmentation.toArray()[0].toArray();
            TPolygon poly;
            for (qsizetype i = 0; i + 1 < flat.size(); i += 2)
                poly << QPointF(flat[i].toDouble(), flat[i + 1].toDouble());
            got = Pixels([&](int x, int y) { return EvenOddInside({poly}, x + 0.5, y + 0.5); });
            // The polygon's own area (shoelace), and its box.
            QCOMPARE(a[QLatin1String("area")].toDouble(), 712.5);
            // The box is x, y, width, height: the corner moves half a pixel with the points, the
            // size stays 110 - 85 = 25 by 70 - 10 = 60.
            QCOMPARE(a[QLatin1String("bbox")].toArray(), (QJsonArray{85.5, 10.5, 25, 60}));
        }
        QCOMPARE(got, expected);
    }
}

void TestInterchange::yoloLinesCoverTheRegion()
{
    const QString text = WriteInterchange(TOutlineFormat::Yolo, Scene(), {Picture, {}, {}});
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    // Kop with its hole worked into it, and Lepel. The loose hole gets no line, as YOLO has no way
    // to say that a line cuts.
    QCOMPARE(lines.size(), 2);
    QList<TPolygon> polygons;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QStringList f = lines[n].split(u' ');
        QCOMPARE(f[0], QString::number(n)); // classes in order
        TPolygon poly;
        for (qsizetype i = 1; i + 1 < f.size(); i += 2) {
            QCOMPARE(f[i].section(u'.', 1).size(), 6); // six decimals
            // Lepel's first point is 85.5 / 120 = 0.712500 and 10.5 / 90 = 0.116667. Times 180 the
            // latter is 21.00006, which rounds to 21 and so gives 10.5 back.
            const double x = f[i].toDouble(), y = f[i + 1].toDouble();
            QVERIFY(x >= 0 && x <= 1 && y >= 0 && y <= 1);
            // Six decimals of a fraction are within 1/20,000 of a pixel here;
            // the pixel centres the reference samples lie on edges exactly,
            // so the points go back to the half pixels they were.
            poly << QPointF(std::round(x * Picture.width() * 2) / 2, std::round(y * Picture.height() * 2) / 2);
        }
        polygons << poly;
    }
    // The bridged hole: the body's line, filled even-odd, has the hole out.
    const QSet<QPoint> got = Pixels([&](int x, int y) {
        // The lines are filled one by one and then joined, since in a single even-odd fill
        // overlapping shapes would cancel out. A bridge that runs out and back along the same line
        // is crossed twice and so changes nothing.
        return EvenOddInside({polygons[0]}, x + 0.5, y + 0.5) || EvenOddInside({polygons[1]}, x + 0.5, y + 0.5);
    });
    QCOMPARE(got, Pixels(ShownRegion(Scene())));
}

void TestInterchange::geoJsonRingsAndHoles()
{
    // Centres are asked for outright, because the last part of this test samples the rings and the
    // half pixel decides which pixels on an edge fall inside.
    const QJsonObject root = ParsedObject(WriteInterchange(TOutlineFormat::GeoJson, Scene(), {Picture, {}, TPixelConvention::Centre}));
    QCOMPARE(root[QLatin1String("type")].toString(), QStringLiteral("FeatureCollection"));
    // GeoJSON by itself takes its numbers as longitude and latitude, so the file has to say in an
    // extra member that these are picture coordinates.
    QVERIFY(root[QLatin1String("zavik")].toObject()[QLatin1String("coordinates")].toString().contains(QLatin1String("y downwards")));
    const QJsonArray features = root[QLatin1String("features")].toArray();
    QCOMPARE(features.size(), 3); // Kop with its hole, Lepel, the loose hole
    for (const QJsonValue& fv : features) {
        const QJsonObject f = fv.toObject();
        QCOMPARE(f[QLatin1String("type")].toString(), QStringLiteral("Feature"));
        const QJsonObject g = f[QLatin1String("geometry")].toObject();
        QCOMPARE(g[QLatin1String("type")].toString(), QStringLiteral("Polygon"));
        const QJsonArray rings = g[QLatin1String("coordinates")].toArray();
        TPolygon all;
        for (qsizetype k = 0; k < rings.size(); ++k) {
            const QJsonArray ring = rings[k].toArray();
            QCOMPARE(ring.first(), ring.last()); // closed
            // Adds up twice the signed area. The square (0, 0), (1, 0), (1, 1), (0, 1) gives +2,
            // which is counter-clockwise with y upwards; on a screen with y downwards the same
            // ring looks clockwise.
            double twice = 0;
            for (qsizetype i = 0; i + 1 < ring.size(); ++i) {
                const QJsonArray a = ring[i].toArray(), b = ring[i + 1].toArray();
                twice += a[0].toDouble() * b[1].toDouble() - b[0].toDouble() * a[1].toDouble();
            }
            // A loose hole is a feature by itself with the role "Gat". Its first ring is expected
            // to turn the other way too, so only ring 0 of a real shape has a positive area.
            const bool hole = f[QLatin1String("properties")].toObject()[QLatin1String("role")].toString() == QLatin1String("Gat");
            // Outer rings counter-clockwise, inner clockwise, as RFC 7946 counts.
            QCOMPARE(twice > 0, k == 0 && !hole);
        }
        // An inner ring cannot carry a name in GeoJSON, so the hole's name is kept in the
        // properties of the shape it cuts.
        if (f[QLatin1String("properties")].toObject()[QLatin1String("name")].toString() == QLatin1String("Kop")) {
            QCOMPARE(rings.size(), 2);
            QCOMPARE(f[QLatin1String("properties")].toObject()[QLatin1String("holes")].toArray(), (QJsonArray{QStringLiteral("Koffie")}));
        }
    }
    // Each feature filled even-odd (its holes with it) is the region.
    QList<QList<TPolygon>> featurePolygons;
    for (const QJsonValue& fv : features) {
        const QJsonObject f = fv.toObject();
        // Filled like the others, a loose hole would add pixels where the region has none.
        if (f[QLatin1String("properties")].toObject()[QLatin1String("role")].toString() == QLatin1String("Gat"))
            continue;
        QList<TPolygon> rings;
        for (const QJsonValue& rv : f[QLatin1String("geometry")].toObject()[QLatin1String("coordinates")].toArray()) {
            TPolygon poly;
            for (const QJsonValue& pv : rv.toArray())
                poly << QPointF(pv.toArray()[0].toDouble(), pv.toArray()[1].toDouble());
            rings << poly;
        }
        featurePolygons << rings;
    }
    // Within a feature the rings are counted together, which takes the holes out; between features
    // one hit is enough.
    const QSet<QPoint> got = Pixels([&](int x, int y) {
        for (const QList<TPolygon>& rings : featurePolygons)
            if (EvenOddInside(rings, x + 0.5, y + 0.5))
                return true;
        return false;
    });
    QCOMPARE(got, Pixels(ShownRegion(Scene())));
}

void TestInterchange::labelmeHasItsFields()
{
    const QJsonObject root = ParsedObject(WriteInterchange(TOutlineFormat::Labelme, Scene(), {Picture, QStringLiteral("foto.png"), {}}));
    QVERIFY(root[QLatin1String("version")].isString());
    QCOMPARE(root[QLatin1String("imagePath")].toString(), QStringLiteral("foto.png"));
    // isNull is false for a key that is absent, so this checks that imageData is written, with the
    // value null.
    QVERIFY(root[QLatin1String("imageData")].isNull());
    QCOMPARE(root[QLatin1String("imageHeight")].toInt(), 90);
    QCOMPARE(root[QLatin1String("imageWidth")].toInt(), 120);
    const QJsonArray shapes = root[QLatin1String("shapes")].toArray();
    // Each outline stays a shape of its own here, the loose hole included, and a flag marks the
    // holes. Nothing is cut or bridged as in COCO and YOLO.
    QCOMPARE(shapes.size(), 4);
    const QJsonObject kop = shapes[0].toObject();
    QCOMPARE(kop[QLatin1String("label")].toString(), QStringLiteral("Kop"));
    QCOMPARE(kop[QLatin1String("shape_type")].toString(), QStringLiteral("polygon"));
    QCOMPARE(kop[QLatin1String("points")].toArray()[1].toArray(), (QJsonArray{70, 12})); // corners by default
    QCOMPARE(shapes[1].toObject()[QLatin1String("flags")].toObject()[QLatin1String("Gat")].toBool(), true);
}

// Random masks (specks, blobs, rings with islands, parts touching at a
// corner, the border) traced into shapes and holes: folded in order, they
// are the mask, pixel for pixel.
void TestInterchange::maskOutlinesFoldToTheMask()
{
    QRandomGenerator random(7);
    for (int round = 0; round < 400; ++round) {
        const QSize size(1 + int(random.bounded(23)), 1 + int(random.bounded(17)));
        std::vector<uint8_t> mask(size_t(size.width() * size.height()));
        const int density = int(random.bounded(100));
        for (uint8_t& m : mask)
            m = random.bounded(100) < density;
        if (round % 4 == 0) {
            // Rings within rings, so holes hold islands.
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    mask[size_t(y * size.width() + x)] = (std::min({x, y, size.width() - 1 - x, size.height() - 1 - y}) / 2) % 2 == 0;
        }
        QList<TRegionPart> parts;
        const QList<TMaskOutline> traced = OutlinesOfMask(mask, size);
        for (const TMaskOutline& o : traced) {
            QVERIFY(o.points.size() >= 4);
            parts << TRegionPart{o.points, o.hole};
        }
        const TSpanRegion folded = FoldRegion(parts, QRect(QPoint(0, 0), size));
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                QVERIFY2(folded.contains(x, y) == (mask[size_t(y * size.width() + x)] != 0),
                         qPrintable(QStringLiteral("round %1, pixel %2,%3").arg(round).arg(x).arg(y)));
    }
    QVERIFY(OutlinesOfMask(std::vector<uint8_t>(12, 0), QSize(4, 3)).isEmpty());
    QCOMPARE(OutlinesOfMask(std::vector<uint8_t>(12, 1), QSize(4, 3)).size(), 1);
}

// COCO holds a shape with holes as a mask: read back, it is the same pixels.
void TestInterchange::cocoMaskReadBack()
{
    const QString text = WriteInterchange(TOutlineFormat::Coco, Scene(), {Picture, QStringLiteral("foto.png"), {}});
    // The mask is traced along pixel edges, so slanting sides come back as steps and the original
    // points are gone. Only names, holes and pixels can be compared.
    const TImportedOutlines read = ReadOutlinesFile(text.toUtf8(), Picture);
    QCOMPARE(read.outlines.first().name, QStringLiteral("Kop"));
    QVERIFY(std::any_of(read.outlines.begin(), read.outlines.end(), [](const TNamedOutline& o) { return o.hole; }));
    // Los is not in the COCO file, but as it cuts nothing the two regions are still equal.
    QCOMPARE(Pixels(ShownRegion(read.outlines)), Pixels(ShownRegion(Scene())));
    // Uncompressed counts, as the COCO API takes them too: a 3 x 3 mask with
    // its middle pixel out.
    const TImportedOutlines ring = ReadOutlinesFile(
        R"({"images": [], "annotations": [{"category_id": 1, "segmentation": {"size": [3, 3], "counts": [0, 4, 1, 4]}}],
            "categories": [{"id": 1, "name": "ring"}]})");
    // The counts run down the columns: no background, 4 set, 1 clear, 4 set, nine in all. The
    // clear one has index 4, which is column 1, row 1.
    QCOMPARE(ring.outlines.size(), 2);
    // Points on a straight side are left out, and coordinates are pixel edges: 3 is the far side
    // of the last pixel.
    QCOMPARE(ring.outlines[0].points, (QList<TPoint>{{0, 0}, {3, 0}, {3, 3}, {0, 3}}));
    QVERIFY(ring.outlines[1].hole);
    QCOMPARE(Pixels(ShownRegion(ring.outlines)), (QSet<QPoint>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
}

void TestInterchange::roundTrips_data()
{
    // Every format is tried with both conventions. The holes column is false where a hole would
    // not return as an outline of its own.
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("pixel");
    QTest::addColumn<bool>("holes");
    for (const int pixel : {int(TPixelConvention::Corner), int(TPixelConvention::Centre)}) {
        const QString p = pixel == int(TPixelConvention::Corner) ? QStringLiteral("corner") : QStringLiteral("centre");
        QTest::newRow(qPrintable(QStringLiteral("coco ") + p)) << int(TOutlineFormat::Coco) << pixel << false;
        QTest::newRow(qPrintable(QStringLiteral("yolo ") + p)) << int(TOutlineFormat::Yolo) << pixel << false;
        QTest::newRow(qPrintable(QStringLiteral("geojson ") + p)) << int(TOutlineFormat::GeoJson) << pixel << true;
        QTest::newRow(qPrintable(QStringLiteral("labelme ") + p)) << int(TOutlineFormat::Labelme) << pixel << true;
        QTest::newRow(qPrintable(QStringLiteral("json ") + p)) << int(TOutlineFormat::Json) << pixel << true;
    }
}

void TestInterchange::roundTrips()
{
    QFETCH(int, format);
    QFETCH(int, pixel);
    QFETCH(bool, holes);
    const QList<TNamedOutline> outlines = holes ? Scene() : ShapesOnly();
    const auto convention = TPixelConvention(pixel);
    const QString text = WriteInterchange(TOutlineFormat(format), outlines, {Picture, QStringLiteral("foto.png"), convention});
    // Reading must use the convention of writing: 85.5 written as a centre but read as a corner
    // would be rounded to 86. The size is passed along because YOLO's fractions mean nothing
    // without it.
    const TImportedOutlines read = ReadOutlinesFile(text.toUtf8(), Picture, convention);
    QCOMPARE(read.size, Picture);
    QCOMPARE(read.outlines.size(), outlines.size());
    for (const TNamedOutline& o : outlines) {
        // GeoJSON puts a hole after its shape: matched by name, not place.
        const auto it = std::find_if(read.outlines.begin(), read.outlines.end(), [&](const TNamedOutline& r) {
            // A YOLO line has only a class number, so its outlines can be found by their points
            // alone.
            return format == int(TOutlineFormat::Yolo) ? r.points == o.points : r.name == o.name;
        });
        QVERIFY2(it != read.outlines.end(), qPrintable(o.name));
        QCOMPARE(it->points, o.points);
        QCOMPARE(it->hole, o.hole);
    }
    if (format == int(TOutlineFormat::Yolo))
        QCOMPARE(read.outlines[1].name, QStringLiteral("Klasse1")); // class numbers in order
}

void TestInterchange::handMadeFilesRead()
{
    // After the COCO data format's example: one polygon annotation.
    const QByteArray coco = R"({"images": [{"id": 7, "width": 640, "height": 480, "file_name": "000000397133.jpg"}],
        "annotations": [{"id": 1, "image_id": 7, "category_id": 18, "iscrowd": 0, "area": 702.1,
                         "bbox": [473.07, 395.93, 38.65, 28.67],
                         "segmentation": [[510.66, 423.01, 511.72, 420.03, 510.45, 416.0, 473.07, 395.93]]}],
        "categories": [{"id": 18, "name": "dog", "supercategory": "animal"}]})";
    TImportedOutlines in = ReadOutlinesFile(coco);
    QCOMPARE(in.format, TOutlineFormat::Coco);
    QCOMPARE(in.size, QSize(640, 480));
    QCOMPARE(in.outlines.size(), 1);
    QCOMPARE(in.outlines[0].name, QStringLiteral("dog"));
    QCOMPARE(in.outlines[0].points, (QList<TPoint>{{510, 423}, {511, 420}, {510, 416}, {473, 395}}));
    // Ultralytics' segmentation label: class and normalised x y pairs.
    in = ReadOutlinesFile("0 0.681 0.485 0.670 0.487 0.676 0.487\n1 0.5 0.5 0.6 0.5 0.6 0.6\n", QSize(1000, 1000));
    QCOMPARE(in.format, TOutlineFormat::Yolo);
    QCOMPARE(in.outlines.size(), 2);
    // Centres: a point names the pixel it lies in.
    QCOMPARE(in.outlines[0].points, (QList<TPoint>{{681, 485}, {670, 487}, {676, 487}}));
    // RFC 7946's polygon with a hole, scaled to pixels.
    in = ReadOutlinesFile(R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {"name": "vak"},
        "geometry": {"type": "Polygon", "coordinates": [[[100, 0], [101, 0], [101, 1], [100, 1], [100, 0]],
                                                        [[100.8, 0.8], [100.8, 0.2], [100.2, 0.2], [100.2, 0.8], [100.8, 0.8]]]}}]})");
    QCOMPARE(in.format, TOutlineFormat::GeoJson);
    QCOMPARE(in.outlines.size(), 2);
    QCOMPARE(in.outlines[0].points, (QList<TPoint>{{100, 0}, {101, 0}, {101, 1}, {100, 1}}));
    QVERIFY(!in.outlines[0].hole);
    QVERIFY(in.outlines[1].hole);
    // labelme's own file, as its annotation tool saves one: a point names the
    // pixel it lies in, as labelme's masks take it; a rectangle its pixels.
    in = ReadOutlinesFile(R"({"version": "5.0.1", "flags": {}, "shapes": [
        {"label": "person", "points": [[63.0, 41.0], [90.5, 44.0], [70.0, 99.0]], "group_id": null, "shape_type": "polygon", "flags": {}},
        {"label": "ball", "points": [[10, 10], [20, 20]], "group_id": null, "shape_type": "rectangle", "flags": {}}],
        "imagePath": "2011_000003.jpg", "imageData": null, "imageHeight": 338, "imageWidth": 500})");
    QCOMPARE(in.format, TOutlineFormat::Labelme);
    QCOMPARE(in.size, QSize(500, 338));
    QCOMPARE(in.outlines.size(), 2);
    QCOMPARE(in.outlines[0].points, (QList<TPoint>{{63, 41}, {90, 44}, {70, 99}}));
    QCOMPARE(in.outlines[1].points, (QList<TPoint>{{10, 10}, {21, 10}, {21, 21}, {10, 21}}));
}

void TestInterchange::badFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("truncated") << QByteArray(R"({"annotations": [{"segmentation": [[1, 2)") << "bij teken";
    QTest::newRow("coco no annotations list") << QByteArray(R"({"images": [], "annotations": 5})") << "annotations is geen lijst";
    QTest::newRow("coco odd numbers") << QByteArray(R"({"images": [], "annotations": [{"segmentation": [[1, 2, 3]]}]})")
                                      << "annotations[0].segmentation[0] heeft een oneven aantal getallen";
    QTest::newRow("coco text coordinate") << QByteArray(R"({"images": [], "annotations": [{"segmentation": [[1, "2"]]}]})")
                                          << "annotations[0].segmentation[0][1] is geen getal binnen bereik";
    QTest::newRow("coco rle short") << QByteArray(R"({"images": [], "annotations": [{"segmentation": {"size": [2, 2], "counts": "03"}}]})")
                                    << "annotations[0].segmentation.counts telt niet op tot 2 x 2 pixels";
    QTest::newRow("coco rle long") << QByteArray(R"({"images": [], "annotations": [{"segmentation": {"size": [2, 2], "counts": [1, 2, 3]}}]})")
                                   << "annotations[0].segmentation.counts telt niet op tot 2 x 2 pixels";
    QTest::newRow("coco rle bad character") << QByteArray(R"({"images": [], "annotations": [{"segmentation": {"size": [2, 2], "counts": "0 4"}}]})")
                                            << "annotations[0].segmentation.counts is geen RLE van COCO";
    QTest::newRow("coco rle endless") << QByteArray(R"({"images": [], "annotations": [{"segmentation": {"size": [2, 2], "counts": "0oooooooooooo"}}]})")
                                      << "annotations[0].segmentation.counts is geen RLE van COCO";
    QTest::newRow("coco rle huge") << QByteArray(R"({"images": [], "annotations": [{"segmentation": {"size": [100000, 100000], "counts": ""}}]})")
                                   << "annotations[0].segmentation.size: 100000 x 100000 pixels is meer dan een afbeelding bevat (268435456)";
    // Beyond what a picture holds, whoever states it: every reader refuses
    // what no writer could state again.
    QTest::newRow("labelme of a picture too large")
        << QByteArray(R"({"shapes": [], "imageWidth": 1048576, "imageHeight": 1048576})")
        << "imageWidth en imageHeight: 1048576 x 1048576 pixels is meer dan een afbeelding bevat (268435456)";
    QTest::newRow("coco of a picture too large")
        << QByteArray(R"({"images": [{"width": 2147483647, "height": 1}], "annotations": []})")
        << "images[0].width en images[0].height: 2147483647 x 1 pixels is meer dan een afbeelding bevat";
    QTest::newRow("json of a picture too large") << QByteArray(R"({"width": 65536, "height": 65536, "points": []})")
                                                 << "width en height: 65536 x 65536 pixels is meer dan een afbeelding bevat";
    QTest::newRow("labelme points beyond a picture")
        << QByteArray(R"({"shapes": [{"points": [[0, 0], [100000, 0], [100000, 100000]]}]})")
        << "de punten reiken verder dan een afbeelding: 100001 x 100001 pixels is meer dan een afbeelding bevat (268435456)";
    QTest::newRow("comma list beyond a picture") << QByteArray("0,0\n30000,30000\n")
                                                 << "de punten reiken verder dan een afbeelding: 30001 x 30001 pixels";
    QTest::newRow("comma list far out") << QByteArray("0,2000000000\n") << "Regel 1 heeft een getal buiten -1073741824 tot 1073741824: 0,2000000000";
    QTest::newRow("json far out") << QByteArray(R"({"points": [[0, -2000000000]]})")
                                  << "points[0][1] is geen geheel getal van -1073741824 tot 1073741824";
    QTest::newRow("yolo beyond the picture") << QByteArray("0 1000000 0.5 0.2 0.1 0.2 0.2\n")
                                             << "regel 1 heeft een punt buiten de afbeelding (YOLO telt van 0 tot 1)";
    QTest::newRow("yolo class not whole") << QByteArray("1.5 0.1 0.1 0.2 0.1 0.2 0.2\n") << "regel 1 is geen \"klasse x1 y1 x2 y2 ...\"";
    QTest::newRow("geojson in a coordinate system")
        << QByteArray(R"({"type": "FeatureCollection", "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::4326"}},
                         "features": []})")
        << "crs noemt een coördinatenstelsel (urn:ogc:def:crs:EPSG::4326): de getallen zijn geen pixels";
    QTest::newRow("yolo below 0") << QByteArray("0 0.1 0.1\n1 -0.01 0.5 0.2 0.1 0.2 0.2\n")
                                  << "regel 2 heeft een punt buiten de afbeelding";
    QTest::newRow("yolo detection box beyond 1") << QByteArray("0 0.5 0.5 0.2 0.3\n1 0.5 0.5 1.2 0.3\n")
                                                 << "regel 2 heeft een punt buiten de afbeelding";
    QTest::newRow("coco rle of specks") << [] {
        // A checkerboard of 301 x 301: one part round 45,000 holes.
        QByteArray counts = "0";
        for (int i = 0; i < 301 * 301; ++i)
            counts += ",1";
        return "{\"images\": [], \"annotations\": [{\"segmentation\": {\"size\": [301, 301], \"counts\": [" + counts + "]}}]}";
    }() << "annotations[0].segmentation is een masker van meer dan 10000 delen en gaten";
    QTest::newRow("huge coordinate") << QByteArray(R"({"shapes": [{"label": "a", "points": [[1e300, 0]]}]})")
                                     << "shapes[0].points[0][0] is geen getal binnen bereik";
    // A label no longer than a work keeps one, from every reader.
    QTest::newRow("labelme label too long") << R"({"shapes": [{"label": ")" + QByteArray(256, 'x') + R"(", "points": [[1, 1], [5, 1], [5, 5]]}]})"
                                            << "het label \"xxxxxxxxxxxxxxxxxxxx...\" is langer dan 255 tekens";
    QTest::newRow("coco category too long")
        << R"({"images": [], "categories": [{"id": 1, "name": ")" + QByteArray(256, 'y')
               + R"("}], "annotations": [{"category_id": 1, "segmentation": [[1, 1, 5, 1, 5, 5]]}]})"
        << "is langer dan 255 tekens";
    // A name too, which COCO and labelme would write as the label.
    QTest::newRow("geojson name too long")
        << R"({"type": "Feature", "properties": {"name": ")" + QByteArray(256, 'z')
               + R"("}, "geometry": {"type": "Polygon", "coordinates": [[[1, 1], [9, 1], [9, 9], [1, 1]]]}})"
        << "de naam \"zzzzzzzzzzzzzzzzzzzz...\" is langer dan 255 tekens";
    QTest::newRow("labelme missing points") << QByteArray(R"({"shapes": [{"label": "a"}]})") << "shapes[0].points ontbreekt";
    QTest::newRow("geojson line") << QByteArray(R"({"type": "FeatureCollection", "features": [{"type": "Feature", "geometry": {"type": "LineString", "coordinates": []}}]})")
                                  << "features[0].geometry is geen Polygon of MultiPolygon";
    QTest::newRow("yolo nan") << QByteArray("0 nan 0.5 0.2 0.2 0.3 0.3\n") << "regel 1 heeft een getal dat er geen is";
    QTest::newRow("yolo odd") << QByteArray("0 0.1 0.5 0.2\n") << "regel 1 is geen \"klasse x1 y1 x2 y2 ...\"";
    QTest::newRow("too many outlines") << [] {
        QByteArray many = "{\"shapes\": [";
        for (int i = 0; i <= ImportMaxOutlines; ++i)
            many += "{\"points\": []},";
        many.chop(1);
        return many + "]}";
    }() << "meer dan 10000 omtrekken";
    QTest::newRow("too many points") << [] {
        QByteArray many = "{\"shapes\": [{\"points\": [";
        for (qint64 i = 0; i <= ImportMaxPoints; ++i)
            many += "[1,1],";
        many.chop(1);
        return many + "]}]}";
    }() << "meer dan 2000000 punten";
}

void TestInterchange::badFilesAreRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    // The size lets the YOLO rows be scaled. Just a piece of the message is compared, so the text
    // around it may change without breaking a row.
    const QString error = ErrorOf([&] { ReadOutlinesFile(file, QSize(100, 100)); });
    QVERIFY2(error.contains(message), qPrintable(error));
}

void TestInterchange::namesFromOtherTools()
{
    // A space becomes an underscore, a leading digit gets one in front and a reserved word one
    // behind. The second argument is the fallback, used here only for the empty name.
    QCOMPARE(OutlineNameFor(QStringLiteral("traffic light"), QStringLiteral("Punten2")), QStringLiteral("traffic_light"));
    QCOMPARE(OutlineNameFor(QStringLiteral("3d"), QStringLiteral("Punten2")), QStringLiteral("_3d"));
    QCOMPARE(OutlineNameFor(QStringLiteral("while"), QStringLiteral("Punten2")), QStringLiteral("while_"));
    QCOMPARE(OutlineNameFor(QString(), QStringLiteral("Punten2")), QStringLiteral("Punten2"));
}

// Tiny files that state or reach far: each read, and written in every
// format that fills regions, within 96 MB and three seconds; what they hold
// comes out whole.
void TestInterchange::costFollowsWhatTheOutlinesAre_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("outlines");
    QTest::addColumn<qint64>("pixels"); // of the region they fold to
    QTest::newRow("a triangle ten million rows tall with a hole")
        << QByteArray(R"({"outlines": [{"name": "A", "role": "Vorm", "points": [[0, 0], [15, 10000000], [0, 10000000]]},
                                       {"name": "B", "role": "Gat", "points": [[1, 8000000], [9, 8000000], [9, 9000000]]}]})")
        << 2 << qint64(79999990 - 3500008);
    QTest::newRow("labelme stating the largest picture, a shape with a hole")
        << QByteArray(R"({"imageWidth": 16384, "imageHeight": 16384, "shapes": [
                {"label": "a", "points": [[100, 100], [16000, 100], [16000, 16000], [100, 16000]]},
                {"label": "b", "points": [[200, 200], [300, 200], [300, 300], [200, 300]], "flags": {"Gat": true}}]})")
        << 2 << qint64(15900) * 15900 - 10000;
    QTest::newRow("labelme's chain of a corner outline ten million rows tall")
        << QByteArray(R"({"imageWidth": 16, "imageHeight": 10000001, "shapes": [
                {"label": "a", "points": [[0, 0], [15, 0], [15, 10000000], [0, 10000000]], "flags": {"Hoeken": true}}]})")
        << 1 << qint64(16) * 10000001;
    QTest::newRow("a hundred empty masks") << [] {
        QByteArray annotations;
        for (int i = 0; i < 100; ++i)
            annotations += QByteArray(i ? "," : "") + R"({"segmentation": {"size": [4096, 4096], "counts": ")" + CocoRleString({4096 * 4096}) + R"("}})";
        return R"({"images": [{"width": 4096, "height": 4096}], "annotations": [)" + annotations + "]}";
    }() << 0 << qint64(0);
    QTest::newRow("a mask of the largest picture with a ring in it")
        << QByteArray(R"({"images": [{"width": 16384, "height": 16384}], "annotations": [{"segmentation":
                {"size": [16384, 16384], "counts": [268386404, 3, 16381, 1, 1, 1, 16381, 3, 16281]}}]})")
        << 2 << qint64(8);
}

void TestInterchange::costFollowsWhatTheOutlinesAre()
{
    QFETCH(QByteArray, file);
    QFETCH(int, outlines);
    QFETCH(qint64, pixels);
    const TCostLimit limit(96, 3);
    const TImportedOutlines read = ReadOutlinesFile(file);
    QCOMPARE(read.outlines.size(), outlines);
    QList<TRegionPart> parts;
    for (const TNamedOutline& o : read.outlines)
        parts << TRegionPart{o.points, o.hole};
    const QSize size = read.size.isEmpty() ? QSize(16, 10000001) : read.size;
    QCOMPARE(FoldRegion(parts, QRect(QPoint(0, 0), size)).pixelCount(), pixels);
    for (const TOutlineFormat format : {TOutlineFormat::Coco, TOutlineFormat::GeoJson, TOutlineFormat::Yolo, TOutlineFormat::Svg}) {
        // Every point here lies on pixel corners.
        const QString text = WriteInterchange(format, read.outlines, {size, QString(), TPixelConvention::Corner});
        QVERIFY(!text.isEmpty() || read.outlines.isEmpty());
        if (format == TOutlineFormat::Coco && !read.outlines.isEmpty()) {
            // The shape with its hole as a mask, read back: the same pixels.
            QList<TRegionPart> back;
            for (const TNamedOutline& o : ReadOutlinesFile(text.toUtf8()).outlines)
                back << TRegionPart{o.points, o.hole};
            QCOMPARE(FoldRegion(back, QRect(QPoint(0, 0), size)).pixelCount(), pixels);
        }
    }
}

// Whatever a reader takes, at the edges of what it takes, every writer of
// a format that is read writes, and its reader takes back.
void TestInterchange::everyWriterWritesWhatAReaderTook_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("a comma list down the tallest picture") << QByteArray("0,0\n0,268435455\n");
    QTest::newRow("a comma list far left and up") << QByteArray("-1073741824,-1073741824\n5,6\n7,-8\n");
    QTest::newRow("json of the largest picture") << QByteArray(R"({"width": 16384, "height": 16384, "points": [[16383, 16383], [0, 0], [5, 16383]]})");
    QTest::newRow("labelme of a picture a pixel wide")
        << QByteArray(R"({"imageWidth": 1, "imageHeight": 268435456, "shapes": [{"label": "x", "points": [[0, 0], [1, 268435456], [0, 5]]}]})");
    QTest::newRow("geojson with far rings")
        << QByteArray(R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {}, "geometry": {"type": "Polygon",
               "coordinates": [[[-1073741824, 0], [16383, 0], [16383, 16383], [-1073741824, 0]], [[1, 1], [2, 1], [2, 2], [1, 1]]]}}]})");
}

void TestInterchange::everyWriterWritesWhatAReaderTook()
{
    QFETCH(QByteArray, file);
    const QSize picture(640, 480);
    const TImportedOutlines read = ReadOutlinesFile(file, picture, TPixelConvention::Corner);
    const QSize size = read.size.isValid() && !read.size.isEmpty() ? read.size : QSize();
    QList<TNamedOutline> named = read.outlines;
    for (qsizetype i = 0; i < named.size(); ++i)
        named[i].name = QStringLiteral("Punten%1").arg(i + 1);
    for (const TOutlineFormat format : {TOutlineFormat::Labelme, TOutlineFormat::Json, TOutlineFormat::GeoJson, TOutlineFormat::Coco}) {
        const QString text = WriteInterchange(format, named, {size, QString(), TPixelConvention::Corner});
        const TImportedOutlines back = ReadOutlinesFile(text.toUtf8(), size, TPixelConvention::Corner);
        if (format == TOutlineFormat::Labelme || format == TOutlineFormat::Json) {
            QCOMPARE(back.outlines.size(), named.size());
            for (qsizetype i = 0; i < named.size(); ++i)
                QCOMPARE(back.outlines[i].points, named[i].points);
        }
    }
}

// /dev/zero never ends: reading stops a byte past the cap and refuses.
void TestInterchange::readingStopsAtTheCap()
{
    QFile zero(QStringLiteral("/dev/zero"));
    QVERIFY(zero.open(QIODevice::ReadOnly));
    const TCostLimit limit(400, 3);
    QCOMPARE(ErrorOf([&] { ReadOutlinesBytes(zero); }), QStringLiteral("Geen bruikbaar bestand met omtrekken: groter dan 64 MB"));
}

// A read says how far it has come, and stops when asked to.
void TestInterchange::progressAndCancel()
{
    QByteArray annotations;
    for (int i = 0; i < 30; ++i)
        annotations += QByteArray(i ? "," : "") + R"({"segmentation": [[1, 1, 5, 1, 5, 5]]})";
    const QByteArray coco = R"({"images": [{"width": 10, "height": 10}], "annotations": [)" + annotations + "]}";
    TImportProgress progress;
    QCOMPARE(ReadOutlinesFile(coco, QSize(), std::nullopt, &progress).outlines.size(), 30);
    QCOMPARE(progress.total.load(), qint64(30));
    QCOMPARE(progress.done.load(), qint64(30));
    TImportProgress cancelled;
    cancelled.cancel = true;
    QVERIFY_THROWS_EXCEPTION(TImportCancelled, ReadOutlinesFile(coco, QSize(), std::nullopt, &cancelled));
    QCOMPARE(cancelled.done.load(), qint64(0));
}

// A ring, an island in its hole with a hole of its own, and an island in
// that: what another tool's file means is their union, whatever order it
// lists them in.
void TestInterchange::islandsInHolesInEveryOrder_data()
{
    QTest::addColumn<QByteArray>("file");
    const auto square = [](int a, int b) { return QStringLiteral("[[%1, %1], [%2, %1], [%2, %2], [%1, %2], [%1, %1]]").arg(a).arg(b); };
    const QString ring = QStringLiteral("[%1, %2]").arg(square(10, 90), square(30, 70));
    const QString island = QStringLiteral("[%1, %2]").arg(square(40, 60), square(45, 55));
    const QString inner = QStringLiteral("[%1]").arg(square(48, 52));
    const QStringList polygons{ring, island, inner};
    QList<int> order{0, 1, 2};
    do {
        QStringList features, parts;
        for (const int k : order) {
            features << QStringLiteral(R"({"type": "Feature", "properties": {}, "geometry": {"type": "Polygon", "coordinates": %1}})").arg(polygons[k]);
            parts << polygons[k];
        }
        const QString name = QStringLiteral("%1%2%3").arg(order[0]).arg(order[1]).arg(order[2]);
        QTest::newRow(qPrintable(QStringLiteral("geojson features ") + name))
            << QStringLiteral(R"({"type": "FeatureCollection", "features": [%1]})").arg(features.join(QStringLiteral(", "))).toUtf8();
        QTest::newRow(qPrintable(QStringLiteral("geojson multipolygon ") + name))
            << QStringLiteral(R"({"type": "MultiPolygon", "coordinates": [%1]})").arg(parts.join(QStringLiteral(", "))).toUtf8();
    } while (std::next_permutation(order.begin(), order.end()));
    // COCO: the ring and the island, each with its hole, as masks; the
    // island's island as a polygon; in every order.
    const auto rle = [](int outer0, int outer1, int inner0, int inner1) {
        const auto in = [](int v, int a, int b) { return v >= a && v < b; };
        QList<quint32> counts;
        int64_t last = 0;
        bool inside = false;
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 100; ++y) {
                const bool now = in(x, outer0, outer1) && in(y, outer0, outer1) && !(in(x, inner0, inner1) && in(y, inner0, inner1));
                if (now != inside) {
                    counts << quint32(x * 100 + y - last);
                    last = x * 100 + y;
                    inside = now;
                }
            }
        counts << quint32(10000 - last);
        QByteArray text = R"({"segmentation": {"size": [100, 100], "counts": [)";
        for (qsizetype i = 0; i < counts.size(); ++i)
            text += (i ? ", " : "") + QByteArray::number(counts[i]);
        return text + "]}}";
    };
    const QList<QByteArray> annotations{rle(10, 90, 30, 70), rle(40, 60, 45, 55), R"({"segmentation": [[48, 48, 52, 48, 52, 52, 48, 52]]})"};
    order = {0, 1, 2};
    do {
        QTest::newRow(qPrintable(QStringLiteral("coco annotations %1%2%3").arg(order[0]).arg(order[1]).arg(order[2])))
            << R"({"images": [{"width": 100, "height": 100}], "annotations": [)" + annotations[order[0]] + ", " + annotations[order[1]] + ", "
                   + annotations[order[2]] + "]}";
    } while (std::next_permutation(order.begin(), order.end()));
}

void TestInterchange::islandsInHolesInEveryOrder()
{
    QFETCH(QByteArray, file);
    const QRect picture(0, 0, 100, 100);
    const auto box = [&](int a, int b) { return TSpanRegion::FromRect(QRect(QPoint(a, a), QPoint(b - 1, b - 1))); };
    const TSpanRegion expected = box(10, 90).subtracted(box(30, 70)).united(box(40, 60).subtracted(box(45, 55))).united(box(48, 52));
    QList<TRegionPart> parts;
    for (const TNamedOutline& o : ReadOutlinesFile(file).outlines)
        parts << TRegionPart{o.points, o.hole};
    QVERIFY(FoldRegion(parts, picture) == expected);
}

// A COCO file for several pictures: one picture's annotations, the one
// asked for (by id or name) or the open one (by name, then by its path from
// the file); none read when none or several match, so that the caller asks.
void TestInterchange::severalPicturesInOneCocoFile_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("relative");
    QTest::addColumn<int>("image"); // 0: none chosen
    QTest::addColumn<QString>("refused");
    QTest::newRow("asked by id") << "2" << "a.jpg" << "" << 2 << "";
    QTest::newRow("asked by name") << "fotos/b.jpg" << "" << "" << 2 << "";
    QTest::newRow("asked by the name's last part") << "a.jpg" << "" << "" << 1 << "";
    QTest::newRow("the open picture by name") << "" << "a.jpg" << "" << 1 << "";
    QTest::newRow("two of that name, told by the path") << "" << "c.jpg" << "oud/c.jpg" << 4 << "";
    QTest::newRow("two of that name, no path to tell") << "" << "c.jpg" << "elders/c.jpg" << 0 << "";
    QTest::newRow("none of the open picture's name") << "" << "d.jpg" << "" << 0 << "";
    QTest::newRow("no picture open") << "" << "" << "" << 0 << "";
    QTest::newRow("asked for none of them") << "x.jpg" << "" << "" << 0
                                           << "\"x.jpg\" noemt geen van de afbeeldingen (of meer dan een): a.jpg (1), fotos/b.jpg (2), nieuw/c.jpg (3), oud/c.jpg (4)";
}

void TestInterchange::severalPicturesInOneCocoFile()
{
    QFETCH(QString, asked);
    QFETCH(QString, picture);
    QFETCH(QString, relative);
    QFETCH(int, image);
    QFETCH(QString, refused);
    QByteArray annotations;
    for (int id = 1; id <= 4; ++id)
        for (int k = 0; k < id; ++k) // picture n has n annotations
            annotations += QByteArray(annotations.isEmpty() ? "" : ",") + R"({"image_id": )" + QByteArray::number(id)
                + R"(, "category_id": 1, "segmentation": [[1, 1, 9, 1, 9, 9]]})";
    const QByteArray file = R"({"images": [{"id": 1, "file_name": "a.jpg", "width": 500, "height": 375},
                                           {"id": 2, "file_name": "fotos/b.jpg", "width": 640, "height": 480},
                                           {"id": 3, "file_name": "nieuw/c.jpg", "width": 10, "height": 10},
                                           {"id": 4, "file_name": "oud/c.jpg", "width": 20, "height": 20}],
                            "categories": [{"id": 1, "name": "kop"}], "annotations": [)" + annotations + "]}";
    const TImageChoice choice{asked, picture, relative};
    if (!refused.isEmpty()) {
        QCOMPARE(ErrorOf([&] { ReadOutlinesFile(file, QSize(), std::nullopt, nullptr, choice); }),
                 QStringLiteral("Geen bruikbaar bestand met omtrekken: ") + refused);
        return;
    }
    const TImportedOutlines read = ReadOutlinesFile(file, QSize(), std::nullopt, nullptr, choice);
    QCOMPARE(read.images.size(), 4);
    QCOMPARE(read.image.value_or(0), image);
    QCOMPARE(read.outlines.size(), image); // never several pictures' at once
    if (image)
        QCOMPARE(read.size, read.images[image - 1].size);
}

// labelme's mask of a shape, after its shape_to_mask: PIL's fill with the
// outline drawn, pixel centres at whole numbers, a point's pixel by floor.
// Written here from that description: a pixel is in when its centre lies
// inside the polygon of floored points (crossings counted) or on one of its
// sides.
QSet<QPoint> LabelmeMask(const QList<QPointF>& points, QSize size)
{
    QList<QPoint> p;
    for (const QPointF& q : points)
        p << QPoint(int(std::floor(q.x())), int(std::floor(q.y())));
    QSet<QPoint> mask;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            bool in = false, side = false;
            for (qsizetype i = 0, j = p.size() - 1; i < p.size(); j = i++) {
                const QPoint a = p[i], b = p[j];
                const qint64 cross = qint64(b.x() - a.x()) * (y - a.y()) - qint64(b.y() - a.y()) * (x - a.x());
                if (cross == 0 && x >= std::min(a.x(), b.x()) && x <= std::max(a.x(), b.x()) && y >= std::min(a.y(), b.y())
                    && y <= std::max(a.y(), b.y()))
                    side = true;
                if ((a.y() > y) != (b.y() > y) && x < double(b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()) + a.x())
                    in = !in;
            }
            if (in || side)
                mask.insert(QPoint(x, y));
        }
    return mask;
}

QByteArray PngBase64(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
}

void TestInterchange::labelmeShapes_data()
{
    QTest::addColumn<QByteArray>("shape");
    QTest::addColumn<QSet<QPoint>>("pixels"); // labelme's own mask of it; empty: none to compare
    QTest::addColumn<int>("outlines");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("refused");
    const QSize size(40, 30);
    QTest::newRow("polygon, fractions taken by floor")
        << QByteArray(R"({"shape_type": "polygon", "points": [[3.9, 2.2], [30.6, 4.5], [20.5, 25.7]]})")
        << LabelmeMask({{3.9, 2.2}, {30.6, 4.5}, {20.5, 25.7}}, size) << 1 << false << QString();
    QTest::newRow("rectangle: its pixels, both corners in")
        << QByteArray(R"({"shape_type": "rectangle", "points": [[12.7, 20.2], [5.1, 3.9]]})") << [] {
               QSet<QPoint> box;
               for (int y = 3; y <= 20; ++y)
                   for (int x = 5; x <= 12; ++x)
                       box.insert(QPoint(x, y));
               return box;
           }() << 1 << false << QString();
    QTest::newRow("circle") << QByteArray(R"({"shape_type": "circle", "points": [[20.5, 15], [30.5, 18]]})") << QSet<QPoint>() << 1 << false
                            << QString();
    QTest::newRow("oriented rectangle") << QByteArray(R"({"shape_type": "oriented_rectangle", "points": [[10, 2], [20, 12], [12, 20], [2, 10]]})")
                                        << LabelmeMask({{10, 2}, {20, 12}, {12, 20}, {2, 10}}, size) << 1 << false << QString();
    QTest::newRow("mask of a ring") << [] {
        QImage ring(6, 5, QImage::Format_Grayscale8);
        ring.fill(255);
        ring.setPixel(2, 2, 0);
        ring.setPixel(0, 0, 0);
        return R"({"shape_type": "mask", "points": [[7.5, 3], [12, 7]], "mask": ")" + PngBase64(ring) + R"("})";
    }() << [] {
        QSet<QPoint> ring;
        for (int y = 3; y < 8; ++y)
            for (int x = 7; x < 13; ++x)
                if (QPoint(x, y) != QPoint(9, 5) && QPoint(x, y) != QPoint(7, 3))
                    ring.insert(QPoint(x, y));
        return ring;
    }() << 2 << false << QString();
    QTest::newRow("line") << QByteArray(R"({"shape_type": "line", "points": [[1, 1], [9, 9]]})") << QSet<QPoint>() << 1 << true << QString();
    QTest::newRow("linestrip") << QByteArray(R"({"shape_type": "linestrip", "points": [[1, 1], [9, 9], [9, 1]]})") << QSet<QPoint>() << 1 << true
                               << QString();
    QTest::newRow("point") << QByteArray(R"({"shape_type": "point", "points": [[4.5, 6.5]]})") << QSet<QPoint>() << 1 << true << QString();
    QTest::newRow("a rectangle of three points") << QByteArray(R"({"shape_type": "rectangle", "points": [[1, 1], [9, 9], [9, 1]]})")
                                                 << QSet<QPoint>() << 0 << false
                                                 << QStringLiteral("shapes[0].points: een rectangle heeft 2 punten, niet 3");
    QTest::newRow("a shape of no known kind") << QByteArray(R"({"shape_type": "ellipse", "points": [[1, 1], [9, 9]]})") << QSet<QPoint>() << 0
                                              << false << QStringLiteral("shapes[0].shape_type \"ellipse\" is geen vorm die Zavik leest");
    QTest::newRow("a mask that is no PNG") << QByteArray(R"({"shape_type": "mask", "points": [[1, 1], [9, 9]], "mask": "aGVsbG8="})")
                                           << QSet<QPoint>() << 0 << false << QStringLiteral("shapes[0].mask is geen bruikbare PNG");
}

void TestInterchange::labelmeShapes()
{
    QFETCH(QByteArray, shape);
    QFETCH(QSet<QPoint>, pixels);
    QFETCH(int, outlines);
    QFETCH(bool, open);
    QFETCH(QString, refused);
    const QByteArray file = R"({"imageWidth": 40, "imageHeight": 30, "shapes": [)" + shape + "]}";
    if (!refused.isEmpty()) {
        const QString error = ErrorOf([&] { ReadOutlinesFile(file); });
        QVERIFY2(error.contains(refused), qPrintable(error));
        return;
    }
    const TImportedOutlines read = ReadOutlinesFile(file);
    QCOMPARE(read.outlines.size(), outlines);
    QCOMPARE(read.outlines.front().open, open);
    if (shape.contains("circle")) {
        // Its corners within half a pixel of labelme's circle, all round.
        const double radius = std::hypot(10, 3);
        QVERIFY(read.outlines.front().points.size() >= 12);
        for (const TPoint& p : read.outlines.front().points)
            QVERIFY(std::abs(std::hypot(p.X - 20.5, p.Y - 15) - radius) <= 0.5);
        return;
    }
    if (pixels.isEmpty())
        return;
    QList<TRegionPart> parts;
    for (const TNamedOutline& o : read.outlines)
        parts << TRegionPart{o.points, o.hole};
    QSet<QPoint> got;
    const TSpanRegion region = FoldRegion(parts, QRect(0, 0, 40, 30));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if (region.contains(x, y))
                got.insert(QPoint(x, y));
    if (read.outlines.front().points.size() <= 4 && shape.contains("rectangle") && !shape.contains("oriented")) {
        QCOMPARE(got, pixels); // a rectangle's pixels exactly
        return;
    }
    if (shape.contains("mask")) {
        QCOMPARE(got, pixels); // traced along corners: exactly
        return;
    }
    // A polygon: labelme's own mask of the points read is the file's own,
    // and Zavik's region lies within it (labelme draws the sides too).
    QList<QPointF> back;
    for (const TPoint& p : read.outlines.front().points)
        back << QPointF(p.X, p.Y);
    QCOMPARE(LabelmeMask(back, QSize(40, 30)), pixels);
    QVERIFY(got.size() > 0);
    QVERIFY((got - pixels).isEmpty());
}

// A picture's pixels as a set, from a test per pixel.
QSet<QPoint> PixelsWhere(QSize size, const std::function<bool(int, int)>& in)
{
    QSet<QPoint> set;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (in(x, y))
                set.insert(QPoint(x, y));
    return set;
}

// The formats' own readers, from their descriptions: pycocotools and GDAL
// take a pixel whose centre lies inside (pycocotools after rounding the
// corners to a fifth of a pixel); labelme (PIL) and the YOLO tools'
// polygon2mask (OpenCV) take a point's pixel by floor or by cutting off
// its fraction, and fill with the sides drawn. What each makes of a file,
// as pixels, a mask per annotation, feature, shape or line, in order: each
// shape less its holes; labelme's each outline on its own (it holds no hole).
QList<QSet<QPoint>> ReadersPixels(TOutlineFormat format, const QString& text, QSize size)
{
    QList<QSet<QPoint>> masks;
    const QJsonObject root = ParsedObject(text);
    const auto fifths = [](const QList<QPointF>& p) {
        QList<QPointF> q;
        for (const QPointF& v : p)
            q << QPointF(std::round(v.x() * 5) / 5, std::round(v.y() * 5) / 5);
        return q;
    };
    switch (format) {
    case TOutlineFormat::Coco:
        for (const QJsonValue& a : root[QLatin1String("annotations")].toArray()) {
            QSet<QPoint> mask;
            const QJsonValue seg = a.toObject()[QLatin1String("segmentation")];
            if (seg.isObject()) {
                const QList<quint32> counts = DecodeRle(seg.toObject()[QLatin1String("counts")].toString().toLatin1());
                qint64 at = 0;
                for (qsizetype i = 0; i < counts.size(); ++i)
                    for (quint32 k = 0; k < counts[i]; ++k, ++at)
                        if (i % 2 == 1)
                            mask.insert(QPoint(int(at / size.height()), int(at % size.height())));
            }
            for (const QJsonValue& flat : seg.toArray()) {
                TPolygon poly;
                for (qsizetype i = 0; i + 1 < flat.toArray().size(); i += 2)
                    poly << QPointF(flat.toArray()[i].toDouble(), flat.toArray()[i + 1].toDouble());
                poly = fifths(poly);
                mask |= PixelsWhere(size, [&](int x, int y) { return EvenOddInside({poly}, x + 0.5, y + 0.5); });
            }
            masks << mask;
        }
        break;
    case TOutlineFormat::GeoJson:
        for (const QJsonValue& f : root[QLatin1String("features")].toArray()) {
            if (f.toObject()[QLatin1String("properties")].toObject()[QLatin1String("role")].toString() == QLatin1String("Gat"))
                continue; // a hole that cuts no shape: GDAL would burn it, Zavik writes it apart
            // A MultiPolygon's parts lie apart, their holes within them:
            // their rings counted together.
            const QJsonObject geometry = f.toObject()[QLatin1String("geometry")].toObject();
            QJsonArray polygons = geometry[QLatin1String("coordinates")].toArray();
            if (geometry[QLatin1String("type")].toString() == QLatin1String("Polygon"))
                polygons = QJsonArray{polygons};
            QList<TPolygon> rings;
            for (const QJsonValue& polygon : polygons)
                for (const QJsonValue& r : polygon.toArray()) {
                    TPolygon ring;
                    for (const QJsonValue& v : r.toArray())
                        ring << QPointF(v.toArray()[0].toDouble(), v.toArray()[1].toDouble());
                    rings << ring;
                }
            masks << PixelsWhere(size, [&](int x, int y) { return EvenOddInside(rings, x + 0.5, y + 0.5); });
        }
        break;
    case TOutlineFormat::Labelme:
        for (const QJsonValue& shape : root[QLatin1String("shapes")].toArray()) {
            QList<QPointF> points;
            for (const QJsonValue& v : shape.toObject()[QLatin1String("points")].toArray())
                points << QPointF(v.toArray()[0].toDouble(), v.toArray()[1].toDouble());
            masks << LabelmeMask(points, size);
        }
        break;
    default: // YOLO
        for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split(u' ');
            QList<QPointF> points;
            for (qsizetype i = 1; i + 1 < f.size(); i += 2)
                points << QPointF(std::trunc(f[i].toDouble() * size.width()), std::trunc(f[i + 1].toDouble() * size.height()));
            masks << LabelmeMask(points, size);
        }
        break;
    }
    return masks;
}

// Three shapes and a hole, as clicked (pixels); a ring round an island,
// a triangle, two squares that touch at a corner only, as traced from a
// mask (corners); the same as the cut-out
// registers it, simplified within its default pixel (corners, and sides
// across the pixels).
enum class TMade { Clicked, Traced, Cut };
QList<TNamedOutline> ReaderScene(TMade made)
{
    if (made == TMade::Clicked)
        return {TNamedOutline{QStringLiteral("Kop"), false, {{10, 10}, {70, 12}, {75, 60}, {40, 80}, {8, 55}}},
                TNamedOutline{QStringLiteral("Koffie"), true, {{25, 25}, {55, 25}, {50, 50}, {28, 48}}},
                TNamedOutline{QStringLiteral("Lepel"), false, {{85, 10}, {110, 15}, {100, 70}}}};
    std::vector<uint8_t> mask(size_t(120 * 90), 0);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) {
            const double d = std::hypot(x - 40.0, y - 45.0);
            mask[size_t(y * 120 + x)] = (d < 30 && !(d < 12)) || (x >= 80 && x < 110 && y >= (x - 80) && y < 70) || (x == 39 && y == 45)
                || (x >= 110 && x < 113 && y >= 75 && y < 78) || (x >= 113 && x < 116 && y >= 78 && y < 81);
        }
    QList<TNamedOutline> outlines;
    for (const TMaskOutline& o : OutlinesOfMask(mask, QSize(120, 90)))
        outlines << TNamedOutline{o.hole ? QStringLiteral("Gat%1").arg(outlines.size()) : QStringLiteral("Vorm%1").arg(outlines.size()),
                                  o.hole, made == TMade::Cut ? SimplifyOutline(o.points, 1.0) : o.points, false, QString(), true};
    return outlines;
}

void TestInterchange::eachReaderFillsZavikRegion_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("made");
    for (const TOutlineFormat f : {TOutlineFormat::Coco, TOutlineFormat::GeoJson, TOutlineFormat::Labelme, TOutlineFormat::Yolo})
        for (const TMade made : {TMade::Clicked, TMade::Traced, TMade::Cut})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(OutlineFormatInfo(f).name),
                                                                  made == TMade::Clicked ? "clicked" : made == TMade::Traced ? "traced" : "cut")))
                << int(f) << int(made);
}

// Each format written as its points name them: traced and cut outlines
// (the cut's sides across pixels) come out of each format's own reader as
// exactly Zavik's pixels, and read back as corners; clicked
// ones apart only on their edge, with nothing of Zavik's region lost and
// no shift.
void TestInterchange::eachReaderFillsZavikRegion()
{
    QFETCH(int, format);
    QFETCH(int, made);
    const QList<TNamedOutline> scene = ReaderScene(TMade(made));
    const QString text = WriteInterchange(TOutlineFormat(format), scene, {Picture, QStringLiteral("foto.png"), std::nullopt});
    const QList<QSet<QPoint>> read = ReadersPixels(TOutlineFormat(format), text, Picture);
    // Held to each shape less its holes (labelme, which holds no hole: each
    // outline on its own).
    QList<QSet<QPoint>> zavik;
    QList<QList<TPoint>> sides;
    for (qsizetype i = 0; i < scene.size(); ++i) {
        if (format == int(TOutlineFormat::Labelme)) {
            zavik << Pixels(ShownRegion({TNamedOutline{scene[i].name, false, scene[i].points}}));
            sides << scene[i].points;
            continue;
        }
        if (scene[i].hole)
            continue;
        QList<TNamedOutline> own{scene[i]};
        for (qsizetype k = i + 1; k < scene.size() && scene[k].hole; ++k)
            own << scene[k];
        zavik << Pixels(ShownRegion(own));
        sides << scene[i].points;
    }
    QCOMPARE(read.size(), zavik.size());
    const auto mean = [](const QSet<QPoint>& set) {
        QPointF sum;
        for (const QPoint& p : set)
            sum += QPointF(p);
        return sum / double(set.size());
    };
    // Known apart, said here so that a change either way shows: pycocotools
    // rounds x + 0.5 to x + 0.6, a tenth of a pixel right and down; labelme
    // and the YOLO tools fill a clicked polygon's sides as well.
    const bool clicked = made == int(TMade::Clicked);
    qsizetype lostPixels = 0;
    double worstShift = 0;
    for (qsizetype i = 0; i < zavik.size(); ++i) {
        const QSet<QPoint> lost = zavik[i] - read[i], added = read[i] - zavik[i];
        lostPixels += lost.size();
        if (!clicked) {
            QCOMPARE(lost | added, QSet<QPoint>());
            continue;
        }
        // Clicked outlines: their points on pixel centres, the sides run
        // through the very centres the readers sample, so that what differs
        // is where the formats settle a centre on a side: the outline's edge
        // pixels alone, and no more than a tenth of the region.
        const QSet<QPoint> differ = lost | added;
        for (const QPoint& p : differ) {
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx)
                    edge = zavik[i].contains(p + QPoint(dx, dy)) != zavik[i].contains(p);
            QVERIFY2(edge, qPrintable(QStringLiteral("pixel %1,%2 apart, off the edge").arg(p.x()).arg(p.y())));
        }
        QVERIFY2(differ.size() * 10 <= zavik[i].size(), qPrintable(QStringLiteral("%1 of %2 pixels apart").arg(differ.size()).arg(zavik[i].size())));
        const QPointF shift = mean(read[i]) - mean(zavik[i]);
        worstShift = std::max({worstShift, std::abs(shift.x()), std::abs(shift.y())});
    }
    if (!clicked) {
        // Read back: the same pixels, still corners (YOLO, with no room to
        // say so, gives the chain of edge pixels as pixels); GeoJSON the very
        // points.
        if (format == int(TOutlineFormat::Yolo))
            return;
        const TImportedOutlines back = ReadOutlinesFile(text.toUtf8(), Picture);
        QCOMPARE(Pixels(ShownRegion(back.outlines)), Pixels(ShownRegion(scene)));
        for (const TNamedOutline& o : back.outlines)
            QVERIFY(o.corners);
        if (format == int(TOutlineFormat::GeoJson))
            QCOMPARE(PointsOf(back.outlines), PointsOf(scene));
        return;
    }
    if (format == int(TOutlineFormat::Coco))
        QEXPECT_FAIL("", "pycocotools' fifths take a clicked outline's centres a tenth of a pixel right and down", Continue);
    QCOMPARE(lostPixels, 0);
    // No shift: each shape's mean pixel within a tenth of a pixel of Zavik's.
    if (format != int(TOutlineFormat::GeoJson))
        QEXPECT_FAIL("", "drawn sides (labelme, YOLO) and fifths (pycocotools) move a small shape's mean by more", Continue);
    QVERIFY2(worstShift <= 0.1, qPrintable(QStringLiteral("shifted by %1 of a pixel").arg(worstShift)));
}

// A ring, its hole, an island in the hole and the island's hole, traced, in
// every order Zavik may hold them (what it shows: folded in that order): the
// readers of the formats that hold holes fill what Zavik shows, and what
// Zavik reads back folds to it too.
void TestInterchange::islandsWrittenInEveryOrder_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QList<int>>("order");
    QList<int> order{0, 1, 2, 3};
    do
        for (const TOutlineFormat f : {TOutlineFormat::Coco, TOutlineFormat::GeoJson, TOutlineFormat::Yolo})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2%3%4%5").arg(QLatin1String(OutlineFormatInfo(f).name)).arg(order[0]).arg(order[1]).arg(order[2]).arg(order[3])))
                << int(f) << order;
    while (std::next_permutation(order.begin(), order.end()));
}

void TestInterchange::islandsWrittenInEveryOrder()
{
    QFETCH(int, format);
    QFETCH(QList<int>, order);
    const auto square = [](const QString& name, bool hole, int a, int b) {
        return TNamedOutline{name, hole, {{a, a}, {b, a}, {b, b}, {a, b}}, false, QString(), true};
    };
    const QList<TNamedOutline> parts{square(QStringLiteral("Ring"), false, 10, 80), square(QStringLiteral("RingGat"), true, 20, 70),
                                     square(QStringLiteral("Eiland"), false, 30, 60), square(QStringLiteral("EilandGat"), true, 40, 50)};
    QList<TNamedOutline> scene;
    for (const int k : order)
        scene << parts[k];
    const QString text = WriteInterchange(TOutlineFormat(format), scene, {Picture, QString(), std::nullopt});
    QSet<QPoint> filled;
    for (const QSet<QPoint>& mask : ReadersPixels(TOutlineFormat(format), text, Picture))
        filled |= mask;
    const QSet<QPoint> shown = Pixels(ShownRegion(scene));
    QCOMPARE(filled - shown, QSet<QPoint>());
    QCOMPARE(shown - filled, QSet<QPoint>());
    // Read back (YOLO gives its chains of edge pixels as pixels): the same
    // pixels; but GeoJSON's feature of a hole that cut nothing, a hole all
    // the same, cuts what it lies in when read.
    if (format == int(TOutlineFormat::Yolo) || (format == int(TOutlineFormat::GeoJson) && text.contains(QLatin1String("\"Gat\""))))
        return;
    QCOMPARE(Pixels(ShownRegion(ReadOutlinesFile(text.toUtf8(), Picture).outlines)), shown);
}

void TestInterchange::theRealToolsWhereFound_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("made");
    for (const auto& [made, name] : {std::pair{TMade::Clicked, "clicked"}, std::pair{TMade::Traced, "traced"}, std::pair{TMade::Cut, "cut"}}) {
        QTest::newRow(qPrintable(QStringLiteral("gdal_rasterize, %1").arg(QLatin1String(name)))) << int(TOutlineFormat::GeoJson) << int(made);
        QTest::newRow(qPrintable(QStringLiteral("labelme's shape_to_mask, %1").arg(QLatin1String(name)))) << int(TOutlineFormat::Labelme) << int(made);
    }
}

// The tools themselves, where they are installed (Debian's gdal-bin and
// python3-gdal, labelme): GDAL burns exactly Zavik's pixels of clicked,
// traced and cut outlines alike; labelme's own mask of a traced or cut
// outline is its pixels, of a clicked one its pixels and its right and
// bottom edges.
void TestInterchange::theRealToolsWhereFound()
{
    QFETCH(int, format);
    QFETCH(int, made);
    const bool traced = made != int(TMade::Clicked);
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    const char* module = format == int(TOutlineFormat::GeoJson) ? "osgeo" : "labelme";
    if (python.isEmpty() || QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import %1").arg(QLatin1String(module))}) != 0)
        QSKIP(qPrintable(QStringLiteral("%1 is not installed for /usr/bin/python3").arg(QLatin1String(module))));
    const QList<TNamedOutline> scene = ReaderScene(TMade(made));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("uit.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(WriteInterchange(TOutlineFormat(format), scene, {Picture, QString(), std::nullopt}).toUtf8());
    file.close();
    // Each shape's mask on a line of 0s and 1s (GeoJSON: one, of them all).
    const QString script = format == int(TOutlineFormat::GeoJson)
        ? QStringLiteral("from osgeo import gdal, ogr\n"
                         "ds = gdal.GetDriverByName('MEM').Create('', 120, 90, 1, gdal.GDT_Byte)\n"
                         "ds.SetGeoTransform((0, 1, 0, 0, 0, 1))\n"
                         "src = ogr.Open('%1')\n"
                         "gdal.RasterizeLayer(ds, [1], src.GetLayer(0), burn_values=[1], options=['ALL_TOUCHED=FALSE'])\n"
                         "print(''.join(str(v) for row in ds.GetRasterBand(1).ReadAsArray() for v in row))\n")
        : QStringLiteral("import json\nfrom labelme.utils import shape_to_mask\n"
                         "for s in json.load(open('%1'))['shapes']:\n"
                         "    m = shape_to_mask((90, 120), s['points'], s['shape_type'])\n"
                         "    print(''.join('1' if v else '0' for row in m for v in row))\n");
    QProcess run;
    run.start(python, {QStringLiteral("-c"), script.arg(file.fileName())});
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitCode(), 0);
    const QList<QByteArray> masks = run.readAllStandardOutput().trimmed().split('\n');
    const auto pixelsOf = [](const QByteArray& line) {
        QSet<QPoint> set;
        for (qsizetype i = 0; i < line.size(); ++i)
            if (line[i] == '1')
                set.insert(QPoint(int(i % 120), int(i / 120)));
        return set;
    };
    if (format == int(TOutlineFormat::GeoJson)) {
        QCOMPARE(masks.size(), 1);
        const QSet<QPoint> burnt = pixelsOf(masks[0]), zavik = Pixels(ShownRegion(scene));
        QCOMPARE(burnt - zavik, QSet<QPoint>());
        QCOMPARE(zavik - burnt, QSet<QPoint>());
        return;
    }
    QCOMPARE(masks.size(), scene.size());
    for (qsizetype i = 0; i < scene.size(); ++i) {
        const QSet<QPoint> own = Pixels(ShownRegion({TNamedOutline{scene[i].name, false, scene[i].points}}));
        const QSet<QPoint> drawn = pixelsOf(masks[i]);
        QCOMPARE(own - drawn, QSet<QPoint>());
        // PIL fills the pixel beside a side that runs there and back along
        // a diagonal, as the chain must where two parts touch at a corner
        // (the two squares): one pixel of theirs.
        if (traced && drawn - own == QSet<QPoint>{QPoint(113, 77)})
            QEXPECT_FAIL("", "PIL fills one pixel beside a corner where two parts touch", Continue);
        if (traced)
            QCOMPARE(drawn - own, QSet<QPoint>());
    }
}

// Labels apart from names: a category, a class, a label per distinct
// label (an outline without one: its name), names as they are; an outline
// of no label writes what it wrote before.
void TestInterchange::labelsApartFromNames()
{
    QList<TNamedOutline> cups{TNamedOutline{QStringLiteral("kop"), false, {{1, 1}, {9, 1}, {9, 9}}, false, QStringLiteral("cup")},
                              TNamedOutline{QStringLiteral("kop2"), false, {{11, 1}, {19, 1}, {19, 9}}, false, QStringLiteral("cup")},
                              TNamedOutline{QStringLiteral("schotel"), false, {{1, 11}, {19, 11}, {19, 19}}, false, QStringLiteral("saucer")},
                              TNamedOutline{QStringLiteral("lepel"), false, {{21, 1}, {29, 1}, {29, 9}}}};
    const QJsonObject coco = ParsedObject(WriteInterchange(TOutlineFormat::Coco, cups, {QSize(40, 30), QString(), std::nullopt}));
    QStringList categories;
    for (const QJsonValue& c : coco[QLatin1String("categories")].toArray())
        categories << c.toObject()[QLatin1String("name")].toString();
    QCOMPARE(categories, (QStringList{"cup", "saucer", "lepel"}));
    QList<int> ids;
    for (const QJsonValue& a : coco[QLatin1String("annotations")].toArray())
        ids << a.toObject()[QLatin1String("category_id")].toInt();
    QCOMPARE(ids, (QList<int>{1, 1, 2, 3}));
    QStringList classes;
    for (const QString& line : WriteInterchange(TOutlineFormat::Yolo, cups, {QSize(40, 30), QString(), std::nullopt}).split(u'\n', Qt::SkipEmptyParts))
        classes << line.section(u' ', 0, 0);
    QCOMPARE(classes, (QStringList{"0", "0", "1", "2"}));
    // A list of classes given, as a dataset's names are.
    TInterchangeContext given{QSize(40, 30), QString(), std::nullopt, {QStringLiteral("lepel"), QStringLiteral("saucer"), QStringLiteral("cup")}};
    classes.clear();
    for (const QString& line : WriteInterchange(TOutlineFormat::Yolo, cups, given).split(u'\n', Qt::SkipEmptyParts))
        classes << line.section(u' ', 0, 0);
    QCOMPARE(classes, (QStringList{"2", "2", "1", "0"}));
    given.classes = {QStringLiteral("cup")};
    QVERIFY(ErrorOf([&] { WriteInterchange(TOutlineFormat::Yolo, cups, given); }).contains(QLatin1String("\"saucer\" staat niet in de lijst")));
    // Read back: the labels as they were, the names made from them.
    const TImportedOutlines labelme = ReadOutlinesFile(WriteInterchange(TOutlineFormat::Labelme, cups, {QSize(40, 30), QString(), std::nullopt}).toUtf8());
    QCOMPARE(labelme.outlines[1].label, QStringLiteral("cup"));
    QCOMPARE(labelme.outlines[3].label, QStringLiteral("lepel"));
    const TImportedOutlines yolo = ReadOutlinesFile(WriteInterchange(TOutlineFormat::Yolo, cups, {QSize(40, 30), QString(), std::nullopt}).toUtf8(),
                                                    QSize(40, 30), std::nullopt, nullptr, {}, {QStringLiteral("cup"), QStringLiteral("saucer")});
    QCOMPARE(yolo.outlines[2].label, QStringLiteral("saucer"));
    QCOMPARE(yolo.outlines[3].name, QStringLiteral("Klasse2")); // beyond the list: a class by its number
    // Zavik's JSON keeps a label only where there is one; one outline of
    // no label writes what it did.
    // and what its points name where they are corners.
    cups[2].corners = true;
    const TImportedOutlines json = ReadOutlinesFile(WriteInterchange(TOutlineFormat::Json, cups, {QSize(40, 30), QString(), std::nullopt}).toUtf8());
    QCOMPARE(json.outlines[2].label, QStringLiteral("saucer"));
    QCOMPARE((QList<bool>{json.outlines[1].corners, json.outlines[2].corners}), (QList<bool>{false, true}));
    for (const bool corners : {false, true}) {
        const TNamedOutline labelled{QStringLiteral("Punten"), false, {{1, 2}, {3, 4}, {5, 6}}, false, QStringLiteral("cup"), corners};
        const TNamedOutline back = ReadOutlinesFile(WriteInterchange(TOutlineFormat::Json, {labelled}, {QSize(40, 30), QString(), std::nullopt}).toUtf8()).outlines.front();
        QCOMPARE(back.label, labelled.label);
        QCOMPARE(back.corners, corners);
    }
    QCOMPARE(json.outlines[3].label, QString());
    const TNamedOutline alone{QStringLiteral("Punten"), false, {{1, 2}, {3, 4}, {5, 6}}};
    QCOMPARE(WriteInterchange(TOutlineFormat::Json, {alone}, {QSize(40, 30), QString(), std::nullopt}),
             WriteOutline(TOutlineFormat::Json, alone.points, QSize(40, 30)));
}

// Files as the other tools write and mean them: a YOLO detection line is its
// box, fields apart by tabs, a class written as a number; a lone GeoJSON
// feature or bare geometry, a feature with no geometry passed over and said.
void TestInterchange::whatOtherToolsMean_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QList<TPoint>>>("outlines");
    QTest::addColumn<QStringList>("skipped");
    QTest::newRow("yolo detection box") << QByteArray("0 0.5 0.5 0.2 0.3\n")
                                        << QList<QList<TPoint>>{{{40, 35}, {60, 35}, {60, 65}, {40, 65}}} << QStringList();
    QTest::newRow("yolo box beyond the edge, cut") << QByteArray("3 0.05 0.5 0.2 0.2\n")
                                                   << QList<QList<TPoint>>{{{0, 40}, {15, 40}, {15, 60}, {0, 60}}} << QStringList();
    QTest::newRow("yolo tabs and a class 0.0") << QByteArray("0.0\t0.105\t0.105 0.505\t\t0.105  0.505\t0.505\r\n")
                                               << QList<QList<TPoint>>{{{10, 10}, {50, 10}, {50, 50}}} << QStringList();
    QTest::newRow("geojson lone feature")
        << QByteArray(R"({"type": "Feature", "properties": null, "geometry": {"type": "Polygon", "coordinates": [[[1, 1], [9, 1], [9, 9], [1, 1]]]}})")
        << QList<QList<TPoint>>{{{1, 1}, {9, 1}, {9, 9}}} << QStringList();
    QTest::newRow("geojson bare multipolygon")
        << QByteArray(R"({"type": "MultiPolygon", "coordinates": [[[[1, 1], [9, 1], [9, 9], [1, 1]]], [[[20, 20], [30, 20], [30, 30]]]]})")
        << QList<QList<TPoint>>{{{1, 1}, {9, 1}, {9, 9}}, {{20, 20}, {30, 20}, {30, 30}}} << QStringList();
    QTest::newRow("geojson feature of no geometry")
        << QByteArray(R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {}, "geometry": null},
               {"type": "Feature", "properties": {}, "geometry": {"type": "Polygon", "coordinates": [[[1, 1], [9, 1], [9, 9], [1, 1]]]}}]})")
        << QList<QList<TPoint>>{{{1, 1}, {9, 1}, {9, 9}}} << QStringList{QStringLiteral("features[0].geometry is leeg (null)")};
}

void TestInterchange::whatOtherToolsMean()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QList<TPoint>>, outlines);
    QFETCH(QStringList, skipped);
    const TImportedOutlines read = ReadOutlinesFile(file, QSize(100, 100));
    QList<QList<TPoint>> points;
    for (const TNamedOutline& o : read.outlines)
        points << o.points;
    QCOMPARE(points, outlines);
    QCOMPARE(read.skipped, skipped);
    if (read.format == TOutlineFormat::Yolo)
        QVERIFY(read.outlines.front().name.startsWith(QLatin1String("Klasse")));
}

// Runs the slots under a QCoreApplication, so the tests need no display. The moc file below is
// included because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestInterchange)
#include "tst_interchange.moc"
