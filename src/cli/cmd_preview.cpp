/*
 * Draws a video's first frame with the stamp on a canvas and saves it as a PNG. The arguments are
 * checked first, then the tools and fonts are found, and render_output_preview_canvas() is given
 * two callbacks, one that reads the frame and one that places the stamp on it. They share
 * frame_size. The canvas is encoded in memory and then written to the output in one go.
 */
#include "cli/cli.h"
#include "cli/settings_options.h"

#include "base/safe_save.h"
#include "fonts/font_catalogue.h"
#include "fonts/font_family.h"
#include "fonts/font_folders.h"
#include "media/probe.h"
#include "preview/first_frame.h"
#include "preview/preview_canvas.h"
#include "render/stamp_placer.h"

#include <QBuffer>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace korvel::cli {

namespace {

constexpr int MAX_CANVAS_SIDE = 16384;

// Accepts "800x600" or "800X600", with spaces around it. Five digits at most keep toInt() from
// overflowing; the range is checked afterwards, so "20000x600" fits the pattern but fails at 20000
// > 16384 and ends in the same error as malformed text.
QSize parse_canvas(const QString& text) {
    static const QRegularExpression form(u"^(\\d{1,5})[xX](\\d{1,5})$"_s);
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (match.hasMatch()) {
        const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
        if (size.width() >= MIN_CANVAS_SIDE && size.height() >= MIN_CANVAS_SIDE &&
            size.width() <= MAX_CANVAS_SIDE && size.height() <= MAX_CANVAS_SIDE)
            return size;
    }
    throw UsageError(
        u"--canvas takes WIDTHxHEIGHT, each from %1 to %2 pixels, got '%3'"_s.arg(MIN_CANVAS_SIDE)
            .arg(MAX_CANVAS_SIDE)
            .arg(text)
            .toStdString());
}

} // namespace

int cmd_preview(Context& context, const QStringList& arguments) {
    QStringList args = arguments;
    Settings settings;
    take_settings_options(args, settings);
    const std::optional<QString> output = take_option(args, u"-o"_s);
    // The default goes through the same parser as a given value, so it has to stay within the
    // canvas limits.
    const QSize canvas = parse_canvas(take_option(args, u"--canvas"_s).value_or(u"800x600"_s));
    args = positional_args(args);
    if (args.size() != 1)
        throw UsageError("preview needs exactly one video file");
    if (!output || output->isEmpty())
        throw UsageError("preview needs -o FILE.png");
    const QString video = args.first();
    if (!QFileInfo(video).isFile())
        throw UsageError(u"no such video file: %1"_s.arg(video).toStdString());

    const JobSettings job = settings.snapshot();
    const ToolPair tools = find_ffmpeg(system_tool_search(context.location));
    const FontCatalogue catalogue = scan_fonts_dir(system_font_folders(context.location));
    // The stamp as the output will have it: the output's subtitle script drawn by libass, placed
    // as a run places it in this video.
    PreviewRenderer renderer;
    OutputStampPainter painter(font_family_name);
    // Set by the frame callback and read by the stamp callback: the stamp is placed for the real
    // frame size, so the frame has to be read first. Both capture by reference, and the variables
    // they use outlive the call.
    QSize frame_size;
    const PreviewOutcome outcome = render_output_preview_canvas(
        renderer, painter,
        [&] {
            QImage frame = read_first_frame(tools.ffmpeg, video);
            frame_size = frame.size();
            return std::optional<QImage>(std::move(frame));
        },
        [&] {
            PreviewStamp stamp = read_preview_stamp(job);
            const Placement placed = place_preview_stamp(painter, stamp, read_stamp_place(job),
                                                         frame_size, catalogue.all, local_now());
            // The computed position replaces the one in the style; without this the stamp would be
            // drawn where the settings alone put it.
            stamp.style.x_px = placed.at.x();
            stamp.style.y_px = placed.at.y();
            return stamp;
        },
        catalogue.all, canvas, canvas_font());

    // The canvas is written in any case, failure text included, as the window would show it.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoding into memory first means that a failure here leaves an existing output file
    // untouched.
    if (!outcome.canvas.save(&buffer, "PNG"))
        return report_failure(context, u"无法写入预览图像：%1"_s.arg(*output));
    if (const QString reason = save_file_whole(*output, png, SaveAccess::Shared); !reason.isEmpty())
        return report_failure(context, u"无法写入预览图像：%1（%2）"_s.arg(*output, reason));
    // Checked after saving, so a failed preview leaves its picture on disk and still ends with
    // exit code 1.
    if (!outcome.failure.isEmpty())
        return report_failure(context, preview_failure_text(outcome.failure));
    return EXIT_OK;
}

} // namespace korvel::cli
