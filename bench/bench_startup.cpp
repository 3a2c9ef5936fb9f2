// Start-up, the whole process: from starting the program to its main
// window's first frame, splash included, against the smallest Qt Widgets
// program that shows a window, side by side in one run. Both say so on
// standard error at that frame (Zavik through ZAVIK_STARTUP_TRACE=frame);
// the clock stops when the line arrives, and the programs' own ending is
// not counted. The platform is the one a user's start would take: the window
// system when there is a display (xcb under xvfb-run), offscreen only when
// there is none; QT_QPA_PLATFORM overrides both. The label says which.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <vector>

namespace {

QString Platform()
{
    if (const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM"); !chosen.isEmpty())
        return chosen;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral("wayland");
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("xcb");
    return QStringLiteral("offscreen");
}

// Seconds from starting the program to the first-frame line on its
// standard error; negative when it never comes.
double UntilFirstFrame(const QString& program)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZAVIK_STARTUP_TRACE"), QStringLiteral("frame"));
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), Platform());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    bool framed = false;
    while (!framed && process.waitForReadyRead(30000)) {
        while (process.canReadLine())
            framed = framed || process.readLine().contains("first frame");
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    process.waitForFinished(30000);
    return framed ? seconds : -1;
}

QString Beside(const char* name)
{
    return QCoreApplication::applicationDirPath() + u'/' + QLatin1String(name);
}

} // namespace

// Zavik and the reference taken in turns, so that whatever else the machine
// does weighs on both alike; the time is Zavik's, the counters give the
// reference's median and the median of the ratios of each pair.
static void BM_StartupToFirstFrame(benchmark::State& state)
{
    std::vector<double> zavik, minimal, ratios;
    for (auto _ : state) {
        const double z = UntilFirstFrame(Beside("../zavik"));
        const double m = UntilFirstFrame(Beside("minimal_window"));
        if (z < 0 || m < 0) {
            state.SkipWithError("a program did not reach its first frame");
            return;
        }
        zavik.push_back(z);
        minimal.push_back(m);
        ratios.push_back(z / m);
        state.SetIterationTime(z);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.SetLabel(Platform().toStdString());
    state.counters["zavik_median_ms"] = median(zavik) * 1000;
    state.counters["minimal_median_ms"] = median(minimal) * 1000;
    state.counters["ratio_median"] = median(ratios);
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
