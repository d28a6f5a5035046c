#pragma once

#include "batch/progress.h"

#include <QString>

#include <chrono>
#include <map>
#include <optional>
#include <vector>

namespace korvel {

// Where a file of the run stands, as the input list shows it.
enum class FileState { Waiting, Running, Done, Failed, Cancelled, NotStarted };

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
// two bars and their labels, the state of every file, and the time left. Kept from one run to
// the next until the next announcement replaces it.
class RunDisplay {
public:
    using Clock = std::chrono::steady_clock;

    RunDisplayStep handle(const ProgressMessage& message, Clock::time_point now);

    int total_percent() const { return total_percent_; }
    const QString& total_label() const { return total_label_; }
    int file_percent() const { return file_percent_; }
    const QString& file_label() const { return file_label_; }

    // The files of the run by index from 1; empty before the first announcement.
    int file_count() const { return file_total_; }
    FileState file_state(int index) const;
    int file_percent_of(int index) const;
    // A file's state as a short text for the list: "等待", "37%", "完成", "失败", "已取消",
    // "未开始".
    QString file_state_text(int index) const;

    // "剩余约 3 分 20 秒" while a run is under way and has made progress; "" otherwise.
    QString time_left(Clock::time_point now) const;
    bool running() const { return running_; }

private:
    void show_total(int percent);

    int file_total_ = 0;
    std::map<int, QString> file_names_;
    std::map<int, int> file_pcts_;
    std::map<int, FileState> states_;
    int total_percent_ = 0;
    QString total_label_ = QStringLiteral(u"总进度：0%");
    int file_percent_ = 0;
    QString file_label_ = QStringLiteral(u"当前文件：0%");
    bool running_ = false;
    Clock::time_point started_;
};

// A span of seconds as the time-left label words it: "40 秒", "3 分 20 秒", "1 小时 5 分".
QString time_left_text(long long seconds);

} // namespace korvel
