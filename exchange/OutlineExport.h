#pragma once

#include "outline/Point.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <optional>
#include <utility>

// One outline, written for many languages. The points come from the comma
// list as the user sees it, typed edits included.

enum class TOutlineFormat { C, Qt, Svg, Html, Css, Json, Pascal, Coco, Yolo, GeoJson, Labelme };

struct TOutlineFormatInfo {
    TOutlineFormat format;
    const char* name;       // on the command line: "c", "qt", "svg", ...
    const char* caption;    // in the menus
    const char* filter;     // in the save dialog, "description|patterns"
};

// Every format, in menu order.
const QList<TOutlineFormatInfo>& OutlineFormats();
std::optional<TOutlineFormat> OutlineFormatNamed(const QString& name);
const TOutlineFormatInfo& OutlineFormatInfo(TOutlineFormat format);

// The points of a comma list, its lines ended by CR LF, LF or CR alone: empty
// lines are skipped; every other line must be two whole numbers separated by
// a comma, spaces around them allowed, each within ±ImportMaxCoordinate
// (as every reader of outlines takes them).
// A line that is not is a ZavikError naming its number (from 1) and text.
QList<TPoint> ParseCommaList(const QString& text);
// A line as an error message cites it: cut to 80 characters, control
// characters written as \xNN (a tab as \t).
QString ShownLine(const QString& line);

// The outline in the format, the array named "Punten" where a name is
// needed; pictureSize is what SVG and JSON state as the picture's size. An
// empty outline gives the format's empty form, or nothing where the
// language has none (C, whose arrays cannot be empty; CSS, whose polygon()
// needs a point; the Pascal lines, which are one pair per point).
QString WriteOutline(TOutlineFormat format, const QList<TPoint>& points, QSize pictureSize);

// An outline as the exports take it: its name (a Pascal identifier, also
// the name of its array), whether it cuts out of the region or adds to it,
// and its points.
struct TNamedOutline {
    QString name;
    bool hole = false;
    QList<TPoint> points;
    // A path that does not close (another tool's line or line strip): it
    // is registered open; the formats of regions still write its points.
    bool open = false;
    // What it is in free words (another tool's class), apart from the name.
    QString label = {};
    // Its points lie on pixel corners (traced, cut, a mask's), not on pixels.
    bool corners = false;
    friend bool operator==(const TNamedOutline&, const TNamedOutline&) = default;
};

// Whether a name can name an outline in every export: a Pascal identifier
// that C and C++ do not read as a word of their own and that is none of the
// names the exports write themselves (MaakRegio, its variables, the calls
// and types the code uses), in any letter case, as Pascal reads them.
bool IsOutlineName(const QString& name);

// Every outline in the format, each under its name, and where the format
// can say so, the region they make (shapes added and holes cut in order):
// Pascal adds a function MaakRegio: HRGN, Qt a QRegion MaakRegio(), C a
// table of every outline with its count and role, SVG one path filled
// even-odd where that gives the region's pixels and a mask where it does
// not, CSS a path filled even-odd; an HTML map has an area per shape and
// names a hole in a comment (a map cannot cut one); JSON lists the
// outlines with their names and roles. One outline named "Punten" that is
// no hole is written exactly as WriteOutline writes it.
QString WriteOutlines(TOutlineFormat format, const QList<TNamedOutline>& outlines, QSize pictureSize);

// The outlines of a document of Zavik's JSON form, either the form of one
// outline ({"width", "height", "points"}, named "Punten") or of several
// ({"width", "height", "outlines": [{"name", "role", "points"}]}); `size`
// takes the size it states. A document that is neither is a ZavikError
// saying where it goes wrong.
QList<TNamedOutline> ParseOutlinesJson(const QByteArray& json, QSize* size = nullptr);

struct TNamedOutline;
QList<QList<TPoint>> PointsOf(const QList<TNamedOutline>& outlines);

// The picture size the SVG and JSON forms state when no picture gives one:
// the points' bounding box from (0, 0), one past the largest coordinates.
QSize BoundingSize(const QList<TPoint>& points);

// How far outlines reach, as every reader and writer of outlines checks it
// against the largest picture (ImportMaxPicturePixels): the picture
// `stated` (when not empty) and the points within it or on its far edges,
// or else the picture a writer would state, the points' bounding box from
// (0, 0).
std::pair<int64_t, int64_t> OutlinesReach(const QList<QList<TPoint>>& outlines, QSize stated);

// The picture size a writer states: `stated` when it is given and not
// empty, else the points' bounding box from (0, 0). A ZavikError when the
// points or that picture reach further than a picture holds, as no reader
// takes such a file back.
QSize WrittenPictureSize(const QList<QList<TPoint>>& outlines, QSize stated);
