#include "render/ass_stamp.h"
#include "render/positioning.h"
#include "render/stamp_placer.h"

#include "base/settings.h"
#include "cli/settings_options.h"
#include "fonts/font_catalogue.h"
#include "fonts/font_family.h"
#include "subtitle/ass_timeline.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <climits>
#include <cstdlib>
#include <cstring>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using korvel::test::run_cli;
using korvel::test::run_program;

namespace korvel {
namespace {

const QColor BACKGROUND(0x80, 0x80, 0x80);

// The first frame of a video, decoded by ffmpeg.
QImage first_frame_of(const QString& video, const QString& png) {
    const auto made = run_program(
        u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-y"_s, u"-i"_s, video, u"-frames:v"_s, u"1"_s, png});
    EXPECT_EQ(made.exit_code, 0) << made.err.toStdString();
    return QImage(png).convertToFormat(QImage::Format_RGBA8888);
}

// The box of the pixels that differ clearly from the flat background, in the rows above `rows`.
QRect stamp_box(const QImage& image, const QColor& background, int rows = INT_MAX) {
    QRect box;
    for (int y = 0; y < std::min(rows, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int diff = std::max({std::abs(c.red() - background.red()),
                                       std::abs(c.green() - background.green()),
                                       std::abs(c.blue() - background.blue())});
            if (diff > 48)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

struct BoxCase {
    const char* name;
    QString font; // a font file, "" for the system default
    int size;
    double scale;
    int outline;
    int spacing; // 0: letter spacing off
    QString custom_text;
    int x;
    int y;
    double opacity;
};

// The first frame of the clip burned by the command-line program with these settings.
QImage burned_frame(const QString& clip, const QString& out, const QStringList& sets) {
    QStringList args = {u"run"_s, u"--set"_s, u"output_mode=burn"_s};
    for (const QString& set : sets)
        args << u"--set"_s << set;
    args << u"-o"_s << out << clip;
    const auto run = run_cli(args);
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    const QStringList outputs = QDir(out).entryList(QDir::Files);
    if (outputs.size() != 1) {
        ADD_FAILURE() << "outputs: " << outputs.join(u' ').toStdString();
        return {};
    }
    return first_frame_of(QDir(out).filePath(outputs.first()), out + u".png"_s);
}

// A flat grey 640x360 clip.
QString flat_clip(const QTemporaryDir& dir) {
    const QString clip = dir.filePath(u"flat.mp4"_s);
    const auto made =
        run_program(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                  u"color=c=0x808080:size=640x360:rate=5"_s, u"-t"_s, u"0.4"_s,
                                  u"-pix_fmt"_s, u"yuv420p"_s, clip});
    EXPECT_EQ(made.exit_code, 0) << made.err.toStdString();
    return clip;
}

// The stamp that the preview draws through libass has the burned output's visible box, within
// 2 pixels on every edge.
TEST(OutputStamp, PreviewBoxMatchesTheBurnedFrame) {
    QTemporaryDir dir;
    const QString clip = flat_clip(dir);
    const QImage flat = first_frame_of(clip, dir.filePath(u"flat.png"_s));
    const QColor background = flat.pixelColor(320, 180);
    ASSERT_LE(std::abs(background.red() - BACKGROUND.red()), 4);

    const QString cjk = u"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"_s;
    const QString serif = u"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"_s;
    FontChoices all_fonts;
    for (const QString& path : {cjk, serif}) {
        if (QFileInfo(path).isFile())
            all_fonts.push_back({font_display_name(path), path});
    }
    const QString wide = u"一段比画面还宽的自定义文字，输出时会折成两行显示出来"_s;
    const std::vector<BoxCase> cases = {
        {"default font", {}, 32, 1.0, 2, 0, {}, 20, 20, 1.0},
        {"scale 0.5", {}, 40, 0.5, 2, 0, {}, 300, 40, 1.0},
        {"scale 2.0, near the bottom right", {}, 24, 2.0, 3, 0, {}, 150, 280, 1.0},
        {"letter spacing", {}, 28, 1.0, 0, 6, {}, 10, 150, 1.0},
        {"custom text wider than the frame", {}, 36, 1.0, 2, 0, wide, 5, 60, 1.0},
        {"CJK font, outline 8", cjk, 48, 1.0, 8, 0, u"测试"_s, 30, 200, 1.0},
        {"Latin font, scale 3", serif, 16, 3.0, 1, 3, {}, 0, 0, 1.0},
        {"size 16, top right corner", {}, 16, 1.0, 1, 0, {}, 440, 4, 1.0},
        {"size 128 at scale 0.5, bottom left corner", {}, 128, 0.5, 2, 0, {}, 6, 290, 1.0},
        {"scale 2.5, lines broken to fit", {}, 32, 2.5, 2, 0, {}, 0, 0, 1.0},
        {"CJK font, outline 0, top right", cjk, 30, 1.0, 0, 0, {}, 400, 10, 1.0},
        {"CJK font, outline 4, letter spacing 3", cjk, 30, 1.0, 4, 3, u"前门"_s, 40, 120, 1.0},
        {"Latin font 96 at scale 0.75, bottom right", serif, 96, 0.75, 5, 0, {}, 200, 270, 1.0},
        {"Latin font, letter spacing 10, outline 8", serif, 24, 1.0, 8, 10, {}, 10, 10, 1.0},
        {"opacity 0.5", {}, 32, 1.0, 2, 0, {}, 100, 200, 0.5},
    };
    OutputStampPainter painter(font_family_name);
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.font.isEmpty() && !QFileInfo(c.font).isFile())
            continue; // the font is not installed here
        const QString choice =
            c.font.isEmpty() ? QString::fromUtf16(SYSTEM_DEFAULT_FONT) : font_display_name(c.font);
        const QString start = u"2024-05-06 07:08:09"_s;
        QStringList args = {u"run"_s, u"--set"_s, u"output_mode=burn"_s};
        const QStringList sets = {
            u"start="_s + start,
            u"time_font="_s + choice,
            u"time_size=%1"_s.arg(c.size),
            u"time_scale=%1"_s.arg(c.scale),
            u"time_outline_w=%1"_s.arg(c.outline),
            u"time_spacing_en=%1"_s.arg(c.spacing > 0 ? u"true"_s : u"false"_s),
            u"time_spacing=%1"_s.arg(c.spacing),
            u"custom_enable=%1"_s.arg(c.custom_text.isEmpty() ? u"false"_s : u"true"_s),
            u"custom_text="_s + c.custom_text,
            u"pos_time=自定义"_s,
            u"time_x=%1"_s.arg(c.x),
            u"time_y=%1"_s.arg(c.y),
            u"time_opacity=%1"_s.arg(c.opacity),
        };
        for (const QString& set : sets)
            args << u"--set"_s << set;
        const QString out = dir.filePath(QString::fromUtf8(c.name).replace(u' ', u'_'));
        args << u"-o"_s << out << clip;
        const auto run = run_cli(args);
        ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
        const QStringList outputs = QDir(out).entryList(QDir::Files);
        ASSERT_EQ(outputs.size(), 1);
        const QImage burned = first_frame_of(QDir(out).filePath(outputs.first()), out + u".png"_s);
        const QRect burned_box = stamp_box(burned, background);
        ASSERT_FALSE(burned_box.isEmpty());

        // The preview reads the same settings as the run, and places the stamp as it does (a
        // stamp that leaves the picture is pulled inside).
        Settings settings;
        QStringList preview_args = args;
        cli::take_settings_options(preview_args, settings);
        PreviewStamp stamp = read_preview_stamp(settings.snapshot());
        const Placement placed =
            place_preview_stamp(painter, stamp, read_stamp_place(settings.snapshot()), flat.size(),
                                all_fonts, Instant{});
        stamp.style.x_px = placed.at.x();
        stamp.style.y_px = placed.at.y();
        QImage preview = flat.copy();
        composite_layer(preview, painter.layer(stamp, flat.size(), all_fonts, Instant{}));
        const QRect preview_box = stamp_box(preview, background);
        EXPECT_NEAR(preview_box.left(), burned_box.left(), 2);
        EXPECT_NEAR(preview_box.top(), burned_box.top(), 2);
        EXPECT_NEAR(preview_box.right(), burned_box.right(), 2);
        EXPECT_NEAR(preview_box.bottom(), burned_box.bottom(), 2);
        // The command-line preview draws the same, on a canvas of the video's size (its
        // coordinate label sits at the bottom, below the stamps measured here).
        if (burned_box.bottom() < 300) {
            const QString png = out + u"-preview.png"_s;
            QStringList preview_args = args.mid(1, args.size() - 4); // the --set options
            preview_args.prepend(u"preview"_s);
            preview_args << u"--canvas"_s << u"640x360"_s << u"-o"_s << png << clip;
            const auto previewed = run_cli(preview_args);
            ASSERT_EQ(previewed.exit_code, 0) << previewed.err.toStdString();
            const QImage canvas = QImage(png).convertToFormat(QImage::Format_RGBA8888);
            const QRect cli_box = stamp_box(canvas, background, 300);
            EXPECT_NEAR(cli_box.left(), burned_box.left(), 2);
            EXPECT_NEAR(cli_box.top(), burned_box.top(), 2);
            EXPECT_NEAR(cli_box.right(), burned_box.right(), 2);
            EXPECT_NEAR(cli_box.bottom(), burned_box.bottom(), 2);
        }
        // The drawn layer's own measure of the stamp agrees with what it put on the frame.
        const QRect measured = visible_box(painter.layer(stamp, flat.size(), all_fonts, Instant{}));
        EXPECT_TRUE(measured.contains(preview_box)) << "measured box smaller than the stamp";
    }
}

} // namespace
} // namespace korvel

namespace korvel {
namespace {

// "右下" measures the stamp as the output draws it: the burned frame keeps 20 pixels between the
// stamp and the frame's right and bottom edges, whatever the scale, outline and font.
TEST(OutputStamp, BottomRightPresetKeepsTheMarginInTheBurnedFrame) {
    QTemporaryDir dir;
    const QString clip = flat_clip(dir);
    const QImage flat = first_frame_of(clip, dir.filePath(u"flat.png"_s));
    const QColor background = flat.pixelColor(320, 180);
    const QString cjk = u"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"_s;
    FontChoices all_fonts;
    if (QFileInfo(cjk).isFile())
        all_fonts.push_back({font_display_name(cjk), cjk});
    const QString cjk_choice = all_fonts.empty() ? QString() : all_fonts.front().display_name;
    const std::vector<std::pair<const char*, QStringList>> cases = {
        {"default", {}},
        {"scale 2, outline 6", {u"time_scale=2"_s, u"time_outline_w=6"_s}},
        {"size 20 at scale 0.5, outline 0",
         {u"time_size=20"_s, u"time_scale=0.5"_s, u"time_outline_w=0"_s}},
        {"CJK font 48, outline 4, custom text",
         {u"time_font="_s + cjk_choice, u"time_size=48"_s, u"time_outline_w=4"_s,
          u"custom_enable=true"_s, u"custom_text=北门"_s}},
    };
    for (const auto& [name, extra] : cases) {
        SCOPED_TRACE(name);
        if (extra.join(u' ').contains(u"time_font=") && cjk_choice.isEmpty())
            continue; // no CJK font installed here
        QStringList sets = extra;
        sets << u"start=2024-05-06 07:08:09"_s;
        QStringList options;
        for (const QString& set : sets)
            options << u"--set"_s << set;
        Settings settings;
        cli::take_settings_options(options, settings);
        PreviewStamp stamp = read_preview_stamp(settings.snapshot());
        OutputStampPainter painter(font_family_name);
        const QPoint at =
            place_by_preset(PositionPreset::BottomRight, flat.size(), {50, 50}, [&](QPoint p) {
                stamp.style.x_px = p.x();
                stamp.style.y_px = p.y();
                return painter.place(stamp, flat.size(), all_fonts, Instant{}).output_box;
            });
        sets << u"time_x=%1"_s.arg(at.x()) << u"time_y=%1"_s.arg(at.y());
        const QString out = dir.filePath(QString::fromUtf8(name).replace(u' ', u'_'));
        const QRect box = stamp_box(burned_frame(clip, out, sets), background);
        ASSERT_FALSE(box.isEmpty());
        EXPECT_NEAR(flat.width() - 1 - box.right(), PRESET_MARGIN, 2);
        EXPECT_NEAR(flat.height() - 1 - box.bottom(), PRESET_MARGIN, 2);
    }
}

// Pixelation works on the stamp as libass draws it: square blocks of the strength's side, over
// the drawn stamp and its margin.
TEST(OutputStamp, PixelationMakesSquareBlocksOfTheDrawnStamp) {
    OutputStampPainter painter(font_family_name);
    PreviewStamp stamp;
    stamp.start_text = u"2024-05-06 07:08:09"_s;
    stamp.style.size_px = 40;
    stamp.style.x_px = 30;
    stamp.style.y_px = 30;
    const QSize video(640, 360);
    const StampLayer plain = painter.layer(stamp, video, {}, Instant{});
    stamp.style.jagged = true;
    stamp.style.jagged_strength = 4;
    const StampLayer jagged = painter.layer(stamp, video, {}, Instant{});
    ASSERT_FALSE(plain.pixels.isNull());
    const int pad = 4; // max(4, 2 x outline 2)
    EXPECT_EQ(jagged.origin, plain.origin - QPoint(pad, pad));
    EXPECT_EQ(jagged.pixels.size(), plain.pixels.size() + QSize(2 * pad, 2 * pad));
    const QRect plain_box = visible_box(plain);
    const QRect jagged_box = visible_box(jagged);
    EXPECT_TRUE(jagged_box.adjusted(-4, -4, 4, 4).contains(plain_box));
    EXPECT_TRUE(plain_box.adjusted(-4, -4, 4, 4).contains(jagged_box));
    // Enlarged back from a quarter of the size, the layer holds at most that many distinct
    // columns and rows: neighbouring columns (rows) are equal within a big pixel.
    const QImage& px = jagged.pixels;
    int column_changes = 0;
    for (int x = 1; x < px.width(); ++x) {
        bool differs = false;
        for (int y = 0; y < px.height() && !differs; ++y)
            differs = px.pixel(x, y) != px.pixel(x - 1, y);
        column_changes += differs ? 1 : 0;
    }
    int row_changes = 0;
    for (int y = 1; y < px.height(); ++y)
        row_changes +=
            std::memcmp(px.constScanLine(y), px.constScanLine(y - 1), 4 * px.width()) != 0;
    EXPECT_LT(column_changes, px.width() / 4);
    EXPECT_LT(row_changes, px.height() / 4);
    EXPECT_GT(column_changes, 10); // the text still shows as many blocks
}

} // namespace
} // namespace korvel

namespace korvel {
namespace {

// The layer drawn on a transparent frame, cut at the frame's edges as libass cuts it.
QImage on_frame(const StampLayer& layer, QSize frame) {
    QImage image(frame, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    composite_layer(image, layer);
    return image;
}

// What the painter gives at each place is what libass draws there for the output, cut at the
// frame's edges as the output is; a drawing is not reused for another place. The same script is
// drawn once.
TEST(OutputStamp, EachPlaceIsDrawnAsTheOutputDrawsItThere) {
    const QSize video(640, 360);
    OutputStampPainter painter(font_family_name);
    AssStampDrawer drawer;
    PreviewStamp stamp;
    stamp.start_text = u"2024-05-06 07:08:09"_s;
    stamp.style.size_px = 36;
    stamp.style.outline_width_px = 4;
    for (const QPoint at : {QPoint(20, 20), QPoint(0, 0), QPoint(300, 200), QPoint(600, 330)}) {
        SCOPED_TRACE(at.x());
        stamp.style.x_px = at.x();
        stamp.style.y_px = at.y();
        const PlacedStamp placed = painter.place(stamp, video, {}, Instant{});
        const QByteArray script =
            output_stamp_script(stamp, video, {}, font_family_name, Instant{}).bytes;
        const StampLayer direct = drawer.render(script, video, 0);
        EXPECT_EQ(on_frame(placed.layer, video), on_frame(direct, video));
        EXPECT_EQ(placed.output_box, visible_box(direct));
        EXPECT_EQ(placed.shown_box, placed.output_box); // no pixelation
        if (at.x() >= 300) { // cut at the frame's right edge, as the output is
            EXPECT_EQ(placed.output_box.right(), video.width() - 1);
        }
    }
    const int draws = painter.draws();
    painter.place(stamp, video, {}, Instant{});
    EXPECT_EQ(painter.draws(), draws);
}

// Drawn by libass, a typed backslash shows as a backslash on the stamp's one line, and a line
// break of the format breaks the stamp's line.
TEST(OutputStamp, TheTextShowsAsTypedThroughLibass) {
    const QSize video(640, 360);
    AssStampDrawer drawer;
    StampStyle style;
    style.size_px = 36;
    style.x_px = 20;
    style.y_px = 20;
    const auto drawn = [&](const QString& text) {
        return drawer.render(ass_timeline_bytes(video.width(), video.height(), style,
                                                {{0, 1000, text}}, Platform::Other),
                             video, 0);
    };
    const auto box = [&](const QString& text) { return visible_box(drawn(text)); };
    const QRect plain = box(u"C:New"_s);
    const QRect typed = box(u"C:\\New"_s);
    const int backslash = box(u"C:\\"_s).width() - box(u"C:"_s).width();
    ASSERT_GT(plain.height(), 0);
    ASSERT_GT(backslash, 0);
    EXPECT_LT(typed.height(), plain.height() * 3 / 2) << "one line";
    // The backslash shows between the letters (kerning makes its share differ a little).
    EXPECT_GT(typed.width(), plain.width() + backslash / 2);
    EXPECT_LT(typed.width(), plain.width() + 2 * backslash);
    // The joiner that keeps the backslash from the letter draws nothing.
    EXPECT_EQ(on_frame(drawn(u"C:"_s + QChar(0x2060) + u"New"_s), video),
              on_frame(drawn(u"C:New"_s), video));

    const QRect one_line = box(u"12:00:00"_s);
    const QRect two_lines = box(u"12:00:00\n星期一"_s);
    EXPECT_GT(two_lines.height(), one_line.height() * 3 / 2) << "a line break breaks the line";
}

#ifndef Q_OS_WIN
// Another local user may make the old shared font folder in the temporary folder first and
// plant fonts there: the preview never looks into it, nor writes into it.
TEST(OutputStamp, ThePreviewKeepsOutOfASharedFontFolder) {
    const QString serif = u"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"_s;
    if (!QFileInfo(serif).isFile())
        GTEST_SKIP() << "no DejaVu Serif here";
    QTemporaryDir temp_root;
    const QString planted = temp_root.filePath(u"TS_fonts_cache"_s);
    korvel::test::write_file(planted + u"/planted.ttf"_s, "not the chosen font");
    ASSERT_EQ(::chmod(QFile::encodeName(planted).constData(), 0777), 0);
    if (::geteuid() == 0) { // as root, the folder belongs to a second user as it would
        ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
    }
    const QByteArray old_tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp_root.path()));

    PreviewStamp stamp;
    stamp.start_text = u"2024-05-06 07:08:09"_s;
    stamp.style.font_choice = font_display_name(serif);
    const FontChoices fonts{{font_display_name(serif), serif}};
    OutputStampPainter painter(font_family_name);
    const PlacedStamp placed = painter.place(stamp, QSize(640, 360), fonts, Instant{});
    qputenv("TMPDIR", old_tmpdir);

    EXPECT_FALSE(placed.output_box.isEmpty());
    EXPECT_EQ(QDir(planted).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"planted.ttf"_s});
    EXPECT_EQ(korvel::test::read_file(planted + u"/planted.ttf"_s), "not the chosen font");
}
#endif

} // namespace
} // namespace korvel

namespace korvel {
namespace {

// The first frame of a soft-subtitle output with its own subtitle drawn by FFmpeg's subtitles
// filter on a machine view without a single installed font: only what the file carries draws.
QImage soft_frame_without_system_fonts(const QString& mkv, const QTemporaryDir& dir) {
    const QString config = dir.filePath(u"no-fonts.conf"_s);
    test::write_file(config, "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                             "<fontconfig><cachedir>" +
                                 QFile::encodeName(dir.filePath(u"fc-cache"_s)) +
                                 "</cachedir></fontconfig>\n");
    const QString png = mkv + u".png"_s;
    const auto drawn = run_program(u"ffmpeg"_s,
                                   {u"-v"_s, u"error"_s, u"-y"_s, u"-i"_s, mkv, u"-vf"_s,
                                    u"subtitles=filename="_s + mkv, u"-frames:v"_s, u"1"_s, png},
                                   {u"FONTCONFIG_FILE="_s + config});
    EXPECT_EQ(drawn.exit_code, 0) << drawn.err.toStdString();
    return QImage(png).convertToFormat(QImage::Format_RGBA8888);
}

// A player without the chosen font draws the stamp from the font the MKV carries, as the preview
// showed it; without the attachment it cannot draw it at all.
TEST(OutputStamp, TheSoftOutputDrawsLikeThePreviewWithoutTheSystemsFonts) {
    const QString cjk = u"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"_s;
    if (!QFileInfo(cjk).isFile())
        GTEST_SKIP() << "needs fonts-wqy-microhei";
    QTemporaryDir dir;
    const QString clip = flat_clip(dir);
    const QImage flat = first_frame_of(clip, dir.filePath(u"flat.png"_s));
    const QColor background = flat.pixelColor(320, 180);
    const FontChoices all_fonts{{font_display_name(cjk), cjk}};
    const QStringList sets{u"start=2024-05-12 23:59:59"_s,
                           u"time_font="_s + font_display_name(cjk),
                           u"time_size=36"_s,
                           u"custom_enable=true"_s,
                           u"custom_text=北门"_s,
                           u"pos_time=自定义"_s,
                           u"time_x=40"_s,
                           u"time_y=60"_s};

    for (const bool embed : {true, false}) {
        SCOPED_TRACE(embed ? "embedded" : "not embedded");
        QStringList args{u"run"_s, u"--set"_s, u"output_mode=soft"_s, u"--set"_s,
                         u"embed_font=%1"_s.arg(embed ? u"true"_s : u"false"_s)};
        for (const QString& set : sets)
            args << u"--set"_s << set;
        const QString out = dir.filePath(embed ? u"embedded"_s : u"bare"_s);
        args << u"-o"_s << out << clip;
        const auto run = run_cli(args);
        ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
        const QRect soft_box = stamp_box(
            soft_frame_without_system_fonts(QDir(out).filePath(u"flat.mkv"_s), dir), background);
        if (!embed) {
            EXPECT_TRUE(soft_box.isEmpty()) << "a font was found after all";
            continue;
        }
        ASSERT_FALSE(soft_box.isEmpty());

        Settings settings;
        QStringList options = args;
        cli::take_settings_options(options, settings);
        OutputStampPainter painter(font_family_name);
        QImage preview = flat.copy();
        composite_layer(preview, painter.layer(read_preview_stamp(settings.snapshot()), flat.size(),
                                               all_fonts, Instant{}));
        const QRect preview_box = stamp_box(preview, background);
        EXPECT_NEAR(preview_box.left(), soft_box.left(), 2);
        EXPECT_NEAR(preview_box.top(), soft_box.top(), 2);
        EXPECT_NEAR(preview_box.right(), soft_box.right(), 2);
        EXPECT_NEAR(preview_box.bottom(), soft_box.bottom(), 2);
    }
}

} // namespace
} // namespace korvel
