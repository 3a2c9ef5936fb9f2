#include "exchange/Interchange.h"

#include "document/PngFile.h"
#include "document/ZavikError.h"
#include "exchange/JsonChecks.h"
#include "outline/MaskOutline.h"
#include "outline/RegionFold.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <functional>

namespace {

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

// How an outline's points are written where a number may be a fraction:
// as the export says, or else as its points name them, so that the
// format's reader, sampling pixel centres, fills Zavik's region: a pixel
// at its centre, a corner as it is.
TPixelConvention ConventionOf(const TNamedOutline& o, std::optional<TPixelConvention> asked)
{
    return asked.value_or(o.corners ? TPixelConvention::Corner : TPixelConvention::Centre);
}

// Whether a corner outline runs along pixel edges alone (a trace), or has
// sides across pixels (a cut simplified within its deviation). Zavik's
// region samples a pixel at its corner, the formats' readers at its centre:
// along pixel edges the two agree, across pixels only half a pixel apart.
bool AcrossPixels(const TNamedOutline& o)
{
    for (qsizetype i = 0; o.corners && i < o.points.size(); ++i) {
        const TPoint a = o.points[i], b = o.points[(i + 1) % o.points.size()];
        if (a.X != b.X && a.Y != b.Y)
            return true;
    }
    return false;
}

// A corner outline's region traced back along pixel edges, for the writers
// that can only hold one (labelme's and YOLO's chains of edge pixels): the
// same pixels, as a trace has them. As it is where it already runs along
// them, or where its region is not one part without holes.
QList<TPoint> AlongPixelEdges(const TNamedOutline& o, QSize size)
{
    if (!AcrossPixels(o))
        return o.points;
    const QList<TMaskOutline> traced = OutlinesOfRegion(TSpanRegion::FromPolygon(o.points, QRect(QPoint(0, 0), size)), 2);
    return traced.size() == 1 ? traced.front().points : o.points;
}

// The polygon through the centres of a corner outline's edge pixels, for
// the tools that fill a polygon and draw its sides too (labelme's masks,
// the YOLO tools' polygon2mask): each side moved half a pixel towards the
// region, so that what they fill is the outline's pixels, no more. The
// pixel of a point is the one its centre names (x - 0.5 rounded).
// `outward`: away from what it surrounds (a hole's, into the shape round it).
QList<TPoint> PixelCentreChain(const QList<TPoint>& corners, bool outward = false)
{
    QList<TPoint> points;
    for (const TPoint& p : corners)
        if (points.isEmpty() || points.back() != p)
            points << p;
    while (points.size() > 1 && points.front() == points.back())
        points.removeLast();
    if (points.size() < 3)
        return points;
    // The region lies on the right of the way round for a positive area
    // (clockwise on the screen, as a trace runs).
    const double side = (TwiceArea(points) > 0) != outward ? 1 : -1;
    const auto inward = [&](TPoint a, TPoint b) {
        const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y, length = std::hypot(dx, dy);
        return QPointF(-dy / length * side, dx / length * side);
    };
    // Where the outline passes a corner twice (two parts that touch there
    // only), its turn there points at the pixel across the corner, which
    // is on the other side: there the chain goes from the last pixel along
    // the side coming in to the first along the side going out.
    int32_t x0 = points.front().X, y0 = points.front().Y, x1 = x0, y1 = y0;
    for (const TPoint& p : points)
        x0 = std::min(x0, p.X), y0 = std::min(y0, p.Y), x1 = std::max(x1, p.X), y1 = std::max(y1, p.Y);
    const TSpanRegion region = TSpanRegion::FromPolygon(points, QRect(QPoint(x0 - 1, y0 - 1), QPoint(x1 + 1, y1 + 1)));
    QList<TPoint> chain;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const TPoint before = points[(i + points.size() - 1) % points.size()], at = points[i], after = points[(i + 1) % points.size()];
        const QPointF n1 = inward(before, at), n2 = inward(at, after);
        const double meet = 1 + n1.x() * n2.x() + n1.y() * n2.y();
        const QPointF shift = meet < 1e-9 ? n1 * 0.5 : (n1 + n2) * (0.5 / meet);
        const TPoint pixel{int32_t(std::llround(at.X + shift.x() - 0.5)), int32_t(std::llround(at.Y + shift.y() - 0.5))};
        const auto add = [&](TPoint p) {
            if (chain.isEmpty() || chain.back() != p)
                chain << p;
        };
        if (region.contains(pixel.X, pixel.Y) != outward) {
            add(pixel);
            continue;
        }
        const auto along = [](TPoint a, TPoint b) {
            const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y, length = std::hypot(dx, dy);
            return QPointF(dx / length, dy / length);
        };
        const QPointF in = QPointF(at.X, at.Y) + (n1 - along(before, at)) * 0.5;
        const QPointF out = QPointF(at.X, at.Y) + (n2 + along(at, after)) * 0.5;
        add(TPoint{int32_t(std::llround(in.x() - 0.5)), int32_t(std::llround(in.y() - 0.5))});
        add(TPoint{int32_t(std::llround(out.x() - 0.5)), int32_t(std::llround(out.y() - 0.5))});
    }
    while (chain.size() > 1 && chain.front() == chain.back())
        chain.removeLast();
    return chain;
}


// The outlines' regions, each filled once when first asked for: a writer
// matches holes to shapes by them, and a fill is a pass over the picture.
class TRegions {
public:
    TRegions(const QList<TNamedOutline>& outlines, QSize size)
        : m_outlines(outlines), m_size(size), m_regions(size_t(outlines.size())), m_holes(size_t(outlines.size()))
    {
    }
    const TSpanRegion& of(int index)
    {
        std::optional<TSpanRegion>& r = m_regions[size_t(index)];
        if (!r)
            r = TSpanRegion::FromPolygon(m_outlines[index].points, QRect(QPoint(0, 0), m_size));
        return *r;
    }
    // The holes after shape `index` that cut into what it keeps, in order:
    // one inside a hole already cut (an island's hole, within the hole the
    // island lies in) cuts nothing of it.
    QList<int> holesOf(int index)
    {
        std::optional<QList<int>>& known = m_holes[size_t(index)];
        if (known)
            return *known;
        QList<int> holes;
        TSpanRegion kept = of(index);
        for (int k = index + 1; k < m_outlines.size(); ++k)
            if (m_outlines[k].hole && m_outlines[k].points.size() >= 3 && kept.meets(of(k))) {
                holes << k;
                kept = kept.subtracted(of(k));
            }
        known = holes;
        return holes;
    }
    // What shape `index` keeps of itself, its holes cut out.
    TSpanRegion kept(int index)
    {
        TSpanRegion kept = of(index);
        for (const int h : holesOf(index))
            kept = kept.subtracted(of(h));
        return kept;
    }
    // Whether the holes that cut into shape `index` lie within it and apart
    // from each other, so that the shape's outline with those holes inside
    // it, filled by the even-odd rule (or bridged to them), is what it
    // keeps. A hole that reaches beyond it (one that also cuts a shape
    // beside it, or swallows an island listed before it), or one over
    // another, is not.
    bool holesWithin(int index)
    {
        TSpanRegion cut;
        for (const int h : holesOf(index)) {
            if (!of(h).subtracted(of(index)).isEmpty() || of(h).meets(cut))
                return false;
            cut = cut.united(of(h));
        }
        return true;
    }
    // A hole belongs to the nearest shape before it that it cuts into; -1:
    // none.
    int ownerOf(int hole)
    {
        for (int k = hole - 1; k >= 0; --k)
            if (!m_outlines[k].hole && m_outlines[k].points.size() >= 3 && holesOf(k).contains(hole))
                return k;
        return -1;
    }

private:
    const QList<TNamedOutline>& m_outlines;
    QSize m_size;
    std::vector<std::optional<TSpanRegion>> m_regions;
    std::vector<std::optional<QList<int>>> m_holes;
};

QSize SizeFor(const QList<TNamedOutline>& outlines, QSize given)
{
    return WrittenPictureSize(PointsOf(outlines), given);
}

// COCO's run-length counts of a region within a picture: runs of 0s and 1s
// by turns, 0s first, down the columns (so made from the region mirrored
// in its diagonal, whose bands are runs of like columns).
QList<quint32> RleCounts(const TSpanRegion& region, QSize size)
{
    const int64_t h = size.height();
    QList<quint32> counts;
    int64_t counted = 0; // the pixels the counts so far cover
    // A stretch of like columns at a time, from where the region's columns
    // change, without making the mirrored region (a mask far wider than it
    // is tall has a band for every column).
    TSpanRegion::SweepFlips(region.intersected(TSpanRegion::FromRect(QRect(QPoint(0, 0), size))).flips(),
                            [&](int32_t x0, int32_t x1, const std::vector<int32_t>& rows) {
                                for (int64_t x = x0; x < x1; ++x)
                                    for (size_t i = 0; i + 1 < rows.size(); i += 2) {
                                        const int64_t from = x * h + rows[i];
                                        const int64_t to = x * h + rows[i + 1];
                                        if (from == counted && !counts.isEmpty())
                                            counts.back() += quint32(to - from); // on from the column before
                                        else
                                            counts << quint32(from - counted) << quint32(to - from);
                                        counted = to;
                                    }
                            });
    if (counted < int64_t{size.width()} * h || counts.isEmpty())
        counts << quint32(int64_t{size.width()} * h - counted);
    return counts;
}

QString Json(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented));
}

QString WriteCoco(const QList<TNamedOutline>& outlines, const TInterchangeContext& c, std::optional<TPixelConvention> asked)
{
    const QSize size = SizeFor(outlines, c.pictureSize);
    QJsonObject root;
    QJsonObject info{{QLatin1String("description"), QLatin1String("Zavik")}};
    if (asked)
        info[QLatin1String("pixel")] = PixelConventionName(*asked);
    root[QLatin1String("info")] = info;
    root[QLatin1String("images")] = QJsonArray{QJsonObject{{QLatin1String("id"), 1},
                                                           {QLatin1String("file_name"), c.imagePath},
                                                           {QLatin1String("width"), size.width()},
                                                           {QLatin1String("height"), size.height()}}};
    QJsonArray categories;
    QJsonArray annotations;
    TRegions regions(outlines, size);
    // A category for each label (an outline without one: its name), in the
    // order first met.
    QStringList classes;
    int id = 0;
    for (int i = 0; i < outlines.size(); ++i) {
        const TNamedOutline& o = outlines[i];
        if (o.hole)
            continue;
        ++id;
        const TPixelConvention pixel = ConventionOf(o, asked);
        if (!classes.contains(ClassOf(o))) {
            classes << ClassOf(o);
            categories.append(QJsonObject{{QLatin1String("id"), classes.size()}, {QLatin1String("name"), ClassOf(o)},
                                          {QLatin1String("supercategory"), QLatin1String("Vorm")}});
        }
        QJsonObject a{{QLatin1String("id"), id}, {QLatin1String("image_id"), 1},
                      {QLatin1String("category_id"), classes.indexOf(ClassOf(o)) + 1}, {QLatin1String("iscrowd"), 0}};
        const QList<int> holes = regions.holesOf(i);
        // A cut's sides across pixels would come out of pycocotools, which
        // samples centres and rounds to a fifth of a pixel, up to half a
        // pixel off: its mask holds its pixels exactly.
        if (holes.isEmpty() && !(!asked && AcrossPixels(o))) {
            QJsonArray polygon;
            double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
            for (const TPoint& p : o.points) {
                const double x = Written(p.X, pixel), y = Written(p.Y, pixel);
                polygon << x << y;
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
            // Appended, not braced: a brace of one array is a copy of it
            // to some compilers.
            QJsonArray polygons;
            polygons.append(polygon);
            a[QLatin1String("segmentation")] = polygons;
            a[QLatin1String("area")] = std::abs(TwiceArea(o.points)) / 2;
            a[QLatin1String("bbox")] = o.points.isEmpty() ? QJsonArray{0, 0, 0, 0} : QJsonArray{x0, y0, x1 - x0, y1 - y0};
        } else {
            // The pixels Vorm bekijken shows for this shape, the holes cut
            // out, as the mask COCO can hold a hole (or a cut) in.
            TSpanRegion mask = regions.of(i);
            for (const int h : holes)
                mask = mask.subtracted(regions.of(h));
            const QRect box = mask.boundingRect();
            a[QLatin1String("segmentation")] = QJsonObject{
                {QLatin1String("size"), QJsonArray{size.height(), size.width()}},
                {QLatin1String("counts"), QString::fromLatin1(CocoRleString(RleCounts(mask, size)))}};
            a[QLatin1String("area")] = double(mask.pixelCount());
            a[QLatin1String("bbox")] = box.isEmpty() ? QJsonArray{0, 0, 0, 0} : QJsonArray{box.x(), box.y(), box.width(), box.height()};
        }
        annotations.append(a);
    }
    root[QLatin1String("categories")] = categories;
    root[QLatin1String("annotations")] = annotations;
    return Json(root);
}

QString WriteYolo(const QList<TNamedOutline>& outlines, const TInterchangeContext& c, std::optional<TPixelConvention> asked)
{
    const QSize size = SizeFor(outlines, c.pictureSize);
    TRegions regions(outlines, size);
    QString out;
    // Classes: the labels' (an outline without one: its name) places in
    // the list given, or in the order first met.
    QStringList classes = c.classes;
    const auto classOf = [&](const TNamedOutline& o) {
        qsizetype k = classes.indexOf(ClassOf(o));
        if (k < 0 && !c.classes.isEmpty())
            throw ZavikError(QStringLiteral("\"%1\" staat niet in de lijst van klassen").arg(ClassOf(o)),
                             QStringLiteral("\"%1\" is not among the classes").arg(ClassOf(o)));
        if (k < 0) {
            k = classes.size();
            classes << ClassOf(o);
        }
        return k;
    };
    // The points as the YOLO tools' polygon2mask fills them (cut to whole
    // pixels, sides drawn): a pixel at its centre; a corner outline by the
    // centres of its edge pixels, a hole's just outside it.
    const auto written = [&](const TNamedOutline& o, bool hole) {
        QList<QPointF> points;
        const TPixelConvention pixel = ConventionOf(o, asked);
        if (!asked && o.corners)
            for (const TPoint& p : PixelCentreChain(AlongPixelEdges(o, size), hole))
                points << QPointF(p.X + 0.5, p.Y + 0.5);
        else
            for (const TPoint& p : o.points)
                points << QPointF(Written(p.X, pixel), Written(p.Y, pixel));
        return points;
    };
    // A line: a shape with its holes.
    struct TLine {
        QList<QPointF> ring;
        QList<QList<QPointF>> holes;
    };
    for (int i = 0; i < outlines.size(); ++i) {
        if (outlines[i].hole)
            continue;
        const qsizetype cls = classOf(outlines[i]);
        // A shape of no points has no line (a class alone is none).
        if (outlines[i].points.isEmpty())
            continue;
        QList<TLine> lines;
        if (!asked && outlines[i].points.size() >= 3 && !regions.holesWithin(i)) {
            // A hole reaches beyond it: a line for each part of what it
            // keeps, traced along pixel edges, with its holes (as each
            // outline's points name them; a convention asked for writes the
            // outlines' own points).
            for (const TMaskOutline& t : OutlinesOfRegion(regions.kept(i), ImportMaxOutlines)) {
                const TNamedOutline part{outlines[i].name, t.hole, t.points, false, QString(), true};
                if (!t.hole)
                    lines.append(TLine{written(part, false), {}});
                else if (!lines.isEmpty())
                    lines.back().holes.append(written(part, true));
            }
        } else {
            TLine line{written(outlines[i], false), {}};
            for (const int h : regions.holesOf(i))
                line.holes.append(written(outlines[h], true));
            lines.append(line);
        }
        for (const TLine& line : lines) {
            QList<QPointF> ring = line.ring;
            // Each hole bridged from the shape's nearest corner to its own and
            // back: a cut of no width, as those tools' converters make one.
            for (const QList<QPointF>& hole : line.holes) {
                if (hole.isEmpty())
                    continue;
                qsizetype bi = 0, bj = 0;
                double best = INFINITY;
                for (qsizetype a = 0; a < ring.size(); ++a)
                    for (qsizetype b = 0; b < hole.size(); ++b) {
                        const double d = std::hypot(ring[a].x() - hole[b].x(), ring[a].y() - hole[b].y());
                        if (d < best)
                            best = d, bi = a, bj = b;
                    }
                QList<QPointF> bridged = ring.mid(0, bi + 1);
                for (qsizetype k = 0; k <= hole.size(); ++k)
                    bridged << hole[(bj + k) % hole.size()];
                bridged += ring.mid(bi);
                ring = bridged;
            }
            // YOLO's numbers are fractions of the picture, from 0 to 1.
            for (const QPointF& p : ring)
                if (p.x() < 0 || p.y() < 0 || p.x() > size.width() || p.y() > size.height())
                    throw ZavikError(QStringLiteral("Punt %1,%2 van \"%3\" ligt buiten de afbeelding van %4 x %5 pixels: "
                                                    "YOLO schrijft delen van 0 tot 1")
                                         .arg(p.x()).arg(p.y()).arg(outlines[i].name).arg(size.width()).arg(size.height()),
                                     QStringLiteral("the point %1,%2 of \"%3\" lies outside the picture of %4 x %5 pixels: "
                                                    "YOLO writes fractions from 0 to 1")
                                         .arg(p.x()).arg(p.y()).arg(outlines[i].name).arg(size.width()).arg(size.height()));
            out += QString::number(cls);
            for (const QPointF& p : ring)
                out += QStringLiteral(" %1 %2").arg(p.x() / size.width(), 0, 'f', 6).arg(p.y() / size.height(), 0, 'f', 6);
            out += u'\n';
        }
    }
    return out;
}

// How far a pixel outline's GeoJSON sides move from the pixel centres they
// run through: far below a pixel's share of any side in a picture (a lattice
// point off a side is at least 1 / its length from it), far above what a
// double holds at the picture's coordinates.
constexpr double GdalNudge = 1.0 / (1 << 24);

QString WriteGeoJson(const QList<TNamedOutline>& outlines, const TInterchangeContext& c, std::optional<TPixelConvention> asked)
{
    const QSize size = SizeFor(outlines, c.pictureSize);
    QJsonObject root{{QLatin1String("type"), QLatin1String("FeatureCollection")}};
    // A foreign member, as RFC 7946 allows: these are no longitudes and
    // latitudes but pixels of a picture, y growing downwards.
    QJsonObject zavik{
        {QLatin1String("coordinates"), QLatin1String("image pixels: x to the right, y downwards, from the picture's top-left corner")},
        {QLatin1String("width"), size.width()},
        {QLatin1String("height"), size.height()}};
    if (asked)
        zavik[QLatin1String("pixel")] = PixelConventionName(*asked);
    root[QLatin1String("zavik")] = zavik;
    QJsonArray features;
    // Each hole's shape, found once.
    TRegions regions(outlines, size);
    std::vector<int> owner(size_t(outlines.size()), -1);
    for (int i = 0; i < outlines.size(); ++i)
        if (outlines[i].hole)
            owner[size_t(i)] = regions.ownerOf(i);
    // A ring closed, counter-clockwise (outer) or clockwise (inner) as the
    // numbers run; reversed when the outline ran the other way.
    const auto ringOf = [asked](const TNamedOutline& o, bool outer, bool* reversed, bool* centred) {
        const TPixelConvention pixel = ConventionOf(o, asked);
        QList<TPoint> points = o.points;
        *reversed = points.size() >= 3 && (TwiceArea(points) > 0) != outer;
        if (*reversed)
            std::reverse(points.begin(), points.end());
        // A pixel outline's sides run through the very pixel centres GDAL
        // samples; moved a hair left (and a hair's hair up), a centre on a
        // left or top side falls inside and one on a right or bottom side
        // outside, as Zavik's region takes them (gdal_rasterize then burns
        // exactly its pixels). Too little to move any other centre, or a
        // point read back. So too a cut's corners, whose sides cross pixels
        // (a pixel is in Zavik's region by its corner, GDAL's by its
        // centre); flagged, so that they read back as corners.
        const bool nudged = !asked && (!o.corners || AcrossPixels(o));
        *centred = nudged && o.corners;
        const auto pairOf = [&](TPoint p) {
            return nudged ? QJsonArray{p.X + 0.5 - GdalNudge, p.Y + 0.5 - GdalNudge / 4096} : PairOf(p, pixel);
        };
        QJsonArray ring;
        for (const TPoint& p : points)
            ring.append(pairOf(p));
        if (!points.isEmpty())
            ring.append(pairOf(points.front()));
        return ring;
    };
    for (int i = 0; i < outlines.size(); ++i) {
        if (owner[size_t(i)] >= 0)
            continue; // an inner ring of the shapes it cuts
        const TNamedOutline& o = outlines[i];
        bool reversed = false, centred = false, anyCentred = false;
        QJsonArray rings;
        QJsonArray reversals;
        QJsonArray corners;
        QJsonArray holes;
        QJsonArray polygons; // where the holes reach beyond the shape
        // As each outline's points name them (no convention asked for,
        // which would write the outlines' own points): a shape with the
        // holes that cut into it, or, where one reaches beyond it, what it
        // keeps, traced along pixel edges (a polygon of each part with its
        // holes), so that GDAL burns exactly that.
        if (!asked && !o.hole && o.points.size() >= 3 && !regions.holesWithin(i)) {
            const QList<TMaskOutline> traced = OutlinesOfRegion(regions.kept(i), ImportMaxOutlines);
            for (const TMaskOutline& t : traced) {
                const TNamedOutline part{o.name, t.hole, t.points, false, QString(), true};
                if (!t.hole && !rings.isEmpty()) {
                    polygons.append(rings);
                    rings = QJsonArray();
                }
                rings.append(ringOf(part, !t.hole, &reversed, &centred));
            }
            if (!rings.isEmpty())
                polygons.append(rings);
        } else {
            rings.append(ringOf(o, !o.hole, &reversed, &centred));
            reversals.append(reversed);
            corners.append(centred);
            anyCentred |= centred;
            QList<int> inner;
            for (int k = i + 1; !o.hole && k < outlines.size(); ++k)
                if (asked ? owner[size_t(k)] == i : regions.holesOf(i).contains(k))
                    inner << k;
            for (const int k : inner) {
                    rings.append(ringOf(outlines[k], false, &reversed, &centred));
                    reversals.append(reversed);
                    corners.append(centred);
                    anyCentred |= centred;
                    holes.append(outlines[k].name);
                }
        }
        QJsonObject properties{{QLatin1String("name"), o.name},
                               {QLatin1String("role"), o.hole ? QLatin1String("Gat") : QLatin1String("Vorm")},
                               {QLatin1String("holes"), holes},
                               {QLatin1String("reversed"), reversals}};
        if (!o.label.isEmpty())
            properties[QLatin1String("label")] = o.label;
        if (anyCentred)
            properties[QLatin1String("corners")] = corners; // which rings name corners, written at centres
        const bool multi = reversals.isEmpty();
        features.append(QJsonObject{{QLatin1String("type"), QLatin1String("Feature")},
                                    {QLatin1String("properties"), properties},
                                    {QLatin1String("geometry"),
                                     QJsonObject{{QLatin1String("type"), multi ? QLatin1String("MultiPolygon") : QLatin1String("Polygon")},
                                                 {QLatin1String("coordinates"), multi ? polygons : rings}}}});
    }
    root[QLatin1String("features")] = features;
    return Json(root);
}

QString WriteLabelme(const QList<TNamedOutline>& outlines, const TInterchangeContext& c, std::optional<TPixelConvention> asked)
{
    const QSize size = SizeFor(outlines, c.pictureSize);
    QJsonArray shapes;
    for (const TNamedOutline& o : outlines) {
        // labelme's masks draw a point on the middle of its pixel, the
        // sides drawn too: a pixel as it is, a corner outline by the centres
        // of its edge pixels (a hole's too: labelme fills each shape on its
        // own, so its mask is the hole's pixels), flagged, so that Zavik
        // reads its corners back.
        QJsonArray points;
        const bool chain = !asked && o.corners && !o.open;
        const QList<TPoint> written = chain ? PixelCentreChain(AlongPixelEdges(o, size)) : o.points;
        for (const TPoint& p : written)
            points.append(PairOf(p, asked.value_or(TPixelConvention::Corner)));
        QJsonObject flags{{QLatin1String("Gat"), o.hole}};
        if (chain)
            flags[QLatin1String("Hoeken")] = true;
        // A pixel or a bar a pixel wide has a chain of one or two points, no
        // polygon to labelme: the rectangle of those pixels is.
        const bool bar = chain && written.size() < 3 && !written.isEmpty();
        if (bar)
            points = QJsonArray{PairOf(written.front(), TPixelConvention::Corner), PairOf(written.back(), TPixelConvention::Corner)};
        shapes.append(QJsonObject{{QLatin1String("label"), ClassOf(o)},
                                  {QLatin1String("points"), points},
                                  {QLatin1String("group_id"), QJsonValue()},
                                  {QLatin1String("description"), QString()},
                                  {QLatin1String("shape_type"), bar ? QLatin1String("rectangle") : !o.open ? QLatin1String("polygon")
                                                                 : o.points.size() == 1 ? QLatin1String("point")
                                                                 : o.points.size() == 2 ? QLatin1String("line")
                                                                                        : QLatin1String("linestrip")},
                                  {QLatin1String("flags"), flags}});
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
    TReader(std::optional<TPixelConvention> asked, TImportProgress* progress)
        : m_asked(asked), m_pixel(asked.value_or(TPixelConvention::Centre)), m_progress(progress)
    {
    }

    static double number(const QJsonValue& v, const QString& where)
    {
        const double d = v.toDouble();
        if (!v.isDouble() || !CoordinateInRange(d))
            Bad(QStringLiteral("%1 is geen getal binnen bereik").arg(where), QStringLiteral("%1 is no number in range").arg(where));
        return d;
    }
    static int whole(const QJsonValue& v, const QString& where, int max)
    {
        const double d = v.toDouble(-1);
        if (!v.isDouble() || d != std::floor(d) || d < 0 || d > max)
            Bad(QStringLiteral("%1 is geen geheel getal van 0 tot %2").arg(where).arg(max),
                QStringLiteral("%1 is no whole number from 0 to %2").arg(where).arg(max));
        return int(d);
    }
    // A coordinate as written back to the pixel it names: with corners, the
    // nearest corner; with centres, the pixel the point lies in (a hair's
    // breadth of rounding in the file never moves it to the one before).
    int32_t pixelOf(double v) const { return PixelOf(v, m_pixel); }
    bool asked() const { return m_asked.has_value(); }
    static int32_t PixelOf(double v, TPixelConvention pixel)
    {
        return int32_t(pixel == TPixelConvention::Centre ? std::floor(v + 1e-6) : std::llround(v));
    }
    // An outline's numbers as the points they name: as the file or the
    // caller says it was written; else whole numbers lie on pixel corners
    // (a traced outline's, gdal_polygonize's), others name the pixel they
    // lie in. `tolerance`: how far from a whole number one may be and still
    // count (YOLO's six decimals of a fraction).
    QList<TPoint> pointsOf(const QList<QPointF>& numbers, bool* corners, double tolerance = 1e-6) const
    {
        TPixelConvention pixel = m_pixel;
        if (!m_asked) {
            const auto whole = [&](double v) { return std::abs(v - std::round(v)) <= tolerance; };
            pixel = !numbers.isEmpty() && std::all_of(numbers.begin(), numbers.end(), [&](QPointF p) { return whole(p.x()) && whole(p.y()); })
                ? TPixelConvention::Corner
                : TPixelConvention::Centre;
        }
        *corners = pixel == TPixelConvention::Corner;
        QList<TPoint> points;
        points.reserve(numbers.size());
        for (const QPointF& p : numbers)
            points << TPoint{PixelOf(p.x(), pixel), PixelOf(p.y(), pixel)};
        return points;
    }
    // A pair of numbers as they stand.
    static QPointF numbers(const QJsonValue& v, const QString& where)
    {
        const QJsonArray a = array(v, where);
        if (a.size() < 2)
            Bad(QStringLiteral("%1 is geen punt [x, y]").arg(where), QStringLiteral("%1 is no point [x, y]").arg(where));
        return QPointF(number(a[0], where + QLatin1String("[0]")), number(a[1], where + QLatin1String("[1]")));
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
    // The file holds `n` annotations, features, shapes or lines.
    void items(qsizetype n)
    {
        if (m_progress)
            m_progress->total = n;
    }
    // One more of them read; stopped here when asked to.
    void item()
    {
        if (!m_progress)
            return;
        if (m_progress->cancel)
            throw TImportCancelled{};
        ++m_progress->done;
    }

private:
    std::optional<TPixelConvention> m_asked;
    TPixelConvention m_pixel;
    TImportProgress* m_progress;
    qint64 m_points = 0;
};

QSize SizeIn(const QJsonObject& o, const QString& where, const char* w, const char* h)
{
    const int width = TReader::whole(TReader::member(o, where, w), TReader::join(where, w), INT32_MAX);
    const int height = TReader::whole(TReader::member(o, where, h), TReader::join(where, h), INT32_MAX);
    if (!PictureSizeInRange(width, height))
        Bad(QStringLiteral("%1 en %2: %3").arg(TReader::join(where, w), TReader::join(where, h), PictureSizeTooLarge(width, height, false)),
            QStringLiteral("%1 and %2: %3").arg(TReader::join(where, w), TReader::join(where, h), PictureSizeTooLarge(width, height, true)));
    return QSize(width, height);
}

// COCO's run-length mask, compressed (a string, as pycocotools writes it)
// or not (a list of counts): runs of 0s and 1s by turns, 0s first, down the
// columns. Taken a count at a time, so that what it costs follows its runs
// (an empty mask costs nothing).
TSpanRegion RegionOfRle(const QJsonObject& rle, const QString& at)
{
    const QJsonArray hw = TReader::array(TReader::member(rle, at, "size"), at + QLatin1String(".size"));
    if (hw.size() != 2)
        Bad(QStringLiteral("%1.size is geen [hoogte, breedte]").arg(at), QStringLiteral("%1.size is no [height, width]").arg(at));
    const int h = TReader::whole(hw[0], at + QLatin1String(".size[0]"), INT32_MAX);
    const int w = TReader::whole(hw[1], at + QLatin1String(".size[1]"), INT32_MAX);
    const int64_t pixels = int64_t{w} * h;
    // A mask of a picture: what it costs follows its runs, so the largest
    // picture's size is as much as it may state.
    if (!PictureSizeInRange(w, h))
        Bad(QStringLiteral("%1.size: %2").arg(at, PictureSizeTooLarge(w, h, false)),
            QStringLiteral("%1.size: %2").arg(at, PictureSizeTooLarge(w, h, true)));
    const QJsonValue countsValue = TReader::member(rle, at, "counts");
    const QString where = at + QLatin1String(".counts");
    const auto badSum = [&] {
        Bad(QStringLiteral("%1 telt niet op tot %2 x %3 pixels").arg(where).arg(h).arg(w),
            QStringLiteral("%1 does not add up to %2 x %3 pixels").arg(where).arg(h).arg(w));
    };
    // Where the mask's rows go in or out of it from column to column (what
    // its mirror's flips are): a column's runs against the one before, so
    // that nothing is made a column at a time.
    std::vector<TSpanRegion::TFlip> flips;
    std::vector<TSpanRegion::TRun> before, column;
    int32_t beforeX = INT32_MIN; // the column `before` holds
    int32_t columnX = -1;
    const auto flipAt = [&](int32_t x, const std::vector<TSpanRegion::TRun>& from, const std::vector<TSpanRegion::TRun>& to) {
        // The rows in one and not the other: the two columns' run ends
        // merged in order, a row range flipping where an odd number meet.
        int32_t open = -1;
        size_t i = 0, j = 0;
        const auto endOf = [](const std::vector<TSpanRegion::TRun>& runs, size_t k) { return k % 2 == 0 ? runs[k / 2].x0 : runs[k / 2].x1; };
        while (i < 2 * from.size() || j < 2 * to.size()) {
            const int32_t a = i < 2 * from.size() ? endOf(from, i) : INT32_MAX;
            const int32_t b = j < 2 * to.size() ? endOf(to, j) : INT32_MAX;
            const int32_t y = std::min(a, b);
            int meeting = 0;
            for (; i < 2 * from.size() && endOf(from, i) == y; ++i)
                ++meeting;
            for (; j < 2 * to.size() && endOf(to, j) == y; ++j)
                ++meeting;
            if (meeting % 2 == 0)
                continue;
            if (open < 0) {
                open = y;
            } else {
                flips.push_back(TSpanRegion::TFlip{open, y, x});
                open = -1;
            }
        }
    };
    // The column under way is done: its flips against the one before.
    const auto flush = [&] {
        if (columnX < 0)
            return;
        if (columnX != beforeX + 1) {
            flipAt(beforeX + 1, before, {});
            before.clear();
        }
        flipAt(columnX, before, column);
        std::swap(before, column);
        column.clear();
        beforeX = columnX;
        columnX = -1;
    };
    int64_t at0 = 0;
    int64_t runs = 0;
    // A count in its turn: 1s cut into the columns they cover.
    const auto take = [&](int64_t count) {
        if (count < 0 || count > pixels - at0 || ++runs > pixels + 1)
            badSum();
        if (runs % 2 == 0) {
            for (int64_t from = at0, to = at0 + count; from < to;) {
                const int32_t x = int32_t(from / h);
                const int32_t top = int32_t(from % h);
                if (columnX != x) {
                    flush();
                    columnX = x;
                }
                if (top == 0 && to - from >= 2 * int64_t{h}) {
                    // Whole columns: they change where the first begins.
                    const int32_t whole = int32_t((to - from) / h);
                    column.push_back(TSpanRegion::TRun{0, h});
                    flush();
                    beforeX = x + whole - 1;
                    from += int64_t{whole} * h;
                    continue;
                }
                const int32_t bottom = int32_t(std::min<int64_t>(h, top + (to - from)));
                if (!column.empty() && column.back().x1 == top)
                    column.back().x1 = bottom;
                else
                    column.push_back(TSpanRegion::TRun{top, bottom});
                from += bottom - top;
            }
        }
        at0 += count;
    };
    if (countsValue.isString()) {
        // As the COCO API's rleFrString: groups of 5 bits plus 48, low first,
        // 0x20 when more follow, the last one's 0x10 its sign; from the third
        // count on, each the difference from the one two before.
        const QByteArray text = countsValue.toString().toLatin1();
        int64_t before[2] = {0, 0}; // the last two counts
        for (qsizetype p = 0, n = 0; p < text.size(); ++n) {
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
            if (n > 2)
                x += before[0];
            before[0] = before[1];
            before[1] = x;
            take(x);
        }
    } else {
        const QJsonArray list = TReader::array(countsValue, where);
        if (list.size() > pixels + 1)
            Bad(QStringLiteral("%1 heeft meer lopen dan pixels").arg(where), QStringLiteral("%1 has more runs than pixels").arg(where));
        for (qsizetype i = 0; i < list.size(); ++i)
            take(TReader::whole(list[i], QStringLiteral("%1[%2]").arg(where).arg(i), INT32_MAX));
    }
    if (at0 != pixels)
        badSum();
    flush();
    flipAt(beforeX + 1, before, {});
    return TSpanRegion::FromFlips(flips);
}

// Of several pictures, the one asked for (by id, or by file name, whole or
// its last part), else the one that is the open picture by name, else by
// its path relative to the file; none when none or several are.
std::optional<int> ChosenImage(const QList<TCocoImage>& images, const TImageChoice& choice)
{
    const auto lastPart = [](const QString& path) { return path.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1); };
    const auto only = [&](const std::function<bool(const TCocoImage&)>& matches) -> std::optional<int> {
        std::optional<int> found;
        for (const TCocoImage& image : images)
            if (matches(image)) {
                if (found)
                    return std::nullopt;
                found = image.id;
            }
        return found;
    };
    if (!choice.asked.isEmpty()) {
        bool number = false;
        const int id = choice.asked.toInt(&number);
        if (number && std::any_of(images.begin(), images.end(), [&](const TCocoImage& i) { return i.id == id; }))
            return id;
        if (const std::optional<int> named = only([&](const TCocoImage& i) { return i.fileName == choice.asked; }))
            return named;
        const std::optional<int> byPart = only([&](const TCocoImage& i) { return lastPart(i.fileName) == choice.asked; });
        if (!byPart) {
            QStringList listed;
            for (const TCocoImage& i : images)
                listed << QStringLiteral("%1 (%2)").arg(i.fileName).arg(i.id);
            Bad(QStringLiteral("\"%1\" noemt geen van de afbeeldingen (of meer dan een): %2").arg(ShownLine(choice.asked), listed.join(QStringLiteral(", "))),
                QStringLiteral("\"%1\" names none of its pictures (or more than one): %2").arg(ShownLine(choice.asked), listed.join(QStringLiteral(", "))));
        }
        return byPart;
    }
    if (choice.pictureName.isEmpty())
        return std::nullopt;
    const qsizetype byName = std::count_if(images.begin(), images.end(), [&](const TCocoImage& i) { return lastPart(i.fileName) == choice.pictureName; });
    if (byName == 1)
        return only([&](const TCocoImage& i) { return lastPart(i.fileName) == choice.pictureName; });
    if (byName > 1 && !choice.pictureRelative.isEmpty())
        return only([&](const TCocoImage& i) { return QDir::cleanPath(i.fileName) == QDir::cleanPath(choice.pictureRelative); });
    return std::nullopt;
}

TImportedOutlines ReadCoco(const QJsonObject& root, TReader& r, const TImageChoice& choice)
{
    TImportedOutlines in;
    in.format = TOutlineFormat::Coco;
    const QJsonArray images = TReader::array(TReader::member(root, QString(), "images"), QStringLiteral("images"));
    TReader::outlines(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const QString at = QStringLiteral("images[%1]").arg(i);
        const QJsonObject image = TReader::object(images[i], at);
        in.images << TCocoImage{images.size() > 1 ? TReader::whole(TReader::member(image, at, "id"), at + QLatin1String(".id"), INT32_MAX)
                                                  : image.value(QLatin1String("id")).toInt(),
                                image.value(QLatin1String("file_name")).toString(), SizeIn(image, at, "width", "height")};
    }
    // Several pictures: the annotations of one, never laid on one picture.
    if (in.images.size() > 1) {
        in.image = ChosenImage(in.images, choice);
        if (!in.image)
            return in;
    }
    if (!in.images.isEmpty())
        in.size = in.image ? std::find_if(in.images.begin(), in.images.end(), [&](const TCocoImage& i) { return i.id == *in.image; })->size
                           : in.images.front().size;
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
    r.items(annotations.size());
    for (qsizetype i = 0; i < annotations.size(); ++i) {
        r.item();
        const QString at = QStringLiteral("annotations[%1]").arg(i);
        const QJsonObject a = TReader::object(annotations[i], at);
        if (in.image && TReader::whole(TReader::member(a, at, "image_id"), at + QLatin1String(".image_id"), INT32_MAX) != *in.image)
            continue;
        const QJsonValue segmentation = TReader::member(a, at, "segmentation");
        const QString label = names.value(a.contains(QLatin1String("category_id"))
                                              ? TReader::whole(a[QLatin1String("category_id")], at + QLatin1String(".category_id"), INT32_MAX)
                                              : -1);
        if (segmentation.isObject()) {
            // A mask: its parts and their holes, traced along pixel corners.
            const TSpanRegion mask = RegionOfRle(segmentation.toObject(), at + QLatin1String(".segmentation"));
            const QList<TMaskOutline> traced = OutlinesOfRegion(mask, ImportMaxOutlines);
            if (traced.isEmpty() && !mask.isEmpty())
                Bad(QStringLiteral("%1.segmentation is een masker van meer dan %2 delen en gaten").arg(at).arg(ImportMaxOutlines),
                    QStringLiteral("%1.segmentation is a mask of more than %2 parts and holes").arg(at).arg(ImportMaxOutlines));
            for (const TMaskOutline& o : traced) {
                r.count(o.points.size());
                in.outlines << TNamedOutline{label, o.hole, o.points, false, label, true};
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
            o.label = label;
            QList<QPointF> numbers;
            for (qsizetype j = 0; j + 1 < flat.size(); j += 2)
                numbers << QPointF(TReader::number(flat[j], QStringLiteral("%1[%2]").arg(pat).arg(j)),
                                   TReader::number(flat[j + 1], QStringLiteral("%1[%2]").arg(pat).arg(j + 1)));
            o.points = r.pointsOf(numbers, &o.corners);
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
    // A named coordinate system means the numbers are places on the earth,
    // no pixels (the old crs member; RFC 7946 has none, and pixels none).
    const QJsonValue crs = root.value(QLatin1String("crs"));
    if (!crs.isUndefined() && !crs.isNull())
        Bad(QStringLiteral("crs noemt een coördinatenstelsel (%1): de getallen zijn geen pixels")
                .arg(ShownLine(crs.toObject().value(QLatin1String("properties")).toObject().value(QLatin1String("name")).toString())),
            QStringLiteral("crs names a coordinate system (%1): the numbers are no pixels")
                .arg(ShownLine(crs.toObject().value(QLatin1String("properties")).toObject().value(QLatin1String("name")).toString())));
    // A lone feature or a bare geometry is read as a collection of one.
    const QString rootType = root.value(QLatin1String("type")).toString();
    const bool collection = rootType == QLatin1String("FeatureCollection");
    const QJsonArray features = collection ? TReader::array(TReader::member(root, QString(), "features"), QStringLiteral("features"))
        : rootType == QLatin1String("Feature") ? QJsonArray{root}
                                               : QJsonArray{QJsonObject{{QLatin1String("type"), QLatin1String("Feature")},
                                                                        {QLatin1String("geometry"), root}}};
    const bool bare = !collection && rootType != QLatin1String("Feature");
    TReader::outlines(features.size());
    r.items(features.size());
    for (qsizetype i = 0; i < features.size(); ++i) {
        r.item();
        // Where things are: features[i].geometry, geometry (a lone
        // feature) or the whole (a bare geometry).
        const QString at = collection ? QStringLiteral("features[%1]").arg(i) : QString();
        const QString gat = bare ? QString() : TReader::join(at, "geometry");
        const QJsonObject f = TReader::object(features[i], at.isEmpty() ? QStringLiteral("feature") : at);
        // RFC 7946 lets a feature have no geometry: passed over, and said.
        if (!bare && f.value(QLatin1String("geometry")).isNull()) {
            in.skipped << QStringLiteral("%1 is leeg (null)").arg(gat);
            in.skippedEnglish << QStringLiteral("%1 is empty (null)").arg(gat);
            continue;
        }
        const QJsonObject geometry = bare ? root : TReader::object(TReader::member(f, at, "geometry"), gat);
        const QString type = geometry.value(QLatin1String("type")).toString();
        const QString shownGeometry = gat.isEmpty() ? QStringLiteral("het geheel") : gat;
        QJsonArray polygons;
        if (type == QLatin1String("Polygon"))
            polygons.append(TReader::member(geometry, gat, "coordinates"));
        else if (type == QLatin1String("MultiPolygon"))
            polygons = TReader::array(TReader::member(geometry, gat, "coordinates"), TReader::join(gat, "coordinates"));
        else
            Bad(QStringLiteral("%1 is geen Polygon of MultiPolygon").arg(shownGeometry),
                QStringLiteral("%1 is neither Polygon nor MultiPolygon").arg(gat.isEmpty() ? QStringLiteral("the whole") : gat));
        const QJsonObject properties = f.value(QLatin1String("properties")).toObject();
        const QJsonArray holeNames = properties.value(QLatin1String("holes")).toArray();
        const QJsonArray reversed = properties.value(QLatin1String("reversed")).toArray();
        const QJsonArray centredCorners = properties.value(QLatin1String("corners")).toArray();
        const bool hole = properties.value(QLatin1String("role")).toString() == QLatin1String("Gat");
        for (qsizetype p = 0; p < polygons.size(); ++p) {
            const QString pat = TReader::join(gat, "coordinates") + (type == QLatin1String("Polygon") ? QString() : QStringLiteral("[%1]").arg(p));
            const QJsonArray rings = TReader::array(polygons[p], pat);
            TReader::outlines(in.outlines.size() + rings.size());
            for (qsizetype k = 0; k < rings.size(); ++k) {
                const QString rat = QStringLiteral("%1[%2]").arg(pat).arg(k);
                const QJsonArray ring = TReader::array(rings[k], rat);
                r.count(ring.size());
                TNamedOutline o;
                QList<QPointF> numbers;
                for (qsizetype j = 0; j < ring.size(); ++j)
                    numbers << TReader::numbers(ring[j], QStringLiteral("%1[%2]").arg(rat).arg(j));
                o.points = r.pointsOf(numbers, &o.corners);
                o.corners |= !r.asked() && centredCorners.at(k).toBool();
                if (o.points.size() >= 2 && o.points.front() == o.points.back())
                    o.points.removeLast(); // rings are closed; outlines close themselves
                if (reversed.at(k).toBool())
                    std::reverse(o.points.begin(), o.points.end());
                o.hole = k > 0 || hole;
                o.label = k == 0 ? properties.value(QLatin1String("label")).toString() : QString();
                o.name = k == 0 ? properties.value(QLatin1String("name")).toString() : holeNames.at(k - 1).toString();
                if (o.name.isEmpty())
                    o.name = o.label;
                in.outlines << o;
            }
        }
    }
    return in;
}

// labelme's circle as a polygon: its corners on the circle, as many as keep
// every side within a quarter pixel of it, at the pixels nearest to them
// (labelme's masks are drawn with pixel centres at whole numbers, as
// Zavik's points name pixels).
QList<TPoint> CirclePoints(QPointF centre, double radius)
{
    const int sides = radius <= 0.25 ? 1 : std::clamp(int(std::ceil(M_PI / std::acos(1 - 0.25 / radius))), 8, 1 << 16);
    QList<TPoint> points;
    for (int k = 0; k < sides; ++k) {
        const double angle = 2 * M_PI * k / sides;
        const double x = centre.x() + radius * std::cos(angle), y = centre.y() + radius * std::sin(angle);
        // Of the four pixels round the corner, the one nearest the circle.
        TPoint p{int32_t(std::floor(x)), int32_t(std::floor(y))};
        double best = INFINITY;
        for (const double px : {std::floor(x), std::ceil(x)})
            for (const double py : {std::floor(y), std::ceil(y)}) {
                const double off = std::abs(std::hypot(px - centre.x(), py - centre.y()) - radius);
                if (off < best - 1e-9)
                    best = off, p = TPoint{int32_t(px), int32_t(py)};
            }
        if (points.isEmpty() || (points.back() != p && points.front() != p))
            points << p;
    }
    return points;
}

// labelme's mask shape: a PNG (base64) of the box its two points give,
// non-black inside; its parts and holes traced along pixel corners.
QList<TMaskOutline> MaskShape(const QJsonObject& s, const QString& at, QPoint topLeft)
{
    const QJsonValue value = TReader::member(s, at, "mask");
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!value.isString() || !decoded)
        Bad(QStringLiteral("%1.mask is geen base64").arg(at), QStringLiteral("%1.mask is no base64").arg(at));
    QBuffer buffer;
    buffer.setData(*decoded);
    buffer.open(QIODevice::ReadOnly);
    TBitmap picture;
    try {
        picture = ReadPng(buffer, ImportMaxMaskPixels);
    } catch (const ZavikError& e) {
        Bad(QStringLiteral("%1.mask is geen bruikbare PNG: %2").arg(at, e.message()), QStringLiteral("%1.mask is no usable PNG: %2").arg(at, e.english()));
    }
    const QImage image = picture.image().convertToFormat(QImage::Format_Grayscale8);
    std::vector<TSpanRegion::TBand> bands;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        TSpanRegion::TBand band{topLeft.y() + y, topLeft.y() + y + 1, {}};
        for (int x = 0; x < image.width();) {
            if (!row[x]) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < image.width() && row[end])
                ++end;
            band.runs.push_back(TSpanRegion::TRun{topLeft.x() + x, topLeft.x() + end});
            x = end;
        }
        bands.push_back(std::move(band));
    }
    const TSpanRegion region = TSpanRegion::FromBands(std::move(bands));
    const QList<TMaskOutline> traced = OutlinesOfRegion(region, ImportMaxOutlines);
    if (traced.isEmpty() && !region.isEmpty())
        Bad(QStringLiteral("%1.mask is een masker van meer dan %2 delen en gaten").arg(at).arg(ImportMaxOutlines),
            QStringLiteral("%1.mask is a mask of more than %2 parts and holes").arg(at).arg(ImportMaxOutlines));
    return traced;
}

// The pixels the sides of a polygon of whole pixels pass through, drawn
// from pixel to pixel as labelme's masks draw them: along the longer axis a
// pixel at each step, the other coordinate rounded. A side is taken a
// stretch at a time, one for each value the shorter axis takes (a column's
// rows, or a row's columns), so that it costs what it turns, not how long it
// is: a side down ten million rows of a column is one stretch.
TSpanRegion SidesOf(const QList<TPoint>& points)
{
    // At step k of `steps`, the shorter axis has gone round(k * span /
    // steps); the steps at which it has gone m, from and to.
    const auto stepsAt = [](int64_t m, int64_t span, int64_t steps) {
        const auto ceilOf = [&](int64_t twice) { // ceil(twice * steps / (2 * span)), without overflow
            return int64_t((__int128(twice) * steps + 2 * span - 1) / (2 * span));
        };
        return std::pair{m == 0 ? int64_t{0} : ceilOf(2 * m - 1), m == span ? steps : ceilOf(2 * m + 1) - 1};
    };
    std::vector<TSpanRegion> sides;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const TPoint a = points[i], b = points[(i + 1) % points.size()];
        const int64_t dx = int64_t{b.X} - a.X, dy = int64_t{b.Y} - a.Y;
        const int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
        const int64_t steps = std::max(std::abs(dx), std::abs(dy));
        std::vector<TSpanRegion::TBand> bands;
        if (steps == 0) {
            bands.push_back({a.Y, a.Y + 1, {{a.X, a.X + 1}}});
        } else if (std::abs(dy) >= std::abs(dx)) {
            // Down (or up) the rows: a stretch of rows for each column.
            const int64_t span = std::abs(dx);
            for (int64_t m = 0; m <= span; ++m) {
                const auto [from, to] = span ? stepsAt(m, span, steps) : std::pair{int64_t{0}, steps};
                if (from > to)
                    continue;
                const int64_t y0 = a.Y + sy * from, y1 = a.Y + sy * to;
                const int32_t x = int32_t(a.X + sx * m);
                bands.push_back({int32_t(std::min(y0, y1)), int32_t(std::max(y0, y1) + 1), {{x, x + 1}}});
            }
        } else {
            // Along the columns: a stretch of columns for each row.
            const int64_t span = std::abs(dy);
            for (int64_t m = 0; m <= span; ++m) {
                const auto [from, to] = span ? stepsAt(m, span, steps) : std::pair{int64_t{0}, steps};
                if (from > to)
                    continue;
                const int64_t x0 = a.X + sx * from, x1 = a.X + sx * to;
                const int32_t y = int32_t(a.Y + sy * m);
                bands.push_back({y, y + 1, {{int32_t(std::min(x0, x1)), int32_t(std::max(x0, x1) + 1)}}});
            }
        }
        std::sort(bands.begin(), bands.end(), [](const TSpanRegion::TBand& p, const TSpanRegion::TBand& q) { return p.y0 < q.y0; });
        sides.push_back(TSpanRegion::FromBands(std::move(bands)));
    }
    // Joined two by two, so that many sides cost their number's logarithm
    // of passes, not a pass each.
    while (sides.size() > 1) {
        std::vector<TSpanRegion> joined;
        for (size_t k = 0; k + 1 < sides.size(); k += 2)
            joined.push_back(sides[k].united(sides[k + 1]));
        if (sides.size() % 2)
            joined.push_back(std::move(sides.back()));
        sides = std::move(joined);
    }
    return sides.empty() ? TSpanRegion() : std::move(sides.front());
}

// labelme's shapes as labelme fills them (its masks take a point's pixel
// by floor, and draw with pixel centres at whole numbers): a polygon's
// points, a rectangle's pixels by their corners, a circle as a polygon, a
// mask traced; a line, a line strip and a point as a path left open.
TImportedOutlines ReadLabelme(const QJsonObject& root, TReader& r)
{
    TImportedOutlines in;
    in.format = TOutlineFormat::Labelme;
    if (root.contains(QLatin1String("imageWidth")) && root.contains(QLatin1String("imageHeight")))
        in.size = SizeIn(root, QString(), "imageWidth", "imageHeight");
    const QJsonArray shapes = TReader::array(TReader::member(root, QString(), "shapes"), QStringLiteral("shapes"));
    TReader::outlines(shapes.size());
    r.items(shapes.size());
    for (qsizetype i = 0; i < shapes.size(); ++i) {
        r.item();
        const QString at = QStringLiteral("shapes[%1]").arg(i);
        const QJsonObject s = TReader::object(shapes[i], at);
        const QString type = s.value(QLatin1String("shape_type")).toString(QStringLiteral("polygon"));
        const QJsonArray points = TReader::array(TReader::member(s, at, "points"), at + QLatin1String(".points"));
        r.count(points.size());
        TNamedOutline o;
        o.name = s.value(QLatin1String("label")).toString();
        o.label = o.name;
        o.hole = s.value(QLatin1String("flags")).toObject().value(QLatin1String("Gat")).toBool();
        const auto needs = [&](qsizetype fewest, qsizetype most) {
            if (points.size() < fewest || points.size() > most)
                Bad(QStringLiteral("%1.points: een %2 heeft %3 punten, niet %4")
                        .arg(at, type, fewest == most ? QString::number(fewest) : QStringLiteral("%1 of meer").arg(fewest))
                        .arg(points.size()),
                    QStringLiteral("%1.points: a %2 has %3 points, not %4")
                        .arg(at, type, fewest == most ? QString::number(fewest) : QStringLiteral("%1 or more").arg(fewest))
                        .arg(points.size()));
        };
        const auto xy = [&](qsizetype j) { return TReader::numbers(points[j], QStringLiteral("%1.points[%2]").arg(at).arg(j)); };
        const auto pixel = [](double v) { return int32_t(std::floor(v + 1e-6)); };
        if (type == QLatin1String("polygon") || type == QLatin1String("oriented_rectangle") || type == QLatin1String("line")
            || type == QLatin1String("linestrip") || type == QLatin1String("point")) {
            if (type == QLatin1String("oriented_rectangle"))
                needs(4, 4);
            else if (type == QLatin1String("line"))
                needs(2, 2);
            else if (type == QLatin1String("linestrip"))
                needs(2, ImportMaxPoints);
            else if (type == QLatin1String("point"))
                needs(1, 1);
            for (qsizetype j = 0; j < points.size(); ++j)
                o.points << r.pair(points[j], QStringLiteral("%1.points[%2]").arg(at).arg(j));
            o.open = type == QLatin1String("line") || type == QLatin1String("linestrip") || type == QLatin1String("point");
            // Zavik's corner outline, written by the centres of its edge
            // pixels: its corners again, round what labelme fills of it.
            if (type == QLatin1String("polygon") && o.points.size() >= 3
                && s.value(QLatin1String("flags")).toObject().value(QLatin1String("Hoeken")).toBool()) {
                int64_t x0 = o.points.front().X, y0 = o.points.front().Y, x1 = x0, y1 = y0;
                for (const TPoint& p : o.points)
                    x0 = std::min<int64_t>(x0, p.X), y0 = std::min<int64_t>(y0, p.Y), x1 = std::max<int64_t>(x1, p.X),
                    y1 = std::max<int64_t>(y1, p.Y);
                // No picture holds more (such a file is refused anyway).
                if ((x1 - x0 + 1) * (y1 - y0 + 1) > ImportMaxPicturePixels)
                    Bad(QStringLiteral("%1.points: %2").arg(at, PictureSizeTooLarge(double(x1 - x0 + 1), double(y1 - y0 + 1), false)),
                        QStringLiteral("%1.points: %2").arg(at, PictureSizeTooLarge(double(x1 - x0 + 1), double(y1 - y0 + 1), true)));
                const QRect box{QPoint{int(x0), int(y0)}, QPoint{int(x1), int(y1)}};
                const TSpanRegion inside = TSpanRegion::FromPolygon(o.points, box);
                const TSpanRegion sides = SidesOf(o.points);
                const TSpanRegion pixels = inside.united(sides);
                const QList<TMaskOutline> traced = OutlinesOfRegion(pixels, 2);
                if (!traced.isEmpty()) {
                    o.points = traced.front().points;
                    o.corners = true;
                }
            }
        } else if (type == QLatin1String("rectangle")) {
            needs(2, 2);
            const QPointF a = xy(0), b = xy(1);
            const int32_t x0 = pixel(std::min(a.x(), b.x())), x1 = pixel(std::max(a.x(), b.x())) + 1;
            const int32_t y0 = pixel(std::min(a.y(), b.y())), y1 = pixel(std::max(a.y(), b.y())) + 1;
            o.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            o.corners = true;
        } else if (type == QLatin1String("circle")) {
            needs(2, 2);
            const QPointF c = xy(0), p = xy(1);
            o.points = CirclePoints(c, std::hypot(c.x() - p.x(), c.y() - p.y()));
            r.count(o.points.size());
        } else if (type == QLatin1String("mask")) {
            needs(2, 2);
            const QPointF a = xy(0), b = xy(1);
            for (const TMaskOutline& m : MaskShape(s, at, QPoint(pixel(std::min(a.x(), b.x())), pixel(std::min(a.y(), b.y()))))) {
                r.count(m.points.size());
                in.outlines << TNamedOutline{o.name, m.hole, m.points, false, o.label, true};
                TReader::outlines(in.outlines.size());
            }
            continue;
        } else {
            Bad(QStringLiteral("%1.shape_type \"%2\" is geen vorm die Zavik leest").arg(at, ShownLine(type)),
                QStringLiteral("%1.shape_type \"%2\" is no shape Zavik reads").arg(at, ShownLine(type)));
        }
        in.outlines << o;
        TReader::outlines(in.outlines.size());
    }
    return in;
}

TImportedOutlines ReadYolo(const QString& text, QSize size, TReader& r)
{
    TImportedOutlines in;
    in.format = TOutlineFormat::Yolo;
    in.size = size;
    if (size.isValid() && !PictureSizeInRange(size.width(), size.height()))
        Bad(PictureSizeTooLarge(size.width(), size.height(), false), PictureSizeTooLarge(size.width(), size.height(), true));
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    TReader::outlines(lines.size() / 2);
    r.items(lines.size());
    for (qsizetype n = 0; n < lines.size(); ++n) {
        r.item();
        // Fields apart by any white space, as the YOLO tools split them.
        static const QRegularExpression space(QStringLiteral("\\s+"));
        const QStringList fields = lines[n].split(space, Qt::SkipEmptyParts);
        if (fields.isEmpty())
            continue;
        // Fractions of the picture: an empty file needs none.
        if (!size.isValid() || size.isEmpty())
            Bad(QStringLiteral("YOLO rekent in delen van de afbeelding; open eerst de afbeelding"),
                QStringLiteral("YOLO counts in fractions of the picture; its size is needed"));
        // The class is a number to those tools: "0.0" is class 0.
        bool ok = false;
        const double classNumber = fields[0].toDouble(&ok);
        ok = ok && classNumber >= 0 && classNumber <= INT32_MAX && classNumber == std::floor(classNumber);
        const int cls = ok ? int(classNumber) : -1;
        if (!ok || fields.size() % 2 != 1)
            Bad(QStringLiteral("regel %1 is geen \"klasse x1 y1 x2 y2 ...\": %2").arg(n + 1).arg(ShownLine(lines[n])),
                QStringLiteral("line %1 is no \"class x1 y1 x2 y2 ...\": %2").arg(n + 1).arg(ShownLine(lines[n])));
        r.count(fields.size() == 5 ? 4 : fields.size() / 2);
        TNamedOutline o;
        o.name = QStringLiteral("Klasse%1").arg(cls);
        QList<QPointF> fractions;
        for (qsizetype j = 1; j + 1 < fields.size(); j += 2) {
            bool okx = false, oky = false;
            const double x = fields[j].toDouble(&okx), y = fields[j + 1].toDouble(&oky);
            if (!okx || !oky || !std::isfinite(x) || !std::isfinite(y))
                Bad(QStringLiteral("regel %1 heeft een getal dat er geen is: %2").arg(n + 1).arg(ShownLine(lines[n])),
                    QStringLiteral("line %1 has a number that is none: %2").arg(n + 1).arg(ShownLine(lines[n])));
            // Fractions of the picture: what lies outside it is refused, as
            // the YOLO tools refuse it.
            if (x < 0 || x > 1 || y < 0 || y > 1)
                Bad(QStringLiteral("regel %1 heeft een punt buiten de afbeelding (YOLO telt van 0 tot 1): %2").arg(n + 1).arg(ShownLine(lines[n])),
                    QStringLiteral("line %1 has a point outside the picture (YOLO counts from 0 to 1): %2").arg(n + 1).arg(ShownLine(lines[n])));
            fractions << QPointF(x, y);
        }
        if (fields.size() == 5) {
            // A detection line, "class x y w h": its box, centre and size,
            // whose edges lie on pixel corners (cut to the picture, as the
            // YOLO tools cut their boxes).
            const double cx = fractions[0].x(), cy = fractions[0].y(), w = fractions[1].x(), h = fractions[1].y();
            const auto corner = [](double v, int side) { return int32_t(std::llround(std::clamp(v, 0.0, 1.0) * side)); };
            const int32_t x0 = corner(cx - w / 2, size.width()), x1 = corner(cx + w / 2, size.width());
            const int32_t y0 = corner(cy - h / 2, size.height()), y1 = corner(cy + h / 2, size.height());
            o.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            o.corners = true;
        } else {
            QList<QPointF> numbers;
            for (const QPointF& f : fractions)
                numbers << QPointF(f.x() * size.width(), f.y() * size.height());
            o.points = r.pointsOf(numbers, &o.corners, 1e-3);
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
    switch (format) {
    case TOutlineFormat::Coco: return WriteCoco(outlines, context, context.pixel);
    case TOutlineFormat::Yolo: return WriteYolo(outlines, context, context.pixel);
    case TOutlineFormat::GeoJson: return WriteGeoJson(outlines, context, context.pixel);
    case TOutlineFormat::Labelme: return WriteLabelme(outlines, context, context.pixel);
    default: return WriteOutlines(format, outlines, context.pictureSize);
    }
}

QByteArray CocoRleString(const QList<quint32>& counts)
{
    // As pycocotools' rleToString: each count (from the third on, less the
    // one two before it) in groups of 5 bits, low first, 0x20 marking that
    // more follow, the last group's 0x10 its sign; each group plus 48.
    QByteArray s;
    s.reserve(counts.size() * 2);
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

QString ClassOf(const TNamedOutline& o)
{
    return o.label.isEmpty() ? o.name : o.label;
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

QByteArray ReadOutlinesBytes(QIODevice& device)
{
    QByteArray bytes;
    for (;;) {
        const QByteArray chunk = device.read(std::min<qint64>(qint64(1) << 20, ImportMaxBytes + 1 - bytes.size()));
        if (chunk.isEmpty())
            return bytes;
        bytes += chunk;
        if (bytes.size() > ImportMaxBytes)
            Bad(QStringLiteral("groter dan %1 MB").arg(ImportMaxBytes >> 20), QStringLiteral("larger than %1 MB").arg(ImportMaxBytes >> 20));
    }
}

namespace {

TImportedOutlines ReadWhole(const QByteArray& bytes, QSize yoloSize, std::optional<TPixelConvention> pixel,
                            TImportProgress* progress, const TImageChoice& image)
{
    if (bytes.size() > ImportMaxBytes)
        Bad(QStringLiteral("groter dan %1 MB").arg(ImportMaxBytes >> 20), QStringLiteral("larger than %1 MB").arg(ImportMaxBytes >> 20));
    const QByteArray trimmed = bytes.trimmed();
    if (trimmed.startsWith('{') || trimmed.startsWith('[')) {
        const QJsonObject root = TReader::document(bytes, ImportMaxBytes);
        // A number goes back to the pixel it lies in, as the formats' own
        // tools take it (their masks sample pixel centres, or take a point's
        // pixel by floor), unless the file says it was written at corners.
        const auto reader = [&](const QJsonValue& stated) {
            return TReader(pixel ? pixel : PixelConventionNamed(stated.toString()), progress);
        };
        if (root.contains(QLatin1String("annotations"))) {
            TReader r = reader(root.value(QLatin1String("info")).toObject().value(QLatin1String("pixel")));
            return ReadCoco(root, r, image);
        }
        static const QStringList geoJsonTypes{QStringLiteral("FeatureCollection"), QStringLiteral("Feature"),
                                              QStringLiteral("Polygon"), QStringLiteral("MultiPolygon")};
        if (geoJsonTypes.contains(root.value(QLatin1String("type")).toString())) {
            TReader r = reader(root.value(QLatin1String("zavik")).toObject().value(QLatin1String("pixel")));
            return ReadGeoJson(root, r);
        }
        if (root.contains(QLatin1String("shapes"))) {
            TReader r = reader(QJsonValue());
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
    TReader r(pixel, progress);
    return ReadYolo(text, yoloSize, r);
}

} // namespace

namespace {

// Another tool's shapes, each with the holes that follow it, mean their
// union, whatever order the file lists them in: folded in order (a shape
// added, its holes cut) a shape listed before the one in whose hole it
// lies would be cut away. So a shape comes after every shape whose holes
// reach into it (an island after the ring round it, and its own islands
// after it), else in the file's order; a hole that follows no shape cuts
// nothing and goes last.
QList<TNamedOutline> InContainmentOrder(const QList<TNamedOutline>& outlines, QSize picture)
{
    struct TGroup {
        qsizetype first = 0, end = 0; // its outlines, the shape first
        TSpanRegion shape;
        QList<TSpanRegion> holes;
    };
    QList<TGroup> groups;
    QList<TNamedOutline> loose;
    const QRect clip(QPoint(0, 0), picture);
    for (qsizetype i = 0; i < outlines.size(); ++i) {
        if (!outlines[i].hole) {
            groups.append(TGroup{i, i + 1, TSpanRegion::FromPolygon(outlines[i].points, clip), {}});
        } else if (groups.isEmpty()) {
            loose << outlines[i];
        } else {
            groups.back().end = i + 1;
            groups.back().holes << TSpanRegion::FromPolygon(outlines[i].points, clip);
        }
    }
    if (std::none_of(groups.begin(), groups.end(), [](const TGroup& g) { return !g.holes.isEmpty(); }) && loose.isEmpty())
        return outlines;
    // What each keeps: its shape less its own holes.
    for (TGroup& g : groups)
        for (const TSpanRegion& hole : g.holes)
            g.shape = g.shape.subtracted(hole);
    // after[i]: the groups whose kept pixels group i's holes reach into.
    const qsizetype n = groups.size();
    std::vector<std::vector<qsizetype>> after(static_cast<size_t>(n));
    std::vector<int> waiting(static_cast<size_t>(n), 0);
    for (qsizetype i = 0; i < n; ++i)
        for (const TSpanRegion& hole : groups[i].holes) {
            const QRect box = hole.boundingRect();
            for (qsizetype j = 0; j < n; ++j)
                if (j != i && box.intersects(groups[j].shape.boundingRect()) && hole.meets(groups[j].shape)
                    && std::find(after[size_t(i)].begin(), after[size_t(i)].end(), j) == after[size_t(i)].end()) {
                    after[size_t(i)].push_back(j);
                    ++waiting[size_t(j)];
                }
        }
    // In the file's order where nothing says otherwise; a ring of shapes in
    // each other's holes (no order serves it) keeps the file's.
    QList<TNamedOutline> ordered;
    std::vector<bool> placed(static_cast<size_t>(n), false);
    for (qsizetype done = 0; done < n;) {
        qsizetype next = -1;
        for (qsizetype j = 0; j < n && next < 0; ++j)
            if (!placed[size_t(j)] && waiting[size_t(j)] == 0)
                next = j;
        if (next < 0)
            next = std::find(placed.begin(), placed.end(), false) - placed.begin();
        placed[size_t(next)] = true;
        ++done;
        for (const qsizetype j : after[size_t(next)])
            --waiting[size_t(j)];
        ordered += outlines.mid(groups[next].first, groups[next].end - groups[next].first);
    }
    return ordered + loose;
}

} // namespace

TImportedOutlines ReadOutlinesFile(const QByteArray& bytes, QSize yoloSize, std::optional<TPixelConvention> pixel,
                                   TImportProgress* progress, const TImageChoice& image, const QStringList& classes)
{
    TImportedOutlines in = ReadWhole(bytes, yoloSize, pixel, progress, image);
    // YOLO's classes by the names of the list given: its labels.
    if (in.format == TOutlineFormat::Yolo && !classes.isEmpty())
        for (TNamedOutline& o : in.outlines) {
            const int k = o.name.mid(6).toInt();
            if (k < classes.size()) {
                o.label = classes[k];
                o.name = o.label;
            }
        }
    // A label as long as a work keeps one: taken in, a longer one made a
    // work that could no longer be saved.
    // So too a name, which the formats that hold no name apart from a label
    // (COCO, labelme, YOLO's classes) write as the label, and a work keeps
    // no longer.
    for (const TNamedOutline& o : in.outlines) {
        if (o.label.size() > ImportMaxLabelLength)
            Bad(QStringLiteral("het label \"%1...\" is langer dan %2 tekens").arg(o.label.left(20)).arg(ImportMaxLabelLength),
                QStringLiteral("the label \"%1...\" is longer than %2 characters").arg(o.label.left(20)).arg(ImportMaxLabelLength));
        if (o.name.size() > ImportMaxLabelLength)
            Bad(QStringLiteral("de naam \"%1...\" is langer dan %2 tekens").arg(o.name.left(20)).arg(ImportMaxLabelLength),
                QStringLiteral("the name \"%1...\" is longer than %2 characters").arg(o.name.left(20)).arg(ImportMaxLabelLength));
    }
    // What every writer can state again: the picture and the points within
    // the largest picture.
    const auto [width, height] = OutlinesReach(PointsOf(in.outlines), in.size);
    if (!PictureSizeInRange(double(width), double(height)))
        Bad(QStringLiteral("de punten reiken verder dan een afbeelding: %1").arg(PictureSizeTooLarge(double(width), double(height), false)),
            QStringLiteral("the points reach beyond a picture: %1").arg(PictureSizeTooLarge(double(width), double(height), true)));
    // Zavik's own files (its JSON, a comma list, labelme with holes flagged)
    // mean their order; the other tools' formats mean the union.
    const bool ownOrder = in.format == TOutlineFormat::Json || in.commaList
        || (in.format == TOutlineFormat::Labelme && std::any_of(in.outlines.begin(), in.outlines.end(), [](const TNamedOutline& o) { return o.hole; }));
    if (!ownOrder)
        in.outlines = InContainmentOrder(in.outlines, QSize(int(width), int(height)));
    return in;
}
