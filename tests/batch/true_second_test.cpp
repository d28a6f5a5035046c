#include "batch/batch_fixture.h"
#include "batch/pipeline.h"

#include "fonts/font_family.h"
#include "support/media_clips.h"
#include "support/test_support.h"
#include "timetext/dtparse.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// Clips whose clock starts within a second: each frame shows its own time, start plus the time
// since the first picture, not the start's second counted on from the video's whole seconds.
class TrueSecondRun : public testing::Test {
protected:
    QTemporaryDir root;
    test::FixedSource source;
    MessageQueue queue;
    Flag stop;

    void SetUp() override {
        source.settings.var_weekday = false;
        source.settings.var_fmt = u"%H:%M:%S"_s;
        source.settings.var_time_size = 40;
        source.settings.var_keep_ext = true;
        source.settings.pos_time = PositionPreset::Custom;
        QDir().mkpath(at(u"src"_s));
        QDir().mkpath(at(u"out"_s));
        QDir().mkpath(at(u"tmp"_s));
        ASSERT_EQ(test::make_blue_clip(at(u"src/blue.mp4"_s), 2, false, {u"-c:v"_s, u"libx264"_s}),
                  QString());
    }

    QString at(const QString& relative) const { return QDir(root.path()).filePath(relative); }

    // Stamps a copy of the blue clip named `name` from `start`; gives the output's path.
    QString stamp(const QString& name, const QString& start, OutputMode mode) {
        const QString src = at(u"src/"_s + name + u".mp4"_s);
        EXPECT_TRUE(QFile::copy(at(u"src/blue.mp4"_s), src));
        source.settings.var_output_mode = mode;
        RunContext run;
        run.environment.tools = {u"ffmpeg"_s, u"ffprobe"_s};
        run.environment.family_name = font_family_name;
        run.environment.find_font_file = find_font_by_file_name;
        run.temp_dir = at(u"tmp"_s);
        run.outdir = at(u"out"_s);
        run.folders = run_source_folders({src});
        run.settings = &source;
        run.queue = &queue;
        run.stop = &stop;
        const FileResult result = process_file({1, src, dtparse(start), nullptr}, run);
        EXPECT_EQ(result.outcome, FileOutcome::Succeeded) << result.error.toStdString();
        return at(u"out/"_s + name + (mode == OutputMode::BurnIn ? u".mp4"_s : u".mkv"_s));
    }
};

// The picture at a time of the video, as RGB bytes.
QByteArray frame_at(const QString& video, double time_s) {
    return test::run_program(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-ss"_s, QString::number(time_s),
                                           u"-i"_s, video, u"-frames:v"_s, u"1"_s, u"-f"_s,
                                           u"rawvideo"_s, u"-pix_fmt"_s, u"rgb24"_s, u"-"_s})
        .out;
}

// How many bytes of two pictures of one size differ clearly (more than coding noise).
int differing(const QByteArray& a, const QByteArray& b) {
    EXPECT_EQ(a.size(), b.size());
    int count = 0;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        count += std::abs(int(static_cast<unsigned char>(a[i])) -
                          int(static_cast<unsigned char>(b[i]))) > 64;
    return count;
}

// Burned from 03:49:39.569, the second changes 0.431 s into the video: a frame shows the text
// that a frame burned from that whole second shows.
TEST_F(TrueSecondRun, TheBurnedClockChangesWhenItsSecondDoes) {
    const QString out = stamp(u"cam"_s, u"2024-05-13 03:49:39.569"_s, OutputMode::BurnIn);
    const QByteArray shows_39 =
        frame_at(stamp(u"at39"_s, u"2024-05-13 03:49:39"_s, OutputMode::BurnIn), 0.2);
    const QByteArray shows_40 =
        frame_at(stamp(u"at40"_s, u"2024-05-13 03:49:40"_s, OutputMode::BurnIn), 0.2);
    ASSERT_GT(differing(shows_39, shows_40), 100); // the two texts tell apart

    const QByteArray early = frame_at(out, 0.3); // 03:49:39.869
    const QByteArray late = frame_at(out, 0.7);  // 03:49:40.269
    EXPECT_LT(differing(early, shows_39), differing(early, shows_40));
    EXPECT_LT(differing(late, shows_40), differing(late, shows_39));
    EXPECT_LT(differing(late, shows_40), 50);
}

TEST_F(TrueSecondRun, TheSoftSubtitleChangesWhenItsSecondDoes) {
    const QString track = test::first_subtitle_track(
        stamp(u"cam"_s, u"2024-05-13 03:49:39.569"_s, OutputMode::SoftSubtitle));
    QStringList events;
    for (const QString& raw : track.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u"Dialogue: "_s))
            events << line.section(u',', 1, 2) + u' ' + line.section(u'}', -1);
    }
    EXPECT_EQ(events,
              (QStringList{u"0:00:00.00,0:00:00.44 03:49:39"_s, u"0:00:00.44,0:00:01.44 03:49:40"_s,
                           u"0:00:01.44,0:00:02.00 03:49:41"_s}))
        << track.toStdString();
}

} // namespace
