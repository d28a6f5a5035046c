#include "batch/batch_fixture.h"
#include "batch/run_plan.h"
#include "batch/shard_report.h"

#include "support/media_clips.h"
#include "support/other_user.h"
#include "support/raw_names.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <csignal>
#include <functional>
#include <map>
#include <memory>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using korvel::test::run_cli;

namespace {

const QString start_setting = u"start=2024-05-13 08:30:00"_s;

class PlanCommand : public testing::Test {
protected:
    QTemporaryDir root;
    QString at(const QString& relative) const { return QDir(root.path()).filePath(relative); }

    // A test-pattern clip of the size and length, with `inputs` before and `options` after the
    // picture's own input (more sources, maps, codecs, offsets).
    QString clip(const QString& name, const QString& size, double seconds,
                 const QStringList& inputs = {}, const QStringList& options = {}) {
        const QString path = at(u"in/"_s + name);
        QDir().mkpath(at(u"in"_s));
        QStringList args{u"-f"_s, u"lavfi"_s, u"-i"_s,
                         u"testsrc=size=%1:rate=10:duration=%2"_s.arg(size).arg(seconds)};
        args << inputs << u"-pix_fmt"_s << u"yuv420p"_s << options;
        if (!options.contains(u"-c:v"_s))
            args << u"-c:v"_s << u"libx264"_s;
        EXPECT_EQ(korvel::test::run_ffmpeg(args << path), QString()) << name.toStdString();
        return path;
    }

    QStringList files_in(const QString& folder) const {
        return QDir(at(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // The outputs under their final names: no report, no temporary.
    QStringList outputs_in(const QString& folder) const {
        QStringList names = files_in(folder);
        names.removeIf([](const QString& name) { return name.startsWith(u'.'); });
        return names;
    }

    // Writes the plan that `plan` prints for these arguments.
    QString make_plan(const QStringList& args, const QString& name = u"plan.json"_s) {
        const auto planned = run_cli(QStringList{u"plan"_s} + args);
        EXPECT_EQ(planned.exit_code, 0) << planned.err.toStdString();
        korvel::test::write_file(at(name), planned.out);
        return at(name);
    }

    QStringList status_lines(const QString& plan, int expected_exit) {
        const auto status = run_cli({u"plan-status"_s, plan});
        EXPECT_EQ(status.exit_code, expected_exit) << status.err.toStdString();
        return QString::fromUtf8(status.out).split(u'\n', Qt::SkipEmptyParts);
    }
};

// What must agree between two outputs of one source: every stream as ffprobe sees it, the
// tags that carry the recording time, and the stamp's subtitle events.
QString output_facts(const QString& path) {
    const QString streams = korvel::test::probe_entries(
        path, u"stream=index,codec_type,codec_name,width,height,start_time,duration:"
              "stream_tags=rotate:format=duration:format_tags=creation_time"_s);
    QStringList events;
    for (const QString& line : korvel::test::first_subtitle_track(path).split(u'\n'))
        if (line.startsWith(u"Dialogue:"_s) || line.startsWith(u"Style:"_s))
            events << line;
    return streams + u"\n"_s + events.join(u'\n');
}

QProcess* start_cli(QObject* parent, const QStringList& args, const QStringList& env = {}) {
    auto* process = new QProcess(parent);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : env)
        environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    process->setProcessEnvironment(environment);
    process->start(QStringLiteral(KORVEL_CLI_PATH), args);
    return process;
}

// Twelve clips as a fleet's archive has them: several sizes and containers, a phone's portrait
// clip, one whose timestamps start at an hour, two sound tracks, a long odd name. The plan, run
// as three shards in three processes at once (one by option, one as a Slurm array task, one as
// a Kubernetes indexed pod), writes what one ordinary run writes.
// The machine that runs a plan checks its output folder as a run does: a link there is used
// only when this machine's run is told it may be, whatever the planning machine was told.
TEST_F(PlanCommand, AnOutputFolderThatIsALinkIsUsedOnlyWhenAccepted) {
    const QString video = clip(u"a.mp4"_s, u"320x240"_s, 1);
    const QString elsewhere = at(u"elsewhere"_s);
    QDir().mkpath(elsewhere);
    const QString link = at(u"out"_s);
    ASSERT_TRUE(QFile::link(elsewhere, link));
    // Planning checks the folder as a run does.
    const auto unplanned = run_cli({u"plan"_s, u"--set"_s, start_setting, u"-o"_s, link, video});
    EXPECT_EQ(unplanned.exit_code, 2);
    const QString plan = make_plan(
        {u"--set"_s, start_setting, u"--set"_s, u"output_folder_shared=1"_s, u"-o"_s, link, video});

    const auto refused = run_cli({u"run"_s, u"--plan"_s, plan});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_THAT(refused.err.toStdString(),
                testing::HasSubstr("不宜使用：它是一个指向其他位置的链接"));
    EXPECT_THAT(refused.err.toStdString(), testing::HasSubstr("--set output_folder_shared=1"));
    EXPECT_EQ(outputs_in(u"elsewhere"_s), QStringList());

    const auto accepted =
        run_cli({u"run"_s, u"--plan"_s, plan, u"--set"_s, u"output_folder_shared=1"_s});
    EXPECT_EQ(accepted.exit_code, 0) << accepted.err.toStdString();
    EXPECT_EQ(outputs_in(u"elsewhere"_s), QStringList{u"a.mp4"_s});
}

TEST_F(PlanCommand, ThreeShardsWriteWhatOneRunWrites) {
    const QStringList sine{u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=1"_s};
    const QStringList two_tones =
        sine + QStringList{u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=880:duration=1"_s};
    QStringList videos{
        clip(u"01 wide.mp4"_s, u"640x360"_s, 1.2),
        clip(u"02 small.mp4"_s, u"160x120"_s, 0.6),
        clip(u"03 sound.mp4"_s, u"320x240"_s, 1, sine, {u"-c:a"_s, u"aac"_s, u"-shortest"_s}),
        clip(u"04 two tracks.mkv"_s, u"320x180"_s, 1, two_tones,
             {u"-map"_s, u"0:v"_s, u"-map"_s, u"1:a"_s, u"-map"_s, u"2:a"_s, u"-c:a"_s, u"aac"_s}),
        clip(u"05 hour.mp4"_s, u"320x240"_s, 1, {}, {u"-output_ts_offset"_s, u"3600"_s}),
        clip(u"06 old.mov"_s, u"352x288"_s, 0.8),
        clip(u"07 mpeg4.avi"_s, u"320x240"_s, 0.5, {}, {u"-c:v"_s, u"mpeg4"_s}),
        clip(u"08 行车记录仪 2024-05-13 08.30.00 [前摄像头] (副本) 'quote' & more, a long odd "
             "name that goes on and on.mp4"_s,
             u"256x144"_s, 0.7),
        clip(u"10 odd size.mp4"_s, u"202x114"_s, 0.4),
        clip(u"11 tall.mp4"_s, u"144x256"_s, 1.5),
        clip(u"12 last.mkv"_s, u"480x270"_s, 0.9),
    };
    const QString flat = clip(u"09 phone.flat.mp4"_s, u"320x180"_s, 1);
    videos.insert(8, at(u"in/09 phone.mp4"_s));
    ASSERT_EQ(korvel::test::run_ffmpeg({u"-i"_s, flat, u"-c"_s, u"copy"_s, u"-metadata:s:v:0"_s,
                                        u"rotate=90"_s, videos[8]}),
              QString());
    QFile::remove(flat);
    ASSERT_EQ(videos.size(), 12);

    const QStringList settings{u"--set"_s, u"output_mode=soft"_s, u"--set"_s, start_setting,
                               u"--set"_s, u"time_size=12"_s};
    const auto single =
        run_cli(QStringList{u"run"_s} + settings + QStringList{u"-o"_s, at(u"single"_s)} + videos);
    ASSERT_EQ(single.exit_code, 0) << single.err.toStdString();
    const QString plan = make_plan(settings + QStringList{u"-o"_s, at(u"sharded"_s)} + videos);
    // The same files and settings give the same plan, byte for byte.
    EXPECT_EQ(
        run_cli(QStringList{u"plan"_s} + settings + QStringList{u"-o"_s, at(u"sharded"_s)} + videos)
            .out,
        korvel::test::read_file(plan));
    EXPECT_EQ(status_lines(plan, 1).size(), 12);

    QObject owner;
    const QList<QProcess*> shards{
        start_cli(&owner, {u"run"_s, u"--plan"_s, plan, u"--shard"_s, u"0/3"_s}),
        start_cli(&owner, {u"run"_s, u"--plan"_s, plan},
                  {u"SLURM_ARRAY_TASK_ID=6"_s, u"SLURM_ARRAY_TASK_MIN=5"_s,
                   u"SLURM_ARRAY_TASK_COUNT=3"_s}),
        start_cli(&owner, {u"run"_s, u"--plan"_s, plan, u"--shards"_s, u"3"_s},
                  {u"JOB_COMPLETION_INDEX=2"_s}),
    };
    for (QProcess* shard : shards) {
        ASSERT_TRUE(shard->waitForFinished(120000));
        EXPECT_EQ(shard->exitCode(), 0) << shard->readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(shard->readAllStandardOutput()).count(u"完成 ["_s), 4);
    }

    const QStringList written = outputs_in(u"single"_s);
    ASSERT_EQ(written.size(), 12) << written.join(u", "_s).toStdString();
    EXPECT_EQ(outputs_in(u"sharded"_s), written);
    for (const QString& name : written) {
        SCOPED_TRACE(name.toStdString());
        const QString facts = output_facts(at(u"single/"_s + name));
        EXPECT_EQ(output_facts(at(u"sharded/"_s + name)), facts);
        // The MKV writer drops a portrait clip's rotation: that one is burned in, upright.
        if (!name.startsWith(u"09"_s)) {
            EXPECT_THAT(facts.toStdString(), testing::HasSubstr("Dialogue:"));
        }
    }
    EXPECT_THAT(output_facts(at(u"sharded/09 phone.mp4"_s)).toStdString(),
                testing::HasSubstr("video\n180\n320\n"));
    EXPECT_EQ(output_facts(at(u"sharded/04 two tracks.mkv"_s)).count(u"\naudio\n"_s), 2);
    // The hour-offset clip's stamp runs from its first picture, as the chain planned it: from
    // 08:50:03.8, so its second changes 0.2 s in.
    EXPECT_THAT(output_facts(at(u"sharded/05 hour.mkv"_s)).toStdString(),
                testing::HasSubstr("Dialogue: 0,0:00:00.00,0:00:00.20"));

    EXPECT_EQ(files_in(u"sharded"_s).filter(u".korvel-plan-"_s).size(), 3);
    EXPECT_EQ(status_lines(plan, 0), QStringList());
}

// The pictures as decoded, frame by frame: the burn-in's encoder gives the same pictures for the
// same input and subtitle.
QByteArray picture_sums(const QString& path) {
    const auto sums =
        korvel::test::run_program(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-i"_s, path, u"-map"_s,
                                                u"0:v:0"_s, u"-f"_s, u"framemd5"_s, u"-"_s});
    return sums.out;
}

// Burned in, a plan split by ranges of files gives the pictures of one ordinary run.
TEST_F(PlanCommand, BurnedInRangesGiveThePicturesOfOneRun) {
    const QStringList videos{clip(u"a.mp4"_s, u"320x240"_s, 1), clip(u"b.mov"_s, u"160x120"_s, 0.6),
                             clip(u"c.mkv"_s, u"256x144"_s, 0.8)};
    const QStringList settings{u"--set"_s, u"output_mode=burn"_s, u"--set"_s, start_setting};
    const auto single =
        run_cli(QStringList{u"run"_s} + settings + QStringList{u"-o"_s, at(u"single"_s)} + videos);
    ASSERT_EQ(single.exit_code, 0) << single.err.toStdString();
    const QString plan = make_plan(settings + QStringList{u"-o"_s, at(u"sharded"_s)} + videos);
    for (const QString& range : {u"0"_s, u"1-2"_s}) {
        const auto part = run_cli({u"run"_s, u"--plan"_s, plan, u"--files"_s, range});
        EXPECT_EQ(part.exit_code, 0) << part.err.toStdString();
    }
    const QStringList written = outputs_in(u"single"_s);
    ASSERT_EQ(written, (QStringList{u"a.mp4"_s, u"b.mov"_s, u"c.mkv"_s}));
    EXPECT_EQ(outputs_in(u"sharded"_s), written);
    for (const QString& name : written) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray sums = picture_sums(at(u"single/"_s + name));
        EXPECT_GT(sums.count('\n'), 5);
        EXPECT_EQ(picture_sums(at(u"sharded/"_s + name)), sums);
        EXPECT_EQ(output_facts(at(u"sharded/"_s + name)), output_facts(at(u"single/"_s + name)));
    }
    EXPECT_EQ(files_in(u"sharded"_s).filter(u".files-"_s).size(), 2);
    EXPECT_EQ(status_lines(plan, 0), QStringList());
}

// A shard killed in the middle of a file leaves that file under no final name; plan-status names
// exactly the files it did not finish, and the same shard run again does only those.
TEST_F(PlanCommand, AKilledShardIsFinishedByRunningItAgain) {
    QStringList videos;
    for (int i = 0; i < 6; ++i)
        videos << (i == 3 ? at(u"in/3 slow.mp4"_s)
                          : clip(u"%1 quick.mp4"_s.arg(i), u"160x120"_s, 1));
    ASSERT_EQ(korvel::test::make_slow_clip(videos[3], 30), QString());
    const QString plan = make_plan(QStringList{u"--set"_s, u"output_mode=burn"_s, u"--set"_s,
                                               start_setting, u"-o"_s, at(u"out"_s)} +
                                   videos);
    const auto other = run_cli({u"run"_s, u"--plan"_s, plan, u"--shard"_s, u"0/2"_s});
    ASSERT_EQ(other.exit_code, 0) << other.err.toStdString();

    // Shard 1 holds files 1, 3 and 5: it finishes 1 and is killed while 3 is encoded.
    QObject owner;
    QProcess* shard = start_cli(
        &owner, {u"run"_s, u"--plan"_s, plan, u"--shard"_s, u"1/2"_s, u"--set"_s, u"parallel=1"_s});
    const auto reported_first = [&] {
        const QStringList reports = files_in(u"out"_s).filter(u".shard-1-of-2.json"_s);
        return !reports.isEmpty() &&
               korvel::test::read_file(at(u"out/"_s + reports[0])).contains("\"done\"");
    };
    ASSERT_TRUE(korvel::test::wait_for([&] {
        return reported_first() &&
               korvel::test::temporaries_in(at(u"out"_s)).contains(u"3 slow.mp4"_s);
    })) << files_in(u"out"_s).join(u", "_s).toStdString();
    ::kill(static_cast<pid_t>(shard->processId()), SIGKILL);
    ASSERT_TRUE(shard->waitForFinished(20000));
    EXPECT_EQ(outputs_in(u"out"_s), (QStringList{u"0 quick.mp4"_s, u"1 quick.mp4"_s,
                                                 u"2 quick.mp4"_s, u"4 quick.mp4"_s}));
    EXPECT_EQ(status_lines(plan, 1), (QStringList{videos[3], videos[5]}));

    const auto again = run_cli({u"run"_s, u"--plan"_s, plan, u"--shard"_s, u"1/2"_s});
    ASSERT_EQ(again.exit_code, 0) << again.err.toStdString();
    const QString said = QString::fromUtf8(again.out);
    EXPECT_THAT(
        said.toStdString(),
        testing::HasSubstr((u"跳过（已完成，输出仍在）："_s + videos[1] + u'\n').toStdString()));
    EXPECT_EQ(said.count(u"完成 ["_s), 2);
    EXPECT_EQ(outputs_in(u"out"_s).size(), 6);
    EXPECT_EQ(status_lines(plan, 0), QStringList());
}

// A source that changed after planning is refused for itself; the shard's other files still run,
// and the report says why.
TEST_F(PlanCommand, AChangedSourceIsRefusedAndTheOthersRun) {
    const QStringList videos{clip(u"a.mp4"_s, u"160x120"_s, 1), clip(u"b.mp4"_s, u"160x120"_s, 1),
                             clip(u"c.mp4"_s, u"160x120"_s, 1)};
    const QString plan = make_plan(QStringList{u"--set"_s, u"output_mode=soft"_s, u"--set"_s,
                                               start_setting, u"-o"_s, at(u"out"_s)} +
                                   videos);
    QFile grown(videos[0]);
    ASSERT_TRUE(grown.open(QIODevice::Append));
    grown.write("more");
    grown.close();
    QFile::remove(videos[1]);

    const auto run = run_cli({u"run"_s, u"--plan"_s, plan});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.err.toStdString(),
                testing::HasSubstr("源文件在制定计划之后已改变（大小或修改时间不同），未处理：" +
                                   videos[0].toStdString()));
    EXPECT_THAT(run.err.toStdString(),
                testing::HasSubstr("源文件已不存在或无法读取，未处理：" + videos[1].toStdString()));
    EXPECT_EQ(outputs_in(u"out"_s), QStringList{u"c.mkv"_s});

    const auto status = run_cli({u"plan-status"_s, plan, u"--json"_s});
    EXPECT_EQ(status.exit_code, 1);
    const QStringList lines = QString::fromUtf8(status.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    QStringList states;
    for (const QString& line : lines)
        states << QString::fromStdString(nlohmann::json::parse(line.toStdString())["state"]);
    EXPECT_EQ(states, (QStringList{u"refused"_s, u"refused"_s, u"done"_s}));
    EXPECT_THAT(lines[0].toStdString(), testing::HasSubstr("\"reason\": \"源文件在制定计划之后"));
}

// A name that is not UTF-8 travels in the plan by its bytes; its output is named as the ordinary
// run names it, and the report finds it there.
TEST_F(PlanCommand, ANameThatIsNotUtf8IsRunByItsBytes) {
    const QString video = clip(u"a.mp4"_s, u"160x120"_s, 1);
    const QByteArray raw = QFile::encodeName(at(u"in"_s)) + "/\xb3\xb5.mp4";
    ASSERT_EQ(::rename(QFile::encodeName(video).constData(), raw.constData()), 0);
    // Qt cannot remove the folder while the name is in it.
    const std::unique_ptr<const char, void (*)(const char*)> removal(
        raw.constData(), [](const char* name) { ::unlink(name); });
    const QString plan = make_plan({u"--set"_s, u"output_mode=soft"_s, u"--set"_s, start_setting,
                                    u"-o"_s, at(u"out"_s), at(u"in"_s)});
    EXPECT_TRUE(korvel::test::read_file(plan).contains("\"source_bytes\": \""));
    const auto run = run_cli({u"run"_s, u"--plan"_s, plan});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    EXPECT_EQ(outputs_in(u"out"_s), QStringList{u"车.mkv"_s});
    EXPECT_EQ(status_lines(plan, 0), QStringList());
}

// Three GBK names and two Latin-1 names in one folder, given by a relative name, are five files
// of the plan, each by its own bytes and with an output of its own, which the plan's run writes.
TEST_F(PlanCommand, NamesThatAreNotUtf8AreEachTheirOwnFileOfThePlan) {
    korvel::test::RawNamedFiles raw;
    std::map<std::string, std::string> source_of; // output name -> the source's bytes in hex
    for (const korvel::test::ForeignName& name : korvel::test::FOREIGN_NAMES) {
        const QByteArray file = name.bytes + ".mp4";
        raw.rename(clip(u"made.mp4"_s, u"160x120"_s, 1), at(u"in"_s), file);
        source_of[(name.shown + u".mkv"_s).toStdString()] =
            (QFile::encodeName(at(u"in"_s)) + '/' + file).toHex().toStdString();
    }
    const QString home = QDir::currentPath();
    QDir::setCurrent(root.path());
    const QString plan = make_plan(
        {u"--set"_s, u"output_mode=soft"_s, u"--set"_s, start_setting, u"-o"_s, u"out"_s, u"in"_s});
    QDir::setCurrent(home);
    const nlohmann::json planned_json =
        nlohmann::json::parse(korvel::test::read_file(plan).toStdString());
    std::map<std::string, std::string> planned;
    for (const auto& file : planned_json["files"])
        planned[QFileInfo(QString::fromStdString(file["output"].get<std::string>()))
                    .fileName()
                    .toStdString()] = file["source_bytes"].get<std::string>();
    EXPECT_EQ(planned, source_of);
    const auto run = run_cli({u"run"_s, u"--plan"_s, plan});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    QStringList outputs;
    for (const auto& [output, bytes] : source_of)
        outputs << QString::fromStdString(output);
    outputs.sort();
    EXPECT_EQ(outputs_in(u"out"_s), outputs);
}

// Settings that would change the outputs, and plans that cannot be used, are refused before any
// file; a plan that the options or the environment cut wrongly never runs as a whole.
TEST_F(PlanCommand, RefusesWhatWouldMakeOutputsDifferFromThePlan) {
    const QString video = clip(u"a.mp4"_s, u"160x120"_s, 1);
    const QString plan = make_plan({u"--set"_s, start_setting, u"-o"_s, at(u"out"_s), video});
    QByteArray newer_plan = korvel::test::read_file(plan);
    newer_plan.replace("\"version\": 1,", "\"version\": 9,");
    korvel::test::write_file(at(u"newer.json"_s), newer_plan);
    struct Case {
        QStringList args;
        QStringList env;
        const char* error;
    };
    const Case cases[] = {
        {{u"--set"_s, u"time_size=40"_s},
         {},
         "only --set parallel=N, --set continue_on_error=1, --set output_folder_shared=1 and "
         "--set memory_share_percent=N"},
        {{u"-o"_s, at(u"elsewhere"_s)}, {}, "'-o' cannot be given with it"},
        {{video}, {}, "cannot be given with it"},
        {{u"--shard"_s, u"3/3"_s}, {}, "分片编号 3 超出 0 到 2"},
        {{u"--files"_s, u"0-1"_s}, {}, "计划有 1 个文件"},
        {{}, {u"JOB_COMPLETION_INDEX=0"_s}, "没有给出 --shards N"},
        {{},
         {u"SLURM_ARRAY_TASK_ID=1"_s, u"SLURM_ARRAY_TASK_COUNT=x"_s},
         "SLURM_ARRAY_TASK_COUNT 的值不是非负整数"},
    };
    for (const Case& c : cases) {
        const auto result =
            korvel::test::run_cli(QStringList{u"run"_s, u"--plan"_s, plan} + c.args, c.env);
        EXPECT_EQ(result.exit_code, 2) << c.error;
        EXPECT_THAT(result.err.toStdString(), testing::HasSubstr(c.error));
    }
    // Settings edited into the plan that no file could use; a stamp format the stamp cannot be
    // written in would fail every file.
    const struct {
        QByteArray setting;
        QByteArray edited;
        const char* error;
    } bad_settings[] = {
        {"\"size\": 32,", "\"size\": \"huge\",", "time_style.size 需要整数"},
        {"\"fmt\": \"%Y-%m-%d %H:%M:%S\"", "\"fmt\": \"%Y %Q\"",
         "时间格式不正确：不支持的格式符 %Q"},
    };
    for (const auto& bad : bad_settings) {
        QByteArray bad_setting = korvel::test::read_file(plan);
        ASSERT_TRUE(bad_setting.contains(bad.setting));
        bad_setting.replace(bad.setting, bad.edited);
        korvel::test::write_file(at(u"bad setting.json"_s), bad_setting);
        const auto unusable = run_cli({u"run"_s, u"--plan"_s, at(u"bad setting.json"_s)});
        EXPECT_EQ(unusable.exit_code, 2) << bad.error;
        EXPECT_THAT(unusable.err.toStdString(),
                    testing::HasSubstr(std::string("计划中的设置无法使用：") + bad.error));
    }
    const auto newer = run_cli({u"run"_s, u"--plan"_s, at(u"newer.json"_s)});
    EXPECT_EQ(newer.exit_code, 2);
    EXPECT_THAT(newer.err.toStdString(), testing::HasSubstr("计划文件的格式版本是 9"));
    EXPECT_EQ(run_cli({u"plan-status"_s, at(u"newer.json"_s)}).exit_code, 2);
    EXPECT_EQ(files_in(u"out"_s), QStringList());

    // A plan into outputs that exist is refused as a run is, without offering a retry.
    korvel::test::write_file(at(u"taken/a.mp4"_s), "an earlier output");
    const auto taken = run_cli({u"plan"_s, u"-o"_s, at(u"taken"_s), video});
    EXPECT_EQ(taken.exit_code, 2);
    EXPECT_THAT(taken.err.toStdString(),
                testing::EndsWith("1 个输出文件已存在：\n" + at(u"taken/a.mp4"_s).toStdString() +
                                  "\n\n要覆盖它们，请加 --set overwrite=1。\n"));
    EXPECT_EQ(taken.out, QByteArray());
}

// A plan edited to send two files to one output, or an output over its source, is refused
// before any file, with the words and the exit code of the run that would have done the same.
TEST_F(PlanCommand, AnEditedPlanIsCheckedForOutputsThatCollide) {
    ASSERT_TRUE(QDir().mkpath(at(u"in/a"_s)) && QDir().mkpath(at(u"in/b"_s)));
    const QString first = clip(u"a/x.mp4"_s, u"160x120"_s, 1);
    const QString second = clip(u"b/x.mp4"_s, u"160x120"_s, 1);
    const QStringList settings{u"--set"_s, u"output_mode=burn"_s, u"--set"_s, start_setting,
                               u"--set"_s, u"keep_structure=1"_s, u"--set"_s, u"overwrite=1"_s};
    const QString plan = make_plan(settings + QStringList{u"-o"_s, at(u"out"_s), first, second});
    const QByteArray text = korvel::test::read_file(plan);
    ASSERT_TRUE(text.contains("\"keep_structure\": true"));
    const struct {
        const char* label;
        std::function<void(QByteArray&)> edit;
        QStringList run_args; // the run that would write the same outputs
        const char* error;
    } cases[] = {
        {"one_output_for_two",
         [&](QByteArray& edited) {
             edited.replace("\"keep_structure\": true", "\"keep_structure\": false");
             edited.replace((at(u"out/a/"_s)).toUtf8(), at(u"out/"_s).toUtf8());
             edited.replace((at(u"out/b/"_s)).toUtf8(), at(u"out/"_s).toUtf8());
         },
         {u"--set"_s, u"keep_structure=0"_s, u"-o"_s, at(u"out"_s), first, second},
         "以下两个文件的输出路径相同，会互相覆盖"},
        {"output_over_its_source",
         [&](QByteArray& edited) {
             edited.replace("\"keep_structure\": true", "\"keep_structure\": false");
             edited.replace((u'"' + at(u"out"_s) + u'"').toUtf8(),
                            (u'"' + at(u"in/a"_s) + u'"').toUtf8());
         },
         {u"--set"_s, u"keep_structure=0"_s, u"-o"_s, at(u"in/a"_s), first},
         "输出文件会覆盖源文件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QByteArray edited = text;
        c.edit(edited);
        ASSERT_NE(edited, text);
        korvel::test::write_file(at(u"edited.json"_s), edited);
        const auto run = run_cli({u"run"_s, u"--plan"_s, at(u"edited.json"_s)});
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_THAT(run.err.toStdString(), testing::HasSubstr(c.error));
        const auto direct =
            run_cli(QStringList{u"run"_s, u"--set"_s, u"output_mode=burn"_s, u"--set"_s,
                                start_setting, u"--set"_s, u"overwrite=1"_s} +
                    c.run_args);
        EXPECT_EQ(direct.exit_code, 2);
        EXPECT_EQ(run.err, direct.err);
        EXPECT_EQ(files_in(u"out"_s), QStringList());
        EXPECT_EQ(files_in(u"in/a"_s), QStringList{u"x.mp4"_s});
    }
}

// In a shared output folder another user can plant files. A report of the plan she planted, with
// an output of the plan's name that she made and whose size and time it notes, does not make the
// plan look done; a link she put at the run's own report name leads nowhere the run writes.
TEST_F(PlanCommand, WhatAnotherUserPlantsInASharedFolderIsNotTrustedOrWrittenThrough) {
    QString why;
    const std::optional<korvel::test::OtherUser> peer = korvel::test::other_user(why);
    if (!peer)
        GTEST_SKIP() << why.toStdString();
    const QStringList videos{clip(u"a.mp4"_s, u"160x120"_s, 1), clip(u"b.mp4"_s, u"160x120"_s, 1)};
    const QString out = at(u"out"_s);
    korvel::test::share_folder(out, root.path());
    const QString plan =
        make_plan(QStringList{u"--set"_s, u"output_mode=soft"_s, u"--set"_s, start_setting,
                              u"--set"_s, u"overwrite=1"_s, u"-o"_s, out} +
                  videos);
    const QString id = korvel::plan_id(korvel::test::read_file(plan));
    const QString victim = at(u"victim.txt"_s);
    korvel::test::write_file(victim, "root's own");

    // Her report: file 0 done into the output she made (its stamp exact), file 1 done into a
    // system file.
    const QByteArray planted_output = "planted output";
    constexpr qint64 planted_ns = 1'700'000'000'000'000'000;
    nlohmann::ordered_json report = {{"format", "korvel-stamp shard report"},
                                     {"version", 1},
                                     {"plan", id.toStdString()},
                                     {"selection", "files-0-1"},
                                     {"files",
                                      {{{"index", 0},
                                        {"source", videos[0].toStdString()},
                                        {"output", at(u"out/a.mkv"_s).toStdString()},
                                        {"state", "done"},
                                        {"reason", ""},
                                        {"output_size", planted_output.size()},
                                        {"output_modified_ns", planted_ns}},
                                       {{"index", 1},
                                        {"source", videos[1].toStdString()},
                                        {"output", "/etc/hostname"},
                                        {"state", "done"},
                                        {"reason", ""}}}}};
    const QByteArray report_text = QByteArray::fromStdString(report.dump(2));
    const QByteArray report_path =
        QFile::encodeName(korvel::shard_report_path(out, id, u"files-0-1"_s));
    const QByteArray output_path = QFile::encodeName(at(u"out/a.mkv"_s));
    const QByteArray own_report =
        QFile::encodeName(korvel::shard_report_path(out, id, u"shard-0-of-1"_s));
    const QByteArray victim_path = QFile::encodeName(victim);
    const auto plant = [](const QByteArray& path, const QByteArray& bytes) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        return fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() &&
               ::close(fd) == 0;
    };
    ASSERT_EQ(korvel::test::run_as(
                  *peer,
                  [&] {
                      const timespec times[2] = {{planted_ns / 1'000'000'000, 0},
                                                 {planted_ns / 1'000'000'000, 0}};
                      const bool planted =
                          plant(output_path, planted_output) &&
                          ::utimensat(AT_FDCWD, output_path.constData(), times, 0) == 0 &&
                          plant(report_path, report_text) &&
                          ::symlink(victim_path.constData(), own_report.constData()) == 0;
                      return planted ? 0 : 1;
                  }),
              0);

    const auto status = run_cli({u"plan-status"_s, plan});
    EXPECT_EQ(status.exit_code, 1);
    EXPECT_EQ(QString::fromUtf8(status.out).split(u'\n', Qt::SkipEmptyParts), videos);
    EXPECT_THAT(
        status.err.toStdString(),
        testing::HasSubstr("无法读取分片报告 " + report_path.toStdString() + "：属于另一个用户"));

    const auto refused = run_cli({u"run"_s, u"--plan"_s, plan});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_THAT(refused.err.toStdString(),
                testing::HasSubstr("无法写入分片报告：无法写入文件：" + own_report.toStdString() +
                                   "（该路径是符号链接"));
    EXPECT_EQ(korvel::test::read_file(victim), QByteArray("root's own"));
    EXPECT_EQ(QString::fromUtf8(refused.out).count(u"完成 ["_s), 2);

    // Without her link, the run's report is written, and the plan is done when it is.
    ASSERT_TRUE(QFile::remove(QFile::decodeName(own_report)));
    const auto run = run_cli({u"run"_s, u"--plan"_s, plan});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(run.out).count(u"完成 ["_s), 2);
    for (const QString& name : {u"a.mkv"_s, u"b.mkv"_s})
        EXPECT_THAT(korvel::test::first_subtitle_track(at(u"out/"_s + name)).toStdString(),
                    testing::HasSubstr("Dialogue:"))
            << name.toStdString();
    EXPECT_EQ(status_lines(plan, 0), QStringList());
}

} // namespace
