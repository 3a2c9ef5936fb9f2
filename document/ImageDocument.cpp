#include "document/ImageDocument.h"

#include "document/BmpFile.h"
#include "document/PictureFile.h"

void TImageDocument::newBlank(int32_t width, int32_t height)
{
    m_picture = TBitmap::Blank(width, height);
}

void TImageDocument::open(const QString& fileName)
{
    // Decoded into a bitmap of its own first: a file that fails to read
    // leaves the current picture in place.
    TBitmap loaded = LoadPictureFile(fileName);
    m_picture = std::move(loaded);
    m_fileName = fileName;
}

void TImageDocument::adopt(TBitmap picture, const QString& fileName)
{
    m_picture = std::move(picture);
    m_fileName = fileName;
}

void TImageDocument::reload()
{
    TBitmap loaded = LoadPictureFile(m_fileName);
    m_picture = std::move(loaded);
}

void TImageDocument::save(const QString& fileName) const
{
    SavePictureFile(m_picture, fileName);
}
