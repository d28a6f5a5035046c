/*
 * Turns the settings into the inputs of the start plan and formats the plan's instants, durations
 * and gaps as cell text. table_plan_inputs reads the mode first, because the mode decides which
 * other settings are parsed. The first one that does not read ends the work with its text in
 * `problem` and `inputs` left empty. The three text functions keep no state.
 */
#include "gui/file_table_plan.h"

#include "base/job_options.h"
#include "timetext/dtparse.h"
#include "timetext/gap.h"
#include "timetext/time_txt.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// Expects a total that is not negative. The hours are padded to two digits but not cut: 3725 gives
// "01:02:05", 360000 gives "100:00:00".
QString clock_text(long long total_s) {
    return u"%1:%2:%3"_s.arg(total_s / 3600, 2, 10, QChar(u'0'))
        .arg(total_s / 60 % 60, 2, 10, QChar(u'0'))
        .arg(total_s % 60, 2, 10, QChar(u'0'));
}

} // namespace

TablePlanInputs table_plan_inputs(const JobSettings& settings) {
    TablePlanInputs read;
    StartPlanInputs inputs;
    try {
        inputs.mode = read_chain_mode(settings);
    } catch (const SettingReadError& e) {
        read.problem = QString::fromUtf8(e.what());
        return read;
    }
    if (inputs.mode == ChainMode::Chain || inputs.mode == ChainMode::FixedStart) {
        try {
            inputs.base = dtparse(settings.var_start.trimmed());
        } catch (const TimeParseError&) {
            read.problem = u"起始时间格式不正确。"_s;
            return read;
        }
    }
    if (inputs.mode == ChainMode::Chain) {
        try {
            inputs.gap_seconds = parse_gap(settings.var_gap.trimmed());
        } catch (const GapFormatError& e) {
            read.problem = QString::fromUtf8(e.what());
            return read;
        }
    }
    if (inputs.mode == ChainMode::TxtList) {
        const QString txt = settings.var_txt.trimmed();
        if (txt.isEmpty() || !QFileInfo(txt).isFile()) {
            read.problem = u"已选择 TXT 模式，但未提供有效 TXT 文件。"_s;
            return read;
        }
        try {
            inputs.txt_instants = parse_time_txt(txt);
        } catch (const std::exception& e) {
            read.problem = u"读取 TXT 失败：%1"_s.arg(QString::fromUtf8(e.what()));
            return read;
        }
    }
    try {
        inputs.rules = read_clock_rules(settings);
    } catch (const SettingReadError& e) {
        // Only the file-time mode reads the files' clocks; the others keep the default rules,
        // but every mode's clock runs at the rate.
        const std::optional<std::optional<double>> rate = parse_clock_rate(settings.var_clock_rate);
        // `rate` is empty when its text does not read; a rate that reads replaces the one in the
        // default rules.
        if (inputs.mode == ChainMode::FileTime || !rate) {
            read.problem = QString::fromUtf8(e.what());
            return read;
        }
        inputs.rules.clock_rate = *rate;
    }
    read.inputs = std::move(inputs);
    return read;
}

QString table_instant_text(const Instant& instant) {
    QString text = instant_seconds_text(instant);
    // Whole milliseconds only: 999 microseconds add nothing, 250000 add ".250".
    if (const int ms = instant.microsecond / 1000; ms != 0)
        text += u".%1"_s.arg(ms, 3, 10, QChar(u'0'));
    if (instant.utc_offset_seconds) {
        const int offset = *instant.utc_offset_seconds;
        // The sign is written apart, so the division works on the size: -12600 seconds give 210
        // minutes, shown as "-03:30".
        const int minutes = std::abs(offset) / 60;
        text += u" %1%2:%3"_s.arg(QChar(offset < 0 ? u'-' : u'+'))
                    .arg(minutes / 60, 2, 10, QChar(u'0'))
                    .arg(minutes % 60, 2, 10, QChar(u'0'));
    }
    return text;
}

QString table_duration_text(double seconds) {
    // Rounding comes before the split, so that a carry reaches the minutes: 59.96 s becomes 600
    // tenths, "00:01:00". A negative length counts as 0.
    const long long tenths = std::llround(std::max(seconds, 0.0) * 10);
    QString text = clock_text(tenths / 10);
    if (tenths % 10 != 0)
        text += u".%1"_s.arg(tenths % 10);
    return text;
}

QString table_gap_text(long long gap_us) {
    // The sign is tested on the microseconds, so even an overlap that rounds to zero keeps its
    // word.
    const QString span = table_duration_text(static_cast<double>(std::llabs(gap_us)) / 1e6);
    return gap_us < 0 ? u"重叠 "_s + span : span;
}

} // namespace korvel
