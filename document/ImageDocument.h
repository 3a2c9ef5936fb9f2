#pragma once

#include "document/Bitmap.h"

#include <QString>

// The picture being worked on and the file it came from. The file name is
// the document's own: a cancelled open dialog does not touch it, so a later
// clear still knows which file to read again.
class TImageDocument {
public:
    TBitmap& picture() { return m_picture; }
    const TBitmap& picture() const { return m_picture; }
    const QString& fileName() const { return m_fileName; }

    // A white bitmap of width x height; the file name stays as it was.
    void newBlank(int32_t width, int32_t height);
    // Reads the file through LoadPictureFile and takes its picture and name.
    // On failure the error goes on and the document is unchanged.
    void open(const QString& fileName);
    // Takes a picture read from the file (LoadPictureFile) and its name.
    void adopt(TBitmap picture, const QString& fileName);
    // Reads the document's own file again; unchanged on failure.
    void reload();
    // Writes the picture as a BMP in its own format.
    void save(const QString& fileName) const;

private:
    TBitmap m_picture;
    QString m_fileName;
};
