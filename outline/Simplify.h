#pragma once

#include "outline/Point.h"

#include <QList>

// As few points as the deviation allows, keeping the first point and the
// order: no point of the exact outline lies farther than `deviation` pixels
// from the simplified polygon. 0 keeps every corner. Each stretch goes as
// far as it can from the last kept point (directions narrowed by a cone,
// then checked against the segment itself), which comes close to the
// fewest points and runs in about linear time. An outline of three or more
// points keeps at least three, however large the deviation: a region needs
// them.
//
// An open path (a line that does not come back to its start) keeps its
// first and last point, and may come down to those two.
enum class TPathKind { Closed, Open };
QList<TPoint> SimplifyOutline(const QList<TPoint>& exact, double deviation, TPathKind kind = TPathKind::Closed);
// At most `points` points (3 or more; 2 or more for an open path), with the
// smallest deviation found.
QList<TPoint> SimplifyToCount(const QList<TPoint>& exact, int points, double* deviation = nullptr,
                              TPathKind kind = TPathKind::Closed);
// As SimplifyOutline, keeping the points at `keep` (indices into exact, in
// order, the first one 0; an open path's end is kept as well): each stretch
// between two of them is simplified on its own, so the anchors a user
// clicked are points of the result. A closed path's last stretch runs from
// the last kept point round to the first.
QList<TPoint> SimplifyKeeping(const QList<TPoint>& exact, const QList<qsizetype>& keep, double deviation,
                              TPathKind kind);
// At most `points` points with the kept ones among them; never fewer than
// those.
QList<TPoint> SimplifyKeepingToCount(const QList<TPoint>& exact, const QList<qsizetype>& keep, int points,
                                     TPathKind kind);
// The classic Douglas-Peucker for a closed outline, split at the first point
// and the point farthest from it: the baseline to compare with.
QList<TPoint> DouglasPeucker(const QList<TPoint>& exact, double deviation);

// The largest distance from a point of the exact outline (its corners and
// its edges, walked in steps of `step` pixels) to the simplified polygon.
double OutlineDeviation(const QList<TPoint>& exact, const QList<TPoint>& simplified, double step = 0.25);
