// A folder of pictures as one set, each figure beside its reference in one
// run (best with --benchmark_enable_random_interleaving and repetitions):
// - the next picture shown in the window (6000 x 4000 JPEGs, read ahead while
//   the one before was shown), against decoding the JPEG alone;
// - a jump to a picture not read ahead, against opening the picture with
//   "Bitmap openen";
// - a folder of 10,000 pictures opened as a set (listed, the panel filled,
//   the first shown), against listing the folder's names alone;
// - 1,000 works of 10 outlines exported as one COCO file;
// - the peak memory of a window moving through 100 pictures of 24 MP, in a
//   process of its own, as a multiple of one bitmap beyond the window's own.
#include "BenchWindow.h"
#include "ToolRun.h"
#include "document/PictureFile.h"
#include "document/PngFile.h"
#include "work/PictureSet.h"
#include "work/SetExchange.h"

#include <QDir>
#include <QImageWriter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int PhotoWidth = 6000, PhotoHeight = 4000;

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A 24 MP photo-like JPEG, one of a few.
QString Photo(int shade)
{
    return PhotoJpeg(Folder().filePath(QStringLiteral("foto-%1.jpg").arg(shade)), shade);
}

// A set of `count` photos (links to a few distinct ones), made once.
QString PhotoSet(const char* name, int count)
{
    const QString folder = Folder().filePath(QLatin1String(name));
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i)
            QFile::link(Photo(i % 4), folder + QStringLiteral("/IMG %1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    }
    return folder;
}

std::unique_ptr<TForm1> Window()
{
    return ShownWindow(QSize(1280, 900));
}

void BM_NextPictureShown(benchmark::State& state)
{
    auto form = Window();
    form->openSet(PhotoSet("next", 8));
    for (auto _ : state) {
        state.PauseTiming();
        if (form->setPicture() + 1 >= form->pictureSet()->count())
            form->showSetPicture(0);
        form->waitForSetPrefetch(); // the user looks at the picture meanwhile
        form->waitForSetWrites();
        QApplication::processEvents();
        state.ResumeTiming();
        form->Volgendeafbeelding1->trigger();
        QApplication::processEvents(); // painted
    }
}
BENCHMARK(BM_NextPictureShown)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegDecodeAlone(benchmark::State& state)
{
    const QString photo = Photo(1);
    for (auto _ : state) {
        TBitmap bitmap = LoadPictureFile(TFilePath(photo));
        benchmark::DoNotOptimize(bitmap.image().constBits());
    }
}
BENCHMARK(BM_JpegDecodeAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JumpWithoutPrefetch(benchmark::State& state)
{
    auto form = Window();
    form->openSet(PhotoSet("jump", 8));
    int to = 4;
    for (auto _ : state) {
        state.PauseTiming();
        form->waitForSetPrefetch();
        form->waitForSetWrites();
        QApplication::processEvents();
        to = (to + 3) % 8; // never the one read ahead
        if (to == form->setPicture() + 1)
            to = (to + 3) % 8;
        state.ResumeTiming();
        form->showSetPicture(to);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_JumpWithoutPrefetch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenPictureAlone(benchmark::State& state)
{
    auto form = Window();
    int i = 0;
    for (auto _ : state) {
        form->LoadPictureFile(Photo(i++ % 4));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_OpenPictureAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 small pictures: a listing must open none of them.
QString ManyPictures()
{
    const QString folder = Folder().filePath(QStringLiteral("veel"));
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder);
        const TBitmap tiny = TBitmap::Blank(8, 8);
        const QString first = folder + QStringLiteral("/tegel 1.png");
        SavePngFile(tiny, first);
        for (int i = 2; i <= 10000; ++i)
            QFile::copy(first, folder + QStringLiteral("/tegel %1.png").arg(i));
    }
    return folder;
}

void BM_OpenSetOf10000(benchmark::State& state)
{
    const QString folder = ManyPictures();
    auto form = Window();
    for (auto _ : state) {
        form->openSet(folder);
        QApplication::processEvents();
    }
    state.counters["pictures"] = form->pictureSet()->count();
}
BENCHMARK(BM_OpenSetOf10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListNamesAlone(benchmark::State& state)
{
    const QString folder = ManyPictures();
    for (auto _ : state)
        benchmark::DoNotOptimize(QDir(folder).entryList(QDir::Files, QDir::Unsorted).size());
}
BENCHMARK(BM_ListNamesAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportCocoOf1000Works(benchmark::State& state)
{
    const QString folder = Folder().filePath(QStringLiteral("werken"));
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder);
        TBitmap picture = TBitmap::Blank(640, 480);
        const QString first = folder + QStringLiteral("/p 1.png");
        SavePngFile(picture, first);
        for (int i = 2; i <= 1000; ++i)
            QFile::copy(first, folder + QStringLiteral("/p %1.png").arg(i));
        TPictureSet set(folder);
        for (int i = 0; i < set.count(); ++i) {
            QList<TNamedOutline> outlines;
            for (int k = 0; k < 10; ++k) {
                TNamedOutline o{QStringLiteral("vorm%1").arg(k % 3), false, {}};
                for (int j = 0; j < 12; ++j) {
                    const double a = 2 * M_PI * j / 12;
                    o.points << TPoint{int(60 + 55 * k + 25 * std::cos(a)), int(240 + 25 * std::sin(a))};
                }
                outlines << o;
            }
            WriteWorkFile(set.workPath(i), WorkWithOutlines(std::nullopt, set.picturePath(i), QSize(640, 480), outlines, {}),
                          set.picturePath(i));
        }
    }
    TPictureSet set(folder);
    TSetExportOptions options;
    options.out = Folder().filePath(QStringLiteral("alles.json"));
    for (auto _ : state) {
        const TSetSummary summary = ExportSet(set, options);
        state.counters["outlines"] = summary.outlines;
    }
}
BENCHMARK(BM_ExportCocoOf1000Works)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The memory figure: a window moving through the set, each picture shown
// after the one read ahead of it, in a process of its own, which reads its
// own peak (VmHWM, of its own memory since it started) before the set is
// opened and after the last picture.
long PeakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

void BM_PeakMovingThrough100(benchmark::State& state)
{
    const QString folder = PhotoSet("honderd", 100);
    const QString result = Folder().filePath(QStringLiteral("peak.txt"));
    TToolRun walk;
    for (auto _ : state)
        walk = RunTool(QCoreApplication::applicationFilePath(), {QStringLiteral("--walk"), folder, result});
    QFile file(result);
    const QList<QByteArray> kb = file.open(QIODevice::ReadOnly) ? file.readAll().split(' ') : QList<QByteArray>();
    if (!walk.ok || kb.size() != 2) {
        state.SkipWithError("the walk failed");
        return;
    }
    const double bitmap = double(PhotoWidth) * PhotoHeight * 3;
    state.counters["window_peak_mb"] = kb[0].toDouble() / 1024;
    state.counters["walk_peak_mb"] = kb[1].toDouble() / 1024;
    state.counters["beyond_window_in_bitmaps"] = (kb[1].toDouble() - kb[0].toDouble()) * 1024 / bitmap;
}
BENCHMARK(BM_PeakMovingThrough100)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--walk") {
        auto form = Window();
        const long window = PeakKb();
        form->openSet(QString::fromLocal8Bit(argv[2]));
        while (form->setPicture() + 1 < form->pictureSet()->count()) {
            form->waitForSetPrefetch();
            form->Volgendeafbeelding1->trigger();
            QApplication::processEvents();
        }
        QFile result(QString::fromLocal8Bit(argv[3]));
        result.open(QIODevice::WriteOnly);
        result.write(QByteArray::number(qlonglong(window)) + ' ' + QByteArray::number(qlonglong(PeakKb())));
        return form->setPicture() + 1 == 100 ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
