#pragma once

#include "outline/Point.h"

#include <QList>
#include <QSize>
#include <QString>
#include <optional>

// One outline, written for many languages. The points come from the comma
// list as the user sees it, typed edits included.

enum class TOutlineFormat { C, Qt, Svg, Html, Css, Json, Pascal };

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
// a comma, spaces around them allowed.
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

// The picture size the SVG and JSON forms state when no picture gives one:
// the points' bounding box from (0, 0), one past the largest coordinates.
QSize BoundingSize(const QList<TPoint>& points);
