#pragma once

#include "exchange/OutlineLimits.h"

#include <QByteArray>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

// The format's version this program writes; it reads this one and older.
constexpr int SetFileVersion = 1;
// What a reader takes at most, checked before anything is built.
constexpr qint64 SetFileMaxBytes = 16LL * 1024 * 1024;
constexpr int SetFileMaxLabels = 10000;
constexpr int SetFileMaxDone = 200000;
constexpr int SetFileMaxLabelLength = ImportMaxLabelLength;
constexpr int SetFileMaxPathLength = 4096;

// The file of a folder of pictures, in the folder: zavik-set.json.
inline constexpr const char* SetFileName = "zavik-set.json";

// Where a picture's work file goes: beside the picture (NAME.EXT.zavik), or
// in the set's own folder .zavik/ under the picture's relative path.
enum class TWorkPlace { Beside, SetFolder };

// A label of the set, with the colour its outlines are shown in. A label's
// place in the list is its class everywhere: COCO's category id is the
// place plus one, YOLO's class the place; the list only grows, so ids stay.
struct TSetLabel {
    QString name;
    QRgb color = 0; // 0xRRGGBB
    friend bool operator==(const TSetLabel&, const TSetLabel&) = default;
};

// What a set keeps beside its pictures: never an outline (each picture's
// work file holds its own), so a crash, or a copy of part of the folder,
// loses no picture's work.
struct TSetFile {
    std::vector<TSetLabel> labels;
    QStringList done; // pictures marked done: paths from the folder, '/' between names, sorted
    bool subfolders = false;
    TWorkPlace works = TWorkPlace::Beside;
    friend bool operator==(const TSetFile&, const TSetFile&) = default;
};

// The set as the UTF-8 JSON of zavik-set.json (docs/set-file.md).
QByteArray WriteSetFile(const TSetFile& set);
// The set a zavik-set.json holds. A file that is no set file, is damaged,
// of a newer version, or holds what no set can (wrong types, counts beyond
// the limits, a path that leaves the folder, a label twice) is one
// ZavikError naming what and where; nothing is returned.
TSetFile ReadSetFile(const QByteArray& json);

// Whether a path may name a picture of a set: relative, '/' between names,
// no empty, "." or ".." name, no NUL, at most SetFileMaxPathLength.
bool IsSetRelativePath(const QString& path);

// Whether the set file can hold a label as it is: 1 to
// SetFileMaxLabelLength characters, no NUL, text that UTF-8 carries (no
// half of a surrogate pair). One it cannot is never cut or mended into
// another.
bool IsSetLabel(const QString& label);

// The colour a set gives its n-th label: a palette of colours told apart at
// a glance, on light and dark pictures alike; after it, colours spread
// round the hue circle.
QRgb SetLabelColor(int n);
