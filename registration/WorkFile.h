#pragma once

#include "registration/Outline.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// A picture file as it was when it was read: what a work file checks it
// against when it is opened again.
struct TPictureStamp {
    qint64 bytes = -1;  // -1: not known (the file could not be read again)
    QByteArray sha256;  // 32 bytes, or empty when not known
    bool known() const { return bytes >= 0 && sha256.size() == 32; }
    friend bool operator==(const TPictureStamp&, const TPictureStamp&) = default;
};

// The stamp of the file as it is on disk now; not known when it cannot be read.
TPictureStamp StampPictureFile(const QString& fileName);

// One outline of a work: its name, role, closing, points with everything
// their clicks decided, and both lists' text exactly as shown.
struct TWorkOutline {
    QString name;
    bool hole = false;
    std::optional<TClosing> closing;
    std::vector<TOutlinePoint> points;
    QString commaText;
    QString assignmentText;
    friend bool operator==(const TWorkOutline&, const TWorkOutline&);
};

// Everything a window's work is made of, without pixels: the picture is
// always the original drawn on by the outlines.
struct TWork {
    // The picture: a blank white bitmap, or a file.
    bool blank = true;
    int32_t width = 0;
    int32_t height = 0;
    QString relativePath; // from the work file's folder, '/' between names
    QString absolutePath;
    TPictureStamp stamp;

    std::vector<TWorkOutline> outlines;
    int current = 0;

    // The view and the choices that shape the next click.
    int zoomIndex = 0;      // 0..7: 100 % to 800 %
    int32_t xOffset = 0;    // the origin offsets
    int32_t yOffset = 0;
    bool edgeRelative = false;
    bool cross = false;
    bool lineMode = false;
    bool snapping = true;
    int penColorIndex = 0;  // 0..15
    int penWidthIndex = 0;  // 0..4

    // Whether any outline has a point, or any list holds text.
    bool hasContent() const;
    int pointCount() const;
    friend bool operator==(const TWork&, const TWork&);
};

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
