#pragma once

#include "registration/Work.h"

#include <QByteArray>
#include <QtGlobal>

// The format's version this program writes; it reads this one and older.
constexpr int WorkFileVersion = 1;
// What a reader takes at most, checked before anything is built.
constexpr qint64 WorkFileMaxBytes = 256LL * 1024 * 1024;
constexpr int WorkFileMaxOutlines = 10000;
constexpr qint64 WorkFileMaxPoints = 2000000; // over all outlines
constexpr int WorkFileMaxNameLength = 255;

// The work as the UTF-8 JSON of a .zavik file (docs/work-file.md).
QByteArray WriteWork(const TWork& work);
// The work a .zavik file holds. A file that is no work file, is damaged,
// truncated, of a newer version or holds what no work can (wrong types,
// counts beyond the limits, points outside the picture, names that are no
// outline's) is a ZavikError naming what and where; nothing is returned.
TWork ReadWork(const QByteArray& json);
