/*
 * Checks a run before its files start and refuses it with an exception whose text is meant for the
 * user. check_run_inputs comes first and builds the RunInputs; the checks of the TXT count, of
 * existing outputs and of colliding paths then read that record, with the picks and typed starts
 * its caller has added. A position in the file list is the shared key: picks, typed starts and TXT
 * times all use it. Existing outputs are only reported, so the caller decides whether they stop
 * the run.
 */
#include "batch/run_checks.h"

#include "base/file_system.h"
#include "base/held_folder.h"
#include "base/job_options.h"
#include "batch/output_plan.h"
#include "input/file_names.h"
#include "timetext/dtparse.h"
#include "timetext/gap.h"
#include "timetext/start_times.h"
#include "timetext/time_txt.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// The text travels as UTF-8 in what(), which is why the handlers below read caught messages back
// with fromUtf8.
[[noreturn]] void refuse(const QString& text) {
    throw RunRefused(text.toStdString());
}

constexpr int LISTED_OUTPUTS = 10;

// The list of typed starts may be shorter than the list of files, so a position past its end means
// none was typed.
bool has_manual_start(const RunInputs& inputs, int position) {
    const auto at = static_cast<std::size_t>(position);
    return at < inputs.manual_starts.size() && inputs.manual_starts[at].has_value();
}

// The processed positions that take their time from the TXT list: a typed start needs none.
QList<int> txt_timed_positions(const RunInputs& inputs) {
    QList<int> timed = picked_positions(inputs);
    timed.removeIf([&](int i) { return has_manual_start(inputs, i); });
    return timed;
}

} // namespace

// A type of its own, so that a front end can catch it before RunRefused and ask about the folder
// it carries.
SharedOutputFolder::SharedOutputFolder(const QString& folder, const QString& hazard)
    : RunRefused(u"输出文件夹 %1 不宜使用：%2。\n\n请选择自己的文件夹作为输出文件夹。"_s
                     .arg(QDir::toNativeSeparators(folder), hazard)
                     .toStdString()),
      folder_(folder), hazard_(hazard) {}

TxtListShort::TxtListShort(int times, int videos)
    : RunRefused(u"TXT 只有 %1 个时间，但有 %2 个视频。"_s.arg(times).arg(videos).toStdString()),
      times_(times), videos_(videos) {}

// An empty pick stands for the whole list, so it cannot mean "no file": three files with no pick
// give 0, 1, 2.
QList<int> picked_positions(const RunInputs& inputs) {
    if (!inputs.picked.isEmpty())
        return inputs.picked;
    QList<int> all;
    for (int i = 0; i < inputs.files.size(); ++i)
        all << i;
    return all;
}

void check_txt_count(const RunInputs& inputs, const JobSettings& settings) {
    if (read_chain_mode(settings) != ChainMode::TxtList)
        return;
    const int times = static_cast<int>(inputs.txt_instants.size());
    const QList<int> timed = txt_timed_positions(inputs);
    // The positions rise, so the last one needs the longest list. With three files and two times,
    // position 2 lacks a time and the run is refused; if the third file has a typed start, the
    // last position left is 1 and the list is long enough.
    if (!timed.isEmpty() && timed.back() >= times)
        throw TxtListShort(times, static_cast<int>(picked_positions(inputs).size()));
}

std::vector<ExistingOutput> existing_outputs(const RunInputs& inputs, const JobSettings& settings) {
    const OutputOptions output = read_output_options(settings);
    std::vector<ExistingOutput> existing;
    const SourceFolders folders = run_source_folders(inputs.files);
    for (const int position : picked_positions(inputs)) {
        // Only the primary path is looked up; a fallback that exists already is not reported.
        const QString out =
            plan_output_paths(inputs.files[position], inputs.outdir, folders, output).primary;
        const QFileInfo info(out);
        // A link to nothing takes the name too.
        if (info.exists() || info.isSymLink())
            existing.push_back({position, out});
    }
    return existing;
}

QString existing_outputs_text(const std::vector<ExistingOutput>& existing) {
    // The heading gives the full count even when the list is cut: twelve outputs show "12", ten
    // paths and a line of dots, while exactly ten show no dots.
    QString text = u"%1 个输出文件已存在："_s.arg(existing.size());
    for (std::size_t i = 0; i < existing.size() && i < LISTED_OUTPUTS; ++i)
        text += u"\n"_s + QDir::toNativeSeparators(existing[i].path);
    if (existing.size() > LISTED_OUTPUTS)
        text += u"\n……"_s;
    return text;
}

// Reads in a fixed order and stops at the first failure, so the user sees one problem at a time.
// Fields the mode does not use keep their defaults.
StartPlanInputs read_start_plan(const JobSettings& settings) {
    StartPlanInputs plan;
    plan.mode = read_chain_mode(settings);
    // The start and the gap are read only where they set the clocks: the window leaves them
    // unchangeable in the other modes, so they must not stop a run there.
    if (plan.mode == ChainMode::Chain || plan.mode == ChainMode::FixedStart) {
        try {
            plan.base = dtparse(settings.var_start.trimmed());
        } catch (const TimeParseError&) {
            refuse(u"起始时间格式不正确。"_s);
        }
    }
    if (plan.mode == ChainMode::Chain) {
        try {
            plan.gap_seconds = parse_gap(settings.var_gap.trimmed());
        } catch (const GapFormatError& e) {
            refuse(QString::fromUtf8(e.what()));
        }
    }
    // The outputs' creation_time is read in the footage zone, so the clock settings count in
    // every mode.
    try {
        plan.rules = read_clock_rules(settings);
    } catch (const SettingReadError& e) {
        refuse(QString::fromUtf8(e.what()));
    }
    if (plan.mode == ChainMode::TxtList) {
        const QString txt = settings.var_txt.trimmed();
        // Checked before parsing, so a missing file gets its own message instead of a read error.
        if (txt.isEmpty() || !QFileInfo(txt).isFile())
            refuse(u"已选择 TXT 模式，但未提供有效 TXT 文件。"_s);
        try {
            plan.txt_instants = parse_time_txt(txt);
        } catch (const std::exception& e) {
            refuse(u"读取 TXT 失败：%1"_s.arg(QString::fromUtf8(e.what())));
        }
    }
    return plan;
}

bool check_output_folder(const QString& outdir, const JobSettings& settings, bool accept_shared) {
    if (outdir.isEmpty())
        refuse(u"请先指定输出文件夹。"_s);
    if (has_raw_bytes(outdir))
        refuse(u"输出文件夹的名称不是 UTF-8 编码，请选择其他输出文件夹：%1"_s.arg(
            display_path(outdir)));
    // Either the caller or the setting can accept a shared folder; the hazard is then not looked
    // up, and the result is true whether or not there is one.
    accept_shared = accept_shared || settings.var_output_folder_shared;
    // A folder made here is the user's own; one that exists may have been put there for the run.
    if (!accept_shared)
        if (const QString hazard = shared_folder_hazard(outdir); !hazard.isEmpty())
            throw SharedOutputFolder(outdir, hazard);
    try {
        safe_mkdir(outdir);
    } catch (const FileError& e) {
        refuse(u"无法创建输出文件夹：%1"_s.arg(QString::fromUtf8(e.what())));
    }
    // Tested after the folder is made, since an existing folder may still refuse writes.
    if (const QString reason = folder_write_failure(outdir); !reason.isEmpty())
        refuse(u"输出文件夹无法写入：%1（%2）"_s.arg(QDir::toNativeSeparators(outdir), reason));
    return accept_shared;
}

RunInputs check_run_inputs(const QStringList& files, const JobSettings& settings,
                           bool accept_shared) {
    RunInputs inputs;
    if (files.isEmpty())
        refuse(u"请先添加要处理的视频文件。"_s);
    inputs.files = files;

    inputs.outdir = settings.var_outdir.trimmed();
    // This step may create the folder, so a refusal by a later check leaves it on disk.
    inputs.accept_shared_outdir = check_output_folder(inputs.outdir, settings, accept_shared);

    // A stamp that no subtitle file could hold is named before any file starts.
    try {
        // Called only for its exception; the style it reads is dropped.
        read_stamp_style(settings);
    } catch (const SettingReadError& e) {
        refuse(QString::fromUtf8(e.what()));
    }

    // Picks, typed starts, lengths and the overwrite choice are not set here and stay at their
    // defaults for the caller to fill in.
    const StartPlanInputs plan = read_start_plan(settings);
    inputs.base = plan.base;
    inputs.gap_seconds = plan.gap_seconds;
    inputs.txt_instants = plan.txt_instants;
    inputs.clock = plan.rules;
    return inputs;
}

void check_output_paths(const RunInputs& inputs, const JobSettings& settings) {
    QList<int> picked = picked_positions(inputs);
    OutputOptions output;
    try {
        // Files past the end of the TXT list with no typed start are left out, so a short list is
        // not reported here as a path collision; check_txt_count is the one that refuses it.
        if (read_chain_mode(settings) == ChainMode::TxtList)
            picked.removeIf([&](int i) {
                return i >= static_cast<int>(inputs.txt_instants.size()) &&
                       !has_manual_start(inputs, i);
            });
        output = read_output_options(settings);
    } catch (const SettingReadError& e) {
        refuse(QString::fromUtf8(e.what()));
    }

    QHash<QString, QString> writer_of; // output path as compared -> source
    const SourceFolders folders = run_source_folders(inputs.files);
    for (const int i : picked) {
        const QString& source = inputs.files[i];
        const OutputPaths paths = plan_output_paths(source, inputs.outdir, folders, output);
        QStringList outputs{paths.primary};
        // The fallback is reserved along with the primary, so one file's burn-in cannot land on
        // another file's output.
        if (paths.fallback && *paths.fallback != paths.primary)
            outputs << *paths.fallback;
        for (const QString& out : outputs) {
            // An MKV beside its MP4 source is fine: only its burn-in fallback would write over
            // the source, and the file refuses that fallback when it comes to it.
            if (out != paths.primary && same_file_path(out, source))
                continue;
            if (same_file_path(out, source))
                refuse(u"输出文件会覆盖源文件：\n%1\n\n请选择其他输出文件夹。"_s.arg(
                    display_path(source)));
            // Keyed by path_identity and not by the spelling of the path, so the lookup compares
            // paths in that form.
            const QString key = path_identity(out);
            const auto earlier = writer_of.constFind(key);
            if (earlier != writer_of.constEnd() && *earlier != source)
                refuse(u"以下两个文件的输出路径相同，会互相覆盖：\n%1\n%2\n\n输出：%3"_s.arg(
                    display_path(*earlier), display_path(source), QDir::toNativeSeparators(out)));
            // Reached only when the earlier writer is this same source, which means the file is
            // listed twice; the test above has already refused two different sources.
            if (earlier != writer_of.constEnd())
                refuse(u"同一个文件在列表中出现了两次：\n%1"_s.arg(display_path(source)));
            writer_of.insert(key, source);
        }
    }
}

} // namespace korvel
