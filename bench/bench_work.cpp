// The work as a whole, each figure beside its reference in one run (best
// with --benchmark_enable_random_interleaving and repetitions):
// - what an autosave costs the window: capturing a work of 5,000 points in
//   10 outlines and handing it to the writer's thread (the window's longest
//   stall), and what the writer's thread then does (JSON, the safe write);
// - a work of 5,000 points on a 6000 x 4000 photo opened again by
//   "Werk openen", against opening the photo alone.
#include "BenchWindow.h"
#include "document/SafeFile.h"
#include "work/WorkAutosave.h"

#include <QImageWriter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A 24 MP photo-like JPEG: smooth shading with grain, as a camera writes it.
QString PhotoPath()
{
    const QString path = Folder().filePath(QStringLiteral("foto.jpg"));
    if (!QFile::exists(path)) {
        QImage image(6000, 4000, QImage::Format_RGB888);
        QRandomGenerator random(7);
        for (int y = 0; y < image.height(); ++y) {
            uchar* p = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x, p += 3) {
                const int grain = int(random.bounded(24));
                p[0] = uchar((x / 24 + grain) & 0xFF);
                p[1] = uchar((y / 16 + grain) & 0xFF);
                p[2] = uchar(((x + y) / 40 + grain) & 0xFF);
            }
        }
        QImageWriter writer(path, "jpeg");
        writer.setQuality(90);
        writer.write(image);
    }
    return path;
}

// 10 outlines of 500 points each, rings over the picture.
void RegisterOutlines(TForm1& form)
{
    for (int k = 0; k < 10; ++k) {
        if (k > 0)
            form.Nieuweomtrek1->trigger();
        QList<TPoint> ring;
        const QPoint centre(600 + (k % 5) * 1100, 1000 + (k / 5) * 2000);
        for (int i = 0; i < 500; ++i) {
            const double a = 2 * M_PI * i / 500;
            ring.append(TPoint{int(std::lround(centre.x() + 500 * std::cos(a))), int(std::lround(centre.y() + 500 * std::sin(a)))});
        }
        form.registerPoints(ring);
    }
    QApplication::processEvents();
}

TForm1& WorkWindow()
{
    // Never destroyed: it would outlive the application object.
    static TForm1* form = [] {
        // What the benchmark keeps and autosaves stays in its own folder.
        qputenv("XDG_STATE_HOME", Folder().filePath(QStringLiteral("state")).toLocal8Bit());
        auto f = WindowWith(1200, 800);
        f->LoadPictureFile(PhotoPath());
        RegisterOutlines(*f);
        // The autosave is a work file like any: beside the photo, it finds it.
        f->autosave().writeNow();
        QFile::copy(f->autosave().fileName(), Folder().filePath(QStringLiteral("werk.zavik")));
        return f.release();
    }();
    return *form;
}

void BM_AutosaveStall(benchmark::State& state)
{
    TForm1& form = WorkWindow();
    if (form.session().outlineCount() < 10)
        form.OpenWorkFile(Folder().filePath(QStringLiteral("werk.zavik")));
    TWorkAutosave& autosave = form.autosave();
    for (auto _ : state) {
        autosave.writeInBackground();
        state.PauseTiming();
        autosave.waitForWrites();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AutosaveStall)->Unit(benchmark::kMillisecond);

// The writer's part: the captured work to JSON and through the safe writer.
void BM_AutosaveWrite(benchmark::State& state)
{
    WorkWindow();
    QFile file(Folder().filePath(QStringLiteral("werk.zavik")));
    file.open(QIODevice::ReadOnly);
    const TWork work = ReadWork(file.readAll());
    state.counters["points"] = work.pointCount();
    const QString path = Folder().filePath(QStringLiteral("geschreven.zavik"));
    for (auto _ : state) {
        const QByteArray bytes = WriteWork(work);
        SaveThroughTemporary(TFilePath(path), [&](QIODevice& d) { WriteAll(d, bytes.constData(), bytes.size()); });
    }
}
BENCHMARK(BM_AutosaveWrite)->Unit(benchmark::kMillisecond);

// Both opens start from a new bitmap, as a user opens work in the morning:
// no work of theirs is replaced (and kept).
void BM_OpenPhoto(benchmark::State& state)
{
    TForm1& form = WorkWindow();
    const QString photo = PhotoPath();
    for (auto _ : state) {
        state.PauseTiming();
        form.SpeedButton_NieuwClick();
        QApplication::processEvents();
        state.ResumeTiming();
        form.LoadPictureFile(photo);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_OpenPhoto)->Unit(benchmark::kMillisecond);

void BM_OpenWorkOnPhoto(benchmark::State& state)
{
    TForm1& form = WorkWindow();
    const QString work = Folder().filePath(QStringLiteral("werk.zavik"));
    for (auto _ : state) {
        state.PauseTiming();
        form.SpeedButton_NieuwClick();
        QApplication::processEvents();
        state.ResumeTiming();
        if (!form.OpenWorkFile(work))
            state.SkipWithError("the work did not open");
        QApplication::processEvents();
    }
    int points = 0;
    for (int o = 0; o < form.session().outlineCount(); ++o)
        points += form.session().outlineAt(o).size();
    state.counters["points"] = points;
}
BENCHMARK(BM_OpenWorkOnPhoto)->Unit(benchmark::kMillisecond);

} // namespace
