#pragma once

#include "batch/run_tally.h"

#include <QString>

#include <optional>

namespace korvel {

// The closing box of a run.
struct RunBox {
    enum class Kind { Information, Warning, Error } kind = Kind::Information;
    QString title;
    QString text;
    friend bool operator==(const RunBox&, const RunBox&) = default;
};

// What one message changes in the window besides the bars and labels.
struct RunDisplayStep {
    bool run_ended = false;          // the run button comes back, the cancel button goes
    std::optional<RunBox> box;       // shown modally; later messages wait for it
    bool open_output_folder = false; // after the box, for a complete run
};

// The run as the main window shows it, fed with the run's messages on the interface thread: the
// total bar and its label, the run as a whole in a line, the state of every file (the files run
// side by side, so each shows its own percentage in the list), the time left and the closing
// box. The files' warnings show in their rows and, once per kind with the files, in the closing
// box. What the run has come to is the tally's; kept from one run to the next until the next
// announcement replaces it.
class RunDisplay {
public:
    using Clock = RunTally::Clock;

    RunDisplayStep handle(const ProgressMessage& message, Clock::time_point now);

    int total_percent() const { return tally_.total_percent(); }
    QString total_label() const;
    // "3/12 完成，2 个进行中" (and "，1 个失败" once one has); "" before the first run.
    QString run_label() const;

    const RunTally& tally() const { return tally_; }
    int file_count() const { return tally_.file_count(); }
    // A file's state as a short text for the list: "等待", "处理中 37%", "完成", "失败",
    // "已取消", "未开始".
    QString file_state_text(int index) const;
    // The texts of the warnings the file was given, in the order they came.
    QStringList file_warning_texts(int index) const;
    // The run's warnings, each kind once with the files it concerns; "" when there were none.
    QString warnings_text() const;

    // What the last run came to ("上次处理：完成 3 个，失败 1 个，……"), once it is over; "" before.
    QString summary() const;

    // "剩余约 3 分 20 秒" while a run is under way and has made progress; "" otherwise.
    QString time_left(Clock::time_point now) const;
    bool running() const { return tally_.running(); }

private:
    // The closing box for a run's last message; none for the others.
    std::optional<RunBox> closing_box(const ProgressMessage& message) const;

    RunTally tally_;
};

// What a kind of warning did, as the run's summary names it.
QString warning_kind_text(WarningKind kind);

// A span of seconds as the time-left label words it: "40 秒", "3 分 20 秒", "1 小时 5 分".
QString time_left_text(long long seconds);

} // namespace korvel
