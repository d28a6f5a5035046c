/*
 * Runs the preview and fonts commands as separate invocations and judges them by exit code, output
 * streams and the PNG they leave. The preview tests share one temporary folder and one short clip
 * that ffmpeg makes before the first of them, so ffmpeg has to be installed. A finished render
 * gives 0, a clip that cannot be decoded gives 1 but still leaves a picture, and a refused command
 * line gives 2 and leaves none.
 */
#include "support/test_support.h"

#include <QImage>

using namespace Qt::StringLiterals;
using korvel::test::run_cli;
using korvel::test::run_program;

namespace {

class PreviewCommand : public ::testing::Test {
protected:
    // Runs once for the whole suite, so no test may change or remove the clip. The space and the
    // Chinese characters in its name take such a path through both ffmpeg and the command.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        clip = dir->filePath(u"clip 片段.mp4"_s);
        const auto made =
            run_program(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                      u"color=c=0x3060C0:size=64x36:rate=5"_s, u"-t"_s, u"1"_s,
                                      u"-pix_fmt"_s, u"yuv420p"_s, clip});
        ASSERT_EQ(made.exit_code, 0) << made.err.toStdString();
    }
    static void TearDownTestSuite() { delete dir; }
    static QTemporaryDir* dir;
    static QString clip;
};
QTemporaryDir* PreviewCommand::dir = nullptr;
QString PreviewCommand::clip;

QColor colour_at(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

TEST_F(PreviewCommand, WritesTheCanvasWithTheFittedFrame) {
    const QString png = dir->filePath(u"out.png"_s);
    // An invisible stamp: it stands inside the picture wherever it is placed.
    const auto result =
        run_cli({u"preview"_s, u"--set"_s, u"time_size=8"_s, u"--set"_s, u"time_opacity=0"_s, clip,
                 u"-o"_s, png, u"--canvas"_s, u"200x150"_s});
    ASSERT_EQ(result.exit_code, 0) << result.err.toStdString();
    EXPECT_EQ(result.err, QByteArray()); // none of ffmpeg's log
    EXPECT_EQ(result.out, QByteArray());
    const QImage image(png);
    // The scale is the smaller of 200/64 = 3.125 and 150/36 = 4.17. The height 36 * 3.125 = 112.5
    // is cut to 112, and half of the 38 rows left over is 19.
    ASSERT_EQ(image.size(), QSize(200, 150));
    // 64x36 in 200x150: 200x112 at y 19.
    EXPECT_EQ(colour_at(image, 0, 18), QColor(0x20, 0x20, 0x20));
    EXPECT_EQ(colour_at(image, 0, 19 + 112), QColor(0x20, 0x20, 0x20));
    for (const QPoint corner : {QPoint(0, 19), QPoint(199, 19 + 111)}) {
        // Conversion to YUV and lossy encoding shift the flat colour a little, hence the tolerance
        // of 6 per channel.
        const QColor frame = colour_at(image, corner.x(), corner.y());
        EXPECT_NEAR(frame.red(), 0x30, 6);
        EXPECT_NEAR(frame.green(), 0x60, 6);
        EXPECT_NEAR(frame.blue(), 0xC0, 6);
    }
}

TEST_F(PreviewCommand, AFrameThatCannotBeReadWritesTheFailureAndFails) {
    const QString broken = dir->filePath(u"broken.mp4"_s);
    korvel::test::write_file(broken, "not a video");
    const QString png = dir->filePath(u"failed.png"_s);
    const auto result = run_cli({u"preview"_s, broken, u"-o"_s, png});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_THAT(QString::fromUtf8(result.err).toStdString(),
                ::testing::HasSubstr(u"预览失败："_s.toStdString()));
    EXPECT_THAT(result.err.toStdString(), ::testing::HasSubstr("Invalid data")); // ffmpeg's reason
    // The failure is painted into the picture too, at the 800x600 used when no --canvas is given.
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(800, 600));
    EXPECT_EQ(colour_at(image, 0, 0), QColor(0x20, 0x20, 0x20));
}

TEST_F(PreviewCommand, RefusesBadCommandLines) {
    const QString png = dir->filePath(u"never.png"_s);
    // Every line below that names an output names this one, so one check after the loop covers
    // them.
    const QList<QStringList> lines{
        {u"preview"_s, clip},
        {u"preview"_s, clip, u"-o"_s, png, u"--canvas"_s, u"9x600"_s},
        {u"preview"_s, clip, u"-o"_s, png, u"--canvas"_s, u"wide"_s},
        {u"preview"_s, dir->filePath(u"missing.mp4"_s), u"-o"_s, png},
        {u"preview"_s, clip, clip, u"-o"_s, png},
        {u"preview"_s, clip, u"-o"_s, png, u"--set"_s, u"nosuch=1"_s},
        {u"fonts"_s, u"extra"_s},
    };
    for (const QStringList& line : lines) {
        const auto result = run_cli(line);
        EXPECT_EQ(result.exit_code, 2) << line.join(u' ').toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(png));
}

TEST(FontsCommand, ListsTheBaseChoiceFirst) {
    for (const QStringList& line : {QStringList{u"fonts"_s}, QStringList{u"fonts"_s, u"--all"_s}}) {
        const auto result = run_cli(line);
        ASSERT_EQ(result.exit_code, 0);
        const QStringList lines = QString::fromUtf8(result.out).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), u"系统默认\t"_s);
        // A later line is a label, a tab and a path; section() takes everything after the first
        // tab.
        for (const QString& entry : lines.mid(1))
            EXPECT_TRUE(QFileInfo(entry.section(u'\t', 1)).isFile()) << entry.toStdString();
    }
}

} // namespace
