// The start of the desktop program up to its first shown main window: the window, the tool
// search, the font scan of this machine and every control, then the wait until the window is on
// screen. The font scan is also timed alone, since it grows with the fonts installed.
#include "app/app.h"
#include "fonts/font_catalogue.h"
#include "fonts/font_folders.h"
#include "gui/dialogs.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// A start-up as the program's own, with the state in a folder of its own where the notice is
// accepted already.
AppStartup bench_startup(const QTemporaryDir& state_dir) {
    AppStartup startup = system_app_startup();
    const QString folder = state_dir.path();
    startup.state.getenv = [folder](const char* name) {
        return QByteArray(name) == STATE_DIR_VARIABLE ? folder : QString();
    };
    QFile state(state_dir.filePath(u"state.json"_s));
    if (state.open(QIODevice::WriteOnly))
        state.write(R"({"compliance_accepted": true, "compliance_version": 1})");
    return startup;
}

void BM_StartToShownWindow(benchmark::State& state) {
    QTemporaryDir state_dir;
    const AppStartup startup = bench_startup(state_dir);
    MessageBoxDialogs dialogs;
    for (auto _ : state) {
        QMainWindow window;
        App app(&window, dialogs, startup);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            state.SkipWithError("the window was never shown");
    }
}
BENCHMARK(BM_StartToShownWindow)->Unit(benchmark::kMillisecond);

void BM_FontScan(benchmark::State& state) {
    const FontFolders folders = system_font_folders(current_program_location());
    std::size_t fonts = 0;
    for (auto _ : state)
        fonts = scan_fonts_dir(folders).all.size();
    state.counters["fonts"] = static_cast<double>(fonts);
}
BENCHMARK(BM_FontScan)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
