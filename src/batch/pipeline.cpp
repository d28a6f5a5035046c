#include "batch/pipeline.h"

#include "base/file_system.h"
#include "batch/commands.h"
#include "batch/creation_time_tag.h"
#include "batch/encoder_runner.h"
#include "batch/memory_budget.h"
#include "batch/output_check.h"
#include "batch/output_plan.h"
#include "batch/temporary_output.h"
#include "media/probe.h"
#include "render/stamp_placer.h"
#include "subtitle/ass_filter.h"
#include "subtitle/ass_timeline.h"
#include "subtitle/font_attachment.h"
#include "subtitle/font_cache.h"
#include "subtitle/video_subtitle.h"
#include "timetext/file_clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// The start instant in UTC, for the outputs' creation_time, so that what players and file
// managers show of the recording time agrees with the stamp. Nothing when the instant has no
// place in UTC. Throws SettingReadError for a footage zone that is not one.
std::optional<QDateTime> start_in_utc(const Instant& start, const JobSettings& settings) {
    return instant_in_utc(start, read_clock_rules(settings).zone);
}

} // namespace

namespace {

// Moves a finished temporary file to its final name. Without `overwrite` a name that is taken
// stays as it is, whoever took it (another run into the same folder, say), and the file fails.
void move_into_place(const ClaimedTemporary& temp, const QString& final_path, bool overwrite) {
    const MoveResult moved = temp.move_into_place(overwrite);
    if (moved.moved())
        return;
    if (moved.code == MoveResult::Code::TargetTaken)
        throw FileError(u"输出文件已存在，未覆盖：%1（可能是另一个处理同时写入的）"_s
                            .arg(QDir::toNativeSeparators(final_path))
                            .toStdString());
    throw FileError(
        u"无法写入输出文件 %1：%2"_s.arg(QDir::toNativeSeparators(final_path), moved.reason)
            .toStdString());
}

struct Attempt {
    bool ok = false;
    QString tail;
    bool rejected = false; // ffmpeg succeeded, but its output failed the caller's check
    QString problem;       // the writer claimed success, but what it wrote cannot be used
};

const QString tail_heading = u"--- ffmpeg 输出尾部 ---"_s;

// What went wrong in a failed attempt: what is wrong with its output, if anything, then ffmpeg's
// last messages.
QString attempt_report(const Attempt& attempt, bool heading = true) {
    QString report =
        attempt.problem.isEmpty() ? QString() : u"ffmpeg 报告成功，但"_s + attempt.problem + u'\n';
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

// The fonts of a run that could not be read for a burn-in, told once per font and run too.
RefusedFonts& unreadable_fonts() {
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

    // What writes one temporary output: ok and, for a failure, the writer's last words.
    using Writer = std::function<EncoderRunResult(const QString& out_path)>;

    // One write into a temporary file that becomes `final_path` on success, if its output holds
    // what `soft` asks for and passes the check. The temporary goes however the write ends.
    Attempt attempt_with(const QString& final_path, bool soft, const Writer& write,
                         const OutputCheck& check = {}) {
        const std::shared_ptr<const HeldFolder> folder = folder_of(final_path);
        remove_stale_temporaries_once(run_.temp_dir, *folder);
        const ClaimedTemporary temp(folder, QFileInfo(final_path).fileName());
        const EncoderRunResult result = write(temp.path());
        if (!result.ok)
            return {false, result.tail, false, {}};
        const ExpectedTracks tracks{audio_streams_,
                                    soft ? static_cast<int>(subtitles_.size()) + 1 : 0};
        if (QString problem = output_problem(run_.environment.tools.ffprobe, temp.path(), tracks);
            !problem.isEmpty())
            return {false, result.tail, false, std::move(problem)};
        if (check && !check(temp.path()))
            return {false, result.tail, true, {}};
        move_into_place(temp, final_path, run_.overwrite);
        return {true, result.tail, false, {}};
    }

    // The folder an output goes into, held open: the run's output folder, or a folder below it
    // that mirrors the source's, made where it is missing.
    std::shared_ptr<const HeldFolder> folder_of(const QString& final_path) {
        if (!out_folder_)
            out_folder_ = run_.out_folder
                              ? run_.out_folder
                              : HeldFolder::open(run_.outdir, run_.accept_shared_outdir);
        const QString relative =
            QDir(run_.outdir).relativeFilePath(QFileInfo(final_path).absolutePath());
        if (relative == u"."_s)
            return out_folder_;
        return out_folder_->subfolder(relative, run_.accept_shared_outdir);
    }

    // One ffmpeg run, as attempt_with.
    Attempt attempt(const QString& final_path, bool soft, const CommandFor& command,
                    const OutputCheck& check = {}) {
        return attempt_with(
            final_path, soft,
            [&](const QString& out) {
                return run_ffmpeg_progress(command(out), duration_ms_, task_.index, name_,
                                           *run_.queue, *run_.stop);
            },
            check);
    }

    bool stopped() const { return run_.stop->is_set(); }

    // Tells the user about this file without waiting for anyone: the front end shows it.
    void warn(WarningKind kind, const QString& text) const {
        run_.queue->post(FileWarning{task_.index, kind, text});
    }

    // The encoder and CRF of a re-encode, from the codec of the source's video.
    const VideoEncode& video() {
        if (!video_) {
            const EncoderChoice choice = choose_encoder_and_crf(codec_);
            video_ = VideoEncode{choice.encoder, choice.crf};
        }
        return *video_;
    }

    QStringList burn_in_to(const QString& out, const QString& write_path) {
        return burn_in_command(run_.environment.tools.ffmpeg, task_.source, filter_, video(),
                               creation_time_, out, write_path);
    }

    void choose_creation_time(const QString& out);
    FontChoices font_list(const StampStyle& stamp) const;
    void place_stamp(VideoSubtitleRequest& subtitle, const StampPlace& place,
                     const FontChoices& fonts);
    FileResult burn_in(const QString& out);
    FileResult soft_subtitle(const QString& out, const QString& fallback);
    std::optional<FileResult> soft_subtitle_in_process(const QString& out, const QString& fallback,
                                                       const FileAttachment* font,
                                                       const OutputCheck& keeps_rotation);
    FileResult mux_failed(const QString& fallback, const QString& mux_failure);
    EncoderRunResult remux_into(const QString& out, const FileAttachment* font,
                                RemuxOutcome& outcome);
    QString rotation_key() const;
    FileResult turned_picture(const QString& out);
    std::optional<FileAttachment> font_attachment();
    void warn_of_unreadable_font() const;
    std::optional<FileResult> hold_memory(bool burning);

    const FileTask& task_;
    const RunContext& run_;
    Instant start_; // as the run's plan gives it when the file starts
    QString name_;
    QString source_ext_;
    QString ass_path_;
    QString filter_;
    QString codec_;         // of the source's video, as probed
    QStringList subtitles_; // the codecs of the source's subtitle tracks
    int rotation_deg_ = 0;  // how far players turn the source's picture
    int audio_streams_ = 0; // the source's sound tracks, each of which the output keeps
    std::optional<VideoEncode> video_;
    std::shared_ptr<const HeldFolder> out_folder_;
    long long duration_ms_ = 0;
    std::optional<QDateTime> start_utc_;
    std::optional<QString> creation_time_; // of the output under way; see creation_time_tag
    QString time_refused_for_;             // the output whose container refused the start
    bool embed_font_ = true;
    QString font_file_;       // the file of the font the stamp names, "" when none was chosen
    QString font_name_;       // the family the subtitle names
    QString font_unreadable_; // why the font file could not be read, "" when it could
    ProbeInfo probed_;
    MemoryLease memory_; // what the file holds of the run's memory while it runs
};

const FileResult succeeded{FileOutcome::Succeeded, QString()};
const FileResult stopped_file{FileOutcome::Stopped, QString()};

FileResult failed(const QString& text) {
    return {FileOutcome::Failed, text};
}

// The creation_time of the output about to be written, by what its container holds; a start it
// cannot hold is left out with a word, once for each output.
void FileJob::choose_creation_time(const QString& out) {
    CreationTimeTag tag = creation_time_tag(start_utc_, out);
    creation_time_ = std::move(tag.text);
    if (tag.refusal.isEmpty() || time_refused_for_ == out)
        return;
    time_refused_for_ = out;
    warn(WarningKind::CreationTimeLeftOut,
         u"文件 %1 的起始时间为 UTC %2，而 %3：输出文件 %4 不写 creation_time。"_s.arg(
             name_, start_utc_->toString(u"yyyy-MM-dd HH:mm:ss"_s), tag.refusal,
             QFileInfo(out).fileName()));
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
    const StampPlacement placed =
        place_video_stamp(subtitle, place, fonts, run_.environment.family_name, run_.temp_dir);
    subtitle.stamp.x_px = placed.x_px;
    subtitle.stamp.y_px = placed.y_px;
    const QString warning = placement_warning(placed, name_, subtitle.width, subtitle.height);
    if (!warning.isEmpty())
        warn(WarningKind::StampPlacement, warning);
}

FileResult FileJob::run() {
    FileStart begun = run_.settings->file_start(task_);
    if (!begun.refusal.isEmpty() || !begun.start)
        return {FileOutcome::Refused, begun.refusal};
    const JobSettings& settings = begun.settings;
    start_ = *begun.start;
    const OutputOptions output = read_output_options(settings);
    VideoSubtitleRequest subtitle;
    subtitle.time_kind = read_time_kind(settings);
    subtitle.text = read_text_options(settings);
    subtitle.stamp = read_stamp_style(settings);
    const StampPlace place = read_stamp_place(settings);
    start_utc_ = start_in_utc(start_, settings);

    const NameParts parts = split_extension(QFileInfo(task_.source).fileName());
    name_ = parts.stem;
    source_ext_ = parts.extension;
    // Under way from now, before its reading and the encoder's first report.
    run_.queue->post(FileProgress{task_.index, 0, name_});

    const bool burning = output.mode == OutputMode::BurnIn;
    // One probe tells everything; the chain mode has probed already.
    const ProbeInfo info =
        task_.probed ? *task_.probed
        : run_.environment.probe
            ? run_.environment.probe(run_.environment.tools.ffprobe, task_.source)
            : probe_media(run_.environment.tools.ffprobe, task_.source);
    // The task source tells the length of what it probed itself.
    if (!task_.probed && info.duration)
        run_.queue->post(FileDuration{task_.index, *info.duration});
    // A video whose length nothing tells would get no stamp at all.
    if (!info.codec.isEmpty() && info.duration.value_or(0.0) <= 0)
        return failed(u"无法确定视频时长（文件头和数据包都没有给出），未处理：%1"_s.arg(
            QDir::toNativeSeparators(task_.source)));
    probed_ = info;
    // Before anything that takes memory by the picture's size starts.
    if (std::optional<FileResult> held = hold_memory(burning))
        return *held;
    codec_ = info.codec;
    rotation_deg_ = info.rotation_deg;
    audio_streams_ = info.audio_streams;
    subtitles_ = info.subtitle_codecs;
    subtitle.start = start_;
    subtitle.duration_s = info.duration.value_or(0.0);
    subtitle.first_picture_s = info.first_picture_s;
    subtitle.clock_rate =
        file_clock_rate(read_clock_rules(settings), info.capture_fps, info.frame_rate);
    subtitle.width = info.width.value_or(0) > 0 ? *info.width : 1920;
    subtitle.height = info.height.value_or(0) > 0 ? *info.height : 1080;

    const OutputPaths paths = plan_output_paths(task_.source, run_.outdir, run_.folders, output);
    // The settings may have changed since the run was checked.
    if (same_file_path(paths.primary, task_.source))
        return failed(u"输出文件会覆盖源文件：%1"_s.arg(QDir::toNativeSeparators(task_.source)));

    const FontChoices fonts = font_list(subtitle.stamp);
    place_stamp(subtitle, place, fonts);
    ass_path_ = ascii_ass_path(task_.index, run_.temp_dir);
    const WrittenSubtitle written =
        write_video_subtitle(ass_path_, subtitle, fonts, run_.environment.family_name);
    duration_ms_ = written.duration_ms;
    embed_font_ = output.embed_font;
    font_file_ = written.font.file;
    font_name_ = written.font.name;
    font_unreadable_ = written.font.unreadable;
    std::optional<QString> fonts_dir;
    if (!written.font.file.isEmpty() && QFileInfo::exists(written.font.file))
        fonts_dir = prepare_libass_fontsdir(written.font.file, run_.temp_dir);
    filter_ = build_ass_filter(ass_path_, fonts_dir);

    if (burning)
        return burn_in(paths.primary);
    if (rotation_deg_ != 0 && rotation_memory().known_lost(rotation_key()))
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
    if (std::optional<FileResult> held = hold_memory(true))
        return *held;
    FileResult result = burn_in(out);
    if (result.outcome == FileOutcome::Succeeded)
        warn(WarningKind::TurnedPictureBurnedIn,
             u"文件 %1 的画面带有 %2° 旋转，MKV 内封无法保持画面方向，已改为硬字幕输出。"_s.arg(
                 name_, rotation));
    return result;
}

FileResult FileJob::burn_in(const QString& out) {
    choose_creation_time(out);
    warn_of_unreadable_font();
    const Attempt burn = attempt(out, false, [&](const QString& p) { return burn_in_to(out, p); });
    if (burn.ok)
        return succeeded;
    if (stopped())
        return stopped_file;
    return failed(u"硬字幕失败：%1\n%2"_s.arg(name_, attempt_report(burn)));
}

// Who writes this run's MKVs, for what is known of its Matroska writer.
QString FileJob::rotation_key() const {
    return run_.environment.mux_in_process ? u"(in-process)"_s : run_.environment.tools.ffmpeg;
}

FileResult FileJob::soft_subtitle(const QString& out, const QString& fallback) {
    choose_creation_time(out);
    const QString ffmpeg = run_.environment.tools.ffmpeg;
    const std::optional<FileAttachment> font = font_attachment();
    const FileAttachment* const attached = font ? &*font : nullptr;
    // A turned picture stays in the MKV only if the muxer writes its rotation: look.
    OutputCheck keeps_rotation;
    if (rotation_deg_ != 0)
        keeps_rotation = [this](const QString& written) {
            return probe_tracks(run_.environment.tools.ffprobe, written).rotation_deg ==
                   rotation_deg_;
        };
    if (run_.environment.mux_in_process)
        if (std::optional<FileResult> result =
                soft_subtitle_in_process(out, fallback, attached, keeps_rotation))
            return *result;

    Attempt mux = attempt(
        out, true,
        [&](const QString& p) {
            return soft_subtitle_command(ffmpeg, task_.source, ass_path_, subtitles_, nullptr,
                                         creation_time_, out, attached, p);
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

    // The re-encode takes a burn-in's memory; where it may not, the fallback below says why.
    if (source_ext_.toLower() == u".avi"_s && !hold_memory(true)) {
        mux = attempt(out, true, [&](const QString& p) {
            return soft_subtitle_command(ffmpeg, task_.source, ass_path_, subtitles_, &video(),
                                         creation_time_, out, attached, p);
        });
        if (mux.ok)
            return succeeded;
        if (stopped())
            return stopped_file;
    }
    return mux_failed(fallback, u"MKV 内封失败：%1\n%2"_s.arg(name_, attempt_report(mux)));
}

// The MKV written in this process, which spares a child process per file. nullopt when it could
// not read the source here: the ffmpeg program tries next, and the user hears why.
std::optional<FileResult> FileJob::soft_subtitle_in_process(const QString& out,
                                                            const QString& fallback,
                                                            const FileAttachment* font,
                                                            const OutputCheck& keeps_rotation) {
    RemuxOutcome outcome = RemuxOutcome::input_failed;
    const Attempt mux = attempt_with(
        out, true, [&](const QString& p) { return remux_into(p, font, outcome); }, keeps_rotation);
    if (mux.ok)
        return succeeded;
    if (stopped())
        return stopped_file;
    if (mux.rejected) {
        rotation_memory().remember_lost(rotation_key());
        return turned_picture(fallback);
    }
    // The ffmpeg program would fail to write the same output.
    if (outcome == RemuxOutcome::output_failed)
        return mux_failed(fallback, u"MKV 内封失败：%1\n%2"_s.arg(name_, mux.tail));
    const QString reason = mux.problem.isEmpty() ? mux.tail : u"写出的文件不可用："_s + mux.problem;
    warn(WarningKind::MuxedByFfmpeg,
         u"文件 %1 无法在程序内封装为 MKV（%2），已改用 ffmpeg 封装。"_s.arg(name_,
                                                                             reason.trimmed()));
    return std::nullopt;
}

EncoderRunResult FileJob::remux_into(const QString& out, const FileAttachment* font,
                                     RemuxOutcome& outcome) {
    RemuxJob job{task_.source, ass_path_, subtitles_, creation_time_, {}, out};
    if (font)
        job.attachments.push_back(*font);
    int last_percent = 0;
    const auto progress = [&](double seconds) {
        if (duration_ms_ <= 0)
            return;
        const int percent = std::clamp(
            static_cast<int>(seconds * 100000.0 / static_cast<double>(duration_ms_)), 0, 100);
        if (percent != last_percent) {
            last_percent = percent;
            run_.queue->post(FileProgress{task_.index, percent, name_});
        }
    };
    const RemuxResult result =
        run_.environment.mux_in_process(job, progress, &run_.stop->watched());
    outcome = result.outcome;
    const bool done = result.outcome == RemuxOutcome::done;
    if (result.outcome != RemuxOutcome::stopped)
        run_.queue->post(FileProgress{task_.index, done ? 100 : last_percent, name_});
    return {done, result.reason};
}

// A mux that failed falls back to a burn-in where that can help: not when the output folder
// cannot be written (a burn-in would fail the same way, after a whole re-encode), nor over the
// source.
FileResult FileJob::mux_failed(const QString& fallback, const QString& mux_failure) {
    const QString folder = QFileInfo(fallback).absolutePath();
    if (const QString reason = folder_write_failure(folder, QFileInfo(task_.source).size());
        !reason.isEmpty())
        return failed(mux_failure + u"\n\n输出文件夹无法写入（%1），未回退硬字幕：%2"_s.arg(
                                        reason, QDir::toNativeSeparators(folder)));
    if (same_file_path(fallback, task_.source))
        return failed(mux_failure + u"\n\n回退硬字幕的输出会覆盖源文件，未回退：%1"_s.arg(
                                        QDir::toNativeSeparators(task_.source)));

    if (std::optional<FileResult> held = hold_memory(true))
        return held->outcome == FileOutcome::Stopped
                   ? *held
                   : failed(mux_failure + u"\n\n未回退硬字幕："_s + held->error);
    warn_of_unreadable_font();
    choose_creation_time(fallback);
    const Attempt burn =
        attempt(fallback, false, [&](const QString& p) { return burn_in_to(fallback, p); });
    if (burn.ok) {
        warn(WarningKind::MkvFellBackToBurnIn,
             u"文件 %1 MKV 内封失败，已自动回退为硬字幕输出。"_s.arg(name_));
        return succeeded;
    }
    if (stopped())
        return stopped_file;
    return failed(mux_failure + u"\n\n回退硬字幕也失败：\n%1"_s.arg(attempt_report(burn, false)));
}

// The chosen font as this output carries it, so that players without it draw the stamp as the
// preview showed it. A font that may not go along is named with the reason.
std::optional<FileAttachment> FileJob::font_attachment() {
    if (!embed_font_)
        return std::nullopt;
    // The system default names Microsoft YaHei: where this system has it, it travels too.
    const QString font_file =
        font_file_.isEmpty() && font_name_ == QString::fromUtf16(DEFAULT_ASS_FONT)
            ? system_default_font_file(run_.environment.find_font_file)
            : font_file_;
    if (font_file.isEmpty())
        return std::nullopt;
    const AttachmentPlan plan = plan_font_attachment(
        font_file, read_bounded_file(ass_path_, OWN_SUBTITLE_LIMIT), run_.temp_dir);
    if (!plan.attachment && refused_fonts().first_refusal(run_.temp_dir, font_file))
        warn(WarningKind::FontNotEmbedded,
             u"文件 %1 的输出未嵌入字体 %2：%3。本次处理中用这个字体的文件都不嵌入，"
             "没有这个字体的播放器会换用别的字体显示时间。"_s.arg(
                 name_, QDir::toNativeSeparators(font_file), plan.refusal));
    return plan.attachment;
}

// Takes the file's memory from what the files under way may hold together, waiting while they
// hold too much of it; a file that alone would need more than its share is refused. Nothing when
// the file may go on. A soft subtitle that turns into a burn-in asks again, for the burn-in's.
std::optional<FileResult> FileJob::hold_memory(bool burning) {
    if (run_.memory == nullptr)
        return std::nullopt;
    const qint64 needed = file_memory_bytes(probed_, burning, run_.environment.machine.cores);
    if (needed <= memory_.bytes())
        return std::nullopt;
    if (needed > memory_share_bytes(run_.environment.machine, run_.memory_share_percent))
        return FileResult{FileOutcome::Refused,
                          memory_refusal(name_, probed_, needed, run_.environment.machine,
                                         run_.memory_share_percent)};
    if (!memory_.take(*run_.memory, needed, *run_.stop))
        return stopped_file;
    return std::nullopt;
}

// libass draws a burned-in stamp with another font when the chosen one cannot be read; the user
// hears it, as of a font an MKV cannot carry.
void FileJob::warn_of_unreadable_font() const {
    if (font_unreadable_.isEmpty() || !unreadable_fonts().first_refusal(run_.temp_dir, font_file_))
        return;
    warn(WarningKind::FontUnreadable,
         u"文件 %1 的硬字幕无法使用所选字体 %2：%3。本次处理中用这个字体的文件都改用别的字体"
         "烧录时间。"_s.arg(name_, QDir::toNativeSeparators(font_file_), font_unreadable_));
}

} // namespace

InProcessMuxFn default_in_process_mux() {
    // KORVEL_IN_PROCESS_MUX=0 leaves every mux to the ffmpeg program.
    if (!remux_available() || qEnvironmentVariable("KORVEL_IN_PROCESS_MUX") == u"0"_s)
        return {};
    return remux_soft_subtitles;
}

FileStart SettingsSource::file_start(const FileTask& task) {
    return {job_settings(), task.start, {}};
}

FileResult process_file(const FileTask& task, const RunContext& run) {
    try {
        return FileJob(task, run).run();
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    }
}

} // namespace korvel
