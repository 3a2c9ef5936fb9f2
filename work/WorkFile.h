#pragma once

#include "exchange/OutlineLimits.h"
#include "registration/Work.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The format's version this program writes; it reads this one and older.
// 1: every point an object, both lists' text whole. 2: the points of an
// outline one compact text, a list that holds just the lines its points
// wrote left out (null), the work file an autosave belongs to.
constexpr int WorkFileVersion = 3;

// The limits the writer and the reader share: whatever the one writes, the
// other reads back, and a work beyond them is refused when it is saved.
// The reader checks them before it builds anything.
constexpr int WorkFileMaxOutlines = 10000;
constexpr qint64 WorkFileMaxPoints = 2000000; // over all outlines
constexpr int WorkFileMaxNameLength = ImportMaxLabelLength; // a name or a label
constexpr int WorkFileMaxPathLength = 4096;   // each of the paths a work names
// The lists' text kept as text (a list that differs from the lines its
// points wrote: typed lines), as it stands in the file, over all outlines.
constexpr qint64 WorkFileMaxTextBytes = 64LL * 1024 * 1024;
// Both lists of every outline in all, in characters, as the window holds
// them (a list the file leaves out is made again from its points).
constexpr qint64 WorkFileMaxListChars = qint64{1} << 28;
// The file as a whole. A work within the limits above always fits: 2,000,000
// points of 77 bytes at most, 64 MB of text, 10,000 outlines of at most 400
// bytes besides, three paths.
constexpr qint64 WorkFileMaxBytes = 256LL * 1024 * 1024;

// The work as the UTF-8 JSON of a .zavik file (docs/work-file.md). A work
// beyond the limits is a ZavikError that says which and is never written.
QByteArray WriteWork(const TWork& work);
// The work a .zavik file holds. A file that is no work file, is damaged,
// truncated, of a newer version or holds what no work can (wrong types,
// counts beyond the limits, points outside the picture, names that are no
// outline's) is a ZavikError naming what and where; nothing is returned.
TWork ReadWork(const QByteArray& json);
// The file read whole and ReadWork: a file too large is refused before it
// is read; one that cannot be read says so.
TWork ReadWorkFile(const QString& fileName);

// What a work file says of itself, read without building the work: its
// picture, its work file, its outlines and points, for a list to choose
// from. A file that is no work file of a version this program reads, or
// beyond the limits, is a ZavikError; one that passes may still be refused
// by ReadWork.
struct TWorkCounts {
    bool blank = true;
    int32_t width = 0;
    int32_t height = 0;
    QString absolutePath;
    QString workFile;
    int outlines = 0;
    qint64 points = 0;
};
TWorkCounts ReadWorkCounts(const QString& fileName);

// Where "Werk opslaan" may write: a name that ends in .zavik (added when
// the name typed has another ending or none).
QString WorkFileName(const QString& typed);
// What stands where a work would be written.
enum class TWorkTarget {
    Free,    // nothing yet
    Work,    // a work file: replaced after the user agrees
    Picture, // the work's own picture
    Other,   // a file that is no work (or a folder): never replaced
};
TWorkTarget WorkTargetOf(const QString& fileName, const QString& picture);
// A ZavikError unless a work may be written there (Free or Work).
void CheckWorkTarget(const QString& fileName, const QString& picture);
