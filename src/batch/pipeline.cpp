#include "batch/pipeline.h"

#include "base/file_system.h"
#include "batch/commands.h"
#include "batch/encoder_runner.h"
#include "batch/output_check.h"
#include "batch/output_plan.h"
#include "batch/temporary_output.h"
#include "media/probe.h"
#include "subtitle/ass_filter.h"
#include "subtitle/font_attachment.h"
#include "subtitle/font_cache.h"
#include "subtitle/video_subtitle.h"
#include "timetext/file_clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// File systems allow 255 bytes (Linux, macOS) or 255 UTF-16 units (Windows) in one name.
constexpr qsizetype NAME_LIMIT = 255;

qsizetype name_length(const QString& name) {
    return std::max(QFile::encodeName(name).size(), name.size());
}

// The stem cut at whole characters until it takes no more than `room`.
QString stem_within(QString stem, qsizetype room) {
    while (!stem.isEmpty() && name_length(stem) > room)
        stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
    return stem;
}

// The start instant in UTC, as the output's creation_time, so that what players and file
// managers show of the recording time agrees with the stamp. "" when the instant has no place
// in UTC: the source's tag stays. Throws SettingReadError for a footage zone that is not one.
QString output_creation_time(const Instant& start, const JobSettings& settings) {
    const std::optional<QDateTime> utc = instant_in_utc(start, read_clock_rules(settings).zone);
    return utc ? creation_time_text(*utc) : QString();
}

} // namespace

QString temporary_output_path(const QString& final_path) {
    const QFileInfo info(final_path);
    const NameParts name = split_extension(info.fileName());
    while (true) {
        const QString token =
            QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, u'0');
        // The temporary name fits wherever the final name fits: a long stem is shortened.
        const QString suffix = u".korvel-tmp-"_s + token + name.extension;
        const QString candidate =
            info.dir().filePath(stem_within(name.stem, NAME_LIMIT - name_length(suffix)) + suffix);
        if (!QFileInfo::exists(candidate))
            return QDir::toNativeSeparators(candidate);
    }
}

namespace {

// Moves a finished temporary file to the final name. Without `overwrite` a name that is taken
// stays as it is, whoever took it (another run into the same folder, say), and the file fails.
void move_into_place(const QString& temp, const QString& final_path, bool overwrite) {
    const QString reason =
        overwrite ? replace_file(temp, final_path) : move_file_no_replace(temp, final_path);
    if (reason.isEmpty())
        return;
    QFile::remove(temp);
    if (reason == QString::fromUtf16(TARGET_TAKEN))
        throw FileError(u"输出文件已存在，未覆盖：%1（可能是另一个处理同时写入的）"_s
                            .arg(QDir::toNativeSeparators(final_path))
                            .toStdString());
    throw FileError(u"无法写入输出文件 %1：%2"_s.arg(QDir::toNativeSeparators(final_path), reason)
                        .toStdString());
}

struct Attempt {
    bool ok = false;
    QString tail;
    bool rejected = false; // ffmpeg succeeded, but its output failed the caller's check
    QString problem;       // ffmpeg claimed success, but what it wrote cannot be used
};

const QString tail_heading = u"--- ffmpeg 输出尾部 ---"_s;

// What went wrong in a failed attempt: what is wrong with its output, if anything, then ffmpeg's
// last messages.
QString attempt_report(const Attempt& attempt, bool heading = true) {
    QString report = attempt.problem.isEmpty() ? QString() : attempt.problem + u'\n';
    if (heading)
        report += tail_heading + u'\n';
    return report + attempt.tail;
}

// Whether the Matroska writer of an ffmpeg program is known to drop a picture's rotation; found
// out by the first rotated file, once per program.
class RotationMemory {
public:
    bool known_lost(const QString& ffmpeg) {
        std::lock_guard lock(mutex_);
        return lost_.contains(ffmpeg);
    }
    void remember_lost(const QString& ffmpeg) {
        std::lock_guard lock(mutex_);
        lost_.insert(ffmpeg);
    }

private:
    std::mutex mutex_;
    QSet<QString> lost_;
};

RotationMemory& rotation_memory() {
    static RotationMemory memory;
    return memory;
}

// The fonts of a run that were refused an attachment: the user hears why once per font and run,
// not once per file.
class RefusedFonts {
public:
    bool first_refusal(const QString& temp_dir, const QString& font) {
        std::lock_guard lock(mutex_);
        return told_.insert({temp_dir, font}).second;
    }

private:
    std::mutex mutex_;
    std::set<std::pair<QString, QString>> told_;
};

RefusedFonts& refused_fonts() {
    static RefusedFonts fonts;
    return fonts;
}

// Our own subtitle file in the run's private folder; a day-long clip's script stays far below.
constexpr ReadLimit OWN_SUBTITLE_LIMIT{u"字幕文件", 256 * MEBIBYTE};

class FileJob {
public:
    FileJob(const FileTask& task, const RunContext& run) : task_(task), run_(run) {}

    FileResult run();

private:
    using CommandFor = std::function<QStringList(const QString& out_path)>;
    using OutputCheck = std::function<bool(const QString& written)>;

    // One ffmpeg run into a temporary file that becomes `final_path` on success, if its output
    // holds what `soft` asks for and passes the check. The temporary goes however the run ends.
    Attempt attempt(const QString& final_path, bool soft, const CommandFor& command,
                    const OutputCheck& check = {}) {
        remove_stale_temporaries_once(run_.temp_dir, QFileInfo(final_path).absolutePath());
        const ClaimedTemporary temp(final_path);
        const EncoderRunResult result = run_ffmpeg_progress(
            command(temp.path()), duration_ms_, task_.index, name_, *run_.queue, *run_.stop);
        if (!result.ok)
            return {false, result.tail, false, {}};
        const ExpectedTracks tracks{audio_streams_,
                                    soft ? static_cast<int>(subtitles_.size()) + 1 : 0};
        if (QString problem = output_problem(run_.tools.ffprobe, temp.path(), tracks);
            !problem.isEmpty())
            return {false, result.tail, false, std::move(problem)};
        if (check && !check(temp.path()))
            return {false, result.tail, true, {}};
        move_into_place(temp.path(), final_path, run_.overwrite);
        return {true, result.tail, false, {}};
    }

    bool stopped() const { return run_.stop->is_set(); }

    // The encoder and CRF of a re-encode, from the codec of the source's video.
    const VideoEncode& video() {
        if (!video_) {
            const EncoderChoice choice = choose_encoder_and_crf(codec_);
            video_ = VideoEncode{choice.encoder, choice.crf};
        }
        return *video_;
    }

    QStringList burn_in_to(const QString& out) {
        return burn_in_command(run_.tools.ffmpeg, task_.source, filter_, video(), creation_time_,
                               out);
    }

    FontChoices font_list(const StampStyle& stamp) const;
    void place_stamp(VideoSubtitleRequest& subtitle, const StampPlace& place,
                     const FontChoices& fonts);
    FileResult burn_in(const QString& out);
    FileResult soft_subtitle(const QString& out, const QString& fallback);
    FileResult turned_picture(const QString& out);
    std::optional<FontAttachment> font_attachment();

    const FileTask& task_;
    const RunContext& run_;
    QString name_;
    QString source_ext_;
    QString ass_path_;
    QString filter_;
    QString codec_;         // of the source's video, as probed
    QStringList subtitles_; // the codecs of the source's subtitle tracks
    int rotation_deg_ = 0;  // how far players turn the source's picture
    int audio_streams_ = 0; // the source's sound tracks, each of which the output keeps
    std::optional<VideoEncode> video_;
    long long duration_ms_ = 0;
    QString creation_time_; // of every output; "" keeps the source's
    bool embed_font_ = true;
    QString font_file_; // the file of the font the stamp names, "" when none was chosen
};

const FileResult succeeded{FileOutcome::Succeeded, QString()};
const FileResult stopped_file{FileOutcome::Stopped, QString()};

FileResult failed(const QString& text) {
    return {FileOutcome::Failed, text};
}

// The full font list matters only for a chosen font, and listing every font takes a while.
FontChoices FileJob::font_list(const StampStyle& stamp) const {
    const QString choice = stamp.font_choice.trimmed();
    if (choice.isEmpty() || choice == QString::fromUtf16(SYSTEM_DEFAULT_FONT))
        return {};
    return run_.settings->font_choices_all();
}

// The position rule gives the stamp's place in this video's own pixels; a stamp that had to be
// moved into the picture, or does not fit in it, is worth a word.
void FileJob::place_stamp(VideoSubtitleRequest& subtitle, const StampPlace& place,
                          const FontChoices& fonts) {
    if (!run_.place_stamp)
        return;
    const StampPlacement placed = run_.place_stamp(subtitle, place, fonts, run_.temp_dir);
    subtitle.stamp.x_px = placed.x_px;
    subtitle.stamp.y_px = placed.y_px;
    const QString warning = placement_warning(placed, name_, subtitle.width, subtitle.height);
    if (!warning.isEmpty() && run_.warn)
        run_.warn(u"警告"_s, warning);
}

FileResult FileJob::run() {
    const JobSettings settings = run_.settings->job_settings();
    const OutputOptions output = read_output_options(settings);
    VideoSubtitleRequest subtitle;
    subtitle.time_kind = read_time_kind(settings);
    subtitle.text = read_text_options(settings);
    subtitle.stamp = read_stamp_style(settings);
    const StampPlace place = read_stamp_place(settings);
    creation_time_ = output_creation_time(task_.start, settings);

    const NameParts parts = split_extension(QFileInfo(task_.source).fileName());
    name_ = parts.stem;
    source_ext_ = parts.extension;

    const bool burning = output.mode == OutputMode::BurnIn;
    // One probe tells everything; the chain mode has probed already.
    const ProbeInfo info =
        task_.probed ? *task_.probed : probe_media(run_.tools.ffprobe, task_.source);
    // A video whose length nothing tells would get no stamp at all.
    if (!info.codec.isEmpty() && info.duration.value_or(0.0) <= 0)
        return failed(u"无法确定视频时长（文件头和数据包都没有给出），未处理：%1"_s.arg(
            QDir::toNativeSeparators(task_.source)));
    codec_ = info.codec;
    rotation_deg_ = info.rotation_deg;
    audio_streams_ = info.audio_streams;
    subtitles_ = info.subtitle_codecs;
    subtitle.start = task_.start;
    subtitle.duration_s = info.duration.value_or(0.0);
    subtitle.first_picture_s = info.first_picture_s;
    subtitle.width = info.width.value_or(0) > 0 ? *info.width : 1920;
    subtitle.height = info.height.value_or(0) > 0 ? *info.height : 1080;

    const OutputPaths paths = plan_output_paths(task_.source, run_.outdir, run_.all_files, output);
    if (paths.folder != run_.outdir)
        safe_mkdir(paths.folder);
    // The settings may have changed since the run was checked.
    if (same_file_path(paths.primary, task_.source))
        return failed(u"输出文件会覆盖源文件：%1"_s.arg(QDir::toNativeSeparators(task_.source)));

    const FontChoices fonts = font_list(subtitle.stamp);
    place_stamp(subtitle, place, fonts);
    ass_path_ = ascii_ass_path(task_.index, run_.temp_dir);
    const WrittenSubtitle written =
        write_video_subtitle(ass_path_, subtitle, fonts, run_.family_name);
    duration_ms_ = written.duration_ms;
    embed_font_ = output.embed_font;
    font_file_ = written.font.file;
    std::optional<QString> fonts_dir;
    if (!written.font.file.isEmpty() && QFileInfo::exists(written.font.file))
        fonts_dir = prepare_libass_fontsdir(written.font.file, run_.temp_dir);
    filter_ = build_ass_filter(ass_path_, fonts_dir);

    if (burning)
        return burn_in(paths.primary);
    if (rotation_deg_ != 0 && rotation_memory().known_lost(run_.tools.ffmpeg))
        return turned_picture(*paths.fallback);
    return soft_subtitle(paths.primary, *paths.fallback);
}

// A Matroska writer that drops the rotation of a picture stored on its side would make players
// show the MKV sideways: such a file is burned in, upright, with a word why.
FileResult FileJob::turned_picture(const QString& out) {
    const QString rotation = QString::number(rotation_deg_);
    if (same_file_path(out, task_.source))
        return failed(
            u"文件 %1 的画面带有 %2° 旋转，MKV 内封无法保持画面方向；改为硬字幕的输出会覆盖源文件，未处理：%3"_s
                .arg(name_, rotation, QDir::toNativeSeparators(task_.source)));
    FileResult result = burn_in(out);
    if (result.outcome == FileOutcome::Succeeded && run_.warn)
        run_.warn(
            u"警告"_s,
            u"文件 %1 的画面带有 %2° 旋转，MKV 内封无法保持画面方向，已改为硬字幕输出。"_s.arg(
                name_, rotation));
    return result;
}

FileResult FileJob::burn_in(const QString& out) {
    const Attempt burn = attempt(out, false, [this](const QString& p) { return burn_in_to(p); });
    if (burn.ok)
        return succeeded;
    if (stopped())
        return stopped_file;
    return failed(u"硬字幕失败：%1\n%2"_s.arg(name_, attempt_report(burn)));
}

FileResult FileJob::soft_subtitle(const QString& out, const QString& fallback) {
    const QString ffmpeg = run_.tools.ffmpeg;
    const std::optional<FontAttachment> font = font_attachment();
    const FontAttachment* const attached = font ? &*font : nullptr;
    // A turned picture stays in the MKV only if this ffmpeg writes its rotation: look.
    OutputCheck keeps_rotation;
    if (rotation_deg_ != 0)
        keeps_rotation = [this](const QString& written) {
            return probe_media(run_.tools.ffprobe, written).rotation_deg == rotation_deg_;
        };
    Attempt mux = attempt(
        out, true,
        [&](const QString& p) {
            return soft_subtitle_command(ffmpeg, task_.source, ass_path_, subtitles_, nullptr,
                                         creation_time_, p, attached);
        },
        keeps_rotation);
    if (mux.ok)
        return succeeded;
    if (stopped())
        return stopped_file;
    if (mux.rejected) {
        rotation_memory().remember_lost(ffmpeg);
        return turned_picture(fallback);
    }

    if (source_ext_.toLower() == u".avi"_s) {
        mux = attempt(out, true, [&](const QString& p) {
            return soft_subtitle_command(ffmpeg, task_.source, ass_path_, subtitles_, &video(),
                                         creation_time_, p, attached);
        });
        if (mux.ok)
            return succeeded;
        if (stopped())
            return stopped_file;
    }

    // A burn-in would fail the same way when the output cannot be written, and would only cost a
    // whole re-encode; nor may it replace the source.
    const QString mux_failure = u"MKV 内封失败：%1\n%2"_s.arg(name_, attempt_report(mux));
    const QString folder = QFileInfo(fallback).absolutePath();
    if (const QString reason = folder_write_failure(folder, QFileInfo(task_.source).size());
        !reason.isEmpty())
        return failed(mux_failure + u"\n\n输出文件夹无法写入（%1），未回退硬字幕：%2"_s.arg(
                                        reason, QDir::toNativeSeparators(folder)));
    if (same_file_path(fallback, task_.source))
        return failed(mux_failure + u"\n\n回退硬字幕的输出会覆盖源文件，未回退：%1"_s.arg(
                                        QDir::toNativeSeparators(task_.source)));

    const Attempt burn =
        attempt(fallback, false, [this](const QString& p) { return burn_in_to(p); });
    if (burn.ok) {
        if (run_.warn)
            run_.warn(u"警告"_s, u"文件 %1 MKV 内封失败，已自动回退为硬字幕输出。"_s.arg(name_));
        return succeeded;
    }
    if (stopped())
        return stopped_file;
    return failed(mux_failure + u"\n\n回退硬字幕也失败：\n%1"_s.arg(attempt_report(burn, false)));
}

// The chosen font as this output carries it, so that players without it draw the stamp as the
// preview showed it. A font that may not go along is named with the reason.
std::optional<FontAttachment> FileJob::font_attachment() {
    if (!embed_font_ || font_file_.isEmpty())
        return std::nullopt;
    const AttachmentPlan plan = plan_font_attachment(
        font_file_, read_bounded_file(ass_path_, OWN_SUBTITLE_LIMIT), run_.temp_dir);
    if (!plan.attachment && run_.warn && refused_fonts().first_refusal(run_.temp_dir, font_file_))
        run_.warn(u"警告"_s,
                  u"文件 %1 的输出未嵌入字体 %2：%3。本次处理中用这个字体的文件都不嵌入，"
                  "没有这个字体的播放器会换用别的字体显示时间。"_s.arg(
                      name_, QDir::toNativeSeparators(font_file_), plan.refusal));
    return plan.attachment;
}

} // namespace

FileResult process_file(const FileTask& task, const RunContext& run) {
    try {
        return FileJob(task, run).run();
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    }
}

} // namespace korvel
