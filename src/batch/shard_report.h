#pragma once

#include "batch/run_plan.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace korvel {

// What became of one file of a plan. Left: neither done nor reported, or done but its output is
// gone.
enum class PlanFileState { Done, Failed, Refused, Left };

// "done", "failed", "refused", "left".
QString plan_file_state_key(PlanFileState state);

struct PlanFileStatus {
    int index = 0;
    QString source;
    QString output;
    PlanFileState state = PlanFileState::Left;
    QString reason;
    // A done file's output as it was when the file was done: a later run trusts the report only
    // while the output is the same.
    std::optional<SourceStamp> output_stamp;
    friend bool operator==(const PlanFileStatus&, const PlanFileStatus&) = default;
};

// Reports are small: one line or so per file.
inline constexpr ReadLimit SHARD_REPORT_LIMIT{u"分片报告", 64 * MEBIBYTE};

// ".korvel-plan-<first 12 hex of the plan's id>.<label>.json", in the plan's output folder.
QString shard_report_path(const QString& outdir, const QString& plan_id, const QString& label);

// One process's report of the files of a plan it finished, written whole through a temporary
// file after every file, so that a process killed midway leaves what it finished.
class ShardReport {
public:
    ShardReport(QString path, QString plan_id, QString label);
    // Puts the file's outcome in place of an earlier one of the same index. A done file without
    // its output's stamp gets the stamp the output has now.
    void record(const PlanFileStatus& status);
    // Throws JsonFileError.
    void save() const;
    const std::map<int, PlanFileStatus>& files() const { return files_; }

private:
    QString path_;
    QString plan_id_;
    QString label_;
    std::map<int, PlanFileStatus> files_;
};

// Every report of the plan in its output folder, merged by index: the report written last that
// names a file tells. Only reports that are regular files of this user (or root) count: others
// may write to a shared output folder. Reports that cannot be read or are not trusted are named
// in `problems` and left out.
struct MergedReports {
    std::map<int, PlanFileStatus> files;
    QStringList problems;
};
MergedReports read_shard_reports(const QString& outdir, const QString& plan_id);

// Why a report of the file as done is not to be believed, "" when it is: the output it names must
// be one of the plan's names for the file inside the plan's output folder, and a regular file of
// the size and modification time the report noted when the file was done (a report of an older
// version, without them, is not believed: the file is run again).
QString done_doubt(const RunPlan& plan, const PlannedFile& file, const PlanFileStatus& reported);

// Every file of the plan in plan order with what the reports say of it; a file reported done
// whose report is not believed (done_doubt) is left again, with the doubt as its reason.
std::vector<PlanFileStatus> plan_status(const RunPlan& plan, const MergedReports& reports);

// Whether a reported output is in place (a regular file).
bool output_in_place(const QString& output);

} // namespace korvel
