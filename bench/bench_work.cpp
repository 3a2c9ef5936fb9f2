// The work as a whole, each figure beside its reference in one run (best
// with --benchmark_enable_random_interleaving and repetitions):
// - what an autosave costs the window: capturing a work of 5,000 points in
//   10 outlines and handing it to the writer's thread (the window's longest
//   stall), and what the writer's thread then does (JSON, the safe write);
// - a work of 5,000 points on a 6000 x 4000 photo opened again by
//   "Werk openen", against opening the photo alone;
// - a work of 700,000 points on that photo (the size that once autosaved to
//   289 MB, beyond what the reader took): the autosave's size and the
//   writer's time, the window's stall, and reopening it, against the photo;
// - a work whose comma list is 30 MB of text opened, against the list's own
//   floor: the same text put into a list of the window.
#include "BenchWindow.h"
#include "document/SafeFile.h"
#include "ui/Memo.h"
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

// A 24 MP photo-like JPEG.
QString PhotoPath()
{
    return PhotoJpeg(Folder().filePath(QStringLiteral("foto.jpg")));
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

// A file of 700,000 points in 7 outlines of rings over the photo, each point
// with its own pen and offsets now and then, the lists those the points
// wrote (written as a work file would be, so the reader makes them).
QString LargeWorkPath()
{
    const QString path = Folder().filePath(QStringLiteral("groot.zavik"));
    if (QFile::exists(path))
        return path;
    TWork work;
    work.blank = false;
    work.width = 6000;
    work.height = 4000;
    work.absolutePath = PhotoPath();
    work.relativePath = QStringLiteral("foto.jpg");
    work.outlines.resize(7);
    uint64_t order = 1;
    for (int k = 0; k < 7; ++k) {
        TWorkOutline& o = work.outlines[size_t(k)];
        o.name = k == 0 ? QStringLiteral("Punten") : QStringLiteral("Punten%1").arg(k + 1);
        const QPointF centre(900 + (k % 4) * 1400, 1100 + (k / 4) * 1800);
        for (int i = 0; i < 100000; ++i) {
            const double a = 2 * M_PI * i / 100000;
            const double r = 700 + 100 * std::sin(a * 37);
            TOutlinePoint p;
            p.at = {int(std::lround(centre.x() + r * std::cos(a))), int(std::lround(centre.y() + r * std::sin(a)))};
            p.xOffset = i % 1000 == 0 ? 12 : 0;
            p.pen = {ColorOfIndex(9 + i / 25000), 1 + i / 50000};
            p.drawn = i > 0;
            p.order = p.drawn ? order++ : 0;
            o.points.push_back(p);
        }
    }
    // Through the file and back: the lists as the points wrote them.
    QByteArray bytes = WriteWork(work);
    bytes.replace("\"comma\": \"\"", "\"comma\": null").replace("\"assignment\": \"\"", "\"assignment\": null");
    SaveThroughTemporary(TFilePath(path), [&](QIODevice& d) { WriteAll(d, bytes.constData(), bytes.size()); });
    return path;
}

TForm1& LargeWorkWindow()
{
    static TForm1* form = [] {
        WorkWindow(); // the state folder, the photo
        auto f = WindowWith(1200, 800);
        f->OpenWorkFile(LargeWorkPath());
        QApplication::processEvents();
        return f.release();
    }();
    return *form;
}

// The writer's thread with the large work: its JSON and the safe write.
void BM_AutosaveWrite700k(benchmark::State& state)
{
    const TWork work = ReadWorkFile(LargeWorkPath());
    const QString path = Folder().filePath(QStringLiteral("geschreven-groot.zavik"));
    qint64 size = 0;
    for (auto _ : state) {
        const QByteArray bytes = WriteWork(work);
        SaveThroughTemporary(TFilePath(path), [&](QIODevice& d) { WriteAll(d, bytes.constData(), bytes.size()); });
        size = bytes.size();
    }
    state.counters["points"] = work.pointCount();
    state.counters["MB"] = double(size) / (1 << 20);
}
BENCHMARK(BM_AutosaveWrite700k)->Unit(benchmark::kMillisecond);

// The window's part of an autosave of the large work (capturing it).
void BM_AutosaveStall700k(benchmark::State& state)
{
    TForm1& form = LargeWorkWindow();
    TWorkAutosave& autosave = form.autosave();
    for (auto _ : state) {
        autosave.writeInBackground();
        state.PauseTiming();
        autosave.waitForWrites();
        state.ResumeTiming();
    }
    state.counters["autosave MB"] = double(QFileInfo(autosave.fileName()).size()) / (1 << 20);
}
BENCHMARK(BM_AutosaveStall700k)->Unit(benchmark::kMillisecond);

void BM_OpenWork700k(benchmark::State& state)
{
    TForm1& form = LargeWorkWindow();
    const QString work = LargeWorkPath();
    for (auto _ : state) {
        state.PauseTiming();
        form.SpeedButton_NieuwClick();
        QApplication::processEvents();
        state.ResumeTiming();
        if (!form.OpenWorkFile(work))
            state.SkipWithError("the work did not open");
        QApplication::processEvents();
    }
    state.counters["points"] = form.session().outline().size() * form.session().outlineCount();
}
BENCHMARK(BM_OpenWork700k)->Unit(benchmark::kMillisecond);

// 30 MB of comma list: a number pair a line, as clicks and pastes make it.
QString CommaText30MB()
{
    QString text;
    text.reserve(31 << 20);
    for (int i = 0; text.size() < 30 << 20; ++i)
        text += QString::number(i % 6000) + u',' + QString::number(i / 6000 % 4000) + QLatin1String("\r\n");
    return text;
}

QString CommaWorkPath()
{
    const QString path = Folder().filePath(QStringLiteral("komma.zavik"));
    if (!QFile::exists(path)) {
        TWork work;
        work.width = 1000;
        work.height = 1000;
        TWorkOutline o;
        o.name = QStringLiteral("Punten");
        o.commaText = CommaText30MB();
        work.outlines.push_back(o);
        const QByteArray bytes = WriteWork(work);
        SaveThroughTemporary(TFilePath(path), [&](QIODevice& d) { WriteAll(d, bytes.constData(), bytes.size()); });
    }
    return path;
}

void BM_OpenCommaText30MB(benchmark::State& state)
{
    TForm1& form = WorkWindow();
    const QString work = CommaWorkPath();
    for (auto _ : state) {
        state.PauseTiming();
        form.SpeedButton_NieuwClick();
        QApplication::processEvents();
        state.ResumeTiming();
        if (!form.OpenWorkFile(work))
            state.SkipWithError("the work did not open");
        QApplication::processEvents();
    }
    state.counters["MB"] = double(QFileInfo(work).size()) / (1 << 20);
}
BENCHMARK(BM_OpenCommaText30MB)->Unit(benchmark::kMillisecond);

// The floor: the same text into a list of the window, nothing else.
void BM_ListText30MB(benchmark::State& state)
{
    const QString text = CommaText30MB();
    for (auto _ : state) {
        {
            TTextLines lines(nullptr);
            lines.setText(text);
            benchmark::DoNotOptimize(lines.lineCount());
        }
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the list's document goes
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListText30MB)->Unit(benchmark::kMillisecond);

} // namespace
