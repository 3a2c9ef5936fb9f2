/*
 * Picks the decoder or encoder for a picture from the extension of its name. Loading a file first
 * settles the kind through ReadableKindOf, which returns a readable kind or throws, and then goes
 * to the JPEG, BMP or stream reader. Loading from bytes has no name to judge by, so the caller
 * supplies the kind. Saving uses the same extension table but ends in one of two writers, BMP or
 * PNG. No state is kept here between calls.
 */
#include "document/PictureFile.h"

#include "document/BmpFile.h"
#include "document/DisplayInfo.h"
#include "document/GifFile.h"
#include "document/JpegFile.h"
#include "document/PngFile.h"
#include "document/TiffFile.h"
#include "document/WebpFile.h"
#include "document/ZavikError.h"

#include <QBuffer>
#include <QFile>
#include <sys/stat.h>

QString PictureExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return QString();
    // A separator after the last dot means the dot belongs to a folder: "a.b/c" has its dot at 1
    // and "/" at 3, so the result is empty, while "a.b/c.png" gives ".png".
    for (qsizetype i = dot + 1; i < fileName.size(); ++i) {
        const QChar c = fileName[i];
        if (c == u'\\' || c == u':' || c == u'/')
            return QString();
    }
    return fileName.mid(dot);
}

QString NotValidMessage(TPictureKind kind)
{
    switch (kind) {
    case TPictureKind::Png: return QStringLiteral("PNG image is not valid");
    case TPictureKind::Gif: return QStringLiteral("GIF image is not valid");
    case TPictureKind::Tiff: return QStringLiteral("TIFF image is not valid");
    case TPictureKind::Webp: return QStringLiteral("WebP image is not valid");
    case TPictureKind::Jpeg: return QStringLiteral("JPEG image is not valid");
    default: return QStringLiteral("Bitmap image is not valid");
    }
}

TBitmap ReadPicture(QIODevice& device, TPictureKind kind, int64_t maxPixels)
{
    switch (kind) {
    case TPictureKind::Png: return ReadPng(device, maxPixels);
    case TPictureKind::Gif: return ReadGif(device, maxPixels);
    case TPictureKind::Tiff: return ReadTiff(device, maxPixels);
    case TPictureKind::Webp: return ReadWebp(device, maxPixels);
    case TPictureKind::Bmp: return ReadBmp(device, maxPixels);
    // JPEG lands here too, because it needs options this signature does not carry; both load
    // functions branch it off before calling.
    default: throw ZavikError(NotValidMessage(kind));
    }
}

TBitmap LoadJpegAsBitmap(const TFilePath& fileName)
{
    TJpegOptions options;
    options.paletteDisplay = DisplayShowsPalette();
    return LoadJpegFile(fileName, options);
}

TPictureKind PictureKindOf(const QString& fileName)
{
    // Dropping the dot from an empty extension, or from a bare ".", leaves an empty name that
    // matches nothing below and ends as Unknown.
    const QString name = PictureExtension(fileName).mid(1);
    const auto is = [&](const char* extension) { return name.compare(QLatin1String(extension), Qt::CaseInsensitive) == 0; };
    if (is("jpg") || is("jpeg") || is("jpe"))
        return TPictureKind::Jpeg;
    if (is("bmp"))
        return TPictureKind::Bmp;
    if (is("png"))
        return TPictureKind::Png;
    if (is("gif"))
        return TPictureKind::Gif;
    if (is("tif") || is("tiff"))
        return TPictureKind::Tiff;
    if (is("webp"))
        return TPictureKind::Webp;
    if (is("ico") || is("wmf") || is("emf"))
        return TPictureKind::NotEditable;
    return TPictureKind::Unknown;
}

TPictureKind ReadableKindOf(const TFilePath& fileName, TUnknownName unknown)
{
    const QString name = PictureExtension(fileName.shown).mid(1);
    const TPictureKind kind = PictureKindOf(fileName.shown);
    if (kind == TPictureKind::NotEditable)
        throw ZavikError(QStringLiteral("Cannot edit a .%1 picture: open a BMP, JPEG, PNG, GIF, TIFF or WebP file").arg(name));
    if (kind != TPictureKind::Unknown)
        return kind;
    // A folder or a device has no extension to speak of ("(.)" says
    // nothing): it is no picture at all. A file that is not there is left to
    // the message its name earns.
    struct stat s {};
    // stat follows symbolic links, so a link to a regular file goes on to the extension messages
    // below. The native name is for the system call, the shown one for the texts.
    if (::stat(fileName.native.constData(), &s) == 0 && !S_ISREG(s.st_mode)) {
        const bool folder = S_ISDIR(s.st_mode);
        throw ZavikError(
            QStringLiteral("%1 is geen afbeelding: het is %2").arg(fileName.shown, folder ? QStringLiteral("een map") : QStringLiteral("geen gewoon bestand")),
            QStringLiteral("%1 is not a picture: it is %2").arg(fileName.shown, folder ? QStringLiteral("a folder") : QStringLiteral("not a regular file")));
    }
    const QString english = QStringLiteral("%1 is not a picture: its name does not end in .bmp, .jpg, .jpeg, .jpe, .png, .gif, .tif, .tiff or .webp")
                                .arg(fileName.shown);
    if (unknown == TUnknownName::NoPicture)
        throw ZavikError(QStringLiteral("%1 is geen afbeelding: de naam eindigt niet op .bmp, .jpg, .jpeg, .jpe, .png, .gif, .tif, .tiff of .webp")
                             .arg(fileName.shown),
                         english);
    // The text supplies the dot itself, hence the name without one: "photo.xyz" gives "(.xyz)",
    // and a name with no extension gives "(.)".
    throw ZavikError(QStringLiteral("Unknown picture file extension (.%1)").arg(name), english);
}

TBitmap LoadPictureFile(const TFilePath& fileName, TUnknownName unknown)
{
    // Throws before the file is opened for reading, so past this line the kind is one that has a
    // reader.
    const TPictureKind kind = ReadableKindOf(fileName, unknown);
    if (kind == TPictureKind::Jpeg)
        return LoadJpegAsBitmap(fileName);
    if (kind == TPictureKind::Bmp)
        return ReadBmpFile(fileName);
    QFile file;
    OpenToRead(file, fileName);
    return ReadPicture(file, kind);
}

TBitmap LoadPictureBytes(const QByteArray& bytes, TPictureKind kind)
{
    if (kind == TPictureKind::Jpeg) {
        TJpegOptions options;
        // The same display question as in LoadJpegAsBitmap, so a JPEG is decoded with the same
        // options from memory as from disk.
        options.paletteDisplay = DisplayShowsPalette();
        return DecodeJpeg(reinterpret_cast<const uchar*>(bytes.constData()), size_t(bytes.size()), options);
    }
    QBuffer buffer;
    // The data must be set before opening: QBuffer ignores setData once it is open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadPicture(buffer, kind);
}

void SavePictureFile(const TBitmap& bitmap, const TFilePath& fileName)
{
    switch (PictureKindOf(fileName.shown)) {
    case TPictureKind::Png:
        SavePngFile(bitmap, fileName);
        return;
    case TPictureKind::Jpeg:
    case TPictureKind::Gif:
    case TPictureKind::Tiff:
    case TPictureKind::Webp:
        // Thrown before either writer is called, so a file already under that name stays as it
        // was. The extension keeps its dot here, as in "a .gif file".
        throw ZavikError(QStringLiteral("Cannot save a picture as a %1 file: pictures are saved as BMP or PNG")
                             .arg(PictureExtension(fileName.shown)));
    default:
        // Names without a known extension also come here: "drawing" is written as BMP under
        // exactly that name.
        SaveBmpFile(bitmap, fileName);
    }
}
