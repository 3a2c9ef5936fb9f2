// One outline in every language: the comma list read as the user left it,
// and each format checked the way its language checks it: C and C++ with Qt
// compiled by the system's compiler and run, SVG through an XML reader, JSON
// through a JSON parser, HTML and CSS against their text.
#include "document/ZavikError.h"
#include "outline/OutlineExport.h"
#include "support/ErrorOf.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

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
    QTemporaryDir dir;
    QFile file(dir.filePath(fileName));
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("(cannot write)");
    file.write(source.toUtf8());
    file.close();
    const QString program = dir.filePath(QStringLiteral("punten"));
    QProcess compile;
    compile.setProcessChannelMode(QProcess::MergedChannels);
    compile.start(compiler, QStringList{file.fileName(), QStringLiteral("-o"), program} + flags);
    if (!compile.waitForFinished(120000) || compile.exitCode() != 0)
        return QStringLiteral("(does not compile)\n") + QString::fromLocal8Bit(compile.readAll());
    QProcess run;
    run.start(program, {});
    run.waitForFinished(10000);
    return QString::fromLocal8Bit(run.readAllStandardOutput());
}

} // namespace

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
};

void TestOutlineExport::readingTheCommaList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<TPoint>>("points");
    QTest::addColumn<QString>("error");
    QTest::newRow("as registered") << "12,7\r\n100,101\r\n" << QList<TPoint>{{12, 7}, {100, 101}} << QString();
    QTest::newRow("typed with spaces, last line without Enter")
        << "1,2\r\n 3 , 4 \r\n\t5,\t-6" << QList<TPoint>{{1, 2}, {3, 4}, {5, -6}} << QString();
    QTest::newRow("empty lines skipped") << "\r\n1,1\r\n\r\n  \r\n2,2\r\n" << QList<TPoint>{{1, 1}, {2, 2}} << QString();
    QTest::newRow("empty") << QString() << QList<TPoint>{} << QString();
    QTest::newRow("a word") << "1,1\r\nhoek\r\n" << QList<TPoint>{} << "Regel 2 is geen punt x,y: hoek";
    QTest::newRow("three numbers") << "1,2,3" << QList<TPoint>{} << "Regel 1 is geen punt x,y: 1,2,3";
    QTest::newRow("a fraction") << "1,1\r\n\r\n2.5,3" << QList<TPoint>{} << "Regel 3 is geen punt x,y: 2.5,3";
    QTest::newRow("beyond 32 bits") << "4294967296,1" << QList<TPoint>{} << "Regel 1 is geen punt x,y: 4294967296,1";
}

void TestOutlineExport::readingTheCommaList()
{
    QFETCH(QString, text);
    QFETCH(QList<TPoint>, points);
    QFETCH(QString, error);
    if (!error.isEmpty()) {
        QCOMPARE(ErrorOf([&] { ParseCommaList(text); }), error);
        return;
    }
    QCOMPARE(ParseCommaList(text), points);
}

void TestOutlineExport::formats_data()
{
    QTest::addColumn<QList<TPoint>>("points");
    QTest::newRow("empty") << QList<TPoint>{};
    QTest::newRow("one point") << QList<TPoint>{{5, 6}};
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
    const QString program = QStringLiteral("#include <QPolygon>\n#include <cstdio>\n") + code
        + QStringLiteral("int main()\n{\n    for (const QPoint& p : Punten)\n"
                         "        std::printf(\"%d,%d\\n\", p.x(), p.y());\n}\n");
    QStringList flags{"-std=c++17", "-fPIC", "-Wall", "-Wextra", "-Werror"};
    // The system's own include folder stays the compiler's: named again, it
    // would break the standard library's include_next.
    for (const QString& include : QStringLiteral(ZAVIK_QT_INCLUDES).split(u'|', Qt::SkipEmptyParts))
        if (include != QLatin1String("/usr/include") && !flags.contains(include))
            flags << QStringLiteral("-isystem") << include;
    flags << QStringLiteral(ZAVIK_QT_LIBS).split(u'|', Qt::SkipEmptyParts);
    QCOMPARE(CompileAndRun(QStringLiteral(ZAVIK_CXX), flags, QStringLiteral("punten.cpp"), program),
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
        if (root.isEmpty()) {
            root = xml.name().toString() + u' ' + xml.namespaceUri().toString();
            size = xml.attributes().value("width").toString() + u'x' + xml.attributes().value("height").toString();
            viewBox = xml.attributes().value("viewBox").toString();
        } else if (xml.name() == QLatin1String("polygon")) {
            ++polygons;
            polygon = xml.attributes().value("points").toString();
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(root, QStringLiteral("svg http://www.w3.org/2000/svg"));
    QCOMPARE(size, QStringLiteral("640x480"));
    QCOMPARE(viewBox, QStringLiteral("0 0 640 480"));
    QCOMPARE(polygons, 1);
    QList<TPoint> back;
    for (const QString& pair : polygon.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList xy = pair.split(u',');
        back.append(TPoint{xy[0].toInt(), xy[1].toInt()});
    }
    QCOMPARE(back, points);
}

void TestOutlineExport::jsonParses()
{
    QFETCH(QList<TPoint>, points);
    QJsonParseError error;
    const QJsonDocument json =
        QJsonDocument::fromJson(WriteOutline(TOutlineFormat::Json, points, QSize(300, 150)).toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject object = json.object();
    QCOMPARE(object.value("width").toInt(), 300);
    QCOMPARE(object.value("height").toInt(), 150);
    QList<TPoint> back;
    for (const QJsonValue& pair : object.value("points").toArray())
        back.append(TPoint{pair.toArray().at(0).toInt(), pair.toArray().at(1).toInt()});
    QCOMPARE(back, points);
}

void TestOutlineExport::htmlCssAndPascalText()
{
    const QList<TPoint> triangle{{12, 7}, {100, 101}, {0, 199}};
    QCOMPARE(WriteOutline(TOutlineFormat::Html, triangle, {}),
             QStringLiteral("<map name=\"Punten\">\n  <area shape=\"poly\" coords=\"12,7,100,101,0,199\">\n</map>\n"));
    QCOMPARE(WriteOutline(TOutlineFormat::Html, {}, {}), QStringLiteral("<map name=\"Punten\">\n</map>\n"));
    QCOMPARE(WriteOutline(TOutlineFormat::Css, triangle, {}),
             QStringLiteral("clip-path: polygon(12px 7px, 100px 101px, 0px 199px);\n"));
    QCOMPARE(WriteOutline(TOutlineFormat::Css, {{-3, 4}}, {}), QStringLiteral("clip-path: polygon(-3px 4px);\n"));
    QCOMPARE(WriteOutline(TOutlineFormat::Css, {}, {}), QString()); // polygon() needs a point
    QCOMPARE(WriteOutline(TOutlineFormat::Pascal, {{12, 7}, {-5, 150}}, {}),
             QStringLiteral("Punten[0].X:=12;\r\nPunten[0].Y:=7;\r\nPunten[1].X:=-5;\r\nPunten[1].Y:=150;\r\n"));
    QCOMPARE(WriteOutline(TOutlineFormat::Pascal, {}, {}), QString());
}

void TestOutlineExport::formatNames()
{
    QStringList names;
    for (const TOutlineFormatInfo& info : OutlineFormats())
        names << QLatin1String(info.name);
    QCOMPARE(names, (QStringList{"c", "qt", "svg", "html", "css", "json", "pascal"}));
    QCOMPARE(OutlineFormatNamed(QStringLiteral("json")), std::optional<TOutlineFormat>(TOutlineFormat::Json));
    QVERIFY(!OutlineFormatNamed(QStringLiteral("xml")));
    QCOMPARE(BoundingSize({{3, 9}, {-4, 2}, {10, 0}}), QSize(11, 10));
    QCOMPARE(BoundingSize({}), QSize(0, 0));
}

QTEST_MAIN(TestOutlineExport)
#include "tst_outline_export.moc"
