/*
 * Turns an outline typed as lines of "x,y" into points, and points into source text for one of
 * seven formats. Text goes through ParseCommaList, which either returns the whole list or throws;
 * WriteOutline then builds the complete output as one string and leaves saving it to the caller.
 * BoundingSize can supply the picture size WriteOutline needs when there is no picture. One
 * constant table ties each format to its name, menu caption and save filter, and the lookups
 * search it. Nothing here changes shared state, so the functions do not depend on earlier calls.
 */
#include "outline/OutlineExport.h"

#include "document/ZavikError.h"
#include "outline/CoordinateText.h"

#include <QStringList>
#include <algorithm>

namespace {

// The order matters twice: callers get the list in this order, and the first entry is the fallback
// of OutlineFormatInfo. A new format needs a row here and a case in WriteOutline.
const QList<TOutlineFormatInfo> Formats{
    {TOutlineFormat::C, "c", "C-array", "C-bestanden|*.c;*.h"},
    {TOutlineFormat::Qt, "qt", "Qt (QPolygon)", "C++-bestanden|*.cpp;*.h"},
    {TOutlineFormat::Svg, "svg", "SVG-tekening", "SVG-bestanden|*.svg"},
    {TOutlineFormat::Html, "html", "HTML-imagemap", "HTML-bestanden|*.html;*.htm"},
    {TOutlineFormat::Css, "css", "CSS clip-path", "CSS-bestanden|*.css"},
    {TOutlineFormat::Json, "json", "JSON", "JSON-bestanden|*.json"},
    {TOutlineFormat::Pascal, "pascal", "Pascal (Array TPoint)", "PAS-bestanden|*.pas"},
};

// QString::number ignores the user's locale, so no thousands separators end up in the generated
// code.
QString Number(int32_t n)
{
    return QString::number(n);
}

} // namespace

const QList<TOutlineFormatInfo>& OutlineFormats()
{
    return Formats;
}

// The match is exact and case-sensitive: "svg" is found, "SVG" gives nullopt.
std::optional<TOutlineFormat> OutlineFormatNamed(const QString& name)
{
    for (const TOutlineFormatInfo& info : Formats)
        if (name == QLatin1String(info.name))
            return info.format;
    return std::nullopt;
}

const TOutlineFormatInfo& OutlineFormatInfo(TOutlineFormat format)
{
    for (const TOutlineFormatInfo& info : Formats)
        if (info.format == format)
            return info;
    // Reached only for a value without a row in the table; the reference must point at something,
    // so the first row serves.
    return Formats.front();
}

QString ShownLine(const QString& line)
{
    // At most 80 characters of it, control characters written out, so that
    // a megabyte on one line or an escape sequence never reaches a terminal
    // or a message box as it is.
    constexpr qsizetype Longest = 80;
    QString shown;
    // The limit counts characters read, not written: 80 escape characters come out as 320, each as
    // \x1b.
    for (qsizetype i = 0; i < line.size() && i < Longest; ++i) {
        const char16_t c = line[i].unicode();
        if (c == u'\t')
            shown += QLatin1String("\\t");
        else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            shown += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
        else
            shown += QChar(c);
    }
    if (line.size() > Longest)
        shown += QChar(0x2026); // …
    return shown;
}

QList<TPoint> ParseCommaList(const QString& text)
{
    QList<TPoint> points;
    // Lines end in CR LF, LF or CR alone.
    const QStringList lines = QString(text)
                                  .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                  .replace(u'\r', u'\n')
                                  .split(u'\n');
    // Blank lines are skipped but still counted, so i + 1 is the line number the user sees.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.trimmed().isEmpty())
            continue;
        const QStringList parts = line.split(u',');
        // Anything but exactly two parts leaves both empty, so "1,2,3" fails as a whole instead of
        // losing its third number.
        const std::optional<int32_t> x = parts.size() == 2 ? ParseInteger(parts[0].trimmed()) : std::nullopt;
        const std::optional<int32_t> y = parts.size() == 2 ? ParseInteger(parts[1].trimmed()) : std::nullopt;
        // The line's text is filled in last, so a "%1" typed in it is not taken for a place
        // marker.
        if (!x || !y)
            throw ZavikError(QStringLiteral("Regel %1 is geen punt x,y: %2").arg(i + 1).arg(ShownLine(line)),
                             QStringLiteral("line %1 is no point x,y: %2").arg(i + 1).arg(ShownLine(line)));
        points.append(TPoint{*x, *y});
    }
    return points;
}

// Points (3,4) and (10,2) give 11 x 5. Negative coordinates never widen the box, and no points
// give 0 x 0. The sums are 64-bit because INT32_MAX + 1 would overflow; the result is capped at
// INT32_MAX.
QSize BoundingSize(const QList<TPoint>& points)
{
    int64_t width = 0;
    int64_t height = 0;
    for (const TPoint& p : points) {
        width = std::max<int64_t>(width, int64_t{p.X} + 1);
        height = std::max<int64_t>(height, int64_t{p.Y} + 1);
    }
    return QSize(int(std::min<int64_t>(width, INT32_MAX)), int(std::min<int64_t>(height, INT32_MAX)));
}

QString WriteOutline(TOutlineFormat format, const QList<TPoint>& points, QSize pictureSize)
{
    QString out;
    const QString w = QString::number(pictureSize.width());
    const QString h = QString::number(pictureSize.height());
    switch (format) {
    case TOutlineFormat::C:
        if (points.isEmpty())
            return out;
        out = QStringLiteral("static const int Punten[%1][2] = {\n").arg(points.size());
        // C and C++ allow a comma after the last element, so the last point needs no special case.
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
        // %1 and %2 each occur twice; arg fills in every occurrence, which keeps the viewBox equal
        // to the size and one unit equal to one pixel.
        out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">\n"
                             "  <polygon points=\"%3\"/>\n"
                             "</svg>\n")
                  .arg(w, h, pairs.join(u' '));
        return out;
    }
    case TOutlineFormat::Html: {
        out = QLatin1String("<map name=\"Punten\">\n");
        if (!points.isEmpty()) {
            // Coordinates form one flat list here: (1,2) and (3,4) become "1,2,3,4".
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
        // Joined rather than ended with commas, since JSON forbids a trailing one; no points give
        // "points": [].
        QStringList pairs;
        for (const TPoint& p : points)
            pairs << QStringLiteral("[%1, %2]").arg(Number(p.X), Number(p.Y));
        return QStringLiteral("{\"width\": %1, \"height\": %2, \"points\": [%3]}\n")
            .arg(w, h, pairs.join(QLatin1String(", ")));
    }
    case TOutlineFormat::Pascal:
        // As the Array TPoint list writes them, line ends included.
        for (qsizetype i = 0; i < points.size(); ++i) {
            // Each point gives its X line, then its Y line, both with the same index counted from
            // 0.
            out += PlainXLine(int32_t(i), Number(points[i].X)) + QLatin1String("\r\n");
            out += PlainYLine(int32_t(i), Number(points[i].Y)) + QLatin1String("\r\n");
        }
        return out;
    }
    return out;
}
