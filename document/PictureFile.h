#pragma once

#include "document/Bitmap.h"
#include "document/FilePath.h"

#include <QString>

class QIODevice;

// The part of a file name from its last "." to the end, the dot included,
// provided no folder separator ("\", ":" or "/") follows that dot; else empty.
QString PictureExtension(const QString& fileName);

// Which reader a file name goes to, by its extension in any letter case:
// ".jpg", ".jpeg" and ".jpe" are JPEG, ".bmp" is BMP, ".png" PNG, ".gif"
// GIF, ".tif" and ".tiff" TIFF, ".webp" WebP; icons and metafiles are
// pictures the program cannot edit; anything else is unknown.
enum class TPictureKind { Bmp, Jpeg, Png, Gif, Tiff, Webp, NotEditable, Unknown };
TPictureKind PictureKindOf(const QString& fileName);

// The message for a file of this kind that cannot be read as one.
QString NotValidMessage(TPictureKind kind);

// The bytes as a picture of this kind (BMP, PNG, GIF, TIFF or WebP), each
// through its own library straight into the bitmap's rows; for the open
// command and the fuzzers alike.
TBitmap ReadPicture(QIODevice& device, TPictureKind kind, int64_t maxPixels = MaxBitmapPixels);

// Decodes a JPEG file into a new bitmap, asking the display whether to
// quantise colour pictures too.
TBitmap LoadJpegAsBitmap(const TFilePath& fileName);

// How a file whose name is of no picture kind is refused. The open command
// names the extension it does not know, "Unknown picture file extension
// (.%s)"; a name the program found itself (a work's picture) is said to be no
// picture, by its name. Either way the tools' English text says the file is
// no picture. A folder, a device or anything else that is no plain file is
// no picture whatever its name, and is said to be so.
enum class TUnknownName { Extension, NoPicture };

// The one road from a picture file to a bitmap: ".JPG" in any letter case,
// "jpeg" and "jpe", through LoadJpegAsBitmap; "bmp" through the BMP reader;
// PNG, GIF, TIFF and WebP through ReadPicture; icons and
// metafiles are refused; anything else as `unknown` says. Nothing is
// returned unless the whole file was read.
TBitmap LoadPictureFile(const TFilePath& fileName, TUnknownName unknown = TUnknownName::Extension);
// The kind a name says, for reading it: icons, metafiles and names of no
// known kind are refused with LoadPictureFile's messages.
TPictureKind ReadableKindOf(const TFilePath& fileName, TUnknownName unknown = TUnknownName::Extension);
// The bytes of a whole file of this kind (one that can be read only once,
// as a FIFO), read as LoadPictureFile reads the file.
TBitmap LoadPictureBytes(const QByteArray& bytes, TPictureKind kind);

// Writes the picture under the name: as PNG for ".png" in any letter case,
// else as BMP in its own format. A name whose extension is a kind the
// program reads but does not write (".jpg", ".jpeg", ".jpe", ".gif", ".tif",
// ".tiff", ".webp") is refused before anything is written: BMP bytes under
// such a name would be a picture no program, this one included, reads as
// what it says.
void SavePictureFile(const TBitmap& bitmap, const TFilePath& fileName);
