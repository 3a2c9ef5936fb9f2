// Picture files at photo size (6000 x 4000), each against its reference in
// the same run: JPEG against libjpeg's own decoding loop and djpeg, BMP
// reading against Qt's reader and plain reading of the bytes, BMP writing
// against plain writing of the same bytes; PNG, GIF, TIFF and WebP opened
// against Qt's reader reading the same file (a lossless WebP still and an
// animation's first frame among them), a PNG saved against Qt's
// writer, a JPEG turned by its EXIF orientation against the same JPEG
// upright; a small PNG with a quarter gigabyte of compressed surplus after
// its rows against Qt's reader and against itself without. Peak memory of opening each kind is reported as a multiple of
// the bytes of the bitmap it makes (its pixels and its kept rows), measured
// in a child process of its own; so are two tiny files that claim the size
// cap (a GIF whose screen is 16,000 x 16,000, a WebP of 16,383 x 16,383).
#include "../tests/support/JpegMaker.h"
#include "../tests/support/PictureMaker.h"
#include "document/BmpFile.h"
#include "document/JpegFile.h"
#include "document/PictureFile.h"
#include "document/PngFile.h"
#include "document/SafeFile.h"

#include "../tests/support/TiffWebpMaker.h"

#include <QImageReader>
#include <QImageWriter>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;

QTemporaryDir* Folder()
{
    static QTemporaryDir dir;
    return &dir;
}
QString JpegPath() { return Folder()->filePath(QStringLiteral("photo.jpg")); }
QString BmpPath() { return Folder()->filePath(QStringLiteral("photo.bmp")); }
QString PngPath() { return Folder()->filePath(QStringLiteral("photo.png")); }
QString TurnedJpegPath() { return Folder()->filePath(QStringLiteral("turned.jpg")); }
QString KindPath(const char* name) { return Folder()->filePath(QString::fromLatin1(name)); }

// A photo-like picture: smooth gradients, soft shapes and a little noise,
// so that it compresses like a photo rather than like noise or a flat fill.
QImage Photo()
{
    QImage image(Width, Height, QImage::Format_RGB888);
    uint32_t seed = 99;
    for (int y = 0; y < Height; ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < Width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 29) - 4;
            const int dx = x - 3000, dy = y - 2000;
            const int ring = ((dx * dx + dy * dy) >> 14) & 0xFF;
            *p++ = uchar(qBound(0, x * 255 / Width + noise, 255));
            *p++ = uchar(qBound(0, ring + noise, 255));
            *p++ = uchar(qBound(0, y * 255 / Height - noise, 255));
        }
    }
    return image;
}

void MakeFiles()
{
    const QImage photo = Photo();
    QFile jpeg(JpegPath());
    jpeg.open(QIODevice::WriteOnly);
    const QByteArray jpegBytes = MakeJpeg(photo, JpegKind::Baseline420, 90);
    jpeg.write(jpegBytes);
    jpeg.close();
    QFile turned(TurnedJpegPath());
    turned.open(QIODevice::WriteOnly);
    turned.write(WithExifOrientation(jpegBytes, 6));
    turned.close();
    SaveBmpFile(LoadJpegFile(JpegPath()), BmpPath());
    photo.save(PngPath(), "png");
    const auto write = [](const char* name, const QByteArray& bytes) {
        QFile file(KindPath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    };
    // The kinds beyond: a GIF of the photo in 256 colours, a TIFF with LZW
    // strips as Qt writes it, a TIFF with alpha, WebP lossy and lossless.
    write("photo.gif", MakeGif(photo.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither), -1));
    write("photo.tif", WriteWithQt(photo, "tiff", -1, 1));
    QImage faded = photo.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < Height; ++y) {
        auto* p = reinterpret_cast<QRgb*>(faded.scanLine(y));
        for (int x = 0; x < Width; ++x)
            p[x] = (p[x] & 0x00FFFFFF) | uint32_t(255 - x * 255 / Width) << 24;
    }
    write("faded.tif", WriteWithQt(faded, "tiff", -1, 1));
    write("lossy.webp", WriteWithQt(photo, "webp", 90));
    write("lossless.webp", WriteWithQt(photo, "webp", 100));
    // A lossless animation whose first frame is the faded photo.
    write("animation.webp", MakeWebpAnimation(faded, Width, Height, 0, 0));
    // Tiny files that claim the size cap: a GIF of one pixel on a screen of
    // 16,000 x 16,000, and a WebP of 16,383 x 16,383 of one colour.
    QImage dot(1, 1, QImage::Format_Indexed8);
    dot.setColorTable({qRgb(10, 20, 30)});
    dot.setPixel(0, 0, 0);
    GifFrame screen;
    screen.indexed = dot;
    screen.screen = QSize(16000, 16000);
    screen.tableEntries = 2;
    write("screen.gif", MakeGifFrame(screen));
    QImage flat(16383, 16383, QImage::Format_RGB32);
    flat.fill(qRgb(10, 20, 30));
    write("flat.webp", WriteWithQt(flat, "webp", 100));
}

// The bytes a bitmap holds: its pixels and, for depths other than 24, the
// rows as the file kept them.
double BitmapBytes(const TBitmap& bitmap)
{
    return double(bitmap.image().sizeInBytes()) + double(bitmap.fileStride()) * bitmap.height();
}

// What djpeg does to decode, without writing its output: the same
// settings, one row buffer.
void DecodeLikeDjpeg(const QString& path)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    std::vector<uchar> row(size_t(cinfo.output_width) * size_t(cinfo.output_components));
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, rows, 1);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    benchmark::DoNotOptimize(row.data());
}

long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

} // namespace

static void BM_OpenJpeg_Zavik(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadJpegFile(JpegPath()).width());
}
BENCHMARK(BM_OpenJpeg_Zavik)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_OpenJpeg_LibjpegLoop(benchmark::State& state)
{
    for (auto _ : state)
        DecodeLikeDjpeg(JpegPath());
}
BENCHMARK(BM_OpenJpeg_LibjpegLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_OpenJpeg_DjpegProcess(benchmark::State& state)
{
    for (auto _ : state) {
        const int status = QProcess::execute(QStringLiteral("djpeg"),
                                             {"-dct", "int", "-outfile", "/dev/null", JpegPath()});
        if (status != 0)
            state.SkipWithError("djpeg failed");
    }
}
BENCHMARK(BM_OpenJpeg_DjpegProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ReadBmp_Zavik(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadBmpFile(BmpPath()).width());
}
BENCHMARK(BM_ReadBmp_Zavik)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ReadBmp_QImage(benchmark::State& state)
{
    for (auto _ : state) {
        const QImage image(BmpPath());
        if (image.isNull())
            state.SkipWithError("Qt could not read the file");
        benchmark::DoNotOptimize(image.width());
    }
}
BENCHMARK(BM_ReadBmp_QImage)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ReadBmp_RawBytes(benchmark::State& state)
{
    for (auto _ : state) {
        QFile file(BmpPath());
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.constData());
    }
}
BENCHMARK(BM_ReadBmp_RawBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading the bytes into fresh memory of the kind a bitmap gets (huge pages
// where offered): the like-for-like reference for reading a new picture.
static void BM_ReadBmp_RawBytesFreshHugePages(benchmark::State& state)
{
    const size_t huge = size_t(2) << 20;
    for (auto _ : state) {
        QFile file(BmpPath());
        file.open(QIODevice::ReadOnly);
        const size_t size = size_t(file.size());
        const size_t rounded = (size + huge - 1) & ~(huge - 1);
        void* buffer = std::aligned_alloc(huge, rounded);
        madvise(buffer, rounded, MADV_HUGEPAGE);
        benchmark::DoNotOptimize(file.read(static_cast<char*>(buffer), qint64(size)));
        std::free(buffer);
    }
}
BENCHMARK(BM_ReadBmp_RawBytesFreshHugePages)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading the bytes into memory that is already there: the floor, without
// the cost of fresh pages that a new picture cannot avoid.
static void BM_ReadBmp_RawBytesIntoBuffer(benchmark::State& state)
{
    QFile probe(BmpPath());
    std::vector<char> buffer(size_t(probe.size()), 1);
    for (auto _ : state) {
        QFile file(BmpPath());
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(file.read(buffer.data(), qint64(buffer.size())));
    }
}
BENCHMARK(BM_ReadBmp_RawBytesIntoBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_WriteBmp_Zavik(benchmark::State& state)
{
    const TBitmap bitmap = ReadBmpFile(BmpPath());
    const QString out = Folder()->filePath(QStringLiteral("out.bmp"));
    for (auto _ : state)
        SaveBmpFile(bitmap, out);
}
BENCHMARK(BM_WriteBmp_Zavik)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_WriteBmp_RawBytes(benchmark::State& state)
{
    QFile in(BmpPath());
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    const QString out = Folder()->filePath(QStringLiteral("raw.bmp"));
    for (auto _ : state) {
        QFile file(out);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        file.close();
    }
}
BENCHMARK(BM_WriteBmp_RawBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes written the way a save must be to survive a crash: to a
// new file, synced, renamed over the old one.
static void BM_WriteBmp_RawBytesSynced(benchmark::State& state)
{
    QFile in(BmpPath());
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    const QString out = Folder()->filePath(QStringLiteral("raw-synced.bmp"));
    for (auto _ : state) {
        QSaveFile file(out);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.commit();
    }
}
BENCHMARK(BM_WriteBmp_RawBytesSynced)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peak resident memory while opening the JPEG, above what was resident
// before, as a multiple of the bitmap's own bytes.
static void BM_OpenJpeg_PeakMemory(benchmark::State& state)
{
    double ratio = 0;
    for (auto _ : state) {
        const long before = StatusKb("VmRSS:");
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5"; // resets the peak to the current resident size
        }
        const TBitmap bitmap = LoadJpegFile(JpegPath());
        const long peak = StatusKb("VmHWM:");
        const double bitmapBytes = double(bitmap.image().sizeInBytes());
        ratio = double(peak - before) * 1024.0 / bitmapBytes;
    }
    state.counters["peak_over_bitmap"] = ratio;
}
BENCHMARK(BM_OpenJpeg_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A 6000 x 4000 PNG opened as the open command does, against Qt's reader
// reading the same file into a QImage.
static void BM_OpenPng_Zavik(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadPictureFile(PngPath()).image().constBits());
}
BENCHMARK(BM_OpenPng_Zavik)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_OpenPng_QImageReader(benchmark::State& state)
{
    for (auto _ : state) {
        QImageReader reader(PngPath(), "png");
        reader.setAllocationLimit(0);
        benchmark::DoNotOptimize(reader.read().constBits());
    }
}
BENCHMARK(BM_OpenPng_QImageReader)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_OpenPng_PeakMemory(benchmark::State& state)
{
    double ratio = 0;
    for (auto _ : state) {
        const long before = StatusKb("VmRSS:");
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";
        }
        const TBitmap bitmap = LoadPictureFile(PngPath());
        const long peak = StatusKb("VmHWM:");
        ratio = double(peak - before) * 1024.0 / double(bitmap.image().sizeInBytes());
    }
    state.counters["peak_over_bitmap"] = ratio;
}
BENCHMARK(BM_OpenPng_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A 640 x 480 PNG whose one compressed stream goes on after its rows with
// 256 MB of zeros (256 kB of the file), opened as the open command does,
// against Qt's reader reading it (which inflates the stream to its end), and
// against the same PNG without the surplus: the surplus is read and its CRC
// summed, never inflated, so it costs what its bytes cost.
QString SurplusPngPath() { return Folder()->filePath(QStringLiteral("surplus.png")); }
QString PlainPngPath() { return Folder()->filePath(QStringLiteral("plain.png")); }

// The picture's rows, unfiltered, in one zlib stream, then `surplus` MB of
// zeros in the same stream.
QByteArray PngWithSurplus(const QImage& picture, int surplus)
{
    z_stream z{};
    deflateInit(&z, Z_DEFAULT_COMPRESSION);
    QByteArray stream, out(1 << 20, '\0');
    const auto put = [&](const QByteArray& in, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = uInt(in.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            stream.append(out.constData(), out.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0);
    };
    QByteArray rows;
    for (int y = 0; y < picture.height(); ++y) {
        rows += '\0'; // no filter
        rows.append(reinterpret_cast<const char*>(picture.constScanLine(y)), picture.width() * 3);
    }
    put(rows, surplus > 0 ? Z_NO_FLUSH : Z_FINISH);
    const QByteArray zeros(1 << 20, '\0');
    for (int i = 0; i < surplus; ++i)
        put(zeros, i + 1 == surplus ? Z_FINISH : Z_NO_FLUSH);
    deflateEnd(&z);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    const auto chunk = [&](const char* type, const QByteArray& data) {
        PutBE32(png, uint32_t(data.size()));
        const QByteArray typed = QByteArray(type) + data;
        png += typed;
        PutBE32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
    };
    QByteArray header;
    PutBE32(header, uint32_t(picture.width()));
    PutBE32(header, uint32_t(picture.height()));
    header += QByteArray("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, not interlaced
    chunk("IHDR", header);
    chunk("IDAT", stream);
    chunk("IEND", QByteArray());
    return png;
}

void MakeSurplusPng()
{
    const QImage picture = Photo().copy(0, 0, 640, 480);
    for (const auto& [path, surplus] : {std::pair{SurplusPngPath(), 256}, std::pair{PlainPngPath(), 0}}) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(PngWithSurplus(picture, surplus));
    }
}

static void BM_OpenPngSurplus_Zavik(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadPictureFile(SurplusPngPath()).image().constBits());
}
BENCHMARK(BM_OpenPngSurplus_Zavik)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_OpenPngSurplus_QImageReader(benchmark::State& state)
{
    for (auto _ : state) {
        QImageReader reader(SurplusPngPath(), "png");
        benchmark::DoNotOptimize(reader.read().constBits());
    }
}
BENCHMARK(BM_OpenPngSurplus_QImageReader)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_OpenPngSurplus_WithoutSurplus(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadPictureFile(PlainPngPath()).image().constBits());
}
BENCHMARK(BM_OpenPngSurplus_WithoutSurplus)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same photo as a JPEG, upright and with orientation 6 (turned a
// quarter on opening).
static void BM_OpenJpeg_Upright(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadPictureFile(JpegPath()).image().constBits());
}
BENCHMARK(BM_OpenJpeg_Upright)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_OpenJpeg_Orientation6(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadPictureFile(TurnedJpegPath()).image().constBits());
}
BENCHMARK(BM_OpenJpeg_Orientation6)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each kind opened as the open command does (LoadPictureFile), against Qt's
// reader reading the same file into a QImage.
static void OpenKind(benchmark::State& state, const char* name)
{
    const QString path = KindPath(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadPictureFile(path).image().constBits());
}

static void OpenKindWithQt(benchmark::State& state, const char* name)
{
    const QString path = KindPath(name);
    for (auto _ : state) {
        QImageReader reader(path);
        reader.setAllocationLimit(0);
        const QImage image = reader.read();
        if (image.isNull())
            state.SkipWithError("Qt could not read the file");
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Peak resident memory of opening the file in a child process of its own,
// above what was resident when it started, over the bytes of the bitmap.
static void OpenKindPeakMemory(benchmark::State& state, const char* name)
{
    const QString path = KindPath(name);
    double ratio = 0;
    double seconds = 0;
    for (auto _ : state) {
        int pipe[2];
        if (::pipe(pipe) != 0)
            state.SkipWithError("no pipe");
        const pid_t child = ::fork();
        if (child == 0) {
            // What the parent's heap holds free would otherwise be taken
            // without a page becoming resident: it goes first.
            ::malloc_trim(0);
            const long before = StatusKb("VmRSS:");
            {
                std::ofstream reset("/proc/self/clear_refs");
                reset << "5";
            }
            const auto start = std::chrono::steady_clock::now();
            const TBitmap bitmap = LoadPictureFile(path);
            const double taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const long peak = StatusKb("VmHWM:");
            const double result[2] = {double(peak - before) * 1024.0 / BitmapBytes(bitmap), taken};
            (void)!::write(pipe[1], result, sizeof result);
            ::_exit(0);
        }
        double result[2] = {0, 0};
        (void)!::read(pipe[0], result, sizeof result);
        ::close(pipe[0]);
        ::close(pipe[1]);
        ::waitpid(child, nullptr, 0);
        ratio = result[0];
        seconds = result[1];
    }
    state.counters["peak_over_bitmap"] = ratio;
    state.counters["seconds"] = seconds;
}

BENCHMARK_CAPTURE(OpenKind, gif, "photo.gif")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(OpenKindWithQt, gif, "photo.gif")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(OpenKind, tiff, "photo.tif")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(OpenKindWithQt, tiff, "photo.tif")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(OpenKind, tiff_alpha, "faded.tif")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(OpenKindWithQt, tiff_alpha, "faded.tif")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(OpenKind, webp_lossy, "lossy.webp")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(OpenKindWithQt, webp_lossy, "lossy.webp")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(OpenKind, webp_lossless, "lossless.webp")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(OpenKindWithQt, webp_lossless, "lossless.webp")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(OpenKind, webp_lossless_animation, "animation.webp")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(OpenKindWithQt, webp_lossless_animation, "animation.webp")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(OpenKind, png, "photo.png")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(OpenKindWithQt, png, "photo.png")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(OpenKind, gif_screen_at_the_cap, "screen.gif")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(OpenKindWithQt, gif_screen_at_the_cap, "screen.gif")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(OpenKind, webp_at_the_cap, "flat.webp")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(OpenKindWithQt, webp_at_the_cap, "flat.webp")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(OpenKindPeakMemory, png, "photo.png")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(OpenKindPeakMemory, gif, "photo.gif")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(OpenKindPeakMemory, tiff, "photo.tif")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(OpenKindPeakMemory, tiff_alpha, "faded.tif")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(OpenKindPeakMemory, webp_lossy, "lossy.webp")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(OpenKindPeakMemory, webp_lossless, "lossless.webp")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(OpenKindPeakMemory, webp_lossless_animation, "animation.webp")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(OpenKindPeakMemory, gif_screen_at_the_cap, "screen.gif")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(OpenKindPeakMemory, webp_at_the_cap, "flat.webp")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The photo saved as PNG by the save command, against Qt's writer writing
// the same pixels, both through a temporary file.
static void BM_SavePng_Zavik(benchmark::State& state)
{
    const TBitmap bitmap = LoadPictureFile(JpegPath());
    const QString out = Folder()->filePath(QStringLiteral("saved.png"));
    for (auto _ : state)
        SavePictureFile(bitmap, out);
}
BENCHMARK(BM_SavePng_Zavik)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SavePng_QImageWriter(benchmark::State& state)
{
    const TBitmap bitmap = LoadPictureFile(JpegPath());
    const QImage& image = bitmap.image();
    const QString out = Folder()->filePath(QStringLiteral("saved-qt.png"));
    for (auto _ : state) {
        SaveThroughTemporary(out, [&](QIODevice& file) {
            QImageWriter writer(&file, "png");
            writer.write(image);
        });
    }
}
BENCHMARK(BM_SavePng_QImageWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    MakeFiles();
    MakeSurplusPng();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
