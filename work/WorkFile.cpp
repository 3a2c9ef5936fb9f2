#include "work/WorkFile.h"

#include "document/Bitmap.h"
#include "document/ZavikError.h"
#include "exchange/JsonChecks.h"
#include "exchange/OutlineExport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QHash>
#include <cmath>

namespace {

const QLatin1String FormatName("Zavik werk");
// Integers a JSON number holds exactly.
constexpr double MaxExact = 9007199254740992.0; // 2^53
constexpr int OffsetLimit = 500;                // as the origin fields allow
constexpr int BlankLimit = 1000;                // as the new bitmap's fields allow
constexpr int ZoomPercents[] = {100, 200, 300, 400, 600, 800};

QString ColorText(TColor c)
{
    // #rrggbb, as people write colours; the program keeps them as 0x00BBGGRR.
    return QStringLiteral("#%1%2%3")
        .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(c >> 8 & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(c >> 16 & 0xFF, 2, 16, QLatin1Char('0'));
}

QJsonObject PenObject(const TPen& pen, bool drawn, uint64_t order)
{
    QJsonObject o;
    o[QLatin1String("color")] = ColorText(pen.color);
    o[QLatin1String("width")] = pen.width;
    o[QLatin1String("drawn")] = drawn;
    o[QLatin1String("order")] = double(order);
    return o;
}

[[noreturn]] void Bad(const QString& dutch, const QString& english)
{
    throw ZavikError(QStringLiteral("Geen bruikbaar werkbestand: %1").arg(dutch),
                     QStringLiteral("Not a usable work file: %1").arg(english));
}

// Reading with every value's type and range checked; `where` names the
// value as a path into the document (outlines[2].points[7].x).
class TReader : public TJsonChecks<Bad> {
public:
    static double integer(const QJsonValue& v, const QString& where, double min, double max)
    {
        const double d = v.toDouble();
        if (!v.isDouble() || !std::isfinite(d) || d != std::floor(d))
            Bad(QStringLiteral("%1 is geen geheel getal").arg(where), QStringLiteral("%1 is no whole number").arg(where));
        if (d < min || d > max)
            Bad(QStringLiteral("%1 ligt buiten %2..%3").arg(where).arg(min, 0, 'f', 0).arg(max, 0, 'f', 0),
                QStringLiteral("%1 lies outside %2..%3").arg(where).arg(min, 0, 'f', 0).arg(max, 0, 'f', 0));
        return d;
    }
    static bool boolean(const QJsonValue& v, const QString& where)
    {
        if (!v.isBool())
            Bad(QStringLiteral("%1 is geen true of false").arg(where), QStringLiteral("%1 is neither true nor false").arg(where));
        return v.toBool();
    }
    static QString string(const QJsonValue& v, const QString& where)
    {
        if (!v.isString())
            Bad(QStringLiteral("%1 is geen tekst").arg(where), QStringLiteral("%1 is no text").arg(where));
        return v.toString();
    }
    static TColor color(const QJsonValue& v, const QString& where)
    {
        const QString text = string(v, where);
        bool ok = text.size() == 7 && text.startsWith(u'#');
        const uint rgb = ok ? text.mid(1).toUInt(&ok, 16) : 0;
        for (qsizetype i = 1; ok && i < text.size(); ++i)
            ok = std::isxdigit(text[i].unicode() < 128 ? int(text[i].unicode()) : 0);
        if (!ok)
            Bad(QStringLiteral("%1 is geen kleur #rrggbb").arg(where), QStringLiteral("%1 is no colour #rrggbb").arg(where));
        return TColor(rgb >> 16 & 0xFF) | TColor(rgb & 0xFF00) | TColor(rgb & 0xFF) << 16;
    }
    static TPen pen(const QJsonObject& o, const QString& where)
    {
        TPen p;
        p.color = color(member(o, where, "color"), join(where, "color"));
        p.width = int(integer(member(o, where, "width"), join(where, "width"), 1, 5));
        return p;
    }
};

} // namespace

QByteArray WriteWork(const TWork& work)
{
    QJsonObject root;
    root[QLatin1String("format")] = FormatName;
    root[QLatin1String("version")] = WorkFileVersion;

    QJsonObject picture;
    picture[QLatin1String("kind")] = work.blank ? QLatin1String("blank") : QLatin1String("file");
    picture[QLatin1String("width")] = work.width;
    picture[QLatin1String("height")] = work.height;
    if (!work.blank) {
        picture[QLatin1String("relativePath")] = work.relativePath;
        picture[QLatin1String("absolutePath")] = work.absolutePath;
        if (work.stamp.known()) {
            picture[QLatin1String("bytes")] = double(work.stamp.bytes);
            picture[QLatin1String("sha256")] = QString::fromLatin1(work.stamp.sha256.toHex());
        }
    }
    root[QLatin1String("picture")] = picture;

    QJsonObject view;
    view[QLatin1String("zoom")] = ZoomPercents[std::clamp(work.zoomIndex, 0, 5)];
    view[QLatin1String("originX")] = work.xOffset;
    view[QLatin1String("originY")] = work.yOffset;
    view[QLatin1String("edges")] = work.edgeRelative;
    view[QLatin1String("cross")] = work.cross;
    view[QLatin1String("lines")] = work.lineMode;
    view[QLatin1String("snapping")] = work.snapping;
    view[QLatin1String("penColor")] = work.penColorIndex;
    view[QLatin1String("penWidth")] = work.penWidthIndex;
    root[QLatin1String("view")] = view;

    root[QLatin1String("current")] = work.current;
    QJsonArray outlines;
    for (const TWorkOutline& o : work.outlines) {
        QJsonObject outline;
        outline[QLatin1String("name")] = o.name;
        outline[QLatin1String("role")] = o.hole ? QLatin1String("Gat") : QLatin1String("Vorm");
        outline[QLatin1String("closing")] =
            o.closing ? QJsonValue(PenObject(o.closing->pen, o.closing->drawn, o.closing->order)) : QJsonValue();
        QJsonArray points;
        for (const TOutlinePoint& p : o.points) {
            QJsonObject point = PenObject(p.pen, p.drawn, p.order);
            point[QLatin1String("x")] = p.at.X;
            point[QLatin1String("y")] = p.at.Y;
            point[QLatin1String("originX")] = p.xOffset;
            point[QLatin1String("originY")] = p.yOffset;
            point[QLatin1String("edges")] = p.edgeRelative;
            point[QLatin1String("share")] = double(p.share);
            points.append(point);
        }
        outline[QLatin1String("points")] = points;
        outline[QLatin1String("comma")] = o.commaText;
        outline[QLatin1String("assignment")] = o.assignmentText;
        outlines.append(outline);
    }
    root[QLatin1String("outlines")] = outlines;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

TWork ReadWork(const QByteArray& json)
{
    using R = TReader;
    const QJsonObject root = R::document(json, WorkFileMaxBytes);
    if (root.value(QLatin1String("format")) != QJsonValue(FormatName))
        Bad(QStringLiteral("format is niet \"%1\"").arg(FormatName), QStringLiteral("format is not \"%1\"").arg(FormatName));
    const QJsonValue versionValue = R::member(root, QString(), "version");
    const double version = R::integer(versionValue, QStringLiteral("version"), 1, MaxExact);
    if (version > WorkFileVersion)
        throw ZavikError(
            QStringLiteral("Dit werk is opgeslagen door een nieuwere Zavik (werkbestand versie %1); deze leest tot versie %2")
                .arg(version, 0, 'f', 0)
                .arg(WorkFileVersion),
            QStringLiteral("The work was saved by a newer Zavik (work file version %1); this one reads up to version %2")
                .arg(version, 0, 'f', 0)
                .arg(WorkFileVersion));

    TWork work;
    const QJsonObject picture = R::object(R::member(root, QString(), "picture"), QStringLiteral("picture"));
    const QString kind = R::string(R::member(picture, QStringLiteral("picture"), "kind"), QStringLiteral("picture.kind"));
    if (kind != QLatin1String("blank") && kind != QLatin1String("file"))
        Bad(QStringLiteral("picture.kind is geen \"blank\" of \"file\""), QStringLiteral("picture.kind is neither \"blank\" nor \"file\""));
    work.blank = kind == QLatin1String("blank");
    const double sideLimit = work.blank ? BlankLimit : double(MaxBitmapPixels);
    work.width = int32_t(R::integer(R::member(picture, QStringLiteral("picture"), "width"), QStringLiteral("picture.width"), 1, sideLimit));
    work.height = int32_t(R::integer(R::member(picture, QStringLiteral("picture"), "height"), QStringLiteral("picture.height"), 1, sideLimit));
    if (int64_t{work.width} * work.height > MaxBitmapPixels)
        Bad(QStringLiteral("picture is groter dan %1 pixels").arg(MaxBitmapPixels),
            QStringLiteral("picture is larger than %1 pixels").arg(MaxBitmapPixels));
    if (!work.blank) {
        work.relativePath = R::string(R::member(picture, QStringLiteral("picture"), "relativePath"), QStringLiteral("picture.relativePath"));
        work.absolutePath = R::string(R::member(picture, QStringLiteral("picture"), "absolutePath"), QStringLiteral("picture.absolutePath"));
        if (work.relativePath.isEmpty() && work.absolutePath.isEmpty())
            Bad(QStringLiteral("picture noemt geen bestand"), QStringLiteral("picture names no file"));
        if (work.relativePath.contains(QChar(0)) || work.absolutePath.contains(QChar(0)))
            Bad(QStringLiteral("picture noemt geen bestand"), QStringLiteral("picture names no file"));
        if (picture.contains(QLatin1String("bytes")) || picture.contains(QLatin1String("sha256"))) {
            work.stamp.bytes = qint64(R::integer(R::member(picture, QStringLiteral("picture"), "bytes"), QStringLiteral("picture.bytes"), 0, MaxExact));
            const QString hex = R::string(R::member(picture, QStringLiteral("picture"), "sha256"), QStringLiteral("picture.sha256"));
            const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
            if (hex.size() != 64 || bytes.size() != 32 || QString::fromLatin1(bytes.toHex()) != hex.toLower())
                Bad(QStringLiteral("picture.sha256 is geen SHA-256 in 64 hexadecimale cijfers"),
                    QStringLiteral("picture.sha256 is no SHA-256 in 64 hexadecimal digits"));
            work.stamp.sha256 = bytes;
        }
    }

    const QJsonObject view = R::object(R::member(root, QString(), "view"), QStringLiteral("view"));
    const QString v = QStringLiteral("view");
    const int zoom = int(R::integer(R::member(view, v, "zoom"), QStringLiteral("view.zoom"), 100, 800));
    const auto zoomAt = std::find(std::begin(ZoomPercents), std::end(ZoomPercents), zoom);
    if (zoomAt == std::end(ZoomPercents))
        Bad(QStringLiteral("view.zoom is geen 100, 200, 300, 400, 600 of 800"),
            QStringLiteral("view.zoom is none of 100, 200, 300, 400, 600, 800"));
    work.zoomIndex = int(zoomAt - std::begin(ZoomPercents));
    work.xOffset = int32_t(R::integer(R::member(view, v, "originX"), QStringLiteral("view.originX"), -OffsetLimit, OffsetLimit));
    work.yOffset = int32_t(R::integer(R::member(view, v, "originY"), QStringLiteral("view.originY"), -OffsetLimit, OffsetLimit));
    work.edgeRelative = R::boolean(R::member(view, v, "edges"), QStringLiteral("view.edges"));
    work.cross = R::boolean(R::member(view, v, "cross"), QStringLiteral("view.cross"));
    work.lineMode = R::boolean(R::member(view, v, "lines"), QStringLiteral("view.lines"));
    work.snapping = R::boolean(R::member(view, v, "snapping"), QStringLiteral("view.snapping"));
    work.penColorIndex = int(R::integer(R::member(view, v, "penColor"), QStringLiteral("view.penColor"), 0, 15));
    work.penWidthIndex = int(R::integer(R::member(view, v, "penWidth"), QStringLiteral("view.penWidth"), 0, 4));

    const QJsonArray outlines = R::array(R::member(root, QString(), "outlines"), QStringLiteral("outlines"));
    if (outlines.isEmpty() || outlines.size() > WorkFileMaxOutlines)
        Bad(QStringLiteral("outlines houdt 1 tot %1 omtrekken").arg(WorkFileMaxOutlines),
            QStringLiteral("outlines holds 1 to %1 outlines").arg(WorkFileMaxOutlines));
    // The counts first: nothing is built for a file that claims too much.
    qint64 total = 0;
    for (qsizetype i = 0; i < outlines.size(); ++i) {
        const QJsonValue points = outlines[i].toObject().value(QLatin1String("points"));
        total += points.isArray() ? points.toArray().size() : 0;
    }
    if (total > WorkFileMaxPoints)
        Bad(QStringLiteral("meer dan %1 punten").arg(WorkFileMaxPoints), QStringLiteral("more than %1 points").arg(WorkFileMaxPoints));
    work.current = int(R::integer(R::member(root, QString(), "current"), QStringLiteral("current"), 0, double(outlines.size() - 1)));

    QSet<QString> names;
    // A shared point is one point: every holder has it at the same place.
    QHash<uint64_t, TPoint> shared;
    work.outlines.reserve(size_t(outlines.size()));
    for (qsizetype i = 0; i < outlines.size(); ++i) {
        const QString where = QStringLiteral("outlines[%1]").arg(i);
        const QJsonObject o = R::object(outlines[i], where);
        TWorkOutline outline;
        outline.name = R::string(R::member(o, where, "name"), where + QLatin1String(".name"));
        if (outline.name.size() > WorkFileMaxNameLength || !IsOutlineName(outline.name))
            Bad(QStringLiteral("%1.name kan geen omtrek noemen").arg(where), QStringLiteral("%1.name cannot name an outline").arg(where));
        if (names.contains(outline.name.toLower()))
            Bad(QStringLiteral("%1.name \"%2\" komt twee keer voor").arg(where, outline.name),
                QStringLiteral("%1.name \"%2\" comes twice").arg(where, outline.name));
        names.insert(outline.name.toLower());
        const QString role = R::string(R::member(o, where, "role"), where + QLatin1String(".role"));
        if (role != QLatin1String("Vorm") && role != QLatin1String("Gat"))
            Bad(QStringLiteral("%1.role is geen \"Vorm\" of \"Gat\"").arg(where),
                QStringLiteral("%1.role is neither \"Vorm\" nor \"Gat\"").arg(where));
        outline.hole = role == QLatin1String("Gat");
        const QJsonValue closing = R::member(o, where, "closing");
        if (!closing.isNull()) {
            const QString at = where + QLatin1String(".closing");
            const QJsonObject c = R::object(closing, at);
            TClosing closed;
            closed.pen = R::pen(c, at);
            closed.drawn = R::boolean(R::member(c, at, "drawn"), at + QLatin1String(".drawn"));
            closed.order = uint64_t(R::integer(R::member(c, at, "order"), at + QLatin1String(".order"), 0, MaxExact));
            outline.closing = closed;
        }
        const QJsonArray points = R::array(R::member(o, where, "points"), where + QLatin1String(".points"));
        outline.points.reserve(size_t(points.size()));
        for (qsizetype k = 0; k < points.size(); ++k) {
            const QString at = QStringLiteral("%1.points[%2]").arg(where).arg(k);
            const QJsonObject p = R::object(points[k], at);
            TOutlinePoint point;
            point.at.X = int32_t(R::integer(R::member(p, at, "x"), at + QLatin1String(".x"), 0, work.width));
            point.at.Y = int32_t(R::integer(R::member(p, at, "y"), at + QLatin1String(".y"), 0, work.height));
            point.xOffset = int32_t(R::integer(R::member(p, at, "originX"), at + QLatin1String(".originX"), -OffsetLimit, OffsetLimit));
            point.yOffset = int32_t(R::integer(R::member(p, at, "originY"), at + QLatin1String(".originY"), -OffsetLimit, OffsetLimit));
            point.edgeRelative = R::boolean(R::member(p, at, "edges"), at + QLatin1String(".edges"));
            point.pen = R::pen(p, at);
            point.drawn = R::boolean(R::member(p, at, "drawn"), at + QLatin1String(".drawn"));
            point.order = uint64_t(R::integer(R::member(p, at, "order"), at + QLatin1String(".order"), 0, MaxExact));
            point.share = uint64_t(R::integer(R::member(p, at, "share"), at + QLatin1String(".share"), 0, MaxExact));
            if (point.share != 0) {
                const auto it = shared.constFind(point.share);
                if (it == shared.constEnd())
                    shared.insert(point.share, point.at);
                else if (!(*it == point.at))
                    Bad(QStringLiteral("%1.share deelt een punt dat elders ligt").arg(at),
                        QStringLiteral("%1.share shares a point that lies elsewhere").arg(at));
            }
            outline.points.push_back(point);
        }
        outline.commaText = R::string(R::member(o, where, "comma"), where + QLatin1String(".comma"));
        outline.assignmentText = R::string(R::member(o, where, "assignment"), where + QLatin1String(".assignment"));
        work.outlines.push_back(std::move(outline));
    }
    return work;
}
