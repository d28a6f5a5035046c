#pragma once

#include "batch/run_tally.h"

#include <QString>

#include <optional>

namespace korvel {

// The closing box of a run.
struct RunBox {
    enum class Kind { Information, Error } kind = Kind::Information;
    QString title;
    QString text;
    friend bool operator==(const RunBox&, const RunBox&) = default;
};

// What one message changes in the window besides the bars and labels.
struct RunDisplayStep {
    bool run_ended = false;          // the run button comes back, the cancel button goes
    std::optional<RunBox> box;       // shown modally; the poll waits for it
    bool open_output_folder = false; // after the box, for a complete run
};

// The run as the main window shows it, fed with the run's messages on the interface thread: the
// two bars and their labels, the state of every file as a word, the time left and the closing
// box. What the run has come to is the tally's; kept from one run to the next until the next
// announcement replaces it.
class RunDisplay {
public:
    using Clock = RunTally::Clock;

    RunDisplayStep handle(const ProgressMessage& message, Clock::time_point now);

    int total_percent() const { return tally_.total_percent(); }
    QString total_label() const;
    // The bar and label of the file that reported last.
    int file_percent() const { return file_percent_; }
    const QString& file_label() const { return file_label_; }

    const RunTally& tally() const { return tally_; }
    int file_count() const { return tally_.file_count(); }
    // A file's state as a short text for the list: "等待", "37%", "完成", "失败", "已取消",
    // "未开始".
    QString file_state_text(int index) const;

    // What the last run came to ("上次处理：完成 3 个，失败 1 个，……"), once it is over; "" before.
    QString summary() const;

    // "剩余约 3 分 20 秒" while a run is under way and has made progress; "" otherwise.
    QString time_left(Clock::time_point now) const;
    bool running() const { return tally_.running(); }

private:
    void show_file(const FileProgress& file);

    RunTally tally_;
    int file_percent_ = 0;
    QString file_label_ = QStringLiteral(u"当前文件：0%");
};

// A span of seconds as the time-left label words it: "40 秒", "3 分 20 秒", "1 小时 5 分".
QString time_left_text(long long seconds);

} // namespace korvel
