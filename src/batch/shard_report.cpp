/*
 * Keeps a JSON record of what became of a plan's files, and reads such records back to tell which
 * files still need work. A process collects outcomes in a ShardReport and saves them;
 * read_shard_reports merges the reports found in the output folder, and plan_status lays the
 * result over the plan. Writer and reader meet in the file name prefix and in the JSON member
 * names, so a change to either belongs on both sides. A done outcome carries the size and
 * modification time of its output and counts only while the file on disk still matches them.
 */
#include "batch/shard_report.h"

#include "base/json_text.h"
#include "input/file_names.h"

#include <QDir>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;
using json = nlohmann::ordered_json;

namespace korvel {

namespace {

constexpr char REPORT_FORMAT[] = "korvel-stamp shard report";
constexpr int REPORT_VERSION = 1;
// Plans whose ids share this many leading characters share a name prefix, so the name only narrows
// the search; report_files compares the whole id.
constexpr qsizetype ID_IN_NAME = 12;

QString name_prefix(const QString& plan_id) {
    return u".korvel-plan-"_s + plan_id.left(ID_IN_NAME) + u'.';
}

std::optional<PlanFileState> state_of_key(const std::string& key) {
    // The inverse of plan_file_state_key, found by trying each state. A new state must join this
    // list, or every report that holds it is refused as a whole.
    for (const PlanFileState state :
         {PlanFileState::Done, PlanFileState::Failed, PlanFileState::Refused, PlanFileState::Left})
        if (plan_file_state_key(state).toStdString() == key)
            return state;
    return std::nullopt;
}

// The output's stamp under its own name: a link there is no output of a run.
std::optional<SourceStamp> output_stamp(const QString& path) {
    if (path.isEmpty() || QFileInfo(path).isSymLink())
        return std::nullopt;
    return source_stamp(path);
}

// The names are compared as exact text, so another spelling of the same path does not count as
// planned.
bool is_planned_output(const PlannedFile& file, const QString& output) {
    return !output.isEmpty() &&
           (output == file.output || (file.fallback && output == *file.fallback));
}

bool inside_folder(const QString& folder, const QString& path) {
    // Cleaning resolves ".." in the text first: with the folder "/out", "/out/../etc/a" becomes
    // "/etc/a" and is outside. The closing slash keeps "/out2/a" from passing as inside "/out".
    QString root = QDir::cleanPath(folder);
    if (!root.endsWith(u'/'))
        root += u'/';
    return QDir::cleanPath(path).startsWith(root);
}

std::string text_member(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw JsonFileError(u"缺少文本字段 %1"_s.arg(QString::fromUtf8(key)).toStdString());
    return it->get<std::string>();
}

// The output's stamp a done entry noted; nothing in a report of an older version.
std::optional<SourceStamp> stamp_members(const json& entry) {
    const auto size = entry.find("output_size");
    const auto modified = entry.find("output_modified_ns");
    if (size == entry.end() && modified == entry.end())
        return std::nullopt;
    // One member without the other is a malformed entry, not an old report, so it throws. A
    // negative size is refused, while a negative time is accepted.
    if (size == entry.end() || modified == entry.end() || !size->is_number_integer() ||
        !modified->is_number_integer() || size->get<long long>() < 0)
        throw JsonFileError("文件条目的 output_size 或 output_modified_ns 无效");
    return SourceStamp{size->get<qint64>(), modified->get<qint64>()};
}

// The files of one report; throws JsonFileError for one that is not a report of this plan.
std::vector<PlanFileStatus> report_files(const json& report, const QString& plan_id) {
    if (!report.is_object() || text_member(report, "format") != REPORT_FORMAT)
        throw JsonFileError("不是分片报告");
    // A version up to REPORT_VERSION is read and a higher one refused: with the constant at 1, a
    // report of version 2 throws.
    const auto version = report.find("version");
    if (version == report.end() || !version->is_number_integer() ||
        version->get<long long>() > REPORT_VERSION)
        throw JsonFileError("报告的格式版本无法读取");
    if (QString::fromStdString(text_member(report, "plan")) != plan_id)
        throw JsonFileError("报告属于另一个计划");
    const auto files = report.find("files");
    if (files == report.end() || !files->is_array())
        throw JsonFileError("缺少 files 数组");
    std::vector<PlanFileStatus> list;
    // One bad entry throws away the whole report; the caller merges only a list that was returned
    // complete.
    for (const json& entry : *files) {
        // The range is checked before the cast to int: 3000000000 exceeds 2147483647 and throws
        // instead of wrapping onto another file's index.
        const auto index = entry.is_object() ? entry.find("index") : entry.end();
        if (index == entry.end() || !index->is_number_integer() || index->get<long long>() < 0 ||
            index->get<long long>() > std::numeric_limits<int>::max())
            throw JsonFileError("文件条目缺少有效的 index");
        const std::optional<PlanFileState> state = state_of_key(text_member(entry, "state"));
        if (!state)
            throw JsonFileError("文件条目的 state 无法识别");
        // The values are matched to the members of PlanFileStatus by position, so their order must
        // follow its declaration.
        list.push_back({static_cast<int>(index->get<long long>()),
                        QString::fromStdString(text_member(entry, "source")),
                        QString::fromStdString(text_member(entry, "output")), *state,
                        QString::fromStdString(text_member(entry, "reason")),
                        stamp_members(entry)});
    }
    return list;
}

} // namespace

// These words are what reports store. Changing one makes reports already written with it
// unreadable.
QString plan_file_state_key(PlanFileState state) {
    switch (state) {
    case PlanFileState::Done:
        return u"done"_s;
    case PlanFileState::Failed:
        return u"failed"_s;
    case PlanFileState::Refused:
        return u"refused"_s;
    case PlanFileState::Left:
        return u"left"_s;
    }
    return {};
}

// The label tells apart the reports of one plan in one folder; two processes given the same label
// would get the same path.
QString shard_report_path(const QString& outdir, const QString& plan_id, const QString& label) {
    return QDir(outdir).filePath(name_prefix(plan_id) + label + u".json"_s);
}

ShardReport::ShardReport(QString path, QString plan_id, QString label)
    : path_(std::move(path)), plan_id_(std::move(plan_id)), label_(std::move(label)) {}

void ShardReport::record(const PlanFileStatus& status) {
    // The stamp is taken now and not in save, which rewrites every entry each time and would note
    // a later change as the finished state. Without a stamp, for a missing output say, the entry
    // stays done but done_doubt will not believe it.
    PlanFileStatus& kept = files_[status.index] = status;
    if (kept.state == PlanFileState::Done && !kept.output_stamp)
        kept.output_stamp = output_stamp(kept.output);
}

void ShardReport::save() const {
    json report;
    report["format"] = REPORT_FORMAT;
    report["version"] = REPORT_VERSION;
    report["plan"] = plan_id_.toStdString();
    report["selection"] = label_.toStdString();
    json files = json::array();
    // The map yields the entries in index order, whatever order the files finished in.
    for (const auto& [index, status] : files_) {
        json entry;
        entry["index"] = index;
        entry["source"] = status.source.toStdString();
        entry["output"] = status.output.toStdString();
        entry["state"] = plan_file_state_key(status.state).toStdString();
        entry["reason"] = status.reason.toStdString();
        // Both members are written or neither, which is the form stamp_members accepts.
        if (status.state == PlanFileState::Done && status.output_stamp) {
            entry["output_size"] = status.output_stamp->size_bytes;
            entry["output_modified_ns"] = status.output_stamp->modified_ns;
        }
        files.push_back(std::move(entry));
    }
    report["files"] = std::move(files);
    save_json_file(path_, report, Platform::Other, SaveAccess::Shared);
}

MergedReports read_shard_reports(const QString& outdir, const QString& plan_id) {
    MergedReports merged;
    // The report names begin with a dot, so on Unix the listing finds them only with QDir::Hidden.
    const QDir folder(outdir);
    // The report written last tells of a file last: a re-run under another split comes later.
    QFileInfoList reports =
        folder.entryInfoList({name_prefix(plan_id) + u"*.json"_s},
                             QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // Oldest first, because the merge below overwrites by index: if file 3 failed in a report of
    // 10:00 and is done in one of 10:05, done stays. The stable sort leaves reports of equal time
    // in name order, so the result is repeatable.
    std::stable_sort(reports.begin(), reports.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() < b.lastModified();
    });
    for (const QFileInfo& report : reports) {
        const QString path = report.filePath();
        QByteArray bytes;
        try {
            bytes = read_bounded_file(path, SHARD_REPORT_LIMIT, FileOwner::ThisUserOrRoot);
        } catch (const FileReadError& e) {
            // The text names the report and why it was not read.
            merged.problems << QString::fromUtf8(e.what());
            // An unreadable report costs only its own entries; the others are still merged.
            continue;
        }
        std::vector<PlanFileStatus> files;
        try {
            files = report_files(parse_json_file_text(bytes), plan_id);
        } catch (const JsonFileError& e) {
            merged.problems << u"无法读取分片报告 %1：%2"_s.arg(QDir::toNativeSeparators(path),
                                                                QString::fromUtf8(e.what()));
            continue;
        }
        for (const PlanFileStatus& status : files)
            merged.files[status.index] = status;
    }
    return merged;
}

// QFileInfo::isFile follows links, so a link to a regular file counts here, while output_stamp
// gives nothing for it.
bool output_in_place(const QString& output) {
    return !output.isEmpty() && QFileInfo(output).isFile();
}

QString done_doubt(const RunPlan& plan, const PlannedFile& file, const PlanFileStatus& reported) {
    const QString& output = reported.output;
    const QString shown = QDir::toNativeSeparators(output);
    // The name is checked before the disk is asked, so a path foreign to the plan is never
    // examined.
    if (!is_planned_output(file, output) || !inside_folder(plan.outdir, output))
        return u"报告中的输出文件不是计划给这个文件的输出，不予采信：%1"_s.arg(shown);
    const std::optional<SourceStamp> now = output_stamp(output);
    if (!now) {
        const QFileInfo info(output);
        // QFileInfo::exists is false for a link whose target is gone; asking isSymLink too reports
        // that as not a regular file instead of as missing.
        return (info.exists() || info.isSymLink() ? u"输出文件不是普通文件：%1"_s
                                                  : u"输出文件已不存在：%1"_s)
            .arg(shown);
    }
    if (!reported.output_stamp)
        return u"报告没有记下输出文件完成时的大小和修改时间（旧版本的报告），需要重新处理：%1"_s
            .arg(shown);
    if (*now != *reported.output_stamp)
        return u"输出文件在完成之后已改变（大小或修改时间不同）：%1"_s.arg(shown);
    return {};
}

// The plan leads: reported indexes it does not have are dropped, and a file without a report stays
// Left with an empty reason.
std::vector<PlanFileStatus> plan_status(const RunPlan& plan, const MergedReports& reports) {
    std::vector<PlanFileStatus> list;
    list.reserve(plan.files.size());
    for (const PlannedFile& file : plan.files) {
        PlanFileStatus status{file.index,  display_path(file.source),
                              file.output, PlanFileState::Left,
                              QString(),   std::nullopt};
        if (const auto known = reports.files.find(file.index); known != reports.files.end()) {
            const PlanFileStatus& reported = known->second;
            status.state = reported.state;
            status.reason = reported.reason;
            // The fallback name may replace the plan's first choice; an unplanned name is not
            // taken over.
            if (is_planned_output(file, reported.output))
                status.output = reported.output;
            if (status.state == PlanFileState::Done) {
                // For a done file the doubt replaces the reported reason. If the report noted 900
                // bytes and the output now has 500, the file becomes Left with that text and no
                // stamp; without doubt the reason is empty and the stamp is kept.
                status.reason = done_doubt(plan, file, reported);
                if (!status.reason.isEmpty())
                    status.state = PlanFileState::Left;
                else
                    status.output_stamp = reported.output_stamp;
            }
        }
        list.push_back(std::move(status));
    }
    return list;
}

} // namespace korvel
