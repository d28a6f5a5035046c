/*
 * Lists the start, end and length of each given video as a table or as JSON lines, without
 * processing the videos. Inputs are collected, the start settings are read, the files are probed
 * by a few readers at once, and plan_starts turns the facts into rows. The printers join row i
 * with file i, so the rows must stay in the order of the files read. Settings that cannot be used
 * end the command before a file is probed.
 */
#include "cli/cli.h"
#include "cli/settings_options.h"
#include "cli/text_table.h"

#include "batch/file_facts.h"
#include "batch/run_checks.h"
#include "input/file_names.h"
#include "input/input_rules.h"
#include "timetext/start_times.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace korvel::cli {

namespace {

// Reading a file is mostly waiting for the disk: a few at once, however many cores.
constexpr int MAX_READERS = 8;

// "2024-05-13 08:30:00" with its offset when it has one; the microseconds only when there are
// any.
QString shown_instant(const Instant& instant) {
    QString text = instant_text(instant);
    // Relies on the fraction standing right after the 19 characters of date and time: the 7
    // removed are the point and six digits, and an offset behind them stays.
    if (instant.microsecond == 0)
        text.remove(19, 7);
    return text;
}

// A span of microseconds as [-]H:MM:SS, with the milliseconds when there are any.
QString shown_span(long long span_us) {
    // Rounds the absolute value to the nearest millisecond and puts the sign back as text. For
    // -3,723,500,000 µs, ms is 3,723,500, giving 1 hour, 62 % 60 = 2 minutes, 3 seconds and a rest
    // of 500: "-1:02:03.500".
    const long long ms = (std::llabs(span_us) + 500) / 1000;
    QString text = u"%1%2:%3:%4"_s.arg(span_us < 0 ? u"-"_s : QString())
                       .arg(ms / 3'600'000)
                       .arg(ms / 60'000 % 60, 2, 10, QChar(u'0'))
                       .arg(ms / 1000 % 60, 2, 10, QChar(u'0'));
    if (ms % 1000 != 0)
        text += u".%1"_s.arg(ms % 1000, 3, 10, QChar(u'0'));
    return text;
}

QString shown_gap(const std::optional<long long>& gap_us) {
    // An unknown gap leaves the cell empty, while a gap of zero is shown as "+0:00:00". A negative
    // gap already has its sign from shown_span and is marked as an overlap.
    if (!gap_us)
        return {};
    if (*gap_us < 0)
        return shown_span(*gap_us) + u" 重叠"_s;
    return u"+"_s + shown_span(*gap_us);
}

QString shown_duration(const std::optional<double>& duration) {
    // Infinite and NaN durations have no integer value, so they are dropped before the conversion
    // to microseconds.
    if (!duration || !std::isfinite(*duration))
        return {};
    return shown_span(duration_microseconds(*duration));
}

nlohmann::ordered_json text_or_null(const QString& text) {
    return text.isEmpty() ? nlohmann::ordered_json(nullptr)
                          : nlohmann::ordered_json(text.toStdString());
}

nlohmann::ordered_json instant_or_null(const std::optional<Instant>& instant) {
    return instant ? nlohmann::ordered_json(instant_text(*instant).toStdString())
                   : nlohmann::ordered_json(nullptr);
}

void print_json(QTextStream& out, const std::vector<ReadFile>& read,
                const std::vector<StartRow>& rows) {
    // One object goes out per row. ordered_json keeps the order of insertion, so the order of
    // these assignments is the order of the keys in the output.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FileFacts& facts = read[i].facts;
        nlohmann::ordered_json object;
        object["file"] = display_path(facts.path).toStdString();
        object["start"] = instant_or_null(rows[i].start);
        object["end"] = instant_or_null(rows[i].end);
        // JSON has no number for NaN or infinity; such a duration becomes null, just like an
        // unknown one.
        object["duration"] = facts.duration && std::isfinite(*facts.duration)
                                 ? nlohmann::ordered_json(*facts.duration)
                                 : nlohmann::ordered_json(nullptr);
        object["source"] = start_source_key(rows[i].source).toStdString();
        object["note"] = text_or_null(rows[i].note);
        object["rate"] = rows[i].rate;
        out << json_line(object) << u'\n';
    }
}

void print_table(QTextStream& out, const std::vector<ReadFile>& read,
                 const std::vector<StartRow>& rows) {
    // The rate has its column only when a file's clock runs faster or slower than the video.
    const bool rated =
        std::any_of(rows.begin(), rows.end(), [](const StartRow& row) { return row.rate != 1.0; });
    QStringList titles{u"文件"_s, u"时长"_s, u"起始"_s, u"来源"_s, u"结束"_s, u"间隔"_s, u"备注"_s};
    // Index 5 puts the rate between end and gap. The cells below are inserted at the same index
    // under the same condition; changing one without the other would shift values under the wrong
    // titles.
    if (rated)
        titles.insert(5, u"速率"_s);
    TextTable table(titles);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const StartRow& row = rows[i];
        QStringList cells{display_path(read[i].facts.path),
                          shown_duration(read[i].facts.duration),
                          row.start ? shown_instant(*row.start) : u"—"_s,
                          start_source_text(row.source),
                          row.end ? shown_instant(*row.end) : QString(),
                          shown_gap(row.gap_us),
                          row.note};
        if (rated)
            cells.insert(5, row.rate != 1.0 ? clock_rate_text(row.rate) : QString());
        table.add_row(cells);
    }
    out << table.text();
}

} // namespace

int cmd_times(Context& context, const QStringList& arguments) {
    QStringList options = arguments;
    Settings settings;
    take_settings_options(options, settings);
    const bool json = take_flag(options, u"--json"_s);
    const QStringList args = positional_args(options);
    if (args.isEmpty())
        throw UsageError("times needs at least one video file or folder");

    CollectedInputs collected;
    try {
        collected = collect_inputs(args);
    } catch (const FolderListError& e) {
        return report_failure(context, QString::fromUtf8(e.what()));
    }
    if (!collected.skipped.isEmpty()) {
        context.err << u"以下 %1 个输入不会被处理：\n"_s.arg(collected.skipped.size());
        for (const QString& line : collected.skipped)
            context.err << u"  "_s << line << u'\n';
        // Puts the list of skipped inputs out before the slower probing of the files begins.
        context.err.flush();
    }

    StartPlanInputs plan;
    try {
        plan = read_start_plan(settings.snapshot());
    } catch (const RunRefused& e) {
        context.err << QString::fromUtf8(e.what()) << u'\n';
        return EXIT_USAGE;
    }

    const ToolPair tools = find_ffmpeg(system_tool_search(context.location));
    // The lower bound keeps at least one reader. A machine with 4 threads gets 4 readers, one with
    // 32 gets 8.
    const int readers = std::clamp(QThread::idealThreadCount(), 1, MAX_READERS);
    const std::vector<ReadFile> read = read_files(tools.ffprobe, collected.files, readers);
    // plan_starts takes bare facts, so they are copied out in the order of `read`; that order lets
    // the printers match rows to files by index.
    std::vector<FileFacts> facts;
    facts.reserve(read.size());
    for (const ReadFile& file : read)
        facts.push_back(file.facts);
    std::vector<StartRow> rows;
    try {
        rows = plan_starts(facts, plan);
    } catch (const std::exception& e) {
        return report_failure(context, QString::fromUtf8(e.what()));
    }

    // Without rows the JSON form prints nothing, and the table is left out entirely so that no
    // lone header appears.
    if (json)
        print_json(context.out, read, rows);
    else if (!rows.empty())
        print_table(context.out, read, rows);
    // Skipped inputs make the command fail even though the rows of the other files have been
    // printed.
    return collected.skipped.isEmpty() ? EXIT_OK : EXIT_FAILED;
}

} // namespace korvel::cli
