#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// What the media benchmarks share: running a program to its end and making their test clips.
namespace korvel::bench {

// Runs the program to its end, its output discarded and its messages passed on; whether it exited
// normally with 0.
bool run_program(const QString& program, const QStringList& args);

// The same, ending this process with a word when the program fails.
void run_or_die(const QString& program, const QStringList& args);

// An H.264/AAC MP4 of the test pattern and a tone at `size` ("1280x720"), 25 pictures a second,
// made once: an existing file is kept.
void make_clip(const QString& path, const QString& size, int seconds);

// The folder of the clips: $KORVEL_BENCH_CLIPS, kept from run to run, or a new temporary folder
// that `temporary` removes when it goes.
QString choose_clip_folder(std::unique_ptr<QTemporaryDir>& temporary);

// The folder choose_clip_folder chose ("" before it), and a path in it.
QString clip_folder();
QString clip_path(const QString& name);

// The folder `name` in the clip folder, emptied of an earlier iteration's outputs (made when
// missing).
QString empty_clip_folder(const QString& name);

// The console report in plain text (the figures get quoted), plus each benchmark's median kept
// for the ratios; a single repetition has no aggregates, and its one time stands for the median.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    std::map<std::string, double> medians;
};

} // namespace korvel::bench
