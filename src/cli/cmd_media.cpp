/*
 * Subcommands that show single steps of the stamping: probing a video, writing its subtitle file
 * and building the filter value that burns it in. The option helpers take a required value out of
 * the arguments and throw UsageError when it is absent or out of range. cmd_ass passes its request
 * through the same placement as a run before it writes the file, so the order of reading, placing
 * and writing matters. Bad arguments end with exit code 2, failures of the work that are reported
 * here with 1.
 */
#include "cli/cli.h"

#include "cli/settings_options.h"

#include "base/file_system.h"
#include "fonts/font_catalogue.h"
#include "fonts/font_family.h"
#include "fonts/font_folders.h"
#include "media/probe.h"
#include "render/stamp_placer.h"
#include "subtitle/ass_filter.h"
#include "subtitle/video_subtitle.h"
#include "timetext/dtparse.h"

#include <QFileInfo>

#include <cmath>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace korvel::cli {

namespace {

// Demands that the option is present, not that its value has content: "--start=" passes here as an
// empty string. The option is taken out of args.
QString required_option(QStringList& args, const QString& name) {
    const std::optional<QString> value = take_option(args, name);
    if (!value)
        throw UsageError(u"option %1 is required"_s.arg(name).toStdString());
    return *value;
}

int positive_int_option(QStringList& args, const QString& name) {
    const QString text = required_option(args, name);
    bool ok = false;
    const int value = text.toInt(&ok);
    // A text that is no number, or too large for an int, clears ok. Zero is refused along with
    // negative numbers.
    if (!ok || value <= 0)
        throw UsageError(
            u"%1 needs a whole number above 0, not '%2'"_s.arg(name, text).toStdString());
    return value;
}

double seconds_option(QStringList& args, const QString& name) {
    const QString text = required_option(args, name);
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0)
        throw UsageError(
            u"%1 needs a number of seconds, 0 or more, not '%2'"_s.arg(name, text).toStdString());
    return value;
}

} // namespace

int cmd_probe(Context& context, const QStringList& args) {
    const QStringList files = positional_args(args);
    if (files.size() != 1)
        throw UsageError("probe takes one video file");
    const QString& video = files.first();
    // Tested before the tools are searched for, so a wrong path gets its own message and exit code
    // 1.
    if (!QFileInfo(video).isFile())
        return report_failure(context, u"no such file: %1"_s.arg(video));

    const ToolPair tools = find_ffmpeg(system_tool_search(context.location));
    const ProbeInfo info = probe_media(tools.ffprobe, video);
    const EncoderChoice encoder = choose_encoder_and_crf(info.codec);
    // A value the probe did not find is written as null, so the object has the same keys for every
    // video.
    auto optional_value = [](const auto& value) {
        return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json object;
    object["duration"] = optional_value(info.duration);
    object["width"] = optional_value(info.width);
    object["height"] = optional_value(info.height);
    object["rotation"] = info.rotation_deg;
    object["codec"] = info.codec.toStdString();
    object["encoder"] = encoder.encoder.toStdString();
    object["crf"] = encoder.crf;
    context.out << json_line(object) << u'\n';
    return EXIT_OK;
}

// Takes the options out of a copy one after another; what remains must be empty. An option added
// here has to be taken before positional_args() is called, or it is refused as unknown.
int cmd_ass(Context& context, const QStringList& arguments) {
    QStringList args = arguments;
    Settings settings;
    take_settings_options(args, settings);
    const int width = positive_int_option(args, u"--width"_s);
    const int height = positive_int_option(args, u"--height"_s);
    const double duration = seconds_option(args, u"--duration"_s);
    const QString start_text = required_option(args, u"--start"_s);
    std::optional<QString> output = take_option(args, u"-o"_s);
    // Both spellings are taken out of the arguments; if both are given, --output wins wherever it
    // stands.
    if (const auto long_form = take_option(args, u"--output"_s))
        output = long_form;
    if (!output || output->isEmpty())
        throw UsageError("option -o FILE is required");
    if (const QStringList rest = positional_args(args); !rest.isEmpty())
        throw UsageError(u"unexpected argument '%1'"_s.arg(rest.first()).toStdString());

    Instant start;
    // Parsed apart from the work below, because an unreadable start is a mistake in the command
    // line (exit code 2), while the later catch reports failures with 1.
    try {
        start = dtparse(start_text);
    } catch (const TimeParseError& e) {
        throw UsageError(e.what());
    }
    try {
        const JobSettings job = settings.snapshot();
        VideoSubtitleRequest request;
        request.start = start;
        request.duration_s = duration;
        request.width = width;
        request.height = height;
        request.time_kind = read_time_kind(job);
        request.text = read_text_options(job);
        request.stamp = read_stamp_style(job);
        const StampPlace place = read_stamp_place(job);
        // The font folders are walked only when a font other than the default is asked for.
        const QString choice = request.stamp.font_choice.trimmed();
        const FontChoices fonts = choice.isEmpty() || choice == QStringView(SYSTEM_DEFAULT_FONT)
                                      ? FontChoices{}
                                      : scan_fonts_dir(system_font_folders(context.location)).all;
        // Placed as a run places it in a video of this size.
        const PrivateTempFolder temp;
        const StampPlacement placed =
            place_video_stamp(request, place, fonts, font_family_name, temp.path());
        // The placement gives the position in pixels for this width and height. It must be stored
        // in the request before the file is written, or the stamp would keep the position it had
        // before placing.
        request.stamp.x_px = placed.x_px;
        request.stamp.y_px = placed.y_px;
        const QString warning =
            placement_warning(placed, QFileInfo(*output).completeBaseName(), width, height);
        // A warning goes to the error stream and does not stop the writing or change the exit
        // code.
        if (!warning.isEmpty())
            context.err << u"警告："_s << warning << u'\n';
        write_video_subtitle(*output, request, fonts, font_family_name);
    } catch (const std::exception& e) {
        return report_failure(context, QString::fromUtf8(e.what()));
    }
    return EXIT_OK;
}

int cmd_filter(Context& context, const QStringList& args) {
    const QStringList paths = positional_args(args);
    if (paths.isEmpty() || paths.size() > 2 || paths.first().isEmpty())
        throw UsageError("filter takes the subtitle file and, optionally, a font folder");
    // value(1) gives an empty string when no font folder was named, where paths[1] would be out of
    // range.
    context.out << build_ass_filter(paths[0], paths.value(1)) << u'\n';
    return EXIT_OK;
}

} // namespace korvel::cli
