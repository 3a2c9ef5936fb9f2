#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>
#include <cstdint>

// How a bitmap is written back: the 12-byte core header with 3-byte palette
// entries, or an information header (40 bytes, or the 52-, 56-, 108- and
// 124-byte forms with the masks inside, kept as the file had them).
enum class TBmpHeaderForm : uint8_t { Core, Info };

// What a file said about its pixels, kept so that a save writes the bitmap
// back in its own format.
struct TPixelFormat {
    uint16_t bitsPerPixel = 24; // 1, 4, 8, 16, 24 or 32
    QList<QRgb> palette;        // 1, 4 and 8 bits per pixel
    bool bitfields = false;     // written as BI_BITFIELDS with the masks
    uint32_t redMask = 0;       // 16 and 32 bits per pixel
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;     // where the file has one; painted pixels are opaque
    TBmpHeaderForm headerForm = TBmpHeaderForm::Info;
    uint32_t headerSize = 40; // as read; 40 for bitmaps the program makes
    // The bytes of a v4 or v5 header after its four masks (colour space,
    // end points, gamma; intent and profile), written back as they were.
    QByteArray headerTail;
    // Transparent pixels are shown over white (pictures from PNG, GIF, TIFF
    // and WebP files); a BMP shows its colours as they are.
    bool overWhite = false;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;

    static TPixelFormat Rgb24();
    // 32-bit rows as B, G, R, A with an alpha mask and a v5 header, shown
    // over white: a picture with transparency, kept so that a BMP or PNG save
    // writes it back.
    static TPixelFormat Bgra32OverWhite();
    // Bytes in one row of a BMP file of this format, rows padded to 4 bytes.
    int64_t stride(int32_t width) const { return (int64_t{width} * bitsPerPixel + 31) / 32 * 4; }
    // The colour of pixel x of a row in this format, as it is shown (opaque,
    // over white where the picture is transparent); palette indices beyond
    // the palette read as black.
    QRgb decode(const uchar* row, int32_t x) const;
    // The same with its alpha as stored (255 where the format has none).
    QRgb decodeArgb(const uchar* row, int32_t x) const;
    // Stores a colour as pixel x of a row: the nearest palette entry, or the
    // colour reduced to the masks.
    void encode(uchar* row, int32_t x, QRgb colour) const;
    // The same colour for pixels fromX up to (not including) toX.
    void encodeRun(uchar* row, int32_t fromX, int32_t toX, QRgb colour) const;
    // The alpha bits a painted (opaque) pixel sets: the alpha mask's, less any
    // a colour mask claims too (a file's masks may overlap).
    uint32_t opaqueBits() const { return alphaMask & ~(redMask | greenMask | blueMask); }
    // Fills in the masks that BI_RGB implies for 16 and 32 bits per pixel.
    void setDefaultMasks();
};

// Puts rows `first` to `first + count` of a picture stored `width` x
// `height` in an EXIF orientation (2 to 8) into their places in the upright
// picture at `dst`: for decoders that turn a picture as it comes, a band of
// rows at a time, without a second picture. Pixels of 1 to 4 bytes.
void PlaceOrientedRows(uchar* dst, int64_t dstStride, const uchar* const* rows, int32_t first, int32_t count,
                       int32_t width, int32_t height, int bytes, int orientation);

// The largest bitmap the program will make: 2^28 pixels (256 megapixels,
// 768 MiB at 24 bits per pixel). A header claiming more is refused with
// "Out of memory" before anything is allocated; Linux overcommits, so a
// failed allocation cannot be relied on to say so.
inline constexpr int64_t MaxBitmapPixels = int64_t{1} << 28;

// The picture: pixels Qt can paint on, in 24-bit BGR rows laid out exactly as
// a 24-bit BMP holds them, plus the file's own format. Bitmaps of any other
// depth also keep the rows as the file held them, so that every pixel the
// user has not painted over is written back bit for bit.
class TBitmap {
public:
    TBitmap() = default; // the empty picture, 0 x 0

    // A white 24-bit bitmap.
    static TBitmap Blank(int32_t width, int32_t height);
    // Uninitialised pixels of the given format, for the readers; throws
    // "Out of memory" beyond maxPixels or when the memory is not there. The
    // kept rows start zeroed, unless the reader says it writes every pixel
    // of every row itself (the padding at each row's end is zeroed anyway).
    enum class TKeptRows : uint8_t { Zeroed, WrittenWhole };
    static TBitmap Allocate(int32_t width, int32_t height, TPixelFormat format,
                            int64_t maxPixels = MaxBitmapPixels, TKeptRows keptRows = TKeptRows::Zeroed);
    static void CheckSize(int64_t width, int64_t height, int64_t maxPixels = MaxBitmapPixels);

    bool isEmpty() const { return m_image.isNull(); }
    int32_t width() const { return m_image.width(); }
    int32_t height() const { return m_image.height(); }
    const TPixelFormat& format() const { return m_format; }
    QImage& image() { return m_image; }
    const QImage& image() const { return m_image; }

    // The colour a pixel painted in `colour` shows and a save writes: the
    // colour itself at 24 bits per pixel, else the nearest palette entry or
    // the colour reduced to the masks.
    QRgb representable(QRgb colour) const;

    // Rows in the file's own layout, top row first; only for depths other
    // than 24 bits per pixel.
    bool hasFileRows() const { return !m_fileRows.isEmpty(); }
    uchar* fileRow(int32_t y) { return reinterpret_cast<uchar*>(m_fileRows.data()) + y * m_fileStride; }
    const uchar* fileRow(int32_t y) const
    {
        return reinterpret_cast<const uchar*>(m_fileRows.constData()) + y * m_fileStride;
    }
    int64_t fileStride() const { return m_fileStride; }

    // For decoders that learn the palette only after allocating (JPEG
    // quantisation); decodeFileRows then fills the pixels.
    void setPalette(QList<QRgb> palette) { m_format.palette = std::move(palette); }

    // Decodes the kept file rows into the paintable pixels.
    void decodeFileRows(int32_t firstRow, int32_t rowCount);
    // Whether every index in the kept rows names an entry of the palette
    // (always so for formats without one). A file with an index beyond its
    // palette is damaged: no reader can say what colour it means, and a
    // picture saved with it is one other programs refuse.
    bool indicesWithinPalette() const;

    // Makes pixels fromX onwards of row y black, in the paintable pixels and
    // in the kept rows (as the format's nearest to black).
    void blacken(int32_t y, int32_t fromX);
    void copyRow(int32_t from, int32_t to);

    // The bitmap turned upright as an EXIF orientation (1 to 8) says it is
    // stored: mirrored, turned, or both; pixels and kept rows alike.
    // Orientation 1 and values outside 2 to 8 give the bitmap as it is.
    static TBitmap Oriented(TBitmap bitmap, int orientation);

    // Row y as a BMP file of this format holds it: the kept bits where the
    // pixel still has the colour they decode to, the painted colour encoded
    // where it does not. The pointer is into the bitmap or into scratch.
    const uchar* rowForFile(int32_t y, QByteArray& scratch) const;

private:
    QImage m_image;
    TPixelFormat m_format;
    QByteArray m_fileRows;
    int64_t m_fileStride = 0;
};
