#pragma once

#include "exchange/OutlineExport.h"
#include "registration/Outline.h"
#include "registration/Work.h"
#include "work/PictureSet.h"

#include <QJsonObject>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// The formats a whole set goes out and comes in as.
enum class TSetFormat { Coco, Yolo, Labelme };
std::optional<TSetFormat> SetFormatNamed(const QString& name); // "coco", "yolo", "labelme"

// What an export or an import did: pictures with outlines, outlines, and
// each picture passed over with why, one line each.
struct TSetSkipped {
    QString name; // the picture, or the file's entry
    QString why;
    QString english;
};
struct TSetSummary {
    int pictures = 0;
    int outlines = 0;
    QList<TSetSkipped> skipped;
    void skip(const QString& name, const QString& why, const QString& english) { skipped.append({name, why, english}); }
    QStringList written; // the files written
    // "12 afbeeldingen, 80 omtrekken; 2 overgeslagen: ..."
    QString text() const;
    QString english() const;
};

// The outlines of a work as the exports take them: each outline's comma
// list as the user sees it, its name, label, role and what its points
// name, as a window's export takes them. Outlines without points are left
// out. A bad line is a ZavikError.
QList<TNamedOutline> OutlinesOfWork(const TWork& work);

// COCO files joined into one: every image, annotation and category, image
// and annotation ids numbered anew from 1 (each annotation keeping its
// image), categories joined by name, with ids in the order of `order`
// first, then in the order met. The members other than these come from the
// first file. A file that is no COCO file is a ZavikError naming it.
QJsonObject MergeCoco(const QList<QJsonObject>& files, const QStringList& order = {});
// A COCO file read as one object, at most `maxBytes`.
QJsonObject ReadCocoObject(const QByteArray& bytes, const QString& name);

struct TSetExportOptions {
    TSetFormat format = TSetFormat::Coco;
    // COCO: the file (empty: none, the caller takes `coco`); YOLO: the
    // dataset's folder, where data.yaml, images/ and labels/ go (empty:
    // beside a folder called images, which is images/ itself; else the
    // set's own folder's yolo/, .zavik/yolo/); labelme: the folder of the
    // JSON files (empty: beside each picture).
    QString out;
    std::vector<int> only; // these pictures alone; empty: all
};

// A set's COCO file replaces an earlier one, never a picture, a work, the
// set file or any other file that is no COCO file: that is a ZavikError.
void CheckCocoTarget(const QString& fileName);

// The set's works in the format. COCO: one file, every picture in
// `images` (a picture without a work too), one category per label with
// the set's ids; YOLO: a dataset its tools train from whatever the
// folder's name (data.yaml with `names`, `train` and `val` its images/; a
// folder not called images listed there by links to its pictures; a label
// file per picture with outlines, where the tools look for it, classes the
// set's labels); labelme: a NAME.json per picture with outlines. New
// labels join the set's list first. `coco` takes the COCO document when
// `out` is empty.
TSetSummary ExportSet(TPictureSet& set, const TSetExportOptions& options, QJsonObject* coco = nullptr);

// What an import does with a picture that already has work.
enum class TSetClash { Add, Replace, Stop };
// How imported outlines are registered: as the window's pickers and
// toggles would register them.
struct TImportPen {
    TPen pen;
    bool lineMode = false;
};

// Reads a COCO file of many pictures (each by its `file_name`: from the
// folder, from the COCO file's folder, or by its name alone where one
// picture has it), a YOLO dataset's data.yaml or folder (each picture's
// labels where the tools look for them) or a labels folder (NAME.txt per
// picture; classes named by data.yaml's `names`), or a folder of labelme
// files (NAME.json beside each picture, or in that folder) into the works of
// the set's pictures. Everything is read and checked first; when pictures
// already have work, `ask` is asked once (none: Stop), and Stop writes
// nothing. A picture whose work another window holds (a window of the set
// shows it, or one opened it by "Werk openen") is passed over, and why said.
TSetSummary ImportSet(TPictureSet& set, const QString& source, const std::function<TSetClash(int pictures)>& ask,
                      const TImportPen& pen = {}, const std::vector<int>& only = {});

// A work of the picture with these outlines added (to `existing`, or to a
// new work), registered as the window's import registers them.
TWork WorkWithOutlines(const std::optional<TWork>& existing, const QString& pictureFile, QSize size,
                       const QList<TNamedOutline>& outlines, const TImportPen& pen);

// data.yaml's `names` in class order: a flow list, a block list, or a map
// of class numbers.
QStringList YoloNames(const QByteArray& yaml);
