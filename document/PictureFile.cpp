#include "document/PictureFile.h"

#include "document/BmpFile.h"
#include "document/DisplayInfo.h"
#include "document/JpegFile.h"
#include "document/ZavikError.h"

QString PictureExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return QString();
    for (qsizetype i = dot + 1; i < fileName.size(); ++i) {
        const QChar c = fileName[i];
        if (c == u'\\' || c == u':' || c == u'/')
            return QString();
    }
    return fileName.mid(dot);
}

TBitmap LoadJpegAsBitmap(const QString& fileName)
{
    TJpegOptions options;
    options.paletteDisplay = DisplayShowsPalette();
    return LoadJpegFile(fileName, options);
}

TBitmap LoadPictureFile(const QString& fileName)
{
    const QString extension = PictureExtension(fileName);
    if (extension.compare(QLatin1String(".jpg"), Qt::CaseInsensitive) == 0)
        return LoadJpegAsBitmap(fileName);
    const QString name = extension.mid(1);
    if (name.compare(QLatin1String("bmp"), Qt::CaseInsensitive) == 0)
        return ReadBmpFile(fileName);
    if (name.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0)
        return LoadJpegAsBitmap(fileName);
    for (const char* other : {"ico", "wmf", "emf"}) {
        if (name.compare(QLatin1String(other), Qt::CaseInsensitive) == 0)
            throw ZavikError(QStringLiteral("Cannot edit a .%1 picture: open a BMP or JPEG file").arg(name));
    }
    throw ZavikError(QStringLiteral("Unknown picture file extension (.%1)").arg(name));
}
