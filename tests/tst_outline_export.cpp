// One outline in every language: the comma list read as the user left it,
// and each format checked the way its language checks it: C and C++ with Qt
// compiled by the system's compiler and run, SVG through an XML reader, JSON
// through a JSON parser, HTML and CSS against their text. Several outlines
// with a hole: the Qt region compiled and its pixels compared with the fold,
// the C table compiled and walked, SVG's even-odd path or mask against the
// fold, JSON read back, the rest against their text.
#include "document/ZavikError.h"
#include "exchange/OutlineExport.h"
#include "exchange/OutlineLimits.h"
#include "outline/RegionFold.h"
#include "support/ErrorOf.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Gives one "x,y" line per point, the same shape the compiled programs print, so the two strings
// can be compared directly. An empty list gives an empty string, which matches a program whose
// loop prints nothing.
QString PointsText(const QList<TPoint>& points)
{
    QString text;
    for (const TPoint& p : points)
        text += QStringLiteral("%1,%2\n").arg(p.X).arg(p.Y);
    return text;
}

// Compiles `source` with the system's compiler, runs it, and returns what
// it printed; fails the test on any error or warning.
QString CompileAndRun(const QString& compiler, const QStringList& flags, const QString& fileName,
                      const QString& source)
{
    // The folder is deleted with its contents when this object goes out of scope, so source and
    // program exist just for the length of this call and the output has to be copied into the
    // returned string.
    QTemporaryDir dir;
    QFile file(dir.filePath(fileName));
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("(cannot write)");
    file.write(source.toUtf8());
    // Closing flushes the buffered text to disk; the compiler is another process and would
    // otherwise read an incomplete file.
    file.close();
    const QString program = dir.filePath(QStringLiteral("punten"));
    QProcess compile;
    // Compilers report on standard error. Merged into one channel, the report is what readAll()
    // returns below.
    compile.setProcessChannelMode(QProcess::MergedChannels);
    // The flags go last because they can name libraries, and a linker that resolves from left to
    // right wants those after the source that uses them.
    compile.start(compiler, QStringList{file.fileName(), QStringLiteral("-o"), program} + flags);
    // A false return covers a compiler that did not start as well as one still busy after two
    // minutes. The text returned here never equals the points or pixels a caller expects, so its
    // QCOMPARE fails and shows the compiler's report. With -Werror in the callers' flags a warning
    // ends here too.
    if (!compile.waitForFinished(120000) || compile.exitCode() != 0)
        return QStringLiteral("(does not compile)\n") + QString::fromLocal8Bit(compile.readAll());
    QProcess run;
    run.start(program, {});
    run.waitForFinished(10000);
    return QString::fromLocal8Bit(run.readAllStandardOutput());
}

} // namespace

// Qt Test runs each private slot as a test, except a slot ending in _data, which fills the table
// for the test of the same name; that test then runs once per row. The one-line _data slots hand
// two shared tables to several tests, so a row added to formats_data() or severalOutlines_data()
// reaches all of those.
class TestOutlineExport : public QObject {
    Q_OBJECT
private slots:
    void readingTheCommaList_data();
    void readingTheCommaList();
    void formats_data();
    void cCompilesAndGivesThePointsBack();
    void cCompilesAndGivesThePointsBack_data() { formats_data(); }
    void qtCompilesAndGivesThePointsBack();
    void qtCompilesAndGivesThePointsBack_data() { formats_data(); }
    void svgParses();
    void svgParses_data() { formats_data(); }
    void jsonParses();
    void jsonParses_data() { formats_data(); }
    void htmlCssAndPascalText();
    void formatNames();
    void severalOutlines_data();
    void oneOutlineIsWrittenAsBefore();
    void qtRegionIsTheFold();
    void qtRegionIsTheFold_data() { severalOutlines_data(); }
    void cTableCompiles();
    void cTableCompiles_data() { severalOutlines_data(); }
    void svgPathOrMaskIsTheFold();
    void svgPathOrMaskIsTheFold_data() { severalOutlines_data(); }
    void jsonReadsBack();
    void jsonReadsBack_data() { severalOutlines_data(); }
    void pascalHtmlAndCssText();
    void badJsonIsRefused_data();
    void badJsonIsRefused();

private:
    // Builds the command-line flags for compiling exported Qt code. Both macros hold lists
    // separated by '|'. A folder goes in as an entry of its own after -isystem, which is what lets
    // contains() drop repeats: "a|b|a" gives -isystem a -isystem b. With -isystem rather than -I,
    // warnings inside Qt's headers do not count for -Werror.
    QStringList qtFlags() const
    {
        QStringList flags{"-std=c++17", "-fPIC", "-Wall", "-Wextra", "-Werror"};
        // The system's own include folder stays the compiler's: named again, it
        // would break the standard library's include_next.
        for (const QString& include : QStringLiteral(ZAVIK_QT_INCLUDES).split(u'|', Qt::SkipEmptyParts))
            if (include != QLatin1String("/usr/include") && !flags.contains(include))
                flags << QStringLiteral("-isystem") << include;
        // Libraries stay at the end of the list, after the include folders; CompileAndRun() in
        // turn puts the whole list after the source file.
        flags << QStringLiteral(ZAVIK_QT_LIBS).split(u'|', Qt::SkipEmptyParts);
        return flags;
    }
};

// A row expects either points or an error. In the error rows the points column is left empty and
// is not looked at.
void TestOutlineExport::readingTheCommaList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<TPoint>>("points");
    QTest::addColumn<QString>("error");
    QTest::newRow("as registered") << "12,7\r\n100,101\r\n" << QList<TPoint>{{12, 7}, {100, 101}} << QString();
    QTest::newRow("typed with spaces, last line without Enter")
        << "1,2\r\n 3 , 4 \r\n\t5,\t-6" << QList<TPoint>{{1, 2}, {3, 4}, {5, -6}} << QString();
    QTest::newRow("empty lines skipped") << "\r\n1,1\r\n\r\n  \r\n2,2\r\n" << QList<TPoint>{{1, 1}, {2, 2}} << QString();
    // Empty text is no mistake: it reads as an outline without points.
    QTest::newRow("empty") << QString() << QList<TPoint>{} << QString();
    QTest::newRow("a word") << "1,1\r\nhoek\r\n" << QList<TPoint>{} << "Regel 2 is geen punt x,y: hoek";
    QTest::newRow("three numbers") << "1,2,3" << QList<TPoint>{} << "Regel 1 is geen punt x,y: 1,2,3";
    QTest::newRow("a fraction") << "1,1\r\n\r\n2.5,3" << QList<TPoint>{} << "Regel 3 is geen punt x,y: 2.5,3";
    // 4294967296 is 2 to the power 32. Cut down to 32 bits it would become 0, a valid coordinate,
    // so it must be refused rather than wrapped.
    QTest::newRow("beyond 32 bits") << "4294967296,1" << QList<TPoint>{} << "Regel 1 is geen punt x,y: 4294967296,1";
}

void TestOutlineExport::readingTheCommaList()
{
    QFETCH(QString, text);
    QFETCH(QList<TPoint>, points);
    QFETCH(QString, error);
    // An empty error column means the text must be read without an error; otherwise the message
    // must match in full.
    if (!error.isEmpty()) {
        QCOMPARE(ErrorOf([&] { ParseCommaList(text); }), error);
        return;
    }
    QCOMPARE(ParseCommaList(text), points);
}

// The table for the tests of a single outline. It holds the extremes a format has to survive: no
// points, a single point that encloses nothing, and coordinates near the ends of a 32-bit int.
void TestOutlineExport::formats_data()
{
    QTest::addColumn<QList<TPoint>>("points");
    QTest::newRow("empty") << QList<TPoint>{};
    QTest::newRow("one point") << QList<TPoint>{{5, 6}};
    // The lowest value is one above the int minimum on purpose of the C language: there
    // -2147483648 is a minus applied to 2147483648, which does not fit an int. This row is also
    // the one jsonParses() expects to be refused.
    QTest::newRow("negative coordinates") << QList<TPoint>{{-5, 0}, {20, -30}, {-2147483647, 2147483647}};
    QTest::newRow("a triangle") << QList<TPoint>{{12, 7}, {100, 101}, {0, 199}};
}

void TestOutlineExport::cCompilesAndGivesThePointsBack()
{
    QFETCH(QList<TPoint>, points);
    const QString code = WriteOutline(TOutlineFormat::C, points, QSize(200, 200));
    if (points.isEmpty()) {
        QCOMPARE(code, QString()); // C has no empty array
        return;
    }
    // The program counts the points with sizeof, so Punten has to be a real array of int pairs and
    // not a pointer. For the triangle, with ints of 4 bytes, that is 24 / 8 = 3 rows.
    const QString program = QStringLiteral("#include <stdio.h>\n") + code
        + QStringLiteral("int main(void)\n{\n    for (unsigned i = 0; i < sizeof Punten / sizeof Punten[0]; ++i)\n"
                         "        printf(\"%d,%d\\n\", Punten[i][0], Punten[i][1]);\n    return 0;\n}\n");
    QCOMPARE(CompileAndRun(QStringLiteral(ZAVIK_CC), {"-std=c11", "-Wall", "-Wextra", "-Werror", "-pedantic-errors"},
                           QStringLiteral("punten.c"), program),
             PointsText(points));
}

void TestOutlineExport::qtCompilesAndGivesThePointsBack()
{
    QFETCH(QList<TPoint>, points);
    const QString code = WriteOutline(TOutlineFormat::Qt, points, QSize(200, 200));
    // Unlike C, an empty outline must still give code that compiles here: Punten has to exist for
    // the loop, which then prints nothing.
    const QString program = QStringLiteral("#include <QPolygon>\n#include <cstdio>\n") + code
        + QStringLiteral("int main()\n{\n    for (const QPoint& p : Punten)\n"
                         "        std::printf(\"%d,%d\\n\", p.x(), p.y());\n}\n");
    QCOMPARE(CompileAndRun(QStringLiteral(ZAVIK_CXX), qtFlags(), QStringLiteral("punten.cpp"), program),
             PointsText(points));
}

void TestOutlineExport::svgParses()
{
    QFETCH(QList<TPoint>, points);
    QXmlStreamReader xml(WriteOutline(TOutlineFormat::Svg, points, QSize(640, 480)));
    QString root, size, viewBox, polygon;
    int polygons = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The first start element is the root; its size and viewBox are kept there, and root being
        // filled marks that it has been seen.
        if (root.isEmpty()) {
            root = xml.name().toString() + u' ' + xml.namespaceUri().toString();
            size = xml.attributes().value("width").toString() + u'x' + xml.attributes().value("height").toString();
            viewBox = xml.attributes().value("viewBox").toString();
        } else if (xml.name() == QLatin1String("polygon")) {
            ++polygons;
            polygon = xml.attributes().value("points").toString();
        }
    }
    // atEnd() also turns true when the reader meets an error, so without this check broken XML
    // would look like a normal end of the document.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(root, QStringLiteral("svg http://www.w3.org/2000/svg"));
    QCOMPARE(size, QStringLiteral("640x480"));
    QCOMPARE(viewBox, QStringLiteral("0 0 640 480"));
    // Exactly one polygon, also for an outline without points; its points attribute is then empty.
    QCOMPARE(polygons, 1);
    QList<TPoint> back;
    // SkipEmptyParts matters for the empty outline: splitting an empty string would otherwise
    // yield one empty pair, and xy[1] would be out of range.
    for (const QString& pair : polygon.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList xy = pair.split(u',');
        back.append(TPoint{xy[0].toInt(), xy[1].toInt()});
    }
    QCOMPARE(back, points);
}

void TestOutlineExport::jsonParses()
{
    QFETCH(QList<TPoint>, points);
    // A point beyond what Zavik's readers take back is not written.
    if (std::any_of(points.begin(), points.end(), [](TPoint p) { return std::abs(int64_t{p.X}) > ImportMaxCoordinate || std::abs(int64_t{p.Y}) > ImportMaxCoordinate; })) {
        // Of the rows in formats_data(), the one with 2147483647 comes here. The condition widens
        // to 64 bits before std::abs, because the absolute value of the lowest int does not fit an
        // int. The message combines the width of 300 passed in with the far coordinate.
        QCOMPARE(ErrorOf([&] { WriteOutline(TOutlineFormat::Json, points, QSize(300, 150)); }),
                 QStringLiteral("De punten reiken verder dan een afbeelding: 300 x 2147483647 pixels is meer dan een afbeelding bevat (268435456)"));
        return;
    }
    QJsonParseError error;
    const QString text = WriteOutline(TOutlineFormat::Json, points, QSize(300, 150));
    // An outline without points must still come back as one entry, since front() on an empty list
    // is undefined.
    QCOMPARE(ParseOutlinesJson(text.toUtf8()).front().points, points);
    // The same text goes through Qt's own parser as well, so that a mistake shared by the writer
    // and ParseOutlinesJson() does not go unnoticed.
    const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject object = json.object();
    QCOMPARE(object.value("width").toInt(), 300);
    QCOMPARE(object.value("height").toInt(), 150);
    // toInt() gives 0 for a value that is not a whole number, so a coordinate written as a string
    // would show up as a 0 that differs from the point.
    QList<TPoint> back;
    for (const QJsonValue& pair : object.value("points").toArray())
        back.append(TPoint{pair.toArray().at(0).toInt(), pair.toArray().at(1).toInt()});
    QCOMPARE(back, points);
}

void TestOutlineExport::htmlCssAndPascalText()
{
    // The size is passed as {}, an invalid QSize of -1 by -1, so the texts of these three formats
    // must come out right without a picture size.
    const QList<TPoint> triangle{{12, 7}, {100, 101}, {0, 199}};
    QCOMPARE(WriteOutline(TOutlineFormat::Html, triangle, {}),
             QStringLiteral("<map name=\"Punten\">\n  <area shape=\"poly\" coords=\"12,7,100,101,0,199\">\n</map>\n"));
    QCOMPARE(WriteOutline(TOutlineFormat::Html, {}, {}), QStringLiteral("<map name=\"Punten\">\n</map>\n"));
    QCOMPARE(WriteOutline(TOutlineFormat::Css, triangle, {}),
             QStringLiteral("clip-path: polygon(12px 7px, 100px 101px, 0px 199px);\n"));
    QCOMPARE(WriteOutline(TOutlineFormat::Css, {{-3, 4}}, {}), QStringLiteral("clip-path: polygon(-3px 4px);\n"));
    QCOMPARE(WriteOutline(TOutlineFormat::Css, {}, {}), QString()); // polygon() needs a point
    // Pascal lines end in CR LF, where HTML and CSS use a bare LF; the comparison is exact, so the
    // line ends are part of what is checked.
    QCOMPARE(WriteOutline(TOutlineFormat::Pascal, {{12, 7}, {-5, 150}}, {}),
             QStringLiteral("Punten[0].X:=12;\r\nPunten[0].Y:=7;\r\nPunten[1].X:=-5;\r\nPunten[1].Y:=150;\r\n"));
    QCOMPARE(WriteOutline(TOutlineFormat::Pascal, {}, {}), QString());
}

void TestOutlineExport::formatNames()
{
    QStringList names;
    for (const TOutlineFormatInfo& info : OutlineFormats())
        names << QLatin1String(info.name);
    // The order is checked along with the names: a format added or moved in OutlineFormats() has
    // to be changed here too.
    QCOMPARE(names, (QStringList{"c", "qt", "svg", "html", "css", "json", "pascal", "coco", "yolo", "geojson", "labelme"}));
    QCOMPARE(OutlineFormatNamed(QStringLiteral("json")), std::optional<TOutlineFormat>(TOutlineFormat::Json));
    QVERIFY(!OutlineFormatNamed(QStringLiteral("xml")));
    // The size runs from 0 to the highest coordinate inclusive: 10 + 1 wide and 9 + 1 high. The
    // point at x = -4 does not widen it; counted from there the width would be 15.
    QCOMPARE(BoundingSize({{3, 9}, {-4, 2}, {10, 0}}), QSize(11, 10));
    // Without points there is no highest coordinate to add 1 to, so the answer is 0 by 0 and not 1
    // by 1.
    QCOMPARE(BoundingSize({}), QSize(0, 0));
}

namespace {

// The picture the outlines lie on, as every test of them states it.
const QSize Picture(40, 30);

// The region's pixels as rows of '#' and '.', the way the compiled programs
// print them too.
QString Rows(const TSpanRegion& region)
{
    // Rows run from top to bottom with a line end after each, 30 lines of 40 characters. The
    // program in qtRegionIsTheFold() loops in the same order; change one and the other must
    // follow. Pixels outside Picture are not looked at.
    QString text;
    for (int y = 0; y < Picture.height(); ++y) {
        for (int x = 0; x < Picture.width(); ++x)
            text += region.contains(x, y) ? u'#' : u'.';
        text += u'\n';
    }
    return text;
}

// The reference the exports are measured against. The parts keep the order of the outlines,
// because a hole cuts only what came before it, and the result is clipped to the picture.
TSpanRegion Fold(const QList<TNamedOutline>& outlines)
{
    QList<TRegionPart> parts;
    for (const TNamedOutline& o : outlines)
        parts << TRegionPart{o.points, o.hole};
    return FoldRegion(parts, QRect(QPoint(0, 0), Picture));
}

// "M1,2 L3,4 Z M..." into its subpaths.
QList<QList<TPoint>> Subpaths(const QString& d)
{
    QList<QList<TPoint>> paths;
    for (const QString& word : d.split(u' ', Qt::SkipEmptyParts)) {
        // Z closes a subpath and carries no point.
        if (word == QLatin1String("Z"))
            continue;
        // Each M opens a new subpath. The text has to begin with one, since last() below needs a
        // list to append to.
        if (word.startsWith(u'M'))
            paths.append(QList<TPoint>());
        // Drops the command letter, so "L30,26" gives 30 and 26. The letter itself is not checked:
        // whatever is not Z or M counts as a line to that point.
        const QStringList xy = word.mid(1).split(u',');
        paths.last().append(TPoint{xy[0].toInt(), xy[1].toInt()});
    }
    return paths;
}

} // namespace

// The table for the tests of several outlines. evenOdd tells which of its two forms SVG must
// choose, and only svgPathOrMaskIsTheFold() fetches it.
void TestOutlineExport::severalOutlines_data()
{
    QTest::addColumn<QList<TNamedOutline>>("outlines");
    QTest::addColumn<bool>("evenOdd"); // SVG says it with one even-odd path
    const QList<TPoint> body{{2, 2}, {30, 2}, {30, 26}, {2, 26}};
    const QList<TPoint> screen{{6, 6}, {20, 6}, {20, 16}, {6, 16}};
    const QList<TPoint> button{{33, 4}, {38, 4}, {38, 9}, {33, 9}};
    // Here even-odd agrees with the fold: a pixel in the screen lies inside two outlines and stays
    // open, and the button starts at x = 33, clear of the body that ends at 30.
    QTest::newRow("a shape, a hole in it, a second shape")
        << QList<TNamedOutline>{{"Punten", false, body}, {"Scherm", true, screen}, {"Knop", false, button}} << true;
    // The order matters: the hole comes first and has nothing to cut, so the fold is the whole
    // body. Even-odd knows no order and would leave the screen open.
    QTest::newRow("a shape on a hole: the hole cuts nothing of it")
        << QList<TNamedOutline>{{"Gat", true, screen}, {"Vlak", false, body}} << false;
    // The overlap, x from 15 to 30 and y from 10 to 26, lies inside two outlines. Even-odd would
    // leave it open where the fold keeps it filled.
    QTest::newRow("two shapes that overlap")
        << QList<TNamedOutline>{{"Links", false, body}, {"Rechts", false, {{15, 10}, {39, 10}, {39, 29}, {15, 29}}}}
        << false;
    // Even-odd would fill the body although it is a hole with nothing under it. The two-point line
    // encloses no area, yet it must still be written in a form that compiles and reads back.
    QTest::newRow("a hole first, and an outline of two points")
        << QList<TNamedOutline>{{"Niets", true, body}, {"Lijn", false, {{1, 1}, {9, 9}}}, {"Knop", false, button}}
        << false;
}

// One outline, "Punten", no hole: every format exactly as before.
void TestOutlineExport::oneOutlineIsWrittenAsBefore()
{
    // Looping over OutlineFormats() also covers coco, yolo, geojson and labelme, which have no
    // test of their own in this class.
    const QList<TPoint> triangle{{12, 7}, {100, 101}, {0, 199}};
    for (const TOutlineFormatInfo& info : OutlineFormats())
        QCOMPARE(WriteOutlines(info.format, {{"Punten", false, triangle}}, QSize(200, 200)),
                 WriteOutline(info.format, triangle, QSize(200, 200)));
}

// The Qt export compiled with the program that prints its region's pixels:
// exactly the fold's.
void TestOutlineExport::qtRegionIsTheFold()
{
    QFETCH(QList<TNamedOutline>, outlines);
    const QString code = WriteOutlines(TOutlineFormat::Qt, outlines, Picture);
    // The exported code has to define MaakRegio(). Both arg() calls belong to the last literal
    // alone, so a percent sign in the exported code is not taken for a placeholder; %1 is the
    // height and %2 the width.
    const QString program = QStringLiteral("#include <QPolygon>\n#include <QRegion>\n#include <cstdio>\n") + code
        + QStringLiteral("int main()\n{\n    const QRegion r = MaakRegio();\n"
                         "    for (int y = 0; y < %1; ++y) {\n"
                         "        for (int x = 0; x < %2; ++x)\n"
                         "            std::putchar(r.contains(QPoint(x, y)) ? '#' : '.');\n"
                         "        std::putchar('\\n');\n    }\n}\n")
              .arg(Picture.height())
              .arg(Picture.width());
    QCOMPARE(CompileAndRun(QStringLiteral(ZAVIK_CXX), qtFlags(), QStringLiteral("regio.cpp"), program), Rows(Fold(outlines)));
}

// The C table, walked by a program: every outline's count, role and points.
void TestOutlineExport::cTableCompiles()
{
    QFETCH(QList<TNamedOutline>, outlines);
    // The walk fixes the table's shape: Omtrekken is an array whose entries have aantal, gat and
    // punten. An int is compared with aantal and printed with %d, so with these warnings as errors
    // an unsigned int count would not compile.
    const QString program = QStringLiteral("#include <stdio.h>\n") + WriteOutlines(TOutlineFormat::C, outlines, Picture)
        + QStringLiteral("int main(void)\n{\n"
                         "    for (unsigned i = 0; i < sizeof Omtrekken / sizeof Omtrekken[0]; ++i) {\n"
                         "        printf(\"%d %d:\", Omtrekken[i].aantal, Omtrekken[i].gat);\n"
                         "        for (int j = 0; j < Omtrekken[i].aantal; ++j)\n"
                         "            printf(\" %d,%d\", Omtrekken[i].punten[j][0], Omtrekken[i].punten[j][1]);\n"
                         "        printf(\"\\n\");\n    }\n    return 0;\n}\n");
    QString expected;
    for (const TNamedOutline& o : outlines) {
        // For the body of the first row this gives "4 0: 2,2 30,2 30,26 2,26", the same text the
        // program prints.
        expected += QStringLiteral("%1 %2:").arg(o.points.size()).arg(o.hole ? 1 : 0);
        for (const TPoint& p : o.points)
            expected += QStringLiteral(" %1,%2").arg(p.X).arg(p.Y);
        expected += u'\n';
    }
    QCOMPARE(CompileAndRun(QStringLiteral(ZAVIK_CC), {"-std=c11", "-Wall", "-Wextra", "-Werror", "-pedantic-errors"},
                           QStringLiteral("regio.c"), program),
             expected);
}

// SVG: one path filled even-odd where that covers the fold's pixels, else a
// mask painting the outlines in order; either way, the fold.
void TestOutlineExport::svgPathOrMaskIsTheFold()
{
    QFETCH(QList<TNamedOutline>, outlines);
    QFETCH(bool, evenOdd);
    QXmlStreamReader xml(WriteOutlines(TOutlineFormat::Svg, outlines, Picture));
    // Starts empty, as the fold does, so a hole that comes first in a mask cuts nothing.
    TSpanRegion painted;
    QList<QList<TPoint>> evenOddPaths;
    bool sawMask = false, sawEvenOdd = false, sawMaskedRect = false;
    const QRect clip(QPoint(0, 0), Picture);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("mask"))
            sawMask = true;
        // Assigned for every rect, so the last one in the document decides: that must be the one
        // the mask is applied to.
        if (xml.name() == QLatin1String("rect"))
            sawMaskedRect = a.value("mask") == QLatin1String("url(#regio)");
        if (xml.name() != QLatin1String("path"))
            continue;
        const QList<QList<TPoint>> paths = Subpaths(a.value("d").toString());
        if (a.value("fill-rule") == QLatin1String("evenodd")) {
            sawEvenOdd = true;
            // Even-odd subpaths are gathered and filled together after the loop, because parity
            // counts over all of them. Filled one by one, the screen would be painted as a shape
            // instead of cut out.
            evenOddPaths += paths;
        } else {
            // In a mask: white adds, black cuts, in order, each filled non-zero.
            const TSpanRegion piece = TSpanRegion::FromPolygons(paths, clip, false);
            painted = a.value("fill") == QLatin1String("white") ? painted.united(piece) : painted.subtracted(piece);
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // The three checks together demand exactly one form: an even-odd path without a mask or masked
    // rect, or a mask with the rect that uses it and no even-odd path.
    QCOMPARE(sawEvenOdd, evenOdd);
    QCOMPARE(sawMask, !evenOdd);
    QCOMPARE(sawMaskedRect, !evenOdd);
    // Only now are all subpaths known. This replaces whatever painted held, so each form is judged
    // by its own fill.
    if (evenOdd)
        painted = TSpanRegion::FromPolygons(evenOddPaths, clip, true);
    QCOMPARE(Rows(painted), Rows(Fold(outlines)));
}

void TestOutlineExport::jsonReadsBack()
{
    QFETCH(QList<TNamedOutline>, outlines);
    const QString json = WriteOutlines(TOutlineFormat::Json, outlines, Picture);
    QJsonParseError error;
    // Only the syntax is checked here; the content is compared through Zavik's own reader below.
    QJsonDocument::fromJson(json.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QSize size;
    // The outlines must come back in the same order, as the fold depends on it. The picture's size
    // comes back through the second argument.
    QCOMPARE(ParseOutlinesJson(json.toUtf8(), &size), outlines);
    QCOMPARE(size, Picture);
}

void TestOutlineExport::pascalHtmlAndCssText()
{
    // The hole lies wholly inside the triangle: each of its corners has y smaller than x. So the
    // even-odd path in the CSS gives the same region as adding the one and cutting the other.
    const QList<TNamedOutline> outlines{{"Punten", false, {{0, 0}, {10, 0}, {10, 10}}}, {"Gat", true, {{2, 1}, {5, 1}, {5, 4}}}};
    // CombineRgn needs a destination that already exists, hence the empty Result region first.
    // Shapes go in with RGN_OR and holes with RGN_DIFF, in the order of the outlines. CombineRgn
    // does not take over Deel, so each one is deleted before the variable is used again.
    QCOMPARE(WriteOutlines(TOutlineFormat::Pascal, outlines, Picture),
             QStringLiteral("// Punten: array[0..2] of TPoint; Gat: array[0..2] of TPoint;\r\n"
                            "Punten[0].X:=0;\r\nPunten[0].Y:=0;\r\nPunten[1].X:=10;\r\nPunten[1].Y:=0;\r\n"
                            "Punten[2].X:=10;\r\nPunten[2].Y:=10;\r\n"
                            "Gat[0].X:=2;\r\nGat[0].Y:=1;\r\nGat[1].X:=5;\r\nGat[1].Y:=1;\r\nGat[2].X:=5;\r\nGat[2].Y:=4;\r\n"
                            "\r\n// The region of every outline in order: a shape added, a hole cut out.\r\n"
                            "function MaakRegio: HRGN;\r\nvar\r\n  Deel: HRGN;\r\nbegin\r\n"
                            "  Result := CreateRectRgn(0, 0, 0, 0);\r\n"
                            "  Deel := CreatePolygonRgn(Punten, Length(Punten), WINDING);\r\n"
                            "  CombineRgn(Result, Result, Deel, RGN_OR);\r\n  DeleteObject(Deel);\r\n"
                            "  Deel := CreatePolygonRgn(Gat, Length(Gat), WINDING);\r\n"
                            "  CombineRgn(Result, Result, Deel, RGN_DIFF);\r\n  DeleteObject(Deel);\r\nend;\r\n"));
    // A hole gets no area element, which would make it clickable; it is named in a comment with
    // its coordinates instead.
    QCOMPARE(WriteOutlines(TOutlineFormat::Html, outlines, Picture),
             QStringLiteral("<map name=\"Regio\">\n  <area shape=\"poly\" coords=\"0,0,10,0,10,10\" alt=\"Punten\">\n"
                            "  <!-- Gat is a hole at 2,1,5,1,5,4: an image map cannot cut one out -->\n</map>\n"));
    QCOMPARE(WriteOutlines(TOutlineFormat::Css, outlines, Picture),
             QStringLiteral("clip-path: path(evenodd, \"M0 0 L10 0 L10 10 Z M2 1 L5 1 L5 4 Z\");\n"));
}

// The error column holds the start of the message, not always the whole: the first row stops after
// the colon, where the parser's own description follows.
void TestOutlineExport::badJsonIsRefused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    QTest::newRow("not JSON") << QByteArray("{\"points\": [") << "Geen JSON van Zavik: ";
    QTest::newRow("an array") << QByteArray("[1, 2]") << "Geen JSON van Zavik: het geheel is geen object";
    QTest::newRow("neither form") << QByteArray("{\"width\": 3}") << "Geen JSON van Zavik: \"points\" of \"outlines\" ontbreekt";
    QTest::newRow("a fraction") << QByteArray("{\"points\": [[1.5, 2]]}") << "Geen JSON van Zavik: points[0][0] is geen geheel getal";
    // JSON numbers are read as doubles, which hold 4294967296 exactly, so being whole is not
    // enough: the value must fit 32 bits as well.
    QTest::newRow("beyond 32 bits") << QByteArray("{\"points\": [[1, 4294967296]]}")
                                    << "Geen JSON van Zavik: points[0][1] is geen geheel getal";
    QTest::newRow("a string for a number") << QByteArray("{\"points\": [[\"1\", 2]]}")
                                           << "Geen JSON van Zavik: points[0][0] is geen geheel getal";
    QTest::newRow("three numbers") << QByteArray("{\"points\": [[1, 2, 3]]}") << "Geen JSON van Zavik: points[0] is geen punt [x, y]";
    QTest::newRow("a name that is no identifier")
        << QByteArray("{\"outlines\": [{\"name\": \"2de\", \"role\": \"Vorm\", \"points\": []}]}")
        << "Geen JSON van Zavik: outlines[0].name kan geen omtrek noemen";
    // Pascal ignores case, so "Begin" is as reserved as "begin".
    QTest::newRow("a reserved word") << QByteArray("{\"outlines\": [{\"name\": \"Begin\", \"role\": \"Vorm\", \"points\": []}]}")
                                     << "Geen JSON van Zavik: outlines[0].name kan geen omtrek noemen";
    // Names C reads as its own, or the exports write themselves, would
    // break the code written.
    QTest::newRow("a word of C") << QByteArray("{\"outlines\": [{\"name\": \"int\", \"role\": \"Vorm\", \"points\": []}]}")
                                 << "Geen JSON van Zavik: outlines[0].name kan geen omtrek noemen";
    // Written in lower case while the exports write MaakRegio: in Pascal the two are the same name
    // and would clash.
    QTest::newRow("the region's own name")
        << QByteArray("{\"outlines\": [{\"name\": \"maakregio\", \"role\": \"Vorm\", \"points\": []}]}")
        << "Geen JSON van Zavik: outlines[0].name kan geen omtrek noemen";
    // Names are compared without regard to case, and the message points at the second of the pair,
    // index 1, with the name as it was written there.
    QTest::newRow("a name twice, in another case")
        << QByteArray("{\"outlines\": [{\"name\": \"Knop\", \"role\": \"Vorm\", \"points\": []},"
                      " {\"name\": \"KNOP\", \"role\": \"Gat\", \"points\": []}]}")
        << "Geen JSON van Zavik: outlines[1].name \"KNOP\" komt twee keer voor";
    QTest::newRow("an unknown role") << QByteArray("{\"outlines\": [{\"name\": \"A\", \"role\": \"Rand\", \"points\": []}]}")
                                     << "Geen JSON van Zavik: outlines[0].role is geen \"Vorm\" of \"Gat\"";
    QTest::newRow("points that are no list") << QByteArray("{\"outlines\": [{\"name\": \"A\", \"role\": \"Gat\", \"points\": 7}]}")
                                             << "Geen JSON van Zavik: outlines[0].points is geen lijst van punten";
}

void TestOutlineExport::badJsonIsRefused()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    // The document is parsed a second time just for the failure text, which shows the message that
    // was really given.
    QVERIFY2(ErrorOf([&] { ParseOutlinesJson(json); }).startsWith(error), qPrintable(ErrorOf([&] { ParseOutlinesJson(json); })));
}

// A class with Q_OBJECT defined in a .cpp file needs its moc output included in that same file,
// after the class, or the meta-object code could not see the definition.
QTEST_MAIN(TestOutlineExport)
#include "tst_outline_export.moc"
