/*
 * Turns outlines into text for code, drawings, web pages and data files, and reads Zavik's JSON
 * and plain comma lists back into points. WriteOutlines is the entry for a list of named outlines:
 * it sends a lone plain "Punten" to WriteOutline, and other input to a writer per format or to
 * WriteInterchange for the annotation formats. Outline order carries meaning, since a shape adds
 * to the region and a hole cuts from what came before it. Readers and writers share the role
 * words, the coordinate range and the picture size limits, so they have to change together. Bad
 * input ends in a ZavikError with a Dutch and an English text.
 */
#include "exchange/OutlineExport.h"

#include "exchange/Interchange.h"
#include "exchange/OutlineLimits.h"

#include "document/ZavikError.h"
#include "outline/CoordinateText.h"
#include "outline/RegionFold.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// One row per format: its enumerator, the name it is looked up by, the title shown, and a file
// filter with the patterns after the bar. The first row doubles as the fallback of
// OutlineFormatInfo, so reordering changes that fallback. A new format needs a row here and a case
// in both WriteOutline and WriteOutlines. The list is filled when the program starts, so
// initialisers of globals in other files must not count on it.
const QList<TOutlineFormatInfo> Formats{
    {TOutlineFormat::C, "c", "C-array", "C-bestanden|*.c;*.h"},
    {TOutlineFormat::Qt, "qt", "Qt (QPolygon)", "C++-bestanden|*.cpp;*.h"},
    {TOutlineFormat::Svg, "svg", "SVG-tekening", "SVG-bestanden|*.svg"},
    {TOutlineFormat::Html, "html", "HTML-imagemap", "HTML-bestanden|*.html;*.htm"},
    {TOutlineFormat::Css, "css", "CSS clip-path", "CSS-bestanden|*.css"},
    {TOutlineFormat::Json, "json", "JSON", "JSON-bestanden|*.json"},
    {TOutlineFormat::Pascal, "pascal", "Pascal (Array TPoint)", "PAS-bestanden|*.pas"},
    {TOutlineFormat::Coco, "coco", "COCO", "COCO-bestanden|*.json"},
    {TOutlineFormat::Yolo, "yolo", "YOLO-segmentatie", "YOLO-bestanden|*.txt"},
    {TOutlineFormat::GeoJson, "geojson", "GeoJSON", "GeoJSON-bestanden|*.geojson;*.json"},
    {TOutlineFormat::Labelme, "labelme", "labelme", "labelme-bestanden|*.json"},
};

QString Number(int32_t n)
{
    return QString::number(n);
}

} // namespace

// Hands out the table itself, not a copy, so references to its rows stay good while the program
// runs.
const QList<TOutlineFormatInfo>& OutlineFormats()
{
    return Formats;
}

// The match is exact, letter case included: "svg" finds the SVG row, "SVG" finds nothing and gives
// nullopt, which leaves the complaint to the caller.
std::optional<TOutlineFormat> OutlineFormatNamed(const QString& name)
{
    for (const TOutlineFormatInfo& info : Formats)
        if (name == QLatin1String(info.name))
            return info.format;
    return std::nullopt;
}

// A value without a row gets the first row, the C array, so the reference returned refers to a
// real row in either case.
const TOutlineFormatInfo& OutlineFormatInfo(TOutlineFormat format)
{
    for (const TOutlineFormatInfo& info : Formats)
        if (info.format == format)
            return info;
    return Formats.front();
}

QString ShownLine(const QString& line)
{
    // At most 80 characters of it, control characters written out, so that
    // a megabyte on one line or an escape sequence never reaches a terminal
    // or a message box as it is.
    constexpr qsizetype Longest = 80;
    // The limit counts characters read, not written: one escape character (0x1B) becomes the four
    // characters \x1b, so the result can be longer than 80. The two-digit padding keeps 0x07 as
    // \x07.
    QString shown;
    for (qsizetype i = 0; i < line.size() && i < Longest; ++i) {
        const char16_t c = line[i].unicode();
        if (c == u'\t')
            shown += QLatin1String("\\t");
        else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            shown += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
        else
            shown += QChar(c);
    }
    // The ellipsis tells the reader of a message that the line went on; a line of exactly 80
    // characters gets none.
    if (line.size() > Longest)
        shown += QChar(0x2026); // …
    return shown;
}

// Reads one point per line as "x,y". Blank lines are skipped, spaces around either number are
// allowed, and text without points gives an empty list. The first line that is anything else
// throws, so a caller never gets half a list.
QList<TPoint> ParseCommaList(const QString& text)
{
    // CR LF has to be replaced before the lone CR: the other way round, each CR LF would turn into
    // two line ends, and the line numbers in the complaints would run ahead of the file.
    QList<TPoint> points;
    // Lines end in CR LF, LF or CR alone.
    const QStringList lines = QString(text)
                                  .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                  .replace(u'\r', u'\n')
                                  .split(u'\n');
    // The index counts blank lines too, so i + 1 is the line number an editor shows.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.trimmed().isEmpty())
            continue;
        const QStringList parts = line.split(u',');
        // Anything but exactly two parts leaves both numbers empty, so "5" and "1,2,3" fall into
        // the same complaint as "a,b".
        const std::optional<int32_t> x = parts.size() == 2 ? ParseInteger(parts[0].trimmed()) : std::nullopt;
        const std::optional<int32_t> y = parts.size() == 2 ? ParseInteger(parts[1].trimmed()) : std::nullopt;
        if (!x || !y)
            throw ZavikError(QStringLiteral("Regel %1 is geen punt x,y: %2").arg(i + 1).arg(ShownLine(line)),
                             QStringLiteral("line %1 is no point x,y: %2").arg(i + 1).arg(ShownLine(line)));
        // Both values are known to be present here; the zeros of value_or are never used.
        const TPoint point{x.value_or(0), y.value_or(0)};
        if (!CoordinateInRange(point.X) || !CoordinateInRange(point.Y))
            throw ZavikError(QStringLiteral("Regel %1 heeft een getal buiten -%2 tot %2: %3").arg(i + 1).arg(ImportMaxCoordinate).arg(ShownLine(line)),
                             QStringLiteral("line %1 has a number outside -%2 to %2: %3").arg(i + 1).arg(ImportMaxCoordinate).arg(ShownLine(line)));
        points.append(point);
    }
    return points;
}

// The smallest picture from 0,0 that holds the points as pixels, so one more than the largest
// coordinate: a single point 3,4 gives 4 by 5. Negative coordinates do not widen it, and no points
// give 0 by 0.
QSize BoundingSize(const QList<TPoint>& points)
{
    int64_t width = 0;
    int64_t height = 0;
    for (const TPoint& p : points) {
        // Added in 64 bits because the largest 32-bit coordinate plus one would overflow; the
        // return clamps the sum back to what QSize can hold.
        width = std::max<int64_t>(width, int64_t{p.X} + 1);
        height = std::max<int64_t>(height, int64_t{p.Y} + 1);
    }
    return QSize(int(std::min<int64_t>(width, INT32_MAX)), int(std::min<int64_t>(height, INT32_MAX)));
}

// Strips names, roles and labels, for the size calculations that need the points alone.
QList<QList<TPoint>> PointsOf(const QList<TNamedOutline>& outlines)
{
    QList<QList<TPoint>> points;
    points.reserve(outlines.size());
    for (const TNamedOutline& o : outlines)
        points << o.points;
    return points;
}

std::pair<int64_t, int64_t> OutlinesReach(const QList<QList<TPoint>>& outlines, QSize stated)
{
    // With a picture stated, a point may lie on its far edges (a traced
    // outline's corner); without, the picture a writer states is the
    // points' bounding box, one past the largest coordinates.
    const bool given = stated.isValid() && !stated.isEmpty();
    // Starting from the stated size means the result never falls below it. For a picture 100 wide,
    // a point at x = 100 leaves the width 100 and one at x = 120 makes it 120; with no picture
    // stated, x = 120 gives 121.
    int64_t width = given ? stated.width() : 0;
    int64_t height = given ? stated.height() : 0;
    const int past = given ? 0 : 1;
    for (const QList<TPoint>& points : outlines)
        for (const TPoint& p : points) {
            width = std::max<int64_t>(width, int64_t{p.X} + past);
            height = std::max<int64_t>(height, int64_t{p.Y} + past);
        }
    return {width, height};
}

// Settles the size a file will state, and throws when the points or the stated size go past the
// picture limits. Called with no outlines it checks the stated size alone, as the SVG branches do.
QSize WrittenPictureSize(const QList<QList<TPoint>>& outlines, QSize stated)
{
    const auto [width, height] = OutlinesReach(outlines, stated);
    if (!PictureSizeInRange(double(width), double(height)))
        throw ZavikError(QStringLiteral("De punten reiken verder dan een afbeelding: %1").arg(PictureSizeTooLarge(double(width), double(height), false)),
                         QStringLiteral("the points reach beyond a picture: %1").arg(PictureSizeTooLarge(double(width), double(height), true)));
    // The reach serves only as a check when a picture is stated: the stated size is returned as it
    // came, even if a point lies beyond it. The points' own extent becomes the size only without
    // one.
    return stated.isValid() && !stated.isEmpty() ? stated : QSize(int(width), int(height));
}

// Writes one outline without a name of its own, as "Punten". WriteC and WriteQt also take its text
// and put another name in it by searching for the literal start of the declaration, so a change to
// the C or Qt wording here must be made there too.
QString WriteOutline(TOutlineFormat format, const QList<TPoint>& points, QSize pictureSize)
{
    // The size a drawing states; the points too where a reader takes the
    // file back.
    if (format == TOutlineFormat::Svg)
        WrittenPictureSize({}, pictureSize);
    // Has to come before w and h are made, since these are the numbers the JSON states. Without a
    // picture, the points' bounding size takes its place.
    if (format == TOutlineFormat::Json)
        pictureSize = WrittenPictureSize({points}, pictureSize);
    QString out;
    const QString w = QString::number(pictureSize.width());
    const QString h = QString::number(pictureSize.height());
    switch (format) {
    case TOutlineFormat::C:
        // C has no array of length zero, so no points give no text at all. The Qt branch needs no
        // such exit, because an empty QPolygon is valid C++.
        if (points.isEmpty())
            return out;
        out = QStringLiteral("static const int Punten[%1][2] = {\n").arg(points.size());
        for (const TPoint& p : points)
            out += QStringLiteral("    {%1, %2},\n").arg(Number(p.X), Number(p.Y));
        out += QLatin1String("};\n");
        return out;
    case TOutlineFormat::Qt:
        out = QLatin1String("const QPolygon Punten{\n");
        for (const TPoint& p : points)
            out += QStringLiteral("    QPoint(%1, %2),\n").arg(Number(p.X), Number(p.Y));
        out += QLatin1String("};\n");
        return out;
    case TOutlineFormat::Svg: {
        QStringList pairs;
        for (const TPoint& p : points)
            pairs << Number(p.X) + u',' + Number(p.Y);
        // The viewBox equals the width and height, so one unit of the drawing is one pixel and the
        // coordinates go in unscaled. The three texts are filled in by a single arg call, which
        // lets %1 and %2 serve twice.
        out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">\n"
                             "  <polygon points=\"%3\"/>\n"
                             "</svg>\n")
                  .arg(w, h, pairs.join(u' '));
        return out;
    }
    case TOutlineFormat::Html: {
        out = QLatin1String("<map name=\"Punten\">\n");
        // Without points the map is still written, but empty, so that no area appears with an
        // empty coordinate list.
        if (!points.isEmpty()) {
            QStringList coords;
            for (const TPoint& p : points)
                coords << Number(p.X) << Number(p.Y);
            out += QStringLiteral("  <area shape=\"poly\" coords=\"%1\">\n").arg(coords.join(u','));
        }
        out += QLatin1String("</map>\n");
        return out;
    }
    case TOutlineFormat::Css: {
        if (points.isEmpty())
            return out;
        QStringList pairs;
        for (const TPoint& p : points)
            pairs << QStringLiteral("%1px %2px").arg(Number(p.X), Number(p.Y));
        return QStringLiteral("clip-path: polygon(%1);\n").arg(pairs.join(QLatin1String(", ")));
    }
    case TOutlineFormat::Json: {
        QStringList pairs;
        for (const TPoint& p : points)
            pairs << QStringLiteral("[%1, %2]").arg(Number(p.X), Number(p.Y));
        return QStringLiteral("{\"width\": %1, \"height\": %2, \"points\": [%3]}\n")
            .arg(w, h, pairs.join(QLatin1String(", ")));
    }
    case TOutlineFormat::Coco:
    case TOutlineFormat::Yolo:
    case TOutlineFormat::GeoJson:
    case TOutlineFormat::Labelme:
        // These writers take only named outlines, so the points are wrapped as one shape called
        // "Punten". The two empty fields leave the image path blank and set no pixel convention,
        // so the points are taken as the outline itself names them.
        return WriteInterchange(format, {TNamedOutline{QStringLiteral("Punten"), false, points}}, TInterchangeContext{pictureSize, {}, {}});
    case TOutlineFormat::Pascal:
        // As the Array TPoint list writes them, line ends included.
        for (qsizetype i = 0; i < points.size(); ++i) {
            // Two lines per point, X and then Y, under the same index, counted from 0.
            out += PlainXLine(int32_t(i), Number(points[i].X)) + QLatin1String("\r\n");
            out += PlainYLine(int32_t(i), Number(points[i].Y)) + QLatin1String("\r\n");
        }
        return out;
    }
    // Each enumerator handled above returns on its own, so only a value outside them gets here,
    // with an empty text.
    return out;
}

namespace {

// ParseOutlinesJson compares against these same two words, letter case included; changing one here
// makes earlier JSON files unreadable.
QString RoleText(bool hole)
{
    return hole ? QStringLiteral("Gat") : QStringLiteral("Vorm");
}

// "M1,2 L3,4 L5,6 Z": a subpath of an SVG path or a CSS path().
QString SubPath(const QList<TPoint>& points, QChar separator)
{
    // The first point moves the pen and the later ones draw lines; Z closes the figure, so the
    // first point is not repeated. The separator is a comma for SVG and a space for CSS. An empty
    // outline gives an empty string, with no stray Z.
    QString d;
    for (qsizetype i = 0; i < points.size(); ++i) {
        d += i == 0 ? QLatin1String("M") : QLatin1String(" L");
        d += Number(points[i].X) + separator + Number(points[i].Y);
    }
    if (!points.isEmpty())
        d += QLatin1String(" Z");
    return d;
}

// Writes an array per outline, then a table that lists them in order with count and role, so that
// C code can rebuild the region by walking the table.
QString WriteC(const QList<TNamedOutline>& outlines)
{
    QString out;
    QStringList rows;
    for (const TNamedOutline& o : outlines) {
        // C has no empty array: an outline without points is named only.
        if (o.points.isEmpty()) {
            out += QStringLiteral("/* %1: no points */\n").arg(o.name);
            continue;
        }
        // The single-outline text is reused with its name swapped: three points for Kop begin
        // "static const int Kop[3][2]". The bracket in the search text ties the replacement to the
        // declaration.
        out += WriteOutline(TOutlineFormat::C, o.points, QSize()).replace(QLatin1String("Punten["), o.name + u'[');
        // An outline without points has no array to point at, so it gets no row either. A hole Oog
        // of four points becomes {Oog, 4, 1}.
        rows << QStringLiteral("    {%1, %2, %3},\n").arg(o.name).arg(o.points.size()).arg(o.hole ? 1 : 0);
    }
    out += QStringLiteral("\n/* Every outline in order: its points, their count, and 1 when it cuts out of\n"
                          "   the region (a hole), 0 when it adds to it (a shape). */\n"
                          "struct ZavikOmtrek {\n"
                          "    const int (*punten)[2];\n"
                          "    int aantal;\n"
                          "    int gat;\n"
                          "};\n");
    // The struct is written regardless, but the table only with at least one row, again because C
    // allows no empty array.
    if (!rows.isEmpty())
        out += QStringLiteral("static const struct ZavikOmtrek Omtrekken[%1] = {\n%2};\n").arg(rows.size()).arg(rows.join(QString()));
    return out;
}

// Writes a polygon per outline and, gathered alongside in the same loop, one line of MaakRegio for
// each. The lines run in outline order, so a shape listed after a hole can fill part of it again.
QString WriteQt(const QList<TNamedOutline>& outlines)
{
    QString out;
    QString fold;
    for (const TNamedOutline& o : outlines) {
        out += WriteOutline(TOutlineFormat::Qt, o.points, QSize()).replace(QLatin1String("QPolygon Punten{"),
                                                                         QStringLiteral("QPolygon %1{").arg(o.name));
        // The winding rule makes an outline that crosses itself count as filled where its turns
        // run the same way, in line with the WINDING of the Pascal export.
        fold += QStringLiteral("    regio = regio.%1(QRegion(%2, Qt::WindingFill));\n")
                    .arg(o.hole ? QLatin1String("subtracted") : QLatin1String("united"), o.name);
    }
    out += QStringLiteral("\n// The region of every outline in order: a shape added, a hole cut out.\n"
                          "QRegion MaakRegio()\n{\n    QRegion regio;\n%1    return regio;\n}\n")
               .arg(fold);
    return out;
}

QString WritePascal(const QList<TNamedOutline>& outlines)
{
    QString out;
    QStringList declarations;
    // The upper bound is the count less one, so three points give array[0..2]. An empty outline is
    // left out, as its bound would be -1. The declarations are written as a comment line above the
    // assignments, for the user to place.
    for (const TNamedOutline& o : outlines)
        if (!o.points.isEmpty())
            declarations << QStringLiteral("%1: array[0..%2] of TPoint;").arg(o.name).arg(o.points.size() - 1);
    out += QStringLiteral("// %1\r\n").arg(declarations.join(u' '));
    for (const TNamedOutline& o : outlines)
        for (qsizetype i = 0; i < o.points.size(); ++i) {
            out += PlainXLine(int32_t(i), int64_t{o.points[i].X}, o.name) + QLatin1String("\r\n");
            out += PlainYLine(int32_t(i), int64_t{o.points[i].Y}, o.name) + QLatin1String("\r\n");
        }
    // CombineRgn needs a destination region that already exists, so Result starts as an empty
    // rectangle before the first outline is combined into it.
    out += QLatin1String("\r\n// The region of every outline in order: a shape added, a hole cut out.\r\n"
                         "function MaakRegio: HRGN;\r\nvar\r\n  Deel: HRGN;\r\nbegin\r\n"
                         "  Result := CreateRectRgn(0, 0, 0, 0);\r\n");
    for (const TNamedOutline& o : outlines) {
        if (o.points.isEmpty())
            continue;
        // CombineRgn copies what it needs into Result, so each Deel can be deleted straight after.
        // Without that the generated function would leak a GDI handle for every outline.
        out += QStringLiteral("  Deel := CreatePolygonRgn(%1, Length(%1), WINDING);\r\n"
                              "  CombineRgn(Result, Result, Deel, %2);\r\n"
                              "  DeleteObject(Deel);\r\n")
                   .arg(o.name, o.hole ? QLatin1String("RGN_DIFF") : QLatin1String("RGN_OR"));
    }
    out += QLatin1String("end;\r\n");
    return out;
}

// Chooses between two drawings of the same region: a single even-odd path where that is exact, and
// otherwise a mask painted outline by outline.
QString WriteSvg(const QList<TNamedOutline>& outlines, QSize size)
{
    const QString w = QString::number(size.width());
    const QString h = QString::number(size.height());
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">\n")
                      .arg(w, h);
    // One path filled even-odd says the region where it covers exactly its
    // pixels; where it does not (a shape over a hole, shapes that overlap),
    // a mask paints each outline in order, white adding and black cutting.
    QList<QList<TPoint>> polygons;
    QList<TRegionPart> parts;
    for (const TNamedOutline& o : outlines) {
        polygons << o.points;
        parts << TRegionPart{o.points, o.hole};
    }
    // At least one pixel each way, so the comparison has a real rectangle to work in even when the
    // size is empty.
    const QRect picture(0, 0, std::max(size.width(), 1), std::max(size.height(), 1));
    // Compares the pixels of both readings. A hole wholly inside one shape is enclosed twice,
    // which is even and so empty, and both agree. Where two shapes overlap, even-odd leaves the
    // overlap empty while the fold keeps it, so they differ and the mask is used.
    const bool evenOddSays = TSpanRegion::FromPolygons(polygons, picture, true) == FoldRegion(parts, picture);
    if (evenOddSays) {
        QStringList subpaths;
        for (const TNamedOutline& o : outlines)
            if (!o.points.isEmpty())
                subpaths << SubPath(o.points, u',');
        out += QStringLiteral("  <path fill-rule=\"evenodd\" d=\"%1\"/>\n").arg(subpaths.join(u' '));
    } else {
        // With userSpaceOnUse the mask's box is measured in the drawing's own units; by default
        // these numbers would be read as fractions of the masked element's box.
        out += QStringLiteral("  <mask id=\"regio\" maskUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"%1\" height=\"%2\">\n").arg(w, h);
        for (const TNamedOutline& o : outlines)
            if (!o.points.isEmpty())
                out += QStringLiteral("    <path fill=\"%1\" d=\"%2\"/>\n")
                           .arg(o.hole ? QLatin1String("black") : QLatin1String("white"), SubPath(o.points, u','));
        // The rectangle covers the whole picture and shows only where the mask ended up white;
        // whatever no path painted stays hidden.
        out += QStringLiteral("  </mask>\n  <rect width=\"%1\" height=\"%2\" mask=\"url(#regio)\"/>\n").arg(w, h);
    }
    out += QLatin1String("</svg>\n");
    return out;
}

// Shapes become clickable areas with their name as alt text. Holes are kept as a remark with their
// coordinates, so the information survives in the file although the map itself still covers them.
QString WriteHtml(const QList<TNamedOutline>& outlines)
{
    QString out = QLatin1String("<map name=\"Regio\">\n");
    for (const TNamedOutline& o : outlines) {
        if (o.points.isEmpty())
            continue;
        QStringList coords;
        for (const TPoint& p : o.points)
            coords << Number(p.X) << Number(p.Y);
        if (o.hole)
            out += QStringLiteral("  <!-- %1 is a hole at %2: an image map cannot cut one out -->\n")
                       .arg(o.name, coords.join(u','));
        else
            out += QStringLiteral("  <area shape=\"poly\" coords=\"%1\" alt=\"%2\">\n").arg(coords.join(u','), o.name);
    }
    out += QLatin1String("</map>\n");
    return out;
}

// All outlines go into one path, where the even-odd rule leaves a hole inside a shape open because
// it is enclosed twice. With no points at all the result is empty, not a declaration with an empty
// path.
QString WriteCss(const QList<TNamedOutline>& outlines)
{
    QStringList subpaths;
    for (const TNamedOutline& o : outlines)
        if (!o.points.isEmpty())
            subpaths << SubPath(o.points, u' ');
    if (subpaths.isEmpty())
        return QString();
    return QStringLiteral("clip-path: path(evenodd, \"%1\");\n").arg(subpaths.join(u' '));
}

// Writes the form with an "outlines" list that ParseOutlinesJson reads back. Names go between
// quotes without escaping, so they must be ones IsOutlineName accepts; labels are free text and
// are escaped.
QString WriteJson(const QList<TNamedOutline>& outlines, QSize size)
{
    QStringList entries;
    for (const TNamedOutline& o : outlines) {
        QStringList pairs;
        for (const TPoint& p : o.points)
            pairs << QStringLiteral("[%1, %2]").arg(Number(p.X), Number(p.Y));
        // A label (free text) only where there is one, written as JSON
        // writes a string.
        const QString label = o.label.isEmpty()
            ? QString()
            : QStringLiteral(", \"label\": %1")
                  .arg(QString::fromUtf8(QJsonDocument(QJsonArray{o.label}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
        // What the points name only where they are corners, as a work file
        // says it: a clicked outline writes what it wrote before.
        entries << QStringLiteral("{\"name\": \"%1\"%4, \"role\": \"%2\"%5, \"points\": [%3]}")
                       .arg(o.name, RoleText(o.hole), pairs.join(QLatin1String(", ")), label,
                            o.corners ? QStringLiteral(", \"points name\": \"corners\"") : QString());
    }
    // The entries must be filled in last: chained arg calls search the text anew each time, and a
    // label holding "%2" would otherwise be taken for the place of the height.
    return QStringLiteral("{\"width\": %1, \"height\": %2, \"outlines\": [%3]}\n")
        .arg(size.width())
        .arg(size.height())
        .arg(entries.join(QLatin1String(", ")));
}

} // namespace

// Says whether a name can stand as an identifier in all the code exports at once, so the same
// outlines can go to any format without renaming. ParseOutlinesJson refuses a file with a name
// that fails here.
bool IsOutlineName(const QString& name)
{
    if (!IsPascalIdentifier(name))
        return false;
    // C and C++ words Pascal leaves free (C reads letter case); the names the
    // exports write, which Pascal reads in any case.
    static const QStringList words{
        "alignas", "alignof", "auto", "bool", "break", "catch", "char", "char8_t", "char16_t", "char32_t",
        "concept", "consteval", "constexpr", "constinit", "const_cast", "continue", "co_await", "co_return",
        "co_yield", "decltype", "default", "delete", "double", "dynamic_cast", "enum", "explicit", "export",
        "extern", "false", "float", "friend", "int", "long", "mutable", "namespace", "new", "noexcept",
        "nullptr", "operator", "private", "protected", "public", "register", "reinterpret_cast", "requires",
        "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct", "switch",
        "template", "this", "thread_local", "throw", "true", "typedef", "typeid", "typename", "union",
        "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "restrict", "main", "regio"};
    // These are the identifiers the generated code declares or calls. An outline named Deel, for
    // one, would be hidden by the local variable of that name inside the Pascal MaakRegio. When a
    // writer starts using another identifier, it belongs in this list.
    static const QStringList written{
        "MaakRegio", "Deel", "Result", "CreateRectRgn", "CreatePolygonRgn", "CombineRgn", "DeleteObject",
        "Length", "WINDING", "RGN_OR", "RGN_DIFF", "HRGN", "TPoint", "QPolygon", "QRegion", "QPoint", "Qt",
        "ZavikOmtrek", "Omtrekken"};
    // The C and C++ words are compared by exact case and the written names in any case, so
    // "Static" passes the first test while "deel" fails the second.
    return !words.contains(name) && !written.contains(name, Qt::CaseInsensitive);
}

QString WriteOutlines(TOutlineFormat format, const QList<TNamedOutline>& outlines, QSize pictureSize)
{
    // One outline "Punten" as ever; in JSON only when it has nothing more
    // to say (a label, points on pixel corners), which that form has no room for.
    if (outlines.size() == 1 && outlines.front().name == QLatin1String("Punten") && !outlines.front().hole
        && (format != TOutlineFormat::Json || (outlines.front().label.isEmpty() && !outlines.front().corners)))
        return WriteOutline(format, outlines.front().points, pictureSize);
    if (format == TOutlineFormat::Svg)
        WrittenPictureSize({}, pictureSize);
    // The JSON writer states the size as given, so it is settled here over all outlines together;
    // one outline far out is enough to enlarge or refuse it when no picture is stated.
    if (format == TOutlineFormat::Json)
        pictureSize = WrittenPictureSize(PointsOf(outlines), pictureSize);
    switch (format) {
    case TOutlineFormat::C: return WriteC(outlines);
    case TOutlineFormat::Qt: return WriteQt(outlines);
    case TOutlineFormat::Svg: return WriteSvg(outlines, pictureSize);
    case TOutlineFormat::Html: return WriteHtml(outlines);
    case TOutlineFormat::Css: return WriteCss(outlines);
    case TOutlineFormat::Json: return WriteJson(outlines, pictureSize);
    case TOutlineFormat::Pascal: return WritePascal(outlines);
    case TOutlineFormat::Coco:
    case TOutlineFormat::Yolo:
    case TOutlineFormat::GeoJson:
    case TOutlineFormat::Labelme: return WriteInterchange(format, outlines, TInterchangeContext{pictureSize, {}, {}});
    }
    return QString();
}

namespace {

// Puts the same opening before each complaint in both languages. It never returns, which is why
// the checks below carry straight on with the value they tested.
[[noreturn]] void BadJson(const QString& dutch, const QString& english)
{
    throw ZavikError(QStringLiteral("Geen JSON van Zavik: %1").arg(dutch), QStringLiteral("no JSON of Zavik: %1").arg(english));
}

// A coordinate: a whole number within the range every reader of outlines
// takes.
int32_t Coordinate(const QJsonValue& v, const QString& where)
{
    const double d = v.toDouble(std::nan(""));
    // The tests come before the cast because turning a double outside the range of int32_t into
    // one is undefined. A value of 3.0 passes as 3, while 3.5 and the text "3" are refused.
    if (!v.isDouble() || !CoordinateInRange(d) || d != std::floor(d))
        BadJson(QStringLiteral("%1 is geen geheel getal van -%2 tot %2").arg(where).arg(ImportMaxCoordinate),
                QStringLiteral("%1 is no whole number from -%2 to %2").arg(where).arg(ImportMaxCoordinate));
    return int32_t(d);
}

// Reads a list of [x, y] pairs; `where` grows along the way, so a bad number is reported as, say,
// outlines[2].points[7][1]. A missing list arrives as an undefined value and is refused like any
// other non-list, while an empty list is accepted.
QList<TPoint> PointsOf(const QJsonValue& value, const QString& where)
{
    if (!value.isArray())
        BadJson(QStringLiteral("%1 is geen lijst van punten").arg(where), QStringLiteral("%1 is no list of points").arg(where));
    QList<TPoint> points;
    const QJsonArray array = value.toArray();
    points.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString at = QStringLiteral("%1[%2]").arg(where).arg(i);
        const QJsonValue p = array[i];
        if (!p.isArray() || p.toArray().size() != 2)
            BadJson(QStringLiteral("%1 is geen punt [x, y]").arg(at), QStringLiteral("%1 is no point [x, y]").arg(at));
        points.append(TPoint{Coordinate(p.toArray()[0], at + QLatin1String("[0]")),
                             Coordinate(p.toArray()[1], at + QLatin1String("[1]"))});
    }
    return points;
}

} // namespace

// Reads both JSON forms the writers make: a bare "points" list, returned as one shape "Punten", or
// a list of named outlines. The first fault found throws, with its place in the document. `size`
// may be null when the caller has no use for the picture size.
QList<TNamedOutline> ParseOutlinesJson(const QByteArray& json, QSize* size)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        BadJson(QStringLiteral("%1 bij teken %2").arg(error.errorString()).arg(error.offset),
                QStringLiteral("%1 at character %2").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        BadJson(QStringLiteral("het geheel is geen object"), QStringLiteral("the whole is no object"));
    const QJsonObject root = document.object();
    // A missing width or height counts as 0; the contains test is needed because Coordinate
    // refuses an undefined value.
    const QSize stated(root.contains(QLatin1String("width")) ? Coordinate(root[QLatin1String("width")], QStringLiteral("width")) : 0,
                       root.contains(QLatin1String("height")) ? Coordinate(root[QLatin1String("height")], QStringLiteral("height")) : 0);
    if (!PictureSizeInRange(stated.width(), stated.height()))
        BadJson(QStringLiteral("width en height: %1").arg(PictureSizeTooLarge(stated.width(), stated.height(), false)),
                QStringLiteral("width and height: %1").arg(PictureSizeTooLarge(stated.width(), stated.height(), true)));
    // Set before any point is read, so it may already hold the file's size when a later check
    // throws.
    if (size)
        *size = stated;
    // A file with both keys is read by its "points" alone, and its "outlines" are not looked at.
    if (root.contains(QLatin1String("points")))
        return {TNamedOutline{QStringLiteral("Punten"), false, PointsOf(root[QLatin1String("points")], QStringLiteral("points"))}};
    const QJsonValue list = root[QLatin1String("outlines")];
    if (!list.isArray())
        BadJson(QStringLiteral("\"points\" of \"outlines\" ontbreekt"), QStringLiteral("\"points\" or \"outlines\" is missing"));
    QList<TNamedOutline> outlines;
    QStringList names;
    const QJsonArray array = list.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString where = QStringLiteral("outlines[%1]").arg(i);
        const QJsonObject o = array[i].toObject();
        const QString name = o[QLatin1String("name")].toString();
        const QString role = o[QLatin1String("role")].toString();
        // An entry that is no object was turned into an empty one above, which is harmless since
        // nothing of it is used before this test refuses it.
        if (!array[i].isObject() || !IsOutlineName(name))
            BadJson(QStringLiteral("%1.name kan geen omtrek noemen").arg(where),
                    QStringLiteral("%1.name cannot name an outline").arg(where));
        // Compared without regard to case because Pascal sees Kop and kop as one identifier. The
        // name joins the list only after this test, so an entry cannot clash with itself.
        if (names.contains(name, Qt::CaseInsensitive))
            BadJson(QStringLiteral("%1.name \"%2\" komt twee keer voor").arg(where, name),
                    QStringLiteral("%1.name \"%2\" comes twice").arg(where, name));
        if (role != QLatin1String("Vorm") && role != QLatin1String("Gat"))
            BadJson(QStringLiteral("%1.role is geen \"Vorm\" of \"Gat\"").arg(where),
                    QStringLiteral("%1.role is neither \"Vorm\" nor \"Gat\"").arg(where));
        names << name;
        // A label may be absent, which reads back as an empty one, but an explicit null is neither
        // absent nor text and is refused.
        const QJsonValue label = o.value(QLatin1String("label"));
        if (!label.isUndefined() && !label.isString())
            BadJson(QStringLiteral("%1.label is geen tekst").arg(where), QStringLiteral("%1.label is no text").arg(where));
        // Absent means pixels, which is why the writer mentions this key only for corners; other
        // values are refused instead of being taken for one of the two.
        const QJsonValue pointsName = o.value(QLatin1String("points name"));
        if (!pointsName.isUndefined() && pointsName != QLatin1String("corners") && pointsName != QLatin1String("pixels"))
            BadJson(QStringLiteral("%1.points name is geen \"corners\" of \"pixels\"").arg(where),
                    QStringLiteral("%1.points name is neither \"corners\" nor \"pixels\"").arg(where));
        outlines.append(TNamedOutline{name, role == QLatin1String("Gat"), PointsOf(o[QLatin1String("points")], where + QLatin1String(".points")),
                                      false, label.toString(), pointsName == QLatin1String("corners")});
    }
    return outlines;
}
