#include "batch/batch_fixture.h"
#include "cli/run_session.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <atomic>
#include <csignal>
#include <future>
#include <thread>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString DEJAVU = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"_s;

// A font folder as fontconfig scans it, holding FIFOs named like fonts beside a real font, as a
// user of a group-writable folder can leave them.
class FifoInFontFolder : public testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(DEJAVU).isFile())
            GTEST_SKIP() << "needs fonts-dejavu-core";
        QDir().mkpath(at(u"fonts/sub"_s));
        ASSERT_TRUE(QFile::copy(DEJAVU, at(u"fonts/DejaVuSans.ttf"_s)));
        for (const QString& fifo : {u"fonts/x.ttf"_s, u"fonts/sub/y.ttc"_s})
            ASSERT_EQ(::mkfifo(QFile::encodeName(at(fifo)).constData(), 0644), 0);
        korvel::test::write_file(at(u"fonts.conf"_s), "<?xml version=\"1.0\"?>\n<fontconfig><dir>" +
                                                          QFile::encodeName(at(u"fonts"_s)) +
                                                          "</dir><cachedir>" +
                                                          QFile::encodeName(at(u"cache"_s)) +
                                                          "</cachedir></fontconfig>\n");
        EXPECT_EQ(
            korvel::test::make_blue_clip(at(u"clip.mp4"_s), 1, false, {u"-c:v"_s, u"libx264"_s}),
            QString());
    }
    QString at(const QString& relative) const { return QDir(root.path()).filePath(relative); }

    // The command run with the folder as the only one fontconfig knows. A scan that opens a FIFO
    // never ends: it is given a minute, then killed.
    korvel::test::RunResult run(const QStringList& args) const {
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"FONTCONFIG_FILE"_s, at(u"fonts.conf"_s));
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(KORVEL_CLI_PATH), args);
        korvel::test::RunResult result;
        if (!cli.waitForFinished(60000)) {
            cli.kill();
            cli.waitForFinished();
            return result;
        }
        result.exit_code = cli.exitCode();
        result.out = cli.readAllStandardOutput();
        result.err = cli.readAllStandardError();
        return result;
    }
    QTemporaryDir root;
};

TEST_F(FifoInFontFolder, EveryCommandThatReadsFontsEndsAndPassesOverTheFifos) {
    const auto fonts = run({u"fonts"_s, u"--all"_s});
    ASSERT_EQ(fonts.exit_code, 0) << "fonts: " << fonts.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(fonts.out),
              u"系统默认\t\nDejaVuSans\t"_s + at(u"fonts/DejaVuSans.ttf"_s) + u'\n');

    const auto ass = run({u"ass"_s, u"--set"_s, u"time_font=DejaVuSans"_s, u"--width"_s, u"320"_s,
                          u"--height"_s, u"240"_s, u"--duration"_s, u"2"_s, u"--start"_s,
                          u"2024-05-13 08:30:00"_s, u"-o"_s, at(u"stamp.ass"_s)});
    ASSERT_EQ(ass.exit_code, 0) << "ass: " << ass.err.toStdString();
    EXPECT_TRUE(korvel::test::read_file(at(u"stamp.ass"_s)).contains(",DejaVu Sans,"));

    for (const QString& font : {u"DejaVuSans"_s, u"系统默认"_s}) {
        for (const QString& mode : {u"soft"_s, u"burn"_s}) {
            SCOPED_TRACE((mode + u' ' + font).toStdString());
            const QString out = at(u"out-"_s + mode + u'-' + QString::number(font.size()));
            const auto stamped = run({u"run"_s, u"--set"_s, u"output_mode="_s + mode, u"--set"_s,
                                      u"time_font="_s + font, u"-o"_s, out, at(u"clip.mp4"_s)});
            ASSERT_EQ(stamped.exit_code, 0) << stamped.err.toStdString();
            EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 1);
        }
    }
    // The FIFOs are left as they were, never read nor written.
    EXPECT_EQ(QFileInfo(at(u"fonts/x.ttf"_s)).size(), 0);
}

// A file held in a read that never comes back, as a font scan that met a FIFO put into a font
// folder after the program looked: Ctrl-C or SIGTERM still ends the run, as cancelled.
TEST(RunStop, DoesNotWaitForAFileHeldInARead) {
    QTemporaryDir root;
    const QString clip = QDir(root.path()).filePath(u"a.mp4"_s);
    ASSERT_EQ(korvel::test::make_blue_clip(clip, 1, false, {u"-c:v"_s, u"libx264"_s}), QString());
    QString out_text;
    QString err_text;
    QTextStream out(&out_text);
    QTextStream err(&err_text);
    korvel::cli::Context context{out, err, korvel::current_program_location()};
    korvel::RunInputs inputs;
    inputs.files = {clip};
    inputs.outdir = QDir(root.path()).filePath(u"out"_s);
    QDir().mkpath(inputs.outdir); // as the run's checks make it

    std::atomic<bool> held{false};
    auto gate = std::make_shared<korvel::test::Gate>();
    // Asked on the worker's thread as the file starts.
    const auto hold = [&held, gate](const korvel::FileTask&) {
        held = true;
        gate->wait();
        return QString();
    };
    auto ended = std::async(std::launch::async, [&] {
        return korvel::cli::run_to_end(context, korvel::JobSettings{}, inputs, hold).exit_code;
    });
    ASSERT_TRUE(korvel::test::wait_for([&] { return held.load(); }, 60000));
    std::raise(SIGTERM);
    const bool stopped = ended.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // The held worker stays held, as in a read that never returns, and the process ends with it:
    // let go, it would run on while the process tears down what it uses. Only a stop that waited
    // is let go, so that the test ends and tells.
    if (!stopped)
        gate->open();
    ASSERT_TRUE(stopped) << "the stop waited for the held file";
    EXPECT_EQ(ended.get(), 130);
}

} // namespace
