#include "batch/run_checks.h"

#include "base/file_system.h"
#include "base/job_options.h"
#include "batch/output_plan.h"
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

[[noreturn]] void refuse(const QString& text) {
    throw RunRefused(text.toStdString());
}

} // namespace

RunInputs check_run_inputs(const QStringList& files, const JobSettings& settings) {
    RunInputs inputs;
    if (files.isEmpty())
        refuse(u"请先添加要处理的视频文件。"_s);
    inputs.files = files;

    inputs.outdir = settings.var_outdir.trimmed();
    if (inputs.outdir.isEmpty())
        refuse(u"请先指定输出文件夹。"_s);
    try {
        safe_mkdir(inputs.outdir);
    } catch (const FileError& e) {
        refuse(u"无法创建输出文件夹：%1"_s.arg(QString::fromUtf8(e.what())));
    }
    if (const QString reason = folder_write_failure(inputs.outdir); !reason.isEmpty())
        refuse(
            u"输出文件夹无法写入：%1（%2）"_s.arg(QDir::toNativeSeparators(inputs.outdir), reason));

    try {
        inputs.base = dtparse(settings.var_start.trimmed());
    } catch (const TimeParseError&) {
        refuse(u"起始时间格式不正确。"_s);
    }

    try {
        inputs.gap_seconds = parse_gap(settings.var_gap.trimmed());
    } catch (const GapFormatError& e) {
        refuse(QString::fromUtf8(e.what()));
    }

    ChainMode mode = ChainMode::Chain;
    try {
        mode = read_chain_mode(settings);
    } catch (const SettingReadError& e) {
        refuse(QString::fromUtf8(e.what()));
    }
    if (mode == ChainMode::TxtList) {
        const QString txt = settings.var_txt.trimmed();
        if (txt.isEmpty() || !QFileInfo(txt).isFile())
            refuse(u"已选择 TXT 模式，但未提供有效 TXT 文件。"_s);
        try {
            inputs.txt_instants = parse_time_txt(txt);
        } catch (const std::exception& e) {
            refuse(u"读取 TXT 失败：%1"_s.arg(QString::fromUtf8(e.what())));
        }
    }
    return inputs;
}

void check_output_paths(const RunInputs& inputs, const JobSettings& settings) {
    qsizetype count = inputs.files.size();
    OutputOptions output;
    try {
        if (read_chain_mode(settings) == ChainMode::TxtList)
            count = std::min<qsizetype>(count, static_cast<qsizetype>(inputs.txt_instants.size()));
        output = read_output_options(settings);
    } catch (const SettingReadError& e) {
        refuse(QString::fromUtf8(e.what()));
    }

    QHash<QString, QString> writer_of; // output path as compared -> source
    for (qsizetype i = 0; i < count; ++i) {
        const QString& source = inputs.files[i];
        const OutputPaths paths = plan_output_paths(source, inputs.outdir, inputs.files, output);
        QStringList outputs{paths.primary};
        if (paths.fallback && *paths.fallback != paths.primary)
            outputs << *paths.fallback;
        for (const QString& out : outputs) {
            // An MKV beside its MP4 source is fine: only its burn-in fallback would write over
            // the source, and the file refuses that fallback when it comes to it.
            if (out != paths.primary && same_file_path(out, source))
                continue;
            if (same_file_path(out, source))
                refuse(u"输出文件会覆盖源文件：\n%1\n\n请选择其他输出文件夹。"_s.arg(
                    QDir::toNativeSeparators(source)));
            const QString key = path_identity(out);
            const auto earlier = writer_of.constFind(key);
            if (earlier != writer_of.constEnd() && *earlier != source)
                refuse(u"以下两个文件的输出路径相同，会互相覆盖：\n%1\n%2\n\n输出：%3"_s.arg(
                    QDir::toNativeSeparators(*earlier), QDir::toNativeSeparators(source),
                    QDir::toNativeSeparators(out)));
            if (earlier != writer_of.constEnd())
                refuse(
                    u"同一个文件在列表中出现了两次：\n%1"_s.arg(QDir::toNativeSeparators(source)));
            writer_of.insert(key, source);
        }
    }
}

} // namespace korvel
