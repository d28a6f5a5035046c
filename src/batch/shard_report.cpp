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
constexpr qsizetype ID_IN_NAME = 12;

QString name_prefix(const QString& plan_id) {
    return u".korvel-plan-"_s + plan_id.left(ID_IN_NAME) + u'.';
}

std::optional<PlanFileState> state_of_key(const std::string& key) {
    for (const PlanFileState state :
         {PlanFileState::Done, PlanFileState::Failed, PlanFileState::Refused, PlanFileState::Left})
        if (plan_file_state_key(state).toStdString() == key)
            return state;
    return std::nullopt;
}

std::string text_member(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw JsonFileError(u"缺少文本字段 %1"_s.arg(QString::fromUtf8(key)).toStdString());
    return it->get<std::string>();
}

// The files of one report; throws JsonFileError for one that is not a report of this plan.
std::vector<PlanFileStatus> report_files(const json& report, const QString& plan_id) {
    if (!report.is_object() || text_member(report, "format") != REPORT_FORMAT)
        throw JsonFileError("不是分片报告");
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
    for (const json& entry : *files) {
        const auto index = entry.is_object() ? entry.find("index") : entry.end();
        if (index == entry.end() || !index->is_number_integer() || index->get<long long>() < 0 ||
            index->get<long long>() > std::numeric_limits<int>::max())
            throw JsonFileError("文件条目缺少有效的 index");
        const std::optional<PlanFileState> state = state_of_key(text_member(entry, "state"));
        if (!state)
            throw JsonFileError("文件条目的 state 无法识别");
        list.push_back({static_cast<int>(index->get<long long>()),
                        QString::fromStdString(text_member(entry, "source")),
                        QString::fromStdString(text_member(entry, "output")), *state,
                        QString::fromStdString(text_member(entry, "reason"))});
    }
    return list;
}

} // namespace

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

QString shard_report_path(const QString& outdir, const QString& plan_id, const QString& label) {
    return QDir(outdir).filePath(name_prefix(plan_id) + label + u".json"_s);
}

ShardReport::ShardReport(QString path, QString plan_id, QString label)
    : path_(std::move(path)), plan_id_(std::move(plan_id)), label_(std::move(label)) {}

void ShardReport::record(const PlanFileStatus& status) {
    files_[status.index] = status;
}

void ShardReport::save() const {
    json report;
    report["format"] = REPORT_FORMAT;
    report["version"] = REPORT_VERSION;
    report["plan"] = plan_id_.toStdString();
    report["selection"] = label_.toStdString();
    json files = json::array();
    for (const auto& [index, status] : files_) {
        json entry;
        entry["index"] = index;
        entry["source"] = status.source.toStdString();
        entry["output"] = status.output.toStdString();
        entry["state"] = plan_file_state_key(status.state).toStdString();
        entry["reason"] = status.reason.toStdString();
        files.push_back(std::move(entry));
    }
    report["files"] = std::move(files);
    save_json_file(path_, report, Platform::Other, SaveAccess::Shared);
}

MergedReports read_shard_reports(const QString& outdir, const QString& plan_id) {
    MergedReports merged;
    const QDir folder(outdir);
    // The report written last tells of a file last: a re-run under another split comes later.
    QFileInfoList reports =
        folder.entryInfoList({name_prefix(plan_id) + u"*.json"_s},
                             QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    std::stable_sort(reports.begin(), reports.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() < b.lastModified();
    });
    for (const QFileInfo& report : reports) {
        const QString path = report.filePath();
        std::vector<PlanFileStatus> files;
        try {
            files = report_files(read_json_file(path, SHARD_REPORT_LIMIT), plan_id);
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

bool output_in_place(const QString& output) {
    return !output.isEmpty() && QFileInfo(output).isFile();
}

std::vector<PlanFileStatus> plan_status(const RunPlan& plan, const MergedReports& reports) {
    std::vector<PlanFileStatus> list;
    list.reserve(plan.files.size());
    for (const PlannedFile& file : plan.files) {
        PlanFileStatus status{file.index, display_path(file.source), file.output,
                              PlanFileState::Left, QString()};
        if (const auto known = reports.files.find(file.index); known != reports.files.end()) {
            status.state = known->second.state;
            status.reason = known->second.reason;
            if (!known->second.output.isEmpty())
                status.output = known->second.output;
            if (status.state == PlanFileState::Done && !output_in_place(status.output)) {
                status.state = PlanFileState::Left;
                status.reason =
                    u"输出文件已不存在：%1"_s.arg(QDir::toNativeSeparators(status.output));
            }
        }
        list.push_back(std::move(status));
    }
    return list;
}

} // namespace korvel
