#include "exchange/Interchange.h"

#include "document/ZavikError.h"
#include "exchange/JsonChecks.h"
#include "outline/MaskOutline.h"
#include "outline/RegionFold.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace {

// Coordinates as far as a picture can reach, and a little beyond.
constexpr double CoordinateLimit = 1 << 30;

double Written(int32_t v, TPixelConvention pixel)
{
    return pixel == TPixelConvention::Centre ? v + 0.5 : double(v);
}

QJsonArray PairOf(TPoint p, TPixelConvention pixel)
{
    return QJsonArray{Written(p.X, pixel), Written(p.Y, pixel)};
}

// Twice the signed area, positive when the points run counter-clockwise in
// axes with y up (as RFC 7946 and the shoelace formula count).
double TwiceArea(const QList<TPoint>& points)
{
    double sum = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const TPoint a = points[i];
        const TPoint b = points[(i + 1) % points.size()];
        sum += double(a.X) * b.Y - double(b.X) * a.Y;
    }
    return sum;
}

// The outlines' regions, each filled once when first asked for: a writer
// matches holes to shapes by them, and a fill is a pass over the picture.
class TRegions {
public:
    TRegions(const QList<TNamedOutline>& outlines, QSize size) : m_outlines(outlines), m_size(size), m_regions(size_t(outlines.size())) {}
    const TSpanRegion& of(int index)
    {
        std::optional<TSpanRegion>& r = m_regions[size_t(index)];
        if (!r)
            r = TSpanRegion::FromPolygon(m_outlines[index].points, QRect(QPoint(0, 0), m_size));
        return *r;
    }
    bool meet(int a, int b) { return !of(a).intersected(of(b)).isEmpty(); }
    // The holes after shape `index` that cut into it, in order.
    QList<int> holesOf(int index)
    {
        QList<int> holes;
        for (int k = index + 1; k < m_outlines.size(); ++k)
            if (m_outlines[k].hole && m_outlines[k].points.size() >= 3 && meet(index, k))
                holes << k;
        return holes;
    }
    // A hole belongs to the first shape before it that it cuts into; -1: none.
    int ownerOf(int hole)
    {
        for (int k = 0; k < hole; ++k)
            if (!m_outlines[k].hole && m_outlines[k].points.size() >= 3 && meet(k, hole))
                return k;
        return -1;
    }

private:
    const QList<TNamedOutline>& m_outlines;
    QSize m_size;
    std::vector<std::optional<TSpanRegion>> m_regions;
};

QSize SizeFor(const QList<TNamedOutline>& outlines, QSize given)
{
    if (given.isValid() && !given.isEmpty())
        return given;
    QList<TPoint> all;
    for (const TNamedOutline& o : outlines)
        all += o.points;
    return BoundingSize(all);
}

QString Json(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented));
}

QString WriteCoco(const QList<TNamedOutline>& outlines, const TInterchangeContext& c, TPixelConvention pixel)
{
    const QSize size = SizeFor(outlines, c.pictureSize);
    QJsonObject root;
    root[QLatin1String("info")] = QJsonObject{{QLatin1String("description"), QLatin1String("Zavik")},
                                              {QLatin1String("pixel"), PixelConventionName(pixel)}};
    root[QLatin1String("images")] = QJsonArray{QJsonObject{{QLatin1String("id"), 1},
                                                           {QLatin1String("file_name"), c.imagePath},
                                                           {QLatin1String("width"), size.width()},
                                                           {QLatin1String("height"), size.height()}}};
    QJsonArray categories;
    QJsonArray annotations;
    TRegions regions(outlines, size);
    int id = 0;
    for (int i = 0; i < outlines.size(); ++i) {
        const TNamedOutline& o = outlines[i];
        if (o.hole)
            continue;
        ++id;
        categories.append(QJsonObject{{QLatin1String("id"), id}, {QLatin1String("name"), o.name},
                                      {QLatin1String("supercategory"), QLatin1String("Vorm")}});
        QJsonObject a{{QLatin1String("id"), id}, {QLatin1String("image_id"), 1}, {QLatin1String("category_id"), id},
                      {QLatin1String("iscrowd"), 0}};
        const QList<int> holes = regions.holesOf(i);
        if (holes.isEmpty()) {
            QJsonArray polygon;
            double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
            for (const TPoint& p : o.points) {
                const double x = Written(p.X, pixel), y = Written(p.Y, pixel);
                polygon << x << y;
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
            a[QLatin1String("segmentation")] = QJsonArray{polygon};
            a[QLatin1String("area")] = std::abs(TwiceArea(o.points)) / 2;
            a[QLatin1String("bbox")] = o.points.isEmpty() ? QJsonArray{0, 0, 0, 0} : QJsonArray{x0, y0, x1 - x0, y1 - y0};
        } else {
            // The pixels Vorm bekijken shows for this shape, the holes cut
            // out, as the mask COCO can hold a hole in.
            TSpanRegion mask = regions.of(i);
            for (const int h : holes)
                mask = mask.subtracted(regions.of(h));
            QList<quint32> counts;
            bool inside = false;
            quint32 run = 0;
            int bx0 = size.width(), by0 = size.height(), bx1 = -1, by1 = -1;
            for (int x = 0; x < size.width(); ++x)
                for (int y = 0; y < size.height(); ++y) {
                    const bool in = mask.contains(x, y);
                    if (in) {
                        bx0 = std::min(bx0, x), by0 = std::min(by0, y), bx1 = std::max(bx1, x), by1 = std::max(by1, y);
                    }
                    if (in != inside) {
                        counts << run;
                        run = 0;
                        inside = in;
                    }
                    ++run;
                }
            counts << run;
            a[QLatin1String("segmentation")] = QJsonObject{
                {QLatin1String("size"), QJsonArray{size.height(), size.width()}},
                {QLatin1String("counts"), QString::fromLatin1(CocoRleString(counts))}};
            a[QLatin1String("area")] = double(mask.pixelCount());
            a[QLatin1String("bbox")] = bx1 < 0 ? QJsonArray{0, 0, 0, 0} : QJsonArray{bx0, by0, bx1 - bx0 + 1, by1 - by0 + 1};
        }
        annotations.append(a);
    }
    root[QLatin1String("categories")] = categories;
    root[QLatin1String("annotations")] = annotations;
    return Json(root);
}

QString WriteYolo(const QList<TNamedOutline>& outlines, const TInterchangeContext& c, TPixelConvention pixel)
{
    const QSize size = SizeFor(outlines, c.pictureSize);
    TRegions regions(outlines, size);
    QString out;
    int cls = 0;
    for (int i = 0; i < outlines.size(); ++i) {
        if (outlines[i].hole)
            continue;
        QList<TPoint> ring = outlines[i].points;
        // Each hole bridged from the shape's nearest corner to its own and
        // back: a cut of no width, as those tools' converters make one.
        for (const int h : regions.holesOf(i)) {
            const QList<TPoint>& hole = outlines[h].points;
            qsizetype bi = 0, bj = 0;
            double best = INFINITY;
            for (qsizetype a = 0; a < ring.size(); ++a)
                for (qsizetype b = 0; b < hole.size(); ++b) {
                    const double d = std::hypot(double(ring[a].X) - hole[b].X, double(ring[a].Y) - hole[b].Y);
                    if (d < best)
                        best = d, bi = a, bj = b;
                }
            QList<TPoint> bridged = ring.mid(0, bi + 1);
            for (qsizetype k = 0; k <= hole.size(); ++k)
                bridged << hole[(bj + k) % hole.size()];
            bridged += ring.mid(bi);
            ring = bridged;
        }
        out += QString::number(cls++);
        for (const TPoint& p : ring)
            out += QStringLiteral(" %1 %2")
                       .arg(Written(p.X, pixel) / size.width(), 0, 'f', 6)
                       .arg(Written(p.Y, pixel) / size.height(), 0, 'f', 6);
        out += u'\n';
    }
    return out;
}

QString WriteGeoJson(const QList<TNamedOutline>& outlines, const TInterchangeContext& c, TPixelConvention pixel)
{
    const QSize size = SizeFor(outlines, c.pictureSize);
    QJsonObject root{{QLatin1String("type"), QLatin1String("FeatureCollection")}};
    // A foreign member, as RFC 7946 allows: these are no longitudes and
    // latitudes but pixels of a picture, y growing downwards.
    root[QLatin1String("zavik")] = QJsonObject{
        {QLatin1String("coordinates"), QLatin1String("image pixels: x to the right, y downwards, from the picture's top-left corner")},
        {QLatin1String("pixel"), PixelConventionName(pixel)},
        {QLatin1String("width"), size.width()},
        {QLatin1String("height"), size.height()}};
    QJsonArray features;
    // Each hole's shape, found once.
    TRegions regions(outlines, size);
    std::vector<int> owner(size_t(outlines.size()), -1);
    for (int i = 0; i < outlines.size(); ++i)
        if (outlines[i].hole)
            owner[size_t(i)] = regions.ownerOf(i);
    // A ring closed, counter-clockwise (outer) or clockwise (inner) as the
    // numbers run; reversed when the outline ran the other way.
    const auto ringOf = [pixel](QList<TPoint> points, bool outer, bool* reversed) {
        *reversed = points.size() >= 3 && (TwiceArea(points) > 0) != outer;
        if (*reversed)
            std::reverse(points.begin(), points.end());
        QJsonArray ring;
        for (const TPoint& p : points)
            ring.append(PairOf(p, pixel));
        if (!points.isEmpty())
            ring.append(PairOf(points.front(), pixel));
        return ring;
    };
    for (int i = 0; i < outlines.size(); ++i) {
        if (owner[size_t(i)] >= 0)
            continue; // an inner ring of its shape's feature
        const TNamedOutline& o = outlines[i];
        bool reversed = false;
        QJsonArray rings{ringOf(o.points, !o.hole, &reversed)};
        QJsonArray reversals{reversed};
        QJsonArray holes;
        if (!o.hole)
            for (int k = i + 1; k < outlines.size(); ++k)
                if (owner[size_t(k)] == i) {
                    rings.append(ringOf(outlines[k].points, false, &reversed));
                    reversals.append(reversed);
                    holes.append(outlines[k].name);
                }
        QJsonObject properties{{QLatin1String("name"), o.name},
                               {QLatin1String("role"), o.hole ? QLatin1String("Gat") : QLatin1String("Vorm")},
                               {QLatin1String("holes"), holes},
                               {QLatin1String("reversed"), reversals}};
        features.append(QJsonObject{{QLatin1String("type"), QLatin1String("Feature")},
                                    {QLatin1String("properties"), properties},
                                    {QLatin1String("geometry"), QJsonObject{{QLatin1String("type"), QLatin1String("Polygon")},
                                                                            {QLatin1String("coordinates"), rings}}}});
    }
    root[QLatin1String("features")] = features;
    return Json(root);
}

QString WriteLabelme(const QList<TNamedOutline>& outlines, const TInterchangeContext& c, TPixelConvention pixel)
{
    const QSize size = SizeFor(outlines, c.pictureSize);
    QJsonArray shapes;
    for (const TNamedOutline& o : outlines) {
        QJsonArray points;
        for (const TPoint& p : o.points)
            points.append(PairOf(p, pixel));
        shapes.append(QJsonObject{{QLatin1String("label"), o.name},
                                  {QLatin1String("points"), points},
                                  {QLatin1String("group_id"), QJsonValue()},
                                  {QLatin1String("description"), QString()},
                                  {QLatin1String("shape_type"), QLatin1String("polygon")},
                                  {QLatin1String("flags"), QJsonObject{{QLatin1String("Gat"), o.hole}}}});
    }
    return Json(QJsonObject{{QLatin1String("version"), QLatin1String("5.2.1")},
                            {QLatin1String("flags"), QJsonObject()},
                            {QLatin1String("shapes"), shapes},
                            {QLatin1String("imagePath"), c.imagePath},
                            {QLatin1String("imageData"), QJsonValue()},
                            {QLatin1String("imageHeight"), size.height()},
                            {QLatin1String("imageWidth"), size.width()}});
}

// ---- Reading --------------------------------------------------------------

[[noreturn]] void Bad(const QString& dutch, const QString& english)
{
    throw ZavikError(QStringLiteral("Geen bruikbaar bestand met omtrekken: %1").arg(dutch),
                     QStringLiteral("Not a usable outlines file: %1").arg(english));
}

class TReader : public TJsonChecks<Bad> {
public:
    explicit TReader(TPixelConvention pixel) : m_pixel(pixel) {}

    static double number(const QJsonValue& v, const QString& where)
    {
        const double d = v.toDouble();
        if (!v.isDouble() || !std::isfinite(d) || std::abs(d) > CoordinateLimit)
            Bad(QStringLiteral("%1 is geen getal binnen bereik").arg(where), QStringLiteral("%1 is no number in range").arg(where));
        return d;
    }
    static int whole(const QJsonValue& v, const QString& where, int max)
    {
        const double d = number(v, where);
        if (d != std::floor(d) || d < 0 || d > max)
            Bad(QStringLiteral("%1 is geen geheel getal van 0 tot %2").arg(where).arg(max),
                QStringLiteral("%1 is no whole number from 0 to %2").arg(where).arg(max));
        return int(d);
    }
    // A coordinate as written back to the pixel it names: with corners, the
    // nearest corner; with centres, the pixel the point lies in (a hair's
    // breadth of rounding in the file never moves it to the one before).
    int32_t pixelOf(double v) const
    {
        return int32_t(m_pixel == TPixelConvention::Centre ? std::floor(v + 1e-6) : std::llround(v));
    }
    TPoint pair(const QJsonValue& v, const QString& where) const
    {
        const QJsonArray a = array(v, where);
        if (a.size() < 2)
            Bad(QStringLiteral("%1 is geen punt [x, y]").arg(where), QStringLiteral("%1 is no point [x, y]").arg(where));
        return TPoint{pixelOf(number(a[0], where + QLatin1String("[0]"))), pixelOf(number(a[1], where + QLatin1String("[1]")))};
    }
    void count(qsizetype points)
    {
        m_points += points;
        if (m_points > ImportMaxPoints)
            Bad(QStringLiteral("meer dan %1 punten").arg(ImportMaxPoints), QStringLiteral("more than %1 points").arg(ImportMaxPoints));
    }
    static void outlines(qsizetype n)
    {
        if (n > ImportMaxOutlines)
            Bad(QStringLiteral("meer dan %1 omtrekken").arg(ImportMaxOutlines),
                QStringLiteral("more than %1 outlines").arg(ImportMaxOutlines));
    }

private:
    TPixelConvention m_pixel;
    qint64 m_points = 0;
};

QSize SizeIn(const QJsonObject& o, const QString& where, const char* w, const char* h)
{
    return QSize(TReader::whole(TReader::member(o, where, w), TReader::join(where, w), 1 << 20),
                 TReader::whole(TReader::member(o, where, h), TReader::join(where, h), 1 << 20));
}

// The most pixels a mask read may have: a picture of 4,096 x 4,096 (its
// parts and gaps are labelled in 4 bytes a pixel each).
constexpr int64_t MaskMaxPixels = int64_t(1) << 24;

// COCO's run-length mask, compressed (a string, as pycocotools writes it)
// or not (a list of counts): runs of 0s and 1s by turns, 0s first, down the
// columns. Made row by row, as OutlinesOfMask reads it.
std::vector<uint8_t> MaskOfRle(const QJsonObject& rle, const QString& at, QSize* size)
{
    const QJsonArray hw = TReader::array(TReader::member(rle, at, "size"), at + QLatin1String(".size"));
    if (hw.size() != 2)
        Bad(QStringLiteral("%1.size is geen [hoogte, breedte]").arg(at), QStringLiteral("%1.size is no [height, width]").arg(at));
    const int h = TReader::whole(hw[0], at + QLatin1String(".size[0]"), 1 << 20);
    const int w = TReader::whole(hw[1], at + QLatin1String(".size[1]"), 1 << 20);
    if (int64_t{w} * h > MaskMaxPixels)
        Bad(QStringLiteral("%1 is een masker van meer dan %2 pixels").arg(at).arg(MaskMaxPixels),
            QStringLiteral("%1 is a mask of more than %2 pixels").arg(at).arg(MaskMaxPixels));
    const QJsonValue countsValue = TReader::member(rle, at, "counts");
    const QString where = at + QLatin1String(".counts");
    std::vector<int64_t> counts;
    if (countsValue.isString()) {
        // As the COCO API's rleFrString: groups of 5 bits plus 48, low first,
        // 0x20 when more follow, the last one's 0x10 its sign; from the third
        // count on, each the difference from the one two before.
        const QByteArray text = countsValue.toString().toLatin1();
        for (qsizetype p = 0; p < text.size();) {
            int64_t x = 0;
            int k = 0;
            for (bool more = true; more; ++k) {
                if (p >= text.size() || k >= 8 || text[p] < 48 || text[p] > 48 + 63)
                    Bad(QStringLiteral("%1 is geen RLE van COCO").arg(where), QStringLiteral("%1 is no COCO RLE").arg(where));
                const int64_t c = text[p++] - 48;
                x |= (c & 0x1f) << (5 * k);
                more = (c & 0x20) != 0;
                if (!more && (c & 0x10))
                    x |= int64_t(~uint64_t(0) << (5 * (k + 1)));
            }
            if (counts.size() > 2)
                x += counts[counts.size() - 2];
            counts.push_back(x);
            if (int64_t(counts.size()) > int64_t{w} * h + 1)
                break; // more runs than pixels: refused below
        }
    } else {
        const QJsonArray list = TReader::array(countsValue, where);
        if (list.size() > int64_t{w} * h + 1)
            Bad(QStringLiteral("%1 heeft meer lopen dan pixels").arg(where), QStringLiteral("%1 has more runs than pixels").arg(where));
        for (qsizetype i = 0; i < list.size(); ++i)
            counts.push_back(TReader::whole(list[i], QStringLiteral("%1[%2]").arg(where).arg(i), INT32_MAX));
    }
    std::vector<uint8_t> mask(size_t(w) * size_t(h), 0);
    int64_t at0 = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] < 0 || counts[i] > int64_t{w} * h - at0)
            Bad(QStringLiteral("%1 telt niet op tot %2 x %3 pixels").arg(where).arg(h).arg(w),
                QStringLiteral("%1 does not add up to %2 x %3 pixels").arg(where).arg(h).arg(w));
        if (i % 2 == 1)
            for (int64_t k = at0; k < at0 + counts[i]; ++k)
                mask[size_t(k % h) * size_t(w) + size_t(k / h)] = 1;
        at0 += counts[i];
    }
    if (at0 != int64_t{w} * h)
        Bad(QStringLiteral("%1 telt niet op tot %2 x %3 pixels").arg(where).arg(h).arg(w),
            QStringLiteral("%1 does not add up to %2 x %3 pixels").arg(where).arg(h).arg(w));
    *size = QSize(w, h);
    return mask;
}

TImportedOutlines ReadCoco(const QJsonObject& root, TReader& r)
{
    TImportedOutlines in;
    in.format = TOutlineFormat::Coco;
    const QJsonArray images = TReader::array(TReader::member(root, QString(), "images"), QStringLiteral("images"));
    if (!images.isEmpty())
        in.size = SizeIn(TReader::object(images[0], QStringLiteral("images[0]")), QStringLiteral("images[0]"), "width", "height");
    QHash<int, QString> names;
    if (root.contains(QLatin1String("categories"))) {
        const QJsonArray categories = TReader::array(root[QLatin1String("categories")], QStringLiteral("categories"));
        TReader::outlines(categories.size());
        for (qsizetype i = 0; i < categories.size(); ++i) {
            const QString at = QStringLiteral("categories[%1]").arg(i);
            const QJsonObject cat = TReader::object(categories[i], at);
            names.insert(TReader::whole(TReader::member(cat, at, "id"), at + QLatin1String(".id"), INT32_MAX),
                         TReader::member(cat, at, "name").toString());
        }
    }
    const QJsonArray annotations = TReader::array(TReader::member(root, QString(), "annotations"), QStringLiteral("annotations"));
    TReader::outlines(annotations.size());
    for (qsizetype i = 0; i < annotations.size(); ++i) {
        const QString at = QStringLiteral("annotations[%1]").arg(i);
        const QJsonObject a = TReader::object(annotations[i], at);
        const QJsonValue segmentation = TReader::member(a, at, "segmentation");
        const QString label = names.value(a.contains(QLatin1String("category_id"))
                                              ? TReader::whole(a[QLatin1String("category_id")], at + QLatin1String(".category_id"), INT32_MAX)
                                              : -1);
        if (segmentation.isObject()) {
            // A mask: its parts and their holes, traced along pixel corners.
            QSize maskSize;
            const std::vector<uint8_t> mask = MaskOfRle(segmentation.toObject(), at + QLatin1String(".segmentation"), &maskSize);
            const QList<TMaskOutline> traced = OutlinesOfMask(mask, maskSize, ImportMaxOutlines);
            if (traced.isEmpty() && std::find(mask.begin(), mask.end(), 1) != mask.end())
                Bad(QStringLiteral("%1.segmentation is een masker van meer dan %2 delen en gaten").arg(at).arg(ImportMaxOutlines),
                    QStringLiteral("%1.segmentation is a mask of more than %2 parts and holes").arg(at).arg(ImportMaxOutlines));
            for (const TMaskOutline& o : traced) {
                r.count(o.points.size());
                in.outlines << TNamedOutline{label, o.hole, o.points};
                TReader::outlines(in.outlines.size());
            }
            continue;
        }
        const QJsonArray polygons = TReader::array(segmentation, at + QLatin1String(".segmentation"));
        for (qsizetype k = 0; k < polygons.size(); ++k) {
            const QString pat = QStringLiteral("%1.segmentation[%2]").arg(at).arg(k);
            const QJsonArray flat = TReader::array(polygons[k], pat);
            if (flat.size() % 2 != 0)
                Bad(QStringLiteral("%1 heeft een oneven aantal getallen").arg(pat), QStringLiteral("%1 has an odd count of numbers").arg(pat));
            r.count(flat.size() / 2);
            TNamedOutline o;
            o.name = label;
            for (qsizetype j = 0; j + 1 < flat.size(); j += 2)
                o.points << TPoint{r.pixelOf(TReader::number(flat[j], QStringLiteral("%1[%2]").arg(pat).arg(j))),
                                   r.pixelOf(TReader::number(flat[j + 1], QStringLiteral("%1[%2]").arg(pat).arg(j + 1)))};
            in.outlines << o;
            TReader::outlines(in.outlines.size());
        }
    }
    return in;
}

TImportedOutlines ReadGeoJson(const QJsonObject& root, TReader& r)
{
    TImportedOutlines in;
    in.format = TOutlineFormat::GeoJson;
    if (root.value(QLatin1String("zavik")).isObject()) {
        const QJsonObject z = root[QLatin1String("zavik")].toObject();
        if (z.contains(QLatin1String("width")) && z.contains(QLatin1String("height")))
            in.size = SizeIn(z, QStringLiteral("zavik"), "width", "height");
    }
    const QJsonArray features = TReader::array(TReader::member(root, QString(), "features"), QStringLiteral("features"));
    TReader::outlines(features.size());
    for (qsizetype i = 0; i < features.size(); ++i) {
        const QString at = QStringLiteral("features[%1]").arg(i);
        const QJsonObject f = TReader::object(features[i], at);
        const QJsonObject geometry = TReader::object(TReader::member(f, at, "geometry"), at + QLatin1String(".geometry"));
        const QString type = geometry.value(QLatin1String("type")).toString();
        QJsonArray polygons;
        if (type == QLatin1String("Polygon"))
            polygons.append(TReader::member(geometry, at + QLatin1String(".geometry"), "coordinates"));
        else if (type == QLatin1String("MultiPolygon"))
            polygons = TReader::array(TReader::member(geometry, at + QLatin1String(".geometry"), "coordinates"),
                                      at + QLatin1String(".geometry.coordinates"));
        else
            Bad(QStringLiteral("%1.geometry is geen Polygon of MultiPolygon").arg(at),
                QStringLiteral("%1.geometry is neither Polygon nor MultiPolygon").arg(at));
        const QJsonObject properties = f.value(QLatin1String("properties")).toObject();
        const QJsonArray holeNames = properties.value(QLatin1String("holes")).toArray();
        const QJsonArray reversed = properties.value(QLatin1String("reversed")).toArray();
        const bool hole = properties.value(QLatin1String("role")).toString() == QLatin1String("Gat");
        for (qsizetype p = 0; p < polygons.size(); ++p) {
            const QString pat = QStringLiteral("%1.geometry.coordinates%2").arg(at, type == QLatin1String("Polygon") ? QString() : QStringLiteral("[%1]").arg(p));
            const QJsonArray rings = TReader::array(polygons[p], pat);
            TReader::outlines(in.outlines.size() + rings.size());
            for (qsizetype k = 0; k < rings.size(); ++k) {
                const QString rat = QStringLiteral("%1[%2]").arg(pat).arg(k);
                const QJsonArray ring = TReader::array(rings[k], rat);
                r.count(ring.size());
                TNamedOutline o;
                for (qsizetype j = 0; j < ring.size(); ++j)
                    o.points << r.pair(ring[j], QStringLiteral("%1[%2]").arg(rat).arg(j));
                if (o.points.size() >= 2 && o.points.front() == o.points.back())
                    o.points.removeLast(); // rings are closed; outlines close themselves
                if (reversed.at(k).toBool())
                    std::reverse(o.points.begin(), o.points.end());
                o.hole = k > 0 || hole;
                o.name = k == 0 ? properties.value(QLatin1String("name")).toString() : holeNames.at(k - 1).toString();
                in.outlines << o;
            }
        }
    }
    return in;
}

TImportedOutlines ReadLabelme(const QJsonObject& root, TReader& r)
{
    TImportedOutlines in;
    in.format = TOutlineFormat::Labelme;
    if (root.contains(QLatin1String("imageWidth")) && root.contains(QLatin1String("imageHeight")))
        in.size = SizeIn(root, QString(), "imageWidth", "imageHeight");
    const QJsonArray shapes = TReader::array(TReader::member(root, QString(), "shapes"), QStringLiteral("shapes"));
    TReader::outlines(shapes.size());
    for (qsizetype i = 0; i < shapes.size(); ++i) {
        const QString at = QStringLiteral("shapes[%1]").arg(i);
        const QJsonObject s = TReader::object(shapes[i], at);
        const QString type = s.value(QLatin1String("shape_type")).toString(QStringLiteral("polygon"));
        if (type != QLatin1String("polygon"))
            continue; // a rectangle, circle, line or point is no outline
        const QJsonArray points = TReader::array(TReader::member(s, at, "points"), at + QLatin1String(".points"));
        r.count(points.size());
        TNamedOutline o;
        o.name = s.value(QLatin1String("label")).toString();
        o.hole = s.value(QLatin1String("flags")).toObject().value(QLatin1String("Gat")).toBool();
        for (qsizetype j = 0; j < points.size(); ++j)
            o.points << r.pair(points[j], QStringLiteral("%1.points[%2]").arg(at).arg(j));
        in.outlines << o;
    }
    return in;
}

TImportedOutlines ReadYolo(const QString& text, QSize size, TReader& r)
{
    TImportedOutlines in;
    in.format = TOutlineFormat::Yolo;
    in.size = size;
    if (!size.isValid() || size.isEmpty())
        Bad(QStringLiteral("YOLO rekent in delen van de afbeelding; open eerst de afbeelding"),
            QStringLiteral("YOLO counts in fractions of the picture; its size is needed"));
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    TReader::outlines(lines.size() / 2);
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QStringList fields = lines[n].split(u' ', Qt::SkipEmptyParts);
        if (fields.isEmpty())
            continue;
        bool ok = false;
        const int cls = fields[0].toInt(&ok);
        if (!ok || cls < 0 || fields.size() % 2 != 1)
            Bad(QStringLiteral("regel %1 is geen \"klasse x1 y1 x2 y2 ...\": %2").arg(n + 1).arg(ShownLine(lines[n])),
                QStringLiteral("line %1 is no \"class x1 y1 x2 y2 ...\": %2").arg(n + 1).arg(ShownLine(lines[n])));
        r.count(fields.size() / 2);
        TNamedOutline o;
        o.name = QStringLiteral("Klasse%1").arg(cls);
        for (qsizetype j = 1; j + 1 < fields.size(); j += 2) {
            bool okx = false, oky = false;
            const double x = fields[j].toDouble(&okx), y = fields[j + 1].toDouble(&oky);
            if (!okx || !oky || !std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e6 || std::abs(y) > 1e6)
                Bad(QStringLiteral("regel %1 heeft een getal dat er geen is: %2").arg(n + 1).arg(ShownLine(lines[n])),
                    QStringLiteral("line %1 has a number that is none: %2").arg(n + 1).arg(ShownLine(lines[n])));
            o.points << TPoint{r.pixelOf(x * size.width()), r.pixelOf(y * size.height())};
        }
        in.outlines << o;
        TReader::outlines(in.outlines.size());
    }
    return in;
}

} // namespace

TPixelConvention DefaultPixelConvention(TOutlineFormat format)
{
    return format == TOutlineFormat::Coco || format == TOutlineFormat::Yolo ? TPixelConvention::Centre
                                                                              : TPixelConvention::Corner;
}

QString PixelConventionName(TPixelConvention pixel)
{
    return pixel == TPixelConvention::Centre ? QStringLiteral("centre") : QStringLiteral("corner");
}

std::optional<TPixelConvention> PixelConventionNamed(const QString& name)
{
    if (name == QLatin1String("corner"))
        return TPixelConvention::Corner;
    if (name == QLatin1String("centre") || name == QLatin1String("center"))
        return TPixelConvention::Centre;
    return std::nullopt;
}

bool IsInterchangeFormat(TOutlineFormat format)
{
    return format == TOutlineFormat::Coco || format == TOutlineFormat::Yolo || format == TOutlineFormat::GeoJson
        || format == TOutlineFormat::Labelme;
}

QString WriteInterchange(TOutlineFormat format, const QList<TNamedOutline>& outlines, const TInterchangeContext& context)
{
    const TPixelConvention pixel = context.pixel.value_or(DefaultPixelConvention(format));
    switch (format) {
    case TOutlineFormat::Coco: return WriteCoco(outlines, context, pixel);
    case TOutlineFormat::Yolo: return WriteYolo(outlines, context, pixel);
    case TOutlineFormat::GeoJson: return WriteGeoJson(outlines, context, pixel);
    case TOutlineFormat::Labelme: return WriteLabelme(outlines, context, pixel);
    default: return WriteOutlines(format, outlines, context.pictureSize);
    }
}

QByteArray CocoRleString(const QList<quint32>& counts)
{
    // As pycocotools' rleToString: each count (from the third on, less the
    // one two before it) in groups of 5 bits, low first, 0x20 marking that
    // more follow, the last group's 0x10 its sign; each group plus 48.
    QByteArray s;
    for (qsizetype i = 0; i < counts.size(); ++i) {
        int64_t x = counts[i];
        if (i > 2)
            x -= int64_t(counts[i - 2]);
        bool more = true;
        while (more) {
            int64_t c = x & 0x1f;
            x >>= 5;
            more = (c & 0x10) ? x != -1 : x != 0;
            if (more)
                c |= 0x20;
            s.append(char(c + 48));
        }
    }
    return s;
}

QString OutlineNameFor(const QString& label, const QString& fallback)
{
    QString name;
    for (const QChar ch : label)
        name += (ch.unicode() < 128 && (ch.isLetterOrNumber() || ch == u'_')) ? ch : QChar(u'_');
    if (!name.isEmpty() && name.front().isDigit())
        name.prepend(u'_');
    if (!name.isEmpty() && !IsOutlineName(name))
        name += u'_';
    return name.isEmpty() || !IsOutlineName(name) ? fallback : name;
}

TImportedOutlines ReadOutlinesFile(const QByteArray& bytes, QSize yoloSize, std::optional<TPixelConvention> pixel)
{
    if (bytes.size() > ImportMaxBytes)
        Bad(QStringLiteral("groter dan %1 MB").arg(ImportMaxBytes >> 20), QStringLiteral("larger than %1 MB").arg(ImportMaxBytes >> 20));
    const QByteArray trimmed = bytes.trimmed();
    if (trimmed.startsWith('{') || trimmed.startsWith('[')) {
        const QJsonObject root = TReader::document(bytes, ImportMaxBytes);
        const auto reader = [&](TOutlineFormat f) { return TReader(pixel.value_or(DefaultPixelConvention(f))); };
        if (root.contains(QLatin1String("annotations"))) {
            TReader r = reader(TOutlineFormat::Coco);
            return ReadCoco(root, r);
        }
        if (root.value(QLatin1String("type")).toString() == QLatin1String("FeatureCollection")) {
            TReader r = reader(TOutlineFormat::GeoJson);
            return ReadGeoJson(root, r);
        }
        if (root.contains(QLatin1String("shapes"))) {
            TReader r = reader(TOutlineFormat::Labelme);
            return ReadLabelme(root, r);
        }
        TImportedOutlines in;
        in.format = TOutlineFormat::Json;
        QSize size;
        in.outlines = ParseOutlinesJson(bytes, &size);
        if (size.width() > 0 && size.height() > 0)
            in.size = size;
        qint64 total = 0;
        for (const TNamedOutline& o : in.outlines)
            total += o.points.size();
        TReader::outlines(in.outlines.size());
        if (total > ImportMaxPoints)
            Bad(QStringLiteral("meer dan %1 punten").arg(ImportMaxPoints), QStringLiteral("more than %1 points").arg(ImportMaxPoints));
        return in;
    }
    const QString text = QString::fromUtf8(bytes);
    // A comma list has commas; YOLO's fields are apart by spaces.
    if (text.contains(u',')) {
        TImportedOutlines in;
        in.commaList = true;
        const QList<TPoint> points = ParseCommaList(text);
        if (points.size() > ImportMaxPoints)
            Bad(QStringLiteral("meer dan %1 punten").arg(ImportMaxPoints), QStringLiteral("more than %1 points").arg(ImportMaxPoints));
        in.outlines << TNamedOutline{QStringLiteral("Punten"), false, points};
        return in;
    }
    TReader r(pixel.value_or(DefaultPixelConvention(TOutlineFormat::Yolo)));
    return ReadYolo(text, yoloSize, r);
}
