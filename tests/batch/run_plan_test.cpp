/*
 * Checks how a batch run is written down as a plan, split into parts and accounted for afterwards.
 * The RunPlan tests turn a sample plan into text and back, then damage single fields and expect a
 * PlanError that names the trouble. The ShardChoice tests derive from options and environment
 * variables which file indexes a task takes and how its report is labelled. The ShardReport tests
 * save reports in a temporary folder, merge them with read_shard_reports and let plan_status hold
 * the result against the plan and the outputs on disk. The plan's id, computed from its text,
 * links a report to its plan.
 */
#include "batch/run_plan.h"
#include "batch/shard_choice.h"
#include "batch/shard_report.h"
#include "input/file_names.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

#include <functional>
#include <map>

using namespace Qt::StringLiterals;
using namespace korvel;
using json = nlohmann::ordered_json;

namespace {

// A plan with what real plans hold: a name that is not UTF-8, a start with an offset and one
// without, a file without a start, a soft output with its fallback.
RunPlan sample_plan() {
    RunPlan plan;
    plan.program_version = u"0.1.0"_s;
    plan.settings = json{{"version", 2}, {"mode", "文件时间"}, {"output_mode", "内封 MKV（ASS）"}};
    plan.outdir = u"/data/out"_s;
    plan.time_zone = u"Asia/Shanghai"_s;
    PlannedFile first;
    first.source = u"/data/in/行车 记录 01.mp4"_s;
    // The size in bytes, then the modification time in nanoseconds since 1970. The odd digits at
    // the end show whether the nanoseconds survive the trip through JSON: this value is 2024-05-13
    // 08:20:00.123456789 UTC.
    first.stamp = {123456, 1'715'588'400'123'456'789};
    first.duration_s = 20.04;
    first.width = 1080;
    first.height = 1920;
    first.codec = u"h264"_s;
    first.rotation_deg = 90;
    // The last two members are microseconds and the offset from UTC in seconds. At +8 h,
    // 08:30:00.25 local time is 00:30:00.25 UTC, which the plan's text must show as start_utc.
    first.start = Instant{2024, 5, 13, 8, 30, 0, 250000, 8 * 3600};
    first.start_shown = u"2024-05-13 星期一 08:30:00"_s;
    first.start_source = StartSource::CreationTime;
    first.note = u"只有修改时间，可能不准"_s;
    first.output = u"/data/out/行车 记录 01.mkv"_s;
    first.fallback = u"/data/out/行车 记录 01.mp4"_s;
    first.mode = OutputMode::SoftSubtitle;
    PlannedFile second = first;
    // An entry's index has to equal its position in the array, counted from 0; parse_plan refuses
    // a plan where they differ.
    second.index = 1;
    // A lone 0xB3 is a UTF-8 continuation byte without a lead byte, so this path cannot be stored
    // as plain text without losing which byte it was.
    second.source = decode_file_name("/data/in/\xb3.mov");
    // The empty last member means that the offset from UTC is not known, so this start is a
    // wall-clock time only.
    second.start = Instant{2024, 5, 13, 8, 35, 0, 0, {}};
    second.start_source = StartSource::FileName;
    second.rotation_deg = 0;
    second.fallback.reset();
    second.mode = OutputMode::BurnIn;
    PlannedFile third = second;
    third.index = 2;
    third.source = u"/data/in/broken.mp4"_s;
    // From here on the copied values are taken away again, so that the third entry exercises the
    // absent form of the optional fields.
    third.start.reset();
    third.start_shown.clear();
    third.duration_s.reset();
    third.width.reset();
    third.height.reset();
    third.codec.clear();
    third.start_source = StartSource::None;
    plan.files = {first, second, third};
    return plan;
}

// Equal plans alone would not be enough, since plan_id works on the text. The text must also come
// out byte for byte the same when a plan that was read is written again, or the same plan would
// get a second id and its reports would no longer be found under the first.
TEST(RunPlan, TextReadsBackToTheSamePlanAndTheSameBytes) {
    const RunPlan plan = sample_plan();
    const QByteArray text = plan_text(plan);
    const RunPlan read = parse_plan(text);
    EXPECT_EQ(read, plan);
    EXPECT_EQ(plan_text(read), text);
    // Readable by people: pretty-printed, paths as text, the start also in UTC.
    EXPECT_TRUE(text.startsWith("{\n  \"format\": \"korvel-stamp run plan\",\n  \"version\": 1,"));
    EXPECT_TRUE(text.contains("\"source\": \"/data/in/行车 记录 01.mp4\""));
    // The readable source shows the bad byte as a backslash escape, and the backslash is itself
    // escaped in JSON. The exact name is kept beside it in hexadecimal: 2f 64 61 74 61 is "/data",
    // and the b3 near the end is the byte that is not UTF-8.
    EXPECT_TRUE(text.contains("\"source\": \"/data/in/\\\\xB3.mov\",\n      "
                              "\"source_bytes\": \"2f646174612f696e2fb32e6d6f76\""));
    EXPECT_TRUE(text.contains("\"start_utc\": \"2024-05-13T00:30:00.250000Z\""));
    EXPECT_TRUE(text.contains("\"modified\": \"2024-05-13T08:20:00.123456789Z\""));
    EXPECT_EQ(plan_id(text), plan_id(plan_text(parse_plan(text))));
}

// The message is compared as a whole, so both numbers are pinned: 7 from the changed plan and 1 as
// the highest version the reader takes.
TEST(RunPlan, NewerVersionIsRefusedNamingBothVersions) {
    json plan = json::parse(plan_text(sample_plan()).toStdString());
    plan["version"] = 7;
    try {
        parse_plan(QByteArray::fromStdString(plan.dump()));
        FAIL() << "a newer plan was read";
    } catch (const PlanError& e) {
        EXPECT_STREQ(e.what(), "计划文件的格式版本是 7，本程序只能读取版本 1 "
                               "及以下的计划；请用更新版本的程序运行它。");
    }
}

// Each case starts from a valid plan and spoils one field, so the error can only come from that
// field. The expected text is a part of the message; where it holds a path such as files[1].index,
// the message must lead the reader to the exact entry.
TEST(RunPlan, MalformedPlansAreRefusedNamingWhatIsWrong) {
    const json good = json::parse(plan_text(sample_plan()).toStdString());
    struct Case {
        const char* what;
        // Edits the parsed JSON rather than the RunPlan, because most of these faults, such as a
        // text where a number belongs, cannot be expressed in the typed plan.
        std::function<void(json&)> change;
        const char* error;
    };
    const Case cases[] = {
        {"another file", [](json& p) { p["format"] = "preset"; }, "这不是运行计划文件"},
        {"no version", [](json& p) { p.erase("version"); }, "version 缺失"},
        {"version zero", [](json& p) { p["version"] = 0; }, "version 不能小于 1"},
        {"settings", [](json& p) { p["settings"] = "x"; }, "settings 需要 JSON 对象"},
        {"output folder", [](json& p) { p["output_folder"] = ""; }, "output_folder 不能为空"},
        {"overwrite", [](json& p) { p["overwrite"] = "no"; }, "overwrite 需要 true 或 false"},
        {"zone", [](json& p) { p["time_zone"] = "Mars/Olympus"; }, "time_zone 时区不认识"},
        {"abbreviated zone", [](json& p) { p["time_zone"] = "CST"; },
         "time_zone 时区不认识：\"CST\" 是时区缩写，可指不同的时区；请改用 IANA "
         "时区名：Asia/Shanghai、"
         "America/Chicago"},
        {"files", [](json& p) { p["files"] = json::object(); }, "files 需要 JSON 数组"},
        {"entry", [](json& p) { p["files"][1] = 3; }, "files[1] 需要 JSON 对象"},
        {"order", [](json& p) { p["files"][1]["index"] = 2; }, "files[1].index 应为 1"},
        {"size", [](json& p) { p["files"][0]["size"] = -1; }, "files[0].size 不能小于 0"},
        {"size text", [](json& p) { p["files"][0]["size"] = "12"; }, "files[0].size 需要整数"},
        {"time", [](json& p) { p["files"][0]["modified_ns"] = 1.5; }, "modified_ns 需要整数"},
        {"no source", [](json& p) { p["files"][0].erase("source"); }, "files[0].source 缺失"},
        {"bytes", [](json& p) { p["files"][1]["source_bytes"] = "zz"; }, "需要十六进制字节"},
        {"start", [](json& p) { p["files"][0]["start"] = "2024-02-30 00:00:00.000000"; },
         "files[0].start 不是有效的时间"},
        {"source of start", [](json& p) { p["files"][0]["start_source"] = "compass"; },
         "不是已知的来源"},
        {"width", [](json& p) { p["files"][0]["width"] = "wide"; }, "files[0].width 需要整数"},
        {"duration", [](json& p) { p["files"][0]["duration"] = "1s"; }, "duration 需要数字"},
        {"mode", [](json& p) { p["files"][0]["mode"] = "mkv"; }, "应为 soft 或 burn"},
        {"output", [](json& p) { p["files"][0]["output"] = nullptr; }, "files[0].output 需要文本"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the damage of one from hiding the error of the next.
        json plan = good;
        c.change(plan);
        try {
            parse_plan(QByteArray::fromStdString(plan.dump()));
            // ADD_FAILURE notes the miss and lets the loop go on, where FAIL would leave the test
            // and skip the remaining cases.
            ADD_FAILURE() << c.what << " was read";
        } catch (const PlanError& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr(c.error)) << c.what;
        }
    }
    // An array at the top level, an object cut off after its first key, and an empty object behind
    // a UTF-8 byte order mark. Text that is broken at the JSON level has to surface as PlanError
    // too, so that a caller needs to catch one type only.
    for (const QByteArray& text :
         {QByteArray("[1, 2]"), QByteArray("{\"format\": "), QByteArray("\xef\xbb\xbf{}")})
        EXPECT_THROW(parse_plan(text), PlanError) << text.toStdString();
}

TEST(RunPlan, ReadsOnlyRegularFilesWithinTheLimit) {
    QTemporaryDir root;
    const QString plan = QDir(root.path()).filePath(u"plan.json"_s);
    test::write_file(plan, plan_text(sample_plan()));
    QString id;
    // The optional second argument receives the id of the file's text. It must equal the id
    // computed from the text that was written, because reports are named after it.
    EXPECT_EQ(read_plan(plan, &id), sample_plan());
    EXPECT_EQ(id, plan_id(plan_text(sample_plan())));
    EXPECT_EQ(id.size(), 64);
    // A folder and a missing path end in the same exception type as a malformed plan.
    EXPECT_THROW(read_plan(root.path()), PlanError);
    EXPECT_THROW(read_plan(QDir(root.path()).filePath(u"missing.json"_s)), PlanError);
}

// The environment of a test: the variables given, every other one unset.
EnvLookup env_of(std::map<std::string, QString> values) {
    // The lambda owns the map, so the lookup still works after env_of has returned. A name that is
    // not in the map gives a null QString, which stands for an unset variable.
    return [values = std::move(values)](const char* name) {
        const auto it = values.find(name);
        return it == values.end() ? QString() : it->second;
    };
}

TEST(ShardChoice, OptionsWinOverTheEnvironmentWhichWinsOverTheWholePlan) {
    using Kind = ShardChoice::Kind;
    struct Case {
        // The three options in order are --shard, --files and --shards.
        ShardOptions options;
        std::map<std::string, QString> env;
        ShardChoice expected;
    };
    // Task 5 of an array that runs from 4 to 6. The four values agree with one another: 6 - 4 + 1
    // = 3 tasks, and 5 - 4 = 1 is the shard's number.
    const std::map<std::string, QString> slurm{{"SLURM_ARRAY_TASK_ID", u"5"_s},
                                               {"SLURM_ARRAY_TASK_MIN", u"4"_s},
                                               {"SLURM_ARRAY_TASK_MAX", u"6"_s},
                                               {"SLURM_ARRAY_TASK_COUNT", u"3"_s}};
    // A choice lists its kind, the shard's number, the number of shards, and the first and last
    // index of a range; the pair not in use keeps 0 of 1 or 0 to 0. With nothing given the result
    // is shard 0 of 1, the whole plan. A single number for --files is a range of one, 7 to 7.
    // Without SLURM_ARRAY_TASK_MIN the task's id is taken as counted from 0, so id 2 of 4 is shard
    // 2.
    const Case cases[] = {
        {{}, {}, {}},
        {{u"2/3"_s, {}, {}}, {}, {Kind::Shard, 2, 3, 0, 0}},
        {{u"0/1"_s, {}, u"1"_s}, {}, {Kind::Shard, 0, 1, 0, 0}},
        {{{}, u"3-7"_s, {}}, {}, {Kind::Range, 0, 1, 3, 7}},
        {{{}, u"7"_s, {}}, {}, {Kind::Range, 0, 1, 7, 7}},
        {{u"0/2"_s, {}, {}}, slurm, {Kind::Shard, 0, 2, 0, 0}},
        // Slurm counts from the array's first task.
        {{}, slurm, {Kind::Shard, 1, 3, 0, 0}},
        {{},
         {{"SLURM_ARRAY_TASK_ID", u"2"_s}, {"SLURM_ARRAY_TASK_COUNT", u"4"_s}},
         {Kind::Shard, 2, 4, 0, 0}},
        {{{}, {}, u"4"_s}, {{"JOB_COMPLETION_INDEX", u"3"_s}}, {Kind::Shard, 3, 4, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choose_shard(c.options, env_of(c.env)), c.expected)
            << c.options.shard.value_or(u"-"_s).toStdString() << " "
            << c.options.files.value_or(u"-"_s).toStdString();
}

TEST(ShardChoice, MalformedValuesAreRefusedNamingTheOptionOrVariable) {
    struct Case {
        ShardOptions options;
        std::map<std::string, QString> env;
        const char* error;
    };
    // Shard numbers run from 0 to N - 1, so 3/3 is refused. For job arrays the ids must be
    // contiguous, since the shard's number is the distance from the first task: ids 0 to 4 span
    // five numbers but only three tasks exist, so some shards would have no task and their files
    // would be skipped unnoticed. An index without a known total is an error as well, and does not
    // fall back to the whole plan.
    const Case cases[] = {
        {{u"3"_s, {}, {}}, {}, "--shard 的值应为 K/N"},
        {{u"3/3"_s, {}, {}}, {}, "--shard：分片编号 3 超出 0 到 2"},
        {{u"0/0"_s, {}, {}}, {}, "分片总数必须至少为 1"},
        {{u"-1/3"_s, {}, {}}, {}, "--shard 的值不是非负整数：“-1”"},
        {{u"a/3"_s, {}, {}}, {}, "--shard 的值不是非负整数"},
        {{u"1/3"_s, u"0-2"_s, {}}, {}, "--shard 与 --files 只能选其一"},
        {{u"1/3"_s, {}, u"4"_s}, {}, "分片总数不一致"},
        {{{}, u"5-2"_s, {}}, {}, "倒置"},
        {{{}, u"x"_s, {}}, {}, "--files 的值不是非负整数"},
        {{{}, u"1-2"_s, u"2"_s}, {}, "不能与 --files 同用"},
        {{}, {{"SLURM_ARRAY_TASK_ID", u"2"_s}}, "没有 SLURM_ARRAY_TASK_COUNT"},
        {{},
         {{"SLURM_ARRAY_TASK_ID", u"two"_s}, {"SLURM_ARRAY_TASK_COUNT", u"4"_s}},
         "环境变量 SLURM_ARRAY_TASK_ID 的值不是非负整数：“two”"},
        {{},
         {{"SLURM_ARRAY_TASK_ID", u"1"_s},
          {"SLURM_ARRAY_TASK_MIN", u"2"_s},
          {"SLURM_ARRAY_TASK_COUNT", u"4"_s}},
         "小于 SLURM_ARRAY_TASK_MIN"},
        // An array with a step: tasks 0, 2, 4 of three.
        {{},
         {{"SLURM_ARRAY_TASK_ID", u"4"_s}, {"SLURM_ARRAY_TASK_COUNT", u"3"_s}},
         "作业数组须连续编号"},
        // The same array's first task, which alone would fit: its MAX tells the gaps.
        {{},
         {{"SLURM_ARRAY_TASK_ID", u"0"_s},
          {"SLURM_ARRAY_TASK_MIN", u"0"_s},
          {"SLURM_ARRAY_TASK_MAX", u"4"_s},
          {"SLURM_ARRAY_TASK_COUNT", u"3"_s}},
         "作业数组须连续编号"},
        // --array=1,3: task 1 would run shard 0 of 2, half of the plan.
        {{},
         {{"SLURM_ARRAY_TASK_ID", u"1"_s},
          {"SLURM_ARRAY_TASK_MIN", u"1"_s},
          {"SLURM_ARRAY_TASK_MAX", u"3"_s},
          {"SLURM_ARRAY_TASK_COUNT", u"2"_s}},
         "SLURM_ARRAY_TASK_MAX（1 到 3）"},
        {{}, {{"JOB_COMPLETION_INDEX", u"1"_s}}, "没有给出 --shards N"},
        {{{}, {}, u"4"_s}, {{"JOB_COMPLETION_INDEX", u"4"_s}}, "分片编号 4 超出 0 到 3"},
        {{{}, {}, u"4"_s}, {{"JOB_COMPLETION_INDEX", u" "_s}}, "JOB_COMPLETION_INDEX 的值不是"},
        {{{}, {}, u"4"_s}, {}, "没有环境变量 JOB_COMPLETION_INDEX"},
    };
    for (const Case& c : cases) {
        try {
            // The choice is kept only to be named in the failure message; a correct run throws
            // before the next line.
            const ShardChoice choice = choose_shard(c.options, env_of(c.env));
            ADD_FAILURE() << c.error << ": chose " << choice.label().toStdString();
        } catch (const ShardError& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr(c.error));
        }
    }
    // Indexes count from 0 and a range includes its last one. A plan of 12 files ends at index 11,
    // so 10 to 12 is refused and 10 to 11 fits.
    EXPECT_THROW(check_shard_fits({ShardChoice::Kind::Range, 0, 1, 10, 12}, 12), ShardError);
    EXPECT_NO_THROW(check_shard_fits({ShardChoice::Kind::Range, 0, 1, 10, 11}, 12));
}

// Shard K of N takes the indexes whose remainder by N is K: for 1 of 3 these are 1, 4 and 7 among
// the first eight. The shards of one N therefore cover the plan without overlap, whatever the
// number of files. A range takes both of its ends.
TEST(ShardChoice, SelectsByRemainderOrRangeAndNamesItsReport) {
    const ShardChoice shard{ShardChoice::Kind::Shard, 1, 3, 0, 0};
    const ShardChoice range{ShardChoice::Kind::Range, 0, 1, 2, 4};
    QList<int> by_shard;
    QList<int> by_range;
    for (int i = 0; i < 8; ++i) {
        if (shard.selects(i))
            by_shard << i;
        if (range.selects(i))
            by_range << i;
    }
    EXPECT_EQ(by_shard, (QList<int>{1, 4, 7}));
    EXPECT_EQ(by_range, (QList<int>{2, 3, 4}));
    EXPECT_EQ(shard.label(), u"shard-1-of-3"_s);
    EXPECT_EQ(range.label(), u"files-2-4"_s);
    EXPECT_EQ(ShardChoice{}.label(), u"shard-0-of-1"_s);
    // The report's name holds the first twelve characters of the id and the label, so shards of
    // one plan in the same folder write to different files.
    EXPECT_EQ(shard_report_path(u"/out"_s, u"0123456789abcdef"_s, shard.label()),
              u"/out/.korvel-plan-0123456789ab.shard-1-of-3.json"_s);
}

TEST(ShardReport, TheLastWrittenReportTellsAndAMissingOutputIsLeft) {
    QTemporaryDir root;
    // The report functions take the id as given, so any text will do here; it need not be that of
    // a real plan.
    const QString id = plan_id("plan");
    RunPlan plan;
    plan.outdir = root.path();
    for (int i = 0; i < 3; ++i) {
        PlannedFile file;
        file.index = i;
        file.source = u"/in/%1.mp4"_s.arg(i);
        file.output = QDir(root.path()).filePath(u"%1.mkv"_s.arg(i));
        plan.files.push_back(file);
    }
    // Only the first output exists. The third file is reported as done below without one, which is
    // what must turn its status to Left.
    test::write_file(plan.files[0].output, "x");
    ShardReport first(shard_report_path(root.path(), id, u"files-0-2"_s), id, u"files-0-2"_s);
    first.record({0, u"/in/0.mp4"_s, plan.files[0].output, PlanFileState::Done, {}, {}});
    first.record({1, u"/in/1.mp4"_s, plan.files[1].output, PlanFileState::Failed, u"坏了"_s, {}});
    first.record({2, u"/in/2.mp4"_s, plan.files[2].output, PlanFileState::Done, {}, {}});
    first.save();
    // A later re-run under another split, a second later as a file system sees it.
    ShardReport later(shard_report_path(root.path(), id, u"shard-1-of-3"_s), id, u"shard-1-of-3"_s);
    // Names file 1 alone. The first report still speaks for files 0 and 2, so the merge works file
    // by file and does not replace whole reports.
    later.record({1, u"/in/1.mp4"_s, plan.files[1].output, PlanFileState::Refused, u"变了"_s, {}});
    later.save();
    QFile(shard_report_path(root.path(), id, u"shard-1-of-3"_s))
        .setFileTime(QDateTime::currentDateTime().addSecs(1), QFileDevice::FileModificationTime);
    // Another plan's report and a broken one of this plan.
    test::write_file(shard_report_path(root.path(), plan_id("other"), u"shard-0-of-1"_s), "{}");
    // This name carries the plan's id, so its bad content counts as a problem. The "{}" above is
    // just as unusable but belongs to another id, and is passed over without a word.
    test::write_file(shard_report_path(root.path(), id, u"shard-2-of-3"_s), "{\"format\": 1}");

    const MergedReports merged = read_shard_reports(root.path(), id);
    // ASSERT, because the next line takes the first element.
    ASSERT_EQ(merged.problems.size(), 1);
    EXPECT_THAT(merged.problems[0].toStdString(), testing::HasSubstr("shard-2-of-3.json"));
    const std::vector<PlanFileStatus> status = plan_status(plan, merged);
    ASSERT_EQ(status.size(), 3U);
    EXPECT_EQ(status[0].state, PlanFileState::Done);
    EXPECT_EQ(status[1].state, PlanFileState::Refused);
    EXPECT_EQ(status[1].reason, u"变了"_s);
    EXPECT_EQ(status[2].state, PlanFileState::Left);
    EXPECT_THAT(status[2].reason.toStdString(), testing::HasSubstr("输出文件已不存在"));
}

// A report of a file as done is believed only while the output it names is one of the plan's
// names for the file and is as it was when the file was done.
TEST(ShardReport, ADoneFileIsBelievedOnlyWhileItsOutputIsThePlansAndUnchanged) {
    QTemporaryDir root;
    const QString out = root.filePath(u"out"_s);
    const QString id = plan_id("plan");
    const QString elsewhere = root.filePath(u"elsewhere.mkv"_s);
    test::write_file(elsewhere, "not an output of the plan");
    struct Case {
        const char* label;
        bool fallback; // the output the report names is the burn-in one
        QString named; // else: the output the report names, "" for the plan's
        std::function<void(const QString&)> after; // what happens to the output after the report
        PlanFileState state;
        // A part of the expected reason. The empty string is found in any text, so the Done cases
        // leave the reason unchecked.
        const char* reason;
    };
    // Appending changes the size, so the difference shows even where the file system's clock is
    // too coarse to tell the two writes apart.
    const auto grow = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("more");
    };
    // QFile::link does not overwrite, hence the removal first. The link leads to an existing file,
    // so a check that merely followed it would find an output there.
    const auto link = [&](const QString& path) {
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(elsewhere, path));
    };
    // The order matters in two places. "another_files_output" names 0.mkv, which the first case
    // writes, so it is turned down for its name and not for being missing. "older_report" has to
    // stay last, because its entry is found below as the last one in the report.
    const std::vector<Case> cases{
        {"as_done", false, {}, {}, PlanFileState::Done, ""},
        {"burned_in_after_a_failed_mux", true, {}, {}, PlanFileState::Done, ""},
        {"output_outside_the_folder", false, elsewhere, {}, PlanFileState::Left, "不是计划给"},
        {"another_files_output",
         false,
         QDir(out).filePath(u"0.mkv"_s),
         {},
         PlanFileState::Left,
         "不是计划给"},
        {"changed_since", false, {}, grow, PlanFileState::Left, "输出文件在完成之后已改变"},
        {"replaced_by_a_link", false, {}, link, PlanFileState::Left, "输出文件不是普通文件"},
        {"removed",
         false,
         {},
         [](const QString& path) { QFile::remove(path); },
         PlanFileState::Left,
         "输出文件已不存在"},
        {"older_report", false, {}, {}, PlanFileState::Left, "旧版本的报告"},
    };
    RunPlan plan;
    plan.outdir = out;
    ShardReport report(shard_report_path(out, id, u"shard-0-of-1"_s), id, u"shard-0-of-1"_s);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        PlannedFile file;
        file.index = static_cast<int>(i);
        file.source = u"/in/%1.mp4"_s.arg(i);
        file.output = QDir(out).filePath(u"%1.mkv"_s.arg(i));
        file.fallback = QDir(out).filePath(u"%1.mp4"_s.arg(i));
        plan.files.push_back(file);
        const QString written = cases[i].fallback ? *file.fallback : file.output;
        // The output must be on disk before its entry is recorded and the report saved, since the
        // report notes the output's size and modification time.
        test::write_file(written, QByteArray("output ") + cases[i].label);
        const QString named = cases[i].named.isEmpty() ? written : cases[i].named;
        report.record({file.index, file.source, named, PlanFileState::Done, {}, {}});
    }
    report.save();
    // These changes come after the save, so the report still describes the output as it was when
    // done. Cases without a change hold an empty function, which must not be called.
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (cases[i].after)
            cases[i].after(plan.files[i].output);
    // A report of the version before the output's stamp was noted.
    const QString report_path = shard_report_path(out, id, u"shard-0-of-1"_s);
    json older = json::parse(test::read_file(report_path).toStdString());
    // A reference into the parsed report, so that the erasures below change the document that is
    // written back.
    json& last = older["files"].back();
    // Without this check a renamed key would make the erasures do nothing, and the case would no
    // longer test an entry that lacks the two values.
    ASSERT_TRUE(last.contains("output_size") && last.contains("output_modified_ns"));
    last.erase("output_size");
    last.erase("output_modified_ns");
    test::write_file(report_path, QByteArray::fromStdString(older.dump(2)));

    const MergedReports merged = read_shard_reports(out, id);
    // A doubtful entry is not a problem of the report. The report itself reads well, and the doubt
    // appears in the status of the file concerned.
    EXPECT_EQ(merged.problems, QStringList());
    const std::vector<PlanFileStatus> status = plan_status(plan, merged);
    ASSERT_EQ(status.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        EXPECT_EQ(status[i].state, cases[i].state);
        EXPECT_THAT(status[i].reason.toStdString(), testing::HasSubstr(cases[i].reason));
        // done_doubt gives the reason not to believe an entry, and an empty text means there is
        // none. It has to agree with plan_status, which reported the file as done.
        if (cases[i].state == PlanFileState::Done) {
            EXPECT_TRUE(done_doubt(plan, plan.files[i], merged.files.at(int(i))).isEmpty());
        }
        // Whatever a report says, the file's output is one of the plan's names for it.
        EXPECT_TRUE(status[i].output == plan.files[i].output ||
                    status[i].output == *plan.files[i].fallback);
    }
}

#ifndef Q_OS_WIN
// A report is read only as a regular file under its own name; one that is not is named once, as
// the report it is, and left out.
TEST(ShardReport, AReportThatIsNoRegularFileIsNamedOnceAndLeftOut) {
    QTemporaryDir root;
    const QString id = plan_id("plan");
    RunPlan plan;
    plan.outdir = root.path();
    PlannedFile file;
    file.source = u"/in/0.mp4"_s;
    file.output = root.filePath(u"0.mkv"_s);
    plan.files.push_back(file);
    // The output exists, so the status Left at the end can only come from the reports being left
    // out.
    test::write_file(file.output, "output");
    // A good report of the plan, kept elsewhere and linked in; a link to nowhere; a FIFO.
    QTemporaryDir other;
    // The content is valid for this plan, so the link to it is turned down for being a link and
    // not for what it holds.
    ShardReport elsewhere(shard_report_path(other.path(), id, u"shard-0-of-1"_s), id,
                          u"shard-0-of-1"_s);
    elsewhere.record({0, file.source, file.output, PlanFileState::Done, {}, {}});
    elsewhere.save();
    const QString linked = shard_report_path(root.path(), id, u"shard-0-of-1"_s);
    const QString dangling = shard_report_path(root.path(), id, u"shard-0-of-2"_s);
    const QString fifo = shard_report_path(root.path(), id, u"shard-1-of-2"_s);
    ASSERT_TRUE(QFile::link(shard_report_path(other.path(), id, u"shard-0-of-1"_s), linked));
    ASSERT_TRUE(QFile::link(root.filePath(u"nowhere"_s), dangling));
    // Opening a FIFO for reading normally waits for a writer. A reader that did not look at the
    // file's type first would hang here instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const MergedReports merged = read_shard_reports(root.path(), id);
    EXPECT_EQ(merged.files.size(), 0U);
    QStringList problems = merged.problems;
    // The order in which a folder is listed is not fixed. The expected list is written in sorted
    // order, and comparing whole lists also shows that no report is named twice.
    problems.sort();
    EXPECT_EQ(problems, (QStringList{u"无法读取分片报告 %1：是符号链接，不予读取"_s.arg(linked),
                                     u"无法读取分片报告 %1：是符号链接，不予读取"_s.arg(dangling),
                                     u"无法读取分片报告 %1：不是普通文件"_s.arg(fifo)}));
    EXPECT_EQ(plan_status(plan, merged)[0].state, PlanFileState::Left);
}
#endif

} // namespace
