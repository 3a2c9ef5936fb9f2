#pragma once

#include "exchange/OutlineExport.h"
#include "exchange/OutlineLimits.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

// Outlines in and out of the tools people train and map with: COCO, YOLO
// segmentation, GeoJSON (in image coordinates) and labelme JSON.
//
// Zavik's points name pixels: x,y is the pixel in column x, row y, counted
// from 0. Where a format has fractional coordinates a point is written as
// that pixel's top-left corner (x) or its centre (x + 0.5); see
// docs/coordinates.md for which each format expects and why.
enum class TPixelConvention { Corner, Centre };

// What the format's own tools expect: COCO and YOLO measure in continuous
// pixel coordinates whose pixel x spans x..x+1 (its centre x + 0.5); labelme
// and GeoJSON in image coordinates name a pixel by its index.
TPixelConvention DefaultPixelConvention(TOutlineFormat format);
QString PixelConventionName(TPixelConvention pixel); // "corner", "centre"
std::optional<TPixelConvention> PixelConventionNamed(const QString& name);

// Whether the format is one of the four of this file.
bool IsInterchangeFormat(TOutlineFormat format);

struct TInterchangeContext {
    QSize pictureSize;     // the picture the outlines lie on
    QString imagePath;     // the picture's file, as COCO and labelme name it (relative where it can be)
    std::optional<TPixelConvention> pixel; // none: as each outline's points name them
    QStringList classes = {}; // YOLO: the classes by their labels, in order (none: as first met)
};

// The outlines in the format. COCO: an annotation per shape (its polygon;
// a shape that holes cut into as its compressed RLE mask, COCO polygons
// holding no hole); YOLO: a line per shape, each hole inside it bridged to
// it by a cut of no width; GeoJSON: a Polygon feature per shape with the
// holes inside it as inner rings (a hole inside no shape a feature of its
// own); labelme: a polygon per outline, holes flagged "Gat".
QString WriteInterchange(TOutlineFormat format, const QList<TNamedOutline>& outlines, const TInterchangeContext& context);

// A picture a COCO file names.
struct TCocoImage {
    int id = 0;
    QString fileName;
    QSize size;
    friend bool operator==(const TCocoImage&, const TCocoImage&) = default;
};

// Which of a COCO file's pictures to read when it names several: `asked`
// (an id or a file name, as --image takes it, or the window's answer);
// else the one whose file_name is the open picture's name, or then its path
// relative to the file read (`pictureName`, `pictureRelative`).
struct TImageChoice {
    QString asked;
    QString pictureName;
    QString pictureRelative;
};

// What an outlines file holds, read back.
struct TImportedOutlines {
    QList<TNamedOutline> outlines;
    QSize size;                 // the picture size the file states; invalid when it states none
    TOutlineFormat format = TOutlineFormat::Json;
    bool commaList = false;     // a plain comma list (format says nothing then)
    // What was passed over, one line each ("features[3] heeft geen
    // geometrie"), in Dutch and in English, for the import's summary.
    QStringList skipped;
    QStringList skippedEnglish;
    // A COCO file of several pictures: all of them, and which was read
    // (none when none or several matched and nothing was asked: then no
    // outline is read, and the caller asks which).
    QList<TCocoImage> images;
    std::optional<int> image;
};

// How far a read has come, for a window that shows it while the read runs
// on a thread of its own, and a way to stop it: with `cancel` set the
// reader throws TImportCancelled at its next annotation, feature, shape or
// line.
struct TImportProgress {
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> cancel{false};
};
struct TImportCancelled {};

// A file's bytes for ReadOutlinesFile, at most ImportMaxBytes of them:
// reading stops one byte past the cap (a device that never ends, such as
// /dev/zero or an endless pipe, costs no more) and is refused.
QByteArray ReadOutlinesBytes(QIODevice& device);

// Reads a COCO, YOLO, GeoJSON, labelme or Zavik JSON file, or a comma list;
// which one, its content says. YOLO's numbers are fractions of the picture
// size, so reading it needs `yoloSize` (the open picture's). `pixel` is the
// convention the file was written with (none: the format's default). A bad
// file is a ZavikError naming the line or the path into the document.
// Outlines' names are the labels as the file has them; see OutlineNameFor.
TImportedOutlines ReadOutlinesFile(const QByteArray& bytes, QSize yoloSize = QSize(),
                                   std::optional<TPixelConvention> pixel = std::nullopt, TImportProgress* progress = nullptr,
                                   const TImageChoice& image = {}, const QStringList& classes = {});

// What another tool's class names an outline by: its label, or its name
// where it has none. Every export of a class (COCO's categories, YOLO's
// classes, labelme's labels) goes by it.
QString ClassOf(const TNamedOutline& outline);

// A name every export can carry made of a label from another tool: what
// cannot be in a Pascal identifier becomes "_"; a name that still cannot
// name an outline (a reserved word, say) gets a "_" after it; no label at
// all gives `fallback`.
QString OutlineNameFor(const QString& label, const QString& fallback);

// COCO's compressed RLE: the counts of a mask's alternating runs (0s first)
// in column-major order, as the string pycocotools writes.
QByteArray CocoRleString(const QList<quint32>& counts);
