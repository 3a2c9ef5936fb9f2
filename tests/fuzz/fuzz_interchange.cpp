// Fuzz target: the outlines file reader (COCO, YOLO, GeoJSON, labelme,
// Zavik's JSON, a comma list). Whatever it takes every writer of a format
// that is read writes, and every reader takes back: labelme and Zavik's JSON
// give the same outlines again (points and roles; labelme's labels too),
// GeoJSON and COCO read without a word, YOLO too unless its writer refused a
// point outside the picture; so too every format written as each outline's
// points name them. Whatever it refuses is one ZavikError.
#include "document/ZavikError.h"
#include "exchange/Interchange.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

namespace {

TImportedOutlines ReadBack(const QString& text, QSize picture)
{
    try {
        return ReadOutlinesFile(text.toUtf8(), picture, TPixelConvention::Corner);
    } catch (const ZavikError&) {
        std::abort();
    }
}

void Same(const QList<TNamedOutline>& a, const QList<TNamedOutline>& b, bool names)
{
    if (a.size() != b.size())
        std::abort();
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].points != b[i].points || a[i].hole != b[i].hole || (names && a[i].name != b[i].name))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QSize picture(640, 480);
    TImportedOutlines read;
    try {
        read = ReadOutlinesFile(bytes, picture);
    } catch (const ZavikError&) {
        return 0;
    }
    if (read.outlines.size() > ImportMaxOutlines)
        std::abort();
    // The picture the file states, or else the one every writer states for
    // its points (as zavik-points convert does).
    TInterchangeContext context{read.size, QString(), TPixelConvention::Corner};
    try {
        context.pictureSize = WrittenPictureSize(PointsOf(read.outlines), read.size);
        Same(read.outlines, ReadBack(WriteInterchange(TOutlineFormat::Labelme, read.outlines, context), context.pictureSize).outlines, true);
        // Zavik's JSON names every outline as an identifier, once.
        QList<TNamedOutline> named = read.outlines;
        QStringList taken;
        for (qsizetype i = 0; i < named.size(); ++i) {
            QString name = OutlineNameFor(named[i].name, QStringLiteral("Punten%1").arg(i + 1));
            for (int n = 2; taken.contains(name, Qt::CaseInsensitive); ++n)
                name = QStringLiteral("Punten%1_%2").arg(i + 1).arg(n);
            taken << name;
            named[i].name = name;
        }
        Same(named, ReadBack(WriteInterchange(TOutlineFormat::Json, named, context), context.pictureSize).outlines, true);
        if (ReadBack(WriteInterchange(TOutlineFormat::GeoJson, read.outlines, context), context.pictureSize).outlines.size()
            != read.outlines.size())
            std::abort();
        // COCO holds a shape with holes as a mask of the whole picture, a
        // count for every column it changes in: for an outline across a
        // picture a million pixels wide that is megabytes from a few bytes,
        // and reading it back costs what those megabytes hold, not the
        // input. Read back up to a megabyte; any larger it must still be
        // within what the reader takes.
        const QString coco = WriteInterchange(TOutlineFormat::Coco, read.outlines, context);
        if (coco.size() <= (1 << 20))
            ReadBack(coco, context.pictureSize);
        else if (coco.toUtf8().size() > ImportMaxBytes)
            std::abort();
    } catch (const ZavikError&) {
        std::abort(); // a writer refused what a reader took
    }
    QString yolo;
    try {
        yolo = WriteInterchange(TOutlineFormat::Yolo, read.outlines, context);
    } catch (const ZavikError&) {
        return 0; // a point outside the picture: YOLO has no number for it
    }
    ReadBack(yolo, context.pictureSize);
    // As each outline's points name them (the window's default, which
    // writes a cut's region, a shape with holes beyond it, by its pixels):
    // every format written so is read back too.
    TInterchangeContext named = context;
    named.pixel = std::nullopt;
    const auto readNamed = [&](const QString& text) {
        try {
            ReadOutlinesFile(text.toUtf8(), named.pictureSize);
        } catch (const ZavikError&) {
            std::abort();
        }
    };
    try {
        for (const TOutlineFormat format : {TOutlineFormat::Labelme, TOutlineFormat::GeoJson, TOutlineFormat::Coco}) {
            const QString text = WriteInterchange(format, read.outlines, named);
            if (text.size() <= (1 << 20))
                readNamed(text);
            else if (text.toUtf8().size() > ImportMaxBytes)
                std::abort();
        }
    } catch (const ZavikError&) {
        std::abort();
    }
    try {
        yolo = WriteInterchange(TOutlineFormat::Yolo, read.outlines, named);
    } catch (const ZavikError&) {
        return 0;
    }
    readNamed(yolo);
    return 0;
}
