// How long the interface thread is kept from its events while a run works: a four-file burn-in
// with two workers, started from the window's run button; a 5 ms timer notes how late each of
// its ticks comes. Reported in milliseconds: the worst lag and the 99th percentile, and the most
// processor time the interface thread spent between two ticks (its own work, while the lag also
// holds the time the system gave to the encodes instead).
//
//   QT_QPA_PLATFORM=offscreen build/bin/window_lag_bench   (or under xvfb-run)
//   KORVEL_LAG_SCREENSHOT=/tmp/run.png also saves the window as it looks in the middle of the run.
#include "app/app.h"
#include "base/choices.h"
#include "gui/dialogs.h"
#include "gui/input_list_model.h"
#include "gui/lower_blocks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Answers every box at once, as a user who clicks it away at once would (the wait of a real box
// is the user's, not the program's).
class AnsweringDialogs : public MessageBoxDialogs {
public:
    void info(QWidget*, const QString&, const QString&) override { ++boxes; }
    void warning(QWidget*, const QString&, const QString&) override { ++boxes; }
    void error(QWidget*, const QString&, const QString& text) override {
        ++boxes;
        last_error = text;
    }
    int boxes = 0;
    QString last_error;
};

QString make_clip(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                               u"testsrc2=size=1280x720:rate=25:duration=8"_s, u"-f"_s, u"lavfi"_s,
                               u"-i"_s, u"sine=duration=8"_s, u"-c:v"_s, u"libx264"_s, u"-preset"_s,
                               u"ultrafast"_s, u"-c:a"_s, u"aac"_s, path});
    ffmpeg.waitForFinished(-1);
    return ffmpeg.exitCode() == 0 ? QString() : QString::fromUtf8(ffmpeg.readAllStandardError());
}

void BM_InterfaceLagDuringBurnIn(benchmark::State& state) {
    QTemporaryDir work;
    QStringList clips;
    for (int i = 1; i <= 4; ++i) {
        const QString path = work.filePath(u"clip%1.mp4"_s.arg(i));
        if (const QString error = make_clip(path); !error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        clips << path;
    }
    AppStartup startup = system_app_startup();
    const QString folder = work.path();
    startup.state.getenv = [folder](const char* name) {
        return QByteArray(name) == STATE_DIR_VARIABLE ? folder : QString();
    };
    startup.folder_opener = {u"true"_s};
    {
        QFile notice(work.filePath(u"state.json"_s));
        notice.open(QIODevice::WriteOnly);
        notice.write(R"({"compliance_accepted": true, "compliance_version": 1})");
    }
    std::vector<double> lags;
    double worst_work = 0;
    for (auto _ : state) {
        QMainWindow window;
        AnsweringDialogs dialogs;
        App app(&window, dialogs, startup);
        window.show();
        app.inputs().add(clips);
        app.settings().var_outdir.set(work.filePath(u"out"_s));
        app.settings().var_output_mode.set(choice_label(OutputMode::BurnIn));
        app.settings().var_parallel.set(u"2"_s);

        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        double last_cpu = 0;
        QTimer probe;
        probe.setInterval(5);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            const double cpu = thread_cpu_ms();
            if (last != 0) {
                lags.push_back(std::max(0.0, static_cast<double>(now - last) / 1e6 - 5.0));
                worst_work = std::max(worst_work, cpu - last_cpu);
            }
            last = now;
            last_cpu = cpu;
        });
        const QByteArray screenshot = qgetenv("KORVEL_LAG_SCREENSHOT");
        if (!screenshot.isEmpty())
            QTimer::singleShot(6000, &window,
                               [&] { window.grab().save(QString::fromUtf8(screenshot)); });
        probe.start();
        window.findChild<RunBlock*>()->btn_run->click();
        while (dialogs.boxes == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        probe.stop();
        if (!dialogs.last_error.isEmpty())
            state.SkipWithError(dialogs.last_error.toStdString().c_str());
        QDir(work.filePath(u"out"_s)).removeRecursively();
    }
    std::sort(lags.begin(), lags.end());
    if (!lags.empty()) {
        state.counters["worst_lag_ms"] = lags.back();
        state.counters["p99_lag_ms"] = lags[lags.size() * 99 / 100];
        state.counters["worst_work_ms"] = worst_work;
        state.counters["ticks"] = static_cast<double>(lags.size());
    }
}
BENCHMARK(BM_InterfaceLagDuringBurnIn)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
