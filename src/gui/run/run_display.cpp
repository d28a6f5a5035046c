/*
 * Turns a run's messages into the Chinese texts and the closing box that the window shows. Each
 * message goes through handle(), which feeds the tally and reports what the window must do beyond
 * refreshing its labels. The label functions keep nothing of their own: they read the tally when
 * called, so they tell the state after the last message handled. The warnings are worded twice,
 * per file for its row and per kind for the closing box.
 */
#include "gui/run/run_display.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel {

RunDisplayStep RunDisplay::handle(const ProgressMessage& message, Clock::time_point now) {
    // The tally comes first: closing_box() takes its summary and warnings from it, so they must
    // already count this message.
    tally_.add(message, now);
    RunDisplayStep step;
    step.run_ended = ends_run(message);
    step.open_output_folder = std::holds_alternative<RunDone>(message);
    step.box = closing_box(message);
    return step;
}

std::optional<RunBox> RunDisplay::closing_box(const ProgressMessage& message) const {
    std::optional<RunBox> box;
    if (std::holds_alternative<RunDone>(message)) {
        box = RunBox{RunBox::Kind::Information, u"完成"_s, u"全部处理完成！"_s};
    } else if (const auto* error = std::get_if<RunError>(&message)) {
        box = RunBox{RunBox::Kind::Error, u"错误"_s,
                     error->text.isEmpty() ? u"处理失败"_s : error->text};
    } else if (std::holds_alternative<RunFailed>(message)) {
        box = RunBox{RunBox::Kind::Error, u"处理未全部完成"_s, tally_.summary_text()};
    } else if (std::holds_alternative<RunCanceled>(message)) {
        box = RunBox{RunBox::Kind::Information, u"已取消"_s, u"处理已被用户取消。"_s};
    }
    // The run's warnings come with its end, never one box a file while it runs.
    if (const QString warnings = warnings_text(); box && !warnings.isEmpty()) {
        // Only an Information box is raised to Warning; an Error box stays one and just gains the
        // text.
        if (box->kind == RunBox::Kind::Information)
            box->kind = RunBox::Kind::Warning;
        // Leaves exactly one blank line before the warnings, whether or not the text already ends
        // its last line.
        if (!box->text.endsWith(u'\n'))
            box->text += u'\n';
        box->text += u'\n' + warnings;
    }
    return box;
}

QStringList RunDisplay::file_warning_texts(int index) const {
    QStringList texts;
    for (const RunWarning& warning : tally_.file_warnings(index))
        texts << warning.text;
    return texts;
}

QString RunDisplay::warnings_text() const {
    // Enough names to recognise the files by; the rows tell the rest.
    constexpr std::size_t NAMED = 10;
    QString text;
    for (const auto& [kind, files] : tally_.warned_files()) {
        QStringList names;
        for (std::size_t i = 0; i < files.size() && i < NAMED; ++i)
            names << tally_.file_name(files[i]);
        // The names go in last: a file name holding "%2" would be taken for a place marker by a
        // later arg().
        QString line = u"%1（%2 个文件）：%3"_s.arg(warning_kind_text(kind))
                           .arg(files.size())
                           .arg(names.join(u"、"_s));
        // With 12 files the line counts 12, names ten and ends in "等"; with exactly 10 it names
        // them all.
        if (files.size() > NAMED)
            line += u" 等"_s;
        text += line + u'\n';
    }
    // The heading is added only to real lines, since closing_box() tells by an empty text that
    // there were no warnings.
    return text.isEmpty() ? text : u"警告：\n"_s + text;
}

QString warning_kind_text(WarningKind kind) {
    switch (kind) {
    case WarningKind::TurnedPictureBurnedIn:
        return u"画面带有旋转，MKV 内封无法保持画面方向，已改为硬字幕输出"_s;
    case WarningKind::StampPlacement:
        return u"时间戳超出画面，已移入画面内或超出部分不显示"_s;
    case WarningKind::MuxedByFfmpeg:
        return u"无法在程序内封装为 MKV，已改用 ffmpeg 封装"_s;
    case WarningKind::MkvFellBackToBurnIn:
        return u"MKV 内封失败，已自动回退为硬字幕输出"_s;
    case WarningKind::FontNotEmbedded:
        return u"输出未嵌入字体"_s;
    case WarningKind::FontUnreadable:
        return u"硬字幕无法使用所选字体，已改用别的字体"_s;
    case WarningKind::CreationTimeLeftOut:
        return u"输出文件不写 creation_time"_s;
    }
    return {};
}

QString RunDisplay::summary() const {
    if (tally_.running() || tally_.file_count() == 0)
        return {};
    return u"上次处理："_s + tally_.summary_line();
}

QString RunDisplay::total_label() const {
    return u"总进度：%1%"_s.arg(tally_.total_percent());
}

QString RunDisplay::run_label() const {
    const int count = tally_.file_count();
    if (count == 0)
        return {};
    int running = 0;
    // The tally numbers files from 1, so the last index is the count itself.
    for (int index = 1; index <= count; ++index)
        running += tally_.file_state(index) == FileState::Running ? 1 : 0;
    const RunCounts counts = tally_.counts();
    QString label = u"%1/%2 完成"_s.arg(counts.done).arg(count);
    if (counts.failed > 0)
        label += u"，%1 个失败"_s.arg(counts.failed);
    if (running > 0)
        label += u"，%1 个进行中"_s.arg(running);
    return label;
}

QString RunDisplay::file_state_text(int index) const {
    switch (tally_.file_state(index)) {
    case FileState::Waiting:
        return u"等待"_s;
    case FileState::Running:
        return u"处理中 %1%"_s.arg(tally_.file_percent(index));
    case FileState::Done:
        return u"完成"_s;
    case FileState::Failed:
        return u"失败"_s;
    case FileState::Cancelled:
        return u"已取消"_s;
    case FileState::NotStarted:
        return u"未开始"_s;
    }
    return {};
}

QString RunDisplay::time_left(Clock::time_point now) const {
    const std::optional<long long> seconds = tally_.seconds_left(now);
    return seconds ? u"剩余约 "_s + time_left_text(*seconds) : QString();
}

QString time_left_text(long long seconds) {
    // An estimate below zero reads as "0 秒".
    seconds = std::max(seconds, 0LL);
    if (seconds < 60)
        return u"%1 秒"_s.arg(seconds);
    if (seconds < 3600)
        return u"%1 分 %2 秒"_s.arg(seconds / 60).arg(seconds % 60);
    // Evaluated left to right: 3959 gives 1 hour, then 359 / 60 = 5 minutes; the 59 seconds left
    // over are dropped.
    return u"%1 小时 %2 分"_s.arg(seconds / 3600).arg(seconds % 3600 / 60);
}

} // namespace korvel
