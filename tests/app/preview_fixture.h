#pragma once

#include "app_fixture.h"

#include "gui/preview/preview_window.h"
#include "support/media_clips.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <atomic>
#include <cstdlib>

namespace korvel::test {

using namespace Qt::StringLiterals;

// Compares channel by channel, limits included, and ignores alpha: with tolerance 12, a red of 32
// matches 20 to 44.
inline bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// How many pixels of the area have about this colour.
inline int pixels_of(const QImage& image, QColor colour, QRect area = {}, int tolerance = 12) {
    if (area.isNull())
        area = image.rect();
    // Clipping keeps pixelColor inside the image; with a null image the loops do not run and the
    // count is 0.
    area &= image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += near(image.pixelColor(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

// A short clip of one colour.
inline QString make_clip(const QTemporaryDir& dir, const QString& name, QColor colour,
                         QSize size = QSize(320, 240)) {
    const QString path = QDir::toNativeSeparators(dir.filePath(name));
    // Full chroma and a very low crf keep the colour close to the one asked for; 0.4 s at 5 frames
    // a second is two frames.
    const QString made = run_ffmpeg(
        {u"-f"_s, u"lavfi"_s, u"-i"_s,
         u"color=c=%1:size=%2x%3:rate=5"_s.arg(colour.name(), QString::number(size.width()),
                                               QString::number(size.height())),
         u"-t"_s, u"0.4"_s, u"-pix_fmt"_s, u"yuv444p"_s, u"-c:v"_s, u"libx264"_s, u"-crf"_s, u"1"_s,
         path});
    EXPECT_EQ(made, u""_s);
    return path;
}

inline const QColor CANVAS_DARK(0x20, 0x20, 0x20);
inline const QColor MESSAGE_GREY(0xAA, 0xAA, 0xAA);
inline const QColor FAILURE_RED(0xFF, 0x66, 0x66);
inline const QColor LABEL_GREY(0xDD, 0xDD, 0xDD);
inline const QColor BLUE(0x20, 0x40, 0xC0);
inline const QColor GREEN(0x20, 0xC0, 0x40);

class Preview : public WindowTest {
protected:
    QTemporaryDir clips;
    std::function<bool(const QString&)> hold = [](const QString&) { return false; };
    Gate gate_a;
    Gate gate_b;
    // Atomic because readings run aside from the test, which polls this count.
    std::atomic<int> readings_started{0};

    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_FALSE(QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty());
    }

    // Starts the program with the system's ffmpeg; readings of files whose name holds "slow_a"
    // or "slow_b" wait at their gate.
    void start_with_tools() {
        AppStartup startup = startup_with_tools();
        startup.frame_reader = [this](const QString& ffmpeg, const QString& video,
                                      const std::function<bool()>& stop) {
            // Counted before the gate, so a test can see that a reading has begun while it is
            // still held.
            ++readings_started;
            if (video.contains(u"slow_a"_s))
                gate_a.wait();
            if (video.contains(u"slow_b"_s))
                gate_b.wait();
            return read_first_frame(ffmpeg, video, stop);
        };
        start_accepted(startup);
        app->settings().var_start.set(u"2024-05-13 08:00:00"_s);
    }

    QString clip(const QString& name, QColor colour, QSize size = QSize(320, 240)) {
        return make_clip(clips, name, colour, size);
    }
    // A phone's portrait clip: stored on its side (`stored`) with a rotation of 90 degrees.
    QString portrait_clip(const QString& name, QColor colour, QSize stored) {
        // The copy keeps the stored pixels and only adds the rotation: stored as 640 x 360, the
        // clip is shown as 360 x 640.
        const QString side = clip(u"side "_s + name, colour, stored);
        const QString path = QDir::toNativeSeparators(clips.filePath(name));
        EXPECT_EQ(run_ffmpeg({u"-i"_s, side, u"-c"_s, u"copy"_s, u"-metadata:s:v:0"_s,
                              u"rotate=90"_s, path}),
                  u""_s);
        return path;
    }

    void add(const QStringList& paths) {
        // The answer must be queued before the click that asks for it.
        dialogs.files_answers.push_back(paths);
        QTest::mouseClick(button<QPushButton>(u"添加文件"_s), Qt::LeftButton);
    }

    PreviewCanvas* canvas() const { return app->preview().preview_window()->canvas; }
    QImage shown() const { return canvas()->image(); }
    QColor centre() const {
        const QImage image = shown();
        return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
    }
    // The dark canvas with a grey text in the middle ("（无文件）", "正在读取首帧…").
    bool shows_message() const {
        const QImage image = shown();
        return !image.isNull() && image.pixelColor(3, 3) == CANVAS_DARK &&
               pixels_of(image, MESSAGE_GREY, QRect(300, 270, 200, 60), 30) > 10;
    }
    bool wait_for_frame(QColor colour) {
        return QTest::qWaitFor(
            [&] { return app->preview().preview_open() && near(centre(), colour, 24); }, 10000);
    }
    // X and Y as the window shows them: the stamp's place in the preview's video.
    int x() const { return labelled<TextSpinBox>(u"X："_s)->text_value().toInt(); }
    int y() const { return labelled<TextSpinBox>(u"Y："_s)->text_value().toInt(); }
    // The place the settings hold.
    QPoint set_place() const {
        return {static_cast<int>(app->settings().var_time_x.get_int()),
                static_cast<int>(app->settings().var_time_y.get_int())};
    }

    // The primary button's events on the canvas, as a person's mouse sends them.
    void mouse(QEvent::Type type, QPoint at) {
        // Qt names no button as the cause of a move, and a release no longer counts its button as
        // held.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), canvas()->mapToGlobal(QPointF(at)), button, held,
                          Qt::NoModifier);
        // Delivered directly and at once, so the result can be checked on the next line and points
        // outside the canvas work too.
        QApplication::sendEvent(canvas(), &event);
    }
    // The canvas point that shows a video point.
    QPoint on_canvas(QPoint video) const {
        const DisplayMapping& m = app->preview().mapping();
        // The fraction is cut off: with k 1.875 and x0 231, video x 8 gives exactly 246, but 10
        // gives 249 instead of 249.75. Drags that must match to the pixel need points that land on
        // whole canvas pixels.
        return {m.x0 + static_cast<int>(video.x() * m.k), m.y0 + static_cast<int>(video.y() * m.k)};
    }
};

} // namespace korvel::test
