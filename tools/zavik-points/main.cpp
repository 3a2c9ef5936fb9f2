// zavik-points: an outline from a script.
//   zavik-points --format FORMAT [--size WxH] [FILE]
// reads a comma list ("x,y" lines, as Zavik's "Komma's" list holds them)
// from FILE or standard input ("-", or no FILE) and writes it in FORMAT to
// standard output; lines may end in CR LF, LF or CR alone.
// --size is the picture size that the svg and json forms state (default:
// the points' bounding box from 0,0).
//   zavik-points trace PICTURE --seed X,Y [--tolerance T] [--connect 4|8]
//                [--shape] [--deviation D | --points N] [--format FORMAT]
// finds the outline of the region around the seed in a BMP or JPEG picture
// (with --shape: of the shape the background at the seed surrounds) and
// writes it as a comma list, or in FORMAT. An outline keeps at least three
// points, however large the deviation. Exit status 2, with one line on standard
// error, for a bad line, an unknown format, a bad argument, a picture that
// cannot be read, a seed outside it, or no outline there; 1 when standard
// output cannot be written or memory runs out.
//   zavik-points livewire PICTURE --anchor X,Y --anchor X,Y ... [--closed]
//                [--deviation D | --points N] [--format FORMAT]
// follows the picture's edges from anchor to anchor, in their order (back
// to the first with --closed), and writes the path as trace does; every
// anchor stays a point of it.
#include "document/ZavikError.h"
#include "document/PictureFile.h"
#include "document/PngFile.h"
#include "outline/Cutout.h"
#include "exchange/Interchange.h"
#include "outline/LiveWire.h"
#include "exchange/OutlineExport.h"
#include "outline/OutlineTrace.h"

#include "../ToolSupport.h"
#include "tools/zavik-points/SetCommands.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <functional>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* Name = "zavik-points";

int Fail(const QString& message)
{
    return Tool::Message(Name, message, 2);
}

QString FormatNames()
{
    QStringList names;
    for (const TOutlineFormatInfo& info : OutlineFormats())
        names << QLatin1String(info.name);
    return names.join(QLatin1String(", "));
}

const char* const Help =
    "Usage: zavik-points [convert] --format FORMAT [--size WxH] [--pixel corner|centre]\n"
    "                    [--input-pixel corner|centre] [--image NAME|ID] [--classes FILE] [FILE]\n"
    "       zavik-points trace PICTURE --seed X,Y [--tolerance T] [--connect 4|8] [--shape]\n"
    "                    [--deviation D | --points N] [--format FORMAT] [--pixel corner|centre]\n"
    "       zavik-points livewire PICTURE --anchor X,Y --anchor X,Y ... [--closed]\n"
    "                    [--deviation D | --points N] [--format FORMAT] [--pixel corner|centre]\n"
    "       zavik-points cutout PICTURE --box X,Y,W,H [--object X,Y ...] [--background X,Y ...]\n"
    "                    [--deviation D | --points N] [--format FORMAT] [--pixel corner|centre]\n"
    "                    [--mask OUT.png|-]\n"
    "An outline from a script.\n"
    "\n"
    "The first form reads outlines from FILE or standard input (\"-\" or no FILE) and writes them\n"
    "in FORMAT to standard output: every outline under its name, and where the format can say so\n"
    "the region they make. It reads a comma list (\"x,y\" lines, as Zavik's \"Komma's\" list\n"
    "holds them; lines end in CR LF, LF or CR), Zavik's JSON, COCO (polygons and RLE masks),\n"
    "YOLO segmentation (which needs --size), GeoJSON and labelme. --size is the picture size the\n"
    "formats state (default: the file's, or the points' bounding box from 0,0). What it reads\n"
    "holds at most 64 MB, 10,000 outlines and 2,000,000 points, coordinates within\n"
    "-1073741824 to 1073741824, on a picture (stated, or the points' box) of at most\n"
    "268,435,456 pixels, as every file of outlines Zavik writes does. A COCO file of several\n"
    "pictures is read for one: --image names it by its id or its file_name. Every outline has a\n"
    "label (free text, the class other tools name it by: COCO's category, labelme's label); YOLO's\n"
    "classes are the labels in the order first met, or their lines in --classes FILE (one label a\n"
    "line, as the YOLO tools' names), read and written.\n"
    "\n"
    "A point x,y names the pixel in column x, row y, from 0; a traced or cut outline's points lie\n"
    "on pixel corners. Where a format has fractions each outline is written so that the format's\n"
    "own reader fills its pixels: a pixel at its centre (x + 0.5) for coco, yolo and geojson, as\n"
    "it is for labelme; a corner as it is, for labelme and yolo by the centres of its edge pixels.\n"
    "--pixel writes every point as its pixel's corner (x) or its centre (x + 0.5) instead.\n"
    "--input-pixel says how the file read was written (default: whole numbers are corners, others\n"
    "name the pixel they lie in).\n"
    "\n"
    "trace finds the outline of the region around the seed in a picture (BMP, JPEG, PNG, GIF,\n"
    "TIFF or WebP; with --shape: of the shape the background at the seed surrounds) and writes it\n"
    "as a comma list, or in FORMAT. --tolerance is per colour channel (0 to 255, default 0),\n"
    "--connect the neighbours that join pixels (default 8), --deviation the largest deviation\n"
    "in pixels of the simplified outline from the exact one (default 0: every corner), --points\n"
    "the most points (3 or more). An outline keeps at least three points.\n"
    "\n"
    "livewire follows the picture's edges from anchor to anchor in their order (with --closed\n"
    "back to the first) along the cheapest path, and writes it as trace does; every anchor stays\n"
    "a point of it (--points no fewer than the anchors), and a closed one has at least three.\n"
    "\n"
    "cutout finds the object inside a box (its left and top pixel, its width and height, at\n"
    "least 3 x 3, within the picture) by a graph cut of the picture's colours, and writes its\n"
    "outline as trace does; where it keeps several (the parts --object points keep, the holes\n"
    "--background points keep), each apart, without --format by an empty line, the parts first\n"
    "and a hole's points after a line \"hole\". --object\n"
    "and --background mark the pixels within 3 of a point as the object or not; --mask writes\n"
    "the object as a picture of the picture's size, white on black: a PNG for a name ending in\n"
    "\".png\", else a BMP (a kind it cannot write, such as \".jpg\", and the picture read are\n"
    "refused); \"-\" writes the PNG to standard output instead of the outline.\n"
    "\n"
    "Options come before or after the names; \"--\" ends them (a name that starts with \"-\"\n"
    "comes after it).\n"
    "\n"
    "Formats: c, qt, svg, html, css, json, pascal, coco, yolo, geojson, labelme.\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Exit status: 0 when done; 2 with one line on standard error for a bad line or file, an\n"
    "unknown format, a bad argument, a picture that cannot be read or is larger than Zavik takes\n"
    "(268,435,456 pixels), a seed or anchor outside it, fewer than two anchors or no outline\n"
    "there; 1 when standard output cannot be written or memory runs out.\n";

int Usage()
{
    return Fail(QStringLiteral("usage: zavik-points --format FORMAT [--size WxH] [FILE], or zavik-points trace "
                               "PICTURE --seed X,Y [--tolerance T] [--connect 4|8] [--shape] [--deviation D | "
                               "--points N] [--format FORMAT], or zavik-points livewire PICTURE --anchor X,Y --anchor X,Y "
                               "... [--closed] [--deviation D | --points N] [--format FORMAT], or zavik-points cutout "
                               "PICTURE --box X,Y,W,H [--object X,Y ...] [--background X,Y ...] [--deviation D | "
                               "--points N] [--format FORMAT] [--mask OUT.png]; formats: %1")
                    .arg(FormatNames()));
}

std::optional<TPoint> ParsePoint(const QString& text)
{
    const QStringList xy = text.split(u',');
    bool okX = false, okY = false;
    const int x = xy.size() == 2 ? xy[0].trimmed().toInt(&okX) : 0;
    const int y = xy.size() == 2 ? xy[1].trimmed().toInt(&okY) : 0;
    if (!okX || !okY)
        return std::nullopt;
    return TPoint{x, y};
}

// How trace and livewire simplify and write what they found.
struct TOutput {
    std::optional<double> deviation;
    std::optional<int> points;
    std::optional<TOutlineFormat> format;
    std::optional<TPixelConvention> pixel;
};

// Takes the value of --deviation, --points or --format: 0 when taken, -1
// when `option` is none of them, else the exit status of a bad value.
int TakeOutputOption(const QString& option, const QString& value, TOutput& output, int fewestPoints)
{
    bool ok = true;
    if (option == QLatin1String("--deviation")) {
        output.deviation = value.toDouble(&ok);
        if (!ok || !std::isfinite(*output.deviation) || *output.deviation < 0)
            return Fail(QStringLiteral("--deviation wants a number of pixels, not \"%1\"").arg(value));
    } else if (option == QLatin1String("--points")) {
        output.points = value.toInt(&ok);
        if (!ok) {
            // A whole number, but more than a count can hold: said so.
            static const QRegularExpression digits(QStringLiteral("^\\s*[+]?[0-9]+\\s*$"));
            if (digits.match(value).hasMatch())
                return Fail(QStringLiteral("--points: %1 is too large").arg(value.trimmed()));
        }
        if (!ok || *output.points < fewestPoints)
            return Fail(QStringLiteral("--points wants %1 or more, not \"%2\"").arg(fewestPoints).arg(value));
    } else if (option == QLatin1String("--format")) {
        output.format = OutlineFormatNamed(value);
        if (!output.format)
            return Fail(QStringLiteral("unknown format \"%1\"; formats: %2").arg(value, FormatNames()));
    } else if (option == QLatin1String("--pixel")) {
        output.pixel = PixelConventionNamed(value);
        if (!output.pixel)
            return Fail(QStringLiteral("--pixel wants corner or centre, not \"%1\"").arg(value));
    } else {
        return -1;
    }
    return 0;
}

bool TakesValue(const QString& option)
{
    static const QStringList valued{QStringLiteral("--deviation"), QStringLiteral("--points"), QStringLiteral("--format"),
                                    QStringLiteral("--box"),       QStringLiteral("--object"), QStringLiteral("--background"),
                                    QStringLiteral("--mask"),
                                    QStringLiteral("--seed"),      QStringLiteral("--tolerance"), QStringLiteral("--connect"),
                                    QStringLiteral("--anchor"),    QStringLiteral("--size"),
                                    QStringLiteral("--pixel"),     QStringLiteral("--input-pixel"), QStringLiteral("--image"),
                                    QStringLiteral("--classes")};
    return valued.contains(option);
}

// The arguments walked in order: an option (and, for one that takes it,
// the value after it, whatever it looks like) goes to `option`; "--" ends
// the options; everything else is a name, in `names`. Returns the exit
// status of the first refusal, or 0.
int WalkArguments(const QList<QByteArray>& raw, QList<QByteArray>& names,
                  const std::function<int(const QString& option, const QString& value)>& option)
{
    bool options = true;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QByteArray& arg = raw[i];
        if (options && arg == "--") {
            options = false;
            continue;
        }
        if (!options || arg.size() < 2 || !arg.startsWith('-')) {
            names.append(arg);
            continue;
        }
        const QString name = Tool::Text(arg);
        QString value;
        if (TakesValue(name)) {
            if (i + 1 >= raw.size())
                return Fail(QStringLiteral("%1 wants a value").arg(name));
            value = Tool::Text(raw[++i]);
        }
        if (const int status = option(name, value); status != 0)
            return status;
    }
    return 0;
}

// --deviation and --points both say how far to simplify: a command takes
// one of them. 0, or the exit status of the refusal.
int OneSimplification(const TOutput& output, const char* command)
{
    if (output.deviation && output.points)
        return Fail(QStringLiteral("%1 takes --deviation or --points, not both").arg(QLatin1String(command)));
    return 0;
}

// A whole outline as --deviation or --points ask: within the deviation
// (every corner by default), or the most points; at least three either way.
QList<TPoint> Simplified(const QList<TPoint>& exact, const TOutput& output)
{
    return output.points ? SimplifyToCount(exact, *output.points) : SimplifyOutline(exact, output.deviation.value_or(0));
}

// `corners`: the points lie on pixel corners (a traced outline), so where a
// format has fractions they are written as they are unless --pixel says.
int Write(const QList<TPoint>& simplified, const TOutput& output, QSize pictureSize, bool corners)
{
    if (output.format && IsInterchangeFormat(*output.format)) {
        // A traced or cut outline's points lie on pixel corners, and are
        // written so that the format's reader fills its pixels.
        Tool::Out(WriteInterchange(*output.format, {TNamedOutline{QStringLiteral("Punten"), false, simplified, false, QString(), corners}},
                                   TInterchangeContext{pictureSize, QString(), output.pixel})
                      .toUtf8());
    } else if (output.format) {
        Tool::Out(WriteOutline(*output.format, simplified, pictureSize).toUtf8());
    } else {
        QString list;
        for (const TPoint& p : simplified)
            list += QStringLiteral("%1,%2\n").arg(p.X).arg(p.Y);
        Tool::Out(list.toUtf8());
    }
    return Tool::Finish(Name);
}

int Trace(const QList<QByteArray>& raw)
{
    std::optional<TPoint> seed;
    TTraceOptions options;
    TOutput output;
    QList<QByteArray> names;
    const int refused = WalkArguments(raw, names, [&](const QString& arg, const QString& value) {
        bool ok = true;
        if (const int taken = TakeOutputOption(arg, value, output, 3); taken >= 0)
            return taken;
        if (arg == QLatin1String("--seed")) {
            seed = ParsePoint(value);
            if (!seed)
                return Fail(QStringLiteral("--seed wants X,Y, not \"%1\"").arg(value));
        } else if (arg == QLatin1String("--tolerance")) {
            options.tolerance = value.toInt(&ok);
            if (!ok || options.tolerance < 0 || options.tolerance > 255)
                return Fail(QStringLiteral("--tolerance wants 0 to 255, not \"%1\"").arg(value));
        } else if (arg == QLatin1String("--connect")) {
            if (value != QLatin1String("4") && value != QLatin1String("8"))
                return Fail(QStringLiteral("--connect wants 4 or 8, not \"%1\"").arg(value));
            options.connectivity = value == QLatin1String("4") ? TConnectivity::Four : TConnectivity::Eight;
        } else if (arg == QLatin1String("--shape")) {
            options.shape = true;
        } else {
            return Usage();
        }
        return 0;
    });
    if (refused != 0)
        return refused;
    if (names.size() != 1)
        return Usage();
    if (!seed)
        return Fail(QStringLiteral("trace wants --seed X,Y"));
    if (const int refusedBoth = OneSimplification(output, "trace"))
        return refusedBoth;
    const TBitmap bitmap = LoadPictureFile(Tool::Path(names.front()));
    // However large the deviation, the outline keeps three points, as
    // --points asks for at least three.
    const QList<TPoint> exact = TraceOutline(bitmap, *seed, options);
    return Write(Simplified(exact, output), output, QSize(bitmap.width(), bitmap.height()), true);
}

int LiveWire(const QList<QByteArray>& raw)
{
    QList<TPoint> anchors;
    bool closed = false;
    TOutput output;
    QList<QByteArray> names;
    const int refused = WalkArguments(raw, names, [&](const QString& arg, const QString& value) {
        if (const int taken = TakeOutputOption(arg, value, output, 2); taken >= 0)
            return taken;
        if (arg == QLatin1String("--anchor")) {
            const std::optional<TPoint> anchor = ParsePoint(value);
            if (!anchor)
                return Fail(QStringLiteral("--anchor wants X,Y, not \"%1\"").arg(value));
            anchors.append(*anchor);
        } else if (arg == QLatin1String("--closed")) {
            closed = true;
        } else {
            return Usage();
        }
        return 0;
    });
    if (refused != 0)
        return refused;
    if (names.size() != 1)
        return Usage();
    if (anchors.size() < 2)
        return Fail(QStringLiteral("livewire wants two or more --anchor X,Y"));
    if (const int refusedBoth = OneSimplification(output, "livewire"))
        return refusedBoth;
    if (closed && output.points && *output.points < 3)
        return Fail(QStringLiteral("--points wants 3 or more for a closed path, not \"%1\"").arg(*output.points));
    if (output.points && *output.points < anchors.size())
        return Fail(QStringLiteral("--points wants %1 or more for %1 anchors, not \"%2\"")
                        .arg(anchors.size())
                        .arg(*output.points));
    const TBitmap bitmap = LoadPictureFile(Tool::Path(names.front()));
    QList<qsizetype> anchorAt;
    const QList<TPoint> exact = LiveWirePath(bitmap, anchors, closed, &anchorAt);
    // Every anchor stays a point of the outline, as in the window.
    const TPathKind kind = closed ? TPathKind::Closed : TPathKind::Open;
    const QList<TPoint> simplified = output.points ? SimplifyKeepingToCount(exact, anchorAt, *output.points, kind)
                                                   : SimplifyKeeping(exact, anchorAt, output.deviation.value_or(0), kind);
    // A closed path round nothing (anchors on one pixel, or side by side)
    // is no outline: it needs three points.
    if (closed && simplified.size() < 3)
        return Fail(QStringLiteral("no outline there: a closed path needs three points, the anchors give %1")
                        .arg(simplified.size()));
    return Write(simplified, output, QSize(bitmap.width(), bitmap.height()), false);
}

int Convert(const QList<QByteArray>& raw)
{
    std::optional<TOutlineFormat> format;
    std::optional<QSize> size;
    std::optional<TPixelConvention> pixel;
    std::optional<TPixelConvention> inputPixel;
    TImageChoice image;
    QStringList classes;
    QList<QByteArray> names;
    const int refused = WalkArguments(raw, names, [&](const QString& arg, const QString& value) {
        if (arg == QLatin1String("--image")) {
            image.asked = value;
        } else if (arg == QLatin1String("--classes")) {
            // One label a line, as the YOLO tools' names list them.
            QFile list;
            if (!TryOpenToRead(list, Tool::Path(value.toLocal8Bit())))
                return Fail(QStringLiteral("Cannot open file %1").arg(value));
            // Read to a byte past the cap and refused beyond it: cut, the
            // last class would be half its name and those after it gone.
            constexpr qint64 MaxBytes = 1 << 20;
            const QByteArray text = list.read(MaxBytes + 1);
            if (text.size() > MaxBytes)
                return Fail(QStringLiteral("--classes: %1 is larger than %2 MB").arg(value).arg(MaxBytes >> 20));
            for (QString line : QString::fromUtf8(text).split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
                if (!(line = line.trimmed()).isEmpty())
                    classes << line;
            if (classes.isEmpty())
                return Fail(QStringLiteral("--classes names no class: %1").arg(value));
        } else if (arg == QLatin1String("--pixel") || arg == QLatin1String("--input-pixel")) {
            const std::optional<TPixelConvention> named = PixelConventionNamed(value);
            if (!named)
                return Fail(QStringLiteral("%1 wants corner or centre, not \"%2\"").arg(arg, value));
            (arg == QLatin1String("--pixel") ? pixel : inputPixel) = named;
        } else if (arg == QLatin1String("--format")) {
            format = OutlineFormatNamed(value);
            if (!format)
                return Fail(QStringLiteral("unknown format \"%1\"; formats: %2").arg(value, FormatNames()));
        } else if (arg == QLatin1String("--size")) {
            const QStringList wh = value.split(u'x');
            bool okW = false, okH = false;
            const int w = wh.size() == 2 ? wh[0].toInt(&okW) : 0;
            const int h = wh.size() == 2 ? wh[1].toInt(&okH) : 0;
            if (!okW || !okH || w < 0 || h < 0)
                return Fail(QStringLiteral("--size wants WIDTHxHEIGHT, not \"%1\"").arg(value));
            if (!PictureSizeInRange(w, h))
                return Fail(QStringLiteral("--size: %1").arg(PictureSizeTooLarge(w, h, true)));
            size = QSize(w, h);
        } else {
            return Usage();
        }
        return 0;
    });
    if (refused != 0)
        return refused;
    if (!format || names.size() > 1)
        return Usage();

    QFile input;
    if (names.isEmpty() || names.front() == "-") {
        input.open(stdin, QIODevice::ReadOnly);
    } else {
        const TFilePath path = Tool::Path(names.front());
        if (!TryOpenToRead(input, path))
            return Fail(QStringLiteral("Cannot open file %1").arg(path.shown));
    }
    const QByteArray bytes = ReadOutlinesBytes(input);
    // A comma list: one outline, "Punten", exactly as ever.
    const QByteArray trimmed = bytes.trimmed();
    if (!trimmed.startsWith('{') && !trimmed.startsWith('[') && (bytes.contains(',') || trimmed.isEmpty())) {
        const QList<TPoint> points = ParseCommaList(QString::fromUtf8(bytes));
        const QSize pictureSize = size.value_or(BoundingSize(points));
        if (IsInterchangeFormat(*format))
            Tool::Out(WriteInterchange(*format, {TNamedOutline{QStringLiteral("Punten"), false, points}},
                                       TInterchangeContext{pictureSize, {}, pixel, classes})
                          .toUtf8());
        else
            Tool::Out(WriteOutline(*format, points, pictureSize).toUtf8());
        return Tool::Finish(Name);
    }
    // Zavik's JSON, COCO, GeoJSON, labelme, or YOLO (whose fractions need
    // --size): every outline under a name every format can carry.
    const TImportedOutlines read = ReadOutlinesFile(bytes, size.value_or(QSize()), inputPixel, nullptr, image, classes);
    if (read.images.size() > 1 && !read.image) {
        QStringList listed;
        for (const TCocoImage& i : read.images)
            listed << QStringLiteral("%1 (%2)").arg(i.fileName).arg(i.id);
        return Fail(QStringLiteral("the file holds %1 pictures: %2; say which with --image NAME|ID").arg(read.images.size()).arg(listed.join(QStringLiteral(", "))));
    }
    for (const QString& skipped : read.skippedEnglish)
        Tool::Message(Name, QStringLiteral("skipped: %1").arg(skipped), 0);
    QList<TNamedOutline> outlines = read.outlines;
    QStringList taken;
    QList<TPoint> all;
    for (int i = 0; i < outlines.size(); ++i) {
        QString name = OutlineNameFor(outlines[i].name, i == 0 ? QStringLiteral("Punten") : QStringLiteral("Punten%1").arg(i + 1));
        for (int n = 2; taken.contains(name, Qt::CaseInsensitive); ++n)
            name = OutlineNameFor(outlines[i].name, QString()) + QString::number(n);
        taken << name;
        outlines[i].name = name;
        all += outlines[i].points;
    }
    const QSize pictureSize = size.value_or(read.size.isValid() && !read.size.isEmpty() ? read.size : BoundingSize(all));
    Tool::Out(WriteInterchange(*format, outlines, TInterchangeContext{pictureSize, {}, pixel, classes}).toUtf8());
    return Tool::Finish(Name);
}

} // namespace

// The radius of the pixels a point given on the command line marks.
constexpr int MarkRadius = 3;

int Cutout(const QList<QByteArray>& raw)
{
    std::optional<QRect> box;
    QList<TCutoutStroke> marks;
    std::optional<QByteArray> maskName;
    TOutput output;
    QList<QByteArray> names;
    const int refused = WalkArguments(raw, names, [&](const QString& arg, const QString& value) {
        if (const int taken = TakeOutputOption(arg, value, output, 3); taken >= 0)
            return taken;
        if (arg == QLatin1String("--box")) {
            const QStringList parts = value.split(u',');
            bool ok = parts.size() == 4;
            int v[4] = {};
            for (int i = 0; ok && i < 4; ++i)
                v[i] = parts[i].trimmed().toInt(&ok);
            if (!ok || v[2] <= 0 || v[3] <= 0)
                return Fail(QStringLiteral("--box wants X,Y,W,H with a width and height above 0, not \"%1\"").arg(value));
            box = QRect(v[0], v[1], v[2], v[3]);
        } else if (arg == QLatin1String("--object") || arg == QLatin1String("--background")) {
            const std::optional<TPoint> at = ParsePoint(value);
            if (!at)
                return Fail(QStringLiteral("%1 wants X,Y, not \"%2\"").arg(arg, value));
            marks.append(TCutoutStroke{{*at}, MarkRadius, arg == QLatin1String("--object")});
        } else if (arg == QLatin1String("--mask")) {
            maskName = value.toLocal8Bit();
        } else {
            return Usage();
        }
        return 0;
    });
    if (refused != 0)
        return refused;
    if (names.size() != 1)
        return Usage();
    if (!box)
        return Fail(QStringLiteral("cutout wants --box X,Y,W,H"));
    if (const int refusedBoth = OneSimplification(output, "cutout"))
        return refusedBoth;
    if (maskName && *maskName != "-") {
        // Written as zavik-picture writes a picture: a kind it cannot write
        // under that name is refused, and so is the picture read.
        if (const TPictureKind kind = PictureKindOf(Tool::Text(*maskName)); kind != TPictureKind::Png && kind != TPictureKind::Bmp
                                                                             && kind != TPictureKind::Unknown)
            return Fail(QStringLiteral("--mask writes PNG or BMP, not %1").arg(Tool::Text(*maskName)));
        struct stat in{}, out{};
        if (::stat(names.front().constData(), &in) == 0 && ::stat(maskName->constData(), &out) == 0 && in.st_dev == out.st_dev
            && in.st_ino == out.st_ino)
            return Fail(QStringLiteral("--mask names the picture read: %1").arg(Tool::Text(*maskName)));
    }
    if (maskName && *maskName == "-" && ::isatty(STDOUT_FILENO))
        return Fail(QStringLiteral("standard output is a terminal: send the mask to a file or a pipe"));
    const TBitmap bitmap = LoadPictureFile(Tool::Path(names.front()));
    TCutout cut(bitmap, *box);
    for (const TCutoutStroke& mark : marks) {
        if (!bitmap.image().rect().contains(mark.points.front().X, mark.points.front().Y))
            return Fail(QStringLiteral("the point %1,%2 lies outside the picture").arg(mark.points.front().X).arg(mark.points.front().Y));
        cut.addStroke(mark);
    }
    if (cut.outlines().isEmpty())
        return Fail(QStringLiteral("no object found in the box"));
    if (maskName) {
        TBitmap mask = TBitmap::Blank(bitmap.width(), bitmap.height());
        for (int y = 0; y < mask.height(); ++y) {
            uchar* row = mask.image().scanLine(y);
            for (int x = 0; x < mask.width(); ++x)
                if (!cut.objectContains(x, y))
                    row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 0;
        }
        if (*maskName == "-") {
            // The mask alone to standard output, as a PNG.
            QFile out;
            if (!out.open(stdout, QIODevice::WriteOnly))
                throw ZavikError(QStringLiteral("Stream write error"));
            WritePng(mask, out);
            out.close();
            return Tool::Finish(Name);
        }
        SavePictureFile(mask, Tool::Path(*maskName));
    }
    const QSize size(bitmap.width(), bitmap.height());
    if (cut.outlines().size() == 1)
        return Write(Simplified(cut.outlines().front().points, output), output, size, true);
    if (!output.format) {
        // Every outline, the parts an object point keeps and the holes a
        // background point keeps, as trace writes one, apart by an empty
        // line: the parts first, each hole marked by a line "hole".
        QString list;
        for (const TMaskOutline& o : cut.outlines()) {
            if (!list.isEmpty())
                list += QLatin1Char('\n');
            if (o.hole)
                list += QStringLiteral("hole\n");
            for (const TPoint& p : Simplified(o.points, output))
                list += QStringLiteral("%1,%2\n").arg(p.X).arg(p.Y);
        }
        Tool::Out(list.toUtf8());
        return Tool::Finish(Name);
    }
    // The holes a stroke kept: outlines of their own, each a hole.
    QList<TNamedOutline> outlines;
    for (const TMaskOutline& o : cut.outlines())
        outlines.append(TNamedOutline{outlines.isEmpty() ? QStringLiteral("Punten") : QStringLiteral("Punten%1").arg(outlines.size() + 1),
                                      o.hole, Simplified(o.points, output), false, QString(), true});
    Tool::Out(WriteInterchange(*output.format, outlines, TInterchangeContext{size, QString(), output.pixel})
                  .toUtf8());
    return Tool::Finish(Name);
}

int main(int argc, char** argv)
{
    static const QByteArray help = QByteArray(Help) + SetHelp;
    return Tool::Run(argc, argv, Name, help.constData(), 2, [](const QList<QByteArray>& args) {
        if (!args.isEmpty() && args.front() == "set")
            return SetCommand(args.mid(1));
        if (!args.isEmpty() && args.front() == "merge")
            return MergeCommand(args.mid(1));
        if (!args.isEmpty() && args.front() == "trace")
            return Trace(args.mid(1));
        if (!args.isEmpty() && args.front() == "livewire")
            return LiveWire(args.mid(1));
        if (!args.isEmpty() && args.front() == "cutout")
            return Cutout(args.mid(1));
        if (!args.isEmpty() && args.front() == "convert")
            return Convert(args.mid(1));
        return Convert(args);
    });
}
