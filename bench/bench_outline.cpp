// The outline on the picture, as the user drives the main window, each
// figure beside its reference in the same run:
// - a click that registers and draws a line (snapshot and repaint included)
//   on a 6000 x 4000 photo, against the same click on a 200 x 200 bitmap;
// - a pointer move with the rubber band on a 1000 x 1000 bitmap at 800 %,
//   against the same move on 200 x 200 at 100 %;
// - painting the whole viewport at 800 % against 100 %, with the memory the
//   process holds at each zoom.
#include "document/Bitmap.h"
#include "document/BmpFile.h"
#include "ui/Pickers.h"
#include "ui/PictureView.h"
#include "ui/Unit1.h"
#include "../tests/support/ResidentMemory.h"
#include "BenchWindow.h"

#include <QApplication>
#include <QWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>

namespace {

void ZoomTo(TForm1& form, int index)
{
    form.ComboBox_Schaal->setCurrentIndex(index);
    form.ComboBox_SchaalChange();
    form.ScrollBox1->ensureVisible(0, 0);
    QApplication::processEvents();
}


} // namespace

// One click: the move that sets the coordinate, the click that registers
// it, takes the snapshot and draws the line, and the repaint it causes.
static void BM_ClickDrawingALine(benchmark::State& state)
{
    const auto form = WindowWith(int(state.range(0)), int(state.range(1)));
    const QPoint ends[2] = {{20, 30}, {180, 150}};
    int i = 0;
    form->Image1MouseMove(ends[1].x(), ends[1].y());
    form->Image1Click();
    QApplication::processEvents();
    PaintCounter painted(form->Image1);
    for (auto _ : state) {
        const QPoint p = ends[i++ % 2];
        form->Image1MouseMove(p.x(), p.y());
        form->Image1Click();
        QApplication::processEvents();
    }
    state.counters["image_paints"] = double(painted.count) / double(state.iterations());
    state.counters["undo_slot_bytes"] = double(form->session().undoSlot().pixels().sizeInBytes());
}
BENCHMARK(BM_ClickDrawingALine)->Args({200, 200})->Args({6000, 4000})->Unit(benchmark::kMicrosecond);

// The pointer moving with the band out: coordinate, status panels, and the
// repaint of the band's strip.
static void BM_PointerMoveWithBand(benchmark::State& state)
{
    const auto form = WindowWith(int(state.range(0)), int(state.range(0)));
    ZoomTo(*form, int(state.range(1)));
    form->PaintBox1MouseDown(Qt::RightButton, 40, 60);
    const QPoint ends[2] = {{170, 120}, {175, 131}};
    int i = 0;
    PaintCounter painted(form->PaintBox1);
    for (auto _ : state) {
        const QPoint p = ends[i++ % 2];
        form->Image1MouseMove(p.x(), p.y());
        QApplication::processEvents();
    }
    state.counters["band_paints"] = double(painted.count) / double(state.iterations());
}
BENCHMARK(BM_PointerMoveWithBand)->Args({200, 0})->Args({1000, 5})->Unit(benchmark::kMicrosecond);

// The whole viewport painted afresh, as when the window is uncovered; the
// second argument puts the pixel grid on.
static void BM_PaintViewport(benchmark::State& state)
{
    const auto form = WindowWith(1000, 1000);
    const long before = ResidentBytes();
    form->Image1->setGrid(state.range(1) != 0);
    ZoomTo(*form, int(state.range(0)));
    QWidget* viewport = form->ScrollBox1->viewport();
    PaintCounter painted(form->Image1);
    for (auto _ : state) {
        form->Image1->update();
        QApplication::processEvents();
    }
    state.counters["image_paints"] = double(painted.count) / double(state.iterations());
    state.counters["viewport_px"] = double(viewport->width()) * viewport->height();
    state.counters["zoom"] = ZoomItems[state.range(0)].factor;
    state.counters["rss_growth_MiB"] = double(ResidentBytes() - before) / (1 << 20);
}
BENCHMARK(BM_PaintViewport)->Args({0, 0})->Args({5, 0})->Args({5, 1})->Unit(benchmark::kMicrosecond);

// The memory the process holds with the whole viewport painted at 100 % and
// then at 800 %, in one window: the zoom makes no enlarged copy.
static void BM_MemoryAtZoom(benchmark::State& state)
{
    const auto form = WindowWith(1000, 1000);
    const auto paintedAt = [&](int index) {
        ZoomTo(*form, index);
        for (int i = 0; i < 20; ++i) {
            form->Image1->update();
            QApplication::processEvents();
        }
        return ResidentBytes();
    };
    long at100 = 0;
    long at800 = 0;
    for (auto _ : state) {
        at100 = paintedAt(0);
        at800 = paintedAt(5);
    }
    state.counters["rss_100_MiB"] = double(at100) / (1 << 20);
    state.counters["rss_800_MiB"] = double(at800) / (1 << 20);
    state.counters["ratio_800_to_100"] = double(at800) / double(at100);
}
BENCHMARK(BM_MemoryAtZoom)->Iterations(3)->Unit(benchmark::kMillisecond);
