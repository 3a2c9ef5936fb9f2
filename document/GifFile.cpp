#include "document/GifFile.h"

#include "document/ZavikError.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include <vector>

namespace {

[[noreturn]] void NotValid()
{
    throw ZavikError(QStringLiteral("GIF image is not valid"));
}

extern "C" int GifReadFromDevice(GifFileType* gif, GifByteType* data, int length)
{
    auto* device = static_cast<QIODevice*>(gif->UserData);
    const qint64 got = device->read(reinterpret_cast<char*>(data), length);
    return got < 0 ? 0 : int(got);
}

class TGifReader {
public:
    explicit TGifReader(QIODevice& device)
    {
        int error = 0;
        m_gif = DGifOpen(&device, GifReadFromDevice, &error);
        if (!m_gif) {
            if (error == D_GIF_ERR_NOT_ENOUGH_MEM)
                throw ZavikError::OutOfMemory();
            NotValid();
        }
    }
    ~TGifReader() { DGifCloseFile(m_gif, nullptr); }
    TGifReader(const TGifReader&) = delete;
    TGifReader& operator=(const TGifReader&) = delete;
    GifFileType* operator->() const { return m_gif; }
    GifFileType* get() const { return m_gif; }

    // A library call that failed: its error, as the user is told it.
    [[noreturn]] void fail() const
    {
        if (m_gif->Error == D_GIF_ERR_NOT_ENOUGH_MEM)
            throw ZavikError::OutOfMemory();
        NotValid();
    }

private:
    GifFileType* m_gif = nullptr;
};

// The first frame's description and the transparent colour the graphic
// control before it names (-1: none).
struct TFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool interlaced = false;
    int transparent = -1;
};

TFrame FirstFrame(const TGifReader& gif)
{
    TFrame frame;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            gif.fail();
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageHeader(gif.get()) == GIF_ERROR)
                gif.fail();
            const GifImageDesc& d = gif->Image;
            frame.left = d.Left;
            frame.top = d.Top;
            frame.width = d.Width;
            frame.height = d.Height;
            frame.interlaced = d.Interlace;
            return frame;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                gif.fail();
            if (code == GRAPHICS_EXT_FUNC_CODE && block) {
                GraphicsControlBlock control;
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                    frame.transparent = control.TransparentColor; // the last one before the frame counts
            }
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                    gif.fail();
            }
            continue;
        }
        // The file ends (or says nothing more) before any picture.
        NotValid();
    }
}

QList<QRgb> PaletteOf(const ColorMapObject* map)
{
    QList<QRgb> palette;
    if (!map)
        return palette;
    palette.reserve(map->ColorCount);
    for (int i = 0; i < map->ColorCount; ++i)
        palette.append(qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue));
    return palette;
}

// The index of a colour in the palette, added when it is not there and
// there is room; else the nearest entry.
uchar IndexFor(QList<QRgb>& palette, QRgb colour)
{
    if (const qsizetype at = palette.indexOf(colour); at >= 0)
        return uchar(at);
    if (palette.size() < 256) {
        palette.append(colour);
        return uchar(palette.size() - 1);
    }
    int best = 0;
    int bestDistance = INT32_MAX;
    for (int i = 0; i < palette.size(); ++i) {
        const int dr = qRed(palette[i]) - qRed(colour);
        const int dg = qGreen(palette[i]) - qGreen(colour);
        const int db = qBlue(palette[i]) - qBlue(colour);
        if (const int d = dr * dr + dg * dg + db * db; d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return uchar(best);
}

} // namespace

TBitmap ReadGif(QIODevice& device, int64_t maxPixels)
{
    const QByteArray head = device.peek(6);
    if (head != "GIF87a" && head != "GIF89a")
        NotValid();
    TGifReader gif(device);
    const TFrame frame = FirstFrame(gif);
    // The picture is the logical screen the first frame is drawn on, as a
    // viewer shows it; a screen of no size takes the frame's extent.
    const int64_t screenWidth = gif->SWidth > 0 ? gif->SWidth : int64_t{frame.left} + frame.width;
    const int64_t screenHeight = gif->SHeight > 0 ? gif->SHeight : int64_t{frame.top} + frame.height;
    TBitmap::CheckSize(screenWidth, screenHeight, maxPixels);
    const ColorMapObject* local = gif->Image.ColorMap;
    QList<QRgb> palette = PaletteOf(local ? local : gif->SColorMap);
    if (palette.isEmpty())
        palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)}; // no colour table at all: black and white
    const int colours = int(palette.size());
    if (frame.transparent >= 0 && frame.transparent < colours)
        palette[frame.transparent] &= 0x00FFFFFF;

    const int32_t width = int32_t(screenWidth);
    const int32_t height = int32_t(screenHeight);
    // The part of the frame that lies on the screen.
    const int x0 = std::min(frame.left, width);
    const int y0 = std::min(frame.top, height);
    const int x1 = int(std::min<int64_t>(int64_t{frame.left} + frame.width, width));
    const int y1 = int(std::min<int64_t>(int64_t{frame.top} + frame.height, height));
    const bool covered = x0 == 0 && y0 == 0 && x1 == width && y1 == height;
    // Where the frame does not reach, the screen shows through: transparent
    // when the frame has a transparent colour, else the screen's background.
    uchar outside = 0;
    if (!covered) {
        const QList<QRgb> global = PaletteOf(gif->SColorMap);
        const QRgb background =
            gif->SBackGroundColor < global.size() ? global[gif->SBackGroundColor] : qRgb(0, 0, 0);
        outside = frame.transparent >= 0 && frame.transparent < colours ? uchar(frame.transparent)
                                                                         : IndexFor(palette, background);
    }

    TPixelFormat format;
    format.bitsPerPixel = 8;
    format.overWhite = true;
    format.palette = palette;
    // Every row is written below: the screen's colour, then the frame's lines.
    TBitmap bitmap = TBitmap::Allocate(width, height, std::move(format), maxPixels, TBitmap::TKeptRows::WrittenWhole);
    if (!covered)
        for (int32_t y = 0; y < height; ++y)
            std::memset(bitmap.fileRow(y), outside, size_t(width));

    // Each line of the frame straight into its row; one scratch line for
    // the parts that lie beyond the screen.
    std::vector<GifPixelType> line(size_t(std::max(frame.width, 1)));
    const auto readLine = [&](int frameRow) {
        const int64_t y = int64_t{frame.top} + frameRow;
        const bool whole = frame.left == 0 && frame.width == width && y < height;
        GifPixelType* into = whole ? bitmap.fileRow(int32_t(y)) : line.data();
        if (DGifGetLine(gif.get(), into, frame.width) == GIF_ERROR)
            gif.fail();
        if (!whole && y < height && x1 > x0)
            std::memcpy(bitmap.fileRow(int32_t(y)) + x0, line.data(), size_t(x1 - x0));
    };
    if (frame.width > 0) {
        if (frame.interlaced) {
            static constexpr int Start[4] = {0, 4, 2, 1};
            static constexpr int Step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int row = Start[pass]; row < frame.height; row += Step[pass])
                    readLine(row);
        } else {
            for (int row = 0; row < frame.height; ++row)
                readLine(row);
        }
    }
    // An index the frame's colour table does not have: no colour is known
    // for it. (The screen's own colour may have been added after them.)
    for (int32_t y = y0; y < y1; ++y) {
        const uchar* row = bitmap.fileRow(y);
        if (x1 > x0 && *std::max_element(row + x0, row + x1) >= colours)
            NotValid();
    }
    bitmap.decodeFileRows(0, height);
    return bitmap;
}
