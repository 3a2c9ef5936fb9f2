// Fuzz target: the outlines file reader (COCO, YOLO, GeoJSON, labelme,
// Zavik's JSON, a comma list). Whatever it takes must go out as labelme and
// come back the same outlines: points, labels and roles; whatever it refuses
// is one ZavikError.
#include "document/ZavikError.h"
#include "exchange/Interchange.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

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
    const QString labelme = WriteInterchange(TOutlineFormat::Labelme, read.outlines, {picture, QString(), TPixelConvention::Corner});
    TImportedOutlines back;
    try {
        back = ReadOutlinesFile(labelme.toUtf8(), picture, TPixelConvention::Corner);
    } catch (const ZavikError&) {
        std::abort();
    }
    if (back.outlines.size() != read.outlines.size())
        std::abort();
    for (qsizetype i = 0; i < read.outlines.size(); ++i)
        if (back.outlines[i].points != read.outlines[i].points || back.outlines[i].hole != read.outlines[i].hole
            || back.outlines[i].name != read.outlines[i].name)
            std::abort();
    return 0;
}
